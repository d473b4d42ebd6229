/*
 * Builds small layered curve nodes in memory, runs the plotting, merging and filtering functions
 * on them and compares the resulting keys with values worked out by hand. A typical test makes a
 * node with the fixture's helpers, gives it layers, takes an empty node of the same shape from
 * Receiver and calls Plot, then reads the outcome back through Times and KeyValues. Where a test
 * passes no output node, the result lands in a layer of the plotted node itself. The rotation
 * filter and the installed time warp set live outside the nodes, so tests that change them put
 * them back before they end.
 */
#include "kfcurvenodefixture.h"

#include "../support/curvekeywords.h"

#include "animation/kfcurveplot.h"
#include "core/kset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zeltest {
namespace {

/// 1/120 s in ticks.
constexpr int64_t kStep = 384884650;

class PlotTest : public FCurveNodeTest
{
protected:
    // Reads key times as raw ticks, so expectations can be exact to a single tick. The null check
    // sits in the loop condition: a null curve gives an empty list, and the comparison then fails
    // as an ordinary expectation instead of crashing.
    static std::vector<int64_t> Times(const KFCurve* curve)
    {
        std::vector<int64_t> times;
        for (int i = 0; curve && i < curve->KeyGetCount(); ++i)
            times.push_back(curve->KeyGetTime(i).Get());
        return times;
    }
    static std::vector<float> KeyValues(const KFCurve* curve)
    {
        std::vector<float> values;
        for (int i = 0; curve && i < curve->KeyGetCount(); ++i)
            values.push_back(curve->KeyGetValue(i));
        return values;
    }
    /// A curve keyed at (ticks, value) with one interpolation.
    static KFCurve* TickCurve(std::initializer_list<std::pair<int64_t, float>> keys,
                              unsigned interpolation = KFCURVE_INTERPOLATION_LINEAR, unsigned mode = 0)
    {
        // The new curve is returned as a raw pointer and is not destroyed here; callers hand it
        // straight to Vector as a channel of a node.
        KFCurve* curve = KFCurveCreate();
        for (const auto& key : keys) {
            KFCurveKey k;
            // The time is given twice, in the key's own record and as the position for KeyAdd;
            // both come from key.first so that they cannot disagree.
            k.Set(KTime(key.first), key.second, interpolation, mode);
            curve->KeyAdd(KTime(key.first), k);
        }
        return curve;
    }
    /// An empty node of the same shape to receive results.
    static NodePtr Receiver(KFCurveNode* like) { return NodePtr(like->CloneTemplate(false, false, true, 0)); }

