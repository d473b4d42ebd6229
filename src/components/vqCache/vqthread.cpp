#include "components/vqCache/vqthread.h"

#include "components/vqCache/vqsignal.h"
#include "core/kmpthread.h"
#include "core/kzelmutex.h"
#include "platform/diagnostics.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <new>

namespace zelsdk_2012_0 {
namespace vqThread {

namespace {

std::atomic<bool> sThreadsUsed{false};

vqUtil::Error SystemError(int number) { return vqUtil::Error(1, "%S", vqUtil::Win32ErrorText(static_cast<uint32_t>(number)).Data()); }

vqUtil::Error WaitFailure(int number)
{
    return vqUtil::Error(1, "WaitForSingleObject() failed: %S\n", vqUtil::Win32ErrorText(static_cast<uint32_t>(number)).Data());
}

// What the new thread runs and frees when it ends. The thread shares its KMpThread with the
// Thread that started it: whichever of the two lets go last releases it, so a thread whose
// Thread was destroyed lets its handle go itself when it ends.
struct StartRecord
{
    EntryFunction entry;
    void* argument;
    vqRTB::SignalBase* signal; // owned
    std::shared_ptr<KMpThread> thread;
};

void Body(void* argument)
{
    auto* record = static_cast<StartRecord*>(argument);
    if (record->entry)
        record->entry(record->argument);
    else if (record->signal)
        record->signal->Emit(nullptr);
    delete record->signal;
    const std::shared_ptr<KMpThread> self = std::move(record->thread);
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
    std::shared_ptr<KMpThread> handle;

    // A thread still running keeps its own share of the handle and runs on.
    void DropHandle()
    {
        handle.reset();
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
    auto* record = new StartRecord{mState->entry, mState->argument, mState->signal, nullptr};
    mState->signal = nullptr;
    mState->DropHandle();
    // Held at its start gate until it holds its own share of the handle.
    auto thread = std::make_shared<KMpThread>(Body, record, true);
    if (thread->state() == 4) {
        delete record->signal;
        delete record;
        return vqUtil::Error(1, "_beginthread() failed: %s", platform::ErrorNumberText(EAGAIN).c_str());
    }
    record->thread = thread;
    thread->resume();
    mState->handle = std::move(thread);
    mState->started = true;
    return vqUtil::Error();
}

vqUtil::Error Thread::Wait()
{
    if (!mState->started)
        return vqUtil::Error(2, "cannot wait for a stopped thread");
    // join() refuses only the thread itself: it cannot wait for its own end.
    const vqUtil::Error result = mState->handle->join() ? vqUtil::Error() : WaitFailure(EDEADLK);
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
