#include "object/kzelcollection.h"

#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"

#include <new>

namespace zelsdk_2012_0 {

kZelClassId KZelCollection::ClassId;

KZelPlug* KZelCollection::SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                           const char*, const char*)
{
    void* memory = ZelSdkMalloc(sizeof(KZelCollection));
    return FinishCreate(memory ? new (memory) KZelCollection(manager, name) : nullptr, from);
}

KZelCollection* KZelCollection::Create(KZelSdkManager* manager, const char* name)
{
    if (!manager)
        return nullptr;
    return static_cast<KZelCollection*>(manager->CreateNewObjectFromClassId(ClassId, name, nullptr, nullptr));
}

KZelCollection* KZelCollection::Create(KZelObject* container, const char* name)
{
    if (!container)
        return nullptr;
    KZelCollection* collection = Create(container->GetZelSdkManager(), name);
    if (collection)
        container->ConnectSrcObject(collection);
    return collection;
}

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

kZelClassId KZelCollectionExclusive::ClassId;

KZelPlug* KZelCollectionExclusive::SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                                    const char*, const char*)
{
    void* memory = ZelSdkMalloc(sizeof(KZelCollectionExclusive));
    return FinishCreate(memory ? new (memory) KZelCollectionExclusive(manager, name) : nullptr, from);
}

KZelCollectionExclusive* KZelCollectionExclusive::Create(KZelSdkManager* manager, const char* name)
{
    if (!manager)
        return nullptr;
    return static_cast<KZelCollectionExclusive*>(manager->CreateNewObjectFromClassId(ClassId, name, nullptr, nullptr));
}

KZelCollectionExclusive* KZelCollectionExclusive::Create(KZelObject* container, const char* name)
{
    if (!container)
        return nullptr;
    KZelCollectionExclusive* collection = Create(container->GetZelSdkManager(), name);
    if (collection)
        container->ConnectSrcObject(collection);
    return collection;
}

bool KZelCollectionExclusive::AddMember(KZelObject* member)
{
    if (member && member->GetDstObjectCount(GetClassId()) > 0)
        return false;
    return KZelCollection::AddMember(member);
}

} // namespace zelsdk_2012_0
