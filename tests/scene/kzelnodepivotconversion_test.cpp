// Animation re-expressed for the other pivot set, and pivots baked into the curves.

#include "skinnedscenefixture.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimevaluator.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelmesh.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

const auto kSource = KZelNode::eSourcePivot;
const auto kDestination = KZelNode::eDestinationPivot;

// KTime's constructor takes raw time units, so key times given in seconds have to go through
// SetSecondDouble.
KTime Seconds(double seconds)
{
    KTime time;
    time.SetSecondDouble(seconds);
    return time;
}

// EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so this suits results of
// plain arithmetic; the tests that turn angles use EXPECT_NEAR. The fourth component is not
// compared.
void ExpectXYZ(const KZelVector4& v, double x, double y, double z)
{
    EXPECT_DOUBLE_EQ(v[0], x);
    EXPECT_DOUBLE_EQ(v[1], y);
    EXPECT_DOUBLE_EQ(v[2], z);
}

// Adds curves to the scene, nodes and skins of the base fixture. Animate writes to the layer held
// in mLayer unless another is passed, and Values reads the keys back, so a test can state the
// effect of a conversion as a list of numbers.
class PivotConversionTest : public zeltest::SkinnedSceneTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::SkinnedSceneTest::SetUp());
        mLayer = Layer();
        ASSERT_NE(mLayer, nullptr);
    }

    /// A curve on one channel of the property on the base layer, keyed (seconds, value).
    KZelAnimCurve* Animate(KZelProperty& property, unsigned int channel,
                           std::initializer_list<std::pair<double, float>> keys, KZelAnimLayer* layer = nullptr)
    {
        // Without a layer argument the curve goes on the base layer taken in SetUp; a test with a
        // second take passes that take's layer.
        KZelAnimCurveNode* node = property.GetCurveNode(layer ? layer : mLayer, true);
        EXPECT_NE(node, nullptr);
        KZelAnimCurve* curve = node->CreateCurve(node->GetName(), channel);
        EXPECT_NE(curve, nullptr);
        for (const auto& key : keys) {
            // KeyAdd returns the index at which the key landed, and KeySet then fills that same
            // key. Keys may therefore be listed in any order of time.
            const int index = curve->KeyAdd(Seconds(key.first));
            // Linear keys keep the values between two keys on a straight line, so the motion
            // between them is known as well.
            curve->KeySet(index, Seconds(key.first), key.second, KZelAnimCurveDef::eKeyLinear,
                          KZelAnimCurveDef::eSlopeAuto, 0, 0, KZelAnimCurveDef::eWeightOff, 0.3333f, 0.3333f, 0, 0);
        }
        return curve;
    }
    // A null curve gives an empty list, so a missing curve shows up as a failed comparison instead
    // of a crash.
    static std::vector<float> Values(KZelAnimCurve* curve)
    {
        std::vector<float> values;
        for (int i = 0; curve && i < curve->KeyGetCount(); ++i)
            values.push_back(curve->KeyGetValue(i));
        return values;
    }

    KZelAnimLayer* mLayer = nullptr;
};

} // namespace

// Pre- and post-rotation are set while both sets are in their initial, inactive state, so the
// conversion must ignore them. The translation keys stay as they were.
TEST_F(PivotConversionTest, InactiveSetsChangeNothing)
{
    KZelNode* node = Node("node");
    KZelAnimCurve* x = Animate(node->LclTranslation, 0, {{0, 1.5f}, {1, 2.5f}});
    node->SetPreRotation(kSource, KZelVector4(10, 20, 30));
    node->SetPostRotation(kDestination, KZelVector4(5, 0, 0));
    node->ConvertPivotAnimation(kDestination, 30.0, false);
    EXPECT_EQ(Values(x), (std::vector<float>{1.5f, 2.5f}));
    // Passing false asks for an existing curve node without making one; with true the lookup would
    // create what it is meant to find.
    KZelAnimCurveNode* rotation = node->LclRotation.GetCurveNode(false, nullptr);
    ASSERT_NE(rotation, nullptr) << "the transform curve nodes are made";
    EXPECT_EQ(rotation->GetCurve(0u), nullptr) << "the converter did not run";
}

