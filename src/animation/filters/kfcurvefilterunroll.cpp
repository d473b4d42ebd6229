/*
 * Unrolls Euler rotation curves for curve-engine nodes and for scene curves. The Apply overloads
 * that accept their input end in one key walk, UnrollKeys, which both filters inherit. The walk
 * reads key i of three curves as one triple, so the keys must be in step: either the originals
 * already share their times and are changed in place, or copies are synchronised, unrolled and
 * written back over the span. The rotation order and the scene filter's layer type are kept
 * between calls and steer later calls with loose curves.
 */
#include "animation/filters/kfcurvefilterunroll.h"

#include "animation/filters/kfcurvefilterworkcurves.h"
#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

using namespace kfcurvefilter_detail;

namespace {

const char* kName = "Unroll Filter";
const char* kErrors[] = {"No key", "Left unchanged", "Need rotation curvenode", "Unexepected"};
const char* kNotRotationNode = "Unroll Filter, Works only on rotation CurveNodes.";
const char* kNoKey = "Unroll Filter, No key to be filtered.";
const char* kNotEnoughCurves = "Unroll Filter. Not enough animation curves.";
const char* kNotAnimated = "Unroll Filter. Not all channels are animated";
const char* kNotSceneRotationNode = "Unroll Filter. Not a Rotation node!";

/// The earliest first key and the latest last key of the curves that have keys, clamped to
/// the filter's span.
template <typename Curve>
void KeyRange(Curve* const* curves, int count, KTime spanStart, KTime spanStop, KTime& start, KTime& stop)
{
    // The seeds are inverted so that the first curve with keys replaces both. Keys from 1 s to 5 s
    // with a span of 2 s to 10 s give 2 s to 5 s; a span that misses the keys gives a start after
    // the stop.
    KTime first = KFCURVEFILTER_HIGHEST_TIME;
    KTime last = KFCURVEFILTER_LOWEST_TIME;
    for (int i = 0; i < count; ++i) {
        const int keys = curves[i]->KeyGetCount();
        if (keys <= 0)
            continue;
        first = std::min(first, curves[i]->KeyGetTime(0));
        last = std::max(last, curves[i]->KeyGetTime(keys - 1));
    }
    start = std::max(spanStart, first);
    stop = std::min(spanStop, last);
}

/// The keys of the first copy at the range's ends, truncated; false when it has none. The end
/// stays within the keys every copy holds.
template <typename Curve>
bool KeyIndices(Curve* const* copies, int count, KTime start, KTime stop, int& startKey, int& endKey)
{
    int hint = -1;
    // The casts drop the fraction: position 2.7 gives key 2, so the walk may begin at a key before
    // the range.
    startKey = static_cast<int>(copies[0]->KeyFind(start, &hint));
    endKey = static_cast<int>(copies[0]->KeyFind(stop, &hint));
    if (startKey < 0)
        return false;
    for (int i = 0; i < count; ++i)
        endKey = std::min(endKey, copies[i]->KeyGetCount() - 1);
    return true;
}

/// Whether the curves hold count keys each, at the same times, every time after the one before.
bool SharedRisingTimes(KFCurve* const* curves, int count)
{
    for (int c = 0; c < 3; ++c) {
        if (curves[c]->KeyGetCount() != count)
            return false;
    }
    for (int i = 0; i < count; ++i) {
        const KTime time = curves[0]->KeyGetTime(i);
        if (i > 0 && !(curves[0]->KeyGetTime(i - 1) < time))
            return false;
        if (curves[1]->KeyGetTime(i) != time || curves[2]->KeyGetTime(i) != time)
            return false;
    }
    return true;
}

} // namespace

