#ifndef ZEL_PLATFORM_LOCALTIME_H
#define ZEL_PLATFORM_LOCALTIME_H

#include <cstdint>
#include <ctime>

namespace zelsdk_2012_0 {
namespace platform {

/// Seconds since 1970-01-01 UTC broken down in the local time zone (thread-safe). False on failure.
bool ToLocalTime(int64_t seconds, std::tm& out);

} // namespace platform
} // namespace zelsdk_2012_0

#endif
