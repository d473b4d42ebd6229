/*
 * Keeps two kinds of map in sorted arrays searched by halving: text keys that the set copies and
 * frees, and 64-bit keys. The templates at the top do the shared work: MakeRoom grows the array,
 * InsertionPosition picks the slot, InsertEntry and RemoveEntry shift the tail, and FirstEqual
 * looks keys up. An array has room for mBlockCount * mBlockSize entries, of which the first mCount
 * are in use. The searches are right only while the entries are in key order, so the text set
 * calls Sort before it searches or uses an index, and the 64-bit set restores order within the
 * call that disturbs it.
 */
#include "core/kset.h"

#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// Later code divides and multiplies by the block size, so zero and negative sizes become 1.
int ValidBlockSize(int blockSize) { return blockSize > 0 ? blockSize : 1; }

// Bytes compared as lower-case ASCII, as the case-insensitive key order of stored files.
int CompareNoCase(const char* left, const char* right)
{
    // Folding to lower case also fixes where punctuation sorts: '_' (95) comes before 'a' (97),
    // whereas folding to upper case would put it after 'Z' (90). Bytes above 127 are compared
    // unsigned and so sort after ASCII.
    const auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
    for (;; ++left, ++right) {
        const int l = lower(static_cast<unsigned char>(*left));
        const int r = lower(static_cast<unsigned char>(*right));
        // Equal zeros mean both keys ended together. If just one ends, its zero differs from the
        // other's byte and the shorter key sorts first.
        if (l != r || l == 0)
            return l - r;
    }
}

// Compares instead of subtracting, because the difference of two 64-bit keys need not fit an int.
int CompareItems(uint64_t left, uint64_t right) { return left < right ? -1 : (left > right ? 1 : 0); }

// Grows a full entry array by one block. False, with nothing changed, when the new size
// does not fit an int or the allocation hook fails.
template <class Entry>
bool MakeRoom(Entry*& items, int count, int& blockCount, int blockSize)
{
    if (count < blockCount * blockSize)
        return true;
    // Computed in 64 bits so that the limit is tested before anything can overflow. It also keeps
    // the int product in the test above within range. With blocks of 20, a full array of 20
    // entries grows to 40.
    const long long entries = static_cast<long long>(blockCount + 1) * blockSize;
    if (entries > INT_MAX)
        return false;
    // Held apart from items until it is checked, so a failure does not overwrite the pointer to
    // the existing entries.
    void* grown = ZelSdkRealloc(items, static_cast<size_t>(entries) * sizeof(Entry));
    if (!grown)
        return false;
    items = static_cast<Entry*>(grown);
    ++blockCount;
    return true;
}

// The position of an equal key, else of the first greater key, else the count.
template <class Entry, class Compare>
int InsertionPosition(const Entry* items, int count, Compare compareToKey)
{
    int lo = 0;
    int hi = count - 1;
    while (hi >= lo) {
        const int mid = (lo + hi) >> 1;
        const int order = compareToKey(items[mid]);
        if (order < 0) {
            lo = mid + 1;
            continue;
        }
        // On an equal key, hi drops below mid and lo becomes mid, which ends the loop at that
        // entry. The new entry then goes in front of whichever equal one was hit: for 5, 5, 5 the
        // search stops at position 1, so duplicates are not kept in the order they were added.
        hi = mid - 1;
        if (order == 0)
            lo = mid;
    }
    return lo;
}

// The first entry equal to the key, or null.
template <class Entry, class Compare>
Entry* FirstEqual(Entry* items, int count, Compare compareToKey)
{
    // The range is half open. An equal entry moves hi, not lo, so the search goes on to the left
    // and ends at the first of several duplicates.
    int lo = 0;
    int hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compareToKey(items[mid]) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < count && compareToKey(items[lo]) == 0 ? items + lo : nullptr;
}

template <class Entry>
void InsertEntry(Entry* items, int& count, int position, const Entry& entry)
{
    // Needs a free slot, so MakeRoom must have succeeded first. The ranges overlap, hence memmove,
    // and moving raw bytes is enough because entries are plain data.
    std::memmove(items + position + 1, items + position, static_cast<size_t>(count - position) * sizeof(Entry));
    items[position] = entry;
    ++count;
}

