/*
 * Checks a bit set made of 32-bit units, held in segments that copies can share, against a
 * std::set<int> that models the expected bits. MakeSet turns a model into a KBitSet and BitsOf
 * walks it back, so a test can compare two plain sets. Storage is watched from outside: the
 * statistics text gives slots and memory, and AllocationsOf counts the allocations made while an
 * action runs, which tells a copied table or segment from a shared one. The operation tests run
 * ModelOp beside ApplyOp on operands whose storage relation MakeOperands has arranged.
 */
#include "core/kbitset.h"
#include "core/kstring.h"
#include "support/scopedallocationhooks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

using Bits = std::set<int>;

// EXPECT is needed here because the ASSERT macros return without a value and compile only in void
// functions. A refused bit therefore fails the test, but the set built so far is still returned.
KBitSet MakeSet(const Bits& bits)
{
    KBitSet set;
    for (int bit : bits)
        EXPECT_TRUE(set.SetBit(bit));
    return set;
}

Bits BitsOf(const KBitSet& set)
{
    Bits bits;
    // The walk ends because FindNextSetBit gives a bit strictly after its argument, or -1 when
    // none is left. For {1, 3} it visits 1, then 3, then gets -1. A result equal to the argument
    // would loop forever.
    for (int bit = set.GetFirstSetBit(); bit >= 0; bit = set.FindNextSetBit(bit))
        bits.insert(bit);
    return bits;
}

// Both ends are included: Range(64, 95) is the 32 bits of unit 2, and Range(0, 2000, 200) is
// eleven bits. The step must be positive, and last + step must fit in an int, or the loop counter
// overflows.
Bits Range(int first, int last, int step = 1)
{
    Bits bits;
    for (int bit = first; bit <= last; bit += step)
        bits.insert(bit);
    return bits;
}

// The text is copied into a std::string before the local KString is destroyed, so the caller never
// holds a pointer into a dead buffer.
std::string Stats(const KBitSet& set)
{
    KString text;
    set.PrintStatistics(text);
    return text.Buffer();
}

// Builds what follows the address in the statistics text. The number printed as SegmentsCount is
// the slots of the table, which can be more than the segments in use, as the merge case in
// NearbyRunsShareOneSegment shows.
std::string StatsTail(int slots, int bits, int memory)
{
    return ", SegmentsCount:" + std::to_string(slots) + ", BitsCount:" + std::to_string(bits) +
           ", MemUsage:" + std::to_string(memory) + " bytes";
}

// Pointer text differs between platforms, so the expected address is formatted with %p at run time
// instead of being written into the tests.
std::string AddressOf(const KBitSet& set)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", static_cast<const void*>(&set));
    return text;
}

using zeltest::ScopedAllocationHooks;

// Reallocations count as well, so a segment or table that grows through realloc is not mistaken
// for one that needed no memory.
int HookCalls() { return ScopedAllocationHooks::MallocCalls() + ScopedAllocationHooks::ReallocCalls(); }

// The counters are read in the return expression, which is evaluated before the hooks are
// destroyed. The std::function argument is built before the hooks exist, so wrapping the lambda is
// not part of the count.
int AllocationsOf(const std::function<void()>& action)
{
    ScopedAllocationHooks hooks;
    action();
    return HookCalls();
}

// Reaches the protected segment operations.
class KBitSetProbe : public KBitSet
{
public:
    using KBitSet::CreateSegment;
};

} // namespace

