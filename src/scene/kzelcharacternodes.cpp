// The slot vocabulary of the character rig: constant tables and the look-ups over them.

#include "scene/kzelcharacter.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// One row of the slot tables below. The tables are constant and live for the whole run, so
// pointers to rows and to their names can be handed out and kept without copying or freeing.
struct KZelCharacterGroupElement
{
    ECharacterNodeId mId;
    const char* mName;
    /// The solver version that introduced the slot.
    int32_t mVersion;
};

// A row's position is the index that the by-index methods take and the searches return: Hips is 0,
// Spine 7 and Head 14. Inserting a row in the middle shifts the index of every row after it, so
// the order of the rows is part of the interface.
const KZelCharacterGroupElement kBaseGroup[] = {
    {eCharacterHips, "Hips", 4000},
    {eCharacterLeftUpLeg, "LeftUpLeg", 4000},
    {eCharacterLeftLeg, "LeftLeg", 4000},
    {eCharacterLeftFoot, "LeftFoot", 4000},
    {eCharacterRightUpLeg, "RightUpLeg", 4000},
    {eCharacterRightLeg, "RightLeg", 4000},
    {eCharacterRightFoot, "RightFoot", 4000},
    {eCharacterSpine, "Spine", 4000},
    {eCharacterLeftArm, "LeftArm", 4000},
    {eCharacterLeftForeArm, "LeftForeArm", 4000},
    {eCharacterLeftHand, "LeftHand", 4000},
    {eCharacterRightArm, "RightArm", 4000},
    {eCharacterRightForeArm, "RightForeArm", 4000},
    {eCharacterRightHand, "RightHand", 4000},
    {eCharacterHead, "Head", 4000},
};
// Versions are mixed within the group: rows 0 to 4 have 4000 and rows 5 to 8 have 4500. The
// version has to be read per row, since none is kept for the group.
const KZelCharacterGroupElement kAuxiliaryGroup[] = {
    {eCharacterLeftToeBase, "LeftToeBase", 4000},
    {eCharacterRightToeBase, "RightToeBase", 4000},
    {eCharacterLeftShoulder, "LeftShoulder", 4000},
    {eCharacterRightShoulder, "RightShoulder", 4000},
    {eCharacterNeck, "Neck", 4000},
    {eCharacterLeftFingerBase, "LeftFingerBase", 4500},
    {eCharacterRightFingerBase, "RightFingerBase", 4500},
    {eCharacterLeftShoulderExtra, "LeftShoulderExtra", 4500},
    {eCharacterRightShoulderExtra, "RightShoulderExtra", 4500},
};
// The plain Spine is in kBaseGroup, so this table begins with Spine1 and the number in a name is
// one more than its index: Spine4 is at index 3.
const KZelCharacterGroupElement kSpineGroup[] = {
    {eCharacterSpine1, "Spine1", 4000},
    {eCharacterSpine2, "Spine2", 4000},
    {eCharacterSpine3, "Spine3", 4000},
    {eCharacterSpine4, "Spine4", 4000},
    {eCharacterSpine5, "Spine5", 4000},
    {eCharacterSpine6, "Spine6", 4000},
    {eCharacterSpine7, "Spine7", 4000},
    {eCharacterSpine8, "Spine8", 4000},
    {eCharacterSpine9, "Spine9", 4000},
};
const KZelCharacterGroupElement kRollGroup[] = {
    {eCharacterLeftUpLegRoll, "LeftUpLegRoll", 4000},
    {eCharacterLeftLegRoll, "LeftLegRoll", 4000},
    {eCharacterRightUpLegRoll, "RightUpLegRoll", 4000},
    {eCharacterRightLegRoll, "RightLegRoll", 4000},
    {eCharacterLeftArmRoll, "LeftArmRoll", 4000},
    {eCharacterLeftForeArmRoll, "LeftForeArmRoll", 4000},
    {eCharacterRightArmRoll, "RightArmRoll", 4000},
    {eCharacterRightForeArmRoll, "RightForeArmRoll", 4000},
};
const KZelCharacterGroupElement kSpecialGroup[] = {
    {eCharacterHipsTranslation, "HipsTranslation", 4000},
};
// Rows 0 to 14 hold joints 1 to 3 of five fingers at version 4000; rows 15 to 29 hold the in-hand
// joints, the fourth joints and the extra finger at 4500. A finger's joints are thus not side by
// side: LeftHandThumb3 is at 2, LeftInHandThumb at 15 and LeftHandThumb4 at 16.
const KZelCharacterGroupElement kLeftHandGroup[] = {
    {eCharacterLeftHandThumb1, "LeftHandThumb1", 4000},
    {eCharacterLeftHandThumb2, "LeftHandThumb2", 4000},
    {eCharacterLeftHandThumb3, "LeftHandThumb3", 4000},
    {eCharacterLeftHandIndex1, "LeftHandIndex1", 4000},
    {eCharacterLeftHandIndex2, "LeftHandIndex2", 4000},
    {eCharacterLeftHandIndex3, "LeftHandIndex3", 4000},
    {eCharacterLeftHandMiddle1, "LeftHandMiddle1", 4000},
    {eCharacterLeftHandMiddle2, "LeftHandMiddle2", 4000},
    {eCharacterLeftHandMiddle3, "LeftHandMiddle3", 4000},
    {eCharacterLeftHandRing1, "LeftHandRing1", 4000},
    {eCharacterLeftHandRing2, "LeftHandRing2", 4000},
    {eCharacterLeftHandRing3, "LeftHandRing3", 4000},
    {eCharacterLeftHandPinky1, "LeftHandPinky1", 4000},
    {eCharacterLeftHandPinky2, "LeftHandPinky2", 4000},
    {eCharacterLeftHandPinky3, "LeftHandPinky3", 4000},
    {eCharacterLeftInHandThumb, "LeftInHandThumb", 4500},
    {eCharacterLeftHandThumb4, "LeftHandThumb4", 4500},
    {eCharacterLeftInHandIndex, "LeftInHandIndex", 4500},
    {eCharacterLeftHandIndex4, "LeftHandIndex4", 4500},
    {eCharacterLeftInHandMiddle, "LeftInHandMiddle", 4500},
    {eCharacterLeftHandMiddle4, "LeftHandMiddle4", 4500},
    {eCharacterLeftInHandRing, "LeftInHandRing", 4500},
    {eCharacterLeftHandRing4, "LeftHandRing4", 4500},
    {eCharacterLeftInHandPinky, "LeftInHandPinky", 4500},
    {eCharacterLeftHandPinky4, "LeftHandPinky4", 4500},
    {eCharacterLeftInHandExtraFinger, "LeftInHandExtraFinger", 4500},
    {eCharacterLeftHandExtraFinger1, "LeftHandExtraFinger1", 4500},
    {eCharacterLeftHandExtraFinger2, "LeftHandExtraFinger2", 4500},
    {eCharacterLeftHandExtraFinger3, "LeftHandExtraFinger3", 4500},
    {eCharacterLeftHandExtraFinger4, "LeftHandExtraFinger4", 4500},
};
// Has the same row order as kLeftHandGroup, so one index names the same joint on both hands: 16 is
// LeftHandThumb4 there and RightHandThumb4 here. A change to one table needs the same change in
// the other to keep this.
const KZelCharacterGroupElement kRightHandGroup[] = {
    {eCharacterRightHandThumb1, "RightHandThumb1", 4000},
    {eCharacterRightHandThumb2, "RightHandThumb2", 4000},
    {eCharacterRightHandThumb3, "RightHandThumb3", 4000},
    {eCharacterRightHandIndex1, "RightHandIndex1", 4000},
    {eCharacterRightHandIndex2, "RightHandIndex2", 4000},
    {eCharacterRightHandIndex3, "RightHandIndex3", 4000},
    {eCharacterRightHandMiddle1, "RightHandMiddle1", 4000},
    {eCharacterRightHandMiddle2, "RightHandMiddle2", 4000},
    {eCharacterRightHandMiddle3, "RightHandMiddle3", 4000},
    {eCharacterRightHandRing1, "RightHandRing1", 4000},
    {eCharacterRightHandRing2, "RightHandRing2", 4000},
    {eCharacterRightHandRing3, "RightHandRing3", 4000},
    {eCharacterRightHandPinky1, "RightHandPinky1", 4000},
    {eCharacterRightHandPinky2, "RightHandPinky2", 4000},
    {eCharacterRightHandPinky3, "RightHandPinky3", 4000},
    {eCharacterRightInHandThumb, "RightInHandThumb", 4500},
    {eCharacterRightHandThumb4, "RightHandThumb4", 4500},
    {eCharacterRightInHandIndex, "RightInHandIndex", 4500},
    {eCharacterRightHandIndex4, "RightHandIndex4", 4500},
    {eCharacterRightInHandMiddle, "RightInHandMiddle", 4500},
    {eCharacterRightHandMiddle4, "RightHandMiddle4", 4500},
    {eCharacterRightInHandRing, "RightInHandRing", 4500},
    {eCharacterRightHandRing4, "RightHandRing4", 4500},
    {eCharacterRightInHandPinky, "RightInHandPinky", 4500},
    {eCharacterRightHandPinky4, "RightHandPinky4", 4500},
    {eCharacterRightInHandExtraFinger, "RightInHandExtraFinger", 4500},
    {eCharacterRightHandExtraFinger1, "RightHandExtraFinger1", 4500},
    {eCharacterRightHandExtraFinger2, "RightHandExtraFinger2", 4500},
    {eCharacterRightHandExtraFinger3, "RightHandExtraFinger3", 4500},
    {eCharacterRightHandExtraFinger4, "RightHandExtraFinger4", 4500},
};
const KZelCharacterGroupElement kPropsGroup[] = {
    {eCharacterProps0, "Props0", 4000},
    {eCharacterProps1, "Props1", 4000},
    {eCharacterProps2, "Props2", 4000},
    {eCharacterProps3, "Props3", 4000},
    {eCharacterProps4, "Props4", 4000},
};
// Rows run in threes, left leg, right leg, left arm, right arm, so the same joint on the other
// side is three rows further on: GameModeParentLeftKnee is at 1 and GameModeParentRightKnee at 4.
const KZelCharacterGroupElement kGameModeParentGroup[] = {
    {eCharacterGameModeParentLeftHipRoll, "GameModeParentLeftHipRoll", 4000},
    {eCharacterGameModeParentLeftKnee, "GameModeParentLeftKnee", 4000},
    {eCharacterGameModeParentLeftKneeRoll, "GameModeParentLeftKneeRoll", 4000},
    {eCharacterGameModeParentRightHipRoll, "GameModeParentRightHipRoll", 4000},
    {eCharacterGameModeParentRightKnee, "GameModeParentRightKnee", 4000},
    {eCharacterGameModeParentRightKneeRoll, "GameModeParentRightKneeRoll", 4000},
    {eCharacterGameModeParentLeftShoulderRoll, "GameModeParentLeftShoulderRoll", 4000},
    {eCharacterGameModeParentLeftElbow, "GameModeParentLeftElbow", 4000},
    {eCharacterGameModeParentLeftElbowRoll, "GameModeParentLeftElbowRoll", 4000},
    {eCharacterGameModeParentRightShoulderRoll, "GameModeParentRightShoulderRoll", 4000},
    {eCharacterGameModeParentRightElbow, "GameModeParentRightElbow", 4000},
    {eCharacterGameModeParentRightElbowRoll, "GameModeParentRightElbowRoll", 4000},
};
const KZelCharacterGroupElement kNeckGroup[] = {
    {eCharacterNeck1, "Neck1", 4500},
    {eCharacterNeck2, "Neck2", 4500},
    {eCharacterNeck3, "Neck3", 4500},
    {eCharacterNeck4, "Neck4", 4500},
    {eCharacterNeck5, "Neck5", 4500},
    {eCharacterNeck6, "Neck6", 4500},
    {eCharacterNeck7, "Neck7", 4500},
    {eCharacterNeck8, "Neck8", 4500},
    {eCharacterNeck9, "Neck9", 4500},
};
// Unlike the hand tables, this one keeps each finger together in five rows: the in-foot joint,
// then joints 1 to 4. The index is 5 times the finger's place plus the joint number, so
// LeftFootRing2, with Ring as finger 3 counting from 0, is at 5 * 3 + 2 = 17.
const KZelCharacterGroupElement kLeftFootGroup[] = {
    {eCharacterLeftInFootThumb, "LeftInFootThumb", 4500},
    {eCharacterLeftFootThumb1, "LeftFootThumb1", 4500},
    {eCharacterLeftFootThumb2, "LeftFootThumb2", 4500},
    {eCharacterLeftFootThumb3, "LeftFootThumb3", 4500},
    {eCharacterLeftFootThumb4, "LeftFootThumb4", 4500},
    {eCharacterLeftInFootIndex, "LeftInFootIndex", 4500},
    {eCharacterLeftFootIndex1, "LeftFootIndex1", 4500},
    {eCharacterLeftFootIndex2, "LeftFootIndex2", 4500},
    {eCharacterLeftFootIndex3, "LeftFootIndex3", 4500},
    {eCharacterLeftFootIndex4, "LeftFootIndex4", 4500},
    {eCharacterLeftInFootMiddle, "LeftInFootMiddle", 4500},
    {eCharacterLeftFootMiddle1, "LeftFootMiddle1", 4500},
    {eCharacterLeftFootMiddle2, "LeftFootMiddle2", 4500},
    {eCharacterLeftFootMiddle3, "LeftFootMiddle3", 4500},
    {eCharacterLeftFootMiddle4, "LeftFootMiddle4", 4500},
    {eCharacterLeftInFootRing, "LeftInFootRing", 4500},
    {eCharacterLeftFootRing1, "LeftFootRing1", 4500},
    {eCharacterLeftFootRing2, "LeftFootRing2", 4500},
    {eCharacterLeftFootRing3, "LeftFootRing3", 4500},
    {eCharacterLeftFootRing4, "LeftFootRing4", 4500},
    {eCharacterLeftInFootPinky, "LeftInFootPinky", 4500},
    {eCharacterLeftFootPinky1, "LeftFootPinky1", 4500},
    {eCharacterLeftFootPinky2, "LeftFootPinky2", 4500},
    {eCharacterLeftFootPinky3, "LeftFootPinky3", 4500},
    {eCharacterLeftFootPinky4, "LeftFootPinky4", 4500},
    {eCharacterLeftInFootExtraFinger, "LeftInFootExtraFinger", 4500},
    {eCharacterLeftFootExtraFinger1, "LeftFootExtraFinger1", 4500},
    {eCharacterLeftFootExtraFinger2, "LeftFootExtraFinger2", 4500},
    {eCharacterLeftFootExtraFinger3, "LeftFootExtraFinger3", 4500},
    {eCharacterLeftFootExtraFinger4, "LeftFootExtraFinger4", 4500},
};
// Follows kLeftFootGroup row for row, so index 17 is RightFootRing2 and the index formula given
// there holds here too.
const KZelCharacterGroupElement kRightFootGroup[] = {
    {eCharacterRightInFootThumb, "RightInFootThumb", 4500},
    {eCharacterRightFootThumb1, "RightFootThumb1", 4500},
    {eCharacterRightFootThumb2, "RightFootThumb2", 4500},
    {eCharacterRightFootThumb3, "RightFootThumb3", 4500},
    {eCharacterRightFootThumb4, "RightFootThumb4", 4500},
    {eCharacterRightInFootIndex, "RightInFootIndex", 4500},
    {eCharacterRightFootIndex1, "RightFootIndex1", 4500},
    {eCharacterRightFootIndex2, "RightFootIndex2", 4500},
    {eCharacterRightFootIndex3, "RightFootIndex3", 4500},
    {eCharacterRightFootIndex4, "RightFootIndex4", 4500},
    {eCharacterRightInFootMiddle, "RightInFootMiddle", 4500},
    {eCharacterRightFootMiddle1, "RightFootMiddle1", 4500},
    {eCharacterRightFootMiddle2, "RightFootMiddle2", 4500},
    {eCharacterRightFootMiddle3, "RightFootMiddle3", 4500},
    {eCharacterRightFootMiddle4, "RightFootMiddle4", 4500},
    {eCharacterRightInFootRing, "RightInFootRing", 4500},
    {eCharacterRightFootRing1, "RightFootRing1", 4500},
    {eCharacterRightFootRing2, "RightFootRing2", 4500},
    {eCharacterRightFootRing3, "RightFootRing3", 4500},
    {eCharacterRightFootRing4, "RightFootRing4", 4500},
    {eCharacterRightInFootPinky, "RightInFootPinky", 4500},
    {eCharacterRightFootPinky1, "RightFootPinky1", 4500},
    {eCharacterRightFootPinky2, "RightFootPinky2", 4500},
    {eCharacterRightFootPinky3, "RightFootPinky3", 4500},
    {eCharacterRightFootPinky4, "RightFootPinky4", 4500},
    {eCharacterRightInFootExtraFinger, "RightInFootExtraFinger", 4500},
    {eCharacterRightFootExtraFinger1, "RightFootExtraFinger1", 4500},
    {eCharacterRightFootExtraFinger2, "RightFootExtraFinger2", 4500},
    {eCharacterRightFootExtraFinger3, "RightFootExtraFinger3", 4500},
    {eCharacterRightFootExtraFinger4, "RightFootExtraFinger4", 4500},
};
const KZelCharacterGroupElement kFloorContactGroup[] = {
    {eCharacterLeftFloorContact, "LeftFloorContact", 4000},
    {eCharacterRightFloorContact, "RightFloorContact", 4000},
    {eCharacterLeftHandFloorContact, "LeftHandFloorContact", 4000},
    {eCharacterRightHandFloorContact, "RightHandFloorContact", 4000},
};

