// The control set of a character, its records on nodes, its copies, and its conversion to and
// from a control-set plug.

#include "../support/managerfixture.h"

#include "scene/kzelcharacter.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzelnode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace zelsdk_2012_0;

namespace {

// Fixture that gives each test a fresh character. Tests reach its control set through Controls(),
// which returns a reference to the set inside the character, so changes made through it show up as
// records on the nodes.
class ControlSetTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // The wrapper is needed because a fatal failure inside the base SetUp only returns from
        // that function. Without it this SetUp would carry on and use a manager that may not be
        // there.
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mCharacter = KZelCharacter::Create(mManager, "character");
        ASSERT_NE(mCharacter, nullptr);
    }
    KZelNode* Node(const char* name) { return KZelNode::Create(mManager, name); }
    KZelControlSet& Controls() { return mCharacter->GetControlSet(); }
    // Uses EXPECT_NE because the ASSERT macros return without a value and so do not compile in a
    // function that returns a pointer.
    KZelControlSetPlug* Plug(const char* name = "plug")
    {
        KZelControlSetPlug* plug = KZelControlSetPlug::Create(mManager, name);
        EXPECT_NE(plug, nullptr);
        return plug;
    }
    /// Whether the node carries the record (character, kind, id, index).
    bool HasRecord(const KZelNode* node, int kind, int id, int index = 0) const
    {
        // The search yields the position of the record in the node's list, or a negative number if
        // there is none. Kind is 1 for a handle, 2 for an effector and 3 for an auxiliary effector
        // node; index matters for kind 3, where it is the set id minus 1.
        return node->FindCharacterLink(mCharacter, kind, id, index) >= 0;
    }

    KZelCharacter* mCharacter = nullptr;
};

// Only the node is filled in; the flags keep their defaults, which are shown and all four active
// flags off.
KZelEffector EffectorOf(KZelNode* node)
{
    KZelEffector effector;
    effector.mNode = node;
    return effector;
}

// With a null node and a name this makes a name-only handle, which still counts as a used slot.
KZelControlSetLink HandleOf(KZelNode* node, const char* name = "")
{
    KZelControlSetLink link;
    link.mNode = node;
    link.mName = name;
    return link;
}

} // namespace

TEST_F(ControlSetTest, ANewSetHoldsNothing)
{
    const KZelControlSet& controls = Controls();
    EXPECT_EQ(controls.GetType(), KZelControlSet::eControlSetNode);
    EXPECT_TRUE(controls.GetUseAxis());
    EXPECT_FALSE(controls.GetLockTransform());
    EXPECT_FALSE(controls.GetLock3DPick());
    // Handle ids run from 0 to 192. A null output pointer is allowed, so the call serves as a
    // plain test of whether the slot is used.
    for (int id = 0; id < 193; ++id)
        EXPECT_FALSE(controls.GetControlSetLink(static_cast<ECharacterNodeId>(id), nullptr)) << id;
    KZelNode* aux = nullptr;
    // Effector ids run from 0 to 43. Each has one main node and separate auxiliary places, so both
    // are queried.
    for (int id = 0; id < 44; ++id) {
        EXPECT_FALSE(controls.GetEffector(static_cast<EEffectorNodeId>(id), nullptr)) << id;
        EXPECT_FALSE(controls.GetEffectorAux(static_cast<EEffectorNodeId>(id), &aux, eEffectorSetAux1)) << id;
    }
    const KZelEffector effector;
    EXPECT_TRUE(effector.mNode == nullptr && effector.mShow);
    EXPECT_FALSE(effector.mTActive || effector.mRActive || effector.mCandidateTActive || effector.mCandidateRActive);
}

