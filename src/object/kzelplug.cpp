#include "object/kzelplug.h"

#include "core/kzelmemoryallocator.h"

namespace zelsdk_2012_0 {

kZelClassId KZelPlug::ClassId;
std::atomic<bool> KZelPlug::sgWipeMode(false);

void KZelPlug::Destroy(bool recursive, bool dependents)
{
    Destruct(recursive, dependents);
    // The block starts at the most derived object.
    void* block = dynamic_cast<void*>(this);
    this->~KZelPlug();
    ZelSdkFree(block);
}

} // namespace zelsdk_2012_0
