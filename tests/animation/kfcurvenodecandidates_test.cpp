/*
 * Tests how a wanted total for a node is stored as a candidate, turned into the share of one
 * layer, and keyed. A test sets a total with CandidateSet, may convert it through CandidateAccess
 * or ComputeCandidateForLayer, and then calls CandidateKey, which writes the share to the layer's
 * curve and drops the candidates. Channels without keys skip that wait and take their share as
 * soon as the total is set. The expected shares follow from the layer type: the other layers are
 * subtracted, divided out, or undone as a rotation. The last tests save and restore whole
 * candidate states and query layers directly.
 */
#include "kfcurvenodefixture.h"

#include "math/kgekernels.h"
#include "math/kmeuler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zeltest {
namespace {

/// A single channel of that layer type with a keyed base giving base and a keyed layer 1
/// giving layer.
NodePtr TwoLayers(int type, float base, float layer)
{
    // Under type 1, base 2 and layer 1 evaluate to 3. Both curves get a key because an unkeyed
    // channel would take a candidate at once instead of holding it.
    NodePtr node(KFCurveNodeCreate("T", KDataTypeNumber::DataType, type));
    node->FCurveSet(KFCurveCreate(), true);
    node->FCurveGet()->KeyAppendFast(Seconds(0), base);
    node->CreateLayerAt(1);
    node->LayerGet()->FCurveGet()->KeyAppendFast(Seconds(0), layer);
    return node;
}

TEST_F(FCurveNodeTest, ATotalCandidateBecomesTheLayersShare)
{
    // Type 1 adds its layers, so a total of 5 over a base of 2 leaves 5 - 2 = 3 for layer 1. The 1
    // already keyed on that layer plays no part.
    NodePtr node(TwoLayers(1, 2, 1));
    const double total = 5;
    // The returned pointer stands just past the values consumed, here one for a single channel.
    EXPECT_EQ(node->CandidateSet(Seconds(1), &total, 1), &total + 1);
    EXPECT_TRUE(node->IsCandidate());
    EXPECT_EQ(node->GetCandidateSpecificMethod(), 2);
    EXPECT_EQ(node->GetCandidateTotalTime(), Seconds(1));
    EXPECT_EQ(node->GetCandidateTotalValue()[0], 5.0);

    // The conversion moves the specific method from 2 to 3 while the total method stays 2, so the
    // node still knows that a total was given.
    CandidateAccess::FromTotal(node.get(), 1);
    KFCurve* layer = node->LayerGet()->FCurveGet();
    EXPECT_EQ(layer->CandidateGet(), 3.0);
    EXPECT_EQ(layer->CandidateGetTime(), Seconds(1));
    EXPECT_EQ(node->GetCandidateSpecificMethod(), 3);
    EXPECT_EQ(node->GetCandidateTotalMethod(), 2);
    EXPECT_EQ(node->FCurveGet()->KeyGetValue(0), 2.0f) << "keyed curves keep their keys";

    // Keying the candidate puts 3 on layer 1 and clears every candidate.
    EXPECT_TRUE(node->CandidateKey(nullptr, 1));
    // The key at 0 s stays and the new one lands at the candidate's time, which gives two.
    ASSERT_EQ(layer->KeyGetCount(), 2);
    EXPECT_EQ(layer->KeyGetTime(1), Seconds(1));
    EXPECT_EQ(layer->KeyGetValue(1), 3.0f);
    EXPECT_FALSE(node->IsCandidate());
    // An infinite time on a curve marks that it holds no candidate.
    EXPECT_EQ(layer->CandidateGetTime(), kTimeInfinite);
    // Evaluating again closes the circle: base 2 plus the keyed share 3 gives the total of 5 first
    // asked for.
    EXPECT_NEAR(General(node.get(), Seconds(1))[0], 5.0, 1e-6);
}

TEST_F(FCurveNodeTest, MultiplicativeLayersDivideTheTotal)
{
    // Type 3 multiplies, so 12 over a base of 2 leaves 6. The layer's own 3 is left out of the
    // division.
    NodePtr node(TwoLayers(3, 2, 3));
    double share = 0;
    const double total = 12;
    node->ComputeCandidateForLayer(&share, &total, Seconds(0), 1);
    EXPECT_EQ(share, 6.0);

    // Over a zero product no share gives the total: the layer stays neutral.
    node->FCurveGet()->KeySetValue(0, 0.0f);
    node->ComputeCandidateForLayer(&share, &total, Seconds(0), 1);
    EXPECT_EQ(share, 1.0);

    // Type 0 adds as well. Asking for layer 0 takes out the layer above it: 12 - 3 = 9.
    NodePtr plain(TwoLayers(0, 2, 3));
    plain->ComputeCandidateForLayer(&share, &total, Seconds(0), 0);
    EXPECT_EQ(share, 9.0);
}

TEST_F(FCurveNodeTest, ChannelsWithoutKeysTakeTheCandidateAtOnce)
{
    // Only the middle channel is keyed, and that key sits on the base, not on layer 1. It is
    // enough to make the channel hold its candidate back on the layer too.
    NodePtr node(Constant3(1, 1, 2, 3));
    node->Get(1)->FCurveGet()->KeyAppendFast(Seconds(0), 2.0f);
    node->CreateLayerAt(1);
    const double total[3] = {10, 20, 30};
    EXPECT_EQ(node->CandidateSet(Seconds(1), total, 1), total + 3);
    KFCurveNode* layer = node->LayerGet();
    // The share is written as the layer curve's plain value: 10 - 1 = 9 here and 30 - 3 = 27 on
    // the third channel.
    EXPECT_EQ(layer->Get(0)->FCurveGet()->GetValue(), 9.0f);
    EXPECT_EQ(layer->Get(2)->FCurveGet()->GetValue(), 27.0f);
    EXPECT_EQ(layer->Get(1)->FCurveGet()->GetValue(), 0.0f) << "a keyed channel waits for its key";
    EXPECT_FALSE(layer->Get(0)->FCurveGet()->IsCandidate());
    EXPECT_EQ(node->Get(2)->GetCandidateTotalValue()[0], 30.0) << "each channel keeps its total";

    double out[3];
    EXPECT_EQ(node->CandidateGet(out), out + 3);
    // The stored total is returned even for the keyed channel, whose layer curve still gives 0.
    EXPECT_EQ(out[1], 20.0);

    // A layer node takes no total.
    const double ignored = 1;
    // Getting the input pointer back unchanged means that no value was consumed.
    EXPECT_EQ(layer->CandidateSet(Seconds(1), &ignored), &ignored);
}

TEST_F(FCurveNodeTest, KeyingTheNeutralValue)
{
    // No candidate is set in this test. The key value comes from the layer type alone, 0 for
    // adding and 1 for multiplying, whatever the layer held before (here 4).
    for (int type : {1, 3}) {
        NodePtr node(TwoLayers(type, 2, 4));
        EXPECT_TRUE(node->CandidateKey(nullptr, 1, nullptr, true, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO,
                                       0, true, Seconds(2)));
        KFCurve* layer = node->LayerGet()->FCurveGet();
        ASSERT_EQ(layer->KeyGetCount(), 2) << type;
        EXPECT_EQ(layer->KeyGetTime(1), Seconds(2));
        EXPECT_EQ(layer->KeyGetValue(1), type == 1 ? 0.0f : 1.0f);
        EXPECT_EQ(node->FCurveGet()->KeyGetCount(), 1) << "the base is left alone";
    }

    // Without a time nothing is keyed.
    NodePtr node(TwoLayers(1, 2, 4));
    // The call returns true although it adds nothing, so the key count is what has to be checked.
    EXPECT_TRUE(node->CandidateKey(nullptr, 1, nullptr, true));
    EXPECT_EQ(node->LayerGet()->FCurveGet()->KeyGetCount(), 1);
}

TEST_F(FCurveNodeTest, CandidateKeyHonoursTheChannelMask)
{
    // Each channel gets a key first. Without one it would take the total at once, and the mask on
    // keying would have nothing to decide.
    NodePtr node(Constant3(1, 1, 2, 3));
    for (int i = 0; i < 3; ++i)
        node->Get(i)->FCurveGet()->KeyAppendFast(Seconds(0), float(i + 1));
    const double total[3] = {10, 20, 30};
    node->CandidateSet(Seconds(1), total);
    bool mask[3] = {true, false, true};
    // The stored total is keyed without a separate conversion first. Channel 1 is masked out and
    // keeps its single key, while channel 2 receives 30 on the base.
    node->CandidateKey(nullptr, 0, mask);
    EXPECT_EQ(node->Get(0)->FCurveGet()->KeyGetCount(), 2);
    EXPECT_EQ(node->Get(1)->FCurveGet()->KeyGetCount(), 1);
    EXPECT_EQ(node->Get(2)->FCurveGet()->KeyGetValue(1), 30.0f);
}

TEST_F(FCurveNodeTest, QuaternionNodesTakeEulerTotalsAndKeyQuaternions)
{
    // The defaults and the keys at 0 s both form the identity quaternion (0, 0, 0, 1).
    NodePtr node(Vector(4, {Curve({}), Curve({}), Curve({}), Curve({}, 1)}));
    for (int i = 0; i < 4; ++i)
        node->Get(i)->FCurveGet()->KeyAppendFast(Seconds(0), i == 3 ? 1.0f : 0.0f);
    // A type 4 node has four channels but takes its total as three Euler angles, so the returned
    // pointer moves by 3, not 4.
    const double angles[3] = {90, 0, 0};
    EXPECT_EQ(node->CandidateSet(Seconds(1), angles), angles + 3);
    EXPECT_EQ(node->GetCandidateTotalValue()[0], 90.0);
    const std::vector<double> stored = General(node.get(), Seconds(1), true);
    EXPECT_EQ(stored, (std::vector<double>{90, 0, 0})) << "the stored total answers the candidate evaluation";

    node->CandidateKey();
    // A quarter turn about X is the quaternion (sin 45, 0, 0, cos 45), so the X and W keys both
    // hold about 0.7071.
    const double s = std::sqrt(0.5);
    EXPECT_NEAR(node->Get(0)->FCurveGet()->KeyGetValue(1), s, 1e-6);
    EXPECT_NEAR(node->Get(3)->FCurveGet()->KeyGetValue(1), s, 1e-6);
    EXPECT_NEAR(General(node.get(), Seconds(1))[0], 90.0, 1e-4);
}

TEST_F(FCurveNodeTest, EulerCandidatesKeyTheAnglesNearestTheLayer)
{
    NodePtr node(Constant3(2, 30, 0, 0));
    for (int i = 0; i < 3; ++i)
        node->Get(i)->FCurveGet()->KeyAppendFast(Seconds(0), i == 0 ? 30.0f : 0.0f);
    node->CreateLayerAt(1);
    for (int i = 0; i < 3; ++i)
        node->LayerGet()->Get(i)->FCurveGet()->KeyAppendFast(Seconds(0), i == 0 ? 350.0f : 0.0f);
    // The total is 400 on X. Taking out the base's 30 leaves 370, which is the same direction as
    // 10 but lies 20 past the layer's 350 instead of 340 before it.
    const double total[3] = {30 + 350 + 20, 0, 0};
    node->CandidateSet(Seconds(1), total, 1);
    CandidateAccess::FromTotal(node.get(), 1);
    node->CandidateKey(nullptr, 1);
    KFCurve* x = node->LayerGet()->Get(0)->FCurveGet();
    ASSERT_EQ(x->KeyGetCount(), 2);
    EXPECT_NEAR(x->KeyGetValue(1), 370.0, 1e-3) << "370, not 10: the turn the layer is on";
}

TEST_F(FCurveNodeTest, CandidateStatesSaveAndRestore)
{
    NodePtr node(Constant3(1, 1, 2, 3));
    node->CreateLayerAt(1);
    const double total[3] = {4, 5, 6};
    node->CandidateSet(Seconds(2), total, 1);
    // This candidate and the value below are set on one layer curve directly and differ from the
    // node's total, so a state that kept only totals would fail the checks after the restore.
    node->LayerGet()->Get(1)->FCurveGet()->CandidateSet(Seconds(3), 7.5);
    node->LayerGet()->Get(1)->FCurveGet()->SetValue(8.0f);

    // Declared outside the block so that it outlives the state it is copied from.
    KFCurveNodeCandidateState copy;
    {
        KFCurveNodeCandidateState state;
        node->GetCandidateState(state);
        EXPECT_EQ(state.GetNextLayerState()->GetLayerID(), 1);
        // Three channels have indices 0 to 2, so index 3 gives null.
        EXPECT_EQ(state.GetChildState(3), nullptr);
        copy = state;
        KFCurveNodeCandidateState again(copy);
        again.Dump();
    } // the original goes: the copy owns sub-states of its own

    node->CandidateClear(0, true);
    // Resetting the value by hand makes sure that the 8 read further down comes from the restored
    // state.
    node->LayerGet()->Get(1)->FCurveGet()->SetValue(0.0f);
    EXPECT_FALSE(node->IsCandidate());
    EXPECT_FALSE(node->LayerGet()->Get(1)->FCurveGet()->IsCandidate());

    node->SetCandidateState(copy, false);
    EXPECT_TRUE(node->IsCandidate());
    EXPECT_EQ(node->GetCandidateTotalTime(), Seconds(2));
    EXPECT_EQ(node->GetCandidateTotalValue()[2], 6.0);
    KFCurve* curve = node->LayerGet()->Get(1)->FCurveGet();
    EXPECT_EQ(curve->CandidateGet(), 7.5);
    EXPECT_EQ(curve->CandidateGetTime(), Seconds(3));
    EXPECT_EQ(curve->GetValue(), 8.0f);
    EXPECT_EQ(node->Get(2)->GetCandidateTotalValue()[0], 6.0);

    // A layer added after the state was taken goes when asked.
    node->CreateLayerAt(2);
    // With false the extra layer 2 is left in the chain. With true it is removed, because the
    // state knows only layers 0 and 1.
    node->SetCandidateState(copy, false);
    EXPECT_EQ(Chain(node.get()), (std::vector<int>{0, 1, 2}));
    node->SetCandidateState(copy, true);
    EXPECT_EQ(Chain(node.get()), (std::vector<int>{0, 1}));
}

TEST_F(FCurveNodeTest, CandidateQueriesOutsideTheChain)
{
    NodePtr node(TwoLayers(3, 2, 3));
    // The -1 entries show whether a query wrote anything.
    double out[4] = {-1, -1, -1, -1};
    KTime time;
    EXPECT_EQ(node->CandidateGet(out), out) << "no stored total";
    EXPECT_EQ(out[0], -1.0);
    // A layer that does not exist gives null, yet the output is still filled, so callers must test
    // the pointer and not the values.
    EXPECT_EQ(node->CandidateGetSpecificLayer(out, time, 5), nullptr);
    EXPECT_EQ(out[0], 1.0) << "the neutral value of a scaling";

    node->LayerGet()->FCurveGet()->CandidateSet(Seconds(4), 1.5);
    EXPECT_EQ(node->CandidateGetSpecificLayer(out, time, 1), out + 1);
    EXPECT_EQ(out[0], 1.5);
    EXPECT_EQ(time, Seconds(4));

    // A stored total on the last layer gives that layer's share.
    const double total = 12;
    // With no other layer there is nothing to divide by: the share is the whole 12, not 12 / 4,
    // since the base's own 4 does not count.
    NodePtr single(KFCurveNodeCreate("S", KDataTypeNumber::DataType, 3));
    single->FCurveSet(Curve({{0, 4}}), true);
    single->CandidateSet(Seconds(0), &total);
    EXPECT_EQ(single->CandidateGetSpecificLayer(out, time, 0), out + 1) << "the total becomes the base's candidate";
    EXPECT_EQ(out[0], 12.0);
    // The query is not read-only: it has converted the stored total, which moves the specific
    // method to 3.
    EXPECT_EQ(single->GetCandidateSpecificMethod(), 3);
}

} // namespace
} // namespace zeltest
