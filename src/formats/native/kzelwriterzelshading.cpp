// The version-5 writer's materials and textures (records inside the model blocks), the
// survey of their animated channels, and the "Media" section that names the files the
// textures and camera backgrounds show.

#include "core/kpath.h"
#include "core/kzelsceneutility.h"
#include "fileio/kzel.h"
#include "formats/native/kzelwriterzelimpl.h"
#include "formats/native/kzelzel5geometry.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelsurfacephong.h"
#include "object/kzeldatatype.h"
#include "scene/kzelcamera.h"
#include "scene/kzelscene.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelTexture::Double3 Double3;

/// What a "Material" record holds.
struct MaterialValues
{
    KString mShadingModel;
    Double3 mAmbient{0.0, 0.0, 0.0};
    Double3 mDiffuse{0.0, 0.0, 0.0};
    Double3 mSpecular{0.0, 0.0, 0.0};
    Double3 mEmissive{0.0, 0.0, 0.0};
    double mShininess = 0.0;
    // An alpha of 1 means opaque. It stays so when the material has neither a transparent colour
    // nor a transparency factor.
    double mAlpha = 1.0;
    double mReflectivity = 0.0;
};

// True when the property exists with the double type and its value could be read. When no such
// property is found, value keeps what the caller put in it, so callers preset their default and
// may ignore the result.
bool GetDouble(const KZelObject& material, const char* name, double& value)
{
    KZelProperty property = material.FindProperty(name, DTDouble);
    return property.IsValid() && property.Get(&value, eZelTypeDouble);
}

bool GetColor(const KZelObject& material, const char* name, Double3& value)
{
    KZelProperty property = material.FindProperty(name, DTColor3);
    return property.IsValid() && property.Get(&value, eZelTypeDouble3);
}

/// The colour property times its factor property (1 when missing); zero without the colour.
Double3 Scaled(const KZelObject& material, const char* color, const char* factor)
{
    Double3 value(0.0, 0.0, 0.0);
    if (!GetColor(material, color, value))
        return Double3(0.0, 0.0, 0.0);
    double scale = 1.0;
    // The result is ignored because scale already holds 1 for a missing factor. A colour of (0.8,
    // 0.4, 0.2) with a factor of 0.5 gives (0.4, 0.2, 0.1).
    GetDouble(material, factor, scale);
    return Double3(value[0] * scale, value[1] * scale, value[2] * scale);
}

// Collects the record's values by property name, so a material class with neither of the two known
// types still gives what it has. Anything not found keeps the default from MaterialValues.
MaterialValues GetMaterialValues(const KZelSurfaceMaterial& material)
{
    typedef KZelSurfaceMaterial M;
    MaterialValues values;
    KZelProperty model = material.FindProperty(M::sShadingModel);
    if (model.IsValid())
        model.Get(&values.mShadingModel, eZelTypeString);
    // The casts serve as type tests and their results are compared with null, so dropping const
    // here changes nothing in the material.
    const bool lambert = KZelCheckedCast<KZelSurfaceLambert>(const_cast<KZelSurfaceMaterial*>(&material)) != nullptr;
    const bool phong = KZelCheckedCast<KZelSurfacePhong>(const_cast<KZelSurfaceMaterial*>(&material)) != nullptr;
    values.mAmbient = Scaled(material, M::sAmbient, M::sAmbientFactor);
    values.mDiffuse = Scaled(material, M::sDiffuse, M::sDiffuseFactor);
    values.mEmissive = Scaled(material, M::sEmissive, M::sEmissiveFactor);
    // Only a material that is Lambert and not Phong skips the specular values, which then stay
    // zero. Phong is tested by itself because a Phong material may pass the Lambert cast too, and
    // a material that is neither is still asked for these properties.
    if (phong || !lambert) {
        values.mSpecular = Scaled(material, M::sSpecular, M::sSpecularFactor);
        GetDouble(material, M::sShininess, values.mShininess);
        GetDouble(material, M::sReflectionFactor, values.mReflectivity);
    }
    Double3 transparent(0.0, 0.0, 0.0);
    double factor = 0.0;
    const bool hasColor = GetColor(material, M::sTransparentColor, transparent);
    const bool hasFactor = GetDouble(material, M::sTransparencyFactor, factor);
    // Opacity is one minus the transparency, with the colour reduced to its mean. A colour of
    // (0.2, 0.4, 0.6) has mean 0.4: with a factor of 0.5 alpha is 1 - 0.4 * 0.5 = 0.8, and without
    // a factor it is 0.6. A factor of 0.3 without a colour gives 0.7.
    const double mean = (transparent[0] + transparent[1] + transparent[2]) / 3.0;
    if (hasColor && hasFactor)
        values.mAlpha = 1.0 - mean * factor;
    else if (hasFactor)
        values.mAlpha = 1.0 - factor;
    else if (hasColor)
        values.mAlpha = 1.0 - mean;
    return values;
}

