/*
 * Checks evaluation of a curve node and the KFCurveNode tree it builds from its channels. Channels
 * with a curve lend that curve's function curve to the tree, and the others get one the tree side
 * owns, started from the channel's value. The tests therefore change, rebuild and release the
 * tree, or destroy a curve under it, and look at which curves survive. With quaternion
 * interpolation on, evaluation itself goes through this tree and builds it when needed.
 */
#include "evaluationfixture.h"

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kzelanimcurvekfcurve.h"

#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace zeltest {

namespace {

class CurveNodeTreeTest : public EvaluationTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // caught here before mNode is created in a scene that may not exist.
        ASSERT_NO_FATAL_FAILURE(EvaluationTest::SetUp());
        mNode = Node("cube", nullptr, 1.0, 2.0, 3.0);
        ASSERT_NE(mNode, nullptr);
    }

    /// The curve node of "Lcl Translation" with a curve on X only.
    KZelAnimCurveNode* TranslationWithX(KZelAnimCurve** x)
    {
        KZelAnimCurveNode* node = mNode->LclTranslation.GetCurveNode(mBase, true);
        *x = node ? node->CreateCurve("T", 0u) : nullptr;
        Keys(*x, {{KTime(0), 10.0f}, {KTime(100), 20.0f}});
        return node;
    }

    // Passes a null curve on as null, so a test can check the curve and its function curve in one
    // assertion.
    static KFCurve* FunctionCurveOf(KZelAnimCurve* curve) { return curve ? curve->GetKFCurve() : nullptr; }

    KZelNode* mNode = nullptr;
};

} // namespace

TEST_F(CurveNodeTreeTest, EvaluateReadsTheFirstCurveOrTheStaticValue)
{
    KZelAnimCurve* x = nullptr;
    KZelAnimCurveNode* node = TranslationWithX(&x);
    ASSERT_NE(node, nullptr);
    double values[3] = {-1.0, -1.0, -1.0};
    // Time 100 is X's last key, which holds 20; Y and Z have no curve.
    node->Evaluate(values, KTime(100));
    EXPECT_DOUBLE_EQ(values[0], 20.0);
    EXPECT_DOUBLE_EQ(values[1], 2.0) << "no curve: the channel's value";
    EXPECT_DOUBLE_EQ(values[2], 3.0);

    // A curve put in front is the one evaluated.
    KZelAnimCurve* front = KZelAnimCurve::Create(mScene, "front");
    Keys(front, {{KTime(0), -5.0f}});
    ASSERT_TRUE(node->ConnectToChannel(front, 0u, true));
    node->Evaluate(values, KTime(100));
    EXPECT_DOUBLE_EQ(values[0], -5.0);
    // A null result array is accepted and nothing is written.
    node->Evaluate(nullptr, KTime(0));
}

// A new curve has no keys yet, so its default value is what it yields. Taking over the channel's 2
// keeps the property from jumping when the curve is added.
TEST_F(CurveNodeTreeTest, CreateCurveStartsFromTheChannelValue)
{
    KZelAnimCurveNode* node = mNode->LclTranslation.GetCurveNode(mBase, true);
    ASSERT_NE(node, nullptr);
    KZelAnimCurve* y = node->CreateCurve("T", "Y");
    ASSERT_NE(FunctionCurveOf(y), nullptr);
    EXPECT_FLOAT_EQ(FunctionCurveOf(y)->GetValue(), 2.0f);
}

