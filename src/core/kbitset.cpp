/*
 * Implements a sparse bit set that stores just the stretches of units in use and reads everything
 * else as 0. A set points to a reference-counted table whose slots point to reference-counted
 * segments, sorted by first unit and not overlapping. Copying a set shares its table; a write
 * first makes the table its own, then the segment. Single-bit writes find or grow a segment
 * through FindOrCreateSegment, while ApplyOp sweeps two sets side by side in ForEachSegmentPair.
 * Searches and printing go through WalkBits. mBitsCount caches the number of set bits, with -1 for
 * unknown.
 */
#include "core/kbitset.h"

#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

namespace zelsdk_2012_0 {

// Layouts of the two heap blocks: a header, then the units or the slots.
struct KBitSet::KSegmentData
{
    // Counted in units, not bits, like each KXRange in this code.
    int32_t mFirst;
    int32_t mCount;
    // Number of tables whose slots point to this block; above 1 the units must not be written.
    int32_t mRefCount;
};

struct KBitSet::KSegmentTable
{
    int32_t mZero;
    int32_t mSlotCount;
    // Number of KBitSet objects sharing this table.
    int32_t mRefCount;
    // Brings the header to 16 bytes, which keeps the slot pointers behind it aligned to 8.
    int32_t mReserved;
};

namespace {

constexpr int kUnitBits = 1 << KBitSet::sUnitPowerOf2;
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr int64_t kNoLimit = INT64_MAX;
// Runs within this many units of a new run are merged into one segment.
constexpr int kMergeDistance = (256 >> KBitSet::sUnitPowerOf2) + 1;
// With 32-bit units this is 2 + 1 = 3, and kMergeDistance is 8 + 1 = 9.
constexpr int kMinWidenedCount = (64 >> KBitSet::sUnitPowerOf2) + 1;

// The three integers are the header, so SegmentBytes(0) is also the offset of the first unit. Two
// units take 12 + 8 = 20 bytes.
size_t SegmentBytes(int32_t unitCount)
{
    return sizeof(int32_t) * 3 + sizeof(uint32_t) * static_cast<size_t>(unitCount);
}

size_t TableBytes(int32_t slotCount)
{
    return sizeof(int32_t) * 4 + sizeof(KBitSet::KBitSegment) * static_cast<size_t>(slotCount);
}

int64_t FirstBitOfUnit(int64_t unit) { return unit << KBitSet::sUnitPowerOf2; }

// For left 1100 and right 1010 the results are: eAnd 1000, eAndNot 0100, eOr 1110, eXor 0110.
uint32_t Combine(KBitSet::kBitwiseOperation operation, uint32_t left, uint32_t right)
{
    switch (operation) {
    case KBitSet::eAnd: return left & right;
    case KBitSet::eAndNot: return left & ~right;
    case KBitSet::eOr: return left | right;
    case KBitSet::eXor: return left ^ right;
    }
    return left;
}

bool VisitZeros(bool (*visit)(void*, int, bool), void* data, int64_t from, int64_t to)
{
    for (int64_t bit = from; bit < to; ++bit)
        if (!visit(data, static_cast<int>(bit), false))
            return false;
    return true;
}

// Visits the bits [from, to) of a segment; to lies on a unit boundary.
bool VisitSegmentBits(const KBitSet::KBitSegment& segment, bool (*visit)(void*, int, bool), void* data,
                      int64_t from, int64_t to, bool visitZeros, bool visitOnes)
{
    const int32_t first = segment.GetRange().mFirst;
    const uint32_t* units = segment.GetUnits();
    for (int64_t unit = from >> KBitSet::sUnitPowerOf2; FirstBitOfUnit(unit) < to; ++unit) {
        const uint32_t word = units[unit - first];
        // A set candidate bit marks a position to visit, whatever its value. For a word ending in
        // 0110, visiting ones alone leaves positions 1 and 2.
        uint32_t candidates = (visitZeros ? ~word : 0u) | (visitOnes ? word : 0u);
        const int64_t unitStart = FirstBitOfUnit(unit);
        // Applies to the first unit alone, and drops the positions before from; the shift
        // therefore stays below the width of a unit.
        if (from > unitStart)
            candidates &= kAllOnes << (from - unitStart);
        while (candidates) {
            const int position = __builtin_ctz(candidates);
            // Clears the lowest set bit, so positions come out in ascending order.
            candidates &= candidates - 1;
            if (!visit(data, static_cast<int>(unitStart + position), (word >> position) & 1u))
                return false;
        }
    }
    return true;
}

// Returning false ends the walk, so for the searches a false from WalkBits means that a bit was
// found.
bool StoreFirstBit(void* data, int bit, bool)
{
    *static_cast<int*>(data) = bit;
    return false;
}

bool StoreFirstZero(void* data, int bit, bool value)
{
    if (value)
        return true;
    *static_cast<int*>(data) = bit;
    return false;
}

bool AppendBit(void* data, int bit, bool value)
{
    *static_cast<KString*>(data) += value ? '1' : '0';
    return true;
}

void AppendNumber(KString& text, int64_t value)
{
    // The longest 64-bit value has 19 digits and a sign. to_chars writes no terminator, so the
    // length comes from result.ptr.
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    text.Append(buffer, static_cast<size_t>(result.ptr - buffer));
}

} // namespace

// ---- KXRange ----

bool KBitSet::KXRange::operator<(const KXRange& other) const
{
    return mFirst != other.mFirst ? mFirst < other.mFirst : mCount < other.mCount;
}

bool KBitSet::KXRange::Contains(const KXRange& other) const
{
    return other.mFirst >= mFirst && other.GetEnd() <= GetEnd();
}

bool KBitSet::KXRange::Intersects(const KXRange& other) const
{
    return !Intersection(other).IsEmpty();
}

KBitSet::KXRange KBitSet::KXRange::Intersection(const KXRange& other) const
{
    // Units 2 to 6 and 5 to 8 give first 5 and end min(7, 9) = 7, a count of 2. Ranges that do not
    // meet give a count of 0.
    const int32_t first = std::max(mFirst, other.mFirst);
    const int64_t end = std::min(GetEnd(), other.GetEnd());
    return KXRange(first, end > first ? static_cast<int32_t>(end - first) : 0);
}

KBitSet::KXRange KBitSet::KXRange::Union(const KXRange& other) const
{
    // An empty range must not stretch the result with its mFirst. Otherwise the union also spans
    // the gap: units 0 to 1 with unit 5 give first 0, count 6.
    if (other.IsEmpty())
        return *this;
    if (IsEmpty())
        return other;
    const int32_t first = std::min(mFirst, other.mFirst);
    const int64_t end = std::max(GetEnd(), other.GetEnd());
    return KXRange(first, static_cast<int32_t>(std::min<int64_t>(end - first, INT32_MAX)));
}

// ---- KBitSegment ----

KBitSet::KXRange KBitSet::KBitSegment::GetRange() const
{
    return mData ? KXRange(mData->mFirst, mData->mCount) : KXRange();
}

int KBitSet::KBitSegment::GetRefCount() const { return mData ? mData->mRefCount : 0; }

const uint32_t* KBitSet::KBitSegment::GetUnits() const
{
    return mData ? reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(mData) + SegmentBytes(0))
                 : nullptr;
}

