/*
 * Checks the debug helpers by what a caller can observe: the registered assert handler, the text
 * captured on standard output and standard error, and the table of timer events. Timer names and
 * events are shared by the whole process, so the event tests call KTimerTrace_Start first and then
 * expect indices to count from 0. A pair is built by passing the index of the begin event as the
 * link of the end event; the last test does this from several threads at once.
 */
#include "core/kdebug.h"

#include "support/decimalcommalocale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// A global because the handler is a plain function pointer with nowhere to carry a counter; the
// test sets it to 0 before it reports assertions.
int sHandlerCalls = 0;

int CountingHandler(const char*, const char*, uint32_t, const char*, bool)
{
    ++sHandlerCalls;
    return 1;
}

int OtherHandler(const char*, const char*, uint32_t, const char*, bool) { return 0; }

} // namespace

TEST(KDebugTest, AssertionsReportNothing)
{
    KRegisterAssertStubFct(&OtherHandler);
    KRegisterAssertStubFct(&CountingHandler);
    EXPECT_EQ(KGetAssertStubFct(), &CountingHandler) << "the last registration wins";
    bool flag = true;
    sHandlerCalls = 0;
    KAssertFailed("file.cpp", "a == b", 12, "message", &flag);
    KAssertFailed(nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(sHandlerCalls, 0);
    EXPECT_TRUE(flag);
    KRegisterAssertStubFct(nullptr);
    EXPECT_EQ(KGetAssertStubFct(), nullptr);
}

TEST(KDebugTest, LastErrorIsOneLineOnStandardError)
{
    const std::string notFound = std::strerror(ENOENT);
    struct Case
    {
        std::string context;
        std::string shown;
    };
    // The context is limited to 240 bytes. 241 letters lose the last one; 239 plus a two-byte
    // character also make 241, and since a cut at 240 would split that character, both its bytes
    // go and 239 remain. A line break becomes a space to keep the report on one line.
    const Case cases[] = {
        {"Opening scene.zel", "GetLastError (Opening scene.zel): " + notFound + "\n"},
        {std::string(240, 'c'), "GetLastError (" + std::string(240, 'c') + "): " + notFound + "\n"},
        {std::string(241, 'c'), "GetLastError (" + std::string(240, 'c') + "): " + notFound + "\n"},
        {std::string(239, 'c') + "\xC3\xA9", "GetLastError (" + std::string(239, 'c') + "): " + notFound + "\n"},
        {"two\nlines", "GetLastError (two lines): " + notFound + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context.substr(0, 20));
        testing::internal::CaptureStderr();
        // Set after the capture has begun, because starting it makes system calls that may change
        // errno.
        errno = ENOENT;
        ShowLastError(c.context.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown);
    }
}

TEST(KDebugTest, TraceWritesTheWholeTextWithCLocaleNumbers)
{
    zeltest::DecimalCommaLocale comma;
    // At 5000 characters, output formatted into a smaller fixed buffer would come out cut and fail
    // the comparison.
    const std::string longText(5000, 'z');
    testing::internal::CaptureStdout();
    KTraceFnc("%d and %.2f\n", 3, 1.5);
    KTraceFnc("%s", longText.c_str());
    KTraceNoOp("%s", "nothing");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "3 and 1.50\n" + longText);
}

