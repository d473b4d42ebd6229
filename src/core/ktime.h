#ifndef ZEL_CORE_KTIME_H
#define ZEL_CORE_KTIME_H

#include <cstdint>
#include <limits>

namespace zelsdk_2012_0 {

/// A time: a signed count of ticks at 46,186,158,000 ticks per second, so one frame at
/// every fixed rate is a whole number of ticks. Arithmetic wraps like 64-bit integers.
class KTime
{
public:
    enum ETimeMode
    {
        eTimeModeDefault = 0, // the current global mode
        eTimeMode120 = 1,
        eTimeMode100 = 2,
        eTimeMode60 = 3,
        eTimeMode50 = 4,
        eTimeMode48 = 5,
        eTimeMode30 = 6,
        eTimeMode30Drop = 7,
        eTimeModeNtscDrop = 8,
        eTimeModeNtscFull = 9,
        eTimeModePal = 10,
        eTimeMode24 = 11,
        eTimeMode1000 = 12,
        eTimeMode23976 = 13,
        eTimeModeCustom = 14
    };

    enum ETimeProtocol
    {
        eTimeProtocolSmpte = 0,  // hours:minutes:seconds.frames
        eTimeProtocolFrame = 1,  // frame counts
        eTimeProtocolDefault = 2 // the current global protocol
    };

    constexpr KTime() : mTime(0) {}
    constexpr KTime(int64_t ticks) : mTime(ticks) {}

    void Set(int64_t ticks) { mTime = ticks; }
    const int64_t& Get() const { return mTime; }

    void SetMilliSeconds(int64_t milliSeconds);
    /// Truncated toward zero.
    int64_t GetMilliSeconds() const;
    /// Truncated toward zero; saturates at the infinite ends; NaN gives 0.
    void SetSecondDouble(double seconds);
    double GetSecondDouble() const;

    KTime& operator+=(const KTime& other);
    KTime& operator-=(const KTime& other);
    KTime& operator++();
    KTime operator++(int);
    KTime& operator--();
    KTime operator--(int);

    /// In the mode (0: the global one); rate is the custom mode's frame rate (0: the global
    /// custom rate). Fields count half frames in the modes that have them. Leaves the time
    /// unchanged for a mode without a frame length or a result outside 64 bits.
    void SetTime(int hours, int minutes, int seconds, int frames = 0, int fields = 0,
                 ETimeMode mode = eTimeModeDefault, double rate = 0.0);
    /// Also adds residual hundredths of a frame.
    void SetTime(int hours, int minutes, int seconds, int frames, int fields, int residual, ETimeMode mode,
                 double rate = 0.0);

    /// Splits the time; a negative time has a negative hour count and positive parts
    /// below it. Residual counts hundredths of a frame. False, outputs untouched, for a mode
    /// without a frame length.
    bool GetTime(int64_t& hours, int64_t& minutes, int64_t& seconds, int64_t& frames, int64_t& fields,
                 int64_t& residual, ETimeMode mode = eTimeModeDefault, double rate = 0.0) const;

    /// Cumulative: whole units in the time, truncated toward zero. Otherwise the part
    /// GetTime gives. 0 where GetTime fails.
    int64_t GetHour(bool cumulative = false, ETimeMode mode = eTimeModeDefault, double rate = 0.0) const;
    int64_t GetMinute(bool cumulative = false, ETimeMode mode = eTimeModeDefault, double rate = 0.0) const;
    int64_t GetSecond(bool cumulative = false, ETimeMode mode = eTimeModeDefault, double rate = 0.0) const;
    int64_t GetFrame(bool cumulative = false, ETimeMode mode = eTimeModeDefault, double rate = 0.0) const;
    int64_t GetField(bool cumulative = false, ETimeMode mode = eTimeModeDefault, double rate = 0.0) const;
    int64_t GetResidual(ETimeMode mode = eTimeModeDefault, double rate = 0.0) const;

    /// The start of the frame (global mode) holding this time, the frame below for a
    /// negative time; with rounding, the nearer frame start (ties go up).
    KTime GetFramedTime(bool round = true) const;

    /// Writes the time as text into buffer (at least 128 characters) and answers it.
    /// info 1 to 6 is the level of detail; any other value writes "".
    char* GetTimeString(char* buffer, int info = 5, ETimeMode mode = eTimeModeDefault,
                        ETimeProtocol protocol = eTimeProtocolDefault, double rate = 0.0) const;
    /// Reads a time text of either protocol. The text is never written to. A text longer
    /// than 18 characters or holding no number leaves the time unchanged.
    void SetTimeString(const char* text, ETimeMode mode = eTimeModeDefault,
                       ETimeProtocol protocol = eTimeProtocolDefault, double rate = 0.0);

    /// The monotonic clock in ticks.
    static KTime GetSystemTimer();

    static ETimeMode GetGlobalTimeMode();
    /// Nothing happens when mode is already the global one (a custom rate included).
    static void SetGlobalTimeMode(ETimeMode mode, double rate = 0.0);
    static ETimeProtocol GetGlobalTimeProtocol();
    static void SetGlobalTimeProtocol(ETimeProtocol protocol);
    /// Mode 0 is the global mode; 30.0 for a mode without a row.
    static double GetFrameRate(ETimeMode mode);
    /// The first mode (in numeric order) whose rate is within precision of rate; 0 for none.
    static ETimeMode ConvertFrameRateToTimeMode(double rate, double precision = 0.00000001);

private:
    static int64_t GetOneFrameValue(ETimeMode mode, double rate);

