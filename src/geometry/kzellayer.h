#ifndef ZEL_GEOMETRY_KZELLAYER_H
#define ZEL_GEOMETRY_KZELLAYER_H

#include "core/karraytemplate.h"
#include "geometry/kzellayerelement.h"

#include <vector>

namespace zelsdk_2012_0 {

class KZelLayerContainer;
class KZelSdkManager;
class KZelStream;

/// At most one element of each kind for one layer of a geometry: a slot per kind 1 to 13
/// and, per texture channel 14 to 30, a texture slot and a UV slot. The UV slot of kind 6
/// shows the diffuse channel's UVs. The layer owns what its slots hold; its container
/// makes and destroys it.
class KZelLayer
{
public:
    typedef KZelLayerElement::ELayerElementType ELayerElementType;

    KZelLayerElementNormal* GetNormals() { return Slot<KZelLayerElementNormal>(KZelLayerElement::eNormal); }
    const KZelLayerElementNormal* GetNormals() const { return Slot<KZelLayerElementNormal>(KZelLayerElement::eNormal); }
    KZelLayerElementBinormal* GetBinormals() { return Slot<KZelLayerElementBinormal>(KZelLayerElement::eBinormal); }
    const KZelLayerElementBinormal* GetBinormals() const
    {
        return Slot<KZelLayerElementBinormal>(KZelLayerElement::eBinormal);
    }
    KZelLayerElementTangent* GetTangents() { return Slot<KZelLayerElementTangent>(KZelLayerElement::eTangent); }
    const KZelLayerElementTangent* GetTangents() const
    {
        return Slot<KZelLayerElementTangent>(KZelLayerElement::eTangent);
    }
    KZelLayerElementMaterial* GetMaterials() { return Slot<KZelLayerElementMaterial>(KZelLayerElement::eMaterial); }
    const KZelLayerElementMaterial* GetMaterials() const
    {
        return Slot<KZelLayerElementMaterial>(KZelLayerElement::eMaterial);
    }
    KZelLayerElementPolygonGroup* GetPolygonGroups()
    {
        return Slot<KZelLayerElementPolygonGroup>(KZelLayerElement::ePolygonGroup);
    }
    const KZelLayerElementPolygonGroup* GetPolygonGroups() const
    {
        return Slot<KZelLayerElementPolygonGroup>(KZelLayerElement::ePolygonGroup);
    }
    KZelLayerElementVertexColor* GetVertexColors()
    {
        return Slot<KZelLayerElementVertexColor>(KZelLayerElement::eVertexColor);
    }
    const KZelLayerElementVertexColor* GetVertexColors() const
    {
        return Slot<KZelLayerElementVertexColor>(KZelLayerElement::eVertexColor);
    }
    KZelLayerElementSmoothing* GetSmoothing() { return Slot<KZelLayerElementSmoothing>(KZelLayerElement::eSmoothing); }
    const KZelLayerElementSmoothing* GetSmoothing() const
    {
        return Slot<KZelLayerElementSmoothing>(KZelLayerElement::eSmoothing);
    }
    KZelLayerElementCrease* GetVertexCrease() { return Slot<KZelLayerElementCrease>(KZelLayerElement::eVertexCrease); }
    const KZelLayerElementCrease* GetVertexCrease() const
    {
        return Slot<KZelLayerElementCrease>(KZelLayerElement::eVertexCrease);
    }
    KZelLayerElementCrease* GetEdgeCrease() { return Slot<KZelLayerElementCrease>(KZelLayerElement::eEdgeCrease); }
    const KZelLayerElementCrease* GetEdgeCrease() const
    {
        return Slot<KZelLayerElementCrease>(KZelLayerElement::eEdgeCrease);
    }
    KZelLayerElementHole* GetHole() { return Slot<KZelLayerElementHole>(KZelLayerElement::eHole); }
    const KZelLayerElementHole* GetHole() const { return Slot<KZelLayerElementHole>(KZelLayerElement::eHole); }
    KZelLayerElementUserData* GetUserData() { return Slot<KZelLayerElementUserData>(KZelLayerElement::eUserData); }
    const KZelLayerElementUserData* GetUserData() const
    {
        return Slot<KZelLayerElementUserData>(KZelLayerElement::eUserData);
    }
    KZelLayerElementVisibility* GetVisibility()
    {
        return Slot<KZelLayerElementVisibility>(KZelLayerElement::eVisibility);
    }
    const KZelLayerElementVisibility* GetVisibility() const
    {
        return Slot<KZelLayerElementVisibility>(KZelLayerElement::eVisibility);
    }