TEST(KBitSet, QueriesAgreeWithModelOnSparseSets)
{
    // The cases cover the empty set, one bit, both sides of a unit border (31 and 32), a
    // completely full unit, bits far apart, and the two ends of the int range.
    const std::vector<Bits> cases = {
        {},
        {5},
        {0, 31, 32},
        Range(64, 95),
        {100, 100000, 3000000},
        {0, INT_MAX - 1, INT_MAX},
    };
    for (const Bits& model : cases) {
        SCOPED_TRACE(::testing::PrintToString(model));
        const KBitSet set = MakeSet(model);
        EXPECT_EQ(set.GetBitsCount(), static_cast<int>(model.size()));
        EXPECT_EQ(set.GetFirstSetBit(), model.empty() ? -1 : *model.begin());
        EXPECT_EQ(BitsOf(set), model);
        EXPECT_FALSE(set.GetBit(-1));
        EXPECT_FALSE(set.GetBit(INT_MIN));

        std::set<int> probes = {-5, -1, 0, 1, 40, 1000000, INT_MAX};
        // The neighbours of each set bit are probed too, where an off-by-one would show. INT_MAX
        // has no successor, so it is inserted again instead of overflowing; bit 0 adds the
        // negative probe -1.
        for (int bit : model)
            probes.insert({bit - 1, bit, bit < INT_MAX ? bit + 1 : bit});
        for (int probe : probes) {
            EXPECT_EQ(set.GetBit(probe), model.count(probe) == 1) << "bit " << probe;
            // upper_bound finds the first model bit strictly greater than the probe, which is the
            // contract FindNextSetBit is held to. For {0, 31, 32}, probe 31 gives 32, probe 32
            // gives -1, and the negative probe -5 gives 0.
            auto next = model.upper_bound(probe);
            EXPECT_EQ(set.FindNextSetBit(probe), next == model.end() ? -1 : *next) << "after " << probe;
        }
    }
}

// A refused bit must fail before any storage is touched: SetBit returns false, nothing is
// allocated and the old bits stay.
TEST(KBitSet, NegativeBitIsRefusedWithoutAllocating)
{
    KBitSet set = MakeSet({7});
    EXPECT_EQ(AllocationsOf([&] {
                  EXPECT_FALSE(set.SetBit(-1));
                  EXPECT_FALSE(set.SetBit(INT_MIN));
              }),
              0);
    EXPECT_EQ(BitsOf(set), Bits({7}));
}

TEST(KBitSet, NearbyRunsShareOneSegment)
{
    struct Case {
        std::vector<int> order;
        int slots;
        int memory; // 16 for the set, 16 + 8 per slot, 12 + 4 per unit of each segment
    };
    // Each memory sum can be traced from the units. Bits 0 and 100 lie in units 0 and 3, so one
    // segment of four units takes 12 + 16 bytes, the table 16 + 8 and the set 16, 68 in all. In
    // the last case bit 576 starts a second segment and bit 288 then joins the two into one of 19
    // units. The table keeps its two slots, which is why 32 bytes are still counted for it and
    // only one segment is.
    const Case cases[] = {
        {{0, 100}, 1, 16 + 24 + 12 + 4 * 4},
        {{100, 0}, 1, 16 + 24 + 12 + 4 * 4},
        {{0, 100000}, 2, 16 + 32 + 2 * 16},
        {{0, 9 * 32}, 1, 16 + 24 + 12 + 10 * 4},      // nine units apart: merged
        {{0, 10 * 32}, 2, 16 + 32 + 2 * 16},          // ten units apart: not merged
        {{0, 18 * 32, 9 * 32}, 2, 16 + 32 + 12 + 19 * 4}, // the middle bit joins both neighbours
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.order));
        KBitSet set;
        for (int bit : c.order)
            ASSERT_TRUE(set.SetBit(bit));
        const Bits model(c.order.begin(), c.order.end());
        EXPECT_EQ(BitsOf(set), model);
        EXPECT_EQ(Stats(set), "this:" + AddressOf(set) + StatsTail(c.slots, int(model.size()), c.memory));
    }
}

