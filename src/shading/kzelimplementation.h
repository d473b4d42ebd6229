#ifndef ZEL_SHADING_KZELIMPLEMENTATION_H
#define ZEL_SHADING_KZELIMPLEMENTATION_H

#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

/// How a shading object is realised for one rendering API and shading language. Objects list
/// their implementations as destination objects.
class KZelImplementation : public KZelObjectClass<KZelImplementation, KZelObject>
{
public:
    // The names of the four texts that describe the implementation.
    static const char* sLanguage;         // "ShaderLanguage"
    static const char* sLanguageVersion;  // "ShaderLanguageVersion"
    static const char* sRenderAPI;        // "RenderAPI"
    static const char* sRenderAPIVersion; // "RenderAPIVersion"

    KZelTypedProperty<KString> Language;
    KZelTypedProperty<KString> LanguageVersion;
    KZelTypedProperty<KString> RenderAPI;
    KZelTypedProperty<KString> RenderAPIVersion;

protected:
    friend class KZelObjectClass<KZelImplementation, KZelObject>;
    KZelImplementation(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelImplementation, KZelObject>(manager, name)
    {
    }
    bool ConstructProperties(bool forceSet) override;
};

} // namespace zelsdk_2012_0

#endif
