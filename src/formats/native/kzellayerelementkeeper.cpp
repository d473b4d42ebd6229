#include "formats/native/kzellayerelementkeeper.h"

#include "geometry/kzelgeometry.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "object/kzeldatatype.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnode.h"
#include "scene/kzelobjectwatch.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;
typedef KZelLayerElementTemplate<KZelSurfaceMaterial*> MaterialElement;
typedef KZelLayerElementTemplate<KZelTexture*> TextureElement;

// What KZelScene::ConnectMaterials replaces a material carrying it by.
const char kAssetReference[] = "BRXTAssetReferenceID";

bool IsMaterialSlot(E::ELayerElementType type) { return type == E::eMaterial; }

template <typename T>
void CopyElement(KZelLayerElementTemplate<T>& to, const KZelLayerElementTemplate<T>& from)
{
    to.SetName(from.GetName());
    to.SetMappingMode(from.GetMappingMode());
    to.SetReferenceMode(from.GetReferenceMode());
    // A material element's direct array mirrors the materials of its geometry's node, the copy's
    // the same node's: writing an equal list again would only move the node's materials behind
    // its other sources, and the file would keep that order.
    if (!to.GetDirectArray().IsEqual(from.GetDirectArray()))
        to.GetDirectArray() = from.GetDirectArray();
    to.GetIndexArray() = from.GetIndexArray();
}

template <typename T>
std::vector<T*> SourcesOf(const KZelObject* object)
{
    std::vector<T*> sources;
    for (int i = 0; i < object->GetSrcObjectCount(T::ClassId); ++i)
        sources.push_back(static_cast<T*>(object->GetSrcObject(T::ClassId, i)));
    return sources;
}

/// The node's materials become exactly the list, in its order.
void SetMaterials(KZelNode* node, const std::vector<KZelSurfaceMaterial*>& materials)
{
    if (SourcesOf<KZelSurfaceMaterial>(node) == materials)
        return;
    node->RemoveAllMaterials();
    for (KZelSurfaceMaterial* material : materials) {
        if (material && !node->IsConnectedSrcObject(material))
            node->ConnectSrcObject(material);
    }
}

/// Each entry of the element's direct array that is from becomes to.
void ReplaceInElement(MaterialElement& element, KZelSurfaceMaterial* from, KZelSurfaceMaterial* to)
{
    KZelLayerElementArrayTemplate<KZelSurfaceMaterial*>& direct = element.GetDirectArray();
    for (int i = 0; i < direct.GetCount(); ++i) {
        if (direct.GetAt(i) == from)
            direct.SetAt(i, to);
    }
}

bool HasAssetReference(const KZelObject* object)
{
    return object && object->FindProperty(kAssetReference, DTString).IsValid();
}

} // namespace

struct KZelLayerElementKeeper::State
{
    /// One layer slot of a geometry: the caller's element and the copy written instead.
    struct Slot
    {
        KZelGeometry* mGeometry;
        int mLayer;
        E::ELayerElementType mType;
        KZelLayerElement* mOriginal;
        KZelLayerElement* mCopy;
    };
    /// A node of a geometry with its sources before the calls.
    struct Node
    {
        KZelNode* mNode;
        std::vector<KZelObject*> mSources;
        std::vector<KZelSurfaceMaterial*> mMaterials;
    };
    /// An asset-referencing material and the copy that stands in for it during the calls.
    struct StandIn
    {
        KZelSurfaceMaterial* mMaterial;
        KZelObjectWatchOf<KZelSurfaceMaterial> mCopy;
        /// Its stand-in was replaced: it is left out of the file until Restore.
        bool mHidden = false;
        bool mWasInternal = false;
    };

