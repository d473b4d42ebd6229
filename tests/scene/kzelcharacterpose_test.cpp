// The character pose: its own scene with "PoseCharacter", copies of another pose's nodes and
// character mapped by node name, and the offsets it answers.

#include "../support/managerfixture.h"
#include "characterlinks.h"

#include "math/kzelxmatrix.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelsdk_2012_0;
using zeltest::LinkedNode;
using zeltest::LinkTo;

namespace {

/// A node whose clone is no node.
class StrayNode : public KZelObjectClass<StrayNode, KZelNode>
{
public:
    // Returns a plain KZelObject whatever clone type or container is asked for, so a caller that
    // wants a KZelNode gets an object it cannot cast to one. The object is still created in the
    // manager and counted there until someone destroys it.
    KZelObject* Clone(ECloneType, KZelObject*) const override
    {
        return KZelObject::Create(GetZelSdkManager(), "stray");
    }

protected:
    // The constructor is protected, so the base template that builds instances needs friendship to
    // reach it.
    friend class KZelObjectClass<StrayNode, KZelNode>;
    StrayNode(KZelSdkManager& manager, const char* name) : KZelObjectClass<StrayNode, KZelNode>(manager, name) {}
};

// Builds the poses in the manager that the base fixture supplies as mManager, so object counts
// taken from that manager cover everything a test creates.
class CharacterPoseTest : public zeltest::ManagerTest
{
protected:
    KZelCharacterPose* Pose(const char* name = "pose")
    {
        // The check is an EXPECT because ASSERT macros return without a value and do not compile
        // in a function that returns a pointer. A null pose is therefore reported here and still
        // handed to the caller.
        KZelCharacterPose* pose = KZelCharacterPose::Create(mManager, name);
        EXPECT_NE(pose, nullptr);
        return pose;
    }
    /// The source pose of the copies: a skeleton "Hips" > "Spine" > "Head" under its root.
    KZelCharacterPose* Skeleton()
    {
        // Each node is created with its parent as first argument, which both makes it and hangs it
        // below that parent. No links are set, so tests add those they need to the source
        // character.
        KZelCharacterPose* pose = Pose("source");
        KZelNode* hips = KZelNode::Create(pose->GetRootNode(), "Hips");
        KZelNode* spine = KZelNode::Create(hips, "Spine");
        KZelNode::Create(spine, "Head");
        return pose;
    }
};

} // namespace

TEST_F(CharacterPoseTest, ANewPoseHoldsAnEmptyCharacter)
{
    KZelCharacterPose* pose = Pose();
    KZelCharacter* character = pose->GetCharacter();
    ASSERT_NE(character, nullptr);
    EXPECT_STREQ(character->GetName(), "PoseCharacter");
    ASSERT_NE(pose->GetRootNode(), nullptr);
    EXPECT_EQ(pose->GetRootNode()->GetChildCount(), 0);
    // The pose is created from the manager rather than from a scene, so it belongs to none. Its
    // character does sit in a scene, the one the pose owns, and the check after this tells the two
    // apart.
    EXPECT_EQ(pose->GetScene(), nullptr) << "the pose scene does not hold the pose";
    EXPECT_NE(character->GetScene(), nullptr);
    KZelXMatrix offset;
    // The loop starts at -1 so that an id below the valid range is asked too. No link has been
    // set, so the answer is false for valid and invalid ids alike.
    for (int id = -1; id <= 193; ++id)
        EXPECT_FALSE(pose->GetOffset(static_cast<ECharacterNodeId>(id), offset)) << id;
}

