// The version-7 writer's shading records: surface materials with the single-value colours
// older readers take, file, layered and procedural textures, videos with their embedded
// media, thumbnails, containers with their templates, implementations and binding tables.

#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel7impl.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzelvideo.h"
#include "io/kzelwriter.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcontainer.h"
#include "scene/kzelcontainertemplate.h"
#include "scene/kzelthumbnail.h"
#include "shading/kzelbindingtablebase.h"

#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Writes the version-7 fields of materials, textures, videos, thumbnails, containers and binding
// tables through the writer's KZel. Each content function writes its own fields around one call to
// WriteObjectCommon and returns that call's result. Where an object refers to another of its class
// that the writer's references also hold, fields with equal values are left out. The single-value
// colours take a detour: they are computed as a list, set on the material as temporary properties,
// written with its other properties and then undone. A failed embedding is recorded in the
// writer's error and does not change the returned result.
typedef zelVectorTemplate3<double> Double3;

/// The object the record names with "ReferenceTo", when it is of the class: only a value the
/// reader finds there may be left out.
KZelObject* WrittenReference(KZelWriterZel7Impl& writer, KZelObject& object, const kZelClassId& classId)
{
    // The class check is what makes the static_cast in the callers valid. A null result, for
    // whichever reason, makes them write their fields in full.
    KZelObject* referenced = object.GetReferenceTo();
    if (!referenced || !referenced->Is(classId) || !writer.mReferences || !writer.mReferences->Find(referenced))
        return nullptr;
    return referenced;
}

/// Error 7 for a file that was to be embedded and could not be; the write goes on.
void EmbeddingFailed(KZelWriterZel7Impl& writer)
{
    // Only a negative last error ID is replaced, so an error recorded earlier is kept.
    if (writer.mError.GetLastErrorID() < 0)
        writer.mError.SetLastErrorID(KZelWriter::eUnidentifiedError);
}

// ---------------------------------------------------------------------------------------
// Material colours in the older single-value form

typedef KZel7LegacyValue Legacy;

