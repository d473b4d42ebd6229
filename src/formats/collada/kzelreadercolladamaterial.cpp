// The Collada reader's shading side: images as file textures, effects as Lambert, Phong or CGFX
// materials, materials as the effects they instance, and the textures of effect channels.

#include "formats/collada/kzelreadercollada.h"

#include "core/kpath.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "math/kzelxmatrix.h"
#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"
#include "scene/kzelscene.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelentryview.h"
#include "shading/kzelimplementation.h"

#include <cctype>
#include <cstring>
#include <string>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

typedef KZelSurfaceLambert::Double3 Double3;

KString Quoted(const KString& text) { return KString("\"") + text + "\""; }

KString Tag(xmlNode* element)
{
    KString tag;
    return GetElementName(element, tag);
}

// Serves ids and keywords. File locations go through TrimmedText instead, since they may hold
// blanks that belong to the name.
KString FirstWord(xmlNode* element)
{
    KString word;
    GetContent(element, &word);
    return word;
}

double Number(xmlNode* element)
{
    // The start value is what the caller gets if GetContent writes nothing.
    double value = 0.0;
    GetContent(element, &value);
    return value;
}

// Up to count numbers of the element's text over the values given.
template <size_t count>
void Numbers(xmlNode* element, double (&values)[count])
{
    // The index moves on after a number was read, so the loop ends at the first one that fails and
    // the later values stay as the caller set them. ReadTransparency leans on this: the text "0.2
    // 0.4 0.6" read over four ones leaves the alpha at 1.
    ElementContentAccessor content(element);
    for (size_t i = 0; i < count && content.GetNext(&values[i]);)
        ++i;
}

// Components the text does not give stay 0. Three numbers are read at most, so the alpha of a
// four-component colour is left out.
Double3 Color3(xmlNode* element)
{
    double values[3] = {0.0, 0.0, 0.0};
    Numbers(element, values);
    return Double3(values[0], values[1], values[2]);
}

// The whole text of the element, without the white space around it.
KString TrimmedText(xmlNode* element)
{
    // The buffer belongs to this function: it is copied into the string first and then released
    // with xmlFree, before any return.
    xmlChar* content = JoinedContent(element);
    std::string text(content ? reinterpret_cast<const char*>(content) : "");
    xmlFree(content);
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Text that is empty or all white space must leave here, as there is no last character to
    // measure to below.
    if (first == std::string::npos)
        return KString();
    const size_t last = text.find_last_not_of(" \t\r\n");
    // Both positions are inclusive, hence the + 1: in "  a b.png" first is 2 and last is 8, which
    // gives the 7 characters "a b.png" with the inner blank kept.
    return KString(text.substr(first, last - first + 1).c_str());
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal, so it needs no length check of its own.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// "C:" or "C|" at the start of the text.
bool HasDrive(const std::string& text, size_t at)
{
    // The size is checked before the two characters are read. The cast is needed because isalpha
    // is undefined for the negative values a plain char can have.
    return text.size() >= at + 2 && std::isalpha(static_cast<unsigned char>(text[at])) &&
           (text[at + 1] == ':' || text[at + 1] == '|');
}

// The file name of an image's decoded location: without its "file://" scheme (and the slash
// before a drive that the three-slash form puts there), or without a leading "./"; an old
// drive "C|" becomes "C:".
std::string ImageFileName(std::string path)
{
    if (StartsWith(path, "file://")) {
        path.erase(0, 7);
        if (!path.empty() && path[0] == '/' && HasDrive(path, 1))
            path.erase(0, 1);
    } else if (StartsWith(path, "./")) {
        path.erase(0, 2);
    }
    // Runs after both branches, so a drive written without any scheme is corrected too.
    if (HasDrive(path, 0))
        path[1] = ':';
    return path;
}

// Keeps one scope of parameters open for as long as it lives.
class ParamScope
{
public:
    // The scope closes in the destructor, so the early returns of the readers cannot leave it on
    // the stack. Scopes on the stack of one function close in reverse order of opening, as
    // PopScope names no scope and needs that order.
    ParamScope(ParamScopeStack& stack, xmlNode* element) : mStack(stack) { mStack.PushScope(element); }
    ~ParamScope() { mStack.PopScope(); }
    // A copy would pop the same scope a second time.
    ParamScope(const ParamScope&) = delete;
    ParamScope& operator=(const ParamScope&) = delete;

private:
    ParamScopeStack& mStack;
};

// The shading model of a common technique: its first child that is not one of the elements
// the schema lets come before it.
xmlNode* ShadingModel(xmlNode* technique)
{
    // Text and comment nodes stand between the elements in the child list and are stepped over.
    // The result is null if nothing but the permitted leading elements is found, and ReadEffect
    // has to cope with that.
    for (xmlNode* child = technique->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (!IsElement(child, "asset") && !IsElement(child, "image") && !IsElement(child, "newparam"))
            return child;
    }
    return nullptr;
}

bool SameType(const KZelProperty& property, const KZelDataType& type) { return property.GetPropertyDataType() == type; }

} // namespace

