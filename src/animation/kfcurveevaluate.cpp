// Key search, extrapolation, evaluation and the derivatives of keys.

#include "animation/kfcurve.h"

#include "animation/kfcurveattr.h"
#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

namespace zelsdk_2012_0 {

namespace kfcurve_detail {

/// What evaluating a cubic segment needs besides its two values and the position in it.
struct CubicSegment
{
    // The two inner control values of the segment, in the curve's units; the outer two are the key
    // values themselves.
    float mP1 = 0.0f;
    float mP2 = 0.0f;
    bool mWeighted = false;
    // Handle lengths as fractions of the segment's time, read only when the segment is weighted.
    float mRightWeight = 0.0f;
    float mLeftWeight = 0.0f;
    // The first de Casteljau level's ends and differences, widened as Lerp widens them.
    double mFrom[3] = {};
    double mStep[3] = {};
};

/// The derivatives of both ends of a segment depend on the keys from one before it to one after
/// it (times, values, attribute words), on the key count and on the TCB evaluation mode; each
/// slot keeps a copy of those inputs beside its result and is used only while they are equal,
/// so that no change of a key, not even one written through a key pointer, is missed.
constexpr int kSegmentSlots = 4;
// A segment from key i to i + 1 reads the keys i - 1 to i + 2, because automatic and TCB tangents
// look at the neighbours on both sides.
constexpr int kSegmentWindow = 4;
// A key record as 64-bit words: time, record pointer, value (and the unused bytes after it).
constexpr int kKeyWords = sizeof(KPriFCurveKey) / sizeof(uint64_t);
// Flags, data 0, data 1 and the weight pair: what evaluation reads of a record.
constexpr int kAttrWords = 2;

struct SegmentCacheSlot
{
    // -1 while the slot is empty or being filled; a slot counts only once the index is set.
    int mIndex = -1;
    int mCount = 0;
    // The first key of the window and how many keys it has: fewer than four when the segment
    // touches an end of the curve.
    int mFirst = 0;
    int mCountInWindow = 0;
    bool mTcb = false; // a key of the window is TCB: the mode counts
    bool mTcbMode = false;
    uint64_t mKeys[kSegmentWindow * kKeyWords] = {};
    uint64_t mAttrs[kSegmentWindow][kAttrWords] = {};
    double mSpan = 0.0; // seconds from the segment's first key to its second
    CubicSegment mSegment;
};

/// A segment of the table: valid while its stamp is the curve's change stamp.
struct SegmentEntry
{
    uint64_t mStamp;
    double mSpan;
    float mP1;
    float mP2;
    float mRightWeight;
    float mLeftWeight;
    bool mWeighted;
    bool mTcb;
    bool mTcbMode;
    // The segment lies within the first and last keys' times: so does every time in it.
    bool mInside;
};

/// The slots serve while keys are exposed (their inputs compared on every use); the table, one
/// entry per segment, while none is: then every change of the keys moves the curve's stamp.
struct SegmentCache
{
    SegmentCacheSlot mSlots[kSegmentSlots];
    SegmentEntry* mTable = nullptr;
    int mTableSize = 0;
    // The key count and the count of ended exposures the table was filled under.
    int mTableKeys = 0;
    uint64_t mTableEnds = 0;
};

// Keys and records are compared as whole 64-bit words, so a size that is no multiple would leave
// bytes unchecked.
static_assert(sizeof(KPriFCurveKey) % sizeof(uint64_t) == 0, "key records are whole words");
static_assert(offsetof(KPriFCurveKeyAttr, mVelocity) == kAttrWords * sizeof(uint64_t),
              "the words evaluation reads come first in a record");

} // namespace kfcurve_detail

using namespace kfcurve_detail;

namespace {

bool IsCubic(unsigned flags) { return (flags & KFCURVE_INTERPOLATION_CUBIC) != 0; }
bool IsTCB(unsigned flags) { return (flags & KFCURVE_TANGEANT_TCB) != 0; }
bool IsAutoMode(unsigned flags)
{
    const unsigned mode = flags & KFCURVE_TANGEANT_TYPE_MASK;
    return mode == KFCURVE_TANGEANT_AUTO || mode == KFCURVE_TANGEANT_AUTO_BREAK;
}

/// Extrapolation types outside 1 to 4 behave as constant.
unsigned Effective(unsigned type)
{
    return type >= KFCURVE_EXTRAPOLATION_CONST && type <= KFCURVE_EXTRAPOLATION_KEEP_SLOPE
               ? type
               : KFCURVE_EXTRAPOLATION_CONST;
}

/// One level of de Casteljau: a + (b - a) u, the difference in float, the rest in double.
inline float Lerp(float a, float b, double u) { return static_cast<float>(a + static_cast<double>(b - a) * u); }

// The outer values are p0 and p3 and u runs from 0 to 1. Every level rounds to float, so a variant
// with another order of operations could give other last bits than the kept segments do.
inline float Bezier(float p0, float p1, float p2, float p3, double u)
{
    const float l1 = Lerp(p0, p1, u);
    const float l2 = Lerp(p1, p2, u);
    const float l3 = Lerp(p2, p3, u);
    return Lerp(Lerp(l1, l2, u), Lerp(l2, l3, u), u);
}

/// Bezier with the first level's differences taken from the segment: the same operations on the
/// same numbers.
inline float SegmentBezier(const CubicSegment& segment, double u)
{
    const float l1 = static_cast<float>(segment.mFrom[0] + segment.mStep[0] * u);
    const float l2 = static_cast<float>(segment.mFrom[1] + segment.mStep[1] * u);
    const float l3 = static_cast<float>(segment.mFrom[2] + segment.mStep[2] * u);
    return Lerp(Lerp(l1, l2, u), Lerp(l2, l3, u), u);
}

inline double Ticks(__int128 ticks) { return static_cast<double>(ticks) / kTicksPerSecond; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Search.

double KFCurve::KeyFind(KTime time, int* last) { return Find(time, last); }

// Turns a time into a position among the keys: whole on a key, fractional by time between two, -1
// for no keys, -0.5 before the first and n - 0.5 after the last. It walks from the hint, so steps
// in time close to the last query cost little. Without a caller's hint the curve's own is used and
// changed, even by a plain read.
double KFCurve::Find(KTime time, int* last)
{
    const int n = mFCurveKeyCount;
    if (n == 0)
        return -1.0;
    int* hint = last ? last : &mLastSearchIndex;
    // A hint can be stale or n, which a search past the last key leaves, so it is brought into
    // range first.
    int c = *hint;
    if (c < 0)
        c = 0;
    else if (c >= n)
        c = n - 1;
    KTime at = Time(c);
    if (time == at) {
        *hint = c;
        return c;
    }
    if (time < at) {
        // For keys at 0, 1 and 3 seconds and the time 2, walking back from key 2 finds 1 and 3
        // around it and returns 1.5. A time equal to the earlier key gives a whole position.
        for (; c > 0; --c) {
            const KTime before = Time(c - 1);
            if (time >= before) {
                *hint = c - 1;
                return (c - 1) + SecondsBetween(before, time) / SecondsBetween(before, at);
            }
            at = before;
        }
        *hint = 0;
        return -0.5;
    }
    // Walking forward gives the same position as walking back but leaves the hint on the segment's
    // second key, not its first. EvaluateKept has to leave the same hints.
    for (; c < n - 1; ++c) {
        const KTime after = Time(c + 1);
        if (after >= time) {
            *hint = c + 1;
            return c + SecondsBetween(at, time) / SecondsBetween(at, after);
        }
        at = after;
    }
    *hint = n;
    return n - 0.5;
}

// Like Find, but a time outside the keys is first folded back into them as the extrapolation on
// that side says. Where extrapolation holds a value, the position of the end key is returned.
double KFCurve::KeyFindAll(KTime time, int* last)
{
    const int n = mFCurveKeyCount;
    if (n == 0)
        return -1.0;
    const KTime first = Time(0);
    const KTime end = Time(n - 1);
    // Spans and limits in exact 128-bit ticks: no 64-bit time overflows them.
    const __int128 span = static_cast<__int128>(end.Get()) - first.Get();
    if (time < first) {
        const unsigned type = Effective(mPreExtrapolation);
        // The time at which the counted repetitions run out; before it the first key holds.
        __int128 limit = first.Get() - span * mPreExtrapolationCount;
        const __int128 smallest = INT64_MIN;
        // A limit below the smallest 64-bit time is pulled up to a whole number of spans from the
        // first key. In small numbers, with the first key at 0, a span of 3 and a smallest time of
        // -10, it becomes -6.
        if (span > 0 && limit < smallest)
            limit = first.Get() + span * ((smallest - first.Get()) / span + 1);
        if (type == KFCURVE_EXTRAPOLATION_CONST || span <= 0 || time.Get() <= limit) {
            if (last)
                *last = 0;
            return 0.0;
        }
        // Division truncates toward zero, so k counts the full spans passed and rest is zero or
        // negative. With keys from 0 to 100, time -130 gives k = -1 and rest = -30. Repetition
        // reads 70, and so does mirroring, as odd k runs forward; time -30 has k = 0 and mirrors
        // to 30.
        const __int128 offset = static_cast<__int128>(time.Get()) - first.Get();
        const __int128 k = offset / span;     // <= 0
        const __int128 rest = offset % span;  // in (-span, 0]
        KTime mapped = time;
        if (type == KFCURVE_EXTRAPOLATION_REPETITION || (type == KFCURVE_EXTRAPOLATION_MIRROR_REPETITION && k % 2 != 0))
            mapped = KTime(static_cast<int64_t>(end.Get() + rest));
        else if (type == KFCURVE_EXTRAPOLATION_MIRROR_REPETITION)
            mapped = KTime(static_cast<int64_t>(first.Get() - rest));
        return Find(mapped, last);
    }
    if (time <= end)
        return Find(time, last);
    const unsigned type = Effective(mPostExtrapolation);
    const __int128 limit = end.Get() + span * mPostExtrapolationCount;
    if (type == KFCURVE_EXTRAPOLATION_CONST || span <= 0 || time.Get() >= limit) {
        if (last)
            *last = n - 1;
        return n - 1;
    }
    // The same folding after the last key. With keys from 0 to 100, time 130 gives m = 0 and rest
    // = 30: repetition reads 30, mirroring 70. Time 230 gives m = 1, and both read 30.
    const __int128 offset = static_cast<__int128>(time.Get()) - end.Get();
    const __int128 m = offset / span;
    const __int128 rest = offset - m * span;  // in [0, span)
    KTime mapped = time;
    if (type == KFCURVE_EXTRAPOLATION_REPETITION || (type == KFCURVE_EXTRAPOLATION_MIRROR_REPETITION && m % 2 != 0))
        mapped = KTime(static_cast<int64_t>(first.Get() + rest));
    else if (type == KFCURVE_EXTRAPOLATION_MIRROR_REPETITION)
        mapped = KTime(static_cast<int64_t>(end.Get() - rest));
    return Find(mapped, last);
}

// ---------------------------------------------------------------------------------------------
// Evaluation.

// The search's first step from the hint and a kept cubic segment: what Find and EvaluateAt would
// compute, without recomputing the segment's tangents. False when the time is not one step from
// the hint inside a kept segment, or lands on a key.
inline __attribute__((always_inline)) bool KFCurve::EvaluateKept(KTime time, int* last, float& value)
{
    // The caller has checked that there are at least two keys and a segment cache; neither is
    // tested again here. Every return of false leaves the hint alone, so the full search starts
    // from the same place.
    const int n = mFCurveKeyCount;
    int* hint = last ? last : &mLastSearchIndex;
    const int c = *hint < 0 ? 0 : (*hint >= n ? n - 1 : *hint);
    const int64_t t = time.Get();
    KPriFCurveKey* const* blocks = mFCurveKeysList;
    // Indexes here are never negative: unsigned division is the cheaper one.
    const unsigned block = static_cast<unsigned>(c) / KEY_BLOCK_COUNT;
    // The walk follows the key's place in its block, so that only a block change reads the list.
    int place = static_cast<int>(static_cast<unsigned>(c) - block * KEY_BLOCK_COUNT);
    const KPriFCurveKey* at = blocks[block] + place;
    int i;
    int next;
    const KPriFCurveKey* from;
    const KPriFCurveKey* to;
    // Find's walk, a few keys at most: a longer one is left to Find.
    constexpr int kSteps = 3;
    // Looks for the segment with from before the time and to at or after it. A time equal to that
    // later key passes the walk but is turned away by the index test below.
    if (t > at->mTime.Get()) {
        int k = c;
        from = at;
        for (;;) {
            if (k >= n - 1)
                return false;
            if (++place < KEY_BLOCK_COUNT) {
                to = from + 1;
            } else {
                to = ReadKey(k + 1);
                place = 0;
            }
            if (to->mTime.Get() >= t)
                break;
            if (++k - c > kSteps)
                return false;
            from = to;
        }
        // The hint Find would leave after a forward walk: the segment's second key.
        i = k;
        next = k + 1;
    } else {
        if (t == at->mTime.Get())
            return false;
        int k = c;
        to = at;
        for (;;) {
            if (k == 0)
                return false;
            if (place-- > 0) {
                from = to - 1;
            } else {
                from = ReadKey(k - 1);
                place = KEY_BLOCK_COUNT - 1;
            }
            if (t >= from->mTime.Get())
                break;
            if (c - --k > kSteps)
                return false;
            to = from;
        }
        // After a backward walk Find leaves the segment's first key.
        i = k - 1;
        next = k - 1;
    }
    const int64_t start = from->mTime.Get();
    const SegmentCache& cache = *mSegmentCache;
    // Without exposed keys the table's stamp is proof enough; otherwise a slot has to be compared
    // with the keys word by word.
    if (__builtin_expect(Trusted(), 1)) {
        if (i >= cache.mTableSize || cache.mTableKeys != n)
            return false;
        const SegmentEntry& entry = cache.mTable[i];
        // The stamp tells that no key moved since the entry was filled. The TCB evaluation mode is
        // no part of the curve, so it is checked on its own, and only when a key of the window
        // uses TCB.
        if (entry.mStamp != mKeyStamp || !entry.mInside ||
            (entry.mTcb && entry.mTcbMode != KFCURVE_GetTCB4051EvalMode()))
            return false;
        // The fraction is added to i and taken off again on purpose: this rounds as Find and
        // EvaluateAt do, so both ways give the same value to the last bit.
        const double index = i + SecondsBetween(KTime(start), time) / entry.mSpan;
        // Rounding can carry the position onto a key, and a zero span gives no number at all; both
        // go to the full search.
        if (!(index > i && index < i + 1))
            return false;
        *hint = next;
        const double u = index - i;
        const float vi = from->mValue;
        const float vj = to->mValue;
        value = entry.mWeighted ? Bezier(vi, entry.mP1, entry.mP2, vj,
                                         WeightedTime(static_cast<float>(u), entry.mRightWeight, entry.mLeftWeight))
                                : Bezier(vi, entry.mP1, entry.mP2, vj, u);
        return true;
    }
    // Keys out of order can put the time outside the keys: extrapolation, not this segment.
    if (t < Time(0).Get() || t > Time(n - 1).Get())
        return false;
    return EvaluateSlot(i, next, start, time, hint, value);
}

bool KFCurve::EvaluateSlot(int i, int next, int64_t start, KTime time, int* hint, float& value)
{
    // Neighbouring segments fall into different slots, so play across a few keys does not keep
    // pushing them out. The index tells which segment a slot holds now.
    const SegmentCacheSlot& slot = mSegmentCache->mSlots[i % kSegmentSlots];
    if (slot.mIndex != i)
        return false;
    // The kept span may be out of date at this point. That does no harm, as the position is used
    // only after Holds has found the inputs unchanged.
    const double index = i + SecondsBetween(KTime(start), time) / slot.mSpan;
    if (!(index > i && index < i + 1) || !Holds(slot))
        return false;
    *hint = next;
    const CubicSegment& segment = slot.mSegment;
    const double u = index - i;
    value = segment.mWeighted
                ? SegmentBezier(segment, WeightedTime(static_cast<float>(u), segment.mRightWeight, segment.mLeftWeight))
                : SegmentBezier(segment, u);
    return true;
}

// Tries the kept segment first, then keep slope, which needs a derivative and not a position, and
// leaves all else to KeyFindAll and EvaluateAt.
float KFCurve::Evaluate(KTime time, int* last)
{
    const int n = mFCurveKeyCount;
    float kept;
    if (n > 1 && mSegmentCache && EvaluateKept(time, last, kept))
        return kept;
    if (n > 1) {
        const KTime first = Time(0);
        const KTime end = Time(n - 1);
        const __int128 span = static_cast<__int128>(end.Get()) - first.Get();
        // A straight line from the first key along its right derivative. With keys at 0 and 2
        // seconds and a count of 3 the line ends 6 seconds out: for value 1 and slope 0.5, time
        // -10 reads 1 - 0.5 * 6 = -2. An unlimited count leaves the time as it is.
        if (mPreExtrapolation == KFCURVE_EXTRAPOLATION_KEEP_SLOPE && time < first) {
            const __int128 reach = span * mPreExtrapolationCount;
            const bool bounded = mPreExtrapolationCount != KFCURVE_EXTRAPOLATION_UNLIMITED;
            const double seconds = bounded && time.Get() < first.Get() - reach ? Ticks(-reach)
                                                                                : SecondsBetween(first, time);
            return Value(0) + static_cast<float>(static_cast<double>(RightDerivative(0)) * seconds);
        }
        // The mirror case continues from the last key along its left derivative, again held after
        // count spans.
        if (mPostExtrapolation == KFCURVE_EXTRAPOLATION_KEEP_SLOPE && time > end) {
            const __int128 reach = span * mPostExtrapolationCount;
            const bool bounded = mPostExtrapolationCount != KFCURVE_EXTRAPOLATION_UNLIMITED;
            const double seconds = bounded && time.Get() > end.Get() + reach ? Ticks(reach)
                                                                              : SecondsBetween(end, time);
            return Value(n - 1) + static_cast<float>(static_cast<double>(LeftDerivative(n - 1)) * seconds);
        }
    }
    return EvaluateAt(KeyFindAll(time, last));
}

float KFCurve::EvaluateIndex(double index) { return EvaluateAt(index); }

float KFCurve::EvaluateAt(double index)
{
    const int n = mFCurveKeyCount;
    // A curve without keys has its own value; with one key that key's value holds at all
    // positions.
    if (n == 0)
        return mValue;
    if (n == 1)
        return Value(0);
    // Keep slope beyond the keys and unknown extrapolation types reach here with indexes
    // outside the keys; NaN counts as the first key.
    if (!(index > 0.0))
        index = 0.0;
    else if (index > n - 1)
        index = n - 1;
    // On a whole position floor and ceil agree, and the key's value is returned without looking at
    // its interpolation.
    const int i = static_cast<int>(std::floor(index));
    const int j = static_cast<int>(std::ceil(index));
    if (i == j)
        return Value(i);
    const KPriFCurveKeyAttr& attr = Attr(i);
    const float vi = Value(i);
    const float vj = Value(j);
    const double u = index - i;
    // The key that starts a segment decides how it is interpolated. A constant segment holds that
    // key's value, or the next key's when it is flagged so; a combination of interpolation bits
    // gives zero.
    switch (attr.mFlags & KFCURVE_INTERPOLATION_ALL) {
    case KFCURVE_INTERPOLATION_CONSTANT:
        return (attr.mFlags & KFCURVE_CONSTANT_NEXT) ? vj : vi;
    case KFCURVE_INTERPOLATION_LINEAR:
        return Lerp(vi, vj, u);
    case KFCURVE_INTERPOLATION_CUBIC:
        break;
    default:
        return 0.0f;
    }
    // Segment returns either this local or a slot of the cache. A later call can refill the slot,
    // so the reference is used at once and not kept.
    CubicSegment scratch;
    const CubicSegment& segment = Segment(i, scratch);
    if (!segment.mWeighted)
        return Bezier(vi, segment.mP1, segment.mP2, vj, u);
    const float tau = WeightedTime(static_cast<float>(u), segment.mRightWeight, segment.mLeftWeight);
    return Bezier(vi, segment.mP1, segment.mP2, vj, tau);
}

void KFCurve::ComputeSegment(int i, CubicSegment& segment)
{
    const int j = i + 1;
    const float vi = Value(i);
    const float vj = Value(j);
    ComputeTangents(i, segment);
    // The differences are taken in float and then widened, just as Lerp does, so SegmentBezier
    // repeats the results of Bezier.
    const float points[4] = {vi, segment.mP1, segment.mP2, vj};
    for (int k = 0; k < 3; ++k) {
        segment.mFrom[k] = points[k];
        segment.mStep[k] = static_cast<double>(points[k + 1] - points[k]);
    }
}

// Places the two inner control values from the derivatives at the segment's ends. Without weights
// the handles reach a third of the span, with them the given fraction: value 1, slope 3 and a span
// of 2 seconds give 1 + 3 * 2 / 3 = 3, or 4 for a weight of 0.5.
void KFCurve::ComputeTangents(int i, CubicSegment& segment)
{
    const int j = i + 1;
    const float vi = Value(i);
    const float vj = Value(j);
    const float dt = static_cast<float>(SecondsBetween(Time(i), Time(j)));
    const float right = RightDerivative(i);
    const float left = LeftDerivative(j);
    // The flags of the segment's first key decide for both ends. The weights are not written for
    // an unweighted segment.
    segment.mWeighted = (Flags(i) & KFCURVE_WEIGHTED_ALL) != 0;
    if (!segment.mWeighted) {
        segment.mP1 = static_cast<float>(vi + static_cast<double>(right) * dt / 3.0);
        segment.mP2 = static_cast<float>(vj - static_cast<double>(left) * dt / 3.0);
        return;
    }
    const float wr = KeyGetRightTangeantWeight(i);
    const float wl = KeyGetLeftTangeantWeight(j);
    segment.mRightWeight = wr;
    segment.mLeftWeight = wl;
    segment.mP1 = static_cast<float>(vi + static_cast<double>(right) * dt * wr);
    segment.mP2 = static_cast<float>(vj - static_cast<double>(left) * dt * wl);
}

namespace {

inline void CopyWords(const void* from, uint64_t* words, int count)
{
    std::memcpy(words, from, sizeof(uint64_t) * static_cast<size_t>(count));
}

inline __attribute__((always_inline)) bool SameWords(const void* from, const uint64_t* words, int count)
{
    // All words are gathered before the test, without an early exit. The comparison is of bits, so
    // a NaN equals itself, while 0 and -0 count as a change.
    uint64_t differ = 0;
    for (int w = 0; w < count; ++w) {
        uint64_t word;
        std::memcpy(&word, static_cast<const unsigned char*>(from) + w * sizeof word, sizeof word);
        differ |= word ^ words[w];
    }
    return differ == 0;
}

} // namespace

// True while the slot's inputs still read as they did when it was filled. Writes through a key
// pointer move no stamp, so the key words themselves have to be compared.
inline bool KFCurve::Holds(const SegmentCacheSlot& slot) const
{
    if (slot.mCount != mFCurveKeyCount || (slot.mTcb && slot.mTcbMode != KFCURVE_GetTCB4051EvalMode()))
        return false;
    const int first = slot.mFirst;
    const int keys = slot.mCountInWindow;
    // The key records first (they lie side by side within a block), then the attribute records
    // they point at, each once.
    if (keys == kSegmentWindow && first / KEY_BLOCK_COUNT == (first + keys - 1) / KEY_BLOCK_COUNT) {
        if (!SameWords(KeyPtr(first), slot.mKeys, kSegmentWindow * kKeyWords))
            return false;
    } else {
        for (int k = 0; k < keys; ++k)
            if (!SameWords(KeyPtr(first + k), slot.mKeys + k * kKeyWords, kKeyWords))
                return false;
    }
    const KPriFCurveKeyAttr* previous = nullptr;
    for (int k = 0; k < keys; ++k) {
        const KPriFCurveKeyAttr* attr = KeyPtr(first + k)->mAttr;
        // Keys side by side can share a record. The record pointers are among the key words just
        // found equal, so a pointer that repeats now also repeated when the slot was filled, and
        // one comparison covers both keys.
        if (attr != previous && !SameWords(attr, slot.mAttrs[k], kAttrWords))
            return false;
        previous = attr;
    }
    return true;
}

// Both counts are shared by all curves because attribute records can be shared between curves: a
// write through one curve's pointer may change the shape of another. The first counts curves
// exposed now, the second exposures that have ended.
std::atomic<int64_t> KFCurve::smExposedCurves{0};
std::atomic<uint64_t> KFCurve::smExposureEnds{0};

// Notes that a pointer to the keys is being handed out. Inside a modify block the level is 1,
// outside it 2; the level only rises here, and the curve is counted once however many pointers are
// given.
void KFCurve::Expose() const
{
    const int level = mKeyModifyDepth > 0 ? 1 : 2;
    if (mExposure == 0)
        smExposedCurves.fetch_add(1);
    if (level > mExposure)
        mExposure = level;
}

// Has to follow an Expose on the same curve, as the count goes down without a look at mExposure.
// The count of ends rises before the curve stops being counted, so an older table does not pass
// Trusted in between.
void KFCurve::EndExposure()
{
    // Writes made through the pointers moved nothing: nothing kept before is trusted again,
    // here or in a curve sharing a record.
    mExposure = 0;
    ++mKeyStamp;
    smExposureEnds.fetch_add(1);
    smExposedCurves.fetch_sub(1);
}

// The pointer is cleared so that the next cubic evaluation builds a new cache, and Evaluate skips
// the kept path until then.
void KFCurve::ReleaseSegmentCache()
{
    if (!mSegmentCache)
        return;
    ZelSdkFree(mSegmentCache->mTable);
    ZelSdkFree(mSegmentCache);
    mSegmentCache = nullptr;
}

// Whether stamps can be relied on: no curve is exposed now, and none has ended an exposure since
// the table was last brought up to date. The cache has to exist.
inline bool KFCurve::Trusted() const
{
    return smExposedCurves.load(std::memory_order_relaxed) == 0 &&
           mSegmentCache->mTableEnds == smExposureEnds.load(std::memory_order_relaxed);
}

// Stores a computed segment in the table. Failing to store is no error: the caller has its result,
// and the segment is computed again next time.
void KFCurve::KeepSegment(int i, const CubicSegment& segment)
{
    SegmentCache& cache = *mSegmentCache;
    const int n = mFCurveKeyCount;
    const uint64_t ends = smExposureEnds.load(std::memory_order_relaxed);
    // Moving the stamp makes all older entries stale at once, without a pass over the table.
    if (cache.mTableKeys != n || cache.mTableEnds != ends) {
        ++mKeyStamp;
        cache.mTableKeys = n;
        cache.mTableEnds = ends;
    }
    // A table of 100 entries asked for 101 grows to 150. The new block starts zeroed and takes
    // over nothing, so segments are computed again as they are asked for.
    if (cache.mTableSize < n - 1) {
        // Grown by half again, so that keys added one at a time between evaluations do not
        // copy the table each time.
        const int64_t wanted = std::max<int64_t>(n - 1, cache.mTableSize + static_cast<int64_t>(cache.mTableSize) / 2);
        // The cap keeps the table's size in bytes within 31 bits. A curve with more segments than
        // fit is evaluated without the table.
        const int size = static_cast<int>(std::min<int64_t>(wanted, 0x7FFFFFFF / sizeof(SegmentEntry)));
        if (size < n - 1)
            return;
        void* block = ZelSdkMalloc(sizeof(SegmentEntry) * static_cast<size_t>(size));
        if (!block)
            return;
        std::memset(block, 0, sizeof(SegmentEntry) * static_cast<size_t>(size));
        ZelSdkFree(cache.mTable);
        cache.mTable = static_cast<SegmentEntry*>(block);
        cache.mTableSize = size;
    }
    // The same window of up to four keys that the slots use. If one of them has no record, the
    // segment is not kept.
    const int first = i > 0 ? i - 1 : 0;
    const int last = i + 2 < n ? i + 2 : n - 1;
    bool tcb = false;
    for (int k = first; k <= last; ++k) {
        const KPriFCurveKeyAttr* attr = ReadKey(k)->mAttr;
        if (!attr)
            return;
        tcb = tcb || IsTCB(attr->mFlags);
    }
    SegmentEntry& entry = cache.mTable[i];
    entry.mSpan = SecondsBetween(Time(i), Time(i + 1));
    entry.mP1 = segment.mP1;
    entry.mP2 = segment.mP2;
    entry.mWeighted = segment.mWeighted;
    entry.mRightWeight = segment.mRightWeight;
    entry.mLeftWeight = segment.mLeftWeight;
    entry.mTcb = tcb;
    entry.mTcbMode = tcb && KFCURVE_GetTCB4051EvalMode();
    // Keys may be out of order, and then a segment can reach beyond the times of the first and
    // last keys. Times there are extrapolated, so EvaluateKept must not answer them from this
    // entry.
    entry.mInside = Time(0) <= Time(i) && Time(i + 1) <= Time(n - 1);
    // The stamp comes last: only now does the entry count as filled.
    entry.mStamp = mKeyStamp;
}

// Gives the control values of segment i, kept or freshly computed. The result is scratch or a slot
// of the cache, so the caller must keep scratch alive while it reads the reference.
const CubicSegment& KFCurve::Segment(int i, CubicSegment& scratch)
{
    // The cache is made at the first cubic evaluation. If there is no memory for it, each call
    // computes its segment and the values stay the same.
    if (!mSegmentCache) {
        if (void* block = ZelSdkMalloc(sizeof(SegmentCache)))
            mSegmentCache = new (block) SegmentCache();
    }
    if (!mSegmentCache) {
        ComputeSegment(i, scratch);
        return scratch;
    }
    // While no curve is exposed the table serves; during an exposure its entries cannot be relied
    // on, and the slots below are used.
    if (smExposedCurves.load(std::memory_order_relaxed) == 0) {
        const SegmentCache& cache = *mSegmentCache;
        if (Trusted() && i < cache.mTableSize && cache.mTableKeys == mFCurveKeyCount) {
            const SegmentEntry& entry = cache.mTable[i];
            if (entry.mStamp == mKeyStamp && (!entry.mTcb || entry.mTcbMode == KFCURVE_GetTCB4051EvalMode())) {
                scratch.mP1 = entry.mP1;
                scratch.mP2 = entry.mP2;
                scratch.mWeighted = entry.mWeighted;
                scratch.mRightWeight = entry.mRightWeight;
                scratch.mLeftWeight = entry.mLeftWeight;
                return scratch;
            }
        }
        // The tangents only: the table keeps no de Casteljau differences.
        ComputeTangents(i, scratch);
        KeepSegment(i, scratch);
        return scratch;
    }
    SegmentCacheSlot& slot = mSegmentCache->mSlots[i % kSegmentSlots];
    if (slot.mIndex == i && Holds(slot))
        return slot.mSegment;
    // Take the inputs first: a window with a key without record is not kept.
    slot.mIndex = -1;
    const int n = mFCurveKeyCount;
    const int first = i > 0 ? i - 1 : 0;
    const int last = i + 2 < n ? i + 2 : n - 1;
    bool tcb = false;
    for (int k = first; k <= last; ++k) {
        const KPriFCurveKey& key = *ReadKey(k);
        if (!key.mAttr) {
            ComputeSegment(i, scratch);
            return scratch;
        }
        const int at = k - first;
        CopyWords(&key, slot.mKeys + at * kKeyWords, kKeyWords);
        CopyWords(key.mAttr, slot.mAttrs[at], kAttrWords);
        tcb = tcb || IsTCB(key.mAttr->mFlags);
    }
    slot.mFirst = first;
    slot.mCountInWindow = last - first + 1;
    slot.mCount = n;
    slot.mTcb = tcb;
    slot.mTcbMode = tcb && KFCURVE_GetTCB4051EvalMode();
    slot.mSpan = SecondsBetween(Time(i), Time(i + 1));
    ComputeSegment(i, slot.mSegment);
    slot.mIndex = i;
    return slot.mSegment;
}

// Finds the curve parameter at which a weighted segment has covered the fraction u of its time.
// With both weights a third, time runs evenly: for u = 0.25 the ends give 0.75 and -0.25, the
// first step lands on a = 0.75, and the result is 0.25.
float KFCurve::WeightedTime(float u, float rightWeight, float leftWeight) const
{
    // Secant search on the time Bezier read from its far end, g(a) = X(1 - a) - u.
    const float x1 = 1.0f - leftWeight;
    const auto g = [&](float a) { return Bezier(1.0f, x1, rightWeight, 0.0f, a) - u; };
    float previous = 0.0f;
    float gPrevious = g(previous);
    float current = 1.0f;
    float gCurrent = g(current);
    // The search goes on from the end with the smaller error.
    if (std::fabs(gPrevious) < std::fabs(gCurrent)) {
        std::swap(previous, current);
        std::swap(gPrevious, gCurrent);
    }
    float a = current;
    // Equal errors would divide by zero. The step limit bounds the cost where the search does not
    // settle, and the last estimate is then used.
    for (int step = 0; step < 15 && gCurrent != gPrevious; ++step) {
        const float next = current + (previous - current) * gCurrent / (gCurrent - gPrevious);
        const float gNext = g(next);
        const float moved = next - current;
        previous = current;
        gPrevious = gCurrent;
        current = next;
        gCurrent = gNext;
        a = next;
        if (std::fabs(moved) < 1e-6f || gNext == 0.0f)
            break;
    }
    return 1.0f - a;
}

// The slope in units per second as the curve arrives at the time. It searches with Find, not
// KeyFindAll, so extrapolation plays no part and times outside the keys give zero.
float KFCurve::EvaluateLeftDerivative(KTime time, int* last)
{
    const int n = mFCurveKeyCount;
    if (n <= 1)
        return 0.0f;
    const double found = Find(time, last);
    const int i = static_cast<int>(std::floor(found));
    const int j = static_cast<int>(std::ceil(found));
    if (i < 0)
        return 0.0f;
    if (i == j)
        return LeftDerivative(i);
    if (j > n - 1)
        return 0.0f;
    const unsigned flags = Flags(i);
    switch (flags & KFCURVE_INTERPOLATION_ALL) {
    case KFCURVE_INTERPOLATION_CONSTANT:
        return 0.0f;
    case KFCURVE_INTERPOLATION_LINEAR:
        return Slope(i, j);
    case KFCURVE_INTERPOLATION_CUBIC:
        break;
    default:
        return 0.0f;
    }
    const float vi = Value(i);
    const float vj = Value(j);
    const float dt = static_cast<float>(SecondsBetween(Time(i), Time(j)));
    const double u = found - i;
    const float right = RightDerivative(i);
    const float left = LeftDerivative(j);
    if (!(flags & KFCURVE_WEIGHTED_ALL)) {
        const float p1 = static_cast<float>(vi + static_cast<double>(right) * dt / 3.0);
        const float p2 = static_cast<float>(vj - static_cast<double>(left) * dt / 3.0);
        const float d0 = p1 - vi;
        const float d1 = p2 - p1;
        const float d2 = vj - p2;
        // Two levels over the differences of the control values give the derivative by parameter,
        // up to the factor 3. For values 0, 1, 1, 0 over 2 seconds the differences are 1, 0, -1:
        // the slope is 1.5 at the start and 0 in the middle.
        const float f = Lerp(Lerp(d0, d1, u), Lerp(d1, d2, u), u);
        return static_cast<float>(3.0 * f / dt);
    }
    const float wr = KeyGetRightTangeantWeight(i);
    const float wl = KeyGetLeftTangeantWeight(j);
    // On a weighted segment time does not run evenly with the parameter, so the parameter has to
    // be found first.
    const float tau = WeightedTime(static_cast<float>(u), wr, wl);
    const float p1 = static_cast<float>(vi + static_cast<double>(right) * dt * wr);
    const float p2 = static_cast<float>(vj - static_cast<double>(left) * dt * wl);
    // Two de Casteljau levels of the (time, value) control points.
    const float t1[3] = {Lerp(0.0f, wr, tau), Lerp(wr, 1.0f - wl, tau), Lerp(1.0f - wl, 1.0f, tau)};
    const float v1[3] = {Lerp(vi, p1, tau), Lerp(p1, p2, tau), Lerp(p2, vj, tau)};
    const float r1t = Lerp(t1[0], t1[1], tau);
    const float r2t = Lerp(t1[1], t1[2], tau);
    const float r1v = Lerp(v1[0], v1[1], tau);
    const float r2v = Lerp(v1[1], v1[2], tau);
    // Value step over time step. The factor 3 of both derivatives cancels, and dt turns the
    // normalised time back into seconds.
    return static_cast<float>(static_cast<double>(r2v - r1v) / (static_cast<double>(r2t - r1t) * dt));
}

float KFCurve::EvaluateRightDerivative(KTime time, int* last)
{
    const int n = mFCurveKeyCount;
    if (n <= 1)
        return 0.0f;
    const double found = Find(time, last);
    const int j = static_cast<int>(std::ceil(found));
    if (j > n - 1)
        return 0.0f;
    const int i = static_cast<int>(std::floor(found));
    // Left and right slopes differ only on a key. Between keys the curve is smooth and the left
    // version serves for both.
    if (i == j)
        return RightDerivative(j);
    return i >= 0 ? EvaluateLeftDerivative(time, last) : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Key derivatives.

float KFCurve::Slope(int a, int b) const
{
    const float difference = Value(b) - Value(a);
    return static_cast<float>(difference / SecondsBetween(Time(a), Time(b)));
}

// Tells on which sides an auto key with the clamp flag is held flat because a neighbour's value
// lies within 1e-4 of its own. For values 1, 1.00005 and 3 in cubic segments the middle key is
// clamped on the left, and on the right too unless its tangents are broken.
bool KFCurve::IsClamped(int index, bool& left, bool& right) const
{
    left = right = false;
    if (!HasRecord(index))
        return false;
    const unsigned flags = Flags(index);
    if (!(flags & KFCURVE_TANGEANT_AUTO) || !(flags & KFCURVE_GENERIC_CLAMP))
        return false;
    const float x = Value(index);
    const bool leftCubic = index > 0 && IsCubic(Flags(index - 1));
    const bool unbroken = !(flags & KFCURVE_GENERIC_BREAK);
    if (leftCubic && std::fabs(static_cast<double>(x - Value(index - 1))) <= 1e-4) {
        left = true;
        right = unbroken;
        return true;
    }
    // The left side follows the right one only for an unbroken key and only when the segment
    // before it is cubic.
    if (index < mFCurveKeyCount - 1 && std::fabs(static_cast<double>(x - Value(index + 1))) <= 1e-4) {
        right = true;
        left = unbroken && leftCubic;
    }
    return left || right;
}

// The outgoing derivative of a key by tension, continuity and bias. With all three zero it is the
// mean of the slopes around the key: 2 and 4 give 3. The parameters are read from tcbKey, which
// LeftDerivative, through TCBLeft, can make the key before.
float KFCurve::TCBRight(int index, int tcbKey) const
{
    const KPriFCurveKeyAttr& tcb = Attr(tcbKey);
    const double t = tcb.mData[0];
    const double c = tcb.mData[1];
    const double b = GetBias(tcb);
    // The first key has one slope only, which is used in full instead of by halves.
    if (index == 0)
        return static_cast<float>((1.0 - t) * (1.0 - c) * (1.0 - b) * Slope(0, 1));
    return static_cast<float>(0.5 * (1.0 - t) *
                              ((1.0 + b) * (1.0 + c) * Slope(index - 1, index) +
                               (1.0 - b) * (1.0 - c) * Slope(index, index + 1)));
}

// The signs of the continuity are swapped against TCBRight. With continuity zero both sides agree;
// at -1, with tension and bias zero, the left side is the incoming slope and the right side the
// outgoing one.
float KFCurve::TCBLeft(int index, int tcbKey) const
{
    const KPriFCurveKeyAttr& tcb = Attr(tcbKey);
    const double t = tcb.mData[0];
    const double c = tcb.mData[1];
    const double b = GetBias(tcb);
    if (index == mFCurveKeyCount - 1)
        return static_cast<float>((1.0 - t) * (1.0 - c) * (1.0 + b) * Slope(index - 1, index));
    return static_cast<float>(0.5 * (1.0 - t) *
                              ((1.0 + b) * (1.0 - c) * Slope(index - 1, index) +
                               (1.0 - b) * (1.0 + c) * Slope(index, index + 1)));
}

float KFCurve::AutoRightDerivative(int index, unsigned flags, float autoValue)
{
    // Progressive clamping holds only when all bits of its flag are set, and then the auto value
    // is not used.
    if ((flags & KFCURVE_GENERIC_CLAMP_PROGRESSIVE) == KFCURVE_GENERIC_CLAMP_PROGRESSIVE) {
        double left, right;
        KFCURVE_ComputeProgressiveClampedTangents(left, right, this, index);
        return static_cast<float>(right);
    }
    // With an auto value near zero the slope runs straight from the previous key to the next; the
    // first key uses its own segment. RightDerivative calls this only before the last key, so
    // index + 1 exists.
    if ((flags & KFCURVE_GENERIC_TIME_INDEPENDENT) && std::fabs(autoValue) < 0.01f)
        return Slope(index > 0 ? index - 1 : index, index + 1);
    double derivative;
    double value = autoValue;
    KFCURVE_ComputeRightBezierFromAutoForKey(derivative, value, this, index);
    return static_cast<float>(derivative);
}

float KFCurve::AutoLeftDerivative(int index, unsigned flags, float autoValue)
{
    if ((flags & KFCURVE_GENERIC_CLAMP_PROGRESSIVE) == KFCURVE_GENERIC_CLAMP_PROGRESSIVE) {
        double left, right;
        KFCURVE_ComputeProgressiveClampedTangents(left, right, this, index);
        return static_cast<float>(left);
    }
    // The mirrored case: the last key uses the segment before it. LeftDerivative calls this only
    // after the first key, so index - 1 exists.
    if ((flags & KFCURVE_GENERIC_TIME_INDEPENDENT) && std::fabs(autoValue) < 0.01f)
        return Slope(index - 1, index < mFCurveKeyCount - 1 ? index + 1 : index);
    double derivative;
    double value = autoValue;
    KFCURVE_ComputeLeftBezierFromAutoForKey(derivative, value, this, index);
    return static_cast<float>(derivative);
}

// The derivative with which the curve leaves a key. The last key has no segment after it and
// answers with its left derivative, as the first key answers LeftDerivative with its right one. A
// single key gives zero, which keeps the two from calling each other without end.
float KFCurve::RightDerivative(int index)
{
    const int n = mFCurveKeyCount;
    if (index >= n - 1)
        return n > 1 ? LeftDerivative(index) : 0.0f;
    const unsigned flags = Flags(index);
    switch (flags & KFCURVE_INTERPOLATION_ALL) {
    case KFCURVE_INTERPOLATION_LINEAR:
        return Slope(index, index + 1);
    case KFCURVE_INTERPOLATION_CUBIC:
        break;
    default:
        return 0.0f;
    }
    switch (flags & KFCURVE_TANGEANT_TYPE_MASK) {
    case KFCURVE_TANGEANT_USER:
    case KFCURVE_TANGEANT_USER_BREAK:
        return Attr(index).mData[0];
    case KFCURVE_TANGEANT_AUTO:
    case KFCURVE_TANGEANT_AUTO_BREAK: {
        bool left, right;
        // A clamped side is flat whatever auto value is stored.
        if ((flags & KFCURVE_GENERIC_CLAMP) && IsClamped(index, left, right) && right)
            return 0.0f;
        return AutoRightDerivative(index, flags, Attr(index).mData[0]);
    }
    case KFCURVE_TANGEANT_TCB:
        return TCBRight(index, index);
    default:
        return 0.0f;
    }
}

// The derivative with which the curve arrives at a key. Its data lie in the record of the key
// before, in mData[1], and the interpolation of that key rules the segment. Changing a key's left
// tangent therefore means writing to its predecessor's record.
float KFCurve::LeftDerivative(int index)
{
    const int n = mFCurveKeyCount;
    if (index <= 0)
        return n > 1 ? RightDerivative(index) : 0.0f;
    const unsigned previous = Flags(index - 1);
    switch (previous & KFCURVE_INTERPOLATION_ALL) {
    case KFCURVE_INTERPOLATION_LINEAR:
        return Slope(index - 1, index);
    case KFCURVE_INTERPOLATION_CUBIC:
        break;
    default:
        return 0.0f;
    }
    const unsigned flags = Flags(index);
    const unsigned interpolation = flags & KFCURVE_INTERPOLATION_ALL;
    if (interpolation == KFCURVE_INTERPOLATION_CUBIC) {
        switch (flags & KFCURVE_TANGEANT_TYPE_MASK) {
        case KFCURVE_TANGEANT_AUTO:
        case KFCURVE_TANGEANT_AUTO_BREAK: {
            bool left, right;
            if ((flags & KFCURVE_GENERIC_CLAMP) && IsClamped(index, left, right) && left)
                return 0.0f;
            float autoValue = Attr(index - 1).mData[1];
            // A TCB key uses mData[1] for its continuity, so there is no left auto value to read.
            // The key's own right value, negated, stands in for it when the tangents are unbroken;
            // the last key takes zero.
            if (IsTCB(previous)) {
                if (flags & KFCURVE_GENERIC_BREAK)
                    autoValue = 100.0f;
                else
                    autoValue = index < n - 1 ? -Attr(index).mData[0] : 0.0f;
            }
            return AutoLeftDerivative(index, flags, autoValue);
        }
        case KFCURVE_TANGEANT_TCB:
            // The alternative mode takes the right derivative, which for the last key is
            // this very left derivative: the last key keeps the plain formula.
            if (KFCURVE_GetTCB4051EvalMode() && index < n - 1)
                return RightDerivative(index);
            return TCBLeft(index, index);
        case KFCURVE_TANGEANT_USER:
            // For the same reason a user tangent after a TCB key takes the key's own right
            // derivative, and a broken one is worked out from the TCB values of the key before.
            if (IsTCB(previous))
                return index < n - 1 ? Attr(index).mData[0] : 0.0f;
            return Attr(index - 1).mData[1];
        case KFCURVE_TANGEANT_USER_BREAK:
            return IsTCB(previous) ? TCBLeft(index, index - 1) : Attr(index - 1).mData[1];
        default:
            return 0.0f;
        }
    }
    if (interpolation != KFCURVE_INTERPOLATION_LINEAR && interpolation != KFCURVE_INTERPOLATION_CONSTANT)
        return 0.0f;
    // A linear or constant key has no tangent mode of its own, so the tangent mode of the cubic
    // key before it applies.
    switch (previous & KFCURVE_TANGEANT_TYPE_MASK) {
    case KFCURVE_TANGEANT_AUTO:
    case KFCURVE_TANGEANT_AUTO_BREAK:
        return AutoLeftDerivative(index, previous, Attr(index - 1).mData[1]);
    case KFCURVE_TANGEANT_TCB:
        if (interpolation == KFCURVE_INTERPOLATION_CONSTANT)
            return 0.0f;
        // The key is linear here, so this is the slope of the segment that follows it.
        return index < n - 1 ? RightDerivative(index) : 0.0f;
    case KFCURVE_TANGEANT_USER:
    case KFCURVE_TANGEANT_USER_BREAK:
        return Attr(index - 1).mData[1];
    default:
        return 0.0f;
    }
}

float KFCurve::KeyGetRightDerivative(int index) { return HasRecord(index) ? RightDerivative(index) : 0.0f; }

float KFCurve::KeyGetLeftDerivative(int index) { return HasRecord(index) ? LeftDerivative(index) : 0.0f; }

// The stored auto value of an auto key, or the one that would give the key's present derivative. A
// clamped side, when asked for, takes the second way, since its stored value does not show that it
// is flat.
float KFCurve::RightAuto(int index, bool applyClamp)
{
    const unsigned flags = Flags(index);
    const bool autoKey = IsCubic(flags) && IsAutoMode(flags);
    if (autoKey) {
        bool left, right;
        if (!applyClamp || !IsClamped(index, left, right) || !right)
            return Attr(index).mData[0];
    }
    // A key that is not automatic has a right side only if another key follows.
    if (autoKey || index < mFCurveKeyCount - 1) {
        double derivative = RightDerivative(index);
        double value;
        KFCURVE_ComputeRightAutoFromBezierForKey(value, derivative, this, index);
        return static_cast<float>(value);
    }
    return 0.0f;
}

float KFCurve::LeftAuto(int index, bool applyClamp)
{
    const unsigned flags = Flags(index);
    const bool autoKey = IsCubic(flags) && IsAutoMode(flags);
    // The first key has no predecessor to hold a left value; its right one stands for both sides.
    if (index == 0)
        return autoKey ? Attr(0).mData[0] : 0.0f;
    const unsigned previous = Flags(index - 1);
    switch (previous & KFCURVE_INTERPOLATION_ALL) {
    case KFCURVE_INTERPOLATION_CONSTANT:
        return 0.0f;
    case KFCURVE_INTERPOLATION_LINEAR:
        return 100.0f;
    default:
        break;
    }
    bool left = false, right;
    // After a TCB key the stored word is a continuity, so the value comes from the key itself, as
    // in LeftDerivative.
    if (autoKey && (!applyClamp || !IsClamped(index, left, right) || !left)) {
        if (IsCubic(previous) && IsTCB(previous))
            return (flags & KFCURVE_GENERIC_BREAK) ? 100.0f : -Attr(index).mData[0];
        return Attr(index - 1).mData[1];
    }
    double derivative = LeftDerivative(index);
    double value;
    KFCURVE_ComputeLeftAutoFromBezierForKey(value, derivative, this, index);
    return static_cast<float>(value);
}

float KFCurve::KeyGetRightAuto(int index, bool applyClamp) { return HasRecord(index) ? RightAuto(index, applyClamp) : 0.0f; }

float KFCurve::KeyGetLeftAuto(int index, bool applyClamp) { return HasRecord(index) ? LeftAuto(index, applyClamp) : 0.0f; }

// The value of the control point a third of the way into the next segment: value 1, slope 3 and 2
// seconds to the next key give 3. Where the curve does not move on from the key, after the last
// key or in a constant segment, it is the key's own value.
float KFCurve::KeyGetRightBezierTangeant(int index)
{
    const int n = mFCurveKeyCount;
    if (!HasRecord(index))
        return 0.0f;
    if (n == 1)
        return Value(0);
    if (index >= n - 1)
        return Value(n - 1);
    switch (Flags(index) & KFCURVE_INTERPOLATION_ALL) {
    case KFCURVE_INTERPOLATION_CONSTANT:
        return Value(index);
    case KFCURVE_INTERPOLATION_LINEAR:
    case KFCURVE_INTERPOLATION_CUBIC: {
        const float dt = static_cast<float>(SecondsBetween(Time(index), Time(index + 1)));
        return Value(index) + RightDerivative(index) * dt / 3.0f;
    }
    default:
        return 0.0f;
    }
}

float KFCurve::KeyGetLeftBezierTangeant(int index)
{
    const int n = mFCurveKeyCount;
    if (!HasRecord(index))
        return 0.0f;
    // No segment comes before the first key, so its left control point is the key itself.
    if (n == 1 || index == 0)
        return Value(0);
    switch (Flags(index - 1) & KFCURVE_INTERPOLATION_ALL) {
    case KFCURVE_INTERPOLATION_CONSTANT:
        return Value(index);
    case KFCURVE_INTERPOLATION_LINEAR:
    case KFCURVE_INTERPOLATION_CUBIC: {
        const float dt = static_cast<float>(SecondsBetween(Time(index - 1), Time(index)));
        return Value(index) - LeftDerivative(index) * dt / 3.0f;
    }
    default:
        return 0.0f;
    }
}

KFCurveTangeantInfo KFCurve::KeyGetRightDerivativeInfo(int index)
{
    KFCurveTangeantInfo info;
    if (!HasRecord(index))
        return info;
    info.mDerivative = RightDerivative(index);
    info.mWeight = KeyGetRightTangeantWeight(index);
    info.mWeighted = KeyIsRightTangeantWeighted(index);
    info.mHasVelocity = KeyIsRightTangeantVelocity(index);
    info.mVelocity = KeyGetRightTangeantVelocity(index);
    // The auto value is read without clamping, so that writing the snapshot back does not replace
    // a stored value with the clamped one. CandidateKey relies on this around an edit.
    info.mAuto = RightAuto(index, false);
    return info;
}

KFCurveTangeantInfo KFCurve::KeyGetLeftDerivativeInfo(int index)
{
    KFCurveTangeantInfo info;
    if (!HasRecord(index))
        return info;
    info.mDerivative = LeftDerivative(index);
    info.mWeight = KeyGetLeftTangeantWeight(index);
    info.mWeighted = KeyIsLeftTangeantWeighted(index);
    info.mVelocity = KeyGetLeftTangeantVelocity(index);
    info.mHasVelocity = KeyIsLeftTangeantVelocity(index);
    info.mAuto = LeftAuto(index, false);
    return info;
}

bool KFCurve::IsKeyInterpolationPureCubicAuto(int index)
{
    if (!HasRecord(index))
        return false;
    const unsigned flags = Flags(index);
    // Both sides must be at auto value zero, clamping left aside. A key after a linear segment
    // does not qualify, as its left value reads 100, while one after a constant segment can.
    return IsCubic(flags) && (flags & KFCURVE_TANGEANT_AUTO) && LeftAuto(index, false) == 0.0f &&
           RightAuto(index, false) == 0.0f;
}

} // namespace zelsdk_2012_0
