// The version-7 writer: the writer object, its options, file creation and closing, and the
// frame of a write (events, scene preparation, the sections in their order, the header and
// the password).

#include "formats/native/kzelwriterzel7.h"

#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "core/kzelprogress.h"
#include "fileio/kzel.h"
#include "fileio/kzelfileheaderinfo.h"
#include "formats/native/kzel7100conversion.h"
#include "formats/native/kzellayerelementkeeper.h"
#include "formats/native/kzelnativegeometry.h"
#include "formats/native/kzelnativewriterframe.h"
#include "formats/native/kzelwriterzel7impl.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzelexporter.h"
#include "io/kzeliosettings.h"
#include "io/kzelwriteundo.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <algorithm>

namespace zelsdk_2012_0 {

namespace {

// Writes one document as a file through an engine that the writer drives record by record.
// FileCreate makes the writer's own engine, Write(document) prepares the scene, runs the main
// write and takes the preparation back, and FileClose keeps or drops the result by the outcome the
// write left behind. The main write resets the object numbers and type definitions, then runs each
// section only while nothing has failed. Writer and implementation share one error object, in
// which an id below zero means no error, and an error found there stops Write(document) before it
// touches the scene.
constexpr char kOptionPrefix[] = "Export|AdvOptGrp|Zel|";
constexpr char kVersion2011[] = "ZEL201100";
constexpr char kVersion2012[] = "ZEL201200";

/// The registry's maker of the version-7 writer, allocated as the exporter frees it.
KZelWriter* MakeWriterZel7(KZelSdkManager& manager, KZelExporter& exporter, int writeMode, int writerId)
{
    return ZelSdkAllocObject<KZelWriterZel7>(manager, exporter, writeMode, writerId);
}

// The slot is filled when the library loads, before any manager can ask for the writer.
[[maybe_unused]] const bool kRegistered = (KZelBuiltInFormats::sWriterZel7 = &MakeWriterZel7, true);

/// Runs the function when the scope ends, however it ends.
template <typename F>
class ScopeExit
{
public:
    explicit ScopeExit(F f) : mF(f) {}
    ~ScopeExit() { mF(); }
    // A copy would run the function a second time when it went out of scope.
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F mF;
};

} // namespace

// ---------------------------------------------------------------------------------------
// The implementation's options and versions

KZelWriterZel7Impl::KZelWriterZel7Impl(KZelSdkManager& manager, KZelExporter& exporter, KZelWriterZel7& writer,
                                       KError& error)
    : mManager(manager), mExporter(exporter), mWriter(writer), mError(error)
{
}

// Only the writer's own engine is freed. mZel is a borrowed pointer that may name the same engine
// or, during a nested write, one that belongs to the caller.
KZelWriterZel7Impl::~KZelWriterZel7Impl() { ZelSdkFreeObject(mOwnZel); }

bool KZelWriterZel7Impl::BoolOption(const char* name, bool fallback) const
{
    // Settings are optional: without them each option takes the fallback its caller passed.
    if (!mIOSettings)
        return fallback;
    return mIOSettings->GetBoolProp((KString(kOptionPrefix) + name).Buffer(), fallback);
}

int KZelWriterZel7Impl::IntOption(const char* path, int fallback) const
{
    // Takes the whole path, unlike BoolOption and StringOption, which put the prefix before the
    // name themselves. A bare "Compress_Level" would be looked up outside the writer's group.
    return mIOSettings ? mIOSettings->GetIntProp(path, fallback) : fallback;
}

KString KZelWriterZel7Impl::StringOption(const char* name, const KString& fallback) const
{
    if (!mIOSettings)
        return fallback;
    return mIOSettings->GetStringProp((KString(kOptionPrefix) + name).Buffer(), fallback);
}

// Answers 0 for a name it doesn't know, which GetFileVersion then treats like the current version.
// "ZEL201100" gives 2011 and so 7100, an empty name gives 2012 and so 7200, and any other name
// gives 0 and also 7200.
int KZelWriterZel7Impl::GetFileVersionYear() const
{
    const KString& version = mWriter.GetFileExportVersion();
    if (version == kVersion2011)
        return 2011;
    // No version asked for is the writer's current one.
    return version.IsEmpty() || version == kVersion2012 ? 2012 : 0;
}

// Worked out afresh from the writer's export version at every call, so that version has to be set
// before FileCreate hands the number to the engine and must not change until the write is over.
int KZelWriterZel7Impl::GetFileVersion() const { return IsVersion7100() ? 7100 : 7200; }

bool KZelWriterZel7Impl::IsVersion7100() const { return GetFileVersionYear() == 2011; }

// ---------------------------------------------------------------------------------------
// Ids and headers

int64_t KZelWriterZel7Impl::GetObjectId(const KZelObject* object)
{
    // Number 0 is kept for no object and for the scene's root node. Numbering therefore starts at
    // 1.
    if (!object || (mScene && object == mScene->GetRootNode()))
        return 0;
    // The next number is offered but used up only if the object is new. The first object asked for
    // gets 1, the second gets 2, and asking for the first again still gives 1, so a record and
    // later mentions of the object agree.
    const auto found = mIds.Emplace(object, mNextId);
    if (found.second)
        ++mNextId;
    return *found.first;
}

// Begins the record and writes its leading fields but does not end it; the caller adds the content
// block and the end. A false answer after the name checks means the referenced object has no entry
// in the reference table, and the record is then already begun.
bool KZelWriterZel7Impl::WriteObjectHeader(KZelObject& object, const char* recordName, const char* subType)
{
    if (!recordName || !subType)
        return false;
    KZel& zel = *mZel;
    zel.FieldWriteBegin(recordName);
    zel.FieldWriteLL(GetObjectId(&object));
    zel.FieldWriteS(object.GetNameWithNameSpacePrefix());
    zel.FieldWriteC(subType);
    if (KZelObject* referenced = object.GetReferenceTo()) {
        const KTypeWriteReferences::Entry* entry = mReferences ? mReferences->Find(referenced) : nullptr;
        if (!entry)
            return false;
        zel.FieldWriteC("ReferenceTo");
        zel.FieldWriteS(entry->mName);
    }
    KZelDocument* document = object.GetDocument();
    // Only an object of another document than the one being written names its document, by a
    // number from the same table as the objects.
    if (document && document != mDocument) {
        zel.FieldWriteC("Doc");
        zel.FieldWriteLL(GetObjectId(document));
    }
    return true;
}

bool KZelWriterZel7Impl::WriteObjectRecord(KZelObject& object, const char* recordName, const char* subType,
                                           KZel7RecordContent content)
{
    // Checked here although the header checks it too, because the header's answer is not looked at
    // below. With a null name no record would be begun, and the block would land in whatever
    // record encloses it.
    if (!recordName || !subType)
        return false;
    // A header without its reference still carries the object: its content follows.
    WriteObjectHeader(object, recordName, subType);
    KZel& zel = *mZel;
    zel.FieldWriteBlockBegin();
    // A null content function stands for the common content alone. The result is held until the
    // block and the record are ended, so a failing content function still leaves the nesting
    // balanced.
    const bool written = (content ? content : &KZel7CommonContentOnly)(*this, object);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return written && zel.GetLastErrorID() < 0;
}

bool KZel7CommonContentOnly(KZelWriterZel7Impl& writer, KZelObject& object) { return writer.WriteObjectCommon(object); }

// ---------------------------------------------------------------------------------------
// The frame

void KZelWriterZel7Impl::TakeEngineError() { KZelWriterErrorFromEngine(mZel, mError); }

// Tells whether the engine holds an error and passes it on to the writer. An error already set is
// kept, so the caller sees the first cause and not a later consequence.
bool KZelWriterZel7Impl::EngineFailed()
{
    if (mZel->GetLastErrorID() < 0)
        return false;
    if (mError.GetLastErrorID() < 0)
        mError.SetLastError(KZelWriter::eOutOfDiskSpace, mZel->GetLastErrorString());
    return true;
}

bool KZelWriterZel7Impl::WriteHeader()
{
    KZel& zel = *mZel;
    bool written = zel.ProjectWrite_BeginFileHeader();
    if (written) {
        KZelFileHeaderInfo info;
        zel.ProjectWrite_BeginExtendedHeader();
        zel.ProjectWrite_WriteExtendedHeader(&info);
        if (KZelDocumentInfo* sceneInfo = mDocument->GetDocumentInfo())
            WriteSceneInfo(sceneInfo);
        zel.ProjectWrite_EndExtendedHeader();
        zel.ProjectWrite_EndFileHeader();
        int major = 0, minor = 0, revision = 0;
        KZel::ProjectConvertVersionNumber(GetFileVersion(), major, minor, revision);
        // The settings go after the file header has been ended, and only for a scene: mScene is
        // null when the document is of another kind.
        if ((minor > 0 || revision > 0) && mScene)
            WriteGlobalSettings(&mScene->GetGlobalSettings());
        written = zel.GetLastErrorID() < 0;
    }
    // A file that FileCreate could not make shows up here, so the engine's own error has to be
    // carried over to the writer.
    if (!written)
        TakeEngineError();
    return written;
}

void KZelWriterZel7Impl::WritePassword()
{
    const KString password = StringOption("Password", KString());
    // The switch counts as on when it is not set, so the password text decides. Without settings
    // that text is empty and nothing is written.
    if (BoolOption("Password_Enable", true) && !password.IsEmpty())
        mZel->WritePassword(password.Buffer());
}

// Writes into the given engine, or into the writer's own when it is null. Once past the null
// check, a failure is carried in a flag instead of returned at once, so that the closing steps and
// the final error handling still run.
bool KZelWriterZel7Impl::MainWrite(KZelDocument* document, KZel* fieldEngine)
{
    if (!document) {
        mError.SetLastErrorID(KZelWriter::eEmbeddedOutOfSpace);
        return false;
    }
    KZelDocument* const callerDocument = mDocument;
    KZelScene* const callerScene = mScene;
    KZel* const own = mZel;
    // Being the first guard declared, it runs last. RestoreMovedObjects therefore still sees this
    // write's engine, document and scene.
    ScopeExit restore([&] {
        mZel = own;
        mDocument = callerDocument;
        mScene = callerScene;
    });
    mDocument = document;
    mScene = KZelCheckedCast<KZelScene>(document);
    if (fieldEngine)
        mZel = fieldEngine;
    bool failed = !mZel;
    if (failed)
        mError.SetLastErrorID(KZelWriter::eFileNotCreated);

    // Every write numbers its objects and counts its types afresh.
    mIds.Clear();
    // Room for every object of the document at once: a large scene's table is then not
    // copied again and again while its objects are numbered.
    mIds.Reserve(static_cast<size_t>(std::max(0, document->GetSrcObjectCount())));
    mNextId = 1;
    mDefinitions.Clear();
    mCancelled = false;
    // While this is set, WriteObjectCommon neither advances the progress nor asks whether the user
    // has cancelled.
    mProgressSuspended = true;

    if (!failed) {
        // Set before the header so that they hold from the first record on. Without settings
        // arrays are compressed, with a minimum size of 1024 and level 1.
        mZel->CompressArrays(BoolOption("Compress_Arrays", true));
        mZel->CompressMinimumSize(IntOption("Export|AdvOptGrp|Zel|Compress_Minsize", 1024));
        mZel->CompressLevel(IntOption("Export|AdvOptGrp|Zel|Compress_Level", 1));
        failed = !WriteHeader();
    }

    const bool collapse = BoolOption("COLLAPSE EXTERNALS", true);
    // Set up before anything is gathered, so a gathering that stops halfway is undone as well. It
    // also runs when the header failed and nothing was moved.
    ScopeExit undoCollapse([&] {
        if (collapse)
            RestoreMovedObjects();
    });
    if (!failed && collapse && !CollapseExternals(document)) {
        mError.SetLastError(KZelWriter::eUnidentifiedError, "External documents could not be gathered");
        failed = true;
    }

    // Declared outside the condition so that it lives until the function returns. It is destroyed
    // before the collapsed externals are put back.
    KZelLayerElementKeeper keeper;
    if (!failed) {
        if (mScene)
            keeper.ConnectMaterialsAndTextures(*mScene);
        document->ConnectVideos();
    }

    if (!failed)
        failed = !WriteDocumentsSection();
    // Each write gets a new table, since WriteObjectHeader looks up references in it and entries
    // from an earlier document would be stale.
    mReferences.reset(new KTypeWriteReferences);
    if (!failed)
        failed = !WriteReferencesSection();
    if (!failed)
        failed = !WriteDefinitionsSection() || EngineFailed();
    // A cancel counts as a failure here, which leaves out the connections and the takes.
    if (!failed)
        failed = !WriteObjectsSection() || EngineFailed() || mCancelled;
    // The engine writes nothing after an error of its own, the password included.
    if (mZel && mZel->GetLastErrorID() < 0)
        WritePassword();
    if (!failed) {
        WriteConnectionsSection();
        failed = EngineFailed();
    }
    if (!failed && mScene && BoolOption("Animation", true)) {
        WriteTakesSection();
        failed = EngineFailed();
    }
    // A caller's engine is left open at this point, because the caller may have more to write into
    // it.
    if (mZel && !fieldEngine)
        mZel->ProjectCloseSection();
    // Comes before the general fallback below, which would otherwise hide the cancel behind an
    // error without text.
    if (mCancelled && mError.GetLastErrorID() < 0)
        mError.SetLastError(KZelWriter::eUnidentifiedError, "Operation canceled");
    if (failed && mError.GetLastErrorID() < 0)
        mError.SetLastErrorID(KZelWriter::eUnidentifiedError);
    // The cancel is tested once more because it can also be set after the objects section, where
    // the flag no longer takes it in.
    return !failed && !mCancelled;
}

// ---------------------------------------------------------------------------------------
// The writer

KZelWriterZel7::KZelWriterZel7(KZelSdkManager& manager, KZelExporter& exporter, int writeMode, int writerId)
    : KZelWriter(manager, writerId), mImpl(ZelSdkAllocObject<KZelWriterZel7Impl>(manager, exporter, *this, mError))
{
    if (mImpl)
        mImpl->mWriteMode = writeMode;
    // Has to follow the creation of the implementation, which keeps its own copy of the pointer
    // for the option look-ups.
    SetIOSettings(exporter.GetIOSettings());
}

KZelWriterZel7::~KZelWriterZel7()
{
    // The file is closed while the implementation still exists, since closing needs its engine and
    // its record of how the write went.
    if (IsFileOpen())
        FileClose();
    ZelSdkFreeObject(mImpl);
}

void KZelWriterZel7::SetIOSettings(KZelIOSettings* settings)
{
    KZelWriter::SetIOSettings(settings);
    // Options are read through this second pointer, so replacing the settings on the base class
    // alone would leave the write using the old ones.
    if (mImpl)
        mImpl->mIOSettings = settings;
}

void KZelWriterZel7::SetProgressHandler(KZelProgress* progress)
{
    if (mImpl)
        mImpl->mProgress = progress;
}

// Open means that the writer has an engine of its own, not that a file could be made on disk.
bool KZelWriterZel7::IsFileOpen() { return mImpl && mImpl->mOwnZel; }

bool KZelWriterZel7::FileCreate(char* fileName)
{
    KZel* zel = mImpl ? KZelWriterEngine(mImpl->mOwnZel, mImpl->mIOSettings) : nullptr;
    if (!zel) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    KZelWriterZel7Impl& d = *mImpl;
    d.mZel = zel;
    // The outcome of an earlier file must not decide whether this one is kept.
    d.mWriteFailed = false;
    d.mWritten = false;
    const KString path = KZelMakeFullPath(KZelGetCurrentDirectory().Buffer(), fileName ? fileName : "");
    zel->Zel7Support(true);
    // The last two arguments split the write mode: 0 gives false and false (ASCII), 1 gives true
    // and false (binary), 2 gives true and true (encrypted binary).
    zel->ProjectCreateEmpty(path.Buffer(), this, d.GetFileVersion(), d.mWriteMode != 0, d.mWriteMode == 2);
    return true;
}

bool KZelWriterZel7::FileClose()
{
    if (!IsFileOpen()) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    KZelWriterZel7Impl& d = *mImpl;
    // Nothing complete was written: the file that was there stays as it was.
    const bool complete = d.mWritten && !d.mWriteFailed;
    const bool closed = KZelCloseWriterFile(d.mOwnZel, complete, mError);
    d.mZel = nullptr;
    // Closing without any write answers true although no new file is kept, a failed write answers
    // false, and after a complete write the answer is that of the close itself.
    return complete ? closed : !d.mWriteFailed;
}

void KZelWriterZel7::GetWriteOptions()
{
    KZelIOSettings* settings = GetIOSettings();
    if (!settings)
        return;
    settings->SetBoolProp("Export|AdvOptGrp|Zel|EMBEDDED", true);
    settings->SetBoolProp("Export|AdvOptGrp|Zel|COLLAPSE EXTERNALS", true);
    settings->SetBoolProp("Export|AdvOptGrp|Zel|Compress_Arrays", true);
    KZelProperty skipped = settings->GetProperty("Export|AdvOptGrp|Zel|Embedded_Skipped_Properties");
    if (!skipped.IsValid())
        return;
    // Emptied first, so that calling this again does not add the same three names once more.
    skipped.DestroyChildren();
    const char* const names[] = {"thumbnail", "DescAbsoluteURL", "DescRelativeURL"};
    for (int i = 0; i < 3; ++i) {
        KString name("#");
        name += i;
        KZelTypedProperty<KString> child(KZelProperty::Create(skipped, DTString, name.Buffer()));
        child.Set(KString(names[i]));
    }
}

bool KZelWriterZel7::Write(KZelDocument* document)
{
    if (!document) {
        mError.SetLastErrorID(eEmbeddedOutOfSpace);
        return false;
    }
    // An error left from FileCreate or an earlier write stops this one before the scene is
    // changed.
    if (!mImpl || mError.GetLastErrorID() >= 0)
        return false;
    KZelWriterZel7Impl& d = *mImpl;
    // Set ahead of the main write because the preparation runs first. The main write puts back the
    // values it found, so they still hold while the preparation is undone.
    d.mDocument = document;
    d.mScene = KZelCheckedCast<KZelScene>(document);
    KZelScene* scene = d.mScene;
    // However the write ends, the scene is given back as it was: the preparation's own steps
    // first, then the rest the write changed.
    std::unique_ptr<KZelWriteUndo> undo;
    // The first function prepares the scene, the second takes that back, and the third is the
    // write itself.
    const bool result = KZelFramedWrite(
        *mManager, *document, mError,
        [&] {
            undo = std::make_unique<KZelWriteUndo>(*mManager);
            KeepSceneForNativeWrite(*undo, *document, false);
            SettleKeylessChannels(*undo, *document, false);
            KZelGiveShapeChannelProperties(*undo, *document);
            if (scene) {
                PreprocessScene(*scene);
                PluginsWriteBegin(*scene);
            }
        },
        [&] {
            // Mirrors the preparation in reverse: the plug-ins were told last and are told first
            // here, and the undo object, made first, goes last.
            if (scene) {
                PluginsWriteEnd(*scene);
                PostprocessScene(*scene);
            }
            undo.reset();
        },
        [&] { return Write(document, nullptr); });
    d.mDocument = nullptr;
    d.mScene = nullptr;
    return result;
}

bool KZelWriterZel7::Write(KZelDocument* document, KZel* fieldEngine)
{
    if (!mImpl) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    KZelWriterZel7Impl& d = *mImpl;
    // Only a write into the writer's own engine bears on what FileClose does; one into a caller's
    // engine leaves the outcome alone.
    const bool own = !fieldEngine && d.mZel && d.mZel == d.mOwnZel;
    const bool result = d.MainWrite(document, fieldEngine);
    if (own) {
        d.mWritten = true;
        // A failure sticks: if one write fails and a later one into the same file succeeds, the
        // file is still dropped at closing.
        d.mWriteFailed = d.mWriteFailed || !result;
    }
    return result;
}

int64_t KZelWriterZel7::GetWriteObjectId(const KZelObject& object)
{
    return mImpl ? mImpl->GetObjectId(&object) : KZelWriter::GetWriteObjectId(object);
}

void KZelWriterZel7::PluginWriteParameters(KZelObject& parameters)
{
    // Relies on the caller having begun a record, as the properties go to wherever the current
    // engine stands.
    if (mImpl && mImpl->mZel)
        mImpl->WriteObjectCommon(parameters);
}

bool KZelWriterZel7::PreprocessScene(KZelScene& scene)
{
    // A conversion still in place means the scene is already converted, so a second call before
    // the undo changes nothing.
    if (mImpl && mImpl->IsVersion7100() && !mImpl->mConversion) {
        mImpl->mConversion.reset(new KZel7100Conversion);
        mImpl->mConversion->Apply(scene);
    }
    return false;
}

bool KZelWriterZel7::PostprocessScene(KZelScene&)
{
    // Goes by the stored conversion and not by the version, so what was converted is undone even
    // if the version name has changed since.
    if (mImpl && mImpl->mConversion) {
        mImpl->mConversion->Undo();
        mImpl->mConversion.reset();
    }
    return false;
}

} // namespace zelsdk_2012_0
