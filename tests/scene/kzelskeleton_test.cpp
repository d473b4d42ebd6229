/*
 * Checks how a skeleton's type steers its colour, how Reset and Copy change its state, and when a
 * joint counts as a skeleton root. The fixture's helpers make a skeleton with an explicitly set
 * type, read the not-savable flag of its Color property and compare colours channel by channel. A
 * type change is judged from three sides: that flag, the return value of SetLimbNodeColor and the
 * IsSet answers.
 */
#include "../support/managerfixture.h"

#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelskeleton.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0;

namespace {

class SkeletonTest : public zeltest::ManagerTest
{
protected:
    // Setting the type also turns on GetSkeletonTypeIsSet, even when the type is eSkeletonRoot.
    // Tests that need an untouched type call KZelSkeleton::Create directly instead.
    KZelSkeleton* Skeleton(KZelSkeleton::ESkeletonType type)
    {
        KZelSkeleton* skeleton = KZelSkeleton::Create(mManager, "skeleton");
        skeleton->SetSkeletonType(type);
        return skeleton;
    }
    static bool Savable(const KZelSkeleton* skeleton)
    {
        return !skeleton->Color.GetFlag(ZelPropertyFlags::eZelNotSavable);
    }
    // Compares without tolerance, so a colour must come back with the very doubles that were
    // handed in.
    static void ExpectColor(const KZelColor& color, double r, double g, double b, double a)
    {
        EXPECT_EQ(color[0], r);
        EXPECT_EQ(color[1], g);
        EXPECT_EQ(color[2], b);
        EXPECT_EQ(color[3], a);
    }
};

} // namespace

TEST_F(SkeletonTest, ANewSkeletonIsARootThatDoesNotStoreItsColour)
{
    KZelSkeleton* skeleton = KZelSkeleton::Create(mManager, "skeleton");
    EXPECT_EQ(skeleton->GetSkeletonType(), KZelSkeleton::eSkeletonRoot);
    EXPECT_FALSE(skeleton->GetSkeletonTypeIsSet());
    EXPECT_FALSE(skeleton->GetLimbNodeColorIsSet());
    EXPECT_FALSE(Savable(skeleton));
    ExpectColor(skeleton->GetLimbNodeColor(), 0.8, 0.8, 0.8, 1.0);
    // The expected values come from the object's own default getters here; the reset test pins the
    // literal numbers, 100 and 1.
    EXPECT_EQ(skeleton->Size.Get(), skeleton->GetLimbNodeSizeDefaultValue());
    EXPECT_EQ(skeleton->LimbLength.Get(), skeleton->GetLimbLengthDefaultValue());
}

TEST_F(SkeletonTest, OnlyLimbsAndLimbNodesStoreAndTakeAColour)
{
    struct Case
    {
        KZelSkeleton::ESkeletonType mType;
        bool mLimbColor;
    } const cases[] = {
        {KZelSkeleton::eSkeletonRoot, false},
        {KZelSkeleton::eSkeletonLimb, true},
        {KZelSkeleton::eSkeletonLimbNode, true},
        {KZelSkeleton::eSkeletonEffector, false},
    };
    for (const Case& c : cases) {
        // A failure inside the loop then names its row by the numeric value of the type.
        SCOPED_TRACE(c.mType);
        KZelSkeleton* skeleton = Skeleton(c.mType);
        EXPECT_TRUE(skeleton->GetSkeletonTypeIsSet());
        EXPECT_EQ(Savable(skeleton), c.mLimbColor);
        // The setter reports a refusal instead of silently ignoring it. The alpha handed in is 0.4
        // but reads back as 1.0 below, so only red, green and blue are kept; after a refusal the
        // 0.8 grey stays.
        EXPECT_EQ(skeleton->SetLimbNodeColor(KZelColor(0.1, 0.2, 0.3, 0.4)), c.mLimbColor);
        EXPECT_EQ(skeleton->GetLimbNodeColorIsSet(), c.mLimbColor);
        if (c.mLimbColor)
            ExpectColor(skeleton->GetLimbNodeColor(), 0.1, 0.2, 0.3, 1.0);
        else
            ExpectColor(skeleton->GetLimbNodeColor(), 0.8, 0.8, 0.8, 1.0);
    }
    // Back to a root: the colour is no longer stored.
    KZelSkeleton* skeleton = Skeleton(KZelSkeleton::eSkeletonLimbNode);
    skeleton->SetSkeletonType(KZelSkeleton::eSkeletonRoot);
    EXPECT_FALSE(Savable(skeleton));
}

TEST_F(SkeletonTest, AnUnknownTypeIsKeptButNamesNothing)
{
    // The value is stored as given and not replaced by a root. For the colour it then behaves like
    // a root or an effector: not savable and not settable.
    KZelSkeleton* skeleton = Skeleton(static_cast<KZelSkeleton::ESkeletonType>(7));
    EXPECT_EQ(skeleton->GetSkeletonType(), 7);
    EXPECT_STREQ(skeleton->GetTypeName(), "");
    EXPECT_EQ(skeleton->GetTypeFlags().GetCount(), 0);
    EXPECT_FALSE(Savable(skeleton));
    EXPECT_FALSE(skeleton->SetLimbNodeColor(KZelColor(0.1, 0.2, 0.3)));
}

