/*
 * Drives the typed and untyped arrays that layer elements store their values in, and the proxy
 * that ties such an array to a node's materials. A direct access opened with GetLocked hands out a
 * block and holds a lock until Release, and most checks ask what other operations may do in
 * between. Array calls leave a status behind, so a test reads it straight after the call it
 * concerns or clears it first. The plain array tests need no manager, while the proxy tests build
 * a node with two materials and watch how the proxy's changes reach it.
 */
#include "kzellayertestsupport.h"

#include "geometry/kzellayercontainer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzellayerelementarray.h"
#include "geometry/kzelsurfacephong.h"
#include "object/kzelplug.h"
#include "scene/kzelnode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

typedef KZelLayerElementArray Array;
typedef KZelLayerElementArrayTemplate<int> IntArray;

// Appends through Add, so the array must not be locked at the time; the tests call it before they
// open an access.
void Fill(IntArray& array, std::vector<int> values)
{
    for (int value : values)
        array.Add(value);
}

// Reads through GetCount and GetAt. GetCount answers -1 while a direct write access is open, so
// this would then give an empty vector; release the block before comparing.
std::vector<int> Values(const IntArray& array) { return zeltest::ValuesOf(array); }

/// One outstanding direct access, and what the element operations make of it.
struct LockRow
{
    const char* mName;
    // The accesses are opened in this order and stay open together; an empty list leaves the array
    // free.
    std::vector<Array::ELockMode> mOpened;
    int mReadCount;
    bool mWriteLocked;
    // What GetCount answers during the access: 3, or -1 when a write access hides the count.
    int mCount;
    int mCountStatus;
    // Stands for both the return value of GetAt and whether the caller's buffer is filled.
    bool mGetAtReads;
    int mGetAtStatus;
    bool mSetAtWrites;
    int mSetAtStatus;
    // Decides the count expected once the accesses have ended: 4 if the added entry was taken,
    // else 3.
    bool mAddMultipleApplies;
    int mAddMultipleStatus;
};

// A nonzero status does not by itself mean a refusal. Under a direct write, SetAt and AddMultiple
// take effect and still report 8; under a direct read and write the same 8 comes with nothing
// changed. The expected effect and the expected status are therefore separate columns.
const LockRow kLockRows[] = {
    {"free", {}, 0, false, 3, 0, true, 0, true, 0, true, 0},
    {"direct read", {Array::eReadLock}, 1, false, 3, 0, true, 0, false, 5, false, 5},
    {"two direct reads", {Array::eReadLock, Array::eReadLock}, 2, false, 3, 0, true, 0, false, 5, false, 5},
    {"direct write", {Array::eWriteLock}, 0, true, -1, 6, false, 6, true, 8, true, 8},
    {"direct read and write", {Array::eReadWriteLock}, 0, true, -1, 6, false, 6, false, 8, false, 8},
};

} // namespace

// Every row runs the same probes in the same order on a fresh array of 1, 2, 3: count, read,
// single write, append. The effects of the two changes are checked again after the release, when
// the array can be read freely.
TEST(LayerElementArray, EachDirectAccessAllowsWhatTheProtocolSays)
{
    for (const LockRow& row : kLockRows) {
        SCOPED_TRACE(row.mName);
        IntArray array;
        Fill(array, {1, 2, 3});
        std::vector<int*> blocks;
        for (Array::ELockMode mode : row.mOpened) {
            blocks.push_back(static_cast<int*>(array.GetLocked(mode, eZelTypeInt)));
            ASSERT_NE(blocks.back(), nullptr);
        }
        EXPECT_EQ(array.GetReadLockCount(), row.mReadCount);
        EXPECT_EQ(array.IsWriteLocked(), row.mWriteLocked);
        EXPECT_EQ(array.IsInUse(), !row.mOpened.empty());

        // Clears what the opening calls left, so the status checked next comes from GetCount.
        array.ClearStatus();
        EXPECT_EQ(array.GetCount(), row.mCount);
        EXPECT_EQ(array.GetStatus(), row.mCountStatus);

        // -7 is not among the array's values, so an untouched buffer can be told from one that was
        // filled.
        int read = -7;
        // GetAt takes the address of a pointer to the buffer, not the buffer itself.
        void* buffer = &read;
        EXPECT_EQ(array.GetAt(1, &buffer, eZelTypeInt), row.mGetAtReads);
        EXPECT_EQ(array.GetStatus(), row.mGetAtStatus);
        EXPECT_EQ(read, row.mGetAtReads ? 2 : -7) << "a refused read leaves the buffer";

        array.ClearStatus();
        array.SetAt(1, 20);
        EXPECT_EQ(array.GetStatus(), row.mSetAtStatus);
        // Both write rows open exactly one access, so blocks[0] exists here. Reading the block
        // shows that SetAt and the direct access work on the same storage.
        if (row.mWriteLocked && row.mSetAtWrites) {
            EXPECT_EQ(blocks[0][1], 20) << "the write lands in the block handed out";
        }

        array.ClearStatus();
        array.AddMultiple(1);
        EXPECT_EQ(array.GetStatus(), row.mAddMultipleStatus);

        // The loop variable is a copy, so Release clears that copy and the pointers left in the
        // vector must not be used afterwards. The row with two reads needs both rounds before the
        // array is free.
        for (int* block : blocks)
            array.Release(reinterpret_cast<void**>(&block));
        EXPECT_FALSE(array.IsInUse()) << "every access ended";
        array.ClearStatus();
        // Counted after the release because a write-locked array would answer -1.
        EXPECT_EQ(array.GetCount(), row.mAddMultipleApplies ? 4 : 3);
        EXPECT_EQ(array.GetAt(1), row.mSetAtWrites ? 20 : 2);
    }
}

