#ifndef ZEL_GEOMETRY_KZELTRIMNURBSSURFACE_H
#define ZEL_GEOMETRY_KZELTRIMNURBSSURFACE_H

#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A NURBS surface cut by boundaries.
class KZelTrimNurbsSurface : public KZelObjectClass<KZelTrimNurbsSurface, KZelGeometry>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeTrimNurbsSurface; }

protected:
    friend class KZelObjectClass<KZelTrimNurbsSurface, KZelGeometry>;
    KZelTrimNurbsSurface(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelTrimNurbsSurface, KZelGeometry>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
