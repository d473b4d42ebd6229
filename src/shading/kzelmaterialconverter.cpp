/*
 * Moves textures between the channel properties of materials and the layer elements of geometries,
 * in either direction. AssignTexturesToLayerElements spreads the textures of each node's materials
 * over layers, then disconnects them from the materials. ConnectTexturesToMaterials gathers one
 * record per material layer and polygon, shares equal layered textures, and gives the node a
 * textured copy of a material for distinct records. Both directions first require
 * HasGoodMappingModes to accept the geometry. The lookup tables carry copies and layered textures
 * from node to node, and the scene call empties them before it starts.
 */
#include "shading/kzelmaterialconverter.h"

#include "core/kzelmemoryallocator.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsubdiv.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzeltexture.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;
typedef KZelLayerElementTexture::EBlendMode BlendMode;
typedef KZelLayerElementTemplate<KZelSurfaceMaterial*> MaterialElementBase;

const int kChannelCount = E::LAYERELEMENT_TYPE_TEXTURE_COUNT;
const BlendMode kNormal = KZelLayerElementTexture::eNormal;

/// Layered textures hold layered textures; deeper nesting than this is not followed.
const int kMaxLayeredDepth = 64;

// Channels are counted from 0 here. The same number indexes TEXTURE_CHANNEL_NAMES and the arrays
// of a record, so the three orders must stay in step.
E::ELayerElementType ChannelType(int channel)
{
    return static_cast<E::ELayerElementType>(E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX + channel);
}

/// The blend modes proper are carried over; any other value becomes "Normal".
int CarriedBlendMode(int mode) { return mode >= 0 && mode <= 29 ? mode : static_cast<int>(kNormal); }

// The two enumerations are converted by number, so they must agree on the values 0 to 29. A mode
// of 30 or -1 comes out as kNormal.
BlendMode ToElementMode(KZelLayeredTexture::EBlendMode mode)
{
    return static_cast<BlendMode>(CarriedBlendMode(static_cast<int>(mode)));
}

KZelLayeredTexture::EBlendMode ToLayeredMode(BlendMode mode)
{
    return static_cast<KZelLayeredTexture::EBlendMode>(CarriedBlendMode(static_cast<int>(mode)));
}

// Direct references are refused here, so an element using them makes HasGoodMappingModes fail, and
// neither conversion goes on.
bool IsIndexed(const E& element)
{
    return element.GetReferenceMode() == E::eIndexToDirect;
}

bool HasUsableMapping(const E& element)
{
    return element.GetMappingMode() == E::eByPolygon || element.GetMappingMode() == E::eAllSame;
}

/// The value at the index, or fallback outside the array.
int IndexAt(const KZelLayerElementArrayTemplate<int>& indices, int index, int fallback)
{
    return index >= 0 && index < indices.GetCount() ? indices.GetAt(index) : fallback;
}

/// The values of an index array, read under one lock rather than one lock a value.
std::vector<int> Values(const KZelLayerElementArrayTemplate<int>& indices)
{
    auto& array = const_cast<KZelLayerElementArrayTemplate<int>&>(indices);
    // An empty array is not locked at all. It gives an empty list, and so does a lock that is not
    // granted.
    int* block = array.GetCount() > 0 ? array.GetLocked(KZelLayerElementArray::eReadLock) : nullptr;
    if (!block)
        return {};
    // Copied while the lock is held, because the block may not be used after Release.
    std::vector<int> values(block, block + array.GetCount());
    array.Release(&block);
    return values;
}

/// Whether every value of the index array passes the test.
template <typename Test>
bool AllOf(const KZelLayerElementArrayTemplate<int>& indices, Test test)
{
    // An empty list passes any test. A caller that needs at least one index has to check the count
    // itself, as HasGoodMappingModes does for an all-same material element.
    const std::vector<int> values = Values(indices);
    return std::all_of(values.begin(), values.end(), test);
}

KZelTexture* TextureAt(const KZelLayerElementTexture& element, int index)
{
    const KZelLayerElementArrayTemplate<KZelTexture*>& textures = element.GetDirectArray();
    return index >= 0 && index < textures.GetCount() ? textures.GetAt(index) : nullptr;
}

// A texture is tied to its UV set by name only: SetTextureUVSets writes this property, and the
// search for a layer compares it with the names of the UV elements.
KString UVSetOf(const KZelTexture* texture)
{
    const KZelTypedProperty<KString> uvSet = texture->FindProperty("UVSet");
    return uvSet.Get();
}

// Visits layers 0 to layerCount - 1 and skips null ones, with i remaining the layer's real number.
// A count taken earlier keeps layers created in the meantime out of the walk, which CleanUp relies
// on.
template <typename Visit>
void ForEachLayer(KZelGeometry* geometry, int layerCount, Visit visit)
{
    for (int i = 0; i < layerCount; ++i) {
        if (KZelLayer* layer = geometry->GetLayer(i))
            visit(i, layer);
    }
}

template <typename Visit>
void ForEachLayer(KZelGeometry* geometry, Visit visit)
{
    ForEachLayer(geometry, geometry->GetLayerCount(), visit);
}

/// Hashes a record field by field, as the equality compares it.
struct ConfigHash
{
    template <typename Config>
    size_t operator()(const Config& config) const
    {
        size_t hash = std::hash<const void*>()(config.mMaterial) ^ (static_cast<size_t>(config.mMaterialIndex) << 1);
        for (int k = 0; k < kChannelCount; ++k) {
            // Multiplying before each field makes the position count, so the same texture in
            // another channel normally gives another hash. Whatever is hashed here must also be
            // compared by operator==, or equal records could land in different buckets.
            hash = hash * 1099511628211u ^ std::hash<const void*>()(config.mTextures[k]);
            hash = hash * 31u + static_cast<size_t>(config.mBlendModes[k]);
        }
        return hash;
    }
};

/// A table of records that enumerates in the order of insertion.
template <typename Config, typename Value>
class OrderedTable
{
public:
    /// Null when the record is not there.
    Value* Find(const Config& key)
    {
        const auto found = mIndex.find(key);
        // The pointer leads into the vector of entries, so it holds only until the next Add or
        // Clear.
        return found == mIndex.end() ? nullptr : &mEntries[found->second].second;
    }
    /// False, with nothing changed, when an equal record is there already.
    bool Add(const Config& key, const Value& value)
    {
        // try_emplace makes nothing for a record that is there: most polygons repeat one.
        if (!mIndex.try_emplace(key, mEntries.size()).second)
            return false;
        // The index stored just above is the size before this append, which is the position the
        // entry gets: 0 for the first record, 1 for the second.
        mEntries.emplace_back(key, value);
        return true;
    }
    const std::vector<std::pair<Config, Value>>& Entries() const { return mEntries; }
    void Clear()
    {
        mEntries.clear();
        mIndex.clear();
    }

private:
    std::vector<std::pair<Config, Value>> mEntries;
    // Holds positions rather than pointers, because the entries move when the vector grows.
    std::unordered_map<Config, size_t, ConfigHash> mIndex;
};

