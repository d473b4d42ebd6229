/*
 * Keeps one SDK manager for the plug-in and makes scenes, importers and exporters from it. The
 * first request creates the manager and sets up its IO settings, cache size, extra classes and
 * assert handler. Releasing it forgets the extensions, unregisters the classes and destroys the
 * manager, after which the next request builds a new one. The cache size outlives the manager
 * until it is forgotten separately.
 */
#include "plugin/zelamsdkmanager.h"

#include "core/kdebug.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelcollection.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/klib.h"
#include "plugin/kamgeneric.h"
#include "plugin/kzelstory.h"
#include "plugin/zelamextensions.h"
#include "plugin/zelamsettings.h"
#include "scene/kzelscene.h"

#include <algorithm>

namespace sdk = zelsdk_2012_0;

namespace {

sdk::KZelSdkManager* sManager = nullptr;
int sCacheSize = -1;

template <typename T>
void Register(sdk::KZelSdkManager& manager, const char* name, const sdk::kZelClassId& parent)
{
    // The new id is stored in the class itself, where later registrations read it as their parent.
    T::ClassId = manager.Internal_RegisterZelClass(name, parent, &T::SdkManagerCreate, name, nullptr);
}

template <typename T>
void Unregister(sdk::KZelSdkManager& manager)
{
    manager.Internal_UnregisterZelClass(T::ClassId);
    // Resetting the id keeps it from outliving the manager that issued it.
    T::ClassId = sdk::kZelClassId();
}

} // namespace

sdk::KZelSdkManager* ZelAM_GetSdkManager()
{
    if (!sManager) {
        sManager = sdk::KZelSdkManager::Create();
        // The pointer must be set before this call, which returns at once without a manager. If
        // creation failed, the next request tries again.
        if (sManager)
            ZelAM_InitSdkManager();
    }
    return sManager;
}

void ZelAM_InitSdkManager()
{
    if (!sManager)
        return;
    sdk::KZelIOSettings* settings = sdk::KZelIOSettings::Create(sManager, "IOSRoot");
    sManager->SetIOSettings(settings);

    // Negative means not read yet, while 0 is a valid size.
    if (sCacheSize < 0) {
        KConfigFile config("@Application.txt", false);
        const KString size =
            config.GetOrSet("SaveLoad", "CacheSize", "1024", "size of (KB) cached buffer for accelerated IO operation");
        // Clamping keeps the two apart: a configured -5 becomes 0 instead of looking unread and
        // being fetched again for the next manager.
        sCacheSize = std::max(0, ZelAM_ConfigInt(size.Buffer()));
    }
    if (settings) {
        settings->SetIntProp("Export|AdvOptGrp|Cache|CacheSize", sCacheSize);
        settings->SetIntProp("Import|AdvOptGrp|Cache|CacheSize", sCacheSize);
    }

    Register<sdk::KAmGeneric>(*sManager, "Animora_Generic", sdk::KZelObject::ClassId);
    // The generic class has to be registered first, as its fresh id is the parent here.
    Register<sdk::KAmSystem>(*sManager, "Animora_System", sdk::KAmGeneric::ClassId);
    Register<sdk::KZelStory>(*sManager, "Story", sdk::KZelCollection::ClassId);
    Register<sdk::KZelStoryTrack>(*sManager, "StoryTrack", sdk::KZelCollection::ClassId);
    Register<sdk::KZelStoryClip>(*sManager, "StoryClip", sdk::KZelObject::ClassId);

    sdk::KRegisterAssertStubFct(AssertStub);
}

sdk::KZelScene* ZelAM_CreateSdkScene()
{
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    return manager ? sdk::KZelScene::Create(manager, "KZelScene") : nullptr;
}

sdk::KZelImporter* ZelAM_CreateImporter()
{
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    return manager ? sdk::KZelImporter::Create(manager, "KZelImporter") : nullptr;
}

sdk::KZelExporter* ZelAM_CreateExporter()
{
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    return manager ? sdk::KZelExporter::Create(manager, "KZelExporter") : nullptr;
}

void ZelAM_DestroySdkScene(sdk::KZelScene* scene)
{
    if (scene)
        scene->ForceKill();
}

void ZelAM_ReleaseSdkManager()
{
    // The manager unloads the extension libraries: their entries must go first, and a new
    // manager loads them again.
    ZelAM_ForgetExtensions();
    if (!sManager)
        return;
    // The derived class goes before its parent, and all of them while the manager still exists.
    Unregister<sdk::KAmSystem>(*sManager);
    Unregister<sdk::KAmGeneric>(*sManager);
    Unregister<sdk::KZelStory>(*sManager);
    Unregister<sdk::KZelStoryTrack>(*sManager);
    Unregister<sdk::KZelStoryClip>(*sManager);
    sManager->Destroy();
    sManager = nullptr;
}

// Gives -1 until a manager has been set up, and again after the size was forgotten.
int ZelAM_GetCacheSize() { return sCacheSize; }

// The configuration is read again only when the next manager is set up; a living one keeps its
// size.
void ZelAM_ForgetCacheSize() { sCacheSize = -1; }
