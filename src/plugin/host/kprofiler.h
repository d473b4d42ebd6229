#ifndef ZEL_PLUGIN_HOST_KPROFILER_H
#define ZEL_PLUGIN_HOST_KPROFILER_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

#include <vector>

/// One named statistic of the profiler: how often it was started and whether it runs.
class KProfilerStat
{
public:
    KProfilerStat(const char* name, int kind, const char* label) : mName(name), mLabel(label), mKind(kind) {}
    void Start() { ++mStarts, mRunning = true, mLastStart = NextStart(); }
    void Stop() { mRunning = false; }
    const char* GetName() const { return mName.Buffer(); }
    const char* GetLabel() const { return mLabel.Buffer(); }
    int GetKind() const { return mKind; }
    int GetStartCount() const { return mStarts; }
    bool IsRunning() const { return mRunning; }
    /// The place of the statistic's last start among every start of the process (0: never).
    int GetLastStartOrder() const { return mLastStart; }

private:
    static int NextStart()
    {
        static int starts = 0;
        return ++starts;
    }
    int mLastStart = 0;
    KString mName;
    KString mLabel;
    int mKind;
    int mStarts = 0;
    bool mRunning = false;
};

/// The host's profiler: statistics registered by name (kind 1 import, 2 export) while it is
/// on, a file log of them, and named blocks.
class KProfiler
{
public:
    static KProfiler& TheOne();

    /// On unless switched off; off, it hands out no statistics.
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsEnabled() const { return mEnabled; }
    /// The index of the statistic of that name, registered on first use; -1 while off.
    int GetStatIndex(const char* name, int kind, const char* label);
    /// Null for an index not handed out.
    KProfilerStat* GetStat(int index);

    /// Whether file logging is asked for; the plug-in logs only then.
    bool IsFileLogging() const { return mFileLogging; }
    void SetFileLogging(bool on) { mFileLogging = on; }
    /// Starts a log to the file with the header.
    void StartFileLog(const char* path, const char* header);
    /// Writes the header and one line per statistic of the kind ("label: starts") to the
    /// file of StartFileLog; false when no log was started or the file cannot be written.
    bool StopFileLog(const char* path, bool, int kind);

    /// The names of the blocks open now, outermost first.
    const std::vector<KString>& GetOpenBlocks() const { return mBlocks; }
    void OpenBlock(const char* name) { mBlocks.emplace_back(name); }
    void CloseBlock();
    /// On, with no statistics, log or blocks.
    void Reset();

private:
    bool mEnabled = true;
    bool mFileLogging = false;
    std::vector<KProfilerStat> mStats;
    KString mLogPath;
    KString mLogHeader;
    bool mLogStarted = false;
    std::vector<KString> mBlocks;
};

void MINIPROFILEROpenBlockST(const char* name);
void MINIPROFILERCloseBlockST();

#endif
