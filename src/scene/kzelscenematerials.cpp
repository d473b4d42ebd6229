/*
 * Keeps the material and texture layer elements of geometries in step with what is connected to
 * their nodes, in both directions. Before writing, objects listed in an element's direct array are
 * connected to each node using the geometry, and materials that only name an asset are swapped for
 * plain objects. After reading, the direct arrays are filled from the first node's connections,
 * and index entries change meaning from a position among the node's objects to a position in the
 * direct array. Both directions work on copied lists, since connecting objects and writing direct
 * arrays can reorder what is being walked.
 */
#include "scene/kzelscene.h"

#include "geometry/kzelgeometry.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "object/kzeldatatype.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnode.h"

#include <algorithm>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;
typedef KZelLayerElementTemplate<KZelSurfaceMaterial*> MaterialElement;
typedef KZelLayerElementTemplate<KZelTexture*> TextureElement;

// Serves both to recognise such a material and to name the property on its replacement, so the two
// stay the same.
const char* const kAssetReference = "BRXTAssetReferenceID";

// The loops step through every integer from the first channel to the last, both included, so the
// enumerators between them must stay consecutive texture channels.
constexpr int kFirstTextureChannel = E::eDiffuseTextures;
constexpr int kLastTextureChannel = E::eVectorDisplacementTextures;

E::ELayerElementType Channel(int channel) { return static_cast<E::ELayerElementType>(channel); }

// A snapshot of the array, so that callers can connect objects or write to the array while going
// through the values.
template <typename T>
std::vector<T> ValuesOf(const KZelLayerElementArrayTemplate<T>& array)
{
    std::vector<T> values;
    const int count = array.GetCount();
    for (int i = 0; i < count; ++i)
        values.push_back(array.GetAt(i));
    return values;
}

/// The node's sources of the class, in index order. The passes work on this list as it was
/// when they began: writing a material element's direct array reconnects the node's
/// materials, which may reorder them.
template <typename T>
std::vector<T*> SourcesOf(const KZelNode* node)
{
    std::vector<T*> sources;
    const int count = node ? node->GetSrcObjectCount(T::ClassId) : 0;
    for (int i = 0; i < count; ++i)
        sources.push_back(KZelCheckedCast<T>(node->GetSrcObject(T::ClassId, i)));
    return sources;
}

std::vector<KZelNode*> NodesOf(const KZelGeometry* geometry)
{
    std::vector<KZelNode*> nodes;
    for (int i = 0; i < geometry->GetDstObjectCount(KZelNode::ClassId); ++i) {
        if (KZelNode* node = KZelCheckedCast<KZelNode>(geometry->GetDstObject(KZelNode::ClassId, i)))
            nodes.push_back(node);
    }
    return nodes;
}

/// The material elements of the geometry's layers, in layer order.
std::vector<MaterialElement*> MaterialElementsOf(KZelLayerContainer* geometry)
{
    std::vector<MaterialElement*> elements;
    for (int l = 0; geometry && l < geometry->GetLayerCount(E::eMaterial); ++l) {
        KZelLayer* layer = geometry->GetLayer(l, E::eMaterial);
        if (MaterialElement* element = layer ? layer->GetMaterials() : nullptr)
            elements.push_back(element);
    }
    return elements;
}

/// The texture elements of one channel of the geometry's layers, in layer order.
std::vector<TextureElement*> TextureElementsOf(KZelLayerContainer* geometry, E::ELayerElementType channel)
{
    std::vector<TextureElement*> elements;
    for (int l = 0; geometry && l < geometry->GetLayerCount(channel); ++l) {
        KZelLayer* layer = geometry->GetLayer(l, channel);
        if (TextureElement* element = layer ? layer->GetTextures(channel) : nullptr)
            elements.push_back(element);
    }
    return elements;
}

/// A Direct element becomes IndexToDirect, with the index array 0, 1, ..., n - 1 over its
/// n direct values.
template <typename T>
void ToIndexToDirect(KZelLayerElementTemplate<T>& element)
{
    // Elements in another mode keep their indices. This also makes repeated calls harmless: with
    // several nodes on one geometry, the second finds the element converted already.
    if (element.GetReferenceMode() != E::eDirect)
        return;
    element.SetReferenceMode(E::eIndexToDirect);
    const int count = element.GetDirectArray().GetCount();
    KZelLayerElementArrayTemplate<int>& indices = element.GetIndexArray();
    // Three direct values give the indices 0, 1, 2, so each entry still reaches the value it had
    // by position.
    indices.Resize(count);
    for (int i = 0; i < count; ++i)
        indices.SetAt(i, i);
}

