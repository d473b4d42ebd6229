// The version-7 reader's shading records beside the materials: file textures, layered
// textures (with the alphas older files keep on the textures), videos and containers with
// their embedded files, binding tables and binding operators.

#include "fileio/kzel.h"
#include "formats/native/kzelnativewriter.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzeltrimnurbssurface.h"
#include "geometry/kzelvideo.h"
#include "io/kzelimporter.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcontainer.h"
#include "scene/kzelcontainertemplate.h"
#include "scene/kzelscene.h"
#include "shading/kzelbindingtablebase.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelReaderZel7Impl Reader;

const char* const kMediaFolderOption = "Import|IncludeGrp|EmbedTexture|EmbededMediaFolder";

/// The media folder of the read, made when missing; null for the engine's own choice.
KString MediaFolder(Reader& reader)
{
    // An empty option counts as not set: the engine then gets null instead of an empty path.
    const KString option = reader.StringOption(kMediaFolderOption, KString());
    return reader.mZel->GetMediaDirectory(true, option.IsEmpty() ? nullptr : option.Buffer());
}

/// A name that stays inside its folder: not empty, no separator, not "." or "..".
bool IsPlainName(const KString& name)
{
    if (name.IsEmpty() || name == "." || name == "..")
        return false;
    for (int i = 0; i < static_cast<int>(name.GetLen()); ++i) {
        // Both separators are refused on every platform, because a file may come from a system
        // that uses the other one.
        if (name[i] == '/' || name[i] == '\\')
            return false;
    }
    return true;
}

/// The last "."-separated part of a template name.
KString LastPart(const KString& name)
{
    // In "Vendor.Glass" the dot is at 6 of 12 characters, so the last five remain: "Glass". A name
    // that ends in a dot gives an empty part, which IsPlainName then refuses.
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Right(name.GetLen() - static_cast<size_t>(dot) - 1);
}

/// Extracts the open "Content" record as the template of that name into its folder; the
/// path of the file written, or empty when nothing was.
KString ExtractTemplate(Reader& reader, const KString& templateName)
{
    KZel& zel = *reader.mZel;
    // The name comes from the file being read and becomes a file name on disk. It is checked
    // before any folder is requested, so a refused name leaves nothing behind.
    const KString file = LastPart(templateName);
    if (!IsPlainName(file))
        return KString();
    // The templates go under the media folder of the read.
    MediaFolder(reader);
    KString directory = zel.GetContainerTemplateDirectory(templateName.Buffer(), true);
    if (directory.IsEmpty())
        return KString();
    // Reading the last character relies on the empty check above. The slash is added only when the
    // directory does not already end in a separator.
    const char last = directory[static_cast<int>(directory.GetLen()) - 1];
    if (last != '/' && last != '\\')
        directory += "/";
    KString fileName = directory + file + ".template";
    KString relative = fileName;
    bool created = false;
    if (!zel.FieldReadEmbeddedFile(fileName, relative, directory.Buffer(), &created))
        return KString();
    return fileName;
}

} // namespace

// Also serves objects that are not file textures: these skip the file fields but still get their
// name and properties. The result is that of the property read alone.
bool KZel7ReadTexture(Reader& reader, KZelObject& object, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    KZelFileTexture* file = KZelCheckedCast<KZelFileTexture>(&object);
    // Testing for the field first keeps the object's present name when the record has none; the
    // default would replace it with an empty one.
    if (zel.FieldGetInstanceCount("TextureName") > 0) {
        const KString name = KZelObject::StripPrefix(zel.FieldReadS("TextureName", ""));
        object.SetName(name.Buffer());
    }
    if (file && zel.FieldGetInstanceCount("FileName") > 0)
        file->SetFileName(zel.FieldReadS("FileName", ""));
    if (file && zel.FieldGetInstanceCount("RelativeFilename") > 0)
        file->SetRelativeFileName(zel.FieldReadS("RelativeFilename", ""));
    if (file && zel.FieldGetInstanceCount("Media") > 0)
        file->SetMediaName(KZelObject::StripPrefix(zel.FieldReadS("Media", "")).Buffer());
    const bool read = reader.ReadObjectProperties(&object);
    KZelTexture* texture = KZelCheckedCast<KZelTexture>(&object);
    if (!texture)
        return read;
    // Overwrites only the components the field holds: with a single number 0.5 the first changes
    // and the second keeps the value passed in. That is why the callers start from the texture's
    // present values.
    const auto two = [&](const char* name, KZelVector2& value) {
        if (!zel.FieldReadBegin(name))
            return false;
        for (int i = 0; i < 2 && zel.FieldReadGetRemain() > 0; ++i)
            value[i] = zel.FieldReadD();
        zel.FieldReadEnd();
        return true;
    };
    // These fields are applied after the properties, so where a record has both, the value set
    // here is the last.
    KZelVector2 translation = texture->GetUVTranslation();
    if (two("ModelUVTranslation", translation))
        texture->SetUVTranslation(translation);
    KZelVector2 scaling = texture->GetUVScaling();
    if (two("ModelUVScaling", scaling))
        texture->SetUVScaling(scaling);
    // Without the field the alpha source stays as it is, while an unknown text sets it to none.
    if (zel.FieldGetInstanceCount("Texture_Alpha_Source") > 0) {
        const KString source(zel.FieldReadC("Texture_Alpha_Source", ""));
        texture->SetAlphaSource(source == "RGB_Intensity" ? KZelTexture::eRGBIntensity
                                : source == "Alpha_Black" ? KZelTexture::eBlack
                                                          : KZelTexture::eNoAlphaSource);
    }
    if (zel.FieldReadBegin("Cropping")) {
        // Values missing at the end count as zero. The setter takes left, top, right, bottom, so a
        // field with 1, 2, 3, 4 is passed on as 1, 3, 2, 4.
        int values[4] = {};
        for (int i = 0; i < 4 && zel.FieldReadGetRemain() > 0; ++i)
            values[i] = zel.FieldReadI();
        zel.FieldReadEnd();
        // Left, right, top, bottom in the file.
        texture->SetCropping(values[0], values[2], values[1], values[3]);
    }
    return read;
}

