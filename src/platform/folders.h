#ifndef ZEL_PLATFORM_FOLDERS_H
#define ZEL_PLATFORM_FOLDERS_H
// Internal: not part of the interface.

#include <string>

namespace zelsdk_2012_0 {
namespace platform {

/// Lists one folder's entries; "." and ".." are never answered.
class FolderReader
{
public:
    FolderReader() = default;
    ~FolderReader() { Close(); }
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    /// Starts listing the folder (closing any earlier listing). False when it cannot be read.
    bool Open(const char* folder);
    /// The next entry; isFolder follows links. False at the end.
    bool Next(std::string& name, bool& isFolder);
    void Close();
    bool IsOpen() const { return mHandle != nullptr; }

private:
    void* mHandle = nullptr;
};

/// Whether a folder-listing pattern ("*" and "?" wildcards, case ignored) matches a name.
bool MatchesPattern(const char* pattern, const char* name);
/// Creates one folder; an existing folder is success. existed, when given, tells whether
/// something (a folder or not) was already at the path.
bool MakeFolder(const char* path, bool* existed = nullptr);

enum class FolderRemoval
{
    kRemoved,
    kNotEmpty,
    kFailed
};
/// Removes one empty folder, never through a link.
FolderRemoval RemoveEmptyFolder(const char* path);
/// Deletes the folder's files and links; with recursive, also its subfolders, never following a link.
/// Then removes the folder itself and answers whether that worked. A link given as path is refused.
bool RemoveFolder(const char* path, bool recursive);
/// The process's current folder, empty on failure.
std::string CurrentFolder();
bool SetCurrentFolder(const char* path);
/// The full path of the running executable, empty on failure.
std::string ExecutablePath();

} // namespace platform
} // namespace zelsdk_2012_0

#endif
