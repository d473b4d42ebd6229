/*
 * Tests the unroll filter, which replaces each rotation key by the equivalent triple closest to a
 * reference, as a rule the key before it. Fixed cases pass through the engine and the scene filter
 * alike and are compared as triples. Others cover the quality test that decides which key may
 * serve as reference, spans inside a curve, tangents of flipped keys, refusals and default
 * settings. The last test fills random curves twice, runs FirstUnroll on one set and the filter on
 * the other, and requires identical keys.
 */
#include "rotationfixture.h"

#include "animation/filters/kfcurvefilterunroll.h"
#include "math/kmeuler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace zeltest {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class UnrollTest : public RotationFilterTest
{
};

TEST_F(UnrollTest, EachKeyBecomesTheEquivalentNearestTheOneBefore)
{
    // Two triples are equivalent when they differ by whole turns or by the flip (x + 180, 180 - y,
    // z + 180): (10, 20, 30) flips to (190, 160, 210). The first key is compared with zero, so 350
    // becomes -10. For the far turns, 1e9 less 2777778 turns of 360 is -80.
    struct Case
    {
        const char* mName;
        // Index of the rotation order. Keys under 12 (spheric) and 13 (outside the table) are
        // expected back unchanged, though Apply still answers true.
        int mOrder;
        // A negative frame leaves the filter's own start time. With a start at frame 10 the key
        // there is not the first of the curve: it keeps its 350 and serves as reference, so 730
        // becomes 370 and not 10.
        double mStartFrame;
        RotationKeys mKeys;
        std::vector<Triple> mExpected;
    } cases[] = {
        {"whole turn", 0, -1, {{0, {10, 20, 30}}, {10, {370, 20, 30}}}, {{10, 20, 30}, {10, 20, 30}}},
        {"first key near zero", 0, -1, {{0, {350, 0, 0}}, {10, {350, 0, 0}}}, {{-10, 0, 0}, {-10, 0, 0}}},
        {"flipped triple", 0, -1, {{0, {10, 20, 30}}, {10, {190, 160, 210}}}, {{10, 20, 30}, {10, 20, 30}}},
        {"spheric order", 12, -1, {{0, {350, 0, 0}}, {10, {370, 20, 30}}}, {{350, 0, 0}, {370, 20, 30}}},
        {"order outside the table", 13, -1, {{0, {350, 0, 0}}, {10, {730, 0, 0}}}, {{350, 0, 0}, {730, 0, 0}}},
        {"single key", 0, -1, {{0, {350, 0, 0}}}, {{350, 0, 0}}},
        {"span after the first key",
         0,
         10,
         {{0, {350, 0, 0}}, {10, {350, 0, 0}}, {20, {730, 0, 0}}},
         {{350, 0, 0}, {350, 0, 0}, {370, 0, 0}}},
        // A triple with a NaN compares as near as its flip, which it then takes; it never
        // becomes the reference.
        {"not a number", 0, -1, {{0, {kNaN, 0, 0}}, {10, {370, 0, 0}}}, {{kNaN, 180, 180}, {10, 0, 0}}},
        {"far turns", 0, -1, {{0, {0, 0, 0}}, {10, {1e9f, 0, 0}}}, {{0, 0, 0}, {-80, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto engine = Rotation(c.mKeys);
        auto scene = SceneRotation(c.mKeys);
        KFCurveFilterUnroll engineFilter;
        KZelAnimCurveFilterUnroll sceneFilter;
        engineFilter.SetRotationOrder(c.mOrder);
        sceneFilter.SetRotationOrder(c.mOrder);
        if (c.mStartFrame >= 0) {
            KTime start = Frames(c.mStartFrame);
            engineFilter.SetStartTime(start);
            sceneFilter.SetStartTime(start);
        }
        // True is expected in every case, also where no key changes, so the answer does not tell
        // whether anything was written.
        EXPECT_TRUE(engineFilter.Apply(engine.data(), 3));
        EXPECT_TRUE(sceneFilter.Apply(scene.data(), 3));
        ExpectTriples(Triples(engine.data()), c.mExpected);
        ExpectTriples(Triples(scene), c.mExpected);
    }
}

TEST_F(UnrollTest, QualityFactorsCompareTheTurnWithTheEulerPath)
{
    struct Case
    {
        Triple mReference;
        Triple mUnrolled;
        // Bounds that include their ends; the same number twice asks for an exact result.
        double mLow;
        double mHigh;
    } cases[] = {
        {{0, 0, 0}, {10, 0, 0}, 1.0 - 1e-9, 1.0 + 1e-9},
        {{0, 89.9f, 0}, {30, 89.9f, 30}, 1e-6, 2e-6},
        {{0, 0, 0}, {180, 180, 180}, 0.0, 1e-12},
        {{10, 20, 30}, {10, 20, 30}, 100.0, 100.0},
    };
    for (const Case& c : cases) {
        const double p[3] = {c.mReference[0], c.mReference[1], c.mReference[2]};
        const double u[3] = {c.mUnrolled[0], c.mUnrolled[1], c.mUnrolled[2]};
        // The factor sets the real turn against the distance between the angles. A plain turn of
        // 10 about X gives 1. (180, 180, 180) is the same orientation as zero, so the turn and the
        // factor are 0. Identical triples have no distance to divide by and get 100.
        const double factor = kfcurvefilter_detail::UnrollParameters::InterpolationQualityFactor(p, u);
        EXPECT_GE(factor, c.mLow) << c.mUnrolled[0];
        EXPECT_LE(factor, c.mHigh) << c.mUnrolled[0];
    }
}

TEST_F(UnrollTest, AKeyOfPoorQualityIsNotTheReferenceOfTheNext)
{
    // (30, 89.9, 30) turns little for its Euler distance from (0, 89.9, 0): with the path test
    // the third key is unrolled against (0, 89.9, 0), without it against (30, 89.9, 30).
    const RotationKeys keys = {{0, {0, 89.9f, 0}}, {10, {30, 89.9f, 30}}, {20, {200, 89.9f, 0}}};
    struct Case
    {
        bool mTestForPath;
        // Against (0, 89.9, 0) the nearest form of (200, 89.9, 0) is one turn lower, at X = -160.
        // Against (30, 89.9, 30) it is the flip: 200 + 180 - 360 = 20, 180 - 89.9 = 90.1 and 0 +
        // 180 = 180.
        Triple mThird;
    } cases[] = {
        {true, {-160, 89.9f, 0}},
        {false, {20, 90.1f, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mTestForPath);
        auto engine = Rotation(keys);
        auto scene = SceneRotation(keys);
        KFCurveFilterUnroll engineFilter;
        KZelAnimCurveFilterUnroll sceneFilter;
        engineFilter.SetTestForPath(c.mTestForPath);
        sceneFilter.SetTestForPath(c.mTestForPath);
        // The middle key's factor is about a millionth, far below 0.25, so with the path test on
        // it counts as poor.
        engineFilter.SetQualityTolerance(0.25);
        sceneFilter.SetQualityTolerance(0.25);
        EXPECT_TRUE(engineFilter.Apply(engine.data(), 3));
        EXPECT_TRUE(sceneFilter.Apply(scene.data(), 3));
        // The poor key is still written like any other and keeps its values in both cases; what
        // the path test changes is the key after it.
        const std::vector<Triple> expected{{0, 89.9f, 0}, {30, 89.9f, 30}, c.mThird};
        ExpectTriples(Triples(engine.data()), expected);
        ExpectTriples(Triples(scene), expected);
    }
}

TEST_F(UnrollTest, ASpanInTheMiddleKeepsTheJumpsAtItsEnds)
{
    // Inside frames 2 to 4 the turn at frame 3 and the two turns at frame 4 go; the keys after
    // the span follow, so that nothing jumps at either end.
    const RotationKeys keys = {{0, {0, 0, 0}},   {1, {10, 5, 0}},    {2, {20, 10, 0}}, {3, {390, 15, 0}},
                               {4, {760, 20, 0}}, {5, {50, 25, 0}}, {6, {60, 30, 0}}};
    auto curves = Rotation(keys);
    // A second set from the same keys, left unfiltered, gives the jumps to compare with.
    auto original = Rotation(keys);
    KFCurveFilterUnroll filter;
    KTime start = Frames(2);
    KTime stop = Frames(4);
    filter.SetStartTime(start);
    filter.SetStopTime(stop);
    ASSERT_TRUE(filter.Apply(curves.data(), 3));
    // One turn comes off the key at frame 3, 390 - 360 = 30, and two off the key at frame 4, 760 -
    // 720 = 40.
    EXPECT_NEAR(curves[0]->Evaluate(Frames(3)), 30.0f, 1e-3);
    EXPECT_NEAR(curves[0]->Evaluate(Frames(4)), 40.0f, 1e-3);
    for (KTime end : {start, stop}) {
        for (int c = 0; c < 3; ++c) {
            // The change from one tick before the end to one tick after it. If the keys outside
            // had not followed the span, a whole turn would show up here as about 360.
            const double before = original[c]->Evaluate(end + KTime(1)) - original[c]->Evaluate(end - KTime(1));
            const double after = curves[c]->Evaluate(end + KTime(1)) - curves[c]->Evaluate(end - KTime(1));
            EXPECT_NEAR(after, before, 1e-2) << "curve " << c << " at " << end.Get();
        }
    }
}

TEST_F(UnrollTest, FlippedUserKeysGetFlatAutomaticTangentsWhenAsked)
{
    // The middle key flips. X and Y hold cubic user keys; Z an automatic one.
    const RotationKeys keys = {{0, {0, 0, 0}}, {10, {190, 160, 210}}, {20, {20, 20, 40}}};
    auto scene = SceneRotation(keys, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 2.0f);
    KFCurve* z = scene[2]->GetKFCurve();
    // Set before the filter runs, and the full mode is read back right after, as the state the
    // flipped Z key must still have at the end.
    z->KeySetTangeantMode(1, KFCURVE_TANGEANT_AUTO);
    const unsigned zMode = z->KeyGetTangeantMode(1, true);
    KZelAnimCurveFilterUnroll filter;
    EXPECT_FALSE(filter.GetForceAutoTangents());
    filter.SetForceAutoTangents(true);
    ASSERT_TRUE(filter.Apply(scene.data(), 3));
    // (190, 160, 210) is taken as its flip (10, 20, 30), much closer to the zero key before it;
    // the other two keys keep their values.
    ExpectTriples(Triples(scene), {{0, 0, 0}, {10, 20, 30}, {20, 20, 40}});
    for (int c = 0; c < 2; ++c) {
        KZelAnimCurve& curve = *scene[c];
        EXPECT_EQ(static_cast<unsigned>(curve.KeyGetTangentMode(1, true)), 0x6100u) << c;
        EXPECT_NEAR(curve.KeyGetLeftTangentWeight(1), 0.3333333f, 1e-4) << c;
        EXPECT_NEAR(curve.KeyGetRightTangentWeight(1), 0.3333333f, 1e-4) << c;
        // The progressive clamp reads the slopes from the neighbours; without it the stored
        // slopes show, and they are flat.
        curve.GetKFCurve()->KeySetTangeantMode(1, KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_TIME_INDEPENDENT, true);
        EXPECT_NEAR(curve.KeyGetLeftDerivative(1), 0.0f, 1e-4) << c;
        EXPECT_NEAR(curve.KeyGetRightDerivative(1), 0.0f, 1e-4) << c;
        // Keys that did not flip keep their user tangents.
        EXPECT_EQ(static_cast<unsigned>(curve.KeyGetTangentMode(2)), KFCURVE_TANGEANT_USER) << c;
    }
    // The Z key flips along with X and Y, but it was automatic already, so the option leaves its
    // mode alone.
    EXPECT_EQ(z->KeyGetTangeantMode(1, true), zMode);

    // Without the option the user tangents stay.
    auto plain = SceneRotation(keys, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 2.0f);
    // Reset turns the option off again, so the same filter can show the plain behaviour on new
    // curves.
    filter.Reset();
    EXPECT_FALSE(filter.GetForceAutoTangents());
    ASSERT_TRUE(filter.Apply(plain.data(), 3));
    EXPECT_EQ(static_cast<unsigned>(plain[0]->KeyGetTangentMode(1)), KFCURVE_TANGEANT_USER);
}

TEST_F(UnrollTest, TheCurveEngineTakesTheRotationOrderOfTheNode)
{
    // In order X-Z-Y (node order 2) the flip of (10, 20, 30) moves X and Y by half a turn.
    KFCurve* curves[3];
    // With the middle angle on Z the flip is (10 + 180, 20 + 180, 180 - 30) = (190, 200, 150).
    // Read in the order X-Y-Z the same key would flip to (10, -20, -30), so the expected result
    // appears only if the node's order is used.
    KFCurveNode* node = RotationNode(2, {{0, {10, 20, 30}}, {10, {190, 200, 150}}}, curves);
    KFCurveFilterUnroll filter;
    // No order is set on the filter: it has to come from the node.
    ASSERT_TRUE(filter.Apply(*node, true));
    ExpectTriples(Triples(curves), {{10, 20, 30}, {10, 20, 30}});
}

TEST_F(UnrollTest, EachFamilyRefusesWhatItCannotUnroll)
{
    // An unroll would change both keys, 370 to 10 and 720 to 0, so finding them as they were
    // proves that a refusal wrote nothing.
    auto engine = Rotation({{0, {370, 0, 0}}, {10, {720, 0, 0}}});
    auto scene = SceneRotation({{0, {370, 0, 0}}, {10, {720, 0, 0}}});
    const std::vector<Triple> unchanged{{370, 0, 0}, {720, 0, 0}};
    KFCurve* withNull[3] = {engine[0], nullptr, engine[2]};
    KZelAnimCurve* sceneWithNull[3] = {scene[0], nullptr, scene[2]};
    auto emptyEngine = Rotation({});
    auto emptyScene = SceneRotation({});

    // It has the right channels but no rotation layer type, which alone is enough for a refusal.
    KFCurveNode* notRotation = Node("R", {"X", "Y", "Z"});
    KFCurveNode* twoChannels = Node("R", {"X", "Y"});
    twoChannels->SetLayerType(KFCurveNode::eLayerTypeEulerXYZ);
    KFCurveNode* curveless = Node("R", {"X", "Y", "Z"});
    curveless->SetLayerType(KFCurveNode::eLayerTypeEulerXYZ);
    // Takes the curve away from Y while the channel itself stays.
    curveless->Get(1)->FCurveSet(nullptr, true);

    struct EngineCase
    {
        const char* mName;
        // Takes the filter as an argument, so that the loop can hand every case a new one and no
        // error carries over.
        std::function<bool(KFCurveFilterUnroll&)> mApply;
        // The engine gives ID 2 to whatever is not three rotation curves, and 0 to three curves
        // without keys.
        int mId;
        const char* mText;
    } engineCases[] = {
        {"two curves", [&](KFCurveFilterUnroll& f) { return f.Apply(engine.data(), 2); }, 2,
         "Unroll Filter, Works only on rotation CurveNodes."},
        {"four curves", [&](KFCurveFilterUnroll& f) { return f.Apply(engine.data(), 4); }, 2,
         "Unroll Filter, Works only on rotation CurveNodes."},
        {"a null curve", [&](KFCurveFilterUnroll& f) { return f.Apply(withNull, 3); }, 2,
         "Unroll Filter, Works only on rotation CurveNodes."},
        {"one curve", [&](KFCurveFilterUnroll& f) { return f.Apply(*engine[0]); }, 2,
         "Unroll Filter, Works only on rotation CurveNodes."},
        {"not a rotation node", [&](KFCurveFilterUnroll& f) { return f.Apply(*notRotation, true); }, 2,
         "Unroll Filter, Works only on rotation CurveNodes."},
        {"two channels", [&](KFCurveFilterUnroll& f) { return f.Apply(*twoChannels, true); }, 2,
         "Unroll Filter, Works only on rotation CurveNodes."},
        {"a channel without a curve", [&](KFCurveFilterUnroll& f) { return f.Apply(*curveless, true); }, 2,
         "Unroll Filter, Works only on rotation CurveNodes."},
        {"no key", [&](KFCurveFilterUnroll& f) { return f.Apply(emptyEngine.data(), 3); }, 0,
         "Unroll Filter, No key to be filtered."},
    };
    for (const EngineCase& c : engineCases) {
        SCOPED_TRACE(c.mName);
        KFCurveFilterUnroll filter;
        EXPECT_FALSE(c.mApply(filter));
        EXPECT_EQ(filter.GetLastErrorID(), c.mId);
        EXPECT_STREQ(filter.GetLastErrorString(), c.mText);
        ExpectTriples(Triples(engine.data()), unchanged);
    }

    struct SceneCase
    {
        const char* mName;
        std::function<bool(KZelAnimCurveFilterUnroll&)> mApply;
        // The scene family uses ID 3 for a wrong number of curves or a null one. An ID of -1 with
        // an empty text stands for a refusal that records no error: a single curve, a stack, or a
        // question about fewer than three curves.
        int mId;
        const char* mText;
    } sceneCases[] = {
        {"two curves", [&](KZelAnimCurveFilterUnroll& f) { return f.Apply(scene.data(), 2); }, 3,
         "Unroll Filter. Not enough animation curves."},
        {"four curves", [&](KZelAnimCurveFilterUnroll& f) { return f.Apply(scene.data(), 4); }, 3,
         "Unroll Filter. Not enough animation curves."},
        {"a null curve", [&](KZelAnimCurveFilterUnroll& f) { return f.Apply(sceneWithNull, 3); }, 3,
         "Unroll Filter. Not enough animation curves."},
        {"no key", [&](KZelAnimCurveFilterUnroll& f) { return f.Apply(emptyScene.data(), 3); }, 0, "No key"},
        {"one curve", [&](KZelAnimCurveFilterUnroll& f) { return f.Apply(*scene[0]); }, -1, ""},
        {"a stack", [&](KZelAnimCurveFilterUnroll& f) { return f.Apply(static_cast<KZelAnimStack*>(nullptr)); }, -1,
         ""},
        {"asked of one curve", [&](KZelAnimCurveFilterUnroll& f) { return f.NeedApply(*scene[0]); }, -1, ""},
        {"asked of two curves", [&](KZelAnimCurveFilterUnroll& f) { return f.NeedApply(scene.data(), 2); }, -1, ""},
    };
    for (const SceneCase& c : sceneCases) {
        SCOPED_TRACE(c.mName);
        KZelAnimCurveFilterUnroll filter;
        EXPECT_FALSE(c.mApply(filter));
        EXPECT_EQ(filter.GetLastErrorID(), c.mId);
        EXPECT_STREQ(filter.GetLastErrorString(), c.mText);
        // Checked after each case on the same curves, so the first case that wrote to them is the
        // one that fails.
        ExpectTriples(Triples(scene), unchanged);
    }
    KZelAnimCurveFilterUnroll scenePlain;
    // The same question that was refused for two curves is answered with true for three.
    EXPECT_TRUE(scenePlain.NeedApply(scene.data(), 3));
    EXPECT_STREQ(scenePlain.GetName(), "Unroll Filter");
    EXPECT_STREQ(KFCurveFilterUnroll().GetName(), "Unroll Filter");
}

TEST_F(UnrollTest, DefaultsFollowTheCurveEngineSettingsAtConstructionAndReset)
{
    // The settings are shared by the whole process, so their values are kept here and put back
    // further down.
    const double quality = KFCURVE_GetRotationFilterUnrollQuality();
    const bool testForPath = KFCURVE_GetRotationFilterUnrollTestForPath();
    EXPECT_EQ(quality, 0.25);
    EXPECT_FALSE(testForPath);
    // Has to come before the filters are made, because they take their defaults when constructed.
    KFCURVE_SetRotationFilterUnrollQuality(0.5);
    KFCURVE_SetRotationFilterUnrollTestForPath(true);
    KFCurveFilterUnroll engine;
    KZelAnimCurveFilterUnroll scene;
    // EXPECT and not ASSERT: a failure here must still reach the lines that restore the shared
    // settings.
    EXPECT_EQ(engine.GetQualityTolerance(), 0.5);
    EXPECT_TRUE(scene.GetTestForPath());
    KFCURVE_SetRotationFilterUnrollQuality(quality);
    KFCURVE_SetRotationFilterUnrollTestForPath(testForPath);
    // The shared setting is 0.25 again, but the filter holds the value it took when it was made
    // until Reset reads the setting anew.
    EXPECT_EQ(engine.GetQualityTolerance(), 0.5);
    engine.Reset();
    scene.Reset();
    EXPECT_EQ(engine.GetQualityTolerance(), 0.25);
    EXPECT_FALSE(scene.GetTestForPath());
    EXPECT_EQ(engine.GetStopTime(), KFCURVEFILTER_HIGHEST_TIME);
}

// ---------------------------------------------------------------------------------------------
// Over whole curves the keys are unrolled where they are; the result is the unroll as first
// built, which rebuilt copies of the curves and wrote them back over the span.

/// Keys at the same frames on the three curves, rising but now and then twice the same (as a
/// bulk fill may leave them): angles of every size, whole turns, flips, zeros of both signs
/// and a few that are not numbers, of cubic and linear keys with automatic and user tangents
/// and varied weights and slopes.
void FillRandomRotation(KFCurve* const* curves, std::mt19937& random, int count)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_real_distribution<float> angle(-720.0f, 720.0f);
    int64_t frame = percent(random);
    // About one fill in ten allows repeated frames at all; the others rise strictly.
    const bool repeats = percent(random) < 10;
    for (int i = 0; i < count; ++i) {
        // Steps by 1 to 3 frames, or by 0 for about one key in twenty where repeats are allowed.
        // One frame serves all three curves, so their keys stay paired by index.
        frame += repeats && percent(random) < 5 ? 0 : 1 + percent(random) % 3;
        for (int c = 0; c < 3; ++c) {
            const int kind = percent(random);
            // Of 100 kinds, 0 to 4 give a NaN, 5 to 9 a negative zero and 10 to 14 whole turns
            // from -720 to 720, where kind 12 gives 360 * 0 = 0. The rest draw an angle.
            const float value = kind < 5 ? kNaN : kind < 10 ? -0.0f : kind < 15 ? 360.0f * (kind - 12) : angle(random);
            const unsigned tangent = percent(random) < 85 ? KFCURVE_TANGEANT_AUTO : KFCURVE_TANGEANT_USER;
            const float weight = percent(random) < 70 ? 0.3333333f : 0.2f;
            const float slope = percent(random) < 70 ? 0.0f : 1.5f;
            // Keys are placed by index and not by time, so one that repeats a frame still becomes
            // a key of its own. A failure leaves this function alone, which is why the caller
            // wraps the call in ASSERT_NO_FATAL_FAILURE.
            ASSERT_TRUE(curves[c]->KeySet(i, Frames(static_cast<double>(frame)), value,
                                          percent(random) < 80 ? KFCURVE_INTERPOLATION_CUBIC
                                                               : KFCURVE_INTERPOLATION_LINEAR,
                                          tangent, slope, slope, percent(random) < 90 ? 0u : KFCURVE_WEIGHTED_ALL,
                                          weight, weight));
        }
    }
}

/// The node's keys from the span's first to its last unrolled on a copy, each triple the
/// equivalent nearest the one before (the first nearest zero), then the copy written back over
/// the span by the node's replace.
void FirstUnroll(KFCurveNode& node, KTime start, KTime stop)
{
    // The work is done on a clone, so the node keeps its own keys until Replace at the end.
    KFCurveNode* copy = node.Clone(false);
    KFCurve* curves[3] = {copy->Get(0)->FCurveGet(), copy->Get(1)->FCurveGet(), copy->Get(2)->FCurveGet()};
    const int count = curves[0]->KeyGetCount();
    int hint = -1;
    // The span is first clamped to the curve's own keys, as the filter's default bounds lie far
    // outside them. The cast drops any fraction, so a start between two keys takes the earlier
    // one.
    const int first = static_cast<int>(curves[0]->KeyFind(std::max(start, curves[0]->KeyGetTime(0)), &hint));
    const int last = static_cast<int>(curves[0]->KeyFind(std::min(stop, curves[0]->KeyGetTime(count - 1)), &hint));
    double reference[3] = {0.0, 0.0, 0.0};
    // When the span begins after the first key, its first triple is its own reference and stays as
    // it is. From the very first key the reference is zero, so 350 would become -10.
    for (int c = 0; first > 0 && c < 3; ++c)
        reference[c] = curves[c]->KeyGetValue(first);
    for (int i = first; i <= last; ++i) {
        double in[3], out[3];
        // out starts as a copy of the key, so a key that is not compared below is written back
        // with its own values.
        for (int c = 0; c < 3; ++c)
            out[c] = in[c] = curves[c]->KeyGetValue(i);
        // The span may begin on a triple with a NaN, which then is the reference; keys pass
        // unchanged until a finite one takes its place.
        if (std::isfinite(reference[0]) && std::isfinite(reference[1]) && std::isfinite(reference[2]))
            KmEulerClosest(out, in, reference, KmEulerAxis[0]);
        for (int c = 0; c < 3; ++c)
            curves[c]->KeySetValue(i, static_cast<float>(out[c]));
        // A triple with a NaN is skipped as reference, so the next key is compared with the last
        // finite one.
        if (std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]))
            std::copy(out, out + 3, reference);
    }
    // With a single key there is nothing to unroll against, so the node is not written and keeps
    // the original value.
    if (last > first)
        node.Replace(copy, start, stop, false, true, KTime(0));
    // The clone belongs to this function; the node must have taken what it needs from it by now.
    copy->Destroy();
}

TEST_F(UnrollTest, WholeCurvesUnrollAsRebuiltCopiesWrittenBack)
{
    // A fixed seed, so a round that fails can be run again with the same curves.
    std::mt19937 random(108);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // From 1 to 298 keys in steps of 3, so curves with a single key occur too.
        const int count = 1 + percent(random) * 3;
        KFCurve* curves[3] = {Curve(), Curve(), Curve()};
        KFCurveNode* node = Node("R", {"X", "Y", "Z"});
        node->SetLayerType(KFCurveNode::eLayerTypeEulerXYZ);
        KFCurve* first[3] = {node->Get(0)->FCurveGet(), node->Get(1)->FCurveGet(), node->Get(2)->FCurveGet()};
        // The generator's state is saved before the first fill and put back before the second, so
        // both sets of curves are drawn from the same numbers.
        const std::mt19937 seed = random;
        ASSERT_NO_FATAL_FAILURE(FillRandomRotation(curves, random, count));
        random = seed;
        ASSERT_NO_FATAL_FAILURE(FillRandomRotation(first, random, count));

        // Spans without bounds, and bounded ones that still hold every key.
        KFCurveFilterUnroll filter;
        // Every third round has bounds, up to 99 ticks outside the first and last key; the other
        // rounds keep the filter's defaults.
        if (round % 3 == 0) {
            KTime start = curves[0]->KeyGetTime(0) - KTime(percent(random));
            KTime stop = curves[0]->KeyGetTime(count - 1) + KTime(percent(random));
            filter.SetStartTime(start);
            filter.SetStopTime(stop);
        }
        // The span is read back from the filter, so both ways of unrolling work with the same
        // bounds even when none were set.
        FirstUnroll(*node, filter.GetStartTime(), filter.GetStopTime());
        EXPECT_TRUE(filter.Apply(curves, 3));
        // Compared with no tolerance: the two ways must agree exactly, for NaN keys as well, where
        // a comparison as floats would fail.
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(KeyWords(*curves[c]), KeyWords(*first[c])) << "curve " << c;
    }
}

} // namespace
} // namespace zeltest
