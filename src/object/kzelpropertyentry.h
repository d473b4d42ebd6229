#ifndef ZEL_OBJECT_KZELPROPERTYENTRY_H
#define ZEL_OBJECT_KZELPROPERTYENTRY_H

#include "core/kzelstringsymbol.h"
#include "object/kzelconnectionpoint.h"
#include "object/zeltypes.h"

#include <atomic>
#include <cstdint>

namespace zelsdk_2012_0 {

class KStringList;
class KZelPropertyPage;

/// Where an item or a flag of a property comes from.
enum KZelInheritType
{
    eZelLocal = 0,     ///< the page holds its own
    eZelInherited = 1, ///< read from the instance-of chain
    eZelDropLocal = 2  ///< drop the page's own even when the chain holds none
};

struct ZelPropertyFlags
{
    /// The property flags, one bit each. Their meaning belongs to the users of properties;
    /// the storage treats them alike.
    enum eZelPropertyFlags
    {
        eZelNoFlag = 0,
        eZelAnimatable = 0x0001,
        eZelUser = 0x0002,
        eZelAnimated = 0x0008,
        eZelNotSavable = 0x0020,
        eZelHidden = 0x0040,
        eZelUIDisabled = 0x0080,
        eZelUIGroup = 0x0100,
        eZelUIBoolGroup = 0x0200,
        eZelUIExpanded = 0x0400,
        eZelUIPanel = 0x1000,
        eZelUIHidden = 0x4000,
        eZelPropertyFlagsAll = 0x7FFF
    };
};

inline ZelPropertyFlags::eZelPropertyFlags operator|(ZelPropertyFlags::eZelPropertyFlags left,
                                                      ZelPropertyFlags::eZelPropertyFlags right)
{
    return static_cast<ZelPropertyFlags::eZelPropertyFlags>(static_cast<int>(left) | static_cast<int>(right));
}

/// One property's flags on one page: the values in bits 0 to 14, and in bits 16 to 30 the
/// mask of the flags this page sets itself (the others come from the instance-of chain).
class KZelPropertyFlags
{
public:
    typedef ZelPropertyFlags::eZelPropertyFlags eZelPropertyFlags;

    KZelPropertyFlags() : mFlagData(0) {}
    /// The given flags set here, to true.
    explicit KZelPropertyFlags(eZelPropertyFlags flags)
        : mFlagData((static_cast<uint32_t>(flags) << 16) | static_cast<uint32_t>(flags))
    {
    }

    /// Another page sets nothing of its own.
    KZelPropertyFlags Clone(KZelPropertyPage*) const { return KZelPropertyFlags(); }

    bool SetMask(eZelPropertyFlags flags);
    bool UnsetMask(eZelPropertyFlags flags);
    eZelPropertyFlags GetMask() const { return static_cast<eZelPropertyFlags>(mFlagData >> 16); }
    eZelPropertyFlags GetFlags() const { return static_cast<eZelPropertyFlags>(mFlagData & 0xFFFFu); }

    /// Sets the flags here, all to value.
    bool ModifyFlags(eZelPropertyFlags flags, bool value);
    /// The values become values | (old values outside flags); the flags are set here.
    bool SetFlags(eZelPropertyFlags flags, eZelPropertyFlags values);
    /// Inherited values where this page sets nothing, this page's values elsewhere.
    eZelPropertyFlags GetMergedFlags(eZelPropertyFlags inherited) const;
    KZelInheritType GetFlagsInheritType(eZelPropertyFlags flags) const;
    /// Whether the two words' values agree on every one of flags (masks are not compared).
    bool Equal(const KZelPropertyFlags& other, eZelPropertyFlags flags) const;

private:
    uint32_t mFlagData;
};

/// What a property is: name, label, type, limits, enum strings and user data. Shared by the
/// entries of any number of pages and counted by hand; created with no reference, destroyed
/// when the last one is released.
class KZelPropertyInfo
{
public:
    enum eValueIndex
    {
        eZelIndexMin = 0,
        eZelIndexSoftMin = 1,
        eZelIndexMax = 2,
        eZelIndexSoftMax = 3,
        eZelIndexCount = 4
    };

