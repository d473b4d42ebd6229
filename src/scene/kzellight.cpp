/*
 * Defines the light attribute's property names, defaults and enum labels, and the code that puts
 * them on a light. VisitProperties is the one table that ties a member to its name, type, default
 * and flag; ConstructProperties walks it to create the properties, and Init walks it to set them
 * to their defaults. The shadow texture is not a property but a source object connected to the
 * light and found again by its class.
 */
#include "scene/kzellight.h"

#include "geometry/kzeltexture.h"
#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

// The properties are created under these strings, not under their member names, and two of them
// differ: CastLight is "CastLightOnObject", and ConeAngle is "Cone angle", with a space and a
// small a.
const char* KZelLight::sLightType = "LightType";
const char* KZelLight::sCastLight = "CastLightOnObject";
const char* KZelLight::sDrawVolumetricLight = "DrawVolumetricLight";
const char* KZelLight::sDrawGroundProjection = "DrawGroundProjection";
const char* KZelLight::sDrawFrontFacingVolumetricLight = "DrawFrontFacingVolumetricLight";
const char* KZelLight::sIntensity = "Intensity";
const char* KZelLight::sHotSpot = "HotSpot";
const char* KZelLight::sConeAngle = "Cone angle";
const char* KZelLight::sFog = "Fog";
const char* KZelLight::sDecayType = "DecayType";
const char* KZelLight::sDecayStart = "DecayStart";
const char* KZelLight::sFileName = "FileName";
const char* KZelLight::sEnableNearAttenuation = "EnableNearAttenuation";
const char* KZelLight::sNearAttenuationStart = "NearAttenuationStart";
const char* KZelLight::sNearAttenuationEnd = "NearAttenuationEnd";
const char* KZelLight::sEnableFarAttenuation = "EnableFarAttenuation";
const char* KZelLight::sFarAttenuationStart = "FarAttenuationStart";
const char* KZelLight::sFarAttenuationEnd = "FarAttenuationEnd";
const char* KZelLight::sCastShadows = "CastShadows";
const char* KZelLight::sShadowColor = "ShadowColor";

// These constants serve both as the defaults given at creation and as the values Init writes, so
// the two cannot drift apart.
const KZelLight::ELightType KZelLight::sDefaultLightType = KZelLight::ePointLight;
const bool KZelLight::sDefaultCastLight = true;
const bool KZelLight::sDefaultDrawVolumetricLight = true;
const bool KZelLight::sDefaultDrawGroundProjection = true;
const bool KZelLight::sDefaultDrawFrontFacingVolumetricLight = false;
const zelVectorTemplate3<double> KZelLight::sDefaultColor(1.0, 1.0, 1.0);
const double KZelLight::sDefaultIntensity = 100.0;
const double KZelLight::sDefaultHotSpot = 0.0;
const double KZelLight::sDefaultConeAngle = 45.0;
const double KZelLight::sDefaultFog = 50.0;
const KZelLight::EDecayType KZelLight::sDefaultDecayType = KZelLight::eDecayNone;
const double KZelLight::sDefaultDecayStart = 0.0;
const bool KZelLight::sDefaultEnableNearAttenuation = false;
const double KZelLight::sDefaultNearAttenuationStart = 0.0;
const double KZelLight::sDefaultNearAttenuationEnd = 0.0;
const bool KZelLight::sDefaultEnableFarAttenuation = false;
const double KZelLight::sDefaultFarAttenuationStart = 0.0;
const double KZelLight::sDefaultFarAttenuationEnd = 0.0;
const bool KZelLight::sDefaultCastShadows = false;
const zelVectorTemplate3<double> KZelLight::sDefaultShadowColor(0.0, 0.0, 0.0);

