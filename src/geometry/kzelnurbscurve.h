#ifndef ZEL_GEOMETRY_KZELNURBSCURVE_H
#define ZEL_GEOMETRY_KZELNURBSCURVE_H

#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A NURBS curve.
class KZelNurbsCurve : public KZelObjectClass<KZelNurbsCurve, KZelGeometry>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeNurbsCurve; }

protected:
    friend class KZelObjectClass<KZelNurbsCurve, KZelGeometry>;
    KZelNurbsCurve(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelNurbsCurve, KZelGeometry>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
