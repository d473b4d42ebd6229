// Converting the lights and the exposure control of Dremor scenes.

#include "shading/kzeldremorconverter.h"

#include "assets/kzelimageprocess.h"
#include "assets/kzellibrary.h"
#include "geometry/kzeltexture.h"
#include "manager/kzelsdkmanager.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelenvironment.h"
#include "scene/kzelexposurecontrol.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelscene.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelentryview.h"
#include "shading/kzelimplementation.h"

#include <cmath>
#include <new>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef zelVectorTemplate3<double> Double3;
typedef zelVectorTemplate4<double> Double4;

// ---------------------------------------------------------------------------------------
// Property converters: a value read as Src, written as Dst.

template <typename T>
constexpr EZelType TypeOf()
{
    // Each type that Transfer, Copy or Read is used with needs its own branch here. A type without
    // one falls through to eZelTypeDouble4, and Get or Set would then treat its address as four
    // doubles.
    if constexpr (std::is_same_v<T, bool>)
        return eZelTypeBool;
    else if constexpr (std::is_same_v<T, int>)
        return eZelTypeInt;
    else if constexpr (std::is_same_v<T, double>)
        return eZelTypeDouble;
    else if constexpr (std::is_same_v<T, Double3>)
        return eZelTypeDouble3;
    else
        return eZelTypeDouble4;
}

// The general case is a plain assignment. Convert is virtual so that Transfer can take a reference
// to the base and still run a derived rule such as PropertyConverter_DivideBy100.
template <typename Src, typename Dst>
class PropertyConverter
{
public:
    virtual ~PropertyConverter() = default;
    virtual void Convert(const Src& in, Dst& out) const { out = in; }
};

/// A colour without its fourth value.
template <>
class PropertyConverter<Double4, Double3>
{
public:
    virtual ~PropertyConverter() = default;
    virtual void Convert(const Double4& in, Double3& out) const { out = Double3(in[0], in[1], in[2]); }
};

// Turns a percentage into a fraction: 50 becomes 0.5.
class PropertyConverter_DivideBy100 : public PropertyConverter<double, double>
{
public:
    void Convert(const double& in, double& out) const override { out = in / 100.0; }
};

/// Reads the source's property as Src and writes it converted to the target's as Dst; any
/// missing piece skips it.
template <typename Src, typename Dst>
void Transfer(const PropertyConverter<Src, Dst>& converter, const KZelObject& source, KZelObject& target,
              const char* sourceName, const char* targetName)
{
    // The names are paths whose parts are joined by "|", so a property nested inside compound
    // properties can be reached in one call.
    const KZelProperty from = source.FindPropertyHierarchical(sourceName, true);
    if (!from.IsValid())
        return;
    KZelProperty to = target.FindPropertyHierarchical(targetName, true);
    if (!to.IsValid())
        return;
    Src in{};
    // The target is written only after a successful read, so a failed one leaves the value already
    // there, such as a default copied from the library object.
    if (!from.Get(&in, TypeOf<Src>()))
        return;
    Dst out{};
    converter.Convert(in, out);
    to.Set(&out, TypeOf<Dst>(), true);
}

template <typename T>
void Copy(const KZelObject& source, KZelObject& target, const char* sourceName, const char* targetName)
{
    Transfer(PropertyConverter<T, T>(), source, target, sourceName, targetName);
}

// Source colours are read with four values, while the targets of this function take three.
void CopyColor(const KZelObject& source, KZelObject& target, const char* sourceName, const char* targetName)
{
    Transfer(PropertyConverter<Double4, Double3>(), source, target, sourceName, targetName);
}

// Set receives only an untyped address, so type must describe T exactly: an int literal goes with
// eZelTypeInt, a literal such as 1.0 with eZelTypeDouble. A property that does not exist is
// skipped, not created.
template <typename T>
void WriteValue(KZelObject& target, const char* name, const T& value, EZelType type)
{
    KZelProperty property = target.FindPropertyHierarchical(name, true);
    if (property.IsValid())
        property.Set(&value, type, true);
}

void WriteText(KZelObject& target, const char* name, const char* text)
{
    WriteValue(target, name, KString(text), eZelTypeString);
}

// When the property is missing, value is not touched. Callers therefore give it a fallback first
// and often ignore the answer.
template <typename T>
bool Read(const KZelObject& object, const char* name, T& value)
{
    const KZelProperty property = object.FindPropertyHierarchical(name, true);
    return property.IsValid() && property.Get(&value, TypeOf<T>());
}

