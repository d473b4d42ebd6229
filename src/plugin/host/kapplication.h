#ifndef ZEL_PLUGIN_HOST_KAPPLICATION_H
#define ZEL_PLUGIN_HOST_KAPPLICATION_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

#include <vector>

class KTime;

// The application around a file operation: its interface that hears of file operations and
// of the current file, its devices, its named events, its tool managers. Every call is noted
// in the application's log, in order, so that a test can read what a plug-in did.

/// The application's interface for plug-ins.
class ICinedex
{
public:
    /// A file operation starts or ends; they nest.
    void FileOperationBegin();
    void FileOperationEnd();
    int GetFileOperationDepth() const { return mDepth; }
    /// The file the application shows as its current one.
    void SetCurrentFile(const char* path);
    const char* GetCurrentFile() const { return mCurrentFile.Buffer(); }
    void Reset();

private:
    int mDepth = 0;
    KString mCurrentFile;
};
ICinedex* GetICinedex();

/// The evaluation of the scene, whose devices (live inputs) pause while files are read or
/// written.
class KEvaluateManager
{
public:
    static KEvaluateManager& TheOne();
    /// Pauses nest: the devices run again once every pause is released.
    void DevicePause();
    void DeviceRelease();
    bool IsDevicePaused() const { return mPauses > 0; }
    // An evaluation in the background, at a time, that resolves the characters' candidates
    // (noted in the character-load log).
    void BackgroundEvaluateBegin(const KTime& time);
    void BackgroundEvaluateGoto(const KTime& time);
    void BackgroundEvaluateEnd();
    void CandidateEvaluationAndResolve(bool all, const KTime& time);
    void Reset() { mPauses = 0, mState = 0, mFlag = 0; }
    /// The evaluation state (2: evaluation deferred until a load ends) and the flag a load
    /// raises for it.
    int mState = 0;
    int mFlag = 0;

private:
    int mPauses = 0;
};

/// Raises the application's event of that name (such as "PreFileOpen").
void GlobalNamedEventCall(const char* name, void* sender, void* data);

/// A manager of interactive tools, which a file operation suspends.
class KToolManager
{
public:
    explicit KToolManager(const char* name) : mName(name) {}
    void Suspend();
    void Resume();
    bool IsSuspended() const { return mSuspended; }
    void Reset() { mSuspended = false; }

private:
    KString mName;
    bool mSuspended = false;
};
KToolManager* KDesktop_GetToolManager();
KToolManager* KDesktop_GetBrowsingToolManager();

/// The application's main window, which names the scene file it shows.
class KApplication
{
public:
    void SetCurrentFile(const char* path);
    const char* GetCurrentFile() const { return mCurrentFile.Buffer(); }
    void Reset() { mCurrentFile.Empty(); }

private:
    KString mCurrentFile;
};
KApplication* KToolKit_GetApplication();

/// What the calls above did, in order: "FileOperationBegin", "FileOperationEnd",
/// "CurrentFile:<path>" (interface), "ApplicationFile:<path>" (main window), "DevicePause",
/// "DeviceRelease", "Event:<name>", "Suspend:<manager>", "Resume:<manager>".
const std::vector<KString>& KApplication_GetLog();
/// Appends an entry to the application's log.
void KApplication_Note(const char* entry);
/// Empties the log and puts everything above back as it starts.
void KApplication_Reset();

#endif
