#ifndef ZEL_FORMATS_MESH_3DS_KZELWRITER3DS_H
#define ZEL_FORMATS_MESH_3DS_KZELWRITER3DS_H

#include "core/kstring.h"
#include "core/ktime.h"
#include "io/kzelwriter.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"

#include <memory>

namespace zelsdk_2012_0 {

class KFCurve;
class KZelAnimLayer;
class KZelAnimStack;
class KZelCamera;
class KZelLight;
class KZelMesh;
class KZelNode;
class KZelScene;
struct camera3ds;
struct fcolor3ds;
struct keyheader3ds;
struct kfcamera3ds;
struct kfmesh3ds;
struct kfomni3ds;
struct kfrotkey3ds;
struct kfspot3ds;
struct light3ds;
struct material3ds;
struct mesh3ds;
struct point3ds;

/// Writes a scene as a 3DS file: meshes (NURBS and patches triangulated first) with their
/// materials and texture maps, omni and spot lights, cameras, and a keyframer node per node
/// whose tracks sample the take's curves at every frame of 30 frames per second. The scene is
/// Y-up: a point (x, y, z) is written as (x, -z, y). A reference node ("Zel_Root") is left out:
/// its scale goes to the master scale, and the rest of its transform to the nodes below it,
/// which become top-level nodes. Node names are shortened to 10 characters
/// and material names to 15, and texture files are copied beside the file under short names.
/// The write leaves the scene as it was: the names go back, and the triangulation works on
/// copies of the geometry.
///
/// Not among the registered writers: callers construct it. The file replaces an older one only
/// once it is complete; a failed write leaves the old file as it was.
class KZelWriter3DS : public KZelWriter
{
public:
    KZelWriter3DS(KZelSdkManager& manager, int id);
    ~KZelWriter3DS() override;
    KZelWriter3DS(const KZelWriter3DS&) = delete;
    KZelWriter3DS& operator=(const KZelWriter3DS&) = delete;

    /// Error 1 "File not opened" when the file cannot be made. The file is the thread's: Write
    /// runs on the same thread.
    bool FileCreate(char* fileName) override;
    /// Drops a file Write did not complete; true.
    bool FileClose() override;
    bool IsFileOpen() override;
    /// The options are read by Write: nothing to do.
    void GetWriteOptions() override;
    /// Error 4 for a null document, 5 for one that is not a scene, 1 when no file was created
    /// on this thread, 3 when the file cannot be written, 7 with the reason when the scene
    /// cannot be stored (a mesh of more than 65,535 points or faces, an animation of more than
    /// 2^31 frames, a record the toolkit refuses).
    bool Write(KZelDocument* document) override;
    /// Renames the scene's objects for the format and places the textures of its materials in
    /// the meshes' texture elements; true.
    bool PreprocessScene(KZelScene& scene) override;
    /// Nothing: false.
    bool PostprocessScene(KZelScene& scene) override;

    // Steps of the write pass.
    /// Reads the options, makes the database and shortens the scene's names.
    bool InitWrite();
    /// Writes the node and the nodes below it, parents first.
    void ExportZelNode(KZelNode* node);
    /// Writes the database and closes the file; false when the toolkit reported an error.
    bool CleanupWrite();

    // Records. Each is new, or null; the caller releases it with the toolkit.
    mesh3ds* ConvMeshCXto3DS(KZelMesh* mesh, KZelVector4 t, KZelVector4 r, KZelVector4 s, const char* name);
    /// One material, texture and second texture combination of the mesh's layer 0.
    material3ds* ConvMaterialCXto3DS(KZelMesh* mesh, int material, int texture1, int texture2);
    /// A clone of the mesh in its scene with one control point per polygon vertex.
    KZelMesh* VertexToPoint(KZelMesh* mesh);
    /// Copies the file beside the 3DS file under its short name; false with a message when it
    /// cannot.
    bool CopyTextureFile(const char* path);
    /// A file name of 13 characters or more as eight characters and its extension.
    static void ShortenFileName83(KString& name);
    light3ds* ConvOmnilightCXto3DS(KZelLight* light, KZelVector4 t, const char* name);
    light3ds* ConvSpotlightCXto3DS(KZelLight* light, KZelVector4 t, KZelVector4 r, const char* name);
    /// Also puts the camera's background colour into the file.
    camera3ds* ConvCameraCXto3DS(KZelCamera* camera, KZelVector4 t, const char* name);
    kfmesh3ds* ConvMeshNodeCXto3DS(KZelNode* node);
    kfomni3ds* ConvOmnilightNodeCXto3DS(KZelNode* node);
    kfspot3ds* ConvSpotlightNodeCXto3DS(KZelNode* node);
    kfcamera3ds* ConvCameraNodeCXto3DS(KZelNode* node);

