/*
 * Checks a tick-based time class: building times from hours down to fields, splitting them again,
 * and the table of frame-rate modes behind both. The current mode, the custom rate and the
 * protocol are shared by the whole process, so tests that use them run in a fixture that resets
 * them before and after. Ticks and Split are the two directions of the conversion, compared with
 * exact tick counts or with each other. Member functions take the default mode as the current one,
 * while the free lookups fall back to 30 fps for it. Arithmetic, spans and the timer are checked
 * last, without the fixture.
 */
#include "core/ktime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace zelsdk_2012_0;

namespace {

// The frame lengths divide their seconds evenly: 30 * 1539538600 = 46186158000 and 30 * 1541078334
// = 46232350020. An NTSC second is therefore a little longer than a real one.
constexpr int64_t kSecond = 46186158000;
constexpr int64_t kNtscSecond = 46232350020;
constexpr int64_t kFrame30 = 1539538600;
constexpr int64_t kFrameNtsc = 1541078334;

// One split time, with an equality for the checks and an output operator for readable failure
// messages.
struct Parts
{
    int64_t hours, minutes, seconds, frames, fields, residual;
    bool operator==(const Parts& o) const
    {
        return hours == o.hours && minutes == o.minutes && seconds == o.seconds && frames == o.frames &&
               fields == o.fields && residual == o.residual;
    }
};

std::ostream& operator<<(std::ostream& out, const Parts& p)
{
    return out << p.hours << "h " << p.minutes << "m " << p.seconds << "s " << p.frames << "f " << p.fields
               << "fl " << p.residual << "r";
}

Parts Split(KTime time, KTime::ETimeMode mode, double rate = 0.0)
{
    // All parts start at -7, so a part that GetTime did not write shows up in the comparison.
    Parts p{-7, -7, -7, -7, -7, -7};
    EXPECT_TRUE(time.GetTime(p.hours, p.minutes, p.seconds, p.frames, p.fields, p.residual, mode, rate));
    return p;
}

// Starts from an odd value because SetTime leaves the time alone when it can't convert; a result
// of -1234 means that nothing was set.
int64_t Ticks(int h, int m, int s, int f, int fields, KTime::ETimeMode mode, double rate = 0.0)
{
    KTime t(-1234);
    t.SetTime(h, m, s, f, fields, mode, rate);
    return t.Get();
}

// Every test leaves the process-wide mode and protocol as it found them at load.
class KTimeGlobal : public ::testing::Test
{
protected:
    void SetUp() override { Restore(); }
    void TearDown() override { Restore(); }
    // Puts the shared state into the known form that the expected tables rely on.
    static void Restore()
    {
        // The custom rate is set first, since this also makes the custom mode current; the next
        // call then selects 30 fps. Naming the rate explicitly is needed because a refilled table
        // has the 12.5 rate but an empty rate text.
        KTime_SetGlobalTimeMode(KTime::eTimeModeCustom, 12.5);
        KTime_SetGlobalTimeMode(KTime::eTimeMode30);
        KTime::SetGlobalTimeProtocol(KTime::eTimeProtocolFrame);
    }
};

struct FixedMode
{
    KTime::ETimeMode mode;
    int64_t frame;            // SetTime of one frame
    int64_t second;           // SetTime of one second
    int64_t framesPerSecond;  // whole frames in one second, cumulative
    int64_t fieldsPerSecond;  // cumulative fields in one second
    bool hasFields;
    // How the time -1 splits. Only the hours go negative and the other parts stay positive, so one
    // tick before zero is hour -1, 59:59 and the last frame.
    Parts minusOneTick;
};

const FixedMode kFixedModes[] = {
    {KTime::eTimeMode120, 384884650, kSecond, 120, 240, false, {-1, 59, 59, 119, 0, 99}},
    {KTime::eTimeMode100, 461861580, kSecond, 100, 200, false, {-1, 59, 59, 99, 0, 99}},
    {KTime::eTimeMode60, 769769300, kSecond, 60, 120, false, {-1, 59, 59, 59, 0, 99}},
    {KTime::eTimeMode50, 923723160, kSecond, 50, 100, false, {-1, 59, 59, 49, 0, 99}},
    {KTime::eTimeMode48, 962211625, kSecond, 48, 96, false, {-1, 59, 59, 47, 0, 99}},
    {KTime::eTimeMode30, kFrame30, kSecond, 30, 60, true, {-1, 59, 59, 29, 1, 99}},
    {KTime::eTimeMode30Drop, kFrame30, kSecond, 30, 60, true, {-1, 59, 59, 29, 1, 99}},
    {KTime::eTimeModeNtscDrop, kFrameNtsc, kNtscSecond, 30, 60, true, {-1, 59, 59, 29, 1, 99}},
    {KTime::eTimeModeNtscFull, kFrameNtsc, kNtscSecond, 30, 60, true, {-1, 59, 59, 29, 1, 99}},
    {KTime::eTimeModePal, 1847446320, kSecond, 25, 50, true, {-1, 59, 59, 24, 1, 99}},
    {KTime::eTimeMode24, 1924423250, kSecond, 24, 48, false, {-1, 59, 59, 23, 0, 99}},
    {KTime::eTimeMode1000, 46186158, kSecond, 1000, 2000, false, {-1, 59, 59, 999, 0, 99}},
    // Half a tick per frame: one frame is F + 1, and the last 12 ticks of an NTSC second
    // hold a 25th frame number.
    {KTime::eTimeMode23976, 1926347918, kNtscSecond, 24, 48, true, {-1, 59, 59, 24, 0, 0}},
};

} // namespace

