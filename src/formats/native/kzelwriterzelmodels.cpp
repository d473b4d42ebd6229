// The version-5 writer's "Model" sections: one per node below the root, each parent before
// its children, with the node's display flags, limits, targets, attribute and children; the
// producer cameras' blocks and the "Switcher" section share the node and camera writers.

#include "animation/kzelanimcurvenode.h"
#include "fileio/kzel.h"
#include "formats/native/kzelnativewriter.h"
#include "formats/native/kzelwriterzelimpl.h"
#include "formats/native/kzelzel5channels.h"
#include "formats/native/kzelzel5geometry.h"
#include "formats/native/kzelzel5properties.h"
#include "object/kzeldatatype.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzellight.h"
#include "scene/kzellimitsutilities.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Both aliases serve only as shorthand for the nested enumerators used below: the limit and
// rotation types through the first, the attribute kinds in the switch of WriteNodeAttribute
// through the second.
typedef KZelLimitsUtilities L;
typedef KZelNodeAttribute A;

// Writes one field that carries the flags as successive string values, in the order given. A
// skeleton root, for example, gives a single "TypeFlags" with "Null", "Skeleton", "Root", not
// three fields.
void WriteTypeFlags(KZel& zel, std::initializer_list<const char*> flags)
{
    zel.FieldWriteBegin("TypeFlags");
    for (const char* flag : flags)
        zel.FieldWriteS(flag);
    zel.FieldWriteEnd();
}

// Drops the fourth component: the field takes exactly three doubles, so they are copied into a
// plain array first. Write3Property does the same for three-component camera properties.
void Write3(KZel& zel, const char* name, const KZelVector4& v)
{
    const double values[3] = {v[0], v[1], v[2]};
    zel.FieldWrite3D(name, values);
}

