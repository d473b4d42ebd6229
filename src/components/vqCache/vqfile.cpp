/*
 * Runs file and folder operations by checking state in File and forwarding the work to the
 * transport it owns. The process-wide factory picks that transport from the path when a File is
 * built from one, and a path nobody takes leaves it null, which the operations test before use.
 * FileTransport supplies copying, renaming and tree removal built on the transport's own
 * primitives. Its tree walks wrap each entry in a new File, so every child path goes through the
 * factory again and recursion runs from File to FileTransport and back.
 */
#include "components/vqCache/vqfile.h"

#include "components/vqCache/vqfilename.h"
#include "components/vqCache/vqfiletransport.h"
#include "components/vqCache/vqlocalfiletransport.h"
#include "components/vqCache/vqtextconversion.h"
#include "core/kdynarray.h"

#include <vector>

namespace zelsdk_2012_0 {
namespace vqOS {

using vqString::IString;
using vqUtil::Error;

namespace {

constexpr size_t kCopyBlock = 4096;

Error NotImplemented() { return Error(vqUtil::kTransportNotImplemented, "This function is not implemented."); }

// These two entries name the folder itself and its parent; a tree walk that followed them would
// recurse without end or leave the tree.
bool IsDotEntry(const IString& name) { return name == L"." || name == L".."; }

// The path and the name with the transport's separator between them.
IString Child(const FileTransport& folder, const IString& name)
{
    IString path = folder.GetPath();
    const wchar_t separator = folder.GetSeparator();
    // No second separator is added after one already there. With "/" as separator, "/a" and "b"
    // give "/a/b", "/a/" and "b" give the same, and an empty path gives "/b".
    if (path.IsEmpty() || path.At(path.LastIndex()) != separator)
        path.Append(separator);
    path.Append(name);
    return path;
}

// The names of a folder listing, or the listing's failure.
Error ListNames(FileTransport& folder, KDynArray& names)
{
    // The array carries its element type at run time, so it is set before the listing adds
    // strings; NameAt's cast relies on it.
    names.mType = &vqString::IStringArrayType;
    return folder.ListDirectory(names, false);
}

const IString& NameAt(const KDynArray& names, int index) { return static_cast<const IString*>(names.mData)[index]; }

// The one concrete factory, reached through FileFactory::Instance. The File and narrow-path
// overloads all end in CreateTransport for an IString, so the search order is decided in one
// place.
class FileFactoryImpl : public FileFactory
{
public:
    FileFactoryImpl()
    {
        mFactories.mType = &KDynArrayPointerOps;
        InitializeLocalFileTransport();
    }

    File* CreateFile(const IString& path) override
    {
        FileTransport* transport = CreateTransport(path);
        // A path without a transport gives a null File here, whereas File's path constructor gives
        // a File that is not valid.
        return transport ? new File(transport) : nullptr;
    }
    File* CreateFile(const vqString::CString& path) override { return CreateFile(IString(path, vqString::kEncodingUTF8)); }
    File* CreateFile(const char* path) override { return CreateFile(IString(path, vqString::kEncodingUTF8)); }

    FileTransport* CreateTransport(const IString& path) override
    {
        // The first factory to return a transport wins, so a registered one can take over paths
        // that the local factory would also accept.
        for (int i = 0; i < mFactories.mCount; ++i)
            if (FileTransport* transport = static_cast<FileTransportFactory**>(mFactories.mData)[i]->Create(path))
                return transport;
        return mLocal.Create(path);
    }
    FileTransport* CreateTransport(const vqString::CString& path) override
    {
        return CreateTransport(IString(path, vqString::kEncodingUTF8));
    }
    FileTransport* CreateTransport(const char* path) override
    {
        return CreateTransport(IString(path, vqString::kEncodingUTF8));
    }

