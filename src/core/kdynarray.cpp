/*
 * Implements an array whose element type is known only at run time: the code works on raw bytes,
 * and a KDynArrayType table supplies the element size and optional hooks for copying, destroying
 * and measuring ranges. Inserts turn the caller's address into an index, open a gap, then fill it.
 * Growing can move the storage, so addresses taken earlier go stale, and a value that lies inside
 * the array is remembered by its byte offset. Storage comes from malloc and realloc and elements
 * are shifted bytewise, without running hooks, so element types must bear being moved that way.
 * Failures are answered with null or false.
 */
#include "core/kdynarray.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zelsdk_2012_0 {

namespace {

void* CopyPointer(void* destination, const void* source)
{
    if (destination)
        std::memcpy(destination, source, sizeof(void*));
    return destination;
}

void CopyPointerRange(void* destination, const void* first, int count, const KDynArrayType*)
{
    if (count > 0)
        std::memmove(destination, first, static_cast<size_t>(count) * sizeof(void*));
}

} // namespace

// The remaining hooks are null, so removing an element leaves alone what its pointer points to,
// and the length of a range comes from its addresses.
const KDynArrayType KDynArrayPointerOps = {CopyPointer, CopyPointerRange, nullptr, nullptr, nullptr,
                                           static_cast<int>(sizeof(void*))};

