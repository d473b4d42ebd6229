/*
 * Extends the Lambert material with five more channels, each held as a typed property of the
 * material and paired with a default constant. Outside code reads a channel through a getter,
 * while construction stays behind the class template that the material derives from.
 */
#ifndef ZEL_GEOMETRY_KZELSURFACEPHONG_H
#define ZEL_GEOMETRY_KZELSURFACEPHONG_H

#include "geometry/kzelsurfacelambert.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// The Lambert model with specular, shininess and reflection channels.
class KZelSurfacePhong : public KZelObjectClass<KZelSurfacePhong, KZelSurfaceLambert>
{
public:
    // Declared without values, so a default can change in its defining source file without
    // touching this header.
    static const Double3 sSpecularDefault;
    static const double sSpecularFactorDefault;
    static const double sShininessDefault;
    static const Double3 sReflectionDefault;
    static const double sReflectionFactorDefault;

    // The getters return the property handle by value, not the colour or number it holds.
    KZelTypedProperty<Double3> GetSpecularColor() const { return SpecularColor; }
    KZelTypedProperty<double> GetSpecularFactor() const { return SpecularFactor; }
    KZelTypedProperty<double> GetShininess() const { return Shininess; }
    KZelTypedProperty<Double3> GetReflectionColor() const { return ReflectionColor; }
    KZelTypedProperty<double> GetReflectionFactor() const { return ReflectionFactor; }

protected:
    // The constructor is protected, so without this friendship the template could not create an
    // instance.
    friend class KZelObjectClass<KZelSurfacePhong, KZelSurfaceLambert>;
    KZelSurfacePhong(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSurfacePhong, KZelSurfaceLambert>(manager, name)
    {
    }

    bool ConstructProperties(bool forceSet) override;
    /// "ShadingModel" becomes "Phong", with the equality rule.
    void Init();

    KZelTypedProperty<Double3> SpecularColor;
    KZelTypedProperty<double> SpecularFactor;
    KZelTypedProperty<double> Shininess;
    KZelTypedProperty<Double3> ReflectionColor;
    KZelTypedProperty<double> ReflectionFactor;
};

} // namespace zelsdk_2012_0

#endif
