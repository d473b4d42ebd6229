// Property records as the version-6 and version-7 files hold them, and the templates of their
// "Definitions".

#include "formats/native/kzelnativeproperties.h"

#include "core/kstring.h"
#include "fileio/kzel.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"
#include "object/kzeltypedproperty.h"

#include <set>

namespace zelsdk_2012_0 {

namespace {

// Moves the records of an open property block onto an object's properties, and keeps template
// objects whose properties are laid over others of their class. The engine's read position is the
// shared state: each value read steps past it, so flags, value and limits must be taken in the
// order the record has them. What differs between the two versions comes in through
// KZelPropertyRules, not through separate code paths. Templates work in two phases:
// ReadDefinitions fills the map, and until it has, Apply finds nothing and CreateOrClone gives
// objects without template properties.
typedef ZelPropertyFlags F;

/// The object flags a file sets; the others are the object's run-time state.
constexpr unsigned int kStoredObjectFlags = 0x000FFFFFu;
/// The highest flag bit: the flag word holds fifteen.
constexpr unsigned int kLastFlag = 0x4000;

// The address and the type tag travel separately, so T must be the C++ type the tag stands for; an
// enum's index, for one, goes in as an int tagged eZelTypeInt.
template <typename T>
void Store(KZelProperty& property, const T& value, EZelType type)
{
    property.Set(&value, type, true);
}

/// Sets the flag only when it changes, so that a flag already right stays unmodified (which
/// templates look at).
void SetFlag(KZelProperty& property, F::eZelPropertyFlags flag, bool value)
{
    if (property.GetFlag(flag) != value)
        property.ModifyFlag(flag, value);
}

bool HasModifiedFlags(const KZelProperty& property)
{
    for (unsigned int bit = 1; bit <= kLastFlag; bit <<= 1) {
        if (property.ModifiedFlag(static_cast<F::eZelPropertyFlags>(bit)))
            return true;
    }
    return false;
}

/// The enum names after a user enum's value, joined by "~"; the value read before stays.
void ReadEnumNames(KZel& zel, KZelProperty& property, const KZelPropertyRules& rules)
{
    if (zel.FieldReadGetRemain() < 1)
        return;
    int index = 0;
    property.Get(&index, eZelTypeInt);
    const std::string text(zel.FieldReadS());
    // A "~" at the end adds no name.
    size_t start = 0;
    // "A~~B~" gives "A", "", "B" where empty names count, and "A", "B" where they do not. After
    // the last "~" start equals the size, 5, which ends the loop. Text without any "~" is one
    // name.
    while (start < text.size()) {
        size_t end = text.find('~', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start || rules.mEmptyEnumNames)
            property.AddEnumValue(text.substr(start, end - start).c_str());
        start = end + 1;
    }
    // The index was taken out before the names were added and is put back here, so the value must
    // have been read into the property before this function runs.
    Store(property, index, eZelTypeInt);
}

/// The limits or enum names after a user property's value. Limits a version does not always
/// write are read only when the record holds them: read as zeros, they would give the property
/// limits it never had.
void ReadUserExtras(KZel& zel, KZelProperty& property, EZelType type, const KZelPropertyRules& rules)
{
    if (type == eZelTypeEnum) {
        ReadEnumNames(zel, property, rules);
        return;
    }
    for (size_t i = 0; i < rules.mLimitCount; ++i) {
        const KZelPropertyRules::Limits& limits = rules.mLimits[i];
        // A type stands at most once in each table, so a matching row with fewer than two values
        // left ends in no limits at all, and the property keeps those it had.
        if (limits.mType != type || (!limits.mAlways && zel.FieldReadGetRemain() < 2))
            continue;
        const double minimum = limits.mRead(zel);
        property.SetMinLimit(minimum);
        property.SetMaxLimit(limits.mRead(zel));
        return;
    }
}

// These readers share the return type double so that one function pointer type fits every row of
// the tables. A 64-bit limit beyond 2^53 is therefore rounded to the nearest double.
double ReadByte(KZel& zel) { return zel.FieldReadByte(); }
double ReadUByte(KZel& zel) { return zel.FieldReadUByte(); }
double ReadShort(KZel& zel) { return zel.FieldReadShort(); }
double ReadUShort(KZel& zel) { return zel.FieldReadUShort(); }
double ReadUInt(KZel& zel) { return zel.FieldReadUI(); }
double ReadInt64(KZel& zel) { return static_cast<double>(zel.FieldReadLL()); }
double ReadUInt64(KZel& zel) { return static_cast<double>(zel.FieldReadULL()); }
double ReadBool(KZel& zel) { return zel.FieldReadB(); }
double ReadInt(KZel& zel) { return zel.FieldReadI(); }
double ReadFloat(KZel& zel) { return zel.FieldReadF(); }
double ReadDouble(KZel& zel) { return zel.FieldReadD(); }

/// Version 6 reads each limit in its value's own kind, when the record holds two.
const KZelPropertyRules::Limits kZel6Limits[] = {
    {eZelTypeChar, &ReadByte, false},      {eZelTypeUChar, &ReadUByte, false},   {eZelTypeShort, &ReadShort, false},
    {eZelTypeUShort, &ReadUShort, false},  {eZelTypeUInt, &ReadUInt, false},     {eZelTypeInt64, &ReadInt64, false},
    {eZelTypeUInt64, &ReadUInt64, false},  {eZelTypeHalfFloat, &ReadFloat, false}, {eZelTypeFloat, &ReadFloat, false},
    {eZelTypeBool, &ReadBool, false},      {eZelTypeInt, &ReadInt, false},       {eZelTypeDouble, &ReadDouble, false},
};

/// Version 7 gives bools and floats two doubles always, zeros where the record has none, as
/// writers leave them out, and 64-bit integers none.
const KZelPropertyRules::Limits kZel7Limits[] = {
    {eZelTypeChar, &ReadByte, false},       {eZelTypeUChar, &ReadUByte, false},    {eZelTypeShort, &ReadShort, false},
    {eZelTypeUShort, &ReadUShort, false},   {eZelTypeUInt, &ReadUInt, false},      {eZelTypeUInt64, &ReadUInt64, false},
    {eZelTypeHalfFloat, &ReadDouble, false}, {eZelTypeDouble, &ReadDouble, false}, {eZelTypeInt, &ReadInt, false},
    {eZelTypeBool, &ReadDouble, true},      {eZelTypeFloat, &ReadDouble, true},
};

} // namespace

// The initializers go by position: table, row count, then mEmptyEnumNames, mActionLimits and
// mOrphansAtTop. A member added to the struct anywhere but at its end shifts them. The counts come
// from the arrays, so a new row needs no other change.
const KZelPropertyRules kZel6PropertyRules = {kZel6Limits, sizeof kZel6Limits / sizeof kZel6Limits[0], true, true, true};
const KZelPropertyRules kZel7PropertyRules = {kZel7Limits, sizeof kZel7Limits / sizeof kZel7Limits[0], false, false,
                                              false};

void ReadPropertyValue(KZel& zel, KZelProperty& property, EZelType type)
{
    switch (type) {
    case eZelTypeChar:
        Store(property, zel.FieldReadByte(), type);
        break;
    case eZelTypeUChar:
        Store(property, zel.FieldReadUByte(), type);
        break;
    case eZelTypeShort:
        Store(property, zel.FieldReadShort(), type);
        break;
    case eZelTypeUShort:
        Store(property, zel.FieldReadUShort(), type);
        break;
    case eZelTypeUInt:
        Store(property, zel.FieldReadUI(), type);
        break;
    case eZelTypeInt64:
        Store(property, zel.FieldReadLL(), type);
        break;
    case eZelTypeUInt64:
        Store(property, zel.FieldReadULL(), type);
        break;
    case eZelTypeHalfFloat:
        Store(property, zelHalfFloat(zel.FieldReadF()), type);
        break;
    case eZelTypeBool:
        Store(property, zel.FieldReadB(), type);
        break;
    case eZelTypeInt:
    // An enum is stored under the int type, the same one ReadEnumNames uses to take the index out
    // and put it back.
    case eZelTypeEnum:
        Store(property, zel.FieldReadI(), eZelTypeInt);
        break;
    case eZelTypeFloat:
        Store(property, zel.FieldReadF(), type);
        break;
    case eZelTypeDouble:
        Store(property, zel.FieldReadD(), type);
        break;
    case eZelTypeDouble2:
    case eZelTypeDouble3:
    case eZelTypeDouble4:
    case eZelTypeDouble44: {
        double values[16] = {};
        // The count comes from the distance between enumerators: eZelTypeDouble2 gives 0 + 2 = 2
        // and eZelTypeDouble4 gives 2 + 2 = 4. This holds only while the three are consecutive;
        // the matrix type is outside the run and takes its 16 explicitly.
        zel.FieldReadDn(values, type == eZelTypeDouble44 ? 16u : static_cast<unsigned int>(type - eZelTypeDouble2 + 2));
        property.Set(values, type, true);
        break;
    }
    case eZelTypeString:
        Store(property, KString(zel.FieldReadS()), type);
        break;
    case eZelTypeTime:
        Store(property, zel.FieldReadT(), type);
        break;
    case eZelTypeDistance: {
        // The number precedes the unit in the record. It is read in a statement of its own because
        // C++ leaves the order of evaluating arguments open, and two reads in one call could swap.
        const float value = zel.FieldReadF();
        Store(property, zelDistance(value, zel.FieldReadS()), type);
        break;
    }
    case eZelTypeDateTime: {
        const KString text(zel.FieldReadS());
        zelDateTime date;
        // An empty or unparsable date leaves the property's value as it was.
        if (!text.IsEmpty() && date.fromString(text.Buffer()))
            Store(property, date, type);
        break;
    }
    default:
        break; // blobs are the format's own; references are connections; the others carry no value
    }
}

KZelDataType KZelResolvePropertyDataType(KZelSdkManager& manager, const char* typeName, const char* dataTypeName)
{
    KZelDataType type = manager.GetZelDataTypeFromName(dataTypeName && *dataTypeName ? dataTypeName : typeName);
    // The fallback looks at typeName even when dataTypeName was the name that failed; typeName is
    // then not tried as a registered name. The result can still be invalid, which is left to the
    // caller to test.
    if (!type.Valid())
        type = FormatPropertyTypeToZelDataType(typeName);
    return type;
}

KZelProperty KZelFindOrCreateProperty(KZelObject& object, const KString& name, const KZelDataType& type,
                                      const KZelPropertyRules& rules)
{
    // A property found is returned as it is, and the type asked for is ignored. That is why the
    // value is later read by the property's own type.
    KZelProperty property = object.FindPropertyHierarchical(name.Buffer());
    if (property.IsValid())
        return property;
    // Only the last separator splits the name: for A, B and C joined by separators the parent is A
    // and B joined, and C is created under it. Missing levels in between are not made.
    const int separator = name.ReverseFind(KZelProperty::sHierarchicalSeparator[0]);
    if (separator >= 0) {
        const KZelProperty parent = object.FindPropertyHierarchical(name.Left(separator).Buffer());
        if (parent.IsValid())
            return KZelProperty::Create(parent, type, name.Mid(separator + 1).Buffer(), "", false);
        if (!rules.mOrphansAtTop)
            return KZelProperty();
    }
    return KZelProperty::Create(&object, type, name.Buffer(), "", false);
}

void KZelReadPropertyFields(KZel& zel, KZelProperty& property, const KZelDataType& recordType,
                            const std::string& letters, const KZelPropertyRules& rules,
                            const std::function<bool(zelBlob&)>& readBlob)
{
    // Each letter counts wherever it stands, and a missing one clears its flag: "A+" makes the
    // property animatable and animated, and turns user and hidden off.
    const bool user = letters.find('U') != std::string::npos;
    SetFlag(property, F::eZelAnimatable, letters.find('A') != std::string::npos);
    SetFlag(property, F::eZelUser, user);
    SetFlag(property, F::eZelAnimated, letters.find('+') != std::string::npos);
    SetFlag(property, F::eZelHidden, letters.find('H') != std::string::npos);
    if (recordType == DTEvent || recordType == DTAction || recordType == DTCompound) {
        // An action's value type is bool: where a version says so, a user action still carries
        // the two limits of one.
        if (recordType == DTAction && user && rules.mActionLimits)
            ReadUserExtras(zel, property, eZelTypeBool, rules);
        return;
    }
    // An existing property keeps its own type, whatever the record names.
    const EZelType type = property.GetPropertyDataType().GetType();
    if (type != eZelTypeBlob) {
        ReadPropertyValue(zel, property, type);
    } else {
        zelBlob blob;
        // A blob that does not decode leaves the value alone, but the flags set above stay.
        if (readBlob(blob))
            Store(property, blob, type);
    }
    // The limits or enum names follow the value in the record, so they can be read only after it.
    if (user)
        ReadUserExtras(zel, property, type, rules);
}

bool KZelReadPropertyRecords(KZel& zel, KZelObject& object, const char* record, const std::function<void()>& readRecord)
{
    if (!zel.FieldReadBlockBegin())
        return false;
    const int count = zel.FieldGetInstanceCount(record);
    KZelProperty& root = object.GetRootProperty();
    root.BeginCreateOrFindProperty();
    for (int i = 0; i < count; ++i) {
        // A record that does not open is skipped inside the loop, so the create-or-find scope and
        // the block are still closed below.
        if (!zel.FieldReadBegin(record, i))
            continue;
        readRecord();
        zel.FieldReadEnd();
    }
    root.EndCreateOrFindProperty();
    zel.FieldReadBlockEnd();
    return true;
}

void KZelReadObjectFlags(KZel& zel, KZelObject& object)
{
    if (!zel.FieldReadBegin("ObjectFlags"))
        return;
    const unsigned int stored = zel.FieldReadUI();
    zel.FieldReadEnd();
    // With 0x00300001 on the object and 0xFFF00002 in the file, the object keeps 0x00300000 and
    // takes 0x00000002, giving 0x00300002.
    object.SetObjectFlags((object.GetObjectFlags() & ~kStoredObjectFlags) | (stored & kStoredObjectFlags));
}

// ---------------------------------------------------------------------------------------
// Templates

void KZelPropertyTemplates::Clear()
{
    // The map holds plain pointers and owns the objects, so they are destroyed before the entries
    // go.
    for (auto& entry : mTemplates)
        entry.second->Destroy();
    mTemplates.clear();
}

void KZelPropertyTemplates::ReadDefinitions(KZel& zel, KZelSdkManager& manager, std::vector<KString>& types,
                                            const std::function<bool(KZelObject&)>& readBlock)
{
    if (!zel.FieldReadBegin("Definitions"))
        return;
    if (!zel.FieldReadBlockBegin()) {
        zel.FieldReadEnd();
        return;
    }
    zel.FieldReadI("Version", 0);
    // The engine finds records without regard to case: one walk per name, whatever its case.
    std::set<std::string> listed;
    while (zel.FieldReadBegin("ObjectType")) {
        KString name(zel.FieldReadS());
        // Renamed before the duplicate check, so that "Character" and "Constraint" in one file
        // make a single entry.
        if (name == "Character")
            name = "Constraint";
        // With "Model" and then "MODEL", types gets only "Model", and the block of the second is
        // not entered.
        if (listed.insert(std::string(name.Lower().Buffer())).second) {
            types.push_back(name);
            if (zel.FieldReadBlockBegin()) {
                while (zel.FieldReadBegin("PropertyTemplate")) {
                    ReadTemplate(zel, manager, readBlock);
                    zel.FieldReadEnd();
                }
                zel.FieldReadBlockEnd();
            }
        }
        zel.FieldReadEnd();
    }
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
}

void KZelPropertyTemplates::ReadTemplate(KZel& zel, KZelSdkManager& manager,
                                         const std::function<bool(KZelObject&)>& readBlock)
{
    const KString className(zel.FieldReadS());
    const kZelClassId classId = manager.FindClass(className.Buffer());
    // A file names templates only for classes of plain objects.
    if (!classId.IsValid() || !KZel7IsClassOfFamily(classId, KZel7ClassFamily::eObject) || !zel.FieldReadBlockBegin())
        return;
    const KString name = className + "_TemplateObject";
    if (KZelObject* made = manager.CreateNewObjectFromClassId(classId, name.Buffer())) {
        // Taken off the manager's list, the template belongs to this class alone: it is either
        // stored in the map or destroyed just below.
        manager.UnregisterObject(made);
        // The first template of a class wins: emplace refuses a second one, which is destroyed
        // like one whose block could not be read.
        if (!readBlock(*made) || !mTemplates.emplace(classId.GetClassIdInfo(), made).second)
            made->Destroy();
    }
    zel.FieldReadBlockEnd();
}

bool KZelPropertyTemplates::Apply(KZelObject* object) const
{
    if (!object)
        return false;
    const kZelClassId classId = object->GetRuntimeClassId();
    // The look-up is by the object's exact runtime class; a template of a base class is not
    // applied.
    const auto found = classId.IsValid() ? mTemplates.find(classId.GetClassIdInfo()) : mTemplates.end();
    if (found == mTemplates.end())
        return false;
    const KZelProperty& templateRoot = found->second->GetRootProperty();
    KZelProperty& root = object->GetRootProperty();
    root.BeginCreateOrFindProperty();
    for (KZelProperty source = templateRoot.GetFirstDescendent(); source.IsValid();
         source = templateRoot.GetNextDescendent(source)) {
        // A template property counts when it holds a value of its own or a changed flag. One with
        // neither would add nothing and is passed over.
        const bool own = source.GetValueInheritType() == eZelLocal;
        const bool flagged = HasModifiedFlags(source);
        if (!own && !flagged)
            continue;
        KZelProperty target = root.FindHierarchical(source.GetHierarchicalName().Buffer());
        if (target.IsValid()) {
            if (own && !target.Modified())
                target.CopyValue(source);
            // Flags are decided one by one: a flag the object has changed stays, any other the
            // template changed is copied, be it on or off.
            for (unsigned int bit = 1; flagged && bit <= kLastFlag; bit <<= 1) {
                const F::eZelPropertyFlags flag = static_cast<F::eZelPropertyFlags>(bit);
                if (!target.ModifiedFlag(flag) && source.ModifiedFlag(flag))
                    target.ModifyFlag(flag, source.GetFlag(flag));
            }
            continue;
        }
        const KZelProperty sourceParent = source.GetParent();
        if (!sourceParent.IsValid())
            continue;
        // Children of the template's root go straight under the object's root; deeper ones need
        // their parent on the object. If that parent was passed over for having nothing of its
        // own, and the object lacks it, the child is skipped too.
        const KZelProperty parent =
            sourceParent == templateRoot ? root : root.FindHierarchical(sourceParent.GetHierarchicalName().Buffer());
        if (!parent.IsValid())
            continue;
        KZelProperty made = KZelProperty::CreateFrom(parent, source, false);
        if (made.IsValid())
            made.CopyValue(source);
    }
    root.EndCreateOrFindProperty();
    return true;
}

KZelObject* KZelPropertyTemplates::CreateOrClone(KZelSdkManager& manager, const kZelClassId& classId,
                                                 const char* classNameHint, const KString& name,
                                                 KZelObject* referenced) const
{
    if (!classId.IsValid())
        return nullptr;
    KZelObject* source = KZel7CloneSource(referenced);
    if (source && source->Is(classId)) {
        // When no clone comes back, control falls through to making a new object.
        if (KZelObject* made = KZel7CloneOrSelf(*source, name, &classId)) {
            Apply(made);
            return made;
        }
    }
    const kZelClassId hinted = classNameHint && *classNameHint ? manager.FindClass(classNameHint) : kZelClassId();
    KZelObject* made = manager.CreateNewObjectFromClassId(hinted.IsValid() ? hinted : classId, name.Buffer());
    // The hint comes from a name and may lead to an unrelated class. Such an object is destroyed
    // before null is returned, so that it does not stay behind in the manager.
    if (made && !made->Is(classId)) {
        made->Destroy();
        return nullptr;
    }
    // When creation failed, made is null here; Apply accepts that and does nothing.
    Apply(made);
    return made;
}

} // namespace zelsdk_2012_0