namespace {

// Must hold before ElementSize or At is used: they read mType unchecked, and the size serves as a
// divisor in PositionIndex.
bool HasType(const KDynArray* array) { return array->mType && array->mType->mElementSize > 0; }

size_t ElementSize(const KDynArray* array) { return static_cast<size_t>(array->mType->mElementSize); }

char* At(const KDynArray* array, long long index)
{
    return static_cast<char*>(array->mData) + static_cast<size_t>(index) * ElementSize(array);
}

void MoveElements(char* destination, const char* source, long long count, size_t size)
{
    if (count > 0)
        std::memmove(destination, source, static_cast<size_t>(count) * size);
}

// The index of an element boundary in [0, count], else -1.
int PositionIndex(const KDynArray* array, const void* position)
{
    // Without storage the one valid position is null, which stands for index 0. Once storage
    // exists, even with no elements, null is refused and the start address has to be given.
    if (!array->mData)
        return position ? -1 : 0;
    // Addresses are compared as integers because the caller's pointer may belong to another block,
    // where comparing pointers with < has no specified result.
    const uintptr_t address = reinterpret_cast<uintptr_t>(position);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(array->mData);
    if (address < begin || (address - begin) % ElementSize(array) != 0)
        return -1;
    const uintptr_t index = (address - begin) / ElementSize(array);
    // The index may equal mCount, the end position, which is right for inserting; Erase refuses it
    // separately.
    return index <= static_cast<uintptr_t>(array->mCount) ? static_cast<int>(index) : -1;
}

// The byte offset of an address inside the elements, else -1: values taken from the
// array itself must be found again after the storage moves.
long long OffsetInside(const KDynArray* array, const void* address)
{
    if (!array->mData || !address)
        return -1;
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(array->mData);
    const uintptr_t end = begin + static_cast<uintptr_t>(array->mCount) * ElementSize(array);
    return at >= begin && at < end ? static_cast<long long>(at - begin) : -1;
}

// A negative offset marks a value outside the array, whose address still holds after the storage
// moves.
const void* Relocated(const KDynArray* array, const void* address, long long offset)
{
    return offset < 0 ? address : static_cast<const char*>(array->mData) + offset;
}

// The destination is raw memory without a live element, so a mCopy hook must construct there and
// not assign over an old value. Without the hook the bytes are copied.
void* CopyOne(const KDynArrayType* type, void* destination, const void* source)
{
    if (type->mCopy)
        return type->mCopy(destination, source);
    std::memcpy(destination, source, static_cast<size_t>(type->mElementSize));
    return destination;
}

void CopyRange(const KDynArrayType* type, void* destination, const void* first, int count)
{
    if (count <= 0)
        return;
    if (type->mCopyRange) {
        type->mCopyRange(destination, first, count, type);
        return;
    }
    const size_t size = static_cast<size_t>(type->mElementSize);
    for (int i = 0; i < count; ++i)
        CopyOne(type, static_cast<char*>(destination) + i * size, static_cast<const char*>(first) + i * size);
}

// Falls back on the range hook with a count of 1, so a type may supply either hook. With neither,
// elements vanish without any call.
void DestroyOne(const KDynArrayType* type, void* element)
{
    if (type->mDestroy)
        type->mDestroy(element);
    else if (type->mDestroyRange)
        type->mDestroyRange(element, 1);
}

void DestroyRange(const KDynArrayType* type, void* first, int count)
{
    if (count <= 0)
        return;
    if (type->mDestroyRange) {
        type->mDestroyRange(first, count);
        return;
    }
    if (!type->mDestroy)
        return;
    for (int i = 0; i < count; ++i)
        type->mDestroy(static_cast<char*>(first) + static_cast<size_t>(i) * static_cast<size_t>(type->mElementSize));
}

// -1 for a range that runs backwards or is not a whole number of elements.
int RangeLength(const KDynArrayType* type, const void* first, const void* last)
{
    // A type's own hook is trusted for the length, and callers check the answer for a negative
    // value. Otherwise addresses decide: with 8-byte elements, 0x1000 to 0x1018 is 24 bytes, hence
    // 3, while 0x1000 to 0x101C gives -1.
    if (type->mRangeLength)
        return type->mRangeLength(first, last);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(first);
    const uintptr_t end = reinterpret_cast<uintptr_t>(last);
    const uintptr_t size = static_cast<uintptr_t>(type->mElementSize);
    if (end < begin || (end - begin) % size != 0 || (end - begin) / size > static_cast<uintptr_t>(INT_MAX))
        return -1;
    return static_cast<int>((end - begin) / size);
}

bool SetCapacity(KDynArray* array, int capacity)
{
    // realloc acts as malloc while mData is null. On failure it leaves the old block valid, and as
    // no field has changed yet the array stays as it was. Callers ask for at least one element.
    void* storage = std::realloc(array->mData, static_cast<size_t>(capacity) * ElementSize(array));
    if (!storage)
        return false;
    array->mData = storage;
    array->mCapacity = capacity;
    return true;
}

// needed is a long long so that callers can add two int counts without overflow before the limit
// is tested. Grows to exactly what is needed and does not shrink.
bool EnsureCapacity(KDynArray* array, long long needed)
{
    if (needed > INT_MAX)
        return false;
    return needed <= array->mCapacity || SetCapacity(array, static_cast<int>(needed));
}

bool GrowForOne(KDynArray* array)
{
    const int capacity = array->mCapacity;
    if (array->mCount < capacity)
        return true;
    if (array->mCount == INT_MAX)
        return false;
    // From empty the capacity goes 8, 16, 24, 32, then doubles to 64 and 128. Doubling keeps the
    // cost of repeated single inserts low, and above INT_MAX / 2 it is capped because twice the
    // value would overflow.
    if (capacity < 32)
        return SetCapacity(array, capacity + 8);
    return SetCapacity(array, capacity > INT_MAX / 2 ? INT_MAX : 2 * capacity);
}

// Opens a gap of count elements at index, moving the tail up; single inserts follow the
// growth steps, bulk inserts grow exactly.
char* OpenGap(KDynArray* array, int index, int count, bool single)
{
    if (!(single ? GrowForOne(array) : EnsureCapacity(array, static_cast<long long>(array->mCount) + count)))
        return nullptr;
    // Taken after growing, since realloc may have moved the block. With 5 elements, a gap of 3 at
    // index 2 moves elements 2 to 4 up to 5 to 7 and leaves mCount at 8. The gap already counts as
    // elements though its bytes are not set, so the caller must fill it before anything reads or
    // destroys it.
    char* slot = At(array, index);
    MoveElements(slot + static_cast<size_t>(count) * ElementSize(array), slot, array->mCount - index, ElementSize(array));
    array->mCount += count;
    return slot;
}

void* InsertOne(KDynArray* array, void* position)
{
    if (!HasType(array))
        return nullptr;
    const int index = PositionIndex(array, position);
    return index < 0 ? nullptr : OpenGap(array, index, 1, true);
}

bool HoldsPointers(const KDynArray* array) { return HasType(array) && ElementSize(array) == sizeof(void*); }

void* InsertCopies(KDynArray* array, void* position, int count, const void* value, bool single)
{
    if (!HasType(array) || !value || count < 0)
        return nullptr;
    const int index = PositionIndex(array, position);
    if (index < 0)
        return nullptr;
    const long long size = static_cast<long long>(ElementSize(array));
    // The offset must be taken before OpenGap, while the address still belongs to the block.
    long long offset = OffsetInside(array, value);
    char* slot = OpenGap(array, index, count, single);
    if (!slot)
        return nullptr;
    // A value at or behind the gap was moved up with the tail. With 4-byte elements, inserting 2
    // copies of element 3 at index 1 gives offset 12, which is at least 4, so it becomes 20, the
    // place of element 5. An outside value has offset -1 and fails this test.
    if (offset >= index * size)
        offset += count * size;
    value = Relocated(array, value, offset);
    for (int i = 0; i < count; ++i)
        CopyOne(array->mType, slot + i * size, value);
    return slot;
}

} // namespace

