// The version-7 reader's property records ("Properties70", "P", "ObjectFlags"), the property
// templates of "Definitions" and their application, the content counts, and the decoder of
// "BinaryData" payloads.

#include "animation/kzelanimcurve.h"
#include "core/kzelmemoryallocator.h"
#include "core/kzelprogress.h"
#include "fileio/kzel.h"
#include "formats/native/kzelbinarytarget.h"
#include "formats/native/kzelpropertyvalue.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "io/kzelreader.h"
#include "io/kzelstatistics.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"
#include "object/kzeltypedproperty.h"

#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace zelsdk_2012_0 {

namespace {

typedef ZelPropertyFlags F;

constexpr char kDecodingError[] = "Error decoding binary data chunk.";
/// The object flags a file sets; the others are the object's run-time state.
constexpr unsigned int kRuntimeObjectFlags = 0xFFF00000u;

/// The data type a record names: its data-type name, else its type name, each as a
/// registered name first and then as a file type name.
KZelDataType ResolveDataType(KZelSdkManager& manager, const char* typeName, const char* dataTypeName)
{
    const char* first = (dataTypeName && *dataTypeName) ? dataTypeName : typeName;
    KZelDataType type = manager.GetZelDataTypeFromName(first);
    if (!type.Valid())
        type = FormatPropertyTypeToZelDataType(typeName);
    return type;
}

/// Sets the flag only when it changes, so that a flag already right stays unmodified.
void SetFlag(KZelProperty& property, F::eZelPropertyFlags flag, bool value)
{
    if (property.GetFlag(flag) != value)
        property.ModifyFlag(flag, value);
}

template <typename T>
void Store(KZelProperty& property, const T& value, EZelType type)
{
    property.Set(&value, type, true);
}

/// The value of the record, by the property's own type.
void ReadValue(KZelReaderZel7Impl& reader, KZel& zel, KZelProperty& property, EZelType type)
{
    if (type != eZelTypeBlob) {
        ReadPropertyValue(zel, property, type);
        return;
    }
    KZelBinaryBlobTarget target;
    if (reader.ReadBinaryData(target))
        Store(property, target.GetBlob(), type);
}

template <typename T>
void ReadLimits(KZelProperty& property, T (KZel::*read)(), KZel& zel)
{
    const double minimum = static_cast<double>((zel.*read)());
    const double maximum = static_cast<double>((zel.*read)());
    property.SetMinLimit(minimum);
    property.SetMaxLimit(maximum);
}

/// The limits or the enum names that follow the value of a user property. Bools and floats
/// always get the two doubles, zeros where the record has none, as writers leave them out;
/// 64-bit integers get none. Other types read only limits the record holds: reading absent
/// ones as zeros would give the property limits it never had.
void ReadUserExtras(KZel& zel, KZelProperty& property, EZelType type)
{
    if (type == eZelTypeBool || type == eZelTypeFloat) {
        ReadLimits(property, &KZel::FieldReadD, zel);
        return;
    }
    const int remain = zel.FieldReadGetRemain();
    if (type == eZelTypeEnum) {
        if (remain < 1)
            return;
        int index = 0;
        property.Get(&index, eZelTypeInt);
        const KString names(zel.FieldReadS());
        size_t start = 0;
        const std::string text(names.Buffer());
        while (start <= text.size()) {
            size_t end = text.find('~', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                property.AddEnumValue(text.substr(start, end - start).c_str());
            start = end + 1;
        }
        Store(property, index, eZelTypeInt);
        return;
    }
    if (remain < 2)
        return;
    switch (type) {
    case eZelTypeChar:
        ReadLimits(property, &KZel::FieldReadByte, zel);
        break;
    case eZelTypeUChar:
        ReadLimits(property, &KZel::FieldReadUByte, zel);
        break;
    case eZelTypeShort:
        ReadLimits(property, &KZel::FieldReadShort, zel);
        break;
    case eZelTypeUShort:
        ReadLimits(property, &KZel::FieldReadUShort, zel);
        break;
    case eZelTypeUInt:
        ReadLimits(property, &KZel::FieldReadUI, zel);
        break;
    case eZelTypeUInt64:
        ReadLimits(property, &KZel::FieldReadULL, zel);
        break;
    case eZelTypeHalfFloat:
    case eZelTypeDouble:
        ReadLimits(property, &KZel::FieldReadD, zel);
        break;
    case eZelTypeInt:
        ReadLimits(property, &KZel::FieldReadI, zel);
        break;
    default:
        break;
    }
}

/// One "P" record, open in the engine, into the object.
void ReadPropertyRecord(KZelReaderZel7Impl& reader, KZel& zel, KZelObject& object)
{
    const KString name(zel.FieldReadS());
    const KString typeName(zel.FieldReadS());
    const KString dataTypeName(zel.FieldReadS());
    const KString letters(zel.FieldReadS());
    const KZelDataType dataType = ResolveDataType(reader.mManager, typeName.Buffer(), dataTypeName.Buffer());
    if (!dataType.Valid() || name.IsEmpty())
        return;
    KZelProperty property = object.FindPropertyHierarchical(name.Buffer());
    if (!property.IsValid()) {
        const int separator = name.ReverseFind(KZelProperty::sHierarchicalSeparator[0]);
        if (separator < 0) {
            property = KZelProperty::Create(&object, dataType, name.Buffer(), "");
        } else {
            const KZelProperty parent = object.FindPropertyHierarchical(name.Left(separator).Buffer());
            if (parent.IsValid())
                property = KZelProperty::Create(parent, dataType, name.Mid(separator + 1).Buffer(), "");
        }
    }
    if (!property.IsValid())
        return;
    const std::string flags(letters.Buffer());
    const bool user = flags.find('U') != std::string::npos;
    SetFlag(property, F::eZelAnimatable, flags.find('A') != std::string::npos);
    SetFlag(property, F::eZelUser, user);
    SetFlag(property, F::eZelAnimated, flags.find('+') != std::string::npos);
    SetFlag(property, F::eZelHidden, flags.find('H') != std::string::npos);
    const KZelDataType own = property.GetPropertyDataType();
    if (own == DTEvent || own == DTAction || own == DTCompound)
        return;
    const EZelType type = own.GetType();
    ReadValue(reader, zel, property, type);
    if (user)
        ReadUserExtras(zel, property, type);
}

/// The highest flag bit: the flag word holds fifteen.
constexpr unsigned int kLastFlag = 0x4000;

bool HasModifiedFlags(const KZelProperty& property)
{
    for (unsigned int bit = 1; bit <= kLastFlag; bit <<= 1) {
        if (property.ModifiedFlag(static_cast<F::eZelPropertyFlags>(bit)))
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Property records

bool KZelReaderZel7Impl::ReadPropertyBlock(KZelObject* object)
{
    KZel& zel = *mZel;
    if (!object || !zel.FieldReadBegin("Properties70"))
        return true;
    if (!zel.FieldReadBlockBegin()) {
        zel.FieldReadEnd();
        return true;
    }
    const int count = zel.FieldGetInstanceCount("P");
    KZelProperty& root = object->GetRootProperty();
    root.BeginCreateOrFindProperty();
    for (int i = 0; i < count; ++i) {
        if (!zel.FieldReadBegin("P", i))
            continue;
        ReadPropertyRecord(*this, zel, *object);
        zel.FieldReadEnd();
    }
    root.EndCreateOrFindProperty();
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
    return true;
}

bool KZelReaderZel7Impl::ReadObjectProperties(KZelObject* object)
{
    if (!object)
        return false;
    if (mProgress && mInObjectSection)
        mProgress->Add(1.0f, KString(object->GetName()));
    const bool read = ReadPropertyBlock(object);
    KZel& zel = *mZel;
    if (zel.FieldReadBegin("ObjectFlags")) {
        const unsigned int stored = zel.FieldReadUI();
        zel.FieldReadEnd();
        // The file sets the stored bits only: the run-time ones stay the object's own.
        object->SetObjectFlags((stored & ~kRuntimeObjectFlags) | (object->GetObjectFlags() & kRuntimeObjectFlags));
    }
    return read;
}

bool KZelReaderZel7Impl::ReadAnimationCurve(KZelObject* object)
{
    KZelAnimCurve* curve = KZelCheckedCast<KZelAnimCurve>(object);
    if (!ReadObjectProperties(object) || !curve)
        return false;
    return curve->Retrieve(mZel);
}

bool KZelReaderZel7Impl::ApplyPropertyTemplate(KZelObject* object)
{
    if (!object)
        return false;
    const kZelClassId classId = object->GetRuntimeClassId();
    const auto found = classId.IsValid() ? mTemplates.find(classId.GetClassIdInfo()) : mTemplates.end();
    if (found == mTemplates.end())
        return false;
    const KZelProperty& templateRoot = found->second->GetRootProperty();
    KZelProperty& root = object->GetRootProperty();
    root.BeginCreateOrFindProperty();
    for (KZelProperty source = templateRoot.GetFirstDescendent(); source.IsValid();
         source = templateRoot.GetNextDescendent(source)) {
        const bool ownValue = source.GetValueInheritType() == eZelLocal;
        const bool flags = HasModifiedFlags(source);
        if (!ownValue && !flags)
            continue;
        const KString path = source.GetHierarchicalName();
        KZelProperty target = root.FindHierarchical(path.Buffer());
        if (target.IsValid()) {
            if (ownValue && !target.Modified())
                target.CopyValue(source);
            if (flags) {
                for (unsigned int bit = 1; bit <= kLastFlag; bit <<= 1) {
                    const F::eZelPropertyFlags flag = static_cast<F::eZelPropertyFlags>(bit);
                    if (!target.ModifiedFlag(flag) && source.ModifiedFlag(flag))
                        target.ModifyFlag(flag, source.GetFlag(flag));
                }
            }
            continue;
        }
        const KZelProperty sourceParent = source.GetParent();
        if (!sourceParent.IsValid())
            continue;
        const KZelProperty parent = sourceParent == templateRoot
                                        ? root
                                        : root.FindHierarchical(sourceParent.GetHierarchicalName().Buffer());
        if (!parent.IsValid())
            continue;
        KZelProperty made = KZelProperty::CreateFrom(parent, source, false);
        if (made.IsValid())
            made.CopyValue(source);
    }
    root.EndCreateOrFindProperty();
    return true;
}

// ---------------------------------------------------------------------------------------
// Definitions and templates

void KZelReaderZel7Impl::ClearTemplates()
{
    for (auto& entry : mTemplates)
        entry.second->Destroy();
    mTemplates.clear();
}

bool KZelReaderZel7Impl::ReadDefinitions(std::vector<KString>& types)
{
    KZel& zel = *mZel;
    if (!zel.FieldReadBegin("Definitions"))
        return true;
    if (!zel.FieldReadBlockBegin()) {
        zel.FieldReadEnd();
        return true;
    }
    zel.FieldReadI("Version", 0);
    // The engine finds records without regard to case: one walk per name, whatever its case.
    std::set<std::string> listed;
    while (zel.FieldReadBegin("ObjectType")) {
        KString name(zel.FieldReadS());
        if (name == "Character")
            name = "Constraint";
        if (listed.insert(std::string(name.Lower().Buffer())).second) {
            types.push_back(name);
            if (zel.FieldReadBlockBegin()) {
                while (zel.FieldReadBegin("PropertyTemplate")) {
                    const KString className(zel.FieldReadS());
                    const kZelClassId classId = mManager.FindClass(className.Buffer());
                    if (classId.IsValid() && KZel7IsClassOfFamily(classId, KZel7ClassFamily::eObject) && zel.FieldReadBlockBegin()) {
                        const KString name = className + "_TemplateObject";
                        KZelObject* made = mManager.CreateNewObjectFromClassId(classId, name.Buffer());
                        if (made) {
                            mManager.UnregisterObject(made);
                            ReadPropertyBlock(made);
                            if (!mTemplates.emplace(classId.GetClassIdInfo(), made).second)
                                made->Destroy();
                        }
                        zel.FieldReadBlockEnd();
                    }
                    zel.FieldReadEnd();
                }
                zel.FieldReadBlockEnd();
            }
        }
        zel.FieldReadEnd();
    }
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
    return true;
}

void KZelReaderZel7Impl::ReadDefinitionStatistics()
{
    if (!mStatistics) {
        mStatistics = ZelSdkAllocObject<KZelStatisticsZel>();
        if (!mStatistics)
            return;
    }
    // Each open counts its own file once.
    mStatistics->Reset();
    KZel& zel = *mZel;
    if (!zel.ProjectOpenMainSection())
        return;
    if (zel.FieldReadBegin("Definitions")) {
        if (zel.FieldReadBlockBegin()) {
            zel.FieldReadI("Version", 0);
            while (zel.FieldReadBegin("ObjectType")) {
                KString name(zel.FieldReadS());
                if (zel.FieldReadBlockBegin()) {
                    mStatistics->AddItem(name, zel.FieldReadI("Count", 0));
                    zel.FieldReadBlockEnd();
                }
                zel.FieldReadEnd();
            }
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    zel.FieldReadResetPosition();
    zel.ProjectCloseSection();
}

// ---------------------------------------------------------------------------------------
// Binary data

bool KZelReaderZel7Impl::TakeZeroFill(int64_t bytes)
{
    if (bytes <= 0)
        return true;
    if (bytes > mZeroFill)
        return false;
    mZeroFill -= bytes;
    return true;
}

bool KZelReaderZel7Impl::ReadBinaryData(KZelBinaryTarget& target)
{
    KZel& zel = *mZel;
    const auto fail = [&](int engineError, int readerError) {
        zel.GetError().SetLastError(engineError, kDecodingError);
        mError.SetLastError(readerError, kDecodingError);
        return false;
    };
    const int size = zel.FieldReadI();
    if (size < 0 || !target.Begin(size))
        return fail(KZel::eWriteError, KZelReader::eFileNotCreated);
    if (size > 0 && !zel.FieldReadBlockBegin())
        return fail(KZel::eFileCorrupted, KZelReader::eFileCorrupted);
    if (size == 0) {
        // An empty payload may still carry its (empty) block.
        if (zel.FieldReadBlockBegin())
            zel.FieldReadBlockEnd();
        return target.End(0);
    }
    int remaining = size;
    bool ok = true;
    const int fields = zel.FieldGetInstanceCount("BinaryData");
    for (int i = 0; i < fields && remaining > 0 && ok; ++i) {
        if (!zel.FieldReadBegin("BinaryData", i))
            break;
        for (int values = zel.FieldReadGetCount(); values > 0 && remaining > 0 && ok; --values) {
            int length = 0;
            const void* bytes = zel.FieldReadR(&length);
            if (!bytes) {
                ok = fail(KZel::eFileCorrupted, KZelReader::eFileCorrupted);
                break;
            }
            if (length > remaining)
                length = remaining;
            if (length > 0 && !target.Append(bytes, length)) {
                ok = fail(KZel::eWriteError, KZelReader::eFileNotCreated);
                break;
            }
            remaining -= length;
        }
        zel.FieldReadEnd();
    }
    zel.FieldReadBlockEnd();
    if (!ok)
        return false;
    // Bytes the chunks do not hold are made up only as far as the file could have held them.
    if (target.ZeroFills() && !TakeZeroFill(remaining))
        return fail(KZel::eWriteError, KZelReader::eFileNotCreated);
    if (!target.End(remaining))
        return fail(KZel::eWriteError, KZelReader::eFileNotCreated);
    return true;
}

} // namespace zelsdk_2012_0
