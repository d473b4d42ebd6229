// The Collada writer: the document frame, the asset, the scene-wide extras, the libraries and
// the save.

#include "formats/collada/kzelwritercollada.h"

#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kdir.h"
#include "core/kpath.h"
#include "core/kstringlist.h"
#include "core/kzelmemoryallocator.h"
#include "formats/collada/zelcolladabuilders.h"
#include "formats/collada/zelcolladadocument.h"
#include "formats/collada/zelcolladautils.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "io/kzeliosettings.h"
#include "io/kzelscenerenamer.h"
#include "io/kzelscenewalk.h"
#include "io/kzelwriteundo.h"
#include "math/kzelvector4.h"
#include "platform/clock.h"
#include "platform/replacefile.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzelsystemunit.h"
#include "shading/kzelmaterialconverter.h"

#include <cmath>
#include <cstdio>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

// Writes a scene as a Collada 1.4.1 document, built as an XML tree in memory and saved in one go.
// FileCreate only checks the target and remembers its name; Write needs it to have succeeded and
// then runs every stage in order. The scene is prepared under an undo, the asset and the node tree
// are exported, animations follow, and the filled libraries are linked in behind the asset before
// saving. The stages share the library slots, the claimed ids and the chosen animation stack and
// layer, which ResetDocument clears before and after each write.
const char kNamespace[] = "http://www.collada.org/2005/11/COLLADASchema";

/// The default of the option "Export|AdvOptGrp|Collada|FrameRate".
constexpr double kDefaultFrameRate = 30.0;

// Indexed by ELibrary, so the entries must keep the order of that enum. InsertLibraries walks the
// slots in the same order, which makes it the order of the libraries in the file.
const char* const kLibraryTags[KZelWriterCollada::eLibraryCount] = {
    "library_images",      "library_materials",  "library_effects", "library_geometries",   "library_controllers",
    "library_animations",  "library_lights",     "library_cameras", "library_visual_scenes",
};

const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

int64_t SystemClock()
{
    // File-time units (100 ns since 1601) to seconds since 1970.
    constexpr int64_t kEpochDifference = 11644473600;
    // The division drops the fraction of a second. The cast to a signed type comes before the
    // subtraction, so a clock set before 1970 gives a negative count instead of wrapping.
    return static_cast<int64_t>(platform::SystemFileTime() / 10000000u) - kEpochDifference;
}

// Seconds since 1970-01-01 UTC as "YYYY-MM-DDThh:mm:ssZ", by the civil calendar.
KString UtcDateTime(int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division truncates towards zero, so times before 1970 need a correction: for -1 second, days
    // is 0 and rest -1, which becomes day -1 and 86399 seconds, the last second of 1969-12-31.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Moves the day count from 1970-01-01 to 0000-03-01. Years that start in March have their leap
    // day at the very end, so the month lengths before it never vary.
    days += 719468;
    // An era is 400 years or 146097 days, after which the calendar repeats. The adjustment makes
    // the division round down for negative days, which keeps dayOfEra within 0 to 146096.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. For 1970-01-01, days is 719468, era 4 and
    // dayOfEra 135080: (135080 - 92 + 3 - 0) / 365 gives year 369 of the era.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0; five of them in a row, from March or August, have 153 days.
    // Continuing the example, dayOfYear is 306, shiftedMonth 1532 / 153 = 10 and day 306 - 306 + 1
    // = 1.
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // January and February belong to the March-based year before, hence the extra 1: 369 + 4 * 400
    // + 1 = 1970.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

// The document streamed into a file beside the target, which replaces the target once whole.
bool Save(xmlDoc* document, const KString& path)
{
    platform::FileReplacer file;
    if (!file.Open(path.Buffer()))
        return false;
    const DocumentSink sink = [&file](const char* bytes, size_t size) { return file.Write(bytes, size); };
    // Commit is reached only if the whole document was written, so a failed write leaves the
    // existing target in place.
    return WriteDocument(xmlDocGetRootElement(document), sink) && file.Commit();
}

} // namespace