TEST_F(ControlSetTest, EffectorsKeepTheirFlagsAndRecords)
{
    KZelNode* hips = Node("hips");
    KZelEffector effector = EffectorOf(hips);
    // Each flag set here differs from its default, so reading it back proves that it was stored
    // and not merely left at its initial value.
    effector.mShow = false;
    effector.mRActive = true;
    effector.mCandidateTActive = true;
    ASSERT_TRUE(Controls().SetEffector(eHipsEffector, effector));
    KZelEffector read;
    ASSERT_TRUE(Controls().GetEffector(eHipsEffector, &read));
    EXPECT_EQ(read.mNode, hips);
    EXPECT_FALSE(read.mShow || read.mTActive || read.mCandidateRActive);
    EXPECT_TRUE(read.mRActive && read.mCandidateTActive);
    EXPECT_TRUE(HasRecord(hips, 2, eHipsEffector));

    // An effector without a node empties the slot.
    ASSERT_TRUE(Controls().SetEffector(eHipsEffector, KZelEffector()));
    // The setter returned true for the empty effector, since clearing is a valid operation; it is
    // the getter that reports false for the slot afterwards.
    EXPECT_FALSE(Controls().GetEffector(eHipsEffector, &read));
    EXPECT_EQ(hips->GetCharacterLinkCount(), 0);

    // 44 is the first id past the table and -1 the last one before it. Main and auxiliary calls
    // must both refuse them.
    for (int bad : {44, -1}) {
        EXPECT_FALSE(Controls().SetEffector(static_cast<EEffectorNodeId>(bad), EffectorOf(hips))) << bad;
        EXPECT_FALSE(Controls().GetEffector(static_cast<EEffectorNodeId>(bad), &read)) << bad;
        EXPECT_FALSE(Controls().SetEffectorAux(static_cast<EEffectorNodeId>(bad), hips, eEffectorSetAux1)) << bad;
    }
    // The refused calls were given a real node, so a record written before the range check would
    // show up here.
    EXPECT_EQ(hips->GetCharacterLinkCount(), 0);
}

// Auxiliary effector nodes live in sets 1 to 14; their records hold the set id minus 1.
TEST_F(ControlSetTest, AuxiliarySetsAreOneToFourteen)
{
    KZelNode* node = Node("node");
    KZelNode* other = Node("other");
    KZelNode* read = nullptr;
    // The nearest values outside 1 to 14 on either side, plus a negative one. Set 0 is refused
    // here, as the main node is reached through SetEffector instead.
    for (int set : {0, 15, -1}) {
        EXPECT_FALSE(Controls().SetEffectorAux(eHeadEffector, node, static_cast<EEffectorSetId>(set))) << set;
        EXPECT_FALSE(Controls().GetEffectorAux(eHeadEffector, &read, static_cast<EEffectorSetId>(set))) << set;
    }
    EXPECT_EQ(node->GetCharacterLinkCount(), 0);
    ASSERT_TRUE(Controls().SetEffectorAux(eHeadEffector, node, eEffectorSetAux1));
    // The same node may sit in several sets of one effector. Each place has a record of its own:
    // set 1 gives index 0 and set 14 gives index 13.
    ASSERT_TRUE(Controls().SetEffectorAux(eHeadEffector, node, eEffectorSetAux14));
    EXPECT_TRUE(HasRecord(node, 3, eHeadEffector, 0));
    EXPECT_TRUE(HasRecord(node, 3, eHeadEffector, 13));
    EXPECT_TRUE(Controls().GetEffectorAux(eHeadEffector, &read, eEffectorSetAux14));
    EXPECT_EQ(read, node);
    EXPECT_TRUE(Controls().GetEffectorAux(eHeadEffector, nullptr, eEffectorSetAux1));

    // Replacing the node of a place must remove the old node's record for that place only. The
    // node still holds its record with index 13 at this point.
    ASSERT_TRUE(Controls().SetEffectorAux(eHeadEffector, other, eEffectorSetAux1));
    EXPECT_FALSE(HasRecord(node, 3, eHeadEffector, 0));
    EXPECT_TRUE(HasRecord(other, 3, eHeadEffector, 0));
    // A null node clears the place and still returns true. Set 1 already went to the other node,
    // so this removes the last record of the first one.
    ASSERT_TRUE(Controls().SetEffectorAux(eHeadEffector, nullptr, eEffectorSetAux14));
    EXPECT_FALSE(Controls().GetEffectorAux(eHeadEffector, &read, eEffectorSetAux14));
    EXPECT_EQ(node->GetCharacterLinkCount(), 0);
}

