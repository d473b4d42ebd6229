#ifndef ZEL_SCENE_KZELCAMERA_H
#define ZEL_SCENE_KZELCAMERA_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

/// A camera.
class KZelCamera : public KZelObjectClass<KZelCamera, KZelNodeAttribute>
{
protected:
    friend class KZelObjectClass<KZelCamera, KZelNodeAttribute>;
    KZelCamera(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCamera, KZelNodeAttribute>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
