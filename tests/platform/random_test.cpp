#include "platform/random.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using zelsdk_2012_0::platform::RandomBytes;

TEST(PlatformRandomTest, FillsTheWholeBuffer)
{
    // Bytes past the asked size stay; the asked ones are not all left as they were.
    std::string first(160, '\0');
    first += "tail";
    ASSERT_TRUE(RandomBytes(&first[0], 160));
    EXPECT_EQ(first.substr(160), "tail");
    EXPECT_NE(first.substr(0, 160), std::string(160, '\0'));

    std::string second(160, '\0');
    ASSERT_TRUE(RandomBytes(&second[0], second.size()));
    EXPECT_NE(first.substr(0, 160), second);

    // 64 KiB in one call: larger than one answer of the source may be.
    std::string large(1 << 16, '\0');
    ASSERT_TRUE(RandomBytes(&large[0], large.size()));
    EXPECT_GT(std::set<char>(large.begin(), large.end()).size(), 200u);
}

TEST(PlatformRandomTest, NothingToFill)
{
    EXPECT_TRUE(RandomBytes(nullptr, 0));
    EXPECT_FALSE(RandomBytes(nullptr, 4));
}
