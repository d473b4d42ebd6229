// Creation of the pending assets and presets with their values, file lists resolved against
// the documents' folders, and the implementation blocks of assets.

#include "assets/builder/kzelassetbuilderimpl.h"
#include "assets/kzellibrary.h"
#include "assets/kzeluidefinition.h"
#include "assets/kzeluiimporter.h"
#include "core/kdir.h"
#include "core/kpath.h"
#include "core/ktime.h"
#include "core/xmlhelper.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/zeltypes.h"
#include "scene/kzelenvironment.h"
#include "scene/kzellight.h"
#include "scene/kzelswatchscene.h"
#include "shading/kzelimplementation.h"
#include "shading/kzelimplementationblock.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// Presets based on presets nest their creation; deeper than this is a hostile folder.
constexpr int kMaxCreationDepth = 512;

const unsigned int kHiddenFlag = 8;
const unsigned int kReferenceCloneFlag = 0x10000000;

// One row ties the type text used in the documents to a class id and a factory, so the lookups in
// both directions and the creation of objects cannot disagree. mClassId is an address, which means
// the id is read at lookup time and not while the table is being initialised.
struct AssetClass
{
    const char* mType;
    const kZelClassId* mClassId;
    KZelObject* (*mCreate)(KZelObject* container);
};

// The template gives each class's Create the one signature mCreate needs. The name is empty
// because SetIdentity names the object afterwards.
template <typename T>
KZelObject* CreateIn(KZelObject* container)
{
    return T::Create(container, "");
}

const AssetClass kAssetClasses[] = {
    {"material", &KZelSurfaceMaterial::ClassId, &CreateIn<KZelSurfaceMaterial>},
    {"light", &KZelLight::ClassId, &CreateIn<KZelLight>},
    {"environment", &KZelEnvironment::ClassId, &CreateIn<KZelEnvironment>},
    {"map", &KZelTexture::ClassId, &CreateIn<KZelTexture>},
    {"swatch", &KZelSwatchScene::ClassId, &CreateIn<KZelSwatchScene>},
};

const AssetClass* FindAssetClass(const char* type)
{
    // The comparison is exact, case included, so "Map" finds no row.
    if (!type)
        return nullptr;
    for (const AssetClass& row : kAssetClasses)
        if (std::strcmp(row.mType, type) == 0)
            return &row;
    return nullptr;
}

KString Value(const xmlNode* element, const char* name, const char* defaultValue = "")
{
    return XmlHelper::getStringProp(element, name, defaultValue);
}

KString ChildValue(xmlNode* element, const char* name)
{
    return Value(XmlHelper::findFirstChild(element, name), "val");
}

double Real(const xmlNode* element, const char* name)
{
    return XmlHelper::getFloatProp(element, name, 0.0f);
}

KZelProperty FindOrCreate(KZelObject* object, const KZelDataType& type, const char* name)
{
    // The keyword branch of setAssetPreset counts on getting the same property back for the same
    // name, since it reads the old text before appending to it.
    return KZelProperty::Create(object, type, name, "", true);
}

void SetText(KZelObject* object, const char* name, const KString& text, const KZelDataType& type = DTString)
{
    FindOrCreate(object, type, name).Set(&text, eZelTypeString);
}

void SetFlag(KZelObject* object, unsigned int flag, bool value)
{
    // Reading the flags and writing them back changed leaves the other bits alone. With flags 1
    // and flag 8, true gives 9, and false then gives 1 again.
    const unsigned int flags = object->GetObjectFlags();
    object->SetObjectFlags(value ? (flags | flag) : (flags & ~flag));
}

void SetIdentity(KZelObject* object, const KString& uid, const KString& name, const char* internalType)
{
    // The UID becomes the object's name because getDependentAssetPreset finds finished objects by
    // it. The readable name goes to LocalizedUID instead.
    object->SetName(uid.Buffer());
    SetText(object, "InternalType", KString(internalType));
    KZelProperty localized = FindOrCreate(object, DTString, "LocalizedUID");
    localized.Set(&name, eZelTypeString);
    localized.ModifyFlag(static_cast<ZelPropertyFlags::eZelPropertyFlags>(32), true);
}