// A write access gives up the old values: of 4, 5, 6 nothing is left, and writing 9 to the last
// entry makes 0, 0, 9. Code that changes a few entries and keeps the others has to ask for the
// read and write mode.
TEST(LayerElementArray, AWriteAccessHandsOutZerosAndAReadWriteAccessTheValues)
{
    IntArray array;
    Fill(array, {4, 5, 6});
    int* block = array.GetLocked(Array::eWriteLock);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::vector<int>(block, block + 3), (std::vector<int>{0, 0, 0}));
    block[2] = 9;
    array.Release(&block);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 0, 9}));

    block = array.GetLocked(Array::eReadWriteLock);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[2], 9);
    array.Release(&block);
}

// Read accesses are counted, so one release out of two leaves the array closed to writers.
TEST(LayerElementArray, TwoDirectReadsNeedTwoReleasesBeforeAWrite)
{
    IntArray array;
    Fill(array, {1, 2});
    int* first = array.GetLocked(Array::eReadLock);
    int* second = array.GetLocked(Array::eReadLock);
    ASSERT_TRUE(first && second);
    // The refused request answers null and leaves the two reads in place, so there is nothing of
    // it to release.
    EXPECT_EQ(array.GetLocked(Array::eWriteLock), nullptr);
    EXPECT_EQ(array.GetStatus(), LockAccessStatus::eLockMismatch);

    array.Release(&first);
    // One read is still open, so the write is dropped and entry 0 keeps its 1.
    array.SetAt(0, 7);
    EXPECT_EQ(array.GetStatus(), LockAccessStatus::eNoWriteLock);
    EXPECT_EQ(array.GetAt(0), 1);

    array.Release(&second);
    array.SetAt(0, 7);
    EXPECT_EQ(array.GetStatus(), LockAccessStatus::eSuccess);
    EXPECT_EQ(array.GetAt(0), 7);
}

TEST(LayerElementArray, ReleasingAForeignPointerReportsItAndStillEndsTheAccess)
{
    IntArray array;
    Fill(array, {1, 2});
    int* block = array.GetLocked(Array::eWriteLock);
    ASSERT_NE(block, nullptr);
    int foreign[2] = {0, 0};
    int* pointer = foreign;
    // Release takes the pointer to be the one handed out. A mismatch is reported and the pointer
    // is not set to null, but the lock ends all the same, so the array does not stay closed.
    array.Release(&pointer);
    EXPECT_EQ(array.GetStatus(), LockAccessStatus::eNotOwner);
    EXPECT_EQ(pointer, foreign) << "the caller's pointer stays";
    EXPECT_FALSE(array.IsWriteLocked());
    // A count of 2 rather than -1 confirms that the write access is over.
    EXPECT_EQ(array.GetCount(), 2);
}