// The comparison is exact, with no tolerance: a colour that differs only in its last bit counts as
// different and is written again.
bool Same(const Double3& a, const Double3& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Computes the values in a fixed order: the three colours of a Lambert, then Specular and
// Shininess for a Phong, Opacity, and Reflectivity for a Phong. Nothing is written or changed
// here. The last member of each entry tells whether the referenced material has the same source
// values, so that the entry may be left out.
std::vector<Legacy> LegacyValues(KZelSurfaceLambert& lambert, KZelObject* referenced)
{
    std::vector<Legacy> values;
    KZelSurfacePhong* phong = KZelCheckedCast<KZelSurfacePhong>(&lambert);
    KZelSurfacePhong* otherPhong = phong ? KZelCheckedCast<KZelSurfacePhong>(referenced) : nullptr;
    // A Phong is compared only with another Phong. If it refers to a plain Lambert, other is null
    // as well and even the shared colours count as not inherited. A Lambert may be compared with a
    // Phong, which derives from it.
    KZelSurfaceLambert* other = phong ? otherPhong : KZelCheckedCast<KZelSurfaceLambert>(referenced);
    const auto product = [&](const char* name, const KZelTypedProperty<Double3>& colour,
                             const KZelTypedProperty<double>& factor, const KZelTypedProperty<Double3>* otherColour,
                             const KZelTypedProperty<double>* otherFactor) {
        const Double3 c = colour.Get();
        const double f = factor.Get();
        // Colour and factor are compared separately, not their product. Colour 1 with factor 0.5
        // and colour 0.5 with factor 1 give the same result but count as different. The two
        // pointers are both set or both null, so testing one is enough.
        const bool same = otherColour && Same(otherColour->Get(), c) && otherFactor->Get() == f;
        // The older form has no separate factor, so it is multiplied in: colour (0.8, 0.4, 0.2)
        // with factor 0.5 becomes (0.4, 0.2, 0.1).
        values.push_back({name, true, {c[0] * f, c[1] * f, c[2] * f}, same});
    };
    KZelTypedProperty<Double3> colours[3] = {lambert.GetEmissiveColor(), lambert.GetAmbientColor(),
                                              lambert.GetDiffuseColor()};
    KZelTypedProperty<double> factors[3] = {lambert.GetEmissiveFactor(), lambert.GetAmbientFactor(),
                                             lambert.GetDiffuseFactor()};
    const char* const names[3] = {"Emissive", "Ambient", "Diffuse"};
    for (int i = 0; i < 3; ++i) {
        // Declared outside the if because product receives their addresses after that block has
        // ended.
        KZelTypedProperty<Double3> otherColour;
        KZelTypedProperty<double> otherFactor;
        if (other) {
            otherColour = i == 0   ? other->GetEmissiveColor()
                          : i == 1 ? other->GetAmbientColor()
                                   : other->GetDiffuseColor();
            otherFactor =
                i == 0 ? other->GetEmissiveFactor() : i == 1 ? other->GetAmbientFactor() : other->GetDiffuseFactor();
        }
        product(names[i], colours[i], factors[i], other ? &otherColour : nullptr, other ? &otherFactor : nullptr);
    }
    if (phong) {
        KZelTypedProperty<Double3> otherColour;
        KZelTypedProperty<double> otherFactor;
        if (otherPhong) {
            otherColour = otherPhong->GetSpecularColor();
            otherFactor = otherPhong->GetSpecularFactor();
        }
        product("Specular", phong->GetSpecularColor(), phong->GetSpecularFactor(), otherPhong ? &otherColour : nullptr,
                otherPhong ? &otherFactor : nullptr);
        const double shininess = phong->GetShininess().Get();
        values.push_back(
            {"Shininess", false, {shininess, 0.0, 0.0}, otherPhong && otherPhong->GetShininess().Get() == shininess});
    }
    const Double3 transparent = lambert.GetTransparentColor().Get();
    const double transparency = lambert.GetTransparencyFactor().Get();
    // The mean of the transparent colour, scaled by its factor, is taken from 1. Colour (1, 0.5,
    // 0) has mean 0.5; with factor 0.5 that is 0.25, so opacity is 0.75. A factor of 0 gives 1.
    // The result is not clamped, so a colour above 1 can push it below 0.
    const double opacity = 1.0 - (transparent[0] + transparent[1] + transparent[2]) / 3.0 * transparency;
    values.push_back({"Opacity", false, {opacity, 0.0, 0.0},
                      other && Same(other->GetTransparentColor().Get(), transparent) &&
                          other->GetTransparencyFactor().Get() == transparency});
    if (phong) {
        const Double3 reflection = phong->GetReflectionColor().Get();
        // For example, reflection (1, 1, 1) with factor 0.5 gives components of 0.5, a mean of 0.5
        // and a reflectivity of 0.25.
        const double f = phong->GetReflectionFactor().Get();
        // The factor applies twice: on each component and on their mean.
        const double reflectivity = (reflection[0] * f + reflection[1] * f + reflection[2] * f) / 3.0 * f;
        values.push_back({"Reflectivity", false, {reflectivity, 0.0, 0.0},
                          otherPhong && Same(otherPhong->GetReflectionColor().Get(), reflection) &&
                              otherPhong->GetReflectionFactor().Get() == f});
    }
    return values;
}

void WriteTwoDoubles(KZel& zel, const char* name, const KZelVector2& value)
{
    zel.FieldWriteBegin(name);
    zel.FieldWriteD(value[0]);
    zel.FieldWriteD(value[1]);
    zel.FieldWriteEnd();
}

// Any source other than the two named ones, even a number outside the enumeration, becomes "None".
const char* AlphaSourceName(int source)
{
    switch (source) {
    case KZelTexture::eRGBIntensity:
        return "RGB_Intensity";
    case KZelTexture::eBlack:
        return "Alpha_Black";
    default:
        return "None";
    }
}

/// One "Content" record embedding the file under the relative name; false when it was not
/// embedded (only regular files are).
bool WriteContent(KZel& zel, const KString& file, const KString& relative)
{
    zel.FieldWriteBegin("Content");
    // The result is held back until the field is closed, so a failed embedding still leaves the
    // fields properly nested.
    const bool embedded = zel.FieldWriteEmbeddedFile(file, relative);
    zel.FieldWriteEnd();
    return embedded;
}

} // namespace

