// A node as a whole: its copy, its type, the span of its animation and its evaluation.

#include "../support/managerfixture.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Gives a test a scene of its own in the manager that the base fixture prepares. Node hangs what
// it creates under that scene, so evaluation and animation lookups have a scene to work from; a
// test that wants the opposite case calls KZelNode::Create on mManager instead.
class NodeEvaluationTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function alone. The wrapper makes
        // this one return too, before mManager is used to create the scene.
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }
    void TearDown() override
    {
        // The scene was created in mManager, so it has to go while the base fixture still keeps
        // the manager up.
        mScene->Destroy();
        zeltest::ManagerTest::TearDown();
    }

    // A null parent means the scene's root node, so a node from here belongs to the scene's
    // hierarchy either way. The check is an EXPECT because ASSERT macros need a function returning
    // void.
    KZelNode* Node(const char* name, KZelNode* parent = nullptr)
    {
        KZelNode* node = KZelNode::Create(mScene, name);
        EXPECT_NE(node, nullptr);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }
    /// A curve on the property's first channel on the layer, keyed at each time.
    static void Animate(KZelProperty& property, KZelAnimLayer* layer, std::initializer_list<KTime> times)
    {
        // Passing true has the curve node made for a property that was not animated on this layer
        // yet.
        KZelAnimCurveNode* node = property.GetCurveNode(layer, true);
        ASSERT_NE(node, nullptr);
        // Channel 0 is enough: the interval tests look at key times, so the keys are added without
        // values.
        KZelAnimCurve* curve = node->CreateCurve(node->GetName(), 0u);
        ASSERT_NE(curve, nullptr);
        for (KTime time : times)
            curve->KeyAdd(time);
    }
    // Copies the list into a vector of strings, so that EXPECT_EQ compares the texts in order and
    // prints both sides when they differ.
    static std::vector<std::string> Flags(const KStringList& list)
    {
        std::vector<std::string> flags;
        for (int i = 0; i < list.GetCount(); ++i)
            flags.push_back(list.GetStringAt(i));
        return flags;
    }

    KZelScene* mScene = nullptr;
};

/// (infinite, minus infinite): widened by any interval.
KTimeSpan EmptySpan() { return KTimeSpan(kTimeInfinite, KTime(-std::numeric_limits<int64_t>::max())); }

} // namespace

// A node without attributes calls itself "Null". Once the bone is added, as the first attribute
// and so the default one, both the type name and the flags come from it.
TEST_F(NodeEvaluationTest, TheTypeIsTheDefaultAttributes)
{
    KZelNode* node = Node("node");
    EXPECT_STREQ(node->GetTypeName(), "Null");
    EXPECT_EQ(Flags(node->GetTypeFlags()), std::vector<std::string>{"Null"});
    KZelSkeleton* bone = KZelSkeleton::Create(mScene, "bone");
    // The type is set before the bone is attached, and the name expected afterwards, "LimbNode",
    // is that of this skeleton type rather than of skeletons in general.
    bone->SetSkeletonType(KZelSkeleton::eSkeletonLimbNode);
    node->AddNodeAttribute(bone);
    EXPECT_STREQ(node->GetTypeName(), "LimbNode");
    EXPECT_EQ(Flags(node->GetTypeFlags()), Flags(bone->GetTypeFlags()));
}

