// The version-6 reader's shading and media records (materials, file and layered textures,
// thumbnail objects, videos, caches, containers, binding tables and operators, with the files
// they embed) and the fix-ups that need the whole document.

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "cache/kzelcache.h"
#include "core/kdir.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "formats/native/kzelnativegeometry.h"
#include "formats/native/kzelnativereader.h"
#include "formats/native/kzelreaderzel6content.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzelvideo.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcontainer.h"
#include "scene/kzelcontainertemplate.h"
#include "scene/kzeldocument.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzelthumbnail.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelbindingtableentry.h"

#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Fills materials, textures, videos, caches, containers and binding tables from the record that is
// currently open, then completes what needs the whole document. MakeMaterial creates its object,
// while the Read methods get one made elsewhere, cast it to the class they expect and read its
// named fields and property block. Embedded files pass through ExtractEmbedded or ExtractTemplate,
// which need the "Content" field open. Some data cannot be settled while records are still being
// read: blend modes wait in reader.mBlendModes, switcher indices refer to a list of names, and
// cameras and lights refer to media by name. The Fix methods resolve these and so must run once
// objects and connections are in place.
typedef KZelReaderZel6Impl Reader;

/// The curve node's channel property of that index: the index-th child of its "d".
KZelProperty ChannelOf(KZelAnimCurveNode& curveNode, unsigned index)
{
    // Index 0 is the first child. An index beyond the last child, or a curve node without "d",
    // gives an invalid property instead of failing, so callers test IsValid before use.
    KZelProperty channel = curveNode.FindProperty("d", true).GetChild();
    for (unsigned i = 0; i < index && channel.IsValid(); ++i)
        channel = channel.GetSibling();
    return channel;
}
typedef KZel6Record Record;

constexpr char kMediaFolderOption[] = "Import|IncludeGrp|EmbedTexture|EmbededMediaFolder";

/// The string of a field present in the block; false, out untouched, without one.
bool ReadText(KZel& zel, const char* name, KString& out)
{
    // Tells an absent field from an empty one: a field that holds "" returns true and overwrites
    // out, so callers then store the empty text.
    if (!zel.FieldReadBegin(name))
        return false;
    out = zel.FieldReadS();
    zel.FieldReadEnd();
    return true;
}

bool ReadTwoDoubles(KZel& zel, const char* name, KZelVector2& out)
{
    // Nothing is written without the field, which lets ReadFileTexture keep the translation or
    // scaling that came from the property block.
    if (!zel.FieldReadBegin(name))
        return false;
    out[0] = zel.FieldReadD();
    out[1] = zel.FieldReadD();
    zel.FieldReadEnd();
    return true;
}

/// The open "Content" field extracted into the media folder (the option's, else the engine's
/// choice; the engine falls back to its private folder when none can be made). Both names
/// then point at the copy; false, names unchanged, when nothing was extracted.
bool ExtractEmbedded(Reader& reader, KString& fileName, KString& relativeFileName)
{
    KZel& zel = *reader.mZel;
    // Runs between the caller's FieldReadBegin and FieldReadEnd for "Content" and leaves the field
    // open. Both names are in and out: they enter with the stored values, which survive when
    // extraction fails.
    const KString option = reader.StringOption(kMediaFolderOption, KString());
    const KString media = zel.GetMediaDirectory(true, option.IsEmpty() ? nullptr : option.Buffer());
    return zel.FieldReadEmbeddedFile(fileName, relativeFileName, media.IsEmpty() ? nullptr : media.Buffer());
}

/// The last "."-separated part of a template name and ".template"; empty when that part is no
/// plain file name.
KString TemplateFileName(const KString& templateName)
{
    // "Pack.Props.Chair" and "Chair" both give "Chair.template". "Pack." ends in an empty part and
    // "Pack.a/b" contains a separator, so both give an empty string, which ExtractTemplate takes
    // as a refusal.
    const char* text = templateName.Buffer();
    const char* dot = std::strrchr(text, '.');
    const KString last(dot ? dot + 1 : text);
    if (last.IsEmpty() || std::strpbrk(last.Buffer(), "/\\:") || last == "..")
        return KString();
    return last + ".template";
}

