#include "platform/localtime.h"

#include <time.h>

#include <cerrno>

namespace zelsdk_2012_0 {
namespace platform {

bool ToLocalTime(int64_t seconds, std::tm& out)
{
    const time_t value = static_cast<time_t>(seconds);
    return localtime_r(&value, &out) != nullptr;
}

bool FromLocalTime(const std::tm& fields, int64_t& seconds)
{
    std::tm copy = fields;
    errno = 0;
    const time_t value = mktime(&copy);
    if (value == static_cast<time_t>(-1) && errno != 0)
        return false;
    seconds = static_cast<int64_t>(value);
    return true;
}

void ReloadTimeZone() { tzset(); }

} // namespace platform
} // namespace zelsdk_2012_0
