// Embedded media: a media file's bytes stored in a record and extracted again, the folders
// kept beside a scene file, and paths relative to the scene's folder.

#include "core/kdir.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kchainedfile.h"
#include "fileio/kzel.h"
#include "fileio/kzelfield.h"
#include "fileio/kzelimpl.h"
#include "io/kzelxrefmanager.h"
#include "platform/files.h"
#include "platform/tempfiles.h"

#include <zlib.h>

#include <climits>
#include <cstdio>

namespace zelsdk_2012_0 {

namespace {

// A media file is copied in pieces of this size; in ASCII each piece is one value.
constexpr uint64_t kEmbeddedChunk = 524288;
// The largest media file a raw value can hold: its length and type code count in the record.
constexpr int64_t kMaxEmbeddedSize = INT_MAX - 5;
// How many "n/" folders an extraction tries before it gives up on a folder.
constexpr int kMaxEmbeddedFolders = 10000;

bool EndsWithSeparator(const KString& path)
{
    const size_t length = path.GetLen();
    return length > 0 && (path[static_cast<int>(length) - 1] == '/' || path[static_cast<int>(length) - 1] == '\\');
}

KString WithSeparator(const KString& folder)
{
    return folder.IsEmpty() || EndsWithSeparator(folder) ? folder : folder + "/";
}

bool OpenOrCreateFolder(const KString& folder)
{
    if (folder.IsEmpty())
        return false;
    if (KDirectoryExist(folder))
        return true;
    KDir maker;
    return maker.Create(folder);
}

// A folder that is a folder itself, never a link to one elsewhere; made when missing.
bool OpenOrCreateRealFolder(const KString& folder)
{
    KString path = folder;
    // With a "/" at its end, a link would be looked through.
    while (path.GetLen() > 1 && EndsWithSeparator(path))
        path = path.Left(path.GetLen() - 1);
    platform::FileStatus status;
    if (!platform::GetFileStatus(path, status, false)) {
        KDir maker;
        if (!maker.Create(path) || !platform::GetFileStatus(path, status, false))
            return false;
    }
    return status.isFolder && !status.isLink;
}

bool IsPlainName(const KString& name) { return !name.IsEmpty() && name != "." && name != ".."; }

KString Decimal(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return KString(text);
}

} // namespace

// Folders.

void KZel::SetEmbeddingExtractionFolder(const char* folder)
{
    if (mImpl)
        mImpl->mEmbeddingExtractionFolder = folder ? folder : "";
}

const char* KZel::GetEmbeddingExtractionFolder() const
{
    return mImpl ? mImpl->mEmbeddingExtractionFolder.Buffer() : "";
}

KString KZel::GetMediaDirectory(bool create, const char* userFolder)
{
    if (!mImpl)
        return KString();
    KZelImpl& d = *mImpl;
    if (create && d.mEmbeddingExtractionFolder.IsEmpty()) {
        KString chosen;
        if (!d.mXRefManager || !ProjectCreateEmbeddedFolder(*d.mXRefManager, chosen, userFolder))
            d.mEmbeddingExtractionFolder = GetDirectory(create, ".zlm");
    }
    return d.mEmbeddingExtractionFolder;
}

bool KZel::AdoptFolder(const KString& folder, KString& result)
{
    if (!OpenOrCreateFolder(folder))
        return false;
    result = WithSeparator(folder);
    mImpl->mEmbeddingExtractionFolder = result;
    return true;
}

bool KZel::AdoptFolderUnderProject(const char* projectFolder, KString& result)
{
    if (!projectFolder || !OpenOrCreateFolder(projectFolder))
        return false;
    const KZelImpl& d = *mImpl;
    if (d.mProjectName.IsEmpty())
        return AdoptFolder(projectFolder, result);
    // Scenes of the same file name from different folders keep apart.
    const KString lower = d.mProjectName.Lower();
    const uLong sum = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(lower.Buffer()),
                              static_cast<uInt>(lower.GetLen()));
    char key[24];
    std::snprintf(key, sizeof key, "%lX", static_cast<unsigned long>(sum));
    const KString keyFolder = MakeFullPathNoClean(projectFolder, key);
    if (!OpenOrCreateFolder(keyFolder))
        return false;
    const KString mediaFolder = MakeFullPathNoClean(keyFolder, ChangeFileExtension(d.mFileName, ".zlm"));
    return OpenOrCreateFolder(mediaFolder) && AdoptFolder(mediaFolder, result);
}

