#ifndef ZEL_PLUGIN_ZELAMSDKMANAGER_H
#define ZEL_PLUGIN_ZELAMSDKMANAGER_H
// Internal: not part of the interface.

namespace zelsdk_2012_0 {
class KZelExporter;
class KZelImporter;
class KZelObject;
class KZelSdkManager;
class KZelScene;
} // namespace zelsdk_2012_0

// The plug-in's one SDK manager, made on first use and shared by every part of the plug-in.
// Called from the host's main thread only: nothing here takes a lock.

/// The plug-in's manager, made and set up when there is none; null when it cannot be made.
zelsdk_2012_0::KZelSdkManager* ZelAM_GetSdkManager();
/// The set-up of a new manager: "IOSRoot" settings, the cache size of both directions from
/// "@Application.txt" (read once per process), the plug-in's five SDK classes, the host's
/// assertion stub.
void ZelAM_InitSdkManager();
/// A new empty scene "KZelScene" in the plug-in's manager; null when none can be made.
zelsdk_2012_0::KZelScene* ZelAM_CreateSdkScene();
/// A new importer "KZelImporter" (exporter "KZelExporter") of the plug-in's manager for one
/// file operation; null when none can be made. Destroyed with ZelAM_DestroyIO.
zelsdk_2012_0::KZelImporter* ZelAM_CreateImporter();
zelsdk_2012_0::KZelExporter* ZelAM_CreateExporter();
/// Destroys the importer or exporter and forgets it; nothing for null.
template <typename T>
void ZelAM_DestroyIO(T*& object)
{
    if (object)
        object->Destroy();
    object = nullptr;
}
/// Destroys the scene at once with everything it holds; nothing for null.
void ZelAM_DestroySdkScene(zelsdk_2012_0::KZelScene* scene);
/// Forgets the extension libraries (the next ZelAM made loads them again); then unregisters the
/// five classes, destroys the manager (which unloads the libraries it loaded) and forgets it,
/// when there is one.
void ZelAM_ReleaseSdkManager();

/// The cache size in kilobytes as read; -1 until it has been.
int ZelAM_GetCacheSize();
/// The next set-up reads the cache size again (the host's configuration was replaced).
void ZelAM_ForgetCacheSize();

#endif