    KZelLayer* LayerOf(const Slot& slot) const { return slot.mGeometry->GetLayer(slot.mLayer); }
    std::vector<KZelSurfaceMaterial*> Substituted(std::vector<KZelSurfaceMaterial*> materials, bool toCopies) const
    {
        for (KZelSurfaceMaterial*& material : materials) {
            for (const std::unique_ptr<StandIn>& standIn : mStandIns) {
                if (toCopies && material == standIn->mMaterial)
                    material = standIn->mCopy.Get();
                else if (!toCopies && material == standIn->mCopy.Get() && material)
                    material = standIn->mMaterial;
            }
        }
        return materials;
    }
    void ReplaceInCopies(KZelSurfaceMaterial* from, KZelSurfaceMaterial* to)
    {
        for (const Slot& slot : mSlots) {
            if (IsMaterialSlot(slot.mType) && LayerOf(slot) &&
                LayerOf(slot)->GetLayerElementOfType(slot.mType) == slot.mCopy)
                ReplaceInElement(*static_cast<MaterialElement*>(slot.mCopy), from, to);
        }
    }

    KZelScene* mScene = nullptr;
    std::vector<Slot> mSlots;
    std::vector<Node> mNodes;
    std::vector<std::unique_ptr<StandIn>> mStandIns;
};

KZelLayerElementKeeper::KZelLayerElementKeeper() = default;

KZelLayerElementKeeper::~KZelLayerElementKeeper() { Restore(); }

void KZelLayerElementKeeper::ConnectMaterialsAndTextures(KZelScene& scene)
{
    if (mState)
        return;
    mState.reset(new State);
    State& s = *mState;
    s.mScene = &scene;

    // The nodes' sources are noted before anything writes to them.
    for (int g = 0; g < scene.GetGeometryCount(); ++g) {
        KZelGeometry* geometry = scene.GetGeometry(g);
        for (int n = 0; geometry && n < geometry->GetDstObjectCount(KZelNode::ClassId); ++n) {
            KZelNode* node = static_cast<KZelNode*>(geometry->GetDstObject(KZelNode::ClassId, n));
            const bool known = std::any_of(s.mNodes.begin(), s.mNodes.end(),
                                           [&](const State::Node& entry) { return entry.mNode == node; });
            if (!node || known)
                continue;
            State::Node entry{node, {}, SourcesOf<KZelSurfaceMaterial>(node)};
            for (int i = 0; i < node->GetSrcObjectCount(); ++i)
                entry.mSources.push_back(node->GetSrcObject(i));
            s.mNodes.push_back(entry);
        }
    }
    // The caller's elements step aside for copies.
    for (int g = 0; g < scene.GetGeometryCount(); ++g) {
        KZelGeometry* geometry = scene.GetGeometry(g);
        if (!geometry)
            continue;
        for (int l = 0; l < geometry->GetLayerCount(); ++l) {
            KZelLayer* layer = geometry->GetLayer(l);
            for (int t = E::eMaterial; layer && t <= E::eVectorDisplacementTextures; ++t) {
                const E::ELayerElementType type = static_cast<E::ELayerElementType>(t);
                if (t != E::eMaterial && t < E::eDiffuseTextures)
                    continue;
                KZelLayerElement* original = layer->GetLayerElementOfType(type);
                if (!original)
                    continue;
                KZelLayerElement* copy = layer->CreateLayerElementOfType(type);
                if (!copy) {
                    layer->SetLayerElementOfType(original, type);
                    continue;
                }
                if (IsMaterialSlot(type)) {
                    CopyElement(*static_cast<MaterialElement*>(copy), *static_cast<MaterialElement*>(original));
                } else {
                    CopyElement(*static_cast<TextureElement*>(copy), *static_cast<TextureElement*>(original));
                    auto* from = static_cast<KZelLayerElementTexture*>(original);
                    auto* to = static_cast<KZelLayerElementTexture*>(copy);
                    to->SetBlendMode(from->GetBlendMode());
                    to->SetAlpha(from->GetAlpha());
                }
                s.mSlots.push_back({geometry, l, type, original, copy});
            }
        }
    }

    // Asset-referencing materials are stood in for by copies, which the calls may replace.
    std::vector<KZelSurfaceMaterial*> assets;
    auto note = [&](KZelSurfaceMaterial* material) {
        if (HasAssetReference(material) && std::find(assets.begin(), assets.end(), material) == assets.end())
            assets.push_back(material);
    };
    for (const State::Node& node : s.mNodes)
        std::for_each(node.mMaterials.begin(), node.mMaterials.end(), note);
    for (const State::Slot& slot : s.mSlots) {
        if (!IsMaterialSlot(slot.mType))
            continue;
        const KZelLayerElementArrayTemplate<KZelSurfaceMaterial*>& direct =
            static_cast<MaterialElement*>(slot.mCopy)->GetDirectArray();
        for (int i = 0; i < direct.GetCount(); ++i)
            note(direct.GetAt(i));
    }
    for (KZelSurfaceMaterial* material : assets) {
        KZelSurfaceMaterial* copy = KZelSurfaceMaterial::Create(&scene, material->GetName());
        if (!copy)
            continue;
        KZelTypedProperty<KString> reference(KZelProperty::Create(copy, DTString, kAssetReference));
        reference.Set(KZelTypedProperty<KString>(material->FindProperty(kAssetReference, DTString)).Get());
        std::unique_ptr<State::StandIn> standIn(new State::StandIn);
        standIn->mMaterial = material;
        standIn->mCopy.Set(copy);
        s.mStandIns.push_back(std::move(standIn));
        s.ReplaceInCopies(material, copy);
    }
    // Writing the copies' material lists reorders the nodes' materials: they get their own
    // order back, with the stand-ins in place.
    for (const State::Node& node : s.mNodes)
        SetMaterials(node.mNode, s.Substituted(node.mMaterials, true));

    scene.ConnectMaterials();
    scene.ConnectTextures();

    // A material whose stand-in went stays out of the file, as it would have gone too; one
    // whose stand-in stayed takes its place back.
    for (const std::unique_ptr<State::StandIn>& standIn : s.mStandIns) {
        KZelSurfaceMaterial* copy = standIn->mCopy.Get();
        if (!copy) {
            standIn->mWasInternal = standIn->mMaterial->GetObjectFlags(KZelObject::eZelObjectFlagInternal);
            standIn->mMaterial->SetObjectFlags(KZelObject::eZelObjectFlagInternal, true);
            standIn->mHidden = true;
            continue;
        }
        s.ReplaceInCopies(copy, standIn->mMaterial);
        for (const State::Node& node : s.mNodes)
            SetMaterials(node.mNode, s.Substituted(SourcesOf<KZelSurfaceMaterial>(node.mNode), false));
        copy->Destroy();
    }
}

