// The Collada reader's cameras and lights: their library elements, the camera instance of a
// node with its look-at, and ambient lights into the scene's ambient colour.

#include "formats/collada/kzelreadercollada.h"

#include "math/kzelcolor.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelcamera.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cmath>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

typedef zelVectorTemplate3<double> Double3;

KString Quoted(const KString& text) { return KString("\"") + text + "\""; }

KString Tag(xmlNode* element)
{
    KString tag;
    return GetElementName(element, tag);
}

// The value starts at 0, so it is defined even if nothing is written to it. Callers test the
// result with isfinite before they use it.
double Number(xmlNode* element)
{
    double value = 0.0;
    GetContent(element, &value);
    return value;
}

// The fourth component is not looked at, as positions and directions here use only three.
bool IsFinite(const KZelVector4& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

Double3 Xyz(const KZelVector4& v) { return Double3(v[0], v[1], v[2]); }

// The factor from the film apertures of a camera technique to the camera's inches. The writer
// puts centimetres in its "FCOLLADA" technique, as Maya's exporters do in their "MAYA" one;
// a technique of another profile is taken to hold inches.
double ApertureToInches(const KString& profile)
{
    static const char* const kCentimetreProfiles[] = {"FCOLLADA", "MAYA"};
    // An aperture of 5.08 under one of these profiles becomes 2 inches.
    for (const char* centimetres : kCentimetreProfiles)
        if (profile == centimetres)
            return 1.0 / 2.54;
    return 1.0;
}

bool IsOneOf(xmlNode* element, std::initializer_list<const char*> tags)
{
    for (const char* tag : tags)
        if (IsElement(element, tag))
            return true;
    return false;
}

} // namespace

// ---- Cameras ------------------------------------------------------------------------------------------

