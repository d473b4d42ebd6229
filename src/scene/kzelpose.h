#ifndef ZEL_SCENE_KZELPOSE_H
#define ZEL_SCENE_KZELPOSE_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// A bind pose or a rest pose: nodes with their matrices.
class KZelPose : public KZelObjectClass<KZelPose, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelPose, KZelObject>;
    KZelPose(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelPose, KZelObject>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
