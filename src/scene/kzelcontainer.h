#ifndef ZEL_SCENE_KZELCONTAINER_H
#define ZEL_SCENE_KZELCONTAINER_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// A container of other objects, made from a container template.
class KZelContainer : public KZelObjectClass<KZelContainer, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelContainer, KZelObject>;
    KZelContainer(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelContainer, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