KString KZel::PrivateTemporaryFolder()
{
    KZelImpl& d = *mImpl;
    if (d.mPrivateTemporaryFolder.IsEmpty()) {
        const KString temporary = kGetTempPath();
        const std::string made = temporary.IsEmpty() ? std::string()
                                                     : platform::MakePrivateFolder(temporary, "zelmedia-");
        if (!made.empty())
            d.mPrivateTemporaryFolder = WithSeparator(made.c_str());
    }
    return d.mPrivateTemporaryFolder;
}

bool KZel::ProjectCreateEmbeddedFolder(const KZelXRefManager& manager, KString& folder, const char* userFolder)
{
    if (!mImpl)
        return false;
    KZelImpl& d = *mImpl;
    if (!d.mEmbeddingExtractionFolder.IsEmpty()) {
        folder = d.mEmbeddingExtractionFolder;
        return true;
    }
    const KString name = ChangeFileExtension(ExtractFileName(d.mProjectName), ".zlm");
    if (userFolder && *userFolder && AdoptFolder(MakeFullPathNoClean(KCleanPath(userFolder), name), folder))
        return true;
    if (AdoptFolderUnderProject(manager.GetXRefProjectUrl(KZelXRefManager::sEmbeddedFileProject), folder))
        return true;
    // Without a name there is no folder beside the scene (nor one in the current folder).
    if (!d.mProjectName.IsEmpty() && AdoptFolder(ChangeFileExtension(d.mProjectName, ".zlm"), folder))
        return true;
    if (AdoptFolderUnderProject(manager.GetXRefProjectUrl(KZelXRefManager::sTemporaryFileProject), folder))
        return true;
    const KString temporary = PrivateTemporaryFolder();
    return !temporary.IsEmpty() && AdoptFolder(MakeFullPathNoClean(temporary, name), folder);
}

KString KZel::GetContainerTemplateDirectory(const char* templateName, bool create)
{
    if (!mImpl || !templateName)
        return KString();
    KString result = GetMediaDirectory(create, nullptr);
    // Without a media folder the templates would land in the current folder.
    if (result.IsEmpty())
        return KString();
    if (EndsWithSeparator(result))
        result = result.Left(result.GetLen() - 1);
    result = MakeFullPath(result, "templates");
    OpenOrCreateFolder(result);
    const KString name(templateName);
    const int parts = name.GetTokenCount(".");
    for (int i = 0; i + 1 < parts; ++i) {
        const KString part = name.GetToken(i, ".");
        KString next;
        if (part.Find("/") >= 0 || part.Find("\\") >= 0 || !KMakeContainedPath(result, part, next))
            return KString();
        result = next;
        OpenOrCreateFolder(result);
    }
    return result;
}

// Storing.

