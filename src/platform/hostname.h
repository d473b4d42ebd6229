#ifndef ZEL_PLATFORM_HOSTNAME_H
#define ZEL_PLATFORM_HOSTNAME_H

#include <string>

namespace zelsdk_2012_0 {
namespace platform {

/// This machine's network name; empty when it cannot be read.
std::string HostName();

} // namespace platform
} // namespace zelsdk_2012_0

#endif