/// The index arrays that decide which records a polygon gives, read once. A polygon whose
/// indices equal those of the polygon before, in every array, gives the records that one gave.
/// Only geometries whose elements all refer through indices get this far (HasGoodMappingModes).
class PolygonIndices
{
public:
    PolygonIndices(KZelGeometry* geometry, int layerCount)
    {
        ForEachLayer(geometry, layerCount, [this](int, KZelLayer* layer) {
            Take(layer->GetMaterials());
            for (int k = 0; k < kChannelCount; ++k)
                Take(layer->GetTextures(ChannelType(k)));
        });
    }

    bool SameAsPrevious(int polygon) const
    {
        if (polygon <= 0)
            return false;
        const size_t p = static_cast<size_t>(polygon);
        // Past the end of an array a polygon has no index: such polygons are not compared.
        return std::all_of(mArrays.begin(), mArrays.end(), [p](const std::vector<int>& values) {
            // With the indices 3, 3, 5, polygon 1 equals the one before it and polygon 2 does not.
            // One differing array is enough to make the answer false.
            return p < values.size() && values[p] == values[p - 1];
        });
    }

private:
    template <typename Element>
    void Take(const Element* element)
    {
        if (element)
            mArrays.push_back(Values(element->GetIndexArray()));
    }

    std::vector<std::vector<int>> mArrays;
};

/// Hashes a layered texture by what its equality compares first: its textures and their
/// blend modes, in order.
size_t LayeredHash(const KZelLayeredTexture* layered)
{
    size_t hash = 0;
    const int count = layered->GetSrcObjectCount(KZelTexture::ClassId);
    for (int i = 0; i < count; ++i) {
        // Set before the call so that a mode that cannot be read still hashes to a fixed value.
        // Equal layered textures must hash alike, or ShareLayeredTextures would not compare them.
        KZelLayeredTexture::EBlendMode mode = KZelLayeredTexture::EBlendMode(0);
        layered->GetTextureBlendMode(i, mode);
        hash = hash * 1099511628211u ^ std::hash<const void*>()(layered->GetSrcObject(KZelTexture::ClassId, i));
        hash = hash * 31u + static_cast<size_t>(mode);
    }
    return hash;
}