struct KZelCharacterGroup
{
    const KZelCharacterGroupElement* mElements;
    int32_t mCount;
};

// Takes the array by reference so that the compiler supplies N: kBaseGroup gives 15. The count
// cannot fall out of step with the rows, and a plain pointer would not compile.
template <size_t N>
constexpr KZelCharacterGroup Group(const KZelCharacterGroupElement (&elements)[N])
{
    return {elements, static_cast<int32_t>(N)};
}

// The position here is the group id, so the order must match ECharacterGroupId: 0 is the base
// group, 5 the left hand and 12 the floor contacts. The entries are constant expressions, so the
// array is filled before any dynamic initialisation and look-ups work even from the initialisers
// of other globals.
const KZelCharacterGroup kGroups[KZelCharacter::kGroupCount] = {
    Group(kBaseGroup),  Group(kAuxiliaryGroup), Group(kSpineGroup),    Group(kRollGroup),
    Group(kSpecialGroup), Group(kLeftHandGroup), Group(kRightHandGroup), Group(kPropsGroup),
    Group(kGameModeParentGroup), Group(kNeckGroup), Group(kLeftFootGroup), Group(kRightFootGroup),
    Group(kFloorContactGroup),
};

// The one slot in no group.
const char kReferenceName[] = "Reference";
const int32_t kReferenceVersion = 4000;

