/*
 * Carries out the file operations on one local path through C streams and the platform layer. The
 * constructors turn backslashes into '/', and the later searches for separators count on that
 * form. Operations check that the system can take the path before they hand it over, and translate
 * a system failure into a file-layer code. Open puts its stream into mStream, which Read and Write
 * use and CloseStream gives up. Copying and renaming take a direct way when both ends are local
 * and leave the other cases to FileTransport.
 */
#include "components/vqCache/vqlocalfiletransport.h"

#include "components/vqCache/vqfiletransport.h"
#include "components/vqCache/vqrbtree.h"
#include "components/vqCache/vqsystemtext.h"
#include "core/kdynarray.h"
#include "platform/accounts.h"
#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/replacefile.h"

#include <cstdio>
#include <vector>

namespace zelsdk_2012_0 {
namespace vqOS {

using vqString::IString;
using vqUtil::Error;

namespace {

constexpr wchar_t kSeparator = L'/';
constexpr size_t kCopyBlock = 4096;

// The access probes of GetFileInfo, in ascending order of the access asked: existence first,
// and when the path does not exist the others are not tried.
enum Probe : int32_t
{
    kProbeExists,
    kProbeWritable,
    kProbeReadable
};
using ProbeMap = vqRbTreeType<uint32_t, int32_t>;
// These values are the tree's keys, and their ascending order 0, 2, 4 is what puts the existence
// probe first. The visitor in GetFileInfo ignores them and goes by the probe alone.
constexpr uint32_t kAccessNone = 0;
constexpr uint32_t kAccessWrite = 2;
constexpr uint32_t kAccessRead = 4;

// Holds the probes sorted by access for one GetFileInfo call. It owns the nodes and frees them in
// the destructor, so copying is ruled out: two objects would free the same nodes.
class ProbeTree
{
public:
    ProbeTree()
    {
        vqRbTree::Init(&mTree, &ProbeMap::kDescriptor);
        Add(kAccessNone, kProbeExists);
        Add(kAccessWrite, kProbeWritable);
        Add(kAccessRead, kProbeReadable);
    }
    ~ProbeTree()
    {
        vqRbTree::DestroyNodes(&mTree);
        vqRbTree::FreeNodeCache(&mTree);
    }
    ProbeTree(const ProbeTree&) = delete;
    ProbeTree& operator=(const ProbeTree&) = delete;

    template <class Visit>
    void ForEach(Visit visit)
    {
        // The tree's header serves as the end mark. A visitor that returns false ends the walk
        // early.
        for (vqRbTreeNode* node = mTree.mLeft; node != vqRbTree::Header(&mTree); node = vqRbTree::Increment(node))
            if (!visit(ProbeMap::KeyAt(node), *static_cast<const int32_t*>(ProbeMap::ValueAt(node))))
                return;
    }

private:
    void Add(uint32_t access, int32_t probe) { vqRbTree::InsertUnique(&mTree, &access, &probe); }

