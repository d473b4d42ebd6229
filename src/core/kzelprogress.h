#ifndef ZEL_CORE_KZELPROGRESS_H
#define ZEL_CORE_KZELPROGRESS_H

#include "core/kstring.h"

#include <atomic>

namespace zelsdk_2012_0 {

/// Answers false to cancel the operation that reports.
typedef bool (*KZelProgressCallback)(float percentage, KString status);

/// How far a long operation has come. Without a callback one working thread updates it
/// while other threads poll GetProgress; each operation is atomic as a whole. With a
/// callback everything happens on the working thread, which reports to the callback each
/// time the amount done has grown by more than half a percent of the total.
class KZelProgress
{
public:
    KZelProgress();
    /// A copy has its own lock.
    KZelProgress(const KZelProgress& other);
    KZelProgress& operator=(const KZelProgress& other);
    ~KZelProgress();

    void SetProgressCallback(KZelProgressCallback callback);
    /// Also starts over: nothing done, nothing reported, no status text.
    void SetTotal(float total);
    /// Nothing done and no status text; the last reported amount and the cancel flag stay.
    void Reset();
    void Add(float amount, const KString& status);
    /// Everything done; a callback hears 100 (its answer is ignored).
    void Complete(const KString& status);
    /// The percentage done, 0 to 100 (0 for a total of 0), with the status text.
    float GetProgress(KString& status);

    void Cancel(bool cancel);
    bool IsCanceled() const;

private:
    class LockScope;
    float GetPercentage() const;

    mutable std::atomic<int> mLock; // 0 free, 1 held
    float mTotal;
    float mDone;
    KString mStatus;
    float mReportStep;
    float mLastReported;
    KZelProgressCallback mCallback;
    std::atomic<bool> mCancelled;
};

} // namespace zelsdk_2012_0

#endif
