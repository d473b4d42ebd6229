#ifndef ZEL_OBJECT_KZELPROPERTYPAGE_H
#define ZEL_OBJECT_KZELPROPERTYPAGE_H

#include "core/karraytemplate.h"
#include "core/kredblacktree.h"
#include "object/kzelpropertyentry.h"
#include "object/kzelpropertyentrytable.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace zelsdk_2012_0 {

/// The property table of one thing that has properties: an object, the class default of an
/// object class, or a data type. Properties form a tree under the root (id 0); each id maps
/// to an entry of shared items. A page made as an instance of another holds only what it
/// overrides and reads everything else from its instance-of chain; a page and all its
/// instances draw their ids from one counter. No locking, but for the names a page shares
/// with its instances: a page family is otherwise used from one thread at a time.
class KZelPropertyPage
{
public:
    typedef ZelPropertyFlags::eZelPropertyFlags eZelPropertyFlags;

    // Creation (each null when memory runs out).
    /// An instance of instanceOf; for null, an independent page whose root is "" of no type.
    static KZelPropertyPage* Create(KZelPropertyPage* instanceOf);
    static KZelPropertyPage* Create(const char* name, EZelType type);
    /// Root typed by the type page, with copies of its children; null for a null type page.
    static KZelPropertyPage* Create(const char* name, KZelPropertyPage* typeInfo);
    /// Instances become independent pages that keep what they saw; then the page is freed.
    void Destroy();

    bool Is(const KZelPropertyPage* other) const { return this == other; }
    void SetDataPtr(void* data);
    void* GetDataPtr() const { return mDataPtr; }
    /// Starts fetching the line that GetDataPtr reads, without waiting for it.
    void PrefetchDataPtr() const { __builtin_prefetch(&mDataPtr); }
    KZelPropertyPage* GetInstanceOf() const { return mInstanceOf; }
    const KArrayTemplate<KZelPropertyPage*>& GetInstances() const { return mInstances; }

    // Entries and the instance-of chain.
    /// This page's entry for id, else the chain's; page receives the page that holds it.
    KZelPropertyEntry* GetPropertyEntry(int id, KZelPropertyPage** page = nullptr) const;
    /// One more than the largest id of this page or its chain: a bound, not a count.
    int GetPropertyEntryCount() const;
    /// The smallest id above id (-1 counts as 0) in this page or its chain, or -1. For an
    /// id held by both, the entry is the chain's.
    int GetMinimumPropertyIdAndEntry(int id, KZelPropertyEntry** entry = nullptr) const;
    /// As above; when there is none, id + 1 with useNext (-1 counting as 0), else -1.
    int GetMinimumPropertyId(int id, bool useNext = true) const;
    /// The item that applies to id: the first non-null one along the chain.
    template <typename T>
    T* FindPropertyItem(int id, KZelPropertyPage** page = nullptr) const;

    // The property tree (ids of this page and its chain).
    int GetParent(int id) const;
    bool IsChildOf(int id, int parentId) const;
    /// Always true for an ancestor of 0 or less.
    bool IsDescendentOf(int id, int ancestorId) const;
    int GetChild(int id) const;
    int GetSibling(int id) const;
    int GetFirstDescendent(int id) const;
    int GetNextDescendent(int ancestorId, int currentId) const;
    /// The connect items, of id 0 and its descendents in id order, that are this page's own
    /// and hold a connection: every other property of the page has none.
    KArrayTemplate<KZelPropertyConnect*> GetConnectedItems() const;
    /// The same items in the same order, each handed to visit with the context: no array is
    /// made for a walk done once.
    void VisitConnectedItems(void (*visit)(KZelPropertyConnect* item, void* context), void* context) const;
    /// Properties never move.
    bool Reparent(int, int) { return false; }

    // Adding properties under an existing parent; the new id, or -1 when the parent does
    // not exist, the name cannot be interned or memory runs out. A property typed by a type
    // page gets copies of the type page's children.
    int Add(int parentId, const char* name, EZelType type);
    int Add(int parentId, const char* name, KZelPropertyPage* typeInfo);

    // Search by name among the children of a parent; -1 when none matches.
    int FastFind(int parentId, const char* name, KZelPropertyPage* typeInfo, bool caseSensitive) const;
    /// Along a path whose parts are separated by any of separators; only the last part is
    /// checked against typeInfo.
    int Find(int parentId, const char* path, KZelPropertyPage* typeInfo, bool caseSensitive,
             const char* separators) const;
    /// While open, case-sensitive name searches are answered from a name cache, filled by
    /// the first search. Scopes do not nest: the first End closes.
    void BeginCreateOrFindProperty();
    void EndCreateOrFindProperty();
    /// Moves on whenever a property is added to or removed from the family.
    unsigned int GetFamilyRevision() const;

