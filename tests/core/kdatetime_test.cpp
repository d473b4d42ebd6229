/*
 * Checks KDateTime in its three kinds, a date with time, a signed span and a time of day, each
 * with a frame rate. Tables of cases run under UTC and Paris where local time could matter, and
 * each value is built while its ScopedTimeZone is alive. Describe reduces a value or a Fields row
 * to the same text, so a failure shows all fields at once. Operations report problems through
 * GetLastError on the value and do not throw, so many cases check both the result and the recorded
 * message.
 */
#include "core/kdatetime.h"

#include "support/regressions.h"
#include "support/scopedtimezone.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ScopedTimeZone;

namespace zelsdk_2012_0 {

// GoogleTest finds this printer by argument-dependent lookup, so it has to be in the namespace of
// KDateTime. The stored parts are printed beside the text because equality compares those parts
// and not the text.
void PrintTo(const KDateTime& value, std::ostream* out)
{
    *out << (value.IsValid() ? "" : "invalid ") << value.GetDateTimeStringWithRateDesc(false, -1).Buffer() << " ("
         << value.GetDateOnly() << " s, " << value.GetTimeOnly() << " ticks)";
}

} // namespace zelsdk_2012_0

namespace {

// Rates are plain ints because KDateTime takes them as int; -1 stands for the value's own rate,
// and some tests pass numbers that are no time mode at all.
constexpr int kFrame30 = KTime::eTimeMode30;
constexpr int kNtscDrop = KTime::eTimeModeNtscDrop;
constexpr int kNtscFull = KTime::eTimeModeNtscFull;
constexpr int kPal = KTime::eTimeModePal;
constexpr int kMilli = KTime::eTimeMode1000;

const char* const kZones[] = {zeltest::kUtc, zeltest::kParis};

struct Fields
{
    int year, month, day, hour, minute, second, frame;
};

// Writes numbers without padding, such as 2012-2-29 12:0:0'0. The overload for Fields must keep
// exactly the same format, since the two texts are compared with each other.
std::string Describe(const KDateTime& value)
{
    int year = 0, month = 0, day = 0;
    value.GetDate(year, month, day);
    return std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) + " " +
           std::to_string(value.GetHour()) + ":" + std::to_string(value.GetMinute()) + ":" +
           std::to_string(value.GetSecond()) + "'" + std::to_string(value.GetFrame());
}

std::string Describe(const Fields& f)
{
    return std::to_string(f.year) + "-" + std::to_string(f.month) + "-" + std::to_string(f.day) + " " +
           std::to_string(f.hour) + ":" + std::to_string(f.minute) + ":" + std::to_string(f.second) + "'" +
           std::to_string(f.frame);
}

// Eight arguments make a date. Six make a span (day, hour, minute, second, frame, rate) and five a
// time of day, so leaving out one argument changes the kind without a compile error.
KDateTime Date(const Fields& f, int rate = kFrame30)
{
    return KDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second, f.frame, rate);
}

// Today's date as a fresh value reads it, for the checks of values that fall back to now.
std::string Today()
{
    int year = 0, month = 0, day = 0;
    KDateTime().GetDate(year, month, day);
    return std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day);
}

// Leaves out the time of day, which moves on between making a value that falls back to now and
// asking for Today.
std::string DateOf(const KDateTime& value)
{
    int year = 0, month = 0, day = 0;
    value.GetDate(year, month, day);
    return std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day);
}

} // namespace

// An impossible date does not give an invalid value: it gives the current date, and only
// GetLastError tells. A caller that ignores the message goes on with today. 29 February is refused
// in 2011 and accepted in 2012.
TEST(KDateTimeTest, InvalidDatesGiveNowWithTheLastCheckMessage)
{
    struct Case
    {
        int year, month, day;
        const char* message;
    };
    const Case cases[] = {
        {2010, 2, 30, "Invalid day"},
        {2011, 2, 29, "Invalid day"}, // not a leap year
        {1969, 1, 1, "Invalid year (<1970)"},
        {2037, 1, 1, "Invalid year (>2036)"},
        {2012, 0, 1, "Invalid month (<1)"},
        {2012, 13, 1, "Invalid month (>12)"},
        {2012, 4, 0, "Invalid day (<1)"},
        {2012, 4, 31, "Invalid day"},
        {1969, 13, 40, "Invalid day"}, // every check corrects; the last message stays
    };
    for (const char* zone : kZones) {
        ScopedTimeZone scope(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                         std::to_string(c.day));
            const KDateTime value(c.year, c.month, c.day, 12, 0, 0, 0, kFrame30);
            EXPECT_EQ(value.GetLastError(), c.message);
            EXPECT_TRUE(value.IsInDateTime());
            EXPECT_EQ(DateOf(value), Today());
        }
        const KDateTime leapDay(2012, 2, 29, 12, 0, 0, 0, kFrame30);
        EXPECT_TRUE(leapDay.GetLastError().IsEmpty());
        EXPECT_EQ(Describe(leapDay), "2012-2-29 12:0:0'0");
    }
}