// The pose scene lives and dies with its pose.
TEST_F(CharacterPoseTest, ThePoseSceneGoesWithThePose)
{
    // One pose is made and destroyed before the baseline is taken, so anything that stays listed
    // after a first use is already part of the count and cannot upset the equality below.
    Pose("first")->Destroy();
    const int listed = mManager->GetObjectCount();
    KZelCharacterPose* pose = Pose();
    KZelNode::Create(pose->GetRootNode(), "Hips");
    // The pose, its scene, the root node, the character and Hips make at least five new objects,
    // so the count passes listed + 3.
    EXPECT_GT(mManager->GetObjectCount(), listed + 3);
    pose->Destroy();
    EXPECT_EQ(mManager->GetObjectCount(), listed);

    // A pose whose scene went first answers nothing.
    pose = Pose();
    // The scene has to be reached through the character, since GetScene() on the pose itself gives
    // null.
    KZelScene* scene = pose->GetCharacter()->GetScene();
    ASSERT_NE(scene, nullptr);
    // Only the scene is destroyed here. The pose object stays alive and must notice the loss, so
    // the calls below check that it neither follows a stale pointer nor fails in Reset and Copy.
    scene->Destroy(true, true);
    EXPECT_EQ(pose->GetRootNode(), nullptr);
    EXPECT_EQ(pose->GetCharacter(), nullptr);
    KZelXMatrix offset;
    EXPECT_FALSE(pose->GetOffset(eCharacterHips, offset));
    pose->Reset();
    EXPECT_EQ(&pose->Copy(*Skeleton()), pose);
}

TEST_F(CharacterPoseTest, ResetEmptiesTheSceneAndMakesTheCharacterAgain)
{
    KZelCharacterPose* pose = Pose();
    KZelCharacter* before = pose->GetCharacter();
    KZelNode* hips = KZelNode::Create(pose->GetRootNode(), "Hips");
    // The link is set so that the last check can tell a fresh character from the old one: had the
    // old one been kept as it was, the Hips slot would still be in use.
    before->SetCharacterLink(eCharacterHips, LinkTo(hips));
    // Treat both before and hips as stale from here on; the checks fetch the root and the
    // character from the pose again.
    pose->Reset();
    EXPECT_EQ(pose->GetRootNode()->GetChildCount(), 0);
    ASSERT_NE(pose->GetCharacter(), nullptr);
    EXPECT_STREQ(pose->GetCharacter()->GetName(), "PoseCharacter");
    EXPECT_FALSE(pose->GetCharacter()->GetCharacterLink(eCharacterHips, nullptr));
}

TEST_F(CharacterPoseTest, CopyMapsTheCharacterOntoTheCopiedNodesByName)
{
    KZelCharacterPose* source = Skeleton();
    KZelNode* hips = source->GetRootNode()->FindChild("Hips");
    // Head lies two levels below Hips, so FindChild with its default arguments searches the whole
    // hierarchy and not just direct children.
    KZelNode* head = source->GetRootNode()->FindChild("Head");
    KZelCharacter* character = source->GetCharacter();
    KZelCharacterLink link = LinkTo(hips);
    link.mOffsetT = KZelVector4(1, 2, 3, 1);
    link.mOffsetR = KZelVector4(0, 90, 0, 1);
    link.mOffsetS = KZelVector4(2, 2, 2, 1);
    link.mAxisLen = 7.0;
    // This link has a node and a name together. The node decides the mapping, and the name is
    // expected to be empty in the copy.
    link.mName = "not copied";
    character->SetCharacterLink(eCharacterHips, link);
    character->SetCharacterLink(eCharacterHead, LinkTo(head));
    // A link in use by its name only names no node to map.
    KZelCharacterLink named;
    named.mName = "Neck";
    character->SetCharacterLink(eCharacterNeck, named);
    character->PullIterationCount.Set(42);
    character->ScaleCompensationMode.Set(eParamModeUser);
    character->HipsTOffset.Set(zelVectorTemplate3<double>(1.0, 2.0, 3.0));

    KZelCharacterPose* target = Pose("target");
    // A node present before the copy shows that Copy adds to the target without clearing it:
    // Already keeps index 0 and the copied Hips follows at index 1.
    KZelNode* already = KZelNode::Create(target->GetRootNode(), "Already");
    EXPECT_EQ(&target->Copy(*source), target);
    KZelNode* root = target->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 2) << "the copies go beside what was there";
    EXPECT_EQ(root->GetChild(0), already);
    KZelNode* copiedHips = root->GetChild(1);
    EXPECT_STREQ(copiedHips->GetName(), "Hips");
    EXPECT_NE(copiedHips, hips);
    ASSERT_EQ(copiedHips->GetChildCount(), 1);
    // Follows the chain Hips, Spine, Head in the copy, so the nesting is checked as well as the
    // names.
    KZelNode* copiedHead = copiedHips->GetChild(0)->GetChild(0);
    ASSERT_NE(copiedHead, nullptr);
    EXPECT_STREQ(copiedHead->GetName(), "Head");

    const KZelCharacter* copied = target->GetCharacter();
    KZelCharacterLink read;
    ASSERT_TRUE(copied->GetCharacterLink(eCharacterHips, &read));
    EXPECT_EQ(read.mNode, copiedHips);
    EXPECT_EQ(read.mAxisLen, 7.0);
    EXPECT_STREQ(read.mName.Buffer(), "");
    // The link is also held as a connection on the character's HipsLink property, and that
    // connection must lead to the copied node, not to the source's Hips.
    EXPECT_EQ(copied->FindProperty("HipsLink").GetSrcObject(0), copiedHips);
    EXPECT_EQ(LinkedNode(copied, eCharacterHead), copiedHead);
    EXPECT_FALSE(copied->GetCharacterLink(eCharacterNeck, nullptr));
    EXPECT_EQ(copiedHips->FindCharacterLink(const_cast<KZelCharacter*>(copied), 0, eCharacterHips, 0), 0);

    KZelXMatrix offset;
    // GetOffset answers with a matrix composed from the link's translation, rotation and scaling,
    // here (1, 2, 3), (0, 90, 0) and (2, 2, 2), which is why it equals the SetTRS result.
    ASSERT_TRUE(target->GetOffset(eCharacterHips, offset));
    KZelXMatrix expected;
    expected.SetTRS(KZelVector4(1, 2, 3, 1), KZelVector4(0, 90, 0, 1), KZelVector4(2, 2, 2, 1));
    EXPECT_TRUE(offset == expected);
    EXPECT_FALSE(target->GetOffset(eCharacterNeck, offset));

    // Parameter values and modes through the solver table.
    EXPECT_EQ(copied->PullIterationCount.Get(), 42);
    EXPECT_EQ(copied->ScaleCompensationMode.Get(), eParamModeUser);
    EXPECT_EQ(copied->HipsTOffset.Get()[2], 3.0);
    EXPECT_EQ(copied->Characterize.Get(), true) << "not in the table, not copied, still the default";
}