/// One template file of a container: the open "Content" field into the folder of its name.
bool ExtractTemplate(Reader& reader, const KString& templateName, KString& path)
{
    KZel& zel = *reader.mZel;
    KString folder = zel.GetContainerTemplateDirectory(templateName.Buffer(), true);
    KString fileName = TemplateFileName(templateName);
    // A name whose parts are not plain folder names gets no folder: nothing is extracted.
    if (folder.IsEmpty() || fileName.IsEmpty())
        return false;
    // The extraction takes both names by reference and may rewrite them, so it works on copies;
    // fileName stays intact for the path built below.
    KString relative = fileName;
    KString target = fileName;
    const bool extracted = zel.FieldReadEmbeddedFile(target, relative, folder.Buffer());
    const char last = folder.GetLen() > 0 ? folder.Buffer()[folder.GetLen() - 1] : '\0';
    if (last != '/' && last != '\\')
        folder += "/";
    // The path is set even when the extraction reports false, whereas the early return above
    // leaves it untouched. ReadContainer uses that difference: an empty path means there was no
    // usable name or folder.
    path = folder + fileName;
    return extracted;
}

void ReadEntries(Reader& reader, KZelBindingTableBase& table)
{
    KZel& zel = *reader.mZel;
    // The number of entries is taken from the fields present, not from a stored count.
    const int count = zel.FieldGetInstanceCount("Entry");
    for (int i = 0; i < count; ++i) {
        if (!zel.FieldReadBegin("Entry"))
            continue;
        KZelBindingTableEntry& entry = table.AddNewEntry();
        // An entry is four unnamed strings in fixed order: source, source type, destination,
        // destination type. The flag of SetEntryType picks the side, true for the source and false
        // for the destination, so the calls cannot be reordered.
        entry.SetSource(KString(zel.FieldReadS()).Buffer());
        entry.SetEntryType(KString(zel.FieldReadS()).Buffer(), true);
        entry.SetDestination(KString(zel.FieldReadS()).Buffer());
        entry.SetEntryType(KString(zel.FieldReadS()).Buffer(), false);
        zel.FieldReadEnd();
    }
}

/// A camera's name, or the name of the first node it is attached to.
KString CameraName(KZelCamera& camera)
{
    KString name(camera.GetName());
    if (name.IsEmpty()) {
        if (KZelNode* node = camera.GetNode(0))
            name = node->GetName();
    }
    return name;
}