// The block must have a reference count of 1 before a write through this pointer, or other tables
// would see the change. Callers get that from Resize or CopyOnWrite.
uint32_t* KBitSet::KBitSegment::Units() { return const_cast<uint32_t*>(GetUnits()); }

void KBitSet::KBitSegment::AddReference() { ++mData->mRefCount; }

// Builds a new block for run, copies the units both ranges share and sets the others to the fill
// value. The old block is given up last, so a failed allocation leaves the segment unchanged and
// other holders keep their data. It also serves as the first allocation of an empty segment.
bool KBitSet::KBitSegment::Resize(const KXRange& run, bool fill)
{
    if (run.mFirst < 0 || run.IsEmpty())
        return false;
    auto* block = static_cast<KSegmentData*>(ZelSdkMalloc(SegmentBytes(run.mCount)));
    if (!block)
        return false;
    block->mFirst = run.mFirst;
    block->mCount = run.mCount;
    block->mRefCount = 1;
    KBitSegment resized;
    resized.mData = block;
    uint32_t* units = resized.Units();
    std::fill(units, units + run.mCount, fill ? kAllOnes : 0u);
    // Growing units 4 to 5 to the run 2 to 7 gives the common range 4 to 5, copied to offset 4 - 2
    // = 2 in the new block.
    const KXRange common = GetRange().Intersection(run);
    if (!common.IsEmpty())
        std::copy_n(GetUnits() + (common.mFirst - mData->mFirst), common.mCount,
                    units + (common.mFirst - run.mFirst));
    DestroyInternal();
    mData = block;
    return true;
}