bool HasProperty(const KZelObject& object, const char* name)
{
    return object.FindPropertyHierarchical(name, true).IsValid();
}

/// The three class-id properties hold exactly these values.
bool HasClassIds(const KZelObject& object, int a, int b, int superClass)
{
    // An object that lacks any of the three properties is no match, whatever the ids asked for.
    int valueA = 0;
    int valueB = 0;
    int valueSuper = 0;
    return Read(object, "Dremor|ClassIDa", valueA) && Read(object, "Dremor|ClassIDb", valueB) &&
           Read(object, "Dremor|SuperClassID", valueSuper) && valueA == a && valueB == b && valueSuper == superClass;
}

// Prefixes to which group names are appended directly: "Dremor|TPoint" and "Parameters|on" make
// "Dremor|TPointParameters|on". They are tried in this order and the first one present on the
// object wins.
const char* const kPhotometricBases[] = {"Dremor|TPoint",  "Dremor|FPoint", "Dremor|TLinear",
                                         "Dremor|FLinear", "Dremor|TArea",  "Dremor|FArea"};

// A picture of the generic photometric light among the library's media.
const char* const kDefaultThumbnail = "GenericPhotometricLight.png";

constexpr float kPi = 3.14159274f;
constexpr double kDegreesToRadians = 0.017453292519943295;

/// The first library object of class T named name (case ignored; the empty name takes the
/// first) among the manager's libraries.
template <typename T>
T* FindLibraryObject(KZelSdkManager& manager, const char* name)
{
    // Walks the documents connected to the manager and looks into those that are libraries. Null
    // means that none holds such an object, and the callers then leave the scene element
    // unconverted.
    const KString wanted(name);
    const int documents = manager.GetSrcObjectCount(static_cast<const KZelDocument*>(nullptr));
    for (int d = 0; d < documents; ++d) {
        // The typed null pointer only selects the overload for KZelDocument; it is the same one
        // the count was taken with, so index d fits.
        KZelLibrary* library =
            KZelCheckedCast<KZelLibrary>(manager.GetSrcObject(static_cast<const KZelDocument*>(nullptr), d));
        if (!library)
            continue;
        const int count = library->GetSrcObjectCount(T::ClassId);
        for (int i = 0; i < count; ++i) {
            T* object = KZelCheckedCast<T>(library->GetSrcObject(T::ClassId, i));
            if (object && (wanted.IsEmpty() || wanted.CompareNoCase(object->GetName()) == 0))
                return object;
        }
    }
    return nullptr;
}

} // namespace

/// What one conversion walk remembers: the objects walked, and the daylight systems to
/// delete once it is over.
struct KZelDremorLightConverter::Walk
{
    // Objects can be reached over several connections, so this set both stops endless recursion
    // and keeps an object from being converted twice.
    std::unordered_set<const KZelObject*> mSeen;
    std::vector<KZelObject*> mDaylightSystems;
};

// ---------------------------------------------------------------------------------------
// Light converter

KZelDremorLightConverter::KZelDremorLightConverter(KZelSdkManager& manager) : mManager(manager) {}

KZelDremorLightConverter::~KZelDremorLightConverter() = default;

// Works in two phases: the walk converts lights in place and collects daylight systems, then the
// collected systems are deleted one by one if their shape and their nodes allow it.
void KZelDremorLightConverter::Convert(KZelScene* scene) const
{
    if (!scene || !scene->GetRootNode())
        return;
    Walk walk;
    ConvertSceneElementRecursive(scene->GetRootNode(), *scene, walk);
    // Deleted after the walk: the walk never meets a destroyed object. A system destroyed
    // with an earlier one is not deleted twice, and the root node is never deleted.
    std::unordered_set<const KZelObject*> destroyed;
    for (KZelObject* system : walk.mDaylightSystems) {
        KZelObject* nodes[4] = {};
        // The order of the tests matters: a system already destroyed must be caught by its address
        // before DaylightSystemNodes follows the pointer.
        if (destroyed.count(system) || system == scene->GetRootNode() || !DaylightSystemNodes(system, nodes))
            continue;
        // One node that is the root, or that went with an earlier system, is enough to keep the
        // whole system; no part of it is deleted alone.
        bool holdsRoot = false;
        for (KZelObject* node : nodes)
            holdsRoot = holdsRoot || node == scene->GetRootNode() || destroyed.count(node);
        if (holdsRoot)
            continue;
        // Recorded before the deletion; from here on the set is only used to compare addresses.
        destroyed.insert(nodes, nodes + 4);
        DeleteDaylightSystem(system);
    }
}