    // The setters only store: they neither destroy what the slot held nor register the new
    // element anywhere.
    void SetNormals(KZelLayerElementNormal* element) { mElements[KZelLayerElement::eNormal] = element; }
    void SetBinormals(KZelLayerElementBinormal* element) { mElements[KZelLayerElement::eBinormal] = element; }
    void SetTangents(KZelLayerElementTangent* element) { mElements[KZelLayerElement::eTangent] = element; }
    void SetMaterials(KZelLayerElementMaterial* element) { mElements[KZelLayerElement::eMaterial] = element; }
    void SetPolygonGroups(KZelLayerElementPolygonGroup* element)
    {
        mElements[KZelLayerElement::ePolygonGroup] = element;
    }
    void SetVertexColors(KZelLayerElementVertexColor* element) { mElements[KZelLayerElement::eVertexColor] = element; }
    void SetSmoothing(KZelLayerElementSmoothing* element) { mElements[KZelLayerElement::eSmoothing] = element; }
    void SetVertexCrease(KZelLayerElementCrease* element) { mElements[KZelLayerElement::eVertexCrease] = element; }
    void SetEdgeCrease(KZelLayerElementCrease* element) { mElements[KZelLayerElement::eEdgeCrease] = element; }
    void SetHole(KZelLayerElementHole* element) { mElements[KZelLayerElement::eHole] = element; }
    void SetUserData(KZelLayerElementUserData* element) { mElements[KZelLayerElement::eUserData] = element; }
    void SetVisibility(KZelLayerElementVisibility* element) { mElements[KZelLayerElement::eVisibility] = element; }

    /// The UVs of a texture channel; null outside 14 to 30.
    KZelLayerElementUV* GetUVs(ELayerElementType channel = KZelLayerElement::eDiffuseTextures);
    const KZelLayerElementUV* GetUVs(ELayerElementType channel = KZelLayerElement::eDiffuseTextures) const;
    /// Ignored outside 14 to 30; the diffuse channel's UVs also fill slot 6.
    void SetUVs(KZelLayerElementUV* element, ELayerElementType channel = KZelLayerElement::eDiffuseTextures);
    /// The textures of a channel; null outside 14 to 30.
    KZelLayerElementTexture* GetTextures(ELayerElementType channel);
    const KZelLayerElementTexture* GetTextures(ELayerElementType channel) const;
    /// Ignored outside 14 to 30. A placed element takes the channel's material data type.
    void SetTextures(ELayerElementType channel, KZelLayerElementTexture* element);

    /// Kinds 1 to 13: their slot; 14 to 30: the UV slot with the flag, else the texture slot.
    KZelLayerElement* GetLayerElementOfType(ELayerElementType type, bool uvFlag = false);
    const KZelLayerElement* GetLayerElementOfType(ELayerElementType type, bool uvFlag = false) const;
    /// The same slot choice; an element of another class than the slot's is refused.
    void SetLayerElementOfType(KZelLayerElement* element, ELayerElementType type, bool uvFlag = false);
    /// A new element named "" for the container, in its slot; what the slot held stays in the
    /// container's list. Kind 12 makes nothing (user data needs its columns).
    KZelLayerElement* CreateLayerElementOfType(ELayerElementType type, bool uvFlag = false);

    /// The channels with UVs, in ascending order, and their UV elements.
    int GetUVSetCount() const;
    KArrayTemplate<ELayerElementType> GetUVSetChannels() const;
    KArrayTemplate<const KZelLayerElementUV*> GetUVSets() const;

    /// This layer's elements become copies of the source's.
    void Clone(const KZelLayer& source, KZelSdkManager* manager);
    virtual int MemoryUsage() const;

    /// Every slot in kind order, each as its kind, a presence byte and the element's content.
    bool ContentWriteTo(KZelStream& stream) const;
    /// False at a short read, at a kind out of order or for content it cannot place.
    bool ContentReadFrom(const KZelStream& stream);

private:
    friend class KZelLayerContainer;

    static const int kChannels = KZelLayerElement::LAYERELEMENT_TYPE_TEXTURE_COUNT;

    explicit KZelLayer(KZelLayerContainer& container);
    virtual ~KZelLayer();
    KZelLayer(const KZelLayer&) = delete;
    KZelLayer& operator=(const KZelLayer&) = delete;

    /// Destroys each element the slots hold, once.
    void Clear();
    /// Empties the slots, adding each element they held to held once, in the order Clear
    /// destroys them.
    void TakeElements(std::vector<KZelLayerElement*>& held);
    /// The slot, or null for a kind outside 1 to 30.
    KZelLayerElement** SlotOf(int type, bool uvFlag);

    template <typename E>
    E* Slot(int type) const
    {
        return static_cast<E*>(mElements[type]);
    }
    static bool IsChannel(int type)
    {
        return type >= KZelLayerElement::LAYERELEMENT_TYPE_TEXTURE_START_INDEX &&
               type <= KZelLayerElement::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;
    }

    KZelLayerContainer& mContainer;
    /// Kinds 1 to 13 by kind; entry 0 stays empty.
    KZelLayerElement* mElements[KZelLayerElement::LAYERELEMENT_TYPE_NON_TEXTURE_END_INDEX + 1];
    /// Per channel 14 to 30; the classes are checked when an element is placed.
    KZelLayerElement* mUVs[kChannels];
    KZelLayerElement* mTextures[kChannels];
};

} // namespace zelsdk_2012_0

#endif