bool KBitSet::KBitSegment::CopyOnWrite()
{
    if (!mData || mData->mRefCount <= 1)
        return true;
    const size_t bytes = SegmentBytes(mData->mCount);
    auto* copy = static_cast<KSegmentData*>(ZelSdkMalloc(bytes));
    if (!copy)
        return false;
    std::memcpy(copy, mData, bytes);
    // memcpy brought the old count along; the copy has one holder, and the original loses one.
    copy->mRefCount = 1;
    --mData->mRefCount;
    mData = copy;
    return true;
}

void KBitSet::KBitSegment::DestroyInternal()
{
    if (!mData)
        return;
    if (--mData->mRefCount == 0)
        ZelSdkFree(mData);
    mData = nullptr;
}

// ---- KBitSet: life cycle ----

KBitSet::KBitSet() : mTable(nullptr), mBitsCount(-1) {}

// Takes constant time: the segments' own counts stay as they are, since there is still a single
// table pointing to them.
KBitSet::KBitSet(const KBitSet& other) : mTable(other.mTable), mBitsCount(other.mBitsCount)
{
    if (mTable)
        ++mTable->mRefCount;
}

KBitSet::KBitSet(KBitSet&& other) noexcept
    : mTable(std::exchange(other.mTable, nullptr)), mBitsCount(std::exchange(other.mBitsCount, -1))
{
}

KBitSet& KBitSet::operator=(const KBitSet& other)
{
    // The new table's count goes up before the old one is released. Sets that already share a
    // table, self-assignment included, need nothing but the cached count.
    if (mTable != other.mTable) {
        if (other.mTable)
            ++other.mTable->mRefCount;
        DestroyInternal();
        mTable = other.mTable;
    }
    mBitsCount = other.mBitsCount;
    return *this;
}

KBitSet& KBitSet::operator=(KBitSet&& other) noexcept
{
    if (this != &other) {
        DestroyInternal();
        mTable = std::exchange(other.mTable, nullptr);
        mBitsCount = std::exchange(other.mBitsCount, -1);
    }
    return *this;
}

KBitSet::~KBitSet() { DestroyInternal(); }

void KBitSet::DestroyInternal()
{
    if (!mTable)
        return;
    // The last set to leave the table drops one reference on each segment; a segment that another
    // table also holds survives.
    if (--mTable->mRefCount == 0) {
        KBitSegment* slots = Slots();
        for (int i = 0, used = GetUsedCount(); i < used; ++i)
            slots[i].DestroyInternal();
        ZelSdkFree(mTable);
    }
    mTable = nullptr;
}

void KBitSet::Clear()
{
    mBitsCount = -1;
    DestroyInternal();
}

// ---- KBitSet: table ----

KBitSet::KBitSegment* KBitSet::Slots() const
{
    return mTable ? reinterpret_cast<KBitSegment*>(reinterpret_cast<char*>(mTable) + TableBytes(0)) : nullptr;
}

int KBitSet::GetSlotCount() const { return mTable ? mTable->mSlotCount : 0; }

int KBitSet::GetUsedCount() const
{
    // Used slots come first, unused ones are null and last.
    KBitSegment* slots = Slots();
    // The number of used slots is not stored: a binary search finds the first null slot, so each
    // insertion and removal must keep the used slots together at the front.
    const int count = GetSlotCount();
    return static_cast<int>(
        std::partition_point(slots, slots + count, [](const KBitSegment& slot) { return slot.IsUsed(); }) - slots);
}

bool KBitSet::IsTableShared() const { return mTable && mTable->mRefCount > 1; }

// Gives this set its own table but leaves the segments shared: both tables now point to them,
// hence the AddReference calls. Slot pointers taken earlier still point into the old table, so
// callers carry an index across this call.
bool KBitSet::CopyOnWrite()
{
    if (!IsTableShared())
        return true;
    const size_t bytes = TableBytes(mTable->mSlotCount);
    auto* copy = static_cast<KSegmentTable*>(ZelSdkMalloc(bytes));
    if (!copy)
        return false;
    std::memcpy(copy, mTable, bytes);
    --mTable->mRefCount;
    copy->mZero = 0;
    copy->mRefCount = 1;
    mTable = copy;
    KBitSegment* slots = Slots();
    for (int i = 0, used = GetUsedCount(); i < used; ++i)
        slots[i].AddReference();
    return true;
}

