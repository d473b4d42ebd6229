// The version-5 reader's materials, textures and videos, the "Media" section that gives
// textures, camera backgrounds and light files their paths, and the merge of duplicate
// textures and materials after the objects are read.

#include "core/kdir.h"
#include "core/kpath.h"
#include "fileio/kzel.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelzel5geometry.h"
#include "formats/native/kzelzel5properties.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayercontainer.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzelvideo.h"
#include "scene/kzelcamera.h"
#include "scene/kzellight.h"
#include "scene/kzelscene.h"

#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;
typedef KZelLayerElementTemplate<KZelSurfaceMaterial*> MaterialElement;
typedef KZelTexture::Double3 Double3;

// Null text counts as empty. Shading model names pass through here, so "Phong" and "phong" are
// stored alike.
KString Lowered(const char* text)
{
    KString lowered(text ? text : "");
    return lowered.Lower();
}

// Sets a property by name and does nothing when the object has none. The value is handed over by
// address with a type tag, so the tag must match the C++ type: eZelTypeDouble goes with a double,
// and the helpers below pair theirs the same way.
void SetDouble(KZelObject& object, const char* name, double value)
{
    KZelProperty property = object.FindProperty(name);
    if (property.IsValid())
        property.Set(&value, eZelTypeDouble);
}

void SetColor(KZelObject& object, const char* name, const Double3& value)
{
    KZelProperty property = object.FindProperty(name);
    if (property.IsValid())
        property.Set(&value, eZelTypeDouble3);
}

// The string is passed as the address of the KString itself, not of its characters, to go with
// eZelTypeString.
void SetShadingModel(KZelObject& object, const KString& model)
{
    KZelProperty property = object.FindProperty(KZelSurfaceMaterial::sShadingModel);
    if (property.IsValid())
        property.Set(&model, eZelTypeString);
}

/// The record's colour field: factor 1 with it.
void ReadColor(KZel& zel, KZelObject& material, const char* field, const char* color, const char* factor)
{
    // The count is tested first because the read alone would turn a missing field into black; this
    // way the material keeps the colour and factor it already has.
    if (zel.FieldGetInstanceCount(field) == 0)
        return;
    double values[3];
    const double defaults[3] = {0.0, 0.0, 0.0};
    zel.FieldRead3D(field, values, defaults);
    SetColor(material, color, Double3(values[0], values[1], values[2]));
    SetDouble(material, factor, 1.0);
}

// Answers the position of the text in the list, which callers cast straight to an enumeration. The
// names must therefore stand in the order of the enumerators, starting at 0. Null, unknown or
// differently cased text gives 0, the same as the first name.
int FromTable(const char* text, std::initializer_list<const char*> names)
{
    const KString value(text ? text : "");
    int i = 0;
    for (const char* name : names) {
        if (value == name)
            return i;
        ++i;
    }
    return 0;
}

void ReadAlphaSource(KZel& zel, KZelTexture& texture)
{
    // "RGB_Intensity" gives 1 and "Alpha_Black" gives 2; a missing field gives 0, as "None" does.
    texture.SetAlphaSource(static_cast<KZelTexture::EAlphaSource>(
        FromTable(zel.FieldReadS("Texture_Alpha_Source", ""), {"None", "RGB_Intensity", "Alpha_Black"})));
}

void ReadUVFields(KZel& zel, KZelTexture& texture)
{
    if (zel.FieldReadBegin("ModelUVTranslation")) {
        // The first value is read into a variable of its own because C++ does not fix the order in
        // which arguments are evaluated; with both reads inside the call, u and v could change
        // places.
        const double u = zel.FieldReadD();
        KZelVector2 uv(u, zel.FieldReadD());
        texture.SetUVTranslation(uv);
        zel.FieldReadEnd();
    }
    if (zel.FieldReadBegin("ModelUVScaling")) {
        const double u = zel.FieldReadD();
        KZelVector2 uv(u, zel.FieldReadD());
        texture.SetUVScaling(uv);
        zel.FieldReadEnd();
    }
}

