/*
 * Checks poses, which list nodes together with a matrix and a flag that marks it as local. The
 * first tests cover a single pose: adding, indexing, removing and copying. The next ones cover
 * rules that span poses, where bind poses must agree on a node's matrix and searches run over one
 * scene or the whole manager. The last ones destroy nodes, poses and scenes in different orders
 * and check that entries disappear from the poses that survive.
 */
#include "../support/managerfixture.h"

#include "manager/kzelsdkmanager.h"
#include "math/kzelmatrix.h"
#include "scene/kname.h"
#include "scene/kzelnode.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelsdk_2012_0;

namespace {

// A default matrix is the identity, and the x translation sits in row 3, column 0. Different x
// values therefore give matrices that differ in a single element, enough to make two poses
// disagree.
KZelMatrix Translation(double x)
{
    KZelMatrix matrix;
    matrix.Set(3, 0, x);
    return matrix;
}

class PoseTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }

    KZelPose* Pose(bool bind, const char* name = "pose")
    {
        KZelPose* pose = KZelPose::Create(mScene, name);
        // An ASSERT cannot be used in a function that returns a value, so a failure is recorded
        // and the null check keeps the next call from dereferencing it.
        EXPECT_NE(pose, nullptr);
        if (pose)
            pose->SetIsBindPose(bind);
        return pose;
    }

    KZelScene* mScene = nullptr;
};

} // namespace

// Adding a node a second time never creates a second entry. The answer is the existing index 0 or
// -1 for a refusal, and the first matrix stays in both cases.
TEST_F(PoseTest, ANodeIsAddedOnceAndKeepsItsFirstMatrix)
{
    KZelNode* node = KZelNode::Create(mScene, "node");
    struct Case
    {
        bool mBind;
        bool mOnlyThisPose;
        double mSecondX;
        int mSecondAnswer;
    };
    // With the first matrix at x = 1, a second add at 1 answers 0 and one at 2 answers -1. When
    // only this pose is considered, the add at 2 also answers 0, but the stored matrix is still
    // the one at 1. Bind and rest poses give the same answers.
    const Case cases[] = {
        {false, false, 1.0, 0}, {false, false, 2.0, -1}, {false, true, 2.0, 0},
        {true, false, 1.0, 0},  {true, false, 2.0, -1},  {true, true, 2.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bind " << c.mBind << " only this pose " << c.mOnlyThisPose
                                          << " second x " << c.mSecondX);
        KZelPose* pose = Pose(c.mBind);
        ASSERT_EQ(pose->Add(node, Translation(1.0), true, c.mOnlyThisPose), 0);
        // Passes false for the local flag where the first add passed true, so the IsLocalMatrix
        // check below shows that the flag was not overwritten either.
        EXPECT_EQ(pose->Add(node, Translation(c.mSecondX), false, c.mOnlyThisPose), c.mSecondAnswer);
        EXPECT_EQ(pose->GetCount(), 1);
        EXPECT_EQ(pose->GetMatrix(0), Translation(1.0));
        EXPECT_TRUE(pose->IsLocalMatrix(0));
        pose->Destroy();
    }
}

TEST_F(PoseTest, EntriesOutOfRangeAnswerNeutralValues)
{
    KZelPose* pose = Pose(false);
    EXPECT_EQ(pose->Add(nullptr, Translation(1.0), false, true), -1);
    KZelNode* first = KZelNode::Create(mScene, "first");
    KZelNode* second = KZelNode::Create(mScene, "second");
    ASSERT_EQ(pose->Add(first, Translation(1.0), false, false), 0);
    ASSERT_EQ(pose->Add(second, Translation(2.0), true, false), 1);
    const KZelMatrix identity;
    // The two entries have indices 0 and 1, so these are the nearest invalid ones on each side.
    // Reads give null, identity and false, and Remove does nothing, which the count of 2 confirms
    // afterwards.
    for (int index : {-1, 2}) {
        EXPECT_EQ(pose->GetNode(index), nullptr);
        EXPECT_EQ(pose->GetMatrix(index), identity);
        EXPECT_FALSE(pose->IsLocalMatrix(index));
        pose->Remove(index);
    }
    EXPECT_EQ(pose->GetCount(), 2);
    // Removing the first entry moves the second down to index 0. Its matrix and local flag differ
    // from those of the first entry, so the checks show that all parts of an entry move together.
    pose->Remove(0);
    EXPECT_EQ(pose->GetNode(0), second);
    EXPECT_EQ(pose->GetMatrix(0), Translation(2.0));
    EXPECT_TRUE(pose->IsLocalMatrix(0));
    EXPECT_EQ(pose->Find(first), -1);
    EXPECT_EQ(pose->Find(second), 0);
}

