#ifndef ZEL_CORE_KZELMUTEX_H
#define ZEL_CORE_KZELMUTEX_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace zelsdk_2012_0 {
namespace kzelmp {

/// A recursive lock: its owner may enter it again, and must leave it once per entry.
class KMpCriticalSection
{
public:
    /// Enters the lock at once when asked to.
    explicit KMpCriticalSection(bool enter = false);
    /// Leaves every entry the destroying thread still holds.
    ~KMpCriticalSection();
    KMpCriticalSection(const KMpCriticalSection&) = delete;
    KMpCriticalSection& operator=(const KMpCriticalSection&) = delete;

    bool Lock();
    /// False, changing nothing, when the calling thread does not hold the lock.
    bool Unlock();

private:
    std::recursive_mutex mMutex;
    std::atomic<std::thread::id> mOwner;
    int mDepth = 0; // touched by the owner only
};

/// The SDK's shared-structure lock: recursive, created on first use. Global instances are
/// constant-initialised, so they may be used by other static initialisers.
class KZelMutex
{
public:
    constexpr KZelMutex() noexcept {}
    ~KZelMutex();
    KZelMutex(const KZelMutex&) = delete;
    KZelMutex& operator=(const KZelMutex&) = delete;

    /// Several threads using a fresh mutex at once still create exactly one lock.
    void Acquire();
    /// Does nothing for a thread that does not hold the mutex.
    void Release();

private:
    std::once_flag mCreated;
    std::atomic<KMpCriticalSection*> mLock{nullptr};
};

/// Holds a KZelMutex for the lifetime of the helper.
class KZelMutexHelper
{
public:
    explicit KZelMutexHelper(KZelMutex& mutex) : mMutex(&mutex) { mMutex->Acquire(); }
    ~KZelMutexHelper() { mMutex->Release(); }
    KZelMutexHelper(const KZelMutexHelper&) = delete;
    KZelMutexHelper& operator=(const KZelMutexHelper&) = delete;

private:
    KZelMutex* mMutex;
};

/// A counting semaphore, 0 at construction, holding at most 2,147,483,647.
class KMpSemaphore
{
public:
    KMpSemaphore() = default;
    KMpSemaphore(const KMpSemaphore&) = delete;
    KMpSemaphore& operator=(const KMpSemaphore&) = delete;

    /// Adds count; false, adding nothing, for a count below 1 or one past the maximum.
    bool Post(int count = 1);
    /// Waits without time-out until the count is above 0 and takes one.
    bool Wait();
    /// Takes one at once when the count is above 0; false, taking nothing, otherwise.
    bool TryWait();

private:
    std::mutex mMutex;
    std::condition_variable mPosted;
    int32_t mCount = 0;
};

} // namespace kzelmp
} // namespace zelsdk_2012_0

#endif
