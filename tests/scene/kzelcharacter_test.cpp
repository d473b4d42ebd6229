// The character: its link and solver properties, links kept in step with nodes and link
// properties, its input, copies and resets.

#include "../support/managerfixture.h"
#include "characterlinks.h"
#include "../support/scopedallocationhooks.h"

#include "object/kzeldatatype.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::LinkedNode;
using zeltest::LinkTo;

namespace {

// Objects are made directly in the fixture's manager, with no scene, unless a test creates scenes
// of its own to look at links between them.
class CharacterTest : public zeltest::ManagerTest
{
protected:
    KZelNode* Node(const char* name) { return KZelNode::Create(mManager, name); }
    KZelCharacter* Character(const char* name = "character")
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot stand in a function that returns a pointer.
        KZelCharacter* character = KZelCharacter::Create(mManager, name);
        EXPECT_NE(character, nullptr);
        return character;
    }
};

// "name type default [flag]": "-" for no default written, H hidden, N not savable.
const char* const kExpectedProperties[] = {
    "SourceObject ref -",
    "DestinationObject ref -",
    "Actor ref -",
    "Character ref -",
    "ControlSet ref -",
    "PullIterationCount int 10",
    "Posture enum 0",
    "ForceActorSpace bool 0",
    "ScaleCompensation double 100.0",
    "ScaleCompensationMode enum 1",
    "HipsHeightCompensation double 0.0",
    "HipsHeightCompensationMode enum 1",
    "AnkleHeightCompensation double 0.0",
    "AnkleHeightCompensationMode enum 1",
    "AnkleProximityCompensation double 0.0",
    "AnkleProximityCompensationMode enum 1",
    "MassCenterCompensation double 80.0",
    "ApplyLimits bool 0",
    "ChestReduction double 0.0",
    "CollarReduction double 0.0",
    "NeckReduction double 0.0",
    "HeadReduction double 0.0",
    "ReachActorLeftAnkle double 1.0",
    "ReachActorRightAnkle double 1.0",
    "ReachActorLeftKnee double 0.0",
    "ReachActorRightKnee double 0.0",
    "ReachActorChest double 0.0",
    "ReachActorHead double 0.0",
    "ReachActorLeftWrist double 0.0",
    "ReachActorRightWrist double 0.0",
    "ReachActorLeftElbow double 0.0",
    "ReachActorRightElbow double 0.0",
    "ReachActorLeftFingerBase double 0.0",
    "ReachActorRightFingerBase double 0.0",
    "ReachActorLeftToesBase double 0.0",
    "ReachActorRightToesBase double 0.0",
    "ReachActorLeftFingerBaseRotation double 0.0",
    "ReachActorRightFingerBaseRotation double 0.0",
    "ReachActorLeftToesBaseRotation double 0.0",
    "ReachActorRightToesBaseRotation double 0.0",
    "ReachActorLeftAnkleRotation double 1.0",
    "ReachActorRightAnkleRotation double 1.0",
    "ReachActorHeadRotation double 0.0",
    "ReachActorLeftWristRotation double 0.0",
    "ReachActorRightWristRotation double 0.0",
    "ReachActorChestRotation double 0.0",
    "ReachActorLowerChestRotation double 0.0",
    "HipsTOffset double3 0",
    "ChestTOffset double3 0",
    "LeftUpLegRoll double 0.6",
    "LeftUpLegRollMode bool 0",
    "LeftLegRoll double 0.6",
    "LeftLegRollMode bool 0",
    "RightUpLegRoll double 0.6",
    "RightUpLegRollMode bool 0",
    "RightLegRoll double 0.6",
    "RightLegRollMode bool 0",
    "LeftArmRoll double 0.6",
    "LeftArmRollMode bool 0",
    "LeftForeArmRoll double 0.6",
    "LeftForeArmRollMode bool 0",
    "RightArmRoll double 0.6",
    "RightArmRollMode bool 0",
    "RightForeArmRoll double 0.6",
    "RightForeArmRollMode bool 0",
    "RollExtractionMode enum 0",
    "FootFloorContact bool 0",
    "FootAutomaticToes bool 0",
    "FootFloorPivot enum 0",
    "FootBottomToAnkle double 0.0",
    "FootBackToAnkle double 4.5",
    "FootMiddleToAnkle double 13.0",
    "FootFrontToMiddle double 7.0",
    "FootInToAnkle double 5.0",
    "FootOutToAnkle double 5.0",
    "FootContactSize double 100.0",
    "FootContactStiffness double 0.0",
    "FootFingerContactRollStiffness double 0.0",
    "HandFloorContact bool 0",
    "HandAutomaticFingers bool 0",
    "HandFloorPivot enum 0",
    "HandBottomToWrist double 0.0",
    "HandBackToWrist double 4.5",
    "HandMiddleToWrist double 13.0",
    "HandFrontToMiddle double 7.0",
    "HandInToWrist double 5.0",
    "HandOutToWrist double 5.0",
    "HandContactSize double 100.0",
    "HandContactStiffness double 0.0",
    "HandFingerContactRollStiffness double 0.0",
    "CtrlPullLeftToeBase double 0.0",
    "CtrlPullLeftFoot double 0.0",
    "CtrlPullLeftKnee double 0.0",
    "CtrlPullRightToeBase double 0.0",
    "CtrlPullRightFoot double 0.0",
    "CtrlPullRightKnee double 0.0",
    "CtrlPullLeftFingerBase double 0.0",
    "CtrlPullLeftHand double 1.0",
    "CtrlPullLeftElbow double 0.0",
    "CtrlPullRightFingerBase double 0.0",
    "CtrlPullRightHand double 1.0",
    "CtrlPullRightElbow double 0.0",
    "CtrlChestPullLeftHand double 0.0",
    "CtrlChestPullRightHand double 0.0",
    "CtrlPullHead double 0.0",
    "CtrlResistHipsPosition double 0.0",
    "CtrlEnforceGravity double 0.6",
    "CtrlResistHipsOrientation double 0.0",
    "CtrlResistChestPosition double 0.0",
    "CtrlResistChestOrientation double 0.0",
    "CtrlResistLeftCollar double 0.5",
    "CtrlResistRightCollar double 0.5",
    "CtrlResistLeftKnee double 0.5",
    "CtrlResistMaximumExtensionLeftKnee double 0.5",
    "CtrlResistCompressionFactorLeftKnee double 0.5",
    "CtrlResistRightKnee double 0.5",
    "CtrlResistMaximumExtensionRightKnee double 0.5",
    "CtrlResistCompressionFactorRightKnee double 0.5",
    "CtrlResistLeftElbow double 0.5",
    "CtrlResistMaximumExtensionLeftElbow double 0.5",
    "CtrlResistCompressionFactorLeftElbow double 0.5",
    "CtrlResistRightElbow double 0.5",
    "CtrlResistMaximumExtensionRightElbow double 0.5",
    "CtrlResistCompressionFactorRightElbow double 0.5",
    "CtrlSpineStiffness double 0.0",
    "CtrlNeckStiffness double 0.0",
    "MirrorMode bool 0",
    "ShoulderCorrection double 0.0",
    "LeftKneeKillPitch bool 0",
    "RightKneeKillPitch bool 0",
    "LeftElbowKillPitch bool 0",
    "RightElbowKillPitch bool 0",
    "HipsTranslationMode enum 0",
    "WriteReference bool 0",
    "SyncMode bool ? H",
    "Damping double 0.0",
    "OrientationDamping double 0.0",
    "OrientationDampingMode enum 1",
    "DisplacementDamping double 0.0",
    "DisplacementDampingMode enum 1",
    "DisplacementMemory double 0.0",
    "DisplacementMemoryMode enum 0",
    "HipsDisplacementDamping double 0.0",
    "HipsDisplacementDampingMode enum 0",
    "AnkleDisplacementDamping double 0.0",
    "AnkleDisplacementDampingMode enum 0",
    "WristDisplacementDamping double 0.0",
    "WristDisplacementDampingMode enum 0",
    "Stabilization double 0.0",
    "AnkleStabilizationTime double 0.0",
    "AnkleStabilizationTimeMode enum 0",
    "AnkleStabilizationPerimeter double 0.0",
    "AnkleStabilizationPerimeterMode enum 0",
    "AnkleStabilizationAngularPerimeter double 0.0",
    "AnkleStabilizationAngularPerimeterMode enum 1",
    "AnkleStabilizationFloorProximity double 0.0",
    "AnkleStabilizationFloorProximityMode enum 1",
    "AnkleStabilizationDamping double 0.0",
    "AnkleStabilizationDampingMode enum 0",
    "AnkleStabilizationRecoveryTime double 0.0",
    "AnkleStabilizationRecoveryTimeMode enum 1",
    "LeftHandThumbTip double 0.5",
    "LeftHandIndexTip double 0.5",
    "LeftHandMiddleTip double 0.5",
    "LeftHandRingTip double 0.5",
    "LeftHandPinkyTip double 0.5",
    "LeftHandExtraFingerTip double 0.5",
    "RightHandThumbTip double 0.5",
    "RightHandIndexTip double 0.5",
    "RightHandMiddleTip double 0.5",
    "RightHandRingTip double 0.5",
    "RightHandPinkyTip double 0.5",
    "RightHandExtraFingerTip double 0.5",
    "LeftFootThumbTip double 0.5",
    "LeftFootIndexTip double 0.5",
    "LeftFootMiddleTip double 0.5",
    "LeftFootRingTip double 0.5",
    "LeftFootPinkyTip double 0.5",
    "LeftFootExtraFingerTip double 0.5",
    "RightFootThumbTip double 0.5",
    "RightFootIndexTip double 0.5",
    "RightFootMiddleTip double 0.5",
    "RightFootRingTip double 0.5",
    "RightFootPinkyTip double 0.5",
    "RightFootExtraFingerTip double 0.5",
    "FingerSolving bool 1",
    "FootFingerContact bool 0",
    "FootContactType enum 0",
    "FootFingerContactMode enum 1",
    "HandFingerContact bool 0",
    "HandContactType enum 0",
    "HandFingerContactMode enum 1",
    "ContactBehaviour enum 0",
    "GyrVersion double 1.0",
    "Characterize bool 1",
    "LockXForm bool 0 N",
    "LockPick bool 0 N",
};

