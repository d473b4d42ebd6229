/*
 * Creates, opens and closes scene projects, on disk or in memory, over a stack of chained file
 * layers, and keeps their settings. Each create or open call begins with ProjectReset, which
 * closes and clears the previous project and installs a fresh bottom layer. A new disk file is
 * written under a temporary name and takes its real name in CloseTopLayer, once it has closed
 * without error. ProjectClose then wipes the project's state through ProjectClear. All of that
 * state sits in the record behind mImpl, which is null if its allocation failed, hence the many
 * tests.
 */
#include "fileio/kzel.h"

#include "core/kdir.h"
#include "core/kpath.h"
#include "fileio/kchainedfile.h"
#include "fileio/kzelfieldlist.h"
#include "fileio/kzelfileheaderinfo.h"
#include "fileio/kzelimpl.h"
#include "fileio/kzeltextshare.h"
#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <climits>

namespace zelsdk_2012_0 {

namespace {

// KError receives this table together with its count, so the order of the texts has to match the
// order of the error codes.
const char* kErrorTexts[KZel::eErrorCount] = {
    "File is corrupted",
    "File version is not supported yet",
    "File version is not supported anymore",
    "File not opened",
    "File not created",
    "Directory not created",
    "CRC check failed",
    "Section does not exist",
    "Operation canceled",
    "Count error",
    "Invalid data",
    "No space left on device",
    "Read error",
};

// The versions a new file may carry.
int NormaliseVersion(int version)
{
    // 7000 and 7099 both become 7100. Any unlisted number gives the default, including the 0 that
    // ProjectCreate passes when it has no header information.
    switch (version) {
    case 5800:
    case 6100:
    case 7100:
    case 7200:
        return version;
    case 7000:
    case 7099:
        return 7100;
    default:
        return kZelDefaultFileVersion;
    }
}

KString WithZelExtension(const char* name, bool keepTmp)
{
    KString path(name);
    // "scene" becomes "scene.zel". "scene.tmp" stays as it is with keepTmp, so that a temporary
    // twin can be created under its own name, and becomes "scene.tmp.zel" without it.
    if (!TestFileExtension(name, "zel") && !(keepTmp && TestFileExtension(name, "tmp")))
        path += ".zel";
    return path;
}

// The folder GetDataDirectory and its kin name for a project.
KString FolderBeside(const KString& projectName, const char* extension)
{
    // A project without a name, such as one in memory, has no folder. For "scene.zel" and ".zld"
    // the result is "scene.zld/".
    if (projectName.IsEmpty())
        return KString();
    KString folder = ChangeFileExtension(projectName, extension);
    if (!folder.IsEmpty() && folder[static_cast<int>(folder.GetLen()) - 1] != '/' &&
        folder[static_cast<int>(folder.GetLen()) - 1] != '\\')
        folder += "/";
    return folder;
}

// An engine whose record could not be allocated does nothing and says why.
KError& NoEngineError()
{
    // One object is built on first use and shared by every engine that has no record.
    static KError sError = [] {
        KError error(kErrorTexts, KZel::eErrorCount);
        error.SetLastError(KZel::eWriteError, "Out of memory");
        return error;
    }();
    return sError;
}

// An enciphered part ends on a whole block after its start.
int64_t EncipheredEnd(int64_t end, int64_t start)
{
    // A negative start means that nothing is enciphered; ProjectClear sets mEncryptionStart to -1
    // for this.
    if (start < 0 || end <= start)
        return end;
    // With a start of 100, an end of 133 leaves 33 bytes, which fill three blocks and give 148. An
    // end of 132 is already on a boundary and stays.
    return start + (end - start + 15) / 16 * 16;
}

bool FolderHoldsProject(const KString& folder)
{
    // CloseTopLayer deletes the folder on the strength of this test, so a folder without a project
    // file in it is left alone.
    return KDirectoryExist(folder) && !folder.IsEmpty() &&
           (FileExist(folder + "Project.txt") || FileExist(folder + "Project.bin"));
}

} // namespace

KZel::KZelImpl::KZelImpl() : mEmbeddedNames(20), mError(kErrorTexts, eErrorCount)
{
    // "wood.png" and "Wood.png" are two files.
    mEmbeddedNames.SetCaseSensitive(true);
}

// The texts of the engine's messages, their "%s" filled in order.
KString KZelFilledText(const char* format, std::initializer_list<KString> values)
{
    KString text(format);
    size_t start = 0;
    for (const KString& value : values) {
        // Values beyond the last "%s" are dropped, and a "%s" beyond the last value stays in the
        // text.
        const int at = text.Find("%s", start);
        if (at < 0)
            break;
        text = text.Left(static_cast<size_t>(at)) + value + text.Mid(static_cast<size_t>(at) + 2);
        // The search goes on behind the inserted value, so a "%s" within a file name is not taken
        // for a placeholder.
        start = static_cast<size_t>(at) + value.GetLen();
    }
    return text;
}

bool KZelTimesAsTicks(int section, const KArrayTemplate<int>& versions)
{
    // A section index out of range, -1 included, answers false, so callers need not check it
    // first.
    return section >= 0 && section < versions.GetCount() && versions.GetAt(section) >= 2001;
}

// ProjectClear gives the record its empty state without any file layer; ProjectReset adds that
// layer when a project begins. If the allocation failed, ProjectClear returns at once.
KZel::KZel() : mImpl(ZelSdkAllocObject<KZelImpl>()) { ProjectClear(); }

KZel::~KZel()
{
    if (!mImpl)
        return;
    // Closing has to come before clearing. It completes a pending new file and gives it its real
    // name, whereas ProjectClear would remove the temporary one.
    CloseTopLayer(nullptr, nullptr);
    ProjectClear();
    ZelSdkFreeObject(mImpl);
}

// Creating.

void KZel::BeginCreate(KZelWriter* writer, bool binary, bool encrypted)
{
    mImpl->mBinary = binary;
    // Encryption applies to binary files only; asking for it with a text file gives a plain text
    // file.
    mImpl->mEncrypted = binary && encrypted;
    mImpl->mReader = nullptr;
    mImpl->mWriter = writer;
}

// The version of the header information, normalised, becomes the engine's and the information's.
void KZel::TakeVersion(KZelFileHeaderInfo* info)
{
    mImpl->mFileVersion = NormaliseVersion(info ? info->mFileVersion : kZelDefaultFileVersion);
    // Writing the number back keeps the caller's header information in step with the version the
    // file will carry.
    if (info)
        info->mFileVersion = mImpl->mFileVersion;
}

void KZel::TakeCreationTime()
{
    // ProjectClear does not reset the clock, so one set through SetClock also serves later
    // projects.
    if (mImpl->mClock)
        mImpl->mClock(mImpl->mCreationTime);
    else
        KLib_GetCurrentLocalTime(mImpl->mCreationTime);
}

bool KZel::OpenForCreate(const KString& path)
{
    KZelImpl& d = *mImpl;
    if (!d.mFile)
        return false;
    KString folder = ExtractDirectoryFromFilePath(path);
    if (folder.IsEmpty())
        folder = ".";
    // Hidden, beside the target, and short enough that the name still fits the folder.
    const KString prefix = KString(".") + ExtractFileName(path).Left(200) + ".";
    // In a C mode string the x makes opening fail if the file exists. That is why a failed open
    // with a file present counts as a clash of names and is tried again, up to four times. Neither
    // string holds an 'r', so KChainedFile takes the mode as eWrite.
    const char* mode = d.mBinary ? "w+bx" : "w+tx";
    for (int attempt = 0; attempt < 4; ++attempt) {
        const KString temporary = GetTempName(folder, prefix);
        if (temporary.IsEmpty())
            return false;
        if (d.mFile->Open(temporary, mode, d.mCacheSize)) {
            // The name is recorded only after a successful open, because CloseTopLayer and
            // ProjectClear rename or remove whatever it names.
            d.mTemporaryName = temporary;
            return true;
        }
        if (!FileExist(temporary))
            return false; // the folder refuses, not a clash of names
    }
    return false;
}

bool KZel::ProjectCreateEmpty(const char* name, KZelWriter* writer, int version, bool binary, bool encrypted)
{
    if (!mImpl)
        return false;
    // The reset must come before any field is set, since it wipes the names, flags and version of
    // the record.
    ProjectReset();
    KZelImpl& d = *mImpl;
    TakeCreationTime();
    BeginCreate(writer, binary, encrypted);
    d.mFileVersion = NormaliseVersion(version);
    // Mode 1 marks a project being written; CloseTopLayer then reports failure if any error has
    // been recorded.
    d.mOpenMode = 1;
    // Without a name no file is opened, and the call still succeeds with an unopened layer.
    if (!name || !d.mFile)
        return true;
    const KString path = WithZelExtension(name, true);
    d.mProjectName = path;
    d.mFullFileName = path;
    d.mDirectory = ExtractDirectoryFromFilePath(path);
    d.mFileName = ExtractFileName(name);
    // A temporary twin's data folder belongs to the final file: swapping it in removes that.
    if (!TestFileExtension(path, "tmp"))
        d.mStaleDataFolder = FolderBeside(path, ".zld");
    OpenForCreate(path);
    return true;
}

bool KZel::ProjectCreate(const char* name, KZelWriter* writer, bool binary, bool encrypted, KZelFileHeaderInfo* info)
{
    if (!ProjectCreateEmpty(name, writer, info ? info->mFileVersion : 0, binary, encrypted))
        return false;
    return ProjectWriteHeader(info);
}

bool KZel::ProjectCreate(void* buffer, unsigned int size, KZelWriter* writer, bool binary, bool encrypted,
                         KZelFileHeaderInfo* info)
{
    if (!mImpl)
        return false;
    ProjectReset();
    TakeCreationTime();
    BeginCreate(writer, binary, encrypted);
    KZelImpl& d = *mImpl;
    TakeVersion(info);
    // The flag makes this engine responsible for the block until ProjectClose hands it out. The
    // original address is kept so that DropMemoryBlock can tell a replaced block from the caller's
    // own.
    d.mMemoryProject = true;
    d.mCallerBlock = buffer;
    if (d.mFile)
        d.mFile->Open(buffer, size, true);
    d.mOpenMode = 1;
    return ProjectWriteHeader(info);
}

bool KZel::ProjectCreateDirect(const char* name, KZelWriter* writer, bool binary, bool encrypted,
                               KZelFileHeaderInfo* info)
{
    if (!mImpl)
        return false;
    ProjectReset();
    BeginCreate(writer, binary, encrypted);
    KZelImpl& d = *mImpl;
    TakeVersion(info);
    // The name is used as given: no extension is added, and no data folder is marked for removal.
    if (name) {
        d.mProjectName = name;
        d.mDirectory = ExtractDirectoryFromFilePath(name);
        d.mFileName = ExtractFileName(name);
        d.mFullFileName = MakeFullPathNoClean(d.mDirectory, d.mFileName);
        OpenForCreate(d.mFullFileName);
    }
    d.mOpenMode = 1;
    return ProjectWriteHeader(info);
}

bool KZel::ProjectWriteHeader(KZelFileHeaderInfo* info)
{
    if (!ProjectWrite_BeginFileHeader())
        return false;
    ProjectWriteExtendedHeader(info);
    return ProjectWrite_EndFileHeader();
}

// Opening.

namespace {

// Reading never changes the file: a path is opened read-only.
constexpr char kReadOnly[] = "rb";

} // namespace

// Every opening starts from an empty project that keeps the reader.
bool KZel::BeginOpen(KZelReader* reader)
{
    if (!mImpl)
        return false;
    ProjectReset();
    mImpl->mReader = reader;
    mImpl->mWriter = nullptr;
    mImpl->mOpenMode = 0;
    return true;
}

bool KZel::OpenAndRead(bool opened, bool reportUnknown, bool checkCrc, bool openMainSection, KZelFileHeaderInfo* info)
{
    KZelImpl& d = *mImpl;
    // Callers fill mFullFileName beforehand because the message quotes it; for a project in memory
    // it is empty.
    if (!opened || !d.mFile || !d.mFile->IsOpened()) {
        d.mError.SetLastError(eFileNotOpened, KZelFilledText("Unable to open file %s", {d.mFullFileName}));
        return false;
    }
    if (ProjectReadHeader(reportUnknown, checkCrc, openMainSection, info))
        return true;
    // Only the file is closed here. Names and other state stay until the next reset or clear.
    d.mFile->Close();
    return false;
}

bool KZel::ProjectOpen(const char* name, KZelReader* reader, bool checkCrc, bool openMainSection,
                       KZelFileHeaderInfo* info)
{
    if (!BeginOpen(reader))
        return false;
    KZelImpl& d = *mImpl;
    d.mProjectName = name ? name : "";
    // This needs mProjectName, so the name is stored first. The result is empty unless the data
    // folder already exists, and that decides which branch runs.
    d.mDirectory = GetDataDirectory(false);
    bool opened = false;
    if (d.mDirectory.IsEmpty()) {
        d.mFullFileName = d.mProjectName;
        d.mDirectory = ExtractDirectoryFromFilePath(d.mProjectName);
        d.mFileName = ExtractFileName(d.mProjectName);
        opened = name && d.mFile && d.mFile->Open(name, kReadOnly, d.mCacheSize);
    } else {
        // An older project keeps its records in its data folder.
        d.mFileName = "Project";
        const KString base = MakeFullPathNoClean(d.mDirectory, d.mFileName);
        // For "scene.zel" beside a folder "scene.zld", the first file tried is "Project.txt" in
        // that folder, then "Project.bin". The scene file itself is not opened.
        for (const char* extension : {".txt", ".bin"}) {
            d.mFullFileName = base + extension;
            opened = d.mFile && d.mFile->Open(d.mFullFileName, kReadOnly, d.mCacheSize);
            if (opened)
                break;
        }
    }
    return OpenAndRead(opened, true, checkCrc, openMainSection, info);
}

bool KZel::ProjectOpen(void* buffer, uint32_t size, KZelReader* reader, bool checkCrc, bool openMainSection,
                       KZelFileHeaderInfo* info)
{
    if (!BeginOpen(reader))
        return false;
    KZelImpl& d = *mImpl;
    d.mDirectory = GetDataDirectory(false);
    // The block is not growable and mMemoryProject stays false, so the caller's block is neither
    // replaced nor freed.
    const bool opened = d.mFile && d.mFile->Open(buffer, size, false);
    d.mOpenMode = 2;
    return OpenAndRead(opened, true, checkCrc, openMainSection, info);
}

bool KZel::ProjectOpen(KFile* file, KZelReader* reader, bool checkCrc, bool openMainSection, KZelFileHeaderInfo* info)
{
    if (!BeginOpen(reader))
        return false;
    KZelImpl& d = *mImpl;
    if (file) {
        // Appending counts as writing. An unknown mode is refused before the layer has taken the
        // file, which then stays untouched.
        switch (file->GetFileMode()) {
        case kRead:
            d.mOpenMode = 0;
            break;
        case kWrite:
        case kAppend:
            d.mOpenMode = 1;
            break;
        case kReadWrite:
            d.mOpenMode = 2;
            break;
        default:
            return false;
        }
        d.mProjectName = d.mFullFileName = file->GetFullFileName();
        d.mDirectory = ExtractDirectoryFromFilePath(d.mFullFileName);
        d.mFileName = ExtractFileName(d.mFullFileName);
    }
    // The layer borrows the file: closing the project calls the file's Close, but the object
    // itself remains the caller's to destroy.
    const bool opened = file && d.mFile && d.mFile->Open(file);
    return OpenAndRead(opened, true, checkCrc, openMainSection, info);
}

bool KZel::ProjectOpenDirect(const char* name, KZelReader* reader, bool checkCrc, bool openMainSection,
                             KZelFileHeaderInfo* info)
{
    if (!BeginOpen(reader))
        return false;
    KZelImpl& d = *mImpl;
    d.mProjectName = name ? name : "";
    d.mDirectory = ExtractDirectoryFromFilePath(d.mProjectName);
    d.mFileName = ExtractFileName(d.mProjectName);
    d.mFullFileName = MakeFullPathNoClean(d.mDirectory, d.mFileName);
    // The scene file is opened even if a data folder stands beside it, and the call below passes
    // false for reportUnknown where ProjectOpen passes true.
    const bool opened = name && d.mFile && d.mFile->Open(d.mFullFileName, kReadOnly, d.mCacheSize);
    return OpenAndRead(opened, false, checkCrc, openMainSection, info);
}

// Closing.

bool KZel::CloseTopLayer(void** buffer, uint32_t* size)
{
    KZelImpl& d = *mImpl;
    bool result = true;
    if (d.mFile && d.mFile->IsOpened()) {
        // The section is ended first so that the position and the error state taken next include
        // whatever that wrote. Both are taken while the file is still open.
        ProjectCloseSection();
        const long end = d.mFile->GetPosition();
        const bool written = d.mFile->GetError() == 0;
        const bool closed = d.mFile->Close();
        // An ID below 0 means no error so far. An earlier error is kept, since it says more than
        // the general write error.
        if (!(written && closed) && d.mError.GetLastErrorID() < 0)
            d.mError.SetLastErrorID(eWriteError);
        result = written && closed;
        if (buffer && size) {
            uint32_t length = 0;
            *buffer = d.mFile->GetMemoryFileInfo(length);
            // A caller's block may be longer than what was written into it.
            const int64_t physicalEnd = EncipheredEnd(end, d.mEncryptionStart);
            // With a block of 1000 bytes, an encryption start of 100 and an end of 333, the 233
            // enciphered bytes fill 15 blocks and the size becomes 340. A negative position, which
            // signals failure, leaves the full length.
            if (d.mMemoryProject && physicalEnd >= 0 && static_cast<uint64_t>(physicalEnd) < length)
                length = static_cast<uint32_t>(physicalEnd);
            *size = length;
            d.mMemoryProject = false; // the block is the caller's now
        }
    }
    // An error recorded at any time during creation fails the project even if the file closed
    // well, so an incomplete file does not replace its target.
    if (d.mOpenMode == 1 && d.mError.GetLastErrorID() >= 0)
        result = false;
    if (!d.mTemporaryName.IsEmpty()) {
        // The rename waits until the file is closed, and the old target stays intact up to this
        // point. Rename answers 0 on success.
        if (result && KFile::Rename(d.mTemporaryName, d.mFullFileName) != 0) {
            d.mError.SetLastError(eFileNotCreated, KZelFilledText("Unable to create file %s", {d.mFullFileName}));
            result = false;
        }
        if (!result) {
            KFile::Remove(d.mTemporaryName);
        } else if (FolderHoldsProject(d.mStaleDataFolder)) {
            // Opening the new file would find this folder's project instead of it.
            KDirectoryRemove(d.mStaleDataFolder, true);
        }
        // The name is emptied so that ProjectClear does not try to remove the file again.
        d.mTemporaryName.Empty();
    }
    return result;
}

bool KZel::ProjectClose(void** buffer, uint32_t* size)
{
    if (!mImpl)
        return false;
    // The result is taken before the state is wiped. The error survives for the caller to query,
    // because ProjectClear does not touch mError.
    const bool result = CloseTopLayer(buffer, size);
    ProjectClear();
    return result;
}

void KZel::ProjectReset()
{
    if (!mImpl)
        return;
    CloseTopLayer(nullptr, nullptr);
    ProjectClear();
    KZelImpl& d = *mImpl;
    // Both pointers name the same layer at first; mBaseFile remains the bottom one when others are
    // stacked on it. KChainedFile's operator new can answer null, which is why mFile is tested
    // before use.
    d.mBaseFile = d.mFile = new KChainedFile(0, nullptr, KChainedFile::eClosed, true);
    d.mHaveLoadedEmbeddedFile = false;
}

void KZel::DropMemoryBlock()
{
    KZelImpl& d = *mImpl;
    // The flag is still set only if the block has not been handed to the caller by CloseTopLayer.
    if (d.mMemoryProject && d.mFile) {
        uint32_t length = 0;
        void* block = d.mFile->GetMemoryFileInfo(length);
        // Growing may have replaced the caller's block: the new one is nobody else's.
        if (block != d.mCallerBlock)
            ZelSdkFree(block);
    }
    d.mMemoryProject = false;
    d.mCallerBlock = nullptr;
}

void KZel::ProjectClear()
{
    if (!mImpl)
        return;
    KZelImpl& d = *mImpl;
    // This asks the file layer for its block, so it must run before the layers are deleted.
    DropMemoryBlock();
    d.mEmbedded = d.mBinary = d.mByteSwap = d.mEncrypted = false;
    d.mFileVersion = kZelDefaultFileVersion;
    d.mOpenMode = 0;
    // Deleting the top layer also destroys the layers it owns below it, so mBaseFile is only set
    // to null and not deleted as well.
    delete d.mFile;
    d.mBaseFile = d.mFile = nullptr;
    if (!d.mTemporaryName.IsEmpty()) {
        KFile::Remove(d.mTemporaryName); // an uncompleted project never replaces its target
        d.mTemporaryName.Empty();
    }
    d.mStaleDataFolder.Empty();
    d.mDirectory.Empty();
    d.mProjectName.Empty();
    d.mFileName.Empty();
    d.mPathResult.Empty();
    d.mEmbeddingExtractionFolder.Empty();
    d.mSectionPositions.Clear();
    d.mSectionVersions.Clear();
    d.mEmbeddedNames.Clear();
    d.mExtractedTargets.clear();
    d.mPrivateTemporaryFolder.Empty();
    d.mEncryptionStart = -1;
    d.mChecksumSize = 0;
    ProjectClearSection();
    delete d.mMainFieldList;
    d.mMainFieldListKept = false;
    d.mMainFieldList = nullptr;
    // The release needs the full file name, which therefore has to be emptied afterwards.
    KZelTextShare::Release(d.mFullFileName, d.mAsciiText);
    d.mAsciiText = nullptr;
    d.mFullFileName.Empty();
    d.mHaveLoadedEmbeddedFile = false;
}

// The temporary twin.

const char* KZel::GetTmpProjectName(const char* name)
{
    if (!mImpl)
        return "";
    // "scene" and "scene.zel" both give "scene.tmp". The text is kept in the record, so the
    // returned pointer holds until the next call or the end of the engine.
    mImpl->mTmpProjectName = name ? ChangeFileExtension(WithZelExtension(name, false), ".tmp") : KString();
    return mImpl->mTmpProjectName;
}

bool KZel::SwapFromTmpProject(const char* name, KString* message)
{
    if (!name)
        return false;
    const KString final = WithZelExtension(name, false);
    const KString temporary = ChangeFileExtension(final, ".tmp");
    // Returning false from here lets each failure store its message and leave in one statement; a
    // null message is allowed.
    auto report = [message](const KString& text) {
        if (message)
            *message = text;
        return false;
    };
    // The read-only test stands on its own because a POSIX rename needs rights on the folder only
    // and would replace a read-only file.
    if (FileExist(final)) {
        // One rename replaces the file: it is never removed before the new one is in place.
        if (FileIsReadOnly(final) || KFile::Rename(temporary, final) != 0)
            return report(KZelFilledText("Can't overwrite %s. File is read-only.", {final}));
        // "scene.tmp" and "scene.zel" lead to the same "scene.zld" folder. It goes only after the
        // rename has succeeded, so if removing it fails, the new file is already in place although
        // the result is false.
        const KString dataFolder = ChangeFileExtension(temporary, ".zld");
        if (KDirectoryExist(dataFolder) && !KDirectoryRemove(dataFolder, true))
            return report(KZelFilledText("Failed at remove the older version of the file %s. File will remain on disk",
                                     {ChangeFileExtension(final, ".zld")}));
        return true;
    }
    // With no final file yet, a plain rename is enough. A missing temporary file ends in the same
    // message as a failed rename.
    if (FileExist(temporary) && KFile::Rename(temporary, final) == 0)
        return true;
    return report(KZelFilledText("Failed at renaming the new saved %s file to %s   Current saved file will be named %s",
                             {temporary, final, temporary}));
}

// Errors.

KError& KZel::GetError() { return mImpl ? mImpl->mError : NoEngineError(); }

int KZel::GetLastErrorID() const
{
    return mImpl ? mImpl->mError.GetLastErrorID() : NoEngineError().GetLastErrorID();
}

const char* KZel::GetLastErrorString() const
{
    return mImpl ? mImpl->mError.GetLastErrorString() : NoEngineError().GetLastErrorString();
}

// Settings and state.

bool KZel::IsBinary() const { return mImpl && mImpl->mBinary; }
bool KZel::IsEncrypted() const { return mImpl && mImpl->mEncrypted; }
bool KZel::IsEmbedded() const { return mImpl && mImpl->mEmbedded; }

void KZel::SetEmbedded(bool embedded)
{
    if (mImpl)
        mImpl->mEmbedded = embedded;
}

unsigned int KZel::GetFileVersionNumber() const
{
    return mImpl ? static_cast<unsigned int>(mImpl->mFileVersion) : 0;
}

unsigned int KZel::CacheSize() const { return mImpl ? mImpl->mCacheSize : 0; }

// The size is read when a file is opened, so a change takes effect with the next create or open.
void KZel::CacheSize(unsigned int kilobytes)
{
    if (mImpl)
        mImpl->mCacheSize = kilobytes;
}

bool KZel::IsPasswordProtected() const { return mImpl && mImpl->mPasswordProtected; }
bool KZel::GetHaveLoadedEmbededFile() const { return mImpl && mImpl->mHaveLoadedEmbeddedFile; }

int64_t KZel::GetFileLength()
{
    if (!mImpl || !mImpl->mBaseFile || !mImpl->mBaseFile->IsOpened())
        return -1;
    // The bottom layer is measured, so the length covers the whole physical file, whatever layers
    // stand above it.
    KChainedFile& file = *mImpl->mBaseFile;
    const long position = file.GetPosition();
    file.Seek(kSeekEnd, 0);
    const long end = file.GetPosition();
    // The position must be put back: a layer above, such as KEncryptedFile, may go on with the
    // next block without seeking.
    file.SetPosition(position);
    return end < 0 ? -1 : static_cast<int64_t>(end);
}
bool KZel::Zel7Support() const { return mImpl && mImpl->mZel7Support; }

void KZel::Zel7Support(bool support)
{
    if (!mImpl)
        return;
    mImpl->mZel7Support = support;
    // The wrap width follows this switch in both directions, so turning support off restores the
    // default width.
    mImpl->mWrapWidth = support ? kZelWideWrapWidth : kZelDefaultWrapWidth;
}

// The stored choice counts only together with Zel7Support. It is kept while support is off and
// takes effect again when support returns.
bool KZel::CompressArrays() const { return mImpl && mImpl->mZel7Support && mImpl->mCompressArrays; }

void KZel::CompressArrays(bool compress)
{
    if (mImpl)
        mImpl->mCompressArrays = compress;
}

int KZel::CompressMinimumSize() const { return mImpl ? mImpl->mCompressMinimumSize : 0; }

void KZel::CompressMinimumSize(int bytes)
{
    if (mImpl)
        mImpl->mCompressMinimumSize = bytes;
}

int KZel::CompressLevel() const { return mImpl ? mImpl->mCompressLevel : 0; }

void KZel::CompressLevel(int level)
{
    if (mImpl)
        mImpl->mCompressLevel = level;
}

bool KZel::IsBeforeVersion6() const { return mImpl && mImpl->mIsBeforeVersion6; }

void KZel::SetIsBeforeVersion6(bool before)
{
    if (mImpl)
        mImpl->mIsBeforeVersion6 = before;
}

int KZel::ProjectGetCurrentSection() const { return mImpl ? mImpl->mCurrentSection : -1; }
int KZel::ProjectGetCurrentSectionMode() const { return mImpl ? mImpl->mCurrentSectionMode : 0; }

void KZel::ProjectSetXRefManager(const KZelXRefManager* manager)
{
    // Only the pointer is kept, and ProjectClear does not reset it, so the manager has to outlive
    // its use by this engine.
    if (mImpl)
        mImpl->mXRefManager = manager;
}

const KZelXRefManager* KZel::ProjectGetXRefManager() const { return mImpl ? mImpl->mXRefManager : nullptr; }

// The pointer leads into the record's own string, so it must not be kept past the next create,
// open or close.
const char* KZel::GetFilename() const { return mImpl ? mImpl->mFileName.Buffer() : ""; }

void* KZel::GetMemoryFileInfo(uint32_t& size) const
{
    // Setting the size first gives a defined 0 when there is no record or no file.
    size = 0;
    return (mImpl && mImpl->mFile) ? mImpl->mFile->GetMemoryFileInfo(size) : nullptr;
}

void KZel::CheckValidityOfFieldName(const char*) {}

// Passing null goes back to the current local time, as TakeCreationTime shows.
void KZel::SetClock(KZelClock clock)
{
    if (mImpl)
        mImpl->mClock = clock;
}

// Folders beside the scene file.

KString KZel::GetDirectory(bool create, const char* extension)
{
    if (!mImpl)
        return KString();
    const KString folder = FolderBeside(mImpl->mProjectName, extension);
    if (folder.IsEmpty())
        return KString();
    if (KDirectoryExist(folder))
        return folder;
    // The empty answer is how ProjectOpen learns that there is no data folder and that it should
    // open the scene file itself.
    if (!create)
        return KString();
    KDir maker;
    if (!maker.Create(folder))
        mImpl->mError.SetLastError(eDirectoryNotCreated, KZelFilledText("Unable to create directory %s", {folder}));
    // The path is returned even if creating the folder failed; the recorded error is what tells
    // the difference.
    return folder;
}

KString KZel::GetDataDirectory(bool create) { return GetDirectory(create, ".zld"); }

} // namespace zelsdk_2012_0
