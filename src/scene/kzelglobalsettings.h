#ifndef ZEL_SCENE_KZELGLOBALSETTINGS_H
#define ZEL_SCENE_KZELGLOBALSETTINGS_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The settings of a whole scene: axis system, units, time and lighting.
class KZelGlobalSettings : public KZelObjectClass<KZelGlobalSettings, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelGlobalSettings, KZelObject>;
    KZelGlobalSettings(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelGlobalSettings, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
