/*
 * Pins down the count, capacity and contents of the array template through growth, shrinking,
 * copying, searching and refused allocations. Probe makes the capacity visible, while Fill and
 * Contents turn an array from and into plain value lists that can be compared. The failure test
 * swaps the global realloc handler that the arrays take storage through, so it has to put the
 * standard one back before it ends.
 */
#include "core/karraytemplate.h"
#include "core/kzelmemoryallocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Exposes the protected capacity so growth can be checked.
template <class T>
struct Probe : KArrayTemplate<T>
{
    // Storage is counted in blocks of four elements: nine elements need three blocks, a capacity
    // of 12.
    int Capacity() const { return 4 * this->GetBlockCount(); }
};

template <class T>
void Fill(KArrayTemplate<T>& array, std::initializer_list<T> values)
{
    // Clear drops the storage as well, so the capacity afterwards depends only on the values
    // added: five of them give 8.
    array.Clear();
    for (T v : values)
        array.Add(v);
}

// Reads up to the count and not the capacity, so spare slots do not show in a comparison.
template <class T>
std::vector<T> Contents(const KArrayTemplate<T>& array)
{
    std::vector<T> result;
    for (int i = 0; i < array.GetCount(); ++i)
        result.push_back(array.GetAt(i));
    return result;
}

} // namespace

TEST(KArrayTemplate, GrowthAndSizing)
{
    // Each row: an operation on an array of `start` elements, then the count and capacity.
    struct Case { const char* name; int start; void (*op)(Probe<int>&); int count; int capacity; };
    // A single Add to a full array doubles it, 4 to 8 to 16, while the bulk calls round up to
    // whole blocks: 4 + 5 = 9 elements give 12. Reserve cuts the count when asked for less, 20
    // down to 10, but Reserve(0) changes nothing and just returns the capacity.
    const Case cases[] = {
        {"new array", 0, [](Probe<int>&) {}, 0, 0},
        {"first Add", 0, [](Probe<int>& a) { a.Add(1); }, 1, 4},
        {"fifth Add doubles", 4, [](Probe<int>& a) { a.Add(1); }, 5, 8},
        {"ninth Add doubles", 8, [](Probe<int>& a) { a.Add(1); }, 9, 16},
        {"AddMultiple exact", 0, [](Probe<int>& a) { a.AddMultiple(3); }, 3, 4},
        {"AddMultiple no doubling", 4, [](Probe<int>& a) { a.AddMultiple(5); }, 9, 12},
        {"AddMultiple(0)", 0, [](Probe<int>& a) { a.AddMultiple(0); }, 0, 0},
        {"AppendFilled exact", 4, [](Probe<int>& a) { a.AppendFilled(5, [](int* f) { std::fill(f, f + 5, 1); }); }, 9, 12},
        {"Reserve shrinks", 20, [](Probe<int>& a) { EXPECT_EQ(a.Reserve(10), 12); }, 10, 12},
        {"Reserve(0)", 5, [](Probe<int>& a) { EXPECT_EQ(a.Reserve(0), 8); }, 5, 8},
        {"Reserve grows", 1, [](Probe<int>& a) { EXPECT_EQ(a.Reserve(9), 12); }, 1, 12},
        {"Resize(0) keeps a block", 7, [](Probe<int>& a) { a.Resize(0); }, 0, 4},
        {"Resize(0) without storage", 0, [](Probe<int>& a) { a.Resize(0); }, 0, 4},
        {"Resize up", 3, [](Probe<int>& a) { a.Resize(10); }, 10, 12},
        {"SetCount up", 2, [](Probe<int>& a) { a.SetCount(6); }, 6, 8},
        {"SetCount down", 6, [](Probe<int>& a) { a.SetCount(2); }, 2, 8},
        {"Empty keeps storage", 5, [](Probe<int>& a) { a.Empty(); }, 0, 8},
        {"Clear drops storage", 5, [](Probe<int>& a) { a.Clear(); }, 0, 0},
        {"RemoveAt never shrinks", 5, [](Probe<int>& a) { a.RemoveAt(0); }, 4, 8},
        {"InsertAt past the end appends", 3, [](Probe<int>& a) { EXPECT_EQ(a.InsertAt(10, 9), 3); }, 4, 4},
    };
    for (const Case& c : cases) {
        Probe<int> a;
        // Built with single Adds, so the starting capacity is a doubled one: 5 elements start with
        // 8, and 20 with 32.
        for (int i = 0; i < c.start; ++i)
            a.Add(i);
        c.op(a);
        EXPECT_EQ(a.GetCount(), c.count) << c.name;
        EXPECT_EQ(a.Capacity(), c.capacity) << c.name;
    }
}

