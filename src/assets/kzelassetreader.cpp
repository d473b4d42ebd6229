// Reading asset libraries from library files and library packages.

#include "assets/kzelassetreader.h"

#include "assets/kzellibrary.h"
#include "core/kpath.h"
#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"
#include "io/kzelimporter.h"
#include "manager/kzelsdkmanager.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/tempfiles.h"

#include <minizip/unzip.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Loads an asset library from a scene file, or unpacks a zip package next to a chosen path and
// loads the result. A packaged read checks the archive's first two entries, unpacks everything
// into a fresh staging folder, renames the library file and media folder into place, and only then
// imports. Archive owns the zip handle, while the free helpers judge entry names and copy data
// under limits shared by the whole package. Impl holds the error and the current library, and it
// can be null when its allocation failed, so the public methods that use it test it first. The
// message table below follows the order of EError.
const char* kMessages[] = {
    "Enable to open package file.",
    "Not a valid package file.",
    "Error unpacking package file",
    "Error creating unpacked file",
    "Error reading package file",
    "Error writing unpackaged file",
    "Unable to create folder to extract package file",
};
constexpr int kMessageCount = sizeof(kMessages) / sizeof(kMessages[0]);

constexpr size_t kNameBufferBytes = 1024;
constexpr size_t kCopyBufferBytes = 32768;
// A package is outside data: what it may put on disk is bounded, whatever it declares.
constexpr uint64_t kMaxPackageEntries = 100000;
// 16 shifted left by 30 is 17179869184 bytes, that is 16 GiB. The uint64_t cast matters because
// the same shift in a 32-bit int would overflow.
constexpr uint64_t kMaxUnpackedBytes = uint64_t(16) << 30;

/// Closes the archive however the reading ends.
class Archive
{
public:
    // The file type is tested before minizip sees the path, so a folder or a missing file gives a
    // null handle. Callers must test Get() before using it.
    explicit Archive(const char* path) : mFile(platform::IsRegularFile(path) ? unzOpen64(path) : nullptr) {}
    ~Archive()
    {
        if (mFile)
            unzClose(mFile);
    }
    // Two copies would close the same handle twice.
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    unzFile Get() const { return mFile; }

private:
    unzFile mFile;
};

