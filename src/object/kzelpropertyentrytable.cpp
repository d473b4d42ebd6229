/*
 * Keeps a page's property entries in id order: an array of small records points to entries that
 * live in blocks. The array is either dense, where the record of an id sits at id - mBase and a
 * gap has a null value, or packed, where the ids are found by binary search. Emplace may switch
 * between the two through MakeSlot; Erase keeps the current form. Records move when the array
 * grows or is rebuilt, while entries stay at their addresses. An end mark follows the last used
 * record, so a change of mUsed needs MarkEnd before anything walks the array.
 */
#include "object/kzelpropertyentrytable.h"

#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace zelsdk_2012_0 {

// ---------------------------------------------------------------------------------------
// Record blocks

struct alignas(std::max_align_t) KBlockAllocator::Block
{
    // The block allocated before this one. Only the head block can have unused room, since a new
    // one is made when the head is full.
    Block* mNext;
    char* mNextFree;
    char* mEnd;
};

// A freed record holds the link to the next free one in its own first bytes, so a record is at
// least a pointer long.
KBlockAllocator::KBlockAllocator(size_t recordSize)
    : mRecordSize(recordSize < sizeof(void*) ? sizeof(void*) : recordSize),
      mHead(nullptr),
      mTotal(0),
      mFreeRecords(nullptr)
{
}

KBlockAllocator::~KBlockAllocator() { Release(); }

// Frees raw memory and runs no destructors: objects still in the blocks must have been destroyed
// before.
void KBlockAllocator::Release()
{
    while (mHead) {
        Block* next = mHead->mNext;
        ZelSdkFree(mHead);
        mHead = next;
    }
    mTotal = 0;
    mFreeRecords = nullptr;
}

void* KBlockAllocator::Allocate()
{
    // Freed records are reused first, the last freed one foremost; only then is the head block's
    // untouched part used. Block sizes run 2, 2, 4, 8, as each new block matches the total so far.
    if (mFreeRecords) {
        void* record = mFreeRecords;
        std::memcpy(&mFreeRecords, record, sizeof(void*));
        return record;
    }
    if (!mHead || mHead->mNextFree == mHead->mEnd) {
        // Doubling keeps the blocks of a page few, whether it holds one entry or thousands;
        // most objects' pages hold one or two (the root's connections, an override).
        const size_t count = mTotal == 0 ? 2 : mTotal;
        if (count > (SIZE_MAX - sizeof(Block)) / mRecordSize)
            return nullptr;
        Block* block = static_cast<Block*>(ZelSdkMalloc(sizeof(Block) + count * mRecordSize));
        if (!block)
            return nullptr;
        block->mNextFree = reinterpret_cast<char*>(block + 1);
        block->mEnd = block->mNextFree + count * mRecordSize;
        block->mNext = mHead;
        mHead = block;
        mTotal += count;
    }
    void* record = mHead->mNextFree;
    mHead->mNextFree += mRecordSize;
    return record;
}

void KBlockAllocator::Free(void* record)
{
    if (!record)
        return;
    std::memcpy(record, &mFreeRecords, sizeof(void*));
    mFreeRecords = record;
}

// ---------------------------------------------------------------------------------------
// Records

namespace {

const int kEndMark = -1; // the key after the last record; ids are never negative

// Indexing by id is kept while the ids span at most twice the entries and a little more.
// An object's page holds its root and a few overrides far up the ids: those stay packed.
bool FitsDense(int64_t span, int64_t count) { return span <= 2 * count + 8; }

// The records of a page that holds one entry: it and the end mark.
constexpr int64_t kMinimumRecords = 2;

} // namespace

const KZelPropertyEntryTable::Record* KZelPropertyEntryTable::Record::Successor() const
{
    // Has no bound but the end mark; the null test steps over the gaps of a dense array.
    for (const Record* next = this + 1; next->mKey != kEndMark; ++next) {
        if (next->mValue)
            return next;
    }
    return nullptr;
}

KZelPropertyEntryTable::KZelPropertyEntryTable()
    : mRecords(nullptr), mUsed(0), mCapacity(0), mCount(0), mBase(0), mDense(true),
      mEntries(sizeof(KZelPropertyEntry))
{
}

KZelPropertyEntryTable::~KZelPropertyEntryTable() { Clear(); }

