/*
 * Defines an object class of its own that adds no properties or state to KZelObject; the protected
 * constructor leaves creation to the class template, its friend.
 */
#ifndef ZEL_SCENE_KZELEXPOSURECONTROL_H
#define ZEL_SCENE_KZELEXPOSURECONTROL_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The exposure settings of a renderer.
class KZelExposureControl : public KZelObjectClass<KZelExposureControl, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelExposureControl, KZelObject>;
    KZelExposureControl(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelExposureControl, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