TEST_F(KTimeGlobal, FixedModesBuildAndSplitTimes)
{
    for (const FixedMode& m : kFixedModes) {
        SCOPED_TRACE(testing::Message() << "mode " << m.mode);
        // Building one frame and one second fixes both lengths; in the NTSC modes and 23.976 the
        // second is the longer one.
        EXPECT_EQ(Ticks(0, 0, 0, 1, 0, m.mode), m.frame);
        EXPECT_EQ(Ticks(0, 0, 1, 0, 0, m.mode), m.second);

        const KTime second(m.second);
        EXPECT_EQ(Split(second, m.mode), (Parts{0, 0, 1, 0, 0, 0}));
        EXPECT_EQ(second.GetFrame(true, m.mode), m.framesPerSecond);
        EXPECT_EQ(second.GetField(true, m.mode), m.fieldsPerSecond);
        EXPECT_EQ(KTime(-1).GetFrame(true, m.mode), 0); // cumulative counts truncate toward zero

        EXPECT_EQ(Split(KTime(-1), m.mode), m.minusOneTick);
        // Hours round down, unlike the cumulative frame count above, which gives 0 for the same
        // time.
        EXPECT_EQ(KTime(-1).GetHour(false, m.mode), -1);
        EXPECT_EQ(KTime(-1).GetResidual(m.mode), m.minusOneTick.residual);

        // Whole parts come back as they were built; fields only where the mode has them.
        const Parts built{2, 13, 47, 11, 1, 0};
        const int64_t ticks = Ticks(2, 13, 47, 11, 1, m.mode);
        // One field is half a frame. Where the mode has fields, the residual still counts from the
        // start of the frame, so it reads 50 next to field 1. In other modes the field passed in
        // has no effect and both stay 0.
        const Parts expected{2, 13, 47, 11, m.hasFields ? 1 : 0, m.hasFields ? 50 : 0};
        EXPECT_EQ(Split(KTime(ticks), m.mode), expected) << "built " << built;
        // Rounding down again: minus 2 hours 13 minutes lies in hour -3.
        EXPECT_EQ(Split(KTime(-ticks), m.mode).hours, -3);
    }
}

TEST_F(KTimeGlobal, SplitPartsRebuildTheFieldStart)
{
    // Every mode but 23.976 (whose grid is half a tick off whole frames) rebuilds from its
    // parts the start of the field or frame that holds the time.
    for (const FixedMode& m : kFixedModes) {
        if (m.mode == KTime::eTimeMode23976)
            continue;
        SCOPED_TRACE(testing::Message() << "mode " << m.mode);
        // The parts without the residual name a field where the mode has fields and a whole frame
        // elsewhere, so this is how far the rebuilt start may lie below the time.
        const int64_t step = m.hasFields ? m.frame / 2 : m.frame;
        // Walks from three hours before zero to three hours after, where 166270168800000 is 3600 *
        // kSecond. The stride of about 168 seconds is no whole number of frames in these modes, so
        // the samples fall at varying places within a frame.
        for (int64_t ticks = -3 * 166270168800000; ticks < 3 * 166270168800000; ticks += 7777777777777) {
            // Negative times are covered as well: negative hours with positive smaller parts must
            // rebuild correctly.
            const Parts p = Split(KTime(ticks), m.mode);
            const int64_t start = Ticks(int(p.hours), int(p.minutes), int(p.seconds), int(p.frames),
                                        int(p.fields), m.mode);
            // The two checks together say that start is the last field or frame start not above
            // the time.
            ASSERT_LE(start, ticks) << p;
            ASSERT_LT(ticks - start, step) << p;
        }
    }
}

