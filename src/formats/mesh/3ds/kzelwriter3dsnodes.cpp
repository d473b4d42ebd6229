// The 3DS writer's lights, cameras and keyframer nodes, and the tracks they sample from the
// take's curves at every frame of 30 frames per second.

#include "formats/mesh/3ds/kzelwriter3ds.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimstack.h"
#include "formats/mesh/3ds/kzelwriter3dspass.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "formats/mesh/3ds/toolkit/kfrecords3ds.h"
#include "formats/mesh/3ds/toolkit/light3ds.h"
#include "formats/mesh/3ds/toolkit/records3ds.h"
#include "formats/mesh/3ds/toolkit/scenesettings3ds.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "scene/kzelcamera.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef zelVectorTemplate3<double> Double3;

// Colour properties are looked up by these names as well as translations, rotations and scalings,
// so red, green and blue come from the curves X, Y and Z. The order must match the component order
// of Double3, as the index c picks both the channel and the value.
const char* const kChannels[3] = {"X", "Y", "Z"};
constexpr const char* kDummyPrefix = "$$$DUMMY.";
constexpr size_t kParentNameLength = 20;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

KTime FrameTime(int64_t frame)
{
    // Frame k lies at k/30 seconds, so frame 45 is 1.5 seconds. The narrowing to int holds because
    // KeyCount refuses a take whose last frame reaches INT32_MAX.
    KTime time;
    time.SetTime(0, 0, 0, static_cast<int>(frame), 0, KTime::eTimeMode30);
    return time;
}

// A curve that could not be made arrives here as null and reads as 0, so the track writers need no
// checks of their own.
double ValueOf(KFCurve* curve, KTime time) { return curve ? curve->Evaluate(time) : 0.0; }

void NeutralKey(keyheader3ds& key, unsigned long frame)
{
    // The flags announce tension, continuity and bias, and all three are 0, as are the two ease
    // values, whose flags stay off. With a key at each frame the pose comes from the key values
    // themselves, not from the spline between them.
    key = keyheader3ds{static_cast<uint32_t>(frame), kKeyUsesTension | kKeyUsesContinuity | kKeyUsesBias, 0, 0, 0, 0, 0};
}

/// The curve of each channel: the layer's when animated (with keys, when keysRequired), else
/// a constant one holding the value's component.
void ChannelCurves(KCurveSet3DS& set, KZelTypedProperty<Double3>& property, KZelAnimLayer* layer, bool animated,
                   bool keysRequired, KFCurve* (&curves)[3])
{
    const Double3 value = property.Get();
    for (int c = 0; c < 3; ++c) {
        KFCurve* curve = nullptr;
        if (animated && layer)
            if (KZelAnimCurve* own = property.GetCurve<KZelAnimCurve>(layer, kChannels[c], false))
                curve = own->GetKFCurve();
        // Mesh nodes set keysRequired, so a layer curve without keys gives way to the property's
        // value. Lights and cameras leave it off and keep such a curve.
        if (curve && keysRequired && curve->KeyGetCount() == 0)
            curve = nullptr;
        // The constant belongs to the set while a layer curve stays the layer's, so the pointers
        // in curves are good as long as both the set and the take live.
        curves[c] = curve ? curve : set.Constant(value[c]);
    }
}

KFCurve* ScalarCurve(KCurveSet3DS& set, KZelTypedProperty<double>& property, KZelAnimLayer* layer, bool animated)
{
    if (animated && layer)
        if (KZelAnimCurve* own = property.GetCurve<KZelAnimCurve>(layer, nullptr, false))
            if (KFCurve* curve = own->GetKFCurve())
                return curve;
    return set.Constant(property.Get());
}

/// A new curve with a key at each of the frames holding the values (frame k holds value k).
template <typename Value>
KFCurve* SampledCurve(KCurveSet3DS& set, uint32_t count, Value value)
{
    // The set takes the curve over at once, so callers do not free it. A null result is allowed:
    // ValueOf then gives 0 at each frame.
    KFCurve* curve = set.Own(KFCurveCreate());
    if (!curve)
        return nullptr;
    curve->ResizeKeyBuffer(static_cast<int>(count));
    curve->KeyModifyBegin();
    for (uint32_t k = 0; k < count; ++k)
        curve->KeySetTCB(static_cast<int>(k), FrameTime(k), static_cast<float>(value(k)));
    curve->KeyModifyEnd();
    return curve;
}