// ---------------------------------------------------------------------------------------
// Value setters, in the order the value-type table is searched.

using Impl = KZelAssetBuilder::Impl;
using Setter = bool (*)(const Impl&, KZelObject*, xmlNode*, const KZelDataType&, const char*);

template <typename T>
bool SetValue(KZelObject* object, const KZelDataType& type, const char* name, const T& value, EZelType valueType)
{
    FindOrCreate(object, type, name).Set(&value, valueType);
    return true;
}

bool SetBoolean(const Impl&, KZelObject* o, xmlNode* e, const KZelDataType& t, const char* n)
{
    return SetValue(o, t, n, XmlHelper::getBoolProp(e, "val", false), eZelTypeBool);
}

bool SetChoice(const Impl&, KZelObject* o, xmlNode* e, const KZelDataType&, const char* n)
{
    // A property that already exists keeps its choices; the choicevalue children are read only
    // when it is made here.
    KZelProperty property = o->FindProperty(n, DTEnum, true);
    if (!property.IsValid()) {
        property = KZelProperty::Create(o, DTEnum, n, "", true);
        for (xmlNode* child = e->children; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE && XmlHelper::isTag(child, "choicevalue"))
                property.AddEnumValue(Value(child, "name", "UNKNOWN").Buffer());
    }
    int index = XmlHelper::getIntProp(e, "val", -1);
    const int count = property.GetEnumCount();
    // A negative index, which is also the default when val is missing, means val is matched as
    // text against the choices. Without a match the first choice, 0, is taken.
    if (index < 0) {
        const KString text = Value(e, "val");
        index = 0;
        for (int i = 0; i < count; ++i) {
            const char* item = property.GetEnumValue(i);
            if (item && text == item) {
                index = i;
                break;
            }
        }
    }
    // An index past the end falls back to the first choice: with three choices, 5 becomes 0. An
    // empty list gives 0 as well.
    if (index >= count)
        index = 0;
    property.Set(&index, eZelTypeInt);
    return true;
}

bool SetColor(const Impl&, KZelObject* o, xmlNode* e, const KZelDataType& t, const char* n)
{
    const zelVectorTemplate4<double> value(Real(e, "valR"), Real(e, "valG"), Real(e, "valB"), 1.0);
    return SetValue(o, t, n, value, eZelTypeDouble4);
}

bool SetDate(const Impl&, KZelObject* o, xmlNode* e, const KZelDataType& t, const char* n)
{
    const zelVectorTemplate4<double> value(XmlHelper::getIntProp(e, "y", 0), XmlHelper::getIntProp(e, "d", 0),
                           XmlHelper::getIntProp(e, "m", 0), 1.0);
    return SetValue(o, t, n, value, eZelTypeDouble4);
}

bool SetDistance(const Impl&, KZelObject* o, xmlNode* e, const KZelDataType& t, const char* n)
{
    const zelDistance value(XmlHelper::getFloatProp(e, "val", 0.0f), Value(e, "unit").Buffer());
    return SetValue(o, t, n, value, eZelTypeDistance);
}

bool SetFileList(const Impl& impl, KZelObject* o, xmlNode* e, const KZelDataType& t, const char* n)
{
    const KString value = Value(e, "val");
    // An empty val is stored as empty without path resolution. setAssetPreset also calls this
    // setter directly for thumbnails and swatches.
    const KString resolved = value.IsEmpty() ? KString() : impl.ResolveFileList(e, value);
    return SetValue(o, t, n, resolved, eZelTypeString);
}

bool SetFloat(const Impl&, KZelObject* o, xmlNode* e, const KZelDataType& t, const char* n)
{
    return SetValue(o, t, n, XmlHelper::getFloatProp(e, "val", 0.0f), eZelTypeFloat);
}

