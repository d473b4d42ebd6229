/*
 * Reads and writes the link sections of a character as named fields with blocks, driven by two
 * tables that pair a field name with a slot or group id. On writing, each section gets its block,
 * and WrittenLink decides which links fill it. On reading, the same tables are walked and the
 * caller's function runs inside each block found; the functions for offsets and rotation space
 * then fill a link from the block that is open at that moment. Each successful begin of a field or
 * block is matched by its end, as the position in the file depends on it. A last step, for after
 * the connections are made, takes control sets back from their plugs.
 */
#include "formats/native/kzelcharactersections.h"

#include "fileio/kzel.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

static_assert(eCharacterReference == 67 && eCharacterLeftFloorContact == 68 && eCharacterRightFloorContact == 69 &&
                  eCharacterLeftHandFloorContact == 88 && eCharacterRightHandFloorContact == 89,
              "the character slots the file names");

// Reader and writer both walk this table, so a changed name or order changes the files written as
// well as what is found in them.
const KZelCharacterSlotSection kZelCharacterSlotSections[5] = {
    {"REFERENCE", eCharacterReference},
    {"LEFT_FLOOR", eCharacterLeftFloorContact},
    {"RIGHT_FLOOR", eCharacterRightFloorContact},
    {"LEFT_HANDFLOOR", eCharacterLeftHandFloorContact},
    {"RIGHT_HANDFLOOR", eCharacterRightHandFloorContact},
};

// "PROPS" has to stay last: kZelControlSetGroupSectionCount counts the first ten entries as those
// of a control set.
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
        // A field holding only 1 and 2, read into (0, 0, 5), gives (1, 2, 5).
        if (zel.FieldReadGetRemain() > 0)
            vector[i] = zel.FieldReadD();
    }
    zel.FieldReadEnd();
}

/// The link of the slot when it is written: its node lies in the scene written, or it has a
/// template name. The offsets come from their properties where those are valid.
bool WrittenLink(const KZelCharacter& character, ECharacterNodeId id, const KZelScene* scene, KZelCharacterLink& link)
{
    if (!character.GetCharacterLink(id, &link))
        return false;
    // Without a scene only the template name counts. A node of another scene does not qualify a
    // link by itself, but a named link is written whatever its node.
    if (!((link.mNode && scene && link.mNode->GetScene() == scene) || !link.mName.IsEmpty()))
        return false;
    const auto refresh = [](const KZelProperty& property, KZelVector4& vector) {
        zelVectorTemplate3<double> value;
        // An invalid property, or one whose value cannot be had as three doubles, leaves the
        // offset that the link itself stores. The fourth component is passed back unchanged.
        if (property.IsValid() && property.Get(&value, eZelTypeDouble3))
            vector.Set(value[0], value[1], value[2], vector[3]);
    };
    refresh(link.mPropertyOffsetT, link.mOffsetT);
    refresh(link.mPropertyOffsetR, link.mOffsetR);
    refresh(link.mPropertyOffsetS, link.mOffsetS);
    refresh(link.mPropertyParentOffsetR, link.mParentROffset);
    return true;
}

void WriteOffset(KZel& zel, const char* prefix, const KZelVector4& value)
{
    const char* const axes[] = {"X", "Y", "Z"};
    // The prefix "TOFFSET" gives "TOFFSETX", "TOFFSETY" and "TOFFSETZ".
    // KZelReadCharacterLinkOffsets builds its names the same way, so the two must change together.
    for (int i = 0; i < 3; ++i)
        zel.FieldWriteD((KString(prefix) + axes[i]).Buffer(), value[i]);
}

