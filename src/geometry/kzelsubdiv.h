#ifndef ZEL_GEOMETRY_KZELSUBDIV_H
#define ZEL_GEOMETRY_KZELSUBDIV_H

#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A subdivision surface.
class KZelSubdiv : public KZelObjectClass<KZelSubdiv, KZelGeometry>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeSubdiv; }

protected:
    friend class KZelObjectClass<KZelSubdiv, KZelGeometry>;
    KZelSubdiv(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelSubdiv, KZelGeometry>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