// A material that refers to itself is treated as having no reference. Otherwise each value would
// equal itself, be marked inherited and go missing from the file.
std::vector<KZel7LegacyValue> KZel7LegacyMaterialValues(KZelObject& material, KZelObject* referenced)
{
    return KZelLegacyMaterialValuesAgainst(material, referenced == &material ? nullptr : referenced);
}

// Takes the reference as given, without the self-reference check. A material that is not a Lambert
// gives an empty list, so the caller adds no properties.
std::vector<KZel7LegacyValue> KZelLegacyMaterialValuesAgainst(KZelObject& material, KZelObject* referenced)
{
    KZelSurfaceLambert* lambert = KZelCheckedCast<KZelSurfaceLambert>(&material);
    return lambert ? LegacyValues(*lambert, referenced) : std::vector<KZel7LegacyValue>();
}

// Puts the material back as it was: overwritten values come back from their backups, hidden
// properties become savable again and created ones are destroyed. The backups live on mScratch, so
// that object must go last.
KZelLegacyMaterialProperties::~KZelLegacyMaterialProperties()
{
    for (Kept& kept : mKept) {
        // Hidden entries carry no backup, since their value was never touched; only their flag is
        // undone.
        if (kept.mBackup.IsValid())
            kept.mProperty.CopyValue(kept.mBackup);
        if (kept.mHidden)
            kept.mProperty.ModifyFlag(ZelPropertyFlags::eZelNotSavable, false);
    }
    for (KZelProperty& made : mMade) {
        if (made.IsValid())
            made.Destroy();
    }
    if (mScratch)
        mScratch->Destroy();
}

// Takes one of three ways: an inherited value hides a property of its name, an existing property
// is overwritten after a backup, and otherwise a new property is created. Each change is recorded
// for the destructor to undo.
void KZelLegacyMaterialProperties::Add(const KZel7LegacyValue& value)
{
    KZelProperty existing = mMaterial.FindProperty(value.mName, true);
    if (value.mInherited) {
        // The referenced material carries the value: a property of that name stays out.
        if (existing.IsValid() && !existing.GetFlag(ZelPropertyFlags::eZelNotSavable)) {
            existing.ModifyFlag(ZelPropertyFlags::eZelNotSavable, true);
            mKept.push_back({existing, KZelProperty(), true});
        }
        return;
    }
    if (existing.IsValid()) {
        // The backup must be taken before Set, or it would hold the legacy value and the
        // material's own value would be lost.
        mKept.push_back({existing, Backup(existing), false});
        Set(existing, value);
        return;
    }
    KZelProperty made =
        KZelProperty::Create(&mMaterial, value.mVector ? DTDouble3 : DTDouble, value.mName, "", false, nullptr);
    if (!made.IsValid())
        return;
    // Recorded so that the destructor removes the property again; it exists only while the
    // material is being written.
    mMade.push_back(made);
    Set(made, value);
}

// The type passed to Set must match the one Add chose for a new property: three doubles for a
// vector, or the first of mValues alone for a single number.
void KZelLegacyMaterialProperties::Set(KZelProperty& property, const KZel7LegacyValue& value)
{
    if (value.mVector) {
        const Double3 vector(value.mValues[0], value.mValues[1], value.mValues[2]);
        property.Set(&vector, eZelTypeDouble3);
    } else {
        property.Set(&value.mValues[0], eZelTypeDouble);
    }
}