// Doubles the slots: 1, 2, 4 and so on. The block may move, so the table must belong to this set
// alone, and slot pointers have to be fetched again afterwards.
bool KBitSet::GrowTable()
{
    const int32_t oldCount = GetSlotCount();
    if (oldCount > INT32_MAX / 2)
        return false;
    const int32_t newCount = oldCount ? oldCount * 2 : 1;
    auto* table = static_cast<KSegmentTable*>(ZelSdkRealloc(mTable, TableBytes(newCount)));
    if (!table)
        return false;
    // A first table has no earlier header to carry over, so its fields are set here.
    if (!mTable) {
        table->mZero = 0;
        table->mRefCount = 1;
        table->mReserved = 0;
    }
    table->mSlotCount = newCount;
    mTable = table;
    KBitSegment* slots = Slots();
    // The added slots must be null, because GetUsedCount takes the first null slot as the end.
    for (int32_t i = oldCount; i < newCount; ++i)
        new (&slots[i]) KBitSegment();
    return true;
}

// Returns the last segment that starts at or before unit, or null if there is none. The unit may
// still lie beyond its end: with segments 2 to 4 and 10 to 12, unit 7 gives the first one, so
// callers check the range.
KBitSet::KBitSegment* KBitSet::FindSegmentAtOrBefore(int32_t unit) const
{
    KBitSegment* slots = Slots();
    KBitSegment* after = std::upper_bound(slots, slots + GetUsedCount(), unit,
                                          [](int32_t value, const KBitSegment& slot) {
                                              return value < slot.GetRange().mFirst;
                                          });
    return after == slots ? nullptr : after - 1;
}

// Inserts a segment for run in sorted place. The run must not overlap an existing segment;
// FindOrCreateSegment merges such neighbours before it gets here.
KBitSet::KBitSegment* KBitSet::CreateSegment(const KXRange& run, bool fill)
{
    if (run.mFirst < 0 || run.IsEmpty() || !CopyOnWrite())
        return nullptr;
    const int used = GetUsedCount();
    if (used == GetSlotCount() && !GrowTable())
        return nullptr;
    KBitSegment fresh;
    // Done before any slot moves, so a failure leaves the order of the table intact.
    if (!fresh.Resize(run, fill))
        return nullptr;
    KBitSegment* slots = Slots();
    KBitSegment* position = std::lower_bound(slots, slots + used, run.mFirst,
                                             [](const KBitSegment& slot, int32_t value) {
                                                 return slot.GetRange().mFirst < value;
                                             });
    // Copying backwards is needed because the source and the destination overlap by all but one
    // slot.
    std::copy_backward(position, slots + used, slots + used + 1);
    *position = fresh;
    return position;
}

bool KBitSet::RemoveSegment(KBitSegment* segment)
{
    const int used = GetUsedCount();
    // std::less orders pointers even when they do not belong to the same array, which the built-in
    // < does not promise.
    std::less<const KBitSegment*> before;
    if (!segment || before(segment, Slots()) || !before(segment, Slots() + used))
        return false;
    // The index outlives CopyOnWrite, which may replace the table that segment points into.
    const ptrdiff_t index = segment - Slots();
    if (!CopyOnWrite())
        return false;
    KBitSegment* slots = Slots();
    slots[index].DestroyInternal();
    std::copy(slots + index + 1, slots + used, slots + index);
    // The last slot still repeats the pointer moved down from it. It is nulled without a release,
    // as no extra reference was counted.
    slots[used - 1] = KBitSegment();
    return true;
}

// Without a target, segment becomes the target and grows to take in run. With one, segment's bits
// are merged into target and its slot is removed. Both the table and the slot positions may
// change, so target is passed by reference and updated.
bool KBitSet::GuarantySegmentGrow(const KXRange& run, KBitSegment* segment, KBitSegment*& target)
{
    if (!segment)
        return false;
    // With the table our own, removing a segment below cannot fail half-way.
    if (IsTableShared()) {
        const ptrdiff_t segmentIndex = segment - Slots();
        const ptrdiff_t targetIndex = target ? target - Slots() : -1;
        if (!CopyOnWrite())
            return false;
        segment = Slots() + segmentIndex;
        if (target)
            target = Slots() + targetIndex;
    }
    if (!target)
        target = segment;
    // For run 12 and a segment of 4 to 7, the first call grows it to 4 to 12. A second call with
    // segment 14 to 15 then makes it 4 to 15.
    const KXRange wanted = (target == segment ? run : target->GetRange()).Union(segment->GetRange());
    if (!target->GetRange().Contains(wanted) && !target->Resize(wanted, false))
        return false;
    if (segment == target)
        return true;
    // Resize yields an unshared block, but it is skipped when target already contains the wanted
    // range, so the block may still be shared here.
    if (!target->CopyOnWrite())
        return false;
    const KXRange moved = segment->GetRange();
    const uint32_t* source = segment->GetUnits();
    uint32_t* destination = target->Units() + (moved.mFirst - target->GetRange().mFirst);
    // Units that Resize added are 0, so the OR carries the moved bits over and keeps those already
    // in target.
    for (int32_t i = 0; i < moved.mCount; ++i)
        destination[i] |= source[i];
    if (!RemoveSegment(segment))
        return false;
    // Removing a slot in front of target moves target one place down.
    if (std::less<const KBitSegment*>()(segment, target))
        --target;
    return true;
}