bool SetInteger(const Impl&, KZelObject* o, xmlNode* e, const KZelDataType& t, const char* n)
{
    return SetValue(o, t, n, XmlHelper::getIntProp(e, "val", 0), eZelTypeInt);
}

bool SetMatrix(const Impl&, KZelObject* o, xmlNode* e, const KZelDataType& t, const char* n)
{
    double numbers[16] = {};
    KZelReadMatrix44Text(Value(e, "val").Buffer(), numbers);
    zelDouble44 value;
    // The numbers are taken row by row, so the one at index 6 lands in row 1, column 2.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            value[row][column] = numbers[row * 4 + column];
    return SetValue(o, t, n, value, eZelTypeDouble44);
}

bool SetPropertyOnly(const Impl&, KZelObject* o, xmlNode*, const KZelDataType& t, const char* n)
{
    // No value is written, since a shader or material is filled by a connection.
    // setAssetPresetValues makes that connection when the element has a ref, and this setter runs
    // only when it has none.
    FindOrCreate(o, t, n);
    return true;
}

bool SetString(const Impl&, KZelObject* o, xmlNode* e, const KZelDataType& t, const char* n)
{
    return SetValue(o, t, n, Value(e, "val"), eZelTypeString);
}

bool SetTime(const Impl&, KZelObject* o, xmlNode* e, const KZelDataType& t, const char* n)
{
    KTime value;
    value.SetTime(XmlHelper::getIntProp(e, "h", 0), XmlHelper::getIntProp(e, "m", 0), XmlHelper::getIntProp(e, "s", 0),
                  0, 0, 0, KTime::eTimeModeDefault, 0.0);
    return SetValue(o, t, n, value, eZelTypeTime);
}

bool SetVector3(const Impl&, KZelObject* o, xmlNode* e, const KZelDataType& t, const char* n)
{
    const zelVectorTemplate3<double> value(Real(e, "valX"), Real(e, "valY"), Real(e, "valZ"));
    return SetValue(o, t, n, value, eZelTypeDouble3);
}

bool SetVector4(const Impl&, KZelObject* o, xmlNode* e, const KZelDataType& t, const char* n)
{
    const zelVectorTemplate4<double> value(Real(e, "valX"), Real(e, "valY"), Real(e, "valZ"), Real(e, "valW"));
    return SetValue(o, t, n, value, eZelTypeDouble4);
}

struct ValueType
{
    const char* mElement;
    const KZelDataType* mType;
    Setter mSetter;
};

// The rows are searched in order and the first matching tag is used. The tags file, lightprofile
// and texture share SetFileList and therefore the same path rules.
const ValueType kValueTypes[] = {
    {"boolean", &DTBool, &SetBoolean},      {"choice", &DTEnum, &SetChoice},
    {"color", &DTColor3, &SetColor},        {"date", &DTDouble3, &SetDate},
    {"distance", &DTDistance, &SetDistance}, {"file", &DTXRefUrl, &SetFileList},
    {"float", &DTFloat, &SetFloat},         {"integer", &DTInteger, &SetInteger},
    {"lightprofile", &DTXRefUrl, &SetFileList}, {"matrix44", &DTDouble44, &SetMatrix},
    {"shader", &DTReference, &SetPropertyOnly}, {"string", &DTString, &SetString},
    {"texture", &DTXRefUrl, &SetFileList},  {"time", &DTTime, &SetTime},
    {"vector3", &DTDouble3, &SetVector3},   {"vector4", &DTDouble4, &SetVector4},
    {"material", &DTReference, &SetPropertyOnly},
};

// A null result is not an error: setAssetPresetValues then sets nothing for the element itself and
// goes on to its children.
const ValueType* FindValueType(const xmlNode* element)
{
    for (const ValueType& row : kValueTypes)
        if (XmlHelper::isTag(element, row.mElement))
            return &row;
    return nullptr;
}

