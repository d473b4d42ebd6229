#ifndef ZEL_OBJECT_KZELPROPERTY_H
#define ZEL_OBJECT_KZELPROPERTY_H

#include "core/kstring.h"
#include "object/kzelpropertyhandle.h"

namespace zelsdk_2012_0 {

class KZelObject;
class KZelDataType;
class KZelCriteria;
class kZelClassId;
class KZelAnimLayer;
class KZelAnimCurveNode;
class KZelAnimCurve;
class KZelProperty;

/// What happens to a connection: asked first (a refusal stops it), then announced before
/// and after.
enum eZelConnectEventType
{
    eZelConnectAsk = 0,
    eZelConnectBefore = 1,
    eZelConnectAfter = 2,
    eZelDisconnectAsk = 3,
    eZelDisconnectBefore = 4,
    eZelDisconnectAfter = 5
};

/// Which end the request was made on: eZelDirectionSrc when the destination asked for a
/// source, eZelDirectionDst when the source asked for a destination.
enum eZelConnectEventDirection
{
    eZelDirectionSrc = 0,
    eZelDirectionDst = 1
};

/// One connection notification, sent to the owners of both ends, the source's owner first.
class KZelConnectEvent
{
public:
    KZelConnectEvent(eZelConnectEventType type, eZelConnectEventDirection direction, KZelProperty* src,
                     KZelProperty* dst)
        : mType(type), mDirection(direction), mSrc(src), mDst(dst)
    {
    }

    eZelConnectEventType GetType() const { return mType; }
    eZelConnectEventDirection GetDirection() const { return mDirection; }
    KZelProperty* GetSrc() const { return mSrc; }
    KZelProperty* GetDst() const { return mDst; }

private:
    eZelConnectEventType mType;
    eZelConnectEventDirection mDirection;
    KZelProperty* mSrc;
    KZelProperty* mDst;
};

/// The way every caller reaches one property: a freely copied (page, id) value. It adds to
/// the handle the owner's watch over value reads and writes and over connections, the
/// owner's name on the root, hierarchical names, and the connection interface. Every
/// operation on an invalid property answers a neutral value and tells nobody.
class KZelProperty
{
public:
    typedef ZelPropertyFlags::eZelPropertyFlags eZelPropertyFlags;

    /// "|": separates the levels of a hierarchical name.
    static const char* sHierarchicalSeparator;

    KZelProperty() = default;
    KZelProperty(const KZelPropertyHandle& handle) : mPropertyHandle(handle) {}

    bool operator==(const KZelProperty& other) const { return mPropertyHandle == other.mPropertyHandle; }
    bool operator!=(const KZelProperty& other) const { return mPropertyHandle != other.mPropertyHandle; }
    /// p == 0 tests for an invalid property, p == n (any other n) for a valid one.
    bool operator==(int n) const { return n == 0 ? !IsValid() : IsValid(); }
    bool operator!=(int n) const { return !(*this == n); }

    bool IsValid() const { return mPropertyHandle.Valid(); }
    bool IsRoot() const { return mPropertyHandle.IsRoot(); }
    /// The owner of the property's page; null for a page that belongs to no object.
    KZelObject* GetZelObject() const;
    const KZelPropertyHandle& GetPropertyHandle() const { return mPropertyHandle; }

    // Name and label. A root's name is its owner's current name.
    KString GetName() const { return KString(GetCStrName()); }
    const char* GetCStrName() const;
    /// The names from below the root down to this one, joined with "|".
    KString GetHierarchicalName() const;
    KString GetLabel(bool returnNameIfEmpty = true) const;
    void SetLabel(const KString& label) { mPropertyHandle.SetLabel(label); }

    KZelDataType GetPropertyDataType() const;
    void SetUserDataPtr(void* data) { mPropertyHandle.SetUserData(data); }
    void* GetUserDataPtr() const { return mPropertyHandle.GetUserData(); }
    void SetUserTag(int tag) { mPropertyHandle.SetUserTag(tag); }
    int GetUserTag() const { return mPropertyHandle.GetUserTag(); }