// Copies a property onto a scratch object that is created on first need and shared by all later
// backups. Returns an invalid property when the scratch object cannot be made, which the
// destructor recognises and skips.
KZelProperty KZelLegacyMaterialProperties::Backup(KZelProperty& property)
{
    if (!mScratch)
        mScratch = KZelObject::Create(&mManager, "");
    if (!mScratch)
        return KZelProperty();
    KZelProperty backup = KZelProperty::CreateFrom(mScratch, property, false);
    if (backup.IsValid())
        backup.CopyValue(property);
    return backup;
}

// Writes the version and the two plain fields, then sends the legacy values out through the
// material's property list. An object that is not a surface material gets the common part only.
bool KZel7MaterialContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelSurfaceMaterial* material = KZelCheckedCast<KZelSurfaceMaterial>(&object);
    if (!material)
        return writer.WriteObjectCommon(object);
    KZel& zel = *writer.mZel;
    zel.FieldWriteI("Version", 102);
    KZelSurfaceMaterial* other =
        static_cast<KZelSurfaceMaterial*>(WrittenReference(writer, *material, KZelSurfaceMaterial::ClassId));
    const KZelTypedProperty<KString> shadingModel = material->GetShadingModel();
    // The model name goes out in lower case, so "Phong" is written as "phong".
    if (!other || !shadingModel.CompareValue(other->GetShadingModel()))
        zel.FieldWriteS("ShadingModel", shadingModel.Get().Lower());
    const KZelTypedProperty<bool> multiLayer = material->GetMultiLayer();
    if (!other || !multiLayer.CompareValue(other->GetMultiLayer()))
        zel.FieldWriteI("MultiLayer", multiLayer.Get() ? 1 : 0);
    // Must stay alive until WriteObjectCommon has run, because the temporary properties are
    // written there. Its destructor undoes them on return, once the result has been obtained.
    KZelLegacyMaterialProperties legacy(writer.mManager, *material);
    // The whole list is computed before the first Add, so no value is derived from a property that
    // an earlier Add has already overwritten.
    for (const Legacy& value : KZel7LegacyMaterialValues(*material, other))
        legacy.Add(value);
    return writer.WriteObjectCommon(*material);
}

// Type, version and name go ahead of the common part; media, file names, UV placement, alpha
// source and cropping follow it. With a written reference only the fields that differ appear,
// except Version, which is written in every case.
bool KZel7FileTextureContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelFileTexture* texture = KZelCheckedCast<KZelFileTexture>(&object);
    if (!texture)
        return writer.WriteObjectCommon(object);
    KZel& zel = *writer.mZel;
    KZelFileTexture* other =
        static_cast<KZelFileTexture*>(WrittenReference(writer, *texture, KZelFileTexture::ClassId));
    if (!other || texture->GetTextureType() != other->GetTextureType())
        zel.FieldWriteS("Type", texture->GetTextureType());
    zel.FieldWriteI("Version", 202);
    const KString name = texture->GetNameWithNameSpacePrefix();
    if (!other || name != other->GetNameWithNameSpacePrefix())
        zel.FieldWriteS("TextureName", name);
    const bool written = writer.WriteObjectCommon(*texture);
    const KString& media = texture->GetMediaName();
    // The plain media name is compared, but it is written with the "Video::" prefix.
    if (!other || media != other->GetMediaName())
        zel.FieldWriteS("Media", KZelSdkManager::PrefixName("Video::", media.Buffer()));
    // Wrapping one side in a KString compares the text of the names and not pointers to it.
    if (!other || KString(texture->GetFileName()) != other->GetFileName())
        zel.FieldWriteS("FileName", texture->GetFileName());
    if (!other || KString(texture->GetRelativeFileName()) != other->GetRelativeFileName())
        zel.FieldWriteS("RelativeFilename", texture->GetRelativeFileName());
    const KZelVector2 translation = texture->GetUVTranslation();
    if (!other || translation != other->GetUVTranslation())
        WriteTwoDoubles(zel, "ModelUVTranslation", translation);
    const KZelVector2 scaling = texture->GetUVScaling();
    if (!other || scaling != other->GetUVScaling())
        WriteTwoDoubles(zel, "ModelUVScaling", scaling);
    if (!other || texture->GetAlphaSource() != other->GetAlphaSource())
        zel.FieldWriteS("Texture_Alpha_Source", AlphaSourceName(texture->GetAlphaSource()));
    const int cropping[4] = {texture->GetCroppingLeft(), texture->GetCroppingRight(), texture->GetCroppingTop(),
                             texture->GetCroppingBottom()};
    // The four values form one field, in the order left, right, top, bottom. If one differs, all
    // are written: a reference with 0 0 0 0 and a texture with top 8 give 0 0 8 0.
    if (!other || cropping[0] != other->GetCroppingLeft() || cropping[1] != other->GetCroppingRight() ||
        cropping[2] != other->GetCroppingTop() || cropping[3] != other->GetCroppingBottom()) {
        zel.FieldWriteBegin("Cropping");
        for (int value : cropping)
            zel.FieldWriteI(value);
        zel.FieldWriteEnd();
    }
    return written;
}

