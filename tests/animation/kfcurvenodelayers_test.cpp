/*
 * Tests the chain of layers that hangs from a base node: how it is built, how its layers are
 * combined, and how it is copied. Layers are linked in ascending id order with the base as id 0,
 * and a new one starts at values that leave the result unchanged. Evaluation goes through the
 * whole chain and adds, multiplies or composes rotations according to the layer type. Many tests
 * use curves without keys, which give a constant value, so the expected results can be worked out
 * by hand. The chain itself is compared as a list of ids.
 */
#include "kfcurvenodefixture.h"

#include "math/kmeuler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zeltest {
namespace {

// ---------------------------------------------------------------------------------------------
// The chain.

TEST_F(FCurveNodeTest, LayersAreInsertedInIdOrder)
{
    NodePtr node(Constant3(1, 1, 2, 3));
    node->CreateLayerAt(1);
    node->CreateLayerAt(3);
    ASSERT_EQ(Chain(node.get()), (std::vector<int>{0, 1, 3}));
    // These pointers are kept to show that inserting layer 2 relinks the existing nodes and does
    // not rebuild them.
    KFCurveNode* one = node->LayerGet();
    KFCurveNode* three = one->LayerGet();
    node->CreateLayerAt(2);
    EXPECT_EQ(Chain(node.get()), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(one->LayerGet()->LayerGet(), three) << "layer 2 is linked between 1 and 3";
    // Both ids already exist, so neither call changes the chain.
    node->CreateLayerAt(1);
    node->CreateLayerAt(0);
    EXPECT_EQ(Chain(node.get()), (std::vector<int>{0, 1, 2, 3}));

    KFCurveNode* two = node->GetLayerNode(2);
    ASSERT_NE(two, nullptr);
    // From a layer, this leads back to the base of the chain.
    EXPECT_EQ(two->ObjectLayerGet(), node.get());
    EXPECT_STREQ(two->GetName(), "V");
    EXPECT_EQ(two->Get(0)->GetLayerID(), 2);
    EXPECT_EQ(two->Get(2)->FCurveGet()->GetValue(), 0.0f) << "a new additive layer is neutral";
    EXPECT_EQ(node->GetPreviousLayer(3), two);
    EXPECT_EQ(node->GetPreviousLayer(0), nullptr);

    // Ids beyond the chain.
    EXPECT_EQ(node->GetLayerNode(7), nullptr);
    EXPECT_EQ(node->GetCorrectLayer(5), nullptr);
    // The -1 entries and the unchanged pointer together show that a missing layer writes nothing.
    double values[4] = {-1, -1, -1, -1};
    EXPECT_EQ(node->EvaluateSpecificLayer(values, Seconds(0), 7), values);
    EXPECT_EQ(values[0], -1.0);
    // The second argument asks for the layer to be made when it is missing. Without it the same id
    // gave null above.
    KFCurveNode* five = node->GetCorrectLayer(5, true);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->GetLayerID(), 5);
    EXPECT_EQ(Chain(node.get()), (std::vector<int>{0, 1, 2, 3, 5}));

    // Removing takes one layer out of the chain.
    KFCurveNode* removed = node->RemoveLayer(2, false);
    ASSERT_EQ(removed, two);
    EXPECT_EQ(removed->LayerGet(), nullptr);
    EXPECT_EQ(Chain(node.get()), (std::vector<int>{0, 1, 3, 5}));
    removed->Destroy();
    // Null is returned for the base, which cannot be removed, for the missing id 4, and also for
    // layer 3, which does leave the chain. The chain has to be read to tell these apart.
    EXPECT_EQ(node->RemoveLayer(0), nullptr);
    EXPECT_EQ(node->RemoveLayer(4), nullptr);
    EXPECT_EQ(node->RemoveLayer(3), nullptr);
    EXPECT_EQ(Chain(node.get()), (std::vector<int>{0, 1, 5}));
}

// The type is tested as a set of bits, so an event that carries other bits as well is still
// counted. The object must be the address of an int.
void CountLayerEvents(KFCurveNode*, KFCurveNodeEvent* event, void* object)
{
    if (event->GetType() & KFCURVENODEEVENT_LAYERS)
        ++*static_cast<int*>(object);
}

TEST_F(FCurveNodeTest, ChainChangesAreToldToTheBase)
{
    NodePtr node(Constant3(1, 1, 2, 3));
    int told = 0;
    node->CallbackRegister(CountLayerEvents, &told);
    node->CreateLayerAt(2);
    EXPECT_GT(told, 0);
    // The clone is made with layer id 4. Setting it as the next layer takes the place of layer 2,
    // so the chain becomes 0, 4.
    KFCurveNode* replacement = node->CloneTemplate(false, false, true, 4);
    told = 0;
    node->LayerSet(replacement);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(Chain(node.get()), (std::vector<int>{0, 4}));
    node->LayerSet(replacement);
    EXPECT_EQ(told, 1) << "the same layer changes nothing";
    // The counter is cleared so that the next check sees the removal alone.
    told = 0;
    node->RemoveLayer(4);
    EXPECT_EQ(told, 0) << "removing raises nothing";
    // Changing the quaternion use is reported as a layer event too, although the chain stays as it
    // is.
    node->SetUseQuaternion(3);
    EXPECT_EQ(told, 1);
}

TEST_F(FCurveNodeTest, ANodeThatIsNotMultiLayerHasOnlyItself)
{
    NodePtr node(Constant3(1, 1, 2, 3));
    node->SetMultiLayer(false);
    EXPECT_EQ(node->Get(1)->IsMultiLayer(), 0) << "set on the descendants too";
    // Any layer id is answered with the node itself, so callers do not get null here even for ids
    // that were never made.
    EXPECT_EQ(node->GetLayerNode(3), node.get());
    // Creating a layer is silently ignored, and InsertOrCopyLayer below reports the refusal with
    // null.
    node->CreateLayerAt(3);
    EXPECT_EQ(node->LayerGet(), nullptr);
    EXPECT_EQ(node->GetCorrectLayer(3, true), node.get());
    EXPECT_EQ(node->InsertOrCopyLayer(3, nullptr), nullptr);
}

TEST_F(FCurveNodeTest, NewLayersStartAtTheNeutralValues)
{
    // The neutral value of a multiplying layer is 1, so 2, 3 and 4 come through unchanged. A layer
    // of zeros would wipe them out.
    NodePtr scaling(Vector(3, {Curve({}, 2), Curve({}, 3), Curve({}, 4)}));
    scaling->CreateLayerAt(1);
    double zero[4];
    EXPECT_EQ(scaling->GetZeroValues(zero), zero + 3);
    EXPECT_EQ(zero[2], 1.0);
    EXPECT_EQ(scaling->LayerGet()->Get(1)->FCurveGet()->GetValue(), 1.0f);
    EXPECT_EQ(General(scaling.get(), Seconds(0)), (std::vector<double>{2, 3, 4}));

    // For quaternions the neutral value is the identity (0, 0, 0, 1). Four zeros would not be a
    // rotation.
    NodePtr quaternion(Vector(4, {Curve({}), Curve({}), Curve({}), Curve({}, 1)}));
    quaternion->CreateLayerAt(1);
    double q[4];
    quaternion->LayerGet()->GetValue(q);
    EXPECT_EQ(std::vector<double>(q, q + 4), (std::vector<double>{0, 0, 0, 1}));
}

TEST_F(FCurveNodeTest, LayerTypeFourAddsAndTypeTwoRemovesTheWChannel)
{
    NodePtr node(Constant3(1, 0, 0, 0));
    // Type 4 needs four components, so a W channel is appended behind the three that exist. It
    // comes with a curve but without keys.
    node->SetLayerType(4, node.get());
    ASSERT_EQ(node->GetCount(), 4);
    EXPECT_STREQ(node->Get(3)->GetName(), "W");
    EXPECT_EQ(node->Get(3)->GetDataType(), KDataTypeNumber::DataType);
    ASSERT_NE(node->Get(3)->FCurveGet(), nullptr);
    EXPECT_EQ(node->Get(3)->FCurveGet()->KeyGetCount(), 0);
    // Euler angles need three channels, so W goes again. The later change to type 1 leaves the
    // count alone.
    node->SetLayerType(2);
    EXPECT_EQ(node->GetCount(), 3);
    node->SetLayerType(1);
    EXPECT_EQ(node->GetCount(), 3);
    EXPECT_EQ(node->GetLayerType(), 1);
}

// ---------------------------------------------------------------------------------------------
// Evaluation.

TEST_F(FCurveNodeTest, LayersCombineByTheirType)
{
    // One base, one layer above it, and the values that the full evaluation should give.
    struct Case
    {
        const char* name;
        int type;
        std::vector<double> base;
        std::vector<double> layer;
        std::vector<double> expected;
    };
    // The sine and cosine of 45 degrees, the two parts of a quarter turn's quaternion.
    const double s = std::sqrt(0.5);
    // Quaternion cases take four values but expect three, because the evaluation returns Euler
    // angles. Rotations about one shared axis simply add: 30 + 60 = 90.
    const Case cases[] = {
        {"scaling", 3, {2}, {3}, {6}},
        {"translation", 1, {1, 2, 3}, {10, 20, 30}, {11, 22, 33}},
        {"multiplied channels", 3, {2, 3, 4}, {0.5, 2, -1}, {1, 6, -4}},
        {"Euler about one axis", 2, {30, 0, 0}, {60, 0, 0}, {90, 0, 0}},
        {"quaternion identity", 4, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0}},
        {"quaternion quarter turn", 4, {0, 0, 0, 1}, {s, 0, 0, s}, {90, 0, 0}},
    };
    for (const Case& c : cases) {
        NodePtr node;
        if (c.base.size() == 1) {
            node.reset(Channel("S", Curve({}, float(c.base[0]))));
            node->SetLayerType(c.type);
        } else {
            std::vector<KFCurve*> curves;
            // A quaternion case starts as type 1 and is switched once its four channels are in
            // place.
            node.reset(KFCurveNodeCreate("V", KDataTypeVector::DataType, c.type == 4 ? 1 : c.type));
            for (size_t i = 0; i < c.base.size(); ++i)
                node->Add(Channel("C", Curve({}, float(c.base[i]))));
            node->SetLayerType(c.type);
        }
        node->CreateLayerAt(1);
        // The layer's curves have no keys, so these values hold at any time, including the 1 s
        // evaluated next.
        Defaults(node->LayerGet(), c.layer);
        const std::vector<double> values = General(node.get(), Seconds(1));
        // The sizes are asserted first because the loop indexes both lists by the same counter.
        ASSERT_EQ(values.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.expected[i], 1e-9) << c.name << " " << i;
    }
}

