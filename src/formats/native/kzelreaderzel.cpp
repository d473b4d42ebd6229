// The version-5 reader: the reader object, opening and closing, the choice of layout, the
// option query, the main read in its order and the embedded documents.

#include "formats/native/kzelreaderzel.h"

#include "core/kfile.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "fileio/kzelfileheaderinfo.h"
#include "formats/native/kzelnativewriter.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelstreamview.h"
#include "formats/native/kzelzel5characters.h"
#include "formats/native/kzelzel5rigging.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzelembeddedformat.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "io/kzelrenamingstrategybase.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelgloballightsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"
#include "shading/kzelmaterialconverter.h"

#include <exception>

namespace zelsdk_2012_0 {

namespace {

// Opens a version-5 file or stream, reports what it holds and reads it into a scene, alone or as a
// document nested in another file. KZelReaderZel is the outer shell: it checks arguments, turns
// standard exceptions of the option query and the read into errors, and passes the work to
// KZelReaderZelImpl. The implementation owns mOwnZel, the engine of an opened file, and works
// through mZel, which points to that engine or, during an embedded read, to the caller's. A read
// of a file needs a successful FileOpen first; an embedded read needs only the caller's engine.
// Nested documents go through ReadNested, which counts their depth per thread and puts the options
// and the layout flag back afterwards.
constexpr char kOptionPrefix[] = "Import|AdvOptGrp|FileFormat|Zel|";
constexpr char kCacheSizeOption[] = "Import|AdvOptGrp|Cache|CacheSize";
constexpr int kDefaultCacheSize = 8;
/// Embedded documents inside embedded documents: no real file goes deeper, a hostile one
/// must not exhaust the stack.
constexpr int kMaxEmbeddedDepth = 8;

/// How deep the nested readers of this thread are at the moment, and whether one of them
/// refused to go deeper since the outermost read began.
thread_local int tEmbeddedDepth = 0;
thread_local bool tTooDeep = false;

constexpr char kTooDeep[] = "Embedded documents are nested too deep";

KZelReader* MakeReaderZel(KZelSdkManager& manager, KZelImporter& importer, int readerId)
{
    return ZelSdkAllocObject<KZelReaderZel>(manager, importer, readerId);
}

/// The importer's embedded read: a reader of the importer's settings on the caller's engine.
bool ReadEmbeddedScene(KZelSdkManager& manager, KZelImporter& importer, int readerId, KZelScene& scene,
                       KZel& fieldEngine, KString& message)
{
    // This reader opens no file of its own, so its destructor closes nothing and the caller's
    // engine stays as it is. The message has to be fetched before the reader goes out of scope.
    KZelReaderZel reader(manager, importer, readerId);
    const bool result = reader.Read(&scene, &fieldEngine);
    reader.GetMessage(message);
    return result;
}

bool ReadEmbeddedOptions(KZelSdkManager& manager, KZelImporter& importer, int readerId, KZel& fieldEngine)
{
    KZelReaderZel reader(manager, importer, readerId);
    // With parsing allowed, the contents are counted from the fields at the engine's place when a
    // section is open there.
    return reader.GetReadOptions(&fieldEngine, true);
}

// The slots are filled when the library loads, before any manager can ask for the reader.
[[maybe_unused]] const bool kRegistered = (KZelBuiltInFormats::sReaderZel = &MakeReaderZel,
                                           KZelEmbeddedFormat::sReadScene = &ReadEmbeddedScene,
                                           KZelEmbeddedFormat::sReadOptions = &ReadEmbeddedOptions, true);

// Runs a callable when the scope ends, by return or by exception. The callable runs in a
// destructor, so it must not throw, and what it captures by reference must be declared before the
// guard.
template <typename F>
class ScopeExit
{
public:
    explicit ScopeExit(F f) : mF(f) {}
    ~ScopeExit() { mF(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F mF;
};

// The full path of an option of this format: "Texture" gives
// "Import|AdvOptGrp|FileFormat|Zel|Texture".
KString Option(const char* name) { return KString(kOptionPrefix) + name; }

} // namespace

// ---------------------------------------------------------------------------------------
// The implementation's options

KZelReaderZelImpl::KZelReaderZelImpl(KZelSdkManager& manager, KZelImporter& importer, KZelReaderZel& reader,
                                     KError& error)
    : mManager(manager), mImporter(importer), mReader(reader), mError(error)
{
    // Names that differ only in case, such as "Arm" and "arm", are different objects and must not
    // fall together in these sets.
    for (KCharPtrSet* set : {&mModelNames, &mLookAtTargetNames, &mUpVectorTargetNames, &mBackgroundCameras})
        set->SetCaseSensitive(true);
}

// The scene information and the take infos belong to this object, so pointers got from
// GetSceneInfo and GetTakeInfo end with the reader.
KZelReaderZelImpl::~KZelReaderZelImpl()
{
    if (mSceneInfo)
        mSceneInfo->Destroy();
    for (int i = 0; i < mTakeInfos.GetCount(); ++i)
        ZelSdkFreeObject(mTakeInfos[i]);
    mTakeInfos.Clear();
    mObjectMap.Clear();
    ZelSdkFreeObject(mOwnZel);
}

// Without settings the getters answer with the fallback and the setters do nothing, so callers
// need no check of their own.
bool KZelReaderZelImpl::BoolOption(const char* name, bool fallback) const
{
    return mIOSettings ? mIOSettings->GetBoolProp(Option(name).Buffer(), fallback) : fallback;
}

void KZelReaderZelImpl::SetBoolOption(const char* name, bool value)
{
    if (mIOSettings)
        mIOSettings->SetBoolProp(Option(name).Buffer(), value);
}

int KZelReaderZelImpl::IntOption(const char* name, int fallback) const
{
    return mIOSettings ? mIOSettings->GetIntProp(Option(name).Buffer(), fallback) : fallback;
}

void KZelReaderZelImpl::SetIntOption(const char* name, int value)
{
    if (mIOSettings)
        mIOSettings->SetIntProp(Option(name).Buffer(), value);
}

KString KZelReaderZelImpl::StringOption(const char* name, const KString& fallback) const
{
    return mIOSettings ? mIOSettings->GetStringProp(Option(name).Buffer(), fallback) : fallback;
}

void KZelReaderZelImpl::SetStringOption(const char* name, const KString& value)
{
    if (mIOSettings)
        mIOSettings->SetStringProp(Option(name).Buffer(), value);
}

// ---------------------------------------------------------------------------------------
// Opening and the layout

bool KZelReaderZelImpl::Open(const char* path, KFile* stream)
{
    // Cleared before anything can fail, so that a failed opening does not keep the resolution of
    // the file before.
    mReader.mDefaultRenderResolution.Reset();
    // The engine is kept from one opening to the next until FileClose frees it; the cache size
    // option is therefore read only when a new engine is made.
    if (!mOwnZel) {
        mOwnZel = ZelSdkAllocObject<KZel>();
        if (!mOwnZel) {
            mError.SetLastErrorID(KZelReader::eUnidentifiedError);
            return false;
        }
        const int kilobytes = mIOSettings ? mIOSettings->GetIntProp(kCacheSizeOption, kDefaultCacheSize)
                                          : kDefaultCacheSize;
        mOwnZel->CacheSize(kilobytes > 0 ? static_cast<unsigned int>(kilobytes) : 0u);
    }
    // A project still open is closed before the engine takes the next one. The flag falls at once,
    // so that a failure below leaves the reader closed.
    if (mFileOpen)
        mOwnZel->ProjectClose();
    mFileOpen = false;
    mZel = mOwnZel;
    KZelFileHeaderInfo local;
    // A named file fills the importer's header information, when there is one; a stream fills only
    // a local copy and leaves the importer's alone.
    KZelFileHeaderInfo* info = stream ? &local : mImporter.GetFileHeaderInfo();
    if (!info)
        info = &local;
    bool opened = false;
    if (stream) {
        // The view goes with the project: closing the project closes (and frees) nothing of
        // the caller's stream.
        mStreamView.reset(new KStreamView(*stream));
        opened = mOwnZel->ProjectOpen(mStreamView.get(), &mReader, false, false, info);
    } else {
        const KString full = KZelMakeFullPath(KZelGetCurrentDirectory().Buffer(), path ? path : "");
        opened = mOwnZel->ProjectOpen(full.Buffer(), &mReader, false, false, info);
    }
    if (!opened) {
        // Engine ids from eFileCorrupted to eFileNotCreated are passed on by number; any other
        // becomes eUnidentifiedError. The engine's text goes along in both cases.
        const int id = mOwnZel->GetLastErrorID();
        mError.SetLastError(id >= KZel::eFileCorrupted && id <= KZel::eFileNotCreated ? id
                                                                                     : KZelReader::eUnidentifiedError,
                            mOwnZel->GetLastErrorString());
        return false;
    }
    mFileOpen = true;
    mReader.SetDefaultRenderResolution(info->mDefaultRenderResolution);
    return true;
}

// Gives 0.0.0 when no engine is in use, which is the case before an opening and after FileClose.
void KZelReaderZelImpl::Version(int& major, int& minor, int& revision) const
{
    major = minor = revision = 0;
    if (mZel)
        KZel::ProjectConvertVersionNumber(mZel->ProjectGetSectionVersion(0), major, minor, revision);
}

// Decides by file version whether the engine reads in the layout before version 6. Versions below
// 5.8 have it (5.7.3 does), and those from 5.8.1 on do not. 5.8.0 occurs with both layouts, so
// there the contents decide: no "Definitions" field means the older one.
void KZelReaderZelImpl::ChooseLayout()
{
    int major = 0, minor = 0, revision = 0;
    Version(major, minor, revision);
    bool before = major < 5 || (major == 5 && minor < 8);
    if (major == 5 && minor == 8 && revision == 0) {
        // The main section is opened only when no section is open, and closed again only in that
        // case, so a caller already inside a section is not thrown out of it.
        const bool opened = mZel->ProjectGetCurrentSection() < 0 && mZel->ProjectOpenMainSection();
        before = mZel->FieldGetInstanceCount("Definitions") == 0;
        if (opened)
            mZel->ProjectCloseSection();
    }
    mZel->SetIsBeforeVersion6(before);
}

// Tries the cheapest source first: the summary of the file, then, if parsing is allowed, a count
// over its main section. An engine that already stands in a section skips the summary and can only
// be counted. Returns false when the permitted sources give nothing.
bool KZelReaderZelImpl::ReadOptions(KZel* fieldEngine, bool parseFileAsNeeded)
{
    KZel* const own = mZel;
    // mZel may point to the caller's engine for the length of this call only; the guard puts the
    // old pointer back on each way out.
    ScopeExit giveBack([&] { mZel = own; });
    if (fieldEngine) {
        mZel = fieldEngine;
    } else if (!mFileOpen || !mOwnZel) {
        mError.SetLastErrorID(KZelReader::eFileNotOpened);
        return false;
    } else {
        mZel = mOwnZel;
    }
    KZel& zel = *mZel;
    if (zel.ProjectGetCurrentSection() >= 0) {
        // A document embedded in an open file: only its own fields can say what it holds.
        if (!parseFileAsNeeded)
            return false;
        CountContents();
        return true;
    }
    // Reading the summary does not settle the layout, so it is chosen here too, as after the
    // opening of the main section below.
    if (ReadSummary()) {
        ChooseLayout();
        return true;
    }
    if (!parseFileAsNeeded || !zel.ProjectOpenMainSection())
        return false;
    ChooseLayout();
    // Counted in memory: the file read is never written to.
    CountContents();
    zel.ProjectCloseSection();
    return true;
}

// ---------------------------------------------------------------------------------------
// The main read

bool KZelReaderZelImpl::MainRead(KZelScene& scene, KZel* fieldEngine)
{
    // Reads the whole document in a fixed order: definitions, objects, links, then the steps that
    // build on them, takes, and last the conversion of materials and names. The object map and the
    // pending offsets start empty, so that nothing from an earlier read by the same reader can be
    // matched by name.
    mObjectMap.Clear();
    mPendingOffsets.clear();
    if (tEmbeddedDepth == 0)
        tTooDeep = false;
    KZel* const own = mZel;
    // The working state points into the scene and perhaps to a lent engine, neither of which this
    // reader owns. Dropping it on each exit, exceptions included, keeps a later call from using
    // them.
    ScopeExit giveBack([&] {
        mZel = own;
        mScene = nullptr;
        mObjectTypes.clear();
        mPendingOffsets.clear();
        mCurrentObject = nullptr;
        mModelTextures.Clear();
    });
    const bool embedded = fieldEngine != nullptr;
    bool result = true;
    if (embedded) {
        mZel = fieldEngine;
    } else if (!mFileOpen || !mOwnZel) {
        mError.SetLastErrorID(KZelReader::eFileNotOpened);
        result = false;
    } else {
        mZel = mOwnZel;
    }

    if (result) {
        KZel& zel = *mZel;
        // Only a document of the reader's own file is tested for a password; an embedded one is
        // read without a test of its own.
        bool passwordTest = !embedded;
        // No open section means the start of a file: the main section is opened and the layout
        // chosen. In a section that is already open the layout flag stays as the caller set it,
        // and a reader of its own file goes back to the first field, because an earlier call may
        // have moved the position.
        if (zel.ProjectGetCurrentSection() < 0) {
            result = zel.ProjectOpenMainSection();
            if (result)
                ChooseLayout();
            else if (zel.GetLastErrorID() >= 0)
                mError.SetLastError(KZelReader::eFileCorrupted, zel.GetLastErrorString());
            else
                mError.SetLastErrorID(KZelReader::eFileCorrupted);
            passwordTest = result && !embedded;
        } else if (!embedded) {
            zel.FieldReadResetPosition();
        }
        if (passwordTest && !CheckFilePassword(StringOption("Password", KString()))) {
            mError.SetLastErrorID(KZelReader::eWrongPassword);
            result = false;
        }
    }

    // A failed read leaves an empty scene too.
    scene.Clear();
    // These sets hold names of the last scene read and would otherwise mix with those of this one.
    for (KCharPtrSet* set : {&mModelNames, &mLookAtTargetNames, &mUpVectorTargetNames, &mBackgroundCameras})
        set->Clear();
    mObjectTypes.clear();
    mScene = &scene;
    if (!result)
        return false;

    KZel& zel = *mZel;
    // Taken after ChooseLayout has run or the caller has set the flag; the later steps for the
    // newer layout depend on it.
    const bool before = zel.IsBeforeVersion6();
    // A step whose slot is empty counts as done: run then gives true. Most calls ignore the
    // result; only that of the takes goes into the read's result.
    auto run = [this](KZel5ReadStep step) { return !step || step(*this); };

    ReadDefinitions();
    run(KZel5ReadSections::Switcher());
    // The definitions and the switcher step may have moved the field position, and the objects are
    // read from the beginning of the section.
    zel.FieldReadResetPosition();
    result = ReadObjects();
    // The name "Model::Scene" must lead to this scene's root node by the time the links are read.
    // Removing the key first makes room for the root if an object of the file has taken that name.
    if (KZelNode* root = scene.GetRootNode()) {
        mObjectMap.Remove(KString("Model::Scene"));
        mObjectMap.Insert(KString("Model::Scene"), root);
    }
    if (result)
        result = ReadLinks();
    if (!before)
        AdoptProducerCamerasAndSwitcher();
    if (result)
        ConnectBackgroundTextures();
    run(KZel5ReadSections::MergeDuplicates());
    if (BoolOption("Texture", true))
        run(KZel5ReadSections::Media());
    // The step is run only when the option is on and the section holds a "GoboManager" field.
    if (BoolOption("Gobo", true) && zel.FieldGetInstanceCount("GoboManager") > 0)
        run(KZel5ReadSections::Gobos());
    if (BoolOption("Character", true))
        run(KZel5ReadSections::Characters());
    run(KZel5ReadSections::SceneGenericPersistence());
    if (BoolOption("Global_Settings", true))
        ReadGlobalSettings();
    // Only the newer layout goes through these three calls, and in this order: the connections
    // first, then the offsets held back in mPendingOffsets, then the refusal of cycles among
    // character inputs.
    if (!before) {
        run(KZel5ReadSections::Connections());
        KZel5ApplyPendingOffsets(*this);
        KZel5RefuseCharacterInputCycles(*this);
    }
    // This option lies under "Import|IncludeGrp", outside the format's own group, so BoolOption
    // with its prefix cannot reach it. Without settings the animation is read.
    const bool animation = !mIOSettings || mIOSettings->GetBoolProp("Import|IncludeGrp|Animation", true);
    if (animation && mTakeInfos.GetCount() > 0)
        result = run(KZel5ReadSections::Takes());
    if (result) {
        if (!before) {
            scene.BuildMaterialLayersDirectArray();
            scene.BuildTextureLayersDirectArray();
            scene.FixInheritType(scene.GetRootNode());
        }
        KZelMaterialConverter converter(mManager);
        converter.ConnectTexturesToMaterials(scene);
        run(KZel5ReadSections::CameraSwitcherIndices());
        // Decoding changes names in the finished scene, so it comes after the steps that work with
        // the names as the file gives them.
        KZelRenamingStrategyZel5 renaming;
        renaming.DecodeScene(&scene);
    }
    return result;
}

namespace {

/// A nested importer reads the scene from the engine's place, with the pose options off (and,
/// for setLayout, the before-version-6 layout); both come back as they were. error, when
/// given, learns that a document was left out for its depth.
bool ReadNested(KZelSdkManager& manager, KZelIOSettings* settings, KZel& zel, KZelScene& poseScene, KError* error,
                bool setLayout)
{
    // A newer file's reader starts a chain of nested documents here.
    if (tEmbeddedDepth == 0)
        tTooDeep = false;
    // Depths 0 to 7 may go in, so eight nested documents can be open at once and a ninth is
    // refused before an importer is made for it.
    if (tEmbeddedDepth >= kMaxEmbeddedDepth) {
        // The flag carries the refusal outwards: an enclosing call that has an error object
        // reports it at its end, even when its own import succeeded.
        tTooDeep = true;
        if (error)
            error->SetLastError(KZelReader::eFileCorrupted, kTooDeep);
        return false;
    }
    KZelIOSettings* own = nullptr;
    // Settings made here are kept in own and destroyed below; settings passed in stay the caller's
    // and are only changed for a time.
    if (!settings)
        settings = own = KZelIOSettings::Create(&manager, "IOSRoot");
    KZelImporter* importer = settings ? KZelImporter::Create(&manager, "") : nullptr;
    bool read = false;
    if (importer) {
        // The nested reader takes these settings, so the options switched off here reach it.
        importer->SetIOSettings(settings);
        // Lives in the inner block, so that the options are back before the importer and any
        // settings made here are destroyed; its destructor still needs those settings.
        KZelSwitchedOffOptions off(*settings, {"Import", "AdvOptGrp", "FileFormat", "Zel"},
                                   {"Model", "Material", "Texture", "Shape", "Gobo", "Pivot", "Animation",
                                    "Global_Settings"});
        // Read before the flag is changed, since this is the value that Leave gives back.
        const bool before = zel.IsBeforeVersion6();
        if (setLayout)
            zel.SetIsBeforeVersion6(true);
        ++tEmbeddedDepth;
        // Undoes the depth count and the layout flag even when Import throws. A count left too
        // high would refuse later documents on this thread although nothing is nested any more.
        struct Leave
        {
            KZel& mZel;
            bool mBefore;
            bool mSet;
            ~Leave()
            {
                --tEmbeddedDepth;
                if (mSet)
                    mZel.SetIsBeforeVersion6(mBefore);
            }
        } leave{zel, before, setLayout};
        read = importer->Import(&poseScene, &zel);
    }
    // The importer goes before the settings it was given.
    if (importer)
        importer->Destroy();
    if (own)
        own->Destroy();
    // The outermost reader tells that a document was left out for its depth.
    if (tTooDeep && error)
        error->SetLastError(KZelReader::eFileCorrupted, kTooDeep);
    return read;
}

} // namespace

// Sets the layout before version 6 for the time of the read, as KZelWritePoseScene does when it
// writes such a scene. No error object is passed, so a refusal for depth shows here only as false.
bool KZelReadPoseScene(KZelSdkManager& manager, KZelIOSettings* settings, KZel& zel, KZelScene& poseScene)
{
    return ReadNested(manager, settings, zel, poseScene, nullptr, true);
}

bool KZelReaderZelImpl::ReadEmbeddedDocument(KZelScene& poseScene)
{
    // The layout flag stands: a document embedded in a version-6-layout object is in that
    // layout too.
    return mZel && ReadNested(mManager, mIOSettings, *mZel, poseScene, &mError, false);
}

// ---------------------------------------------------------------------------------------
// The reader

KZelReaderZel::KZelReaderZel(KZelSdkManager& manager, KZelImporter& importer, int readerId)
    : KZelReader(manager, readerId), mImpl(ZelSdkAllocObject<KZelReaderZelImpl>(manager, importer, *this, mError))
{
    // Called in the body, when mImpl exists, because the override hands the settings on to it.
    SetIOSettings(importer.GetIOSettings());
}

KZelReaderZel::~KZelReaderZel()
{
    // The file must be closed while mImpl is still there, as FileClose works on its engine.
    if (IsFileOpen())
        FileClose();
    ZelSdkFreeObject(mImpl);
}

void KZelReaderZel::GetVersion(int& major, int& minor, int& revision)
{
    major = minor = revision = 0;
    if (mImpl)
        mImpl->Version(major, minor, revision);
}

bool KZelReaderZel::FileOpen(KFile* stream)
{
    if (!stream) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    if (!mImpl) {
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
    // The stream stays the caller's. It is read through a view held in mStreamView, so it must
    // outlive the open file.
    return mImpl->Open(nullptr, stream);
}

bool KZelReaderZel::FileOpen(char* fileName)
{
    if (!mImpl) {
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
    return mImpl->Open(fileName ? fileName : "", nullptr);
}

// Lets the engine go even when closing fails; afterwards the reader counts as closed, and a second
// call gives eFileNotOpened.
bool KZelReaderZel::FileClose()
{
    if (!mImpl || !mImpl->mOwnZel || !mImpl->mFileOpen) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    KZelReaderZelImpl& d = *mImpl;
    const bool closed = d.mOwnZel->ProjectClose();
    if (!closed) {
        // Id and text are taken now, because the engine that holds them is freed below.
        if (d.mOwnZel->GetLastErrorID() == KZel::eFileNotOpened)
            mError.SetLastErrorID(eFileNotOpened);
        else
            mError.SetLastError(eUnidentifiedError, d.mOwnZel->GetLastErrorString());
    }
    // mZel must not keep pointing to the freed engine. When it points to another one, that is left
    // alone.
    if (d.mZel == d.mOwnZel)
        d.mZel = nullptr;
    ZelSdkFreeObject(d.mOwnZel);
    d.mOwnZel = nullptr;
    // The view goes after the engine, whose project was opened on it.
    d.mStreamView.reset();
    d.mFileOpen = false;
    return closed;
}

bool KZelReaderZel::IsFileOpen() { return mImpl && mImpl->mFileOpen; }

bool KZelReaderZel::GetReadOptions(bool parseFileAsNeeded) { return GetReadOptions(nullptr, parseFileAsNeeded); }

bool KZelReaderZel::GetReadOptions(KZel* fieldEngine, bool parseFileAsNeeded)
{
    if (!mImpl) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    // Standard exceptions end here as eUnidentifiedError and false; mImpl's own guard has restored
    // mZel by then.
    try {
        return mImpl->ReadOptions(fieldEngine, parseFileAsNeeded);
    } catch (const std::exception&) {
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
}

bool KZelReaderZel::Read(KZelDocument* document)
{
    if (!document) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    KZelScene* scene = KZelCheckedCast<KZelScene>(document);
    // The cast gives null for a document that is not a scene, and this reader can fill nothing
    // else.
    if (!scene) {
        mError.SetLastErrorID(eInvalidDocumentHandle);
        return false;
    }
    // The inner Read turns standard exceptions into false, so PluginsReadEnd follows this call
    // after a failed read too.
    PluginsReadBegin(*scene);
    // Numbers are read without the process locale: nothing here switches it.
    const bool result = Read(scene, nullptr);
    PluginsReadEnd(*scene);
    return result;
}

// A null fieldEngine means the file opened by FileOpen; any other engine is read from where it
// stands.
bool KZelReaderZel::Read(KZelScene* scene, KZel* fieldEngine)
{
    if (!mImpl || !scene) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    try {
        return mImpl->MainRead(*scene, fieldEngine);
    } catch (const std::exception&) {
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
}

KZelDocumentInfo* KZelReaderZel::GetSceneInfo() { return mImpl ? mImpl->mSceneInfo : nullptr; }

KArrayTemplate<KZelTakeInfo*>* KZelReaderZel::GetTakeInfo() { return mImpl ? &mImpl->mTakeInfos : nullptr; }

// The implementation keeps its own pointer for its option queries, so both have to change
// together. A null is allowed and makes the options fall back to their defaults.
void KZelReaderZel::SetIOSettings(KZelIOSettings* settings)
{
    KZelReader::SetIOSettings(settings);
    if (mImpl)
        mImpl->mIOSettings = settings;
}

void KZelReaderZel::SetProgressHandler(KZelProgress* progress)
{
    if (mImpl)
        mImpl->mProgress = progress;
}

// The folder is handed to the present engine and not kept here: after FileClose has freed that
// engine, it must be given again for the next file.
void KZelReaderZel::SetEmbeddingExtractionFolder(const char* extractFolder)
{
    // Without an open file there is no engine to tell.
    if (mImpl && mImpl->mFileOpen && mImpl->mOwnZel)
        mImpl->mOwnZel->SetEmbeddingExtractionFolder(extractFolder);
}

} // namespace zelsdk_2012_0
