#ifndef ZEL_OBJECT_KZELOBJECT_H
#define ZEL_OBJECT_KZELOBJECT_H

#include "core/kstringlist.h"
#include "object/kzelcriteria.h"
#include "object/kzelplug.h"
#include "object/kzelproperty.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KZelDocument;
class KZelImplementation;
class KZelImplementationFilter;
class KZelLibrary;
class KZelScene;
class KZelStream;
class KZelMessage;
class KZelPeripheral;
struct KZelObjectData;

/// Emitted by an object after one of its property values was written.
class KZelObjectPropertyChanged : public kzelevents::KZelEvent<KZelObjectPropertyChanged>
{
public:
    explicit KZelObjectPropertyChanged(const KZelProperty& property) : mProperty(property) {}
    const char* GetEventName() const override { return ZelEventName(); }
    static const char* ZelEventName() { return "KZelObjectPropertyChanged"; }
    const KZelProperty& GetProperty() const { return mProperty; }

private:
    KZelProperty mProperty;
};

/// The base of every SDK object. It owns a root property, whose page holds all of its
/// properties and through which all of its connections run, and a private record with its
/// manager, names, unique id, flags, update id, selection, user data and content locks.
/// Objects are made and destroyed through their manager.
class KZelObject : public KZelPlug
{
public:
    static kZelClassId ClassId;

    enum EObjectFlag
    {
        eZelObjectFlagNone = 0,
        /// Internal: writers skip it.
        eZelObjectFlagInternal = 0x1,
        /// Bits 0 to 19 are stored with the object; bits 20 to 31 are run-time state.
        eZelObjectFlagPersistent = 0xFFFFF,
        /// The content is in memory.
        eZelObjectFlagContentLoaded = 0x100000
    };
    enum eZelUpdateIdType
    {
        eZelUpdateIdObject = 0
    };
    enum eZelPropertyNotify
    {
        /// Before a write; false refuses it.
        eZelPropertyNotifyPreSet = 0,
        /// After a write attempt; the answer is ignored.
        eZelPropertyNotifySet = 1,
        /// Before a read; false refuses it.
        eZelPropertyNotifyPreGet = 2
    };
    enum ECloneType
    {
        eZelCloneCopy = 0,
        eZelCloneReference = 1
    };
    enum eZelCompare
    {
        eZelCompareProperties = 1
    };

