// The version-7 reader: the reader object, opening and closing the file, the queries before
// the read, the option scan, and the frame of the main read (events, sections in their
// order, the steps after the objects).

#include "formats/native/kzelreaderzel7.h"

#include "animation/kzelanimcurvenode.h"
#include "core/kfile.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "core/kzelprogress.h"
#include "fileio/kzel.h"
#include "formats/native/kzelcharactersections.h"
#include "formats/native/kzelnativegeometry.h"
#include "formats/native/kzelnativereader.h"
#include "formats/native/kzelnativereaderframe.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "formats/native/kzelstreamview.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "io/kzelstatistics.h"
#include "manager/kzelpluginevents.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelgloballightsettings.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelobjectwatch.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// What the reader hands to its implementation as the other native version does.
typedef KZelNativeReaderFrame<KZelReaderZel7Impl> ReaderFrame;

// Goes in front of the short names given to BoolOption and the three setters. StringOption and
// IntOption take a whole path instead, so a caller that wants a string from this group, such as
// the password, has to join the prefix itself.
constexpr char kOptionPrefix[] = "Import|AdvOptGrp|FileFormat|Zel|";
constexpr char kCacheSizeOption[] = "Import|AdvOptGrp|Cache|CacheSize";
constexpr char kMediaFolderOption[] = "Import|IncludeGrp|EmbedTexture|EmbededMediaFolder";
/// Kilobytes of the engine's cache when the option is missing.
constexpr int kDefaultCacheSize = 8;
/// Beyond the file's own size, what a read may make up for payloads and images that fall
/// short of the size they announce.
constexpr int64_t kZeroFillBeyondFile = 1 << 20;

/// The registry's maker of the version-7 reader, allocated as the importer frees it.
KZelReader* MakeReaderZel7(KZelSdkManager& manager, KZelImporter& importer, int readerId)
{
    return ZelSdkAllocObject<KZelReaderZel7>(manager, importer, readerId);
}

// The slot is filled when the library loads, before any manager can ask for the reader.
[[maybe_unused]] const bool kRegistered = (KZelBuiltInFormats::sReaderZel7 = &MakeReaderZel7, true);

