#ifndef ZEL_ASSETS_KZELUIIMPORTER_H
#define ZEL_ASSETS_KZELUIIMPORTER_H

#include "io/kzelimporter.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// Reads UI definitions.
class KZelUIImporter : public KZelObjectClass<KZelUIImporter, KZelImporter>
{
protected:
    friend class KZelObjectClass<KZelUIImporter, KZelImporter>;
    KZelUIImporter(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelUIImporter, KZelImporter>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