    // What a property is. The info may be shared by the whole family: a label, user data,
    // tag, limit or enum string set through one page is seen by all of them.
    const char* GetName(int id) const;
    const char* GetLabel(int id) const;
    bool SetLabel(int id, const char* label);
    void* GetUserData(int id) const;
    bool SetUserData(int id, const void* data);
    int GetUserTag(int id) const;
    bool SetUserTag(int id, int tag);
    EZelType GetType(int id) const;
    KZelPropertyPage* GetTypeInfo(int id) const;
    int AddEnumValue(int id, const char* text);
    void InsertEnumValue(int id, int index, const char* text);
    int GetEnumCount(int id) const;
    void SetEnumValue(int id, int index, const char* text);
    void RemoveEnumValue(int id, int index);
    /// "" without an info; null for a type that is not eZelTypeEnum or an index outside.
    const char* GetEnumValue(int id, int index) const;
    bool HasMinMax(int id, KZelPropertyInfo::eValueIndex index) const;
    bool GetMinMax(int id, KZelPropertyInfo::eValueIndex index, void* value, EZelType valueType) const;
    bool SetMinMax(int id, KZelPropertyInfo::eValueIndex index, const void* value, EZelType valueType);

    // Overriding and inheriting.
    /// eZelLocal: this page's entry for id, made (with every item inherited) when only the
    /// chain holds one; null when id exists nowhere. Other states remove this page's entry.
    KZelPropertyEntry* ChangePropertyEntryState(int id, KZelInheritType state);
    /// eZelLocal: this page's own item, copied from the chain when needed (null when there
    /// is none). Other states give this page's item back (eZelInherited only when the chain
    /// holds one) and answer null.
    template <typename T>
    T* ChangePropertyItemState(int id, KZelInheritType state);

    // Values.
    bool Get(int id, void* value, EZelType valueType) const;
    /// The value of the farthest page of the chain that holds one.
    bool GetDefaultValue(int id, void* value, EZelType valueType) const;
    /// With checkReferences, a value taken from a page that itself overrides an older one
    /// counts as local.
    KZelInheritType GetValueInherit(int id, bool checkReferences) const;
    /// True when the value now is in the state asked; eZelDropLocal is refused.
    bool SetValueInherit(int id, KZelInheritType state);
    /// Converts and stores the value, copying an inherited value first. With checkEquality,
    /// a value equal to the inherited one (compared in the caller's type) is not stored:
    /// false when it already was inherited, true when this page's own value goes back to
    /// inheritance. False, with nothing changed, when the value does not convert.
    bool Set(int id, const void* value, EZelType valueType, bool checkEquality);

    // Flags.
    /// The flags of the chain, overridden by each page's masked ones.
    eZelPropertyFlags GetFlags(int id) const;
    /// With checkReferences, a flag set on two pages of the chain counts as local.
    KZelInheritType GetFlagsInheritType(eZelPropertyFlags flags, bool checkReferences, int id) const;
    /// Sets the flags on this page. With checkReferences a flag that already has the value
    /// in the chain is not set here, and one set back to the chain's value is given back.
    bool ModifyFlags(int id, eZelPropertyFlags flags, bool value, bool checkReferences);
    /// eZelLocal: the flags become this page's own, with the chain's values; eZelInherited:
    /// they are given back.
    bool SetFlagsInheritType(KZelInheritType state, eZelPropertyFlags flags, int id);

    /// Moves this page's own infos, values and flags up to its instance-of page, which then
    /// holds them for all its instances.
    void PushPropertiesToParentInstance();

