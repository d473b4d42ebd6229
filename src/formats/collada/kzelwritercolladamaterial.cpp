// The Collada writer's shading side: materials with their effects (common shading models or
// CGFX imports), images of file textures, and the binding of mesh textures into effects.

#include "formats/collada/kzelwritercollada.h"

#include "core/kpath.h"
#include "formats/collada/zelcolladabuilders.h"
#include "formats/collada/zelcolladautils.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzellayerelementarray.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "math/kzelxmatrix.h"
#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelbindingtableentry.h"
#include "shading/kzelimplementation.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

typedef KZelLayerElement E;
typedef KZelSurfaceLambert::Double3 Double3;

// The texture channels in the order they are visited: the layer element, the name a default
// material takes after it, and the effect's channel element.
struct TextureChannel
{
    // The name goes into the names of default materials, the element into the effect. They differ
    // for two channels: "emissive" is written as "emission" and "reflection" as "reflective".
    E::ELayerElementType mType;
    const char* mName;
    const char* mElement;
};
// The place in this table is the channel number that GetTextureMaterial and BindTextureToEffect
// take and that keys mTextureMaterials. Diffuse must stay at place 1, because the geometry export
// looks its materials up with kDiffuseChannel, which is 1.
const TextureChannel kTextureChannels[] = {
    {E::eAmbientTextures, "ambient", "ambient"},          {E::eDiffuseTextures, "diffuse", "diffuse"},
    {E::eEmissiveTextures, "emissive", "emission"},       {E::eReflectionTextures, "reflection", "reflective"},
    {E::eSpecularTextures, "specular", "specular"},       {E::eTransparentTextures, "transparent", "transparent"},
};

// The channel elements of the common shading models, in the order the schema gives them.
const char* const kChannelOrder[] = {"emission",     "ambient",     "diffuse",      "specular",
                                     "shininess",    "reflective",  "reflectivity", "transparent",
                                     "transparency", "index_of_refraction"};

// The rank is the place in kChannelOrder: "diffuse" gives 2 and "transparent" 7. Another element
// gives -1, which sorts before the channels, so BindTextureToEffect passes over it.
int ChannelRank(const xmlNode* element)
{
    for (int i = 0; i < static_cast<int>(sizeof kChannelOrder / sizeof *kChannelOrder); ++i)
        if (IsElement(element, kChannelOrder[i]))
            return i;
    return -1;
}

// A file name as the location an image's "init_from" holds: "file://" before it, "/" between
// its folders, an old drive "C|" as "C:" after a slash of its own (after "file://" it would be
// a host), and the bytes a location cannot hold percent-escaped (the reader decodes them back).
KString FileLocation(const char* name)
{
    std::string path(name ? name : "");
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // The cast to unsigned char is required: isalpha is undefined for a negative char.
    const bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                       (path[1] == '|' || path[1] == ':');
    std::string location = drive ? "file:///" : "file://";
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        const unsigned char byte = static_cast<unsigned char>(c);
        // Only the second character of a drive is written as a bare colon; elsewhere a colon or
        // bar is escaped.
        if (drive && i == 1) {
            // The percent sign is escaped as well, or a name that holds "%20" would come back with
            // a space. Bytes from 0x80 up, as in UTF-8 names, are written unchanged.
            location += ':';
        } else if (byte <= 0x20 || byte == 0x7f || std::strchr("%#?[]:\"<>\\^`{|}", c)) {
            // Room for the percent sign, two hex digits and the closing null.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            location += escape;
        } else {
            location += c;
        }
    }
    return KString(location.c_str());
}

Double3 Times(const Double3& color, double factor)
{
    // The product is not clamped, so a factor above 1 can push a component past 1.
    return Double3(color[0] * factor, color[1] * factor, color[2] * factor);
}

xmlNode* AddColor(xmlNode* model, const char* channel, const Double3& color)
{
    return AddValueElement(model, channel, color[0], color[1], color[2]);
}