TEST(KDateTimeTest, MonthAndYearStepsKeepTheTimeAndLimitTheDay)
{
    enum Step { kIncrMonth, kDecrMonth, kIncrYear, kDecrYear };
    struct Case
    {
        Fields from;
        Step step;
        Fields to;
    };
    // When the target month is shorter, the day drops to its last day: 31 January becomes 29
    // February in 2012 and 28 February in 2011. The lost days do not come back, so a year after 28
    // February 2011 is 28 February 2012 and not the 29th.
    const Case cases[] = {
        {{2012, 1, 31, 8, 15, 30, 12}, kIncrMonth, {2012, 2, 29, 8, 15, 30, 12}},
        {{2011, 1, 31, 8, 15, 30, 12}, kIncrMonth, {2011, 2, 28, 8, 15, 30, 12}},
        {{2012, 3, 31, 23, 59, 59, 29}, kDecrMonth, {2012, 2, 29, 23, 59, 59, 29}},
        {{2012, 12, 15, 0, 0, 0, 0}, kIncrMonth, {2013, 1, 15, 0, 0, 0, 0}},
        {{2012, 1, 15, 0, 30, 0, 0}, kDecrMonth, {2011, 12, 15, 0, 30, 0, 0}},
        {{2012, 2, 29, 12, 0, 0, 0}, kIncrYear, {2013, 2, 28, 12, 0, 0, 0}},
        {{2012, 2, 29, 12, 0, 0, 0}, kDecrYear, {2011, 2, 28, 12, 0, 0, 0}},
        {{2011, 2, 28, 12, 0, 0, 0}, kIncrYear, {2012, 2, 28, 12, 0, 0, 0}},
        // the days that daylight saving time begins and ends in Paris
        {{2012, 2, 25, 23, 30, 0, 0}, kIncrMonth, {2012, 3, 25, 23, 30, 0, 0}},
        {{2012, 3, 25, 0, 30, 0, 0}, kIncrMonth, {2012, 4, 25, 0, 30, 0, 0}},
        {{2011, 10, 30, 2, 30, 0, 0}, kIncrYear, {2012, 10, 30, 2, 30, 0, 0}},
        {{2012, 11, 28, 23, 0, 0, 0}, kDecrMonth, {2012, 10, 28, 23, 0, 0, 0}},
    };
    for (const char* zone : kZones) {
        ScopedTimeZone scope(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " from " + Describe(c.from) + " step " + std::to_string(c.step));
            KDateTime value = Date(c.from);
            // The starting value has to read back correctly first; otherwise a failure in the
            // constructor would look like a failure of the step.
            ASSERT_EQ(Describe(value), Describe(c.from));
            switch (c.step) {
            case kIncrMonth: value.IncrMonth(); break;
            case kDecrMonth: value.DecrMonth(); break;
            case kIncrYear: value.IncrYear(); break;
            case kDecrYear: value.DecrYear(); break;
            }
            EXPECT_EQ(Describe(value), Describe(c.to));
            EXPECT_TRUE(value.GetLastError().IsEmpty());
            // Two dates can show the same fields and still differ by an hour where the clock is
            // set back. Their difference must be a zero span.
            EXPECT_EQ(value - Date(c.to), KDateTime(0, 0, 0, 0, 0, kFrame30)) << "the same instant, not only fields";
        }
    }
}

TEST(KDateTimeTest, StepsThatLeaveTheCalendarReportIt)
{
    // 2036 is the last accepted year, so one step more falls back to now, just as building the
    // date directly would.
    KDateTime value(2036, 12, 31, 12, 0, 0, 0, kFrame30);
    value.IncrYear();
    EXPECT_EQ(value.GetLastError(), "Invalid year (>2036)");
    EXPECT_EQ(DateOf(value), Today());

    KDateTime span(1, 0, 0, 0, 0, kFrame30);
    span.IncrMonth(); // not a date: nothing happens
    EXPECT_EQ(span, KDateTime(1, 0, 0, 0, 0, kFrame30));
}

