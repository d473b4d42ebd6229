/*
 * Checks how a curve turns a pending value, the candidate, into a real key, and how it answers
 * questions about the keys it holds: peaks, value bands, spacing and whether they look like
 * recorded data. The keying tests fill a curve, set a candidate at a time, key it, then read back
 * the index, count, time or tangent mode that resulted. Order matters, since a candidate belongs
 * to one time and an edit of the keys drops it. Fill adds to the keys already present, so a second
 * Fill on the same curve builds on the first.
 */
#include "kfcurvefixture.h"

#include "animation/kfcurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zeltest {
namespace {

using CandidateTest = CurveTest;

// Takes fractions too, at 30 frames per second: 10.4 frames is about 0.3467 s, which lets a test
// place a candidate between two frames.
KTime Frames(double frames) { return Seconds(frames / 30.0); }

TEST_F(CandidateTest, TheCandidateIsReadOnceAndClearedByEdits)
{
    EXPECT_FALSE(mCurve.IsCandidate());
    EXPECT_TRUE(mCurve.CandidateSet(Seconds(1), 1.5));
    EXPECT_TRUE(mCurve.IsCandidate());
    EXPECT_EQ(mCurve.CandidateGet(), 1.5);
    EXPECT_EQ(mCurve.CandidateGetTime(), Seconds(1));
    EXPECT_EQ(mCurve.CandidateEvaluate(Seconds(1)), 1.5) << "the candidate answers at its own time";

    Fill(mCurve, {{0, 0}, {2, 4}}, KFCURVE_INTERPOLATION_LINEAR);
    // The pending candidate sits at 1 s, so it cannot answer for 0.5 s. The value comes from the
    // line instead: 4 * 0.5 / 2 = 1.
    EXPECT_NEAR(mCurve.CandidateEvaluate(Seconds(0.5)), 1.0, 1e-6);
    EXPECT_EQ(mCurve.CandidateGetTime(), Seconds(0.5)) << "another time moves the candidate there";
    // Moving key values makes the pending value stale, so the edit itself must drop the candidate
    // without a call to CandidateClear.
    EXPECT_TRUE(mCurve.KeyMoveValueTo(false, 3.0f));
    EXPECT_FALSE(mCurve.IsCandidate());

    EXPECT_TRUE(mCurve.CandidateClear());
    EXPECT_EQ(mCurve.CandidateGet(), 0.0);
    EXPECT_FALSE(mCurve.CandidateKey()) << "nothing to key";
}

TEST_F(CandidateTest, AToleranceRewritesTheNearKey)
{
    Fill(mCurve, {{10 / 30.0, 1}, {11 / 30.0, 2}});
    mCurve.CandidateSet(Frames(10.4), 5.0);
    int last = -1;
    // The candidate is 0.4 of a frame from key 0 and 0.6 from key 1, so key 0 is rewritten. It
    // takes the candidate's time as well as its value, and the count stays at 2.
    ASSERT_TRUE(mCurve.CandidateKey(&last, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0, true,
                                    kTimeInfinite, 0.5));
    EXPECT_EQ(last, 0);
    ASSERT_EQ(mCurve.KeyGetCount(), 2);
    EXPECT_EQ(mCurve.KeyGetTime(0), Frames(10.4));
    EXPECT_EQ(mCurve.KeyGetValue(0), 5.0f);

    // Without tolerance, a new key between them.
    mCurve.CandidateSet(Frames(10.6), 6.0);
    // Key 0 now stands at frame 10.4, only 0.2 of a frame away, yet it is left alone. The new key
    // lands between 10.4 and 11, at index 1.
    ASSERT_TRUE(mCurve.CandidateKey(&last));
    EXPECT_EQ(last, 1);
    EXPECT_EQ(mCurve.KeyGetCount(), 3);
}

TEST_F(CandidateTest, InsertContinuityNeverRewritesAKey)
{
    Fill(mCurve, {{0, 1}, {1, 2}});
    // The requested time is exactly that of key 1. An insertion would have to overwrite it, so the
    // call must return false and leave the value 2 in place.
    ASSERT_FALSE(mCurve.CandidateKey(nullptr, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO,
                                     KFCURVE_CONTINUITY_INSERT, true, Seconds(1), 0.0));
    EXPECT_EQ(mCurve.KeyGetCount(), 2);
    EXPECT_EQ(mCurve.KeyGetValue(1), 2.0f);
}

TEST_F(CandidateTest, InsertContinuityOnAWeightedSegmentKeepsTheShape)
{
    for (unsigned mode : {KFCURVE_TANGEANT_USER, KFCURVE_TANGEANT_AUTO}) {
        KFCurve curve;
        KFCurveKey key;
        // The first key's data describes the whole segment up to the next key: its own right slope
        // 1.5, the next key's left slope -0.5, and the weights of both ends.
        key.Set(Seconds(0), 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 1.5f, -0.5f,
                KFCURVE_WEIGHTED_ALL, 0.6f, 0.2f);
        ASSERT_EQ(curve.KeyAdd(Seconds(0), key), 0);
        key.Set(Seconds(1), 1.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
        ASSERT_EQ(curve.KeyAdd(Seconds(1), key), 1);
        std::vector<float> before;
        for (int i = 0; i <= 20; ++i)
            before.push_back(curve.Evaluate(Seconds(i / 20.0)));

        // The candidate takes the curve's own value at 0.3 s, so splitting the segment there has
        // no reason to move the curve. A different value would make the comparison with the
        // earlier samples meaningless.
        curve.CandidateSet(Seconds(0.3), curve.Evaluate(Seconds(0.3)));
        int last = -1;
        ASSERT_TRUE(curve.CandidateKey(&last, KFCURVE_INTERPOLATION_CUBIC, mode, KFCURVE_CONTINUITY_INSERT));
        ASSERT_EQ(last, 1);
        ASSERT_EQ(curve.KeyGetCount(), 3);
        for (int i = 0; i <= 20; ++i)
            EXPECT_NEAR(curve.Evaluate(Seconds(i / 20.0)), before[i], 2e-3f) << mode << " at " << i;
    }
}

TEST_F(CandidateTest, FlatContinuityBreaksAnAutoKey)
{
    Fill(mCurve, {{0, 0}, {2, 2}});
    mCurve.CandidateSet(Seconds(1), 5.0);
    int last = -1;
    // A flat tangent cannot be had from a plain auto key, so the requested mode comes back as its
    // broken variant.
    ASSERT_TRUE(mCurve.CandidateKey(&last, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO,
                                    KFCURVE_CONTINUITY_FLAT));
    EXPECT_EQ(mCurve.KeyGetTangeantMode(last), KFCURVE_TANGEANT_AUTO_BREAK);
    mCurve.CandidateSet(Seconds(1.5), 1.0);
    // A TCB key expresses the break through its own parameter: the mode stays TCB and continuity
    // becomes -1.
    ASSERT_TRUE(mCurve.CandidateKey(&last, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_TCB,
                                    KFCURVE_CONTINUITY_BREAK));
    EXPECT_EQ(mCurve.KeyGetTangeantMode(last), KFCURVE_TANGEANT_TCB);
    EXPECT_EQ(mCurve.KeyGetDataFloat(last, KFCURVEKEY_TCB_CONTINUITY), -1.0f);
}

TEST_F(CandidateTest, KeyInsertKeepsALinearCurve)
{
    Fill(mCurve, {{0, 0}, {2, 4}}, KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_EQ(mCurve.KeyInsert(Seconds(1)), 1);
    ASSERT_EQ(mCurve.KeyGetCount(), 3);
    EXPECT_EQ(mCurve.KeyGetInterpolation(1), KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_NEAR(mCurve.KeyGetValue(1), 2.0f, 1e-6f);
    EXPECT_NEAR(mCurve.Evaluate(Seconds(0.5)), 1.0f, 1e-6f);
    // Inserting at an occupied time returns the index of the existing key and adds nothing.
    EXPECT_EQ(mCurve.KeyInsert(Seconds(1)), 1) << "a key already there";
    EXPECT_EQ(mCurve.KeyGetCount(), 3);
    EXPECT_EQ(mCurve.KeyInsert(Seconds(3)), 3) << "after the last key";
}

TEST_F(CandidateTest, PeaksOfACubicSegment)
{
    // mPeaks is the expected count, and mFirst and mValue give the first peak in seconds and in
    // value. With slopes 6 and 0 the cubic is 4t^3 - 9t^2 + 6t, whose derivative is zero at 0.5
    // and at 1. The root at 1 is the end of the segment and does not count, which leaves one peak
    // of 1.25.
    struct Case
    {
        float mRight;
        float mNextLeft;
        int mPeaks;
        double mFirst;
        float mValue;
    };
    // A segment from (0 s, 0) to (1 s, v1) with user slopes.
    const Case cases[] = {
        {1.0f, 1.0f, 0, 0.0, 0.0f},   // a straight rise
        {6.0f, 0.0f, 1, 0.5, 1.25f},  // one overshoot
        {4.0f, -4.0f, 1, 0.5, 1.0f},  // a hump whose derivative is of degree one
    };
    for (const Case& c : cases) {
        KFCurve curve;
        // The row with slope 4 must end at 0 rather than 1. The cubic terms then cancel to 4t -
        // 4t^2, so the peak search has to solve a linear equation instead of a quadratic one.
        const float end = c.mRight == 4.0f ? 0.0f : 1.0f;
        KFCurveKey key;
        key.Set(Seconds(0), 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, c.mRight, c.mNextLeft);
        curve.KeyAdd(Seconds(0), key);
        key.Set(Seconds(1), end, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
        curve.KeyAdd(Seconds(1), key);
        KTime first, second;
        float value, other;
        ASSERT_EQ(curve.FindPeaks(0, first, value, second, other), c.mPeaks) << c.mRight;
        if (c.mPeaks > 0) {
            EXPECT_NEAR(first.GetSecondDouble(), c.mFirst, 1e-6) << c.mRight;
            EXPECT_NEAR(value, c.mValue, 1e-5f) << c.mRight;
        }
        EXPECT_EQ(curve.FindPeaks(1, first, second), 0) << "no segment after the last key";
    }
}

TEST_F(CandidateTest, KeysInAValueBand)
{
    Fill(mCurve, {{0, 1}, {1, 5}, {2, 3}, {3, 7}, {4, 3.5f}});
    KArrayTemplate<int> found;
    // A start of -5 is accepted and begins at key 0. Both value limits are inclusive, so 5 and 3
    // are found. Key 4, at 3.5, is inside the band but past the stop index 3.
    mCurve.ExtractKeysIndex(found, -5, 3, 3.0, 5.0);
    ASSERT_EQ(found.GetCount(), 2);
    EXPECT_EQ(found[0], 1);
    EXPECT_EQ(found[1], 2);
}

TEST_F(CandidateTest, KeySpacing)
{
    KTime average, minimum, maximum;
    Fill(mCurve, {{1, 0}});
    // One key has no spacing, so average and minimum stay infinite while the maximum stays 0.
    mCurve.KeyGetPeriods(average, minimum, maximum);
    EXPECT_EQ(average, kTimeInfinite);
    EXPECT_EQ(minimum, kTimeInfinite);
    EXPECT_EQ(maximum, KTime(0));

    // The key at 1 s is still there, so the times are 1, 2, 4 and 8. The gaps are 1, 2 and 4, with
    // an average of 7 / 3.
    Fill(mCurve, {{2, 0}, {4, 0}, {8, 0}});
    mCurve.KeyGetPeriods(average, minimum, maximum);
    EXPECT_EQ(average, Seconds(7.0 / 3.0));
    EXPECT_EQ(minimum, Seconds(1));
    EXPECT_EQ(maximum, Seconds(4));
}

TEST_F(CandidateTest, GuessWasData)
{
    struct Case
    {
        const char* mName;
        int64_t mShift;           // added to the third key's time
        unsigned mInterpolation;  // of the third key
        int mExpected;
    };
    const Case cases[] = {
        {"regular cubic auto keys", 0, KFCURVE_INTERPOLATION_CUBIC, 2},
        {"one key two ticks late", 2, KFCURVE_INTERPOLATION_CUBIC, 1},
        {"one linear key", 0, KFCURVE_INTERPOLATION_LINEAR, 0},
    };
    for (const Case& c : cases) {
        KFCurve curve;
        for (int i = 0; i < 4; ++i) {
            // Only the third key is shifted, so the first time and the period of one frame are
            // expected to be the same in the three cases.
            const KTime time = Frames(i) + KTime(i == 2 ? c.mShift : 0);
            KFCurveKey key;
            key.Set(time, float(i), i == 2 ? c.mInterpolation : KFCURVE_INTERPOLATION_CUBIC);
            curve.KeyAdd(time, key);
        }
        KTime first, period;
        EXPECT_EQ(curve.GuessWasData(&first, &period), c.mExpected) << c.mName;
        EXPECT_EQ(first, KTime(0)) << c.mName;
        EXPECT_EQ(period, Frames(1)) << c.mName;
    }
    KFCurve empty;
    // An empty curve gives the middle answer, and both output pointers may be left out.
    EXPECT_EQ(empty.GuessWasData(), 1);
}

TEST_F(CandidateTest, PlotDetection)
{
    Fill(mCurve, {{0, 0}, {1, 1}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
    EXPECT_FALSE(mCurve.NormalsSeemsToComeFromAPlot());
    // Auto mode together with two zero slopes on one key is enough to change the answer, although
    // key 0 remains a user key.
    mCurve.KeySetTangeantMode(1, KFCURVE_TANGEANT_AUTO, true);
    mCurve.KeySetDataFloat(1, KFCURVEKEY_RIGHT_SLOPE, 0.0f);
    mCurve.KeySetDataFloat(1, KFCURVEKEY_NEXT_LEFT_SLOPE, 0.0f);
    EXPECT_TRUE(mCurve.NormalsSeemsToComeFromAPlot());
}

} // namespace
} // namespace zeltest
