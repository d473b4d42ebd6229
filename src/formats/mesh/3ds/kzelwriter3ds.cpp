// The 3DS writer's frame: options, the whole write pass and the node walk that decides which
// records each node gives.

#include "formats/mesh/3ds/kzelwriter3ds.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "formats/mesh/3ds/krenamingstrategy3ds.h"
#include "formats/mesh/3ds/kzelwriter3dspass.h"
#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "formats/mesh/3ds/toolkit/kfrecords3ds.h"
#include "formats/mesh/3ds/toolkit/light3ds.h"
#include "formats/mesh/3ds/toolkit/mesh3ds.h"
#include "formats/mesh/3ds/toolkit/records3ds.h"
#include "formats/mesh/3ds/toolkit/scenesettings3ds.h"
#include "formats/mesh/kzelmeshdeformation.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacematerial.h"
#include "io/kzeliosettings.h"
#include "io/kzelscenerenamer.h"
#include "io/kzelwriteundo.h"
#include "scene/kzelcamera.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "shading/kzelmaterialconverter.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Turns a scene into a 3DS database held in memory and writes that to disk as one file. FileCreate
// opens the file and makes the pass object, which carries the state of one write; Write then
// prepares the scene, has InitWrite read options and shorten names, walks the nodes to put their
// records, adds the scene-wide settings and lets CleanupWrite commit the file. Toolkit errors stay
// pending and refusals set a stop flag in the pass, so the steps test both before going on. A step
// that fails ends in Fail, which reports the cause and drops the unfinished file.
typedef zelVectorTemplate3<double> Double3;

// Ends with the separator because InitWrite appends the bare option name to it.
constexpr const char* kOptionPath = "Export|AdvOptGrp|FileFormat|Dremor_3ds|";
// The inverse of 2.54, so 1.0 / kInchesPerUnit gives 2.54 back where InitWrite needs it.
constexpr double kInchesPerUnit = 0.3937007874015748;
const char* const kChannels[3] = {"X", "Y", "Z"};

/// The property's value with each channel that has a curve on the layer taken at time 0.
KZelVector4 ValueAtZero(KZelTypedProperty<Double3>& property, KZelAnimLayer* layer)
{
    // The static value stands for each channel without a curve, and for all three when the layer
    // is null, since the loop then never runs. With a curve on Y alone, X and Z stay static and Y
    // comes from the curve.
    const Double3 value = property.Get();
    KZelVector4 result(value[0], value[1], value[2], 0.0);
    for (int c = 0; layer && c < 3; ++c)
        if (KZelAnimCurve* curve = property.GetCurve<KZelAnimCurve>(layer, kChannels[c], false))
            result[c] = curve->Evaluate(KTime(0));
    return result;
}

/// The last reference node of the walk (parents first, children in order), which sets the
/// master scale; null when there is none.
const KZelNode* LastReference(const KZelNode* root)
{
    const KZelNode* last = nullptr;
    std::vector<const KZelNode*> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        // Each reference found overwrites the one before, so the whole tree has to be walked;
        // stopping at the first hit would give another scale when there are several.
        const KZelNode* node = pending.back();
        pending.pop_back();
        if (IsLeftOutReference(node))
            last = node;
        // Pushed in reverse because the stack pops the newest entry: child 0 and its whole subtree
        // are handled before child 1.
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            if (const KZelNode* child = node->GetChild(i))
                pending.push_back(child);
    }
    return last;
}

// Entries may be off by up to 1e-12. The comparison is negated so that a NaN entry, which fails
// every comparison, makes the matrix count as not identity.
bool IsIdentity(const KZelXMatrix& matrix)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (!(std::fabs(matrix.Get(row, column) - (row == column ? 1.0 : 0.0)) <= 1e-12))
                return false;
    return true;
}

