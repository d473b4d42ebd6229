/*
 * Builds a tree of import and export options and serves it by path. ConstructProperties has the
 * manager fill the tree; afterwards the typed getters and setters resolve a path through
 * GetProperty and FindOption, which remembers nodes while the tree's revision stands still. Nodes
 * made by the Add methods carry a heap-allocated PropInfo in their user data, which must be freed
 * before the nodes go. The two motion records keep their frame rate and scene ownership partly in
 * the same tree, so they need it alive when they release a scene.
 */
#include "io/kzeliosettings.h"

#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelasfscene.h"
#include "io/kzeliosettingsentries.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelpropertypage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

const char kRootName[] = "IOSRoot";
const size_t kRootPrefixLength = sizeof(kRootName); // the name and its '|'
// Bounds mPaths.mFound. Once it is full, paths already kept are still answered from it, and others
// walk the tree each time.
const size_t kMostPathsKept = 4096;

const char* const kMergeDescriptions[] = {
    "Adds content to the scene.",
    "Adds new content and updates only animation on matching objects in the scene.",
    "Updates only animation on matching objects in the scene.",
};

/// Calls visit on node and on every node below it, parents before their children.
template <typename Visit>
void ForEachNode(const KZelProperty& node, Visit visit)
{
    if (!node.IsValid())
        return;
    // An explicit stack instead of recursion, so a deep tree does not use up the call stack.
    std::vector<KZelProperty> pending{node};
    while (!pending.empty()) {
        KZelProperty current = pending.back();
        pending.pop_back();
        visit(current);
        // Pushed last to first, so that children are met in their order.
        const size_t firstChild = pending.size();
        for (KZelProperty child = current.GetChild(); child.IsValid(); child = child.GetSibling())
            pending.push_back(child);
        // Only the children just pushed are turned round. Children A, B, C become C, B, A, so
        // pop_back meets A first, and A's own children come before B.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstChild), pending.end());
    }
}

// The fallback covers both a missing option and one whose value cannot be had as the asked type.
template <typename T>
T Read(const KZelProperty& option, EZelType type, T fallback)
{
    T value = fallback;
    return option.IsValid() && option.Get(&value, type) ? value : fallback;
}

// A missing option is passed over silently: setting a value never creates a node.
template <typename T>
void Write(KZelProperty option, EZelType type, const T& value)
{
    if (option.IsValid())
        option.Set(&value, type, true);
}

/// The first item equal to value, or -1.
int FindItem(const KZelProperty& option, const char* value, bool noCase)
{
    if (!option.IsValid() || !value)
        return -1;
    const int count = option.GetEnumCount();
    for (int i = 0; i < count; ++i) {
        const char* item = option.GetEnumValue(i);
        if (!item)
            continue;
        const KString text(item);
        if (noCase ? text.CompareNoCase(value) == 0 : text.Compare(value) == 0)
            return i;
    }
    return -1;
}

// The record was built by placement new in a ZelSdkMalloc block, so its destructor is called by
// hand before the block is returned.
void FreeInfo(PropInfo* info)
{
    if (!info)
        return;
    info->~PropInfo();
    ZelSdkFree(info);
}

