/*
 * Holds the layers of a geometry and a list of layer elements, and gives callers material and
 * texture access by layer index. Layers are built in raw SDK memory by CreateLayer and end in
 * DestroyLayer; elements shared between layers are gathered first, so teardown destroys each once.
 * Lookups run either by plain layer index or by position among the layers that hold a given kind.
 * The short-named shortcuts turn an unsigned layer argument into an index, add missing layers when
 * they store, and fall back to the first node when given none. Document changes and node
 * connections are passed on to the textures and materials in the layers.
 */
#include "geometry/kzellayercontainer.h"

#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;

KZelNode* NodeOr(void* node, const KZelLayerContainer& container)
{
    // The pointer is cast unchecked, so callers must pass a real KZelNode. Without one the first
    // node stands in, and that may be null too, which is why each shortcut tests the result.
    return node ? static_cast<KZelNode*>(node) : container.GetNode(0);
}

// The index of a layer argument; the shortcuts take them unsigned.
int LayerArgument(unsigned int layerIndex) { return layerIndex > 0x7fffffffu ? -1 : static_cast<int>(layerIndex); }

} // namespace

KZelLayerContainer::~KZelLayerContainer() { ReleaseLayersAndElements(); }

// Both arrays end up empty, so a second run, as when the destructor follows Destruct, finds
// nothing to do. Layers go first because their slots may share elements, which only ClearLayers
// sorts out.
void KZelLayerContainer::ReleaseLayersAndElements()
{
    ClearLayers();
    // What no slot held: displaced by a setter, or made and never placed.
    while (mLayerElements.GetCount() > 0)
        mLayerElements.RemoveLast()->Destruct();
}

void KZelLayerContainer::Destruct(bool recursive, bool dependents)
{
    // Must precede the base call: the layers and elements are released while this object is still
    // whole.
    ReleaseLayersAndElements();
    KZelObjectClass<KZelLayerContainer, KZelNodeAttribute>::Destruct(recursive, dependents);
}

KZelObject& KZelLayerContainer::Copy(const KZelObject& other)
{
    // A refused source leaves this container as it was. The static_cast below relies on this check
    // having passed.
    if (!Copyable(other))
        return *this;
    KZelObjectClass<KZelLayerContainer, KZelNodeAttribute>::Copy(other);
    CopyLayers(static_cast<const KZelLayerContainer*>(&other));
    return *this;
}

// Replaces the layers with clones of the source's, in the same order. The source must be another
// container, since this one is cleared before the source is read. A null source just leaves no
// layers.
void KZelLayerContainer::CopyLayers(const KZelLayerContainer* source)
{
    ClearLayers();
    if (!source)
        return;
    for (int i = 0; i < source->GetLayerCount(); ++i) {
        const int index = CreateLayer();
        // Stops at the first layer that cannot be made; the ones cloned before it stay.
        if (index < 0)
            return;
        mLayerArray[index]->Clone(*source->mLayerArray[i], GetZelSdkManager());
    }
}

// ---------------------------------------------------------------------------------------
// Layers

int KZelLayerContainer::CreateLayer()
{
    // The block comes from the SDK allocator and the layer is constructed in place, so it must be
    // released through DestroyLayer, not with delete.
    void* block = ZelSdkMalloc(sizeof(KZelLayer));
    if (!block)
        return -1;
    KZelLayer* layer = new (block) KZelLayer(*this);
    const int index = mLayerArray.Add(layer);
    // A layer the array did not take has no other owner, so it is destroyed here and the negative
    // index goes back to the caller.
    if (index < 0)
        DestroyLayer(layer);
    return index;
}

int KZelLayerContainer::GetLayerCount(ELayerElementType type, bool uvFlag) const
{
    int count = 0;
    for (int i = 0; i < GetLayerCount(); ++i) {
        const KZelLayer* layer = mLayerArray[i];
        // With the flag, kinds outside 14 to 30 count as 0, because GetUVs gives null for them.
        // Without it, a channel counts by its texture slot.
        const bool has = uvFlag ? layer->GetUVs(type) != nullptr : layer->GetLayerElementOfType(type) != nullptr;
        count += has ? 1 : 0;
    }
    return count;
}

KZelLayer* KZelLayerContainer::GetLayer(int index)
{
    return index >= 0 && index < GetLayerCount() ? mLayerArray[index] : nullptr;
}

const KZelLayer* KZelLayerContainer::GetLayer(int index) const
{
    return const_cast<KZelLayerContainer*>(this)->GetLayer(index);
}

