// Property values between host and SDK objects. Values cross whole: a text as its full text,
// a raw value in a buffer sized from both data types, so nothing is cut or read past.

#include "animation/kzelanimcurvenode.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"
#include "object/zeltypes.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kprofiler.h"
#include "plugin/host/kproperty.h"
#include "plugin/zelam.h"
#include "plugin/zelamdatatypes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// Closing in the destructor covers the early returns of the export methods below.
struct ProfilerBlock
{
    explicit ProfilerBlock(const char* name) { MINIPROFILEROpenBlockST(name); }
    ~ProfilerBlock() { MINIPROFILERCloseBlockST(); }
};

// Codes whose value is a number the host keeps as a double and the SDK as an int.
bool IsIntegerCode(sdk::EZelType code)
{
    return code == sdk::eZelTypeBool || code == sdk::eZelTypeInt || code == sdk::eZelTypeEnum;
}

// Codes whose value is not plain bytes: they never travel raw.
bool IsObjectCode(sdk::EZelType code)
{
    // Of these, ImportPropertyValue converts strings and times in branches of their own; for the
    // others it copies no value.
    return code == sdk::eZelTypeString || code == sdk::eZelTypeBlob || code == sdk::eZelTypeDistance ||
           code == sdk::eZelTypeDateTime || code == sdk::eZelTypeDouble44 || code == sdk::eZelTypeTime;
}

bool HasAnimCurveNodeSource(const sdk::KZelProperty& property)
{
    return property.GetSrcObjectCount(sdk::KZelAnimCurveNode::ClassId) > 0;
}

} // namespace

// Creates the SDK property with the mapped type and the user and animatable flags, but without its
// value, which ExportPropertyValue sets. A null argument or a failed creation gives an invalid
// property, so the result must be tested.
sdk::KZelProperty ZelAM::ExportNewProperty(sdk::KZelObject* sdkObject, KProperty* hostProperty)
{
    ProfilerBlock block("ZelAM::ExportNewProperty");
    if (!sdkObject || !hostProperty)
        return sdk::KZelProperty();
    const KDataType* hostType = &hostProperty->GetDataType();
    sdk::KZelProperty property = sdk::KZelProperty::Create(sdkObject, ZelAM_ToZelDataType(hostType),
                                                           hostProperty->GetName(), "", true, nullptr);
    if (!property.IsValid())
        return property;
    property.ModifyFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelUser),
                        hostProperty->IsUserProperty());
    property.ModifyFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelAnimatable),
                        hostProperty->IsAnimatable());
    // Data types are compared by address, so this matches only the one shared enum type object.
    if (hostType == &KDataTypeEnum::DataType && hostProperty->IsUserProperty()) {
        const KStringList& texts = hostProperty->GetEnumList();
        // The order must be kept: enum values cross as plain integers, so entry i has to name the
        // same choice on both sides.
        for (int i = 0; i < texts.GetCount(); ++i)
            property.AddEnumValue(texts[i]);
    }
    return property;
}

// Writes the value in the form picked from the host type and the SDK code, then the limits of user
// properties. A property of type none or reference gets neither.
void ZelAM::ExportPropertyValue(sdk::KZelProperty& sdkProperty, KProperty* hostProperty)
{
    ProfilerBlock block("ZelAM::ExportPropertyValue");
    if (!sdkProperty.IsValid() || !hostProperty)
        return;
    const sdk::EZelType code = sdkProperty.GetPropertyDataType().GetType();
    if (code == sdk::eZelTypeNone || code == sdk::eZelTypeReference)
        return;
    const KDataType& hostType = hostProperty->GetDataType();
    // The host type decides here before the SDK code is looked at, so a host text goes out as a
    // string whatever the SDK property's type.
    if (&hostType == &KDataTypeString::DataType) {
        const KString text = hostProperty->GetString();
        const sdk::KString value(text.Buffer(), text.GetLen());
        sdkProperty.Set(&value, sdk::eZelTypeString);
    } else if (IsIntegerCode(code)) {
        double number = 0.0;
        hostProperty->GetRawData(&number, sizeof number);
        // The cast drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
        const int value = static_cast<int>(number);
        sdkProperty.Set(&value, code);
    } else if (code < sdk::kZelTypeCount && !IsObjectCode(code)) {
        // The larger of the two sizes serves both the read and the write. If the host value took
        // 24 bytes and the SDK type 32, the buffer would hold 32 and its last 8 stay zero. The
        // bound on the code in the condition protects the index into the size table.
        std::vector<unsigned char> buffer(std::max(sdk::zelTypeSizes[code], hostType.GetRawSize()), 0);
        hostProperty->GetRawData(buffer.data(), buffer.size());
        // The ticks are read straight into a long long, so a host type of another raw size is left
        // out and the SDK value stays as it was.
        sdkProperty.Set(buffer.data(), code);
    } else if (code == sdk::eZelTypeTime && hostType.GetRawSize() == sizeof(long long)) {
        long long ticks = 0;
        hostProperty->GetRawData(&ticks, sizeof ticks);
        const sdk::KTime time(ticks);
        sdkProperty.Set(&time, code);
    }
    if (hostProperty->IsUserProperty() && code != sdk::eZelTypeString && code != sdk::eZelTypeEnum &&
        code != sdk::eZelTypeBool && code != sdk::eZelTypeBlob && code != sdk::eZelTypeReference)
        sdkProperty.SetLimits(hostProperty->GetMin(), hostProperty->GetMax());
}

