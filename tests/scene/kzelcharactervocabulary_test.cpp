// The constant tables of the character rig, checked in full: the slot vocabulary with its
// groups and versions, the effector names and the solver parameter table.

#include "scene/kzelcharacter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// One slot of an expected group as Parse produces it: its id, the name with the star removed, and
// the version the star stood for. Its position in the vector is not stored here, because that
// position is itself the expected index within the group.
struct Element
{
    int mId;
    std::string mName;
    int mVersion;
};

// Per group, "id:name" in order; a star marks the slots of version 4500.
struct GroupText
{
    // Serves as the argument of the group queries and also as the subscript into the array of
    // expected counts, so it must be a real group value from 0 to 12.
    ECharacterGroupId mGroup;
    // Whitespace separated words whose order carries meaning: the n-th word is what the library
    // must answer for index n of the group.
    const char* mElements;
};

// Adjacent string literals are joined without a separator, so each fragment ends in a space.
// Without the one after "12:LeftArm", the next fragment would run on into
// "12:LeftArm13:LeftForeArm", which Parse would read as a single slot 12 with a wrong name. Ids
// need not rise by one within a group: the auxiliary group goes from 19 to 90 and from 91 to 191.
// A new slot must be entered at its index in the group, not at the place its id suggests.
const GroupText kExpectedGroups[] = {
    {eCharacterGroupBase,
     "0:Hips 1:LeftUpLeg 2:LeftLeg 3:LeftFoot 5:RightUpLeg 6:RightLeg 7:RightFoot 9:Spine 12:LeftArm "
     "13:LeftForeArm 14:LeftHand 16:RightArm 17:RightForeArm 18:RightHand 20:Head "},
    {eCharacterGroupAuxiliary,
     "4:LeftToeBase 8:RightToeBase 11:LeftShoulder 15:RightShoulder 19:Neck 90:LeftFingerBase* "
     "91:RightFingerBase* 191:LeftShoulderExtra* 192:RightShoulderExtra* "},
    {eCharacterGroupSpine,
     "10:Spine1 29:Spine2 30:Spine3 31:Spine4 32:Spine5 33:Spine6 34:Spine7 35:Spine8 36:Spine9 "},
    {eCharacterGroupRoll,
     "21:LeftUpLegRoll 22:LeftLegRoll 23:RightUpLegRoll 24:RightLegRoll 25:LeftArmRoll 26:LeftForeArmRoll "
     "27:RightArmRoll 28:RightForeArmRoll "},
    {eCharacterGroupSpecial,
     "70:HipsTranslation "},
    {eCharacterGroupLeftHand,
     "37:LeftHandThumb1 38:LeftHandThumb2 39:LeftHandThumb3 40:LeftHandIndex1 41:LeftHandIndex2 "
     "42:LeftHandIndex3 43:LeftHandMiddle1 44:LeftHandMiddle2 45:LeftHandMiddle3 46:LeftHandRing1 "
     "47:LeftHandRing2 48:LeftHandRing3 49:LeftHandPinky1 50:LeftHandPinky2 51:LeftHandPinky3 "
     "101:LeftInHandThumb* 102:LeftHandThumb4* 103:LeftInHandIndex* 104:LeftHandIndex4* "
     "105:LeftInHandMiddle* 106:LeftHandMiddle4* 107:LeftInHandRing* 108:LeftHandRing4* "
     "109:LeftInHandPinky* 110:LeftHandPinky4* 111:LeftInHandExtraFinger* 112:LeftHandExtraFinger1* "
     "113:LeftHandExtraFinger2* 114:LeftHandExtraFinger3* 115:LeftHandExtraFinger4* "},
    {eCharacterGroupRightHand,
     "52:RightHandThumb1 53:RightHandThumb2 54:RightHandThumb3 55:RightHandIndex1 56:RightHandIndex2 "
     "57:RightHandIndex3 58:RightHandMiddle1 59:RightHandMiddle2 60:RightHandMiddle3 61:RightHandRing1 "
     "62:RightHandRing2 63:RightHandRing3 64:RightHandPinky1 65:RightHandPinky2 66:RightHandPinky3 "
     "116:RightInHandThumb* 117:RightHandThumb4* 118:RightInHandIndex* 119:RightHandIndex4* "
     "120:RightInHandMiddle* 121:RightHandMiddle4* 122:RightInHandRing* 123:RightHandRing4* "
     "124:RightInHandPinky* 125:RightHandPinky4* 126:RightInHandExtraFinger* 127:RightHandExtraFinger1* "
     "128:RightHandExtraFinger2* 129:RightHandExtraFinger3* 130:RightHandExtraFinger4* "},
    {eCharacterGroupProps,
     "71:Props0 72:Props1 73:Props2 74:Props3 75:Props4 "},
    {eCharacterGroupGameModeParent,
     "76:GameModeParentLeftHipRoll 77:GameModeParentLeftKnee 78:GameModeParentLeftKneeRoll "
     "79:GameModeParentRightHipRoll 80:GameModeParentRightKnee 81:GameModeParentRightKneeRoll "
     "82:GameModeParentLeftShoulderRoll 83:GameModeParentLeftElbow 84:GameModeParentLeftElbowRoll "
     "85:GameModeParentRightShoulderRoll 86:GameModeParentRightElbow 87:GameModeParentRightElbowRoll "},
    {eCharacterGroupNeck,
     "92:Neck1* 93:Neck2* 94:Neck3* 95:Neck4* 96:Neck5* 97:Neck6* 98:Neck7* 99:Neck8* 100:Neck9* "},
    {eCharacterGroupLeftFoot,
     "131:LeftInFootThumb* 132:LeftFootThumb1* 133:LeftFootThumb2* 134:LeftFootThumb3* 135:LeftFootThumb4* "
     "136:LeftInFootIndex* 137:LeftFootIndex1* 138:LeftFootIndex2* 139:LeftFootIndex3* 140:LeftFootIndex4* "
     "141:LeftInFootMiddle* 142:LeftFootMiddle1* 143:LeftFootMiddle2* 144:LeftFootMiddle3* "
     "145:LeftFootMiddle4* 146:LeftInFootRing* 147:LeftFootRing1* 148:LeftFootRing2* 149:LeftFootRing3* "
     "150:LeftFootRing4* 151:LeftInFootPinky* 152:LeftFootPinky1* 153:LeftFootPinky2* 154:LeftFootPinky3* "
     "155:LeftFootPinky4* 156:LeftInFootExtraFinger* 157:LeftFootExtraFinger1* 158:LeftFootExtraFinger2* "
     "159:LeftFootExtraFinger3* 160:LeftFootExtraFinger4* "},
    {eCharacterGroupRightFoot,
     "161:RightInFootThumb* 162:RightFootThumb1* 163:RightFootThumb2* 164:RightFootThumb3* "
     "165:RightFootThumb4* 166:RightInFootIndex* 167:RightFootIndex1* 168:RightFootIndex2* "
     "169:RightFootIndex3* 170:RightFootIndex4* 171:RightInFootMiddle* 172:RightFootMiddle1* "
     "173:RightFootMiddle2* 174:RightFootMiddle3* 175:RightFootMiddle4* 176:RightInFootRing* "
     "177:RightFootRing1* 178:RightFootRing2* 179:RightFootRing3* 180:RightFootRing4* "
     "181:RightInFootPinky* 182:RightFootPinky1* 183:RightFootPinky2* 184:RightFootPinky3* "
     "185:RightFootPinky4* 186:RightInFootExtraFinger* 187:RightFootExtraFinger1* "
     "188:RightFootExtraFinger2* 189:RightFootExtraFinger3* 190:RightFootExtraFinger4* "},
    {eCharacterGroupFloorContact,
     "68:LeftFloorContact 69:RightFloorContact 88:LeftHandFloorContact 89:RightHandFloorContact "},
};

