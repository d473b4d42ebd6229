// The version-5 reader's model blocks: display flags, limits, pivots, targets, children, the
// attribute chosen by "Type" (nulls, markers, skeletons, lights, cameras, switchers, optical
// references), the channel defaults, the producer cameras' blocks, the "Switcher" section,
// the "Connections" of the version-6 layout, the clusters' links and the switcher's camera
// indices.

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "fileio/kzel.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelzel5channels.h"
#include "formats/native/kzelzel5geometry.h"
#include "formats/native/kzelzel5properties.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzeldeformer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelskin.h"
#include "object/kzeldatatype.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzellight.h"
#include "scene/kzellimitsutilities.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelopticalreference.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Short name for the limits class, used by ReadLimits for its enums and for the view it takes on a
// node's limits.
typedef KZelLimitsUtilities L;

// Compares two strings with ASCII letter case ignored. Setting bit 0x20 folds 'T' (0x54) and 't'
// (0x74) to the same code. ReadNode uses it so that "TRUE" and "true" both hide a model.
bool EqualsNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if ((*a | 0x20) != (*b | 0x20) || ((*a | 0x20) < 'a' || (*a | 0x20) > 'z') != ((*b | 0x20) < 'a' || (*b | 0x20) > 'z'))
            return false;
    }
    // The loop stops at the end of the shorter string, so the strings match only if both ended
    // there: "Tru" against "True" leaves '\0' against 'e' and fails.
    return *a == *b;
}

// Reads a three-number field by name. The first three components of fallback are the defaults
// handed to the engine; its fourth component is not used, and the result gets whatever fourth
// component the three-argument constructor gives.
KZelVector4 Read3(KZel& zel, const char* name, const KZelVector4& fallback)
{
    double values[3];
    const double defaults[3] = {fallback[0], fallback[1], fallback[2]};
    zel.FieldRead3D(name, values, defaults);
    return KZelVector4(values[0], values[1], values[2]);
}

// Set takes an untyped address plus a type tag, so the tag must describe the variable exactly: the
// argument is a double, and eZelTypeDouble says so.
void SetDouble(KZelProperty& property, double value) { property.Set(&value, eZelTypeDouble); }

