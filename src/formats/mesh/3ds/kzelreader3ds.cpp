// The 3DS reader's frame: options, the order of the whole read, the nodes made for the
// keyframer's nodes and their hierarchy.

#include "formats/mesh/3ds/kzelreader3ds.h"

#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/kzelreader3dspass.h"
#include "formats/mesh/3ds/toolkit/chunkdata3ds.h"
#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "formats/mesh/3ds/toolkit/hiernode3ds.h"
#include "formats/mesh/3ds/toolkit/kfrecords3ds.h"
#include "formats/mesh/3ds/toolkit/light3ds.h"
#include "formats/mesh/3ds/toolkit/material3ds.h"
#include "formats/mesh/3ds/toolkit/mesh3ds.h"
#include "formats/mesh/3ds/toolkit/records3ds.h"
#include "formats/mesh/3ds/toolkit/scenesettings3ds.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "io/kzeliosettings.h"
#include "scene/kzelcamera.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"
#include "shading/kzelmaterialconverter.h"

#include <string>
#include <type_traits>

namespace zelsdk_2012_0 {

namespace {

// Each option name is appended directly to this prefix, so the closing '|' has to stay: "Texture"
// gives the key "Import|AdvOptGrp|FileFormat|Dremor_3ds|Texture".
constexpr const char* kOptionPath = "Import|AdvOptGrp|FileFormat|Dremor_3ds|";
constexpr const char* kTakeName = "Take 001";
constexpr const char* kLayerName = "Base Layer";
constexpr const char* kReferenceNodeName = "Zel_Root";
constexpr const char* kTargetSuffix = ".Target";

// The size of the field goes along because the text is copied by length and not up to a
// terminating zero.
std::string FieldText(const char* field, size_t size) { return std::string(field, FtkNameLength(field, size)); }

/// The index from each name to its first record.
template <typename Record>
void IndexByName(const std::vector<Record*>& records, std::unordered_map<std::string, int>& index)
{
    // emplace leaves an existing entry alone, so of two records named "Box" at 0 and 3 the name
    // leads to 0. Null records are skipped but still count, which keeps the stored number a valid
    // position in the list.
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i])
            index.emplace(FieldText(records[i]->name, sizeof(records[i]->name)), static_cast<int>(i));
}

/// The same by the whole names, parallel to the records.
template <typename Record>
void IndexByName(const std::vector<std::string>& names, const std::vector<Record*>& records,
                 std::unordered_map<std::string, int>& index)
{
    // The loop ends with the shorter list, so names and records of different lengths cannot lead
    // past either one. As above, the first record of a name wins.
    for (size_t i = 0; i < names.size() && i < records.size(); ++i)
        if (records[i])
            index.emplace(names[i], static_cast<int>(i));
}

// Names are taken whole from the chunks: a record keeps only a name's first characters.

/// The text of a string chunk (NAMED_OBJECT, INSTANCE_NAME) as the file holds it; empty for no
/// chunk.
std::string ChunkText(chunknode3ds* chunk)
{
    // A pending toolkit error gives empty text without another toolkit call; the error stays in
    // the list for FetchRecords to find.
    if (!chunk || FtkErrorPending())
        return {};
    auto* data = FtkChunkDataAs<stringdata3ds>(chunk);
    // The text is copied before the release below, since the chunk's data must not be used after
    // it.
    std::string text = data && data->text ? data->text : "";
    FtkReleaseChunkData(chunk);
    return text;
}

/// The NODE_HDR name of a node and the name of its parent; both empty without a header.
void HeaderNames(chunknode3ds* node, std::string& name, std::string& parent)
{
    // Without a header the function returns before it assigns anything. The strings then keep what
    // the caller put in, and NodeNamesAt relies on that when it reads a second time.
    chunknode3ds* header = node && !FtkErrorPending() ? FtkChildOf(node, NODE_HDR) : nullptr;
    if (!header)
        return;
    auto* data = FtkChunkDataAs<nodehdrdata3ds>(header);
    name = data && data->name ? data->name : "";
    FtkReleaseChunkData(header);
    // A parent is named as a node is: its name, '.' and its instance's name.
    char text[2 * kFtkNameLimit + 2] = "";
    // The buffer has room for two names of the limit, the '.' between them and the closing zero,
    // hence the 2 added to its size. It starts out empty, so a pending error yields an empty
    // parent.
    if (!FtkErrorPending())
        FtkParentNameOf(header, text, sizeof(text));
    parent = text;
}

/// The names of the n-th keyframer node of the tag, from the chunk its record is read from: a
/// mesh node by its place, a light or camera node as the first node of its name, with the
/// target node of that name when the kind has one.
KNodeNames3DS NodeNamesAt(chunkdb3ds* database, uint32_t n, int32_t tag, int32_t targetTag)
{
    // Works in up to three readings: the header of the n-th node, for lights and cameras the
    // header of the first node with that name, and the header of the target node. Each is skipped
    // once an error is pending, so the result may be partly empty; FetchRecords checks for the
    // error before the names are used.
    KNodeNames3DS names;
    chunknode3ds* node = FtkErrorPending() ? nullptr : FtkNodeAt(database, n, tag);
    HeaderNames(node, names.mObject, names.mParent);
    if (node && tag != OBJECT_NODE_TAG && !FtkErrorPending()) {
        // Two light nodes called "Lamp" both end up with the parent of the first one. Should the
        // search find no node, the names from the first reading stay.
        node = FtkFindNodeChunk(database, names.mObject.c_str(), tag);
        HeaderNames(node, names.mObject, names.mParent);
    }
    // mObject is the key to the object's record, mName the name of the scene node. They differ
    // just for a mesh node with an instance name: object "Box" and instance "01" give the node
    // "Box.01", which is also the form in which a child names its parent.
    names.mName = names.mObject;
    if (node && tag == OBJECT_NODE_TAG) {
        const std::string instance = ChunkText(FtkChildOf(node, INSTANCE_NAME));
        if (!instance.empty())
            names.mName += "." + instance;
    }
    chunknode3ds* target = node && targetTag != NULL_CHUNK && !FtkErrorPending()
                               ? FtkFindNodeChunk(database, names.mObject.c_str(), targetTag)
                               : nullptr;
    // Of the target's header only the parent matters. The target node itself is later named after
    // its light or camera, so its own name is dropped.
    std::string unused;
    HeaderNames(target, unused, names.mTargetParent);
    return names;
}

