#include "assets/kzeluiinstance.h"

#include "core/kzelmemoryallocator.h"

#include <new>

namespace zelsdk_2012_0 {

KZelUIInstance* KZelUIInstance::Create(KZelUINode* root)
{
    void* block = ZelSdkMalloc(sizeof(KZelUIInstance));
    return block ? new (block) KZelUIInstance(root) : nullptr;
}

void KZelUIInstance::Destroy()
{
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
    const KArrayTemplate<KZelUINode*>& children = start->GetChildren();
    for (int i = 0; i < children.GetCount(); ++i) {
        KZelUINode* child = children[i];
        if (child->GetName() == name)
            return child;
        if (KZelUINode* found = RecursiveFindNode(child, name))
            return found;
    }
    return nullptr;
}

void KZelUIInstance::OnScriptEvent(const KZelScriptEvent* event)
{
    if (event)
        Emit(*event);
}

void KZelUIInstance::OnUpdateEvent(const KZelUIUpdateEvent* event)
{
    if (event)
        Emit(*event);
}

} // namespace zelsdk_2012_0