// Bits are printed lowest first, so {1, 3} starts with 0101 and zeros fill up the unit. Print
// appends to the text it is given, as the kept prefix shows, and an empty set still prints its
// braces with no bits between them.
TEST(KBitSet, PrintShowsEveryBitUpToTheLastSegment)
{
    const KBitSet example = MakeSet({1, 3});
    KString text;
    example.Print(text);
    EXPECT_EQ(std::string(text.Buffer()), "this:" + AddressOf(example) + StatsTail(1, 2, 56) + " {\n0101" +
                                              std::string(28, '0') + "\n}");

    const KBitSet empty;
    KString emptyText("prefix:");
    empty.Print(emptyText);
    EXPECT_EQ(std::string(emptyText.Buffer()), "prefix:this:" + AddressOf(empty) + StatsTail(0, 0, 16) + " {\n\n}");

    // Two segments with a gap of nine units between them, and a gap before the first.
    const Bits model = {40, 363};
    const KBitSet gapped = MakeSet(model);
    KString gappedText;
    gapped.Print(gappedText);
    std::string bits;
    // Bit 40 is in unit 1 and bit 363 in unit 11, so the print has to run to the end of unit 11,
    // 384 characters. Unit 0 and units 2 to 10 have no storage and must come out as zeros.
    for (int bit = 0; bit < 12 * 32; ++bit)
        bits += model.count(bit) ? '1' : '0';
    EXPECT_EQ(std::string(gappedText.Buffer()),
              "this:" + AddressOf(gapped) + StatsTail(2, 2, 16 + 32 + 2 * 16) + " {\n" + bits + "\n}");
}