    vqRbTree mTree;
};

IString WithForwardSeparators(const IString& path)
{
    IString converted;
    converted.Assign(path);
    for (uint32_t i = 0; i < converted.Length(); ++i)
        if (converted.At(i) == L'\\')
            *converted.Ref(i) = kSeparator;
    return converted;
}

// Looks only at the second character, so "/C:/a" has no drive; leading slashes have to go before
// the test.
bool HasDrive(const IString& path) { return path.Length() >= 2 && path.At(1) == L':'; }

// Keeps at least one character, so "/" stays the root, while "a//" becomes "a". An empty path
// never reaches LastIndex().
void StripTrailingSeparators(IString& path)
{
    while (path.Length() > 1 && path.At(path.LastIndex()) == kSeparator)
        path.Erase(path.LastIndex());
}

// What a failed system call on a path means for the file layer.
Error SystemFailure(int number, int32_t fallback)
{
    // Missing, existing and too long have codes of their own; for the other kinds the caller's
    // fallback is the answer.
    switch (platform::ClassifyErrorNumber(number)) {
    case platform::ErrorKind::kMissing: return Error(vqUtil::kFileDoesNotExist);
    case platform::ErrorKind::kExists: return Error(vqUtil::kFileExists);
    case platform::ErrorKind::kNameTooLong: return Error(vqUtil::kFilePathTooLong);
    default: return Error(fallback);
    }
}

// Reads the system's last error number, so it has to follow the failed call directly, before
// another call can change the number. Unlike SystemFailure it does not tell a missing path from
// other failures.
Error IOFailure()
{
    const int number = platform::LastErrorNumber();
    return platform::ClassifyErrorNumber(number) == platform::ErrorKind::kNameTooLong ? Error(vqUtil::kFilePathTooLong)
                                                                                     : Error(vqUtil::kFileIOError);
}

bool AddName(KDynArray& names, const IString& folder, const IString& name, bool fullPaths)
{
    // Adds no separator, so the folder has to end with one already: "/tmp/" and "." give "/tmp/.".
    // ListDirectory sees to that; an empty folder leaves the plain name.
    const IString entry = fullPaths ? folder + name : name;
    return KDynArray::PushBackCopy(&names, &entry) != nullptr;
}

} // namespace

LocalFileTransport::LocalFileTransport(const IString& path) : mPath(WithForwardSeparators(path)) {}

LocalFileTransport::LocalFileTransport(const vqString::CString& path)
    : LocalFileTransport(IString(path, vqString::kEncodingUTF8))
{
}

// A null pointer counts as an empty path, which Open answers with kFileDoesNotExist.
LocalFileTransport::LocalFileTransport(const char* path)
    : LocalFileTransport(IString(path ? path : "", vqString::kEncodingUTF8))
{
}

// The result of closing is lost here. A caller that has to know whether its last bytes were
// written calls Close() first.
LocalFileTransport::~LocalFileTransport() { CloseStream(); }

Error LocalFileTransport::Read(void* buffer, size_t length, size_t& count)
{
    // Set before the checks, so the count is defined on failure too.
    count = 0;
    if (!mStream || (!buffer && length > 0))
        return Error(vqUtil::kFileIOError);
    count = std::fread(buffer, 1, length, mStream);
    // A short read is an error value even when bytes arrived: with 10 bytes left and 16 asked,
    // count is 10 and the result kFileEndOfFile. Callers have to use count before they give up on
    // the error.
    if (count == length)
        return Error();
    return std::feof(mStream) ? Error(vqUtil::kFileEndOfFile) : Error(vqUtil::kFileIOError);
}

Error LocalFileTransport::Write(const void* data, size_t length, size_t& count)
{
    count = 0;
    if (!mStream || (!data && length > 0))
        return Error(vqUtil::kFileIOError);
    // Success means that the stream took the bytes, perhaps only into its buffer; a failure to
    // store them may show only in Close().
    count = std::fwrite(data, 1, length, mStream);
    return count == length ? Error() : Error(vqUtil::kFileIOError);
}

Error LocalFileTransport::Open(int flags)
{
    // The old stream goes even when the new open fails, and the result of closing it is dropped.
    CloseStream();
    Error unusable = PathProblem();
    if (unusable.Code() != 0)
        return unusable;
    if (mPath.IsEmpty())
        return Error(vqUtil::kFileDoesNotExist);
    std::FILE* stream = platform::OpenFile(SystemPath(), LocalOpenModeText(flags).c_str());
    if (!stream)
        return SystemFailure(platform::LastErrorNumber(), vqUtil::kFileIOError);
    // A folder opens for reading here but never reads: it is no file to open.
    if (platform::IsFolderStream(stream)) {
        std::fclose(stream);
        return Error(vqUtil::kFileIOError);
    }
    // Stored only after the folder check, so a failed Open leaves the transport closed.
    mStream = stream;
    return Error();
}

// A close whose buffered bytes could not be written is a failure, not a success.
Error LocalFileTransport::Close() { return CloseStream() ? Error() : Error(vqUtil::kFileIOError); }

Error LocalFileTransport::MakeDirectory()
{
    Error unusable = PathProblem();
    if (unusable.Code() != 0)
        return unusable;
    bool existed = false;
    // Something already there is reported as kFileExists whatever MakeFolder returns; only a
    // folder made by this call is a success.
    if (platform::MakeFolder(SystemPath(), &existed) && !existed)
        return Error();
    return existed ? Error(vqUtil::kFileExists) : IOFailure();
}

// The missing folders are made from the top down. A path without separator, or one
// whose only separator leads it, hangs from a folder that exists (the current one, the
// root).
Error LocalFileTransport::MakeDirectories()
{
    if (IsDirectory())
        return Error();
    Error unusable = PathProblem();
    if (unusable.Code() != 0)
        return unusable;
    std::vector<IString> missing;
    IString path;
    path.Assign(mPath);
    // With a trailing separator the first cut would yield the same folder again as its own parent.
    StripTrailingSeparators(path);
    // For "/a/b/c" where only "/a" exists, this collects "/a/b/c" and "/a/b" and stops at "/a";
    // the loop below then makes them in reverse, "/a/b" first.
    for (;;) {
        missing.push_back(path);
        const uint32_t cut = path.RFind(kSeparator);
        if (cut == IString::npos || cut == 0)
            break;
        IString parent = path.Substring(0, cut);
        // With a doubled separator, as in "a//b", the cut at 2 leaves "a/", which has to become
        // "a" before the next search.
        StripTrailingSeparators(parent);
        if (LocalFileTransport(parent).IsDirectory())
            break;
        path = parent;
    }
    // The first failure ends the work, and folders made before it stay.
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        Error made = LocalFileTransport(*folder).MakeDirectory();
        if (made.Code() != 0)
            return made;
    }
    return Error();
}

Error LocalFileTransport::ListDirectory(KDynArray& names, bool fullPaths)
{
    // An array without a type becomes a string array. One of another type is refused before it is
    // cleared, so its elements stay.
    if (!names.mType)
        names.mType = &vqString::IStringArrayType;
    if (names.mType != &vqString::IStringArrayType)
        return Error(vqUtil::kFileIOError);
    // From here on the old names are gone, even when the listing fails later.
    KDynArray::Clear(&names);
    Error unusable = PathProblem();
    if (unusable.Code() != 0)
        return unusable;
    IString folder;
    folder.Assign(mPath);
    if (!folder.IsEmpty() && folder.At(folder.LastIndex()) != kSeparator)
        folder.Append(kSeparator);
    // Checked again after PathProblem, because the appended separator can push a path of the
    // greatest length over the limit.
    if (folder.UTF8Size() > platform::kMaxPathBytes)
        return Error(vqUtil::kFilePathTooLong);
    platform::FolderReader reader;
    // An empty path lists the current folder.
    if (!reader.Open(folder.IsEmpty() ? "." : folder.AsUTF8()))
        return IOFailure();
    // The system answers neither "." nor "..", which every listing starts with here.
    for (const wchar_t* dot : {L".", L".."})
        if (!AddName(names, folder, IString(dot), fullPaths))
            return Error(vqUtil::kFileIOError);
    std::string name;
    bool isFolder = false;
    while (reader.Next(name, isFolder))
        if (!AddName(names, folder, FromSystemText(name), fullPaths))
            return Error(vqUtil::kFileIOError);
    return Error();
}

// A file copied onto another local file is written beside it and renamed over it at the
// end, so a failed copy leaves the destination as it was. A link to a folder is copied as
// a link: walking it could copy a tree into itself without end.
Error LocalFileTransport::CopyTo(FileTransport& other)
{
    // Null for a transport of another kind. That case, an open end and a copy onto itself go to
    // the base class, which has the codes for them.
    LocalFileTransport* local = dynamic_cast<LocalFileTransport*>(&other);
    if (!local || IsOpen() || other.IsOpen() || GetPath() == other.GetPath())
        return FileTransport::CopyTo(other);
    // Both ends are checked before anything is written, since the calls below hand both paths
    // straight to the system.
    for (const LocalFileTransport* end : {this, local}) {
        Error unusable = end->PathProblem();
        if (unusable.Code() != 0)
            return unusable;
    }
    platform::FileStatus status;
    // The status is read without following a link, while IsDirectory() follows it, so together
    // they pick out a link to a folder. A link to a file goes on to CopyFileTo, which copies the
    // content.
    if (platform::GetFileStatus(SystemPath(), status, false) && status.isLink && IsDirectory()) {
        if (platform::CopySymbolicLink(SystemPath(), local->SystemPath()))
            return Error();
        return SystemFailure(platform::LastErrorNumber(), vqUtil::kFileIOError);
    }
    if (IsDirectory())
        return FileTransport::CopyTo(other);
    return CopyFileTo(*local);
}

// A source that does not exist is not renamed (code 2).
Error LocalFileTransport::Rename(FileTransport& other)
{
    if (IsOpen())
        return Error(vqUtil::kFileIsOpen);
    if (GetPath() == other.GetPath())
        return Error(vqUtil::kFileNoOverwritePermission);
    FileInfo mine;
    FileInfo theirs;
    Error known = GetFileInfo(mine);
    if (known.Code() != 0)
        return known;
    // The result is left aside on purpose: a FileInfo starts cleared, so a destination that cannot
    // be queried counts as absent.
    other.GetFileInfo(theirs);
    if (!mine.mExists)
        return Error(vqUtil::kFileExists);
    LocalFileTransport* local = dynamic_cast<LocalFileTransport*>(&other);
    // A direct rename is tried only onto a free path or onto one of the same kind. A file meeting
    // a folder, or a rename the system refuses, is left to the base class.
    const bool sameKind = mine.mIsDirectory == theirs.mIsDirectory || !theirs.mExists;
    if (local && local->PathProblem().Code() == 0 && sameKind &&
        platform::RenamePath(SystemPath(), local->SystemPath()))
        return Error();
    return FileTransport::Rename(other);
}

Error LocalFileTransport::Remove()
{
    platform::FileStatus status;
    Error unusable = OwnStatus(status);
    if (unusable.Code() != 0)
        return unusable;
    // A link is removed like a file, even when it points to a folder; the target stays.
    if (!status.isFolder || status.isLink)
        return platform::RemoveFile(SystemPath()) ? Error() : IOFailure();
    switch (platform::RemoveEmptyFolder(SystemPath())) {
    case platform::FolderRemoval::kRemoved: return Error();
    case platform::FolderRemoval::kNotEmpty: return Error(vqUtil::kFileDirectoryNotEmpty);
    default: return Error(vqUtil::kFileIOError);
    }
}

// Never follows a link: a link is removed itself, and a tree is emptied without entering
// the links inside it.
Error LocalFileTransport::RemoveTree()
{
    platform::FileStatus status;
    Error unusable = OwnStatus(status);
    if (unusable.Code() != 0)
        return unusable;
    if (status.isLink || !status.isFolder)
        return Remove();
    // When the tree cannot be removed completely, Remove() is tried on what is left and supplies
    // the code, such as kFileDirectoryNotEmpty.
    return platform::RemoveFolder(SystemPath(), true) ? Error() : Remove();
}

bool LocalFileTransport::IsDirectory()
{
    // Only a successful lookup is remembered. A path that was missing is asked for again, so a
    // folder made after a false answer is found by the next call.
    if (mDirectoryKnown)
        return mIsDirectory;
    if (PathProblem().Code() != 0 || mPath.IsEmpty())
        return false;
    IString path;
    path.Assign(mPath);
    // "/" and "C:/" need their separator to name the root; any other path loses one at its end, so
    // "dir/" is looked up as "dir".
    const bool root = path.Length() == 1 || (path.Length() == 3 && HasDrive(path));
    if (!root && path.At(path.LastIndex()) == kSeparator)
        path.Erase(path.LastIndex());
    platform::FileStatus status;
    if (!platform::GetFileStatus(path.AsUTF8(), status, true))
        return false;
    mDirectoryKnown = true;
    mIsDirectory = status.isFolder;
    return mIsDirectory;
}

// Keeps the separator: "/a/b.txt" gives "/a/". A path without one gives an empty string.
IString LocalFileTransport::GetDirectory() const
{
    const uint32_t last = mPath.RFind(kSeparator);
    return last == IString::npos ? IString() : mPath.Substring(0, last + 1);
}

IString LocalFileTransport::GetName() const
{
    const uint32_t last = mPath.RFind(kSeparator);
    return last == IString::npos ? IString() : mPath.Substring(last + 1);
}

IString LocalFileTransport::GetTransportName() const { return IString(L"LocalFileTransport"); }

Error LocalFileTransport::GetFileInfo(FileInfo& info)
{
    Error unusable = PathProblem();
    if (unusable.Code() != 0)
        return unusable;
    platform::FileStatus status;
    ProbeTree probes;
    // The first probe also fills status, which is read after the walk. When it finds nothing it
    // returns false, and the two access probes are skipped.
    probes.ForEach([&](uint32_t, int32_t probe) {
        switch (probe) {
        case kProbeExists: info.mExists = platform::GetFileStatus(SystemPath(), status, true); return info.mExists != 0;
        case kProbeWritable: info.mWritable = platform::HasAccess(SystemPath(), false, true); return true;
        case kProbeReadable: info.mReadable = platform::HasAccess(SystemPath(), true, false); return true;
        default: return true;
        }
    });
    // A missing path is no error: the result is success with mExists 0, and the remaining fields
    // keep what the caller had in them. Rename therefore tests mExists as well as the code.
    if (info.mExists) {
        info.mIsDirectory = status.isFolder;
        info.mIsFile = !status.isFolder;
        info.mReserved1 = info.mReserved2 = 0;
        info.mCreationTime = status.created;
        info.mModificationTime = status.modified;
        info.mSize = status.size;
    }
    return Error();
}

Error LocalFileTransport::GetOwner(FileInfo& info)
{
    // Set first, so the names stay "Unknown" when the status cannot be read or an id has no name.
    info.mOwner.Assign("Unknown");
    info.mGroup.Assign("Unknown");
    platform::FileStatus status;
    if (PathProblem().Code() != 0 || !platform::GetFileStatus(SystemPath(), status, true))
        return Error(vqUtil::kTransportNotImplemented, "Failed to query Owner/Group of %S", mPath.Data());
    const std::string owner = platform::UserName(status.ownerId);
    if (!owner.empty())
        info.mOwner.Assign(owner.c_str());
    const std::string group = platform::GroupName(status.groupId);
    if (!group.empty())
        info.mGroup.Assign(group.c_str());
    return Error();
}

// The status of the path itself, a link not followed.
Error LocalFileTransport::OwnStatus(platform::FileStatus& status) const
{
    Error unusable = PathProblem();
    if (unusable.Code() != 0)
        return unusable;
    return platform::GetFileStatus(SystemPath(), status, false) ? Error() : IOFailure();
}

// A path the system cannot take as it is: too long (code 12), or holding a NUL character,
// which would cut it short to another path (code 4).
Error LocalFileTransport::PathProblem() const
{
    if (mPath.Find(L'\0') != IString::npos)
        return Error(vqUtil::kFileIOError);
    if (mPath.UTF8Size() > platform::kMaxPathBytes)
        return Error(vqUtil::kFilePathTooLong);
    return Error();
}

bool LocalFileTransport::CloseStream()
{
    // Having no stream counts as success, so Close() can be repeated and the destructor needs no
    // test.
    if (!mStream)
        return true;
    const bool closed = std::fclose(mStream) == 0;
    // Cleared even when fclose fails, since the stream may not be used or closed again after the
    // call.
    mStream = nullptr;
    return closed;
}

Error LocalFileTransport::CopyFileTo(const LocalFileTransport& other) const
{
    std::FILE* source = platform::OpenFile(SystemPath(), "rb");
    if (!source)
        return SystemFailure(platform::LastErrorNumber(), vqUtil::kFileIOError);
    platform::FileReplacer replacement;
    if (!replacement.Open(other.SystemPath())) {
        std::fclose(source);
        return Error(vqUtil::kFileIOError);
    }
    std::vector<char> block(kCopyBlock);
    bool copied = true;
    for (;;) {
        // A file of 10000 bytes comes in as 4096, 4096 and 1808, and the short block ends the
        // loop. One of exactly 4096 needs a second read, which gives 0.
        const size_t got = std::fread(block.data(), 1, block.size(), source);
        if (got > 0 && !replacement.Write(block.data(), got)) {
            copied = false;
            break;
        }
        if (got < block.size()) {
            // A short block means the end of the file or a read error; only the stream's error
            // flag tells them apart.
            copied = !std::ferror(source);
            break;
        }
    }
    std::fclose(source);
    // Commit runs only after a complete copy, because it is the step that replaces the
    // destination.
    return copied && replacement.Commit() ? Error() : Error(vqUtil::kFileIOError);
}

std::string LocalOpenModeText(int flags)
{
    const bool read = (flags & kOpenRead) != 0;
    const bool write = (flags & kOpenWrite) != 0;
    // "r+" needs an existing file and keeps its content, while "w" creates the file or empties it.
    // The append flag below overrides either with "a+", which creates a missing file and writes at
    // the end.
    std::string mode = read && write ? "r+" : read ? "r" : write ? "w" : "";
    if (flags & kOpenAppend)
        mode = "a+";
    mode += (flags & kOpenText) ? 't' : 'b';
    return mode;
}

bool InitializeLocalFileTransport() { return true; }

FileTransport* LocalFileTransportFactory::Create(const IString& path)
{
    const uint32_t colon = path.Find(L':');
    // Only the prefix "file" marks a URL. In "C:/a" the text before the colon is "C", so the path
    // is used whole.
    if (colon == IString::npos || !(path.Substring(0, colon) == L"file"))
        return new LocalFileTransport(path);
    IString local = path.Substring(colon + 1);
    const uint32_t before = local.Length();
    local.TrimLeading(L'/');
    // A URL path names the root on this system, unless a drive follows the slashes.
    if (local.Length() < before && !HasDrive(local))
        local.Prepend(kSeparator);
    return new LocalFileTransport(local);
}

} // namespace vqOS
} // namespace zelsdk_2012_0
