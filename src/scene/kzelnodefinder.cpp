/*
 * Walks a node tree depth first and collects the nodes that a test accepts, with a test that looks
 * for repeated names. Apply notes the start node, and the recursion then tests each node before
 * its children. For a node with geometry the test goes on to its materials and, through the
 * texture channels of its layers, to textures and their videos. Objects seen are remembered per
 * kind and compared with those met later, also in later Apply calls, until Reset. Node names and
 * pointers are mirrored in two hash sets, rebuilt when a walk starts, so nodes are looked up
 * without scanning the array.
 */
#include "scene/kzelnodefinder.h"

#include "geometry/kzelgeometry.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "geometry/kzelvideo.h"
#include "scene/kzelgenericnode.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// Neither pointer is tested here, so both must be non-null.
bool SameName(const KZelObject* left, const KZelObject* right)
{
    return std::strcmp(left->GetName(), right->GetName()) == 0;
}

// One material, texture or video met in a geometry: with its switch off it is only seen;
// with it on it is a duplicate when the reference scene holds another object of its name, or
// (while the call found none yet) when another object of its name was seen before.
template <typename T, typename SceneLookup>
void CheckObject(T* object, bool enabled, SceneLookup sceneHasOther, KArrayTemplate<T*>& seen,
                 KArrayTemplate<T*>& duplicates, bool& found)
{
    // With the switch off the object is added without a look-up, so one met twice is listed twice;
    // the enabled path below adds it once.
    if (!enabled) {
        seen.Add(object);
        return;
    }
    // A clash with the scene is recorded for each object, but a clash with the seen list only
    // until the call's first hit. If textures A and B of one element both repeat names seen
    // earlier and neither is in the scene, A becomes a duplicate and B only joins the seen list.
    if (sceneHasOther(object)) {
        duplicates.Add(object);
        found = true;
    } else if (!found) {
        for (int i = 0; i < seen.GetCount(); ++i) {
            if (seen[i] != object && SameName(seen[i], object)) {
                duplicates.Add(object);
                found = true;
                break;
            }
        }
    }
    // Duplicates join the seen list too, so that list holds every object met and not just the
    // first of each name.
    if (seen.Find(object) < 0)
        seen.Add(object);
}

// Whether the scene holds an object other than this one with its name.
template <typename T, typename Count, typename Get>
bool SceneHasOther(const KZelScene* scene, const T* object, Count count, Get get)
{
    // Member pointers let one scan serve materials, textures and videos. Without a scene nothing
    // can clash.
    if (!scene)
        return false;
    for (int i = 0; i < (scene->*count)(); ++i) {
        const T* candidate = (scene->*get)(i);
        if (candidate && candidate != object && SameName(candidate, object))
            return true;
    }
    return false;
}

// The check on the texture element of every channel of every layer; true when any was.
template <typename Check>
bool AnyTextureChannel(KZelGeometry* geometry, Check check)
{
    bool found = false;
    for (int layerIndex = 0; geometry && layerIndex < geometry->GetLayerCount(); ++layerIndex) {
        KZelLayer* layer = geometry->GetLayer(layerIndex);
        for (int channel = KZelLayerElement::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
             layer && channel <= KZelLayerElement::LAYERELEMENT_TYPE_TEXTURE_END_INDEX; ++channel) {
            // The loop does not stop at the first hit, because the check also records what it
            // meets; leaving early would keep later channels out of the seen lists.
            if (check(layer->GetTextures(static_cast<KZelLayerElement::ELayerElementType>(channel))))
                found = true;
        }
    }
    return found;
}

} // namespace

KZelNodeFinder::KZelNodeFinder() : mSearchRoot(nullptr) {}

KZelNodeFinder::~KZelNodeFinder() = default;

KArrayTemplate<KZelNode*>& KZelNodeFinder::Apply(KZelNode& searchRoot)
{
    // Set before the walk, since the duplicate finder compares against it to recognise the start
    // of a walk. The returned array is the member itself, so a later Apply or Reset changes what
    // the caller holds.
    mSearchRoot = &searchRoot;
    ApplyRecursive(searchRoot);
    return mFoundNodes;
}

// Declared pure virtual yet given a body: derived classes must override it and can call this part
// by its qualified name.
void KZelNodeFinder::Reset() { mFoundNodes.Clear(); }

// The node is tested before its children, so an ancestor's name is already noted when a descendant
// is checked. The recursive call is virtual and passes through a derived override at each level.
void KZelNodeFinder::ApplyRecursive(KZelNode& searchRoot)
{
    if (CheckNode(searchRoot))
        mFoundNodes.Add(&searchRoot);
    for (int i = 0; i < searchRoot.GetChildCount(false); ++i) {
        if (KZelNode* child = searchRoot.GetChild(i))
            ApplyRecursive(*child);
    }
}