void KZelLayerElementKeeper::Restore()
{
    if (!mState)
        return;
    State& s = *mState;
    for (const State::Slot& slot : s.mSlots) {
        KZelLayer* layer = s.LayerOf(slot);
        if (!layer)
            continue;
        KZelLayerElement* current = layer->GetLayerElementOfType(slot.mType);
        layer->SetLayerElementOfType(slot.mOriginal, slot.mType);
        // The calls destroyed the copies of geometries that no node holds.
        if (current == slot.mCopy)
            slot.mCopy->Destroy();
    }
    for (const State::Node& node : s.mNodes) {
        std::vector<KZelObject*> added;
        for (int i = 0; i < node.mNode->GetSrcObjectCount(); ++i) {
            KZelObject* source = node.mNode->GetSrcObject(i);
            if (std::find(node.mSources.begin(), node.mSources.end(), source) == node.mSources.end())
                added.push_back(source);
        }
        for (KZelObject* source : added) {
            node.mNode->DisconnectSrcObject(source);
            // The plain objects that stood for asset-referencing materials were made for the file.
            if (source->GetClassId() == KZelObject::ClassId && HasAssetReference(source) &&
                source->GetDstObjectCount(KZelNode::ClassId) == 0)
                source->Destroy();
        }
        SetMaterials(node.mNode, node.mMaterials);
    }
    for (const std::unique_ptr<State::StandIn>& standIn : s.mStandIns) {
        if (standIn->mHidden)
            standIn->mMaterial->SetObjectFlags(KZelObject::eZelObjectFlagInternal, standIn->mWasInternal);
        if (KZelSurfaceMaterial* copy = standIn->mCopy.Get())
            copy->Destroy();
    }
    mState.reset();
}

} // namespace zelsdk_2012_0
