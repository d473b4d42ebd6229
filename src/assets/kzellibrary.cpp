#include "assets/kzellibrary.h"

#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"

#include <new>

namespace zelsdk_2012_0 {

kZelClassId KZelLibrary::ClassId;

KZelPlug* KZelLibrary::SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                        const char*, const char*)
{
    void* memory = ZelSdkMalloc(sizeof(KZelLibrary));
    return FinishCreate(memory ? new (memory) KZelLibrary(manager, name) : nullptr, from);
}

KZelLibrary* KZelLibrary::Create(KZelSdkManager* manager, const char* name)
{
    if (!manager)
        return nullptr;
    return static_cast<KZelLibrary*>(manager->CreateNewObjectFromClassId(ClassId, name, nullptr, nullptr));
}

KZelLibrary* KZelLibrary::Create(KZelObject* container, const char* name)
{
    if (!container)
        return nullptr;
    KZelLibrary* library = Create(container->GetZelSdkManager(), name);
    if (library)
        container->ConnectSrcObject(library);
    return library;
}

} // namespace zelsdk_2012_0