TEST_F(FCurveNodeTest, EulerLayersApplyTheLaterLayerFirst)
{
    NodePtr node(Constant3(2, 90, 0, 0));
    node->CreateLayerAt(1);
    Defaults(node->LayerGet(), {0, 0, 90});
    const std::vector<double> angles = General(node.get(), Seconds(0));
    ASSERT_EQ(angles.size(), 3u);
    double m[16];
    // The result is compared as a matrix because different angle triples can describe the same
    // rotation.
    KgeEulerXYZToRMatrix(m, angles.data());
    // The layer's quarter turn about Z takes X to Y, then the base's about X takes Y to Z.
    EXPECT_NEAR(m[0], 0.0, 1e-12);
    // In the opposite order X would stay in place under the base's turn and then go to Y, which
    // would put the 1 here and not in m[2].
    EXPECT_NEAR(m[1], 0.0, 1e-12);
    EXPECT_NEAR(m[2], 1.0, 1e-12);
    EXPECT_NEAR(m[4], -1.0, 1e-12);
}

TEST_F(FCurveNodeTest, TimeWarpReplacesTheEvaluationTime)
{
    // The channels run at 1 and -1 per second and the layer added below at 10 per second, so a
    // value reveals the time it was read at.
    NodePtr node(Vector(1, {Curve({{0, 0}, {10, 10}}, 0, KFCURVE_INTERPOLATION_LINEAR),
                            Curve({{0, 0}, {10, -10}}, 0, KFCURVE_INTERPOLATION_LINEAR)}));
    node->CreateLayerAt(1);
    node->LayerGet()->Get(0)->FCurveReplace(Curve({{0, 0}, {10, 100}}, 0, KFCURVE_INTERPOLATION_LINEAR));
    // The warp curve gives 2 at any time, so each requested time is replaced by 2 s. The first
    // channel is then 2 + 20 = 22, and the second is -2 because its layer adds 0.
    ASSERT_TRUE(node->TimeWarpSet(Channel("Warp", Curve({}, 2.0f))));
    for (double t : {0.0, 5.0, 9.0}) {
        const std::vector<double> values = General(node.get(), Seconds(t));
        ASSERT_EQ(values.size(), 2u);
        EXPECT_NEAR(values[0], 2.0 + 20.0, 1e-5) << "channels and layers at 2 s";
        EXPECT_NEAR(values[1], -2.0, 1e-5);
    }
    // At 5 s this gives 5 and not 55, so the plain evaluation leaves out the layer as well.
    double plain[2];
    node->Evaluate(plain, Seconds(5));
    EXPECT_NEAR(plain[0], 5.0, 1e-5) << "the plain evaluation has no time warp";
}

