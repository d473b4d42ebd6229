#include "components/vqCache/vqthread.h"

#include "components/vqCache/vqsignal.h"
#include "core/kzelmutex.h"
#include "platform/diagnostics.h"

#include <atomic>
#include <cerrno>
#include <new>
#include <system_error>
#include <thread>

namespace zelsdk_2012_0 {
namespace vqThread {

namespace {

std::atomic<bool> sThreadsUsed{false};

vqUtil::Error SystemError(int number) { return vqUtil::Error(1, "%S", vqUtil::Win32ErrorText(static_cast<uint32_t>(number)).Data()); }

vqUtil::Error WaitFailure(int number)
{
    return vqUtil::Error(1, "WaitForSingleObject() failed: %S\n", vqUtil::Win32ErrorText(static_cast<uint32_t>(number)).Data());
}

// What the new thread runs and frees when it ends.
struct StartRecord
{
    EntryFunction entry;
    void* argument;
    vqRTB::SignalBase* signal; // owned
};

void Body(StartRecord* record)
{
    if (record->entry)
        record->entry(record->argument);
    else if (record->signal)
        record->signal->Emit(nullptr);
    delete record->signal;
    delete record;
}

} // namespace

// ---------------------------------------------------------------------------------------------

Mutex::Mutex() : mCell(new (std::nothrow) kzelmp::KMpCriticalSection())
{
    if (!mCell)
        throw SystemError(ENOMEM);
}

Mutex::~Mutex() { delete mCell; }
int Mutex::Lock() { return mCell->Lock() ? 0 : 1; }
bool Mutex::Unlock() { return mCell->Unlock(); }

Semaphore::Semaphore(int initialCount) : mCell(nullptr)
{
    if (initialCount < 0)
        throw SystemError(EINVAL);
    mCell = new (std::nothrow) kzelmp::KMpSemaphore();
    if (!mCell)
        throw SystemError(ENOMEM);
    if (initialCount > 0)
        mCell->Post(initialCount);
}

// Nothing here can fail to close, so the destructor never throws.
Semaphore::~Semaphore() { delete mCell; }
int Semaphore::Wait() { return mCell->Wait() ? 0 : 1; }
bool Semaphore::TryWait() { return mCell->TryWait(); }
bool Semaphore::Post() { return mCell->Post(1); }

MutexLock::MutexLock(Mutex& mutex, bool releaseOnDestruction)
    : mMutex(&mutex), mLocked(false), mReleaseOnDestruction(releaseOnDestruction)
{
}

MutexLock::MutexLock(Mutex* mutex, bool releaseOnDestruction)
    : mMutex(mutex), mLocked(false), mReleaseOnDestruction(releaseOnDestruction)
{
}

MutexLock::~MutexLock()
{
    if (mLocked && mReleaseOnDestruction && mMutex)
        mMutex->Unlock();
}

int MutexLock::Acquire()
{
    const int result = mMutex ? mMutex->Lock() : 1;
    mLocked = true;
    return result;
}

bool MutexLock::Release()
{
    const bool result = mMutex && mMutex->Unlock();
    mLocked = false;
    return result;
}

// ---------------------------------------------------------------------------------------------

struct Thread::State
{
    EntryFunction entry = nullptr;
    void* argument = nullptr;
    vqRTB::SignalBase* signal = nullptr; // owned until a start takes it
    bool started = false;
    std::thread* handle = nullptr;

    void DropHandle()
    {
        if (handle && handle->joinable())
            handle->detach();
        delete handle;
        handle = nullptr;
        started = false;
    }
};

Thread::Thread() : mState(new State)
{
    mState->signal = new vqRTB::SignalBase;
    sThreadsUsed = true;
}

Thread::Thread(EntryFunction entry, void* argument) : mState(new State)
{
    mState->entry = entry;
    mState->argument = argument;
    sThreadsUsed = true;
}

Thread::~Thread()
{
    mState->DropHandle();
    delete mState->signal;
    delete mState;
}

vqRTB::SignalBase* Thread::GetSignal() { return mState->signal; }
void Thread::SetArgument(void* argument) { mState->argument = argument; }

vqUtil::Error Thread::Start()
{
    StartRecord* record = new StartRecord{mState->entry, mState->argument, mState->signal};
    mState->signal = nullptr;
    mState->DropHandle();
    try {
        mState->handle = new std::thread(Body, record);
    } catch (const std::system_error& failure) {
        delete record->signal;
        delete record;
        return vqUtil::Error(1, "_beginthread() failed: %s", platform::ErrorNumberText(failure.code().value()).c_str());
    }
    mState->started = true;
    return vqUtil::Error();
}

vqUtil::Error Thread::Wait()
{
    if (!mState->started)
        return vqUtil::Error(2, "cannot wait for a stopped thread");
    mState->started = false;
    // A thread cannot wait for itself. Its handle is let go later, by the thread that owns the
    // object (a new start or the destructor): a thread may not detach itself here.
    if (mState->handle->get_id() == std::this_thread::get_id())
        return WaitFailure(EDEADLK);
    vqUtil::Error result;
    try {
        mState->handle->join();
    } catch (const std::system_error& failure) {
        result = WaitFailure(failure.code().value());
    }
    mState->DropHandle();
    return result;
}

bool Thread::StartDetached(EntryFunction entry, void* argument)
{
    Thread thread(entry, argument);
    return thread.Start().Code() == 0;
}

bool ThreadsUsed() { return sThreadsUsed.exchange(true); }

} // namespace vqThread
} // namespace zelsdk_2012_0
