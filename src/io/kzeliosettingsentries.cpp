/*
 * Turns table entries into nodes of a settings tree and speeds up the parent lookups this takes.
 * AddEntry resolves the type, finds the parent, creates a group or an option, then sets the
 * remaining flags and adds the items. While a FillMemo for the same settings exists on the thread,
 * parents found by path are kept in it and reused until the tree's family revision changes through
 * something other than AddEntry. Without a memo each lookup is a plain search.
 */
#include "io/kzeliosettingsentries.h"

#include "core/kstring.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelpropertypage.h"
#include "scene/kzelsystemunit.h"

#include <new>

namespace zelsdk_2012_0 {
namespace ioentry {

namespace {

/// Where the entry's initial value is, or null; text is the storage of a text value.
const void* ValueOf(const Value& value, KString& text)
{
    // The result points into value or into text, so both have to outlive its use. An enumeration
    // shares mInt with integers, because its value is the item index.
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

// The innermost memo of this thread; mOuter links to the one it replaced, so memos have to end in
// reverse order of their creation.
thread_local FillMemo* tFilling = nullptr;

} // namespace

FillMemo::FillMemo(KZelIOSettings& settings) : mSettings(settings), mOuter(tFilling), mRevision(Revision())
{
    tFilling = this;
}

FillMemo::~FillMemo() { tFilling = mOuter; }

FillMemo* FillMemo::Of(const KZelIOSettings& settings)
{
    // Only the innermost memo is asked. During a nested fill of other settings, lookups for the
    // outer ones fall back to searching.
    FillMemo* memo = tFilling;
    return memo && &memo->mSettings == &settings ? memo : nullptr;
}

unsigned int FillMemo::Revision() const
{
    const KZelPropertyPage* page = mSettings.GetRootProperty().GetPropertyHandle().GetPage();
    return page ? page->GetFamilyRevision() : 0;
}

void FillMemo::Sync()
{
    const unsigned int revision = Revision();
    // A changed revision means nodes were added or removed, so a kept handle may no longer be what
    // a search would find.
    if (revision != mRevision) {
        mFound.Clear();
        mRevision = revision;
    }
}

void FillMemo::Begin(KZelIOSettings& settings)
{
    if (FillMemo* memo = Of(settings))
        memo->Sync();
}

KZelProperty FillMemo::Find(KZelIOSettings& settings, const char* path)
{
    FillMemo* memo = Of(settings);
    if (!memo || !path)
        return settings.GetProperty(path);
    memo->Sync();
    if (const KZelPropertyHandle* found = memo->mFound.Find(path))
        return KZelProperty(*found);
    const KZelProperty node = settings.GetProperty(path);
    if (node.IsValid()) {
        try {
            memo->mFound.Emplace(path, node.GetPropertyHandle());
        } catch (const std::bad_alloc&) {
            // Not kept: the next entry under this parent searches again.
        }
    }
    return node;
}

void FillMemo::End(KZelIOSettings& settings)
{
    // Adopts the revision that the entry's own addition caused. Begin has already dropped outdated
    // handles, and adding a node leaves the parents found so far valid, so the next Sync needn't
    // clear them.
    if (FillMemo* memo = Of(settings))
        memo->mRevision = memo->Revision();
}

KZelProperty AddEntry(KZelSdkManager* manager, KZelIOSettings& settings, const Entry& entry, EItemMatch match)
{
    if (!entry.mType && !manager)
        return KZelProperty();
    const KZelDataType& type = entry.mType ? *entry.mType : manager->GetZelDataTypeFromName(entry.mTypeName);
    FillMemo::Begin(settings);
    KZelProperty node;
    if (!entry.mParent) {
        node = settings.AddPropertyGroup(entry.mName, type, entry.mLabel);
    } else {
        const KZelProperty parent = FillMemo::Find(settings, entry.mParent);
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
    FillMemo::End(settings);
    if (!node.IsValid())
        return node;
    // The add call has dealt with the creation flags. The rest are only switched on here, so a
    // mark that an existing node already has stays.
    const uint32_t marks = entry.mFlags & ~kCreationFlags;
    if (marks)
        node.ModifyFlag(static_cast<ZelPropertyFlags::eZelPropertyFlags>(marks), true);
    // The value is written before the items: a new "MergeMode" gets index 1 first and its item 1
    // afterwards.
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