// The channels of a Lambert or Phong from its members; every channel is written.
void ExportTypedModel(xmlNode* model, KZelSurfaceLambert* material, KZelSurfacePhong* phong)
{
    // COLLADA's common models have no factors beside these colours, so each is multiplied in: an
    // emissive colour of 0.5 with a factor of 0.5 is written as 0.25. The calls follow the channel
    // order of the schema and have to stay in it.
    AddColor(model, "emission", Times(material->GetEmissiveColor().Get(), material->GetEmissiveFactor().Get()));
    AddColor(model, "ambient", Times(material->GetAmbientColor().Get(), material->GetAmbientFactor().Get()));
    AddColor(model, "diffuse", Times(material->GetDiffuseColor().Get(), material->GetDiffuseFactor().Get()));
    // The caller passes null for a Lambert, which has none of these four channels here.
    if (phong) {
        AddColor(model, "specular", Times(phong->GetSpecularColor().Get(), phong->GetSpecularFactor().Get()));
        AddValueElement(model, "shininess", phong->GetShininess().Get());
        // The reflection colour is not multiplied, since its factor goes out by itself as
        // "reflectivity". The transparent colour and "transparency" below are split in the same
        // way.
        AddColor(model, "reflective", phong->GetReflectionColor().Get());
        AddValueElement(model, "reflectivity", phong->GetReflectionFactor().Get());
    }
    AppendAttribute(AddColor(model, "transparent", material->GetTransparentColor().Get()), "opaque", "RGB_ZERO");
    AddValueElement(model, "transparency", material->GetTransparencyFactor().Get());
}

// The channels of a material that only names its model, from the properties it has.
void ExportNamedModel(xmlNode* model, KZelSurfaceMaterial* material, bool constant)
{
    // Both lookups report whether the property exists with the type asked for and could be read,
    // so a caller can tell a missing value from a zero.
    auto color = [material](const char* name, Double3& value) {
        const KZelProperty property = material->FindProperty(name, DTColor3, false);
        return property.IsValid() && property.Get(&value, eZelTypeDouble3);
    };
    auto number = [material](const char* name, double& value) {
        const KZelProperty property = material->FindProperty(name, DTDouble, false);
        return property.IsValid() && property.Get(&value, eZelTypeDouble);
    };
    // A colour times its factor; the factor alone is a grey; neither is black.
    auto factored = [&](const char* channel, const char* colorName, const char* factorName) {
        // The factor starts at 1, so a colour without one stays as it is. The colour (0.8, 0.4, 0)
        // with factor 0.5 is written as (0.4, 0.2, 0); the factor 0.5 without a colour gives (0.5,
        // 0.5, 0.5).
        double factor = 1.0;
        const bool hasFactor = number(factorName, factor);
        Double3 value(0.0, 0.0, 0.0);
        if (color(colorName, value))
            value = Times(value, factor);
        else if (hasFactor)
            value = Double3(factor, factor, factor);
        AddColor(model, channel, value);
    };
    auto optionalColor = [&](const char* channel, const char* name) {
        // The value is left unset here and is used only when the lookup succeeds; otherwise the
        // channel is left out.
        Double3 value;
        if (color(name, value))
            AddColor(model, channel, value);
    };
    auto optionalNumber = [&](const char* channel, const char* name) {
        double value = 0.0;
        if (number(name, value))
            AddValueElement(model, channel, value);
    };
    typedef KZelSurfaceMaterial M;
    factored("emission", M::sEmissive, M::sEmissiveFactor);
    // A constant model goes without the ambient, diffuse, specular, shininess and reflective
    // channels.
    if (!constant) {
        factored("ambient", M::sAmbient, M::sAmbientFactor);
        factored("diffuse", M::sDiffuse, M::sDiffuseFactor);
        factored("specular", M::sSpecular, M::sSpecularFactor);
        optionalNumber("shininess", M::sShininess);
        optionalColor("reflective", M::sReflection);
    }
    optionalNumber("reflectivity", M::sReflectionFactor);
    optionalColor("transparent", M::sTransparentColor);
    optionalNumber("transparency", M::sTransparencyFactor);
}

