#ifndef ZEL_GEOMETRY_KZELSHAPE_H
#define ZEL_GEOMETRY_KZELSHAPE_H

#include "geometry/kzelgeometrybase.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A target shape of a blend-shape channel.
class KZelShape : public KZelObjectClass<KZelShape, KZelGeometryBase>
{
protected:
    EAttributeType GetAttributeType() const override { return eAttributeShape; }
    friend class KZelObjectClass<KZelShape, KZelGeometryBase>;
    KZelShape(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelShape, KZelGeometryBase>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
