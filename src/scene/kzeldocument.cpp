#include "scene/kzeldocument.h"

namespace zelsdk_2012_0 {

bool KZelDocument::ConstructProperties(bool forceSet)
{
    Roots = KZelProperty::Create(this, DTReferenceObject, "SourceObject", "", true, nullptr);
    Roots.ModifyFlag(ZelPropertyFlags::eZelNoFlag, true);
    ActiveAnimStackName = KZelProperty::Create(this, DTString, "ActiveAnimStackName", "", true, nullptr);
    ActiveAnimStackName.ModifyFlag(ZelPropertyFlags::eZelNoFlag, true);
    // The properties stay with each document: its root members are its own connections.
    return KZelCollection::ConstructProperties(forceSet);
}

void KZelDocument::AddRootMember(KZelObject* member)
{
    AddMember(member);
    if (member)
        Roots.ConnectSrcObject(member);
}

void KZelDocument::RootRootRemoveMember(KZelObject* member)
{
    RemoveMember(member);
    if (member)
        Roots.DisconnectSrcObject(member);
}

bool KZelDocument::IsRootMember(KZelObject* member) const { return Roots.IsConnectedSrcObject(member); }

int KZelDocument::GetRootMemberCount() const { return Roots.GetSrcObjectCount(); }

int KZelDocument::GetRootMemberCount(KZelCriteria criteria) const { return Roots.GetSrcObjectCount(criteria); }

KZelObject* KZelDocument::GetRootMember(int index) const { return Roots.GetSrcObject(index); }

KZelObject* KZelDocument::GetRootMember(KZelCriteria criteria, int index) const
{
    return Roots.GetSrcObject(criteria, index);
}

void KZelDocument::SetDocument(KZelDocument* document)
{
    KZelDocument* current = GetDocument();
    // Joining the same document again would leave it and come back, and the connection
    // events would ask for that again without end.
    if (current == document)
        return;
    if (current)
        DisconnectDstObject(current);
    if (document && !IsConnectedDstObject(document))
        ConnectDstObject(document);
}

bool KZelDocument::ConnecNotify(const KZelConnectEvent& event)
{
    const KZelProperty* src = event.GetSrc();
    const KZelProperty* dst = event.GetDst();
    if (event.GetType() == eZelConnectAsk && event.GetDirection() == eZelDirectionSrc && dst &&
        *dst == GetRootProperty() && src && GetRootProperty().IsConnectedSrcProperty(*src))
        return false;
    return KZelCollection::ConnecNotify(event);
}

} // namespace zelsdk_2012_0
