// The version-5 writer: the writer object, file creation and closing, the preparation for
// "ZEL53_AM55", the main write in its order, the settings sections and the summary.

#include "formats/native/kzelwriterzel.h"

#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "formats/native/kzelnativewriter.h"
#include "formats/native/kzelnativewriterframe.h"
#include "formats/native/kzelwriterzelimpl.h"
#include "formats/native/kzelzel5sections.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelshape.h"
#include "io/kzelembeddedformat.h"
#include "io/kzelexporter.h"
#include "io/kzeliosettings.h"
#include "io/kzelwriteundo.h"
#include "io/kzelrenamingstrategybase.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"

#include <cstring>
#include <exception>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Writes a scene in the version-5 layout, either into a file of its own or into an engine lent by
// another writer. For its own file the calls go FileCreate, Write with one argument, FileClose;
// the embedded write enters at the two-argument Write and skips the scene preparation. Both meet
// in MainWrite, which renames shapes, runs the section writers in a fixed order until the engine
// reports an error, and puts the names back. The implementation object holds the shared state:
// mOwnZel is the owned engine, mZel the one in use, and mWriteFailed carries the outcome from the
// write to FileClose.
constexpr char kOptionPrefix[] = "Export|AdvOptGrp|Zel|";
constexpr int kFileVersion = 5800;
constexpr char kOldestVersion[] = "ZEL53_AM55";
constexpr char kTemplateNodeName[] = "~zelexport~";

/// The exporter's embedded write: a writer of the exporter's settings on the caller's engine.
bool WriteEmbeddedDocument(KZelSdkManager& manager, KZelExporter& exporter, int writerId, KZelDocument* document,
                           KZel& fieldEngine, KString& message)
{
    // This writer never gets a file of its own, so its destructor has none to close and the lent
    // engine stays open. The message is fetched before the writer goes out of scope, on success as
    // well as on failure.
    KZelWriterZel writer(manager, exporter, writerId);
    const bool result = writer.Write(document, &fieldEngine);
    writer.GetMessage(message);
    return result;
}

// The comma expression stores the function pointer while this unit's globals are initialised; the
// bool exists just to give that assignment a place to run.
[[maybe_unused]] const bool kRegistered = (KZelEmbeddedFormat::sWriteDocument = &WriteEmbeddedDocument, true);

/// Every node below and with the node, children before their parent.
template <typename F>
void ChildrenFirst(KZelNode* node, F&& f)
{
    if (!node)
        return;
    // The callable is handed down as an lvalue, so all levels of the recursion call the same
    // object and whatever it captured, not copies.
    for (int i = 0; i < node->GetChildCount(); ++i)
        ChildrenFirst(node->GetChild(i), f);
    f(*node);
}

/// What the shape naming may rename: the scene's objects and the shapes of its geometries,
/// which need not be members of it.
std::vector<KZelObject*> NamedForTheWrite(KZelScene& scene)
{
    // Duplicates are not filtered: a shape that the scene's object list already holds is listed a
    // second time.
    std::vector<KZelObject*> objects = KZelWriteUndo::Objects(scene);
    ChildrenFirst(scene.GetRootNode(), [&](KZelNode& node) {
        KZelGeometry* geometry = node.GetGeometry();
        // The null test sits in the loop condition, so a node without geometry adds nothing.
        for (int k = 0; geometry && k < geometry->GetShapeCount(); ++k) {
            if (KZelShape* shape = geometry->GetShape(k))
                objects.push_back(shape);
        }
    });
    return objects;
}