// One entry of the list a node keeps about the characters that use it. The kind says where the
// node is used: 0 for a character link, 1 for a control set link, 2 for an effector. It also
// decides how to read mId, as a character node id for kinds 0 and 1 and as an effector id for kind
// 2.
struct Record
{
    KZelCharacter* mCharacter;
    int mKind;
    int mId;
    int mIndex;
    // Needed by the vector comparisons and by std::count; all four fields have to agree, so the
    // same slot on another character is a different record.
    bool operator==(const Record& other) const
    {
        return mCharacter == other.mCharacter && mKind == other.mKind && mId == other.mId && mIndex == other.mIndex;
    }
};

// Reads the records from the node's side, which lets a test check them apart from what the
// character says about its slots. They come in the node's order, so tests compare whole lists
// where one record is expected and count matches where several characters share a node.
std::vector<Record> Records(const KZelNode* node)
{
    std::vector<Record> records;
    for (int i = 0; i < node->GetCharacterLinkCount(); ++i) {
        // Zeroed first, so that a field left unwritten by the call compares as null or 0 and not
        // as leftover memory.
        Record r{};
        node->GetCharacterLink(i, &r.mCharacter, &r.mKind, &r.mId, &r.mIndex);
        records.push_back(r);
    }
    return records;
}

} // namespace