    // Creation through the manager.
    static KZelObject* Create(KZelSdkManager* manager, const char* name);
    /// Null for a null container; else made as above and connected into the container.
    static KZelObject* Create(KZelObject* container, const char* name);
    /// The class's creator, called by the manager: allocates, constructs, then Construct(from).
    static KZelPlug* SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                      const char* fileType, const char* fileSubType);

    kZelClassId GetClassId() const override { return ClassId; }
    KZelSdkManager* GetZelSdkManager() const override;
    bool SetRuntimeClassId(const kZelClassId& id) override;
    kZelClassId GetRuntimeClassId() const override;

    /// The class's default properties (its first instance made them), or an invalid property.
    KZelProperty GetClassRootProperty() const;

    /// Starts fetching the lines that the runtime class and the name are read from, without
    /// waiting for them: for walks that read many objects' classes and names together.
    void PrefetchClassAndName() const;
    /// The stages around PrefetchClassAndName, for walks that fetch several objects ahead: the
    /// object's line that leads to its record, before; the current name's text, after (its
    /// line must be on its way by then).
    void PrefetchRecord() const { __builtin_prefetch(&mData); }
    void PrefetchNameText() const;

    // A class default goes with the last object of its class. A caller that makes objects of
    // a class again and again may keep it alive in between (and must watch
    // KZelPropertyPage::GetClassDefaultRevision, since a kept default keeps what is changed
    // in it).
    /// Keeps the class's default while the class lives; false when it has none now. A class
    /// is kept once however often it is asked.
    static bool KeepClassDefault(const kZelClassId& classId);
    /// Gives every kept class default back: those of classes without objects go.
    static void ReleaseKeptClassDefaults();
    /// Gives the class's default back if it is kept; the class record calls it as it goes.
    static void ReleaseKeptClassDefault(const kZelClassId& classId);

    // Names. A null name is "". The namespace separator is the caller's.
    const char* GetName() const;
    void SetName(const char* name);
    const char* GetInitialName() const;
    /// Sets the current name too.
    void SetInitialName(const char* name);
    KString GetNameWithoutNameSpacePrefix() const { return KString(GetName()); }
    /// The runtime class's object-name prefix (such as "Model::") and the current name.
    KString GetNameWithNameSpacePrefix() const;
    KString GetNameSpacePrefix() const;
    void SetNameSpace(KString nameSpace);
    KString GetNameSpaceOnly() const;
    /// The current name without the namespace and the separator that follows it.
    KString GetNameOnly() const;
    /// The namespace's parts, innermost first, each allocated through the allocation hooks;
    /// the caller destroys and frees them.
    KArrayTemplate<KString*> GetNameSpaceArray(char separator) const;
    /// What follows the first "::", or the whole text.
    static KString StripPrefix(KString& name);
    static KString StripPrefix(const char* name);
    /// What follows the last ':', or the whole text.
    static KString RemovePrefix(char* name);

    // Flags, ids, selection.
    /// Sets (value true) or clears the given bits.
    void SetObjectFlags(EObjectFlag flags, bool value);
    /// Any of the given bits is set.
    bool GetObjectFlags(EObjectFlag flags) const;
    void SetObjectFlags(unsigned int flags);
    unsigned int GetObjectFlags() const;
    /// Counted from 0 across all objects of the process; never reused.
    const uint64_t& GetUniqueID() const;
    virtual int GetUpdateId(eZelUpdateIdType type = eZelUpdateIdObject) const;
    virtual bool GetSelected();
    virtual void SetSelected(bool selected);

    // User data, by 64-bit key; the keyless forms use the unique id.
    /// False when memory runs out; the entry is then left as it was.
    bool SetUserDataPtr(const uint64_t& key, void* data);
    void* GetUserDataPtr(const uint64_t& key) const;
    bool SetUserDataPtr(void* data) { return SetUserDataPtr(GetUniqueID(), data); }
    void* GetUserDataPtr() const { return GetUserDataPtr(GetUniqueID()); }

    // Content offloaded to and restored from the document's peripheral: 0 failure, 1 done,
    // 2 nothing to do.
    int ContentLoad();
    int ContentUnload();
    bool ContentIsLoaded() const;
    void ContentIncrementLockCount();
    /// Never below 0.
    void ContentDecrementLockCount();
    bool ContentIsLocked() const;
    /// Writes the bulky content at the stream's position; the base has none and answers false.
    virtual bool ContentWriteTo(KZelStream& stream) const;
    /// Reads back what ContentWriteTo wrote; the base answers false.
    virtual bool ContentReadFrom(const KZelStream& stream);
    /// Releases offloadable content; the base has none.
    virtual void ContentClear() {}
    /// The document's peripheral; null without a document.
    virtual KZelPeripheral* GetPeripheral();

    // Copy, clone and comparison.
    /// Names and property values of an object of exactly this class; anything else is
    /// ignored.
    virtual KZelObject& Copy(const KZelObject& other);
    /// A new object of this class in container: a copy, or a reference that reads this
    /// object's values until it writes its own. Null for another type or when the manager
    /// cannot make the object.
    virtual KZelObject* Clone(ECloneType type, KZelObject* container = nullptr) const;
    /// Same class, same number of properties, and equal values (references aside).
    bool operator==(const KZelObject& other) const;
    bool operator!=(const KZelObject& other) const { return !(*this == other); }
    virtual bool Compare(KZelObject* other, eZelCompare compare) { return false; }

    // Services.
    /// The manager's translation of id; without a manager defaultText, or id when that is null.
    virtual const char* Localize(const char* id, const char* defaultText = nullptr) const;
    /// Handed to the manager's message emitter; destroyed without a manager.
    void EmitMessage(KZelMessage* message) const;
    /// The file sub-type name of the runtime class.
    virtual const char* GetTypeName() const;
    virtual KStringList GetTypeFlags() const { return KStringList(); }
    /// Forgets the root property's connections without telling the far ends.
    void WipeAllConnections();

    // Properties.
    KZelProperty& GetRootProperty() { return mRootProperty; }
    const KZelProperty& GetRootProperty() const { return mRootProperty; }
    const KZelPropertyHandle& GetPropertyHandle() const { return mRootProperty.GetPropertyHandle(); }
    KZelProperty FindProperty(const char* name, bool caseSensitive = true) const;
    KZelProperty FindProperty(const char* name, const KZelDataType& type, bool caseSensitive = true) const;
    KZelProperty FindPropertyHierarchical(const char* path, bool caseSensitive = true) const;
    KZelProperty FindPropertyHierarchical(const char* path, const KZelDataType& type,
                                          bool caseSensitive = true) const;
    /// Every property below the root, children included; an invalid property ends the walk.
    KZelProperty GetFirstProperty() const;
    KZelProperty GetNextProperty(const KZelProperty& property) const;

    // References: an object whose root page is an instance of another object's.
    bool IsAReferenceTo() const;
    KZelObject* GetReferenceTo() const;
    bool IsReferencedBy() const;
    int GetReferencedByCount() const;
    KZelObject* GetReferencedBy(int index) const;

    // Documents, scenes and libraries: the first destination object of that class.
    KZelDocument* GetDocument() const;
    KZelScene* GetScene() const;
    KZelLibrary* GetParentLibrary() const;
    /// The outermost document above this object (the object itself when it is a document in
    /// none); null without any. Where documents hold each other in a circle, the last one
    /// met before the walk comes round again.
    KZelDocument* GetRootDocument() const;
    /// Joins the document and carries it down to owned objects that have none; an object
    /// moves to another document only after SetDocument(null).
    virtual void SetDocument(KZelDocument* document);

    // Implementations: destination objects of the implementation class.
    bool AddImplementation(KZelImplementation* implementation);
    /// Forgets it as default first.
    bool RemoveImplementation(KZelImplementation* implementation);
    /// False, with nothing changed, for an object that is not one of the implementations.
    bool SetDefaultImplementation(KZelImplementation* implementation);
    KZelImplementation* GetDefaultImplementation() const;
    bool HasDefaultImplementation() const { return GetDefaultImplementation() != nullptr; }
    /// Among those the filter matches; a null filter matches all.
    int GetImplementationCount(const KZelImplementationFilter* filter = nullptr) const;
    KZelImplementation* GetImplementation(int index, const KZelImplementationFilter* filter = nullptr) const;

    /// The value of the property "Url"; "" without one.
    virtual KString GetUrl() const;
    /// Writes the property "Url", with the owner's notifications; false without one.
    virtual bool SetUrl(char* url);

    // Connections of the root property.
    bool ConnectSrcObject(KZelObject* object, kZelConnectionType type = eZelConnectionNone);
    bool IsConnectedSrcObject(const KZelObject* object) const;
    bool DisconnectSrcObject(KZelObject* object);
    bool ConnectDstObject(KZelObject* object, kZelConnectionType type = eZelConnectionNone);
    bool IsConnectedDstObject(const KZelObject* object) const;
    bool DisconnectDstObject(KZelObject* object);

    bool ConnectSrcProperty(const KZelProperty& property);
    bool IsConnectedSrcProperty(const KZelProperty& property) const;
    bool DisconnectSrcProperty(const KZelProperty& property);
    bool ConnectDstProperty(const KZelProperty& property);
    bool IsConnectedDstProperty(const KZelProperty& property) const;
    bool DisconnectDstProperty(const KZelProperty& property);
    int GetSrcPropertyCount() const;
    KZelProperty GetSrcProperty(int index = 0) const;
    KZelProperty FindSrcProperty(const char* name, int startIndex = 0) const;
    int GetDstPropertyCount() const;
    KZelProperty GetDstProperty(int index = 0) const;
    KZelProperty FindDstProperty(const char* name, int startIndex = 0) const;

    int GetSrcObjectCount() const;
    int GetSrcObjectCount(const KZelCriteria& criteria) const;
    int GetSrcObjectCount(const kZelClassId& classId) const;
    int GetSrcObjectCount(const kZelClassId& classId, const KZelCriteria& criteria) const;
    KZelObject* GetSrcObject(int index = 0) const;
    KZelObject* GetSrcObject(const KZelCriteria& criteria, int index = 0) const;
    KZelObject* GetSrcObject(const kZelClassId& classId, int index = 0) const;
    KZelObject* GetSrcObject(const kZelClassId& classId, const KZelCriteria& criteria, int index = 0) const;
    KZelObject* FindSrcObject(const char* name, int startIndex = 0) const;
    KZelObject* FindSrcObject(const KZelCriteria& criteria, const char* name, int startIndex = 0) const;
    KZelObject* FindSrcObject(const kZelClassId& classId, const char* name, int startIndex = 0) const;
    KZelObject* FindSrcObject(const kZelClassId& classId, const KZelCriteria& criteria, const char* name,
                              int startIndex = 0) const;
    bool DisconnectAllSrcObject();
    bool DisconnectAllSrcObject(const KZelCriteria& criteria);
    bool DisconnectAllSrcObject(const kZelClassId& classId);
    bool DisconnectAllSrcObject(const kZelClassId& classId, const KZelCriteria& criteria);

    int GetDstObjectCount() const;
    int GetDstObjectCount(const KZelCriteria& criteria) const;
    int GetDstObjectCount(const kZelClassId& classId) const;
    int GetDstObjectCount(const kZelClassId& classId, const KZelCriteria& criteria) const;
    KZelObject* GetDstObject(int index = 0) const;
    KZelObject* GetDstObject(const KZelCriteria& criteria, int index = 0) const;
    KZelObject* GetDstObject(const kZelClassId& classId, int index = 0) const;
    KZelObject* GetDstObject(const kZelClassId& classId, const KZelCriteria& criteria, int index = 0) const;
    KZelObject* FindDstObject(const char* name, int startIndex = 0) const;
    KZelObject* FindDstObject(const KZelCriteria& criteria, const char* name, int startIndex = 0) const;
    KZelObject* FindDstObject(const kZelClassId& classId, const char* name, int startIndex = 0) const;
    KZelObject* FindDstObject(const kZelClassId& classId, const KZelCriteria& criteria, const char* name,
                              int startIndex = 0) const;
    bool DisconnectAllDstObject();
    bool DisconnectAllDstObject(const KZelCriteria& criteria);
    bool DisconnectAllDstObject(const kZelClassId& classId);
    bool DisconnectAllDstObject(const kZelClassId& classId, const KZelCriteria& criteria);

    // Notifications from the property core.
    /// Every connect and disconnect of one of this object's properties; false at an ask
    /// refuses it. The base refuses nothing, raises the update id before each change, and
    /// joins the document of what it is connected into.
    virtual bool ConnecNotify(const KZelConnectEvent& event);
    /// Every value read and write of one of this object's properties; false at a pre-set or
    /// pre-get refuses it. The base refuses nothing; after a write it raises the update id
    /// and emits KZelObjectPropertyChanged.
    virtual bool PropertyNotify(eZelPropertyNotify type, KZelProperty* property);

