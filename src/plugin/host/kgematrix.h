#ifndef ZEL_PLUGIN_HOST_KGEMATRIX_H
#define ZEL_PLUGIN_HOST_KGEMATRIX_H
// Internal: not part of the interface.

/// The host's affine matrix: sixteen doubles row after row, row 3 the translation, points
/// transformed as row vectors.
struct KgeAMatrix
{
    double mData[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

/// The host's three-component vectors: a translation, Euler angles in degrees, scaling
/// factors.
struct KgeTVector
{
    double mData[3] = {0, 0, 0};
};
struct KgeRVector
{
    double mData[3] = {0, 0, 0};
};
struct KgeSVector
{
    double mData[3] = {1, 1, 1};
};

/// result = a x b: b applied first, then a. result may be a or b.
void KgeAMatrixMult(KgeAMatrix& result, const KgeAMatrix& a, const KgeAMatrix& b);

#endif