// Outside is not below the source root, so no node of that name exists in the target. The outcome
// depends on the kind of link: a character link leaves the target's own in place, a control set
// handle arrives with its name but no node, and an effector or auxiliary effector is not set.
TEST_F(CharacterPoseTest, NodesWithoutACounterpartLeaveTheTargetAsItWas)
{
    KZelCharacterPose* source = Skeleton();
    KZelNode* outside = KZelNode::Create(mManager, "Outside");
    KZelNode* hips = source->GetRootNode()->FindChild("Hips");
    KZelCharacter* character = source->GetCharacter();
    character->SetCharacterLink(eCharacterLeftFoot, LinkTo(outside));
    KZelControlSet& controls = character->GetControlSet();
    KZelControlSetLink handle;
    handle.mNode = outside;
    handle.mName = "Foot";
    controls.SetControlSetLink(eCharacterLeftFoot, handle);
    // The same handle object is used again, so both node and name are replaced; otherwise "Foot"
    // would carry over to the Hips handle.
    handle.mNode = hips;
    handle.mName = "";
    controls.SetControlSetLink(eCharacterHips, handle);
    controls.SetType(KZelControlSet::eControlSetFkIk);
    controls.SetLock3DPick(true);
    controls.SetUseAxis(false);
    KZelEffector effector;
    effector.mNode = hips;
    effector.mTActive = false;
    controls.SetEffector(eHipsEffector, effector);
    effector.mNode = outside;
    controls.SetEffector(eHeadEffector, effector);
    for (int set = eEffectorSetAux1; set <= eEffectorSetAux2; ++set)
        controls.SetEffectorAux(eHipsEffector, hips, static_cast<EEffectorSetId>(set));
    controls.SetEffectorAux(eHeadEffector, outside, eEffectorSetAux1);

    KZelCharacterPose* target = Pose("target");
    // The target's left foot is linked before the copy, so an unmapped source link that cleared or
    // overwrote the slot would show.
    KZelNode* kept = KZelNode::Create(target->GetRootNode(), "Kept");
    target->GetCharacter()->SetCharacterLink(eCharacterLeftFoot, LinkTo(kept));
    target->Copy(*source);
    const KZelCharacter* copied = target->GetCharacter();
    KZelNode* copiedHips = target->GetRootNode()->FindChild("Hips");
    EXPECT_EQ(LinkedNode(copied, eCharacterLeftFoot), kept);

    const KZelControlSet& result = copied->GetControlSet();
    EXPECT_EQ(result.GetType(), KZelControlSet::eControlSetFkIk);
    EXPECT_TRUE(result.GetLock3DPick());
    EXPECT_TRUE(result.GetUseAxis()) << "not copied";
    ASSERT_TRUE(result.GetControlSetLink(eCharacterLeftFoot, &handle));
    EXPECT_EQ(handle.mNode, nullptr) << "a handle without counterpart keeps its name";
    EXPECT_STREQ(handle.mName.Buffer(), "Foot");
    ASSERT_TRUE(result.GetControlSetLink(eCharacterHips, &handle));
    EXPECT_EQ(handle.mNode, copiedHips);
    KZelEffector read;
    ASSERT_TRUE(result.GetEffector(eHipsEffector, &read));
    EXPECT_EQ(read.mNode, copiedHips);
    EXPECT_FALSE(read.mTActive);
    EXPECT_FALSE(result.GetEffector(eHeadEffector, nullptr));
    KZelNode* aux = nullptr;
    ASSERT_TRUE(result.GetEffectorAux(eHipsEffector, &aux, eEffectorSetAux1));
    EXPECT_EQ(aux, copiedHips);
    EXPECT_FALSE(result.GetEffectorAux(eHipsEffector, &aux, eEffectorSetAux2)) << "only set 1 is copied";
    EXPECT_FALSE(result.GetEffectorAux(eHeadEffector, &aux, eEffectorSetAux1));

    // The input is the source character's.
    KZelCharacter* driver = KZelCharacter::Create(mManager, "driver");
    // The input is set only after the first copy, so a further pose is needed to see it. The
    // driver lives outside both pose scenes and is referred to directly: the copy gets the same
    // object, with no mapping by name.
    character->SetInput(eCharacterInputCharacter, driver);
    KZelCharacterPose* again = Pose("again");
    again->Copy(*source);
    EXPECT_EQ(again->GetCharacter()->GetInputObject(), driver);
}