// Turns one group text into elements in text order. The word "90:LeftFingerBase*" becomes id 90,
// name "LeftFingerBase" and version 4500, while "0:Hips" becomes id 0, name "Hips" and version
// 4000. Each word needs a number, a colon and at least one character of name.
std::vector<Element> Parse(const char* text)
{
    std::vector<Element> elements;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        // The first colon ends the id. Slot names contain no colon themselves, so whatever follows
        // it is the name, with the star if there is one.
        const size_t colon = word.find(':');
        // Version 4000 is assumed first and raised below when a star is found. std::stoi throws on
        // text that does not start with a number, so a mistyped id ends the test with an exception
        // and does not pass as zero.
        Element element{std::stoi(word.substr(0, colon)), word.substr(colon + 1), 4000};
        // back() requires a non-empty string, which is why a word must not stop right after its
        // colon.
        if (element.mName.back() == '*') {
            // The star is taken off before the element is stored, since the name is later compared
            // with the library's spelling and also used as a search key.
            element.mName.pop_back();
            element.mVersion = 4500;
        }
        elements.push_back(element);
    }
    return elements;
}

// The position of a name is its effector id, counted from 0: "HipsEffector" is 0, "HeadEffector"
// is 15 and the last name is 43. Inserting or moving a name shifts the expected id of all names
// after it.
const char kExpectedEffectors[] = "HipsEffector LeftAnkleEffector RightAnkleEffector LeftWristEffector RightWristEffector LeftKneeEffector RightKneeEffector LeftElbowEffector RightElbowEffector ChestOriginEffector ChestEndEffector LeftFootEffector RightFootEffector LeftShoulderEffector RightShoulderEffector HeadEffector LeftHipEffector RightHipEffector LeftHandEffector RightHandEffector LeftHandThumbEffector LeftHandIndexEffector LeftHandMiddleEffector LeftHandRingEffector LeftHandPinkyEffector LeftHandExtraFingerEffector RightHandThumbEffector RightHandIndexEffector RightHandMiddleEffector RightHandRingEffector RightHandPinkyEffector RightHandExtraFingerEffector LeftFootThumbEffector LeftFootIndexEffector LeftFootMiddleEffector LeftFootRingEffector LeftFootPinkyEffector LeftFootExtraFingerEffector RightFootThumbEffector RightFootIndexEffector RightFootMiddleEffector RightFootRingEffector RightFootPinkyEffector RightFootExtraFingerEffector";