// Converts one element and then goes down to its source objects. A light is rewritten in place; a
// daylight system leads to a scene environment and is put on the list for deletion. The steps for
// each kind run only when the matching library object is found.
void KZelDremorLightConverter::ConvertSceneElementRecursive(KZelObject* element, KZelScene& scene, Walk& walk) const
{
    if (!element || !walk.mSeen.insert(element).second)
        return;
    if (KZelLight* light = KZelCheckedCast<KZelLight>(element)) {
        // The properties that mark a light may sit on the light itself or on its first node, so
        // both are tested. The node can be null: the photometric test accepts that, while the
        // portal test takes a reference and needs the check in front.
        KZelNode* node = light->GetNode(0);
        if (IsdremorPhotometricLight(light) || IsdremorPhotometricLight(node)) {
            // When both carry the marks, the light is preferred to its node as the source of the
            // values.
            KZelObject* source = IsdremorPhotometricLight(light) ? static_cast<KZelObject*>(light) : node;
            if (KZelLight* library = FindLibraryObject<KZelLight>(mManager, "GenericPhotometricLight")) {
                // This order is needed: the transfer only writes to properties that exist, so the
                // library's properties must be created first. The transferred values then replace
                // the library's defaults. The portal branch follows the same order.
                CopyCreateAllProperties(*library, *light);
                PhotometricTransferPropertyValues(source, light);
                CopyAssetImplementation(*library, *light, scene);
            }
        } else if (IsdremorDaylightPortal(*light) || (node && IsdremorDaylightPortal(*node))) {
            const KZelObject* source = IsdremorDaylightPortal(*light) ? static_cast<KZelObject*>(light) : node;
            if (KZelLight* library = FindLibraryObject<KZelLight>(mManager, "DaylightPortal")) {
                CopyCreateAllProperties(*library, *light);
                CopyDaylightPortalPropertyValues(*source, *light);
                CopyAssetImplementation(*library, *light, scene);
            }
        }
    } else if (IsdremorDaylightSystem(*element)) {
        if (KZelEnvironment* library = FindLibraryObject<KZelEnvironment>(mManager, "SunAndSky")) {
            // The scene's first environment is reused, and one is made only when there is none. A
            // second daylight system therefore meets the environment that the first one made and
            // adds no other.
            KZelEnvironment* environment = KZelCheckedCast<KZelEnvironment>(scene.GetSrcObject(KZelEnvironment::ClassId, 0));
            if (!environment) {
                environment = KZelEnvironment::Create(&mManager, "Default Sun And Sky");
                if (environment)
                    scene.ConnectSrcObject(environment);
            }
            if (environment) {
                // The environment gets the library object's properties and values; none are read
                // from the daylight system.
                CopyCreateAllProperties(*library, *environment);
                CopyAssetImplementation(*library, *environment, scene);
            }
        }
    }
    if (IsdremorDaylightSystem(*element)) {
        walk.mDaylightSystems.push_back(element);
        // The walk does not go on below a daylight system, so its lights are not converted by way
        // of it.
        return;
    }
    // The count is asked for again on each turn, because converting an element further down can
    // change the connections while this loop runs.
    for (int i = 0; i < element->GetSrcObjectCount(); ++i)
        ConvertSceneElementRecursive(element->GetSrcObject(i), scene, walk);
}

bool KZelDremorLightConverter::IsdremorPhotometricLight(const KZelObject* object) const
{
    if (!object)
        return false;
    // A light counts as photometric when it has the "Parameters" group of any known prefix, for
    // example "Dremor|FArea" + "Parameters". The values in the group are not looked at.
    for (const char* base : kPhotometricBases) {
        if (HasProperty(*object, (KString(base) + "Parameters").Buffer()))
            return true;
    }
    return false;
}

bool KZelDremorLightConverter::IsdremorDaylightPortal(const KZelObject& object) const
{
    return HasClassIds(object, 0x335C655C, 0x382151B1, 0x30);
}

bool KZelDremorLightConverter::IsdremorDaylightSystem(const KZelObject& object) const
{
    // The cast needs a non-const pointer, but the object is only read. The ids are taken from the
    // first child, not from the node itself. This test is looser than DaylightSystemNodes, so a
    // node can be recognised here and still stay in the scene because its shape does not fit.
    const KZelNode* node = KZelCheckedCast<KZelNode>(const_cast<KZelObject*>(&object));
    return node && node->GetChildCount() > 0 && node->GetChild(0) &&
           HasClassIds(*node->GetChild(0), 0x4A1E6DEB, 0x31C77D57, 0x50);
}