TEST_F(PoseTest, TypeNamesAndCopies)
{
    KZelPose* pose = Pose(false);
    EXPECT_TRUE(pose->IsRestPose());
    EXPECT_STREQ(pose->GetTypeName(), "RestPose");
    pose->SetIsBindPose(true);
    EXPECT_TRUE(pose->IsBindPose());
    EXPECT_FALSE(pose->IsRestPose());
    EXPECT_STREQ(pose->GetTypeName(), "BindPose");

    ASSERT_EQ(pose->Add(KZelNode::Create(mScene, "node"), Translation(1.0), false, true), 0);
    KZelPose* copy = KZelPose::Create(mManager, "copy");
    // Takes over whether the pose is a bind pose, but leaves the list of nodes behind.
    copy->Copy(*pose);
    EXPECT_TRUE(copy->IsBindPose());
    EXPECT_EQ(copy->GetCount(), 0) << "entries are not copied";
    KZelScene* notAPose = KZelScene::Create(mManager, "other");
    // Sets the kind back to rest, so the Copy from an object that is no pose can be seen to leave
    // it that way.
    copy->SetIsBindPose(false);
    copy->Copy(*notAPose);
    EXPECT_TRUE(copy->IsRestPose());
}

// A bind pose refuses a node that another bind pose of the manager's scenes holds with
// another matrix; rest poses do not take part.
TEST_F(PoseTest, BindPosesAgreeAcrossScenes)
{
    KZelScene* otherScene = KZelScene::Create(mManager, "other scene");
    KZelNode* node = KZelNode::Create(mScene, "node");
    KZelPose* held = KZelPose::Create(otherScene, "held");
    held->SetIsBindPose(true);
    ASSERT_EQ(held->Add(node, Translation(1.0), false, false), 0);
    KZelPose* rest = Pose(false, "rest");
    // Accepted with x = 5 although the bind pose in the other scene holds the node with 1, because
    // a rest pose is not compared with bind poses.
    ASSERT_EQ(rest->Add(node, Translation(5.0), false, false), 0);

    KZelPose* bind = Pose(true, "bind");
    // Refused because "held" has the node with 1, even though that pose belongs to another scene.
    // The next line passes true for the last argument, which skips the comparison with other poses
    // and lets the two bind poses disagree.
    EXPECT_EQ(bind->Add(node, Translation(2.0), false, false), -1);
    EXPECT_EQ(bind->Add(node, Translation(2.0), false, true), 0);
    KZelPose* agreeing = Pose(true, "agreeing");
    EXPECT_EQ(agreeing->Add(node, Translation(1.0), false, false), -1) << "bind now holds it with 2";
    // With this entry gone, "held" is the only other bind pose that has the node. Its matrix is
    // also at 1, so the add refused a moment ago now succeeds.
    bind->Remove(0);
    EXPECT_EQ(agreeing->Add(node, Translation(1.0), false, false), 0);
    EXPECT_EQ(Pose(false, "another rest")->Add(node, Translation(3.0), false, false), 0);
}

