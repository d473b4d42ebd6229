/*
 * Defines the default values and builds the properties of three material classes, each extending
 * the one before: the base material, Lambert and Phong. Every ConstructProperties calls its
 * parent's version first, then adds its own channels and passes forceSet on unchanged. The shading
 * model name is therefore handled several times on the way down, and the most derived class has
 * the last word. The base also offers helpers that move colours and doubles between plain values
 * and properties.
 */
#include "geometry/kzelsurfacematerial.h"

#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "math/kzelcolor.h"
#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

// The alias is needed because the type at the start of each definition below is looked up outside
// the class, where the nested name is not visible.
typedef KZelSurfaceLambert::Double3 Double3;

const Double3 KZelSurfaceLambert::sEmissiveDefault(0.0, 0.0, 0.0);
const double KZelSurfaceLambert::sEmissiveFactorDefault = 1.0;
const Double3 KZelSurfaceLambert::sAmbientDefault(0.2, 0.2, 0.2);
const double KZelSurfaceLambert::sAmbientFactorDefault = 1.0;
const Double3 KZelSurfaceLambert::sDiffuseDefault(0.8, 0.8, 0.8);
const double KZelSurfaceLambert::sDiffuseFactorDefault = 1.0;
const Double3 KZelSurfaceLambert::sBumpDefault(0.0, 0.0, 0.0);
const Double3 KZelSurfaceLambert::sNormalMapDefault(0.0, 0.0, 0.0);
const double KZelSurfaceLambert::sBumpFactorDefault = 1.0;
const Double3 KZelSurfaceLambert::sTransparentDefault(0.0, 0.0, 0.0);
// The one factor that starts at 0.0; the other channel factors here start at 1.0.
const double KZelSurfaceLambert::sTransparencyFactorDefault = 0.0;
const Double3 KZelSurfaceLambert::sDisplacementDefault(0.0, 0.0, 0.0);
const double KZelSurfaceLambert::sDisplacementFactorDefault = 1.0;
const Double3 KZelSurfaceLambert::sVectorDisplacementDefault(0.0, 0.0, 0.0);
const double KZelSurfaceLambert::sVectorDisplacementFactorDefault = 1.0;

// Phong has constants only for what it adds. Its emissive, ambient, diffuse and other inherited
// channels start from the Lambert values above.
const Double3 KZelSurfacePhong::sSpecularDefault(0.2, 0.2, 0.2);
const double KZelSurfacePhong::sSpecularFactorDefault = 1.0;
const double KZelSurfacePhong::sShininessDefault = 20.0;
const Double3 KZelSurfacePhong::sReflectionDefault(0.0, 0.0, 0.0);
const double KZelSurfacePhong::sReflectionFactorDefault = 1.0;

// ---------------------------------------------------------------------------------------
// KZelSurfaceMaterial

bool KZelSurfaceMaterial::ConstructProperties(bool forceSet)
{
    // The parent's result is not examined, here or in the overrides below, and each of them
    // returns true.
    KZelObjectClass<KZelSurfaceMaterial, KZelObject>::ConstructProperties(forceSet);
    ShadingModel.InitWithDefault(this, sShadingModel, DTString, KString(sShadingModelDefault), forceSet);
    MultiLayer.InitWithDefault(this, sMultiLayer, DTBool, sMultiLayerDefault, forceSet);
    return true;
}

bool KZelSurfaceMaterial::SetColorParameter(KZelProperty property, const KZelColor& color)
{
    // Only components 0 to 2 are passed on; anything else the colour holds is dropped. The return
    // value is that of the property's Set.
    const Double3 value(color[0], color[1], color[2]);
    return property.Set(&value, eZelTypeDouble3, true);
}

bool KZelSurfaceMaterial::GetColorParameter(KZelProperty property, KZelColor& color)
{
    // Starting from zeros means that a Get which writes nothing yields (0, 0, 0) in the first
    // three components, not leftover memory.
    Double3 value(0.0, 0.0, 0.0);
    property.Get(&value, eZelTypeDouble3);
    color[0] = value[0];
    color[1] = value[1];
    color[2] = value[2];
    // The result is constant, so it does not tell a caller whether a value was read.
    return true;
}

bool KZelSurfaceMaterial::SetDoubleParameter(KZelProperty property, double value)
{
    return property.Set(&value, eZelTypeDouble, true);
}

