#ifndef ZEL_IO_KZELPLUGINHOOKS_H
#define ZEL_IO_KZELPLUGINHOOKS_H
// Internal: not part of the interface.

#include "core/kdebug.h"
#include "manager/kzelplugin.h"
#include "manager/kzelsdkmanager.h"

namespace zelsdk_2012_0 {

/// Runs a plug-in's hook; a hook that throws is passed over, so that one plug-in cannot end
/// a read or a write.
template <typename Hook>
void CallPluginHook(Hook hook)
{
    try {
        hook();
    } catch (...) {
        KTraceFnc("A plug-in's read or write hook failed; the file goes on without it\n");
    }
}

/// The hook on every plug-in of the manager, in the manager's order.
template <typename Hook>
void ForEachPlugin(KZelSdkManager& manager, Hook hook)
{
    const KArrayTemplate<const KZelPlugin*> plugins = manager.GetPlugins();
    for (int i = 0; i < plugins.GetCount(); ++i) {
        KZelPlugin* plugin = const_cast<KZelPlugin*>(plugins[i]);
        CallPluginHook([&] { hook(*plugin); });
    }
}

} // namespace zelsdk_2012_0

#endif
