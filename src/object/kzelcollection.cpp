/*
 * Keeps membership entirely in the object's source connections, so adding, removing, counting and
 * indexing members are connection calls with no separate list to keep in step.
 */
#include "object/kzelcollection.h"

namespace zelsdk_2012_0 {

void KZelCollection::Clear() { DisconnectAllSrcObject(); }

bool KZelCollection::AddMember(KZelObject* member) { return ConnectSrcObject(member); }

bool KZelCollection::RemoveMember(KZelObject* member) { return DisconnectSrcObject(member); }

bool KZelCollection::IsMember(const KZelObject* member) const { return IsConnectedSrcObject(member); }

int KZelCollection::GetMemberCount() const { return GetSrcObjectCount(); }

KZelObject* KZelCollection::GetMember(int index) const { return GetSrcObject(index); }

int KZelCollection::GetMemberCount(KZelCriteria criteria) const { return GetSrcObjectCount(criteria); }

KZelObject* KZelCollection::GetMember(KZelCriteria criteria, int index) const { return GetSrcObject(criteria, index); }

void KZelCollection::SetSelectedAll(bool selected)
{
    const int count = GetMemberCount();
    for (int i = 0; i < count; ++i) {
        KZelObject* member = GetMember(i);
        // The count is read once before the loop, so an index that yields no member ends the pass;
        // members already visited keep their new state.
        if (!member)
            return;
        SetSelected(member, selected);
    }
}

void KZelCollection::SetSelected(KZelObject* member, bool selected)
{
    if (member)
        member->SetSelected(selected);
}

bool KZelCollection::GetSelected(KZelObject* member) { return member && member->GetSelected(); }

bool KZelCollectionExclusive::AddMember(KZelObject* member)
{
    // Adding to this same collection again is refused too, since the first add already makes the
    // count 1. Null skips the test and goes to the base call.
    if (member && member->GetDstObjectCount(GetClassId()) > 0)
        return false;
    return KZelCollection::AddMember(member);
}

} // namespace zelsdk_2012_0