// Writes the same channel names twice, under two field names. An object with nothing animated gets
// neither field rather than two empty ones.
void WriteChannelLists(KZel& zel, const std::vector<const char*>& channels)
{
    if (channels.empty())
        return;
    for (const char* field : {"AnimatedProperty", "Animated"}) {
        zel.FieldWriteBegin(field);
        for (const char* channel : channels)
            zel.FieldWriteS(channel);
        zel.FieldWriteEnd();
    }
}

// The object's address is its key in the writer's tables of animated objects, so an entry holds
// good only while the object lives. The survey and the record writers both pass a pointer of the
// same static type, KZelSurfaceMaterial or KZelTexture. Keep it so, since converting from another
// base class to void could give a different address.
uint64_t Key(const void* object) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)); }

// One animated component is enough for the whole property to count as animated. Colours are asked
// for under the same X, Y and Z channel names as translations.
bool AnyChannel(KZelObject* object, const char* property)
{
    for (const char* channel : {"X", "Y", "Z"}) {
        if (IsChannelAnimated(object, property, channel))
            return true;
    }
    return false;
}

// Picks the name at position value. With the names X, Y, Z, a value of 1 gives Y, while a negative
// value or one past the end matches no position and gives the fallback.
const char* Named(int value, std::initializer_list<const char*> names, const char* fallback)
{
    int i = 0;
    for (const char* name : names) {
        if (i++ == value)
            return name;
    }
    return fallback;
}

/// The media names of the scene's files, shared by textures and camera backgrounds.
class MediaNames
{
public:
    /// The name of the path, listed when new; the base itself for an empty path or base.
    KString NameOf(const KString& path, const KString& base)
    {
        // Nothing is listed in this case, so the Media section gets no clip for it.
        if (path.IsEmpty() || base.IsEmpty())
            return base;
        // Paths are compared exactly. Two textures showing the same file get the same name and
        // share one clip.
        for (size_t i = 0; i < mPaths.size(); ++i) {
            if (mPaths[i] == path)
                return mNames[i];
        }
        // Different files can have the same base name, so a number is added until the name is
        // free: with wood already listed the next file becomes wood1, and the one after it wood2.
        KString name = base;
        for (int n = 1; Listed(name); ++n)
            name = base + KString(std::to_string(n).c_str());
        mPaths.push_back(path);
        mNames.push_back(name);
        return name;
    }

    // The two lists run in parallel: entry i of one belongs to entry i of the other, so they must
    // grow together. WriteMedia reads them directly to write the clips in the order they were
    // first met.
    std::vector<KString> mPaths;
    std::vector<KString> mNames;

private:
    bool Listed(const KString& name) const
    {
        for (const KString& known : mNames) {
            if (known == name)
                return true;
        }
        return false;
    }
};

/// One clip's fields; false only when embedding was asked and the bytes could not be.
bool WriteMediaClip(KZel& zel, const KString& path, bool embed)
{
    // File bytes go into binary files only. For a text file a request to embed is passed over, and
    // the clip just names its file.
    const bool content = embed && zel.IsBinary();
    const KString relative(zel.GetRelativeFilePath(path.Buffer()));
    if (content) {
        zel.FieldWriteI("Version", 101);
        zel.FieldWriteI("OriginalFormat", 1);
        zel.FieldWriteS("OriginalFilename", path);
    }
    zel.FieldWriteS("Filename", path);
    zel.FieldWriteS("RelativeFilename", relative);
    if (!content)
        return true;
    zel.FieldWriteBegin("Content");
    const bool written = zel.FieldWriteEmbeddedFile(path, relative);
    // The field is closed whether or not the bytes could be written, which keeps the begin and end
    // calls paired for the caller.
    zel.FieldWriteEnd();
    return written;
}

