/*
 * Provides two block pools and a set of aligned allocation functions, all drawing on the SDK heap
 * hooks. The reuse pool puts a header before the user block, so Free can find the heap block, its
 * size class and the purge epoch it was counted in. The fixed-size pool keeps no header and links
 * its stored blocks through their own first bytes. Aligned blocks instead remember their heap
 * address just before the user area. In each scheme a block must return to the family that made
 * it, because the release step reads or assumes that layout.
 */
#include "core/kmemorypool.h"

#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zelsdk_2012_0 {

namespace {

constexpr size_t kSizeMax = std::numeric_limits<size_t>::max();

// Headers and links may sit at any address (gaps are byte-sized, hooks may return odd blocks).
template <typename T>
T Load(const void* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void Store(void* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

char* Bytes(void* at) { return static_cast<char*>(at); }

// Distance from address up to the next multiple of alignment (a power of two).
size_t PaddingTo(const void* address, size_t alignment)
{
    // Unsigned negation modulo the alignment: address 4101 with alignment 16 gives 11, reaching
    // 4112. An aligned address gives 0.
    return (size_t(0) - reinterpret_cast<uintptr_t>(address)) & (alignment - 1);
}

// Reuse-pool header, the 16 bytes before the user block: rounded size at 0, gap at 8, and the
// purge epoch in the last 4 bytes.
constexpr size_t kSizeAt = 0;
// One byte is enough for the gap, because the alignment shift is at most 8 and the gap therefore
// at most 255.
constexpr size_t kGapAt = 8;

char* EpochOf(void* block) { return Bytes(block) - sizeof(uint32_t); }

void** NewFreeLists(size_t count)
{
    // A null table is a valid state: CanCache then refuses, and the pool works as a plain
    // pass-through to the heap.
    if (count == 0 || count > kSizeMax / sizeof(void*))
        return nullptr;
    void* lists = ZelSdkMalloc(count * sizeof(void*));
    if (lists)
        std::memset(lists, 0, count * sizeof(void*));
    return static_cast<void**>(lists);
}

// An aligned block keeps its heap block's address in the 8 bytes before it.
constexpr size_t kAddressSize = sizeof(void*);

bool IsPowerOfTwo(size_t n) { return n != 0 && (n & (n - 1)) == 0; }

bool AlignedHeapSize(size_t size, size_t alignment, size_t& total)
{
    if (!IsPowerOfTwo(alignment) || size > kSizeMax - alignment - kAddressSize)
        return false;
    // Covers the worst padding, alignment - 1, plus the stored address. Size 100 with alignment 16
    // asks for 124 bytes; a heap block at 1004 puts the user block at 1024, ending at 1124, within
    // 1128.
    total = size + alignment + kAddressSize;
    return true;
}

size_t AlignedOffset(void* heapBlock, size_t alignment)
{
    return kAddressSize + PaddingTo(Bytes(heapBlock) + kAddressSize, alignment);
}

void* HeapBlockOf(void* block) { return Load<void*>(Bytes(block) - kAddressSize); }

void* PlaceAligned(void* heapBlock, size_t offset)
{
    char* block = Bytes(heapBlock) + offset;
    Store(block - kAddressSize, heapBlock);
    return block;
}

template <typename Allocate>
void* MallocAlignedWith(size_t size, size_t alignment, Allocate allocate)
{
    size_t total = 0;
    if (!AlignedHeapSize(size, alignment, total))
        return nullptr;
    void* heapBlock = allocate(total);
    return heapBlock ? PlaceAligned(heapBlock, AlignedOffset(heapBlock, alignment)) : nullptr;
}

template <typename Reallocate>
void* ReallocAlignedWith(void* block, size_t size, size_t alignment, Reallocate reallocate)
{
    size_t total = 0;
    if (!AlignedHeapSize(size, alignment, total))
        return nullptr;
    // The old distance must be worked out before the reallocation, which may release the old heap
    // block.
    void* oldHeapBlock = HeapBlockOf(block);
    const size_t oldOffset = static_cast<size_t>(Bytes(block) - Bytes(oldHeapBlock));
    void* heapBlock = reallocate(oldHeapBlock, total);
    if (!heapBlock)
        return nullptr;
    const size_t offset = AlignedOffset(heapBlock, alignment);
    if (offset != oldOffset) {
        // The heap kept the data at its old distance from the block start. Clamped so that a
        // block made with another alignment cannot make us read past the new heap block.
        const size_t bytes = std::min(size, total - std::min(oldOffset, total));
        std::memmove(Bytes(heapBlock) + offset, Bytes(heapBlock) + oldOffset, bytes);
    }
    // The address is stored only after the move. When the offset grows, its slot can lie over data
    // still at the old place, and storing earlier would overwrite it.
    return PlaceAligned(heapBlock, offset);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// KMemoryReusePool

KMemoryReusePool::KMemoryReusePool(size_t maximumSize, int granularityShift, int alignmentShift,
                                   size_t memoryLimit)
    : KMemoryAllocator("KMemoryReusePool")
    , mFreeLists(nullptr)
    , mGranularityShift(std::clamp(granularityShift, 0, 31))
    , mGranularityMask(ComputeRightShiftRemainder(mGranularityShift))
    , mAlignmentShift(std::clamp(alignmentShift, 0, 8))
    , mMaximumSize(maximumSize & ~static_cast<size_t>(mGranularityMask))
    , mListCount(mMaximumSize >> mGranularityShift)
    , mMemoryLimit(memoryLimit)
{
    // Lists are indexed by rounded size >> granularity shift. Since cached sizes stay below
    // mMaximumSize, the index stays below mListCount; the defaults give 131072 >> 2 = 32768 lists.
    mFreeLists = NewFreeLists(mListCount);
}

// Purge releases the cached blocks only. Blocks still handed out must be freed while the pool
// lives, since Free uses its lock and lists.
KMemoryReusePool::~KMemoryReusePool()
{
    Purge();
    ZelSdkFree(mFreeLists);
}

int KMemoryReusePool::ComputeRightShiftRemainder(int n)
{
    if (n <= 0)
        return 0;
    // Shifting a 32-bit value by 32 or more is undefined, so the full mask is given directly. A
    // shift of 2 gives 3.
    if (n >= 32)
        return -1;
    return static_cast<int>((uint32_t(1) << n) - 1);
}

size_t KMemoryReusePool::GetBytesHeld() const
{
    KCriticalSectionLock lock(mLock);
    return mBytesHeld;
}

size_t KMemoryReusePool::GetBlocksHeld() const
{
    KCriticalSectionLock lock(mLock);
    return mBlocksHeld;
}

bool KMemoryReusePool::RoundedSize(size_t size, size_t& rounded) const
{
    const size_t room = (size_t(1) << mAlignmentShift) - 1 + kHeaderSize;
    const size_t mask = static_cast<size_t>(mGranularityMask);
    if (size > kSizeMax - room - mask)
        return false;
    // Reserves the header and the largest possible gap before rounding up. With the defaults, 10
    // bytes become 10 + 16 = 26 and round to 28; with alignment shift 4 they become 41 and round
    // to 44.
    rounded = (size + room + mask) & ~mask;
    return true;
}

bool KMemoryReusePool::CanCache(size_t roundedSize) const
{
    return mFreeLists && SizeFitsInPool(roundedSize);
}

size_t KMemoryReusePool::ComputeAlignmentOffset(void* heapBlock) const
{
    return PaddingTo(Bytes(heapBlock) + kHeaderSize, size_t(1) << mAlignmentShift);
}

void* KMemoryReusePool::AssignHeaderAndReturnBlock(void* heapBlock, size_t roundedSize)
{
    const size_t gap = ComputeAlignmentOffset(heapBlock);
    char* header = Bytes(heapBlock) + gap;
    Store<uint64_t>(header + kSizeAt, roundedSize);
    Store<uint8_t>(header + kGapAt, static_cast<uint8_t>(gap));
    return header + kHeaderSize;
}

size_t KMemoryReusePool::GetBufferAndSize(void* block, void** heapBlock) const
{
    char* header = Bytes(block) - kHeaderSize;
    *heapBlock = header - Load<uint8_t>(header + kGapAt);
    return static_cast<size_t>(Load<uint64_t>(header + kSizeAt));
}

// Rewrites the whole header even for a reused block, because the free-list link occupied the start
// of the heap block while it was cached.
void* KMemoryReusePool::HandOut(void* heapBlock, size_t roundedSize, uint32_t epoch)
{
    void* block = AssignHeaderAndReturnBlock(heapBlock, roundedSize);
    Store(EpochOf(block), epoch);
    return block;
}

void* KMemoryReusePool::TakeCached(size_t roundedSize)
{
    if (!CanCache(roundedSize))
        return nullptr;
    void*& head = mFreeLists[roundedSize >> mGranularityShift];
    void* heapBlock = head;
    if (heapBlock)
        head = Load<void*>(heapBlock);
    return heapBlock;
}

void* KMemoryReusePool::Malloc(size_t size)
{
    size_t rounded = 0;
    if (!RoundedSize(size, rounded))
        return nullptr;
    void* heapBlock = nullptr;
    uint32_t epoch = 0;
    {
        KCriticalSectionLock lock(mLock);
        heapBlock = TakeCached(rounded);
        // The epoch is read under the same lock that takes the block, so a Purge on another thread
        // cannot come between them. A reused block is already in the counters.
        epoch = mEpoch;
    }
    if (heapBlock)
        return HandOut(heapBlock, rounded, epoch);
    // The heap is called outside the lock, so other threads are not held up. Counting the block
    // and reading the epoch then share one lock, which ties the block to the counters that include
    // it.
    heapBlock = ZelSdkMalloc(rounded);
    if (!heapBlock)
        return nullptr;
    {
        KCriticalSectionLock lock(mLock);
        mBytesHeld += rounded;
        ++mBlocksHeld;
        epoch = mEpoch;
    }
    return HandOut(heapBlock, rounded, epoch);
}

void* KMemoryReusePool::Calloc(size_t count, size_t size)
{
    // Dividing first catches a product that would wrap and yield a block far too small.
    if (size != 0 && count > kSizeMax / size)
        return nullptr;
    void* block = Malloc(count * size);
    if (block)
        std::memset(block, 0, count * size);
    return block;
}

void* KMemoryReusePool::Realloc(void* block, size_t size)
{
    if (!block)
        return Malloc(size);
    // A new block is made even when shrinking, and size 0 also yields a block. The old one is
    // freed only after the copy, so a failure leaves it intact.
    void* fresh = Malloc(size);
    if (!fresh)
        return nullptr;
    void* heapBlock = nullptr;
    const size_t rounded = GetBufferAndSize(block, &heapBlock);
    // Usable bytes exclude the gap and header: a rounded size of 28 with no gap leaves 12. This
    // can exceed the size first asked for but stays inside the heap block.
    const size_t usable = rounded - static_cast<size_t>(Bytes(block) - Bytes(heapBlock));
    std::memcpy(fresh, block, std::min(size, usable));
    Free(block);
    return fresh;
}

void KMemoryReusePool::Free(void* block)
{
    if (!block)
        return;
    void* heapBlock = nullptr;
    const size_t rounded = GetBufferAndSize(block, &heapBlock);
    const uint32_t epoch = Load<uint32_t>(EpochOf(block));
    {
        KCriticalSectionLock lock(mLock);
        // Purge has already dropped older blocks from the counters; subtracting them again would
        // wrap the totals.
        if (epoch == mEpoch) {
            if (CanCache(rounded) && !PoolIsFull()) {
                void*& head = mFreeLists[rounded >> mGranularityShift];
                // The link overwrites the start of the heap block, so size and epoch had to be
                // read before. A cached block stays counted as held.
                Store(heapBlock, head);
                head = heapBlock;
                return;
            }
            mBytesHeld -= rounded;
            --mBlocksHeld;
        }
    }
    ZelSdkFree(heapBlock);
}

void KMemoryReusePool::Purge()
{
    KCriticalSectionLock lock(mLock);
    for (size_t k = 0; mFreeLists && k < mListCount; ++k) {
        while (void* heapBlock = mFreeLists[k]) {
            // The next link lives inside the block, so it is read before the block is released.
            mFreeLists[k] = Load<void*>(heapBlock);
            ZelSdkFree(heapBlock);
        }
    }
    mBytesHeld = 0;
    mBlocksHeld = 0;
    // Marks the blocks still handed out as uncounted, so Free sends them to the heap.
    ++mEpoch;
}

// ---------------------------------------------------------------------------------------------
// KMemoryPool

KMemoryPool::KMemoryPool(size_t blockSize, size_t blockCount, uint32_t alignment, bool resizable,
                         bool concurrent)
    : mConcurrent(concurrent)
{
    if (blockSize != 0)
        Init(blockSize, blockCount, alignment, resizable);
}

KMemoryPool::~KMemoryPool() { Clear(); }

void KMemoryPool::Init(size_t blockSize, size_t blockCount, uint32_t alignment, bool resizable)
{
    // Stored blocks must go while mAlignment still tells how they were made, because ReleaseBlock
    // chooses the release function by it.
    if (GetFreeCount() != 0)
        Clear();
    mBlockSize = blockSize;
    mAlignment = alignment;
    mResizable = resizable;
    for (size_t i = 0; i < blockCount; ++i) {
        // NewBlock is used rather than Allocate, which would keep taking back the block just
        // stored.
        void* block = NewBlock();
        if (!block)
            return;
        Free(block);
    }
}

std::unique_lock<std::mutex> KMemoryPool::LockStore()
{
    // Without concurrency the lock object is empty and holds no mutex, so callers need no separate
    // path.
    return mConcurrent ? std::unique_lock<std::mutex>(mLock) : std::unique_lock<std::mutex>();
}

// The count changes only with the store (under its lock when concurrent), so it stays exact.
void* KMemoryPool::Pop()
{
    // One lock covers reading the head and its link; otherwise two threads could receive the same
    // block.
    auto lock = LockStore();
    void* block = mHead;
    if (!block)
        return nullptr;
    mHead = Load<void*>(block);
    mFreeCount.store(mFreeCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    return block;
}

void KMemoryPool::Free(void* block)
{
    if (!block)
        return;
    auto lock = LockStore();
    // Overwrites the first bytes of the block. A block must not be freed twice: freeing the
    // current head again would link it to itself, and Pop would keep handing it out.
    Store(block, mHead);
    mHead = block;
    mFreeCount.store(mFreeCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void* KMemoryPool::Allocate()
{
    if (void* block = Pop())
        return block;
    return mResizable ? NewBlock() : nullptr;
}

void KMemoryPool::Clear()
{
    while (void* block = Pop())
        ReleaseBlock(block);
    // With size 0 and no resizing, Allocate answers null until Init or a late Free. The alignment
    // is kept, so blocks returned later are still released the right way.
    mBlockSize = 0;
    mResizable = false;
}

void* KMemoryPool::NewBlock() const
{
    // Raises small sizes to the link size; 5-byte blocks take 8 on a 64-bit platform, or Free
    // would write past their end.
    const size_t size = std::max(mBlockSize, kLinkSize);
    return mAlignment != 0 ? kMallocAligned(size, mAlignment) : ZelSdkMalloc(size);
}

void KMemoryPool::ReleaseBlock(void* block) const
{
    if (mAlignment != 0)
        kFreeAligned(block);
    else
        ZelSdkFree(block);
}

// ---------------------------------------------------------------------------------------------
// Aligned blocks

void* kMallocAligned(size_t size, size_t alignment)
{
    return MallocAlignedWith(size, alignment, [](size_t bytes) { return ZelSdkMalloc(bytes); });
}

void* kReallocAligned(void* block, size_t size, size_t alignment)
{
    // Tested before the null case, so a null block with size 0 allocates nothing and answers null.
    if (size == 0) {
        kFreeAligned(block);
        return nullptr;
    }
    if (!block)
        return kMallocAligned(size, alignment);
    return ReallocAlignedWith(block, size, alignment,
                              [](void* heapBlock, size_t bytes) { return ZelSdkRealloc(heapBlock, bytes); });
}

void kFreeAligned(void* block)
{
    if (block)
        ZelSdkFree(HeapBlockOf(block));
}

void* kMallocAlignedDbg(size_t size, size_t alignment, int blockType, const char* fileName, int line)
{
    // Shares the layout code with the plain version; only the heap call differs, passing on the
    // caller's file and line.
    return MallocAlignedWith(size, alignment, [&](size_t bytes) {
        return ZelSdkMalloc_Debug(bytes, blockType, fileName, line);
    });
}

void* kReallocAlignedDbg(void* block, size_t size, size_t alignment, int blockType,
                         const char* fileName, int line)
{
    if (size == 0) {
        kFreeAlignedDbg(block, blockType, fileName, line);
        return nullptr;
    }
    if (!block)
        return kMallocAlignedDbg(size, alignment, blockType, fileName, line);
    return ReallocAlignedWith(block, size, alignment, [&](void* heapBlock, size_t bytes) {
        return ZelSdkRealloc_Debug(heapBlock, bytes, blockType, fileName, line);
    });
}

void kFreeAlignedDbg(void* block, int blockType, const char* fileName, int line)
{
    if (block)
        ZelSdkFree_Debug(HeapBlockOf(block), blockType);
}

} // namespace zelsdk_2012_0
