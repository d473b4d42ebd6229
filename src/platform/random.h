#ifndef ZEL_PLATFORM_RANDOM_H
#define ZEL_PLATFORM_RANDOM_H
// Internal: not part of the interface.

#include <cstddef>

namespace zelsdk_2012_0 {
namespace platform {

/// Fills the buffer with bytes from the system's random source; false when it cannot.
bool RandomBytes(void* buffer, size_t size);

} // namespace platform
} // namespace zelsdk_2012_0

#endif
