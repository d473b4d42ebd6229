/*
 * Keeps the small state of the application around a file operation, such as a nesting depth or a
 * suspended flag, and appends an entry to one shared log as that state changes. The accessors hand
 * out function-local statics, so callers share one instance of each object, and KApplication_Reset
 * returns them and the log to the start together.
 */
#include "plugin/host/kapplication.h"

namespace {

std::vector<KString>& Log()
{
    static std::vector<KString> log;
    return log;
}

// Note("Event", "PreFileOpen") logs "Event:PreFileOpen". An empty detail still adds the colon; a
// null one leaves it out.
void Note(const char* what, const char* detail = nullptr)
{
    KString entry(what);
    if (detail) {
        entry += ":";
        entry += detail;
    }
    Log().push_back(entry);
}

} // namespace

void ICinedex::FileOperationBegin()
{
    ++mDepth;
    Note("FileOperationBegin");
}

void ICinedex::FileOperationEnd()
{
    // An end without a begin leaves the depth at 0 but is still logged.
    if (mDepth > 0)
        --mDepth;
    Note("FileOperationEnd");
}

void ICinedex::SetCurrentFile(const char* path)
{
    mCurrentFile = path;
    Note("CurrentFile", mCurrentFile.Buffer());
}

void ICinedex::Reset()
{
    mDepth = 0;
    mCurrentFile.Empty();
}

ICinedex* GetICinedex()
{
    static ICinedex application;
    return &application;
}

KEvaluateManager& KEvaluateManager::TheOne()
{
    static KEvaluateManager manager;
    return manager;
}

void KEvaluateManager::DevicePause()
{
    ++mPauses;
    Note("DevicePause");
}

void KEvaluateManager::DeviceRelease()
{
    if (mPauses > 0)
        --mPauses;
    Note("DeviceRelease");
}

void GlobalNamedEventCall(const char* name, void*, void*) { Note("Event", name ? name : ""); }

void KToolManager::Suspend()
{
    mSuspended = true;
    Note("Suspend", mName.Buffer());
}

void KToolManager::Resume()
{
    mSuspended = false;
    Note("Resume", mName.Buffer());
}

KToolManager* KDesktop_GetToolManager()
{
    static KToolManager manager("Tools");
    return &manager;
}

KToolManager* KDesktop_GetBrowsingToolManager()
{
    static KToolManager manager("Browsing");
    return &manager;
}

void KApplication::SetCurrentFile(const char* path)
{
    mCurrentFile = path;
    Note("ApplicationFile", mCurrentFile.Buffer());
}

KApplication* KToolKit_GetApplication()
{
    static KApplication application;
    return &application;
}

const std::vector<KString>& KApplication_GetLog() { return Log(); }

void KApplication_Reset()
{
    // None of the resets below writes a note, so the log is still empty at the end.
    Log().clear();
    GetICinedex()->Reset();
    KEvaluateManager::TheOne().Reset();
    KDesktop_GetToolManager()->Reset();
    KDesktop_GetBrowsingToolManager()->Reset();
    KToolKit_GetApplication()->Reset();
}

void KApplication_Note(const char* entry) { Note(entry ? entry : ""); }
