#ifndef ZEL_GEOMETRY_KZELNURB_H
#define ZEL_GEOMETRY_KZELNURB_H

#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A NURBS surface of the older kind.
class KZelNurb : public KZelObjectClass<KZelNurb, KZelGeometry>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeNurb; }

protected:
    friend class KZelObjectClass<KZelNurb, KZelGeometry>;
    KZelNurb(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelNurb, KZelGeometry>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