TEST(KArrayTemplate, ZeroFilledGrowth)
{
    Probe<int> a;
    a.Add(7);
    a.AddMultiple(5);
    EXPECT_EQ(Contents<int>(a), (std::vector<int>{7, 0, 0, 0, 0, 0}));

    // Reserve below the count drops the tail; growing back shows zeros, not old values.
    Probe<int> b;
    for (int i = 1; i <= 8; ++i)
        b.Add(i);
    b.Reserve(2);
    b.SetCount(8);
    EXPECT_EQ(Contents<int>(b), (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0}));

    // Resize below the count zeroes the slots it cuts off, within the same storage too.
    Probe<int> c;
    Fill<int>(c, {1, 2, 3, 4});
    c.Resize(2);
    c.Resize(4);
    EXPECT_EQ(Contents<int>(c), (std::vector<int>{1, 2, 0, 0}));
}

TEST(KArrayTemplate, AppendFilledTakesTheCallersValuesOnce)
{
    // Storage that still holds earlier values: the fill lands after the count, and growing
    // on afterwards still shows zeros.
    Probe<int> a;
    Fill<int>(a, {1, 2, 3, 4, 5, 6, 7});
    a.SetCount(1);
    int calls = 0;
    EXPECT_TRUE(a.AppendFilled(2, [&](int* first) {
        ++calls;
        // The pointer is to the first new slot, index 1 of the array here, not to the start of the
        // storage.
        first[0] = 8;
        first[1] = 9;
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Contents<int>(a), (std::vector<int>{1, 8, 9}));
    // Slots 3 to 6 held 4 to 7 before the count was cut, so zeros here show that they were wiped.
    a.SetCount(8);
    EXPECT_EQ(Contents<int>(a), (std::vector<int>{1, 8, 9, 0, 0, 0, 0, 0}));

    // Appending nothing succeeds without calling the fill, so the call count stays at 1.
    EXPECT_TRUE(a.AppendFilled(0, [&](int*) { ++calls; }));
    EXPECT_FALSE(a.AppendFilled(size_t(INT_MAX), [&](int*) { ++calls; })) << "past what a count holds";
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(a.GetCount(), 8);
}

TEST(KArrayTemplate, RequestsPastTheLargestCountLeaveTheArrayAsItWas)
{
    // On five elements the first three wrap around size_t to 4, 2 and 0; the last lands one
    // past the largest count without wrapping.
    const size_t requests[] = {SIZE_MAX, SIZE_MAX - 2, SIZE_MAX - 4, size_t(INT_MAX) - 7};
    // The last request makes 5 + INT_MAX - 7 = 2147483645 elements. Rounded up to blocks of four
    // that is 2147483648, one more than an int holds.
    for (size_t request : requests) {
        SCOPED_TRACE(request);
        Probe<int> a;
        Fill<int>(a, {1, 2, 3, 4, 5});
        a.AddMultiple(request);
        EXPECT_EQ(Contents<int>(a), (std::vector<int>{1, 2, 3, 4, 5}));
        int calls = 0;
        EXPECT_FALSE(a.AppendFilled(request, [&](int*) { ++calls; }));
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(Contents<int>(a), (std::vector<int>{1, 2, 3, 4, 5}));
        // Five single Adds gave 8, and a refused request must not have touched the storage either.
        EXPECT_EQ(a.Capacity(), 8);
    }
}

TEST(KArrayTemplate, CopyAndAppend)
{
    Probe<int> a;
    for (int i = 0; i < 5; ++i)
        a.Add(i);
    Probe<int> b;
    // The cast picks the base class's own assignment operator.
    static_cast<KArrayTemplate<int>&>(b) = a;
    EXPECT_EQ(b.Capacity(), 8);
    EXPECT_EQ(Contents<int>(b), Contents<int>(a));
    b.SetAt(0, 42);
    EXPECT_EQ(a.GetAt(0), 0); // deep copy

    KArrayTemplate<int>& self = a;
    // Self-assignment must not clear the elements before they are copied.
    self = self;
    EXPECT_EQ(Contents<int>(a), (std::vector<int>{0, 1, 2, 3, 4}));

    // Five elements in a capacity of 8 become ten, so the block has to grow while it is also the
    // source.
    a.AddArray(a); // reads the source as it stands, even after moving the block
    EXPECT_EQ(Contents<int>(a), (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));

    KArrayTemplate<int> x, y;
    Fill(x, {2});
    Fill(y, {1, 2, 2, 3});
    // 2 is already there, 1 is added, the second 2 is skipped and 3 is added.
    x.AddArrayNoDuplicate(y);
    EXPECT_EQ(Contents(x), (std::vector<int>{2, 1, 3}));

    Fill(x, {2, 1, 2, 2});
    Fill(y, {2, 2});
    // Each listed value removes one occurrence, the first: {2, 1, 2, 2} becomes {1, 2, 2} and then
    // {1, 2}.
    x.RemoveArray(y);
    EXPECT_EQ(Contents(x), (std::vector<int>{1, 2}));

    KArrayTemplate<int> copy(x);
    EXPECT_EQ(Contents(copy), Contents(x));

    // Adding an element of the array itself while the block moves.
    KArrayTemplate<int> z;
    Fill(z, {5, 6, 7, 8});
    // Four elements fill the block, so this Add grows it while the argument comes from the old
    // storage; its value must survive the move.
    z.Add(z[0]);
    EXPECT_EQ(z.GetLast(), 5);
}

TEST(KArrayTemplate, FindAndRemove)
{
    KArrayTemplate<int> a;
    EXPECT_EQ(a.Find(1), -1);
    EXPECT_FALSE(a.RemoveIt(1));
    EXPECT_EQ(a.GetArray(), nullptr);

    Fill(a, {4, 5, 4, 6});
    EXPECT_EQ(a.Find(4), 0);
    // The search begins after the given index, so the 4 at index 0 itself is not found.
    EXPECT_EQ(a.FindAfter(0, 4), 2);
    EXPECT_EQ(a.FindAfter(3, 6), -1);
    EXPECT_EQ(a.FindBefore(2, 4), 0);
    EXPECT_EQ(a.FindBefore(0, 4), -1);
    // The index is exclusive and may equal the count, which makes the search cover the whole
    // array.
    EXPECT_EQ(a.FindBefore(4, 6), 3);
    // Returns the index of the element already there; a value not found is appended and gives its
    // new index, as 9 does.
    EXPECT_EQ(a.AddUnique(5), 1);
    EXPECT_EQ(a.AddUnique(9), 4);
    EXPECT_EQ(a.RemoveAt(1), 5);
    EXPECT_EQ(a.RemoveLast(), 9);
    // Only the first match goes: {4, 4, 6} becomes {4, 6}.
    EXPECT_TRUE(a.RemoveIt(4));
    EXPECT_EQ(Contents(a), (std::vector<int>{4, 6}));
}

TEST(KArrayTemplate, FloatingEquality)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    KArrayTemplate<float> f;
    // Elements compare as floating values and not as bits: a NaN equals nothing, itself included,
    // and -0.0 equals 0.0.
    Fill(f, {1.0f, nan, -0.0f});
    EXPECT_EQ(f.Find(nan), -1);
    EXPECT_EQ(f.Find(0.0f), 2);

    KArrayTemplate<double> d;
    Fill(d, {-0.0, std::nan("")});
    EXPECT_EQ(d.Find(0.0), 0);
    EXPECT_EQ(d.Find(d.GetAt(1)), -1);
}

TEST(KArrayTemplate, EightByteElementsAreAligned)
{
    KArrayTemplate<double> d;
    d.Add(1.5);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d.GetArray()) % alignof(double), 0u);
    d[0] += 1.0;
    EXPECT_EQ(d.GetAt(0), 2.5);
}

