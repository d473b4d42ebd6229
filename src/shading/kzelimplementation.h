#ifndef ZEL_SHADING_KZELIMPLEMENTATION_H
#define ZEL_SHADING_KZELIMPLEMENTATION_H

#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

/// How a shading object is realised for one rendering API and shading language. Objects list
/// their implementations as destination objects.
class KZelImplementation : public KZelObject
{
public:
    static kZelClassId ClassId;

    // The names of the four texts that describe the implementation.
    static const char* sLanguage;         // "ShaderLanguage"
    static const char* sLanguageVersion;  // "ShaderLanguageVersion"
    static const char* sRenderAPI;        // "RenderAPI"
    static const char* sRenderAPIVersion; // "RenderAPIVersion"

    static KZelImplementation* Create(KZelSdkManager* manager, const char* name);
    /// Null for a null container; else made as above and connected into the container.
    static KZelImplementation* Create(KZelObject* container, const char* name);
    static KZelPlug* SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                      const char* fileType, const char* fileSubType);

    kZelClassId GetClassId() const override { return ClassId; }

    KZelTypedProperty<KString> Language;
    KZelTypedProperty<KString> LanguageVersion;
    KZelTypedProperty<KString> RenderAPI;
    KZelTypedProperty<KString> RenderAPIVersion;

protected:
    KZelImplementation(KZelSdkManager& manager, const char* name) : KZelObject(manager, name) {}
    bool ConstructProperties(bool forceSet) override;
};

} // namespace zelsdk_2012_0

#endif