// Accepts just one shape: the system has a single child, that child has no attribute or a null
// one, and it has exactly two children that both carry lights. Any extra node makes it fail, so
// content someone added to the system is not deleted with it. The array is filled only on success.
bool KZelDremorLightConverter::DaylightSystemNodes(KZelObject* object, KZelObject* nodes[4]) const
{
    KZelNode* system = KZelCheckedCast<KZelNode>(object);
    if (!system || system->GetChildCount() != 1)
        return false;
    KZelNode* child = system->GetChild(0);
    if (!child)
        return false;
    const KZelNodeAttribute* attribute = child->GetNodeAttribute();
    if ((attribute && !attribute->Is(KZelNull::ClassId)) || child->GetChildCount() != 2)
        return false;
    KZelNode* first = child->GetChild(0);
    KZelNode* second = child->GetChild(1);
    auto carriesLight = [](const KZelNode* node) {
        return node && node->GetNodeAttribute() && node->GetNodeAttribute()->Is(KZelLight::ClassId);
    };
    if (!carriesLight(first) || !carriesLight(second))
        return false;
    // Listed from the leaves up to the system, since DeleteDaylightSystem destroys them in this
    // order, children before their parents.
    nodes[0] = first;
    nodes[1] = second;
    nodes[2] = child;
    nodes[3] = system;
    return true;
}

void KZelDremorLightConverter::DeleteDaylightSystem(KZelObject* object) const
{
    // The shape is checked again here, so a call on some other object does nothing.
    KZelObject* nodes[4] = {};
    if (!DaylightSystemNodes(object, nodes))
        return;
    for (KZelObject* node : nodes)
        node->Destroy(false, false);
}

// The answer is the prefix that the other photometric methods put in front of their property
// paths. It is empty for a null light or one without a known group; the paths then start at
// "Parameters", "Web" and so on, and reads that find nothing leave the fallbacks in place.
KString KZelDremorLightConverter::PhotometricGetPropertyBaseName(KZelObject* light) const
{
    if (light) {
        for (const char* base : kPhotometricBases) {
            if (HasProperty(*light, (KString(base) + "Parameters").Buffer()))
                return KString(base);
        }
    }
    return KString();
}

// The multiplier is a percentage and counts only while useMultiplier is on. An intensity of 1500
// with a multiplier of 50 gives 1500 * 0.5 = 750; with the switch off it stays 1500. A missing
// intensity counts as 1.
double KZelDremorLightConverter::PhotometricGetIntensity(KZelObject* light) const
{
    if (!light)
        return 1.0;
    const KString base = PhotometricGetPropertyBaseName(light);
    double multiplier = 1.0;
    bool useMultiplier = false;
    double value = 0.0;
    if (Read(*light, (base + "Parameters|useMultiplier").Buffer(), useMultiplier) && useMultiplier &&
        Read(*light, (base + "Parameters|multiplier").Buffer(), value))
        multiplier = value / 100.0;
    double intensity = 1.0;
    if (Read(*light, (base + "Parameters|intensity").Buffer(), value))
        intensity = value;
    return intensity * multiplier;
}

// Both angles are zero unless the distribution value is 1. They are stored in degrees and handed
// back in radians: 45 becomes about 0.785. Each is read on its own, so one may be missing without
// affecting the other.
void KZelDremorLightConverter::PhotometricGetSpotParams(KZelObject* light, float& hotSpot, float& fallOff) const
{
    hotSpot = 0.0f;
    fallOff = 0.0f;
    if (!light)
        return;
    const KString base = PhotometricGetPropertyBaseName(light);
    int distribution = 0;
    if (!Read(*light, (base + "Parameters|BlockID_0_ParameterID_1").Buffer(), distribution) || distribution != 1)
        return;
    double degrees = 0.0;
    if (Read(*light, (base + "Spotlight|hotSpot").Buffer(), degrees))
        hotSpot = static_cast<float>(degrees * kDegreesToRadians);
    if (Read(*light, (base + "Spotlight|falloff").Buffer(), degrees))
        fallOff = static_cast<float>(degrees * kDegreesToRadians);
}