KZelCamera* KZelReaderCollada::ReadCamera(xmlNode* element)
{
    const KString id = GetAttributeText(element, "id");
    const KString name = GetAttributeText(element, "name");
    // Both <optics> and its <technique_common> are looked up before the camera is created, so a
    // document without them leaves no unfinished camera in the scene.
    xmlNode* optics = FindChildElement(element, "optics");
    if (!optics) {
        AddNotificationError(KString("No <optics> element found for camera element with ID ") + Quoted(id) + ".");
        return nullptr;
    }
    xmlNode* common = FindChildElement(optics, "technique_common");
    if (!common) {
        AddNotificationError(KString("No <technique_common> element found for camera element with ID ") +
                             Quoted(id) + ".");
        return nullptr;
    }
    KZelCamera* camera = KZelCamera::Create(mScene, "");
    if (!camera)
        return nullptr;
    NameAfterElement(camera, name, id);
    // A number that is none, or out of the range of its element, keeps the camera's value.
    auto unusable = [&](xmlNode* parameter) {
        AddNotificationWarning(KString("The <") + Tag(parameter) + "> element of the camera element with ID " +
                               Quoted(id) + " holds no usable number: it is not read.");
    };

    for (xmlNode* projection = common->children; projection; projection = projection->next) {
        if (projection->type != XML_ELEMENT_NODE)
            continue;
        KZelCamera::ECameraProjectionType type = KZelCamera::ePERSPECTIVE;
        // An unknown projection is reported but still read as a perspective one, parameters
        // included.
        if (IsElement(projection, "orthographic"))
            type = KZelCamera::eORTHOGONAL;
        else if (!IsElement(projection, "perspective"))
            AddNotificationWarning(KString("Unknown camera type: ") + Tag(projection) + "." +
                                   " Camera type will be set to Perspective.");
        camera->ProjectionType.Set(type);

        // An angle of -1 stands for one that was not given, so an explicit 0 still counts while a
        // negative angle is treated as absent. The window sizes start at 0 because the four
        // borders are summed into them.
        double xfov = -1.0, yfov = -1.0, width = 0.0, height = 0.0;
        KString xfovTarget, yfovTarget;
        for (xmlNode* parameter = projection->children; parameter; parameter = parameter->next) {
            if (parameter->type != XML_ELEMENT_NODE)
                continue;
            // Other names are turned away here, which is what lets the last branch of the chain
            // below take its element for RIGHT without testing it.
            if (!IsOneOf(parameter, {"xfov", "yfov", "znear", "zfar", "xmag", "ymag", "aspect_ratio", "BOTTOM", "TOP",
                                     "LEFT", "RIGHT"})) {
                AddNotificationWarning(KString("Unrecognized camera parameter: ") + Tag(parameter));
                continue;
            }
            const double v = Number(parameter);
            if (!std::isfinite(v)) {
                unusable(parameter);
                continue;
            }
            // The address by which channels name the parameter: a camera "cam" with the sid "fov"
            // gives "cam/fov", the key looked up in mChannelIndex.
            const KString target = id + "/" + GetAttributeText(parameter, "sid");
            // The angles are only collected here, since the property and aperture mode they belong
            // to depend on whether one or both are present.
            if (IsElement(parameter, "xfov") || IsElement(parameter, "yfov")) {
                (IsElement(parameter, "xfov") ? xfov : yfov) = v;
                (IsElement(parameter, "xfov") ? xfovTarget : yfovTarget) = target;
            } else if (IsElement(parameter, "znear")) {
                camera->SetNearPlane(v);
            } else if (IsElement(parameter, "zfar")) {
                camera->SetFarPlane(v);
            } else if (IsElement(parameter, "xmag") || IsElement(parameter, "ymag")) {
                // Both magnifications share one zoom, so the later element wins when a camera has
                // the two.
                camera->OrthoZoom.Set(v);
            } else if (IsElement(parameter, "aspect_ratio")) {
                // A ratio of 0 or less has no window height; the camera keeps its aspect.
                const double aspectWidth = camera->AspectWidth.Get();
                if (v <= 0.0 || !std::isfinite(aspectWidth / v)) {
                    unusable(parameter);
                    continue;
                }
                // The width is kept and the height follows from the ratio: a width of 320 with a
                // ratio of 1.6 gives a height of 200.
                camera->SetAspect(KZelCamera::eWINDOW_SIZE, aspectWidth, aspectWidth / v);
                // The film gets the same ratio as the window, here by keeping its height: 0.5 with
                // a ratio of 1.6 gives a width of 0.8.
                camera->SetApertureWidth(camera->GetApertureHeight() * v);
            } else if (IsElement(parameter, "BOTTOM")) {
                // The borders add up to BOTTOM minus TOP and RIGHT minus LEFT in whatever order
                // they come: LEFT 0, RIGHT 640, TOP 0 and BOTTOM 480 make a window of 640 by 480.
                height += v;
            } else if (IsElement(parameter, "TOP")) {
                height -= v;
            } else if (IsElement(parameter, "LEFT")) {
                width -= v;
            } else {
                width += v;
            }
        }
        // Needs both sizes, and runs after the parameters, so a window given by its borders
        // replaces the aspect set from <aspect_ratio>.
        if (width != 0.0 && height != 0.0) {
            // Each border is finite by itself, but the difference of two huge ones can still
            // overflow.
            if (std::isfinite(width) && std::isfinite(height))
                camera->SetAspect(KZelCamera::eWINDOW_SIZE, width, height);
            else
                AddNotificationWarning(KString("The window of the camera element with ID ") + Quoted(id) +
                                       " is too large: the camera keeps its aspect.");
        }
        // The angles, and their animations, go where the aperture mode reads them.
        if (xfov >= 0.0 && yfov >= 0.0) {
            camera->SetApertureMode(KZelCamera::eHORIZONTAL_AND_VERTICAL);
            camera->FieldOfViewX.Set(xfov);
            camera->FieldOfViewY.Set(yfov);
            ApplyPropertyAnimation(camera->FieldOfViewX, xfovTarget, nullptr);
            ApplyPropertyAnimation(camera->FieldOfViewY, yfovTarget, nullptr);
        } else if (xfov >= 0.0) {
            // A single angle goes to the one field of view, and the aperture mode tells whether it
            // is horizontal or vertical. Its animation must go to the same property.
            camera->FieldOfView.Set(xfov);
            camera->SetApertureMode(KZelCamera::eHORIZONTAL);
            ApplyPropertyAnimation(camera->FieldOfView, xfovTarget, nullptr);
        } else if (yfov >= 0.0) {
            camera->FieldOfView.Set(yfov);
            camera->SetApertureMode(KZelCamera::eVERTICAL);
            ApplyPropertyAnimation(camera->FieldOfView, yfovTarget, nullptr);
        }
    }
    // Starting values for a camera whose node has no look-at; ReadInstanceCamera replaces both
    // when it reads one.
    camera->InterestPosition.Set(Double3(0.0, 0.0, -1.0));
    camera->FocusDistance.Set(5.0);

    // All techniques are read in document order, so where two give the same parameter the later
    // one stays.
    for (xmlNode* technique = FindChildElement(optics, "technique"); technique;
         technique = FindChildElement(optics, "technique", technique)) {
        // The factor applies to the two apertures only; the lens squeeze is a plain ratio and is
        // stored as read.
        const double toInches = ApertureToInches(GetAttributeText(technique, "profile"));
        for (xmlNode* parameter = technique->children; parameter; parameter = parameter->next) {
            if (parameter->type != XML_ELEMENT_NODE)
                continue;
            if (!IsOneOf(parameter, {"vertical_aperture", "horizontal_aperture", "lens_squeeze"})) {
                AddNotificationWarning(KString("Unrecognized camera technique parameter: ") + Tag(parameter));
                continue;
            }
            const double v = Number(parameter);
            // Zero is refused as well as negative numbers, since an aperture or squeeze ratio of 0
            // describes no usable film.
            if (!std::isfinite(v) || v <= 0.0) {
                unusable(parameter);
                continue;
            }
            if (IsElement(parameter, "vertical_aperture"))
                camera->SetApertureHeight(v * toInches);
            else if (IsElement(parameter, "horizontal_aperture"))
                camera->SetApertureWidth(v * toInches);
            else
                camera->SetSqueezeRatio(v);
        }
    }
    return camera;
}

