#ifndef ZEL_IO_KZELEXPORTER_H
#define ZEL_IO_KZELEXPORTER_H

#include "io/kzelio.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// Writes a scene into a file.
class KZelExporter : public KZelObjectClass<KZelExporter, KZelIO>
{
protected:
    friend class KZelObjectClass<KZelExporter, KZelIO>;
    KZelExporter(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelExporter, KZelIO>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
