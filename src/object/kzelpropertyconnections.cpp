// Connections of properties and objects, with the owners' ask, before and after
// notifications, counted and listed through criteria.

#include "object/kzelcriteria.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"
#include "object/kzelquery.h"

namespace zelsdk_2012_0 {

namespace {

/// A stored type always has a bit of each group.
kZelConnectionType Normalise(kZelConnectionType type)
{
    // Each group is tested on its own, so a type that already has a bit in one group keeps it and
    // gains a default only in the other. With disjoint groups a type of 0 becomes 0x2 and then
    // 0x6.
    int bits = type;
    if ((bits & eZelConnectionFirstGroup) == 0)
        bits |= 0x2;
    if ((bits & eZelConnectionSecondGroup) == 0)
        bits |= 0x4;
    return static_cast<kZelConnectionType>(bits);
}

// Null means the criteria holds no query. Callers here take that as matching nothing and must stop
// there, because KZelPropertyConnect reads a null filter as no filtering and would count every
// connection. No reference is taken on the filter, so the criteria has to stay alive while it is
// used.
KZelConnectionPointFilter* FilterOf(const KZelCriteria& criteria)
{
    KZelQuery* query = criteria.GetQuery();
    return query ? query->GetFilter() : nullptr;
}

// The shared invalid property handed back, by copy, wherever a lookup has no answer.
const KZelProperty kNoProperty;

KZelProperty RootOf(const KZelObject* object)
{
    return object ? object->GetRootProperty() : kNoProperty;
}

} // namespace

// A property without an owner counts as agreeing, so it can never veto a connection. For the
// before and after events the answer is ignored; only the ask uses it.
bool KZelProperty::Notify(KZelObject* owner, const KZelConnectEvent& event)
{
    return !owner || owner->ConnecNotify(event);
}

// Every connect and disconnect in these methods ends here, so both owners get the same sequence:
// ask, before, the change itself, after. The side names the end at which the other property sits:
// with End::eSrc the other is the source and this property the destination. The type matters only
// when connecting.
bool KZelProperty::Change(End side, const KZelProperty& other, bool connect, kZelConnectionType type)
{
    // A property joined to itself would list itself as its own source and destination.
    if (!IsValid() || !other.IsValid() || other == *this)
        return false;
    // From here on the pair is in source and destination order whichever side the call came from,
    // so owners see the same roles for ConnectSrc and ConnectDst. Only the direction in the event
    // tells which end made the call.
    KZelProperty src = side == End::eSrc ? other : *this;
    KZelProperty dst = side == End::eSrc ? *this : other;
    KZelObject* srcOwner = src.GetZelObject();
    KZelObject* dstOwner = dst.GetZelObject();
    const eZelConnectEventDirection direction = side == End::eSrc ? eZelDirectionSrc : eZelDirectionDst;
    const eZelConnectEventType ask = connect ? eZelConnectAsk : eZelDisconnectAsk;
    const eZelConnectEventType before = connect ? eZelConnectBefore : eZelDisconnectBefore;
    const eZelConnectEventType after = connect ? eZelConnectAfter : eZelDisconnectAfter;

    const KZelConnectEvent askEvent(ask, direction, &src, &dst);
    // The source's owner is asked first, and its refusal ends the call before the destination's
    // owner hears of it. Nothing has changed at this point, so a refusal needs no undoing. If one
    // object owns both ends it is asked twice, and likewise told twice of each later event.
    if (!Notify(srcOwner, askEvent) || !Notify(dstOwner, askEvent))
        return false;
    const KZelConnectEvent beforeEvent(before, direction, &src, &dst);
    Notify(srcOwner, beforeEvent);
    Notify(dstOwner, beforeEvent);

    bool result;
    if (connect) {
        // Only the stored type is completed with the default bits; the events do not carry a type
        // at all.
        const kZelConnectionType stored = Normalise(type);
        // The call goes through the handle of the property the caller started from, with the other
        // as its argument, which matches the direction given in the events.
        result = side == End::eSrc ? dst.mPropertyHandle.ConnectSrc(src.mPropertyHandle, stored)
                                   : src.mPropertyHandle.ConnectDst(dst.mPropertyHandle, stored);
    } else {
        result = side == End::eSrc ? dst.mPropertyHandle.DisconnectSrc(src.mPropertyHandle)
                                   : src.mPropertyHandle.DisconnectDst(dst.mPropertyHandle);
    }

    // The after event goes out whatever the result, and the event is not given it. Only the return
    // value tells the caller whether the handles made the change.
    const KZelConnectEvent afterEvent(after, direction, &src, &dst);
    Notify(srcOwner, afterEvent);
    Notify(dstOwner, afterEvent);
    return result;
}

bool KZelProperty::ConnectSrc(const KZelProperty& src, kZelConnectionType type)
{
    return Change(End::eSrc, src, true, type);
}

bool KZelProperty::ConnectDst(const KZelProperty& dst, kZelConnectionType type)
{
    return Change(End::eDst, dst, true, type);
}

// The type passed here is just a filler, since Change reads it only when connecting.
bool KZelProperty::DisconnectSrc(const KZelProperty& src) { return Change(End::eSrc, src, false, eZelConnectionNone); }

bool KZelProperty::DisconnectDst(const KZelProperty& dst) { return Change(End::eDst, dst, false, eZelConnectionNone); }

// ---------------------------------------------------------------------------------------
// Filtered counts and lookups

int KZelProperty::Count(End side, const KZelCriteria& criteria) const
{
    // A side without connections has nothing to filter: no view is made for it.
    if (Total(side) == 0)
        return 0;
    // Without this test a criteria that has no query would reach the handle as a null filter.
    KZelConnectionPointFilter* filter = FilterOf(criteria);
    if (!filter)
        return 0;
    return side == End::eSrc ? mPropertyHandle.GetSrcCount(filter) : mPropertyHandle.GetDstCount(filter);
}

// The index counts only the connections that pass the filter, so it is not interchangeable with
// the index of the unfiltered GetSrc or GetDst. It is handed on unchecked; loops here keep it
// below Count for the same side and criteria.
KZelProperty KZelProperty::Item(End side, const KZelCriteria& criteria, int index) const
{
    KZelConnectionPointFilter* filter = FilterOf(criteria);
    if (!filter)
        return kNoProperty;
    return side == End::eSrc ? mPropertyHandle.GetSrc(filter, index) : mPropertyHandle.GetDst(filter, index);
}

// Searches the filtered list in order and returns the first match, so with duplicate names a
// caller can go on from one past the last hit. A negative start counts as 0, and a start at or
// past the count finds nothing: with 3 matches, a start of 3 never enters the loop.
KZelProperty KZelProperty::FindIn(End side, const KZelCriteria& criteria, const char* name, int startIndex) const
{
    if (!name)
        return kNoProperty;
    // The count is taken once, which holds because the loop only reads and calls no owner.
    const int count = Count(side, criteria);
    for (int i = startIndex < 0 ? 0 : startIndex; i < count; ++i) {
        const KZelProperty candidate = Item(side, criteria, i);
        if (candidate.GetName() == name)
            return candidate;
    }
    return kNoProperty;
}

// Returns true only if every matching connection was undone, and so also when none matched. A
// refusal by one owner does not stop the others from being disconnected.
bool KZelProperty::DisconnectAll(End side, const KZelCriteria& criteria)
{
    // Count would give 0 for a criteria without a query and the loop would then report success, so
    // that case is turned into a failure here.
    if (!IsValid() || !FilterOf(criteria))
        return false;
    bool all = true;
    // The walk runs from the last index down because each disconnect takes an item out of the
    // list. With 3 items it visits 2, 1, 0; going upwards, removing item 0 would move item 1 into
    // its place and it would be skipped. A refused item stays where it is and leaves the lower
    // indexes as they were.
    for (int i = Count(side, criteria) - 1; i >= 0; --i) {
        const KZelProperty other = Item(side, criteria, i);
        if (!Change(side, other, false, eZelConnectionNone))
            all = false;
    }
    return all;
}

// The same backward walk over all connections of the side, with no criteria involved.
// KZelProperty::Destroy uses it for both sides before it gives up the handle, so owners are still
// asked and told about each connection.
bool KZelProperty::DisconnectAll(End side)
{
    if (!IsValid())
        return false;
    bool all = true;
    const int count = side == End::eSrc ? GetSrcCount() : GetDstCount();
    for (int i = count - 1; i >= 0; --i) {
        const KZelProperty other = side == End::eSrc ? GetSrc(i) : GetDst(i);
        if (!Change(side, other, false, eZelConnectionNone))
            all = false;
    }
    return all;
}

int KZelProperty::GetSrcCount(const KZelCriteria& criteria) const { return Count(End::eSrc, criteria); }
int KZelProperty::GetDstCount(const KZelCriteria& criteria) const { return Count(End::eDst, criteria); }

KZelProperty KZelProperty::GetSrc(const KZelCriteria& criteria, int index) const
{
    return Item(End::eSrc, criteria, index);
}

KZelProperty KZelProperty::GetDst(const KZelCriteria& criteria, int index) const
{
    return Item(End::eDst, criteria, index);
}

KZelProperty KZelProperty::FindSrc(const KZelCriteria& criteria, const char* name, int startIndex) const
{
    return FindIn(End::eSrc, criteria, name, startIndex);
}

KZelProperty KZelProperty::FindDst(const KZelCriteria& criteria, const char* name, int startIndex) const
{
    return FindIn(End::eDst, criteria, name, startIndex);
}

bool KZelProperty::DisconnectAllSrc() { return DisconnectAll(End::eSrc); }
bool KZelProperty::DisconnectAllDst() { return DisconnectAll(End::eDst); }
bool KZelProperty::DisconnectAllSrc(const KZelCriteria& criteria) { return DisconnectAll(End::eSrc, criteria); }
bool KZelProperty::DisconnectAllDst(const KZelCriteria& criteria) { return DisconnectAll(End::eDst, criteria); }

int KZelProperty::GetSrcPropertyCount() const { return Count(End::eSrc, KZelCriteria::Property()); }
int KZelProperty::GetDstPropertyCount() const { return Count(End::eDst, KZelCriteria::Property()); }

// The index runs from 0 to GetSrcPropertyCount() - 1 and counts only sources that pass the
// property criteria.
KZelProperty KZelProperty::GetSrcProperty(int index) const
{
    return Item(End::eSrc, KZelCriteria::Property(), index);
}

KZelProperty KZelProperty::GetDstProperty(int index) const
{
    return Item(End::eDst, KZelCriteria::Property(), index);
}

KZelProperty KZelProperty::FindSrcProperty(const char* name, int startIndex) const
{
    return FindIn(End::eSrc, KZelCriteria::Property(), name, startIndex);
}

KZelProperty KZelProperty::FindDstProperty(const char* name, int startIndex) const
{
    return FindIn(End::eDst, KZelCriteria::Property(), name, startIndex);
}

// ---------------------------------------------------------------------------------------
// Objects: the far end is an object's root

bool KZelProperty::ConnectSrcObject(KZelObject* object, kZelConnectionType type)
{
    return object && ConnectSrc(object->GetRootProperty(), type);
}

bool KZelProperty::ConnectDstObject(KZelObject* object, kZelConnectionType type)
{
    return object && ConnectDst(object->GetRootProperty(), type);
}

bool KZelProperty::DisconnectSrcObject(KZelObject* object) { return object && DisconnectSrc(object->GetRootProperty()); }

bool KZelProperty::DisconnectDstObject(KZelObject* object) { return object && DisconnectDst(object->GetRootProperty()); }

bool KZelProperty::IsConnectedSrcObject(const KZelObject* object) const
{
    return object && IsConnectedSrc(RootOf(object));
}

bool KZelProperty::IsConnectedDstObject(const KZelObject* object) const
{
    return object && IsConnectedDst(RootOf(object));
}

namespace {

/// (criteria && class), the class being any object when none is given. Empty when the
/// caller's criteria has no query.
KZelCriteria Combine(const KZelCriteria* criteria, const kZelClassId* classId)
{
    // Each argument may be null independently. Null for both gives the plain object criteria,
    // which is how the overloads without arguments ask for every connected object.
    const KZelCriteria objects = KZelCriteria::ObjectType(classId ? *classId : KZelObject::ClassId);
    return criteria ? *criteria && objects : objects;
}

} // namespace

// The combined criteria is made only where there is a connection to filter.
int KZelProperty::CountObjects(End side, const KZelCriteria* criteria, const kZelClassId* classId) const
{
    return Total(side) == 0 ? 0 : Count(side, Combine(criteria, classId));
}

KZelObject* KZelProperty::ObjectAt(End side, const KZelCriteria* criteria, const kZelClassId* classId,
                                   int index) const
{
    // The bound is the unfiltered total, a cheap limit that the filtered count cannot exceed. With
    // 5 connections of which 2 match, index 5 is turned away here, while index 3 passes and is
    // left to the filtered lookup.
    if (index < 0 || index >= Total(side))
        return nullptr;
    return Item(side, Combine(criteria, classId), index).GetZelObject();
}

KZelObject* KZelProperty::FindObject(End side, const KZelCriteria* criteria, const kZelClassId* classId,
                                     const char* name, int startIndex) const
{
    if (Total(side) == 0)
        return nullptr;
    // The names compared are those of the connected properties at the far end. The owning object
    // is looked up only from the one that matched.
    return FindIn(side, Combine(criteria, classId), name, startIndex).GetZelObject();
}

bool KZelProperty::DisconnectObjects(End side, const KZelCriteria* criteria, const kZelClassId* classId)
{
    // There is no early exit for a side without connections, because DisconnectAll must first tell
    // an invalid property or an empty criteria, which fail, from a valid property with nothing to
    // undo, which succeeds.
    return DisconnectAll(side, Combine(criteria, classId));
}

// The overloads from here on differ only in which pointers they pass: null stands for a condition
// the caller did not give. A class and a criteria given together must both hold.
int KZelProperty::GetSrcObjectCount() const { return CountObjects(End::eSrc, nullptr, nullptr); }
int KZelProperty::GetSrcObjectCount(const KZelCriteria& criteria) const
{
    return CountObjects(End::eSrc, &criteria, nullptr);
}
int KZelProperty::GetSrcObjectCount(const kZelClassId& classId) const
{
    return CountObjects(End::eSrc, nullptr, &classId);
}
int KZelProperty::GetSrcObjectCount(const kZelClassId& classId, const KZelCriteria& criteria) const
{
    return CountObjects(End::eSrc, &criteria, &classId);
}

KZelObject* KZelProperty::GetSrcObject(int index) const { return ObjectAt(End::eSrc, nullptr, nullptr, index); }
KZelObject* KZelProperty::GetSrcObject(const KZelCriteria& criteria, int index) const
{
    return ObjectAt(End::eSrc, &criteria, nullptr, index);
}
KZelObject* KZelProperty::GetSrcObject(const kZelClassId& classId, int index) const
{
    return ObjectAt(End::eSrc, nullptr, &classId, index);
}
KZelObject* KZelProperty::GetSrcObject(const kZelClassId& classId, const KZelCriteria& criteria, int index) const
{
    return ObjectAt(End::eSrc, &criteria, &classId, index);
}

// The start index, like the index of GetSrcObject, is a place among the matching connections, not
// among all sources.
KZelObject* KZelProperty::FindSrcObject(const char* name, int startIndex) const
{
    return FindObject(End::eSrc, nullptr, nullptr, name, startIndex);
}
KZelObject* KZelProperty::FindSrcObject(const KZelCriteria& criteria, const char* name, int startIndex) const
{
    return FindObject(End::eSrc, &criteria, nullptr, name, startIndex);
}
KZelObject* KZelProperty::FindSrcObject(const kZelClassId& classId, const char* name, int startIndex) const
{
    return FindObject(End::eSrc, nullptr, &classId, name, startIndex);
}
KZelObject* KZelProperty::FindSrcObject(const kZelClassId& classId, const KZelCriteria& criteria, const char* name,
                                        int startIndex) const
{
    return FindObject(End::eSrc, &criteria, &classId, name, startIndex);
}

// Only the connections that match the object criteria are undone; others on the same side stay,
// unlike with DisconnectAllSrc.
bool KZelProperty::DisconnectAllSrcObject() { return DisconnectObjects(End::eSrc, nullptr, nullptr); }
bool KZelProperty::DisconnectAllSrcObject(const KZelCriteria& criteria)
{
    return DisconnectObjects(End::eSrc, &criteria, nullptr);
}
bool KZelProperty::DisconnectAllSrcObject(const kZelClassId& classId)
{
    return DisconnectObjects(End::eSrc, nullptr, &classId);
}
bool KZelProperty::DisconnectAllSrcObject(const kZelClassId& classId, const KZelCriteria& criteria)
{
    return DisconnectObjects(End::eSrc, &criteria, &classId);
}

// The destination overloads mirror the source ones and differ only in the End they pass, so a
// change to one set belongs in the other too.
int KZelProperty::GetDstObjectCount() const { return CountObjects(End::eDst, nullptr, nullptr); }
int KZelProperty::GetDstObjectCount(const KZelCriteria& criteria) const
{
    return CountObjects(End::eDst, &criteria, nullptr);
}
int KZelProperty::GetDstObjectCount(const kZelClassId& classId) const
{
    return CountObjects(End::eDst, nullptr, &classId);
}
int KZelProperty::GetDstObjectCount(const kZelClassId& classId, const KZelCriteria& criteria) const
{
    return CountObjects(End::eDst, &criteria, &classId);
}

KZelObject* KZelProperty::GetDstObject(int index) const { return ObjectAt(End::eDst, nullptr, nullptr, index); }
KZelObject* KZelProperty::GetDstObject(const KZelCriteria& criteria, int index) const
{
    return ObjectAt(End::eDst, &criteria, nullptr, index);
}
KZelObject* KZelProperty::GetDstObject(const kZelClassId& classId, int index) const
{
    return ObjectAt(End::eDst, nullptr, &classId, index);
}
KZelObject* KZelProperty::GetDstObject(const kZelClassId& classId, const KZelCriteria& criteria, int index) const
{
    return ObjectAt(End::eDst, &criteria, &classId, index);
}

KZelObject* KZelProperty::FindDstObject(const char* name, int startIndex) const
{
    return FindObject(End::eDst, nullptr, nullptr, name, startIndex);
}
KZelObject* KZelProperty::FindDstObject(const KZelCriteria& criteria, const char* name, int startIndex) const
{
    return FindObject(End::eDst, &criteria, nullptr, name, startIndex);
}
KZelObject* KZelProperty::FindDstObject(const kZelClassId& classId, const char* name, int startIndex) const
{
    return FindObject(End::eDst, nullptr, &classId, name, startIndex);
}
KZelObject* KZelProperty::FindDstObject(const kZelClassId& classId, const KZelCriteria& criteria, const char* name,
                                        int startIndex) const
{
    return FindObject(End::eDst, &criteria, &classId, name, startIndex);
}

bool KZelProperty::DisconnectAllDstObject() { return DisconnectObjects(End::eDst, nullptr, nullptr); }
bool KZelProperty::DisconnectAllDstObject(const KZelCriteria& criteria)
{
    return DisconnectObjects(End::eDst, &criteria, nullptr);
}
bool KZelProperty::DisconnectAllDstObject(const kZelClassId& classId)
{
    return DisconnectObjects(End::eDst, nullptr, &classId);
}
bool KZelProperty::DisconnectAllDstObject(const kZelClassId& classId, const KZelCriteria& criteria)
{
    return DisconnectObjects(End::eDst, &criteria, &classId);
}

} // namespace zelsdk_2012_0