/// The tracks moved by the placement: at each of the frames, the translation, rotation and
/// scaling of the placement times the node's own, one key a frame. A record without rotation
/// or scaling tracks passes null for them.
void PlaceTracks(KCurveSet3DS& set, const KZelXMatrix& placement, uint32_t count, KFCurve* (&translation)[3],
                 KFCurve* (*rotation)[3], KFCurve* (*scaling)[3])
{
    // Nine numbers a frame: translation at 0 to 2, rotation at 3 to 5, scaling at 6 to 8. All
    // frames are worked out before a curve is replaced, because each result depends on all the
    // input curves; resampling channel by channel would feed placed values back into the product.
    std::vector<std::array<double, 9>> placed(count);
    for (uint32_t k = 0; k < count; ++k) {
        const KTime time = FrameTime(k);
        KZelVector4 t(0.0, 0.0, 0.0), r(0.0, 0.0, 0.0), s(1.0, 1.0, 1.0);
        for (int c = 0; c < 3; ++c) {
            t[c] = ValueOf(translation[c], time);
            if (rotation)
                r[c] = ValueOf((*rotation)[c], time);
            if (scaling)
                s[c] = ValueOf((*scaling)[c], time);
        }
        // The placement stands on the left, so it acts on the node's finished transform: a
        // placement that just moves by 5 along X takes a node at X 2 to X 7.
        const KZelXMatrix matrix = placement * KZelXMatrix(t, r, s);
        const KZelVector4 values[3] = {matrix.GetT(), matrix.GetR(), matrix.GetS()};
        for (int i = 0; i < 9; ++i)
            placed[k][static_cast<size_t>(i)] = values[i / 3][i % 3];
    }
    // Replaces the caller's pointers; the curves they held still belong to the set or the layer.
    // The lambda given to SampledCurve runs before that call returns, so its references to placed
    // and c are still good.
    auto resample = [&](KFCurve* (&curves)[3], int first) {
        for (int c = 0; c < 3; ++c)
            curves[c] = SampledCurve(set, count, [&](uint32_t k) { return placed[k][static_cast<size_t>(first + c)]; });
    };
    resample(translation, 0);
    if (rotation)
        resample(*rotation, 3);
    if (scaling)
        resample(*scaling, 6);
}

/// A node that gets a record of its own is named as it is; any other by the dummy written for it.
std::string NodeReference(const KZelNode* node)
{
    const std::string name = node->GetName();
    return GetsRecord(node) ? name.substr(0, kParentNameLength) : kDummyPrefix + name;
}

std::string ParentNameOf(KZelNode* node, bool objectNode, bool referenceNode)
{
    const KZelNode* parent = node->GetParent();
    if (!parent)
        return "";
    // Of the converters below, the mesh one passes true for objectNode. Below a left-out reference
    // a mesh gets no parent, or "$$$DUMMY.RootNod" when referenceNode is set; lights and cameras
    // go on to NodeReference.
    if (objectNode && IsLeftOutReference(parent))
        return referenceNode ? std::string(kDummyPrefix) + "RootNod" : "";
    return NodeReference(parent);
}

point3ds PointOf(const KZelVector4& t)
{
    // Y up becomes Z up: (1, 2, 3) is written as (1, -3, 2). This is a quarter turn about X and
    // not a mirroring, so handedness is kept.
    return {FileFloat(t[0]), FileFloat(-t[2]), FileFloat(t[1])};
}

/// What omni and spot light records take of a light.
void FillLight(light3ds& record, const KZelLight& light, const KZelVector4& t, const char* name)
{
    FtkCopyName(record.name, sizeof(record.name), name);
    record.position = PointOf(t);
    const Double3 color = light.Color.Get();
    record.color = {static_cast<float>(color[0]), static_cast<float>(color[1]), static_cast<float>(color[2])};
    // Intensity is a percentage: 100 gives a multiplier of 1, 50 gives 0.5.
    record.multiplier = static_cast<float>(light.Intensity.Get() / 100.0);
}

