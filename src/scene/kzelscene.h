#ifndef ZEL_SCENE_KZELSCENE_H
#define ZEL_SCENE_KZELSCENE_H

#include "core/karraytemplate.h"
#include "core/kset.h"
#include "geometry/kzellayerelement.h"
#include "manager/kzelobjectclass.h"
#include "scene/kzeldocument.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelgloballightsettings.h"
#include "scene/kzelglobaltimesettings.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelobjectwatch.h"

namespace zelsdk_2012_0 {

class KZelAnimEvaluator;
class KZelCharacter;
class KZelCharacterPose;
class KZelControlSetPlug;
class KZelDocumentInfo;
class KZelGenericNode;
class KZelGeometry;
class KZelGlobalSettings;
class KZelLayerContainer;
class KZelNode;
class KZelPose;
class KZelSurfaceMaterial;
class KZelTexture;
class KZelVideo;

/// The document of one scene: a node hierarchy under a root node, the objects the nodes use,
/// the scene-wide settings, the time-warp sets of its takes and its evaluator. Every object
/// of the scene is a member of it; the typed lists below are those members of one class, in
/// connection order.
class KZelScene : public KZelObjectClass<KZelScene, KZelDocument>
{
public:
    /// Made with the scene, never replaced.
    KZelNode* GetRootNode() const { return mRootNode; }
    /// The scene's first member of its class, named "GlobalSettings"; made again when it has
    /// gone.
    KZelGlobalSettings& GetGlobalSettings();
    const KZelGlobalSettings& GetGlobalSettings() const;
    KZelGlobalLightSettings& GlobalLightSettings() { return mLightSettings; }
    /// Holds the seven producer cameras, which are not members of the scene.
    KZelGlobalCameraSettings& GlobalCameraSettings() { return mCameraSettings; }
    KZelGlobalTimeSettings& GlobalTimeSettings() { return mTimeSettings; }

    KZelDocumentInfo* GetSceneInfo() const { return GetDocumentInfo(); }
    void SetSceneInfo(KZelDocumentInfo* info) { SetDocumentInfo(info); }

    /// The evaluator last set or found; without one, the first member evaluator, else a new
    /// classic evaluator "ZelSdkDefaultEvaluator" made in the scene. Never one that was
    /// destroyed, nor one that left the scene.
    KZelAnimEvaluator* GetEvaluator();
    /// Remembers a non-null evaluator, without connecting or owning it; null is ignored.
    void SetEvaluator(KZelAnimEvaluator* evaluator);

    // Typed member lists. Adding connects, removing disconnects without destroying; both
    // answer the connection's result (false for null). Indexes outside the list give null.
    bool AddMaterial(KZelSurfaceMaterial* material);
    bool RemoveMaterial(KZelSurfaceMaterial* material);
    int GetMaterialCount() const;
    KZelSurfaceMaterial* GetMaterial(int index) const;
    KZelSurfaceMaterial* GetMaterial(const char* name) const;

    bool AddTexture(KZelTexture* texture);
    bool RemoveTexture(KZelTexture* texture);
    int GetTextureCount() const;
    KZelTexture* GetTexture(int index) const;
    KZelTexture* GetTexture(const char* name) const;

    bool AddNode(KZelNode* node);
    bool RemoveNode(KZelNode* node);
    int GetNodeCount() const;
    KZelNode* GetNode(int index) const;
    /// The first node of exactly that name.
    KZelNode* FindNodeByName(const KString& name) const;

    bool AddGeometry(KZelGeometry* geometry);
    bool RemoveGeometry(KZelGeometry* geometry);
    int GetGeometryCount() const;
    KZelGeometry* GetGeometry(int index) const;

    bool AddVideo(KZelVideo* video);
    bool RemoveVideo(KZelVideo* video);
    int GetVideoCount() const;
    KZelVideo* GetVideo(int index) const;

    bool AddGenericNode(KZelGenericNode* node);
    bool RemoveGenericNode(KZelGenericNode* node);
    int GetGenericNodeCount() const;
    KZelGenericNode* GetGenericNode(int index) const;
    KZelGenericNode* GetGenericNode(const char* name) const;

    bool AddPose(KZelPose* pose);
    bool RemovePose(KZelPose* pose);
    bool RemovePose(int index);
    int GetPoseCount() const;
    KZelPose* GetPose(int index) const;

    // Characters, control-set plugs and character poses are made by the scene: the index of
    // the new one, -1 when it could not be made. Destroying an index outside does nothing.
    int CreateCharacter(const char* name);
    void DestroyCharacter(int index);
    int GetCharacterCount() const;
    KZelCharacter* GetCharacter(int index) const;
    int CreateControlSetPlug(const char* name);
    void DestroyControlSetPlug(int index);
    int GetControlSetPlugCount() const;
    KZelControlSetPlug* GetControlSetPlug(int index) const;
    int CreateCharacterPose(const char* name);
    void DestroyCharacterPose(int index);
    int GetCharacterPoseCount() const;
    KZelCharacterPose* GetCharacterPose(int index) const;

    // The array's content is replaced by the list, in order.
    void FillNodeArray(KArrayTemplate<KZelNode*>& nodes) const;
    void FillPoseArray(KArrayTemplate<KZelPose*>& poses) const;
    void FillMaterialArray(KArrayTemplate<KZelSurfaceMaterial*>& materials) const;
    void FillTextureArray(KArrayTemplate<KZelTexture*>& textures) const;

