#ifndef ZEL_PLATFORM_FILEMAPPING_H
#define ZEL_PLATFORM_FILEMAPPING_H
// Internal: not part of the interface.

#include <cstdint>

namespace zelsdk_2012_0 {
namespace platform {

/// A read-only view of a whole regular file in memory, its pages brought in when it is made.
/// Another process that shortens the file while it is mapped makes reads past the new end fault,
/// as they do in every mapped reader.
class FileMapping
{
public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    /// Maps the file of exactly these name bytes, replacing any earlier view. False (and no view)
    /// for anything but a non-empty regular file, and when it cannot be opened or mapped.
    bool Map(const char* name);
    /// Drops the view.
    void Unmap();
    /// Null when there is no view.
    const char* Data() const { return mData; }
    uint64_t Size() const { return mSize; }

private:
    const char* mData = nullptr;
    uint64_t mSize = 0;
};

} // namespace platform
} // namespace zelsdk_2012_0

#endif
