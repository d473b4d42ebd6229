/*
 * Checks the conversion between KTime ticks and text in both directions, as plain frame counts and
 * as SMPTE hours:minutes:seconds.frames. Text() formats a tick count, and Read() parses a string
 * into a KTime that already holds a known value, so the tables can state each case as one line. A
 * round-trip test then feeds the writer's output to the reader. The time mode and protocol are
 * global settings that default arguments fall back on, so the fixture sets them to 30 fps and
 * frames around every test.
 */
#include "core/ktime.h"

#include "support/regressions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

constexpr int64_t kSecond = 46186158000;
// Exactly one thirtieth of kSecond and a multiple of 200, so halves and hundredths of a frame are
// whole ticks.
constexpr int64_t kFrame = 1539538600; // 30 fps
constexpr int64_t kHalfFrame = kFrame / 2;
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

const auto kSmpte = KTime::eTimeProtocolSmpte;
const auto kFrames = KTime::eTimeProtocolFrame;

class KTimeText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KTime_SetGlobalTimeMode(KTime::eTimeMode30);
        KTime::SetGlobalTimeProtocol(KTime::eTimeProtocolFrame);
    }
    // Puts the globals back, since WrittenInOtherModes changes the protocol and later tests in the
    // process would inherit it.
    void TearDown() override { SetUp(); }
};

std::string Text(int64_t ticks, int info, KTime::ETimeProtocol protocol,
                 KTime::ETimeMode mode = KTime::eTimeModeDefault, double rate = 0.0)
{
    char buffer[128];
    // With a non-zero fill, the empty strings expected for unknown detail levels must come from a
    // terminator that the call itself wrote.
    std::memset(buffer, 'x', sizeof buffer);
    const char* answer = KTime(ticks).GetTimeString(buffer, info, mode, protocol, rate);
    EXPECT_EQ(answer, buffer);
    return buffer;
}

// The time starts at before, so a refused text returns that value and not a plausible reading. No
// table entry expects the default of -4242.
int64_t Read(const char* text, KTime::ETimeProtocol protocol, int64_t before = -4242,
             KTime::ETimeMode mode = KTime::eTimeModeDefault)
{
    KTime t(before);
    t.SetTimeString(text, mode, protocol);
    return t.Get();
}

} // namespace

TEST_F(KTimeText, Written)
{
    struct Case
    {
        int64_t ticks;
        int info;
        KTime::ETimeProtocol protocol;
        const char* expected;
    };
    // In SMPTE, levels 1 to 4 add hours, minutes, seconds and frames. Level 5 marks a time off its
    // frame start with a star, and 6 gives the offset in hundredths, cut down. Times go to the
    // frame below: -1 tick lies in frame -1, written as hour -1 plus 59:59.29, and its offset
    // (kFrame - 1) * 100 / kFrame is 99.
    const Case cases[] = {
        {kSecond, 1, kSmpte, "000"},
        {kSecond, 2, kSmpte, "000:00"},
        {kSecond, 3, kSmpte, "000:00:01"},
        {kSecond, 4, kSmpte, "000:00:01.00"},
        {kSecond, 5, kSmpte, "000:00:01.00"},
        {kSecond + kHalfFrame, 5, kSmpte, "000:00:01.00*"},
        {kSecond + kHalfFrame, 6, kSmpte, "000:00:01.00 (50)"},
        {3723 * kSecond + 4 * kFrame, 4, kSmpte, "001:02:03.04"},
        {-1, 4, kSmpte, "-01:59:59.29"},
        {-1, 6, kSmpte, "-01:59:59.29 (99)"},
        {kSecond, 1, kFrames, "30"},
        {kSecond, 4, kFrames, "30"},
        {-3 * kFrame, 1, kFrames, "- 3"},
        {kHalfFrame, 5, kFrames, "0*"},
        {kHalfFrame, 6, kFrames, "0 (50)"},
        {12 * kFrame, 6, kFrames, "12 (00)"},
        // A negative time: the frame below it, and how far above that frame it lies.
        {-kHalfFrame, 6, kFrames, "- 1 (50)"},
        {-(kFrame + kFrame * 7 / 10), 6, kFrames, "- 2 (30)"},
        {-(kFrame + kFrame * 7 / 10), 5, kFrames, "- 2*"},
        // The infinite ends.
        {kMax, 6, kFrames, "  --- (--)"},
        {kMax, 5, kFrames, "  ---"},
        {kMax, 2, kFrames, "---"},
        {kMin, 5, kFrames, "- ---"},
        {kMin + 1, 6, kFrames, "- --- (--)"},
        {kMin + 1, 1, kFrames, "---"},
        {kMin, 5, kSmpte, "- ---:--:--.--"},
        {kMax, 5, kSmpte, "---:--:--.--"},
        {kMax, 6, kSmpte, "---:--:--.-- (--)"},
        {kMin + 1, 6, kSmpte, "- ---:--:--.-- (--)"},
        {kMax, 1, kSmpte, "55472"}, // SMPTE below info 5 prints the parts
        // Unknown detail levels.
        {kSecond, 0, kSmpte, ""},
        {kSecond, 7, kFrames, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.ticks, c.info, c.protocol), c.expected) << c.ticks << " info " << c.info;
}

