#ifndef ZEL_TESTS_SCENE_CHARACTERLINKS_H
#define ZEL_TESTS_SCENE_CHARACTERLINKS_H

#include "scene/kzelcharacter.h"

namespace zeltest {

using namespace zelsdk_2012_0;

/// A link to the node with every other value as after Reset.
inline KZelCharacterLink LinkTo(KZelNode* node)
{
    KZelCharacterLink link;
    link.mNode = node;
    return link;
}

/// The node of the character's slot; null without a character or a link in use.
inline KZelNode* LinkedNode(const KZelCharacter* character, ECharacterNodeId id)
{
    KZelCharacterLink link;
    return character && character->GetCharacterLink(id, &link) ? link.mNode : nullptr;
}

} // namespace zeltest

#endif
