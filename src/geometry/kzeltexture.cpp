/*
 * Keeps a texture's placement and mapping in two forms: typed properties and plain members. The
 * use and mapping properties hold stored numbers that differ from the class's enumerators, so
 * setters translate through tables on the way in. PropertyNotify translates a written mapping
 * number back into the plain members, which keeps both forms in step when the property is set
 * directly. Construction sets up the base object first and then resets the plain members through
 * Init. Comparison and copying treat the plain members explicitly, because the properties do not
 * carry them all.
 */
#include "geometry/kzeltexture.h"

#include "object/kzeldatatype.h"

#include <cstring>
#include <string_view>

namespace zelsdk_2012_0 {

namespace {

typedef KZelTexture::Double3 Double3;

// The position of a label is the stored number: "Shadow Map" sits at 3, which is what kUseToStored
// gives for eShadowMap.
const char* const kTextureUseLabels[] = {"Color",     "Spherical Reflection Map", "Sphere Map",
                                         "Shadow Map", "Light Map",               "Bump Map (NormalMap)"};
const char* const kMappingLabels[] = {"None",        "UV",          "Z",          "X",   "Y",   "Spherical",
                                      "Cylindrical", "Environment", "Projection", "Box", "Face"};
// The wrap and blend labels follow the order of their enumerators, so those values are stored
// without a translation table.
const char* const kWrapLabels[] = {"Repeat", "Clamp"};
const char* const kBlendLabels[] = {"Translucent", "Additive", "Modulate", "Modulate2"};

// The stored "TextureTypeUse" of each use, and the use of each stored value.
const int kUseToStored[] = {0, 3, 4, 1, 2, 5};
// The inverse of kUseToStored, and the two must change together: eLightMap (2) is stored as 4, and
// entry 4 here is eLightMap again.
const KZelTexture::ETextureUse kStoredToUse[] = {KZelTexture::eStandard,           KZelTexture::eSphericalReflexionMap,
                                                 KZelTexture::eSphereReflexionMap, KZelTexture::eShadowMap,
                                                 KZelTexture::eLightMap,           KZelTexture::eBumpNormalMap};

// The stored "CurrentMappingType" values 0 to 10: the mapping type each stands for.
const KZelTexture::EMappingType kStoredToMapping[] = {
    KZelTexture::eUV,          KZelTexture::ePlanar,      KZelTexture::ePlanar,      KZelTexture::ePlanar,
    KZelTexture::eSpherical,   KZelTexture::eCylindrical, KZelTexture::eEnvironment, KZelTexture::eNullMapping,
    KZelTexture::eBox,         KZelTexture::eFace,        KZelTexture::eNullMapping};
// The stored values of planar mapping along X, Y and Z.
const int kPlanarStored[] = {2, 3, 1};

// Taking the array by reference lets the compiler deduce its length, so a table can grow without a
// separate count.
template <size_t N>
void OfferLabels(KZelProperty& property, const char* const (&labels)[N])
{
    for (const char* label : labels)
        property.AddEnumValue(label);
}

/// Only ASCII digits and blanks: bytes of 0x80 and above are ordinary characters here,
/// whatever the locale.
bool IsDigitOrBlank(char c)
{
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    return (c >= '0' && c <= '9') || c == ' ' || (c >= '\t' && c <= '\r');
}

/// The name without its trailing digits and blanks, so that "Wood 12" names "Wood".
std::string_view StrippedName(const char* name)
{
    // A null name counts as empty. The view borrows the characters of the name, so it must not
    // outlive them.
    std::string_view text(name ? name : "");
    size_t end = text.size();
    // The test of end comes first, so a name made of digits alone, such as "123", shrinks to an
    // empty view without reading before its start.
    while (end > 0 && IsDigitOrBlank(text[end - 1]))
        --end;
    return text.substr(0, end);
}

} // namespace

void KZelTexture::Construct(const KZelTexture* from)
{
    // The call is qualified on purpose: a virtual call with a KZelObject pointer would land in
    // this class's override, which calls this method again without end.
    KZelObjectClass<KZelTexture, KZelObject>::Construct(static_cast<const KZelObject*>(from));
    Init();
}

bool KZelTexture::ConstructProperties(bool forceSet)
{
    typedef ZelPropertyFlags::eZelPropertyFlags Flags;
    const Flags animatable = ZelPropertyFlags::eZelAnimatable;
    KZelObjectClass<KZelTexture, KZelObject>::ConstructProperties(forceSet);
    TextureTypeUse.InitWithDefault(this, "TextureTypeUse", DTEnum, eStandard, forceSet);
    OfferLabels(TextureTypeUse, kTextureUseLabels);
    Alpha.InitWithDefault(this, "Texture alpha", DTDouble, 1.0, forceSet, animatable);
    // eNullMapping serves here for its number, 0, which as a stored value means UV mapping in
    // kStoredToMapping. That agrees with the eUV that Init gives mMappingType.
    CurrentMappingType.InitWithDefault(this, "CurrentMappingType", DTEnum, eNullMapping, forceSet);
    OfferLabels(CurrentMappingType, kMappingLabels);
    WrapModeU.InitWithDefault(this, "WrapModeU", DTEnum, eRepeat, forceSet);
    OfferLabels(WrapModeU, kWrapLabels);
    WrapModeV.InitWithDefault(this, "WrapModeV", DTEnum, eRepeat, forceSet);
    OfferLabels(WrapModeV, kWrapLabels);
    UVSwap.InitWithDefault(this, "UVSwap", DTBool, false, forceSet);
    PremultiplyAlpha.InitWithDefault(this, "PremultiplyAlpha", DTBool, true, forceSet);
    Translation.InitWithDefault(this, "Translation", DTDouble3, Double3(0.0, 0.0, 0.0), forceSet, animatable);
    Rotation.InitWithDefault(this, "Rotation", DTDouble3, Double3(0.0, 0.0, 0.0), forceSet, animatable);
    Scaling.InitWithDefault(this, "Scaling", DTDouble3, Double3(1.0, 1.0, 1.0), forceSet, animatable);
    RotationPivot.InitWithDefault(this, "TextureRotationPivot", DTDouble3, Double3(0.0, 0.0, 0.0), forceSet);
    ScalingPivot.InitWithDefault(this, "TextureScalingPivot", DTDouble3, Double3(0.0, 0.0, 0.0), forceSet);
    CurrentTextureBlendMode.InitWithDefault(this, "CurrentTextureBlendMode", DTEnum, eAdditive, forceSet);
    OfferLabels(CurrentTextureBlendMode, kBlendLabels);
    UVSet.InitWithDefault(this, "UVSet", DTString, KString("default"), forceSet);
    return true;
}

// Assigns plain members only; the properties keep their values, including when Reset calls this
// later.
void KZelTexture::Init()
{
    mMappingType = eUV;
    mAlphaSource = eNoAlphaSource;
    for (int& margin : mCropping)
        margin = 0;
    mPlanarMappingNormal = ePlanarNormalX;
    mUVScaling.Set(1.0, 1.0);
    mUVTranslation.Set(0.0, 0.0);
}

// ---------------------------------------------------------------------------------------
// Use and mapping

void KZelTexture::SetTextureUse(ETextureUse use)
{
    // The range check guards the table index, since a cast can bring in a number outside the
    // enumeration.
    const bool known = use >= eStandard && use <= eBumpNormalMap;
    // The cast only satisfies the property's type. eShadowMap is held as 3, which read raw would
    // look like eSphericalReflexionMap, so readers need GetTextureUse to translate it.
    TextureTypeUse.Set(static_cast<ETextureUse>(known ? kUseToStored[use] : 0));
}

KZelTexture::ETextureUse KZelTexture::GetTextureUse() const
{
    const int stored = TextureTypeUse.Get();
    return stored >= 0 && stored <= 5 ? kStoredToUse[stored] : eStandard;
}

void KZelTexture::SetMappingType(EMappingType type)
{
    // Set before the switch, so the member changes even when the planar case returns early and
    // leaves the property as it was.
    mMappingType = type;
    // 10 stands for no mapping and is kept for eNullMapping and for values without a case.
    int stored = 10;
    switch (type) {
    case ePlanar:
        // SetPlanarMappingNormal stores whatever it is given, so the normal is checked here before
        // it indexes kPlanarStored.
        if (mPlanarMappingNormal < ePlanarNormalX || mPlanarMappingNormal > ePlanarNormalZ)
            return;
        stored = kPlanarStored[mPlanarMappingNormal];
        break;
    case eSpherical:
        stored = 4;
        break;
    case eCylindrical:
        stored = 5;
        break;
    case eBox:
        stored = 8;
        break;
    case eFace:
        stored = 9;
        break;
    case eUV:
        stored = 0;
        break;
    case eEnvironment:
        stored = 6;
        break;
    default:
        break;
    }
    // The stored number leads back to the same pair in PropertyNotify: planar with normal Y is
    // written as 3, and 3 reads as ePlanar with ePlanarNormalY.
    CurrentMappingType.Set(static_cast<EMappingType>(stored));
}

void KZelTexture::SetPlanarMappingNormal(EPlanarMappingNormal normal)
{
    // Kept under other mappings too, for a later switch to planar: normal Z set during UV mapping
    // makes SetMappingType(ePlanar) store 1.
    mPlanarMappingNormal = normal;
    if (mMappingType == ePlanar && normal >= ePlanarNormalX && normal <= ePlanarNormalZ)
        CurrentMappingType.Set(static_cast<EMappingType>(kPlanarStored[normal]));
}

bool KZelTexture::PropertyNotify(eZelPropertyNotify type, KZelProperty* property)
{
    // Reacts to completed writes of the mapping property and compares the property itself, after
    // ruling out null.
    if (type == eZelPropertyNotifySet && property && *property == CurrentMappingType) {
        const int stored = CurrentMappingType.Get();
        const bool known = stored >= 0 && stored <= 10;
        mMappingType = known ? kStoredToMapping[stored] : eNullMapping;
        // Stored numbers outside 1 to 3 say nothing about a normal, so the last one is kept.
        if (stored >= 1 && stored <= 3)
            mPlanarMappingNormal = stored == 1 ? ePlanarNormalZ : stored == 2 ? ePlanarNormalX : ePlanarNormalY;
    }
    return KZelObjectClass<KZelTexture, KZelObject>::PropertyNotify(type, property);
}

void KZelTexture::SetWrapMode(EWrapMode u, EWrapMode v)
{
    WrapModeU.Set(u);
    WrapModeV.Set(v);
}

void KZelTexture::SetCropping(int left, int top, int right, int bottom)
{
    // The slots run left, right, top, bottom, unlike the arguments: SetCropping(1, 2, 3, 4) leaves
    // {1, 3, 2, 4}.
    mCropping[0] = left;
    mCropping[1] = right;
    mCropping[2] = top;
    mCropping[3] = bottom;
}

KZelVector4& KZelTexture::Fill(const KZelTypedProperty<Double3>& property, KZelVector4& vector)
{
    const Double3 value = property.Get();
    vector = KZelVector4(value[0], value[1], value[2], 1.0);
    return vector;
}

// ---------------------------------------------------------------------------------------
// Comparison and copy

bool KZelTexture::operator==(const KZelTexture& other) const
{
    // "Wood 12" and "Wood 3" both reduce to "Wood" and pass this test.
    if (StrippedName(GetName()) != StrippedName(other.GetName()))
        return false;
    const Double3 t = Translation.Get(), otherT = other.Translation.Get();
    const Double3 r = Rotation.Get(), otherR = other.Rotation.Get();
    const Double3 s = Scaling.Get(), otherS = other.Scaling.Get();
    // The doubles are compared exactly, without a tolerance, so values that differ by rounding
    // make the textures unequal.
    if (t[0] != otherT[0] || t[1] != otherT[1] || r[0] != otherR[0] || r[1] != otherR[1] || r[2] != otherR[2] ||
        s[0] != otherS[0] || s[1] != otherS[1] || Alpha.Get() != other.Alpha.Get())
        return false;
    for (int i = 0; i < 4; ++i) {
        if (mCropping[i] != other.mCropping[i])
            return false;
    }
    // Compares the raw stored use, not the translated one: stored 0 and 9 both read as eStandard
    // yet count as different here.
    return mAlphaSource == other.mAlphaSource && mMappingType == other.mMappingType &&
           mPlanarMappingNormal == other.mPlanarMappingNormal && TextureTypeUse.Get() == other.TextureTypeUse.Get() &&
           UVSwap.Get() == other.UVSwap.Get() && PremultiplyAlpha.Get() == other.PremultiplyAlpha.Get() &&
           mUVScaling == other.mUVScaling && mUVTranslation == other.mUVTranslation;
}

KZelObject& KZelTexture::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    KZelObjectClass<KZelTexture, KZelObject>::Copy(other);
    // The static_cast checks nothing itself, so it depends on Copyable having refused objects of
    // other classes.
    const KZelTexture& source = static_cast<const KZelTexture&>(other);
    // Assigned after the base copy, so these values win over anything a property notification set
    // meanwhile. The normal needs its own copy because the stored number for a mapping such as UV
    // does not contain it.
    mAlphaSource = source.mAlphaSource;
    mMappingType = source.mMappingType;
    mPlanarMappingNormal = source.mPlanarMappingNormal;
    mUVScaling = source.mUVScaling;
    mUVTranslation = source.mUVTranslation;
    return *this;
}

} // namespace zelsdk_2012_0