void KZelDremorLightConverter::PhotometricGetWebParams(KZelObject* light, KString& webFile, KZelXMatrix& rotation) const
{
    // Both outputs are reset first, so a light with a distribution other than 3 gives an empty
    // file name and a default matrix instead of what the caller had in them.
    webFile = "";
    rotation = KZelXMatrix();
    if (!light)
        return;
    const KString base = PhotometricGetPropertyBaseName(light);
    int distribution = 0;
    if (!Read(*light, (base + "Parameters|BlockID_0_ParameterID_1").Buffer(), distribution) || distribution != 3)
        return;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    // The answers are ignored on purpose: an axis without a property keeps its 0.
    Read(*light, (base + "Web|xRotation").Buffer(), x);
    Read(*light, (base + "Web|yRotation").Buffer(), y);
    Read(*light, (base + "Web|zRotation").Buffer(), z);
    rotation.SetR(KZelVector4(x, y, z, 0.0));
    const KZelProperty file = light->FindPropertyHierarchical((base + "Web|webFile").Buffer(), true);
    if (file.IsValid())
        file.Get(&webFile, eZelTypeString);
}

// Fills the properties that CopyCreateAllProperties made on the target from three kinds of value:
// constants, direct copies, and results of the PhotometricGet methods. Source and target can be
// the same light, because their property names differ: the source paths begin with the "Dremor"
// prefix.
void KZelDremorLightConverter::PhotometricTransferPropertyValues(KZelObject* source, KZelObject* target) const
{
    if (!source || !target)
        return;
    const KString base = PhotometricGetPropertyBaseName(source);
    // Returns a temporary string. Its Buffer() lives until the end of the full expression, which
    // covers the call it is passed to; do not keep the pointer in a variable.
    auto at = [&base](const char* name) { return base + name; };
    const KZelObject& from = *source;
    KZelObject& to = *target;

    WriteValue(to, "lightobjectareatype", 0, eZelTypeInt);
    WriteValue(to, "lightobjectexponent", 1.0, eZelTypeDouble);
    WriteValue(to, "lightobjectvisible", true, eZelTypeBool);
    Copy<int>(from, to, at("Parameters|BlockID_0_ParameterID_1").Buffer(), "distribution");
    WriteText(to, "keyword", ":lights:dremor");
    WriteText(to, "description", "Generic Photometric Light");
    WriteText(to, "thumbnail", kDefaultThumbnail);
    // The same source value that filled "distribution" above also sets the light type.
    Copy<int>(from, to, at("Parameters|BlockID_0_ParameterID_1").Buffer(), "lightobjecttype");
    Copy<bool>(from, to, at("Parameters|on").Buffer(), "on");
    Copy<bool>(from, to, at("Parameters|castShadows").Buffer(), "shadowOn");
    CopyColor(from, to, at("Parameters|rgb").Buffer(), "rgbLightColor");
    WriteValue(to, "lightColorUnits", 1, eZelTypeInt);
    CopyColor(from, to, at("Parameters|rgbFilter").Buffer(), "filterColor");
    // The multiplier is already worked into this number, so it is not transferred separately.
    WriteValue(to, "intensityValue", PhotometricGetIntensity(source), eZelTypeDouble);
    WriteValue(to, "intensityUnits", 0, eZelTypeInt);
    Copy<bool>(from, to, at("Shadows|atmosShadows").Buffer(), "atmosShadowOn");
    // Opacity and colour amount are percentages in the source and fractions in the target: 80
    // becomes 0.8.
    Transfer(PropertyConverter_DivideBy100(), from, to, at("Shadows|atmosOpacity").Buffer(), "atmosShadowOpacity");
    Transfer(PropertyConverter_DivideBy100(), from, to, at("Shadows|atmosColorAmt").Buffer(), "atmosShadowColAmnt");
    Copy<double>(from, to, at("Shadows|shadowMultiplier").Buffer(), "shadowDensity");
    Copy<bool>(from, to, at("Shadows|shadowColorMapEnable").Buffer(), "useShadowColMap");
    CopyColor(from, to, at("Shadows|shadowColor").Buffer(), "shadowCol");
    WriteText(to, "shadowColMap", "");
    float hotSpot = 0.0f;
    float fallOff = 0.0f;
    PhotometricGetSpotParams(source, hotSpot, fallOff);
    // The angles are floats, hence eZelTypeFloat here where most other numbers in this method are
    // written as doubles.
    WriteValue(to, "hotSpot", hotSpot, eZelTypeFloat);
    WriteValue(to, "fallOff", fallOff, eZelTypeFloat);
    KString webFile;
    KZelXMatrix rotation;
    PhotometricGetWebParams(source, webFile, rotation);
    WriteValue(to, "lightProfileFileName", webFile, eZelTypeString);
    // WriteValue passes a raw address, so the matrix is first converted to the plain type that
    // eZelTypeDouble44 describes.
    const zelDouble44 transform = rotation;
    WriteValue(to, "webTransform", transform, eZelTypeDouble44);
    WriteValue(to, "webHasSymmetry", true, eZelTypeBool);
    Copy<double>(from, to, at("ExtParameters|contrast").Buffer(), "contrast");
    Copy<double>(from, to, at("ExtParameters|softenDiffuseEdge").Buffer(), "softDiffEdges");
    Copy<bool>(from, to, at("ExtParameters|projector").Buffer(), "projMapOn");
    WriteText(to, "projMap", "");
    Copy<bool>(from, to, at("ExtParameters|affectDiffuse").Buffer(), "diffuse");
    Copy<bool>(from, to, at("ExtParameters|affectSpecular").Buffer(), "specular");
    Copy<bool>(from, to, at("ExtParameters|ambientOnly").Buffer(), "ambientOnly");
    WriteValue(to, "physicalScale", kPi, eZelTypeFloat);
    WriteValue(to, "meterScale", 0.0254f, eZelTypeFloat);
    // Properties hold one value: the list's single item is the property itself.
    KZelProperty exclusions = to.FindPropertyHierarchical("exclusionList", true);
    if (exclusions.IsValid()) {
        exclusions.SetArraySize(1, false);
        const bool excluded = false;
        exclusions.GetArrayItem(0).Set(&excluded, eZelTypeBool, true);
    }
}

