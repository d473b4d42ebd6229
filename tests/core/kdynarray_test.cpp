/*
 * Tests a type-erased array that reaches its elements through a table of callbacks. The callbacks
 * for int elements write what they copy and destroy into one global log, so a test can check the
 * work done on the elements as well as the contents. MakeCounting builds an array through Init,
 * the tests change it through the static functions of KDynArray, and Values reads the result back.
 * The fixture clears the log before a test starts, since counts would otherwise carry over. A
 * table with null callbacks covers plain pointer elements.
 */
#include "core/kdynarray.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// What the int type's callbacks were asked to do.
struct Log
{
    std::vector<int> destroyed;
    int rangeDestroyCalls = 0;
    int copies = 0;
    // Raised by FillSevens but not by FillCounting, so the elements made by MakeCounting do not
    // count here.
    int constructed = 0;
};
Log gLog;

void* CopyInt(void* destination, const void* source)
{
    ++gLog.copies;
    std::memcpy(destination, source, sizeof(int));
    return destination;
}

// The count is in elements and is widened to size_t before the multiplication. As memcpy requires,
// the two ranges must not overlap.
void CopyIntRange(void* destination, const void* first, int count, const KDynArrayType*)
{
    gLog.copies += count;
    std::memcpy(destination, first, static_cast<size_t>(count) * sizeof(int));
}

void DestroyInt(void* element) { gLog.destroyed.push_back(*static_cast<int*>(element)); }

void DestroyIntRange(void* first, int count)
{
    ++gLog.rangeDestroyCalls;
    for (int i = 0; i < count; ++i)
        gLog.destroyed.push_back(static_cast<int*>(first)[i]);
}

int IntRangeLength(const void* begin, const void* end)
{
    return static_cast<int>(static_cast<const int*>(end) - static_cast<const int*>(begin));
}

const KDynArrayType kIntType = {CopyInt, CopyIntRange, DestroyInt, DestroyIntRange, IntRangeLength, sizeof(int)};
// Plain 8-byte data: every callback falls back to byte copies and address arithmetic.
const KDynArrayType kPointerType = {nullptr, nullptr, nullptr, nullptr, nullptr, sizeof(void*)};

void FillCounting(void* first, int count)
{
    for (int i = 0; i < count; ++i)
        static_cast<int*>(first)[i] = i;
}

void FillSevens(void* first, int count)
{
    gLog.constructed += count;
    for (int i = 0; i < count; ++i)
        static_cast<int*>(first)[i] = 7;
}

void* ConstructFive(void* element)
{
    *static_cast<int*>(element) = 5;
    return element;
}

// Returns the argument where ConstructFive returns the element. PushBackForms uses the difference
// to show that PushBackConstruct passes on the callback's own return value.
void* ConstructFrom(void* element, void* argument)
{
    *static_cast<int*>(element) = *static_cast<int*>(argument);
    return argument;
}

// The pointer goes stale when the array moves to a larger block, so the tests ask for it again
// after a call that may grow the array.
int* Data(const KDynArray& array) { return static_cast<int*>(array.mData); }

std::vector<int> Values(const KDynArray& array) { return std::vector<int>(Data(array), Data(array) + array.mCount); }

// An int array holding 0 .. count-1 with capacity exactly count.
void MakeCounting(KDynArray& array, int count) { ASSERT_TRUE(KDynArray::Init(&array, count, FillCounting, &kIntType)); }

class KDynArrayTest : public testing::Test
{
protected:
    void SetUp() override { gLog = Log(); }
};

} // namespace

TEST_F(KDynArrayTest, AppendsGrowInStepsOfEightThenDouble)
{
    struct Case
    {
        int initialCount;
        int appends;
        std::vector<int> capacities;
    };
    // With 0 elements at first, the 33rd append finds 32 slots full and doubles them to 64. With
    // 3, the steps of eight give 11, 19, 27 and 35, and the 36th element then doubles 35 to 70.
    const Case cases[] = {
        {0, 33, {0, 8, 16, 24, 32, 64}},
        {3, 40, {3, 11, 19, 27, 35, 70}},
    };
    for (const Case& c : cases) {
        KDynArray array;
        MakeCounting(array, c.initialCount);
        EXPECT_EQ(array.mData == nullptr, c.initialCount == 0);
        std::vector<int> capacities{array.mCapacity};
        for (int i = 0; i < c.appends; ++i) {
            const int value = c.initialCount + i;
            ASSERT_NE(KDynArray::PushBackCopy(&array, &value), nullptr);
            if (array.mCapacity != capacities.back())
                capacities.push_back(array.mCapacity);
        }
        EXPECT_EQ(capacities, c.capacities);
        std::vector<int> expected(static_cast<size_t>(c.initialCount + c.appends));
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = static_cast<int>(i);
        EXPECT_EQ(Values(array), expected);
    }
}

