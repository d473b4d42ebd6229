#ifndef ZEL_IO_KZELIMPORTER_H
#define ZEL_IO_KZELIMPORTER_H

#include "io/kzelio.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// Reads a file into a scene.
class KZelImporter : public KZelObjectClass<KZelImporter, KZelIO>
{
protected:
    friend class KZelObjectClass<KZelImporter, KZelIO>;
    KZelImporter(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelImporter, KZelIO>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
