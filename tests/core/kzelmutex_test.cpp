/*
 * Checks the locking primitives by running threads against them and, for the mutex, by counting
 * the allocations behind its lock. The mutex creates that lock on first use, so the heavy test
 * starts eight threads on a mutex nobody has entered yet, once with a working heap and once with
 * one that returns null. The allocation counters are global and are reset when a counted heap is
 * built; a mutex under test has to be destroyed inside that heap's lifetime for its free to be
 * seen. The remaining tests cover ownership, nesting and the semaphore's range.
 */
#include "core/kzelmutex.h"

#include "core/kzelmemoryallocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;
using namespace zelsdk_2012_0::kzelmp;

namespace {

// Atomic because the hooks can be called from several hammering threads at once.
std::atomic<int> sAllocations{0};
std::atomic<int> sFrees{0};
std::atomic<bool> sFailAllocations{false};

void* CountingMalloc(size_t size)
{
    // Counted before the outcome is known, so a refused allocation counts too.
    ++sAllocations;
    return sFailAllocations ? nullptr : std::malloc(size);
}

void CountingFree(void* block)
{
    ++sFrees;
    std::free(block);
}

// Counts what goes through the allocation hooks while it lives.
class CountedHeap
{
public:
    // Counters and the failure flag are set before the hooks go in, so the first hooked call
    // already sees them.
    explicit CountedHeap(bool fail = false)
    {
        sAllocations = 0;
        sFrees = 0;
        sFailAllocations = fail;
        SetMallocHandler(&CountingMalloc);
        SetFreeHandler(&CountingFree);
    }
    ~CountedHeap()
    {
        SetMallocHandler(&std::malloc);
        SetFreeHandler(&std::free);
        sFailAllocations = false;
    }
};

// Eight threads released together each enter the mutex, twice over, many times; a plain
// counter under it tells whether it excluded them (ThreadSanitizer reports any race).
int HammerFreshMutex(KZelMutex& mutex)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    int counter = 0;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // Threads report ready and then spin until go, so that their first Acquire calls fall
            // close together and compete to create the lock.
            ++ready;
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                KZelMutexHelper outer(mutex);
                // outer already holds the mutex here. The Release below undoes only this inner
                // hold, and outer gives up the last one at the end of the round.
                mutex.Acquire(); // re-entered by its owner
                ++counter;
                mutex.Release();
            }
        });
    while (ready < kThreads)
        std::this_thread::yield();
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    // 8 threads times 2000 rounds is 16000; an unprotected increment could lose updates and fall
    // short.
    EXPECT_EQ(counter, kThreads * kRounds);
    return counter;
}

} // namespace

TEST(KZelMutexConcurrency, FirstUsedByEightThreadsCreatesOneLock)
{
    CountedHeap heap;
    {
        KZelMutex mutex;
        HammerFreshMutex(mutex);
        // However many threads raced for the first entry, one lock was allocated, and it stays
        // until the mutex is destroyed.
        EXPECT_EQ(sAllocations, 1);
        EXPECT_EQ(sFrees, 0);
    }
    EXPECT_EQ(sFrees, 1);
}

TEST(KZelMutexConcurrency, StillExcludesWhenItsLockCannotBeAllocated)
{
    CountedHeap heap(true);
    {
        KZelMutex mutex;
        HammerFreshMutex(mutex);
    }
    // Nothing was ever allocated, so the destructor must not hand anything to the free hook.
    EXPECT_EQ(sFrees, 0);
}

TEST(KZelMutexConcurrency, ReleasedTwiceAfterTwoAcquiresIsFreeForOthers)
{
    KZelMutex mutex;
    mutex.Acquire();
    mutex.Acquire();
    mutex.Release();
    mutex.Release();
    // A plain bool is enough: join makes the thread's write visible before it is read.
    bool entered = false;
    std::thread other([&] {
        KZelMutexHelper hold(mutex);
        entered = true;
    });
    other.join();
    EXPECT_TRUE(entered);
}

TEST(KZelMutex, NeverAcquiredOwnsNothing)
{
    CountedHeap heap;
    {
        KZelMutex mutex;
        mutex.Release(); // nothing to leave
    }
    EXPECT_EQ(sAllocations, 0);
    EXPECT_EQ(sFrees, 0);
}

TEST(KMpCriticalSectionConcurrency, OnlyTheOwnerUnlocks)
{
    // Built with true, the lock is already held by this thread. With the Lock below that makes two
    // holds, which is why two Unlocks succeed and a third fails.
    KMpCriticalSection lock(true);
    EXPECT_TRUE(lock.Lock());
    bool otherUnlocked = true;
    std::thread other([&] { otherUnlocked = lock.Unlock(); });
    other.join();
    EXPECT_FALSE(otherUnlocked);
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.Unlock()); // no longer held
    bool otherLocked = false;
    std::thread again([&] { otherLocked = lock.Lock() && lock.Unlock(); });
    again.join();
    EXPECT_TRUE(otherLocked);
}

TEST(KMpSemaphore, CountsWithinItsRange)
{
    KMpSemaphore semaphore;
    EXPECT_FALSE(semaphore.Post(0));
    EXPECT_FALSE(semaphore.Post(-1));
    // The count starts at 0, so this fills it exactly. One Wait brings it to INT_MAX - 1, which
    // makes room for the final Post(1).
    EXPECT_TRUE(semaphore.Post(INT_MAX));
    EXPECT_FALSE(semaphore.Post(1)); // past the maximum: nothing added
    EXPECT_TRUE(semaphore.Wait());
    EXPECT_TRUE(semaphore.Post(1));
}

TEST(KMpSemaphore, TryWaitTakesOnlyWhatIsThere)
{
    KMpSemaphore semaphore;
    EXPECT_FALSE(semaphore.TryWait());
    EXPECT_TRUE(semaphore.Post(2));
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_FALSE(semaphore.TryWait());
}

TEST(KMpSemaphoreConcurrency, EachPostReleasesOneWait)
{
    KMpSemaphore semaphore;
    std::atomic<int> taken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (semaphore.Wait())
                ++taken;
        });
    // 1 + 3 posts match the four waiters, whether they are already waiting or arrive later. A lost
    // post would show as a join that does not return.
    EXPECT_TRUE(semaphore.Post(1));
    EXPECT_TRUE(semaphore.Post(3));
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(taken, 4);
}
