#ifndef ZEL_PLATFORM_ACCOUNTS_H
#define ZEL_PLATFORM_ACCOUNTS_H
// Internal: not part of the interface.

#include <cstdint>
#include <string>

namespace zelsdk_2012_0 {
namespace platform {

/// The login name of a user id; empty when the system knows none.
std::string UserName(uint32_t userId);
/// The name of a group id; empty when the system knows none.
std::string GroupName(uint32_t groupId);
/// The effective group id of the process.
uint32_t CurrentGroupId();

} // namespace platform
} // namespace zelsdk_2012_0

#endif
