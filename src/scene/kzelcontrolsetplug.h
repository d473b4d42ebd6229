#ifndef ZEL_SCENE_KZELCONTROLSETPLUG_H
#define ZEL_SCENE_KZELCONTROLSETPLUG_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The plug of a character's control set.
class KZelControlSetPlug : public KZelObjectClass<KZelControlSetPlug, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelControlSetPlug, KZelObject>;
    KZelControlSetPlug(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelControlSetPlug, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