    /// Null when memory runs out or the name cannot be interned (no string symbol map).
    static KZelPropertyInfo* Create(const char* name, KZelPropertyPage* typePage);
    static KZelPropertyInfo* Create(const char* name, EZelType type);
    static KZelPropertyInfo* Create(const KZelStringSymbol& name, KZelPropertyPage* typePage);

    void Destroy();
    void IncRef() { ++mRefCount; }
    void DecRef();
    int GetRef() const { return mRefCount; }

    /// A new info of the same name and type; nothing else is copied.
    KZelPropertyInfo* Clone(KZelPropertyPage* page) const;

    KZelStringSymbol GetName() const { return mName; }
    /// The root type of the type page, followed through further type pages; without one,
    /// the stored type.
    EZelType GetType() const;
    KZelPropertyPage* GetTypeInfo() const { return mTypeInfo; }

    /// Never null.
    const char* GetLabel() const;
    void SetLabel(const char* label);
    int GetUserTag() const { return mUserTag; }
    void SetUserTag(int tag);
    void* GetUserData() const { return mUserData; }
    void SetUserData(void* data);

    /// From now on the info is the class default's on page (null: no longer): every change
    /// to it is a change of that class default (KZelPropertyPage::ClassDefaultChanged).
    void ShareAsClassDefault(KZelPropertyPage* page) { mClassDefault = page; }
    KZelPropertyPage* GetClassDefault() const { return mClassDefault; }

    // Limits hold one value of the property's type each, converted on every get and set.
    bool HasMinMax(eValueIndex index) const;
    bool GetMinMax(eValueIndex index, void* value, EZelType valueType) const;
    /// False, with the limit as it was, when the value does not convert.
    bool SetMinMax(eValueIndex index, const void* value, EZelType valueType);

    // Enum strings, for enum properties only (GetEnumCount answers for any type).
    /// The new index; -1 for a text already listed (case-sensitive), a type that is not
    /// eZelTypeEnum, or when memory runs out.
    int AddEnumValue(const char* text);
    void InsertEnumValue(int index, const char* text);
    int GetEnumCount() const;
    void SetEnumValue(int index, const char* text);
    void RemoveEnumValue(int index);
    /// Null outside the list or for a type that is not eZelTypeEnum.
    const char* GetEnumValue(int index) const;

private:
    KZelPropertyInfo(const KZelStringSymbol& name, EZelType type, KZelPropertyPage* typePage);
    ~KZelPropertyInfo();
    KZelPropertyInfo(const KZelPropertyInfo&) = delete;
    KZelPropertyInfo& operator=(const KZelPropertyInfo&) = delete;

    static KZelPropertyInfo* New(const KZelStringSymbol& name, EZelType type, KZelPropertyPage* typePage);
    bool IsEnum() const { return GetType() == eZelTypeEnum; }
    KStringList* GetOrCreateEnumList();
    bool SetExistingLimit(void* limit, const void* value, EZelType valueType);
    void Changed() const;

    int mRefCount;
    KZelStringSymbol mName;
    KZelStringSymbol mLabel;
    EZelType mType;
    KZelPropertyPage* mTypeInfo;
    int mUserTag;
    void* mMinMaxValue[eZelIndexCount];
    void* mUserData;
    KStringList* mEnumList;
    EZelType mMinMaxType; // the type the limit values were made with
    KZelPropertyPage* mClassDefault;
};

/// A property's current value: one value of a fixed type. Shared and counted as the info is.
class KZelPropertyValue
{
public:
    /// A value of the type, converted from data when data is given (a reference value is
    /// never copied). Null for a type outside the 24 or when memory runs out.
    static KZelPropertyValue* Create(const void* data, EZelType type);

    void Destroy();
    void IncRef() { ++mRefCount; }
    void DecRef();
    int GetRef() const { return mRefCount; }

