/*
 * Thins out flat keys with one templated reduction shared by the curve engine's filter and the
 * scene's filter. Each Apply on a node first refuses nodes it must leave alone, picks a threshold
 * by name and lends it to the tolerances while the base class carries the call on. The reduction
 * walks a curve from the top key down, so removals never shift the indexes still to be visited.
 * Small overloads hide where the two curve families differ.
 */
#include "animation/filters/kfcurvefilterconstantkeyreducer.h"

#include "animation/filters/kfcurvefilterkeys.h"
#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kfcurveplot.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

using namespace kfcurvefilter_detail;

namespace {

const char* kName = "Constant Key Reducer";
const char* kErrors[] = {"No key", "Left unchanged"};

/// A default as the family stores it.
double Stored(double value, bool singlePrecision)
{
    // The trip through float yields the float nearest to 0.009, which as a double no longer equals
    // 0.009.
    return singlePrecision ? static_cast<double>(static_cast<float>(value)) : value;
}

bool Named(const char* name, const char* shortName, const char* longName)
{
    return std::strcmp(name, shortName) == 0 || std::strcmp(name, longName) == 0;
}

/// The value band of a reference; the curve engine keeps its ends in single precision.
void Band(KFCurve&, double value, double tolerance, double& low, double& high)
{
    // The ends are rounded to float because the engine's key values are floats, so both sides of
    // the comparison have the same precision.
    low = static_cast<float>(value - tolerance);
    high = static_cast<float>(value + tolerance);
}
void Band(KZelAnimCurve&, double value, double tolerance, double& low, double& high)
{
    low = value - tolerance;
    high = value + tolerance;
}

/// Every key gone: the curve engine keeps the first key's value as the curve's own.
void ClearAll(KFCurve& curve)
{
    // The value has to be read before the keys go, and key 0 must exist; Reduce turns away empty
    // curves first.
    const float value = curve.KeyGetValue(0);
    curve.KeyClear();
    curve.SetValue(value);
}
void ClearAll(KZelAnimCurve& curve) { curve.KeyClear(); }

// Both key indexes are inclusive. The last one drops with each removal, and the band is refilled
// for each new reference key.
struct Reduction
{
    int mFirst;
    int mLast;
    double mLow;
    double mHigh;
    bool mPureAutoOnly;
};

/// Key i and its neighbours up to two keys away inside [first, last] hold a value in the band
/// and, when cubic, a flat automatic tangent.
template <typename Curve>
bool IsFlat(Curve& curve, int i, const Reduction& r)
{
    const int low = std::max(i - 2, r.mFirst);
    const int high = std::min(i + 2, r.mLast);
    // The values first: they decide most keys, and no test changes what another answers.
    for (int k = high; k >= low; --k) {
        const double value = curve.KeyGetValue(k);
        // Written as a negated range test so that a value that is not a number fails it and its
        // key stays.
        if (!(r.mLow <= value && value <= r.mHigh))
            return false;
    }
    for (int k = high; k >= low; --k) {
        if (Interpolation(curve, k) != KFCURVE_INTERPOLATION_CUBIC)
            continue;
        if (r.mPureAutoOnly && !(TangentMode(curve, k) & KFCURVE_TANGEANT_AUTO))
            return false;
        // The slopes must be exactly zero; no tolerance is applied here.
        if (curve.KeyGetLeftAuto(k, false) != 0.0f || curve.KeyGetRightAuto(k, false) != 0.0f)
            return false;
    }
    return true;
}

} // namespace