// Returns a segment that contains run, by finding, growing, merging or creating one. It may still
// be shared, so a write has to go through PrepareSegmentWrite first. New units are 0, so no bit of
// the set changes.
KBitSet::KBitSegment* KBitSet::FindOrCreateSegment(const KXRange& run)
{
    if (run.mFirst < 0 || run.IsEmpty())
        return nullptr;
    if (KBitSegment* candidate = FindSegmentAtOrBefore(run.mFirst))
        if (candidate->GetRange().Contains(run))
            return candidate;

    // The sum is made in 64 bits, because a large run plus the margins could overflow an int32_t.
    const int32_t widenedCount =
        static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(int64_t(run.mCount) + 2 * kMergeDistance,
                                                                 kMinWidenedCount),
                                               INT32_MAX));
    // With a merge distance of 9, run 12 looks for neighbours in units 3 to 21. This range just
    // selects segments; the memory reserved covers run and whatever is merged.
    const KXRange widened(std::max(run.mFirst - kMergeDistance, 0), widenedCount);
    KBitSegment* target = nullptr;
    // The used count is read again on each turn, since a merge shortens the table.
    for (int i = 0; i < GetUsedCount();) {
        const KXRange range = Slots()[i].GetRange();
        if (range.mFirst >= widened.GetEnd())
            break;
        if (!range.Intersects(widened)) {
            ++i;
            continue;
        }
        if (!GuarantySegmentGrow(run, Slots() + i, target))
            return nullptr;
        // A merged neighbour leaves its slot, and the next one moves into it.
        if (target == Slots() + i)
            ++i;
    }
    return target ? target : CreateSegment(run, false);
}

// The table has to be copied before the segment: a new segment block stored in a shared table
// would show the write to the other sets. The segment pointer is then moved to the same index in
// the new table.
bool KBitSet::PrepareSegmentWrite(KBitSegment*& segment)
{
    if (IsTableShared()) {
        const ptrdiff_t index = segment - Slots();
        if (!CopyOnWrite())
            return false;
        segment = Slots() + index;
    }
    return segment->CopyOnWrite();
}

bool KBitSet::WriteSegmentUnit(KBitSegment*& segment, int unit, uint32_t value)
{
    if (!PrepareSegmentWrite(segment))
        return false;
    segment->Units()[unit - segment->GetRange().mFirst] = value;
    return true;
}

// ---- KBitSet: bits ----

bool KBitSet::SetBit(int bit)
{
    if (bit < 0)
        return false;
    const int unit = bit >> sUnitPowerOf2;
    KBitSegment* segment = FindOrCreateSegment(KXRange(unit, 1));
    if (!segment)
        return false;
    mBitsCount = -1;
    // With 32-bit units, bit 37 lies in unit 1 and has the mask 1 << 5.
    const uint32_t mask = 1u << (bit & (kUnitBits - 1));
    const uint32_t word = segment->GetUnits()[unit - segment->GetRange().mFirst];
    // A bit that is already set causes no write, so a shared segment is not copied for it.
    return (word & mask) || WriteSegmentUnit(segment, unit, word | mask);
}

bool KBitSet::GetBit(int bit) const
{
    if (bit < 0)
        return false;
    const int unit = bit >> sUnitPowerOf2;
    const KBitSegment* segment = FindSegmentAtOrBefore(unit);
    // The nearest segment may end before this unit; the bit then lies in a gap and is 0.
    if (!segment || unit > segment->GetRange().GetLast())
        return false;
    const uint32_t word = segment->GetUnits()[unit - segment->GetRange().mFirst];
    return (word >> (bit & (kUnitBits - 1))) & 1u;
}

