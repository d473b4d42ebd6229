/*
 * Fires tasks at due times by moving them through three places: a locked incoming queue, a heap
 * ordered by due time, and the owner's pool of work. Adding a task marks it scheduled and queues
 * it; the next tick drains that queue into the heap, then posts what is due, and workers take it
 * from there. The heap has no lock because the tick alone touches it. Atomic flags on the task
 * arbitrate between threads, and a removal is a flag that the remover waits for a tick to answer.
 */
#include "core/kmpscheduler.h"

#include "core/kbaselib.h"

#include <climits>

namespace zelsdk_2012_0 {

namespace {

constexpr int64_t kMicroSecondsPerSecond = 1000000;

// Euclid's algorithm. For 60 and 1000000 the remainders run 60, 40, 20, 0 and the answer is 20.
// Both arguments being positive, the result is at least 1, so add can divide by it.
int64_t GreatestCommonDivisor(int64_t a, int64_t b)
{
    while (b != 0) {
        const int64_t rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

uint64_t PerformanceCounterMicroSeconds(void*) { return kMpCounterToMicroSeconds(kMpGetCounter()); }

} // namespace

// ---- KMpTask ------------------------------------------------------------------------------

bool KMpTask::TryPost(uint64_t mask, bool lifo) { return mOwner && mOwner->TryPost(this, mask, lifo); }

// ---- KMpFifo ------------------------------------------------------------------------------

void KMpFifo::Push(KMpTask* task)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The list is a ring, so the tail alone gives both ends: its link is the oldest task, and a
    // single task links to itself.
    if (mTail) {
        task->mNext = mTail->mNext;
        mTail->mNext = task;
    } else {
        task->mNext = task;
    }
    mTail = task;
}

KMpTask* KMpFifo::Pop()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mTail)
        return nullptr;
    KMpTask* head = mTail->mNext;
    if (head == mTail)
        mTail = nullptr;
    else
        mTail->mNext = head->mNext;
    return head;
}

// ---- KMpTaskPool --------------------------------------------------------------------------

bool KMpTaskPool::TryPost(KMpTask* task, uint64_t mask, bool lifo)
{
    if (!task || mActiveWorkers.load() <= 0)
        return false;
    // fetch_or returns the flags as they were, so of several threads posting the same task just
    // one sees the bit clear and goes on.
    if (task->mFlags.fetch_or(KMpTask::kClaimed) & KMpTask::kClaimed)
        return false;
    if (task->mFlags.fetch_or(mask) & mask) {
        // The claim is given back, since nothing was queued and no worker would call Complete to
        // clear it.
        task->mFlags.fetch_and(~KMpTask::kClaimed);
        return false;
    }
    mQueuedTasks.fetch_add(1);
    Push(task, lifo);
    return true;
}

bool KMpTaskPool::Post(KMpTask* task, bool lifo)
{
    // Sets no flag and leaves the count alone. The task must not be waiting in the pool already,
    // because Push overwrites its mPoolNext link.
    if (task)
        Push(task, lifo);
    return true;
}

void KMpTaskPool::Push(KMpTask* task, bool lifo)
{
    std::lock_guard<std::mutex> lock(mMutex);
    task->mPoolNext = nullptr;
    if (lifo) {
        task->mPoolNext = mStackTop;
        mStackTop = task;
    } else if (mQueueTail) {
        mQueueTail->mPoolNext = task;
        mQueueTail = task;
    } else {
        mQueueHead = mQueueTail = task;
    }
}

KMpTask* KMpTaskPool::TryTake()
{
    std::lock_guard<std::mutex> lock(mMutex);
    KMpTask* task = mStackTop;
    if (task) {
        mStackTop = task->mPoolNext;
        return task;
    }
    task = mQueueHead;
    if (task) {
        mQueueHead = task->mPoolNext;
        // Without this reset the next Push would link its task behind one already taken, and the
        // queue's head would stay null.
        if (!mQueueHead)
            mQueueTail = nullptr;
    }
    return task;
}

void KMpTaskPool::Complete(KMpTask* task)
{
    if (task)
        task->mFlags.fetch_and(~(KMpTask::kClaimed | KMpTask::kPostedByTick));
}

// ---- KMpScheduler -------------------------------------------------------------------------

KMpScheduler::KMpScheduler() : KMpScheduler(&PerformanceCounterMicroSeconds) {}

KMpScheduler::KMpScheduler(Clock clock, void* context)
    : mClock(clock ? clock : &PerformanceCounterMicroSeconds), mClockContext(context)
{
}

KMpScheduler::~KMpScheduler() = default;

uint64_t KMpScheduler::Now() const { return mClock(mClockContext); }

bool KMpScheduler::add(KMpTask* task, uint64_t start, int64_t a, int64_t b, int32_t repeat)
{
    // The bound on b keeps the multiplication by a million below from overflowing.
    if (!task || a <= 0 || b <= 0 || b > INT64_MAX / kMicroSecondsPerSecond)
        return false;
    if (task->mFlags.fetch_or(KMpTask::kScheduled) & KMpTask::kScheduled)
        return false; // in the heap already: a second entry would corrupt it
    const int64_t period = b * kMicroSecondsPerSecond;
    const int64_t divisor = GreatestCommonDivisor(a, period);
    task->mDueTime = start;
    task->mStartTime = start;
    task->mRateNumerator = a / divisor;
    task->mRateDenominator = period / divisor;
    task->mRateRatio = static_cast<double>(a) / static_cast<double>(period);
    task->mFiringCount = 0;
    task->mPhase = 0;
    task->mRemainingFirings = repeat;
    // Comes last: once the task is in the queue a tick may read the fields set above.
    mIncoming.Push(task);
    return true;
}

