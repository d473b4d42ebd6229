#include "scene/kzelnode.h"

#include "object/kzeltypedproperty.h"
#include "scene/kzelpose.h"

#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {

KZelNode* KZelNode::GetParent()
{
    return KZelCheckedCast<KZelNode>(GetDstObject(KZelNode::ClassId, 0));
}

const KZelNode* KZelNode::GetParent() const { return const_cast<KZelNode*>(this)->GetParent(); }

bool KZelNode::AddChild(KZelNode* node)
{
    if (!node)
        return false;
    // A node under itself would make every walk down the hierarchy endless.
    for (const KZelNode* ancestor = this; ancestor; ancestor = ancestor->GetParent()) {
        if (ancestor == node)
            return false;
    }
    if (KZelNode* parent = node->GetParent())
        parent->DisconnectSrcObject(node);
    return ConnectSrcObject(node);
}

KZelNode* KZelNode::RemoveChild(KZelNode* node)
{
    if (node)
        DisconnectSrcObject(node);
    return node;
}

int KZelNode::GetChildCount(bool recursive) const
{
    const int direct = GetSrcObjectCount(KZelNode::ClassId);
    if (!recursive)
        return direct;
    // Connections made by other means may join branches or close a circle: each descendant
    // counts once, and the walk keeps its own stack for deep hierarchies.
    std::unordered_set<const KZelNode*> seen{this};
    std::vector<const KZelNode*> pending{this};
    while (!pending.empty()) {
        const KZelNode* node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->GetSrcObjectCount(KZelNode::ClassId); ++i) {
            const KZelNode* child = node->GetChild(i);
            if (child && seen.insert(child).second)
                pending.push_back(child);
        }
    }
    return static_cast<int>(seen.size()) - 1;
}

KZelNode* KZelNode::GetChild(int index)
{
    return index < 0 ? nullptr : KZelCheckedCast<KZelNode>(GetSrcObject(KZelNode::ClassId, index));
}

const KZelNode* KZelNode::GetChild(int index) const { return const_cast<KZelNode*>(this)->GetChild(index); }

void KZelNode::Destruct(bool recursive, bool dependents)
{
    // A scene destroyed whole takes its poses along, and its scene list may already name
    // freed scenes: nothing to leave then.
    KZelSdkManager* manager = GetZelSdkManager();
    if (manager && !GetWipeMode()) {
        KArrayTemplate<KZelPose*> poses;
        KArrayTemplate<int> indices;
        KZelPose::GetPosesContaining(*manager, this, poses, indices);
        // A pose held by two scenes is listed twice: its entry is looked up again.
        for (int i = 0; i < poses.GetCount(); ++i) {
            KZelPose* pose = poses.GetAt(i);
            const int index = pose->Find(this);
            if (index >= 0)
                pose->Remove(index);
        }
    }
    KZelObjectClass<KZelNode, KZelObject>::Destruct(recursive, dependents);
}

} // namespace zelsdk_2012_0
