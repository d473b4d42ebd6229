#ifndef ZEL_CORE_KMPTHREAD_H
#define ZEL_CORE_KMPTHREAD_H

#include <cstdint>
#include <memory>
#include <thread>

namespace zelsdk_2012_0 {

enum KMpPriority
{
    eMpPriorityIdle = -3,
    eMpPriorityLowest = -2,
    eMpPriorityBelowNormal = -1,
    eMpPriorityNormal = 0,
    eMpPriorityAboveNormal = 1,
    eMpPriorityHighest = 2,
    eMpPriorityTimeCritical = 3
};

typedef void (*KMpThreadFunction)(void* argument);

struct KMpThreadRecord;

/// A thread, either started on a function or wrapping an existing thread. One object owns
/// its thread's handle, so objects are not copied.
///
/// A started thread that was not asked to start suspended runs at once; one started
/// suspended runs its function only after resume(). A running thread is never forced to
/// stop: kill() answers false for it and leaves it running.
class KMpThread
{
public:
    /// Wraps the calling thread and makes this object its kMpSelf().
    KMpThread();
    KMpThread(KMpThreadFunction function, void* argument, bool suspended = false);
    /// Applies the priority and the affinity (see affinity()) before the function runs.
    KMpThread(KMpThreadFunction function, void* argument, KMpPriority priority, uint64_t affinityMask,
              bool suspended = false);
    /// kill(); a thread still running is then left to finish on its own.
    ~KMpThread();
    KMpThread(const KMpThread&) = delete;
    KMpThread& operator=(const KMpThread&) = delete;

    /// False without a thread, for a value outside -3 to 3, for a thread that ended, or
    /// when the system refuses (raising a priority may need privileges).
    bool prioritize(KMpPriority priority);
    /// Leaves priority unchanged when the thread's level is not one of the seven.
    bool getPriority(KMpPriority& priority);
    /// A mask of 0 stands for the processors the process may use.
    bool affinity(uint64_t mask);
    /// Only a thread still held before its function can be suspended (again); every
    /// suspend() needs its own resume().
    bool suspend();
    bool resume();
    /// Waits for the thread to end; false without a thread or when called by that thread.
    bool join();
    /// Closes the handle. A thread still held before its function is released without
    /// running it; one that runs its function and does not end within 10 milliseconds is
    /// left running and the answer is false, with the handle kept.
    bool kill();
    /// 0 running (or held before its function), 2 its function returned, 4 no thread or
    /// a wrapped thread that ended.
    int state();

private:
    static void _startup(std::shared_ptr<KMpThreadRecord> record);
    void Start(KMpThreadFunction function, void* argument);
    bool WrapsCallingThread() const;
    void ReleaseRecord();

    std::shared_ptr<KMpThreadRecord> mRecord; // null: no thread
    std::thread mThread;                      // only for a thread this object started
};

/// The calling thread's KMpThread: the one that started or wrapped it, else one made for
/// it, which is released when the thread ends.
KMpThread* kMpSelf();

} // namespace zelsdk_2012_0

#endif