// mType is set first because Append refuses an array without a type. The table is shared, so it
// must outlive both arrays. A failed copy leaves no sign but the missing elements.
KDynArray::KDynArray(const KDynArray& other) : mType(other.mType) { Append(this, &other); }

// A failure goes unreported; the array then keeps its old elements.
KDynArray& KDynArray::operator=(const KDynArray& other)
{
    Assign(this, &other);
    return *this;
}

bool KDynArray::Init(KDynArray* array, int count, KDynArrayFillProc fill, const KDynArrayType* type)
{
    // The fields are overwritten unread, so storage the array held before is not freed here.
    array->mType = type;
    array->mData = nullptr;
    array->mCount = 0;
    array->mCapacity = 0;
    if (!HasType(array))
        return false;
    if (count <= 0)
        return true;
    if (!SetCapacity(array, count))
        return false;
    array->mCount = count;
    // fill gets the first element and the number of elements in one call. Without it they count as
    // present while their bytes are unset.
    if (fill)
        fill(array->mData, count);
    return true;
}

bool KDynArray::Assign(KDynArray* array, int count, const void* value, const KDynArrayType* type)
{
    if (count < 1 || !value || !type || type->mElementSize <= 0)
        return false;
    const size_t size = static_cast<size_t>(type->mElementSize);
    char* storage = static_cast<char*>(std::malloc(static_cast<size_t>(count) * size));
    if (!storage)
        return false;
    // Copied before the old elements go: the value may be one of them.
    for (int i = 0; i < count; ++i)
        CopyOne(type, storage + static_cast<size_t>(i) * size, value);
    // The old elements go while mType is still the old table, as their destroy hooks belong to it;
    // the new type may have another size and other hooks.
    Free(array);
    array->mType = type;
    array->mData = storage;
    array->mCount = count;
    array->mCapacity = count;
    return true;
}

// Keeps the storage and its capacity for reuse. Elements of an array without a type are dropped
// without a destroy call.
void KDynArray::Clear(KDynArray* array)
{
    if (HasType(array))
        DestroyRange(array->mType, array->mData, array->mCount);
    array->mCount = 0;
}

// The type stays, so the array can be filled again at once.
void KDynArray::Free(KDynArray* array)
{
    Clear(array);
    std::free(array->mData);
    array->mData = nullptr;
    array->mCapacity = 0;
}

bool KDynArray::Reserve(KDynArray* array, int count)
{
    return HasType(array) && EnsureCapacity(array, count);
}

bool KDynArray::Resize(KDynArray* array, int count, KDynArrayFillProc construct)
{
    if (!HasType(array) || count < 0)
        return false;
    if (count < array->mCount)
        DestroyRange(array->mType, At(array, count), array->mCount - count);
    else if (count > array->mCount) {
        if (!EnsureCapacity(array, count))
            return false;
        // Growing from 3 to 5 calls construct once, with the address of element 3 and a count of
        // 2. A null construct leaves the new bytes unset.
        if (construct)
            construct(At(array, array->mCount), count - array->mCount);
    }
    array->mCount = count;
    return true;
}

bool KDynArray::Resize(KDynArray* array, int count, const void* value)
{
    if (!value)
        return false;
    // Shrinking needs no value, so the other overload does it and also refuses a negative count.
    // The null is given its type because a bare nullptr would fit both overloads.
    if (count <= array->mCount)
        return Resize(array, count, KDynArrayFillProc(nullptr));
    if (!HasType(array))
        return false;
    const long long offset = OffsetInside(array, value);
    if (!EnsureCapacity(array, count))
        return false;
    // The offset needs no shift as in InsertCopies: new elements go to the end, so the existing
    // ones keep their indexes.
    value = Relocated(array, value, offset);
    for (int i = array->mCount; i < count; ++i)
        CopyOne(array->mType, At(array, i), value);
    array->mCount = count;
    return true;
}

