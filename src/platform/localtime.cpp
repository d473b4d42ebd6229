/*
 * Converts a count of seconds with localtime_r, whose null answer on failure becomes false.
 */
#include "platform/localtime.h"

#include <time.h>

namespace zelsdk_2012_0 {
namespace platform {

bool ToLocalTime(int64_t seconds, std::tm& out)
{
    const time_t value = static_cast<time_t>(seconds);
    return localtime_r(&value, &out) != nullptr;
}

} // namespace platform
} // namespace zelsdk_2012_0