void WriteRotationSpace(KZel& zel, const KZelCharacterLink& link)
{
    const auto write3 = [&zel](const char* name, const KZelVector4& value) {
        const double values[3] = {value[0], value[1], value[2]};
        zel.FieldWrite3D(name, values);
    };
    zel.FieldWriteBegin("ROTATIONSPACE");
    zel.FieldWriteBlockBegin();
    write3("PRE", link.mPreRotation);
    write3("POST", link.mPostRotation);
    zel.FieldWriteD("AXISLEN", link.mAxisLen);
    zel.FieldWriteI("ORDER", link.mRotOrder);
    bool active[3];
    link.mRLimits.GetLimitMinActive(active[0], active[1], active[2]);
    zel.FieldWriteI("XMINENABLE", active[0] ? 1 : 0);
    zel.FieldWriteI("YMINENABLE", active[1] ? 1 : 0);
    zel.FieldWriteI("ZMINENABLE", active[2] ? 1 : 0);
    // The array is used again for the maximum flags, so the three minimum flags must be written
    // before this call.
    link.mRLimits.GetLimitMaxActive(active[0], active[1], active[2]);
    zel.FieldWriteI("XMAXENABLE", active[0] ? 1 : 0);
    zel.FieldWriteI("YMAXENABLE", active[1] ? 1 : 0);
    zel.FieldWriteI("ZMAXENABLE", active[2] ? 1 : 0);
    write3("MIN", link.mRLimits.GetLimitMin());
    write3("MAX", link.mRLimits.GetLimitMax());
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void WriteLinkContent(KZel& zel, const KZelCharacterLink& link)
{
    if (!link.mName.IsEmpty())
        zel.FieldWriteS("NAME", link.mName);
    WriteOffset(zel, "TOFFSET", link.mOffsetT);
    WriteOffset(zel, "ROFFSET", link.mOffsetR);
    WriteOffset(zel, "SOFFSET", link.mOffsetS);
    WriteOffset(zel, "PARENTROFFSET", link.mParentROffset);
    // Leaving the field out is what tells the reader that the link has no rotation space; an empty
    // one would read back as present.
    if (link.mHasRotSpace)
        WriteRotationSpace(zel, link);
}

void WriteSlot(KZel& zel, const char* name, const KZelCharacter& character, ECharacterNodeId id,
               const KZelScene* scene)
{
    zel.FieldWriteBegin(name);
    zel.FieldWriteBlockBegin();
    KZelCharacterLink link;
    // The section and its block are written even for a link that does not qualify, which leaves an
    // empty block in the file.
    if (WrittenLink(character, id, scene, link))
        WriteLinkContent(zel, link);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void WriteGroup(KZel& zel, const char* name, const KZelCharacter& character, ECharacterGroupId group,
                const KZelScene* scene)
{
    zel.FieldWriteBegin(name);
    zel.FieldWriteBlockBegin();
    for (int i = 0; i < KZelCharacter::GetCharacterGroupCount(group); ++i) {
        // A fresh link for each element keeps values of the previous one from leaking into this
        // record.
        KZelCharacterLink link;
        if (!WrittenLink(character, KZelCharacter::GetCharacterGroupElementByIndex(group, i), scene, link))
            continue;
        zel.FieldWriteBegin("LINK");
        // The element's name, not its index, identifies the record. Skipped elements leave no
        // trace: if only the second of three qualifies, the block holds a single "LINK" with the
        // second one's name.
        zel.FieldWriteS(KZelCharacter::GetCharacterGroupNameByIndex(group, i));
        zel.FieldWriteBlockBegin();
        WriteLinkContent(zel, link);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

} // namespace

void KZelReadCharacterLinkOffsets(KZel& zel, KZelCharacterLink& link)
{
    // Each row points into the caller's link, so the loop below writes straight to it. Unlike in
    // ReadThree, a missing field does not keep the old value but sets the default: without
    // "SOFFSETY" the y scaling becomes 1.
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
        // Only the flag is cleared; rotations, order and limits keep what the link held before.
        link.mHasRotSpace = false;
        return;
    }
    // The flag follows the field alone, so a "ROTATIONSPACE" without a block still counts as a
    // rotation space.
    link.mHasRotSpace = true;
    // Without a block of its own the values stay as they were: nothing outside is taken.
    if (zel.FieldReadBlockBegin()) {
        ReadThree(zel, "PRE", link.mPreRotation);
        ReadThree(zel, "POST", link.mPostRotation);
        link.mAxisLen = zel.FieldReadD("AXISLEN", 0.0);
        link.mRotOrder = zel.FieldReadI("ORDER", 0);
        // Any value other than 0 switches a limit on, and a missing flag leaves it off.
        const auto on = [&zel](const char* name) { return zel.FieldReadI(name, 0) != 0; };
        const bool minX = on("XMINENABLE"), minY = on("YMINENABLE"), minZ = on("ZMINENABLE");
        link.mRLimits.SetLimitMinActive(minX, minY, minZ);
        const bool maxX = on("XMAXENABLE"), maxY = on("YMAXENABLE"), maxZ = on("ZMAXENABLE");
        link.mRLimits.SetLimitMaxActive(maxX, maxY, maxZ);
        // One working vector for both: a block without "MAX" repeats the minimum.
        KZelVector4 limit(0.0, 0.0, 0.0, 0.0);
        ReadThree(zel, "MIN", limit);
        link.mRLimits.SetLimitMin(limit);
        // The vector still holds the minimum here. After a "MIN" of 1, 2, 3, a "MAX" with the
        // single value 9 gives a maximum of 9, 2, 3.
        ReadThree(zel, "MAX", limit);
        link.mRLimits.SetLimitMax(limit);
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

namespace {

/// The section's block, when the section is there and has one, read by the reader.
void ReadSection(KZel& zel, const char* field, const std::function<void()>& read)
{
    if (!zel.FieldReadBegin(field))
        return;
    if (zel.FieldReadBlockBegin()) {
        // The caller's function runs while the block is open, so its field reads look inside this
        // section. It must close whatever it opens, or the two ends below would close the wrong
        // level.
        read();
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

} // namespace

void KZelReadCharacterSections(KZel& zel, const std::function<void(ECharacterNodeId)>& slot,
                               const std::function<void(ECharacterGroupId)>& group)
{
    // The function runs before ReadSection returns, so capturing the loop's section by reference
    // holds. All slots are reported before the first group.
    for (const KZelCharacterSlotSection& section : kZelCharacterSlotSections)
        ReadSection(zel, section.mField, [&] { slot(section.mId); });
    for (const KZelCharacterGroupSection& section : kZelCharacterGroupSections)
        ReadSection(zel, section.mField, [&] { group(section.mId); });
}

void KZelWriteCharacterDescription(KZel& zel, const KZelCharacter& character, const KZelScene* scene)
{
    for (const KZelCharacterSlotSection& slot : kZelCharacterSlotSections)
        WriteSlot(zel, slot.mField, character, slot.mId, scene);
    // Group 8 has no section.
    for (const KZelCharacterGroupSection& group : kZelCharacterGroupSections)
        WriteGroup(zel, group.mField, character, group.mId, scene);
}

void KZelTakeControlSetsFromPlugs(KZelScene& scene)
{
    for (int i = 0; i < scene.GetCharacterCount(); ++i) {
        KZelCharacter* character = scene.GetCharacter(i);
        // The plug is reached through the character's input object, so this has to run once the
        // file's connections are in place. Characters with another kind of input keep the control
        // set they have.
        if (character && character->GetInputType() == eCharacterInputControlSet)
            character->GetControlSet().FromPlug(KZelCheckedCast<KZelControlSetPlug>(character->GetInputObject()));
    }
}

} // namespace zelsdk_2012_0
