/*
 * Checks a size-class reuse pool, a pool of equal blocks and the aligned allocation functions
 * through a probe heap placed behind the allocation hooks. The fixture installs the probe before a
 * test body runs and puts the default handlers back afterwards, when the counts of blocks made and
 * released must agree. Pools are locals of the tests, so their destructors have run by then and a
 * block they kept counts as a leak. Tests steer the probe through static switches that limit its
 * successes or vary its block offsets.
 */
#include "core/kmemorypool.h"
#include "core/kzelmemoryallocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

constexpr size_t kSizeMax = std::numeric_limits<size_t>::max();

// A heap behind the allocation hooks that counts its calls, can be told to refuse, and can hand
// out blocks that are only 8-aligned, at a different offset on every call (so alignment beyond 8
// never comes for free and every realloc moves the block to a new offset).
struct ProbeHeap
{
    // Static because the hooks are plain functions with no object to carry state, atomic because
    // the thread tests allocate concurrently. Only successful allocations and non-null frees are
    // counted, so the totals match when nothing leaks.
    static inline std::atomic<int> mallocs{0};
    static inline std::atomic<int> frees{0};
    static inline std::atomic<long> allowed{-1}; // successes left; -1 for no limit
    static inline std::atomic<bool> shifting{false};
    static inline std::atomic<unsigned> shiftCounter{0};

    // Layout: [size][pad to 16][shift bytes][user...], the shift stored in the byte before user.
    static constexpr size_t kLargest = size_t(1) << 32; // anything larger is refused
    static void* Allocate(size_t size)
    {
        long left = allowed.load();
        if (left == 0 || size > kLargest)
            return nullptr;
        // With allowed set to 1, one call succeeds and leaves 0, which refuses the next; -1 is
        // never decremented.
        if (left > 0)
            allowed.store(left - 1);
        // Counter values 0, 1, 2 and 3 give offsets 8, 64, 120 and 56. As 7 and 15 share no
        // factor, neighbouring calls get different offsets, and the largest, 120, still fits in
        // the one byte that stores it.
        const unsigned shift = shifting ? 8 * (1 + (shiftCounter++ * 7) % 15) : 0;
        // The user area ends where the C block ends, so the sanitizer sees any overrun.
        char* base = static_cast<char*>(std::malloc(16 + shift + size));
        if (!base)
            return nullptr;
        // The size fills the front of the 16-byte prefix while the shift byte is at offset 15 or
        // later, so they don't overlap even with a shift of 0.
        std::memcpy(base, &size, sizeof size);
        char* user = base + 16 + shift;
        user[-1] = static_cast<char>(shift);
        ++mallocs;
        return user;
    }
    // Undoes Allocate: with a shift of 64 the user block starts at base + 80, and 80 - 16 - 64
    // leads back to base. The block must come from Allocate, which wrote the shift byte.
    static char* Base(void* block)
    {
        char* user = static_cast<char*>(block);
        return user - 16 - static_cast<unsigned char>(user[-1]);
    }
    static size_t Size(void* block)
    {
        size_t size;
        std::memcpy(&size, Base(block), sizeof size);
        return size;
    }
    static void Release(void* block)
    {
        if (!block)
            return;
        ++frees;
        std::free(Base(block));
    }
    static void* Calloc(size_t count, size_t size)
    {
        // The division detects a wrapping product beforehand: for a count of kSizeMax / 2 the
        // quotient is 2, so a size of 4 is refused. Testing count first avoids dividing by zero.
        void* block = count && size > kSizeMax / count ? nullptr : Allocate(count * size);
        if (block)
            std::memset(block, 0, count * size);
        return block;
    }
    static void* Realloc(void* block, size_t size)
    {
        // Works like realloc but never in place: a refused allocation leaves the old block
        // untouched, and a successful move counts as one malloc and one free.
        void* fresh = Allocate(size);
        if (fresh && block) {
            std::memcpy(fresh, block, std::min(size, Size(block)));
            Release(block);
        }
        return fresh;
    }
};

