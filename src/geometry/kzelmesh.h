#ifndef ZEL_GEOMETRY_KZELMESH_H
#define ZEL_GEOMETRY_KZELMESH_H

#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A polygon mesh.
class KZelMesh : public KZelObjectClass<KZelMesh, KZelGeometry>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeMesh; }

protected:
    friend class KZelObjectClass<KZelMesh, KZelGeometry>;
    KZelMesh(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelMesh, KZelGeometry>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