    int AddEnumValue(const char* text) { return mPropertyHandle.AddEnumValue(text); }
    void AddEnumValues(const char* const* texts, int count) { mPropertyHandle.AddEnumValues(texts, count); }
    void InsertEnumValue(int index, const char* text) { mPropertyHandle.InsertEnumValue(index, text); }
    int GetEnumCount() const { return mPropertyHandle.GetEnumCount(); }
    void SetEnumValue(int index, const char* text) { mPropertyHandle.SetEnumValue(index, text); }
    void RemoveEnumValue(int index) { mPropertyHandle.RemoveEnumValue(index); }
    const char* GetEnumValue(int index) const { return mPropertyHandle.GetEnumValue(index); }

    // Flags and inheritance.
    void ModifyFlag(eZelPropertyFlags flag, bool value) { mPropertyHandle.ModifyFlags(flag, value); }
    bool GetFlag(eZelPropertyFlags flag) const { return (mPropertyHandle.GetFlags() & flag) != 0; }
    KZelInheritType GetFlagInheritType(eZelPropertyFlags flag) const
    {
        return mPropertyHandle.GetFlagsInheritType(flag, false);
    }
    bool SetFlagInheritType(eZelPropertyFlags flag, KZelInheritType type)
    {
        return mPropertyHandle.SetFlagsInheritType(flag, type);
    }
    /// The flag is set on this page itself.
    bool ModifiedFlag(eZelPropertyFlags flag) const
    {
        return mPropertyHandle.GetFlagsInheritType(flag, true) == eZelLocal;
    }
    bool SetValueInheritType(KZelInheritType type) { return mPropertyHandle.SetValueInheritType(type); }
    KZelInheritType GetValueInheritType() const { return mPropertyHandle.GetValueInheritType(false); }
    /// The value is no longer the one inherited.
    bool Modified() const { return mPropertyHandle.GetValueInheritType(true) != eZelInherited; }

    // Values. The owner may refuse a write (pre-set) or a read (pre-get); after every write
    // attempt it hears of it (set), whatever the result.
    bool Set(const void* value, EZelType type, bool checkValueEquality);
    bool Set(const void* value, EZelType type) { return Set(value, type, true); }
    /// The stored value converted to type; false, value untouched, when refused.
    bool Get(void* value, EZelType type) const;

    // Limits, read and written as doubles.
    bool HasMinLimit() const { return mPropertyHandle.HasMin(); }
    bool HasMaxLimit() const { return mPropertyHandle.HasMax(); }
    void SetMinLimit(double minimum) { mPropertyHandle.SetMin(&minimum, eZelTypeDouble); }
    void SetMaxLimit(double maximum) { mPropertyHandle.SetMax(&maximum, eZelTypeDouble); }
    void SetLimits(double minimum, double maximum)
    {
        SetMinLimit(minimum);
        SetMaxLimit(maximum);
    }
    /// 0 when there is no minimum.
    double GetMinLimit() const;
    /// 0 when there is no maximum.
    double GetMaxLimit() const;

    // A property is never an array.
    bool SetArraySize(int, bool) { return false; }
    int GetArraySize() const { return 1; }
    KZelProperty GetArrayItem(int index) const { return index == 0 ? *this : KZelProperty(); }
    KZelProperty operator[](int index) const { return GetArrayItem(index); }

    // Hierarchy and search; children come in ascending id order.
    KZelProperty GetParent() const { return mPropertyHandle.GetParent(); }
    KZelProperty GetChild() const { return mPropertyHandle.GetChild(); }
    KZelProperty GetSibling() const { return mPropertyHandle.GetSibling(); }
    KZelProperty GetFirstDescendent() const { return mPropertyHandle.GetFirstDescendent(); }
    KZelProperty GetNextDescendent(const KZelProperty& current) const
    {
        return mPropertyHandle.GetNextDescendent(current.mPropertyHandle);
    }
    bool IsChildOf(const KZelProperty& parent) const { return mPropertyHandle.IsChildOf(parent.mPropertyHandle); }
    bool IsDescendentOf(const KZelProperty& ancestor) const
    {
        return mPropertyHandle.IsDescendentOf(ancestor.mPropertyHandle);
    }
    /// Properties never move.
    bool SetParent(const KZelProperty&) { return false; }
    /// A child of that name; the name is not split.
    KZelProperty Find(const char* name, bool caseSensitive = true) const;
    KZelProperty Find(const char* name, const KZelDataType& type, bool caseSensitive = true) const;
    /// Along a "|"-separated path; the data type is checked on the last part only.
    KZelProperty FindHierarchical(const char* path, bool caseSensitive = true) const;
    KZelProperty FindHierarchical(const char* path, const KZelDataType& type, bool caseSensitive = true) const;
    void BeginCreateOrFindProperty() { mPropertyHandle.BeginCreateOrFindProperty(); }
    void EndCreateOrFindProperty() { mPropertyHandle.EndCreateOrFindProperty(); }