// ---- Materials and effects ------------------------------------------------------------------------

KZelSurfaceMaterial* KZelReaderCollada::ReadMaterial(xmlNode* element)
{
    // The name and id are taken from the material element, not from the effect, because the object
    // that the effect yields is renamed after them below.
    const KString name = GetAttributeText(element, "name");
    const KString id = GetAttributeText(element, "id");
    xmlNode* instance = FindChildElement(element, "instance_effect");
    if (!instance) {
        AddNotificationError(KString("No <instance_effect> element found for the <material> element with ID ") +
                             Quoted(id));
        return nullptr;
    }
    // Must be open before the effect is looked up: the parameters set in the <instance_effect>
    // element are found through this stack by ReadEffectParameter and ReadCgfxEffect while the
    // effect is read.
    ParamScope scope(mParamScopes, instance);
    KZelObject* object = GetLibraryObject(*FindLibrary("library_effects"), GetURLId(instance));
    if (!object || !object->Is(KZelSurfaceMaterial::ClassId))
        return nullptr;
    KZelSurfaceMaterial* material = static_cast<KZelSurfaceMaterial*>(object);
    // Replaces the name that ReadEffect or ReadCgfxEffect gave at creation. The implementation is
    // named after it because its name is built from the material's final one: "Wood" gives
    // "Wood_Implementation".
    NameAfterElement(material, name, id);
    if (KZelImplementation* implementation = material->GetDefaultImplementation())
        implementation->SetName((KString(material->GetName()) + "_Implementation").Buffer());
    return material;
}

