#ifndef ZEL_SCENE_KZELREFERENCE_H
#define ZEL_SCENE_KZELREFERENCE_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// A reference to another scene file.
class KZelReference : public KZelObjectClass<KZelReference, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelReference, KZelObject>;
    KZelReference(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelReference, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