namespace kfcurvefilter_detail {

// The global settings are read here and not during the walk, so a later change to them reaches an
// existing filter only through a reset.
void UnrollParameters::ResetParameters()
{
    mQualityTolerance = KFCURVE_GetRotationFilterUnrollQuality();
    mTestForPath = KFCURVE_GetRotationFilterUnrollTestForPath();
    mRotationOrder = 0;
}

double UnrollParameters::InterpolationQualityFactor(const double* reference, const double* unrolled)
{
    double a[16] = {};
    double b[16] = {};
    double relative[16] = {};
    double q[4] = {};
    KgeEulerXYZToRMatrix(a, reference);
    KgeEulerXYZToRMatrix(b, unrolled);
    // One matrix times the other's transpose is the turn between the two orientations, and its
    // size is read from the quaternion's scalar part.
    KgeRMatrixMultTranspose(relative, a, b);
    KgeRMatrixToQuaternion(q, relative);
    // Rounding can carry the scalar part of a turn of nothing just past 1.
    const double w = std::max(-1.0, std::min(1.0, q[3]));
    // A scalar part of 0.5 gives 2 x 60 = 120 degrees. If the triples differ by 120 in one angle,
    // the squared distance is 14400 and the factor 14400 / 14400 = 1.
    const double turn = 2.0 * std::acos(w) * 57.29577951308232;
    double distance = 0.0;
    for (int c = 0; c < 3; ++c)
        distance += (reference[c] - unrolled[c]) * (reference[c] - unrolled[c]);
    // A NaN angle in either triple makes this comparison false and gives 100, so a NaN reference
    // passes the path test for tolerances up to 100 and gives way to a finite result.
    return distance > 2.220446049250313e-16 ? turn * turn / distance : 100.0;
}

// An accepted result becomes the reference for the next key, so a correction carries forward:
// after a key at 170, -175 becomes 185, and a following -160 becomes 200. The keys must therefore
// be visited in rising order, and the three curves must hold the keys from startKey to endKey.
template <typename Curve, typename Flipped>
void UnrollParameters::UnrollKeys(Curve* const* curves, int startKey, int endKey, Flipped flipped)
{
    double reference[3] = {0.0, 0.0, 0.0};
    // A walk that starts later takes the start key's own angles as reference, so its first key is
    // measured against itself and not against zero.
    if (startKey != 0) {
        for (int c = 0; c < 3; ++c)
            reference[c] = curves[c]->KeyGetValue(startKey);
    }
    const bool euler = mRotationOrder >= 0 && mRotationOrder < KmEulerAxisCount;
    for (int i = startKey; i <= endKey; ++i) {
        double current[3];
        for (int c = 0; c < 3; ++c)
            current[c] = curves[c]->KeyGetValue(i);
        double out[3] = {current[0], current[1], current[2]};
        const bool flip =
            euler && FiniteAngles(reference) && KmEulerClosest(out, current, reference, KmEulerAxis[mRotationOrder]);
        for (int c = 0; c < 3; ++c)
            curves[c]->KeySetValue(i, static_cast<float>(out[c]));
        if (flip)
            flipped(i);
        // An angle that is not a number never becomes the reference.
        if (FiniteAngles(out) && (!mTestForPath || InterpolationQualityFactor(reference, out) >= mQualityTolerance))
            std::copy(out, out + 3, reference);
    }
}

} // namespace kfcurvefilter_detail

KFCurveFilterUnroll::KFCurveFilterUnroll() : KFCurveFilter(kName, kErrors, 4) { Reset(); }

KFCurveFilterUnroll::~KFCurveFilterUnroll() = default;

bool KFCurveFilterUnroll::Apply(KFCurve&)
{
    GetError().SetLastError(2, kNotRotationNode);
    return false;
}

bool KFCurveFilterUnroll::Apply(KFCurve** curves, int count)
{
    if (!curves || count != 3 || !curves[0] || !curves[1] || !curves[2]) {
        GetError().SetLastError(2, kNotRotationNode);
        return false;
    }
    // The node's Apply reads the rotation order back from the lent node, so this filter's own
    // order survives the round trip. If no node can be made, the result is false and no error is
    // set here.
    LentRotationNode node(curves, mRotationOrder);
    return node.Get() && Apply(*node.Get(), true);
}