TEST_F(CurveNodeTreeTest, TheTreeOfATranslationLendsTheCurvesAndOwnsTheRest)
{
    KZelAnimCurve* x = nullptr;
    KZelAnimCurveNode* node = TranslationWithX(&x);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetKFCurveNode(true), nullptr) << "not built when asked not to";

    // Without the argument the tree is built on demand. It has one child per channel, in channel
    // order.
    KFCurveNode* tree = node->GetKFCurveNode();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetLayerType(), KFCurveNode::eLayerTypeAdd);
    ASSERT_EQ(tree->GetCount(), 3);
    const char* const names[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(tree->Get(i)->GetName(), names[i]);
    EXPECT_EQ(tree->Get(0)->FCurveGet(), FunctionCurveOf(x)) << "lent, not copied";
    KFCurve* ownedY = tree->Get(1)->FCurveGet();
    ASSERT_NE(ownedY, nullptr);
    EXPECT_FLOAT_EQ(ownedY->GetValue(), 2.0f) << "the channel's value";
    EXPECT_FLOAT_EQ(tree->Get(2)->FCurveGet()->GetValue(), 3.0f);

    // A key put on the owned curve goes with it: the next build makes a new, empty one, and
    // the lent curve keeps its keys.
    ASSERT_GE(ownedY->KeyAdd(KTime(50)), 0);
    // Building again refills the same root, so a pointer to the root stays good, while pointers to
    // owned curves from before, such as ownedY, do not.
    ASSERT_EQ(node->GetKFCurveNode(), tree);
    EXPECT_EQ(tree->Get(1)->FCurveGet()->KeyGetCount(), 0);
    EXPECT_EQ(tree->Get(0)->FCurveGet(), FunctionCurveOf(x));
    EXPECT_EQ(x->KeyGetCount(), 2);

    node->ReleaseKFCurveNode();
    EXPECT_EQ(node->GetKFCurveNode(true), nullptr);
    EXPECT_FLOAT_EQ(x->Evaluate(KTime(100)), 20.0f) << "the lent curve survives the tree";
}

TEST_F(CurveNodeTreeTest, ACurveWhoseOwnershipWasReleasedLeavesTheTreeAlive)
{
    KZelAnimCurve* x = nullptr;
    KZelAnimCurveNode* node = TranslationWithX(&x);
    ASSERT_NE(node, nullptr);
    KFCurveNode* tree = node->GetKFCurveNode();
    ASSERT_NE(tree, nullptr);
    KFCurve* taken = tree->Get(2)->FCurveGet();
    // From here on the curve of Z belongs to the caller and the release below must not delete it.
    // The two indices out of range are ignored.
    node->ReleaseOwnershipOfKFCurve(2);
    node->ReleaseOwnershipOfKFCurve(-1);
    node->ReleaseOwnershipOfKFCurve(9);
    node->ReleaseKFCurveNode();
    // Still the caller's to use and to destroy.
    EXPECT_EQ(taken->KeyAdd(KTime(0)), 0);
    taken->Destroy();
}

TEST_F(CurveNodeTreeTest, ACurveTheTreeMadeBeyondTheChannelsGoesWithIt)
{
    KZelAnimCurve* x = nullptr;
    KZelAnimCurveNode* node = TranslationWithX(&x);
    ASSERT_NE(node, nullptr);
    KFCurveNode* tree = node->GetKFCurveNode();
    ASSERT_NE(tree, nullptr);
    // A quaternion layer type gives three channels a fourth node, W, with a curve of its own.
    tree->SetLayerType(KFCurveNode::eLayerTypeQuat, nullptr);
    ASSERT_EQ(tree->GetCount(), 4);
    ASSERT_NE(tree->Get(3)->FCurveGet(), nullptr);

    ASSERT_EQ(node->GetKFCurveNode(), tree) << "built again over the same root";
    EXPECT_EQ(tree->Get(0)->FCurveGet(), FunctionCurveOf(x));
    // Adds W once more, so that the release, and not just the second build, has an extra curve to
    // deal with.
    tree->SetLayerType(KFCurveNode::eLayerTypeQuat, nullptr);
    node->ReleaseKFCurveNode();
    EXPECT_EQ(x->KeyGetCount(), 2) << "the lent curve stays";
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "W's curve goes with the tree";
#endif
}