    // A registered factory is called on every later lookup until one answers, so it must stay
    // alive as long as lookups happen. Registering it twice makes it be asked twice.
    void RegisterTransportFactory(FileTransportFactory* factory) override
    {
        // Null is dropped here because CreateTransport calls each entry without checking it.
        if (factory)
            KDynArray::PushBackPointer(&mFactories, factory);
    }

private:
    KDynArray mFactories; // not owned
    LocalFileTransportFactory mLocal;
};

} // namespace

// ---------------------------------------------------------------------------------------------

IOStream::~IOStream() = default;
FileTransportFactory::~FileTransportFactory() = default;
FileFactory::~FileFactory() = default;

FileFactory& FileFactory::Instance()
{
    static FileFactoryImpl factory;
    return factory;
}

// Queries start from this state, so a transport that fails before filling the record leaves "does
// not exist" and not values from an earlier query.
void FileInfo::Reset()
{
    mExists = mReadable = mWritable = mIsDirectory = mIsFile = mReserved1 = mReserved2 = 0;
    mSize = 0;
    mCreationTime = mModificationTime = 0;
    mOwner.Assign("");
    mGroup.Assign("");
}

// ---------------------------------------------------------------------------------------------
// File

File::File(FileTransport* transport) : mTransport(transport) {}
File::File(const IString& path) : mTransport(FileFactory::Instance().CreateTransport(path)) {}
File::~File() { delete mTransport; }

Error File::Read(void* buffer, size_t length, size_t& count)
{
    // Set before the transport is tested, so the caller reads 0 even when there is none.
    count = 0;
    return mTransport ? mTransport->Read(buffer, length, count) : Error(vqUtil::kFileNotImplemented);
}

Error File::Write(const void* data, size_t length, size_t& count)
{
    count = 0;
    return mTransport ? mTransport->Write(data, length, count) : Error(vqUtil::kFileNotImplemented);
}

Error File::Open(int flags)
{
    if (!mTransport)
        return Error(vqUtil::kFileNotImplemented);
    return IsOpen() ? Error(vqUtil::kFileIsOpen) : mTransport->Open(flags);
}

Error File::SetMode(int mode)
{
    if (!mTransport)
        return Error(vqUtil::kFileNotImplemented);
    return IsOpen() ? Error(vqUtil::kFileIsOpen) : mTransport->SetMode(mode);
}

Error File::Close()
{
    if (!mTransport)
        return Error(vqUtil::kFileNotImplemented);
    return IsOpen() ? mTransport->Close() : Error(vqUtil::kFileNotOpen);
}

Error File::MakeDirectory()
{
    if (!mTransport)
        return Error(vqUtil::kFileNotImplemented);
    return IsOpen() ? Error(vqUtil::kFileIsOpen) : mTransport->MakeDirectory();
}

Error File::Reserved7()
{
    if (!mTransport)
        return Error(vqUtil::kFileNotImplemented);
    return IsOpen() ? Error(vqUtil::kFileIsOpen) : mTransport->Reserved7();
}

Error File::MakeDirectories()
{
    if (!mTransport)
        return Error(vqUtil::kFileNotImplemented);
    return IsOpen() ? Error(vqUtil::kFileIsOpen) : mTransport->MakeDirectories();
}

Error File::ListDirectory(KDynArray& names, bool fullPaths)
{
    if (!mTransport)
        return Error(vqUtil::kFileNotImplemented);
    if (!mTransport->IsDirectory())
        return Error(vqUtil::kFileNotDirectory);
    return mTransport->ListDirectory(names, fullPaths);
}

Error File::CopyTo(File& destination)
{
    if (!mTransport || !destination.mTransport)
        return Error(vqUtil::kFileNotImplemented);
    // Only this side's open state is tested here; FileTransport::CopyTo tests the destination as
    // well.
    return IsOpen() ? Error(vqUtil::kFileIsOpen) : mTransport->CopyTo(*destination.mTransport);
}

Error File::Rename(File& destination)
{
    if (!mTransport || !destination.mTransport)
        return Error(vqUtil::kFileNotImplemented);
    return IsOpen() ? Error(vqUtil::kFileIsOpen) : mTransport->Rename(*destination.mTransport);
}

Error File::Remove(int flags)
{
    if (!mTransport)
        return Error(vqUtil::kFileNotImplemented);
    if (IsOpen())
        return Error(vqUtil::kFileIsOpen);
    // Only kRemoveOnlyThis is tested, so flags of 0 on a folder remove the whole tree just as
    // kRemoveRecursive does.
    if (!mTransport->IsDirectory() || (flags & kRemoveOnlyThis))
        return mTransport->Remove();
    return mTransport->RemoveTree();
}

bool File::IsDirectory() { return mTransport && mTransport->IsDirectory(); }
bool File::IsOpen() const { return mTransport && mTransport->IsOpen(); }
IString File::GetPath() const { return mTransport ? mTransport->GetPath() : IString(); }
IString File::GetDirectory() const { return mTransport ? mTransport->GetDirectory() : IString(); }
IString File::GetName() const { return mTransport ? mTransport->GetName() : IString(); }
wchar_t File::GetSeparator() const { return mTransport ? mTransport->GetSeparator() : Filename::Separator; }
IString File::GetTransportName() const { return mTransport ? mTransport->GetTransportName() : IString(); }

Error File::GetFileInfo(FileInfo& info, bool withOwner)
{
    info.Reset();
    if (!mTransport)
        return Error(vqUtil::kFileNotImplemented);
    Error result = mTransport->GetFileInfo(info);
    // The owner is asked for only after the main query succeeded, and its result replaces that
    // one. With FileTransport::GetOwner the caller gets code -1 although the rest of the record is
    // filled.
    if (result.Code() == 0 && withOwner)
        result = mTransport->GetOwner(info);
    return result;
}

Error File::GetFileInfo(const IString& path, FileInfo& info)
{
    File file(path);
    if (!file.IsValid()) {
        info.Reset();
        return Error(vqUtil::kFileNotImplemented);
    }
    return file.GetFileInfo(info, false);
}

Error File::GetFileInfo(const Filename& path, FileInfo& info) { return GetFileInfo(path.Path(), info); }

bool File::Exists(const Filename& path)
{
    FileInfo info;
    return GetFileInfo(path, info).Code() == 0 && info.mExists;
}

bool File::Exists(const wchar_t* path) { return Exists(Filename(IString(path))); }
bool File::Exists(const char* path) { return Exists(Filename(IString(path, vqString::kEncodingLocale))); }

bool File::ExistsNormalized(const char* path)
{
    FileInfo info;
    // The result is dropped on purpose of the contract: GetFileInfo resets the record first, so
    // the flag is 0 unless the transport set it.
    GetFileInfo(Filename(path), info);
    return info.mExists != 0;
}

bool File::IsWritable(const Filename& path)
{
    FileInfo info;
    return GetFileInfo(path, info).Code() == 0 && info.mWritable;
}

bool File::IsWritable(const wchar_t* path) { return IsWritable(Filename(IString(path))); }
bool File::IsWritable(const char* path) { return IsWritable(Filename(IString(path, vqString::kEncodingLocale))); }

bool File::Copy(const wchar_t* source, const wchar_t* destination)
{
    // The extra parentheses matter: without them the line would declare a function named from and
    // not a File.
    File from((IString(source)));
    File to((IString(destination)));
    return from.IsValid() && to.IsValid() && from.CopyTo(to).Code() == 0;
}

bool File::Copy(const char* source, const char* destination)
{
    File from(IString(source, vqString::kEncodingLocale));
    File to(IString(destination, vqString::kEncodingLocale));
    return from.IsValid() && to.IsValid() && from.CopyTo(to).Code() == 0;
}

int File::ReadBytes(const wchar_t* path, void* buffer, int length)
{
    // A negative length must be refused before the cast to size_t, which would turn -1 into a huge
    // count.
    if (!buffer || length < 0)
        return -1;
    // Answered without opening the file, so length 0 gives 0 even for a path that does not exist.
    if (length == 0)
        return 0;
    File file((IString(path)));
    if (!file.IsValid() || file.Open(kOpenRead).Code() != 0)
        return -1;
    size_t count = 0;
    const Error read = file.Read(buffer, static_cast<size_t>(length), count);
    file.Close();
    // There is a single Read, and any code but 0 becomes -1; that includes end of file (3), even
    // if some bytes already reached the buffer.
    return read.Code() == 0 ? static_cast<int>(count) : -1;
}

int File::ReadBytes(const char* path, void* buffer, int length)
{
    const IString wide(path, vqString::kEncodingLocale);
    return ReadBytes(wide.Data(), buffer, length);
}

bool File::IsReservedDeviceName(const Filename& path)
{
    IString base;
    base.Assign(path.BaseName());
    // Works on a copy, so the path keeps its letter case. A base name of "lpt1" becomes "LPT1",
    // splits into "LPT" and "1" and matches; "com0" fails on the digit and "com10" on its length.
    base.ToUpper();
    if (base.Length() == 3)
        return base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL";
    if (base.Length() != 4)
        return false;
    const IString prefix = base.Substring(0, 3);
    const wchar_t digit = base.At(3);
    return (prefix == L"COM" || prefix == L"LPT") && vqString::IsDigit(digit) && digit != L'0';
}

// ---------------------------------------------------------------------------------------------
// FileTransport: what every transport can do through its own primitives.

FileTransport::~FileTransport() = default;

Error FileTransport::SetMode(int mode)
{
    return Error(vqUtil::kTransportNotImplemented, "This function is not implemented. mode=%d", mode);
}

Error FileTransport::Reserved7() { return NotImplemented(); }
Error FileTransport::MakeDirectories() { return NotImplemented(); }

// The source is opened before the destination, so that a source that cannot be read leaves
// the destination as it was.
Error FileTransport::CopyTo(FileTransport& other)
{
    // Both sides must be closed because the copy opens and closes them itself.
    if (IsOpen() || other.IsOpen())
        return Error(vqUtil::kFileIsOpen);
    if (GetPath() == other.GetPath())
        return Error(vqUtil::kFileNoOverwritePermission);
    if (IsDirectory()) {
        Error made = other.MakeDirectory();
        // An existing destination folder is accepted, so the source's entries are merged into it;
        // any other failure stops before an entry is copied.
        if (made.Code() != 0 && made.Code() != vqUtil::kFileExists)
            return made;
        return CopyTree(other, false);
    }
    Error opened = Open(kOpenRead | 0x2);
    if (opened.Code() != 0)
        return opened;
    // Whatever code the destination gave, the caller sees kFileIOError; the source, already open,
    // is closed first.
    if (other.Open(kOpenWrite | 0x20).Code() != 0) {
        Close();
        return Error(vqUtil::kFileIOError);
    }
    std::vector<char> block(kCopyBlock);
    Error result;
    // Only the end-of-file code ends a good copy; a short read with code 0 simply goes round
    // again. If each read fills the block, 5000 bytes go over as 4096 and then 904.
    for (;;) {
        size_t got = 0;
        const Error read = Read(block.data(), block.size(), got);
        if (read.Code() != 0 && read.Code() != vqUtil::kFileEndOfFile) {
            result = read;
            break;
        }
        // Tested before the end-of-file check, so bytes delivered together with that code are
        // still written.
        if (got > 0) {
            size_t put = 0;
            Error written = other.Write(block.data(), got, put);
            if (written.Code() != 0) {
                result = written;
                break;
            }
        }
        if (read.Code() == vqUtil::kFileEndOfFile)
            break;
    }
    Close();
    // A failed close of the destination can mean data that was not stored, so it counts as a copy
    // failure, but it does not hide an earlier error.
    Error closed = other.Close();
    if (result.Code() == 0 && closed.Code() != 0)
        result = closed;
    return result;
}

Error FileTransport::Rename(FileTransport& other)
{
    if (IsOpen())
        return Error(vqUtil::kFileIsOpen);
    if (GetPath() == other.GetPath())
        return Error(vqUtil::kFileNoOverwritePermission);
    Error copied = CopyTo(other);
    // Removal waits for a copy with code 0, so a failed copy leaves the source in place and its
    // error is returned.
    return copied.Code() == 0 ? Remove() : copied;
}

Error FileTransport::GetOwner(FileInfo& info)
{
    // Both names are filled although the call reports failure, so a caller that ignores the code
    // still has text to show.
    info.mOwner.Assign("Unknown");
    info.mGroup.Assign("Unknown");
    return Error(vqUtil::kTransportNotImplemented, "This function still not supported.");
}

// Copies entry by entry into a folder that must already exist, which CopyTo sees to. Subfolders
// recurse through File::CopyTo, and one failing entry does not stop the others.
Error FileTransport::CopyTree(FileTransport& other, bool move)
{
    if (!IsDirectory() || !other.IsDirectory())
        return Error(vqUtil::kFileNotDirectory);
    KDynArray names;
    // The names are collected before anything is copied, so entries created meanwhile do not join
    // this loop.
    Error listed = ListNames(*this, names);
    if (listed.Code() != 0)
        return listed;
    Error result;
    for (int i = 0; i < names.mCount; ++i) {
        const IString& name = NameAt(names, i);
        if (IsDotEntry(name))
            continue;
        File source(Child(*this, name));
        File destination(Child(other, name));
        Error copied = source.CopyTo(destination);
        // With move, an entry is removed only after its own copy returned code 0.
        if (copied.Code() == 0 && move)
            source.Remove(kRemoveOnlyThis);
        // Keeps the first failure; later ones are not reported.
        if (result.Code() == 0 && copied.Code() != 0)
            result = copied;
    }
    return result;
}

// Empties the folder depth first: files go through Remove, and subfolders come back here through
// File::Remove.
Error FileTransport::RemoveTree()
{
    KDynArray names;
    Error listed = ListNames(*this, names);
    if (listed.Code() != 0)
        return listed;
    for (int i = 0; i < names.mCount; ++i) {
        const IString& name = NameAt(names, i);
        if (!IsDotEntry(name))
            File(Child(*this, name)).Remove(kRemoveRecursive);
    }
    // Comes last because the folder has to be empty. Failures of single entries are not collected,
    // so the caller learns only the result of removing the folder itself.
    return Remove();
}

} // namespace vqOS
} // namespace zelsdk_2012_0
