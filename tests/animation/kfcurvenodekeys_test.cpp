/*
 * Tests the operations that treat the keys of a node's channels as one set: counting, searching,
 * testing, deleting, adding and pasting. Most tests build small curves with keys at whole frames,
 * run one operation on the node, and read the result back from the channel curves. An optional
 * mask picks channels by index, and an extra flag or a dedicated call brings in the layers above
 * the base. Rotation channels get special care, since keys added or pasted are shifted by whole
 * turns to continue from the angles before them.
 */
#include "kfcurvenodefixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <vector>

namespace zeltest {
namespace {

// The negated maximum, which is one above the smallest 64-bit value.
const KTime kMinusInfinity(-std::numeric_limits<int64_t>::max());

// Thirty frames make a second, so Frames(15) is half a second. Fractions and negative frames are
// allowed and used below.
KTime Frames(double frames)
{
    return Seconds(frames / 30.0);
}

/// Keys at whole frames with the values given.
KFCurve* FrameCurve(std::initializer_list<std::pair<double, float>> keys)
{
    // Keys are appended in the order listed, and the lists in these tests run in ascending time.
    // The curve is returned as a bare pointer for a channel to take.
    KFCurve* curve = KFCurveCreate();
    for (const auto& key : keys)
        curve->KeyAppendFast(Frames(key.first), key.second);
    return curve;
}

TEST_F(FCurveNodeTest, KeyCountsAndSpans)
{
    // One node layout and the counts expected from it. The fewest and most are taken over the
    // channels that have a curve.
    struct Case
    {
        const char* name;
        std::vector<int> keys; ///< per channel; -1 for a channel without curve
        int curves, total, fewest, most;
    };
    // A curve without keys still counts as a curve, so the first case has 0 as its fewest. Without
    // curves the fewest and most keep the start values of a minimum and maximum search, INT_MAX
    // and INT_MIN.
    const Case cases[] = {
        {"3, 5, 0", {3, 5, 0}, 3, 8, 0, 5},
        {"no curve", {-1, -1}, 0, 0, INT_MAX, INT_MIN},
        {"one", {-1, 2}, 1, 2, 2, 2},
    };
    for (const Case& c : cases) {
        NodePtr node(KFCurveNodeCreate("V"));
        for (int count : c.keys) {
            KFCurveNode* channel = KFCurveNodeCreate("C");
            // A count of -1 skips the curve altogether, while 0 makes a curve that has no keys.
            if (count >= 0) {
                channel->FCurveSet(KFCurveCreate(), true);
                for (int k = 0; k < count; ++k)
                    channel->FCurveGet()->KeyAppendFast(Frames(k), 0.0f);
            }
            node->Add(channel);
        }
        // Starting at -1 reveals an output that the call leaves unset.
        int curves = -1, total = -1, fewest = -1, most = -1;
        node->KeyGetCount(curves, total, fewest, most);
        EXPECT_EQ(curves, c.curves) << c.name;
        EXPECT_EQ(total, c.total) << c.name;
        EXPECT_EQ(fewest, c.fewest) << c.name;
        EXPECT_EQ(most, c.most) << c.name;
        EXPECT_EQ(node->KeyGetCount(), c.total) << c.name;
    }

    // Without keys the queries differ: the first and last key times span the whole time line,
    // while GetTimeSpan below returns an inverted span, its start after its stop.
    NodePtr empty(Constant3(1, 0, 0, 0));
    EXPECT_EQ(empty->GetFirstKeyTime(), kMinusInfinity);
    EXPECT_EQ(empty->GetLastKeyTime(), kTimeInfinite);
    KTime start = 5, stop = 6;
    empty->GetTimeSpan(start, stop);
    EXPECT_EQ(start, kTimeInfinite);
    EXPECT_EQ(stop, kMinusInfinity);
    start = 5;
    stop = 6;
    // With nothing animated the call returns false and leaves the start at the 5 it was given.
    EXPECT_FALSE(empty->GetAnimationInterval(start, stop));
    EXPECT_EQ(start, KTime(5));

    NodePtr node(Vector(1, {FrameCurve({{0, 0}, {100, 1}}), FrameCurve({{10, 0}, {50, 1}})}));
    EXPECT_EQ(node->GetFirstKeyTime(), Frames(0));
    EXPECT_EQ(node->GetLastKeyTime(), Frames(100));
    // The mask selects the second channel, whose keys are at frames 10 and 50, so the first
    // channel's 0 and 100 drop out.
    bool second[2] = {false, true};
    EXPECT_EQ(node->GetFirstKeyTime(second), Frames(10));
    EXPECT_EQ(node->GetLastKeyTime(second), Frames(50));
    // The one layer key at frame 200 shows which queries look at layers: the last key time needs
    // its flag for that.
    node->CreateLayerAt(1);
    node->LayerGet()->Get(1)->FCurveGet()->KeyAppendFast(Frames(200), 0.0f);
    EXPECT_EQ(node->GetLastKeyTime(), Frames(100));
    EXPECT_EQ(node->GetLastKeyTime(nullptr, true), Frames(200));
    // Four base keys and one layer key make 5. For channel 1 alone it is 2 + 1 = 3, and that call
    // counts layers without a flag.
    EXPECT_EQ(node->KeyGetCount(true), 5);
    EXPECT_EQ(node->KeyGetCountOnChild(1), 3);
    // The interval passed in, 20 to 30, is widened to the keys around it, those of the layer
    // included.
    start = Frames(20);
    stop = Frames(30);
    EXPECT_TRUE(node->GetAnimationInterval(start, stop));
    EXPECT_EQ(start, Frames(0));
    EXPECT_EQ(stop, Frames(200));
}

TEST_F(FCurveNodeTest, PreviousAndNextKeys)
{
    // Together the two channels have keys at frames 0, 5, 10, 15 and 20. The searches work on this
    // merged order.
    NodePtr node(Vector(1, {FrameCurve({{0, 0}, {10, 0}, {20, 0}}), FrameCurve({{5, 0}, {15, 0}})}));
    EXPECT_EQ(node->GetPrevKeyTime(Frames(10)), Frames(5)) << "the key before the one at the time";
    EXPECT_EQ(node->GetPrevKeyTime(Frames(0)), Frames(0)) << "none: the time itself";
    EXPECT_EQ(node->GetPrevKeyTime(Frames(100)), Frames(20));
    EXPECT_EQ(node->GetNextKeyTime(Frames(10)), Frames(15));
    EXPECT_EQ(node->GetNextKeyTime(Frames(-3)), Frames(0));
    // A search past the last key gives back the time it was given, so an unchanged result means
    // that there is no further key.
    EXPECT_EQ(node->GetNextKeyTime(Frames(20)), Frames(20));
    bool first[2] = {true, false};
    EXPECT_EQ(node->GetNextKeyTime(Frames(10), first), Frames(20));

    // Frame 12 lies between 10 and the base's next key at 15, so it is found only when layers are
    // searched.
    node->CreateLayerAt(1);
    node->LayerGet()->Get(0)->FCurveGet()->KeyAppendFast(Frames(12), 0.0f);
    EXPECT_EQ(node->GetNextKeyTime(Frames(10), nullptr, true), Frames(12));
    EXPECT_EQ(node->GetNextKeyTime(Frames(10), nullptr, false), Frames(15));
}

TEST_F(FCurveNodeTest, KeysAtATimeWithinATolerance)
{
    // All three channels have keys at the same frames. Only the second has a last value, 9,
    // outside the range 0 to 5 used below.
    NodePtr node(Vector(1, {FrameCurve({{0, 1}, {1, 2}, {2, 3}, {3, 4}}), FrameCurve({{0, 1}, {1, 2}, {2, 3}, {3, 9}}),
                            FrameCurve({{0, 1}, {1, 2}, {2, 3}, {3, 4}})}));
    // This is 0.005 frame before the key at frame 3: within a tolerance of 0.01, but not on the
    // key itself.
    KTime nearly = Frames(3 - 0.005);
    // The answer is 2 when each examined channel has a matching key, 1 when only some do, and 0
    // when none does.
    EXPECT_EQ(node->IsKey(nearly, nullptr, nullptr, 0.01), 2);
    EXPECT_EQ(node->IsKey(nearly, nullptr, nullptr, 0.0), 0) << "no tolerance: not on a key";
    EXPECT_EQ(node->IsKey(nearly, nullptr, nullptr, 0.01, 0.0, 5.0), 1) << "one value is out of range";
    KTime exact = Frames(1);
    EXPECT_EQ(node->IsKey(exact), 2);
    bool mask[3] = {true, false, true};
    // Masking out the channel with the 9 leaves two matching ones, so the answer rises from 1 to
    // 2.
    EXPECT_EQ(node->IsKey(nearly, nullptr, mask, 0.01, 0.0, 5.0), 2);
    // Half a frame after the last key is within 0.6 of it, yet it does not count.
    KTime after = Frames(3.5);
    EXPECT_EQ(node->IsKey(after, nullptr, nullptr, 0.6), 0) << "no key past the last";

    NodePtr none(KFCurveNodeCreate("None"));
    EXPECT_EQ(none->IsKey(exact), 2) << "nothing examined";
}

TEST_F(FCurveNodeTest, DeletingTheKeysAtATimeClearsTheCandidates)
{
    NodePtr node(Vector(1, {FrameCurve({{0, 1}, {4, 2}}), FrameCurve({{0, 1}, {4, 2}}), FrameCurve({{0, 1}})}));
    const double total[3] = {7, 8, 9};
    node->CandidateSet(Frames(2), total);
    ASSERT_TRUE(node->IsCandidate());
    KTime time = Frames(4);
    bool none[3] = {false, false, false};
    // An empty selection deletes nothing, returns false and leaves the candidates in place.
    EXPECT_FALSE(node->DeleteKey(time, none));
    EXPECT_TRUE(node->IsCandidate());
    // True although the third channel has no key at frame 4: one deleted key is enough. The
    // candidates go on the node and on its channels.
    EXPECT_TRUE(node->DeleteKey(time));
    EXPECT_EQ(node->Get(0)->FCurveGet()->KeyGetCount(), 1);
    EXPECT_EQ(node->Get(1)->FCurveGet()->KeyGetCount(), 1);
    EXPECT_FALSE(node->IsCandidate());
    EXPECT_FALSE(node->Get(1)->IsCandidate());
    // The keys at frame 4 are gone by now, so a second call finds nothing and returns false.
    EXPECT_FALSE(node->DeleteKey(time));

    // Deleting a range of every curve.
    EXPECT_TRUE(node->Delete(Frames(-1), Frames(1)));
    EXPECT_EQ(node->KeyGetCount(), 0);
}

TEST_F(FCurveNodeTest, AddingAndAppendingKeysToEveryChannel)
{
    NodePtr node(Constant3(1, 0, 0, 0));
    // The fourth value must stay unread: three channels consume three values, as the returned
    // pointer confirms.
    const double values[4] = {1, 2, 3, 99};
    EXPECT_EQ(node->KeyAdd(Frames(5), values), values + 3);
    for (int i = 0; i < 3; ++i) {
        KFCurve* curve = node->Get(i)->FCurveGet();
        ASSERT_EQ(curve->KeyGetCount(), 1);
        EXPECT_EQ(curve->KeyGetValue(0), float(i + 1));
        // The mask compares the low fifteen bits and ignores the flags above them.
        EXPECT_EQ(curve->InternalPriKeyAttrGetPtr(0)->mFlags & 0x7FFF, 0x2108u);
        EXPECT_EQ(curve->InternalPriKeyAttrGetPtr(0)->mWeight[0], 3333);
        EXPECT_EQ(curve->InternalPriKeyAttrGetPtr(0)->mWeight[1], 3333);
    }
    EXPECT_EQ(node->KeyAppend(Frames(6), values), values + 3);
    EXPECT_EQ(node->Get(2)->FCurveGet()->KeyGetValue(1), 3.0f);
    // The last key is at frame 6, so frame 1 is refused. The pointer still advances by 3, and only
    // the key count shows the refusal.
    EXPECT_EQ(node->KeyAppend(Frames(1), values), values + 3) << "too early: nothing appended";
    EXPECT_EQ(node->Get(2)->FCurveGet()->KeyGetCount(), 2);

    // Unrolled, the angles continue the previous key's.
    NodePtr rotation(Constant3(2, 0, 0, 0));
    // From 350 the nearest angle equal to 5 is 365, a step of 15 forward instead of 345 back.
    const double first[3] = {350, 0, 0};
    rotation->KeyAppend(Frames(0), first);
    const double next[3] = {5, 0, 0};
    EXPECT_EQ(rotation->KeyAppend(Frames(1), next, true), next + 3);
    EXPECT_EQ(rotation->Get(0)->FCurveGet()->KeyGetValue(1), 365.0f);
}

TEST_F(FCurveNodeTest, ContinuousOffsetsAndRotations)
{
    NodePtr node(Constant3(2, 0, 0, 0));
    node->SetRotationOrder(12);
    double offset[3];
    const double angles[3] = {10, 0, 0};
    const double reference[3] = {370, 0, 0};
    // The offset is what must be added to come near the reference: 10 + 360 = 370. False means
    // that the angles are used without the flip.
    EXPECT_FALSE(node->GetContinuousOffset(offset, angles, reference));
    EXPECT_EQ(std::vector<double>(offset, offset + 3), (std::vector<double>{360, 0, 0}));
    const double half[3] = {0, 0, 0};
    const double turnAndAHalf[3] = {540, 0, 0};
    // The distance of 540 is one and a half turns. It counts as one turn, so the offset is 360 and
    // not 720.
    node->GetContinuousOffset(offset, half, turnAndAHalf);
    EXPECT_EQ(offset[0], 360.0) << "half a turn does not round up";

    // The flipped triple is nearer: the offsets carry the flip.
    node->SetRotationOrder(0);
    // An XYZ rotation is unchanged when X and Z turn by 180 and Y becomes 180 - Y. Here 190 - 180
    // = 10 for X and Z, and 180 - 180 = 0 for Y, which meets the reference exactly.
    const double flippable[3] = {190, 180, 190};
    const double near[3] = {10, 0, 10};
    EXPECT_TRUE(node->GetContinuousOffset(offset, flippable, near));
    EXPECT_EQ(std::vector<double>(offset, offset + 3), (std::vector<double>{-180, 180, -180}));

    // The single key makes X give 350 at frame 10 as well, and the raw 5 is moved to 365 to follow
    // it.
    node->Get(0)->FCurveGet()->KeyAppendFast(Frames(0), 350.0f);
    double out[3];
    const double raw[3] = {5, 0, 0};
    node->GetContinuousRotation(out, raw, Frames(10));
    EXPECT_NEAR(out[0], 365.0, 1e-9);
    // With this rotation order the same call passes the raw angle through unchanged.
    node->SetRotationOrder(12);
    node->GetContinuousRotation(out, raw, Frames(10));
    EXPECT_EQ(out[0], 5.0);
}

TEST_F(FCurveNodeTest, PastingRangesIntoEveryChannel)
{
    NodePtr target(Vector(1, {FrameCurve({{0, 1}, {10, 2}, {20, 3}}), FrameCurve({{0, 5}, {20, 6}})}));
    NodePtr source(Vector(1, {FrameCurve({{2, 40}, {4, 50}}), FrameCurve({{3, 70}})}));
    // Source frames 0 to 5 land on 10 to 15. X loses its key at 10 and gains keys at 12 and 14,
    // which leaves 0, 12, 14 and 20.
    target->Replace(source.get(), Frames(0), Frames(5), true, false, Frames(10));
    KFCurve* x = target->Get(0)->FCurveGet();
    ASSERT_EQ(x->KeyGetCount(), 4);
    EXPECT_EQ(x->KeyGetTime(1), Frames(12));
    EXPECT_EQ(x->KeyGetValue(2), 50.0f);
    EXPECT_EQ(x->KeyGetTime(3), Frames(20)) << "keys outside the range stay, those inside go";
    EXPECT_EQ(target->Get(1)->FCurveGet()->KeyGetValue(1), 70.0f);

    // Quaternion channels are scaled by the length of the quaternion at the range's ends.
    NodePtr quaternion(Vector(4, {FrameCurve({{0, 0}, {20, 0}}), FrameCurve({{0, 0}, {20, 0}}),
                                  FrameCurve({{0, 0}, {20, 0}}), FrameCurve({{0, 2}, {20, 2}})}));
    NodePtr unit(Vector(4, {FrameCurve({{5, 0}}), FrameCurve({{5, 0}}), FrameCurve({{5, 0}}), FrameCurve({{5, 1}})}));
    // The target has length 2 at both ends of the range, so the unit source's W of 1 is pasted as
    // 2. The keys at 0 and 20 lie outside the range and remain.
    quaternion->Replace(unit.get(), Frames(2), Frames(10), true, false, KTime(0));
    KFCurve* w = quaternion->Get(3)->FCurveGet();
    ASSERT_EQ(w->KeyGetCount(), 3);
    EXPECT_NEAR(w->KeyGetValue(1), 2.0f, 1e-6);
}

TEST_F(FCurveNodeTest, PastedRotationsContinueTheAnglesBeforeThem)
{
    NodePtr target(Constant3(2, 0, 0, 0));
    NodePtr source(Constant3(2, 0, 0, 0));
    for (int i = 0; i < 3; ++i) {
        target->Get(i)->FCurveGet()->KeyAppendFast(Frames(0), i == 0 ? -10.0f : 0.0f);
        source->Get(i)->FCurveGet()->KeyAppendFast(Frames(0), i == 0 ? 350.0f : 0.0f);
        source->Get(i)->FCurveGet()->KeyAppendFast(Frames(10), i == 0 ? 360.0f : 0.0f);
    }
    // Both pasted X keys move by the same -360, so 350 and 360 become -10 and 0 and the step of 10
    // between them is kept.
    target->Replace(source.get(), Frames(0), Frames(10), false, false, Frames(20));
    KFCurve* x = target->Get(0)->FCurveGet();
    ASSERT_EQ(x->KeyGetCount(), 3);
    EXPECT_EQ(x->KeyGetTime(1), Frames(20));
    EXPECT_EQ(x->KeyGetValue(1), -10.0f) << "350 pasted one turn lower";
    EXPECT_EQ(x->KeyGetValue(2), 0.0f);
}

TEST_F(FCurveNodeTest, SampledDataIsRecognised)
{
    // The first channel has a key on each frame, while the second has a gap of two frames between
    // 0 and 2.
    NodePtr node(Vector(1, {FrameCurve({{0, 1}, {1, 5}, {2, 3}}), FrameCurve({{0, 1}, {2, 2}, {3, 3}})}));
    EXPECT_TRUE(node->LookLikeSampledData(Frames(1)));
    EXPECT_FALSE(node->LookLikeSampledData(Frames(0.5))) << "keys further apart than the period";
    // User tangents take the first channel out of the decision, so the answer now rests on the
    // second.
    node->Get(0)->FCurveGet()->KeySetTangeantMode(1, KFCURVE_TANGEANT_USER);
    node->Get(0)->FCurveGet()->KeySetTangeantMode(2, KFCURVE_TANGEANT_USER);
    EXPECT_FALSE(node->LookLikeSampledData(Frames(1))) << "the second channel is irregular";
}

TEST_F(FCurveNodeTest, MasksReachNoFurtherThanTheChannels)
{
    // Nested channels read the mask further along; entries past its end select nothing.
    NodePtr root(KFCurveNodeCreate("Root"));
    // Channel j of group i has its key at frame 10 * i + j, so a time found below tells which
    // channel it came from.
    for (int i = 0; i < 3; ++i) {
        NodePtr group(Vector(1, {FrameCurve({{double(10 * i), 0}}), FrameCurve({{double(10 * i + 1), 0}}),
                                 FrameCurve({{double(10 * i + 2), 0}})}));
        root->Add(group.release());
    }
    // Entry 2 selects the third group and, read again from there, that group's first channel at
    // frame 20. Its other two channels would need entries 3 and 4, which do not exist.
    bool mask[3] = {false, false, true};
    EXPECT_EQ(root->GetFirstKeyTime(mask), Frames(20));
    EXPECT_EQ(root->GetLastKeyTime(mask), Frames(20));
    KTime time = Frames(21);
    // The key at frame 21 belongs to the third group's second channel, which the mask does not
    // reach.
    EXPECT_FALSE(root->DeleteKey(time, mask));
    EXPECT_EQ(root->GetPrevKeyTime(Frames(30), mask), Frames(20));
    EXPECT_EQ(root->GetLastKeyTime(), Frames(22));
}

} // namespace
} // namespace zeltest
