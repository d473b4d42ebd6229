#ifndef ZEL_FORMATS_COLLADA_KZELWRITERCOLLADA_H
#define ZEL_FORMATS_COLLADA_KZELWRITERCOLLADA_H
// Internal: not part of the interface.

#include "core/ktime.h"
#include "io/kzelwriter.h"
#include "scene/kzelnodeattribute.h"

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

class KStringList;
class KZelAnimCurve;
class KZelAnimLayer;
class KZelAnimStack;
class KZelFileTexture;
class KZelGeometry;
class KZelGeometryBase;
class KZelLayerContainer;
class KZelMesh;
class KZelNode;
class KZelBlendShapeChannel;
class KZelCamera;
class KZelProperty;
class KZelSurfaceMaterial;
class KZelTexture;
class KZelVector4;

/// Writes a scene as a Collada 1.4.1 document. The document's tree is built in memory during
/// Write (number arrays as their final text) and streamed into a file beside the target, which
/// replaces the target only once every byte is on disk. A mesh of triangles only is written as
/// it is, whatever the Triangulate option. Writing changes
/// the scene it writes: its objects are renamed to names the document can hold, the pivots are
/// prepared, and a scene without animation stack gets the stack "dummy" with the layer "dummyL".
///
/// Every id and sid written is a valid XML name, unique in the document: names are coded
/// (letters, digits and '_' stay, other bytes become "ZELASC" codes that the reader decodes)
/// and an id already taken gets a numbered suffix. What a node's attribute becomes is chosen
/// through a table by attribute type; a kind of attribute is written by adding its row.
class KZelWriterCollada : public KZelWriter
{
public:
    /// Seconds since 1970-01-01 UTC, for the asset's dates.
    typedef int64_t (*Clock)();
    /// The library slots, in the order they take in the document.
    enum ELibrary
    {
        eLibraryImages,
        eLibraryMaterials,
        eLibraryEffects,
        eLibraryGeometries,
        eLibraryControllers,
        eLibraryAnimations,
        eLibraryLights,
        eLibraryCameras,
        eLibraryVisualScenes,
        eLibraryCount
    };

    /// Matrices sampled for one node's animation in the single-matrix form, by default. A node
    /// whose animation would take more at the export frame rate is sampled this many times,
    /// evenly over its time span, with a warning.
    static constexpr int kDefaultMaxSampledMatrices = 1000000;

    KZelWriterCollada(KZelSdkManager& manager, int id);
    ~KZelWriterCollada() override;
    KZelWriterCollada(const KZelWriterCollada&) = delete;
    KZelWriterCollada& operator=(const KZelWriterCollada&) = delete;

    /// Checks that a file can be made in the target's folder (made when missing); the target
    /// itself is left alone until Write saves. Error 1 and false when it cannot.
    bool FileCreate(char* path) override;
    /// Forgets the target; true.
    bool FileClose() override;
    bool IsFileOpen() override;
    /// Nothing: the options are read in Write.
    void GetWriteOptions() override;
    /// Writes the scene. Error 4 for no document, 5 for a document that is no scene, 1 without
    /// FileCreate, 2 when the file cannot be saved; all false, the old file untouched. Each call
    /// starts clean.
    bool Write(KZelDocument* document) override;
    /// Renames the scene's objects, prepares the pivots and textures and chooses the stack.
    bool PreprocessScene(KZelScene& scene) override;
    /// False; changes nothing.
    bool PostprocessScene(KZelScene& scene) override;

    /// The clock of the asset's dates; null restores the system's.
    void SetClock(Clock clock);
    /// The most matrices one node's sampled animation may hold (at least 2).
    void SetMaxSampledMatrices(int count) { mMaxSampledMatrices = count < 2 ? 2 : count; }

    void AddNotificationError(const KString& text);
    void AddNotificationWarning(const KString& text);

    /// Whether X, Y or Z is 1e-6 or more in magnitude.
    static bool IsNonZeroVector(const KZelVector4& vector);
    /// Whether X, Y or Z differs from the value by 1e-6 or more.
    static bool DiffersFromUniform(const KZelVector4& vector, double value);
    /// The detached "texture" element of a shading channel, with its wrap and blend extra.
    xmlNode* ExportTextureElement(KZelTexture* texture, const KString& reference, int channel);

    // Whether the node's "Lcl Translation", "Lcl Rotation" (or one channel of it: 0 X, 1 Y,
    // 2 Z) or "Lcl Scaling" has a curve with a key on the writer's animation layer.
    bool IsTranslationAnimated(KZelNode* node) const;
    bool IsRotationAnimated(KZelNode* node) const;
    bool IsRotationChannelAnimated(KZelNode* node, int channel) const;
    bool IsScalingAnimated(KZelNode* node) const;

    /// Copies the geometry's points, normals, polygons and layers into the empty mesh.
    void CopyMeshForMorphTarget(KZelMesh* target, KZelGeometry* source);
    /// The curve of field-of-view angles of the camera's focal-length curve.
    void ConvertFocalLengthCurve(KZelAnimCurve* fieldOfView, KZelAnimCurve* focalLength, KZelCamera* camera);

protected:
    typedef bool (KZelWriterCollada::*AttributeWriter)(xmlNode* element, KZelNode* node);

