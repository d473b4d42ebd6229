// What a save does around its write: the free-space check before it, and the incremental
// backups of the file it replaces.

#include "platform/diskspace.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kmessagehandler.h"
#include "plugin/zelam.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace platform = zelsdk_2012_0::platform;

namespace {

// Counters have three digits; these numbers are where they wrap.
constexpr int kLastCounter = 999;

KString FullPath(const char* path) { return MakeFullPath(KGetCurrentDirectory().Buffer(), path); }

// An empty name is ignored, and so is the outcome of MakeFolder, so callers learn nothing here of
// a folder that could not be made.
void MakeFolderWhenMissing(const KString& folder)
{
    platform::FileStatus status;
    if (!folder.IsEmpty() && !platform::GetFileStatus(folder.Buffer(), status))
        platform::MakeFolder(folder.Buffer());
}

// The counter of "<name>.<three digits>.<extension>" (no ".<extension>" when the saved file has
// none); 0 for any other name.
int BackupCounter(const std::string& file, const std::string& name, const std::string& extension)
{
    const std::string tail = extension.empty() ? std::string() : "." + extension;
    // The length is compared first, which keeps every later index inside the string; the 4 stands
    // for a dot and three digits. For "shot" and "zel", "shot.007.zel" must have 4 + 4 + 4 = 12
    // characters.
    if (file.size() != name.size() + 4 + tail.size() || file.compare(0, name.size(), name) != 0 ||
        file[name.size()] != '.' || file.compare(name.size() + 4, std::string::npos, tail) != 0)
        return 0;
    int counter = 0;
    for (size_t i = name.size() + 1; i < name.size() + 4; ++i) {
        if (file[i] < '0' || file[i] > '9')
            return 0;
        // "042" builds up as 0, 4, 42. "000" gives 0 and so counts as no backup, which is why
        // valid counters start at 1.
        counter = counter * 10 + (file[i] - '0');
    }
    return counter;
}

} // namespace

// True means the save may go on. A missing plug-in, an empty path or an unreadable disk size does
// not block it; only the user's Cancel does.
bool ZelAM_CheckFreeDiskSpace(const ZelAM* plugin, const char* path)
{
    const KString full = FullPath(path);
    if (!plugin || full.IsEmpty())
        return true;
    uint64_t bytes = 0;
    if (!platform::AvailableDiskSpace(ExtractDirectory(full.Buffer()).Buffer(), bytes))
        return true;
    // The shift divides by 1048576 and rounds down, so the threshold is compared in whole
    // megabytes.
    const uint64_t megabytes = bytes >> 20;
    // A threshold of zero or less turns the check off. It is tested before the cast, where a
    // negative value would become a huge unsigned one.
    if (plugin->GetFreeSpaceThreshold() <= 0 || megabytes >= static_cast<uint64_t>(plugin->GetFreeSpaceThreshold()))
        return true;
    const std::string text = "Low Disk Space, Only " + std::to_string(megabytes) + " M Available.";
    return GetMainMessageHandler()->DisplayWarning("Warning", text.c_str(), "Continue", "Cancel", nullptr, 0, 0) != 2;
}

// Relies on the folder, name and extension that BackupBeforeSave stored. The counters come in the
// order the folder is read, so callers search for the smallest or largest themselves.
std::vector<int> ZelAM::ListBackupCounters() const
{
    std::vector<int> counters;
    platform::FolderReader folder;
    if (mBackupFolder.IsEmpty() || !folder.Open(mBackupFolder.Buffer()))
        return counters;
    std::string entry;
    bool isFolder = false;
    while (folder.Next(entry, isFolder)) {
        const int counter = BackupCounter(entry, mBackupName.Buffer(), mBackupExtension.Buffer());
        if (counter > 0 && !isFolder && platform::IsRegularFile((std::string(mBackupFolder.Buffer()) + "/" + entry).c_str()))
            counters.push_back(counter);
    }
    return counters;
}

// The reverse of BackupCounter: 7 gives "shot.007.zel". The format pads but does not cut, so a
// counter above 999 would yield a name that BackupCounter rejects.
KString ZelAM::BackupFilePath(int counter) const
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", counter);
    KString path = mBackupFolder + "/" + mBackupName + "." + digits;
    if (!mBackupExtension.IsEmpty())
        path += "." + mBackupExtension;
    return path;
}

