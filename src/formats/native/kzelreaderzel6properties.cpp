// The version-6 reader's property blocks ("Properties70" and "Properties60" with their
// "Property" records, blobs in "BinaryData" chunks), "ObjectFlags", and the property templates
// applied to the objects made.

#include "core/kzelprogress.h"
#include "fileio/kzel.h"
#include "formats/native/kzelpropertyvalue.h"
#include "formats/native/kzelreaderzel6impl.h"
#include "io/kzelreader.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"

#include <cstring>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef ZelPropertyFlags F;

constexpr char kDecodingError[] = "Error decoding binary data chunk.";
/// The bits a file sets; the others are the object's run-time state.
constexpr unsigned int kStoredObjectFlags = 0x000FFFFFu;
/// The highest flag bit: the flag word holds fifteen.
constexpr unsigned int kLastFlag = 0x4000;

bool Has(const std::string& letters, char letter) { return letters.find(letter) != std::string::npos; }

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

/// The data type a record names. With a data-type name (version 7 blocks): registered under
/// it, else the legacy type name; otherwise registered under the type name, else legacy.
KZelDataType ResolveDataType(KZelSdkManager& manager, const KString& typeName, const KString& dataTypeName)
{
    KZelDataType type = manager.GetZelDataTypeFromName(dataTypeName.IsEmpty() ? typeName.Buffer()
                                                                              : dataTypeName.Buffer());
    if (!type.Valid())
        type = FormatPropertyTypeToZelDataType(typeName.Buffer());
    return type;
}

/// The "BinaryData" chunks of the current "Property" record: no more bytes than the file
/// holds, counted before the blob is made. False, with the errors set, for a chunk that does
/// not decode.
bool ReadBlob(KZel& zel, KError& readerError, zelBlob& blob)
{
    const int declared = zel.FieldReadI();
    blob.Clear();
    if (!zel.FieldReadBlockBegin())
        return true;
    const int fields = zel.FieldGetInstanceCount("BinaryData");
    // One walk counts, the second copies: a blob is never larger than its chunks.
    int size = 0;
    bool failed = false;
    for (int pass = 0; pass < 2 && !failed; ++pass) {
        unsigned char* target = nullptr;
        if (pass == 1) {
            if (size <= 0)
                break;
            blob = zelBlob(size);
            target = static_cast<unsigned char*>(blob.Modify());
            if (!target) {
                blob.Clear();
                break;
            }
        }
        int filled = 0;
        const int wanted = pass == 0 ? (declared > 0 ? declared : 0) : size;
        for (int i = 0; i < fields && filled < wanted && !failed; ++i) {
            if (!zel.FieldReadBegin("BinaryData", i))
                break;
            for (int values = zel.FieldReadGetCount(); values > 0 && filled < wanted; --values) {
                int length = 0;
                const void* bytes = zel.FieldReadR(&length);
                if (!bytes || length <= 0) {
                    failed = true;
                    break;
                }
                const int take = length < wanted - filled ? length : wanted - filled;
                if (target)
                    std::memcpy(target + filled, bytes, static_cast<size_t>(take));
                filled += take;
            }
            zel.FieldReadEnd();
        }
        if (pass == 0)
            size = filled;
    }
    zel.FieldReadBlockEnd();
    if (failed) {
        blob.Clear();
        zel.GetError().SetLastError(KZel::eFileCorrupted, kDecodingError);
        readerError.SetLastError(KZelReader::eFileCorrupted, kDecodingError);
        return false;
    }
    return true;
}

/// The value of the record, by the property's own type.
void ReadValue(KZel& zel, KError& readerError, KZelProperty& property, EZelType type)
{
    if (type != eZelTypeBlob) {
        ReadPropertyValue(zel, property, type);
        return;
    }
    zelBlob blob;
    if (ReadBlob(zel, readerError, blob))
        Store(property, blob, type);
}

template <typename T>
void ReadLimits(KZelProperty& property, T (KZel::*read)(), KZel& zel)
{
    const double minimum = static_cast<double>((zel.*read)());
    const double maximum = static_cast<double>((zel.*read)());
    property.SetMinLimit(minimum);
    property.SetMaxLimit(maximum);
}

/// The limits or enumeration items after a "U" property's value. Only what the record holds
/// is read: writers leave the limits out where there are none, and reading them as zeros
/// would give the property limits it never had.
void ReadUserExtras(KZel& zel, KZelProperty& property, EZelType type)
{
    const int remain = zel.FieldReadGetRemain();
    if (type == eZelTypeEnum) {
        if (remain < 1)
            return;
        int index = 0;
        property.Get(&index, eZelTypeInt);
        const std::string text(zel.FieldReadS());
        // Every item counts, an empty one between two "~" too; a "~" at the end adds none.
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('~', start);
            if (end == std::string::npos)
                end = text.size();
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
    case eZelTypeInt64:
        ReadLimits(property, &KZel::FieldReadLL, zel);
        break;
    case eZelTypeUInt64:
        ReadLimits(property, &KZel::FieldReadULL, zel);
        break;
    case eZelTypeHalfFloat:
    case eZelTypeFloat:
        ReadLimits(property, &KZel::FieldReadF, zel);
        break;
    case eZelTypeBool:
        ReadLimits(property, &KZel::FieldReadB, zel);
        break;
    case eZelTypeInt:
        ReadLimits(property, &KZel::FieldReadI, zel);
        break;
    case eZelTypeDouble:
        ReadLimits(property, &KZel::FieldReadD, zel);
        break;
    default:
        break;
    }
}