KZelWriterCollada::KZelWriterCollada(KZelSdkManager& manager, int id)
    : KZelWriter(manager, id), mFileCreated(false), mStatus(false), mDocument(nullptr), mScene(nullptr),
      mAnimStack(nullptr), mAnimLayer(nullptr), mLibraries{}, mPendingTargetMeshes(ZelSdkAllocObject<KStringList>()),
      mTriangulate(false), mSingleMatrix(false), mClock(&SystemClock), mMaxSampledMatrices(kDefaultMaxSampledMatrices)
{
    // A valid period from the start; Write sets it anew from the options and the scene.
    mSamplingPeriod.SetSecondDouble(1.0 / kDefaultFrameRate);
}

KZelWriterCollada::~KZelWriterCollada()
{
    // Has to come before the list is freed, as ResetDocument still goes through the target meshes
    // in it.
    ResetDocument();
    FileClose();
    ZelSdkFreeObject(mPendingTargetMeshes);
}

// Opens nothing that stays open: success means a clean name is stored and the flag is set. The
// file itself is made by Save at the end of Write. On failure the name is emptied again, and the
// flag is still false because an earlier target was closed first.
bool KZelWriterCollada::FileCreate(char* path)
{
    if (IsFileOpen())
        FileClose();
    mFileName = KZelCleanPath(path ? path : "");
    KZelEnsureDirectoryExistance(mFileName.Buffer());
    // A file made beside the target and removed again: proof that the save can make its own.
    platform::FileReplacer probe;
    if (mFileName.IsEmpty() || !probe.Open(mFileName.Buffer())) {
        mError.SetLastErrorID(eFileNotOpened);
        mFileName.Empty();
        return false;
    }
    probe.Discard();
    mFileCreated = true;
    return true;
}

bool KZelWriterCollada::FileClose()
{
    mFileCreated = false;
    mFileName.Empty();
    return true;
}

bool KZelWriterCollada::IsFileOpen() { return mFileCreated; }

// Nothing to fetch ahead: Write reads its options itself.
void KZelWriterCollada::GetWriteOptions() {}

bool KZelWriterCollada::PostprocessScene(KZelScene&) { return false; }

// A null clock brings back the system clock, so ExportAsset can call mClock without a test.
// Another clock makes the written dates predictable.
void KZelWriterCollada::SetClock(Clock clock) { mClock = clock ? clock : &SystemClock; }

void KZelWriterCollada::AddNotificationError(const KString& text) { ZEL_COLLADA::AddNotificationError(mManager, text); }

void KZelWriterCollada::AddNotificationWarning(const KString& text)
{
    ZEL_COLLADA::AddNotificationWarning(mManager, text);
}

// Frees what a write has built and forgets its state, so that the next one starts with no claimed
// ids. It can be called repeatedly, since each pointer is cleared once its object is released.
void KZelWriterCollada::ResetDocument()
{
    // Runs before the document is freed: the parent test reads the library nodes, which would be
    // gone with the tree afterwards.
    for (xmlNode*& library : mLibraries) {
        // Slots never linked into the document are still detached and owned here; the others
        // go with the tree that holds them.
        if (library && !library->parent)
            xmlFreeNode(library);
        library = nullptr;
    }
    if (mDocument)
        xmlFreeDoc(mDocument);
    mDocument = nullptr;
    // The target meshes were made for the document alone.
    for (int i = 0; mPendingTargetMeshes && i < mPendingTargetMeshes->GetCount(); ++i)
        if (KZelMesh* mesh = reinterpret_cast<KZelMesh*>(mPendingTargetMeshes->GetReferenceAt(i)))
            mesh->Destroy();
    // Only the entries go; the list object itself is reused by later writes and freed in the
    // destructor.
    if (mPendingTargetMeshes)
        mPendingTargetMeshes->Clear();
    mMorphWeightTargets.clear();
    mAnimatedTargets.clear();
    mIds.clear();
    mObjectIds.clear();
    // The materials in this map are owned by the writer and must be destroyed before the map
    // forgets them.
    for (const auto& made : mTextureMaterials)
        made.second->Destroy();
    mTextureMaterials.clear();
    mTextureMaterialNames.clear();
    mScene = nullptr;
    mAnimStack = nullptr;
    mAnimLayer = nullptr;
    mStatus = false;
}

