#include "object/kzelplug.h"

#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldeferredwork.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

kZelClassId KZelPlug::ClassId;
thread_local bool KZelPlug::sgWipeMode = false;

KZelPlug* KZelPlug::Create(KZelSdkManager* manager, const char* name)
{
    return manager ? manager->CreateNewObjectFromClassId(ClassId, name, nullptr, nullptr) : nullptr;
}

bool KZelPlug::BeginDestroy()
{
    if (mDestroying)
        return false;
    mDestroying = true;
    KZelForgetDeferred(this);
    return true;
}

void KZelPlug::Destroy(bool recursive, bool dependents)
{
    // An ownership cycle leads back to an object on its way out.
    if (!BeginDestroy())
        return;
    // Sources this destruction queues are destroyed when the outermost one returns.
    const KZelChainScope level;
    KZelSdkManager* manager = GetZelSdkManager();
    if (KZelObject* object = AsObject(); object && manager)
        manager->UnregisterDestroyed(object);
    Destruct(recursive, dependents);
    // The block starts at the most derived object.
    void* block = dynamic_cast<void*>(this);
    this->~KZelPlug();
    ZelSdkFree(block);
}

} // namespace zelsdk_2012_0
