// The Collada writer's cameras and lights: their library elements, the instances of nodes
// that carry them, and the scene's ambient colour as a light with a node of its own.

#include "formats/collada/kzelwritercollada.h"

#include "formats/collada/zelcolladabuilders.h"
#include "formats/collada/zelcolladautils.h"
#include "math/kzelcolor.h"
#include "scene/kzelcamera.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cmath>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

// libxml2 takes its strings as unsigned char, so the literal is only cast, not converted; it has
// to be UTF-8 already, which the plain ASCII tags used here are.
const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// Three numbers parted by single spaces, the list form a Collada color element holds. Alpha is
// left out, as light colours have three components.
KString ColorText(double red, double green, double blue)
{
    return ToString(red) + " " + ToString(green) + " " + ToString(blue);
}

// The sid gives the value a scoped name by which other elements, such as animation channels, can
// address it. A null sid leaves the attribute out.
xmlNode* AppendValue(xmlNode* parent, const char* tag, double value, const char* sid)
{
    xmlNode* element = AppendChildElement(parent, tag, value);
    if (sid)
        AppendAttribute(element, "sid", sid);
    return element;
}

// Inches to centimetres by the single-precision factor, cut to five decimals.
double Centimetres(double inches) { return std::floor(inches * 2.5399999618530273 * 100000.0) / 100000.0; }

// An element written already for the object, found by the id it was given.
xmlNode* Written(xmlNode* library, const KString& id)
{
    return id.IsEmpty() ? nullptr : FindChildElementByAttribute(library, "id", id.Buffer(), nullptr);
}

} // namespace

// ---- Attribute rows -------------------------------------------------------------------------------

bool KZelWriterCollada::ExportCameraAttribute(xmlNode* element, KZelNode* node)
{
    // The instance is appended only after the library element is known to exist, so a failure
    // leaves the node's element untouched. The id is read back from the returned element, which
    // serves a new camera and a reused one alike.
    xmlNode* camera = ExportCameraToLibrary(node);
    if (!camera)
        return false;
    AppendAttribute(AppendChildElement(element, "instance_camera"), "url", MakeURI(GetAttributeText(camera, "id")));
    return true;
}

// Works as the camera's counterpart does: library element first, then an instance that points to
// its id, and false with nothing appended when there is no light to write.
bool KZelWriterCollada::ExportLightAttribute(xmlNode* element, KZelNode* node)
{
    xmlNode* light = ExportLightToLibrary(node);
    if (!light)
        return false;
    AppendAttribute(AppendChildElement(element, "instance_light"), "url", MakeURI(GetAttributeText(light, "id")));
    return true;
}

// ---- Cameras --------------------------------------------------------------------------------------

xmlNode* KZelWriterCollada::ExportCameraToLibrary(KZelNode* node)
{
    // A camera several nodes share is one element, which every node instances.
    KZelCamera* camera = node ? node->GetCamera() : nullptr;
    // An id on record does not prove that the element is in the library, since ExportCamera
    // records it before the element is attached. The library itself is therefore searched, and
    // only a hit there is reused.
    if (xmlNode* written = camera ? Written(mLibraries[eLibraryCameras], GetObjectId(camera)) : nullptr)
        return written;
    xmlNode* element = ExportCamera(node);
    xmlNode* library = element ? GetLibrary(eLibraryCameras) : nullptr;
    // Until xmlAddChild the new element belongs to no tree, so it must be freed here if there is
    // no library to take it. xmlFreeNode accepts the null left by a failed export.
    if (!library) {
        xmlFreeNode(element);
        return nullptr;
    }
    xmlAddChild(library, element);
    return element;
}