// A child whose clone is not a node is left out with everything below it.
TEST_F(CharacterPoseTest, AChildThatDoesNotCloneToANodeIsSkippedWithItsSubtree)
{
    // The class must be registered before StrayNode::Create is called below, with KZelNode as its
    // parent class so that instances count as nodes.
    StrayNode::ClassId =
        mManager->Internal_RegisterZelClass("StrayNode", KZelNode::ClassId, &StrayNode::SdkManagerCreate, nullptr,
                                            nullptr);
    ASSERT_TRUE(StrayNode::ClassId.IsValid());
    KZelCharacterPose* source = Pose("source");
    KZelNode* root = source->GetRootNode();
    StrayNode* stray = StrayNode::Create(mManager, "Stray");
    ASSERT_TRUE(root->AddChild(stray));
    KZelNode::Create(stray, "Below");
    // Normal comes after the stray child, so its copy shows that skipping one child does not end
    // the walk over its siblings.
    KZelNode::Create(root, "Normal");

    KZelCharacterPose* target = Pose("target");
    // Counted once the target exists, so the only growth allowed is the copy of Normal. A leftover
    // stray clone would make it two.
    const int listed = mManager->GetObjectCount();
    target->Copy(*source);
    KZelNode* copies = target->GetRootNode();
    ASSERT_EQ(copies->GetChildCount(), 1);
    EXPECT_STREQ(copies->GetChild(0)->GetName(), "Normal");
    EXPECT_EQ(copies->FindChild("Below"), nullptr);
    EXPECT_EQ(mManager->GetObjectCount(), listed + 1) << "the stray clone was not kept";
}

