/*
 * Checks thread ids, nice values and processor affinity against a second, live thread. A helper
 * keeps that thread parked, so its id stays valid while the test changes its settings and compares
 * them with those of the calling thread or the process. Refused values and ids are tested as well.
 */
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <bitset>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace zelsdk_2012_0;

namespace {

// A thread that stays alive until released, so its id keeps naming it.
class ParkedThread
{
public:
    // Returns only once the new thread has stored its id. Zero means "not stored yet", so this
    // relies on a thread id never being zero.
    ParkedThread()
        : mThread([this] {
              std::unique_lock<std::mutex> lock(mMutex);
              mId = platform::CurrentThreadId();
              mChanged.notify_all();
              // Waiting gives up the mutex, which lets the constructor see the id and Id() read
              // it. The predicate keeps a spurious wakeup from ending the thread early.
              mChanged.wait(lock, [this] { return mReleased; });
          })
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return mId != 0; });
    }
    // The flag is set under the mutex, and the lock is released before the join; otherwise the
    // thread could not take it back to leave its wait.
    ~ParkedThread()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mReleased = true;
        }
        mChanged.notify_all();
        mThread.join();
    }
    uint32_t Id()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mId;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    uint32_t mId = 0;
    bool mReleased = false;
    // Declared last because its thread starts during construction and uses the members above,
    // which must already exist.
    std::thread mThread;
};

// Far above any kernel's pid_max, so it never names a live thread.
constexpr uint32_t kNoSuchThread = 0x7ffffff0u;

} // namespace

TEST(PlatformThreadsConcurrency, EachThreadHasItsOwnId)
{
    const uint32_t mine = platform::CurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(platform::CurrentThreadId(), mine);
    ParkedThread other;
    EXPECT_NE(other.Id(), 0u);
    EXPECT_NE(other.Id(), mine);
}

TEST(PlatformThreadsConcurrency, NiceIsPerThread)
{
    ParkedThread other;
    int mineBefore = 0;
    ASSERT_TRUE(platform::GetThreadNice(platform::CurrentThreadId(), mineBefore));

    ASSERT_TRUE(platform::SetThreadNice(other.Id(), 12)); // lowering needs no privilege
    int nice = 0;
    ASSERT_TRUE(platform::GetThreadNice(other.Id(), nice));
    EXPECT_EQ(nice, 12);

    int mineAfter = 0;
    ASSERT_TRUE(platform::GetThreadNice(platform::CurrentThreadId(), mineAfter));
    EXPECT_EQ(mineAfter, mineBefore);
}

// The kernel calls read id 0 as the caller and clamp a nice value of 20 to 19, so these refusals
// have to come from the wrapper. Both 20 and -21 lie one step outside the range. The 99 shows that
// a failed query leaves its output alone.
TEST(PlatformThreads, BadThreadsAndValuesAreRefused)
{
    int nice = 99;
    EXPECT_FALSE(platform::GetThreadNice(0, nice));
    EXPECT_FALSE(platform::GetThreadNice(kNoSuchThread, nice));
    EXPECT_EQ(nice, 99);
    EXPECT_FALSE(platform::SetThreadNice(0, 5));
    EXPECT_FALSE(platform::SetThreadNice(kNoSuchThread, 5));
    const uint32_t self = platform::CurrentThreadId();
    EXPECT_FALSE(platform::SetThreadNice(self, 20));
    EXPECT_FALSE(platform::SetThreadNice(self, -21));
}

TEST(PlatformThreadsConcurrency, AffinityWithinTheProcessMask)
{
    const uint64_t process = platform::ProcessAffinityMask();
    ASSERT_NE(process, 0u);
    EXPECT_LE(std::bitset<64>(process).count(), std::thread::hardware_concurrency());

    ParkedThread other;
    // Keeps only the lowest set bit: for binary 1100, the complement plus one ends in 0100, and
    // the AND gives 0100. The result is a processor the process may really use.
    const uint64_t lowest = process & (~process + 1);
    EXPECT_TRUE(platform::SetThreadAffinity(other.Id(), lowest));
    EXPECT_TRUE(platform::SetThreadAffinity(other.Id(), process));
    EXPECT_FALSE(platform::SetThreadAffinity(other.Id(), 0));
    EXPECT_FALSE(platform::SetThreadAffinity(kNoSuchThread, process));
    // Bit 63 names a processor that exists only on machines with at least 64 of them.
    if (std::thread::hardware_concurrency() < 64) {
        EXPECT_FALSE(platform::SetThreadAffinity(other.Id(), uint64_t(1) << 63));
    }
    EXPECT_EQ(platform::ProcessAffinityMask(), process); // a thread's mask is its own
}