protected:
    KZelObject(KZelSdkManager& manager, const char* name);
    /// Releases what Destruct left (nothing, after a Destruct).
    ~KZelObject() override;

    /// Builds the root property as an instance of the class root (or of from's root page),
    /// then lets the class create its properties.
    virtual void Construct(const KZelObject* from);
    void Construct(const KZelPlug* from) override;
    /// Classes create their typed properties here; the base has none.
    virtual bool ConstructProperties(bool forceSet) { return false; }
    /// Destroys the source objects the manager lets go, drops every connection, the user
    /// data, the root page, the class root with the last instance, and the private record.
    void Destruct(bool recursive, bool dependents) override;
    KZelObject* AsObject() final { return this; }
    virtual int IncUpdateId(eZelUpdateIdType type = eZelUpdateIdObject);
    /// Another object of exactly this class.
    bool Copyable(const KZelObject& other) const;
    /// The last step of every class's creator: Construct(from) on the new object (null
    /// when it could not be allocated).
    static KZelPlug* FinishCreate(KZelObject* object, const KZelPlug* from);

private:
    friend class KZelSdkManager;

    KZelObject(const KZelObject&) = delete;
    KZelObject& operator=(const KZelObject&) = delete;

    void SetClassRootProperty(KZelProperty& property);
    /// What Destruct frees after the connections: user data, root page, class root with the
    /// last instance, private record.
    void Release();
    void CopyPropertiesFrom(const KZelProperty& destinationParent, const KZelProperty& sourceParent);
    void DestroySourceObjects(bool recursive, bool dependents);
    void SetDefaultImplementationSlot(KZelImplementation* implementation);
    /// The number of entries the object has in its manager's all-objects list.
    int GetRegistrationCount() const;
    void SetRegistrationCount(int count);
    /// The destination's document when it is an object's root: the object itself when it is a
    /// document, else its document.
    static KZelDocument* DocumentOfRoot(const KZelProperty* property);

    KZelProperty mRootProperty;
    KZelObjectData* mData;
};

} // namespace zelsdk_2012_0

#endif
