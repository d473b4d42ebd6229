#ifndef ZEL_PLUGIN_KAMGENERIC_H
#define ZEL_PLUGIN_KAMGENERIC_H
// Internal: not part of the interface.

#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

/// Stands in an SDK scene for a host object that has no SDK counterpart, with the host
/// storable type, sub-type and full name that bring it back ("Animora_Generic").
class KAmGeneric : public KZelObjectClass<KAmGeneric, KZelObject>
{
public:
    /// Sets "AnmoTypeName", "AnmoSubTypeName" and "AnmoObjectFullName", in that order.
    void SetObjectInfo(const char* typeName, const char* subTypeName, const char* fullName);
    /// The empty text: the class is known by its class id alone.
    const char* GetTypeName() const override { return ""; }

    KZelTypedProperty<KString> AnmoTypeName;
    KZelTypedProperty<KString> AnmoSubTypeName;
    KZelTypedProperty<KString> AnmoObjectFullName;

protected:
    friend class KZelObjectClass<KAmGeneric, KZelObject>;
    KAmGeneric(KZelSdkManager& manager, const char* name) : KZelObjectClass<KAmGeneric, KZelObject>(manager, name) {}
    bool ConstructProperties(bool forceSet) override;
};

/// A host system object (one the host makes itself), which an import finds by full name
/// rather than creating it ("Animora_System").
class KAmSystem : public KZelObjectClass<KAmSystem, KAmGeneric>
{
public:
    const char* GetTypeName() const override { return ""; }

protected:
    friend class KZelObjectClass<KAmSystem, KAmGeneric>;
    KAmSystem(KZelSdkManager& manager, const char* name) : KZelObjectClass<KAmSystem, KAmGeneric>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
