#include "scene/kzeldocument.h"

#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"

#include <new>

namespace zelsdk_2012_0 {

kZelClassId KZelDocument::ClassId;
kZelClassId KZelScene::ClassId;

namespace {

template <typename T>
T* CreateIn(KZelSdkManager* manager, const char* name)
{
    return manager ? static_cast<T*>(manager->CreateNewObjectFromClassId(T::ClassId, name, nullptr, nullptr))
                   : nullptr;
}

template <typename T>
T* CreateInContainer(KZelObject* container, const char* name)
{
    if (!container)
        return nullptr;
    T* object = CreateIn<T>(container->GetZelSdkManager(), name);
    if (object)
        container->ConnectSrcObject(object);
    return object;
}

} // namespace

KZelPlug* KZelDocument::SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                         const char*, const char*)
{
    void* memory = ZelSdkMalloc(sizeof(KZelDocument));
    return FinishCreate(memory ? new (memory) KZelDocument(manager, name) : nullptr, from);
}

KZelDocument* KZelDocument::Create(KZelSdkManager* manager, const char* name)
{
    return CreateIn<KZelDocument>(manager, name);
}

KZelDocument* KZelDocument::Create(KZelObject* container, const char* name)
{
    return CreateInContainer<KZelDocument>(container, name);
}

KZelPlug* KZelScene::SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                      const char*, const char*)
{
    void* memory = ZelSdkMalloc(sizeof(KZelScene));
    return FinishCreate(memory ? new (memory) KZelScene(manager, name) : nullptr, from);
}

KZelScene* KZelScene::Create(KZelSdkManager* manager, const char* name) { return CreateIn<KZelScene>(manager, name); }

KZelScene* KZelScene::Create(KZelObject* container, const char* name)
{
    return CreateInContainer<KZelScene>(container, name);
}

} // namespace zelsdk_2012_0