    // Connections, kept per page: a connect item found only in the chain is not used.
    bool ConnectSrc(int id, KZelPropertyPage* srcPage, int srcId, kZelConnectionType type);
    bool ConnectDst(int id, KZelPropertyPage* dstPage, int dstId, kZelConnectionType type);
    bool DisconnectSrc(int id, KZelPropertyPage* srcPage, int srcId);
    bool DisconnectDst(int id, KZelPropertyPage* dstPage, int dstId);
    /// The source at index from moves to index to, the others keeping their order; false,
    /// nothing moved, for an index outside the sources.
    bool MoveSrc(int id, int from, int to);
    /// The same for the destinations.
    bool MoveDst(int id, int from, int to);
    bool IsConnectedSrc(int id, KZelPropertyPage* srcPage, int srcId) const;
    bool IsConnectedDst(int id, KZelPropertyPage* dstPage, int dstId) const;
    int GetSrcCount(int id, KZelConnectionPointFilter* filter) const;
    int GetDstCount(int id, KZelConnectionPointFilter* filter) const;
    /// False, outputs untouched, when there is no such connection.
    bool GetSrc(int id, int index, KZelConnectionPointFilter* filter, KZelPropertyPage** page, int* srcId) const;
    bool GetDst(int id, int index, KZelConnectionPointFilter* filter, KZelPropertyPage** page, int* dstId) const;
    /// Drops the filtered views of the connect item that applies, own or inherited.
    void ClearConnectCache(int id);
    /// Forgets this page's own connections of id, without telling the far ends.
    void WipeAllConnections(int id);

    /// Removes this page's own entry for id (children stay); false when this page holds none.
    bool RemoveProperty(int id);

    // Class defaults. Their pages and infos are shared by every object of their class, in
    // every manager: whoever keeps one alive between uses can tell whether it is still as
    // it was built.
    /// The page, built, becomes a class default, and so do the infos it holds now or later.
    void ShareAsClassDefault();
    bool IsClassDefault() const { return mClassDefault; }
    /// Something the class default holds changed: an info it shares (label, user data and
    /// tag, limits, enum strings), its own entries, values and flags, the properties it
    /// holds, its connections. Changes through an object to its own items, and building a
    /// class default, are none. Nothing for a page that is no class default.
    void ClassDefaultChanged() const
    {
        if (mClassDefault) {
            mChangeCount.fetch_add(1, std::memory_order_relaxed);
            mClassDefaultChanged.store(true, std::memory_order_relaxed);
            ReviseClassDefaults();
        }
    }
    /// Whether the class default changed since it was built.
    bool HasClassDefaultChanged() const { return mClassDefaultChanged.load(std::memory_order_relaxed); }

    // Change counts, for whoever keeps what it made of a page and would not make it again.
    /// Moves on with every call that may change this page: its entries, items and flags, the
    /// infos reached through it, its properties and connections, an instance made of it or
    /// gone (a class default's own instances aside), and for a class default every change
    /// ClassDefaultChanged names. A connection its far end forgets as it goes moves nothing.
    unsigned int GetChangeCount() const { return mChangeCount.load(std::memory_order_relaxed); }
    /// Said by a writer that changes an item of this page in place.
    void NoteChange() const;
    /// Moves on whenever any class default changes. Process-wide.
    static unsigned int GetClassDefaultRevision();

private:
    typedef KZelPropertyEntryTable KZelPropertyEntryMap;

    struct NameKey
    {
        int mParentId;
        const char* mName; // the interned name's text
    };
    struct NameKeyCompare
    {
        int operator()(const NameKey& left, const NameKey& right) const;
    };
    typedef KMap<NameKey, int, NameKeyCompare> KZelPropertyNameCache;
    struct NameRecord
    {
        NameKey mKey;
        int mId;
    };
    /// Sorted by key, then id: the first record of a key holds its smallest id.
    typedef std::vector<NameRecord> NameIndex;

    explicit KZelPropertyPage(KZelPropertyPage* instanceOf);
    ~KZelPropertyPage();
    KZelPropertyPage(const KZelPropertyPage&) = delete;
    KZelPropertyPage& operator=(const KZelPropertyPage&) = delete;

    static KZelPropertyPage* New(KZelPropertyPage* instanceOf);
    /// An independent page whose root has the info and a value of the info's type.
    static KZelPropertyPage* NewRoot(KZelPropertyInfo* info);

    struct TypeExpansion;
    int AddItems(int parentId, KZelPropertyInfo* info, KZelPropertyValue* value, KZelPropertyConnect* connect,
                 bool copyTypeChildren, const TypeExpansion* expanding = nullptr);
    void CopyTypeChildren(int id, KZelPropertyPage* typeInfo, const TypeExpansion* expanding);
    KZelPropertyEntry* InsertEntry(int id, int parentId);
    void EraseEntry(int id);
    bool Owns(int id) const { return mEntryMap.Find(id) != nullptr; }
    KZelPropertyInfo* FindInfo(int id) const { return FindPropertyItem<KZelPropertyInfo>(id); }