TEST_F(ControlSetTest, HandlesAndTheResetOfTheSet)
{
    KZelNode* arm = Node("arm");
    KZelNode* head = Node("head");
    ASSERT_TRUE(Controls().SetControlSetLink(eCharacterLeftArm, HandleOf(arm, "Arm")));
    // A slot counts as used when it has a node or a name, so this one is in use without any record
    // being written.
    ASSERT_TRUE(Controls().SetControlSetLink(eCharacterReference, HandleOf(nullptr, "Named")));
    EXPECT_FALSE(Controls().SetControlSetLink(static_cast<ECharacterNodeId>(193), HandleOf(arm)));
    EXPECT_FALSE(Controls().SetControlSetLink(static_cast<ECharacterNodeId>(-1), HandleOf(arm)));
    EXPECT_FALSE(Controls().GetControlSetLink(static_cast<ECharacterNodeId>(193), nullptr));
    KZelControlSetLink read;
    ASSERT_TRUE(Controls().GetControlSetLink(eCharacterLeftArm, &read));
    EXPECT_EQ(read.mNode, arm);
    EXPECT_STREQ(read.mName.Buffer(), "Arm");
    ASSERT_TRUE(Controls().GetControlSetLink(eCharacterReference, &read));
    // The same variable held the arm before this read, so a null here proves that the getter
    // overwrites the node even when the slot has none.
    EXPECT_EQ(read.mNode, nullptr);
    EXPECT_TRUE(HasRecord(arm, 1, eCharacterLeftArm));

    // From here the set is moved away from its defaults in the remaining respects, so that the
    // checks after Reset() can tell a restored value from an untouched one.
    Controls().SetEffector(eHeadEffector, EffectorOf(head));
    Controls().SetEffectorAux(eHeadEffector, head, eEffectorSetAux3);
    Controls().SetType(KZelControlSet::eControlSetIkOnly);
    Controls().SetUseAxis(false);
    Controls().SetLockTransform(true);
    Controls().SetLock3DPick(true);

    Controls().Reset();
    EXPECT_EQ(Controls().GetType(), KZelControlSet::eControlSetNode);
    // Reset() is therefore not the same as a new set, whose use-axis flag is true. Code that needs
    // the default must set the flag itself.
    EXPECT_FALSE(Controls().GetUseAxis()) << "the use-axis flag stays";
    EXPECT_FALSE(Controls().GetLockTransform() || Controls().GetLock3DPick());
    EXPECT_FALSE(Controls().GetControlSetLink(eCharacterLeftArm, nullptr));
    // Reset() drops the node of each handle but not its name. The arm's slot is expected to be
    // empty even though it was named, while this slot, which never had a node, stays in use.
    EXPECT_TRUE(Controls().GetControlSetLink(eCharacterReference, &read)) << "a handle with only a name keeps it";
    EXPECT_STREQ(read.mName.Buffer(), "Named");
    EXPECT_FALSE(Controls().GetEffector(eHeadEffector, nullptr));
    EXPECT_FALSE(Controls().GetEffectorAux(eHeadEffector, nullptr, eEffectorSetAux3));
    EXPECT_EQ(arm->GetCharacterLinkCount(), 0);
    EXPECT_EQ(head->GetCharacterLinkCount(), 0);

    // A handle set to nothing leaves use.
    ASSERT_TRUE(Controls().SetControlSetLink(eCharacterReference, KZelControlSetLink()));
    EXPECT_FALSE(Controls().GetControlSetLink(eCharacterReference, nullptr));
}