bool KZel7LayeredTextureContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZel& zel = *writer.mZel;
    // Files of 2012 and later get layout 101, which ends with the "Alphas" field; for 2011 and
    // before it is 100 without that field. The number and the field must change together.
    const bool alphas = writer.GetFileVersionYear() > 2011;
    zel.FieldWriteI("LayeredTexture", alphas ? 101 : 100);
    const bool written = writer.WriteObjectCommon(object);
    KZelLayeredTexture* texture = KZelCheckedCast<KZelLayeredTexture>(&object);
    zel.FieldWriteBegin("BlendModes");
    KZelLayeredTexture::EBlendMode mode;
    // The count is not asked for: the loop ends at the first index without a blend mode. An object
    // that is not a layered texture leaves the field empty.
    for (int i = 0; texture && texture->GetTextureBlendMode(i, mode); ++i)
        zel.FieldWriteI(mode);
    zel.FieldWriteEnd();
    if (alphas) {
        zel.FieldWriteBegin("Alphas");
        double alpha = 1.0;
        for (int i = 0; texture && texture->GetTextureAlpha(i, alpha); ++i)
            zel.FieldWriteD(alpha);
        zel.FieldWriteEnd();
    }
    return written;
}

bool KZel7ProceduralTextureContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    writer.mZel->FieldWriteI("ProceduralTexture", 100);
    return writer.WriteObjectCommon(object);
}

bool KZel7VideoContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelVideo* video = KZelCheckedCast<KZelVideo>(&object);
    // Any reference is enough here, whether or not it has been written: such a video gets the
    // common part only, and nothing is embedded for it.
    if (!video || video->GetReferenceTo())
        return writer.WriteObjectCommon(object);
    KZel& zel = *writer.mZel;
    zel.FieldWriteS("Type", video->GetTypeName());
    // Kept in its own string, because the video's file name is set from it below and the
    // "Filename" field needs the same text afterwards.
    const KString file = video->GetFileName();
    const KString relative(zel.GetRelativeFilePath(file.Buffer()));
    // The names the file holds become the video's own, so that its properties carry them.
    video->SetFileName(file.Buffer());
    // Both names stay on the video after the write; unlike the legacy material values, they are
    // not put back.
    video->SetRelativeFileName(relative.Buffer());
    const bool written = writer.WriteObjectCommon(*video);
    zel.FieldWriteI("UseMipMap", video->ImageTextureGetMipMap() ? 1 : 0);
    zel.FieldWriteS("Filename", file);
    zel.FieldWriteS("RelativeFilename", relative);
    // WriteContent stands last because it writes a record: with the option off, or for an image
    // sequence, it is not reached and no error is recorded.
    if (writer.BoolOption("EMBEDDED", false) && !video->GetImageSequence() && !WriteContent(zel, file, relative))
        EmbeddingFailed(writer);
    return written;
}

