/*
 * Takes an export from a file name to a closed file by driving a writer that the plugin registry
 * makes for the chosen format. Initialize comes first, as it sets the name and format that
 * FileCreate and CreateWriter use. ExportProcess then does the whole job, on the calling thread or
 * through the worker, and copies the writer's error and message into the exporter before the
 * writer is destroyed. Writer, worker and progress are shared through mImpl. Exporting into an
 * open field engine bypasses the held writer and calls the embedded-format slot instead.
 */
#include "io/kzelexporter.h"

#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "core/kzelprogress.h"
#include "fileio/kzelfileheaderinfo.h"
#include "io/kzelembeddedformat.h"
#include "io/kzelioworker.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzelwriter.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"

#include <cmath>

namespace zelsdk_2012_0 {

namespace {

// Resampling rates at or below this are no rate at all.
constexpr double kNegligibleRate = 1e-10;

} // namespace

/// The exporter's writer and worker.
struct KZelExporterImpl
{
    // Negative until Initialize stores the given or detected id.
    int mFileFormat = -1;
    KZelWriter* mWriter = nullptr;
    KZelIOWorker mWorker;
    KZelProgress mProgress;
};

KZelPlug* KZelExporter::SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                         const char*, const char*)
{
    void* block = ZelSdkMalloc(sizeof(KZelExporter));
    return FinishIOCreate(block ? new (block) KZelExporter(manager, name) : nullptr, from);
}

