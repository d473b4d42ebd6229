#ifndef ZEL_MANAGER_KZELSDKMANAGER_H
#define ZEL_MANAGER_KZELSDKMANAGER_H

#include "core/karraytemplate.h"
#include "core/kerror.h"
#include "core/kstring.h"
#include "manager/kzelclassid.h"
#include "manager/kzelobjectlist.h"
#include "object/kzeldatatype.h"

#include <mutex>
#include <vector>

namespace zelsdk_2012_0 {

class KZelIOPluginRegistry;
class KZelIOSettings;
class KZelLibrary;
class KZelLoadingStrategy;
class KZelLocalizationManager;
class KZelMemoryAllocator;
class KZelMessageEmitter;
class KZelCluster;
class KZelDocument;
class KZelNode;
class KZelObject;
class KZelPlug;
class KZelPlugin;
class KZelPreviewManager;
class KZelReference;
class KZelScene;
class KZelSurfaceMaterial;
class KZelTexture;
class KZelUserNotification;
class KZelXRefManager;
struct KZelSdkManagerData;
namespace kzelevents {
class KZelEventBase;
}

/// Creator and owner of all SDK objects. The class registry, the data-type registry and the
/// default manager are process-wide and shared by every manager: the first manager of a
/// process (created while no other lives) sets them up, and the last one destroyed tears
/// them down. Managers are created and destroyed one at a time, each under the process lock;
/// one manager is used by one thread at a time.
class KZelSdkManager
{
public:
    /// -1 means no error.
    enum EError : int
    {
        eObjectNotFound = 0,
        eNameAlreadyInUse,
        eErrorCount
    };

    /// A new manager from ZelSdkMalloc; null when any part of it cannot be allocated, with
    /// nothing left behind.
    static KZelSdkManager* Create();
    /// Destroys the manager and returns its block with ZelSdkFree.
    virtual void Destroy();
    /// The first manager of the current generation; null once it is destroyed.
    static KZelSdkManager* GetDefaultKZelManager();

    /// Installs the allocator's plain hooks when all five are set, and independently its
    /// debug hooks when all five of those are set; true exactly when the plain hooks were
    /// installed. Refused (false, nothing installed) while a manager exists: blocks taken
    /// with one free hook must not be returned to another.
    static bool SetMemoryAllocator(KZelMemoryAllocator* allocator);
    /// The native file version this SDK writes: 7, 2, 0.
    static void GetFileFormatVersion(int& major, int& minor, int& revision);

    /// Not owned: replacing it does not destroy the old one.
    KZelUserNotification* GetUserNotification() const { return mUserNotification; }
    void SetUserNotification(KZelUserNotification* notification) { mUserNotification = notification; }
    /// A registered object like any other; the manager only points at it.
    virtual KZelIOSettings* GetIOSettings() { return mIOSettings; }
    virtual void SetIOSettings(KZelIOSettings* settings) { mIOSettings = settings; }
    KZelIOPluginRegistry* GetIOPluginRegistry() const { return mIOPluginRegistry; }
    /// The common options of every settings tree: the "Import" half when import is true,
    /// the "Export" half otherwise. A group that is missing keeps only its own options out;
    /// a second fill finds every node it adds and resets their values.
    void FillCommonIOSettings(KZelIOSettings& settings, bool import);
    /// The options of every registered reader, through the IO plug-in registry.
    void FillIOSettingsForReadersRegistered(KZelIOSettings& settings);
    /// The options of every registered writer, through the IO plug-in registry.
    void FillIOSettingsForWritersRegistered(KZelIOSettings& settings);
    // SDK plug-ins, loaded by one loading strategy per call and kept in load order.
    // A library that a strategy of the manager holds already is not loaded again.
    /// Loads the libraries of the folder whose extension (without the dot) is exactly the one
    /// given. False when the folder cannot be opened, or when plug-ins were found and all of
    /// them failed to start.
    bool LoadPluginsDirectory(const char* folder, const char* extension);
    /// Loads one library. False when the file is missing or is no plug-in library, or when its
    /// plug-ins all failed to start; true for a library loaded already.
    bool LoadPlugin(const char* path);
    /// Terminates and destroys every plug-in and closes the libraries; always true. Their
    /// settings objects stay with the manager.
    bool UnloadPlugins();
    /// Emits the event through every loading strategy's emitter, in load order; always true.
    bool EmitPluginsEvent(const kzelevents::KZelEventBase& event);
    /// The plug-ins of every strategy, in load order.
    KArrayTemplate<const KZelPlugin*> GetPlugins() const;
    int GetPluginCount() const;
    /// The first plug-in whose name and version are exactly these; null when none is.
    KZelPlugin* FindPlugin(const char* name, const char* version) const;