class PoolTest : public ::testing::Test
{
protected:
    // Has to run before a pool is built: Release reads a prefix that only Allocate writes, so it
    // can't free a block made by another heap.
    void SetUp() override
    {
        ProbeHeap::mallocs = 0;
        ProbeHeap::frees = 0;
        ProbeHeap::allowed = -1;
        ProbeHeap::shifting = false;
        SetMallocHandler(&ProbeHeap::Allocate);
        SetCallocHandler(&ProbeHeap::Calloc);
        SetReallocHandler(&ProbeHeap::Realloc);
        SetFreeHandler(&ProbeHeap::Release);
        SetMsizeHandler(&ProbeHeap::Size);
    }
    void TearDown() override
    {
        EXPECT_EQ(ProbeHeap::mallocs.load(), ProbeHeap::frees.load()) << "heap blocks leaked";
        const KZelDefaultMemoryAllocator defaults;
        SetMallocHandler(defaults.mMallocHandler);
        SetCallocHandler(defaults.mCallocHandler);
        SetReallocHandler(defaults.mReallocHandler);
        SetFreeHandler(defaults.mFreeHandler);
        SetMsizeHandler(defaults.mMSizeHandler);
    }
};

// Every test that starts threads is also run under ThreadSanitizer.
using PoolConcurrencyTest = PoolTest;

bool IsAligned(const void* p, size_t alignment) { return reinterpret_cast<uintptr_t>(p) % alignment == 0; }

// Byte i is seed + 31 * i modulo 256, so seed 7 gives 7, 38, 69. As 31 is odd, no value repeats
// within 256 bytes, and data moved by a few bytes no longer matches.
void Fill(void* p, size_t n, unsigned seed)
{
    for (size_t i = 0; i < n; ++i)
        static_cast<unsigned char*>(p)[i] = static_cast<unsigned char>(seed + i * 31);
}

bool Holds(const void* p, size_t n, unsigned seed)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<const unsigned char*>(p)[i] != static_cast<unsigned char>(seed + i * 31))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// KMemoryReusePool

using ReusePoolTest = PoolTest;

TEST_F(ReusePoolTest, RoundsRequestsToSizeClasses)
{
    struct Case
    {
        int granularityShift, alignmentShift;
        size_t request, rounded;
    };
    // Without an alignment shift, 16 bytes are added and the sum is rounded up to the granularity:
    // at shift 2 a request of 5 becomes 21, then 24; at shift 4 a request of 1 becomes 17, then
    // 32.
    const Case cases[] = {
        {2, 0, 1, 20},  {2, 0, 0, 16},  {2, 0, 4, 20},  {2, 0, 5, 24},
        {4, 0, 1, 32},  {4, 0, 16, 32}, {2, 4, 0, 32},  {2, 4, 1, 32}, {2, 4, 17, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shifts " << c.granularityShift << "/" << c.alignmentShift
                                        << ", request " << c.request);
        KMemoryReusePool pool(131072, c.granularityShift, c.alignmentShift);
        void* p = pool.Malloc(c.request);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5a, c.request);
        EXPECT_EQ(pool.GetBytesHeld(), c.rounded);
        EXPECT_EQ(pool.GetBlocksHeld(), 1u);
        pool.Free(p);
    }
}

TEST_F(ReusePoolTest, FreedBlockServesItsOwnClassWithoutTheHeap)
{
    KMemoryReusePool pool;
    void* p = pool.Malloc(1);
    pool.Free(p);
    EXPECT_EQ(ProbeHeap::frees.load(), 0);

    void* other = pool.Malloc(5); // the 24-byte class
    EXPECT_NE(other, p);
    const int mallocs = ProbeHeap::mallocs;
    // Requests of 1 and 4 bytes share the 20-byte class, so p comes back without a heap call. The
    // bytes held don't grow, because a cached block was already counted.
    EXPECT_EQ(pool.Malloc(4), p);
    EXPECT_EQ(ProbeHeap::mallocs.load(), mallocs);
    EXPECT_EQ(pool.GetBytesHeld(), 20u + 24u);
    pool.Free(p);
    pool.Free(other);
}

