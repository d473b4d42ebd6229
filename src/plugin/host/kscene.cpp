/*
 * Implements the scene core: a scene owns takes, and a take owns its layers and, per layer id, the
 * curve nodes of animated properties. Asking a take for a property's node with create set builds
 * the node and its curves; the other animation methods move, delete, list or measure what was
 * built this way. Layers and nodes are raw pointers freed by their take, and takes are freed by
 * the scene. KCore holds the one shared scene, whose current take answers
 * BCORE_LayerGetFCurveNodes.
 */
#include "plugin/host/kscene.h"

#include "plugin/host/kdatatype.h"
#include "plugin/host/kimage.h"
#include "plugin/host/kproperty.h"

#include <algorithm>
#include <string>

int KAnimationLayer::ClassId = kClassIdAnimationLayer;
const KClassDefinition KAnimationLayer::ClassDefinition(KAnimationLayer::ClassId, "KAnimationLayer",
                                                        &KObject::ClassDefinition, nullptr, sizeof(KAnimationLayer));
int KTake::ClassId = kClassIdTake;
const KClassDefinition KTake::ClassDefinition(KTake::ClassId, "KTake", &KObject::ClassDefinition, nullptr,
                                              sizeof(KTake));

namespace {

const char* const kChannelNames[] = {"X", "Y", "Z", "W"};

int LayerTypeOf(const KDataType& type)
{
    // Types are told apart by the address of their shared type object, so a different type object
    // with the same layout falls through to 1.
    if (&type == &KDataTypeLclRotation::DataType || &type == &KDataTypeRotation::DataType)
        return 2;
    if (&type == &KDataTypeLclScaling::DataType || &type == &KDataTypeScaling::DataType)
        return 3;
    return 1;
}

KFCurveNode* NewAnimationNode(const KProperty& property)
{
    const KDataType& type = property.GetDataType();
    auto* node = new KFCurveNode(property.GetName());
    node->SetLayerType(LayerTypeOf(type));
    const int channels = type.GetComponentCount();
    // A type with at most one component carries its curve on the node itself. Wider types get one
    // child node per component, each with its own curve, so code that walks the curves must look
    // in both places.
    if (channels <= 1) {
        node->FCurveCreate();
        return node;
    }
    for (int i = 0; i < channels; ++i) {
        // Three components are named X, Y and Z; past the fourth the index serves as the name, so
        // the fifth is "4".
        const std::string name = i < 4 ? kChannelNames[i] : std::to_string(i);
        auto* child = new KFCurveNode(name.c_str());
        child->FCurveCreate();
        node->Add(child);
    }
    return node;
}

void WidenSpan(KFCurve* curve, int64_t& first, int64_t& last)
{
    if (!curve || curve->KeyGetCount() == 0)
        return;
    // Only the first and last keys are read, which relies on the curve keeping its keys in time
    // order.
    first = std::min(first, curve->KeyGetTime(0).Get());
    last = std::max(last, curve->KeyGetTime(curve->KeyGetCount() - 1).Get());
}

} // namespace

KTake::KTake(const char* name) : KObject(name) { InitLayers(); }

KTake::~KTake()
{
    for (auto& layer : mAnimation) {
        for (auto& node : layer.second)
            delete node.second;
    }
    for (KAnimationLayer* layer : mLayers)
        delete layer;
}

KTimeSpan KTake::GetDataTimeSpan() const
{
    // The ends start reversed so that the first key found replaces both: curves with keys at 10 to
    // 50 and 30 to 80 give 10 to 80. Without keys the reversed infinite span is returned.
    int64_t first = KTime::kInfinite;
    int64_t last = KTime::kMinusInfinite;
    for (const auto& layer : mAnimation) {
        for (const auto& entry : layer.second) {
            KFCurveNode* node = entry.second;
            WidenSpan(node->FCurveGet(), first, last);
            for (int i = 0; i < node->GetCount(); ++i)
                WidenSpan(node->Get(i)->FCurveGet(), first, last);
        }
    }
    return KTimeSpan(first, last);
}

void KTake::InitLayers()
{
    // The base layer at index 0 is kept with its settings and is created only when the list is
    // empty, as in the constructor. The others are deleted before resize drops their pointers.
    for (size_t i = 1; i < mLayers.size(); ++i)
        delete mLayers[i];
    if (mLayers.empty())
        mLayers.push_back(new KAnimationLayer("BaseAnimation", 0));
    mLayers.resize(1);
    mCurrentLayer = 0;
}

bool KTake::AddLayer(const char* name, int layerId, bool makeCurrent)
{
    if (FindLayerByID(layerId))
        return false;
    mLayers.push_back(new KAnimationLayer(name, layerId));
    // The current layer is stored as an id, not as an index into mLayers.
    if (makeCurrent)
        mCurrentLayer = layerId;
    return true;
}

KAnimationLayer* KTake::GetLayerAt(int index) const
{
    return index >= 0 && index < GetLayerCount() ? mLayers[static_cast<size_t>(index)] : nullptr;
}