namespace kfcurvefilter_detail {

// Defined in this source only, which is enough because both Apply overloads that use it are here;
// a use from another source would need its own instantiation.
template <typename Curve, typename Filter>
bool ConstantKeyReducerParameters::Reduce(Curve& curve, const Filter& filter, KError& error,
                                          const char* noKeyText)
{
    if (curve.KeyGetCount() <= 0) {
        error.SetLastError(0, noKeyText);
        return false;
    }
    Reduction r{filter.GetStartKey(curve), filter.GetStopKey(curve), 0.0, 0.0, mKeepNotPureAutoKeys};
    const int first = r.mFirst;
    int lowest = first;
    int i = r.mLast;
    if (mKeepFirstAndLastKeys) {
        i = r.mLast - 1;
        lowest = first + 1;
        // With a single key there is nothing between first and last. This leaves before
        // KeyModifyBegin, so the begin and end calls stay paired.
        if (i < 0)
            return true;
    }
    // Keys above the window the tests and removals look at are taken off the curve as they
    // are: a removal then moves only the window, however long the curve, and the walk stays
    // one pass over the keys.
    KFCurve* keys = EngineCurve(curve);
    std::vector<KPriFCurveKey> parked;
    curve.KeyModifyBegin();
    // Take ten linear keys, 0 to 5 at 2.0 and 6 to 9 at 1.0. Keys 9 and 8 form a run, but key 7
    // sees key 5 and ends it; 8 and 9 go. Keys 6, 5 and 4 each see the step and stay. Keys 3 to 0
    // form the next run and go, which leaves the old keys 4 to 7, two on each side of the step.
    while (i >= lowest) {
        // The slack lets keys pile up above the window so that they are parked in batches, not one
        // at each step. The window must hold at least two keys above i, since IsFlat reads that
        // far.
        if (keys && keys->KeyGetCount() - 1 - i > kParkingWindow + kParkingSlack)
            keys->KeyTakeTail(i + kParkingWindow + 1, parked);
        // The band stays fixed for the whole run, so a slow drift cannot carry it along: 1.0 with
        // tolerance 0.009 accepts about 0.991 to 1.009 until the run ends.
        Band(curve, curve.KeyGetValue(i), mValueTolerance, r.mLow, r.mHigh);
        int run = 0;
        int runLowest = i;
        while (i >= lowest && IsFlat(curve, i, r)) {
            runLowest = i--;
            ++run;
        }
        // Steps past the key that failed, whether it ended a run or was its own reference. It
        // stays on the curve, and the key below it becomes the next reference.
        if (i >= lowest)
            --i;
        if (run == 0)
            continue;
        // Parked keys count towards the whole curve. A run can cover everything only if it began
        // at the curve's last key, when nothing was parked yet, so the branches below work on a
        // complete curve.
        if (run != curve.KeyGetCount() + static_cast<int>(parked.size()))
            RemoveKeys(curve, runLowest, runLowest + run - 1);
        else if (mKeepOneKey)
            RemoveKeys(curve, first + 1, r.mLast);
        else
            ClearAll(curve);
        // Keeps the neighbour test inside the shortened curve: a last key of 9 becomes 7 after a
        // run of two.
        r.mLast -= run;
    }
    // The parked keys return before the edit is closed, so that it ends on the complete curve.
    if (keys)
        keys->KeyPutBackTail(parked);
    curve.KeyModifyEnd();
    return true;
}

// Calls may nest: each level saves what it found and puts it back, so a child's threshold is gone
// before its parent's own curve is filtered.
template <typename Apply>
bool ConstantKeyReducerParameters::WithThreshold(double threshold, Apply apply)
{
    const double derivative = mDerivativeTolerance;
    const double value = mValueTolerance;
    mDerivativeTolerance = threshold;
    mValueTolerance = threshold;
    const bool result = apply();
    mDerivativeTolerance = derivative;
    mValueTolerance = value;
    return result;
}

void ConstantKeyReducerParameters::ResetParameters(bool singlePrecision)
{
    mDerivativeTolerance = Stored(0.009, singlePrecision);
    mValueTolerance = Stored(0.009, singlePrecision);
    mTranslationThreshold = Stored(0.00009, singlePrecision);
    mRotationThreshold = Stored(0.009, singlePrecision);
    mScalingThreshold = Stored(0.004, singlePrecision);
    mDefaultThreshold = Stored(0.009, singlePrecision);
    mKeepFirstAndLastKeys = false;
    mKeepOneKey = false;
    mKeepNotPureAutoKeys = true;
}

// Names must not be null. The order of the tests decides mixed cases: a node "T" under a parent
// "R" gets the rotation threshold, while "X" under "T" gets the translation one.
double ConstantKeyReducerParameters::ThresholdFor(const char* name, const char* parentName) const
{
    if (Named(name, "R", "Lcl Rotation") || Named(parentName, "R", "Lcl Rotation"))
        return mRotationThreshold;
    if (Named(name, "S", "Lcl Scaling") || Named(parentName, "S", "Lcl Scaling"))
        return mScalingThreshold;
    if (Named(name, "T", "Lcl Translation") || Named(parentName, "T", "Lcl Translation"))
        return mTranslationThreshold;
    return mDefaultThreshold;
}

} // namespace kfcurvefilter_detail