TEST_F(ReusePoolTest, OnlyBlocksBelowTheMaximumSizeAreCached)
{
    struct Case
    {
        size_t request;
        bool cached;
    };
    // 131052 + 16 rounds to 131068, the largest class below 131072.
    const Case cases[] = {{131052, true}, {131053, false}, {131072, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        KMemoryReusePool pool;
        // Taken anew for each case, because the previous pool released its remaining blocks when
        // it was destroyed.
        const int frees = ProbeHeap::frees;
        pool.Free(pool.Malloc(c.request));
        EXPECT_EQ(ProbeHeap::frees == frees, c.cached);
        EXPECT_EQ(pool.GetBlocksHeld(), c.cached ? 1u : 0u);
    }
}

TEST_F(ReusePoolTest, UserBlocksFollowTheAlignmentShiftWhateverTheHeapGives)
{
    ProbeHeap::shifting = true;
    // Alignments of 8, 16 and 256. The probe heap guarantees no more than 8, so the pool has to
    // find the aligned address itself.
    for (int shift : {3, 4, 8}) {
        SCOPED_TRACE(shift);
        KMemoryReusePool pool(131072, 2, shift);
        const size_t alignment = size_t(1) << shift;
        for (int round = 0; round < 2; ++round) { // fresh blocks, then reused ones
            std::vector<void*> blocks;
            for (size_t n = 0; n < 64; n += 3) {
                void* p = pool.Malloc(n);
                ASSERT_NE(p, nullptr);
                EXPECT_TRUE(IsAligned(p, alignment)) << p;
                std::memset(p, 0x33, n);
                blocks.push_back(p);
            }
            for (void* p : blocks)
                pool.Free(p);
        }
    }
}

TEST_F(ReusePoolTest, PoolOverItsLimitHandsBlocksBackToTheHeap)
{
    // The last argument limits the bytes held to 100; six 20-byte blocks exceed it, because blocks
    // handed out count too.
    KMemoryReusePool pool(131072, 2, 0, 100);
    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i)
        blocks.push_back(pool.Malloc(4));
    ASSERT_EQ(pool.GetBytesHeld(), 120u);

    pool.Free(blocks[0]); // 120 > 100: released
    EXPECT_EQ(ProbeHeap::frees.load(), 1);
    EXPECT_EQ(pool.GetBytesHeld(), 100u);
    EXPECT_EQ(pool.GetBlocksHeld(), 5u);

    pool.Free(blocks[1]); // 100 is not over the limit: cached
    EXPECT_EQ(ProbeHeap::frees.load(), 1);
    EXPECT_EQ(pool.GetBytesHeld(), 100u);
    EXPECT_EQ(pool.Malloc(4), blocks[1]);

    for (size_t i = 1; i < blocks.size(); ++i)
        pool.Free(blocks[i]);
}

TEST_F(ReusePoolTest, PurgeReleasesTheCacheAndForgetsBlocksHandedOutBefore)
{
    // Two 20-byte blocks reach the limit of 40 without passing it, so the second is cached. Purge
    // then meets one cached block and one still in use, and may release only the cached one.
    KMemoryReusePool pool(131072, 2, 0, 40);
    void* kept = pool.Malloc(4);
    pool.Free(pool.Malloc(4));
    ASSERT_EQ(pool.GetBytesHeld(), 40u);

    pool.Purge();
    EXPECT_EQ(ProbeHeap::frees.load(), 1);
    EXPECT_EQ(pool.GetBytesHeld(), 0u);
    EXPECT_EQ(pool.GetBlocksHeld(), 0u);

    // Not counted any more: it goes to the heap and the counters must not wrap below 0.
    pool.Free(kept);
    EXPECT_EQ(ProbeHeap::frees.load(), 2);
    EXPECT_EQ(pool.GetBytesHeld(), 0u);
    EXPECT_EQ(pool.GetBlocksHeld(), 0u);

    // ...so the limit still lets the pool cache.
    pool.Free(pool.Malloc(4));
    EXPECT_EQ(ProbeHeap::frees.load(), 2);
    EXPECT_EQ(pool.GetBytesHeld(), 20u);
}

