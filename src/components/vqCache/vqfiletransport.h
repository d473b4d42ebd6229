#ifndef ZEL_COMPONENTS_VQCACHE_VQFILETRANSPORT_H
#define ZEL_COMPONENTS_VQCACHE_VQFILETRANSPORT_H

#include "components/vqCache/vqfile.h"

#include <cstdint>

namespace zelsdk_2012_0 {
namespace vqOS {

/// What a transport knows of its path.
struct FileInfo
{
    FileInfo() { Reset(); }
    /// Clears every flag and number and empties both names.
    void Reset();

    uint8_t mExists;
    uint8_t mReadable;
    uint8_t mWritable;
    uint8_t mIsDirectory;
    uint8_t mIsFile;
    uint8_t mReserved1; ///< always 0 for local files
    uint8_t mReserved2; ///< always 0 for local files
    uint64_t mSize;
    int64_t mCreationTime;     ///< seconds since 1970-01-01
    int64_t mModificationTime; ///< seconds since 1970-01-01
    vqString::CString mOwner;
    vqString::CString mGroup;
};

/// The file-system operations on one path. Failures are error values: the file-layer codes,
/// and -1 "This function is not implemented." for what a transport does not have.
class FileTransport : public IOStream
{
public:
    ~FileTransport() override;

    vqUtil::Error Read(void* buffer, size_t length, size_t& count) override = 0;
    vqUtil::Error Write(const void* data, size_t length, size_t& count) override = 0;
    /// Flags of OpenFlag; an open file is closed first.
    virtual vqUtil::Error Open(int flags) = 0;
    virtual vqUtil::Error SetMode(int mode);
    virtual vqUtil::Error Close() = 0;
    /// One folder; code 2 when something is there already.
    virtual vqUtil::Error MakeDirectory() = 0;
    virtual vqUtil::Error Reserved7();
    virtual vqUtil::Error MakeDirectories();
    /// names: a KDynArray of vqString::IString (see File::ListDirectory).
    virtual vqUtil::Error ListDirectory(KDynArray& names, bool fullPaths) = 0;
    /// Copies a file, or a folder's tree; code 7 onto itself, 9 while either is open.
    virtual vqUtil::Error CopyTo(FileTransport& other);
    /// Copies, then removes this.
    virtual vqUtil::Error Rename(FileTransport& other);
    /// A file, or an empty folder (code 13 when it is not empty).
    virtual vqUtil::Error Remove() = 0;
    virtual bool IsDirectory() = 0;
    virtual bool IsOpen() const = 0;
    virtual vqString::IString GetPath() const = 0;
    /// The path up to and including its last separator.
    virtual vqString::IString GetDirectory() const = 0;
    /// The path after its last separator.
    virtual vqString::IString GetName() const = 0;
    virtual wchar_t GetSeparator() const = 0;
    virtual vqString::IString GetTransportName() const = 0;
    virtual vqUtil::Error GetFileInfo(FileInfo& info) = 0;
    /// Owner and group "Unknown" and code -1 here.
    virtual vqUtil::Error GetOwner(FileInfo& info);

    /// Copies every entry of this folder into the other folder; with move, removes each one
    /// copied. The first failure is the result; the other entries are still copied.
    vqUtil::Error CopyTree(FileTransport& other, bool move);
    /// Removes the folder with everything in it.
    virtual vqUtil::Error RemoveTree();

protected:
    FileTransport() = default;
    FileTransport(const FileTransport&) = delete;
    FileTransport& operator=(const FileTransport&) = delete;
};

} // namespace vqOS
} // namespace zelsdk_2012_0

#endif
