#ifndef ZEL_COMPONENTS_VQCACHE_VQCACHELIBRARYLOCK_H
#define ZEL_COMPONENTS_VQCACHE_VQCACHELIBRARYLOCK_H
// Internal: not part of the interface.

#include <mutex>

namespace zelsdk_2012_0 {

/// The cache file library's one process-wide lock. It is built before any code runs and
/// cannot fail to be made.
std::mutex& vqCacheLibraryLock();

} // namespace zelsdk_2012_0

#endif