/// Runs the function when the scope ends, however it ends.
template <typename F>
class ScopeExit
{
public:
    // Keeps its own copy of the function. Copying the guard is ruled out because a second guard
    // would run the same cleanup twice.
    explicit ScopeExit(F f) : mF(f) {}
    ~ScopeExit() { mF(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F mF;
};

} // namespace

// ---------------------------------------------------------------------------------------
// The implementation's options

KZelReaderZel7Impl::KZelReaderZel7Impl(KZelSdkManager& manager, KZelImporter& importer, KZelReaderZel7& reader,
                                       KError& error)
    : mManager(manager), mImporter(importer), mReader(reader), mError(error)
{
}

// The scene infos are destroyed here only while the reader still owns them: MainRead hands the
// header's one to the document and nulls the member. The engine goes before the stream view
// because it reads through that view.
KZelReaderZel7Impl::~KZelReaderZel7Impl()
{
    mTemplates.Clear();
    ClearTakeInfos();
    ZelSdkFreeObject(mStatistics);
    if (mTempGlobalSettings)
        mTempGlobalSettings->Destroy();
    if (mSceneInfo)
        mSceneInfo->Destroy();
    if (mHeaderSceneInfo)
        mHeaderSceneInfo->Destroy();
    ZelSdkFreeObject(mOwnZel);
    ZelSdkFreeObject(mStreamView);
}

// Without settings the fallback is the answer, so a reader with no settings object behaves as if
// each option were at its default.
bool KZelReaderZel7Impl::BoolOption(const char* name, bool fallback) const
{
    return mIOSettings ? mIOSettings->GetBoolProp((KString(kOptionPrefix) + name).Buffer(), fallback) : fallback;
}

KString KZelReaderZel7Impl::StringOption(const char* path, const KString& fallback) const
{
    return mIOSettings ? mIOSettings->GetStringProp(path, fallback) : fallback;
}

int KZelReaderZel7Impl::IntOption(const char* path, int fallback) const
{
    return mIOSettings ? mIOSettings->GetIntProp(path, fallback) : fallback;
}

// A value set while there are no settings is dropped silently; the scan's results reach a caller
// only through the settings object.
void KZelReaderZel7Impl::SetBoolOption(const char* name, bool value)
{
    if (mIOSettings)
        mIOSettings->SetBoolProp((KString(kOptionPrefix) + name).Buffer(), value);
}

void KZelReaderZel7Impl::SetIntOption(const char* name, int value)
{
    if (mIOSettings)
        mIOSettings->SetIntProp((KString(kOptionPrefix) + name).Buffer(), value);
}

void KZelReaderZel7Impl::SetStringOption(const char* name, const KString& value)
{
    if (mIOSettings)
        mIOSettings->SetStringProp((KString(kOptionPrefix) + name).Buffer(), value);
}

// ---------------------------------------------------------------------------------------
// Opening and closing

bool KZelReaderZel7Impl::Open(const char* path, KFile* stream)
{
    // The engine is made at the first open and used again by later ones until Close frees it. The
    // cache size is therefore read from the options only when an engine is made, not at each open.
    if (!mOwnZel) {
        mOwnZel = ZelSdkAllocObject<KZel>();
        if (!mOwnZel) {
            mError.SetLastErrorID(KZelReader::eUnidentifiedError);
            return false;
        }
        // Zero and negative sizes become 0. Casting a negative number directly would wrap round to
        // a huge unsigned size.
        const int kilobytes = IntOption(kCacheSizeOption, kDefaultCacheSize);
        mOwnZel->CacheSize(kilobytes > 0 ? static_cast<unsigned int>(kilobytes) : 0u);
    }
    // Stays false until the engine has really opened the file, so a failed second open leaves the
    // reader closed even though mOwnZel still exists.
    mOpen = false;
    mZel = mOwnZel;
    mReader.mDefaultRenderResolution.Reset();
    mOwnZel->Zel7Support(true);
    KZel7FileHeaderInfo info(*this);
    KStreamView* view = nullptr;
    bool opened = false;
    // A stream wins over a path. The new view is kept in a local for now because the engine may
    // still hold the view of the previous open until ProjectOpen has returned.
    if (stream) {
        view = ZelSdkAllocObject<KStreamView>(*stream);
        opened = view && mOwnZel->ProjectOpen(view, &mReader, false, false, &info);
    } else {
        // A relative path is resolved against the current directory, and a null path counts as an
        // empty one.
        const KString full = KZelMakeFullPath(KZelGetCurrentDirectory().Buffer(), path ? path : "");
        opened = mOwnZel->ProjectOpen(full.Buffer(), &mReader, false, false, &info);
    }
    // The engine is done with the stream it read before.
    ZelSdkFreeObject(mStreamView);
    // The view is kept even when the open failed, since the engine may still refer to it. The next
    // Open, Close or the destructor frees it.
    mStreamView = view;
    if (!opened) {
        const int id = mOwnZel->GetLastErrorID();
        // Engine errors pass through unchanged only inside this range of ids. Anything else
        // becomes eUnidentifiedError, with the engine's text kept either way.
        mError.SetLastError(id >= KZel::eFileCorrupted && id <= KZel::eFileNotCreated ? id
                                                                                     : KZelReader::eUnidentifiedError,
                            mOwnZel->GetLastErrorString());
        return false;
    }
    mOpen = true;
    if (mHeaderSceneInfo)
        mHeaderSceneInfo->Destroy();
    mHeaderSceneInfo = info.TakeSceneInfo();
    // The importer takes the file's resolution from the reader, over the header's copy below.
    mReader.SetDefaultRenderResolution(info.mDefaultRenderResolution);
    // Both pre-reads work through mZel, which was set above, and run only after a successful open.
    if (mParseGlobalSettings)
        PreReadGlobalSettings();
    if (mParseStatistics)
        ReadDefinitionStatistics();
    // The importer may have no header info, in which case these values are simply not passed on.
    if (KZelFileHeaderInfo* header = mImporter.GetFileHeaderInfo()) {
        header->mDefaultRenderResolution = info.mDefaultRenderResolution;
        header->mCreationTimeStampPresent = info.mCreationTimeStampPresent;
        header->mCreationTimeStamp = info.mCreationTimeStamp;
        header->mCreator = info.mCreator;
        header->mFileVersion = info.mFileVersion;
    }
    return true;
}

bool KZelReaderZel7Impl::Close()
{
    if (!mOwnZel || !mOpen) {
        mError.SetLastErrorID(KZelReader::eFileNotOpened);
        return false;
    }
    // A failed close is reported, but everything is still torn down below. A second call then
    // finds no engine and gives eFileNotOpened.
    const bool closed = mOwnZel->ProjectClose();
    if (!closed) {
        if (mOwnZel->GetLastErrorID() == KZel::eFileNotOpened)
            mError.SetLastErrorID(KZelReader::eFileNotOpened);
        else
            mError.SetLastError(KZelReader::eUnidentifiedError, mOwnZel->GetLastErrorString());
    }
    // mZel is usually just another pointer to the engine about to be freed, and
    // PluginReadParameters tests it before use, so it must not be left dangling. A pointer to some
    // other engine is left alone.
    if (mZel == mOwnZel)
        mZel = nullptr;
    ZelSdkFreeObject(mOwnZel);
    mOwnZel = nullptr;
    ZelSdkFreeObject(mStreamView);
    mStreamView = nullptr;
    mOpen = false;
    return closed;
}

void KZelReaderZel7Impl::ReadGlobalSettingsBlock(KZelGlobalSettings& settings)
{
    mZel->FieldReadI("Version", 1000);
    ReadObjectProperties(&settings);
}

// Made on first demand and kept until the reader is destroyed. The pre-read fills it, and
// GetAxisInfo and GetFrameRate answer from it, so without a pre-read they report the values of a
// newly created settings object.
KZelGlobalSettings* KZelReaderZel7Impl::TempGlobalSettings()
{
    if (!mTempGlobalSettings)
        mTempGlobalSettings = KZelGlobalSettings::Create(&mManager, "TempGlobalSettings");
    return mTempGlobalSettings;
}

void KZelReaderZel7Impl::PreReadGlobalSettings()
{
    KZel& zel = *mZel;
    if (!zel.ProjectOpenMainSection())
        return;
    int major = 0, minor = 0, revision = 0;
    KZel::ProjectConvertVersionNumber(zel.ProjectGetSectionVersion(0), major, minor, revision);
    // Files of version 7.0 keep their settings among the objects.
    bool inObjects = false;
    bool found = true;
    // Only the minor number decides. Version 7.0 gives minor 0, so GlobalSettings is looked for
    // inside Objects; 7.1 gives minor 1 and it is looked for at the top level of the section.
    if (minor == 0) {
        found = zel.FieldReadBegin("Objects");
        inObjects = found && zel.FieldReadBlockBegin();
        // The field was opened but has no block, so it is closed at once. inObjects stays false,
        // which keeps the closing code below from ending it a second time.
        if (found && !inObjects)
            zel.FieldReadEnd();
        found = inObjects;
    }
    if (found && zel.FieldReadBegin("GlobalSettings")) {
        KZelGlobalSettings* settings = TempGlobalSettings();
        if (settings && zel.FieldReadBlockBegin()) {
            ReadGlobalSettingsBlock(*settings);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    // Closes what was opened above, innermost first, whether or not GlobalSettings was found
    // inside.
    if (inObjects) {
        zel.FieldReadBlockEnd();
        zel.FieldReadEnd();
    }
    zel.FieldReadResetPosition();
    zel.ProjectCloseSection();
}

// ---------------------------------------------------------------------------------------
// The option scan

bool KZelReaderZel7Impl::OptionScan(KZel* engine, bool parseFileAsNeeded)
{
    // An engine passed in wins; the reader's own engine counts only while a file is open.
    KZel* zel = engine ? engine : (mOpen ? mOwnZel : nullptr);
    if (!zel) {
        mError.SetLastErrorID(KZelReader::eFileNotOpened);
        return false;
    }
    if (mHeaderSceneInfo) {
        // A copy is made because the original is kept for MainRead, which gives it away to the
        // document. GetSceneInfo can then still return the copy after the read. Clone returns a
        // plain object, so one of the wrong type is destroyed.
        KZelObject* copy = mHeaderSceneInfo->Clone(KZelObject::eZelCloneCopy, nullptr);
        if (KZelDocumentInfo* info = KZelCheckedCast<KZelDocumentInfo>(copy)) {
            if (mSceneInfo)
                mSceneInfo->Destroy();
            mSceneInfo = info;
        } else if (copy) {
            copy->Destroy();
        }
    }
    // ReadTakeInfo takes no engine argument and works on the reader's state, so mZel is switched
    // to the scanned engine and put back before returning.
    KZel* const held = mZel;
    mZel = zel;
    const auto scan = [&] {
        zel->FieldReadResetPosition();
        SetBoolOption("Password_Enable", zel->IsPasswordProtected());
        const int models = zel->FieldGetInstanceCount("Model");
        SetIntOption("Model_Count", models);
        for (int i = 0; i < models; ++i) {
            if (!zel->FieldReadBegin("Model", i))
                break;
            // The text is copied before the field is ended, since the pointer belongs to the
            // engine.
            const std::string name(zel->FieldReadS());
            zel->FieldReadEnd();
            const size_t colon = name.rfind(':');
            // Only the part after the last colon is compared, and it must match entirely. In
            // "Model::~zelexport~" the last colon is at index 6, so the comparison starts at 7 and
            // matches. A name without a colon is compared from index 0.
            if (name.compare(colon == std::string::npos ? 0 : colon + 1, std::string::npos, "~zelexport~") == 0) {
                // One match is enough, so the loop stops here. The option is only ever set to true
                // by the scan; without a match it keeps the value it had.
                SetBoolOption("Template", true);
                break;
            }
        }
        SetIntOption("Device_Count", zel->FieldGetInstanceCount("Device"));
        ReadTakeInfo();
        zel->FieldReadResetPosition();
    };
    bool result = false;
    // A section number of -1 means none is open, so the scan opens the main one and closes it
    // again. A section that was already open belongs to the caller and stays open, merely rewound.
    // Without parseFileAsNeeded nothing is scanned and the result is false.
    if (zel->ProjectGetCurrentSection() == -1) {
        if (parseFileAsNeeded) {
            result = zel->ProjectOpenMainSection();
            if (result) {
                scan();
                zel->ProjectCloseSection();
            }
        }
    } else if (parseFileAsNeeded) {
        scan();
        result = true;
    }
    mZel = held;
    return result;
}

// ---------------------------------------------------------------------------------------
// The main read

void KZelReaderZel7Impl::SettleCamerasAndSwitchers()
{
    if (!mScene)
        return;
    // The loop below calls methods on the nodes held in mNodeNames, so entries whose object is
    // already gone have to leave the map first.
    ForgetDestroyedObjects();
    KZelGlobalCameraSettings& cameras = mScene->GlobalCameraSettings();
    // Every switcher set destroys the node (and attribute) of the one it replaces, which a
    // file may share with a node met later: each is watched until its turn.
    struct Switcher
    {
        KZelObjectWatch mNode;
        KZelObjectWatchOf<KZelCameraSwitcher> mSwitcher;
    };
    // Watches are held by pointer so that their addresses stay the same when the vectors grow.
    std::vector<std::unique_ptr<Switcher>> switchers;
    std::vector<std::unique_ptr<KZelObjectWatch>> producers;
    for (const auto& entry : mNodeNames) {
        KZelNode* node = entry.second;
        if (KZelCamera* camera = node->GetCamera()) {
            // A camera whose settings were taken over by the global camera settings leaves its
            // node without a purpose. The node is only noted here and destroyed after the loop, so
            // that the map does not change while it is being walked.
            if (cameras.CopyProducerCamera(KZelObject::StripPrefix(node->GetName()), camera)) {
                producers.emplace_back(new KZelObjectWatch);
                producers.back()->Set(node);
            }
        }
        if (KZelCameraSwitcher* switcher = node->GetCameraSwitcher()) {
            switchers.emplace_back(new Switcher);
            switchers.back()->mNode.Set(node);
            switchers.back()->mSwitcher.Set(switcher);
        }
    }
    // The last switcher met stays, with its node. A switcher replaced takes the first node
    // it hangs on along, which a file may have made the root node: that one stays, and so
    // does its switcher.
    for (const auto& switcher : switchers) {
        // With switchers A, B and C, A is set, B replaces A and C replaces B. If destroying A also
        // took B's node, B's watch comes back empty, B is skipped and C replaces A directly.
        KZelCameraSwitcher* next = switcher->mSwitcher.Get();
        KZelCameraSwitcher* previous = cameras.GetCameraSwitcher();
        if (!switcher->mNode.Get() || !next || next == previous)
            continue;
        if (previous && previous->GetNode() == mScene->GetRootNode())
            break;
        cameras.SetCameraSwitcher(next);
    }
    for (const auto& producer : producers) {
        if (KZelObject* node = producer->Get()) {
            // The maps let go of the node while its pointer is still valid. The watch is needed
            // because replacing a switcher may already have destroyed this node.
            ForgetObject(node);
            node->Destroy();
        }
    }
    // Destroying a node takes its attribute along: what the maps held of either is forgotten.
    ForgetDestroyedObjects();
}

// Runs the read as a chain in which each stage starts only if ok is still true. The order matters:
// references and definitions feed the objects, connections need the objects, and takes and fix-ups
// need the connected scene.
bool KZelReaderZel7Impl::MainRead(KZelDocument* document, KZel* engine)
{
    if (!document) {
        mError.SetLastErrorID(KZelReader::eStreamOptionsNotSet);
        return false;
    }
    KZelSdkManager* manager = document->GetZelSdkManager();
    mDocument = document;
    mScene = KZelCheckedCast<KZelScene>(document);
    // Sent before anything has been checked. The matching post-import event is sent only on
    // success, so a listener can see this one without the other.
    if (manager)
        manager->EmitPluginsEvent(KZelEventPreImport(document));
    // Ids and templates from an earlier read would otherwise be matched against this file's
    // objects.
    mTemplates.Clear();
    mObjectIds.clear();
    mObjectToId.Clear();
    mRuntimeClasses = 0;

    KZel* const held = mZel;
    mZel = engine ? engine : (mOpen ? mOwnZel : nullptr);
    bool ok = mZel != nullptr;
    if (!ok)
        mError.SetLastErrorID(KZelReader::eFileNotOpened);
    const KZelXRefManager* ownXRefs = mZel ? mZel->ProjectGetXRefManager() : nullptr;
    // Remembered apart from mZel so that the cross-reference manager is given back to the very
    // engine it was taken from.
    KZel* const xrefEngine = mZel;
    if (xrefEngine)
        xrefEngine->ProjectSetXRefManager(&mManager.GetXRefManager());
    // Runs on each return below and also when an exception passes through. It ends the engine's
    // use of the manager's cross-references and clears the pointers that are valid only during a
    // read.
    ScopeExit always([&] {
        if (xrefEngine)
            xrefEngine->ProjectSetXRefManager(ownXRefs);
        mZel = held;
        mScene = nullptr;
        mDocument = nullptr;
        mInObjectSection = false;
    });

    if (ok) {
        KZel& zel = *mZel;
        if (zel.ProjectGetCurrentSection() == -1) {
            // A section that opens but holds nothing counts as a corrupted file. If a section is
            // already open, the reader's own engine is rewound, while an engine passed in keeps
            // the position its caller chose.
            if (!zel.ProjectOpenMainSection() || !KZelHoldsSection(zel)) {
                mError.SetLastErrorID(KZelReader::eFileCorrupted);
                ok = false;
            }
        } else if (!engine) {
            zel.FieldReadResetPosition();
        }
        // Only the reader's own engine is checked against the password option; this step does not
        // apply to an engine passed in.
        if (ok && !engine) {
            const KString password = StringOption((KString(kOptionPrefix) + "Password").Buffer(), KString());
            if (zel.IsPasswordProtected() && !zel.CheckPassword(password.Buffer())) {
                mError.SetLastErrorID(KZelReader::eWrongPassword);
                ok = false;
            }
        }
        const int64_t length = zel.GetFileLength();
        // Sets the budget for made-up bytes. A file of 3,000,000 bytes gets 3,000,000 + 1,048,576
        // = 4,048,576; a length of zero or less counts as 0 and leaves only the fixed part.
        mZeroFill = (length > 0 ? length : 0) + kZeroFillBeyondFile;
    }
    // This happens even if an earlier step failed, so a failed read leaves an emptied scene rather
    // than the old content. mNodeNames goes too, since it points at nodes of the cleared scene.
    if (mScene) {
        mScene->Clear();
        mNodeNames.clear();
    }
    if (mHeaderSceneInfo) {
        // Ownership passes to the document, so the member is nulled to keep the destructor from
        // destroying the object as well.
        document->SetDocumentInfo(mHeaderSceneInfo);
        mHeaderSceneInfo = nullptr;
    }
    // May be null when ok is false, which is why ok is tested before each use below.
    KZel* const zel = mZel;
    if (ok && mScene && zel->FieldReadBegin("GlobalSettings")) {
        if (zel->FieldReadBlockBegin()) {
            ReadGlobalSettingsBlock(mScene->GetGlobalSettings());
            zel->FieldReadBlockEnd();
        }
        zel->FieldReadEnd();
    }
    if (ok)
        ok = ReadDocuments(document);
    // Filled by ReadReferences, resolved against the document, then lent to ReadObjects; it lives
    // only for this read.
    KTypeReadReferences references;
    if (ok) {
        ok = ReadReferences(document, references);
        if (ok)
            ResolveReferences(document, references);
    }
    std::vector<KString> types;
    if (ok)
        ok = ReadDefinitions(types);
    if (ok) {
        mInObjectSection = true;
        if (mScene) {
            // The step may be null, in which case there is nothing to run before the objects.
            if (KZel7SceneStep switcherBlock = KZel7ReadFamilies::SwitcherBlock())
                switcherBlock(*this, *mScene);
        }
        // The steps before this one have moved the engine's position, and ReadObjects has to find
        // its fields from the start of the section.
        zel->FieldReadResetPosition();
        ok = ReadObjects(document, types, &references);
        mInObjectSection = false;
    }
    // FieldReadBegin comes last so that the field is opened only when the other conditions hold.
    // Otherwise it would stay open without its FieldReadEnd.
    if (ok && mScene && BoolOption("Global_Settings", true) && zel->FieldReadBegin("Version5")) {
        if (zel->FieldReadBlockBegin()) {
            // Defaults go in first, so a light setting the block does not mention ends up at its
            // default and not at an earlier value.
            mScene->GlobalLightSettings().RestoreDefaultSettings();
            int count = 0;
            const KZel7SceneStep* steps = KZel7ReadFamilies::LegacySettings(count);
            for (int i = 0; i < count; ++i) {
                if (steps[i])
                    steps[i](*this, *mScene);
            }
            zel->FieldReadBlockEnd();
        }
        zel->FieldReadEnd();
    }
    // Gives no result to ok, so trouble with connections does not stop the stages that follow.
    if (ok)
        ReadConnections(document);
    // The attributes hang on their nodes only once the connections are read.
    if (ok && mScene)
        SettleCamerasAndSwitchers();
    if (ok && BoolOption("Animation", true) && mTakeInfos.GetCount() > 0) {
        ok = ApplySelectedTakes(document);
        for (int i = 0; ok && mScene && i < mScene->GetSrcObjectCount(KZelAnimCurveNode::ClassId); ++i) {
            KZelAnimCurveNode* node = KZelCheckedCast<KZelAnimCurveNode>(mScene->GetSrcObject(KZelAnimCurveNode::ClassId, i));
            // The layer type is taken from the one property the curve node drives. With none or
            // with several there is no single property to take it from, and the node is left as it
            // is.
            if (node && node->GetDstPropertyCount() == 1) {
                KZelProperty animated = node->GetDstProperty(0);
                if (animated.IsValid())
                    node->SetKFCurveNodeLayerType(animated);
            }
        }
    }
    if (ok)
        ok = ReadEmbedding();
    // These steps work across the whole scene, so they wait until objects, connections, animation
    // and embedded media are in place.
    if (ok && mScene) {
        mScene->BuildTextureLayersDirectArray();
        mScene->FixInheritType(mScene->GetRootNode());
        int count = 0;
        const KZel7SceneStep* steps = KZel7ReadFamilies::FixUps(count);
        for (int i = 0; i < count; ++i) {
            if (steps[i])
                steps[i](*this, *mScene);
        }
        KZelRecordClusterLinkNames(*mScene);
        KZelTakeControlSetsFromPlugs(*mScene);
    }
    if (ok) {
        const KString option = StringOption(kMediaFolderOption, KString());
        // An empty option is passed as null, which tells the engine that no folder was chosen.
        const KString folder = zel->GetMediaDirectory(false, option.IsEmpty() ? nullptr : option.Buffer());
        if (!folder.IsEmpty()) {
            KZelDocumentInfo* info = document->GetDocumentInfo();
            // The document normally has the header's info by now; one is created only if the
            // header gave none. Creation may fail, hence the second test before the folder is
            // stored.
            if (!info) {
                info = KZelDocumentInfo::Create(&mManager, "");
                document->SetDocumentInfo(info);
            }
            if (info)
                info->EmbeddedUrl.Set(folder);
        }
        StripDocumentPrefixes(document);
    }
    if (ok && manager)
        manager->EmitPluginsEvent(KZelEventPostImport(document));
    return ok;
}

// ---------------------------------------------------------------------------------------
// The reader

KZelReaderZel7::KZelReaderZel7(KZelSdkManager& manager, KZelImporter& importer, int readerId)
    : KZelReader(manager, readerId),
      mImpl(ZelSdkAllocObject<KZelReaderZel7Impl>(manager, importer, *this, mError))
{
    // Has to follow the creation of mImpl, because SetIOSettings passes the pointer on to it. That
    // creation may fail, so the methods below test mImpl before using it.
    SetIOSettings(importer.GetIOSettings());
}

KZelReaderZel7::~KZelReaderZel7()
{
    if (IsFileOpen())
        FileClose();
    ZelSdkFreeObject(mImpl);
}

// The pointer is kept twice: the base class has its own, and the option helpers read the
// implementation's. Setting only one would leave the two out of step.
void KZelReaderZel7::SetIOSettings(KZelIOSettings* settings)
{
    KZelReader::SetIOSettings(settings);
    if (mImpl)
        mImpl->mIOSettings = settings;
}

void KZelReaderZel7::GetVersion(int& major, int& minor, int& revision)
{
    ReaderFrame::GetVersion(mImpl, major, minor, revision);
}

bool KZelReaderZel7::FileOpen(char* fileName, EFileOpenSpecialFlags flags)
{
    // The flags are stored before the open they apply to, since the overload called next takes
    // only a name.
    ReaderFrame::SetOpenFlags(mImpl, flags);
    return FileOpen(fileName);
}

bool KZelReaderZel7::FileOpen(KFile* stream) { return ReaderFrame::FileOpen(mImpl, mError, stream); }

bool KZelReaderZel7::FileOpen(char* fileName) { return ReaderFrame::FileOpen(mImpl, mError, fileName); }

bool KZelReaderZel7::FileClose() { return ReaderFrame::FileClose(mImpl, mError); }

// Asks for mOpen and not for the engine, because the engine also exists after an open that failed.
bool KZelReaderZel7::IsFileOpen() { return mImpl && mImpl->mOpen; }

bool KZelReaderZel7::GetReadOptions(bool parseFileAsNeeded) { return GetReadOptions(nullptr, parseFileAsNeeded); }

bool KZelReaderZel7::GetReadOptions(KZel* fieldEngine, bool parseFileAsNeeded)
{
    if (!mImpl) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    return mImpl->OptionScan(fieldEngine, parseFileAsNeeded);
}

// Wraps the engine overload with the plugins' begin and end calls. The end call is made even when
// the read fails, so that plugins can finish what they began. A document that is not a scene is
// read without either call.
bool KZelReaderZel7::Read(KZelDocument* document)
{
    if (!document) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    KZelScene* scene = KZelCheckedCast<KZelScene>(document);
    if (scene)
        PluginsReadBegin(*scene);
    // Numbers are read without the process locale: nothing here switches it.
    const bool result = Read(document, nullptr);
    if (scene)
        PluginsReadEnd(*scene);
    return result;
}

bool KZelReaderZel7::Read(KZelDocument* document, KZel* fieldEngine)
{
    return ReaderFrame::Read(mImpl, mError, document, fieldEngine);
}

void KZelReaderZel7::PluginReadParameters(KZelObject& parameters)
{
    if (mImpl && mImpl->mZel)
        mImpl->ReadObjectProperties(&parameters);
}

bool KZelReaderZel7::GetAxisInfo(KZelAxisSystem* axisSystem, KZelSystemUnit* systemUnit)
{
    // Both outputs are required; if one is missing, neither is written. The settings come from the
    // pre-read, not from the scene.
    KZelGlobalSettings* settings = axisSystem && systemUnit && mImpl ? mImpl->TempGlobalSettings() : nullptr;
    if (!settings)
        return false;
    *axisSystem = settings->GetAxisSystem();
    *systemUnit = settings->GetSystemUnit();
    return true;
}

bool KZelReaderZel7::GetStatistics(KZelStatistics* statistics)
{
    return ReaderFrame::GetStatistics(mImpl, statistics);
}

bool KZelReaderZel7::GetFrameRate(KTime::ETimeMode& timeMode)
{
    KZelGlobalSettings* settings = mImpl ? mImpl->TempGlobalSettings() : nullptr;
    if (!settings)
        return false;
    timeMode = settings->GetTimeMode();
    // A time mode of zero counts as no answer: the result is false, although timeMode has been
    // written.
    return timeMode != static_cast<KTime::ETimeMode>(0);
}

// The reader keeps ownership: the next option scan may replace the object and the destructor
// destroys it, so a caller must not hold on to the pointer.
KZelDocumentInfo* KZelReaderZel7::GetSceneInfo() { return mImpl ? mImpl->mSceneInfo : nullptr; }

KArrayTemplate<KZelTakeInfo*>* KZelReaderZel7::GetTakeInfo() { return mImpl ? &mImpl->mTakeInfos : nullptr; }

void KZelReaderZel7::SetProgressHandler(KZelProgress* progress)
{
    if (mImpl)
        mImpl->mProgress = progress;
}

void KZelReaderZel7::SetEmbeddingExtractionFolder(const char* extractFolder)
{
    // The folder is stored in the engine itself, which exists from the first open until Close.
    // Without an engine the call does nothing.
    if (mImpl && mImpl->mOwnZel)
        mImpl->mOwnZel->SetEmbeddingExtractionFolder(extractFolder);
}

} // namespace zelsdk_2012_0
