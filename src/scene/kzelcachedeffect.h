#ifndef ZEL_SCENE_KZELCACHEDEFFECT_H
#define ZEL_SCENE_KZELCACHEDEFFECT_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

/// A node attribute that plays a cached effect.
class KZelCachedEffect : public KZelObjectClass<KZelCachedEffect, KZelNodeAttribute>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeCachedEffect; }

protected:
    friend class KZelObjectClass<KZelCachedEffect, KZelNodeAttribute>;
    KZelCachedEffect(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCachedEffect, KZelNodeAttribute>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
