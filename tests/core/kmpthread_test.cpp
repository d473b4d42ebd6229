/*
 * Checks threads from both sides: a Job runs in the started thread and records what it saw, while
 * the test drives the KMpThread object and compares its answers. The Job's mutex and condition
 * variable keep the two in step, so a test can hold a thread inside its function, try calls on it
 * and then let it finish. States are compared as plain numbers: 0 while the thread is held or
 * running, 2 once its function has returned, 4 when the object has no thread left to act on.
 */
#include "core/kmpthread.h"

#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace zelsdk_2012_0;

namespace {

// What a started thread does: records that it ran and who it is, then waits until the
// test lets it finish.
struct Job
{
    std::mutex mutex;
    std::condition_variable changed;
    int runs = 0;
    // True lets the job run straight through; tests that need a running thread set it to false
    // before they start the thread, when no lock is needed yet.
    bool mayFinish = true;
    bool finished = false;
    KMpThread* self = nullptr;

    static void Run(void* argument)
    {
        Job& job = *static_cast<Job*>(argument);
        std::unique_lock<std::mutex> lock(job.mutex);
        ++job.runs;
        job.self = kMpSelf();
        job.changed.notify_all();
        // The wait gives up the mutex, so the test can call Runs or LetFinish while the job is
        // held here.
        job.changed.wait(lock, [&] { return job.mayFinish; });
        job.finished = true;
        // Notified with the mutex still held, so a waiter cannot see finished and go on to destroy
        // the Job before this call is over.
        job.changed.notify_all();
    }

    void WaitUntilRunning()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return runs > 0; });
    }
    void WaitUntilFinished()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return finished; });
    }
    void LetFinish()
    {
        std::lock_guard<std::mutex> lock(mutex);
        mayFinish = true;
        changed.notify_all();
    }
    int Runs()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return runs;
    }
};

void Nothing(void*) {}

} // namespace

TEST(KMpThreadConcurrency, StatesOfAStartedThread)
{
    Job job;
    KMpThread thread(&Job::Run, &job);
    ASSERT_TRUE(thread.join());
    EXPECT_EQ(job.Runs(), 1);
    EXPECT_EQ(job.self, &thread);
    EXPECT_EQ(thread.state(), 2); // its function returned
    EXPECT_TRUE(thread.kill());   // only closes the handle of an ended thread
    EXPECT_EQ(thread.state(), 4);
    EXPECT_FALSE(thread.join());
    EXPECT_FALSE(thread.kill());
    EXPECT_FALSE(thread.resume());
}

TEST(KMpThreadConcurrency, SuspendedThreadRunsOnlyAfterResume)
{
    Job job;
    KMpThread thread(&Job::Run, &job, true);
    EXPECT_EQ(thread.state(), 0);
    // Holds are counted: the thread starts with one, this makes two, and the first resume leaves
    // one, so the job has not run after the sleep.
    EXPECT_TRUE(thread.suspend()); // a second hold
    EXPECT_TRUE(thread.resume());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(job.Runs(), 0);
    EXPECT_TRUE(thread.resume());
    job.WaitUntilRunning();
    ASSERT_TRUE(thread.join());
    EXPECT_EQ(job.Runs(), 1);
    EXPECT_FALSE(thread.suspend()); // a thread that ran cannot be held again
}

TEST(KMpThreadConcurrency, KillLeavesARunningThreadRunning)
{
    Job job;
    job.mayFinish = false;
    KMpThread thread(&Job::Run, &job);
    job.WaitUntilRunning();
    EXPECT_FALSE(thread.kill());
    EXPECT_EQ(thread.state(), 0);
    EXPECT_FALSE(thread.suspend());
    job.LetFinish();
    EXPECT_TRUE(thread.join()); // the handle was kept
    EXPECT_EQ(thread.state(), 2);
    EXPECT_TRUE(thread.kill());
    EXPECT_EQ(thread.state(), 4);
}

TEST(KMpThreadConcurrency, KillReleasesAHeldThreadWithoutRunningIt)
{
    Job job;
    {
        KMpThread thread(&Job::Run, &job, true);
        EXPECT_TRUE(thread.kill());
        EXPECT_EQ(thread.state(), 4);
        // This one is left to its destructor, which must also release the held thread without
        // running it; the inner scope ends both objects before the runs are counted.
        KMpThread destroyedHeld(&Job::Run, &job, true);
    }
    EXPECT_EQ(job.Runs(), 0);
}

TEST(KMpThreadConcurrency, DestroyedObjectLeavesItsThreadToFinish)
{
    Job job;
    job.mayFinish = false;
    auto thread = std::make_unique<KMpThread>(&Job::Run, &job);
    job.WaitUntilRunning();
    thread.reset();
    job.LetFinish();
    // With the object gone there is nothing to join, so the Job itself tells when the thread is
    // done with it.
    job.WaitUntilFinished();
    EXPECT_EQ(job.Runs(), 1);
}