// Returns true only if the file was saved whole. Each stage runs only if the ones before it
// succeeded, and all ways out after the tree is begun pass through the same cleanup at the end.
bool KZelWriterCollada::Write(KZelDocument* document)
{
    ResetDocument();
    if (!document) {
        mError.SetLastErrorID(eEmbeddedOutOfSpace);
        return false;
    }
    if (!document->Is(KZelScene::ClassId)) {
        mError.SetLastErrorID(eInvalidDocumentHandle);
        return false;
    }
    if (!mFileCreated) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    KZelScene* scene = static_cast<KZelScene*>(document);
    // A rate left at its default samples at the scene's own: a motion read keeps its keys.
    double rate = kDefaultFrameRate;
    if (KZelIOSettings* settings = GetIOSettings()) {
        mTriangulate = settings->GetBoolProp("Export|AdvOptGrp|Collada|Triangulate", true);
        mSingleMatrix = settings->GetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", true);
        rate = settings->GetDoubleProp("Export|AdvOptGrp|Collada|FrameRate", kDefaultFrameRate);
    }
    // Also the case when there are no settings at all. A scene at 24 frames per second then gets a
    // period of 1/24 second.
    if (rate == kDefaultFrameRate)
        rate = KTime::GetFrameRate(scene->GetGlobalSettings().GetTimeMode());
    // A rate of 0 or below has no period: the default one stays.
    mSamplingPeriod.SetSecondDouble(rate > 0.0 && std::isfinite(rate) ? 1.0 / rate : 1.0 / kDefaultFrameRate);
    // The preparation renames, turns and re-pivots nodes, resamples their curves and moves
    // textures, and the export triangulates: all on the scene, which the undo gives back as
    // it was, and on stand-ins of its geometry.
    KZelWriteUndo undo(*mManager);
    undo.KeepNames(*scene);
    undo.KeepTransforms(scene->GetRootNode());
    mUndo = &undo;
    mStatus = PreprocessScene(*scene);
    // The pointer is needed during the preparation only. The undo object itself lives until Write
    // returns, so the export below still works on the prepared scene.
    mUndo = nullptr;
    if (!mStatus)
        return false;

    // Set before ExportAsset, which takes the document info and the global settings from it.
    mScene = scene;
    xmlNode* root = xmlNewNode(nullptr, Xml("COLLADA"));
    if (!root) {
        mStatus = false;
        return false;
    }
    AppendAttribute(root, "xmlns", kNamespace);
    AppendAttribute(root, "version", "1.4.1");

    mStatus = ExportAsset(root);
    if (mStatus) {
        xmlNode* sceneElement = ExportLibraries(scene);
        mStatus = sceneElement != nullptr;
        if (sceneElement)
            xmlAddChild(root, sceneElement);
    }
    // The animations target the elements the nodes were written with.
    if (mStatus)
        mStatus = ExportAnimationRecursive(scene->GetRootNode());
    // The first child of the root is the asset, as ExportAsset appended it first. The scene
    // element is already there too, so the libraries land between the two.
    if (mStatus)
        mStatus = InsertLibraries(root->children);
    if (mStatus) {
        mDocument = xmlNewDoc(Xml("1.0"));
        mStatus = mDocument != nullptr;
    }
    if (mStatus) {
        xmlDocSetRootElement(mDocument, root);
        // The document owns the tree from here on; clearing the pointer keeps the cleanup from
        // freeing it a second time.
        root = nullptr;
        mStatus = Save(mDocument, mFileName);
        if (!mStatus) {
            mError.SetLastErrorID(eFileNotCreated);
            AddNotificationError(KString("Could not save the file ") + mFileName);
        }
    }
    // Copied because ResetDocument sets mStatus back to false.
    const bool written = mStatus;
    // Must precede the freeing of a leftover root: libraries already linked under it are looked at
    // by ResetDocument and then freed with the root, while detached ones are freed there.
    ResetDocument();
    if (root)
        xmlFreeNode(root); // never given to a document
    return written;
}