    void DetachInstance(KZelPropertyPage* instance);
    void FillNameCache() const;
    /// The names of this page and its chain.
    std::shared_ptr<const NameIndex> BuildNameIndex() const;
    /// Answers from the instance-of page's shared names plus this page's own extra properties;
    /// false, nothing filled, when this page or its chain does not allow it.
    bool FillFromInstanceOf() const;
    /// The names of this page, which has no instance-of page, for all its instances: built
    /// once for every change of the page's own properties.
    std::shared_ptr<const NameIndex> GetSharedNameIndex() const;
    void ReleaseNameCache() const;
    bool IsNameCacheCurrent() const;
    void CacheName(int parentId, const KZelPropertyInfo* info, int id) const;
    /// The smallest id cached for the name under the parent, or -1.
    int FindCachedName(int parentId, const char* name) const;
    /// Marks a property added or removed in the family; cachedHere when this page's cache
    /// already holds the change.
    void ReviseFamily(bool cachedHere);
    int ScanChildren(int parentId, const char* name, KZelPropertyPage* typeInfo, bool caseSensitive) const;
    bool HasName(const KZelPropertyInfo* info, const char* name, bool caseSensitive) const;

    KZelPropertyFlags* FindFlags(int id, KZelPropertyPage** page = nullptr) const;
    /// This page's own flags word of id, masks and values; 0 without one.
    uint32_t OwnFlagsWord(int id) const;
    static void ReviseClassDefaults();
    bool ModifyOwnFlags(int id, eZelPropertyFlags flags, bool value, bool checkReferences);
    bool SetOwnFlagsInheritType(KZelInheritType state, eZelPropertyFlags flags, int id);
    KZelPropertyConnect* FindOwnConnect(int id) const;
    KZelPropertyConnect* MakeOwnConnect(int id);

    KZelPropertyEntryMap mEntryMap;
    KZelPropertyPage* mInstanceOf;
    int mInstanceSlot; // this page's place among its instance-of page's instances
    KArrayTemplate<KZelPropertyPage*> mInstances;
    void* mDataPtr;
    int mCreateOrFindScope;
    // A property added or removed anywhere in the family makes the cache stale; it is
    // refilled on the next search. The names sit in one sorted array, which the instances of
    // a class page share with it as long as they add nothing but their own extra properties:
    // those, and a name added while the cache is open, go to the map.
    mutable std::shared_ptr<const NameIndex> mNameIndex;
    mutable KZelPropertyNameCache mNameCache;
    mutable std::shared_ptr<const NameIndex> mSharedNameIndex; // guarded by the shared names' lock
    mutable unsigned int mSharedNameIndexRevision;
    // Moves on whenever a property is added to or removed from this page itself; read by
    // the instances, which may live on other threads.
    std::atomic<unsigned int> mOwnRevision;
    KZelPropertyIdGenerator* mIdGenerator;
    mutable unsigned int mNameCacheRevision; // the family revision the cache was filled at
    mutable bool mNameCacheComplete;         // false when a name could not be stored
    bool mClassDefault;
    // Changes may come through the objects of any thread.
    mutable std::atomic<bool> mClassDefaultChanged;
    mutable std::atomic<unsigned int> mChangeCount;
};

inline KZelPropertyEntry* KZelPropertyPage::GetPropertyEntry(int id, KZelPropertyPage** page) const
{
    for (const KZelPropertyPage* from = this; from; from = from->mInstanceOf) {
        if (const KZelPropertyEntryMap::RecordType* record = from->mEntryMap.Find(id)) {
            if (page)
                *page = const_cast<KZelPropertyPage*>(from);
            return record->GetValue();
        }
    }
    if (page)
        *page = nullptr;
    return nullptr;
}

template <typename T>
T* KZelPropertyPage::FindPropertyItem(int id, KZelPropertyPage** page) const
{
    // One search of each page's table: an entry without the item sends the search on.
    for (const KZelPropertyPage* from = this; from; from = from->mInstanceOf) {
        const KZelPropertyEntryMap::RecordType* record = from->mEntryMap.Find(id);
        if (!record)
            continue;
        if (T* item = record->GetValue()->Get(static_cast<T*>(nullptr))) {
            if (page)
                *page = const_cast<KZelPropertyPage*>(from);
            return item;
        }
    }
    if (page)
        *page = nullptr;
    return nullptr;
}

template <>
KZelPropertyFlags* KZelPropertyPage::ChangePropertyItemState<KZelPropertyFlags>(int id, KZelInheritType state);

} // namespace zelsdk_2012_0

#endif
