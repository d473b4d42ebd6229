#include "scene/kzeldocument.h"

#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"

#include <new>

namespace zelsdk_2012_0 {

kZelClassId KZelDocument::ClassId;

KZelPlug* KZelDocument::SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                         const char*, const char*)
{
    void* memory = ZelSdkMalloc(sizeof(KZelDocument));
    return FinishCreate(memory ? new (memory) KZelDocument(manager, name) : nullptr, from);
}

KZelDocument* KZelDocument::Create(KZelSdkManager* manager, const char* name)
{
    if (!manager)
        return nullptr;
    return static_cast<KZelDocument*>(manager->CreateNewObjectFromClassId(ClassId, name, nullptr, nullptr));
}

KZelDocument* KZelDocument::Create(KZelObject* container, const char* name)
{
    if (!container)
        return nullptr;
    KZelDocument* document = Create(container->GetZelSdkManager(), name);
    if (document)
        container->ConnectSrcObject(document);
    return document;
}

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

// ---------------------------------------------------------------------------------------
// Scenes

kZelClassId KZelScene::ClassId;

KZelPlug* KZelScene::SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                      const char*, const char*)
{
    void* memory = ZelSdkMalloc(sizeof(KZelScene));
    return FinishCreate(memory ? new (memory) KZelScene(manager, name) : nullptr, from);
}

KZelScene* KZelScene::Create(KZelSdkManager* manager, const char* name)
{
    if (!manager)
        return nullptr;
    return static_cast<KZelScene*>(manager->CreateNewObjectFromClassId(ClassId, name, nullptr, nullptr));
}

KZelScene* KZelScene::Create(KZelObject* container, const char* name)
{
    if (!container)
        return nullptr;
    KZelScene* scene = Create(container->GetZelSdkManager(), name);
    if (scene)
        container->ConnectSrcObject(scene);
    return scene;
}

} // namespace zelsdk_2012_0