// Works in two passes: first every file texture and camera gets its media name, then the collected
// files are written as clips. The names are stored on the scene's objects, where WriteTexture
// reads them, so this has to run before the texture records for them to carry these names.
bool WriteMedia(KZelWriterZelImpl& writer, KZelScene& scene, int& count)
{
    KZel& zel = *writer.mZel;
    MediaNames media;
    for (int i = 0; i < scene.GetTextureCount(); ++i) {
        KZelFileTexture* texture = KZelCheckedCast<KZelFileTexture>(scene.GetTexture(i));
        if (!texture)
            continue;
        const KString path = KZelCleanPath(texture->GetFileName());
        texture->SetMediaName(media.NameOf(path, KZelExtractFileName(path.Buffer(), false)).Buffer());
    }
    // Cameras use the same table after the textures, so a background that shows a texture's file
    // takes over the name already given to it.
    for (int i = 0; i < scene.GetSrcObjectCount(KZelCamera::ClassId); ++i) {
        KZelCamera* camera = KZelCheckedCast<KZelCamera>(scene.GetSrcObject(KZelCamera::ClassId, i));
        if (!camera)
            continue;
        const KString path = KZelCleanPath(camera->GetBackgroundFileName());
        camera->SetBackgroundMediaName(media.NameOf(path, KZelExtractFileName(path.Buffer(), true)).Buffer());
    }
    const bool embed = writer.BoolOption("EMBEDDED", false);
    zel.FieldWriteBegin("Media");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteBegin("Video");
    zel.FieldWriteBlockBegin();
    for (size_t i = 0; i < media.mPaths.size(); ++i) {
        zel.FieldWriteBegin("Video");
        zel.FieldWriteS(media.mNames[i]);
        zel.FieldWriteBlockBegin();
        zel.FieldWriteS("Type", "Clip");
        WriteMediaClip(zel, media.mPaths[i], embed);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    // Counts distinct files, not the textures and cameras that use them.
    count = static_cast<int>(media.mPaths.size());
    return true;
}

} // namespace

