/*
 * Checks the counted start-up and shut-down of the base library, its timer and processor parts,
 * the conversion of counter values to microseconds, and the reading of affinity masks from text.
 * The state sits in the global kMpInfo, so each test takes down what it started, and the first
 * asserts that nothing is up. The rate override is an environment variable read when the timer
 * part starts: it must be set before that and may be removed right after.
 */
#include "core/kbaselib.h"

#include "core/kmpthread.h"
#include "core/ktime.h"
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace zelsdk_2012_0;

namespace {

// Bits of the initialised mask; with both parts up it reads 3.
constexpr int kTimerPart = 0x1;
constexpr int kProcessorPart = 0x2;
const char* const kOverride = "K_SPEED_OVERRIDE";

} // namespace

TEST(KBaseLib, StartUpIsCountedAndTheLastTerminateReleases)
{
    ASSERT_EQ(kMpInfo.mInitialized, 0);
    KBaseLib_Terminate(); // unbalanced: must not make the next start-up a mere increment
    ASSERT_TRUE(KBaseLib_Init());
    EXPECT_EQ(kMpInfo.mInitialized, kTimerPart | kProcessorPart);
    ASSERT_NE(kMpInfo.mStartupThread, nullptr);
    EXPECT_EQ(kMpSelf(), kMpInfo.mStartupThread);
    EXPECT_EQ(kMpInfo.mStartupThread->state(), 0);
    EXPECT_NE(kMpInfo.mAffinityMask, 0u);
    EXPECT_GT(kMpInfo.mProcessorCount, 0);
    EXPECT_NE(kMpInfo.mSystemTimeAtStart, 0u);
    KMpThread* startup = kMpInfo.mStartupThread;

    ASSERT_TRUE(KBaseLib_Init());
    EXPECT_EQ(kMpInfo.mStartupThread, startup); // counted, not redone
    KBaseLib_Terminate();
    // Two start-ups and one terminate leave one user, so both parts must still be up.
    EXPECT_EQ(kMpInfo.mInitialized, kTimerPart | kProcessorPart);
    EXPECT_EQ(kMpInfo.mStartupThread, startup);

    KBaseLib_Terminate();
    EXPECT_EQ(kMpInfo.mInitialized, 0);
    EXPECT_EQ(kMpInfo.mStartupThread, nullptr);
    EXPECT_NE(kMpSelf(), nullptr); // the thread gets a self object of its own again
}

TEST(KBaseLib, PartsInitialiseOnce)
{
    // Returns the mask of all parts now up, not just those this call started.
    EXPECT_EQ(kMpInit(kTimerPart), kTimerPart);
    const int64_t counterAtStart = kMpInfo.mCounterAtStart;
    EXPECT_EQ(kMpInit(kTimerPart | 0x4), kTimerPart); // bit 2 names nothing
    EXPECT_EQ(kMpInfo.mCounterAtStart, counterAtStart);
    // Taking down a part that is not up changes nothing, so the timer bit remains.
    EXPECT_EQ(kMpUnInit(kProcessorPart), kTimerPart);
    EXPECT_EQ(kMpUnInit(kTimerPart), 0);
}

TEST(KBaseLib, CounterRateComesFromTheClockOrTheOverride)
{
    struct Case
    {
        const char* override; // null: not set
        uint64_t multiplier, divisor;
    };
    // Multiplier over divisor is 1000000 over the rate in lowest terms: 3579545 shares the factor
    // 5, giving 200000/715909, and 42 shares 2, giving 500000/21. Text that is refused falls back
    // to the clock's rate; the last row is 2^64, one past what 64 bits hold.
    const Case cases[] = {
        {nullptr, 1, 1000}, // the monotonic clock counts nanoseconds
        {"3000000000", 1, 3000},
        {"3579545", 200000, 715909},
        {" 42", 500000, 21},
        {"0", 1, 1000}, // refused: nothing could divide by it
        {"-5", 1, 1000},
        {"abc", 1, 1000},
        {"18446744073709551616", 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.override ? c.override : "(not set)");
        if (c.override)
            ASSERT_TRUE(platform::SetEnvironmentValue(kOverride, c.override));
        else
            ASSERT_TRUE(platform::UnsetEnvironmentValue(kOverride));
        ASSERT_EQ(kMpInit(kTimerPart), kTimerPart);
        EXPECT_EQ(kMpInfo.mMicroSecondMultiplier, c.multiplier);
        EXPECT_EQ(kMpInfo.mMicroSecondDivisor, c.divisor);
        // Without this the next row's kMpInit would find the timer up and keep the old rate.
        kMpUnInit(kTimerPart);
    }
    // Nothing was kept: without the variable the clock's own rate is back.
    ASSERT_TRUE(platform::UnsetEnvironmentValue(kOverride));
    kMpInit(kTimerPart);
    EXPECT_EQ(kMpInfo.mMicroSecondDivisor, 1000u);
    kMpUnInit(kTimerPart);
}

TEST(KBaseLib, CounterConversionIsExactForLongUptimes)
{
    ASSERT_TRUE(platform::SetEnvironmentValue(kOverride, "3579545"));
    kMpInit(kTimerPart);
    ASSERT_TRUE(platform::UnsetEnvironmentValue(kOverride));
    // One second's worth of counts at this rate.
    EXPECT_EQ(kMpCounterToMicroSeconds(3579545), 1000000u);
    // Counter times multiplier passes 2^64 here (about 159 years of such a counter).
    EXPECT_EQ(kMpCounterToMicroSeconds(3579545000000000000ull), 1000000000000000000ull);
    // The largest counter value: its product with 200000 needs more than 64 bits, although the
    // quotient fits.
    EXPECT_EQ(kMpCounterToMicroSeconds(~uint64_t(0)), 5153376776576227317ull);
    kMpUnInit(kTimerPart);
}

TEST(KBaseLib, SystemTimerRunsInTicks)
{
    KBaseLib_Init();
    const KTime first = KTime::GetSystemTimer();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const KTime second = KTime::GetSystemTimer();
    KBaseLib_Terminate();
    // sleep_for blocks for at least the time given, so only a lower bound can be checked.
    EXPECT_GE((second - first).GetMilliSeconds(), 20);
    EXPECT_GE(first.Get(), 0);
}

TEST(KBaseLib, AffinityFromText)
{
    KBaseLib_Init();
    const uint64_t process = kMpInfo.mAffinityMask;
    KBaseLib_Terminate();
    ASSERT_NE(process, 0u);
    KBaseLib_Init();
    struct Case
    {
        const char* text;
        uint64_t defaultMask;
        uint64_t expected;
    };
    // Position in the text, from the left, is the bit number: "0101" sets bits 1 and 3, which is
    // 10. A null text yields the default mask, or 1 if that is zero, whereas a text that sets no
    // bit yields 1 whatever the default.
    const Case cases[] = {
        {"0101", 0, 10},
        {nullptr, 0, 1},
        {nullptr, 6, 6},
        {"", 6, 1},
        {"0000", 5, 1},
        {"All", 0, process},
        {"aLL", 0, process},
        {"Allx", 0, 1},
        {"1000000000000000000000000000000000000000000000000000000000000000" "01", 0, 3}, // position 64 is bit 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(kMpGetAffinity(c.text, c.defaultMask), c.expected) << (c.text ? c.text : "(null)");
    KBaseLib_Terminate();
}
