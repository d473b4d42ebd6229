#ifndef ZEL_PLUGIN_HOST_KFILEPLUGIN_H
#define ZEL_PLUGIN_HOST_KFILEPLUGIN_H
// Internal: not part of the interface.

#include "plugin/host/kplug.h"

class KZelOptions;

/// The interface id of a file plug-in.
constexpr int kInterfaceFilePlugin = 2389;

/// What the host calls on its registered file plug-in.
class IFilePlugin : public IObject
{
public:
    /// Lets go of the plug-in's SDK.
    virtual void ReleaseSdk() = 0;
    /// The plug-in's own copy of the load and save options.
    virtual KZelOptions* GetOptions() = 0;
};

/// The file plug-in registered as "FilePlugins" / "ZelAM", made through its factory; null
/// when none is registered or it is not a file plug-in.
IFilePlugin* GetZelPlugin();

#endif