// The source gets a recognisable value in many kinds of setting, and the copy is then read back
// setting by setting. A setting newly added to Copy needs a line in both halves.
TEST_F(NodeEvaluationTest, CopyTakesTheSettingsAttributesAndValues)
{
    KZelNode* source = Node("source");
    KZelNode* target = Node("target");
    KZelNode* up = Node("up");
    source->SetTarget(target);
    source->SetTargetUp(up);
    source->SetPostTargetRotation(KZelVector4(1, 2, 3));
    source->Visibility.Set(0.25);
    source->SetShadingMode(KZelNode::eWireFrame);
    source->SetRotationPivot(KZelNode::eSourcePivot, KZelVector4(1, 0, 0, 0));
    source->SetPreRotation(KZelNode::eDestinationPivot, KZelVector4(0, 45, 0, 0));
    source->GetLimits().mScalingLimits.SetLimitMax(KZelVector4(9, 9, 9, 0));
    source->SetCullingMode(KZelNode::eCullingOnCW);
    source->AddNodeAttribute(KZelMarker::Create(mScene, "marker"));
    source->AddNodeAttribute(KZelNull::Create(mScene, "null"));
    // Index 1 makes the null the default although the marker was added first. Were the index lost
    // in the copy, GetNodeAttribute would return the marker and the class check below would fail.
    source->SetDefaultNodeAttributeIndex(1);

    KZelNode* copy = Node("copy");
    KZelNode* otherUp = Node("otherUp");
    // The copy gets an up node of its own, so the test can tell an up node left alone (otherUp)
    // from one overwritten (up) or cleared (null).
    copy->SetTargetUp(otherUp);
    KZelObject& answer = copy->Copy(*source);
    EXPECT_EQ(&answer, copy);
    EXPECT_STREQ(copy->GetName(), "source");
    ASSERT_EQ(copy->GetNodeAttributeCount(), 2);
    EXPECT_NE(copy->GetNodeAttributeByIndex(0), source->GetNodeAttributeByIndex(0)) << "clones";
    EXPECT_TRUE(copy->GetNodeAttributeByIndex(0)->Is(KZelMarker::ClassId)) << "in the source's order";
    EXPECT_TRUE(copy->GetNodeAttribute()->Is(KZelNull::ClassId)) << "the default follows";
    EXPECT_EQ(copy->Visibility.Get(), 0.25) << "exactly";
    EXPECT_EQ(copy->GetTarget(), target);
    EXPECT_EQ(copy->GetTargetUp(), otherUp) << "the up node is not copied";
    EXPECT_EQ(copy->GetPostTargetRotation()[2], 3.0);
    EXPECT_EQ(copy->GetShadingMode(), KZelNode::eWireFrame);
    EXPECT_EQ(copy->GetRotationPivot(KZelNode::eSourcePivot)[0], 1.0);
    EXPECT_EQ(copy->GetPreRotation(KZelNode::eDestinationPivot)[1], 45.0);
    EXPECT_EQ(copy->GetLimits().mScalingLimits.GetLimitMax()[0], 9.0);
    EXPECT_EQ(copy->GetCullingMode(), KZelNode::eCullingOnCW);
    EXPECT_EQ(copy->GetChildCount(), 0);

    // From itself or another class: nothing.
    EXPECT_EQ(&copy->Copy(*copy), copy);
    // A KZelNull is no KZelNode, so Copy must return its target untouched. The name would show a
    // slip: it has to stay "source", not become "stranger".
    KZelNull* stranger = KZelNull::Create(mScene, "stranger");
    EXPECT_EQ(&copy->Copy(*stranger), copy);
    EXPECT_STREQ(copy->GetName(), "source");
}

// The attribute a copy replaces dies with it unless another node holds it too.
TEST_F(NodeEvaluationTest, CopyDestroysAReplacedAttributeNoOtherNodeHolds)
{
    // Sets up both cases: instanced is held by two nodes, shared and source, while own is held by
    // alone. The manager's object count then tells clones from destroyed attributes.
    KZelNode* source = Node("source");
    KZelNode* shared = Node("shared");
    KZelNode* alone = Node("alone");
    KZelNull* instanced = KZelNull::Create(mScene, "instanced");
    KZelNull* own = KZelNull::Create(mScene, "own");
    shared->AddNodeAttribute(instanced);
    source->AddNodeAttribute(instanced);
    alone->AddNodeAttribute(own);
    // The baseline is taken after the nodes and attributes exist, so later differences come from
    // the two copies alone.
    const int objects = mManager->GetObjectCount();

    // source lets go of instanced, which shared still holds, and receives a clone of own: one
    // object more, none fewer. The clone has one node; had own itself been attached, it would have
    // two, alone and source.
    source->Copy(*alone);
    EXPECT_EQ(source->GetNodeAttribute()->GetDstObjectCount(KZelNode::ClassId), 1) << "a clone";
    EXPECT_EQ(shared->GetNodeAttribute(), instanced) << "still held by the other node";
    EXPECT_EQ(instanced->GetNodeCount(), 1);
    EXPECT_EQ(mManager->GetObjectCount(), objects + 1) << "a clone, nothing destroyed";
    // Here the replaced attribute has no other holder. The clone of instanced adds one and the end
    // of own takes one away, so the count stays at objects + 1; a leaked own would give objects +
    // 2.
    alone->Copy(*shared);
    EXPECT_EQ(mManager->GetObjectCount(), objects + 1) << "a clone, and the attribute alone held is gone";
}

TEST_F(NodeEvaluationTest, OutsideASceneTheEvaluationIsNeutral)
{
    // Created in the manager and added to no scene, so there is no evaluator to ask. The local
    // values set next must not show in the results.
    KZelNode* loose = KZelNode::Create(mManager, "loose");
    ASSERT_NE(loose, nullptr);
    loose->LclTranslation.Set(zelVectorTemplate3<double>(1.0, 2.0, 3.0));
    loose->LclScaling.Set(zelVectorTemplate3<double>(2.0, 2.0, 2.0));
    EXPECT_EQ(loose->EvaluateGlobalTransform(), KZelXMatrix());
    EXPECT_EQ(loose->EvaluateLocalTransform(KTime(5)), KZelXMatrix());
    // The neutral vector is zero in its four components, for scaling as well: a caller must not
    // expect 1 there.
    for (const KZelVector4& v : {loose->EvaluateLocalTranslation(), loose->EvaluateLocalRotation(),
                                 loose->EvaluateLocalScaling()}) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(v[i], 0.0);
    }

    // In a scene the scene's evaluator answers.
    KZelNode* placed = Node("placed");
    placed->LclScaling.Set(zelVectorTemplate3<double>(2.0, 2.0, 2.0));
    EXPECT_EQ(placed->EvaluateLocalScaling()[0], 2.0);
    EXPECT_EQ(placed->EvaluateGlobalTransform().GetS()[1], 2.0);
    // loose belongs to no scene, so destroying the scene in TearDown would not reach it.
    loose->Destroy();
}

