/*
 * Drives the scheduler by hand: a fake clock gives the time, a tick fires the tasks that are due,
 * and the pool keeps them until a worker takes and completes them. The single-threaded tests set
 * the clock, tick, take, and compare the outcome with due times worked out beforehand in
 * microseconds. The two concurrency tests add real threads, because remove waits for a tick to
 * take a scheduled task out, so something must go on ticking meanwhile. Tasks must outlive both
 * their schedule and their stay in the pool.
 */
#include "core/kmpscheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

struct FakeClock
{
    std::atomic<uint64_t> now{0};
    // The scheduler gets this function with the clock's address and passes that address back,
    // hence the untyped argument.
    static uint64_t Read(void* clock) { return static_cast<FakeClock*>(clock)->now.load(); }
};

void Tick(KMpScheduler& scheduler) { KMpScheduler::schedule(0, 0, &scheduler, 0, 0); }

constexpr uint64_t kStart = 5000;
// The flags that must be clear once the scheduler has let go of a task. kClaimed and kPostedByTick
// are not among them: they belong to the hand-over, and a removed task may still wait in the pool.
constexpr uint64_t kFlagsOfTheScheduler = KMpTask::kScheduled | KMpTask::kTickHolds | KMpTask::kRemoveRequested;

// A scheduler on a fake clock with one pool that has a worker.
struct Fixture
{
    FakeClock clock;
    KMpScheduler scheduler{&FakeClock::Read, &clock};
    KMpTaskPool pool;
    Fixture() { pool.SetActiveWorkerCount(1); }

    /// Ticks at the time and answers the task handed over, after letting it be handed over again.
    KMpTask* TickAt(uint64_t time)
    {
        clock.now = time;
        Tick(scheduler);
        KMpTask* task = pool.TryTake();
        // Ends the hand-over, so that a later tick can post the task again. It is also reached
        // with null when the tick handed nothing over.
        KMpTaskPool::Complete(task);
        EXPECT_EQ(pool.TryTake(), nullptr) << "one hand-over per tick here";
        return task;
    }
};

} // namespace

TEST(KMpSchedulerTest, PeriodicTasksFireAtTheirExactDueTimes)
{
    struct Case
    {
        // The rate is a firings in b seconds, so firing n is due n * b * 1000000 / a microseconds
        // after the start, rounded down: for 30000 and 1001, firing 2 is due at 66733.3, hence
        // 66733.
        int64_t a, b;
        // The number of firings when positive; the rows with 0 and -1 go on without end.
        int32_t repeat;
        std::vector<uint64_t> offsets; // of the firings checked, from the start
        bool ends;                     // no firing after those
    };
    const Case cases[] = {
        {30, 1, 0, {0, 33333, 66666, 100000, 133333, 166666, 200000}, false},
        {1, 2, 3, {0, 2000000, 4000000}, true},
        {30000, 1001, 0, {0, 33366, 66733, 100100, 133466}, false}, // NTSC: 29.97 per second
        {25, 1, 1, {0}, true},
        {7, 3, -1, {0, 428571, 857142, 1285714}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " every " + std::to_string(c.b) + " s");
        Fixture f;
        KMpTask task(&f.pool);
        ASSERT_TRUE(f.scheduler.add(&task, kStart, c.a, c.b, c.repeat));
        for (uint64_t offset : c.offsets) {
            SCOPED_TRACE(offset);
            EXPECT_EQ(f.TickAt(kStart + offset - 1), nullptr) << "never early";
            EXPECT_EQ(f.TickAt(kStart + offset), &task);
        }
        EXPECT_EQ(task.GetFlags() & KMpTask::kScheduled, c.ends ? 0u : KMpTask::kScheduled);
        // A hundred seconds on, an endless task has many overdue firings, about 3000 at 30 a
        // second, yet the pool gets it once, as the empty second take in TickAt confirms.
        EXPECT_EQ(f.TickAt(kStart + 100000000), c.ends ? nullptr : &task);
        if (c.ends) {
            f.scheduler.remove(&task); // gone already: answers at once
            EXPECT_EQ(task.GetFlags() & kFlagsOfTheScheduler, 0u);
        }
    }
}

