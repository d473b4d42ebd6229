#ifndef ZEL_CORE_KMPSCHEDULER_H
#define ZEL_CORE_KMPSCHEDULER_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zelsdk_2012_0 {

class KMpTaskPool;

/// A task as the scheduler and its worker pool see it. The caller creates and owns it, and
/// destroys it only after remove(task) has returned (at once when it is not scheduled).
/// The getters read what the tick writes: call them when no tick can run at the same time.
class KMpTask
{
public:
    // State flags; they change only through atomic read-modify-write operations.
    static constexpr uint64_t kClaimed = 1u << 0;          // a hand-over is under way or done
    static constexpr uint64_t kPostedByTick = 1u << 1;     // the mask the tick hands over with
    static constexpr uint64_t kRemoveRequested = 1u << 3;
    static constexpr uint64_t kScheduled = 1u << 4;        // in the incoming queue or the heap
    static constexpr uint64_t kTickHolds = 1u << 5;        // a tick still hands it over after taking it out

    /// Fires once when added without a rate.
    explicit KMpTask(KMpTaskPool* owner = nullptr) : mOwner(owner) {}
    KMpTask(const KMpTask&) = delete;
    KMpTask& operator=(const KMpTask&) = delete;

    /// Hands the task to its owner with KMpTaskPool::TryPost; false without an owner.
    bool TryPost(uint64_t mask, bool lifo);

    KMpTaskPool* GetOwner() const { return mOwner; }
    uint64_t GetFlags() const { return mFlags.load(); }
    uint64_t GetDueTime() const { return mDueTime; }
    int64_t GetFiringCount() const { return mFiringCount; }
    int32_t GetRemainingFirings() const { return mRemainingFirings; }

private:
    friend class KMpScheduler;
    friend class KMpFifo;
    friend class KMpTaskPool;

    KMpTask* mNext = nullptr; // in the scheduler's incoming queue
    KMpTask* mFirstChild = nullptr;
    KMpTask* mSecondChild = nullptr;
    uint64_t mDueTime = 0;   // microseconds of the scheduler's clock
    uint64_t mStartTime = 0;
    int64_t mPhase = 0;      // taken from the firing count
    int64_t mRateNumerator = 1;
    int64_t mRateDenominator = 1000000;
    double mRateRatio = 0.000001; // numerator / denominator
    int64_t mFiringCount = 0;
    int32_t mRemainingFirings = 1; // 1: the next firing is the last; 0 or less: no end
    KMpTaskPool* mOwner;
    std::atomic<uint64_t> mFlags{0};
    KMpTask* mPoolNext = nullptr; // in the owner's stack or queue, apart from the scheduler's link
};

/// A first-in first-out queue of tasks, linked through the tasks, under a mutex.
class KMpFifo
{
public:
    KMpFifo() = default;
    KMpFifo(const KMpFifo&) = delete;
    KMpFifo& operator=(const KMpFifo&) = delete;

    void Push(KMpTask* task);
    /// The oldest task, or null.
    KMpTask* Pop();

private:
    std::mutex mMutex;
    KMpTask* mTail = nullptr; // the last task; its link is the first
};

/// The side of a worker pool that takes tasks in: a stack (most recent first) and a queue
/// (oldest first). Workers take tasks with TryTake and call Complete when one has run, so that
/// it may be handed over again. The pool starts threads of its own nowhere.
class KMpTaskPool
{
public:
    KMpTaskPool() = default;
    KMpTaskPool(const KMpTaskPool&) = delete;
    KMpTaskPool& operator=(const KMpTaskPool&) = delete;

    /// Tasks are accepted only while this count is above 0.
    void SetActiveWorkerCount(int64_t count) { mActiveWorkers.store(count); }
    int64_t GetActiveWorkerCount() const { return mActiveWorkers.load(); }
    /// Tasks handed over by TryPost so far.
    int64_t GetQueuedTaskCount() const { return mQueuedTasks.load(); }

    /// Hands the task over unless no worker is active or the task is still being handed over or
    /// waiting (bit 0, or any bit of the mask, already set): onto the stack with lifo, else into
    /// the queue.
    bool TryPost(KMpTask* task, uint64_t mask, bool lifo);
    /// Hands the task over without any check; true.
    bool Post(KMpTask* task, bool lifo);
    /// The stack's top, else the queue's oldest task; null when both are empty.
    KMpTask* TryTake();
    /// Clears the hand-over bits (0 and 1) of a task that has run.
    static void Complete(KMpTask* task);

private:
    void Push(KMpTask* task, bool lifo);

    std::atomic<int64_t> mActiveWorkers{0};
    std::atomic<int64_t> mQueuedTasks{0};
    std::mutex mMutex;
    KMpTask* mStackTop = nullptr;
    KMpTask* mQueueHead = nullptr;
    KMpTask* mQueueTail = nullptr;
};

/// Fires tasks at due times in microseconds, once or repeatedly at a rational rate, without
/// drift: the n-th due time is computed from the start time and n, never by adding a rounded
/// period. Any thread may add and remove tasks; ticks (schedule) come from one thread at a time,
/// which is never one that calls remove. Adding, firing and removing allocate nothing.
class KMpScheduler
{
public:
    /// Answers the current time in microseconds.
    typedef uint64_t (*Clock)(void* context);

    /// On the performance counter (kMpGetCounter in microseconds).
    KMpScheduler();
    explicit KMpScheduler(Clock clock, void* context = nullptr);
    KMpScheduler(const KMpScheduler&) = delete;
    KMpScheduler& operator=(const KMpScheduler&) = delete;
    /// Tasks still scheduled are left as they are.
    ~KMpScheduler();

    /// Fires the task first at start, then a times every b seconds, repeat times in all (0 or
    /// less: without end). False, changing nothing, for a null task, a rate that is not
    /// positive or whose period does not fit in microseconds, or a task already scheduled.
    bool add(KMpTask* task, uint64_t start, int64_t a, int64_t b, int32_t repeat);
    /// Fires the task at the next tick, keeping its rate. False as above.
    bool add(KMpTask* task);
    /// Takes the task out; returns once a tick has done so, at the latest at the tick after its
    /// due time, and at once for a task that is not scheduled.
    void remove(KMpTask* task);

    /// One tick, in the shape of a periodic timer's callback: only scheduler (a KMpScheduler)
    /// is used. Hands every due task to its owner and puts repeating ones back.
    static void schedule(unsigned int timerId, unsigned int message, void* scheduler, unsigned long, unsigned long);

private:
    static KMpTask* merge(KMpTask* a, KMpTask* b);
    void insert(KMpTask* task);
    /// The task with the smallest due time, taken out of the heap; null when it is empty.
    KMpTask* remove();
    void Tick();
    uint64_t Now() const;
    /// Takes a task that left the heap for good out of the scheduler, after handing it over
    /// when asked to; a remover waiting for it is woken.
    void Unschedule(KMpTask* task, bool handOver);

    KMpFifo mIncoming;
    KMpTask* mRoot = nullptr; // touched by the tick only
    std::mutex mRemovalMutex;
    std::condition_variable mRemoved;
    Clock mClock;
    void* mClockContext;
};

} // namespace zelsdk_2012_0

#endif