/// The element's "zel:dir", whether the stamp found the prefix declared or not.
bool StampedFolder(const xmlNode* element, KString& folder)
{
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        const char* name = reinterpret_cast<const char*>(attribute->name);
        // With the prefix bound to a namespace the attribute is called dir and carries the prefix
        // zel; without one its whole name is "zel:dir". The stamp of openDocument is found in
        // either form.
        const bool stamped = attribute->ns ? (attribute->ns->prefix && std::strcmp(name, "dir") == 0 &&
                                              std::strcmp(reinterpret_cast<const char*>(attribute->ns->prefix), "zel") == 0)
                                           : std::strcmp(name, "zel:dir") == 0;
        if (!stamped)
            continue;
        // xmlNodeListGetString returns a newly allocated string, or null when the attribute has no
        // content. The text is therefore copied into folder first and then released with xmlFree.
        xmlChar* value = xmlNodeListGetString(element->doc, attribute->children, 1);
        folder = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return true;
    }
    return false;
}

/// The "zel:dir" of the outermost element above (or at) the element that carries one.
KString DocumentFolder(const xmlNode* element)
{
    KString folder;
    KString found;
    // Each hit overwrites the last, so the stamp nearest the root wins, which is where
    // openDocument puts it. The loop ends at the document node, as that is not an element.
    for (const xmlNode* node = element; node && node->type == XML_ELEMENT_NODE; node = node->parent)
        if (StampedFolder(node, found))
            folder = found;
    return folder;
}

// This adapts the member function to the plain callback readImpl hands over. data must be the Impl
// that readImpl stores in mResolveData.
KString ResolveForImplementation(const xmlNode* element, const KString& value, const void* data)
{
    return static_cast<const Impl*>(data)->ResolveFileList(element, value);
}

} // namespace

KString KZelAssetBuilder::Impl::ResolveFileList(const xmlNode* element, const KString& value) const
{
    // With the document in "/lib/metal", the base "/lib/" and the value "a.png|b.png", where only
    // a.png lies beside the document, the result is "metal/a.png|b.png". Order and number of the
    // entries are kept.
    const KString folder = DocumentFolder(element);
    KString joined;
    const int count = value.GetTokenCount("|");
    for (int i = 0; i < count; ++i) {
        const KString file = value.GetToken(i, "|");
        KString path = KCleanPath(MakeFullPath(folder.Buffer(), file.Buffer()).Buffer());
        // The document's folder is tried first. The path below the base folder is taken without a
        // second existence test, so a file found in neither place is still listed relative to the
        // base.
        if (!FileExist(path.Buffer()))
            path = KCleanPath(MakeFullPath(mBasePath.Buffer(), file.Buffer()).Buffer());
        if (i > 0)
            joined += "|";
        joined += GetRelativeFilePath(mBasePath.Buffer(), path.Buffer());
    }
    return joined;
}

// ---------------------------------------------------------------------------------------
// Asset types

bool KZelAssetBuilder::Impl::GetClassIDFromAssetType(const char* type, kZelClassId& out) const
{
    const AssetClass* row = FindAssetClass(type);
    if (!row)
        return false;
    out = *row->mClassId;
    return true;
}

bool KZelAssetBuilder::Impl::GetAssetTypeFromClassID(const kZelClassId& id, KString& out) const
{
    for (const AssetClass& row : kAssetClasses) {
        if (*row.mClassId == id) {
            out = row.mType;
            return true;
        }
    }
    return false;
}

bool KZelAssetBuilder::Impl::GetObjectFromAssetType(const char* type, KZelObject*& out) const
{
    const AssetClass* row = FindAssetClass(type);
    out = row && mLibrary ? row->mCreate(mLibrary) : nullptr;
    return out != nullptr;
}

// ---------------------------------------------------------------------------------------
// Creation

bool KZelAssetBuilder::Impl::createAssets()
{
    for (auto& byType : mAssets) {
        // The first entry is taken afresh each time because creating one asset can create, and so
        // remove, others it refers to; an iterator kept across the call could be left dangling.
        // Success removes the entry at hand, so the loop comes to an end.
        while (!byType.second.empty()) {
            KZelObject* object = nullptr;
            if (!createAsset(byType.second.begin()->second, object))
                return false;
        }
    }
    return true;
}