int IndexOf(const std::vector<KString>& names, const char* name)
{
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].Compare(name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Materials and textures

KZelObject* KZel6Content::MakeMaterial(KZelReaderZel6Impl& reader, const KZel6Record& record)
{
    // A second record of a name read already makes nothing: the first stays and the
    // connections of the name reach it.
    if (reader.FindObject(record.mFullName))
        return nullptr;
    KZel& zel = *reader.mZel;
    KZelSdkManager& manager = reader.mManager;
    const int version = zel.FieldReadI("Version", 100);
    // The subtype in the record's header takes precedence. "ShadingModel" is read only when the
    // subtype is empty, and "Phong" is assumed when that is missing as well.
    const KString model = record.mSubType.IsEmpty() ? KString(zel.FieldReadS("ShadingModel", "Phong")) : record.mSubType;
    KZelObject* material = nullptr;
    if (record.mReferenced) {
        // A referenced object is cloned as a reference, whatever shading model the record names.
        // Initial and current name are both set to the record's, since the clone is to go by that
        // name and not by its source's.
        material = record.mReferenced->Clone(KZelObject::eZelCloneReference, nullptr);
        if (material) {
            material->SetInitialName(record.mName.Buffer());
            material->SetName(record.mName.Buffer());
        }
    } else {
        // A registered class of this name overrides the choice by shading model. Without it,
        // "Phong" and "Blinn" share the phong class, "Lambert" has its own, and any other model
        // gets the plain surface material. The comparison ignores case.
        const kZelClassId defined = manager.FindClass("BRXTSurfaceMaterialDefinition");
        kZelClassId classId = KZelSurfaceMaterial::ClassId;
        if (defined.IsValid())
            classId = defined;
        else if (model.CompareNoCase("Phong") == 0 || model.CompareNoCase("Blinn") == 0)
            classId = KZelSurfacePhong::ClassId;
        else if (model.CompareNoCase("Lambert") == 0)
            classId = KZelSurfaceLambert::ClassId;
        material = manager.CreateNewObjectFromClassId(classId, record.mName.Buffer());
        // The model text is stored as it was read, so "Blinn" stays visible in the property
        // although the object is of the phong class, and an unknown model keeps its name.
        if (material && material->Is(KZelSurfaceMaterial::ClassId))
            KZelTypedProperty<KString>(material->FindProperty(KZelSurfaceMaterial::sShadingModel)).Set(model);
    }
    // Neither the clone nor an object of the registered class is certain to be a surface material.
    // The property lookups below rely on that base, so anything else is destroyed and null is
    // returned.
    if (material && !material->Is(KZelSurfaceMaterial::ClassId)) {
        material->Destroy();
        material = nullptr;
    }
    if (!material)
        return nullptr;
    KZelTypedProperty<bool>(material->FindProperty(KZelSurfaceMaterial::sMultiLayer))
        .Set(zel.FieldReadI("MultiLayer", 0) != 0);
    reader.ReadObjectProperties(material);
    // The conversion follows the property block because it works on the values just loaded.
    // Version 101 is converted, version 102 is not, and a material not derived from the lambert
    // class is left alone.
    if (version < 102 && material->Is(KZelSurfaceLambert::ClassId))
        KZelConvertOlderMaterial(*material);
    return material;
}

bool KZel6Content::ReadFileTexture(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record&)
{
    // An object of another class still gets its property block read; only the texture fields are
    // passed over.
    KZelFileTexture* texture = KZelCheckedCast<KZelFileTexture>(&object);
    if (!texture)
        return reader.ReadObjectProperties(&object);
    KZel& zel = *reader.mZel;
    KString text;
    // Each name is set only when its field is present. These come before the property block, while
    // the UV, alpha and cropping fields come after it and so replace what the block set for them.
    if (ReadText(zel, "TextureName", text))
        texture->SetName(KZelObject::StripPrefix(text).Buffer());
    if (ReadText(zel, "FileName", text))
        texture->SetFileName(text.Buffer());
    if (ReadText(zel, "RelativeFilename", text))
        texture->SetRelativeFileName(text.Buffer());
    if (ReadText(zel, "Media", text))
        texture->SetMediaName(KZelObject::StripPrefix(text).Buffer());
    reader.ReadObjectProperties(texture);
    KZelVector2 pair;
    if (ReadTwoDoubles(zel, "ModelUVTranslation", pair))
        texture->SetUVTranslation(pair);
    if (ReadTwoDoubles(zel, "ModelUVScaling", pair))
        texture->SetUVScaling(pair);
    if (ReadText(zel, "Texture_Alpha_Source", text)) {
        // A present field always sets the source: any text other than the two known ones means no
        // alpha source. An absent field leaves the texture's own value.
        KZelTexture::EAlphaSource source = KZelTexture::eNoAlphaSource;
        if (text == "RGB_Intensity")
            source = KZelTexture::eRGBIntensity;
        else if (text == "Alpha_Black")
            source = KZelTexture::eBlack;
        texture->SetAlphaSource(source);
    }
    if (zel.FieldReadBegin("Cropping")) {
        // The file holds left, right, top, bottom, but SetCropping takes left, top, right, bottom.
        // Stored values 1, 2, 3, 4 therefore become SetCropping(1, 3, 2, 4); the separate reads
        // also fix the order, which function arguments would not.
        const int left = zel.FieldReadI();
        const int right = zel.FieldReadI();
        const int top = zel.FieldReadI();
        const int bottom = zel.FieldReadI();
        texture->SetCropping(left, top, right, bottom);
        zel.FieldReadEnd();
    }
    return true;
}

bool KZel6Content::ReadLayeredTexture(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record&)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 100);
    if (zel.FieldReadBegin("BlendModes")) {
        std::vector<int> modes;
        // One value an input; the count comes from the values present.
        while (zel.FieldReadGetRemain() > 0) {
            const int mode = zel.FieldReadI();
            // Replacing a number outside 0 to 29 with 5 keeps every later cast within the accepted
            // range and keeps the positions: stored 3, 99, 7 becomes 3, 5, 7. Dropping the bad
            // value would shift the modes of the inputs after it.
            modes.push_back(mode < 0 || mode > 29 ? 5 : mode);
        }
        zel.FieldReadEnd();
        if (KZelLayeredTexture* layered = KZelCheckedCast<KZelLayeredTexture>(&object)) {
            for (size_t i = 0; i < modes.size(); ++i) {
                layered->SetTextureBlendMode(static_cast<int>(i), static_cast<KZelLayeredTexture::EBlendMode>(modes[i]));
                // The 1.0 is provisional; FixLayeredTextureAlphas later replaces it with the Alpha
                // of the texture connected at that position.
                layered->SetTextureAlpha(static_cast<int>(i), 1.0);
            }
            // The inputs come with the connections, each as "Normal": the modes read are set
            // again once they are there.
            reader.mBlendModes[&object] = modes;
        }
    }
    return reader.ReadObjectProperties(&object);
}