TEST(KMpSchedulerTest, DueTimesNeverDrift)
{
    Fixture f;
    KMpTask task(&f.pool);
    ASSERT_TRUE(f.scheduler.add(&task, kStart, 30000, 1001, 0));
    for (uint64_t n = 0; n <= 90000; ++n) {
        // Adding a rounded step of 33366 instead would lose two thirds of a microsecond per
        // firing, 60000 microseconds after 90000 of them.
        const uint64_t expected = kStart + n * 1001000000 / 30000; // the exact time, rounded down
        ASSERT_EQ(task.GetDueTime(), expected) << "firing " << n;
        ASSERT_EQ(f.TickAt(expected), &task);
    }
    EXPECT_EQ(task.GetFiringCount(), 90001);
    EXPECT_EQ(task.GetDueTime(), kStart + 3003000000 + 33366);
}

TEST(KMpSchedulerTest, HandOverNeedsAWorkerAndAFinishedTask)
{
    Fixture f;
    KMpTask task(&f.pool);
    f.pool.SetActiveWorkerCount(0);
    ASSERT_TRUE(f.scheduler.add(&task, kStart, 1, 1, 0));
    EXPECT_EQ(f.TickAt(kStart), nullptr) << "no worker: not handed over";
    EXPECT_EQ(task.GetDueTime(), kStart + 1000000) << "but put back for its next firing";
    EXPECT_EQ(task.GetFlags() & (KMpTask::kClaimed | KMpTask::kPostedByTick), 0u);

    f.pool.SetActiveWorkerCount(2);
    // The clock and the tick are used directly because TickAt would take the task and complete it,
    // and here it has to stay waiting.
    f.clock.now = kStart + 1000000;
    Tick(f.scheduler);
    EXPECT_EQ(f.pool.GetQueuedTaskCount(), 1);
    f.clock.now = kStart + 2000000;
    Tick(f.scheduler); // the worker has not finished it yet
    EXPECT_EQ(f.pool.GetQueuedTaskCount(), 1) << "a task waiting in the pool is not handed over twice";
    EXPECT_EQ(task.GetDueTime(), kStart + 3000000);
    EXPECT_EQ(f.pool.TryTake(), &task);
    EXPECT_EQ(f.pool.TryTake(), nullptr);
    KMpTaskPool::Complete(&task);
    EXPECT_EQ(f.TickAt(kStart + 3000000), &task);
    // The count is of tasks handed over so far, not of those waiting: the pool is empty by now,
    // and the two are the firings at 1 and 3 seconds.
    EXPECT_EQ(f.pool.GetQueuedTaskCount(), 2);

    KMpTask orphan; // no owner: fires into nothing, and repeats
    ASSERT_TRUE(f.scheduler.add(&orphan, kStart, 1, 1, 0));
    EXPECT_EQ(f.TickAt(kStart + 3000000), nullptr);
    // Firings at 0, 1, 2 and 3 seconds are overdue together. The first task is next due at 4
    // seconds, so it adds nothing to this tick.
    EXPECT_EQ(orphan.GetFiringCount(), 4) << "a late tick fires every firing that is due";
    EXPECT_EQ(orphan.GetDueTime(), kStart + 4000000);
}