// "solver mode value index unit": "-" for none, "=" for the solver name, "=Mode" for the
// solver name followed by "Mode".
const char* const kExpectedParameters[] = {
    "PullIterationCount - = 0 6",
    "Posture - = 0 5",
    "ForceActorSpace = - 0 0",
    "ScaleCompensation =Mode = 0 6",
    "HipsHeightCompensation =Mode = 0 3",
    "AnkleHeightCompensation =Mode = 0 3",
    "AnkleProximityCompensation =Mode = 0 3",
    "MassCenterCompensation - = 0 6",
    "ApplyLimits = - 0 0",
    "ChestReduction - = 0 1",
    "CollarReduction - = 0 1",
    "NeckReduction - = 0 1",
    "HeadReduction - = 0 1",
    "ParamFootContactStiffness - FootContactStiffness 0 1",
    "ParamHandContactStiffness - HandContactStiffness 0 1",
    "ParamFootFingerContactRollStiffness - FootFingerContactRollStiffness 0 1",
    "ParamHandFingerContactRollStiffness - HandFingerContactRollStiffness 0 1",
    "ReachActorLeftAnkle - = 0 1",
    "ReachActorRightAnkle - = 0 1",
    "ReachActorLeftKnee - = 0 1",
    "ReachActorRightKnee - = 0 1",
    "ReachActorChest - = 0 1",
    "ReachActorHead - = 0 1",
    "ReachActorLeftWrist - = 0 1",
    "ReachActorRightWrist - = 0 1",
    "ReachActorLeftElbow - = 0 1",
    "ReachActorRightElbow - = 0 1",
    "ReachActorRightFingerBase - = 0 1",
    "ReachActorLeftFingerBase - = 0 1",
    "ReachActorRightToesBase - = 0 1",
    "ReachActorLeftToesBase - = 0 1",
    "ReachActorRightFingerBaseRotation - = 0 1",
    "ReachActorLeftFingerBaseRotation - = 0 1",
    "ReachActorRightToesBaseRotation - = 0 1",
    "ReachActorLeftToesBaseRotation - = 0 1",
    "ReachActorLeftAnkleRotationRotation - ReachActorLeftAnkleRotation 0 1",
    "ReachActorRightAnkleRotation - = 0 1",
    "ReachActorHeadRotation - = 0 1",
    "ReachActorLeftWristRotation - = 0 1",
    "ReachActorRightWristRotation - = 0 1",
    "ReachActorChestRotation - = 0 1",
    "ReachActorLowerChestRotation - = 0 1",
    "HipsTOffsetX - HipsTOffset 0 3",
    "HipsTOffsetY - HipsTOffset 1 3",
    "HipsTOffsetZ - HipsTOffset 2 3",
    "ChestTOffsetX - ChestTOffset 0 3",
    "ChestTOffsetY - ChestTOffset 1 3",
    "ChestTOffsetZ - ChestTOffset 2 3",
    "LeftUpLegRoll =Mode = 0 1",
    "LeftLegRoll =Mode = 0 1",
    "RightUpLegRoll =Mode = 0 1",
    "RightLegRoll =Mode = 0 1",
    "LeftArmRoll =Mode = 0 1",
    "LeftForeArmRoll =Mode = 0 1",
    "RightArmRoll =Mode = 0 1",
    "RightForeArmRoll =Mode = 0 1",
    "FloorContact FootFloorContact FootFloorContact 0 0",
    "AutomaticToes FootAutomaticToes - 0 0",
    "RollExtractionMode - = 0 5",
    "FloorPivot - FootFloorPivot 0 5",
    "FootBottomToAnkle - = 0 3",
    "FootBackToAnkle - = 0 3",
    "FootMiddleToAnkle - = 0 3",
    "FootFrontToMiddle - = 0 3",
    "FootInToAnkle - = 0 3",
    "FootOutToAnkle - = 0 3",
    "ContactSize - FootContactSize 0 6",
    "HandFloorContact = = 0 0",
    "AutomaticFingers HandAutomaticFingers - 0 0",
    "HandFloorPivot - = 0 5",
    "HandBottomToWrist - = 0 3",
    "HandBackToWrist - = 0 3",
    "HandMiddleToWrist - = 0 3",
    "HandFrontToMiddle - = 0 3",
    "HandInToWrist - = 0 3",
    "HandOutToWrist - = 0 3",
    "HandContactSize - = 0 3",
    "LeftHandThumbTip - = 0 3",
    "LeftHandIndexTip - = 0 3",
    "LeftHandMiddleTip - = 0 3",
    "LeftHandRingTip - = 0 3",
    "LeftHandPinkyTip - = 0 3",
    "LeftHandExtraFingerTip - = 0 3",
    "RightHandThumbTip - = 0 3",
    "RightHandIndexTip - = 0 3",
    "RightHandMiddleTip - = 0 3",
    "RightHandRingTip - = 0 3",
    "RightHandPinkyTip - = 0 3",
    "RightHandExtraFingerTip - = 0 3",
    "LeftFootThumbTip - = 0 3",
    "LeftFootIndexTip - = 0 3",
    "LeftFootMiddleTip - = 0 3",
    "LeftFootRingTip - = 0 3",
    "LeftFootPinkyTip - = 0 3",
    "LeftFootExtraFingerTip - = 0 3",
    "RightFootThumbTip - = 0 3",
    "RightFootIndexTip - = 0 3",
    "RightFootMiddleTip - = 0 3",
    "RightFootRingTip - = 0 3",
    "RightFootPinkyTip - = 0 3",
    "RightFootExtraFingerTip - = 0 3",
    "FingerSolving = - 0 0",
    "FootFingerContact = = 0 0",
    "FootContactType - = 0 5",
    "FootFingerContactMode - = 0 5",
    "HandFingerContact = = 0 0",
    "HandContactType - = 0 5",
    "HandFingerContactMode - = 0 5",
    "CtrlPullLeftToeBase - = 0 1",
    "CtrlPullLeftFoot - = 0 1",
    "CtrlPullLeftKnee - = 0 1",
    "CtrlPullRightToeBase - = 0 1",
    "CtrlPullRightFoot - = 0 1",
    "CtrlPullRightKnee - = 0 1",
    "CtrlPullLeftFingerBase - = 0 1",
    "CtrlPullLeftHand - = 0 1",
    "CtrlPullLeftElbow - = 0 1",
    "CtrlPullRightFingerBase - = 0 1",
    "CtrlPullRightHand - = 0 1",
    "CtrlPullRightElbow - = 0 1",
    "CtrlChestPullLeftHand - = 0 1",
    "CtrlChestPullRightHand - = 0 1",
    "CtrlPullHead - = 0 1",
    "CtrlResistHipsPosition - = 0 1",
    "CtrlEnforceGravity - = 0 1",
    "CtrlResistHipsOrientation - = 0 1",
    "CtrlResistChestPosition - = 0 1",
    "CtrlResistChestOrientation - = 0 1",
    "CtrlResistLeftCollar - = 0 1",
    "CtrlResistRightCollar - = 0 1",
    "CtrlResistLeftKnee - = 0 1",
    "CtrlResistMaximumExtensionLeftKnee - = 0 1",
    "CtrlResistCompressionFactorLeftKnee - = 0 1",
    "CtrlResistRightKnee - = 0 1",
    "CtrlResistMaximumExtensionRightKnee - = 0 1",
    "CtrlResistCompressionFactorRightKnee - = 0 1",
    "CtrlResistLeftElbow - = 0 1",
    "CtrlResistMaximumExtensionLeftElbow - = 0 1",
    "CtrlResistCompressionFactorLeftElbow - = 0 1",
    "CtrlResistRightElbow - = 0 1",
    "CtrlResistMaximumExtensionRightElbow - = 0 1",
    "CtrlResistCompressionFactorRightElbow - = 0 1",
    "ParamCtrlSpineStiffness - CtrlSpineStiffness 0 1",
    "ParamCtrlNeckStiffness - CtrlNeckStiffness 0 1",
    "Mirror =Mode - 0 0",
    "ShoulderCorrection - = 0 1",
    "LeftKneeKillPitch = - 0 0",
    "RightKneeKillPitch = - 0 0",
    "LeftElbowKillPitch = - 0 0",
    "RightElbowKillPitch = - 0 0",
    "HipsTranslationMode - = 0 5",
    "WriteReference = - 0 0",
    "SyncMode = - 0 0",
    "Damping - = 0 6",
    "Orientation OrientationDampingMode OrientationDamping 0 2",
    "Displacement DisplacementDampingMode DisplacementDamping 0 6",
    "DisplacementMemory =Mode = 0 2",
    "HipsDisplacementDamping =Mode = 0 6",
    "AnkleDisplacementDamping =Mode = 0 6",
    "WristDisplacementDamping =Mode = 0 6",
    "Stabilization - = 0 6",
    "AnkleStabilizationTime =Mode = 0 2",
    "AnkleStabilizationPerimeter =Mode = 0 3",
    "AnkleStabilizationAngularPerimeter =Mode = 0 4",
    "AnkleStabilizationFloorProximity =Mode = 0 3",
    "AnkleStabilizationDamping =Mode = 0 2",
    "AnkleStabilizationRecoveryTime =Mode = 0 2",
    "ContactBehaviour - = 0 0",
};