bool IsCgfx(const KZelImplementation* implementation)
{
    // The comparison is exact, so the language has to be spelled in capitals. A null
    // implementation gives false.
    return implementation && implementation->Language.Get() == "CGFX";
}

} // namespace

// ---- Materials and effects ------------------------------------------------------------------------

KString KZelWriterCollada::MaterialName(const KZelSurfaceMaterial* material) const
{
    // Materials that GetTextureMaterial made are named from the map it fills, which keeps their
    // names equal to the symbols on the primitives. Others go by their written name.
    const auto made = mTextureMaterialNames.find(material);
    return made == mTextureMaterialNames.end() ? WrittenName(material) : made->second;
}

// A material is written once: its id is stored in mObjectIds, and a later call finds the element
// by that id. That lets the mesh export and the texture binding both call this freely. Null is
// returned for a null material or a missing library.
xmlNode* KZelWriterCollada::ExportMaterial(KZelSurfaceMaterial* material)
{
    if (!material)
        return nullptr;
    xmlNode* library = GetLibrary(eLibraryMaterials);
    if (!library)
        return nullptr;
    const KString written = GetObjectId(material);
    if (!written.IsEmpty())
        return FindChildElementByAttribute(library, "id", written.Buffer(), nullptr);

    const KString name = MaterialName(material);
    const KString id = ClaimId(name);
    // The effect's id is built from the claimed id, not the name, so two materials of the same
    // name do not ask for the same effect.
    const KString effectId = ClaimId(id + "-fx");
    mObjectIds[material] = id;
    xmlNode* element = AppendChildElement(library, "material");
    AppendAttribute(element, "id", id);
    AppendAttribute(element, "name", name);
    xmlNode* instance = AppendChildElement(element, "instance_effect");
    AppendAttribute(instance, "url", MakeURI(effectId));

    KZelImplementation* implementation = material->GetImplementation(0);
    // Parameters are set only for a CGFX implementation; for the others the table is null and the
    // loop does not run.
    KZelBindingTable* table = IsCgfx(implementation) ? implementation->GetRootTable() : nullptr;
    for (size_t i = 0; table && i < table->GetEntryCount(); ++i) {
        const KZelBindingTableEntry& entry = table->GetEntry(i);
        const KString parameter = entry.GetDestination();
        KZelProperty property = material->FindPropertyHierarchical(entry.GetSource(), true);
        // The element is added before it is known whether it will hold a value, since
        // ExportSetParamValue writes straight into it; it is taken out again below on failure.
        xmlNode* setparam = AppendChildElement(instance, "setparam");
        AppendAttribute(setparam, "ref", parameter);
        // A "setparam" holds exactly one value: one that would be empty is left out.
        if (property.IsValid() && ExportSetParamValue(property, setparam))
            continue;
        // xmlFreeNode does not detach a node from its tree, so it has to be unlinked first or the
        // instance would keep a dangling child.
        xmlUnlinkNode(setparam);
        xmlFreeNode(setparam);
        AddNotificationWarning(KString("The binding \"") + parameter + "\" of material " + name +
                               " is not written: its property is missing or of a type a <setparam> cannot hold.");
    }
    ExportEffect(material, effectId);
    return element;
}

