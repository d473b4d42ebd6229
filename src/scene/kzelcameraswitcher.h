#ifndef ZEL_SCENE_KZELCAMERASWITCHER_H
#define ZEL_SCENE_KZELCAMERASWITCHER_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

/// Switches between the cameras of a scene over time.
class KZelCameraSwitcher : public KZelObjectClass<KZelCameraSwitcher, KZelNodeAttribute>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeCameraSwitcher; }

protected:
    friend class KZelObjectClass<KZelCameraSwitcher, KZelNodeAttribute>;
    KZelCameraSwitcher(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCameraSwitcher, KZelNodeAttribute>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