bool KZelAssetBuilder::Impl::createPresets()
{
    // createMaterials has made the assets by the time this runs, so what is created on demand here
    // is presets that others are based on or refer to.
    for (auto& byType : mPresets) {
        while (!byType.second.empty()) {
            KZelObject* object = nullptr;
            if (!createPreset(byType.second.begin()->second, object))
                return false;
        }
    }
    return true;
}

bool KZelAssetBuilder::Impl::createAsset(xmlNode* element, KZelObject*& out)
{
    out = nullptr;
    const KString name = ChildValue(element, "name");
    const KString type = ChildValue(element, "type");
    const KString uid = ChildValue(element, "UID");
    auto& pending = mAssets[type.Buffer()];
    const auto entry = pending.find(uid.Buffer());
    // The element has to be the very one pending under this type and UID. One created already is
    // gone from the map, so a second call for it fails instead of making a duplicate.
    if (entry == pending.end() || entry->second != element)
        return false;
    KZelObject* object = nullptr;
    if (!GetObjectFromAssetType(type.Buffer(), object)) {
        reportError("Invalid type '%s' for asset '%s'", type.Buffer(), uid.Buffer());
        pending.erase(entry);
        return false;
    }
    SetIdentity(object, uid, name, type.Buffer());
    for (xmlNode* child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (XmlHelper::isTag(child, "implementation")) {
            if (KZelImplementation* implementation = readImpl(child, uid.Buffer()))
                object->AddImplementation(implementation);
        } else if (XmlHelper::isTag(child, "ui") && XmlHelper::hasProp(child, "val")) {
            // The definition is connected to the asset that describes it, unlike those of
            // readUIDescription, which hang from the library's root. The importer serves this one
            // element and is destroyed after it.
            KZelUIImporter* importer = KZelUIImporter::Create(mManager, "UIImporter");
            if (!importer)
                continue;
            if (KZelUIDefinition* definition =
                    importer->ImportUIDefinitionFromXML(child, Value(child, "val").Buffer(), mLibrary))
                object->GetRootProperty().ConnectSrcObject(definition);
            importer->Destroy();
        }
    }
    // Assets count towards the nesting that createPreset tests, so a chain that passes through
    // both kinds is measured at its full length.
    ++mCreationDepth;
    const bool set = setAssetPreset(object, element);
    --mCreationDepth;
    // Creation on demand may have taken entries of the map: find this one again.
    mAssets[type.Buffer()].erase(uid.Buffer());
    // The entry has been removed by now, so a failed asset is neither left half built nor tried
    // again.
    if (!set) {
        object->Destroy();
        return false;
    }
    mLibrary->AddShadingObject(object);
    out = object;
    return true;
}