int KBitSet::GetFirstSetBit() const
{
    const KBitSegment* slots = Slots();
    for (int i = 0, used = GetUsedCount(); i < used; ++i) {
        const KXRange range = slots[i].GetRange();
        const uint32_t* units = slots[i].GetUnits();
        // A segment can consist entirely of zero units, so finding a segment is not enough. As
        // segments are sorted, the first nonzero unit holds the lowest set bit.
        for (int32_t k = 0; k < range.mCount; ++k)
            if (units[k])
                return static_cast<int>(FirstBitOfUnit(range.mFirst + k) + __builtin_ctz(units[k]));
    }
    return -1;
}

int KBitSet::FindNextSetBit(int bit) const
{
    // The search begins after bit, and bit + 1 would overflow here; no higher int exists.
    if (bit == INT_MAX)
        return -1;
    const int start = std::max(bit + 1, 0);
    const bool wanted = true;
    int result = -1;
    // The return value is not needed: result stays at -1 if the walk finds nothing.
    ForEachBit_FindNextSetBit(result, nullptr, &start, nullptr, &wanted);
    return result;
}

int KBitSet::GetBitsCount() const
{
    // Code that changes bits must reset mBitsCount to -1, or this returns the old count. ApplyOp
    // takes its shortcuts from this count too.
    if (mBitsCount >= 0)
        return mBitsCount;
    int64_t count = 0;
    const KBitSegment* slots = Slots();
    for (int i = 0, used = GetUsedCount(); i < used; ++i) {
        const uint32_t* units = slots[i].GetUnits();
        for (int32_t k = 0, n = slots[i].GetRange().mCount; k < n; ++k)
            count += __builtin_popcount(units[k]);
    }
    mBitsCount = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
    return mBitsCount;
}

// ---- KBitSet: operations between sets ----

bool KBitSet::ForEachSegmentPair(const KBitSet& other, KXFESPParam& param)
{
    // Slots are taken by index: an operation may replace this set's table.
    int i = 0;
    int j = 0;
    // First unit not yet handled. Receiver units 0 to 9 against 4 to 12 give three runs: 0 to 3
    // for the receiver alone, 4 to 9 for both, and 10 to 12 for the other alone.
    int64_t position = 0;
    while (true) {
        const bool hasReceiver = i < GetUsedCount();
        const bool hasOther = j < other.GetUsedCount();
        if (!hasReceiver && !hasOther)
            return true;
        KBitSegment* receiver = hasReceiver ? Slots() + i : nullptr;
        const KBitSegment* source = hasOther ? other.Slots() + j : nullptr;
        const KXRange receiverRange = hasReceiver ? receiver->GetRange() : KXRange();
        const KXRange otherRange = hasOther ? source->GetRange() : KXRange();
        // The maximum resumes a partly handled segment where the last run stopped. A side that has
        // run out gets kNoLimit and so never starts first.
        const int64_t receiverStart = hasReceiver ? std::max<int64_t>(receiverRange.mFirst, position) : kNoLimit;
        const int64_t otherStart = hasOther ? std::max<int64_t>(otherRange.mFirst, position) : kNoLimit;
        const int64_t receiverEnd = hasReceiver ? receiverRange.GetEnd() : kNoLimit;
        const int64_t otherEnd = hasOther ? otherRange.GetEnd() : kNoLimit;

        KRunOperation operation = param.mPairOperation;
        int64_t start = receiverStart;
        int64_t end = std::min(receiverEnd, otherEnd);
        if (receiverStart < otherStart) {
            operation = param.mReceiverOperation;
            source = nullptr;
            end = std::min(receiverEnd, otherStart);
        } else if (otherStart < receiverStart) {
            operation = param.mOtherOperation;
            receiver = nullptr;
            start = otherStart;
            end = std::min(otherEnd, receiverStart);
        }
        const KXRange run(static_cast<int32_t>(start), static_cast<int32_t>(end - start));
        // A null operation skips that kind of run; a null receiver or source tells the operation
        // which side has no units there.
        if (operation && !operation(param, receiver, source, run))
            return false;
        position = end;
        // A segment is left behind once a run reaches its end; when both end together, both
        // indexes advance.
        if (hasReceiver && end == receiverEnd)
            ++i;
        if (hasOther && end == otherEnd)
            ++j;
    }
}