bool KMpScheduler::add(KMpTask* task)
{
    if (!task || (task->mFlags.fetch_or(KMpTask::kScheduled) & KMpTask::kScheduled))
        return false;
    // Start time, firing count and remaining firings stay as they were, so a repeating task
    // returns to its earlier timetable after this firing.
    task->mDueTime = Now();
    mIncoming.Push(task);
    return true;
}

void KMpScheduler::remove(KMpTask* task)
{
    if (!task)
        return;
    const uint64_t old = task->mFlags.fetch_or(KMpTask::kRemoveRequested);
    if (!(old & (KMpTask::kScheduled | KMpTask::kTickHolds))) {
        // Never added, or gone after its last firing: no tick would ever answer.
        task->mFlags.fetch_and(~KMpTask::kRemoveRequested);
        return;
    }
    std::unique_lock<std::mutex> lock(mRemovalMutex);
    mRemoved.wait(lock, [task] { return !(task->mFlags.load() & KMpTask::kRemoveRequested); });
}

void KMpScheduler::Unschedule(KMpTask* task, bool handOver)
{
    // Held, so that a remover waits for the hand-over; no longer scheduled, so that a worker
    // may add the task again as soon as it has it.
    task->mFlags.fetch_or(KMpTask::kTickHolds);
    task->mFlags.fetch_and(~KMpTask::kScheduled);
    if (handOver)
        task->TryPost(KMpTask::kPostedByTick, true);
    // The last touch of the task. A removal request stays for a task added again meanwhile:
    // the tick that takes it out of the heap answers it.
    uint64_t old = task->mFlags.load();
    uint64_t next;
    // A failed exchange reloads old, so an add or remove arriving in between is seen and next is
    // worked out afresh.
    do {
        next = old & ~KMpTask::kTickHolds;
        if (!(old & KMpTask::kScheduled))
            next &= ~KMpTask::kRemoveRequested;
    } while (!task->mFlags.compare_exchange_weak(old, next));
    if ((old & KMpTask::kRemoveRequested) && !(next & KMpTask::kRemoveRequested)) {
        // The remover holds this mutex from testing the flag until it sleeps, so the notification
        // cannot fall between the two and be lost.
        std::lock_guard<std::mutex> lock(mRemovalMutex);
        mRemoved.notify_all();
    }
}

// Joins two skew heaps. The earlier root stays on top, the other heap goes down its second child,
// and the children swap places to keep the tree from leaning one way. A node without a first child
// has no second one either.
KMpTask* KMpScheduler::merge(KMpTask* a, KMpTask* b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    if (b->mDueTime < a->mDueTime) {
        KMpTask* swap = a;
        a = b;
        b = swap;
    }
    if (!a->mFirstChild) {
        a->mFirstChild = b;
    } else {
        KMpTask* oldFirst = a->mFirstChild;
        a->mFirstChild = merge(a->mSecondChild, b);
        a->mSecondChild = oldFirst;
    }
    return a;
}

void KMpScheduler::insert(KMpTask* task)
{
    task->mFirstChild = nullptr;
    task->mSecondChild = nullptr;
    mRoot = mRoot ? merge(mRoot, task) : task;
}

KMpTask* KMpScheduler::remove()
{
    KMpTask* task = mRoot;
    if (!task)
        return nullptr;
    mRoot = merge(task->mSecondChild, task->mFirstChild);
    task->mFirstChild = nullptr;
    task->mSecondChild = nullptr;
    return task;
}

void KMpScheduler::schedule(unsigned int, unsigned int, void* scheduler, unsigned long, unsigned long)
{
    if (scheduler)
        static_cast<KMpScheduler*>(scheduler)->Tick();
}

void KMpScheduler::Tick()
{
    const uint64_t now = Now();
    while (KMpTask* task = mIncoming.Pop())
        insert(task);
    while (mRoot) {
        KMpTask* task = mRoot;
        // Only the root is examined, so a request on a task deeper in the heap waits until that
        // task comes to the top. Tested before the due time, it needs no firing first.
        if (task->mFlags.load() & KMpTask::kRemoveRequested) {
            remove();
            Unschedule(task, false);
            continue;
        }
        if (task->mDueTime > now)
            return;
        remove();
        if (task->mRemainingFirings == 1) {
            Unschedule(task, true);
            continue;
        }
        // A repeat of 3 goes to 2, then 1, and the branch above takes the last firing. Zero or
        // less is never changed and so runs on.
        if (task->mRemainingFirings > 0)
            --task->mRemainingFirings;
        ++task->mFiringCount;
        // Whole periods are exact; only the part inside one period is rounded.
        const int64_t n = task->mFiringCount - task->mPhase;
        // At 60 firings a second the reduced rate is 3 per 50000 microseconds: firing 1 falls at
        // 16666 after the start, firing 2 at 33333 and firing 3 at exactly 50000.
        const uint64_t periods =
            static_cast<uint64_t>(n / task->mRateNumerator) * static_cast<uint64_t>(task->mRateDenominator);
        const double inside = static_cast<double>(n % task->mRateNumerator) / task->mRateRatio;
        task->mDueTime = task->mStartTime + periods + static_cast<uint64_t>(inside);
        insert(task);
        // If the task's previous hand-over is not yet completed, this one is refused and the
        // firing is dropped, though already counted.
        task->TryPost(KMpTask::kPostedByTick, true);
    }
}

} // namespace zelsdk_2012_0