template <typename T>
void ConnectAll(KZelNode* node, const std::vector<T>& objects)
{
    for (T object : objects) {
        // An object listed twice, or connected already by an earlier element, is not connected
        // again; null entries are passed over.
        if (object && !node->IsConnectedSrcObject(object))
            node->ConnectSrcObject(object);
    }
}

/// Each index entry i becomes the position, in the direct array, of the node's i-th object
/// (appended when absent); -1 when the node has no i-th object.
template <typename T>
void RewriteIndices(KZelLayerElementTemplate<T*>& element, const std::vector<T*>& nodeObjects)
{
    // On entry the indices must be positions among the node's objects; afterwards they are
    // positions in the direct array, so a second run could map them elsewhere. With node objects
    // A, B, C, a direct array holding B and indices 1, 0, 5, the first entry finds B at 0, the
    // second appends A at 1 and the third has no object. The result is indices 0, 1, -1 and a
    // direct array of B, A.
    KZelLayerElementArrayTemplate<T*>& direct = element.GetDirectArray();
    KZelLayerElementArrayTemplate<int>& indices = element.GetIndexArray();
    const int count = indices.GetCount();
    for (int e = 0; e < count; ++e) {
        const int i = indices.GetAt(e);
        T* object = i >= 0 && i < static_cast<int>(nodeObjects.size()) ? nodeObjects[i] : nullptr;
        int position = object ? direct.Find(object) : -1;
        if (object && position < 0)
            position = direct.Add(object);
        indices.SetAt(e, position);
    }
}

/// Appends the node's objects that follow what the direct array holds already.
template <typename T>
void ExtendDirectArray(KZelLayerElementArrayTemplate<T*>& direct, const std::vector<T*>& nodeObjects)
{
    // The array's length doubles as the next index into the node's list: with 1 entry present and
    // 3 node objects, those at 1 and 2 are added. The entries present are taken to be the node's
    // first ones and are not compared.
    for (int count = direct.GetCount(); count >= 0 && count < static_cast<int>(nodeObjects.size());
         count = direct.GetCount()) {
        // Without this exit, an addition that fails and leaves the length unchanged would repeat
        // forever.
        if (direct.Add(nodeObjects[count]) < 0)
            return;
    }
}

/// What ReindexMaterialConnections does to one element.
void ReindexMaterials(MaterialElement& element, KZelNode* node)
{
    element.SetReferenceMode(E::eIndexToDirect);
    RewriteIndices(element, SourcesOf<KZelSurfaceMaterial>(node));
}

/// Every material element of the geometry, destroyed and its slot emptied (or, with a
/// channel, every texture element of that channel).
void DestroyElements(KZelGeometry* geometry, int channel)
{
    // Goes over all layers rather than those holding the channel, so the count does not depend on
    // the slots being emptied.
    for (int l = 0; l < geometry->GetLayerCount(); ++l) {
        KZelLayer* layer = geometry->GetLayer(l);
        KZelLayerElement* element = layer ? layer->GetLayerElementOfType(Channel(channel)) : nullptr;
        if (!element)
            continue;
        element->Destroy();
        // Otherwise the layer's slot could still lead to the destroyed element.
        layer->SetLayerElementOfType(nullptr, Channel(channel));
    }
}

/// The replacement of a material that only refers to an asset: a plain object of its name
/// in the scene, holding the reference string.
KZelObject* AssetReferenceObject(KZelScene* scene, const KZelSurfaceMaterial* material, const KZelProperty& reference)
{
    KZelObject* object = KZelObject::Create(scene, material->GetName());
    if (!object)
        return nullptr;
    // The string is written to a property of the new object's own, so it remains when the material
    // is destroyed.
    KZelTypedProperty<KString> copy(KZelProperty::Create(object, DTString, kAssetReference));
    copy.Set(KZelTypedProperty<KString>(reference).Get());
    return object;
}

