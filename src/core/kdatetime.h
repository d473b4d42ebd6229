#ifndef ZEL_CORE_KDATETIME_H
#define ZEL_CORE_KDATETIME_H

#include "core/kstring.h"
#include "core/ktime.h"

#include <cstdint>

namespace zelsdk_2012_0 {

/// A local date and time as plain fields.
struct kLocalTime
{
    int32_t mYear = 0;
    int32_t mMonth = 0; // 1 to 12
    int32_t mDay = 0;   // of the month
    int32_t mHour = 0;
    int32_t mMinute = 0;
    int32_t mSecond = 0;
    int32_t mMilliSecond = 0;
};

/// The current local date and time; all fields 0 when the clock cannot be read.
void KLib_GetCurrentLocalTime(kLocalTime& time);

/// A calendar date with a time of day, a signed time span, or a time of day alone, each at a
/// timecode rate (a KTime::ETimeMode) that splits its time part into hours, minutes, seconds and
/// frames. Failures are never raised: the value keeps the last message, which GetLastError
/// returns (reading texts may record one too).
///
/// A date is kept as its local midnight read as standard time (daylight saving off), so that
/// every day is 86,400 seconds long and the time part is the local clock time of day. Dates run
/// from 1970 to 2036. Spans are limited to KTime's range (about six years). A rate argument of
/// -1 stands for the value's current rate; rates 9 (NTSC full) and 7 (30 drop) do not run with
/// the clock, so a date never carries them.
class KDateTime
{
public:
    enum EType
    {
        DATE_TIME = 0,
        TIME_SPAN = 1,
        TIME_ONLY = 2
    };

    /// Now, at 30 frames per second.
    KDateTime();
    KDateTime(int type, int rate);
    KDateTime(int hours, int minutes, int seconds, int frames, int rate);
    KDateTime(int days, int hours, int minutes, int seconds, int frames, int rate);
    KDateTime(int year, int month, int day, int hours, int minutes, int seconds, int frames, int rate);
    KDateTime(double seconds, int type, int rate);
    KDateTime(int64_t date, int64_t ticks, int type, int rate);
    KDateTime(int64_t date, KTime time, int type, int rate);
    KDateTime(int64_t ticks, int rate);
    KDateTime(KTime time, int rate);
    explicit KDateTime(const char* text);
    KDateTime(const KDateTime& other);
    KDateTime& operator=(const KDateTime& other);
    virtual ~KDateTime();

    // Every setter makes the value valid and empties the last error unless it says otherwise.

    /// Now, as a date and time, at the current rate.
    void Set();
    /// Now, as that type; a date at rate 9 or 7 becomes a time of day.
    void Set(int type, int rate);
    /// A time of day from the magnitudes of the parts; 24 hours and more wrap.
    void Set(int hours, int minutes, int seconds, int frames, int rate);
    /// A span; negative when any part is, of the parts' magnitudes.
    void Set(int days, int hours, int minutes, int seconds, int frames, int rate);
    /// A date and time from the magnitudes of the parts. An invalid date gives now, with the
    /// date check's message ("Invalid day" and the like) as the last error.
    void Set(int year, int month, int day, int hours, int minutes, int seconds, int frames, int rate);
    /// Seconds since 1970-01-01 as the dates count them (a date), of the span, or of the day.
    void Set(double seconds, int type, int rate);
    /// From a date (seconds as the dates count them) and ticks added to it.
    void Set(int64_t date, int64_t ticks, int type, int rate);
    void Set(int64_t date, KTime time, int type, int rate);
    /// A time of day from the magnitude of a tick count.
    void Set(int64_t ticks, int rate);
    void Set(KTime time, int rate);
    /// Reads "hh:mm:ss'ff" (a time of day), "[-]dddd hh:mm:ss'ff" (a span) or
    /// "yyyy/mm/dd hh:mm:ss'ff" (a date); the character before the frames gives the rate
    /// (' 30 fps, ; NTSC drop, : NTSC full, , PAL, . milliseconds). Texts of 56 characters or
    /// more are refused: the value becomes invalid.
    void Set(const char* text);
    /// Four timecode bytes (hours, minutes, seconds, frames), two decimal digits each.
    void SetBCD(const unsigned char* bytes, int rate);
    /// Only the flag changes.
    void SetValid();
    void SetInvalid();
    /// Only the rate changes (a date asked for rate 9 or 7 takes 30 fps); the time of day
    /// is kept within one day of the new rate.
    void SetIn(int rate);
    void SetInMilli();
    void SetInFrame();
    void SetLastError(const KString& text);

    bool IsValid() const;
    bool IsPositive() const;
    bool IsNegative() const;
    bool IsInDateTime() const;
    bool IsInTimeSpan() const;
    bool IsInTimeOnly() const;
    bool IsInNtscFull() const;
    bool IsInNtscDrop() const;
    bool IsInPal() const;
    bool IsInMilli() const;
    bool IsInFrame() const;
    /// False for rates 9 and 7.
    bool IsSyncWithClock(int rate) const;
    KString GetLastError() const;