TEST(KDateTimeTest, DatesAreWholeDaysApartAcrossDaylightSaving)
{
    ScopedTimeZone scope(zeltest::kParis);
    // 2012-03-25 has 23 hours on the clock and 2012-10-28 has 25.
    KDateTime value(2012, 3, 24, 12, 0, 0, 0, kFrame30);
    value.IncrDay(1);
    EXPECT_EQ(Describe(value), "2012-3-25 12:0:0'0");
    value.IncrDay(1);
    EXPECT_EQ(Describe(value), "2012-3-26 12:0:0'0");

    KDateTime late(2012, 10, 27, 23, 30, 0, 0, kFrame30);
    late.IncrHour(1);
    EXPECT_EQ(Describe(late), "2012-10-28 0:30:0'0");
    late.IncrDay(1);
    EXPECT_EQ(Describe(late), "2012-10-29 0:30:0'0");
    // Converted to unsigned, -2 is a huge count, but it is taken as signed again: 29 October minus
    // -2 days is 31 October.
    late.DecrDay(static_cast<uint32_t>(-2)); // a negative count steps the other way
    EXPECT_EQ(Describe(late), "2012-10-31 0:30:0'0");

    // From midnight to midnight only 23 hours pass on this date, yet the difference is 1 day and 0
    // hours, because dates are subtracted as calendar days.
    const KDateTime difference = KDateTime(2012, 3, 26, 0, 0, 0, 0, kFrame30) - KDateTime(2012, 3, 25, 0, 0, 0, 0, kFrame30);
    EXPECT_TRUE(difference.IsInTimeSpan());
    EXPECT_EQ(difference.GetDay(), 1);
    EXPECT_EQ(difference.GetHour(), 0);
}

// GetTime gives seconds and GetDateOnly with GetTimeOnly gives the stored parts; both must rebuild
// the same date. In Paris 00:30 on 1 July is 22:30 UTC on 30 June, so a slip in the zone
// correction would change the day and not only the hour.
TEST(KDateTimeTest, SecondsOfADateReadBackAsTheSameDate)
{
    const Fields cases[] = {
        {2012, 7, 1, 0, 30, 0, 0},   // the first hour of a summer day
        {2012, 7, 1, 23, 30, 0, 0},  // a summer day's last hour
        {2012, 1, 15, 10, 0, 0, 0},
        {1970, 1, 1, 0, 0, 0, 0},    // before 1970-01-01 00:00 UTC east of Greenwich
    };
    for (const char* zone : kZones) {
        ScopedTimeZone scope(zone);
        for (const Fields& f : cases) {
            SCOPED_TRACE(std::string(zone) + " " + Describe(f));
            const KDateTime original = Date(f);
            const KDateTime fromSeconds(original.GetTime(), KDateTime::DATE_TIME, kFrame30);
            EXPECT_EQ(Describe(fromSeconds), Describe(f));
            EXPECT_EQ(fromSeconds, original);
            const KDateTime fromParts(original.GetDateOnly(), original.GetTimeOnly(), KDateTime::DATE_TIME, kFrame30);
            EXPECT_EQ(fromParts, original);
            EXPECT_EQ(Describe(original + KDateTime(0, 0, 0, 0, 0, kFrame30)), Describe(f));
        }
    }
}