// Finds the layer that is the n-th, from 0, to hold the kind. The counter moves only on layers
// that have it: with the kind in layers 0, 2 and 3, n = 1 passes layer 0, skips layer 1 and
// returns 2. A negative n, or one past the last match, gives -1.
int KZelLayerContainer::GetLayerIndex(int n, ELayerElementType type, bool uvFlag) const
{
    int seen = 0;
    for (int i = 0; i < GetLayerCount(); ++i) {
        if (mLayerArray[i]->GetLayerElementOfType(type, uvFlag) && seen++ == n)
            return i;
    }
    return -1;
}

KZelLayer* KZelLayerContainer::GetLayer(int n, ELayerElementType type, bool uvFlag)
{
    // A failed search passes -1 on, which the plain GetLayer turns into null.
    return GetLayer(GetLayerIndex(n, type, uvFlag));
}

const KZelLayer* KZelLayerContainer::GetLayer(int n, ELayerElementType type, bool uvFlag) const
{
    return GetLayer(GetLayerIndex(n, type, uvFlag));
}

// The inverse of GetLayerIndex: with the kind in layers 0, 2 and 3, layer 2 counts two holders up
// to and including itself and gives 1, while layer 1 gives -1.
int KZelLayerContainer::GetLayerTypedIndex(int layerIndex, ELayerElementType type, bool uvFlag) const
{
    const KZelLayer* layer = GetLayer(layerIndex);
    if (!layer || !layer->GetLayerElementOfType(type, uvFlag))
        return -1;
    int count = 0;
    for (int i = 0; i <= layerIndex; ++i)
        count += mLayerArray[i]->GetLayerElementOfType(type, uvFlag) ? 1 : 0;
    return count - 1;
}

void KZelLayerContainer::ClearLayers()
{
    // A file may place one element in several layers: each goes once, after every layer
    // that held it let go.
    std::vector<KZelLayerElement*> doomed;
    // Tells repeats apart while doomed keeps the order of first meeting. An element in layers 0
    // and 1 is met first in layer 1, as layers are taken from the end, and its second insert from
    // layer 0 fails.
    std::unordered_set<KZelLayerElement*> seen;
    std::vector<KZelLayerElement*> own;
    while (mLayerArray.GetCount() > 0) {
        KZelLayer* layer = mLayerArray.RemoveLast();
        own.clear();
        // Emptying the slots here leaves the layer nothing to destroy when it goes a few lines
        // down, so the gathered pointers stay valid until the final loop.
        layer->TakeElements(own);
        for (KZelLayerElement* element : own) {
            if (seen.insert(element).second)
                doomed.push_back(element);
        }
        DestroyLayer(layer);
    }
    for (KZelLayerElement* element : doomed) {
        element->Clear();
        element->Destroy();
    }
}

void KZelLayerContainer::DestroyLayer(KZelLayer* layer)
{
    layer->~KZelLayer();
    ZelSdkFree(layer);
}