TEST_F(SkeletonTest, ResetBringsBackARootWithDefaultValues)
{
    // A limb accepts a colour, so Reset has a set type, a set colour and two changed sizes to
    // undo.
    KZelSkeleton* skeleton = Skeleton(KZelSkeleton::eSkeletonLimb);
    skeleton->SetLimbNodeColor(KZelColor(0.1, 0.2, 0.3));
    skeleton->Size.Set(5.0);
    skeleton->LimbLength.Set(7.0);
    skeleton->Reset();
    EXPECT_EQ(skeleton->GetSkeletonType(), KZelSkeleton::eSkeletonRoot);
    EXPECT_FALSE(skeleton->GetSkeletonTypeIsSet());
    EXPECT_FALSE(skeleton->GetLimbNodeColorIsSet());
    EXPECT_FALSE(Savable(skeleton));
    ExpectColor(skeleton->GetLimbNodeColor(), 0.8, 0.8, 0.8, 1.0);
    EXPECT_EQ(skeleton->Size.Get(), 100.0);
    EXPECT_EQ(skeleton->LimbLength.Get(), 1.0);
}

// A root has no node, no parent, or a parent that is no joint; the type plays no part.
TEST_F(SkeletonTest, IsSkeletonRootLooksAtTheParentOfTheFirstNode)
{
    // The answer needs a node to look at, so a skeleton that no node holds is false even with the
    // root type.
    KZelSkeleton* loose = Skeleton(KZelSkeleton::eSkeletonRoot);
    EXPECT_FALSE(loose->IsSkeletonRoot()) << "held by no node";

    KZelNode* top = KZelNode::Create(mManager, "top");
    KZelSkeleton* topJoint = Skeleton(KZelSkeleton::eSkeletonLimbNode);
    top->SetNodeAttribute(topJoint);
    EXPECT_TRUE(topJoint->IsSkeletonRoot()) << "a node without parent, whatever the type";

    KZelNode* child = KZelNode::Create(mManager, "child");
    top->AddChild(child);
    // The types are deliberately the wrong way round: the parent joint is a limb node and the
    // child has the root type, so an answer taken from the type would fail here.
    KZelSkeleton* childJoint = Skeleton(KZelSkeleton::eSkeletonRoot);
    child->SetNodeAttribute(childJoint);
    EXPECT_FALSE(childJoint->IsSkeletonRoot()) << "the parent is a joint, even for a root type";

    // This parent exists but its attribute is a null, so the joint below it starts a skeleton.
    // Checking only for a missing parent would get this case wrong.
    KZelNode* holder = KZelNode::Create(mManager, "holder");
    holder->SetNodeAttribute(KZelNull::Create(mManager, "null"));
    KZelNode* underNull = KZelNode::Create(mManager, "underNull");
    holder->AddChild(underNull);
    KZelSkeleton* underNullJoint = Skeleton(KZelSkeleton::eSkeletonLimb);
    underNull->SetNodeAttribute(underNullJoint);
    EXPECT_TRUE(underNullJoint->IsSkeletonRoot()) << "the parent carries no skeleton";
}

TEST_F(SkeletonTest, CopyTakesTheTypeAndMarksItSet)
{
    KZelSkeleton* limbNode = Skeleton(KZelSkeleton::eSkeletonLimbNode);
    limbNode->SetLimbNodeColor(KZelColor(0.1, 0.2, 0.3));
    limbNode->Size.Set(12.0);
    // The target starts as an effector, which refuses colours, so a savable, set colour afterwards
    // shows that the type and the state tied to it came across.
    KZelSkeleton* copy = Skeleton(KZelSkeleton::eSkeletonEffector);
    copy->Copy(*limbNode);
    EXPECT_EQ(copy->GetSkeletonType(), KZelSkeleton::eSkeletonLimbNode);
    EXPECT_TRUE(copy->GetSkeletonTypeIsSet());
    EXPECT_TRUE(copy->GetLimbNodeColorIsSet());
    EXPECT_TRUE(Savable(copy));
    ExpectColor(copy->GetLimbNodeColor(), 0.1, 0.2, 0.3, 1.0);
    EXPECT_EQ(copy->Size.Get(), 12.0);

    // This source has no colour set, while the target still holds one from the first copy, so the
    // flag has to go back to false.
    KZelSkeleton* limb = Skeleton(KZelSkeleton::eSkeletonLimb);
    limb->LimbLength.Set(4.0);
    copy->Copy(*limb);
    EXPECT_EQ(copy->LimbLength.Get(), 4.0);
    EXPECT_FALSE(copy->GetLimbNodeColorIsSet()) << "the flags follow the source";

    // A source whose type was never set still gives a copy whose type counts as set.
    KZelSkeleton* root = KZelSkeleton::Create(mManager, "root");
    // Written through the property because SetLimbNodeColor refuses on a root. The copy must carry
    // this value even though neither side counts its colour as savable.
    root->Color.Set(zelVectorTemplate3<double>(0.5, 0.5, 0.5));
    copy->Copy(*root);
    EXPECT_EQ(copy->GetSkeletonType(), KZelSkeleton::eSkeletonRoot);
    EXPECT_TRUE(copy->GetSkeletonTypeIsSet());
    EXPECT_FALSE(root->GetSkeletonTypeIsSet());
    EXPECT_FALSE(Savable(copy));
    ExpectColor(copy->GetLimbNodeColor(), 0.5, 0.5, 0.5, 1.0);

    // Not a skeleton: nothing happens.
    copy->Copy(*KZelNull::Create(mManager, "null"));
    EXPECT_EQ(copy->GetSkeletonType(), KZelSkeleton::eSkeletonRoot);
    ExpectColor(copy->GetLimbNodeColor(), 0.5, 0.5, 0.5, 1.0);
}