TEST(KDateTimeTest, TimecodeTextsReadAndPrintBack)
{
    struct Case
    {
        const char* text;
        int type;
        int rate;
        const char* printed;      // GetDateTimeStringWithRateDesc
        const char* lastError;
    };
    // The character before the frames selects the rate: ' for 30 frames, . for milliseconds, ; for
    // NTSC drop, : for NTSC full and a comma for PAL. The part in front selects the kind: a
    // slashed date, a signed or unsigned day count, or nothing for a time of day. A text without
    // separators is read as milliseconds with an error recorded, and 123456 shows only its last
    // three digits, .456.
    const Case cases[] = {
        {"12:34:56'12", KDateTime::TIME_ONLY, kFrame30, "12:34:56'12FRM", ""},
        {"12:34:56.012", KDateTime::TIME_ONLY, kMilli, "12:34:56.012MS ", ""},
        {"12:34:56;12", KDateTime::TIME_ONLY, kNtscDrop, "12:34:56;12DF ", ""},
        {"12:34:56:12", KDateTime::TIME_ONLY, kNtscFull, "12:34:56:12NDF", ""},
        {"12:34:56,12", KDateTime::TIME_ONLY, kPal, "12:34:56,12PAL", ""},
        {"-0003 02:00:00'05", KDateTime::TIME_SPAN, kFrame30, "-03 02:00:00'05FRM", ""},
        {"0003 02:00:00'05", KDateTime::TIME_SPAN, kFrame30, "03 02:00:00'05FRM", ""},
        {"2012/02/29 12:34:56'12", KDateTime::DATE_TIME, kFrame30, "2012/02/29 12:34:56'12FRM", ""},
        {"2012/10/28 02:30:00,00", KDateTime::DATE_TIME, kPal, "2012/10/28 02:30:00,00PAL", ""},
        {"123456", KDateTime::TIME_ONLY, kMilli, "00:00:00.456MS ", " Unknown rate - KDateTime error: GetRateFromChar"},
        {"1:2:3'4", KDateTime::TIME_ONLY, kFrame30, "01:02:03'04FRM", ""},
    };
    for (const char* zone : kZones) {
        ScopedTimeZone scope(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.text);
            const KDateTime value(c.text);
            ASSERT_TRUE(value.IsValid());
            EXPECT_EQ(value.IsInDateTime(), c.type == KDateTime::DATE_TIME);
            EXPECT_EQ(value.IsInTimeSpan(), c.type == KDateTime::TIME_SPAN);
            EXPECT_EQ(value.IsInTimeOnly(), c.type == KDateTime::TIME_ONLY);
            EXPECT_EQ(value.GetDateTimeStringWithRateDesc(false, -1), c.printed);
            EXPECT_EQ(value.GetLastError(), c.lastError);
            // Reading back is checked only for texts read without an error. It covers 02:30 on 28
            // October 2012 in Paris, an hour that occurs twice that day, so printing and reading
            // must agree on which one is meant.
            if (c.lastError[0] == '\0') {
                EXPECT_EQ(KDateTime(value.GetDateTimeString(-1).Buffer()), value) << "the printed text reads back";
            }
        }
    }
}

TEST(KDateTimeTest, TextsThatAreNoValue)
{
    struct Case
    {
        const char* text;
        bool valid;
        const char* lastError;
    };
    // The case table keeps a pointer into this string, so the string must outlive it. 56
    // characters is the shortest length refused, and the last check shows that 55 are still read.
    const std::string tooLong(56, '1');
    // Invalid and wrong are different results. An empty, null or overlong text leaves no value,
    // while the date 2012/02/30 leaves a valid one that holds now and carries the message of the
    // date check.
    const Case cases[] = {
        {"", false, " Unknown rate - KDateTime error: GetRateFromChar"},
        {nullptr, false, " Unknown rate - KDateTime error: GetRateFromChar"},
        {tooLong.c_str(), false, "Text too long - KDateTime::Set"},
        {"2012/02/30 00:00:00'00", true, "Invalid day"}, // the date check's message wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const KDateTime value(c.text);
        EXPECT_EQ(value.IsValid(), c.valid);
        EXPECT_EQ(value.GetLastError(), c.lastError);
    }
    EXPECT_TRUE(KDateTime(tooLong.substr(0, 55).c_str()).IsValid()) << "55 characters still fit";
}

TEST(KDateTimeTest, TimeTextsOfOtherRates)
{
    const KDateTime value(1, 2, 3, 4, kFrame30);
    // Four frames at 30 are 0.133 seconds, which is 3.33 frames at 25; the fraction is cut off.
    EXPECT_EQ(value.GetTimeString(kPal), "01:02:03,03") << "four frames at 30 are three at 25";
    EXPECT_EQ(value.GetNormalTimeString(), "01:02:03");
    EXPECT_EQ(value.GetKTimeTimeString(5), "001:02:03.04");
    EXPECT_TRUE(value.GetLastError().IsEmpty());
    // An unknown rate yields a fixed text that cannot be taken for a time, together with a
    // recorded message. The message is stored even though value is const.
    EXPECT_EQ(value.GetTimeString(99), "99:99:99:99");
    EXPECT_EQ(value.GetLastError(), "Unknown rate - KDateTime error: GetTimeString");
    EXPECT_EQ(value.GetDateString(), "");
    EXPECT_EQ(value.GetLastError(), "unknown date type (NEVER APPEND) - KDateTime error: GetDateString ");

    // An invalid value still answers questions, with empty text and zeros, so callers have to ask
    // IsValid to tell it from midnight.
    KDateTime invalid(value);
    invalid.SetInvalid();
    EXPECT_EQ(invalid.GetDateTimeStringWithRateDesc(false, -1), "");
    EXPECT_EQ(invalid.GetHour(), 0);
    EXPECT_EQ(invalid.GetTime(), 0.0);
}

