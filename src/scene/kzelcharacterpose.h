#ifndef ZEL_SCENE_KZELCHARACTERPOSE_H
#define ZEL_SCENE_KZELCHARACTERPOSE_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// A stored pose of a character.
class KZelCharacterPose : public KZelObjectClass<KZelCharacterPose, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelCharacterPose, KZelObject>;
    KZelCharacterPose(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCharacterPose, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