void KZelDremorLightConverter::CopyDaylightPortalPropertyValues(const KZelObject& source, KZelObject& target) const
{
    Copy<bool>(source, target, "Dremor|TexSkyParams|on", "on");
    Copy<double>(source, target, "Dremor|TexSkyParams|multiplier", "multiplier");
    // Portal colours keep all four values, unlike the photometric ones, which go through
    // CopyColor.
    Copy<Double4>(source, target, "Dremor|TexSkyParams|rgbFilter", "tint_color");
    Copy<bool>(source, target, "Dremor|TexSkyParams|reversed", "reverse");
    Copy<bool>(source, target, "Dremor|TexSkyParams|castShadows", "shadows");
    Copy<bool>(source, target, "Dremor|TexSkyParams|Area_Visible", "visible");
    Copy<Double4>(source, target, "Dremor|TexSkyParams|transparency", "transparency");
    Copy<double>(source, target, "Dremor|TexSkyParams|light_length", "length");
    Copy<double>(source, target, "Dremor|TexSkyParams|light_width", "width");

    // The threshold is written only when both source values can be read, since the flag decides
    // its sign. The cutoff is divided by pi: 1.5707964 gives 0.5, or -0.5 when "cutoff_rr" is set.
    KZelProperty threshold = target.FindProperty("cutoff_threshold", true);
    const KZelProperty cutoffProperty = source.FindPropertyHierarchical("Dremor|TexSkyParams|cutoff", true);
    const KZelProperty reversed = source.FindPropertyHierarchical("Dremor|TexSkyParams|cutoff_rr", true);
    float cutoff = 0.0f;
    bool negate = false;
    if (threshold.IsValid() && cutoffProperty.IsValid() && reversed.IsValid() &&
        cutoffProperty.Get(&cutoff, eZelTypeFloat) && reversed.Get(&negate, eZelTypeBool)) {
        float value = cutoff / 3.1415927f;
        if (negate)
            value = -value;
        threshold.Set(&value, eZelTypeFloat, true);
    }

    const KZelProperty mode = source.FindPropertyHierarchical("Dremor|TexSkyParams|mode", true);
    KZelProperty custom = target.FindProperty("use_custom_environment", true);
    KZelProperty rays = target.FindProperty("lookup_using_fg_rays", true);
    int modeValue = 0;
    if (mode.IsValid() && custom.IsValid() && rays.IsValid() && mode.Get(&modeValue, eZelTypeInt)) {
        // One mode value becomes two switches. Mode 0 turns both off, mode 1 turns both on, and
        // any other value, such as 2, turns on only the lookup by rays.
        const bool useCustom = modeValue == 1;
        const bool useRays = modeValue != 0;
        custom.Set(&useCustom, eZelTypeBool, true);
        rays.Set(&useRays, eZelTypeBool, true);
    }

    KZelProperty map = source.FindPropertyHierarchical("Dremor|TexSkyParams|map", true);
    KZelProperty environment = target.FindPropertyHierarchical("custom_environment", true);
    // The first texture is moved, not shared: it is disconnected from the source's map and then
    // connected to the target. This changes the source even though it is passed as const, because
    // the change goes through the property handle.
    if (map.IsValid() && environment.IsValid() && map.GetSrcObjectCount(KZelTexture::ClassId) > 0) {
        if (KZelTexture* texture = KZelCheckedCast<KZelTexture>(map.GetSrcObject(KZelTexture::ClassId, 0))) {
            map.DisconnectSrcObject(texture);
            environment.ConnectSrcObject(texture);
        }
    }
}

