/*
 * Reads the machine's name into a zeroed buffer whose last byte stays untouched, so the text is
 * always terminated.
 */
#include "platform/hostname.h"

#include <limits.h>
#include <unistd.h>

namespace zelsdk_2012_0 {
namespace platform {

std::string HostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return std::string(name);
}

} // namespace platform
} // namespace zelsdk_2012_0