// A rate that is no time mode is never used as one: the time text says so, the parts are 0,
// and values built at it hold no time of day.
TEST(KDateTimeTest, RatesThatAreNoTimeMode)
{
    for (int rate : {16, 99, -2, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(rate);
        KDateTime value(1, 2, 3, 4, kFrame30);
        value.SetIn(rate);
        EXPECT_TRUE(value.IsValid());
        EXPECT_EQ(value.GetTimeOnly(), KDateTime(1, 2, 3, 4, kFrame30).GetTimeOnly()) << "only the rate changed";
        EXPECT_EQ(value.GetTimeString(), "99:99:99:99");
        EXPECT_EQ(value.GetLastError(), "Unknown rate - KDateTime error: GetTimeString");
        EXPECT_EQ(value.GetHour() + value.GetMinute() + value.GetSecond() + value.GetFrame(), 0);
        EXPECT_EQ(value.GetFrameCount(), 0);
        EXPECT_EQ(value.GetKTimeTimeString(5), "");
        value.IncrFrame(1);
        EXPECT_EQ(value.GetTimeOnly(), KDateTime(1, 2, 3, 4, kFrame30).GetTimeOnly()) << "a step of no frame";

        // The three constructors with fields need the rate to turn a time into ticks, so at an
        // unknown rate the time becomes 0. The date does not depend on the rate and is kept.
        EXPECT_EQ(KDateTime(1, 2, 3, 4, rate).GetTimeOnly(), 0);
        EXPECT_EQ(KDateTime(1, 1, 2, 3, 4, rate).GetTimeOnly(), 0);
        const KDateTime date(2012, 2, 29, 1, 2, 3, 4, rate);
        EXPECT_EQ(DateOf(date), "2012-2-29");
        EXPECT_EQ(date.GetTimeOnly(), 0);
    }
}

// Inputs that once failed the fuzz target, read as texts and then moved to every rate, time
// modes or not: each gives a value whose texts are those of its rate, or of no rate.
TEST(KDateTimeTest, FuzzRegressionsReadAndMoveToAnyRate)
{
    const std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("core", "datetime");
    // With no inputs the loops below would pass without checking anything.
    ASSERT_FALSE(inputs.empty());
    std::vector<int> rates = {INT_MIN, INT_MAX};
    for (int rate = -2; rate <= 20; ++rate)
        rates.push_back(rate);
    for (const zeltest::RegressionInput& input : inputs) {
        // The input is read as a C string, so bytes after an embedded zero are not seen.
        const KDateTime read(input.mBytes.c_str());
        for (int rate : rates) {
            SCOPED_TRACE(testing::Message() << input.mName << " at rate " << rate);
            // A fresh copy for each rate keeps one SetIn from affecting the next.
            KDateTime value(read);
            value.SetIn(rate);
            EXPECT_EQ(value.IsValid(), read.IsValid());
            // -1 stands for the value's own rate.
            const bool timeMode = rate >= -1 && rate <= KTime::eTimeModeCustom;
            if (read.IsValid() && !timeMode) {
                EXPECT_EQ(value.GetTimeString(), "99:99:99:99");
                EXPECT_EQ(value.GetKTimeTimeString(6), "");
            }
        }
    }
}

TEST(KDateTimeTest, BcdTimecodes)
{
    struct Case
    {
        Fields time; // hours to frames
        const char bytes[4];
    };
    // Each byte holds two decimal digits, one in each half: 12:34:56 and frame 7 become 0x12,
    // 0x34, 0x56, 0x07. The values stay below 0x80, so they fit a signed char.
    const Case cases[] = {
        {{0, 0, 0, 12, 34, 56, 7}, {0x12, 0x34, 0x56, 0x07}},
        {{0, 0, 0, 0, 0, 0, 0}, {0x00, 0x00, 0x00, 0x00}}, // zero bytes are bytes, not an end
        {{0, 0, 0, 23, 59, 59, 29}, {0x23, 0x59, 0x59, 0x29}},
        {{0, 0, 0, 9, 0, 10, 0}, {0x09, 0x00, 0x10, 0x00}},
    };
    for (const char* zone : kZones) {
        ScopedTimeZone scope(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + Describe(c.time));
            const KDateTime timeOnly(c.time.hour, c.time.minute, c.time.second, c.time.frame, kFrame30);
            const KDateTime date(2012, 7, 1, c.time.hour, c.time.minute, c.time.second, c.time.frame, kFrame30);
            for (const KDateTime* value : {&timeOnly, &date}) {
                const KString bcd = value->GetBCDTimeString();
                ASSERT_EQ(bcd.GetLen(), 4u);
                // Five bytes are compared, the four of the timecode and the terminator after them.
                // Explicit lengths are needed on both sides because zero bytes are part of the
                // data.
                EXPECT_EQ(std::string(bcd.Buffer(), 5), std::string(c.bytes, 4) + '\0');
            }
            KDateTime back;
            // back starts as the current date, so SetBCD has to replace the kind as well as the
            // time for the two values to be equal.
            back.SetBCD(reinterpret_cast<const unsigned char*>(c.bytes), kFrame30);
            EXPECT_EQ(back, timeOnly);
        }
    }
    KDateTime fromHex;
    // 0x1a begins with the digit 1 and then stops at a, giving 1 hour; 0xa1 begins with no digit
    // and gives 0 minutes.
    const unsigned char notDecimal[4] = {0x1a, 0xa1, 0x00, 0x00};
    fromHex.SetBCD(notDecimal, kFrame30);
    EXPECT_EQ(fromHex.GetTimeString(-1), "01:00:00'00") << "only the decimal digits in front count";
    fromHex.SetBCD(nullptr, kFrame30);
    EXPECT_FALSE(fromHex.IsValid());
}

