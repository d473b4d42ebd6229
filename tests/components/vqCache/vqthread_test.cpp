/*
 * Exercises threads, semaphores, mutexes and locks on real threads, and signals on the calling
 * thread alone. Callbacks and entry functions record what ran into vectors, counters or semaphores
 * owned by the test body, and the test compares that record with the expected order or count.
 * Those objects are reached by reference or pointer, so they have to outlive the thread or
 * emission that uses them. Cross-thread results are read after a Wait, a join or a semaphore
 * handover, except where a test checks that a blocked thread has not got through yet.
 */
#include "components/vqCache/vqthread.h"

#include "components/vqCache/vqsignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;
using vqRTB::Connection;
using vqRTB::SignalBase;
using vqRTB::SignalClient;
using vqThread::Mutex;
using vqThread::MutexLock;
using vqThread::Semaphore;
using vqThread::Thread;

namespace {

// Notes its number and the thread it ran on.
class Note : public vqRTB::SignalFunction
{
public:
    // Both vectors are kept by reference and written without a lock, so read them only once the
    // emitting thread has been waited for.
    Note(std::vector<int>& order, std::vector<std::thread::id>& threads, int number)
        : mOrder(order), mThreads(threads), mNumber(number)
    {
    }
    void Call(SignalClient*) override
    {
        mOrder.push_back(mNumber);
        mThreads.push_back(std::this_thread::get_id());
    }

private:
    std::vector<int>& mOrder;
    std::vector<std::thread::id>& mThreads;
    int mNumber;
};

// A callback that does something to its own signal while the signal is emitted.
class Meddler : public vqRTB::SignalFunction
{
public:
    Meddler(std::vector<int>& order, int number) : mOrder(order), mNumber(number) {}
    void Call(SignalClient*) override
    {
        // The number is recorded before the action runs, because the action may disconnect this
        // very callback.
        mOrder.push_back(mNumber);
        // Calling an empty std::function throws, so a callback without an action only records its
        // number.
        if (mAction)
            mAction();
    }
    // Set after connecting, since the actions need the Connection pointers that connecting
    // returns.
    std::function<void()> mAction;

private:
    std::vector<int>& mOrder;
    int mNumber;
};

struct Counter
{
    void Bump(SignalClient*) { ++count; }
    int count = 0;
};

// Thread entry function. The argument must point to a semaphore that lives until the post is done.
void PostTo(void* semaphore) { static_cast<Semaphore*>(semaphore)->Post(); }

} // namespace

TEST(VqThreadConcurrency, WaitingForAThreadThatIsNotStartedIsRefused)
{
    std::atomic<int> runs{0};
    // The lambda captures nothing, so it converts to a plain function pointer; the counter reaches
    // it only through the argument, which hides the outer name.
    Thread thread([](void* runs) { ++*static_cast<std::atomic<int>*>(runs); }, &runs);
    vqUtil::Error waited = thread.Wait();
    EXPECT_EQ(waited.Code(), 2);
    EXPECT_STREQ(waited.Message(), "cannot wait for a stopped thread");
    ASSERT_EQ(thread.Start().Code(), 0);
    EXPECT_EQ(thread.Wait().Code(), 0);
    EXPECT_EQ(thread.Wait().Code(), 2) << "a second wait finds it stopped";
    ASSERT_EQ(thread.Start().Code(), 0) << "a thread with an entry function starts again";
    EXPECT_EQ(thread.Wait().Code(), 0);
    // Two successful starts, each followed by a successful wait, so both increments are complete
    // by now.
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(vqThread::ThreadsUsed());
}