xmlNode* KZelWriterCollada::ExportEffect(KZelSurfaceMaterial* material, const KString& id)
{
    xmlNode* library = GetLibrary(eLibraryEffects);
    if (!library)
        return nullptr;
    // An effect whose id is in the library already is returned as it is, without writing its
    // channels again.
    if (xmlNode* written = FindChildElementByAttribute(library, "id", id.Buffer(), nullptr))
        return written;
    xmlNode* effect = AppendChildElement(library, "effect");
    AppendAttribute(effect, "id", id);
    AppendAttribute(effect, "name", MaterialName(material));
    xmlNode* technique = AppendChildElement(AppendChildElement(effect, "profile_COMMON"), "technique");
    AppendAttribute(technique, "sid", "standard");

    const KString model = material->GetShadingModel().Get();
    KZelImplementation* implementation = material->GetDefaultImplementation();
    // Phong is tested before Lambert because a phong is a Lambert as well: the other branch would
    // drop its specular and reflection channels.
    if (material->Is(KZelSurfacePhong::ClassId)) {
        ExportTypedModel(AppendChildElement(technique, "phong"), static_cast<KZelSurfaceLambert*>(material),
                         static_cast<KZelSurfacePhong*>(material));
    } else if (material->Is(KZelSurfaceLambert::ClassId)) {
        ExportTypedModel(AppendChildElement(technique, "lambert"), static_cast<KZelSurfaceLambert*>(material),
                         nullptr);
    } else if (model == "constant") {
        ExportNamedModel(AppendChildElement(technique, "constant"), material, true);
    } else if (model == "blinn") {
        ExportNamedModel(AppendChildElement(technique, "blinn"), material, false);
    } else if (IsCgfx(implementation)) {
        // The constant model stays empty here, and the effect proper is named in the "extra"
        // below. BindTextureToEffect finds no phong, lambert or blinn in such an effect and skips
        // its textures with a warning.
        AppendChildElement(technique, "constant");
        KString url;
        if (KZelBindingTable* table = implementation->GetRootTable()) {
            // The absolute address is preferred and the relative one fills in when it is empty.
            // Without a root table the url stays empty.
            url = table->DescAbsoluteURL.Get();
            if (url.IsEmpty())
                url = table->DescRelativeURL.Get();
        }
        xmlNode* extra = AppendChildElement(effect, "extra");
        AppendAttribute(extra, "type", "import");
        xmlNode* import = AppendChildElement(AddTechnique(extra, "NVIDIA_FXCOMPOSER"), "import");
        AppendAttribute(import, "url", url);
        AppendAttribute(import, "compiler_options", "");
        AppendAttribute(import, "profile", KZelExtractFileExtension(url.Buffer()));
    } else {
        // A shading model of another name falls back to phong, with the channels its properties
        // provide.
        ExportNamedModel(AppendChildElement(technique, "phong"), material, false);
    }
    return effect;
}

bool KZelWriterCollada::ExportSetParamValue(KZelProperty& property, xmlNode* setparam)
{
    // A connected file texture wins over the property's own value, and only the first one is
    // written. The surface refers to the image by its id, so ExportImage writes the image first if
    // need be.
    if (property.GetSrcObjectCount(KZelFileTexture::ClassId) > 0) {
        KZelFileTexture* texture = static_cast<KZelFileTexture*>(property.GetSrcObject(KZelFileTexture::ClassId, 0));
        xmlNode* surface = AppendChildElement(setparam, "surface");
        AppendAttribute(surface, "type", "2D");
        AppendChildElement(surface, "init_from", ExportImage(texture));
        return true;
    }
    // The types are matched exactly. Three doubles go out as "float3" and a matrix as "float4x4";
    // for a type not in the list nothing has been added to the element, and false makes
    // ExportMaterial remove it.
    const KZelDataType type = property.GetPropertyDataType();
    if (type == DTInteger) {
        int value = 0;
        property.Get(&value, eZelTypeInt);
        AppendChildElement(setparam, "int", value);
    } else if (type == DTDouble3) {
        Double3 value;
        property.Get(&value, eZelTypeDouble3);
        AppendChildElement(setparam, "float3",
                           ToString(value[0]) + " " + ToString(value[1]) + " " + ToString(value[2]));
    } else if (type == DTFloat) {
        float value = 0.0f;
        property.Get(&value, eZelTypeFloat);
        AppendChildElement(setparam, "float", static_cast<double>(value));
    } else if (type == DTTransformMatrix) {
        KZelXMatrix value;
        property.Get(&value, eZelTypeDouble44);
        AppendChildElement(setparam, "float4x4", ToString(value));
    } else {
        // Text among them: the schema gives a "setparam" no string value.
        return false;
    }
    return true;
}