// Walks the whole property list and holds it against three runs: 3 inherited properties, 193 link
// properties and the 197 of the table, 393 in all. Order counts as well as presence, so a property
// added to the class needs its line at the same place in the table and a new total here.
TEST_F(CharacterTest, PropertiesComeInOrderWithTheirDefaults)
{
    // The first character makes the class's defaults, the second one inherits them.
    for (int pass = 0; pass < 2; ++pass) {
        KZelCharacter* character = Character();
        std::vector<std::string> names;
        for (KZelProperty p = character->GetFirstProperty(); p.IsValid(); p = character->GetNextProperty(p))
            names.emplace_back(p.GetCStrName());
        ASSERT_EQ(names.size(), 3u + 193u + 197u);
        EXPECT_EQ(names[0], "Active");
        EXPECT_EQ(names[2], "Weight");
        // The link properties in slot order, each tagged with its slot.
        for (int id = 0; id < 193; ++id) {
            // The slot's name comes from the class itself, so names and ids are checked against
            // each other: id 0 is expected at names[3] with tag 1000, id 14 at names[17] with tag
            // 1014.
            const char* slot = nullptr;
            ASSERT_TRUE(KZelCharacter::GetCharacterNodeNameFromNodeId(static_cast<ECharacterNodeId>(id), slot));
            EXPECT_EQ(names[3 + id], std::string(slot) + "Link");
            const KZelProperty link = character->FindProperty(names[3 + id].c_str());
            EXPECT_EQ(link.GetUserTag(), 1000 + id);
            EXPECT_TRUE(link.GetPropertyDataType() == DTReferenceObject);
        }
        for (int i = 0; i < 197; ++i) {
            // Splits a table line at its blanks. A line with three words leaves flag empty, and
            // then both the hidden and the not savable flag must be off.
            std::istringstream in(kExpectedProperties[i]);
            std::string name, type, value, flag;
            in >> name >> type >> value >> flag;
            SCOPED_TRACE(name);
            ASSERT_EQ(names[3 + 193 + i], name);
            const KZelProperty p = character->FindProperty(name.c_str());
            // The last branch takes every type word not named before it. In the table that is
            // double3 alone, so a new type word needs a branch of its own or it would be compared
            // with DTDouble3.
            const KZelDataType expectedType = type == "ref"      ? DTReferenceObject
                                              : type == "int"    ? DTInteger
                                              : type == "enum"   ? DTEnum
                                              : type == "bool"   ? DTBool
                                              : type == "double" ? DTDouble
                                                                 : DTDouble3;
            EXPECT_TRUE(p.GetPropertyDataType() == expectedType) << type;
            EXPECT_EQ(p.GetFlag(ZelPropertyFlags::eZelHidden), flag == "H");
            EXPECT_EQ(p.GetFlag(ZelPropertyFlags::eZelNotSavable), flag == "N");
            EXPECT_FALSE(p.GetFlag(ZelPropertyFlags::eZelAnimatable));
            // Type and flags are already checked at this point; only the value is skipped, for
            // references, which have none written, and for SyncMode, whose value the table leaves
            // open.
            if (value == "-" || value == "?")
                continue;
            if (type == "double3") {
                zelVectorTemplate3<double> read(-1.0);
                ASSERT_TRUE(p.Get(&read, eZelTypeDouble3));
                EXPECT_EQ(read[0], 0.0);
                EXPECT_EQ(read[2], 0.0);
                continue;
            }
            // Integers, enums and bools are read as double too, so one comparison serves them all:
            // PullIterationCount must read as 10.0. The start value of -1 occurs nowhere in the
            // table, so a Get that wrote nothing would show.
            double read = -1.0;
            ASSERT_TRUE(p.Get(&read, eZelTypeDouble));
            EXPECT_EQ(read, std::stod(value));
        }
    }
    // The loop found properties by name; these checks go through the typed members, and so show
    // that each member tested is tied to the property of its own name and that the enum values
    // have their labels.
    KZelCharacter* character = Character();
    EXPECT_EQ(character->PullIterationCount.Get(), 10);
    EXPECT_EQ(character->MassCenterCompensation.Get(), 80.0);
    EXPECT_EQ(character->CtrlEnforceGravity.Get(), 0.6);
    EXPECT_EQ(character->FootMiddleToAnkle.Get(), 13.0);
    EXPECT_TRUE(character->FingerSolving.Get());
    EXPECT_EQ(character->AnkleStabilizationDampingMode.Get(), eParamModeOff);
    EXPECT_EQ(character->AnkleStabilizationRecoveryTimeMode.Get(), eParamModeAuto);
    EXPECT_STREQ(character->AnkleStabilizationDampingMode.GetEnumValue(0), "Off");
    EXPECT_STREQ(character->FootFingerContactMode.GetEnumValue(2), "Sticky & Spread");
    EXPECT_EQ(character->DisplacementMemoryMode.GetEnumCount(), 2);
    EXPECT_STREQ(character->ContactBehaviour.GetEnumValue(1), "Sync On Key");
    EXPECT_EQ(character->GetTypeFlags().GetCount(), 1);
    EXPECT_STREQ(character->GetTypeFlags().GetStringAt(0), "Character");
}