// Decodes a mode or value field of kExpectedParameters. For the solver name "ScaleCompensation",
// "=" gives "ScaleCompensation" and "=Mode" gives "ScaleCompensationMode"; other text, such as
// "FootContactStiffness", is used as written. The result points into storage, so the caller must
// keep that string alive and unchanged for as long as it uses the pointer.
const char* Expand(const std::string& field, const std::string& solver, std::string& storage)
{
    // No property is expressed as a null pointer, not as an empty string, because EXPECT_STREQ
    // treats null as equal to null alone. The storage string is not touched in this case.
    if (field == "-")
        return nullptr;
    // Both shorthands are compared with the whole field, so a literal property name falls through
    // to the last branch unchanged.
    storage = field == "=" ? solver : field == "=Mode" ? solver + "Mode" : field;
    return storage.c_str();
}

} // namespace

// Walks the expected groups and asks the library for each slot by index, by id and by name, so
// that a disagreement between its look-up directions shows up as well as a wrong entry.
TEST(CharacterVocabulary, EveryGroupHoldsItsSlotsInOrder)
{
    // Subscripted by the numeric group value, not by the position in kExpectedGroups. The sizes
    // are written down a second time so that a slot dropped from both the text and the library is
    // still noticed.
    const int counts[] = {15, 9, 9, 8, 1, 30, 30, 5, 12, 9, 30, 30, 4};
    // Kept across all groups, so an id listed in two different groups is caught as well as one
    // repeated within a group.
    std::set<int> seen;
    int total = 0;
    for (const GroupText& group : kExpectedGroups) {
        SCOPED_TRACE(group.mGroup);
        const std::vector<Element> elements = Parse(group.mElements);
        // A mismatch ends the test here, because the loop below takes its indexes from the parsed
        // list and would otherwise report a failure for each slot shifted or absent.
        ASSERT_EQ(KZelCharacter::GetCharacterGroupCount(group.mGroup), static_cast<int>(elements.size()));
        EXPECT_EQ(KZelCharacter::GetCharacterGroupCount(group.mGroup), counts[group.mGroup]);
        total += static_cast<int>(elements.size());
        for (size_t i = 0; i < elements.size(); ++i) {
            const Element& e = elements[i];
            const int index = static_cast<int>(i);
            EXPECT_EQ(KZelCharacter::GetCharacterGroupElementByIndex(group.mGroup, index), e.mId);
            EXPECT_STREQ(KZelCharacter::GetCharacterGroupNameByIndex(group.mGroup, index), e.mName.c_str());
            EXPECT_EQ(KZelCharacter::GetCharacterGroupVersionByIndex(group.mGroup, index), e.mVersion);
            // insert() reports false in second when the id is already in the set, which makes this
            // line both the recording step and the duplicate check.
            EXPECT_TRUE(seen.insert(e.mId).second) << e.mId << " is in one group only";

            // Every look-up direction agrees with the table.
            const auto id = static_cast<ECharacterNodeId>(e.mId);
            // The outputs begin with values that are not the expected answer, -1 being no index at
            // all, so a call that returns true without writing them still fails the comparisons
            // below.
            ECharacterGroupId foundGroup = eCharacterLastGroupId;
            int foundIndex = -1;
            ASSERT_TRUE(KZelCharacter::GetCharacterGroupIndexByElement(id, foundGroup, foundIndex));
            EXPECT_EQ(foundGroup, group.mGroup);
            EXPECT_EQ(foundIndex, index);
            foundGroup = eCharacterLastGroupId;
            // With the limit flag false the incoming group does not restrict the search; the
            // argument is then purely an output.
            ASSERT_TRUE(KZelCharacter::FindCharacterGroupIndexByName(e.mName.c_str(), false, foundGroup, foundIndex));
            EXPECT_EQ(foundGroup, group.mGroup);
            EXPECT_EQ(foundIndex, index);
            const char* name = nullptr;
            // Asserted because the returned pointer is read on the next line and would still be
            // null if the call failed.
            ASSERT_TRUE(KZelCharacter::GetCharacterNodeNameFromNodeId(id, name));
            EXPECT_STREQ(name, e.mName.c_str());
            ECharacterNodeId foundId = eCharacterLastNodeId;
            ASSERT_TRUE(KZelCharacter::GetCharacterNodeIdFromNodeName(e.mName.c_str(), foundId));
            EXPECT_EQ(foundId, id);
            // Zero is neither 4000 nor 4500, so an unwritten version cannot be mistaken for a
            // correct one.
            int version = 0;
            ASSERT_TRUE(KZelCharacter::GetCharacterGroupVersionByElement(id, version));
            EXPECT_EQ(version, e.mVersion);
        }
    }
    // The ids 0 to 192 are 193 values, and leaving out 67 gives 192. Together with the absence of
    // duplicates, the missing reference slot and the highest id below, this total shows that the
    // groups cover the whole range with no other gap.
    EXPECT_EQ(total, 192);
    EXPECT_EQ(seen.count(eCharacterReference), 0u);
    // A std::set is sorted, so its last element is the highest id met in the loop.
    EXPECT_EQ(*seen.rbegin(), 192);
}