TEST_F(CharacterPoseTest, ADeepHierarchyIsCopiedWhole)
{
    KZelCharacterPose* source = Pose("source");
    KZelNode* node = source->GetRootNode();
    const int depth = 1000;
    // Each node becomes the parent of the next, giving a single chain from n0 to n999. The unique
    // names let the link on the last node map to exactly one copy.
    for (int i = 0; i < depth; ++i)
        node = KZelNode::Create(node, ("n" + std::to_string(i)).c_str());
    source->GetCharacter()->SetCharacterLink(eCharacterHead, LinkTo(node));

    KZelCharacterPose* target = Pose("target");
    target->Copy(*source);
    // Passing true counts all descendants, 1000 here; the root has just one direct child.
    EXPECT_EQ(target->GetRootNode()->GetChildCount(true), depth);
    KZelNode* head = LinkedNode(target->GetCharacter(), eCharacterHead);
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->GetName(), "n999");
    EXPECT_NE(head, node);

    // Not a pose: nothing happens.
    EXPECT_EQ(&target->Copy(*node), target);
}

// Positions are the linked nodes evaluated without animation, in the pose scene.
TEST_F(CharacterPoseTest, PositionsOfTheLinkedNodes)
{
    KZelCharacterPose* pose = Pose();
    KZelNode* root = pose->GetRootNode();
    ASSERT_NE(root, nullptr);
    KZelScene* scene = root->GetScene();
    ASSERT_NE(scene, nullptr);
    KZelNode* hips = KZelNode::Create(scene, "Hips");
    root->AddChild(hips);
    hips->LclTranslation.Set(zelVectorTemplate3<double>(0.0, 10.0, 0.0));
    KZelNode* spine = KZelNode::Create(scene, "Spine");
    hips->AddChild(spine);
    // Hips stands at y = 10 without rotation, so Spine ends at y = 10 + 2 = 12 globally. Its own
    // 90 degree turn about Z does not move its origin.
    spine->LclTranslation.Set(zelVectorTemplate3<double>(0.0, 2.0, 0.0));
    spine->LclRotation.Set(zelVectorTemplate3<double>(0.0, 0.0, 90.0));
    KZelCharacter* character = pose->GetCharacter();
    ASSERT_TRUE(character->SetCharacterLink(eCharacterHips, LinkTo(hips)));
    ASSERT_TRUE(character->SetCharacterLink(eCharacterSpine, LinkTo(spine)));
    KZelCharacterLink byName;
    byName.mName = "Head";
    ASSERT_TRUE(character->SetCharacterLink(eCharacterHead, byName));

    // Starting from -1 makes sure that the values read below were written by the call.
    KZelVector4 t(-1, -1, -1), r(-1, -1, -1), s(-1, -1, -1);
    ASSERT_TRUE(pose->GetLocalPosition(eCharacterSpine, t, r, s));
    EXPECT_DOUBLE_EQ(t[1], 2.0);
    EXPECT_DOUBLE_EQ(r[2], 90.0);
    EXPECT_DOUBLE_EQ(s[0], 1.0);
    KZelXMatrix global;
    ASSERT_TRUE(pose->GetGlobalPosition(eCharacterSpine, global));
    EXPECT_NEAR(global.GetT()[1], 12.0, 1e-12);
    EXPECT_NEAR(global.GetR()[2], 90.0, 1e-9);

    // A slot out of use, held by name alone, or out of range: nothing, outputs untouched.
    for (ECharacterNodeId id : {eCharacterLeftHand, eCharacterHead, static_cast<ECharacterNodeId>(-1)}) {
        SCOPED_TRACE(id);
        KZelVector4 untouched(7, 7, 7, 7);
        EXPECT_FALSE(pose->GetLocalPosition(id, untouched, untouched, untouched));
        EXPECT_DOUBLE_EQ(untouched[0], 7.0);
        // Starts as a copy of a known matrix, so any write by the failing call shows in the
        // comparison.
        KZelXMatrix kept = global;
        EXPECT_FALSE(pose->GetGlobalPosition(id, kept));
        EXPECT_EQ(kept, global);
    }
    // Clearing the scene takes the character with it while the pose lives on, so the Hips link set
    // earlier can no longer be reached. The node pointers held by this test must not be used
    // afterwards.
    scene->Clear();
    EXPECT_FALSE(pose->GetGlobalPosition(eCharacterHips, global)) << "no character";
}