// The defaults are written on every construction, over what an object made from another
// would inherit; a copy brings the values afterwards.
TEST_F(CharacterTest, EveryConstructionWritesTheDefaults)
{
    // The source holds 3, which differs from the default of 10, so each result below shows where
    // its value came from.
    KZelCharacter* source = Character("source");
    source->PullIterationCount.Set(3);
    // The source is passed as the object to make the new one from, and yet 10 is expected: the
    // constructor's own write covers the inherited 3.
    auto* made = dynamic_cast<KZelCharacter*>(
        mManager->CreateNewObjectFromClassId(KZelCharacter::ClassId, "made", nullptr, source));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->PullIterationCount.Get(), 10);
    // Cloning constructs the object as well, which writes 10, and then brings the source's values
    // over it, so here the 3 survives.
    auto* reference = dynamic_cast<KZelCharacter*>(source->Clone(KZelObject::eZelCloneReference));
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->PullIterationCount.Get(), 3);
}

// One slot is kept in three places: the character's own link, the record on the node and the
// connection of the link property. The test moves a slot between two nodes and checks all three
// after each step, first with the property updated and then without.
TEST_F(CharacterTest, ALinkMovesWithItsRecordsAndProperty)
{
    KZelCharacter* character = Character();
    KZelNode* n = Node("N");
    KZelNode* m = Node("M");
    KZelCharacterLink link = LinkTo(n);
    // Values that a fresh link does not have, one each of a vector, a number and a set of flags,
    // to show that the slot stores the whole link and not just its node.
    link.mOffsetT = KZelVector4(1, 2, 3, 1);
    link.mRotOrder = 4;
    link.mRLimits.SetLimitMaxActive(true, false, true);

    // With a null output the call only answers whether the slot is in use; other tests here rely
    // on that form too.
    EXPECT_FALSE(character->GetCharacterLink(eCharacterHips, nullptr)) << "every slot starts out of use";
    ASSERT_TRUE(character->SetCharacterLink(eCharacterHips, link, true));
    const KZelProperty hips = character->FindProperty("HipsLink");
    ASSERT_EQ(hips.GetSrcObjectCount(), 1);
    EXPECT_EQ(hips.GetSrcObject(0), n);
    EXPECT_EQ(Records(n), (std::vector<Record>{{character, 0, eCharacterHips, 0}}));
    KZelCharacterLink read;
    ASSERT_TRUE(character->GetCharacterLink(eCharacterHips, &read));
    EXPECT_EQ(read.mNode, n);
    EXPECT_EQ(read.mOffsetT[2], 3.0);
    EXPECT_EQ(read.mRotOrder, 4);
    bool x = false, y = true, z = false;
    read.mRLimits.GetLimitMaxActive(x, y, z);
    EXPECT_TRUE(x && !y && z);
    // The link handed out is a copy of the slot's values without its property, so a caller cannot
    // reach the connection through it. The check on mOffsetT after the move shows the other side
    // of this: the copy keeps 3 while the slot already holds another link.
    EXPECT_FALSE(read.mPropertyLink.IsValid()) << "a copy holds no property";

    // Moving the slot to M leaves N no record.
    ASSERT_TRUE(character->SetCharacterLink(eCharacterHips, LinkTo(m), true));
    EXPECT_TRUE(Records(n).empty());
    EXPECT_EQ(Records(m), (std::vector<Record>{{character, 0, eCharacterHips, 0}}));
    ASSERT_EQ(hips.GetSrcObjectCount(), 1);
    EXPECT_EQ(hips.GetSrcObject(0), m);
    EXPECT_EQ(read.mOffsetT[2], 3.0) << "the slot took every value of the new link";
    // Read again from the slot, the offset is 0: setting a link replaces all of it, and nothing of
    // the former link to N is merged in.
    ASSERT_TRUE(character->GetCharacterLink(eCharacterHips, &read));
    EXPECT_EQ(read.mOffsetT[0], 0.0);

    // Without updating the property, only the slot and the records move.
    ASSERT_TRUE(character->SetCharacterLink(eCharacterHips, LinkTo(n), false));
    // Slot and property now disagree on purpose: the slot holds N while the property is still
    // connected to M. The disconnection of M that follows must compare its node with the slot's
    // before clearing anything, or it would empty a slot that belongs to N.
    EXPECT_EQ(LinkedNode(character, eCharacterHips), n);
    EXPECT_EQ(hips.GetSrcObject(0), m);
    EXPECT_TRUE(Records(m).empty());
    // Unlinking through the property then leaves the slot's own node alone.
    KZelProperty(hips).DisconnectSrcObject(m);
    EXPECT_EQ(LinkedNode(character, eCharacterHips), n);

    // A link with only a name is in use.
    KZelCharacterLink named;
    // A slot counts as in use when it has a node or a name. With a name alone there is no node to
    // connect or to record, so the call succeeds while the property stays without a source.
    named.mName = "Pelvis";
    ASSERT_TRUE(character->SetCharacterLink(eCharacterSpine, named, true));
    ASSERT_TRUE(character->GetCharacterLink(eCharacterSpine, &read));
    EXPECT_EQ(read.mNode, nullptr);
    EXPECT_STREQ(read.mName.Buffer(), "Pelvis");
    EXPECT_EQ(character->FindProperty("SpineLink").GetSrcObjectCount(), 0);

    // Slots run from 0 to 192, so 193 is the first id past the end; -1 covers the lower side. The
    // casts bring ids into the calls that the enum does not name, and both calls must refuse them
    // without leaving a record on M.
    for (int bad : {193, -1, 1000}) {
        EXPECT_FALSE(character->SetCharacterLink(static_cast<ECharacterNodeId>(bad), LinkTo(m), true)) << bad;
        EXPECT_FALSE(character->GetCharacterLink(static_cast<ECharacterNodeId>(bad), &read)) << bad;
    }
    EXPECT_TRUE(Records(m).empty());
}