    /// An equal, separate copy.
    KZelPropertyValue* Clone(KZelPropertyPage* page) const { return Create(mData, mType); }

    EZelType GetType() const { return mType; }
    /// Null for a type without storage.
    const void* GetData() const { return mData; }
    bool Get(void* value, EZelType valueType) const;
    bool Set(const void* value, EZelType valueType);

private:
    explicit KZelPropertyValue(EZelType type) : mRefCount(0), mType(type), mData(nullptr) {}
    ~KZelPropertyValue();
    KZelPropertyValue(const KZelPropertyValue&) = delete;
    KZelPropertyValue& operator=(const KZelPropertyValue&) = delete;

    int mRefCount;
    EZelType mType;
    void* mData;
};

/// A property's connection point on one page. The point's data is the item itself, so a
/// point found in any connection list leads back to its page and property id. Shared and
/// counted as the info is.
class KZelPropertyConnect
{
public:
    /// Null when memory runs out.
    static KZelPropertyConnect* Create(KZelPropertyPage* page, int propertyId);
    /// The record whose point this is; null for a point that belongs to something else (any
    /// holder may embed a point and connect it to a property).
    static KZelPropertyConnect* FromPoint(KZelConnectionPoint* point);
    /// Starts fetching, without waiting, one link of what a filter reads about a listed point:
    /// step 0 the point, then its record, its page, the page's object and the object's record,
    /// each step only once the one before it has had time to arrive.
    static constexpr int kPrefetchSteps = 5;
    static void Prefetch(KZelConnectionPoint* point, int step);

    /// In wipe mode (KZelPlug) the connections are forgotten; otherwise every far end is
    /// disconnected.
    void Destroy();
    void IncRef() { ++mRefCount; }
    void DecRef();
    int GetRef() const { return mRefCount; }

    /// A new, unconnected item of the same property id for page.
    KZelPropertyConnect* Clone(KZelPropertyPage* page) const { return Create(page, mPropertyId); }

    KZelPropertyPage* GetPage() const { return mPage; }
    int GetPropertyId() const { return mPropertyId; }
    KZelConnectionPoint& GetConnectionPoint() { return mConnectionPoint; }

    bool ConnectSrc(KZelPropertyConnect* other, kZelConnectionType type);
    bool ConnectDst(KZelPropertyConnect* other, kZelConnectionType type);
    bool DisconnectSrc(KZelPropertyConnect* other);
    bool DisconnectDst(KZelPropertyConnect* other);
    bool IsConnectedSrc(KZelPropertyConnect* other) const;
    bool IsConnectedDst(KZelPropertyConnect* other) const;

    /// Counts and items of the point's lists, or of its view for filter. Null for an index
    /// outside the list and for a listed point that is not a property's.
    int GetSrcCount(KZelConnectionPointFilter* filter);
    int GetDstCount(KZelConnectionPointFilter* filter);
    KZelPropertyConnect* GetSrc(KZelConnectionPointFilter* filter, int index);
    KZelPropertyConnect* GetDst(KZelConnectionPointFilter* filter, int index);

    /// Drops the filtered views (rebuilt on the next filtered query).
    void ClearConnectCache();
    /// Forgets every connection without telling the far ends.
    void WipeAllConnections();

private:
    /// The point of a property record, so that lists can tell it from other points.
    class KPoint final : public KZelConnectionPoint
    {
    public:
        explicit KPoint(KZelPropertyConnect* record) : KZelConnectionPoint(record) {}
    };

    KZelPropertyConnect(KZelPropertyPage* page, int propertyId);
    ~KZelPropertyConnect() = default;
    KZelPropertyConnect(const KZelPropertyConnect&) = delete;
    KZelPropertyConnect& operator=(const KZelPropertyConnect&) = delete;