// Asking for a type other than the stored one hands out a converted copy. Changes to it reach the
// array at the release, and the mode of the access decides whether they do.
TEST(LayerElementArray, AConvertedCopyIsWrittenBackOnlyAfterAWriteAccess)
{
    IntArray array;
    Fill(array, {1, 2, 3});
    double* values = static_cast<double*>(array.GetLocked(Array::eReadWriteLock, eZelTypeDouble));
    ASSERT_NE(values, nullptr);
    // During a converted access the stride is that of the type handed out; after the release it is
    // the stored type's again.
    EXPECT_EQ(array.GetStride(), sizeof(double));
    EXPECT_EQ(std::vector<double>(values, values + 3), (std::vector<double>{1.0, 2.0, 3.0}));
    values[0] = 10.0;
    values[2] = -4.0;
    // The copy goes back as the doubles it was handed out as, whatever type Release names.
    array.Release(reinterpret_cast<void**>(&values), eZelTypeFloat);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(array.GetStride(), sizeof(int));
    EXPECT_EQ(Values(array), (std::vector<int>{10, 2, -4}));

    values = static_cast<double*>(array.GetLocked(Array::eReadLock, eZelTypeDouble));
    ASSERT_NE(values, nullptr);
    // Writing into a copy from a read access is possible but has no effect: 99 never reaches the
    // array.
    values[1] = 99.0;
    array.Release(reinterpret_cast<void**>(&values), eZelTypeDouble);
    EXPECT_EQ(Values(array), (std::vector<int>{10, 2, -4})) << "a read-only copy is dropped";
    EXPECT_FALSE(array.IsInUse());
}

TEST(LayerElementArray, AConvertedCopyGoesBackAsFarAsItReachesAfterAResize)
{
    // A direct write access may resize its own array; the copy keeps the count it was made with.
    const struct
    {
        const char* mName;
        void (*mResize)(IntArray&);
        std::vector<int> mExpected;
    } cases[] = {
        {"grown", [](IntArray& a) { a.Resize(6); }, {10, 20, 30, 0, 0, 0}},
        {"grown by AddMultiple", [](IntArray& a) { a.AddMultiple(2); }, {10, 20, 30, 0, 0}},
        {"shrunk", [](IntArray& a) { a.Resize(2); }, {10, 20}},
    };
    // The copy holds three doubles throughout. After growth to 6 the first three entries take them
    // and the rest are zeros; after shrinking to 2 the third value, 30, has no entry to go to and
    // is dropped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        IntArray array;
        Fill(array, {1, 2, 3});
        double* values = static_cast<double*>(array.GetLocked(Array::eWriteLock, eZelTypeDouble));
        ASSERT_NE(values, nullptr);
        values[0] = 10.0;
        values[1] = 20.0;
        values[2] = 30.0;
        // Resizes the array behind the open access, not the block the caller holds, so the release
        // has to fit an old count to a new one.
        c.mResize(array);
        array.Release(reinterpret_cast<void**>(&values), eZelTypeDouble);
        EXPECT_EQ(values, nullptr);
        EXPECT_EQ(Values(array), c.mExpected);
        EXPECT_FALSE(array.IsInUse());
    }
}

TEST(LayerElementArray, AReferenceArrayRefusesEveryConversion)
{
    KZelLayerElementArrayTemplate<void*> array;
    int target = 0;
    array.Add(&target);
    // Starts at 1 because type 0 is accepted as the array's own type, which is checked after the
    // loop.
    for (int type = 1; type < kZelTypeCount; ++type) {
        if (type == eZelTypeReference)
            continue;
        EXPECT_EQ(array.GetLocked(Array::eReadWriteLock, static_cast<EZelType>(type)), nullptr) << type;
        EXPECT_FALSE(array.IsInUse()) << "a refused access leaves the array free, type " << type;
    }
    void** own = static_cast<void**>(array.GetLocked(Array::eReadLock, eZelTypeNone));
    ASSERT_NE(own, nullptr) << "type 0 names a reference array's own type";
    EXPECT_EQ(own[0], &target);
    array.Release(reinterpret_cast<void**>(&own));
}

// With no entries the answer is null and no lock is taken, so a null block does not by itself mean
// that the access was refused, and it needs no release.
TEST(LayerElementArray, EmptyArraysHandOutNoBlock)
{
    IntArray array;
    EXPECT_EQ(array.GetLocked(Array::eReadWriteLock), nullptr);
    EXPECT_EQ(array.GetLocked(Array::eReadWriteLock, eZelTypeDouble), nullptr);
    EXPECT_FALSE(array.IsInUse());
}