KZelNodeFinderDuplicateName::KZelNodeFinderDuplicateName(KZelScene* scene)
    : mStates{true, false, false, false, true}, mScene(scene)
{
}

KZelNodeFinderDuplicateName::~KZelNodeFinderDuplicateName() = default;

bool KZelNodeFinderDuplicateName::GetState(int index) const
{
    return index >= 0 && index < eStateCount && mStates[index];
}

void KZelNodeFinderDuplicateName::SetState(int index, bool value)
{
    if (index >= 0 && index < eStateCount)
        mStates[index] = value;
}

// The two sets mirror mNodeArray and are emptied with it. The switches and the reference scene
// stay as they were.
void KZelNodeFinderDuplicateName::Reset()
{
    mNodeArray.Clear();
    mDuplicateNodeArray.Clear();
    mMaterialArray.Clear();
    mDuplicateMaterialArray.Clear();
    mTextureArray.Clear();
    mDuplicateTextureArray.Clear();
    mVideoArray.Clear();
    mDuplicateVideoArray.Clear();
    mGenericNodeArray.Clear();
    mDuplicateGenericNodeArray.Clear();
    mNodeNames.clear();
    mNodeSet.clear();
    KZelNodeFinder::Reset();
}

void KZelNodeFinderDuplicateName::ApplyRecursive(KZelNode& searchRoot)
{
    // True at the top of a walk, where the sets must be brought in line with the array before the
    // first name check; a rebuild at each node would repeat the whole scan.
    if (&searchRoot == mSearchRoot)
        IndexNodeArray();
    KZelNodeFinder::ApplyRecursive(searchRoot);
}

void KZelNodeFinderDuplicateName::IndexNodeArray()
{
    mNodeNames.clear();
    mNodeSet.clear();
    for (int i = 0; i < mNodeArray.GetCount(); ++i)
        NoteNode(mNodeArray[i]);
}

// The name is copied into the set, so renaming a node during a walk does not change what later
// nodes are compared with.
void KZelNodeFinderDuplicateName::NoteNode(KZelNode* node)
{
    mNodeNames.insert(node->GetName());
    mNodeSet.insert(node);
}

void KZelNodeFinderDuplicateName::AddNode(KZelNode& node)
{
    if (mNodeSet.count(&node))
        return;
    mNodeArray.Add(&node);
    NoteNode(&node);
}

bool KZelNodeFinderDuplicateName::CheckNode(KZelNode& node)
{
    // All four results are taken before they are combined. Calling the checks inside the ||
    // expression would skip the later ones after a first hit and leave their lists incomplete.
    const bool nodeFound = CheckNodeName(node);
    KZelGeometry* geometry = node.GetNodeAttribute() ? node.GetGeometry() : nullptr;
    if (!geometry)
        return nodeFound;
    const bool materialFound = CheckMaterialName(geometry, &node);
    const bool textureFound = CheckTextureName(geometry);
    const bool videoFound = CheckVideoName(geometry);
    return nodeFound || materialFound || textureFound || videoFound;
}

bool KZelNodeFinderDuplicateName::CheckNodeName(KZelNode& node)
{
    // The node is noted even with the check off, so a later Apply with the switch on can compare
    // names with it.
    if (!mStates[eCheckNodeName]) {
        mNodeArray.Add(&node);
        NoteNode(&node);
        return false;
    }
    KZelNode* sceneRoot = mScene ? mScene->GetRootNode() : nullptr;
    // The set is asked before AddNode notes this node; in the other order each node would match
    // its own name. Of three nodes called "A" that the scene does not hold, the first passes and
    // the second and third are duplicates.
    const bool duplicate = (sceneRoot && sceneRoot->FindChild(node.GetName(), true, false)) ||
                           mNodeNames.count(node.GetName()) != 0;
    if (duplicate)
        mDuplicateNodeArray.Add(&node);
    AddNode(node);
    return duplicate;
}

