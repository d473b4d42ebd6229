/*
 * Feeds amounts of work to a progress object and checks the percentages it reports, when it calls
 * back and how the callback's answer cancels or resumes. The callback is a plain function, so it
 * records into global lists that the fixture empties before each test, and it takes its answers
 * from a list the test prepares. Tests without the fixture poll the object instead, for edge
 * values, for copies and from a second thread while work goes on.
 */
#include "core/kzelprogress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

struct Report
{
    float percentage;
    std::string status;
};

std::vector<Report> sReports;
std::vector<bool> sAnswers; // answered in turn; true once they run out

bool Record(float percentage, KString status)
{
    sReports.push_back({percentage, status.Buffer()});
    // The report is already stored, so its index is also the number of this turn: the first call
    // uses answer 0.
    const size_t turn = sReports.size() - 1;
    return turn < sAnswers.size() ? sAnswers[turn] : true;
}

class KZelProgressWithCallback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sReports.clear();
        sAnswers.clear();
        progress.SetProgressCallback(&Record);
    }
    KZelProgress progress;
};

} // namespace

TEST_F(KZelProgressWithCallback, ReportsEachHalfPercentAndCompletion)
{
    progress.SetTotal(200.0f); // a step of 1.0: reports when more than 1 was added since the last
    // The first Add brings 1, which is not more than the step. The second brings 2 and is reported
    // as 1 percent, then 4 and 6 follow as 2 and 3 percent; the seventh is again only 1 past the
    // last report.
    for (int i = 1; i <= 7; ++i)
        progress.Add(1.0f, KString("item ") + i);
    ASSERT_EQ(sReports.size(), 3u);
    EXPECT_FLOAT_EQ(sReports[0].percentage, 1.0f);
    EXPECT_EQ(sReports[0].status, "item 2");
    EXPECT_FLOAT_EQ(sReports[1].percentage, 2.0f);
    EXPECT_FLOAT_EQ(sReports[2].percentage, 3.0f);
    EXPECT_EQ(sReports[2].status, "item 6");

    // Completion is reported at once as 100 percent, although only 7 of 200 were added.
    progress.Complete("done");
    ASSERT_EQ(sReports.size(), 4u);
    EXPECT_EQ(sReports[3].percentage, 100.0f);
    EXPECT_EQ(sReports[3].status, "done");
}

TEST_F(KZelProgressWithCallback, AnswersCancelAndResume)
{
    // With a total of 100 the step is 0.5, so each Add of 1 reports and uses one answer: false
    // cancels, and the next true resumes.
    sAnswers = {false, true};
    progress.SetTotal(100.0f);
    progress.Add(1.0f, "a");
    EXPECT_TRUE(progress.IsCanceled());
    progress.Add(1.0f, "b");
    EXPECT_FALSE(progress.IsCanceled());
    sAnswers.push_back(false);
    progress.Add(1.0f, "c");
    // The answers have run out, so Record returns true here; had that counted, the cancellation
    // from "c" would be gone.
    progress.Complete("end"); // its answer does not count
    EXPECT_TRUE(progress.IsCanceled());
    progress.Cancel(false);
    EXPECT_FALSE(progress.IsCanceled());
}

TEST_F(KZelProgressWithCallback, ResetKeepsTheLastReportedAmount)
{
    progress.SetTotal(200.0f);
    progress.Add(5.0f, "x"); // reported at 5
    ASSERT_EQ(sReports.size(), 1u);
    progress.Reset();
    progress.Add(5.0f, "y"); // 5 - 5 is not above the step
    EXPECT_EQ(sReports.size(), 1u);
    // The amount is now 6.5, which is 1.5 past the last report at 5 and above the step of 1; 6.5
    // of 200 is 3.25 percent.
    progress.Add(1.5f, "z");
    ASSERT_EQ(sReports.size(), 2u);
    EXPECT_FLOAT_EQ(sReports[1].percentage, 3.25f);
}

TEST(KZelProgress, Percentages)
{
    struct Case
    {
        float total, done, expected;
    };
    // A total of zero gives 0 instead of a division, and too much work stops at 100, but a
    // negative amount is not raised to 0: -2 of 10 stays -20.
    const Case cases[] = {
        {200.0f, 50.0f, 25.0f}, {0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
        {10.0f, 30.0f, 100.0f}, {10.0f, -2.0f, -20.0f}, {INFINITY, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        KZelProgress progress;
        progress.SetTotal(c.total);
        progress.Add(c.done, "s");
        KString status;
        EXPECT_FLOAT_EQ(progress.GetProgress(status), c.expected) << c.done << " of " << c.total;
        EXPECT_EQ(status, "s");
    }
    KZelProgress fresh; // a total of 1 until set
    fresh.Add(0.25f, "");
    // Filled beforehand so that the empty status is seen to replace it.
    KString status("old");
    EXPECT_FLOAT_EQ(fresh.GetProgress(status), 25.0f);
    EXPECT_EQ(status, "");
}

TEST(KZelProgress, CopiesAreIndependent)
{
    KZelProgress original;
    original.SetTotal(10.0f);
    original.Add(4.0f, "four");
    original.Cancel(true);
    KZelProgress copy(original);
    KZelProgress assigned;
    assigned = original;
    // Moves the original to 80 percent; both copies have to stay at 40 with the old text.
    original.Add(4.0f, "eight");
    for (KZelProgress* p : {&copy, &assigned}) {
        KString status;
        EXPECT_FLOAT_EQ(p->GetProgress(status), 40.0f);
        EXPECT_EQ(status, "four");
        EXPECT_TRUE(p->IsCanceled());
    }
}

TEST(KZelProgressConcurrency, PolledWhileAnotherThreadWorks)
{
    KZelProgress progress;
    constexpr int kSteps = 20000;
    std::atomic<bool> started{false};
    std::thread worker([&] {
        progress.SetTotal(static_cast<float>(kSteps));
        // Raised after SetTotal, so polling starts with the final total in place.
        started = true;
        for (int i = 1; i <= kSteps; ++i)
            progress.Add(1.0f, KString(i)); // the text names the amount done
        progress.Complete("done");
    });
    while (!started)
        std::this_thread::yield();
    float last = 0.0f;
    KString status;
    while (true) {
        const float percentage = progress.GetProgress(status);
        ASSERT_GE(percentage, last);
        last = percentage;
        // Leaves before the conversion below, because "done" holds no number and std::stoi would
        // throw.
        if (status == "done")
            break;
        // Amount and text are read together: never one step's text beside another's amount.
        const int done = status.IsEmpty() ? 0 : std::stoi(status.Buffer());
        // Compared exactly, so the order of the operations matters: times 100 first, then divided
        // by the total. Another order could round differently.
        ASSERT_EQ(percentage, static_cast<float>(done) * 100.0f / static_cast<float>(kSteps)) << done;
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(last, 100.0f);
}