template <class Entry>
void RemoveEntry(Entry* items, int& count, int position)
{
    // The array keeps its size, and nothing the entry points to is freed here. A text key must be
    // released before this call.
    std::memmove(items + position, items + position + 1, static_cast<size_t>(count - position - 1) * sizeof(Entry));
    --count;
}

} // namespace

KCharPtrSet::KCharPtrSet(int blockSize)
    : items(nullptr), mCount(0), mBlockCount(0), mBlockSize(ValidBlockSize(blockSize)),
      mSortPending(false), mCaseSensitive(false)
{
}

KCharPtrSet::~KCharPtrSet() { Clear(); }

int KCharPtrSet::Compare(const char* left, const char* right) const
{
    return mCaseSensitive ? std::strcmp(left, right) : CompareNoCase(left, right);
}

bool KCharPtrSet::Add(const char* key, uint64_t value)
{
    if (!key)
        return false;
    // A change of the case rule may have left the entries out of order, and the insertion search
    // needs them sorted.
    Sort();
    // The copy is made before the array is touched and freed again if there is no room, so either
    // failure leaves the entries as they were.
    char* copy = ZelStrDup(key);
    if (!copy)
        return false;
    if (!MakeRoom(items, mCount, mBlockCount, mBlockSize)) {
        ZelSdkFree(copy);
        return false;
    }
    const int position = InsertionPosition(items, mCount, [&](const SCharPtrSet& e) { return Compare(e.key, key); });
    InsertEntry(items, mCount, position, SCharPtrSet{copy, value});
    return true;
}

SCharPtrSet* KCharPtrSet::FindEqual(const char* key) const
{
    if (!key)
        return nullptr;
    return FirstEqual(items, mCount, [&](const SCharPtrSet& e) { return Compare(e.key, key); });
}

uint64_t KCharPtrSet::Get(const char* key, int* index)
{
    Sort();
    const SCharPtrSet* entry = FindEqual(key);
    // The index tells an absent key from one stored with the value 0, as both return 0.
    if (index)
        *index = entry ? static_cast<int>(entry - items) : -1;
    return entry ? entry->value : 0;
}

uint64_t KCharPtrSet::GetFromIndex(int index, const char** key)
{
    if (index < 0 || index >= mCount)
        return 0;
    // Index positions refer to the sorted order, so a pending sort has to run before the entry is
    // read. Sorting does not alter the count, so the range check above still holds.
    Sort();
    if (key)
        *key = items[index].key;
    return items[index].value;
}

uint64_t& KCharPtrSet::operator[](int index)
{
    Sort();
    // The reference points into the array. A later Add, removal or sort can move the entries, so
    // it should not be kept across them.
    return items[index].value;
}

void KCharPtrSet::RemoveFromIndex(int index)
{
    if (index < 0 || index >= mCount)
        return;
    Sort();
    ZelSdkFree(items[index].key);
    RemoveEntry(items, mCount, index);
}

bool KCharPtrSet::Remove(const char* key)
{
    int index = -1;
    // Get has already sorted, so the Sort inside RemoveFromIndex does nothing and the index still
    // names the same entry. With duplicates, one call removes the first of them.
    Get(key, &index);
    if (index < 0)
        return false;
    RemoveFromIndex(index);
    return true;
}

void KCharPtrSet::Sort()
{
    if (!mSortPending)
        return;
    // The stable sort keeps keys that are equal under the current rule in their present relative
    // order.
    std::stable_sort(items, items + mCount,
                     [this](const SCharPtrSet& l, const SCharPtrSet& r) { return Compare(l.key, r.key) < 0; });
    mSortPending = false;
}

void KCharPtrSet::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == mCaseSensitive)
        return;
    // For example, "a", "B" is in order without regard to case, but with case 'B' (66) must come
    // before 'a' (97).
    mCaseSensitive = caseSensitive;
    // Keys equal under one rule may be out of order under the other.
    if (mCount > 1)
        mSortPending = true;
}

void KCharPtrSet::Clear()
{
    // The keys belong to the set and are freed before the array that holds their pointers. Block
    // size and case rule survive, so the set can be filled again.
    for (int i = 0; i < mCount; ++i)
        ZelSdkFree(items[i].key);
    ZelSdkFree(items);
    items = nullptr;
    mCount = 0;
    mBlockCount = 0;
    mSortPending = false;
}

