/*
 * Keeps sub-libraries and shading objects as sources of the root property, so adding, counting and
 * fetching them work on those connections. The system flag and the localization prefix are
 * properties of the document information, and the methods that use them depend on it being there.
 * The localization manager is made on first use, configured from the prefix and then asked by
 * Localize. Importing gathers assets with their dependents before it moves them between libraries;
 * cloning leaves the originals where they are.
 */
#include "assets/kzellibrary.h"

#include "assets/kzelclonemanager.h"
#include "assets/kzellocalization.h"
#include "assets/kzellocalizationmanager.h"
#include "assets/kzeluiobject.h"
#include "core/kdir.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "io/kzelxrefmanager.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzelobjectfilter.h"
#include "object/kzelproperty.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelswatchscene.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelimplementation.h"
#include "shading/kzelprocessorxrefcopyuserlibrary.h"

#include <memory>

namespace zelsdk_2012_0 {

namespace {

const char* const kSystemLibrary = "SystemLibrary";
const char* const kLocalizationPrefix = "LocalizationPrefix";
const char* const kDefaultPrefix = "ZELASSET";

// The property of the information object, made (and set) when missing.
KZelProperty InfoProperty(KZelDocumentInfo& info, const char* name, const KZelDataType& type)
{
    KZelProperty property = info.FindProperty(name);
    // Create is reached only for a missing property, so setting a value twice changes one property
    // and adds no second.
    if (!property.IsValid())
        property = KZelProperty::Create(&info, type, name, "", true);
    return property;
}

} // namespace

KZelLibrary::~KZelLibrary() { ReleaseLocalizationManager(); }

void KZelLibrary::Construct(const KZelObject* from)
{
    KZelDocument::Construct(from);
    KZelDocumentInfo* info = GetDocumentInfo();
    if (!info)
        return;
    const bool system = false;
    InfoProperty(*info, kSystemLibrary, DTBool).Set(&system, eZelTypeBool, true);
    const KString prefix;
    InfoProperty(*info, kLocalizationPrefix, DTString).Set(&prefix, eZelTypeString, true);
}

void KZelLibrary::Destruct(bool recursive, bool dependents)
{
    ReleaseLocalizationManager();
    KZelDocument::Destruct(recursive, dependents);
}

// Called from both Destruct and the destructor. The pointer is cleared at the end, so the second
// call returns at once instead of freeing twice.
void KZelLibrary::ReleaseLocalizationManager()
{
    if (!mLocalizationManager)
        return;
    // GetLocalizationManager gave this pointer to the SDK manager, so it is taken back before the
    // memory goes; the other order would leave a freed object registered.
    if (KZelSdkManager* manager = GetZelSdkManager())
        manager->RemoveLocalization(mLocalizationManager);
    ZelSdkFreeObject(mLocalizationManager);
    mLocalizationManager = nullptr;
}

bool KZelLibrary::AddSubLibrary(KZelLibrary* library) { return GetRootProperty().ConnectSrcObject(library); }

bool KZelLibrary::RemoveSubLibrary(KZelLibrary* library) { return GetRootProperty().DisconnectSrcObject(library); }

int KZelLibrary::GetSubLibraryCount() const { return GetRootProperty().GetSrcObjectCount(KZelLibrary::ClassId); }

KZelLibrary* KZelLibrary::GetSubLibrary(int index) const
{
    if (index < 0 || index >= GetSubLibraryCount())
        return nullptr;
    return static_cast<KZelLibrary*>(GetRootProperty().GetSrcObject(KZelLibrary::ClassId, index));
}

bool KZelLibrary::AddShadingObject(KZelObject* object)
{
    return KZelImplementationFilter::IsShadingObject(object) && GetRootProperty().ConnectSrcObject(object);
}

bool KZelLibrary::RemoveShadingObject(KZelObject* object) { return GetRootProperty().DisconnectSrcObject(object); }

int KZelLibrary::GetShadingObjectCount(const KZelImplementationFilter&) const
{
    const KZelProperty& root = GetRootProperty();
    const int count = root.GetSrcObjectCount();
    int shading = 0;
    for (int i = 0; i < count; ++i)
        shading += KZelImplementationFilter::IsShadingObject(root.GetSrcObject(i)) ? 1 : 0;
    return shading;
}

// Uses index as a countdown that only shading objects lower. With the sources light, sub-library,
// texture and index 1, the light lowers it to 0, the sub-library leaves it alone, and the texture
// meets 0 and is returned. A negative index never enters the loop.
KZelObject* KZelLibrary::GetShadingObject(int index, const KZelImplementationFilter&) const
{
    const KZelProperty& root = GetRootProperty();
    const int count = root.GetSrcObjectCount();
    for (int i = 0; i < count && index >= 0; ++i) {
        KZelObject* object = root.GetSrcObject(i);
        if (KZelImplementationFilter::IsShadingObject(object) && index-- == 0)
            return object;
    }
    return nullptr;
}

int KZelLibrary::GetShadingObjectCount() const { return GetShadingObjectCount(KZelImplementationFilter()); }

KZelObject* KZelLibrary::GetShadingObject(int index) const
{
    return GetShadingObject(index, KZelImplementationFilter());
}

void KZelLibrary::SystemLibrary(bool value)
{
    if (KZelDocumentInfo* info = GetDocumentInfo())
        InfoProperty(*info, kSystemLibrary, DTBool).Set(&value, eZelTypeBool, true);
}

bool KZelLibrary::IsSystemLibrary() const
{
    const KZelDocumentInfo* info = GetDocumentInfo();
    bool value = false;
    if (info)
        info->FindProperty(kSystemLibrary).Get(&value, eZelTypeBool);
    return value;
}

void KZelLibrary::LocalizationBaseNamePrefix(const char* prefix)
{
    KZelDocumentInfo* info = GetDocumentInfo();
    if (!info)
        return;
    const KString value(prefix ? prefix : "");
    InfoProperty(*info, kLocalizationPrefix, DTString).Set(&value, eZelTypeString, true);
}

KString KZelLibrary::LocalizationBaseNamePrefix() const
{
    const KZelDocumentInfo* info = GetDocumentInfo();
    if (!info)
        return KString();
    KString value;
    info->FindProperty(kLocalizationPrefix).Get(&value, eZelTypeString);
    // Construct stores an empty prefix, so a newly made library answers the default too.
    return value.IsEmpty() ? KString(kDefaultPrefix) : value;
}

KZelLocalizationManager& KZelLibrary::GetLocalizationManager() const
{
    if (!mLocalizationManager) {
        mLocalizationManager = ZelSdkAllocObject<KZelLocalizationManager>();
        if (!mLocalizationManager) {
            // Out of memory: a fresh manager of this thread's, which knows no texts.
            static thread_local std::unique_ptr<KZelLocalizationManager> sScratch;
            sScratch = std::make_unique<KZelLocalizationManager>();
            return *sScratch;
        }
        if (KZelSdkManager* manager = GetZelSdkManager())
            manager->AddLocalization(mLocalizationManager);
    }
    const KString prefix = LocalizationBaseNamePrefix();
    // An empty prefix on the manager marks it as not yet configured. Once it has one, a new prefix
    // given to the library no longer re-points it, so the library's prefix has to be set before
    // the first text is localized.
    if (!prefix.IsEmpty() && mLocalizationManager->GetLocalizationBaseNamePrefix().IsEmpty()) {
        mLocalizationManager->SetLocalizationBaseNamePrefix(ExtractFileName(prefix, true));
        KString pattern = prefix;
        // The search pattern must end in a dash: "ZELASSET" becomes "ZELASSET-", and "Parts-"
        // stays as it is. The test for an empty prefix above keeps the index of the last character
        // from falling below 0.
        if (pattern.Buffer()[pattern.GetLen() - 1] != '-')
            pattern += "-";
        KString found;
        KString folder;
        KZelSdkManager* manager = GetZelSdkManager();
        if (manager && manager->GetXRefManager().GetFirstMatchingUrl(pattern, "xlf", this, found))
            folder = ExtractDirectory(found);
        mLocalizationManager->SetLocalizationRepositoryFolder(folder);
        mLocalizationManager->InitializeKnownLocales();
    }
    return *mLocalizationManager;
}

const char* KZelLibrary::Localize(const char* id, const char* defaultText) const
{
    const KZelLocalization* current = GetLocalizationManager().GetCurrentLocalization();
    // The base class is asked only when the current localization lacks the id, so the library's
    // own text wins.
    if (current && current->HasLocalizedMessage(id))
        return current->GetLocalizedMessage(id, defaultText);
    return KZelObject::Localize(id, defaultText);
}

KZelCriteria KZelLibrary::GetAssetCriteriaFilter()
{
    return !KZelCriteria::ObjectIsA(KZelGlobalSettings::ClassId) && !KZelCriteria::ObjectIsA(KZelCollection::ClassId);
}

// Importing and cloning both use this for dependents, so what it leaves out is neither moved nor
// copied along. The asset itself is not tested by it.
KZelCriteria KZelLibrary::GetAssetDependentsFilter()
{
    return KZelCriteria::ObjectType(KZelObject::ClassId) && !KZelCriteria::ObjectType(KZelUIObject::ClassId) &&
           !KZelCriteria::ObjectType(KZelImplementation::ClassId) &&
           !KZelCriteria::ObjectType(KZelBindingTable::ClassId) && !KZelCriteria::ObjectType(KZelSwatchScene::ClassId);
}

bool KZelLibrary::ImportAssets(KZelLibrary* source) { return ImportAssets(source, GetAssetCriteriaFilter()); }

bool KZelLibrary::ImportAssets(KZelLibrary* source, const KZelCriteria& assetFilter)
{
    if (!source || source == this)
        return false;
    const KZelProperty& from = source->GetRootProperty();
    const int count = from.GetSrcObjectCount(assetFilter);
    // Nothing to import counts as success, even for a library without document information.
    if (count < 1)
        return true;
    // Where the library was read from decides the media folder; a library that cannot say
    // has nowhere to put media.
    const KZelDocumentInfo* info = GetDocumentInfo();
    if (!info)
        return false;

    // Gathering is finished before anything moves, because disconnecting a source would shift the
    // indexes that the loop counts by. A dependent shared by two assets is in the set once and is
    // moved once.
    KSet2<KZelObject*> moving;
    const KZelCriteria dependents = GetAssetDependentsFilter();
    const KZelDependenciesHelper helper;
    for (int i = 0; i < count; ++i) {
        KZelObject* asset = from.GetSrcObject(assetFilter, i);
        if (!asset)
            continue;
        moving.Insert(asset);
        helper.AddDependents(moving, asset, dependents, KZelDependenciesHelper::sMaximumDepth);
    }

    KZelProcessorXRefCopyUserLibrary* copier = nullptr;
    const KString url = info->SrcDocumentUrl.Get();
    // Without a url there is no copier and no media folder; the objects are still moved, with
    // their media left alone.
    if (!url.IsEmpty()) {
        const KString media = ChangeFileExtension(url, ".zlm");
        copier = KZelProcessorXRefCopyUserLibrary::Create(GetZelSdkManager(), "");
        if (copier) {
            copier->OutputDirectory.Set(media);
            copier->CopyExternalAssets.Set(false);
        }
        KDir folder;
        folder.Create(media);
    }

    for (auto it = moving.Begin(); it != moving.End(); ++it) {
        KZelObject* object = it->GetValue();
        // Dependents that lead back to either library are never moved into a library.
        if (!object || object == this || object == source)
            continue;
        if (copier)
            copier->ProcessObject(object);
        // Connected here before the source lets go, so the object is not left without a library in
        // between. Dependents become direct sources of this root too, not only the assets.
        GetRootProperty().ConnectSrcObject(object);
        source->GetRootProperty().DisconnectSrcObject(object);
    }

    // Counted again with the same criteria, so the answer reflects what the source still holds and
    // not how many objects the loop handled.
    const int left = from.GetSrcObjectCount(assetFilter);
    if (copier)
        copier->Destroy();
    return left == 0;
}

KZelObject* KZelLibrary::CloneAsset(KZelObject* asset, KZelObject* container) const
{
    const KZelCloneManager cloner;
    KZelCloneManager::CloneSet set;
    const KZelCloneManager::CloneSetElement element(KZelCloneManager::sConnectToClone, 0,
                                                    KZelObject::eZelCloneReference);
    set.Insert(asset, element);
    cloner.AddDependents(set, asset, element, GetAssetDependentsFilter(), KZelCloneManager::sMaximumCloneDepth);
    cloner.Clone(set, container);
    // Cloning leaves each copy in the record of its original, so the asset's clone is found by
    // looking up the asset.
    const KZelCloneManager::CloneSet::RecordType* record = set.Find(asset);
    return record ? record->GetValue().mObjectClone : nullptr;
}

} // namespace zelsdk_2012_0
