/*
 * Checks how events get their type ids and how emitters deliver them to the handlers that
 * listeners bind. A template makes as many distinct event types as needed, and listeners write
 * each call to a shared log, so a test compares the exact order of calls as strings. The tests
 * cover binding and unbinding, either side being destroyed, changes made by a handler in
 * mid-delivery, and use from several threads. Ids last for the whole process, so tests that need a
 * particular id state use numbers of their own, a fresh process or ForceTypeId.
 */
#include "object/kzelevents.h"

#include "support/scopedallocationhooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;
using namespace zelsdk_2012_0::kzelevents;

namespace {

// Each N gives a separate event type with its own name and so its own id, which lets a test pick a
// number that others have not touched.
template <int N>
class NumberedEvent : public KZelEvent<NumberedEvent<N>>
{
public:
    explicit NumberedEvent(int value = 0) : mValue(value) {}
    static const char* ZelEventName()
    {
        // Static so that the returned pointer stays valid after the call. The language also
        // guarantees that it is initialised once, even when several threads ask for the name
        // together.
        static const std::string name = "NumberedEvent" + std::to_string(N);
        return name.c_str();
    }
    const char* GetEventName() const override { return ZelEventName(); }
    int mValue;
};

typedef NumberedEvent<1> EventA;
typedef NumberedEvent<2> EventB;

// Keeps the order in which handlers were called, across listeners.
std::vector<std::string>* gCalls = nullptr;

// Logs each call as listener name, letter and event value: a listener "L" that receives EventA(1)
// through OnA adds "L:A1".
class Recorder : public KZelListener
{
public:
    explicit Recorder(std::string name) : mName(std::move(name)) {}
    void OnA(const EventA* event) { Note("A" + std::to_string(event->mValue)); }
    // The lower-case letter tells this handler from OnA when both are bound for the same event.
    void OnAToo(const EventA* event) { Note("a" + std::to_string(event->mValue)); }
    void OnB(const EventB* event) { Note("B" + std::to_string(event->mValue)); }
    void OnAThenAct(const EventA* event)
    {
        // Logged before the action runs, because the action may destroy this listener; no member
        // is used after it returns.
        Note("A" + std::to_string(event->mValue));
        if (mAction)
            (*mAction)();
    }

    // Kept outside the listener, which the action may destroy.
    std::function<void()>* mAction = nullptr;

private:
    void Note(const std::string& what)
    {
        // The log exists only while an EventsTest is running, so a recorder used elsewhere stays
        // silent.
        if (gCalls)
            gCalls->push_back(mName + ":" + what);
    }
    std::string mName;
};

class EventsTest : public ::testing::Test
{
protected:
    void SetUp() override { gCalls = &mCalls; }
    void TearDown() override { gCalls = nullptr; }
    // Hands over the log and leaves it empty, so each check sees only the calls made since the one
    // before.
    std::vector<std::string> Take() { return std::exchange(mCalls, {}); }