bool KFCurveFilterUnroll::Apply(KFCurveNode& node, bool)
{
    bool rotation = node.GetLayerType() == KFCurveNode::eLayerTypeEulerXYZ;
    for (const char* name : {"X", "Y", "Z"}) {
        // A name that is not found passes this loop; DoUnroll then requires three children, each
        // with a curve, and takes them by position.
        const KFCurveNode* channel = node.FindRecursive(name);
        rotation = rotation && (!channel || channel->FCurveGet());
    }
    if (!rotation) {
        GetError().SetLastError(2, kNotRotationNode);
        return false;
    }
    mRotationOrder = node.GetRotationOrder();
    return DoUnroll(&node);
}

bool KFCurveFilterUnroll::DoUnroll(KFCurveNode* node)
{
    KFCurve* curves[3] = {nullptr, nullptr, nullptr};
    bool rotation = node && node->GetCount() == 3 && node->GetLayerType() == KFCurveNode::eLayerTypeEulerXYZ;
    for (int c = 0; rotation && c < 3; ++c) {
        curves[c] = node->Get(c)->FCurveGet();
        rotation = curves[c] != nullptr;
    }
    if (!rotation) {
        GetError().SetLastError(2, kNotRotationNode);
        return false;
    }
    if (node->KeyGetCount(false) == 0) {
        GetError().SetLastError(0, kNoKey);
        return false;
    }
    if (UnrollWholeCurves(curves))
        return true;
    KTime start, stop;
    KeyRange(curves, 3, GetStartTime(), GetStopTime(), start, stop);

    Owned<KFCurveNode> clone(node->Clone(false));
    KFCurve* copies[3] = {nullptr, nullptr, nullptr};
    for (int c = 0; clone && c < 3; ++c) {
        copies[c] = clone->Get(c) ? clone->Get(c)->FCurveGet() : nullptr;
        if (!copies[c])
            return false;
    }
    if (!clone)
        return false;
    // Synchronising can add keys, so the key indices are looked up only afterwards; start and stop
    // are times and stay valid.
    SyncIfNeeded(copies, 3, GetStartTime(), GetStopTime());

    int startKey = 0;
    int endKey = 0;
    if (!KeyIndices(copies, 3, start, stop, startKey, endKey)) {
        GetError().SetLastError(0, kNoKey);
        return false;
    }
    UnrollKeys(copies, startKey, endKey, [](int) {});
    // With a single key in the range nothing is written back, yet the call still answers true.
    if (endKey > startKey)
        node->Replace(clone.get(), GetStartTime(), GetStopTime(), false, true, KTime(0));
    return true;
}

bool KFCurveFilterUnroll::UnrollWholeCurves(KFCurve* const* curves)
{
    const int count = curves[0]->KeyGetCount();
    if (count < 2 || !SharedRisingTimes(curves, count))
        return false;
    // The walk below runs from key 0 to the last one, so a key outside the span would be changed
    // too.
    if (GetStartTime() > curves[0]->KeyGetTime(0) || GetStopTime() < curves[0]->KeyGetTime(count - 1))
        return false;
    const unsigned lastY = curves[1]->KeyGetTangeantMode(count - 1);
    if (lastY == KFCURVE_TANGEANT_USER || lastY == KFCURVE_TANGEANT_USER_BREAK)
        return false;
    // Saved before the walk because key 0 can change as well: against the reference (0, 0, 0) a
    // first key of (350, 0, 0) becomes (-10, 0, 0), while the X curve's own value is set to 350.
    float firstValues[3];
    for (int c = 0; c < 3; ++c) {
        firstValues[c] = curves[c]->KeyGetValue(0);
        curves[c]->KeyModifyBegin();
    }
    UnrollKeys(curves, 0, count - 1, [](int) {});
    for (int c = 0; c < 3; ++c) {
        curves[c]->ClearCandidate();
        curves[c]->SetValue(firstValues[c]);
        curves[c]->KeyModifyEnd();
    }
    return true;
}

void KFCurveFilterUnroll::Reset()
{
    ResetParameters();
    KFCurveFilter::Reset();
}

KZelAnimCurveFilterUnroll::KZelAnimCurveFilterUnroll() { FillError(kErrors, 4); }

KZelAnimCurveFilterUnroll::~KZelAnimCurveFilterUnroll() = default;

const char* KZelAnimCurveFilterUnroll::GetName() const { return kName; }