// ---- Images -----------------------------------------------------------------------------------------

KString KZelWriterCollada::ExportImage(KZelFileTexture* texture)
{
    // An image is written once per texture. Its id is kept in mObjectIds, so the parameters, the
    // mesh export and the binding all refer to the same element.
    const KString written = GetObjectId(texture);
    if (!written.IsEmpty())
        return written;
    const KString name = WrittenName(texture);
    const KString id = ClaimId(name + "-image");
    mObjectIds[texture] = id;
    xmlNode* image = AppendChildElement(GetLibrary(eLibraryImages), "image");
    AppendAttribute(image, "id", id);
    AppendAttribute(image, "name", name);
    AppendChildElement(image, "init_from", FileLocation(texture->GetFileName()));
    return id;
}

// ---- Textures of meshes --------------------------------------------------------------------------

KZelSurfaceMaterial* KZelWriterCollada::GetTextureMaterial(KZelFileTexture* texture, int channel)
{
    // The pair is the key, so one texture used in two channels gets two materials, while meshes
    // that share a texture and channel share one. The channel must be a place in kTextureChannels.
    const std::pair<const KZelTexture*, int> key(texture, channel);
    const auto made = mTextureMaterials.find(key);
    if (made != mTextureMaterials.end())
        return made->second;
    // For a texture written as "Brick" in channel 1 this gives "Brick-diffuse-Material", the same
    // text the geometry export builds for its symbols. A change here has to be made there too.
    const KString name = WrittenName(texture) + "-" + kTextureChannels[channel].mName + "-Material";
    // Made for this document only: kept in the scene, every further write would add another.
    KZelSurfaceMaterial* material = KZelSurfaceMaterial::Create(mManager, name.Buffer());
    if (!material)
        return nullptr;
    mTextureMaterials[key] = material;
    // MaterialName reads this entry, so the material has to be recorded before ExportMaterial sees
    // it.
    mTextureMaterialNames[material] = name;
    return material;
}

