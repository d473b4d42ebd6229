/*
 * Exercises the static curve helpers of KFCurveUtils on small curves whose keys are given as
 * {frame, value} pairs through the fixture. Most tests build a source, call one helper and check
 * key times, values, kinds and slopes, often reusing the same result curve so that leftovers of an
 * earlier call would show. Failures and mixes reach the caller through a last error as well as the
 * return value. That error is state kept between calls on a thread, so tests which read it clear
 * it or provoke a new one first. The last test shows that two threads do not share it.
 */
#include "filterfixture.h"

#include "animation/filters/kfcurvefilter.h"
#include "animation/filters/kfcurveutils.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zeltest {
namespace {

using CurveUtilsTest = FilterTest;

// Comparison goes deeper than times and values: two curves with equal keys differ as soon as one
// stored slope does.
TEST_F(CurveUtilsTest, CompareCurveSeesOneChangedSlope)
{
    KFCurve* curve = Curve({{0, 1}, {1, 2}, {2, 1}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.5f, 0.5f);
    EXPECT_TRUE(KFCurveUtils::CompareCurve(curve, curve));
    KFCurve* copy = Curve();
    copy->CopyFrom(*curve, true);
    EXPECT_TRUE(KFCurveUtils::CompareCurve(curve, copy));
    // Only the right slope of the middle key moves, from 0.5 to 0.75; times, values and kinds stay
    // equal, so the slope alone must decide.
    copy->KeySetDataFloat(1, KFCURVEKEY_RIGHT_SLOPE, 0.75f);
    EXPECT_FALSE(KFCurveUtils::CompareCurve(curve, copy));
    EXPECT_FALSE(KFCurveUtils::CompareCurve(curve, nullptr));

    KFCurve* other = Curve({{0, 1}, {1, 2}});
    EXPECT_FALSE(KFCurveUtils::CompareCurve(curve, other));
    // Neither curve has keys here, so the difference can come only from the value set on the curve
    // itself.
    KFCurve* valued = Curve();
    valued->SetValue(1.0f);
    EXPECT_FALSE(KFCurveUtils::CompareCurve(valued, Curve()));
}

TEST_F(CurveUtilsTest, GlobalInterpolationUnitesTheKeysAndReportsAMix)
{
    // The last error outlives a single call, so it is cleared before each check that depends on
    // it.
    KFCurveUtils::GetError().ClearLastError();
    KFCurve* curve = Curve({{0, 1}, {1, 2}}, KFCURVE_INTERPOLATION_CUBIC);
    Fill(*curve, {{2, 3}}, KFCURVE_INTERPOLATION_LINEAR);
    unsigned interpolation = 0;
    // A mix still returns true. The output combines the flags of both kinds found, and only the
    // error tells the caller that there is no single one.
    EXPECT_TRUE(KFCurveUtils::GetGlobalInterpolation(interpolation, *curve));
    EXPECT_EQ(interpolation, 12u);
    EXPECT_EQ(KFCurveUtils::GetLastErrorID(), 1);
    EXPECT_STREQ(KFCurveUtils::GetLastErrorString(), "KFCurveFilter, No single interpolation type.");

    unsigned tangent = 0;
    KFCurveUtils::GetError().ClearLastError();
    // Both fills used the same tangent mode, so the query finds one answer and leaves the error at
    // -1, the cleared state.
    EXPECT_TRUE(KFCurveUtils::GetGlobalTangeant(tangent, *curve));
    EXPECT_EQ(tangent, KFCURVE_TANGEANT_AUTO);
    EXPECT_EQ(KFCurveUtils::GetLastErrorID(), -1);

    // Without keys the call fails and also overwrites the output: the 12 left from the mixed curve
    // becomes 0.
    EXPECT_FALSE(KFCurveUtils::GetGlobalInterpolation(interpolation, *Curve()));
    EXPECT_EQ(interpolation, 0u);
    EXPECT_EQ(KFCurveUtils::GetLastErrorID(), KFCurveUtils::eNoKey);
    EXPECT_STREQ(KFCurveUtils::GetLastErrorString(), "KFCurveFilter, No key to be filtered.");
}

TEST_F(CurveUtilsTest, KeysAreCountedByInterpolationAndTangentMode)
{
    KFCurve* curve = Curve({{0, 0}}, KFCURVE_INTERPOLATION_CONSTANT);
    Fill(*curve, {{1, 0}, {2, 0}}, KFCURVE_INTERPOLATION_LINEAR);
    Fill(*curve, {{3, 0}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
    Fill(*curve, {{4, 0}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO_BREAK);
    Fill(*curve, {{5, 0}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
    Fill(*curve, {{6, 0}, {7, 0}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER_BREAK);
    Fill(*curve, {{8, 0}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_TCB);
    // The caller supplies room for seven counters: constant, linear, then the cubic keys split
    // into auto, auto break, user, user break and TCB.
    int counts[7];
    ASSERT_TRUE(KFCurveUtils::GetInterpolationAndTangeantCount(*curve, counts));
    // The two linear keys and the two user break keys give the 2s at indices 1 and 5. Uneven
    // counts make a swapped pair of slots visible.
    EXPECT_EQ(std::vector<int>(counts, counts + 7), (std::vector<int>{1, 2, 1, 1, 1, 2, 1}));
    EXPECT_FALSE(KFCurveUtils::GetInterpolationAndTangeantCount(*curve, nullptr));
}

TEST_F(CurveUtilsTest, TimeOffsetsOutsideTheKeys)
{
    KFCurve* curve = Curve({{10, 0}, {20, 0}});
    KTime before = Frames(4);
    KTime inside = Frames(15);
    KTime after = Frames(26);
    // The offset is what must be added to reach the nearest end key: 10 - 4 = 6 before the first
    // key, and 20 - 26 = -6 after the last one.
    EXPECT_EQ(KFCurveUtils::FindTimeOffsetBefore(*curve, before), Frames(6));
    EXPECT_EQ(KFCurveUtils::FindTimeOffsetBefore(*curve, inside), KTime(0));
    EXPECT_EQ(KFCurveUtils::FindTimeOffsetAfter(*curve, after), Frames(-6));
    EXPECT_EQ(KFCurveUtils::FindTimeOffsetAfter(*curve, inside), KTime(0));
    // An empty curve has no end key to measure from and gives 0, the same answer as a time inside
    // the keys.
    EXPECT_EQ(KFCurveUtils::FindTimeOffsetBefore(*Curve(), before), KTime(0));
    EXPECT_EQ(KFCurveUtils::FindTimeOffsetAfter(*Curve(), after), KTime(0));
}

// ---------------------------------------------------------------------------------------------
// Merge.

TEST_F(CurveUtilsTest, MergePutsThePatchInPlaceOfTheKeysItCovers)
{
    KFCurve* base = Curve({{0, 0}, {10, 1}, {20, 2}, {30, 3}});
    // The patch spans frames 10 to 25, so the base keys at 10 and 20 give way, even though 20
    // matches no patch key. Those at 0 and 30 stay with values 0 and 3.
    KFCurve* patch = Curve({{10, 7}, {15, 8}, {25, 9}});
    KFCurve* result = Curve();
    KFCurveUtils::Merge(*base, *patch, *result);
    EXPECT_EQ(TimesInFrames(*result), (std::vector<double>{0, 10, 15, 25, 30}));
    EXPECT_EQ(Values(*result), (std::vector<float>{0, 7, 8, 9, 3}));

    // A patch covering the base is copied whole.
    KFCurve* cover = Curve({{-5, 1}, {12, 2}, {40, 3}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.25f, -1);
    KFCurveUtils::Merge(*base, *cover, *result);
    // The comparison includes slopes, so this also proves that the user slopes 0.25 and -1 arrive
    // unchanged and that the five keys of the previous merge are gone.
    EXPECT_TRUE(KFCurveUtils::CompareCurve(result, cover));

    // The result may be the base itself.
    KFCurveUtils::Merge(*base, *patch, *base);
    // Base is read and written by the same call, yet must end up with the times that the separate
    // result had.
    EXPECT_EQ(TimesInFrames(*base), (std::vector<double>{0, 10, 15, 25, 30}));
}

// Joining curves must not bend the base outside the patch, so the slopes on both sides of each
// seam are checked, first for a patch behind the base and then for one inside it.
TEST_F(CurveUtilsTest, MergeKeepsTheSlopesAtSeamsOfUserKeys)
{
    // After the base's last key: appended, no slope touched.
    KFCurve* base = Curve({{0, 0}, {10, 4}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.5f, 0.25f);
    KFCurve* patch = Curve({{20, 1}, {30, 2}}, KFCURVE_INTERPOLATION_LINEAR);
    KFCurve* result = Curve();
    KFCurveUtils::Merge(*base, *patch, *result);
    ASSERT_EQ(result->KeyGetCount(), 4);
    // Indices 0 and 1 are the base keys. Key 1 now has a successor at frame 20 but keeps the
    // slopes it was given.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(result->KeyGetDataFloat(i, KFCURVEKEY_RIGHT_SLOPE), 0.5f) << i;
        EXPECT_EQ(result->KeyGetDataFloat(i, KFCURVEKEY_NEXT_LEFT_SLOPE), 0.25f) << i;
    }
    EXPECT_EQ(result->KeyGetInterpolation(3), KFCURVE_INTERPOLATION_LINEAR);

    // Inside: the user key before the patch aims at the base's slope where the patch starts,
    // and the patch's last key breaks to continue into the base.
    KFCurve* user = Curve({{0, 0}, {10, 10}, {20, 20}, {30, 30}}, KFCURVE_INTERPOLATION_CUBIC,
                          KFCURVE_TANGEANT_USER, 1.0f, 1.0f);
    // No base key lies between 12 and 18, so none is dropped. The result has base keys at indices
    // 0, 1, 4 and 5 and patch keys at 2 and 3.
    KFCurve* inner = Curve({{12, 5}, {18, 6}}, KFCURVE_INTERPOLATION_LINEAR);
    KFCurveUtils::Merge(*user, *inner, *result);
    ASSERT_EQ(TimesInFrames(*result), (std::vector<double>{0, 10, 12, 18, 20, 30}));
    // The next-left slope of key 1 is the slope with which its segment arrives at the following
    // key. That key is now at 12 instead of 20, so the value comes from the base's derivative
    // there.
    EXPECT_EQ(result->KeyGetDataFloat(1, KFCURVEKEY_NEXT_LEFT_SLOPE), user->EvaluateRightDerivative(Frames(12)));
    EXPECT_EQ(result->KeyGetInterpolation(3), KFCURVE_INTERPOLATION_CUBIC);
    // A broken tangent lets the right side of the key at 18 follow the base while its left side
    // still belongs to the patch.
    EXPECT_EQ(result->KeyGetTangeantMode(3), KFCURVE_TANGEANT_USER_BREAK);
    EXPECT_EQ(result->KeyGetDataFloat(3, KFCURVEKEY_RIGHT_SLOPE), user->EvaluateLeftDerivative(Frames(18)));
    // The segment leaving 18 still ends at the base key at 20, so it keeps the arriving slope 1.0
    // that the base stored for that key.
    EXPECT_EQ(result->KeyGetDataFloat(3, KFCURVEKEY_NEXT_LEFT_SLOPE), 1.0f);
    // The patch curve's own key was not changed through a shared record.
    EXPECT_EQ(inner->KeyGetInterpolation(1), KFCURVE_INTERPOLATION_LINEAR);
}

TEST_F(CurveUtilsTest, MergeWithEmptyCurves)
{
    KFCurve* keys = Curve({{0, 1}, {1, 2}});
    KFCurve* result = Curve({{5, 5}});
    KFCurveUtils::Merge(*Curve(), *Curve(), *result);
    // With nothing to merge the result is left alone rather than cleared, so its key at 5
    // survives.
    EXPECT_EQ(TimesInFrames(*result), (std::vector<double>{5}));
    KFCurveUtils::Merge(*Curve(), *keys, *result);
    // Once one input has keys the result is replaced: the key at 5 is gone and the result equals
    // that input, whichever side it was on.
    EXPECT_TRUE(KFCurveUtils::CompareCurve(result, keys));
    KFCurveUtils::Merge(*keys, *Curve(), *result);
    EXPECT_TRUE(KFCurveUtils::CompareCurve(result, keys));
}

// ---------------------------------------------------------------------------------------------
// Resampling and conversion.

TEST_F(CurveUtilsTest, ResamplingIntoAnotherCurve)
{
    KFCurve* source = Curve({{0, 0}, {10, 10}});
    KFCurve* samples = Curve({{100, 1}});
    KTime start = Frames(0);
    KTime stop = Frames(9);
    KTime period = Frames(2);
    // Steps of 2 from 0 reach 8, and the next would pass the stop at 9. The final true adds a key
    // at the stop itself, making six keys; the old key at 100 is removed.
    KFCurveUtils::Resample(*source, *samples, start, stop, period, KFCURVE_INTERPOLATION_CONSTANT, 0, true);
    EXPECT_EQ(TimesInFrames(*samples), (std::vector<double>{0, 2, 4, 6, 8, 9}));
    EXPECT_EQ(Values(*samples), (std::vector<float>{0, 2, 4, 6, 8, 9}));
    EXPECT_EQ(samples->KeyGetInterpolation(5), KFCURVE_INTERPOLATION_CONSTANT);
    KFCurveUtils::Resample(*source, *samples, start, stop, period, KFCURVE_INTERPOLATION_CONSTANT, 0, false);
    // Without the closing key only 0, 2, 4, 6 and 8 remain.
    EXPECT_EQ(samples->KeyGetCount(), 5);

    // Periods of 0 and less and reversed spans change nothing.
    for (int64_t ticks : {int64_t(0), int64_t(-1)}) {
        KTime bad(ticks);
        KFCurveUtils::Resample(*source, *samples, start, stop, bad, KFCURVE_INTERPOLATION_CONSTANT, 0, true);
        // Still the five keys of the last valid call: bad arguments are turned down before the
        // destination is emptied.
        EXPECT_EQ(samples->KeyGetCount(), 5);
    }
    // This overload takes no interpolation, since it derives the kind from the source; it refuses
    // a stop before the start as well.
    KFCurveUtils::Resample(*source, *samples, stop, start, period, true);
    EXPECT_EQ(samples->KeyGetCount(), 5);

    // Each sample of the intelligent form takes the kind of the key it falls on.
    KFCurve* mixed = Curve({{0, 0}}, KFCURVE_INTERPOLATION_LINEAR);
    Fill(*mixed, {{4, 4}, {8, 0}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.5f, -0.5f);
    KFCurveUtils::Resample(*mixed, *samples, start, stop, period, true);
    // Samples lie at 0, 2, 4, 6, 8 and 9, so index 2 is the source key at 4, index 3 lies between
    // keys, and index 5 is past the last key at 8.
    ASSERT_EQ(samples->KeyGetCount(), 6);
    EXPECT_EQ(samples->KeyGetInterpolation(0), KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_EQ(samples->KeyGetInterpolation(2), KFCURVE_INTERPOLATION_CUBIC);
    EXPECT_EQ(samples->KeyGetTangeantMode(2), KFCURVE_TANGEANT_USER);
    // At frame 6 there is no source key to copy slopes from, so the sample takes the derivative of
    // the source curve at that time.
    EXPECT_EQ(samples->KeyGetRightDerivative(3), mixed->EvaluateRightDerivative(Frames(6)));
    // Past the last key: cubic with an automatic tangent.
    EXPECT_EQ(samples->KeyGetTangeantMode(5), KFCURVE_TANGEANT_AUTO);
}

TEST_F(CurveUtilsTest, ResamplingInPlaceOnFrames)
{
    struct Case
    {
        // Start of the span in frames; the stop is 6 and the period 1 in both cases.
        double mStart;
        std::vector<double> mExpected;
    };
    // The keys at 0 and 10 lie outside the span and survive. A start of 2.5 moves up to the whole
    // frame 3 and samples up to 6. A start of 0.5 keeps its fraction, so samples run from 0.5 to
    // 5.5, as 6.5 would pass the stop.
    const Case cases[] = {
        {2.5, {0, 3, 4, 5, 6, 10}},
        {0.5, {0, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 10}},
    };
    for (const Case& c : cases) {
        KFCurve* curve = Curve({{0, 0}, {10, 10}});
        KFCurveUtils::Resample(*curve, Frames(1), Frames(c.mStart), Frames(6), true);
        EXPECT_EQ(TimesInFrames(*curve), c.mExpected) << c.mStart;
    }
    KFCurve* whole = Curve({{0, 0}, {4, 4}});
    // The open ends are limited to the curve's own keys at 0 and 4; otherwise a period of one
    // frame would run across the whole time range.
    KFCurveUtils::Resample(*whole, Frames(1), KFCURVEFILTER_LOWEST_TIME, KFCURVEFILTER_HIGHEST_TIME, false);
    EXPECT_EQ(TimesInFrames(*whole), (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Values(*whole), (std::vector<float>{0, 1, 2, 3, 4}));
}

TEST_F(CurveUtilsTest, ConvertingSamplesKeysOfAnotherKind)
{
    KFCurve* source = Curve({{0, 0}, {3, 3}}, KFCURVE_INTERPOLATION_LINEAR);
    Fill(*source, {{4, 5}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
    Fill(*source, {{6, 1}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.5f, 0.5f);
    KFCurve* destination = Curve({{50, 1}});
    // The linear key at 0 yields samples at 0, 1 and 2, and the one at 3 only itself. Frame 5 gets
    // no sample because the key at 4 is already cubic and needs only its tangent mode changed.
    KFCurveUtils::ConvertCurve(*source, *destination, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, Frames(1));
    // The linear keys are sampled up to the next key, the auto key turns user, the user key stays.
    EXPECT_EQ(TimesInFrames(*destination), (std::vector<double>{0, 1, 2, 3, 4, 6}));
    for (int i = 0; i < destination->KeyGetCount(); ++i) {
        EXPECT_EQ(destination->KeyGetInterpolation(i), KFCURVE_INTERPOLATION_CUBIC) << i;
        EXPECT_EQ(destination->KeyGetTangeantMode(i), KFCURVE_TANGEANT_USER) << i;
        EXPECT_EQ(destination->KeyGetValue(i), source->Evaluate(destination->KeyGetTime(i))) << i;
    }
    // Destination key 4 is source key 2, at frame 4. Its automatic slope is written out as a user
    // slope, which keeps the shape after the mode change.
    EXPECT_EQ(destination->KeyGetDataFloat(4, KFCURVEKEY_RIGHT_SLOPE), source->KeyGetRightDerivative(2));

    // A period of 0 samples each key once instead of never reaching the next one.
    KFCurveUtils::ConvertCurve(*source, *destination, KFCURVE_INTERPOLATION_CONSTANT, 0, KTime(0));
    // Constant matches none of the source keys, so all four are converted, each with a single
    // sample at its own time.
    EXPECT_EQ(TimesInFrames(*destination), (std::vector<double>{0, 3, 4, 6}));

    KFCurveNode* node = Node("T", {"X"});
    Fill(*node->Get(0)->FCurveGet(), {{0, 0}, {1, 1}});
    // The keys sit on the child's curve, so the change shows only if the call descends from the
    // node.
    KFCurveUtils::ConvertCurveInterpolationRecursive(KFCURVE_INTERPOLATION_CONSTANT, 0, *node);
    EXPECT_EQ(node->Get(0)->FCurveGet()->KeyGetInterpolation(1), KFCURVE_INTERPOLATION_CONSTANT);
}

// ---------------------------------------------------------------------------------------------
// The error holder.

TEST(CurveUtilsConcurrency, EachThreadKeepsItsOwnLastError)
{
    // Set before the other thread starts, so a shared holder would show this ID there instead of
    // -1.
    KFCurveUtils::GetError().SetLastErrorID(KFCurveUtils::eUnsynchedKeys);
    int seenId = 0;
    std::string seenText;
    std::thread other([&] {
        seenId = KFCurveUtils::GetLastErrorID();
        KFCurveUtils::GetError().SetLastErrorID(KFCurveUtils::eLeftUnchanged);
        // The text is copied while the thread is still running, so the check after the join does
        // not rely on storage belonging to that thread.
        seenText = KFCurveUtils::GetLastErrorString();
    });
    // The join orders the thread's writes to seenId and seenText before the reads below.
    other.join();
    EXPECT_EQ(seenId, -1);
    EXPECT_EQ(seenText, "Left unchanged");
    EXPECT_EQ(KFCurveUtils::GetLastErrorID(), KFCurveUtils::eUnsynchedKeys);
    EXPECT_STREQ(KFCurveUtils::GetLastErrorString(), "Unsynched keys");
    // Leaves no error behind for tests that run later on this thread.
    KFCurveUtils::GetError().ClearLastError();
}

} // namespace
} // namespace zeltest