// Writes a sparse block: the three "Auto" flags come first, then "Enable" for the types that are
// not automatic, then only the values that differ from the neutral one. With translation not
// automatic and enabled, a minimum X of -5 and all else zero, translation gives TAuto 0, TEnable 1
// and TXMin -5.
void WriteLimits(KZel& zel, KZelNode& node)
{
    L limits(&node.GetLimits());
    zel.FieldWriteBegin("Limits");
    zel.FieldWriteBlockBegin();
    const char* const kLetters[3] = {"T", "R", "S"};
    for (int type = 0; type < 3; ++type)
        zel.FieldWriteI((KString(kLetters[type]) + "Auto").Buffer(), limits.GetAuto(L::ELimitType(type)) ? 1 : 0);
    // An automatic type gets no "Enable" field, and the value loop below skips it too, so its
    // "Auto" flag of 1 is all that is stored for it.
    for (int type = 0; type < 3; ++type) {
        if (!limits.GetAuto(L::ELimitType(type)))
            zel.FieldWriteI((KString(kLetters[type]) + "Enable").Buffer(),
                            limits.GetEnable(L::ELimitType(type)) ? 1 : 0);
    }
    const char* const kGroups[3] = {"Default", "Min", "Max"};
    const char* const kAxes[3] = {"X", "Y", "Z"};
    for (int type = 0; type < 3; ++type) {
        if (limits.GetAuto(L::ELimitType(type)))
            continue;
        // The neutral value is the one left out of the file. It is 1 for scaling, so a scaling
        // minimum of 0 is written as SXMin 0 while one of 1 is omitted; for translation and
        // rotation it is the other way round.
        const double neutral = type == 2 ? 1.0 : 0.0;
        for (int group = 0; group < 3; ++group) {
            const L::ELimitType t = L::ELimitType(type);
            const KZelVector4 v = group == 0 ? limits.GetDefault(t) : group == 1 ? limits.GetMin(t) : limits.GetMax(t);
            // Field names are built as letter, axis, group: type 1, axis 2, group 1 gives "RZMin".
            // The order of the three name tables therefore decides both the spelling and the
            // sequence of the fields.
            for (int axis = 0; axis < 3; ++axis) {
                // A NaN differs from everything and is written.
                if (!(v[axis] == neutral))
                    zel.FieldWriteD((KString(kLetters[type]) + kAxes[axis] + kGroups[group]).Buffer(), v[axis]);
            }
        }
    }
    // Rotation has extra settings that the other two types lack. Each is written only when it
    // departs from its default: Euler for both type fields, 0 for an axis component, 1 for the
    // axis length.
    if (!limits.GetAuto(L::eLimitRotation)) {
        if (limits.GetRotationType() != L::eRotationEuler)
            zel.FieldWriteI("RType", static_cast<int>(limits.GetRotationType()));
        if (limits.GetRotationClampType() != L::eRotationClampEuler)
            zel.FieldWriteI("RClampType", static_cast<int>(limits.GetRotationClampType()));
        const KZelVector4 axis = limits.GetRotationAxis();
        // Here the axis letter sits in the middle of the name, giving "RXAxis", "RYAxis" and
        // "RZAxis". The negated comparison lets a NaN component through, as in the loop above.
        for (int i = 0; i < 3; ++i) {
            if (!(axis[i] == 0.0))
                zel.FieldWriteD((KString("R") + kAxes[i] + "Axis").Buffer(), axis[i]);
        }
        if (!(limits.GetAxisLength() == 1.0))
            zel.FieldWriteD("AxisLen", limits.GetAxisLength());
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void WriteNull(KZel& zel, KZelNull* null)
{
    zel.FieldWriteS("Type", "Null");
    WriteTypeFlags(zel, {"Null"});
    zel.FieldWriteBegin("Properties");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    zel.FieldWriteD("Size", null ? null->Size.Get() : 100.0);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

/// Whether a property of the object of that data type is animated by a curve.
bool IsPropertyTypeAnimated(KZelObject& object, const KZelDataType& type)
{
    // Walks the object's properties and stops at the first match that has a curve. A property of
    // the right type without one does not end the search, since a later property may share the
    // type.
    for (KZelProperty p = object.GetFirstProperty(); p.IsValid(); p = object.GetNextProperty(p)) {
        // Types are compared by name, so two distinct type objects with the same name count as
        // equal.
        if (std::strcmp(p.GetPropertyDataType().GetName(), type.GetName()) != 0)
            continue;
        // Only the first connected curve node is examined; further ones on the same property have
        // no influence on the answer.
        KZelAnimCurveNode* curves = static_cast<KZelAnimCurveNode*>(p.GetSrcObject(KZelAnimCurveNode::ClassId, 0));
        if (!curves)
            continue;
        // A curve node alone does not count as animation: at least one of its channels must hold a
        // curve.
        for (unsigned int c = 0; c < curves->GetChannelsCount(); ++c) {
            if (curves->GetCurveCount(c) > 0)
                return true;
        }
    }
    return false;
}

// The marker supplies the look and the default reaches, while the node is needed for the animation
// test, because the reach properties are looked up on the node and not on the attribute.
void WriteMarker(KZel& zel, KZelNode& node, KZelMarker& marker)
{
    static const char* const kTypes[] = {"Marker", "OpticalMarker", "FKEffector", "IKEffector"};
    const int type = static_cast<int>(marker.GetType());
    // A type outside the table writes no "Type" field at all, though the flags and properties
    // below still follow. The table is indexed by the enumerator's value, so its order must match
    // the enumeration.
    if (type >= 0 && type <= 3)
        zel.FieldWriteS("Type", kTypes[type]);
    WriteTypeFlags(zel, {"Marker"});
    const zelVectorTemplate3<double> colour = marker.Color.Get();
    zel.FieldWriteBegin("Properties");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    zel.FieldWriteI("Look", static_cast<int>(marker.Look.Get()));
    zel.FieldWriteD("Size", marker.Size.Get());
    const double rgb[3] = {colour[0], colour[1], colour[2]};
    zel.FieldWrite3D("Color", rgb);
    zel.FieldWriteI("ShowLabel", marker.ShowLabel.Get() ? 1 : 0);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    // The default reach is written only while the node has no curve on a property of that data
    // type. Translation and rotation are tested separately, so one may be written and the other
    // left out.
    if (marker.GetType() == KZelMarker::eMarkerIKEffector) {
        if (!IsPropertyTypeAnimated(node, DTIKReachTranslation))
            zel.FieldWriteD("IKReachTranslation", marker.GetDefaultIKReachTranslation());
        if (!IsPropertyTypeAnimated(node, DTIKReachRotation))
            zel.FieldWriteD("IKReachRotation", marker.GetDefaultIKReachRotation());
    }
    // The colour is stored a second time as a channel tree: an outer "Color" channel holding X, Y
    // and Z channels, each with its component as "Default". Both copies come from the same rgb
    // array, so they agree.
    zel.FieldWriteBegin("Channel");
    zel.FieldWriteS("Color");
    zel.FieldWriteBlockBegin();
    const char* const kAxes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        zel.FieldWriteBegin("Channel");
        zel.FieldWriteS(kAxes[i]);
        zel.FieldWriteBlockBegin();
        zel.FieldWriteD("Default", rgb[i]);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// Returns false for an unknown skeleton type before anything is written, so no half-finished field
// or open block is left in the engine.
bool WriteSkeleton(KZel& zel, KZelSkeleton& skeleton)
{
    const KZelSkeleton::ESkeletonType type = skeleton.GetSkeletonType();
    // An effector shares the root's form: it is stored as "Root" with the root's flags, and
    // nothing written here tells the two apart.
    const bool root = type == KZelSkeleton::eSkeletonRoot || type == KZelSkeleton::eSkeletonEffector;
    if (!root && type != KZelSkeleton::eSkeletonLimb && type != KZelSkeleton::eSkeletonLimbNode)
        return false;
    if (root) {
        zel.FieldWriteS("Type", "Root");
        WriteTypeFlags(zel, {"Null", "Skeleton", "Root"});
    } else {
        zel.FieldWriteS("Type", type == KZelSkeleton::eSkeletonLimb ? "Limb" : "LimbNode");
        WriteTypeFlags(zel, {"Skeleton"});
        // The length belongs to the "Limb" kind alone; a "LimbNode" is written without it.
        if (type == KZelSkeleton::eSkeletonLimb)
            zel.FieldWriteD("LimbLength", skeleton.LimbLength.Get());
    }
    zel.FieldWriteBegin("Properties");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    zel.FieldWriteD("Size", skeleton.Size.Get());
    // Roots and effectors carry only a size; the colour is the limb node colour and is stored for
    // limbs and limb nodes.
    if (!root) {
        const KZelColor colour = skeleton.GetLimbNodeColor();
        const double rgb[3] = {colour[0], colour[1], colour[2]};
        zel.FieldWrite3D("Color", rgb);
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

// Unlike the null, marker and skeleton writers, this one opens no "Properties" block; its fields
// go straight into the block the caller has open.
void WriteLight(KZel& zel, KZelLight& light)
{
    zel.FieldWriteS("Type", "Light");
    WriteTypeFlags(zel, {"Light"});
    zel.FieldWriteI("GeometryVersion", 123);
    zel.FieldWriteI("LightTypeVersion", 202);
    zel.FieldWriteI("LightType", static_cast<int>(light.LightType.Get()));
    zel.FieldWriteI("CastLight", light.CastLight.Get() ? 1 : 0);
    const zelVectorTemplate3<double> colour = light.Color.Get();
    const double rgb[3] = {colour[0], colour[1], colour[2]};
    zel.FieldWrite3D("Color", rgb);
    zel.FieldWriteD("Intensity", light.Intensity.Get());
    zel.FieldWriteD("ConeAngle", light.ConeAngle.Get());
    zel.FieldWriteD("Fog", light.Fog.Get());
}

// Indexed by the value of GetFormat, so the order must follow that enumeration. There are 11
// entries, a number the range check in WriteCamera repeats as a literal; a new name needs both
// changed.
const char* const kCameraFormatNames[] = {"Custom", "D1 NTSC", "NTSC",    "PAL",     "D1 PAL",     "HD",
                                          "640x480", "320x200", "320x240", "128x128", "Full Screen"};
// Indexed by the value of GetApertureFormat, with 12 entries matched by the literal bound in
// WriteCamera. Entry 0, "Custom", also stands in for values out of range.
const char* const kApertureFormatNames[] = {"Custom",           "16mm Theatrical",    "Super 16mm",
                                            "35mm Academy",     "35mm TV Projection", "35mm Full Aperture",
                                            "35mm 1.85 Projection", "35mm Anamorphic", "70mm Projection",
                                            "VistaVision",      "Dynavision",         "Imax"};

void Write3Property(KZel& zel, const char* name, const KZelTypedProperty<zelVectorTemplate3<double>>& property)
{
    const zelVectorTemplate3<double> v = property.Get();
    const double values[3] = {v[0], v[1], v[2]};
    zel.FieldWrite3D(name, values);
}

// Packs four flags into one integer from 0 to 15: fit image 1, centre 2, keep ratio 4, crop 8. Fit
// image with keep ratio, for instance, gives 5.
int GetCameraDisplayMode(const KZelCamera& camera)
{
    return (camera.FitImage.Get() ? 1 : 0) + (camera.Center.Get() ? 2 : 0) + (camera.KeepRatio.Get() ? 4 : 0) +
           (camera.Crop.Get() ? 8 : 0);
}

// Shared by camera nodes and producer cameras. omitType drops only the leading "Type" string; the
// integer "Type" further down, which holds the projection type, is written in both cases.
void WriteCamera(KZel& zel, KZelCamera& camera, bool omitType)
{
    if (!omitType)
        zel.FieldWriteS("Type", "Camera");
    WriteTypeFlags(zel, {"Camera"});
    zel.FieldWriteI("Version", 220);
    // The name comes from the first node that carries the camera; without one an empty string is
    // written, so the field itself is present either way.
    KZelNode* node = camera.GetNode(0);
    zel.FieldWriteS("Name", node ? node->GetNameWithNameSpacePrefix() : KString());
    Write3Property(zel, "Position", camera.Position);
    Write3Property(zel, "Up", camera.UpVector);
    Write3Property(zel, "LookAt", camera.InterestPosition);
    zel.FieldWriteD("Roll", camera.Roll.Get());
    zel.FieldWriteD("TurnTable", camera.TurnTable.Get());
    // Second use of the field name "Type" in the same block, now with a number. The two are told
    // apart by position and value kind, so their order matters.
    zel.FieldWriteI("Type", static_cast<int>(camera.ProjectionType.Get()));
    const int format = static_cast<int>(camera.GetFormat());
    // An index outside 0 to 10 falls back to entry 0, so format 10 gives "Full Screen" and both 11
    // and -1 give "Custom".
    zel.FieldWriteS("FormatName", kCameraFormatNames[format >= 0 && format < 11 ? format : 0]);
    zel.FieldWriteI("AspectType", static_cast<int>(camera.AspectRatioMode.Get()));
    zel.FieldWriteD("AspectW", camera.AspectWidth.Get());
    zel.FieldWriteD("AspectH", camera.AspectHeight.Get());
    zel.FieldWriteD("PixelRatio", camera.GetPixelRatio());
    zel.FieldWriteD("NearPlane", camera.NearPlane.Get());
    zel.FieldWriteD("FarPlane", camera.FarPlane.Get());
    zel.FieldWriteI("CameraLock", camera.LockMode.Get() ? 1 : 0);
    const int aperture = static_cast<int>(camera.GetApertureFormat());
    zel.FieldWriteS("ApertureFormat", kApertureFormatNames[aperture >= 0 && aperture < 12 ? aperture : 0]);
    zel.FieldWriteI("ApertureMode", static_cast<int>(camera.GetApertureMode()));
    // One field with two values, width before height. This is the film aperture size; the separate
    // "Aperture" field below holds the field of view.
    zel.FieldWriteBegin("CameraAperture");
    zel.FieldWriteD(camera.GetApertureWidth());
    zel.FieldWriteD(camera.GetApertureHeight());
    zel.FieldWriteEnd();
    zel.FieldWriteD("SqueezeRatio", camera.GetSqueezeRatio());
    zel.FieldWriteD("FocalLength", camera.FocalLength.Get());
    zel.FieldWriteD("Aperture", camera.FieldOfView.Get());
    zel.FieldWriteD("FieldOfViewXProperty", camera.FieldOfViewX.Get());
    zel.FieldWriteD("FieldOfViewYProperty", camera.FieldOfViewY.Get());
    zel.FieldWriteD("OpticalCenterXProperty", camera.OpticalCenterX.Get());
    zel.FieldWriteD("OpticalCenterYProperty", camera.OpticalCenterY.Get());
    // The field is left out when there is no background media, whether the name is null or empty.
    const char* media = camera.GetBackgroundMediaName();
    if (media && *media)
        zel.FieldWriteS("Media", media);
    zel.FieldWriteI("ViewFrustumPlane", static_cast<int>(camera.ViewFrustumBackPlaneMode.Get()));
    zel.FieldWriteI("ForegroundTransparent", camera.ShowFrontplate.Get() ? 1 : 0);
    zel.FieldWriteD("BackgroundTreshold", camera.BackgroundAlphaTreshold.Get());
    zel.FieldWriteI("DisplayMode", GetCameraDisplayMode(camera));
    zel.FieldWriteD("ViewFrustumPlaneDistance", camera.BackPlaneDistance.Get());
    zel.FieldWriteI("ViewFrustumPlaneDistanceMode", static_cast<int>(camera.BackPlaneDistanceMode.Get()));
    zel.FieldWriteI("ViewLookAt", camera.ViewCameraToLookAt.Get() ? 1 : 0);
    zel.FieldWriteI("ViewFrustum", camera.ViewFrustumNearFarPlane.Get() ? 1 : 0);
    zel.FieldWriteI("ShowGrid", camera.ShowGrid.Get() ? 1 : 0);
    zel.FieldWriteI("ShowAzimut", camera.ShowAzimut.Get() ? 1 : 0);
    zel.FieldWriteI("ShowName", camera.ShowName.Get() ? 1 : 0);
    zel.FieldWriteI("ShowInfoOnMoving", camera.ShowInfoOnMoving.Get() ? 1 : 0);
    zel.FieldWriteI("ShowTimeCode", camera.ShowTimeCode.Get() ? 1 : 0);
    zel.FieldWriteI("DisplaySafeArea", camera.DisplaySafeArea.Get() ? 1 : 0);
    zel.FieldWriteI("SafeAreaStyle", static_cast<int>(camera.SafeAreaDisplayStyle.Get()));
    zel.FieldWriteI("DisplaySafeAreaOnRender", camera.DisplaySafeAreaOnRender.Get() ? 1 : 0);
    zel.FieldWriteI("ShowAudio", camera.ShowAudio.Get() ? 1 : 0);
    Write3Property(zel, "BackGroundColor", camera.BackgroundColor);
    Write3Property(zel, "AudioColor", camera.AudioColor);
    zel.FieldWriteI("UseFrameColor", camera.UseFrameColor.Get() ? 1 : 0);
    Write3Property(zel, "FrameColor", camera.FrameColor);

    // The lens settings form a block of their own. "DepthOfField", "Antialiasing" and
    // "OverSampling" each hold several unnamed values, which have meaning only by position, so
    // none may be reordered or skipped.
    zel.FieldWriteBegin("CameraAndLens");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteBegin("DepthOfField");
    zel.FieldWriteI(camera.UseDepthOfField.Get() ? 1 : 0);
    zel.FieldWriteI(static_cast<int>(camera.FocusSource.Get()));
    zel.FieldWriteD(camera.FocusAngle.Get());
    zel.FieldWriteD(camera.FocusDistance.Get());
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("Antialiasing");
    zel.FieldWriteI(camera.UseAntialiasing.Get() ? 1 : 0);
    zel.FieldWriteI(static_cast<int>(camera.AntialiasingMethod.Get()));
    zel.FieldWriteD(camera.AntialiasingIntensity.Get());
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("OverSampling");
    zel.FieldWriteI(camera.FrameSamplingCount.Get());
    zel.FieldWriteI(static_cast<int>(camera.FrameSamplingType.Get()));
    zel.FieldWriteI(camera.UseAccumulationBuffer.Get() ? 1 : 0);
    zel.FieldWriteEnd();
    // Readers take 0 as "real time on", so the flag is stored inverted to survive a round trip.
    zel.FieldWriteI("UseOverSamplingTime", camera.UseRealTimeDOFAndAA.Get() ? 0 : 1);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// The name is a fixed text and not that of the node. The camera choice is stored as an index,
// taken from the switcher's default camera index.
void WriteCameraSwitcher(KZel& zel, KZelCameraSwitcher& switcher)
{
    zel.FieldWriteS("AnimationMode", "Global");
    zel.FieldWriteI("Version", 100);
    zel.FieldWriteS("Name", "Camera Switcher");
    zel.FieldWriteI("CameraId", switcher.GetDefaultCameraIndex());
    zel.FieldWriteI("CameraName", 100);
}

// Picks the writer by attribute kind. The "Model" option is consulted only in the default branch,
// so nulls, markers, skeletons, cameras and lights are written in full even with the option off.
void WriteNodeAttribute(KZelWriterZelImpl& writer, KZelNode& node)
{
    KZel& zel = *writer.mZel;
    const bool models = writer.BoolOption("Model", true);
    KZelNodeAttribute* attribute = node.GetNodeAttribute();
    // -1 stands for a node without an attribute, which lets that case sit in the same switch; it
    // is then written as a null of default size.
    const int type = attribute ? static_cast<int>(attribute->GetAttributeType()) : -1;
    switch (type) {
    case -1:
        WriteNull(zel, nullptr);
        break;
    case A::eAttributeNull:
        WriteNull(zel, node.GetNull());
        break;
    case A::eAttributeMarker:
        WriteMarker(zel, node, *node.GetMarker());
        break;
    case A::eAttributeSkeleton:
        WriteSkeleton(zel, *node.GetSkeleton());
        break;
    // An optical reference reuses the marker's flag, so the "Type" string is what separates it
    // from a real marker; it has no further fields.
    case A::eAttributeOpticalReference:
        zel.FieldWriteS("Type", "Optical");
        WriteTypeFlags(zel, {"Marker"});
        break;
    case A::eAttributeCamera:
        WriteCamera(zel, *static_cast<KZelCamera*>(attribute), false);
        break;
    case A::eAttributeLight:
        WriteLight(zel, *static_cast<KZelLight*>(attribute));
        break;
    case A::eAttributeCameraSwitcher:
        // No "Type": the kind is only known by the "Switcher" section.
        WriteCameraSwitcher(zel, *static_cast<KZelCameraSwitcher*>(attribute));
        break;
    default:
        // Meshes, NURBS and patches are written by the geometry writers; with "Model" off
        // every other kind is stood in for by a null.
        if (!models)
            WriteNull(zel, nullptr);
        else
            KZel5Geometry::WriteGeometry(writer, *attribute);
        break;
    }
}

// Writes exceptions only: a visible node gets no "Hidden" field, and a shading mode outside 1 to 5
// gets no "Shading" field. Mode 3 picks the third letter, "Y".
void WriteShowAndShading(KZel& zel, KZelNode& node)
{
    if (!node.GetVisibility())
        zel.FieldWriteS("Hidden", "True");
    const int shading = static_cast<int>(node.GetShadingMode());
    if (shading >= 1 && shading <= 5)
        zel.FieldWriteCH("Shading", "WFYTU"[shading - 1]);
}

// Always writes the field; a mode other than the two named ones becomes "CullingOff".
void WriteCulling(KZel& zel, KZelNode& node)
{
    zel.FieldWriteS("Culling", node.GetCullingMode() == KZelNode::eCullingOnCCW  ? "CullingOnCCW"
                               : node.GetCullingMode() == KZelNode::eCullingOnCW ? "CullingOnCW"
                                                                                 : "CullingOff");
}

// Links to other nodes are stored by name, including the namespace prefix. The two rotation
// vectors are written only when there is a target and they differ from a default-constructed
// vector, whereas the up node is independent of the target.
void WriteTargets(KZel& zel, KZelNode& node)
{
    if (KZelNode* target = node.GetTarget()) {
        zel.FieldWriteS("LookAtModel", target->GetNameWithNameSpacePrefix());
        if (!(node.GetPostTargetRotation() == KZelVector4()))
            Write3(zel, "PostTargetRotation", node.GetPostTargetRotation());
        if (!(node.GetTargetUpVector() == KZelVector4()))
            Write3(zel, "UpTargetRotation", node.GetTargetUpVector());
    }
    if (KZelNode* up = node.GetTargetUp())
        zel.FieldWriteS("UpVectorModel", up->GetNameWithNameSpacePrefix());
}

// Writes the contents of a block and leaves opening and closing it to the caller, because the
// "Model" and "Switcher" sections both use it. The writer's engine pointer must be set beforehand,
// as it is dereferenced at once.
void WriteNode(KZelWriterZelImpl& writer, KZelNode& node)
{
    KZel& zel = *writer.mZel;
    zel.FieldWriteI("Version", 194);
    zel.FieldWriteI("MultiLayer", node.GetMultiLayer() ? 1 : 0);
    zel.FieldWriteI("MultiTake", static_cast<int>(node.GetMultiTakeMode()));
    WriteShowAndShading(zel, node);
    WriteCulling(zel, node);
    WriteLimits(zel, node);
    WriteTargets(zel, node);
    KZel5WriteAnimatedPropertyLists(zel, node);
    WriteNodeAttribute(writer, node);
    if (!zel.IsBeforeVersion6()) {
        // The local needs its name: it lives to the end of this block and so spans the property
        // block call, while an unnamed temporary would be gone before that call began.
        const KZelNodePropertiesFromPivots filed(node);
        KZel5WritePropertyBlock(zel, node);
    }
}

// A producer camera's block after "MultiTake"; the frame writes the block around it.
bool WriteProducerCamera(KZelWriterZelImpl& writer, KZelNode& node)
{
    // The order differs from WriteNode: limits precede culling, the property block precedes the
    // animated lists, and the camera fields come last. Version, "MultiLayer" and "MultiTake" are
    // not written here.
    KZel& zel = *writer.mZel;
    WriteShowAndShading(zel, node);
    WriteLimits(zel, node);
    WriteCulling(zel, node);
    WriteTargets(zel, node);
    if (!zel.IsBeforeVersion6()) {
        const KZelNodePropertiesFromPivots filed(node);
        KZel5WritePropertyBlock(zel, node);
    }
    KZel5WriteAnimatedPropertyLists(zel, node);
    // A node without a camera still gets the shared fields above and the step still returns true.
    if (KZelCamera* camera = node.GetCamera())
        WriteCamera(zel, *camera, true);
    return true;
}

// Wraps WriteNode in a named section and adds the channels and child names inside the same block.
// It does not descend: the children get sections of their own from the loop in WriteModels.
void WriteModel(KZelWriterZelImpl& writer, KZelNode& node)
{
    KZel& zel = *writer.mZel;
    zel.FieldWriteBegin("Model");
    zel.FieldWriteS(node.GetNameWithNameSpacePrefix());
    zel.FieldWriteBlockBegin();
    WriteNode(writer, node);
    KZel5WriteModelChannels(zel, node);
    // Only names are listed, in child order, and a leaf has no "Children" field at all.
    if (node.GetChildCount() > 0) {
        zel.FieldWriteBegin("Children");
        for (int i = 0; i < node.GetChildCount(); ++i)
            zel.FieldWriteS(node.GetChild(i)->GetNameWithNameSpacePrefix());
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

bool WriteModels(KZelWriterZelImpl& writer, KZelScene& scene)
{
    // Runs ahead of the first section, and ahead of the root test, so the survey is made even for
    // a scene without a root node.
    KZel5Shading::SurveyAnimatedChannels(writer, scene);
    KZelNode* root = scene.GetRootNode();
    if (!root)
        return true;
    // Depth first, each parent before its children; a stack of its own, so no hierarchy is
    // too deep for it.
    std::vector<KZelNode*> pending;
    // Children are pushed last to first because the stack hands them back in reverse. With
    // children A and B, and A1 below A, the sections come out as A, A1, B. The root itself is
    // never pushed and so gets no section.
    for (int i = root->GetChildCount() - 1; i >= 0; --i)
        pending.push_back(root->GetChild(i));
    while (!pending.empty()) {
        KZelNode* node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        WriteModel(writer, *node);
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
    return true;
}

// The scene's switcher with the names of the document's cameras; nothing without cameras.
bool WriteSwitcherSection(KZelWriterZelImpl& writer, KZelScene& scene)
{
    KZel& zel = *writer.mZel;
    // Counts the cameras connected to the scene; with none, the whole section is left out and the
    // step still succeeds.
    const int count = scene.GetSrcObjectCount(KZelCamera::ClassId);
    if (count == 0)
        return true;
    zel.FieldWriteBegin("Switcher");
    zel.FieldWriteBlockBegin();
    KZelCameraSwitcher* switcher = scene.GlobalCameraSettings().GetCameraSwitcher();
    // Without a switcher, or with one that has no node, the node fields are skipped but the list
    // of camera names is still written.
    if (KZelNode* node = switcher ? switcher->GetNode(0) : nullptr)
        WriteNode(writer, *node);
    zel.FieldWriteBegin("CameraIndexName");
    // A camera's place in the list is its index among the scene's cameras. A missing one is
    // written as an empty string, which keeps the names after it at their own positions.
    for (int i = 0; i < count; ++i) {
        KZelObject* camera = scene.GetSrcObject(KZelCamera::ClassId, i);
        zel.FieldWriteS(camera ? camera->GetNameWithNameSpacePrefix() : KString());
    }
    zel.FieldWriteEnd();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

} // namespace

// The step functions have internal linkage, so these accessors are how code outside this file
// reaches them; a function's address remains valid for the whole run.
KZel5WriteStep KZel5WriteSections::Models() { return &WriteModels; }
KZel5WriteStep KZel5WriteSections::Switcher() { return &WriteSwitcherSection; }
KZel5CameraWriter KZel5WriteSections::ProducerCamera() { return &WriteProducerCamera; }

} // namespace zelsdk_2012_0