bool KZelWriterCollada::PreprocessScene(KZelScene& scene)
{
    // Names first become what an XML name can hold, so that the renaming below only has to
    // keep them apart: a ':' is coded rather than turned into a separator.
    for (const kZelClassId* classId : SceneClassesA()) {
        ForEachSceneObject(&scene, *classId, [](KZelObject* object) {
            object->SetName(EncodeName(object->GetNameOnly()).Buffer());
            object->SetNameSpace(KString());
        });
    }
    KZelSceneRenamer(&scene).RenameFor(KZelSceneRenamer::eRenamingMode17);
    // The stand-ins copy the names the renaming gave.
    if (mUndo)
        mUndo->KeepGeometries(scene);
    PreprocessNode(scene.GetRootNode());
    if (mSingleMatrix) {
        const auto bake = [this, &scene] {
            // The resampling takes a rate, not a period, so the period is inverted again: 1/24
            // second gives 24.
            scene.GetRootNode()->ResetPivotSetAndConvertAnimation(1.0 / mSamplingPeriod.GetSecondDouble(), false,
                                                                  true, false);
        };
        // Without an undo the caller keeps the baked scene, and resets its evaluator itself.
        if (mUndo)
            mUndo->ChangeCurves(scene, bake);
        else
            bake();
    }
    KZelMaterialConverter(*mManager, nullptr).AssignTexturesToLayerElements(scene);

    const KString active = scene.ActiveAnimStackName.Get();
    // The active stack is looked up by name; with no name or no match the first stack of the scene
    // is taken.
    KZelObject* stack = active.IsEmpty() ? nullptr : scene.FindSrcObject(KZelAnimStack::ClassId, active.Buffer());
    if (!stack)
        stack = scene.GetSrcObject(KZelAnimStack::ClassId, 0);
    // A scene without a stack gets an empty one with one layer, so that the animation export has
    // both to work with.
    if (!stack) {
        KZelAnimStack* dummy = KZelAnimStack::Create(&scene, "dummy");
        KZelAnimLayer* layer = KZelAnimLayer::Create(&scene, "dummyL");
        if (dummy && layer)
            dummy->AddMember(layer);
        stack = dummy;
    }
    mAnimStack = static_cast<KZelAnimStack*>(stack);
    // Only the first layer of the stack is picked.
    mAnimLayer = stack ? static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0)) : nullptr;
    return true;
}

