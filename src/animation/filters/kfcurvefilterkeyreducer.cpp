/*
 * Thins the keys of a curve by growing a two-key fit until it is close enough, then merging that
 * fit back. The single-curve Apply of both filter classes goes to Reduce, which clamps the span,
 * lets KeyReducer build the fit on a work curve and writes to the source curve only in the final
 * merge. The array and node forms go through ReduceThenSync, which holds mKeySync off during the
 * reduction and synchronises the curves afterwards. The overloads at the top hide the differences
 * between the two curve families from the templates.
 */
#include "animation/filters/kfcurvefilterkeyreducer.h"

#include "animation/filters/kfcurvefilterkeys.h"
#include "animation/filters/kfcurvefilterkeysync.h"
#include "animation/filters/kfcurvefilterworkcurves.h"
#include "animation/filters/kfcurveutils.h"
#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kzelanimcurve.h"

#include <cmath>
#include <vector>

namespace zelsdk_2012_0 {

using namespace kfcurvefilter_detail;

namespace {

const char* kName = "Bezier Fit/Key Reducer";
// The error numbers set below count into this list from 0, so error 1 is "Left unchanged". The
// constructors pass the list's length as a literal 2, which must follow any change here.
const char* kErrors[] = {"No key", "Left unchanged"};

/// The curve engine measures in double; the scene in single precision, widened at the end.
double SquaredError(KFCurve&, float fitValue, float keyValue)
{
    const double difference = static_cast<double>(fitValue) - static_cast<double>(keyValue);
    return difference * difference;
}
double SquaredError(KZelAnimCurve&, float fitValue, float keyValue)
{
    const float difference = fitValue - keyValue;
    return static_cast<double>(difference * difference);
}

/// A cubic, unweighted key with one-third weights and no velocity.
void SetFitKey(KFCurve& fit, int index, KTime time, float value, unsigned tangent, float right, float nextLeft)
{
    // right is the slope leaving this key and nextLeft the slope arriving at the key after it.
    // Both ends of a segment are thus stored on its left key, which AddSourceKey relies on.
    fit.KeySet(index, time, value, KFCURVE_INTERPOLATION_CUBIC, tangent, right, nextLeft, 0, KFCURVE_DEFAULT_WEIGHT,
               KFCURVE_DEFAULT_WEIGHT, 0.0f, 0.0f);
}
void SetFitKey(KZelAnimCurve& fit, int index, KTime time, float value, unsigned tangent, float right, float nextLeft)
{
    // The cast needs both families to number their tangent modes alike, since callers pass the
    // curve engine's constants.
    fit.KeySet(index, time, value, KZelAnimCurveDef::eKeyCubic, static_cast<KZelAnimCurveDef::ETangentMode>(tangent),
               right, nextLeft, KZelAnimCurveDef::eWeightOff, KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0.0f,
               0.0f);
}

/// The largest squared distance of the source keys from..to - 1 from the fit, and the first
/// key at that distance; maxIndex stays as it was when every distance is 0.
template <typename Curve>
double FindMaxError(Curve& curve, Curve& fit, int from, int to, int& maxIndex)
{
    double largest = 0.0;
    // Handed to each Evaluate in turn; the times only rise, so the place found for one key is a
    // good start for the next.
    int hint = -1;
    for (int k = from; k < to; ++k) {
        const double error = SquaredError(curve, fit.Evaluate(curve.KeyGetTime(k), &hint), curve.KeyGetValue(k));
        if (error > largest) {
            largest = error;
            maxIndex = k;
        }
    }
    return largest;
}

/// Adds source key k to the fit with the source's slopes on both sides; false when the fit
/// cannot take it.
template <typename Curve>
bool AddSourceKey(Curve& curve, Curve& fit, int k)
{
    KFCurve* fitKeys = EngineCurve(fit);
    const KTime time = curve.KeyGetTime(k);
    const int j = fit.KeyAdd(time);
    // An index of 0 would leave no key before the new one, whose slope is read and rewritten
    // below. The half-changed fit is harmless to the source curve, as Reduce then gives up before
    // merging.
    if (j < 1 || !fitKeys)
        return false;
    const float right = curve.KeyGetRightDerivative(k);
    const float left = curve.KeyGetLeftDerivative(k);
    const unsigned tangent = right == left ? KFCURVE_TANGEANT_USER : KFCURVE_TANGEANT_USER_BREAK;
    // The slope that arrived at the key after j now arrives from j; the segment into j takes
    // the source's left slope.
    const float carried = fitKeys->KeyGetDataFloat(j - 1, KFCURVEKEY_NEXT_LEFT_SLOPE);
    // Say key j - 1 held 2 as its next left slope and the source key has left slope 1 and right
    // slope 3. The new key leaves with 3 and passes the 2 on to the key after it, while key j - 1
    // gets the 1. The 2 has to be read before key j - 1 is overwritten.
    SetFitKey(fit, j, time, curve.KeyGetValue(k), tangent, right, carried);
    fitKeys->KeySetDataDouble(j - 1, KFCURVEKEY_NEXT_LEFT_SLOPE, left);
    return true;
}

} // namespace

namespace kfcurvefilter_detail {

// Expects a span already clamped to the curve's keys, with start before stop, as Reduce provides.
// Returns false only when a source key cannot be added to the fit.
template <typename Curve, typename Progress>
bool KeyReducerParameters::KeyReducer(Curve& curve, Curve& fit, KTime start, KTime stop, Progress progress)
{
    mDepth = 0;
    // Rounding outwards makes the fit begin and end on source keys: found positions 2.4 and 6.3
    // give keys 2 and 7.
    const int a = static_cast<int>(std::floor(curve.KeyFind(start)));
    const int c = static_cast<int>(std::ceil(curve.KeyFind(stop)));
    // The first segment leaves with the source's right slope at a and arrives with its left slope
    // at c; the source keys between them are tested below.
    SetFitKey(fit, 0, curve.KeyGetTime(a), curve.KeyGetValue(a), KFCURVE_TANGEANT_USER,
              curve.KeyGetRightDerivative(a), curve.KeyGetLeftDerivative(c));
    SetFitKey(fit, 1, curve.KeyGetTime(c), curve.KeyGetValue(c), KFCURVE_TANGEANT_AUTO, 0.0f, 0.0f);

    // The subdivision visits the ranges in the order of a recursion (the left part finished
    // before the right one), on a stack of its own: a dense curve may nest as deep as it has
    // keys.
    struct Range
    {
        int mFrom;
        int mTo;
        int mKey;
        int mStage;
    };
    std::vector<Range> ranges{{a, c, -1, 0}};
    while (!ranges.empty()) {
        // This reference dies when push_back reallocates the stack. That is why from and to are
        // copied out, and why mKey and mStage are written before a new range is pushed.
        Range& range = ranges.back();
        const int from = range.mFrom;
        const int to = range.mTo;
        if (range.mStage == 0) {
            int k = -1;
            // The error is a squared distance, hence the squared precision below. With precision
            // 1.0, a key of value 5 where the fit gives 3.5 has error 2.25 and is added; at 4.5
            // the error is 0.25 and the range ends. A split key lies strictly between from and to,
            // so the ranges shrink and the loop ends.
            const double error = FindMaxError(curve, fit, from, to, k);
            // A key that is in the fit already, or a precision that compares with nothing,
            // ends the range.
            if (k <= from || error <= mPrecision * mPrecision) {
                ranges.pop_back();
                continue;
            }
            // Counts the split ranges still open. Ranges that end without a split leave it alone,
            // so the decrement at the end of the last stage balances it.
            ++mDepth;
            if (!AddSourceKey(curve, fit, k))
                return false;
            range.mKey = k;
            range.mStage = 1;
            // Neighbouring keys have no source key between them to test. Splitting 0 to 4 at key 1
            // therefore pushes only 1 to 4, once the left side is passed over.
            if (k - from > 1)
                ranges.push_back({from, k, -1, 0});
            continue;
        }
        const int k = range.mKey;
        if (range.mStage == 1) {
            // The left part is finished here, so mDepth is back at this range's own level. The two
            // values are key indices wrapped as KTime, not times on the curve.
            if (k - from > 1 && mDepth < 10)
                progress(KTime(from), KTime(k));
            range.mStage = 2;
            if (to - k > 1)
                ranges.push_back({k, to, -1, 0});
            continue;
        }
        if (to - k > 1 && mDepth < 10)
            progress(KTime(k), KTime(to));
        --mDepth;
        ranges.pop_back();
    }
    return true;
}

template <typename Curve, typename Progress>
bool KeyReducerParameters::Reduce(Curve& curve, KTime spanStart, KTime spanStop, KError& error, Progress progress)
{
    const int count = curve.KeyGetCount();
    // The fit starts from two source keys, so a curve with fewer has nothing to build on.
    if (count < 2) {
        error.SetLastError(1, "KeyReducer, No key were changed by filter.");
        return false;
    }
    const KTime first = curve.KeyGetTime(0);
    const KTime last = curve.KeyGetTime(count - 1);
    const KTime start = spanStart > first ? spanStart : first;
    const KTime stop = spanStop < last ? spanStop : last;
    // Also catches a span beside the curve: with keys from 0 to 100 and a span from 200 to 300,
    // start is 200 and stop is 100.
    if (stop <= start) {
        error.SetLastError(1, "KeyReducer, Invalid Time Span. No key were changed by filter.");
        return false;
    }
    Owned<Curve> fit = WorkCopy(curve, false, "temp");
    // These failures return false without setting an error here.
    if (!fit || !EngineCurve(*fit) || !KeyReducer(curve, *fit, start, stop, progress))
        return false;
    Owned<Curve> copy = WorkCopy(curve, true, "temp1");
    KFCurve* target = EngineCurve(curve);
    if (!copy || !EngineCurve(*copy) || !target)
        return false;
    // The merge writes into the source curve, so it reads the old keys from a separate copy. Work
    // curves are made and checked first, which leaves the source curve as it was on the earlier
    // returns.
    KFCurveUtils::Merge(*EngineCurve(*copy), *EngineCurve(*fit), *target);
    return true;
}

// reduceAll returns the reduction's result; syncAll receives it and decides what the caller sees.
// The flag is read before it is cleared, so the caller's setting comes back whatever either step
// returns.
template <typename ReduceAll, typename SyncAll>
bool KeyReducerParameters::ReduceThenSync(ReduceAll reduceAll, SyncAll syncAll)
{
    const bool keySync = mKeySync;
    // The curves reduced one by one must not synchronise on their own.
    mKeySync = false;
    bool result = reduceAll();
    if (keySync)
        result = syncAll(result);
    mKeySync = keySync;
    return result;
}

} // namespace kfcurvefilter_detail

KFCurveFilterKeyReducer::KFCurveFilterKeyReducer() : KFCurveFilter(kName, kErrors, 2) { Reset(); }

KFCurveFilterKeyReducer::~KFCurveFilterKeyReducer() = default;

bool KFCurveFilterKeyReducer::Apply(KFCurve& curve)
{
    return Reduce(curve, GetStartTime(), GetStopTime(), GetError(),
                  [this](KTime from, KTime to) { UpdateProgressInformation(from, to); });
}

bool KFCurveFilterKeyReducer::Apply(KFCurve** curves, int count)
{
    return ReduceThenSync([&] { return KFCurveFilter::Apply(curves, count); },
                          [&](bool reduced) {
                              // Synchronising takes at least two curves. It runs even if the
                              // reduction reported false, and its own answer is dropped in favour
                              // of the reduction's.
                              if (count > 1) {
                                  KFCurveFilterKeySync sync;
                                  sync.SetStartTime(GetStartTime());
                                  sync.SetStopTime(GetStopTime());
                                  sync.Apply(curves, count);
                              }
                              return reduced;
                          });
}

bool KFCurveFilterKeyReducer::Apply(KFCurveNode& node, bool recursive)
{
    return ReduceThenSync([&] { return KFCurveFilter::Apply(node, recursive); },
                          [&](bool reduced) {
                              // The same flag and span go to the node form, which takes the curves
                              // of the node's direct children.
                              if (node.GetCount() > 1) {
                                  KFCurveFilterKeySync sync;
                                  sync.SetStartTime(GetStartTime());
                                  sync.SetStopTime(GetStopTime());
                                  sync.Apply(node, recursive);
                              }
                              return reduced;
                          });
}

void KFCurveFilterKeyReducer::Reset()
{
    ResetParameters();
    KFCurveFilter::Reset();
}

KZelAnimCurveFilterKeyReducer::KZelAnimCurveFilterKeyReducer() { FillError(kErrors, 2); }

KZelAnimCurveFilterKeyReducer::~KZelAnimCurveFilterKeyReducer() = default;

const char* KZelAnimCurveFilterKeyReducer::GetName() const { return kName; }

bool KZelAnimCurveFilterKeyReducer::Apply(KZelAnimCurve& curve)
{
    return Reduce(curve, GetStartTime(), GetStopTime(), *GetError(),
                  [this](KTime from, KTime to) { UpdateProgressInformation(from, to); });
}

bool KZelAnimCurveFilterKeyReducer::Apply(KZelAnimCurve** curves, int count)
{
    if (count < 1)
        return false;
    return ReduceThenSync([&] { return KZelAnimCurveFilter::Apply(curves, count); },
                          [&](bool reduced) {
                              // A lone curve keeps the reduction's answer. From two curves on, the
                              // synchroniser's answer replaces it, so a failed reduction can still
                              // end in true.
                              if (count < 2)
                                  return reduced;
                              KZelAnimCurveFilterKeySync sync;
                              sync.SetStartTime(GetStartTime());
                              sync.SetStopTime(GetStopTime());
                              return sync.Apply(curves, count);
                          });
}

void KZelAnimCurveFilterKeyReducer::Reset()
{
    ResetParameters();
    KZelAnimCurveFilter::Reset();
}

} // namespace zelsdk_2012_0