// The one bounds check behind the by-index methods. The group is tested before mCount is read,
// because kGroups[group] would otherwise be read outside the array.
const KZelCharacterGroupElement* Element(ECharacterGroupId group, int index)
{
    if (group < 0 || group >= KZelCharacter::kGroupCount || index < 0 || index >= kGroups[group].mCount)
        return nullptr;
    return &kGroups[group].mElements[index];
}

/// The first element satisfying the test in groups 0 to groupCount - 1, in order.
template <typename Test>
bool FindElement(int groupCount, Test test, ECharacterGroupId& group, int& index)
{
    // Writes group and index only on a match, so callers may pass uninitialised variables if they
    // read them only after true. When two rows satisfy the test, the one in the lower group wins,
    // and within a group the one with the lower index.
    for (int g = 0; g < groupCount; ++g) {
        for (int i = 0; i < kGroups[g].mCount; ++i) {
            if (test(kGroups[g].mElements[i])) {
                group = static_cast<ECharacterGroupId>(g);
                index = i;
                return true;
            }
        }
    }
    return false;
}

/// The first element of each id in the groups' order; null where no element has the id.
std::vector<const KZelCharacterGroupElement*> ElementsById()
{
    // The row for an id sits at byId[id], so the vector becomes as long as the highest id plus
    // one. It holds pointers into the constant tables, not copies.
    std::vector<const KZelCharacterGroupElement*> byId;
    for (int g = 0; g < KZelCharacter::kGroupCount; ++g) {
        for (int i = 0; i < kGroups[g].mCount; ++i) {
            const KZelCharacterGroupElement& element = kGroups[g].mElements[i];
            // A negative id cast to size_t would become an enormous key and an impossible resize.
            // FindById handles such ids by a walk instead.
            if (element.mId < 0)
                continue;
            const size_t key = static_cast<size_t>(element.mId);
            // Ids need not rise from row to row, so the vector grows on demand: id 7 arriving
            // first gives eight entries, with 0 to 6 null until their rows come, if they do.
            if (key >= byId.size())
                byId.resize(key + 1, nullptr);
            // Keeping the first row makes the answer for a duplicated id the same as that of
            // FindElement.
            if (!byId[key])
                byId[key] = &element;
        }
    }
    return byId;
}

