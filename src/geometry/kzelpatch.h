#ifndef ZEL_GEOMETRY_KZELPATCH_H
#define ZEL_GEOMETRY_KZELPATCH_H

#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A patch surface.
class KZelPatch : public KZelObjectClass<KZelPatch, KZelGeometry>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributePatch; }

protected:
    friend class KZelObjectClass<KZelPatch, KZelGeometry>;
    KZelPatch(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelPatch, KZelGeometry>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
