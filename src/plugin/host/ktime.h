#ifndef ZEL_PLUGIN_HOST_KTIME_H
#define ZEL_PLUGIN_HOST_KTIME_H
// Internal: not part of the interface.

#include <cstdint>
#include <vector>

// The host's time: the same 64-bit tick count as the SDK's (46,186,158,000 ticks a second),
// its time modes (the SDK's codes 1 to 14) and its timing manager.

class KTime
{
public:
    static constexpr int64_t kOneSecond = 46186158000LL;
    static constexpr int64_t kInfinite = 0x7FFFFFFFFFFFFFFFLL;
    static constexpr int64_t kMinusInfinite = -0x7FFFFFFFFFFFFFFFLL;

    constexpr KTime() = default;
    constexpr KTime(int64_t ticks) : mTime(ticks) {}
    int64_t Get() const { return mTime; }
    void Set(int64_t ticks) { mTime = ticks; }
    double GetSecondDouble() const { return static_cast<double>(mTime) / static_cast<double>(kOneSecond); }
    void SetSecondDouble(double seconds) { mTime = static_cast<int64_t>(seconds * static_cast<double>(kOneSecond)); }
    /// The frame the time falls in at the global frame rate (rounded down).
    int64_t GetFrame() const;

    bool operator==(const KTime& other) const { return mTime == other.mTime; }
    bool operator!=(const KTime& other) const { return mTime != other.mTime; }
    bool operator<(const KTime& other) const { return mTime < other.mTime; }
    KTime operator+(const KTime& other) const { return KTime(mTime + other.mTime); }
    KTime operator-(const KTime& other) const { return KTime(mTime - other.mTime); }

private:
    int64_t mTime = 0;
};

class KTimeSpan
{
public:
    KTimeSpan() = default;
    KTimeSpan(KTime start, KTime stop) : mStart(start), mStop(stop) {}
    KTime GetStart() const { return mStart; }
    KTime GetStop() const { return mStop; }
    void SetStart(KTime start) { mStart = start; }
    void SetStop(KTime stop) { mStop = stop; }
    void Set(KTime start, KTime stop) { mStart = start, mStop = stop; }
    /// Neither end is infinite.
    bool IsFinite() const;

private:
    KTime mStart;
    KTime mStop;
};

/// The host's global time mode (codes 1 to 14, 14 custom) and its frame rate.
int KTime_GetGlobalTimeMode();
/// A custom mode keeps the rate; any other takes the mode's own rate. Codes outside 1 to 14 are
/// ignored.
void KTime_SetGlobalTimeMode(int mode, double frameRate = 0.0);
/// The rate of the mode; the global custom rate for 14, the global rate for 0.
double KTime_GetFrameRate(int mode);
/// The host core's form of KTime_SetGlobalTimeMode.
void BCore_SetGlobalTimeMode(int mode, double frameRate);

/// What an evaluation of the scene is for: here, its time.
class KEvaluateInfo
{
public:
    explicit KEvaluateInfo(KTime time = KTime()) : mTime(time) {}
    KTime GetTime() const { return mTime; }

private:
    KTime mTime;
};

/// The player: its time limits and where it stands.
class KTimingManager
{
public:
    static KTimingManager& TheOne();

    /// A function the player calls with its object at its next round of callbacks.
    typedef void (*Callback)(void* object);
    /// Registers a callback under an id (once: registering it again only changes its order);
    /// callbacks run by rising order value.
    void RegisterCallback(int id, void* object, Callback function, int order);
    /// Removes the callback of that id, object and function; false when none was registered.
    bool UnregisterCallback(int id, void* object, Callback function);
    int GetCallbackCount() const { return static_cast<int>(mCallbacks.size()); }
    /// Calls the callbacks registered now (those a callback registers wait for the next round).
    void CallCallbacks();

    /// Limit changes between these two count as one.
    void BeginTimeLimitsTransaction() { ++mTransactions; }
    void EndTimeLimitsTransaction() { --mTransactions; }
    KTime GetBegin(int) const { return mBegin; }
    KTime GetEnd(int) const { return mEnd; }
    void SetBegin(KTime time, int) { mBegin = time; }
    void SetEnd(KTime time, int) { mEnd = time; }
    KTime GetCurrentTime() const { return mCurrent; }
    void Goto(KTime time, bool, int) { mCurrent = time; }
    void Play() { mPlaying = true; }
    void Stop(int) { mPlaying = false; }
    bool IsPlaying() const { return mPlaying; }
    bool IsRecording() const { return mRecording; }
    void SetRecording(bool recording) { mRecording = recording; }
    /// Back to a stopped player at 0 with limits 0 to 1 second.
    void Reset();

private:
    KTime mBegin = 0;
    KTime mEnd = KTime::kOneSecond;
    KTime mCurrent = 0;
    bool mPlaying = false;
    bool mRecording = false;
    int mTransactions = 0;
    struct Registered
    {
        int mId;
        void* mObject;
        Callback mFunction;
        int mOrder;
    };
    std::vector<Registered> mCallbacks;
};

/// The timing manager of the host core.
KTimingManager* BCore_GetTimingManager();

#endif
