#ifndef ZEL_MANAGER_KZELSDKMANAGER_H
#define ZEL_MANAGER_KZELSDKMANAGER_H

namespace zelsdk_2012_0 {

class KZelMemoryAllocator;

/// Creator and owner of all SDK objects.
class KZelSdkManager
{
public:
    /// Installs each hook group of the allocator (plain, debug) only when the group is
    /// complete. True exactly when the plain group was installed.
    static bool SetMemoryAllocator(KZelMemoryAllocator* allocator);
};

} // namespace zelsdk_2012_0

#endif