    KZelPreviewManager& GetPreviewManager();
    KZelXRefManager& GetXRefManager();
    // The root library "Zel Libraries" and the two inside it; null once destroyed.
    KZelLibrary* GetRootLibrary() const;
    KZelLibrary* GetSystemLibraries() const;
    KZelLibrary* GetUserLibraries() const;

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

    /// The name less everything up to its first "::", with the prefix in front unless
    /// the prefix or the remaining name is empty. Null texts count as empty.
    static KString PrefixName(const char* prefix, const char* name);

    KZelMessageEmitter& GetMessageEmitter() { return *mMessageEmitter; }
    /// Takes an emitter allocated with ZelSdkMalloc over (null: a fresh one) and moves the
    /// current emitter's listeners to it, in order, destroying the current one, and hands it to
    /// the user notification. False, with nothing changed and the given emitter not taken,
    /// when memory runs out.
    bool SetMessageEmitter(KZelMessageEmitter* emitter);

    /// Localization managers are not owned; one may be added twice.
    void AddLocalization(KZelLocalizationManager* localization);
    /// Removes the first occurrence.
    void RemoveLocalization(KZelLocalizationManager* localization);
    /// Asks every localization manager, even after a refusal; false when there is none or
    /// one refused.
    bool SetLocale(const char* locale);
    /// The text of the first current localization that has the id; otherwise the fallback,
    /// or the id itself when the fallback is null.
    const char* Localize(const char* id, const char* fallback) const;

    // Data types, process-wide.
    /// Makes and registers a data type; a name registered before keeps finding its first
    /// data type. Invalid, and nothing registered, for a null or empty name or when memory
    /// runs out.
    KZelDataType CreateZelDataType(const char* name, EZelType type);
    /// Found without regard to case; DTNone for an unknown, null or empty name.
    const KZelDataType& GetZelDataTypeFromName(const char* name) const;
    static int GetZelDataTypeCount();
    /// In registration order; DTNone outside 0 to count - 1.
    const KZelDataType& GetZelDataType(int index) const;

    // Classes, process-wide. Names compare byte by byte; (file type, sub-type) pairs compare
    // the same way, file type first. On a duplicate name or pair the first class stays.
    /// A new class; entered under its name and, when fileTypeName is not null, under its
    /// file pair. Answers the new id even when a duplicate kept it out; the invalid id for
    /// a null or empty name or when memory runs out.
    kZelClassId Internal_RegisterZelClass(const char* name, const kZelClassId& parent, kZelPlugConstructor creator,
                                          const char* fileTypeName, const char* fileSubTypeName);
    /// Enters an existing class under its name, and from then on releases it with the
    /// registry. False for the invalid id, an empty name or when memory runs out.
    bool Internal_RegisterZelClass(const kZelClassId& classId);
    kZelClassId Internal_OverrideZelClass(const kZelClassId& classId, kZelPlugConstructor creator);
    /// Destroys every object of the class or of a class derived from it, by class or by
    /// runtime class, in every live manager (this one first), then removes the class's own
    /// entries and destroys its record. An id the registry does not own, a stale one
    /// included, changes nothing; another class of the same name keeps its entry. Nothing
    /// changes either while a manager is destroying a scene.
    void Internal_UnregisterZelClass(const kZelClassId& classId);
    void UnregisterRuntimeZelClass(const char* name);
    kZelClassId FindClass(const char* name) const;
    /// Null texts count as empty.
    kZelClassId FindZelFileClass(const char* fileTypeName, const char* fileSubTypeName) const;
    /// The class after classId in name order; the first one for the invalid id.
    kZelClassId GetNextZelClass(const kZelClassId& classId) const;
    static int GetZelClassCount();