KAnimationLayer* KTake::FindLayerByID(int layerId) const
{
    for (KAnimationLayer* layer : mLayers) {
        if (layer->GetLayerInfo().GetLayerID() == layerId)
            return layer;
    }
    return nullptr;
}

KFCurveNode* KTake::GetAnimationNode(KProperty* property, int layerId, bool create)
{
    // The layer is checked before mAnimation is indexed, because operator[] would add an entry for
    // an unknown id.
    if (!property || !FindLayerByID(layerId))
        return nullptr;
    std::map<int64_t, KFCurveNode*>& nodes = mAnimation[layerId];
    // Nodes are keyed by the property's plug id, so renaming a property does not detach its
    // animation.
    const int64_t key = property->GetPlugHdl().mId;
    const auto found = nodes.find(key);
    if (found != nodes.end())
        return found->second;
    if (!create)
        return nullptr;
    KFCurveNode* node = NewAnimationNode(*property);
    node->SetOwnLayerId(layerId);
    nodes[key] = node;
    return node;
}

void KTake::MoveAnimation(KProperty& from, KProperty& to)
{
    const int64_t source = from.GetPlugHdl().mId;
    const int64_t target = to.GetPlugHdl().mId;
    for (auto& layer : mAnimation) {
        const auto found = layer.second.find(source);
        // A layer without animation for the source is skipped, and what the target has there
        // stays.
        if (found == layer.second.end())
            continue;
        // Indexing adds a null slot if the target had no node, and deleting null does nothing.
        // Inserting into a std::map leaves found valid.
        KFCurveNode*& slot = layer.second[target];
        delete slot;
        slot = found->second;
        layer.second.erase(source);
    }
}

void KTake::DeleteAnimation(KProperty& property)
{
    const int64_t key = property.GetPlugHdl().mId;
    for (auto& layer : mAnimation) {
        const auto found = layer.second.find(key);
        if (found == layer.second.end())
            continue;
        delete found->second;
        layer.second.erase(found);
    }
}

void KTake::GetLayerFCurveNodes(int layerId, std::vector<KFCurveNode*>& nodes) const
{
    const auto layer = mAnimation.find(layerId);
    if (layer == mAnimation.end())
        return;
    // Nodes are appended, so earlier contents of the vector stay. For types with several
    // components this is the parent node, not its children.
    for (const auto& entry : layer->second)
        nodes.push_back(entry.second);
}

KScene::KScene() { Reset(); }

KScene::~KScene()
{
    for (KTake* take : mTakes)
        delete take;
}

int KScene::TakeAdd(KTake* take)
{
    if (!take)
        return -1;
    // From here the scene deletes the take, so the caller must not.
    mTakes.push_back(take);
    return TakeGetCount() - 1;
}

KTake* KScene::FindTake(int index) const
{
    return index >= 0 && index < TakeGetCount() ? mTakes[static_cast<size_t>(index)] : nullptr;
}

KTake* KScene::FindTake(const char* name) const
{
    for (KTake* take : mTakes) {
        if (take->GetTakeName() == name)
            return take;
    }
    return nullptr;
}

void KScene::TakeDestroy(KTake* take)
{
    const auto found = std::find(mTakes.begin(), mTakes.end(), take);
    if (found == mTakes.end())
        return;
    // The take leaves the list before a successor is chosen, so front() cannot be the one about to
    // be deleted. A take that is not in the scene is neither removed nor deleted.
    mTakes.erase(found);
    if (mCurrent == take)
        mCurrent = mTakes.empty() ? nullptr : mTakes.front();
    delete take;
}

void KScene::Reset()
{
    // Every take pointer handed out earlier is invalid after this. The constructor also comes
    // through here, with an empty list.
    for (KTake* take : mTakes)
        delete take;
    mTakes.clear();
    mCurrent = new KTake("Take 001");
    mTakes.push_back(mCurrent);
    mCurrentTakeUpdates = 0;
}

KCore& KCore::TheOne()
{
    static KCore core;
    return core;
}

void BCORE_LayerGetFCurveNodes(int layerId, std::vector<KFCurveNode*>& nodes, void*)
{
    if (KTake* take = KCore::TheOne().GetScene().GetCurrentTake(true))
        take->GetLayerFCurveNodes(layerId, nodes);
}

void KTake::SetThumbnail(const KImage* image)
{
    if (!image) {
        mThumbnail.reset();
        return;
    }
    // The image is released through Destroy, so the shared pointer needs its own deleter instead
    // of a plain delete.
    std::shared_ptr<KImage> copy(KImageCreate(), [](KImage* doomed) { doomed->Destroy(); });
    if (copy->Init(image->GetWidth(), image->GetHeight(), image->GetFormat()))
        copy->CopyPixels(image->GetBuffer(), image->GetBufferSize());
    // The old thumbnail is let go only after the copy is made, so passing the take's own thumbnail
    // works.
    mThumbnail = copy;
}