// Appends the asset as the first child of the root, which InsertLibraries depends on. The schema
// fixes the sequence of the children, so the calls below can't be reordered freely, and the
// document info is tested several times to keep the dates in their places.
bool KZelWriterCollada::ExportAsset(xmlNode* root)
{
    xmlNode* asset = AppendChildElement(root, "asset");
    if (!asset)
        return false;
    const KZelDocumentInfo* info = mScene->GetDocumentInfo();
    xmlNode* contributor = AppendChildElement(asset, "contributor");
    if (info) {
        AppendChildElement(contributor, "author", info->mAuthor);
        AppendChildElement(contributor, "authoring_tool", "ZEL COLLADA exporter");
        AppendChildElement(contributor, "comments", info->mComment);
    }
    // Read once, so that both dates are the same.
    const KString now = UtcDateTime(mClock());
    AppendChildElement(asset, "created", now);
    if (info)
        AppendChildElement(asset, "keywords", info->mKeywords);
    AppendChildElement(asset, "modified", now);
    if (info) {
        AppendChildElement(asset, "revision", info->mRevision);
        AppendChildElement(asset, "subject", info->mSubject);
        AppendChildElement(asset, "title", info->mTitle);
    }

    const KZelGlobalSettings& settings = mScene->GetGlobalSettings();
    xmlNode* unit = AppendChildElement(asset, "unit");
    // The scale factor counts centimeters per unit and the attribute wants meters: 1 becomes 0.01,
    // 2.54 becomes 0.0254.
    AppendAttribute(unit, "meter", settings.GetSystemUnit().GetScaleFactor() / 100.0);
    AppendAttribute(unit, "name", "centimeter");

    const KZelAxisSystem axes = const_cast<KZelGlobalSettings&>(settings).GetAxisSystem();
    int sign = 1;
    // The call returns the axis and puts its direction into sign. A negative direction or a
    // left-handed system only gives a warning; the axis is written all the same and nothing is
    // converted here.
    const int up = axes.GetUpVector(sign);
    const char* upText = up == KZelAxisSystem::eUpX ? "X_UP" : up == KZelAxisSystem::eUpZ ? "Z_UP" : "Y_UP";
    if (up != KZelAxisSystem::eUpX && up != KZelAxisSystem::eUpY && up != KZelAxisSystem::eUpZ)
        AddNotificationWarning("Invalid up-axis: default Y up is used");
    if (sign < 0)
        AddNotificationWarning("Invalid direction for up-axis: exporter should convert scene.");
    if (axes.GetCoorSystem() != KZelAxisSystem::eRightHandedSystem)
        AddNotificationWarning("Axis system is Left Handed: exporter should convert scene.");
    AppendChildElement(asset, "up_axis", upText);
    return true;
}

// Builds the visual scene from the children of the root node; the root itself is not written.
// Returns the scene element, detached, for the caller to link, or null on failure.
xmlNode* KZelWriterCollada::ExportLibraries(KZelScene* scene)
{
    ClaimNodeIds(scene->GetRootNode());
    // An unnamed scene's visual scene still needs an id: an empty one is no XML name.
    const KString sceneName = scene->GetName()[0] ? WrittenName(scene) : KString("Scene");
    // Claimed after ClaimNodeIds has run: if "Scene" is taken by then, the visual scene becomes
    // "Scene_1". The name attribute keeps the plain name, and the URL below must use the claimed
    // id.
    const KString sceneId = ClaimId(sceneName);
    xmlNode* visualScene = xmlNewNode(nullptr, Xml("visual_scene"));
    if (!visualScene)
        return nullptr;
    AppendAttribute(visualScene, "id", sceneId);
    AppendAttribute(visualScene, "name", sceneName);

    KZelNode* root = scene->GetRootNode();
    for (int i = 0; i < root->GetChildCount(); ++i)
        ExportNodeRecursive(visualScene, root->GetChild(i));
    ExportLibraryGeometries();
    // The scene's ambient light joins as a node before the extra, which the schema wants last.
    ExportSceneAmbient(visualScene);

    const KZelGlobalSettings& settings = scene->GetGlobalSettings();
    xmlNode* extra = AppendChildElement(visualScene, "extra");
    xmlNode* dremor = AddTechnique(extra, "DREMOR");
    AppendChildElement(dremor, "frame_rate", KTime::GetFrameRate(settings.GetTimeMode()));
    xmlNode* fcollada = AddTechnique(extra, "FCOLLADA");
    KTimeSpan span;
    settings.GetTimelineDefaultTimeSpan(span);
    AppendChildElement(fcollada, "start_time", span.GetStart().GetSecondDouble());
    AppendChildElement(fcollada, "end_time", span.GetStop().GetSecondDouble());

    xmlNode* sceneElement = xmlNewNode(nullptr, Xml("scene"));
    // Linked before the test that may return, so that the visual scene has an owner and is freed
    // with its library.
    xmlAddChild(GetLibrary(eLibraryVisualScenes), visualScene);
    if (!sceneElement)
        return nullptr;
    AppendAttribute(AppendChildElement(sceneElement, "instance_visual_scene"), "url", MakeURI(sceneId));
    return sceneElement;
}