// Slot 67 is named and versioned, but in no group.
TEST(CharacterVocabulary, ReferenceBelongsToNoGroup)
{
    // Start values that no correct answer could produce by accident: both calls below must fail
    // and leave them alone, since a caller may go on using what it passed in.
    ECharacterGroupId group = eCharacterGroupProps;
    int index = 7;
    EXPECT_FALSE(KZelCharacter::GetCharacterGroupIndexByElement(eCharacterReference, group, index));
    EXPECT_FALSE(KZelCharacter::FindCharacterGroupIndexByName("Reference", false, group, index));
    EXPECT_EQ(group, eCharacterGroupProps) << "outputs untouched";
    EXPECT_EQ(index, 7);
    const char* name = nullptr;
    // The name look-ups work by id and must not depend on group membership, as this slot has a
    // name but no group index.
    ASSERT_TRUE(KZelCharacter::GetCharacterNodeNameFromNodeId(eCharacterReference, name));
    EXPECT_STREQ(name, "Reference");
    // Starts from another slot, 0, so that 67 can come only from the call.
    ECharacterNodeId id = eCharacterHips;
    ASSERT_TRUE(KZelCharacter::GetCharacterNodeIdFromNodeName("Reference", id));
    EXPECT_EQ(id, 67);
    int version = 0;
    // The version is asked by id here too. GetCharacterGroupVersionByIndex could not supply it,
    // because the slot has no index in a group.
    ASSERT_TRUE(KZelCharacter::GetCharacterGroupVersionByElement(eCharacterReference, version));
    EXPECT_EQ(version, 4000);
    // The loops above cast plain integers to slot ids. These two lines tie named enumerators to
    // their numbers, so a value inserted into the enum ahead of them is noticed.
    EXPECT_EQ(eCharacterLeftHand, 14);
    EXPECT_EQ(eCharacterRightShoulderExtra, 192);
}