TEST(LayerElementArray, IndexesOutOfRangeTouchNothing)
{
    IntArray array;
    Fill(array, {1, 2, 3});
    int read = 55;
    void* buffer = &read;
    // The two nearest indexes outside a count of 3, one on each side.
    for (int index : {-1, 3}) {
        // Set again in each round, since the zero written for -1 would otherwise let the check for
        // 3 pass without a write.
        read = 55;
        EXPECT_FALSE(array.GetAt(index, &buffer, eZelTypeInt));
        // Unlike a read refused because of a lock, which leaves the buffer alone, a bad index
        // overwrites it with zero.
        EXPECT_EQ(read, 0) << "zero bytes out of range";
        EXPECT_EQ(array.GetStatus(), LockAccessStatus::eBadValue);
    }
    EXPECT_EQ(array.InsertAt(3, 4), 3) << "inserting at the count appends";
    // After the append the count is 4, so 5 would leave a gap and is refused with -1.
    EXPECT_EQ(array.InsertAt(5, 9), -1);
    EXPECT_EQ(array.GetStatus(), LockAccessStatus::eBadValue);
    array.SetAt(-1, 9);
    EXPECT_EQ(array.GetStatus(), LockAccessStatus::eBadValue);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3, 4}));

    // The typed operator answers the array's default value without touching memory.
    array.ClearStatus();
    // The count is 4 here, which makes 4 the first index outside.
    EXPECT_EQ(array[4], 0);
    EXPECT_EQ(array.GetStatus(), LockAccessStatus::eBadValue);
    array[-1] = 77;
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3, 4}));
    array[1] = 12;
    EXPECT_EQ(array.GetAt(1), 12);

    // For an int both fallbacks of GetAt would be 0, so a colour is used to check them apart: a
    // bad index gives zero bytes, while a read refused by a lock gives a default-made T.
    KZelLayerElementArrayTemplate<KZelColor> colours;
    colours.Add(KZelColor(0.5, 0.5, 0.5));
    EXPECT_EQ(colours.GetAt(3), KZelColor(0, 0, 0, 0)) << "zero bytes out of range";
    KZelColor* block = colours.GetLocked(Array::eWriteLock);
    EXPECT_EQ(colours.GetAt(0), KZelColor()) << "T's default when the read is refused";
    colours.Release(&block);
}

TEST(LayerElementArray, AnotherValueTypeIsRefused)
{
    IntArray array;
    Fill(array, {1});
    const double value = 2.0;
    EXPECT_EQ(array.Add(&value, eZelTypeDouble), -1);
    EXPECT_EQ(array.GetStatus(), LockAccessStatus::eUnsupportedDTConversion);
    const int same = 2;
    // The new entry gets index 1, which also shows that the refused double was not appended.
    EXPECT_EQ(array.Add(&same, eZelTypeNone), 1) << "type 0 names the array's own";
    EXPECT_EQ(array.Find(&same, eZelTypeNone), 1);
}

// FindAfter and FindBefore leave out the index they are given: in 5, 6, 5, 7 the search before 0
// fails although entry 0 is itself a 5.
TEST(LayerElementArray, SearchesAndRemovals)
{
    IntArray array;
    Fill(array, {5, 6, 5, 7});
    EXPECT_EQ(array.Find(5), 0);
    EXPECT_EQ(array.FindAfter(0, 5), 2);
    EXPECT_EQ(array.FindBefore(2, 5), 0);
    EXPECT_EQ(array.FindBefore(0, 5), -1);
    EXPECT_EQ(array.FindAfter(3, 5), -1);
    EXPECT_EQ(array.Find(8), -1);
    // A search without a match leaves this status besides answering -1, even though no access is
    // open here.
    EXPECT_EQ(array.GetStatus(), LockAccessStatus::eNoReadLock);

    // Removes the first match only; the second 5 stays and moves down to index 1.
    EXPECT_TRUE(array.RemoveIt(5));
    EXPECT_EQ(Values(array), (std::vector<int>{6, 5, 7}));
    EXPECT_FALSE(array.RemoveIt(8));
    EXPECT_EQ(array.RemoveAt(1), 5);
    EXPECT_EQ(array.RemoveLast(), 7);
    EXPECT_EQ(Values(array), (std::vector<int>{6}));
}

TEST(LayerElementArray, CountChanges)
{
    IntArray array;
    // A negative size counts as nothing and does not fail.
    array.Resize(-5);
    EXPECT_EQ(array.GetCount(), 0);
    Fill(array, {1, 2, 3});
    array.SetCount(2);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2}));
    // The 3 that was cut off does not come back when the array grows again.
    array.SetCount(3);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 0})) << "growing appends zeros";
    array.Resize(6);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 0, 0, 0, 0}));
    array.AddMultiple(-2);
    EXPECT_EQ(array.GetCount(), 6);
    array.Clear();
    EXPECT_EQ(array.GetCount(), 0);
}