// Runs four combinations of active and inactive sets through both conversions. The shift is the
// source value minus the destination value, where an inactive set counts as zero: with both
// active, 1 - 0.25 = 0.75.
TEST_F(PivotConversionTest, OnlyActiveSetsContributeTheirPivotsAndOffsets)
{
    // Source 1 and destination 0.25 on the X axis: the shift is what the active sets leave.
    struct Case
    {
        bool mSourceActive;
        bool mDestinationActive;
        float mShift;
    } cases[] = {{false, false, 0.0f}, {true, false, 1.0f}, {false, true, -0.25f}, {true, true, 0.75f}};
    // Turns a case's flag into the pivot state, so both nodes can be set up from the same table
    // row.
    const auto state = [](bool active) { return active ? KZelNode::ePivotActive : KZelNode::ePivotInactive; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "source " << c.mSourceActive << ", destination " << c.mDestinationActive);
        // A rotation pivot shifts the translation of ConvertPivotAnimation; the per-take
        // conversion shifts it by the rotation offset.
        KZelNode* pivoted = Node("pivoted");
        KZelNode* offset = Node("offset");
        KZelAnimCurve* pivotedX = Animate(pivoted->LclTranslation, 0, {{0, 1}, {1, 2}});
        KZelAnimCurve* offsetX = Animate(offset->LclTranslation, 0, {{0, 1}, {1, 2}});
        for (KZelNode* node : {pivoted, offset}) {
            node->SetPivotState(kSource, state(c.mSourceActive));
            node->SetPivotState(kDestination, state(c.mDestinationActive));
        }
        // The two nodes carry the same numbers in different fields, a rotation pivot here and a
        // rotation offset below, because the two conversions draw their shift from different
        // fields.
        pivoted->SetRotationPivot(kSource, KZelVector4(1, 0, 0));
        pivoted->SetRotationPivot(kDestination, KZelVector4(0.25, 0, 0));
        offset->SetRotationOffset(kSource, KZelVector4(1, 0, 0));
        offset->SetRotationOffset(kDestination, KZelVector4(0.25, 0, 0));

        pivoted->ConvertPivotAnimation(kDestination, 30.0, false);
        offset->ConvertPivotAnimationRecursive(nullptr, kDestination, 30.0, false);
        // The values and shifts are sums of quarters, which a float holds exactly, so the lists
        // can be compared without a tolerance.
        EXPECT_EQ(Values(pivotedX), (std::vector<float>{1 + c.mShift, 2 + c.mShift}));
        EXPECT_EQ(Values(offsetX), (std::vector<float>{1 + c.mShift, 2 + c.mShift}));
        // The static value began at 0 and must have moved by the same shift as the keys, so the
        // node is also in the right place where no curve applies.
        EXPECT_EQ(offset->LclTranslation.Get()[0], c.mShift);
    }
}

// The pivot (1, 0, 0) must move the X curve and leave Y alone. A second node has a curve node
// without curves, where the shift has only the channel's own value to go to.
TEST_F(PivotConversionTest, ASourceRotationPivotRaisesTheTranslation)
{
    KZelNode* keyed = Node("keyed");
    KZelAnimCurve* x = Animate(keyed->LclTranslation, 0, {{0, 0.1f}, {1, -3.0f}});
    KZelAnimCurve* y = Animate(keyed->LclTranslation, 1, {{0, 0.1f}});
    KZelNode* still = Node("still");
    // Makes the curve node but no curve in it.
    KZelAnimCurveNode* stillNode = still->LclTranslation.GetCurveNode(mLayer, true);
    ASSERT_NE(stillNode, nullptr);
    for (KZelNode* node : {keyed, still}) {
        node->SetPivotState(kSource, KZelNode::ePivotActive);
        node->SetRotationPivot(kSource, KZelVector4(1, 0, 0));
        node->ConvertPivotAnimation(kDestination, 30.0, false);
    }
    EXPECT_EQ(Values(x), (std::vector<float>{0.1f + 1.0f, -2.0f}));
    EXPECT_EQ(Values(y), (std::vector<float>{0.1f}));
    // With no keys to raise, the shift shows in the value the curve node stores for its first
    // channel, which goes from 0 to 1.
    double value = 0.0;
    ASSERT_TRUE(stillNode->FindProperty("d").GetChild().Get(&value, eZelTypeDouble));
    EXPECT_EQ(value, 1.0);
}