TEST_F(KTimeGlobal, DropFrameNumbering)
{
    struct Case
    {
        int h, m, s, f;
        int64_t frames;   // frame index the parts stand for
        Parts split;      // how that frame index splits
    };
    // Each minute except every tenth skips two frame numbers, so ten minutes hold 18000 - 18 =
    // 17982 frames and an hour 6 * 17982 = 107892. For 0:01:01:00 the plain count is 1830, less 2
    // gives 1828.
    const Case cases[] = {
        {0, 1, 0, 0, 1800, {0, 1, 0, 2, 0, 0}},       // frames 0 and 1 of minute 1 do not exist
        {0, 1, 0, 2, 1800, {0, 1, 0, 2, 0, 0}},
        {0, 1, 1, 0, 1828, {0, 1, 1, 0, 0, 0}},
        {0, 9, 59, 29, 17981, {0, 9, 59, 29, 0, 0}},
        {0, 10, 0, 0, 17982, {0, 10, 0, 0, 0, 0}},    // every tenth minute keeps them
        {0, 11, 0, 2, 19782, {0, 11, 0, 2, 0, 0}},
        {1, 0, 0, 0, 107892, {1, 0, 0, 0, 0, 0}},
    };
    // Both modes number frames alike and differ only in the length of a frame, so one table serves
    // both.
    for (KTime::ETimeMode mode : {KTime::eTimeMode30Drop, KTime::eTimeModeNtscDrop}) {
        const int64_t frame = mode == KTime::eTimeMode30Drop ? kFrame30 : kFrameNtsc;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " frame " << c.frames);
            // A skipped number is accepted as input and taken as the first one that exists, so
            // 0:01:00:00 builds the same time as 0:01:00:02. Splitting gives the existing number
            // back.
            EXPECT_EQ(Ticks(c.h, c.m, c.s, c.f, 0, mode), c.frames * frame);
            EXPECT_EQ(Split(KTime(c.frames * frame), mode), c.split);
        }
    }
}

TEST_F(KTimeGlobal, ResidualAddsHundredthsOfAFrame)
{
    KTime t;
    // The sixth number is the residual in hundredths of a frame, and a part of a tick is rounded
    // up.
    t.SetTime(0, 0, 1, 0, 0, 50, KTime::eTimeMode30);
    EXPECT_EQ(t.Get(), kSecond + 769769300); // (F * 50 + 99) / 100
    t.SetTime(0, 0, 0, 0, 0, 1, KTime::eTimeMode30);
    EXPECT_EQ(t.Get(), (kFrame30 + 99) / 100);
    // A quarter of a 30 fps frame is 384884650 ticks, one fifth of the 24 fps frame of 1924423250,
    // hence 20 hundredths.
    EXPECT_EQ(KTime(kFrame30 / 4).GetResidual(KTime::eTimeMode24), 20);
}

