#ifndef ZEL_GEOMETRY_KZELNURBSSURFACE_H
#define ZEL_GEOMETRY_KZELNURBSSURFACE_H

#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A NURBS surface.
class KZelNurbsSurface : public KZelObjectClass<KZelNurbsSurface, KZelGeometry>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeNurbsSurface; }

protected:
    friend class KZelObjectClass<KZelNurbsSurface, KZelGeometry>;
    KZelNurbsSurface(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelNurbsSurface, KZelGeometry>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