/// Materials that only refer to an asset, and the plain objects that stand for them.
struct AssetReplacements
{
    /// On the node, each material already replaced gets its replacement; one that carries an
    /// asset reference is replaced.
    void Replace(KZelScene* scene, KZelNode* node, const std::vector<KZelSurfaceMaterial*>& materials)
    {
        for (KZelSurfaceMaterial* material : materials) {
            if (!material)
                continue;
            // Materials met before are still listed in direct arrays until the end of
            // ConnectMaterials, so another element or node can bring the same one here again. It
            // then gets the existing replacement, not a second object.
            auto known = std::find(mReplaced.begin(), mReplaced.end(), material);
            if (known != mReplaced.end()) {
                ConnectAll(node, std::vector<KZelObject*>{mReplacements[known - mReplaced.begin()]});
                continue;
            }
            const KZelProperty reference = material->FindProperty(kAssetReference, DTString);
            KZelObject* replacement = reference.IsValid() ? AssetReferenceObject(scene, material, reference) : nullptr;
            // A material without the reference string stays connected, as does one whose
            // replacement could not be created.
            if (!replacement)
                continue;
            node->DisconnectSrcObject(material);
            mReplaced.push_back(material);
            mReplacements.push_back(replacement);
            node->ConnectSrcObject(replacement);
        }
    }

    // Parallel lists: the replacement at an index stands for the material at the same index, so
    // both must grow together.
    std::vector<KZelSurfaceMaterial*> mReplaced;
    std::vector<KZelObject*> mReplacements;
};

