#ifndef ZEL_COMPONENTS_VQCACHE_VQFILE_H
#define ZEL_COMPONENTS_VQCACHE_VQFILE_H

#include "components/vqCache/vqerror.h"
#include "components/vqCache/vqstring.h"

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

class KDynArray;

namespace vqOS {

class FileTransport;
class Filename;
struct FileInfo;

/// Something bytes are read from and written to.
class IOStream
{
public:
    virtual ~IOStream();
    /// Reads up to length bytes; count receives the number read. Code 3 at the end of the data.
    virtual vqUtil::Error Read(void* buffer, size_t length, size_t& count) = 0;
    /// Writes the bytes; count receives the number written.
    virtual vqUtil::Error Write(const void* data, size_t length, size_t& count) = 0;

protected:
    IOStream() = default;
};

/// Open flags of File::Open and FileTransport::Open; 2 and 0x20 (which copying passes) change
/// nothing for local files. Read and write together open for update.
enum OpenFlag : int
{
    kOpenText = 0x1,
    kOpenRead = 0x4,
    kOpenWrite = 0x8,
    kOpenAppend = 0x10
};

/// Flags of File::Remove: 0x40 removes a folder only when it is empty.
enum RemoveFlag : int
{
    kRemoveOnlyThis = 0x40,
    kRemoveRecursive = 0x80
};

/// A file or folder reached through the transport that owns its path. Operations that need
/// the file closed answer code 9 while it is open. A File without transport (no factory took
/// its path) answers code 1, false or empty texts.
class File : public IOStream
{
public:
    /// Takes ownership of the transport.
    explicit File(FileTransport* transport);
    /// The process-wide factory's transport for the path; it may be null.
    explicit File(const vqString::IString& path);
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    vqUtil::Error Read(void* buffer, size_t length, size_t& count) override;
    vqUtil::Error Write(const void* data, size_t length, size_t& count) override;
    vqUtil::Error Open(int flags);
    vqUtil::Error SetMode(int mode);
    /// Code 8 when the file is not open.
    vqUtil::Error Close();
    vqUtil::Error MakeDirectory();
    vqUtil::Error Reserved7();
    /// The folder and its missing parents.
    vqUtil::Error MakeDirectories();
    /// Clears the list (a KDynArray of vqString::IString) and fills it with the folder's
    /// entries, "." and ".." first; with fullPaths each is the folder's path and the name.
    /// Code 10, the list left as it was, when the path is not a folder.
    vqUtil::Error ListDirectory(KDynArray& names, bool fullPaths);
    vqUtil::Error CopyTo(File& destination);
    vqUtil::Error Rename(File& destination);
    /// A file, a link, or with kRemoveOnlyThis an empty folder, is removed itself; otherwise a
    /// folder goes with everything in it (links inside are removed, never followed).
    vqUtil::Error Remove(int flags);

    bool IsDirectory();
    bool IsOpen() const;
    vqString::IString GetPath() const;
    vqString::IString GetDirectory() const;
    vqString::IString GetName() const;
    wchar_t GetSeparator() const;
    vqString::IString GetTransportName() const;
    FileTransport* GetTransport() const { return mTransport; }
    bool IsValid() const { return mTransport != nullptr; }
    /// Resets the record and fills it; with withOwner also the owner and group names.
    vqUtil::Error GetFileInfo(FileInfo& info, bool withOwner);

    // Questions about a path, each through a transport of the process-wide factory. Narrow
    // paths are read in the locale encoding.

    /// Code 1 when no transport takes the path.
    static vqUtil::Error GetFileInfo(const vqString::IString& path, FileInfo& info);
    static vqUtil::Error GetFileInfo(const Filename& path, FileInfo& info);
    static bool Exists(const Filename& path);
    static bool Exists(const wchar_t* path);
    static bool Exists(const char* path);
    /// Normalizes the path first; answers the exists flag even when the query failed.
    static bool ExistsNormalized(const char* path);
    static bool IsWritable(const Filename& path);
    static bool IsWritable(const wchar_t* path);
    static bool IsWritable(const char* path);
    static bool Copy(const wchar_t* source, const wchar_t* destination);
    static bool Copy(const char* source, const char* destination);
    /// Reads exactly length bytes from the start of the file: length, 0 for length 0, or -1
    /// (null buffer, negative length, no transport, no file, a read error or a shorter file).
    static int ReadBytes(const wchar_t* path, void* buffer, int length);
    static int ReadBytes(const char* path, void* buffer, int length);
    /// Whether the base name is a device name of the other platform's file system: CON, PRN,
    /// AUX, NUL, or COM or LPT and a digit from 1 (letter case ignored).
    static bool IsReservedDeviceName(const Filename& path);

private:
    FileTransport* mTransport;
};

/// Makes transports for the paths it recognises.
class FileTransportFactory
{
public:
    virtual ~FileTransportFactory();
    /// A new transport for the path, or null.
    virtual FileTransport* Create(const vqString::IString& path) = 0;

protected:
    FileTransportFactory() = default;
};

/// The factory of local files: plain paths and "file:" URLs.
class LocalFileTransportFactory : public FileTransportFactory
{
public:
    FileTransport* Create(const vqString::IString& path) override;
};

/// Turns paths into transports: the registered factories are asked in registration order,
/// then the local-file factory. Narrow paths are UTF-8. The caller owns what it gets.
class FileFactory
{
public:
    virtual ~FileFactory();
    virtual File* CreateFile(const vqString::IString& path) = 0;
    virtual File* CreateFile(const vqString::CString& path) = 0;
    virtual File* CreateFile(const char* path) = 0;
    virtual FileTransport* CreateTransport(const vqString::IString& path) = 0;
    virtual FileTransport* CreateTransport(const vqString::CString& path) = 0;
    virtual FileTransport* CreateTransport(const char* path) = 0;
    /// Appends the factory, which stays the caller's; register before other threads use the
    /// factory.
    virtual void RegisterTransportFactory(FileTransportFactory* factory) = 0;

    /// The process-wide factory, made on the first call.
    static FileFactory& Instance();

protected:
    FileFactory() = default;
};

} // namespace vqOS
} // namespace zelsdk_2012_0

#endif