/// The point ten units from the node along the row of its rotation at the frame.
KZelVector4 Ahead(KFCurve* const (&translation)[3], KFCurve* const (&rotation)[3], KTime time, const double (&along)[3])
{
    double m[16];
    KgeEulerXYZToRMatrix(m, ValueOf(rotation[0], time), ValueOf(rotation[1], time), ValueOf(rotation[2], time));
    KZelVector4 point(0.0, 0.0, 0.0, 1.0);
    // Rows 0, 1 and 2 of the rotation are the node's turned X, Y and Z axes. The length of along
    // sets the distance: with no rotation, (0, -10, 0) from a node at (1, 20, 3) gives (1, 10, 3),
    // and a unit vector gives a point one unit away.
    for (int j = 0; j < 3; ++j)
        point[j] = along[0] * m[j] + along[1] * m[4 + j] + along[2] * m[8 + j] + ValueOf(translation[j], time);
    return point;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Lights and cameras

light3ds* KZelWriter3DS::ConvOmnilightCXto3DS(KZelLight* light, KZelVector4 t, const char* name)
{
    if (!light)
        return nullptr;
    light3ds* record = nullptr;
    FtkInitOmni(&record);
    if (record)
        FillLight(*record, *light, t, name);
    return record;
}

light3ds* KZelWriter3DS::ConvSpotlightCXto3DS(KZelLight* light, KZelVector4 t, KZelVector4, const char* name)
{
    if (!light)
        return nullptr;
    light3ds* record = nullptr;
    FtkInitSpot(&record);
    if (!record)
        return nullptr;
    FillLight(*record, *light, t, name);
    if (record->spot)
        record->spot->hotspot = static_cast<float>(light->ConeAngle.Get());
    return record;
}

camera3ds* KZelWriter3DS::ConvCameraCXto3DS(KZelCamera* camera, KZelVector4 t, const char* name)
{
    if (!camera)
        return nullptr;
    camera3ds* record = nullptr;
    FtkInitCamera(&record);
    if (!record)
        return nullptr;
    FtkCopyName(record->name, sizeof(record->name), name);
    record->position = PointOf(t);
    KZelNode* node = camera->GetNode(0);
    if (KZelNode* target = node ? node->GetTarget() : nullptr) {
        // The target's translation is local to its parent, so when ReferencePlacement gives a
        // placement for that parent, the point is moved by it before PointOf changes the axes.
        // Doing it afterwards would mix the two axis systems.
        const Double3 at = target->LclTranslation.Get();
        KZelVector4 point(at[0], at[1], at[2], 0.0);
        KZelXMatrix placement;
        if (ReferencePlacement(target->GetParent(), placement))
            point = placement.MultT(point);
        record->target = PointOf(point);
    }
    // Converting a camera has a side effect on the whole scene: its background colour goes into
    // the database as the solid backdrop. The structure serves the one FtkPutBackdrop call and is
    // then freed.
    if (mPass && mPass->mDatabase) {
        backdrop3ds* backdrop = nullptr;
        FtkInitBackdrop(&backdrop);
        if (backdrop) {
            const Double3 color = camera->BackgroundColor.Get();
            backdrop->solid = {static_cast<float>(color[0]), static_cast<float>(color[1]), static_cast<float>(color[2])};
            FtkPutBackdrop(mPass->mDatabase, backdrop);
        }
        FtkFreeBackdrop(&backdrop);
    }
    return record;
}

// ---------------------------------------------------------------------------------------
// Keyframer nodes

uint32_t KZelWriter3DS::KeyCount(KZelNode* node)
{
    if (!mAnimated || !node)
        return 1;
    KTimeSpan span(KTime(0), KTime(0));
    node->GetAnimationInterval(span, mPass ? mPass->mStack : nullptr, 0);
    // The keys run from frame 0 whatever the start of the interval. A take that stops at 1.5
    // seconds has last frame 45 and so 46 keys; one that stops shortly after that has 47.
    const int64_t frames = LastFrame3DS(span.GetStop());
    // Frames are 32-bit in the file.
    if (frames >= INT32_MAX) {
        Refuse(("The animation of \"" + std::string(node->GetName()) + "\" runs past the last frame a 3DS file holds")
                   .c_str());
        // The caller goes on and builds its record after the refusal, so it still needs a count
        // that it can allocate and fill.
        return 1;
    }
    return static_cast<uint32_t>(frames) + 1;
}

kfmesh3ds* KZelWriter3DS::ConvMeshNodeCXto3DS(KZelNode* node)
{
    if (!node)
        return nullptr;
    const uint32_t n = KeyCount(node);
    kfmesh3ds* record = nullptr;
    // The counts reserve n keys each for position, rotation and scale and none for the two other
    // tracks. The same n must go to the Create3DS calls below, which write that many entries
    // without knowing the size of the arrays.
    FtkInitKfMesh(&record, n, n, n, 0, 0);
    if (!record || FtkErrorPending()) {
        FtkFreeKfMesh(&record);
        return nullptr;
    }
    FtkCopyName(record->name, sizeof(record->name), node->GetName());
    FtkCopyName(record->parent, sizeof(record->parent), ParentNameOf(node, true, mReferenceNode).c_str());
    KZelAnimLayer* layer = mPass ? mPass->mLayer : nullptr;
    // Owns the constant and resampled curves, so it must live until the last track is written.
    KCurveSet3DS set;
    KFCurve* translation[3];
    KFCurve* rotation[3];
    KFCurve* scaling[3];
    ChannelCurves(set, node->LclTranslation, layer, mAnimated, true, translation);
    ChannelCurves(set, node->LclRotation, layer, mAnimated, true, rotation);
    ChannelCurves(set, node->LclScaling, layer, mAnimated, true, scaling);
    KZelXMatrix placement;
    if (ReferencePlacement(node->GetParent(), placement))
        PlaceTracks(set, placement, n, translation, &rotation, &scaling);
    Create3DSTransDataFromTCB(record->position.keys, record->position.values, translation[0], translation[1],
                              translation[2], n);
    Create3DSRotDataFromTCB(record->rotation.keys, record->rotation.values, rotation[0], rotation[1], rotation[2], n);
    Create3DSScaleDataFromTCB(record->scale.keys, record->scale.values, scaling[0], scaling[1], scaling[2], n);
    return record;
}

kfomni3ds* KZelWriter3DS::ConvOmnilightNodeCXto3DS(KZelNode* node)
{
    KZelLight* light = node ? node->GetLight() : nullptr;
    if (!node)
        return nullptr;
    const uint32_t n = KeyCount(node);
    kfomni3ds* record = nullptr;
    FtkInitKfOmni(&record, n, n);
    if (!record || FtkErrorPending()) {
        FtkFreeKfOmni(&record);
        return nullptr;
    }
    FtkCopyName(record->name, sizeof(record->name), node->GetName());
    FtkCopyName(record->parent, sizeof(record->parent), ParentNameOf(node, false, mReferenceNode).c_str());
    KZelAnimLayer* layer = mPass ? mPass->mLayer : nullptr;
    KCurveSet3DS set;
    KFCurve* curves[3];
    ChannelCurves(set, node->LclTranslation, layer, mAnimated, false, curves);
    KZelXMatrix placement;
    if (ReferencePlacement(node->GetParent(), placement))
        PlaceTracks(set, placement, n, curves, nullptr, nullptr);
    Create3DSTransDataFromTCB(record->position.keys, record->position.values, curves[0], curves[1], curves[2], n);
    if (light) {
        // The curves array is reused for the colour, which works because the position track has
        // already been written from it. A node without a light keeps the colour keys as
        // FtkInitKfOmni made them.
        ChannelCurves(set, light->Color, layer, mAnimated, false, curves);
        Create3DSColorDataFromTCB(record->color.keys, record->color.values, curves[0], curves[1], curves[2], n);
    }
    return record;
}

kfspot3ds* KZelWriter3DS::ConvSpotlightNodeCXto3DS(KZelNode* node)
{
    KZelLight* light = node ? node->GetLight() : nullptr;
    if (!node || !light)
        return nullptr;
    const uint32_t n = KeyCount(node);
    KZelAnimLayer* layer = mPass ? mPass->mLayer : nullptr;
    KCurveSet3DS set;
    KFCurve* translation[3];
    KFCurve* rotation[3];
    KFCurve* color[3];
    ChannelCurves(set, node->LclTranslation, layer, mAnimated, false, translation);
    ChannelCurves(set, node->LclRotation, layer, mAnimated, false, rotation);
    ChannelCurves(set, light->Color, layer, mAnimated, false, color);
    KFCurve* cone = ScalarCurve(set, light->ConeAngle, layer, mAnimated);
    // Roll stays at 0, so its track holds one key. The 1 passed to FtkInitKfSpot for it and the 1
    // in the call that fills the track must stay equal.
    KFCurve* roll = set.Constant(0.0);
    KZelXMatrix placement;
    if (ReferencePlacement(node->GetParent(), placement))
        PlaceTracks(set, placement, n, translation, &rotation, nullptr);

    // The target: the target node's translation, or ten units along the light's -Y.
    KZelNode* targetNode = node->GetTarget();
    KFCurve* target[3];
    uint32_t nt = n;
    if (targetNode) {
        // The target has an animation interval of its own, so its track may be longer or shorter
        // than the light's.
        nt = KeyCount(targetNode);
        ChannelCurves(set, targetNode->LclTranslation, layer, mAnimated, false, target);
        if (ReferencePlacement(targetNode->GetParent(), placement))
            PlaceTracks(set, placement, nt, target, nullptr, nullptr);
    } else {
        static const double kBelow[3] = {0.0, -10.0, 0.0};
        // Ahead reads the curves after PlaceTracks has replaced them, so this target already
        // includes the placement and must not be placed again. Each channel works out the whole
        // point and keeps one component.
        for (int c = 0; c < 3; ++c)
            target[c] = SampledCurve(set, n, [&](uint32_t k) { return Ahead(translation, rotation, FrameTime(k), kBelow)[c]; });
    }
    kfspot3ds* record = nullptr;
    FtkInitKfSpot(&record, n, n, n, n, 1, nt);
    if (!record || FtkErrorPending()) {
        FtkFreeKfSpot(&record);
        return nullptr;
    }
    const std::string parent = ParentNameOf(node, false, mReferenceNode);
    FtkCopyName(record->name, sizeof(record->name), node->GetName());
    FtkCopyName(record->parent, sizeof(record->parent), parent.c_str());
    FtkCopyName(record->targetparent, sizeof(record->targetparent),
                targetNode ? NodeReference(targetNode).c_str() : parent.c_str());
    Create3DSTransDataFromTCB(record->position.keys, record->position.values, translation[0], translation[1],
                              translation[2], n);
    Create3DSColorDataFromTCB(record->color.keys, record->color.values, color[0], color[1], color[2], n);
    Create3DSScalarDataFromTCB(record->hotspot.keys, record->hotspot.values, cone, n);
    Create3DSScalarDataFromTCB(record->falloff.keys, record->falloff.values, cone, n);
    Create3DSScalarDataFromTCB(record->roll.keys, record->roll.values, roll, 1);
    Create3DSTransDataFromTCB(record->target.keys, record->target.values, target[0], target[1], target[2], nt);
    return record;
}

kfcamera3ds* KZelWriter3DS::ConvCameraNodeCXto3DS(KZelNode* node)
{
    KZelCamera* camera = node ? node->GetCamera() : nullptr;
    if (!node || !camera)
        return nullptr;
    const uint32_t n = KeyCount(node);
    KZelAnimLayer* layer = mPass ? mPass->mLayer : nullptr;
    KCurveSet3DS set;
    KFCurve* translation[3];
    KFCurve* rotation[3];
    ChannelCurves(set, node->LclTranslation, layer, mAnimated, false, translation);
    ChannelCurves(set, node->LclRotation, layer, mAnimated, false, rotation);
    KZelXMatrix placement;
    if (ReferencePlacement(node->GetParent(), placement))
        PlaceTracks(set, placement, n, translation, &rotation, nullptr);

    // The horizontal field of view, from the vertical one where the camera gives that.
    const double width = camera->GetApertureWidth();
    const double height = camera->GetApertureHeight();
    // An aperture of 36 by 24 with a squeeze of 1 gives 1.5. A height of 0 falls back to 1, which
    // leaves the angle as it is.
    const double ratio = height > 0.0 ? width / height * camera->GetSqueezeRatio() : 1.0;
    // The ratio applies to the tangent of half the angle, not to the degrees: 90 degrees with a
    // ratio of 1.5 gives 2 * atan(1.5), about 112.6 degrees.
    auto horizontal = [ratio](double vertical) {
        return 2.0 * std::atan(std::tan(vertical * kRadiansPerDegree * 0.5) * ratio) * kDegreesPerRadian;
    };
    double fov = camera->FieldOfView.Get();
    switch (camera->GetApertureMode()) {
    case KZelCamera::eHORIZONTAL_AND_VERTICAL:
        fov = camera->FieldOfViewX.Get();
        break;
    case KZelCamera::eFOCAL_LENGTH:
        fov = camera->ComputeFieldOfView(camera->FocalLength.Get());
        break;
    case KZelCamera::eVERTICAL:
        fov = horizontal(camera->FieldOfView.Get());
        break;
    default:
        break;
    }
    KFCurve* fovCurve = nullptr;
    if (mAnimated && layer)
        if (KZelAnimCurve* own = camera->FieldOfView.GetCurve<KZelAnimCurve>(layer, nullptr, false))
            if (KFCurve* source = own->GetKFCurve()) {
                // The keys are converted in a copy because the layer's own curve belongs to the
                // scene and must not change. A failed copy falls back to the constant, and the
                // curve made for it still goes with the set.
                fovCurve = set.Own(KFCurveCreate());
                if (fovCurve && fovCurve->CopyFrom(*source)) {
                    for (int k = 0; k < fovCurve->KeyGetCount(); ++k)
                        fovCurve->KeySetValue(k, static_cast<float>(horizontal(fovCurve->KeyGetValue(k))));
                } else {
                    fovCurve = nullptr;
                }
            }
    if (!fovCurve)
        fovCurve = set.Constant(fov);
    KFCurve* roll = ScalarCurve(set, camera->Roll, layer, mAnimated);

    // The target: the target node's translation, or ten units along the camera's +X, with the
    // roll that keeps the camera's up side up.
    KZelNode* targetNode = node->GetTarget();
    KFCurve* target[3];
    uint32_t nt = n;
    if (targetNode) {
        nt = KeyCount(targetNode);
        ChannelCurves(set, targetNode->LclTranslation, layer, mAnimated, false, target);
        if (ReferencePlacement(targetNode->GetParent(), placement))
            PlaceTracks(set, placement, nt, target, nullptr, nullptr);
    } else {
        static const double kAhead[3] = {10.0, 0.0, 0.0};
        static const double kUp[3] = {0.0, 0.0, 1.0};
        for (int c = 0; c < 3; ++c)
            target[c] = SampledCurve(set, n, [&](uint32_t k) { return Ahead(translation, rotation, FrameTime(k), kAhead)[c]; });
        // Keeps the camera's own roll curve, since roll is about to be replaced by a curve that
        // adds it in.
        KFCurve* given = roll;
        roll = SampledCurve(set, n, [&](uint32_t k) {
            const KTime time = FrameTime(k);
            const KZelVector4 at = Ahead(translation, rotation, time, kAhead);
            const KZelVector4 position(ValueOf(translation[0], time), ValueOf(translation[1], time),
                                       ValueOf(translation[2], time), 1.0);
            KZelVector4 up = Ahead(translation, rotation, time, kUp);
            for (int axis = 0; axis < 3; ++axis)
                up[axis] -= position[axis];
            // Rounding can push the component slightly past 1, where acos gives NaN.
            const double cosine = std::max(-1.0, std::min(1.0, up[1]));
            // An up side whose Y is 0 gives about 0 degrees, and one whose Y is 1 gives 90.
            double angle = 90.0 - std::acos(cosine) * 180.0 / 3.1416;
            // c and -c lie level, at right angles to at as seen from above, and the one nearer to
            // position + up decides the sign. With the position at the origin, at (10, 0, 0) and
            // up (0, 0, 1) give c (0, 0, 10), away 81 and toward 121, so the angle keeps its sign.
            // Equal distances reverse it.
            const double c[3] = {-at[2], 0.0, at[0]};
            double away = 0.0, toward = 0.0;
            for (int axis = 0; axis < 3; ++axis) {
                const double w = up[axis] + position[axis];
                away += (c[axis] - w) * (c[axis] - w);
                toward += (-c[axis] - w) * (-c[axis] - w);
            }
            if (std::sqrt(away) >= std::sqrt(toward))
                angle = -angle;
            return angle + ValueOf(given, time);
        });
    }
    kfcamera3ds* record = nullptr;
    FtkInitKfCamera(&record, n, n, n, nt);
    if (!record || FtkErrorPending()) {
        FtkFreeKfCamera(&record);
        return nullptr;
    }
    const std::string parent = ParentNameOf(node, false, mReferenceNode);
    FtkCopyName(record->name, sizeof(record->name), node->GetName());
    FtkCopyName(record->parent, sizeof(record->parent), parent.c_str());
    FtkCopyName(record->targetparent, sizeof(record->targetparent),
                targetNode ? NodeReference(targetNode).c_str() : parent.c_str());
    Create3DSTransDataFromTCB(record->position.keys, record->position.values, translation[0], translation[1],
                              translation[2], n);
    Create3DSScalarDataFromTCB(record->fov.keys, record->fov.values, fovCurve, n);
    Create3DSScalarDataFromTCB(record->roll.keys, record->roll.values, roll, n);
    Create3DSTransDataFromTCB(record->target.keys, record->target.values, target[0], target[1], target[2], nt);
    return record;
}

// ---------------------------------------------------------------------------------------
// Tracks

bool KZelWriter3DS::Create3DSTransDataFromTCB(keyheader3ds* keys, point3ds* values, KFCurve* x, KFCurve* y,
                                              KFCurve* z, unsigned long count)
{
    // A missing array leaves nothing to do and is no failure: the result is true in that case too.
    // The same holds for the other track writers below.
    for (unsigned long i = 0; keys && values && i < count; ++i) {
        const KTime time = FrameTime(static_cast<int64_t>(i));
        NeutralKey(keys[i], i);
        values[i] = PointOf(KZelVector4(ValueOf(x, time), ValueOf(y, time), ValueOf(z, time), 0.0));
    }
    return true;
}

bool KZelWriter3DS::Create3DSScaleDataFromTCB(keyheader3ds* keys, point3ds* values, KFCurve* x, KFCurve* y,
                                              KFCurve* z, unsigned long count)
{
    for (unsigned long i = 0; keys && values && i < count; ++i) {
        const KTime time = FrameTime(static_cast<int64_t>(i));
        NeutralKey(keys[i], i);
        // The file's Y and Z are swapped against the scene's, without the sign change that
        // positions get, as a size has no direction: (2, 3, 4) becomes (2, 4, 3).
        const double sx = ValueOf(x, time), sy = ValueOf(y, time), sz = ValueOf(z, time);
        // A scale of nothing at all is no scale.
        if (std::fabs(sx) < 1e-5 && std::fabs(sy) < 1e-5 && std::fabs(sz) < 1e-5)
            values[i] = {1.0f, 1.0f, 1.0f};
        else
            values[i] = {static_cast<float>(sx), static_cast<float>(sz), static_cast<float>(sy)};
    }
    return true;
}

bool KZelWriter3DS::Create3DSColorDataFromTCB(keyheader3ds* keys, fcolor3ds* values, KFCurve* r, KFCurve* g,
                                              KFCurve* b, unsigned long count)
{
    for (unsigned long i = 0; keys && values && i < count; ++i) {
        const KTime time = FrameTime(static_cast<int64_t>(i));
        NeutralKey(keys[i], i);
        values[i] = {static_cast<float>(ValueOf(r, time)), static_cast<float>(ValueOf(g, time)),
                     static_cast<float>(ValueOf(b, time))};
    }
    return true;
}

bool KZelWriter3DS::Create3DSScalarDataFromTCB(keyheader3ds* keys, float* values, KFCurve* curve, unsigned long count)
{
    for (unsigned long i = 0; keys && values && i < count; ++i) {
        NeutralKey(keys[i], i);
        values[i] = static_cast<float>(ValueOf(curve, FrameTime(static_cast<int64_t>(i))));
    }
    return true;
}

bool KZelWriter3DS::Create3DSRotDataFromTCB(keyheader3ds* keys, kfrotkey3ds* values, KFCurve* x, KFCurve* y,
                                            KFCurve* z, unsigned long count)
{
    // Starting from the identity makes the first key the node's full orientation. Each later key
    // holds the turn since the key before it, so a reader has to chain them in order.
    double previous[16];
    KgeMatrixIdentity(previous);
    for (unsigned long i = 0; keys && values && i < count; ++i) {
        const KTime time = FrameTime(static_cast<int64_t>(i));
        NeutralKey(keys[i], i);
        double current[16];
        KgeMatrixIdentity(current);
        KgeEulerXYZToRMatrix(current, ValueOf(x, time), ValueOf(y, time), ValueOf(z, time));
        // The turn from the previous frame's orientation to this one's.
        double inverse[16];
        KgeMatrixIdentity(inverse);
        KgeAMatrixInverse(inverse, previous);
        double relative[16];
        KgeMatrixIdentity(relative);
        KgeAMatrixMult(relative, current, inverse);
        double q[4];
        KgeRMatrixToQuaternion(q, relative);
        std::memcpy(previous, current, sizeof(previous));
        double axis[3] = {q[0], q[1], q[2]};
        const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        for (double& component : axis)
            component = length > 0.0 ? component / length : 0.0;
        const float w = static_cast<float>(std::max(-1.0, std::min(1.0, q[3])));
        // A quarter turn about Y has w 0.7071, so the angle is -2 * 0.7854 = -1.5708 radians, and
        // the axis (0, 1, 0) becomes (0, 0, 1) by the same change of axes as positions.
        kfrotkey3ds key{FileFloat(-2.0f * std::acos(w)), FileFloat(axis[0]), FileFloat(-axis[2]), FileFloat(axis[1])};
        // A key without a turn has no axis either, so it is written as angle 0 about (-1, 0, 0).
        if (std::fabs(key.x) < 1e-5f && std::fabs(key.y) < 1e-5f && std::fabs(key.z) < 1e-5f &&
            std::fabs(key.angle) < 1e-5f) {
            key.angle = 0.0f;
            key.x = -1.0f;
        }
        values[i] = key;
    }
    return true;
}

void KZelWriter3DS::ConvTCXto3DS(double* out, KZelVector4 t)
{
    // The change PointOf makes, but in doubles and without FileFloat, so a Z of 0 comes out as -0.
    out[0] = t[0];
    out[1] = -t[2];
    out[2] = t[1];
}

void KZelWriter3DS::ConvSCXto3DS(double* out, KZelVector4 s)
{
    out[0] = s[0];
    out[1] = s[2];
    out[2] = s[1];
}

void KZelWriter3DS::ConvRCXto3DS(double* out, KZelVector4 e)
{
    double m[16];
    KgeEulerXYZToRMatrix(m, e[0], e[1], e[2]);
    double q[4];
    KgeRMatrixToQuaternion(q, m);
    // Euler angles cannot be swapped one by one as sizes can, because the turns build on each
    // other. The vector part of a quaternion changes axes like a position while its fourth value
    // stays: 90 degrees about Y becomes 90 degrees about Z.
    const double turned[4] = {q[0], -q[2], q[1], q[3]};
    KgeQuaternionToRMatrix(m, turned);
    KgeRMatrixToEulerXYZ(out, m);
}

} // namespace zelsdk_2012_0