/// Material element entries that name a destroyed material would point at nothing.
void ForgetMaterials(KZelGeometry* geometry, const std::vector<KZelSurfaceMaterial*>& gone)
{
    for (MaterialElement* element : MaterialElementsOf(geometry)) {
        KZelLayerElementArrayTemplate<KZelSurfaceMaterial*>& direct = element->GetDirectArray();
        const std::vector<KZelSurfaceMaterial*> values = ValuesOf(direct);
        for (size_t i = 0; i < values.size(); ++i) {
            // The entry is set to null, not removed, because index entries count positions. If B
            // goes from A, B, C, index 2 must still mean C.
            if (values[i] && std::find(gone.begin(), gone.end(), values[i]) != gone.end())
                direct.SetAt(static_cast<int>(i), nullptr);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Before writing

void KZelScene::ConnectMaterials()
{
    // Shared by all geometries, so a material used in several places gets one replacement for the
    // whole scene.
    AssetReplacements assets;
    for (int g = 0; g < GetGeometryCount(); ++g) {
        KZelGeometry* geometry = GetGeometry(g);
        if (!geometry)
            continue;
        const std::vector<KZelNode*> nodes = NodesOf(geometry);
        // With no node there is nothing to connect the materials to; the loop below then makes no
        // turn.
        if (nodes.empty())
            DestroyElements(geometry, E::eMaterial);
        for (KZelNode* node : nodes) {
            for (MaterialElement* element : MaterialElementsOf(geometry)) {
                ToIndexToDirect(*element);
                if (element->GetReferenceMode() != E::eIndexToDirect)
                    continue;
                const std::vector<KZelSurfaceMaterial*> listed = ValuesOf(element->GetDirectArray());
                ConnectAll(node, listed);
                // The node's first n materials as they stand now: replacing one disconnects
                // it, which would move the next one under the index just done.
                std::vector<KZelSurfaceMaterial*> materials = SourcesOf<KZelSurfaceMaterial>(node);
                // Only as many as the element lists are looked at: with 5 materials on the node
                // and 3 listed, the node's first 3.
                materials.resize(std::min(materials.size(), listed.size()));
                assets.Replace(this, node, materials);
            }
        }
    }
    if (assets.mReplaced.empty())
        return;
    // Runs once all replacing is done and before anything is destroyed: the loop above still reads
    // these pointers from the direct arrays, and none may remain there when the materials go.
    for (int g = 0; g < GetGeometryCount(); ++g) {
        if (KZelGeometry* geometry = GetGeometry(g))
            ForgetMaterials(geometry, assets.mReplaced);
    }
    for (KZelSurfaceMaterial* material : assets.mReplaced) {
        // Nodes that were only given a known replacement can still hold the material, so its
        // remaining connections are cut here.
        material->DisconnectAllDstObject();
        material->DisconnectAllSrcObject();
        material->Destroy();
    }
}

void KZelScene::ConnectTextures()
{
    for (int g = 0; g < GetGeometryCount(); ++g) {
        KZelGeometry* geometry = GetGeometry(g);
        if (!geometry)
            continue;
        const std::vector<KZelNode*> nodes = NodesOf(geometry);
        for (int channel = kFirstTextureChannel; channel <= kLastTextureChannel; ++channel) {
            if (nodes.empty())
                DestroyElements(geometry, channel);
        }
        for (KZelNode* node : nodes) {
            for (int channel = kFirstTextureChannel; channel <= kLastTextureChannel; ++channel)
                ConnectTextureLayerElement(geometry, Channel(channel), node);
        }
    }
}

// Works on one channel for one node, and is called for each node of the geometry. Connections are
// added per node, while the element's mode and indices belong to the geometry and are settled by
// the first call.
void KZelScene::ConnectTextureLayerElement(KZelLayerContainer* geometry, KZelLayerElement::ELayerElementType channel,
                                           KZelNode* node)
{
    if (!node)
        return;
    for (TextureElement* element : TextureElementsOf(geometry, channel)) {
        ToIndexToDirect(*element);
        if (element->GetReferenceMode() != E::eIndexToDirect)
            continue;
        const std::vector<KZelTexture*> listed = ValuesOf(element->GetDirectArray());
        ConnectAll(node, listed);
        const int count = static_cast<int>(listed.size());
        KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
        for (int e = 0; e < indices.GetCount(); ++e) {
            // With 2 textures listed, entries 0, 1, 2 become 0, 1, -1; negative entries are left
            // as they are.
            if (indices.GetAt(e) >= count)
                indices.SetAt(e, -1);
        }
    }
}

// ---------------------------------------------------------------------------------------
// After reading

void KZelScene::ReindexMaterialConnections()
{
    for (int g = 0; g < GetGeometryCount(); ++g) {
        KZelGeometry* geometry = GetGeometry(g);
        // An element has one direct array however many nodes share the geometry, so the first
        // node's materials decide its content.
        KZelNode* node = geometry ? geometry->GetNode(0) : nullptr;
        if (!node)
            continue;
        for (MaterialElement* element : MaterialElementsOf(geometry)) {
            // A treated element is IndexToDirect afterwards, so calling this again passes it by
            // and its indices are not mapped twice.
            if (element->GetReferenceMode() == E::eIndex)
                ReindexMaterials(*element, node);
        }
    }
}

void KZelScene::BuildMaterialLayersDirectArray()
{
    for (int g = 0; g < GetGeometryCount(); ++g) {
        KZelGeometry* geometry = GetGeometry(g);
        KZelNode* node = geometry ? geometry->GetNode(0) : nullptr;
        if (!node)
            continue;
        for (MaterialElement* element : MaterialElementsOf(geometry)) {
            // A Direct element has no indices to translate and is only lengthened. Every other
            // element is remapped, including one that is IndexToDirect already, so its entries
            // must still be positions among the node's materials at this point.
            if (element->GetReferenceMode() == E::eDirect)
                ExtendDirectArray(element->GetDirectArray(), SourcesOf<KZelSurfaceMaterial>(node));
            else
                ReindexMaterials(*element, node);
        }
    }
}

void KZelScene::BuildTextureLayersDirectArray()
{
    for (int g = 0; g < GetGeometryCount(); ++g) {
        KZelGeometry* geometry = GetGeometry(g);
        // Without a node the texture list would be empty, and the step below would turn every
        // index entry into -1.
        if (!geometry || !geometry->GetNode(0))
            continue;
        for (int channel = kFirstTextureChannel; channel <= kLastTextureChannel; ++channel)
            BuildTextureLayersDirectArrayForLayerType(geometry, Channel(channel));
    }
}

void KZelScene::BuildTextureLayersDirectArrayForLayerType(KZelLayerContainer* geometry,
                                                          KZelLayerElement::ELayerElementType channel)
{
    KZelNode* node = geometry ? geometry->GetNode(0) : nullptr;
    // One list serves all elements of the channel, taken before the first of them is written.
    const std::vector<KZelTexture*> textures = SourcesOf<KZelTexture>(node);
    for (TextureElement* element : TextureElementsOf(geometry, channel)) {
        if (element->GetReferenceMode() != E::eDirect) {
            RewriteIndices(*element, textures);
            element->SetReferenceMode(E::eIndexToDirect);
        } else if (channel == E::eDiffuseTextures) {
            // The node's textures are not separated by channel, so lengthening Direct elements on
            // each channel would put the same textures into all of them.
            ExtendDirectArray(element->GetDirectArray(), textures);
        }
    }
}

} // namespace zelsdk_2012_0
