#ifndef ZEL_SHADING_KZELIMPLEMENTATION_H
#define ZEL_SHADING_KZELIMPLEMENTATION_H

#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

class KZelBindingOperator;
class KZelBindingTable;

/// How a shading object is realised for one rendering API and shading language: the root
/// binding table, the constants, and the binding tables and operators it owns as sources of
/// its root property. Objects list their implementations as destination objects.
class KZelImplementation : public KZelObjectClass<KZelImplementation, KZelObject>
{
public:
    // The property names, in creation order.
    static const char* sLanguage;         // "ShaderLanguage"
    static const char* sLanguageVersion;  // "ShaderLanguageVersion"
    static const char* sRenderAPI;        // "RenderAPI"
    static const char* sRenderAPIVersion; // "RenderAPIVersion"
    static const char* sRootBindingName;  // "RootBindingName"
    static const char* sConstants;        // "Constants", a compound without value

    static const char* sDefaultLanguage;         // "MentalRaySL"
    static const char* sDefaultLanguageVersion;  // ""
    static const char* sDefaultRenderAPI;        // "MentalRay"
    static const char* sDefaultRenderAPIVersion; // ""
    static const char* sDefaultRootBindingName;  // ""

    KZelTypedProperty<KString> Language;
    KZelTypedProperty<KString> LanguageVersion;
    KZelTypedProperty<KString> RenderAPI;
    KZelTypedProperty<KString> RenderAPIVersion;
    KZelTypedProperty<KString> RootBindingName;

    /// The renderer this implementation was described for; empty unless a description set it.
    const KString& GetRenderName() const { return mRenderName; }
    void SetRenderName(const char* name) { mRenderName = name; }

    // Binding tables: the sources of class KZelBindingTable of the root property.
    int GetTableCount() const;
    /// Null out of range.
    KZelBindingTable* GetTable(int index);
    const KZelBindingTable* GetTable(int index) const;
    /// The first table whose "TargetName" ("TargetType") is the text; null when none is.
    KZelBindingTable* GetTableByTargetName(const char* name);
    const KZelBindingTable* GetTableByTargetName(const char* name) const;
    KZelBindingTable* GetTableByTargetType(const char* type);
    const KZelBindingTable* GetTableByTargetType(const char* type) const;
    /// The table named by "RootBindingName".
    KZelBindingTable* GetRootTable();
    const KZelBindingTable* GetRootTable() const;
    /// A new table named targetName, a blank and the next number of a process-wide counter
    /// (Diffuse 1), made in this implementation's document when it has one; null when it
    /// cannot be made.
    KZelBindingTable* AddNewTable(const char* targetName, const char* targetType);

    // Binding operators: the sources of class KZelBindingOperator of the root property.
    int GetBindingOperatorCount() const;
    /// A new operator named like a new table, with a counter of its own, made in no
    /// document; null when it cannot be made.
    KZelBindingOperator* AddNewBindingOperator(const char* targetName, const char* functionName);
    /// The first operator whose "TargetName" is the text; null when none is.
    const KZelBindingOperator* GetOperatorByTargetName(const char* name) const;

    /// The "Constants" compound, whose children are the constants; invalid when missing.
    KZelProperty GetConstants() const;

protected:
    friend class KZelObjectClass<KZelImplementation, KZelObject>;
    KZelImplementation(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelImplementation, KZelObject>(manager, name)
    {
    }
    bool ConstructProperties(bool forceSet) override;

private:
    /// The first table whose property holds the text.
    KZelBindingTable* FindTable(KZelTypedProperty<KString> KZelBindingTable::*property, const char* text) const;

    KString mRenderName;
};

} // namespace zelsdk_2012_0

#endif