TEST_F(FCurveNodeTest, EveryLayerButOneIsFoldedIn)
{
    NodePtr node(Channel("S", Curve({}, 2)));
    node->SetLayerType(3);
    node->CreateLayerAt(1);
    node->CreateLayerAt(2);
    node->LayerGet()->FCurveGet()->SetValue(3);
    node->GetLayerNode(2)->FCurveGet()->SetValue(5);
    // All three layers multiply: 2 * 3 * 5 = 30.
    EXPECT_EQ(General(node.get(), Seconds(0)), (std::vector<double>{30}));

    // The result is folded into the value passed in, so a product has to start at 1. Without layer
    // 1 it is 2 * 5 = 10.
    double product = 1.0;
    node->EvaluateCurvesExceptLayerRecursiveMult(&product, Seconds(0), 1);
    EXPECT_EQ(product, 10.0);
    // A sum starts at 0. The call adds even on this type 3 node: without layer 2 it is 2 + 3 = 5.
    double sum = 0.0;
    node->EvaluateCurvesExceptLayerRecursiveAdd(&sum, Seconds(0), 2);
    EXPECT_EQ(sum, 5.0);

    double raw[4] = {};
    // The layer's own value comes back without the others folded in, and the pointer moves by one
    // channel.
    EXPECT_EQ(node->EvaluateSpecificLayer(raw, Seconds(0), 2), raw + 1);
    EXPECT_EQ(raw[0], 5.0);
}

