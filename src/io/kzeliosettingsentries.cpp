#include "io/kzeliosettingsentries.h"

#include "core/kstring.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelsystemunit.h"

namespace zelsdk_2012_0 {
namespace ioentry {

namespace {

/// Where the entry's initial value is, or null; text is the storage of a text value.
const void* ValueOf(const Value& value, KString& text)
{
    switch (value.mType) {
    case eZelTypeBool:
        return &value.mBool;
    case eZelTypeInt:
    case eZelTypeEnum:
        return &value.mInt;
    case eZelTypeDouble:
        return &value.mDouble;
    case eZelTypeString:
        text = value.mText;
        return &text;
    default:
        return nullptr;
    }
}

void AddItem(KZelIOSettings& settings, KZelProperty& node, const char* text, EItemMatch match)
{
    if (match == eItemIgnoreCase && settings.IsEnumExist(node, text))
        return;
    node.AddEnumValue(text);
}

} // namespace

KZelProperty AddEntry(KZelSdkManager* manager, KZelIOSettings& settings, const Entry& entry, EItemMatch match)
{
    if (!entry.mType && !manager)
        return KZelProperty();
    const KZelDataType& type = entry.mType ? *entry.mType : manager->GetZelDataTypeFromName(entry.mTypeName);
    KZelProperty node;
    if (!entry.mParent) {
        node = settings.AddPropertyGroup(entry.mName, type, entry.mLabel);
    } else {
        const KZelProperty parent = settings.GetProperty(entry.mParent);
        if (!parent.IsValid())
            return KZelProperty();
        const bool visible = (entry.mFlags & kHidden) == 0;
        const bool savable = (entry.mFlags & kNotSaved) == 0;
        const bool enabled = (entry.mFlags & kDisabled) == 0;
        if (entry.mGroup) {
            node = settings.AddPropertyGroup(parent, entry.mName, type, entry.mLabel, visible, savable, enabled);
        } else {
            KString text;
            const void* value = ValueOf(entry.mValue, text);
            const double lowest = 0.0;
            const double highest = 1.0;
            node = settings.AddPropertyMinMax(parent, entry.mName, type, entry.mLabel, value,
                                              entry.mUnitRange ? &lowest : nullptr,
                                              entry.mUnitRange ? &highest : nullptr, entry.mValue.mType, visible,
                                              savable, enabled);
        }
    }
    if (!node.IsValid())
        return node;
    const uint32_t marks = entry.mFlags & ~kCreationFlags;
    if (marks)
        node.ModifyFlag(static_cast<ZelPropertyFlags::eZelPropertyFlags>(marks), true);
    for (int i = 0; i < entry.mItems.mCount; ++i) {
        if (entry.mItems.mTexts)
            AddItem(settings, node, entry.mItems.mTexts[i], match);
        else
            AddItem(settings, node, KZelSystemUnit::sPredefinedUnits[i].GetScaleFactorAsString_Plurial().Buffer(),
                    match);
    }
    return node;
}

} // namespace ioentry
} // namespace zelsdk_2012_0
