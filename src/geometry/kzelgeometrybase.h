#ifndef ZEL_GEOMETRY_KZELGEOMETRYBASE_H
#define ZEL_GEOMETRY_KZELGEOMETRYBASE_H

#include "geometry/kzellayercontainer.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// The control points and layers shared by every geometry.
class KZelGeometryBase : public KZelObjectClass<KZelGeometryBase, KZelLayerContainer>
{
protected:
    friend class KZelObjectClass<KZelGeometryBase, KZelLayerContainer>;
    KZelGeometryBase(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelGeometryBase, KZelLayerContainer>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