    std::vector<std::string> mCalls;
};

TEST(EventTypeIds, AreHandedOutFromTwoInTheOrderNamesAreFirstAskedFor)
{
    // A fresh process, so that no other test has asked for an id yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test program again for the child, so its id registry starts
    // empty. The && chain fixes the order of asking: 10 gets 2, 11 gets 3, 10 keeps 2 and 12 gets
    // 4. The result travels as the exit code, which the parent compares with 0.
    EXPECT_EXIT(
        {
            const bool fresh = NumberedEvent<10>::GetStaticTypeId() == 2 && NumberedEvent<11>(0).GetTypeId() == 3 &&
                               NumberedEvent<10>::GetStaticTypeId() == 2 && NumberedEvent<12>::GetStaticTypeId() == 4;
            std::exit(fresh ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EventTypeIds, ForcedIdHoldsAndZeroAsksTheNameAgain)
{
    const int id = NumberedEvent<20>::GetStaticTypeId();
    EXPECT_GE(id, 2);
    EXPECT_NE(NumberedEvent<21>::GetStaticTypeId(), id);
    // A forced id is used at once for the static and the instance query. Forcing 0 drops it, and
    // the next query goes back to the registry by name, which still has the first id.
    NumberedEvent<20>::ForceTypeId(1000);
    EXPECT_EQ(NumberedEvent<20>().GetTypeId(), 1000);
    NumberedEvent<20>::ForceTypeId(0);
    EXPECT_EQ(NumberedEvent<20>::GetStaticTypeId(), id) << "the registry keeps the name's id";
}

// Ids are the process's for good: naming a type takes no block from the allocation hooks,
// which the next generation of managers may replace.
TEST(EventTypeIds, NamingATypeTakesNothingFromTheAllocationHooks)
{
    // Counts the hook calls from here on, so the two queries below are covered.
    zeltest::ScopedAllocationHooks hooks;
    EXPECT_GE(NumberedEvent<30>::GetStaticTypeId(), 2);
    // Makes the next query go through the name again, even if this type was given an id earlier in
    // the process.
    NumberedEvent<31>::ForceTypeId(0);
    EXPECT_GE(NumberedEvent<31>(0).GetTypeId(), 2);
    EXPECT_EQ(hooks.MallocCalls() + hooks.ReallocCalls(), 0);
}

TEST_F(EventsTest, HandlersRunInBindOrderAndOnlyForTheirType)
{
    KZelEmitter emitter;
    Recorder first("1"), second("2");
    // The binds below arrive as 1:A, 2:B, 2:A, 1:a, 1:A. An EventA skips 2:B and runs the other
    // four in that order, not grouped by listener. The same method bound twice is called twice.
    ASSERT_NE(first.Bind(emitter, &Recorder::OnA), nullptr);
    second.Bind(emitter, &Recorder::OnB);
    second.Bind(emitter, &Recorder::OnA);
    first.Bind(emitter, &Recorder::OnAToo);
    first.Bind(emitter, &Recorder::OnA);

    emitter.Emit(EventA(7));
    EXPECT_EQ(Take(), (std::vector<std::string>{"1:A7", "2:A7", "1:a7", "1:A7"}));
    emitter.Emit(EventB(8));
    EXPECT_EQ(Take(), (std::vector<std::string>{"2:B8"}));

    KZelEmitter quiet;
    quiet.Emit(EventA(1));
    EXPECT_TRUE(Take().empty());
}

TEST_F(EventsTest, EmitterNobodyListensToAllocatesNothing)
{
    KZelEmitter emitter;
    // Installed after the emitter is built, so only the emission is counted.
    zeltest::ScopedAllocationHooks hooks;
    emitter.Emit(EventA(1));
    EXPECT_EQ(hooks.MallocCalls(), 0);
}

TEST_F(EventsTest, FailedHandlerAllocationBindsNothing)
{
    KZelEmitter emitter;
    Recorder listener("L");
    {
        // Makes the handler's allocation fail. The inner scope removes the hooks before the
        // emission, which then shows that the failed bind left nothing behind.
        zeltest::ScopedAllocationHooks hooks(0);
        EXPECT_EQ(listener.Bind(emitter, &Recorder::OnA), nullptr);
    }
    emitter.Emit(EventA(1));
    EXPECT_TRUE(Take().empty());
}

TEST_F(EventsTest, DestroyingEitherSideUnlinksTheOther)
{
    // Held by pointers so that the test chooses which side goes first. The listener is bound to
    // two emitters, and losing one must leave its handler on the other working.
    auto listener = std::make_unique<Recorder>("L");
    auto emitter = std::make_unique<KZelEmitter>();
    KZelEmitter other;
    listener->Bind(*emitter, &Recorder::OnA);
    listener->Bind(other, &Recorder::OnA);

    emitter.reset();
    other.Emit(EventA(1));
    EXPECT_EQ(Take(), (std::vector<std::string>{"L:A1"}));

    listener.reset(); // must not touch the destroyed emitter's handler
    other.Emit(EventA(2));
    EXPECT_TRUE(Take().empty());
}

TEST_F(EventsTest, RemoveListenerTakesOnlyItsOwnHandlers)
{
    KZelEmitter emitter, other;
    Recorder listener("L");
    KZelEventHandler* mine = listener.Bind(emitter, &Recorder::OnA);
    KZelEventHandler* elsewhere = listener.Bind(other, &Recorder::OnA);

    // The handler belongs to the other emitter, so this call changes nothing and the handler is
    // still called there.
    emitter.RemoveListener(*elsewhere);
    other.Emit(EventA(1));
    EXPECT_EQ(Take(), (std::vector<std::string>{"L:A1"}));

    emitter.RemoveListener(*mine);
    emitter.Emit(EventA(2));
    EXPECT_TRUE(Take().empty());
    listener.Unbind(mine); // already gone: nothing
    // Unbinding from the listener's side has the same effect as RemoveListener on the emitter: the
    // event no longer arrives.
    listener.Unbind(elsewhere);
    other.Emit(EventA(3));
    EXPECT_TRUE(Take().empty());
}

/// Counts the events of one type it is bound for.
template <int N>
class TypeCounter : public KZelListener
{
public:
    void On(const NumberedEvent<N>*)
    {
        ++mCount;
        if (mAction)
            mAction();
    }
    int mCount = 0;
    std::function<void()> mAction;
};

TEST_F(EventsTest, AnEventReachesItsHandlersWhateverWasBoundBeforeOrIdsWereForced)
{
    // An emitter skips an event that none of its handlers can take; each case checks that the
    // event's own handler is never skipped.
    struct Case
    {
        const char* mWhat;
        std::function<void(KZelEmitter&, Recorder&)> mBefore; // after the A handler is bound
    };
    const Case cases[] = {
        {"nothing else", [](KZelEmitter&, Recorder&) {}},
        {"another type's handler bound first", [](KZelEmitter& e, Recorder& r) { r.Bind(e, &Recorder::OnB); }},
        {"a type sharing the id's bit",
         [](KZelEmitter& e, Recorder&) {
             // Static because the listener must stay bound after this lambda returns; a local one
             // would be unlinked on leaving it.
             static TypeCounter<52> other;
             // Adding 64 keeps the remainder modulo 64: an id of 2 becomes 66, and both leave 2.
             // The ids differ but share a bit, so the emitter must still tell the two types apart.
             NumberedEvent<52>::ForceTypeId(EventA::GetStaticTypeId() + 64);
             other.Bind(e, &TypeCounter<52>::On);
             e.Emit(NumberedEvent<52>());
             NumberedEvent<52>::ForceTypeId(0);
         }},
        {"the event's id forced after binding",
         [](KZelEmitter&, Recorder&) {
             // An id whose bit no bound handler's id has.
             const int a = EventA::GetStaticTypeId();
             const int b = EventB::GetStaticTypeId();
             // Takes the next id unless its bit is that of EventB, whose handler is bound in each
             // case. With a = 2 and b = 3, a + 1 would share b's bit, so 4 is used; with b = 5 it
             // would be 3.
             const int forced = (a + 1) % 64 == b % 64 ? a + 2 : a + 1;
             EventA::ForceTypeId(forced);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        KZelEmitter emitter;
        Recorder listener("L");
        Recorder late("M");
        // Gives the emitter a handler that cannot take EventA, so the first emission is one it may
        // skip. That skip must not carry over once a handler for EventA is bound.
        late.Bind(emitter, &Recorder::OnB);
        emitter.Emit(EventA(1)); // nobody takes it yet
        listener.Bind(emitter, &Recorder::OnA);
        c.mBefore(emitter, listener);
        emitter.Emit(EventA(2));
        // Returns EventA to its registered id, so the last emission also checks delivery after the
        // id changes back, and the next case starts clean.
        EventA::ForceTypeId(0);
        emitter.Emit(EventA(3));
        EXPECT_EQ(Take(), (std::vector<std::string>{"L:A2", "L:A3"}));
    }
}

TEST_F(EventsTest, AHandlerBoundDuringAnotherTypesDeliveryTakesTheNextEvent)
{
    KZelEmitter emitter;
    Recorder listener("L");
    TypeCounter<53> binder;
    // Binds from inside a delivery, while the emitter is busy with a different event type.
    binder.mAction = [&] { listener.Bind(emitter, &Recorder::OnA); };
    binder.Bind(emitter, &TypeCounter<53>::On);
    emitter.Emit(EventA(1)); // nobody takes it yet
    emitter.Emit(NumberedEvent<53>());
    binder.mAction = nullptr;
    emitter.Emit(EventA(2));
    // One call shows that neither EventA reached the handler of the other type.
    EXPECT_EQ(binder.mCount, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"L:A2"}));
}

// Changes made by a handler while an event is delivered.
struct DeliveryCase
{
    // Selects the action in the test body and also names the test instance, so it must be unique
    // and made of letters, digits or underscores.
    const char* mName;
    std::vector<std::string> mFirst;  // calls of the first emission
    std::vector<std::string> mSecond; // calls of a second emission
};

class ChangesDuringDelivery : public EventsTest, public ::testing::WithParamInterface<DeliveryCase>
{
};

// Three handlers are bound in the order P, X, N, and X acts in the middle of the delivery. Each
// case can then show the effect on a handler already called, on the one running and on one still
// to come.
TEST_P(ChangesDuringDelivery, AreSafe)
{
    auto emitter = std::make_unique<KZelEmitter>();
    auto acting = std::make_unique<Recorder>("X");
    Recorder before("P"), after("N");
    KZelEventHandler* beforeHandler = before.Bind(*emitter, &Recorder::OnA);
    KZelEventHandler* actingHandler = acting->Bind(*emitter, &Recorder::OnAThenAct);
    KZelEventHandler* afterHandler = after.Bind(*emitter, &Recorder::OnA);
    const std::string name = GetParam().mName;
    // X runs its action on each delivery, so without this count EmitAgain would recurse without
    // end.
    int nested = 0;
    std::function<void()> action = [&] {
        // The action runs again in the second emission if X is still bound. In BindAnother that
        // adds one more handler, which is absent from the second log because a handler bound
        // during a delivery waits for the next event.
        if (name == "UnbindItself")
            acting->Unbind(actingHandler);
        else if (name == "UnbindNext")
            after.Unbind(afterHandler);
        else if (name == "UnbindPrevious")
            before.Unbind(beforeHandler);
        else if (name == "RemoveNextFromEmitter")
            emitter->RemoveListener(*afterHandler);
        else if (name == "DestroyOwnListener")
            acting.reset();
        else if (name == "BindAnother")
            after.Bind(*emitter, &Recorder::OnAToo);
        else if (name == "DestroyEmitter")
            emitter.reset();
        else if (name == "EmitAgain" && nested++ == 0)
            emitter->Emit(EventA(9));
    };
    acting->mAction = &action;

    emitter->Emit(EventA(1));
    EXPECT_EQ(Take(), GetParam().mFirst);
    // DestroyEmitter leaves the pointer null, so that case has no second emission and expects an
    // empty log.
    if (emitter)
        emitter->Emit(EventA(2));
    EXPECT_EQ(Take(), GetParam().mSecond);
}

// In EmitAgain the inner event is delivered in full before the outer one goes on, so N sees A9
// before A1. In UnbindPrevious, P has already run when it is unbound, so its absence shows only in
// the second log.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangesDuringDelivery,
    ::testing::Values(
        DeliveryCase{"UnbindItself", {"P:A1", "X:A1", "N:A1"}, {"P:A2", "N:A2"}},
        DeliveryCase{"UnbindNext", {"P:A1", "X:A1"}, {"P:A2", "X:A2"}},
        DeliveryCase{"UnbindPrevious", {"P:A1", "X:A1", "N:A1"}, {"X:A2", "N:A2"}},
        DeliveryCase{"RemoveNextFromEmitter", {"P:A1", "X:A1"}, {"P:A2", "X:A2"}},
        DeliveryCase{"DestroyOwnListener", {"P:A1", "X:A1", "N:A1"}, {"P:A2", "N:A2"}},
        DeliveryCase{"BindAnother", {"P:A1", "X:A1", "N:A1"}, {"P:A2", "X:A2", "N:A2", "N:a2"}},
        DeliveryCase{"DestroyEmitter", {"P:A1", "X:A1"}, {}},
        DeliveryCase{"EmitAgain", {"P:A1", "X:A1", "P:A9", "X:A9", "N:A9", "N:A1"}, {"P:A2", "X:A2", "N:A2"}}),
    [](const ::testing::TestParamInfo<DeliveryCase>& info) { return std::string(info.param.mName); });

TEST(EventsConcurrency, ThreadsAskingForOneTypeGetOneId)
{
    const int kThreads = 8;
    std::atomic<int> ready{0};
    // Each thread writes only its own element, and the results are read after the joins, so the
    // vectors need no lock.
    std::vector<int> a(kThreads), b(kThreads), c(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            // Holds the threads until all eight have started, so that their queries for an id
            // overlap as far as possible.
            while (ready.load() < kThreads) {
            }
            a[t] = NumberedEvent<30>::GetStaticTypeId();
            b[t] = NumberedEvent<31>().GetTypeId();
            c[t] = NumberedEvent<32>::GetStaticTypeId();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(a[t], a[0]);
        EXPECT_EQ(b[t], b[0]);
        EXPECT_EQ(c[t], c[0]);
    }
    EXPECT_NE(a[0], b[0]);
    EXPECT_NE(b[0], c[0]);
    EXPECT_NE(a[0], c[0]);
}

class Counter : public KZelListener
{
public:
    void OnEvent(const NumberedEvent<40>*) { ++mCount; } // serialised by the emitter's lock
    // A plain int, so overlapping handler calls could lose increments and make the final total too
    // small.
    int mCount = 0;
};

TEST(EventsConcurrency, EmissionsFromSeveralThreadsAreSerialised)
{
    KZelEmitter emitter;
    Counter counter;
    counter.Bind(emitter, &Counter::OnEvent);
    counter.Bind(emitter, &Counter::OnEvent);
    const int kThreads = 4, kEvents = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEvents; ++i)
                emitter.Emit(NumberedEvent<40>());
        });
    for (std::thread& thread : threads)
        thread.join();
    // The handler is bound twice, so 4 threads with 500 events each must give 2 * 4 * 500 = 4000
    // calls.
    EXPECT_EQ(counter.mCount, 2 * kThreads * kEvents);
}

} // namespace
