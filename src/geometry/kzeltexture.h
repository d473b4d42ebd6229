#ifndef ZEL_GEOMETRY_KZELTEXTURE_H
#define ZEL_GEOMETRY_KZELTEXTURE_H

#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelvector4.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

/// The base of textures: how an image, a stack of images or procedural data is laid onto a
/// surface. A texture shades a material channel by being a source of that channel's
/// property, or is listed by a texture layer element of a geometry.
class KZelTexture : public KZelObjectClass<KZelTexture, KZelObject>
{
public:
    typedef zelVectorTemplate3<double> Double3;

    /// Stored in "TextureTypeUse" under other numbers (those of the labels).
    enum ETextureUse : int
    {
        eStandard = 0,
        eShadowMap = 1,
        eLightMap = 2,
        eSphericalReflexionMap = 3,
        eSphereReflexionMap = 4,
        eBumpNormalMap = 5
    };
    /// With the planar normal, stored in "CurrentMappingType" under other numbers.
    enum EMappingType : int
    {
        eNullMapping = 0,
        ePlanar = 1,
        eSpherical = 2,
        eCylindrical = 3,
        eBox = 4,
        eFace = 5,
        eUV = 6,
        eEnvironment = 7
    };
    enum EPlanarMappingNormal : int
    {
        ePlanarNormalX = 0,
        ePlanarNormalY = 1,
        ePlanarNormalZ = 2
    };
    enum EWrapMode : int
    {
        eRepeat = 0,
        eClamp = 1
    };
    enum EBlendMode : int
    {
        eTranslucent = 0,
        eAdditive = 1,
        eModulate = 2,
        eModulate2 = 3
    };
    enum EAlphaSource : int
    {
        eNoAlphaSource = 0,
        eRGBIntensity = 1,
        eBlack = 2
    };

    /// "TextureVideoClip", for every texture class.
    KString GetTextureType() const { return KString("TextureVideoClip"); }

    /// A use outside the enumeration stores "Color".
    void SetTextureUse(ETextureUse use);
    /// A stored value outside the labels reads as eStandard.
    ETextureUse GetTextureUse() const;
    void SetMappingType(EMappingType type);
    EMappingType GetMappingType() const { return mMappingType; }
    /// Stored always; reaches "CurrentMappingType" only while the mapping is planar.
    void SetPlanarMappingNormal(EPlanarMappingNormal normal);
    EPlanarMappingNormal GetPlanarMappingNormal() const { return mPlanarMappingNormal; }
    void SetWrapMode(EWrapMode u, EWrapMode v);
    EWrapMode GetWrapModeU() const { return WrapModeU.Get(); }
    EWrapMode GetWrapModeV() const { return WrapModeV.Get(); }
    void SetBlendMode(EBlendMode mode) { CurrentTextureBlendMode.Set(mode); }
    EBlendMode GetBlendMode() const { return CurrentTextureBlendMode.Get(); }
    void SetSwapUV(bool swap) { UVSwap.Set(swap); }
    bool GetSwapUV() const { return UVSwap.Get(); }
    void SetPremultiplyAlpha(bool premultiplied) { PremultiplyAlpha.Set(premultiplied); }
    bool GetPremultiplyAlpha() const { return PremultiplyAlpha.Get(); }
    /// Not clamped.
    void SetDefaultAlpha(double alpha) { Alpha.Set(alpha); }
    double GetDefaultAlpha() const { return Alpha.Get(); }
    void SetAlphaSource(EAlphaSource source) { mAlphaSource = source; }
    EAlphaSource GetAlphaSource() const { return mAlphaSource; }

    /// Stored only; note the order of the arguments.
    void SetCropping(int left, int top, int right, int bottom);
    int GetCroppingLeft() const { return mCropping[0]; }
    int GetCroppingRight() const { return mCropping[1]; }
    int GetCroppingTop() const { return mCropping[2]; }
    int GetCroppingBottom() const { return mCropping[3]; }

    // Stored only.
    void SetUVTranslation(KZelVector2& translation) { mUVTranslation = translation; }
    KZelVector2& GetUVTranslation() { return mUVTranslation; }
    void SetUVScaling(KZelVector2& scaling) { mUVScaling = scaling; }
    KZelVector2& GetUVScaling() { return mUVScaling; }