// Copies are plain values: making, changing or destroying one changes no node's records.
TEST_F(ControlSetTest, CopiesKeepNoRecords)
{
    KZelNode* hips = Node("hips");
    KZelNode* knee = Node("knee");
    // Hips and knee get one record each here, which is the count of 1 that the checks on the copy
    // rely on.
    Controls().SetControlSetLink(eCharacterHips, HandleOf(hips));
    Controls().SetEffector(eLeftKneeEffector, EffectorOf(knee));
    Controls().SetType(KZelControlSet::eControlSetFkIk);
    {
        KZelControlSet copy(Controls());
        KZelControlSetLink read;
        ASSERT_TRUE(copy.GetControlSetLink(eCharacterHips, &read));
        EXPECT_EQ(read.mNode, hips);
        EXPECT_EQ(copy.GetType(), KZelControlSet::eControlSetFkIk);
        copy.SetEffector(eLeftKneeEffector, KZelEffector());
        // If the copy wrote records, this call would raise the knee's count to 2. Likewise, the
        // clearing call before it and the reset after it would lower counts if the copy removed
        // records.
        copy.SetEffectorAux(eHeadEffector, knee, eEffectorSetAux2);
        copy.Reset();
        EXPECT_EQ(hips->GetCharacterLinkCount(), 1);
        EXPECT_EQ(knee->GetCharacterLinkCount(), 1);
    }
    // Checked once more outside the block, because the copy's destructor has run by now and must
    // not have removed the records of the set it was copied from.
    EXPECT_TRUE(HasRecord(hips, 1, eCharacterHips));
    EXPECT_TRUE(HasRecord(knee, 2, eLeftKneeEffector));

    // Assigned into the character's own set, the records follow the new nodes.
    KZelCharacter* other = KZelCharacter::Create(mManager, "other");
    KZelControlSet& theirs = other->GetControlSet();
    KZelNode* chest = Node("chest");
    theirs.SetControlSetLink(eCharacterSpine, HandleOf(chest));
    // Assignment replaces the contents but not the owner: the old nodes lose this character's
    // records, and the new node gets one for this character and not for the one copied from.
    Controls() = theirs;
    EXPECT_EQ(hips->GetCharacterLinkCount(), 0);
    EXPECT_EQ(knee->GetCharacterLinkCount(), 0);
    EXPECT_TRUE(HasRecord(chest, 1, eCharacterSpine));
    // Position 0 because the other character's record was written first; the assignment added this
    // character's record after it.
    EXPECT_EQ(chest->FindCharacterLink(other, 1, eCharacterSpine, 0), 0) << "the other set keeps its own";
    // Still the character's own: a node that goes is let go of.
    chest->Destroy();
    // Both sets held the node, so both must drop it when it is destroyed; otherwise either could
    // hand out a dangling pointer.
    EXPECT_FALSE(Controls().GetControlSetLink(eCharacterSpine, nullptr));
    EXPECT_FALSE(theirs.GetControlSetLink(eCharacterSpine, nullptr));
}

TEST_F(ControlSetTest, APlugHasAPropertyPerHandleAndPerEffector)
{
    KZelControlSetPlug* plug = Plug();
    EXPECT_TRUE(plug->UseAxis.Get());
    EXPECT_EQ(plug->ControlSetType.Get(), KZelControlSet::eControlSetNode);
    EXPECT_EQ(plug->ControlSetType.GetEnumCount(), 3);
    EXPECT_STREQ(plug->ControlSetType.GetEnumValue(1), "FK IK");
    EXPECT_STREQ(plug->ControlSetType.GetEnumValue(2), "IK Only");
    EXPECT_EQ(plug->GetTypeFlags().GetCount(), 1);
    EXPECT_STREQ(plug->GetTypeFlags().GetStringAt(0), "ControlSetPlug");

    // Tagged references: 173 handles (no slot 70 to 89) and 44 effectors.
    std::set<int> handles;
    std::set<int> effectors;
    // Walks all properties and sorts the tagged ones by name. Handles and effectors share one tag
    // range, 1000 plus the id, so a tag such as 1000 occurs for both and cannot tell them apart by
    // itself.
    for (KZelProperty p = plug->GetFirstProperty(); p.IsValid(); p = plug->GetNextProperty(p)) {
        const int tag = p.GetUserTag();
        // Properties with lower tags, which stand for neither a handle nor an effector, are passed
        // over.
        if (tag < 1000)
            continue;
        if (KZelControlSet::GetEffectorNodeId(p.GetCStrName()) >= 0) {
            EXPECT_EQ(KZelControlSet::GetEffectorNodeId(p.GetCStrName()), tag - 1000);
            effectors.insert(tag - 1000);
            continue;
        }
        ECharacterNodeId id = eCharacterLastNodeId;
        ASSERT_TRUE(KZelCharacter::GetCharacterNodeIdFromNodeName(p.GetCStrName(), id)) << p.GetCStrName();
        EXPECT_EQ(id, tag - 1000);
        handles.insert(id);
    }
    // Slots 0 to 192 make 193, less the 20 from 70 to 89, gives 173. Sets count distinct ids, so
    // two properties with the same tag would lower the number.
    EXPECT_EQ(handles.size(), 173u);
    EXPECT_EQ(effectors.size(), 44u);
    for (int id = 70; id <= 89; ++id)
        EXPECT_EQ(handles.count(id), 0u) << id;
    for (const char* name : {"HipsTranslation", "Props0", "LeftHandFloorContact"})
        EXPECT_FALSE(plug->FindProperty(name).IsValid()) << name;
    // Tag minus 1000 gives the slot: 1067 is slot 67 and 1192 is slot 192, the last valid one.
    EXPECT_EQ(plug->FindProperty("Reference").GetUserTag(), 1067);
    EXPECT_EQ(plug->FindProperty("RightShoulderExtra").GetUserTag(), 1192);
}

