// The version-6 writer: the writer object, its options, file creation and closing, and the
// frame of a write (events, scene preparation, the sections in their order, the summary).

#include "formats/native/kzelwriterzel6.h"

#include "core/kzelmemoryallocator.h"
#include "core/kzelprogress.h"
#include "fileio/kzel.h"
#include "formats/native/kzel7100conversion.h"
#include "formats/native/kzellayerelementkeeper.h"
#include "formats/native/kzelnativewriterframe.h"
#include "formats/native/kzelwriterzel6impl.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzelexporter.h"
#include "io/kzeliosettings.h"
#include "io/kzelwriteundo.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelnode.h"


namespace zelsdk_2012_0 {

namespace {

// Writes a document in the version-6 layout, into a file of its own or into a lent engine. The
// one-argument Write frames the job: it keeps the scene's state, prepares the scene, calls
// MainWrite through the two-argument overload and undoes the changes. MainWrite emits description,
// references, definitions, objects, password, connections, takes and version-5 settings in that
// order, each step skipped once one has failed. Two flags report to FileClose: mWriteFailed for a
// write that must not replace the old file, mEmbeddingError for a file that could not be embedded,
// which is reported but still leaves a usable result.
constexpr char kOptionPrefix[] = "Export|AdvOptGrp|Zel|";
/// The file version the writer writes.
constexpr int kFileVersion = 6100;
/// The version name that asks for property templates and "Properties70" blocks.
constexpr char kTemplateVersion[] = "ZEL200900v7";

/// The registry's maker of the version-6 writer, allocated as the exporter frees it.
KZelWriter* MakeWriterZel6(KZelSdkManager& manager, KZelExporter& exporter, int writeMode, int writerId)
{
    // Can be null when the allocation fails, and the null is passed on. The write mode is set
    // separately because the constructor does not take it.
    KZelWriterZel6* writer = ZelSdkAllocObject<KZelWriterZel6>(manager, exporter, writerId);
    if (writer)
        writer->SetWriteMode(writeMode);
    return writer;
}

// The slot is filled when the library loads, before any manager can ask for the writer.
[[maybe_unused]] const bool kRegistered = (KZelBuiltInFormats::sWriterZel6 = &MakeWriterZel6, true);

/// Runs the function when the scope ends, however it ends.
template <typename F>
class ScopeExit
{
public:
    // The callable is stored by value, but the lambdas used here capture by reference, so a guard
    // must be declared after whatever its lambda touches. Several guards in one scope run in
    // reverse order of declaration.
    explicit ScopeExit(F f) : mF(f) {}
    ~ScopeExit() { mF(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F mF;
};

struct VersionName
{
    const char* mName;
    int mNumber;
};

// The numbers are compared by size, not just for equality: 2005 and 60 are shorter than the
// six-digit ones, yet still fall below the 200900 limit in PostprocessScene. A new entry must keep
// that order.
const VersionName kVersionNames[] = {
    {"ZEL200508_AM70", 2005}, {"ZEL60_AM60", 60},       {"ZEL200602_AM75", 200602}, {"ZEL200608", 200608},
    {"ZEL200611", 200611},    {"ZEL200900", 200900},    {"ZEL201000", 201000},
};

} // namespace

// ---------------------------------------------------------------------------------------
// The implementation's options and versions

KZelWriterZel6Impl::KZelWriterZel6Impl(KZelSdkManager& manager, KZelExporter& exporter, KZelWriterZel6& writer,
                                       KError& error)
    : mManager(manager), mExporter(exporter), mWriter(writer), mError(error)
{
}

KZelWriterZel6Impl::~KZelWriterZel6Impl()
{
    // The preparation is dropped while the engine and the other members are still alive.
    mPreparation.reset();
    ZelSdkFreeObject(mOwnZel);
}

bool KZelWriterZel6Impl::BoolOption(const char* name, bool fallback) const
{
    if (!mIOSettings)
        return fallback;
    return mIOSettings->GetBoolProp((KString(kOptionPrefix) + name).Buffer(), fallback);
}

void KZelWriterZel6Impl::SetBoolOption(const char* name, bool value)
{
    if (mIOSettings)
        mIOSettings->SetBoolProp((KString(kOptionPrefix) + name).Buffer(), value);
}

KString KZelWriterZel6Impl::StringOption(const char* name, const KString& fallback) const
{
    if (!mIOSettings)
        return fallback;
    return mIOSettings->GetStringProp((KString(kOptionPrefix) + name).Buffer(), fallback);
}

// Takes a complete option path, unlike the bool and string readers above, which add the prefix
// themselves.
int KZelWriterZel6Impl::IntOption(const char* path, int fallback) const
{
    return mIOSettings ? mIOSettings->GetIntProp(path, fallback) : fallback;
}

int KZelWriterZel6Impl::GetExportVersionNumber() const
{
    return KZelWriterZel6::Zel6ExportVersionNumber(mWriter.GetFileExportVersion());
}

// ---------------------------------------------------------------------------------------
// The frame

bool KZelWriterZel6Impl::EngineFailed()
{
    // A negative ID means no error. When there is one, an earlier real error keeps its place; only
    // an empty slot or an embedding failure is overwritten.
    if (!mZel || mZel->GetLastErrorID() < 0)
        return false;
    // A file that could not be embedded gives way to the failure of the write.
    if (mError.GetLastErrorID() < 0 || mEmbeddingError)
        mError.SetLastError(KZelWriter::eOutOfDiskSpace, mZel->GetLastErrorString());
    // From here on the failure is a real one, and FileClose must no longer excuse it.
    mEmbeddingError = false;
    return true;
}

void KZelWriterZel6Impl::EmbeddingFailed(const char* path, bool always)
{
    // An empty path means there was nothing to embed, so it is no failure unless the caller
    // insists.
    if (!always && (!path || !*path))
        return;
    // The first error is kept, and the flag stays as it was, so a real failure is not turned into
    // a mere embedding one.
    if (mError.GetLastErrorID() >= 0)
        return;
    mError.SetLastErrorID(KZelWriter::eUnidentifiedError);
    mEmbeddingError = true;
}

bool KZelWriterZel6Impl::WriteFilePassword()
{
    const KString password = StringOption("Password", KString());
    if (!BoolOption("Password_Enable", true) || password.IsEmpty())
        return false;
    return mZel->WritePassword(password.Buffer());
}

bool KZelWriterZel6Impl::MainWrite(KZelDocument* document, KZel* fieldEngine)
{
    if (!document) {
        mError.SetLastErrorID(KZelWriter::eEmbeddedOutOfSpace);
        return false;
    }
    // Saved because mDocument and mScene describe the write in progress and must be given back at
    // the end. The guard below covers each later return and exceptions too; the engine goes back
    // to the owned one.
    KZelDocument* const callerDocument = mDocument;
    KZelScene* const callerScene = mScene;
    ScopeExit restore([&] {
        mZel = mOwnZel;
        mDocument = callerDocument;
        mScene = callerScene;
        mDefinitions = nullptr;
        mCurrentNode = nullptr;
        mProgressIdle = true;
    });
    mDocument = document;
    mScene = KZelCheckedCast<KZelScene>(document);
    mZel = fieldEngine ? fieldEngine : mOwnZel;
    mCancelled = false;
    mPasswordWritten = false;
    mWriteFailed = false;
    mWrittenTakeInfos.clear();

    // The format cannot nest documents: their objects join the written one for the write.
    mObjectHierarchy.reset(new Zel6TypeObjectHierarchy);
    CollectSubDocumentObjects(document, *mObjectHierarchy, true);
    // Declared after the first guard, so it runs before it: the objects return to their
    // sub-documents while mDocument and mScene still describe this write.
    ScopeExit putBack([&] { RestoreSubDocumentObjects(document, *mObjectHierarchy); });

    bool failed = false;
    if (!mZel) {
        mError.SetLastErrorID(KZelWriter::eFileNotCreated);
        failed = true;
    } else {
        // A file that could not be created holds its engine's error already.
        failed = EngineFailed();
    }

    // Lives outside the branch so that what it holds lasts until the function ends; it is
    // destroyed before the two guards above run.
    KZelLayerElementKeeper keeper;
    if (!failed) {
        if (mScene)
            keeper.ConnectMaterialsAndTextures(*mScene);
        document->ConnectVideos();
    }

    if (!failed)
        failed = !WriteDocumentDescription(document);
    // Made anew even after a failure, so no references from an earlier write remain.
    mWriteReferences.reset(new Zel6TypeWriteReferences);
    if (!failed)
        failed = !WriteReferences(document, *mWriteReferences);
    if (!failed) {
        Zel6TypeDefinition definitions;
        // Points to a local, so it is cleared again at the end of this block, before the local
        // goes away.
        mDefinitions = &definitions;
        // Counting comes before any output of this block: the total scales the progress bar, and
        // the definitions are written ahead of the objects they describe.
        CountObjectTypes(document, definitions);
        if (mProgress)
            mProgress->SetTotal(static_cast<float>(definitions.GetTotalCount()));
        MarkGenericObjectTypes(definitions);
        WriteObjectDefinitions(document, definitions);
        failed = EngineFailed();
        if (!failed) {
            WriteObjects(document, definitions);
            // A cancelled run is treated as a failure here, which skips the password, connections,
            // takes and settings.
            failed = EngineFailed() || mCancelled;
        }
        if (!failed) {
            mPasswordWritten = WriteFilePassword();
            failed = EngineFailed();
        }
        if (!failed) {
            WriteConnections(document);
            failed = EngineFailed();
        }
        mDefinitions = nullptr;
    }
    if (!failed && BoolOption("Animation", true)) {
        if (KZel6SectionWriter takes = KZel6RecordFamilies::Takes()) {
            takes(*this, *document);
            failed = EngineFailed();
        }
    }
    KZel6SectionWriter settings = KZel6RecordFamilies::Version5Block();
    // Needs a scene, a registered writer and the option; a document that is not a scene gets no
    // such block.
    if (!failed && mScene && settings && BoolOption("Global_Settings", true)) {
        KZel& zel = *mZel;
        zel.WriteComments("Version 5 settings");
        zel.WriteComments(KString('-', 66).Buffer());
        zel.WriteComments("");
        zel.FieldWriteBegin("Version5");
        zel.FieldWriteBlockBegin();
        settings(*this, *document);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        failed = EngineFailed();
    }
    // The main section must be closed before the summary is written. A lent engine is left as it
    // is, with its section open for its owner.
    if (mZel && !fieldEngine) {
        mZel->ProjectCloseSection();
        if (mScene)
            WriteSummary(mScene, 0);
    }
    // The cancel message fills an empty error or replaces an embedding failure, while a real error
    // keeps its own text.
    if (mCancelled && (mError.GetLastErrorID() < 0 || mEmbeddingError)) {
        mError.SetLastError(KZelWriter::eUnidentifiedError, "Operation canceled");
        mEmbeddingError = false;
    }
    // The two results differ on purpose: after an embedding failure alone the return value is
    // false, but mWriteFailed stays false, so FileClose can still complete the file.
    mWriteFailed = failed || mCancelled;
    // A file that could not be embedded is told, and the rest of the file stays.
    return !mWriteFailed && !mEmbeddingError;
}

// ---------------------------------------------------------------------------------------
// The writer

KZelWriterZel6::KZelWriterZel6(KZelSdkManager& manager, KZelExporter& exporter, int writerId)
    : KZelWriter(manager, writerId), mImpl(ZelSdkAllocObject<KZelWriterZel6Impl>(manager, exporter, *this, mError))
{
    SetIOSettings(exporter.GetIOSettings());
}

KZelWriterZel6::~KZelWriterZel6()
{
    if (IsFileOpen())
        FileClose();
    ZelSdkFreeObject(mImpl);
}

void KZelWriterZel6::SetWriteMode(int mode)
{
    if (mImpl)
        mImpl->mWriteMode = mode;
}

void KZelWriterZel6::SetIOSettings(KZelIOSettings* settings)
{
    KZelWriter::SetIOSettings(settings);
    if (mImpl)
        mImpl->mIOSettings = settings;
}

void KZelWriterZel6::SetProgressHandler(KZelProgress* progress)
{
    if (mImpl)
        mImpl->mProgress = progress;
}

bool KZelWriterZel6::IsFileOpen() { return mImpl && mImpl->mOwnZel; }

int KZelWriterZel6::Zel6ExportVersionNumber(const KString& versionName)
{
    // The whole name must match: "ZEL200900" gives 200900, while "ZEL200900v7" is not in the table
    // and gives 0.
    for (const VersionName& known : kVersionNames) {
        if (versionName == known.mName)
            return known.mNumber;
    }
    return 0;
}

bool KZelWriterZel6::FileCreate(char* fileName)
{
    KZel* zel = mImpl ? KZelWriterEngine(mImpl->mOwnZel, mImpl->mIOSettings) : nullptr;
    if (!zel) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    KZelWriterZel6Impl& d = *mImpl;
    const bool created = KZelCreateWriterFile(d.mOwnZel, *this, d.mExporter, mError, fileName, kFileVersion, d.mWriteMode);
    // Set whether or not the creation succeeded, so that MainWrite can find the engine's error
    // through EngineFailed.
    d.mZel = d.mOwnZel;
    return created;
}

bool KZelWriterZel6::FileClose()
{
    if (!IsFileOpen()) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    KZelWriterZel6Impl& d = *mImpl;
    // A failed creation or write keeps its error, and the file that was there stays; a file
    // that could not be embedded is no failure of the write.
    const bool complete = mError.GetLastErrorID() < 0 || (!d.mWriteFailed && d.mEmbeddingError);
    // With no error at all the file is complete. With an embedding failure and no failed write it
    // is complete as well; any other error leaves the old file in place.
    const bool closed = KZelCloseWriterFile(d.mOwnZel, complete, mError);
    d.mZel = nullptr;
    return closed;
}

void KZelWriterZel6::GetWriteOptions() {}

bool KZelWriterZel6::Write(KZelDocument* document)
{
    if (!document) {
        mError.SetLastErrorID(eEmbeddedOutOfSpace);
        return false;
    }
    if (!mImpl) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    KZelWriterZel6Impl& d = *mImpl;
    KZelScene* scene = KZelCheckedCast<KZelScene>(document);
    // Both flags follow the version name on each write, so a setting from an earlier write does
    // not carry over.
    d.mWritePropertyTemplates = d.mWriteProperties70 = mFileVersion == kTemplateVersion;
    // However the write ends, the scene is given back as it was: the preparation's own steps
    // first, then the rest the write changed.
    std::unique_ptr<KZelWriteUndo> undo;
    // The undo object is declared outside because the first lambda creates it and the second one
    // releases it.
    return KZelFramedWrite(
        *mManager, *document, mError,
        [&] {
            undo = std::make_unique<KZelWriteUndo>(*mManager);
            KeepSceneForNativeWrite(*undo, *document, d.GetExportVersionNumber() != 0);
            // Comes after the scene's state was kept and before the preparation and the plugins
            // see the document.
            SettleKeylessChannels(*undo, *document, true);
            if (scene) {
                PreprocessScene(*scene);
                PluginsWriteBegin(*scene);
            }
        },
        [&] {
            // The reverse of the opening steps: plugins finish, the preparation is restored, and
            // the general undo goes last. A document that is not a scene has just the undo.
            if (scene) {
                PluginsWriteEnd(*scene);
                PostprocessScene(*scene);
            }
            undo.reset();
        },
        [&] { return Write(document, nullptr); });
}

// Does none of the framing above, so a caller that lends an engine gets the document written as it
// stands.
bool KZelWriterZel6::Write(KZelDocument* document, KZel* fieldEngine)
{
    if (!mImpl) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    return mImpl->MainWrite(document, fieldEngine);
}

void KZelWriterZel6::PluginWriteParameters(KZelObject& parameters)
{
    // Without an engine in use there is nowhere to write, and the call does nothing.
    if (mImpl && mImpl->mZel)
        mImpl->WriteObjectProperties(parameters);
}

bool KZelWriterZel6::PreprocessScene(KZelScene& scene)
{
    // A preparation already in place is kept: preparing again would take the changed scene for the
    // original one.
    if (mImpl && !mImpl->mPreparation)
        mImpl->PrepareScene(scene);
    return true;
}

bool KZelWriterZel6::PostprocessScene(KZelScene&)
{
    if (mImpl)
        mImpl->RestoreScene();
    // True for versions below 200900: 200611 gives true, 201000 false, and an unknown or empty
    // name counts as 0 and gives true.
    return Zel6ExportVersionNumber(mFileVersion) < 200900;
}

bool KZelWriterZel6::WritePoseScene(KZelCharacterPose& pose)
{
    if (!mImpl || !mImpl->mZel)
        return false;
    KZelNode* root = pose.GetRootNode();
    // The pose is written through the scene of its root node; a pose without a root, or a root
    // outside a scene, gives false and writes nothing.
    KZelScene* poseScene = root ? root->GetScene() : nullptr;
    return poseScene && KZelWritePoseScene(*mManager, mImpl->mIOSettings, *mImpl->mZel, *poseScene);
}

} // namespace zelsdk_2012_0