// Builds the camera element detached from any tree; the caller must attach or free it. Each call
// claims a new id, so the check for an element already written has to come first, as in
// ExportCameraToLibrary.
xmlNode* KZelWriterCollada::ExportCamera(KZelNode* node)
{
    KZelCamera* camera = node ? node->GetCamera() : nullptr;
    if (!camera) {
        AddNotificationError(KString("Could not get camera for node ") + (node ? node->GetName() : ""));
        return nullptr;
    }
    xmlNode* element = xmlNewNode(nullptr, Xml("camera"));
    if (!element)
        return nullptr;
    const KString name = WrittenName(camera);
    const KString id = ClaimId(name);
    // Recorded so that the next node with this camera finds the element by its id and does not
    // write a second one.
    mObjectIds[camera] = id;
    AppendAttribute(element, "id", id);
    AppendAttribute(element, "name", name);
    xmlNode* optics = AppendChildElement(element, "optics");

    // Any projection but the orthographic one is a perspective: its element needs an angle.
    const bool orthographic = camera->ProjectionType.Get() == KZelCamera::eORTHOGONAL;
    xmlNode* projection = AppendChildElement(AppendChildElement(optics, "technique_common"),
                                             orthographic ? "orthographic" : "perspective");
    // Stays true for the orthographic case and for those with a single angle, where the ratio is
    // needed to derive the other extent.
    bool withRatio = true;
    if (orthographic) {
        AppendValue(projection, "xmag", camera->OrthoZoom.Get(), "xmag");
    } else {
        switch (camera->GetApertureMode()) {
        case KZelCamera::eHORIZONTAL_AND_VERTICAL:
            // The schema takes two angles without a ratio.
            AppendValue(projection, "xfov", camera->FieldOfViewX.Get(), "xfov");
            AppendValue(projection, "yfov", camera->FieldOfViewY.Get(), "yfov");
            withRatio = false;
            break;
        case KZelCamera::eVERTICAL:
            AppendValue(projection, "yfov", camera->FieldOfView.Get(), "yfov");
            break;
        case KZelCamera::eFOCAL_LENGTH:
            // In this mode the angle is computed from the focal length and not read from the
            // FieldOfView property.
            AppendValue(projection, "xfov", camera->ComputeFieldOfView(camera->FocalLength.Get()), "xfov");
            break;
        case KZelCamera::eHORIZONTAL:
            AppendValue(projection, "xfov", camera->FieldOfView.Get(), "xfov");
            break;
        default:
            // The horizontal angle keeps the element valid.
            AddNotificationWarning(KString("unknown camera aperture mode for camera: ") + camera->GetName());
            AppendValue(projection, "xfov", camera->FieldOfView.Get(), "xfov");
            break;
        }
    }
    if (withRatio) {
        const double width = camera->GetApertureWidth();
        const double height = camera->GetApertureHeight();
        // An aperture 1.2 wide and 0.8 high gives 1.5. The division comes before the test, which
        // then catches a zero or negative height, a zero width, and NaN or infinity; the negated
        // comparisons are there because NaN fails every ordinary one.
        double ratio = width / height;
        if (!(height > 0.0) || !std::isfinite(ratio) || !(ratio > 0.0)) {
            AddNotificationWarning(KString("The aperture of camera ") + camera->GetName() +
                                   " has no height: its aspect ratio is written as 1.");
            ratio = 1.0;
        }
        AppendValue(projection, "aspect_ratio", ratio, nullptr);
    }
    // The schema fixes the order of the children: angles or magnifications, then aspect_ratio,
    // then znear and zfar. Moving these lines up would make the element invalid.
    AppendValue(projection, "znear", camera->GetNearPlane(), "znear");
    AppendValue(projection, "zfar", camera->GetFarPlane(), "zfar");

    // The common profile has no place for the aperture's size or the squeeze, so they go to a
    // technique of their own beside it. The cut to five decimals rounds down: 1 inch is written as
    // 2.53999.
    xmlNode* technique = AddTechnique(optics, "FCOLLADA");
    AppendChildElement(technique, "vertical_aperture", Centimetres(camera->GetApertureHeight()));
    AppendChildElement(technique, "horizontal_aperture", Centimetres(camera->GetApertureWidth()));
    AppendChildElement(technique, "lens_squeeze", camera->GetSqueezeRatio());
    return element;
}

// ---- Lights ---------------------------------------------------------------------------------------