bool KZel::FieldWriteEmbeddedFile(KString fileName, KString relativeFileName)
{
    if (!mImpl)
        return false;
    KZelImpl& d = *mImpl;
    std::FILE* media = platform::OpenRegularFile(fileName);
    if (!media)
        media = platform::OpenRegularFile(relativeFileName);
    if (!media)
        return false;
    int stored = -1;
    d.mEmbeddedNames.Get(fileName, &stored);
    if (stored >= 0) {
        std::fclose(media); // a media file is stored once per project
        return true;
    }
    const int64_t size =
        platform::SeekFile(media, 0, SEEK_END) ? platform::TellFile(media) : static_cast<int64_t>(-1);
    if (size < 0 || size > kMaxEmbeddedSize || !platform::SeekFile(media, 0, SEEK_SET) || !CanWriteValue()) {
        std::fclose(media);
        return false;
    }
    // Binary: one raw value, its length, then the bytes as they come. ASCII: the length is not
    // written but counts as the first value; each piece is a further value.
    if (d.mBinary) {
        if (!AddValueBytes(static_cast<uint64_t>(size) + 5)) {
            std::fclose(media);
            return false;
        }
        unsigned char head[5];
        head[0] = 'R';
        KZelPutU32(head + 1, static_cast<uint32_t>(size));
        WriteBytes(head, sizeof head);
    }
    ++d.mFieldState;
    d.mEmbeddedNames.Add(fileName, 0);
    void* chunk = ZelSdkMalloc(kEmbeddedChunk);
    if (!chunk) {
        std::fclose(media);
        RecordError(eWriteError, "Out of memory for an embedded file");
        return false;
    }
    uint64_t left = static_cast<uint64_t>(size);
    bool copied = true;
    // An empty file is still one (empty) value in ASCII.
    bool first = true;
    while ((left > 0 || (first && !d.mBinary)) && CanWrite()) {
        first = false;
        const uint64_t n = left < kEmbeddedChunk ? left : kEmbeddedChunk;
        if (std::fread(chunk, 1, n, media) != n) {
            copied = false; // the file changed under us: the length written is wrong now
            break;
        }
        if (d.mBinary)
            WriteBytes(chunk, n);
        else
            WriteAsciiRawValue(chunk, static_cast<int>(n));
        left -= n;
    }
    ZelSdkFree(chunk);
    std::fclose(media);
    if (!copied)
        RecordError(eReadError, KZelFilledText("Unable to read embedded file %s", {fileName}));
    FinishWrite();
    return copied && d.mError.GetLastErrorID() < 0;
}

// Extracting.

void KZel::GetUnusedEmbeddedName(const KString& folder, const KString& name, KString& result, bool createFolder,
                                 int& n)
{
    KZelImpl& d = *mImpl;
    for (; n < kMaxEmbeddedFolders; ++n) {
        const KString sub = n == 0 ? KString() : Decimal(n) + "/";
        int index = -1;
        if (!KMakeContainedPath(folder, sub + name, result))
            break;
        d.mEmbeddedNames.Get(result, &index);
        if (index >= 0)
            continue;
        // A link planted as "n" would lead out of the folder.
        if (n > 0 && createFolder && !OpenOrCreateRealFolder(folder + sub))
            continue;
        return;
    }
    result.Empty();
}

std::FILE* KZel::CreateEmbeddedTarget(const KString& folder, const KString& name, KString& target)
{
    for (int n = 0; n < kMaxEmbeddedFolders; ++n) {
        GetUnusedEmbeddedName(folder, name, target, true, n);
        if (target.IsEmpty())
            return nullptr;
        bool exists = false;
        if (std::FILE* created = platform::CreateNewFile(target, &exists))
            return created;
        // Whatever is already there, file or link, is neither overwritten nor followed.
        if (!exists)
            return nullptr;
    }
    return nullptr;
}

bool KZel::WriteEmbeddedContent(std::FILE* target)
{
    KZelFieldInstance* instance = CurrentInstance();
    if (!instance || instance->GetValueCount() == 0)
        return false;
    const bool swap = mImpl->mByteSwap;
    for (int i = 0; i < instance->GetValueCount(); ++i) {
        int size = 0;
        const void* bytes = instance->GetValueR(i, swap, &size);
        if (!bytes) {
            // A value that holds no bytes must be an empty one, not one that cannot be read.
            if (!instance->IsEmptyValueR(i, swap))
                return false;
            continue;
        }
        if (std::fwrite(bytes, 1, static_cast<size_t>(size), target) != static_cast<size_t>(size))
            return false;
    }
    return std::fflush(target) == 0;
}

