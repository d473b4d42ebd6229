#ifndef ZEL_IO_KZELIOSETTINGS_H
#define ZEL_IO_KZELIOSETTINGS_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The option tree of imports and exports.
class KZelIOSettings : public KZelObjectClass<KZelIOSettings, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelIOSettings, KZelObject>;
    KZelIOSettings(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelIOSettings, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
