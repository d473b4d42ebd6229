/*
 * Checks a pool that cuts fixed-size records out of larger blocks. The tests create, allocate,
 * release, reset and destroy through a handle, then read the pool's own fields to see its
 * bookkeeping. Create comes first because it sets the record and block sizes; blocks are added
 * later, as allocations need them. The free count, the current block and the block list are the
 * state that the tests follow from step to step.
 */
#include "geometry/conversion/triangulation/vqrecordpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// The block entry that holds a record.
const vqRecordPool::Block* BlockOf(const vqRecordPool& pool, const void* record)
{
    // Addresses are compared as char pointers, and the end of a block is exclusive, so a record
    // starting right behind one block is not taken for part of it.
    const char* address = static_cast<const char*>(record);
    for (const vqRecordPool::Block& block : pool.mBlocks)
        if (address >= block.mData && address < block.mData + pool.mBlockSize)
            return &block;
    return nullptr;
}

} // namespace

TEST(vqRecordPool, SmallRecordsHoldTheFreeListLink)
{
    vqRecordPoolHandle handle;
    handle.Create(4, 64);
    // A record of 4 bytes is widened to 8, so 64 bytes hold 8 records, not 16.
    EXPECT_EQ(handle.mPool->mRecordSize, 8u);
    EXPECT_EQ(handle.mPool->mFreeCount, 0u);
    EXPECT_EQ(handle.mPool->mCurrentBlock, nullptr);
    char* first = static_cast<char*>(handle.Allocate());
    char* second = static_cast<char*>(handle.Allocate());
    EXPECT_EQ(second - first, 8);
    EXPECT_EQ(handle.mPool->RecordsPerBlock(), 8u);
}

TEST(vqRecordPool, OneRecordPastABlockAddsABlock)
{
    vqRecordPoolHandle handle;
    handle.Create(16, 170); // ten records a block, ten bytes never handed out
    std::vector<void*> records;
    for (int i = 0; i < 10; ++i)
        records.push_back(handle.Allocate());
    EXPECT_EQ(handle.mPool->mBlocks.size(), 1u);
    EXPECT_EQ(handle.mPool->mFreeCount, 0u);
    EXPECT_EQ(handle.mPool->mCurrentBlock, nullptr) << "a full block is no longer current";
    records.push_back(handle.Allocate());
    EXPECT_EQ(handle.mPool->mBlocks.size(), 2u);
    // Eleven records are out of two blocks of ten, which leaves 20 - 11 = 9.
    EXPECT_EQ(handle.mPool->mFreeCount, 9u);
    EXPECT_TRUE(
        std::is_sorted(handle.mPool->mBlocks.begin(), handle.mPool->mBlocks.end(),
                       [](const vqRecordPool::Block& a, const vqRecordPool::Block& b) { return a.mData < b.mData; }));
}

TEST(vqRecordPool, ReleasedRecordsComeBackFirstAndLastInFirstOut)
{
    vqRecordPoolHandle handle;
    handle.Create(24, 24 * 8);
    void* a = handle.Allocate();
    void* b = handle.Allocate();
    handle.Allocate();
    handle.Release(a);
    handle.Release(b);
    // Eight records fit a block; three handed out and two returned leave 8 - 3 + 2 = 7 free.
    EXPECT_EQ(handle.mPool->mFreeCount, 7u);
    EXPECT_EQ(handle.Allocate(), b);
    EXPECT_EQ(handle.Allocate(), a);
    EXPECT_EQ(handle.mPool->mBlocks[0].mUsed, 3) << "untouched room waits";
}

TEST(vqRecordPool, AFullBlockHandsOverToTheLowestBlockWithFreeRecords)
{
    vqRecordPoolHandle handle;
    handle.Create(8, 32); // four records a block
    std::vector<void*> records;
    for (int i = 0; i < 12; ++i)
        records.push_back(handle.Allocate());
    vqRecordPool& pool = *handle.mPool;
    ASSERT_EQ(pool.mBlocks.size(), 3u);
    ASSERT_EQ(pool.mCurrentBlock, nullptr);
    // One record back to each block, the highest block first: it becomes current.
    const auto inBlock = [&](size_t index) {
        // Blocks are ordered by address, so a block's index need not match the order in which
        // records were handed out; the record has to be searched for.
        for (void* record : records)
            if (BlockOf(pool, record) == &pool.mBlocks[index])
                return record;
        return static_cast<void*>(nullptr);
    };
    void* high = inBlock(2);
    void* middle = inBlock(1);
    void* low = inBlock(0);
    handle.Release(high);
    handle.Release(middle);
    handle.Release(low);
    // The later releases into lower blocks do not displace the block that is already current.
    EXPECT_EQ(pool.mCurrentBlock, &pool.mBlocks[2]);
    EXPECT_EQ(handle.Allocate(), high);
    EXPECT_EQ(pool.mCurrentBlock, nullptr) << "full again";
    EXPECT_EQ(handle.Allocate(), low);
    EXPECT_EQ(handle.Allocate(), middle);
    EXPECT_EQ(pool.mFreeCount, 0u);
}

TEST(vqRecordPool, MemoryGoesBackOnlyOnReset)
{
    vqRecordPoolHandle handle;
    handle.Create(8, 64);
    std::vector<void*> records;
    for (int i = 0; i < 20; ++i)
        records.push_back(handle.Allocate());
    for (void* record : records)
        handle.Release(record);
    EXPECT_EQ(handle.mPool->mFreeCount, 24u) << "three blocks of eight";
    EXPECT_EQ(handle.mPool->mBlocks.size(), 3u);
    // A local variable lies outside the pool's blocks, so releasing its address must leave the
    // count at 24.
    int unknown = 0;
    handle.Release(&unknown);
    EXPECT_EQ(handle.mPool->mFreeCount, 24u) << "a record of no block is ignored";
    handle.Reset();
    EXPECT_TRUE(handle.mPool->mBlocks.empty());
    EXPECT_EQ(handle.mPool->mFreeCount, 0u);
    EXPECT_EQ(handle.mPool->mCurrentBlock, nullptr);
    EXPECT_NE(handle.Allocate(), nullptr) << "usable again";

    handle.Destroy();
    EXPECT_EQ(handle.mPool, nullptr);
    handle.Destroy();
    EXPECT_EQ(handle.mPool, nullptr) << "nothing to destroy";
}

TEST(vqRecordPool, BlocksHoldAtLeastOneRecord)
{
    vqRecordPoolHandle handle;
    // A block size of 0 still has to give room for one 48-byte record, so two allocations need two
    // blocks.
    handle.Create(48, 0);
    void* a = handle.Allocate();
    void* b = handle.Allocate();
    EXPECT_NE(a, b);
    EXPECT_EQ(handle.mPool->mBlocks.size(), 2u);
}
