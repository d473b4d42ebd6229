/*
 * Opens a file or stream through a reader made by the plugin registry, keeps copies of what the
 * reader reports, and runs the read into a document. Both ways of opening go through Reset,
 * AdoptIOSettings and FileOpen; later calls use the reader left in mImpl, and ImportProcess and
 * GetImportOptions open by name again when there is none. Take and scene information is copied out
 * of the reader by GetImportOptionsInfo, and ImportProcess merges the scene part into the document
 * after the read. ResetImpl must wait for the worker before it destroys the reader, since a
 * non-blocking import runs ImportProcess on that same state.
 */
#include "io/kzelimporter.h"

#include "core/kfile.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "core/kzelprogress.h"
#include "fileio/kzelfileheaderinfo.h"
#include "fileio/kzeltextshare.h"
#include "io/kzelembeddedformat.h"
#include "io/kzelioworker.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"
#include "io/kzelreader.h"
#include "io/kzelstatistics.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelscene.h"
#include "scene/kzelsystemunit.h"
#include "scene/kzeltakeinfo.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// Inclusive limit: FileOpen accepts a native file of major version 7 and refuses one of 8.
constexpr int kLastNativeMajorVersion = 7;
constexpr char kCurrentTakeNamePath[] = "Import|AdvOptGrp|FileFormat|Zel|Current_Take_Name";

} // namespace

/// What the importer knows of its reader and the open file.
struct KZelImporterImpl
{
    // Negative until an Initialize call picks a reader; ResetImpl leaves it alone, so a reopening
    // by name uses the same reader.
    int mFileFormat = -1;
    // Owned, and null whenever no file is open; that null is what makes ImportProcess and
    // GetImportOptions try FileOpen.
    KZelReader* mReader = nullptr;
    KString mEmbeddingExtractionFolder;
    bool mParseForGlobalSettings = false;
    KZelAxisSystem mAxisSystem = KZelAxisSystem::TamoYUp;
    KZelSystemUnit mSystemUnit = KZelSystemUnit::cm;
    // Zero stands for "no frame rate reported", which GetFrameRate turns into false.
    KTime::ETimeMode mTimeMode = static_cast<KTime::ETimeMode>(0);
    bool mParseForStatistics = true;
    KZelStatistics mStatistics;
    KZelIOWorker mWorker;
    // The reader is given this object's address during a read, so it must outlive the reader;
    // Destruct keeps that order by calling Reset before it frees mImpl.
    KZelProgress mProgress;
};

KZelPlug* KZelImporter::SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                         const char*, const char*)
{
    void* block = ZelSdkMalloc(sizeof(KZelImporter));
    return FinishIOCreate(block ? new (block) KZelImporter(manager, name) : nullptr, from);
}

