/*
 * Checks the conversion between local calendar fields and seconds since 1970 in both directions. A
 * time zone is put in force for one scope, the fields are converted, and the result is compared
 * with a known instant or read back as fields.
 */
#include "platform/localtime.h"

#include "support/scopedtimezone.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0;

namespace {

// Shifts ordinary calendar numbers to the tm base: 2012 becomes 112 and July becomes 6. Nothing is
// range-checked, which lets a test pass 30 February.
std::tm Fields(int year, int month, int day, int hour, int isDst)
{
    std::tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_isdst = isDst;
    return fields;
}

constexpr int64_t kJune30Of2012 = 1341014400; // 2012-06-30 00:00:00 UTC

} // namespace

TEST(PlatformLocalTime, ConversionsFollowTheTimeZoneRules)
{
    struct Case
    {
        const char* zone;
        int isDst;
        int64_t expected;  // of local 2012-07-01 00:00
        int hourReadBack;  // that instant on the local clock
    };
    // Midnight in Paris on 1 July is 22:00 UTC of the day before under summer time, but 23:00 UTC
    // when read as standard time. That later instant shows as 01:00 on the summer clock, hence the
    // 1.
    const Case cases[] = {
        {zeltest::kUtc, 0, kJune30Of2012 + 86400, 0},
        {zeltest::kUtc, -1, kJune30Of2012 + 86400, 0},
        {zeltest::kParis, 0, kJune30Of2012 + 86400 - 3600, 1}, // read as standard time
        {zeltest::kParis, -1, kJune30Of2012 + 86400 - 7200, 0}, // summer time applies
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " dst " + std::to_string(c.isDst));
        zeltest::ScopedTimeZone zone(c.zone);
        int64_t seconds = 0;
        ASSERT_TRUE(platform::FromLocalTime(Fields(2012, 7, 1, 0, c.isDst), seconds));
        EXPECT_EQ(seconds, c.expected);

        std::tm back = {};
        ASSERT_TRUE(platform::ToLocalTime(c.expected, back));
        EXPECT_EQ(back.tm_mday, 1);
        EXPECT_EQ(back.tm_hour, c.hourReadBack);
    }
}

TEST(PlatformLocalTime, FieldsOutOfRangeCarry)
{
    zeltest::ScopedTimeZone zone(zeltest::kUtc);
    int64_t seconds = 0;
    ASSERT_TRUE(platform::FromLocalTime(Fields(2012, 2, 30, 0, 0), seconds)); // 1 March
    std::tm back = {};
    ASSERT_TRUE(platform::ToLocalTime(seconds, back));
    EXPECT_EQ(back.tm_mon, 2);
    EXPECT_EQ(back.tm_mday, 1);
}
