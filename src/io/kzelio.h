#ifndef ZEL_IO_KZELIO_H
#define ZEL_IO_KZELIO_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The base of importers and exporters: the file and the last error.
class KZelIO : public KZelObjectClass<KZelIO, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelIO, KZelObject>;
    KZelIO(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelIO, KZelObject>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