// Readers store a link as a connection: connecting a node to a link property sets the slot.
TEST_F(CharacterTest, ConnectingANodeToALinkPropertySetsTheSlot)
{
    // Here the link property is the starting point and the slot follows, the reverse of
    // SetCharacterLink. The character must therefore react to connections made and cut on its
    // properties, whichever side makes them.
    KZelCharacter* character = Character();
    KZelNode* hand = Node("hand");
    KZelNode* other = Node("other");
    KZelProperty property = character->FindProperty("LeftHandLink");
    // Link properties carry 1000 plus their slot as user tag, so 1014 stands for slot 14, the left
    // hand.
    ASSERT_EQ(property.GetUserTag(), 1014);

    ASSERT_TRUE(property.ConnectSrcObject(hand));
    // The connection alone has to give both the slot and the record on the node; no
    // SetCharacterLink call is made in this test.
    EXPECT_EQ(LinkedNode(character, eCharacterLeftHand), hand);
    EXPECT_EQ(Records(hand), (std::vector<Record>{{character, 0, eCharacterLeftHand, 0}}));
    ASSERT_TRUE(property.DisconnectSrcObject(hand));
    EXPECT_FALSE(character->GetCharacterLink(eCharacterLeftHand, nullptr));
    EXPECT_TRUE(Records(hand).empty());

    // From the node's side too.
    ASSERT_TRUE(hand->ConnectDstProperty(property));
    EXPECT_EQ(LinkedNode(character, eCharacterLeftHand), hand);
    // A second node takes the slot; the first one's later removal leaves it.
    ASSERT_TRUE(property.ConnectSrcObject(other));
    // The last node connected wins, and the first one loses its record at once and not when it is
    // disconnected. That later disconnection must leave the slot alone, because the slot no longer
    // holds the node being removed.
    EXPECT_EQ(LinkedNode(character, eCharacterLeftHand), other);
    EXPECT_TRUE(Records(hand).empty());
    property.DisconnectSrcObject(hand);
    EXPECT_EQ(LinkedNode(character, eCharacterLeftHand), other);

    // A node that goes empties its slot.
    other->Destroy();
    EXPECT_FALSE(character->GetCharacterLink(eCharacterLeftHand, nullptr));

    // Properties that mirror no slot, and objects that are no node, change no link.
    KZelControlSetPlug* plug = KZelControlSetPlug::Create(mManager, "plug");
    // The connection itself is accepted, since a link property does not refuse other classes; it
    // just sets no slot. Actor is the opposite case, a real node on a property that belongs to no
    // slot.
    EXPECT_TRUE(character->FindProperty("RightHandLink").ConnectSrcObject(plug));
    EXPECT_FALSE(character->GetCharacterLink(eCharacterRightHand, nullptr));
    EXPECT_TRUE(character->FindProperty("Actor").ConnectSrcObject(hand));
    // Goes over every slot and not just the two used above, as a connection to Actor could
    // otherwise have set one that nobody looks at. The left hand is empty again because its node
    // was destroyed.
    for (int id = 0; id < 193; ++id)
        EXPECT_FALSE(character->GetCharacterLink(static_cast<ECharacterNodeId>(id), nullptr)) << id;
}