TEST(VqThreadConcurrency, CallbacksRunInConnectionOrderOnTheNewThread)
{
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    Thread thread;
    ASSERT_NE(thread.GetSignal(), nullptr);
    for (int number = 1; number <= 3; ++number)
        vqRTB::ConnectFunction(thread.GetSignal(), new Note(order, threads, number));
    // Callbacks have to be connected before this call, because GetSignal returns null afterwards.
    ASSERT_EQ(thread.Start().Code(), 0);
    EXPECT_EQ(thread.GetSignal(), nullptr) << "the started thread took the signal";
    ASSERT_EQ(thread.Wait().Code(), 0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(threads.size(), 3u);
    for (const std::thread::id& id : threads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(threads[0], threads[2]);
}

TEST(VqThreadConcurrency, ADestroyedThreadRunsToItsEndOnItsOwn)
{
    Semaphore done(0);
    {
        Thread thread(PostTo, nullptr);
        // Replaces the null given to the constructor before the thread starts; PostTo would
        // otherwise post through a null pointer.
        thread.SetArgument(&done);
        ASSERT_EQ(thread.Start().Code(), 0);
    }
    // The thread object is gone, so the semaphore is the only sign that the body ran. Waiting also
    // keeps the semaphore in scope until the post has come.
    EXPECT_EQ(done.Wait(), 0);
    EXPECT_TRUE(Thread::StartDetached(PostTo, &done));
    EXPECT_EQ(done.Wait(), 0);
}

// The thread object goes while its thread still waits: the thread runs on and ends by itself,
// and a thread started again before a wait leaves the first one running too.
TEST(VqThreadConcurrency, ThreadObjectsLetGoWithoutWaiting)
{
    // Holds both threads inside their body until the test posts, so the thread object is certain
    // to go first.
    Semaphore release(0);
    Semaphore done(0);
    struct Pair
    {
        Semaphore* release;
        Semaphore* done;
    } pair{&release, &done};
    // Captures nothing so that it can serve as an entry function; both semaphores come in through
    // the Pair.
    const auto body = [](void* argument) {
        Pair* p = static_cast<Pair*>(argument);
        p->release->Wait();
        p->done->Post();
    };
    {
        Thread thread(body, &pair);
        ASSERT_EQ(thread.Start().Code(), 0);
        // Started again with no wait between, so two threads now share the same Pair.
        ASSERT_EQ(thread.Start().Code(), 0);
    }
    // Neither thread can have posted yet, because the count of the release semaphore is still
    // zero.
    EXPECT_FALSE(done.TryWait()) << "nothing was waited for";
    // One post per thread: a single one would leave the second thread blocked and the second wait
    // below hanging.
    release.Post();
    release.Post();
    // Both ends are collected before the Pair and its semaphores leave scope, as the threads still
    // point to them.
    EXPECT_EQ(done.Wait(), 0);
    EXPECT_EQ(done.Wait(), 0);
}

TEST(VqThreadConcurrency, AThreadCannotWaitForItself)
{
    struct Self
    {
        Thread* thread = nullptr;
        vqUtil::Error result;
        Semaphore started; // the thread object is the new thread's only once Start returned
        Semaphore done;
    } self;
    Thread thread(
        [](void* argument) {
            Self* s = static_cast<Self*>(argument);
            s->started.Wait();
            s->result = s->thread->Wait();
            s->done.Post();
        },
        &self);
    self.thread = &thread;
    ASSERT_EQ(thread.Start().Code(), 0);
    self.started.Post();
    // The end is awaited through the semaphore, so that the self wait is the first Wait on the
    // object and the last check sees the state it left.
    self.done.Wait();
    EXPECT_EQ(self.result.Code(), 1);
    // Searching backwards from position 0 can match only at the start, so this compares the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(std::string(self.result.Message()).rfind("WaitForSingleObject() failed: ", 0), 0u);
    EXPECT_EQ(thread.Wait().Code(), 2) << "it counts as stopped";
}

TEST(VqThreadConcurrency, SemaphoresCountAndTryWaitNeverBlocks)
{
    // The count goes 0, then 1 after the post, then 0 again after the successful TryWait, so the
    // last attempt fails.
    Semaphore semaphore(0);
    EXPECT_FALSE(semaphore.TryWait());
    EXPECT_TRUE(semaphore.Post());
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_FALSE(semaphore.TryWait());
    Semaphore two(2);
    EXPECT_TRUE(two.TryWait());
    EXPECT_TRUE(two.TryWait());
    EXPECT_FALSE(two.TryWait());
    EXPECT_EQ(Semaphore::MaxCount(), 0x7FFFFFFF);
    EXPECT_THROW(Semaphore(-1), vqUtil::Error);

    Semaphore handOver(0);
    std::thread poster([&] { handOver.Post(); });
    // Returns 0 whether the post comes before or after the wait begins, because a post is counted.
    EXPECT_EQ(handOver.Wait(), 0);
    poster.join();
}

TEST(VqThreadConcurrency, TheMutexIsRecursiveAndOnlyItsOwnerUnlocksIt)
{
    Mutex mutex;
    // Locked twice by this thread, so it takes two unlocks below before a third one is refused.
    EXPECT_EQ(mutex.Lock(), 0);
    EXPECT_EQ(mutex.Lock(), 0);
    // Starts as true so that only a refused Unlock can make it false. The join ends the other
    // thread before the value is read.
    bool otherUnlocked = true;
    std::thread([&] { otherUnlocked = mutex.Unlock(); }).join();
    EXPECT_FALSE(otherUnlocked);
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.Unlock()) << "no longer held";

    std::atomic<bool> entered{false};
    mutex.Lock();
    std::thread waiter([&] {
        mutex.Lock();
        entered = true;
        mutex.Unlock();
    });
    // Gives the waiter time to reach Lock. If it is scheduled late the check still passes, as the
    // flag is then false anyway.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered);
    // Must come before the join: the waiter cannot finish while this thread holds the mutex.
    mutex.Unlock();
    waiter.join();
    EXPECT_TRUE(entered);
}

TEST(VqThreadConcurrency, ALockReleasesOnDestructionOnlyWhenAskedTo)
{
    Mutex mutex;
    {
        // With false the destructor leaves the mutex locked, which the successful Unlock after the
        // block shows.
        MutexLock lock(mutex, false);
        EXPECT_EQ(lock.Acquire(), 0);
    }
    EXPECT_TRUE(mutex.Unlock()) << "the lock was kept past the holder's end";
    {
        MutexLock lock(&mutex, true);
        lock.Acquire();
        EXPECT_TRUE(lock.Release());
        EXPECT_FALSE(lock.Release()) << "already released";
        // Acquired once more so that the destructor has a lock to release.
        lock.Acquire();
    }
    EXPECT_FALSE(mutex.Unlock()) << "the holder released it";
}

// ---------------------------------------------------------------------------------------------

TEST(VqSignalTest, ConnectionsAreCalledInOrderAndCanBeFoundAndCounted)
{
    SignalBase signal;
    Counter counter;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    Connection* first = vqRTB::ConnectFunction(&signal, new Note(order, threads, 1));
    Connection* bound = vqRTB::Connect(&signal, &counter, &Counter::Bump);
    vqRTB::ConnectFunction(&signal, new Note(order, threads, 3));
    EXPECT_EQ(vqRTB::ConnectFunction(&signal, nullptr), nullptr);
    EXPECT_EQ(vqRTB::CountConnections(&signal), 3);
    EXPECT_EQ(vqRTB::FindObject(&signal, &counter), bound);
    EXPECT_EQ(vqRTB::FindFunction(&signal, first->mFunction), first);
    signal.Emit(nullptr);
    // There is no 2, because the middle connection is the bound counter, which is checked through
    // its own count.
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    EXPECT_EQ(counter.count, 1);

    vqRTB::DisconnectObject(&signal, &counter);
    EXPECT_EQ(vqRTB::FindObject(&signal, &counter), nullptr);
    vqRTB::Disconnect(&signal, first);
    EXPECT_EQ(vqRTB::CountConnections(&signal), 1);
    SignalBase other;
    // The first connection left in the signal is Note 3, and it is passed with a signal it does
    // not belong to.
    vqRTB::Disconnect(&other, signal.mFirst);
    EXPECT_EQ(vqRTB::CountConnections(&signal), 1) << "a connection of another signal is left alone";
    vqRTB::DisconnectAll(&signal);
    EXPECT_FALSE(vqRTB::HasConnections(&signal));
}

TEST(VqSignalTest, CallbacksMayDisconnectWhileTheSignalIsEmitted)
{
    SignalBase signal;
    std::vector<int> order;
    Meddler* one = new Meddler(order, 1);
    Meddler* two = new Meddler(order, 2);
    Connection* c1 = vqRTB::ConnectFunction(&signal, one);
    Connection* c2 = vqRTB::ConnectFunction(&signal, two);
    Connection* c3 = vqRTB::ConnectFunction(&signal, new Meddler(order, 3));
    one->mAction = [&] { vqRTB::Disconnect(&signal, c1); }; // itself, while it is being called
    two->mAction = [&] { vqRTB::Disconnect(&signal, c3); }; // the one after it
    signal.Emit(nullptr);
    // Callback 3 is missing because 2 disconnected it before its turn, while 1 removing itself did
    // not stop the walk from reaching 2.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(vqRTB::CountConnections(&signal), 1);
    EXPECT_EQ(signal.mFirst, c2);

    // Only callback 2 is left, so it empties the list it is being called from.
    two->mAction = [&] { vqRTB::DisconnectAll(&signal); };
    order.clear();
    signal.Emit(nullptr);
    EXPECT_EQ(order, (std::vector<int>{2}));
    EXPECT_EQ(signal.mFirst, nullptr);
}

TEST(VqSignalTest, TrackedConnectionsGoWithTheirClient)
{
    SignalBase signal;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    {
        SignalClient client;
        // Puts a connection in the signal and another in the client's own list, so either side can
        // take down the pair.
        vqRTB::ConnectTracked(&signal, new Note(order, threads, 1), &client);
        vqRTB::ConnectFunction(&signal, new Note(order, threads, 2));
        EXPECT_EQ(vqRTB::CountConnections(&client.mClientList), 1);
        signal.Emit(nullptr);
    }
    EXPECT_EQ(vqRTB::CountConnections(&signal), 1);
    signal.Emit(nullptr);
    // The first emission gives 1 and 2. The client's end then removes Note 1, so the second adds
    // only another 2.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));

    SignalClient client;
    Connection* tracked = vqRTB::ConnectTracked(&signal, new Note(order, threads, 3), &client);
    vqRTB::Disconnect(&signal, tracked);
    EXPECT_FALSE(vqRTB::HasConnections(&client.mClientList)) << "its tracking connection went with it";
}
