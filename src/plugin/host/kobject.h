#ifndef ZEL_PLUGIN_HOST_KOBJECT_H
#define ZEL_PLUGIN_HOST_KOBJECT_H
// Internal: not part of the interface.

#include "plugin/host/kplug.h"
#include "plugin/host/kstring.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class KDataType;
class KProperty;

/// Bits of a host object's flag word.
enum EObjectFlag : uint32_t
{
    /// Made by the host itself (default shader, folders, producer cameras): reused by name,
    /// never merged.
    kObjectSystem = 0x20,
    /// Both bits mark an object that a save writes; the host sets them on its scene objects.
    kObjectSaveable = 0x4,
    kObjectStoreable = 0x8000,
    /// The object has data of its own (kind 16) to keep in a save.
    kObjectHasObjectData = 0x10000,
    /// The object has relation and attribute data (kinds 4 and 2) to keep in a save.
    kObjectHasRelationData = 0x20000,
    /// Made with new, so that destroying it deletes it.
    kObjectAllocatedByNew = 0x40,
    /// A model of a class a plug-in registered as a custom storable model.
    kObjectCustomStorableModel = 0x100000,
    /// Being filled by a load: set on what the load made until its retrieval ends.
    kObjectRetrieving = 0x200000,
};

/// The cache a class keeps for FastFindPropertyByName: property names to their index.
typedef std::map<KString, int64_t> KPropertyLookupMap;

/// A host object: names, a flag word, properties and connections. Its sources are the
/// objects it holds; an entity holds the objects of a scene.
class KObject : public KPlug
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    static int ClassGroupId;
    static const char* ClassGroupName;
    int GetClassGroupId() const { return ClassGroupId; }
    const char* GetClassGroupName() const { return ClassGroupName; }

    explicit KObject(const char* fullName = "");
    /// Destroys the properties.
    ~KObject() override;

    // Names. A full name is "namespace:name"; the label is the full name as shown.
    virtual void SetObjectFullName(const char* fullName);
    KString GetObjectFullName() const;
    KString GetObjectLabelName() const { return GetObjectFullName(); }
    /// Without its namespace.
    const char* GetObjectName() const { return mName.Buffer(); }
    void SetObjectName(const char* name) { mName = name; }
    const char* GetObjectNamespace() const { return mNamespace.Buffer(); }

    /// The object as the host's interface.
    IObject* GetHIObject() { return this; }

    uint32_t GetObjectFlags() const { return mFlags; }
    void SetObjectFlags(uint32_t bits, bool on) { mFlags = on ? mFlags | bits : mFlags & ~bits; }
    bool IsSystemObject() const { return (mFlags & kObjectSystem) != 0; }
    /// The selected flag of the object's selection state.
    bool IsSelected() const { return mSelected; }
    void SetSelected(bool selected) { mSelected = selected; }
    /// Whether a merge may fold the object into another of its name (the host's own test).
    virtual bool IsMergeable() const { return true; }

    // Properties, owned by the object, in creation order.
    /// A new property, or the existing one of that name; with evaluation an evaluation
    /// property (one that can be animated).
    KProperty* PropertyCreate(const char* name, const KDataType& type, uint32_t flags, bool evaluation = false);
    int PropertyGetCount() const { return static_cast<int>(mProperties.size()); }
    KProperty* PropertyGet(int index) const;
    /// Names compare exactly; null when there is none.
    KProperty* FindPropertyByName(const char* name) const;
    /// The same through the class's cache of name to index.
    KProperty* FastFindPropertyByName(const char* name, KPropertyLookupMap& cache) const;
    void PropertyDestroy(KProperty* property);

    // The objects this one holds (its sources that are objects); -1 takes every class.
    int ObjectGetCount(int classId = -1) const;
    /// Null outside 0 to count - 1.
    KObject* ObjectGet(int classId, int index) const;

    // Object transactions, always paired.
    void ObjectTransactionBegin() { ++mTransactions; }
    void ObjectTransactionEnd() { --mTransactions; }
    int GetTransactionDepth() const { return mTransactions; }

    // The name the object was first given (the load's name, before the host renamed it).
    KString GetObjectFullOriginalName() const { return mOriginalFullName.IsEmpty() ? GetObjectFullName() : mOriginalFullName; }
    /// The original name without its namespace.
    KString GetObjectOriginalName() const;
    /// The namespace ("" for none).
    const char* GetObjectPrefixName() const { return GetObjectNamespace(); }

private:
    KString mNamespace;
    KString mName;
    uint32_t mFlags = 0;
    bool mSelected = false;
    std::vector<KProperty*> mProperties;
    /// The properties by the hash of their name, open addressing, once there are enough of
    /// them that a search costs: an import looks up every property it brings, on objects
    /// that have dozens. One block, so that objects that are made and never searched pay
    /// little for it. Names never change. Empty below the threshold.
    std::vector<std::pair<size_t, KProperty*>> mByName;
    static size_t HashName(const char* name);
    /// Into a free slot: the table has room.
    void IndexProperty(KProperty* property);
    void RebuildNameIndex();
    int mTransactions = 0;
    KString mOriginalFullName;
};

/// An object that groups others as its sources.
class KObjectSet : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }

    using KObject::KObject;
    static KObjectSet* Create(const char* name) { return new KObjectSet(name); }

    bool Add(KObject* object) { return ConnectSrc(object); }
    int GetCount(int classId = -1) const { return ObjectGetCount(classId); }
    KObject* Get(int index, int classId = -1) const { return ObjectGet(classId, index); }
};

/// A host folder of the scene browser. Folders that group scene objects carry merge
/// information; the others do not.
class KFolder : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }

    explicit KFolder(const char* fullName = "", bool sceneFolder = true) : KObject(fullName), mSceneFolder(sceneFolder)
    {
    }
    bool IsSceneFolder() const { return mSceneFolder; }

private:
    bool mSceneFolder;
};

/// A plain list of host objects, not owned.
class KGenericObjectList
{
public:
    int InternalAdd(KObject* object);
    /// The first index of the object; -1 when it is not listed.
    int Find(const KObject* object) const;
    int GetCount() const { return static_cast<int>(mObjects.size()); }
    KObject* operator[](int index) const;
    /// Nothing outside 0 to count - 1.
    void RemoveAt(int index);

private:
    std::vector<KObject*> mObjects;
};

#endif