TEST_F(KTimeText, WrittenInOtherModes)
{
    // Drop-frame numbering skips the labels .00 and .01 at the start of a minute not divisible by
    // ten, so frame 1800 is labelled .02.
    EXPECT_EQ(Text(1800 * kFrame, 4, kSmpte, KTime::eTimeMode30Drop), "000:01:00.02");
    // 1847446320 ticks are kSecond / 25, one PAL frame, and 3723 seconds are 1 h 2 min 3 s.
    EXPECT_EQ(Text(3723 * kSecond + 4 * 1847446320LL, 4, kSmpte, KTime::eTimeModePal), "001:02:03.04");
    EXPECT_EQ(Text(kSecond, 1, kFrames, KTime::eTimeModeCustom, 40.0), "40");
    // The custom mode without a frame length (rate 0 while the 30 fps row is current).
    EXPECT_EQ(Text(kSecond, 4, kSmpte, KTime::eTimeModeCustom), "");
    EXPECT_EQ(Text(kSecond, 4, kFrames, KTime::eTimeModeCustom), "0");
    // Protocol 2 is the global protocol.
    EXPECT_EQ(Text(kSecond, 4, KTime::eTimeProtocolDefault), "30");
    KTime::SetGlobalTimeProtocol(kSmpte);
    EXPECT_EQ(Text(kSecond, 4, KTime::eTimeProtocolDefault), "000:00:01.00");
}

TEST_F(KTimeText, Read)
{
    const int64_t twelveAndAHalf = 12 * kFrame + kHalfFrame;
    struct Case
    {
        const char* text;
        KTime::ETimeProtocol protocol;
        // Hundredths of a frame are rounded up to a tick, hence the + 99. It changes nothing for
        // positive counts here, but division truncates toward zero, so kFrame * -70 gives
        // -1077677019 and not -1077677020.
        int64_t expected;
    };
    // In SMPTE a lone number is seconds and ".5" is frame 5; digits after a second point, as in
    // "1.2.5", are a fraction of a frame. Fractions keep two digits: .5 is 50 hundredths, .05 is 5
    // and .125 is 12. A minus applies to the hours alone in "-01:59:59.29": -3600 + 3599 seconds
    // plus 29 frames is -1 frame.
    const Case cases[] = {
        {"30", kFrames, kSecond},
        {"12(50)", kFrames, twelveAndAHalf},
        {"12.5", kFrames, twelveAndAHalf},
        {"12 (50)", kFrames, twelveAndAHalf},
        {"12.05", kFrames, 12 * kFrame + (kFrame * 5 + 99) / 100},
        {"12.125", kFrames, 12 * kFrame + (kFrame * 12 + 99) / 100},
        {"12*", kFrames, 12 * kFrame},
        {"(50)", kFrames, kHalfFrame},
        {"- 3", kFrames, -3 * kFrame},
        {"-3", kFrames, -3 * kFrame},
        {"- 2 (30)", kFrames, -2 * kFrame + (kFrame * 30 + 99) / 100},
        {"-0.3", kFrames, (kFrame * -70 + 99) / 100}, // 0.3 above the frame below zero
        {"-0", kFrames, 0},
        {"000:00:01.00", kSmpte, kSecond},
        {"000:00:01.00 (50)", kSmpte, kSecond + kHalfFrame},
        {"5", kSmpte, 5 * kSecond},
        {".5", kSmpte, 5 * kFrame},
        {"1:02.03", kSmpte, 62 * kSecond + 3 * kFrame},
        {"1:02:03.04", kSmpte, 3723 * kSecond + 4 * kFrame},
        {"1;02;03.04", kSmpte, 3723 * kSecond + 4 * kFrame},
        {"1.2.5", kSmpte, kSecond + 2 * kFrame + kHalfFrame},
        {"-01:59:59.29", kSmpte, -kFrame},
        // The bracketed residual is held within int; the one after the third point adds to it.
        {"1.2.3(9999999999", kSmpte, kSecond + 2 * kFrame + ((int64_t(INT_MAX) + 30) * kFrame + 99) / 100},
        {"1.2.3(-9999999999", kSmpte, kSecond + 2 * kFrame + ((int64_t(INT_MIN) + 30) * kFrame + 99) / 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text, c.protocol), c.expected) << c.text;
}