    /// The ids of the elements of one geometry, each claimed once: its sources by layer (empty
    /// where the layer has no such element) and its vertices.
    struct GeometryIds
    {
        KString mBase; ///< the written name the ids derive from
        KString mPosition;
        KString mVertices;
        std::vector<KString> mNormals;
        std::vector<KString> mUVs;
        std::vector<KString> mColors;
    };

    bool ExportAsset(xmlNode* root);
    /// The visual scene with its nodes into its library; answers the "scene" element.
    xmlNode* ExportLibraries(KZelScene* scene);
    bool InsertLibraries(xmlNode* asset);
    /// The node and its subtree under the parent; a node's extra follows its child nodes.
    void ExportNodeRecursive(xmlNode* parent, KZelNode* node);
    /// The node element, or null; complete is false when its attribute could not be written.
    xmlNode* ExportNode(xmlNode* parent, KZelNode* node, bool& complete);
    bool ExportNodeAttribute(xmlNode* element, KZelNode* node);
    void ExportNodeExtra(xmlNode* element, KZelNode* node);

    // Node transforms.
    /// The node's transform as one matrix or as the stack of its transform model; true.
    bool ExportTransform(xmlNode* element, KZelNode* node);
    /// Both pivot sets of the node and of every node below it made active, and the
    /// post-rotation of cameras and of spot and directional lights turned by 90 degrees.
    void PreprocessNode(KZelNode* node);

    // Geometry.
    /// The geometry of the node's mesh in the geometry library, or null; controller is the id
    /// of the outermost controller written for it (empty without one).
    xmlNode* ExportNodeGeometry(KZelNode* node, KString& controller);
    /// The detached "mesh" element of the node's mesh: one primitive for each material the
    /// polygons use (default-material textures count as materials), and one for the polygons
    /// of no material. Its skin and morph controllers are written too.
    xmlNode* ExportNodeMesh(KZelNode* node, const KString& base, const KString& geometryId, KString& controller);
    xmlNode* ExportVertices(xmlNode* mesh, KZelGeometryBase* geometry, const GeometryIds& ids);
    /// The pending target meshes into the geometry library; false without one. Each entry's
    /// name is the id its geometry takes (claimed by whoever made the entry); an id already in
    /// the library is passed over.
    bool ExportLibraryGeometries();
    /// One unattached "geometry" of the geometry and its name, all polygons in one primitive.
    xmlNode* ExportGeometry(KZelNodeAttribute* geometry, const KString& name);
    xmlNode* ExportPositionSource(xmlNode* mesh, KZelNodeAttribute* geometry, const GeometryIds& ids);
    /// The normal, UV and vertex-colour sources of every layer; null when one is missing.
    xmlNode* ExportLayerSources(xmlNode* mesh, KZelLayerContainer* geometry, const GeometryIds& ids);
    xmlNode* ExportNormalSource(xmlNode* mesh, KZelLayerContainer* geometry, const GeometryIds& ids, int layer);
    xmlNode* ExportUVSource(xmlNode* mesh, KZelLayerContainer* geometry, const GeometryIds& ids, int layer);
    xmlNode* ExportVertexColorSource(xmlNode* mesh, KZelLayerContainer* geometry, const GeometryIds& ids, int layer);
    /// One primitive of the polygons listed (all of them when polygons is null), with the
    /// material symbol when it is not empty; null for a mesh without node unless asked.
    xmlNode* ExportPolygons(xmlNode* mesh, KZelMesh* target, const KString& symbol, const GeometryIds& ids,
                            bool withoutNode, const std::vector<int>* polygons = nullptr);
    /// Claims the ids of the geometry's elements.
    GeometryIds ClaimGeometryIds(KZelLayerContainer* geometry, const KString& base);

    // Skin and morph controllers.
    /// The skin controller of that id over the source (the geometry or its morph); true.
    bool ExportSkinController(KZelGeometry* geometry, const KString& base, const KString& id, const KString& source);
    /// The morph controller of that id over the geometry, whose targets become pending target
    /// meshes; true.
    bool ExportMorphController(KZelGeometry* geometry, const KString& id, const KString& geometryId);

    // Animations.
    /// The animations of the node and of every node below it, depth first; true.
    bool ExportAnimationRecursive(KZelNode* node);
    /// Every animation of one node: its transform curves (or its sampled matrix), visibility,
    /// and the curves of its light, camera or blend shapes.
    void ExportNodeAnimation(KZelNode* node);
    /// One curve of at least two keys as an "animation" under the parent, its ids made of base
    /// and member, its channel aimed at target; values and tangents divided by 100 for a
    /// per-cent curve. False (nothing written) for a curve of fewer keys or a target written
    /// already.
    bool ExportCurveAnimation(xmlNode* parent, KZelAnimCurve* curve, const KString& base, const KString& member,
                              const KString& target, bool percent);
    /// The node's local matrix sampled over its animation, as an "animation" under the parent.
    void ExportSampledMatrix(xmlNode* parent, KZelNode* node, const KString& nodeId);

