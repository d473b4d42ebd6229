/*
 * Destruction and listing of plug-ins hang on the link node inside each plug-in, whose data
 * pointer leads back from the list to the plug-in.
 */
#include "scene/kzelplugincontainer.h"

namespace zelsdk_2012_0 {

KZelPluginContainer::~KZelPluginContainer()
{
    while (!mPlugins.IsEmpty())
        DestroyFirstPlugin();
}

void KZelPluginContainer::Register(KZelPlugin& plugin)
{
    // Unregister compares this pointer, and DestroyFirstPlugin needs it to reach the plug-in.
    plugin.GetListNode(0).SetData(&plugin);
    mPlugins.PushBack(plugin);
}

void KZelPluginContainer::Unregister(KZelPlugin& plugin)
{
    for (PluginList::NodeType* node = mPlugins.GetFirst(); node != mPlugins.GetHead(); node = node->GetNext()) {
        if (node->GetData() == &plugin) {
            node->Unlink();
            return;
        }
    }
}

void KZelPluginContainer::DestroyPlugin(KZelPlugin& plugin)
{
    try {
        plugin.Destroy();
    } catch (...) {
    }
}

void KZelPluginContainer::DestroyFirstPlugin()
{
    PluginList::NodeType* first = mPlugins.GetFirst();
    if (KZelPlugin* plugin = first->GetData())
        DestroyPlugin(*plugin);
    // The address is compared without being followed, since a destroyed plug-in may have taken its
    // node along.
    if (mPlugins.GetFirst() == first)
        first->Unlink();
}

} // namespace zelsdk_2012_0
