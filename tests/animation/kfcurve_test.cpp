/*
 * Exercises KFCurve from its storage up to its events. Keys sit in fixed-size blocks reached
 * through a list of pointers, and each key points to a reference-counted attribute record that
 * several keys or curves may share. The tests work mostly on the fixture's mCurve, then compare
 * pointers, reference counts, the byte total of key storage and the number of live records, so a
 * leak or an unwanted copy shows as a wrong number. Event tests register Record, which appends to
 * one static list shared by the tests, so that list is cleared before the calls under test. Tests
 * of refused memory first empty the queue of kept blocks, because a kept block would satisfy the
 * request without calloc.
 */
#include "kfcurvefixture.h"

#include "animation/kfcurve.h"
#include "core/kzelmemoryallocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace zeltest {
namespace {

// ---------------------------------------------------------------------------------------------
// Storage.

TEST_F(CurveTest, NewCurveHasTheDefaults)
{
    EXPECT_EQ(mCurve.GetValue(), 0.0f);
    EXPECT_EQ(mCurve.GetColor()[0], 1.0f);
    EXPECT_EQ(mCurve.GetColor()[2], 1.0f);
    EXPECT_EQ(mCurve.GetPreExtrapolation(), 1u);
    EXPECT_EQ(mCurve.GetPostExtrapolationCount(), 0u);
    EXPECT_EQ(mCurve.KeyGetCount(), 0);
    EXPECT_TRUE(mCurve.CheckCurve());
    // The spacing is pinned twice, as a duration and as a raw tick count. A change to the tick
    // rate or to the rounding from seconds would slip past the first check, since both of its
    // sides would move together, but not past the second.
    EXPECT_EQ(KFCurve::sMinKeySpacing, Seconds(1e-5));
    EXPECT_EQ(KFCurve::sMinKeySpacing.Get(), 461861);
}

// A list of 256 bytes holds 32 pointers of 8 bytes, and 32 blocks of 42 keys make 1344, so the key
// with index 1344 is the first that needs a longer list.
TEST_F(CurveTest, KeysFillBlocksOfFortyTwoAndTheListGrowsBy1344)
{
    // KeyAppendFast returns the index of the new key, or -1 on failure, so comparing with i also
    // proves that no append was refused.
    for (int i = 0; i < 42; ++i)
        ASSERT_EQ(mCurve.KeyAppendFast(Seconds(i), float(i)), i);
    // The second slot can be read although one block is in use: the list has all its slots from
    // the start, and the unused ones are null.
    EXPECT_EQ(mCurve.GetPriFCurveKeysList()[1], nullptr);
    ASSERT_EQ(mCurve.KeyAppendFast(Seconds(42), 42.0f), 42);
    ASSERT_NE(mCurve.GetPriFCurveKeysList()[1], nullptr);
    // Key 42 lies in block 42 / 42 = 1 at offset 42 % 42 = 0, so its address is the start of that
    // block.
    EXPECT_EQ(mCurve.InternalPriKeyGetPtr(42), mCurve.GetPriFCurveKeysList()[1]);
    EXPECT_TRUE(mCurve.CheckCurve());

    for (int i = 43; i < 1344; ++i)
        ASSERT_EQ(mCurve.KeyAppendFast(Seconds(i), float(i)), i);
    KPriFCurveKey** list = mCurve.GetPriFCurveKeysList();
    // The block pointer is read before the list grows. Afterwards the old list has been given
    // back, as the byte count below shows, so list may be compared but no longer read through.
    KPriFCurveKey* block31 = list[31];
    const unsigned long before = KFCurve::GetRecordingMemory();
    ASSERT_EQ(mCurve.KeyAppendFast(Seconds(1344), 1344.0f), 1344);
    EXPECT_NE(mCurve.GetPriFCurveKeysList(), list) << "the 1,345th key needs a longer list";
    EXPECT_EQ(mCurve.GetPriFCurveKeysList()[31], block31) << "blocks never move";
    // A list of 512 bytes replaces one of 256, and block 32 is new (block 0 took the kept one).
    EXPECT_EQ(KFCurve::GetRecordingMemory(), before + 1024 + 512 - 256);
    EXPECT_TRUE(mCurve.CheckCurve());
    EXPECT_EQ(mCurve.KeyGetValue(1344), 1344.0f);
    EXPECT_EQ(mCurve.KeyGetValue(41), 41.0f);
}

// KeyRemove leaves emptied blocks in place; KeyShrink is what releases them. The 1400 keys need 34
// blocks and so the longer list as well, which puts both kinds of storage through the release.
TEST_F(CurveTest, KeyShrinkFreesBlocksBeyondTheKeysThenEverything)
{
    const unsigned long start = KFCurve::GetRecordingMemory();
    for (int i = 0; i < 1400; ++i)
        ASSERT_GE(mCurve.KeyAppendFast(Seconds(i), float(i)), 0);
    // Removing from the end down to 42 keys leaves exactly one full block. The curve is checked
    // after every removal, so a break at a block boundary is reported where it happens.
    while (mCurve.KeyGetCount() > 42) {
        ASSERT_TRUE(mCurve.KeyRemove(mCurve.KeyGetCount() - 1));
        ASSERT_TRUE(mCurve.CheckCurve());
    }
    // This has to hold before the shrink, otherwise the null slot found after it would say nothing
    // about KeyShrink.
    ASSERT_NE(mCurve.GetPriFCurveKeysList()[1], nullptr);
    mCurve.KeyShrink();
    EXPECT_TRUE(mCurve.CheckCurve());
    EXPECT_EQ(mCurve.GetPriFCurveKeysList()[1], nullptr);
    EXPECT_EQ(mCurve.KeyGetValue(41), 41.0f);

    // Removing at index 0 makes the remaining keys move down each time, the opposite case to the
    // loop above. The last key to go is the one with value 41, which explains the default value
    // checked at the end.
    while (mCurve.KeyGetCount() > 0)
        ASSERT_TRUE(mCurve.KeyRemove(0));
    EXPECT_TRUE(mCurve.CheckCurve());
    // With no keys left, KeyShrink gives back the first block and the list too, so the list
    // pointer itself becomes null.
    mCurve.KeyShrink();
    EXPECT_EQ(mCurve.GetPriFCurveKeysList(), nullptr);
    EXPECT_TRUE(mCurve.CheckCurve());
    EXPECT_EQ(KFCurve::GetRecordingMemory(), start) << "every byte of key storage came back";
    EXPECT_EQ(mCurve.GetValue(), 41.0f) << "removing the only key leaves its value as the default";
}

// The value of every key equals its time in seconds. A shift between blocks that moved a time
// without its value, or lost or doubled a key, therefore shows up in the final loops.
TEST_F(CurveTest, InsertingAndRemovingAcrossBlocksKeepsTheOrder)
{
    for (int i = 0; i < 100; ++i)
        ASSERT_GE(mCurve.KeyAppendFast(Seconds(2 * i), float(2 * i)), 0);
    // One hint is carried through the three insertions, which land near the front, before the
    // first key and after the last. The position found must be right even when the hint left by
    // the call before points elsewhere.
    int hint = 0;
    KFCurveKey key;
    key.Set(Seconds(1), 1.0f);
    EXPECT_EQ(mCurve.KeyAdd(Seconds(1), key, &hint), 1);
    key.Set(Seconds(-1), -1.0f);
    EXPECT_EQ(mCurve.KeyAdd(Seconds(-1), key, &hint), 0);
    key.Set(Seconds(500), 500.0f);
    // The 100 keys and two insertions make 102, so a time past the end gets index 102. Removing
    // one key then brings the count from 103 back to 102.
    EXPECT_EQ(mCurve.KeyAdd(Seconds(500), key, &hint), 102);
    EXPECT_TRUE(mCurve.KeyRemove(50));
    ASSERT_EQ(mCurve.KeyGetCount(), 102);
    for (int i = 1; i < mCurve.KeyGetCount(); ++i)
        ASSERT_LT(mCurve.KeyGetTime(i - 1), mCurve.KeyGetTime(i)) << i;
    for (int i = 0; i < mCurve.KeyGetCount(); ++i)
        ASSERT_EQ(mCurve.KeyGetValue(i), float(mCurve.KeyGetTime(i).GetSecondDouble())) << i;
    EXPECT_TRUE(mCurve.CheckCurve());
}

// The recorded memory counts blocks waiting in the queue as well as blocks in use. Handing out a
// kept block or taking it back therefore leaves the total alone, and only a real allocation or
// release changes it.
TEST_F(CurveTest, TheQueueKeepsOneBlockUntilItsThresholdIsLowered)
{
    ASSERT_EQ(KFCURVE_GetFCurveMemoryBlockSize(), 1024);
    const unsigned long start = KFCurve::GetRecordingMemory();
    void* block = WatchMalloc(1024);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(KFCurve::GetRecordingMemory(), start) << "the kept block was handed out";
    WatchFree(block, 1024);
    EXPECT_EQ(KFCurve::GetRecordingMemory(), start) << "threshold 1 keeps it";

    // Lowering the threshold releases the kept block at once, without waiting for the next free.
    KFCURVE_SetFCurveRecordMemoryBlockCount(0);
    EXPECT_EQ(KFCurve::GetRecordingMemory(), start - 1024);
    block = WatchMalloc(1024);
    EXPECT_EQ(KFCurve::GetRecordingMemory(), start);
    WatchFree(block, 1024);
    EXPECT_EQ(KFCurve::GetRecordingMemory(), start - 1024) << "threshold 0 frees it";

    // A size other than the block size does not go through the queue: it adds its 100 bytes and
    // takes them off again whatever the threshold. Freeing null must leave the count alone
    // although a size is passed.
    void* other = WatchMalloc(100);
    EXPECT_EQ(KFCurve::GetRecordingMemory(), start - 1024 + 100);
    WatchFree(other, 100);
    WatchFree(nullptr, 100);
    EXPECT_EQ(KFCurve::GetRecordingMemory(), start - 1024);
    // Raising the threshold allocates a block to keep straight away, which brings the total back
    // to start. Tests that refuse calloc must therefore restore the handler before they restore
    // the threshold.
    KFCURVE_SetFCurveRecordMemoryBlockCount(1);
    EXPECT_EQ(KFCurve::GetRecordingMemory(), start);
}

// ---------------------------------------------------------------------------------------------
// Shared records.

TEST_F(CurveTest, DefaultKeysShareTheDefaultRecordAfterKeyShrink)
{
    const int64_t allocated = Allocated();
    for (int i = 0; i < 30; ++i)
        ASSERT_GE(mCurve.KeyAdd(Seconds(i)), 0);
    EXPECT_EQ(Allocated(), allocated + 30) << "each added key starts with a private record";
    // KeyShrink also merges records: one that equals the default is dropped in favour of the
    // shared default, so the count of live records falls back to where it began.
    mCurve.KeyShrink();
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(mCurve.InternalPriKeyAttrGetPtr(i), Defaults()) << i;
    EXPECT_EQ(Defaults()->mFlags, 0x2108u);
    // Weights are fixed-point with a scale of 9999, so the default of one third is stored as 9999
    // / 3 = 3333.
    EXPECT_EQ(Defaults()->mWeight[0], 3333);
    EXPECT_EQ(Allocated(), allocated);
}

TEST_F(CurveTest, KeyShrinkMakesEachRunOfEqualRecordsShareItsFirst)
{
    // Three runs across storage blocks of 42 keys: the third equals the first, but a record
    // is only shared with the key before.
    const int64_t allocated = Allocated();
    for (int i = 0; i < 100; ++i) {
        ASSERT_GE(mCurve.KeyAdd(Seconds(i)), 0);
        // The runs are keys 0 to 39, 40 to 84 and 85 to 99. The middle one crosses the block
        // boundaries at 42 and 84, so finding the key before has to work when that key is in
        // another block.
        const bool middle = i >= 40 && i < 85;
        mCurve.KeySetInterpolation(i, middle ? KFCURVE_INTERPOLATION_CONSTANT : KFCURVE_INTERPOLATION_LINEAR);
    }
    mCurve.KeyShrink();
    for (int i = 0; i < 100; ++i) {
        const int first = i < 40 ? 0 : i < 85 ? 40 : 85;
        ASSERT_EQ(mCurve.InternalPriKeyAttrGetPtr(i), mCurve.InternalPriKeyAttrGetPtr(first)) << i;
    }
    // Equal content is not enough: the constant run lies between the two linear ones, so the third
    // run keeps a record of its own and 100 keys end up with three records.
    EXPECT_NE(mCurve.InternalPriKeyAttrGetPtr(85), mCurve.InternalPriKeyAttrGetPtr(0));
    EXPECT_EQ(mCurve.KeyGetInterpolation(99), KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_EQ(mCurve.KeyGetInterpolation(84), KFCURVE_INTERPOLATION_CONSTANT);
    EXPECT_EQ(Allocated(), allocated + 3);
}

// Records are copied on write. Keys from KeyAppendFast all point to the default record, so a
// setter must give the edited key its own copy before it writes; writing in place would change
// every key on that record.
TEST_F(CurveTest, EditingOneKeyOfASharedRunLeavesTheOthers)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_GE(mCurve.KeyAppendFast(Seconds(i), 0.0f), 0);
    mCurve.KeySetInterpolation(2, KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_EQ(mCurve.KeyGetInterpolation(2), KFCURVE_INTERPOLATION_LINEAR);
    for (int i : {0, 1, 3, 4}) {
        EXPECT_EQ(mCurve.InternalPriKeyAttrGetPtr(i), Defaults()) << i;
        EXPECT_EQ(mCurve.KeyGetInterpolation(i), KFCURVE_INTERPOLATION_CUBIC) << i;
    }
    EXPECT_EQ(Defaults()->mFlags, 0x2108u) << "the shared record itself is never written";

    // Selecting all of them copies the shared run once instead of writing the default record.
    const int64_t allocated = Allocated();
    // Key 2 already has a private record and splits the default keys into the runs 0 to 1 and 3 to
    // 4. One copy for each run gives the upper limit of two new records, where a copy for each key
    // would make four.
    mCurve.KeySelectAll();
    EXPECT_EQ(mCurve.KeyGetSelectionCount(), 5);
    EXPECT_EQ(Defaults()->mFlags, 0x2108u);
    EXPECT_EQ(mCurve.InternalPriKeyAttrGetPtr(0), mCurve.InternalPriKeyAttrGetPtr(1));
    EXPECT_EQ(mCurve.InternalPriKeyAttrGetPtr(3), mCurve.InternalPriKeyAttrGetPtr(4));
    EXPECT_LE(Allocated(), allocated + 2);
    mCurve.KeyUnselectAll();
    EXPECT_EQ(mCurve.KeyGetSelectionCount(), 0);
}

TEST_F(CurveTest, InterpolationAndTangentModeRules)
{
    // The key starts with weights and modes that differ from the defaults, so the reset below can
    // be seen. The weight 0.5 is stored as 0.5 x 9999 = 4999.5, truncated to 4999.
    mCurve.KeySet(0, Seconds(0), 1.0f, KFCURVE_INTERPOLATION_LINEAR, 0, 0.0f, 0.0f, KFCURVE_WEIGHTED_ALL, 0.5f,
                  0.25f, 1.0f, 1.0f);
    mCurve.KeySetTangeantVelocityMode(0, KFCURVE_VELOCITY_ALL);
    ASSERT_EQ(mCurve.KeyGetCount(), 1);
    ASSERT_EQ(mCurve.InternalPriKeyAttrGetPtr(0)->mWeight[0], 4999);

    // Going from linear to cubic resets the tangent: both weights return to one third, the
    // velocities to zero, and the weighted and velocity modes are cleared.
    mCurve.KeySetInterpolation(0, KFCURVE_INTERPOLATION_CUBIC);
    // The record is fetched after the setter, since an edit may move the key to another record and
    // leave an earlier pointer stale.
    const KPriFCurveKeyAttr* record = mCurve.InternalPriKeyAttrGetPtr(0);
    EXPECT_EQ(record->mWeight[0], 3333);
    EXPECT_EQ(record->mWeight[1], 3333);
    EXPECT_EQ(record->mVelocity[0], 0);
    EXPECT_EQ(record->mFlags & (KFCURVE_WEIGHTED_ALL | KFCURVE_VELOCITY_ALL), 0u);

    mCurve.KeySetDataDouble(0, KFCURVEKEY_RIGHT_WEIGHT, 0.5f);
    mCurve.KeySetInterpolation(0, KFCURVE_INTERPOLATION_CUBIC);
    EXPECT_EQ(mCurve.InternalPriKeyAttrGetPtr(0)->mWeight[0], 4999) << "cubic to cubic changes nothing";

    // Without the third argument, the auto mode is stored with an additional 0x2000 bit; passing
    // true stores the plain mode, 0x100.
    mCurve.KeySetTangeantMode(0, KFCURVE_TANGEANT_AUTO);
    EXPECT_EQ(mCurve.KeyGetTangeantMode(0, true), 0x2100u);
    mCurve.KeySetTangeantMode(0, KFCURVE_TANGEANT_AUTO, true);
    EXPECT_EQ(mCurve.KeyGetTangeantMode(0, true), 0x100u);
    mCurve.KeySetTangeantMode(0, KFCURVE_TANGEANT_USER_BREAK);
    EXPECT_EQ(mCurve.KeyGetTangeantMode(0), 0xC00u);
    EXPECT_TRUE(mCurve.KeyGetBreak(0));
}

// Times are unique within a curve. Adding at an occupied time returns the index of the key already
// there and overwrites its value and attributes, so the count stays at 3.
TEST_F(CurveTest, AKeyAddedAtAnExistingTimeReplacesIt)
{
    Fill(mCurve, {{0, 0.0f}, {1, 1.0f}, {2, 2.0f}});
    KFCurveKey key;
    key.Set(Seconds(1), 7.0f, KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_EQ(mCurve.KeyAdd(Seconds(1), key), 1);
    EXPECT_EQ(mCurve.KeyGetCount(), 3);
    EXPECT_EQ(mCurve.KeyGetValue(1), 7.0f);
    EXPECT_EQ(mCurve.KeyGetInterpolation(1), KFCURVE_INTERPOLATION_LINEAR);
}

TEST_F(CurveTest, CopiesShareRecordsUntilOneSideChanges)
{
    Fill(mCurve, {{0, 0.0f}, {1, 1.0f}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 2.0f, 2.0f);
    KFCurve copy;
    ASSERT_TRUE(copy.CopyFrom(mCurve));
    ASSERT_EQ(copy.KeyGetCount(), 2);
    EXPECT_EQ(copy.InternalPriKeyAttrGetPtr(0), mCurve.InternalPriKeyAttrGetPtr(0));
    // The count of 2 is one reference from each curve. Key 1 has a separate record, otherwise it
    // would add references here too.
    EXPECT_EQ(mCurve.InternalPriKeyAttrGetPtr(0)->mRefCount.load(), 2);
    // Writing through the copy gives it a record of its own and drops its reference to the shared
    // one, so the source keeps its slope of 2 and is again the single holder.
    copy.KeySetDataFloat(0, KFCURVEKEY_RIGHT_SLOPE, 5.0f);
    EXPECT_EQ(copy.KeyGetDataFloat(0, KFCURVEKEY_RIGHT_SLOPE), 5.0f);
    EXPECT_EQ(mCurve.KeyGetDataFloat(0, KFCURVEKEY_RIGHT_SLOPE), 2.0f);
    EXPECT_EQ(mCurve.InternalPriKeyAttrGetPtr(0)->mRefCount.load(), 1);
}

// The external records are local variables with reference counts of zero, so the curve cannot keep
// pointers to them. It makes its own record for a run of keys that share one, and uses the shared
// default where the content matches it.
TEST_F(CurveTest, ExternalKeysBecomeSharedRecordsOfOurOwn)
{
    // Three keys of one record, then one equal to the default record, in the external layout.
    alignas(8) unsigned char block[KEY_BLOCK_SIZE] = {};
    KPriFCurveKeyAttr user{};
    user.mFlags = KFCURVE_INTERPOLATION_CUBIC | KFCURVE_TANGEANT_USER;
    user.mData[0] = 3.0f;
    KPriFCurveKeyAttr defaults{};
    defaults.mFlags = 0x2108;
    defaults.mWeight[0] = defaults.mWeight[1] = 3333;
    auto* keys = reinterpret_cast<KPriFCurveKey*>(block);
    for (int i = 0; i < 4; ++i) {
        keys[i].mTime = Seconds(i);
        keys[i].mValue = float(i);
        keys[i].mAttr = i < 3 ? &user : &defaults;
    }
    void* blocks[] = {block};
    const int64_t allocated = Allocated();
    ASSERT_TRUE(mCurve.CopyExternalPriKeyAndAttr(blocks, 4));
    ASSERT_EQ(mCurve.KeyGetCount(), 4);
    // Four keys cost one new record: keys 0 to 2 share the copy of user, which gives it three
    // references, and key 3 goes to the default record.
    EXPECT_EQ(Allocated(), allocated + 1);
    EXPECT_EQ(mCurve.InternalPriKeyAttrGetPtr(0), mCurve.InternalPriKeyAttrGetPtr(2));
    EXPECT_NE(mCurve.InternalPriKeyAttrGetPtr(0), &user);
    EXPECT_EQ(mCurve.InternalPriKeyAttrGetPtr(0)->mRefCount.load(), 3);
    EXPECT_EQ(mCurve.InternalPriKeyAttrGetPtr(3), Defaults());
    EXPECT_EQ(mCurve.KeyGetDataFloat(1, KFCURVEKEY_RIGHT_SLOPE), 3.0f);
    EXPECT_EQ(mCurve.KeyGetValue(3), 3.0f);

    // The list is checked before the existing keys are dropped, so a null block, like a null list,
    // makes the call fail with the four keys still in place.
    void* none[] = {nullptr};
    EXPECT_FALSE(mCurve.CopyExternalPriKeyAndAttr(none, 4));
    EXPECT_EQ(mCurve.KeyGetCount(), 4) << "a refused list leaves the keys";
    EXPECT_FALSE(mCurve.CopyExternalPriKeyAndAttr(nullptr, 1));
}

// ---------------------------------------------------------------------------------------------
// Fixed-point fields.

TEST_F(CurveTest, WeightsAndVelocitiesAreStoredClampedAndTruncated)
{
    Fill(mCurve, {{0, 0.0f}, {1, 1.0f}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 2.0f, 2.0f);
    const KPriFCurveKeyAttr* record = mCurve.InternalPriKeyAttrGetPtr(0);
    struct Case
    {
        EKFCurveDataIndex index;
        float value;
        int16_t stored;
    };
    // Stored values are value x 9999 with the fraction cut off, after clamping. A lower weight
    // bound of exactly 0.0001 would give 0.9999 and be stored as 0, while the slightly larger
    // bound gives 1. A velocity of 5 would be 49995, beyond 16 bits, so it stops at 32767.
    const Case cases[] = {
        {KFCURVEKEY_RIGHT_WEIGHT, 2.0f, 9899},    // 0.99 x 9999
        {KFCURVEKEY_RIGHT_WEIGHT, 0.0f, 1},       // the bound is the float 0.00010001
        {KFCURVEKEY_NEXT_LEFT_WEIGHT, 0.5f, 4999},
        {KFCURVEKEY_RIGHT_VELOCITY, 1.5f, 14998},
        {KFCURVEKEY_RIGHT_VELOCITY, 5.0f, 32767}, // clamped, never wrapped
        {KFCURVEKEY_NEXT_LEFT_VELOCITY, -5.0f, -32767},
    };
    for (const Case& c : cases) {
        mCurve.KeySetDataDouble(0, c.index, c.value);
        // The pointer is fetched again after each setter, because a write can give the key another
        // record.
        record = mCurve.InternalPriKeyAttrGetPtr(0);
        // Data indexes 2 and 3 select the two weights and 4 and 5 the two velocities, so
        // subtracting the first index of each pair gives the array position.
        const int16_t stored = c.index <= KFCURVEKEY_NEXT_LEFT_WEIGHT ? record->mWeight[c.index - 2]
                                                                       : record->mVelocity[c.index - 4];
        EXPECT_EQ(stored, c.stored) << c.index << " " << c.value;
    }
    mCurve.KeySetDataDouble(0, KFCURVEKEY_RIGHT_WEIGHT, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(mCurve.InternalPriKeyAttrGetPtr(0)->mWeight[0], 1) << "NaN leaves the field";
    // Reading divides by the same scale, and the truncation is not undone: 0.5 was stored as 4999
    // and comes back as 4999 / 9999, about 0.49995.
    EXPECT_NEAR(mCurve.KeyGetDataDouble(0, KFCURVEKEY_NEXT_LEFT_WEIGHT), 0.49995, 1e-6);
}

// For small weights truncation is a noticeable relative error: 0.005 x 9999 is 49.995 but 49 is
// stored. The handle's height is slope times weight, so the slope is multiplied by 49.995 / 49,
// here from 2 to about 2.0406, to keep that product.
TEST_F(CurveTest, ATinyWeightKeepsTheHandleByScalingTheDerivative)
{
    Fill(mCurve, {{0, 0.0f}, {1, 1.0f}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 2.0f, 2.0f);
    mCurve.KeySetRightTangeantWeight(0, 0.005f, true);
    const KPriFCurveKeyAttr* record = mCurve.InternalPriKeyAttrGetPtr(0);
    EXPECT_EQ(record->mWeight[0], 49);
    EXPECT_FLOAT_EQ(record->mData[0], 2.0f * 49.995f / 49.0f);
    EXPECT_TRUE(mCurve.KeyIsRightTangeantWeighted(0));

    // KeyGet returns a separate key object, so this part tests the same adjustment on a
    // KFCurveKey, for the left side of the next key, without touching the curve.
    KFCurveKey key = mCurve.KeyGet(0);
    key.mData[1] = 2.0f;
    key.SetTangentWeightAndAdjustTangent(KFCURVEKEY_NEXT_LEFT_WEIGHT, 0.005);
    EXPECT_EQ(key.mWeight[1], 49);
    EXPECT_FLOAT_EQ(key.mData[1], 2.0f * 49.995f / 49.0f);
    key.SetTangentWeightAndAdjustTangent(KFCURVEKEY_NEXT_LEFT_WEIGHT, 0.5);
    EXPECT_EQ(key.mWeight[1], 4999);
}

// A key's record holds its own right side and the left side of the key after it. The right setters
// on key 0 and the left setter on key 1 therefore all aim at key 0's record, and must leave it
// alone while it holds TCB data.
TEST_F(CurveTest, ATCBKeyKeepsItsBiasFromTheWeightSetters)
{
    ASSERT_TRUE(mCurve.KeySetTCB(0, Seconds(0), 0.0f, 0.1f, 0.2f, 0.3f));
    ASSERT_TRUE(mCurve.KeySetTCB(1, Seconds(1), 1.0f, 0.0f, 0.0f, 0.5f));
    mCurve.KeySetRightTangeantWeight(0, 0.7f);
    mCurve.KeySetLeftTangeantWeight(1, 0.7f);
    mCurve.KeySetRightTangeantWeightedMode(0, true);
    EXPECT_EQ(mCurve.KeyGetDataFloat(0, KFCURVEKEY_TCB_BIAS), 0.3f);
    EXPECT_EQ(mCurve.KeyGetTangeantWeightMode(0), 0u);
    EXPECT_EQ(mCurve.KeyGetDataFloat(0, KFCURVEKEY_TCB_TENSION), 0.1f);
}

// ---------------------------------------------------------------------------------------------
// Events.

struct Delivery
{
    int mType;
    int mFirst;
    int mLast;
    int mCount;
    void* mObject;
};

// Callbacks are plain function pointers and cannot capture a test's variables, so the results go
// to this static list. It outlives each test, so a test has to clear it before it counts.
std::vector<Delivery>& Deliveries()
{
    static std::vector<Delivery> deliveries;
    return deliveries;
}

// The object pointer is stored as registered, which lets a test tell several registrations of this
// same function apart.
void Record(KFCurve*, KFCurveEvent* event, void* object)
{
    Deliveries().push_back(
        {event->GetType(), event->GetFirstKeyIndex(), event->GetLastKeyIndex(), event->GetEventCount(), object});
}

TEST_F(CurveTest, OneDeliveryPerOutermostBracket)
{
    Fill(mCurve, {{0, 0.0f}, {1, 1.0f}, {2, 2.0f}, {3, 3.0f}});
    // Cleared after Fill, and before the callback is registered, so the counts below cover just
    // the edits made in this test.
    Deliveries().clear();
    mCurve.CallbackRegister(&Record, nullptr);
    mCurve.KeyModifyBegin();
    mCurve.KeySetValue(1, 5.0f);
    mCurve.KeyModifyBegin();
    mCurve.KeySetTime(3, Seconds(3.5));
    mCurve.KeyModifyEnd();
    EXPECT_TRUE(Deliveries().empty()) << "nested brackets deliver only at the outermost end";
    mCurve.KeyModifyEnd();
    ASSERT_EQ(Deliveries().size(), 1u);
    // The merged event joins the type bits of both edits, and its key range runs from the lowest
    // to the highest index touched. Keys 1 and 3 were edited, so it says 1 to 3 although key 2 is
    // unchanged; the count of 2 is the number of events merged.
    EXPECT_EQ(Deliveries()[0].mType, 0x2010 | 0x4010);
    EXPECT_EQ(Deliveries()[0].mFirst, 1);
    EXPECT_EQ(Deliveries()[0].mLast, 3);
    EXPECT_EQ(Deliveries()[0].mCount, 2);

    Deliveries().clear();
    mCurve.KeySetValue(2, 9.0f);
    ASSERT_EQ(Deliveries().size(), 1u) << "outside a bracket each event goes at once";
    EXPECT_EQ(Deliveries()[0].mType, 0x2010);

    Deliveries().clear();
    // Switching callbacks off holds events back instead of discarding them. Both changes arrive as
    // one merged delivery when callbacks are switched on again, with a first index of -1 because
    // no key was involved.
    mCurve.CallbackEnable(false);
    mCurve.SetValue(3.0f);
    mCurve.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_REPETITION);
    EXPECT_TRUE(Deliveries().empty());
    mCurve.CallbackEnable(true);
    ASSERT_EQ(Deliveries().size(), 1u);
    EXPECT_EQ(Deliveries()[0].mType, 0x1 | 0x8010);
    EXPECT_EQ(Deliveries()[0].mFirst, -1);
    mCurve.CallbackUnregister(&Record, nullptr);
}

// The two counters let a caller that caches evaluated values ignore selection. Selecting a key
// advances the update id by 0x10000 and leaves the values id alone, while a value edit advances
// the values id by 1.
TEST_F(CurveTest, SelectionChangesCountApartFromValues)
{
    Fill(mCurve, {{0, 0.0f}, {1, 1.0f}});
    const int id = mCurve.GetUpdateId();
    const int values = mCurve.GetValuesUpdateId();
    mCurve.KeySetSelected(1, true);
    EXPECT_EQ(mCurve.GetUpdateId(), id + 0x10000);
    EXPECT_EQ(mCurve.GetValuesUpdateId(), values);
    EXPECT_TRUE(mCurve.KeyGetSelected(1));
    mCurve.KeySetValue(1, 2.0f);
    EXPECT_EQ(mCurve.GetValuesUpdateId(), values + 1);
}

TEST_F(CurveTest, CallbackUnregisterRemovesTheLastDuplicate)
{
    int a = 0, b = 0, never = 0;
    Deliveries().clear();
    mCurve.CallbackRegister(&Record, &a);
    mCurve.CallbackRegister(&Record, &b);
    mCurve.CallbackRegister(&Record, &a);
    // A registration is the pair of function and object. Removing the last match from a, b, a
    // leaves a, b, which the delivery order below confirms; removing the first would have left b,
    // a. A pair that was not registered changes nothing.
    mCurve.CallbackUnregister(&Record, &a);
    mCurve.CallbackUnregister(&Record, &never);
    mCurve.SetValue(1.0f);
    ASSERT_EQ(Deliveries().size(), 2u);
    EXPECT_EQ(Deliveries()[0].mObject, &a);
    EXPECT_EQ(Deliveries()[1].mObject, &b);
    // mCurve outlives the local variables a and b, so their addresses are unregistered before the
    // test body ends.
    mCurve.CallbackUnregister(&Record, &a);
    mCurve.CallbackUnregister(&Record, &b);
}

TEST_F(CurveTest, ADestroyedCurveSaysSoLast)
{
    KFCurve* curve = KFCurveCreate();
    ASSERT_NE(curve, nullptr);
    Fill(*curve, {{0, 0.0f}});
    // Clearing after Fill leaves just the events sent by Destroy. The list holds copied fields, so
    // it can still be read when the curve is gone.
    Deliveries().clear();
    curve->CallbackRegister(&Record, nullptr);
    curve->Destroy();
    ASSERT_FALSE(Deliveries().empty());
    EXPECT_EQ(Deliveries().back().mType, 0x200);
    EXPECT_EQ(Deliveries().front().mType & 0x1010, 0x1010);
}

// The new key differs from the old one in its value alone. If KeySet treated equal attributes as
// nothing to do, users of the values id would go on using a stale result.
TEST_F(CurveTest, ReplacingAValueUnderTheSameAttributesIsStillAnEvent)
{
    Fill(mCurve, {{0, 0.0f}, {1, 1.0f}});
    const int values = mCurve.GetValuesUpdateId();
    KFCurveKey key = mCurve.KeyGet(1);
    key.SetValue(4.0f);
    ASSERT_TRUE(mCurve.KeySet(1, key));
    EXPECT_EQ(mCurve.KeyGetValue(1), 4.0f);
    EXPECT_GT(mCurve.GetValuesUpdateId(), values);
}

// ---------------------------------------------------------------------------------------------
// Whole keys and bad input.

TEST_F(CurveTest, KeySetKeepsTheTimeOrder)
{
    Fill(mCurve, {{0, 0.0f}, {1, 1.0f}, {2, 2.0f}});
    KFCurveKey key = mCurve.KeyGet(1);
    key.SetTime(Seconds(0));
    key.SetValue(9.0f);
    EXPECT_FALSE(mCurve.KeySet(1, key));
    EXPECT_EQ(mCurve.KeyGetValue(1), 1.0f);
    EXPECT_EQ(mCurve.KeyGetTime(1), Seconds(1));
    key.SetTime(Seconds(2));
    EXPECT_FALSE(mCurve.KeySet(1, key));
    key.SetTime(Seconds(1.5));
    EXPECT_TRUE(mCurve.KeySet(1, key));
    EXPECT_EQ(mCurve.KeyGetTime(1), Seconds(1.5));
    EXPECT_FALSE(mCurve.KeySet(-1, key));
    // The form that copies from another curve has to refuse a null source, and a source index
    // outside that curve's keys.
    EXPECT_FALSE(mCurve.KeySet(0, nullptr, 0));
    EXPECT_FALSE(mCurve.KeySet(0, &mCurve, 7));
}

TEST_F(CurveTest, OutOfRangeIndexesAnswerNeutralValues)
{
    Fill(mCurve, {{0, 1.0f}, {1, 2.0f}});
    // With two keys, -1 is just below the range and 2 just past it, still inside the allocated
    // block. Index 1000 would fall in block 1000 / 42 = 23, whose list slot is null, so it would
    // be dereferenced if the index were not checked first.
    for (int index : {-1, 2, 1000}) {
        EXPECT_EQ(mCurve.KeyGetValue(index), 0.0f);
        EXPECT_EQ(mCurve.KeyGetTime(index), kTimeInfinite);
        EXPECT_EQ(mCurve.KeyGetInterpolation(index), 0u);
        EXPECT_EQ(mCurve.KeyGetDataPtr(index), nullptr);
        EXPECT_EQ(mCurve.KeyGetLeftTangeantWeight(index), KFCURVE_DEFAULT_WEIGHT);
        EXPECT_EQ(mCurve.KeyGetRightDerivative(index), 0.0f);
        EXPECT_EQ(mCurve.KeyGet(index).GetTime(), KTime(0));
        EXPECT_FALSE(mCurve.KeyRemove(index));
        EXPECT_EQ(mCurve.KeyMove(index, Seconds(5)), -1);
        mCurve.KeySetValue(index, 5.0f);
        mCurve.KeySetInterpolation(index, KFCURVE_INTERPOLATION_LINEAR);
        mCurve.KeySetLeftDerivative(index + 2, 1.0f);
        mCurve.KeySetRightDerivativeInfo(index, KFCurveTangeantInfo());
    }
    EXPECT_EQ(mCurve.KeyGetCount(), 2);
    EXPECT_EQ(mCurve.KeyGetValue(1), 2.0f);
    EXPECT_TRUE(mCurve.CheckCurve());
}

// An index equal to the count appends a key and a larger one is refused, because it would leave a
// gap of unset keys. The record passed in is a local variable, so the curve has to store its own
// copy.
TEST_F(CurveTest, KeyAttrSetAppendsAtTheCountAndRefusesBeyond)
{
    KPriFCurveKeyAttr record{};
    record.mFlags = KFCURVE_INTERPOLATION_LINEAR;
    EXPECT_FALSE(mCurve.KeyAttrSet(1, record));
    EXPECT_EQ(mCurve.KeyGetCount(), 0);
    EXPECT_TRUE(mCurve.KeyAttrSet(0, record));
    EXPECT_TRUE(mCurve.KeyAttrSet(1, record));
    ASSERT_EQ(mCurve.KeyGetCount(), 2);
    EXPECT_EQ(mCurve.KeyGetInterpolation(1), KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_NE(mCurve.InternalPriKeyAttrGetPtr(1), &record);
    EXPECT_TRUE(mCurve.CheckCurve());
}

TEST_F(CurveTest, LockedCurvesRefuseBulkStorage)
{
    Fill(mCurve, {{0, 1.0f}});
    KFCurve other;
    Fill(other, {{0, 2.0f}, {1, 3.0f}});
    mCurve.SetLockedByLayer(true);
    EXPECT_TRUE(mCurve.IsLocked());
    EXPECT_FALSE(mCurve.ResizeKeyBuffer(100));
    EXPECT_FALSE(mCurve.CopyFrom(other));
    // The block of another curve already has the external layout, and two keys fit in one block.
    // The other curve still owns it; the call just reads from it.
    void* blocks[] = {other.GetPriFCurveKeysList()[0]};
    EXPECT_FALSE(mCurve.CopyExternalPriKeyAndAttr(blocks, 2));
    EXPECT_EQ(mCurve.KeyGetCount(), 1);
    mCurve.SetLockedByLayer(false);
    EXPECT_TRUE(mCurve.CopyFrom(other));
    EXPECT_EQ(mCurve.KeyGetCount(), 2);
}

// A copy that cleared its target before reading the source would lose the keys here. The unchanged
// reference count also shows that no reference was taken twice or dropped.
TEST_F(CurveTest, CopyOntoItselfChangesNothing)
{
    Fill(mCurve, {{0, 1.0f}, {1, 2.0f}});
    const int32_t references = mCurve.InternalPriKeyAttrGetPtr(0)->mRefCount.load();
    EXPECT_TRUE(mCurve.CopyFrom(mCurve));
    EXPECT_EQ(mCurve.KeyGetCount(), 2);
    EXPECT_EQ(mCurve.InternalPriKeyAttrGetPtr(0)->mRefCount.load(), references);
}

// A key's left tangent is stored in the record of the key before it. Removing or moving a key
// would take along the left tangent of its follower unless that data is handed to the new
// predecessor.
TEST_F(CurveTest, RemovingAndMovingKeysKeepTheirLeftTangents)
{
    Fill(mCurve, {{0, 0.0f}, {1, 1.0f}, {2, 0.0f}, {3, 2.0f}}, KFCURVE_INTERPOLATION_CUBIC,
         KFCURVE_TANGEANT_USER_BREAK, 0.0f, 0.0f);
    mCurve.KeySetLeftDerivative(2, -3.0f);
    mCurve.KeySetLeftDerivative(3, 4.0f);
    ASSERT_EQ(mCurve.KeyGetLeftDerivative(2), -3.0f);
    ASSERT_TRUE(mCurve.KeyRemove(1));
    EXPECT_EQ(mCurve.KeyGetLeftDerivative(1), -3.0f) << "the key that followed keeps its left tangent";

    // Onto the exact time of the last key: one spacing after it, left tangents kept.
    const int moved = mCurve.KeyMove(0, Seconds(3));
    ASSERT_EQ(moved, 2);
    // Two keys cannot share a time, so the moved key lands the minimum spacing after the one
    // already at 3 seconds and becomes the last, with index 2.
    EXPECT_EQ(mCurve.KeyGetTime(2), Seconds(3) + KFCurve::sMinKeySpacing);
    EXPECT_EQ(mCurve.KeyGetLeftDerivative(1), 4.0f);
    EXPECT_TRUE(mCurve.CheckCurve());
    EXPECT_EQ(mCurve.KeyMove(1, Seconds(2.5)), 1) << "a move within the neighbours keeps the index";
}

// Refuses every calloc once armed: key blocks and lists come from calloc.
struct RefusingCalloc
{
    static void* Calloc(size_t, size_t) { return nullptr; }
    RefusingCalloc() { SetCallocHandler(&Calloc); }
    ~RefusingCalloc()
    {
        const KZelDefaultMemoryAllocator defaults;
        SetCallocHandler(defaults.mCallocHandler);
    }
};

// The 42 keys fill one block exactly, so the next key needs a second block. The threshold is
// lowered first because a kept block would be handed out without calloc and the insertion would
// succeed.
TEST_F(CurveTest, ARefusedBlockLeavesTheCurveAsItWas)
{
    for (int i = 0; i < 42; ++i)
        ASSERT_GE(mCurve.KeyAppendFast(Seconds(i), float(i)), 0);
    KFCURVE_SetFCurveRecordMemoryBlockCount(0);
    {
        RefusingCalloc refusing;
        KFCurveKey key;
        key.Set(Seconds(100), 1.0f);
        EXPECT_EQ(mCurve.KeyAdd(Seconds(100), key), -1);
        EXPECT_EQ(mCurve.KeyAppendFast(Seconds(100), 1.0f), -1);
        // 5000 keys need 120 blocks, more than the 32 slots of the first list, so this call needs
        // a longer list as well as blocks.
        EXPECT_FALSE(mCurve.ResizeKeyBuffer(5000));
    }
    // The refusing scope has ended by now, as it must: raising the threshold allocates the block
    // to keep. The append at the end shows that the failures left the curve usable.
    KFCURVE_SetFCurveRecordMemoryBlockCount(1);
    EXPECT_EQ(mCurve.KeyGetCount(), 42);
    EXPECT_TRUE(mCurve.CheckCurve());
    EXPECT_EQ(mCurve.KeyAppendFast(Seconds(100), 1.0f), 42);
}

// ---------------------------------------------------------------------------------------------
// Keys appended or taken off in runs.

/// Every word of every key, and which keys share their record with the key before.
struct KeyDump
{
    std::vector<int64_t> mTimes;
    std::vector<uint32_t> mWords;
    std::vector<bool> mSharesBefore;
    // The words are compared as integers, so a NaN with the same bits counts as equal and two
    // zeros of different sign do not. A float comparison would fail the NaN case of the run test.
    bool operator==(const KeyDump& other) const
    {
        return mTimes == other.mTimes && mWords == other.mWords && mSharesBefore == other.mSharesBefore;
    }
};

KeyDump Dump(const KFCurve& curve)
{
    KeyDump dump;
    for (int i = 0; i < curve.KeyGetCount(); ++i) {
        const KPriFCurveKeyAttr* record = curve.InternalPriKeyAttrGetPtr(i);
        uint32_t words[6];
        // The first five words, 20 bytes, come from the start of the record; the sixth holds the
        // bits of the key's value.
        std::memcpy(words, record, sizeof words - sizeof(uint32_t));
        std::memcpy(words + 5, &curve.InternalPriKeyGetPtr(i)->mValue, sizeof(uint32_t));
        dump.mTimes.push_back(curve.KeyGetTime(i).Get());
        dump.mWords.insert(dump.mWords.end(), words, words + 6);
        dump.mSharesBefore.push_back(i > 0 && curve.InternalPriKeyAttrGetPtr(i - 1) == record);
    }
    return dump;
}

// KeyAppendRun is checked against the slow way: two curves get the same preparation, one takes 100
// KeySet calls and the other a single run. Keys, record sharing, update ids, events and the number
// of records made must all agree.
TEST_F(CurveTest, AnAppendedRunIsWhatKeySetLeavesKeyByKey)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* mName;
        int mBefore;           // keys already there, of the run's attributes when mSameBefore
        bool mSameBefore;
        bool mOptimize;
        unsigned mInterpolation;
        unsigned mTangent;
        float mData0;
        float mWeight;
    };
    // A run that starts at 40 fills keys 40 to 139, so it crosses boundaries at 42, 84 and 126.
    // NaN does not equal even itself, so attributes compared as floats look different for every
    // key, and the run must arrive at the same sharing as the single calls.
    const Case cases[] = {
        {"motion keys on an empty curve", 0, false, true, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f,
         0.3333333f},
        {"after keys of the same attributes, from the middle of a block", 40, true, true,
         KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f, 0.3333333f},
        {"after keys of other attributes", 3, false, true, KFCURVE_INTERPOLATION_LINEAR, KFCURVE_TANGEANT_USER, 2.0f,
         0.5f},
        {"without record sharing", 2, true, false, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f, 0.5f},
        {"data that equals nothing", 1, true, true, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, nan, 0.5f},
        {"the default attributes", 0, false, true, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f,
         KFCURVE_DEFAULT_WEIGHT},
    };
    constexpr int kRun = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const int64_t allocated = Allocated();
        std::vector<KTime> times;
        std::vector<float> values;
        for (int i = 0; i < kRun; ++i) {
            times.push_back(Seconds(c.mBefore + i));
            values.push_back(static_cast<float>(i % 7) - 3.0f);
        }
        KFCurveKey attributes;
        attributes.Set(KTime(), 0.0f, c.mInterpolation, c.mTangent, c.mData0, 0.0f, 0, c.mWeight, c.mWeight);
        KFCurve oneByOne;
        KFCurve run;
        for (KFCurve* curve : {&oneByOne, &run}) {
            for (int i = 0; i < c.mBefore; ++i) {
                if (c.mSameBefore)
                    curve->KeySet(i, Seconds(i), 1.0f, c.mInterpolation, c.mTangent, c.mData0, 0.0f, 0, c.mWeight,
                                  c.mWeight);
                else
                    curve->KeySet(i, Seconds(i), 1.0f);
            }
            curve->KeySetOptimizeEnable(c.mOptimize);
            curve->CallbackRegister(&Record, curve);
        }
        // Cleared once both curves are prepared, so that entry 0 comes from the single calls and
        // entry 1 from the run.
        Deliveries().clear();
        const int64_t before = Allocated();
        // The bracket merges the 100 events into one delivery, which can then be compared field by
        // field with the one sent by the run.
        oneByOne.KeyModifyBegin();
        for (int i = 0; i < kRun; ++i)
            oneByOne.KeySet(c.mBefore + i, times[i], values[i], c.mInterpolation, c.mTangent, c.mData0, 0.0f, 0,
                            c.mWeight, c.mWeight);
        oneByOne.KeyModifyEnd();
        const int64_t afterOneByOne = Allocated();
        ASSERT_TRUE(run.KeyAppendRun(times.data(), values.data(), kRun, attributes));
        EXPECT_EQ(Allocated() - afterOneByOne, afterOneByOne - before) << "as many records made";

        EXPECT_EQ(Dump(run), Dump(oneByOne));
        EXPECT_EQ(run.GetUpdateId(), oneByOne.GetUpdateId());
        ASSERT_EQ(Deliveries().size(), 2u);
        EXPECT_EQ(Deliveries()[1].mType, Deliveries()[0].mType);
        EXPECT_EQ(Deliveries()[1].mFirst, Deliveries()[0].mFirst);
        EXPECT_EQ(Deliveries()[1].mLast, Deliveries()[0].mLast);
        EXPECT_EQ(Deliveries()[1].mCount, Deliveries()[0].mCount);
        EXPECT_TRUE(run.CheckCurve());
        // Both curves are emptied while still in scope, so the live record count must be back at
        // the value taken before they were made.
        oneByOne.KeyClear();
        run.KeyClear();
        EXPECT_EQ(Allocated(), allocated) << "every record goes with its keys";
    }
}

// The single block is full and neither the queue nor calloc can supply another. A run must not be
// stored in part, so the keys, the sharing and the number of records have to match the state
// before the call.
TEST_F(CurveTest, ARunThatCannotBeStoredLeavesTheCurveAsItWas)
{
    for (int i = 0; i < 42; ++i)
        ASSERT_GE(mCurve.KeyAppendFast(Seconds(i), float(i)), 0);
    const KeyDump before = Dump(mCurve);
    const int64_t allocated = Allocated();
    const std::vector<KTime> times(50, Seconds(50));
    const std::vector<float> values(50, 1.0f);
    KFCurveKey attributes;
    attributes.Set(KTime(), 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    KFCURVE_SetFCurveRecordMemoryBlockCount(0);
    {
        RefusingCalloc refusing;
        EXPECT_FALSE(mCurve.KeyAppendRun(times.data(), values.data(), 50, attributes));
    }
    KFCURVE_SetFCurveRecordMemoryBlockCount(1);
    EXPECT_EQ(Dump(mCurve), before);
    EXPECT_EQ(Allocated(), allocated);
    EXPECT_TRUE(mCurve.CheckCurve());
    EXPECT_TRUE(mCurve.KeyAppendRun(times.data(), values.data(), 0, attributes)) << "nothing to append";
}

TEST_F(CurveTest, KeysTakenOffTheEndComeBackAsTheyWere)
{
    for (int i = 0; i < 100; ++i) {
        KFCurveKey key;
        key.Set(Seconds(i), float(i), i % 3 ? KFCURVE_INTERPOLATION_CUBIC : KFCURVE_INTERPOLATION_LINEAR);
        ASSERT_TRUE(mCurve.KeySet(i, key));
    }
    const KeyDump whole = Dump(mCurve);
    // The record addresses are kept as well, because a dump would also match if the keys came back
    // with equal but newly made records.
    std::vector<const KPriFCurveKeyAttr*> records;
    for (int i = 0; i < 100; ++i)
        records.push_back(mCurve.InternalPriKeyAttrGetPtr(i));
    const int64_t allocated = Allocated();

    std::vector<KPriFCurveKey> tail;
    // A tail must leave at least one key behind and contain at least one: index 0 would empty the
    // curve and index 100, the count, would take nothing, so both are refused.
    EXPECT_FALSE(mCurve.KeyTakeTail(0, tail));
    EXPECT_FALSE(mCurve.KeyTakeTail(100, tail));
    ASSERT_TRUE(mCurve.KeyTakeTail(90, tail));
    // The second call adds to the same vector: 10 keys from index 90 and 45 from index 45 make 55.
    // One put-back must restore them all in time order.
    ASSERT_TRUE(mCurve.KeyTakeTail(45, tail));
    EXPECT_EQ(mCurve.KeyGetCount(), 45);
    EXPECT_EQ(tail.size(), 55u);
    EXPECT_TRUE(mCurve.CheckCurve());
    // What lies before the taken keys can change meanwhile: a key is appended, then removed.
    ASSERT_GE(mCurve.KeyAppendFast(Seconds(45), 0.5f), 0);
    // The appended key used position 45, where the first taken key had been. The taken keys thus
    // have to live entirely in the vector, and the count must be back at 45 before they return.
    ASSERT_TRUE(mCurve.KeyRemove(45));
    ASSERT_TRUE(mCurve.KeyPutBackTail(tail));
    EXPECT_TRUE(tail.empty());
    EXPECT_EQ(Dump(mCurve), whole);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(mCurve.InternalPriKeyAttrGetPtr(i), records[static_cast<size_t>(i)]) << "the records themselves, " << i;
    EXPECT_EQ(Allocated(), allocated);
    EXPECT_TRUE(mCurve.CheckCurve());
}

// A plain TEST without the fixture, because it creates and destroys the manager itself and depends
// on that manager being the last one.
TEST(CurveGlobals, ARecordACurveStillHoldsOutlivesTheLastManager)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    // The address is remembered to show later that the next manager takes over this same object
    // and not a new one.
    KFCurveKeyAttrManager* attributes = KFCurve::smGlobalKeyAttrMemoryPool;
    ASSERT_NE(attributes, nullptr);
    KFCurve* curve = KFCurveCreate();
    curve->KeyAppendFast(Seconds(0), 1.0f);
    KFCurveKey key;
    key.Set(Seconds(1), 3.0f, KFCURVE_INTERPOLATION_LINEAR);
    curve->KeyAdd(Seconds(1), key);
    manager->Destroy();
    EXPECT_EQ(KFCurve::smGlobalKeyAttrMemoryPool, nullptr);
    EXPECT_EQ(KFCurve::smGlobalKeyBufferQueue, nullptr);
    // Halfway between the keys 1 and 3 the curve gives 2. Evaluating reads both records, so they
    // must still be valid although the global pointers are null.
    EXPECT_EQ(curve->Evaluate(Seconds(0.5)), 2.0f) << "its records are still there";
    EXPECT_EQ(curve->KeyAppendFast(Seconds(2), 0.0f), -1) << "no new record outside a manager's life";

    // A new first manager adopts the records still in use.
    manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(KFCurve::smGlobalKeyAttrMemoryPool, attributes);
    EXPECT_EQ(curve->InternalPriKeyAttrGetPtr(0), attributes->GetDefaultKeyAttr());
    // The manager goes first again, so the curve gives back its last records when no manager
    // exists.
    manager->Destroy();
    curve->Destroy();
}

} // namespace
} // namespace zeltest