void* KDynArray::PushBackEmpty(KDynArray* array)
{
    return HasType(array) ? OpenGap(array, array->mCount, 1, true) : nullptr;
}

void* KDynArray::PushBackCopy(KDynArray* array, const void* source)
{
    if (!source)
        return nullptr;
    // Remembered before the push, because pushing an array's own element while it is full can move
    // the storage away from source.
    const long long offset = OffsetInside(array, source);
    void* slot = PushBackEmpty(array);
    return slot ? CopyOne(array->mType, slot, Relocated(array, source, offset)) : nullptr;
}

bool KDynArray::PushBackPointer(KDynArray* array, void* pointer)
{
    if (!HoldsPointers(array))
        return false;
    void* slot = PushBackEmpty(array);
    // Stores the pointer itself, not what it points to, and runs no copy hook. HoldsPointers has
    // made sure that the element size equals a pointer's.
    if (slot)
        std::memcpy(slot, &pointer, sizeof pointer);
    return slot != nullptr;
}

void* KDynArray::PushBackConstruct(KDynArray* array, KDynArrayConstructProc construct)
{
    // A null construct is refused before a slot is added, since an unfilled slot would count as an
    // element. The answer is what construct returns, whereas InsertConstruct answers the slot.
    void* slot = construct ? PushBackEmpty(array) : nullptr;
    return slot ? construct(slot) : nullptr;
}

void* KDynArray::PushBackConstruct(KDynArray* array, KDynArrayConstructArgProc construct, void* argument)
{
    void* slot = construct ? PushBackEmpty(array) : nullptr;
    return slot ? construct(slot, argument) : nullptr;
}

void* KDynArray::InsertEmpty(KDynArray* array, void* position) { return InsertOne(array, position); }

void* KDynArray::InsertConstruct(KDynArray* array, void* position, KDynArrayConstructProc construct)
{
    void* slot = construct ? InsertOne(array, position) : nullptr;
    if (slot)
        construct(slot);
    return slot;
}

void* KDynArray::InsertConstruct(KDynArray* array, void* position, KDynArrayConstructArgProc construct, void* argument)
{
    void* slot = construct ? InsertOne(array, position) : nullptr;
    if (slot)
        construct(slot, argument);
    return slot;
}

void* KDynArray::InsertCopy(KDynArray* array, void* position, const void* value)
{
    // A single insert follows the stepped growth; InsertCount passes false and grows to the exact
    // need.
    return InsertCopies(array, position, 1, value, true);
}

void* KDynArray::InsertPointer(KDynArray* array, void* position, void* pointer)
{
    void* slot = HoldsPointers(array) ? InsertOne(array, position) : nullptr;
    if (slot)
        std::memcpy(slot, &pointer, sizeof pointer);
    return slot;
}

void* KDynArray::InsertCount(KDynArray* array, void* position, int count, const void* value)
{
    return InsertCopies(array, position, count, value, false);
}

void* KDynArray::InsertRange(KDynArray* array, void* position, const void* first, const void* last)
{
    if (!HasType(array))
        return nullptr;
    const int index = PositionIndex(array, position);
    const int count = RangeLength(array->mType, first, last);
    if (index < 0 || count < 0)
        return nullptr;
    // The recursion ends after one step, as the detached copy lies outside this array. position is
    // still good then, because nothing in the array has moved yet.
    if (count > 0 && OffsetInside(array, first) >= 0) {
        // The range would move under the copy: insert a detached copy of it.
        KDynArray copy;
        copy.mType = array->mType;
        if (!AssignRange(&copy, first, last))
            return nullptr;
        return InsertRange(array, position, copy.mData, At(&copy, copy.mCount));
    }
    char* slot = OpenGap(array, index, count, false);
    if (slot)
        CopyRange(array->mType, slot, first, count);
    return slot;
}

void KDynArray::PopBack(KDynArray* array)
{
    if (!HasType(array) || array->mCount <= 0)
        return;
    // The count drops first, so that it is also the index of the element to destroy.
    --array->mCount;
    DestroyOne(array->mType, At(array, array->mCount));
}

