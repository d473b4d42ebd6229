#ifndef ZEL_FORMATS_NATIVE_KZELNATIVEGEOMETRY_H
#define ZEL_FORMATS_NATIVE_KZELNATIVEGEOMETRY_H
// Internal: not part of the interface.

// What the readers and writers of native files of versions 6 and 7 share for geometry.

namespace zelsdk_2012_0 {

class KZel;
class KZelMesh;

/// The mesh's subdivision settings from the current block: nothing without "Smoothness",
/// else each field the block holds.
void KZelReadMeshSubdivision(KZel& zel, KZelMesh& mesh);
/// The mesh's subdivision settings into the current block, only for a smoothness above 1.
void KZelWriteMeshSubdivision(KZel& zel, const KZelMesh& mesh);

} // namespace zelsdk_2012_0

#endif
