#ifndef ZEL_OBJECT_KZELPROPERTYHANDLE_H
#define ZEL_OBJECT_KZELPROPERTYHANDLE_H

#include "object/kzelpropertypage.h"

namespace zelsdk_2012_0 {

/// A plain (page, id) value through which one property is reached; it owns nothing. Id -1
/// is no property and id 0 a page's root. Results naming another property are handles on
/// the same page; every operation on a handle without page answers a neutral value.
class KZelPropertyHandle
{
public:
    typedef ZelPropertyFlags::eZelPropertyFlags eZelPropertyFlags;

    constexpr KZelPropertyHandle() : mPage(nullptr), mId(-1) {}
    constexpr KZelPropertyHandle(KZelPropertyPage* page, int id) : mPage(page), mId(id) {}

    bool operator==(const KZelPropertyHandle& other) const { return Is(other); }
    bool operator!=(const KZelPropertyHandle& other) const { return !Is(other); }
    bool Is(const KZelPropertyHandle& other) const { return mPage == other.mPage && mId == other.mId; }
    /// A page and an id other than -1; the id need not exist.
    bool Valid() const { return mPage && mId != -1; }
    bool IsRoot() const { return mPage && mId == 0; }
    KZelPropertyPage* GetPage() const { return mPage; }
    int GetId() const { return mId; }
    /// Properties never move.
    bool SetParent(const KZelPropertyHandle&) { return false; }

    // New pages, as handles on their root; {null, 0} when memory runs out.
    static KZelPropertyHandle Create();
    /// An instance of instanceOf's page (an independent page when it has none).
    static KZelPropertyHandle Create(const KZelPropertyHandle& instanceOf);
    static KZelPropertyHandle Create(const char* name, EZelType type);
    /// {null, -1} for a type handle without page.
    static KZelPropertyHandle Create(const char* name, const KZelPropertyHandle& typeInfo);
    /// A child typed by typeInfo's page: {page, new id}, {page, -1} when it cannot be
    /// added, {null, -1} without page.
    KZelPropertyHandle Add(const char* name, const KZelPropertyHandle& typeInfo);
    /// The root destroys the whole page. Another id loses this page's own entry (children
    /// stay); false when only the instance-of chain holds it. The handle becomes {null, -1}
    /// when something was destroyed.
    bool Destroy();

    const char* GetName() const;
    const char* GetLabel() const;
    bool SetLabel(const char* label);
    EZelType GetType() const;
    /// The root of the property's type page; {null, 0} without one.
    KZelPropertyHandle GetTypeInfo() const;
    void* GetUserData() const;
    bool SetUserData(const void* data);
    int GetUserTag() const;
    bool SetUserTag(int tag);
    int AddEnumValue(const char* text);
    /// AddEnumValue for each text in turn.
    void AddEnumValues(const char* const* texts, int count);
    void InsertEnumValue(int index, const char* text);
    int GetEnumCount() const;
    void SetEnumValue(int index, const char* text);
    void RemoveEnumValue(int index);
    const char* GetEnumValue(int index) const;

    bool HasMin() const;
    bool GetMin(void* value, EZelType valueType) const;
    bool SetMin(const void* value, EZelType valueType);
    bool HasSoftMin() const;
    bool GetSoftMin(void* value, EZelType valueType) const;
    bool SetSoftMin(const void* value, EZelType valueType);
    bool HasMax() const;
    bool GetMax(void* value, EZelType valueType) const;
    bool SetMax(const void* value, EZelType valueType);
    bool HasSoftMax() const;
    bool GetSoftMax(void* value, EZelType valueType) const;
    bool SetSoftMax(const void* value, EZelType valueType);

    bool Get(void* value, EZelType valueType) const;
    bool GetDefaultValue(void* value, EZelType valueType) const;
    bool Set(const void* value, EZelType valueType, bool checkEquality);
    KZelInheritType GetValueInheritType(bool checkReferences) const;
    bool SetValueInheritType(KZelInheritType state);
    eZelPropertyFlags GetFlags() const;
    /// With the reference check: a flag already at the chain's value is not set here.
    bool ModifyFlags(eZelPropertyFlags flags, bool value);
    KZelInheritType GetFlagsInheritType(eZelPropertyFlags flags, bool checkReferences) const;
    bool SetFlagsInheritType(eZelPropertyFlags flags, KZelInheritType state);
    /// Only for a root handle.
    bool PushPropertiesToParentInstance();

    KZelPropertyHandle GetParent() const;
    KZelPropertyHandle GetChild() const;
    KZelPropertyHandle GetSibling() const;
    KZelPropertyHandle GetFirstDescendent() const;
    /// Only current's id is used.
    KZelPropertyHandle GetNextDescendent(const KZelPropertyHandle& current) const;
    /// False unless both handles are on the same page.
    bool IsChildOf(const KZelPropertyHandle& parent) const;
    bool IsDescendentOf(const KZelPropertyHandle& ancestor) const;

    KZelPropertyHandle Find(const char* name, bool caseSensitive) const;
    /// A type handle without page searches without a type check.
    KZelPropertyHandle Find(const char* name, const KZelPropertyHandle& typeInfo, bool caseSensitive) const;
    KZelPropertyHandle Find(const char* path, const char* separators, bool caseSensitive) const;
    KZelPropertyHandle Find(const char* path, const char* separators, const KZelPropertyHandle& typeInfo,
                            bool caseSensitive) const;
    void BeginCreateOrFindProperty();
    void EndCreateOrFindProperty();

    bool ConnectSrc(const KZelPropertyHandle& src, kZelConnectionType type);
    bool ConnectDst(const KZelPropertyHandle& dst, kZelConnectionType type);
    bool DisconnectSrc(const KZelPropertyHandle& src);
    bool DisconnectDst(const KZelPropertyHandle& dst);
    /// Reorders the sources without disconnecting anything (KZelPropertyPage::MoveSrc).
    bool MoveSrc(int from, int to);
    /// The same for the destinations.
    bool MoveDst(int from, int to);
    bool IsConnectedSrc(const KZelPropertyHandle& src) const;
    bool IsConnectedDst(const KZelPropertyHandle& dst) const;
    int GetSrcCount(KZelConnectionPointFilter* filter) const;
    int GetDstCount(KZelConnectionPointFilter* filter) const;
    KZelPropertyHandle GetSrc(KZelConnectionPointFilter* filter, int index) const;
    KZelPropertyHandle GetDst(KZelConnectionPointFilter* filter, int index) const;
    void ClearConnectCache();
    /// This page's own connections only.
    void WipeAllConnections();

    // The page's owner (normally the object whose properties it holds).
    void SetPageDataPtr(void* data);
    void* GetPageDataPtr() const;
    /// The page is an instance of a page that has an owner (a class default page has none).
    bool IsAReferenceTo() const;
    void* GetReferenceTo() const;
    bool IsReferencedBy() const;
    int GetReferencedByCount() const;
    /// The owner of the instance page at index; null outside 0 to count - 1.
    void* GetReferencedBy(int index) const;

private:
    KZelPropertyHandle Sibling(int id) const { return KZelPropertyHandle(mPage, id); }
    bool HasLimit(KZelPropertyInfo::eValueIndex index) const;
    bool GetLimit(KZelPropertyInfo::eValueIndex index, void* value, EZelType valueType) const;
    bool SetLimit(KZelPropertyInfo::eValueIndex index, const void* value, EZelType valueType);

    KZelPropertyPage* mPage;
    int mId;
};

} // namespace zelsdk_2012_0

#endif
