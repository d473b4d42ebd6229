#include "shading/kzelimplementation.h"

namespace zelsdk_2012_0 {

const char* KZelImplementation::sLanguage = "ShaderLanguage";
const char* KZelImplementation::sLanguageVersion = "ShaderLanguageVersion";
const char* KZelImplementation::sRenderAPI = "RenderAPI";
const char* KZelImplementation::sRenderAPIVersion = "RenderAPIVersion";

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