    // Materials, effects, images and textures.
    /// The material's element in the material library, written with its effect at the first
    /// request; null when it cannot be made.
    xmlNode* ExportMaterial(KZelSurfaceMaterial* material);
    /// The material's effect of that id in the effect library.
    xmlNode* ExportEffect(KZelSurfaceMaterial* material, const KString& id);
    /// The property's value (or its first file texture) into the "setparam"; false when the
    /// property holds nothing a "setparam" can.
    bool ExportSetParamValue(KZelProperty& property, xmlNode* setparam);
    /// The id of the texture's image, written at the first request.
    KString ExportImage(KZelFileTexture* texture);
    /// Binds every file texture of the mesh's texture elements into the effects of the
    /// materials its polygons use; false on an error that ends the mesh's export.
    bool ExportMeshTextures(KZelGeometry* mesh);
    /// The texture into the channel (0 to 5 of the texture channels) of the material's effect,
    /// with the layer's texture coordinates; false on an error.
    bool BindTextureToEffect(xmlNode* material, KZelFileTexture* texture, int layer, int channel);
    /// The material of a texture that uses the default material, for the channel; made for
    /// the document at the first request and destroyed with it.
    KZelSurfaceMaterial* GetTextureMaterial(KZelFileTexture* texture, int channel);
    /// The name a material's elements carry.
    KString MaterialName(const KZelSurfaceMaterial* material) const;

    // Cameras and lights.
    /// A detached "camera" element of the node's camera, or null.
    xmlNode* ExportCamera(KZelNode* node);
    /// The element of the node's camera in the camera library, written at the first request.
    xmlNode* ExportCameraToLibrary(KZelNode* node);
    /// A detached "light" element of the node's light, or of the scene's ambient light for a
    /// null node; null on failure.
    xmlNode* ExportLight(KZelNode* node);
    /// The element of the node's light in the light library, written at the first request.
    xmlNode* ExportLightToLibrary(KZelNode* node);
    /// A light and a node of their own for a scene ambient colour that is not black.
    void ExportSceneAmbient(xmlNode* visualScene);

    // Rows of the attribute table.
    bool ExportNullAttribute(xmlNode* element, KZelNode* node);
    bool ExportMarkerAttribute(xmlNode* element, KZelNode* node);
    bool ExportSkeletonAttribute(xmlNode* element, KZelNode* node);
    bool ExportCameraSwitcherAttribute(xmlNode* element, KZelNode* node);
    bool ExportCameraAttribute(xmlNode* element, KZelNode* node);
    bool ExportLightAttribute(xmlNode* element, KZelNode* node);
    bool ExportMeshAttribute(xmlNode* element, KZelNode* node);
    /// NURBS and patches: triangulated in place and written as meshes, with a warning.
    bool ExportNurbsAttribute(xmlNode* element, KZelNode* node);
    /// Attributes nothing writes: a warning, the node keeps its transforms.
    bool ExportUnknownAttribute(xmlNode* element, KZelNode* node);

    /// The slot's element, made on first use.
    xmlNode* GetLibrary(ELibrary library);
    /// The id, or it with the first free suffix "_1", "_2", ... when it is taken.
    KString ClaimId(const KString& wanted);
    /// The id given to the object's element (claimed before the node walk for nodes).
    KString GetObjectId(const KZelObject* object) const;
    /// The name an object's elements carry: its name, coded.
    static KString WrittenName(const KZelObject* object);
    /// Gives every node of the scene its id, parents first.
    void ClaimNodeIds(KZelNode* root);
    /// Frees what a Write left and empties the per-document state.
    void ResetDocument();
    /// Whether the property's curve node on the writer's layer has a keyed curve on the
    /// channel (any channel for -1).
    bool IsPropertyAnimated(KZelProperty& property, int channel) const;

    KString mFileName;
    bool mFileCreated;
    bool mStatus;
    xmlDoc* mDocument;
    KZelScene* mScene;
    KZelAnimStack* mAnimStack;
    KZelAnimLayer* mAnimLayer;
    xmlNode* mLibraries[eLibraryCount];
    KStringList* mPendingTargetMeshes;
    bool mTriangulate;
    bool mSingleMatrix;
    KTime mSamplingPeriod;
    Clock mClock;
    std::set<KString> mIds;
    std::map<const KZelObject*, KString> mObjectIds;
    /// The materials of textures that use the default material, by texture and channel, and
    /// the names their elements carry; they live for one document.
    std::map<std::pair<const KZelTexture*, int>, KZelSurfaceMaterial*> mTextureMaterials;
    std::map<const KZelSurfaceMaterial*, KString> mTextureMaterialNames;
    /// The target of each blend-shape channel's weight, in the weights of its morph.
    std::map<const KZelBlendShapeChannel*, KString> mMorphWeightTargets;
    /// The channel targets animated already (a light or camera several nodes share).
    std::set<KString> mAnimatedTargets;
    int mMaxSampledMatrices;
};

} // namespace zelsdk_2012_0

#endif
