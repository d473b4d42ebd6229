#ifndef ZEL_SHADING_KZELMATERIALCONVERTER_H
#define ZEL_SHADING_KZELMATERIALCONVERTER_H

#include "geometry/kzellayerelement.h"

#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

class KZelGeometry;
class KZelLayer;
class KZelLayeredTexture;
class KZelMesh;
class KZelNode;
class KZelObject;
class KZelScene;
class KZelSdkManager;
class KZelSurfaceMaterial;
class KZelTexture;

/// Moves the textures of a scene between its two forms: textures connected to the channel
/// properties of the nodes' materials, and texture layer elements of the geometries. Writers
/// of formats that know only layer elements convert before writing; their readers convert
/// back after reading. Made on the stack for one call; not for use by two threads at once.
class KZelMaterialConverter
{
public:
    /// New materials and layered textures are made in the manager. The default material
    /// stands for polygons without one; when null, one named "DefaultMaterial" is made on
    /// first need. The converter never destroys one it was given; the one it made, and the
    /// copies it made, go with it when nothing took them.
    KZelMaterialConverter(KZelSdkManager& manager, KZelSurfaceMaterial* defaultMaterial = nullptr);
    ~KZelMaterialConverter();
    KZelMaterialConverter(const KZelMaterialConverter&) = delete;
    KZelMaterialConverter& operator=(const KZelMaterialConverter&) = delete;

    /// Every node's material textures onto texture layer elements of its geometry, then the
    /// textures leave the materials of the nodes that converted (a node that could not be
    /// converted keeps them). True when every node converted.
    bool AssignTexturesToLayerElements(KZelScene& scene);
    /// Every node's texture layer elements onto copies of its materials, which equal
    /// polygons of all the scene's nodes share. True when every node converted. A geometry
    /// no node uses keeps its material elements.
    bool ConnectTexturesToMaterials(KZelScene& scene);
    /// The same for one node; the copies made by this converter's earlier calls are shared.
    bool ConnectTexturesToMaterials(KZelNode* node);

private:
    typedef KZelLayerElementTexture::EBlendMode EBlendMode;
    static const int kChannels = KZelLayerElement::LAYERELEMENT_TYPE_TEXTURE_COUNT;

    /// What the layers say about one polygon: its material and, per channel, its texture and
    /// blend mode.
    struct LayerConfig
    {
        KZelSurfaceMaterial* mMaterial = nullptr;
        int mMaterialIndex = 0;
        KZelTexture* mTextures[kChannels] = {};
        EBlendMode mBlendModes[kChannels];

        LayerConfig();
        bool operator==(const LayerConfig& other) const;
    };
    typedef std::vector<std::pair<KZelTexture*, EBlendMode>> TextureList;
    struct Lookup;
    struct UVEntry;

    bool AssignTexturesToLayerElements(KZelNode* node);
    /// One geometry of the node; finished tells that the node's conversion ends with it.
    bool ConnectTexturesToMaterials(KZelNode* node, KZelGeometry* geometry, bool& finished);

    bool HasTextures(KZelGeometry* geometry) const;
    bool HasPerFaceMaterialMapping(KZelGeometry* geometry) const;
    bool HasGoodMappingModes(KZelNode* node, KZelGeometry* geometry) const;
    void ConvertToPerFaceMapping(KZelMesh* mesh) const;
    void SetTextureUVSets(KZelGeometry* geometry) const;
    KZelSurfaceMaterial* GetMaterial(int polygon, KZelLayer* layer, KZelNode* node, bool firstLayer);
    int GetMaterialOrder(int polygon, KZelLayer* layer, KZelNode* node, bool firstLayer);
    void GetTextures(int polygon, KZelLayer* layer, LayerConfig& config) const;
    void GetTextureList(TextureList& list, KZelLayeredTexture* layered) const;
    void InitTextureElement(KZelLayerElementTexture* element, int count, EBlendMode mode) const;
    KZelLayer* FindLayerForTexture(KZelTexture* texture, KZelLayerElement::ELayerElementType type, EBlendMode mode,
                                   KZelGeometry* geometry, int polygon, int startLayer) const;
    void ConnectTextures(KZelSurfaceMaterial* material, KZelObject* texture, int channel) const;

    // The steps of converting one geometry back onto materials.
    /// A node with textures but no materials gets a Phong material named after it.
    void GiveDefaultMaterial(KZelNode* node, KZelGeometry* geometry);
    /// A record without material adds its textures to the last record, layering them.
    void MergeIntoLast(LayerConfig& last, const LayerConfig& record, int& newLayered);
    /// Equal layered textures become one.
    void ShareLayeredTextures(std::vector<LayerConfig>& records);
    /// The node's materials become the copies made for its records.
    void AttachMaterials(KZelNode* node, KZelLayerElementMaterial* element);
    /// The texture elements go, and the UV sets of the other channels become diffuse ones.
    void CleanUp(KZelNode* node, KZelGeometry* geometry, int layerCount) const;
    /// The material copies of the last scene conversion that no node took.
    void DestroyUntakenCopies();

    KZelSdkManager& mManager;
    KZelSurfaceMaterial* mDefaultMaterial;
    bool mMadeDefault = false;
    Lookup* mLookup;
};

} // namespace zelsdk_2012_0

#endif