    /// The attribute class of each type; the attribute base for a value outside 0 to 21.
    static kZelClassId ConvertAttributeTypeToClassID(KZelNodeAttribute::EAttributeType type);
    /// Below node, depth first: a skeleton node read from an old file, inheriting "Rrs" under a
    /// parent that is no skeleton, inherits "RSrs" instead.
    void FixInheritType(KZelNode* node);
    /// An attribute that several nodes show is shown by all of them only when every one of
    /// them shows it: their "Show" becomes the AND of theirs.
    void SyncShowPropertyForInstance();

    // Material and texture layer elements against the nodes' connections, over the
    // scene's geometries in index order.
    /// Before writing: every material a material element lists is connected to the nodes
    /// that use its geometry (Direct elements become IndexToDirect); a material carrying a
    /// "BRXTAssetReferenceID" string becomes, on every node, one plain object of its name
    /// holding only that string, and is destroyed. A geometry no node uses loses its
    /// material elements.
    void ConnectMaterials();
    /// Before writing: the same for the textures of the 17 texture channels; index entries
    /// past a texture list become -1.
    void ConnectTextures();
    /// After reading: Index material elements become IndexToDirect over the materials of
    /// the geometry's first node.
    void ReindexMaterialConnections();
    /// After reading: material elements list the first node's materials, and their index
    /// entries refer to them.
    void BuildMaterialLayersDirectArray();
    /// After reading: texture elements list the first node's textures likewise (a Direct
    /// element only on the first texture channel).
    void BuildTextureLayersDirectArray();

    // Geometry fix-ups over the scene's nodes, in index order.
    /// Every node whose attribute is a NURBS surface gets an equivalent older NURBS surface
    /// in its place, with the surface's blend-shape animation.
    void ConvertNurbsSurfaceToNurb();
    /// Meshes whose layer 0 has normals by polygon vertex get their normals by control point
    /// computed again.
    void ConvertMeshNormals();
    /// Removes the attribute of every node whose attribute is a NURBS curve; the nodes stay,
    /// as plain nodes.
    void ConvertNurbCurvesToNulls();
    /// The curves on surface of the scene's NURBS surfaces, counted together.
    int GetCurveOnSurfaceCount() const;

    // Time-warp sets of the takes, shared with copies of the scene until their last owner
    // goes.
    /// A new empty set under the name (a name may hold several); null for a null name or
    /// when memory runs out.
    KSet* AddTakeTimeWarpSet(const char* takeName);
    /// A set registered under the name, or null.
    KSet* GetTakeTimeWarpSet(const char* takeName);

    /// Back to a new scene's state: the same root node without children, a new
    /// "GlobalSettings", default records, no members, take descriptions nor information
    /// object. The time-warp sets stay.
    void Clear() override;
    /// The settings records, the global settings and the time-warp sets (shared) of another
    /// scene; nothing else.
    KZelObject& Copy(const KZelObject& other) override;

    /// Destroys the scene at once, with its members and every object reachable from them
    /// that nothing outside keeps connected; what survives is cut loose from what goes. The
    /// manager's lists are updated in one pass when the scene is gone. The pointer is invalid
    /// afterwards.
    void ForceKill();

    /// Drops a disconnected evaluator.
    bool ConnecNotify(const KZelConnectEvent& event) override;

protected:
    friend class KZelObjectClass<KZelScene, KZelDocument>;
    KZelScene(KZelSdkManager& manager, const char* name);

    /// The document's step, the root node, the records and "GlobalSettings"; from a source,
    /// its records and settings.
    void Construct(const KZelObject* from) override;
    using KZelDocument::Construct;
    void Destruct(bool recursive, bool dependents) override;

    /// Appends, from node down, depth first and a node before its children, every node that
    /// has a source of the class.
    void FillNodeArrayRecursive(KArrayTemplate<KZelNode*>& array, kZelClassId classId, KZelNode* node);

private:
    void ConnectTextureLayerElement(KZelLayerContainer* geometry, KZelLayerElement::ELayerElementType channel,
                                    KZelNode* node);
    void BuildTextureLayersDirectArrayForLayerType(KZelLayerContainer* geometry,
                                                   KZelLayerElement::ELayerElementType channel);

    /// The records' own objects and entries go; the records stay usable.
    void ReleaseRecords();
    void ReleaseTimeWarpSets();
    /// Only the set each take name finds stays.
    void DropUnfoundTimeWarpSets();
    /// The entry at index goes; its record loses this scene as an owner.
    void ReleaseTimeWarpEntry(int index);
    bool FoundByItsName(int index);
    KZelGlobalSettings* FindGlobalSettings() const;
    KZelGlobalSettings* CreateGlobalSettings();
    /// Every member goes, each with its own sources.
    void DestroyMembers();

    KZelNode* mRootNode = nullptr;
    KZelGlobalLightSettings mLightSettings;
    KZelGlobalCameraSettings mCameraSettings;
    KZelGlobalTimeSettings mTimeSettings;
    KZelObjectWatchOf<KZelAnimEvaluator> mEvaluator;
    /// Take name to a shared record of a set and its owner count.
    KCharPtrSet mTakeTimeWarpSets;
};

} // namespace zelsdk_2012_0

#endif
