#ifndef ZEL_SCENE_KZELCAMERAMANIPULATOR_H
#define ZEL_SCENE_KZELCAMERAMANIPULATOR_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// Moves a camera around its point of interest.
class KZelCameraManipulator : public KZelObjectClass<KZelCameraManipulator, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelCameraManipulator, KZelObject>;
    KZelCameraManipulator(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCameraManipulator, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