TEST_F(ReusePoolTest, ReallocKeepsTheData)
{
    struct Case
    {
        size_t from, to;
    };
    // The last two cases cross the 131072-byte maximum, one upwards and one downwards, so data
    // moves between a cacheable block and one that isn't.
    const Case cases[] = {{10, 100}, {100, 10}, {20, 20}, {0, 8}, {3000, 200000}, {200000, 50}};
    ProbeHeap::shifting = true;
    KMemoryReusePool pool(131072, 2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        void* p = pool.Malloc(c.from);
        Fill(p, c.from, 7);
        void* q = pool.Realloc(p, c.to);
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(IsAligned(q, 8));
        EXPECT_TRUE(Holds(q, std::min(c.from, c.to), 7));
        std::memset(q, 0, c.to);
        pool.Free(q);
    }
    void* fresh = pool.Realloc(nullptr, 12);
    ASSERT_NE(fresh, nullptr);
    pool.Free(fresh);
}

TEST_F(ReusePoolTest, RefusedHeapLeavesThePoolUnchanged)
{
    KMemoryReusePool pool;
    void* p = pool.Malloc(10);
    Fill(p, 10, 3);
    const size_t bytes = pool.GetBytesHeld();

    // Nothing has been freed to the pool yet, so each call below needs the heap and is refused; p
    // has to stay valid with its ten bytes when Realloc fails.
    ProbeHeap::allowed = 0;
    EXPECT_EQ(pool.Malloc(64), nullptr);
    EXPECT_EQ(pool.Realloc(p, 1000), nullptr);
    EXPECT_EQ(pool.Calloc(4, 4), nullptr);
    EXPECT_EQ(pool.GetBytesHeld(), bytes);
    EXPECT_EQ(pool.GetBlocksHeld(), 1u);
    EXPECT_TRUE(Holds(p, 10, 3));
    ProbeHeap::allowed = -1;
    pool.Free(p);
}

TEST_F(ReusePoolTest, CallocClearsAReusedBlockAndRefusesOverflow)
{
    KMemoryReusePool pool;
    void* dirty = pool.Malloc(16);
    std::memset(dirty, 0xab, 16);
    pool.Free(dirty);

    // Two times 8 bytes falls in the class of the freed block, so the block comes from the cache
    // and the heap's calloc can't have cleared it.
    void* p = pool.Calloc(2, 8);
    ASSERT_EQ(p, dirty);
    EXPECT_TRUE(std::all_of(static_cast<char*>(p), static_cast<char*>(p) + 16, [](char c) { return c == 0; }));
    pool.Free(p);

    EXPECT_EQ(pool.Calloc(kSizeMax / 2, 4), nullptr);
}

TEST_F(ReusePoolTest, SizesThatWouldWrapAnswerNull)
{
    for (int alignmentShift : {0, 8}) {
        KMemoryReusePool pool(131072, 4, alignmentShift);
        // kSizeMax - 15 is the smallest size that wraps to 0 when 16 is added.
        for (size_t n : {kSizeMax, kSizeMax - 15, kSizeMax - 300})
            EXPECT_EQ(pool.Malloc(n), nullptr) << n;
    }
    // ProbeHeap doesn't count refused calls, so a higher number would mean that a wrapped, small
    // size had been granted.
    EXPECT_EQ(ProbeHeap::mallocs.load(), 2); // only the two free-list arrays
}

TEST_F(ReusePoolTest, PoolWithoutFreeListsNeverCaches)
{
    ProbeHeap::allowed = 0; // the free-list array is refused
    KMemoryReusePool pool;
    ProbeHeap::allowed = -1;
    pool.Free(pool.Malloc(4));
    EXPECT_EQ(ProbeHeap::frees.load(), 1);
    EXPECT_EQ(pool.GetBytesHeld(), 0u);
}