// For each layer, channel and texture the image is written, the materials that show the texture
// are collected, and the texture is bound into the effect of each. False makes ExportNodeMesh give
// up the mesh; a texture that merely cannot be shown ends in a warning.
bool KZelWriterCollada::ExportMeshTextures(KZelGeometry* mesh)
{
    if (!mesh)
        return true;
    KZelNode* node = mesh->GetNode(0);
    KZelMesh* polygons = mesh->Is(KZelMesh::ClassId) ? static_cast<KZelMesh*>(mesh) : nullptr;
    const int materialCount = node ? node->GetMaterialCount() : 0;
    auto nodeMaterial = [node](int index) { return node ? node->GetMaterial(index) : nullptr; };
    // Indices outside the array read as -1.
    auto at = [](const KZelLayerElementArrayTemplate<int>& indices, int index) {
        return index >= 0 && index < indices.GetCount() ? indices.GetAt(index) : -1;
    };

    for (int n = 0; n < mesh->GetLayerCount(); ++n) {
        KZelLayer* layer = mesh->GetLayer(n);
        if (!layer)
            continue;
        const KZelLayerElementMaterial* materials = nullptr;
        // A layer without materials of its own uses the nearest one below: textures on layer 2
        // take the materials of layer 0 when layers 1 and 2 have none.
        for (int below = n; below >= 0 && !materials; --below)
            if (KZelLayer* candidate = mesh->GetLayer(below))
                materials = candidate->GetMaterials();
        // Indices of the scene's materials, for an element that holds them.
        KArrayTemplate<KZelSurfaceMaterial*> sceneMaterials;
        if (materials && materials->GetReferenceMode() == E::eIndex)
            mScene->FillMaterialArray(sceneMaterials);
        // The material of a polygon (or of all of them for 0) by the material element.
        auto materialFor = [&](int j, bool allSame) -> KZelSurfaceMaterial* {
            switch (materials->GetReferenceMode()) {
            case E::eDirect:
                return nodeMaterial(j);
            case E::eIndexToDirect:
                return nodeMaterial(at(materials->GetIndexArray(), j));
            default: {
                if (allSame && materialCount == 0)
                    return nodeMaterial(at(materials->GetIndexArray(), 0));
                const int index = at(materials->GetIndexArray(), j);
                return index >= 0 && index < sceneMaterials.GetCount() ? sceneMaterials.GetAt(index) : nullptr;
            }
            }
        };

        for (int c = 0; c < static_cast<int>(sizeof kTextureChannels / sizeof *kTextureChannels); ++c) {
            const KZelLayerElementTexture* element = layer->GetTextures(kTextureChannels[c].mType);
            if (!element)
                continue;
            KArrayTemplate<KZelTexture*> textures;
            // In index mode the list is that of the scene, so i is then a scene index, the same
            // number the element's index array holds for its polygons.
            if (element->GetReferenceMode() == E::eIndex)
                mScene->FillTextureArray(textures);
            else
                for (int i = 0; i < element->GetDirectArray().GetCount(); ++i)
                    textures.Add(element->GetDirectArray().GetAt(i));

            for (int i = 0; i < textures.GetCount(); ++i) {
                KZelTexture* texture = textures.GetAt(i);
                if (!texture || !texture->Is(KZelFileTexture::ClassId)) {
                    const KString where = node ? KString(" in mesh for node ") + WrittenName(node) + "." : KString();
                    AddNotificationWarning(KString("Could not find texture ") + KString(i) + " of layer " +
                                           KString(n) + where);
                    continue;
                }
                KZelFileTexture* file = static_cast<KZelFileTexture*>(texture);
                // The image is written before the targets are known, so it is in its library even
                // if the texture ends up bound to no material.
                ExportImage(file);

                std::vector<KZelSurfaceMaterial*> targets;
                if (file->GetMaterialUse() == KZelFileTexture::eNoMaterial || !materials) {
                    targets.push_back(GetTextureMaterial(file, c));
                } else if (element->GetMappingMode() == E::eAllSame || materials->GetMappingMode() == E::eAllSame) {
                    targets.push_back(materialFor(0, true));
                } else if (materials->GetMappingMode() != E::eByPolygon) {
                    AddNotificationWarning(KString("Mapping mode not supported for textures: ") +
                                           KString(static_cast<int>(element->GetMappingMode())));
                    // With this mapping the texture goes to the node's first material; without one
                    // there is nowhere to put it, and the export of the mesh fails.
                    if (materialCount == 0) {
                        AddNotificationError(KString("Could not find a material to export the texture ") + KString(i) +
                                             " of layer " + KString(n) +
                                             (node ? KString(" in mesh ") + node->GetName() + "." : KString()));
                        return false;
                    }
                    targets.push_back(nodeMaterial(0));
                } else {
                    // Each material once, in the order its polygons first come.
                    std::set<KZelSurfaceMaterial*> seen;
                    for (int p = 0; polygons && p < polygons->GetPolygonCount(); ++p) {
                        // A polygon that shows another texture does not count for this one.
                        if (element->GetReferenceMode() != E::eDirect && at(element->GetIndexArray(), p) != i)
                            continue;
                        KZelSurfaceMaterial* material = materialFor(p, false);
                        if (material && seen.insert(material).second)
                            targets.push_back(material);
                    }
                }
                for (KZelSurfaceMaterial* material : targets) {
                    if (!material)
                        continue;
                    // The material may have been written before, in which case its element is
                    // simply looked up.
                    xmlNode* written = ExportMaterial(material);
                    if (!written)
                        return false;
                    mStatus = BindTextureToEffect(written, file, n, c);
                    if (!mStatus)
                        return false;
                }
            }
        }
    }
    return true;
}