TEST_F(CurveNodeTreeTest, SyncChannelsTakesTheDefaultValues)
{
    KZelAnimCurve* x = nullptr;
    KZelAnimCurveNode* node = TranslationWithX(&x);
    ASSERT_NE(node, nullptr);
    KFCurveNode* tree = node->GetKFCurveNode();
    ASSERT_NE(tree, nullptr);
    // Changes one lent and one owned curve, so both kinds are seen to flow back into the channels.
    FunctionCurveOf(x)->SetValue(-4.0f);
    tree->Get(2)->FCurveGet()->SetValue(9.0f);
    node->SyncChannelsWithKFCurve();
    double values[3];
    // The tree has to be gone before the values are read, to show that they were stored in the
    // channels and not merely still in the tree.
    node->ReleaseKFCurveNode();
    x->KeyClear();
    node->Evaluate(values, KTime(0));
    EXPECT_DOUBLE_EQ(values[1], 2.0);
    EXPECT_DOUBLE_EQ(values[2], 9.0) << "from the tree's own curve";
    // X still has a curve, which evaluation would read in place of the channel, so the channel's
    // value is read directly.
    double channelX = 0.0;
    ASSERT_TRUE(node->FindProperty("d").GetChild().Get(&channelX, eZelTypeDouble));
    EXPECT_DOUBLE_EQ(channelX, -4.0) << "from the lent curve";
}

TEST_F(CurveNodeTreeTest, QuaternionModeEvaluatesThroughTheTree)
{
    KZelAnimCurveNode* node = Animate(mNode->LclRotation, mBase, {0.0, 0.0, 0.0});
    ASSERT_NE(node, nullptr);
    // A turn about X and one about Z between two keys: per channel the angles interpolate
    // on their own; as rotations they do not.
    Keys(node->GetCurve(0u), {{KTime(100), 90.0f}});
    Keys(node->GetCurve(2u), {{KTime(100), 90.0f}});
    // Taken before the mode is changed, as the per-channel result to compare with.
    double perChannel[3];
    node->Evaluate(perChannel, KTime(50));

    ASSERT_FALSE(node->SetQuaternionInterpolation(5));
    ASSERT_TRUE(node->SetQuaternionInterpolation(KFCurveNode::eQuatInterpSlerp));
    double quaternion[3];
    node->Evaluate(quaternion, KTime(50));
    // Passing true only asks for an existing tree, so a result other than null proves that
    // Evaluate built it.
    KFCurveNode* tree = node->GetKFCurveNode(true);
    ASSERT_NE(tree, nullptr) << "built by the evaluation";
    EXPECT_EQ(tree->GetUseQuaternion(), KFCurveNode::eQuatInterpSlerp);
    std::vector<double> direct(16, 0.0);
    tree->GeneralEvaluate(direct.data(), KTime(50), nullptr, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(quaternion[i], direct[static_cast<size_t>(i)]) << i;
    EXPECT_GT(std::fabs(quaternion[1] - perChannel[1]), 1.0) << "the turn leaves the plane of the keys";

    // No new evaluation is needed: setting the mode on the node updates the tree that is already
    // there.
    node->SetQuaternionInterpolation(KFCurveNode::eQuatInterpOff);
    EXPECT_EQ(tree->GetUseQuaternion(), KFCurveNode::eQuatInterpOff) << "the tree follows the mode";
}

// The tree borrows the curves' function curves; a curve destroyed under it must not be read.
TEST_F(CurveNodeTreeTest, ATreeWhoseCurveWasDestroyedIsBuiltAgain)
{
    KZelAnimCurveNode* node = Animate(mNode->LclRotation, mBase, {30.0, 0.0, 0.0});
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->SetQuaternionInterpolation(KFCurveNode::eQuatInterpSlerp));
    double values[3];
    node->Evaluate(values, KTime(0));
    EXPECT_NEAR(values[0], 30.0, 1e-4);

    // The tree built by the evaluation above still refers to this curve's function curve, so the
    // next evaluation has to notice the loss and build the tree again.
    node->GetCurve(0u)->Destroy();
    node->Evaluate(values, KTime(0));
    EXPECT_NEAR(values[0], 0.0, 1e-9) << "the channel's static value";
    // The rebuilt tree has a curve of its own for X by now, and it must give way to the new one:
    // 45 is expected, not 0.
    KZelAnimCurve* replacement = node->CreateCurve("R", 0u);
    Keys(replacement, {{KTime(0), 45.0f}});
    node->Evaluate(values, KTime(0));
    EXPECT_NEAR(values[0], 45.0, 1e-4);

    // Destroyed with its tree, the node leaves the curves it borrowed.
    node->Destroy();
    EXPECT_FLOAT_EQ(replacement->Evaluate(KTime(0)), 45.0f);
}

} // namespace zeltest
