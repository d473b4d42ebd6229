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

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string HiddenPrefix(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
}

} // namespace

bool FileReplacer::Open(const char* target)
{
    Discard();
    if (!target || !*target)
        return false;
    mTarget = target;
    const std::string folder = FolderOf(mTarget);
    const std::string prefix = HiddenPrefix(mTarget);
    for (int attempt = 0; attempt < 16 && mDescriptor < 0; ++attempt) {
        mTemporary = UniqueName(folder.c_str(), prefix.c_str());
        if (mTemporary.empty())
            return false;
        // 0666 lets the umask decide, as for any newly created file.
        mDescriptor = open(mTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (mDescriptor < 0 && errno != EEXIST)
            break;
    }
    if (mDescriptor < 0) {
        mTemporary.clear();
        return false;
    }
    struct stat old;
    if (stat(target, &old) == 0 && S_ISREG(old.st_mode))
        fchmod(mDescriptor, old.st_mode & 07777);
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
    const bool synced = !mFailed && fsync(mDescriptor) == 0;
    const bool closed = close(mDescriptor) == 0;
    mDescriptor = -1;
    if (!synced || !closed || std::rename(mTemporary.c_str(), mTarget.c_str()) != 0) {
        Discard();
        return false;
    }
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

} // namespace platform
} // namespace zelsdk_2012_0