bool KZelAnimCurveFilterUnroll::NeedApply(KZelAnimCurveNode& node)
{
    int order = 0;
    std::vector<KZelAnimCurve*> curves;
    if (!ExamineNode(node, kNotAnimated, 2, kNotSceneRotationNode, order, curves))
        return false;
    if (static_cast<int>(curves.size()) != ExpectedCurveCount()) {
        GetError()->SetLastError(3, kNotEnoughCurves);
        return false;
    }
    return true;
}

bool KZelAnimCurveFilterUnroll::Apply(KZelAnimCurveNode& node)
{
    int order = 0;
    std::vector<KZelAnimCurve*> curves;
    if (!ExamineNode(node, kNotAnimated, 2, kNotSceneRotationNode, order, curves))
        return false;
    mRotationOrder = order;
    if (curves.size() != 3) {
        GetError()->SetLastError(3, kNotEnoughCurves);
        return false;
    }
    return Apply(curves.data(), 3);
}

// The layer type kept from the last examined node decides how many curves are expected and how
// they are written back, so a call with loose curves depends on earlier calls.
bool KZelAnimCurveFilterUnroll::Apply(KZelAnimCurve** curves, int count)
{
    if (!CurvesExpected(curves, count)) {
        GetError()->SetLastError(3, kNotEnoughCurves);
        return false;
    }
    int keys = 0;
    for (int i = 0; i < count; ++i)
        keys += curves[i]->KeyGetCount();
    if (keys == 0) {
        GetError()->SetLastErrorID(0);
        return false;
    }
    KTime start, stop;
    KeyRange(curves, count, GetStartTime(), GetStopTime(), start, stop);

    Owned<KZelAnimCurve> owned[4];
    KZelAnimCurve* copies[4] = {nullptr, nullptr, nullptr, nullptr};
    KFCurve* rebuilt[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < count; ++i) {
        owned[i].reset(KZelAnimCurve::Create(curves[0]->GetScene(), ("tmp" + std::to_string(i)).c_str()));
        if (!owned[i])
            return false;
        owned[i]->CopyFrom(*curves[i], true);
        copies[i] = owned[i].get();
        // These pointers reach the curves inside the copies without owning them, so the
        // synchronising and the walk below change what is written back.
        rebuilt[i] = copies[i]->GetKFCurve();
    }
    SyncIfNeeded(copies, count, GetStartTime(), GetStopTime());

    int startKey = 0;
    int endKey = 0;
    if (!KeyIndices(copies, count, start, stop, startKey, endKey)) {
        GetError()->SetLastError(0, kNoKey);
        return false;
    }
    UnrollKeys(copies, startKey, endKey, [&](int i) {
        if (!mForceAutoTangents)
            return;
        // A flip mirrors the middle angle, for example y to 180 - y, so a user slope set for the
        // old values no longer fits. Keys of other interpolation or tangent modes are passed over.
        for (int c = 0; c < 3; ++c) {
            KZelAnimCurve& copy = *copies[c];
            const unsigned tangent = copy.KeyGetTangentMode(i, false);
            if (copy.KeyGetInterpolation(i) != KZelAnimCurveDef::eKeyCubic ||
                (tangent != KZelAnimCurveDef::eSlopeUser && tangent != KZelAnimCurveDef::eSlopeUserBreak))
                continue;
            copy.KeySetTangentMode(i, static_cast<KZelAnimCurveDef::ETangentMode>(
                                          KZelAnimCurveDef::eSlopeAuto | KZelAnimCurveDef::eSlopeProgressiveClamp));
            copy.KeySetLeftDerivative(i, 0.0f);
            copy.KeySetLeftTangentWeight(i, 0.3333333f, true);
            copy.KeySetRightDerivative(i, 0.0f);
            copy.KeySetRightTangentWeight(i, 0.3333333f, true);
        }
    });
    if (endKey > startKey)
        WriteBackRotation(mLayerType, mRotationOrder, curves, rebuilt, GetStartTime(), GetStopTime());
    return true;
}

void KZelAnimCurveFilterUnroll::Reset()
{
    ResetParameters();
    mForceAutoTangents = false;
    SceneRotationFilter::Reset();
}

} // namespace zelsdk_2012_0