// Applies the operation to one run. Without a segment in the other set the old value is masked
// with mFill, so the fill of 0 clears it, as eAnd needs.
bool KBitSet::CombineRun(KXFESPParam& param, KBitSegment* receiver, const KBitSegment* other, const KXRange& run)
{
    if (!receiver)
        return true;
    KBitSet& set = *param.mReceiver;
    const int32_t first = receiver->GetRange().mFirst;
    // Stays valid while the receiver is copied: the other set keeps its own reference even if both
    // sets shared this segment.
    const uint32_t* source = other ? other->GetUnits() + (run.mFirst - other->GetRange().mFirst) : nullptr;
    for (int32_t k = 0; k < run.mCount; ++k) {
        const int unit = run.mFirst + k;
        // The units are fetched anew for each k, because a write may have moved receiver to
        // another block.
        const uint32_t old = receiver->GetUnits()[unit - first];
        const uint32_t value = source ? Combine(param.mOperation, old, source[k]) : old & param.mFill;
        if (value == old)
            continue;
        // In the trial pass the first unit that would change makes the whole segment writable, and
        // the rest of the run needs no look.
        if (!param.mWrite)
            return set.PrepareSegmentWrite(receiver);
        if (!set.WriteSegmentUnit(receiver, unit, value))
            return false;
    }
    return true;
}

// Gives this set units wherever the other has them, since CombineRun cannot write where the
// receiver has no segment. It adds zeros only, so stopping half-way leaves the bits and their
// cached count correct.
bool KBitSet::CoverSegmentsOf(const KBitSet& other)
{
    const KBitSegment* slots = other.Slots();
    for (int j = 0, used = other.GetUsedCount(); j < used; ++j)
        if (!FindOrCreateSegment(slots[j].GetRange()))
            return false;
    return true;
}

bool KBitSet::CombineWith(const KBitSet& other, kBitwiseOperation operation, bool maskReceiverRuns)
{
    KXFESPParam param;
    param.mPairOperation = &CombineRun;
    // eAnd must clear receiver units that the other set lacks; the other operations leave them as
    // they are.
    param.mReceiverOperation = maskReceiverRuns ? &CombineRun : nullptr;
    param.mReceiver = this;
    param.mFill = 0;
    param.mOperation = operation;
    // Every allocation happens in the first pass, so a failure leaves the bits as they were.
    param.mWrite = false;
    if (!ForEachSegmentPair(other, param))
        return false;
    // The table and the affected segments now belong to this set, so the writes need no further
    // allocation.
    param.mWrite = true;
    mBitsCount = -1;
    return ForEachSegmentPair(other, param);
}

bool KBitSet::ApplyOp(kBitwiseOperation operation, const KBitSet& other)
{
    // Two sets that share a table hold equal bits, so they are treated like one object: eAnd and
    // eOr change nothing, eAndNot and eXor leave the set empty.
    const bool same = this == &other || (mTable && mTable == other.mTable);
    switch (operation) {
    case eAnd:
        if (same || GetBitsCount() == 0)
            return true;
        if (other.GetBitsCount() == 0) {
            Clear();
            return true;
        }
        return CombineWith(other, eAnd, true);
    case eAndNot:
        if (same) {
            Clear();
            return true;
        }
        if (GetBitsCount() == 0 || other.GetBitsCount() == 0)
            return true;
        return CombineWith(other, eAndNot, false);
    case eOr:
    case eXor:
        if (same && operation == eXor) {
            Clear();
            return true;
        }
        if (same || other.GetBitsCount() == 0)
            return true;
        // Covering comes first, because CombineWith may not add segments during its sweep.
        return CoverSegmentsOf(other) && CombineWith(other, operation, false);
    }
    return false;
}

// ---- KBitSet: walks and printing ----