TEST_F(PoolConcurrencyTest, ReusePoolSharedByThreads)
{
    // Requests of 1 to 3000 bytes stay below the 4096-byte maximum, while eight live blocks can
    // pass the 8192-byte limit, so frees may take both the caching and the releasing path.
    KMemoryReusePool pool(4096, 2, 3, 8192);
    std::vector<std::thread> threads;
    std::atomic<int> corrupted{0};
    for (unsigned t = 0; t < 8; ++t) {
        threads.emplace_back([&pool, &corrupted, t] {
            for (unsigned i = 0; i < 3000; ++i) {
                const size_t n = 1 + (i * 37 + t) % 3000;
                void* p = pool.Malloc(n);
                if (!p || !IsAligned(p, 8)) {
                    ++corrupted;
                    continue;
                }
                // Each thread has its own seed, so a block given to two threads at once can fail
                // Holds; the yield makes that overlap likelier.
                Fill(p, n, t);
                std::this_thread::yield();
                if (!Holds(p, n, t))
                    ++corrupted;
                pool.Free(p);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);
    pool.Purge();
    EXPECT_EQ(pool.GetBytesHeld(), 0u);
}

// ---------------------------------------------------------------------------------------------
// KMemoryPool

using MemoryPoolTest = PoolTest;

TEST_F(MemoryPoolTest, FixedPoolRefusesPastCapacityAndHandsOutTheLastFreedBlock)
{
    struct Case
    {
        size_t blockSize;
        uint32_t alignment;
        bool concurrent;
    };
    // Blocks smaller than a link must still hold one safely.
    const Case cases[] = {{24, 0, false}, {24, 0, true}, {1, 0, true}, {1, 0, false}, {24, 32, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blockSize << " bytes, alignment " << c.alignment
                                        << (c.concurrent ? ", concurrent" : ""));
        KMemoryPool pool(c.blockSize, 4, c.alignment, false, c.concurrent);
        EXPECT_EQ(pool.GetFreeCount(), 4);
        std::set<void*> blocks;
        for (int i = 0; i < 4; ++i) {
            void* p = pool.Allocate();
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(IsAligned(p, std::max<size_t>(c.alignment, 1)));
            // Overwrites the whole block, so the pool can't rely on a link kept inside it while it
            // is handed out.
            std::memset(p, 0x11, c.blockSize);
            blocks.insert(p);
        }
        EXPECT_EQ(blocks.size(), 4u);
        EXPECT_EQ(pool.Allocate(), nullptr);
        EXPECT_EQ(pool.GetFreeCount(), 0);

        // The set is ordered by address, so these are just two different blocks; freed last,
        // second must come out first.
        void* second = *std::next(blocks.begin());
        pool.Free(*blocks.begin());
        pool.Free(second);
        EXPECT_EQ(pool.GetFreeCount(), 2);
        EXPECT_EQ(pool.Allocate(), second);
        // The first block is still in the store and the other three are out; freeing the first
        // again would put it there twice.
        for (void* p : blocks)
            if (p != *blocks.begin())
                pool.Free(p);
        EXPECT_EQ(pool.GetFreeCount(), 4);
    }
}

TEST_F(MemoryPoolTest, ResizablePoolMakesFreshBlocksAndKeepsThemAll)
{
    // Starts with no blocks, so each Allocate makes one on the heap; after the frees all five stay
    // in the store, past the initial count of 0.
    KMemoryPool pool(24, 0, 0, true, false);
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i)
        blocks.push_back(pool.Allocate());
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), 5u);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    for (void* p : blocks)
        pool.Free(p);
    EXPECT_EQ(pool.GetFreeCount(), 5);
    EXPECT_EQ(ProbeHeap::frees.load(), 0);

    pool.Clear();
    EXPECT_EQ(ProbeHeap::frees.load(), 5);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    EXPECT_EQ(pool.Allocate(), nullptr); // a cleared pool no longer grows
}

TEST_F(MemoryPoolTest, InitReplacesTheStoreAndStopsWhereTheHeapRefuses)
{
    KMemoryPool pool(24, 2, 0, false, true);
    pool.Init(64, 3, 16, false);
    EXPECT_EQ(ProbeHeap::frees.load(), 2);
    EXPECT_EQ(pool.GetFreeCount(), 3);

    ProbeHeap::allowed = 1;
    // One allocation is allowed, so filling stops after the first of five blocks and the pool goes
    // on with what it has.
    pool.Init(32, 5, 0, true);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    void* stored = pool.Allocate();
    EXPECT_NE(stored, nullptr);
    EXPECT_EQ(pool.Allocate(), nullptr); // resizable, but the heap refuses
    EXPECT_EQ(pool.GetFreeCount(), 0);
    ProbeHeap::allowed = -1;
    pool.Free(stored);
}

