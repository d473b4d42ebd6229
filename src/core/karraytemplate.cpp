/*
 * Manages the memory of a growable array whose element size comes in with each call, so the same
 * code serves different element types. Capacity is counted in blocks of 4 elements, and a header
 * in front of the elements records it. Reserve, Resize, Grow and InsertAt choose a block count and
 * ReallocBlocks applies it, after which they adjust mArrayCount. A reallocation may move the
 * elements, so pointers into the array must be fetched again, and an array must be given the same
 * elementSize throughout its life.
 */
#include "core/karraytemplate.h"

#include "core/kmemoryallocator.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// A count of 0 still needs one block.
int BlocksNeeded(size_t count)
{
    // Rounds up: 4 elements fit in 1 block, 5 need 2.
    const size_t blocks = std::max<size_t>(1, (count + 3) / 4);
    return blocks > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(blocks);
}

} // namespace

void KBaseArrayStorage::Clear()
{
    KBaseArrayFree(mBaseArray);
    mBaseArray = nullptr;
    mArrayCount = 0;
}

bool KBaseArrayStorage::ReallocBlocks(int blockCount, size_t elementSize)
{
    // Dividing first gives the largest block count whose byte size, header included, still fits in
    // size_t.
    const size_t maxBlocks = (SIZE_MAX - sizeof(KHeader)) / (4 * elementSize);
    if (blockCount <= 0 || static_cast<size_t>(blockCount) > maxBlocks)
        return false;
    void* block = KBaseArrayRealloc(mBaseArray, sizeof(KHeader) + static_cast<size_t>(blockCount) * 4 * elementSize);
    // mBaseArray and mArrayCount are still unchanged here, so callers can simply report failure.
    if (!block)
        return false;
    mBaseArray = static_cast<KHeader*>(block);
    mBaseArray->mBlockCount = blockCount;
    mBaseArray->mReserved = 0;
    return true;
}

void KBaseArrayStorage::ZeroSlots(int from, int to, size_t elementSize)
{
    // A negative difference cast to size_t would become a huge length, so reversed ranges are
    // skipped.
    if (to > from)
        std::memset(ElementAt(from, elementSize), 0, static_cast<size_t>(to - from) * elementSize);
}

// Fits the storage to count, which can also shrink it: with 10 elements, Reserve(3) leaves 1 block
// and cuts the count to 3. It never raises the count.
int KBaseArrayStorage::Reserve(int count, size_t elementSize)
{
    if (count <= 0)
        return GetCapacity();
    const int oldBlocks = GetBlockCount();
    const int blocks = BlocksNeeded(static_cast<size_t>(count));
    if (blocks != oldBlocks) {
        if (!ReallocBlocks(blocks, elementSize))
            return GetCapacity();
        if (blocks > oldBlocks)
            ZeroSlots(mArrayCount, GetCapacity(), elementSize);
    }
    if (count < mArrayCount) {
        ZeroSlots(count, GetCapacity(), elementSize);
        mArrayCount = count;
    }
    return GetCapacity();
}

// Unlike Reserve, this also raises mArrayCount to count. A count of 0 keeps one block allocated.
void KBaseArrayStorage::Resize(int count, size_t elementSize)
{
    if (count < 0)
        return;
    const int oldBlocks = GetBlockCount();
    const int blocks = BlocksNeeded(static_cast<size_t>(count));
    if (blocks != oldBlocks) {
        if (!ReallocBlocks(blocks, elementSize))
            return;
        if (blocks > oldBlocks)
            ZeroSlots(mArrayCount, GetCapacity(), elementSize);
    }
    if (count < mArrayCount)
        ZeroSlots(count, GetCapacity(), elementSize);
    mArrayCount = count;
}

bool KBaseArrayStorage::Grow(size_t count, size_t elementSize, bool clearAdded)
{
    if (count == 0)
        return true;
    // Compared before adding: a request near the top of size_t would wrap the sum to a small count.
    const size_t limit = static_cast<size_t>(INT_MAX) - 3;
    // The limit, 2147483644, is a multiple of 4, so rounding the total up to whole blocks still
    // fits in an int.
    const size_t held = static_cast<size_t>(mArrayCount);
    if (held > limit || count > limit - held)
        return false;
    const size_t total = held + count;
    const int blocks = BlocksNeeded(total);
    if (blocks > GetBlockCount() && !ReallocBlocks(blocks, elementSize))
        return false;
    // With 5 elements and 2 added, slots 5 to 7 are cleared, or only slot 7 when the caller fills
    // the new ones.
    ZeroSlots(clearAdded ? mArrayCount : static_cast<int>(total), 4 * blocks, elementSize);
    mArrayCount = static_cast<int>(total);
    return true;
}

bool KBaseArrayStorage::AddMultiple(size_t count, size_t elementSize) { return Grow(count, elementSize, true); }

bool KBaseArrayStorage::AddForOverwrite(size_t count, size_t elementSize) { return Grow(count, elementSize, false); }

// Lowering the count leaves storage and old bytes in place; a negative count is ignored.
void KBaseArrayStorage::SetCount(int count, size_t elementSize)
{
    if (count > mArrayCount)
        AddMultiple(static_cast<size_t>(count - mArrayCount), elementSize);
    else if (count >= 0)
        mArrayCount = count;
}

int KBaseArrayStorage::InsertAt(int index, const void* element, size_t elementSize)
{
    if (index > mArrayCount || index < 0)
        index = mArrayCount;
    // Doubling keeps repeated appends cheap: capacity goes 4, 8, 16.
    if (mArrayCount == GetCapacity()) {
        const int blocks = GetBlockCount();
        if (blocks > INT_MAX / 2 || !ReallocBlocks(blocks == 0 ? 1 : 2 * blocks, elementSize))
            return -1;
    }
    char* slot = ElementAt(index, elementSize);
    // Appending, the common case, moves nothing.
    if (index < mArrayCount)
        std::memmove(slot + elementSize, slot, static_cast<size_t>(mArrayCount - index) * elementSize);
    // The element must lie outside this array, since the steps above may have moved its bytes.
    std::memcpy(slot, element, elementSize);
    ++mArrayCount;
    return index;
}

// The index must be below the count, as nothing checks it. Capacity stays the same.
void KBaseArrayStorage::RemoveAt(int index, size_t elementSize)
{
    char* slot = ElementAt(index, elementSize);
    std::memmove(slot, slot + elementSize, static_cast<size_t>(mArrayCount - index - 1) * elementSize);
    --mArrayCount;
}

bool KBaseArrayStorage::AppendRaw(const KBaseArrayStorage& source, size_t elementSize)
{
    const int oldCount = mArrayCount;
    // Saved before growing, because appending an array to itself raises this count too.
    const int sourceCount = source.mArrayCount;
    if (sourceCount == 0 || !AddMultiple(static_cast<size_t>(sourceCount), elementSize))
        return false;
    // Read the source only now: when it is this array, the block may have moved.
    std::memcpy(ElementAt(oldCount, elementSize), source.Elements(), static_cast<size_t>(sourceCount) * elementSize);
    return true;
}

} // namespace zelsdk_2012_0