TEST(KMpSchedulerTest, PoolsHandOutStackThenQueue)
{
    KMpTaskPool pool;
    KMpTask a(&pool), b(&pool), c(&pool), d(&pool);
    EXPECT_FALSE(a.TryPost(KMpTask::kPostedByTick, true)) << "no active worker";
    pool.SetActiveWorkerCount(1);
    EXPECT_TRUE(a.TryPost(KMpTask::kPostedByTick, false));
    EXPECT_FALSE(a.TryPost(KMpTask::kPostedByTick, false)) << "already handed over";
    EXPECT_TRUE(b.TryPost(KMpTask::kPostedByTick, false));
    EXPECT_TRUE(c.TryPost(KMpTask::kPostedByTick, true));
    EXPECT_TRUE(pool.Post(&d, true));
    // Four tasks wait but three count: the one given to Post is not included.
    EXPECT_EQ(pool.GetQueuedTaskCount(), 3);
    // Tasks posted with true are taken newest first, d before c, and ahead of those posted with
    // false, which leave in the order they came, a before b.
    const KMpTask* expected[] = {&d, &c, &a, &b, nullptr};
    for (const KMpTask* task : expected)
        EXPECT_EQ(pool.TryTake(), task);
}

TEST(KMpSchedulerTest, RefusedAdditions)
{
    Fixture f;
    KMpTask task(&f.pool);
    struct Case
    {
        int64_t a, b;
    };
    // Zero and negative rates are refused, and so is a period whose microseconds overflow:
    // INT64_MAX / 1000000 is 9223372036854, and one second more no longer fits when multiplied by
    // 1000000.
    const Case refused[] = {{0, 1}, {1, 0}, {-30, 1}, {30, -1}, {1, INT64_MAX / 1000000 + 1}};
    EXPECT_FALSE(f.scheduler.add(nullptr, kStart, 1, 1, 0));
    EXPECT_FALSE(f.scheduler.add(nullptr));
    for (const Case& c : refused) {
        SCOPED_TRACE(std::to_string(c.a) + " every " + std::to_string(c.b));
        EXPECT_FALSE(f.scheduler.add(&task, kStart, c.a, c.b, 0));
        EXPECT_EQ(task.GetFlags(), 0u);
    }
    ASSERT_TRUE(f.scheduler.add(&task, kStart, 1, 1, 0));
    EXPECT_FALSE(f.scheduler.add(&task, kStart, 2, 1, 0)) << "a task is scheduled once";
    EXPECT_FALSE(f.scheduler.add(&task));
    EXPECT_EQ(f.TickAt(kStart), &task);
    EXPECT_EQ(f.TickAt(kStart + 500000), nullptr) << "the second addition changed nothing";
}

TEST(KMpSchedulerTest, OneShotTasksFireAtTheNextTickAndMayBeAddedAgain)
{
    Fixture f;
    KMpTask task(&f.pool);
    f.clock.now = 777;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(f.scheduler.add(&task));
        EXPECT_EQ(task.GetDueTime(), 777u);
        EXPECT_EQ(f.TickAt(777), &task);
        EXPECT_EQ(task.GetFlags() & kFlagsOfTheScheduler, 0u);
    }
    f.scheduler.remove(&task); // not scheduled: returns at once
    KMpTask never(&f.pool);
    f.scheduler.remove(&never);
    EXPECT_EQ(never.GetFlags(), 0u);
}

TEST(KMpSchedulerConcurrencyTest, RemoveWaitsForTheTick)
{
    Fixture f;
    KMpTask first(&f.pool), second(&f.pool);
    ASSERT_TRUE(f.scheduler.add(&first, kStart + 1000, 1, 1, 0));
    ASSERT_TRUE(f.scheduler.add(&second, kStart + 2000, 1, 1, 0));
    f.TickAt(0);
    std::atomic<int> returned{0};
    std::thread removeFirst([&] {
        f.scheduler.remove(&first);
        ++returned;
    });
    std::thread removeSecond([&] {
        f.scheduler.remove(&second);
        ++returned;
    });
    // The two flag words are combined with AND, so the bit shows only when both removals have been
    // requested.
    while ((first.GetFlags() & second.GetFlags() & KMpTask::kRemoveRequested) == 0)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(returned.load(), 0) << "only a tick takes a task out";
    f.TickAt(0); // both come to the root in turn, due or not
    removeFirst.join();
    removeSecond.join();
    EXPECT_EQ(returned.load(), 2);
    EXPECT_EQ(first.GetFlags() & kFlagsOfTheScheduler, 0u);
    EXPECT_EQ(second.GetFlags() & kFlagsOfTheScheduler, 0u);
    EXPECT_EQ(f.TickAt(kStart + 5000000), nullptr) << "out of the heap";
}