TEST(KBitSet, PrintBitWalkHonoursStartEndAndValue)
{
    const Bits model = {1, 3, 40, 363}; // units 0-1 in one segment, unit 11 in another
    const KBitSet set = MakeSet(model);
    auto expected = [&](int from, int to, std::optional<bool> value) {
        std::string text;
        for (int bit = from; bit < to; ++bit) {
            const bool isSet = model.count(bit) == 1;
            if (!value || *value == isSet)
                text += isSet ? '1' : '0';
        }
        return text;
    };
    struct Case {
        std::optional<int> start, end;
        std::optional<bool> value;
        std::string want;
    };
    // An end bit stops the walk after the whole unit that holds it: end 200 is in unit 6, so
    // printing runs up to bit 224. Without an end the walk stops after the last segment. For 400
    // to 420 the end is in unit 13, so 48 zeros are printed. With the value false, start 0 and end
    // 3, unit 0 gives 30 zeros because bits 1 and 3 are skipped. A negative start counts as 0, and
    // a negative end prints nothing.
    const Case cases[] = {
        {{}, {}, {}, expected(0, 384, {})},
        {2, {}, {}, expected(2, 384, {})},
        {0, 5, {}, expected(0, 32, {})},      // whole unit holding the end bit
        {36, 40, {}, expected(36, 64, {})},
        {{}, {}, true, "1111"},
        {0, 3, false, std::string(30, '0')},
        {100, 200, {}, expected(100, 224, {})}, // starts in a gap
        {400, 420, {}, std::string(48, '0')},   // bounded walk past the last segment
        {-7, 0, {}, expected(0, 32, {})},
        {0, -1, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start " << c.start.value_or(-99) << " end " << c.end.value_or(-99));
        KString text;
        // An absent optional becomes a null pointer, which means no limit or no filter. It is a
        // different case from a pointer to 0, so the two must not be folded together.
        EXPECT_TRUE(set.ForEachBit_PrintBit(&text, c.start ? &*c.start : nullptr, c.end ? &*c.end : nullptr,
                                            c.value ? &*c.value : nullptr));
        EXPECT_EQ(std::string(text.Buffer()), c.want);
    }
    EXPECT_FALSE(set.ForEachBit_PrintBit(nullptr));
}

// A find walk returns false when it stops at a match and true when it runs to its end without one.
// The results are therefore compared with "the expected bit is negative", not with "a bit was
// found".
TEST(KBitSet, FindWalksStopAtTheFirstMatchingBit)
{
    const Bits model = [] {
        Bits bits = Range(0, 63);
        bits.insert({70, 1000});
        return bits;
    }();
    const KBitSet set = MakeSet(model);
    struct Case {
        std::optional<int> start, end;
        int firstUnset;
        int nextSet;
    };
    // Start bits are inclusive here, unlike in FindNextSetBit: starting at 70 finds 70. Unstored
    // bits count as unset, so start 5000, far past the last segment, gives 5000 itself as the
    // first unset bit. Bits 0 to 63 are all set, so a walk ending at 63 finds no unset bit and
    // must report -1.
    const Case cases[] = {
        {{}, {}, 64, 0},
        {10, {}, 64, 10},
        {64, {}, 64, 70},
        {70, {}, 71, 70},
        {0, 63, -1, 0},      // both full units and nothing past them
        {990, {}, 990, 1000},
        {1000, {}, 1001, 1000},
        {1001, {}, 1001, -1},
        {1001, 1100, 1001, -1},
        {5000, {}, 5000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start " << c.start.value_or(-99) << " end " << c.end.value_or(-99));
        const int* start = c.start ? &*c.start : nullptr;
        const int* end = c.end ? &*c.end : nullptr;
        // The value 123 is no expected answer, so it shows whether the walk wrote its result. A
        // walk without a match has to write -1 and not leave the variable alone.
        int unset = 123;
        EXPECT_EQ(set.ForEachBit_FindFirstUnsetBit(&unset, start, end), c.firstUnset < 0);
        EXPECT_EQ(unset, c.firstUnset);
        int next = 123;
        EXPECT_EQ(set.ForEachBit_FindNextSetBit(next, nullptr, start, end), c.nextSet < 0);
        EXPECT_EQ(next, c.nextSet);
    }
    int unset = 123;
    EXPECT_FALSE(KBitSet().ForEachBit_FindFirstUnsetBit(&unset));
    EXPECT_EQ(unset, 0);
    EXPECT_FALSE(set.ForEachBit_FindFirstUnsetBit(nullptr));
}

// Setting bit 3, which is already set, must not separate the sharer. Bit 5 is a real change, so
// the sharer copies the table and its segment. That also leaves the original as the only user of
// the old storage, and neither set needs to copy for later bits in the same unit.
TEST(KBitSet, SharedTableIsCopiedOnlyWhenABitChanges)
{
    KBitSet original = MakeSet({1, 3});
    KBitSet sharer(original);
    EXPECT_EQ(AllocationsOf([&] { EXPECT_TRUE(sharer.SetBit(3)); }), 0);
    EXPECT_EQ(AllocationsOf([&] { EXPECT_TRUE(sharer.SetBit(5)); }), 2); // the table and its one segment
    EXPECT_EQ(BitsOf(original), Bits({1, 3}));
    EXPECT_EQ(BitsOf(sharer), Bits({1, 3, 5}));
    // Both are sole owners again.
    EXPECT_EQ(AllocationsOf([&] {
                  EXPECT_TRUE(original.SetBit(7));
                  EXPECT_TRUE(sharer.SetBit(9));
              }),
              0);
    EXPECT_EQ(BitsOf(original), Bits({1, 3, 7}));
    EXPECT_EQ(BitsOf(sharer), Bits({1, 3, 5, 9}));
}

// Sharing works on two levels, the table and the segments in it. After the first write each set
// has its own table, but both tables still refer to the high segment. Writing that segment through
// one set copies it once and leaves the other as sole owner. Bits 100000 to 100002 are all in unit
// 3125, so no allocation comes from growth.
TEST(KBitSet, SegmentsStaySharedUntilWritten)
{
    KBitSet first = MakeSet({0, 100000});
    KBitSet second;
    second = first;
    EXPECT_EQ(AllocationsOf([&] { second.SetBit(1); }), 2);      // table and the low segment
    EXPECT_EQ(AllocationsOf([&] { first.SetBit(100001); }), 1);  // the high segment, still shared
    EXPECT_EQ(AllocationsOf([&] { second.SetBit(100002); }), 0); // now second's alone
    EXPECT_EQ(BitsOf(first), Bits({0, 100000, 100001}));
    EXPECT_EQ(BitsOf(second), Bits({0, 1, 100000, 100002}));
}

// Moving, assigning over, clearing, self-assignment and destruction must each give back exactly
// the references they held. One reference too many would show as an allocation in the final write
// to owner; one too few could free storage that owner still uses.
TEST(KBitSet, ReleasedSharersDropTheirReference)
{
    KBitSet owner = MakeSet({2, 4});
    {
        KBitSet copy(owner);
        KBitSet moved(std::move(copy));
        EXPECT_EQ(copy.GetBitsCount(), 0);
        EXPECT_EQ(copy.GetFirstSetBit(), -1);
        EXPECT_EQ(BitsOf(moved), Bits({2, 4}));
        KBitSet assigned = MakeSet({50});
        assigned = std::move(moved);
        EXPECT_EQ(BitsOf(assigned), Bits({2, 4}));
        KBitSet cleared(owner);
        cleared.Clear();
        EXPECT_EQ(BitsOf(cleared), Bits());
        EXPECT_EQ(BitsOf(owner), Bits({2, 4}));
        // Assigning through the reference makes source and target the same object. The bits must
        // survive, so the assignment must not drop its storage before it has taken it over.
        const KBitSet& alias = assigned;
        assigned = alias;
        EXPECT_EQ(BitsOf(assigned), Bits({2, 4}));
    }
    // No sharer is left: writing copies nothing.
    EXPECT_EQ(AllocationsOf([&] { owner.SetBit(6); }), 0);
    EXPECT_EQ(BitsOf(owner), Bits({2, 4, 6}));
}

namespace {

enum class Relation { Distinct, SameObject, SharedTable, SharedSegments };

struct OpCase {
    const char* name;
    Bits a;
    Bits b;
    Relation relation;
};

// The first loop decides which bits of a stay, the second adds bits found only in b. In the
// condition, eAnd keeps bits that are in b, eOr keeps all, and eAndNot and eXor keep those not in
// b. For {1, 2, 3} and {2, 3, 4} the results are {2, 3} for and, {1} for and-not, {1, 2, 3, 4} for
// or, and {1, 4} for xor.
Bits ModelOp(KBitSet::kBitwiseOperation operation, const Bits& a, const Bits& b)
{
    Bits result;
    for (int bit : a) {
        const bool inB = b.count(bit) == 1;
        if (operation == KBitSet::eAnd ? inB : operation == KBitSet::eOr || !inB)
            result.insert(bit);
    }
    if (operation == KBitSet::eOr || operation == KBitSet::eXor)
        for (int bit : b)
            if (!a.count(bit))
                result.insert(bit);
    return result;
}

// Builds the operands with the storage relation the case asks for.
void MakeOperands(const OpCase& c, KBitSet& a, KBitSet& b)
{
    a = MakeSet(c.a);
    switch (c.relation) {
    case Relation::Distinct:
        b = MakeSet(c.b);
        break;
    // b is left untouched here; the caller has to pass a as both operands.
    case Relation::SameObject:
        break;
    case Relation::SharedTable:
        b = a;
        break;
    // b starts as a copy of a and then gets its own bits, so it ends up with the union of both
    // lists, not with c.b alone. Segments that the new bits do not reach remain shared with a.
    case Relation::SharedSegments:
        b = a;
        for (int bit : c.b)
            b.SetBit(bit);
        break;
    }
}

const KBitSet::kBitwiseOperation kOperations[] = {KBitSet::eAnd, KBitSet::eAndNot, KBitSet::eOr, KBitSet::eXor};

std::vector<OpCase> OperationCases()
{
    Bits spread = Range(0, 2000, 200); // one segment over units 0 to 62
    Bits mixed = Range(0, 63);
    mixed.insert({99, 4096, 4100, 70000});
    return {
        {"both empty", {}, {}, Relation::Distinct},
        {"receiver empty", {}, {1, 500}, Relation::Distinct},
        {"other empty", {1, 500}, {}, Relation::Distinct},
        {"self", {1, 2, 700}, {1, 2, 700}, Relation::SameObject},
        {"shared table", {1, 2, 700}, {1, 2, 700}, Relation::SharedTable},
        {"shared segments", {1, 2, 700, 90000}, {3, 95000, 200000}, Relation::SharedSegments},
        {"same unit", {1, 2, 3}, {2, 3, 4}, Relation::Distinct},
        {"far apart", {1, 5000}, {100000}, Relation::Distinct},
        {"other spans several segments", {0, 1000, 2000, 2001}, spread, Relation::Distinct},
        {"receiver spans several segments", spread, {0, 1000, 2000, 2001}, Relation::Distinct},
        {"full units", Range(0, 63), Range(0, 31), Relation::Distinct},
        {"mixed", mixed, {5, 63, 64, 99, 4097, 69999, 70000, 300000}, Relation::Distinct},
        {"top of the range", {0, INT_MAX - 40, INT_MAX}, {INT_MAX, INT_MAX - 1}, Relation::Distinct},
    };
}

void CheckOperation(KBitSet::kBitwiseOperation operation, const OpCase& c)
{
    SCOPED_TRACE(::testing::Message() << c.name << ", operation " << operation);
    KBitSet a;
    KBitSet b;
    MakeOperands(c, a, b);
    const KBitSet& other = c.relation == Relation::SameObject ? a : b;
    // The models are read from the finished operands because with SharedSegments b holds more than
    // c.b lists. They must be taken before ApplyOp, which overwrites a.
    const Bits modelA = BitsOf(a);
    const Bits modelB = BitsOf(other);
    const Bits want = ModelOp(operation, modelA, modelB);

    ASSERT_TRUE(a.ApplyOp(operation, other));
    EXPECT_EQ(BitsOf(a), want);
    EXPECT_EQ(a.GetBitsCount(), static_cast<int>(want.size()));
    for (int bit : modelA)
        EXPECT_EQ(a.GetBit(bit), want.count(bit) == 1) << "bit " << bit;
    // With SameObject, modelB describes a while b was never filled, so comparing them would fail.
    // In the other relations b may share storage with a, and this check catches a write that leaks
    // through.
    if (c.relation != Relation::SameObject) {
        EXPECT_EQ(BitsOf(b), modelB);
    }
}

} // namespace

TEST(KBitSet, ApplyOpMatchesSetModel)
{
    for (const OpCase& c : OperationCases())
        for (KBitSet::kBitwiseOperation operation : kOperations)
            CheckOperation(operation, c);
}

TEST(KBitSet, ApplyOpMatchesSetModelOnRandomClusters)
{
    // The fixed seed repeats the same engine output on each run. The distributions may differ
    // between standard libraries, so a failing round can be reproduced only with the same library.
    std::mt19937 random(20120);
    auto randomBits = [&] {
        Bits bits;
        const int clusters = std::uniform_int_distribution<int>(0, 6)(random);
        for (int i = 0; i < clusters; ++i) {
            const int centre = std::uniform_int_distribution<int>(0, 20000)(random);
            const int count = std::uniform_int_distribution<int>(1, 40)(random);
            for (int k = 0; k < count; ++k)
                bits.insert(centre + std::uniform_int_distribution<int>(0, 700)(random));
        }
        return bits;
    };
    for (int round = 0; round < 150; ++round) {
        const OpCase c = {"random", randomBits(), randomBits(),
                          round % 3 == 0 ? Relation::SharedSegments : Relation::Distinct};
        for (KBitSet::kBitwiseOperation operation : kOperations)
            CheckOperation(operation, c);
    }
}

TEST(KBitSet, UnknownOperationIsRefused)
{
    KBitSet a = MakeSet({1});
    const KBitSet b = MakeSet({2});
    EXPECT_FALSE(a.ApplyOp(static_cast<KBitSet::kBitwiseOperation>(4), b));
    EXPECT_EQ(BitsOf(a), Bits({1}));
}

// A shared receiver must notice that the result equals what it already holds and skip the copy.
// Bit 5 of the disjoint operand lies in the same unit as bits 1 and 2, so comparing unit ranges is
// not enough; the bits themselves have to be looked at.
TEST(KBitSet, OperationThatChangesNothingCopiesNothing)
{
    const KBitSet receiver = MakeSet({1, 2, 700, 90000});
    const KBitSet subset = MakeSet({1, 700});
    const KBitSet superset = MakeSet({1, 2, 3, 700, 90000, 100000});
    const KBitSet disjoint = MakeSet({5, 5000});
    const std::pair<KBitSet::kBitwiseOperation, const KBitSet*> cases[] = {
        {KBitSet::eOr, &subset}, {KBitSet::eAnd, &superset}, {KBitSet::eAndNot, &disjoint}};
    for (const auto& [operation, operand] : cases) {
        SCOPED_TRACE(::testing::Message() << "operation " << operation);
        KBitSet sharer(receiver);
        EXPECT_EQ(AllocationsOf([&] { EXPECT_TRUE(sharer.ApplyOp(operation, *operand)); }), 0);
        EXPECT_EQ(BitsOf(sharer), BitsOf(receiver));
    }
}

// An operation that runs out of memory must return false and leave the receiver as it was,
// wherever in its work the allocation fails. The loop fails allocation 0, then 1, and so on, until
// the action finishes without reaching the failing one.
TEST(KBitSet, FailedAllocationLeavesBitsUnchanged)
{
    struct Case {
        const char* name;
        Bits a;
        Bits b;
        bool shareFirst; // a starts as a sharer of b's storage plus its own bits
        std::function<bool(KBitSet&, const KBitSet&)> action;
        std::function<Bits(const Bits&, const Bits&)> model;
    };
    auto setBit = [](int bit) {
        return std::make_pair([bit](KBitSet& a, const KBitSet&) { return a.SetBit(bit); },
                              [bit](const Bits& a, const Bits&) {
                                  Bits result = a;
                                  result.insert(bit);
                                  return result;
                              });
    };
    auto applyOp = [](KBitSet::kBitwiseOperation operation) {
        return std::make_pair([operation](KBitSet& a, const KBitSet& b) { return a.ApplyOp(operation, b); },
                              [operation](const Bits& a, const Bits& b) { return ModelOp(operation, a, b); });
    };
    const auto growTable = setBit(100000);
    const auto merge = setBit(9 * 32);
    const auto orOp = applyOp(KBitSet::eOr);
    const auto xorOp = applyOp(KBitSet::eXor);
    const auto andOp = applyOp(KBitSet::eAnd);
    const auto andNotOp = applyOp(KBitSet::eAndNot);
    const Case cases[] = {
        {"new segment", {0}, {}, false, growTable.first, growTable.second},
        {"merge in shared table", {}, {0, 18 * 32}, true, merge.first, merge.second},
        {"or", {0, 700, 5000, 90000}, {1, 300, 710, 2000, 5001, 60000}, false, orOp.first, orOp.second},
        {"xor shared", {7, 700, 5000}, {1, 300, 700, 2000, 5001, 60000}, true, xorOp.first, xorOp.second},
        {"and shared", {7, 700, 5000, 60000}, {1, 300, 700, 5000, 70000}, true, andOp.first, andOp.second},
        {"and not shared", {7, 700, 5000}, {1, 700, 5000, 70000}, true, andNotOp.first, andNotOp.second},
    };
    for (const Case& c : cases) {
        bool succeeded = false;
        // The limit of 64 only ends the loop if an action never succeeds; the check after the loop
        // then reports it. Both operands are rebuilt on each pass, since a successful action
        // changes a.
        for (int failAt = 0; !succeeded && failAt < 64; ++failAt) {
            SCOPED_TRACE(::testing::Message() << c.name << ", failing allocation " << failAt);
            const KBitSet b = MakeSet(c.b);
            KBitSet a;
            if (c.shareFirst) {
                a = b;
                for (int bit : c.a)
                    a.SetBit(bit);
            } else {
                a = MakeSet(c.a);
            }
            const Bits modelA = BitsOf(a);
            const Bits modelB = BitsOf(b);
            bool result;
            bool failed;
            {
                ScopedAllocationHooks hooks(failAt);
                result = c.action(a, b);
                // Allocations are numbered from 0, so the failing one was reached when more than
                // failAt calls were made. With failAt 2, three calls mean that the third failed.
                failed = HookCalls() > failAt;
            }
            EXPECT_EQ(result, !failed);
            EXPECT_EQ(BitsOf(a), failed ? modelA : c.model(modelA, modelB));
            EXPECT_EQ(a.GetBitsCount(), static_cast<int>(BitsOf(a).size()));
            EXPECT_EQ(BitsOf(b), modelB);
            succeeded = !failed;
        }
        EXPECT_TRUE(succeeded) << c.name;
    }
}

TEST(KBitSet, FilledSegmentHoldsAllOnes)
{
    KBitSetProbe set;
    // A KXRange is a first unit and a count: units 2, 3 and 4 hold bits 64 to 159, which makes 96
    // set bits.
    ASSERT_NE(set.CreateSegment(KBitSet::KXRange(2, 3), true), nullptr);
    EXPECT_EQ(set.GetBitsCount(), 96);
    EXPECT_EQ(set.GetFirstSetBit(), 64);
    EXPECT_FALSE(set.GetBit(63));
    EXPECT_TRUE(set.GetBit(159));
    EXPECT_FALSE(set.GetBit(160));

    // Growing keeps the units the old and new runs share, at their places.
    KBitSet::KBitSegment segment;
    ASSERT_TRUE(segment.Resize(KBitSet::KXRange(5, 1), true));
    // The new run covers units 3 to 6, so the old unit 5 moves from index 0 to index 2. The fill
    // flag applies to added units only: the three new ones are zero while unit 5 keeps its ones.
    ASSERT_TRUE(segment.Resize(KBitSet::KXRange(3, 4), false));
    EXPECT_EQ(segment.GetRange(), KBitSet::KXRange(3, 4));
    const uint32_t* units = segment.GetUnits();
    EXPECT_EQ(std::vector<uint32_t>(units, units + 4), (std::vector<uint32_t>{0, 0, 0xFFFFFFFFu, 0}));
    EXPECT_FALSE(segment.Resize(KBitSet::KXRange(-1, 2), false));
    EXPECT_FALSE(segment.Resize(KBitSet::KXRange(0, 0), false));
    EXPECT_EQ(segment.GetRange(), KBitSet::KXRange(3, 4));
    segment.DestroyInternal();
    EXPECT_FALSE(segment.IsUsed());
}

TEST(KBitSet, RangeOperations)
{
    using R = KBitSet::KXRange;
    struct Case {
        R left, right;
        bool contains, intersects;
        R intersection, hull;
    };
    // Ranges that share nothing intersect in an empty range placed at the larger first unit, such
    // as (4, 0). Touching is not sharing: 0 to 3 and 4 to 5 do not intersect. The union is the
    // hull and includes any gap, so units 9 and 0 give (0, 10).
    const Case cases[] = {
        {R(0, 10), R(2, 3), true, true, R(2, 3), R(0, 10)},
        {R(2, 3), R(0, 10), false, true, R(2, 3), R(0, 10)},
        {R(0, 4), R(3, 4), false, true, R(3, 1), R(0, 7)},
        {R(0, 4), R(4, 2), false, false, R(4, 0), R(0, 6)},
        {R(5, 2), R(5, 2), true, true, R(5, 2), R(5, 2)},
        {R(9, 1), R(0, 1), false, false, R(9, 0), R(0, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.left.mFirst << "+" << c.left.mCount << " vs " << c.right.mFirst
                                          << "+" << c.right.mCount);
        EXPECT_EQ(c.left.Contains(c.right), c.contains);
        EXPECT_EQ(c.left.Intersects(c.right), c.intersects);
        EXPECT_EQ(c.left.Intersection(c.right), c.intersection);
        EXPECT_EQ(c.left.Union(c.right), c.hull);
    }
    EXPECT_EQ(R(3, 5).GetLast(), 7);
    // Ranges are ordered by first unit, and the count decides only between equal firsts. That is
    // why (1, 9) comes before (2, 1).
    EXPECT_TRUE(R(1, 9) < R(2, 1));
    EXPECT_TRUE(R(2, 1) < R(2, 3));
    EXPECT_FALSE(R(2, 3) < R(2, 3));
}
