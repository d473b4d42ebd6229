/*
 * Keeps each stored name in one shared character pool and describes it by a slot: parallel arrays
 * hold the slot's object, pool offset and length. Two hash maps lead back to slots, one from a
 * bucket plus lower-case name, the other from the object. An addition trims the name, looks it up,
 * picks a numbered variant if it is taken, and then stores it through a single routine. A removal
 * undoes each of those records, so arrays, maps, free slots and pool end must change together. A
 * length of -1 marks a slot without an entry.
 */
#include "formats/motion/kzeluniquenameobjectlist.h"

#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"

#include <climits>
#include <new>
#include <cstdint>
#include <cstring>
#include <string>

namespace zelsdk_2012_0 {

namespace {

const char* const kEmptySpace = "Empty Space";
const char* const kDefaultName = "Default";
/// Suffixes whose digit belongs to a file name rather than a number, tried in this order.
const char* const kExtensions[] = {".mpg", ".mp", ".sd"};
/// Longest name the list stores: lengths and pool offsets are ints.
const size_t kMaxNameLength = INT_MAX / 4;

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// The first free number of the series base + n, n counting up from first, when one fits in
/// an int; -1 otherwise.
template <typename Taken>
long long FirstFree(const KString& base, long long first, Taken taken)
{
    // The counter is wider than int, so it can step past INT_MAX and end the loop, and a first
    // number already above INT_MAX simply gives -1.
    for (long long n = first; n <= INT_MAX; ++n) {
        KString candidate(base);
        PutEndDigitString(candidate, static_cast<int>(candidate.GetLen()), static_cast<int>(n));
        if (!taken(candidate))
            return n;
    }
    return -1;
}

/// Grows an allocator block of count elements to capacity elements; null when it cannot.
template <typename T>
T* Grown(T* block, int capacity)
{
    return static_cast<T*>(ZelSdkRealloc(block, static_cast<size_t>(capacity) * sizeof(T)));
}

} // namespace

int UnSpaceBeginEndStringAndFindDigit(const char* source, KString& destination, int& digitPosition)
{
    // A null source is read as an empty string and so ends up as the default name.
    const char* begin = source ? source : "";
    while (*begin == ' ')
        ++begin;
    size_t length = std::strlen(begin);
    while (length > 0 && begin[length - 1] == ' ')
        --length;
    if (length == 0)
        destination = kDefaultName;
    else
        destination.Copy(begin, length > kMaxNameLength ? kMaxNameLength : length);
    const char* text = destination.Buffer();
    const int size = static_cast<int>(destination.GetLen());
    // Walks back over the trailing digits: "Marker9" has size 7 and stops at 6.
    digitPosition = size;
    while (digitPosition > 0 && IsDigit(text[digitPosition - 1]))
        --digitPosition;
    // Three is the length of the shortest extension, so a number starting earlier cannot follow
    // one.
    if (digitPosition < size && digitPosition >= 3) {
        for (const char* extension : kExtensions) {
            const int extensionLength = static_cast<int>(std::strlen(extension));
            if (extensionLength <= digitPosition &&
                std::strncmp(text + digitPosition - extensionLength, extension, static_cast<size_t>(extensionLength)) ==
                    0) {
                // Only one digit goes to the extension. "song.mp3" moves from 7 to 8, its size, so
                // no number is left, while "clip.mp42" moves from 7 to 8 and keeps 2 as its
                // number.
                ++digitPosition;
                break;
            }
        }
    }
    return size;
}

void PutEndDigitString(KString& text, int position, int value)
{
    const std::string digits = std::to_string(value);
    if (position < 0)
        position = 0;
    text = text.Left(static_cast<size_t>(position));
    text += digits.c_str();
}

KZelUniqueNameObjectList::KZelUniqueNameObjectList(int bits, int step) : mStep(step > 0 ? step : 1)
{
    // The default of 8 bits gives the mask 255. Multiples of 32 wrap to 0 and, like negative
    // counts, get the mask 1. At 31 bits the mask is INT_MAX, so it still fits.
    const int wrapped = bits % 32;
    mHashMask = wrapped <= 0 ? 1 : static_cast<int>((1u << wrapped) - 1u);
}

KZelUniqueNameObjectList::~KZelUniqueNameObjectList() { ClearObject(); }

// Nulling the pointers and zeroing the capacities lets the next addition grow everything from
// nothing. The hash mask and the step are kept.
void KZelUniqueNameObjectList::ClearObject()
{
    ZelSdkFree(mObjects);
    ZelSdkFree(mOffsets);
    ZelSdkFree(mLengths);
    ZelSdkFree(mPool);
    mObjects = nullptr;
    mOffsets = nullptr;
    mLengths = nullptr;
    mPool = nullptr;
    mSlotCount = 0;
    mSlotCapacity = 0;
    mPoolCapacity = 0;
    mPoolUsed = 0;
    mSlotsByName.clear();
    mSlotsByObject.clear();
    mFreeSlots.clear();
    mNextFree.clear();
}

// The sum wraps as an unsigned value and is then masked. Case matters here: with the mask 255,
// "AB" lands in 131 and "Ab" in 163, so a lookup for one does not find the other. Changing the
// case of a letter moves the sum by 32, so masks up to 31 put all case variants together.
int KZelUniqueNameObjectList::BucketOf(const char* name, int length) const
{
    // Bytes count as signed values, as the names were always hashed.
    uint32_t sum = 0;
    for (int i = 0; i < length; ++i)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name[i])));
    return static_cast<int>(sum & static_cast<uint32_t>(mHashMask));
}

