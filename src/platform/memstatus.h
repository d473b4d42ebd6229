#ifndef ZEL_PLATFORM_MEMSTATUS_H
#define ZEL_PLATFORM_MEMSTATUS_H
// Internal: not part of the interface.

#include <cstdint>

namespace zelsdk_2012_0 {
namespace platform {

/// Bytes the process could still commit: the smaller of the memory the system can still give
/// (available memory plus free swap) and what is left of the process's address-space limit.
uint64_t AvailableVirtualMemory();

} // namespace platform
} // namespace zelsdk_2012_0

#endif