KSet::KSet(int blockSize) : items(nullptr), mCount(0), mBlockCount(0), mBlockSize(ValidBlockSize(blockSize)) {}

// Starts as a valid empty set and then assigns, so if memory runs out the new set is empty.
KSet::KSet(const KSet& other) : KSet(other.mBlockSize) { *this = other; }

KSet& KSet::operator=(const KSet& other)
{
    if (this == &other)
        return *this;
    // Rounds up to whole blocks: 21 entries in blocks of 20 give (21 + 19) / 20 = 2 blocks. Spare
    // blocks of the source are not copied, and an empty source needs no array.
    const int blockCount = (other.mCount + other.mBlockSize - 1) / other.mBlockSize;
    SSet* copy = nullptr;
    if (blockCount > 0) {
        const size_t entries = static_cast<size_t>(blockCount) * static_cast<size_t>(other.mBlockSize);
        copy = static_cast<SSet*>(ZelSdkMalloc(entries * sizeof(SSet)));
        if (!copy)
            return *this;
        std::memcpy(copy, other.items, static_cast<size_t>(other.mCount) * sizeof(SSet));
    }
    // The old array is released only now that the copy exists, which is what keeps this set intact
    // on failure.
    Clear();
    items = copy;
    mCount = other.mCount;
    mBlockCount = blockCount;
    mBlockSize = other.mBlockSize;
    return *this;
}

KSet::~KSet() { Clear(); }

bool KSet::Add(uint64_t item, uint64_t reference)
{
    if (!MakeRoom(items, mCount, mBlockCount, mBlockSize))
        return false;
    const int position = InsertionPosition(items, mCount, [&](const SSet& e) { return CompareItems(e.item, item); });
    InsertEntry(items, mCount, position, SSet{item, reference});
    return true;
}

SSet* KSet::FindEqual(uint64_t item) const
{
    return FirstEqual(items, mCount, [&](const SSet& e) { return CompareItems(e.item, item); });
}

uint64_t KSet::Get(uint64_t item, int* index) const
{
    const SSet* entry = FindEqual(item);
    if (index)
        *index = entry ? static_cast<int>(entry - items) : -1;
    return entry ? entry->reference : 0;
}

uint64_t KSet::GetFromIndex(int index, uint64_t* item) const
{
    if (index < 0 || index >= mCount)
        return 0;
    if (item)
        *item = items[index].item;
    return items[index].reference;
}

bool KSet::SetItem(uint64_t item, uint64_t reference)
{
    SSet* entry = FindEqual(item);
    if (!entry)
        return false;
    // Only the reference changes, never the key, so the order holds. With duplicates, the first
    // one is updated.
    entry->reference = reference;
    return true;
}

bool KSet::Remove(uint64_t item)
{
    const SSet* entry = FindEqual(item);
    return entry && RemoveFromIndex(static_cast<int>(entry - items));
}

bool KSet::RemoveFromIndex(int index)
{
    if (index < 0 || index >= mCount)
        return false;
    RemoveEntry(items, mCount, index);
    return true;
}

bool KSet::RemoveItem(uint64_t reference)
{
    SSet* const end = items + mCount;
    // References are not sorted, so every entry is examined. The entries kept stay in their
    // relative order and need no new sort.
    SSet* const kept = std::remove_if(items, end, [&](const SSet& e) { return e.reference == reference; });
    mCount = static_cast<int>(kept - items);
    return kept != end;
}

bool KSet::Swap()
{
    for (int i = 0; i < mCount; ++i)
        std::swap(items[i].item, items[i].reference);
    // The former references are now the keys and may be in any order. For example, 1 to 9 and 2 to
    // 4 become 4 to 2 and 9 to 1.
    std::stable_sort(items, items + mCount, [](const SSet& l, const SSet& r) { return l.item < r.item; });
    return true;
}

void KSet::Clear()
{
    ZelSdkFree(items);
    items = nullptr;
    mCount = 0;
    mBlockCount = 0;
}

} // namespace zelsdk_2012_0