/// A record with six labels, the English one set; null when memory runs out.
PropInfo* NewInfo(const char* englishLabel)
{
    void* block = ZelSdkMalloc(sizeof(PropInfo));
    if (!block)
        return nullptr;
    PropInfo* info = new (block) PropInfo();
    // Labels are added in language order, so a label's index is its language number. Languages
    // other than English get an empty text to hold their place.
    for (int language = 0; language < eLanguageCount; ++language) {
        if (info->mLabels.Add(language == eLanguageENU ? englishLabel : "") < 0) {
            FreeInfo(info);
            return nullptr;
        }
    }
    return info;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Life

KZelIOSettings::KZelIOSettings(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelIOSettings, KZelObject>(manager, name)
{
    mImportMotionInfo.mSettings = this;
    mExportMotionInfo.mSettings = this;
    // The export record reads and writes the export options before any writer resets it.
    mExportMotionInfo.mDirection = 1;
}

bool KZelIOSettings::ConstructProperties(bool)
{
    KZelProperty& root = GetRootProperty();
    root.ModifyFlag(ZelPropertyFlags::eZelUIGroup, true);
    root.ModifyFlag(ZelPropertyFlags::eZelUIHidden, true);
    // Without a manager the tree is left with its root alone. The common options go in before
    // those of the registered readers and writers, and the memo lives through all four fills.
    if (KZelSdkManager* manager = GetZelSdkManager()) {
        ioentry::FillMemo parents(*this);
        manager->FillCommonIOSettings(*this, true);
        manager->FillCommonIOSettings(*this, false);
        manager->FillIOSettingsForReadersRegistered(*this);
        manager->FillIOSettingsForWritersRegistered(*this);
    }
    // Every settings object keeps its own tree: the records hang on the nodes' shared
    // definitions, so a tree handed to the class defaults would be owned by every object
    // made after it, and freed by each of them.
    return false;
}

void KZelIOSettings::Destruct(bool recursive, bool dependents)
{
    // The scenes go first because ReleaseAsfScene reads the ownership option from the tree. The
    // records are freed next, while the nodes pointing to them can still be walked.
    mImportMotionInfo.ReleaseAsfScene();
    mExportMotionInfo.ReleaseAsfScene();
    DeleteAllPropInfo(GetRootProperty());
    KZelObject::Destruct(recursive, dependents);
}

// ---------------------------------------------------------------------------------------
// Paths and values

KZelProperty KZelIOSettings::GetProperty(const char* path) const
{
    if (!path)
        return KZelProperty();
    if (std::strcmp(path, kRootName) == 0)
        return GetRootProperty();
    // The prefix length is 8: seven letters and the bar. "IOSRoot|Import" is searched as "Import",
    // while "IOSRootX|Import" has no bar at index 7 and is searched whole.
    if (std::strlen(path) > kRootPrefixLength && std::strncmp(path, kRootName, kRootPrefixLength - 1) == 0 &&
        path[kRootPrefixLength - 1] == '|')
        path += kRootPrefixLength;
    return FindOption(path);
}

KZelProperty KZelIOSettings::FindOption(const char* path) const
{
    const KZelProperty& root = GetRootProperty();
    const KZelPropertyPage* page = root.GetPropertyHandle().GetPage();
    if (!page)
        return root.FindHierarchical(path, true);
    // This const method changes the memo, so concurrent lookups need the lock. It is held through
    // the tree search too, which lets only one search per settings object run at a time.
    std::lock_guard<std::mutex> hold(mPaths.mLock);
    const unsigned int revision = page->GetFamilyRevision();
    const bool steady = page == mPaths.mPage && revision == mPaths.mRevision;
    if (steady) {
        const auto found = mPaths.mFound.find(path);
        if (found != mPaths.mFound.end())
            return KZelProperty(found->second);
    } else {
        // Kept handles belong to the old page or revision, so they are dropped together. After a
        // change, the first lookup clears the memo and walks, the second walks and keeps its
        // result, and a third for the same path is answered from the memo.
        mPaths.mFound.clear();
        mPaths.mPage = page;
        mPaths.mRevision = revision;
    }
    const KZelProperty option = root.FindHierarchical(path, true);
    // A tree that changed since the last search is likely being filled: what is found while
    // it grows is not kept. A caller may ask for any path, so the paths kept are bounded.
    if (steady && mPaths.mFound.size() < kMostPathsKept) {
        try {
            // The result is kept without a validity test, so a path that leads nowhere is
            // remembered as well until the revision changes.
            mPaths.mFound.emplace(path, option.GetPropertyHandle());
        } catch (const std::bad_alloc&) {
            // Not kept: the next search walks the tree again.
        }
    }
    return option;
}

KZelProperty KZelIOSettings::GetProperty(const KZelProperty& parent, const char* path) const
{
    return parent.FindHierarchical(path, true);
}

bool KZelIOSettings::GetBoolProp(const char* path, bool defaultValue) const
{
    return Read(GetProperty(path), eZelTypeBool, defaultValue);
}

void KZelIOSettings::SetBoolProp(const char* path, bool value) { Write(GetProperty(path), eZelTypeBool, value); }

double KZelIOSettings::GetDoubleProp(const char* path, double defaultValue) const
{
    return Read(GetProperty(path), eZelTypeDouble, defaultValue);
}

void KZelIOSettings::SetDoubleProp(const char* path, double value) { Write(GetProperty(path), eZelTypeDouble, value); }

int KZelIOSettings::GetIntProp(const char* path, int defaultValue) const
{
    return Read(GetProperty(path), eZelTypeInt, defaultValue);
}

void KZelIOSettings::SetIntProp(const char* path, int value) { Write(GetProperty(path), eZelTypeInt, value); }

KTime KZelIOSettings::GetKTimeProp(const char* path, KTime defaultValue) const
{
    const KZelProperty option = GetProperty(path);
    // The default is for a missing option only. One that exists but cannot be read as a time gives
    // an empty KTime, unlike the bool, double and int getters, which fall back to the default in
    // both cases.
    return option.IsValid() ? Read(option, eZelTypeTime, KTime()) : defaultValue;
}

void KZelIOSettings::SetKTimeProp(const char* path, KTime value) { Write(GetProperty(path), eZelTypeTime, value); }

KString KZelIOSettings::GetStringProp(const char* path, KString defaultValue) const
{
    const KZelProperty option = GetProperty(path);
    // As with times, an option that exists but cannot be read gives an empty string, not the
    // default.
    return option.IsValid() ? Read(option, eZelTypeString, KString()) : defaultValue;
}

void KZelIOSettings::SetStringProp(const char* path, KString value)
{
    Write(GetProperty(path), eZelTypeString, value);
}

// ---------------------------------------------------------------------------------------
// Enumerations

int KZelIOSettings::GetEnumProp(const char* path, int defaultValue) const
{
    return Read(GetProperty(path), eZelTypeEnum, defaultValue);
}

void KZelIOSettings::SetEnumProp(const char* path, int index) { Write(GetProperty(path), eZelTypeEnum, index); }

KString KZelIOSettings::GetEnumProp(const char* path, KString defaultValue) const
{
    const KZelProperty option = GetProperty(path);
    // The -1 stands for a missing or unreadable option, and leads to the default text. An index
    // whose item is null gives an empty string instead.
    const int index = Read(option, eZelTypeEnum, -1);
    if (index < 0)
        return defaultValue;
    const char* item = option.GetEnumValue(index);
    return KString(item ? item : "");
}

void KZelIOSettings::SetEnumProp(const char* path, KString value)
{
    KZelProperty option = GetProperty(path);
    // Case is ignored, and a text not among the items leaves the current choice as it was.
    const int index = FindItem(option, value, true);
    if (index >= 0)
        Write(option, eZelTypeEnum, index);
}

int KZelIOSettings::GetEnumIndex(const char* path, KString value) const
{
    // Case counts here, unlike in IsEnumExist and the text form of SetEnumProp: an item "Binary"
    // is not found as "binary".
    return FindItem(GetProperty(path), value, false);
}

int KZelIOSettings::GetEnumIndex(const KZelProperty& option, KString value, bool noCase) const
{
    return FindItem(option, value, noCase);
}

bool KZelIOSettings::IsEnumExist(const KZelProperty& option, KString value) const
{
    return FindItem(option, value, true) >= 0;
}

void KZelIOSettings::EmptyEnumProp(const char* path)
{
    KZelProperty option = GetProperty(path);
    if (!option.IsValid())
        return;
    // Removing item 0 moves the rest down, so the first index is always the one to remove. The
    // count is read once, which fixes the number of rounds.
    for (int count = option.GetEnumCount(); count > 0; --count)
        option.RemoveEnumValue(0);
    Write(option, eZelTypeEnum, 0);
}

void KZelIOSettings::RemoveEnumPropValue(const char* path, KString value)
{
    KZelProperty option = GetProperty(path);
    // The first item that matches with case ignored is the one removed; an unknown text changes
    // nothing.
    const int index = FindItem(option, value, true);
    if (index < 0)
        return;
    option.RemoveEnumValue(index);
    if (index == 0)
        Write(option, eZelTypeEnum, 0);
}

// ---------------------------------------------------------------------------------------
// Flags

bool KZelIOSettings::SetFlag(const char* path, ZelPropertyFlags::eZelPropertyFlags flag, bool value)
{
    // The result tells only whether the path led to a node, not whether the flag changed.
    KZelProperty node = GetProperty(path);
    if (!node.IsValid())
        return false;
    node.ModifyFlag(flag, value);
    return true;
}

void KZelIOSettings::SetPropVisible(const KZelProperty& option, bool withChildren, bool visible)
{
    if (!withChildren) {
        KZelProperty node = option;
        if (node.IsValid())
            node.ModifyFlag(ZelPropertyFlags::eZelUIHidden, !visible);
        return;
    }
    // The flag says hidden, so visible is inverted. The walk includes the starting node itself.
    ForEachNode(option, [visible](KZelProperty& node) { node.ModifyFlag(ZelPropertyFlags::eZelUIHidden, !visible); });
}

// ---------------------------------------------------------------------------------------
// Adding nodes

KZelProperty KZelIOSettings::FinishNode(KZelProperty node, bool setDisplayFlags, bool visible, bool savable,
                                        bool enabled)
{
    if (!node.IsValid())
        return node;
    // The three flags are written only on request. Two of them are stored in the negative, so
    // savable true clears eZelNotSavable and enabled true clears eZelUIDisabled.
    if (setDisplayFlags) {
        node.ModifyFlag(ZelPropertyFlags::eZelUIHidden, !visible);
        node.ModifyFlag(ZelPropertyFlags::eZelNotSavable, !savable);
        node.ModifyFlag(ZelPropertyFlags::eZelUIDisabled, !enabled);
    }
    AddNewPropInfo(node);
    return node;
}

KZelProperty KZelIOSettings::AddPropertyGroup(const char* name, const KZelDataType& type, const char* label)
{
    KZelProperty group = KZelProperty::Create(GetRootProperty(), type, name, label, true);
    if (group.IsValid())
        group.ModifyFlag(ZelPropertyFlags::eZelUIGroup, true);
    // With setDisplayFlags false the three trues are ignored, and the new group keeps the display
    // flags it was created with.
    return FinishNode(group, false, true, true, true);
}

KZelProperty KZelIOSettings::AddPropertyGroup(const KZelProperty& parent, const char* name, const KZelDataType& type,
                                              const char* label, bool visible, bool savable, bool enabled)
{
    KZelProperty group = KZelProperty::Create(parent, type, name, label, true);
    if (group.IsValid())
        group.ModifyFlag(ZelPropertyFlags::eZelUIGroup, true);
    return FinishNode(group, true, visible, savable, enabled);
}

KZelProperty KZelIOSettings::AddProperty(const KZelProperty& parent, const char* name, const KZelDataType& type,
                                         const char* label, const void* value, EZelType valueType, bool visible,
                                         bool savable, bool enabled)
{
    // Null limits mean none are set, so this is the unbounded form of AddPropertyMinMax.
    return AddPropertyMinMax(parent, name, type, label, value, nullptr, nullptr, valueType, visible, savable,
                             enabled);
}

KZelProperty KZelIOSettings::AddPropertyMinMax(const KZelProperty& parent, const char* name, const KZelDataType& type,
                                               const char* label, const void* value, const double* minimum,
                                               const double* maximum, EZelType valueType, bool visible,
                                               bool savable, bool enabled)
{
    KZelProperty option = KZelProperty::Create(parent, type, name, label, true);
    if (option.IsValid()) {
        // A null value, minimum or maximum skips its step and leaves the node as Create returned
        // it.
        if (value)
            option.Set(value, valueType, true);
        if (minimum)
            option.SetMinLimit(*minimum);
        if (maximum)
            option.SetMaxLimit(*maximum);
    }
    return FinishNode(option, true, visible, savable, enabled);
}

// ---------------------------------------------------------------------------------------
// Information records

PropInfo* KZelIOSettings::GetPropInfo(const KZelProperty& option) const
{
    return option.IsValid() ? static_cast<PropInfo*>(option.GetUserDataPtr()) : nullptr;
}

void KZelIOSettings::AddNewPropInfo(KZelProperty& node)
{
    if (!node.IsValid())
        return;
    KZelPropertyHandle handle = node.GetPropertyHandle();
    // A node may already hold a record. It is freed before SetUserData replaces the pointer, or it
    // would leak.
    FreeInfo(static_cast<PropInfo*>(handle.GetUserData()));
    // The label, else the name, as the node's GetLabel(true) answers it, without a copy.
    const char* label = handle.GetLabel();
    if (!label || !*label)
        label = handle.GetName();
    // When memory runs out this stores null, which replaces the freed pointer and makes
    // GetPropInfo answer that there is no record.
    handle.SetUserData(NewInfo(label));
}

void KZelIOSettings::DeletePropInfo(KZelProperty& node)
{
    if (!node.IsValid())
        return;
    FreeInfo(GetPropInfo(node));
    // Clearing the pointer keeps a later GetPropInfo or a second delete from using the freed
    // record.
    node.SetUserDataPtr(nullptr);
}

void KZelIOSettings::DeleteAllPropInfo(KZelProperty& node)
{
    if (!node.IsValid())
        return;
    DeletePropInfo(node);
    // One walk over the page in id order: finding each node's first child would scan the rest
    // of the page for every leaf.
    for (KZelProperty below = node.GetFirstDescendent(); below.IsValid(); below = node.GetNextDescendent(below))
        DeletePropInfo(below);
}

const char* KZelIOSettings::GetFileMergeDescription(int index)
{
    const int count = static_cast<int>(sizeof(kMergeDescriptions) / sizeof(kMergeDescriptions[0]));
    // Indices 0 to 2 have a text. Others give an empty string rather than null, so the result can
    // be used without a test.
    return index >= 0 && index < count ? kMergeDescriptions[index] : "";
}

// ---------------------------------------------------------------------------------------
// Motion records

KString KZelIOMotionInfo::OptionPath(const char* name) const
{
    // Direction 0 selects the import branch and any other value the export one. For
    // "MotionFrameRate" and direction 0 the path is
    // "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate".
    KString path(mDirection == 0 ? "Import" : "Export");
    path += "|AdvOptGrp|FileFormat|Motion_Base|";
    path += name;
    return path;
}

void KZelIOMotionInfo::ReleaseAsfScene()
{
    if (!mAsfScene)
        return;
    // The option in the tree overrides the member; mAsfSceneOwned decides only when there are no
    // settings or no readable option. A scene that is not owned is neither destroyed nor
    // forgotten.
    const bool owned =
        mSettings ? mSettings->GetBoolProp(OptionPath("MotionASFSceneOwned"), mAsfSceneOwned) : mAsfSceneOwned;
    if (!owned)
        return;
    mAsfScene->Destroy();
    mAsfScene = nullptr;
    mAsfSceneOwned = false;
}

void KZelIOMotionInfo::Reset(int direction)
{
    // The direction is set first because both calls below build their option paths from it.
    mDirection = direction;
    SetTimeMode(KTime::eTimeModeDefault, 0.0);
    ReleaseAsfScene();
}

void KZelIOMotionInfo::SetTimeMode(KTime::ETimeMode mode, double frameRate)
{
    // Three cases follow. Default with rate 0 takes the global mode and its rate. Default with a
    // rate, say 12.5, looks for a matching mode within 0.001 and stores 12.5 itself. An explicit
    // mode ignores the given rate and stores the mode's own.
    mGlobalTimeMode = mode == KTime::eTimeModeDefault && frameRate == 0.0;
    if (mode == KTime::eTimeModeDefault && frameRate != 0.0) {
        mTimeMode = KTime::ConvertFrameRateToTimeMode(frameRate, 0.001);
    } else {
        mTimeMode = mode == KTime::eTimeModeDefault ? KTime::GetGlobalTimeMode() : mode;
        frameRate = KTime::GetFrameRate(mTimeMode);
    }
    // Remembered so that HoldsGlobalTimeMode can notice a later change of mTimeMode.
    mGlobalMode = mTimeMode;
    if (mSettings)
        mSettings->SetDoubleProp(OptionPath("MotionFrameRate"), frameRate);
}

bool KZelIOMotionInfo::HoldsGlobalTimeMode() const
{
    if (!mGlobalTimeMode || mTimeMode != mGlobalMode)
        return false;
    const double rate = KTime::GetFrameRate(mTimeMode);
    // Exact comparison works because SetTimeMode stored the result of this same GetFrameRate call.
    // If the option is missing, the fallback equals rate and the answer is true.
    return !mSettings || mSettings->GetDoubleProp(OptionPath("MotionFrameRate"), rate) == rate;
}

KTime KZelIOMotionInfo::GetFrameDuration() const
{
    KTime duration;
    if (mTimeMode != KTime::eTimeModeDefault) {
        // One frame in the current mode: hours, minutes and seconds are 0 and the frame count is
        // 1.
        duration.SetTime(0, 0, 0, 1, 0, mTimeMode);
        return duration;
    }
    const double rate = mSettings ? mSettings->GetDoubleProp(OptionPath("MotionFrameRate"), 0.0) : 0.0;
    // With no mode to go by, the stored rate decides: 12.5 gives 0.08 seconds. A rate of 0 skips
    // the division and returns the KTime as constructed.
    if (rate != 0.0)
        duration.SetSecondDouble(1.0 / rate);
    return duration;
}

void KZelIOMotionInfo::SetAsfScene(KZelAsfScene* scene, bool owned)
{
    // Passing the scene already held must not destroy it; such a call only updates ownership. For
    // a different scene, the release comes before the option is written below, because it reads
    // that option to learn whether the old scene was owned.
    if (scene != mAsfScene)
        ReleaseAsfScene();
    mAsfScene = scene;
    mAsfSceneOwned = owned;
    if (mSettings)
        mSettings->SetBoolProp(OptionPath("MotionASFSceneOwned"), owned);
}

} // namespace zelsdk_2012_0