bool KZelSurfaceMaterial::GetDoubleParameter(KZelProperty property, double& value)
{
    // The property writes straight into the caller's variable. If Get writes nothing, the old
    // value stays, so callers should pass in an initialised double; the true below does not report
    // which case occurred.
    property.Get(&value, eZelTypeDouble);
    return true;
}

// ---------------------------------------------------------------------------------------
// KZelSurfaceLambert

bool KZelSurfaceLambert::ConstructProperties(bool forceSet)
{
    // The parent must come first: it sets up ShadingModel with the general default, and the call
    // at the end of this method supplies "Lambert" afterwards. In the opposite order the general
    // default would be applied last.
    KZelObjectClass<KZelSurfaceLambert, KZelSurfaceMaterial>::ConstructProperties(forceSet);
    EmissiveColor.InitWithDefault(this, sEmissive, DTColor3, sEmissiveDefault, forceSet);
    EmissiveFactor.InitWithDefault(this, sEmissiveFactor, DTDouble, sEmissiveFactorDefault, forceSet);
    AmbientColor.InitWithDefault(this, sAmbient, DTColor3, sAmbientDefault, forceSet);
    AmbientFactor.InitWithDefault(this, sAmbientFactor, DTDouble, sAmbientFactorDefault, forceSet);
    DiffuseColor.InitWithDefault(this, sDiffuse, DTColor3, sDiffuseDefault, forceSet);
    DiffuseFactor.InitWithDefault(this, sDiffuseFactor, DTDouble, sDiffuseFactorDefault, forceSet);
    // The bump channel is made before the normal map, whose member comes first.
    Bump.InitWithDefault(this, sBump, DTDouble3, sBumpDefault, forceSet);
    // Bump and normal map are registered as DTDouble3, while the colour channels use DTColor3. The
    // C++ type is Double3 for both, so the compiler would not notice a swapped tag.
    NormalMap.InitWithDefault(this, sNormalMap, DTDouble3, sNormalMapDefault, forceSet);
    BumpFactor.InitWithDefault(this, sBumpFactor, DTDouble, sBumpFactorDefault, forceSet);
    TransparentColor.InitWithDefault(this, sTransparentColor, DTColor3, sTransparentDefault, forceSet);
    TransparencyFactor.InitWithDefault(this, sTransparencyFactor, DTDouble, sTransparencyFactorDefault, forceSet);
    DisplacementColor.InitWithDefault(this, sDisplacementColor, DTColor3, sDisplacementDefault, forceSet);
    DisplacementFactor.InitWithDefault(this, sDisplacementFactor, DTDouble, sDisplacementFactorDefault, forceSet);
    VectorDisplacementColor.InitWithDefault(this, sVectorDisplacementColor, DTColor3, sVectorDisplacementDefault,
                                            forceSet);
    VectorDisplacementFactor.InitWithDefault(this, sVectorDisplacementFactor, DTDouble,
                                             sVectorDisplacementFactorDefault, forceSet);
    // The model name lives on the class page; later Lamberts inherit it.
    ShadingModel.InitWithDefault(this, sShadingModel, DTString, KString("Lambert"), forceSet);
    return true;
}

// ---------------------------------------------------------------------------------------
// KZelSurfacePhong

bool KZelSurfacePhong::ConstructProperties(bool forceSet)
{
    // This runs the whole Lambert setup, so the inherited channels exist and ShadingModel is bound
    // before anything Phong-specific happens.
    KZelObjectClass<KZelSurfacePhong, KZelSurfaceLambert>::ConstructProperties(forceSet);
    SpecularColor.InitWithDefault(this, sSpecular, DTColor3, sSpecularDefault, forceSet);
    SpecularFactor.InitWithDefault(this, sSpecularFactor, DTDouble, sSpecularFactorDefault, forceSet);
    Shininess.InitWithDefault(this, sShininess, DTDouble, sShininessDefault, forceSet);
    ReflectionColor.InitWithDefault(this, sReflection, DTColor3, sReflectionDefault, forceSet);
    ReflectionFactor.InitWithDefault(this, sReflectionFactor, DTDouble, sReflectionFactorDefault, forceSet);
    // Has to follow the parent call, which binds ShadingModel and offers "Lambert" as its default;
    // Init then replaces the name with "Phong".
    Init();
    return true;
}

// Uses Set on the property that is already bound, not another InitWithDefault, so the name is
// written whatever forceSet was.
void KZelSurfacePhong::Init() { ShadingModel.Set(KString("Phong")); }

} // namespace zelsdk_2012_0
