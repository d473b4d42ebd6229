#include "shading/kzelimplementation.h"

#include "manager/kzelsdkmanager.h"

#include <new>

namespace zelsdk_2012_0 {

kZelClassId KZelImplementation::ClassId;

const char* KZelImplementation::sLanguage = "ShaderLanguage";
const char* KZelImplementation::sLanguageVersion = "ShaderLanguageVersion";
const char* KZelImplementation::sRenderAPI = "RenderAPI";
const char* KZelImplementation::sRenderAPIVersion = "RenderAPIVersion";

KZelPlug* KZelImplementation::SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                               const char*, const char*)
{
    void* memory = ZelSdkMalloc(sizeof(KZelImplementation));
    return FinishCreate(memory ? new (memory) KZelImplementation(manager, name) : nullptr, from);
}

KZelImplementation* KZelImplementation::Create(KZelSdkManager* manager, const char* name)
{
    if (!manager)
        return nullptr;
    return static_cast<KZelImplementation*>(manager->CreateNewObjectFromClassId(ClassId, name, nullptr, nullptr));
}

KZelImplementation* KZelImplementation::Create(KZelObject* container, const char* name)
{
    if (!container)
        return nullptr;
    KZelImplementation* implementation = Create(container->GetZelSdkManager(), name);
    if (implementation)
        container->ConnectSrcObject(implementation);
    return implementation;
}

bool KZelImplementation::ConstructProperties(bool forceSet)
{
    KZelObject::ConstructProperties(forceSet);
    const KString empty;
    Language.InitWithDefault(this, sLanguage, empty, forceSet);
    LanguageVersion.InitWithDefault(this, sLanguageVersion, empty, forceSet);
    RenderAPI.InitWithDefault(this, sRenderAPI, empty, forceSet);
    RenderAPIVersion.InitWithDefault(this, sRenderAPIVersion, empty, forceSet);
    return true;
}

} // namespace zelsdk_2012_0