    // Ahead of the point, so that a walk that meets the point finds its page on its line.
    KZelPropertyPage* mPage;
    int mPropertyId;
    int mRefCount;
    KPoint mConnectionPoint;
};

/// Calls visit with each source of point in order, each link of the chain from a source to
/// its object's class started a few sources ahead: a long list, such as a scene's members,
/// would otherwise wait on memory at every source. visit must leave the list as it is.
template <typename Visit>
void VisitSourcesAhead(const KZelConnectionPoint& point, Visit&& visit)
{
    constexpr int kSteps = KZelPropertyConnect::kPrefetchSteps;
    constexpr int kDistance = 4;
    const int count = point.GetSrcCount();
    for (int i = 0; i < count; ++i) {
        for (int step = 0; step < kSteps; ++step) {
            const int ahead = i + (kSteps - step) * kDistance;
            if (ahead < count)
                KZelPropertyConnect::Prefetch(point.GetSrc(ahead), step);
        }
        visit(point.GetSrc(i));
    }
}

/// One property id on one page: its items (a null item is read from the instance-of
/// chain), its parent id and its flags. Made and destroyed by its page's entry table, which
/// keeps it in place while it lives; holds one reference on each item.
class KZelPropertyEntry
{
public:
    KZelPropertyInfo* Get(const KZelPropertyInfo*) const { return mInfo; }
    KZelPropertyValue* Get(const KZelPropertyValue*) const { return mValue; }
    KZelPropertyConnect* Get(const KZelPropertyConnect*) const { return mConnect; }
    KZelPropertyFlags* Get(const KZelPropertyFlags*) { return &mFlags; }
    int GetParentId() const { return mParentId; }

    // The new item gains a reference before the old one loses its own, so storing the item
    // already held is safe.
    void Set(KZelPropertyInfo* info);
    void Set(KZelPropertyValue* value);
    void Set(KZelPropertyConnect* connect);
    void Set(const KZelPropertyFlags* flags) { mFlags = flags ? *flags : KZelPropertyFlags(); }
    void Set(KZelPropertyFlags flags) { mFlags = flags; }

    /// No item and no flag set here (flag values without a mask do not count).
    bool IsEmpty() const;

private:
    friend class KZelPropertyEntryTable;
    /// Flags word 0.
    KZelPropertyEntry(int parentId, KZelPropertyInfo* info, KZelPropertyValue* value, KZelPropertyConnect* connect);
    /// Releases the info, the value and the connect.
    ~KZelPropertyEntry();
    KZelPropertyEntry(const KZelPropertyEntry&) = delete;
    KZelPropertyEntry& operator=(const KZelPropertyEntry&) = delete;

    KZelPropertyInfo* mInfo;
    KZelPropertyValue* mValue;
    KZelPropertyConnect* mConnect;
    int mParentId;
    KZelPropertyFlags mFlags;
};

/// The id counter of a page and all its instances, so that an id names the same property
/// throughout the family. Also counts the changes that add or remove a property anywhere
/// in the family, so a page can tell when its name cache is stale.
class KZelPropertyIdGenerator
{
public:
    /// A counter holding one reference; null when memory runs out.
    static KZelPropertyIdGenerator* Create();

    int GetNextId() const { return mNextId.load(std::memory_order_relaxed); }
    int GetNextIdAndInc() { return mNextId.fetch_add(1, std::memory_order_relaxed); }
    void IncRef() { mRefCount.fetch_add(1, std::memory_order_relaxed); }
    /// Frees the generator with its last reference.
    void DecRef();

    unsigned int GetRevision() const { return mRevision.load(std::memory_order_relaxed); }
    void Revise() { mRevision.fetch_add(1, std::memory_order_relaxed); }

private:
    KZelPropertyIdGenerator() : mRefCount(0), mNextId(0), mRevision(0) {}

    // A class default's family spans the objects of every manager, so its pages may add
    // properties and come and go on several threads at once.
    std::atomic<int> mRefCount;
    std::atomic<int> mNextId;
    std::atomic<unsigned int> mRevision;
};

} // namespace zelsdk_2012_0

#endif
