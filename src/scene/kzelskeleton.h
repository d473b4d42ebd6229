#ifndef ZEL_SCENE_KZELSKELETON_H
#define ZEL_SCENE_KZELSKELETON_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

/// A bone or the root of a skeleton.
class KZelSkeleton : public KZelObjectClass<KZelSkeleton, KZelNodeAttribute>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeSkeleton; }

protected:
    friend class KZelObjectClass<KZelSkeleton, KZelNodeAttribute>;
    KZelSkeleton(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSkeleton, KZelNodeAttribute>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
