#ifndef ZEL_SCENE_KZELLIGHT_H
#define ZEL_SCENE_KZELLIGHT_H

#include "core/kstring.h"
#include "core/kstringlist.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

class KZelTexture;

/// A light source, described entirely by its properties; it computes nothing. A texture
/// connected to it is its shadow texture.
class KZelLight : public KZelObjectClass<KZelLight, KZelNodeAttribute>
{
public:
    /// "Point Light", "Infinite Light", "Spot Light".
    enum ELightType : int
    {
        ePointLight = 0,
        eInfiniteLight = 1,
        eSpotLight = 2
    };
    /// "None", "Linear", "Quadratic", "Cubic".
    enum EDecayType : int
    {
        eDecayNone = 0,
        eDecayLinear = 1,
        eDecayQuadratic = 2,
        eDecayCubic = 3
    };

    static const char* sLightType;
    static const char* sCastLight;
    static const char* sDrawVolumetricLight;
    static const char* sDrawGroundProjection;
    static const char* sDrawFrontFacingVolumetricLight;
    static const char* sIntensity;
    static const char* sHotSpot;
    static const char* sConeAngle;
    static const char* sFog;
    static const char* sDecayType;
    static const char* sDecayStart;
    static const char* sFileName;
    static const char* sEnableNearAttenuation;
    static const char* sNearAttenuationStart;
    static const char* sNearAttenuationEnd;
    static const char* sEnableFarAttenuation;
    static const char* sFarAttenuationStart;
    static const char* sFarAttenuationEnd;
    static const char* sCastShadows;
    static const char* sShadowColor;

    static const ELightType sDefaultLightType;
    static const bool sDefaultCastLight;
    static const bool sDefaultDrawVolumetricLight;
    static const bool sDefaultDrawGroundProjection;
    static const bool sDefaultDrawFrontFacingVolumetricLight;
    /// (1, 1, 1): the light's, over the attribute's.
    static const zelVectorTemplate3<double> sDefaultColor;
    static const double sDefaultIntensity;
    static const double sDefaultHotSpot;
    static const double sDefaultConeAngle;
    static const double sDefaultFog;
    static const EDecayType sDefaultDecayType;
    static const double sDefaultDecayStart;
    /// The default of the light's "FileName" property: empty.
    inline static KString sDefaultFileName;
    static const bool sDefaultEnableNearAttenuation;
    static const double sDefaultNearAttenuationStart;
    static const double sDefaultNearAttenuationEnd;
    static const bool sDefaultEnableFarAttenuation;
    static const double sDefaultFarAttenuationStart;
    static const double sDefaultFarAttenuationEnd;
    static const bool sDefaultCastShadows;
    static const zelVectorTemplate3<double> sDefaultShadowColor;

    EAttributeType GetAttributeType() const override { return eAttributeLight; }

    /// Connects one more texture; a texture connected before stays, null connects nothing.
    void SetShadowTexture(KZelTexture* texture);
    /// The first texture connected; null without one.
    KZelTexture* GetShadowTexture() const;

    /// "Light".
    KStringList GetTypeFlags() const override;

    KZelTypedProperty<ELightType> LightType;
    KZelTypedProperty<bool> CastLight;
    KZelTypedProperty<bool> DrawVolumetricLight;
    KZelTypedProperty<bool> DrawGroundProjection;
    KZelTypedProperty<bool> DrawFrontFacingVolumetricLight;
    // "Color" is the attribute's member, with the light's default and the animatable flag.
    KZelTypedProperty<double> Intensity;
    KZelTypedProperty<double> HotSpot;
    KZelTypedProperty<double> ConeAngle;
    KZelTypedProperty<double> Fog;
    KZelTypedProperty<EDecayType> DecayType;
    KZelTypedProperty<double> DecayStart;
    KZelTypedProperty<KString> FileName;
    KZelTypedProperty<bool> EnableNearAttenuation;
    KZelTypedProperty<double> NearAttenuationStart;
    KZelTypedProperty<double> NearAttenuationEnd;
    KZelTypedProperty<bool> EnableFarAttenuation;
    KZelTypedProperty<double> FarAttenuationStart;
    KZelTypedProperty<double> FarAttenuationEnd;
    KZelTypedProperty<bool> CastShadows;
    KZelTypedProperty<zelVectorTemplate3<double>> ShadowColor;

protected:
    friend class KZelObjectClass<KZelLight, KZelNodeAttribute>;
    KZelLight(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelLight, KZelNodeAttribute>(manager, name)
    {
    }

    /// Every property back to its default; labels and flags stay as they are.
    virtual void Init();
    bool ConstructProperties(bool forceSet) override;
};

} // namespace zelsdk_2012_0

#endif
