#include "io/kzeliopluginregistry.h"

namespace zelsdk_2012_0 {

// No reader or writer is built into the SDK yet, so there is nothing to register.
KZelIOPluginRegistry::KZelIOPluginRegistry() = default;

KZelIOPluginRegistry::~KZelIOPluginRegistry() = default;

// With no reader or writer registered there is no option filler to call.
void KZelIOPluginRegistry::FillIOSettingsForReadersRegistered(KZelIOSettings&) {}

void KZelIOPluginRegistry::FillIOSettingsForWritersRegistered(KZelIOSettings&) {}

} // namespace zelsdk_2012_0
