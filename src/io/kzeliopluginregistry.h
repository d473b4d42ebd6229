#ifndef ZEL_IO_KZELIOPLUGINREGISTRY_H
#define ZEL_IO_KZELIOPLUGINREGISTRY_H

namespace zelsdk_2012_0 {

class KZelIOSettings;

/// The table of the file formats a manager can read and write. Every manager makes one
/// with ZelSdkMalloc when it is created and destroys it with itself.
class KZelIOPluginRegistry
{
public:
    /// Registers the built-in formats.
    KZelIOPluginRegistry();
    virtual ~KZelIOPluginRegistry();

    KZelIOPluginRegistry(const KZelIOPluginRegistry&) = delete;
    KZelIOPluginRegistry& operator=(const KZelIOPluginRegistry&) = delete;

    /// Lets each registered reader, in registration order, add its options to the settings;
    /// readers without an option filler are passed over.
    void FillIOSettingsForReadersRegistered(KZelIOSettings& settings);
    /// The same for the registered writers.
    void FillIOSettingsForWritersRegistered(KZelIOSettings& settings);
};

} // namespace zelsdk_2012_0

#endif