TEST_F(KTimeText, BadTextsLeaveTheTimeUnchanged)
{
    // Lies between 64 and 65 hundredths of a 30 fps frame, so a reading would not land on it by
    // chance.
    const int64_t before = 987654321;
    // The two texts of 19 characters contain digits and are still refused; the longest text in the
    // Read table has 17. The other texts hold no digit at all.
    const char* const texts[] = {"", "1234567890123456789", "000:00:01.00 (50)xx", "abc", "---",
                                 "  ---", "- ---", "::", ".", "-", "(x)"};
    for (KTime::ETimeProtocol protocol : {kFrames, kSmpte})
        for (const char* text : texts)
            EXPECT_EQ(Read(text, protocol, before), before) << '"' << text << "\" protocol " << protocol;
    KTime t(before);
    t.SetTimeString(nullptr);
    EXPECT_EQ(t.Get(), before);
    // A mode without a frame length reads nothing either.
    EXPECT_EQ(Read("12", kFrames, before, KTime::eTimeModeCustom), before);
}

TEST_F(KTimeText, WrittenTextsReadBack)
{
    const int64_t times[] = {0, kSecond, 12 * kFrame + kHalfFrame, -3 * kFrame, -kFrame * 17 / 10,
                             -kFrame * 7 / 10, 3723 * kSecond + 4 * kFrame + kFrame / 4, -1};
    for (int64_t ticks : times) {
        for (KTime::ETimeProtocol protocol : {kFrames, kSmpte}) {
            SCOPED_TRACE(testing::Message() << ticks << " protocol " << protocol);
            const int64_t frameStart = KTime(ticks).GetFramedTime(false).Get();
            // Whole frames read back as the frame holding the time ...
            const std::string whole = Text(ticks, protocol == kSmpte ? 4 : 1, protocol);
            // This holds below zero too: -1 is written as -01:59:59.29 and must read as -kFrame.
            EXPECT_EQ(Read(whole.c_str(), protocol), frameStart) << whole;
            // ... and with the residual, within a hundredth of a frame of it.
            const std::string exact = Text(ticks, 6, protocol);
            const int64_t read = Read(exact.c_str(), protocol);
            // The time -1 is the tight case: it is written with residual 99 and comes back about a
            // hundredth of a frame below zero.
            EXPECT_LE(std::llabs(read - ticks), kFrame / 100) << exact;
        }
    }
}

// Inputs that once failed the fuzz target, read in every mode and protocol: a text either
// sets a time that writes back as text, or leaves the time as it was.
TEST_F(KTimeText, FuzzRegressionsReadOrLeaveTheTime)
{
    const std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("core", "timestring");
    // With no inputs the loops would run zero times and the test would pass without checking
    // anything.
    ASSERT_FALSE(inputs.empty());
    const int64_t before = 987654321;
    for (const zeltest::RegressionInput& input : inputs) {
        for (int mode = KTime::eTimeModeDefault; mode <= KTime::eTimeModeCustom; ++mode) {
            for (KTime::ETimeProtocol protocol : {kSmpte, kFrames, KTime::eTimeProtocolDefault}) {
                KTime time(before);
                time.SetTimeString(input.mBytes.c_str(), static_cast<KTime::ETimeMode>(mode), protocol);
                // An unchanged time counts as a refused text, so there is nothing to write back.
                if (time.Get() == before)
                    continue;
                char text[128];
                time.GetTimeString(text, 6, static_cast<KTime::ETimeMode>(mode), protocol);
                EXPECT_LT(std::strlen(text), sizeof text) << input.mName;
            }
        }
    }
}
