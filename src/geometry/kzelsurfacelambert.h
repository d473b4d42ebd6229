/*
 * Declares a material whose channels are typed properties, nearly all of them a vector value
 * paired with a scalar factor. The constructor only forwards to the base; ConstructProperties then
 * binds each member to the object under its name and gives it the matching static default. Callers
 * reach the channels through getters, while derived materials use the protected members directly
 * and extend ConstructProperties by calling this one first.
 */
#ifndef ZEL_GEOMETRY_KZELSURFACELAMBERT_H
#define ZEL_GEOMETRY_KZELSURFACELAMBERT_H

#include "geometry/kzelsurfacematerial.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// The diffuse shading model: emissive, ambient, diffuse, bump, normal-map, transparency and
/// displacement channels.
class KZelSurfaceLambert : public KZelObjectClass<KZelSurfaceLambert, KZelSurfaceMaterial>
{
public:
    typedef zelVectorTemplate3<double> Double3;

    // Starting values handed to InitWithDefault when the properties are made. They are defined
    // outside the class, so changing one there needs no change in this header.
    static const Double3 sEmissiveDefault;
    static const double sEmissiveFactorDefault;
    static const Double3 sAmbientDefault;
    static const double sAmbientFactorDefault;
    static const Double3 sDiffuseDefault;
    static const double sDiffuseFactorDefault;
    static const Double3 sBumpDefault;
    static const Double3 sNormalMapDefault;
    static const double sBumpFactorDefault;
    static const Double3 sTransparentDefault;
    static const double sTransparencyFactorDefault;
    static const Double3 sDisplacementDefault;
    static const double sDisplacementFactorDefault;
    static const Double3 sVectorDisplacementDefault;
    static const double sVectorDisplacementFactorDefault;

    // Each getter returns the property object by value, not a reference to the member, so
    // assigning to the result does not rebind the material's own member.
    KZelTypedProperty<Double3> GetEmissiveColor() const { return EmissiveColor; }
    KZelTypedProperty<double> GetEmissiveFactor() const { return EmissiveFactor; }
    KZelTypedProperty<Double3> GetAmbientColor() const { return AmbientColor; }
    KZelTypedProperty<double> GetAmbientFactor() const { return AmbientFactor; }
    KZelTypedProperty<Double3> GetDiffuseColor() const { return DiffuseColor; }
    KZelTypedProperty<double> GetDiffuseFactor() const { return DiffuseFactor; }
    KZelTypedProperty<Double3> GetBump() const { return Bump; }
    KZelTypedProperty<double> GetBumpFactor() const { return BumpFactor; }
    KZelTypedProperty<Double3> GetTransparentColor() const { return TransparentColor; }
    KZelTypedProperty<double> GetTransparencyFactor() const { return TransparencyFactor; }
    KZelTypedProperty<Double3> GetDisplacementColor() const { return DisplacementColor; }
    KZelTypedProperty<double> GetDisplacementFactor() const { return DisplacementFactor; }

protected:
    friend class KZelObjectClass<KZelSurfaceLambert, KZelSurfaceMaterial>;
    KZelSurfaceLambert(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSurfaceLambert, KZelSurfaceMaterial>(manager, name)
    {
    }

    // Until this has run, the members below are default-constructed and tied to no object, so a
    // derived override has to call it before touching them.
    bool ConstructProperties(bool forceSet) override;

    KZelTypedProperty<Double3> EmissiveColor;
    KZelTypedProperty<double> EmissiveFactor;
    KZelTypedProperty<Double3> AmbientColor;
    KZelTypedProperty<double> AmbientFactor;
    KZelTypedProperty<Double3> DiffuseColor;
    KZelTypedProperty<double> DiffuseFactor;
    // The normal map and the vector displacement pair have no getter in this class; derived
    // classes can use the members, which are protected.
    KZelTypedProperty<Double3> NormalMap;
    KZelTypedProperty<Double3> Bump;
    KZelTypedProperty<double> BumpFactor;
    KZelTypedProperty<Double3> TransparentColor;
    KZelTypedProperty<double> TransparencyFactor;
    KZelTypedProperty<Double3> DisplacementColor;
    KZelTypedProperty<double> DisplacementFactor;
    KZelTypedProperty<Double3> VectorDisplacementColor;
    KZelTypedProperty<double> VectorDisplacementFactor;
};

} // namespace zelsdk_2012_0

#endif