    // An invalid value answers 0, false or the empty text.

    /// The time part with the sign.
    KTime GetKTime() const;
    /// Dates only.
    int GetYear() const;
    int GetMonth() const;
    /// The day of the month of a date; the whole days of a span; 0 for a time of day.
    int GetDay() const;
    /// 1 Sunday to 7 Saturday; dates only.
    int GetDayOfWeek() const;
    /// Below 24, for a span too.
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetFrame() const;
    int GetMilli() const;
    bool GetDate(int& year, int& month, int& day) const;
    /// (time part in seconds + date part) with the sign.
    double GetTime() const;
    double GetInMilli() const;
    /// Whole frames of the time part at the rate, with the sign.
    int64_t GetFrameCount() const;
    /// The date part with the sign; 0 for a time of day.
    int64_t GetDateOnly() const;
    /// The time part in ticks with the sign.
    int64_t GetTimeOnly() const;
    int64_t GetNanoTime() const;
    /// Becomes now (Set()) and answers its seconds.
    double GetTimeNow();

    /// "yyyy/mm/dd" of a date; the days of a span ("%02d", "-" first when negative).
    KString GetDateString(int unused = 0) const;
    /// "hh:mm:ss'ff" with the rate's separator (milliseconds in three digits).
    KString GetTimeString(int rate = -1) const;
    /// The time text and the rate's suffix ("FRM", "DF ", "NDF", "PAL", "MS ").
    KString GetTimeStringWithRateDesc(bool unused = false, int rate = -1) const;
    /// The time text alone for a time of day, else the date text, " " and the time text.
    KString GetDateTimeString(int rate = -1) const;
    KString GetDateTimeStringWithRateDesc(bool unused = false, int rate = -1) const;
    /// "hh:mm:ss".
    KString GetNormalTimeString() const;
    /// KTime's SMPTE text of the time part at the value's rate.
    KString GetKTimeTimeString(int info) const;
    /// Hours, minutes, seconds and frames as four BCD bytes (two digits each); the string's
    /// terminating zero is the fifth byte.
    KString GetBCDTimeString() const;

    // Sums and differences take the kind of the result from the kinds of the operands; a pair
    // that has no result records its message in the left operand and answers a copy of it.
    KDateTime operator+(const KDateTime& other) const;
    KDateTime operator-(const KDateTime& other) const;
    /// Not for dates.
    KDateTime operator*(int factor) const;
    /// Not for dates; a copy for a divisor of 0.
    KDateTime operator/(int divisor) const;

    // Ordered by the signed date part, then the signed time part.
    bool operator>(const KDateTime& other) const;
    bool operator<(const KDateTime& other) const;
    bool operator>=(const KDateTime& other) const;
    bool operator<=(const KDateTime& other) const;
    /// Same valid flag, sign, date part and time part.
    bool operator==(const KDateTime& other) const;
    bool operator!=(const KDateTime& other) const;

    // One frame.
    KDateTime& operator++();
    KDateTime operator++(int);
    KDateTime& operator--();
    KDateTime operator--(int);

    // A count read as a signed number; the step is its magnitude, kept below one day.
    void IncrFrame(uint32_t count);
    void IncrSec(uint32_t count);
    void IncrMin(uint32_t count);
    void IncrHour(uint32_t count);
    /// A span of whole days (a negative count steps back).
    void IncrDay(uint32_t count);
    void DecrFrame(uint32_t count);
    void DecrSec(uint32_t count);
    void DecrMin(uint32_t count);
    void DecrHour(uint32_t count);
    void DecrDay(uint32_t count);

    // Dates only: the same day and time in another month or year; a day past the new month's
    // end becomes its last day.
    void IncrMonth();
    void DecrMonth();
    void IncrYear();
    void DecrYear();

private:
    bool SetToTimeNow();
    void AdjustTime();
    KTime AdjustDate();
    bool ValidateDate(int& year, int& month, int& day);
    static int64_t CalculateDateOnly(int year, int month, int day);
    /// The rate that a separator stands for; message is set for one that stands for none.
    static int GetRateFromChar(char separator, const char*& message);

    int ResolveRate(int rate) const;
    int64_t OrderDate() const;
    int64_t OrderTime() const;
    void StepMonths(int months, bool tableLength);
    void SetFromParts(int64_t date, int64_t ticks, int type, int rate);

    // Every constructor starts here, so that a rate of -1 has a current rate to stand for.
    bool mValid = false;
    int mType = DATE_TIME;
    int mRate = KTime::eTimeMode30;
    KTime mTime;        // the time of day, or the magnitude of a span
    int64_t mDate = 0;  // a date's midnight in seconds since 1970-01-01; 0 for the other kinds
    int mSign = 1;      // 1 or -1
    mutable KString mLastError;
};

} // namespace zelsdk_2012_0

#endif