std::FILE* KZel::CreateEmbeddedFile(const KString& folder, const KString& name, KString& target)
{
    target.Empty();
    if (!mImpl || folder.IsEmpty())
        return nullptr;
    const KString base = ExtractFileName(name);
    if (!IsPlainName(base))
        return nullptr;
    std::FILE* file = CreateEmbeddedTarget(WithSeparator(folder), base, target);
    if (file)
        mImpl->mEmbeddedNames.Add(target, 0);
    else
        target.Empty();
    return file;
}

KString KZel::GetPrivateMediaFolder() { return mImpl ? PrivateTemporaryFolder() : KString(); }

bool KZel::FieldReadEmbeddedFile(KString& fileName, KString& relativeFileName, const char* extractFolder,
                                 bool* isFileCreated)
{
    if (isFileCreated)
        *isFileCreated = false;
    if (!mImpl)
        return false;
    KZelImpl& d = *mImpl;
    d.mHaveLoadedEmbeddedFile = true;
    // Only the plain name of the stored path chooses anything on this machine.
    const KString base = ExtractFileName(fileName);
    if (!IsPlainName(base))
        return false;
    const bool heldError = d.mError.GetLastErrorID() >= 0;

    KString target;
    bool found = false;
    bool created = false;
    int index = -1;
    const uint64_t earlier = d.mEmbeddedNames.Get(fileName, &index);
    if (index >= 0 && earlier > 0 && earlier <= d.mExtractedTargets.size() &&
        FileExist(d.mExtractedTargets[earlier - 1])) {
        // Extracted before in this project: the same copy again.
        target = d.mExtractedTargets[earlier - 1];
        found = true;
    } else {
        KString folder;
        if (extractFolder && *extractFolder) {
            folder = WithSeparator(extractFolder);
            OpenOrCreateFolder(folder);
        } else if (!d.mProjectName.IsEmpty()) {
            folder = GetMediaDirectory(true, nullptr);
        } else {
            folder = PrivateTemporaryFolder();
        }
        std::FILE* file = folder.IsEmpty() ? nullptr : CreateEmbeddedTarget(folder, base, target);
        if (!file) {
            // The project is read on: a media folder that could not be made is no error of it.
            if (!heldError)
                d.mError.ClearLastError();
            const KString temporary = PrivateTemporaryFolder();
            file = temporary.IsEmpty() ? nullptr : CreateEmbeddedTarget(temporary, base, target);
        }
        if (file) {
            const bool written = WriteEmbeddedContent(file);
            const bool closed = std::fclose(file) == 0;
            if (!written || !closed) {
                platform::RemoveFile(target);
                return false;
            }
            d.mExtractedTargets.push_back(target);
            d.mEmbeddedNames.Add(fileName, d.mExtractedTargets.size());
            d.mEmbeddedNames.Add(target, 0);
            created = found = true;
        } else if (FileExist(fileName)) {
            target = fileName;
            found = true;
        } else {
            const KString fromCurrent = MakeFullPath(KGetCurrentDirectory(), relativeFileName);
            if (!relativeFileName.IsEmpty() && FileExist(fromCurrent)) {
                target = fromCurrent;
                found = true;
            }
        }
    }
    if (found) {
        fileName = target;
        relativeFileName = GetRelativeFilePath(target);
    }
    if (isFileCreated)
        *isFileCreated = created;
    return found;
}

// Paths.

const char* KZel::GetRelativePath(const char* path)
{
    if (!mImpl)
        return "";
    mImpl->mPathResult = zelsdk_2012_0::GetRelativePath(mImpl->mDirectory, path);
    return mImpl->mPathResult;
}

const char* KZel::GetRelativeFilePath(const char* path)
{
    if (!mImpl)
        return "";
    mImpl->mPathResult = zelsdk_2012_0::GetRelativeFilePath(mImpl->mDirectory + "/", path);
    return mImpl->mPathResult;
}

const char* KZel::GetFullPath(const char* path)
{
    if (!mImpl)
        return "";
    mImpl->mPathResult = MakeFullPath(mImpl->mDirectory, path);
    return mImpl->mPathResult;
}

const char* KZel::GetFullFilePath(const char* path) { return GetFullPath(path); }

} // namespace zelsdk_2012_0
