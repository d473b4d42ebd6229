#ifndef ZEL_FORMATS_MESH_KZELMESHNAMES_H
#define ZEL_FORMATS_MESH_KZELMESHNAMES_H
// Internal: not part of the interface.

namespace zelsdk_2012_0 {

class KZelScene;

namespace meshtext {

/// Readies the scene's names for an OBJ or DXF file, which finds groups, layers and materials
/// by name alone: every unnamed node and material takes a name of its own ("Model",
/// "Material", numbered past every name the scene holds, whatever its letter case), then the
/// renaming keeps all names apart. A write's undo gives the scene its own names back.
void RenameForText(KZelScene& scene);

} // namespace meshtext
} // namespace zelsdk_2012_0

#endif
