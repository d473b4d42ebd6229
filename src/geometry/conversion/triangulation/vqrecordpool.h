#ifndef ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQRECORDPOOL_H
#define ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQRECORDPOOL_H

#include <cstdint>
#include <vector>

namespace zelsdk_2012_0 {

/// Fixed-size records carved from large blocks of the plain heap, so that a mesh can make
/// and drop millions of small records without a heap call for each. Released records are
/// reused last-in first-out within their block, before the block's untouched room; memory
/// goes back only on Reset. When the heap cannot supply a block, std::bad_alloc leaves the
/// pool as it was.
class vqRecordPool
{
public:
    struct Block
    {
        char* mData;
        void* mFreeList;
        int32_t mUsed;
    };

    vqRecordPool(uint64_t recordSize, uint64_t blockSize);
    ~vqRecordPool();
    vqRecordPool(const vqRecordPool&) = delete;
    vqRecordPool& operator=(const vqRecordPool&) = delete;

    void* Allocate();
    /// Records this pool did not hand out are ignored.
    void Release(void* record);
    void Reset();
    uint64_t RecordsPerBlock() const { return mBlockSize / mRecordSize; }

    uint64_t mRecordSize;
    uint64_t mBlockSize;
    uint64_t mFreeCount;
    Block* mCurrentBlock;
    std::vector<Block> mBlocks; // ascending by mData
};

/// The owning handle through which a pool is used; it holds no pool until Create.
class vqRecordPoolHandle
{
public:
    vqRecordPoolHandle() = default;
    ~vqRecordPoolHandle() { Destroy(); }
    vqRecordPoolHandle(const vqRecordPoolHandle&) = delete;
    vqRecordPoolHandle& operator=(const vqRecordPoolHandle&) = delete;

    /// A record size below 8 is raised to 8: a released record holds the link to the next.
    void Create(uint64_t recordSize, uint64_t blockSize);
    void* Allocate() { return mPool->Allocate(); }
    void Release(void* record) { mPool->Release(record); }
    void Reset() { mPool->Reset(); }
    void Destroy();

    vqRecordPool* mPool = nullptr;
};

} // namespace zelsdk_2012_0

#endif