// What the translation cannot absorb goes into the mesh's pivot, as the negated rotation pivot
// divided by the scaling. Here that is -2 / 2 = -1, then -3 / 1 = -3 with 1 standing in for the
// zero, then -4 / 4 = -1. A real division by zero would leave an infinite pivot.
TEST_F(PivotConversionTest, AZeroScalingComponentDividesByOne)
{
    KZelNode* node = Node("node");
    // The pivot is read from the attribute, so the node needs one before the conversion.
    KZelMesh* mesh = KZelMesh::Create(mScene, "mesh");
    node->SetNodeAttribute(mesh);
    node->LclScaling.Set(zelVectorTemplate3<double>(2, 0, 4));
    node->SetPivotState(kSource, KZelNode::ePivotActive);
    node->SetRotationPivot(kSource, KZelVector4(2, 3, 4));
    node->ConvertPivotAnimation(kDestination, 30.0, false);
    KZelXMatrix pivot;
    mesh->GetPivot(pivot);
    ExpectXYZ(pivot.GetT(), -1, -3, -1);
}

// Both nodes get the same values in both sets, and the reset is called on the parent alone. It
// must reach the child, clear the destination set and leave the source set as it was.
TEST_F(PivotConversionTest, ResettingOneSetLeavesTheOther)
{
    KZelNode* parent = Node("parent");
    KZelNode* child = Node("child", parent);
    for (KZelNode* node : {parent, child}) {
        for (auto set : {kSource, kDestination}) {
            node->SetPivotState(set, KZelNode::ePivotActive);
            node->SetRotationPivot(set, KZelVector4(1, 2, 3));
            node->SetScalingOffset(set, KZelVector4(4, 5, 6));
            node->SetGeometricScaling(set, KZelVector4(2, 2, 2));
            node->SetPreRotation(set, KZelVector4(10, 0, 0));
            node->SetRotationOrder(set, eEulerZYX);
        }
    }
    // Makes the child's destination rotation space serve its limits only. This is the one
    // difference between the two nodes and the reason for the differing pre-rotations at the end.
    child->SetUseRotationSpaceForLimitOnly(kDestination, true);
    parent->ResetPivotSet(kDestination);
    for (KZelNode* node : {parent, child}) {
        ExpectXYZ(node->GetRotationPivot(kDestination), 0, 0, 0);
        ExpectXYZ(node->GetScalingOffset(kDestination), 0, 0, 0);
        // Scaling goes back to 1, not 0, since a zero scale would flatten the geometry.
        ExpectXYZ(node->GetGeometricScaling(kDestination), 1, 1, 1);
        // Preset to the order from before the reset, so the check fails if the getter writes
        // nothing.
        ERotationOrder order = eEulerZYX;
        node->GetRotationOrder(kDestination, order);
        EXPECT_EQ(order, eEulerXYZ);
        ExpectXYZ(node->GetRotationPivot(kSource), 1, 2, 3);
        ExpectXYZ(node->GetScalingOffset(kSource), 4, 5, 6);
        ExpectXYZ(node->GetPreRotation(kSource), 10, 0, 0);
        // Also preset to the wrong answer. The reset clears the values of a set but leaves it
        // active.
        KZelNode::EPivotState state = KZelNode::ePivotInactive;
        node->GetPivotState(kDestination, state);
        EXPECT_EQ(state, KZelNode::ePivotActive);
    }
    ExpectXYZ(parent->GetPreRotation(kDestination), 0, 0, 0);
    ExpectXYZ(child->GetPreRotation(kDestination), 10, 0, 0); // kept for the limits
}

