/*
 * Gives UI definition objects their own class on top of KZelUIObject; the constructor is
 * protected, so creation goes through the KZelObjectClass base, which is a friend.
 */
#ifndef ZEL_ASSETS_KZELUIDEFINITION_H
#define ZEL_ASSETS_KZELUIDEFINITION_H

#include "assets/kzeluiobject.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A UI definition read from an XML document.
class KZelUIDefinition : public KZelObjectClass<KZelUIDefinition, KZelUIObject>
{
protected:
    friend class KZelObjectClass<KZelUIDefinition, KZelUIObject>;
    KZelUIDefinition(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelUIDefinition, KZelUIObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