    /// "Translation" (u, v, 0).
    void SetTranslation(double u, double v) { Translation.Set(Double3(u, v, 0.0)); }
    void SetRotation(double u, double v, double w) { Rotation.Set(Double3(u, v, w)); }
    /// "Scaling" (u, v, 1).
    void SetScale(double u, double v) { Scaling.Set(Double3(u, v, 1.0)); }
    double GetTranslationU() const { return Translation.Get()[0]; }
    double GetTranslationV() const { return Translation.Get()[1]; }
    double GetRotationU() const { return Rotation.Get()[0]; }
    double GetRotationV() const { return Rotation.Get()[1]; }
    double GetRotationW() const { return Rotation.Get()[2]; }
    double GetScaleU() const { return Scaling.Get()[0]; }
    double GetScaleV() const { return Scaling.Get()[1]; }

    // x, y and z of the vector; the getters answer w = 1.
    void SetDefaultT(const KZelVector4& t) { Translation.Set(Double3(t[0], t[1], t[2])); }
    KZelVector4& GetDefaultT(KZelVector4& t) const { return Fill(Translation, t); }
    void SetDefaultR(const KZelVector4& r) { Rotation.Set(Double3(r[0], r[1], r[2])); }
    KZelVector4& GetDefaultR(KZelVector4& r) const { return Fill(Rotation, r); }
    void SetDefaultS(const KZelVector4& s) { Scaling.Set(Double3(s[0], s[1], s[2])); }
    KZelVector4& GetDefaultS(KZelVector4& s) const { return Fill(Scaling, s); }

    /// The plain members back to their values after creation.
    virtual void Reset() { Init(); }
    /// Names equal once trailing digits and blanks are cut, and the placement, alpha, use and
    /// UV members equal; wrap modes, blend mode, UV set, pivots and the z parts of
    /// translation and scaling do not count.
    virtual bool operator==(const KZelTexture& other) const;
    bool operator!=(const KZelTexture& other) const { return !(*this == other); }

    /// The object's copy, then alpha source, mapping type, planar normal and the UV members;
    /// the cropping is not copied.
    KZelObject& Copy(const KZelObject& other) override;
    /// Re-reads the mapping members after every write of "CurrentMappingType".
    bool PropertyNotify(eZelPropertyNotify type, KZelProperty* property) override;

    KZelTypedProperty<ETextureUse> TextureTypeUse;
    KZelTypedProperty<double> Alpha;
    /// Holds the stored number of the (mapping type, planar normal) pair, not an EMappingType.
    KZelTypedProperty<EMappingType> CurrentMappingType;
    KZelTypedProperty<EWrapMode> WrapModeU;
    KZelTypedProperty<EWrapMode> WrapModeV;
    KZelTypedProperty<bool> UVSwap;
    KZelTypedProperty<bool> PremultiplyAlpha;
    KZelTypedProperty<Double3> Translation;
    KZelTypedProperty<Double3> Rotation;
    KZelTypedProperty<Double3> Scaling;
    KZelTypedProperty<Double3> RotationPivot;
    KZelTypedProperty<Double3> ScalingPivot;
    KZelTypedProperty<EBlendMode> CurrentTextureBlendMode;
    KZelTypedProperty<KString> UVSet;

protected:
    friend class KZelObjectClass<KZelTexture, KZelObject>;
    KZelTexture(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelTexture, KZelObject>(manager, name) {}

    using KZelObjectClass<KZelTexture, KZelObject>::Construct;
    void Construct(const KZelObject* from) override { Construct(dynamic_cast<const KZelTexture*>(from)); }
    /// The object's construction, then Init.
    virtual void Construct(const KZelTexture* from);
    bool ConstructProperties(bool forceSet) override;
    /// UV mapping, no alpha source, no cropping, normal X, UV scaling (1, 1), translation 0.
    void Init();

private:
    static KZelVector4& Fill(const KZelTypedProperty<Double3>& property, KZelVector4& vector);

    int mCropping[4] = {0, 0, 0, 0}; // left, right, top, bottom
    EAlphaSource mAlphaSource = eNoAlphaSource;
    EMappingType mMappingType = eUV;
    EPlanarMappingNormal mPlanarMappingNormal = ePlanarNormalX;
    KZelVector2 mUVScaling;
    KZelVector2 mUVTranslation;
};

} // namespace zelsdk_2012_0

#endif