bool KZelNodeFinderDuplicateName::CheckMaterialName(KZelGeometry* geometry, KZelNode* node)
{
    if (!geometry || !node)
        return false;
    bool found = false;
    // GetMaterial is overloaded, so the cast selects the version that takes an index; textures
    // need the same below.
    auto sceneHasOther = [this](const KZelSurfaceMaterial* material) {
        return SceneHasOther(mScene, material, &KZelScene::GetMaterialCount,
                             static_cast<KZelSurfaceMaterial* (KZelScene::*)(int) const>(&KZelScene::GetMaterial));
    };
    for (int layerIndex = 0; layerIndex < geometry->GetLayerCount(); ++layerIndex) {
        const KZelLayer* layer = geometry->GetLayer(layerIndex);
        const KZelLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
        // The layer element only decides whether the layer counts; the materials themselves come
        // from the node. A layer without a material element, or with one in eIndex mode, is passed
        // over.
        if (!element || element->GetReferenceMode() == KZelLayerElement::eIndex)
            continue;
        for (int i = 0; i < node->GetMaterialCount(); ++i) {
            if (KZelSurfaceMaterial* material = node->GetMaterial(i))
                CheckObject(material, mStates[eCheckMaterialName], sceneHasOther, mMaterialArray,
                            mDuplicateMaterialArray, found);
        }
    }
    return found;
}

bool KZelNodeFinderDuplicateName::CheckTextureName(KZelGeometry* geometry)
{
    // CheckVideoName makes the same walk over the channels; the two differ only in what they test
    // in each element.
    return AnyTextureChannel(geometry, [this](KZelLayerElementTexture* element) {
        return CheckLayerElementTextureName(element);
    });
}

bool KZelNodeFinderDuplicateName::CheckVideoName(KZelGeometry* geometry)
{
    return AnyTextureChannel(geometry, [this](KZelLayerElementTexture* element) {
        return CheckLayerElementVideoName(element);
    });
}

bool KZelNodeFinderDuplicateName::CheckLayerElementTextureName(KZelLayerElementTexture* element)
{
    if (!element || element->GetReferenceMode() == KZelLayerElement::eIndex)
        return false;
    bool found = false;
    auto sceneHasOther = [this](const KZelTexture* texture) {
        return SceneHasOther(mScene, texture, &KZelScene::GetTextureCount,
                             static_cast<KZelTexture* (KZelScene::*)(int) const>(&KZelScene::GetTexture));
    };
    const KZelLayerElementArrayTemplate<KZelTexture*>& textures = element->GetDirectArray();
    for (int i = 0; i < textures.GetCount(); ++i) {
        if (KZelTexture* texture = textures.GetAt(i))
            CheckObject(texture, mStates[eCheckTextureName], sceneHasOther, mTextureArray, mDuplicateTextureArray,
                        found);
    }
    return found;
}

bool KZelNodeFinderDuplicateName::CheckLayerElementVideoName(KZelLayerElementTexture* element)
{
    if (!element || element->GetReferenceMode() == KZelLayerElement::eIndex)
        return false;
    bool found = false;
    auto sceneHasOther = [this](const KZelVideo* video) {
        return SceneHasOther(mScene, video, &KZelScene::GetVideoCount, &KZelScene::GetVideo);
    };
    const KZelLayerElementArrayTemplate<KZelTexture*>& textures = element->GetDirectArray();
    for (int i = 0; i < textures.GetCount(); ++i) {
        KZelTexture* texture = textures.GetAt(i);
        // Only the first video connected to a texture is examined; a texture without one is
        // skipped.
        KZelVideo* video = texture && texture->GetSrcObjectCount(KZelVideo::ClassId) > 0
                               ? static_cast<KZelVideo*>(texture->GetSrcObject(KZelVideo::ClassId, 0))
                               : nullptr;
        if (video)
            CheckObject(video, mStates[eCheckVideoName], sceneHasOther, mVideoArray, mDuplicateVideoArray, found);
    }
    return found;
}

// Searches the scene first, then mGenericNodeArray, and stops at the first match. What goes on the
// duplicate list is the object already holding the name, as the caller passes only a name. The
// name is not noted for later calls.
bool KZelNodeFinderDuplicateName::CheckGenericNodeName(char* name)
{
    if (!name || !mStates[eCheckGenericNodeName])
        return false;
    for (int i = 0; mScene && i < mScene->GetGenericNodeCount(); ++i) {
        KZelGenericNode* generic = mScene->GetGenericNode(i);
        if (generic && std::strcmp(generic->GetName(), name) == 0) {
            mDuplicateGenericNodeArray.Add(generic);
            return true;
        }
    }
    for (int i = 0; i < mGenericNodeArray.GetCount(); ++i) {
        if (std::strcmp(mGenericNodeArray[i]->GetName(), name) == 0) {
            mDuplicateGenericNodeArray.Add(mGenericNodeArray[i]);
            return true;
        }
    }
    return false;
}

} // namespace zelsdk_2012_0