TEST(KMpSchedulerConcurrencyTest, AddAndRemoveFromManyThreadsWhileTicking)
{
    FakeClock clock;
    KMpScheduler scheduler(&FakeClock::Read, &clock);
    KMpTaskPool pool;
    pool.SetActiveWorkerCount(1);
    std::atomic<bool> stop{false};
    std::atomic<bool> rearm{true};
    std::atomic<bool> workerIdle{false};
    std::atomic<int> refusedRearms{0};

    // Chained tasks fire once and are added again by the worker that runs them.
    std::deque<KMpTask> chained;
    for (int i = 0; i < 4; ++i)
        chained.emplace_back(&pool);
    auto isChained = [&](KMpTask* task) {
        for (KMpTask& candidate : chained)
            if (&candidate == task)
                return true;
        return false;
    };
    std::atomic<int> chainedFirings{0};

    std::thread ticker([&] {
        while (!stop) {
            clock.now += 100;
            Tick(scheduler);
            std::this_thread::yield();
        }
    });
    std::thread worker([&] {
        while (!stop) {
            KMpTask* task = pool.TryTake();
            if (!task) {
                // Becomes true after an empty take with rearm off. The worker sets it itself, so
                // by then no add of a chained task is under way or to come, and the test can
                // remove them for good.
                workerIdle = !rearm;
                std::this_thread::yield();
                continue;
            }
            // Completing comes before the add: a tick may fire the task right away, and if it were
            // still claimed the hand-over would be refused and its single firing lost.
            KMpTaskPool::Complete(task);
            if (isChained(task) && rearm) {
                ++chainedFirings;
                if (!scheduler.add(task))
                    ++refusedRearms;
            }
        }
    });
    for (KMpTask& task : chained)
        ASSERT_TRUE(scheduler.add(&task));

    constexpr int kThreads = 4;
    constexpr int kTasksPerThread = 8;
    constexpr int kRounds = 100;
    std::atomic<int> unclean{0};
    std::atomic<int> producersDone{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            std::deque<KMpTask> tasks;
            for (int i = 0; i < kTasksPerThread; ++i)
                tasks.emplace_back(&pool);
            for (int round = 0; round < kRounds; ++round) {
                for (int i = 0; i < kTasksPerThread; ++i) {
                    // Half the additions are periodic, 1000 a second, starting 0 to 350
                    // microseconds ahead, which is up to four ticks of 100. The last argument
                    // takes the values -1, 0 and 1, so endless and single firings mix.
                    if ((i + round + t) % 2 == 0)
                        scheduler.add(&tasks[i], clock.now + 50 * i, 1000, 1, (i % 3) - 1);
                    else
                        scheduler.add(&tasks[i]);
                }
                for (KMpTask& task : tasks) {
                    scheduler.remove(&task);
                    if (task.GetFlags() & kFlagsOfTheScheduler)
                        ++unclean;
                }
            }
            ++producersDone;
            // A task may still wait in the pool: it outlives the worker.
            while (!release)
                std::this_thread::yield();
        });

    while (chainedFirings < 200)
        std::this_thread::yield();
    rearm = false;
    while (!workerIdle)
        std::this_thread::yield();
    for (KMpTask& task : chained) {
        scheduler.remove(&task);
        EXPECT_EQ(task.GetFlags() & kFlagsOfTheScheduler, 0u);
    }
    // Producers need ticks to get out of remove, so the ticker is stopped only once they have
    // finished their rounds.
    while (producersDone < kThreads)
        std::this_thread::yield();
    stop = true;
    ticker.join();
    worker.join();
    release = true;
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(unclean.load(), 0) << "after remove the scheduler lets go of the task";
    EXPECT_EQ(refusedRearms.load(), 0) << "a worker may add a task again as soon as it runs it";
}