// ResizeFilled takes the lock, hands the callback the block to fill and unlocks again in one call.
// The callback does not run when the request is refused.
TEST(LayerElementArray, ResizeFilledReplacesTheValuesUnlessTheArrayIsInUse)
{
    IntArray array;
    Fill(array, {1, 2, 3, 4, 5});
    int calls = 0;
    const auto fill = [&](int* values) {
        ++calls;
        values[0] = 7;
        values[1] = 8;
    };
    EXPECT_TRUE(array.ResizeFilled(2, fill));
    EXPECT_EQ(Values(array), (std::vector<int>{7, 8}));
    EXPECT_FALSE(array.IsInUse()) << "the change's lock is given back";
    // Growing past the two filled entries shows zeros, not the former 3 and 4.
    array.SetCount(4);
    EXPECT_EQ(Values(array), (std::vector<int>{7, 8, 0, 0}));

    // A size of 0 is refused rather than treated as a clear, so the four values stay.
    EXPECT_FALSE(array.ResizeFilled(0, fill));
    int* block = array.GetLocked(Array::eReadLock);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(array.ResizeFilled(2, fill)) << "refused while read";
    array.Release(&block);
    // The one call is the first; neither refusal reached the callback.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Values(array), (std::vector<int>{7, 8, 0, 0}));
}

TEST(LayerElementArray, ResizeFilledInAnotherTypeConvertsTheValues)
{
    // An int face over double storage fills a converted copy that is written back.
    IntArray array(eZelTypeDouble);
    EXPECT_TRUE(array.ResizeFilled(3, [](int* values) {
        values[0] = 1;
        values[1] = -2;
        values[2] = 3;
    }));
    EXPECT_FALSE(array.IsInUse());
    // Reads in the stored type, so the doubles are seen directly and not converted back to int.
    double* stored = static_cast<double*>(array.GetLocked(Array::eReadLock, eZelTypeDouble));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::vector<double>(stored, stored + 3), (std::vector<double>{1.0, -2.0, 3.0}));
    array.Release(reinterpret_cast<void**>(&stored), eZelTypeDouble);
}

// Equality looks at more than count and values: both arrays have no entries, yet they differ
// because one of them was filled once.
TEST(LayerElementArray, AnArrayEmptiedByResizeDiffersFromOneNeverFilled)
{
    IntArray never;
    IntArray emptied;
    Fill(emptied, {1});
    emptied.Resize(0);
    EXPECT_FALSE(never.IsEqual(emptied));
    EXPECT_TRUE(never.IsEqual(IntArray()));

    IntArray a;
    IntArray b;
    Fill(a, {1, 2});
    Fill(b, {1, 2});
    EXPECT_TRUE(a.IsEqual(b));
    b.SetAt(1, 3);
    EXPECT_FALSE(a.IsEqual(b));
}

TEST(LayerElementArray, WriteLocksDoNotNestAndDiscardTheValues)
{
    IntArray array;
    Fill(array, {1, 2});
    EXPECT_TRUE(array.ReadWriteLock());
    // A write lock taken on top of another succeeds but is not counted, so code that pairs each
    // lock with an unlock would end the outer one early. It also discards the values, which leaves
    // 0, 0.
    EXPECT_TRUE(array.WriteLock());
    EXPECT_EQ(array.GetReadLockCount(), 0);
    array.WriteUnlock();
    EXPECT_FALSE(array.IsWriteLocked()) << "one unlock ends both";
    EXPECT_EQ(Values(array), (std::vector<int>{0, 0}));

    // ReadLock and ReadUnlock answer the number of read locks now held, and -1 says there was none
    // to end.
    EXPECT_EQ(array.ReadLock(), 1);
    EXPECT_FALSE(array.WriteLock()) << "refused while read-locked";
    EXPECT_EQ(array.ReadUnlock(), 0);
    EXPECT_EQ(array.ReadUnlock(), -1) << "never below 0";
}

TEST(LayerElementArray, TheTypedCopyTakesTheValuesUnlessTheTargetIsReadLocked)
{
    IntArray source;
    Fill(source, {3, 1, 4});
    IntArray target;
    Fill(target, {9});
    target = source;
    EXPECT_EQ(Values(target), (std::vector<int>{3, 1, 4}));
    EXPECT_EQ(target.GetStatus(), LockAccessStatus::eSuccess);

    IntArray locked;
    Fill(locked, {9});
    locked.ReadLock();
    // The assignment has no return value to test; here the kept 9 shows that it was refused.
    locked = source;
    locked.ReadUnlock();
    EXPECT_EQ(Values(locked), (std::vector<int>{9}));
}