TEST(KDebugTest, TimerTraceNames)
{
    const int first = KTimerTrace_GetId("Evaluate");
    ASSERT_GE(first, 0);
    EXPECT_EQ(KTimerTrace_GetId("Evaluate"), first);
    EXPECT_STREQ(KTimerTrace_GetIdName(first), "Evaluate");
    EXPECT_NE(KTimerTrace_GetId("evaluate"), first) << "names are compared with case";
    EXPECT_EQ(KTimerTrace_GetId(nullptr), -1);
    const std::string longest(51, 'n');
    const int id = KTimerTrace_GetId(longest.c_str());
    EXPECT_EQ(KTimerTrace_GetId(longest.c_str()), id);

    // A longer name keeps its first 51 characters, and is found again by them.
    const std::string sixty = std::string(51, 'L') + "123456789";
    const int cut = KTimerTrace_GetId(sixty.c_str());
    ASSERT_GE(cut, 0);
    EXPECT_EQ(KTimerTrace_GetIdName(cut), std::string(51, 'L'));
    EXPECT_EQ(KTimerTrace_GetId(sixty.c_str()), cut);
    EXPECT_EQ(KTimerTrace_GetId(std::string(51, 'L').c_str()), cut);
    // 50 letters plus a two-byte character are 52 bytes. Keeping 51 would leave the lone byte C3,
    // so the name ends after the letters, and a lookup must shorten its argument the same way to
    // find it.
    const std::string wide = std::string(50, 'w') + "\xC3\xA9";
    const int whole = KTimerTrace_GetId(wide.c_str());
    EXPECT_EQ(KTimerTrace_GetIdName(whole), std::string(50, 'w')) << "never half a character";
    EXPECT_EQ(KTimerTrace_GetId(wide.c_str()), whole);

    // Each name is built from the current count, such as Name7 when seven names exist. A name
    // already in the table would leave the count unchanged, and the loop would not end.
    while (KTimerTrace_GetIdCount() < kTimerTraceMaxNames)
        KTimerTrace_GetId(("Name" + std::to_string(KTimerTrace_GetIdCount())).c_str());
    EXPECT_EQ(KTimerTrace_GetId("Evaluate"), 99) << "a full table answers its last id";
    EXPECT_EQ(KTimerTrace_GetId("Another"), 99);
    EXPECT_EQ(KTimerTrace_GetIdCount(), kTimerTraceMaxNames);
    EXPECT_EQ(KTimerTrace_GetIdName(kTimerTraceMaxNames), nullptr);
    EXPECT_EQ(KTimerTrace_GetIdName(-1), nullptr);
}