bool KZel7ReadLayeredTexture(Reader& reader, KZelObject& object, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 100);
    KZelLayeredTexture* layered = KZelCheckedCast<KZelLayeredTexture>(&object);
    if (layered && zel.FieldReadBegin("BlendModes")) {
        KArrayTemplate<KZelLayeredTexture::InputRecord> layers;
        for (int n = zel.FieldReadGetCount(); n > 0 && zel.FieldReadGetRemain() > 0; --n) {
            // A mode outside 0 to 29 becomes 5, so no number without an enumerator is cast. Each
            // layer starts with alpha 1.0, which stays when "Alphas" is missing or too short.
            const int mode = zel.FieldReadI();
            // 29 is the highest mode a file may give.
            layers.Add({static_cast<KZelLayeredTexture::EBlendMode>(mode >= 0 && mode <= 29 ? mode : 5), 1.0});
        }
        zel.FieldReadEnd();
        // Looked for only after "BlendModes", because the blend modes decide how many layers there
        // are.
        if (zel.FieldReadBegin("Alphas")) {
            // Values past the layers have no layer to go to.
            for (int i = 0; i < layers.GetCount() && zel.FieldReadGetRemain() > 0; ++i) {
                const double alpha = zel.FieldReadD();
                // Clamps to the range from 0 to 1: 1.7 becomes 1.0 and -0.2 becomes 0.0. The
                // comparison is written so that a value that is not a number also ends as 0.0.
                layers[i].mAlpha = alpha > 0.0 ? (alpha < 1.0 ? alpha : 1.0) : 0.0;
            }
            zel.FieldReadEnd();
        }
        layered->SetFileLayers(layers);
    }
    return reader.ReadObjectProperties(&object);
}

bool KZel7ReadVideo(Reader& reader, KZelObject& object, const KZel7Record& record)
{
    KZelVideo* video = KZelCheckedCast<KZelVideo>(&object);
    // A record that refers to another video reads just its properties; file names and embedded
    // content are not touched for it.
    if (!video || (record.mReferenced && record.mReferenced->Is(KZelVideo::ClassId)))
        return reader.ReadObjectProperties(&object);
    KZel& zel = *reader.mZel;
    reader.ReadObjectProperties(video);
    video->ImageTextureSetMipMap(zel.FieldReadB("UseMipMap", false));
    // Taken after the property read, so that a file name stored among the properties is seen.
    KString fileName = video->GetFileName();
    KString relative(zel.FieldReadS("RelativeFilename", ""));
    video->SetOriginalFormat(true);
    // The name from the file is kept as the original one before the extraction below gets a chance
    // to change fileName.
    video->SetOriginalFilename(fileName.Buffer());
    if (zel.FieldReadBegin("Content")) {
        const KString folder = MediaFolder(reader);
        zel.FieldReadEmbeddedFile(fileName, relative, folder.IsEmpty() ? nullptr : folder.Buffer());
        zel.FieldReadEnd();
    }
    video->SetFileName(fileName.Buffer());
    video->SetRelativeFileName(relative.Buffer());
    // A video without a file name counts as a failed read. The result of the property read is not
    // used on this path.
    return !fileName.IsEmpty();
}