bool KZelWriterCollada::BindTextureToEffect(xmlNode* material, KZelFileTexture* texture, int layer, int channel)
{
    // False stands for a broken document or a failed element; a channel the effect cannot take, or
    // one that is occupied, gives a warning and true, so the mesh export continues.
    const KString imageId = ExportImage(texture);
    const KString skipped = KString(" Could not export texture ") + imageId + ".";
    xmlNode* instance = FindChildElement(material, "instance_effect");
    if (!instance) {
        AddNotificationError(KString("could not find instance effect in material node ") +
                             reinterpret_cast<const char*>(material->name) + "." + skipped);
        return false;
    }
    const KString url = GetAttributeText(instance, "url");
    // The url is a reference within the document, so the first character, the "#", is dropped:
    // "#Brick-fx" becomes "Brick-fx".
    const KString effectId = url.IsEmpty() ? url : url.Mid(1);
    xmlNode* effect = FindChildElementByAttribute(mLibraries[eLibraryEffects], "id", effectId.Buffer(), nullptr);
    if (!effect) {
        AddNotificationError(KString("could not find library effect ") + url + "." + skipped);
        return false;
    }
    xmlNode* profile = FindChildElement(effect, "profile_COMMON");
    xmlNode* technique = FindChildElement(profile, "technique");
    xmlNode* model = FindChildElement(technique, "phong");
    if (!model)
        model = FindChildElement(technique, "lambert");
    if (!model)
        model = FindChildElement(technique, "blinn");
    if (!model) {
        // The message names the outermost element that is missing.
        const char* missing = !profile     ? "Could not find common profile in library effect "
                              : !technique ? "Could not find technique in library effect "
                                           : "Could not find phong node in library effect ";
        AddNotificationWarning(KString(missing) + url + "." + skipped);
        return true;
    }
    const char* name = kTextureChannels[channel].mElement;
    const bool lambert = IsElement(model, "lambert");
    // COLLADA's lambert model has no specular element, and without this test the code below would
    // create one.
    if (lambert && (std::strcmp(name, "specular") == 0)) {
        AddNotificationWarning(KString("The lambert effect ") + url + " has no " + name + " channel." + skipped);
        return true;
    }

    xmlNode* channelElement = FindChildElement(model, name);
    if (!channelElement) {
        // A channel made for the texture takes its place in the model's order.
        channelElement = AppendChildElement(model, name);
        // Say "reflective", rank 5, is added to a lambert with emission, ambient, diffuse,
        // transparent and transparency. The first three rank lower, so it moves in front of
        // "transparent", rank 7. With no higher sibling it stays at the end.
        const int rank = ChannelRank(channelElement);
        for (xmlNode* sibling = model->children; sibling && channelElement; sibling = sibling->next) {
            if (sibling == channelElement || ChannelRank(sibling) <= rank)
                continue;
            xmlUnlinkNode(channelElement);
            xmlAddPrevSibling(sibling, channelElement);
            break;
        }
    }
    if (!channelElement)
        return false;
    // Binding the same image again is silent, which happens when several meshes share a material
    // and texture.
    if (xmlNode* bound = FindChildElement(channelElement, "texture")) {
        // A channel shows one texture; the first one bound keeps it.
        if (GetAttributeText(bound, "texture") != imageId)
            AddNotificationWarning(KString("The ") + name + " channel of the effect " + url +
                                   " holds a texture already." + skipped);
        return true;
    }
    xmlNode* element = ExportTextureElement(texture, imageId, layer);
    if (!element)
        return false;
    xmlAddChild(channelElement, element);
    // A channel holds either a colour or a texture, so the colour gives way. It goes only after
    // the texture element is in place, so a failure above leaves the colour, and attributes of the
    // channel such as "opaque" stay.
    if (xmlNode* color = FindChildElement(channelElement, "color")) {
        xmlUnlinkNode(color);
        xmlFreeNode(color);
    }
    return true;
}

} // namespace zelsdk_2012_0
