#ifndef ZEL_TESTS_SUPPORT_SCOPEDTIMEZONE_H
#define ZEL_TESTS_SUPPORT_SCOPEDTIMEZONE_H

#include "platform/environment.h"
#include "platform/localtime.h"

#include <optional>
#include <string>

namespace zeltest {

// Rules written out, so that no time-zone database is needed.
inline constexpr const char* kUtc = "UTC0";
inline constexpr const char* kParis = "CET-1CEST,M3.5.0,M10.5.0/3";

/// Puts the process in another time zone for its lifetime, then back.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* rules)
        : mPrevious(zelsdk_2012_0::platform::GetEnvironmentValue("TZ"))
    {
        zelsdk_2012_0::platform::SetEnvironmentValue("TZ", rules);
        zelsdk_2012_0::platform::ReloadTimeZone();
    }
    ~ScopedTimeZone()
    {
        if (mPrevious)
            zelsdk_2012_0::platform::SetEnvironmentValue("TZ", mPrevious->c_str());
        else
            zelsdk_2012_0::platform::UnsetEnvironmentValue("TZ");
        zelsdk_2012_0::platform::ReloadTimeZone();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> mPrevious;
};

} // namespace zeltest

#endif