namespace {
// Number of calls still let through before reallocations fail: 2 allows two and refuses the third,
// 0 refuses each one, and a negative value refuses none.
int sFailAfter = -1;
void* FailingRealloc(void* block, size_t size)
{
    if (sFailAfter == 0)
        return nullptr;
    if (sFailAfter > 0)
        --sFailAfter;
    return std::realloc(block, size);
}
} // namespace

TEST(KArrayTemplate, FailedGrowthLeavesArrayUnchanged)
{
    Probe<int> a;
    for (int i = 0; i < 4; ++i)
        a.Add(i);
    // Four Adds have filled the only block, so each growing call below needs a reallocation and
    // meets the refusal.
    sFailAfter = 0;
    SetReallocHandler(&FailingRealloc);
    EXPECT_EQ(a.Add(9), -1);
    EXPECT_EQ(a.InsertAt(0, 9), -1);
    a.AddMultiple(10);
    a.Resize(40);
    // Returns the capacity the array really has, 4, and not the one asked for.
    EXPECT_EQ(a.Reserve(40), 4);
    KArrayTemplate<int> other;
    Fill(other, {});
    // The working handler is back only so that the source array can get its storage; the append
    // after it must fail again.
    SetReallocHandler(&std::realloc);
    KArrayTemplate<int> more;
    Fill(more, {7, 8});
    SetReallocHandler(&FailingRealloc);
    a.AddArray(more);
    // The handler is global, so leaving the failing one in place would break later tests.
    SetReallocHandler(&std::realloc);
    EXPECT_EQ(Contents<int>(a), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(a.Capacity(), 4);
}