TEST_F(CharacterTest, OnlyACharacterOrAPlugOfTheRightTypeIsAnInput)
{
    KZelCharacter* character = Character();
    KZelCharacter* driver = Character("driver");
    KZelControlSetPlug* plug = KZelControlSetPlug::Create(mManager, "plug");
    KZelNode* node = Node("node");
    EXPECT_EQ(character->GetInputType(), eCharacterInputNone);
    EXPECT_EQ(character->GetInputObject(), nullptr);

    // Six calls that must all be refused: a plug as character, a character as control set, a
    // character as actor, a type outside the named ones, a null object and a plain node as control
    // set. A refused call leaves the state as it was, so one check of type and source after the
    // last call covers them all.
    character->SetInput(eCharacterInputCharacter, plug);
    character->SetInput(eCharacterInputControlSet, driver);
    character->SetInput(eCharacterInputActor, driver);
    character->SetInput(static_cast<ECharacterInputType>(3), driver);
    character->SetInput(eCharacterInputCharacter, nullptr);
    character->SetInput(eCharacterInputControlSet, node);
    EXPECT_EQ(character->GetInputType(), eCharacterInputNone);
    EXPECT_EQ(character->SourceObject.GetSrcObjectCount(), 0);

    // An accepted input is stored twice: in SourceObject, which holds the current input, and in
    // the property for its type, here Character.
    character->SetInput(eCharacterInputCharacter, driver);
    EXPECT_EQ(character->GetInputType(), eCharacterInputCharacter);
    EXPECT_EQ(character->GetInputObject(), driver);
    EXPECT_EQ(character->Character.GetSrcObject(0), driver);
    character->SetInput(eCharacterInputControlSet, plug);
    EXPECT_EQ(character->GetInputType(), eCharacterInputControlSet);
    EXPECT_EQ(character->GetInputObject(), plug);
    // The plug replaces the driver in SourceObject and is not added beside it, so there is one
    // current input at a time.
    EXPECT_EQ(character->SourceObject.GetSrcObjectCount(), 1);
    EXPECT_EQ(character->ControlSet.GetSrcObject(0), plug);

    // Whatever else "SourceObject" holds is no input.
    character->SourceObject.DisconnectAllSrcObject();
    character->SourceObject.ConnectSrcObject(node);
    // The type is worked out from the class of the object in SourceObject, while GetInputObject
    // returns whatever is connected there. The two can disagree, as here with None and a node, so
    // a caller has to ask for the type before using the object.
    EXPECT_EQ(character->GetInputType(), eCharacterInputNone);
    EXPECT_EQ(character->GetInputObject(), node);
}

// A plug connected to the character's root drives it: its nodes become the control set's.
TEST_F(CharacterTest, APlugConnectedToTheRootBecomesTheInput)
{
    KZelCharacter* character = Character();
    KZelControlSetPlug* plug = KZelControlSetPlug::Create(mManager, "plug");
    KZelNode* hips = Node("hips");
    KZelNode* head = Node("head");
    // The plug is filled before it is connected, with one plain node, one effector and a type,
    // because the connection is what carries these over into the character's control set.
    plug->FindProperty("Hips").ConnectSrcObject(hips);
    plug->FindProperty("HeadEffector").ConnectSrcObject(head);
    plug->ControlSetType.Set(KZelControlSet::eControlSetFkIk);

    ASSERT_TRUE(character->ConnectSrcObject(plug));
    EXPECT_EQ(character->GetInputType(), eCharacterInputControlSet);
    EXPECT_EQ(character->GetInputObject(), plug);
    // The character's control set now answers with the plug's content, although no setter was
    // called on it.
    const KZelControlSet& controls = character->GetControlSet();
    EXPECT_EQ(controls.GetType(), KZelControlSet::eControlSetFkIk);
    KZelControlSetLink handle;
    ASSERT_TRUE(controls.GetControlSetLink(eCharacterHips, &handle));
    EXPECT_EQ(handle.mNode, hips);
    KZelEffector effector;
    ASSERT_TRUE(controls.GetEffector(eHeadEffector, &effector));
    EXPECT_EQ(effector.mNode, head);
    // The nodes get records as if they had been set by hand: kind 1 for the control set link of
    // the hips, kind 2 for the head effector.
    EXPECT_EQ(Records(hips), (std::vector<Record>{{character, 1, eCharacterHips, 0}}));
    EXPECT_EQ(Records(head), (std::vector<Record>{{character, 2, eHeadEffector, 0}}));

    // The same plug twice is refused.
    EXPECT_FALSE(character->ConnectSrcObject(plug));
    // Filtered by class, so that other objects connected to the character do not disturb the
    // count.
    EXPECT_EQ(character->GetSrcObjectCount(KZelControlSetPlug::ClassId), 1);

    // A character connected there becomes the input in turn.
    KZelCharacter* driver = Character("driver");
    ASSERT_TRUE(character->ConnectSrcObject(driver));
    EXPECT_EQ(character->GetInputType(), eCharacterInputCharacter);
    EXPECT_EQ(character->Character.GetSrcObject(0), driver);
    EXPECT_EQ(character->ControlSet.GetSrcObject(0), plug) << "the other input's property keeps what it had";
}