KZelSurfaceMaterial* KZelReaderCollada::ReadEffect(xmlNode* effect)
{
    xmlNode* extra = FindChildElement(effect, "extra");
    // An effect imported by this profile is handed over whole: its common profile is not looked
    // at, even when ReadCgfxEffect returns null. Without such a technique the code falls through
    // to the common profile.
    if (extra && GetAttributeText(extra, "type") == "import") {
        for (xmlNode* technique = FindChildElement(extra, "technique"); technique;
             technique = FindChildElement(extra, "technique", technique))
            if (GetAttributeText(technique, "profile") == "NVIDIA_FXCOMPOSER")
                return ReadCgfxEffect(technique);
    }

    xmlNode* profile = FindChildElement(effect, "profile_COMMON");
    // Opened before the technique's scope, so the technique's parameters lie above those of the
    // profile on the stack.
    ParamScope profileScope(mParamScopes, profile);
    xmlNode* technique = FindChildElement(profile, "technique");
    if (!technique)
        return nullptr;
    // The technique may hold parameters of its own.
    ParamScope techniqueScope(mParamScopes, technique);
    const KString name = DecodeName(GetAttributeText(effect, "name"));
    xmlNode* model = ShadingModel(technique);
    const KString tag = Tag(model);
    // Everything that is not a Lambert is made a Phong, including an effect whose technique has no
    // shading model. The flag then decides which channels are accepted below.
    const bool lambert = tag.CompareNoCase("lambert") == 0;
    KZelSurfaceLambert* material = lambert ? KZelSurfaceLambert::Create(mScene, name.Buffer())
                                           : KZelSurfacePhong::Create(mScene, name.Buffer());
    if (!material)
        return nullptr;
    if (!lambert && tag.CompareNoCase("phong") != 0)
        AddNotificationWarning(KString("A <material> element with type ") + Quoted(tag) +
                               " is converted to Phong material.");
    // Read apart from the channel loop because the result combines two sibling elements, which a
    // reader of one channel at a time could not do.
    ReadTransparency(model, material);
    // A Phong starts from black and from no reflection, so that a channel the document leaves out
    // adds nothing. This has to come before the loop, which would otherwise have its values
    // overwritten.
    if (!lambert) {
        const Double3 black(0.0, 0.0, 0.0);
        const double none = 0.0;
        material->FindProperty(KZelSurfaceMaterial::sReflectionFactor).Set(&none, eZelTypeDouble);
        material->FindProperty(KZelSurfaceMaterial::sAmbient).Set(&black, eZelTypeDouble3);
        material->FindProperty(KZelSurfaceMaterial::sDiffuse).Set(&black, eZelTypeDouble3);
        material->FindProperty(KZelSurfaceMaterial::sSpecular).Set(&black, eZelTypeDouble3);
    }

    // The channels, with the property each fills and the factor that goes to 1 with it. A
    // Lambert warns of the Phong channels it has not, except the reflection ones.
    struct Channel
    {
        const char* mTag;
        const char* mProperty;
        const char* mFactor;
        bool mPhongOnly;
        bool mWarnOnLambert;
    };
    // Rows without a property mark tags that are known but fill nothing here, so they raise no
    // warning; the two transparency tags were already used by ReadTransparency. Rows without a
    // factor hold plain numbers that have no separate multiplier.
    static const Channel kChannels[] = {
        {"emission", KZelSurfaceMaterial::sEmissive, KZelSurfaceMaterial::sEmissiveFactor, false, false},
        {"ambient", KZelSurfaceMaterial::sAmbient, KZelSurfaceMaterial::sAmbientFactor, false, false},
        {"diffuse", KZelSurfaceMaterial::sDiffuse, KZelSurfaceMaterial::sDiffuseFactor, false, false},
        {"specular", KZelSurfaceMaterial::sSpecular, KZelSurfaceMaterial::sSpecularFactor, true, true},
        {"shininess", KZelSurfaceMaterial::sShininess, nullptr, true, true},
        {"reflective", KZelSurfaceMaterial::sReflection, KZelSurfaceMaterial::sReflectionFactor, true, false},
        {"reflectivity", KZelSurfaceMaterial::sReflectionFactor, nullptr, true, false},
        {"transparent", nullptr, nullptr, false, false},
        {"transparency", nullptr, nullptr, false, false},
        {"index_of_refraction", nullptr, nullptr, false, false},
    };
    // Channels are applied in document order. A <reflective> element sets the reflection factor to
    // 1, and a <reflectivity> element after it puts its own number, such as 0.3, over that 1.
    for (xmlNode* child = model ? model->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const Channel* channel = nullptr;
        for (const Channel& candidate : kChannels)
            if (IsElement(child, candidate.mTag))
                channel = &candidate;
        // On a Lambert, <specular> and <shininess> warn here, while <reflective> and
        // <reflectivity> pass this test and are skipped without a word by the next one.
        if (!channel || (lambert && channel->mWarnOnLambert)) {
            AddNotificationWarning(KString("Material parameter not supported: ") + Tag(child));
            continue;
        }
        if (!channel->mProperty || (lambert && channel->mPhongOnly))
            continue;
        KZelProperty property = material->FindProperty(channel->mProperty);
        ReadEffectParameter(child, property);
        // The factor becomes 1 even if the channel yielded no value, for example when its texture
        // was not found.
        if (channel->mFactor) {
            const double one = 1.0;
            material->FindProperty(channel->mFactor).Set(&one, eZelTypeDouble);
        }
    }
    return material;
}

