/*
 * Gives a placeholder object three string properties that default to empty text, and fills them
 * together with a host object's type, sub-type and full name.
 */
#include "plugin/kamgeneric.h"

#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

bool KAmGeneric::ConstructProperties(bool forceSet)
{
    AnmoTypeName.InitWithDefault(this, "AnmoTypeName", DTString, KString(), forceSet);
    AnmoSubTypeName.InitWithDefault(this, "AnmoSubTypeName", DTString, KString(), forceSet);
    AnmoObjectFullName.InitWithDefault(this, "AnmoObjectFullName", DTString, KString(), forceSet);
    // The base class adds its own properties last, and its result is returned.
    return KZelObject::ConstructProperties(forceSet);
}

void KAmGeneric::SetObjectInfo(const char* typeName, const char* subTypeName, const char* fullName)
{
    AnmoTypeName.Set(KString(typeName));
    AnmoSubTypeName.Set(KString(subTypeName));
    AnmoObjectFullName.Set(KString(fullName));
}

} // namespace zelsdk_2012_0