// The table is built on the first call, once even if threads arrive together, and is not changed
// afterwards. Null means that no row has the id; this includes eCharacterReference, which the
// callers handle themselves.
const KZelCharacterGroupElement* FindById(ECharacterNodeId id)
{
    // Every character's construction asks for each of its slots: one look-up each rather
    // than a walk of all the groups.
    static const std::vector<const KZelCharacterGroupElement*> byId = ElementsById();
    if (id >= 0 && static_cast<size_t>(id) < byId.size())
        return byId[static_cast<size_t>(id)];
    // Only negative ids and ids above the highest one come here. The latter cannot match any row,
    // so the walk matters just for rows with a negative id.
    ECharacterGroupId group;
    int index;
    if (!FindElement(KZelCharacter::kGroupCount, [id](const KZelCharacterGroupElement& e) { return e.mId == id; },
                     group, index))
        return nullptr;
    return Element(group, index);
}

} // namespace

// An unknown group gives -1 rather than 0, so it can be told from an empty one, and a loop that
// runs while its index is below the count does nothing.
int KZelCharacter::GetCharacterGroupCount(ECharacterGroupId group)
{
    return group >= 0 && group < kGroupCount ? kGroups[group].mCount : -1;
}

ECharacterNodeId KZelCharacter::GetCharacterGroupElementByIndex(ECharacterGroupId group, int index)
{
    const KZelCharacterGroupElement* element = Element(group, index);
    return element ? element->mId : static_cast<ECharacterNodeId>(-1);
}