bool KZelAssetBuilder::Impl::createPreset(xmlNode* element, KZelObject*& out)
{
    out = nullptr;
    const KString name = ChildValue(element, "name");
    const KString uid = ChildValue(element, "UID");
    xmlNode* base = XmlHelper::findFirstChild(element, "base");
    const KString baseUID = Value(base, "val");
    const KString baseType = Value(base, "type");
    // Pending presets are filed under the type of their base, which also decides the class looked
    // up for that base below.
    auto& pending = mPresets[baseType.Buffer()];
    const auto entry = pending.find(uid.Buffer());
    if (entry == pending.end() || entry->second != element)
        return false;
    const std::pair<std::string, std::string> key(baseType.Buffer(), uid.Buffer());
    if (mCreating.count(key)) {
        // The entry stays for the creation that is under way; that one fails through this.
        reportError("Preset %s is based on itself through its bases", uid.Buffer());
        return false;
    }
    kZelClassId id;
    if (!GetClassIDFromAssetType(baseType.Buffer(), id)) {
        pending.erase(entry);
        return false;
    }
    if (mCreationDepth >= kMaxCreationDepth) {
        reportError("Preset %s is based on presets nested too deeply", uid.Buffer());
        pending.erase(entry);
        return false;
    }
    // There is no return between here and the matching erase, so mCreating and mCreationDepth are
    // undone on each path; a new failure in between has to set a flag, as created and set do. With
    // A based on B and B on A, creating A marks A, then B, and B's request for A is refused. B and
    // then A are removed, and both calls return false.
    mCreating.insert(key);
    ++mCreationDepth;
    KZelObject* original = nullptr;
    bool created = getDependentAssetPreset(id, baseUID.Buffer(), original);
    KZelObject* clone = nullptr;
    if (created) {
        // The preset starts as a reference clone of its base, and setAssetPreset then applies only
        // what the preset's own element states.
        clone = original->Clone(KZelObject::eZelCloneReference, mLibrary);
        if (!clone)
            reportError("Unable to create reference to %s for preset %s", original->GetName(), uid.Buffer());
    }
    bool set = false;
    if (clone) {
        SetIdentity(clone, uid, name, "preset");
        set = setAssetPreset(clone, element);
        if (!set)
            clone->Destroy();
    }
    --mCreationDepth;
    mCreating.erase(key);
    // The map is searched again by UID instead of using entry, because creating the base or a
    // referenced value may have changed it meanwhile.
    mPresets[baseType.Buffer()].erase(uid.Buffer());
    if (!set)
        return false;
    mLibrary->AddShadingObject(clone);
    out = clone;
    return true;
}

bool KZelAssetBuilder::Impl::getDependentAssetPreset(const kZelClassId& id, const char* uid, KZelObject*& out)
{
    out = nullptr;
    if (!uid || !mLibrary)
        return false;
    // Finished objects are looked for first, then pending assets, then pending presets, so a
    // pending asset is preferred to a pending preset of the same UID. Creating on demand lets the
    // documents name things in any order.
    if (KZelObject* found = mLibrary->GetRootProperty().FindSrcObject(id, uid)) {
        out = found;
        return true;
    }
    KString type;
    if (!GetAssetTypeFromClassID(id, type))
        return false;
    // Indexing adds an empty inner map for a type not yet present. std::map keeps iterators to its
    // other entries valid, so the loops of createAssets and createPresets are not disturbed.
    const auto& assets = mAssets[type.Buffer()];
    const auto& presets = mPresets[type.Buffer()];
    if (assets.count(uid)) {
        if (!createAsset(assets.at(uid), out))
            return false;
    } else if (presets.count(uid)) {
        if (!createPreset(presets.at(uid), out))
            return false;
    } else {
        return false;
    }
    return out != nullptr;
}

// Children are handled in document order and unknown tags are ignored. The one failure this method
// passes on is that of a Values element.
bool KZelAssetBuilder::Impl::setAssetPreset(KZelObject* object, xmlNode* element)
{
    for (xmlNode* child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (XmlHelper::isTag(child, "description")) {
            KString text;
            for (xmlNode* part = child->children; part; part = part->next)
                if (part->type == XML_TEXT_NODE && part->content)
                    text += reinterpret_cast<const char*>(part->content);
            SetText(object, "description", text.UnPad(KString::ePadBoth));
            continue;
        }
        if (!XmlHelper::hasProp(child, "val"))
            continue;
        const KString value = Value(child, "val");
        if (XmlHelper::isTag(child, "keyword")) {
            KString keywords;
            KZelProperty property = FindOrCreate(object, DTString, "keyword");
            // Each keyword is appended with a colon in front, so metal followed by shiny gives
            // ":metal:shiny" when the property starts out empty.
            property.Get(&keywords, eZelTypeString);
            keywords += ":";
            keywords += value;
            property.Set(&keywords, eZelTypeString);
        } else if (XmlHelper::isTag(child, "thumbnail") || XmlHelper::isTag(child, "swatch")) {
            SetFileList(*this, object, child, DTXRefUrl, XmlHelper::isTag(child, "swatch") ? "swatch" : "thumbnail");
        } else if (XmlHelper::isTag(child, "Values")) {
            if (!setAssetPresetValues(object, child))
                return false;
        } else if (XmlHelper::isTag(child, "hidden")) {
            SetFlag(object, kHiddenFlag, XmlHelper::getBoolProp(child, "val", true));
        } else if (XmlHelper::isTag(child, "category") || XmlHelper::isTag(child, "asset_type") ||
                   XmlHelper::isTag(child, "asset_render")) {
            SetText(object, reinterpret_cast<const char*>(child->name), value);
        } else if (XmlHelper::isTag(child, "sort_order")) {
            SetInteger(*this, object, child, DTInteger, "sort_order");
        }
    }
    return true;
}