// Reads eye, interest and up, and builds the rotation from them. The outputs are written only
// after all checks have passed, so on false the caller's values are untouched. With the eye at (0,
// 0, 10), the interest at the origin and up (0, 1, 0), back is (0, 0, 10) and right (10, 0, 0);
// normalized, they give the identity.
bool KZelReaderCollada::ReadLookAt(xmlNode* node, KZelVector4& eye, KZelVector4& interest, KZelVector4& up,
                                   KZelXMatrix& matrix)
{
    xmlNode* lookat = FindChildElement(node, "lookat");
    if (!lookat)
        return false;
    KZelVector4 values[3] = {KZelVector4(0, 0, 0, 1), KZelVector4(0, 0, 0, 1), KZelVector4(0, 0, 0, 1)};
    ElementContentAccessor content(lookat);
    for (KZelVector4& value : values)
        content.GetNext(&value);
    KZelVector4 upward = values[2];
    KZelVector4 back = values[0] - values[1];
    KZelVector4 right = upward.CrossProduct(back);
    // The rotation needs a direction to look along and an up that leaves it: without them it
    // would be made of numbers that are none.
    const double scale = upward.Length() * back.Length();
    // The length of a cross product is the product of both lengths and the sine of the angle
    // between them, so comparing it with scale tests the angle alone, whatever the unit of the
    // document. Writing the tests as negated comparisons makes a NaN fail them too.
    if (!IsFinite(values[0]) || !IsFinite(values[1]) || !IsFinite(upward) || !(scale > 0.0) ||
        !std::isfinite(scale) || !(right.Length() > 1e-12 * scale)) {
        AddNotificationWarning(KString("The <lookat> element of the node element with ID ") +
                               Quoted(GetAttributeText(node, "id")) +
                               " names no view direction or an up along it: it is not read.");
        return false;
    }
    // Normalizing has to wait for the check above, which rules out vectors of zero length.
    upward.Normalize();
    back.Normalize();
    right.Normalize();
    eye = values[0];
    interest = values[1];
    up = upward;
    matrix.SetIdentity();
    // The axes become the first three rows, and the rest stays as in the identity: the matrix
    // holds no translation, and the eye position is handed back separately.
    const KZelVector4* rows[3] = {&right, &upward, &back};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix.Double44()[row][column] = (*rows[row])[column];
    return true;
}