TEST(KMpThreadConcurrency, SelfObjects)
{
    // A thread that no KMpThread started gets one of its own, kept for its lifetime.
    KMpThread* first = nullptr;
    KMpThread* again = nullptr;
    int state = -1;
    std::thread plain([&] {
        first = kMpSelf();
        again = kMpSelf();
        state = first ? first->state() : -1;
    });
    plain.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(state, 0);
    EXPECT_NE(kMpSelf(), first);

    // A wrapper of the calling thread becomes its self object while it lives.
    KMpThread* implicitSelf = kMpSelf();
    {
        KMpThread wrapper;
        EXPECT_EQ(kMpSelf(), &wrapper);
        EXPECT_EQ(wrapper.state(), 0);
        EXPECT_FALSE(wrapper.join()); // would wait for itself
    }
    EXPECT_EQ(kMpSelf(), implicitSelf);
}

TEST(KMpThreadConcurrency, WrapperOfAnotherThread)
{
    Job job;
    job.mayFinish = false;
    std::unique_ptr<KMpThread> wrapper;
    std::mutex mutex;
    std::condition_variable made;
    std::thread plain([&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The wrapper stands for the thread that constructs it, so it has to be made in here
            // and not in the test's thread.
            wrapper = std::make_unique<KMpThread>();
        }
        made.notify_all();
        Job::Run(&job);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        made.wait(lock, [&] { return wrapper != nullptr; });
    }
    job.WaitUntilRunning();
    EXPECT_EQ(wrapper->state(), 0);
    // Set to another value than the one expected, so a getPriority that wrote nothing would fail
    // the comparison.
    KMpPriority priority = eMpPriorityHighest;
    EXPECT_TRUE(wrapper->prioritize(eMpPriorityBelowNormal));
    EXPECT_TRUE(wrapper->getPriority(priority));
    EXPECT_EQ(priority, eMpPriorityBelowNormal);
    job.LetFinish();
    EXPECT_TRUE(wrapper->join()); // returns once the wrapped thread ended
    EXPECT_EQ(wrapper->state(), 4);
    EXPECT_FALSE(wrapper->prioritize(eMpPriorityNormal)); // its id may name another thread now
    // Waiting through the wrapper does not join the std::thread, and destroying one that is still
    // joinable ends the program.
    plain.join();
}

TEST(KMpThreadConcurrency, PriorityAndAffinity)
{
    Job job;
    job.mayFinish = false;
    KMpThread thread(&Job::Run, &job, eMpPriorityLowest, 0, false);
    job.WaitUntilRunning();

    KMpPriority priority = eMpPriorityNormal;
    ASSERT_TRUE(thread.getPriority(priority));
    EXPECT_EQ(priority, eMpPriorityLowest);
    EXPECT_FALSE(thread.prioritize(static_cast<KMpPriority>(4)));
    EXPECT_FALSE(thread.prioritize(static_cast<KMpPriority>(-4)));
    ASSERT_TRUE(thread.getPriority(priority));
    EXPECT_EQ(priority, eMpPriorityLowest);
    EXPECT_TRUE(thread.prioritize(eMpPriorityIdle));
    ASSERT_TRUE(thread.getPriority(priority));
    EXPECT_EQ(priority, eMpPriorityIdle);
    // Raising may be refused without privileges; when it is granted it reads back.
    if (thread.prioritize(eMpPriorityHighest)) {
        ASSERT_TRUE(thread.getPriority(priority));
        EXPECT_EQ(priority, eMpPriorityHighest);
    }

    const uint64_t process = platform::ProcessAffinityMask();
    EXPECT_TRUE(thread.affinity(0)); // the processors the process may use
    // Picks the lowest processor of the mask: 12 is binary 1100, its complement plus one ends in
    // 0100, and the two together leave 0100, which is 4.
    EXPECT_TRUE(thread.affinity(process & (~process + 1)));

    job.LetFinish();
    ASSERT_TRUE(thread.join());
    EXPECT_FALSE(thread.prioritize(eMpPriorityNormal));
    EXPECT_FALSE(thread.getPriority(priority));
    EXPECT_FALSE(thread.affinity(0));
    thread.kill();
    EXPECT_FALSE(thread.affinity(0)); // no thread
}

TEST(KMpThreadConcurrency, NoFunctionNoThread)
{
    KMpThread thread(nullptr, nullptr);
    EXPECT_EQ(thread.state(), 4);
    EXPECT_FALSE(thread.join());
    KMpThread quick(&Nothing, nullptr);
    EXPECT_TRUE(quick.join());
}