// Builds each field name from a letter and a suffix, such as "TAuto", "REnable" or "SXDefault",
// and writes through a limits object that works on the node's own limits. A model without a
// "Limits" field keeps the limits it has.
void ReadLimits(KZel& zel, KZelNode& node)
{
    if (!zel.FieldReadBegin("Limits"))
        return;
    if (zel.FieldReadBlockBegin()) {
        L limits(&node.GetLimits());
        const char* const kLetters[3] = {"T", "R", "S"};
        // The loop index is cast straight to ELimitType, so the letters T, R, S must stay in the
        // order of that enum's values.
        for (int type = 0; type < 3; ++type) {
            const L::ELimitType t = static_cast<L::ELimitType>(type);
            const KString prefix(kLetters[type]);
            limits.SetAuto(t, zel.FieldReadI((prefix + "Auto").Buffer(), 1) != 0);
            limits.SetEnable(t, zel.FieldReadI((prefix + "Enable").Buffer(), 0) != 0);
            // The neutral default is 1 for scaling and 0 for translation and rotation: a missing
            // "SXDefault" means scale 1, a missing "TXDefault" means no offset.
            const double neutral = type == 2 ? 1.0 : 0.0;
            const KZelVector4 value(zel.FieldReadD((prefix + "XDefault").Buffer(), neutral),
                                    zel.FieldReadD((prefix + "YDefault").Buffer(), neutral),
                                    zel.FieldReadD((prefix + "ZDefault").Buffer(), neutral));
            limits.SetDefault(t, value);
            // For scaling, the stored default also becomes the upper limit; translation and
            // rotation leave their maximum alone here.
            if (type == 2)
                limits.SetMax(t, value);
        }
        const int rotationType = zel.FieldReadI("RType", 1);
        // Only a stored 0 selects spheric rotation. A missing "RType" reads as 1 and any other
        // number is treated the same way, giving Euler.
        limits.SetRotationType(rotationType == 0 ? L::eRotationSpheric : L::eRotationEuler);
        // The value is read and dropped; nothing is stored on the node for it.
        zel.FieldReadI("RClampType", 0);
        limits.SetRotationAxis(KZelVector4(zel.FieldReadD("RXAxis", 0.0), zel.FieldReadD("RYAxis", 0.0),
                                           zel.FieldReadD("RZAxis", 0.0)));
        limits.SetAxisLength(zel.FieldReadD("AxisLen", 1.0));
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

// Reads one pivot set. Each item is applied only when its field is present, so an absent one
// leaves the node's current value in that set instead of zeroing it.
void ReadPivotSet(KZel& zel, KZelNode& node, const char* name, KZelNode::EPivotSet set)
{
    if (!zel.FieldReadBegin(name))
        return;
    if (zel.FieldReadBlockBegin()) {
        // The presence test comes first because a missing field must leave the state untouched,
        // whereas reading it with the default 0 would switch the pivot to inactive.
        if (zel.FieldGetInstanceCount("PivotEnabled") > 0)
            node.SetPivotState(set, zel.FieldReadI("PivotEnabled", 0) != 0 ? KZelNode::ePivotActive
                                                                           : KZelNode::ePivotInactive);
        // Runs apply with the field's vector, but only if the field exists. The generic parameter
        // lets each line below pass its own setter while sharing this test.
        auto vector = [&zel](const char* field, auto apply) {
            if (zel.FieldGetInstanceCount(field) > 0)
                apply(Read3(zel, field, KZelVector4()));
        };
        // The file's name and the node's differ here: what is stored as "TranslationOffset"
        // becomes the rotation offset of the set. The other four fields carry the same name on
        // both sides.
        vector("TranslationOffset", [&](const KZelVector4& v) { node.SetRotationOffset(set, v); });
        vector("RotationPivot", [&](const KZelVector4& v) { node.SetRotationPivot(set, v); });
        vector("PreRotation", [&](const KZelVector4& v) { node.SetPreRotation(set, v); });
        vector("PostRotation", [&](const KZelVector4& v) { node.SetPostRotation(set, v); });
        vector("ScalingPivot", [&](const KZelVector4& v) { node.SetScalingPivot(set, v); });
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

// Reads the two pivot sets of a before-version-6 model: "Package" fills the source set and "File"
// the destination set. ReadNode calls it only when the "Pivot" option is on; the newer layout gets
// its pivots from properties.
void ReadPivots(KZel& zel, KZelNode& node)
{
    if (!zel.FieldReadBegin("Pivots"))
        return;
    if (zel.FieldReadBlockBegin()) {
        zel.FieldReadI("Version", 0);
        ReadPivotSet(zel, node, "Package", KZelNode::eSourcePivot);
        ReadPivotSet(zel, node, "File", KZelNode::eDestinationPivot);
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

/// Opens the model's "Properties" block; false (nothing open) when there is none.
bool OpenProperties(KZel& zel)
{
    if (!zel.FieldReadBegin("Properties", 0))
        return false;
    if (zel.FieldReadBlockBegin())
        return true;
    // The field was entered but holds no block, so it is closed again here. A caller that gets
    // false must not call CloseProperties, and one that gets true must call it exactly once.
    zel.FieldReadEnd();
    return false;
}

// Undoes OpenProperties in reverse order, the block first and then the field around it. Afterwards
// reads by name work on the model's block again, which ReadMarker relies on for its reach fields.
void CloseProperties(KZel& zel)
{
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
}

// Leaves the property at its present value when the block has no "Size"; the 0.0 is therefore not
// a default for a missing size.
void ReadSizeInto(KZel& zel, KZelProperty& size)
{
    if (zel.FieldGetInstanceCount("Size") > 0)
        SetDouble(size, zel.FieldReadD("Size", 0.0));
}

void ReadNull(KZel& zel, KZelNull& null)
{
    if (!OpenProperties(zel))
        return;
    ReadSizeInto(zel, null.Size);
    CloseProperties(zel);
}

/// The "Color" channel's component defaults, for markers stored without "Properties".
void ReadChannelColor(KZel& zel, double rgb[3])
{
    // The model's "Channel" records are visited one after another: each FieldReadBegin goes on to
    // the next record, which is why the loop passes no index and the position is reset at the end.
    const int count = zel.FieldGetInstanceCount("Channel");
    for (int i = 0; i < count; ++i) {
        if (!zel.FieldReadBegin("Channel"))
            continue;
        // The name must be read before the block is opened, and the block is opened only for
        // "Color". Either way out of this test leaves just the field open, so one FieldReadEnd is
        // enough.
        if (KZelObject::StripPrefix(zel.FieldReadS()) != "Color" || !zel.FieldReadBlockBegin()) {
            zel.FieldReadEnd();
            continue;
        }
        const int inner = zel.FieldGetInstanceCount("Channel");
        for (int k = 0; k < inner; ++k) {
            if (!zel.FieldReadBegin("Channel"))
                continue;
            const KString axis = KZelObject::StripPrefix(zel.FieldReadS());
            // The nested channels X, Y and Z map to components 0, 1 and 2, that is red, green and
            // blue. Another name gives -1 and is skipped without opening its block.
            const int component = axis == "X" ? 0 : axis == "Y" ? 1 : axis == "Z" ? 2 : -1;
            if (component >= 0 && zel.FieldReadBlockBegin()) {
                // The present component serves as the default, so a channel without "Default"
                // keeps the colour the caller passed in.
                rgb[component] = zel.FieldReadD("Default", rgb[component]);
                zel.FieldReadBlockEnd();
            }
            zel.FieldReadEnd();
        }
        zel.FieldReadBlockEnd();
        zel.FieldReadEnd();
        // Only the first "Color" channel counts; later records with that name are not looked at.
        break;
    }
    zel.FieldReadResetPosition();
}

// Adds an animatable property to the marker unless one of that name exists already, in which case
// the existing one stays as it is.
void AddReachProperty(KZelMarker& marker, const KZelDataType& type, const char* name)
{
    if (marker.FindProperty(name, true).IsValid())
        return;
    KZelProperty property = KZelProperty::Create(&marker, type, name, "");
    if (property.IsValid())
        property.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
}

// Fills a marker from its "Properties" block, or takes only its colour from the channels if there
// is no such block. The marker's current values serve as defaults. Its type must be set before the
// call, because the reach fields at the end depend on it.
void ReadMarker(KZel& zel, KZelMarker& marker)
{
    const zelVectorTemplate3<double> current = marker.Color.Get();
    double rgb[3] = {current[0], current[1], current[2]};
    if (OpenProperties(zel)) {
        const int look = zel.FieldReadI("Look", static_cast<int>(marker.Look.Get()));
        marker.Look.Set(static_cast<KZelMarker::ELook>(look));
        SetDouble(marker.Size, zel.FieldReadD("Size", marker.Size.Get()));
        if (zel.FieldGetInstanceCount("Color") > 0) {
            // rgb receives the result, so its old contents are copied first and passed as separate
            // defaults.
            const double defaults[3] = {rgb[0], rgb[1], rgb[2]};
            zel.FieldRead3D("Color", rgb, defaults);
        }
        if (zel.FieldGetInstanceCount("IKPivot") > 0) {
            const zelVectorTemplate3<double> pivot = marker.IKPivot.Get();
            double values[3];
            const double defaults[3] = {pivot[0], pivot[1], pivot[2]};
            zel.FieldRead3D("IKPivot", values, defaults);
            marker.IKPivot.Set(zelVectorTemplate3<double>(values[0], values[1], values[2]));
        }
        marker.ShowLabel.Set(zel.FieldReadI("ShowLabel", marker.ShowLabel.Get() ? 1 : 0) != 0);
        CloseProperties(zel);
    } else {
        ReadChannelColor(zel, rgb);
    }
    marker.Color.Set(zelVectorTemplate3<double>(rgb[0], rgb[1], rgb[2]));
    // The reach values lie in the model's block, outside "Properties", so they are read after that
    // block is closed. The defaults are stored on the marker first, then the two properties are
    // added if missing.
    if (marker.GetType() == KZelMarker::eMarkerIKEffector) {
        marker.SetDefaultIKReachTranslation(zel.FieldReadD("IKReachTranslation", 0.0));
        marker.SetDefaultIKReachRotation(zel.FieldReadD("IKReachRotation", 0.0));
        AddReachProperty(marker, DTIKReachTranslation, "IK Reach Translation");
        AddReachProperty(marker, DTIKReachRotation, "IK Reach Rotation");
    }
}

// What is read depends on the skeleton type, which the caller sets beforehand: an effector reads
// nothing, only a limb reads "LimbLength", and a root reads its size but no colour. Missing fields
// leave the skeleton's values alone.
void SkeletonFieldsOf(KZel& zel, KZelSkeleton& skeleton)
{
    const KZelSkeleton::ESkeletonType type = skeleton.GetSkeletonType();
    if (type == KZelSkeleton::eSkeletonEffector)
        return;
    // "LimbLength" stands directly in the model's block, so it is read before "Properties" is
    // entered.
    if (type == KZelSkeleton::eSkeletonLimb && zel.FieldGetInstanceCount("LimbLength") > 0)
        SetDouble(skeleton.LimbLength, zel.FieldReadD("LimbLength", 0.0));
    if (OpenProperties(zel)) {
        ReadSizeInto(zel, skeleton.Size);
        if (type != KZelSkeleton::eSkeletonRoot && zel.FieldGetInstanceCount("Color") > 0) {
            double rgb[3];
            const KZelColor current = skeleton.GetLimbNodeColor();
            const double defaults[3] = {current[0], current[1], current[2]};
            zel.FieldRead3D("Color", rgb, defaults);
            skeleton.SetLimbNodeColor(KZelColor(rgb[0], rgb[1], rgb[2]));
        }
        CloseProperties(zel);
    } else if (type == KZelSkeleton::eSkeletonLimbNode && zel.FieldGetInstanceCount("Size") > 0) {
        // Old files held a limb node's size in hundredths.
        SetDouble(skeleton.Size, zel.FieldReadD("Size", 0.0) * 100.0);
    }
}

// Colour, intensity, cone angle and fog are taken only when "LightTypeVersion" is above 201; at
// 201, or with no version (read as 0), the light keeps the values it was created with. The light
// type and the cast flag are read for every version.
void ReadLight(KZel& zel, KZelLight& light)
{
    if (zel.FieldReadI("LightTypeVersion", 0) > 201) {
        if (zel.FieldGetInstanceCount("Color") > 0) {
            const zelVectorTemplate3<double> current = light.Color.Get();
            double rgb[3];
            const double defaults[3] = {current[0], current[1], current[2]};
            zel.FieldRead3D("Color", rgb, defaults);
            light.Color.Set(zelVectorTemplate3<double>(rgb[0], rgb[1], rgb[2]));
        }
        light.Intensity.Set(zel.FieldReadD("Intensity", 0.0));
        light.ConeAngle.Set(zel.FieldReadD("ConeAngle", 0.0));
        light.Fog.Set(zel.FieldReadD("Fog", 0.0));
    }
    light.LightType.Set(static_cast<KZelLight::ELightType>(zel.FieldReadI("LightType", 0)));
    light.CastLight.Set(zel.FieldReadI("CastLight", 1) != 0);
}

// Camera format and aperture names as the version-5 file stores them, by enum value.
const char* const kCameraFormatNames[] = {"Custom", "D1 NTSC", "NTSC",    "PAL",     "D1 PAL",     "HD",
                                          "640x480", "320x200", "320x240", "128x128", "Full Screen"};
// Each name's position is its enum value, so the order must not change. ReadCamera also relies on
// position 4, "35mm TV Projection", as its choice when no aperture format is stored.
const char* const kApertureFormatNames[] = {"Custom",           "16mm Theatrical",    "Super 16mm",
                                            "35mm Academy",     "35mm TV Projection", "35mm Full Aperture",
                                            "35mm 1.85 Projection", "35mm Anamorphic", "70mm Projection",
                                            "VistaVision",      "Dynavision",         "Imax"};

// The stored number is cast to the enum unchanged, so the file's numbers and the enum's values
// have to agree. The fallback is also given as a file number, not as an enum constant.
template <typename T>
void ReadEnumInto(KZel& zel, const char* name, int fallback, KZelTypedProperty<T>& property)
{
    property.Set(static_cast<T>(zel.FieldReadI(name, fallback)));
}

// Any stored number other than 0 counts as true; fallback uses the same convention, 0 or 1.
void ReadBoolInto(KZel& zel, const char* name, int fallback, KZelTypedProperty<bool>& property)
{
    property.Set(zel.FieldReadI(name, fallback) != 0);
}

// Always sets the property, to the fallback if the field is missing. Use Read3IfPresent where a
// missing field should leave the property unchanged.
void Read3Into(KZel& zel, const char* name, const zelVectorTemplate3<double>& fallback,
               KZelTypedProperty<zelVectorTemplate3<double>>& property)
{
    double values[3];
    const double defaults[3] = {fallback[0], fallback[1], fallback[2]};
    zel.FieldRead3D(name, values, defaults);
    property.Set(zelVectorTemplate3<double>(values[0], values[1], values[2]));
}

void Read3IfPresent(KZel& zel, const char* name, KZelTypedProperty<zelVectorTemplate3<double>>& property)
{
    if (zel.FieldGetInstanceCount(name) > 0)
        Read3Into(zel, name, property.Get(), property);
}

void ReadDoubleIfPresent(KZel& zel, const char* name, KZelTypedProperty<double>& property)
{
    if (zel.FieldGetInstanceCount(name) > 0)
        property.Set(zel.FieldReadD(name, property.Get()));
}

// Reads the "CameraAndLens" block, which the caller has opened. Inside its three list fields the
// reads carry no name and take the values one by one, so these calls must keep the stored order;
// swapping two lines would swap their values.
void ReadCameraAndLens(KZel& zel, KZelCamera& camera)
{
    if (zel.FieldReadBegin("DepthOfField")) {
        camera.UseDepthOfField.Set(zel.FieldReadI() != 0);
        camera.FocusSource.Set(static_cast<KZelCamera::ECameraFocusSource>(zel.FieldReadI()));
        camera.FocusAngle.Set(zel.FieldReadD());
        camera.FocusDistance.Set(zel.FieldReadD());
        zel.FieldReadEnd();
    }
    if (zel.FieldReadBegin("Antialiasing")) {
        camera.UseAntialiasing.Set(zel.FieldReadI() != 0);
        camera.AntialiasingMethod.Set(static_cast<KZelCamera::ECameraAntialiasingMethod>(zel.FieldReadI()));
        camera.AntialiasingIntensity.Set(zel.FieldReadD());
        zel.FieldReadEnd();
    }
    if (zel.FieldReadBegin("OverSampling")) {
        camera.FrameSamplingCount.Set(zel.FieldReadI());
        camera.FrameSamplingType.Set(static_cast<KZelCamera::ECameraFrameSamplingType>(zel.FieldReadI()));
        camera.UseAccumulationBuffer.Set(zel.FieldReadI() != 0);
        zel.FieldReadEnd();
    }
    // The stored flag has the opposite sense: 1, also assumed when it is missing, turns real-time
    // mode off, and 0 turns it on.
    camera.UseRealTimeDOFAndAA.Set(zel.FieldReadI("UseOverSamplingTime", 1) == 0);
}

// Reads a camera's fields from the open block. The layout flag decides how much is taken: before
// version 6 the whole camera is described here, while the newer layout yields only position, up
// vector, interest, a few display and audio settings and the zoom. The camera's own "Version"
// picks between older and newer field forms.
bool ReadCamera(KZelReaderZelImpl& reader, KZelCamera& camera)
{
    KZel& zel = *reader.mZel;
    const bool before6 = zel.IsBeforeVersion6();
    const int version = zel.FieldReadI("Version", 0);
    Read3IfPresent(zel, "Position", camera.Position);
    Read3IfPresent(zel, "Up", camera.UpVector);
    Read3IfPresent(zel, "LookAt", camera.InterestPosition);
    if (before6) {
        camera.Roll.Set(zel.FieldReadD("Roll", 0.0));
        ReadEnumInto(zel, "Type", 0, camera.ProjectionType);
        int type = 0;
        double width = 0.0, height = 0.0;
        // Below version 117 the aspect sizes are read as whole numbers, from 117 on as doubles.
        // Both branches end in the same three variables for SetAspect.
        if (version < 117) {
            height = zel.FieldReadI("AspectH", 0);
            width = zel.FieldReadI("AspectW", 0);
            type = zel.FieldReadI("AspectType", 0);
        } else {
            type = zel.FieldReadI("AspectType", 0);
            width = zel.FieldReadD("AspectW", 0.0);
            height = zel.FieldReadD("AspectH", 0.0);
        }
        camera.SetAspect(static_cast<KZelCamera::ECameraAspectRatioMode>(type), width, height);
        camera.SetPixelRatio(zel.FieldReadD("PixelRatio", 1.0));
        const KString format(zel.FieldReadS("FormatName", ""));
        // Index 0, "Custom", stands for a missing or unknown format name. The search starts at 1
        // for that reason, and its bound has to follow the length of the name table.
        int formatIndex = 0;
        for (int i = 1; i < 11; ++i) {
            if (format == kCameraFormatNames[i])
                formatIndex = i;
        }
        camera.SetFormat(static_cast<KZelCamera::ECameraFormat>(formatIndex));
        ReadBoolInto(zel, "CameraLock", 0, camera.LockMode);

        camera.SetApertureMode(static_cast<KZelCamera::ECameraApertureMode>(zel.FieldReadI("ApertureMode", 0)));
        // The two nameless reads take width first, then height, in stored order. The field is
        // closed before the camera is changed.
        if (zel.FieldReadBegin("CameraAperture")) {
            const double apertureWidth = zel.FieldReadD();
            const double apertureHeight = zel.FieldReadD();
            zel.FieldReadEnd();
            camera.SetApertureWidth(apertureWidth);
            camera.SetApertureHeight(apertureHeight);
        }
        camera.SetSqueezeRatio(zel.FieldReadD("SqueezeRatio", 0.0));
        const KString aperture = KZelObject::StripPrefix(zel.FieldReadS("ApertureFormat", ""));
        // A missing format and an unknown one differ: no name gives 4, "35mm TV Projection", while
        // a name not in the table gives 0, "Custom". For example, "Imax" ends at index 11.
        int apertureIndex = aperture.IsEmpty() ? 4 : 0;
        for (int i = 1; i < 12; ++i) {
            if (aperture == kApertureFormatNames[i])
                apertureIndex = i;
        }
        camera.SetApertureFormat(static_cast<KZelCamera::ECameraApertureFormat>(apertureIndex));
        camera.SetNearPlane(zel.FieldReadD("NearPlane", 10.0));
        camera.SetFarPlane(zel.FieldReadD("FarPlane", 4000.0));
        // From version 210 on the lens is given by its focal length, with 35 as default. Older
        // cameras store an "Aperture" number that goes into the field of view instead, so only one
        // of the two properties is set here.
        if (version >= 210)
            camera.FocalLength.Set(zel.FieldReadD("FocalLength", 35.0));
        else
            camera.FieldOfView.Set(zel.FieldReadD("Aperture", 0.0));
        ReadDoubleIfPresent(zel, "FieldOfViewXProperty", camera.FieldOfViewX);
        ReadDoubleIfPresent(zel, "FieldOfViewYProperty", camera.FieldOfViewY);
        ReadDoubleIfPresent(zel, "OpticalCenterXProperty", camera.OpticalCenterX);
        ReadDoubleIfPresent(zel, "OpticalCenterYProperty", camera.OpticalCenterY);
        ReadDoubleIfPresent(zel, "TurnTable", camera.TurnTable);

        // Before version 200 a camera names its background by file; later ones name a media
        // object. If both old fields are present, "VideoClipTexture" is read second and replaces
        // the name from "BackgroundTexture".
        if (version < 200) {
            if (zel.FieldGetInstanceCount("BackgroundTexture") > 0)
                camera.SetBackgroundFileName(zel.FieldReadS("BackgroundTexture", ""));
            if (zel.FieldGetInstanceCount("VideoClipTexture") > 0)
                camera.SetBackgroundFileName(zel.FieldReadS("VideoClipTexture", ""));
            const char* file = camera.GetBackgroundFileName();
            // Records the camera's address under its background file name in the reader's shared
            // set, so the camera must stay alive and in place for as long as that entry is used.
            if (file && *file)
                reader.mBackgroundCameras.Add(file, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&camera)));
        } else {
            camera.SetBackgroundMediaName(zel.FieldReadS("Media", ""));
        }

        ReadEnumInto(zel, "ViewFrustumPlane", 2, camera.ViewFrustumBackPlaneMode);
        ReadBoolInto(zel, "ForegroundTransparent", 1, camera.ShowFrontplate);
        camera.BackgroundAlphaTreshold.Set(zel.FieldReadD("BackgroundTreshold", 0.5));
        // One number holds four switches, one per bit. The default 6 is 2 + 4, so a missing field
        // turns on Center and KeepRatio and leaves FitImage and Crop off; a stored 9 (1 + 8) gives
        // FitImage and Crop.
        const int display = zel.FieldReadI("DisplayMode", 6);
        camera.FitImage.Set((display & 1) != 0);
        camera.Center.Set((display & 2) != 0);
        camera.KeepRatio.Set((display & 4) != 0);
        camera.Crop.Set((display & 8) != 0);
        camera.BackPlaneDistance.Set(zel.FieldReadD("ViewFrustumPlaneDistance", 100.0));
        ReadEnumInto(zel, "ViewFrustumPlaneDistanceMode", 0, camera.BackPlaneDistanceMode);

        ReadBoolInto(zel, "ViewLookAt", 1, camera.ViewCameraToLookAt);
        ReadBoolInto(zel, "ViewFrustum", 0, camera.ViewFrustumNearFarPlane);
        ReadBoolInto(zel, "ShowGrid", 1, camera.ShowGrid);
        ReadBoolInto(zel, "ShowAzimut", 1, camera.ShowAzimut);
        ReadBoolInto(zel, "ShowName", 1, camera.ShowName);
        ReadBoolInto(zel, "ShowTimeCode", 0, camera.ShowTimeCode);
        ReadBoolInto(zel, "DisplaySafeArea", 0, camera.DisplaySafeArea);
        ReadEnumInto(zel, "SafeAreaStyle", 1, camera.SafeAreaDisplayStyle);
        ReadBoolInto(zel, "DisplaySafeAreaOnRender", 0, camera.DisplaySafeAreaOnRender);
    }
    ReadBoolInto(zel, "ShowInfoOnMoving", 1, camera.ShowInfoOnMoving);
    ReadBoolInto(zel, "ShowAudio", 0, camera.ShowAudio);
    // The background colour is read here only for the older layout; the audio colour and zoom
    // around it are read for both.
    if (before6)
        Read3Into(zel, "BackGroundColor", zelVectorTemplate3<double>(0.0, 0.0, 0.0), camera.BackgroundColor);
    Read3Into(zel, "AudioColor", zelVectorTemplate3<double>(0.0, 1.0, 0.0), camera.AudioColor);
    camera.OrthoZoom.Set(zel.FieldReadD("CameraOrthoZoom", 1.0));
    if (before6) {
        ReadBoolInto(zel, "UseFrameColor", 0, camera.UseFrameColor);
        Read3Into(zel, "FrameColor", zelVectorTemplate3<double>(0.3, 0.3, 0.3), camera.FrameColor);
        if (zel.FieldReadBegin("CameraAndLens")) {
            if (zel.FieldReadBlockBegin()) {
                ReadCameraAndLens(zel, camera);
                zel.FieldReadBlockEnd();
            }
            zel.FieldReadEnd();
        }
    }
    return true;
}

// Shared by "CameraSwitcher" models and the "Switcher" section. The order of the names matters:
// the camera-index curves count positions in this list from 1, and RemapCameraSwitcherIndices
// translates them through it.
void ReadCameraSwitcher(KZel& zel, KZelCameraSwitcher& switcher)
{
    switcher.SetDefaultCameraIndex(zel.FieldReadI("CameraId", 0));
    // AddCameraName appends, so names already on the switcher are removed first; otherwise they
    // would shift the positions of the ones read now.
    switcher.ClearCameraNames();
    if (zel.FieldReadBegin("CameraIndexName")) {
        const int count = zel.FieldReadGetCount();
        for (int i = 0; i < count; ++i) {
            // The type prefix is removed so that the name can be compared with the cameras' plain
            // names later.
            KString name = KZelObject::StripPrefix(zel.FieldReadS());
            switcher.AddCameraName(name.Buffer());
        }
        zel.FieldReadEnd();
    }
}

// Creates the attribute that "Type" calls for, fills it from the same open block and puts it on
// the node. An unknown type, or a failed creation, leaves the node without a new attribute and
// does not fail the read.
void ReadNodeAttribute(KZelReaderZelImpl& reader, KZelNode& node)
{
    KZel& zel = *reader.mZel;
    KZelSdkManager* manager = &reader.mManager;
    const bool typed = zel.FieldGetInstanceCount("Type") > 0;
    const KString type(zel.FieldReadS("Type", ""));
    KZelNodeAttribute* attribute = nullptr;
    // Cleared for switchers and unknown types, whose user properties are not read. Other kinds
    // have them read even if the attribute could not be created.
    bool userProperties = true;
    if (!typed) {
        // Meshes are the one kind stored without a "Type"; their own fields are read by the
        // mesh reader.
        KZelMesh* mesh = KZelMesh::Create(manager, "");
        if (mesh) {
            // The mesh is put on the node before its content is read, so the geometry reader works
            // on a mesh that already has its node. Nurbs, patches, markers and switchers follow
            // the same order.
            node.SetNodeAttribute(mesh);
            KZel5Geometry::ReadMesh(reader, *mesh);
        }
        attribute = mesh;
    } else if (type == "Null") {
        KZelNull* null = KZelNull::Create(manager, "");
        if (null)
            ReadNull(zel, *null);
        attribute = null;
    } else if (type == "Marker" || type == "OpticalMarker" || type == "IKEffector" || type == "FKEffector") {
        KZelMarker* marker = KZelMarker::Create(manager, "");
        if (marker) {
            // Must come before ReadMarker, which reads the reach values only for a marker whose
            // type is already IK effector.
            marker->SetType(type == "Marker"          ? KZelMarker::eMarkerStandard
                            : type == "OpticalMarker" ? KZelMarker::eMarkerOptical
                            : type == "IKEffector"    ? KZelMarker::eMarkerIKEffector
                                                      : KZelMarker::eMarkerFKEffector);
            node.SetNodeAttribute(marker);
            ReadMarker(zel, *marker);
        }
        attribute = marker;
    } else if (type == "Root" || type == "Limb" || type == "LimbNode" || type == "Effector") {
        KZelSkeleton* skeleton = KZelSkeleton::Create(manager, "");
        if (skeleton) {
            // Must come before SkeletonFieldsOf, which chooses the fields to read by this type.
            skeleton->SetSkeletonType(type == "Root"       ? KZelSkeleton::eSkeletonRoot
                                      : type == "Limb"     ? KZelSkeleton::eSkeletonLimb
                                      : type == "LimbNode" ? KZelSkeleton::eSkeletonLimbNode
                                                           : KZelSkeleton::eSkeletonEffector);
            SkeletonFieldsOf(zel, *skeleton);
        }
        attribute = skeleton;
    } else if (type == "Nurb") {
        KZelNurb* nurb = KZelNurb::Create(manager, "");
        if (nurb) {
            node.SetNodeAttribute(nurb);
            KZel5Geometry::ReadNurb(reader, *nurb);
        }
        attribute = nurb;
    } else if (type == "Patch") {
        KZelPatch* patch = KZelPatch::Create(manager, "");
        if (patch) {
            node.SetNodeAttribute(patch);
            KZel5Geometry::ReadPatch(reader, *patch);
        }
        attribute = patch;
    } else if (type == "Light") {
        KZelLight* light = KZelLight::Create(manager, "");
        if (light)
            ReadLight(zel, *light);
        attribute = light;
    } else if (type == "Camera") {
        KZelCamera* camera = KZelCamera::Create(manager, "");
        if (camera)
            ReadCamera(reader, *camera);
        attribute = camera;
    } else if (type == "CameraSwitcher") {
        KZelCameraSwitcher* switcher = KZelCameraSwitcher::Create(manager, "");
        if (switcher) {
            node.SetNodeAttribute(switcher);
            ReadCameraSwitcher(zel, *switcher);
        }
        attribute = switcher;
        userProperties = false;
    } else if (type == "Optical") {
        attribute = KZelOpticalReference::Create(manager, "");
    } else {
        userProperties = false;
    }
    // Some branches attach the attribute themselves before reading it; the comparison keeps those
    // from being attached a second time.
    if (attribute && node.GetNodeAttribute() != attribute)
        node.SetNodeAttribute(attribute);
    if (userProperties)
        KZel5ReadUserProperties(zel, reader.mManager, node);
    // The texture list belongs to one model at a time, so it is emptied here before the next model
    // is read, whatever kind this one was.
    reader.mModelTextures.Clear();
}

// Reads one model from its opened block, in either layout: display state, names of targets and
// children, the attribute, then limits and pivots, and last the channels. Targets and children are
// kept only as names at this stage, since the models they refer to may not have been read yet.
bool ReadNode(KZelReaderZelImpl& reader, KZelNode& node)
{
    KZel& zel = *reader.mZel;
    // A model without a "Version" reads as 100 and therefore counts as legacy; 232 is the first
    // version that does not.
    if (zel.FieldReadI("Version", 100) < 232)
        node.mLegacyModelVersion = true;

    // Both the visibility and the Show property are set to visible first, and both are cleared
    // when "Hidden" says true, so the two stay in step.
    node.SetVisibility(true);
    node.Show.Set(true);
    if (zel.FieldGetInstanceCount("Hidden") > 0 && EqualsNoCase(zel.FieldReadS("Hidden", ""), "True")) {
        node.SetVisibility(false);
        node.Show.Set(false);
    }
    node.SetShadingMode(static_cast<KZelNode::EShadingMode>(0));
    if (zel.FieldGetInstanceCount("Shading") > 0) {
        // The position in "WFYTU" plus 1 gives the shading mode: 'W' is 1, 'F' is 2, 'U' is 5.
        // strchr finds the terminating '\0' when asked for '\0', so the extra test of *letter
        // keeps an empty field at mode 0, as an unknown letter does.
        const char* letter = std::strchr("WFYTU", zel.FieldReadCH("Shading", '\0'));
        if (letter && *letter)
            node.SetShadingMode(static_cast<KZelNode::EShadingMode>(letter - "WFYTU" + 1));
    }
    const KString culling(zel.FieldReadS("Culling", ""));
    node.SetCullingMode(culling == "CullingOnCCW" ? KZelNode::eCullingOnCCW
                        : culling == "CullingOnCW" ? KZelNode::eCullingOnCW
                                                   : KZelNode::eCullingOff);

    // The node's address is stored as the number that goes with a target's name in the two sets
    // below: the name says what is looked at, the number says which node looks. The node must not
    // move or be destroyed while these entries are in use.
    const uint64_t self = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&node));
    if (zel.FieldGetInstanceCount("LookAtModel") > 0)
        reader.mLookAtTargetNames.Add(KZelObject::StripPrefix(zel.FieldReadS("LookAtModel", "")).Buffer(), self);
    node.SetPostTargetRotation(Read3(zel, "PostTargetRotation", KZelVector4()));
    node.SetTargetUpVector(Read3(zel, "UpTargetRotation", KZelVector4()));
    if (zel.FieldGetInstanceCount("UpVectorModel") > 0)
        reader.mUpVectorTargetNames.Add(KZelObject::StripPrefix(zel.FieldReadS("UpVectorModel", "")).Buffer(), self);

    if (zel.FieldReadBegin("Children")) {
        const int values = zel.FieldReadGetCount();
        for (int i = 0; i < values; ++i) {
            const KString name = KZelObject::StripPrefix(zel.FieldReadS());
            // The first empty name ends the list, even if the field's count promises more values.
            if (name.IsEmpty())
                break;
            node.AddChildName(name.Buffer());
        }
        zel.FieldReadEnd();
    }

    ReadNodeAttribute(reader, node);

    if (zel.IsBeforeVersion6()) {
        ReadLimits(zel, node);
        if (reader.BoolOption("Pivot", true))
            ReadPivots(zel, node);
    } else {
        // The newer layout keeps limits and pivots among the node's properties, so the block has
        // to be read before they are copied from there into the node's pivots and limits.
        KZel5ReadPropertyBlock(zel, node);
        node.UpdatePivotsAndLimitsFromProperties();
    }
    node.SetMultiLayer(zel.FieldReadI("MultiLayer", 1) != 0);
    node.SetMultiTakeMode(static_cast<KZelNode::EMultiTakeMode>(zel.FieldReadI("MultiTake", 0)));
    // The stored defaults; the marker reader may have walked the "Channel" records already.
    zel.FieldReadResetPosition();
    KZel5ReadObjectChannels(zel, node);
    return true;
}

// Finds an object by its full name, type prefix included, as the map holds it. An unknown name
// gives null, which makes ReadConnections skip the record.
KZelObject* Lookup(KZelReaderZelImpl& reader, const KString& name)
{
    const auto* record = reader.mObjectMap.Find(name);
    return record ? record->GetValue() : nullptr;
}

/// A deformer connected to a model deforms the model's geometry: only there does the geometry
/// find it among its deformers.
KZelObject* DeformedObject(KZelObject* source, KZelObject* destination)
{
    KZelNode* node = KZelCheckedCast<KZelNode>(destination);
    if (!node || !source->Is(KZelDeformer::ClassId))
        return destination;
    KZelGeometry* geometry = node->GetGeometry();
    // A model that has no geometry keeps the connection on itself, so the link is not lost.
    return geometry ? geometry : destination;
}

// Replays the "Connect" records against the objects already in the map, so all objects have to be
// read first. The older layout returns at once. Records that cannot be resolved are passed over,
// and the step reports success in every case.
bool ReadConnections(KZelReaderZelImpl& reader)
{
    KZel& zel = *reader.mZel;
    if (zel.IsBeforeVersion6() || !zel.FieldReadBegin("Connections"))
        return true;
    if (zel.FieldReadBlockBegin()) {
        const int count = zel.FieldGetInstanceCount("Connect");
        for (int i = 0; i < count; ++i) {
            if (!zel.FieldReadBegin("Connect"))
                continue;
            const KString kind(zel.FieldReadS());
            KZelObject* source = nullptr;
            KZelObject* destination = nullptr;
            KZelProperty sourceProperty;
            KZelProperty destinationProperty;
            // The kind decides the order of the values that follow: "OO" is source, destination;
            // "PO" is source, its property, destination; "OP" is source, destination, its
            // property. For another kind both pointers stay null and nothing is connected.
            if (kind == "OO") {
                source = Lookup(reader, KString(zel.FieldReadS()));
                destination = Lookup(reader, KString(zel.FieldReadS()));
            } else if (kind == "PO") {
                source = Lookup(reader, KString(zel.FieldReadS()));
                // With an unknown source the property name is left unread, so the next read
                // returns that name rather than the destination's. The null source already rules
                // the record out, so the mismatch has no effect.
                if (source) {
                    sourceProperty = source->FindProperty(zel.FieldReadS(), true);
                    if (!sourceProperty.IsValid())
                        source = nullptr;
                }
                destination = Lookup(reader, KString(zel.FieldReadS()));
            } else if (kind == "OP") {
                source = Lookup(reader, KString(zel.FieldReadS()));
                destination = Lookup(reader, KString(zel.FieldReadS()));
                if (destination) {
                    destinationProperty = destination->FindProperty(zel.FieldReadS(), true);
                    if (!destinationProperty.IsValid())
                        destination = nullptr;
                }
            }
            if (source && destination) {
                // Only a connection to the object itself may move from the model to its geometry;
                // one aimed at a named property stays on the object that owns the property.
                if (!destinationProperty.IsValid())
                    destination = DeformedObject(source, destination);
                // A connection to an object is made on its root property, so one path serves both
                // object and property destinations.
                KZelProperty target = destinationProperty.IsValid() ? destinationProperty
                                                                    : destination->GetRootProperty();
                if (sourceProperty.IsValid()) {
                    // Both branches ask first whether the link exists, so a repeated record, or a
                    // link made earlier in the read, does not connect twice.
                    if (!target.IsConnectedSrcProperty(sourceProperty))
                        target.ConnectSrcProperty(sourceProperty);
                } else if (!target.IsConnectedSrcObject(source)) {
                    target.ConnectSrcObject(source);
                }
            }
            zel.FieldReadEnd();
        }
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    return true;
}

// A producer camera's block starts with its node's "Version" (194); the camera's own comes
// second, and read first it would send every written camera through the oldest field forms.
bool ReadProducerCamera(KZelReaderZelImpl& reader, KZelCamera& camera)
{
    KZel& zel = *reader.mZel;
    // Reading the first "Version" moves past it, so the read in ReadCamera gets the second one.
    // With a single "Version" nothing is skipped and ReadCamera takes that one.
    if (zel.FieldGetInstanceCount("Version") > 1)
        zel.FieldReadI("Version", 0);
    return ReadCamera(reader, camera);
}

bool ReadSwitcherSection(KZelReaderZelImpl& reader)
{
    KZel& zel = *reader.mZel;
    KZelCameraSwitcher* switcher = reader.mScene ? reader.mScene->GlobalCameraSettings().GetCameraSwitcher() : nullptr;
    if (!zel.FieldReadBegin("Switcher"))
        return true;
    if (zel.FieldReadBlockBegin()) {
        // Without a scene or its switcher the block is still opened and closed, leaving the engine
        // behind the section just as after a normal read.
        if (switcher)
            ReadCameraSwitcher(zel, *switcher);
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    return true;
}

/// The clusters of each node's first skin find the models they recorded by name.
bool ReadClusterLinks(KZelReaderZelImpl& reader)
{
    KZelNode* root = reader.mScene ? reader.mScene->GetRootNode() : nullptr;
    if (!root)
        return true;
    auto find = [root](const KString& name) { return root->FindChild(name.Buffer(), true, false); };
    // Each node before its children, on a stack of its own: hierarchies from files can be deep.
    std::vector<KZelNode*> pending{root};
    while (!pending.empty()) {
        KZelNode* node = pending.back();
        pending.pop_back();
        // The children are pushed last to first because the stack hands out the newest entry: for
        // A, B, C the order is C, B, A, and A is visited next.
        for (int i = node->GetChildCount() - 1; i >= 0; --i) {
            if (KZelNode* child = node->GetChild(i))
                pending.push_back(child);
        }
        KZelGeometry* geometry = node->GetGeometry();
        KZelDeformer* deformer = geometry ? geometry->GetDeformer(0, KZelDeformer::eSkin) : nullptr;
        if (!deformer)
            continue;
        // The cast relies on the request above, which asked for a deformer of type eSkin.
        KZelSkin* skin = static_cast<KZelSkin*>(deformer);
        for (int i = 0; i < skin->GetClusterCount(); ++i) {
            KZelCluster* cluster = skin->GetCluster(i);
            if (!cluster)
                continue;
            // Copies: setting a link records its node's name over the recorded one.
            const KString linkName = cluster->GetLinkName();
            const KString associateName = cluster->GetAssociateModelName();
            // A name that matches no model leaves the cluster's link as it was; the remaining
            // clusters are still handled.
            if (KZelNode* link = find(linkName))
                cluster->SetLink(link);
            if (!associateName.IsEmpty()) {
                if (KZelNode* associate = find(associateName))
                    cluster->SetAssociateModel(associate);
            }
        }
    }
    return true;
}

/// A camera's name for the switcher: its own, else its first node's.
KString CameraName(KZelCamera& camera)
{
    const char* own = camera.GetName();
    if (own && *own)
        return KString(own);
    KZelNode* node = camera.GetNode(0);
    return node ? KString(node->GetName()) : KString();
}

// Translates one value through table, where entry i holds the new position for old position i + 1.
// A key of -1 stands for the curve's own value. With three entries, 2.7 is cut to 2 and replaced
// by table[1]; 0.5 and 4.0 lie outside and stay unchanged.
void RemapValue(KFCurve& curve, int key, const std::vector<int>& table)
{
    const float value = key < 0 ? curve.GetValue() : curve.KeyGetValue(key);
    // Truncated toward zero; values no int holds match nothing.
    if (!(value >= 1.0f && value < static_cast<float>(table.size()) + 1.0f))
        return;
    const int position = static_cast<int>(value);
    const int camera = table[static_cast<size_t>(position - 1)];
    // An entry of -1 marks a name without a camera in the scene; the old value is then kept.
    if (camera < 0)
        return;
    if (key < 0)
        curve.SetValue(static_cast<float>(camera));
    else
        curve.KeySetValue(key, static_cast<float>(camera));
}

/// The switcher's camera-index curves held positions in its own name list; afterwards they
/// hold positions in the scene's list of cameras (both counted from 1).
bool RemapCameraSwitcherIndices(KZelReaderZelImpl& reader)
{
    // The cameras must be in the scene and the curves filled before this runs. It should run once
    // per read: after the first pass the curves hold scene positions, and a second pass would
    // treat those as name positions again.
    KZelScene* scene = reader.mScene;
    KZelCameraSwitcher* settings = scene ? scene->GlobalCameraSettings().GetCameraSwitcher() : nullptr;
    KZelNode* node = settings ? settings->GetNode(0) : nullptr;
    KZelCameraSwitcher* switcher = node ? node->GetCameraSwitcher() : nullptr;
    if (!switcher)
        return true;
    const unsigned int count = switcher->GetCameraNameCount();
    if (count == 0)
        return true;
    std::vector<KString> cameras;
    for (int k = 0; k < scene->GetSrcObjectCount(KZelCamera::ClassId); ++k) {
        KZelCamera* camera = static_cast<KZelCamera*>(scene->GetSrcObject(KZelCamera::ClassId, k));
        // A missing camera still gets an entry, an empty name, so that the list index stays equal
        // to the scene's camera index.
        cameras.push_back(camera ? CameraName(*camera) : KString());
    }
    // With switcher names "Front", "Side" and scene cameras "Side", "Top", "Front", the table
    // becomes 3, 1, so a curve value of 1 turns into 3. If two cameras share a name, the first one
    // is taken.
    std::vector<int> table(count, -1);
    for (unsigned int j = 0; j < count; ++j) {
        const char* name = switcher->GetCameraName(j);
        for (size_t k = 0; name && k < cameras.size(); ++k) {
            if (cameras[k] == name) {
                table[j] = static_cast<int>(k) + 1;
                break;
            }
        }
    }
    for (int s = 0; s < scene->GetSrcObjectCount(KZelAnimStack::ClassId); ++s) {
        KZelObject* stack = scene->GetSrcObject(KZelAnimStack::ClassId, s);
        // Only the first layer of each stack is searched, and a stack without a camera-index curve
        // there is skipped.
        KZelAnimLayer* layer = stack ? static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0)) : nullptr;
        KZelAnimCurveNode* curveNode = layer ? switcher->CameraIndex.GetCurveNode(layer, false) : nullptr;
        KZelAnimCurve* animCurve = curveNode ? curveNode->GetCurve(0) : nullptr;
        KFCurve* curve = animCurve ? animCurve->GetKFCurve() : nullptr;
        if (!curve)
            continue;
        // The curve's own value is translated as well as its keys, so a curve with no keys also
        // ends up with a scene position.
        RemapValue(*curve, -1, table);
        for (int key = 0; key < curve->KeyGetCount(); ++key)
            RemapValue(*curve, key, table);
    }
    return true;
}

} // namespace

// The readers above have internal linkage, so these functions are how code outside this unit gets
// hold of them.
KZel5ReadStep KZel5ReadSections::ClusterLinks() { return &ReadClusterLinks; }
KZel5ReadStep KZel5ReadSections::CameraSwitcherIndices() { return &RemapCameraSwitcherIndices; }
KZel5ModelReader KZel5ReadSections::ModelSection() { return &ReadNode; }
KZel5CameraReader KZel5ReadSections::ProducerCamera() { return &ReadProducerCamera; }
KZel5ReadStep KZel5ReadSections::Switcher() { return &ReadSwitcherSection; }
KZel5ReadStep KZel5ReadSections::Connections() { return &ReadConnections; }

} // namespace zelsdk_2012_0