bool KZel6Content::ReadThumbnail(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record&)
{
    KZelThumbnail* thumbnail = KZelCheckedCast<KZelThumbnail>(&object);
    if (!thumbnail)
        return reader.ReadObjectProperties(&object);
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 100);
    // Format and size are set only when their fields exist, so an object that already has them
    // keeps them. ReadThumbnailRecord differs here: it treats an absent format as 0.
    if (zel.FieldGetInstanceCount("Format") > 0)
        thumbnail->SetDataFormat(zel.FieldReadI("Format", 0) == 0 ? KZelThumbnail::eRGB_24 : KZelThumbnail::eRGBA_32);
    if (zel.FieldGetInstanceCount("Size") > 0) {
        const int size = zel.FieldReadI("Size", 0);
        const bool known =
            size == KZelThumbnail::e64x64 || size == KZelThumbnail::e128x128 || size == KZelThumbnail::eCUSTOM_SIZE;
        thumbnail->SetSize(known ? static_cast<KZelThumbnail::EImageSize>(size) : KZelThumbnail::eNOT_SET);
    }
    zel.FieldReadI("ImageEncoding", 0);
    // Without a usable size the image is skipped and the result is false, but the property block
    // is still read below, so the object gets its properties either way.
    const bool sized = thumbnail->GetSize() != KZelThumbnail::eNOT_SET;
    if (sized && zel.FieldReadBegin("ImageData")) {
        // The buffer is sized by the format and size set above. The loop fills exactly that many
        // bytes, with 0 for those the field does not hold and nothing taken beyond the end.
        unsigned char* image = thumbnail->GetThumbnailImage();
        const unsigned long bytes = image ? thumbnail->GetSizeInBytes() : 0;
        for (unsigned long i = 0; i < bytes; ++i)
            image[i] = static_cast<unsigned char>(zel.FieldReadGetRemain() > 0 ? zel.FieldReadI() : 0);
        zel.FieldReadEnd();
    }
    const bool block = reader.ReadObjectProperties(thumbnail);
    return sized && block;
}

bool KZel6Content::ReadVersionOnly(KZelReaderZel6Impl& reader)
{
    // Succeeds whatever the version is; records handled here carry nothing else that is read.
    reader.mZel->FieldReadI("Version", 0);
    return true;
}

// ---------------------------------------------------------------------------------------
// Media, caches, containers, binding tables