// Recreates each property of the source on the target and copies its value. It must run before any
// value transfer, whose results it would otherwise overwrite with the library's values.
void KZelDremorLightConverter::CopyCreateAllProperties(const KZelObject& source, KZelObject& target) const
{
    for (KZelProperty property = source.GetFirstProperty(); property.IsValid();
         property = source.GetNextProperty(property)) {
        KZelProperty made = KZelProperty::CreateFrom(&target, property, true);
        if (made.IsValid())
            made.CopyValue(property);
    }
}

void KZelDremorLightConverter::CopyAssetImplementation(const KZelObject& source, KZelObject& target,
                                                       KZelScene& scene) const
{
    // Count and lookup use the same null criteria, so each index up to the count refers to the
    // same list.
    const int count = source.GetImplementationCount(nullptr);
    for (int i = 0; i < count; ++i) {
        const KZelImplementation* implementation = source.GetImplementation(i, nullptr);
        if (!implementation)
            continue;
        // The target receives a clone made with the scene as its container, so the library's own
        // implementation is not handed over.
        KZelObject* clone = implementation->Clone(KZelObject::eZelCloneReference, &scene);
        if (KZelImplementation* copy = KZelCheckedCast<KZelImplementation>(clone))
            target.AddImplementation(copy);
    }
}

void KZelDremorLightConverter::AddTableEntry(KZelBindingTable& table, const char* tableName, const char* semantic) const
{
    // The reference is good only until the next AddNewEntry, so both sides are filled in at once.
    // The two views write to the same entry, and their second argument tells the sides apart.
    KZelBindingTableEntry& entry = table.AddNewEntry();
    KZelSemanticEntryView(&entry, false, true).SetSemantic(semantic);
    KZelBindingsEntryView(&entry, true, true).SetBindingTableName(tableName);
}

void KZelDremorLightConverter::AddPropertyEntry(KZelBindingTable& table, const char* propertyName,
                                                const char* semantic) const
{
    KZelBindingTableEntry& entry = table.AddNewEntry();
    KZelSemanticEntryView(&entry, false, true).SetSemantic(semantic);
    KZelPropertyEntryView(&entry, true, true).SetProperty(propertyName);
}

// ---------------------------------------------------------------------------------------
// Exposure-control converter

KZelDremorExposureControlConverter::KZelDremorExposureControlConverter(KZelSdkManager& manager) : mManager(manager) {}

KZelDremorExposureControlConverter::~KZelDremorExposureControlConverter() = default;