TEST_F(KTimeGlobal, FramedTimeSnapsToTheFrameBelow)
{
    struct Case
    {
        double frames; // the time, in frames of the global mode
        bool round;
        int64_t expected; // in frames
    };
    // Without rounding the result is the frame start at or below the time, so -0.4 gives -1. With
    // rounding, halves go up and not away from zero: 0.5 gives 1 and -1.5 gives -1.
    const Case cases[] = {
        {0.6, true, 1},   {0.4, true, 0},   {0.5, true, 1},   {0.6, false, 0},  {3.0, false, 3},
        {-0.4, false, -1}, {-0.4, true, 0}, {-0.6, true, -1}, {-1.5, true, -1}, {-2.6, false, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << (c.round ? " rounded" : ""));
        const KTime time(static_cast<int64_t>(std::llround(c.frames * kFrame30)));
        EXPECT_EQ(time.GetFramedTime(c.round).Get(), c.expected * kFrame30);
    }

    // On the 23.976 grid a frame starts up to a tick after F * n: never snap above the time.
    KTime::SetGlobalTimeMode(KTime::eTimeMode23976);
    const int64_t frame10 = Ticks(0, 0, 0, 10, 0, KTime::eTimeMode23976);
    const int64_t frame9 = Ticks(0, 0, 0, 9, 0, KTime::eTimeMode23976);
    EXPECT_EQ(KTime(frame10).GetFramedTime(false).Get(), frame10);
    // One tick before a frame starts, the time still belongs to the frame before it.
    EXPECT_EQ(KTime(frame10 - 1).GetFramedTime(false).Get(), frame9);
}

TEST_F(KTimeGlobal, TimeModeTableRows)
{
    struct Row
    {
        KTime::ETimeMode mode;
        double rate;
        const char* rateName;
        const char* modeName;
        // Several modes can share an old number: 48 and 30 fps both use 3. The preferred flag
        // decides which of them the reverse lookup returns.
        int oldMode;
        // Zero for 30 Drop, which is the mode left out of the control lists.
        int listFlags;
        bool preferred;
        // Filled only for the rows at 100 fps and above and for the custom row, where 46186158000
        // / 12.5 = 3694892640. Zero means that the row itself gives no frame length.
        int64_t ticksPerFrame;
    };
    const Row rows[] = {
        {KTime::eTimeMode1000, 1000.0, "1000", "1000 fps", 11, 3, true, 46186158},
        {KTime::eTimeMode120, 120.0, "120", "120 fps", 8, 3, true, 384884650},
        {KTime::eTimeMode100, 100.0, "100", "100 fps", 7, 3, true, 461861580},
        {KTime::eTimeMode60, 60.0, "60", "60 fps", 6, 3, true, 0},
        {KTime::eTimeMode50, 50.0, "50", "50 fps", 5, 3, true, 0},
        {KTime::eTimeMode48, 48.0, "48", "48 fps", 3, 3, false, 0},
        {KTime::eTimeMode30, 30.0, "30", "30 fps", 3, 3, true, 0},
        {KTime::eTimeModeNtscDrop, 29.97002617, "29.97 drop", "NTSC Drop", 4, 3, true, 0},
        {KTime::eTimeModeNtscFull, 29.97002617, "29.97 full", "NTSC Full", 9, 3, true, 0},
        {KTime::eTimeModePal, 25.0, "25", "PAL", 2, 3, true, 0},
        {KTime::eTimeMode24, 24.0, "24", "24 fps", 1, 3, true, 0},
        {KTime::eTimeMode30Drop, 30.0, "30 Drop", "30 Drop", 10, 0, true, 0},
        {KTime::eTimeMode23976, 23.976020936, "23.976", "23.976 fps", 10, 3, false, 0},
        {KTime::eTimeModeCustom, 12.5, "12.5", "Custom", 10, 3, false, 3694892640},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.modeName);
        EXPECT_EQ(KTime_GetFrameRate(r.mode), r.rate);
        EXPECT_STREQ(KTime_GetGlobalFrameRateString(r.mode), r.rateName);
        EXPECT_STREQ(KTime_GetGlobalTimeModeString(r.mode), r.modeName);
        EXPECT_STREQ(KTime_GetTimeModeName(r.mode), r.modeName);
        EXPECT_EQ(KTime_GetOldTimeModeCorrespondance(r.mode), r.oldMode);

        // Called without a rate, so selecting the custom mode must keep its 12.5.
        KTime_SetGlobalTimeMode(r.mode);
        const KTimeModeObject* row = KTime_GetGlobalTimeModeObject();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->mTimeMode, r.mode);
        EXPECT_EQ(KTime::GetGlobalTimeMode(), r.mode);
        EXPECT_EQ(row->mListFlags, r.listFlags);
        EXPECT_EQ(row->mOldValuePreferred, r.preferred);
        EXPECT_EQ(row->mPredefined, r.mode != KTime::eTimeModeCustom);
        EXPECT_EQ(row->mTicksPerFrame, r.ticksPerFrame);
        // In the member function the default mode stands for the row just made current, so the
        // answer changes with each pass.
        EXPECT_EQ(KTime::GetFrameRate(KTime::eTimeModeDefault), r.rate);
    }
    // Mode 0 has no row of its own in the free lookups.
    EXPECT_EQ(KTime_GetFrameRate(KTime::eTimeModeDefault), 30.0);

    // A mode that matches no row gives empty texts and the values of 30 fps, never a null pointer.
    const auto none = static_cast<KTime::ETimeMode>(99);
    EXPECT_STREQ(KTime_GetGlobalFrameRateString(none), "");
    EXPECT_STREQ(KTime_GetTimeModeName(99), "");
    EXPECT_EQ(KTime_GetFrameRate(none), 30.0);
    EXPECT_EQ(KTime_GetOldTimeModeCorrespondance(none), 3);
}