TEST_F(MemoryPoolTest, DefaultPoolHandsOutNothing)
{
    KMemoryPool pool;
    EXPECT_EQ(pool.Allocate(), nullptr);
    pool.Free(nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 0);
}

TEST_F(PoolConcurrencyTest, ConcurrentMemoryPoolSharedByThreads)
{
    constexpr size_t kBlockSize = 48;
    KMemoryPool pool(kBlockSize, 16, 0, true, true);
    std::atomic<int> corrupted{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 8; ++t) {
        threads.emplace_back([&pool, &corrupted, t] {
            // A ring of three blocks per thread: one taken in round i is checked and freed in
            // round i + 3. Eight threads can hold 24 blocks, more than the initial 16, so the pool
            // may have to grow.
            void* held[3] = {};
            for (unsigned i = 0; i < 4000; ++i) {
                void*& slot = held[i % 3];
                if (slot) {
                    if (!Holds(slot, kBlockSize, t))
                        ++corrupted;
                    pool.Free(slot);
                }
                slot = pool.Allocate();
                if (slot)
                    Fill(slot, kBlockSize, t);
            }
            for (void* p : held)
                pool.Free(p);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);

    // Every block made is back in the store, once.
    const int64_t count = pool.GetFreeCount();
    EXPECT_GE(count, 16);
    std::set<void*> blocks;
    // Draining exactly count blocks keeps the resizable pool from making new ones. A block linked
    // twice would shrink the set, and a lost one would leave mallocs above count.
    for (int64_t i = 0; i < count; ++i)
        blocks.insert(pool.Allocate());
    EXPECT_EQ(blocks.size(), static_cast<size_t>(count));
    EXPECT_EQ(ProbeHeap::mallocs.load(), count);
    for (void* p : blocks)
        pool.Free(p);
}

// ---------------------------------------------------------------------------------------------
// Aligned blocks

using AlignedTest = PoolTest;

TEST_F(AlignedTest, BlocksAreAlignedWhateverTheHeapGives)
{
    struct Case
    {
        size_t size, alignment;
    };
    const Case cases[] = {{100, 64}, {1, 1}, {3, 2}, {7, 8}, {0, 16}, {33, 4096}, {1000, 32}};
    ProbeHeap::shifting = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes at " << c.alignment);
        for (int i = 0; i < 4; ++i) {
            void* p = kMallocAligned(c.size, c.alignment);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(IsAligned(p, c.alignment));
            std::memset(p, 0x77, c.size);
            kFreeAligned(p);
        }
    }
}

TEST_F(AlignedTest, BadAlignmentOrWrappingSizeAnswersNull)
{
    for (size_t alignment : {0, 3, 24})
        EXPECT_EQ(kMallocAligned(8, alignment), nullptr) << alignment;
    // Adding 16 to kSizeMax - 8 wraps to 7, and kSizeMax has no room for even one extra byte.
    EXPECT_EQ(kMallocAligned(kSizeMax - 8, 16), nullptr);
    EXPECT_EQ(kMallocAligned(kSizeMax, 1), nullptr);
    EXPECT_EQ(ProbeHeap::mallocs.load(), 0);

    void* p = kMallocAligned(8, 16);
    // Both refused calls must leave p allocated, or the free below would release it twice.
    EXPECT_EQ(kReallocAligned(p, kSizeMax - 20, 16), nullptr);
    EXPECT_EQ(kReallocAligned(p, 8, 12), nullptr);
    kFreeAligned(p);
}

TEST_F(AlignedTest, ReallocKeepsTheDataWhenTheOffsetChanges)
{
    // The probe heap moves every block to a new odd offset, so each step shifts the data.
    ProbeHeap::shifting = true;
    for (size_t alignment : {8, 16, 64, 256}) {
        SCOPED_TRACE(alignment);
        size_t size = 40;
        void* p = kMallocAligned(size, alignment);
        Fill(p, size, 9);
        // Grows and shrinks in turn. ProbeHeap::Realloc copies from the start of the block, so the
        // data keeps its old distance from there, while the aligned address in the new block can
        // lie at another.
        for (size_t next : {100, 30, 500, 7}) {
            p = kReallocAligned(p, next, alignment);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(IsAligned(p, alignment));
            EXPECT_TRUE(Holds(p, std::min(size, next), 9));
            // Refilled to the new size, so the next step also checks the bytes gained in this one.
            Fill(p, next, 9);
            size = next;
        }
        kFreeAligned(p);
    }
}

TEST_F(AlignedTest, ReallocSizeZeroFreesNullAllocatesFailureKeeps)
{
    void* p = kMallocAligned(10, 32);
    // A new size of 0 frees the block, so null is no failure here and p must not be used again.
    EXPECT_EQ(kReallocAligned(p, 0, 32), nullptr);
    EXPECT_EQ(ProbeHeap::frees.load(), 1);
    EXPECT_EQ(kReallocAligned(nullptr, 0, 32), nullptr);

    p = kReallocAligned(nullptr, 10, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsAligned(p, 16));
    Fill(p, 10, 4);

    ProbeHeap::allowed = 0;
    // Null from a refused heap, unlike null for size 0, leaves the block and its data in place, so
    // p still has to be freed.
    EXPECT_EQ(kReallocAligned(p, 4000, 16), nullptr);
    ProbeHeap::allowed = -1;
    EXPECT_TRUE(Holds(p, 10, 4));
    kFreeAligned(p);
    kFreeAligned(nullptr);
}

struct DebugCall
{
    int blockType = 0;
    const char* fileName = nullptr;
    int line = 0;
    void* block = nullptr;
};
// At namespace scope because the hook lambdas capture nothing. Both allocation hooks write it, so
// it describes the latest call.
DebugCall gLastDebugAllocation;
std::vector<void*> gDebugFrees;

TEST_F(AlignedTest, DebugTwinsGoThroughTheDebugHooks)
{
    SetMallocHandler_Debug([](size_t size, int type, const char* file, int line) {
        void* block = ProbeHeap::Allocate(size);
        gLastDebugAllocation = {type, file, line, block};
        return block;
    });
    SetReallocHandler_Debug([](void* old, size_t size, int type, const char* file, int line) {
        void* block = ProbeHeap::Realloc(old, size);
        gLastDebugAllocation = {type, file, line, block};
        return block;
    });
    SetFreeHandler_Debug([](void* block, int) {
        gDebugFrees.push_back(block);
        ProbeHeap::Release(block);
    });
    gDebugFrees.clear();

    void* p = kMallocAlignedDbg(20, 64, 2, "a.cpp", 11);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsAligned(p, 64));
    EXPECT_EQ(gLastDebugAllocation.line, 11);
    EXPECT_STREQ(gLastDebugAllocation.fileName, "a.cpp");

    Fill(p, 20, 5);
    p = kReallocAlignedDbg(p, 300, 64, 2, "b.cpp", 12);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(gLastDebugAllocation.line, 12);
    EXPECT_TRUE(Holds(p, 20, 5));
    // The address the hook returned, which can differ from the aligned p; the free hook must get
    // this one back. Read after the realloc, which released the first block.
    void* heapBlock = gLastDebugAllocation.block;

    kFreeAlignedDbg(nullptr, 2, "c.cpp", 13);
    EXPECT_TRUE(gDebugFrees.empty());
    kFreeAlignedDbg(p, 2, "c.cpp", 13);
    ASSERT_EQ(gDebugFrees.size(), 1u);
    EXPECT_EQ(gDebugFrees[0], heapBlock);

    // TearDown restores just the plain handlers, so the debug ones are removed here.
    SetMallocHandler_Debug(nullptr);
    SetReallocHandler_Debug(nullptr);
    SetFreeHandler_Debug(nullptr);
}

} // namespace
