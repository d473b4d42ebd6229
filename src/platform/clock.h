#ifndef ZEL_PLATFORM_CLOCK_H
#define ZEL_PLATFORM_CLOCK_H
// Internal: not part of the interface.

#include <cstdint>

namespace zelsdk_2012_0 {
namespace platform {

/// A counter that never goes back (the monotonic clock), in its own ticks.
uint64_t MonotonicCounter();

/// Ticks per second of MonotonicCounter; never 0.
uint64_t MonotonicCounterRate();

/// UTC wall-clock time in 100-nanosecond intervals since 1601-01-01 (file-time units).
uint64_t SystemFileTime();

} // namespace platform
} // namespace zelsdk_2012_0

#endif