// Combines <transparent> and <transparency> into one transparent colour. With neither element the
// defaults give A_ONE with 1 - 1 * 1 = 0, an opaque material. The return value is true on every
// path and tells nothing about whether a colour was set.
bool KZelReaderCollada::ReadTransparency(xmlNode* shadingModel, KZelSurfaceLambert* material)
{
    KString mode("A_ONE");
    double color[4] = {1.0, 1.0, 1.0, 1.0};
    double t = 1.0;
    if (xmlNode* transparency = FindChildElement(shadingModel, "transparency"))
        t = Number(transparency);
    if (xmlNode* transparent = FindChildElement(shadingModel, "transparent")) {
        const KString opaque = GetAttributeText(transparent, "opaque");
        if (!opaque.IsEmpty())
            mode = opaque;
        if (xmlNode* value = FindChildElement(transparent, "color"))
            Numbers(value, color);
        // Just a warning: the calculation goes on with the colour read so far, which is all ones
        // if there is no <color> element.
        if (FindChildElement(transparent, "texture") && mode != "RGB_ZERO")
            AddNotificationWarning(KString("Unsupported opaque mode for transparent texture: ") + Quoted(mode));
    }
    Double3 result;
    // Opacity in the document is turned into transparency here. With colour 0.2 0.4 0.6 0.8 and t
    // = 0.5, RGB_ZERO gives (0.1, 0.2, 0.3), RGB_ONE gives (0.9, 0.8, 0.7), A_ONE gives 1 - 0.4 =
    // 0.6 and A_ZERO gives 0.4. The alpha modes use a single number for the whole colour.
    if (mode == "RGB_ZERO") {
        result = Double3(color[0] * t, color[1] * t, color[2] * t);
    } else if (mode == "RGB_ONE") {
        result = Double3(1.0 - color[0] * t, 1.0 - color[1] * t, 1.0 - color[2] * t);
    } else if (mode == "A_ONE") {
        result = Double3(1.0 - color[3] * t);
    } else if (mode == "A_ZERO") {
        result = Double3(color[3] * t);
    } else {
        // Leaves both transparency properties of the material untouched.
        AddNotificationWarning(KString("Invalid opaque mode ") + Quoted(mode));
        return true;
    }
    // The amount is already multiplied into the colour, so the factor has to be 1 or it would be
    // applied twice.
    const double one = 1.0;
    material->FindProperty(KZelSurfaceMaterial::sTransparencyFactor).Set(&one, eZelTypeDouble);
    material->FindProperty(KZelSurfaceMaterial::sTransparentColor).Set(&result, eZelTypeDouble3);
    return true;
}

void KZelReaderCollada::ReadEffectParameter(xmlNode* channel, KZelProperty& property)
{
    // The type of the property, not the tag of the channel, decides which child element is read. A
    // property of any other type can receive a texture but no value.
    const bool number = SameType(property, DTDouble);
    const bool color = SameType(property, DTColor3);
    if (xmlNode* param = FindChildElement(channel, "param")) {
        const KString ref = GetAttributeText(param, "ref");
        // The parameter must be declared by a <newparam>. A <setparam> alone is not enough, and
        // the property then keeps what it had.
        xmlNode* declared = mParamScopes.FindNewParam(ref.Buffer());
        if (!declared)
            return;
        // A value set by the instancing material takes precedence over the default in the
        // declaration.
        xmlNode* source = mParamScopes.FindSetParam(ref.Buffer());
        if (!source)
            source = declared;
        if (number) {
            const double value = Number(FindChildElement(source, "float"));
            property.Set(&value, eZelTypeDouble);
        } else if (color) {
            const Double3 value = Color3(FindChildElement(source, "float4"));
            property.Set(&value, eZelTypeDouble3);
        }
        return;
    }
    // A texture is connected to the property rather than stored as its value. If it cannot be read
    // the property stays as it is, and a colour beside it is not used instead.
    if (xmlNode* texture = FindChildElement(channel, "texture")) {
        if (KZelFileTexture* file = ReadTexture(texture))
            property.ConnectSrcObject(file);
        return;
    }
    if (number) {
        const double value = Number(FindChildElement(channel, "float"));
        property.Set(&value, eZelTypeDouble);
    } else if (color) {
        const Double3 value = Color3(FindChildElement(channel, "color"));
        property.Set(&value, eZelTypeDouble3);
    }
}