// Looks at the properties this node is connected to as a source. A node that some camera or light
// looks at has one named exactly "LookAtProperty" among them.
bool IsDestinationOfLookAt(const KZelNode& node)
{
    for (int i = 0; i < node.GetDstPropertyCount(); ++i)
        if (std::strcmp(node.GetDstProperty(i).GetName(), "LookAtProperty") == 0)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The pass

KZelWriter3DS::KPass::~KPass()
{
    // The file goes first, while the pass still holds everything else. After a completed write
    // CleanupWrite has already cleared mFile, and this call then closes nothing.
    DiscardFile();
    FtkFreeSceneSettings(&mSettings);
    FtkReleaseDatabase(&mDatabase);
}

// Compares pointers against the toolkit's table of open files and never dereferences mFile. A null
// mFile gives false without a search.
bool KZelWriter3DS::KPass::FileIsHere() const
{
    for (int i = 0; mFile && i < FtkFileHighWater(); ++i)
        if (FtkFileAt(static_cast<uint8_t>(i)) == mFile)
            return true;
    return false;
}

void KZelWriter3DS::KPass::DiscardFile()
{
    // A file closed while an error is pending never replaces the old one.
    if (FileIsHere()) {
        // A pass can be dropped with no toolkit error at all, for example after Refuse or when
        // FileClose comes before Write. An error is raised here so that the close below still
        // counts as a failed one.
        if (!FtkErrorPending())
            FtkRaiseError(ERR_WRITING_DATABASE);
        FtkCloseFile(mFile);
        FtkClearErrors();
    }
    mFile = nullptr;
}

// The set owns the curves made by Constant or handed to Own. Pointers obtained from it are valid
// only as long as the set lives, and callers must not destroy them.
KCurveSet3DS::~KCurveSet3DS()
{
    for (KFCurve* curve : mOwned)
        curve->Destroy();
}

KFCurve* KCurveSet3DS::Constant(double value)
{
    KFCurve* curve = KFCurveCreate();
    if (!curve)
        return nullptr;
    // The value is set both on the curve itself and as a single key at time 0.
    curve->SetValue(static_cast<float>(value));
    curve->KeySetTCB(0, KTime(0), static_cast<float>(value));
    return Own(curve);
}

// Null passes through unrecorded, so a creation call can be wrapped directly and its result tested
// afterwards.
KFCurve* KCurveSet3DS::Own(KFCurve* curve)
{
    if (curve)
        mOwned.push_back(curve);
    return curve;
}

// ---------------------------------------------------------------------------------------
// KZelWriter3DS

KZelWriter3DS::KZelWriter3DS(KZelSdkManager& manager, int id) : KZelWriter(manager, id) {}

KZelWriter3DS::~KZelWriter3DS() { FileClose(); }

bool KZelWriter3DS::FileCreate(char* fileName)
{
    // Any earlier pass is dropped before the new name is looked up; otherwise reopening the same
    // name would find this writer's own file still held. Old errors are cleared next because the
    // test after FtkOpenFile would take them for a failure to open.
    FileClose();
    FtkClearErrors();
    // A name another writer of this thread still holds would be shared with it.
    if (fileName && *fileName && !FtkFindFile(fileName)) {
        ftkfile3ds* file = FtkOpenFile(fileName, "wb");
        if (file && !FtkErrorPending()) {
            mPass = std::make_unique<KPass>();
            mPass->mFile = file;
            mFileName = fileName;
            return true;
        }
    }
    FtkClearErrors();
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

bool KZelWriter3DS::FileClose()
{
    // Destroying the pass is what drops an unfinished file, through DiscardFile. With no pass this
    // does nothing, so repeated calls are harmless.
    mPass.reset();
    mFileName.Empty();
    return true;
}

bool KZelWriter3DS::IsFileOpen() { return mPass && mPass->mFile; }

void KZelWriter3DS::GetWriteOptions() {}

// The undo is set only by Write. Called without one, this still renames and moves textures but
// sets no geometry aside.
bool KZelWriter3DS::PreprocessScene(KZelScene& scene)
{
    KZelSceneRenamer(&scene).RenameFor(KZelSceneRenamer::eRenamingMode3);
    // The stand-ins copy the names the renaming gave. Only NURBS and patches are changed
    // where they stand, triangulated; a mesh is read, and a copy of a large one would cost
    // more than writing it.
    if (mPass && mPass->mUndo)
        mPass->mUndo->KeepGeometries(scene, [](KZelNode& node) {
            // True selects the geometry to be kept: everything that is not already a mesh.
            return node.GetGeometry()->GetAttributeType() != KZelNodeAttribute::eAttributeMesh;
        });
    KZelMaterialConverter converter(*mManager, nullptr);
    converter.AssignTexturesToLayerElements(scene);
    return true;
}

bool KZelWriter3DS::PostprocessScene(KZelScene&) { return false; }

// Only the first reason is kept, though each call stops the pass. Fail later prefers this text to
// any toolkit error.
void KZelWriter3DS::Refuse(const char* reason)
{
    if (!mPass)
        return;
    if (mPass->mRefusal.empty())
        mPass->mRefusal = reason;
    mPass->mStopped = true;
}

// The error is left pending for Fail to read. True means only that the toolkit is content: after
// Refuse this can return true while mStopped is set, which is why the node walk tests both.
bool KZelWriter3DS::ToolkitOk()
{
    if (!FtkErrorPending())
        return true;
    if (mPass)
        mPass->mStopped = true;
    return false;
}

bool KZelWriter3DS::Fail()
{
    // The list and the refusal text must be read before FileClose below, which can clear the
    // errors and destroys the pass.
    const ftkerror3ds* errors = FtkErrorList();
    bool fileFailed = false;
    // An entry with code 0 ends the list, so errors[0].code is 0 when nothing was reported. A
    // write or close error anywhere in the list counts, not just the first entry.
    for (const ftkerror3ds* error = errors; error->code != 0; ++error)
        fileFailed = fileFailed || error->code == ERR_WRITING_FILE || error->code == ERR_CLOSING_FILE;
    if (mPass && !mPass->mRefusal.empty())
        mError.SetLastError(eUnidentifiedError, mPass->mRefusal.c_str());
    else if (fileFailed)
        mError.SetLastErrorID(eOutOfDiskSpace);
    else
        mError.SetLastError(eUnidentifiedError, (std::string("The 3DS file cannot be written: ") +
                                                 (errors[0].code ? FtkErrorText(errors[0].code) : "unknown reason"))
                                                    .c_str());
    FileClose();
    FtkClearErrors();
    return false;
}

bool KZelWriter3DS::Write(KZelDocument* document)
{
    if (!document) {
        mError.SetLastErrorID(eEmbeddedOutOfSpace);
        return false;
    }
    KZelScene* scene = dynamic_cast<KZelScene*>(document);
    if (!scene) {
        mError.SetLastErrorID(eInvalidDocumentHandle);
        return false;
    }
    if (!mPass || !mPass->FileIsHere()) {
        FileClose();
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    // Errors left on the thread by earlier toolkit use would make the first ToolkitOk stop this
    // write.
    FtkClearErrors();
    // The write renames, moves textures and triangulates in place, and adds a grey material
    // and mesh copies of its own: it works on stand-ins of the geometry it triangulates and on
    // layers of its own, and the undo gives the scene back as it was.
    KZelWriteUndo undo(*mManager);
    // Names must be recorded before PreprocessScene, which already renames, and before InitWrite
    // shortens them.
    undo.KeepNames(*scene);
    KPass& p = *mPass;
    // Points at a local of this function. It cannot outlive it, because from here on each return
    // goes through Fail or a successful CleanupWrite, and both destroy the pass.
    p.mUndo = &undo;
    PreprocessScene(*scene);
    p.mScene = scene;
    p.mStopped = false;
    p.mRefusal.clear();

    // The take: the active stack, else the first; its first layer holds every curve read.
    const KString active = scene->ActiveAnimStackName.Get();
    // The lookup is by class and name; an empty name, or one that finds no stack, falls back to
    // the first stack in the scene.
    KZelObject* stack = active.IsEmpty() ? nullptr : scene->FindSrcObject(KZelAnimStack::ClassId, active.Buffer());
    if (!stack || !stack->Is(KZelAnimStack::ClassId))
        stack = scene->GetSrcObject(KZelAnimStack::ClassId, 0);
    p.mStack = stack && stack->Is(KZelAnimStack::ClassId) ? static_cast<KZelAnimStack*>(stack) : nullptr;
    KZelObject* layer = p.mStack ? p.mStack->GetSrcObject(KZelAnimLayer::ClassId, 0) : nullptr;
    // Without a stack or layer this is null, and the node transforms then come from the static
    // property values.
    p.mLayer = layer && layer->Is(KZelAnimLayer::ClassId) ? static_cast<KZelAnimLayer*>(layer) : nullptr;

    if (!InitWrite())
        return Fail();
    // The walk returns nothing; mStopped is how it reports a refusal or a toolkit error.
    ExportZelNode(p.mRootNode);
    if (p.mStopped)
        return Fail();

    const KZelColor ambient = mExportAmbientLight ? scene->GetGlobalSettings().GetAmbientColor() : KZelColor(0.0, 0.0, 0.0);
    p.mSettings->ambientlight = {static_cast<float>(ambient[0]), static_cast<float>(ambient[1]),
                                 static_cast<float>(ambient[2])};
    // With rescaling off the file gets 1.0, even when InitWrite worked out another mUnitScale from
    // a reference node.
    p.mSettings->masterscale = static_cast<float>(mRescaling ? mUnitScale : 1.0);
    p.mSettings->shadowmapsize = 500;
    p.mSettings->raybias = 3.0f;
    p.mSettings->shadowfilter = 3.0f;
    FtkPutSceneSettings(p.mDatabase, p.mSettings);
    if (!ToolkitOk())
        return Fail();

    kfsettings3ds* keyframer = nullptr;
    FtkInitKfSettings(&keyframer);
    if (keyframer) {
        // Counted as the keys are, at 30 frames a second, whatever the scene's rate.
        const int64_t frames = LastFrame3DS(mSpanStop);
        // Clamped because the field holds 32 bits: a larger frame count is stored as 2147483647
        // instead of wrapping to a negative length.
        keyframer->animlength = static_cast<int32_t>(frames > INT32_MAX ? INT32_MAX : frames);
        FtkPutKfSettings(p.mDatabase, keyframer);
    }
    FtkFreeKfSettings(&keyframer);
    if (!ToolkitOk())
        return Fail();
    // On success this destroys the pass, so p must not be used after it.
    if (!CleanupWrite())
        return Fail();
    return true;
}

bool KZelWriter3DS::InitWrite()
{
    if (!mPass || !mPass->mScene)
        return false;
    KPass& p = *mPass;
    KZelScene& scene = *p.mScene;
    p.mRootNode = scene.GetRootNode();
    if (KZelIOSettings* settings = GetIOSettings()) {
        struct Option
        {
            const char* mName;
            bool* mValue;
        };
        // An option the settings lack reads as true, including TexuvbyPoly and ReferenceNode,
        // whose members start out false. With no settings object the members keep the values they
        // have.
        const Option options[] = {{"Texture", &mExportTexture},     {"Material", &mExportMaterial},
                                  {"Animation", &mExportAnimation}, {"Mesh", &mExportMesh},
                                  {"Light", &mExportLight},         {"Camera", &mExportCamera},
                                  {"AmbientLight", &mExportAmbientLight}, {"ReferenceNode", &mReferenceNode},
                                  {"Rescaling", &mRescaling},       {"TexuvbyPoly", &mTexUVByPoly}};
        for (const Option& option : options)
            *option.mValue = settings->GetBoolProp((std::string(kOptionPath) + option.mName).c_str(), true);
    }
    mUnitScale = mRescaling ? kInchesPerUnit : 1.0;
    // A reader gives its reference node the master scale back (times 2.54 when it rescales, as
    // the writer does): that much of the left-out node's transform the file carries as it is.
    mReferenceScale = 1.0;
    if (const KZelNode* reference = LastReference(p.mRootNode)) {
        // Only the X scale is taken, as the master scale is a single number.
        const double scale = reference->LclScaling.Get()[0];
        // A reference scale of 2.54 gives a master scale of 1.0, and a scale of 1 gives about
        // 0.3937.
        mUnitScale = scale * kInchesPerUnit;
        // Tested as a float because that is how the file stores it: a scale of 1e-50 is nonzero as
        // a double but becomes 0 here. A zero, negative or non-finite master scale selects 2.54
        // for mReferenceScale, which also keeps ReferencePlacement from dividing by zero.
        const float master = static_cast<float>(mUnitScale);
        if (mRescaling)
            mReferenceScale = master > 0.0f && std::isfinite(master) ? scale : 1.0 / kInchesPerUnit;
    }

    FtkCreateDatabase(&p.mDatabase);
    if (!ToolkitOk())
        return false;
    FtkInitDatabaseKind(p.mDatabase, kDbMeshFile);
    if (!ToolkitOk())
        return false;
    FtkInitSceneSettings(&p.mSettings);
    if (!ToolkitOk())
        return false;

    // One list of names for nodes and materials: a material that repeats a node's name gets a
    // number. Only the exported scene is renamed.
    KRenamingStrategy3DS strategy;
    // Must be finished before ExportZelNode, which hands the nodes' current names to the records.
    for (int i = 0; i < scene.GetNodeCount(); ++i) {
        KZelNode* node = scene.GetNode(i);
        KString name(node->GetName());
        strategy.MakeShortName(name, 10);
        node->SetName(name.Buffer());
    }
    for (int i = 0; i < scene.GetMaterialCount(); ++i) {
        KZelSurfaceMaterial* material = scene.GetMaterial(i);
        KString name(material->GetName());
        strategy.MakeShortName(name, 15);
        material->SetName(name.Buffer());
    }

    mAnimated = mExportAnimation;
    KTimeSpan span(mSpanStart, mSpanStop);
    if (p.mRootNode && p.mStack)
        p.mRootNode->GetAnimationInterval(span, p.mStack, 0);
    mSpanStart = span.GetStart();
    mSpanStop = span.GetStop();
    // An empty span, as in a scene without animation, becomes time 0 to frame 100 of the default
    // time mode, so the tracks have a length.
    if (mSpanStop.Get() - mSpanStart.Get() == 0) {
        mSpanStart = KTime(0);
        mSpanStop.SetTime(0, 0, 0, 100, 0, KTime::eTimeModeDefault);
    }
    return true;
}

void KZelWriter3DS::ExportZelNode(KZelNode* node)
{
    if (!node || !mPass || !mPass->mDatabase)
        return;
    KPass& p = *mPass;
    // Parents first, children in order; the walk keeps its own stack for deep hierarchies.
    std::vector<KZelNode*> pending{node};
    while (!pending.empty() && !p.mStopped) {
        KZelNode* current = pending.back();
        pending.pop_back();
        // Children are queued before the node itself is looked at. Each continue below therefore
        // skips only this node's records, and its subtree is still written.
        for (int i = current->GetChildCount() - 1; i >= 0; --i)
            if (KZelNode* child = current->GetChild(i))
                pending.push_back(child);

        KZelVector4 t = ValueAtZero(current->LclTranslation, p.mLayer);
        KZelVector4 r = ValueAtZero(current->LclRotation, p.mLayer);
        KZelVector4 s = ValueAtZero(current->LclScaling, p.mLayer);
        KZelXMatrix placement;
        // Applies only to direct children of a left-out reference node; deeper nodes keep their
        // local values, since their parent is still in the file. The product is split back into
        // translation, rotation and scale because the conversions take them separately.
        if (ReferencePlacement(current->GetParent(), placement)) {
            const KZelXMatrix placed = placement * KZelXMatrix(t, r, s);
            t = placed.GetT();
            r = placed.GetR();
            s = placed.GetS();
        }
        const char* name = current->GetName();
        KZelNodeAttribute* attribute = current->GetNodeAttribute();
        const int type = attribute ? attribute->GetAttributeType() : KZelNodeAttribute::eAttributeUnidentified;

        if (type == KZelNodeAttribute::eAttributeMesh || type == KZelNodeAttribute::eAttributeNurb ||
            type == KZelNodeAttribute::eAttributePatch) {
            if (!mExportMesh)
                continue;
            const bool texture = mExportTexture;
            if (type != KZelNodeAttribute::eAttributeMesh) {
                // Textures are switched off for a triangulated surface only. The option is
                // restored right after the conversion, ahead of the stop test, so that neither the
                // next node nor a later step sees the changed value.
                mExportTexture = false;
                KZelGeometryConverter(mManager).TriangulateInPlace(current);
            }
            // GetMesh has to be called after the triangulation, which is what gives a NURBS or
            // patch node a mesh.
            mesh3ds* mesh = ConvertMesh(current->GetMesh(), current, t, r, s, name);
            if (mesh && !p.mStopped) {
                FtkPutMesh(p.mDatabase, mesh);
                ToolkitOk();
            }
            FtkFreeMesh(&mesh);
            mExportTexture = texture;
            if (p.mStopped)
                break;
            // The keyframer record is made even when the conversion gave no mesh, as long as the
            // pass was not stopped.
            kfmesh3ds* record = ConvMeshNodeCXto3DS(current);
            if (record && !p.mStopped)
                FtkPutKfMesh(p.mDatabase, record);
            FtkFreeKfMesh(&record);
            ToolkitOk();
            continue;
        }
        if (type == KZelNodeAttribute::eAttributeLight) {
            KZelLight* light = current->GetLight();
            if (!mExportLight || !light)
                continue;
            // Only point and spot lights have records here. Other kinds write nothing, not even a
            // dummy, but their children are still visited.
            const int kind = light->LightType.Get();
            if (kind == KZelLight::ePointLight) {
                light3ds* record = ConvOmnilightCXto3DS(light, t, name);
                if (record)
                    FtkPutLight(p.mDatabase, record);
                FtkFreeLight(&record);
                kfomni3ds* node3ds = ToolkitOk() ? ConvOmnilightNodeCXto3DS(current) : nullptr;
                if (node3ds && !p.mStopped)
                    FtkPutKfOmni(p.mDatabase, node3ds);
                FtkFreeKfOmni(&node3ds);
            } else if (kind == KZelLight::eSpotLight) {
                light3ds* record = ConvSpotlightCXto3DS(light, t, r, name);
                if (record)
                    FtkPutLight(p.mDatabase, record);
                FtkFreeLight(&record);
                kfspot3ds* node3ds = ToolkitOk() ? ConvSpotlightNodeCXto3DS(current) : nullptr;
                if (node3ds && !p.mStopped)
                    FtkPutKfSpot(p.mDatabase, node3ds);
                FtkFreeKfSpot(&node3ds);
            }
            ToolkitOk();
            continue;
        }
        if (type == KZelNodeAttribute::eAttributeCamera) {
            KZelCamera* camera = current->GetCamera();
            if (!mExportCamera || !camera)
                continue;
            camera3ds* record = ConvCameraCXto3DS(camera, t, name);
            // The conversion itself puts the background colour into the database, so an error may
            // be pending even though a record came back.
            if (record && ToolkitOk())
                FtkPutCamera(p.mDatabase, record);
            FtkFreeCamera(&record);
            kfcamera3ds* node3ds = ToolkitOk() ? ConvCameraNodeCXto3DS(current) : nullptr;
            if (node3ds && !p.mStopped)
                FtkPutKfCamera(p.mDatabase, node3ds);
            FtkFreeKfCamera(&node3ds);
            ToolkitOk();
            continue;
        }

        // Any other node: a dummy, unless it stands for the reference node (whose scale
        // InitWrite took), is the root without ReferenceNode, or is the target of a camera or a
        // spot light (written with them).
        if (IsLeftOutReference(current))
            continue;
        // The first test matches the scene root, the one node without a parent. A skipped look-at
        // target can still have children, and those are written.
        if ((!current->GetParent() && !mReferenceNode) || IsDestinationOfLookAt(*current))
            continue;
        kfmesh3ds* record = ConvMeshNodeCXto3DS(current);
        if (record && !p.mStopped) {
            // The record's own name field takes the fixed dummy marker, so the node's real name
            // goes into the instance field. The box is a unit cube around the origin, as there is
            // no geometry to measure.
            FtkCopyName(record->name, sizeof(record->name), "$$$DUMMY");
            FtkCopyName(record->instance, sizeof(record->instance), name);
            record->boundmin = {-0.5f, -0.5f, -0.5f};
            record->boundmax = {0.5f, 0.5f, 0.5f};
            FtkPutKfMesh(p.mDatabase, record);
        }
        FtkFreeKfMesh(&record);
        ToolkitOk();
    }
}

bool KZelWriter3DS::ReferencePlacement(KZelNode* parent, KZelXMatrix& placement) const
{
    if (!IsLeftOutReference(parent))
        return false;
    // The nodes below it become top-level nodes, placed by the reader under a reference node of
    // its own that holds only the scale the master scale gives back.
    KZelAnimLayer* layer = mPass ? mPass->mLayer : nullptr;
    // Each step puts the next ancestor on the left, giving topmost * ... * parent. The loop stops
    // before the scene root, whose own transform is not included.
    KZelXMatrix above;
    for (KZelNode* node = parent; node && node->GetParent(); node = node->GetParent())
        above = KZelXMatrix(ValueAtZero(node->LclTranslation, layer), ValueAtZero(node->LclRotation, layer),
                            ValueAtZero(node->LclScaling, layer)) *
                above;
    const double back = 1.0 / mReferenceScale;
    const KZelVector4 none(0.0, 0.0, 0.0);
    // Divides out the scale the reader will apply. With rescaling, a reference at x = 10 with
    // scale 2.54 leaves a plain shift of 10 / 2.54 = 3.937. A child at x = 1 is stored at 4.937,
    // and the reader's 2.54 brings it to 12.54, the same as 10 + 2.54 * 1.
    placement = KZelXMatrix(none, none, KZelVector4(back, back, back)) * above;
    // False for an identity lets the caller keep its original values instead of sending them
    // through a matrix and back, which could change the Euler angles.
    return !IsIdentity(placement);
}

bool KZelWriter3DS::CleanupWrite()
{
    if (!mPass)
        return false;
    KPass& p = *mPass;
    FtkWriteDatabase(p.mFile, p.mDatabase);
    if (!ToolkitOk())
        return false;
    // Released while the file is still open, so an error raised here also keeps the new file from
    // replacing the old one.
    FtkFreeSceneSettings(&p.mSettings);
    FtkReleaseDatabase(&p.mDatabase);
    if (!ToolkitOk())
        return false;
    // Closed without an error pending, the new file takes the name.
    ftkfile3ds* file = p.mFile;
    // Cleared before the close so that the pass's destructor cannot close the file a second time.
    // If the close fails, DiscardFile then has nothing to do, and Fail clears the errors itself.
    p.mFile = nullptr;
    FtkCloseFile(file);
    if (!ToolkitOk())
        return false;
    // The pass serves one write; another Write needs a new FileCreate first.
    mPass.reset();
    return true;
}

// ---------------------------------------------------------------------------------------
// The deformation family

void KZelWriter3DS::ComputeShapeDeformation(KZelNode*, KZelMesh* mesh, KZelVector4* points)
{
    KZelMeshDeformation::ComputeShapeDeformation(mesh, points);
}

void KZelWriter3DS::ComputeLinkDeformation(KZelXMatrix& meshGlobal, KZelMesh* mesh, KZelVector4* points)
{
    // The mode is fixed here, so callers of this method cannot choose another way of reading the
    // link transforms.
    KZelMeshDeformation::ComputeLinkDeformation(meshGlobal, mesh, points, KZelMeshDeformation::eLocalProperties);
}

KZelXMatrix KZelWriter3DS::GetLocalPosition(KZelNode* node) { return KZelMeshDeformation::GetLocalPosition(node); }

KZelXMatrix KZelWriter3DS::GetGlobalPosition(KZelNode* node) { return KZelMeshDeformation::GetGlobalPosition(node); }

void KZelWriter3DS::MatrixScale(KZelXMatrix& matrix, double factor) { KZelMeshDeformation::MatrixScale(matrix, factor); }

void KZelWriter3DS::MatrixAddToDiagonal(KZelXMatrix& matrix, double value)
{
    KZelMeshDeformation::MatrixAddToDiagonal(matrix, value);
}

void KZelWriter3DS::MatrixAdd(KZelXMatrix& target, KZelXMatrix& addend) { KZelMeshDeformation::MatrixAdd(target, addend); }

} // namespace zelsdk_2012_0
