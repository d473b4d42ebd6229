/*
 * Converts between tick counts and hours, minutes, seconds, frames, fields and residuals at
 * various frame rates, and keeps the process-wide time mode. Resolve turns a mode and rate into a
 * ModeRules record; PartsToTicks and Split then do the arithmetic in the two directions, and the
 * KTime functions that deal in such parts are thin layers over these three. Names and rates live
 * in sTable, which is filled on first use and whose custom row can change at run time. A function
 * that may take sTableLock must not be called while that lock is held.
 */
#include "core/ktime.h"

#include "core/kbaselib.h"
#include "core/ktimerules.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

namespace zelsdk_2012_0 {

using namespace ktimerules;

namespace {

// 30 NTSC frames of 1541078334 ticks, which is about 0.1% longer than an ordinary second of
// 46186158000 ticks.
constexpr int64_t kNtscSecond = 46232350020;
constexpr int64_t kNtscHour = 3600 * kNtscSecond;
constexpr int kModeCount = 14;
constexpr int kCustomMode = KTime::eTimeModeCustom;

// Indexed by mode; the custom mode's frame is found at run time.
constexpr ModeRules kFixedRules[kModeCount] = {
    {0, 0, 0, 0, 0, 0, 0},
    {1, 384884650, 0, 192442325, kSecond, kHour, 120},
    {2, 461861580, 0, 230930790, kSecond, kHour, 100},
    {3, 769769300, 0, 384884650, kSecond, kHour, 60},
    {4, 923723160, 0, 461861580, kSecond, kHour, 50},
    {5, 962211625, 0, 481105812, kSecond, kHour, 48},
    {6, 1539538600, 769769300, 769769300, kSecond, kHour, 30},
    {7, 1539538600, 769769300, 769769300, kSecond, 166103898631200, 30},
    {8, 1541078334, 770539167, 770539167, kNtscSecond, 166270023611928, 30},
    {9, 1541078334, 770539167, 770539167, kNtscSecond, kNtscHour, 30},
    {10, 1847446320, 923723160, 923723160, kSecond, kHour, 25},
    {11, 1924423250, 0, 962211625, kSecond, kHour, 24},
    {12, 46186158, 0, 23093079, kSecond, kHour, 1000},
    {13, 1926347917, 963173959, 963173958, kNtscSecond, kNtscHour, 24},
};

// Frames in ten drop-frame minutes, and in one such minute after the first.
constexpr int64_t kDropTenMinuteFrames = 17982;
// Ten minutes at 30 frames would be 18000. Nine of them skip two frame numbers each, which leaves
// 18000 - 18 = 17982, and a skipping minute has 1800 - 2 = 1798.
constexpr int64_t kDropMinuteFrames = 1798;

// ---- The time-mode table ----------------------------------------------------------

char sCustomRateName[20];

// The row order matters: the control string list and its index function both count in it, and
// searches by name or old value take the first match. The custom row starts at 12.5 frames per
// second, or 3694892640 ticks a frame.
const KTimeModeObject kFreshTable[kModeCount] = {
    {1000.0, "1000", KTime::eTimeMode1000, 11, "1000 fps", 3, true, true, 46186158},
    {120.0, "120", KTime::eTimeMode120, 8, "120 fps", 3, true, true, 384884650},
    {100.0, "100", KTime::eTimeMode100, 7, "100 fps", 3, true, true, 461861580},
    {60.0, "60", KTime::eTimeMode60, 6, "60 fps", 3, true, true, 0},
    {50.0, "50", KTime::eTimeMode50, 5, "50 fps", 3, true, true, 0},
    {48.0, "48", KTime::eTimeMode48, 3, "48 fps", 3, true, false, 0},
    {30.0, "30", KTime::eTimeMode30, 3, "30 fps", 3, true, true, 0},
    {29.97002617, "29.97 drop", KTime::eTimeModeNtscDrop, 4, "NTSC Drop", 3, true, true, 0},
    {29.97002617, "29.97 full", KTime::eTimeModeNtscFull, 9, "NTSC Full", 3, true, true, 0},
    {25.0, "25", KTime::eTimeModePal, 2, "PAL", 3, true, true, 0},
    {24.0, "24", KTime::eTimeMode24, 1, "24 fps", 3, true, true, 0},
    {30.0, "30 Drop", KTime::eTimeMode30Drop, 10, "30 Drop", 0, true, true, 0},
    {23.976020936, "23.976", KTime::eTimeMode23976, 10, "23.976 fps", 3, true, false, 0},
    {12.5, sCustomRateName, KTime::eTimeModeCustom, 10, "Custom", 3, false, false, 3694892640},
};
// A position in kFreshTable counted from 0, not a mode number; it must follow if rows are moved.
constexpr int kRowOf30 = 6;

// Readers take no lock; every change (fill, current row, custom rate) is made under it.
std::mutex sTableLock;
KTimeModeObject sTable[kModeCount];
std::atomic<bool> sTableFilled{false};
// Null until first use, and again after a mode without a row is set; KTime_GetGlobalTimeModeObject
// then settles on the 30 fps row.
std::atomic<KTimeModeObject*> sCurrentRow{nullptr};
std::atomic<int> sGlobalTimeMode{KTime::eTimeMode30};
std::atomic<int> sGlobalTimeProtocol{KTime::eTimeProtocolFrame};

// The caller holds sTableLock. The flag is stored last, with release order, so that a thread which
// sees it set through the acquire load also sees the finished rows.
void FillTableLocked()
{
    std::copy(std::begin(kFreshTable), std::end(kFreshTable), sTable);
    sCustomRateName[0] = '\0';
    sTableFilled.store(true, std::memory_order_release);
}

void EnsureTableFilled()
{
    if (sTableFilled.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(sTableLock);
    // Another thread may have filled the table while this one waited for the lock; filling again
    // would wipe a custom rate set since.
    if (!sTableFilled.load(std::memory_order_relaxed))
        FillTableLocked();
}

// Needs a filled table. Code that holds sTableLock uses this one, because FindRow may try to take
// the same non-recursive mutex.
KTimeModeObject* FindRowOfFilledTable(int mode)
{
    for (KTimeModeObject& row : sTable)
        if (row.mTimeMode == mode)
            return &row;
    return nullptr;
}

KTimeModeObject* FindRow(int mode)
{
    EnsureTableFilled();
    return FindRowOfFilledTable(mode);
}

// One frame of a custom rate in ticks; 0 when the rate gives no usable frame length.
int64_t FrameLengthOfRate(double rate)
{
    // A rate of 0 gives infinity, and a negative or NaN rate fails the comparison too, so the cast
    // below sees only values that fit. Fractions of a tick are cut off.
    const double length = (1000.0 / rate) * 46186158.0;
    if (!(length >= 1.0 && length < 9.0e18))
        return 0;
    return static_cast<int64_t>(length);
}

bool IsValidCustomRate(double rate)
{
    if (!(rate >= 1.0) || !std::isfinite(rate))
        return false;
    const double length = (1000.0 / rate) * 46186158.0;
    // The frame must be a whole number of ticks. 12.5 passes with 80 * 46186158 = 3694892640; 7
    // fails because 46186158000 / 7 leaves a fraction.
    return length - std::trunc(length) == 0.0 && FrameLengthOfRate(rate) > 0;
}

bool ApplyCustomRateLocked(KTimeModeObject& row, double rate)
{
    if (row.mTimeMode != kCustomMode || !IsValidCustomRate(rate))
        return false;
    row.mFrameRate = rate;
    // One byte of the buffer is kept back for the terminating zero. The custom row's mRateName
    // points at this buffer, so the row's name changes along with the rate.
    const auto written = std::to_chars(sCustomRateName, sCustomRateName + sizeof sCustomRateName - 1, rate,
                                       std::chars_format::general, 6);
    *written.ptr = '\0';
    row.mTicksPerFrame = FrameLengthOfRate(rate);
    return true;
}

// May fill the table and take sTableLock, so it must not be called with the lock held.
KTime::ETimeMode CurrentMode() { return KTime_GetGlobalTimeModeObject()->mTimeMode; }

double RateOfMode(int mode)
{
    const KTimeModeObject* row = FindRow(mode);
    return row ? row->mFrameRate : 30.0;
}

// A leading decimal number as the C library reads one; 0 when there is none.
double LeadingNumber(const char* text)
{
    // from_chars accepts neither leading white space nor a plus sign, so both are skipped by hand.
    // If nothing can be read, value stays 0, a rate that IsValidCustomRate refuses.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    if (*text == '+')
        ++text;
    double value = 0.0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// Sums and products are formed in unsigned arithmetic, where overflow wraps; in signed arithmetic
// it would be undefined.
int64_t Wrap(uint64_t value) { return static_cast<int64_t>(value); }

int64_t SaturateTicks(Wide value)
{
    if (value > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (value < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// The start of frame n by the mode's own SetTime grid.
bool FrameStart(const ModeRules& rules, Wide frame, int64_t& ticks)
{
    return PartsToTicks(rules, 0, 0, 0, frame, 0, 0, ticks);
}

} // namespace

// ---- Shared tick arithmetic -------------------------------------------------------

namespace ktimerules {

bool Resolve(KTime::ETimeMode mode, double rate, ModeRules& rules)
{
    const int resolved = mode == KTime::eTimeModeDefault ? CurrentMode() : mode;
    // Fixed modes ignore rate altogether. Index 0 holds only zeros and is kept out, since its
    // lengths would be divisors.
    if (resolved >= 1 && resolved < kCustomMode) {
        rules = kFixedRules[resolved];
        return true;
    }
    if (resolved != kCustomMode)
        return false;
    // A rate counts only when the mode was given explicitly; otherwise the frame comes from the
    // current row.
    const int64_t frame = mode != KTime::eTimeModeDefault && rate != 0.0
                              ? FrameLengthOfRate(rate)
                              : KTime_GetGlobalTimeModeObject()->mTicksPerFrame;
    if (frame <= 0)
        return false; // no frame length: nothing may divide by it
    // A field of 0 marks a mode without fields, while cumulativeField still allows half frames to
    // be counted. WholeTicks has a branch of its own for the custom mode, so framesPerSecond can
    // stay 0.
    rules = {kCustomMode, frame, 0, frame / 2, kSecond, kHour, 0};
    return true;
}

namespace {

// Works out the frame's index within its ten-minute block, then adds the whole blocks. Minute 0
// ends at 59 * 30 + 29 = 1799, and minute 1 starts with number 2 at 1798 + 2 = 1800, so the ticks
// run on without a gap although the numbers jump.
Wide DropFrameTicks(const ModeRules& rules, Wide hours, Wide minutes, Wide seconds, Wide frames, Wide fields)
{
    const Wide k = minutes % 10;
    Wide index;
    if (k == 0)
        index = seconds * 30 + frames;
    else if (seconds >= 1)
        index = k * kDropMinuteFrames + seconds * 30 + frames;
    else // frame numbers 0 and 1 do not exist at the start of such a minute
        index = k * kDropMinuteFrames + std::max<Wide>(frames, 2);
    const Wide halfFrame = rules.frame / 2;
    // Blocks are counted in half frames so that fields can be added directly. Both drop-frame
    // lengths are even, so halving them loses nothing.
    return ((hours * 6 + minutes / 10) * (2 * kDropTenMinuteFrames) + fields) * halfFrame + index * rules.frame;
}

Wide WholeTicks(const ModeRules& rules, Wide hours, Wide minutes, Wide seconds, Wide frames, Wide fields)
{
    const Wide s = hours * 3600 + minutes * 60 + seconds;
    switch (rules.mode) {
    case KTime::eTimeMode30:
    case KTime::eTimeModeNtscFull:
    case KTime::eTimeModePal:
        // At 25 frames, 1 second, 2 frames and 1 field make 50 + 4 + 1 = 55 fields of 923723160
        // ticks.
        return (s * 2 * rules.framesPerSecond + frames * 2 + fields) * rules.field;
    case KTime::eTimeMode30Drop:
    case KTime::eTimeModeNtscDrop:
        return DropFrameTicks(rules, hours, minutes, seconds, frames, fields);
    case KTime::eTimeMode23976:
        // Half a tick per frame keeps 24 frames in one NTSC second.
        return s * rules.second + frames * rules.frame + (frames + 1) / 2 + fields * rules.field;
    case KTime::eTimeModeCustom:
        // Seconds are added at their exact length, since a custom frame may have been cut to whole
        // ticks and would drift when multiplied up.
        return s * kSecond + frames * rules.frame;
    default:
        // The remaining modes have no fields, so that argument is ignored.
        return (s * rules.framesPerSecond + frames) * rules.frame;
    }
}

bool Fits(Wide value)
{
    return value >= std::numeric_limits<int64_t>::min() && value <= std::numeric_limits<int64_t>::max();
}

} // namespace

// Sums in Wide and narrows only after the range test. On failure ticks is left untouched, which is
// how SetTime keeps its old value.
bool PartsToTicks(const ModeRules& rules, Wide hours, Wide minutes, Wide seconds, Wide frames, Wide fields,
                  Wide residual, int64_t& ticks)
{
    const Wide limit = Wide(1) << 100; // far above any 64-bit result, far below overflow
    for (Wide part : {hours, minutes, seconds, frames, fields, residual})
        if (part > limit || part < -limit)
            return false;
    Wide total = WholeTicks(rules, hours, minutes, seconds, frames, fields);
    if (residual != 0) {
        // residual counts hundredths of a frame
        const Wide residualFrames = WholeTicks(rules, 0, 0, 0, residual, 0);
        // Rounds up so that Split, which rounds down, returns the same residual. At 24 fps a
        // residual of 1 is 19244232.5 ticks: 19244233 reads back as 1, but 19244232 would read
        // back as 0.
        total += (residualFrames + 99) / 100;
    }
    if (!Fits(total))
        return false;
    ticks = static_cast<int64_t>(total);
    return true;
}

void Split(const ModeRules& rules, int64_t ticks, TimeParts& parts)
{
    // Rounding down puts the whole sign into the hours and leaves the other parts non-negative. At
    // 24 fps, -1 tick becomes hour -1, minute 59, second 59, frame 23, residual 99.
    const int64_t hours = FloorDiv(ticks, rules.hour);
    const int64_t rest = static_cast<int64_t>(Wide(ticks) - Wide(hours) * rules.hour); // 0 <= rest < hour
    int64_t minutes, seconds, inSecond;
    if (rules.mode == KTime::eTimeMode30Drop || rules.mode == KTime::eTimeModeNtscDrop) {
        const int64_t f = rules.frame;
        int64_t t = rest % (kDropTenMinuteFrames * f);
        // Adds two frame numbers for each skipping minute already begun. Frame 1799 gains nothing;
        // frame 1800 gives (1800 - 2) / 1798 = 1, becomes 1802 and reads as minute 1, second 0,
        // frame 2. Below frame 2 the negative quotient truncates to 0.
        t += ((t - 2 * f) / (kDropMinuteFrames * f)) * 2 * f; // skip the dropped numbers
        minutes = (rest / (kDropTenMinuteFrames * f)) * 10 + t / (1800 * f);
        seconds = (t % (1800 * f)) / (30 * f);
        inSecond = (t % (1800 * f)) % (30 * f);
    } else {
        const int64_t minute = 60 * rules.second;
        minutes = rest / minute;
        seconds = (rest % minute) / rules.second;
        inSecond = rest % minute % rules.second;
    }
    const int64_t inFrame = inSecond % rules.frame;
    parts.hours = hours;
    parts.minutes = minutes;
    parts.seconds = seconds;
    parts.frames = inSecond / rules.frame;
    if (rules.field) {
        parts.fields = inFrame / rules.field;
        // The second field begins at 50 hundredths, so the residual spans the entire frame and
        // already contains the field. At 30 fps, three quarters into a frame gives field 1 and 50
        // + 25 = 75.
        parts.residual = 50 * parts.fields + (inFrame % rules.field) * 100 / rules.frame;
    } else {
        parts.fields = 0;
        // Multiplied in Wide because a slow custom rate can make frames too long to take a factor
        // of 100 in 64 bits.
        parts.residual = static_cast<int64_t>(Wide(inFrame) * 100 / rules.frame);
        if (rules.mode == kCustomMode)
            parts.residual %= 100;
    }
}

} // namespace ktimerules

// ---- KTime ------------------------------------------------------------------------

void KTime::SetMilliSeconds(int64_t milliSeconds)
{
    // Wraps beyond roughly 199.7 billion milliseconds, about 6.3 years.
    mTime = Wrap(static_cast<uint64_t>(milliSeconds) * static_cast<uint64_t>(kTicksPerMilliSecond));
}

// Truncates toward zero, so times less than a millisecond before zero also give 0.
int64_t KTime::GetMilliSeconds() const { return mTime / kTicksPerMilliSecond; }

void KTime::SetSecondDouble(double seconds)
{
    const double ticks = seconds * 46186158000.0;
    // NaN must be caught first, since it would fail both comparisons and reach the cast. The upper
    // limit becomes 2^63 as a double, one more than the largest tick count, hence the >= test.
    if (std::isnan(ticks))
        mTime = 0;
    else if (ticks >= 9223372036854775807.0)
        mTime = std::numeric_limits<int64_t>::max();
    else if (ticks <= -9223372036854775808.0)
        mTime = std::numeric_limits<int64_t>::min();
    else
        mTime = static_cast<int64_t>(ticks);
}

// Tick counts above 2^53, about 54 hours, may lose their lowest bits on the way to double.
double KTime::GetSecondDouble() const { return static_cast<double>(mTime) / 46186158000.0; }

KTime& KTime::operator+=(const KTime& other)
{
    mTime = Wrap(static_cast<uint64_t>(mTime) + static_cast<uint64_t>(other.mTime));
    return *this;
}

KTime& KTime::operator-=(const KTime& other)
{
    mTime = Wrap(static_cast<uint64_t>(mTime) - static_cast<uint64_t>(other.mTime));
    return *this;
}

// One step is a single tick, not a frame.
KTime& KTime::operator++() { return *this += KTime(1); }
KTime& KTime::operator--() { return *this -= KTime(1); }

KTime KTime::operator++(int)
{
    const KTime old = *this;
    ++*this;
    return old;
}

KTime KTime::operator--(int)
{
    const KTime old = *this;
    --*this;
    return old;
}

KTime operator+(const KTime& a, const KTime& b) { return KTime(a) += b; }
KTime operator-(const KTime& a, const KTime& b) { return KTime(a) -= b; }

KTime operator*(const KTime& a, int factor)
{
    // Widening to int64_t first carries the sign over, so a factor of -1 still negates after the
    // wrap.
    return KTime(Wrap(static_cast<uint64_t>(a.Get()) * static_cast<uint64_t>(static_cast<int64_t>(factor))));
}

KTime operator*(const KTime& a, const KTime& b)
{
    return KTime(Wrap(static_cast<uint64_t>(a.Get()) * static_cast<uint64_t>(b.Get())));
}

KTime operator/(const KTime& a, const KTime& b)
{
    // Division by zero is defined here as 0 rather than left to trap.
    if (b.Get() == 0)
        return KTime(0);
    if (b.Get() == -1) // the one quotient that leaves 64 bits
        return KTime(Wrap(0 - static_cast<uint64_t>(a.Get())));
    return KTime(a.Get() / b.Get());
}

void KTime::SetTime(int hours, int minutes, int seconds, int frames, int fields, ETimeMode mode, double rate)
{
    SetTime(hours, minutes, seconds, frames, fields, 0, mode, rate);
}

void KTime::SetTime(int hours, int minutes, int seconds, int frames, int fields, int residual, ETimeMode mode,
                    double rate)
{
    ModeRules rules;
    int64_t ticks;
    if (Resolve(mode, rate, rules) && PartsToTicks(rules, hours, minutes, seconds, frames, fields, residual, ticks))
        mTime = ticks;
}

// When the mode or rate gives no rules, the answer is false and none of the outputs is written.
bool KTime::GetTime(int64_t& hours, int64_t& minutes, int64_t& seconds, int64_t& frames, int64_t& fields,
                    int64_t& residual, ETimeMode mode, double rate) const
{
    ModeRules rules;
    if (!Resolve(mode, rate, rules))
        return false;
    TimeParts parts;
    Split(rules, mTime, parts);
    hours = parts.hours;
    minutes = parts.minutes;
    seconds = parts.seconds;
    frames = parts.frames;
    fields = parts.fields;
    residual = parts.residual;
    return true;
}

namespace {

bool SplitTime(const KTime& time, KTime::ETimeMode mode, double rate, TimeParts& parts)
{
    ModeRules rules;
    if (!Resolve(mode, rate, rules))
        return false;
    Split(rules, time.Get(), parts);
    return true;
}

} // namespace

int64_t KTime::GetHour(bool cumulative, ETimeMode mode, double rate) const
{
    // Cumulative counts divide the raw ticks by the ordinary hour whatever the mode, and truncate
    // toward zero. For -1 tick that is 0, whereas the split form gives hour -1.
    if (cumulative)
        return mTime / kHour;
    TimeParts parts;
    return SplitTime(*this, mode, rate, parts) ? parts.hours : 0;
}

int64_t KTime::GetMinute(bool cumulative, ETimeMode mode, double rate) const
{
    if (cumulative)
        return mTime / (60 * kSecond);
    TimeParts parts;
    return SplitTime(*this, mode, rate, parts) ? parts.minutes : 0;
}

int64_t KTime::GetSecond(bool cumulative, ETimeMode mode, double rate) const
{
    if (cumulative)
        return mTime / kSecond;
    TimeParts parts;
    return SplitTime(*this, mode, rate, parts) ? parts.seconds : 0;
}

int64_t KTime::GetFrame(bool cumulative, ETimeMode mode, double rate) const
{
    if (cumulative) {
        ModeRules rules;
        // This is the number of frames since time zero: one ordinary second at 24 fps gives 24.
        return Resolve(mode, rate, rules) ? mTime / rules.frame : 0;
    }
    TimeParts parts;
    return SplitTime(*this, mode, rate, parts) ? parts.frames : 0;
}

int64_t KTime::GetField(bool cumulative, ETimeMode mode, double rate) const
{
    if (cumulative) {
        ModeRules rules;
        // A custom frame of one tick has a cumulativeField of 1 / 2 = 0, which must not become a
        // divisor.
        return Resolve(mode, rate, rules) && rules.cumulativeField > 0 ? mTime / rules.cumulativeField : 0;
    }
    TimeParts parts;
    return SplitTime(*this, mode, rate, parts) ? parts.fields : 0;
}

int64_t KTime::GetResidual(ETimeMode mode, double rate) const
{
    TimeParts parts;
    return SplitTime(*this, mode, rate, parts) ? parts.residual : 0;
}

KTime KTime::GetFramedTime(bool round) const
{
    ModeRules rules;
    if (!Resolve(eTimeModeDefault, 0.0, rules))
        return *this;
    // Floors, so that negative times also snap back to the frame start at or before them.
    Wide frame = FloorDiv(mTime, rules.frame);
    int64_t snapped;
    if (!FrameStart(rules, frame, snapped))
        return *this;
    // At 23.976 fps, tick 1926347917 divides to frame 1, but that frame starts at 1926347918, so
    // the loop steps back to frame 0.
    while (snapped > mTime) // the 23.976 grid runs up to a tick ahead of whole frames
        if (!FrameStart(rules, --frame, snapped))
            return *this;
    int64_t next;
    if (!round || !FrameStart(rules, frame + 1, next))
        return KTime(snapped);
    // Halfway rounds up: at 24 fps tick 962211625 is equally far from both starts and goes to the
    // next frame.
    return (Wide(mTime) - snapped >= Wide(next) - mTime) ? KTime(next) : KTime(snapped);
}

int64_t KTime::GetOneFrameValue(ETimeMode mode, double rate)
{
    if (mode != eTimeModeDefault && rate != 0.0)
        return FrameLengthOfRate(rate);
    // The result may be 0, for example for an unusable rate, so test it before dividing by it.
    return KTime_GetGlobalTimeModeObject()->mTicksPerFrame;
}

KTime KTime::GetSystemTimer()
{
    // Whole periods of 500 us are exactly 23,093,079 ticks; only the rest goes through a double.
    const uint64_t micro = kMpCounterToMicroSeconds(kMpGetCounter());
    const uint64_t periods = micro / 500;
    const uint64_t rest = micro % 500;
    // 1250 microseconds are 2 periods and 250 left over: 46186158 + 11546539 = 57732697 ticks. The
    // rest stays under 500, which keeps the double product small.
    return KTime(SaturateTicks(Wide(periods) * 23093079 + static_cast<int64_t>(std::floor(rest * 46186.158))));
}

KTime::ETimeMode KTime::GetGlobalTimeMode() { return CurrentMode(); }

void KTime::SetGlobalTimeMode(ETimeMode mode, double rate)
{
    // Fetched before locking because this call may take sTableLock itself; the other order would
    // deadlock on first use.
    const KTimeModeObject* current = KTime_GetGlobalTimeModeObject();
    std::lock_guard<std::mutex> guard(sTableLock);
    if (mode == current->mTimeMode)
        return;
    sGlobalTimeMode.store(mode);
    KTimeModeObject* row = FindRowOfFilledTable(mode);
    sCurrentRow.store(row, std::memory_order_release);
    if (row && mode == eTimeModeCustom)
        ApplyCustomRateLocked(*row, rate);
}

KTime::ETimeProtocol KTime::GetGlobalTimeProtocol() { return KTime_GetGlobalTimeFormat(); }

void KTime::SetGlobalTimeProtocol(ETimeProtocol protocol) { KTime_SetGlobalTimeFormat(protocol); }

double KTime::GetFrameRate(ETimeMode mode)
{
    // The default mode is resolved to the current one before the lookup, since it has no row of
    // its own.
    return RateOfMode(mode == eTimeModeDefault ? CurrentMode() : mode);
}

KTime::ETimeMode KTime::ConvertFrameRateToTimeMode(double rate, double precision)
{
    // Tries the modes by rising number and takes the first within reach, so precision matters:
    // 29.97 with 0.05 already matches 30 fps, while 0.001 finds the NTSC drop mode. The custom
    // row's present rate is tried as well.
    for (int mode = 1; mode <= kModeCount; ++mode) {
        const double modeRate = RateOfMode(mode);
        if (modeRate - precision <= rate && rate <= modeRate + precision)
            return static_cast<ETimeMode>(mode);
    }
    return eTimeModeDefault;
}

// ---- KTimeSpan ----------------------------------------------------------------------

KTime KTimeSpan::GetDuration() const { return mStart < mStop ? mStop - mStart : mStart - mStop; }

KTime KTimeSpan::GetSignedDuration() const { return mStop - mStart; }

// A span whose ends are equal counts as forward.
int KTimeSpan::GetDirection() const { return mStop < mStart ? -1 : 1; }

// The later end is excluded whichever way the span runs, so a span of zero length contains
// nothing.
bool KTimeSpan::IsInside(KTime time) const
{
    const KTime low = std::min(mStart, mStop);
    const KTime high = std::max(mStart, mStop);
    return low <= time && time < high;
}

// Both spans must run the same way. Forward 0 to 10 and 5 to 20 give 5 to 10; backward 10 to 0 and
// 20 to 5 give 10 to 5. Spans that only touch yield a zero-length span at the shared point.
KTimeSpan KTimeSpan::Intersect(const KTimeSpan& other) const
{
    if (GetDirection() != other.GetDirection())
        return KTimeSpan();
    if (GetDirection() > 0) {
        const KTimeSpan common(std::max(mStart, other.mStart), std::min(mStop, other.mStop));
        return common.mStart > common.mStop ? KTimeSpan() : common;
    }
    const KTimeSpan common(std::min(mStart, other.mStart), std::max(mStop, other.mStop));
    return common.mStart < common.mStop ? KTimeSpan() : common;
}

// The result also covers a gap: 0 to 10 joined with 20 to 30 becomes 0 to 30.
void KTimeSpan::UnionAssignment(const KTimeSpan& other)
{
    mStart = std::min(mStart, other.mStart);
    mStop = std::max(mStop, other.mStop);
}

// ---- The time-mode table's functions --------------------------------------------------

KTimeModeObject* KTime_GetGlobalTimeModeObject()
{
    if (KTimeModeObject* row = sCurrentRow.load(std::memory_order_acquire))
        return row;
    std::lock_guard<std::mutex> guard(sTableLock);
    // Looks again under the lock, so that a thread which had to wait does not refill the table
    // over another thread's choice.
    if (KTimeModeObject* row = sCurrentRow.load(std::memory_order_relaxed))
        return row;
    FillTableLocked();
    KTimeModeObject* row = &sTable[kRowOf30];
    sCurrentRow.store(row, std::memory_order_release);
    return row;
}

void KTime_SetGlobalTimeMode(KTime::ETimeMode mode, double rate)
{
    EnsureTableFilled();
    std::lock_guard<std::mutex> guard(sTableLock);
    // The custom mode is exempt so that setting it again can bring a new rate;
    // KTime::SetGlobalTimeMode returns early for it as well.
    if (mode != KTime::eTimeModeCustom && mode == sGlobalTimeMode.load())
        return;
    sGlobalTimeMode.store(mode);
    KTimeModeObject* row = FindRowOfFilledTable(mode);
    sCurrentRow.store(row, std::memory_order_release);
    // No mode test is needed, as ApplyCustomRateLocked turns away other rows. A refused rate
    // leaves the custom row's earlier values in force.
    if (row)
        ApplyCustomRateLocked(*row, rate);
}

KTime::ETimeMode KTime_GetGlobalTimeMode() { return CurrentMode(); }

KTime::ETimeProtocol KTime_GetGlobalTimeFormat()
{
    return static_cast<KTime::ETimeProtocol>(sGlobalTimeProtocol.load());
}

void KTime_SetGlobalTimeFormat(KTime::ETimeProtocol protocol) { sGlobalTimeProtocol.store(protocol); }

// Unlike KTime::GetFrameRate, this does not resolve the default mode; having no row, it yields
// 30.0.
double KTime_GetFrameRate(KTime::ETimeMode mode) { return RateOfMode(mode); }

// For the custom mode the pointer leads into shared storage whose text changes with the rate, so
// copy it if it must last.
const char* KTime_GetGlobalFrameRateString(KTime::ETimeMode mode)
{
    const KTimeModeObject* row = FindRow(mode);
    return row ? row->mRateName : "";
}

const char* KTime_GetGlobalTimeModeString(KTime::ETimeMode mode) { return KTime_GetTimeModeName(mode); }

const char* KTime_GetTimeModeName(int mode)
{
    const KTimeModeObject* row = FindRow(mode);
    return row ? row->mModeName : "";
}

int KTime_GetOldTimeModeCorrespondance(KTime::ETimeMode mode)
{
    const KTimeModeObject* row = FindRow(mode);
    return row ? row->mOldTimeMode : 3;
}

// Old values repeat: 3 stands in the rows of both 48 and 30 fps. The flag decides which rows may
// answer; by order alone the first would win.
KTime::ETimeMode KTime_GetTimeModeFromOldValue(int oldMode)
{
    EnsureTableFilled();
    for (const KTimeModeObject& row : sTable)
        if (row.mOldTimeMode == oldMode && row.mOldValuePreferred)
            return row.mTimeMode;
    return KTime::eTimeMode30;
}

// Whole names are compared first. Any other text is read as a number and has a lasting side
// effect: "15" sets the shared custom row to 15 fps. The custom mode is returned even when the
// rate is refused.
KTime::ETimeMode KTime_GetTimeModeFromFrameRate(const char* text)
{
    if (!text)
        text = "";
    EnsureTableFilled();
    for (const KTimeModeObject& row : sTable)
        if (std::strcmp(row.mRateName, text) == 0 || std::strcmp(row.mModeName, text) == 0)
            return row.mTimeMode;
    const double rate = LeadingNumber(text);
    std::lock_guard<std::mutex> guard(sTableLock);
    ApplyCustomRateLocked(*FindRowOfFilledTable(KTime::eTimeModeCustom), rate); // refused rates change nothing
    return KTime::eTimeModeCustom;
}

// The size of buffer is not checked: it must hold the listed rate names, their separators and the
// final zero. Protocols other than the two tested select no bit and give an empty text.
void KTime_GetControlStringList(char* buffer, KTime::ETimeProtocol protocol)
{
    if (!buffer)
        return;
    buffer[0] = '\0';
    const int listBit = protocol == KTime::eTimeProtocolSmpte ? 1 : (protocol == KTime::eTimeProtocolFrame ? 2 : 0);
    EnsureTableFilled();
    size_t length = 0;
    for (int k = 1; k <= kModeCount; ++k) {
        const KTimeModeObject& row = sTable[k - 1];
        if (!(row.mListFlags & listBit))
            continue;
        const size_t nameLength = std::strlen(row.mRateName);
        std::memcpy(buffer + length, row.mRateName, nameLength);
        length += nameLength;
        // Only the last row, the custom one, gets no separator after it. While that row has no
        // name the text ends in "~", and KStringListTemplate::SetText drops the empty piece.
        if (k < kModeCount)
            buffer[length++] = '~';
        buffer[length] = '\0';
    }
}

int KTime_GetFrameRateStringListIndex(KTime::ETimeMode mode)
{
    const int protocol = sGlobalTimeProtocol.load();
    EnsureTableFilled();
    int index = 0;
    // Counts the listed rows ahead of the wanted one. In the frame protocol 24 fps gets 10 and
    // 23.976 gets 11, because the unlisted 30 Drop row between them is passed over.
    for (const KTimeModeObject& row : sTable) {
        if (row.mTimeMode == mode)
            return index;
        const bool listed = protocol == KTime::eTimeProtocolSmpte   ? (row.mListFlags & 1) != 0
                            : protocol == KTime::eTimeProtocolFrame ? (row.mListFlags & 2) != 0
                                                                    : row.mListFlags != 0;
        if (listed)
            ++index;
    }
    return 0;
}

bool KTime_IsValidCustomFramerate(double rate) { return IsValidCustomRate(rate); }

bool KTime_GetNearestCustomFramerate(double rate, double& result)
{
    if (std::isnan(rate))
        return false;
    // No rate below 1.0 is valid, so the search starts there at the latest.
    for (double candidate = std::max(rate, 1.0); std::trunc(candidate) < 6000.0;
         candidate = std::trunc(candidate) + 1.0) {
        // The given rate is tried first, then the whole numbers above it, never lower ones. From
        // 12.3 the search passes 13 and 14 and stops at 15, whose frame is exactly 3079077200
        // ticks. If none is found below 6000, result is not written.
        if (IsValidCustomRate(candidate)) {
            result = candidate;
            return true;
        }
    }
    return false;
}

} // namespace zelsdk_2012_0
