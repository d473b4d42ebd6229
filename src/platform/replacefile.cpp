/*
 * Replaces a file by writing a hidden temporary file in the same folder and renaming it over the
 * target. Open creates that file, Write fills it and remembers a failure, and Commit syncs, closes
 * and renames. Discard, also run by the destructor and at the start of Open, drops what was not
 * committed. CreateReplacementFile does just the creating step and leaves the file to its caller.
 */
#include "platform/replacefile.h"

#include "platform/tempfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zelsdk_2012_0 {
namespace platform {

namespace {

// "dir/a" gives "dir", "/a" gives "/" and "a" gives ".". Staying in the target's folder matters
// because rename cannot cross file systems.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "dir/a.txt" gives ".a.txt.", to which UniqueName adds six characters.
std::string HiddenPrefix(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
}

// A new file beside the target, with the target's permissions unless ownerOnly; -1 on failure.
int CreateBeside(const std::string& target, bool ownerOnly, std::string& temporary)
{
    const std::string folder = FolderOf(target);
    const std::string prefix = HiddenPrefix(target);
    int descriptor = -1;
    // UniqueName only finds a free name, so another process may take it before open does; O_EXCL
    // then fails with EEXIST and a new name is tried.
    for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
        temporary = UniqueName(folder.c_str(), prefix.c_str());
        if (temporary.empty())
            return -1;
        // 0666 lets the umask decide, as for any newly created file.
        descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          ownerOnly ? 0600 : 0666);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    if (descriptor < 0) {
        temporary.clear();
        return -1;
    }
    // fchmod is not subject to the umask: under umask 022 open gives 0644, and a target of 0664
    // gets its group write bit back.
    struct stat old;
    if (ownerOnly)
        fchmod(descriptor, 0600);
    else if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        fchmod(descriptor, old.st_mode & 07777);
    return descriptor;
}

} // namespace

bool FileReplacer::Open(const char* target, bool ownerOnly)
{
    Discard();
    if (!target || !*target)
        return false;
    mTarget = target;
    mDescriptor = CreateBeside(mTarget, ownerOnly, mTemporary);
    if (mDescriptor < 0)
        return false;
    mFailed = false;
    return true;
}

bool FileReplacer::Write(const void* data, size_t size)
{
    if (mDescriptor < 0 || mFailed)
        return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(mDescriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            mFailed = true;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool FileReplacer::Commit()
{
    if (mDescriptor < 0)
        return false;
    // The sync comes before the rename, so that the target's name is not moved to data still
    // waiting to be written.
    const bool synced = !mFailed && fsync(mDescriptor) == 0;
    const bool closed = close(mDescriptor) == 0;
    mDescriptor = -1;
    if (!synced || !closed || std::rename(mTemporary.c_str(), mTarget.c_str()) != 0) {
        Discard();
        return false;
    }
    // Cleared so that the destructor's Discard has nothing left to unlink.
    mTemporary.clear();
    return true;
}

void FileReplacer::Discard()
{
    if (mDescriptor >= 0)
        close(mDescriptor);
    mDescriptor = -1;
    if (!mTemporary.empty())
        unlink(mTemporary.c_str());
    mTemporary.clear();
}

std::string CreateReplacementFile(const char* target)
{
    if (!target || !*target)
        return std::string();
    std::string temporary;
    const int descriptor = CreateBeside(target, false, temporary);
    if (descriptor < 0)
        return std::string();
    close(descriptor);
    return temporary;
}

} // namespace platform
} // namespace zelsdk_2012_0
