#ifndef ZEL_ASSETS_KZELUIOBJECT_H
#define ZEL_ASSETS_KZELUIOBJECT_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The base of the objects of UI definitions: their attributes are string properties and
/// their nested objects are sources of their root property.
class KZelUIObject : public KZelObjectClass<KZelUIObject, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelUIObject, KZelObject>;
    KZelUIObject(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelUIObject, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
