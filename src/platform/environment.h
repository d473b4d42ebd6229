#ifndef ZEL_PLATFORM_ENVIRONMENT_H
#define ZEL_PLATFORM_ENVIRONMENT_H
// Internal: not part of the interface.

#include <optional>
#include <string>

namespace zelsdk_2012_0 {
namespace platform {

/// The value of an environment variable of this process; nothing when it is not set.
std::optional<std::string> GetEnvironmentValue(const char* name);

/// Sets or replaces a variable; false for a null or empty name or one holding "=".
bool SetEnvironmentValue(const char* name, const char* value);

/// Removes a variable (absent already is fine); false for an invalid name as above.
bool UnsetEnvironmentValue(const char* name);

} // namespace platform
} // namespace zelsdk_2012_0

#endif