TEST(KDateTimeTest, SpansCarryTheirSign)
{
    // One negative part makes the whole span negative, and the sizes add up: 1 day and 2 hours
    // become -26 hours. The day and hour getters return sizes without a sign, so the sign has to
    // be taken from IsNegative, the date text or the frame count.
    const KDateTime span(1, -2, 0, 0, 0, kFrame30);
    EXPECT_TRUE(span.IsNegative());
    EXPECT_EQ(span.GetKTime(), KTime(-26 * 3600 * 46186158000LL));
    EXPECT_EQ(span.GetHour(), 2);
    EXPECT_EQ(span.GetDay(), 1);
    EXPECT_EQ(span.GetDateString(), "-01");
    EXPECT_EQ(span.GetFrameCount(), -26 * 3600 * 30);

    const KDateTime fromSeconds(-90.5, KDateTime::TIME_SPAN, kMilli);
    EXPECT_TRUE(fromSeconds.IsNegative());
    // The time text carries no sign; -90.5 seconds prints like 90.5.
    EXPECT_EQ(fromSeconds.GetTimeString(-1), "00:01:30.500");
    EXPECT_DOUBLE_EQ(fromSeconds.GetTime(), -90.5);
    EXPECT_EQ(fromSeconds * 2, KDateTime(-181.0, KDateTime::TIME_SPAN, kMilli));
    EXPECT_EQ(fromSeconds / -2, KDateTime(45.25, KDateTime::TIME_SPAN, kMilli));
}