void ReadCropping(KZel& zel, KZelTexture& texture)
{
    if (!zel.FieldReadBegin("Cropping"))
        return;
    // The file stores left, right, top, bottom, but SetCropping takes left, top, right, bottom.
    // Stored values 1, 2, 3, 4 are thus passed as 1, 3, 2, 4. The four reads must stay in file
    // order.
    const int left = zel.FieldReadI();
    const int right = zel.FieldReadI();
    const int top = zel.FieldReadI();
    const int bottom = zel.FieldReadI();
    texture.SetCropping(left, top, right, bottom);
    zel.FieldReadEnd();
}

/// The fields of a texture record's block.
void ReadTextureBlock(KZel& zel, KZelTexture& texture)
{
    // This is null for a texture that is not a file texture; the media name and the material use
    // are then left out and the rest is read as usual.
    KZelFileTexture* file = KZelCheckedCast<KZelFileTexture>(&texture);
    // The media name is the key by which ReadMedia later finds this texture's file, so it is
    // stored without its prefix, as the clip names are.
    if (file && zel.FieldGetInstanceCount("Media") > 0)
        file->SetMediaName(KZelObject::StripPrefix(zel.FieldReadS("Media", "")).Buffer());
    if (zel.FieldReadBegin("Translation")) {
        const double x = zel.FieldReadD();
        const double y = zel.FieldReadD();
        // The record holds two values; the third is filled with 0.0 for a translation and with 1.0
        // for the scaling below, so neither changes the third axis.
        texture.SetDefaultT(KZelVector4(x, y, 0.0));
        zel.FieldReadEnd();
    }
    if (zel.FieldGetInstanceCount("Rotation") > 0) {
        double values[3];
        const double defaults[3] = {0.0, 0.0, 0.0};
        zel.FieldRead3D("Rotation", values, defaults);
        texture.SetDefaultR(KZelVector4(values[0], values[1], values[2]));
    }
    if (zel.FieldReadBegin("Scaling")) {
        const double x = zel.FieldReadD();
        const double y = zel.FieldReadD();
        texture.SetDefaultS(KZelVector4(x, y, 1.0));
        zel.FieldReadEnd();
    }
    if (zel.FieldGetInstanceCount("TextureAlpha") > 0) {
        // Alpha is held within 0 to 1: a stored 1.5 becomes 1.0 and -0.2 becomes 0.0. Without the
        // field the texture keeps its own default alpha.
        const double alpha = zel.FieldReadD("TextureAlpha", 1.0);
        texture.SetDefaultAlpha(alpha > 1.0 ? 1.0 : alpha < 0.0 ? 0.0 : alpha);
    }
    ReadUVFields(zel, texture);
    ReadAlphaSource(zel, texture);
    ReadCropping(zel, texture);
    // The name's place in the list is the enumerator's number: "Spherical" gives 2, and a missing
    // or unknown name gives 0, as "None" does.
    texture.SetMappingType(static_cast<KZelTexture::EMappingType>(
        FromTable(zel.FieldReadS("Texture_Mapping_Type", ""),
                  {"None", "Planar", "Spherical", "Cylindrical", "Box", "Face", "UV", "Environment"})));
    // A missing or unknown normal counts as "X", the first name in the list.
    texture.SetPlanarMappingNormal(static_cast<KZelTexture::EPlanarMappingNormal>(
        FromTable(zel.FieldReadS("Texture_Planar_Mapping_Normal", ""), {"X", "Y", "Z"})));
    texture.SetSwapUV(zel.FieldReadI("SwapUV", 0) != 0);
    if (file)
        file->SetMaterialUse(static_cast<KZelFileTexture::EMaterialUse>(zel.FieldReadI("MaterialMode", 0)));
    texture.SetTextureUse(static_cast<KZelTexture::ETextureUse>(
        FromTable(zel.FieldReadS("TextureUse", ""), {"Standard", "ShadowMap", "LightMap", "SphericalReflexionMap",
                                                     "SphereReflexionMap", "BumpNormalMap"})));
    // Numbers outside an enumeration keep its first value.
    const int wrapU = zel.FieldReadI("WrapU", 0);
    const int wrapV = zel.FieldReadI("WrapV", 0);
    texture.SetWrapMode(wrapU == 1 ? KZelTexture::eClamp : KZelTexture::eRepeat,
                        wrapV == 1 ? KZelTexture::eClamp : KZelTexture::eRepeat);
    const int blend = zel.FieldReadI("BlendMode", 0);
    texture.SetBlendMode(blend >= 0 && blend <= 3 ? static_cast<KZelTexture::EBlendMode>(blend)
                                                  : KZelTexture::eTranslucent);
}

