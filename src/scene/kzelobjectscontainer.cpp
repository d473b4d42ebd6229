#include "scene/kzelobjectscontainer.h"

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelscene.h"

#include <vector>

namespace zelsdk_2012_0 {

void KZelObjectsContainer::CollectFromScene(KZelScene* scene, ECollectDepth depth,
                                            const KArrayTemplate<int>& excludedTypes)
{
    if (scene)
        CollectFromNode(scene->GetRootNode(), depth, excludedTypes);
}

void KZelObjectsContainer::CollectFromNode(KZelNode* start, ECollectDepth depth,
                                           const KArrayTemplate<int>& excludedTypes)
{
    mStartNode = start;
    if (!start)
        return;
    for (int i = 0; i < start->GetChildCount(false); ++i) {
        KZelNode* child = start->GetChild(i);
        if (depth != eCollectNonScalingDescendants) {
            CollectNode(child, depth, excludedTypes);
            continue;
        }
        for (int j = 0; j < child->GetChildCount(false); ++j)
            CollectNode(child->GetChild(j), depth, excludedTypes);
    }
}

void KZelObjectsContainer::CollectNode(KZelNode* node, ECollectDepth depth, const KArrayTemplate<int>& excludedTypes)
{
    // An explicit stack: a hierarchy read from a file may be deeper than the call stack.
    std::vector<KZelNode*> stack{node};
    while (!stack.empty()) {
        KZelNode* current = stack.back();
        stack.pop_back();
        if (!current)
            continue;
        const KZelNodeAttribute* attribute = current->GetNodeAttribute();
        if (attribute && excludedTypes.Find(static_cast<int>(attribute->GetAttributeType())) >= 0)
            continue;
        bool collect = true;
        if (depth == eCollectNonScalingDescendants)
            collect = !InheritsParentScaling(current) && current->GetParent() != mStartNode;
        if (collect) {
            mNodes.Add(current);
            CollectCurveNodes(current);
        }
        if (depth == eCollectChildren)
            continue;
        // Pushed last child first, so that children come out in their order.
        for (int i = current->GetChildCount(false) - 1; i >= 0; --i)
            stack.push_back(current->GetChild(i));
    }
}

namespace {

/// Appends the property's curve node on the layer unless this node's collection already
/// holds it: a curve node shared by two layers or stacks is converted once.
void AddCurveNode(KArrayTemplate<KZelAnimCurveNode*>& list, int firstOfNode, KZelProperty& property,
                  KZelAnimLayer* layer)
{
    KZelAnimCurveNode* curveNode = property.GetCurveNode(layer, false);
    if (!curveNode)
        return;
    for (int i = firstOfNode; i < list.GetCount(); ++i) {
        if (list.GetAt(i) == curveNode)
            return;
    }
    list.Add(curveNode);
}

} // namespace

void KZelObjectsContainer::CollectCurveNodes(KZelNode* node)
{
    KZelScene* scene = node ? node->GetScene() : nullptr;
    if (!scene)
        return;
    const int firstT = mTCurveNodes.GetCount();
    const int firstR = mRCurveNodes.GetCount();
    const int firstS = mSCurveNodes.GetCount();
    // Every layer of every stack: the layers above the base blend onto it, and a conversion
    // that left them out would blend unconverted values onto converted ones.
    for (int s = 0, stacks = scene->GetSrcObjectCount(KZelAnimStack::ClassId); s < stacks; ++s) {
        KZelObject* stack = scene->GetSrcObject(KZelAnimStack::ClassId, s);
        if (!stack || !stack->Is(KZelAnimStack::ClassId))
            continue;
        for (int l = 0, layers = stack->GetSrcObjectCount(KZelAnimLayer::ClassId); l < layers; ++l) {
            KZelObject* object = stack->GetSrcObject(KZelAnimLayer::ClassId, l);
            if (!object || !object->Is(KZelAnimLayer::ClassId))
                continue;
            KZelAnimLayer* layer = static_cast<KZelAnimLayer*>(object);
            AddCurveNode(mTCurveNodes, firstT, node->LclTranslation, layer);
            AddCurveNode(mRCurveNodes, firstR, node->LclRotation, layer);
            AddCurveNode(mSCurveNodes, firstS, node->LclScaling, layer);
        }
    }
}

bool KZelObjectsContainer::InheritsParentScaling(KZelNode* node) const
{
    if (!node || !node->GetScene())
        return false;
    ETransformInheritType type = eInheritRrSs;
    node->GetTransformationInheritType(type);
    // For "Rrs" the comparison of the parent's global and local scaling never changed the
    // answer: such a node never inherits.
    return type != eInheritRrs;
}

void KZelObjectsContainer::Clear()
{
    mTCurveNodes.Clear();
    mRCurveNodes.Clear();
    mSCurveNodes.Clear();
    mNodes.Clear();
    mStartNode = nullptr;
}

} // namespace zelsdk_2012_0
