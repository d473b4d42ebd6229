/*
 * Runs the resample filters of the curve engine and of the scene on small curves and reads back
 * the key times, values and interpolations they leave. Period, span and modes are set on a filter
 * before Apply, which rewrites the curve in place. The refusal test keeps one filter through
 * several failures, so there each step builds on the settings left by the one before, until Reset
 * clears them.
 */
#include "filterfixture.h"

#include "animation/filters/kfcurvefilterresample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zeltest {
namespace {

using ResampleTest = FilterTest;

TEST_F(ResampleTest, DefaultsSampleEveryFrameWithCubicAutoKeys)
{
    KFCurveFilterResample engine;
    KZelAnimCurveFilterResample scene;
    EXPECT_STREQ(engine.GetName(), "FCurve Resample");
    EXPECT_STREQ(scene.GetName(), "FCurve Resample");
    EXPECT_EQ(engine.GetPeriodTime(), Frames(1));
    EXPECT_EQ(scene.GetPeriodTime(), Frames(1));

    KFCurve* curve = Curve({{0, 0}, {10, 10}});
    KZelAnimCurve* sceneCurve = SceneCurve({{0, 0}, {10, 10}});
    EXPECT_TRUE(engine.Apply(*curve));
    EXPECT_TRUE(scene.Apply(*sceneCurve));
    // Both ends are sampled, so a span of 10 frames at a period of one frame gives 11 keys.
    const std::vector<double> frames{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(TimesInFrames(*curve), frames);
    EXPECT_EQ(TimesInFrames(*sceneCurve->GetKFCurve()), frames);
    for (int i = 0; i < curve->KeyGetCount(); ++i) {
        EXPECT_EQ(curve->KeyGetInterpolation(i), KFCURVE_INTERPOLATION_CUBIC) << i;
        EXPECT_EQ(curve->KeyGetTangeantMode(i), KFCURVE_TANGEANT_AUTO) << i;
        EXPECT_FLOAT_EQ(curve->KeyGetValue(i), float(i)) << i;
    }
}

TEST_F(ResampleTest, APeriodThatDoesNotDivideTheSpanAddsAKeyAtItsEnd)
{
    KFCurve* curve = Curve({{0, 0}, {20, 20}});
    KFCurveFilterResample filter;
    KTime period = Frames(2);
    KTime start = Frames(0);
    KTime stop = Frames(9);
    filter.SetPeriodTime(period);
    filter.SetStartTime(start);
    filter.SetStopTime(stop);
    EXPECT_TRUE(filter.Apply(*curve));
    // Steps of 2 from frame 0 reach 8; the next would be 10, past the stop at 9, so a key is put
    // at 9 itself. The source key at 20 lies outside the span and stays.
    EXPECT_EQ(TimesInFrames(*curve), (std::vector<double>{0, 2, 4, 6, 8, 9, 20}));
    EXPECT_FLOAT_EQ(curve->KeyGetValue(5), 9.0f);
}

TEST_F(ResampleTest, KeysOnFrameStartOnTheNextWholePeriodPastTheFirst)
{
    struct Case
    {
        double mStart;
        double mFirstSample;
    };
    // On whole frames 2.5 moves up to 3 and 4 stays. A start of 0.5, less than one period from
    // zero, is expected to stay too.
    for (const Case& c : {Case{2.5, 3}, Case{0.5, 0.5}, Case{4, 4}}) {
        KFCurve* curve = Curve({{0, 0}, {10, 10}});
        KFCurveFilterResample filter;
        filter.SetKeysOnFrame(true);
        KTime start = Frames(c.mStart);
        filter.SetStartTime(start);
        EXPECT_TRUE(filter.Apply(*curve));
        ASSERT_GE(curve->KeyGetCount(), 2);
        // Key 0 is the source key at frame 0, ahead of the span, so the first sample is key 1.
        EXPECT_EQ(curve->KeyGetTime(1), Frames(c.mFirstSample)) << c.mStart;
    }
}

TEST_F(ResampleTest, IntelligentModeKeepsTheKindOfEachSourceKey)
{
    KFCurve* curve = Curve({{0, 0}, {4, 4}}, KFCURVE_INTERPOLATION_LINEAR);
    Fill(*curve, {{8, 0}}, KFCURVE_INTERPOLATION_CONSTANT);
    KZelAnimCurve* scene = SceneCurve();
    // The copy has to be taken before the engine filter rewrites the curve, so that both filters
    // start from the same keys.
    scene->GetKFCurve()->CopyFrom(*curve, true);
    KFCurveFilterResample engine;
    engine.SetIntelligentMode(true);
    KZelAnimCurveFilterResample sceneFilter;
    sceneFilter.SetIntelligentMode(true);
    EXPECT_TRUE(engine.Apply(*curve));
    EXPECT_TRUE(sceneFilter.Apply(*scene));
    ASSERT_EQ(curve->KeyGetCount(), 9);
    // Samples at frames 0 to 7 lie on segments that begin at a linear key; frame 8 falls on the
    // constant one.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(curve->KeyGetInterpolation(i), KFCURVE_INTERPOLATION_LINEAR) << i;
    }
    EXPECT_EQ(curve->KeyGetInterpolation(8), KFCURVE_INTERPOLATION_CONSTANT);
    EXPECT_EQ(Values(*scene->GetKFCurve()), Values(*curve));
}

TEST_F(ResampleTest, BadPeriodsAndIntervalsLeaveTheCurveAlone)
{
    KFCurveFilterResample filter;
    KFCurve* curve = Curve({{0, 0}, {10, 10}});
    for (int64_t ticks : {int64_t(0), int64_t(-1)}) {
        KTime period(ticks);
        filter.SetPeriodTime(period);
        EXPECT_FALSE(filter.Apply(*curve));
        EXPECT_EQ(filter.GetLastErrorID(), 0);
        EXPECT_STREQ(filter.GetLastErrorString(), "Bad Period");
    }
    EXPECT_EQ(curve->KeyGetCount(), 2);

    // Drops the period of -1, so that the next refusal is about the interval.
    filter.Reset();
    EXPECT_FALSE(filter.Apply(*Curve()));
    EXPECT_EQ(filter.GetLastErrorID(), 1);
    EXPECT_STREQ(filter.GetLastErrorString(), "Bad Interval");

    // A span that ends before it starts, or is empty once on frame.
    KTime start = Frames(5);
    KTime stop = Frames(5);
    filter.SetStartTime(start);
    filter.SetStopTime(stop);
    EXPECT_FALSE(filter.Apply(*curve));
    EXPECT_STREQ(filter.GetLastErrorString(), "Bad Interval");
    // From 4.5 to 5 is half a frame, but on whole frames the start moves up to 5 and nothing is
    // left of the span.
    KTime early = Frames(4.5);
    filter.SetStartTime(early);
    filter.SetKeysOnFrame(true);
    EXPECT_FALSE(filter.Apply(*curve));
    EXPECT_EQ(curve->KeyGetCount(), 2);

    KZelAnimCurveFilterResample scene;
    EXPECT_FALSE(scene.Apply(*SceneCurve()));
    EXPECT_STREQ(scene.GetLastErrorString(), "Bad Interval");
}

} // namespace
} // namespace zeltest
