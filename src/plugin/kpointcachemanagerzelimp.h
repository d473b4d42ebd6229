#ifndef ZEL_PLUGIN_KPOINTCACHEMANAGERZELIMP_H
#define ZEL_PLUGIN_KPOINTCACHEMANAGERZELIMP_H
// Internal: not part of the interface.

#include "plugin/host/kdeformer.h"

namespace zelsdk_2012_0 {
class KZelScene;
}

/// The plug-in's point-cache manager; entered in the host's class system at load, it answers
/// the host's class queries from its statics.
class KPointCacheManagerZelImp : public KPointCacheManager
{
public:
    /// 0 until the load-time set-up enters the class.
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    /// Never incremented.
    static int InstanceCount;
    static KPropertyLookupMap& PropertyLookupMap();

    explicit KPointCacheManagerZelImp(const char* name);
    /// Destroys the SDK scene with every cache made in it.
    ~KPointCacheManagerZelImp() override;
    KPointCacheManagerZelImp(const KPointCacheManagerZelImp&) = delete;
    KPointCacheManagerZelImp& operator=(const KPointCacheManagerZelImp&) = delete;

    /// Deletes the manager when the host made it with new (kObjectAllocatedByNew), else only
    /// runs Destruct.
    void Destroy(int reserved);
    using KPlug::Destroy;

    /// The SDK scene that holds the caches of the plug-in's cache files, made on first use.
    zelsdk_2012_0::KZelScene* GetSdkScene();
    /// Destroys the SDK scene (and its caches); a later GetSdkScene makes a new one.
    void Destruct();
    /// Makes, opens and returns a cache file for the file at path (taken by the main entity
    /// when connect is set, else the caller's); null with the reason in message (when given):
    /// a missing file, or a cache of the same base name already in the scene. A file that exists
    /// but does not open gives null and no message.
    KPointCacheFile* LoadCacheFile(const char* path, KString* message, bool connect);
    /// Asks for cache files ("*.xml;*.pc2", starting at path, else at the last folder used) and
    /// loads them, last chosen first, into the main entity; several only when list is given,
    /// which then receives every file loaded. One error box per file that fails. The folder of
    /// the first chosen file becomes the last folder used. The file loaded last, or null.
    KPointCacheFile* ImportCache(const char* path, KGenericObjectList* list);
    KPointCacheFile* ImportOneCache(const char* path) { return ImportCache(path, nullptr); }
    /// Deletes every point-cache deformer of the selected meshes in one undo transaction
    /// "Delete Point Cache"; none when there is nothing to delete.
    void DeleteCache();
    /// Switches the point-cache deformers of the selected meshes on or off, in one undo
    /// transaction "Enable Point Cache" / "Disable Point Cache"; none when nothing changes.
    void EnableCache(bool enable);
    /// Counts the SDK scenes destroyed in this process: a cache made under another count is gone.
    static int GetSdkSceneGeneration();

    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    int GetClassInstanceCount() const override { return InstanceCount; }
    KProperty* FastFindPropertyByName(const char* name) const
    {
        return KObject::FastFindPropertyByName(name, PropertyLookupMap());
    }

private:
    zelsdk_2012_0::KZelScene* mSdkScene = nullptr;
};

#endif