const char* KZelCharacter::GetCharacterGroupNameByIndex(ECharacterGroupId group, int index)
{
    const KZelCharacterGroupElement* element = Element(group, index);
    return element ? element->mName : nullptr;
}

int KZelCharacter::GetCharacterGroupVersionByIndex(ECharacterGroupId group, int index)
{
    const KZelCharacterGroupElement* element = Element(group, index);
    return element ? element->mVersion : -1;
}

// With limitToGroup, group is an input as well as an output: value 2 searches groups 0, 1 and 2,
// and a match may change it to a lower group. Without it the incoming value is ignored. Both
// outputs keep their values when nothing is found.
bool KZelCharacter::FindCharacterGroupIndexByName(const char* name, bool limitToGroup, ECharacterGroupId& group,
                                                  int& index)
{
    // The group is checked only when it is used, since GetCharacterNodeIdFromNodeName passes one
    // it has not set. A null name has to stop here, before strcmp.
    if (!name || (limitToGroup && (group < 0 || group >= kGroupCount)))
        return false;
    // The groups up to and including the given one.
    const int groupCount = limitToGroup ? group + 1 : kGroupCount;
    return FindElement(
        groupCount, [name](const KZelCharacterGroupElement& e) { return std::strcmp(e.mName, name) == 0; }, group,
        index);
}

