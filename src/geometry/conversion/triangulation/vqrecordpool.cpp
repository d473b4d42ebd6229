/*
 * Carves fixed-size records out of heap blocks kept sorted by address, which lets a release find
 * its owning block by binary search. mFreeCount totals the free records of all blocks, so zero
 * means a new block is needed. mCurrentBlock is either null or a block with room; Allocate clears
 * it when that block fills up, and Release sets it again.
 */
#include "geometry/conversion/triangulation/vqrecordpool.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace zelsdk_2012_0 {

vqRecordPool::vqRecordPool(uint64_t recordSize, uint64_t blockSize)
    : mRecordSize(std::max<uint64_t>(recordSize, 8)), mBlockSize(blockSize), mFreeCount(0), mCurrentBlock(nullptr)
{
    // A block holds at least one record, and no more than the signed count of carved
    // records can reach.
    mBlockSize = std::max(mBlockSize, mRecordSize);
    // With 24-byte records and a block size of 1000, a block holds 41 records and its last 16
    // bytes stay unused.
    mBlockSize = std::min<uint64_t>(mBlockSize, mRecordSize * static_cast<uint64_t>(INT32_MAX));
}

vqRecordPool::~vqRecordPool() { Reset(); }

void* vqRecordPool::Allocate()
{
    const uint64_t perBlock = RecordsPerBlock();
    if (mFreeCount == 0) {
        // The unique_ptr frees the new block if the insertion throws; ownership passes to mBlocks
        // only once the entry exists.
        std::unique_ptr<char[]> data(new char[mBlockSize]);
        const auto at = std::lower_bound(mBlocks.begin(), mBlocks.end(), data.get(),
                                         [](const Block& block, const char* address) { return block.mData < address; });
        const auto inserted = mBlocks.insert(at, Block{data.get(), nullptr, 0});
        data.release();
        // The insertion may move the vector's elements, so the pointer is taken from the returned
        // iterator.
        mCurrentBlock = &*inserted;
        mFreeCount += perBlock;
    } else if (!mCurrentBlock) {
        for (Block& block : mBlocks) {
            if (block.mFreeList || static_cast<uint64_t>(block.mUsed) < perBlock) {
                mCurrentBlock = &block;
                break;
            }
        }
    }
    Block* block = mCurrentBlock;
    void* record = nullptr;
    if (block->mFreeList) {
        record = block->mFreeList;
        // The first bytes of a released record hold the link to the next free one, so this pops
        // the list head.
        std::memcpy(&block->mFreeList, record, sizeof(void*));
    } else {
        record = block->mData + static_cast<uint64_t>(block->mUsed) * mRecordSize;
        ++block->mUsed;
    }
    --mFreeCount;
    if (static_cast<uint64_t>(block->mUsed) == perBlock && !block->mFreeList)
        mCurrentBlock = nullptr;
    return record;
}

void vqRecordPool::Release(void* record)
{
    char* address = static_cast<char*>(record);
    Block* block = mCurrentBlock;
    if (!block || address < block->mData || address >= block->mData + mBlockSize) {
        // Finds the first block that ends beyond the address. The address can still lie in a gap
        // before that block, hence the second comparison below.
        const auto at = std::upper_bound(mBlocks.begin(), mBlocks.end(), address,
                                         [this](const char* a, const Block& b) { return a < b.mData + mBlockSize; });
        if (at == mBlocks.end() || address < at->mData)
            return;
        block = &*at;
    }
    // This overwrites the start of the record, so its contents are lost from here on.
    std::memcpy(record, &block->mFreeList, sizeof(void*));
    block->mFreeList = record;
    ++mFreeCount;
    if (!mCurrentBlock)
        mCurrentBlock = block;
}

void vqRecordPool::Reset()
{
    for (Block& block : mBlocks)
        delete[] block.mData;
    mBlocks.clear();
    mFreeCount = 0;
    mCurrentBlock = nullptr;
}

void vqRecordPoolHandle::Create(uint64_t recordSize, uint64_t blockSize)
{
    Destroy();
    mPool = new vqRecordPool(recordSize, blockSize);
}

void vqRecordPoolHandle::Destroy()
{
    delete mPool;
    mPool = nullptr;
}

} // namespace zelsdk_2012_0