TEST(KDateTimeTest, SumsAndDifferencesByKind)
{
    ScopedTimeZone scope(zeltest::kParis);
    const KDateTime date(2012, 7, 1, 22, 0, 0, 0, kFrame30);
    const KDateTime span(0, 3, 0, 0, 0, kFrame30);
    const KDateTime time(23, 0, 0, 0, kFrame30);
    const KDateTime time2(2, 0, 0, 0, kFrame30);
    enum Op { kAdd, kSub };
    struct Case
    {
        const KDateTime* a;
        Op op;
        const KDateTime* b;
        const char* result; // GetDateTimeString, or the message the left operand records
        bool failed;
    };
    // The kind of the result depends on both operands. A time plus a span is a span, so 23 + 3
    // hours gives 1 day and 2 hours. Two times give a time, so 23 + 2 hours wraps to 1 and 2 - 23
    // hours wraps to 3. A date carries into the next day: 22:00 plus 23 hours is 21:00 a day
    // later.
    const Case cases[] = {
        {&date, kAdd, &date, "cannot add two DATE_TIME - KDateTime error: operator + ", true},
        {&date, kAdd, &span, "2012/07/02 01:00:00'00", false},
        {&date, kSub, &span, "2012/07/01 19:00:00'00", false},
        {&date, kAdd, &time, "2012/07/02 21:00:00'00", false},
        {&span, kAdd, &date, "2012/07/02 01:00:00'00", false},
        {&span, kSub, &date, "cannot sub a DATE_TIME from a TIME_SPAN - KDateTime error: operator - ", true},
        {&span, kSub, &time, "-00 20:00:00'00", false},
        {&time, kAdd, &date, "2012/07/02 21:00:00'00", false},
        {&time, kSub, &date, "cannot subtract a DATE_TIME from a TIME_ONLY - KDateTime error: operator - ", true},
        {&time, kAdd, &span, "01 02:00:00'00", false},
        {&time, kAdd, &time2, "01:00:00'00", false}, // a time of day wraps
        {&time2, kSub, &time, "03:00:00'00", false},
    };
    for (const Case& c : cases) {
        // The operator records its message on the left operand, so each case works on a copy;
        // otherwise one failure would still be visible in the next case. A refused operation
        // returns the left operand's value.
        KDateTime a(*c.a);
        const KDateTime result = c.op == kAdd ? a + *c.b : a - *c.b;
        SCOPED_TRACE(c.result);
        if (c.failed) {
            EXPECT_EQ(a.GetLastError(), c.result);
            EXPECT_EQ(result, *c.a);
        } else {
            EXPECT_TRUE(a.GetLastError().IsEmpty());
            EXPECT_EQ(result.GetDateTimeString(-1), c.result);
        }
    }
    const KDateTime difference = KDateTime(2012, 7, 3, 1, 0, 0, 0, kFrame30) - date;
    EXPECT_EQ(difference.GetDateTimeString(-1), "01 03:00:00'00");

    KDateTime scaled(date);
    EXPECT_EQ(scaled * 2, date);
    EXPECT_EQ(scaled.GetLastError(), "cannot multiply a DATE_TIME - KDateTime error: operator * ");
    EXPECT_EQ(scaled / 2, date);
    EXPECT_EQ(scaled.GetLastError(), "cannot divide a DATE_TIME - KDateTime error: operator / ");
    KDateTime invalid(span);
    invalid.SetInvalid();
    // An invalid right operand adds nothing and leaves the date as it was.
    EXPECT_EQ(date + invalid, date);
}

TEST(KDateTimeTest, StepsOfTheTimeOfDay)
{
    ScopedTimeZone scope(zeltest::kParis);
    KDateTime value(2012, 12, 31, 23, 59, 59, 29, kFrame30);
    KDateTime old = value++;
    EXPECT_EQ(Describe(old), "2012-12-31 23:59:59'29");
    EXPECT_EQ(Describe(value), "2013-1-1 0:0:0'0");
    --value;
    EXPECT_EQ(Describe(value), "2012-12-31 23:59:59'29");

    // 25 hours count as 1, so 23:59:59 moves to 00:59:59 on the next day and not two days on.
    // Whole days have to be stepped with IncrDay.
    value.IncrHour(25); // a step keeps what is below one day
    EXPECT_EQ(Describe(value), "2013-1-1 0:59:59'29");
    value.DecrMin(60);
    // Unlike DecrDay, this step drops the sign of the count: -59 still takes 59 seconds away, from
    // 23:59:59 to 23:59:00.
    value.DecrSec(static_cast<uint32_t>(-59)); // the magnitude of a negative count
    EXPECT_EQ(Describe(value), "2012-12-31 23:59:0'29");
    // Frame 29 plus 31 frames is 60 frames, which is two full seconds at 30.
    value.IncrFrame(31);
    EXPECT_EQ(Describe(value), "2012-12-31 23:59:2'0");

    KDateTime time(23, 0, 0, 0, kFrame30);
    time.IncrHour(3);
    EXPECT_TRUE(time.IsInTimeOnly());
    EXPECT_EQ(time.GetTimeString(-1), "02:00:00'00");
}