KZelFileTexture* KZelReaderCollada::ReadTexture(xmlNode* texture)
{
    KString imageId = GetAttributeText(texture, "texture");
    // Follows the chain of the common profile. For example "wood-sampler" names a <newparam> whose
    // <sampler2D> has the source "wood-surface", and that names a <newparam> whose <surface> has
    // an <init_from> with the image id. If no parameter has the name, the attribute itself is
    // taken as the image id.
    if (xmlNode* sampler = mParamScopes.FindNewParam(imageId.Buffer())) {
        const KString surfaceId = FirstWord(FindChildElement(FindChildElement(sampler, "sampler2D"), "source"));
        xmlNode* surface = mParamScopes.FindNewParam(surfaceId.Buffer());
        xmlNode* from = FindChildElement(FindChildElement(surface, "surface"), "init_from");
        // When the chain breaks off, the sampler's name stays in imageId and the lookup below is
        // tried with it.
        if (from)
            imageId = FirstWord(from);
    }
    KZelObject* object = GetLibraryObject(*FindLibrary("library_images"), imageId);
    if (!object || !object->Is(KZelFileTexture::ClassId))
        return nullptr;
    KZelFileTexture* file = static_cast<KZelFileTexture*>(object);

    xmlNode* technique = FindTechnique(FindChildElement(texture, "extra"), "TAMO");
    // Without this extension the texture is returned with its wrap, blend and material-use
    // settings untouched. With it, all of them are written, using the defaults below for whatever
    // it does not mention.
    if (!technique)
        return file;
    KZelTexture::EWrapMode wrapU = KZelTexture::eRepeat, wrapV = KZelTexture::eRepeat;
    KZelTexture::EBlendMode blend = KZelTexture::eTranslucent;
    for (xmlNode* child = technique->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // Upper case makes the comparisons below independent of the document's spelling, so
        // "false" and "FALSE" both clamp. Anything else, an empty element included, repeats.
        const KString value = FirstWord(child).Upper();
        if (IsElement(child, "wrapU")) {
            wrapU = value == "FALSE" ? KZelTexture::eClamp : KZelTexture::eRepeat;
        } else if (IsElement(child, "wrapV")) {
            wrapV = value == "FALSE" ? KZelTexture::eClamp : KZelTexture::eRepeat;
        } else if (IsElement(child, "blend_mode")) {
            // An unknown mode warns but is still applied as additive; just "NONE" gives
            // translucent.
            blend = value == "NONE" ? KZelTexture::eTranslucent : KZelTexture::eAdditive;
            if (value != "NONE" && value != "ADD")
                AddNotificationWarning(KString("Texture blend mode not recognized: ") + value);
        } else {
            AddNotificationWarning(KString("This texture parameter not supported: ") + Tag(child));
        }
    }
    file->SetWrapMode(wrapU, wrapV);
    file->SetBlendMode(blend);
    file->SetMaterialUse(KZelFileTexture::eUseMaterial);
    return file;
}

// ---- Images -----------------------------------------------------------------------------------------

KZelFileTexture* KZelReaderCollada::ReadImage(xmlNode* image)
{
    const KString id = GetAttributeText(image, "id");
    const KString name = GetAttributeText(image, "name");
    xmlNode* from = FindChildElement(image, "init_from");
    if (!from) {
        AddNotificationError(KString("Image ") + id + " has no input file.");
        return nullptr;
    }
    // The whole location is decoded, so that a name with blanks keeps them.
    const KString location = TrimmedText(from);
    // The raw location is kept beside the decoded one, because an empty result can mean two
    // things: an element that was empty from the start, or an escape that could not be decoded.
    const KString decoded = DecodeURL(location);
    if (decoded.IsEmpty() && !location.IsEmpty())
        AddNotificationWarning(KString("The <init_from> element of the image with ID ") + Quoted(id) +
                               " holds a malformed escape: the texture has no file name.");
    KZelFileTexture* texture = KZelFileTexture::Create(mScene, "");
    if (!texture)
        return nullptr;
    NameAfterElement(texture, name, id);
    const std::string path = ImageFileName(std::string(decoded.Buffer(), decoded.GetLen()));
    // The texture is still returned, named but without a file, so that channels which refer to
    // this image can connect to it.
    if (path.empty())
        return texture;
    // The absolute or relative path goes in as the document gave it. The relative name is set as
    // well; for an absolute path it is worked out from the location of the document.
    texture->SetFileName(path.c_str());
    // A relative name is relative to the document's folder already.
    if (KZelIsRelativePath(path.c_str()))
        texture->SetRelativeFileName(path.c_str());
    else
        texture->SetRelativeFileName(KZelGetRelativeFilePath(mFileName.Buffer(), path.c_str()).Buffer());
    return texture;
}

// ---- CGFX ---------------------------------------------------------------------------------------------

