#ifndef ZEL_GEOMETRY_KZELLAYERCONTAINER_H
#define ZEL_GEOMETRY_KZELLAYERCONTAINER_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

/// A node attribute with layers of per-point or per-polygon data.
class KZelLayerContainer : public KZelObjectClass<KZelLayerContainer, KZelNodeAttribute>
{
protected:
    friend class KZelObjectClass<KZelLayerContainer, KZelNodeAttribute>;
    KZelLayerContainer(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelLayerContainer, KZelNodeAttribute>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