// Writes the static values first and then the names of the animated colours. Those come from the
// flags that SurveyAnimatedChannels stores in the writer, so the survey must come before this
// call.
void KZel5Shading::WriteMaterial(KZelWriterZelImpl& writer, KZelSurfaceMaterial& material)
{
    KZel& zel = *writer.mZel;
    const MaterialValues values = GetMaterialValues(material);
    zel.FieldWriteBegin("Material");
    zel.FieldWriteS(material.GetNameWithNameSpacePrefix());
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    zel.FieldWriteS("ShadingModel", values.mShadingModel.Lower());
    // The entries refer to the colours inside values instead of copying them, so values has to
    // outlive the table. This is the order of the fields in the record, which differs from the
    // order of the animation bits below.
    const struct
    {
        const char* mField;
        const Double3& mValue;
    } colors[] = {{"Ambient", values.mAmbient},
                  {"Diffuse", values.mDiffuse},
                  {"Specular", values.mSpecular},
                  {"Emissive", values.mEmissive}};
    for (const auto& color : colors) {
        const double xyz[3] = {color.mValue[0], color.mValue[1], color.mValue[2]};
        zel.FieldWrite3D(color.mField, xyz);
    }
    zel.FieldWriteD("Shininess", values.mShininess);
    zel.FieldWriteD("Alpha", values.mAlpha);
    zel.FieldWriteD("Reflectivity", values.mReflectivity);
    // The survey adds no entry for a material without animation, so a missing key has to read as
    // zero here.
    const uint64_t flags = writer.mAnimatedMaterials.Get(Key(&material));
    std::vector<const char*> channels;
    // Position i names bit i and must match the table in SurveyAnimatedChannels. Flags of 5, bits
    // 0 and 2, list Emissive and Diffuse.
    const char* const names[4] = {"Emissive", "Ambient", "Diffuse", "Specular"};
    for (int i = 0; i < 4; ++i) {
        if (flags & (uint64_t(1) << i))
            channels.push_back(names[i]);
    }
    WriteChannelLists(zel, channels);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void KZel5Shading::WriteTexture(KZelWriterZelImpl& writer, KZelTexture& texture)
{
    KZel& zel = *writer.mZel;
    // Null for a texture that is not file based. Its record is still complete, with an empty media
    // name and a material mode of 0.
    KZelFileTexture* file = KZelCheckedCast<KZelFileTexture>(&texture);
    zel.FieldWriteBegin("Texture");
    zel.FieldWriteS(texture.GetNameWithNameSpacePrefix());
    zel.FieldWriteBlockBegin();
    zel.FieldWriteS("Type", texture.GetTextureType());
    zel.FieldWriteI("Version", 202);
    zel.FieldWriteS("TextureName", texture.GetNameWithNameSpacePrefix());
    zel.FieldWriteS("Media", file ? file->GetMediaName() : KString());
    KZelVector4 t;
    KZelVector4 r;
    KZelVector4 s;
    texture.GetDefaultT(t);
    texture.GetDefaultR(r);
    texture.GetDefaultS(s);
    // Translation and scaling keep two components of the vector, while rotation below keeps three.
    const double translation[2] = {t[0], t[1]};
    zel.FieldWriteDn("Translation", translation, 2);
    const double scaling[2] = {s[0], s[1]};
    zel.FieldWriteDn("Scaling", scaling, 2);
    const double uvTranslation[2] = {texture.GetUVTranslation()[0], texture.GetUVTranslation()[1]};
    zel.FieldWriteDn("ModelUVTranslation", uvTranslation, 2);
    const double uvScaling[2] = {texture.GetUVScaling()[0], texture.GetUVScaling()[1]};
    zel.FieldWriteDn("ModelUVScaling", uvScaling, 2);
    const double rotation[3] = {r[0], r[1], r[2]};
    zel.FieldWrite3D("Rotation", rotation);
    zel.FieldWriteD("TextureAlpha", texture.GetDefaultAlpha());
    // The enumeration's number is used as a position in the list of names, here and for the
    // mapping type, the planar normal and the texture use. The names must therefore stay in the
    // order of the enumerators.
    zel.FieldWriteS("Texture_Alpha_Source",
                    Named(texture.GetAlphaSource(), {"None", "RGB_Intensity", "Alpha_Black"}, "None"));
    // One field holds all four numbers, told apart by position: left, right, top, bottom.
    zel.FieldWriteBegin("Cropping");
    zel.FieldWriteI(texture.GetCroppingLeft());
    zel.FieldWriteI(texture.GetCroppingRight());
    zel.FieldWriteI(texture.GetCroppingTop());
    zel.FieldWriteI(texture.GetCroppingBottom());
    zel.FieldWriteEnd();
    zel.FieldWriteS("Texture_Mapping_Type",
                    Named(texture.GetMappingType(),
                          {"None", "Planar", "Spherical", "Cylindrical", "Box", "Face", "UV", "Environment"}, "UV"));
    zel.FieldWriteS("Texture_Planar_Mapping_Normal", Named(texture.GetPlanarMappingNormal(), {"X", "Y", "Z"}, "X"));
    zel.FieldWriteI("SwapUV", texture.GetSwapUV() ? 1 : 0);
    zel.FieldWriteI("MaterialMode", file ? static_cast<int>(file->GetMaterialUse()) : 0);
    zel.FieldWriteS("TextureUse", Named(texture.GetTextureUse(),
                                        {"Standard", "ShadowMap", "LightMap", "SphericalReflexionMap",
                                         "SphereReflexionMap", "BumpNormalMap"},
                                        "Standard"));
    zel.FieldWriteI("WrapU", static_cast<int>(texture.GetWrapModeU()));
    zel.FieldWriteI("WrapV", static_cast<int>(texture.GetWrapModeV()));
    zel.FieldWriteI("BlendMode", static_cast<int>(texture.GetBlendMode()));
    const uint64_t flags = writer.mAnimatedTextures.Get(Key(&texture));
    std::vector<const char*> channels;
    // The bit order is again that of the survey: flags of 6, bits 1 and 2, list Rotation and
    // Scaling.
    const char* const names[3] = {"Translation", "Rotation", "Scaling"};
    for (int i = 0; i < 3; ++i) {
        if (flags & (uint64_t(1) << i))
            channels.push_back(names[i]);
    }
    WriteChannelLists(zel, channels);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// Fills the writer's two tables, from object address to a mask of animated properties, which
// WriteMaterial and WriteTexture look up later.
void KZel5Shading::SurveyAnimatedChannels(KZelWriterZelImpl& writer, KZelScene& scene)
{
    for (int i = 0; i < scene.GetMaterialCount(); ++i) {
        KZelSurfaceMaterial* material = scene.GetMaterial(i);
        uint64_t flags = 0;
        // Bits in the order the record lists them: emissive, ambient, diffuse, specular.
        const char* const properties[4] = {"Emissive", "Ambient", "Diffuse", "Specular"};
        // The null test sits in the loop condition, so a missing material leaves the flags at zero
        // and is not added.
        for (int p = 0; material && p < 4; ++p)
            flags |= AnyChannel(material, properties[p]) ? uint64_t(1) << p : 0;
        if (flags)
            writer.mAnimatedMaterials.Add(Key(material), flags);
    }
    for (int i = 0; i < scene.GetTextureCount(); ++i) {
        KZelTexture* texture = scene.GetTexture(i);
        uint64_t flags = 0;
        // Bits 0, 1 and 2 in this order. Changing it means changing the names table in
        // WriteTexture as well.
        const char* const properties[3] = {"Translation", "Rotation", "Scaling"};
        for (int p = 0; texture && p < 3; ++p)
            flags |= AnyChannel(texture, properties[p]) ? uint64_t(1) << p : 0;
        if (flags)
            writer.mAnimatedTextures.Add(Key(texture), flags);
    }
}

// WriteMedia is local to this source file, so other code reaches it through this pointer.
KZel5MediaWriter KZel5WriteSections::Media() { return &WriteMedia; }

} // namespace zelsdk_2012_0