KZelSurfaceMaterial* KZelReaderCollada::ReadCgfxEffect(xmlNode* technique)
{
    xmlNode* import = FindChildElement(technique, "import");
    if (!import)
        return nullptr;
    KZelSurfaceMaterial* material = KZelSurfaceMaterial::Create(mScene, "");
    KZelImplementation* implementation = KZelImplementation::Create(mScene, "");
    // Either creation may fail alone, so whichever object was made is destroyed and nothing half
    // built stays in the scene.
    if (!material || !implementation) {
        if (material)
            material->Destroy();
        if (implementation)
            implementation->Destroy();
        return nullptr;
    }
    material->AddImplementation(implementation);
    material->SetDefaultImplementation(implementation);
    implementation->RenderAPI.Set(KString("OpenGL"));
    implementation->RenderAPIVersion.Set(KString("1.5"));
    implementation->Language.Set(KString("CGFX"));
    implementation->LanguageVersion.Set(KString("1.5"));
    KZelBindingTable* table = implementation->AddNewTable("root", "shader");
    // Must match the table name given to AddNewTable in the line above, since the root table is
    // found by this name.
    implementation->RootBindingName.Set(KString("root"));
    if (!table)
        return material;

    const KString url = GetAttributeText(import, "url");
    if (KZelIsRelativePath(url.Buffer()))
        table->DescRelativeURL.Set(KZelMakeFullPath(KZelExtractDirectory(mFileName.Buffer()).Buffer(), url.Buffer()));
    else
        table->DescAbsoluteURL.Set(url);

    // Walks the set parameters now on the scope stack, which are there because ReadMaterial opened
    // the scope of its <instance_effect> before it asked for the effect.
    for (int i = 0; i < mParamScopes.GetSetParamCount(); ++i) {
        xmlNode* setparam = mParamScopes.GetSetParam(i);
        KZelBindingTableEntry& entry = table->AddNewEntry();
        const KString ref = GetAttributeText(setparam, "ref");
        // The value child creates the material property called ref, so the property exists by the
        // time the entry below refers to it.
        for (xmlNode* child = setparam->children; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                ReadCgfxParameter(material, ref, child);
        // The same name goes on both sides of the entry: it links the material's property to the
        // shader parameter of that name.
        KZelPropertyEntryView(&entry, true, true).SetProperty(ref.Buffer());
        KZelSemanticEntryView(&entry, false, true).SetSemantic(ref.Buffer());
    }
    return material;
}

void KZelReaderCollada::ReadCgfxParameter(KZelSurfaceMaterial* material, const KString& name, xmlNode* value)
{
    struct Row
    {
        const char* mTag;
        const KZelDataType* mType;
    };
    // The tag fixes the type the property is created with, and each branch below must write a
    // value of the matching kind. A <surface> gets a three-number type because it holds no value
    // of its own but receives a connected texture.
    static const Row kTypes[] = {
        {"int", &DTInteger},          {"float", &DTFloat},   {"float3", &DTDouble3},
        {"float4x4", &DTTransformMatrix}, {"string", &DTString}, {"surface", &DTDouble3},
    };
    const Row* row = nullptr;
    for (const Row& candidate : kTypes)
        if (IsElement(value, candidate.mTag))
            row = &candidate;
    // Tags outside the table, and parameters without a ref, make no property and give no warning.
    if (!row || name.IsEmpty())
        return;
    // Tells a property that already existed on the material from one just created, which the type
    // check below needs.
    bool found = false;
    KZelProperty property = KZelProperty::Create(material, *row->mType, name.Buffer(), name.Buffer(), true, &found);
    if (!property.IsValid())
        return;
    // A property of the name that holds another type keeps its value.
    if (found && !SameType(property, *row->mType)) {
        AddNotificationWarning(KString("The parameter ") + Quoted(name) +
                               " of a CGFX effect is not read: its material has a property of that name of "
                               "another type.");
        return;
    }
    // Set is told the type of the variable behind the pointer by its second argument, so the two
    // must change together. That is why the number is narrowed to float before eZelTypeFloat is
    // passed.
    if (IsElement(value, "int")) {
        int number = 0;
        GetContent(value, &number);
        property.Set(&number, eZelTypeInt);
    } else if (IsElement(value, "float")) {
        const float number = static_cast<float>(Number(value));
        property.Set(&number, eZelTypeFloat);
    } else if (IsElement(value, "float3")) {
        const Double3 numbers = Color3(value);
        property.Set(&numbers, eZelTypeDouble3);
    } else if (IsElement(value, "float4x4")) {
        KZelXMatrix matrix;
        GetContent(value, &matrix);
        property.Set(&matrix, eZelTypeDouble44);
    } else if (IsElement(value, "string")) {
        const KString word = FirstWord(value);
        property.Set(&word, eZelTypeString);
    } else {
        // Here <init_from> is a direct child of the surface and names the image itself, so there
        // is no sampler chain to follow as in ReadTexture.
        const KString imageId = FirstWord(FindChildElement(value, "init_from"));
        KZelObject* object = GetLibraryObject(*FindLibrary("library_images"), imageId);
        if (KZelFileTexture* texture = KZelCheckedCast<KZelFileTexture>(object))
            property.ConnectSrcObject(texture);
    }
}

} // namespace zelsdk_2012_0