xmlNode* KZelWriterCollada::ExportLightToLibrary(KZelNode* node)
{
    KZelLight* light = node ? node->GetLight() : nullptr;
    // The same lookup as for cameras: a light shared by several nodes is written once and then
    // instanced.
    if (xmlNode* written = light ? Written(mLibraries[eLibraryLights], GetObjectId(light)) : nullptr)
        return written;
    xmlNode* element = ExportLight(node);
    xmlNode* library = element ? GetLibrary(eLibraryLights) : nullptr;
    if (!library) {
        xmlFreeNode(element);
        return nullptr;
    }
    xmlAddChild(library, element);
    return element;
}

// A null node is a valid argument and asks for the scene's ambient light, while a node without a
// light is an error. The returned element is detached, and the caller must attach or free it.
xmlNode* KZelWriterCollada::ExportLight(KZelNode* node)
{
    KZelLight* light = node ? node->GetLight() : nullptr;
    if (node && !light) {
        AddNotificationError(KString("Could not get light for node ") + node->GetName());
        return nullptr;
    }
    const int type = light ? static_cast<int>(light->LightType.Get()) : -1;
    // The type is used below as an index into kKinds, so anything outside the range from point to
    // spot has to be turned away here, before an id is claimed. The -1 of the ambient light never
    // reaches the table.
    if (light && (type < KZelLight::ePointLight || type > KZelLight::eSpotLight)) {
        AddNotificationError(KString("Unknown light type: ") + KString(type));
        return nullptr;
    }
    xmlNode* element = xmlNewNode(nullptr, Xml("light"));
    if (!element)
        return nullptr;
    const KString name = light ? WrittenName(light) : KString("SceneAmbient");
    const KString id = ClaimId(name);
    // The ambient light has no object to record its id under, so later lookups cannot find it.
    if (light)
        mObjectIds[light] = id;
    AppendAttribute(element, "id", id);
    AppendAttribute(element, "name", name);
    xmlNode* common = AppendChildElement(element, "technique_common");
    if (!light) {
        const KZelColor ambient = mScene->GetGlobalSettings().GetAmbientColor();
        const KString color = ColorText(ambient[0], ambient[1], ambient[2]);
        AppendChildElement(AppendChildElement(common, "ambient"), "color", color);
        return element;
    }
    // Indexed by the LightType value, so the order must match the enumeration's, from ePointLight
    // to eSpotLight.
    static const char* const kKinds[] = {"point", "directional", "spot"};
    xmlNode* kind = AppendChildElement(common, kKinds[type]);
    const zelVectorTemplate3<double> color = light->Color.Get();
    AppendAttribute(AppendChildElement(kind, "color", ColorText(color[0], color[1], color[2])), "sid", "color");
    if (type == KZelLight::eSpotLight)
        AppendValue(kind, "falloff_angle", light->ConeAngle.Get(), "angle");
    // Intensity is held as a percentage and written as a factor: 50 becomes 0.5. It goes to an
    // extra technique because the common light elements have no intensity, and the colour above is
    // written unscaled.
    AppendValue(AddTechnique(element, "TAMO"), "intensity", light->Intensity.Get() / 100.0, "intensity");
    return element;
}

// Adds a light to the library and a node to the visual scene that instances it. Nothing is
// remembered between calls, so a second call for the same scene would add a second pair.
void KZelWriterCollada::ExportSceneAmbient(xmlNode* visualScene)
{
    const KZelColor ambient = mScene->GetGlobalSettings().GetAmbientColor();
    // A black ambient adds no light, so neither the light nor its node is written. Only the three
    // colour components count.
    if (ambient[0] == 0.0 && ambient[1] == 0.0 && ambient[2] == 0.0)
        return;
    xmlNode* light = ExportLight(nullptr);
    xmlNode* library = light ? GetLibrary(eLibraryLights) : nullptr;
    if (!library) {
        xmlFreeNode(light);
        return;
    }
    // The light goes into its library before the node is made, so the node's url never refers to
    // an element that was dropped.
    xmlAddChild(library, light);
    xmlNode* node = AppendChildElement(visualScene, "node");
    AppendAttribute(AppendChildElement(node, "instance_light"), "url", MakeURI(GetAttributeText(light, "id")));
}

} // namespace zelsdk_2012_0