    int64_t mTime;
};

inline constexpr KTime kTimeInfinite(std::numeric_limits<int64_t>::max());
inline constexpr KTime kTimeMinusInfinite(std::numeric_limits<int64_t>::min());

inline bool operator==(const KTime& a, const KTime& b) { return a.Get() == b.Get(); }
inline bool operator!=(const KTime& a, const KTime& b) { return a.Get() != b.Get(); }
inline bool operator<(const KTime& a, const KTime& b) { return a.Get() < b.Get(); }
inline bool operator<=(const KTime& a, const KTime& b) { return a.Get() <= b.Get(); }
inline bool operator>(const KTime& a, const KTime& b) { return a.Get() > b.Get(); }
inline bool operator>=(const KTime& a, const KTime& b) { return a.Get() >= b.Get(); }

KTime operator+(const KTime& a, const KTime& b);
KTime operator-(const KTime& a, const KTime& b);
KTime operator*(const KTime& a, int factor);
/// The product of the tick counts.
KTime operator*(const KTime& a, const KTime& b);
/// The tick counts' quotient, truncated toward zero; 0 for a zero divisor.
KTime operator/(const KTime& a, const KTime& b);

/// From start to stop; forward when stop is not below start.
class KTimeSpan
{
public:
    KTimeSpan() = default;
    KTimeSpan(KTime start, KTime stop) : mStart(start), mStop(stop) {}

    void Set(KTime start, KTime stop)
    {
        mStart = start;
        mStop = stop;
    }
    void SetStart(KTime start) { mStart = start; }
    void SetStop(KTime stop) { mStop = stop; }
    KTime GetStart() const { return mStart; }
    KTime GetStop() const { return mStop; }

    KTime GetDuration() const;
    KTime GetSignedDuration() const;
    /// -1 backward, else 1.
    int GetDirection() const;
    /// From the smaller end (inside) to the larger end (outside).
    bool IsInside(KTime time) const;
    /// (0, 0) for spans of different directions or without common time.
    KTimeSpan Intersect(const KTimeSpan& other) const;
    /// The smaller start to the larger stop, whatever the directions.
    void UnionAssignment(const KTimeSpan& other);

    bool operator==(const KTimeSpan& other) const { return mStart == other.mStart && mStop == other.mStop; }
    bool operator!=(const KTimeSpan& other) const { return !(*this == other); }

private:
    KTime mStart;
    KTime mStop;
};

/// A timer's resolution record.
class KMpTimer
{
public:
    explicit KMpTimer(uint32_t resolution = 0) : mResolution(resolution) {}
    /// The resolution field times 1000.
    uint64_t resolution() const { return uint64_t(mResolution) * 1000; }

private:
    uint32_t mResolution;
};

/// One row of the process-wide time-mode table.
struct KTimeModeObject
{
    double mFrameRate;
    const char* mRateName; // "1000", "29.97 drop"; the custom row's is its current rate
    KTime::ETimeMode mTimeMode;
    int mOldTimeMode;      // the mode's number in older native files
    const char* mModeName; // "1000 fps", "NTSC Drop"
    int mListFlags;        // bit 0: in the SMPTE control list; bit 1: in the frame one
    bool mPredefined;
    bool mOldValuePreferred; // the row a lookup by old number may answer
    int64_t mTicksPerFrame;  // set for the 1000, 120, 100 and custom rows only
};

// The time-mode table: filled on first use, then changed only by the mode setters, under
// a lock. Lookups of a mode without a row answer "" for names, 30.0 for rates and 3 for
// the old number.

/// The current global row. When none is current, the table is filled afresh (the custom
/// rate back to 12.5) and 30 frames per second becomes current.
KTimeModeObject* KTime_GetGlobalTimeModeObject();
/// Unlike KTime::SetGlobalTimeMode, applies a new custom rate also when the custom mode is
/// already current. A mode without a row leaves no current row.
void KTime_SetGlobalTimeMode(KTime::ETimeMode mode, double rate = 0.0);
KTime::ETimeMode KTime_GetGlobalTimeMode();
KTime::ETimeProtocol KTime_GetGlobalTimeFormat();
void KTime_SetGlobalTimeFormat(KTime::ETimeProtocol protocol);
/// Mode 0 has no row here: 30.0.
double KTime_GetFrameRate(KTime::ETimeMode mode);
const char* KTime_GetGlobalFrameRateString(KTime::ETimeMode mode);
const char* KTime_GetGlobalTimeModeString(KTime::ETimeMode mode);
const char* KTime_GetTimeModeName(int mode);
int KTime_GetOldTimeModeCorrespondance(KTime::ETimeMode mode);
/// The preferred row with that old number; 6 for none.
KTime::ETimeMode KTime_GetTimeModeFromOldValue(int oldMode);
/// The first row whose rate name or mode name is the text; else the text's leading number
/// becomes the custom rate when valid, and the answer is the custom mode.
KTime::ETimeMode KTime_GetTimeModeFromFrameRate(const char* text);
/// The rate names listed for the protocol (0 SMPTE, 1 frame), joined by "~", into buffer
/// (at least 128 characters). Any other protocol gives "".
void KTime_GetControlStringList(char* buffer, KTime::ETimeProtocol protocol);
/// The mode's position in the global protocol's control list; 0 for a mode without a row.
int KTime_GetFrameRateStringListIndex(KTime::ETimeMode mode);
/// A custom rate is valid from 1.0 up when one frame is a whole number of ticks.
bool KTime_IsValidCustomFramerate(double rate);
/// The first valid custom rate from rate up (rate, then the next whole numbers) below
/// 6000; false when there is none.
bool KTime_GetNearestCustomFramerate(double rate, double& result);

} // namespace zelsdk_2012_0

#endif