const void* KZelUniqueNameObjectList::GetObjectArrayItemObject(int index) const
{
    return index >= 0 && index < mSlotCount ? mObjects[index] : nullptr;
}

std::string KZelUniqueNameObjectList::KeyOf(int bucket, const char* name, int length)
{
    // The raw bytes of the bucket come first and have a fixed size, so they cannot run into the
    // name, and equal keys imply names of equal length.
    std::string key(reinterpret_cast<const char*>(&bucket), sizeof bucket);
    key.reserve(sizeof bucket + static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        key += Lower(name[i]);
    return key;
}

int KZelUniqueNameObjectList::FindStringInPool(int bucket, const char* name, int length) const
{
    if (length <= 0)
        return -1;
    const auto found = mSlotsByName.find(KeyOf(bucket, name, length));
    // An empty slot list can remain after an addition ran out of memory, so it counts as not
    // found.
    return found == mSlotsByName.end() || found->second.empty() ? -1 : found->second.back();
}

// The capacity rises only after all three arrays have grown. Each new pointer is stored at once
// because growing may move the block; after a failure part way, the old capacity still holds for
// every array.
bool KZelUniqueNameObjectList::GrowSlots()
{
    if (mSlotCapacity > INT_MAX - mStep)
        return false;
    const int capacity = mSlotCapacity + mStep;
    const void** objects = Grown(mObjects, capacity);
    if (!objects)
        return false;
    mObjects = objects;
    int* offsets = Grown(mOffsets, capacity);
    if (!offsets)
        return false;
    mOffsets = offsets;
    int* lengths = Grown(mLengths, capacity);
    if (!lengths)
        return false;
    mLengths = lengths;
    for (int i = mSlotCapacity; i < capacity; ++i) {
        mObjects[i] = nullptr;
        mOffsets[i] = -1;
        mLengths[i] = -1;
    }
    mSlotCapacity = capacity;
    return true;
}

bool KZelUniqueNameObjectList::GrowPool(int length)
{
    // Grows by a multiple of 16 steps that exceeds the name and its terminator. With a step of 64,
    // a length of 10 adds 1024 bytes and a length of 100 adds 2048. The block may move, which is
    // why slots keep offsets instead of pointers.
    const long long growth = static_cast<long long>(mStep) * ((length + 1LL) / mStep + 1) * 16;
    const long long capacity = mPoolCapacity + growth;
    if (capacity > INT_MAX)
        return false;
    char* pool = Grown(mPool, static_cast<int>(capacity));
    if (!pool)
        return false;
    mPool = pool;
    mPoolCapacity = static_cast<int>(capacity);
    return true;
}

// Everything that can fail comes first, and the slot's arrays, count and pool end change only
// afterwards. The name must not point into the pool, since growing the pool may move it; AddObject
// passes its own copies.
const char* KZelUniqueNameObjectList::AddObjectAndStringInPool(const void* object, int bucket, const char* name,
                                                               int length)
{
    // A removed slot is reused, the lowest first; a slot that holds a null object is not free.
    const int slot = mFreeSlots.empty() ? mSlotCount : *mFreeSlots.begin();
    if (slot >= mSlotCapacity && !GrowSlots())
        return nullptr;
    if (mPoolCapacity - mPoolUsed <= length + 1 && !GrowPool(length))
        return nullptr;
    std::vector<int>* named = nullptr;
    try {
        named = &mSlotsByName[KeyOf(bucket, name, length)];
        named->push_back(slot);
        mSlotsByObject[object].insert(slot);
    } catch (const std::bad_alloc&) {
        // The last element equals the slot only if the push succeeded, as a free slot is in no
        // list. Without this undo the name would lead to a slot that was never filled.
        if (named && !named->empty() && named->back() == slot)
            named->pop_back();
        return nullptr;
    }
    mFreeSlots.erase(slot);
    if (slot + 1 > mSlotCount)
        mSlotCount = slot + 1;
    mObjects[slot] = object;
    mLengths[slot] = length;
    mOffsets[slot] = mPoolUsed;
    char* text = mPool + mPoolUsed;
    std::memcpy(text, name, static_cast<size_t>(length));
    text[length] = '\0';
    // Text goes only at the end of the pool; gaps left by removed names in the middle are not
    // refilled.
    mPoolUsed += length + 1;
    return text;
}

// Remembers where each series got to, so repeated additions of one name do not retry every number.
// The remembered number is only a starting point: "A 2" may have been added directly, so
// candidates are still looked up.
long long KZelUniqueNameObjectList::FirstFreeNumber(const KString& base, long long first)
{
    const auto taken = [this](const KString& candidate) {
        const int size = static_cast<int>(candidate.GetLen());
        return FindStringInPool(BucketOf(candidate.Buffer(), size), candidate.Buffer(), size) >= 0;
    };
    std::string series(base.Buffer(), base.GetLen());
    // The zero byte separates base and number; without it, "A1" with 0 and "A" with 10 would share
    // a key.
    series += '\0';
    series += std::to_string(first);
    const auto known = mNextFree.find(series);
    const long long free = FirstFree(base, known == mNextFree.end() ? first : known->second, taken);
    if (free >= 0) {
        try {
            // The caller takes it at once.
            mNextFree[series] = free + 1;
        } catch (const std::bad_alloc&) {
            // Losing the records costs only time, as searches start again from their first number.
            mNextFree.clear();
        }
    }
    return free;
}

const char* KZelUniqueNameObjectList::AddObject(const char* name, const void* object)
{
    if (!name || !*name)
        return nullptr;
    KString text;
    int digitPosition = 0;
    const int length = UnSpaceBeginEndStringAndFindDigit(name, text, digitPosition);
    const int bucket = BucketOf(text.Buffer(), length);
    if (FindStringInPool(bucket, text.Buffer(), length) < 0)
        return AddObjectAndStringInPool(object, bucket, text.Buffer(), length);

    KString base;
    long long first = -1;
    if (digitPosition < length) {
        // A number whose successor does not fit in an int is treated as part of the name.
        long long value = 0;
        // Stops once the value reaches INT_MAX, so a long run of digits cannot overflow. Leading
        // zeros are lost: a taken "Marker007" gives 7, and the search starts at "Marker8".
        for (int i = digitPosition; i < length && value < INT_MAX; ++i)
            value = value * 10 + (text[i] - '0');
        if (value < INT_MAX) {
            base = text.Left(static_cast<size_t>(digitPosition));
            first = FirstFreeNumber(base, value + 1);
        }
    }
    // Reached for names without a usable number and for series with no free number left. A taken
    // "A2147483647" continues as "A2147483647 1".
    if (first < 0) {
        base = text;
        base += " ";
        first = FirstFreeNumber(base, 1);
    }
    if (first < 0)
        return nullptr;
    PutEndDigitString(base, static_cast<int>(base.GetLen()), static_cast<int>(first));
    const int size = static_cast<int>(base.GetLen());
    return AddObjectAndStringInPool(object, BucketOf(base.Buffer(), size), base.Buffer(), size);
}

const char* KZelUniqueNameObjectList::GetNameByObject(const void* object) const
{
    const auto found = mSlotsByObject.find(object);
    if (found == mSlotsByObject.end() || found->second.empty())
        return nullptr;
    // The set is ordered, so its last element is the object's highest slot.
    return mPool + mOffsets[*found->second.rbegin()];
}

const void* KZelUniqueNameObjectList::GetObjectByName(const char* name) const
{
    if (!name)
        return nullptr;
    const size_t size = std::strlen(name);
    if (size == 0 || size > kMaxNameLength)
        return nullptr;
    const int length = static_cast<int>(size);
    const int slot = FindStringInPool(BucketOf(name, length), name, length);
    return slot >= 0 ? GetObjectArrayItemObject(slot) : nullptr;
}

const char* KZelUniqueNameObjectList::GetObjectNameByIndex(int index) const
{
    if (index < 0 || index >= mSlotCount)
        return nullptr;
    return mLengths[index] < 0 ? kEmptySpace : mPool + mOffsets[index];
}

void KZelUniqueNameObjectList::RemoveObject(const char* name, const void*)
{
    if (!name)
        return;
    const size_t size = std::strlen(name);
    if (size == 0 || size > kMaxNameLength)
        return;
    const int length = static_cast<int>(size);
    const auto named = mSlotsByName.find(KeyOf(BucketOf(name, length), name, length));
    if (named == mSlotsByName.end() || named->second.empty())
        return;
    const int slot = named->second.back();
    named->second.pop_back();
    if (named->second.empty())
        mSlotsByName.erase(named);
    // The object must be read before the slot is cleared below. The lookup finds an entry because
    // every stored slot is recorded under its object, a null object included.
    const auto held = mSlotsByObject.find(mObjects[slot]);
    held->second.erase(slot);
    if (held->second.empty())
        mSlotsByObject.erase(held);
    // The freed name may lie below a recorded starting number, which would then skip it.
    mNextFree.clear();

    const int offset = mOffsets[slot];
    std::memset(mPool + offset, 0, static_cast<size_t>(length));
    // The pool end moves back only when the last text goes, and then to the end of the furthest
    // remaining one. With "A", "B" and "C" at 0, 2 and 4, removing "B" leaves the end at 6;
    // removing "C" next brings it to 2, which also recovers the gap of "B".
    if (offset + length + 1 == mPoolUsed) {
        int used = 0;
        for (int i = 0; i < mSlotCount; ++i) {
            if (i != slot && mLengths[i] >= 0 && mOffsets[i] + mLengths[i] + 1 > used)
                used = mOffsets[i] + mLengths[i] + 1;
        }
        mPoolUsed = used;
    }
    mObjects[slot] = nullptr;
    mOffsets[slot] = -1;
    mLengths[slot] = -1;
    try {
        mFreeSlots.insert(slot);
    } catch (const std::bad_alloc&) {
        // The slot is not reused: later names go to new slots.
    }
    // Drops empty slots at the top and takes them out of the free set, which holds only slots
    // below the count. With slots 1 and 2 of three empty, the count falls to 1.
    while (mSlotCount > 0 && mLengths[mSlotCount - 1] < 0)
        mFreeSlots.erase(--mSlotCount);
}

} // namespace zelsdk_2012_0