// The counterpart of ChildrenFirst: a node is visited before its children, and they follow in
// index order. A null node ends the walk, so callers need no test for a scene without a root.
template <typename F>
void ParentsFirst(KZelNode* node, F&& f)
{
    if (!node)
        return;
    f(*node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        ParentsFirst(node->GetChild(i), f);
}

/// The scene's animation stack names, freed with the list.
class StackNames
{
public:
    // The list receives pointers to strings that this object then owns and frees in its
    // destructor.
    explicit StackNames(KZelScene& scene) { scene.FillAnimStackNameArray(mNames); }
    ~StackNames()
    {
        for (int i = 0; i < mNames.GetCount(); ++i)
            ZelSdkFreeObject(mNames[i]);
    }
    // A copy would hold the same string pointers, and both destructors would free them.
    StackNames(const StackNames&) = delete;
    StackNames& operator=(const StackNames&) = delete;
    int GetCount() const { return mNames.GetCount(); }
    // The index is not checked: it must lie between 0 and GetCount() - 1, and the reference is
    // valid while this object lives.
    const KString& operator[](int i) const { return *mNames[i]; }

private:
    KArrayTemplate<KString*> mNames;
};

/// Whether a node's name (namespace prefix included) ends in exactly the template name after
/// its last ':'.
bool IsTemplateNode(const KZelNode& node)
{
    // The string stays in a local because the colon pointer points into its buffer. With
    // "a:b:~zelexport~" the last colon leaves "~zelexport~", which matches; "~zelexport~1" does
    // not, since the whole remainder is compared.
    const KString name = node.GetNameWithNameSpacePrefix();
    const char* colon = std::strrchr(name.Buffer(), ':');
    return std::strcmp(colon ? colon + 1 : name.Buffer(), kTemplateNodeName) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The implementation

KZelWriterZelImpl::KZelWriterZelImpl(KZelSdkManager& manager, KZelExporter& exporter, KZelWriterZel& writer,
                                     KError& error)
    : mManager(manager), mExporter(exporter), mWriter(writer), mError(error)
{
}

// Frees the owned engine alone; mZel is either the same pointer or one that belongs to somebody
// else.
KZelWriterZelImpl::~KZelWriterZelImpl() { ZelSdkFreeObject(mOwnZel); }

// The short name is appended to the prefix: "Texture" reads "Export|AdvOptGrp|Zel|Texture". The
// joined temporary lives until the end of the full expression, so its buffer is valid during the
// call. Without IO settings the fallback is the answer.
bool KZelWriterZelImpl::BoolOption(const char* name, bool fallback) const
{
    return mIOSettings ? mIOSettings->GetBoolProp((KString(kOptionPrefix) + name).Buffer(), fallback) : fallback;
}

// Without IO settings nothing is stored, and a later BoolOption for the same name returns its
// fallback.
void KZelWriterZelImpl::SetBoolOption(const char* name, bool value)
{
    if (mIOSettings)
        mIOSettings->SetBoolProp((KString(kOptionPrefix) + name).Buffer(), value);
}

KString KZelWriterZelImpl::StringOption(const char* name, const KString& fallback) const
{
    return mIOSettings ? mIOSettings->GetStringProp((KString(kOptionPrefix) + name).Buffer(), fallback) : fallback;
}

// An error ID below zero means no error, here and throughout the writer. The engine's text is
// passed on under one code, whatever went wrong in the engine. A missing engine also gives false,
// so a caller that needs one must test for it separately.
bool KZelWriterZelImpl::EngineFailed()
{
    if (!mZel || mZel->GetLastErrorID() < 0)
        return false;
    mError.SetLastError(KZelWriter::eOutOfDiskSpace, mZel->GetLastErrorString());
    return true;
}

// Temporary names left on a geometry are cleared first, even without a scene; then the shape names
// are converted once for each animation stack, in list order.
void KZelWriterZelImpl::PrepareShapeNames(KZelNode* root, KZelScene* scene)
{
    ChildrenFirst(root, [&](KZelNode& node) {
        KZelGeometry* geometry = node.GetGeometry();
        if (!geometry)
            return;
        geometry->ClearTemporaryShapeNames();
        if (!scene)
            return;
        StackNames names(*scene);
        for (int i = 0; i < names.GetCount(); ++i)
            geometry->ConvertShapeNamesToV5Format(names[i]);
    });
}

// Walks the same nodes and stacks as PrepareShapeNames. The temporary names are cleared last,
// after the revert has run for each stack of the geometry.
void KZelWriterZelImpl::RestoreShapeNames(KZelNode* root, KZelScene* scene)
{
    ChildrenFirst(root, [&](KZelNode& node) {
        KZelGeometry* geometry = node.GetGeometry();
        if (!geometry || !scene)
            return;
        StackNames names(*scene);
        for (int i = 0; i < names.GetCount(); ++i)
            geometry->RevertShapeNamesToV6Format(names[i]);
        geometry->ClearTemporaryShapeNames();
    });
}

// False means either that no password was wanted or that the engine refused it; the caller tells
// them apart with EngineFailed. The option counts as enabled when it is not set, so a non-empty
// password is enough to ask for one.
bool KZelWriterZelImpl::WriteFilePassword()
{
    const KString password = StringOption("Password", KString());
    if (!BoolOption("Password_Enable", true) || password.IsEmpty())
        return false;
    return mZel->WritePassword(password.Buffer());
}

void KZelWriterZelImpl::WriteRendererAndTimeSettings(KZelScene& scene)
{
    KZel& zel = *mZel;
    // The renderer setting is written before the "Settings" block opens and so stands beside it,
    // while the cameras and the time fields go inside.
    KZel5WriteRendererSetting(zel, scene);
    zel.FieldWriteBegin("Settings");
    zel.FieldWriteBlockBegin();
    KZelGlobalCameraSettings& cameras = scene.GlobalCameraSettings();
    // The order must match kZel5ProducerCameraNames, because the loop uses one index for both:
    // entry 0 is the perspective camera, entry 6 the bottom one. Adding a camera means changing
    // both lists and the loop's bound of 7.
    KZelCamera* const producers[] = {cameras.GetCameraProducerPerspective(), cameras.GetCameraProducerTop(),
                                     cameras.GetCameraProducerFront(),       cameras.GetCameraProducerRight(),
                                     cameras.GetCameraProducerLeft(),        cameras.GetCameraProducerBack(),
                                     cameras.GetCameraProducerBottom()};
    const KZel5CameraWriter fields = KZel5WriteSections::ProducerCamera();
    for (int i = 0; i < 7; ++i) {
        KZelNode* node = producers[i] ? producers[i]->GetNode() : nullptr;
        // A camera that is missing or has no node gets no record, and the later ones keep their
        // own names because the index still advances.
        if (!node)
            continue;
        // The producer cameras are written hidden, and stay so in the scene.
        node->SetVisibility(false);
        node->Show.Set(false);
        node->SetShadingMode(static_cast<KZelNode::EShadingMode>(1));
        zel.FieldWriteBegin("Camera");
        zel.FieldWriteS(kZel5ProducerCameraNames[i]);
        zel.FieldWriteBlockBegin();
        zel.FieldWriteI("Version", 194);
        zel.FieldWriteB("MultiLayer", node->GetMultiLayer());
        zel.FieldWriteI("MultiTake", static_cast<int>(node->GetMultiTakeMode()));
        // The camera's own fields come from a registered section writer. Without one the record
        // still holds the three fields above and is closed properly.
        if (fields)
            fields(*this, *node);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    KZel5WriteTimeFields(zel, scene, true);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void KZelWriterZelImpl::WriteGlobalSettings(KZelScene& scene)
{
    KZel& zel = *mZel;
    KZel5WriteAmbientRenderSettings(zel, scene);
    KZel5WriteFogOptions(zel, scene);
    KZel5WriteShadowPlanes(zel, scene);
    WriteRendererAndTimeSettings(scene);
}

bool KZelWriterZelImpl::WriteSummary(KZelScene& scene, int mediaCount)
{
    KZel& zel = *mZel;
    // The summary lives in an extension section, which is why MainWrite closes the main section
    // before coming here. If the section cannot be opened, nothing has been written yet and there
    // is nothing to close.
    if (!zel.ProjectCreateExtensionSection(false))
        return false;
    // The option is worked out afresh from the node names, so a value left by an earlier write or
    // set by the caller does not survive. One matching node anywhere in the tree, the root
    // included, is enough to turn it on.
    SetBoolOption("Template", false);
    bool isTemplate = false;
    ParentsFirst(scene.GetRootNode(), [&](KZelNode& node) { isTemplate = isTemplate || IsTemplateNode(node); });
    if (isTemplate)
        SetBoolOption("Template", true);

    zel.FieldWriteBegin("Summary");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 101);
    zel.FieldWriteB("Template", BoolOption("Template", false));
    // What the file holds: a password the engine refused is not claimed.
    zel.FieldWriteB("PasswordProtection", mPasswordWritten);

    zel.FieldWriteBegin("ContentCount");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteS("Version", "100");
    const KZelNode* root = scene.GetRootNode();
    zel.FieldWriteI("Model", root ? root->GetChildCount(true) : 0);
    // Written as a fixed zero, like "Actor" below; neither is counted from the scene.
    zel.FieldWriteI("Device", 0);
    zel.FieldWriteI("Character", scene.GetCharacterCount());
    zel.FieldWriteI("Actor", 0);
    // The character count, as files of this version have always said.
    zel.FieldWriteI("Constraint", scene.GetCharacterCount());
    zel.FieldWriteI("Media", mediaCount);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();

    KZel5WriteSceneInfo(zel, scene.GetDocumentInfo());

    zel.FieldWriteBegin("Takes");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 101);
    zel.FieldWriteS("Current", scene.ActiveAnimStackName.Get());
    StackNames names(scene);
    for (int i = 0; i < names.GetCount(); ++i) {
        const KString& name = names[i];
        // The stack called "Default" is left out, as are stacks with no take info or whose take is
        // not selected. With "Default", a selected "Walk" and an unselected "Run", only "Walk"
        // gets a record.
        const KZelTakeInfo* take = name == "Default" ? nullptr : scene.GetTakeInfo(name);
        if (!take || !take->mSelect)
            continue;
        zel.FieldWriteBegin("Take");
        zel.FieldWriteS(name);
        zel.FieldWriteBlockBegin();
        if (!take->mDescription.IsEmpty())
            zel.FieldWriteS("Comments", take->mDescription);
        zel.FieldWriteTS("LocalTime", take->mLocalTimeSpan);
        zel.FieldWriteTS("ReferenceTime", take->mReferenceTimeSpan);
        if (const KZelThumbnail* thumbnail = take->GetTakeThumbnail())
            KZel5WriteThumbnail(zel, *thumbnail);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();

    // Each field closes its block before itself, the inner ones first: "Takes" is already closed,
    // now "Summary", and then the section that holds it.
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    zel.ProjectCloseSection();
    return true;
}

// The pose's scene is reached through its root node, so a pose without a root gives false. The
// output goes to the engine in use, which during an embedded write is the lent one.
bool KZelWriterZelImpl::WriteEmbeddedDocument(KZelCharacterPose& pose)
{
    KZelNode* root = pose.GetRootNode();
    KZelScene* poseScene = root ? root->GetScene() : nullptr;
    return mZel && poseScene && KZelWritePoseScene(mManager, mIOSettings, *mZel, *poseScene);
}

bool KZelWriterZelImpl::MainWrite(KZelScene& scene, KZel* fieldEngine)
{
    // Kept so that mZel can be put back on each return below; a lent engine must not stay behind
    // in it after the write.
    KZel* const own = mZel;
    const bool embedded = fieldEngine != nullptr;
    mZel = embedded ? fieldEngine : mOwnZel;
    mWriteFailed = false;
    mPasswordWritten = false;
    // A lent engine must have a section open for writing: the document goes inside it.
    if (!mZel || (embedded && mZel->ProjectGetCurrentSection() < 0)) {
        // Nothing has been renamed at this point, so putting the engine pointer back is the whole
        // clean-up.
        mZel = own;
        mError.SetLastErrorID(KZelWriter::eFileNotCreated);
        return false;
    }
    KZelNode* root = scene.GetRootNode();
    // The older names go back whether or not the revert finds the animation it needs.
    const KZelKeptNames names(NamedForTheWrite(scene));
    // Must come after the names were kept above, or the kept list would hold the converted names.
    PrepareShapeNames(root, &scene);

    // A file that could not be created holds its engine's error already.
    bool failed = EngineFailed();
    int mediaCount = 0;
    // Runs one section and then asks the engine for errors. After the first failure the later
    // sections are skipped, and a section with no registered writer is passed over without
    // counting as a failure.
    auto run = [&](KZel5WriteStep step) {
        if (!failed && step) {
            step(*this, scene);
            failed = EngineFailed();
        }
    };
    // Media does not go through run, because its writer also fills in the count that the summary
    // reports. If the option is off or no writer is registered, the count stays 0.
    if (!failed && BoolOption("Texture", true)) {
        if (KZel5MediaWriter media = KZel5WriteSections::Media()) {
            media(*this, scene, mediaCount);
            failed = EngineFailed();
        }
    }
    run(KZel5WriteSections::Switcher());
    run(KZel5WriteSections::Models());
    if (!failed) {
        mPasswordWritten = WriteFilePassword();
        failed = EngineFailed();
    }
    if (BoolOption("Animation", true))
        run(KZel5WriteSections::Takes());
    // Cleared whether or not the takes were written, so that entries gathered for this scene do
    // not reach the next write.
    mAnimatedTextures.Clear();
    mAnimatedMaterials.Clear();
    if (BoolOption("Gobo", true))
        run(KZel5WriteSections::Gobos());
    // One option governs both the characters here and the constraints further down; the generic
    // persistence section is written between them in either case.
    if (BoolOption("Character", true))
        run(KZel5WriteSections::Characters());
    run(KZel5WriteSections::SceneGenericPersistence());
    if (BoolOption("Character", true))
        run(KZel5WriteSections::Constraints());
    if (!failed && BoolOption("Global_Settings", true)) {
        WriteGlobalSettings(scene);
        failed = EngineFailed();
    }

    // A lent engine keeps its section open for its owner and gets no summary.
    if (!embedded && !failed) {
        mZel->ProjectCloseSection();
        // The summary's own failure does not fail the write.
        WriteSummary(scene, mediaCount);
        // FileClose asks the engine for errors to decide whether the file is complete, so an error
        // left by the summary would make it discard a good write.
        mZel->GetError().ClearLastError();
    }
    mZel = own;
    // Reached after a failed section too. The revert runs first and the kept names go back after
    // it, so they have the last word.
    RestoreShapeNames(root, &scene);
    names.Restore();
    // FileClose reads this flag later, when it decides whether the new file may take the place of
    // the old one.
    mWriteFailed = failed;
    return !failed;
}

// ---------------------------------------------------------------------------------------
// The writer

KZelWriterZel::KZelWriterZel(KZelSdkManager& manager, KZelExporter& exporter, int writerId)
    : KZelWriter(manager, writerId), mImpl(ZelSdkAllocObject<KZelWriterZelImpl>(manager, exporter, *this, mError))
{
    // Must follow the creation of mImpl, since SetIOSettings passes the pointer on to it as well
    // as to the base class.
    SetIOSettings(exporter.GetIOSettings());
}

KZelWriterZel::~KZelWriterZel()
{
    // The file is closed first, because FileClose works through mImpl.
    if (IsFileOpen())
        FileClose();
    ZelSdkFreeObject(mImpl);
}

void KZelWriterZel::SetIOSettings(KZelIOSettings* settings)
{
    KZelWriter::SetIOSettings(settings);
    if (mImpl)
        mImpl->mIOSettings = settings;
}

void KZelWriterZel::SetProgressHandler(KZelProgress* progress)
{
    if (mImpl)
        mImpl->mProgress = progress;
}

void KZelWriterZel::SetWriteMode(int mode)
{
    if (mImpl)
        mImpl->mWriteMode = mode;
}

// Open means that the owned engine exists; a lent one does not count.
bool KZelWriterZel::IsFileOpen() { return mImpl && mImpl->mOwnZel; }

void KZelWriterZel::GetWriteOptions() {}

bool KZelWriterZel::FileCreate(char* fileName)
{
    KZel* zel = mImpl ? KZelWriterEngine(mImpl->mOwnZel, mImpl->mIOSettings) : nullptr;
    if (!zel) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    KZelWriterZelImpl& d = *mImpl;
    zel->SetIsBeforeVersion6(true);
    d.mWriteFailed = false;
    const bool created = KZelCreateWriterFile(d.mOwnZel, *this, d.mExporter, mError, fileName, kFileVersion, d.mWriteMode);
    // Set even when the creation failed: the engine then holds the error, and a Write that follows
    // finds it through EngineFailed and skips the sections.
    d.mZel = d.mOwnZel;
    return created;
}

bool KZelWriterZel::FileClose()
{
    if (!IsFileOpen()) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    KZelWriterZelImpl& d = *mImpl;
    // A failed creation or write keeps its error, and the file that was there stays.
    const bool complete = !d.mWriteFailed && d.mOwnZel->GetLastErrorID() < 0;
    // The file counts as complete only if the last write did not fail and the engine holds no
    // error.
    const bool closed = KZelCloseWriterFile(d.mOwnZel, complete, mError);
    // With the engine pointer cleared, EngineFailed has nothing to ask until the next FileCreate.
    d.mZel = nullptr;
    d.mWriteFailed = false;
    return closed;
}

bool KZelWriterZel::Write(KZelDocument* document)
{
    if (!document) {
        mError.SetLastErrorID(eEmbeddedOutOfSpace);
        return false;
    }
    KZelScene* scene = KZelCheckedCast<KZelScene>(document);
    if (!scene) {
        mError.SetLastErrorID(eInvalidDocumentHandle);
        return false;
    }
    // Numbers are written without the process locale: nothing here switches it.
    PreprocessScene(*scene);
    bool result = false;
    try {
        result = Write(document, nullptr);
    } catch (const std::exception&) {
        // An exception leaves the result false. The flag is set here because MainWrite was left
        // before it could set it, and FileClose must not treat the file as complete.
        mError.SetLastErrorID(eUnidentifiedError);
        if (mImpl)
            mImpl->mWriteFailed = true;
    }
    PostprocessScene(*scene);
    return result;
}

// Prepares nothing and sets no error for a wrong document; those are the work of the one-argument
// overload, which calls this one with a null engine.
bool KZelWriterZel::Write(KZelDocument* document, KZel* fieldEngine)
{
    KZelScene* scene = KZelCheckedCast<KZelScene>(document);
    if (!mImpl || !scene)
        return false;
    return mImpl->MainWrite(*scene, fieldEngine);
}

bool KZelWriterZel::PreprocessScene(KZelScene& scene)
{
    // For other versions, or when none is set, the scene is left untouched.
    if (mFileVersion.IsEmpty() || mFileVersion.Compare(kOldestVersion) != 0)
        return false;
    KZelNode* root = scene.GetRootNode();
    // Each step is a full pass over the tree. The curve nodes are asked for first, then both pivot
    // sets are made active on each node, and only then does the recursive pivot conversion run
    // from the root.
    ParentsFirst(root, [](KZelNode& node) {
        node.LclTranslation.GetCurveNode(true, nullptr);
        node.LclRotation.GetCurveNode(true, nullptr);
        node.LclScaling.GetCurveNode(true, nullptr);
    });
    ParentsFirst(root, [](KZelNode& node) {
        node.SetPivotState(KZelNode::eSourcePivot, KZelNode::ePivotActive);
        node.SetPivotState(KZelNode::eDestinationPivot, KZelNode::ePivotActive);
    });
    if (root)
        root->ConvertPivotAnimationRecursive(nullptr, KZelNode::eDestinationPivot, mResamplingRate, true);
    KZelGeometryConverter converter(mManager);
    const int count = scene.GetSrcObjectCount(KZelNode::ClassId);
    for (int i = 0; i < count; ++i)
        converter.ConvertNurbsSurfaceToNurbInPlace(KZelCheckedCast<KZelNode>(scene.GetSrcObject(KZelNode::ClassId, i)));
    // Names are encoded last, after the conversions above have finished with the scene. No step
    // here decodes them again.
    KZelRenamingStrategyZel5 renaming;
    renaming.EncodeScene(&scene);
    return false;
}

bool KZelWriterZel::PostprocessScene(KZelScene&)
{
    return !mFileVersion.IsEmpty() && mFileVersion.Compare(kOldestVersion) == 0;
}

} // namespace zelsdk_2012_0
