#ifndef ZEL_COMPONENTS_VQCACHE_VQLOCALFILETRANSPORT_H
#define ZEL_COMPONENTS_VQCACHE_VQLOCALFILETRANSPORT_H
// Internal: not part of the interface.

#include "components/vqCache/vqfiletransport.h"

#include <cstdio>
#include <string>

namespace zelsdk_2012_0 {
namespace platform {
struct FileStatus;
}
namespace vqOS {

/// Files and folders of the local file system, reached by the UTF-8 form of the path. '\'
/// in a path becomes '/'.
class LocalFileTransport : public FileTransport
{
public:
    explicit LocalFileTransport(const vqString::IString& path);
    /// From UTF-8 text; a byte sequence that is no UTF-8 becomes U+FFFD.
    explicit LocalFileTransport(const vqString::CString& path);
    explicit LocalFileTransport(const char* path);
    /// Closes an open stream.
    ~LocalFileTransport() override;

    vqUtil::Error Read(void* buffer, size_t length, size_t& count) override;
    vqUtil::Error Write(const void* data, size_t length, size_t& count) override;
    vqUtil::Error Open(int flags) override;
    /// A close whose buffered bytes could not be written is a failure.
    vqUtil::Error Close() override;
    vqUtil::Error MakeDirectory() override;
    /// The missing folders, from the top down.
    vqUtil::Error MakeDirectories() override;
    vqUtil::Error ListDirectory(KDynArray& names, bool fullPaths) override;
    /// Onto another local file: written beside it and renamed over it at the end.
    vqUtil::Error CopyTo(FileTransport& other) override;
    /// A source that does not exist is not renamed (code 2).
    vqUtil::Error Rename(FileTransport& other) override;
    vqUtil::Error Remove() override;
    /// Never follows a link.
    vqUtil::Error RemoveTree() override;
    /// Worked out once and kept.
    bool IsDirectory() override;
    bool IsOpen() const override { return mStream != nullptr; }
    vqString::IString GetPath() const override { return mPath; }
    vqString::IString GetDirectory() const override;
    vqString::IString GetName() const override;
    wchar_t GetSeparator() const override { return L'/'; }
    vqString::IString GetTransportName() const override;
    vqUtil::Error GetFileInfo(FileInfo& info) override;
    vqUtil::Error GetOwner(FileInfo& info) override;

private:
    const char* SystemPath() const { return mPath.AsUTF8(); }
    vqUtil::Error PathProblem() const;
    vqUtil::Error OwnStatus(platform::FileStatus& status) const;
    bool CloseStream();
    vqUtil::Error CopyFileTo(const LocalFileTransport& other) const;

    vqString::IString mPath;
    std::FILE* mStream = nullptr;
    bool mDirectoryKnown = false;
    bool mIsDirectory = false;
};

/// The C mode text the local transport opens a file with for the open flags.
std::string LocalOpenModeText(int flags);
/// The local transport's one-time set-up, run when the process-wide file factory is made.
bool InitializeLocalFileTransport();

} // namespace vqOS
} // namespace zelsdk_2012_0

#endif