// Puts keys on two layers and on a second attribute, with ranges that differ, so the resulting
// span tells which of them were counted.
TEST_F(NodeEvaluationTest, TheAnimationIntervalCoversTheSubtreeOnOneLayer)
{
    KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Take 001");
    KZelAnimLayer* base = KZelAnimLayer::Create(stack, "BaseLayer");
    KZelAnimLayer* other = KZelAnimLayer::Create(stack, "other");
    KZelNode* grandparent = Node("grandparent");
    KZelNode* parent = Node("parent", grandparent);
    KZelNode* grandchild = Node("grandchild", parent);
    // The start lies at infinity and the stop at minus infinity, so the first interval found
    // replaces both ends. A failed call must leave the span exactly like this.
    KTimeSpan span = EmptySpan();
    EXPECT_FALSE(grandparent->GetAnimationInterval(span)) << "nothing animated";
    EXPECT_EQ(span, EmptySpan());

    Animate(grandchild->LclTranslation, base, {KTime(10), KTime(20)});
    Animate(parent->LclRotation, other, {KTime(-50), KTime(50)});
    // A second attribute is not looked at; the default one is.
    KZelMarker* second = KZelMarker::Create(mScene, "second");
    // The null is added first and so becomes the default attribute; the marker is the second one,
    // and its keys at -100 and 100 must not count.
    grandchild->AddNodeAttribute(KZelNull::Create(mScene, "default"));
    grandchild->AddNodeAttribute(second);
    KZelProperty look = KZelProperty::Create(second, DTDouble, "Look");
    look.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    Animate(look, base, {KTime(-100), KTime(100)});

    // Without a stack or layer given, the scene's one stack and its first layer are used: the
    // grandchild's 10 to 20 counts, the parent's -50 to 50 on the other layer does not.
    ASSERT_TRUE(grandparent->GetAnimationInterval(span));
    EXPECT_EQ(span, KTimeSpan(10, 20));
    EXPECT_TRUE(grandparent->GetAnimationInterval(span, stack, 1));
    EXPECT_EQ(span, KTimeSpan(-50, 50));

    // The result is joined to what the caller passes in: 0 to 0 widened by 10 to 20 gives 0 to 20,
    // where a plain overwrite would give 10 to 20.
    KTime start(0), stop(0);
    EXPECT_TRUE(grandchild->GetAnimationInterval(start, stop));
    EXPECT_EQ(KTimeSpan(start, stop), KTimeSpan(0, 20)) << "the caller's span widened";
    // The stack has layers 0 and 1. Index 2 fails and must leave start and stop as they were.
    EXPECT_FALSE(grandchild->GetAnimationInterval(start, stop, stack, 2)) << "no such layer";
    EXPECT_EQ(KTimeSpan(start, stop), KTimeSpan(0, 20));

    KZelNode* loose = KZelNode::Create(mManager, "loose");
    EXPECT_FALSE(loose->GetAnimationInterval(span)) << "no scene, no stack";
    loose->Destroy();
}

// Changes the parent's properties between evaluations of the child, so a global transform
// remembered from before the change would be caught.
TEST_F(NodeEvaluationTest, TheEvaluationFollowsThePropertiesAndTheHierarchy)
{
    KZelNode* parent = Node("parent");
    KZelNode* child = Node("child", parent);
    parent->LclTranslation.Set(zelVectorTemplate3<double>(0.0, 5.0, 0.0));
    child->LclTranslation.Set(zelVectorTemplate3<double>(1.0, 0.0, 0.0));
    EXPECT_EQ(child->EvaluateGlobalTransform().GetT()[1], 5.0);
    parent->LclRotation.Set(zelVectorTemplate3<double>(0.0, 0.0, 90.0));
    // The child's offset (1, 0, 0) turned by 90 degrees about Z becomes (0, 1, 0); with the
    // parent's (0, 5, 0) that makes (0, 6, 0). The cosine of 90 degrees is not exactly zero in
    // floating point, hence the tolerance.
    const KZelVector4 moved = child->EvaluateGlobalTransform().GetT();
    EXPECT_NEAR(moved[0], 0.0, 1e-12);
    EXPECT_NEAR(moved[1], 6.0, 1e-12) << "the parent's turn reached the child";
    EXPECT_EQ(child->EvaluateLocalTranslation()[0], 1.0);
}
