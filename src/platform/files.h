#ifndef ZEL_PLATFORM_FILES_H
#define ZEL_PLATFORM_FILES_H
// Internal: not part of the interface.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zelsdk_2012_0 {
namespace platform {

/// Opens the file of exactly these name bytes with a C mode text, close-on-exec; null on failure.
std::FILE* OpenFile(const char* name, const char* mode);
/// Moves a stream with a 64-bit offset; origin is SEEK_SET, SEEK_CUR or SEEK_END. True on success.
bool SeekFile(std::FILE* stream, int64_t offset, int origin);
/// The stream's 64-bit position, -1 on failure.
int64_t TellFile(std::FILE* stream);
/// Flushes the stream, then sets the file's length. True on success.
bool TruncateFile(std::FILE* stream, uint64_t size);
/// True when the stream's file is a folder (a folder opens for reading but never reads).
bool IsFolderStream(std::FILE* stream);
/// Opens (creating it with mode 0600 when missing) a regular file of the user's own for appending,
/// never through a link, close-on-exec; null on failure, for a link, for anything but a regular
/// file and for a file of another user. A file of the user's own ends with mode 0600.
std::FILE* OpenPrivateFileForAppend(const char* name);
/// The effective user's numeric id.
uint32_t CurrentUserId();
/// Makes the folder with mode 0700, or accepts an existing one that is a real folder (not a
/// link) of the user's own that no one else may enter. False otherwise.
bool EnsurePrivateFolder(const char* path);

// Holding a stream's lock around a run of unlocked character reads.
void LockStream(std::FILE* stream);
void UnlockStream(std::FILE* stream);
int GetCharUnlocked(std::FILE* stream);

struct FileStatus
{
    bool isFolder = false;
    bool isLink = false;
    uint64_t size = 0;
    int64_t modified = 0; ///< seconds since 1970-01-01 UTC
    int64_t modifiedNanoseconds = 0; ///< the part of the modification time below a second
    uint32_t permissions = 0; ///< the mode's permission bits
    uint32_t ownerId = 0;
    uint32_t groupId = 0;
    int64_t created = 0; ///< birth time where the file system records it, else the last status change
    /// Together they name the file itself, whatever path and links lead to it.
    uint64_t device = 0;
    uint64_t inode = 0;
};

/// The longest path the system takes, in bytes with the terminator.
constexpr size_t kMaxPathBytes = 4096;

/// Status of the path; links are followed unless followLinks is false. False when it cannot be read.
bool GetFileStatus(const char* path, FileStatus& status, bool followLinks = true);
/// Sets access and modification time. True on success.
bool SetFileTimes(const char* path, int64_t seconds);
/// Whether the calling process may read and/or write the path (by its effective ids); with
/// neither asked, whether the path exists. Links are followed.
bool HasAccess(const char* path, bool read, bool write);
/// Deletes a file (never a folder). True on success.
bool RemoveFile(const char* path);
/// Renames a file or folder. True on success.
bool RenamePath(const char* from, const char* to);
/// Makes at to a link with the same target as the link at from; never replaces what is already
/// at to. True on success.
bool CopySymbolicLink(const char* from, const char* to);

// Files whose names come from elsewhere (extracted media): never through a link, never over
// what is already there, and only what is a plain file.

/// Creates a new file for writing in binary mode (mode 0666 less the umask, close-on-exec),
/// never following a link and never replacing anything already at the name. Null on failure;
/// exists, when given, tells whether the failure was that something is there (even a dangling
/// link).
std::FILE* CreateNewFile(const char* name, bool* exists = nullptr);
/// Opens a regular file for reading in binary mode; null for a folder, device, pipe or socket
/// (which are never waited on) and when it cannot be opened. Links are followed.
std::FILE* OpenRegularFile(const char* name);
/// Whether the path names a regular file; links are followed.
bool IsRegularFile(const char* path);


// Streams of the IFF file library, which may stand on pipes, devices or descriptors.

enum class StreamKind
{
    kRegular, ///< a regular file: seekable, of known size
    kStream,  ///< a pipe, fifo, character device or anything unknown: no seeking back
    kFolder   ///< a folder or another object that is no file
};
/// What the stream stands on, and its size for a regular file. False when it cannot be read.
bool GetStreamKind(std::FILE* stream, StreamKind& kind, uint64_t& size);
/// Writes the stream's buffer out (or drops what it read ahead) and moves the descriptor under it
/// to the position, so that a child given the descriptor continues there; the stream itself is
/// then only to be closed. True on success.
bool SyncStreamOffset(std::FILE* stream, int64_t position);
/// Opens only a regular file of exactly this name with a C mode text ("rb", "r+b", "wb", "w+b"),
/// close-on-exec, without waiting on a fifo or device; "w" modes create the file (0666 less the
/// umask) and empty it only once it is known to be a regular file. Null on failure; notRegular,
/// when given, tells that something other than a regular file stands at the name.
std::FILE* OpenPlainFile(const char* name, const char* mode, bool* notRegular = nullptr);
/// Writes the stream's buffer out and commits the file to disk. True on success.
bool CommitFile(std::FILE* stream);

} // namespace platform
} // namespace zelsdk_2012_0

#endif
