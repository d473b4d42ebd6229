#ifndef ZEL_SCENE_KZELCAMERASTEREO_H
#define ZEL_SCENE_KZELCAMERASTEREO_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelcamera.h"

namespace zelsdk_2012_0 {

/// A stereo camera: two cameras and how they converge.
class KZelCameraStereo : public KZelObjectClass<KZelCameraStereo, KZelCamera>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeCameraStereo; }

protected:
    friend class KZelObjectClass<KZelCameraStereo, KZelCamera>;
    KZelCameraStereo(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCameraStereo, KZelCamera>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
