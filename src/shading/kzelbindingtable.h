#ifndef ZEL_SHADING_KZELBINDINGTABLE_H
#define ZEL_SHADING_KZELBINDINGTABLE_H

#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"
#include "shading/kzelbindingtablebase.h"

namespace zelsdk_2012_0 {

/// How the parameters of one shader target are fed: the entries, the target's name and type,
/// and where the shader's code and its description live.
class KZelBindingTable : public KZelObjectClass<KZelBindingTable, KZelBindingTableBase>
{
public:
    // The property names, in the order the table creates them.
    static const char* sTargetName;      // "TargetName"
    static const char* sTargetType;      // "TargetType"
    static const char* sCodeAbsoluteURL; // "CodeAbsoluteURL"
    static const char* sCodeRelativeURL; // "CodeRelativeURL"
    static const char* sCodeTAG;         // "CodeTAG"
    static const char* sDescAbsoluteURL; // "DescAbsoluteURL"
    static const char* sDescRelativeURL; // "DescRelativeURL"
    static const char* sDescTAG;         // "DescTAG"

    // Their defaults: empty, but "shader" for both tags.
    static const char* sDefaultTargetName;
    static const char* sDefaultTargetType;
    static const char* sDefaultCodeAbsoluteURL;
    static const char* sDefaultCodeRelativeURL;
    static const char* sDefaultCodeTAG;
    static const char* sDefaultDescAbsoluteURL;
    static const char* sDefaultDescRelativeURL;
    static const char* sDefaultDescTAG;

    KZelTypedProperty<KString> TargetName;
    KZelTypedProperty<KString> TargetType;
    KZelTypedProperty<KString> DescRelativeURL;
    KZelTypedProperty<KString> DescAbsoluteURL;
    KZelTypedProperty<KString> DescTAG;
    KZelTypedProperty<KString> CodeRelativeURL;
    KZelTypedProperty<KString> CodeAbsoluteURL;
    KZelTypedProperty<KString> CodeTAG;

protected:
    friend class KZelObjectClass<KZelBindingTable, KZelBindingTableBase>;
    KZelBindingTable(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelBindingTable, KZelBindingTableBase>(manager, name)
    {
    }

private:
    bool ConstructProperties(bool forceSet) override;
};

} // namespace zelsdk_2012_0

#endif
