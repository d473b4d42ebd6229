/*
 * Wraps the C environment calls behind one shared name check.
 */
#include "platform/environment.h"

#include <stdlib.h>
#include <string.h>

namespace zelsdk_2012_0 {
namespace platform {

namespace {

bool IsValidName(const char* name) { return name && *name && !strchr(name, '='); }

} // namespace

std::optional<std::string> GetEnvironmentValue(const char* name)
{
    if (!IsValidName(name))
        return std::nullopt;
    const char* value = getenv(name);
    if (!value)
        return std::nullopt;
    // Copied at once, since a later change to the environment may invalidate the pointer. A
    // variable set to nothing gives an empty string, not an absent value.
    return std::string(value);
}

bool SetEnvironmentValue(const char* name, const char* value)
{
    return IsValidName(name) && value && setenv(name, value, 1) == 0;
}

bool UnsetEnvironmentValue(const char* name) { return IsValidName(name) && unsetenv(name) == 0; }

} // namespace platform
} // namespace zelsdk_2012_0