// Moves the existing file aside before the new one is written. False covers both a failure and
// having nothing to move; RestoreBackup and PruneBackups work on the members set here.
bool ZelAM::BackupBeforeSave()
{
    if (!mIncrementalSaveActive)
        return false;
    KConfigFile config("@Application.txt", false);
    const bool configuredFolder =
        ZelAM_ConfigYes(config.GetOrSet("IncrementalSave", "IncrementalFilePathActive", "No", nullptr).Buffer());
    // Cleared before the exits below, so that RestoreBackup cannot move a file left from an
    // earlier save.
    mBackupMade = false;
    mBackupWrapped = false;
    if (mFilePath.IsEmpty()) {
        // With an empty folder ListBackupCounters finds nothing, so a later PruneBackups does not
        // touch the folder of an earlier file.
        mBackupFolder.Empty();
        return false;
    }
    mBackupSavedPath = FullPath(mFilePath.Buffer());
    mBackupName = ExtractFileName(mBackupSavedPath.Buffer(), false);
    mBackupExtension = ExtractFileExtension(mBackupSavedPath.Buffer());
    const KString savedFolder = ExtractDirectory(mBackupSavedPath.Buffer());
    KString folder = configuredFolder ? config.Get("IncrementalSave", "IncrementalFilePath", "") : KString();
    if (folder.IsEmpty())
        folder = savedFolder;
    mBackupFolder = folder + "/" + mBackupName + ".bck";
    MakeFolderWhenMissing(mBackupFolder);
    if (!FileExist(mBackupSavedPath.Buffer()))
        return false;

    mBackupFile.Empty();
    const std::vector<int> counters = ListBackupCounters();
    // With mIncrementCount at 10, wrapping starts once a counter of 989 or more exists.
    const bool wrapping =
        std::any_of(counters.begin(), counters.end(), [&](int c) { return c >= kLastCounter - mIncrementCount; });
    int newest = counters.empty() ? 0 : *std::max_element(counters.begin(), counters.end());
    if (wrapping) {
        int below = 0;
        for (int counter : counters) {
            if (counter < mIncrementCount)
                below = std::max(below, counter);
        }
        // Low counters beside high ones mean the numbering has already restarted. With a count of
        // 10 and the files 995 to 999 and 1 to 3, the next is 4, not 1000. Without low ones it
        // runs on to 999 and then restarts at 1.
        if (below > 0) {
            newest = below;
            mBackupWrapped = true;
        } else if (newest == kLastCounter) {
            newest = 0;
            mBackupWrapped = true;
        }
    }
    mBackupFile = BackupFilePath(newest + 1);
    // Never over another file: an old backup kept by hand stays.
    if (FileExist(mBackupFile.Buffer()) ||
        !platform::RenamePath(mBackupSavedPath.Buffer(), mBackupFile.Buffer()))
        return false;
    // Set only after the rename succeeded, since RestoreBackup takes it as proof that the file was
    // moved.
    mBackupMade = true;
    return true;
}

// Undoes the move of BackupBeforeSave. The flag is cleared afterwards, so a second call does
// nothing.
void ZelAM::RestoreBackup()
{
    if (mIncrementalSaveActive && mBackupMade)
        platform::RenamePath(mBackupFile.Buffer(), mBackupSavedPath.Buffer());
    mBackupMade = false;
}

// Deletes at most one backup per call, to match the single one a save adds.
bool ZelAM::PruneBackups()
{
    if (!mIncrementalSaveActive)
        return true;
    MakeFolderWhenMissing(mBackupFolder);
    const std::vector<int> counters = ListBackupCounters();
    if (static_cast<int>(counters.size()) > mIncrementCount) {
        int oldest = kLastCounter + 1;
        for (int counter : counters) {
            // After a wrap the smallest numbers are the newest files. With a count of 10 and the
            // files 990 to 999 and 1, only counters above 989 compete, so 990 goes and 1 stays.
            if (!mBackupWrapped || counter > kLastCounter - mIncrementCount)
                oldest = std::min(oldest, counter);
        }
        // The start value of 1000 survives when no counter qualified; the clamp keeps the name at
        // three digits.
        if (oldest > kLastCounter)
            oldest = kLastCounter;
        platform::RemoveFile(BackupFilePath(oldest).Buffer());
    }
    mBackupWrapped = false;
    return true;
}
