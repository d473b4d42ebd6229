#ifndef ZEL_CORE_KDIR_H
#define ZEL_CORE_KDIR_H

#include "core/kstring.h"

#include <cstdint>

namespace zelsdk_2012_0 {

enum kDirEntType { kDirEntryFile = 0, kDirEntryFolder = 1 };

/// Lists a folder. The folder and the pattern are kept apart: only the last component of the
/// path may be a pattern ("*" and "?", case ignored, "*.*" meaning every name), so a "*" in a
/// folder's name is part of the name. "." and ".." are never listed.
class KDir
{
public:
    KDir();
    ~KDir();
    KDir(const KDir&) = delete;
    KDir& operator=(const KDir&) = delete;

    /// Lists the folder (a path without "*") or what the pattern of its last component
    /// matches. True when the folder can be read; the first matching entry, if any, is current.
    bool Open(const char* path);
    /// Moves to the next matching entry; false when there is none.
    bool Next();
    void Close();
    bool IsOpen() const;
    /// Whether an entry is current. Without one, Name is empty and GetType answers
    /// kDirEntryFolder, so loops that pass over folders pass over it too.
    bool HasEntry() const;
    KString Name() const;
    /// Links count as what they point to.
    kDirEntType GetType() const;
    /// The text after the last "." of the current name; valid until the next GetExt.
    const char* GetExt();

    /// Creates the one folder named by the cleaned path (an existing folder is no error) and
    /// answers Open of it.
    bool Create(const char* path);
    /// Deletes the files and links directly in the folder, then the folder when that left it
    /// empty. Subfolders stay, and a link given as the folder is not followed.
    void Delete(const char* path);
    /// True when nothing (or nothing the pattern matches) is there, or the path cannot be read.
    bool IsEmpty(const char* path) const;

private:
    struct KDirRecord;
    bool MoveToMatch();

    KDirRecord* mRecord;
};

/// True for an empty path, else whether the path names a folder.
bool KDirectoryExist(const char* path);
bool KDirectoryRename(const char* from, const char* to);
/// Deletes the folder's files; with recursive also its subfolders, never following a link;
/// then removes the folder. Whether the folder is gone.
bool KDirectoryRemove(const char* path, bool recursive);
/// Creates every missing folder above the last component of the path ("/" separates; a path
/// ending with "/" has all its components made). Never changes the current folder.
bool KEnsureDirectoryExistance(const char* path);
bool KZelEnsureDirectoryExistance(const char* path);
bool KSetCurrentDirectory(KString path);
/// The folder of the running program, ending with "/"; empty on failure.
KString KZelGetApplicationDirectory();

/// Whether the path names a file that can be opened for reading (a folder is no file).
bool FileExist(const char* path);
bool KZelFileExist(const char* path);
/// Whether the owner may not write the file; false when its status cannot be read.
bool FileIsReadOnly(const char* path);
/// Hidden files here are those whose name begins with "."; a missing path answers true.
bool IsPathHidden(const char* path);
/// The size, or 0 when it cannot be read or does not fit 32 bits.
uint32_t GetFileSize(const char* path);
/// The size, or -1 when it cannot be read.
int64_t GetFileSize64(const char* path);
/// Modification time in seconds since 1970, or 0 when it cannot be read or does not fit 32 bits.
uint32_t GetFileLastDate(const char* path);
/// Sets access and modification time. True on success.
bool SetFileLastDate(const char* path, int64_t time);
/// "1023 bytes", "2 KB" (rounded up), "1.5 MB", "2.0 GB"; with raw the byte count alone.
KString GetFileSizeString(const char* path, bool raw);
/// "month/day/year hour:minute AM|PM" in local time; empty when the status cannot be read.
KString GetFileLastDateString(const char* path);

/// Copies byte for byte into a new file that replaces the destination only once complete.
/// True when data was copied and every byte was written; an empty source gives an empty
/// destination and false.
bool KCopyFile(const char* destination, const char* source);
/// A path in the folder, starting with the prefix, that names nothing yet; nothing is
/// created, so the caller must create it exclusively. Empty on failure.
KString GetTempName(const char* folder, const char* prefix);
/// Creates a new empty file (exclusively, mode 0600) in the folder and answers its path.
KString GetTempNameInDir(const char* folder, const char* prefix);
/// The temporary folder, ending with "/"; empty when there is none.
KString kGetTempPath();
/// Bytes the process could still commit.
uint64_t KGetProcessVirtualMemoryAvailSize();

} // namespace zelsdk_2012_0

#endif
