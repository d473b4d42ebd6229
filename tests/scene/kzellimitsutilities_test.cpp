/*
 * Tests the limits helper as a view of a node: a Limits object is built on the KZelLimits of
 * mNode, and what it sets is read back from those limits and from the node's pivot rotations and
 * rotation order. The fixture adds a chain of two nodes, Parent and Node, to the scene of its base
 * class. The later tests go from finding a node's end point to UpdateAutomatic, which aims the
 * rotation limit at that point and takes the node's local translation and scaling into the limits.
 */
#include "skinnedscenefixture.h"

#include "scene/kzellimitsutilities.h"

using namespace zelsdk_2012_0;
using zeltest::NearVector;
using Limits = KZelLimitsUtilities;

namespace {

class LimitsUtilitiesTest : public zeltest::SkinnedSceneTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SkinnedSceneTest::SetUp());
        mParent = Node("Parent");
        mNode = Node("Node", mParent, KZelVector4(1, 0, 0));
    }
    KZelNode* mParent = nullptr;
    KZelNode* mNode = nullptr;
};

} // namespace

TEST_F(LimitsUtilitiesTest, AutoAndEnableSwitches)
{
    Limits limits(&mNode->GetLimits());
    EXPECT_TRUE(limits.GetAuto(Limits::eLimitRotation));
    limits.SetAuto(Limits::eLimitRotation, false);
    EXPECT_TRUE(mNode->GetLimits().GetRotationLimitActive());
    EXPECT_TRUE(mNode->GetUseRotationSpaceForLimitOnly(KZelNode::eSourcePivot));
    // Cleared by hand, so that the last check shows that turning auto on does not set the flag
    // again.
    mNode->SetUseRotationSpaceForLimitOnly(KZelNode::eSourcePivot, false);
    limits.SetAuto(Limits::eLimitRotation, true);
    EXPECT_FALSE(mNode->GetLimits().GetRotationLimitActive());
    EXPECT_FALSE(mNode->GetUseRotationSpaceForLimitOnly(KZelNode::eSourcePivot));

    KZelLimits& translation = mNode->GetLimits().mTranslationLimits;
    limits.SetEnable(Limits::eLimitTranslation, false);
    EXPECT_FALSE(translation.GetLimitSomethingActive());
    limits.SetEnable(Limits::eLimitTranslation, true);
    bool x, y, z;
    translation.GetLimitMaxActive(x, y, z);
    EXPECT_TRUE(x && y && z);
    // Leaves y as the one active minimum. The maxima are still on, so the limit counts as enabled
    // and the next SetEnable must not switch on x and z.
    translation.SetLimitMinActive(false, true, false);
    limits.SetEnable(Limits::eLimitTranslation, true);
    translation.GetLimitMinActive(x, y, z);
    EXPECT_TRUE(!x && y && !z) << "already enabled: nothing changes";
    limits.SetEnable(Limits::eLimitTranslation, false);
    EXPECT_FALSE(limits.GetEnable(Limits::eLimitTranslation));

    // The value 7 is not a type the helper handles: the setters ignore it and the getters give
    // fixed answers, auto on, enable off and a default vector.
    const auto other = static_cast<Limits::ELimitType>(7);
    limits.SetAuto(other, false);
    limits.SetMin(other, KZelVector4(1, 1, 1, 1));
    EXPECT_TRUE(limits.GetAuto(other));
    EXPECT_FALSE(limits.GetEnable(other));
    EXPECT_TRUE(NearVector(limits.GetMin(other), KZelVector4()));
}

TEST_F(LimitsUtilitiesTest, DefaultsRotationTypeAndAxis)
{
    Limits limits(&mNode->GetLimits());
    limits.SetMin(Limits::eLimitRotation, KZelVector4(-10, -20, -30, 0));
    // For rotation the default lives in the node's source pre-rotation, so the minimum set above
    // stays. For scaling the same call shows up in the limit's maximum.
    limits.SetDefault(Limits::eLimitRotation, KZelVector4(5, 6, 7, 0));
    EXPECT_TRUE(NearVector(limits.GetDefault(Limits::eLimitRotation), KZelVector4(5, 6, 7)));
    EXPECT_TRUE(NearVector(mNode->GetPreRotation(KZelNode::eSourcePivot), KZelVector4(5, 6, 7)));
    EXPECT_TRUE(NearVector(limits.GetMin(Limits::eLimitRotation), KZelVector4(-10, -20, -30)));
    limits.SetDefault(Limits::eLimitScaling, KZelVector4(2, 3, 4, 0));
    EXPECT_TRUE(NearVector(limits.GetMax(Limits::eLimitScaling), KZelVector4(2, 3, 4)));

    mNode->SetRotationOrder(KZelNode::eSourcePivot, eEulerZYX);
    limits.SetRotationType(Limits::eRotationEuler);
    // Starts at the order that must be gone, so a getter that wrote nothing would fail the check.
    ERotationOrder order = eEulerZYX;
    mNode->GetRotationOrder(KZelNode::eSourcePivot, order);
    EXPECT_EQ(order, eEulerXYZ);
    limits.SetRotationType(Limits::eRotationSpheric);
    EXPECT_EQ(limits.GetRotationType(), Limits::eRotationSpheric);
    EXPECT_EQ(limits.GetRotationClampType(), Limits::eRotationClampSpheric);
    limits.SetRotationAxis(KZelVector4(0, 0, 45, 0));
    EXPECT_TRUE(NearVector(mNode->GetPostRotation(KZelNode::eSourcePivot), KZelVector4(0, 0, 45)));
    EXPECT_DOUBLE_EQ(limits.GetAxisLength(), 1.0);
}