// Gives the source one example of each thing a character holds: a link with a node, a link with
// only a name, an input, a plain property and a control set. The target starts with a link of its
// own, so that the test can tell a copy laid over it from one that clears it first.
TEST_F(CharacterTest, CopyTakesLinksInputAndPartOfTheControlSet)
{
    KZelCharacter* source = Character("source");
    KZelCharacter* target = Character("target");
    KZelCharacter* driver = Character("driver");
    KZelNode* hips = Node("hips");
    KZelNode* aux1 = Node("aux1");
    KZelNode* aux2 = Node("aux2");
    KZelNode* old = Node("old");
    KZelCharacterLink link = LinkTo(hips);
    link.mAxisLen = 5.0;
    source->SetCharacterLink(eCharacterHips, link, true);
    KZelCharacterLink named;
    named.mName = "Chest";
    // A name without a node leaves no connection behind, so it can reach the target only if the
    // slots themselves are copied.
    source->SetCharacterLink(eCharacterSpine1, named, true);
    target->SetCharacterLink(eCharacterHead, LinkTo(old), true);
    source->SetInput(eCharacterInputCharacter, driver);
    source->PullIterationCount.Set(25);
    KZelControlSet& controls = source->GetControlSet();
    controls.SetType(KZelControlSet::eControlSetIkOnly);
    // Both flags are set away from the values a control set starts with; the target still showing
    // those start values is what proves that the flags are not copied.
    controls.SetUseAxis(false);
    controls.SetLockTransform(true);
    KZelControlSetLink handle;
    handle.mNode = hips;
    controls.SetControlSetLink(eCharacterHips, handle);
    KZelEffector effector;
    effector.mNode = hips;
    effector.mShow = false;
    controls.SetEffector(eLeftKneeEffector, effector);
    // Two auxiliary nodes in different sets on one effector, to show where the copy of the control
    // set ends: set 1 comes along and set 2 does not.
    controls.SetEffectorAux(eLeftKneeEffector, aux1, eEffectorSetAux1);
    controls.SetEffectorAux(eLeftKneeEffector, aux2, eEffectorSetAux2);

    EXPECT_EQ(&target->Copy(*source), target);
    EXPECT_STREQ(target->GetName(), "source");
    // Names and property values are copied along with the links, so 25 replaces the 10 that the
    // target was constructed with.
    EXPECT_EQ(target->PullIterationCount.Get(), 25);
    EXPECT_EQ(target->GetInputObject(), driver);
    KZelCharacterLink read;
    ASSERT_TRUE(target->GetCharacterLink(eCharacterHips, &read));
    EXPECT_EQ(read.mNode, hips);
    EXPECT_EQ(read.mAxisLen, 5.0);
    // The copied link also reaches the target's own property; a copy of the slot alone would leave
    // HipsLink without a source.
    EXPECT_EQ(target->FindProperty("HipsLink").GetSrcObject(0), hips);
    ASSERT_TRUE(target->GetCharacterLink(eCharacterSpine1, &read));
    EXPECT_STREQ(read.mName.Buffer(), "Chest");
    EXPECT_EQ(LinkedNode(target, eCharacterHead), old) << "slots out of use in the source stay";

    const KZelControlSet& copied = target->GetControlSet();
    EXPECT_EQ(copied.GetType(), KZelControlSet::eControlSetIkOnly);
    EXPECT_TRUE(copied.GetUseAxis()) << "not copied";
    EXPECT_FALSE(copied.GetLockTransform()) << "not copied";
    ASSERT_TRUE(copied.GetControlSetLink(eCharacterHips, &handle));
    EXPECT_EQ(handle.mNode, hips);
    KZelEffector readEffector;
    ASSERT_TRUE(copied.GetEffector(eLeftKneeEffector, &readEffector));
    EXPECT_FALSE(readEffector.mShow);
    KZelNode* aux = nullptr;
    EXPECT_TRUE(copied.GetEffectorAux(eLeftKneeEffector, &aux, eEffectorSetAux1));
    EXPECT_EQ(aux, aux1);
    EXPECT_FALSE(copied.GetEffectorAux(eLeftKneeEffector, &aux, eEffectorSetAux2)) << "only set 1 is copied";

    // Each character keeps its own records on the shared nodes.
    const std::vector<Record> records = Records(hips);
    EXPECT_EQ(std::count(records.begin(), records.end(), Record{target, 0, eCharacterHips, 0}), 1);
    EXPECT_EQ(std::count(records.begin(), records.end(), Record{source, 0, eCharacterHips, 0}), 1);
    EXPECT_EQ(std::count(records.begin(), records.end(), Record{target, 2, eLeftKneeEffector, 0}), 1);
    // Two characters times three uses of the node, as link, control set link and effector, make
    // six. A seventh would mean a record entered twice, fewer would mean that the copy took one
    // away from the source.
    EXPECT_EQ(records.size(), 6u);

    // Not a character: nothing happens.
    KZelNode* stranger = Node("stranger");
    // The call must still return the target, and its name stays what the copy before it left
    // there.
    EXPECT_EQ(&target->Copy(*stranger), target);
    EXPECT_STREQ(target->GetName(), "source");
}

// Covers each way a character can hold on to something: a link with a node, a link with just a
// name, a control set link and a control set type. One node serves both links, so a single look at
// its records shows whether both were let go.
TEST_F(CharacterTest, ResetLetsEveryNodeGoAndKeepsTheMirrors)
{
    KZelCharacter* character = Character();
    KZelNode* node = Node("node");
    KZelCharacterLink named;
    named.mName = "kept?";
    character->SetCharacterLink(eCharacterHips, LinkTo(node), true);
    character->SetCharacterLink(eCharacterHead, named, true);
    KZelControlSetLink handle;
    handle.mNode = node;
    character->GetControlSet().SetControlSetLink(eCharacterLeftArm, handle);
    character->GetControlSet().SetType(KZelControlSet::eControlSetFkIk);

    character->Reset();
    // Reset clears the object's name too, so code that finds the character by name has to name it
    // again afterwards.
    EXPECT_STREQ(character->GetName(), "");
    EXPECT_FALSE(character->GetCharacterLink(eCharacterHips, nullptr));
    EXPECT_FALSE(character->GetCharacterLink(eCharacterHead, nullptr));
    EXPECT_TRUE(Records(node).empty());
    EXPECT_EQ(character->GetControlSet().GetType(), KZelControlSet::eControlSetNode);

    // Links set afterwards still reach their property.
    character->SetCharacterLink(eCharacterHead, LinkTo(node), true);
    // Emptying a slot must not cut its tie to the link property. If Reset dropped that as well,
    // the slot would take the node but HeadLink would stay unconnected.
    EXPECT_TRUE(character->FindProperty("HeadLink").IsConnectedSrcObject(node));
}