TEST_F(KTimeGlobal, FrameRateToTimeMode)
{
    struct Case
    {
        double rate;
        double precision; // < 0: the default
        KTime::ETimeMode expected;
    };
    // The first row in table order within the precision wins, and the limit itself counts. 49
    // within 1.0 is equally far from 50 and 48, and 50 comes first. With precision 0.0 the 29.97
    // fails because the table holds 29.97002617.
    const Case cases[] = {
        {30.0, -1, KTime::eTimeMode30}, // before 30 Drop
        {29.97, 0.01, KTime::eTimeModeNtscDrop}, // before NTSC Full
        {29.97, 0.0, KTime::eTimeModeDefault},
        {29.97002617, -1, KTime::eTimeModeNtscDrop},
        {24.0, -1, KTime::eTimeMode24},
        {23.976, 0.001, KTime::eTimeMode23976},
        {1000.0, -1, KTime::eTimeMode1000},
        {12.5, -1, KTime::eTimeModeCustom}, // the custom row competes with its current rate
        {7.0, -1, KTime::eTimeModeDefault},
        {49.0, 1.0, KTime::eTimeMode50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " within " << c.precision);
        // A negative precision in the table stands for leaving the argument out, so the function's
        // own default is used.
        const KTime::ETimeMode mode = c.precision < 0 ? KTime::ConvertFrameRateToTimeMode(c.rate)
                                                      : KTime::ConvertFrameRateToTimeMode(c.rate, c.precision);
        EXPECT_EQ(mode, c.expected);
    }
}

TEST_F(KTimeGlobal, OldValuesAndNamesToModes)
{
    // An old number that no row has, such as 42, falls back to 30 fps.
    const std::pair<int, KTime::ETimeMode> olds[] = {
        {3, KTime::eTimeMode30}, // 48 fps shares 3 but is not preferred
        {10, KTime::eTimeMode30Drop}, {11, KTime::eTimeMode1000}, {8, KTime::eTimeMode120},
        {1, KTime::eTimeMode24},   {42, KTime::eTimeMode30},
    };
    for (const auto& [oldMode, mode] : olds)
        EXPECT_EQ(KTime_GetTimeModeFromOldValue(oldMode), mode) << oldMode;

    // Both the rate text and the mode name of a row are accepted.
    const std::pair<const char*, KTime::ETimeMode> names[] = {
        {"29.97 drop", KTime::eTimeModeNtscDrop}, {"PAL", KTime::eTimeModePal},
        {"30", KTime::eTimeMode30},               {"30 Drop", KTime::eTimeMode30Drop},
        {"NTSC Full", KTime::eTimeModeNtscFull},  {"1000 fps", KTime::eTimeMode1000},
    };
    for (const auto& [name, mode] : names)
        EXPECT_EQ(KTime_GetTimeModeFromFrameRate(name), mode) << name;

    // Any other text is a custom rate, taken only when it is a valid one.
    EXPECT_EQ(KTime_GetTimeModeFromFrameRate("40"), KTime::eTimeModeCustom);
    EXPECT_EQ(KTime_GetFrameRate(KTime::eTimeModeCustom), 40.0);
    EXPECT_STREQ(KTime_GetGlobalFrameRateString(KTime::eTimeModeCustom), "40");
    // The answer is the custom mode even when the rate is refused, so the caller has to read the
    // rate to learn whether it was taken. Here it stays at 40.
    EXPECT_EQ(KTime_GetTimeModeFromFrameRate("29.97"), KTime::eTimeModeCustom);
    EXPECT_EQ(KTime_GetFrameRate(KTime::eTimeModeCustom), 40.0);
    // Leading space and trailing text are skipped, and the stored rate text is the plain number.
    EXPECT_EQ(KTime_GetTimeModeFromFrameRate(" 12.5 fps"), KTime::eTimeModeCustom);
    EXPECT_STREQ(KTime_GetGlobalFrameRateString(KTime::eTimeModeCustom), "12.5");
}

