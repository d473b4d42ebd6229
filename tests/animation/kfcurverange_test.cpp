/*
 * Exercises the operations of a curve that work on spans of keys: deleting, replacing, inserting,
 * copying, moving and scaling. Tests fill the fixture's curve, a second source curve or local ones
 * from pairs of seconds and value, run one operation and read the result back through Times and
 * Values. Much of the checking concerns what lies just outside a span, since a key's left slope is
 * stored in the record of the key before it and can be lost when that neighbour is removed or
 * replaced.
 */
#include "kfcurvefixture.h"

#include "../support/curvekeywords.h"

#include "animation/kfcurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zeltest {
namespace {

// Together with kTimeInfinite this stands for an unbounded range, which Replace and Copy treat as
// the whole curve.
constexpr KTime kNoStart(-0x7FFFFFFFFFFFFFFF);

/// A second curve beside the fixture's.
class RangeTest : public CurveTest
{
protected:
    // Returns seconds, compared exactly by the tests; that works because their expected key times
    // are whole seconds. Checks that need single ticks use KeyGetTime directly.
    std::vector<double> Times(KFCurve& curve)
    {
        std::vector<double> times;
        for (int i = 0; i < curve.KeyGetCount(); ++i)
            times.push_back(curve.KeyGetTime(i).GetSecondDouble());
        return times;
    }
    std::vector<float> Values(KFCurve& curve)
    {
        std::vector<float> values;
        for (int i = 0; i < curve.KeyGetCount(); ++i)
            values.push_back(curve.KeyGetValue(i));
        return values;
    }