// A creation that runs out of memory answers null and leaves nothing behind.
TEST_F(CharacterTest, CreationSurvivesFailedAllocations)
{
    // A first character is made and destroyed before anything is counted, because it sets up the
    // defaults of the class. Otherwise that one-time work would be part of the count and could
    // change the number of listed objects between the baseline and the checks.
    Character("first")->Destroy();
    const int listed = mManager->GetObjectCount();
    int calls = 0;
    {
        // A dry run that counts the allocations of one successful creation. The count is read
        // before the character is destroyed, so it covers the creation alone, and it sets the
        // upper end of the loop below.
        zeltest::ScopedAllocationHooks counting;
        KZelCharacter* character = KZelCharacter::Create(mManager, "counted");
        calls = zeltest::ScopedAllocationHooks::MallocCalls() + zeltest::ScopedAllocationHooks::ReallocCalls();
        ASSERT_NE(character, nullptr);
        character->Destroy();
    }
    // Every failure point of the constructor's blocks, then a sample of the later ones.
    for (int allowed = 0; allowed < calls; allowed += allowed < 240 ? 1 : 37) {
        KZelCharacter* character = nullptr;
        {
            // The hooks cover the creation alone. They are gone at the end of this block, so the
            // destruction and the checks below run with normal allocation.
            zeltest::ScopedAllocationHooks hooks(allowed);
            character = KZelCharacter::Create(mManager, "character");
        }
        // Either outcome is accepted, null or a character. What must hold in both cases is the
        // object count: a half-built character left in the manager would raise it above the
        // baseline.
        if (character)
            character->Destroy();
        EXPECT_EQ(mManager->GetObjectCount(), listed) << "after " << allowed;
    }
}

// A scene destroyed whole leaves no record across its edge: nodes of other scenes forget its
// characters, and characters of other scenes its nodes. Run under the address sanitizer, a
// record left behind would be followed into freed memory here.
TEST_F(CharacterTest, AWholeSceneDestructionLeavesNoRecordsAcrossTheScenes)
{
    KZelScene* doomed = KZelScene::Create(mManager, "doomed");
    KZelScene* kept = KZelScene::Create(mManager, "kept");
    KZelCharacter* doomedCharacter = KZelCharacter::Create(doomed, "doomedCharacter");
    KZelCharacter* keptCharacter = KZelCharacter::Create(kept, "keptCharacter");
    KZelNode* doomedNode = KZelNode::Create(doomed, "doomedNode");
    KZelNode* keptNode = KZelNode::Create(kept, "keptNode");
    ASSERT_TRUE(doomedCharacter && keptCharacter && doomedNode && keptNode);

    // Links are laid in both directions across the two scenes. The doomed character uses the kept
    // node as link and as effector, which gives the two records checked below; the kept character
    // uses the doomed node as connected link, as link without a connection and as effector.
    ASSERT_TRUE(doomedCharacter->SetCharacterLink(eCharacterHips, LinkTo(keptNode), true));
    KZelEffector effector;
    effector.mNode = keptNode;
    ASSERT_TRUE(doomedCharacter->GetControlSet().SetEffector(eLeftAnkleEffector, effector));
    ASSERT_TRUE(keptCharacter->SetCharacterLink(eCharacterHead, LinkTo(doomedNode), true));
    // Linked without a connection: only the records know of it.
    ASSERT_TRUE(keptCharacter->SetCharacterLink(eCharacterNeck, LinkTo(doomedNode), false));
    // The same effector value is used again with another node; the earlier call has stored its own
    // content, as the two records on the kept node confirm.
    effector.mNode = doomedNode;
    ASSERT_TRUE(keptCharacter->GetControlSet().SetEffector(eRightAnkleEffector, effector));
    ASSERT_EQ(Records(keptNode).size(), 2u);

    // From here on doomedCharacter and doomedNode point to destroyed objects and must not be used;
    // all later checks go through the kept pair.
    doomed->ForceKill();
    EXPECT_TRUE(Records(keptNode).empty());
    EXPECT_EQ(LinkedNode(keptCharacter, eCharacterHead), nullptr);
    // The neck is the harder case: with no connection to announce that the node is going, the slot
    // can be emptied only by following the node's records back to the character.
    EXPECT_EQ(LinkedNode(keptCharacter, eCharacterNeck), nullptr);
    KZelEffector read;
    // An effector without a node is reported as not there, so the false answer shows that the
    // destroyed node was taken out of the control set too.
    EXPECT_FALSE(keptCharacter->GetControlSet().GetEffector(eRightAnkleEffector, &read)) << "no node there";

    // Both survivors are whole: linked again, unlinked and destroyed.
    ASSERT_TRUE(keptCharacter->SetCharacterLink(eCharacterSpine, LinkTo(keptNode), true));
    // A list of exactly one record shows that the new link was entered and that nothing from the
    // destroyed character remained beside it.
    EXPECT_EQ(Records(keptNode), (std::vector<Record>{{keptCharacter, 0, eCharacterSpine, 0}}));
    // The node goes before the character, so the character has to empty its slot while it lives
    // on; its own destruction then has no node left to visit.
    keptNode->Destroy();
    EXPECT_EQ(LinkedNode(keptCharacter, eCharacterSpine), nullptr);
    keptCharacter->Destroy();
    kept->Destroy();
}