    // Objects.
    /// A new object of the class (made with from as its source when given), with its runtime
    /// class set, registered, and connected into container as a source object. Null, with
    /// nothing registered, for the invalid id, a class without creator, a failed allocation,
    /// or a made thing that is not an object.
    KZelObject* CreateNewObjectFromClassId(const kZelClassId& classId, const char* name, KZelObject* container = nullptr,
                                           const KZelObject* from = nullptr);
    /// CreateNewObjectFromClassId without a source; the two texts are not used.
    KZelPlug* CreateClass(KZelObject* container, const kZelClassId& classId, const char* name,
                          const char* unused1 = nullptr, const char* unused2 = nullptr);
    KZelPlug* CreateClass(const kZelClassId& classId, const char* name, const char* unused1 = nullptr,
                          const char* unused2 = nullptr);
    /// Whether a source object of an object being destroyed goes with it: a node takes its
    /// child nodes when recursive, an attribute no other node uses, its constraints and
    /// deformers; a geometry its deformers and weighted maps; a skin its clusters; a scene
    /// everything. dependents is not consulted.
    bool CanDestroyZelSrcObject(KZelObject* object, KZelObject* source, bool recursive, bool dependents) const;

    // References: kept by Clear until ClearReference; not owned. A reference destroyed
    // leaves both lists.
    /// Appends the reference to the references and to the protected objects; its index, or
    /// -1 for null, a reference of another manager, or when memory runs out.
    int AddReference(KZelReference* reference);
    /// Its first entry leaves the references; false when it had none.
    bool RemoveReference(KZelReference* reference);
    /// Its first entry leaves the protected objects, so that Clear destroys it; false when it
    /// had none.
    bool ClearReference(KZelReference* reference);
    int GetReferenceCount() const { return mReferences.GetCount(); }
    /// Null outside 0 to count - 1.
    KZelReference* GetReference(int index) const;

    /// The scene's bind poses; 0 for a null scene.
    int GetBindPoseCount(KZelScene* scene) const;
    /// One bind pose "ZelSDKBindPose", added to the scene, for the skinned nodes of the whole
    /// manager that no bind pose covers, from their clusters' matrices re-expressed where the
    /// node has moved since binding. A skin whose links all sit at the origin while its meshes
    /// differ is skipped; nothing for a null scene.
    void CreateMissingBindPoses(KZelScene* scene);

    // The lists of registered objects: all of them, and each kind. Lists are not owners.
    /// Appends the object to the all-objects list and to the list of each kind it is. Null,
    /// a plug that is not an object and an object of another manager are ignored. Nothing
    /// checks for an object already listed: it is then listed twice.
    void RegisterObject(const KZelPlug* plug);
    /// Removes the object's first entry from each list. While a scene is being destroyed the
    /// object is only marked, and every entry it has goes when the scene is gone.
    void UnregisterObject(const KZelPlug* plug);
    void RegisterObjects(const KArrayTemplate<KZelObject*>& objects);
    void UnregisterObjects(const KArrayTemplate<KZelObject*>& objects);
    /// A scene starts being destroyed: unregistration waits.
    void IncreaseDestroyingSceneFlag();
    /// Removes every object marked so far from the lists, in one pass per list (which leaves
    /// each list in address order), then lowers the count; nothing when it is 0.
    void DecreaseDestroyingSceneFlag();
    int GetObjectCount() const { return mObjects.GetCount(); }
    /// Null outside 0 to count - 1.
    KZelObject* GetObject(int index) const;
    /// The registered documents (scenes and libraries among them) and scenes. The pointer
    /// only selects the list.
    int GetSrcObjectCount(const KZelDocument*) const;
    KZelDocument* GetSrcObject(const KZelDocument*, int index) const;
    int GetSrcObjectCount(const KZelScene*) const;
    KZelScene* GetSrcObject(const KZelScene*, int index) const;
    /// The registered nodes, textures, clusters and surface materials.
    int GetSrcObjectCount(const KZelNode*) const;
    KZelNode* GetSrcObject(const KZelNode*, int index) const;
    int GetSrcObjectCount(const KZelTexture*) const;
    KZelTexture* GetSrcObject(const KZelTexture*, int index) const;
    int GetSrcObjectCount(const KZelCluster*) const;
    KZelCluster* GetSrcObject(const KZelCluster*, int index) const;
    int GetSrcObjectCount(const KZelSurfaceMaterial*) const;
    KZelSurfaceMaterial* GetSrcObject(const KZelSurfaceMaterial*, int index) const;

protected:
    KZelSdkManager();
    virtual ~KZelSdkManager();

    /// Destroys every registered object but the protected ones and those whose runtime class
    /// is exactly one of keep: scenes first, then nodes, then documents, then the rest. An
    /// object listed twice is destroyed once. Does nothing while a scene is being destroyed.
    /// With destroyUserNotification the user notification is destroyed last.
    virtual void Clear(KArrayTemplate<kZelClassId>* keep = nullptr, bool destroyUserNotification = false);