KFCurveFilterConstantKeyReducer::KFCurveFilterConstantKeyReducer()
    : KFCurveFilter(kName, kErrors, 2), ConstantKeyReducerParameters(false)
{
    // Only the span needs opening here, since the parameters' constructor has already set the
    // defaults.
    KFCurveFilter::Reset();
}

KFCurveFilterConstantKeyReducer::~KFCurveFilterConstantKeyReducer() = default;

bool KFCurveFilterConstantKeyReducer::Apply(KFCurve& curve)
{
    return Reduce(curve, *this, GetError(), "ConstantKeyReducer, No key to be filtered.");
}

bool KFCurveFilterConstantKeyReducer::Apply(KFCurveNode& node, bool recursive)
{
    if (node.GetUseQuaternion() != 0 || KFCURVE_IsAllSameInterpolation(&node, KFCURVE_INTERPOLATION_CONSTANT, false))
        return false;
    const KFCurveNode* parent = node.GetParent();
    const double threshold = ThresholdFor(node.GetName(), parent ? parent->GetName() : "");
    // The base walk comes back to this override for each child, so each one is checked and given a
    // threshold by its own and its parent's name.
    return WithThreshold(threshold, [&] { return KFCurveFilter::Apply(node, recursive); });
}

void KFCurveFilterConstantKeyReducer::Reset()
{
    ResetParameters(false);
    KFCurveFilter::Reset();
}

KZelAnimCurveFilterConstantKeyReducer::KZelAnimCurveFilterConstantKeyReducer() : ConstantKeyReducerParameters(true)
{
    FillError(kErrors, 2);
}

KZelAnimCurveFilterConstantKeyReducer::~KZelAnimCurveFilterConstantKeyReducer() = default;

const char* KZelAnimCurveFilterConstantKeyReducer::GetName() const { return kName; }

bool KZelAnimCurveFilterConstantKeyReducer::Apply(KZelAnimCurve& curve)
{
    return Reduce(curve, *this, *GetError(), "Constant Key Reducer, No key to be filtered.");
}

bool KZelAnimCurveFilterConstantKeyReducer::Apply(KZelAnimCurveNode& node)
{
    if (!node.IsAnimated(false) || node.GetQuaternionInterpolation() != 0)
        return false;
    // Once obtained, the view has to be released on every way out. The names are read from it, so
    // the threshold is worked out before the release.
    KFCurveNode* view = node.GetKFCurveNode(false);
    if (!view)
        return false;
    if (KFCURVE_IsAllSameInterpolation(view, KFCURVE_INTERPOLATION_CONSTANT, false)) {
        node.ReleaseKFCurveNode();
        return false;
    }
    const KFCurveNode* parent = view->GetParent();
    const double threshold = ThresholdFor(view->GetName(), parent ? parent->GetName() : "");
    node.ReleaseKFCurveNode();
    return WithThreshold(threshold, [&] { return KZelAnimCurveFilter::Apply(node); });
}

void KZelAnimCurveFilterConstantKeyReducer::Reset()
{
    ResetParameters(true);
    KZelAnimCurveFilter::Reset();
}

} // namespace zelsdk_2012_0
