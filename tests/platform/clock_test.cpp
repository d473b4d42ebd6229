/*
 * Compares the platform clock with the standard library's clocks: the counter must not run
 * backwards and must tick in nanoseconds, and the system time must count 100-ns intervals from
 * 1601.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace zelsdk_2012_0;

TEST(PlatformClock, CounterNeverGoesBackAndRunsAtItsRate)
{
    ASSERT_EQ(platform::MonotonicCounterRate(), 1000000000u);
    const uint64_t first = platform::MonotonicCounter();
    uint64_t previous = first;
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = platform::MonotonicCounter();
        ASSERT_GE(now, previous);
        previous = now;
    }
    const auto wallStart = std::chrono::steady_clock::now();
    // Waits on an independent clock. The counter was first read before this wait began, so the
    // elapsed ticks cover the full 20 ms.
    while (std::chrono::steady_clock::now() - wallStart < std::chrono::milliseconds(20)) {
    }
    const uint64_t elapsed = platform::MonotonicCounter() - first;
    EXPECT_GE(elapsed, 20u * 1000000u); // at least 20 ms in counter ticks
}

TEST(PlatformClock, SystemFileTimeCountsFrom1601)
{
    // 100-ns intervals from 1601 to 1970, then the wall clock's own seconds.
    const uint64_t unixEpoch = 116444736000000000ull;
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const uint64_t expected =
        unixEpoch + static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count()) * 10;
    const uint64_t fileTime = platform::SystemFileTime();
    // Subtracts the smaller from the larger, because an unsigned difference would wrap to a huge
    // number if fileTime came out lower.
    const uint64_t difference = fileTime > expected ? fileTime - expected : expected - fileTime;
    EXPECT_LT(difference, 50000000u); // within five seconds
}
