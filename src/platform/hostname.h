#ifndef ZEL_PLATFORM_HOSTNAME_H
#define ZEL_PLATFORM_HOSTNAME_H
// Internal: not part of the interface.

#include <string>

namespace zelsdk_2012_0 {
namespace platform {

/// This machine's network name; empty when it cannot be read.
std::string HostName();

} // namespace platform
} // namespace zelsdk_2012_0

#endif
