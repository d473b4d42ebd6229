#ifndef ZEL_SCENE_KZELLODGROUP_H
#define ZEL_SCENE_KZELLODGROUP_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

/// A level-of-detail group.
class KZelLodGroup : public KZelObjectClass<KZelLodGroup, KZelNodeAttribute>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeLodGroup; }

protected:
    friend class KZelObjectClass<KZelLodGroup, KZelNodeAttribute>;
    KZelLodGroup(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelLodGroup, KZelNodeAttribute>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
