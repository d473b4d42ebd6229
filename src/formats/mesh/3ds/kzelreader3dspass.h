#ifndef ZEL_FORMATS_MESH_3DS_KZELREADER3DSPASS_H
#define ZEL_FORMATS_MESH_3DS_KZELREADER3DSPASS_H
// Internal: not part of the interface.

// What one read of a 3DS file holds between its steps: the toolkit's records and the scene
// objects made from them, in lists that run in parallel.

#include "formats/mesh/3ds/kzelreader3ds.h"
#include "formats/mesh/3ds/toolkit/values3ds.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace zelsdk_2012_0 {

class KZelAnimLayer;
class KZelAnimStack;
class KZelFileTexture;
class KZelMarker;
class KZelSurfaceMaterial;
struct chunkdb3ds;
struct kfcamera3ds;
struct kfmesh3ds;
struct kfomni3ds;
struct kfspot3ds;
struct material3ds;
struct scenesettings3ds;

/// The whole names a keyframer node's chunks hold. A record keeps only the first ten
/// characters of a name, and objects whose names share those would be taken for one.
struct KNodeNames3DS
{
    std::string mName;         ///< the object's name, ".instance" appended for an instance
    std::string mObject;       ///< the name of the object the node shows
    std::string mParent;       ///< the parent's name, or empty
    std::string mTargetParent; ///< the parent's name of a camera's or spot's target, or empty
};

struct KZelReader3DS::KPass
{
    KPass() = default;
    KPass(const KPass&) = delete;
    KPass& operator=(const KPass&) = delete;
    /// Frees the records and the database.
    ~KPass();

    /// The textures of a material's first and second map; null when absent.
    struct TexturePair
    {
        KZelFileTexture* mFirst = nullptr;
        KZelFileTexture* mSecond = nullptr;
    };

    /// The index of the first entry of that name, or -1.
    static int FirstOf(const std::unordered_map<std::string, int>& index, const char* name);

    chunkdb3ds* mDatabase = nullptr;
    scenesettings3ds* mSettings = nullptr;
    KZelScene* mScene = nullptr;
    KZelNode* mReferenceNode = nullptr;
    KZelAnimStack* mStack = nullptr;
    KZelAnimLayer* mLayer = nullptr;
    fcolor3ds mAmbient{0.0f, 0.0f, 0.0f};

    std::vector<mesh3ds*> mMeshes;
    std::vector<std::string> mMeshNames;
    std::vector<KZelMesh*> mMeshObjects;
    /// The materials each mesh's faces use, in order of first use; the mesh's first node takes them.
    std::unordered_map<const KZelMesh*, std::vector<KZelSurfaceMaterial*>> mMeshMaterials;
    std::unordered_map<std::string, int> mMeshByName;
    std::vector<kfmesh3ds*> mMeshNodeRecords;
    std::vector<KNodeNames3DS> mMeshNodeNames;
    std::vector<KZelNode*> mMeshNodes;

    std::vector<material3ds*> mMaterials;
    std::vector<KZelSurfaceMaterial*> mMaterialObjects;
    std::vector<TexturePair> mTexturePairs;
    std::unordered_map<std::string, int> mMaterialByName;

    std::vector<light3ds*> mOmnis;
    std::vector<std::string> mOmniNames;
    std::vector<KZelLight*> mOmniLights;
    std::unordered_map<std::string, int> mOmniByName;
    std::vector<kfomni3ds*> mOmniNodeRecords;
    std::vector<KNodeNames3DS> mOmniNodeNames;
    std::vector<KZelNode*> mOmniNodes;
    /// The omni light each omni node was given, or -1.
    std::vector<int> mOmniOfNode;

    std::vector<light3ds*> mSpots;
    std::vector<std::string> mSpotNames;
    std::vector<KZelLight*> mSpotLights;
    std::vector<KZelMarker*> mSpotTargets;
    std::unordered_map<std::string, int> mSpotByName;
    std::vector<kfspot3ds*> mSpotNodeRecords;
    std::vector<KNodeNames3DS> mSpotNodeNames;
    std::vector<KZelNode*> mSpotNodes;
    std::vector<KZelNode*> mSpotTargetNodes;
    std::vector<int> mSpotOfNode;

    std::vector<camera3ds*> mCameraRecords;
    std::vector<std::string> mCameraNames;
    std::vector<KZelCamera*> mCameras;
    std::vector<KZelMarker*> mCameraTargets;
    std::unordered_map<std::string, int> mCameraByName;
    std::vector<kfcamera3ds*> mCameraNodeRecords;
    std::vector<KNodeNames3DS> mCameraNodeNames;
    std::vector<KZelNode*> mCameraNodes;
    std::vector<KZelNode*> mCameraTargetNodes;

    /// The first node this pass made under each name: the parents a file names.
    std::unordered_map<std::string, KZelNode*> mNodesByName;
};

} // namespace zelsdk_2012_0

#endif