// Three levels get identical pivots. The call on the root leaves the root's own values alone and
// works on the nodes below, handing what a node gives up down to its children.
TEST_F(PivotConversionTest, CentringMovesPivotsIntoOffsetsBelowTheRoot)
{
    KZelNode* root = mScene->GetRootNode();
    KZelNode* child = Node("child");
    KZelNode* grandchild = Node("grandchild", child);
    for (KZelNode* node : {root, child, grandchild}) {
        node->SetRotationPivot(kSource, KZelVector4(1, 0, 0));
        node->SetRotationOffset(kSource, KZelVector4(0, 1, 0));
        node->SetScalingPivot(kSource, KZelVector4(0, 0, 2));
        node->SetScalingOffset(kSource, KZelVector4(3, 0, 0));
    }
    root->SetRotationPivotAsCenterRecursive(KZelVector4(0, 0, 0, 0));
    ExpectXYZ(root->GetRotationPivot(kSource), 1, 0, 0);
    ExpectXYZ(root->GetRotationOffset(kSource), 0, 1, 0);
    // The child gets the root's (0, 0, 0); the grandchild the child's so - rp = (2, 0, 0).
    ExpectXYZ(child->GetRotationOffset(kSource), 1, 1, 0);
    // The rotation offset becomes the old offset plus the old pivot plus the parent's shift: (0,
    // 1, 0) + (1, 0, 0) + (2, 0, 0) = (3, 1, 0). The child's own sum has a zero shift and so ends
    // at (1, 1, 0).
    ExpectXYZ(grandchild->GetRotationOffset(kSource), 3, 1, 0);
    for (KZelNode* node : {child, grandchild}) {
        ExpectXYZ(node->GetRotationPivot(kSource), 0, 0, 0);
        // The scaling pivot takes in the scaling offset and loses the old rotation pivot: (0, 0,
        // 2) + (3, 0, 0) - (1, 0, 0) = (2, 0, 2). The scaling offset is then zero, and the
        // difference (2, 0, 0) becomes the geometric translation, which keeps the geometry in
        // place.
        ExpectXYZ(node->GetScalingPivot(kSource), 2, 0, 2);
        ExpectXYZ(node->GetScalingOffset(kSource), 0, 0, 0);
        ExpectXYZ(node->GetGeometricTranslation(kSource), 2, 0, 0);
    }
}

// Records the global transform under the source set over one second, converts, and requires the
// destination set to give the same transforms. The pivot, pre-rotation and rotation order differ
// between the sets, so angles and translation both have to be rewritten.
TEST_F(PivotConversionTest, ThePerTakeConversionKeepsTheGlobalTransform)
{
    KZelNode* parent = Node("parent");
    parent->LclTranslation.Set(zelVectorTemplate3<double>(0, 1, 0));
    KZelNode* node = Node("node", parent);
    Animate(node->LclTranslation, 0, {{0, 0.0f}, {1, 5.0f}});
    Animate(node->LclRotation, 0, {{0, 0.0f}, {1, 90.0f}});
    Animate(node->LclRotation, 1, {{0, 10.0f}, {1, 45.0f}});
    Animate(node->LclRotation, 2, {{0, 0.0f}, {1, -30.0f}});
    // Without this the pre-rotation and the rotation order would not take part, and the sets would
    // agree on the rotation from the start.
    node->SetRotationActive(true);
    for (auto set : {kSource, kDestination})
        node->SetPivotState(set, KZelNode::ePivotActive);
    node->SetRotationPivot(kSource, KZelVector4(1, 2, 3));
    node->SetPreRotation(kSource, KZelVector4(10, 20, 30));
    node->SetRotationOrder(kDestination, eEulerZYX);

    std::vector<KZelXMatrix> before;
    // Holds the largest difference in a matrix element between the two sets before the conversion.
    // If they agreed already, the comparison at the end would pass without the conversion having
    // done a thing.
    double apart = 0.0;
    for (int frame = 0; frame <= 30; ++frame) {
        before.push_back(node->EvaluateGlobalTransform(Seconds(frame / 30.0), kSource, false, true));
        const KZelXMatrix unconverted = node->EvaluateGlobalTransform(Seconds(frame / 30.0), kDestination, false, true);
        // One counter runs over the sixteen elements: i / 4 is the row and i % 4 the column.
        for (int i = 0; i < 16; ++i)
            apart = std::max(apart, std::fabs(unconverted.Get(i / 4, i % 4) - before.back().Get(i / 4, i % 4)));
    }
    ASSERT_GT(apart, 0.1) << "the sets must disagree before the conversion";
    // Called on the parent, which has no curves of its own here, so the recursion has to bring the
    // conversion to the node.
    parent->ConvertPivotAnimationRecursive(nullptr, kDestination, 30.0, false);
    for (int frame = 0; frame <= 30; ++frame) {
        // The samples are one thirtieth of a second apart, the same rate as the conversion's 30
        // frames per second, so they fall on converted frames and not between them.
        const KZelXMatrix after = node->EvaluateGlobalTransform(Seconds(frame / 30.0), kDestination, false, true);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(after.Get(i / 4, i % 4), before[frame].Get(i / 4, i % 4), 1e-4) << "frame " << frame;
    }
}