// ---------------------------------------------------------------------------------------
// The material proxy

namespace {

// Puts the container on a node that holds two materials in a known order, so a proxy has something
// to fill from and to write to.
class MaterialProxyTest : public zeltest::LayerContainerTest
{
protected:
    void SetUp() override
    {
        // The base SetUp makes the manager and container used below; without this check a failure
        // there would go on to null pointers.
        ASSERT_NO_FATAL_FAILURE(zeltest::LayerContainerTest::SetUp());
        mNode = KZelNode::Create(mManager, "node");
        mFirst = KZelSurfacePhong::Create(mManager, "first");
        mSecond = KZelSurfacePhong::Create(mManager, "second");
        ASSERT_TRUE(mNode && mFirst && mSecond);
        ASSERT_EQ(mNode->AddMaterial(mFirst), 0);
        ASSERT_EQ(mNode->AddMaterial(mSecond), 1);
        ASSERT_TRUE(mNode->AddNodeAttribute(mContainer));
    }

    // Asks the node itself and not the proxy, so it shows what has been committed.
    std::vector<KZelSurfaceMaterial*> NodeMaterials() const
    {
        std::vector<KZelSurfaceMaterial*> materials;
        for (int i = 0; i < mNode->GetMaterialCount(); ++i)
            materials.push_back(mNode->GetMaterial(i));
        return materials;
    }

    KZelNode* mNode = nullptr;
    KZelSurfaceMaterial* mFirst = nullptr;
    KZelSurfaceMaterial* mSecond = nullptr;
};

/// Turns the wipe mode on for its scope.
struct WipeScope
{
    // The mode is set by a static call and would outlast the test, so the destructor resets it on
    // every way out. It sets false rather than the earlier value, so nested scopes would end the
    // mode too soon.
    WipeScope() { KZelPlug::SetWipeMode(true); }
    ~WipeScope() { KZelPlug::SetWipeMode(false); }
};

} // namespace

TEST_F(MaterialProxyTest, FillsFromTheNodeAndReordersItsMaterialsOnRelease)
{
    KZelLayerElementMaterial::LayerElementArrayProxy proxy;
    proxy.SetContainer(mContainer, 0);
    EXPECT_EQ(proxy.GetCount(), 2);
    EXPECT_EQ(proxy.GetAt(0), mFirst);
    EXPECT_EQ(proxy.GetAt(1), mSecond);

    KZelSurfaceMaterial** block = proxy.GetLocked(Array::eReadWriteLock);
    ASSERT_NE(block, nullptr);
    // Naming one material twice covers both rules of the commit: the duplicate counts once, and
    // mFirst, now missing from the array, stays on the node behind the listed one.
    block[0] = mSecond;
    block[1] = mSecond;
    EXPECT_EQ(NodeMaterials(), (std::vector<KZelSurfaceMaterial*>{mFirst, mSecond})) << "nothing before the release";
    proxy.Release(&block);
    // The listed materials first, then those the array dropped, in their old order.
    EXPECT_EQ(NodeMaterials(), (std::vector<KZelSurfaceMaterial*>{mSecond, mFirst}));
}

TEST_F(MaterialProxyTest, AnInstanceWithoutANodeAndTheWipeModeLeaveEverythingAlone)
{
    KZelLayerElementMaterial::LayerElementArrayProxy other;
    // The container sits on a single node, so instance 1 has none and the proxy stays empty.
    other.SetContainer(mContainer, 1);
    EXPECT_EQ(other.GetCount(), 0);

    // Declared before the proxy and so destroyed after it, which keeps the mode on for the proxy's
    // whole life.
    WipeScope wipe;
    KZelLayerElementMaterial::LayerElementArrayProxy proxy;
    proxy.SetContainer(mContainer, 0);
    EXPECT_EQ(proxy.GetCount(), 0) << "no fill while wiping";
    // The reverse of the node's order, so a commit would show.
    proxy.Add(mSecond);
    proxy.Add(mFirst);
    EXPECT_EQ(NodeMaterials(), (std::vector<KZelSurfaceMaterial*>{mFirst, mSecond})) << "no commit while wiping";
}