namespace {

// Added to the property in this order, so a label's place has to match the enumerator it
// describes.
const char* const kLightTypeLabels[] = {"Point Light", "Infinite Light", "Spot Light"};
const char* const kDecayTypeLabels[] = {"None", "Linear", "Quadratic", "Cubic"};

/// The 21 properties in their order, each with its name, data type, default and flag:
/// creation and Init walk the same list.
template <typename Visit>
void VisitProperties(KZelLight& light, Visit&& visit)
{
    using L = KZelLight;
    // Eleven entries, the colours and the doubles, are animatable; the ten switches, enums and the
    // file name are not. A new property needs one visit line below, and creation and Init then
    // both cover it.
    const auto none = ZelPropertyFlags::eZelNoFlag;
    const auto animatable = ZelPropertyFlags::eZelAnimatable;
    visit(light.LightType, L::sLightType, DTEnum, L::sDefaultLightType, none);
    visit(light.CastLight, L::sCastLight, DTBool, L::sDefaultCastLight, none);
    visit(light.DrawVolumetricLight, L::sDrawVolumetricLight, DTBool, L::sDefaultDrawVolumetricLight, none);
    visit(light.DrawGroundProjection, L::sDrawGroundProjection, DTBool, L::sDefaultDrawGroundProjection, none);
    visit(light.DrawFrontFacingVolumetricLight, L::sDrawFrontFacingVolumetricLight, DTBool,
          L::sDefaultDrawFrontFacingVolumetricLight, none);
    visit(light.Color, L::sColor, DTColor3, L::sDefaultColor, animatable);
    visit(light.Intensity, L::sIntensity, DTDouble, L::sDefaultIntensity, animatable);
    visit(light.HotSpot, L::sHotSpot, DTDouble, L::sDefaultHotSpot, animatable);
    visit(light.ConeAngle, L::sConeAngle, DTDouble, L::sDefaultConeAngle, animatable);
    visit(light.Fog, L::sFog, DTDouble, L::sDefaultFog, animatable);
    visit(light.DecayType, L::sDecayType, DTEnum, L::sDefaultDecayType, none);
    visit(light.DecayStart, L::sDecayStart, DTDouble, L::sDefaultDecayStart, animatable);
    visit(light.FileName, L::sFileName, DTString, L::sDefaultFileName, none);
    visit(light.EnableNearAttenuation, L::sEnableNearAttenuation, DTBool, L::sDefaultEnableNearAttenuation, none);
    visit(light.NearAttenuationStart, L::sNearAttenuationStart, DTDouble, L::sDefaultNearAttenuationStart,
          animatable);
    visit(light.NearAttenuationEnd, L::sNearAttenuationEnd, DTDouble, L::sDefaultNearAttenuationEnd, animatable);
    visit(light.EnableFarAttenuation, L::sEnableFarAttenuation, DTBool, L::sDefaultEnableFarAttenuation, none);
    visit(light.FarAttenuationStart, L::sFarAttenuationStart, DTDouble, L::sDefaultFarAttenuationStart, animatable);
    visit(light.FarAttenuationEnd, L::sFarAttenuationEnd, DTDouble, L::sDefaultFarAttenuationEnd, animatable);
    visit(light.CastShadows, L::sCastShadows, DTBool, L::sDefaultCastShadows, none);
    visit(light.ShadowColor, L::sShadowColor, DTColor3, L::sDefaultShadowColor, animatable);
}

// N is deduced from the array, so a table can gain a label without a count to update.
template <size_t N>
void AddLabels(KZelProperty& property, const char* const (&labels)[N])
{
    // A label already there is not added twice, so the lists stay as they are for every light.
    for (const char* label : labels)
        property.AddEnumValue(label);
}

} // namespace

bool KZelLight::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelLight, KZelNodeAttribute>::ConstructProperties(forceSet);
    // "Color" exists already: the attribute made it with its own default and no flag, which
    // the light's replace when forced (the first light, whose values become the class's).
    VisitProperties(*this, [&](auto& member, const char* name, const KZelDataType& type, const auto& value,
                               ZelPropertyFlags::eZelPropertyFlags flag) {
        // The lambda is generic because members and defaults differ in type. forceSet is handed on
        // unchanged, so one choice holds for the whole walk.
        member.InitWithDefault(this, name, type, value, forceSet, flag);
    });
    // Labels come after the walk, since the two enum properties have to be set up before values
    // are added to them.
    AddLabels(LightType, kLightTypeLabels);
    AddLabels(DecayType, kDecayTypeLabels);
    return true;
}

// Writes the defaults without condition, where creation leaves that to forceSet: an intensity of
// 250 goes back to 100. Name, type and flag go unused here, as the properties must already have
// been created.
void KZelLight::Init()
{
    VisitProperties(*this, [](auto& member, const char*, const KZelDataType&, const auto& value,
                              ZelPropertyFlags::eZelPropertyFlags) { member.Set(value); });
}

// Null is ignored, so passing it does not remove a texture set earlier. The light stores no
// pointer of its own, only the connection.
void KZelLight::SetShadowTexture(KZelTexture* texture)
{
    if (texture)
        ConnectSrcObject(texture);
}

KZelTexture* KZelLight::GetShadowTexture() const
{
    // Looked up anew on each call; index 0 asks for the first connected source of the texture
    // class.
    return KZelCheckedCast<KZelTexture>(GetSrcObject(KZelTexture::ClassId, 0));
}

KStringList KZelLight::GetTypeFlags() const
{
    // Built afresh for each call with a single flag, which is the same for point, infinite and
    // spot lights.
    KStringList flags;
    flags.Add("Light");
    return flags;
}

} // namespace zelsdk_2012_0