TEST_F(ControlSetTest, APlugCarriesTheNodesBothWays)
{
    KZelNode* hips = Node("hips");
    KZelNode* hand = Node("hand");
    KZelNode* knee = Node("knee");
    KZelNode* aux1 = Node("aux1");
    KZelNode* aux2 = Node("aux2");
    KZelNode* aux4 = Node("aux4");
    KZelControlSet& source = Controls();
    source.SetType(KZelControlSet::eControlSetFkIk);
    source.SetUseAxis(false);
    source.SetLockTransform(true);
    source.SetControlSetLink(eCharacterHips, HandleOf(hips, "Hips"));
    source.SetControlSetLink(eCharacterLeftHand, HandleOf(hand));
    source.SetControlSetLink(eCharacterHead, HandleOf(nullptr, "NameOnly"));
    KZelEffector effector = EffectorOf(knee);
    effector.mShow = false;
    effector.mRActive = true;
    source.SetEffector(eLeftKneeEffector, effector);
    source.SetEffectorAux(eLeftKneeEffector, aux1, eEffectorSetAux1);
    source.SetEffectorAux(eLeftKneeEffector, aux2, eEffectorSetAux2);
    // Set 3 is empty: the node of set 4 moves up one place on the way.
    source.SetEffectorAux(eLeftKneeEffector, aux4, eEffectorSetAux4);

    KZelControlSetPlug* plug = Plug();
    source.ToPlug(plug);
    EXPECT_EQ(plug->ControlSetType.Get(), KZelControlSet::eControlSetFkIk);
    EXPECT_FALSE(plug->UseAxis.Get());
    EXPECT_EQ(plug->FindProperty("Hips").GetSrcObject(0), hips);
    EXPECT_EQ(plug->FindProperty("Head").GetSrcObjectCount(), 0);
    const KZelProperty knees = plug->FindProperty("LeftKneeEffector");
    // An effector property lists its main node first, then the auxiliary nodes in set order
    // without gaps: knee, aux1, aux2, aux4. The plug does not store set ids, so position 3 later
    // reads as set 3.
    ASSERT_EQ(knees.GetSrcObjectCount(), 4);
    EXPECT_EQ(knees.GetSrcObject(3), aux4);

    KZelCharacter* other = KZelCharacter::Create(mManager, "other");
    KZelControlSet& target = other->GetControlSet();
    // This slot and the lock below are filled beforehand to show that FromPlug() resets the target
    // instead of merging into it.
    target.SetControlSetLink(eCharacterSpine, HandleOf(hips));
    target.SetLock3DPick(true);
    target.FromPlug(plug);
    EXPECT_EQ(target.GetType(), KZelControlSet::eControlSetFkIk);
    EXPECT_FALSE(target.GetUseAxis());
    // Covers both directions: the source's transform lock is not carried over, and the target's
    // own pick lock is cleared by the reset.
    EXPECT_FALSE(target.GetLockTransform() || target.GetLock3DPick()) << "locks do not travel";
    EXPECT_FALSE(target.GetControlSetLink(eCharacterSpine, nullptr)) << "reset first";
    KZelControlSetLink handle;
    ASSERT_TRUE(target.GetControlSetLink(eCharacterHips, &handle));
    EXPECT_EQ(handle.mNode, hips);
    EXPECT_STREQ(handle.mName.Buffer(), "") << "names do not travel";
    ASSERT_TRUE(target.GetControlSetLink(eCharacterLeftHand, &handle));
    EXPECT_EQ(handle.mNode, hand);
    // ToPlug() passes handles on as connected nodes, so a handle without a node leaves nothing on
    // the plug to read back.
    EXPECT_FALSE(target.GetControlSetLink(eCharacterHead, nullptr)) << "a name alone is lost";
    KZelEffector read;
    ASSERT_TRUE(target.GetEffector(eLeftKneeEffector, &read));
    EXPECT_EQ(read.mNode, knee);
    EXPECT_TRUE(read.mShow) << "effector flags do not travel";
    EXPECT_FALSE(read.mRActive);
    KZelNode* aux = nullptr;
    ASSERT_TRUE(target.GetEffectorAux(eLeftKneeEffector, &aux, eEffectorSetAux2));
    EXPECT_EQ(aux, aux2);
    ASSERT_TRUE(target.GetEffectorAux(eLeftKneeEffector, &aux, eEffectorSetAux3));
    EXPECT_EQ(aux, aux4);
    EXPECT_FALSE(target.GetEffectorAux(eLeftKneeEffector, &aux, eEffectorSetAux4));
    // Position 1, since the source character's record already takes position 0 on the same node.
    // On aux4 the new record has index 2, for set 3, while the source's has index 3, for set 4.
    EXPECT_EQ(knee->FindCharacterLink(other, 2, eLeftKneeEffector, 0), 1);
    EXPECT_EQ(aux4->FindCharacterLink(other, 3, eLeftKneeEffector, 2), 1);

    // Writing again replaces what the plug held.
    target.SetControlSetLink(eCharacterLeftHand, KZelControlSetLink());
    // Old connections have to be removed before new ones are made. Otherwise the hand, whose slot
    // was just cleared, would still be connected to its property.
    target.ToPlug(plug);
    EXPECT_EQ(plug->FindProperty("LeftHand").GetSrcObjectCount(), 0);
    EXPECT_EQ(plug->FindProperty("Hips").GetSrcObjectCount(), 1);
}

