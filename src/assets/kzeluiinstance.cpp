/*
 * Creates and frees a UI instance in storage from the SDK's allocation hooks, searches the tree
 * under its root, and passes events on. Create and Destroy belong together, as each undoes the
 * other's two steps. A search reads the tree as it stands at each call, with nothing cached.
 */
#include "assets/kzeluiinstance.h"

#include "core/kzelmemoryallocator.h"

#include <new>
#include <vector>

namespace zelsdk_2012_0 {

KZelUIInstance* KZelUIInstance::Create(KZelUINode* root)
{
    void* block = ZelSdkMalloc(sizeof(KZelUIInstance));
    return block ? new (block) KZelUIInstance(root) : nullptr;
}

void KZelUIInstance::Destroy()
{
    // Placement new built the object in hook storage, so the destructor runs by hand before that
    // storage goes back; a plain delete would not match ZelSdkMalloc.
    this->~KZelUIInstance();
    ZelSdkFree(this);
}

KZelUIInstance::~KZelUIInstance() = default;

KZelUINode* KZelUIInstance::FindNode(const KString& name) const
{
    return mRootNode ? RecursiveFindNode(mRootNode, name) : nullptr;
}

KZelUINode* KZelUIInstance::RecursiveFindNode(KZelUINode* start, const KString& name)
{
    // Pre-order below start, with a stack of our own: a tree may be deeper than the thread's.
    std::vector<KZelUINode*> pending;
    const auto pushChildren = [&pending](const KZelUINode* node) {
        const KArrayTemplate<KZelUINode*>& children = node->GetChildren();
        // Last child first, so the first is popped first: children A, B are pushed as B, A, and
        // A's whole subtree is searched before B.
        for (int i = children.GetCount() - 1; i >= 0; --i)
            pending.push_back(children[i]);
    };
    pushChildren(start);
    while (!pending.empty()) {
        KZelUINode* node = pending.back();
        pending.pop_back();
        if (node->GetName() == name)
            return node;
        pushChildren(node);
    }
    return nullptr;
}

void KZelUIInstance::OnScriptEvent(const KZelScriptEvent* event)
{
    // Emit gets a reference, so a null event must stop here.
    if (event)
        Emit(*event);
}

void KZelUIInstance::OnUpdateEvent(const KZelUIUpdateEvent* event)
{
    if (event)
        Emit(*event);
}

} // namespace zelsdk_2012_0
