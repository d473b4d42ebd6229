#ifndef ZEL_OBJECT_KZELPLUG_H
#define ZEL_OBJECT_KZELPLUG_H

#include <atomic>

namespace zelsdk_2012_0 {

/// The base of every SDK object.
class KZelPlug
{
public:
    /// While set, destroying a property's connection record forgets its connections instead
    /// of disconnecting the far ends one by one (for destroying a whole scene at once).
    static void SetWipeMode(bool wipe) { sgWipeMode.store(wipe, std::memory_order_relaxed); }
    static bool GetWipeMode() { return sgWipeMode.load(std::memory_order_relaxed); }

    static std::atomic<bool> sgWipeMode;
};

} // namespace zelsdk_2012_0

#endif