/// The current entry's information and name; false when it cannot be read. clean tells
/// whether the name is whole: it fits the buffer and holds no NUL.
bool CurrentEntry(unzFile file, unz_file_info64& info, std::string& name, bool* clean = nullptr)
{
    char buffer[kNameBufferBytes] = {};
    if (unzGetCurrentFileInfo64(file, &info, buffer, sizeof(buffer), nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    // minizip adds no terminator when the stored name fills the buffer, so the last byte is forced
    // to NUL before the buffer is read as a C string.
    buffer[sizeof(buffer) - 1] = '\0';
    name = buffer;
    // A stored length of 1024 or more was cut to fit, and a NUL inside the name makes the string
    // shorter than size_filename. Either case gives false, so the caller can refuse a name that
    // differs from the one in the archive.
    if (clean)
        *clean = info.size_filename < sizeof(buffer) && name.size() == info.size_filename;
    return true;
}

// Only A to Z are folded, byte by byte and independently of the locale; other bytes, such as those
// of UTF-8 letters, must match exactly.
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(text[i]);
        unsigned char b = static_cast<unsigned char>(prefix[i]);
        if (a >= 'A' && a <= 'Z')
            a = static_cast<unsigned char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<unsigned char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// Gives the media folder name that belongs to a library entry: "Kit.zel" gives "Kit.zlm". There is
// no final slash, so callers must check what follows the prefix themselves.
std::string MediaPrefix(const std::string& firstName)
{
    return ChangeFileExtension(firstName.c_str(), ".zlm").Buffer();
}

/// The plain folder names of a media entry's path (the text after "/"); false for a name
/// that would leave the media folder or that no system could store: "." and "..", empty
/// parts, drive letters. A final "/" makes a folder entry (folder true).
bool SplitMediaPath(const std::string& path, std::vector<std::string>& parts, bool& folder)
{
    // The caller reuses one vector for all entries, so the parts of the previous entry have to go
    // first.
    parts.clear();
    // "name.zlm/" itself, as archivers list folders.
    folder = path.empty() || path.back() == '/';
    // Only one final slash is dropped. "tex/" becomes "tex", but "tex//" becomes "tex/", whose
    // last part is empty and is refused below.
    const std::string body = folder ? path.substr(0, path.size() - 1) : path;
    // An empty body comes from "" or "/", both of which set folder, so this answers true with no
    // parts: the media folder itself.
    if (body.empty())
        return folder;
    size_t start = 0;
    while (true) {
        const size_t end = body.find('/', start);
        const std::string part = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A letter followed by a colon, as in "C:" or "c:wood.png", would be read as a drive on
        // Windows.
        const bool drive = part.size() >= 2 && part[1] == ':' &&
                           ((part[0] >= 'a' && part[0] <= 'z') || (part[0] >= 'A' && part[0] <= 'Z'));
        if (part.empty() || part == "." || part == ".." || drive)
            return false;
        parts.push_back(part);
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

} // namespace

// The state behind the reader. mLibrary is owned and is destroyed when another library replaces it
// or when the reader goes. The manager is only borrowed and must outlive the reader.
struct KZelAssetReader::Impl
{
    KZelSdkManager* mManager;
    KError mError;
    KZelLibrary* mLibrary = nullptr;
    KZelIOSettings* mIOSettings;

    /// Sets the error and answers false.
    bool Fail(int id)
    {
        mError.SetLastErrorID(id);
        return false;
    }
};

namespace {

/// Copies the archive's current entry into a new file at target, whose folder exists.
/// budget is what the whole unpacking may still write.
bool ExtractCurrent(unzFile file, const unz_file_info64& info, const std::string& target, std::vector<char>& buffer,
                    uint64_t& budget, KError& error)
{
    // The declared size is checked against what is left before a file is created. As the loop
    // never writes more than the declared size, the subtraction from budget at the end cannot wrap
    // below zero.
    if (info.uncompressed_size > budget) {
        error.SetLastErrorID(KZelAssetReader::eReadPackage);
        return false;
    }
    if (unzOpenCurrentFile(file) != UNZ_OK) {
        error.SetLastErrorID(KZelAssetReader::eReadPackage);
        return false;
    }
    // Error ids start at 0, so -1 stands for no failure. The first failure is kept and later steps
    // do not replace it, which lets the clean-up run on every path.
    int failure = -1;
    std::FILE* out = platform::CreateNewFile(target.c_str());
    if (!out) {
        failure = KZelAssetReader::eCreateFile;
    } else {
        uint64_t written = 0;
        while (failure < 0) {
            const int read = unzReadCurrentFile(file, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (read < 0) {
                failure = KZelAssetReader::eReadPackage;
            } else if (read == 0) {
                // An entry that holds less than it declares is damaged.
                if (written != info.uncompressed_size)
                    failure = KZelAssetReader::eReadPackage;
                break;
            } else if (written + static_cast<uint64_t>(read) > info.uncompressed_size) {
                // Checked before the write, so surplus data never reaches the disk. For a declared
                // 40000 bytes, blocks of 32768 and 7232 are accepted, and one byte more fails.
                failure = KZelAssetReader::eReadPackage;
            } else if (std::fwrite(buffer.data(), 1, static_cast<size_t>(read), out) != static_cast<size_t>(read)) {
                failure = KZelAssetReader::eWriteFile;
            } else {
                written += static_cast<uint64_t>(read);
            }
        }
        // Closing flushes buffered data, so a full disk may show only here. The file is closed
        // even after a failure, but then the earlier error is the one reported.
        if (std::fclose(out) != 0 && failure < 0)
            failure = KZelAssetReader::eWriteFile;
        budget -= written;
    }
    // A checksum that does not match shows only when the entry was read to its end.
    if (unzCloseCurrentFile(file) != UNZ_OK && failure < 0)
        failure = KZelAssetReader::eReadPackage;
    // A failed entry may leave a partial file at target. It is not removed here;
    // ReadPackagedLibrary removes the whole staging folder.
    if (failure >= 0) {
        error.SetLastErrorID(failure);
        return false;
    }
    return true;
}

/// Makes each missing folder of parts (all of them, or all but the last) below base; the
/// path of the last one made.
bool MakeFolders(const std::string& base, const std::vector<std::string>& parts, size_t count, std::string& path)
{
    // With count 0 nothing is made and path is base itself, which is what files directly in the
    // media folder need.
    path = base;
    for (size_t i = 0; i < count; ++i) {
        path += "/" + parts[i];
        if (!platform::MakeFolder(path.c_str()))
            return false;
        platform::FileStatus status;
        // Each level is examined without following links. A link in the path is refused, since
        // files written below it would land outside base.
        if (!platform::GetFileStatus(path.c_str(), status, false) || !status.isFolder || status.isLink)
            return false;
    }
    return true;
}

/// Removes a library file and its media folder; a link in either place goes, never what it
/// points to.
void RemoveLibraryFiles(const char* libraryPath, const char* mediaFolder)
{
    platform::RemoveFile(libraryPath);
    platform::FileStatus status;
    if (!platform::GetFileStatus(mediaFolder, status, false))
        return;
    if (status.isLink || !status.isFolder)
        platform::RemoveFile(mediaFolder);
    else
        platform::RemoveFolder(mediaFolder, true);
}

} // namespace

KZelAssetReader::KZelAssetReader(KZelSdkManager& manager) : mImpl(nullptr), mIOSettings(manager.GetIOSettings())
{
    // The block comes from the SDK allocator and Impl is built in place, so the destructor must
    // run ~Impl itself and hand the block to ZelSdkFree; a plain delete would not match.
    void* block = ZelSdkMalloc(sizeof(Impl));
    if (block)
        mImpl = new (block) Impl{&manager, KError(), nullptr, manager.GetIOSettings()};
}

KZelAssetReader::~KZelAssetReader()
{
    if (!mImpl)
        return;
    // The library is destroyed while Impl is still alive, because Impl only holds a raw pointer
    // and its own destructor would not release it.
    if (mImpl->mLibrary)
        mImpl->mLibrary->Destroy();
    mImpl->~Impl();
    ZelSdkFree(mImpl);
}

bool KZelAssetReader::ReadLibrary(const char* path)
{
    if (!mImpl || !path)
        return false;
    KZelSdkManager& manager = *mImpl->mManager;
    KZelImporter* importer = KZelImporter::Create(&manager, "");
    if (!importer)
        return false;
    // Until the importer is initialized and a new library exists, each failure returns with the
    // previous library still in place.
    if (!importer->Initialize(path, -1, manager.GetIOSettings())) {
        importer->Destroy();
        return false;
    }
    KZelLibrary* library = KZelLibrary::Create(&manager, "BRXTLibrary");
    if (!library) {
        importer->Destroy();
        return false;
    }
    // From here on, pointers that GetLibrary returned earlier are no longer valid.
    if (mImpl->mLibrary)
        mImpl->mLibrary->Destroy();
    // Stored before the import, so the reader owns the library even if Import fails. GetLibrary
    // then returns whatever was read up to that point, although the result is false.
    mImpl->mLibrary = library;
    const bool read = importer->Import(library, false);
    importer->Destroy();
    return read;
}

// Only the directory and the first two names are read; no content is unpacked. The method is const
// yet resets and sets the error, which works because the error lives behind the mImpl pointer.
bool KZelAssetReader::IsPackagedLibrary(const char* packagePath) const
{
    if (!mImpl)
        return false;
    mImpl->mError.Reset(kMessages, kMessageCount);
    if (!packagePath)
        return mImpl->Fail(eOpenPackage);
    Archive archive(packagePath);
    if (!archive.Get())
        return mImpl->Fail(eOpenPackage);
    unz_global_info64 global;
    if (unzGetGlobalInfo64(archive.Get(), &global) != UNZ_OK || global.number_entry == 0)
        return mImpl->Fail(eNotAPackage);
    unz_file_info64 info;
    std::string first;
    if (unzGoToFirstFile(archive.Get()) != UNZ_OK || !CurrentEntry(archive.Get(), info, first))
        return mImpl->Fail(eNotAPackage);
    // A library without media is a valid package, whatever its single entry is called.
    if (global.number_entry == 1)
        return true;
    // The second entry decides. After "Kit.zel" a name such as "kit.zlm/wood.png" passes, while
    // "readme.txt" does not.
    std::string second;
    if (unzGoToNextFile(archive.Get()) != UNZ_OK || !CurrentEntry(archive.Get(), info, second) ||
        !StartsWithNoCase(second, MediaPrefix(first)))
        return mImpl->Fail(eNotAPackage);
    return true;
}

bool KZelAssetReader::ReadPackagedLibrary(const char* packagePath, const char* libraryPath)
{
    // The package check comes last because it uses mImpl. When it fails, it has already set the
    // error.
    if (!mImpl || !libraryPath || !*libraryPath || !IsPackagedLibrary(packagePath))
        return false;
    mImpl->mError.Reset(kMessages, kMessageCount);
    KString folder = ExtractDirectoryFromFilePath(libraryPath);
    // A bare file name such as "Kit.zel" has no folder part, and "" + "/" would put the staging
    // folder in the root.
    if (folder.IsEmpty())
        folder = ".";
    const KString mediaFolder = ChangeFileExtension(libraryPath, ".zlm");
    const std::string libraryName = ExtractFileName(libraryPath).Buffer();
    const std::string mediaName = ExtractFileName(mediaFolder.Buffer()).Buffer();
    if (libraryName.empty() || !platform::MakeFolder(folder.Buffer()))
        return mImpl->Fail(eUnpacking);

    // Everything is unpacked into a new folder beside the library and moved into place only
    // when complete: a damaged package leaves what was there as it was.
    std::string staging;
    // existed starts as true, so only a folder that this call made itself is accepted. That
    // matters because the staging folder is later removed with all its content. After 16 failed
    // names the method gives up.
    for (int attempt = 0; attempt < 16 && staging.empty(); ++attempt) {
        const std::string candidate = platform::UniqueName((std::string(folder.Buffer()) + "/").c_str(), ".zlp");
        bool existed = true;
        if (!candidate.empty() && platform::MakeFolder(candidate.c_str(), &existed) && !existed)
            staging = candidate;
    }
    if (staging.empty())
        return mImpl->Fail(eUnpacking);
    const std::string stagedLibrary = staging + "/" + libraryName;
    const std::string stagedMedia = staging + "/" + mediaName;
    // The media folder is made even for a package with one entry, since the second rename below
    // needs something to move.
    if (!platform::MakeFolder(stagedMedia.c_str()) || !Unpack(packagePath, staging.c_str(), libraryName.c_str())) {
        // Unpack sets a more precise error of its own. The general one is used only when none is
        // set, which is the case if making the media folder failed.
        if (mImpl->mError.GetLastErrorID() < 0)
            mImpl->Fail(eUnpacking);
        platform::RemoveFolder(staging.c_str(), true);
        return false;
    }
    // The old files are removed only now, after the whole package was unpacked. Failures after
    // this point do not bring them back.
    RemoveLibraryFiles(libraryPath, mediaFolder.Buffer());
    const bool moved = platform::RenamePath(stagedLibrary.c_str(), libraryPath) &&
                       platform::RenamePath(stagedMedia.c_str(), mediaFolder.Buffer());
    // Runs whether or not the moves worked: the folder is either empty or holds what could not be
    // moved.
    platform::RemoveFolder(staging.c_str(), true);
    if (!moved) {
        // The library may have moved and its media not, so both targets are cleared rather than
        // leaving half a library.
        RemoveLibraryFiles(libraryPath, mediaFolder.Buffer());
        return mImpl->Fail(eUnpacking);
    }
    if (!ReadLibrary(libraryPath)) {
        RemoveLibraryFiles(libraryPath, mediaFolder.Buffer());
        return false;
    }
    return true;
}

// Expects a non-null mImpl and a staging folder that already holds the media folder. Every false
// return has set an error, and the caller cleans up the files.
bool KZelAssetReader::Unpack(const char* packagePath, const char* stagingFolder, const char* libraryName)
{
    KError& error = mImpl->mError;
    Archive archive(packagePath);
    unz_global_info64 global;
    if (!archive.Get() || unzGetGlobalInfo64(archive.Get(), &global) != UNZ_OK)
        return mImpl->Fail(eOpenPackage);
    if (global.number_entry > kMaxPackageEntries)
        return mImpl->Fail(eReadPackage);
    unzFile file = archive.Get();
    unz_file_info64 info;
    std::string first;
    if (unzGoToFirstFile(file) != UNZ_OK || !CurrentEntry(file, info, first))
        return mImpl->Fail(eUnpacking);

    std::vector<char> buffer(kCopyBufferBytes);
    // One budget runs through all entries, so many small files are bounded just like a single
    // large one.
    uint64_t budget = kMaxUnpackedBytes;
    const std::string staging = stagingFolder;
    // The first entry is written under the caller's file name; its stored name serves only to
    // derive the media prefix.
    if (!ExtractCurrent(file, info, staging + "/" + libraryName, buffer, budget, error))
        return false;
    if (global.number_entry == 1)
        return true;

    const std::string prefix = MediaPrefix(first);
    // Entries are matched by the name in the package but written under the new one. If "Kit.zel"
    // is unpacked as "Shop.zel", then "Kit.zlm/wood.png" lands in "Shop.zlm/wood.png".
    const std::string media = staging + "/" + ExtractFileName(ChangeFileExtension(libraryName, ".zlm").Buffer()).Buffer();
    std::vector<std::string> parts;
    for (uint64_t i = 1; i < global.number_entry; ++i) {
        std::string name;
        bool clean = false;
        if (unzGoToNextFile(file) != UNZ_OK || !CurrentEntry(file, info, name, &clean))
            return mImpl->Fail(eReadPackage);
        if (!StartsWithNoCase(name, prefix))
            continue;
        std::string rest = name.substr(prefix.size());
        // Backslashes are turned into slashes before the path is split, so that "..\" is
        // recognized as a parent folder too.
        for (char& c : rest) {
            if (c == '\\')
                c = '/';
        }
        // The prefix alone also matches "Kit.zlmx/a.png". Only a separator right after it proves
        // that the entry is in the media folder; others are skipped without an error.
        if (rest.empty() || rest[0] != '/')
            continue;
        bool folder = false;
        if (!clean || !SplitMediaPath(rest.substr(1), parts, folder))
            return mImpl->Fail(eCreateFolder);
        std::string path;
        // parts.size() - 1 cannot wrap: without a folder entry, SplitMediaPath succeeds only with
        // at least one part.
        if (!MakeFolders(media, parts, folder ? parts.size() : parts.size() - 1, path))
            return mImpl->Fail(eCreateFolder);
        if (!folder && !ExtractCurrent(file, info, path + "/" + parts.back(), buffer, budget, error))
            return false;
    }
    return true;
}

KZelLibrary* KZelAssetReader::GetLibrary()
{
    return mImpl ? mImpl->mLibrary : nullptr;
}

KError& KZelAssetReader::GetError()
{
    // Gives callers a valid reference even when Impl could not be allocated. Being thread_local,
    // it is shared by such readers on one thread but not between threads.
    static thread_local KError sNoError;
    return mImpl ? mImpl->mError : sNoError;
}

int KZelAssetReader::GetLastErrorID() const
{
    return mImpl ? mImpl->mError.GetLastErrorID() : 0;
}

const char* KZelAssetReader::GetLastErrorString() const
{
    return mImpl ? mImpl->mError.GetLastErrorString() : "";
}

KZelIOSettings* KZelAssetReader::GetIOSettings()
{
    return mIOSettings;
}

void KZelAssetReader::SetIOSettings(KZelIOSettings* settings)
{
    mIOSettings = settings;
}

} // namespace zelsdk_2012_0