TEST(KDateTimeTest, ClockFreeRatesNeverCarryADate)
{
    // Asking for the current date at a rate that does not follow the clock gives only a time of
    // day.
    KDateTime now(KDateTime::DATE_TIME, kNtscFull);
    EXPECT_TRUE(now.IsInTimeOnly());
    EXPECT_TRUE(now.IsInNtscFull());

    // Given explicit fields, the date is kept and the rate changes to 30 frames instead. The hour
    // is converted from the NTSC rate first: 108000 frames at 29.97 per second last 3603.6
    // seconds, shown as 3 seconds and 18 frames.
    const KDateTime date(2012, 7, 1, 1, 0, 0, 0, kNtscFull);
    EXPECT_TRUE(date.IsInDateTime());
    EXPECT_TRUE(date.IsInFrame());
    // One hour of NTSC timecode is 3.6 seconds longer on the clock.
    EXPECT_EQ(date.GetTimeString(-1), "01:00:03'18");
    KDateTime other(date);
    other.SetIn(KTime::eTimeMode30Drop);
    EXPECT_TRUE(other.IsInFrame());
    EXPECT_FALSE(date.IsSyncWithClock(kNtscFull));
    EXPECT_TRUE(date.IsSyncWithClock(-1));
}

TEST(KDateTimeTest, OrderAndEquality)
{
    ScopedTimeZone scope(zeltest::kUtc);
    // The earlier value has the later time of day, so the comparison passes only if the date is
    // compared first.
    const KDateTime earlier(2012, 7, 1, 23, 0, 0, 0, kFrame30);
    const KDateTime later(2012, 7, 2, 1, 0, 0, 0, kFrame30);
    EXPECT_TRUE(later > earlier);
    EXPECT_TRUE(earlier < later);
    EXPECT_TRUE(earlier <= earlier && earlier >= earlier);
    EXPECT_FALSE(earlier < earlier);

    const KDateTime negative(0, -1, 0, 0, 0, kFrame30);
    const KDateTime positive(0, 1, 0, 0, 0, kFrame30);
    EXPECT_TRUE(negative < positive);

    // Equality looks at the stored parts even of invalid values; != is its negation.
    KDateTime a(1, 0, 0, 0, kFrame30);
    KDateTime b(2, 0, 0, 0, kFrame30);
    a.SetInvalid();
    b.SetInvalid();
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    // Two invalid values can be unequal while neither is less than the other, so ordering and
    // equality do not agree for them.
    EXPECT_FALSE(a < b || b < a) << "invalid values order as zero";
    EXPECT_TRUE(KDateTime(1, 0, 0, 0, kFrame30) == KDateTime(1, 0, 0, 0, kMilli)) << "the rate is no part of the value";
}

TEST(KDateTimeTest, WrongKindsAreRefused)
{
    // 7 is none of the kinds. Seconds as a double and parts as two int64_t go through different
    // overloads, whose messages differ in one capital letter.
    const KDateTime fromSeconds(1.0, 7, kFrame30);
    EXPECT_FALSE(fromSeconds.IsValid());
    EXPECT_EQ(fromSeconds.GetLastError(), "Wrong Type - KDateTime::Set");
    const KDateTime fromParts(int64_t(1), int64_t(0), 7, kFrame30);
    EXPECT_FALSE(fromParts.IsValid());
    EXPECT_EQ(fromParts.GetLastError(), "Wrong type - KDateTime::Set");
    KDateTime revived(fromParts);
    // SetValid restores only the flag, not a usable kind. The sum is therefore refused and the
    // left operand comes back unchanged.
    revived.SetValid();
    const KDateTime sum = revived + KDateTime(1, 0, 0, 0, kFrame30);
    EXPECT_EQ(revived.GetLastError(), "unknown date type (NEVER APPEND) - KDateTime error: operator + ");
    EXPECT_EQ(sum, revived);
}

TEST(KDateTimeTest, CurrentLocalTimeFields)
{
    // In UTC the local time equals the system clock's seconds since 1970, so the two can be
    // compared directly. The 5 seconds allow for time that passes between the two readings.
    ScopedTimeZone scope(zeltest::kUtc);
    kLocalTime now;
    KLib_GetCurrentLocalTime(now);
    EXPECT_GE(now.mYear, 2012);
    EXPECT_TRUE(now.mMonth >= 1 && now.mMonth <= 12);
    EXPECT_TRUE(now.mMilliSecond >= 0 && now.mMilliSecond < 1000);
    const KDateTime value;
    EXPECT_TRUE(value.IsInDateTime());
    EXPECT_TRUE(value.IsInFrame());
    EXPECT_NEAR(value.GetTime(), static_cast<double>(std::time(nullptr)), 5.0);
}
