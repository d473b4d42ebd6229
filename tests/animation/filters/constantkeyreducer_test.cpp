/*
 * Tests the reduction of constant keys in two filters, one for curve-engine curves and one for
 * scene curves, which are mostly given the same keys and expected to leave the same ones. Small
 * cases fix the flatness rule, the options, the time span, the errors and the defaults. The node
 * tests record which tolerance each curve is reduced with. The last part runs both filters on
 * random curves and compares them with FirstReduction, a direct form of the same walk that deletes
 * each run as soon as it is found.
 */
#include "filterfixture.h"

#include "animation/filters/kfcurvefilterconstantkeyreducer.h"
#include "animation/kzelanimcurvenode.h"
#include "object/kzeldatatype.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace zeltest {
namespace {

class ConstantKeyReducerTest : public FilterTest
{
protected:
    /// Reduces the same keys as a curve-engine curve and as a scene curve; both must end with
    /// the same keys, which are returned as their original frames.
    template <typename Setup>
    std::vector<double> ReduceBoth(FrameKeys keys, Setup setup, unsigned interpolation = KFCURVE_INTERPOLATION_LINEAR)
    {
        KFCurve* engine = Curve(keys, interpolation);
        KZelAnimCurve* scene = SceneCurve(keys, interpolation);
        KFCurveFilterConstantKeyReducer engineFilter;
        KZelAnimCurveFilterConstantKeyReducer sceneFilter;
        // The setup runs once for each filter type, so a test passes a generic lambda, or
        // Defaults, which takes a type that both filters convert to.
        setup(engineFilter);
        setup(sceneFilter);
        EXPECT_TRUE(engineFilter.Apply(*engine));
        EXPECT_TRUE(sceneFilter.Apply(*scene));
        // Compares the key times only. Values, interpolation and tangents are checked by the long
        // and random tests further down.
        EXPECT_EQ(TimesInFrames(*engine), TimesInFrames(*scene->GetKFCurve()));
        return TimesInFrames(*engine);
    }