// Covers the search by name with and without a group limit, and what a failed search leaves
// behind. A match needs the exact spelling, including case and trailing spaces.
TEST(CharacterVocabulary, NamesAreFoundCaseSensitivelyWithinTheGroupsAsked)
{
    struct Case
    {
        // One search and its expected outcome. The last two fields count only when mFound is true;
        // in the rows that find nothing they are fillers.
        const char* mName;
        bool mLimit;
        // Placed in the group argument before the call. With mLimit set, the search covers the
        // groups from 0 up to and including this one; otherwise the value has no influence on the
        // result.
        ECharacterGroupId mUpTo;
        bool mFound;
        ECharacterGroupId mGroup;
        int mIndex;
    };
    // "Spine1" is the first slot of the spine group, number 2. Limited to the base group, number
    // 0, it is not found; limited to the spine group it is found at index 0, which shows that the
    // limit is inclusive. "LeftFoot" is found at index 3 of the base group although the limit is a
    // later group, so the limit is an upper bound and not the one group to search.
    const Case cases[] = {
        {"LeftFoot", true, eCharacterGroupSpine, true, eCharacterGroupBase, 3},
        {"Spine1", true, eCharacterGroupBase, false, eCharacterGroupBase, 0},
        {"Spine1", true, eCharacterGroupSpine, true, eCharacterGroupSpine, 0},
        {"Spine1", false, eCharacterGroupBase, true, eCharacterGroupSpine, 0},
        {"RightHandFloorContact", true, eCharacterGroupRightFoot, false, eCharacterGroupBase, 0},
        {"RightHandFloorContact", true, eCharacterGroupFloorContact, true, eCharacterGroupFloorContact, 3},
        {"hips", false, eCharacterGroupBase, false, eCharacterGroupBase, 0},
        {"Hips ", false, eCharacterGroupBase, false, eCharacterGroupBase, 0},
        {"", false, eCharacterGroupBase, false, eCharacterGroupBase, 0},
        // A group outside the table limits to nothing.
        {"Hips", true, static_cast<ECharacterGroupId>(13), false, eCharacterGroupBase, 0},
        {"Hips", true, static_cast<ECharacterGroupId>(-1), false, eCharacterGroupBase, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mName) + (c.mLimit ? " limited" : ""));
        // This variable is input and output at once: it carries the limit into the call and the
        // found group out of it. It therefore has to be set again for each case.
        ECharacterGroupId group = c.mUpTo;
        // -5 is neither an index nor the -1 the index queries answer, so a failed search that
        // writes something is visible.
        int index = -5;
        EXPECT_EQ(KZelCharacter::FindCharacterGroupIndexByName(c.mName, c.mLimit, group, index), c.mFound);
        if (c.mFound) {
            EXPECT_EQ(group, c.mGroup);
            EXPECT_EQ(index, c.mIndex);
        } else {
            // After a miss the limit itself must still be in the variable, so a caller can tell
            // nothing from the outputs and has to look at the return value.
            EXPECT_EQ(group, c.mUpTo);
            EXPECT_EQ(index, -5);
        }
    }
    // One variable serves all three failing calls and is compared once at the end, so a write by
    // one of them shows there. A null name counts as not found.
    ECharacterNodeId id = eCharacterHead;
    EXPECT_FALSE(KZelCharacter::GetCharacterNodeIdFromNodeName("hips", id));
    EXPECT_FALSE(KZelCharacter::GetCharacterNodeIdFromNodeName("reference", id));
    EXPECT_FALSE(KZelCharacter::GetCharacterNodeIdFromNodeName(nullptr, id));
    EXPECT_EQ(id, eCharacterHead);
    // A null name is refused by the group search as well, even when no limit is set.
    ECharacterGroupId group = eCharacterGroupBase;
    int index = 0;
    EXPECT_FALSE(KZelCharacter::FindCharacterGroupIndexByName(nullptr, false, group, index));
}