/// KZelScene::ConnectMaterials, which hands the materials of the geometries' material elements
/// to their nodes. A geometry no node uses has nobody to hand them to: its material elements
/// stay as they were read rather than go with the call.
void ConnectMaterialsKeepingUnused(KZelScene& scene)
{
    std::vector<std::pair<KZelLayer*, KZelLayerElement*>> unused;
    for (int g = 0; g < scene.GetGeometryCount(); ++g) {
        KZelGeometry* geometry = scene.GetGeometry(g);
        if (!geometry || geometry->GetDstObjectCount(KZelNode::ClassId) > 0)
            continue;
        for (int l = 0; l < geometry->GetLayerCount(); ++l) {
            KZelLayer* layer = geometry->GetLayer(l);
            if (KZelLayerElement* element = layer ? layer->GetLayerElementOfType(E::eMaterial) : nullptr) {
                unused.emplace_back(layer, element);
                // With its slot emptied, the element is out of reach of ConnectMaterials. The
                // layer is remembered beside it so that it can go back to the same place
                // afterwards.
                layer->SetLayerElementOfType(nullptr, E::eMaterial);
            }
        }
    }
    scene.ConnectMaterials();
    for (const auto& held : unused)
        held.first->SetLayerElementOfType(held.second, E::eMaterial);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Records and tables

KZelMaterialConverter::LayerConfig::LayerConfig()
{
    // A channel without a texture gets this same mode in GetTextures, so two records with the same
    // textures do not differ through a mode that has no effect.
    for (EBlendMode& mode : mBlendModes)
        mode = kNormal;
}

bool KZelMaterialConverter::LayerConfig::operator==(const LayerConfig& other) const
{
    // Textures are compared by address. Two layered textures with the same content therefore make
    // records differ until ShareLayeredTextures has replaced one by the other.
    return mMaterial == other.mMaterial && mMaterialIndex == other.mMaterialIndex &&
           std::memcmp(mTextures, other.mTextures, sizeof mTextures) == 0 &&
           std::memcmp(mBlendModes, other.mBlendModes, sizeof mBlendModes) == 0;
}

// State of the conversion onto materials. The material copies and the kept layered textures last
// across the nodes of a scene; the records and the material list belong to the geometry being
// worked on and are reset for the next one.
struct KZelMaterialConverter::Lookup
{
    /// The copy of a material made for each distinct record, shared by every node of one
    /// scene conversion.
    OrderedTable<LayerConfig, KZelSurfaceMaterial*> mMaterials;
    /// The layered textures kept, one of each set of equal ones, by their hash when kept.
    std::unordered_multimap<size_t, KZelLayeredTexture*> mLayered;
    // Holds the same textures as mLayered, by address, so that a kept one met again is recognised
    // without being hashed or compared with itself.
    std::unordered_set<KZelLayeredTexture*> mKept;
    /// The records of the geometry being converted, with their material index.
    OrderedTable<LayerConfig, int> mNodeRecords;
    /// The materials of the node whose polygons are being gathered, looked up once rather than
    /// once a polygon.
    KZelNode* mMaterialsOf = nullptr;
    // Valid only for the node in mMaterialsOf. While that is null, GetMaterial asks the node
    // itself.
    std::vector<KZelSurfaceMaterial*> mNodeMaterials;
    /// The layered textures this converter made; only those may be destroyed when an equal
    /// one replaces them, as nothing else refers to them.
    std::unordered_set<KZelLayeredTexture*> mMade;
};

/// A diffuse UV set taken off its layer while the textures find their layers.
struct KZelMaterialConverter::UVEntry
{
    KZelLayerElementUV* mElement;
    // The first layer to need the set receives the original element; later ones receive copies.
    // Sets still unused at the end are put back on a layer.
    bool mUsed;
};

KZelMaterialConverter::KZelMaterialConverter(KZelSdkManager& manager, KZelSurfaceMaterial* defaultMaterial)
    : mManager(manager), mDefaultMaterial(defaultMaterial), mLookup(nullptr)
{
    // A failed allocation leaves the converter usable in part: the conversion onto layer elements
    // does not touch the lookup, while the one onto materials returns false without it.
    try {
        mLookup = ZelSdkAllocObject<Lookup>();
    } catch (const std::bad_alloc&) {
        mLookup = nullptr;
    }
}

KZelMaterialConverter::~KZelMaterialConverter()
{
    // Left in the manager, what nothing took would outlive every scene a reader fills.
    DestroyUntakenCopies();
    // A default material passed in by the caller is left alone. One made here goes only if nothing
    // is connected to it.
    if (mMadeDefault && mDefaultMaterial->GetDstObjectCount() == 0)
        mDefaultMaterial->Destroy();
    // Freed last, since DestroyUntakenCopies reads the table of copies inside it.
    ZelSdkFreeObject(mLookup);
}

void KZelMaterialConverter::DestroyUntakenCopies()
{
    if (!mLookup)
        return;
    // A copy that a node has taken has a destination and stays; one without any is destroyed.
    for (const auto& entry : mLookup->mMaterials.Entries()) {
        if (entry.second && entry.second->GetDstObjectCount() == 0)
            entry.second->Destroy();
    }
    // The table is emptied in any case, as it would otherwise hold destroyed materials, and copies
    // that belong to the previous scene would be handed to nodes of the next.
    mLookup->mMaterials.Clear();
}

// ---------------------------------------------------------------------------------------
// Tests and helpers of both directions

bool KZelMaterialConverter::HasTextures(KZelGeometry* geometry) const
{
    if (!geometry)
        return false;
    bool found = false;
    ForEachLayer(geometry, [&found](int, KZelLayer* layer) {
        for (int k = 0; k < kChannelCount && !found; ++k)
            found = layer->GetTextures(ChannelType(k)) != nullptr;
    });
    return found;
}

// One by-polygon element, of materials or of textures, is enough to make the whole geometry be
// handled polygon by polygon.
bool KZelMaterialConverter::HasPerFaceMaterialMapping(KZelGeometry* geometry) const
{
    if (!geometry)
        return false;
    bool found = false;
    ForEachLayer(geometry, [&found](int, KZelLayer* layer) {
        const KZelLayerElementMaterial* materials = layer->GetMaterials();
        found = found || (materials && materials->GetMappingMode() == E::eByPolygon);
        for (int k = 0; k < kChannelCount && !found; ++k) {
            const KZelLayerElementTexture* textures = layer->GetTextures(ChannelType(k));
            found = textures && textures->GetMappingMode() == E::eByPolygon;
        }
    });
    return found;
}

// Decides whether a geometry can be converted. Layer 0 must hold the only material element,
// elements must refer through indices and be mapped by polygon or all-same, and each index must be
// -1 or name something that exists. It may also change the geometry: short by-polygon texture
// index arrays are filled up with -1.
bool KZelMaterialConverter::HasGoodMappingModes(KZelNode* node, KZelGeometry* geometry) const
{
    if (!node || !geometry)
        return false;
    KZelMesh* mesh = KZelCheckedCast<KZelMesh>(geometry);
    const int polygons = mesh ? mesh->GetPolygonCount() : 0;
    const int materialCount = node->GetMaterialCount();
    // Looked up once: a mesh names them once a polygon.
    std::vector<bool> present(static_cast<size_t>(std::max(materialCount, 0)));
    for (int m = 0; m < materialCount; ++m)
        present[static_cast<size_t>(m)] = node->GetMaterial(m) != nullptr;
    bool good = true;
    ForEachLayer(geometry, [&](int i, KZelLayer* layer) {
        if (!good)
            return;
        const KZelLayerElementMaterial* materials = layer->GetMaterials();
        if (!materials) {
            // A layer without a material element is fine except for layer 0, which has to provide
            // the materials for the whole geometry.
            good = i != 0;
        } else {
            const KZelLayerElementArrayTemplate<int>& indices = materials->GetIndexArray();
            const bool byPolygon = materials->GetMappingMode() == E::eByPolygon;
            // By-polygon materials need a mesh and at least one index for each polygon, so 10
            // indices for 12 polygons are refused. An all-same element needs at least one index.
            // Unlike textures, missing material indices are not filled in.
            good = i == 0 && IsIndexed(*materials) && HasUsableMapping(*materials) &&
                   !(byPolygon && (!mesh || indices.GetCount() < polygons)) &&
                   !(!byPolygon && indices.GetCount() == 0);
            // The value -1 is allowed because GetMaterial answers it with the default material.
            good = good && AllOf(indices, [&](int value) {
                       return value == -1 || (value >= 0 && value < materialCount && present[static_cast<size_t>(value)]);
                   });
        }
        for (int k = 0; good && k < kChannelCount; ++k) {
            KZelLayerElementTexture* textures = layer->GetTextures(ChannelType(k));
            if (!textures)
                continue;
            const bool byPolygon = textures->GetMappingMode() == E::eByPolygon;
            good = IsIndexed(*textures) && HasUsableMapping(*textures) && !(byPolygon && !mesh);
            KZelLayerElementArrayTemplate<int>& indices = textures->GetIndexArray();
            // Polygons past the end of the array have no texture.
            while (good && byPolygon && indices.GetCount() < polygons) {
                const int count = indices.GetCount();
                indices.Add(-1);
                // Stops the filling when Add did not lengthen the array; the loop would otherwise
                // never end.
                good = indices.GetCount() > count;
            }
            const int directCount = textures->GetDirectArray().GetCount();
            // Runs after the filling, so the added -1 values are checked too. Any other index must
            // name a non-null texture in the direct array.
            good = good && AllOf(indices, [&](int value) {
                       if (value == -1)
                           return true;
                       const KZelTexture* texture = value >= 0 && value < directCount ? TextureAt(*textures, value) : nullptr;
                       return texture && texture->Is(KZelTexture::ClassId);
                   });
        }
    });
    return good;
}

// Spreads all-same elements over the polygons, so that material and texture indices can all be
// read by polygon number. For a mesh of 4 polygons, the index array {2} becomes {2, 2, 2, 2}.
// Elements with another mapping are left unchanged.
void KZelMaterialConverter::ConvertToPerFaceMapping(KZelMesh* mesh) const
{
    if (!mesh)
        return;
    const int polygons = mesh->GetPolygonCount();
    const auto spread = [polygons](E* element, KZelLayerElementArrayTemplate<int>& indices) {
        if (!element || element->GetMappingMode() != E::eAllSame)
            return;
        // Read before the array is resized and overwritten. An empty array counts as index 0.
        const int value = IndexAt(indices, 0, 0);
        element->SetMappingMode(E::eByPolygon);
        indices.SetCount(polygons);
        // Goes by the array's actual count rather than the number of polygons, so a resize that
        // fell short does not lead to writes past the end.
        for (int i = 0; i < indices.GetCount(); ++i)
            indices.SetAt(i, value);
    };
    ForEachLayer(mesh, [&spread](int, KZelLayer* layer) {
        if (KZelLayerElementMaterial* materials = layer->GetMaterials())
            spread(materials, materials->GetIndexArray());
        for (int k = 0; k < kChannelCount; ++k) {
            if (KZelLayerElementTexture* textures = layer->GetTextures(ChannelType(k)))
                spread(textures, textures->GetIndexArray());
        }
    });
}

// Works in two passes: unnamed UV sets get names first, then the textures are told the name of the
// set they use. The names must be complete before the second pass, since a texture can only refer
// to its set by name.
void KZelMaterialConverter::SetTextureUVSets(KZelGeometry* geometry) const
{
    if (!geometry)
        return;
    // Counts across all layers, so the generated names UVSet0, UVSet1 and so on do not repeat one
    // another.
    int number = 0;
    ForEachLayer(geometry, [&number](int, KZelLayer* layer) {
        const KArrayTemplate<E::ELayerElementType> channels = layer->GetUVSetChannels();
        for (int i = 0; i < channels.GetCount(); ++i) {
            KZelLayerElementUV* uvs = layer->GetUVs(channels[i]);
            if (uvs && *uvs->GetName() == '\0') {
                KString name("UVSet");
                name += number++;
                uvs->SetName(name);
            }
        }
    });
    ForEachLayer(geometry, [](int, KZelLayer* layer) {
        for (int k = 0; k < kChannelCount; ++k) {
            KZelLayerElementTexture* textures = layer->GetTextures(ChannelType(k));
            // A channel without UVs of its own uses the diffuse set of the same layer.
            const KZelLayerElementUV* uvs = layer->GetUVs(ChannelType(k));
            if (!uvs)
                uvs = layer->GetUVs(E::eDiffuseTextures);
            if (!textures || !uvs)
                continue;
            const KString name(uvs->GetName());
            for (int i = 0; i < textures->GetDirectArray().GetCount(); ++i) {
                if (KZelTexture* texture = TextureAt(*textures, i)) {
                    KZelProperty uvSet = texture->FindProperty("UVSet");
                    uvSet.Set(&name, eZelTypeString, true);
                }
            }
        }
    });
}

// The material a polygon has on a layer, or null. ConnectTexturesToMaterials starts a record for
// each layer that gives one; the textures of a layer that gives none are merged into the record
// before it.
KZelSurfaceMaterial* KZelMaterialConverter::GetMaterial(int polygon, KZelLayer* layer, KZelNode* node, bool)
{
    const KZelLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    if (!materials || !node)
        return nullptr;
    switch (materials->GetReferenceMode()) {
    case E::eIndexToDirect: {
        // The fallback -2 keeps a polygon past the end of the array apart from an explicit -1.
        // Only -1 leads to the default material; with the list of the current node in use, -2
        // gives null.
        const int index = IndexAt(materials->GetIndexArray(), polygon, -2);
        if (index != -1 && mLookup && node == mLookup->mMaterialsOf)
            return index >= 0 && index < static_cast<int>(mLookup->mNodeMaterials.size())
                       ? mLookup->mNodeMaterials[static_cast<size_t>(index)]
                       : nullptr;
        if (index != -1)
            return node->GetMaterial(index);
        // Made on first need and then shared. The flag tells the destructor that this converter
        // may destroy it.
        if (!mDefaultMaterial) {
            mDefaultMaterial = KZelSurfaceMaterial::Create(&mManager, "DefaultMaterial");
            mMadeDefault = mDefaultMaterial != nullptr;
        }
        return mDefaultMaterial;
    }
    case E::eDirect:
        return node->GetMaterial(polygon);
    default:
        return nullptr;
    }
}

// Follows the same choice as GetMaterial but gives the number instead of the material. The two
// must stay in step, because AttachMaterials uses this number to place the copy. A polygon with
// the default material gives -1, which fills no slot.
int KZelMaterialConverter::GetMaterialOrder(int polygon, KZelLayer* layer, KZelNode* node, bool)
{
    const KZelLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    if (!materials || !node)
        return -1;
    switch (materials->GetReferenceMode()) {
    case E::eIndexToDirect:
        return IndexAt(materials->GetIndexArray(), polygon, -1);
    case E::eDirect:
        return polygon;
    default:
        return -1;
    }
}

// Fills in the textures one layer gives a polygon, channel by channel. An index of -1 and a
// polygon past the end of the array both mean no texture. With another reference mode the channel
// keeps what the record was constructed with.
void KZelMaterialConverter::GetTextures(int polygon, KZelLayer* layer, LayerConfig& config) const
{
    for (int k = 0; k < kChannelCount; ++k) {
        const KZelLayerElementTexture* textures = layer->GetTextures(ChannelType(k));
        if (!textures) {
            config.mTextures[k] = nullptr;
            config.mBlendModes[k] = kNormal;
            continue;
        }
        switch (textures->GetReferenceMode()) {
        case E::eIndexToDirect: {
            const int index = IndexAt(textures->GetIndexArray(), polygon, -1);
            config.mTextures[k] = index < 0 ? nullptr : TextureAt(*textures, index);
            // The element's mode is taken only along with a texture, so that polygons without one
            // do not give differing records.
            config.mBlendModes[k] = config.mTextures[k] ? textures->GetBlendMode() : kNormal;
            break;
        }
        case E::eDirect:
            config.mTextures[k] = TextureAt(*textures, polygon);
            config.mBlendModes[k] = textures->GetBlendMode();
            break;
        default:
            break;
        }
    }
}

// Flattens a layered texture into plain textures, with nested ones expanded in place: A, a layered
// texture of B and C, then D gives A, B, C, D. Each texture carries the blend mode it has in the
// layered texture directly holding it.
void KZelMaterialConverter::GetTextureList(TextureList& list, KZelLayeredTexture* layered) const
{
    // The layered textures being expanded: one that holds itself, directly or further in, is
    // not expanded again.
    std::vector<const KZelLayeredTexture*> open;
    std::function<void(KZelLayeredTexture*)> expand = [&](KZelLayeredTexture* current) {
        // The list holds only the path from the outermost texture to the current one. The same
        // layered texture may thus appear twice side by side and is expanded both times.
        for (const KZelLayeredTexture* outer : open) {
            if (outer == current)
                return;
        }
        if (static_cast<int>(open.size()) >= kMaxLayeredDepth)
            return;
        open.push_back(current);
        for (int i = 0; i < current->GetSrcObjectCount(KZelTexture::ClassId); ++i) {
            KZelTexture* texture = KZelCheckedCast<KZelTexture>(current->GetSrcObject(KZelTexture::ClassId, i));
            if (!texture)
                continue;
            if (KZelLayeredTexture* inner = KZelCheckedCast<KZelLayeredTexture>(texture)) {
                expand(inner);
                continue;
            }
            KZelLayeredTexture::EBlendMode mode = KZelLayeredTexture::EBlendMode(kNormal);
            if (!current->GetTextureBlendMode(i, mode))
                mode = KZelLayeredTexture::EBlendMode(kNormal);
            list.emplace_back(texture, ToElementMode(mode));
        }
        open.pop_back();
    };
    if (layered)
        expand(layered);
}

// Sets up a new element in which no polygon has a texture. The value -1 marks a place as free,
// which FindLayerForTexture looks for when it wants to reuse the element.
void KZelMaterialConverter::InitTextureElement(KZelLayerElementTexture* element, int count, EBlendMode mode) const
{
    element->SetReferenceMode(E::eIndexToDirect);
    // A count of 1 stands for an all-same material or a mesh with a single polygon; one shared
    // index serves both.
    element->SetMappingMode(count >= 2 ? E::eByPolygon : E::eAllSame);
    KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    indices.SetCount(count);
    for (int i = 0; i < indices.GetCount(); ++i)
        indices.SetAt(i, -1);
    // An element has one blend mode for all its polygons. Textures with different modes therefore
    // cannot share it and end up on different layers.
    element->SetBlendMode(mode);
}

// Finds the first layer that can take the texture for this polygon. Its UV set for the channel
// must be absent or have the texture's set name, and its texture element must be absent or have
// the same blend mode and -1 at the polygon. If a polygon has two textures of one channel, the
// second finds the place of the first taken and goes to a later layer.
KZelLayer* KZelMaterialConverter::FindLayerForTexture(KZelTexture* texture, E::ELayerElementType type,
                                                      EBlendMode mode, KZelGeometry* geometry, int polygon,
                                                      int startLayer) const
{
    const KString uvSet = UVSetOf(texture);
    for (int i = startLayer < 0 ? 0 : startLayer; i < geometry->GetLayerCount(); ++i) {
        KZelLayer* layer = geometry->GetLayer(i);
        if (!layer)
            continue;
        const KZelLayerElementUV* uvs = layer->GetUVs(type);
        if (uvs && uvSet != uvs->GetName())
            continue;
        const KZelLayerElementTexture* textures = layer->GetTextures(type);
        if (!textures)
            return layer;
        // The fallback 0 makes a polygon past the end of the array count as occupied, so an
        // element with no place for it is not chosen.
        if (IndexAt(textures->GetIndexArray(), polygon, 0) == -1 && textures->GetBlendMode() == mode)
            return layer;
    }
    // No existing layer fits, so a new one is added at the end. The caller checks for null and
    // gives up on the geometry in that case.
    return geometry->GetLayer(geometry->CreateLayer());
}

// Connects a texture to one channel property of a material. A null argument or a channel outside
// the range does nothing.
void KZelMaterialConverter::ConnectTextures(KZelSurfaceMaterial* material, KZelObject* texture, int channel) const
{
    if (!material || !texture || channel < 0 || channel >= kChannelCount)
        return;
    KZelProperty property = material->FindProperty(E::TEXTURE_CHANNEL_NAMES[channel], true);
    if (property.IsValid())
        property.ConnectSrcObject(texture);
    // A texture that is in no scene yet joins the scene of the material. This matters for layered
    // textures made by MergeIntoLast, which are created in the manager.
    KZelScene* scene = material->GetScene();
    if (scene && texture->GetDstObjectCount(KZelScene::ClassId) == 0)
        scene->ConnectSrcObject(texture);
}

// ---------------------------------------------------------------------------------------
// Materials onto layer elements

bool KZelMaterialConverter::AssignTexturesToLayerElements(KZelScene& scene)
{
    bool converted = true;
    // Materials may be shared by nodes. If a single node failed, its materials keep their
    // textures, even when other nodes using them were converted.
    std::unordered_set<const KZelSurfaceMaterial*> kept;
    try {
        for (int i = 0; i < scene.GetNodeCount(); ++i) {
            KZelNode* node = scene.GetNode(i);
            if (!node || !node->GetGeometry())
                continue;
            if (AssignTexturesToLayerElements(node))
                continue;
            converted = false;
            // What could not be moved stays where it is, or the written file would lose it.
            for (int m = 0; m < node->GetMaterialCount(); ++m)
                kept.insert(node->GetMaterial(m));
        }
    } catch (const std::bad_alloc&) {
        // Returns before anything has been disconnected, so the materials still have their
        // textures.
        return false;
    }
    // Done only after all nodes have been visited: taking the textures off a material earlier
    // would leave later nodes that share it with nothing to read.
    for (int i = 0; i < scene.GetMaterialCount(); ++i) {
        KZelSurfaceMaterial* material = scene.GetMaterial(i);
        if (!material || kept.count(material))
            continue;
        for (int k = 0; k < kChannelCount; ++k) {
            KZelProperty property = material->FindProperty(E::TEXTURE_CHANNEL_NAMES[k], true);
            if (!property.IsValid())
                continue;
            property.DisconnectAllSrcObject(KZelTexture::ClassId);
            property.DisconnectAllSrcObject(KZelLayeredTexture::ClassId);
        }
    }
    scene.BuildMaterialLayersDirectArray();
    return converted;
}

bool KZelMaterialConverter::AssignTexturesToLayerElements(KZelNode* node)
{
    KZelGeometry* geometry = node ? node->GetGeometry() : nullptr;
    if (!geometry)
        return false;
    // The content has to be loaded before the checks below, which read the polygon count and the
    // index arrays.
    if (KZelNodeAttribute* attribute = node->GetNodeAttribute()) {
        if (!attribute->ContentIsLoaded())
            attribute->ContentLoad();
    }
    if (!HasGoodMappingModes(node, geometry))
        return false;
    // Since the check above refuses a layer 0 without materials, this mainly serves a geometry
    // without layers, where there is nothing to move.
    KZelLayer* materialLayer = geometry->GetLayer(0, E::eMaterial);
    if (!materialLayer)
        return true;
    if (geometry->GetLayerCount(E::eMaterial) > 1)
        return false;
    KZelLayerElementMaterial* materials = materialLayer->GetMaterials();
    // A geometry that already has texture elements counts as converted and is not changed.
    if (HasTextures(geometry))
        return true;

    // The diffuse UV sets come off their layers, to go where their textures go.
    std::vector<UVEntry> uvSets(static_cast<size_t>(geometry->GetLayerCount(E::eUVSet)));
    // Runs from last to first because the number i counts only the layers that have UV sets.
    // Taking the set off a layer may shift the numbers after it, while the lower ones still to
    // come stay as they are.
    for (int i = static_cast<int>(uvSets.size()) - 1; i >= 0; --i) {
        KZelLayer* layer = geometry->GetLayer(i, E::eUVSet);
        uvSets[i] = UVEntry{layer ? layer->GetUVs() : nullptr, false};
        if (layer)
            layer->SetUVs(nullptr, E::eDiffuseTextures);
    }

    KZelMesh* mesh = KZelCheckedCast<KZelMesh>(geometry);
    // An all-same element is handled in a single pass, in which polygon 0 stands for the whole
    // geometry.
    const int count = mesh && materials->GetMappingMode() == E::eByPolygon ? mesh->GetPolygonCount() : 1;
    bool placed = true;
    for (int p = 0; p < count && placed; ++p) {
        const int index = IndexAt(materials->GetIndexArray(), p, -1);
        KZelSurfaceMaterial* material = index == -1 ? nullptr : node->GetMaterial(index);
        if (!material)
            continue;
        KZelProperty root = material->GetRootProperty();
        // Has to be closed by EndCreateOrFindProperty below. The breaks in between leave only the
        // inner loops, so a failed placement still reaches that call.
        root.BeginCreateOrFindProperty();
        for (int k = 0; k < kChannelCount && placed; ++k) {
            const E::ELayerElementType type = ChannelType(k);
            const KZelProperty property = material->FindProperty(E::TEXTURE_CHANNEL_NAMES[k], true);
            if (!property.IsValid())
                continue;
            TextureList textures;
            // Looked for before a plain texture, because a layered texture is itself a texture.
            // When there is one, only its contents are placed.
            KZelLayeredTexture* layered = property.GetSrcObjectCount(KZelLayeredTexture::ClassId) > 0
                                              ? KZelCheckedCast<KZelLayeredTexture>(
                                                    property.GetSrcObject(KZelLayeredTexture::ClassId, 0))
                                              : nullptr;
            KZelTexture* single = property.GetSrcObjectCount(KZelTexture::ClassId) > 0
                                      ? KZelCheckedCast<KZelTexture>(property.GetSrcObject(KZelTexture::ClassId, 0))
                                      : nullptr;
            if (layered)
                GetTextureList(textures, layered);
            else if (single)
                textures.emplace_back(single, kNormal);

            for (const auto& [texture, mode] : textures) {
                const KString uvSet = UVSetOf(texture);
                // The taken-off UV set with the name the texture asks for. If none matches, the
                // texture is placed without a UV set.
                UVEntry* entry = nullptr;
                for (UVEntry& candidate : uvSets) {
                    if (candidate.mElement && uvSet == candidate.mElement->GetName()) {
                        entry = &candidate;
                        break;
                    }
                }
                KZelLayer* layer = FindLayerForTexture(texture, type, mode, geometry, p, 0);
                if (!layer) {
                    placed = false;
                    break;
                }
                // A layer that already has UVs for this channel keeps them; FindLayerForTexture
                // has made sure that their name matches.
                if (entry && !layer->GetUVs(type)) {
                    KZelLayerElementUV* uvs = entry->mElement;
                    // The original element already sits on a layer, so this one gets a copy with
                    // the same name and contents.
                    if (entry->mUsed) {
                        uvs = KZelLayerElementUV::Create(geometry, entry->mElement->GetName());
                        if (uvs)
                            *uvs = *entry->mElement;
                    }
                    entry->mUsed = true;
                    layer->SetUVs(uvs, type);
                }
                KZelLayerElementTexture* element = layer->GetTextures(type);
                if (!element) {
                    element = KZelLayerElementTexture::Create(geometry, "");
                    if (!element) {
                        placed = false;
                        break;
                    }
                    InitTextureElement(element, count, mode);
                    layer->SetTextures(type, element);
                }
                KZelLayerElementArrayTemplate<KZelTexture*>& direct = element->GetDirectArray();
                // A texture is listed once in the direct array, however many polygons use it; the
                // index array holds its position. If 100 polygons share one texture, they all
                // store the same number.
                int position = direct.Find(texture);
                if (position < 0)
                    position = direct.Add(texture);
                if (p < element->GetIndexArray().GetCount())
                    element->GetIndexArray().SetAt(p, position);
            }
        }
        root.EndCreateOrFindProperty();
    }

    // The UV sets no texture took go back, each to the first layer without diffuse UVs.
    for (const UVEntry& entry : uvSets) {
        if (entry.mUsed || !entry.mElement)
            continue;
        KZelLayer* free = nullptr;
        for (int i = 0; i < geometry->GetLayerCount() && !free; ++i) {
            KZelLayer* layer = geometry->GetLayer(i);
            if (layer && !layer->GetUVs())
                free = layer;
        }
        if (!free)
            free = geometry->GetLayer(geometry->CreateLayer());
        if (free)
            free->SetUVs(entry.mElement, E::eDiffuseTextures);
    }
    // Tested only now, so that the UV sets are back on a layer even when a texture could not be
    // placed.
    if (!placed)
        return false;

    // The material element lists the node's materials again.
    KZelLayerElementArrayTemplate<KZelSurfaceMaterial*>& direct =
        static_cast<MaterialElementBase*>(materials)->GetDirectArray();
    const int materialCount = node->GetMaterialCount();
    // The old contents are dropped and one slot made for each material of the node, so that slot i
    // and the node's material i are the same and the existing indices stay valid.
    direct.Clear();
    direct.Resize(materialCount);
    if (materialCount == 0)
        return true;
    // One write, so that the node's connections are rewritten once.
    KZelLayerElementArray& array = direct;
    void* block = array.GetLocked(KZelLayerElementArray::eWriteLock);
    if (!block)
        return false;
    KZelSurfaceMaterial** slots = static_cast<KZelSurfaceMaterial**>(block);
    for (int i = 0; i < materialCount; ++i)
        slots[i] = node->GetMaterial(i);
    array.Release(&block);
    return true;
}

// ---------------------------------------------------------------------------------------
// Layer elements onto materials

bool KZelMaterialConverter::ConnectTexturesToMaterials(KZelScene& scene)
{
    // The lookup is missing only when its allocation failed in the constructor.
    if (!mLookup)
        return false;
    // The tables may still hold copies and layered textures of an earlier scene. They are emptied
    // first so that the nodes of this scene do not share objects with it.
    DestroyUntakenCopies();
    mLookup->mLayered.clear();
    mLookup->mKept.clear();
    // Has to come before the nodes are converted, as HasGoodMappingModes checks the material
    // indices against the materials connected to the node.
    ConnectMaterialsKeepingUnused(scene);
    bool converted = true;
    for (int i = 0; i < scene.GetNodeCount(); ++i) {
        KZelNode* node = scene.GetNode(i);
        if (node && node->GetGeometry())
            converted = ConnectTexturesToMaterials(node) && converted;
    }
    return converted;
}

bool KZelMaterialConverter::ConnectTexturesToMaterials(KZelNode* node)
{
    if (!mLookup || !node || !node->GetGeometry())
        return false;
    try {
        for (int i = 0; i < node->GetNodeAttributeCount(); ++i) {
            KZelGeometry* geometry = KZelCheckedCast<KZelGeometry>(node->GetNodeAttributeByIndex(i));
            if (!geometry || geometry->GetAttributeType() == KZelNodeAttribute::eAttributeSubdiv)
                continue;
            // A geometry that cannot be converted, or one without textures, ends the node.
            bool finished = false;
            const bool converted = ConnectTexturesToMaterials(node, geometry, finished);
            if (finished)
                return converted;
        }
    } catch (const std::bad_alloc&) {
        // The records and the material list may be half filled at this point. With mMaterialsOf
        // reset, GetMaterial does not use the list of this node later.
        mLookup->mNodeRecords.Clear();
        mLookup->mMaterialsOf = nullptr;
        return false;
    }
    return true;
}

// Makes sure that a textured geometry has a material to receive its textures. Nothing happens when
// the geometry has a material element and the node has materials, or when there are no textures.
// It must run before HasGoodMappingModes, which refuses a layer 0 without a material element.
void KZelMaterialConverter::GiveDefaultMaterial(KZelNode* node, KZelGeometry* geometry)
{
    bool hasMaterialElement = false;
    ForEachLayer(geometry, [&hasMaterialElement](int, KZelLayer* layer) {
        hasMaterialElement = hasMaterialElement || layer->GetMaterials();
    });
    if ((hasMaterialElement && node->GetMaterialCount() > 0) || !HasTextures(geometry))
        return;
    KString name(node->GetName());
    // A node called "Cube" gets a material called "CubeMat".
    name += "Mat";
    KZelSurfacePhong* phong = KZelSurfacePhong::Create(&mManager, name);
    KZelLayer* first = geometry->GetLayer(0);
    if (!phong || !first)
        return;
    KZelLayerElementMaterial* materials = first->GetMaterials();
    if (!materials) {
        materials = KZelLayerElementMaterial::Create(geometry, "");
        if (!materials)
            return;
        first->SetMaterials(materials);
    }
    materials->SetMappingMode(E::eAllSame);
    materials->SetReferenceMode(E::eIndexToDirect);
    if (!node->IsConnectedSrcObject(phong))
        node->AddMaterial(phong);
    materials->GetIndexArray().Clear();
    materials->GetIndexArray().Add(0);
    return;
}

// Adds the textures of a layer without a material to the last record that has one. A free channel
// simply takes the texture, a channel with a layered texture gets it appended, and a channel with
// a plain texture gets a new layered texture holding both.
void KZelMaterialConverter::MergeIntoLast(LayerConfig& last, const LayerConfig& record, int& newLayered)
{
    for (int k = 0; k < kChannelCount; ++k) {
        KZelTexture* texture = record.mTextures[k];
        KZelTexture* existing = last.mTextures[k];
        if (!texture)
            continue;
        if (!existing) {
            last.mTextures[k] = texture;
            last.mBlendModes[k] = record.mBlendModes[k];
            continue;
        }
        if (KZelLayeredTexture* layered = KZelCheckedCast<KZelLayeredTexture>(existing)) {
            // A layered texture never takes itself in.
            if (texture == existing)
                continue;
            layered->ConnectSrcObject(texture);
            // The texture just connected is the last source, so its blend mode belongs to position
            // count - 1.
            layered->SetTextureBlendMode(layered->GetSrcObjectCount(KZelTexture::ClassId) - 1,
                                         ToLayeredMode(record.mBlendModes[k]));
            continue;
        }
        KString name("NewLayeredTexture");
        name += newLayered++;
        KZelLayeredTexture* made = KZelLayeredTexture::Create(&mManager, name);
        if (!made)
            continue;
        // Remembered as made here, which allows ShareLayeredTextures to destroy it if an equal one
        // is already kept.
        mLookup->mMade.insert(made);
        // The order counts: the texture of the lower layer becomes position 0 and the new one
        // position 1, and the two modes below are set by those positions.
        made->ConnectSrcObject(existing);
        made->ConnectSrcObject(texture);
        made->SetTextureBlendMode(0, ToLayeredMode(last.mBlendModes[k]));
        made->SetTextureBlendMode(1, ToLayeredMode(record.mBlendModes[k]));
        last.mTextures[k] = made;
        // The modes of both textures now live inside the layered texture, so the channel itself
        // goes back to Normal.
        last.mBlendModes[k] = kNormal;
    }
}

// Replaces each layered texture by an equal one met earlier, so that records with the same content
// hold the same address. Without this, each polygon that merges two textures would give a distinct
// record, and with it a material copy of its own.
void KZelMaterialConverter::ShareLayeredTextures(std::vector<LayerConfig>& records)
{
    std::vector<KZelLayeredTexture*> duplicates;
    for (LayerConfig& record : records) {
        for (int k = 0; k < kChannelCount; ++k) {
            KZelLayeredTexture* layered = KZelCheckedCast<KZelLayeredTexture>(record.mTextures[k]);
            if (!layered)
                continue;
            // The table's own entries stay whatever else equals them.
            if (mLookup->mKept.count(layered))
                continue;
            const size_t hash = LayeredHash(layered);
            KZelLayeredTexture* kept = nullptr;
            const auto range = mLookup->mLayered.equal_range(hash);
            for (auto it = range.first; it != range.second && !kept; ++it) {
                // The hash only narrows the choice; the full comparison decides, as different
                // textures can share a hash.
                if (*it->second == *layered)
                    kept = it->second;
            }
            if (!kept) {
                mLookup->mLayered.emplace(hash, layered);
                mLookup->mKept.insert(layered);
                continue;
            }
            record.mTextures[k] = kept;
            record.mBlendModes[k] = kNormal;
            // Only a layered texture made here may go: the layer elements of this and other
            // geometries may still list one they brought.
            if (mLookup->mMade.erase(layered))
                duplicates.push_back(layered);
        }
    }
    // Destroyed after the walk, because later channels and records may still refer to a duplicate
    // until they have been given the kept one.
    for (KZelLayeredTexture* duplicate : duplicates)
        duplicate->Destroy(false, false);
}

// Replaces the node's materials by textured copies and adapts the index array to their new
// numbers. A copy already made for an equal record, also by another node, is used again.
void KZelMaterialConverter::AttachMaterials(KZelNode* node, KZelLayerElementMaterial* element)
{
    // Taken before the materials are removed: the records and the index array still use the old
    // numbers, which run from 0 to count - 1.
    const int count = node->GetMaterialCount();
    node->RemoveAllMaterials();
    std::vector<KZelSurfaceMaterial*> slots(static_cast<size_t>(count), nullptr);
    for (const auto& [record, index] : mLookup->mNodeRecords.Entries()) {
        KZelSurfaceMaterial* material = nullptr;
        if (KZelSurfaceMaterial** known = mLookup->mMaterials.Find(record)) {
            material = *known;
        } else if (record.mMaterial) {
            // The textures are connected to a copy, so that the original stays as it was for other
            // records that use it with different textures.
            KZelObject* copy = record.mMaterial->Clone(KZelObject::eZelCloneCopy, nullptr);
            material = KZelCheckedCast<KZelSurfaceMaterial>(copy);
            if (material) {
                for (int k = 0; k < kChannelCount; ++k) {
                    if (record.mTextures[k])
                        ConnectTextures(material, record.mTextures[k], k);
                }
                mLookup->mMaterials.Add(record, material);
            } else if (copy) {
                copy->Destroy();
            }
        }
        // A record with index -1, from a polygon with the default material, gets no slot and is
        // not added to the node.
        if (index >= 0 && index < count)
            slots[static_cast<size_t>(index)] = material;
    }
    KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    // Old numbers are replaced in ascending order. If slot 0 is empty and slots 1 and 2 are
    // filled, 1 becomes 0 and then 2 becomes 1. In another order, a value already rewritten could
    // be taken for an old number and changed twice.
    for (int j = 0; j < count; ++j) {
        if (!slots[static_cast<size_t>(j)])
            continue;
        const int added = node->AddMaterial(slots[static_cast<size_t>(j)]);
        for (int i = 0; i < indices.GetCount(); ++i) {
            if (indices.GetAt(i) == j)
                indices.SetAt(i, added);
        }
    }
}

// Removes from the geometry what now lives on the materials. Only the layers that existed before
// the conversion are cleared; those added here for UV sets lie beyond layerCount and are not
// visited.
void KZelMaterialConverter::CleanUp(KZelNode* node, KZelGeometry* geometry, int layerCount) const
{
    // An element placed in two slots is destroyed once.
    std::unordered_set<KZelLayerElementTexture*> textures;
    ForEachLayer(geometry, layerCount, [&textures](int, KZelLayer* layer) {
        for (int k = 0; k < kChannelCount; ++k) {
            if (KZelLayerElementTexture* element = layer->GetTextures(ChannelType(k)))
                textures.insert(element);
            // The slot is emptied before the element is destroyed, so no layer keeps pointing to
            // it.
            layer->SetTextures(ChannelType(k), nullptr);
        }
    });
    for (KZelLayerElementTexture* element : textures)
        element->Destroy();
    node->DisconnectAllSrcObject(KZelTexture::ClassId);

    // The UV sets of the other channels become diffuse UV sets, each in one layer only.
    std::unordered_set<const KZelLayerElementUV*> diffuse;
    // Covers all layers, so that a set already serving as a diffuse set somewhere is not placed a
    // second time.
    ForEachLayer(geometry, [&diffuse](int, KZelLayer* layer) { diffuse.insert(layer->GetUVs()); });
    ForEachLayer(geometry, layerCount, [&](int, KZelLayer* layer) {
        // Starts at 1 because channel 0 is the diffuse channel, where the sets are to end up.
        for (int k = 1; k < kChannelCount; ++k) {
            KZelLayerElementUV* uvs = layer->GetUVs(ChannelType(k));
            if (!uvs)
                continue;
            if (!diffuse.count(uvs)) {
                // The set stays on its own layer if the diffuse place there is free; otherwise it
                // gets a new layer. If none can be made, it keeps its old place rather than being
                // lost.
                KZelLayer* target = layer->GetUVs() ? geometry->GetLayer(geometry->CreateLayer()) : layer;
                if (!target)
                    continue;
                target->SetUVs(uvs, E::eDiffuseTextures);
                diffuse.insert(uvs);
            }
            layer->SetUVs(nullptr, ChannelType(k));
        }
        if (KZelLayerElementMaterial* materials = layer->GetMaterials())
            static_cast<MaterialElementBase*>(materials)->GetDirectArray().Clear();
    });
    mLookup->mNodeRecords.Clear();
}

// Converts one geometry. The output finished tells the caller to stop at this geometry and return
// the result; it is false only when the conversion goes through, and the caller then looks at the
// node's next geometry.
bool KZelMaterialConverter::ConnectTexturesToMaterials(KZelNode* node, KZelGeometry* geometry, bool& finished)
{
    // Taken once at the start and used up to CleanUp, so that the whole conversion works on the
    // same set of layers.
    const int layerCount = geometry->GetLayerCount();
    GiveDefaultMaterial(node, geometry);
    finished = true;
    if (!HasGoodMappingModes(node, geometry))
        return false;
    if (!HasTextures(geometry))
        return true;
    // Asked before ConvertToPerFaceMapping changes the modes. When nothing is mapped by polygon,
    // one pass over polygon 0 covers the geometry.
    const bool perFace = HasPerFaceMaterialMapping(geometry);
    // Stores the UV set names in the textures while they are still next to their UVs; after
    // CleanUp the layers no longer show which set belongs to which texture.
    SetTextureUVSets(geometry);
    int passes = 1;
    if (perFace) {
        KZelMesh* mesh = KZelCheckedCast<KZelMesh>(geometry);
        if (!mesh)
            return false;
        passes = mesh->GetPolygonCount();
        ConvertToPerFaceMapping(mesh);
    }
    finished = false;

    mLookup->mNodeRecords.Clear();
    mLookup->mMaterialsOf = node;
    mLookup->mNodeMaterials.clear();
    for (int m = 0; m < node->GetMaterialCount(); ++m)
        mLookup->mNodeMaterials.push_back(node->GetMaterial(m));
    int newLayered = 0;
    // Read after ConvertToPerFaceMapping, since an all-same array with its single index would make
    // all later polygons look different from their neighbours.
    const PolygonIndices indices(geometry, layerCount);
    bool merged = false;
    std::vector<LayerConfig> records, previous;
    for (int p = 0; p < passes; ++p) {
        // A polygon indexed as the one before, which made no layered texture, adds nothing new.
        if (!merged && indices.SameAsPrevious(p))
            continue;
        const int madeBefore = newLayered;
        // Keeps the records of the last polygon that was gathered for the comparison below, and
        // reuses the storage of the older ones.
        records.swap(previous);
        records.clear();
        // Layers are taken from the lowest up. One with a material starts a record, and those
        // above it without a material merge into that record. Textures below the first material
        // have no record to go to and are dropped.
        ForEachLayer(geometry, layerCount, [&](int j, KZelLayer* layer) {
            LayerConfig record;
            record.mMaterial = GetMaterial(p, layer, node, j == 0);
            record.mMaterialIndex = GetMaterialOrder(p, layer, node, j == 0);
            GetTextures(p, layer, record);
            if (record.mMaterial)
                records.push_back(record);
            else if (!records.empty())
                MergeIntoLast(records.back(), record, newLayered);
        });
        // Must come before the records are compared or added, because their equality goes by
        // texture address.
        ShareLayeredTextures(records);
        merged = newLayered != madeBefore;
        // A polygon like the one before adds nothing new.
        if (p > 0 && records == previous)
            continue;
        for (const LayerConfig& record : records)
            mLookup->mNodeRecords.Add(record, record.mMaterialIndex);
    }
    // The list of materials is out of date once AttachMaterials replaces those of the node, so
    // GetMaterial must stop using it here.
    mLookup->mMaterialsOf = nullptr;

    KZelLayer* first = geometry->GetLayer(0);
    if (KZelLayerElementMaterial* materials = first ? first->GetMaterials() : nullptr)
        AttachMaterials(node, materials);
    // Comes after the textures have been connected to the copies, as it destroys the elements they
    // were read from and clears the records.
    CleanUp(node, geometry, layerCount);
    return true;
}

} // namespace zelsdk_2012_0
