/*
 * Represents a calendar moment, a signed span or a time of day as whole seconds in mDate, ticks in
 * mTime, a sign and a frame rate that splits the ticks into parts. Setters resolve the rate, where
 * -1 keeps the current one, build ticks with TimeOf and normalise: dates and times of day hold
 * less than one day in mTime, while spans keep their whole magnitude there with mDate at 0.
 * Arithmetic combines signed seconds and ticks and goes back through SetFromParts, so results obey
 * the same rules. Failures show in mValid and mLastError, and even const methods may write the
 * latter.
 */
#include "core/kdatetime.h"

#include "core/ktimerules.h"
#include "platform/clock.h"
#include "platform/localtime.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace zelsdk_2012_0 {

using ktimerules::AppendNumber;

namespace {

constexpr int64_t kTicksPerSecond = 46186158000;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2036;
constexpr size_t kTextBuffer = 56; // the parser's work buffer, its terminating zero included

constexpr int kRate30 = KTime::eTimeMode30;
constexpr int kRate30Drop = KTime::eTimeMode30Drop;
constexpr int kRateNtscDrop = KTime::eTimeModeNtscDrop;
constexpr int kRateNtscFull = KTime::eTimeModeNtscFull;
constexpr int kRatePal = KTime::eTimeModePal;
constexpr int kRate1000 = KTime::eTimeMode1000;
constexpr int kRate23976 = KTime::eTimeMode23976;

// Slot 0 is a filler so that months 1 to 12 index directly; the leap day is added in MonthLength.
const short kDaysPerMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Rates come from callers and texts as ints; only a time mode may become a KTime::ETimeMode.
// Any other rate is a mode without a row: every split fails, every part is 0.
bool IsTimeMode(int rate) { return rate >= KTime::eTimeModeDefault && rate <= KTime::eTimeModeCustom; }

// Call only after IsTimeMode has accepted the rate.
KTime::ETimeMode Mode(int rate) { return static_cast<KTime::ETimeMode>(rate); }

typedef int64_t (KTime::*PartGetter)(bool, KTime::ETimeMode, double) const;

// With cumulative the whole time is counted in that unit, as GetFrameCount needs; without it only
// the part shown in a timecode is returned.
int64_t PartAt(const KTime& time, PartGetter getter, bool cumulative, int rate)
{
    return IsTimeMode(rate) ? (time.*getter)(cumulative, Mode(rate), 0.0) : 0;
}

bool SplitAt(const KTime& time, int rate, int64_t& hours, int64_t& minutes, int64_t& seconds, int64_t& frames)
{
    // KTime also reports fields and a residual, which are dropped here. For a rate that is no time
    // mode the four outputs are left untouched, so callers test the result or preset them.
    int64_t fields = 0, residual = 0;
    return IsTimeMode(rate) && time.GetTime(hours, minutes, seconds, frames, fields, residual, Mode(rate));
}

// The two rates named here are not kept with a DATE_TIME: depending on the setter, either the type
// becomes TIME_ONLY or the rate becomes kRate30.
bool SyncWithClock(int rate) { return rate != kRateNtscFull && rate != kRate30Drop; }

bool IsKnownType(int type) { return type >= KDateTime::DATE_TIME && type <= KDateTime::TIME_ONLY; }

// Magnitudes: the most negative int has none, so it gives the largest.
int Magnitude(int value) { return value == INT_MIN ? INT_MAX : (value < 0 ? -value : value); }

int64_t Magnitude64(int64_t value)
{
    return value == INT64_MIN ? INT64_MAX : (value < 0 ? -value : value);
}

int64_t AddSaturated(int64_t a, int64_t b)
{
    int64_t sum;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // A sum overflows only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed.
    return b > 0 ? INT64_MAX : INT64_MIN;
}

int64_t MultiplySaturated(int64_t a, int64_t b)
{
    int64_t product;
    if (!__builtin_mul_overflow(a, b, &product))
        return product;
    // Operands of different sign overflow downwards, others upwards; a zero factor cannot get
    // here.
    return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
}

// Truncated toward zero, and saturated: no double reaches an integer it does not fit.
int64_t WholeSeconds(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    // The limit lies a little below 2^63, about 9.223e18, because converting a double outside the
    // integer's range is undefined.
    if (seconds >= 9.2e18)
        return INT64_MAX;
    if (seconds <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(seconds);
}

KTime TimeOf(int64_t hours, int minutes, int seconds, int frames, int rate)
{
    // Starting from 0 means that a rate that is no time mode gives a zero time. Hours arrive as 64
    // bits because a day count times 24 can exceed an int.
    KTime time(0);
    // An hour count past an int cannot be a KTime either; SetTime then leaves 0.
    if (IsTimeMode(rate))
        time.SetTime(static_cast<int>(hours > INT_MAX ? INT_MAX : hours), minutes, seconds, frames, 0, Mode(rate));
    return time;
}

// One day of the rate; a real day for a rate that has no frame length.
int64_t OneDay(int rate)
{
    // This is 24 hours of the rate's own timecode, which need not last exactly 86,400 real
    // seconds.
    const int64_t day = TimeOf(24, 0, 0, 0, rate).Get();
    return day > 0 ? day : kSecondsPerDay * kTicksPerSecond;
}

bool SplitLocalDate(int64_t date, std::tm& fields) { return platform::ToLocalTime(date, fields); }

int MonthLength(int year, int month)
{
    // Divisibility by 4 is enough: between 1970 and 2036 the only century year is 2000, which is a
    // leap year.
    return (month == 2 && year % 4 == 0) ? 29 : kDaysPerMonth[month];
}

KString ToKString(const std::string& text) { return KString(text.data(), text.size()); }

const char* FrameSeparator(int rate)
{
    // GetRateFromChar maps these marks back to rates, so both tables must change together. The
    // blank used for other rates is not recognised there.
    switch (rate) {
    case kRate30: return "'";
    case kRateNtscDrop: return ";";
    case kRateNtscFull: return ":";
    case kRatePal: return ",";
    case kRate1000: return ".";
    default: return " ";
    }
}

const char* RateSuffix(int rate)
{
    // Text carrying this suffix should not go to Set(const char*), where each letter would count
    // as a field separator.
    switch (rate) {
    case kRate30: return "FRM";
    case kRateNtscDrop: return "DF ";
    case kRateNtscFull: return "NDF";
    case kRatePal: return "PAL";
    case kRate1000: return "MS ";
    case kRate23976: return "DF";
    default: return "???";
    }
}

unsigned char ToBcd(int value)
{
    // Only the last two digits survive: 59 becomes 0x59, and 789 milliseconds become 0x89.
    const int twoDigits = value % 100;
    return static_cast<unsigned char>((twoDigits / 10) * 16 + twoDigits % 10);
}

// The byte's two hexadecimal digits read as a decimal number, as far as they are decimal.
int FromBcd(unsigned char byte)
{
    const int high = byte >> 4;
    const int low = byte & 0x0f;
    // 0x59 gives 59, 0x5A keeps only the 5, and 0xA3 gives 0.
    if (high > 9)
        return 0;
    return low > 9 ? high : high * 10 + low;
}

} // namespace

void KLib_GetCurrentLocalTime(kLocalTime& time)
{
    time = kLocalTime();
    constexpr uint64_t kUnixEpochInFileTime = 116444736000000000; // 1970-01-01 in 100 ns since 1601
    const uint64_t fileTime = platform::SystemFileTime();
    // An earlier clock would wrap in the unsigned subtraction below; the caller then gets the
    // freshly reset fields, as it does when the conversion to local time fails.
    if (fileTime < kUnixEpochInFileTime)
        return;
    const uint64_t sinceEpoch = fileTime - kUnixEpochInFileTime;
    std::tm fields = {};
    if (!platform::ToLocalTime(static_cast<int64_t>(sinceEpoch / 10000000), fields))
        return;
    // std::tm counts years from 1900 and months from 0.
    time.mYear = fields.tm_year + 1900;
    time.mMonth = fields.tm_mon + 1;
    time.mDay = fields.tm_mday;
    time.mHour = fields.tm_hour;
    time.mMinute = fields.tm_min;
    time.mSecond = fields.tm_sec;
    // One second holds 10,000,000 units, so a remainder of 1,234,567 divided by 10,000 gives 123
    // milliseconds.
    time.mMilliSecond = static_cast<int32_t>(sinceEpoch % 10000000 / 10000);
}

// ---- Construction -------------------------------------------------------------------

KDateTime::KDateTime() { Set(); }
// The constructors that take values forward to the Set overload with the same parameters, so their
// rules are those of the setters.
KDateTime::KDateTime(int type, int rate) { Set(type, rate); }
KDateTime::KDateTime(int hours, int minutes, int seconds, int frames, int rate)
{
    Set(hours, minutes, seconds, frames, rate);
}
KDateTime::KDateTime(int days, int hours, int minutes, int seconds, int frames, int rate)
{
    Set(days, hours, minutes, seconds, frames, rate);
}
KDateTime::KDateTime(int year, int month, int day, int hours, int minutes, int seconds, int frames, int rate)
{
    Set(year, month, day, hours, minutes, seconds, frames, rate);
}
KDateTime::KDateTime(double seconds, int type, int rate) { Set(seconds, type, rate); }
KDateTime::KDateTime(int64_t date, int64_t ticks, int type, int rate)
{
    Set(date, ticks, type, rate);
}
KDateTime::KDateTime(int64_t date, KTime time, int type, int rate) { Set(date, time, type, rate); }
KDateTime::KDateTime(int64_t ticks, int rate) { Set(ticks, rate); }
KDateTime::KDateTime(KTime time, int rate) { Set(time, rate); }
KDateTime::KDateTime(const char* text) { Set(text); }

KDateTime::KDateTime(const KDateTime& other) = default;
KDateTime& KDateTime::operator=(const KDateTime& other) = default;
KDateTime::~KDateTime() = default;

// ---- Private steps ------------------------------------------------------------------

int KDateTime::ResolveRate(int rate) const { return rate == -1 ? mRate : rate; }

// Reads mValid and mType, so a setter must store both before calling it. Spans and times of day
// get date 0 and only the current time of day; milliseconds are passed as frames at kRate1000.
bool KDateTime::SetToTimeNow()
{
    kLocalTime now;
    KLib_GetCurrentLocalTime(now);
    mDate = (mValid && mType == DATE_TIME) ? CalculateDateOnly(now.mYear, now.mMonth, now.mDay) : 0;
    mTime = TimeOf(now.mHour, now.mMinute, now.mSecond, now.mMilliSecond, kRate1000);
    return true;
}

// Carries whole days from mTime into mDate so that mTime ends at 0 or more and below one day.
// Minus one hour divides to 0 days with a negative rest, which becomes 23 hours with the date one
// day earlier. A time of day drops the carried days and so wraps around midnight. It depends on
// mRate and mType being set already.
void KDateTime::AdjustTime()
{
    const int64_t day = OneDay(mRate);
    int64_t days = mTime.Get() / day;
    int64_t rest = mTime.Get() % day;
    if (rest < 0) {
        rest += day;
        --days;
    }
    mTime = rest;
    mDate = AddSaturated(mDate, days * kSecondsPerDay);
    if (mValid && mType == TIME_ONLY)
        mDate = 0;
}

// Moves mDate back to its midnight and returns what was cut off, or 0 when there is no valid date;
// the caller has to put that part into mTime or it is lost.
KTime KDateTime::AdjustDate()
{
    std::tm fields = {};
    if (!mValid || mType != DATE_TIME || !SplitLocalDate(mDate, fields))
        return KTime(0);
    // Midnight is taken in standard time, so the cut can be negative: 00:30 summer time on the
    // 10th lies 30 minutes before it where clocks shift by an hour. AdjustTime must therefore
    // follow.
    const int64_t midnight = CalculateDateOnly(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
    KTime cut;
    cut.SetSecondDouble(static_cast<double>(mDate - midnight));
    mDate = midnight;
    return cut;
}

// Corrects the arguments in place and answers whether they were right from the start. Year and
// month are clamped before the day because MonthLength needs a valid month as index: 2023/02/30
// becomes 2023/02/28 with "Invalid day".
bool KDateTime::ValidateDate(int& year, int& month, int& day)
{
    bool valid = true;
    // Pulls the field into its range; the last field out of range names the error.
    const auto clamp = [&](int& field, int low, int high, const char* below, const char* above) {
        if (field >= low && field <= high)
            return;
        mLastError = field < low ? below : above;
        field = field < low ? low : high;
        valid = false;
    };
    clamp(year, kFirstYear, kLastYear, "Invalid year (<1970)", "Invalid year (>2036)");
    clamp(month, 1, 12, "Invalid month (<1)", "Invalid month (>12)");
    clamp(day, 1, MonthLength(year, month), "Invalid day (<1)", "Invalid day");
    return valid;
}

int64_t KDateTime::CalculateDateOnly(int year, int month, int day)
{
    std::tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_isdst = 0; // standard time: every day is 86,400 seconds long
    int64_t seconds = 0;
    // A failed conversion gives 0, which cannot be told from the start of 1970 in UTC.
    return platform::FromLocalTime(fields, seconds) ? seconds : 0;
}

// message is written only for an unknown separator, so the caller must preset it to null.
int KDateTime::GetRateFromChar(char separator, const char*& message)
{
    switch (separator) {
    case '\'': return kRate30;
    case ';': return kRateNtscDrop;
    case ':': return kRateNtscFull;
    case ',': return kRatePal;
    case '.': return kRate1000;
    default:
        message = " Unknown rate - KDateTime error: GetRateFromChar";
        return kRate1000;
    }
}

// ---- Setters --------------------------------------------------------------------------

void KDateTime::Set()
{
    // mRate is left as it was, so resetting to the present keeps the rate in use.
    mLastError.Empty();
    mValid = true;
    mSign = 1;
    mType = DATE_TIME;
    mDate = 0;
    mTime = 0;
    // Comes last because it decides from mValid and mType whether a date is stored.
    SetToTimeNow();
}

void KDateTime::Set(int type, int rate)
{
    mLastError.Empty();
    rate = ResolveRate(rate);
    if (!IsKnownType(type)) {
        // Only validity and the message change here; type, rate, date and time keep their former
        // values.
        mValid = false;
        mLastError = "Wrong type - KDateTime::Set";
        return;
    }
    mValid = true;
    // A date at a clock-free rate turns into a time of day, whereas the setter that takes year,
    // month and day keeps the date and changes the rate instead.
    mType = (type == DATE_TIME && !SyncWithClock(rate)) ? TIME_ONLY : type;
    mRate = rate;
    mSign = 1;
    mDate = 0;
    mTime = 0;
    SetToTimeNow();
}

// Signs are dropped and the result is a TIME_ONLY that wraps at one day, so at kRate1000 25 hours
// become 01:00.
void KDateTime::Set(int hours, int minutes, int seconds, int frames, int rate)
{
    rate = ResolveRate(rate);
    Set(TimeOf(Magnitude(hours), Magnitude(minutes), Magnitude(seconds), Magnitude(frames), rate), rate);
}

void KDateTime::Set(int days, int hours, int minutes, int seconds, int frames, int rate)
{
    mLastError.Empty();
    mRate = ResolveRate(rate);
    mValid = true;
    mType = TIME_SPAN;
    mDate = 0;
    // One negative field makes the whole span negative: -1 day and 2 hours is read as minus 26
    // hours, not as minus 22.
    mSign = (days < 0 || hours < 0 || minutes < 0 || seconds < 0 || frames < 0) ? -1 : 1;
    // Widened before multiplying, since a large day count times 24 does not fit an int.
    const int64_t allHours = int64_t(Magnitude(hours)) + int64_t(Magnitude(days)) * 24;
    mTime = TimeOf(allHours, Magnitude(minutes), Magnitude(seconds), Magnitude(frames), mRate);
}

void KDateTime::Set(int year, int month, int day, int hours, int minutes, int seconds, int frames, int rate)
{
    mLastError.Empty();
    rate = ResolveRate(rate);
    const int stored = SyncWithClock(rate) ? rate : kRate30;
    year = Magnitude(year);
    month = Magnitude(month);
    day = Magnitude(day);
    if (!ValidateDate(year, month, day)) {
        // The nested Set clears mLastError, so the message is saved and restored. The object then
        // holds the present moment and counts as valid; only the message shows that the date was
        // refused.
        const KString message = mLastError;
        Set(DATE_TIME, stored);
        mLastError = message;
        return;
    }
    mValid = true;
    mType = DATE_TIME;
    mSign = 1;
    mRate = stored;
    mDate = CalculateDateOnly(year, month, day);
    // A clock-free rate's timecode is read as such, then kept as clock time.
    mTime = TimeOf(Magnitude(hours), Magnitude(minutes), Magnitude(seconds), Magnitude(frames), rate);
    // Hours past the end of the day move the date: 2020/01/31 with 25 hours at kRate1000 becomes
    // 2020/02/01 01:00. mRate has to be stored before this, as it sets the length of a day.
    AdjustTime();
}

void KDateTime::Set(double seconds, int type, int rate)
{
    mLastError.Empty();
    rate = ResolveRate(rate);
    mValid = true;
    mType = (type == DATE_TIME && !SyncWithClock(rate)) ? TIME_ONLY : type;
    mRate = rate;
    mSign = 1;
    // Switches on the stored type, since a date at a clock-free rate has already become a time of
    // day.
    switch (mType) {
    case DATE_TIME:
        // Before 1970 in UTC is still a date east of Greenwich: the sign is kept.
        mDate = WholeSeconds(seconds);
        mTime = 0;
        // The returned cut is ignored because the next line measures from the original double and
        // so keeps the fraction: in a UTC zone 90061.5 gives midnight 86400 and a time of 3661.5
        // seconds.
        AdjustDate();
        mTime.SetSecondDouble(seconds - static_cast<double>(mDate));
        AdjustTime(); // the first hour of a summer day lies before its standard-time midnight
        break;
    case TIME_SPAN:
        mDate = 0;
        mTime.SetSecondDouble(seconds);
        // The sign must be read before the next line replaces the ticks by their magnitude.
        mSign = mTime.Get() < 0 ? -1 : 1;
        mTime = Magnitude64(mTime.Get());
        break;
    case TIME_ONLY:
        mDate = 0;
        mTime.SetSecondDouble(std::fabs(seconds));
        AdjustTime();
        break;
    default:
        mValid = false;
        mLastError = "Wrong Type - KDateTime::Set";
        break;
    }
}

// Shared by the setters that take a date with ticks, and through them by the arithmetic operators,
// which pass signed parts and rely on the normalising done here.
void KDateTime::SetFromParts(int64_t date, int64_t ticks, int type, int rate)
{
    mLastError.Empty();
    rate = ResolveRate(rate);
    mValid = true;
    mType = type;
    mRate = rate;
    mSign = 1;
    switch (type) {
    case DATE_TIME: {
        mRate = SyncWithClock(rate) ? rate : kRate30;
        mDate = date; // kept signed: the first day lies before 1970 in UTC east of Greenwich
        // mDate must be stored first, because AdjustDate cuts it in place. The cut is added to the
        // caller's ticks, and AdjustTime then carries any excess or shortfall into the date.
        const KTime cut = AdjustDate();
        mTime = AddSaturated(ticks, cut.Get());
        AdjustTime();
        break;
    }
    case TIME_SPAN: {
        KTime whole;
        whole.SetSecondDouble(static_cast<double>(date));
        // Both parts are folded into one tick count so that a single sign covers the span: 86400
        // seconds and minus one hour give plus 23 hours.
        const int64_t total = AddSaturated(whole.Get(), ticks);
        mDate = 0;
        mSign = total < 0 ? -1 : 1;
        mTime = Magnitude64(total);
        break;
    }
    case TIME_ONLY:
        mDate = 0;
        mTime = ticks;
        // The date is ignored and negative ticks wrap backwards, so minus one hour becomes 23:00
        // at kRate1000.
        AdjustTime();
        break;
    default:
        mValid = false;
        mLastError = "Wrong type - KDateTime::Set";
        break;
    }
}

void KDateTime::Set(int64_t date, int64_t ticks, int type, int rate) { SetFromParts(date, ticks, type, rate); }

void KDateTime::Set(int64_t date, KTime time, int type, int rate) { SetFromParts(date, time.Get(), type, rate); }

void KDateTime::Set(int64_t ticks, int rate)
{
    mLastError.Empty();
    mRate = ResolveRate(rate);
    mValid = true;
    mType = TIME_ONLY;
    mSign = 1;
    mDate = 0;
    // The sign is dropped, so minus one hour becomes 01:00 here, unlike in SetFromParts.
    mTime = Magnitude64(ticks);
    AdjustTime();
}

void KDateTime::Set(KTime time, int rate) { Set(time.Get(), rate); }

void KDateTime::Set(const char* text)
{
    // The scan is bounded, so at most 55 characters are accepted. Null is treated as an empty
    // text, and a text that is too long leaves the earlier values in place, only marked invalid.
    const size_t length = text ? strnlen(text, kTextBuffer) : 0;
    if (length >= kTextBuffer) {
        mValid = false;
        mLastError = "Text too long - KDateTime::Set";
        return;
    }
    std::string work(text ? text : "", length);
    int sign = 1;
    if (!work.empty() && work[0] == '-') {
        // The minus is removed so that it does not count as a separator; it takes effect only when
        // the text turns out to be a span.
        sign = -1;
        work.erase(0, 1);
    }

    // Read from the right: frames, then seconds, minutes, hours, day, month and year.
    enum { kFrames, kSeconds, kMinutes, kHours, kDay, kMonth, kYear, kFieldCount };
    // Digits beyond a field's width are dropped from the left, so 123 in the seconds field reads
    // as 23. The day has room for four digits because it may count the days of a span.
    static const int kWidths[kFieldCount] = {3, 2, 2, 2, 4, 2, 4};
    int values[kFieldCount] = {};
    int digits[kFieldCount] = {};
    int scale[kFieldCount] = {1, 1, 1, 1, 1, 1, 1};
    int field = kFrames;
    char separator = '\0';
    // In "2020/01/31 10:20:30'05" the apostrophe sets the rate, the colons and the blank lead
    // through seconds, minutes and hours to the day, and the slashes lead on to month and year.
    for (size_t i = work.size(); i-- > 0;) {
        const char c = work[i];
        if (c >= '0' && c <= '9') {
            if (digits[field] < kWidths[field]) {
                // Digits arrive lowest first, so the scale grows tenfold each time: 45 is 5 * 1 +
                // 4 * 10.
                values[field] += (c - '0') * scale[field];
                scale[field] *= 10;
                ++digits[field];
            }
            continue;
        }
        if (field == kYear)
            continue;
        if (field == kFrames)
            separator = c;
        // Every non-digit starts a new field, so two separators in a row leave an empty field with
        // value 0.
        ++field;
    }

    const char* rateMessage = nullptr;
    // A text without a separator passes the zero character, which is unknown: it is read at
    // kRate1000 and the message is kept for the end.
    const int rate = GetRateFromChar(separator, rateMessage);
    if (work.empty()) {
        Set();
        // An empty text, or a lone minus, holds the current time but is marked invalid; the flag
        // is cleared after Set because Set raises it.
        mValid = false;
    } else if (field <= kHours) {
        Set(values[kHours], values[kMinutes], values[kSeconds], values[kFrames], rate);
    } else if (field == kDay) {
        Set(values[kDay], values[kHours], values[kMinutes], values[kSeconds], values[kFrames], rate);
        // Set works the sign out from the fields, which are not negative here, so the text's sign
        // has to be applied afterwards.
        mSign = sign;
    } else {
        // A text that stops at the month leaves the year at 0, which is refused: the result is the
        // present moment with an error message.
        Set(values[kYear], values[kMonth], values[kDay], values[kHours], values[kMinutes], values[kSeconds],
            values[kFrames], rate);
    }
    // The setters clear mLastError, so the rate message can be stored only now, and an error from
    // a setter takes precedence.
    if (mLastError.IsEmpty() && rateMessage)
        mLastError = rateMessage;
}

void KDateTime::SetBCD(const unsigned char* bytes, int rate)
{
    if (!bytes) {
        mValid = false;
        mLastError = "No BCD bytes - KDateTime::SetBCD";
        return;
    }
    // The bytes are hours, minutes, seconds and frames, in the order GetBCDTimeString writes them;
    // one byte holds at most 99.
    Set(FromBcd(bytes[0]), FromBcd(bytes[1]), FromBcd(bytes[2]), FromBcd(bytes[3]), rate);
}

void KDateTime::SetValid() { mValid = true; }
void KDateTime::SetInvalid() { mValid = false; }

// Changes how the ticks are split, not how long they last. The length of a day depends on the
// rate, so dates and times of day are normalised again, while spans may exceed a day and are left
// alone.
void KDateTime::SetIn(int rate)
{
    rate = ResolveRate(rate);
    mRate = (mType == DATE_TIME && !SyncWithClock(rate)) ? kRate30 : rate;
    if (mType != TIME_SPAN)
        AdjustTime();
}

void KDateTime::SetInMilli() { SetIn(kRate1000); }
void KDateTime::SetInFrame() { SetIn(kRate30); }
void KDateTime::SetLastError(const KString& text) { mLastError = text; }

// ---- Queries --------------------------------------------------------------------------

bool KDateTime::IsValid() const { return mValid; }
bool KDateTime::IsPositive() const { return mSign == 1; }
bool KDateTime::IsNegative() const { return mSign != 1; }
bool KDateTime::IsInDateTime() const { return mValid && mType == DATE_TIME; }
bool KDateTime::IsInTimeSpan() const { return mValid && mType == TIME_SPAN; }
bool KDateTime::IsInTimeOnly() const { return mValid && mType == TIME_ONLY; }
bool KDateTime::IsInNtscFull() const { return mValid && mRate == kRateNtscFull; }
bool KDateTime::IsInNtscDrop() const { return mValid && mRate == kRateNtscDrop; }
bool KDateTime::IsInPal() const { return mValid && mRate == kRatePal; }
bool KDateTime::IsInMilli() const { return mValid && mRate == kRate1000; }
bool KDateTime::IsInFrame() const { return mValid && mRate == kRate30; }
bool KDateTime::IsSyncWithClock(int rate) const { return SyncWithClock(ResolveRate(rate)); }
KString KDateTime::GetLastError() const { return mLastError; }

// Leaves out mDate: for a calendar moment this is only the time of day.
KTime KDateTime::GetKTime() const { return mValid ? KTime(mSign * mTime.Get()) : KTime(0); }

// On failure the three arguments are left untouched.
bool KDateTime::GetDate(int& year, int& month, int& day) const
{
    std::tm fields = {};
    if (!mValid || mType != DATE_TIME || !SplitLocalDate(mDate, fields))
        return false;
    year = fields.tm_year + 1900;
    month = fields.tm_mon + 1;
    day = fields.tm_mday;
    return true;
}

int KDateTime::GetYear() const
{
    int year = 0, month = 0, day = 0;
    return GetDate(year, month, day) ? year : 0;
}

int KDateTime::GetMonth() const
{
    int year = 0, month = 0, day = 0;
    return GetDate(year, month, day) ? month : 0;
}

int KDateTime::GetDay() const
{
    if (!mValid)
        return 0;
    if (mType == TIME_SPAN)
        return static_cast<int>(PartAt(mTime, &KTime::GetHour, false, mRate) / 24);
    int year = 0, month = 0, day = 0;
    return GetDate(year, month, day) ? day : 0;
}

int KDateTime::GetDayOfWeek() const
{
    std::tm fields = {};
    if (!mValid || mType != DATE_TIME || !SplitLocalDate(mDate, fields))
        return 0;
    // std::tm numbers Sunday as 0, so the answer runs from 1 for Sunday to 7 for Saturday and 0 is
    // free to mean no date.
    return fields.tm_wday + 1;
}

int KDateTime::GetHour() const
{
    if (!mValid)
        return 0;
    const int64_t hours = PartAt(mTime, &KTime::GetHour, false, mRate);
    return static_cast<int>(mType == TIME_SPAN ? hours % 24 : hours);
}

int KDateTime::GetMinute() const
{
    return mValid ? static_cast<int>(PartAt(mTime, &KTime::GetMinute, false, mRate)) : 0;
}

int KDateTime::GetSecond() const
{
    return mValid ? static_cast<int>(PartAt(mTime, &KTime::GetSecond, false, mRate)) : 0;
}

int KDateTime::GetFrame() const { return mValid ? static_cast<int>(PartAt(mTime, &KTime::GetFrame, false, mRate)) : 0; }

int KDateTime::GetMilli() const
{
    // Milliseconds are the frames of a 1000-per-second rate, so the object's own rate plays no
    // part.
    return mValid ? static_cast<int>(PartAt(mTime, &KTime::GetFrame, false, kRate1000)) : 0;
}

double KDateTime::GetTime() const
{
    return mValid ? (mTime.GetSecondDouble() + static_cast<double>(mDate)) * mSign : 0.0;
}

double KDateTime::GetInMilli() const { return GetTime(); }

// Counts the frames in mTime alone, so the days of a calendar date are not included.
int64_t KDateTime::GetFrameCount() const { return mValid ? PartAt(mTime, &KTime::GetFrame, true, mRate) * mSign : 0; }

int64_t KDateTime::GetDateOnly() const { return (mValid && mType != TIME_ONLY) ? mSign * mDate : 0; }

int64_t KDateTime::GetTimeOnly() const { return mValid ? mSign * mTime.Get() : 0; }

int64_t KDateTime::GetNanoTime() const { return GetTimeOnly(); }

double KDateTime::GetTimeNow()
{
    // Overwrites this object with the present moment before answering; it is not a mere query.
    Set();
    return mTime.GetSecondDouble() + static_cast<double>(mDate);
}

// ---- Texts ------------------------------------------------------------------------------

KString KDateTime::GetDateString(int) const
{
    if (!mValid)
        return KString();
    std::string text;
    if (mType == DATE_TIME) {
        int year = 0, month = 0, day = 0;
        if (!GetDate(year, month, day))
            return KString();
        AppendNumber(text, year, 4);
        text += '/';
        AppendNumber(text, month, 2);
        text += '/';
        AppendNumber(text, day, 2);
    } else if (mType == TIME_SPAN) {
        // The sign of a span appears only in front of the days; GetTimeString prints the magnitude
        // without one.
        if (IsNegative())
            text += '-';
        AppendNumber(text, GetDay(), 2);
    } else {
        // A time of day yields an empty text and a message, which is why GetDateTimeString handles
        // that type before calling here.
        mLastError = "unknown date type (NEVER APPEND) - KDateTime error: GetDateString ";
    }
    return ToKString(text);
}

KString KDateTime::GetTimeString(int rate) const
{
    if (!mValid)
        return KString();
    rate = ResolveRate(rate);
    int64_t hours, minutes, seconds, frames;
    if (!SplitAt(mTime, rate, hours, minutes, seconds, frames)) {
        mLastError = "Unknown rate - KDateTime error: GetTimeString";
        // A rate that cannot be split gives this fixed marker along with the message, not an empty
        // text.
        return KString("99:99:99:99");
    }
    if (mType == TIME_SPAN)
        hours %= 24;
    std::string text;
    AppendNumber(text, hours, 2);
    text += ':';
    AppendNumber(text, minutes, 2);
    text += ':';
    AppendNumber(text, seconds, 2);
    text += FrameSeparator(rate);
    // Milliseconds need three digits, as in 10:20:30.045; frame counts are padded to two.
    AppendNumber(text, frames, rate == kRate1000 ? 3 : 2);
    return ToKString(text);
}

KString KDateTime::GetTimeStringWithRateDesc(bool, int rate) const
{
    if (!mValid)
        return KString();
    // The rate is resolved for the suffix as well, since RateSuffix has no entry for -1.
    return GetTimeString(rate) + RateSuffix(ResolveRate(rate));
}

KString KDateTime::GetDateTimeString(int rate) const
{
    if (!mValid)
        return KString();
    if (mType == TIME_ONLY)
        return GetTimeString(rate);
    return GetDateString() + " " + GetTimeString(rate);
}

KString KDateTime::GetDateTimeStringWithRateDesc(bool, int rate) const
{
    if (!mValid)
        return KString();
    if (mType == TIME_ONLY)
        return GetTimeStringWithRateDesc(false, rate);
    return GetDateString() + " " + GetTimeStringWithRateDesc(false, rate);
}

// The first eight characters are HH:MM:SS, so the rate's separator and the frames are cut off.
KString KDateTime::GetNormalTimeString() const { return GetTimeString(-1).Left(8); }

KString KDateTime::GetKTimeTimeString(int info) const
{
    if (!mValid)
        return KString();
    if (!IsTimeMode(mRate))
        return KString(); // as KTime writes a mode without a row
    char buffer[128];
    return KString(mTime.GetTimeString(buffer, info, Mode(mRate), KTime::eTimeProtocolSmpte));
}

KString KDateTime::GetBCDTimeString() const
{
    if (!mValid)
        return KString();
    const char bytes[4] = {static_cast<char>(ToBcd(GetHour())), static_cast<char>(ToBcd(GetMinute())),
                           static_cast<char>(ToBcd(GetSecond())), static_cast<char>(ToBcd(GetFrame()))};
    // The length is passed explicitly because the bytes are raw and may be 0, as at midnight,
    // which would end a C string.
    return KString(bytes, sizeof bytes);
}

// ---- Arithmetic -------------------------------------------------------------------------

int64_t KDateTime::OrderDate() const { return (!mValid || mType == TIME_ONLY) ? 0 : mSign * mDate; }

// Ordering and arithmetic see signed values, and an invalid object counts as 0.
int64_t KDateTime::OrderTime() const { return mValid ? mSign * mTime.Get() : 0; }

KDateTime KDateTime::operator+(const KDateTime& other) const
{
    if (!mValid || !other.mValid)
        return *this;
    if (!IsKnownType(mType) || !IsKnownType(other.mType)) {
        mLastError = "unknown date type (NEVER APPEND) - KDateTime error: operator + ";
        return *this;
    }
    // Two moments have no meaningful sum, so the left operand comes back unchanged with a message.
    if (mType == DATE_TIME && other.mType == DATE_TIME) {
        mLastError = "cannot add two DATE_TIME - KDateTime error: operator + ";
        return *this;
    }
    // A date outranks a span and a span outranks a time of day when the type of the result is
    // chosen.
    int type = TIME_ONLY;
    if (mType == DATE_TIME || other.mType == DATE_TIME)
        type = DATE_TIME;
    else if (mType == TIME_SPAN || other.mType == TIME_SPAN)
        type = TIME_SPAN;
    // The result takes the left operand's rate and is normalised: at kRate1000, 23:00 plus 02:00
    // as times of day is 01:00, while a date moves to the next day.
    return KDateTime(AddSaturated(OrderDate(), other.OrderDate()), AddSaturated(OrderTime(), other.OrderTime()),
                     type, mRate);
}

KDateTime KDateTime::operator-(const KDateTime& other) const
{
    if (!mValid || !other.mValid)
        return *this;
    if (!IsKnownType(mType) || !IsKnownType(other.mType)) {
        mLastError = "unknown date type (NEVER APPEND) - KDateTime error: operator - ";
        return *this;
    }
    int type = TIME_ONLY;
    if (mType == DATE_TIME) {
        // The distance between two moments is a span; taking a span or a time of day from a moment
        // gives a moment.
        type = other.mType == DATE_TIME ? TIME_SPAN : DATE_TIME;
    } else if (other.mType == DATE_TIME) {
        mLastError = mType == TIME_SPAN ? "cannot sub a DATE_TIME from a TIME_SPAN - KDateTime error: operator - "
                                        : "cannot subtract a DATE_TIME from a TIME_ONLY - KDateTime error: operator - ";
        return *this;
    } else if (mType == TIME_SPAN || other.mType == TIME_SPAN) {
        type = TIME_SPAN;
    }
    // One hour minus three as spans is a negative span of two hours; the same times of day wrap to
    // 22:00 at kRate1000.
    return KDateTime(AddSaturated(OrderDate(), -other.OrderDate()), AddSaturated(OrderTime(), -other.OrderTime()),
                     type, mRate);
}

KDateTime KDateTime::operator*(int factor) const
{
    if (!mValid)
        return *this;
    if (mType == DATE_TIME) {
        mLastError = "cannot multiply a DATE_TIME - KDateTime error: operator * ";
        return *this;
    }
    // A span grows freely, but a time of day wraps: at kRate1000 13:00 times 2 is 26 hours and so
    // 02:00.
    return KDateTime(MultiplySaturated(OrderDate(), factor), MultiplySaturated(OrderTime(), factor), mType, mRate);
}

KDateTime KDateTime::operator/(int divisor) const
{
    // Division by zero returns an unchanged copy and leaves no message.
    if (!mValid || divisor == 0)
        return *this;
    if (mType == DATE_TIME) {
        mLastError = "cannot divide a DATE_TIME - KDateTime error: operator / ";
        return *this;
    }
    return KDateTime(OrderDate() / divisor, OrderTime() / divisor, mType, mRate);
}

bool KDateTime::operator>(const KDateTime& other) const
{
    // Seconds decide first, which works because a date's ticks always stay below one day after
    // normalising. Type and rate are not compared.
    if (OrderDate() != other.OrderDate())
        return OrderDate() > other.OrderDate();
    return OrderTime() > other.OrderTime();
}

bool KDateTime::operator<(const KDateTime& other) const { return other > *this; }
bool KDateTime::operator>=(const KDateTime& other) const { return !(other > *this); }
bool KDateTime::operator<=(const KDateTime& other) const { return !(*this > other); }

bool KDateTime::operator==(const KDateTime& other) const
{
    // Validity and sign count here but not in the ordering, so two objects can be both <= and >=
    // without being equal. Type and rate are ignored.
    return mValid == other.mValid && mSign == other.mSign && mDate == other.mDate && mTime == other.mTime;
}

bool KDateTime::operator!=(const KDateTime& other) const { return !(*this == other); }

KDateTime& KDateTime::operator++()
{
    IncrFrame(1);
    return *this;
}

KDateTime KDateTime::operator++(int)
{
    // The copy has to be taken before the step, since IncrFrame assigns to this object.
    const KDateTime old(*this);
    IncrFrame(1);
    return old;
}

KDateTime& KDateTime::operator--()
{
    DecrFrame(1);
    return *this;
}

KDateTime KDateTime::operator--(int)
{
    const KDateTime old(*this);
    DecrFrame(1);
    return old;
}

// The time-of-day steps: the count is read as a signed number and only its magnitude used.
void KDateTime::IncrFrame(uint32_t count) { *this = *this + KDateTime(0, 0, 0, static_cast<int>(count), mRate); }
void KDateTime::IncrSec(uint32_t count) { *this = *this + KDateTime(0, 0, static_cast<int>(count), 0, mRate); }
void KDateTime::IncrMin(uint32_t count) { *this = *this + KDateTime(0, static_cast<int>(count), 0, 0, mRate); }
// The operand is a time of day and wraps at one day, so at kRate1000 a count of 25 adds one hour,
// even to a span.
void KDateTime::IncrHour(uint32_t count) { *this = *this + KDateTime(static_cast<int>(count), 0, 0, 0, mRate); }
// The operand is a span, so a time of day becomes a span when days are added. A count above
// INT_MAX turns negative and steps backwards.
void KDateTime::IncrDay(uint32_t count) { *this = *this + KDateTime(static_cast<int>(count), 0, 0, 0, 0, mRate); }
void KDateTime::DecrFrame(uint32_t count) { *this = *this - KDateTime(0, 0, 0, static_cast<int>(count), mRate); }
void KDateTime::DecrSec(uint32_t count) { *this = *this - KDateTime(0, 0, static_cast<int>(count), 0, mRate); }
void KDateTime::DecrMin(uint32_t count) { *this = *this - KDateTime(0, static_cast<int>(count), 0, 0, mRate); }
void KDateTime::DecrHour(uint32_t count) { *this = *this - KDateTime(static_cast<int>(count), 0, 0, 0, mRate); }
void KDateTime::DecrDay(uint32_t count) { *this = *this - KDateTime(static_cast<int>(count), 0, 0, 0, 0, mRate); }

// Moves a date by whole months and keeps its time of day; other types and invalid objects are left
// as they are.
void KDateTime::StepMonths(int months, bool tableLength)
{
    int year = 0, month = 0, day = 0;
    if (!GetDate(year, month, day))
        return;
    // Preset to 0 because SplitAt leaves them untouched for a rate that is no time mode.
    int64_t hours = 0, minutes = 0, seconds = 0, frames = 0;
    SplitAt(mTime, mRate, hours, minutes, seconds, frames);
    // Counting months from year 0 makes the carry simple: 2020/01 is 24240, one month less is
    // 24239, and that divides into year 2019 with remainder 11, so December.
    const int index = (year * 12 + month - 1) + months;
    year = index / 12;
    month = index % 12 + 1;
    // The plain table gives February 28 days in every year, as year steps use it: 2020/02/29 goes
    // to 2021/02/28. Month steps respect leap years, so 2020/01/31 goes to 2020/02/29.
    const int length = tableLength ? kDaysPerMonth[month] : MonthLength(year, month);
    if (day > length)
        day = length;
    // A step outside 1970 to 2036 is refused by Set, which then stores the present moment and an
    // error message.
    Set(year, month, day, static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds),
        static_cast<int>(frames), mRate);
}

void KDateTime::IncrMonth() { StepMonths(1, false); }
void KDateTime::DecrMonth() { StepMonths(-1, false); }
void KDateTime::IncrYear() { StepMonths(12, true); }
void KDateTime::DecrYear() { StepMonths(-12, true); }

} // namespace zelsdk_2012_0
