// The 3DS reader's keyframer tracks: static values always, TCB keys on the pass's animation
// layer when animation is read.

#include "formats/mesh/3ds/kzelreader3ds.h"

#include "animation/filters/kfcurvefilterkeyreducer.h"
#include "animation/filters/kfcurvefilterunroll.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimlayer.h"
#include "formats/mesh/3ds/kzelreader3dspass.h"
#include "formats/mesh/3ds/toolkit/kfrecords3ds.h"
#include "formats/mesh/3ds/toolkit/light3ds.h"
#include "math/kzelquaternion.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelcamera.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"

#include <climits>
#include <cmath>

namespace zelsdk_2012_0 {

namespace {

// Turns keyframer track records into node properties and animation curves. Four import methods
// each walk one kind of node record and hand its tracks to the Create methods, which pick the
// property, the axis and scale conversion and the default. The static value is set first;
// WriteKeys then fills curves if the pass has a layer and the track has keys. Rotation takes its
// own path, because its keys accumulate and must be unrolled before they are reduced. The pass's
// record and node lists are parallel, matched by index, so they must be filled before the import
// methods run.
typedef zelVectorTemplate3<double> Double3;

// Indexed by component, so the order must match the order in which the converters write their
// output.
const char* const kChannels[3] = {"X", "Y", "Z"};

// Counts frames at 30 per second, so frame 45 lands at 1.5 seconds.
KTime FrameTime(int32_t frame)
{
    KTime time;
    time.SetTime(0, 0, 0, frame, 0, KTime::eTimeMode30);
    return time;
}

/// Writes the track's keys, in order and each later than the one before, into the curves
/// (one per value component) as TCB keys; convert gives an accepted key's components. The
/// curves are sized for every key; the skipped ones leave no key behind.
template <size_t N, typename Value, typename Convert>
void WriteKeys(KZelAnimCurve* (&curves)[N], unsigned count, const keyheader3ds* keys, const Value* values,
               Convert convert, bool filter)
{
    // Every curve is opened for editing here and closed again after the key loop; the two loops
    // must stay paired.
    for (KZelAnimCurve* curve : curves) {
        curve->ResizeKeyBuffer(static_cast<int>(count));
        curve->KeyModifyBegin();
    }
    // The lowest possible start value lets a track begin on a negative frame.
    int32_t bound = INT32_MIN;
    int index = 0;
    for (unsigned i = 0; i < count; ++i) {
        const int32_t frame = static_cast<int32_t>(keys[i].frame);
        // Frames 0, 10, 10, 5, 20 give keys at 0, 10 and 20: the first of two duplicates wins. The
        // skip comes before convert, so a converter that keeps state, as the rotation one does,
        // never sees a rejected key.
        if (frame <= bound)
            continue;
        double value[N];
        // A track may have keys but no values; convert then gets null and has to supply a default
        // itself.
        convert(values ? &values[i] : nullptr, value);
        const uint16_t flags = keys[i].flags;
        // A spline parameter counts only when its flag bit is set; otherwise 0 is written,
        // whatever the record holds.
        const float tension = (flags & kKeyUsesTension) ? keys[i].tension : 0.0f;
        const float continuity = (flags & kKeyUsesContinuity) ? keys[i].continuity : 0.0f;
        const float bias = (flags & kKeyUsesBias) ? keys[i].bias : 0.0f;
        const KTime time = FrameTime(frame);
        for (size_t c = 0; c < N; ++c)
            curves[c]->KeySetTCB(index, time, static_cast<float>(value[c]), tension, continuity, bias);
        bound = frame;
        // Advances only for accepted keys, unlike i, so the key indices stay contiguous when
        // frames are skipped.
        ++index;
    }
    for (KZelAnimCurve* curve : curves)
        curve->KeyModifyEnd();
    if (filter) {
        KZelAnimCurveFilterKeyReducer reducer;
        reducer.SetPrecision(1.0);
        reducer.Apply(curves, static_cast<int>(N));
    }
}

/// The curves of a three-component property on the layer, made when missing; false when one
/// cannot be had.
bool CurvesOf(KZelTypedProperty<Double3>& property, KZelAnimLayer* layer, KZelAnimCurve* (&curves)[3])
{
    property.GetCurveNode(layer, true);
    for (int c = 0; c < 3; ++c) {
        // On a failure, curves made for earlier components stay on the layer, but the callers then
        // write no keys and the static value stands.
        curves[c] = property.GetCurve<KZelAnimCurve>(layer, kChannels[c], true);
        if (!curves[c])
            return false;
    }
    return true;
}

/// A track of three components into a property: its static value from the first value (or the
/// default), then with a layer and keys, the curves.
template <typename Value, typename Convert>
void ThreeComponentTrack(KZelTypedProperty<Double3>& property, KZelAnimLayer* layer, unsigned count,
                         const keyheader3ds* keys, const Value* values, const Double3& fallback, Convert convert,
                         bool filter)
{
    Double3 first = fallback;
    // Needs only values, not keys, so a track without key headers still gives its first value as
    // the static one.
    if (values && count > 0) {
        double v[3];
        convert(&values[0], v);
        first = Double3(v[0], v[1], v[2]);
    }
    property.Set(first);
    KZelAnimCurve* curves[3];
    // CurvesOf comes last in the test on purpose: it creates curves, so a track without a layer or
    // keys must be turned away before it runs.
    if (!layer || count == 0 || !keys || !CurvesOf(property, layer, curves))
        return;
    // Handles the null value here, so the converters passed in by the Create methods may
    // dereference their argument unchecked.
    WriteKeys(curves, count, keys, values, [&](const Value* value, double* out) {
        if (value) {
            convert(value, out);
        } else {
            for (int c = 0; c < 3; ++c)
                out[c] = fallback[c];
        }
    }, filter);
}

// The one-component counterpart of ThreeComponentTrack: the curve is fetched without a channel
// name, and the fallback stands in for missing values both in the static value and in the keys.
void ScalarTrack(KZelTypedProperty<double>& property, KZelAnimLayer* layer, unsigned count, const keyheader3ds* keys,
                 const float* values, double fallback, bool filter)
{
    property.Set(values && count > 0 ? values[0] : fallback);
    if (!layer || count == 0 || !keys)
        return;
    property.GetCurveNode(layer, true);
    KZelAnimCurve* curves[1] = {property.GetCurve<KZelAnimCurve>(layer, nullptr, true)};
    if (!curves[0])
        return;
    WriteKeys(curves, count, keys, values, [&](const float* value, double* out) { out[0] = value ? *value : fallback; },
              filter);
}

/// A rotation key as a quaternion of the scene: its axis taken into Y-up axes, its angle
/// negated. A key without a usable axis or angle turns nothing.
KZelQuaternion QuaternionOf(const kfrotkey3ds* key)
{
    if (!key)
        return KZelQuaternion(0.0, 0.0, 0.0, 1.0);
    // Same axis change as for positions. A quarter turn about the file's z axis becomes axis (0,
    // 1, 0) with angle -pi/2, giving the quaternion (0, -0.707, 0, 0.707).
    double axis[3] = {key->x, key->z, -key->y};
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const double angle = -static_cast<double>(key->angle);
    // Written as a negated comparison so that a NaN length is caught along with zero; either would
    // spoil the division below.
    if (!(length > 0.0) || !std::isfinite(length) || !std::isfinite(angle))
        return KZelQuaternion(0.0, 0.0, 0.0, 1.0);
    const double s = std::sin(angle / 2.0);
    KZelQuaternion q(axis[0] / length * s, axis[1] / length * s, axis[2] / length * s, std::cos(angle / 2.0));
    q.Normalize();
    return q;
}

// Goes through a matrix to get the three angles. Angles derived this way can jump between
// neighbouring keys, which is why the rotation track is unrolled afterwards.
void EulerOf(const KZelQuaternion& q, double* out)
{
    KZelXMatrix matrix;
    matrix.SetQ(q);
    const KZelVector4 r = matrix.GetR();
    for (int c = 0; c < 3; ++c)
        out[c] = r[c];
}

} // namespace

// ---------------------------------------------------------------------------------------
// Tracks

bool KZelReader3DS::CreateTransDataFrom3DSAnim(KZelNode* node, unsigned count, keyheader3ds* keys, point3ds* values)
{
    if (!node)
        return true;
    // With a reference node the positions stay in file units; otherwise the factor is multiplied
    // into each one. At factor 10 the point (1, 2, 3) becomes (10, 30, -20).
    const double scale = mReferenceNode ? 1.0 : mScaleFactor;
    ThreeComponentTrack(node->LclTranslation, mPass->mLayer, count, keys, values, Double3(0.0, 0.0, 0.0),
                        [scale](const point3ds* p, double* out) {
                            out[0] = p->x * scale;
                            out[1] = p->z * scale;
                            out[2] = -p->y * scale;
                        },
                        mFilter);
    return true;
}

bool KZelReader3DS::CreateScaleDataFrom3DSAnim(KZelNode* node, unsigned count, keyheader3ds* keys, point3ds* values)
{
    if (!node)
        return true;
    // Scale factors swap y and z like positions but keep their sign, since an axis and its
    // opposite stretch alike: (2, 3, 4) becomes (2, 4, 3). Missing values mean 1, not 0, which
    // would collapse the node.
    ThreeComponentTrack(node->LclScaling, mPass->mLayer, count, keys, values, Double3(1.0, 1.0, 1.0),
                        [](const point3ds* p, double* out) {
                            out[0] = p->x;
                            out[1] = p->z;
                            out[2] = p->y;
                        },
                        mFilter);
    return true;
}

bool KZelReader3DS::CreateColorDataFrom3DSAnim(KZelNode* node, unsigned count, keyheader3ds* keys, fcolor3ds* values)
{
    // A null node also gives false here, while the other Create methods return true for it. The
    // light imports ignore the result, so such a node merely goes uncoloured.
    KZelNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    if (!attribute || (!node->GetLight() && !node->GetMarker()))
        return false;
    ThreeComponentTrack(attribute->Color, mPass->mLayer, count, keys, values, Double3(1.0, 1.0, 1.0),
                        [](const fcolor3ds* c, double* out) {
                            out[0] = c->red;
                            out[1] = c->green;
                            out[2] = c->blue;
                        },
                        mFilter);
    return true;
}

bool KZelReader3DS::CreateRotDataFrom3DSAnim(KZelNode* node, unsigned count, keyheader3ds* keys, kfrotkey3ds* values)
{
    if (!node)
        return true;
    double first[3];
    // The static rotation is the first key's turn alone, which is also what the accumulation
    // yields for the first accepted key.
    EulerOf(QuaternionOf(values && count > 0 ? &values[0] : nullptr), first);
    node->LclRotation.Set(Double3(first[0], first[1], first[2]));
    KZelAnimLayer* layer = mPass->mLayer;
    KZelAnimCurve* curves[3];
    if (!layer || count == 0 || !keys || !CurvesOf(node->LclRotation, layer, curves))
        return true;
    // Each key turns on from where the one before left the node.
    KZelQuaternion accumulated(0.0, 0.0, 0.0, 1.0);
    WriteKeys(curves, count, keys, values, [&](const kfrotkey3ds* key, double* out) {
        // Relies on WriteKeys converting accepted keys once each and in order. Two keys of 30
        // degrees about one axis leave the node turned by 30 and then 60 degrees in size.
        // Normalizing each time keeps rounding errors from building up over a long track.
        accumulated = QuaternionOf(key).Product(accumulated);
        accumulated.Normalize();
        EulerOf(accumulated, out);
    }, false);
    // Removes full-turn jumps between keys, so that 179 followed by -179 continues as 181 instead
    // of spinning back.
    KZelAnimCurveFilterUnroll unroll;
    unroll.SetTestForPath(true);
    unroll.SetQualityTolerance(0.25);
    unroll.Apply(curves, 3);
    if (mFilter) {
        KZelAnimCurveFilterKeyReducer reducer;
        reducer.SetPrecision(1.0);
        reducer.Apply(curves, 3);
    }
    return true;
}

// A node without a light is passed over and still counts as success. Without values the cone angle
// is 45.
bool KZelReader3DS::CreateScalarDataFrom3DSAnim(KZelNode* node, unsigned count, keyheader3ds* keys, float* values)
{
    if (KZelLight* light = node ? node->GetLight() : nullptr)
        ScalarTrack(light->ConeAngle, mPass->mLayer, count, keys, values, 45.0, mFilter);
    return true;
}

// The field of view is taken as stored, with 45 when the track has no values; nodes without a
// camera are left alone.
bool KZelReader3DS::CreateFOVDataFrom3DSAnim(KZelNode* node, unsigned count, keyheader3ds* keys, float* values)
{
    if (KZelCamera* camera = node ? node->GetCamera() : nullptr)
        ScalarTrack(camera->FieldOfView, mPass->mLayer, count, keys, values, 45.0, mFilter);
    return true;
}

// Works like the field of view track, but a missing roll means 0.
bool KZelReader3DS::CreateRollDataFrom3DSAnim(KZelNode* node, unsigned count, keyheader3ds* keys, float* values)
{
    if (KZelCamera* camera = node ? node->GetCamera() : nullptr)
        ScalarTrack(camera->Roll, mPass->mLayer, count, keys, values, 0.0, mFilter);
    return true;
}

// ---------------------------------------------------------------------------------------
// The keyframer's nodes

bool KZelReader3DS::ImportMeshAnim()
{
    KPass& p = *mPass;
    for (size_t i = 0; i < p.mMeshNodeRecords.size(); ++i) {
        kfmesh3ds& r = *p.mMeshNodeRecords[i];
        // May be null; the track methods then do nothing and report success, so the loop carries
        // on with the next record.
        KZelNode* node = p.mMeshNodes[i];
        if (!CreateTransDataFrom3DSAnim(node, r.position.keycount, r.position.keys, r.position.values) ||
            !CreateRotDataFrom3DSAnim(node, r.rotation.keycount, r.rotation.keys, r.rotation.values) ||
            !CreateScaleDataFrom3DSAnim(node, r.scale.keycount, r.scale.keys, r.scale.values))
            return false;
    }
    return true;
}

bool KZelReader3DS::ImportOmnilightAnim()
{
    KPass& p = *mPass;
    for (size_t i = 0; i < p.mOmniNodeRecords.size(); ++i) {
        kfomni3ds& r = *p.mOmniNodeRecords[i];
        KZelNode* node = p.mOmniNodes[i];
        CreateTransDataFrom3DSAnim(node, r.position.keycount, r.position.keys, r.position.values);
        CreateColorDataFrom3DSAnim(node, r.color.keycount, r.color.keys, r.color.values);
        const int omni = p.mOmniOfNode[i];
        KZelLight* light = node ? node->GetLight() : nullptr;
        // A negative index means the node has no light record, and its intensity is then left as
        // it was. The multiplier becomes a percentage, so 0.5 gives 50; it is a static value
        // without keys.
        if (light && omni >= 0 && p.mOmnis[static_cast<size_t>(omni)])
            light->Intensity.Set(100.0 * p.mOmnis[static_cast<size_t>(omni)]->multiplier);
    }
    return true;
}

bool KZelReader3DS::ImportSpotlightAnim()
{
    KPass& p = *mPass;
    for (size_t i = 0; i < p.mSpotNodeRecords.size(); ++i) {
        kfspot3ds& r = *p.mSpotNodeRecords[i];
        KZelNode* node = p.mSpotNodes[i];
        CreateTransDataFrom3DSAnim(node, r.position.keycount, r.position.keys, r.position.values);
        CreateColorDataFrom3DSAnim(node, r.color.keycount, r.color.keys, r.color.values);
        CreateScalarDataFrom3DSAnim(node, r.hotspot.keycount, r.hotspot.keys, r.hotspot.values);
        const int spot = p.mSpotOfNode[i];
        KZelLight* light = node ? node->GetLight() : nullptr;
        if (light && spot >= 0 && p.mSpots[static_cast<size_t>(spot)])
            light->Intensity.Set(100.0 * p.mSpots[static_cast<size_t>(spot)]->multiplier);
        // The target is a node of its own and its track takes the same axis change and scale as
        // the light's position, keeping the two consistent. A null target is skipped.
        CreateTransDataFrom3DSAnim(p.mSpotTargetNodes[i], r.target.keycount, r.target.keys, r.target.values);
    }
    return true;
}

// Position and target move two separate nodes, while field of view and roll go to the camera held
// by the first. The results of the track methods are not checked, so one unusable track does not
// stop the rest.
bool KZelReader3DS::ImportCameraAnim()
{
    KPass& p = *mPass;
    for (size_t i = 0; i < p.mCameraNodeRecords.size(); ++i) {
        kfcamera3ds& r = *p.mCameraNodeRecords[i];
        KZelNode* node = p.mCameraNodes[i];
        CreateTransDataFrom3DSAnim(node, r.position.keycount, r.position.keys, r.position.values);
        CreateFOVDataFrom3DSAnim(node, r.fov.keycount, r.fov.keys, r.fov.values);
        CreateRollDataFrom3DSAnim(node, r.roll.keycount, r.roll.keys, r.roll.values);
        CreateTransDataFrom3DSAnim(p.mCameraTargetNodes[i], r.target.keycount, r.target.keys, r.target.values);
    }
    return true;
}

} // namespace zelsdk_2012_0
