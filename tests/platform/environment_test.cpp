/*
 * Checks the calls that set, read and remove environment variables on the process's real
 * environment, and which names and values they refuse.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0;

TEST(PlatformEnvironment, SetReadAndRemove)
{
    const char* name = "ZEL_PLATFORM_ENVIRONMENT_TEST";
    // A value inherited from whoever runs the tests would break the next check, so the name is
    // cleared first.
    ASSERT_TRUE(platform::UnsetEnvironmentValue(name));
    EXPECT_FALSE(platform::GetEnvironmentValue(name).has_value());

    ASSERT_TRUE(platform::SetEnvironmentValue(name, "one two"));
    EXPECT_EQ(platform::GetEnvironmentValue(name).value_or("?"), "one two");
    ASSERT_TRUE(platform::SetEnvironmentValue(name, ""));
    EXPECT_EQ(platform::GetEnvironmentValue(name).value_or("?"), ""); // set but empty is not absent

    ASSERT_TRUE(platform::UnsetEnvironmentValue(name));
    EXPECT_FALSE(platform::GetEnvironmentValue(name).has_value());
}

TEST(PlatformEnvironment, InvalidNamesAreRefused)
{
    // The environment keeps entries as name=value, so a name holding "=" could not be told from
    // its value.
    for (const char* name : {static_cast<const char*>(nullptr), "", "A=B"}) {
        SCOPED_TRACE(name ? name : "(null)");
        EXPECT_FALSE(platform::SetEnvironmentValue(name, "x"));
        EXPECT_FALSE(platform::UnsetEnvironmentValue(name));
        EXPECT_FALSE(platform::GetEnvironmentValue(name).has_value());
    }
    EXPECT_FALSE(platform::SetEnvironmentValue("ZEL_PLATFORM_ENVIRONMENT_TEST", nullptr));
}