// Carries the settings of the scene's first exposure control over to a tone mapper: the one passed
// in, else the first one in the scene, else a new one. Without an exposure control nothing is
// looked up or created.
void KZelDremorExposureControlConverter::Convert(KZelScene* scene, KZelImageProcess* process) const
{
    if (!scene || scene->GetSrcObjectCount(KZelExposureControl::ClassId) <= 0)
        return;
    const KZelObject* control = scene->GetSrcObject(KZelExposureControl::ClassId, 0);
    if (!control)
        return;
    KZelObject* mapper = process;
    if (!mapper) {
        // The class is looked up by name at run time. When it is not registered there is nothing
        // to create, and the conversion ends without changes.
        const kZelClassId toneMapper = mManager.FindClass("KZelImageProcessSimpleToneMapper");
        if (!toneMapper.IsValid())
            return;
        if (scene->GetSrcObjectCount(toneMapper) > 0)
            mapper = KZelCheckedCast<KZelImageProcess>(scene->GetSrcObject(toneMapper, 0));
        if (!mapper) {
            KZelObject* made = mManager.CreateNewObjectFromClassId(toneMapper, "Photographic Exposure Control", scene);
            // What the manager made is kept only if it really is an image process; otherwise it is
            // destroyed so that no stray object stays behind.
            if (!KZelCheckedCast<KZelImageProcess>(made)) {
                if (made)
                    made->Destroy();
                return;
            }
            // Creating the object with the scene as its container may already have connected it,
            // and the test prevents a second connection.
            if (!scene->IsConnectedSrcObject(made))
                scene->ConnectSrcObject(made);
            mapper = made;
        }
    }

    auto copy = [&](const char* sourceName, const char* targetName) {
        Copy<double>(*control, *mapper, sourceName, targetName);
    };
    auto target = [&](const char* name) { return mapper->FindProperty(name, true); };

    // Starts at -1, which matches neither branch below. A mode other than 0 or 1 leaves the
    // exposure value as it was.
    int mode = -1;
    if (Read(*control, "Dremor|p|exposure_mode", mode)) {
        if (mode == 0) {
            copy("Dremor|p|exposure_value", "ExposureValue");
        } else if (mode == 1) {
            double f = 0.0;
            double s = 0.0;
            double iso = 0.0;
            KZelProperty exposure = target("ExposureValue");
            if (Read(*control, "Dremor|p|f_stop", f) && Read(*control, "Dremor|p|shutter_speed", s) &&
                Read(*control, "Dremor|p|film_isoUI", iso) && exposure.IsValid()) {
                // The logarithm of 2.0f is taken in single precision and then widened, so results
                // can differ from std::log2 in the last digits.
                const double ln2 = static_cast<double>(std::log(2.0f));
                // The shutter value is the reciprocal of the time, so 125 means 1/125 second. With
                // f = 8, shutter 125 and film speed 100 this is log2(64 * 125) + log2(1), about
                // 12.97; film speed 200 adds 1.
                double ev = std::log(f * f / (1.0 / s)) / ln2 + std::log(iso / 100.0) / ln2;
                // Limits the result to -6 to 16: f = 16 with shutter 1000 and film speed 100 gives
                // about 17.97 and is stored as 16. An f of 0 makes the logarithm minus infinity,
                // which ends up as -6.
                if (ev <= -6.0)
                    ev = -6.0;
                else if (ev >= 16.0)
                    ev = 16.0;
                exposure.Set(&ev, eZelTypeDouble, true);
            }
        }
    }
    copy("Dremor|p|burn_highlights", "Highlights");
    bool gammaOn = false;
    if (Read(*control, "Dremor|p|gammaOnOff", gammaOn)) {
        // "Midtones" has two possible sources. With gamma on it is the gamma relative to 2.2, so
        // 2.2 gives 1.0 and 1.1 gives 0.5; with gamma off the source's own midtones value is
        // copied. If the switch cannot be read, neither is used.
        if (gammaOn) {
            double gamma = 0.0;
            KZelProperty midtones = target("Midtones");
            if (Read(*control, "Dremor|p|gamma", gamma) && midtones.IsValid()) {
                const double value = gamma / 2.2;
                midtones.Set(&value, eZelTypeDouble, true);
            }
        } else {
            copy("Dremor|p|midtones", "Midtones");
        }
    }
    copy("Dremor|p|shadows", "Shadows");
    copy("Dremor|p|whitepointKelvin", "WhitePoint");
    copy("Dremor|p|saturation", "Saturation");
}

// ---------------------------------------------------------------------------------------
// Scene converter

KZelDremorConverter::KZelDremorConverter(KZelSdkManager& manager)
    : mManager(manager),
      mLightConverter(new (std::nothrow) KZelDremorLightConverter(manager)),
      mExposureControlConverter(new (std::nothrow) KZelDremorExposureControlConverter(manager))
{
}

// Both converters are owned here. Either can be null after a failed nothrow allocation, and delete
// accepts that.
KZelDremorConverter::~KZelDremorConverter()
{
    delete mExposureControlConverter;
    delete mLightConverter;
}

// Lights come first, then exposure. A converter that could not be allocated is skipped and the
// other still runs. The process may be null, in which case the exposure step finds or makes a tone
// mapper itself.
void KZelDremorConverter::Convert(KZelScene* scene, KZelImageProcess* process) const
{
    if (mLightConverter)
        mLightConverter->Convert(scene);
    if (mExposureControlConverter)
        mExposureControlConverter->Convert(scene, process);
}

} // namespace zelsdk_2012_0