bool KZel7ReadContainer(Reader& reader, KZelObject& object, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 100);
    const bool read = reader.ReadObjectProperties(&object);
    KZelContainer* container = KZelCheckedCast<KZelContainer>(&object);
    KZelContainerTemplate* containerTemplate = container ? container->GetContainerTemplate() : nullptr;
    // Instance 0 of "Content" holds the container's own template. A container without it, or an
    // object without a template, is done once its properties are read.
    if (!containerTemplate || !zel.FieldReadBegin("Content", 0))
        return read;
    // The template name is itself a property, so it can be asked for only after
    // ReadObjectProperties.
    const KString templateName = container->TemplateName.Get();
    const KString path = ExtractTemplate(reader, templateName);
    zel.FieldReadEnd();
    // Returning here leaves nothing to free, as the list of extended templates is filled only by
    // the parse below.
    if (path.IsEmpty())
        return false;
    containerTemplate->ContainerTemplatePath.Set(path);
    KArrayTemplate<KString*> extended;
    // Parsing the extracted file gives the names of the templates it extends. The strings in the
    // array belong to this function, which frees them at the end.
    containerTemplate->ParseTemplateFile(path.Buffer(), extended);
    bool result = true;
    for (int i = 0; i < extended.GetCount(); ++i) {
        const KString name = extended[i] ? *extended[i] : KString();
        // The embedded copies follow the container's own one in the order of the parsed names: the
        // first name belongs to instance 1, the second to instance 2. A missing instance is
        // skipped.
        if (zel.FieldReadBegin("Content", i + 1)) {
            result = !ExtractTemplate(reader, name).IsEmpty();
            zel.FieldReadEnd();
        }
    }
    for (int i = 0; i < extended.GetCount(); ++i)
        ZelSdkFreeObject(extended[i]);
    return result;
}

bool KZel7ReadBindingTable(Reader& reader, KZelObject& object, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 100);
    const bool read = reader.ReadObjectProperties(&object);
    KZelBindingTableBase* table = KZelCheckedCast<KZelBindingTableBase>(&object);
    const int count = zel.FieldGetInstanceCount("Entry");
    // Without a table no entry is read.
    for (int i = 0; table && i < count; ++i) {
        if (!zel.FieldReadBegin("Entry", i))
            break;
        KZelBindingTableEntry& entry = table->AddNewEntry();
        // An entry holds source, source type, destination and destination type in this order, and
        // the flag of SetEntryType tells the two sides apart. Values missing at the end stay empty
        // strings.
        KString values[4];
        for (KString& value : values) {
            if (zel.FieldReadGetRemain() > 0)
                value = zel.FieldReadS();
        }
        entry.SetSource(values[0].Buffer());
        entry.SetEntryType(values[1].Buffer(), true);
        entry.SetDestination(values[2].Buffer());
        entry.SetEntryType(values[3].Buffer(), false);
        zel.FieldReadEnd();
    }
    return read;
}

/// The older colours a current material record carries for older readers: derived from the
/// material's own values, they go once those are read. One that differs from what the
/// material gives is the caller's own and stays.
void KZel7DropDerivedMaterialColours(KZelObject& material)
{
    const auto same = [](double a, double b) {
        // Text keeps 15 significant digits.
        return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
    };
    // The list is built once before the loop, so destroying a property does not change what the
    // remaining ones are compared with.
    for (const KZel7LegacyValue& value : KZel7LegacyMaterialValues(material, nullptr)) {
        KZelProperty property = material.FindProperty(value.mName);
        if (!property.IsValid())
            continue;
        double read[3] = {};
        // A property that cannot be read as this type is not comparable and stays.
        if (!property.Get(read, value.mVector ? eZelTypeDouble3 : eZelTypeDouble))
            continue;
        bool equal = true;
        for (int i = 0; i < (value.mVector ? 3 : 1); ++i)
            equal = equal && same(read[i], value.mValues[i]);
        // A property with something connected to it stays even when its value is equal, since
        // destroying it would lose the connection.
        if (equal && property.GetSrcObjectCount() == 0 && property.GetSrcPropertyCount() == 0)
            property.Destroy();
    }
}

/// Files before 7.2 keep a layer's alpha on its texture, as "Texture alpha".
void KZel7FixLayeredTextureAlphas(Reader& reader, KZelScene& scene)
{
    int major = 0, minor = 0, revision = 0;
    reader.mImporter.GetFileVersion(major, minor, revision);
    if (major > 6 && minor > 1)
        return;
    for (int i = 0; i < scene.GetSrcObjectCount(KZelLayeredTexture::ClassId); ++i) {
        KZelLayeredTexture* layered =
            KZelCheckedCast<KZelLayeredTexture>(scene.GetSrcObject(KZelLayeredTexture::ClassId, i));
        // The index counts only the texture sources of this layered texture, and the same index
        // chooses the layer whose alpha is set. The textures must therefore be connected before
        // this runs.
        for (int t = 0; layered && t < layered->GetSrcObjectCount(KZelTexture::ClassId); ++t) {
            KZelObject* texture = layered->GetSrcObject(KZelTexture::ClassId, t);
            KZelProperty property = texture ? texture->FindProperty("Texture alpha") : KZelProperty();
            double alpha = 1.0;
            // A texture without the property, or with one that does not convert to a number,
            // leaves its layer's alpha as it was.
            if (property.IsValid() && property.Get(&alpha, eZelTypeDouble))
                layered->SetTextureAlpha(t, alpha);
        }
    }
}

} // namespace zelsdk_2012_0