TEST_F(PoseTest, PosesContainingANodeBySceneAndByManager)
{
    KZelScene* otherScene = KZelScene::Create(mManager, "other scene");
    KZelNode* node = KZelNode::Create(mScene, "node");
    KZelNode* filler = KZelNode::Create(mScene, "filler");
    KZelPose* bind = Pose(true, "bind");
    KZelPose* rest = Pose(false, "rest");
    KZelPose* without = Pose(true, "without");
    KZelPose* otherBind = KZelPose::Create(otherScene, "other bind");
    otherBind->SetIsBindPose(true);
    ASSERT_EQ(bind->Add(node, Translation(1.0), false, true), 0);
    // The filler takes index 0 and pushes the node to index 1 in this pose. A search must
    // therefore report the node's position inside the pose, not a position in the result list.
    ASSERT_EQ(rest->Add(filler, Translation(0.0), false, true), 0);
    ASSERT_EQ(rest->Add(node, Translation(1.0), false, true), 1);
    // This pose holds only the filler, so it must not turn up in any search for the node.
    ASSERT_EQ(without->Add(filler, Translation(0.0), false, true), 0);
    ASSERT_EQ(otherBind->Add(node, Translation(1.0), false, true), 0);

    struct Case
    {
        const char* mWhat;
        // One signature serves both the scene and the manager searches. The lambdas capture
        // nothing and so convert to a plain function pointer, and each ignores the argument it has
        // no use for.
        bool (*mSearch)(KZelSdkManager&, KZelScene*, KZelNode*, KArrayTemplate<KZelPose*>&, KArrayTemplate<int>&);
        std::vector<KZelPose*> mPoses;
        std::vector<int> mIndices;
    };
    const Case cases[] = {
        {"scene, any", [](KZelSdkManager&, KZelScene* s, KZelNode* n, KArrayTemplate<KZelPose*>& p,
                          KArrayTemplate<int>& i) { return KZelPose::GetPosesContaining(s, n, p, i); },
         {bind, rest}, {0, 1}},
        {"scene, bind", [](KZelSdkManager&, KZelScene* s, KZelNode* n, KArrayTemplate<KZelPose*>& p,
                           KArrayTemplate<int>& i) { return KZelPose::GetBindPoseContaining(s, n, p, i); },
         {bind}, {0}},
        {"scene, rest", [](KZelSdkManager&, KZelScene* s, KZelNode* n, KArrayTemplate<KZelPose*>& p,
                           KArrayTemplate<int>& i) { return KZelPose::GetRestPoseContaining(s, n, p, i); },
         {rest}, {1}},
        {"manager, any", [](KZelSdkManager& m, KZelScene*, KZelNode* n, KArrayTemplate<KZelPose*>& p,
                            KArrayTemplate<int>& i) { return KZelPose::GetPosesContaining(m, n, p, i); },
         {bind, rest, otherBind}, {0, 1, 0}},
        {"manager, bind", [](KZelSdkManager& m, KZelScene*, KZelNode* n, KArrayTemplate<KZelPose*>& p,
                             KArrayTemplate<int>& i) { return KZelPose::GetBindPoseContaining(m, n, p, i); },
         {bind, otherBind}, {0, 0}},
        {"manager, rest", [](KZelSdkManager& m, KZelScene*, KZelNode* n, KArrayTemplate<KZelPose*>& p,
                             KArrayTemplate<int>& i) { return KZelPose::GetRestPoseContaining(m, n, p, i); },
         {rest}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        KArrayTemplate<KZelPose*> poses;
        KArrayTemplate<int> indices;
        EXPECT_EQ(c.mSearch(*mManager, mScene, node, poses, indices), !c.mPoses.empty());
        // Fatal, because the loop below indexes both arrays and the expected lists by this count.
        // The two arrays run in parallel: entry i of the indices belongs to entry i of the poses.
        ASSERT_EQ(poses.GetCount(), static_cast<int>(c.mPoses.size()));
        ASSERT_EQ(indices.GetCount(), poses.GetCount());
        for (int i = 0; i < poses.GetCount(); ++i) {
            EXPECT_EQ(poses.GetAt(i), c.mPoses[static_cast<size_t>(i)]);
            EXPECT_EQ(indices.GetAt(i), c.mIndices[static_cast<size_t>(i)]);
        }
    }
    KArrayTemplate<KZelPose*> poses;
    KArrayTemplate<int> indices;
    // A null first argument can only mean the scene version, since the manager is taken by
    // reference. Null scenes and null nodes answer false and leave the arrays empty.
    EXPECT_FALSE(KZelPose::GetPosesContaining(nullptr, node, poses, indices));
    EXPECT_FALSE(KZelPose::GetPosesContaining(mScene, nullptr, poses, indices));
    EXPECT_FALSE(KZelPose::GetPosesContaining(*mManager, nullptr, poses, indices));
    EXPECT_EQ(poses.GetCount(), 0);
}

// A node destroyed leaves every pose of the manager's scenes, also a pose two scenes hold.
TEST_F(PoseTest, ADestroyedNodeLeavesThePoses)
{
    KZelScene* otherScene = KZelScene::Create(mManager, "other scene");
    KZelNode* node = KZelNode::Create(mScene, "node");
    KZelNode* kept = KZelNode::Create(mScene, "kept");
    KZelPose* first = Pose(true, "first");
    // Now both scenes list this pose. When the node is destroyed, its entry must go exactly once,
    // without taking the entry of "kept" with it.
    ASSERT_TRUE(otherScene->AddPose(first));
    KZelPose* second = KZelPose::Create(otherScene, "second");
    ASSERT_EQ(first->Add(node, Translation(2.0), false, true), 0);
    ASSERT_EQ(first->Add(kept, Translation(1.0), false, true), 1);
    ASSERT_EQ(second->Add(node, Translation(3.0), false, true), 0);
    ASSERT_EQ(second->Add(kept, Translation(4.0), false, true), 1);

    node->Destroy();
    ASSERT_EQ(first->GetCount(), 1);
    EXPECT_EQ(first->GetNode(0), kept);
    ASSERT_EQ(second->GetCount(), 1);
    EXPECT_EQ(second->GetNode(0), kept);
    // The matrix at 4 belongs to "kept", so the entry's matrix moved down along with its node.
    EXPECT_EQ(second->GetMatrix(0), Translation(4.0));

    // A scene destroyed whole takes its nodes and its poses together; another scene keeps
    // its own.
    mScene->ForceKill();
    mScene = nullptr;
    // This scene listed two poses. "first" was created in the destroyed scene and went with it,
    // which leaves "second" at index 0.
    ASSERT_EQ(otherScene->GetPoseCount(), 1);
    EXPECT_EQ(otherScene->GetPose(0), second);
}

TEST_F(PoseTest, ANodeLeavesAPoseThatNoSceneHolds)
{
    // Created in the manager and not added to a scene, so walking the scenes would not find this
    // pose. Destroying the node must still remove its entry.
    KZelPose* loose = KZelPose::Create(mManager, "loose");
    KZelNode* node = KZelNode::Create(mScene, "node");
    KZelNode* kept = KZelNode::Create(mManager, "kept");
    ASSERT_EQ(loose->Add(node, Translation(1.0), false, false), 0);
    ASSERT_EQ(loose->Add(kept, Translation(2.0), false, false), 1);

    node->Destroy();
    ASSERT_EQ(loose->GetCount(), 1);
    EXPECT_EQ(loose->GetNode(0), kept);
    EXPECT_STREQ(loose->GetNodeName(0).GetCurrentName(), "kept");

    // Added to a scene later, the pose holds what is left.
    ASSERT_TRUE(mScene->AddPose(loose));
    KArrayTemplate<KZelPose*> poses;
    KArrayTemplate<int> indices;
    // The search goes through the scene's poses, so "kept" is found although the node itself was
    // created outside the scene.
    EXPECT_TRUE(KZelPose::GetPosesContaining(mScene, kept, poses, indices));
    EXPECT_EQ(indices.GetAt(0), 0);
    EXPECT_EQ(loose->GetMatrix(0), Translation(2.0));

    // A pose destroyed first leaves no record behind in its nodes.
    loose->Destroy();
    kept->Destroy();
}

TEST_F(PoseTest, ASceneDestroyedWholeLeavesThePosesAcrossItsEdge)
{
    KZelScene* other = KZelScene::Create(mManager, "other");
    KZelNode* inside = KZelNode::Create(mScene, "inside");
    KZelNode* outside = KZelNode::Create(other, "outside");
    KZelPose* there = KZelPose::Create(other, "there");
    KZelPose* here = Pose(false, "here");
    // The entries cross the border in both directions: a pose of the surviving scene holds a node
    // of the doomed one, and a pose of the doomed scene holds a surviving node.
    ASSERT_EQ(there->Add(inside, Translation(1.0), false, false), 0);
    ASSERT_EQ(there->Add(outside, Translation(2.0), false, false), 1);
    ASSERT_EQ(here->Add(outside, Translation(3.0), false, false), 0);

    mScene->ForceKill();
    mScene = nullptr;
    // Only the entry for "inside" is gone; "outside" moved from index 1 to 0.
    ASSERT_EQ(there->GetCount(), 1);
    EXPECT_EQ(there->GetNode(0), outside);
    // The destroyed pose "here" held it too: the node must not reach for it.
    outside->Destroy();
    EXPECT_EQ(there->GetCount(), 0);
}

TEST_F(PoseTest, ScenePoseListIsItsPoseMembers)
{
    KZelPose* pose = KZelPose::Create(mManager, "pose");
    EXPECT_FALSE(mScene->AddPose(nullptr));
    EXPECT_TRUE(mScene->AddPose(pose));
    // A scene member that is no pose must not be counted, so the pose count below stays at 1.
    KZelNode::Create(mScene, "not a pose");
    EXPECT_EQ(mScene->GetPoseCount(), 1);
    EXPECT_EQ(mScene->GetPose(0), pose);
    EXPECT_EQ(mScene->GetPose(1), nullptr);
    EXPECT_EQ(mScene->GetPose(-1), nullptr);
    // With one pose in the scene, index 1 is just past the end and nothing is removed. The calls
    // below remove by pointer, and the second one answers false because the pose is no longer
    // listed.
    EXPECT_FALSE(mScene->RemovePose(1));
    EXPECT_TRUE(mScene->RemovePose(pose));
    EXPECT_FALSE(mScene->RemovePose(pose));
    EXPECT_EQ(mScene->GetPoseCount(), 0);
    EXPECT_EQ(pose->GetZelSdkManager(), mManager) << "removed, not destroyed";
}
