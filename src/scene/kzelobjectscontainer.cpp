#include "scene/kzelobjectscontainer.h"

#include "animation/kzelanimcurvenode.h"
#include "core/kzelmemoryallocator.h"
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

void KZelObjectsContainer::CollectCurveNodes(KZelNode* node)
{
    KZelScene* scene = node ? node->GetScene() : nullptr;
    if (!scene)
        return;
    KArrayTemplate<KString*> stacks;
    scene->FillAnimStackNameArray(stacks);
    for (int i = 0; i < stacks.GetCount(); ++i) {
        const char* stack = stacks.GetAt(i)->Buffer();
        if (KZelAnimCurveNode* curveNode = node->LclTranslation.GetCurveNode(false, stack))
            mTCurveNodes.Add(curveNode);
        if (KZelAnimCurveNode* curveNode = node->LclRotation.GetCurveNode(false, stack))
            mRCurveNodes.Add(curveNode);
        if (KZelAnimCurveNode* curveNode = node->LclScaling.GetCurveNode(false, stack))
            mSCurveNodes.Add(curveNode);
    }
    for (int i = 0; i < stacks.GetCount(); ++i)
        ZelSdkFreeObject(stacks.GetAt(i));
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
