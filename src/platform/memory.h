#ifndef ZEL_PLATFORM_MEMORY_H
#define ZEL_PLATFORM_MEMORY_H
// Internal: not part of the interface.

#include <cstddef>

namespace zelsdk_2012_0 {
namespace platform {

/// Usable size in bytes of a block obtained from the C heap (malloc family); 0 for null.
size_t HeapBlockSize(void* block);

} // namespace platform
} // namespace zelsdk_2012_0

#endif
