#include "formats/native/kzelcharactersections.h"

#include "scene/kzelcharacter.h"

namespace zelsdk_2012_0 {

const KZelCharacterSlotSection kZelCharacterSlotSections[5] = {
    {"REFERENCE", eCharacterReference},
    {"LEFT_FLOOR", eCharacterLeftFloorContact},
    {"RIGHT_FLOOR", eCharacterRightFloorContact},
    {"LEFT_HANDFLOOR", eCharacterLeftHandFloorContact},
    {"RIGHT_HANDFLOOR", eCharacterRightHandFloorContact},
};

const KZelCharacterGroupSection kZelCharacterGroupSections[11] = {
    {"BASE", eCharacterGroupBase},         {"AUXILIARY", eCharacterGroupAuxiliary},
    {"SPINE", eCharacterGroupSpine},       {"NECK", eCharacterGroupNeck},
    {"ROLL", eCharacterGroupRoll},         {"SPECIAL", eCharacterGroupSpecial},
    {"LEFTHAND", eCharacterGroupLeftHand}, {"RIGHTHAND", eCharacterGroupRightHand},
    {"LEFTFOOT", eCharacterGroupLeftFoot}, {"RIGHTFOOT", eCharacterGroupRightFoot},
    {"PROPS", eCharacterGroupProps},
};

} // namespace zelsdk_2012_0