    static void Defaults(kfcurvefilter_detail::ConstantKeyReducerParameters&) {}
};

TEST_F(ConstantKeyReducerTest, FlatStretchesKeepTheKeysNextToEachChange)
{
    // A key goes only when up to two neighbours on each side hold its value too. Key 0 sees keys 1
    // and 2, all 0, and goes; key 1 also sees key 3 with the value 5 and stays. Keys 4 and 5
    // mirror this at the other end.
    const auto kept = ReduceBoth({{0, 0}, {1, 0}, {2, 0}, {3, 5}, {4, 5}, {5, 5}}, Defaults);
    EXPECT_EQ(kept, (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(ConstantKeyReducerTest, AConstantCurveLosesEveryKeyUnlessAskedToKeepSome)
{
    const FrameKeys flat = {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}};
    EXPECT_TRUE(ReduceBoth(flat, Defaults).empty());
    EXPECT_EQ(ReduceBoth(flat, [](auto& f) { f.SetKeepOneKey(true); }), (std::vector<double>{0}));
    // With both ends kept, only keys 1 to 3 are candidates, and they all go.
    EXPECT_EQ(ReduceBoth(flat, [](auto& f) { f.SetKeepFirstAndLastKeys(true); }), (std::vector<double>{0, 4}));

    // The curve engine keeps the value as the curve's own.
    KFCurve* curve = Curve(flat);
    KFCurveFilterConstantKeyReducer filter;
    EXPECT_TRUE(filter.Apply(*curve));
    EXPECT_EQ(curve->KeyGetCount(), 0);
    EXPECT_EQ(curve->GetValue(), 3.0f);
}

TEST_F(ConstantKeyReducerTest, ACubicUserKeyBlocksItselfAndTwoKeysOnEachSide)
{
    KFCurve* curve = Curve({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}});
    // The user key lands at frame 4, between the others. It is in the five-key window of frames 2
    // to 6, so those stay although every value is 0, while 0, 1, 7 and 8 do not see it and go.
    Fill(*curve, {{4, 0}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.5f, 0.5f);
    KFCurveFilterConstantKeyReducer filter;
    EXPECT_TRUE(filter.Apply(*curve));
    EXPECT_EQ(TimesInFrames(*curve), (std::vector<double>{2, 3, 4, 5, 6}));

    // Flat automatic tangents do not block.
    EXPECT_TRUE(ReduceBoth({{0, 2}, {1, 2}, {2, 2}, {3, 2}}, Defaults, KFCURVE_INTERPOLATION_CUBIC).empty());
}

TEST_F(ConstantKeyReducerTest, OnlyKeysInsideTheSpanGoAndCountAsNeighbours)
{
    // Every value is 1, so the span alone decides. Frames 2 to 5 go, and 0, 1, 6 and 7 stay
    // although they are just as flat.
    const auto kept = ReduceBoth({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}, [](auto& f) {
        KTime start = Frames(2);
        KTime stop = Frames(5);
        f.SetStartTime(start);
        f.SetStopTime(stop);
    });
    EXPECT_EQ(kept, (std::vector<double>{0, 1, 6, 7}));
}

TEST_F(ConstantKeyReducerTest, NaNValuesAreNeverFlatAndEmptyCurvesAreReported)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN lies in no band, since both comparisons with the band's limits are false. Not even
    // equal-looking neighbours make such a key flat.
    const auto kept = ReduceBoth({{0, nan}, {1, nan}, {2, nan}}, Defaults);
    EXPECT_EQ(kept.size(), 3u);

    KFCurveFilterConstantKeyReducer engine;
    EXPECT_FALSE(engine.Apply(*Curve()));
    // An empty curve fails with error 0. The curve nodes skipped in later tests also make Apply
    // return false, but there the ID is expected to be -1.
    EXPECT_EQ(engine.GetLastErrorID(), 0);
    EXPECT_STREQ(engine.GetLastErrorString(), "ConstantKeyReducer, No key to be filtered.");
    KZelAnimCurveFilterConstantKeyReducer scene;
    EXPECT_FALSE(scene.Apply(*SceneCurve()));
    EXPECT_STREQ(scene.GetLastErrorString(), "Constant Key Reducer, No key to be filtered.");
}

TEST_F(ConstantKeyReducerTest, DefaultsAreDoublesInTheEngineAndWidenedFloatsInTheScene)
{
    KFCurveFilterConstantKeyReducer engine;
    EXPECT_STREQ(engine.GetName(), "Constant Key Reducer");
    EXPECT_EQ(engine.GetValueTolerance(), 0.009);
    EXPECT_EQ(engine.GetTranslationThreshold(), 0.00009);
    EXPECT_EQ(engine.GetScalingThreshold(), 0.004);
    EXPECT_EQ(engine.GetStartTime(), KFCURVEFILTER_LOWEST_TIME);

    KZelAnimCurveFilterConstantKeyReducer scene;
    EXPECT_STREQ(scene.GetName(), "Constant Key Reducer");
    // This is 0.009 rounded to float and widened to double again, which is why it is compared
    // exactly and differs from the engine's 0.009.
    EXPECT_EQ(scene.GetValueTolerance(), 0.008999999612569809);
    EXPECT_EQ(scene.GetDerivativeTolerance(), 0.008999999612569809);
    scene.SetValueTolerance(1.0);
    scene.SetKeepOneKey(true);
    // Reset has to undo both changes made just above, the tolerance and the flag.
    scene.Reset();
    EXPECT_EQ(scene.GetValueTolerance(), 0.008999999612569809);
    EXPECT_FALSE(scene.GetKeepOneKey());
}

// ---------------------------------------------------------------------------------------------
// Curve nodes: the tolerance by name.

/// Records the value tolerance each curve is reduced with.
template <typename Base, typename CurveType>
class Recording : public Base
{
public:
    using Base::Apply;
    // Overriding one Apply hides the base's other overloads, so the using declaration brings them
    // back for calls with a node. The node overload reaches this one through the virtual call,
    // once per curve.
    bool Apply(CurveType& curve) override
    {
        // Read before the base runs, while the threshold picked for the node is still in force;
        // the tests check that the filter's own setting is back afterwards.
        mTolerances.push_back(this->GetValueTolerance());
        return Base::Apply(curve);
    }
    std::vector<double> mTolerances;
};

TEST_F(ConstantKeyReducerTest, CurveEngineNodesPickTheirThresholdByName)
{
    Recording<KFCurveFilterConstantKeyReducer, KFCurve> filter;
    KFCurveNode* translation = Node("Lcl Translation", {"X", "Y", "Z"});
    KFCurveNode* other = Node("Other", {"T"});
    KFCurveNode* rotation = Node("R", {"X"});
    // The values move by 0.001, which is above 0.00009 and below 0.009. The tolerance picked from
    // the names therefore decides whether the four keys stay or go.
    for (KFCurveNode* node : {translation, other, rotation})
        Fill(*node->Get(0)->FCurveGet(), {{0, 0}, {1, 0.001f}, {2, 0}, {3, 0.001f}});

    EXPECT_TRUE(filter.Apply(*translation, true));
    // Three entries although only X has keys: the empty Y and Z curves are passed to Apply as
    // well, and the node still counts as a success.
    EXPECT_EQ(filter.mTolerances, (std::vector<double>{0.00009, 0.00009, 0.00009}));
    EXPECT_EQ(translation->Get(0)->FCurveGet()->KeyGetCount(), 4);
    EXPECT_EQ(filter.GetValueTolerance(), 0.009);

    filter.mTolerances.clear();
    EXPECT_TRUE(filter.Apply(*other, true));
    EXPECT_TRUE(filter.Apply(*rotation, true));
    EXPECT_EQ(filter.mTolerances, (std::vector<double>{0.00009, 0.009}));
    EXPECT_EQ(rotation->Get(0)->FCurveGet()->KeyGetCount(), 0);
}

TEST_F(ConstantKeyReducerTest, CurveEngineNodesThatAreAllConstantOrQuaternionAreLeftAlone)
{
    KFCurveFilterConstantKeyReducer filter;
    KFCurveNode* stepped = Node("S", {"X", "Y"});
    // The four equal values would be reduced under another interpolation, so the expected count of
    // 4 shows that the node was skipped.
    Fill(*stepped->Get(0)->FCurveGet(), {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, KFCURVE_INTERPOLATION_CONSTANT);
    EXPECT_FALSE(filter.Apply(*stepped, true));
    EXPECT_EQ(stepped->Get(0)->FCurveGet()->KeyGetCount(), 4);
    EXPECT_EQ(filter.GetLastErrorID(), -1);

    KFCurveNode* rotation = Node("R", {"X", "Y", "Z"});
    Fill(*rotation->Get(0)->FCurveGet(), {{0, 1}, {1, 1}, {2, 1}, {3, 1}});
    rotation->SetUseQuaternion(KFCurveNode::eQuatInterpSlerp);
    EXPECT_FALSE(filter.Apply(*rotation, true));
    EXPECT_EQ(rotation->Get(0)->FCurveGet()->KeyGetCount(), 4);
}

TEST_F(ConstantKeyReducerTest, SceneNodesPickTheirThresholdByName)
{
    KZelObject* object = KZelObject::Create(mScene, "cube");
    KZelProperty translation = KZelProperty::Create(object, DTLocalTranslation, "Lcl Translation");
    KZelAnimCurveNode* node = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    ASSERT_NE(node, nullptr);
    // The node made from "Lcl Translation" is named "T", so the threshold has to be found under
    // that name too.
    EXPECT_STREQ(node->GetName(), "T");
    KZelAnimCurve* x = SceneCurve({{0, 0}, {1, 0.001f}, {2, 0}, {3, 0.001f}});
    KZelAnimCurve* y = SceneCurve({{0, 2}, {1, 2}, {2, 2}, {3, 2}});
    node->ConnectToChannel(x, 0u);
    node->ConnectToChannel(y, 1u);

    Recording<KZelAnimCurveFilterConstantKeyReducer, KZelAnimCurve> filter;
    EXPECT_TRUE(filter.Apply(*node));
    // Two entries, not three, because the third channel has no curve. The number is 0.00009 as a
    // float, widened to double.
    EXPECT_EQ(filter.mTolerances, (std::vector<double>{9.000000136438757e-05, 9.000000136438757e-05}));
    EXPECT_EQ(x->KeyGetCount(), 4);
    EXPECT_EQ(y->KeyGetCount(), 0);
    EXPECT_EQ(filter.GetValueTolerance(), 0.008999999612569809);

    // All keys constant-interpolated: nothing changes.
    KZelAnimCurveNode* stepped = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    KZelAnimCurve* step = SceneCurve({{0, 1}, {1, 1}, {2, 1}}, KFCURVE_INTERPOLATION_CONSTANT);
    stepped->ConnectToChannel(step, 0u);
    EXPECT_FALSE(filter.Apply(*stepped));
    EXPECT_EQ(step->KeyGetCount(), 3);

    // Quaternion interpolation and a node without keys are skipped too.
    stepped->ConnectToChannel(SceneCurve({{0, 1}, {1, 1}, {2, 1}}), 1u);
    stepped->SetQuaternionInterpolation(1);
    EXPECT_FALSE(filter.Apply(*stepped));
    KZelAnimCurveNode* empty = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    EXPECT_FALSE(filter.Apply(*empty));
    EXPECT_EQ(filter.GetLastErrorID(), -1);
}

// ---------------------------------------------------------------------------------------------
// Long curves: a removal moves only the keys near it.

TEST_F(ConstantKeyReducerTest, LongSteppedCurvesKeepTwoKeysEachSideOfEveryStep)
{
    constexpr int kRun = 7;
    constexpr int kRuns = 3000;
    KFCurve* engine = Curve();
    KZelAnimCurve* scene = SceneCurve();
    for (int i = 0; i < kRun * kRuns; ++i) {
        // Runs of seven keys alternate between 0 and 1: frames 0 to 6 hold 0, 7 to 13 hold 1, 14
        // to 20 hold 0, and so on for 21000 keys.
        const float value = static_cast<float>(i / kRun % 2);
        engine->KeyAppendFast(Frames(i), value);
        scene->GetKFCurve()->KeyAppendFast(Frames(i), value);
    }
    for (int i = 0; i < engine->KeyGetCount(); ++i) {
        // Linear keys skip the tangent checks, so the values alone decide what is flat.
        engine->KeySetInterpolation(i, KFCURVE_INTERPOLATION_LINEAR);
        scene->GetKFCurve()->KeySetInterpolation(i, KFCURVE_INTERPOLATION_LINEAR);
    }
    KFCurveFilterConstantKeyReducer engineFilter;
    KZelAnimCurveFilterConstantKeyReducer sceneFilter;
    EXPECT_TRUE(engineFilter.Apply(*engine));
    EXPECT_TRUE(sceneFilter.Apply(*scene));

    // The first run keeps its last two keys, the last run its first two, the others four.
    std::vector<double> expected;
    for (int run = 0; run < kRuns; ++run) {
        // For run 1, a is 7: frames 7, 8, 12 and 13 stay, while 9, 10 and 11 have both neighbours
        // on each side inside the run and go.
        const int a = run * kRun;
        if (run > 0)
            expected.insert(expected.end(), {double(a), double(a + 1)});
        if (run < kRuns - 1)
            expected.insert(expected.end(), {double(a + 5), double(a + 6)});
    }
    EXPECT_EQ(TimesInFrames(*engine), expected);
    EXPECT_EQ(TimesInFrames(*scene->GetKFCurve()), expected);
    for (int i = 0; i < engine->KeyGetCount(); ++i) {
        // Recomputes each value from the key's original frame: frame 13 is in run 1 and must hold
        // 1. This shows that keys moved by a removal kept their own value and interpolation.
        ASSERT_EQ(engine->KeyGetValue(i), static_cast<float>(static_cast<int>(expected[i]) / kRun % 2)) << i;
        ASSERT_EQ(engine->KeyGetInterpolation(i), KFCURVE_INTERPOLATION_LINEAR) << i;
    }
}

// ---------------------------------------------------------------------------------------------
// The walk keeps the keys beyond its window aside; on random curves it leaves what the
// reduction as first built left, which removed each run from the whole curve at once.

double Value(KFCurve& curve, int i) { return curve.KeyGetValue(i); }
double Value(KZelAnimCurve& curve, int i) { return curve.KeyGetValue(i); }
unsigned FirstInterpolation(KFCurve& curve, int i) { return curve.KeyGetInterpolation(i); }
unsigned FirstInterpolation(KZelAnimCurve& curve, int i) { return curve.KeyGetInterpolation(i); }
// The two curve classes spell this method differently. Pairs of overloads like this one let the
// templates below work on either.
unsigned FirstTangent(KFCurve& curve, int i) { return curve.KeyGetTangeantMode(i); }
unsigned FirstTangent(KZelAnimCurve& curve, int i) { return curve.KeyGetTangentMode(i); }
// The engine's band is rounded to float and the scene's stays double. Around 0 with a tolerance of
// 0.009 the upper limit is 0.008999999612569809 here and 0.009 there, so a value on the edge can
// fall differently.
void FirstBand(KFCurve&, double value, double tolerance, double& low, double& high)
{
    low = static_cast<float>(value - tolerance);
    high = static_cast<float>(value + tolerance);
}
void FirstBand(KZelAnimCurve&, double value, double tolerance, double& low, double& high)
{
    low = value - tolerance;
    high = value + tolerance;
}
void FirstRemove(KFCurve& curve, int first, int last) { curve.Delete(first, last); }
// Delete takes the first and last index, KeyRemove a start and a count: first 7 and last 8 become
// 7 and 2.
void FirstRemove(KZelAnimCurve& curve, int first, int last) { curve.KeyRemove(first, last - first + 1); }
// The value is read before the keys are cleared and then stored as the curve's own, so the curve
// needs at least one key. The scene overload only clears.
void FirstClear(KFCurve& curve)
{
    const float value = curve.KeyGetValue(0);
    curve.KeyClear();
    curve.SetValue(value);
}
void FirstClear(KZelAnimCurve& curve) { curve.KeyClear(); }

// One set of options for both sides: FirstReduction reads it directly and Configure copies it into
// a filter.
struct ReductionSettings
{
    double mTolerance;
    bool mKeepFirstAndLast;
    bool mKeepOne;
    bool mPureAutoOnly;
};

// Key i is flat when every key from i - 2 to i + 2 that lies within first to last has a value in
// the band and, if cubic, automatic slopes of exactly 0 on both sides. Keys outside the range are
// passed over, so they neither help nor block.
template <typename Curve>
bool FirstFlat(Curve& curve, int i, int first, int last, double low, double high, bool pureAutoOnly)
{
    for (int k = i + 2; k >= i - 2; --k) {
        if (k < first || k > last)
            continue;
        if (FirstInterpolation(curve, k) == KFCURVE_INTERPOLATION_CUBIC) {
            // This is a bit test, so a mode that adds another flag to the automatic one still
            // passes.
            if (pureAutoOnly && !(FirstTangent(curve, k) & KFCURVE_TANGEANT_AUTO))
                return false;
            if (curve.KeyGetLeftAuto(k, false) != 0.0f || curve.KeyGetRightAuto(k, false) != 0.0f)
                return false;
        }
        const double value = Value(curve, k);
        if (!(low <= value && value <= high))
            return false;
    }
    return true;
}

// Walks from the last key down, so deleting a run does not shift the indexes still to be visited.
// The range first to last must be valid for the curve as it stands before the call.
template <typename Curve>
void FirstReduction(Curve& curve, int first, int last, const ReductionSettings& settings)
{
    int lowest = first;
    int i = last;
    if (settings.mKeepFirstAndLast) {
        i = last - 1;
        lowest = first + 1;
        // When the range ends at key 0 there is nothing between the ends to remove.
        if (i < 0)
            return;
    }
    curve.KeyModifyBegin();
    while (i >= lowest) {
        double low = 0.0, high = 0.0;
        // The band is centred on the key where the run starts and stays fixed for the whole run,
        // so a slow drift cannot carry it along step by step.
        FirstBand(curve, Value(curve, i), settings.mTolerance, low, high);
        int run = 0;
        int runLowest = i;
        while (i >= lowest && FirstFlat(curve, i, first, last, low, high, settings.mPureAutoOnly)) {
            runLowest = i--;
            ++run;
        }
        // The key that ended the run is stepped over without being tried against a band of its
        // own. If key 5 stops a run, key 5 stays and the next run can start at key 4.
        if (i >= lowest)
            --i;
        if (run == 0)
            continue;
        // A run as long as the whole curve is a special case: either its first key is kept, or the
        // curve is emptied through FirstClear.
        if (run != curve.KeyGetCount())
            FirstRemove(curve, runLowest, runLowest + run - 1);
        else if (settings.mKeepOne)
            FirstRemove(curve, first + 1, last);
        else
            FirstClear(curve);
        // Keys above the run have moved down by its length, so the end of the range moves too:
        // removing 5 to 7 from a range ending at 10 puts the old key 10 at index 7.
        last -= run;
    }
    curve.KeyModifyEnd();
}

/// Keys in runs of a few levels, of every interpolation and tangent mode, with flat and
/// steep automatic data, weights and velocities.
void FillRandom(KFCurve& curve, std::mt19937& random, int count)
{
    std::uniform_int_distribution<int> percent(0, 99);
    // 1.0 and 1.004 lie within the tolerance of 0.009, so a run can cross from one to the other;
    // the remaining levels are too far apart even for 0.6.
    const float levels[] = {0.0f, 1.0f, 1.004f, -2.5f, 7.0f};
    float value = 0.0f;
    int64_t frame = 0;
    for (int i = 0; i < count; ++i) {
        if (percent(random) < 10)
            value = levels[percent(random) % 5];
        // The step is at least one frame and at most four, so times strictly increase and the
        // index order is also the time order.
        frame += percent(random) < 90 ? 1 : 1 + percent(random) % 4;
        const int kind = percent(random);
        const unsigned interpolation = kind < 70   ? KFCURVE_INTERPOLATION_CUBIC
                                       : kind < 85 ? KFCURVE_INTERPOLATION_LINEAR
                                                   : KFCURVE_INTERPOLATION_CONSTANT;
        const int mode = percent(random);
        const unsigned tangent = mode < 70   ? KFCURVE_TANGEANT_AUTO
                                 : mode < 78 ? KFCURVE_TANGEANT_AUTO_BREAK
                                 : mode < 86 ? KFCURVE_TANGEANT_USER
                                 : mode < 92 ? KFCURVE_TANGEANT_USER_BREAK
                                             : KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP_PROGRESSIVE;
        const float data0 = percent(random) < 80 ? 0.0f : 0.25f * static_cast<float>(percent(random) % 5);
        const float data1 = percent(random) < 80 ? 0.0f : -0.5f;
        const unsigned weighted = percent(random) < 80 ? 0u : KFCURVE_WEIGHTED_ALL;
        const float weight = percent(random) < 50 ? 0.3333333f : 0.05f + 0.01f * static_cast<float>(percent(random));
        KFCurveKey key;
        if (percent(random) < 5)
            key.SetTCB(Frames(static_cast<double>(frame)), value, 0.1f, 0.0f, -0.2f);
        else
            key.Set(Frames(static_cast<double>(frame)), value, interpolation, tangent, data0, data1, weighted, weight,
                    weight, percent(random) < 90 ? 0.0f : 0.2f, 0.0f);
        if (percent(random) < 10)
            key.SetTangeantVelocityMode(KFCURVE_VELOCITY_ALL);
        // Keys are written at index 0, 1, 2 and so on, so the curve has to be empty at the start.
        ASSERT_TRUE(curve.KeySet(i, key));
    }
}

template <typename Filter>
void Configure(Filter& filter, const ReductionSettings& settings, KTime start, KTime stop)
{
    filter.SetValueTolerance(settings.mTolerance);
    filter.SetKeepFirstAndLastKeys(settings.mKeepFirstAndLast);
    filter.SetKeepOneKey(settings.mKeepOne);
    filter.SetKeepNotPureAutoKeys(settings.mPureAutoOnly);
    filter.SetStartTime(start);
    filter.SetStopTime(stop);
}

TEST_F(ConstantKeyReducerTest, RandomCurvesLoseWhatTheFirstReductionTookAndKeepItsTangents)
{
    // The fixed seed repeats the same curves on each run with the same standard library; how the
    // distribution maps the generator's output is left to the library.
    std::mt19937 random(108);
    std::uniform_int_distribution<int> percent(0, 99);
    int removed = 0;
    for (int round = 0; round < 240; ++round) {
        SCOPED_TRACE(round);
        // Rounds 0, 40, 80, 120, 160 and 200 use 3000 keys; the others use 1 to 595.
        const int count = round % 40 == 0 ? 3000 : 1 + percent(random) * 6;
        const ReductionSettings settings{percent(random) < 70 ? 0.009 : 0.6, percent(random) < 20,
                                         percent(random) < 30, percent(random) < 80};
        KTime start = KFCURVEFILTER_LOWEST_TIME;
        KTime stop = KFCURVEFILTER_HIGHEST_TIME;
        if (percent(random) < 25) {
            // The start falls in the first half of the key count and the stop no earlier than half
            // of it, so the span is never reversed. With 200 keys the start is frame 0 to 99 and
            // the stop 100 to 298.
            start = Frames(percent(random) * count / 200);
            stop = Frames(count / 2 + percent(random) * count / 100);
        }
        KFCurve* engine = Curve();
        KFCurve* engineFirst = Curve();
        KZelAnimCurve* scene = SceneCurve();
        KZelAnimCurve* sceneFirst = SceneCurve();
        // A copy of the generator's state. Each of the four curves is filled from it and so gets
        // identical keys, and the last fill leaves the generator advanced for the next round.
        const std::mt19937 seed = random;
        for (KFCurve* curve : {engine, engineFirst, scene->GetKFCurve(), sceneFirst->GetKFCurve()}) {
            random = seed;
            ASSERT_NO_FATAL_FAILURE(FillRandom(*curve, random, count));
        }

        KFCurveFilterConstantKeyReducer engineFilter;
        Configure(engineFilter, settings, start, stop);
        // The key range comes from the configured filter, so both reductions cover the same span.
        // The two arguments are worked out before FirstReduction removes anything.
        FirstReduction(*engineFirst, engineFilter.GetStartKey(*engineFirst), engineFilter.GetStopKey(*engineFirst),
                       settings);
        EXPECT_TRUE(engineFilter.Apply(*engine));
        ASSERT_EQ(KeyWords(*engine), KeyWords(*engineFirst));

        KZelAnimCurveFilterConstantKeyReducer sceneFilter;
        Configure(sceneFilter, settings, start, stop);
        FirstReduction(*sceneFirst, sceneFilter.GetStartKey(*sceneFirst), sceneFilter.GetStopKey(*sceneFirst),
                       settings);
        EXPECT_TRUE(sceneFilter.Apply(*scene));
        ASSERT_EQ(KeyWords(*scene->GetKFCurve()), KeyWords(*sceneFirst->GetKFCurve()));
        removed += count - engine->KeyGetCount();
    }
    // Guards against an empty success: on curves without flat runs both reductions would agree by
    // removing nothing.
    EXPECT_GT(removed, 3000) << "the curves hold flat runs";
}

} // namespace
} // namespace zeltest
