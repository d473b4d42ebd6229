// Host objects that are not node attributes: point-cache deformers and files, video clips and
// any other storable object, carried through the SDK scene by the plug-in's generic classes.

#include "cache/kzelcache.h"
#include "geometry/kzelvertexcachedeformer.h"
#include "geometry/kzelvideo.h"
#include "plugin/host/kdeformer.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kmessagehandler.h"
#include "plugin/host/kobjectregistry.h"
#include "plugin/host/kvideo.h"
#include "plugin/host/kzelobject.h"
#include "plugin/kamgeneric.h"
#include "plugin/zelam.h"
#include "scene/kzelscene.h"

#include <cstring>

namespace sdk = zelsdk_2012_0;

namespace {

KString Text(const sdk::KZelTypedProperty<sdk::KString>& property)
{
    // The SDK string is kept in a local so that its buffer is alive while the host string is built
    // from it.
    const sdk::KString text = property.Get();
    return KString(text.Buffer(), text.GetLen());
}

} // namespace

// In this and the three methods below, a non-zero direction makes sdkObject from hostObject and
// zero does the reverse. The output is assigned on every path and is null when nothing was made.
void ZelAM::ConvertVertexCacheDeformer(KObject*& hostObject, sdk::KZelObject*& sdkObject, int direction)
{
    if (direction) {
        sdkObject = hostObject ? sdk::KZelVertexCacheDeformer::Create(
                                     mScene, hostObject->GetObjectLabelName().Buffer())
                               : nullptr;
        return;
    }
    // A deformer is created even without an SDK object; only its name depends on one.
    KDeformerPointCache* deformer = KDeformerPointCache::Create();
    if (deformer && sdkObject)
        deformer->SetObjectFullName(sdkObject->GetName());
    hostObject = deformer;
}

void ZelAM::ConvertCache(KObject*& hostObject, sdk::KZelObject*& sdkObject, int direction)
{
    if (direction) {
        sdkObject = hostObject ? sdk::KZelCache::Create(mScene, hostObject->GetObjectLabelName().Buffer()) : nullptr;
        return;
    }
    IObject* created =
        Object_Create("ZelStorable/Cache", "Default", nullptr, sdkObject ? sdkObject->GetName() : "", nullptr, 0);
    auto* file = dynamic_cast<KPointCacheFile*>(created);
    // An object of another type cannot be returned as a cache file, so it is destroyed here
    // instead of being left without a user.
    if (created && !file)
        created->Destroy();
    // The type test must precede the static_cast, which checks nothing itself.
    if (file && sdkObject && sdkObject->Is(sdk::KZelCache::ClassId)) {
        sdk::KString relative, absolute;
        static_cast<sdk::KZelCache*>(sdkObject)->GetCacheFileName(relative, absolute);
        // Folder and file name both come from the absolute name; the relative one is fetched only
        // because the call returns the two together.
        file->SetFolder(ExtractDirectoryFromFilePath(absolute.Buffer()));
        file->CacheFileNameSet(absolute.Buffer());
    }
    hostObject = file;
}

void ZelAM::ConvertVideo(KObject*& hostObject, sdk::KZelObject*& sdkObject, int direction)
{
    if (direction) {
        sdkObject = nullptr;
        // Clips that answer the internal video interface are not carried into the SDK scene, nor
        // is anything that is not a video clip.
        if (!hostObject || !hostObject->Is(KVideoClip::ClassId) || hostObject->IQuery(kInterfaceVideoInternal, 0))
            return;
        sdk::KZelVideo* video = sdk::KZelVideo::Create(mScene, hostObject->GetObjectLabelName().Buffer());
        if (video)
            video->ImageTextureSetMipMap(static_cast<KVideoClip*>(hostObject)->GetMipMap());
        sdkObject = video;
        return;
    }
    hostObject = nullptr;
    if (!sdkObject || !sdkObject->Is(sdk::KZelVideo::ClassId))
        return;
    auto* video = static_cast<sdk::KZelVideo*>(sdkObject);
    const sdk::KString path = video->GetFileName();
    const KString fileName(path.Buffer(), path.GetLen());
    if (fileName.IsEmpty())
        return;
    // Such a file ends with a message and a null hostObject; neither the relative name nor a
    // placeholder is tried.
    if (std::strstr(fileName.Buffer(), ".mov")) {
        const KString text = KString(".mov file not supported under 64bit Windows platform\n") +
                             ExtractFileName(fileName.Buffer(), true);
        GetMainMessageHandler()->DisplayMessage("Warning!", text.Buffer(), "Ok", nullptr, nullptr, 0, 0);
        return;
    }
    // The clip is sought in three steps: under the stored file name, then under the relative name
    // below the directory of mFilePath, which finds media that moved together with the scene file,
    // and last as a placeholder for the stored name. Each step runs only when the one before gave
    // nothing.
    KVideoClip* clip = KVideo_VideoClipOpen(fileName.Buffer(), nullptr, 128);
    if (!clip) {
        const KString relative = ExtractDirectory(mFilePath.Buffer()) + "/" + video->GetRelativeFileName();
        clip = KVideo_VideoClipOpen(relative.Buffer(), nullptr, 128);
    }
    if (!clip)
        clip = KVideo_VideoClipPlaceholder(fileName.Buffer());
    if (!clip)
        return;
    clip->SetObjectFullName(video->GetName());
    clip->SetMipMap(video->ImageTextureGetMipMap());
    hostObject = clip;
}

