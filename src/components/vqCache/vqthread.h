#ifndef ZEL_COMPONENTS_VQCACHE_VQTHREAD_H
#define ZEL_COMPONENTS_VQCACHE_VQTHREAD_H

#include "components/vqCache/vqerror.h"

#include <cstdint>

namespace zelsdk_2012_0 {

namespace kzelmp {
class KMpCriticalSection;
class KMpSemaphore;
} // namespace kzelmp

namespace vqRTB {
class SignalBase;
} // namespace vqRTB

namespace vqThread {

/// A recursive lock: the thread that holds it may lock it again, each Lock matched by an
/// Unlock, and only that thread unlocks it.
class Mutex
{
public:
    /// Throws vqUtil::Error (code 1, the system's text) when the lock cannot be made.
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    /// Waits without time-out; 0 once the lock is held.
    int Lock();
    /// False, changing nothing, for a thread that does not hold the lock.
    bool Unlock();

private:
    kzelmp::KMpCriticalSection* mCell;
};

/// A counting semaphore holding at most MaxCount().
class Semaphore
{
public:
    /// Throws vqUtil::Error (code 1, the system's text) for a negative count or when the
    /// semaphore cannot be made.
    explicit Semaphore(int initialCount = 0);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    /// Waits without time-out until the count is above 0 and takes one; 0 then.
    int Wait();
    /// Takes one only when one is there now.
    bool TryWait();
    /// Adds one; false at the maximum.
    bool Post();
    static int32_t MaxCount() { return 0x7FFFFFFF; }

private:
    kzelmp::KMpSemaphore* mCell;
};

/// Holds a mutex from Acquire to Release; on destruction it unlocks a mutex it still holds
/// only when asked to at construction.
class MutexLock
{
public:
    /// Does not lock.
    explicit MutexLock(Mutex& mutex, bool releaseOnDestruction = true);
    explicit MutexLock(Mutex* mutex, bool releaseOnDestruction = true);
    ~MutexLock();
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    /// Mutex::Lock's answer; the holder counts as locked afterwards.
    int Acquire();
    /// Mutex::Unlock's answer; the holder counts as unlocked afterwards.
    bool Release();

private:
    Mutex* mMutex;
    bool mLocked;
    bool mReleaseOnDestruction;
};

typedef void (*EntryFunction)(void* argument);

/// A thread running an entry function, or without one the callbacks connected to its signal
/// (in connection order, on the new thread; connect them before Start). Destroying a started
/// thread lets it run to its end on its own.
class Thread
{
public:
    Thread();
    Thread(EntryFunction entry, void* argument);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// The signal to connect callbacks to; null once a start has taken it, and for a thread
    /// made with an entry function.
    vqRTB::SignalBase* GetSignal();
    /// The argument of the next start.
    void SetArgument(void* argument);
    /// Code 1 "_beginthread() failed: ..." when no thread can be started. A thread started
    /// earlier and not waited for runs on on its own.
    vqUtil::Error Start();
    /// Waits for the thread to end; code 2 "cannot wait for a stopped thread" when it is not
    /// started, code 1 "WaitForSingleObject() failed: ..." when it cannot be waited for (a
    /// thread waiting for itself). Either way the thread then counts as not started.
    vqUtil::Error Wait();

    /// Starts a thread on the entry function and lets it run on its own; true when it started.
    static bool StartDetached(EntryFunction entry, void* argument);

private:
    struct State;
    State* mState;
};

/// Whether a Thread was ever made in this process; the flag is set by the call itself.
bool ThreadsUsed();

} // namespace vqThread
} // namespace zelsdk_2012_0

#endif
