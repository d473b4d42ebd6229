/*
 * Checks that account ids map to names, and unknown ids to an empty string.
 */
#include "platform/accounts.h"
#include "platform/files.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0::platform;

TEST(PlatformAccountsTest, IdsHaveTheirNames)
{
    EXPECT_EQ(UserName(0), "root");
    // Group 0 is called root on Linux but wheel elsewhere.
    EXPECT_FALSE(GroupName(0).empty());
    EXPECT_FALSE(UserName(CurrentUserId()).empty());
    EXPECT_FALSE(GroupName(CurrentGroupId()).empty());
    // An id no account has.
    EXPECT_EQ(UserName(4000000000u), "");
    EXPECT_EQ(GroupName(4000000000u), "");
}