// Works in two parts: value and limits first, then the animated state. A type of none or reference
// skips only the first part, so such a property can still be marked animated.
void ZelAM::ImportPropertyValue(KProperty* hostProperty, sdk::KZelProperty& sdkProperty)
{
    if (!hostProperty || !sdkProperty.IsValid())
        return;
    const sdk::EZelType code = sdkProperty.GetPropertyDataType().GetType();
    if (code != sdk::eZelTypeNone && code != sdk::eZelTypeReference) {
        if (IsIntegerCode(code)) {
            int value = 0;
            // All three integer codes are requested as an int, so the SDK does the conversion and
            // one host setter is enough.
            sdkProperty.Get(&value, sdk::eZelTypeInt);
            hostProperty->SetInt(value);
        } else if (code == sdk::eZelTypeString) {
            sdk::KString text;
            sdkProperty.Get(&text, sdk::eZelTypeString);
            hostProperty->SetString(text.Buffer());
        } else if (code == sdk::eZelTypeTime) {
            sdk::KTime time;
            sdkProperty.Get(&time, sdk::eZelTypeTime);
            long long ticks = time.Get();
            // SetRawData receives no size, so the buffer must be at least as large as the host
            // type. With a host type of 16 bytes, the 8 bytes of ticks would be followed by 8
            // zeros.
            std::vector<unsigned char> buffer(std::max(sizeof ticks, hostProperty->GetDataType().GetRawSize()), 0);
            std::memcpy(buffer.data(), &ticks, sizeof ticks);
            hostProperty->SetRawData(buffer.data());
        } else if (code < sdk::kZelTypeCount && !IsObjectCode(code)) {
            std::vector<unsigned char> buffer(
                std::max(sdk::zelTypeSizes[code], hostProperty->GetDataType().GetRawSize()), 0);
            sdkProperty.Get(buffer.data(), code);
            hostProperty->SetRawData(buffer.data());
        }
        // The host call takes both limits at once, so a property limited on one side only keeps
        // its host limits.
        if (sdkProperty.GetFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelUser)) &&
            sdkProperty.HasMinLimit() && sdkProperty.HasMaxLimit())
            hostProperty->SetPropertyMinMax(sdkProperty.GetMinLimit(), sdkProperty.GetMaxLimit(), false, false);
    }
    // The class test guards the cast below; a property that fails any of these tests keeps the
    // value just set and its present animation state.
    if (!hostProperty->IsAnimatable() || (hostProperty->GetStatus() & 0x2) != 0 ||
        !hostProperty->Is(KEvaluationProperty::ClassId))
        return;
    auto* evaluation = static_cast<KEvaluationProperty*>(hostProperty);
    if ((evaluation->GetEvaluationStatus() & 0x10) != 0)
        return;
    if (!sdkProperty.GetFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelAnimatable)))
        return;
    // Either sign is enough: the flag, or a connected curve node when the flag is not set. Nothing
    // here turns animation off on a host property that already has it.
    if (sdkProperty.GetFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelAnimated)) ||
        HasAnimCurveNodeSource(sdkProperty))
        evaluation->SetAnimated(true, KFCurveLayerInfo::Base);
}
