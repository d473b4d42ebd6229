#ifndef ZEL_SCENE_KZELDISPLAYLAYER_H
#define ZEL_SCENE_KZELDISPLAYLAYER_H

#include "manager/kzelobjectclass.h"
#include "object/kzelcollection.h"

namespace zelsdk_2012_0 {

/// A display layer: each object belongs to one at most.
class KZelDisplayLayer : public KZelObjectClass<KZelDisplayLayer, KZelCollectionExclusive>
{
protected:
    friend class KZelObjectClass<KZelDisplayLayer, KZelCollectionExclusive>;
    KZelDisplayLayer(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelDisplayLayer, KZelCollectionExclusive>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