/// The whole names of the objects of a kind, in the order the toolkit counts them.
std::vector<std::string> ObjectNamesOf(chunkdb3ds* database, int32_t kind, size_t count)
{
    std::vector<std::string> names;
    names.reserve(count);
    // A name is added for each index even when an error is pending or the chunk has no text. The
    // list therefore has exactly count entries and stays parallel to the records.
    for (size_t i = 0; i < count; ++i) {
        const uint32_t n = static_cast<uint32_t>(i);
        names.push_back(ChunkText(FtkErrorPending() ? nullptr : FtkObjectOfAt(database, kind, n)));
    }
    return names;
}

/// The whole names of the nodes of a kind, one per record.
std::vector<KNodeNames3DS> NodeNamesOf(chunkdb3ds* database, int32_t tag, int32_t targetTag, size_t count)
{
    std::vector<KNodeNames3DS> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i)
        names.push_back(NodeNamesAt(database, static_cast<uint32_t>(i), tag, targetTag));
    return names;
}

/// The names of the empty nodes made for the objects of a file without keyframer nodes.
std::vector<KNodeNames3DS> NodeNamesFor(const std::vector<std::string>& objects)
{
    // The parent names stay empty, so the hierarchy step puts these nodes directly under the top
    // node.
    std::vector<KNodeNames3DS> names(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        names[i].mName = names[i].mObject = objects[i];
    return names;
}

// The release function takes the address of the pointer, so the loop must run over references into
// the vector and not over copies.
template <typename Record>
void FreeAll(std::vector<Record*>& records, void (*release)(Record**))
{
    for (Record*& record : records)
        release(&record);
    records.clear();
}

/// Every record the toolkit has of one kind, in index order; false with an error pending.
template <typename Record>
bool FetchAll(chunkdb3ds* database, uint32_t count, void (*get)(chunkdb3ds*, uint32_t, Record**),
              std::vector<Record*>& records)
{
    // An error left by an earlier step stops the fetch before it starts. This lets FetchRecords
    // call the name functions without a check after each one: the next fetch, or the check before
    // the indexes are built, catches what they left.
    if (FtkErrorPending())
        return false;
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Record* record = nullptr;
        get(database, i, &record);
        // Stored before the error check, so that a record handed out together with an error still
        // belongs to the pass and is freed with it. A null record is stored too, which keeps list
        // positions equal to toolkit indices.
        records.push_back(record);
        if (FtkErrorPending())
            return false;
    }
    return true;
}

