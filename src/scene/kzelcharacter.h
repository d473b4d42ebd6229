#ifndef ZEL_SCENE_KZELCHARACTER_H
#define ZEL_SCENE_KZELCHARACTER_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelconstraint.h"

namespace zelsdk_2012_0 {

/// A character: the nodes of a body and how they drive each other.
class KZelCharacter : public KZelObjectClass<KZelCharacter, KZelConstraint>
{
protected:
    friend class KZelObjectClass<KZelCharacter, KZelConstraint>;
    KZelCharacter(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCharacter, KZelConstraint>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