// Ids, groups and indexes outside the tables answer null, -1 or false.
TEST(CharacterVocabulary, OutsideTheTablesNothingIsFound)
{
    // -1 lies just below the first slot and 193 just above the last one, 192; 1000 is far outside.
    for (int raw : {-1, 193, 1000}) {
        SCOPED_TRACE(raw);
        const auto id = static_cast<ECharacterNodeId>(raw);
        // Each output gets a recognisable value, because the functions that return bool must leave
        // their outputs as they were on failure. Version 7, for example, is neither of the two
        // real versions.
        const char* name = "kept";
        int version = 7;
        ECharacterGroupId group = eCharacterGroupNeck;
        int index = 3;
        EXPECT_FALSE(KZelCharacter::GetCharacterNodeNameFromNodeId(id, name));
        EXPECT_FALSE(KZelCharacter::GetCharacterGroupVersionByElement(id, version));
        EXPECT_FALSE(KZelCharacter::GetCharacterGroupIndexByElement(id, group, index));
        EXPECT_STREQ(name, "kept");
        EXPECT_EQ(version, 7);
        EXPECT_EQ(group, eCharacterGroupNeck);
        EXPECT_EQ(index, 3);
    }
    struct Case
    {
        int mGroup;
        int mIndex;
    };
    // The first two cases have a group just outside 0 to 12. The others have a valid group and an
    // index just outside it: the base group holds 15 slots, so 15 is one too many, as is 1 for the
    // special group with its single slot and 4 for the floor contacts with their four.
    for (const Case& c : {Case{-1, 0}, Case{13, 0}, Case{0, -1}, Case{0, 15}, Case{4, 1}, Case{12, 4}}) {
        SCOPED_TRACE(std::to_string(c.mGroup) + "/" + std::to_string(c.mIndex));
        const auto group = static_cast<ECharacterGroupId>(c.mGroup);
        // The queries by index have no separate success flag. The returned value itself signals
        // the miss: -1 for the slot and the version, null for the name.
        EXPECT_EQ(KZelCharacter::GetCharacterGroupElementByIndex(group, c.mIndex), -1);
        EXPECT_EQ(KZelCharacter::GetCharacterGroupNameByIndex(group, c.mIndex), nullptr);
        EXPECT_EQ(KZelCharacter::GetCharacterGroupVersionByIndex(group, c.mIndex), -1);
    }
    // An unknown group answers -1 and not 0, so it can be told from a group without slots. A
    // caller looping up to the count does nothing in either case.
    EXPECT_EQ(KZelCharacter::GetCharacterGroupCount(static_cast<ECharacterGroupId>(13)), -1);
    EXPECT_EQ(KZelCharacter::GetCharacterGroupCount(static_cast<ECharacterGroupId>(-1)), -1);
}

// Checks the effector names in both directions, then the edges of the id range and spellings that
// come close to a real name.
TEST(ControlSetVocabulary, EveryEffectorHasItsName)
{
    std::istringstream in(kExpectedEffectors);
    std::string name;
    int id = 0;
    // The id advances together with the name, so after the loop it equals the number of names
    // read. The check for 44 below relies on that.
    for (; in >> name; ++id) {
        SCOPED_TRACE(name);
        EXPECT_STREQ(KZelControlSet::GetEffectorNodeName(static_cast<EEffectorNodeId>(id)), name.c_str());
        EXPECT_EQ(KZelControlSet::GetEffectorNodeId(name.c_str()), id);
    }
    // Without this the loop would also pass with a shortened list, since it compares only as many
    // effectors as there are names.
    EXPECT_EQ(id, 44);
    EXPECT_EQ(KZelControlSet::GetEffectorNodeId("HeadEffector"), 15);
    // The last effector is 43, so 44 is the first id past the end.
    EXPECT_EQ(KZelControlSet::GetEffectorNodeName(static_cast<EEffectorNodeId>(44)), nullptr);
    EXPECT_EQ(KZelControlSet::GetEffectorNodeName(static_cast<EEffectorNodeId>(-1)), nullptr);
    // Each string misses by one property: the case of the first letter, the missing suffix, no
    // text at all, and one character too many. The comparison is therefore of whole names, not of
    // prefixes.
    for (const char* unknown : {"headEffector", "Head", "", "HeadEffectorX"})
        EXPECT_EQ(KZelControlSet::GetEffectorNodeId(unknown), -1) << unknown;
    EXPECT_EQ(KZelControlSet::GetEffectorNodeId(nullptr), -1);
}

// Compares the whole parameter table by entry number. The order matters because GetPropertyInfo is
// addressed by position and the look-ups by name answer with the first match.
TEST(CharacterParameters, TheTableRelatesEverySolverNameToItsProperties)
{
    ASSERT_EQ(KZelCharacter::GetPropertyInfoCount(), 168);
    // The loop subscripts kExpectedParameters with the same numbers it passes to the library, so
    // both sizes have to be confirmed before it starts.
    ASSERT_EQ(sizeof kExpectedParameters / sizeof kExpectedParameters[0], 168u);
    for (int entry = 0; entry < 168; ++entry) {
        // Entry 3, "ScaleCompensation =Mode = 0 6", reads as the mode property
        // "ScaleCompensationMode", the value property "ScaleCompensation", index 0 and unit 6.
        std::istringstream in(kExpectedParameters[entry]);
        std::string solver, mode, value;
        int index = -1;
        int unit = -1;
        in >> solver >> mode >> value >> index >> unit;
        SCOPED_TRACE(std::to_string(entry) + " " + solver);
        // Two separate strings, because both expected pointers are in use at the same time;
        // sharing one would make the mode text change when the value is expanded.
        std::string modeStorage, valueStorage;
        const char* expectedMode = Expand(mode, solver, modeStorage);
        const char* expectedValue = Expand(value, solver, valueStorage);

        // Filled with text first, so that an expected null has to be written by the call and is
        // not just left over from the initialisation.
        const char* valueProperty = "x";
        const char* modeProperty = "x";
        const char* solverName = "x";
        kCharacterPropertyUnit readUnit = eCharacterUnitAngle;
        int readIndex = -7;
        // The value property comes before the mode property in this argument list, the reverse of
        // the order in the text table.
        KZelCharacter::GetPropertyInfo(valueProperty, modeProperty, readUnit, readIndex, solverName, entry);
        EXPECT_STREQ(solverName, solver.c_str());
        // For "Posture - = 0 5" the expected mode is null, and EXPECT_STREQ accepts that only if
        // the library also answered null.
        EXPECT_STREQ(modeProperty, expectedMode);
        EXPECT_STREQ(valueProperty, expectedValue);
        EXPECT_EQ(readIndex, index);
        EXPECT_EQ(readUnit, unit);
    }
}

