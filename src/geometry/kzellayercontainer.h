#ifndef ZEL_GEOMETRY_KZELLAYERCONTAINER_H
#define ZEL_GEOMETRY_KZELLAYERCONTAINER_H

#include "core/karraytemplate.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "manager/kzelobjectclass.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

/// The node attribute that owns the layers of a geometry, numbered from 0, and every layer
/// element made for it. It keeps its material elements in step with the materials of the
/// nodes that instance it, and offers the shortcuts readers and writers use to attach
/// materials and textures by layer and channel.
class KZelLayerContainer : public KZelObjectClass<KZelLayerContainer, KZelNodeAttribute>
{
public:
    typedef KZelLayerElement::ELayerElementType ELayerElementType;

    /// Names and properties, then copies of the other's layers.
    KZelObject& Copy(const KZelObject& other) override;

    // Layers.
    /// Appends an empty layer: its index, or -1 when memory runs out.
    int CreateLayer();
    int GetLayerCount() const { return mLayerArray.GetCount(); }
    /// The layers whose element of the type (UV slot of a channel, with the flag) is set.
    int GetLayerCount(ELayerElementType type, bool uvFlag = false) const;
    /// Null outside [0, count).
    KZelLayer* GetLayer(int index);
    const KZelLayer* GetLayer(int index) const;
    /// The index of the n-th layer (from 0) holding an element of the type; -1 when none.
    int GetLayerIndex(int n, ELayerElementType type, bool uvFlag = false) const;
    KZelLayer* GetLayer(int n, ELayerElementType type, bool uvFlag = false);
    const KZelLayer* GetLayer(int n, ELayerElementType type, bool uvFlag = false) const;
    /// The inverse of GetLayerIndex; -1 when that layer has no such element.
    int GetLayerTypedIndex(int layerIndex, ELayerElementType type, bool uvFlag = false) const;
    /// Clears and destroys every layer, last first.
    void ClearLayers();

    // The elements made for this container.
    /// Its position; -1 for null.
    int AddToLayerElementsList(KZelLayerElement* element);
    void RemoveFromLayerElementsList(KZelLayerElement* element);

    /// Gives a Direct material element an index array 0, 1, ..., n - 1 over its materials;
    /// false, changing nothing, for any other element or layer.
    bool ConvertDirectToIndexToDirect(int layerIndex);

    // Shortcuts for readers and writers. A null node means the first node that holds the
    // container; the unsigned arguments named ignored are not used.
    int GMC(unsigned int ignored, void* node = nullptr);
    int GMI(const char* name, unsigned int ignored, void* node = nullptr);
    void* GM(int index, unsigned int ignored, void* node = nullptr);
    /// Adds a material: to the node, or with useLayer to the layer's material element. Its
    /// index; -1 when it is listed already or cannot be added.
    int AM(void* material, unsigned int layerIndex, void* node = nullptr, bool useLayer = false);
    /// The number of textures of a channel of a layer.
    int GTC(unsigned int layerIndex, int channel);
    /// One texture of a channel of a layer; null when there is none.
    void* GT(int textureIndex, unsigned int layerIndex, int channel);
    /// The index of the texture of that name; -1 when none.
    int GTI(const char* name, unsigned int layerIndex, int channel);
    /// Adds a texture to a channel of a layer, making layers and the element as needed. Its
    /// index, the old one for a texture listed already; -1 when it cannot be added.
    int AT(void* texture, unsigned int layerIndex, int channel);

protected:
    // The converter gives new geometry the layers of the geometry it converts; a write puts
    // copies of the layers in their place while it prepares them for a file.
    friend class KZelGeometryConverter;
    friend class KZelWriteUndo;
    friend class KZelObjectClass<KZelLayerContainer, KZelNodeAttribute>;
    KZelLayerContainer(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelLayerContainer, KZelNodeAttribute>(manager, name)
    {
    }
    ~KZelLayerContainer() override;

    /// The layers, then every element no slot held.
    void Destruct(bool recursive, bool dependents) override;
    /// Moves the textures of the texture elements to the document too.
    void SetDocument(KZelDocument* document) override;
    /// Connected into a node: the material elements fill themselves from its materials.
    bool ConnecNotify(const KZelConnectEvent& event) override;

    /// This container's layers become copies of the source's.
    void CopyLayers(const KZelLayerContainer* source);

    KArrayTemplate<KZelLayer*> mLayerArray;
    KArrayTemplate<KZelLayerElement*> mLayerElements;

private:
    void ReleaseLayersAndElements();
    static void DestroyLayer(KZelLayer* layer);
    /// Layers up to the index exist; false for a negative index or when memory runs out.
    bool GrowLayers(int index);
    KZelLayerElementTexture* TexturesAt(unsigned int layerIndex, int channel);
};

} // namespace zelsdk_2012_0

#endif