    // Connections to properties, type 0.
    bool ConnectSrcProperty(const KZelProperty& property) { return ConnectSrc(property, eZelConnectionNone); }
    bool ConnectDstProperty(const KZelProperty& property) { return ConnectDst(property, eZelConnectionNone); }
    bool DisconnectSrcProperty(const KZelProperty& property) { return DisconnectSrc(property); }
    bool DisconnectDstProperty(const KZelProperty& property) { return DisconnectDst(property); }
    bool IsConnectedSrcProperty(const KZelProperty& property) const { return IsConnectedSrc(property); }
    bool IsConnectedDstProperty(const KZelProperty& property) const { return IsConnectedDst(property); }
    /// Only connections whose far end is not a root.
    int GetSrcPropertyCount() const;
    KZelProperty GetSrcProperty(int index) const;
    KZelProperty FindSrcProperty(const char* name, int startIndex = 0) const;
    int GetDstPropertyCount() const;
    KZelProperty GetDstProperty(int index) const;
    KZelProperty FindDstProperty(const char* name, int startIndex = 0) const;
    /// Drops the cached filtered views of this property's connections.
    void ClearConnectCache() { mPropertyHandle.ClearConnectCache(); }

    // Connections to objects (through their root properties). A class id selects that class
    // and the classes derived from it; a criteria combines as (criteria && class).
    bool ConnectSrcObject(KZelObject* object, kZelConnectionType type = eZelConnectionNone);
    bool ConnectDstObject(KZelObject* object, kZelConnectionType type = eZelConnectionNone);
    bool DisconnectSrcObject(KZelObject* object);
    bool DisconnectDstObject(KZelObject* object);
    bool IsConnectedSrcObject(const KZelObject* object) const;
    bool IsConnectedDstObject(const KZelObject* object) const;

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

    // Creation and values across properties.
    /// A new child of parent; with checkForDuplicate an existing child of that name is
    /// answered instead (wasFound, when given, tells which). Invalid under an invalid parent.
    static KZelProperty Create(const KZelProperty& parent, const KZelDataType& type, const char* name,
                               const char* label = "", bool checkForDuplicate = true, bool* wasFound = nullptr);
    static KZelProperty Create(KZelObject* object, const KZelDataType& type, const char* name,
                               const char* label = "", bool checkForDuplicate = true, bool* wasFound = nullptr);
    /// A child of parent made after source's definition (name, data type, label, limits,
    /// flags 0x1 to 0x40, enum strings), holding its data type's default value.
    static KZelProperty CreateFrom(const KZelProperty& parent, KZelProperty& source, bool checkForDuplicate = true);
    static KZelProperty CreateFrom(KZelObject* object, KZelProperty& source, bool checkForDuplicate = true);
    /// The other value read as this property's type equals this one's; a value that cannot
    /// be read counts as its type's default. References are never equal.
    bool CompareValue(const KZelProperty& other) const;
    /// Source's value written here, as Set does with the equality rule; false for another data
    /// type or a reference.
    bool CopyValue(const KZelProperty& source);
    /// The property still shows its default: nothing of its own, or (for a reference to
    /// another object) the referenced object's property shows its default.
    static bool HasDefaultValue(KZelProperty& property);

    /// Every connection removed (the owners are told; a refused one stays), then this page's
    /// entry; the root takes the whole page. Children stay. This copy becomes invalid.
    void Destroy();
    /// The children first, deepest first, then the property. Properties only inherited from
    /// another page stay.
    void DestroyRecursively();
    /// As DestroyRecursively for each child; the property itself stays.
    void DestroyChildren();

