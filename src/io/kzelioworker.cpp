#include "io/kzelioworker.h"

#include "core/kmpthread.h"
#include "core/kzelmemoryallocator.h"
#include "io/kzelio.h"
#include "manager/kzelbackgroundwork.h"

namespace zelsdk_2012_0 {

namespace {

// The worker whose process runs on this thread, if any.
thread_local const KZelIOWorker* tCurrentWorker = nullptr;

constexpr int kNoThread = 4;

} // namespace

KZelIOWorker::~KZelIOWorker() { Wait(); }

bool KZelIOWorker::Start(KZelIO& io, KZelDocument* document, Process process)
{
    Wait();
    mArgs = ZelSdkAllocObject<KZelIOThreadArgs>(KZelIOThreadArgs{&io, document});
    mProcess = process;
    mResult = false;
    mBusy.store(true, std::memory_order_release);
    // Counted before the thread may run: the caller may destroy the manager right away.
    mManager = io.GetZelSdkManager();
    if (mManager)
        KZelBackgroundWork::Starts(*mManager);
    // Started held, so that the thread object is stored before the worker may look at it.
    mThread = mArgs ? ZelSdkAllocObject<KMpThread>(&KZelIOWorker::Run, this, true) : nullptr;
    if (mThread && mThread->state() != kNoThread && mThread->resume())
        return true;
    mBusy.store(false, std::memory_order_release);
    if (mManager)
        KZelBackgroundWork::Ended(*mManager);
    mManager = nullptr;
    Release();
    return false;
}

bool KZelIOWorker::Poll(bool& result)
{
    if (IsBusy())
        return true;
    if (!mThread)
        return false;
    mThread->join();
    result = mResult;
    Release();
    return false;
}

void KZelIOWorker::Wait()
{
    if (!mThread || OnWorker())
        return;
    mThread->join();
    mBusy.store(false, std::memory_order_release);
    Release();
}

bool KZelIOWorker::OnWorker() const { return tCurrentWorker == this; }

void KZelIOWorker::Run(void* worker)
{
    KZelIOWorker& self = *static_cast<KZelIOWorker*>(worker);
    tCurrentWorker = &self;
    self.mResult = self.mProcess(*self.mArgs->mIO, self.mArgs->mDocument);
    tCurrentWorker = nullptr;
    const KZelSdkManager* manager = self.mManager;
    self.mBusy.store(false, std::memory_order_release);
    // The manager waits for this before it destroys anything, the worker among the rest; that
    // destruction joins this thread, so the manager is still there for the call.
    if (manager)
        KZelBackgroundWork::Ended(*manager);
}

void KZelIOWorker::Release()
{
    ZelSdkFreeObject(mThread);
    mThread = nullptr;
    ZelSdkFreeObject(mArgs);
    mArgs = nullptr;
}

} // namespace zelsdk_2012_0
