/*
 * Lists folders one entry at a time and wraps the platform layer's file and folder calls in
 * KString and plain-number answers. A listing starts with Open, which splits the path into folder
 * and pattern and moves to the first match; Next goes on from there, while Name, GetType and
 * GetExt read the entry held in the record. The free functions keep no state of their own: they
 * ask for a fresh file status or hand the work on, and turn a failure into a plain value such as
 * 0, -1, false or an empty string.
 */
#include "core/kdir.h"

#include "core/kfile.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/localtime.h"
#include "platform/memstatus.h"
#include "platform/replacefile.h"
#include "platform/tempfiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

namespace zelsdk_2012_0 {

namespace {

constexpr size_t kCopyBlock = 1048576;

KString ToK(const std::string& text) { return KString(text.c_str(), text.size()); }

std::string FixedOneDecimal(double value)
{
    char buffer[64];
    // to_chars writes a point whatever the locale. The buffer is ample: the largest size, 2^63 - 1
    // bytes, gives "8589934592.0" as gigabytes, 12 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

// The last non-empty component of a path.
std::string LastComponent(const char* path)
{
    std::string text(path);
    // "a/b//" becomes "a/b". One character is kept, so "/" alone stays and then yields an empty
    // component.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Reads blocks until Read answers 0, which can mean the end or an error, so GetError decides
// between them afterwards. copied turns true with the first bytes read, which lets the caller tell
// an empty source from a failed write. Both ways out of the loop pass the one free below.
bool CopyStream(KFile& source, platform::FileReplacer& target, bool& copied)
{
    void* block = ZelSdkMalloc(kCopyBlock);
    if (!block)
        return false;
    bool written = true;
    for (;;) {
        const uint64_t read = source.Read(block, kCopyBlock);
        if (read == 0)
            break;
        copied = true;
        written = target.Write(block, static_cast<size_t>(read));
        if (!written)
            break;
    }
    ZelSdkFree(block);
    return written && source.GetError() == 0;
}

} // namespace

// The state of one listing. mName and mIsFolder describe an entry only while mHasEntry is true;
// mExtension keeps the text GetExt points to alive after it returns.
struct KDir::KDirRecord
{
    platform::FolderReader mReader;
    std::string mPattern;
    std::string mName;
    std::string mExtension;
    bool mIsFolder = false;
    bool mHasEntry = false;
};

// The record is built inside a ZelSdkMalloc block, so the destructor has to run its destructor by
// hand and give the block to ZelSdkFree. When the allocation fails mRecord stays null, and the
// object behaves as one that is closed: Open answers false.
KDir::KDir() : mRecord(nullptr)
{
    void* block = ZelSdkMalloc(sizeof(KDirRecord));
    if (block)
        mRecord = new (block) KDirRecord();
}

KDir::~KDir()
{
    if (!mRecord)
        return;
    mRecord->~KDirRecord();
    ZelSdkFree(mRecord);
}

bool KDir::Open(const char* path)
{
    if (!mRecord)
        return false;
    // Drops the previous listing first, so a failing Open leaves the object closed instead of on
    // the old folder.
    Close();
    if (!path || !*path)
        return false;
    std::string folder = KCleanPath(path).Buffer();
    if (folder.empty())
        folder = ".";
    mRecord->mPattern = "*";
    const size_t slash = folder.rfind('/');
    const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
    const char end = path[std::strlen(path) - 1];
    const bool namesFolder = end == '/' || end == '\\';
    // A "*" is what turns the last component into a pattern. A "?" works only beside one: "a?" is
    // opened as a folder of that name.
    if (!namesFolder && last.find('*') != std::string::npos) {
        mRecord->mPattern = last == "*.*" ? "*" : last;
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    }
    if (!mRecord->mReader.Open(folder.c_str()))
        return false;
    // The result is ignored on purpose: a readable folder without a match is still a successful
    // Open, and HasEntry tells the difference.
    MoveToMatch();
    return true;
}

// Reads on until a name fits the pattern. The old entry is cleared first, so running out of names
// leaves no current entry, and Next then answers false without asking the reader again. mRecord
// must not be null here; Open and Next check that before calling.
bool KDir::MoveToMatch()
{
    KDirRecord& record = *mRecord;
    record.mHasEntry = false;
    record.mName.clear();
    record.mIsFolder = false;
    std::string name;
    bool isFolder = false;
    while (record.mReader.Next(name, isFolder)) {
        if (!platform::MatchesPattern(record.mPattern.c_str(), name.c_str()))
            continue;
        record.mName = name;
        record.mIsFolder = isFolder;
        record.mHasEntry = true;
        return true;
    }
    return false;
}

bool KDir::Next() { return IsOpen() && mRecord->mHasEntry && MoveToMatch(); }

void KDir::Close()
{
    if (!mRecord)
        return;
    mRecord->mReader.Close();
    mRecord->mHasEntry = false;
    mRecord->mName.clear();
}

bool KDir::IsOpen() const { return mRecord && mRecord->mReader.IsOpen(); }
bool KDir::HasEntry() const { return IsOpen() && mRecord->mHasEntry; }
KString KDir::Name() const { return HasEntry() ? ToK(mRecord->mName) : KString(); }

kDirEntType KDir::GetType() const
{
    // IsOpen, HasEntry and the accessors build on one another, so a null record, a closed reader
    // and a finished listing are handled alike here.
    return (!HasEntry() || mRecord->mIsFolder) ? kDirEntryFolder : kDirEntryFile;
}

// "a.tar.gz" gives "gz", ".profile" gives "profile", and "name." or a name without a point gives
// an empty text.
const char* KDir::GetExt()
{
    if (!mRecord)
        return "";
    const size_t dot = mRecord->mName.rfind('.');
    mRecord->mExtension = (HasEntry() && dot != std::string::npos) ? mRecord->mName.substr(dot + 1) : std::string();
    return mRecord->mExtension.c_str();
}

bool KDir::Create(const char* path)
{
    const KString cleaned = KCleanPath(path);
    platform::MakeFolder(cleaned.Buffer());
    // The result of MakeFolder is not looked at; whether the folder can be opened afterwards
    // decides the answer.
    return Open(path);
}

void KDir::Delete(const char* path)
{
    const KString cleaned = KCleanPath(path);
    if (!cleaned.IsEmpty())
        platform::RemoveFolder(cleaned.Buffer(), false);
}

bool KDir::IsEmpty(const char* path) const
{
    // A separate KDir does the looking, so the position of this object's own listing is untouched.
    KDir probe;
    return !probe.Open(path) || !probe.HasEntry();
}

bool KDirectoryExist(const char* path)
{
    if (!path || !*path)
        return true;
    platform::FileStatus status;
    return platform::GetFileStatus(path, status) && status.isFolder;
}

bool KDirectoryRename(const char* from, const char* to) { return platform::RenamePath(from, to); }

bool KDirectoryRemove(const char* path, bool recursive) { return platform::RemoveFolder(path, recursive); }

bool KEnsureDirectoryExistance(const char* path)
{
    if (!path)
        return false;
    const std::string text(path);
    const size_t last = text.rfind('/');
    if (last == std::string::npos || last == 0)
        return true; // no folder above the name, or only the root
    const std::string folder = text.substr(0, last);
    if (KDirectoryExist(folder.c_str()))
        return true;
    // Makes the folders from the top down, since a parent must exist before its child. For
    // "a/b/c.txt" the folder is "a/b" and the prefixes are "a" and "a/b"; the last one comes when
    // find answers npos. The search starts at 1 to pass a leading "/", and a prefix ending in "/",
    // as "a//b" produces, is skipped.
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        const std::string prefix = folder.substr(0, slash);
        if (!prefix.empty() && prefix.back() != '/' && !platform::MakeFolder(prefix.c_str()))
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

bool KZelEnsureDirectoryExistance(const char* path) { return KEnsureDirectoryExistance(path); }

bool KSetCurrentDirectory(KString path) { return platform::SetCurrentFolder(path.Buffer()); }

KString KZelGetApplicationDirectory()
{
    const std::string program = platform::ExecutablePath();
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? KString() : ToK(program.substr(0, slash + 1));
}

bool FileExist(const char* path)
{
    if (!path || !*path)
        return false;
    KFile file;
    if (!file.Open(path, "rb"))
        return false;
    // Being able to open the path is not taken as proof of a file: the status is asked as well to
    // rule out a folder. If the status cannot be read, the successful open counts.
    platform::FileStatus status;
    const bool isFolder = platform::GetFileStatus(path, status) && status.isFolder;
    file.Close();
    return !isFolder;
}

bool KZelFileExist(const char* path) { return FileExist(path); }

bool FileIsReadOnly(const char* path)
{
    platform::FileStatus status;
    // 0200 is the owner's write bit. The group's and others' bits play no part, so mode 0464
    // counts as read-only.
    return platform::GetFileStatus(path, status) && (status.permissions & 0200) == 0;
}

bool IsPathHidden(const char* path)
{
    platform::FileStatus status;
    if (!platform::GetFileStatus(path, status, false))
        return true;
    const std::string name = LastComponent(path);
    // "." and ".." stand for folders and are not hidden; "/home/.cache/" is, because closing
    // slashes are dropped first.
    return name.size() > 1 && name[0] == '.' && name != "..";
}

int64_t GetFileSize64(const char* path)
{
    platform::FileStatus status;
    return platform::GetFileStatus(path, status) ? static_cast<int64_t>(status.size) : -1;
}

uint32_t GetFileSize(const char* path)
{
    const int64_t size = GetFileSize64(path);
    // 4294967295 still fits and 4294967296 gives 0. An empty file also answers 0, so a caller that
    // must tell failure apart needs GetFileSize64.
    return (size < 0 || size > UINT32_MAX) ? 0 : static_cast<uint32_t>(size);
}

uint32_t GetFileLastDate(const char* path)
{
    platform::FileStatus status;
    if (!platform::GetFileStatus(path, status) || status.modified < 0 || status.modified > UINT32_MAX)
        return 0;
    return static_cast<uint32_t>(status.modified);
}

bool SetFileLastDate(const char* path, int64_t time) { return platform::SetFileTimes(path, time); }

KString GetFileSizeString(const char* path, bool raw)
{
    // An unreadable size of -1 becomes 0, so the text is then "0 bytes", or "0" with raw.
    const int64_t size = std::max<int64_t>(GetFileSize64(path), 0);
    if (raw)
        return ToK(std::to_string(size));
    const double value = static_cast<double>(size);
    if (size < 1024)
        return ToK(std::to_string(size) + " bytes");
    // Kilobytes round up and the larger units round to one decimal, so the top of a range can show
    // 1024: 1048575 bytes read "1024 KB" and 1073741823 read "1024.0 MB".
    if (size < 1048576)
        return ToK(std::to_string(static_cast<int64_t>(std::ceil(value / 1024))) + " KB");
    if (size < 1073741824)
        return ToK(FixedOneDecimal(value / 1048576) + " MB");
    return ToK(FixedOneDecimal(value / 1073741824) + " GB");
}

KString GetFileLastDateString(const char* path)
{
    platform::FileStatus status;
    std::tm local;
    if (!platform::GetFileStatus(path, status) || !platform::ToLocalTime(status.modified, local))
        return KString();
    // Turns 24 hours into 12: 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM.
    const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d %s", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, hour, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
    return KString(text);
}

// The destination comes first. The source's checks run before the replacer is opened, so a missing
// source or a folder never gets as far as the destination.
bool KCopyFile(const char* destination, const char* source)
{
    KFile input;
    if (!source || !destination || !input.Open(source, "rb"))
        return false;
    platform::FileStatus status;
    if (!platform::GetFileStatus(source, status) || status.isFolder)
        return false;
    platform::FileReplacer output;
    if (!output.Open(destination))
        return false;
    bool copied = false;
    if (!CopyStream(input, output, copied))
        return false;
    // Commit has to stand before copied: an empty source must still replace the destination,
    // although the answer is then false.
    return output.Commit() && copied;
}

KString GetTempName(const char* folder, const char* prefix) { return ToK(platform::UniqueName(folder, prefix)); }

KString GetTempNameInDir(const char* folder, const char* prefix)
{
    std::string path;
    return platform::CreateTempFile(folder, prefix, path) ? ToK(path) : KString();
}

KString kGetTempPath() { return ToK(platform::TempFolder()); }

uint64_t KGetProcessVirtualMemoryAvailSize() { return platform::AvailableVirtualMemory(); }

} // namespace zelsdk_2012_0
