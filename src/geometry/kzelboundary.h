#ifndef ZEL_GEOMETRY_KZELBOUNDARY_H
#define ZEL_GEOMETRY_KZELBOUNDARY_H

#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A closed boundary of NURBS curves that trims a surface.
class KZelBoundary : public KZelObjectClass<KZelBoundary, KZelGeometry>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeBoundary; }

protected:
    friend class KZelObjectClass<KZelBoundary, KZelGeometry>;
    KZelBoundary(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelBoundary, KZelGeometry>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