// More than a test: when it answers true the block is open, and the caller owes a
// FieldReadBlockEnd. On false nothing was opened and just the field is left to close.
bool FieldIsBlock(KZel& zel)
{
    return zel.FieldReadIsBlock() && zel.FieldReadBlockBegin();
}

/// The file of one clip, its block open; empty when it has none.
KString ReadMediaClip(KZelReaderZelImpl& reader)
{
    // Needs the clip's block open and leaves closing it to ReadMedia. An embedded file is tried
    // first; without one, or when extraction fails, the stored paths are looked up on disk.
    KZel& zel = *reader.mZel;
    // Clips with a version above 100 carry two more fields. Their values are read and dropped,
    // since the result here is just a path.
    if (zel.FieldReadI("Version", 100) > 100) {
        zel.FieldReadI("OriginalFormat", 0);
        zel.FieldReadS("OriginalFilename", "");
    }
    KString fileName(zel.FieldReadS("Filename", ""));
    KString relative(zel.FieldReadS("RelativeFilename", ""));
    // The one extraction routine: plain names in the media folder, nothing overwritten.
    if (zel.FieldGetInstanceCount("Content") > 0 && zel.FieldReadBegin("Content")) {
        // The name is returned as it stands after a successful extraction, without the lookup
        // below. The field is closed before the result is tested, so both outcomes leave the block
        // in the same state.
        const bool extracted = zel.FieldReadEmbeddedFile(fileName, relative, "", nullptr);
        zel.FieldReadEnd();
        if (extracted)
            return fileName;
    }
    return KZel5Shading::ResolveMediaFilePath(zel, fileName, relative);
}

/// Removes the later of equal objects; answers removed and kept in pairs.
template <typename T, typename Equal>
void FindDuplicates(std::vector<T*>& all, std::vector<T*>& removed, std::vector<T*>& kept, Equal&& equal)
{
    // Compares each object with those after it, so the first of a group of equals stays. For three
    // equal objects A, B, C the list is walked from the back: removed becomes C, B and kept
    // becomes A, A. Entry i of one list belongs to entry i of the other.
    for (size_t k = 0; k < all.size(); ++k) {
        T* a = all[k];
        // Null entries are allowed: they are slots already cleared below or objects the caller's
        // cast turned down.
        if (!a)
            continue;
        // The index has no sign but cannot wrap: inside the loop the list has at least k + 1
        // entries, so j starts at k or above and stops there.
        for (size_t j = all.size() - 1; j > k; --j) {
            T* b = all[j];
            // One object listed twice is no duplicate of itself.
            if (b == a) {
                // Clearing the slot also keeps the object from being taken up a second time as the
                // first of a group.
                all[j] = nullptr;
                continue;
            }
            if (b && equal(*a, *b)) {
                removed.push_back(b);
                kept.push_back(a);
                // A removed object's slot is cleared so that it is not compared again and cannot
                // become the kept one of another pair.
                all[j] = nullptr;
            }
        }
    }
}