    /// Registers the built-in classes, then the log prefixes and the modules' classes; run by
    /// the first manager. Every step runs; false when one could not be completed (memory ran
    /// out), and the manager is then not made.
    bool ClassInit();
    /// Undoes ClassInit and destroys every registered class; the static class ids become
    /// invalid. Run by the last manager.
    void ClassRelease();

    // The three steps of each half of the common options: the groups, the options, and the
    // "FileFormat" group that the readers' and writers' options go under.
    void Create_Common_Import_IOSettings_Groups(KZelIOSettings& settings);
    void Add_Common_Import_IOSettings(KZelIOSettings& settings);
    void Add_Common_RW_Import_IOSettings(KZelIOSettings& settings);
    void Create_Common_Export_IOSettings_Groups(KZelIOSettings& settings);
    void Add_Common_Export_IOSettings(KZelIOSettings& settings);
    void Add_Common_RW_Export_IOSettings(KZelIOSettings& settings);

private:
    KZelSdkManager(const KZelSdkManager&) = delete;
    KZelSdkManager& operator=(const KZelSdkManager&) = delete;

    /// The kinds that have a list of their own, in the order lists are tested and passed.
    enum EObjectKind
    {
        eKindNode,
        eKindTexture,
        eKindCluster,
        eKindDocument,
        eKindScene,
        eKindSurfaceMaterial,
        eKindCount
    };
    friend class KZelPlug;
    friend class KZelObject; // class defaults are guarded by the process lock
    friend class KZelLoadingStrategy; // asks which libraries are loaded already
    static const kZelClassId* KindClass(int kind);
    static bool IsOfKind(const KZelObject* object, int kind);
    /// Every entry of an object being destroyed goes (or, while a scene is being destroyed,
    /// will go).
    void UnregisterDestroyed(KZelObject* object);
    /// False, with the object listed nowhere, when a list cannot grow or the object belongs
    /// to another manager.
    bool Register(KZelObject* object);
    void Unregister(KZelObject* object, bool everyEntry);
    void RemoveFromLists(KZelObject* object, bool everyEntry);
    /// Destroys the first object of the list, which takes every entry it has along.
    void DestroyFirst(KZelObjectList& list, bool recursive);
    /// Destroys the listed objects that are, or were made as, the class or a class derived
    /// from it, each once, whatever their destructions take along.
    void DestroyObjectsOfClass(const kZelClassId& classId);
    /// A library destroyed is no longer one of the manager's.
    void ForgetLibrary(const KZelObject* object);
    /// The managers constructed and not yet destroyed; guarded by the process lock.
    static std::vector<KZelSdkManager*>& LiveManagers();

    bool Construct();
    /// Loads a strategy made with ZelSdkMalloc (null: memory ran out) and keeps it; false when
    /// what it names could not be loaded, when all its plug-ins failed, or when it cannot be
    /// kept (it is then unloaded and freed).
    bool LoadStrategy(KZelLoadingStrategy* strategy);
    /// Whether one of the strategies holds the library.
    bool HoldsPluginLibrary(const void* library) const;
    bool SetUpProcessState();
    void TearDownProcessState();
    static void ReleaseDataTypeRegistry();
    static void ReleaseClassRegistry();
    static std::recursive_mutex& ProcessLock();

    KArrayTemplate<KZelLocalizationManager*> mLocalizationManagers;
    KZelUserNotification* mUserNotification;
    KZelIOSettings* mIOSettings;
    KZelMessageEmitter* mMessageEmitter;
    KZelIOPluginRegistry* mIOPluginRegistry;
    KError mError;
    KZelSdkManagerData* mData;
    KZelObjectList mObjects;
    KZelObjectList mKindObjects[eKindCount];
    KArrayTemplate<KZelObject*> mPendingObjects;
    /// Kept by Clear: what the manager made while it was constructed, and the references.
    KArrayTemplate<KZelObject*> mProtectedObjects;
    KArrayTemplate<KZelReference*> mReferences;
    /// While set, every object destroyed is appended to it.
    std::vector<KZelObject*>* mDestroyedWatch = nullptr;
    int mDestroyingSceneCount;
    bool mOwnsProcessState; // this manager set the process-wide state up
    bool mLive;             // fully constructed and counted among the live managers
};

} // namespace zelsdk_2012_0

#endif
