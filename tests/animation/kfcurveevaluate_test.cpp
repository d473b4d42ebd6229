/*
 * Checks what a curve returns at a given time: how it finds keys, fills segments, extrapolates
 * beyond the ends and derives slopes from each tangent mode. Table tests pass a builder function
 * and a time, then compare with a number or with the same curve at another time. The cache tests
 * sample a curve, change it, sample again and compare the result bit for bit with a fresh copy.
 * Later tests call the slope conversions directly. The TCB evaluation mode and the plot period are
 * process-wide, so a test that changes one must put it back.
 */
#include "kfcurvefixture.h"

#include "animation/kfcurve.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace zeltest {
namespace {

// ---------------------------------------------------------------------------------------------
// Search.

TEST_F(CurveTest, KeyFindGivesFractionalIndexesAndMovesTheHint)
{
    Fill(mCurve, {{0, 0.0f}, {1, 1.0f}});
    // The whole part of the result is a key index and the fraction a position in the segment.
    // Times outside the keys give half steps: -0.5 before the first key, and 1.5 after the last of
    // two.
    struct Case
    {
        double seconds;
        int hintIn;
        double found;
        int hintOut;
    };
    const Case cases[] = {
        {0.25, 0, 0.25, 1}, {1.0, 0, 1.0, 1}, {-1.0, 1, -0.5, 0}, {2.0, 0, 1.5, 2}, {0.5, 7, 0.5, 0},
    };
    for (const Case& c : cases) {
        // The hint is read and written by the search, so each case starts from its own copy. The
        // last row passes 7, beyond the two keys, and must still find 0.5.
        int hint = c.hintIn;
        EXPECT_DOUBLE_EQ(mCurve.KeyFind(Seconds(c.seconds), &hint), c.found) << c.seconds;
        EXPECT_EQ(hint, c.hintOut) << c.seconds;
    }
    KFCurve empty;
    int hint = 3;
    // With no keys the result is -1, which differs from the -0.5 of a time before the first key,
    // and the hint is not touched.
    EXPECT_EQ(empty.KeyFind(Seconds(1), &hint), -1.0);
    EXPECT_EQ(hint, 3);
    EXPECT_EQ(empty.Evaluate(Seconds(1)), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Evaluation, one table: each case builds a curve and compares two evaluations, or one with a
// number.

struct EvaluationCase
{
    const char* name;
    std::function<void(KFCurve&)> build;
    double at;
    // Runs on the curve that build has just set up, so a case can expect the value found at
    // another time instead of a fixed number.
    std::function<float(KFCurve&)> expected;
};

float At(KFCurve& curve, double seconds) { return curve.Evaluate(Seconds(seconds)); }

// Between the keys the value equals the time in seconds, so an expected value of 0.25 shows
// directly which time the extrapolation landed on.
void Linear01(KFCurve& curve)
{
    curve.KeySet(0, Seconds(0), 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    curve.KeySet(1, Seconds(1), 1.0f, KFCURVE_INTERPOLATION_LINEAR);
}

// User keys whose derivatives are all 2 per second.
void Sloped(KFCurve& curve)
{
    curve.KeySet(0, Seconds(0), 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 2.0f, 2.0f);
    curve.KeySet(1, Seconds(1), 2.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 2.0f, 2.0f);
}

// The type is a plain number so that the table can also pass 0 and 9, which are no known
// extrapolation and must act as constant.
void Extrapolate(KFCurve& curve, bool after, unsigned type, uint32_t count)
{
    if (after) {
        curve.SetPostExtrapolation(type);
        curve.SetPostExtrapolationCount(count);
    } else {
        curve.SetPreExtrapolation(type);
        curve.SetPreExtrapolationCount(count);
    }
}

// The keys span 1 s, so a count of 2 after them reaches 3 s, and at 3.5 s the last value holds.
// Mirroring turns 1.25 s back to 0.75, while 2.25 s, in the second repetition, reads forward at
// 0.25. For a kept slope the count limits the distance: at -5 s with count 1 the curve goes down
// for one span only, 0 - 2 * 1 = -2.
const EvaluationCase kEvaluationCases[] = {
    {"repetition after, count 2", [](KFCurve& c) { Linear01(c), Extrapolate(c, true, 2, 2); }, 1.5,
     [](KFCurve& c) { return At(c, 0.5); }},
    {"repetition seam is key 0", [](KFCurve& c) { Linear01(c), Extrapolate(c, true, 2, 2); }, 2.0,
     [](KFCurve&) { return 0.0f; }},
    {"beyond the repetitions holds", [](KFCurve& c) { Linear01(c), Extrapolate(c, true, 2, 2); }, 3.5,
     [](KFCurve&) { return 1.0f; }},
    {"mirror after, next to the keys", [](KFCurve& c) { Linear01(c), Extrapolate(c, true, 3, 2); }, 1.25,
     [](KFCurve& c) { return At(c, 0.75); }},
    {"mirror after, second repetition plain", [](KFCurve& c) { Linear01(c), Extrapolate(c, true, 3, 2); }, 2.25,
     [](KFCurve& c) { return At(c, 0.25); }},
    {"mirror before", [](KFCurve& c) { Linear01(c), Extrapolate(c, false, 3, 1); }, -0.25,
     [](KFCurve& c) { return At(c, 0.25); }},
    {"repetition before", [](KFCurve& c) { Linear01(c), Extrapolate(c, false, 2, 3); }, -2.75,
     [](KFCurve& c) { return At(c, 0.25); }},
    {"keep slope without limit", [](KFCurve& c) { Sloped(c), Extrapolate(c, true, 4, 0xFFFFFFFF); }, 2.0,
     [](KFCurve&) { return 4.0f; }},
    {"keep slope, count 0", [](KFCurve& c) { Sloped(c), Extrapolate(c, true, 4, 0); }, 2.0,
     [](KFCurve&) { return 2.0f; }},
    {"keep slope before, count 1", [](KFCurve& c) { Sloped(c), Extrapolate(c, false, 4, 1); }, -5.0,
     [](KFCurve&) { return -2.0f; }},
    {"unknown extrapolation is constant", [](KFCurve& c) { Linear01(c), Extrapolate(c, true, 0, 3); }, 1.5,
     [](KFCurve&) { return 1.0f; }},
    {"another unknown type before", [](KFCurve& c) { Linear01(c), Extrapolate(c, false, 9, 3); }, -1.5,
     [](KFCurve&) { return 0.0f; }},
    {"linear middle", [](KFCurve& c) {
         c.KeySet(0, Seconds(0), 0.0f, KFCURVE_INTERPOLATION_LINEAR);
         c.KeySet(1, Seconds(1), 10.0f, KFCURVE_INTERPOLATION_LINEAR);
     },
     0.5, [](KFCurve&) { return 5.0f; }},
    {"constant standard", [](KFCurve& c) {
         c.KeySet(0, Seconds(0), 0.0f, KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_STANDARD);
         c.KeySet(1, Seconds(1), 10.0f, KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_STANDARD);
     },
     0.5, [](KFCurve&) { return 0.0f; }},
    {"constant next", [](KFCurve& c) {
         c.KeySet(0, Seconds(0), 0.0f, KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_STANDARD);
         // The mode belongs to the key that starts the segment. Key 0 then holds the value of the
         // key after it, 10, instead of its own 0.
         c.KeySetConstantMode(0, KFCURVE_CONSTANT_NEXT);
         c.KeySet(1, Seconds(1), 10.0f, KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_STANDARD);
     },
     0.5, [](KFCurve&) { return 10.0f; }},
    {"flat cubic is symmetric", [](KFCurve& c) {
         // With flat ends the slopes add nothing at the midpoint, which leaves (2 + 6) / 2 = 4
         // whatever the length of the segment.
         c.KeySet(0, Seconds(0), 2.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
         c.KeySet(1, Seconds(2), 6.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
     },
     1.0, [](KFCurve&) { return 4.0f; }},
    {"cubic with slopes", [](KFCurve& c) { Sloped(c); }, 0.5, [](KFCurve&) { return 1.0f; }},
};

// Joins the curve fixture to the table, so every case builds on a new mCurve and cannot see the
// extrapolation settings of another.
class Evaluation : public CurveTest, public ::testing::WithParamInterface<EvaluationCase>
{
};

TEST_P(Evaluation, MatchesTheExpectedValue)
{
    const EvaluationCase& c = GetParam();
    c.build(mCurve);
    EXPECT_NEAR(At(mCurve, c.at), c.expected(mCurve), 1e-6) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Evaluation, ::testing::ValuesIn(kEvaluationCases));

TEST_F(CurveTest, WeightsOfOneThirdEvaluateAsUnweighted)
{
    Fill(mCurve, {{0, 0.0f}, {1, 3.0f}, {3, -1.0f}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 4.0f, -2.0f);
    KFCurve weighted;
    ASSERT_TRUE(weighted.CopyFrom(mCurve));
    // A handle placed a third of the way along makes time advance evenly with the curve parameter.
    // The weighted solution then reduces to the plain cubic, and the two curves may differ only by
    // rounding.
    weighted.KeySetRightTangeantWeight(0, 1.0f / 3.0f);
    // The left weight of key 1 belongs to the first segment and its right weight to the second, so
    // both are needed to reach both segments.
    weighted.KeySetLeftTangeantWeight(1, 1.0f / 3.0f);
    weighted.KeySetRightTangeantWeight(1, 1.0f / 3.0f);
    ASSERT_TRUE(weighted.KeyIsRightTangeantWeighted(0));
    for (double t = 0.0; t <= 3.0; t += 0.125) {
        EXPECT_NEAR(weighted.Evaluate(Seconds(t)), mCurve.Evaluate(Seconds(t)), 1e-5) << t;
        EXPECT_NEAR(weighted.EvaluateLeftDerivative(Seconds(t)), mCurve.EvaluateLeftDerivative(Seconds(t)), 1e-3)
            << t;
    }
    // A long handle must bend the inside of the segment by a visible amount but leave the values
    // at its two keys unchanged.
    weighted.KeySetRightTangeantWeight(0, 0.9f);
    EXPECT_GT(std::fabs(weighted.Evaluate(Seconds(0.25)) - mCurve.Evaluate(Seconds(0.25))), 0.05f);
    EXPECT_NEAR(weighted.Evaluate(Seconds(0)), 0.0f, 1e-6);
    EXPECT_NEAR(weighted.Evaluate(Seconds(1)), 3.0f, 1e-6);
}

// Evaluation keeps what each cubic segment needs; every change of the keys, through the
// interface or written straight into a key or its record, must show in the next evaluation
// exactly as a curve that never evaluated computes it.
struct KeyChange
{
    const char* name;
    // Left empty when the case needs a second curve. The test then calls changeWithOther, so one
    // of the two must be set.
    std::function<void(KFCurve&)> change;
    // Changes made through a second curve that lives until the curve is sampled again.
    std::function<void(KFCurve&, KFCurve&)> changeWithOther = nullptr;
};

// Runs from 0 to 11 s, past the last key at 10 s, so every segment has been evaluated and its kept
// data filled before a late write.
void EvaluateAll(KFCurve& curve)
{
    int hint = 0;
    for (int step = 0; step <= 220; ++step)
        curve.Evaluate(Seconds(step * 0.05), &hint);
}

const KeyChange kKeyChanges[] = {
    {"value written into a key", [](KFCurve& c) { c.InternalPriKeyGetPtr(3)->mValue += 1.5f; }},
    {"value two keys away", [](KFCurve& c) { c.InternalPriKeyGetPtr(5)->mValue -= 2.0f; }},
    {"time written into a key", [](KFCurve& c) { c.InternalPriKeyGetPtr(4)->mTime = Seconds(3.7); }},
    {"derivative written into a record", [](KFCurve& c) { c.InternalPriKeyAttrGetPtr(1)->mData[0] = 7.0f; }},
    {"flags written into a record",
     [](KFCurve& c) {
         // Build leaves the right side of key 1 unweighted, so the flag is set along with the
         // weight. Key 6, used in the next case, was weighted by Build and needs the weight alone.
         c.InternalPriKeyAttrGetPtr(1)->mFlags |= KFCURVE_WEIGHTED_RIGHT;
         c.InternalPriKeyAttrGetPtr(1)->mWeight[0] = 6000;
     }},
    {"weight written into a record", [](KFCurve& c) { c.InternalPriKeyAttrGetPtr(6)->mWeight[0] = 8000; }},
    {"KeySetValue", [](KFCurve& c) { c.KeySetValue(2, -4.0f); }},
    {"KeySetTangeantMode", [](KFCurve& c) { c.KeySetTangeantMode(3, KFCURVE_TANGEANT_USER); }},
    {"KeyRemove", [](KFCurve& c) { c.KeyRemove(4); }},
    {"KeyAdd", [](KFCurve& c) { c.KeyAdd(Seconds(2.5)); }},
    {"KeySetRightTangeantWeight", [](KFCurve& c) { c.KeySetRightTangeantWeight(6, 0.8f); }},
    {"KeySetTCB", [](KFCurve& c) { c.KeySetTCB(8, Seconds(8), 2.0f, 0.3f, -0.2f, 0.5f); }},
    {"TCB evaluation mode", [](KFCurve&) { KFCURVE_SetTCB4051EvalMode(true); }},
    {"key pointer taken before an evaluation, written after it",
     [](KFCurve& c) {
         // The evaluation between taking the pointer and writing through it fills the kept data
         // again. Dropping that data only when the pointer is handed out would therefore miss this
         // write.
         KPriFCurveKey* key = c.InternalPriKeyGetPtr(3);
         EvaluateAll(c);
         key->mValue += 1.5f;
     }},
    {"record pointer taken before an evaluation, written after it",
     [](KFCurve& c) {
         KPriFCurveKeyAttr* record = c.InternalPriKeyAttrGetPtr(1);
         EvaluateAll(c);
         record->mData[0] = -3.0f;
     }},
    {"block list written", [](KFCurve& c) { c.GetPriFCurveKeysList()[0][2].mValue = 9.0f; }},
    {"block list taken before an evaluation, written after it",
     [](KFCurve& c) {
         KPriFCurveKey** blocks = c.GetPriFCurveKeysList();
         EvaluateAll(c);
         // Key 6 moves from 6 s to 6.4 s, still before key 7, so the keys stay in time order.
         blocks[0][6].mTime = Seconds(6.4);
     }},
    {"written inside a bracket after an evaluation",
     [](KFCurve& c) {
         // Evaluating inside an open bracket must not leave stale data behind. Each write follows
         // a full evaluation, one to a key and one to a record, and both must show after the
         // bracket closes.
         c.KeyModifyBegin();
         KPriFCurveKey* key = c.InternalPriKeyGetPtr(4);
         EvaluateAll(c);
         key->mValue *= 2.0f;
         EvaluateAll(c);
         c.InternalPriKeyAttrGetPtr(1)->mData[0] = 5.0f;
         c.KeyModifyEnd();
     }},
    {"nested brackets",
     [](KFCurve& c) {
         c.KeyModifyBegin();
         KPriFCurveKey* key = c.InternalPriKeyGetPtr(2);
         // The inner bracket closes while the outer one is still open. The write through key comes
         // after that and after an evaluation, so the inner close must not count as the end of all
         // changes.
         c.KeySetValue(7, 1.0f); // a bracket of its own inside
         EvaluateAll(c);
         key->mValue -= 3.0f;
         c.KeyModifyEnd();
     }},
    {"record shared with another curve written through it", nullptr,
     [](KFCurve& c, KFCurve& other) {
         // Copying key 6 makes both curves refer to one record. The weight is then written through
         // the other curve, and the sampled curve has to notice although none of its own methods
         // was called.
         ASSERT_TRUE(other.KeySet(0, &c, 6));
         EvaluateAll(c);
         other.InternalPriKeyAttrGetPtr(0)->mWeight[0] = 8000;
     }},
    {"shared record written in the other curve's bracket", nullptr,
     [](KFCurve& c, KFCurve& other) {
         ASSERT_TRUE(other.KeySet(0, &c, 1));
         EvaluateAll(c);
         // The bracket is opened on the other curve only, so ending it must also reach the curve
         // that shares the record.
         other.KeyModifyBegin();
         other.InternalPriKeyAttrGetPtr(0)->mData[0] = -6.0f;
         other.KeyModifyEnd();
     }},
    {"KeyMove", [](KFCurve& c) { c.KeyMove(5, Seconds(5.5)); }},
    {"KeySetTime", [](KFCurve& c) { c.KeySetTime(3, Seconds(2.6)); }},
    {"KeySetInterpolation", [](KFCurve& c) { c.KeySetInterpolation(2, KFCURVE_INTERPOLATION_LINEAR); }},
    {"KeyMultTangeant", [](KFCurve& c) { c.KeyMultTangeant(1, 3.0f); }},
    {"KeySetLeftDerivative", [](KFCurve& c) { c.KeySetLeftDerivative(1, -2.0f); }},
    {"KeyScaleValue", [](KFCurve& c) { c.KeyScaleValue(false, 0.5f); }},
    {"Delete", [](KFCurve& c) { c.Delete(2, 3); }},
    {"KeyAppendFast", [](KFCurve& c) { c.KeyAppendFast(Seconds(12), 5.0f); }},
    {"CopyFrom", [](KFCurve& c) {
         // The source is destroyed when the lambda returns, before the curve is sampled again, so
         // the copied keys must stay valid without it.
         KFCurve source;
         source.KeyAppendFast(Seconds(0.5), 1.0f);
         source.KeyAppendFast(Seconds(4), 2.0f);
         source.KeyAppendFast(Seconds(9), -1.0f);
         ASSERT_TRUE(c.CopyFrom(source));
     }},
};

class SegmentCache : public CurveTest, public ::testing::WithParamInterface<KeyChange>
{
protected:
    // Auto keys, a user key with a private record, weighted and TCB keys.
    void Build(KFCurve& curve)
    {
        // There is no key at 8 s: index 8 is the key at 9 s and index 9 the one at 10 s. The
        // KeySetTCB change relies on this gap when it moves key 8 to 8 s, still after key 7.
        Fill(curve, {{0, 0.0f}, {1, 2.0f}, {2, 1.0f}, {3, 4.0f}, {4, 3.5f}, {5, -1.0f}, {6, 0.0f}, {7, 2.0f},
                     {9, 1.0f}, {10, 3.0f}});
        curve.KeySetTangeantMode(1, KFCURVE_TANGEANT_USER);
        curve.KeySetRightDerivative(1, 1.0f);
        curve.KeySetRightTangeantWeight(6, 0.2f);
        curve.KeySetTCB(8, Seconds(9), 1.0f, 0.5f, 0.3f);
        curve.KeySetTCB(9, Seconds(10), 3.0f);
    }
    // Samples from -0.2 s to 11.5 s, so both constant ends are covered too. The upper end also
    // reaches into the segment that KeyAppendFast creates between 10 s and 12 s.
    static std::vector<float> Sampled(KFCurve& curve)
    {
        std::vector<float> values;
        int hint = 0;
        for (int step = -4; step <= 230; ++step)
            values.push_back(curve.Evaluate(Seconds(step * 0.05), &hint));
        return values;
    }
    // One change turns the TCB evaluation mode on for the whole process. Resetting it here, even
    // after a failed assertion, keeps it out of the following tests.
    void TearDown() override
    {
        KFCURVE_SetTCB4051EvalMode(false);
        CurveTest::TearDown();
    }
};

TEST_P(SegmentCache, SeesEveryKeyChange)
{
    Build(mCurve);
    // This first pass is needed to fill the kept segment data. Without it the second pass would
    // compute everything anew and could not reveal stale values.
    const std::vector<float> before = Sampled(mCurve);
    // Declared in the test body, not inside the change, so a shared record keeps both owners while
    // the curve is sampled.
    KFCurve other;
    if (GetParam().change)
        GetParam().change(mCurve);
    else
        GetParam().changeWithOther(mCurve, other);
    const std::vector<float> after = Sampled(mCurve);
    KFCurve fresh;
    // The copy has the changed keys but has not been evaluated, so its samples come from the keys
    // alone.
    ASSERT_TRUE(fresh.CopyFrom(mCurve));
    const std::vector<float> expected = Sampled(fresh);
    ASSERT_EQ(after.size(), expected.size());
    // The comparison is on the bytes, so the smallest rounding difference fails, and equal NaN
    // patterns pass where a float comparison would not.
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(std::memcmp(&after[i], &expected[i], sizeof(float)), 0)
            << "sample " << i << ": " << after[i] << " against " << expected[i];
    // Guards against a change that does nothing, which would pass the comparison above without
    // proving anything.
    EXPECT_NE(before, after) << "the change must move the curve";
}

INSTANTIATE_TEST_SUITE_P(Changes, SegmentCache, ::testing::ValuesIn(kKeyChanges),
                         [](const ::testing::TestParamInfo<KeyChange>& info) {
                             // Googletest accepts only letters, digits and underscores in these
                             // names, so the rest is dropped: "KeySetValue" stays as it is and
                             // "nested brackets" becomes "nestedbrackets". Two cases must not
                             // shrink to the same name.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST_F(CurveTest, TCBWithoutParametersAveragesTheNeighbouringSlopes)
{
    ASSERT_TRUE(mCurve.KeySetTCB(0, Seconds(0), 0.0f));
    ASSERT_TRUE(mCurve.KeySetTCB(1, Seconds(1), 1.0f));
    ASSERT_TRUE(mCurve.KeySetTCB(2, Seconds(2), 5.0f));
    // The slopes beside key 1 are 1 and 4, and with no tension, continuity or bias both sides take
    // their mean, 2.5.
    EXPECT_FLOAT_EQ(mCurve.KeyGetRightDerivative(1), 2.5f);
    EXPECT_FLOAT_EQ(mCurve.KeyGetLeftDerivative(1), 2.5f);
    // Full tension scales both sides to exactly 0, whatever the neighbours are.
    ASSERT_TRUE(mCurve.KeySetTCB(1, Seconds(1), 1.0f, 1.0f));
    EXPECT_EQ(mCurve.KeyGetRightDerivative(1), 0.0f);
    EXPECT_EQ(mCurve.KeyGetLeftDerivative(1), 0.0f);

    // The alternative mode reads the right formula on the left, except on the last key.
    ASSERT_TRUE(mCurve.KeySetTCB(1, Seconds(1), 1.0f, 0.0f, 0.5f));
    // Continuity 0.5 makes the two sides differ, so the switch of mode has something visible to
    // change. With equal sides the later inequality could not hold.
    const float plainLeft = mCurve.KeyGetLeftDerivative(1);
    KFCURVE_SetTCB4051EvalMode(true);
    EXPECT_EQ(mCurve.KeyGetLeftDerivative(1), mCurve.KeyGetRightDerivative(1));
    EXPECT_NE(mCurve.KeyGetLeftDerivative(1), plainLeft);
    // Key 2 has no right neighbour, so its right slope has nothing to be computed from and is only
    // required to be finite.
    EXPECT_TRUE(std::isfinite(mCurve.KeyGetRightDerivative(2)));
    KFCURVE_SetTCB4051EvalMode(false);
}

TEST_F(CurveTest, AnAutoClampKeyBesideAnEqualNeighbourIsFlat)
{
    Fill(mCurve, {{0, 1.0f}, {1, 1.00005f}, {2, 3.0f}});
    // The step from 1 to 1.00005 counts as equal, so the clamp flattens the key even though the
    // curve rises to 3 right after it.
    mCurve.KeySetTangeantMode(1, KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP);
    EXPECT_EQ(mCurve.KeyGetLeftDerivative(1), 0.0f);
    EXPECT_EQ(mCurve.KeyGetRightDerivative(1), 0.0f);
    mCurve.KeySetBreak(1, true);
    EXPECT_EQ(mCurve.KeyGetLeftDerivative(1), 0.0f);
    EXPECT_NE(mCurve.KeyGetRightDerivative(1), 0.0f) << "a break key keeps its right side";
    // At 1.1 the key is 0.1 away from its left neighbour, no longer equal, so the clamp lets go
    // even with the break removed.
    mCurve.KeySetValue(1, 1.1f);
    mCurve.KeySetBreak(1, false);
    EXPECT_NE(mCurve.KeyGetLeftDerivative(1), 0.0f);
}

TEST_F(CurveTest, DefaultAutoKeysTakeTheSlopeAcrossTheirNeighbours)
{
    Fill(mCurve, {{0, 0.0f}, {1, 1.0f}, {3, 2.0f}});
    // The slope runs from the left neighbour to the right one, (2 - 0) / (3 - 0), and is not the
    // mean of the two segment slopes 1 and 0.5. The first key has one neighbour only and takes the
    // slope of its segment, 1.
    EXPECT_FLOAT_EQ(mCurve.KeyGetRightDerivative(1), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(mCurve.KeyGetLeftDerivative(1), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(mCurve.KeyGetRightDerivative(0), 1.0f);
    EXPECT_TRUE(mCurve.IsKeyInterpolationPureCubicAuto(1));
    // The handle sits a third of the left interval back along the tangent: 1 - (2 / 3) * (1 / 3),
    // about 0.778.
    EXPECT_EQ(mCurve.KeyGetLeftBezierTangeant(1), 1.0f - 2.0f / 3.0f / 3.0f);
}

TEST_F(CurveTest, UserTangentsShareOneSideUnlessBroken)
{
    Fill(mCurve, {{0, 0.0f}, {1, 1.0f}, {2, 0.0f}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
    // An unbroken user key has one tangent for both sides, so writing the left derivative also
    // changes the right.
    mCurve.KeySetLeftDerivative(1, 3.0f);
    EXPECT_EQ(mCurve.KeyGetRightDerivative(1), 3.0f);
    // Breaking the key keeps the present slopes. From here a write to the left leaves the right at
    // 3.
    mCurve.KeySetTangeantMode(1, KFCURVE_TANGEANT_USER_BREAK);
    mCurve.KeySetLeftDerivative(1, -1.0f);
    EXPECT_EQ(mCurve.KeyGetRightDerivative(1), 3.0f);
    EXPECT_EQ(mCurve.KeyGetLeftDerivative(1), -1.0f);

    mCurve.KeySetTangeantMode(1, KFCURVE_TANGEANT_USER);
    const KFCurveTangeantInfo info = mCurve.KeyGetLeftDerivativeInfo(2);
    mCurve.KeySetLeftDerivativeInfo(2, info);
    EXPECT_EQ(mCurve.KeyGetLeftDerivative(2), info.mDerivative);
}

TEST_F(CurveTest, AutoTangentsWrittenAsDerivativesReadBack)
{
    Fill(mCurve, {{0, 0.0f}, {1, 1.0f}, {2, 5.0f}});
    mCurve.KeySetTangeantMode(1, KFCURVE_TANGEANT_AUTO, true);
    // An auto key stores a converted value, not the derivative, so each write and read goes
    // through both conversions. The slopes beside the key are 1 and 4: 3 lies between them, 0.5
    // just below, and 40 and -20 far outside.
    for (float derivative : {3.0f, 0.5f, 40.0f, -20.0f}) {
        mCurve.KeySetRightDerivative(1, derivative);
        EXPECT_NEAR(mCurve.KeyGetRightDerivative(1), derivative, 1e-3) << derivative;
        mCurve.KeySetLeftDerivative(1, derivative);
        EXPECT_NEAR(mCurve.KeyGetLeftDerivative(1), derivative, 1e-3) << derivative;
    }
    mCurve.KeySetRightBezierTangeant(0, 0.5f);
    EXPECT_NEAR(mCurve.KeyGetRightBezierTangeant(0), 0.5f, 1e-6);
}

TEST_F(CurveTest, BadIndexesAndNaNDoNotLeaveTheKeys)
{
    Fill(mCurve, {{0, 1.0f}, {1, 2.0f}, {2, 4.0f}});
    EXPECT_EQ(mCurve.EvaluateIndex(-3.0), 1.0f);
    EXPECT_EQ(mCurve.EvaluateIndex(99.0), 4.0f);
    // NaN compares false with both limits, so clamping alone would let it through. It is expected
    // to end at the first key.
    EXPECT_EQ(mCurve.EvaluateIndex(std::numeric_limits<double>::quiet_NaN()), 1.0f);
    EXPECT_EQ(mCurve.Evaluate(kTimeInfinite), 4.0f);
    EXPECT_EQ(mCurve.Evaluate(KTime(INT64_MIN)), 1.0f);
    mCurve.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_MIRROR_REPETITION);
    mCurve.SetPostExtrapolationCount(KFCURVE_EXTRAPOLATION_UNLIMITED);
    mCurve.SetPreExtrapolation(KFCURVE_EXTRAPOLATION_REPETITION);
    mCurve.SetPreExtrapolationCount(KFCURVE_EXTRAPOLATION_UNLIMITED);
    // The distance from the keys to these extreme times is close to or beyond what 64 bits hold.
    // Only a finite result is asked for, because the repetition reached is of no interest here.
    EXPECT_TRUE(std::isfinite(mCurve.Evaluate(kTimeInfinite)));
    EXPECT_TRUE(std::isfinite(mCurve.Evaluate(KTime(INT64_MIN))));
    // Unlimited repetitions have no real key count, so the total stops at the largest 32-bit
    // integer instead of wrapping.
    EXPECT_EQ(mCurve.KeyGetCountAll(), INT32_MAX);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The bad value shows at its own key but must not spread to the exact time of the next one.
    mCurve.KeySetValue(1, nan);
    EXPECT_TRUE(std::isnan(mCurve.Evaluate(Seconds(1))));
    EXPECT_EQ(mCurve.Evaluate(Seconds(2)), 4.0f);
    KFCurve single;
    Fill(single, {{1, 7.0f}});
    EXPECT_EQ(single.KeyGetRightDerivative(0), 0.0f);
    EXPECT_EQ(single.Evaluate(Seconds(-4)), 7.0f);
    double derivative = 0.0, autoValue = 100.0;
    // The auto value 100 would normally pick a neighbour's slope. A single key has none, so the
    // derivative is 0, and the index 5 below, outside the curve, ends the same way.
    KFCURVE_ComputeRightBezierFromAutoForKey(derivative, autoValue, &single, 0);
    EXPECT_EQ(derivative, 0.0) << "a single key has zero slopes";
    KFCURVE_ComputeRightBezierFromAutoForKey(derivative, autoValue, &single, 5);
    EXPECT_EQ(derivative, 0.0);
}

TEST_F(CurveTest, MapIndexAllFollowsTheAlternationOfEvaluation)
{
    Fill(mCurve, {{0, 0.0f}, {1, 1.0f}, {2, 2.0f}});
    Extrapolate(mCurve, false, KFCURVE_EXTRAPOLATION_MIRROR_REPETITION, 2);
    Extrapolate(mCurve, true, KFCURVE_EXTRAPOLATION_MIRROR_REPETITION, 2);
    // Neighbouring repetitions share their seam key, so each adds 2 keys instead of 3: 2 * 2
    // before, 3 real ones and 2 * 2 after make 11.
    ASSERT_EQ(mCurve.KeyGetCountAll(), 11);
    // Before: plain then mirrored outward; keys; mirrored next to the keys then plain.
    const int expected[] = {0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2};
    // Zone 2 is the real keys, 1 and 3 the repetitions before and after them. Index 7 is the first
    // step past key 2, where the mirror turns back to key 1.
    const int zones[] = {1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3};
    for (int i = 0; i < 11; ++i) {
        int zone = -1;
        EXPECT_EQ(mCurve.MapIndexAll(i, zone), expected[i]) << i;
        EXPECT_EQ(zone, zones[i]) << i;
    }
    int zone = -1;
    // An index outside the total is held at the nearest end key, and the zone tells the two sides
    // apart: 0 before and 4 after.
    EXPECT_EQ(mCurve.MapIndexAll(-1, zone), 0);
    EXPECT_EQ(zone, 0);
    EXPECT_EQ(mCurve.MapIndexAll(11, zone), 2);
    EXPECT_EQ(zone, 4);
}

// ---------------------------------------------------------------------------------------------
// Conversions and settings.

TEST(CurveConversions, AutoValuesToDerivatives)
{
    // For the slopes 1 and 3, an auto value of 100 gives each side its own slope, -100 swaps them
    // and 0 gives both the mean, 2. At 600 with slopes 1 and 0, the same line gives 0.5 + 3 = 3.5
    // on the left and -2.5 on the right, and a further 40 pushes them apart to 43.5 and -42.5.
    struct Case
    {
        double a, q, r, left, right;
    };
    const Case cases[] = {
        {100, 1, 3, 1, 3}, {-100, 1, 3, 3, 1}, {0, 1, 3, 2, 2}, {600, 1, 0, 43.5, -2.5 - 40},
        {600, 1, 1, 1 - 40, 1 + 40},
    };
    for (const Case& c : cases) {
        double a = c.a, q = c.q, r = c.r, left, right;
        KFCURVE_ComputeBezierFromAuto(left, right, a, a, q, r);
        EXPECT_DOUBLE_EQ(left, c.left) << c.a << " " << c.q << " " << c.r;
        EXPECT_DOUBLE_EQ(right, c.right) << c.a << " " << c.q << " " << c.r;
    }
}

TEST(CurveConversions, DerivativesToAutoValuesAndBackInEveryBranch)
{
    for (double q : {1.0, -2.0, 0.5}) {
        // The two slopes differ in every combination, which the way back needs: with equal slopes
        // many auto values give the same derivative. 50 and 0 stay in the linear range, while 700
        // and -700 reach the steep part on either side.
        for (double r : {3.0, -1.0}) {
            for (double a : {50.0, 700.0, -700.0, 0.0}) {
                double left, right, backLeft, backRight, qq = q, rr = r, aa = a;
                KFCURVE_ComputeBezierFromAuto(left, right, aa, aa, qq, rr);
                KFCURVE_ComputeAutoFromBezier(backLeft, backRight, left, right, qq, rr);
                // The allowed error grows with the auto value, so 700 may be off by 7e-4, while 0
                // keeps a fixed limit of 1e-6.
                EXPECT_NEAR(backLeft, a, 1e-6 * std::max(1.0, std::fabs(a))) << q << " " << r << " " << a;
                EXPECT_NEAR(backRight, a, 1e-6 * std::max(1.0, std::fabs(a))) << q << " " << r << " " << a;
            }
        }
    }
    double autoValue, tiny = 1e-6, q = 1, r = 3;
    KFCURVE_ComputeLeftAutoFromBezier(autoValue, tiny, q, r);
    EXPECT_EQ(tiny, 0.0) << "a tiny derivative is written back as 0";
    // Equal slopes leave no difference to divide by, so only a finite answer is required.
    double same = 2.0, e = 5.0;
    KFCURVE_ComputeRightAutoFromBezier(autoValue, e, same, same);
    EXPECT_TRUE(std::isfinite(autoValue));
}

TEST(CurveConversions, ANegativeDiscriminantTakesTheLinearBranch)
{
    // Just past the upper threshold, rounding leaves the quadratic without a real root.
    double q = 0.00021449555538222213, r = 0.0002089875240243522, e = 0.00022551161809796207, autoValue;
    KFCURVE_ComputeLeftAutoFromBezier(autoValue, e, q, r);
    EXPECT_TRUE(std::isfinite(autoValue));
    // The slopes here differ by about 5.5e-6, below that limit, so the result is 0 rather than a
    // quotient of two tiny numbers.
    EXPECT_EQ(autoValue, 0.0) << "the linear branch, whose slopes differ by less than 1e-5";
}

TEST_F(CurveTest, ProgressiveClampIsFlatAtExtremaAndBounded)
{
    Fill(mCurve, {{0, 0.0f}, {1, 2.0f}, {2, 1.0f}, {3, 3.0f}, {4, 4.0f}});
    double left, right;
    KFCURVE_ComputeProgressiveClampedTangents(left, right, &mCurve, 1);
    EXPECT_EQ(left, 0.0) << "a peak";
    KFCURVE_ComputeProgressiveClampedTangents(left, right, &mCurve, 0);
    EXPECT_EQ(right, 0.0) << "an end";
    KFCURVE_ComputeProgressiveClampedTangents(left, right, &mCurve, 3);
    // Key 3 lies on a steady rise, with slopes 2 before and 1 after. Their mean, 1.5, is within
    // the bound, so it is kept and both sides agree.
    EXPECT_DOUBLE_EQ(left, 1.5);
    EXPECT_EQ(left, right);
    // Through the curve the same slope must appear once the flag is set, which ties the key's
    // tangent mode to the function called above.
    mCurve.KeySetTangeantMode(3, KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP_PROGRESSIVE, true);
    EXPECT_FLOAT_EQ(mCurve.KeyGetRightDerivative(3), 1.5f);
    EXPECT_FLOAT_EQ(mCurve.KeyGetLeftDerivative(3), 1.5f);
}

TEST_F(CurveTest, TCBFromBezierOnEvenSlopes)
{
    Fill(mCurve, {{0, 0.0f}, {1, 1.0f}, {2, 2.0f}});
    // The 9s cannot be valid results here, so reading 0 afterwards proves that the call wrote
    // continuity and bias.
    double tension = 0.0, continuity = 9.0, bias = 9.0;
    KFCURVE_ComputeTCBFromBezierForKey(tension, continuity, bias, 1.0, 1.0, &mCurve, 1);
    EXPECT_EQ(tension, 0.0);
    EXPECT_EQ(continuity, 0.0);
    EXPECT_EQ(bias, 0.0);
    // Known parameters come back from the derivatives they give.
    ASSERT_TRUE(mCurve.KeySetTCB(1, Seconds(1), 3.0f, 0.0f, 0.25f, -0.5f));
    const double ld = mCurve.KeyGetLeftDerivative(1), rd = mCurve.KeyGetRightDerivative(1);
    // Tension is set again before the call, because the comparison below recovers continuity and
    // bias for a key made with tension 0.
    tension = 0.0;
    KFCURVE_ComputeTCBFromBezierForKey(tension, continuity, bias, ld, rd, &mCurve, 1);
    EXPECT_NEAR(continuity, 0.25, 1e-5);
    EXPECT_NEAR(bias, -0.5, 1e-5);
}

// Holds only while no earlier test in the same process has left one of these settings changed, so
// other tests must restore what they touch.
TEST(CurveSettings, AFreshProcessHasTheDefaults)
{
    EXPECT_EQ(KFCURVE_GetPlotPeriod().Get(), 1539538600);
    EXPECT_EQ(KFCURVE_GetRotationFilterToApply(), 2);
    EXPECT_EQ(KFCURVE_GetRotationFilterUnrollQuality(), 0.25);
    EXPECT_FALSE(KFCURVE_GetRotationFilterUnrollTestForPath());
    EXPECT_TRUE(KFCURVE_GetUseConstantKeyReducer());
    EXPECT_EQ(KFCURVE_GetUseConstantKeyReducerTranslationThreshold(), 5e-13);
    EXPECT_EQ(KFCURVE_GetUseConstantKeyReducerRotationThreshold(), 0.0005);
    EXPECT_EQ(KFCURVE_GetUseConstantKeyReducerScalingThreshold(), 5e-13);
    EXPECT_EQ(KFCURVE_GetUseConstantKeyReducerDefaultThreshold(), 5e-13);
    EXPECT_TRUE(KFCURVE_GetUseConstantKeyReducerOnDevices());
    EXPECT_TRUE(KFCURVE_GetConstantKeyReducerKeepOneKey());
    EXPECT_TRUE(KFCURVE_GetPlotOnFrame());
    EXPECT_FALSE(KFCURVE_GetPlotTranslationOnRootOnly());
    EXPECT_FALSE(KFCURVE_GetPreciseTimeDiscontinuities());
    EXPECT_FALSE(KFCURVE_GetTCB4051EvalMode());
    KFCURVE_SetPlotPeriod(KTime(5));
    EXPECT_EQ(KFCURVE_GetPlotPeriod().Get(), 5);
    // Puts the default back, since the period outlives this test and a repeated run would
    // otherwise fail on its first check.
    KFCURVE_SetPlotPeriod(KTime(1539538600));
}

} // namespace
} // namespace zeltest
