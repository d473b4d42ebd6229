#include "formats/native/kzelcharactersections.h"

#include "fileio/kzel.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzelscene.h"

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

namespace {

/// Three doubles of a field into x, y and z; a value the field lacks leaves its component, and
/// without the field nothing changes.
void ReadThree(KZel& zel, const char* name, KZelVector4& vector)
{
    if (!zel.FieldReadBegin(name))
        return;
    for (int i = 0; i < 3; ++i) {
        if (zel.FieldReadGetRemain() > 0)
            vector[i] = zel.FieldReadD();
    }
    zel.FieldReadEnd();
}

} // namespace

void KZelReadCharacterLinkOffsets(KZel& zel, KZelCharacterLink& link)
{
    const struct
    {
        const char* mPrefix;
        KZelVector4* mVector;
        double mDefault;
    } offsets[] = {{"TOFFSET", &link.mOffsetT, 0.0},
                   {"ROFFSET", &link.mOffsetR, 0.0},
                   {"SOFFSET", &link.mOffsetS, 1.0},
                   {"PARENTROFFSET", &link.mParentROffset, 0.0}};
    const char* const axes[] = {"X", "Y", "Z"};
    for (const auto& offset : offsets) {
        for (int axis = 0; axis < 3; ++axis)
            (*offset.mVector)[axis] = zel.FieldReadD((KString(offset.mPrefix) + axes[axis]).Buffer(), offset.mDefault);
    }
}

void KZelReadCharacterRotationSpace(KZel& zel, KZelCharacterLink& link)
{
    if (!zel.FieldReadBegin("ROTATIONSPACE")) {
        link.mHasRotSpace = false;
        return;
    }
    link.mHasRotSpace = true;
    // Without a block of its own the values stay as they were: nothing outside is taken.
    if (zel.FieldReadBlockBegin()) {
        ReadThree(zel, "PRE", link.mPreRotation);
        ReadThree(zel, "POST", link.mPostRotation);
        link.mAxisLen = zel.FieldReadD("AXISLEN", 0.0);
        link.mRotOrder = zel.FieldReadI("ORDER", 0);
        const auto on = [&zel](const char* name) { return zel.FieldReadI(name, 0) != 0; };
        const bool minX = on("XMINENABLE"), minY = on("YMINENABLE"), minZ = on("ZMINENABLE");
        link.mRLimits.SetLimitMinActive(minX, minY, minZ);
        const bool maxX = on("XMAXENABLE"), maxY = on("YMAXENABLE"), maxZ = on("ZMAXENABLE");
        link.mRLimits.SetLimitMaxActive(maxX, maxY, maxZ);
        // One working vector for both: a block without "MAX" repeats the minimum.
        KZelVector4 limit(0.0, 0.0, 0.0, 0.0);
        ReadThree(zel, "MIN", limit);
        link.mRLimits.SetLimitMin(limit);
        ReadThree(zel, "MAX", limit);
        link.mRLimits.SetLimitMax(limit);
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

void KZelTakeControlSetsFromPlugs(KZelScene& scene)
{
    for (int i = 0; i < scene.GetCharacterCount(); ++i) {
        KZelCharacter* character = scene.GetCharacter(i);
        if (character && character->GetInputType() == eCharacterInputControlSet)
            character->GetControlSet().FromPlug(KZelCheckedCast<KZelControlSetPlug>(character->GetInputObject()));
    }
}

} // namespace zelsdk_2012_0