void ZelAM::ConvertGenericObject(KObject*& hostObject, sdk::KZelObject*& sdkObject, int direction)
{
    if (direction) {
        sdkObject = nullptr;
        // An object without the storable interface has no type name to record and yields null.
        auto* storable = hostObject ? dynamic_cast<IKStorable*>(hostObject->IQuery(kInterfaceStorable, 0)) : nullptr;
        if (!storable)
            return;
        const KString label = hostObject->GetObjectLabelName();
        // The class chosen is itself information: on the way back a KAmSystem is looked up by name
        // and not created. The cast only gives both branches one type.
        sdk::KAmGeneric* generic = hostObject->IsSystemObject()
                                       ? static_cast<sdk::KAmGeneric*>(sdk::KAmSystem::Create(mScene, label.Buffer()))
                                       : sdk::KAmGeneric::Create(mScene, label.Buffer());
        if (!generic)
            return;
        // These three texts are what the opposite direction reads to create the object again or to
        // find it.
        generic->SetObjectInfo(storable->GetStorableTypeName().Buffer(), storable->GetStorableSubTypeName().Buffer(),
                               hostObject->GetObjectFullName().Buffer());
        sdkObject = generic;
        return;
    }
    hostObject = nullptr;
    if (!sdkObject || !sdkObject->Is(sdk::KAmGeneric::ClassId))
        return;
    auto* generic = static_cast<sdk::KAmGeneric*>(sdkObject);
    const KString type = Text(generic->AnmoTypeName);
    KString subType = Text(generic->AnmoSubTypeName);
    if (subType.IsEmpty())
        subType = "Default";
    const KString fullName = Text(generic->AnmoObjectFullName);
    KEntityScene* entity = KEntity_GetMain();
    // System objects are expected in the scene already, so a name that is not found leaves
    // hostObject null.
    if (generic->Is(sdk::KAmSystem::ClassId)) {
        hostObject = entity->FindObjectByName(fullName.Buffer());
        return;
    }
    // The type name completes the class path: "Device" becomes "ZelStorable/Device".
    const KString path = KString("ZelStorable/") + type;
    IObject* created =
        Object_Create(path.Buffer(), subType.Buffer(), entity->GetHIObject(), fullName.Buffer(), nullptr, 0);
    hostObject = dynamic_cast<KObject*>(created);
    if (created && !hostObject)
        created->Destroy();
    // Reached without an object only when creation failed; a device already in the scene then
    // stands in for it.
    if (!hostObject && type.CompareNoCase("Device") == 0) {
        // Every sub-type is searched; the last device that matches is the one kept.
        for (int i = 0; i < entity->ObjectGetCount(KDevice::ClassId); ++i) {
            auto* device = static_cast<KDevice*>(entity->ObjectGet(KDevice::ClassId, i));
            if (subType == device->GetStorableSubTypeName()) {
                hostObject = device;
                // Every match is recorded, not just the one kept: with three matching devices the
                // list gains three entries and hostObject is the third.
                mMatchedObjects.Add(device);
            }
        }
    }
    // A live video must agree in full name, without regard to case, and in sub-type. Unlike the
    // device search, this one stops at the first match.
    if (!hostObject && type.CompareNoCase("Video") == 0 && subType.CompareNoCase("Live") == 0) {
        for (int i = 0; i < entity->ObjectGetCount(KVideoLive::ClassId); ++i) {
            auto* live = static_cast<KVideoLive*>(entity->ObjectGet(KVideoLive::ClassId, i));
            if (live->IQuery(kInterfaceVideoLive, 0) && live->GetObjectFullName().CompareNoCase(fullName) == 0 &&
                subType == live->GetStorableSubTypeName()) {
                hostObject = live;
                mMatchedObjects.Add(live);
                break;
            }
        }
    }
}