    // Animation; defined with the animation classes. Curves are found or made only for
    // animatable properties.
    /// The layer's new curve node for this property; null for a null layer.
    KZelAnimCurveNode* CreateCurveNode(KZelAnimLayer* layer);
    /// The first curve node animating this property that is a member of the layer, made when
    /// missing and asked for.
    KZelAnimCurveNode* GetCurveNode(KZelAnimLayer* layer, bool createAsNeeded = false);
    /// The same on the base layer of the owner's scene's stack named takeName (the first
    /// stack for a null or empty name), or on the owner itself when it is a layer. Null for
    /// an owner in no scene.
    KZelAnimCurveNode* GetCurveNode(bool createAsNeeded = false, const char* takeName = nullptr);

protected:
    friend class KZelObject;

    /// The curve of a channel of the curve node named curveNodeName (or found below one) that
    /// animates this property on the layer; the node and the curve are made when missing and
    /// asked for. For the typed members and the file writers.
    KZelAnimCurve* GetCurve(KZelAnimLayer* layer, const char* curveNodeName, const char* channel,
                            bool createAsNeeded);

    /// A new child of parent with that name, data type and label (none for a null label).
    KZelProperty(const KZelProperty& parent, const char* name, const KZelDataType& type, const char* label);

    // Connections to any property, with the owners' ask, before and after notifications.
    // A refusal at the ask step stops everything; the type is stored with a bit of each
    // group (0x2 and 0x4 added to a group left empty).
    bool ConnectSrc(const KZelProperty& src, kZelConnectionType type = eZelConnectionNone);
    bool ConnectDst(const KZelProperty& dst, kZelConnectionType type = eZelConnectionNone);
    bool DisconnectSrc(const KZelProperty& src);
    bool DisconnectDst(const KZelProperty& dst);
    bool IsConnectedSrc(const KZelProperty& src) const { return mPropertyHandle.IsConnectedSrc(src.mPropertyHandle); }
    bool IsConnectedDst(const KZelProperty& dst) const { return mPropertyHandle.IsConnectedDst(dst.mPropertyHandle); }
    int GetSrcCount() const { return mPropertyHandle.GetSrcCount(nullptr); }
    int GetDstCount() const { return mPropertyHandle.GetDstCount(nullptr); }
    /// 0 for a criteria without query.
    int GetSrcCount(const KZelCriteria& criteria) const;
    int GetDstCount(const KZelCriteria& criteria) const;
    KZelProperty GetSrc(int index) const { return mPropertyHandle.GetSrc(nullptr, index); }
    KZelProperty GetDst(int index) const { return mPropertyHandle.GetDst(nullptr, index); }
    KZelProperty GetSrc(const KZelCriteria& criteria, int index) const;
    KZelProperty GetDst(const KZelCriteria& criteria, int index) const;
    KZelProperty FindSrc(const KZelCriteria& criteria, const char* name, int startIndex) const;
    KZelProperty FindDst(const KZelCriteria& criteria, const char* name, int startIndex) const;
    /// From the last connection down; true when every disconnection succeeded.
    bool DisconnectAllSrc();
    bool DisconnectAllDst();
    bool DisconnectAllSrc(const KZelCriteria& criteria);
    bool DisconnectAllDst(const KZelCriteria& criteria);

private:
    enum class End
    {
        eSrc,
        eDst
    };
    static bool Notify(KZelObject* owner, const KZelConnectEvent& event);
    bool Change(End side, const KZelProperty& other, bool connect, kZelConnectionType type);
    /// The connections on that side, whatever their far ends.
    int Total(End side) const { return side == End::eSrc ? GetSrcCount() : GetDstCount(); }
    int Count(End side, const KZelCriteria& criteria) const;
    KZelProperty Item(End side, const KZelCriteria& criteria, int index) const;
    KZelProperty FindIn(End side, const KZelCriteria& criteria, const char* name, int startIndex) const;
    bool DisconnectAll(End side, const KZelCriteria& criteria);
    bool DisconnectAll(End side);

    int CountObjects(End side, const KZelCriteria* criteria, const kZelClassId* classId) const;
    KZelObject* ObjectAt(End side, const KZelCriteria* criteria, const kZelClassId* classId, int index) const;
    KZelObject* FindObject(End side, const KZelCriteria* criteria, const kZelClassId* classId, const char* name,
                           int startIndex) const;
    bool DisconnectObjects(End side, const KZelCriteria* criteria, const kZelClassId* classId);

    KZelPropertyHandle mPropertyHandle;
};

} // namespace zelsdk_2012_0

#endif
