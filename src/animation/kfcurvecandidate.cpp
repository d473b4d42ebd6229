// The candidate key of a function curve and the read-only analyses of its keys.

#include "animation/kfcurve.h"

#include "animation/kfcurveattr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace zelsdk_2012_0 {

using namespace kfcurve_detail;

namespace {

bool IsCubic(unsigned flags) { return (flags & KFCURVE_INTERPOLATION_CUBIC) != 0; }
unsigned Mode(unsigned flags) { return flags & KFCURVE_TANGEANT_TYPE_MASK; }

/// Key spans far apart beyond 64 bits read as the largest span.
int64_t Clamped(__int128 ticks) { return ticks > INT64_MAX ? INT64_MAX : static_cast<int64_t>(ticks); }

bool FlatOrBreak(int continuity)
{
    return continuity == KFCURVE_CONTINUITY_FLAT || continuity == KFCURVE_CONTINUITY_BREAK;
}

/// A neighbour whose tangent on the side facing a new key is its own, not derived: user, or
/// auto with a non-zero auto value there.
bool Forced(unsigned flags, const KFCurveTangeantInfo& facing)
{
    return (flags & KFCURVE_TANGEANT_USER) || ((flags & KFCURVE_TANGEANT_AUTO) && facing.mAuto != 0.0f);
}

float Cubic(float p0, float p1, float p2, float p3, float s)
{
    // The Bernstein form of a cubic with control values p0 to p3: s = 0 gives p0, s = 1 gives p3,
    // and the four factors sum to 1.
    const float r = 1.0f - s;
    return r * r * r * p0 + 3.0f * r * r * s * p1 + 3.0f * r * s * s * p2 + s * s * s * p3;
}

/// The parameter at which the normalised time curve (0, w1, 1 - w2, 1) reaches f, by the
/// secant method from the interval ends.
float TimeParameter(float f, float w1, float w2)
{
    // With f between 0 and 1 the interval ends give -f and 1 - f, so the first secant step lands
    // on f itself. For f = 0.5 and both weights 0.5, the curve at 0.5 is already 0.5 and the
    // search stops there.
    const auto g = [&](float s) { return Cubic(0.0f, w1, 1.0f - w2, 1.0f, s) - f; };
    float a = 0.0f;
    float ga = g(a);
    float b = 1.0f;
    float gb = g(b);
    // The count starts at 2 because both ends have been evaluated, which leaves at most 13 steps.
    // Equal errors at the two points would divide by zero, so they end the search with the last
    // parameter.
    for (int evaluations = 2; evaluations < 15 && gb != ga; ++evaluations) {
        const float next = b - gb * (b - a) / (gb - ga);
        const float step = next - b;
        a = b;
        ga = gb;
        b = next;
        gb = g(b);
        if (std::fabs(step) < 1e-6f || gb == 0.0f)
            break;
    }
    return b;
}

// A key beside the candidate, with both its tangents as they were before the candidate's edit.
// CandidateKey fills it first, because adding a key changes what the neighbours' derived tangents
// come out as, and the copies are what it writes back.
struct Neighbour
{
    // -1 when there is no key on that side. After a key is added CandidateKey moves the index to
    // the neighbour's new place.
    int mIndex = -1;
    KFCurveTangeantInfo mLeft;
    KFCurveTangeantInfo mRight;
};

/// Insert continuity: splits a weighted segment at the new key k between p and q so that the
/// curve keeps its shape, and gives auto and TCB keys the values that keep their derivatives.
void KeepShape(KFCurve& curve, int k, const Neighbour& previous, const Neighbour& next, float f, float derivative)
{
    const int p = previous.mIndex;
    const int q = next.mIndex;
    const auto plainCubic = [&curve](int index) {
        return curve.KeyGetInterpolation(index) == KFCURVE_INTERPOLATION_CUBIC &&
               curve.KeyGetTangeantMode(index) != KFCURVE_TANGEANT_TCB;
    };
    // A segment without weights needs no splitting: its handles are a third of the span on both
    // halves, so only the auto and TCB values below have to follow.
    const bool weighted = curve.KeyGetTangeantWeightMode(p) != 0 || curve.KeyGetTangeantWeightMode(k) != 0;
    // f is the new key's place in the old segment as a fraction of its time. The strict limits
    // keep the divisions by f and 1 - f below away from zero.
    if (plainCubic(p) && plainCubic(k) && plainCubic(q) && weighted && f > 0.0f && f < 1.0f) {
        const float w1 = previous.mRight.mWeight;
        const float w2 = next.mLeft.mWeight;
        curve.KeySetTangeantWeightMode(p, KFCURVE_WEIGHTED_ALL, KFCURVE_WEIGHTED_ALL);
        curve.KeySetTangeantWeightMode(k, KFCURVE_WEIGHTED_ALL, KFCURVE_WEIGHTED_ALL);
        const float s = TimeParameter(f, w1, w2);
        // De Casteljau on the time points 0, w1, 1 - w2, 1: q are the first level, r the second,
        // and at is the split point, equal to f up to the search's error. With both weights 0.5
        // and f = 0.5, s is 0.5, q is 0.25, 0.5, 0.75, r is 0.375, 0.625 and at is 0.5.
        const float q0 = s * w1;
        const float q1 = w1 + s * (1.0f - w2 - w1);
        const float q2 = 1.0f - (1.0f - s) * w2;
        const float r0 = q0 + s * (q1 - q0);
        const float r1 = q1 + s * (q2 - q1);
        const float at = r0 + s * (r1 - r0);
        // A weight is a fraction of its own segment, and the two new segments are f and 1 - f of
        // the old one, hence the divisions. The example above gives 0.5 and 0.25 before the key,
        // then 0.25 and 0.5 after it.
        curve.KeySetRightTangeantWeight(p, q0 / f);
        curve.KeySetLeftTangeantWeight(k, (at - r0) / f);
        curve.KeySetRightTangeantWeight(k, (r1 - at) / (1.0f - f));
        curve.KeySetLeftTangeantWeight(q, (1.0f - q2) / (1.0f - f));
    }
    // The new slopes around the key change what an auto value means: auto keys get the auto
    // values of the derivatives they had.
    const auto keepAuto = [&curve](int index, double left, double right) {
        const unsigned mode = curve.KeyGetTangeantMode(index);
        if (curve.KeyGetInterpolation(index) != KFCURVE_INTERPOLATION_CUBIC ||
            (mode != KFCURVE_TANGEANT_AUTO && mode != KFCURVE_TANGEANT_AUTO_BREAK))
            return;
        double leftAuto, rightAuto;
        KFCURVE_ComputeAutoFromBezierForKey(leftAuto, rightAuto, left, right, &curve, index);
        // The first key has no key before it whose record could hold its left auto value.
        if (index > 0)
            curve.KeySetLeftAuto(index, static_cast<float>(leftAuto));
        curve.KeySetRightAuto(index, static_cast<float>(rightAuto));
    };
    // The new key gets one derivative for both sides, since the old curve was smooth at that time.
    // The neighbours may have had different slopes on each side and keep both.
    keepAuto(k, derivative, derivative);
    keepAuto(p, previous.mLeft.mDerivative, previous.mRight.mDerivative);
    keepAuto(q, next.mLeft.mDerivative, next.mRight.mDerivative);
    const auto keepTCB = [&curve](int index, double left, double right) {
        if (curve.KeyGetInterpolation(index) != KFCURVE_INTERPOLATION_CUBIC ||
            curve.KeyGetTangeantMode(index) != KFCURVE_TANGEANT_TCB)
            return;
        // The key's present tension goes into the call, while continuity and bias start without a
        // value; all three are written back from what the call leaves.
        double tension = curve.KeyGetDataFloat(index, KFCURVEKEY_TCB_TENSION);
        double continuity, bias;
        KFCURVE_ComputeTCBFromBezierForKey(tension, continuity, bias, left, right, &curve, index);
        curve.KeySetDataFloat(index, KFCURVEKEY_TCB_TENSION, static_cast<float>(tension));
        curve.KeySetDataFloat(index, KFCURVEKEY_TCB_CONTINUITY, static_cast<float>(continuity));
        curve.KeySetDataFloat(index, KFCURVEKEY_TCB_BIAS, static_cast<float>(bias));
    };
    keepTCB(p, previous.mLeft.mDerivative, previous.mRight.mDerivative);
    keepTCB(q, next.mLeft.mDerivative, next.mRight.mDerivative);
    keepTCB(k, derivative, derivative);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The candidate.

bool KFCurve::CandidateClear()
{
    // The infinite time marks that there is no candidate: CandidateKey refuses to work while it
    // stands.
    mCandidateTime = kTimeInfinite;
    mCandidateValue = 0.0f;
    return true;
}

// Remembers a time and value without touching the keys; CandidateKey turns them into a key. The
// value is narrowed to float, as key values are.
bool KFCurve::CandidateSet(KTime time, double value)
{
    mCandidateTime = time;
    mCandidateValue = static_cast<float>(value);
    return true;
}

// Reads the curve with the candidate laid over it: exactly at the candidate's time its value wins
// over the keys. At another time the curve is evaluated and the result becomes the new candidate,
// so a pending candidate is replaced by this call.
double KFCurve::CandidateEvaluate(KTime time, int* last)
{
    if (time == mCandidateTime)
        return mCandidateValue;
    const float value = Evaluate(time, last);
    CandidateSet(time, value);
    return value;
}

// Makes the candidate a key: finds its place, snapshots the tangents around it, then edits the key
// there or adds one, and finally writes the tangents back so that the neighbouring segments change
// as little as the continuity asks. Returns false when there is no candidate, when insert
// continuity meets an existing key, or when the key cannot be added.
bool KFCurve::CandidateKey(int* last, int interpolation, int tangentMode, int continuity, bool tangentOverride,
                           KTime candidateTime, double tolerance)
{
    // A given time replaces the candidate's time only; the value stays the one set last.
    if (candidateTime != kTimeInfinite)
        mCandidateTime = candidateTime;
    if (mCandidateTime == kTimeInfinite)
        return false;
    // Every key edit below clears the candidate: it is read once.
    const KTime time = mCandidateTime;
    const float value = mCandidateValue;
    const unsigned mode = static_cast<unsigned>(tangentMode);
    const bool cubic = (interpolation & KFCURVE_INTERPOLATION_CUBIC) != 0;
    const bool tcb = cubic && Mode(mode) == KFCURVE_TANGEANT_TCB;
    const bool flatOrBreak = FlatOrBreak(continuity);
    // Each return from here on has to pass through KeyModifyEnd, the failing ones included.
    KeyModifyBegin();

    const auto newKey = [&]() {
        KFCurveKey key;
        // In the TCB formulas tension 1 makes both derivatives zero, which is flat. Continuity -1,
        // with tension and bias 0, gives each side the slope of its own segment, which is a break.
        if (tcb) {
            key.SetTCB(time, value, continuity == KFCURVE_CONTINUITY_FLAT ? 1.0f : 0.0f,
                       continuity == KFCURVE_CONTINUITY_BREAK ? -1.0f : 0.0f, 0.0f);
            return key;
        }
        unsigned keyMode = mode;
        float data0 = 0.0f;
        if (cubic && (mode & KFCURVE_TANGEANT_AUTO) && flatOrBreak) {
            keyMode |= KFCURVE_GENERIC_BREAK;
            data0 = 100.0f;
        }
        key.Set(time, value, static_cast<unsigned>(interpolation), keyMode, data0, 0.0f);
        return key;
    };

    const int n = mFCurveKeyCount;
    // An empty curve has no slopes to keep and no neighbours, so the key goes in as built,
    // whatever the continuity or tolerance.
    if (n == 0) {
        KFCurveKey key = newKey();
        KeyAdd(time, key, last);
        KeyModifyEnd();
        return true;
    }

    // A negative (or not-a-number) tolerance takes no key; a whole position is the key there.
    tolerance = tolerance > 0.0 ? tolerance : 0.0;
    // A position from KeyFind is whole on a key and fractional between two. With tolerance 0.1,
    // 2.05 gives lo = hi = 2 and so takes key 2, and 2.95 takes key 3, while 2.5 gives 2 and 3 and
    // asks for a new key. A wide tolerance can push lo past hi on a whole position, which the
    // second test of existing catches.
    const double m = KeyFind(time);
    const int lo = static_cast<int>(std::floor(m + tolerance));
    const int hi = static_cast<int>(std::ceil(m - tolerance));
    const bool existing = lo == hi || std::ceil(m) == m;
    if (existing && continuity == KFCURVE_CONTINUITY_INSERT) {
        KeyModifyEnd();
        return false;
    }
    int k = existing ? (lo == hi ? lo : static_cast<int>(m)) : -1;
    Neighbour previous;
    Neighbour next;
    // For a new key at 2.25 the neighbours are keys 2 and 3. Before the first key the position is
    // -0.5, giving -1 and 0; after the last it is n - 0.5, giving n - 1 and n. The loop turns the
    // indexes outside the keys into -1.
    previous.mIndex = existing ? k - 1 : static_cast<int>(std::ceil(m)) - 1;
    next.mIndex = existing ? k + 1 : static_cast<int>(std::ceil(m));
    for (Neighbour* neighbour : {&previous, &next}) {
        if (neighbour->mIndex >= 0 && neighbour->mIndex < n) {
            neighbour->mLeft = KeyGetLeftDerivativeInfo(neighbour->mIndex);
            neighbour->mRight = KeyGetRightDerivativeInfo(neighbour->mIndex);
        } else {
            neighbour->mIndex = -1;
        }
    }

    KFCurveTangeantInfo left;
    KFCurveTangeantInfo right;
    if (!existing) {
        // The slope has to be read before the key is added, while the curve still has its old
        // shape. Outside the keys it is zero.
        left.mDerivative = right.mDerivative = EvaluateLeftDerivative(time);
        KFCurveKey key = newKey();
        k = KeyAdd(time, key);
        if (k < 0) {
            KeyModifyEnd();
            return false;
        }
        // The old indexes were counted without the new key; the place KeyAdd reports fixes both
        // neighbours again.
        if (previous.mIndex >= 0)
            previous.mIndex = k - 1;
        if (next.mIndex >= 0)
            next.mIndex = k + 1;
    } else {
        // The tangents of the key are taken before its value and time move and are written back
        // further down, so a plain move keeps its slopes.
        left = KeyGetLeftDerivativeInfo(k);
        right = KeyGetRightDerivativeInfo(k);
        // Without the override only the value and time change; with it the interpolation and
        // tangent mode asked for replace the key's own.
        if (!tangentOverride) {
            KeySetValue(k, value);
            KeySetTime(k, time);
        } else if (!tcb) {
            KeySet(k, time, value, static_cast<unsigned>(interpolation), mode, 0.0f, 0.0f);
        } else {
            KeySetTCB(k, time, value, continuity == KFCURVE_CONTINUITY_FLAT ? 1.0f : 0.0f,
                      continuity == KFCURVE_CONTINUITY_BREAK ? -1.0f : 0.0f, 0.0f);
        }
    }

    // Flat and break both drop the slope that was read above. For a TCB key one parameter does the
    // work: tension for flat, continuity for break.
    if (flatOrBreak) {
        left.mDerivative = right.mDerivative = 0.0f;
        left.mAuto = right.mAuto = 100.0f;
        if (cubic) {
            if (tcb) {
                KeySetTangeantMode(k, KFCURVE_TANGEANT_TCB);
                KeySetDataFloat(k, KFCURVEKEY_TCB_BIAS, 0.0f);
                if (continuity == KFCURVE_CONTINUITY_FLAT)
                    KeySetDataFloat(k, KFCURVEKEY_TCB_TENSION, 1.0f);
                else
                    KeySetDataFloat(k, KFCURVEKEY_TCB_CONTINUITY, -1.0f);
            } else if (mode & KFCURVE_TANGEANT_AUTO) {
                KeySetTangeantMode(k, KFCURVE_TANGEANT_AUTO_BREAK);
            } else if (mode & KFCURVE_TANGEANT_USER) {
                KeySetTangeantMode(k, KFCURVE_TANGEANT_USER);
            }
        }
    }
    KeySetLeftDerivativeInfo(k, left, false);
    KeySetRightDerivativeInfo(k, right, false);
    // A key's left tangent data lie in the record of the key before it. That is now the new key,
    // so the next key's left side has to be written again.
    if (!existing && next.mIndex >= 0)
        KeySetLeftDerivativeInfo(next.mIndex, next.mLeft, false);

    // Only one neighbour means the new key became the first or the last. The former end key now
    // has a segment on a side that had none, and that side gets the tangent it showed before.
    if (!existing && mFCurveKeyCount > 1 && (previous.mIndex < 0) != (next.mIndex < 0)) {
        if (previous.mIndex >= 0) {
            const int p = previous.mIndex;
            const unsigned flags = Flags(p);
            const bool forced = Forced(flags, previous.mRight);
            KeySetRightDerivativeInfo(p, previous.mRight, forced);
            if (Mode(flags) == KFCURVE_TANGEANT_AUTO_BREAK)
                KeySetRightAuto(p, 100.0f);
            // An unbroken key has one tangent for both sides, so a forced one is put on the far
            // side too.
            if (forced && !(flags & KFCURVE_GENERIC_BREAK))
                KeySetLeftDerivativeInfo(p, previous.mRight, forced);
        } else {
            const int q = next.mIndex;
            const unsigned flags = Flags(q);
            const bool forced = Forced(flags, next.mLeft);
            KeySetLeftDerivativeInfo(q, next.mLeft, forced);
            if (Mode(flags) == KFCURVE_TANGEANT_AUTO_BREAK)
                KeySetLeftAuto(q, 100.0f);
            if (forced && !(flags & KFCURVE_GENERIC_BREAK))
                KeySetRightDerivativeInfo(q, next.mLeft, forced);
        }
    }

    // Insert continuity leaves left as it was read before the key was added, so it still holds the
    // old curve's slope here. The fraction of m is the place in the old segment: 0.25 for 2.25.
    if (!existing && continuity == KFCURVE_CONTINUITY_INSERT && previous.mIndex >= 0 && next.mIndex >= 0)
        KeepShape(*this, k, previous, next, static_cast<float>(m - std::floor(m)), left.mDerivative);

    if (last)
        *last = k;
    KeyModifyEnd();
    return true;
}

// Adds a key on the curve as it is and returns its index, or the index of the key already at that
// time. Inside the keys the work goes through the candidate; past the last key, or on an empty
// curve, a key is simply added.
int KFCurve::KeyInsert(KTime time, int* last)
{
    const int n = mFCurveKeyCount;
    if (n > 0 && Time(n - 1) < time)
        return KeyAdd(time, last);
    if (n == 0) {
        KeyAdd(time, last);
        return 0;
    }
    // Rounding the position up gives the index the new key will have: 2.25 becomes 3, and -0.5,
    // before the first key, becomes 0.
    const int r = std::min(static_cast<int>(std::ceil(KeyFind(time, last))), n - 1);
    if (time != Time(r)) {
        // The key that starts the segment lends its interpolation and tangent type, so the new key
        // carries on the same kind of curve.
        const unsigned flags = Flags(r < 1 ? 0 : r - 1);
        // A candidate already set at this time keeps its value, which need not lie on the curve.
        if (time != mCandidateTime)
            CandidateSet(time, Evaluate(time, last));
        CandidateKey(last, static_cast<int>(flags & KFCURVE_INTERPOLATION_ALL),
                     static_cast<int>(flags & KFCURVE_TANGEANT_TYPE_MASK), 0, true, kTimeInfinite, 0.0);
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// Analysis.

int KFCurve::FindPeaks(int index, KTime& firstTime, float& firstValue, KTime& secondTime, float& secondValue)
{
    // The last key starts no segment. The outputs are left untouched when nothing is found.
    if (index < 0 || index >= mFCurveKeyCount - 1)
        return 0;
    const double t0 = Seconds(Time(index).Get());
    const float d = static_cast<float>(Seconds(Time(index + 1).Get()) - t0);
    const float p0 = Value(index);
    const float p3 = Value(index + 1);
    const float p1 = p0 + KeyGetRightDerivative(index) * d / 3.0f;
    const float p2 = p3 - KeyGetLeftDerivative(index + 1) * d / 3.0f;
    // The derivative of the cubic over the segment is a s^2 + b s + c. Control values 0, 1, 1, 0
    // give a = 0, b = -6, c = 3 and one root at 0.5; 0, 1, -1, 0 give 18, -18, 3 and roots near
    // 0.21 and 0.79.
    const float a = 3.0f * p3 - 9.0f * p2 + 9.0f * p1 - 3.0f * p0;
    const float b = 6.0f * p2 - 12.0f * p1 + 6.0f * p0;
    const float c = 3.0f * p1 - 3.0f * p0;
    float roots[2];
    int count = 0;
    if (a == 0.0f) {
        // The derivative is of degree one at most: its root, when it has one.
        if (b != 0.0f)
            roots[count++] = -c / b;
    } else {
        const float discriminant = b * b - 4.0f * a * c;
        if (discriminant == 0.0f) {
            roots[count++] = -b / (2.0f * a);
        } else if (discriminant > 0.0f) {
            const float root = std::sqrt(discriminant);
            roots[0] = (root - b) / (2.0f * a);
            roots[1] = (-b - root) / (2.0f * a);
            // A negative a yields the roots in falling order; sorting them makes the first result
            // the earlier one.
            if (roots[1] < roots[0])
                std::swap(roots[0], roots[1]);
            count = 2;
        }
    }
    KTime* times[2] = {&firstTime, &secondTime};
    float* values[2] = {&firstValue, &secondValue};
    int found = 0;
    for (int r = 0; r < count; ++r) {
        const double seconds = t0 + static_cast<double>(roots[r]) * d;
        KTime at;
        at.SetSecondDouble(seconds);
        // Only times strictly between the keys count. Results are packed: when the first root
        // falls outside, the second one goes into the first output.
        if (!(at > Time(index) && at < Time(index + 1)))
            continue;
        *times[found] = at;
        *values[found] = Evaluate(at);
        ++found;
    }
    return found;
}

int KFCurve::FindPeaks(int index, KTime& first, KTime& second)
{
    float firstValue, secondValue;
    return FindPeaks(index, first, firstValue, second, secondValue);
}

int KFCurve::FindPeaks(int index, float& first, float& second)
{
    KTime firstTime, secondTime;
    return FindPeaks(index, firstTime, first, secondTime, second);
}

// Appends the indexes of keys whose value lies within the limits, both included. The range is cut
// to the keys there are, and what result already holds stays.
void KFCurve::ExtractKeysIndex(KArrayTemplate<int>& result, int first, int last, double minimum, double maximum)
{
    for (int i = std::max(first, 0); i <= std::min(last, mFCurveKeyCount - 1); ++i) {
        const double value = Value(i);
        if (minimum <= value && value <= maximum)
            result.Add(i);
    }
}

void KFCurve::KeyGetPeriods(KTime& average, KTime& minimum, KTime& maximum)
{
    // These starting values are also the answer for fewer than two keys: no spacing, so an
    // infinite minimum and a zero maximum.
    minimum = kTimeInfinite;
    maximum = KTime(0);
    if (mFCurveKeyCount < 2) {
        average = kTimeInfinite;
        return;
    }
    // Differences of 64-bit times, and their sum, can exceed 64 bits. Keys at 0, 10 and 40 ticks
    // give a minimum of 10, a maximum of 30 and an average of 20.
    __int128 sum = 0;
    for (int i = 1; i < mFCurveKeyCount; ++i) {
        const __int128 d = static_cast<__int128>(Time(i).Get()) - Time(i - 1).Get();
        sum += d;
        minimum = std::min(minimum, KTime(Clamped(d)));
        maximum = std::max(maximum, KTime(Clamped(d)));
    }
    average = KTime(Clamped(sum / (mFCurveKeyCount - 1)));
}

// Judges whether the keys look sampled: 2 for even spacing, 1 for uneven spacing or fewer than two
// keys, 0 when interpolation or tangents speak against it. Both pointers may be null, and what
// they point at can be written even when the answer is 0.
int KFCurve::GuessWasData(KTime* firstKeyTime, KTime* period)
{
    const int n = mFCurveKeyCount;
    if (n == 0)
        return 1;
    int result = n > 1 ? 2 : 1;
    if (firstKeyTime)
        *firstKeyTime = Time(0);
    __int128 step = 0;
    for (int i = 1; i < n; ++i) {
        const __int128 d = static_cast<__int128>(Time(i).Get()) - Time(i - 1).Get();
        // The first spacing is the measure, and the others may differ from it by one tick: after
        // 100, spacings of 99 and 101 still pass and 102 does not.
        if (i == 1) {
            step = d;
            if (period)
                *period = KTime(Clamped(d));
        } else if (d < step - 1 || d > step + 1) {
            result = 1;
        }
    }
    for (int i = 1; i < n; ++i) {
        const unsigned flags = Flags(i);
        // A key may not bring in an interpolation bit that the key before it lacks, and a cubic
        // key must have automatic tangents.
        if ((flags & KFCURVE_INTERPOLATION_ALL) & ~(Flags(i - 1) & KFCURVE_INTERPOLATION_ALL))
            return 0;
        if (IsCubic(flags) && Mode(flags) != KFCURVE_TANGEANT_AUTO && Mode(flags) != KFCURVE_TANGEANT_AUTO_BREAK)
            return 0;
    }
    return result;
}

bool KFCurve::NormalsSeemsToComeFromAPlot()
{
    // One key after the first, in plain auto mode with both stored auto values zero, is enough for
    // a yes.
    for (int i = 1; i < mFCurveKeyCount; ++i) {
        const KPriFCurveKeyAttr& attr = Attr(i);
        if (IsCubic(attr.mFlags) && Mode(attr.mFlags) == KFCURVE_TANGEANT_AUTO && attr.mData[0] == 0.0f &&
            attr.mData[1] == 0.0f)
            return true;
    }
    return false;
}

} // namespace zelsdk_2012_0
