#include "core/kzelmutex.h"

#include "core/kzelmemoryallocator.h"

#include <limits>
#include <new>

namespace zelsdk_2012_0 {
namespace kzelmp {

namespace {

// Serves every mutex whose own lock could not be allocated: coarser, but still a lock.
KMpCriticalSection sFallbackLock;

} // namespace

KMpCriticalSection::KMpCriticalSection(bool enter)
{
    if (enter)
        Lock();
}

KMpCriticalSection::~KMpCriticalSection()
{
    while (mOwner.load(std::memory_order_relaxed) == std::this_thread::get_id() && mDepth > 0)
        Unlock();
}

bool KMpCriticalSection::Lock()
{
    mMutex.lock();
    mOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ++mDepth;
    return true;
}

bool KMpCriticalSection::Unlock()
{
    // Only the owner can read its own id here; any other thread sees someone else.
    if (mOwner.load(std::memory_order_relaxed) != std::this_thread::get_id())
        return false;
    if (--mDepth == 0)
        mOwner.store(std::thread::id(), std::memory_order_relaxed);
    mMutex.unlock();
    return true;
}

KZelMutex::~KZelMutex()
{
    KMpCriticalSection* lock = mLock.load(std::memory_order_acquire);
    if (!lock || lock == &sFallbackLock)
        return;
    lock->~KMpCriticalSection();
    ZelSdkFree(lock);
    mLock.store(nullptr, std::memory_order_relaxed);
}

void KZelMutex::Acquire()
{
    std::call_once(mCreated, [this] {
        void* block = ZelSdkMalloc(sizeof(KMpCriticalSection));
        KMpCriticalSection* lock = block ? new (block) KMpCriticalSection(false) : &sFallbackLock;
        mLock.store(lock, std::memory_order_release);
    });
    mLock.load(std::memory_order_acquire)->Lock();
}

void KZelMutex::Release()
{
    if (KMpCriticalSection* lock = mLock.load(std::memory_order_acquire))
        lock->Unlock();
}

bool KMpSemaphore::Post(int count)
{
    if (count < 1)
        return false;
    // Notified under the lock: a waiter woken by this post may destroy the semaphore as soon
    // as it returns, so nothing of it may be touched after the lock is left.
    std::lock_guard<std::mutex> guard(mMutex);
    if (count > std::numeric_limits<int32_t>::max() - mCount)
        return false;
    mCount += count;
    if (count == 1)
        mPosted.notify_one();
    else
        mPosted.notify_all();
    return true;
}

bool KMpSemaphore::Wait()
{
    std::unique_lock<std::mutex> guard(mMutex);
    mPosted.wait(guard, [this] { return mCount > 0; });
    --mCount;
    return true;
}

bool KMpSemaphore::TryWait()
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mCount == 0)
        return false;
    --mCount;
    return true;
}

} // namespace kzelmp
} // namespace zelsdk_2012_0