TEST_F(LimitsUtilitiesTest, EndSitesAndEndPoints)
{
    Limits limits(&mNode->GetLimits());
    EXPECT_TRUE(NearVector(limits.GetEndSite(mNode), KZelVector4(0, 0, 0, 1)));
    KZelMesh* mesh = KZelMesh::Create(mScene, "mesh");
    mesh->InitControlPoints(3);
    // The three lengths are 1, 3 and 3. A tie keeps the earlier point, so (0, 3, 0) wins over (0,
    // 0, -3).
    mesh->SetControlPointAt(KZelVector4(1, 0, 0, 1), 0);
    mesh->SetControlPointAt(KZelVector4(0, 3, 0, 1), 1);
    mesh->SetControlPointAt(KZelVector4(0, 0, -3, 1), 2);
    mNode->SetNodeAttribute(mesh);
    EXPECT_TRUE(NearVector(limits.GetEndSite(mNode), KZelVector4(0, 3, 0))) << "the first of the longest";
    EXPECT_TRUE(NearVector(limits.GetEndPointTranslation(mNode), KZelVector4(0, 3, 0))) << "no child";

    KZelNode* bone = Bone("Bone");
    // Comes first and lies farther away, 9 against 2, yet is passed over because its parent is a
    // bone and also has a bone child.
    Node("Plain", bone, KZelVector4(0, 0, 9));
    Bone("Short", bone, KZelVector4(2, 0, 0));
    EXPECT_TRUE(NearVector(limits.GetEndPointTranslation(bone), KZelVector4(2, 0, 0))) << "a bone prefers bones";
    KZelNode* plain = Node("Alone");
    Bone("Far", plain, KZelVector4(0, 7, 0));
    EXPECT_TRUE(NearVector(limits.GetEndPointTranslation(plain), KZelVector4(0, 7, 0))) << "else any child";
}

TEST_F(LimitsUtilitiesTest, AutomaticLimitsPointAtTheEndPoint)
{
    Node("Tip", mNode, KZelVector4(0, 4, 0));
    mNode->LclScaling.Set(zelVectorTemplate3<double>(2, 2, 2));
    Limits limits(&mNode->GetLimits());
    // Turning the x axis onto the Tip at (0, 4, 0) takes 90 degrees about z, which gives both
    // pivot rotations. The axis length is the Tip's local distance, 4, unaffected by the scaling
    // of 2.
    limits.UpdateAutomatic(mNode);
    EXPECT_TRUE(NearVector(mNode->GetLimits().mTranslationLimits.GetLimitMin(), KZelVector4(1, 0, 0)));
    EXPECT_TRUE(NearVector(mNode->GetLimits().mScalingLimits.GetLimitMax(), KZelVector4(2, 2, 2)));
    EXPECT_TRUE(NearVector(mNode->GetPreRotation(KZelNode::eSourcePivot), KZelVector4(0, 0, 90)));
    EXPECT_TRUE(NearVector(mNode->GetPostRotation(KZelNode::eSourcePivot), KZelVector4(0, 0, 90)));
    EXPECT_DOUBLE_EQ(limits.GetAxisLength(), 4.0);
    ERotationOrder order = eSphericXYZ;
    mNode->GetRotationOrder(KZelNode::eSourcePivot, order);
    EXPECT_EQ(order, eEulerXYZ);

    KZelNode* top = Node("Top", nullptr, KZelVector4(3, 3, 3));
    // Detaches top from the scene root to get a node without a parent: its limit must not pick up
    // (3, 3, 3).
    mScene->GetRootNode()->RemoveChild(top);
    Limits topLimits(&top->GetLimits());
    topLimits.UpdateAutomatic(top);
    EXPECT_TRUE(NearVector(top->GetLimits().mTranslationLimits.GetLimitMin(), KZelVector4()))
        << "no parent: nothing changes";
    // An active limit is no longer automatic, so moving the node to (5, 5, 5) must leave the
    // minimum at (1, 0, 0).
    mNode->GetLimits().SetTranslationLimitActive(true);
    mNode->GetLimits().SetRotationLimitActive(true);
    mNode->GetLimits().SetScalingLimitActive(true);
    mNode->LclTranslation.Set(zelVectorTemplate3<double>(5, 5, 5));
    limits.UpdateAutomatic(mNode);
    EXPECT_TRUE(NearVector(mNode->GetLimits().mTranslationLimits.GetLimitMin(), KZelVector4(1, 0, 0)));
}