/// The property of that name on the target, made when missing: under its parent when the part
/// before the last separator names one, else at the top under the whole name.
KZelProperty FindOrCreate(KZelObject& target, const KString& name, const KZelDataType& dataType)
{
    KZelProperty property = target.FindPropertyHierarchical(name.Buffer());
    if (property.IsValid())
        return property;
    const int separator = name.ReverseFind(KZelProperty::sHierarchicalSeparator[0]);
    if (separator >= 0) {
        const KZelProperty parent = target.FindPropertyHierarchical(name.Left(separator).Buffer());
        if (parent.IsValid())
            return KZelProperty::Create(parent, dataType, name.Mid(separator + 1).Buffer(), "", false);
    }
    return KZelProperty::Create(&target, dataType, name.Buffer(), "", false);
}

/// One "Property" record, open in the engine, onto the object or its node attribute.
void ReadPropertyRecord(KZelReaderZel6Impl& reader, KZel& zel, KZelObject& object, bool version70,
                        bool nodeAttributeProperties)
{
    const KString name(zel.FieldReadS());
    const KString typeName(zel.FieldReadS());
    const KString dataTypeName(version70 ? zel.FieldReadS() : "");
    const std::string letters(zel.FieldReadS());
    const bool attributeOnly = Has(letters, 'N');
    if (attributeOnly && !nodeAttributeProperties)
        return;
    const KZelDataType dataType = ResolveDataType(reader.mManager, typeName, dataTypeName);
    if (!dataType.Valid() || name.IsEmpty())
        return;
    KZelNode* node = KZelCheckedCast<KZelNode>(&object);
    KZelObject* attribute = node ? node->GetNodeAttribute() : nullptr;
    KZelObject* target = attributeOnly && attribute ? attribute : &object;
    KZelProperty property = target->FindPropertyHierarchical(name.Buffer());
    if (!property.IsValid() && !attributeOnly && attribute) {
        property = attribute->FindPropertyHierarchical(name.Buffer());
        if (property.IsValid())
            target = attribute;
    }
    if (!property.IsValid())
        property = FindOrCreate(*target, name, dataType);
    if (!property.IsValid())
        return;
    SetFlag(property, F::eZelAnimatable, Has(letters, 'A'));
    SetFlag(property, F::eZelUser, Has(letters, 'U'));
    SetFlag(property, F::eZelAnimated, Has(letters, '+'));
    SetFlag(property, F::eZelHidden, Has(letters, 'H'));
    if (dataType == DTEvent || dataType == DTAction || dataType == DTCompound) {
        // An action's value type is bool: a "U" action still carries its two limits.
        if (dataType == DTAction && Has(letters, 'U'))
            ReadUserExtras(zel, property, eZelTypeBool);
        return;
    }
    // An existing property keeps its own type, whatever the file names.
    const EZelType type = property.GetPropertyDataType().GetType();
    ReadValue(zel, reader.mError, property, type);
    if (Has(letters, 'U'))
        ReadUserExtras(zel, property, type);
}

} // namespace

bool HasModifiedFlags(const KZelProperty& property)
{
    for (unsigned int bit = 1; bit <= kLastFlag; bit <<= 1) {
        if (property.ModifiedFlag(static_cast<F::eZelPropertyFlags>(bit)))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Property blocks

bool KZelReaderZel6Impl::ReadPropertyBlock(KZelObject* object, KZel* file, bool nodeAttributeProperties)
{
    if (!object || !file)
        return false;
    KZel& zel = *file;
    bool version70 = true;
    if (!zel.FieldReadBegin("Properties70")) {
        version70 = false;
        if (!zel.FieldReadBegin("Properties60"))
            return false;
    }
    if (!zel.FieldReadBlockBegin()) {
        zel.FieldReadEnd();
        return true;
    }
    const int count = zel.FieldGetInstanceCount("Property");
    KZelProperty& root = object->GetRootProperty();
    root.BeginCreateOrFindProperty();
    for (int i = 0; i < count; ++i) {
        if (!zel.FieldReadBegin("Property", i))
            continue;
        ReadPropertyRecord(*this, zel, *object, version70, nodeAttributeProperties);
        zel.FieldReadEnd();
    }
    root.EndCreateOrFindProperty();
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
    return true;
}

bool KZelReaderZel6Impl::ReadObjectProperties(KZelObject* object, KZel* file, bool nodeAttributeProperties)
{
    if (!object || !file)
        return false;
    if (mProgress && !mProgressOff)
        mProgress->Add(1.0f, KString(object->GetName()));
    KZel* const held = mZel;
    mZel = file;
    const bool read = ReadPropertyBlock(object, file, nodeAttributeProperties) && ReadObjectFlags(object);
    mZel = held;
    return read;
}

bool KZelReaderZel6Impl::ReadObjectFlags(KZelObject* object)
{
    KZel& zel = *mZel;
    if (!object || !zel.FieldReadBegin("ObjectFlags"))
        return true;
    const unsigned int stored = static_cast<unsigned int>(zel.FieldReadI());
    zel.FieldReadEnd();
    object->SetObjectFlags((object->GetObjectFlags() & ~kStoredObjectFlags) | (stored & kStoredObjectFlags));
    return true;
}

// ---------------------------------------------------------------------------------------
// Templates

bool KZelReaderZel6Impl::ApplyPropertyTemplate(KZelObject* object)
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
        const bool own = source.GetValueInheritType() == eZelLocal;
        const bool flagged = HasModifiedFlags(source);
        if (!own && !flagged)
            continue;
        KZelProperty target = root.FindHierarchical(source.GetHierarchicalName().Buffer());
        if (target.IsValid()) {
            if (own && !target.Modified())
                target.CopyValue(source);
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

} // namespace zelsdk_2012_0