// Resolves the instance's URL among the library's cameras and attaches the result to the current
// node. Without a camera or a current node it returns false before changing anything.
bool KZelReaderCollada::ReadInstanceCamera(xmlNode* child, NodeReadState& state)
{
    KZelObject* object = GetLibraryObject(*FindLibrary("library_cameras"), GetURLId(child));
    if (!object || !object->Is(KZelCamera::ClassId) || !state.mCurrent)
        return false;
    KZelCamera* camera = static_cast<KZelCamera*>(object);
    KZelNode* node = state.mCurrent;
    // The node takes the name of its camera, replacing the one it had.
    node->SetName(camera->GetName());
    KZelVector4 eye(0.0, 0.0, 0.0), interest(0.0, -1.0, 0.0, 0.0), up(0.0, 1.0, 0.0, 0.0);
    KZelXMatrix matrix;
    if (ReadLookAt(state.mElement, eye, interest, up, matrix)) {
        camera->Position.Set(Xyz(eye));
        camera->InterestPosition.Set(Xyz(interest));
        camera->UpVector.Set(Xyz(up));
        // The rotation of the look-at replaces the node's local rotation, while the eye and
        // interest points go to the camera itself.
        node->LclRotation.Set(Xyz(matrix.GetR()));
        camera->FocusSource.Set(KZelCamera::eCAMERA_INTEREST);
        // The focus is set to the interest point: an eye at (0, 0, 10) looking at the origin gives
        // a distance of 10 in place of the 5 that ReadCamera sets.
        camera->FocusDistance.Set((interest - eye).Length());
    }
    // A camera looks along its node's X axis, a Collada camera along -Z: the post-rotation
    // turns one into the other, over the post-rotation the node's transforms gave it.
    KZelVector4 post = node->GetPostRotation(KZelNode::eSourcePivot);
    // Subtracts from what is there, so the node's transforms must be read first, and a second pass
    // would turn the camera by another 90 degrees. A post-rotation of (0, 30, 0) becomes (0, -60,
    // 0).
    post[1] -= 90.0;
    node->SetPostRotation(KZelNode::eSourcePivot, post);
    node->SetRotationActive(true);
    node->SetNodeAttribute(camera);
    return true;
}

// ---- Lights -------------------------------------------------------------------------------------------

bool KZelReaderCollada::IsAmbientLight(xmlNode* light)
{
    // ReadLight returns null for an ambient light as well as for a failure; this test tells the
    // two apart.
    return FindChildElement(FindChildElement(light, "technique_common"), "ambient") != nullptr;
}