// The method walks the whole subtree. A named element with a known tag becomes a property of
// object; one without a name or with an unknown tag only groups others, so such levels leave no
// trace in the property names.
bool KZelAssetBuilder::Impl::setAssetPresetValues(KZelObject* object, xmlNode* node)
{
    if (!object || !node)
        return false;
    if (node->type == XML_ELEMENT_NODE && XmlHelper::hasProp(node, "name")) {
        const KString name = Value(node, "name");
        if (const ValueType* row = FindValueType(node)) {
            // A ref bypasses the setters: the asset or preset it names is found or created,
            // cloned, adjusted and connected to the property.
            if (XmlHelper::hasProp(node, "ref")) {
                kZelClassId id;
                if (!GetClassIDFromAssetType(Value(node, "type").Buffer(), id))
                    return false;
                KZelObject* referenced = nullptr;
                if (!getDependentAssetPreset(id, Value(node, "ref").Buffer(), referenced))
                    return false;
                KZelObject* clone = referenced->Clone(KZelObject::eZelCloneReference, mLibrary);
                if (!clone) {
                    reportError("Unable to create reference to %s for %s", referenced->GetName(), name.Buffer());
                    return false;
                }
                // Owner and value are joined, so the value bump of the object wood1 gives a clone
                // named wood1_bump.
                clone->SetName((KString(object->GetName()) + "_" + name).Buffer());
                SetFlag(clone, kHiddenFlag | kReferenceCloneFlag, true);
                for (xmlNode* child = node->children; child; child = child->next) {
                    // Children go to the clone and not to object, so nested values adjust the
                    // referenced asset for this one use.
                    if (!setAssetPresetValues(clone, child)) {
                        clone->Destroy();
                        return false;
                    }
                }
                mLibrary->AddShadingObject(clone);
                FindOrCreate(object, *row->mType, name.Buffer()).ConnectSrcObject(clone);
                // Returning here skips the loop below, which would apply the same children to
                // object as well.
                return true;
            }
            if (!row->mSetter(*this, object, node, *row->mType, name.Buffer()))
                return false;
        }
    }
    // Children of an ordinary value are applied to the same object. The choicevalue children of a
    // choice pass through here too, but their tag has no row in the table and they set nothing.
    for (xmlNode* child = node->children; child; child = child->next)
        if (!setAssetPresetValues(object, child))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Implementations

KZelImplementation* KZelAssetBuilder::Impl::readImpl(const xmlNode* element, const char* assetUID) const
{
    if (!mLibrary)
        return nullptr;
    // The UID, "Impl" and the render attribute are joined: wood1 with render mr gives wood1Implmr.
    // The local outlives the call below, so the buffer handed to options stays valid while the
    // block is read.
    const KString name = KString(assetUID ? assetUID : "") + "Impl" + Value(element, "render");
    KZelImplementationBlockOptions options;
    options.mContainer = mLibrary;
    options.mName = name.Buffer();
    options.mResolve = &ResolveForImplementation;
    options.mResolveData = this;
    return KZelReadImplementationBlock(*mManager, element, options);
}

} // namespace zelsdk_2012_0