const KZelPropertyEntryTable::Record* KZelPropertyEntryTable::FindPacked(int id) const
{
    const Record* begin = mRecords;
    const Record* end = begin + mUsed;
    const Record* record = std::lower_bound(begin, end, id, [](const Record& r, int key) { return r.mKey < key; });
    // The value test matters while Clear runs: emptied records keep their keys until the array is
    // freed.
    return record != end && record->mKey == id && record->mValue ? record : nullptr;
}

const KZelPropertyEntryTable::Record* KZelPropertyEntryTable::PackedUpperBound(int id) const
{
    const Record* begin = mRecords;
    const Record* end = begin + mUsed;
    const Record* first = std::upper_bound(begin, end, id, [](int key, const Record& r) { return key < r.mKey; });
    if (first == end)
        return nullptr;
    return first->mValue ? first : first->Successor();
}

const KZelPropertyEntryTable::Record* KZelPropertyEntryTable::Minimum() const
{
    if (mUsed == 0)
        return nullptr;
    // Erasing the lowest id of a dense array leaves a gap at the front, as mBase stays where it
    // was.
    return mRecords->mValue ? mRecords : mRecords->Successor();
}

const KZelPropertyEntryTable::Record* KZelPropertyEntryTable::Maximum() const
{
    for (int i = mUsed - 1; i >= 0; --i) {
        if (mRecords[i].mValue)
            return mRecords + i;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Changes

KZelPropertyEntry* KZelPropertyEntryTable::Emplace(int id, int parentId, KZelPropertyInfo* info,
                                                   KZelPropertyValue* value, KZelPropertyConnect* connect)
{
    // A negative id could collide with the end mark, and INT_MAX would overflow the id + 1 used
    // for the span.
    if (id < 0 || id == INT_MAX || Find(id))
        return nullptr;
    // Both allocations come before the entry takes its references, so a failure leaves the
    // items as they were.
    void* memory = mEntries.Allocate();
    if (!memory)
        return nullptr;
    Record* slot = MakeSlot(id);
    if (!slot) {
        mEntries.Free(memory);
        return nullptr;
    }
    slot->mValue = new (memory) KZelPropertyEntry(parentId, info, value, connect);
    ++mCount;
    return slot->mValue;
}

void KZelPropertyEntryTable::Erase(int id)
{
    Record* record = FindRecord(id);
    if (!record)
        return;
    KZelPropertyEntry* entry = record->mValue;
    --mCount;
    if (mDense) {
        record->mValue = nullptr;
        // Trailing gaps are dropped so that the last used record holds an entry: with ids 4, 5 and
        // 8, erasing 8 takes mUsed from 5 to 2.
        while (mUsed > 0 && !mRecords[mUsed - 1].mValue)
            --mUsed;
    } else {
        std::memmove(record, record + 1, sizeof(Record) * size_t(mRecords + mUsed - record - 1));
        --mUsed;
    }
    MarkEnd();
    // Destroyed last, when the table is consistent again, because releasing a connection can lead
    // back to this page.
    entry->~KZelPropertyEntry();
    mEntries.Free(entry);
}

void KZelPropertyEntryTable::Clear()
{
    // By index: what an entry's destruction sets off may look the page up.
    for (int i = 0; i < mUsed; ++i) {
        KZelPropertyEntry* entry = mRecords[i].mValue;
        if (!entry)
            continue;
        mRecords[i].mValue = nullptr;
        --mCount;
        entry->~KZelPropertyEntry();
        mEntries.Free(entry);
    }
    FreeRecords();
    mEntries.Release();
}

KZelPropertyEntryTable::Record* KZelPropertyEntryTable::MakeSlot(int id)
{
    // An empty table starts afresh at the new id, so a lone entry with id 5000 takes one record
    // and not 5001.
    if (mCount == 0) {
        mUsed = 0;
        mDense = true;
        mBase = id;
    }
    return mDense ? MakeDenseSlot(id) : MakePackedSlot(id);
}

KZelPropertyEntryTable::Record* KZelPropertyEntryTable::MakeDenseSlot(int id)
{
    const int end = mBase + mUsed;
    const int low = std::min(mBase, id);
    const int high = std::max(end, id + 1);
    // With one entry at id 0, adding id 11 gives a span of 12 against a limit of 2 * 2 + 8 = 12
    // and stays dense; id 12 turns the array packed.
    if (!FitsDense(int64_t(high) - low, int64_t(mCount) + 1)) {
        // The room asked for includes the new record, so MakePackedSlot need not grow the array
        // again.
        if (!Rebuild(false, 0, mCount + 1))
            return nullptr;
        return MakePackedSlot(id);
    }
    if (id < mBase) {
        if (!Rebuild(true, id, high - id))
            return nullptr;
    } else if (id >= end) {
        if (!Reserve(id - mBase + 1))
            return nullptr;
        // Ids between the old end and the new one become gaps. With mBase 4 and mUsed 2, id 9
        // writes keys 6 to 9 and mUsed becomes 6.
        for (int key = end; key <= id; ++key)
            mRecords[key - mBase] = Record(key, nullptr);
        mUsed = id - mBase + 1;
        MarkEnd();
    }
    return mRecords + (id - mBase);
}

KZelPropertyEntryTable::Record* KZelPropertyEntryTable::MakePackedSlot(int id)
{
    // Reads the first and last record, so at least one must exist; MakeSlot sends an empty table
    // down the dense path.
    const int low = std::min(mRecords[0].mKey, id);
    const int high = std::max(mRecords[mUsed - 1].mKey, id) + 1;
    // Back to indexing only well inside the bound, so that a page near it does not switch
    // to and fro.
    if (FitsDense(2 * (int64_t(high) - low), int64_t(mCount) + 1)) {
        if (!Rebuild(true, low, high - low))
            return nullptr;
        return mRecords + (id - mBase);
    }
    if (!Reserve(mUsed + 1))
        return nullptr;
    // Taken after Reserve, which may have moved the array.
    Record* end = mRecords + mUsed;
    Record* at = std::lower_bound(mRecords, end, id, [](const Record& r, int key) { return r.mKey < key; });
    std::memmove(at + 1, at, sizeof(Record) * size_t(end - at));
    at->mKey = id;
    at->mValue = nullptr;
    ++mUsed;
    MarkEnd();
    return at;
}

bool KZelPropertyEntryTable::Reserve(int count)
{
    // Strictly less, because one record beyond count is kept for the end mark. At capacity 2, a
    // request for 2 grows the array to 4.
    if (count < mCapacity)
        return true;
    const int64_t capacity = std::max<int64_t>({int64_t(count) + 1, 2 * int64_t(mCapacity), kMinimumRecords});
    if (capacity > INT32_MAX || size_t(capacity) > SIZE_MAX / sizeof(Record))
        return false;
    void* records = ZelSdkRealloc(mRecords, sizeof(Record) * size_t(capacity));
    if (!records)
        return false;
    mRecords = static_cast<Record*>(records);
    mCapacity = int(capacity);
    return true;
}

// Copies the held records into a new array, dropping gaps. The old array is freed only after the
// new one is filled, so a failed allocation leaves the table as it was.
bool KZelPropertyEntryTable::Rebuild(bool dense, int base, int room)
{
    const int64_t capacity = std::max<int64_t>(int64_t(room) + 1, kMinimumRecords);
    if (size_t(capacity) > SIZE_MAX / sizeof(Record))
        return false;
    Record* records = static_cast<Record*>(ZelSdkMalloc(sizeof(Record) * size_t(capacity)));
    if (!records)
        return false;
    int used = 0;
    if (dense) {
        // A dense array gets all its keys up front, so ids without an entry are already proper
        // gaps; used then equals room and is not advanced below.
        for (used = 0; used < room; ++used)
            records[used] = Record(base + used, nullptr);
    }
    for (int i = 0; i < mUsed; ++i) {
        const Record& record = mRecords[i];
        if (record.mValue)
            records[dense ? record.mKey - base : used++] = record;
    }
    ZelSdkFree(mRecords);
    mRecords = records;
    mCapacity = int(capacity);
    mUsed = used;
    mBase = base;
    mDense = dense;
    MarkEnd();
    return true;
}

void KZelPropertyEntryTable::MarkEnd()
{
    // The index is within the array because Reserve and Rebuild both keep capacity above mUsed.
    if (mRecords)
        mRecords[mUsed] = Record(kEndMark, nullptr);
}

// Drops the records without touching entries, so Clear destroys those first. mBase may stay stale,
// as MakeSlot sets it for the next first entry.
void KZelPropertyEntryTable::FreeRecords()
{
    ZelSdkFree(mRecords);
    mRecords = nullptr;
    mUsed = 0;
    mCapacity = 0;
    mCount = 0;
    mDense = true;
}

} // namespace zelsdk_2012_0
