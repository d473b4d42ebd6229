/*
 * Builds, resets and assigns the 4x4 matrix kinds and the LU matrix, leaving the arithmetic to
 * kernel functions that work on flat double arrays. Each constructor here starts from identity
 * storage and then lets a kernel overwrite the elements its arguments supply. Assignments skip
 * that first step and write into whatever the target already holds. Where translation, rotation
 * and scale are combined, the order of the writes matters, since a later kernel may work on what
 * an earlier one left.
 */
#include "math/kgematrix.h"

#include "math/kgekernels.h"
#include "math/kmeuler.h"

#include <type_traits>

namespace zelsdk_2012_0 {

// Other types hand out their storage as these classes, so the layout is part of the interface.
static_assert(sizeof(KgeAMatrix) == 16 * sizeof(double) && std::is_standard_layout_v<KgeAMatrix>);
static_assert(sizeof(KgeRMatrix) == 16 * sizeof(double) && std::is_standard_layout_v<KgeRMatrix>);
static_assert(sizeof(KgeMatrix) == 16 * sizeof(double) && std::is_standard_layout_v<KgeMatrix>);
static_assert(sizeof(KgeLUMatrix) == 20 * sizeof(double) && std::is_standard_layout_v<KgeLUMatrix>);
static_assert(sizeof(KgeTVector) == 4 * sizeof(double) && std::is_standard_layout_v<KgeTVector>);
static_assert(sizeof(KgeQuaternion) == 4 * sizeof(double) && std::is_standard_layout_v<KgeQuaternion>);
static_assert(sizeof(KgeRVector) == 3 * sizeof(double) && sizeof(KgeSVector) == 3 * sizeof(double));

namespace {

// The kernels take one flat pointer. The rows of a 4x4 array are contiguous, so element (i, j)
// lies at 4 * i + j from here.
const double* Flat(const double m[4][4]) { return m[0]; }

} // namespace

KgeMatrixStorage::KgeMatrixStorage() { SetIdentity(); }

void KgeMatrixStorage::SetIdentity() { KgeMatrixIdentity(mData); }

KgeMatrix::KgeMatrix(const double m[4][4]) { KgeMatrixCopy(mData, Flat(m)); }

KgeMatrix& KgeMatrix::Init()
{
    SetIdentity();
    return *this;
}

KgeMatrix& KgeMatrix::operator=(const double m[4][4])
{
    KgeMatrixCopy(mData, Flat(m));
    return *this;
}

KgeAMatrix::KgeAMatrix(const double m[4][4]) { KgeAMatrixCopy(mData, Flat(m)); }

KgeAMatrix::KgeAMatrix(const KgeTVector& t) { KgeAMatrixSetT(mData, t); }

KgeAMatrix::KgeAMatrix(const KgeSVector& s) { KgeSMatrixSetS(mData, s); }

KgeAMatrix::KgeAMatrix(const KgeTVector& t, const KgeQuaternion& q)
{
    KgeAMatrixSetT(mData, t);
    KgeQuaternionToRMatrix(mData, q);
}

KgeAMatrix::KgeAMatrix(const KgeTVector& t, const KgeQuaternion& q, const KgeSVector& s) : KgeAMatrix(t, q)
{
    // Scaling has to come last because it multiplies the rotation rows already stored: with s_0 =
    // 2, row 0 of (0, 1, 0) becomes (0, 2, 0).
    KgeRMatrixScaleRows(mData, mData, s);
}

KgeAMatrix::KgeAMatrix(const KgeRVector& r) { KgeEulerXYZToRMatrix(mData, r); }

KgeAMatrix::KgeAMatrix(const KgeRVector& r, int n) { KmEulerToMatrix(mData, r, n); }

KgeAMatrix::KgeAMatrix(const KgeTVector& t, const KgeRVector& r) : KgeAMatrix(r) { KgeAMatrixSetT(mData, t); }

// For an order outside the table the rotation stays the identity, yet the translation is still
// stored, because it is set separately afterwards.
KgeAMatrix::KgeAMatrix(const KgeTVector& t, const KgeRVector& r, int n) : KgeAMatrix(r, n)
{
    KgeAMatrixSetT(mData, t);
}

KgeAMatrix::KgeAMatrix(const KgeTVector& t, const KgeRVector& r, const KgeSVector& s)
{
    KgeAMatrixFromTRS(mData, t, r, s);
}

KgeAMatrix::KgeAMatrix(const KgeTVector& t, const KgeRVector& r, const KgeSVector& s, int n)
{
    // The translation must not depend on whether the order is accepted.
    KgeAMatrixSetT(mData, t);
    KmAMatrixFromTRS(mData, t, r, s, n);
}

KgeAMatrix& KgeAMatrix::Init()
{
    SetIdentity();
    return *this;
}

// Differs from copy construction in column 3. If a caller wrote 5 to the source's m03 through the
// pointer conversion, a copy-constructed matrix holds 5, while an assigned one keeps its own m03.
KgeAMatrix& KgeAMatrix::operator=(const KgeAMatrix& m)
{
    KgeAMatrixCopy(mData, m.mData);
    return *this;
}

KgeAMatrix& KgeAMatrix::operator=(const double m[4][4])
{
    KgeAMatrixCopy(mData, Flat(m));
    return *this;
}

KgeTMatrix::KgeTMatrix(double x, double y, double z) { KgeAMatrixSetT(mData, x, y, z); }

KgeTMatrix::KgeTMatrix(const double m[4][4]) { KgeTMatrixCopy(mData, Flat(m)); }

KgeTMatrix& KgeTMatrix::Init()
{
    SetIdentity();
    return *this;
}

KgeTMatrix& KgeTMatrix::operator=(const KgeTMatrix& m)
{
    KgeTMatrixCopy(mData, m.mData);
    return *this;
}

KgeTMatrix& KgeTMatrix::operator=(const double m[4][4])
{
    KgeTMatrixCopy(mData, Flat(m));
    return *this;
}

KgeRMatrix::KgeRMatrix(const double m[4][4]) { KgeRMatrixCopy(mData, Flat(m)); }

KgeRMatrix::KgeRMatrix(const KgeQuaternion& q) { KgeQuaternionToRMatrix(mData, q); }

KgeRMatrix::KgeRMatrix(double rx, double ry, double rz) { KgeEulerXYZToRMatrix(mData, rx, ry, rz); }

KgeRMatrix::KgeRMatrix(const KgeRVector& r) { KgeEulerXYZToRMatrix(mData, r); }

KgeRMatrix::KgeRMatrix(double a1, double a2, double a3, int n) { KmEulerToMatrix(mData, a1, a2, a3, n); }

KgeRMatrix::KgeRMatrix(const KgeRVector& r, int n) { KmEulerToMatrix(mData, r, n); }

KgeRMatrix& KgeRMatrix::Init()
{
    SetIdentity();
    return *this;
}

KgeRMatrix& KgeRMatrix::operator=(const KgeRMatrix& m)
{
    KgeRMatrixCopy(mData, m.mData);
    return *this;
}

KgeRMatrix& KgeRMatrix::operator=(const double m[4][4])
{
    KgeRMatrixCopy(mData, Flat(m));
    return *this;
}

KgeSMatrix::KgeSMatrix(double s) : KgeSMatrix(s, s, s) {}

KgeSMatrix::KgeSMatrix(double sx, double sy, double sz)
{
    const double s[3] = {sx, sy, sz};
    KgeSMatrixSetS(mData, s);
}

// Measures rows instead of reading the diagonal, so a rotated scale is still found but signs are
// lost: row 0 of (0, 2, 0) gives 2, and so does (-2, 0, 0), where assignment would take 0 and -2.
KgeSMatrix::KgeSMatrix(const double m[4][4])
{
    double lengths[3];
    KgeAMatrixGetAxisLengths(lengths, Flat(m));
    KgeSMatrixSetS(mData, lengths);
}

KgeSMatrix& KgeSMatrix::Init()
{
    SetIdentity();
    return *this;
}

KgeSMatrix& KgeSMatrix::operator=(const double m[4][4])
{
    KgeSMatrixCopy(mData, Flat(m));
    return *this;
}

KgeSMatrix& KgeSMatrix::operator=(const KgeTMatrix& m)
{
    KgeSMatrixCopy(mData, m);
    return *this;
}

KgeLUMatrix::KgeLUMatrix() { Init(); }

// Delegating first gives the pivot slots defined values. The copy fills only the first 16 doubles,
// and the factorisation then overwrites that copy, not m.
KgeLUMatrix::KgeLUMatrix(const KgeMatrix& m) : KgeLUMatrix()
{
    KgeMatrixCopy(mData, m);
    KgeLUDecompose(mData);
}

KgeLUMatrix& KgeLUMatrix::Init()
{
    KgeMatrixIdentity(mData);
    // The pivots sit directly behind the matrix values, at indices 16 to 19; slot 16 + k holding k
    // stands for no row exchange.
    for (int k = 0; k < 4; ++k)
        mData[16 + k] = k;
    return *this;
}

} // namespace zelsdk_2012_0
