#ifndef ZEL_FORMATS_MESH_3DS_KZELREADER3DS_H
#define ZEL_FORMATS_MESH_3DS_KZELREADER3DS_H

#include "core/kstring.h"
#include "io/kzelreader.h"

#include <memory>

namespace zelsdk_2012_0 {

class KZelCamera;
class KZelLight;
class KZelMesh;
class KZelNode;
class KZelScene;
struct camera3ds;
struct fcolor3ds;
struct keyheader3ds;
struct kfrotkey3ds;
struct light3ds;
struct mesh3ds;
struct point3ds;

/// Reads a 3DS file into a scene: its meshes (split by smoothing group), materials with their
/// texture maps, omni and spot lights and cameras (with target nodes), the keyframer's node
/// hierarchy and its tracks as TCB curves of a take "Take 001". The file is Z-up: a point
/// (x, y, z) becomes (x, z, -y). Notices go to the message text; a file the 3DS toolkit cannot
/// read fails the read with error 0 and the toolkit's reason.
///
/// The steps below are the read pass's; outside Read they work on the lists of the last pass,
/// which are empty, and on no animation layer (static values only).
class KZelReader3DS : public KZelReader
{
public:
    KZelReader3DS(KZelSdkManager& manager, int id);
    /// The options and the file name; neither a pass nor the IO settings.
    KZelReader3DS(const KZelReader3DS& other);
    KZelReader3DS& operator=(const KZelReader3DS& other);
    ~KZelReader3DS() override;

    using KZelReader::FileOpen;
    /// Error 3 "File not opened" when the toolkit cannot open the file for reading. The file is
    /// opened again by Read, on the thread that reads.
    bool FileOpen(char* fileName) override;
    /// Forgets the file; true.
    bool FileClose() override;
    /// Whether a file name is held.
    bool IsFileOpen() override;
    /// The options are read by Read: true.
    bool GetReadOptions(bool parseFile = true) override;
    /// Reads the whole file into the scene. Error 7 for a null document, 8 for a document that
    /// is not a scene, 3 when no file is open or it cannot be opened again, 0 with the reason
    /// when the file cannot be read.
    bool Read(KZelDocument* document) override;

    /// Builds the scene from the lists Read filled.
    virtual bool ImportScene(KZelScene& scene);
    /// Makes the meshes, lights, cameras and target markers of the records.
    virtual bool ImportAllObjects();

    // Nodes and the hierarchy.
    /// One node per keyframer node, with the object of its name; true.
    bool Create3DSNodeToKModelLookup();
    bool ImportMeshHierarchy(KZelScene& scene);
    bool ImportOmnilightHierarchy(KZelScene& scene);
    bool ImportSpotlightHierarchy(KZelScene& scene);
    bool ImportCameraHierarchy(KZelScene& scene);
    /// Makes the node a child of the node this pass made under that name; false when there is
    /// none or it refuses the child.
    bool UniteWithParent(KZelNode* node, char*& parentName);
    /// Releases the toolkit's records and database; false when the toolkit reported an error.
    bool CleanupRead();

    // Objects.
    /// One Phong material (and its textures) per material record; false when one cannot be made.
    bool ImportMaterials();
    /// Fills the mesh from the record; true.
    bool ConvertMesh3DStoCX(mesh3ds* record, KZelMesh* mesh);
    bool ConvertOmnilight3DStoCX(light3ds* record, KZelLight* light);
    bool ConvertSpotlight3DStoCX(light3ds* record, KZelLight* light);
    bool ConvertCamera3DStoCX(camera3ds* record, KZelCamera* camera);

    // Tracks: static values always, TCB curves on the pass's "Base Layer" with Animation.
    bool CreateTransDataFrom3DSAnim(KZelNode* node, unsigned count, keyheader3ds* keys, point3ds* values);
    bool CreateRotDataFrom3DSAnim(KZelNode* node, unsigned count, keyheader3ds* keys, kfrotkey3ds* values);
    bool CreateScaleDataFrom3DSAnim(KZelNode* node, unsigned count, keyheader3ds* keys, point3ds* values);
    /// False when the node has neither a light nor a marker.
    bool CreateColorDataFrom3DSAnim(KZelNode* node, unsigned count, keyheader3ds* keys, fcolor3ds* values);
    /// A spot light's hotspot as its "Cone angle".
    bool CreateScalarDataFrom3DSAnim(KZelNode* node, unsigned count, keyheader3ds* keys, float* values);
    bool CreateFOVDataFrom3DSAnim(KZelNode* node, unsigned count, keyheader3ds* keys, float* values);
    bool CreateRollDataFrom3DSAnim(KZelNode* node, unsigned count, keyheader3ds* keys, float* values);
    bool ImportMeshAnim();
    bool ImportOmnilightAnim();
    bool ImportSpotlightAnim();
    bool ImportCameraAnim();

private:
    struct KPass;

    /// Error 0 with the toolkit's reason; false.
    bool ToolkitFailure();
    void ReadOptions();
    bool FetchRecords();
    KZelNode* NewNode(const char* name);
    KZelNode* TopNode();
    void ParentLightOrCamera(KZelNode* light, KZelNode* target, const char* parent, const char* targetParent);

    bool mTexture = true;
    bool mMaterial = true;
    bool mAnimation = true;
    bool mMesh = true;
    bool mLight = true;
    bool mCamera = true;
    bool mFilter = false;
    bool mAmbientLight = true;
    bool mSmoothgroup = true;
    bool mReferenceNode = false;
    bool mRescaling = true;
    double mScaleFactor = 1.0;
    KString mFileName;
    bool mFileOpen = false;
    std::unique_ptr<KPass> mPass;
};

} // namespace zelsdk_2012_0

#endif