template <typename T>
T* KeptFor(const std::vector<T*>& removed, const std::vector<T*>& kept, T* object)
{
    // Answers null for an object that was not removed, which callers read as "leave this slot
    // alone". A null object gets null too, since FindDuplicates puts no null into the list.
    for (size_t i = 0; i < removed.size(); ++i) {
        if (removed[i] == object)
            return kept[i];
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Materials

bool KZel5Shading::ReadMaterial(KZelReaderZelImpl& reader, KZelSurfaceMaterial& material)
{
    KZel& zel = *reader.mZel;
    // The two layouts differ in what the caller has open. For later files the material's block is
    // already open and its values come from a property block; for older ones just the field is
    // open, and the name is the field's own value.
    if (!zel.IsBeforeVersion6()) {
        zel.FieldReadI("Version", 100);
        SetShadingModel(material, Lowered(zel.FieldReadS("ShadingModel", "phong")));
        const bool multiLayer = zel.FieldReadI("MultiLayer", 0) != 0;
        KZelProperty property = material.FindProperty(KZelSurfaceMaterial::sMultiLayer);
        if (property.IsValid())
            property.Set(&multiLayer, eZelTypeBool);
        KZel5ReadPropertyBlock(zel, material);
        return true;
    }
    material.SetName(KZelObject::StripPrefix(zel.FieldReadS()).Buffer());
    // A record without a block is still a valid material: it has its name and keeps its other
    // values.
    if (!FieldIsBlock(zel))
        return true;
    SetShadingModel(material, Lowered(zel.FieldReadS("ShadingModel", "phong")));
    ReadColor(zel, material, "Ambient", KZelSurfaceMaterial::sAmbient, KZelSurfaceMaterial::sAmbientFactor);
    ReadColor(zel, material, "Diffuse", KZelSurfaceMaterial::sDiffuse, KZelSurfaceMaterial::sDiffuseFactor);
    ReadColor(zel, material, "Specular", KZelSurfaceMaterial::sSpecular, KZelSurfaceMaterial::sSpecularFactor);
    ReadColor(zel, material, "Emissive", KZelSurfaceMaterial::sEmissive, KZelSurfaceMaterial::sEmissiveFactor);
    if (zel.FieldGetInstanceCount("Shininess") > 0) {
        double shininess = zel.FieldReadD("Shininess", 0.0);
        // Sections below version 3000 hold shininess on a scale 1.28 times larger, so a stored 64
        // becomes 50. From 3000 on the number is taken as it is.
        if (zel.ProjectGetCurrentSectionVersion() < 3000)
            shininess /= 1.28;
        SetDouble(material, KZelSurfaceMaterial::sShininess, shininess);
    }
    if (zel.FieldGetInstanceCount("Reflectivity") > 0) {
        // Old files give one number for reflection. It becomes the factor, and the colour is set
        // to white so that the factor alone decides the strength.
        SetDouble(material, KZelSurfaceMaterial::sReflectionFactor, zel.FieldReadD("Reflectivity", 0.0));
        SetColor(material, KZelSurfaceMaterial::sReflection, Double3(1.0, 1.0, 1.0));
    }
    if (zel.FieldGetInstanceCount("Alpha") > 0) {
        const double alpha = zel.FieldReadD("Alpha", 1.0);
        SetColor(material, KZelSurfaceMaterial::sTransparentColor, Double3(1.0, 1.0, 1.0));
        // The file stores opacity and the material holds transparency, so an "Alpha" of 0.25
        // becomes a factor of 0.75. The white colour lets the factor act alike on all three
        // channels.
        SetDouble(material, KZelSurfaceMaterial::sTransparencyFactor, 1.0 - alpha);
    }
    zel.FieldReadBlockEnd();
    return true;
}

bool KZel5Shading::ReadMaterialObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field)
{
    KZel& zel = *reader.mZel;
    // The option is tested first so that the block is not opened for a material that is to be
    // skipped. A skipped material or one without a block counts as success; the answer is false
    // just when the object cannot be created.
    if (!reader.BoolOption("Material", true) || !zel.FieldReadBlockBegin())
        return true;
    KZelSurfacePhong* material = KZelSurfacePhong::Create(&reader.mManager, field.mName.Buffer());
    if (material) {
        ReadMaterial(reader, *material);
        reader.mScene->AddMaterial(material);
        // The map is keyed by the full name, the one with its prefix, so that connections read
        // later can find the material. MergeDuplicates redirects these entries when a material is
        // merged away.
        reader.mObjectMap.Insert(field.mFullName, material);
    }
    zel.FieldReadBlockEnd();
    return material != nullptr;
}

// ---------------------------------------------------------------------------------------
// Textures and videos

bool KZel5Shading::ReadTexture(KZelReaderZelImpl& reader, KZelTexture& texture)
{
    KZel& zel = *reader.mZel;
    // As with materials, an older record has its block opened and closed here, while for later
    // files ReadTextureObject has already opened it.
    if (zel.IsBeforeVersion6()) {
        texture.SetName(KZelObject::StripPrefix(zel.FieldReadS()).Buffer());
        if (FieldIsBlock(zel)) {
            ReadTextureBlock(zel, texture);
            zel.FieldReadBlockEnd();
        }
        return true;
    }
    texture.SetName(KZelObject::StripPrefix(zel.FieldReadS("TextureName", "")).Buffer());
    if (KZelFileTexture* file = KZelCheckedCast<KZelFileTexture>(&texture)) {
        file->SetFileName(zel.FieldReadS("FileName", ""));
        file->SetRelativeFileName(zel.FieldReadS("RelativeFilename", ""));
        file->SetMediaName(KZelObject::StripPrefix(zel.FieldReadS("Media", "")).Buffer());
    }
    KZel5ReadPropertyBlock(zel, texture);
    // These three groups of fields are stored outside the property block, under the same names as
    // in older files, so both layouts share the helpers.
    ReadUVFields(zel, texture);
    ReadAlphaSource(zel, texture);
    ReadCropping(zel, texture);
    return true;
}

bool KZel5Shading::ReadTextureObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field)
{
    KZel& zel = *reader.mZel;
    // Same rule as for materials: a texture switched off by the option is a success, and its block
    // stays unopened.
    if (!reader.BoolOption("Texture", true) || !zel.FieldReadBlockBegin())
        return true;
    KZelFileTexture* texture = KZelFileTexture::Create(&reader.mManager, field.mName.Buffer());
    if (texture) {
        ReadTexture(reader, *texture);
        reader.mScene->AddTexture(texture);
        reader.mObjectMap.Insert(field.mFullName, texture);
    }
    zel.FieldReadBlockEnd();
    return texture != nullptr;
}

