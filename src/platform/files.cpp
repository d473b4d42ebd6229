/*
 * Wraps POSIX calls on paths and C streams, telling failure by the return value. The openers that
 * insist on a regular file first get a bare descriptor, check it with fstat and only then turn it
 * into a stream, so the object checked is the object used. Until fdopen succeeds the descriptor
 * belongs to the function, which closes it on failure; afterwards fclose on the stream closes it.
 * Functions that act on a stream's descriptor to change or commit the file flush the stream first,
 * since the system cannot see its buffer.
 */
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace zelsdk_2012_0 {
namespace platform {

// The header states the limit as a plain number, so a system with another PATH_MAX stops the build
// here.
static_assert(kMaxPathBytes == PATH_MAX, "the path limit is the system's");

std::FILE* OpenFile(const char* name, const char* mode)
{
    if (!name || !mode || !*name)
        return nullptr;
    // "e": the descriptor must not leak into child processes.
    const std::string withCloseOnExec = std::string(mode) + "e";
    // A mode of "rb" reaches fopen as "rbe".
    return std::fopen(name, withCloseOnExec.c_str());
}

bool SeekFile(std::FILE* stream, int64_t offset, int origin)
{
    return stream && fseeko(stream, static_cast<off_t>(offset), origin) == 0;
}

int64_t TellFile(std::FILE* stream)
{
    return stream ? static_cast<int64_t>(ftello(stream)) : -1;
}

bool TruncateFile(std::FILE* stream, uint64_t size)
{
    // A size above INT64_MAX would turn negative in the cast to off_t.
    if (!stream || size > static_cast<uint64_t>(INT64_MAX))
        return false;
    // Bytes still buffered would otherwise be written after the cut and could lengthen the file
    // again.
    if (std::fflush(stream) != 0)
        return false;
    return ftruncate(fileno(stream), static_cast<off_t>(size)) == 0;
}

bool IsFolderStream(std::FILE* stream)
{
    struct stat status;
    return stream && fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode);
}

std::FILE* OpenPrivateFileForAppend(const char* name)
{
    if (!name || !*name)
        return nullptr;
    // O_NOFOLLOW fails on a link at the name, O_NONBLOCK keeps a fifo without a reader from
    // blocking the open, and O_NOCTTY keeps a terminal from becoming the controlling one. The mode
    // 0600 counts only when the file is created, which is why an existing file gets it through
    // fchmod below.
    const int descriptor =
        open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    // A folder cannot be opened for writing; a fifo or device can, and must not be kept.
    const bool ours = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
                      fchmod(descriptor, 0600) == 0;
    // The chain above stops at its first failure, so the mode is changed only on a regular file of
    // the user's own.
    std::FILE* stream = ours ? fdopen(descriptor, "a") : nullptr;
    if (!stream)
        close(descriptor);
    return stream;
}

uint32_t CurrentUserId() { return static_cast<uint32_t>(geteuid()); }

bool EnsurePrivateFolder(const char* path)
{
    if (!path || !*path)
        return false;
    // EEXIST is no failure yet: what stands there is judged by the checks below.
    if (mkdir(path, 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status;
    // lstat reports a link as a link, so one leading to a folder fails S_ISDIR. An existing
    // folder's mode is tested but not corrected: 0750 & 077 leaves 050 and is refused, 0700 leaves
    // 0 and passes.
    return lstat(path, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
           (status.st_mode & 077) == 0;
}

// The lock is counted per thread, so each call needs its own UnlockStream from the same thread.
void LockStream(std::FILE* stream) { flockfile(stream); }
void UnlockStream(std::FILE* stream) { funlockfile(stream); }
// Valid only while the calling thread holds the lock from LockStream; this saves taking the lock
// for each character.
int GetCharUnlocked(std::FILE* stream) { return getc_unlocked(stream); }

bool GetFileStatus(const char* path, FileStatus& status, bool followLinks)
{
    struct stat raw;
    if (!path || !*path)
        return false;
    // On failure the caller's status keeps its old contents, as nothing is written before this
    // point.
    if ((followLinks ? stat(path, &raw) : lstat(path, &raw)) != 0)
        return false;
    status.isFolder = S_ISDIR(raw.st_mode);
    // Can be true only when followLinks is false, since stat reports the link's target.
    status.isLink = S_ISLNK(raw.st_mode);
    status.size = static_cast<uint64_t>(raw.st_size);
    status.modified = static_cast<int64_t>(raw.st_mtim.tv_sec);
    status.modifiedNanoseconds = static_cast<int64_t>(raw.st_mtim.tv_nsec);
    // Drops the file type but keeps the set-id and sticky bits: 0100644 becomes 0644.
    status.permissions = static_cast<uint32_t>(raw.st_mode & 07777);
    status.ownerId = static_cast<uint32_t>(raw.st_uid);
    status.groupId = static_cast<uint32_t>(raw.st_gid);
    // The last status change stands in until statx below supplies a birth time.
    status.created = static_cast<int64_t>(raw.st_ctim.tv_sec);
    status.device = static_cast<uint64_t>(raw.st_dev);
    status.inode = static_cast<uint64_t>(raw.st_ino);
    struct statx extended;
    // statx can succeed without knowing the birth time, so the returned mask has to be tested as
    // well.
    if (statx(AT_FDCWD, path, followLinks ? 0 : AT_SYMLINK_NOFOLLOW, STATX_BTIME, &extended) == 0 &&
        (extended.stx_mask & STATX_BTIME))
        status.created = static_cast<int64_t>(extended.stx_btime.tv_sec);
    return true;
}

bool SetFileTimes(const char* path, int64_t seconds)
{
    if (!path || !*path)
        return false;
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    // The first entry is the access time and the second the modification time; both get the same
    // whole second.
    times[1] = times[0];
    return utimensat(AT_FDCWD, path, times, 0) == 0;
}

bool HasAccess(const char* path, bool read, bool write)
{
    if (!path || !*path)
        return false;
    const int mode = (read ? R_OK : 0) | (write ? W_OK : 0);
    // With neither right asked the mode is 0 and the call tests existence only. AT_EACCESS makes
    // it use the effective ids instead of the real ones.
    return faccessat(AT_FDCWD, path, mode ? mode : F_OK, AT_EACCESS) == 0;
}

bool RemoveFile(const char* path)
{
    // A link is removed itself; its target stays.
    return path && *path && unlink(path) == 0;
}

bool RenamePath(const char* from, const char* to)
{
    // An existing file at the new name is replaced, and a move to another file system fails.
    return from && to && *from && *to && std::rename(from, to) == 0;
}

bool CopySymbolicLink(const char* from, const char* to)
{
    if (!from || !to || !*from || !*to)
        return false;
    std::string target(256, '\0');
    for (;;) {
        // readlink adds no terminator and cuts a long target silently, so only a length below the
        // buffer size proves the target whole. A target of 300 bytes first fills all 256, then
        // fits in 512.
        const ssize_t length = readlink(from, &target[0], target.size());
        if (length < 0)
            return false;
        if (static_cast<size_t>(length) < target.size()) {
            target.resize(static_cast<size_t>(length));
            break;
        }
        // Doubling from 256 reaches 65536, which is 4096 * 16; a target that fills even that is
        // given up.
        if (target.size() >= kMaxPathBytes * 16)
            return false;
        target.resize(target.size() * 2);
    }
    // The target text is copied unchanged, so a relative target is resolved from the new link's
    // folder. symlink fails when something is already at the name.
    return symlink(target.c_str(), to) == 0;
}

std::FILE* CreateNewFile(const char* name, bool* exists)
{
    if (exists)
        *exists = false;
    if (!name || !*name)
        return nullptr;
    const int descriptor = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        // O_EXCL refuses a link at the name with EEXIST; O_NOFOLLOW may answer ELOOP first.
        if (exists)
            *exists = errno == EEXIST || errno == ELOOP;
        return nullptr;
    }
    std::FILE* stream = fdopen(descriptor, "wb");
    if (!stream)
        close(descriptor);
    return stream;
}

std::FILE* OpenRegularFile(const char* name)
{
    if (!name || !*name)
        return nullptr;
    // Non-blocking, so that opening a pipe without a writer does not wait.
    const int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    // Testing the open descriptor instead of the name means a later change at the name cannot
    // alter the answer.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return nullptr;
    }
    // Non-blocking mode was wanted only for the open; it is cleared while the other status flags
    // are kept. If either fcntl call fails there is no stream and the descriptor is closed.
    const int flags = fcntl(descriptor, F_GETFL);
    std::FILE* stream = flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(descriptor, "rb")
                                                                                             : nullptr;
    if (!stream)
        close(descriptor);
    return stream;
}

bool IsRegularFile(const char* path)
{
    struct stat status;
    return path && *path && stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace platform
} // namespace zelsdk_2012_0

namespace zelsdk_2012_0 {
namespace platform {

bool GetStreamKind(std::FILE* stream, StreamKind& kind, uint64_t& size)
{
    struct stat status;
    if (!stream || fstat(fileno(stream), &status) != 0)
        return false;
    // Stays 0 for everything but a regular file.
    size = 0;
    if (S_ISREG(status.st_mode)) {
        kind = StreamKind::kRegular;
        size = static_cast<uint64_t>(status.st_size);
    } else if (S_ISDIR(status.st_mode) || S_ISLNK(status.st_mode) || S_ISSOCK(status.st_mode) ||
               S_ISBLK(status.st_mode)) {
        kind = StreamKind::kFolder;
    } else {
        // Fifos and character devices end up here, along with types not named above.
        kind = StreamKind::kStream;
    }
    return true;
}

bool SyncStreamOffset(std::FILE* stream, int64_t position)
{
    if (!stream || std::fflush(stream) != 0)
        return false;
    // The C library may read ahead while seeking: the descriptor is placed last.
    return fseeko(stream, static_cast<off_t>(position), SEEK_SET) == 0 &&
           lseek(fileno(stream), static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

std::FILE* OpenPlainFile(const char* name, const char* mode, bool* notRegular)
{
    if (notRegular)
        *notRegular = false;
    // Append modes are refused; only a first letter of r or w is accepted.
    if (!name || !*name || !mode || (mode[0] != 'r' && mode[0] != 'w'))
        return nullptr;
    const bool update = std::strchr(mode, '+') != nullptr;
    const bool create = mode[0] == 'w';
    // "rb" gives O_RDONLY, "wb" gives O_WRONLY, and "r+b" and "w+b" both give O_RDWR.
    const int access = create ? (update ? O_RDWR : O_WRONLY) : (update ? O_RDWR : O_RDONLY);
    // Non-blocking, so that a fifo without a peer does not wait; no truncation before the check.
    const int descriptor = open(name, access | (create ? O_CREAT : 0) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular && notRegular)
        *notRegular = true;
    // The value -1 makes the condition below fail at once, so an object that is not a regular file
    // is neither altered nor truncated.
    const int flags = regular ? fcntl(descriptor, F_GETFL) : -1;
    std::FILE* stream = nullptr;
    // fdopen does not empty a file even for a "w" mode, so ftruncate does it here, after the type
    // check.
    if (flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0 &&
        (!create || ftruncate(descriptor, 0) == 0))
        stream = fdopen(descriptor, mode);
    if (!stream) {
        // close may change errno, so the earlier value is put back for the caller.
        const int savedError = errno;
        close(descriptor);
        errno = savedError;
    }
    return stream;
}

} // namespace platform
} // namespace zelsdk_2012_0

namespace zelsdk_2012_0 {
namespace platform {

bool CommitFile(std::FILE* stream)
{
    // The order matters: fflush hands the buffer to the system, and fsync then commits what the
    // system holds.
    return stream && std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
}

} // namespace platform
} // namespace zelsdk_2012_0
