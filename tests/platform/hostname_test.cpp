/*
 * Compares the host name with the kernel's own under /proc, which must not be empty.
 */
#include "platform/hostname.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace zelsdk_2012_0;

TEST(PlatformHostName, IsTheKernelsNodeName)
{
    std::string expected;
    std::getline(std::ifstream("/proc/sys/kernel/hostname"), expected);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(platform::HostName(), expected);
}
