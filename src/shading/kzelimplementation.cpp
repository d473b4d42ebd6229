/*
 * Keeps the description of a shading implementation in string properties and finds or creates the
 * binding tables and operators connected to it as sources. No separate list is held: counts and
 * lookups query the source connections each time, so an object becomes visible here once it is
 * connected. The add methods give each new object a numbered name but store the plain target name
 * in its TargetName, which is what the lookups compare. The root table is likewise found by
 * matching RootBindingName against those target names.
 */
#include "shading/kzelimplementation.h"

#include "object/kzeldatatype.h"
#include "scene/kzeldocument.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelbindingtable.h"

#include <atomic>

namespace zelsdk_2012_0 {

const char* KZelImplementation::sLanguage = "ShaderLanguage";
const char* KZelImplementation::sLanguageVersion = "ShaderLanguageVersion";
const char* KZelImplementation::sRenderAPI = "RenderAPI";
const char* KZelImplementation::sRenderAPIVersion = "RenderAPIVersion";
const char* KZelImplementation::sRootBindingName = "RootBindingName";
const char* KZelImplementation::sConstants = "Constants";

const char* KZelImplementation::sDefaultLanguage = "MentalRaySL";
const char* KZelImplementation::sDefaultLanguageVersion = "";
const char* KZelImplementation::sDefaultRenderAPI = "MentalRay";
const char* KZelImplementation::sDefaultRenderAPIVersion = "";
const char* KZelImplementation::sDefaultRootBindingName = "";

namespace {

// The numbers that new tables and new operators take, one counter each, shared by every
// implementation of the process and never reset.
std::atomic<int> sTableCounter{1};
std::atomic<int> sOperatorCounter{1};

/// The target name, a blank and the counter's next number.
KString NumberedName(const char* targetName, std::atomic<int>& counter)
{
    // The counter yields its value before the increment, so the first table for Diffuse is
    // "Diffuse 1" and the next table, whatever its target, gets 2. The atomic step keeps
    // concurrent callers from drawing the same number.
    KString name(targetName);
    name += " ";
    name += counter.fetch_add(1);
    return name;
}

} // namespace

bool KZelImplementation::ConstructProperties(bool forceSet)
{
    KZelObject::ConstructProperties(forceSet);
    // Ties each typed member to its named property on this object, after the base class has set up
    // its own. The accessors below read these members, so this must have run before they are used.
    Language.InitWithDefault(this, sLanguage, DTString, KString(sDefaultLanguage), forceSet);
    LanguageVersion.InitWithDefault(this, sLanguageVersion, DTString, KString(sDefaultLanguageVersion), forceSet);
    RenderAPI.InitWithDefault(this, sRenderAPI, DTString, KString(sDefaultRenderAPI), forceSet);
    RenderAPIVersion.InitWithDefault(this, sRenderAPIVersion, DTString, KString(sDefaultRenderAPIVersion), forceSet);
    RootBindingName.InitWithDefault(this, sRootBindingName, DTString, KString(sDefaultRootBindingName), forceSet);
    KZelProperty::Create(this, DTCompound, sConstants, "", true);
    return true;
}

int KZelImplementation::GetTableCount() const { return GetSrcObjectCount(KZelBindingTable::ClassId); }

KZelBindingTable* KZelImplementation::GetTable(int index)
{
    // The class id restricts the index to binding tables, so it counts tables alone and not
    // operators or other sources.
    return KZelCheckedCast<KZelBindingTable>(GetSrcObject(KZelBindingTable::ClassId, index));
}

const KZelBindingTable* KZelImplementation::GetTable(int index) const
{
    return const_cast<KZelImplementation*>(this)->GetTable(index);
}

// The member pointer selects which string property to compare, so one scan serves both the target
// name and target type lookups. Tables are tried in source index order and the first match wins,
// which hides later duplicates. Null text finds nothing, while empty text matches the first table
// whose property is empty.
KZelBindingTable* KZelImplementation::FindTable(KZelTypedProperty<KString> KZelBindingTable::*property,
                                                const char* text) const
{
    if (!text)
        return nullptr;
    const int count = GetTableCount();
    for (int i = 0; i < count; ++i) {
        KZelBindingTable* table = const_cast<KZelImplementation*>(this)->GetTable(i);
        if (!table)
            continue;
        if ((table->*property).Get() == text)
            return table;
    }
    return nullptr;
}

KZelBindingTable* KZelImplementation::GetTableByTargetName(const char* name)
{
    return FindTable(&KZelBindingTable::TargetName, name);
}

const KZelBindingTable* KZelImplementation::GetTableByTargetName(const char* name) const
{
    return FindTable(&KZelBindingTable::TargetName, name);
}

KZelBindingTable* KZelImplementation::GetTableByTargetType(const char* type)
{
    return FindTable(&KZelBindingTable::TargetType, type);
}

const KZelBindingTable* KZelImplementation::GetTableByTargetType(const char* type) const
{
    return FindTable(&KZelBindingTable::TargetType, type);
}

// The root is not cached, so a change to RootBindingName or to a table's TargetName shows in the
// next call.
KZelBindingTable* KZelImplementation::GetRootTable() { return GetTableByTargetName(RootBindingName.Get()); }

const KZelBindingTable* KZelImplementation::GetRootTable() const
{
    return GetTableByTargetName(RootBindingName.Get());
}

KZelBindingTable* KZelImplementation::AddNewTable(const char* targetName, const char* targetType)
{
    // The number is drawn before creation, so a failed attempt still uses one up and gaps in the
    // numbering are normal.
    const KString name = NumberedName(targetName, sTableCounter);
    KZelDocument* document = GetDocument();
    KZelBindingTable* table = document ? KZelBindingTable::Create(document, name)
                                       : KZelBindingTable::Create(GetZelSdkManager(), name);
    if (!table)
        return nullptr;
    // Stores the name without its number. Two calls with Diffuse can make "Diffuse 1" and "Diffuse
    // 2", both with TargetName Diffuse, and a lookup by that name returns whichever has the lower
    // source index.
    table->TargetName.Set(KString(targetName));
    table->TargetType.Set(KString(targetType));
    // From here on the table is counted and found by this implementation's lookups; its properties
    // are already filled by then.
    ConnectSrcObject(table);
    return table;
}

int KZelImplementation::GetBindingOperatorCount() const { return GetSrcObjectCount(KZelBindingOperator::ClassId); }

KZelBindingOperator* KZelImplementation::AddNewBindingOperator(const char* targetName, const char* functionName)
{
    const KString name = NumberedName(targetName, sOperatorCounter);
    KZelBindingOperator* op = KZelBindingOperator::Create(GetZelSdkManager(), name);
    if (!op)
        return nullptr;
    op->FunctionName.Set(KString(functionName));
    op->TargetName.Set(KString(targetName));
    // The connection is what lets GetOperatorByTargetName reach the operator.
    ConnectSrcObject(op);
    return op;
}

const KZelBindingOperator* KZelImplementation::GetOperatorByTargetName(const char* name) const
{
    if (!name)
        return nullptr;
    // Same first-match scan as for tables, comparing the unnumbered TargetName and skipping a
    // source that does not cast to an operator.
    const int count = GetBindingOperatorCount();
    for (int i = 0; i < count; ++i) {
        const KZelBindingOperator* op =
            KZelCheckedCast<KZelBindingOperator>(GetSrcObject(KZelBindingOperator::ClassId, i));
        if (op && op->TargetName.Get() == name)
            return op;
    }
    return nullptr;
}

// Looked up by name on each call because, unlike the string properties, the compound has no typed
// member of its own.
KZelProperty KZelImplementation::GetConstants() const { return FindProperty(sConstants, true); }

} // namespace zelsdk_2012_0
