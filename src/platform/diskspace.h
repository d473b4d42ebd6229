#ifndef ZEL_PLATFORM_DISKSPACE_H
#define ZEL_PLATFORM_DISKSPACE_H
// Internal: not part of the interface.

#include <cstdint>

namespace zelsdk_2012_0 {
namespace platform {

/// The bytes of the file system holding the path (a file or folder that exists) that the
/// caller may still write. False when the path cannot be asked about.
bool AvailableDiskSpace(const char* path, uint64_t& bytes);

/// From now on every question answers these bytes, for any path, until the override is
/// switched off again (on false). For tests of what callers do when a disk fills up.
void OverrideAvailableDiskSpace(bool on, uint64_t bytes = 0);

} // namespace platform
} // namespace zelsdk_2012_0

#endif
