/*
 * An object whose own data is ten typed properties, which become usable once ConstructProperties
 * has bound them to the object.
 */
#ifndef ZEL_SCENE_KZELREFERENCE_H
#define ZEL_SCENE_KZELREFERENCE_H

#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

/// A reference to another scene file, described by its properties.
class KZelReference : public KZelObjectClass<KZelReference, KZelObject>
{
public:
    KZelTypedProperty<KString> ReferenceFilePath;
    KZelTypedProperty<KString> ReferenceNameSpace;
    KZelTypedProperty<KString> ReferenceNodeName;
    KZelTypedProperty<int> ReferenceDepth;
    KZelTypedProperty<bool> IsLoaded;
    KZelTypedProperty<bool> IsLocked;
    KZelTypedProperty<bool> IsOriginalProxy;
    KZelTypedProperty<bool> IsActiveProxy;
    KZelTypedProperty<KString> ProxyManagerName;
    KZelTypedProperty<KString> ProxyTag;

protected:
    // Lets the base template reach the protected constructor, which outside code cannot call
    // directly.
    friend class KZelObjectClass<KZelReference, KZelObject>;
    KZelReference(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelReference, KZelObject>(manager, name)
    {
    }

    // A property added above also needs its line in this method, or it stays unbound.
    bool ConstructProperties(bool forceSet) override;
};

} // namespace zelsdk_2012_0

#endif