    // Tracks: key i samples the curves at frame i of 30 frames per second. True.
    bool Create3DSTransDataFromTCB(keyheader3ds* keys, point3ds* values, KFCurve* x, KFCurve* y, KFCurve* z,
                                   unsigned long count);
    bool Create3DSScaleDataFromTCB(keyheader3ds* keys, point3ds* values, KFCurve* x, KFCurve* y, KFCurve* z,
                                   unsigned long count);
    bool Create3DSColorDataFromTCB(keyheader3ds* keys, fcolor3ds* values, KFCurve* r, KFCurve* g, KFCurve* b,
                                   unsigned long count);
    bool Create3DSScalarDataFromTCB(keyheader3ds* keys, float* values, KFCurve* curve, unsigned long count);
    /// Each key the turn from the frame before (XYZ Euler degrees in the curves).
    bool Create3DSRotDataFromTCB(keyheader3ds* keys, kfrotkey3ds* values, KFCurve* x, KFCurve* y, KFCurve* z,
                                 unsigned long count);
    /// Single values in 3DS axes: (t.x, -t.z, t.y), (s.x, s.z, s.y), and XYZ Euler degrees.
    static void ConvTCXto3DS(double* out, KZelVector4 t);
    static void ConvSCXto3DS(double* out, KZelVector4 s);
    static void ConvRCXto3DS(double* out, KZelVector4 e);

    // The deformation family every mesh writer carries; the 3DS pass itself does not use it.
    /// The node is not used.
    static void ComputeShapeDeformation(KZelNode* node, KZelMesh* mesh, KZelVector4* points);
    /// Link globals by GetGlobalPosition.
    static void ComputeLinkDeformation(KZelXMatrix& meshGlobal, KZelMesh* mesh, KZelVector4* points);
    static KZelXMatrix GetLocalPosition(KZelNode* node);
    static KZelXMatrix GetGlobalPosition(KZelNode* node);
    static void MatrixScale(KZelXMatrix& matrix, double factor);
    static void MatrixAddToDiagonal(KZelXMatrix& matrix, double value);
    static void MatrixAdd(KZelXMatrix& target, KZelXMatrix& addend);

private:
    struct KPass;

    mesh3ds* ConvertMesh(KZelMesh* mesh, KZelNode* node, KZelVector4 t, KZelVector4 r, KZelVector4 s,
                         const char* name);
    material3ds* ConvertMaterial(KZelMesh* mesh, KZelNode* node, int material, int texture1, int texture2);
    /// The key count of the node's tracks.
    uint32_t KeyCount(KZelNode* node);
    /// The file leaves out a reference node ("Zel_Root") and its children become top-level:
    /// what of its transform (with its parents') the master scale does not carry, for the
    /// records of the nodes below it. False when the parent is no such node or the rest is
    /// nothing.
    bool ReferencePlacement(KZelNode* parent, KZelXMatrix& placement) const;
    /// Stops the pass with error 7 and the reason (the first one given is kept).
    void Refuse(const char* reason);
    /// After a toolkit call: false, the pass stopped, when it left an error pending.
    bool ToolkitOk();
    /// The file is dropped, the old one stays; the error is set.
    bool Fail();

    bool mExportTexture = true;
    bool mExportMaterial = true;
    bool mExportAnimation = true;
    bool mExportMesh = true;
    bool mExportLight = true;
    bool mExportCamera = true;
    bool mExportAmbientLight = true;
    bool mTexUVByPoly = false;
    bool mReferenceNode = false;
    bool mRescaling = true;
    bool mAnimated = true;
    double mUnitScale = 1.0;
    /// The scale a reader gives its reference node back from the master scale written.
    double mReferenceScale = 1.0;
    KTime mSpanStart;
    KTime mSpanStop;
    int mMeshCounter = 0;
    KString mFileName;
    std::unique_ptr<KPass> mPass;
};

} // namespace zelsdk_2012_0

#endif
