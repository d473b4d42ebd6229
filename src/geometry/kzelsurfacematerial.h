#ifndef ZEL_GEOMETRY_KZELSURFACEMATERIAL_H
#define ZEL_GEOMETRY_KZELSURFACEMATERIAL_H

#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

class KZelColor;

/// The base of surface materials: it only names its shading model. Every channel of the
/// derived models is a property of the material, so textures shade a channel by being
/// connected to the property of that name.
class KZelSurfaceMaterial : public KZelObjectClass<KZelSurfaceMaterial, KZelObject>
{
public:
    // The property names of the material channels; textures, layer elements, converters and
    // file formats name channels by these.
    static constexpr const char* sShadingModel = "ShadingModel";
    static constexpr const char* sMultiLayer = "MultiLayer";
    static constexpr const char* sEmissive = "EmissiveColor";
    static constexpr const char* sEmissiveFactor = "EmissiveFactor";
    static constexpr const char* sAmbient = "AmbientColor";
    static constexpr const char* sAmbientFactor = "AmbientFactor";
    static constexpr const char* sDiffuse = "DiffuseColor";
    static constexpr const char* sDiffuseFactor = "DiffuseFactor";
    static constexpr const char* sSpecular = "SpecularColor";
    static constexpr const char* sSpecularFactor = "SpecularFactor";
    static constexpr const char* sShininess = "ShininessExponent";
    static constexpr const char* sBump = "Bump";
    static constexpr const char* sNormalMap = "NormalMap";
    static constexpr const char* sBumpFactor = "BumpFactor";
    static constexpr const char* sTransparentColor = "TransparentColor";
    static constexpr const char* sTransparencyFactor = "TransparencyFactor";
    static constexpr const char* sReflection = "ReflectionColor";
    static constexpr const char* sReflectionFactor = "ReflectionFactor";
    static constexpr const char* sDisplacementColor = "DisplacementColor";
    static constexpr const char* sDisplacementFactor = "DisplacementFactor";
    static constexpr const char* sVectorDisplacementColor = "VectorDisplacementColor";
    static constexpr const char* sVectorDisplacementFactor = "VectorDisplacementFactor";

    /// "Unknown".
    static constexpr const char* sShadingModelDefault = "Unknown";
    static constexpr bool sMultiLayerDefault = false;

    KZelTypedProperty<KString> GetShadingModel() const { return ShadingModel; }
    KZelTypedProperty<bool> GetMultiLayer() const { return MultiLayer; }

protected:
    friend class KZelObjectClass<KZelSurfaceMaterial, KZelObject>;
    KZelSurfaceMaterial(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSurfaceMaterial, KZelObject>(manager, name)
    {
    }

    bool ConstructProperties(bool forceSet) override;

    /// Writes red, green and blue as three doubles, with the equality rule.
    bool SetColorParameter(KZelProperty property, const KZelColor& color);
    /// Reads three doubles into red, green and blue; alpha stays.
    bool GetColorParameter(KZelProperty property, KZelColor& color);
    bool SetDoubleParameter(KZelProperty property, double value);
    bool GetDoubleParameter(KZelProperty property, double& value);

    KZelTypedProperty<KString> ShadingModel;
    KZelTypedProperty<bool> MultiLayer;
};

} // namespace zelsdk_2012_0

#endif