KZelExporter::KZelExporter(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelExporter, KZelIO>(manager, name), mImpl(ZelSdkAllocObject<KZelExporterImpl>()),
      mResamplingRate(0.0), mRenamingMode(KZelSceneRenamer::eRenamingMode0),
      mHeaderInfo(ZelSdkAllocObject<KZelFileHeaderInfo>())
{
}

// Reset runs first because it works on both mImpl and mHeaderInfo. mImpl is null when its
// allocation failed, and then there is no writer to close.
void KZelExporter::Destruct(bool recursive, bool dependents)
{
    if (mImpl)
        Reset();
    ReleaseIOSettings();
    ZelSdkFreeObject(mImpl); // waits for a worker still running
    mImpl = nullptr;
    ZelSdkFreeObject(mHeaderInfo);
    mHeaderInfo = nullptr;
    KZelIO::Destruct(recursive, dependents);
}

bool KZelExporter::Initialize(const char* fileName, int fileFormat, KZelIOSettings* settings)
{
    // A writer made for the previous format must not survive, since FileCreate reuses whatever
    // writer is held.
    Reset();
    AdoptIOSettings(settings);
    if (fileFormat < 0)
        fileFormat = DetectWriterFileFormat(fileName);
    mImpl->mFileFormat = fileFormat;
    return KZelIO::Initialize(fileName);
}

bool KZelExporter::Initialize(const char* fileName) { return Initialize(fileName, -1); }

// ---------------------------------------------------------------------------------------
// The writer

bool KZelExporter::CreateWriter()
{
    const KZelIOPluginRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
    // Overwrites mWriter without freeing it, so callers first check that none is held.
    mImpl->mWriter = registry ? registry->CreateWriter(*mManager, *this, mImpl->mFileFormat) : nullptr;
    return mImpl->mWriter != nullptr;
}

void KZelExporter::PassWriteSettings()
{
    KZelWriter& writer = *mImpl->mWriter;
    writer.SetRenamingMode(mRenamingMode);
    // The magnitude counts, not the sign: -0.5 is handed on, while 0.0, the initial value, leaves
    // the writer's own rate alone.
    if (std::fabs(mResamplingRate) > kNegligibleRate)
        writer.SetResamplingRate(mResamplingRate);
}

bool KZelExporter::FileCreate()
{
    if (mFilename.IsEmpty()) {
        mError.SetLastErrorID(eUninitializedFilename);
        return false;
    }
    if (!mImpl->mWriter && !CreateWriter())
        return false;
    KZelWriter& writer = *mImpl->mWriter;
    writer.SetFileExportVersion(mExportVersion);
    if (writer.FileCreate(mFilename.Buffer()))
        return true;
    const int id = writer.GetLastErrorID();
    // Two writer ids have a counterpart here; the rest become eUnidentifiedError, with the
    // writer's text kept. The error must be read before FileClose destroys the writer.
    const int mapped = id == KZelWriter::eFileCorrupted   ? eFileCorrupted
                       : id == KZelWriter::eFileNotCreated ? eFileNotCreated
                                                           : eUnidentifiedError;
    mError.SetLastError(mapped, writer.GetLastErrorString());
    FileClose();
    return false;
}

void KZelExporter::FileClose()
{
    // A non-blocking export still uses the writer, so the wait has to come before the free.
    mImpl->mWorker.Wait();
    ZelSdkFreeObject(mImpl->mWriter);
    mImpl->mWriter = nullptr;
}

void KZelExporter::Reset()
{
    FileClose();
    mMessage.Empty();
    if (mHeaderInfo)
        mHeaderInfo->mDefaultRenderResolution.Reset();
}

bool KZelExporter::GetExportOptions()
{
    if (!mImpl->mWriter && !CreateWriter()) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    // The writer stays held, so the next export reuses it unless a Reset, which Initialize also
    // performs, drops it first.
    mImpl->mWriter->GetWriteOptions();
    return true;
}

bool KZelExporter::GetExportOptions(KZel* fieldEngine)
{
    if (fieldEngine)
        return true;
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

bool KZelExporter::SetFileExportVersion(KString version, KZelSceneRenamer::ERenamingMode renamingMode)
{
    // Kept even when a held writer takes it now, because FileCreate hands the version to the
    // writer again.
    mExportVersion = version;
    mRenamingMode = renamingMode;
    if (!mImpl->mWriter)
        return true;
    PassWriteSettings();
    return mImpl->mWriter->SetFileExportVersion(version);
}

void KZelExporter::SetResamplingRate(double resamplingRate) { mResamplingRate = resamplingRate; }

// ---------------------------------------------------------------------------------------
// Exporting

bool KZelExporter::Export(KZelDocument* document, bool nonBlocking)
{
    // Cleared before the worker starts, so that polling does not pick up the previous export's
    // progress.
    mImpl->mProgress.Reset();
    if (!nonBlocking)
        return ExportProcess(document);
    // The worker passes the exporter back as a KZelIO; the cast down holds because Start was given
    // this object.
    return mImpl->mWorker.Start(*this, document, [](KZelIO& io, KZelDocument* source) {
        return static_cast<KZelExporter&>(io).ExportProcess(source);
    });
}

bool KZelExporter::IsExporting(bool& result) { return mImpl->mWorker.Poll(result); }

bool KZelExporter::ExportProcess(KZelDocument* document)
{
    KZelExporterImpl& d = *mImpl;
    bool result = false;
    if (!document) {
        // Nothing to write: the file, and any file of that name, stays untouched.
        if (!d.mWriter && !CreateWriter()) {
            mError.SetLastErrorID(eFileNotCreated);
            return false;
        }
        // The writer is needed here only for its error record, whose id is then set to the
        // invalid-document one.
        mError = d.mWriter->GetError();
        mError.SetLastErrorID(KZelWriter::eInvalidDocumentHandle);
    } else {
        if (!FileCreate()) {
            mError.SetLastErrorID(eFileNotCreated);
            return false;
        }
        // mProgress lives in mImpl and so outlives the writer, which FileClose destroys below.
        d.mWriter->SetProgressHandler(&d.mProgress);
        PassWriteSettings();
        // Set before the write, so the document already carries its new location while it is
        // written. A failed write does not restore the old URLs.
        if (KZelDocumentInfo* info = document->GetDocumentInfo()) {
            const KString url = KCleanPath(mFilename.Buffer());
            info->SrcDocumentUrl.Set(url);
            info->Url.Set(url);
        }
        result = d.mWriter->Write(document);
        // Some writers complete the file only as they close it: a file that cannot be
        // completed there is a failed write, not one left for the destructor to drop.
        if (!d.mWriter->FileClose())
            result = false;
        if (!result)
            mError = d.mWriter->GetError();
    }
    // Like the error above, the message has to be fetched while the writer still exists.
    d.mWriter->GetMessage(mMessage);
    FileClose();
    d.mProgress.Complete("");
    return result;
}

bool KZelExporter::Export(KZelDocument* document, KZel* fieldEngine)
{
    if (!fieldEngine) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    KZelEmbeddedFormat::WriteDocument write = KZelEmbeddedFormat::sWriteDocument;
    KString message;
    // An empty slot short-circuits to false and leaves the message empty; it then gets the same
    // eOutOfDiskSpace id as any other failure.
    const bool result = write && write(*mManager, *this, mImpl->mFileFormat, document, *fieldEngine, message);
    mMessage = message;
    if (!result)
        mError.SetLastErrorID(eOutOfDiskSpace);
    return result;
}

// ---------------------------------------------------------------------------------------
// Settings and queries

const char* const* KZelExporter::GetCurrentWritableVersions()
{
    const KZelIOPluginRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
    return registry ? registry->GetWritableVersions(mImpl->mFileFormat) : nullptr;
}

void KZelExporter::SetDefaultRenderResolution(KString camName, KString resolutionMode, double w, double h)
{
    // Written as !(x > 0.0) so that NaN is refused along with zero and negative sizes. A refused
    // call keeps the resolution set earlier.
    if (resolutionMode.IsEmpty() || !(w > 0.0) || !(h > 0.0))
        return;
    KDefaultRenderResolution& resolution = mHeaderInfo->mDefaultRenderResolution;
    resolution.mCameraName = camName;
    resolution.mResolutionMode = resolutionMode;
    resolution.mResolutionW = w;
    resolution.mResolutionH = h;
    resolution.mIsValid = true;
}

KZelFileHeaderInfo* KZelExporter::GetFileHeaderInfo() { return mHeaderInfo; }

int KZelExporter::GetFileFormat() { return mImpl->mFileFormat; }

bool KZelExporter::IsZEL()
{
    const KZelIOPluginRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
    return registry && registry->WriterIsZEL(mImpl->mFileFormat);
}

void KZelExporter::SetProgressCallback(bool (*callback)(float percentage, KString status))
{
    mImpl->mProgress.SetProgressCallback(callback);
}

float KZelExporter::GetProgress(KString& status) { return mImpl->mProgress.GetProgress(status); }

} // namespace zelsdk_2012_0
