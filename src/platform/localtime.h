#ifndef ZEL_PLATFORM_LOCALTIME_H
#define ZEL_PLATFORM_LOCALTIME_H
// Internal: not part of the interface.

#include <cstdint>
#include <ctime>

namespace zelsdk_2012_0 {
namespace platform {

/// Seconds since 1970-01-01 UTC broken down in the local time zone (thread-safe). False on failure.
bool ToLocalTime(int64_t seconds, std::tm& out);

/// Local broken-down time to seconds since 1970-01-01 UTC. tm_isdst 0 reads the fields as
/// standard time, above 0 as daylight saving time, below 0 lets the zone decide; fields out of
/// range carry into the next. False when the result cannot be represented.
bool FromLocalTime(const std::tm& fields, int64_t& seconds);

/// Reads the time zone ("TZ") again, so that conversions follow a change of it.
void ReloadTimeZone();

} // namespace platform
} // namespace zelsdk_2012_0

#endif