TEST_F(KDynArrayTest, ResizeDestroysOnlyTheCutTail)
{
    KDynArray array;
    MakeCounting(array, 10);
    EXPECT_TRUE(KDynArray::Resize(&array, 10));
    EXPECT_TRUE(gLog.destroyed.empty());
    EXPECT_EQ(array.mCount, 10);

    // Cutting 10 to 6 destroys the last four from the front of the tail to its end, in a single
    // range call, and keeps the block of 10 for later growth.
    EXPECT_TRUE(KDynArray::Resize(&array, 6));
    EXPECT_EQ(gLog.destroyed, (std::vector<int>{6, 7, 8, 9}));
    EXPECT_EQ(gLog.rangeDestroyCalls, 1);
    EXPECT_EQ(array.mCapacity, 10);

    EXPECT_TRUE(KDynArray::Resize(&array, 8, FillSevens));
    EXPECT_EQ(gLog.constructed, 2);
    const int nine = 9;
    // Twelve elements do not fit in 10 slots. Resize then allocates just the 12 asked for, without
    // the spare room an append adds.
    EXPECT_TRUE(KDynArray::Resize(&array, 12, &nine));
    EXPECT_EQ(array.mCapacity, 12);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 1, 2, 3, 4, 5, 7, 7, 9, 9, 9, 9}));
    EXPECT_FALSE(KDynArray::Resize(&array, -1));
    EXPECT_EQ(array.mCount, 12);
    // Still the four from the cut: moving the others to the larger block is not logged as
    // destruction.
    EXPECT_EQ(gLog.destroyed.size(), 4u);
}