// True for an object that is no thumbnail and for a thumbnail whose size is 0.
bool KZel7ThumbnailSkip(KZelWriterZel7Impl&, KZelObject& object)
{
    const KZelThumbnail* thumbnail = KZelCheckedCast<KZelThumbnail>(&object);
    return !thumbnail || thumbnail->GetSize() == 0;
}

bool KZel7ThumbnailContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelThumbnail* thumbnail = KZelCheckedCast<KZelThumbnail>(&object);
    KZel& zel = *writer.mZel;
    zel.FieldWriteI("Version", 100);
    if (!thumbnail)
        return writer.WriteObjectCommon(object);
    const unsigned long bytes = thumbnail->GetSizeInBytes();
    const unsigned char* image = thumbnail->GetThumbnailImage();
    KZelThumbnail* other = static_cast<KZelThumbnail*>(WrittenReference(writer, *thumbnail, KZelThumbnail::ClassId));
    // The byte counts are compared before memcmp, so it never reads past the shorter image. Two
    // empty images count as equal, while a missing pointer with a non-zero count does not.
    const bool same = other && other->GetDataFormat() == thumbnail->GetDataFormat() &&
                      other->GetSize() == thumbnail->GetSize() && other->GetSizeInBytes() == bytes &&
                      (bytes == 0 || (image && other->GetThumbnailImage() &&
                                      std::memcmp(image, other->GetThumbnailImage(), bytes) == 0));
    if (!same) {
        zel.FieldWriteI("Format", thumbnail->GetDataFormat());
        zel.FieldWriteI("Size", thumbnail->GetSize());
        zel.FieldWriteI("ImageEncoding", 0);
        // The count is passed on as an int, so an image above 0x7fffffff bytes is left out; the
        // three fields before it are still written.
        if (bytes > 0 && image && bytes <= 0x7fffffffUL)
            writer.WriteArrayField("ImageData", static_cast<int>(bytes), image);
    }
    return writer.WriteObjectCommon(*thumbnail);
}

bool KZel7ContainerContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZel& zel = *writer.mZel;
    zel.FieldWriteI("Version", 100);
    const bool written = writer.WriteObjectCommon(object);
    KZelContainer* container = KZelCheckedCast<KZelContainer>(&object);
    if (!container || !writer.BoolOption("EMBEDDED", false))
        return written;
    // The template path serves both as the file to read and as the name stored with it.
    const KString path = container->TemplatePath.Get();
    if (!WriteContent(zel, path, path))
        EmbeddingFailed(writer);
    if (const KZelContainerTemplate* containerTemplate = container->GetContainerTemplate()) {
        // Each extended template gets its own "Content" record, and one that fails does not stop
        // the next. A null path is turned into an empty string first.
        for (int i = 0; i < containerTemplate->GetExtendTemplateCount(); ++i) {
            const char* extended = containerTemplate->GetExtendTemplatePathAt(static_cast<unsigned int>(i));
            const KString extendedPath(extended ? extended : "");
            if (!WriteContent(zel, extendedPath, extendedPath))
                EmbeddingFailed(writer);
        }
    }
    return written;
}

bool KZel7BindingTableContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZel& zel = *writer.mZel;
    zel.FieldWriteI("Version", 100);
    const bool written = writer.WriteObjectCommon(object);
    KZelBindingTableBase* table = dynamic_cast<KZelBindingTableBase*>(&object);
    // Each entry holds four strings: the source and its type, then the destination and its type.
    // The flag of GetEntryType picks the side, true for the source. An object that is no binding
    // table writes no entries.
    for (size_t i = 0; table && i < table->GetEntryCount(); ++i) {
        const KZelBindingTableEntry& entry = table->GetEntry(i);
        zel.FieldWriteBegin("Entry");
        zel.FieldWriteS(entry.GetSource());
        zel.FieldWriteS(entry.GetEntryType(true));
        zel.FieldWriteS(entry.GetDestination());
        zel.FieldWriteS(entry.GetEntryType(false));
        zel.FieldWriteEnd();
    }
    return written;
}

} // namespace zelsdk_2012_0