// A node with rotation off turns by its plain X-Y-Z angles: the order it holds is not
// converted from, any more than its pre- and post-rotations are.
TEST_F(PivotConversionTest, WithRotationOffTheOrderHeldIsNotConvertedFrom)
{
    // SetRotationActive is not called on this node. The order and pre-rotation set below are
    // therefore held but have no part in the transforms recorded in before.
    KZelNode* node = Node("node");
    Animate(node->LclRotation, 0, {{0, 0.0f}, {1, 90.0f}});
    Animate(node->LclRotation, 1, {{0, 10.0f}, {1, 45.0f}});
    Animate(node->LclRotation, 2, {{0, 0.0f}, {1, -30.0f}});
    node->SetRotationOrder(kSource, eEulerZYX);
    node->SetPreRotation(kSource, KZelVector4(10, 20, 30));
    std::vector<KZelXMatrix> before;
    for (int frame = 0; frame <= 30; ++frame)
        before.push_back(node->EvaluateGlobalTransform(Seconds(frame / 30.0)));
    // The reset clears the order and the pre-rotation. If the conversion had worked them into the
    // keys, the angles would change although nothing visible depended on them, and the matrices
    // below would differ.
    node->ResetPivotSetAndConvertAnimation(30.0, false, true, false);
    for (int frame = 0; frame <= 30; ++frame) {
        const KZelXMatrix after = node->EvaluateGlobalTransform(Seconds(frame / 30.0));
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(after.Get(i / 4, i % 4), before[frame].Get(i / 4, i % 4), 1e-4) << "frame " << frame;
    }
}

