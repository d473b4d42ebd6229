#ifndef ZEL_PLATFORM_REPLACEFILE_H
#define ZEL_PLATFORM_REPLACEFILE_H
// Internal: not part of the interface.

#include <cstddef>
#include <string>

namespace zelsdk_2012_0 {
namespace platform {

/// Writes a new file beside its target and renames it over the target only once every byte
/// is on disk, so a failed write never destroys the old file. An uncommitted file is removed.
class FileReplacer
{
public:
    FileReplacer() = default;
    ~FileReplacer() { Discard(); }
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    /// Creates the temporary file in the target's folder. False when it cannot. The new file
    /// keeps the permissions of the file it replaces; with ownerOnly it is always readable and
    /// writable by its owner alone.
    bool Open(const char* target, bool ownerOnly = false);
    /// False once any write has failed.
    bool Write(const void* data, size_t size);
    /// Flushes, closes and renames over the target. False (and the target untouched) on any failure.
    bool Commit();
    /// Removes the temporary file.
    void Discard();

private:
    int mDescriptor = -1;
    bool mFailed = false;
    std::string mTarget;
    std::string mTemporary;
};

/// Creates an empty file beside the target, to be renamed over it by whoever writes it through
/// another stream: created exclusively and never through a link, with the target's permissions
/// (those of any new file when there is no target). Its path, or empty when it cannot be made.
std::string CreateReplacementFile(const char* target);

} // namespace platform
} // namespace zelsdk_2012_0

#endif