TEST_F(KTimeGlobal, CustomFrameRates)
{
    struct Case
    {
        double rate;
        bool valid;
        bool nearestFound;
        double nearest;
    };
    // A rate that is not valid itself can still have a valid neighbour: 29.97 leads to 30, and
    // zero or negative rates lead to 1. Rates that are too large, infinite or not a number have
    // none.
    const Case cases[] = {
        {12.5, true, true, 12.5}, {25.0, true, true, 25.0},   {40.0, true, true, 40.0},
        {1000.0, true, true, 1000.0}, {30.0, true, true, 30.0}, {29.97, false, true, 30.0},
        {0.5, false, true, 1.0},  {0.0, false, true, 1.0},    {-1e18, false, true, 1.0},
        {5999.5, false, false, 0}, {1e300, false, false, 0}, {INFINITY, false, false, 0},
        {NAN, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(KTime_IsValidCustomFramerate(c.rate), c.valid);
        double nearest = -1.0;
        EXPECT_EQ(KTime_GetNearestCustomFramerate(c.rate, nearest), c.nearestFound);
        // The output is compared only after success; its value after a failure is left open.
        if (c.nearestFound) {
            EXPECT_EQ(nearest, c.nearest);
        }
    }
}

TEST_F(KTimeGlobal, CustomModeArithmetic)
{
    KTime_SetGlobalTimeMode(KTime::eTimeModeCustom, 40.0);
    // 46186158000 / 40, a whole number of ticks.
    const int64_t frame40 = 1154653950;
    EXPECT_EQ(KTime::GetGlobalTimeMode(), KTime::eTimeModeCustom);
    EXPECT_EQ(KTime_GetGlobalTimeModeObject()->mTicksPerFrame, frame40);
    // The default mode resolves to the current custom row and so to its frame length.
    EXPECT_EQ(Ticks(0, 0, 0, 1, 0, KTime::eTimeModeDefault), frame40);
    EXPECT_EQ(Ticks(0, 0, 0, 1, 0, KTime::eTimeModeCustom, 25.0), 1847446320); // an explicit rate wins
    // One second plus three and a half frames: the half shows only in the residual, since
    // splitting in custom mode gives no fields.
    EXPECT_EQ(Split(KTime(kSecond + frame40 * 3 + frame40 / 2), KTime::eTimeModeCustom),
              (Parts{0, 0, 1, 3, 0, 50}));
    // The cumulative count still uses two fields per frame, so 40 frames make 80.
    EXPECT_EQ(KTime(kSecond).GetField(true, KTime::eTimeModeCustom), 80);

    // The member setter ignores a new rate while the custom mode is current; the free one applies it.
    KTime::SetGlobalTimeMode(KTime::eTimeModeCustom, 25.0);
    EXPECT_EQ(KTime::GetFrameRate(KTime::eTimeModeCustom), 40.0);
    KTime_SetGlobalTimeMode(KTime::eTimeModeCustom, 25.0);
    EXPECT_EQ(KTime::GetFrameRate(KTime::eTimeModeCustom), 25.0);
    // This rate gives no whole number of ticks per frame, so the earlier 25 stays in force.
    KTime_SetGlobalTimeMode(KTime::eTimeModeCustom, 29.97); // refused
    EXPECT_EQ(KTime::GetFrameRate(KTime::eTimeModeCustom), 25.0);

    // A mode without a row leaves none current; the next use refills the table at 30 fps.
    KTime::SetGlobalTimeMode(static_cast<KTime::ETimeMode>(99));
    EXPECT_EQ(KTime::GetGlobalTimeMode(), KTime::eTimeMode30);
    // The refill also resets the custom row: the rate is 12.5 again, but its text stays empty
    // until a rate is set.
    EXPECT_EQ(KTime_GetFrameRate(KTime::eTimeModeCustom), 12.5);
    EXPECT_STREQ(KTime_GetGlobalFrameRateString(KTime::eTimeModeCustom), "");
}

TEST_F(KTimeGlobal, CustomModeWithoutAFrameLengthChangesNothing)
{
    // The 30 fps row has no frame length of its own, so a custom conversion with rate 0 has none.
    KTime t(777);
    // With rate 0 the frame length comes from the current row. That works while the custom mode is
    // current, but here the current row is 30 fps, whose stored length is 0.
    t.SetTime(0, 0, 0, 5, 0, KTime::eTimeModeCustom, 0.0);
    EXPECT_EQ(t.Get(), 777);
    // Starting values that show whether a failed GetTime writes to its outputs.
    int64_t h = -5, m = -5, s = -5, f = -5, fl = -5, r = -5;
    EXPECT_FALSE(KTime(kSecond).GetTime(h, m, s, f, fl, r, KTime::eTimeModeCustom, 0.0));
    EXPECT_EQ(h, -5);
    // The single getters have no way to report failure and answer 0.
    EXPECT_EQ(KTime(kSecond).GetFrame(true, KTime::eTimeModeCustom, 0.0), 0);
    EXPECT_EQ(KTime(kSecond).GetField(true, KTime::eTimeModeCustom, 0.0), 0);
    EXPECT_EQ(KTime(kSecond).GetResidual(KTime::eTimeModeCustom, 0.0), 0);
    // Nor do rates that give no whole tick per frame, or none at all.
    for (double rate : {-30.0, 1e30, double(INFINITY), double(NAN)}) {
        // 1e30 frames per second would leave less than one tick per frame; the negative, infinite
        // and undefined rates have no usable length either. The time must keep its value each
        // time.
        t.SetTime(0, 0, 0, 5, 0, KTime::eTimeModeCustom, rate);
        EXPECT_EQ(t.Get(), 777) << rate;
    }
    // A mode without a row.
    t.SetTime(0, 0, 1, 0, 0, static_cast<KTime::ETimeMode>(15));
    EXPECT_EQ(t.Get(), 777);
}

TEST_F(KTimeGlobal, ControlListsFollowTheProtocol)
{
    // The list function takes no buffer size, so the caller has to provide enough room. The first
    // text below needs 65 bytes with its end mark.
    char buffer[128];
    KTime_GetControlStringList(buffer, KTime::eTimeProtocolSmpte);
    EXPECT_STREQ(buffer, "1000~120~100~60~50~48~30~29.97 drop~29.97 full~25~24~23.976~12.5");
    KTime_SetGlobalTimeMode(KTime::eTimeModeCustom, 40.0);
    KTime_GetControlStringList(buffer, KTime::eTimeProtocolFrame);
    EXPECT_STREQ(buffer, "1000~120~100~60~50~48~30~29.97 drop~29.97 full~25~24~23.976~40");
    // The default protocol has no list, but the buffer must still be overwritten, or the previous
    // text would remain.
    KTime_GetControlStringList(buffer, KTime::eTimeProtocolDefault);
    EXPECT_STREQ(buffer, "");

    EXPECT_EQ(KTime_GetFrameRateStringListIndex(KTime::eTimeMode1000), 0);
    EXPECT_EQ(KTime_GetFrameRateStringListIndex(KTime::eTimeMode120), 1);
    // The index is the number of listed rows before the mode. 30 Drop is not listed itself, so it
    // gets the same 11 as 23.976 behind it.
    EXPECT_EQ(KTime_GetFrameRateStringListIndex(KTime::eTimeMode30Drop), 11);
    EXPECT_EQ(KTime_GetFrameRateStringListIndex(KTime::eTimeMode23976), 11); // 30 Drop is not listed
    EXPECT_EQ(KTime_GetFrameRateStringListIndex(KTime::eTimeModeCustom), 12);
    // An unknown mode gives 0, which is also the index of 1000 fps, so the result can't be used to
    // detect one.
    EXPECT_EQ(KTime_GetFrameRateStringListIndex(static_cast<KTime::ETimeMode>(99)), 0);
}

TEST(KTime, ArithmeticAndUnits)
{
    KTime t;
    t.SetMilliSeconds(1500);
    // A millisecond is 46186158 ticks, a thousandth of a second without remainder.
    EXPECT_EQ(t.Get(), 1500 * 46186158LL);
    // One tick more than a full negative millisecond still reads -1, as the division truncates
    // toward zero.
    EXPECT_EQ(KTime(-46186159).GetMilliSeconds(), -1);
    t.SetSecondDouble(-2.5);
    EXPECT_EQ(t.Get(), -115465395000);
    EXPECT_DOUBLE_EQ(t.GetSecondDouble(), -2.5);
    // A value beyond the 64-bit range is held at infinity and not converted, since such a
    // conversion is undefined in C++. NaN becomes 0.
    t.SetSecondDouble(1e300);
    EXPECT_EQ(t, kTimeInfinite);
    t.SetSecondDouble(NAN);
    EXPECT_EQ(t.Get(), 0);

    KTime a(10);
    EXPECT_EQ((a++).Get(), 10);
    EXPECT_EQ(a.Get(), 11);
    EXPECT_EQ((--a).Get(), 10);
    EXPECT_EQ((a * 3).Get(), 30);
    // Multiplying two times multiplies their raw tick counts, just like the plain integer factor
    // above.
    EXPECT_EQ((a * KTime(4)).Get(), 40);
    EXPECT_EQ((KTime(-7) / KTime(2)).Get(), -3);
    // Dividing by a zero time gives 0 instead of trapping.
    EXPECT_EQ((a / KTime(0)).Get(), 0);
    EXPECT_EQ((kTimeMinusInfinite / KTime(-1)), kTimeMinusInfinite); // wraps, as 64-bit integers do
    // Infinity is an ordinary tick count here and does not absorb additions: one more tick wraps
    // to the other end.
    EXPECT_EQ(kTimeInfinite + KTime(1), kTimeMinusInfinite);
}

TEST(KTimeSpan, InsideIntersectAndUnion)
{
    // The lower bound belongs to a span and the upper bound does not, whichever is the start. Time
    // 0 is thus inside both spans and 10 inside neither.
    const KTimeSpan forward(0, 10), backward(10, 0);
    EXPECT_TRUE(forward.IsInside(0));
    EXPECT_FALSE(forward.IsInside(10));
    EXPECT_TRUE(backward.IsInside(0));
    EXPECT_FALSE(backward.IsInside(10));
    EXPECT_EQ(backward.GetDirection(), -1);
    EXPECT_EQ(forward.GetDirection(), 1);
    EXPECT_EQ(backward.GetDuration(), KTime(10));
    // Only the signed duration keeps the direction; the plain one is 10 for both orders.
    EXPECT_EQ(backward.GetSignedDuration(), KTime(-10));

    struct Case
    {
        KTimeSpan a, b, expected;
    };
    // Spans must run the same way to overlap, and the result keeps that direction: {10, 0} with
    // {20, 5} gives {10, 5}. Opposite directions or a gap give {0, 0}, while spans that just touch
    // give an empty span at the shared time, {10, 10}.
    const Case cases[] = {
        {{0, 10}, {5, 20}, {5, 10}},  {{0, 10}, {20, 30}, {0, 0}},  {{0, 10}, {10, 0}, {0, 0}},
        {{10, 0}, {20, 5}, {10, 5}},  {{10, 0}, {-5, -9}, {0, 0}},  {{0, 10}, {10, 20}, {10, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.Intersect(c.b), c.expected)
            << c.a.GetStart().Get() << ".." << c.a.GetStop().Get() << " with " << c.b.GetStart().Get() << ".."
            << c.b.GetStop().Get();

    KTimeSpan u(10, 0);
    u.UnionAssignment(KTimeSpan(-5, 3));
    EXPECT_EQ(u, KTimeSpan(-5, 3));
}

TEST(KMpTimer, ResolutionInThousands)
{
    EXPECT_EQ(KMpTimer(7).resolution(), 7000u);
    // The largest 32-bit value times 1000 doesn't fit in 32 bits, so the multiplication has to be
    // done in 64.
    EXPECT_EQ(KMpTimer(4294967295u).resolution(), 4294967295000ull);
}