bool KZel5Shading::ReadVideoObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field)
{
    KZel& zel = *reader.mZel;
    // Videos go by the "Texture" option as well, so switching textures off leaves out the videos
    // too.
    if (!reader.BoolOption("Texture", true) || !zel.FieldReadBlockBegin())
        return true;
    KZelVideo* video = KZelVideo::Create(&reader.mManager, field.mName.Buffer());
    if (video) {
        KZel5ReadPropertyBlock(zel, *video);
        video->ImageTextureSetMipMap(zel.FieldReadI("UseMipMap", 0) != 0);
        // The default is 0, so a video without a version counts as an old one and the two
        // original-file fields are not looked for.
        if (zel.FieldReadI("Version", 0) > 100) {
            video->SetOriginalFormat(zel.FieldReadI("OriginalFormat", 0) != 0);
            video->SetOriginalFilename(zel.FieldReadS("OriginalFilename", ""));
        }
        // No field gives the file name here: it is the one the video holds after its property
        // block was read, so that read has to come first.
        KString fileName = video->GetFileName();
        KString relative(zel.FieldReadS("RelativeFilename", ""));
        if (zel.FieldGetInstanceCount("Content") > 0 && zel.FieldReadBegin("Content")) {
            zel.FieldReadEmbeddedFile(fileName, relative, "", nullptr);
            zel.FieldReadEnd();
        }
        // The names are set after the embedded content has been dealt with, so the video gets them
        // as they stand then. No search for an existing file follows, unlike in ReadMediaClip.
        video->SetFileName(fileName.Buffer());
        video->SetRelativeFileName(relative.Buffer());
        reader.mScene->ConnectSrcObject(video);
        reader.mObjectMap.Insert(field.mFullName, video);
    }
    zel.FieldReadBlockEnd();
    return video != nullptr;
}