void* KDynArray::Erase(KDynArray* array, void* position)
{
    if (!HasType(array))
        return nullptr;
    const int index = PositionIndex(array, position);
    if (index < 0 || index >= array->mCount)
        return nullptr;
    char* slot = At(array, index);
    DestroyOne(array->mType, slot);
    MoveElements(slot, slot + ElementSize(array), array->mCount - index - 1, ElementSize(array));
    --array->mCount;
    // The slot now holds the element that followed, or is the end position if the last one was
    // erased. A loop that erases should therefore not step forward after a hit.
    return slot;
}

void* KDynArray::EraseRange(KDynArray* array, void* first, void* last)
{
    if (!HasType(array))
        return nullptr;
    const int index = PositionIndex(array, first);
    const int count = RangeLength(array->mType, first, last);
    // Written as a subtraction so that index plus count cannot overflow.
    if (index < 0 || count < 0 || count > array->mCount - index)
        return nullptr;
    char* slot = At(array, index);
    DestroyRange(array->mType, slot, count);
    // Erasing elements 4 to 6 of 10 moves 7 to 9 down to 4 to 6 and leaves 7. The pieces may
    // overlap, which MoveElements allows for by using memmove.
    MoveElements(slot, At(array, index + count), array->mCount - index - count, ElementSize(array));
    array->mCount -= count;
    return slot;
}

bool KDynArray::AssignRange(KDynArray* array, const void* first, const void* last)
{
    if (!HasType(array))
        return false;
    const int count = RangeLength(array->mType, first, last);
    if (count < 0)
        return false;
    if (count > 0 && OffsetInside(array, first) >= 0) {
        // Build the new contents apart: the old elements are the source.
        KDynArray copy;
        copy.mType = array->mType;
        if (!AssignRange(&copy, first, last))
            return false;
        // The new elements go to this array and the old block to the local copy. Both have the
        // same type, which Swap requires.
        Swap(array, &copy);
        return true;
    }
    // Room is made before the old elements are cleared, so a failed allocation leaves them in
    // place.
    if (!EnsureCapacity(array, count))
        return false;
    Clear(array);
    CopyRange(array->mType, array->mData, first, count);
    array->mCount = count;
    return true;
}

bool KDynArray::Append(KDynArray* array, const KDynArray* other)
{
    if (!HasType(array) || !other)
        return false;
    if (other->mCount == 0)
        return true;
    // Only the element sizes are compared. The copies are made with this array's hooks, so the
    // other array's elements must suit them.
    if (!HasType(other) || ElementSize(other) != ElementSize(array))
        return false;
    const int otherCount = other->mCount;
    const long long needed = static_cast<long long>(array->mCount) + otherCount;
    // Sets the capacity to exactly the new count, even when more was reserved: 3 elements with
    // room for 32, joined by 2 more, end with a capacity of 5.
    if (needed > INT_MAX || !SetCapacity(array, static_cast<int>(needed)))
        return false;
    // Read the source only now: appending an array to itself moves it.
    CopyRange(array->mType, At(array, array->mCount), other->mData, otherCount);
    array->mCount += otherCount;
    return true;
}

bool KDynArray::Assign(KDynArray* array, const KDynArray* other)
{
    if (array == other)
        return true;
    if (!other)
        return false;
    // An array without a type takes the source's; one that has a type keeps it.
    if (!array->mType)
        array->mType = other->mType;
    if (!HasType(array))
        return false;
    // An empty source needs no new block, so the capacity is kept.
    if (other->mCount == 0) {
        Clear(array);
        return true;
    }
    if (!HasType(other) || ElementSize(other) != ElementSize(array))
        return false;
    // Fill a new block first, so that a failure leaves the old elements in place.
    KDynArray copy;
    copy.mType = array->mType;
    if (!Append(&copy, other))
        return false;
    Swap(array, &copy);
    return true;
}

// mType is not exchanged. Both arrays must have matching types, or elements would later be
// measured and destroyed by the wrong table.
void KDynArray::Swap(KDynArray* array, KDynArray* other)
{
    std::swap(array->mData, other->mData);
    std::swap(array->mCount, other->mCount);
    std::swap(array->mCapacity, other->mCapacity);
}

} // namespace zelsdk_2012_0