    KFCurve mSource;
};

// ---------------------------------------------------------------------------------------------
// Delete.

TEST_F(RangeTest, DeleteByIndex)
{
    struct Case
    {
        int mFirst;
        int mLast;
        std::vector<float> mKept;
    };
    // Both bounds are inclusive, so 1 to 3 removes three keys. Bounds beyond the ends are cut to
    // the existing indices: -3 to 1 removes keys 0 and 1, and 9 to 12 touches nothing.
    const Case cases[] = {
        {2, 2, {10, 11, 13, 14, 15}},
        {1, 3, {10, 14, 15}},
        {3, 2, {10, 11, 12, 13, 14, 15}}, // an empty range removes nothing
        {4, 100, {10, 11, 12, 13}},       // clipped to the keys
        {-3, 1, {12, 13, 14, 15}},
        {9, 12, {10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        KFCurve curve;
        Fill(curve, {{0, 10}, {1, 11}, {2, 12}, {3, 13}, {4, 14}, {5, 15}}, KFCURVE_INTERPOLATION_LINEAR);
        // The call reports success even where the range removes nothing; the false result further
        // down comes from a curve that has no keys at all.
        EXPECT_TRUE(curve.Delete(c.mFirst, c.mLast)) << c.mFirst << ".." << c.mLast;
        EXPECT_EQ(Values(curve), c.mKept) << c.mFirst << ".." << c.mLast;
        EXPECT_TRUE(curve.CheckCurve());
    }

    Fill(mCurve, {{0, 10}, {1, 11}, {2, 12}});
    EXPECT_TRUE(mCurve.Delete(0, 2));
    EXPECT_EQ(mCurve.KeyGetCount(), 0);
    EXPECT_EQ(mCurve.GetValue(), 10.0f) << "the former first key's value stays as the default";
    EXPECT_FALSE(mCurve.Delete(0, 0)) << "nothing to delete";
}

TEST_F(RangeTest, DeleteByTimeKeepsOrTakesTheKeysAtTheBounds)
{
    for (bool inclusive : {false, true}) {
        KFCurve curve;
        Fill(curve, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
        EXPECT_TRUE(curve.Delete(Seconds(1), Seconds(3), inclusive));
        // The range from 1 to 3 s has keys exactly on its bounds. Without the inclusive flag just
        // the key at 2 s goes; with it the keys at 1 and 3 s go too.
        EXPECT_EQ(Values(curve), inclusive ? std::vector<float>({0, 4}) : std::vector<float>({0, 1, 3, 4}));
    }
    KFCurve curve;
    Fill(curve, {{0, 0}, {1, 1}, {2, 2}});
    // Bounds need not coincide with keys: the one at 1 s lies strictly inside and is removed.
    EXPECT_TRUE(curve.Delete(Seconds(0.5), Seconds(1.5), false));
    EXPECT_EQ(Values(curve), std::vector<float>({0, 2}));
}

TEST_F(RangeTest, DeletingASpanFreesItsBlocksAndKeepsTheTangentAfterIt)
{
    // Taken before any key exists, as the value the counter must return to at the end.
    const unsigned long start = KFCurve::GetRecordingMemory();
    for (int i = 0; i < 200; ++i) {
        KFCurveKey key;
        key.Set(Seconds(i), float(i), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.5f * i, 0.25f * i);
        ASSERT_EQ(mCurve.KeyAdd(Seconds(i), key), i);
    }
    // This slope is stored with key 150, which is about to be deleted. It has to be handed over to
    // key 9, the new neighbour, or key 151 would lose its left tangent.
    const float leftOf151 = mCurve.KeyGetLeftDerivative(151);
    // Blocks hold 42 keys, so 200 keys need five, and the entry at index 4 is the last in use.
    ASSERT_NE(mCurve.GetPriFCurveKeysList()[4], nullptr);
    ASSERT_TRUE(mCurve.Delete(10, 150));
    // Indices 10 to 150 are 141 keys, and 200 - 141 = 59. The old key 151 moves down to index 10
    // and the old 199 to 58.
    ASSERT_EQ(mCurve.KeyGetCount(), 59);
    EXPECT_TRUE(mCurve.CheckCurve());
    EXPECT_EQ(mCurve.KeyGetValue(9), 9.0f);
    EXPECT_EQ(mCurve.KeyGetValue(10), 151.0f);
    EXPECT_EQ(mCurve.KeyGetValue(58), 199.0f);
    EXPECT_EQ(mCurve.KeyGetLeftDerivative(10), leftOf151) << "the key after the span keeps its left tangent";
    // Keys 42 to 125 filled two whole blocks: the last two go.
    EXPECT_NE(mCurve.GetPriFCurveKeysList()[2], nullptr);
    EXPECT_EQ(mCurve.GetPriFCurveKeysList()[3], nullptr);
    mCurve.KeyClear();
    EXPECT_EQ(KFCurve::GetRecordingMemory(), start);
}

// ---------------------------------------------------------------------------------------------
// Replace.

TEST_F(RangeTest, ReplaceKeepsTheKeysOutsideTheRange)
{
    Fill(mCurve, {{0, 0}, {5, 5}, {10, 10}, {14, 14}, {20, 20}, {25, 25}, {30, 30}});
    Fill(mSource, {{2, -2}, {12, 1}, {15, 2}, {18, 3}, {28, -28}});
    // The curve's keys at 10, 14 and 20 s are removed, those on the bounds included, and the
    // source's keys at 12, 15 and 18 s take their place. The source keys at 2 and 28 s are outside
    // the range and are not taken.
    mCurve.Replace(&mSource, Seconds(10), Seconds(20), false, true);
    EXPECT_EQ(Times(mCurve), std::vector<double>({0, 5, 12, 15, 18, 25, 30}));
    EXPECT_EQ(Values(mCurve), std::vector<float>({0, 5, 1, 2, 3, 25, 30}));
    EXPECT_TRUE(mCurve.CheckCurve());

    // Infinite bounds take the whole source, at its key span plus the offset.
    KFCurve curve;
    Fill(curve, {{0, 0}, {200, 200}});
    // The source spans 2 to 28 s and is shifted by 100, so its keys arrive at 102 to 128 s,
    // between the curve's own at 0 and 200 s.
    curve.Replace(&mSource, kNoStart, kTimeInfinite, false, true, Seconds(100));
    EXPECT_EQ(Times(curve), std::vector<double>({0, 102, 112, 115, 118, 128, 200}));
}

TEST_F(RangeTest, AnEmptySourceWithKeyBordersFramesTheRangeWithFlatSlopes)
{
    Fill(mCurve, {{0, 0}, {10, 10}, {20, 20}, {30, 30}}, KFCURVE_INTERPOLATION_LINEAR);
    // With no keys to paste, the source's default value fills the range.
    mSource.SetValue(7.0f);
    const KTime start = Seconds(8);
    const KTime stop = Seconds(22);
    mCurve.Replace(&mSource, start, stop, true, true);

    ASSERT_EQ(mCurve.KeyGetCount(), 6);
    // The keys at 10 and 20 s vanish. Each border gets a pair one tick apart, the outer key
    // holding the old curve and the inner one the new value, so the jump stays at the border.
    const KTime expected[] = {Seconds(0), start - KTime(1), start, stop, stop + KTime(1), Seconds(30)};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mCurve.KeyGetTime(i), expected[i]) << i;
    // One tick outside: the curve's own value, now that its keys inside are gone.
    EXPECT_NEAR(mCurve.KeyGetValue(1), 8.0f, 1e-4f);
    // The two remaining outer keys lie on a line where value equals seconds, which gives 8 at the
    // start and 22 at the stop.
    EXPECT_NEAR(mCurve.KeyGetValue(4), 22.0f, 1e-4f);
    EXPECT_EQ(mCurve.KeyGetValue(2), 7.0f);
    EXPECT_EQ(mCurve.KeyGetValue(3), 7.0f);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(mCurve.KeyGetInterpolation(i), KFCURVE_INTERPOLATION_CUBIC) << i;
        EXPECT_EQ(mCurve.KeyGetTangeantMode(i), KFCURVE_TANGEANT_USER) << i;
    }
    for (int i : {2, 3}) {
        EXPECT_EQ(mCurve.KeyGetLeftDerivative(i), 0.0f) << i;
        EXPECT_EQ(mCurve.KeyGetRightDerivative(i), 0.0f) << i;
    }
}

TEST_F(RangeTest, ASourceWithoutKeysInTheRangeChangesNothingOutsideIt)
{
    // The source has keys after the range start, none inside the range: nothing is pasted.
    Fill(mSource, {{1, 1}, {2, 2}, {20, 20}});
    // The outcome must be the same with and without border keys: the curve's keys at 5 and 10 s
    // are removed and none replace them.
    for (bool exact : {true, false}) {
        KFCurve curve;
        Fill(curve, {{0, 0}, {5, 5}, {10, 10}, {30, 30}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.5f,
             0.25f);
        curve.Replace(&mSource, Seconds(4), Seconds(12), exact, true);
        EXPECT_EQ(Times(curve), std::vector<double>({0, 30})) << exact;
        // The slope leaving key 0 belongs to a key outside the range, so deleting its right
        // neighbour must not alter it.
        EXPECT_EQ(curve.KeyGetDataFloat(0, KFCURVEKEY_RIGHT_SLOPE), 0.5f) << exact;

        KFCurve euler;
        Fill(euler, {{0, 0}, {5, 5}, {30, 30}});
        // The 90 is an offset for the keys after the paste. As nothing is pasted, the key at 30 s
        // keeps its value of 30 and does not become 120.
        euler.ReplaceForEulerXYZ(&mSource, Seconds(4), Seconds(12), 0.0f, 90.0f, false, false, exact, true);
        EXPECT_EQ(Values(euler), std::vector<float>({0, 30})) << "no paste, no offset after it";
    }
}

TEST_F(RangeTest, AMirroredEulerPasteTurnsValuesAndNegatesUserSlopes)
{
    Fill(mCurve, {{0, 0}, {30, 0}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
    Fill(mSource, {{12, 10}, {15, 30}, {18, 20}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 2.0f, 3.0f);
    mCurve.ReplaceForEulerXYZ(&mSource, Seconds(10), Seconds(20), 180.0f, 0.0f, true, false, false, true);
    // Mirroring subtracts each pasted value from 180: 10, 30 and 20 become 170, 150 and 160. The
    // curve's own keys at 0 and 30 s stay at 0.
    EXPECT_EQ(Values(mCurve), std::vector<float>({0, 170, 150, 160, 0}));
    // The middle key is away from both borders: its slopes are the mirrored ones.
    EXPECT_EQ(mCurve.KeyGetDataFloat(2, KFCURVEKEY_RIGHT_SLOPE), -2.0f);
    EXPECT_EQ(mCurve.KeyGetDataFloat(2, KFCURVEKEY_NEXT_LEFT_SLOPE), -3.0f);
    EXPECT_EQ(mSource.KeyGetDataFloat(1, KFCURVEKEY_RIGHT_SLOPE), 2.0f) << "the source's shared record is untouched";

    // An offset after the paste, mirrored, reaches the keys after it.
    KFCurve after;
    Fill(after, {{0, 0}, {25, 5}, {30, 40}});
    after.ReplaceForEulerXYZ(&mSource, Seconds(10), Seconds(20), 0.0f, 360.0f, false, true, false, true);
    // The pasted values arrive unchanged, while the keys behind them are mirrored about the
    // offset: 360 - 5 = 355 and 360 - 40 = 320. The key before the range is not affected.
    EXPECT_EQ(Values(after), std::vector<float>({0, 10, 30, 20, 355, 320}));
}

TEST_F(RangeTest, AQuaternionPasteRampsTheScale)
{
    Fill(mSource, {{10, 0.5f}, {15, 0.6f}, {20, 0.8f}});
    mCurve.ReplaceForQuaternion(&mSource, Seconds(10), Seconds(20), 1.0f, -1.0f, false, true);
    ASSERT_EQ(mCurve.KeyGetCount(), 3);
    EXPECT_EQ(mCurve.KeyGetValue(0), 0.5f);
    // The scale runs from 1 at 10 s to -1 at 20 s and passes 0 halfway, so 0.6 becomes 0 and the
    // last value 0.8 becomes -0.8.
    EXPECT_EQ(mCurve.KeyGetValue(1), 0.0f);
    EXPECT_EQ(mCurve.KeyGetValue(2), -0.8f);

    // A single instant takes the start scale.
    KFCurve instant;
    // Start and stop coincide, which leaves no length to ramp over; the value is 0.6 * 2 = 1.2.
    instant.ReplaceForQuaternion(&mSource, Seconds(15), Seconds(15), 2.0f, -1.0f, true, true);
    ASSERT_EQ(instant.KeyGetCount(), 1);
    EXPECT_EQ(instant.KeyGetValue(0), 1.2f);
}

TEST_F(RangeTest, ACurveReplacedFromItselfStaysAsItWas)
{
    const struct
    {
        const char* mName;
        // The lambdas capture nothing, so they convert to plain function pointers and fit in one
        // table.
        void (*mReplace)(KFCurve&);
    } cases[] = {
        {"plain", [](KFCurve& c) { c.Replace(&c, Seconds(1), Seconds(3), false, true); }},
        {"exact span", [](KFCurve& c) { c.Replace(&c, Seconds(1), Seconds(3), true, true); }},
        {"whole curve", [](KFCurve& c) { c.Replace(&c, kNoStart, kTimeInfinite, false, true); }},
        {"Euler angles",
         [](KFCurve& c) { c.ReplaceForEulerXYZ(&c, Seconds(1), Seconds(3), 0.0f, 0.0f, false, false, false, true); }},
        {"quaternion component",
         [](KFCurve& c) { c.ReplaceForQuaternion(&c, Seconds(1), Seconds(3), 1.0f, 1.0f, false, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        KFCurve curve;
        // Broken tangents with different slopes on each side make a lost or swapped slope visible
        // in the comparison.
        Fill(curve, {{0, 0}, {1, 3}, {2, 1}, {3, 4}, {4, 2}}, KFCURVE_INTERPOLATION_CUBIC,
             KFCURVE_TANGEANT_USER_BREAK, 0.5f, -0.25f);
        const std::vector<uint64_t> before = KeyWords(curve);
        // Source and destination are the same object here. If the span were deleted before the
        // source was read, there would be nothing left to paste.
        c.mReplace(curve);
        EXPECT_EQ(KeyWords(curve), before);
        EXPECT_TRUE(curve.CheckCurve());
    }
}

// ---------------------------------------------------------------------------------------------
// Insert and copy.

TEST_F(RangeTest, InsertAppendsOrInterleavesKeepingTheExistingTangents)
{
    Fill(mCurve, {{0, 0}, {1, 1}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
    Fill(mSource, {{0, 5}, {1, 6}, {2, 7}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
    mCurve.Insert(&mSource, Seconds(5), 2.0f);
    EXPECT_EQ(Times(mCurve), std::vector<double>({0, 1, 5, 6, 7}));
    // The last argument of Insert becomes the left slope of the first inserted key.
    EXPECT_EQ(mCurve.KeyGetLeftDerivative(2), 2.0f);
    EXPECT_FALSE(mCurve.IsCandidate());

    KFCurve dest;
    for (int i = 0; i < 3; ++i) {
        KFCurveKey key;
        key.Set(Seconds(2 * i), float(i), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER_BREAK, 1.0f + i, -1.0f - i);
        dest.KeyAdd(Seconds(2 * i), key);
    }
    // Once keys are inserted between the old ones, these slopes belong to the records of the new
    // keys at 1 and 3 s, so Insert has to carry them over.
    const float leftOf2 = dest.KeyGetLeftDerivative(1);
    const float leftOf4 = dest.KeyGetLeftDerivative(2);
    KFCurve inserted;
    Fill(inserted, {{0, 9}, {2, 9}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER_BREAK, 0.0f, 0.0f);
    dest.Insert(&inserted, Seconds(1), 0.0f);
    // The source keys at 0 and 2 s land at 1 and 3 s, each between two existing keys.
    EXPECT_EQ(Times(dest), std::vector<double>({0, 1, 2, 3, 4}));
    EXPECT_EQ(dest.KeyGetLeftDerivative(2), leftOf2);
    EXPECT_EQ(dest.KeyGetLeftDerivative(4), leftOf4);
}

TEST_F(RangeTest, CopyTakesTheKeysOnlyForTheWholeCurve)
{
    Fill(mCurve, {{0, 1}, {1, 2}});
    mCurve.SetValue(4.0f);
    mCurve.SetWasData(3);
    KFCurve* whole = mCurve.Copy(kNoStart, kTimeInfinite);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(Values(*whole), Values(mCurve));
    // The copy belongs to the caller, who has to destroy it.
    whole->Destroy();
    // Starting at 0 s would still cover both keys, but a finite bound is enough to leave them out;
    // the default value and the data value are copied all the same.
    KFCurve* part = mCurve.Copy(Seconds(0), kTimeInfinite);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->KeyGetCount(), 0);
    EXPECT_EQ(part->GetValue(), 4.0f);
    EXPECT_EQ(part->GetWasData(), 3);
    part->Destroy();
}

// ---------------------------------------------------------------------------------------------
// Moving and scaling.

TEST_F(RangeTest, AKeyMovedOntoItsNeighbourLandsOneSpacingPastIt)
{
    Fill(mCurve, {{0, 0}, {1, 1}, {2, 2}});
    mCurve.KeySetSelected(1, true);
    // The target time of 2 s is already taken, so the moved key goes a fixed spacing of 461861
    // ticks past it. It thereby changes from index 1 to 2 and takes its selection along.
    EXPECT_TRUE(mCurve.KeyMoveOf(true, Seconds(1), 0.5f));
    ASSERT_EQ(mCurve.KeyGetCount(), 3);
    EXPECT_EQ(mCurve.KeyGetTime(1), Seconds(2));
    EXPECT_EQ(mCurve.KeyGetTime(2), Seconds(2) + KTime(461861));
    EXPECT_EQ(mCurve.KeyGetValue(2), 1.5f);
    EXPECT_TRUE(mCurve.KeyGetSelected(2));

    // Backwards onto the first key.
    EXPECT_TRUE(mCurve.KeyMoveOf(true, Seconds(-2) - KTime(461861), 0.0f));
    EXPECT_EQ(mCurve.KeyGetTime(0), Seconds(0));
    EXPECT_EQ(mCurve.KeyGetTime(1), KTime(461861));

    // Everything, without selection.
    EXPECT_TRUE(mCurve.KeyMoveOf(false, Seconds(10), 1.0f));
    EXPECT_EQ(mCurve.KeyGetTime(0), Seconds(10));
    EXPECT_EQ(mCurve.KeyGetValue(0), 1.0f);
    EXPECT_TRUE(mCurve.CheckCurve());
}

TEST_F(RangeTest, ValueOperationsAndTheDefaultValue)
{
    KFCurve empty;
    empty.SetValue(2.0f);
    // A curve without keys applies the move to its default value: 2 + 1 = 3, which the following
    // scale doubles to 6.
    EXPECT_TRUE(empty.KeyMoveOf(false, Seconds(1), 1.0f));
    EXPECT_EQ(empty.GetValue(), 3.0f);
    EXPECT_TRUE(empty.KeyScaleValue(false, 2.0f));
    EXPECT_EQ(empty.GetValue(), 6.0f);
    EXPECT_TRUE(empty.KeyScaleTangeant(false, 2.0f));
    EXPECT_EQ(empty.GetValue(), 6.0f) << "a curve without keys keeps its default under a tangent scale";
    EXPECT_TRUE(empty.KeyMoveValueTo(true, 9.0f));
    EXPECT_EQ(empty.GetValue(), 6.0f);

    Fill(mCurve, {{0, 1}, {1, 2}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 1.0f, 1.0f);
    mCurve.SetValue(1.0f);
    mCurve.KeySetSelected(1, true);
    EXPECT_TRUE(mCurve.KeyScaleValue(true, 3.0f));
    // Only the selected key is scaled, 2 * 3 = 6, and with keys present the default stays at 1.
    EXPECT_EQ(Values(mCurve), std::vector<float>({1, 6}));
    EXPECT_EQ(mCurve.GetValue(), 1.0f);
    EXPECT_TRUE(mCurve.KeyScaleTangeant(false, 2.0f));
    // Unlike the curve without keys above, this one has its default scaled along with the
    // tangents, from 1 to 2.
    EXPECT_EQ(mCurve.GetValue(), 2.0f);
    EXPECT_EQ(mCurve.KeyGetRightDerivative(0), 2.0f);
    EXPECT_TRUE(mCurve.KeyMoveValueTo(false, 4.0f));
    EXPECT_EQ(Values(mCurve), std::vector<float>({4, 4}));
    EXPECT_EQ(mCurve.GetValue(), 2.0f);
    // A pending candidate is set so that the next call can be seen to discard it.
    mCurve.CandidateSet(Seconds(0.5), 1.0);
    EXPECT_TRUE(mCurve.KeyScaleValueAndTangeant(false, 0.5f));
    EXPECT_FALSE(mCurve.IsCandidate());
    EXPECT_EQ(Values(mCurve), std::vector<float>({2, 2}));
    EXPECT_EQ(mCurve.KeyGetRightDerivative(0), 1.0f);
}

TEST_F(RangeTest, SwitchingToCubicKeepsTheSlopesAtTheNeighbours)
{
    // The straight segments have slopes of 2, -1 and (3 - 1) / 2 = 1, which the cubic curve must
    // reproduce at both ends of each segment.
    Fill(mCurve, {{0, 0}, {1, 2}, {2, 1}, {4, 3}}, KFCURVE_INTERPOLATION_LINEAR);
    std::vector<float> right, nextLeft;
    for (int k = 0; k < 3; ++k) {
        right.push_back(mCurve.KeyGetRightDerivative(k));
        nextLeft.push_back(mCurve.KeyGetLeftDerivative(k + 1));
    }
    mCurve.KeyTangeantSetInterpolation(false, KFCURVE_INTERPOLATION_CUBIC);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(mCurve.KeyGetInterpolation(k), KFCURVE_INTERPOLATION_CUBIC) << k;
        // The record is inspected directly because equal slopes alone would not reveal leftover
        // weights or velocity flags.
        const KPriFCurveKeyAttr* record = mCurve.InternalPriKeyAttrGetPtr(k);
        EXPECT_EQ(record->mWeight[0], 3333) << k;
        EXPECT_EQ(record->mWeight[1], 3333) << k;
        EXPECT_EQ(record->mFlags & (KFCURVE_WEIGHTED_ALL | KFCURVE_VELOCITY_ALL), 0u) << k;
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(mCurve.KeyGetRightDerivative(k), right[k], 1e-4f) << k;
        EXPECT_NEAR(mCurve.KeyGetLeftDerivative(k + 1), nextLeft[k], 1e-4f) << k;
    }
}

TEST_F(RangeTest, SwitchingTangentModeKeepsTheSlopesAndHidesTangents)
{
    Fill(mCurve, {{0, 0}, {1, 2}, {2, 1}, {3, 0}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 1.0f, -1.5f);
    // Key 2 is made visible but never selected, so the check after the mode change shows that
    // tangents are hidden beyond the selection.
    mCurve.KeySetTangeantVisibility(2, KFCURVE_TANGEANT_SHOW_BOTH);
    const float right1 = mCurve.KeyGetRightDerivative(1);
    const float left2 = mCurve.KeyGetLeftDerivative(2);
    mCurve.KeySetSelected(1, true);
    // Only key 1 changes mode, yet the slope arriving at key 2 must hold too, since it shares the
    // segment with the slope leaving key 1.
    mCurve.KeyTangeantSetMode(true, KFCURVE_TANGEANT_AUTO);
    EXPECT_EQ(mCurve.KeyGetTangeantMode(1, true), 0x2100u) << "cubic auto keys become time-independent";
    EXPECT_EQ(mCurve.KeyGetTangeantMode(0), KFCURVE_TANGEANT_USER) << "not selected";
    EXPECT_EQ(mCurve.KeyGetTangeantVisibility(2), 0u);
    EXPECT_NEAR(mCurve.KeyGetRightDerivative(1), right1, 1e-4f);
    EXPECT_NEAR(mCurve.KeyGetLeftDerivative(2), left2, 1e-4f);

    mCurve.KeySetTangeantVisibility(3, KFCURVE_TANGEANT_SHOW_LEFT);
    mCurve.KeySetTangeantVisibility(0, KFCURVE_TANGEANT_SHOW_RIGHT);
    // Acts without regard to selection: key 1 is the selected one, while the tangents just shown
    // belong to keys 0 and 3.
    mCurve.KeyTangeantHide();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(mCurve.KeyGetTangeantVisibility(k), 0u) << k;
}

} // namespace
} // namespace zeltest
