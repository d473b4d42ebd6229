/*
 * Tests the manager call that adds one bind pose for the skinned meshes and bones no bind pose
 * covers yet. Each test builds nodes, bones and skins with the scene fixture, runs the call, then
 * finds the new pose by its name and compares the order of its nodes and their matrices. Several
 * tests also check what stays out: nodes already covered, skins whose clusters disagree, and
 * meshes without a usable skin.
 */
#include "../scene/skinnedscenefixture.h"

#include "manager/kzelsdkmanager.h"

#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::Affine;
using zeltest::Moved;
using zeltest::Near;

namespace {

class MissingBindPosesTest : public zeltest::SkinnedSceneTest
{
protected:
    // Searches by the name the call gives its pose, so poses made by a test under another name are
    // passed over. Null means that no pose was created.
    KZelPose* Created()
    {
        for (int i = 0; i < mScene->GetPoseCount(); ++i) {
            if (std::string(mScene->GetPose(i)->GetName()) == "ZelSDKBindPose")
                return mScene->GetPose(i);
        }
        return nullptr;
    }
    // Keeps the order of the pose, so the comparisons also fix the order in which nodes are added.
    std::vector<std::string> Entries(const KZelPose& pose)
    {
        std::vector<std::string> names;
        for (int i = 0; i < pose.GetCount(); ++i)
            names.push_back(pose.GetNode(i)->GetName());
        return names;
    }
};

} // namespace

TEST_F(MissingBindPosesTest, UncoveredSkinsShareOnePoseAndASharedBoneIsListedOnce)
{
    KZelNode* hip = Bone("Hip", nullptr, KZelVector4(0, 5, 0));
    KZelNode* arm = Bone("Arm", hip, KZelVector4(0, 3, 0));
    KZelNode* leg = Bone("Leg", hip, KZelVector4(0, -3, 0));
    KZelNode* body = Node("Body");
    KZelNode* coat = Node("Coat");
    Skinned(body, KZelXMatrix(), {{hip, Moved(0, 5, 0)}, {arm, Moved(0, 8, 0)}});
    // Hip is already in the pose from the first skin, so only Coat and Leg are added and Hip keeps
    // its height of 5 instead of this skin's 6.
    Skinned(coat, KZelXMatrix(), {{leg, Moved(0, 2, 0)}, {hip, Moved(0, 6, 0)}});
    Node("Lamp");

    mManager->CreateMissingBindPoses(mScene);
    ASSERT_EQ(mScene->GetPoseCount(), 1);
    KZelPose* pose = Created();
    ASSERT_NE(pose, nullptr);
    EXPECT_TRUE(pose->IsBindPose());
    EXPECT_EQ(Entries(*pose), (std::vector<std::string>{"Body", "Hip", "Arm", "Coat", "Leg"}));
    EXPECT_TRUE(Near(Affine(pose->GetMatrix(pose->Find(hip))), Moved(0, 5, 0), 0.0)) << "the first skin's matrix";
    EXPECT_FALSE(pose->IsLocalMatrix(0));

    mManager->CreateMissingBindPoses(mScene);
    EXPECT_EQ(mScene->GetPoseCount(), 1) << "everything is covered now";
}

TEST_F(MissingBindPosesTest, AMovedMeshTakesItsBonesAlong)
{
    KZelNode* group = Node("Group", nullptr, KZelVector4(10, 0, 0));
    KZelNode* body = Node("Body", group);
    KZelNode* hip = Bone("Hip", nullptr, KZelVector4(0, 5, 0));
    KZelNode* arm = Bone("Arm", hip);
    // The skin has the mesh at the origin, but the node stands at x = 10 through its group. The
    // bones shift by the same amount: Hip goes from (0, 5, 0) to (10, 5, 0) and Arm from (1, 7, 2)
    // to (11, 7, 2).
    Skinned(body, KZelXMatrix(), {{hip, Moved(0, 5, 0)}, {arm, Moved(1, 7, 2)}});

    mManager->CreateMissingBindPoses(mScene);
    KZelPose* pose = Created();
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(Entries(*pose), (std::vector<std::string>{"Body", "Hip", "Arm"}));
    EXPECT_TRUE(Near(Affine(pose->GetMatrix(0)), Moved(10, 0, 0), 1e-12));
    EXPECT_TRUE(Near(Affine(pose->GetMatrix(1)), Moved(10, 5, 0), 1e-12));
    EXPECT_TRUE(Near(Affine(pose->GetMatrix(2)), Moved(11, 7, 2), 1e-12));
}

