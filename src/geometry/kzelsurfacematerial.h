#ifndef ZEL_GEOMETRY_KZELSURFACEMATERIAL_H
#define ZEL_GEOMETRY_KZELSURFACEMATERIAL_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The base of surface materials.
class KZelSurfaceMaterial : public KZelObjectClass<KZelSurfaceMaterial, KZelObject>
{
public:
    // The names of the material channels that textures connect to.
    static constexpr const char* sDiffuse = "DiffuseColor";
    static constexpr const char* sDiffuseFactor = "DiffuseFactor";
    static constexpr const char* sEmissive = "EmissiveColor";
    static constexpr const char* sEmissiveFactor = "EmissiveFactor";
    static constexpr const char* sAmbient = "AmbientColor";
    static constexpr const char* sAmbientFactor = "AmbientFactor";
    static constexpr const char* sSpecular = "SpecularColor";
    static constexpr const char* sSpecularFactor = "SpecularFactor";
    static constexpr const char* sShininess = "ShininessExponent";
    static constexpr const char* sNormalMap = "NormalMap";
    static constexpr const char* sBump = "Bump";
    static constexpr const char* sTransparentColor = "TransparentColor";
    static constexpr const char* sTransparencyFactor = "TransparencyFactor";
    static constexpr const char* sReflection = "ReflectionColor";
    static constexpr const char* sReflectionFactor = "ReflectionFactor";
    static constexpr const char* sDisplacementColor = "DisplacementColor";
    static constexpr const char* sVectorDisplacementColor = "VectorDisplacementColor";

protected:
    friend class KZelObjectClass<KZelSurfaceMaterial, KZelObject>;
    KZelSurfaceMaterial(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSurfaceMaterial, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