bool KBitSet::WalkBits(KBitVisitor visit, void* data, const int* start, const int* end, const bool* value) const
{
    // Visits bits in ascending order, treating gaps as zeros. The result is false when the visitor
    // stopped the walk and true when it ran to its end.
    int64_t position = start ? std::max(*start, 0) : 0;
    // The walk takes in the whole unit that holds *end: with 32-bit units, an end of 40 gives the
    // limit 64, so bit 63 is still visited.
    const int64_t limit = end ? FirstBitOfUnit((int64_t(*end) >> sUnitPowerOf2) + 1) : kNoLimit;
    // A null value asks for both kinds of bit; otherwise just those equal to *value are visited.
    const bool visitZeros = !value || !*value;
    const bool visitOnes = !value || *value;
    const KBitSegment* slots = Slots();
    // Segments before the one at or before the start position end before it.
    const KBitSegment* from = FindSegmentAtOrBefore(static_cast<int32_t>(position >> sUnitPowerOf2));
    const int used = GetUsedCount();
    for (int i = from ? static_cast<int>(from - slots) : 0; i < used && position < limit; ++i) {
        const KXRange range = slots[i].GetRange();
        const int64_t segmentStart = FirstBitOfUnit(range.mFirst);
        const int64_t segmentEnd = FirstBitOfUnit(range.GetEnd());
        // A start inside a gap finds the segment in front of that gap, which has nothing left to
        // visit.
        if (segmentEnd <= position)
            continue;
        if (position < segmentStart) {
            const int64_t gapEnd = std::min(segmentStart, limit);
            if (visitZeros && !VisitZeros(visit, data, position, gapEnd))
                return false;
            // Moves on even when zeros are not wanted, so the segment below starts at its first
            // bit or the walk ends at the limit.
            position = gapEnd;
            if (position >= limit)
                break;
        }
        const int64_t stop = std::min(segmentEnd, limit);
        if (!VisitSegmentBits(slots[i], visit, data, position, stop, visitZeros, visitOnes))
            return false;
        position = stop;
    }
    // Past the last segment every bit is 0; only a bounded walk can visit them.
    if (limit != kNoLimit && visitZeros && position < limit)
        return VisitZeros(visit, data, position, limit);
    return true;
}

bool KBitSet::ForEachBit_FindNextSetBit(int& result, void*, const int* start, const int* end,
                                        const bool* value) const
{
    // Returns false when a bit was stored and true when none was found, with result then -1. A
    // null value looks for set bits.
    result = -1;
    const bool set = true;
    return WalkBits(&StoreFirstBit, &result, start, end, value ? value : &set);
}

bool KBitSet::ForEachBit_FindFirstUnsetBit(void* data, const int* start, const int* end, const bool* value) const
{
    if (!data)
        return false;
    int& result = *static_cast<int*>(data);
    result = -1;
    if (!WalkBits(&StoreFirstZero, &result, start, end, value))
        return false;
    // An unbounded walk stops at the last segment: the first bit after it is unset.
    if (!end && (!value || !*value)) {
        const int used = GetUsedCount();
        // If units 0 and 1 are full and form the last segment, the answer is 64 with 32-bit units;
        // for a set without segments it is 0. A later start takes precedence.
        const int64_t afterLast = used ? FirstBitOfUnit(Slots()[used - 1].GetRange().GetEnd()) : 0;
        const int64_t first = std::max<int64_t>(afterLast, start ? std::max(*start, 0) : 0);
        // Beyond INT_MAX there is no bit number to return, so result stays at -1.
        if (first <= INT_MAX) {
            result = static_cast<int>(first);
            return false;
        }
    }
    return true;
}

bool KBitSet::ForEachBit_PrintBit(void* data, const int* start, const int* end, const bool* value) const
{
    // Without an end, the text stops at the last segment's end; gaps before it are written out as
    // zeros, so a high bit makes a long text.
    return data && WalkBits(&AppendBit, data, start, end, value);
}

void KBitSet::PrintStatistics(KString& text) const
{
    // Shared tables and segments count in full for each set, so the figures of several sets can
    // add up to more than the memory in use.
    int64_t memory = static_cast<int64_t>(sizeof(KBitSet));
    if (mTable)
        memory += static_cast<int64_t>(TableBytes(mTable->mSlotCount));
    const KBitSegment* slots = Slots();
    for (int i = 0, used = GetUsedCount(); i < used; ++i)
        memory += static_cast<int64_t>(SegmentBytes(slots[i].GetRange().mCount));

    // %p has no decimal separator, so the run-time library's form is locale-free.
    char address[32];
    std::snprintf(address, sizeof(address), "%p", static_cast<const void*>(this));
    text += "this:";
    text += address;
    text += ", SegmentsCount:";
    AppendNumber(text, GetSlotCount());
    text += ", BitsCount:";
    AppendNumber(text, GetBitsCount());
    text += ", MemUsage:";
    AppendNumber(text, memory);
    text += " bytes";
}

void KBitSet::Print(KString& text) const
{
    PrintStatistics(text);
    text += " {\n";
    ForEachBit_PrintBit(&text);
    text += "\n}";
}

} // namespace zelsdk_2012_0