// Makes layers until the index exists: index 2 with one layer present adds two. A negative index
// fails without adding any; a failed creation leaves those already added.
bool KZelLayerContainer::GrowLayers(int index)
{
    if (index < 0)
        return false;
    while (GetLayerCount() <= index) {
        if (CreateLayer() < 0)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Element list

int KZelLayerContainer::AddToLayerElementsList(KZelLayerElement* element)
{
    return element ? mLayerElements.Add(element) : -1;
}

void KZelLayerContainer::RemoveFromLayerElementsList(KZelLayerElement* element)
{
    if (element)
        mLayerElements.RemoveIt(element);
}

// ---------------------------------------------------------------------------------------
// Conversion

bool KZelLayerContainer::ConvertDirectToIndexToDirect(int layerIndex)
{
    KZelLayer* layer = GetLayer(layerIndex);
    KZelLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    if (!materials || materials->GetReferenceMode() != E::eDirect)
        return false;
    // The direct array stays as it is and gets an identity index array, so each position still
    // resolves to the same material: three entries give indices 0, 1, 2. Other reference modes are
    // refused above, which keeps existing indices from being overwritten.
    materials->SetReferenceMode(E::eIndexToDirect);
    const int count = materials->GetDirectArray().GetCount();
    KZelLayerElementArrayTemplate<int>& indices = materials->GetIndexArray();
    indices.Resize(count);
    if (int* block = indices.GetLocked(KZelLayerElementArray::eWriteLock)) {
        for (int i = 0; i < count; ++i)
            block[i] = i;
        indices.Release(&block);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Material and texture shortcuts

int KZelLayerContainer::GMC(unsigned int, void* node)
{
    // Materials are counted on the node, so the layer argument has no effect here, nor in GMI and
    // GM.
    KZelNode* target = NodeOr(node, *this);
    return target ? target->GetMaterialCount() : 0;
}

int KZelLayerContainer::GMI(const char* name, unsigned int, void* node)
{
    KZelNode* target = NodeOr(node, *this);
    return target ? target->GetMaterialIndex(name) : -1;
}

void* KZelLayerContainer::GM(int index, unsigned int, void* node)
{
    KZelNode* target = NodeOr(node, *this);
    return target ? target->GetMaterial(index) : nullptr;
}

// Without useLayer the node takes the material and the layer index is ignored. With it, the
// material goes into the layer's own list, and layers and element are made as needed. A material
// already in that list gives -1, unlike AT, which returns the known index.
int KZelLayerContainer::AM(void* material, unsigned int layerIndex, void* node, bool useLayer)
{
    KZelSurfaceMaterial* added = static_cast<KZelSurfaceMaterial*>(material);
    if (!useLayer) {
        KZelNode* target = NodeOr(node, *this);
        return target ? target->AddMaterial(added) : -1;
    }
    const int index = LayerArgument(layerIndex);
    if (!GrowLayers(index))
        return -1;
    KZelLayer* layer = mLayerArray[index];
    KZelLayerElementMaterial* element = layer->GetMaterials();
    if (!element) {
        // Owned by the layer alone: in no element list, and its proxy mirrors no node.
        element = KZelLayerElementMaterial::Create(nullptr, "");
        if (!element)
            return -1;
        layer->SetMaterials(element);
    }
    KZelLayerElementArrayTemplate<KZelSurfaceMaterial*>& list = element->GetDirectArray();
    if (list.Find(added) >= 0)
        return -1;
    // Tested before the add, so the count is of materials already there. One material can serve a
    // whole surface under eAllSame; a second one needs a choice per polygon.
    if (element->GetMappingMode() == E::eAllSame && list.GetCount() > 0)
        element->SetMappingMode(E::eByPolygon);
    if (KZelScene* scene = GetScene())
        scene->AddMaterial(added);
    return list.Add(added);
}

// Null stands for a missing layer, an oversized layer index, a channel outside 14 to 30 or an
// empty slot, so callers need a single test.
KZelLayerElementTexture* KZelLayerContainer::TexturesAt(unsigned int layerIndex, int channel)
{
    KZelLayer* layer = GetLayer(LayerArgument(layerIndex));
    return layer ? layer->GetTextures(static_cast<ELayerElementType>(channel)) : nullptr;
}

// Outside eIndex mode this is the size of the direct array. In eIndex mode it is the number of
// different indices, capped by the textures connected to the first node: indices 0, 0, 1, 3, 3
// hold three values, but with two textures the result is 2. With no node it is 0.
int KZelLayerContainer::GTC(unsigned int layerIndex, int channel)
{
    KZelLayerElementTexture* element = TexturesAt(layerIndex, channel);
    if (!element)
        return 0;
    if (element->GetReferenceMode() != E::eIndex)
        return element->GetDirectArray().GetCount();
    const KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    std::vector<int> distinct;
    for (int i = 0; i < indices.GetCount(); ++i) {
        const int value = indices.GetAt(i);
        bool seen = false;
        for (int known : distinct)
            seen = seen || known == value;
        if (!seen)
            distinct.push_back(value);
    }
    KZelNode* node = GetNode(0);
    const int textures = node ? node->GetSrcObjectCount(KZelTexture::ClassId) : 0;
    const int count = static_cast<int>(distinct.size());
    return count < textures ? count : textures;
}

void* KZelLayerContainer::GT(int textureIndex, unsigned int layerIndex, int channel)
{
    KZelLayerElementTexture* element = TexturesAt(layerIndex, channel);
    if (!element)
        return nullptr;
    // In eIndex mode the textures are those connected to the first node, so textureIndex picks
    // among its sources and not from the direct array.
    if (element->GetReferenceMode() == E::eIndex) {
        KZelNode* node = GetNode(0);
        return node && textureIndex >= 0 ? node->GetSrcObject(KZelTexture::ClassId, textureIndex) : nullptr;
    }
    KZelLayerElementArrayTemplate<KZelTexture*>& textures = element->GetDirectArray();
    if (textureIndex < 0 || textureIndex >= textures.GetCount())
        return nullptr;
    return textures.GetAt(textureIndex);
}

// Gives the position of the first texture with exactly this name in the direct array, passing over
// null entries; -1 when nothing matches or the name is null.
int KZelLayerContainer::GTI(const char* name, unsigned int layerIndex, int channel)
{
    KZelLayerElementTexture* element = name ? TexturesAt(layerIndex, channel) : nullptr;
    if (!element)
        return -1;
    KZelLayerElementArrayTemplate<KZelTexture*>& textures = element->GetDirectArray();
    for (int i = 0; i < textures.GetCount(); ++i) {
        const KZelTexture* texture = textures.GetAt(i);
        if (texture && std::strcmp(texture->GetName(), name) == 0)
            return i;
    }
    return -1;
}

int KZelLayerContainer::AT(void* texture, unsigned int layerIndex, int channel)
{
    const int index = LayerArgument(layerIndex);
    if (!GrowLayers(index))
        return -1;
    KZelLayer* layer = mLayerArray[index];
    const ELayerElementType type = static_cast<ELayerElementType>(channel);
    KZelLayerElementTexture* element = layer->GetTextures(type);
    if (!element) {
        // Checked before creating, because SetTextures ignores such a channel and the new element
        // would end up in no slot.
        if (type < E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX || type > E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX)
            return -1;
        element = KZelLayerElementTexture::Create(this, "");
        if (!element)
            return -1;
        layer->SetTextures(type, element);
    }
    KZelTexture* added = static_cast<KZelTexture*>(texture);
    KZelLayerElementArrayTemplate<KZelTexture*>& textures = element->GetDirectArray();
    const int known = textures.Find(added);
    // Adding a texture twice is no error: the existing position is returned, and the scene is not
    // told again.
    if (known >= 0)
        return known;
    if (KZelScene* scene = GetScene())
        scene->AddTexture(added);
    return textures.Add(added);
}

// ---------------------------------------------------------------------------------------
// Documents and connections

void KZelLayerContainer::SetDocument(KZelDocument* document)
{
    KZelDocument* current = GetDocument();
    if (document == current)
        return;
    // A container moves between documents only through null.
    if (document && current)
        return;
    // Only attaching reaches the textures; on a change to null they are left alone and just the
    // base class is called. To go from one document to another, call with null first, then with
    // the new one.
    if (document) {
        for (int i = 0; i < GetLayerCount(); ++i) {
            for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX; channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;
                 ++channel) {
                KZelLayerElementTexture* element = mLayerArray[i]->GetTextures(static_cast<ELayerElementType>(channel));
                if (!element)
                    continue;
                KZelLayerElementArrayTemplate<KZelTexture*>& textures = element->GetDirectArray();
                const int count = textures.GetCount();
                KZelTexture** block = textures.GetLocked(KZelLayerElementArray::eReadWriteLock);
                for (int t = 0; block && t < count; ++t) {
                    if (block[t])
                        block[t]->SetDocument(document);
                }
                // The lock is given back only if it was obtained; a null block also keeps the loop
                // above from running.
                if (block)
                    textures.Release(&block);
            }
        }
    }
    KZelObjectClass<KZelLayerContainer, KZelNodeAttribute>::SetDocument(document);
}

bool KZelLayerContainer::ConnecNotify(const KZelConnectEvent& event)
{
    const bool result = KZelObjectClass<KZelLayerContainer, KZelNodeAttribute>::ConnecNotify(event);
    if (!result)
        return result;
    // Goes on only once a connection is complete and this container's root property is its source.
    // The test below further requires the target to be a node's root property, so links to other
    // properties change nothing.
    if (event.GetType() != eZelConnectAfter || event.GetDirection() != eZelDirectionSrc || !event.GetSrc() ||
        !event.GetDst() || *event.GetSrc() != GetRootProperty())
        return result;
    KZelObject* owner = event.GetDst()->GetZelObject();
    KZelNode* node = KZelCheckedCast<KZelNode>(owner);
    if (!node || *event.GetDst() != node->GetRootProperty())
        return result;
    const int instances = node->GetSrcObjectCount(KZelLayerContainer::ClassId);
    for (int i = 0; i < GetLayerCount(); ++i) {
        KZelLayerElementMaterial* materials = mLayerArray[i]->GetMaterials();
        if (!materials)
            continue;
        // The instance is set only for the read below and put back to 0 after it. With two
        // containers connected to the node, instances is 2 and the read runs as instance 1.
        materials->SetInstance(instances - 1);
        // Reading the count fills an empty list from the node's materials.
        if (materials->GetReferenceMode() != E::eIndex)
            materials->GetDirectArray().GetCount();
        materials->SetInstance(0);
    }
    return result;
}

} // namespace zelsdk_2012_0