TEST(KDebugTest, TimerTraceEventsAndPairs)
{
    KTimerTrace_Start();
    const char* ownText = "kept by the caller";
    const int begin = KTimerTrace(3, KTime(10), KTime(20), -1, 1.0f, 2.0f, 3.0f, ownText, false);
    // The temporary string dies with this statement, so the last argument must be true to have its
    // text copied. 51 characters fit; the 52 below are refused without using a slot, as the next
    // event gets index 3.
    const int other = KTimerTrace(4, KTime(11), KTime(12), -1, 0.0f, 0.0f, 0.0f, std::string(51, 't').c_str(), true);
    const int end = KTimerTrace(3, KTime(30), KTime(40), begin, 0.0f, 0.0f, 0.0f, nullptr, true);
    ASSERT_EQ(begin, 0);
    ASSERT_EQ(other, 1);
    ASSERT_EQ(end, 2);
    EXPECT_EQ(KTimerTrace(3, KTime(0), KTime(0), -1, 0, 0, 0, std::string(52, 't').c_str(), true), -1)
        << "a text that does not fit is refused";
    EXPECT_EQ(KTimerPrintf(5, KTime(1), KTime(2), 7, 0, 0, 0, "%s %d", "frame", 12), 3);
    EXPECT_EQ(KTimerTrace_GetEventCount(), 4);

    const KDebugTimeEvent* events[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(events[i] = KTimerTrace_GetEvent(i), nullptr);
    EXPECT_EQ(events[0]->mLink, 2) << "the begin event names its end";
    EXPECT_EQ(events[2]->mLink, -2);
    EXPECT_EQ(events[1]->mLink, -1);
    EXPECT_EQ(events[3]->mLink, -1) << "a link to an event not yet recorded names nothing";
    // Compares pointers, not characters: without copying, the event refers to the caller's text,
    // which must outlive it.
    EXPECT_EQ(events[0]->mText, ownText);
    EXPECT_EQ(events[0]->mStart, KTime(10));
    EXPECT_EQ(events[0]->mStop, KTime(20));
    EXPECT_EQ(events[0]->mValues[2], 3.0f);
    // A copied text lies inside the event itself, so a plain copy of the struct would still point
    // into the original.
    EXPECT_EQ(events[1]->mText, events[1]->mTextArea);
    EXPECT_EQ(std::string(events[1]->mText), std::string(51, 't'));
    EXPECT_STREQ(events[2]->mText, "");
    EXPECT_STREQ(events[3]->mText, "frame 12");
    EXPECT_EQ(events[3]->mNameId, 5);
    EXPECT_EQ(events[3]->mReserved, 0u);
    EXPECT_EQ(KTimerTrace_GetEvent(4), nullptr);
    EXPECT_EQ(KTimerTrace_GetEvent(-1), nullptr);

    KTimerTrace_Stop();
    EXPECT_EQ(KTimerTrace(3, KTime(0), KTime(0), -1, 0, 0, 0, nullptr, false), -1);
    // Unlike KTimerTrace, this does not answer -1 when stopped, so its result does not tell
    // whether an event was recorded.
    EXPECT_EQ(KTimerPrintf(3, KTime(0), KTime(0), -1, 0, 0, 0, "x"), 3);
    EXPECT_EQ(KTimerTrace_GetEventCount(), 4) << "the events stay readable";
    EXPECT_STREQ(KTimerTrace_GetEvent(3)->mText, "frame 12");
}

TEST(KDebugTest, TimerTraceStopsWhenFull)
{
    KTimerTrace_Start();
    for (int i = 0; i < kTimerTraceCapacity; ++i)
        ASSERT_EQ(KTimerTrace(1, KTime(i), KTime(i), -1, 0, 0, 0, nullptr, false), i);
    // The first call past the end answers the capacity itself, and only the next one -1. A result
    // of 0 or more is therefore no proof of a stored event: KTimerTrace_GetEvent gives null for
    // that index.
    EXPECT_EQ(KTimerTrace(1, KTime(0), KTime(0), -1, 0, 0, 0, nullptr, false), kTimerTraceCapacity);
    EXPECT_EQ(KTimerTrace(1, KTime(0), KTime(0), -1, 0, 0, 0, nullptr, false), -1) << "recording stopped";
    EXPECT_EQ(KTimerTrace_GetEventCount(), kTimerTraceCapacity);
    EXPECT_EQ(KTimerTrace_GetEvent(kTimerTraceCapacity - 1)->mStart, KTime(kTimerTraceCapacity - 1));
    EXPECT_EQ(KTimerTrace_GetEvent(kTimerTraceCapacity), nullptr);

    KTimerTrace_Start(); // the same table, emptied
    EXPECT_EQ(KTimerTrace_GetEventCount(), 0);
    EXPECT_EQ(KTimerTrace(1, KTime(0), KTime(0), -1, 0, 0, 0, nullptr, false), 0);
    KTimerTrace_Release();
}

TEST(KDebugConcurrencyTest, EveryRecorderGetsItsOwnSlots)
{
    KTimerTrace_Start();
    // 8 threads with 1000 pairs each make 16000 events, which must fit in kTimerTraceCapacity or
    // the count below falls short.
    constexpr int kThreads = 8;
    constexpr int kPairs = 1000;
    // Sized before the threads start, so the outer vector never moves and each thread appends only
    // to its own element, without a lock.
    std::vector<std::vector<std::pair<int, int>>> pairs(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&pairs, t] {
            for (int i = 0; i < kPairs; ++i) {
                const int begin = KTimerTrace(t, KTime(i), KTime(i), -1, float(t), 0, 0, "begin", true);
                const int end = KTimerTrace(t, KTime(i), KTime(i + 1), begin, float(t), 0, 0, "end", true);
                pairs[t].emplace_back(begin, end);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    KTimerTrace_Stop();

    ASSERT_EQ(KTimerTrace_GetEventCount(), kThreads * kPairs * 2);
    std::set<int> seen;
    for (int t = 0; t < kThreads; ++t)
        for (const auto& pair : pairs[t]) {
            EXPECT_TRUE(seen.insert(pair.first).second && seen.insert(pair.second).second);
            const KDebugTimeEvent* begin = KTimerTrace_GetEvent(pair.first);
            const KDebugTimeEvent* end = KTimerTrace_GetEvent(pair.second);
            ASSERT_TRUE(begin && end);
            EXPECT_EQ(begin->mLink, pair.second);
            EXPECT_EQ(end->mLink, -2);
            EXPECT_EQ(begin->mNameId, t);
            EXPECT_STREQ(end->mText, "end");
        }
}
