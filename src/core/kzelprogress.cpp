/*
 * Tracks an amount done against a total and makes it known as a percentage, either through a
 * callback or to threads that poll GetProgress. SetTotal starts a run, Add accumulates and
 * Complete ends it at 100. Whether a callback is set also decides whether LockScope locks at all,
 * so it must be chosen before threads share the object. The cancel flag is atomic and can be set
 * or read without the lock.
 */
#include "core/kzelprogress.h"

#include <cmath>
#include <thread>

namespace zelsdk_2012_0 {

// The spin lock guards the record only when pollers may be reading it: with a callback
// every call comes from the working thread.
class KZelProgress::LockScope
{
public:
    // The choice is kept in mLock, so the destructor releases just what was taken. As no lock is
    // held when a callback is set, the callback may itself call GetProgress without spinning.
    explicit LockScope(const KZelProgress& progress) : mLock(progress.mCallback ? nullptr : &progress.mLock)
    {
        if (!mLock)
            return;
        while (mLock->exchange(1, std::memory_order_acquire) != 0)
            std::this_thread::yield();
    }
    ~LockScope()
    {
        if (mLock)
            mLock->store(0, std::memory_order_release);
    }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

private:
    std::atomic<int>* mLock;
};

KZelProgress::KZelProgress()
    : mLock(0), mTotal(1.0f), mDone(0.0f), mReportStep(0.0f), mLastReported(0.0f), mCallback(nullptr),
      mCancelled(false)
{
}

// The default constructor runs first because the assignment takes this object's lock, which must
// already be 0.
KZelProgress::KZelProgress(const KZelProgress& other) : KZelProgress() { *this = other; }

KZelProgress& KZelProgress::operator=(const KZelProgress& other)
{
    if (this == &other)
        return *this;
    const KZelProgress& source = other;
    // The values pass through locals so that the two locks are never held together; a = b and b =
    // a on two threads cannot deadlock.
    float total, done, reportStep, lastReported;
    KString status;
    {
        LockScope sourceLock(source);
        total = source.mTotal;
        done = source.mDone;
        status = source.mStatus;
        reportStep = source.mReportStep;
        lastReported = source.mLastReported;
    }
    LockScope lock(*this);
    mTotal = total;
    mDone = done;
    mStatus = status;
    mReportStep = reportStep;
    mLastReported = lastReported;
    mCallback = source.mCallback;
    mCancelled.store(source.mCancelled.load());
    return *this;
}

KZelProgress::~KZelProgress() = default;

void KZelProgress::SetProgressCallback(KZelProgressCallback callback) { mCallback = callback; }

void KZelProgress::SetTotal(float total)
{
    // The total changes under the lock too, so a poller never sees it with the old amount.
    LockScope lock(*this);
    mTotal = total;
    mDone = 0.0f;
    mLastReported = 0.0f;
    // Half a percent of the total: for 200 the step is 1, and Add reports once the amount has
    // moved by more than 1 since the last report.
    mReportStep = total * 0.5f / 100.0f;
    mStatus.Empty();
}

void KZelProgress::Reset()
{
    LockScope lock(*this);
    mDone = 0.0f;
    mStatus.Empty();
}

void KZelProgress::Add(float amount, const KString& status)
{
    LockScope lock(*this);
    mDone += amount;
    mStatus = status;
    if (!mCallback || !(mDone - mLastReported > mReportStep))
        return;
    mLastReported = mDone;
    // A false answer from the callback asks for cancellation.
    mCancelled.store(!mCallback(GetPercentage(), mStatus));
}

void KZelProgress::Complete(const KString& status)
{
    LockScope lock(*this);
    mDone = mTotal;
    mStatus = status;
    if (mCallback)
        mCallback(100.0f, mStatus);
}

float KZelProgress::GetProgress(KString& status)
{
    LockScope lock(*this);
    status = mStatus;
    return GetPercentage();
}

void KZelProgress::Cancel(bool cancel) { mCancelled.store(cancel); }

bool KZelProgress::IsCanceled() const { return mCancelled.load(); }

float KZelProgress::GetPercentage() const
{
    // Callers hold the lock. 30 of 120 gives 25, and 150 of 120 gives 125, cut to 100. A total of
    // 0 yields infinity or NaN, which becomes 0.
    const float percentage = mDone * 100.0f / mTotal;
    if (!std::isfinite(percentage))
        return 0.0f;
    return percentage > 100.0f ? 100.0f : percentage;
}

} // namespace zelsdk_2012_0