    // Forwards to KFCurve_PlotInLayers with the arguments reordered so that the rarely used ones
    // come last and have defaults. The time warp argument is fixed to false, so a test that needs
    // it has to call the function directly.
    static void Plot(KFCurveNode* node, KFCurveNode* output, KTime start, KTime stop, KTime period,
                     unsigned flags = 0, int destination = 0, KFCurveNode* source = nullptr,
                     KSmartPlotOptions* options = nullptr, KArrayTemplate<int>* ids = nullptr)
    {
        KFCurve_PlotInLayers(node, ids, destination, flags, start, stop, period, output, source, false, options);
    }
};

// ---------------------------------------------------------------------------------------------
// Plotting.

TEST_F(PlotTest, LayersBlendByTheirType)
{
    struct Case
    {
        int type;
        std::vector<double> base;
        std::vector<double> layer; // two values: the layer lacks its Z channel, which counts as neutral
        std::vector<double> plotted;
    };
    // The first row adds channel by channel: 1 + 2 = 3, 4 + 1 = 5, -2 + 2 = 0. The last two rows
    // give the layer two values, so Z meets only the neutral value of its type: 3 + 0 = 3 when
    // adding and 3 * 1 = 3 when multiplying.
    const Case cases[] = {{KFCurveNode::eLayerTypeAdd, {1, 4, -2}, {2, 1, 2}, {3, 5, 0}},
                          {KFCurveNode::eLayerTypeMult, {3, 1, 0.5}, {2, 4, 4}, {6, 4, 2}},
                          // 30 then 60 degrees about X make a quarter turn.
                          {KFCurveNode::eLayerTypeEulerXYZ, {30, 0, 0}, {60, 0, 0}, {90, 0, 0}},
                          {KFCurveNode::eLayerTypeAdd, {1, 2, 3}, {10, 10}, {11, 12, 3}},
                          {KFCurveNode::eLayerTypeMult, {1, 2, 3}, {10, 10}, {10, 20, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        NodePtr node = Constant3(c.type, c.base[0], c.base[1], c.base[2]);
        node->CreateLayerAt(1);
        // Removing channel 2 leaves the layer with X and Y, which matches the two defaults set on
        // it next.
        if (c.layer.size() < 3)
            node->LayerGet(1)->Delete(2);
        Defaults(node->LayerGet(1), c.layer);
        NodePtr output = Receiver(node.get());
        // 1/30 s over [0, 1 s]: the last sample is the first after the stop, 32 in all.
        Plot(node.get(), output.get(), Seconds(0), Seconds(1), KTime(1539538600));
        for (int i = 0; i < 3; ++i) {
            const KFCurve* curve = output->Get(i)->FCurveGet();
            // Sample 30 falls at 30 * 1539538600 = 46186158000 ticks, exactly the stop of 1 s. A
            // sample on the stop does not end the plot, so sample 31 follows as the first one past
            // it.
            ASSERT_EQ(curve->KeyGetCount(), 32);
            EXPECT_EQ(curve->KeyGetTime(31).Get(), 31 * 1539538600LL);
            for (int k = 0; k < 32; ++k)
                EXPECT_NEAR(curve->KeyGetValue(k), c.plotted[i], 1e-4);
        }
    }
}

TEST_F(PlotTest, QuaternionLayersMultiply)
{
    // A quarter turn uses half its angle in a quaternion: sin 45 and cos 45 degrees are both
    // sqrt(0.5).
    const double s = std::sqrt(0.5);
    // Channels run X, Y, Z, W, so the base is (0, 0, s, s), the turn about Z. Quaternion products
    // depend on order: base times layer gives Y = s * s = 0.5, while the reverse order would give
    // -0.5, so the sign of Y proves which one is used.
    NodePtr node = Vector(KFCurveNode::eLayerTypeQuat, {Curve({}, 0), Curve({}, 0), Curve({}, float(s)), Curve({}, float(s))});
    node->CreateLayerAt(1);
    Defaults(node->LayerGet(1), {s, 0, 0, s});
    NodePtr output = Receiver(node.get());
    // Start and stop coincide, which still yields a sample at 0 s; that first key is the one
    // compared below.
    Plot(node.get(), output.get(), Seconds(0), Seconds(0), Seconds(1));
    // A quarter turn about Z, then about X: (z) x (x) = (0.5, 0.5, 0.5, 0.5).
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(output->Get(i)->FCurveGet()->KeyGetValue(0), 0.5, 1e-6) << i;
}

TEST_F(PlotTest, RotationsStayContinuousFromSampleToSample)
{
    // An angle of 270 degrees describes the same orientation as -90, and 360 the same as 0. A
    // conversion that treated each sample alone could fall back to the smaller angle, so the plot
    // has to choose the one nearest the previous sample.
    NodePtr node = Vector(KFCurveNode::eLayerTypeEulerXYZ,
                          {Curve({{0.0, 0.0f}, {1.0, 360.0f}}, 0, KFCURVE_INTERPOLATION_LINEAR), Curve({}), Curve({})});
    NodePtr output = Receiver(node.get());
    // The stop of 0.9 s is no multiple of the period. Samples fall at 0, 0.25, 0.5, 0.75 and 1 s,
    // the last being the first past the stop, hence five keys that rise by 90 degrees each.
    Plot(node.get(), output.get(), Seconds(0), Seconds(0.9), Seconds(0.25));
    const std::vector<float> x = KeyValues(output->Get(0)->FCurveGet());
    ASSERT_EQ(x.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(x[i], 90.0 * i, 1e-3);
}

TEST_F(PlotTest, AResultSourceLeavesInTheDestinationWhatTheOtherLayersLack)
{
    NodePtr node = Constant3(KFCurveNode::eLayerTypeAdd, 1, 1, 1);
    node->CreateLayerAt(1);
    node->CreateLayerAt(2);
    Defaults(node->LayerGet(2), {2, 3, 4});
    NodePtr source = Constant3(KFCurveNode::eLayerTypeAdd, 10, 20, 30);
    // With no output node the result goes to layer 1, the destination. That layer receives what is
    // needed for the whole stack to equal the source: for X, 10 - 1 from the base - 2 from layer 2
    // = 7.
    Plot(node.get(), nullptr, Seconds(0), Seconds(0.5), Seconds(0.5), KFCURVE_PLOT_REPLACE_LAYER_CURVES, 1, source.get());
    // The three sevens are the samples of the X channel at 0, 0.5 and 1 s, not three channels. Y
    // and Z need 20 - 1 - 3 = 16 and 30 - 1 - 4 = 25, which the next line checks through the
    // blended sum.
    EXPECT_EQ(KeyValues(node->LayerGet(1)->Get(0)->FCurveGet()), (std::vector<float>{7, 7, 7}));
    EXPECT_EQ(General(node.get(), Seconds(0.25)), (std::vector<double>{10, 20, 30}));
}

TEST_F(PlotTest, SmartPlotSamplesAroundTheKeysAndKeepsThemSparse)
{
    // The same plot runs twice, once keeping each sample taken and once reduced to the keys that
    // matter.
    for (bool dense : {true, false}) {
        SCOPED_TRACE(dense);
        NodePtr node = Vector(KFCurveNode::eLayerTypeAdd, {TickCurve({{5, 1.0f}, {7, 2.0f}})});
        KSmartPlotOptions options;
        options.mSmartPlot = true;
        // The precision is the distance from a source key at which extra samples are taken, here
        // one tick on either side.
        options.mSamplingPrecision = KTime(1);
        options.mBreakTangents = false;
        options.mIncreaseFidelity = false;
        options.mKeepDenseResult = dense;
        NodePtr output = Receiver(node.get());
        Plot(node.get(), output.get(), KTime(0), KTime(15), KTime(10), 0, 0, nullptr, &options);
        const KFCurve* curve = output->Get(0)->FCurveGet();
        // The period gives 0, 10 and 20, where 20 is the first sample past the stop of 15. The
        // keys at 5 and 7 add themselves and their neighbours one tick away: 4, 5, 6 and 6, 7, 8,
        // with the shared 6 kept once. The sparse result holds the start and the two source keys.
        EXPECT_EQ(Times(curve), dense ? (std::vector<int64_t>{0, 4, 5, 6, 7, 8, 10, 20})
                                      : (std::vector<int64_t>{0, 5, 7}));
        EXPECT_EQ(KeyValues(curve).back(), 2.0f);
    }
}

TEST_F(PlotTest, SmartPlotKeysTheLayersKeysAndAddsWhatFidelityNeeds)
{
    NodePtr node = Vector(KFCurveNode::eLayerTypeAdd, {Curve({{0.0, 0.0f}, {10.0 / 30, 0.0f}}, 0, KFCURVE_INTERPOLATION_LINEAR)});
    node->CreateLayerAt(1);
    // Clearing first makes sure the key added below is the only one in this layer's curve.
    node->LayerGet(1)->Get(0)->FCurveGet()->KeyClear();
    KFCurveKey key;
    key.Set(Seconds(5.0 / 30), 1.0f, KFCURVE_INTERPOLATION_LINEAR);
    // A curve with a single key has the same value everywhere, so this layer adds 1 at each frame
    // while the base stays at 0. The blend is therefore 1 throughout.
    node->LayerGet(1)->Get(0)->FCurveGet()->KeyAdd(Seconds(5.0 / 30), key);
    KSmartPlotOptions options;
    options.mSmartPlot = true;
    NodePtr output = Receiver(node.get());
    Plot(node.get(), output.get(), Seconds(0), Seconds(10.0 / 30), Seconds(1.0 / 30), 0, 0, nullptr, &options);
    const std::vector<int64_t> times = Times(output->Get(0)->FCurveGet());
    // Frames 0 and 10 are keyed in the base and frame 5 in the layer alone, so finding all three
    // shows that keys are gathered from both curves. The list is searched rather than compared
    // whole because further keys are allowed.
    for (double frame : {0.0, 5.0, 10.0})
        EXPECT_NE(std::find(times.begin(), times.end(), Seconds(frame / 30).Get()), times.end()) << frame;
    // Between the keys the sparse curve follows the dense blend within the threshold.
    KFCurve* sparse = output->Get(0)->FCurveGet();
    for (int frame = 0; frame <= 10; ++frame)
        EXPECT_NEAR(sparse->Evaluate(Seconds(frame / 30.0)), 1.0, 0.25) << frame;
}

TEST_F(PlotTest, FlagsActOnThePlottedLayers)
{
    // Base 1, layer 1 at 2 and layer 2 at 4, each keyed at 0, 1 and 2 s; the plot covers [0, 1 s].
    auto make = [] {
        // A fresh node is built for each case since the flags remove or rewrite its layers. The
        // values 1, 2 and 4 give each combination of layers its own sum, and the full blend is 7.
        NodePtr node = Vector(KFCurveNode::eLayerTypeAdd, {Curve({})});
        node->CreateLayerAt(1);
        node->CreateLayerAt(2);
        const std::pair<KFCurveNode*, float> layers[] = {{node.get(), 1.0f}, {node->LayerGet(1), 2.0f},
                                                         {node->LayerGet(2), 4.0f}};
        for (const auto& layer : layers) {
            for (double t : {0.0, 1.0, 2.0}) {
                KFCurveKey key;
                key.Set(Seconds(t), layer.second);
                layer.first->Get(0)->FCurveGet()->KeyAdd(Seconds(t), key);
            }
        }
        return node;
    };
    struct Case
    {
        unsigned flags;
        std::vector<int> chain;
        double baseInside; // -1: no keys left
        double layerOneInside;
        // Read only while layer 2 still exists; the rows that remove layers leave it false without
        // meaning. In the same way layerOneInside is not read in the first row, where layer 1 is
        // gone.
        bool layerTwoNeutral;
    };
    const Case cases[] = {
        {KFCURVE_PLOT_REMOVE_LAYERS, {0}, -1, 0, false},
        {KFCURVE_PLOT_NEUTRALISE_LAYERS, {0, 1, 2}, 0, 0, true},
        {KFCURVE_PLOT_WRITE_TO_LAYER, {0, 1, 2}, 1, 7, false},
        {KFCURVE_PLOT_WRITE_TO_LAYER | KFCURVE_PLOT_REMOVE_LAYERS, {0, 1}, -1, 7, false},
        {KFCURVE_PLOT_REPLACE_LAYER_CURVES | KFCURVE_PLOT_NEUTRALISE_LAYERS, {0, 1, 2}, 0, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        NodePtr node = make();
        const float colour[3] = {0.1f, 0.2f, 0.3f};
        // The colour and the data value are set beforehand so that the replace case can show they
        // survive the exchange of the curve's keys.
        node->LayerGet(1)->Get(0)->FCurveGet()->SetColor(colour);
        node->LayerGet(1)->Get(0)->FCurveGet()->SetWasData(5);
        // No output node is given, so layer 1 is the destination for the rows that write a result.
        Plot(node.get(), nullptr, Seconds(0), Seconds(1), Seconds(0.5), c.flags, 1);
        EXPECT_EQ(Chain(node.get()), c.chain);
        KFCurve* base = node->Get(0)->FCurveGet();
        // A negative expectation cannot be mistaken for a curve value here, since the base only
        // ever holds 0 or 1 inside the span.
        if (c.baseInside < 0) {
            EXPECT_EQ(base->KeyGetCount(), 0);
        } else {
            EXPECT_NEAR(base->Evaluate(Seconds(0.5)), c.baseInside, 1e-5);
            EXPECT_EQ(base->Evaluate(Seconds(2)), 1.0f) << "keys after the span stay";
        }
        if (KFCurveNode* one = node->LayerGet(1)) {
            KFCurve* curve = one->Get(0)->FCurveGet();
            EXPECT_NEAR(curve->Evaluate(Seconds(0.5)), c.layerOneInside, 1e-5);
            if (c.flags & KFCURVE_PLOT_REPLACE_LAYER_CURVES) {
                EXPECT_EQ(curve->GetColor()[2], 0.3f);
                EXPECT_EQ(curve->GetWasData(), 5);
                // The period of 0.5 s passes the stop at 1.5 s, which makes four samples. The old
                // key at 2 s must be gone as well, because replacing covers the whole curve and
                // not just the plotted span; keeping it would make five.
                EXPECT_EQ(curve->KeyGetCount(), 4) << "the samples 0, 0.5, 1 and 1.5 s";
            } else if (!(c.flags & KFCURVE_PLOT_WRITE_TO_LAYER)) {
                EXPECT_EQ(curve->Evaluate(Seconds(2)), 2.0f) << "keys after the span stay";
            }
        }
        if (KFCurveNode* two = node->LayerGet(2)) {
            // Layer 2 is checked both inside the span, where it becomes 0 if neutralised, and at 2
            // s, where its key lies past the stop and must keep 4.
            EXPECT_NEAR(two->Get(0)->FCurveGet()->Evaluate(Seconds(0.5)), c.layerTwoNeutral ? 0.0 : 4.0, 1e-5);
            EXPECT_EQ(two->Get(0)->FCurveGet()->Evaluate(Seconds(2)), 4.0f);
        }
    }
}

TEST_F(PlotTest, ExtraChannelsOfALayerAreLeftOut)
{
    NodePtr node = Vector(KFCurveNode::eLayerTypeAdd, {Curve({}, 1.0f)});
    node->CreateLayerAt(1);
    KFCurveNode* layer = node->LayerGet(1);
    Defaults(layer, {2});
    // The layer ends up with 21 channels against the node's one. If any extra were blended in, its
    // 100 would show in the sum, which must stay 1 + 2 = 3.
    for (int i = 0; i < 20; ++i)
        layer->Add(Channel("Extra", Curve({}, 100.0f)));
    NodePtr output = Receiver(node.get());
    Plot(node.get(), output.get(), Seconds(0), Seconds(0), Seconds(1));
    // Two values appear because a plot from 0 to 0 s samples the start and then the first time
    // past the stop, at 1 s.
    EXPECT_EQ(KeyValues(output->Get(0)->FCurveGet()), (std::vector<float>{3, 3}));
}

TEST_F(PlotTest, SamplesGoThroughTheTimeWarpWhenAsked)
{
    for (bool warped : {false, true}) {
        SCOPED_TRACE(warped);
        NodePtr node = Vector(KFCurveNode::eLayerTypeAdd,
                              {Curve({{0.0, 0.0f}, {2.0, 10.0f}}, 0, KFCURVE_INTERPOLATION_LINEAR)});
        // Twice as fast: the node's curves are read at twice the sample time. The node owns it.
        ASSERT_TRUE(node->TimeWarpSet(Channel("Warp", Curve({{0.0, 0.0f}, {1.0, 2.0f}}, 0, KFCURVE_INTERPOLATION_LINEAR))));
        NodePtr output = Receiver(node.get());
        // Called without the Plot helper because the warp switch is the argument that varies.
        KFCurve_PlotInLayers(node.get(), nullptr, 0, 0, Seconds(0), Seconds(0.5), Seconds(0.5), output.get(), nullptr,
                             warped, nullptr);
        const std::vector<float> values = KeyValues(output->Get(0)->FCurveGet());
        ASSERT_EQ(values.size(), 3u);
        // The curve climbs by 5 per second. Unwarped samples at 0, 0.5 and 1 s read 0, 2.5 and 5;
        // warped ones are read at 0, 1 and 2 s and give 0, 5 and 10.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(values[i], (warped ? 5.0 : 2.5) * i, 1e-4) << i;
    }
}

TEST_F(PlotTest, ListedLayersAloneArePlotted)
{
    NodePtr node = Constant3(KFCurveNode::eLayerTypeAdd, 1, 1, 1);
    node->CreateLayerAt(1);
    node->CreateLayerAt(2);
    Defaults(node->LayerGet(1), {10, 10, 10});
    Defaults(node->LayerGet(2), {100, 100, 100});
    // The list names the base and layer 2, so the sum is 1 + 100 = 101; with layer 1 included it
    // would be 111.
    KArrayTemplate<int> ids;
    ids.Add(0);
    ids.Add(2);
    NodePtr output = Receiver(node.get());
    Plot(node.get(), output.get(), Seconds(0), Seconds(0), Seconds(1), 0, 0, nullptr, nullptr, &ids);
    EXPECT_EQ(KeyValues(output->Get(1)->FCurveGet()), (std::vector<float>{101, 101}));
}

TEST_F(PlotTest, SteppedAnimationIsMergedInsteadOfSampled)
{
    const unsigned constant = KFCURVE_INTERPOLATION_CONSTANT;
    // Both keys hold their value until the next one, so the animation can be reproduced from the
    // key times alone. The span covers 1000 periods, yet the result has just the two original
    // keys, still with constant interpolation.
    NodePtr node = Vector(KFCurveNode::eLayerTypeAdd, {TickCurve({{0, 1.0f}, {kStep * 100, 3.0f}}, constant)});
    KSmartPlotOptions options;
    options.mSmartPlot = true;
    NodePtr output = Receiver(node.get());
    Plot(node.get(), output.get(), KTime(0), KTime(kStep * 1000), KTime(kStep), 0, 0, nullptr, &options);
    const KFCurve* curve = output->Get(0)->FCurveGet();
    EXPECT_EQ(Times(curve), (std::vector<int64_t>{0, kStep * 100}));
    EXPECT_EQ(KeyValues(curve), (std::vector<float>{1, 3}));
    EXPECT_EQ(curve->KeyGetInterpolation(0), constant);
}

// ---------------------------------------------------------------------------------------------
// Constant-curve merge.

TEST_F(PlotTest, ConstantMergeFollowsTheModesOfTheKeysAtEachTime)
{
    const unsigned constant = KFCURVE_INTERPOLATION_CONSTANT;
    const unsigned next = KFCURVE_CONSTANT_NEXT;
    // The common key time is 240 steps, or 2 s, in the middle of the merged span from 0 to twice
    // that.
    const int64_t o = kStep * 240;
    struct Case
    {
        const char* row;
        unsigned baseMode;
        bool layerKeyAtO;
        unsigned layerMode;
        unsigned mergedMode;
        // Whether a second key is expected one step after the first.
        bool extra;
        float value;
    };
    // The merged key keeps the next mode only when both curves have a key in that mode at the
    // time. In the first row the modes differ, and in the last the layer has no key there; the
    // result is then a standard key followed by a second one a step later. Values are sums: 1 + 2
    // = 3, or 1 + 5 = 6 when the layer still holds the 5 from its earlier key.
    const Case cases[] = {{"standard and next", 0, true, next, 0, true, 3},
                          {"standard only", 0, true, 0, 0, false, 3},
                          {"next everywhere", next, true, next, next, false, 3},
                          {"next, not all keyed", next, false, next, 0, true, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        NodePtr source = Vector(KFCurveNode::eLayerTypeAdd, {TickCurve({{o, 1.0f}}, constant, c.baseMode)});
        source->CreateLayerAt(1);
        KFCurve* layer = source->LayerGet(1)->Get(0)->FCurveGet();
        KFCurveKey key;
        // The layer's other key lies before the merged span.
        const int64_t at = c.layerKeyAtO ? o : -kStep * 240;
        key.Set(KTime(at), c.layerKeyAtO ? 2.0f : 5.0f, constant, c.layerMode);
        layer->KeyAdd(KTime(at), key);
        NodePtr target = Receiver(source.get());
        KFCURVE_ConstantCurveMerge(target.get(), source.get(), KTime(0), KTime(o * 2));
        const KFCurve* merged = target->Get(0)->FCurveGet();
        EXPECT_EQ(Times(merged), c.extra ? (std::vector<int64_t>{o, o + kStep}) : (std::vector<int64_t>{o}));
        EXPECT_EQ(merged->KeyGetValue(0), c.value);
        EXPECT_EQ(merged->KeyGetInterpolation(0), constant);
        EXPECT_EQ(merged->KeyGetConstantMode(0), c.mergedMode);
        if (c.extra) {
            EXPECT_EQ(merged->KeyGetInterpolation(1), constant);
            EXPECT_EQ(merged->KeyGetConstantMode(1), 0u);
        }
    }
}

TEST_F(PlotTest, ConstantMergePassesOverKeysWithinOneStepOfAVisitedTime)
{
    const unsigned constant = KFCURVE_INTERPOLATION_CONSTANT;
    // The key at one step is not further than a step from the visited 0 and is passed over. The
    // next lies one tick beyond that limit and is kept, and the key at ten steps is past the stop
    // of five.
    NodePtr source = Vector(KFCurveNode::eLayerTypeAdd,
                            {TickCurve({{0, 1.0f}, {kStep, 2.0f}, {kStep + 1, 3.0f}, {kStep * 10, 4.0f}}, constant)});
    NodePtr target = Receiver(source.get());
    KFCURVE_ConstantCurveMerge(target.get(), source.get(), KTime(0), KTime(kStep * 5));
    EXPECT_EQ(Times(target->Get(0)->FCurveGet()), (std::vector<int64_t>{0, kStep + 1}));
}

// ---------------------------------------------------------------------------------------------
// Fidelity and tangents.

TEST_F(PlotTest, FidelityAddsKeysOnlyWhereTheStepIsLongerThanOneFrameAt120)
{
    struct Case
    {
        int64_t span;
        bool added;
    };
    // The middle key splits the span in two. A span of two steps gives halves of exactly one step,
    // which is not longer than the limit; two ticks more make each half one tick longer, and the
    // key is added.
    const Case cases[] = {{2 * kStep, false}, {2 * kStep + 2, true}, {8 * kStep, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        // The sparse curve is flat at 0 while the dense one peaks at 10, far above the threshold
        // of 0.25, so the length of the step alone decides the outcome.
        NodePtr sparse = Vector(KFCurveNode::eLayerTypeAdd, {TickCurve({{0, 0.0f}, {c.span, 0.0f}})});
        NodePtr dense = Vector(KFCurveNode::eLayerTypeAdd, {TickCurve({{0, 0.0f}, {c.span / 2, 10.0f}, {c.span, 0.0f}})});
        KFCURVE_IncreaseFidelity(sparse.get(), dense.get(), 0.25, 2, false, KTime(kStep), 1.0, false, nullptr, nullptr);
        const KFCurve* curve = sparse->Get(0)->FCurveGet();
        EXPECT_EQ(curve->KeyGetCount() > 2, c.added);
        if (c.added) {
            EXPECT_EQ(curve->KeyGetTime(1).Get(), c.span / 2);
            EXPECT_NEAR(curve->KeyGetValue(1), 10.0, 1e-5);
        }
    }
}

TEST_F(PlotTest, FidelityKeysTheOtherChannelsAtTheSameTimes)
{
    NodePtr sparse = Vector(KFCurveNode::eLayerTypeAdd, {TickCurve({{0, 0.0f}, {8 * kStep, 0.0f}}),
                                                        TickCurve({{0, 0.0f}, {8 * kStep, 0.0f}})});
    NodePtr dense = Vector(KFCurveNode::eLayerTypeAdd, {TickCurve({{0, 0.0f}, {4 * kStep, 10.0f}, {8 * kStep, 0.0f}}),
                                                       TickCurve({{0, 0.0f}, {8 * kStep, 8.0f}})});
    KFCURVE_IncreaseFidelity(sparse.get(), dense.get(), 0.25, 2, false, KTime(kStep), 1.0, true, nullptr, nullptr);
    const KFCurve* other = sparse->Get(1)->FCurveGet();
    // More than three keys are accepted, but the first added one must sit at the middle.
    ASSERT_GE(other->KeyGetCount(), 3);
    EXPECT_EQ(other->KeyGetTime(1).Get(), 4 * kStep);
    // The value is read from the channel's own dense curve, which climbs from 0 to 8 over eight
    // steps and is at 4 halfway.
    EXPECT_NEAR(other->KeyGetValue(1), 4.0, 1e-5);
}

TEST_F(PlotTest, TangentsThatLeaveTheReferenceAreBroken)
{
    struct Case
    {
        double threshold;
        bool broken;
    };
    for (const Case& c : {Case{1.0, true}, Case{100.0, false}}) {
        SCOPED_TRACE(c.threshold);
        NodePtr node = Vector(KFCurveNode::eLayerTypeAdd, {Curve({{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 0.0f}})});
        // The reference climbs through the middle key with a slope of 10 per second.
        NodePtr reference = Vector(KFCurveNode::eLayerTypeAdd,
                                   {Curve({{0.5, -4.0f}, {1.0, 1.0f}, {1.5, 6.0f}}, 0, KFCURVE_INTERPOLATION_LINEAR)});
        // The mode is noted before the call so that the lenient case can check it is unchanged,
        // whichever mode the key was made with.
        const unsigned before = node->Get(0)->FCurveGet()->KeyGetTangeantMode(1);
        KFCURVE_BreakTangents(node.get(), reference.get(), Seconds(0.1), c.threshold);
        KFCurve* curve = node->Get(0)->FCurveGet();
        EXPECT_EQ(curve->KeyGetTangeantMode(1), c.broken ? KFCURVE_TANGEANT_USER_BREAK : before);
        if (c.broken) {
            // Both sides take the slope of the reference: from -4 to 6 within one second is 10.
            EXPECT_NEAR(curve->KeyGetLeftDerivative(1), 10.0, 1e-3);
            EXPECT_NEAR(curve->KeyGetRightDerivative(1), 10.0, 1e-3);
        }
    }
    // No offset, no change.
    NodePtr node = Vector(KFCurveNode::eLayerTypeAdd, {Curve({{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 0.0f}})});
    KFCURVE_BreakTangents(node.get(), node.get(), KTime(0), 0.0);
    EXPECT_EQ(node->Get(0)->FCurveGet()->KeyGetTangeantMode(1), KFCURVE_TANGEANT_AUTO);
}

// ---------------------------------------------------------------------------------------------
// Time warps and axis alignment.

TEST_F(PlotTest, TimeWarpLookupsNeedAnInstalledSet)
{
    NodePtr warp(Channel("Warp", Curve({}, 0)));
    // Starts at a value no entry uses, so the check for 3 further down proves the lookup wrote it.
    int number = -1;
    EXPECT_EQ(KFCurve_FindTWFromNickNumber(3), nullptr);
    EXPECT_FALSE(KFCurve_FindNickNumberFromTW(number, warp.get()));
    KSet set;
    // The set pairs the node's address, stored as an integer, with its number; one lookup goes
    // from number to node and the other from node to number.
    set.Add(reinterpret_cast<uint64_t>(warp.get()), 3);
    KFCurve_SetTWSet(&set);
    EXPECT_EQ(KFCurve_FindTWFromNickNumber(3), warp.get());
    EXPECT_EQ(KFCurve_FindTWFromNickNumber(4), nullptr);
    EXPECT_TRUE(KFCurve_FindNickNumberFromTW(number, warp.get()));
    EXPECT_EQ(number, 3);
    EXPECT_FALSE(KFCurve_FindNickNumberFromTW(number, nullptr));
    // Leaves no set installed, the state the first two expectations of this test depend on. The
    // checks above are EXPECT and not ASSERT, so a failure among them does not return early and
    // skip this line.
    KFCurve_SetTWSet(nullptr);
}

TEST_F(PlotTest, AxisAlignment)
{
    struct Case
    {
        double first[3];
        double second[3];
        double angles[3];
    };
    // Both positions are taken relative to the point (1, 0, 0). In the third row they become (1,
    // 0, 0) and (0, 1, 0), a quarter turn about Z; in the last the second becomes (0, 0, 1),
    // reached by -90 degrees about Y.
    const Case cases[] = {{{2, 0, 0}, {5, 0, 0}, {0, 0, 0}},
                          {{2, 0, 0}, {-1, 0, 0}, {180, 0, 0}},
                          {{2, 0, 0}, {1, 1, 0}, {0, 0, 90}},
                          {{2, 0, 0}, {1, 0, 1}, {0, -90, 0}}};
    for (const Case& c : cases) {
        double point[3] = {1, 0, 0};
        double first[3] = {c.first[0], c.first[1], c.first[2]};
        double second[3] = {c.second[0], c.second[1], c.second[2]};
        // No row expects -1, so a component the function failed to write would be noticed.
        double angles[3] = {-1, -1, -1};
        EXPECT_TRUE(AxisAlignmentInEulerAngle(point, first, second, angles));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(angles[i], c.angles[i], 1e-9) << i;
    }
}


// ---------------------------------------------------------------------------------------------
// Filters run after reading.

/// Sets the rotation filter for as long as it lives.
struct RotationFilterSetting
{
    // The member initialiser reads the old setting before the body overwrites it; doing it the
    // other way round would save the new value.
    explicit RotationFilterSetting(int filter) : mSaved(KFCURVE_GetRotationFilterToApply())
    {
        KFCURVE_SetRotationFilterToApply(filter);
    }
    // Running in the destructor restores the setting even when a failed ASSERT leaves the test
    // early.
    ~RotationFilterSetting() { KFCURVE_SetRotationFilterToApply(mSaved); }
    // A copy would restore the saved setting a second time, possibly after another test object had
    // changed it.
    RotationFilterSetting(const RotationFilterSetting&) = delete;
    RotationFilterSetting& operator=(const RotationFilterSetting&) = delete;
    int mSaved;
};

TEST_F(PlotTest, TheRotationFilterFollowsTheSetting)
{
    struct Case
    {
        int setting;
        bool unrolled;
    };
    for (const Case& c : {Case{0, false}, Case{3, false}, Case{2, true}}) {
        SCOPED_TRACE(c.setting);
        // Lives for one pass of the loop, so each case starts from the setting that was in force
        // before the test.
        const RotationFilterSetting setting(c.setting);
        NodePtr node = Vector(KFCurveNode::eLayerTypeEulerXYZ,
                              {Curve({{0.0, 350.0f}, {1.0, 10.0f}}), Curve({{0.0, 0.0f}, {1.0, 0.0f}}),
                               Curve({{0.0, 0.0f}, {1.0, 0.0f}})},
                              "Lcl Rotation");
        KFCURVE_ApplyRotationFilter(node.get(), Seconds(0), Seconds(1));
        const std::vector<float> x = KeyValues(node->Get(0)->FCurveGet());
        ASSERT_EQ(x.size(), 2u);
        if (c.unrolled) {
            // From 350 to 10 the raw step is 340 degrees, while the short way round is 20. The
            // absolute difference accepts either key being the one shifted by a full turn.
            EXPECT_NEAR(std::fabs(x[1] - x[0]), 20.0, 1e-3);
        } else {
            EXPECT_EQ(x, (std::vector<float>{350, 10}));
        }
    }
}

TEST_F(PlotTest, TheGimbalLockFilterStaysInsideItsSpan)
{
    const RotationFilterSetting setting(1);
    NodePtr node = Vector(KFCurveNode::eLayerTypeEulerXYZ,
                          {Curve({{0.0, 0.0f}, {1.0, 90.0f}, {2.0, 180.0f}, {3.0, 270.0f}}),
                           Curve({{0.0, 0.0f}, {1.0, 0.0f}, {2.0, 0.0f}, {3.0, 0.0f}}),
                           Curve({{0.0, 0.0f}, {1.0, 0.0f}, {2.0, 0.0f}, {3.0, 0.0f}})},
                          "Lcl Rotation");
    // The span ends on the key at 1 s, so the first quarter turn may gain keys while those at 2
    // and 3 s lie outside.
    KFCURVE_ApplyRotationFilter(node.get(), Seconds(0), Seconds(1));
    const std::vector<int64_t> times = Times(node->Get(0)->FCurveGet());
    const auto after = std::count_if(times.begin(), times.end(), [](int64_t t) { return t > Seconds(1).Get(); });
    EXPECT_EQ(after, 2) << "the keys at 2 and 3 s are left alone";
    // The channel starts with four keys, so more than six means at least three were added.
    EXPECT_GT(times.size(), 6u) << "the quarter turn inside the span is refined";
}

TEST_F(PlotTest, TheGimbalLockFilterLeavesASpanPastTheLastKeyAsItWas)
{
    const RotationFilterSetting setting(1);
    NodePtr node = Vector(KFCurveNode::eLayerTypeEulerXYZ,
                          {Curve({{0.0, 10.0f}, {1.0, 15.0f}, {2.0, 20.0f}}), Curve({{0.0, 30.0f}, {1.0, 30.0f}, {2.0, 30.0f}}),
                           Curve({{0.0, 0.0f}, {1.0, 5.0f}, {2.0, 10.0f}})},
                          "Lcl Rotation");
    // A snapshot of each channel's key data, compared afterwards without tolerance, so that even a
    // tiny recalculation of a key would show.
    std::vector<std::vector<uint64_t>> before;
    for (int c = 0; c < 3; ++c)
        before.push_back(KeyWords(*node->Get(c)->FCurveGet()));
    KFCURVE_ApplyRotationFilter(node.get(), Seconds(10), Seconds(20));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(KeyWords(*node->Get(c)->FCurveGet()), before[c]) << "channel " << c;
}

TEST_F(PlotTest, TheConstantKeyReducerKeepsOneKeyOfAFlatChannel)
{
    NodePtr node = Vector(KFCurveNode::eLayerTypeAdd,
                          {Curve({{0.0, 5.0f}, {1.0, 5.0f}, {2.0, 5.0f}, {3.0, 5.0f}}),
                           Curve({{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 0.0f}, {3.0, 1.0f}})},
                          "Lcl Translation");
    // The infinite bounds take in the whole of both channels. The flat one needs a single key to
    // hold 5, whereas the second changes at each key and has none to spare.
    KFCURVE_ApplyConstantKeyReducer(node.get(), KTime(kTimeMinusInfinite), KTime(kTimeInfinite));
    EXPECT_EQ(KeyValues(node->Get(0)->FCurveGet()), (std::vector<float>{5}));
    EXPECT_EQ(node->Get(1)->FCurveGet()->KeyGetCount(), 4);
}

} // namespace
} // namespace zeltest