bool KZel6Content::ReadVideo(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record& record)
{
    KZelVideo* video = KZelCheckedCast<KZelVideo>(&object);
    // A video made from a referenced video takes only the property block. Its file names come with
    // the referenced object, and setting them from this record's fields would overwrite them.
    if (!video || (record.mReferenced && record.mReferenced->Is(KZelVideo::ClassId)))
        return reader.ReadObjectProperties(&object);
    KZel& zel = *reader.mZel;
    reader.ReadObjectProperties(video);
    video->ImageTextureSetMipMap(zel.FieldReadB("UseMipMap", false));
    // The original format and filename are looked at only above version 100, so a record of
    // version 100 or without a version leaves them unset here.
    if (zel.FieldReadI("Version", 0) > 100) {
        video->SetOriginalFormat(zel.FieldReadB("OriginalFormat", false));
        video->SetOriginalFilename(zel.FieldReadS("OriginalFilename", ""));
    }
    // The absolute name comes from the property block read above, which is why that read stands
    // first. The "Filename" field is read too, but its value is not used; the relative name does
    // come from its field.
    KString fileName = video->GetFileName();
    zel.FieldReadS("Filename", "");
    KString relative(zel.FieldReadS("RelativeFilename", ""));
    if (zel.FieldReadBegin("Content")) {
        ExtractEmbedded(reader, fileName, relative);
        zel.FieldReadEnd();
    }
    // Set once for both cases: with embedded content the names now point at the extracted copy,
    // without it or after a failed extraction they are the stored ones. An empty file name makes
    // the record count as not read.
    video->SetFileName(fileName.Buffer());
    video->SetRelativeFileName(relative.Buffer());
    return !fileName.IsEmpty();
}

bool KZel6Content::ReadCache(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record&)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 100);
    // Has to precede GetCacheFileName below, which returns the names this block loads.
    reader.ReadObjectProperties(&object);
    KZelCache* cache = KZelCheckedCast<KZelCache>(&object);
    if (!cache)
        return true;
    KString relative;
    KString absolute;
    cache->GetCacheFileName(relative, absolute);
    // Nothing is changed when the stored absolute file exists, or when there is no relative name
    // to search with.
    if (relative.IsEmpty() || KZelFileExist(absolute.Buffer()))
        return true;
    KString folder(zel.GetFullPath(""));
    if (folder.IsEmpty() || KZelIsRelativePath(folder.Buffer()))
        folder = KZelExtractDirectory(KZelFullPath(folder.Buffer()).Buffer());
    const KString beside = KZelCleanPath((folder + "/" + relative).Buffer());
    // The cache is redirected only to a file that is really there. With the folder "/proj" and the
    // relative name "sim/a.pc", "/proj/sim/a.pc" is tried; if it is missing, both stored names
    // stay and the result is still true.
    if (KZelFileExist(beside.Buffer()))
        cache->SetCacheFileName(relative.Buffer(), beside.Buffer());
    return true;
}

bool KZel6Content::ReadContainer(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record&)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 100);
    reader.ReadObjectProperties(&object);
    KZelContainer* container = KZelCheckedCast<KZelContainer>(&object);
    // A container without embedded content is complete after its properties, so this counts as
    // success.
    if (!container || !zel.FieldReadBegin("Content"))
        return true;
    // The name is a property, so it is known only after the property block has been read; it
    // decides both the folder and the file name of the copy.
    const KString templateName = container->TemplateName.Get();
    KString path;
    bool result = ExtractTemplate(reader, templateName, path);
    zel.FieldReadEnd();
    // No path means no folder or file name could be derived, and there is nothing to parse.
    if (path.IsEmpty())
        return result;
    container->TemplatePath.Set(path);
    KZelContainerTemplate* parsed = container->GetContainerTemplate();
    if (!parsed)
        return result;
    KArrayTemplate<KString*> extends;
    // Parsing the first template yields the names of those it extends. Their files follow as
    // further "Content" fields, so the loop pairs the names with the fields by order: the first
    // name takes the next field, and a null name takes none.
    parsed->ParseTemplateFile(path.Buffer(), extends);
    for (int i = 0; i < extends.GetCount(); ++i) {
        if (extends[i] && zel.FieldReadBegin("Content")) {
            KString extendedPath;
            result = ExtractTemplate(reader, *extends[i], extendedPath);
            zel.FieldReadEnd();
        }
    }
    // The parser fills the array with strings that belong to this function from then on; they are
    // released only after the loop above has finished with their names.
    for (int i = 0; i < extends.GetCount(); ++i)
        ZelSdkFreeObject(extends[i]);
    return result;
}