// ---------------------------------------------------------------------------------------
// Media

KString KZel5Shading::ResolveMediaFilePath(KZel& zel, const KString& absolute, const KString& relative)
{
    // Both paths are made full before they are tried. An existing absolute path wins, then an
    // existing relative one. An empty name is not expanded, so it stays empty and is not looked up
    // on disk.
    const KString a(absolute.IsEmpty() ? "" : zel.GetFullFilePath(absolute.Buffer()));
    const KString r(relative.IsEmpty() ? "" : zel.GetFullFilePath(relative.Buffer()));
    if (!a.IsEmpty() && KZelFileExist(a.Buffer()))
        return a;
    if (!r.IsEmpty() && KZelFileExist(r.Buffer()))
        return r;
    // Neither file exists at this point. A path is still answered, the absolute one if the file
    // gave it, so that the reference is not lost; callers cannot take the result as proof that the
    // file is there.
    if (!absolute.IsEmpty())
        return a;
    return r;
}

namespace {

bool ReadMedia(KZelReaderZelImpl& reader)
{
    // Works in two stages: it collects clip names and their files from the "Media" section of
    // older files, then gives textures, cameras and lights the paths of the clips they name. In
    // later files nothing is collected, so the second stage finds no match and changes nothing.
    KZel& zel = *reader.mZel;
    KZelScene& scene = *reader.mScene;
    // The two lists run in parallel: the file at index i belongs to the name at index i, so they
    // must grow together.
    std::vector<KString> names;
    std::vector<KString> files;
    if (zel.IsBeforeVersion6() && zel.FieldReadBegin("Media")) {
        if (FieldIsBlock(zel)) {
            // "Video" appears at two levels: the outer field holds the list, and the fields of the
            // same name inside it are the clips.
            if (zel.FieldReadBegin("Video")) {
                if (FieldIsBlock(zel)) {
                    const int count = zel.FieldGetInstanceCount("Video");
                    for (int i = 0; i < count; ++i) {
                        if (!zel.FieldReadBegin("Video"))
                            continue;
                        const KString name = KZelObject::StripPrefix(zel.FieldReadS());
                        // Starting from true for an empty name skips nameless clips. A name counts
                        // as listed once a file was found for it, so the first clip with a usable
                        // file wins, and a later one can still supply what an earlier one of the
                        // same name lacked.
                        bool listed = name.IsEmpty();
                        for (const KString& known : names)
                            listed = listed || known == name;
                        if (!listed && FieldIsBlock(zel)) {
                            // Other types are passed over, but their block was opened by the test
                            // above and is still closed below.
                            if (KString(zel.FieldReadS("Type", "")) == "Clip") {
                                const KString file = ReadMediaClip(reader);
                                if (!file.IsEmpty()) {
                                    names.push_back(name);
                                    files.push_back(file);
                                }
                            }
                            zel.FieldReadBlockEnd();
                        }
                        zel.FieldReadEnd();
                    }
                    zel.FieldReadBlockEnd();
                }
                zel.FieldReadEnd();
            }
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    // Answers a pointer into the list of files, which stays valid because nothing is added to the
    // lists from here on.
    auto find = [&](const KString& name) -> const KString* {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return &files[i];
        }
        return nullptr;
    };
    for (int i = 0; i < scene.GetTextureCount(); ++i) {
        KZelFileTexture* texture = KZelCheckedCast<KZelFileTexture>(scene.GetTexture(i));
        const KString* file = texture ? find(texture->GetMediaName()) : nullptr;
        if (!file)
            continue;
        // The path is cleaned once and used for both names, so the relative name below is worked
        // out from the same text.
        const KString path = KZelCleanPath(file->Buffer());
        texture->SetFileName(path.Buffer());
        // A relative name the texture already has is kept; one is worked out just when it is
        // empty.
        if (KString(texture->GetRelativeFileName()).IsEmpty())
            texture->SetRelativeFileName(zel.GetRelativeFilePath(path.Buffer()));
    }
    for (int i = 0; i < scene.GetSrcObjectCount(KZelCamera::ClassId); ++i) {
        KZelCamera* camera = KZelCheckedCast<KZelCamera>(scene.GetSrcObject(KZelCamera::ClassId, i));
        // The background's media name is the key, and the file name is what gets written. A camera
        // whose media is not listed keeps its present file name.
        const KString* file = camera ? find(KString(camera->GetBackgroundMediaName())) : nullptr;
        if (file)
            camera->SetBackgroundFileName(KZelCleanPath(file->Buffer()).Buffer());
    }
    for (int i = 0; i < scene.GetSrcObjectCount(KZelLight::ClassId); ++i) {
        KZelLight* light = KZelCheckedCast<KZelLight>(scene.GetSrcObject(KZelLight::ClassId, i));
        // In a light the one "FileName" property plays both parts: its value is looked up as a
        // clip name and, if found, overwritten with that clip's path. A value that matches no clip
        // stays as it is.
        KZelProperty property = light ? light->FindProperty("FileName") : KZelProperty();
        KString value;
        if (!property.IsValid() || !property.Get(&value, eZelTypeString))
            continue;
        if (const KString* file = find(value)) {
            const KString path = KZelCleanPath(file->Buffer());
            property.Set(&path, eZelTypeString);
        }
    }
    // A missing section or a clip without a file is not an error, so this step does not stop the
    // read.
    return true;
}

bool MergeDuplicates(KZelReaderZelImpl& reader)
{
    // Collects pairs of removed and kept objects from both merges, so that one pass over the
    // object map can redirect the names of textures and materials alike.
    KZel5Shading::Merged merged;
    KZel5Shading::MergeDuplicateTextures(*reader.mScene, &merged);
    KZel5Shading::MergeDuplicateMaterials(*reader.mScene, &merged);
    // Connections read later find the removed objects' names: they reach the kept ones.
    for (auto it = reader.mObjectMap.Begin(); it != reader.mObjectMap.End(); ++it) {
        // The first pointer of a pair belongs to an object already destroyed. It may be compared
        // as an address, as here, but must not be followed.
        for (const auto& pair : merged) {
            if (it->GetValue() == pair.first) {
                it->GetValue() = pair.second;
                break;
            }
        }
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Duplicates

void KZel5Shading::MergeDuplicateTextures(KZelScene& scene, Merged* merged)
{
    // A texture that is not a file texture goes in as null, which FindDuplicates skips, so it is
    // neither removed nor kept.
    std::vector<KZelFileTexture*> all;
    for (int i = 0; i < scene.GetTextureCount(); ++i)
        all.push_back(KZelCheckedCast<KZelFileTexture>(scene.GetTexture(i)));
    std::vector<KZelFileTexture*> removed;
    std::vector<KZelFileTexture*> kept;
    FindDuplicates(all, removed, kept, [](const KZelFileTexture& a, const KZelFileTexture& b) { return a == b; });
    // Without duplicates the walk over the geometries is saved and the scene stays untouched.
    if (removed.empty())
        return;
    // The layers hold the kept texture before the removed one goes.
    for (int g = 0; g < scene.GetGeometryCount(); ++g) {
        KZelGeometry* geometry = scene.GetGeometry(g);
        for (int l = 0; geometry && l < geometry->GetLayerCount(); ++l) {
            KZelLayerElementTexture* element = geometry->GetLayer(l)->GetTextures(E::eDiffuseTextures);
            if (!element)
                continue;
            KZelLayerElementArrayTemplate<KZelTexture*>& direct = element->GetDirectArray();
            for (int i = 0; i < direct.GetCount(); ++i) {
                KZelTexture* texture = direct.GetAt(i);
                // Null slots and textures of another kind look up null and get null back, so they
                // are left alone.
                KZelFileTexture* keep =
                    KeptFor(removed, kept, texture ? KZelCheckedCast<KZelFileTexture>(texture) : nullptr);
                // The slot is overwritten in place and the array keeps its length, so indices that
                // point into it still hold. Two slots may then name the same texture.
                if (keep)
                    direct.SetAt(i, keep);
            }
        }
    }
    for (size_t i = 0; i < removed.size(); ++i) {
        // The pair is noted before the object goes, and just if the caller asked for pairs by
        // passing a list.
        if (merged)
            merged->emplace_back(removed[i], kept[i]);
        // The texture leaves the scene's list before it is destroyed, so the scene does not hold a
        // pointer to a dead object.
        scene.RemoveTexture(removed[i]);
        removed[i]->Destroy();
    }
}

void KZel5Shading::MergeDuplicateMaterials(KZelScene& scene, Merged* merged)
{
    std::vector<KZelSurfaceMaterial*> all;
    for (int i = 0; i < scene.GetMaterialCount(); ++i)
        all.push_back(scene.GetMaterial(i));
    std::vector<KZelSurfaceMaterial*> removed;
    std::vector<KZelSurfaceMaterial*> kept;
    // Names count too: two materials a user named apart stay apart.
    FindDuplicates(all, removed, kept, [](const KZelSurfaceMaterial& a, const KZelSurfaceMaterial& b) {
        // The names are compared first, which spares the full comparison for most pairs that
        // differ. The cast makes the left side a plain KZelObject, so that its comparison is the
        // one used.
        return std::strcmp(a.GetName(), b.GetName()) == 0 && static_cast<const KZelObject&>(a) == b;
    });
    if (removed.empty())
        return;
    for (int g = 0; g < scene.GetGeometryCount(); ++g) {
        KZelGeometry* geometry = scene.GetGeometry(g);
        for (int l = 0; geometry && l < geometry->GetLayerCount(); ++l) {
            KZelLayerElementMaterial* element = geometry->GetLayer(l)->GetMaterials();
            if (!element)
                continue;
            // The cast to the template type gives a direct array whose entries are typed as
            // materials, which SetAt and KeptFor need.
            KZelLayerElementArrayTemplate<KZelSurfaceMaterial*>& direct =
                static_cast<MaterialElement*>(element)->GetDirectArray();
            for (int i = 0; i < direct.GetCount(); ++i) {
                // Just slots that hold a removed material change, and they change in place, so the
                // indices of the polygons stay right.
                if (KZelSurfaceMaterial* keep = KeptFor(removed, kept, direct.GetAt(i)))
                    direct.SetAt(i, keep);
            }
        }
    }
    for (size_t i = 0; i < removed.size(); ++i) {
        if (merged)
            merged->emplace_back(removed[i], kept[i]);
        // The layers were redirected above, so the material can now leave the scene and be
        // destroyed without a layer slot still naming it.
        scene.RemoveMaterial(removed[i]);
        removed[i]->Destroy();
    }
}

// The namespace is spelled out because inside this method the bare name would mean the method
// itself, not the function of the same name above.
KZel5ReadStep KZel5ReadSections::MergeDuplicates() { return &zelsdk_2012_0::MergeDuplicates; }
// This step walks the textures, cameras and lights of the scene, so it has to run after those
// objects have been read.
KZel5ReadStep KZel5ReadSections::Media() { return &zelsdk_2012_0::ReadMedia; }

} // namespace zelsdk_2012_0