TEST_F(FCurveNodeTest, WideNodesKeepTheirValuesInBounds)
{
    // A matrix node has sixteen channels: every buffer sized by the channel count.
    NodePtr node(FCurveNodeCreateFromDataType(KDataTypeMatrixTransformation::DataType, "M"));
    ASSERT_EQ(node->GetCount(), 16);
    // Curves must exist before SetValue below can give the channels their values.
    node->CreateFCurve();
    std::vector<double> base(16), layer(16);
    for (int i = 0; i < 16; ++i) {
        base[i] = i;
        layer[i] = 100.0 * i;
    }
    node->SetValue(base.data());
    node->CreateLayerAt(1);
    node->LayerGet()->SetValue(layer.data());
    // Evaluating with the candidate flag also stores the result as the node's total, which the
    // next checks read back.
    const std::vector<double> values = General(node.get(), Seconds(0), true);
    ASSERT_EQ(values.size(), 16u);
    EXPECT_EQ(values[15], 15.0 + 1500.0);

    ASSERT_GE(node->GetCandidateTotalValueSize(), 16);
    EXPECT_EQ(node->GetCandidateTotalValue()[15], 1515.0);
    std::vector<double> stored(16, -1.0);
    EXPECT_EQ(node->CandidateGet(stored.data()), stored.data() + 16);
    // Channel 14 has 14 on the base and 1400 on the layer.
    EXPECT_EQ(stored[14], 1414.0);

    std::vector<double> sum(16, 0.0);
    // Leaving out layer 0 skips the base itself, so what remains is the layer's 1500.
    node->EvaluateCurvesExceptLayerRecursiveAdd(sum.data(), Seconds(0), 0);
    EXPECT_EQ(sum[15], 1500.0);

    std::vector<double> computed(16, 0.0);
    std::vector<double> total(16, 2000.0);
    node->ComputeCandidateForLayer(computed.data(), total.data(), Seconds(0), 1);
    // The base's 15 is taken from the wanted 2000. The layer's present 1500 does not count.
    EXPECT_EQ(computed[15], 2000.0 - 15.0);

    // As a quaternion node it reads its first four channels only.
    node->SetLayerType(4);
    const std::vector<double> angles = General(node.get(), Seconds(0));
    EXPECT_EQ(angles.size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Copying.

TEST_F(FCurveNodeTest, LayerCopyMatchesTheSourceChain)
{
    NodePtr source(Channel("S", Curve({}, 1)));
    source->CreateLayerAt(1);
    source->CreateLayerAt(3);
    source->LayerGet()->FCurveGet()->KeyAppendFast(Seconds(1), 11.0f);
    source->GetLayerNode(3)->FCurveGet()->KeyAppendFast(Seconds(1), 33.0f);

    // The target starts with layers 0, 2 and 3 against the source's 0, 1 and 3. The copy therefore
    // has to make layer 1, drop layer 2 and overwrite layer 3.
    NodePtr target(Channel("S", Curve({}, 5)));
    target->CreateLayerAt(2);
    target->CreateLayerAt(3);
    target->LayerCopyFromRecursive(source.get());
    ASSERT_EQ(Chain(target.get()), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(target->GetLayerNode(1)->FCurveGet()->KeyGetValue(0), 11.0f);
    EXPECT_EQ(target->GetLayerNode(3)->FCurveGet()->KeyGetValue(0), 33.0f);
    EXPECT_EQ(target->FCurveGet()->GetValue(), 5.0f) << "the base is not copied here";

    // A source without layers leaves none; a later source layer is still made after one is
    // removed.
    NodePtr bare(Channel("S", Curve({}, 1)));
    NodePtr later(Channel("S", Curve({}, 1)));
    later->CreateLayerAt(5);
    // Id 4 is lower than the source's 5, so layer 4 must go before layer 5 can be made.
    bare->CreateLayerAt(4);
    bare->LayerCopyFromRecursive(later.get());
    EXPECT_EQ(Chain(bare.get()), (std::vector<int>{0, 5}));
    // Layer 3 is the last of its chain. Copying from it means copying from a node with no further
    // layers, which clears the target's.
    bare->LayerCopyFromRecursive(source->GetLayerNode(3));
    EXPECT_EQ(Chain(bare.get()), (std::vector<int>{0}));

    // A whole copy, base and layers; a transfer hands the curves over.
    NodePtr copy(KFCurveNodeCreate("S"));
    copy->CopyFrom(source.get());
    EXPECT_EQ(Chain(copy.get()), (std::vector<int>{0, 1, 3}));
    ASSERT_NE(copy->FCurveGet(), nullptr);
    EXPECT_NE(copy->FCurveGet(), source->FCurveGet());
    // The pointer is remembered before the transfer so that the check can tell a moved curve from
    // an equal copy.
    KFCurve* moved = source->GetLayerNode(3)->FCurveGet();
    NodePtr taker(KFCurveNodeCreate("S"));
    taker->CopyFrom(source.get(), true);
    EXPECT_EQ(taker->GetLayerNode(3)->FCurveGet(), moved);
    // After a transfer the source's layer remains in its chain but has no curve left.
    EXPECT_EQ(source->GetLayerNode(3)->FCurveGet(), nullptr);

    // The new layer goes between 1 and 3, in id order, as with CreateLayerAt.
    KFCurveNode* inserted = copy->InsertOrCopyLayer(2, later.get());
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(Chain(copy.get()), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(FCurveNodeTest, CopyOfATimeRangeKeepsTheShapeAndLayers)
{
    NodePtr node(Constant3(1, 1, 2, 3));
    node->CreateLayerAt(2);
    node->LayerGet()->SetVisibility(true);
    // The copy belongs to the caller. The range covers all time, and the node has no keys, so what
    // is checked is the structure and the plain values.
    NodePtr copy(node->Copy(kTimeMinusInfinite, kTimeInfinite));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Chain(copy.get()), (std::vector<int>{0, 2}));
    EXPECT_TRUE(copy->LayerGet()->GetVisibility()) << "the next layer's flags";
    EXPECT_EQ(copy->GetCount(), 3);
    // A curve without keys keeps its default value in the copy.
    EXPECT_EQ(copy->Get(2)->FCurveGet()->GetValue(), 3.0f);
}

} // namespace
} // namespace zeltest
