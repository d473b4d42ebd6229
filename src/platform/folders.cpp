/*
 * Lists, creates and removes folders and answers the process's current folder and executable path.
 * Removal works relative to open folder descriptors: RemoveFolder opens the top folder,
 * EmptyFolderAt reads its names through ReadNames, deletes what it can and calls itself for
 * subfolders, and the caller removes the emptied folder. FolderReader is separate and holds one
 * open listing between calls to Next.
 */
#include "platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {
namespace platform {

namespace {

// Deeper trees are left in place rather than risking the descriptor table or the stack.
constexpr int kMaxRemoveDepth = 256;

// Without this test a recursive removal would step into the folder itself and its parent.
bool IsDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// The names are read first so that only one descriptor per level stays open while recursing.
bool ReadNames(int folder, std::vector<std::string>& names)
{
    // closedir closes the descriptor it was given, so the listing gets a duplicate and the
    // caller's stays usable. Both share one read position, so a second listing through the same
    // descriptor would start at the end.
    const int listing = dup(folder);
    if (listing < 0)
        return false;
    // On success dir owns the duplicate; on failure it must still be closed by hand.
    DIR* dir = fdopendir(listing);
    if (!dir) {
        close(listing);
        return false;
    }
    while (const dirent* entry = readdir(dir))
        if (!IsDotEntry(entry->d_name))
            names.emplace_back(entry->d_name);
    closedir(dir);
    return true;
}

bool EmptyFolderAt(int folder, bool recursive, int depth)
{
    std::vector<std::string> names;
    if (!ReadNames(folder, names))
        return false;
    bool complete = true;
    for (const std::string& name : names) {
        struct stat status;
        // Links are not followed, so a link to a folder counts as a non-folder and is itself
        // unlinked.
        if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            complete = false;
            continue;
        }
        if (!S_ISDIR(status.st_mode)) {
            // The deletion stands before "&& complete" so that it is still tried after an earlier
            // entry has failed.
            complete = unlinkat(folder, name.c_str(), 0) == 0 && complete;
            continue;
        }
        // The top folder has depth 0, so subfolders found at depth 256 are left in place and
        // reported as incomplete.
        if (!recursive || depth >= kMaxRemoveDepth) {
            complete = false;
            continue;
        }
        // O_NOFOLLOW makes this fail if the name has become a link since the check above.
        const int child = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            complete = false;
            continue;
        }
        const bool emptied = EmptyFolderAt(child, true, depth + 1);
        close(child);
        // The subfolder is removed only if it was emptied; otherwise unlinkat is skipped and
        // complete becomes false.
        complete = emptied && unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 && complete;
    }
    return complete;
}

} // namespace

bool FolderReader::Open(const char* folder)
{
    Close();
    if (!folder || !*folder)
        return false;
    mHandle = opendir(folder);
    return mHandle != nullptr;
}

bool FolderReader::Next(std::string& name, bool& isFolder)
{
    DIR* dir = static_cast<DIR*>(mHandle);
    if (!dir)
        return false;
    while (const dirent* entry = readdir(dir)) {
        if (IsDotEntry(entry->d_name))
            continue;
        struct stat status;
        // Flag 0 follows links. A dangling link fails the call and is answered as a non-folder,
        // but its name is still returned.
        isFolder = fstatat(dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
        name = entry->d_name;
        return true;
    }
    return false;
}

void FolderReader::Close()
{
    if (mHandle)
        closedir(static_cast<DIR*>(mHandle));
    // Clearing the handle lets Close run again, as from the destructor, without closing twice.
    mHandle = nullptr;
}

bool MatchesPattern(const char* pattern, const char* name)
{
    // A backslash in the pattern is an ordinary character. "*.TXT" matches "notes.txt", and "*"
    // also matches names with a leading dot.
    return pattern && name && fnmatch(pattern, name, FNM_NOESCAPE | FNM_CASEFOLD) == 0;
}

bool MakeFolder(const char* path, bool* existed)
{
    if (existed)
        *existed = false;
    if (!path || !*path)
        return false;
    if (mkdir(path, 0777) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    // Set before the type check: a plain file at the path gives existed true and the result false.
    if (existed)
        *existed = true;
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

FolderRemoval RemoveEmptyFolder(const char* path)
{
    struct stat status;
    if (!path || !*path || lstat(path, &status) != 0 || !S_ISDIR(status.st_mode))
        return FolderRemoval::kFailed;
    if (rmdir(path) == 0)
        return FolderRemoval::kRemoved;
    // POSIX allows either error for a folder that still has entries.
    return errno == ENOTEMPTY || errno == EEXIST ? FolderRemoval::kNotEmpty : FolderRemoval::kFailed;
}

bool RemoveFolder(const char* path, bool recursive)
{
    if (!path || !*path)
        return false;
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    // The result is not needed, since rmdir below fails if anything is left. Without recursive, a
    // folder holding a subfolder loses its files and still answers false.
    EmptyFolderAt(folder, recursive, 0);
    close(folder);
    return rmdir(path) == 0;
}

std::string CurrentFolder()
{
    std::vector<char> buffer(256);
    while (!getcwd(buffer.data(), buffer.size())) {
        // Only a buffer too small is worth another try; the last size tried is 2 MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

bool SetCurrentFolder(const char* path)
{
    return path && *path && chdir(path) == 0;
}

std::string ExecutablePath()
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        // A full buffer may mean a cut path, so even one of exactly 256 bytes is read again at
        // 512.
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        if (buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace platform
} // namespace zelsdk_2012_0