bool KZel6Content::ReadBindingOperator(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record&)
{
    reader.mZel->FieldReadI("Version", 100);
    const bool block = reader.ReadObjectProperties(&object);
    // The operator is itself a binding table base, so its entries are read by the same helper as
    // those of a plain table. A failed cast skips them and keeps the result of the property block.
    if (KZelBindingTableBase* table = KZelCheckedCast<KZelBindingOperator>(&object))
        ReadEntries(reader, *table);
    return block;
}

bool KZel6Content::ReadBindingTable(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record&)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 100);
    const bool block = reader.ReadObjectProperties(&object);
    KZelBindingTable* table = KZelCheckedCast<KZelBindingTable>(&object);
    if (!table)
        return block;
    ReadEntries(reader, *table);
    KString files;
    KString relatives;
    bool any = false;
    // There is no stored count; files are taken until no further "File" field opens. The inner
    // field, block and outer field are closed in that order, so the next pass starts at the right
    // level.
    while (zel.FieldReadBegin("File")) {
        if (zel.FieldReadBlockBegin()) {
            KString fileName(zel.FieldReadS("Filename", ""));
            KString relative(zel.FieldReadS("RelativeFilename", ""));
            if (zel.FieldReadBegin("Content")) {
                // Only files really extracted are listed. Two of them give "a.fx|b.fx" in both
                // strings, and as the two are extended together, position n in one matches
                // position n in the other.
                if (ExtractEmbedded(reader, fileName, relative)) {
                    files += (any ? "|" : "") + fileName;
                    relatives += (any ? "|" : "") + relative;
                    any = true;
                }
                zel.FieldReadEnd();
            }
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    // When nothing was extracted, the URLs read with the property block stay instead of being
    // replaced by empty strings.
    if (any) {
        table->DescAbsoluteURL.Set(files);
        table->DescRelativeURL.Set(relatives);
    }
    return block;
}

// ---------------------------------------------------------------------------------------
// Fix-ups

void KZel6Content::FixCameraSwitcherIndices(KZelReaderZel6Impl&, KZelScene& scene)
{
    KZelCameraSwitcher* switcher = scene.GlobalCameraSettings().GetCameraSwitcher();
    if (!switcher)
        return;
    const unsigned names = switcher->GetCameraNameCount();
    if (names == 0)
        return;
    // Maps each place in the switcher's name list to a 1-based position among the scene's cameras,
    // with -1 for a name no camera has. If the names are "B", "A" and the scene holds A, B, the
    // table becomes 2, 1.
    std::vector<int> table(names, -1);
    const int cameras = scene.GetSrcObjectCount(KZelCamera::ClassId);
    for (unsigned j = 0; j < names; ++j) {
        const char* wanted = switcher->GetCameraName(j);
        for (int c = 0; c < cameras && wanted; ++c) {
            KZelCamera* camera = KZelCheckedCast<KZelCamera>(scene.GetSrcObject(KZelCamera::ClassId, c));
            if (camera && std::strcmp(CameraName(*camera).Buffer(), wanted) == 0) {
                table[j] = c + 1;
                // The first camera with the name wins; later ones of the same name cannot be
                // reached through the switcher's list.
                break;
            }
        }
    }
    // Translates a stored 1-based index and returns false, with the target untouched, for 0, for a
    // value beyond the list and for an unmatched name. With the table 2, 1, a 1 becomes 2 and a 3
    // is refused.
    const auto mapped = [&](int value, int& to) {
        if (value < 1 || value > static_cast<int>(names) || table[static_cast<size_t>(value - 1)] == -1)
            return false;
        to = table[static_cast<size_t>(value - 1)];
        return true;
    };
    KZelProperty index = switcher->CameraIndex;
    const int stacks = scene.GetSrcObjectCount(KZelAnimStack::ClassId);
    for (int s = 0; s < stacks; ++s) {
        KZelAnimStack* stack = KZelCheckedCast<KZelAnimStack>(scene.GetSrcObject(KZelAnimStack::ClassId, s));
        const int layers = stack ? stack->GetSrcObjectCount(KZelAnimLayer::ClassId) : 0;
        for (int l = 0; l < layers; ++l) {
            KZelAnimLayer* layer = KZelCheckedCast<KZelAnimLayer>(stack->GetSrcObject(KZelAnimLayer::ClassId, l));
            // Layers without a curve node for the camera index are passed over.
            KZelAnimCurveNode* curveNode = layer ? index.GetCurveNode(layer, false) : nullptr;
            if (!curveNode)
                continue;
            KZelProperty channel = ChannelOf(*curveNode, 0u);
            double value = 0.0;
            int to = 0;
            // The index is stored as a double and cut to an integer for the lookup. A value that
            // cannot be mapped is left as it is.
            if (channel.IsValid() && channel.Get(&value, eZelTypeDouble) && mapped(static_cast<int>(value), to)) {
                const double stored = to;
                channel.Set(&stored, eZelTypeDouble);
            }
            KZelAnimCurve* curve = curveNode->GetCurve(0u);
            // Keys are rewritten in place, each from its old value. Running the whole method a
            // second time would translate indices already translated, so it belongs once to each
            // scene read.
            for (int k = 0; curve && k < curve->KeyGetCount(); ++k) {
                if (mapped(static_cast<int>(curve->KeyGetValue(k)), to))
                    curve->KeySetValue(k, static_cast<float>(to));
            }
        }
    }
}

void KZel6Content::FixBlendShapeChannels(KZelReaderZel6Impl&, KZelScene& scene)
{
    // Visits the blend shape channels of each geometry in the scene. The count is asked for again
    // on every pass, so it stays right if the helper's work changes the number of connected
    // objects.
    for (int g = 0; g < scene.GetSrcObjectCount(KZelGeometry::ClassId); ++g) {
        KZelGeometry* geometry = KZelCheckedCast<KZelGeometry>(scene.GetSrcObject(KZelGeometry::ClassId, g));
        const int deformers = geometry ? geometry->GetDeformerCount(KZelDeformer::eBlendShape) : 0;
        for (int d = 0; d < deformers; ++d) {
            KZelBlendShape* blend =
                KZelCheckedCast<KZelBlendShape>(geometry->GetDeformer(d, KZelDeformer::eBlendShape));
            const int channels = blend ? blend->GetBlendShapeChannelCount() : 0;
            for (int c = 0; c < channels; ++c) {
                KZelBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
                // The first target shape stands for the channel here; a null channel or one
                // without any target shape is skipped, as the helper takes both by reference.
                if (const KZelShape* shape = channel ? channel->GetTargetShape(0) : nullptr)
                    KZelTakeShapeChannelProperty(scene, *geometry, *channel, *shape);
            }
        }
    }
}

void KZel6Content::FixLayeredTextureAlphas(KZelReaderZel6Impl& reader, KZelScene& scene)
{
    const int count = scene.GetSrcObjectCount(KZelLayeredTexture::ClassId);
    for (int t = 0; t < count; ++t) {
        KZelLayeredTexture* layered =
            KZelCheckedCast<KZelLayeredTexture>(scene.GetSrcObject(KZelLayeredTexture::ClassId, t));
        if (!layered)
            break;
        const auto modes = reader.mBlendModes.find(layered);
        // Layered textures whose record had no "BlendModes" field have no entry and keep the modes
        // they got with their connections.
        if (modes != reader.mBlendModes.end()) {
            for (size_t i = 0; i < modes->second.size(); ++i)
                layered->SetTextureBlendMode(static_cast<int>(i),
                                             static_cast<KZelLayeredTexture::EBlendMode>(modes->second[i]));
        }
        const int textures = layered->GetSrcObjectCount(KZelTexture::ClassId);
        // The alpha belongs to the connected texture, so it can be copied only now. The index
        // among connected textures is also the index of the layer input, which is why a failed
        // cast skips the position without moving the later ones.
        for (int i = 0; i < textures; ++i) {
            KZelTexture* texture = KZelCheckedCast<KZelTexture>(layered->GetSrcObject(KZelTexture::ClassId, i));
            if (texture)
                layered->SetTextureAlpha(i, texture->Alpha.Get());
        }
    }
    // The keys are object pointers, of use only for this scene; left in place they could match an
    // unrelated object created later at the same address.
    reader.mBlendModes.clear();
}

bool KZel6Content::FixMediaFileNames(KZelReaderZel6Impl& reader, KZelDocument& document)
{
    KZel& zel = *reader.mZel;
    // Two lists kept in step: entry n holds the file name and the media name of the same texture.
    // Both are extended together at the end of the loop, so a skipped texture is missing from
    // both.
    std::vector<KString> fileNames;
    std::vector<KString> mediaNames;
    const int textures = document.GetSrcObjectCount(KZelFileTexture::ClassId);
    for (int i = 0; i < textures; ++i) {
        KZelFileTexture* texture = KZelCheckedCast<KZelFileTexture>(document.GetSrcObject(KZelFileTexture::ClassId, i));
        if (!texture)
            continue;
        const KString name(texture->GetFileName());
        // A texture without a file keeps its empty names.
        const KString cleaned = name.IsEmpty() ? name : KZelCleanPath(name.Buffer());
        if (!cleaned.IsEmpty()) {
            texture->SetFileName(cleaned.Buffer());
            // A relative name is derived only when the texture has none; one that was stored is
            // kept even if the cleaned absolute name differs.
            if (KString(texture->GetRelativeFileName()).IsEmpty())
                texture->SetRelativeFileName(KString(zel.GetRelativeFilePath(cleaned.Buffer())).Buffer());
        }
        fileNames.push_back(cleaned);
        mediaNames.push_back(texture->GetMediaName());
    }
    KZelScene* scene = KZelCheckedCast<KZelScene>(&document);
    // A document that is not a scene has no cameras or lights to resolve, so the texture pass is
    // all it needs.
    if (!scene)
        return true;
    const int cameras = scene->GetSrcObjectCount(KZelCamera::ClassId);
    for (int i = 0; i < cameras; ++i) {
        KZelCamera* camera = KZelCheckedCast<KZelCamera>(scene->GetSrcObject(KZelCamera::ClassId, i));
        if (!camera)
            continue;
        const KString background(camera->GetBackgroundMediaName());
        // The empty case is excluded first because textures without a media name put "" into the
        // list; a camera without a background would otherwise take the file of such a texture. The
        // foreground is handled the same way.
        const int b = background.IsEmpty() ? -1 : IndexOf(mediaNames, background.Buffer());
        if (b >= 0)
            camera->SetBackgroundFileName(fileNames[static_cast<size_t>(b)].Buffer());
        const KString foreground(camera->GetForegroundMediaName());
        const int f = foreground.IsEmpty() ? -1 : IndexOf(mediaNames, foreground.Buffer());
        if (f >= 0)
            camera->SetForegroundFileName(fileNames[static_cast<size_t>(f)].Buffer());
    }
    const int lights = scene->GetSrcObjectCount(KZelLight::ClassId);
    for (int i = 0; i < lights; ++i) {
        KZelLight* light = KZelCheckedCast<KZelLight>(scene->GetSrcObject(KZelLight::ClassId, i));
        if (!light)
            continue;
        // Up to here the light's file property may hold a media name instead of a path. If it
        // equals a texture's media name, say "Gobo1", it is replaced by that texture's file name;
        // a value that matches none is taken as it is and stays.
        KZelTypedProperty<KString> file(light->FindProperty(KZelLight::sFileName));
        const KString name = file.IsValid() ? file.Get() : KString();
        const int m = name.IsEmpty() ? -1 : IndexOf(mediaNames, name.Buffer());
        if (m >= 0)
            file.Set(fileNames[static_cast<size_t>(m)]);
    }
    return true;
}

} // namespace zelsdk_2012_0