// Chains the libraries in use behind the asset, each after the one before. Once linked they belong
// to the tree, which ResetDocument recognizes by their parent.
bool KZelWriterCollada::InsertLibraries(xmlNode* asset)
{
    xmlNode* last = asset;
    for (xmlNode*& library : mLibraries) {
        if (!library)
            continue;
        xmlAddNextSibling(last, library);
        last = library;
    }
    return true;
}

// Makes a library element on first use, so a library nobody asks for leaves no empty element in
// the file. It stays detached, owned by its slot, until InsertLibraries links it.
xmlNode* KZelWriterCollada::GetLibrary(ELibrary library)
{
    if (!mLibraries[library])
        mLibraries[library] = xmlNewNode(nullptr, Xml(kLibraryTags[library]));
    return mLibraries[library];
}

// Returns the wanted id if it is free, or else the first free one with a number. Asking for "Box"
// three times gives "Box", "Box_1" and "Box_2". The insertion is both test and claim, so an id
// returned here is taken until ResetDocument.
KString KZelWriterCollada::ClaimId(const KString& wanted)
{
    if (mIds.insert(wanted).second)
        return wanted;
    for (int suffix = 1;; ++suffix) {
        const KString candidate = wanted + "_" + KString(suffix);
        if (mIds.insert(candidate).second)
            return candidate;
    }
}

KString KZelWriterCollada::GetObjectId(const KZelObject* object) const
{
    const auto found = mObjectIds.find(object);
    // An object without a recorded id gives an empty string, which callers have to expect.
    return found == mObjectIds.end() ? KString() : found->second;
}

KString KZelWriterCollada::WrittenName(const KZelObject* object) { return EncodeName(object->GetName()); }

bool KZelWriterCollada::IsNonZeroVector(const KZelVector4& vector)
{
    // Only x, y and z count; the fourth component is ignored. A component of 0.0000001 still
    // passes as zero, one of 0.00001 does not.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(vector[i]) >= 1e-6)
            return true;
    return false;
}

// The same tolerance around a value other than 0: with value 1, the vector (1, 1, 1.0000001)
// counts as uniform and (1, 1, 1.01) as different.
bool KZelWriterCollada::DiffersFromUniform(const KZelVector4& vector, double value)
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(vector[i] - value) >= 1e-6)
            return true;
    return false;
}

// Returns a detached element that the caller must link or free. Without a texture it stays bare,
// with no attributes or extra. The channel number ties the names together: channel 0 gives the
// texcoord "CHANNEL0" and the SIDs "wrapU0" and "wrapV0".
xmlNode* KZelWriterCollada::ExportTextureElement(KZelTexture* texture, const KString& reference, int channel)
{
    xmlNode* element = xmlNewNode(nullptr, Xml("texture"));
    if (!element || !texture)
        return element;
    AppendAttribute(element, "texture", reference);
    AppendAttribute(element, "texcoord", KString("CHANNEL") + KString(channel));
    xmlNode* technique = AddTechnique(AppendChildElement(element, "extra"), "TAMO");
    xmlNode* wrapU = AppendChildElement(technique, "wrapU", texture->GetWrapModeU() == KZelTexture::eClamp ? "FALSE" : "TRUE");
    AppendAttribute(wrapU, "sid", KString("wrapU") + KString(channel));
    xmlNode* wrapV = AppendChildElement(technique, "wrapV", texture->GetWrapModeV() == KZelTexture::eClamp ? "FALSE" : "TRUE");
    AppendAttribute(wrapV, "sid", KString("wrapV") + KString(channel));
    // Two outcomes only: translucent is written as "NONE" and all other blend modes as "ADD".
    AppendChildElement(technique, "blend_mode", texture->GetBlendMode() == KZelTexture::eTranslucent ? "NONE" : "ADD");
    return element;
}

} // namespace zelsdk_2012_0