/// Whether the error list holds that code alone.
bool OnlyError(int32_t code)
{
    // The list ends at an entry with code 0, so a 0 in the second place means that there is no
    // further error. With two errors pending the answer is false, even if the first has the code.
    const ftkerror3ds* errors = FtkErrorList();
    return errors[0].code == code && errors[1].code == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The pass

KZelReader3DS::KPass::~KPass()
{
    // The pass owns the toolkit's records, its settings and its database, and gives them back
    // here; the database goes last. Scene nodes and objects are not released, because the scene
    // keeps them after the read. Replacing mPass by a new pass is how the reader triggers all
    // this.
    FreeAll(mMeshes, &FtkFreeMesh);
    FreeAll(mMeshNodeRecords, &FtkFreeKfMesh);
    FreeAll(mMaterials, &FtkFreeMaterial);
    FreeAll(mOmnis, &FtkFreeLight);
    FreeAll(mOmniNodeRecords, &FtkFreeKfOmni);
    FreeAll(mSpots, &FtkFreeLight);
    FreeAll(mSpotNodeRecords, &FtkFreeKfSpot);
    FreeAll(mCameraRecords, &FtkFreeCamera);
    FreeAll(mCameraNodeRecords, &FtkFreeKfCamera);
    FtkFreeSceneSettings(&mSettings);
    FtkReleaseDatabase(&mDatabase);
}

// The position of the first record with the name, or -1. A null name is looked up as the empty
// text. The position fits the record list and the lists of made scene objects alike, since those
// are kept parallel.
int KZelReader3DS::KPass::FirstOf(const std::unordered_map<std::string, int>& index, const char* name)
{
    const auto found = index.find(name ? name : "");
    return found == index.end() ? -1 : found->second;
}

// ---------------------------------------------------------------------------------------
// KZelReader3DS

KZelReader3DS::KZelReader3DS(KZelSdkManager& manager, int id) : KZelReader(manager, id), mPass(std::make_unique<KPass>())
{
}

// Options and the file name are copied, the pass is not: it owns toolkit records that two readers
// would both free. A copy of a reader with an open file can still read, because Read opens the
// file again by its name.
KZelReader3DS::KZelReader3DS(const KZelReader3DS& other)
    : KZelReader(other), mTexture(other.mTexture), mMaterial(other.mMaterial), mAnimation(other.mAnimation),
      mMesh(other.mMesh), mLight(other.mLight), mCamera(other.mCamera), mFilter(other.mFilter),
      mAmbientLight(other.mAmbientLight), mSmoothgroup(other.mSmoothgroup), mReferenceNode(other.mReferenceNode),
      mRescaling(other.mRescaling), mScaleFactor(other.mScaleFactor), mFileName(other.mFileName),
      mFileOpen(other.mFileOpen), mPass(std::make_unique<KPass>())
{
}

// Follows the copy constructor: a member added to the class has to be added in both. The pass is
// replaced by an empty one, which frees whatever the old one still held.
KZelReader3DS& KZelReader3DS::operator=(const KZelReader3DS& other)
{
    if (this == &other)
        return *this;
    KZelReader::operator=(other);
    mTexture = other.mTexture;
    mMaterial = other.mMaterial;
    mAnimation = other.mAnimation;
    mMesh = other.mMesh;
    mLight = other.mLight;
    mCamera = other.mCamera;
    mFilter = other.mFilter;
    mAmbientLight = other.mAmbientLight;
    mSmoothgroup = other.mSmoothgroup;
    mReferenceNode = other.mReferenceNode;
    mRescaling = other.mRescaling;
    mScaleFactor = other.mScaleFactor;
    mFileName = other.mFileName;
    mFileOpen = other.mFileOpen;
    mPass = std::make_unique<KPass>();
    return *this;
}

// Defaulted here, where KPass is complete; the unique_ptr cannot delete an incomplete type.
KZelReader3DS::~KZelReader3DS() = default;

// Tries the file and remembers its name. On failure the reader is left closed, because FileClose
// has already forgotten any earlier file.
bool KZelReader3DS::FileOpen(char* fileName)
{
    FileClose();
    if (!fileName) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    // The toolkit's files belong to the thread that opens them, and an importer may read on
    // another: the file is only tried here, and opened again by Read.
    FtkClearErrors();
    // The errors are cleared on both sides of the attempt: before it, so that an old error does
    // not make a good file look bad, and after it, so that a failed attempt does not block later
    // toolkit calls.
    ftkfile3ds* file = FtkOpenFile(fileName, "rb");
    const bool opened = file && !FtkErrorPending();
    FtkCloseFile(file);
    FtkClearErrors();
    if (!opened) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    mFileName = fileName;
    mFileOpen = true;
    return true;
}

// There is no file handle to close, as FileOpen and Read each close theirs before they return.
// Forgetting the name and the flag is enough to make Read refuse.
bool KZelReader3DS::FileClose()
{
    mFileName.Empty();
    mFileOpen = false;
    return true;
}

bool KZelReader3DS::IsFileOpen() { return mFileOpen; }

bool KZelReader3DS::GetReadOptions(bool) { return true; }

// Without settings the flags keep their present values. With settings, an option that is not there
// counts as true, so each step of the import is on unless it was switched off.
void KZelReader3DS::ReadOptions()
{
    KZelIOSettings* settings = GetIOSettings();
    if (!settings)
        return;
    struct Option
    {
        const char* mName;
        bool* mValue;
    };
    // A new option needs its name and flag in this table; the loop below then reads it under the
    // common prefix.
    const Option options[] = {{"Texture", &mTexture},         {"Material", &mMaterial},
                              {"Animation", &mAnimation},     {"Mesh", &mMesh},
                              {"Light", &mLight},             {"Camera", &mCamera},
                              {"Filter", &mFilter},           {"AmbientLight", &mAmbientLight},
                              {"Smoothgroup", &mSmoothgroup}, {"ReferenceNode", &mReferenceNode},
                              {"Rescaling", &mRescaling}};
    for (const Option& option : options)
        *option.mValue = settings->GetBoolProp((std::string(kOptionPath) + option.mName).c_str(), true);
}

// Turns the toolkit's first pending error into the reader's last error and empties the list. Call
// it before the list is cleared elsewhere, or the reason is lost. The result is false in every
// case, so a caller can return it directly.
bool KZelReader3DS::ToolkitFailure()
{
    const ftkerror3ds* errors = FtkErrorList();
    std::string reason = "The 3DS file cannot be read";
    if (errors[0].code != 0)
        reason += std::string(": ") + FtkErrorText(errors[0].code);
    mError.SetLastError(eFileCorrupted, reason.c_str());
    FtkClearErrors();
    return false;
}

// Runs in a fixed order: options, loading the chunk tree, FetchRecords for the toolkit records,
// ImportScene for the scene objects, texture connection, cleanup. A toolkit failure is reported
// through ToolkitFailure, a scene object that cannot be made through a general error. What was
// already added to the scene before a failure is not taken out here.
bool KZelReader3DS::Read(KZelDocument* document)
{
    if (!document) {
        mError.SetLastErrorID(eInvalidDocumentHandle);
        return false;
    }
    KZelScene* scene = dynamic_cast<KZelScene*>(document);
    if (!scene) {
        mError.SetLastErrorID(eDocumentNotSupported);
        return false;
    }
    if (!mFileOpen) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    ReadOptions();
    // Set anew for each read, because FetchRecords multiplies the file's master scale into it.
    // With rescaling on and a master scale of 2 the factor becomes 2.54 * 2 = 5.08; without this
    // line a second read would start from 5.08.
    mScaleFactor = mRescaling ? 2.54 : 1.0;
    mPass = std::make_unique<KPass>();
    mPass->mScene = scene;

    // Every later step takes a pending error as its own failure, so the list has to start empty.
    FtkClearErrors();
    ftkfile3ds* file = FtkOpenFile(mFileName.Buffer(), "rb");
    if (!file) {
        FtkClearErrors();
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    // The whole tree is loaded and the file closed at once: nothing later depends on it.
    FtkCreateDatabase(&mPass->mDatabase);
    if (!FtkErrorPending())
        FtkReadDatabase(file, mPass->mDatabase);
    if (!FtkErrorPending())
        FtkLoadDatabase(mPass->mDatabase);
    FtkCloseFile(file);
    // No check is needed between the loading steps: each is skipped once an error is pending, and
    // FetchRecords begins by returning false for it. The failure is reported before the pass is
    // replaced, while the first error is still in the list.
    if (!FetchRecords()) {
        ToolkitFailure();
        mPass = std::make_unique<KPass>();
        return false;
    }

    bool read = ImportScene(*scene);
    if (read) {
        // Runs after the import, when the materials and textures are in the scene, and before the
        // success of the read is decided.
        KZelMaterialConverter converter(*mManager, nullptr);
        converter.ConnectTexturesToMaterials(*scene);
        read = CleanupRead();
        if (!read)
            return ToolkitFailure();
    } else {
        mError.SetLastError(eUnidentifiedError, "A scene object cannot be made");
    }
    mPass = std::make_unique<KPass>();
    return read;
}

// Fills the pass with records, whole names and indexes, and makes nothing in the scene.
// Afterwards, the node records contain no null, each list of names and made objects is as long as
// its record list, and no error is pending. Create3DSNodeToKModelLookup depends on this when it
// dereferences records and indexes without checks. On false the pass is half filled and Read
// discards it.
bool KZelReader3DS::FetchRecords()
{
    KPass& p = *mPass;
    chunkdb3ds* db = p.mDatabase;
    if (FtkErrorPending())
        return false;
    FtkInitSceneSettings(&p.mSettings);
    if (!FtkErrorPending())
        FtkGetSceneSettings(db, &p.mSettings);
    if (FtkErrorPending())
        return false;
    // A master scale of zero or below is ignored and the factor stays as Read set it; a zero would
    // collapse the scene to a point.
    if (p.mSettings->masterscale > 0.0f)
        mScaleFactor *= p.mSettings->masterscale;
    p.mAmbient = p.mSettings->ambientlight;

    // Meshes are fetched even when the mesh option is off. Their nodes are still made, without a
    // mesh, and can be the parents of lights and cameras.
    if (!FetchAll(db, FtkCountMeshes(db), &FtkGetMeshAt, p.mMeshes))
        return false;
    p.mMeshNames = ObjectNamesOf(db, kObjMesh, p.mMeshes.size());
    p.mMeshObjects.assign(p.mMeshes.size(), nullptr);
    // With lights off the lists stay empty, and the later loops over light nodes have nothing to
    // do. Cameras work the same way below.
    if (mLight) {
        if (!FetchAll(db, FtkCountOmnis(db), &FtkGetOmniAt, p.mOmnis) ||
            !FetchAll(db, FtkCountSpots(db), &FtkGetSpotAt, p.mSpots))
            return false;
        p.mOmniNames = ObjectNamesOf(db, kObjOmni, p.mOmnis.size());
        p.mSpotNames = ObjectNamesOf(db, kObjSpot, p.mSpots.size());
        p.mOmniLights.assign(p.mOmnis.size(), nullptr);
        p.mSpotLights.assign(p.mSpots.size(), nullptr);
        p.mSpotTargets.assign(p.mSpots.size(), nullptr);
    }
    if (mCamera) {
        const uint32_t count = FtkCountCameras(db);
        // Written out instead of using FetchAll because one kind of error is forgiven here. Any
        // other error ends the loop, after the record has been stored for release.
        for (uint32_t i = 0; i < count && !FtkErrorPending(); ++i) {
            camera3ds* camera = nullptr;
            FtkGetCameraAt(db, i, &camera);
            // A lens of 0 or infinity is the one thing the toolkit refuses of a camera it could
            // read: the camera keeps the default field of view and ranges.
            if (camera && OnlyError(ERR_INVALID_DATA))
                FtkClearErrors();
            p.mCameraRecords.push_back(camera);
        }
        if (FtkErrorPending())
            return false;
        p.mCameraNames = ObjectNamesOf(db, kObjCamera, p.mCameraRecords.size());
        p.mCameras.assign(p.mCameraRecords.size(), nullptr);
        p.mCameraTargets.assign(p.mCameraRecords.size(), nullptr);
    }
    if (!FetchAll(db, FtkCountMaterials(db), &FtkGetMaterialAt, p.mMaterials))
        return false;

    // Keyframer nodes; a file without them gets one empty node per object.
    auto emptyFor = [](auto& records, const auto& objects, auto init) {
        for (const auto* object : objects) {
            typename std::remove_reference_t<decltype(records)>::value_type record = nullptr;
            init(&record);
            if (!record)
                return false;
            if (object)
                FtkCopyName(record->name, sizeof(record->name), object->name);
            records.push_back(record);
        }
        return !FtkErrorPending();
    };
    if (!FetchAll(db, FtkCountNodes(db, OBJECT_NODE_TAG), &FtkGetKfMeshAt, p.mMeshNodeRecords))
        return false;
    p.mMeshNodeNames = NodeNamesOf(db, OBJECT_NODE_TAG, NULL_CHUNK, p.mMeshNodeRecords.size());
    // The test is made for each kind separately: a file with nodes for its meshes but none for its
    // cameras keeps the former and gets empty nodes for the latter.
    if (p.mMeshNodeRecords.empty()) {
        if (!emptyFor(p.mMeshNodeRecords, p.mMeshes, [](kfmesh3ds** r) { FtkInitKfMesh(r, 0, 0, 0, 0, 0); }))
            return false;
        p.mMeshNodeNames = NodeNamesFor(p.mMeshNames);
    }
    if (mLight) {
        if (!FetchAll(db, FtkCountNodes(db, LIGHT_NODE_TAG), &FtkGetKfOmniAt, p.mOmniNodeRecords))
            return false;
        p.mOmniNodeNames = NodeNamesOf(db, LIGHT_NODE_TAG, NULL_CHUNK, p.mOmniNodeRecords.size());
        if (p.mOmniNodeRecords.empty()) {
            if (!emptyFor(p.mOmniNodeRecords, p.mOmnis, [](kfomni3ds** r) { FtkInitKfOmni(r, 0, 0); }))
                return false;
            p.mOmniNodeNames = NodeNamesFor(p.mOmniNames);
        }
        // A spot light node without a target node is reached by its name.
        const uint32_t spots = FtkCountNodes(db, SPOTLIGHT_NODE_TAG);
        // Three attempts per node: by index, by the node's name, and last an initialized record
        // without keys. One record is added per node in any case, so NodeNamesOf can pair names
        // with records by index.
        for (uint32_t i = 0; i < spots && !FtkErrorPending(); ++i) {
            kfspot3ds* record = nullptr;
            FtkGetKfSpotAt(db, i, &record);
            if (!record && !FtkErrorPending()) {
                char* name = FtkNodeNameOf(FtkNodeAt(db, i, SPOTLIGHT_NODE_TAG));
                if (name && !FtkErrorPending())
                    FtkGetKfSpot(db, name, &record);
                // The name belongs to the caller and is freed whether or not the search by name
                // took place.
                ZelSdkFree(name);
            }
            if (!record && !FtkErrorPending())
                FtkInitKfSpot(&record, 0, 0, 0, 0, 0, 0);
            p.mSpotNodeRecords.push_back(record);
        }
        if (FtkErrorPending())
            return false;
        p.mSpotNodeNames = NodeNamesOf(db, SPOTLIGHT_NODE_TAG, L_TARGET_NODE_TAG, p.mSpotNodeRecords.size());
        if (p.mSpotNodeRecords.empty()) {
            if (!emptyFor(p.mSpotNodeRecords, p.mSpots, [](kfspot3ds** r) { FtkInitKfSpot(r, 0, 0, 0, 0, 0, 0); }))
                return false;
            p.mSpotNodeNames = NodeNamesFor(p.mSpotNames);
        }
    }
    if (mCamera) {
        if (!FetchAll(db, FtkCountNodes(db, CAMERA_NODE_TAG), &FtkGetKfCameraAt, p.mCameraNodeRecords))
            return false;
        p.mCameraNodeNames = NodeNamesOf(db, CAMERA_NODE_TAG, TARGET_NODE_TAG, p.mCameraNodeRecords.size());
        if (p.mCameraNodeRecords.empty()) {
            if (!emptyFor(p.mCameraNodeRecords, p.mCameraRecords,
                          [](kfcamera3ds** r) { FtkInitKfCamera(r, 0, 0, 0, 0); }))
                return false;
            p.mCameraNodeNames = NodeNamesFor(p.mCameraNames);
        }
    }
    // A node index can hold nothing when its node lost its chunks: an empty record keeps the
    // lists parallel.
    for (kfmesh3ds*& record : p.mMeshNodeRecords)
        if (!record)
            FtkInitKfMesh(&record, 0, 0, 0, 0, 0);
    for (kfomni3ds*& record : p.mOmniNodeRecords)
        if (!record)
            FtkInitKfOmni(&record, 0, 0);
    for (kfcamera3ds*& record : p.mCameraNodeRecords)
        if (!record)
            FtkInitKfCamera(&record, 0, 0, 0, 0);
    if (FtkErrorPending())
        return false;

    // Built last, when the record lists no longer change, since the indexes store positions.
    // Materials go by the name in the record; the other kinds use the whole names taken from the
    // chunks.
    IndexByName(p.mMeshNames, p.mMeshes, p.mMeshByName);
    IndexByName(p.mMaterials, p.mMaterialByName);
    IndexByName(p.mOmniNames, p.mOmnis, p.mOmniByName);
    IndexByName(p.mSpotNames, p.mSpots, p.mSpotByName);
    IndexByName(p.mCameraNames, p.mCameraRecords, p.mCameraByName);
    p.mMeshNodes.assign(p.mMeshNodeRecords.size(), nullptr);
    p.mOmniNodes.assign(p.mOmniNodeRecords.size(), nullptr);
    // -1 means that the node has no light connected. Create3DSNodeToKModelLookup puts in the
    // light's position once it has set the attribute.
    p.mOmniOfNode.assign(p.mOmniNodeRecords.size(), -1);
    p.mSpotNodes.assign(p.mSpotNodeRecords.size(), nullptr);
    p.mSpotTargetNodes.assign(p.mSpotNodeRecords.size(), nullptr);
    p.mSpotOfNode.assign(p.mSpotNodeRecords.size(), -1);
    p.mCameraNodes.assign(p.mCameraNodeRecords.size(), nullptr);
    p.mCameraTargetNodes.assign(p.mCameraNodeRecords.size(), nullptr);
    return true;
}

// The state is taken before the pass is released and tested again after it, because releasing the
// records and the database may itself leave an error. Errors stay in the list for ToolkitFailure
// to report.
bool KZelReader3DS::CleanupRead()
{
    const bool clean = !FtkErrorPending();
    mPass = std::make_unique<KPass>();
    return clean && !FtkErrorPending();
}

// Builds the scene in steps that rest on one another: objects, then nodes, then the hierarchy,
// then static values and curves. False comes from the materials, the objects or the reference
// node. The results of the hierarchy and animation steps are not looked at, and a node that could
// not be made is simply skipped.
bool KZelReader3DS::ImportScene(KZelScene& scene)
{
    KPass& p = *mPass;
    p.mScene = &scene;
    // With the option off the ambient colour is set to black rather than left as the scene had it.
    const fcolor3ds ambient = mAmbientLight ? p.mAmbient : fcolor3ds{0.0f, 0.0f, 0.0f};
    scene.GetGlobalSettings().SetAmbientColor(KZelColor(ambient.red, ambient.green, ambient.blue, 1.0));

    if (p.mDatabase) {
        backdrop3ds* backdrop = nullptr;
        FtkGetBackdrop(p.mDatabase, &backdrop);
        if (backdrop && !FtkErrorPending()) {
            KZelGlobalCameraSettings& cameras = scene.GlobalCameraSettings();
            KZelCamera* producers[] = {cameras.GetCameraProducerBack(),        cameras.GetCameraProducerBottom(),
                                       cameras.GetCameraProducerFront(),       cameras.GetCameraProducerLeft(),
                                       cameras.GetCameraProducerPerspective(), cameras.GetCameraProducerRight(),
                                       cameras.GetCameraProducerTop()};
            const zelVectorTemplate3<double> color(backdrop->solid.red, backdrop->solid.green, backdrop->solid.blue);
            for (KZelCamera* camera : producers)
                if (camera)
                    camera->BackgroundColor.Set(color);
        }
        FtkFreeBackdrop(&backdrop);
        // A missing or unreadable backdrop does not fail the read. Its error has to go, or
        // CleanupRead would find it at the end and turn a good read into a failure.
        FtkClearErrors();
    }

    if (mMaterial && !ImportMaterials())
        return false;
    if (!ImportAllObjects())
        return false;
    // All nodes of all kinds must exist before any is attached, because a parent is found by name
    // and may be of another kind or come later in the file.
    Create3DSNodeToKModelLookup();
    if (mReferenceNode) {
        // Made after the file's nodes on purpose of the name index: a file node that is also
        // called "Zel_Root" was entered first and remains the one that children find by that name.
        p.mReferenceNode = NewNode(kReferenceNodeName);
        if (!p.mReferenceNode)
            return false;
        scene.GetRootNode()->AddChild(p.mReferenceNode);
        // The whole factor sits on this one node. The pivots are therefore taken unscaled in
        // Create3DSNodeToKModelLookup when the option is on; scaling in both places would apply
        // the factor twice.
        p.mReferenceNode->LclScaling.Set(zelVectorTemplate3<double>(mScaleFactor, mScaleFactor, mScaleFactor));
    }
    ImportMeshHierarchy(scene);
    ImportOmnilightHierarchy(scene);
    ImportSpotlightHierarchy(scene);
    ImportCameraHierarchy(scene);

    p.mStack = nullptr;
    p.mLayer = nullptr;
    if (mAnimation) {
        // The stack and the layer are needed together. If the layer cannot be made the stack is
        // destroyed again, so that no empty take stays in the scene, and both pointers are null
        // for the steps below.
        p.mStack = KZelAnimStack::Create(&scene, kTakeName);
        p.mLayer = p.mStack ? KZelAnimLayer::Create(&scene, kLayerName) : nullptr;
        if (p.mLayer)
            p.mStack->AddMember(p.mLayer);
        // Without both the pass goes on with static values only.
        if (!p.mStack || !p.mLayer) {
            if (p.mStack)
                p.mStack->Destroy();
            p.mStack = nullptr;
            p.mLayer = nullptr;
        }
    }
    ImportMeshAnim();
    ImportOmnilightAnim();
    ImportSpotlightAnim();
    ImportCameraAnim();
    if (!p.mStack)
        return true;

    // Starts as an inverted span, with its start after its stop. If it is still inverted after the
    // query, no curve gave an interval, and the take gets 0 to frame 150 at 30 frames per second,
    // which is 5 seconds.
    KTimeSpan span(kTimeInfinite, kTimeMinusInfinite);
    scene.GetRootNode()->GetAnimationInterval(span, p.mStack, 0);
    if (span.GetStart() > span.GetStop()) {
        KTime stop;
        stop.SetTime(0, 0, 0, 150, 0, KTime::eTimeMode30);
        span.Set(KTime(0), stop);
    }
    scene.ActiveAnimStackName.Set(KString(p.mStack->GetName()));
    KZelTakeInfo info;
    info.mName = p.mStack->GetName();
    info.mLocalTimeSpan = span;
    info.mReferenceTimeSpan = span;
    scene.SetTakeInfo(info);
    return true;
}

// Makes a node in the scene and enters it under its name for UniteWithParent. A second node of the
// same name is made as well, but the name keeps leading to the first. The node has no parent yet;
// the caller or a hierarchy step has to attach it.
KZelNode* KZelReader3DS::NewNode(const char* name)
{
    KZelNode* node = KZelNode::Create(mPass->mScene, name);
    if (node)
        mPass->mNodesByName.emplace(name, node);
    return node;
}

// The node under which everything without a usable parent goes. It must be asked for after
// ImportScene has made the reference node, or it would answer with the scene's root.
KZelNode* KZelReader3DS::TopNode()
{
    if (mReferenceNode && mPass->mReferenceNode)
        return mPass->mReferenceNode;
    return mPass->mScene ? mPass->mScene->GetRootNode() : nullptr;
}

// Makes one scene node per keyframer node, plus a target node for each spot light and camera, and
// connects the objects found by name. The lists of nodes are parallel to the records, with null
// where a node could not be made. Nothing is attached to a parent here.
bool KZelReader3DS::Create3DSNodeToKModelLookup()
{
    KPass& p = *mPass;
    if (!p.mScene)
        return true;
    // Every node that takes a mesh moves its points by the node's pivot. The pivots of all the
    // nodes that share a mesh add up; they are applied once, after the loop.
    std::vector<KZelVector4> offsets(p.mMeshes.size(), KZelVector4(0.0, 0.0, 0.0, 0.0));
    // Marks the meshes that at least one node has taken. It keeps the material list from being
    // used twice for a shared mesh and limits the final shift of points to meshes in use.
    std::vector<bool> given(p.mMeshes.size(), false);
    const double scale = mReferenceNode ? 1.0 : mScaleFactor;
    for (size_t i = 0; i < p.mMeshNodeRecords.size(); ++i) {
        const kfmesh3ds& record = *p.mMeshNodeRecords[i];
        const KNodeNames3DS& names = p.mMeshNodeNames[i];
        const std::string& name = names.mName;
        p.mMeshNodes[i] = nullptr;
        // Looked up by the object's name, not the node's: "Box.01" and "Box.02" are two nodes that
        // share the mesh "Box".
        const int mesh = mMesh ? KPass::FirstOf(p.mMeshByName, names.mObject.c_str()) : -1;
        KZelMesh* object = mesh >= 0 ? p.mMeshObjects[static_cast<size_t>(mesh)] : nullptr;
        KZelNode* node = NewNode(name.c_str());
        p.mMeshNodes[i] = node;
        if (!node || !object)
            continue;
        KZelVector4& offset = offsets[static_cast<size_t>(mesh)];
        // The pivot is turned to the scene's axes, (x, y, z) to (x, z, -y). A pivot of (1, 2, 3)
        // with scale 1 gives the offset (1, 3, -2), and the point (4, 5, 6) of the mesh ends at
        // (3, 2, 8).
        offset[0] += record.pivot.x * scale;
        offset[1] += record.pivot.z * scale;
        offset[2] += -record.pivot.y * scale;
        node->SetNodeAttribute(object);
        if (!given[static_cast<size_t>(mesh)]) {
            given[static_cast<size_t>(mesh)] = true;
            const auto materials = p.mMeshMaterials.find(object);
            if (materials != p.mMeshMaterials.end()) {
                for (KZelSurfaceMaterial* material : materials->second)
                    object->AM(material, 0, node, false);
                p.mMeshMaterials.erase(materials);
            }
        }
        if (object->GTC(0, KZelLayerElement::eDiffuseTextures) > 0)
            node->SetShadingMode(KZelNode::eTextureShading);
    }
    // A mesh that no node took keeps its points, and so does one without control points, since the
    // inner loop needs the pointer.
    for (size_t m = 0; m < p.mMeshObjects.size(); ++m) {
        KZelMesh* object = p.mMeshObjects[m];
        KZelVector4* points = object && given[m] ? object->GetControlPoints() : nullptr;
        for (int c = 0; points && c < object->GetControlPointsCount(); ++c)
            for (int axis = 0; axis < 3; ++axis)
                points[c][axis] -= offsets[m][axis];
    }

    for (size_t i = 0; i < p.mOmniNodeRecords.size(); ++i) {
        const std::string& name = p.mOmniNodeNames[i].mName;
        const int omni = mLight ? KPass::FirstOf(p.mOmniByName, name.c_str()) : -1;
        KZelLight* light = omni >= 0 ? p.mOmniLights[static_cast<size_t>(omni)] : nullptr;
        KZelNode* node = NewNode(name.c_str());
        p.mOmniNodes[i] = node;
        if (node && light) {
            node->SetNodeAttribute(light);
            p.mOmniOfNode[i] = omni;
        }
    }
    for (size_t i = 0; i < p.mSpotNodeRecords.size(); ++i) {
        const std::string& name = p.mSpotNodeNames[i].mName;
        const int spot = mLight ? KPass::FirstOf(p.mSpotByName, name.c_str()) : -1;
        KZelLight* light = spot >= 0 ? p.mSpotLights[static_cast<size_t>(spot)] : nullptr;
        KZelNode* node = NewNode(name.c_str());
        // A spot light "Spot01" gets the target node "Spot01.Target". The target is entered in the
        // name index too, so a file node can name it as its parent.
        KZelNode* target = NewNode((name + kTargetSuffix).c_str());
        p.mSpotNodes[i] = node;
        p.mSpotTargetNodes[i] = target;
        // Both nodes are needed: if either could not be made, the light stays unconnected and
        // mSpotOfNode keeps -1.
        if (node && target && light) {
            node->SetNodeAttribute(light);
            target->SetNodeAttribute(p.mSpotTargets[static_cast<size_t>(spot)]);
            p.mSpotOfNode[i] = spot;
        }
    }
    for (size_t i = 0; i < p.mCameraNodeRecords.size(); ++i) {
        const std::string& name = p.mCameraNodeNames[i].mName;
        const int index = mCamera ? KPass::FirstOf(p.mCameraByName, name.c_str()) : -1;
        KZelCamera* camera = index >= 0 ? p.mCameras[static_cast<size_t>(index)] : nullptr;
        KZelNode* node = NewNode(name.c_str());
        KZelNode* target = NewNode((name + kTargetSuffix).c_str());
        p.mCameraNodes[i] = node;
        p.mCameraTargetNodes[i] = target;
        if (node && target && camera) {
            node->SetNodeAttribute(camera);
            target->SetNodeAttribute(p.mCameraTargets[static_cast<size_t>(index)]);
        }
    }
    return true;
}

// False for a null argument, an unknown name or a child that AddChild refuses; the caller then has
// to choose another parent. The name is only read, although the parameter would allow a change.
bool KZelReader3DS::UniteWithParent(KZelNode* node, char*& parentName)
{
    if (!node || !parentName)
        return false;
    const auto found = mPass->mNodesByName.find(parentName);
    return found != mPass->mNodesByName.end() && found->second->AddChild(node);
}

namespace {

/// Under the node of the parent's name, else under the top node.
template <typename Unite>
void Attach(KZelNode* node, const char* parent, KZelNode* top, Unite unite)
{
    if (!node)
        return;
    char* name = const_cast<char*>(parent);
    // The empty name is sorted out first. A node without a name is in the index under the empty
    // text, and each node without a parent would otherwise be hung below it.
    if (*parent && unite(node, name))
        return;
    if (top)
        top->AddChild(node);
}

} // namespace

// True in every case: a parent that cannot be found is no failure, as the node then goes under the
// top node. A node that could not be made is passed over by Attach.
bool KZelReader3DS::ImportMeshHierarchy(KZelScene&)
{
    KPass& p = *mPass;
    KZelNode* top = TopNode();
    auto unite = [this](KZelNode* node, char*& name) { return UniteWithParent(node, name); };
    for (size_t i = 0; i < p.mMeshNodeRecords.size(); ++i)
        Attach(p.mMeshNodes[i], p.mMeshNodeNames[i].mParent.c_str(), top, unite);
    return true;
}

bool KZelReader3DS::ImportOmnilightHierarchy(KZelScene&)
{
    KPass& p = *mPass;
    KZelNode* top = TopNode();
    auto unite = [this](KZelNode* node, char*& name) { return UniteWithParent(node, name); };
    for (size_t i = 0; i < p.mOmniNodeRecords.size(); ++i)
        Attach(p.mOmniNodes[i], p.mOmniNodeNames[i].mParent.c_str(), top, unite);
    return true;
}

// Attaches a spot light or camera and its target, either of which may be null. For a light with
// parent "Arm" and a target without a parent name, both go under "Arm". If "Arm" is unknown, both
// go under the top node. A target with a parent name of its own is placed by that name, whatever
// happened to the light.
void KZelReader3DS::ParentLightOrCamera(KZelNode* light, KZelNode* target, const char* parent,
                                        const char* targetParent)
{
    KZelNode* top = TopNode();
    char* name = const_cast<char*>(parent);
    bool accepted = false;
    if (light) {
        accepted = *parent && UniteWithParent(light, name);
        if (!accepted && top)
            top->AddChild(light);
    }
    if (target) {
        char* targetName = const_cast<char*>(*targetParent ? targetParent : parent);
        // An unnamed target parent follows the light to the parent that accepted it.
        const bool united = *targetParent ? UniteWithParent(target, targetName)
                                          : accepted && UniteWithParent(target, targetName);
        if (!united && top)
            top->AddChild(target);
    }
    // Done after both have been placed, and just when both exist; a light whose target could not
    // be made is still in the hierarchy.
    if (light && target)
        light->SetTarget(target);
}

bool KZelReader3DS::ImportSpotlightHierarchy(KZelScene&)
{
    KPass& p = *mPass;
    for (size_t i = 0; i < p.mSpotNodeRecords.size(); ++i) {
        const KNodeNames3DS& names = p.mSpotNodeNames[i];
        ParentLightOrCamera(p.mSpotNodes[i], p.mSpotTargetNodes[i], names.mParent.c_str(), names.mTargetParent.c_str());
        // Set for spot light nodes alone; ImportCameraHierarchy shares the parenting code but
        // leaves this rotation as it is.
        if (p.mSpotNodes[i])
            p.mSpotNodes[i]->SetPostTargetRotation(KZelVector4(0.0, 0.0, 90.0));
    }
    return true;
}

// The same rules as for spot lights, with the names of the camera and of its target node as
// NodeNamesAt read them.
bool KZelReader3DS::ImportCameraHierarchy(KZelScene&)
{
    KPass& p = *mPass;
    for (size_t i = 0; i < p.mCameraNodeRecords.size(); ++i) {
        const KNodeNames3DS& names = p.mCameraNodeNames[i];
        ParentLightOrCamera(p.mCameraNodes[i], p.mCameraTargetNodes[i], names.mParent.c_str(),
                            names.mTargetParent.c_str());
    }
    return true;
}

} // namespace zelsdk_2012_0
