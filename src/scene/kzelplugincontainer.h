#ifndef ZEL_SCENE_KZELPLUGINCONTAINER_H
#define ZEL_SCENE_KZELPLUGINCONTAINER_H

#include "core/kintrusivelist.h"
#include "manager/kzelplugin.h"
#include "object/kzelevents.h"

namespace zelsdk_2012_0 {

/// Where plug-in libraries register their plug-ins, and the emitter the plug-ins listen to.
/// Registering allocates nothing: the list runs through the plug-ins' own links.
class KZelPluginContainer : public kzelevents::KZelEmitter
{
public:
    typedef KIntrusiveList<KZelPlugin, 0> PluginList;

    KZelPluginContainer() = default;
    /// Destroys every plug-in still registered, first to last.
    virtual ~KZelPluginContainer();
    KZelPluginContainer(const KZelPluginContainer&) = delete;
    KZelPluginContainer& operator=(const KZelPluginContainer&) = delete;

    PluginList& GetPlugins() { return mPlugins; }
    const PluginList& GetPlugins() const { return mPlugins; }

    /// Appends the plug-in; one registered elsewhere moves here.
    void Register(KZelPlugin& plugin);
    /// Unlinks the plug-in when it is registered here; else nothing.
    void Unregister(KZelPlugin& plugin);

protected:
    /// Destroys a plug-in no longer listed; a throw is swallowed: the plug-in is gone for us.
    static void DestroyPlugin(KZelPlugin& plugin);
    /// Destroys the first plug-in. One that throws, or does not leave the list, is unlinked
    /// all the same, so that emptying a list always ends.
    void DestroyFirstPlugin();

private:
    PluginList mPlugins;
};

} // namespace zelsdk_2012_0

#endif
