/*
 * Checks how the key reducer thins out a curve's keys and refits the rest with cubic segments, for
 * the curve-engine filter and the scene-curve filter. Apply changes the curve in place, and the
 * tests then read back key times, tangent modes, slopes or evaluated values. ReduceBoth runs the
 * two filters on equal input, so that a difference between them fails the test. RecordingReducer
 * uses the progress callback to make the order of splitting visible. Where a test sets no
 * precision, the default of 1.0 decides which keys are needed.
 */
#include "filterfixture.h"

#include "animation/filters/kfcurvefilterkeyreducer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace zeltest {
namespace {

// Setup callables written against KeyReducerParameters fit both filters, since both derive from
// that class.
class KeyReducerTest : public FilterTest
{
protected:
    /// Reduces the same keys as a curve-engine curve and as a scene curve; both must end with
    /// the same key times. Returns the two curve-engine curves holding the results.
    template <typename Setup>
    std::pair<KFCurve*, KFCurve*> ReduceBoth(FrameKeys keys, unsigned interpolation, unsigned tangent, Setup setup,
                                             bool expected = true)
    {
        // Apply edits its curve in place, so each filter gets a curve of its own filled from the
        // same keys.
        KFCurve* engine = Curve(keys, interpolation, tangent);
        KZelAnimCurve* scene = SceneCurve(keys, interpolation, tangent);
        KFCurveFilterKeyReducer engineFilter;
        KZelAnimCurveFilterKeyReducer sceneFilter;
        setup(engineFilter);
        setup(sceneFilter);
        // EXPECT rather than ASSERT, because the fatal gtest macros return without a value and
        // cannot be used in a function that returns a pair.
        EXPECT_EQ(engineFilter.Apply(*engine), expected);
        EXPECT_EQ(sceneFilter.Apply(*scene), expected);
        EXPECT_EQ(TimesInFrames(*engine), TimesInFrames(*scene->GetKFCurve()));
        return {engine, scene->GetKFCurve()};
    }
    // A setup that changes nothing, for tests that want the default precision and no key
    // synchronisation.
    static void Defaults(kfcurvefilter_detail::KeyReducerParameters&) {}
};

/// Records the key ranges the reducer reports while it works.
class RecordingReducer : public KFCurveFilterKeyReducer
{
public:
    // Raw KTime values in the order of the calls. Tests compare them with plain numbers such as
    // (0, 3), without going through Frames().
    std::vector<std::pair<int64_t, int64_t>> mRanges;

protected:
    void UpdateProgressInformation(KTime from, KTime to) override { mRanges.emplace_back(from.Get(), to.Get()); }
};

TEST_F(KeyReducerTest, KeysOnALineReduceToTheEndKeysTheLastOneAutomatic)
{
    // Each value is twice its frame, so the straight segment from (0, 0) to (8, 16) passes through
    // the seven middle keys and none of them is needed.
    FrameKeys line = {{0, 0}, {1, 2}, {2, 4}, {3, 6}, {4, 8}, {5, 10}, {6, 12}, {7, 14}, {8, 16}};
    const auto curves = ReduceBoth(line, KFCURVE_INTERPOLATION_LINEAR, KFCURVE_TANGEANT_AUTO, Defaults);
    for (KFCurve* curve : {curves.first, curves.second}) {
        EXPECT_EQ(TimesInFrames(*curve), (std::vector<double>{0, 8}));
        // The input was linear with automatic tangents. The fit rewrites the surviving keys as
        // cubic ones, and the first and last key end up with different tangent modes.
        EXPECT_EQ(curve->KeyGetInterpolation(0), KFCURVE_INTERPOLATION_CUBIC);
        EXPECT_EQ(curve->KeyGetTangeantMode(0), KFCURVE_TANGEANT_USER);
        EXPECT_EQ(curve->KeyGetInterpolation(1), KFCURVE_INTERPOLATION_CUBIC);
        // Passing true makes the result carry the time-independent flag along with the mode, so
        // the expected value must contain both.
        EXPECT_EQ(curve->KeyGetTangeantMode(1, true), KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_TIME_INDEPENDENT);
        EXPECT_NEAR(curve->Evaluate(Frames(5)), 10.0f, 1e-4);
        // With a weight of one third the control points of a cubic segment are evenly spaced in
        // time.
        EXPECT_NEAR(curve->KeyGetRightTangeantWeight(0), 1.0f / 3.0f, 1e-4);
    }
}

TEST_F(KeyReducerTest, AKeyIsInsertedOnlyWhenItLiesFartherThanThePrecision)
{
    // Flat user tangents: the two-key fit is the constant 0, so the middle key's error is its value.
    struct Case
    {
        float mMiddle;
        double mPrecision;
        // The comparison is strict and uses the size of the error: 1.0 and -1.0 at precision 1.0
        // add no key, while 1.001 does. 0.25 is exact in both float and double, so the last row
        // really tests equality.
        std::vector<double> mKept;
    } cases[] = {
        {1.0f, 1.0, {0, 10}},
        {-1.0f, 1.0, {0, 10}},
        {1.001f, 1.0, {0, 5, 10}},
        {0.3f, 0.25, {0, 5, 10}},
        {0.25f, 0.25, {0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mMiddle);
        // The zero keys at frames 2 and 8 must not come back once frame 5 is inserted. With flat
        // slopes the new fit passes them at 0.352 times the middle value, about 0.35 for 1.001 and
        // 0.11 for 0.3, which is within the precision of those rows.
        const auto curves = ReduceBoth({{0, 0}, {2, 0}, {5, c.mMiddle}, {8, 0}, {10, 0}}, KFCURVE_INTERPOLATION_CUBIC,
                                       KFCURVE_TANGEANT_USER,
                                       [&](kfcurvefilter_detail::KeyReducerParameters& f) { f.SetPrecision(c.mPrecision); });
        EXPECT_EQ(TimesInFrames(*curves.first), c.mKept);
    }
}

TEST_F(KeyReducerTest, AnInsertedKeyTakesTheSourceSlopesOnBothSides)
{
    // A peak with a sharp corner: the left and right slopes differ, so the key is a break key.
    KFCurve* curve = Curve({{0, 0}, {5, 10}, {10, 0}});
    KFCurveFilterKeyReducer filter;
    ASSERT_TRUE(filter.Apply(*curve));
    // Fatal on a mismatch, because the checks below read key 1 as the peak.
    ASSERT_EQ(TimesInFrames(*curve), (std::vector<double>{0, 5, 10}));
    EXPECT_EQ(curve->KeyGetTangeantMode(1), KFCURVE_TANGEANT_USER_BREAK);
    EXPECT_GT(curve->KeyGetLeftDerivative(1), 0.0f);
    EXPECT_LT(curve->KeyGetRightDerivative(1), 0.0f);
    // Halfway up or down a side between 0 and 10 the value must be 5, so the sides stay straight
    // after the fit.
    EXPECT_NEAR(curve->Evaluate(Frames(2.5)), 5.0f, 1e-3);
    EXPECT_NEAR(curve->Evaluate(Frames(7.5)), 5.0f, 1e-3);
}

TEST_F(KeyReducerTest, AnInsertedKeyIsABreakKeyExactlyWhenItsSourceSlopesDiffer)
{
    // A hump 0, 3, 0 whose middle key gets its slopes written afterwards. A user key has one
    // tangent for both sides, so writing its left slope moves its right one too: only a break
    // key keeps two slopes apart, and only then is the inserted key a break key.
    const float nan = std::nanf("");
    struct Case
    {
        const char* mName;
        unsigned mSourceMode;
        // The slopes are written to the middle key, right one first. The two mFit fields hold what
        // the key must report afterwards, both before and after the reduction.
        float mRight;
        float mLeft;
        unsigned mMode;
        float mFitRight;
        float mFitLeft;
    } cases[] = {
        {"user, slopes written apart", KFCURVE_TANGEANT_USER, 0.5f, -0.25f, KFCURVE_TANGEANT_USER, -0.25f, -0.25f},
        {"user, equal slopes", KFCURVE_TANGEANT_USER, 0.5f, 0.5f, KFCURVE_TANGEANT_USER, 0.5f, 0.5f},
        {"break, equal slopes", KFCURVE_TANGEANT_USER_BREAK, 0.5f, 0.5f, KFCURVE_TANGEANT_USER, 0.5f, 0.5f},
        {"break, unequal slopes", KFCURVE_TANGEANT_USER_BREAK, 0.5f, -0.25f, KFCURVE_TANGEANT_USER_BREAK, 0.5f, -0.25f},
        {"break, no right slope", KFCURVE_TANGEANT_USER_BREAK, nan, -0.25f, KFCURVE_TANGEANT_USER_BREAK, nan, -0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        KFCurve* engine = Curve({{0, 0}, {10, 3}, {20, 0}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
        KZelAnimCurve* scene = SceneCurve({{0, 0}, {10, 3}, {20, 0}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
        for (KFCurve* curve : {engine, scene->GetKFCurve()}) {
            // The mode has to be set before the slopes, since it decides whether the two sides
            // move together. The order of the slopes matters as well: on a user key the left one
            // is written last and wins, so 0.5 then -0.25 leaves -0.25 on both sides.
            curve->KeySetTangeantMode(1, c.mSourceMode);
            curve->KeySetRightDerivative(1, c.mRight);
            curve->KeySetLeftDerivative(1, c.mLeft);
            // What the source holds is what the fit must take.
            EXPECT_EQ(std::isnan(curve->KeyGetRightDerivative(1)), std::isnan(c.mFitRight));
            // NaN compares unequal to itself, so a missing slope is checked through isnan and the
            // value comparison is skipped.
            if (!std::isnan(c.mFitRight)) {
                EXPECT_EQ(curve->KeyGetRightDerivative(1), c.mFitRight);
            }
            EXPECT_EQ(curve->KeyGetLeftDerivative(1), c.mFitLeft);
        }
        KFCurveFilterKeyReducer engineFilter;
        KZelAnimCurveFilterKeyReducer sceneFilter;
        ASSERT_TRUE(engineFilter.Apply(*engine));
        ASSERT_TRUE(sceneFilter.Apply(*scene));
        for (KFCurve* curve : {engine, scene->GetKFCurve()}) {
            // The middle value 3 lies farther than the default precision of 1.0 from a flat fit
            // between the end keys, so frame 10 must be kept.
            ASSERT_EQ(TimesInFrames(*curve), (std::vector<double>{0, 10, 20}));
            // The slopes decide the mode, not the mode of the source key: a break key with 0.5 on
            // both sides comes out as a plain user key. A NaN on one side counts as a difference
            // and gives a break key.
            EXPECT_EQ(curve->KeyGetTangeantMode(1), c.mMode);
            EXPECT_EQ(std::isnan(curve->KeyGetRightDerivative(1)), std::isnan(c.mFitRight));
            if (!std::isnan(c.mFitRight)) {
                EXPECT_EQ(curve->KeyGetRightDerivative(1), c.mFitRight);
            }
            EXPECT_EQ(curve->KeyGetLeftDerivative(1), c.mFitLeft);
        }
    }
}

TEST_F(KeyReducerTest, KeysOutsideTheSpanStay)
{
    // Frames 2 to 6 hold 0, 2, 4, 6, 8, a straight line that needs only its two ends. The keys at
    // frames 0, 1 and 7 lie outside the span and must survive, although they are far off that
    // line.
    KFCurve* curve = Curve({{0, 0}, {1, 7}, {2, 0}, {3, 2}, {4, 4}, {5, 6}, {6, 8}, {7, -3}});
    KFCurveFilterKeyReducer filter;
    KTime start = Frames(2);
    KTime stop = Frames(6);
    filter.SetStartTime(start);
    filter.SetStopTime(stop);
    ASSERT_TRUE(filter.Apply(*curve));
    EXPECT_EQ(TimesInFrames(*curve), (std::vector<double>{0, 1, 2, 6, 7}));
    EXPECT_EQ(Values(*curve), (std::vector<float>{0, 7, 0, 8, -3}));
}

TEST_F(KeyReducerTest, CurvesThatCannotBeReducedKeepTheirKeys)
{
    struct Case
    {
        const char* mName;
        FrameKeys mKeys;
        // A stop at frame 100 lies past the keys, so those rows fail for lack of keys. A stop at
        // frame 2 lies before the first key at frame 3 and makes the span itself invalid.
        double mStop;
        const char* mText;
    } cases[] = {
        {"one key", {{3, 1}}, 100, "KeyReducer, No key were changed by filter."},
        {"no key", {}, 100, "KeyReducer, No key were changed by filter."},
        {"span before the keys", {{3, 1}, {4, 2}, {5, 0}}, 2, "KeyReducer, Invalid Time Span. No key were changed by filter."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        KFCurve* engine = Curve(c.mKeys);
        KZelAnimCurve* scene = SceneCurve(c.mKeys);
        KFCurveFilterKeyReducer engineFilter;
        KZelAnimCurveFilterKeyReducer sceneFilter;
        KTime stop = Frames(c.mStop);
        engineFilter.SetStopTime(stop);
        sceneFilter.SetStopTime(stop);
        EXPECT_FALSE(engineFilter.Apply(*engine));
        EXPECT_FALSE(sceneFilter.Apply(*scene));
        // Both kinds of failure share ID 1, so only the text tells them apart.
        EXPECT_EQ(engineFilter.GetLastErrorID(), 1);
        EXPECT_STREQ(engineFilter.GetLastErrorString(), c.mText);
        EXPECT_EQ(sceneFilter.GetLastErrorID(), 1);
        EXPECT_STREQ(sceneFilter.GetLastErrorString(), c.mText);
        EXPECT_EQ(engine->KeyGetCount(), static_cast<int>(c.mKeys.size()));
        EXPECT_EQ(scene->KeyGetCount(), static_cast<int>(c.mKeys.size()));
    }
}

TEST_F(KeyReducerTest, ASceneCurveOutsideAnySceneIsLeftAsItIs)
{
    KZelAnimCurve* loose = KZelAnimCurve::Create(mManager, "loose");
    ASSERT_NE(loose, nullptr);
    // These keys lie on a line and would shrink to two if the filter ran, so a count of 3 shows
    // that the curve was left alone.
    Fill(*loose->GetKFCurve(), {{0, 0}, {1, 1}, {2, 2}});
    KZelAnimCurveFilterKeyReducer filter;
    EXPECT_FALSE(filter.Apply(*loose));
    EXPECT_EQ(loose->KeyGetCount(), 3);
    // Created directly from the manager rather than through a fixture helper, so the test destroys
    // it itself.
    loose->Destroy();
}

TEST_F(KeyReducerTest, KeySynchronisationLeavesEveryCurveWithTheSameKeyTimes)
{
    // The first curve peaks at frame 1, the second at frame 3, and the third is a straight line
    // that needs only frames 0 and 4. Synchronisation must still give the line the keys of the
    // others.
    const FrameKeys a = {{0, 0}, {1, 5}, {2, 0}, {3, 0}, {4, 0}};
    const FrameKeys b = {{0, 0}, {1, 0}, {2, 0}, {3, 5}, {4, 0}};
    const FrameKeys c = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
    KFCurve* engine[] = {Curve(a), Curve(b), Curve(c)};
    KZelAnimCurve* scene[] = {SceneCurve(a), SceneCurve(b), SceneCurve(c)};
    KFCurveFilterKeyReducer engineFilter;
    KZelAnimCurveFilterKeyReducer sceneFilter;
    engineFilter.SetKeySync(true);
    sceneFilter.SetKeySync(true);
    EXPECT_TRUE(engineFilter.Apply(engine, 3));
    EXPECT_TRUE(sceneFilter.Apply(scene, 3));
    // The setting must survive Apply, or the next run with the same filter would no longer
    // synchronise.
    EXPECT_TRUE(engineFilter.GetKeySync());
    EXPECT_TRUE(sceneFilter.GetKeySync());
    const std::vector<double> synced{0, 1, 2, 3, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TimesInFrames(*engine[i]), synced) << i;
        EXPECT_EQ(TimesInFrames(*scene[i]->GetKFCurve()), synced) << i;
    }
    // Without it, each curve keeps only the keys it needs.
    KFCurve* alone[] = {Curve(a), Curve(c)};
    KFCurveFilterKeyReducer plain;
    EXPECT_TRUE(plain.Apply(alone, 2));
    EXPECT_EQ(TimesInFrames(*alone[1]), (std::vector<double>{0, 4}));

    // A single curve has nothing to synchronise with, yet the reduction still counts as a success.
    // KFCurveFilterKeySync on its own returns false for one curve.
    KFCurve* one[] = {Curve(c)};
    EXPECT_TRUE(engineFilter.Apply(one, 1));
    EXPECT_TRUE(engineFilter.GetKeySync());
    KZelAnimCurve* sceneOne[] = {SceneCurve(c)};
    EXPECT_TRUE(sceneFilter.Apply(sceneOne, 1));
    EXPECT_TRUE(sceneFilter.GetKeySync());
    EXPECT_FALSE(sceneFilter.Apply(sceneOne, 0));
}

TEST_F(KeyReducerTest, KeySynchronisationOfANodeCoversItsChildren)
{
    KFCurveNode* node = Node("T", {"X", "Y"});
    // The peaks sit at different frames, 1 for X and 3 for Y, so separate reductions would have no
    // reason to agree on key times.
    Fill(*node->Get(0)->FCurveGet(), {{0, 0}, {1, 5}, {2, 0}, {3, 0}, {4, 0}});
    Fill(*node->Get(1)->FCurveGet(), {{0, 0}, {1, 0}, {2, 0}, {3, 5}, {4, 0}});
    KFCurveFilterKeyReducer filter;
    filter.SetKeySync(true);
    EXPECT_TRUE(filter.Apply(*node, true));
    EXPECT_EQ(TimesInFrames(*node->Get(0)->FCurveGet()), TimesInFrames(*node->Get(1)->FCurveGet()));
    EXPECT_TRUE(filter.GetKeySync());
}

TEST_F(KeyReducerTest, TheLeftPartOfASplitFinishesBeforeTheRightOne)
{
    // The first split is at frame 4, the next one at frame 3: a recursion reports (0, 3) and
    // (0, 4) before anything right of frame 4.
    KFCurve* curve = Curve({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 10}, {5, 0}, {6, 0}, {7, 0}, {8, 0}},
                           KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
    // The flat fit misses frame 4 by 10, which gives the first split. The fit from 0 to 10 over
    // frames 0 to 4 then passes frames 1, 2 and 3 at about 1.6, 5 and 8.4 where the source is 0,
    // so frame 3 is the worst and splits next.
    RecordingReducer filter;
    ASSERT_TRUE(filter.Apply(*curve));
    // Guards the indexing below, which would read past the end of a shorter list.
    ASSERT_GE(filter.mRanges.size(), 3u);
    EXPECT_EQ(filter.mRanges[0], (std::pair<int64_t, int64_t>(0, 3)));
    EXPECT_EQ(filter.mRanges[1], (std::pair<int64_t, int64_t>(0, 4)));
    EXPECT_EQ(filter.mRanges.back(), (std::pair<int64_t, int64_t>(4, 8)));
    for (size_t i = 2; i < filter.mRanges.size(); ++i) {
        EXPECT_GE(filter.mRanges[i].first, 4) << i;
    }
}

TEST_F(KeyReducerTest, ADenseCurveIsFittedWithinThePrecision)
{
    constexpr int kKeys = 200000;
    KFCurve* curve = Curve();
    // An untouched copy, needed because the reduction removes the keys that the error is measured
    // against.
    KFCurve* source = Curve();
    curve->ResizeKeyBuffer(kKeys);
    for (int i = 0; i < kKeys; ++i) {
        // The wave swings by up to about 120 either way, so a precision of 1.0 is small against
        // it, while neighbouring keys differ by well under 1.
        const float value = static_cast<float>(100.0 * std::sin(i * 0.002) + 20.0 * std::sin(i * 0.0131));
        curve->KeyAppendFast(Frames(i), value);
        source->KeyAppendFast(Frames(i), value);
    }
    KFCurveFilterKeyReducer filter;
    ASSERT_TRUE(filter.Apply(*curve));
    const int kept = curve->KeyGetCount();
    // Fewer than 10,000 of the 200,000 keys may remain.
    EXPECT_LT(kept, kKeys / 20);
    EXPECT_EQ(curve->KeyGetTime(0), source->KeyGetTime(0));
    EXPECT_EQ(curve->KeyGetTime(kept - 1), source->KeyGetTime(kKeys - 1));
    // Carried from one Evaluate call to the next; the queries run in ascending time, so the last
    // position is a good starting point.
    int hint = -1;
    double worst = 0.0;
    for (int i = 0; i < kKeys; ++i)
        worst = std::max(worst, std::fabs(double(curve->Evaluate(source->KeyGetTime(i), &hint)) - source->KeyGetValue(i)));
    // The small extra allowance covers float rounding in Evaluate.
    EXPECT_LE(worst, 1.0 + 1e-4);
}

TEST_F(KeyReducerTest, ResetRestoresTheDefaults)
{
    KFCurveFilterKeyReducer engine;
    KZelAnimCurveFilterKeyReducer scene;
    EXPECT_STREQ(engine.GetName(), "Bezier Fit/Key Reducer");
    EXPECT_STREQ(scene.GetName(), "Bezier Fit/Key Reducer");
    // Both filters are reached through their shared parameter class, so one loop checks the
    // defaults and then moves both away from them. Otherwise Reset would have nothing to restore.
    for (kfcurvefilter_detail::KeyReducerParameters* f :
         {static_cast<kfcurvefilter_detail::KeyReducerParameters*>(&engine),
          static_cast<kfcurvefilter_detail::KeyReducerParameters*>(&scene)}) {
        EXPECT_EQ(f->GetPrecision(), 1.0);
        EXPECT_FALSE(f->GetKeySync());
        f->SetPrecision(0.5);
        f->SetKeySync(true);
    }
    KTime start = Frames(3);
    engine.SetStartTime(start);
    scene.SetStartTime(start);
    engine.Reset();
    scene.Reset();
    EXPECT_EQ(engine.GetPrecision(), 1.0);
    EXPECT_FALSE(scene.GetKeySync());
    EXPECT_EQ(engine.GetStartTime(), KFCURVEFILTER_LOWEST_TIME);
    EXPECT_EQ(scene.GetStartTime(), KFCURVEFILTER_LOWEST_TIME);
}

} // namespace
} // namespace zeltest