// Either allocation here may come back null; IsComplete tests both, and FinishIOCreate destroys
// the importer if one is missing.
KZelImporter::KZelImporter(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelImporter, KZelIO>(manager, name), mImpl(ZelSdkAllocObject<KZelImporterImpl>()),
      mFile(nullptr), mTakeInfoLoaded(false), mSceneInfo(nullptr), mMajorVersion(0), mMinorVersion(0),
      mRevisionVersion(0), mHeaderInfo(ZelSdkAllocObject<KZelFileHeaderInfo>())
{
}

void KZelImporter::Destruct(bool recursive, bool dependents)
{
    // An importer that failed to allocate its record is destroyed too, and Reset would reach
    // through the null mImpl.
    if (mImpl)
        Reset();
    ZelSdkFreeObject(mHeaderInfo);
    mHeaderInfo = nullptr;
    ReleaseIOSettings();
    ZelSdkFreeObject(mImpl); // waits for a worker still running
    mImpl = nullptr;
    ZelSdkFreeObject(mFile);
    mFile = nullptr;
    KZelIO::Destruct(recursive, dependents);
}

// ---------------------------------------------------------------------------------------
// Opening

bool KZelImporter::Initialize(const char* fileName, int fileFormat, KZelIOSettings* settings)
{
    // Reset empties mFilename, so it has to run before the name is stored, and the name must be in
    // place before FileOpen, which refuses an empty one.
    Reset();
    AdoptIOSettings(settings);
    if (fileFormat < 0)
        fileFormat = DetectReaderFileFormat(fileName);
    mImpl->mFileFormat = fileFormat;
    KZelIO::Initialize(fileName);
    return FileOpen();
}

bool KZelImporter::Initialize(const char* fileName) { return Initialize(fileName, -1); }

bool KZelImporter::Initialize(KFile* stream, int, KZelIOSettings* settings)
{
    Reset();
    AdoptIOSettings(settings);
    mImpl->mFileFormat = 0;
    return FileOpen(stream);
}

KFile* KZelImporter::GetFile() { return mFile; }

bool KZelImporter::FileOpen(KFile* stream)
{
    // Tested before anything is torn down, so a refused call leaves the current reader and its
    // facts as they were.
    if (!stream && mFilename.IsEmpty()) {
        mError.SetLastErrorID(eUninitializedFilename);
        return false;
    }
    KZelImporterImpl& d = *mImpl;
    ResetImpl();
    // Passing the stream already held keeps it alive; a different one, or null for opening by
    // name, frees the old stream. ResetImpl has by then destroyed the reader that used it.
    if (mFile != stream) {
        ZelSdkFreeObject(mFile);
        mFile = stream;
    }
    mTakeInfoLoaded = false;

    // The native readers look into the file to choose among themselves.
    const KZelTextShare share;
    const KZelIOPluginRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
    d.mReader = registry ? registry->CreateReader(*mManager, *this, d.mFileFormat) : nullptr;
    if (!d.mReader) {
        mError.SetLastError(eFileCorrupted, "Corrupted or invalid file.");
        // The stream is freed on failure as well, so a caller must not touch it after handing it
        // over, whatever the result.
        ZelSdkFreeObject(mFile);
        mFile = nullptr;
        return false;
    }
    KZelReader& reader = *d.mReader;
    bool opened;
    if (mFile) {
        // A native reader that looked into the stream to be chosen comes open on it.
        opened = reader.IsFileOpen() || reader.FileOpen(mFile);
    } else {
        // The parse flags reach the reader only here, when opening by name; a stream is opened
        // without them.
        const int flags = (d.mParseForGlobalSettings ? KZelReader::eParseForGlobalSettings : 0) |
                          (d.mParseForStatistics ? KZelReader::eParseForStatistics : 0);
        opened = reader.FileOpen(mFilename.Buffer(), static_cast<KZelReader::EFileOpenSpecialFlags>(flags));
    }
    if (!opened) {
        const int id = reader.GetLastErrorID();
        // A native file refused for its version still tells which version it is.
        if (id == KZelReader::eFileVersionNotSupportedYet && IsZEL())
            reader.GetVersion(mMajorVersion, mMinorVersion, mRevisionVersion);
        // Only ids 0 to 3 pass unchanged. A reader id of 9, for instance, becomes
        // eUnidentifiedError (7) but keeps the reader's text. This must precede FileClose, which
        // destroys the reader that supplies the text.
        mError.SetLastError(id >= eFileCorrupted && id <= eFileNotOpened ? id : eUnidentifiedError,
                            reader.GetLastErrorString());
        FileClose();
        return false;
    }

    // These copies are what the getters answer from, so a query never has to go to the reader
    // while it may be busy.
    reader.GetAxisInfo(&d.mAxisSystem, &d.mSystemUnit);
    reader.GetFrameRate(d.mTimeMode);
    reader.GetStatistics(&d.mStatistics);
    reader.GetVersion(mMajorVersion, mMinorVersion, mRevisionVersion);
    // The progress total is the sum of all statistics counts: items counted 3 and 5 give a total
    // of 8.
    float total = 0.0f;
    for (int i = 0; i < d.mStatistics.GetNbItems(); ++i) {
        KString item;
        int count = 0;
        d.mStatistics.GetItemPair(i, item, count);
        total += static_cast<float>(count);
    }
    d.mProgress.SetTotal(total);
    if (!IsZEL())
        return true;

    // The reader may open a newer file successfully, and it is still refused here. FileClose does
    // not clear the version members, so GetFileVersion can report the refused version afterwards.
    if (mMajorVersion > kLastNativeMajorVersion) {
        KString text("ZEL File version ");
        text += mMajorVersion;
        text += " is not supported in this product";
        mError.SetLastError(eFileVersionNotSupportedYet, text.Buffer());
        FileClose();
        return false;
    }
    KDefaultRenderResolution& resolution = mHeaderInfo->mDefaultRenderResolution;
    resolution.mIsValid = reader.GetDefaultRenderResolution(resolution.mCameraName, resolution.mResolutionMode,
                                                            resolution.mResolutionW, resolution.mResolutionH);
    return true;
}

void KZelImporter::FileClose()
{
    // The reader goes before the stream, because it may still refer to the stream it was opened
    // on.
    ResetImpl();
    ZelSdkFreeObject(mFile);
    mFile = nullptr;
    mTakeInfoLoaded = false;
}

void KZelImporter::Reset()
{
    FileClose();
    ClearTakeInfo();
    DestroySceneInfo();
    mActiveAnimStackName.Empty();
    mFilename.Empty();
    mMessage.Empty();
    mMajorVersion = mMinorVersion = mRevisionVersion = 0;
    if (mHeaderInfo)
        mHeaderInfo->Reset();
}

void KZelImporter::ResetImpl()
{
    KZelImporterImpl& d = *mImpl;
    // The worker may be inside the reader's Read, so destroying the reader before this wait would
    // pull it out from under that thread.
    d.mWorker.Wait();
    ZelSdkFreeObject(d.mReader);
    d.mReader = nullptr;
    d.mAxisSystem = KZelAxisSystem::TamoYUp;
    d.mSystemUnit = KZelSystemUnit::cm;
    d.mTimeMode = static_cast<KTime::ETimeMode>(0);
    d.mStatistics.Reset();
}

// Compares what follows the last dot, ignoring case, with the native reader's extension; a name
// without a dot, or a missing registry, gives false.
bool KZelImporter::IsNativeExtension()
{
    const KZelIOPluginRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
    const char* native = registry ? registry->GetReaderFormatExtension(registry->GetNativeReaderFormat()) : nullptr;
    const int dot = mFilename.ReverseFind('.');
    return native && dot >= 0 && mFilename.Mid(static_cast<size_t>(dot) + 1).CompareNoCase(native) == 0;
}

// ---------------------------------------------------------------------------------------
// Options, takes and scene information

bool KZelImporter::GetImportOptions(EStreamOptionsGeneration mode)
{
    if (!mImpl->mReader && !FileOpen())
        return false;
    if (mImpl->mReader->GetReadOptions(mode == eParseFile)) {
        GetImportOptionsInfo();
        return true;
    }
    // With eDoNotParseFile a refusal by the reader returns false without recording an error.
    if (mode == eParseFile)
        mError.SetLastErrorID(eUnidentifiedError);
    return false;
}

bool KZelImporter::GetImportOptions(KZel* fieldEngine)
{
    if (!fieldEngine) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    // The read goes through a function pointer that may be null; a null pointer and a failed read
    // both end in eUnidentifiedError.
    KZelEmbeddedFormat::ReadOptions read = KZelEmbeddedFormat::sReadOptions;
    if (read && read(*mManager, *this, mImpl->mFileFormat, *fieldEngine))
        return true;
    mError.SetLastErrorID(eUnidentifiedError);
    return false;
}

void KZelImporter::GetImportOptionsInfo()
{
    KZelReader& reader = *mImpl->mReader;
    // The importer owns copies of the takes, because the reader's own list goes away with the
    // reader. Clearing first keeps a repeated call from adding duplicates.
    ClearTakeInfo();
    if (const KArrayTemplate<KZelTakeInfo*>* takes = reader.GetTakeInfo()) {
        for (int i = 0; i < takes->GetCount(); ++i) {
            KZelTakeInfo* copy = (*takes)[i] ? ZelSdkAllocObject<KZelTakeInfo>(*(*takes)[i]) : nullptr;
            // A negative index means the array did not take the copy, so nothing else would free
            // it.
            if (copy && mTakeInfo.Add(copy) < 0)
                ZelSdkFreeObject(copy);
        }
    }
    DestroySceneInfo();
    if (const KZelDocumentInfo* info = reader.GetSceneInfo()) {
        mSceneInfo = KZelDocumentInfo::Create(mManager, "");
        if (mSceneInfo)
            mSceneInfo->Copy(*info);
    }
    mActiveAnimStackName = mIOSettings ? mIOSettings->GetStringProp(kCurrentTakeNamePath, "") : KString();
}

bool KZelImporter::LoadTakeInfo()
{
    if (!IsZEL())
        return false;
    // The flag is set only after success, so a failed gathering is tried again at the next query.
    if (!mTakeInfoLoaded) {
        if (!GetImportOptions(eParseFile))
            return false;
        mTakeInfoLoaded = true;
    }
    return true;
}

int KZelImporter::GetAnimStackCount() { return LoadTakeInfo() ? mTakeInfo.GetCount() : 0; }

// The pointer stays the importer's. It dies at the next gathering, which importing a native file
// also triggers, and at Reset.
KZelTakeInfo* KZelImporter::GetTakeInfo(int index)
{
    return LoadTakeInfo() && index >= 0 && index < mTakeInfo.GetCount() ? mTakeInfo[index] : nullptr;
}

KString KZelImporter::GetActiveAnimStackName() { return LoadTakeInfo() ? mActiveAnimStackName : KString(); }

KZelDocumentInfo* KZelImporter::GetSceneInfo() { return LoadTakeInfo() ? mSceneInfo : nullptr; }

void KZelImporter::ClearTakeInfo()
{
    for (int i = 0; i < mTakeInfo.GetCount(); ++i)
        ZelSdkFreeObject(mTakeInfo[i]);
    mTakeInfo.Clear();
}

void KZelImporter::DestroySceneInfo()
{
    if (mSceneInfo)
        mSceneInfo->Destroy();
    mSceneInfo = nullptr;
}

// ---------------------------------------------------------------------------------------
// Importing

bool KZelImporter::Import(KZelDocument* document, bool nonBlocking)
{
    if (!nonBlocking)
        return ImportProcess(document);
    // The lambda captures nothing; the worker hands the importer and document back to it, and its
    // result is collected later through IsImporting.
    return mImpl->mWorker.Start(*this, document, [](KZelIO& io, KZelDocument* target) {
        return static_cast<KZelImporter&>(io).ImportProcess(target);
    });
}

bool KZelImporter::IsImporting(bool& result) { return mImpl->mWorker.Poll(result); }

bool KZelImporter::ImportProcess(KZelDocument* document)
{
    KZelImporterImpl& d = *mImpl;
    if (!d.mReader && !FileOpen())
        return false;
    KZelReader& reader = *d.mReader;
    reader.SetProgressHandler(&d.mProgress);
    if (!d.mEmbeddingExtractionFolder.IsEmpty())
        reader.SetEmbeddingExtractionFolder(d.mEmbeddingExtractionFolder.Buffer());
    d.mProgress.Reset();
    // The answer is ignored on purpose of control flow: the read goes ahead even if the options
    // cannot be gathered. When they can, this fills the mSceneInfo used below.
    if (IsZEL())
        GetImportOptions(eParseFile);

    const bool result = reader.Read(document);
    KZelDocumentInfo* info = document ? document->GetDocumentInfo() : nullptr;
    if (result && document) {
        if (!info) {
            info = KZelDocumentInfo::Create(mManager, "");
            document->SetDocumentInfo(info);
        }
        if (info && mSceneInfo) {
            // Saved first because Copy may overwrite it; a URL that the read put into the document
            // wins over the one in the gathered scene information.
            const KString embeddedUrl = info->EmbeddedUrl.Get();
            info->Copy(*mSceneInfo);
            if (!embeddedUrl.IsEmpty())
                info->EmbeddedUrl.Set(embeddedUrl);
        }
    }
    // Set after Copy so that the copied information cannot replace it. A document that already has
    // an information object gets the URL even when the read failed.
    if (info)
        info->SrcDocumentUrl.Set(KCleanPath(mFilename.Buffer()));
    reader.GetMessage(mMessage);
    if (!result)
        mError = reader.GetError();
    d.mProgress.Complete("");
    return result;
}

// Only a KZelScene can receive an embedded scene, so a null or plain document fails. The reader's
// message is kept on failure too.
bool KZelImporter::Import(KZelDocument* document, KZel* fieldEngine)
{
    if (!fieldEngine) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    KZelScene* scene = dynamic_cast<KZelScene*>(document);
    KZelEmbeddedFormat::ReadScene read = KZelEmbeddedFormat::sReadScene;
    if (scene && read) {
        KString message;
        const bool result = read(*mManager, *this, mImpl->mFileFormat, *scene, *fieldEngine, message);
        mMessage = message;
        if (result)
            return true;
    }
    mError.SetLastErrorID(eUnidentifiedError);
    return false;
}

// ---------------------------------------------------------------------------------------
// What the open file says

void KZelImporter::GetFileVersion(int& major, int& minor, int& revision)
{
    // Only the answer is mapped: a stored 3.2.1 is reported as 5, 0, 0, while 6.1.0 is reported
    // unchanged.
    if (mMajorVersion >= 1 && mMajorVersion <= 4) {
        major = 5;
        minor = revision = 0;
        return;
    }
    major = mMajorVersion;
    minor = mMinorVersion;
    revision = mRevisionVersion;
}

bool KZelImporter::GetAxisInfo(KZelAxisSystem* axisSystem, KZelSystemUnit* systemUnit)
{
    if (!axisSystem || !systemUnit)
        return false;
    *axisSystem = mImpl->mAxisSystem;
    *systemUnit = mImpl->mSystemUnit;
    return true;
}

bool KZelImporter::GetFrameRate(KTime::ETimeMode& timeMode)
{
    if (mImpl->mTimeMode == 0)
        return false;
    timeMode = mImpl->mTimeMode;
    return true;
}

bool KZelImporter::GetStatistics(KZelStatistics* statistics)
{
    if (!statistics)
        return false;
    *statistics = mImpl->mStatistics;
    return true;
}

bool KZelImporter::GetDefaultRenderResolution(KString& camName, KString& resolutionMode, double& w, double& h)
{
    const KDefaultRenderResolution& resolution = mHeaderInfo->mDefaultRenderResolution;
    // The outputs are left untouched when the file gave no resolution.
    if (resolution.mIsValid) {
        camName = resolution.mCameraName;
        resolutionMode = resolution.mResolutionMode;
        w = resolution.mResolutionW;
        h = resolution.mResolutionH;
    }
    return resolution.mIsValid;
}

KZelFileHeaderInfo* KZelImporter::GetFileHeaderInfo() { return mHeaderInfo; }

int KZelImporter::GetFileFormat() { return mImpl->mFileFormat; }

// Decided by the chosen reader id alone, so it can be true before a file is open or after opening
// failed.
bool KZelImporter::IsZEL()
{
    const KZelIOPluginRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
    return registry && registry->ReaderIsZEL(mImpl->mFileFormat);
}

void KZelImporter::SetEmbeddingExtractionFolder(const char* extractFolder)
{
    // Null becomes empty text, which ImportProcess tests before passing the folder on.
    mImpl->mEmbeddingExtractionFolder = extractFolder ? extractFolder : "";
}

const char* KZelImporter::GetEmbeddingExtractionFolder() { return mImpl->mEmbeddingExtractionFolder.Buffer(); }

void KZelImporter::ParseForGlobalSettings(bool state) { mImpl->mParseForGlobalSettings = state; }

void KZelImporter::ParseForStatistics(bool state) { mImpl->mParseForStatistics = state; }

void KZelImporter::SetProgressCallback(bool (*callback)(float percentage, KString status))
{
    mImpl->mProgress.SetProgressCallback(callback);
}

float KZelImporter::GetProgress(KString& status) { return mImpl->mProgress.GetProgress(status); }

} // namespace zelsdk_2012_0