// Checks the look-ups by name in both directions, including properties that several entries share,
// and how a failed look-up differs from an entry number outside the table.
TEST(CharacterParameters, LookUpsFindTheFirstEntryInEachDirection)
{
    const char* valueProperty = "kept";
    const char* modeProperty = "kept";
    kCharacterPropertyUnit unit = eCharacterUnitAngle;
    int index = 9;
    const char* solverName = nullptr;
    // Entry 43 is the Y row of the hips offset: three solver names share the property
    // "HipsTOffset", and index 1 picks the second component. It has no mode, so the earlier "kept"
    // must be replaced by null.
    KZelCharacter::GetPropertyInfo(valueProperty, modeProperty, unit, index, solverName, 43);
    EXPECT_STREQ(valueProperty, "HipsTOffset");
    EXPECT_EQ(modeProperty, nullptr);
    EXPECT_EQ(unit, eCharacterUnitLength);
    EXPECT_EQ(index, 1);
    EXPECT_STREQ(solverName, "HipsTOffsetY");

    // Going from solver name to property yields the value and mode names, the unit and the
    // component index together. All three names differ for "Orientation", so a mix-up of columns
    // would show.
    KZelCharacter::GetKZelCharacterPropertyFromGYRProperty(valueProperty, modeProperty, unit, index, "Orientation");
    EXPECT_STREQ(valueProperty, "OrientationDamping");
    EXPECT_STREQ(modeProperty, "OrientationDampingMode");
    EXPECT_EQ(unit, eCharacterUnitTime);
    EXPECT_EQ(index, 0);
    // The stored spelling, not the property's name.
    KZelCharacter::GetKZelCharacterPropertyFromGYRProperty(valueProperty, modeProperty, unit, index,
                                                           "ReachActorLeftAnkleRotationRotation");
    EXPECT_STREQ(valueProperty, "ReachActorLeftAnkleRotation");

    // Reset after the successful calls above, so the loop can prove that a failed look-up by
    // solver name leaves all four outputs as they were.
    valueProperty = modeProperty = "kept";
    unit = eCharacterUnitAngle;
    index = 9;
    // The cast is needed because a braced list in a range-based for must deduce a single element
    // type, and a bare nullptr does not have the type const char*.
    for (const char* unknown : {"orientation", "NoSuchParameter", static_cast<const char*>(nullptr)}) {
        KZelCharacter::GetKZelCharacterPropertyFromGYRProperty(valueProperty, modeProperty, unit, index, unknown);
        EXPECT_STREQ(valueProperty, "kept");
        EXPECT_STREQ(modeProperty, "kept");
        EXPECT_EQ(unit, eCharacterUnitAngle);
        EXPECT_EQ(index, 9);
    }

    solverName = "kept";
    // "HipsTOffset" belongs to entries 42, 43 and 44, and the first of them wins, so the X name is
    // returned. The component index is not among the outputs of this direction, and a caller
    // cannot learn from it that Y and Z exist.
    KZelCharacter::GetGYRPropertyFromKZelCharacterProperty(solverName, unit, "HipsTOffset");
    EXPECT_STREQ(solverName, "HipsTOffsetX");
    EXPECT_EQ(unit, eCharacterUnitLength);
    KZelCharacter::GetGYRPropertyFromKZelCharacterProperty(solverName, unit, "ReachActorLeftAnkleRotation");
    EXPECT_STREQ(solverName, "ReachActorLeftAnkleRotationRotation");
    // A property that is only ever a mode is not found this way.
    solverName = "kept";
    // "MirrorMode" occurs only in the mode column of the entry "Mirror", which has no value
    // property. Only value properties are searched, so it counts as unknown.
    for (const char* unknown : {"MirrorMode", "hipsTOffset", static_cast<const char*>(nullptr)}) {
        KZelCharacter::GetGYRPropertyFromKZelCharacterProperty(solverName, unit, unknown);
        EXPECT_STREQ(solverName, "kept");
    }

    // Outside the table: nothing named, index -1.
    for (int entry : {-1, 168}) {
        // Filled again on each pass, since the call clears the names: unlike the look-ups by name,
        // an entry number outside the table overwrites its outputs.
        solverName = valueProperty = modeProperty = "kept";
        KZelCharacter::GetPropertyInfo(valueProperty, modeProperty, unit, index, solverName, entry);
        EXPECT_EQ(solverName, nullptr);
        EXPECT_EQ(valueProperty, nullptr);
        EXPECT_EQ(modeProperty, nullptr);
        EXPECT_EQ(index, -1);
    }
}