TEST_F(KDynArrayTest, ValuesTakenFromTheArrayItselfSurviveItsGrowth)
{
    KDynArray array;
    MakeCounting(array, 4);
    ASSERT_NE(KDynArray::PushBackCopy(&array, Data(array) + 2), nullptr);
    // The array now holds 0, 1, 2, 3, 2. Its capacity went from 4 to 12 with the append, so 13
    // elements need another block while the source points into the present one; eight ones are
    // added.
    EXPECT_TRUE(KDynArray::Resize(&array, 13, static_cast<const void*>(Data(array) + 1)));
    // The value lies behind the insertion point and moves up with the tail.
    ASSERT_NE(KDynArray::InsertCount(&array, Data(array), 2, Data(array) + 3), nullptr);
    ASSERT_NE(KDynArray::InsertCopy(&array, Data(array), Data(array) + 1), nullptr);
    EXPECT_EQ(Values(array), (std::vector<int>{3, 3, 3, 0, 1, 2, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(KDynArrayTest, InsertsOpenAGapAtThePosition)
{
    KDynArray array;
    MakeCounting(array, 3);
    const int nine = 9;
    int* at = static_cast<int*>(KDynArray::InsertCopy(&array, Data(array) + 1, &nine));
    EXPECT_EQ(at, Data(array) + 1);
    EXPECT_EQ(array.mCapacity, 11);

    const int eights[] = {8, 8, 8};
    at = static_cast<int*>(KDynArray::InsertRange(&array, Data(array) + 4, eights, eights + 3));
    EXPECT_EQ(at, Data(array) + 4);
    at = static_cast<int*>(KDynArray::InsertCount(&array, Data(array), 2, &nine));
    EXPECT_EQ(at, Data(array));
    EXPECT_NE(KDynArray::InsertConstruct(&array, Data(array) + array.mCount, ConstructFive), nullptr);
    int six = 6;
    EXPECT_NE(KDynArray::InsertConstruct(&array, Data(array) + 1, ConstructFrom, &six), nullptr);
    // The twelfth element goes past the capacity of 11, so this call reallocates too. InsertEmpty
    // takes no value, so the test writes one through the returned address.
    int* empty = static_cast<int*>(KDynArray::InsertEmpty(&array, Data(array)));
    ASSERT_NE(empty, nullptr);
    *empty = -1;
    EXPECT_EQ(Values(array), (std::vector<int>{-1, 9, 6, 9, 0, 9, 1, 2, 8, 8, 8, 5}));

    // A range of the array itself, inserted where reallocation and the tail move both hit it.
    KDynArray exact;
    MakeCounting(exact, 4);
    // Copies 0, 1, 2 to index 1. The first source element lies before the gap and the other two
    // behind it, so the move of the tail splits the source.
    ASSERT_NE(KDynArray::InsertRange(&exact, Data(exact) + 1, Data(exact), Data(exact) + 3), nullptr);
    EXPECT_EQ(Values(exact), (std::vector<int>{0, 0, 1, 2, 1, 2, 3}));
}

TEST_F(KDynArrayTest, PushBackForms)
{
    KDynArray array;
    MakeCounting(array, 0);
    EXPECT_EQ(*static_cast<int*>(KDynArray::PushBackConstruct(&array, ConstructFive)), 5);
    int value = 4;
    EXPECT_EQ(KDynArray::PushBackConstruct(&array, ConstructFrom, &value), &value);
    *static_cast<int*>(KDynArray::PushBackEmpty(&array)) = 3;
    EXPECT_FALSE(KDynArray::PushBackPointer(&array, &value));
    EXPECT_EQ(KDynArray::PushBackConstruct(&array, KDynArrayConstructProc(nullptr)), nullptr);
    EXPECT_EQ(Values(array), (std::vector<int>{5, 4, 3}));

    KDynArray pointers;
    ASSERT_TRUE(KDynArray::Init(&pointers, 0, nullptr, &kPointerType));
    int a = 0, b = 0, c = 0;
    EXPECT_TRUE(KDynArray::PushBackPointer(&pointers, &b));
    EXPECT_TRUE(KDynArray::PushBackPointer(&pointers, &c));
    EXPECT_NE(KDynArray::InsertPointer(&pointers, pointers.mData, &a), nullptr);
    KDynArray copy(pointers);
    // Source and target are the same array: the three elements present at the start are added
    // once, even though the source grows with the target.
    KDynArray::Append(&copy, &copy);
    void** slots = static_cast<void**>(copy.mData);
    ASSERT_EQ(copy.mCount, 6);
    EXPECT_EQ(std::vector<void*>(slots, slots + 6), (std::vector<void*>{&a, &b, &c, &a, &b, &c}));
}

// Moving the tail down over a removed element must not be logged, so the log shows exactly the
// values taken out.
TEST_F(KDynArrayTest, ErasesDestroyWhatTheyRemove)
{
    KDynArray array;
    MakeCounting(array, 6);
    int* at = static_cast<int*>(KDynArray::Erase(&array, Data(array) + 1));
    EXPECT_EQ(at, Data(array) + 1);
    EXPECT_EQ(gLog.destroyed, (std::vector<int>{1}));
    // The end is exclusive: of 0, 2, 3, 4, 5 this removes the 2 and the 3 and leaves 0, 4, 5.
    at = static_cast<int*>(KDynArray::EraseRange(&array, Data(array) + 1, Data(array) + 3));
    EXPECT_EQ(at, Data(array) + 1);
    EXPECT_EQ(gLog.destroyed, (std::vector<int>{1, 2, 3}));
    KDynArray::PopBack(&array);
    EXPECT_EQ(gLog.destroyed, (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(Values(array), (std::vector<int>{0, 4}));
    KDynArray::Clear(&array);
    KDynArray::PopBack(&array);
    EXPECT_EQ(gLog.destroyed, (std::vector<int>{1, 2, 3, 5, 0, 4}));
    EXPECT_NE(array.mData, nullptr);
}

TEST_F(KDynArrayTest, WholeArrayOperations)
{
    KDynArray array;
    MakeCounting(array, 3);
    const int two = 2;
    ASSERT_TRUE(KDynArray::Assign(&array, 4, &two, &kIntType));
    EXPECT_EQ(gLog.destroyed, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Values(array), (std::vector<int>{2, 2, 2, 2}));
    EXPECT_EQ(array.mCapacity, 4);
    EXPECT_FALSE(KDynArray::Assign(&array, 0, &two, &kIntType));

    const int source[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(KDynArray::AssignRange(&array, source, source + 5));
    EXPECT_EQ(array.mCapacity, 5);
    // The source lies inside the target, so its three values must not be lost before they reach
    // the front.
    ASSERT_TRUE(KDynArray::AssignRange(&array, Data(array) + 1, Data(array) + 4));
    EXPECT_EQ(Values(array), (std::vector<int>{2, 3, 4}));
    ASSERT_TRUE(KDynArray::Append(&array, &array));
    EXPECT_EQ(Values(array), (std::vector<int>{2, 3, 4, 2, 3, 4}));

    KDynArray other;
    MakeCounting(other, 2);
    KDynArray copy(array);
    copy = other;
    EXPECT_EQ(Values(copy), (std::vector<int>{0, 1}));
    KDynArray::Swap(&array, &copy);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 1}));
    EXPECT_EQ(Values(copy), (std::vector<int>{2, 3, 4, 2, 3, 4}));
    KDynArray::Free(&copy);
    EXPECT_EQ(copy.mData, nullptr);
    EXPECT_EQ(copy.mCapacity, 0);
}

TEST_F(KDynArrayTest, BadArgumentsLeaveTheArrayUnchanged)
{
    KDynArray array;
    MakeCounting(array, 4);
    const int one = 1;
    char* bytes = static_cast<char*>(array.mData);
    // One past the end position, one before the start, and one in the middle of element 0, which
    // is no multiple of the element size.
    void* const positions[] = {Data(array) + 5, Data(array) - 1, bytes + 2};
    for (void* position : positions) {
        EXPECT_EQ(KDynArray::InsertCopy(&array, position, &one), nullptr);
        EXPECT_EQ(KDynArray::Erase(&array, position), nullptr);
    }
    // The end position is valid for an insertion, but there is no element there to erase.
    EXPECT_EQ(KDynArray::Erase(&array, Data(array) + 4), nullptr);
    EXPECT_EQ(KDynArray::EraseRange(&array, Data(array) + 3, Data(array) + 1), nullptr);
    EXPECT_EQ(KDynArray::EraseRange(&array, Data(array) + 2, Data(array) + 5), nullptr);
    // A count past the int range is refused before anything is allocated.
    EXPECT_EQ(KDynArray::InsertCount(&array, Data(array), INT_MAX, &one), nullptr);
    EXPECT_EQ(KDynArray::InsertCount(&array, Data(array), -1, &one), nullptr);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(array.mCapacity, 4);
    EXPECT_TRUE(gLog.destroyed.empty());

    // Without a type the element size is unknown, so neither Init nor a push may allocate.
    KDynArray untyped;
    EXPECT_FALSE(KDynArray::Init(&untyped, 3, nullptr, nullptr));
    EXPECT_EQ(KDynArray::PushBackEmpty(&untyped), nullptr);
    EXPECT_EQ(untyped.mData, nullptr);
}

TEST(KDynArrayPointerOpsTest, CopiesPointerValuesAndOwnsNothing)
{
    int a = 1, b = 2, c = 3;
    KDynArray array;
    array.mType = &KDynArrayPointerOps;
    EXPECT_EQ(KDynArrayPointerOps.mElementSize, static_cast<int>(sizeof(void*)));
    ASSERT_TRUE(KDynArray::PushBackPointer(&array, &a));
    int* second = &b;
    // PushBackCopy takes the address of the element, here the address of a pointer, while
    // PushBackPointer takes the pointer value itself.
    ASSERT_NE(KDynArray::PushBackCopy(&array, &second), nullptr);
    const int* range[] = {&c, &a};
    ASSERT_TRUE(KDynArray::AssignRange(&array, range, range + 2));
    KDynArray copy(array);
    ASSERT_EQ(copy.mCount, 2);
    EXPECT_EQ(static_cast<int**>(copy.mData)[0], &c);
    EXPECT_EQ(static_cast<int**>(copy.mData)[1], &a);
    EXPECT_EQ(KDynArrayPointerOps.mCopy(nullptr, &second), nullptr) << "nothing is written without a destination";
    KDynArray::Free(&array);
    // The ints belong to the test: freeing the array drops the stored addresses and leaves c as it
    // was.
    EXPECT_EQ(c, 3);
}