// Walks the groups instead of using FindById, which yields the row but not its group and index.
// eCharacterReference gives false, as it lies in no group.
bool KZelCharacter::GetCharacterGroupIndexByElement(ECharacterNodeId id, ECharacterGroupId& group, int& index)
{
    return FindElement(kGroupCount, [id](const KZelCharacterGroupElement& e) { return e.mId == id; }, group, index);
}

// Tries the tables first, then the reference slot, which has its own constant name. For any other
// id the result is false and name is not written.
bool KZelCharacter::GetCharacterNodeNameFromNodeId(ECharacterNodeId id, const char*& name)
{
    if (const KZelCharacterGroupElement* element = FindById(id)) {
        name = element->mName;
        return true;
    }
    if (id != eCharacterReference)
        return false;
    name = kReferenceName;
    return true;
}

// Takes the same path as the name look-up by id: Neck1 gives 4500 from its row,
// eCharacterReference gives kReferenceVersion, and an unknown id leaves version as it was.
bool KZelCharacter::GetCharacterGroupVersionByElement(ECharacterNodeId id, int& version)
{
    if (const KZelCharacterGroupElement* element = FindById(id)) {
        version = element->mVersion;
        return true;
    }
    if (id != eCharacterReference)
        return false;
    version = kReferenceVersion;
    return true;
}

bool KZelCharacter::GetCharacterNodeIdFromNodeName(const char* name, ECharacterNodeId& id)
{
    ECharacterGroupId group;
    int index;
    if (FindCharacterGroupIndexByName(name, false, group, index)) {
        id = kGroups[group].mElements[index].mId;
        return true;
    }
    // The search also returns false for a null name, so null must be tested again before this
    // strcmp.
    if (!name || std::strcmp(name, kReferenceName) != 0)
        return false;
    id = eCharacterReference;
    return true;
}

} // namespace zelsdk_2012_0
