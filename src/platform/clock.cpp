/*
 * Reads the system's monotonic and real-time clocks and scales each reading to one integer count.
 */
#include "platform/clock.h"

#include <time.h>

namespace zelsdk_2012_0 {
namespace platform {

namespace {

constexpr uint64_t kNanosecondsPerSecond = 1000000000ull;
// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeOfUnixEpoch = 116444736000000000ull;

} // namespace

uint64_t MonotonicCounter()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * kNanosecondsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t MonotonicCounterRate() { return kNanosecondsPerSecond; }

uint64_t SystemFileTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Signed, so that one second before 1970 gives -10000000 and the unsigned addition below wraps
    // to the right sum. Nanoseconds round down: 250 count as 2 intervals.
    const int64_t intervals = static_cast<int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
    return kFileTimeOfUnixEpoch + static_cast<uint64_t>(intervals);
}

} // namespace platform
} // namespace zelsdk_2012_0
