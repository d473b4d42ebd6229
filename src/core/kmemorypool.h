#ifndef ZEL_CORE_KMEMORYPOOL_H
#define ZEL_CORE_KMEMORYPOOL_H

#include "core/kmemoryallocator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace zelsdk_2012_0 {

/// Holds a critical section (a recursive mutex) for the lifetime of the object.
class KCriticalSectionLock
{
public:
    explicit KCriticalSectionLock(std::recursive_mutex& section) : mSection(section) { mSection.lock(); }
    ~KCriticalSectionLock() { mSection.unlock(); }
    KCriticalSectionLock(const KCriticalSectionLock&) = delete;
    KCriticalSectionLock& operator=(const KCriticalSectionLock&) = delete;

private:
    std::recursive_mutex& mSection;
};

/// Thread-safe allocator that keeps freed blocks in size classes for reuse.
///
/// A request is rounded up, together with a 16-byte header and room for the alignment gap, to a
/// multiple of the granularity; blocks whose rounded size is below the maximum size are cached on
/// Free and handed out again to any request of the same class. With a memory limit, a pool that
/// holds more than the limit (handed out plus cached) stops caching until it is under it again.
class KMemoryReusePool : public KMemoryAllocator
{
public:
    /// The granularity shift is taken in [0, 31], the alignment shift in [0, 8]; the maximum size
    /// is rounded down to a multiple of the granularity. A memory limit of 0 means none.
    explicit KMemoryReusePool(size_t maximumSize = 131072, int granularityShift = 2,
                              int alignmentShift = 0, size_t memoryLimit = 0);
    ~KMemoryReusePool() override;
    KMemoryReusePool(const KMemoryReusePool&) = delete;
    KMemoryReusePool& operator=(const KMemoryReusePool&) = delete;

    /// Releases every cached block and restarts the counters from 0. Blocks handed out before
    /// are no longer counted: when they come back they go straight to the heap.
    void Purge() override;
    /// Null when the heap fails or the rounded size would not fit in a size_t.
    void* Malloc(size_t size) override;
    /// A cleared block of count times size bytes; null on overflow.
    void* Calloc(size_t count, size_t size) override;
    /// On failure the result is null and the old block stays valid.
    void* Realloc(void* block, size_t size) override;
    void Free(void* block) override;

    /// Total rounded size of the heap blocks held (handed out or cached), and their number.
    size_t GetBytesHeld() const;
    size_t GetBlocksHeld() const;

    static size_t GetHeaderSize() { return kHeaderSize; }
    /// The mask with the n low bits set.
    static int ComputeRightShiftRemainder(int n);

protected:
    bool SizeFitsInPool(size_t size) const { return size >= kHeaderSize && size < mMaximumSize; }
    bool PoolIsFull() const { return mMemoryLimit != 0 && mBytesHeld > mMemoryLimit; }
    /// The gap placed before the header so that the user area is aligned.
    size_t ComputeAlignmentOffset(void* heapBlock) const;
    void* AssignHeaderAndReturnBlock(void* heapBlock, size_t roundedSize);
    /// The rounded size of a user block; stores the start of its heap block.
    size_t GetBufferAndSize(void* block, void** heapBlock) const;

private:
    static constexpr size_t kHeaderSize = 16;

    bool RoundedSize(size_t size, size_t& rounded) const;
    bool CanCache(size_t roundedSize) const;
    /// A cached heap block of that rounded size, or null; called under the lock.
    void* TakeCached(size_t roundedSize);
    void* HandOut(void* heapBlock, size_t roundedSize, uint32_t epoch);

    mutable std::recursive_mutex mLock;
    void** mFreeLists;
    int mGranularityShift;
    int mGranularityMask;
    int mAlignmentShift;
    size_t mMaximumSize;
    size_t mListCount;
    size_t mMemoryLimit;
    size_t mBytesHeld = 0;
    size_t mBlocksHeld = 0;
    // Advanced by Purge; tells the blocks counted since the last Purge from older ones.
    uint32_t mEpoch = 0;
};

/// A pool of blocks of one size, handed out most recently freed first. A concurrent pool may be
/// used by several threads at once; Init and Clear still belong to one thread.
class KMemoryPool
{
public:
    /// Calls Init when the block size is not 0. Alignment 0 means none, else a power of two.
    explicit KMemoryPool(size_t blockSize = 0, size_t blockCount = 0, uint32_t alignment = 0,
                         bool resizable = true, bool concurrent = true);
    ~KMemoryPool();
    KMemoryPool(const KMemoryPool&) = delete;
    KMemoryPool& operator=(const KMemoryPool&) = delete;

    /// Clears a non-empty store, then preallocates up to block count blocks; it stops at the
    /// first block the heap refuses.
    void Init(size_t blockSize, size_t blockCount, uint32_t alignment, bool resizable);
    /// A stored block, else a fresh one when resizable, else null.
    void* Allocate();
    /// Stores the block for reuse; null is ignored.
    void Free(void* block);
    /// Releases every stored block; the pool is then of block size 0 and not resizable.
    void Clear();

    /// Number of blocks in the store.
    int64_t GetFreeCount() const { return mFreeCount.load(std::memory_order_relaxed); }

private:
    // Stored blocks are linked through their first 8 bytes, so no block is smaller.
    static constexpr size_t kLinkSize = sizeof(void*);

    std::unique_lock<std::mutex> LockStore();
    void* Pop();
    void* NewBlock() const;
    void ReleaseBlock(void* block) const;

    std::atomic<int64_t> mFreeCount{0};
    std::mutex mLock;
    void* mHead = nullptr;
    size_t mBlockSize = 0;
    uint32_t mAlignment = 0;
    bool mResizable = false;
    bool mConcurrent;
};

/// A block of size bytes whose address is a multiple of alignment (a power of two); null when the
/// heap fails or the alignment is not a power of two. Release it with kFreeAligned.
void* kMallocAligned(size_t size, size_t alignment);
/// Size 0 releases the block and answers null; a null block allocates. On failure the answer is
/// null and the old block stays valid. The alignment must be the one the block was made with.
void* kReallocAligned(void* block, size_t size, size_t alignment);
/// Null is ignored.
void kFreeAligned(void* block);

// The same through the debug allocation hooks.
void* kMallocAlignedDbg(size_t size, size_t alignment, int blockType, const char* fileName, int line);
void* kReallocAlignedDbg(void* block, size_t size, size_t alignment, int blockType,
                         const char* fileName, int line);
void kFreeAlignedDbg(void* block, int blockType, const char* fileName, int line);

} // namespace zelsdk_2012_0

#endif
