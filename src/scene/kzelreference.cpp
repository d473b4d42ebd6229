/*
 * Sets up the properties of a reference: the base class goes first, then each member is bound to
 * this object under a name equal to its own, with a data type and a default. The caller's forceSet
 * is passed on unchanged throughout.
 */
#include "scene/kzelreference.h"

#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

bool KZelReference::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelReference, KZelObject>::ConstructProperties(forceSet);
    // One default shared by the five string properties.
    const KString empty;
    ReferenceFilePath.InitWithDefault(this, "ReferenceFilePath", DTString, empty, forceSet);
    ReferenceNameSpace.InitWithDefault(this, "ReferenceNameSpace", DTString, empty, forceSet);
    ReferenceNodeName.InitWithDefault(this, "ReferenceNodeName", DTString, empty, forceSet);
    ReferenceDepth.InitWithDefault(this, "ReferenceDepth", DTInteger, 0, forceSet);
    IsLoaded.InitWithDefault(this, "IsLoaded", DTBool, false, forceSet);
    IsLocked.InitWithDefault(this, "IsLocked", DTBool, false, forceSet);
    IsOriginalProxy.InitWithDefault(this, "IsOriginalProxy", DTBool, false, forceSet);
    IsActiveProxy.InitWithDefault(this, "IsActiveProxy", DTBool, false, forceSet);
    ProxyManagerName.InitWithDefault(this, "ProxyManagerName", DTString, empty, forceSet);
    ProxyTag.InitWithDefault(this, "ProxyTag", DTString, empty, forceSet);
    return true;
}

} // namespace zelsdk_2012_0