KZelLight* KZelReaderCollada::ReadLight(xmlNode* element)
{
    const KString id = GetAttributeText(element, "id");
    const KString name = GetAttributeText(element, "name");
    xmlNode* common = FindChildElement(element, "technique_common");
    if (!common) {
        AddNotificationError(KString("No <technique_common> element found for light element ") + Quoted(id) + ".");
        return nullptr;
    }
    // Stays null while an ambient element is read, and the code below takes a null light to mean
    // that the colour belongs to the scene.
    KZelLight* light = nullptr;
    // A light made by an earlier kind element is given up for the later one.
    auto drop = [&light]() {
        if (light)
            light->Destroy();
        light = nullptr;
    };
    auto unusable = [&](xmlNode* parameter) {
        AddNotificationWarning(KString("The <") + Tag(parameter) + "> element of the light element with ID " +
                               Quoted(id) + " holds no usable number: it is not read.");
    };
    for (xmlNode* kind = common->children; kind; kind = kind->next) {
        if (kind->type != XML_ELEMENT_NODE)
            continue;
        // Only the light of the last kind element survives: a <point> followed by an <ambient>
        // ends with the point light destroyed and null returned.
        drop();
        if (IsElement(kind, "directional") || IsElement(kind, "point") || IsElement(kind, "spot")) {
            light = KZelLight::Create(mScene, "");
            if (!light)
                return nullptr;
            light->LightType.Set(IsElement(kind, "directional") ? KZelLight::eInfiniteLight
                                 : IsElement(kind, "point")     ? KZelLight::ePointLight
                                                                : KZelLight::eSpotLight);
            NameAfterElement(light, name, id);
        } else if (!IsElement(kind, "ambient")) {
            // The light of an earlier kind is already gone at this point, so returning leaves none
            // behind. A colour that an earlier <ambient> added to the scene remains.
            AddNotificationWarning(KString("Unknown light type: ") + Tag(kind));
            return nullptr;
        }
        for (xmlNode* parameter = kind->children; parameter; parameter = parameter->next) {
            if (parameter->type != XML_ELEMENT_NODE)
                continue;
            const KString target = id + "/" + GetAttributeText(parameter, "sid");
            if (IsElement(parameter, "color")) {
                // If the list is cut short, the numbers after the failing one stay 0.
                double rgb[3] = {0.0, 0.0, 0.0};
                ElementContentAccessor content(parameter);
                for (double& value : rgb)
                    if (!content.GetNext(&value))
                        break;
                // One bad number rejects the whole colour, so that the light never gets a mix of
                // read and default components.
                if (!std::isfinite(rgb[0]) || !std::isfinite(rgb[1]) || !std::isfinite(rgb[2])) {
                    unusable(parameter);
                } else if (light) {
                    light->Color.Set(Double3(rgb[0], rgb[1], rgb[2]));
                    // A channel may drive the whole colour or one part of it. For a light "lamp"
                    // with the sid "color", "lamp/color" can fill all three curves, while
                    // "lamp/color.G" goes to the Y channel, the second component.
                    ApplyPropertyAnimation(light->Color, target, nullptr);
                    ApplyPropertyAnimation(light->Color, target + ".R", "X");
                    ApplyPropertyAnimation(light->Color, target + ".G", "Y");
                    ApplyPropertyAnimation(light->Color, target + ".B", "Z");
                } else {
                    KZelGlobalSettings& settings = mScene->GetGlobalSettings();
                    KZelColor ambient = settings.GetAmbientColor();
                    // Ambient lights add up in the scene's single ambient colour: a red of 0.2 and
                    // another of 0.3 make 0.5. Reading the same element twice would therefore
                    // count it twice. The fourth component is kept as it was.
                    const KZelColor sum(ambient[0] + rgb[0], ambient[1] + rgb[1], ambient[2] + rgb[2], ambient[3]);
                    // Finite terms can still overflow in the sum; the scene then keeps its former
                    // colour.
                    if (std::isfinite(sum[0]) && std::isfinite(sum[1]) && std::isfinite(sum[2]))
                        settings.SetAmbientColor(sum);
                    else
                        unusable(parameter);
                }
            } else if (IsElement(parameter, "falloff_angle")) {
                // Under an <ambient> there is no light to take the angle, and a usable number is
                // passed over without a warning.
                const double angle = Number(parameter);
                if (!std::isfinite(angle)) {
                    unusable(parameter);
                } else if (light) {
                    light->ConeAngle.Set(angle);
                    ApplyPropertyAnimation(light->ConeAngle, target, nullptr);
                }
            } else {
                // Other attributes only cause a warning, and the light is still made from the
                // rest.
                AddNotificationWarning(KString("Unsupported light attribute <") + Tag(parameter) + "> on light " +
                                       Quoted(id));
            }
        }
    }

    // Read after the kind elements, so that the intensity reaches the light that was finally kept.
    // Without this technique the loop does not run and the light keeps its intensity.
    xmlNode* technique = FindTechnique(element, "TAMO");
    for (xmlNode* parameter = technique ? technique->children : nullptr; parameter; parameter = parameter->next) {
        if (parameter->type != XML_ELEMENT_NODE)
            continue;
        if (!IsElement(parameter, "intensity")) {
            AddNotificationWarning(KString("Unsupported light parameter (TAMO technique): <") + Tag(parameter) +
                                   "> on light element " + Quoted(id));
            continue;
        }
        // The document holds a fraction and the light a percentage: 0.75 becomes 75. Testing after
        // the product also catches a number that overflows through it.
        const double intensity = Number(parameter) * 100.0;
        if (!std::isfinite(intensity)) {
            unusable(parameter);
        } else if (light) {
            light->Intensity.Set(intensity);
            // The percent kind makes ApplyPropertyAnimation scale the keys by the same 100 as the
            // fixed value above; without it an animated light would be a hundred times too dim.
            ApplyPropertyAnimation(light->Intensity, id + "/" + GetAttributeText(parameter, "sid"), nullptr,
                                   eAnimatedPercent);
        }
    }
    return light;
}

} // namespace zelsdk_2012_0