// Both sets use the same quaternion mode and have no pivots to convert, so the rotation keys need
// no resampling; the conversion just removes jumps of a full turn.
TEST_F(PivotConversionTest, EqualQuaternionModesAloneOnlyUnroll)
{
    KZelNode* node = Node("node");
    KZelAnimCurve* translation = Animate(node->LclTranslation, 0, {{0, 1.0f}, {1, 2.0f}});
    // From 350 to 10 degrees the raw step is 340, while the same turn the short way is 20.
    KZelAnimCurve* x = Animate(node->LclRotation, 0, {{0, 350.0f}, {1, 10.0f}});
    Animate(node->LclRotation, 1, {{0, 0.0f}, {1, 0.0f}});
    Animate(node->LclRotation, 2, {{0, 0.0f}, {1, 0.0f}});
    for (auto set : {kSource, kDestination}) {
        node->SetPivotState(set, KZelNode::ePivotActive);
        node->SetQuaternionInterpolation(set, eQuatInterpSlerp);
    }
    node->ConvertPivotAnimationRecursive(nullptr, kDestination, 30.0, false);
    const std::vector<float> angles = Values(x);
    // Resampling one second at 30 frames would leave far more than the two original keys.
    ASSERT_EQ(angles.size(), 2u) << "not resampled";
    // The absolute value accepts either way of unrolling, such as 350 to 370 or -10 to 10.
    EXPECT_NEAR(std::fabs(angles[1] - angles[0]), 20.0, 1e-3);
    EXPECT_EQ(Values(translation), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(node->LclRotation.GetCurveNode(false, nullptr)->GetQuaternionInterpolation(), eQuatInterpSlerp);
}

// One node is animated in two takes. The offset of 1 goes into the keys of both, 0 and 4 becoming
// 1 and 5, and 10 becoming 11, but the static translation is shared by the takes and must rise
// from 0 to 1, not to 2.
TEST_F(PivotConversionTest, BakingRaisesTheStaticTranslationOnceForAllTakes)
{
    KZelAnimLayer* secondLayer = Layer("Take 002");
    ASSERT_NE(secondLayer, nullptr);
    KZelNode* node = Node("node");
    KZelAnimCurve* first = Animate(node->LclTranslation, 0, {{0, 0.0f}, {1, 4.0f}});
    KZelAnimCurve* other = Animate(node->LclTranslation, 0, {{0, 10.0f}}, secondLayer);
    node->SetRotationOffset(kSource, KZelVector4(1, 0, 0));
    node->ResetPivotSetAndConvertAnimation(30.0, false, true, false);
    EXPECT_EQ(node->LclTranslation.Get()[0], 1.0);
    EXPECT_EQ(Values(first), (std::vector<float>{1.0f, 5.0f}));
    EXPECT_EQ(Values(other), (std::vector<float>{11.0f}));
    // The offset now lives in the translation. Left in the set as well, it would move the node
    // twice.
    ExpectXYZ(node->GetRotationOffset(kSource), 0, 0, 0);
}

// Without a scene there are no takes to convert, so both calls must return with nothing changed.
// Clearing the offset without raising the translation would move the node.
TEST_F(PivotConversionTest, ANodeOutsideAnySceneIsLeftAlone)
{
    KZelNode* loose = KZelNode::Create(mManager, "loose");
    loose->SetRotationOffset(kSource, KZelVector4(1, 0, 0));
    loose->ResetPivotSetAndConvertAnimation(30.0, false, true, false);
    loose->ConvertPivotAnimation(kDestination, 30.0, false);
    ExpectXYZ(loose->GetRotationOffset(kSource), 1, 0, 0);
    EXPECT_EQ(loose->LclTranslation.Get()[0], 0.0);
    loose->Destroy();
}

TEST_F(PivotConversionTest, TheLimitResetClearsLimitsAndReloadsTheSourceSetFromTheProperties)
{
    // Both passes run in one scene, so the second works on a new node with its own name and its
    // own initial values.
    for (bool resetLimits : {false, true}) {
        SCOPED_TRACE(resetLimits);
        KZelNode* node = Node(resetLimits ? "reset" : "kept");
        node->RotationActive.Set(true);
        node->TranslationMax.Set(zelVectorTemplate3<double>(1, 2, 3));
        node->ScalingMaxX.Set(true);
        // Loads the property values into the node's pivots and limits before the conversion, so
        // that the properties and the node agree on the limits that are to be kept or cleared.
        node->UpdatePivotsAndLimitsFromProperties();
        node->SetRotationPivot(kSource, KZelVector4(1, 0, 0));
        node->ResetPivotSetAndConvertAnimation(30.0, false, true, resetLimits);
        EXPECT_EQ(node->RotationActive.Get(), !resetLimits);
        EXPECT_EQ(node->TranslationMax.Get()[2], resetLimits ? 0.0 : 3.0);
        EXPECT_EQ(node->ScalingMaxX.Get(), !resetLimits);
        if (resetLimits) {
            // A cleared scaling limit goes to 1, the neutral scale, whereas the translation limit
            // above goes to 0.
            EXPECT_EQ(node->ScalingMax.Get()[0], 1.0);
        }
        // The reload takes the properties, which follow the source set into its reset.
        ExpectXYZ(node->GetRotationPivot(kSource), 0, 0, 0);
    }
}

// A joint placed by its rotation offset alone, as the motion readers give it: once baked, the
// offset sits in the translation and nowhere else, whether the limits are reset or not.
TEST_F(PivotConversionTest, BakingFoldsTheRotationOffsetInOnce)
{
    for (bool resetLimits : {false, true}) {
        SCOPED_TRACE(resetLimits);
        KZelNode* node = Node(resetLimits ? "reset" : "kept");
        node->SetRotationOffset(kSource, KZelVector4(0, 40, -3));
        // Writes the offset to the properties too, so it is now held in two places. If the bake
        // cleared just the pivot set, a later reload from the properties would bring the offset
        // back.
        node->UpdatePropertiesFromPivotsAndLimits();
        node->ResetPivotSetAndConvertAnimation(30.0, false, true, resetLimits);
        ExpectXYZ(node->GetRotationOffset(kSource), 0, 0, 0);
        const zelVectorTemplate3<double> property = node->RotationOffset.Get();
        ExpectXYZ(KZelVector4(property[0], property[1], property[2]), 0, 0, 0);
        // The position has to equal the offset once: (0, 80, -6) would mean it was applied twice,
        // and the origin that it was lost.
        ExpectXYZ(node->EvaluateGlobalTransform(Seconds(0), kSource, false, true).GetT(), 0, 40, -3);
    }
}

// A curve without keys holds its channel at a value of its own, as a constant-key reducer leaves
// the still channels of a motion read: baking moves that value with the keys, whether the
// offset raises it or a pre-rotation is converted around it.
TEST_F(PivotConversionTest, BakingKeepsWhatCurvesWithoutKeysHold)
{
    // The cases go from a plain shift of the translation to a pre-rotation that has to be merged
    // into the angles, first with no keys at all and then with one keyed channel beside keyless
    // ones.
    struct Case
    {
        const char* mName;
        bool mPreRotation;
        bool mKeyedRotation;
    } cases[] = {{"offset alone", false, false},
                 {"pre-rotation, nothing keyed", true, false},
                 {"pre-rotation, one rotation keyed", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        KZelNode* parent = Node(c.mName);
        KZelNode* node = Node("joint", parent);
        node->SetRotationActive(true);
        node->SetRotationOffset(kSource, KZelVector4(0, 10, 0));
        if (c.mPreRotation)
            node->SetPreRotation(kSource, KZelVector4(20, -30, 45));
        // Still channels: the curves' own values differ from the channels'.
        const float held[2][3] = {{1.5f, 5.0f, -2.0f}, {30.0f, 10.0f, -15.0f}};
        // Same order as the rows of held: translation first, rotation second.
        KZelProperty* properties[2] = {&node->LclTranslation, &node->LclRotation};
        for (int p = 0; p < 2; ++p) {
            for (unsigned int channel = 0; channel < 3; ++channel) {
                // In the last case the Y rotation gets real keys in place of a held value. It
                // starts at 10, the value it would otherwise hold, and turns to 70.
                if (p == 1 && channel == 1 && c.mKeyedRotation) {
                    Animate(node->LclRotation, 1, {{0, 10.0f}, {1, 70.0f}});
                    continue;
                }
                // An empty key list still creates the curve, which is the state under test: a
                // curve that exists but has no keys. Its value is then set on the underlying
                // KFCurve.
                KZelAnimCurve* curve = Animate(*properties[p], channel, {});
                ASSERT_NE(curve->GetKFCurve(), nullptr);
                curve->GetKFCurve()->SetValue(held[p][channel]);
            }
        }
        // The end sits 5 units along Y from the joint, so its global position depends on the
        // joint's rotation as well as its translation. The joint's own position would not reveal a
        // wrong angle.
        KZelNode* end = Node("end", node, KZelVector4(0, 5, 0));

        std::vector<KZelVector4> before;
        for (int frame = 0; frame <= 30; frame += 10)
            before.push_back(end->EvaluateGlobalTransform(Seconds(frame / 30.0), kSource, false, true).GetT());
        parent->ResetPivotSetAndConvertAnimation(30.0, false, true, true);
        // Drops what the evaluator remembers from the first loop, so the second one reads the
        // converted curves.
        mScene->GetEvaluator()->ResetEvaluationState();
        for (int frame = 0; frame <= 30; frame += 10) {
            // The frames go in steps of ten, so frame / 10 is the index of the matching entry in
            // before: frame 20 is compared with entry 2.
            const KZelVector4 after = end->EvaluateGlobalTransform(Seconds(frame / 30.0), kSource, false, true).GetT();
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(after[i], before[static_cast<size_t>(frame / 10)][i], 1e-4) << "frame " << frame;
        }
    }
}

// Moving pivots changes where a node's geometry sits relative to its transform, so matrices stored
// elsewhere have to follow. The test checks the mesh's bind pose and both matrices of two
// clusters, one linked to a bone and one to a plain node.
TEST_F(PivotConversionTest, ClustersAndBindPosesFollowTheMovedPivots)
{
    KZelNode* parent = Node("parent");
    KZelNode* bone = Bone("bone", parent);
    KZelNode* helper = Node("helper", parent);
    KZelNode* meshNode = Node("mesh", parent);
    // helper and bone get the same rotation pivot and differ in having a skeleton attribute, so a
    // difference in their link matrices comes from that alone.
    helper->SetRotationPivot(kSource, KZelVector4(0, 0, 4));
    bone->SetRotationPivot(kSource, KZelVector4(0, 0, 4));
    meshNode->SetRotationPivot(kSource, KZelVector4(1, 0, 0));
    meshNode->SetScalingOffset(kSource, KZelVector4(0, 2, 0));
    KZelSkin* skin = Skinned(meshNode, zeltest::Moved(5, 0, 0),
                             {{bone, zeltest::Moved(0, 3, 0)}, {helper, zeltest::Moved(0, 0, 1)}});
    KZelPose* pose = BindPose();
    KZelMatrix bind;
    // The translation is in the fourth row, so this places the mesh at X = 7.
    bind.Set(3, 0, 7.0);
    ASSERT_GE(pose->Add(meshNode, bind, false, false), 0);

    // The root keeps its own pivots, so starting there centres the parent and everything below it.
    mScene->GetRootNode()->SetRotationPivotAsCenterRecursive(KZelVector4(0, 0, 0, 0));

    // The mesh's child offset is so - rp = (-1, 2, 0).
    const int entry = pose->Find(meshNode);
    ASSERT_GE(entry, 0);
    const KZelMatrix& moved = pose->GetMatrix(entry);
    // The mesh's child offset is taken off the stored translation: 7 - (-1) = 8 in X and 0 - 2 =
    // -2 in Y. The clusters' mesh matrix follows the same rule, from (5, 0, 0) to (6, -2, 0).
    EXPECT_EQ(moved.Get(3, 0), 8.0);
    EXPECT_EQ(moved.Get(3, 1), -2.0);
    KZelXMatrix matrix;
    for (int c = 0; c < skin->GetClusterCount(); ++c)
        ExpectXYZ(skin->GetCluster(c)->GetTransformMatrix(matrix).GetT(), 6, -2, 0);
    // A skeleton's clusters keep their link; another node's take its new rotation offset.
    ExpectXYZ(skin->GetCluster(0)->GetTransformLinkMatrix(matrix).GetT(), 0, 3, 0);
    // The helper's rotation pivot (0, 0, 4) has become its rotation offset, and its link moves
    // from Z = 1 to 1 + 4 = 5. The bone had the same pivot, yet its link stays at (0, 3, 0).
    ExpectXYZ(skin->GetCluster(1)->GetTransformLinkMatrix(matrix).GetT(), 0, 0, 5);
}