// Only tags of 1000 and above name a slot or an effector; objects that are no nodes are skipped.
TEST_F(ControlSetTest, APlugWithStrangePropertiesGivesNothingForThem)
{
    KZelNode* hips = Node("hips");
    KZelNode* head = Node("head");
    KZelControlSetPlug* plug = Plug();
    // Made first: a plug's construction tags the properties it shares with the others.
    KZelControlSetPlug* notANode = Plug("not a node");
    KZelProperty hipsProperty = plug->FindProperty("Hips");
    hipsProperty.ConnectSrcObject(hips);
    // The name still says Hips, but the tag decides which slot a property feeds, so the connected
    // node must be ignored.
    hipsProperty.SetUserTag(5);
    KZelProperty headEffector = plug->FindProperty("HeadEffector");
    // The object that is no node is connected first on purpose: the head, second among the
    // sources, must still become the main node and not an auxiliary one.
    headEffector.ConnectSrcObject(notANode);
    headEffector.ConnectSrcObject(head);
    KZelProperty footEffector = plug->FindProperty("LeftFootEffector");
    footEffector.ConnectSrcObject(hips);
    // The highest tag that is still ignored, one below the 1000 that stands for id 0.
    footEffector.SetUserTag(999);
    // A tag naming an effector beyond the table.
    KZelProperty handEffector = plug->FindProperty("LeftHandEffector");
    handEffector.ConnectSrcObject(hips);
    // 1044 minus 1000 is 44, one past the last effector id of 43.
    handEffector.SetUserTag(1044);

    KZelControlSet& controls = Controls();
    controls.FromPlug(plug);
    // Slot 44 is among those checked, so the tag 1044 on an effector property must not end up as a
    // handle either.
    for (int id = 0; id < 193; ++id)
        EXPECT_FALSE(controls.GetControlSetLink(static_cast<ECharacterNodeId>(id), nullptr)) << id;
    KZelEffector read;
    ASSERT_TRUE(controls.GetEffector(eHeadEffector, &read));
    EXPECT_EQ(read.mNode, head) << "the first node among the sources";
    EXPECT_FALSE(controls.GetEffector(eLeftFootEffector, nullptr));
    EXPECT_FALSE(controls.GetEffector(eLeftHandEffector, nullptr));
    // Hips is connected to three properties, each of which is turned down because of its tag, so
    // no record may appear on it.
    EXPECT_EQ(hips->GetCharacterLinkCount(), 0);

    // Written back, a tag below 1000 connects nothing either.
    controls.SetControlSetLink(eCharacterHips, HandleOf(hips));
    controls.ToPlug(plug);
    // The node connected at the start of the test is gone too: ToPlug() clears the property's
    // sources even though its tag keeps it from being filled again.
    EXPECT_EQ(hipsProperty.GetSrcObjectCount(), 0);
    // A null plug is ignored in both directions. FromPlug() has to check for it before resetting,
    // or the hips handle tested next would be lost.
    controls.ToPlug(nullptr);
    controls.FromPlug(nullptr);
    EXPECT_TRUE(controls.GetControlSetLink(eCharacterHips, nullptr));
}