TEST_F(MissingBindPosesTest, ANodeAtTheOriginKeepsTheClusterMatrices)
{
    KZelNode* hip = Bone("Hip");
    KZelNode* body = Node("Body", Node("Group", nullptr, KZelVector4(0.2, 0, 0)));
    // Because the node counts as standing at the origin, no shift is applied, and both matrices
    // are compared with zero tolerance against those given to the skin.
    Skinned(body, Moved(3, 0, 0), {{hip, Moved(0, 5, 0)}});
    mManager->CreateMissingBindPoses(mScene);
    KZelPose* pose = Created();
    ASSERT_NE(pose, nullptr);
    EXPECT_TRUE(Near(Affine(pose->GetMatrix(0)), Moved(3, 0, 0), 0.0)) << "0.2 away is the origin within 0.5";
    EXPECT_TRUE(Near(Affine(pose->GetMatrix(1)), Moved(0, 5, 0), 0.0));
}

TEST_F(MissingBindPosesTest, CoveredNodesAndInstancesAreSkipped)
{
    KZelNode* hip = Bone("Hip");
    KZelNode* body = Node("Body");
    KZelNode* copy = Node("Copy");
    Skinned(body, KZelXMatrix(), {{hip, Moved(0, 5, 0)}});
    // Both nodes now share one mesh, so the pose entry for Copy alone is enough to leave out Body
    // and its bone.
    copy->SetNodeAttribute(body->GetMesh());
    KZelPose* existing = BindPose("existing");
    existing->Add(copy, KZelMatrix(), false, true);

    mManager->CreateMissingBindPoses(mScene);
    EXPECT_EQ(mScene->GetPoseCount(), 1) << "the instance's other node is covered";
    EXPECT_EQ(Created(), nullptr);
}

TEST_F(MissingBindPosesTest, AnAmbiguousSkinSkipsOnlyItsOwnNode)
{
    KZelNode* hip = Bone("Hip");
    KZelNode* arm = Bone("Arm");
    KZelNode* odd = Node("Odd");
    KZelSkin* skin = Skinned(odd, KZelXMatrix(), {{hip, KZelXMatrix()}});
    KZelCluster* second = KZelCluster::Create(mScene, "second");
    second->SetLink(arm);
    // The first cluster places the mesh at the origin and this one at x = 4, so the skin has no
    // single mesh matrix. Odd and Hip stay out, while Arm still enters through Body.
    second->SetTransformMatrix(Moved(4, 0, 0));
    skin->AddCluster(second);
    KZelNode* body = Node("Body");
    Skinned(body, KZelXMatrix(), {{arm, Moved(0, 8, 0)}});

    mManager->CreateMissingBindPoses(mScene);
    KZelPose* pose = Created();
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(Entries(*pose), (std::vector<std::string>{"Body", "Arm"}));
}

TEST_F(MissingBindPosesTest, AFirstClusterWithoutLinkLeavesTheMeshOut)
{
    KZelNode* hip = Bone("Hip");
    KZelNode* body = Node("Body");
    KZelSkin* skin = Skinned(body, KZelXMatrix(), {});
    // Without a link on the first cluster Body is not added, but the later cluster still brings in
    // its bone. Plain has a mesh without a skin and adds nothing.
    skin->AddCluster(KZelCluster::Create(mScene, "unlinked"));
    KZelCluster* linked = KZelCluster::Create(mScene, "linked");
    linked->SetLink(hip);
    linked->SetTransformLinkMatrix(Moved(0, 5, 0));
    skin->AddCluster(linked);
    Node("Plain")->SetNodeAttribute(KZelMesh::Create(mScene, "unskinned"));

    mManager->CreateMissingBindPoses(mScene);
    KZelPose* pose = Created();
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(Entries(*pose), std::vector<std::string>{"Hip"});
    // A null scene has to be accepted without a crash.
    mManager->CreateMissingBindPoses(nullptr);
}
