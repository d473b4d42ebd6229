// Editing a function curve by ranges: deleting, replacing, inserting and copying spans of keys,
// moving and scaling keys, and switching interpolation or tangent mode while keeping the shape.

#include "animation/kfcurve.h"

#include "animation/kfcurveattr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace zelsdk_2012_0 {

using namespace kfcurve_detail;

namespace {

// Both infinities have this size. The negative one is its negation, not INT64_MIN, so either can
// be negated without overflow.
constexpr int64_t kNoBound = INT64_MAX;

// Both -(2^63 - 1), the curve engine's minus infinity, and the smallest 64-bit value mean no bound.
bool NoStart(KTime time) { return time.Get() <= -kNoBound; }
bool NoStop(KTime time) { return time.Get() >= kNoBound; }

/// A tick count held at the infinities instead of wrapping.
int64_t Saturated(__int128 ticks)
{
    // The tests include the ends, so a sum that comes out as INT64_MIN or lower becomes -kNoBound,
    // and the result can be checked with NoStart and NoStop.
    return ticks >= kNoBound ? kNoBound : ticks <= -kNoBound ? -kNoBound : static_cast<int64_t>(ticks);
}

// The sum is formed in 128 bits, so one tick added to plus infinity leaves it there. Infinity does
// not stick in the other direction: kNoBound shifted by -1 is kNoBound - 1, which NoStop takes for
// a finite time.
KTime Shifted(KTime time, int64_t ticks) { return KTime(Saturated(static_cast<__int128>(time.Get()) + ticks)); }

bool UserOrAuto(const KFCurve& curve, int index)
{
    // A bit test: a mode passes if it has either bit, whatever else it carries. UserTangents
    // compares the complete mode instead, so the two can disagree on the same key.
    return (curve.KeyGetTangeantMode(index) & (KFCURVE_TANGEANT_USER | KFCURVE_TANGEANT_AUTO)) != 0;
}

bool UserTangents(const KFCurve& curve, int index)
{
    const unsigned mode = curve.KeyGetTangeantMode(index);
    return mode == KFCURVE_TANGEANT_USER || mode == KFCURVE_TANGEANT_USER_BREAK;
}

// Tells a KeyFind position that falls on a key (2.0) from one between two keys (2.4).
bool Whole(double index) { return std::ceil(index) == index; }

/// The first key at or after time; the key count when there is none.
int FirstAtOrAfter(KFCurve& curve, KTime time)
{
    // Zero is also the key count here, so callers that compare the result with the count see
    // "none" without a special case.
    if (curve.KeyGetCount() == 0)
        return 0;
    // Position 2.4 lies between keys 2 and 3 and gives 3; position 2.0 is key 2 itself.
    return static_cast<int>(std::ceil(curve.KeyFind(time)));
}

void NegateData(KFCurve& curve, int index, EKFCurveDataIndex data)
{
    curve.KeySetDataFloat(index, data, -curve.KeyGetDataFloat(index, data));
}

/// The shared steps of the replace family, up to the emptying of the destination range.
struct ReplaceRange
{
    /// Source side of the paste, narrowed to the source's keys unless the span is exact.
    KTime mStart;
    KTime mStop;
    // The span to empty, in this curve's time. It is fixed before mStart and mStop are narrowed,
    // so with source keys at 10 and 20, a span of 5 to 30 and an offset of 100, the range 105 to
    // 130 is emptied although only 110 and 120 are pasted.
    KTime mDestStart;
    KTime mDestStop;
    /// The first source key the paste may use; -1 when the source has none.
    int mFirstSource = -1;
    /// The first key of this curve at or after the destination start, before the deletion.
    int mFirstDest = 0;
    // Slopes of this curve at the two ends of the destination, sampled while its old keys are
    // still there. FixLeftBorder and FixRightBorder give them to the pasted keys.
    float mLeftDerivative = 0.0f;
    float mRightDerivative = 0.0f;
};

/// The curve a paste reads: the source itself, or a copy of it when the source is the curve
/// being changed, whose range is emptied before the paste reads it. Null when that copy
/// cannot be made.
class PasteSource
{
public:
    // The two infinite bounds make Copy take its full-copy branch. A source that is another curve
    // is read in place, without a copy.
    PasteSource(KFCurve& curve, KFCurve* source)
        : mCopy(source == &curve ? curve.Copy(KTime(-kNoBound), KTime(kNoBound)) : nullptr),
          mSource(source == &curve ? mCopy : source)
    {
    }
    ~PasteSource()
    {
        // Only the copy made here is destroyed; a source handed in stays with the caller.
        if (mCopy)
            mCopy->Destroy();
    }
    // Two holders of one copy would both destroy it.
    PasteSource(const PasteSource&) = delete;
    PasteSource& operator=(const PasteSource&) = delete;

    KFCurve* Get() const { return mSource; }

private:
    // Owned; null when the source is another curve. It must stay declared before mSource, whose
    // initialiser reads it.
    KFCurve* mCopy;
    // Not owned separately: either the caller's curve or mCopy.
    KFCurve* mSource;
};

/// How the source keys of the paste are found: through the fractional key position, or (for
/// quaternion components) as the first keys at or after the bounds.
enum class Locate
{
    eFractional,
    eFirstAfter
};

// Resolves the bounds, finds the source keys, samples the border slopes and then empties the
// destination. The curve is already changed on return, so callers open the KeyModifyBegin bracket
// first and use the returned range for everything that depends on the old keys.
ReplaceRange Prepare(KFCurve& curve, KFCurve& source, KTime start, KTime stop, bool exactSpan, KTime offset,
                     Locate locate)
{
    ReplaceRange range;
    range.mStart = start;
    range.mStop = stop;
    const int count = source.KeyGetCount();
    KTime s0 = start;
    KTime s1 = stop;
    if (count > 0) {
        // An infinite bound cannot be offset in a meaningful way, so the time of the source's
        // first or last key stands in for it.
        if (NoStart(s0))
            s0 = source.KeyGetTime(0);
        if (NoStop(s1))
            s1 = source.KeyGetTime(count - 1);
        range.mDestStart = Shifted(s0, offset.Get());
        range.mDestStop = Shifted(s1, offset.Get());
    } else {
        range.mDestStart = start;
        range.mDestStop = stop;
    }

    // Index of the last source key of the span; -1 leaves mStop as it was passed in.
    int last = -1;
    if (count > 0 && locate == Locate::eFractional) {
        // Ceil and floor keep to keys inside the span. With keys at 10, 20 and 30, a span of 12 to
        // 28 gives key 1 for both ends. A span of 12 to 18 gives first 1 and last 0, so the
        // narrowed range runs from 20 back to 10 and Paste adds nothing.
        const int first = static_cast<int>(std::ceil(source.KeyFind(s0)));
        range.mFirstSource = first < count ? first : -1;
        last = std::min(static_cast<int>(std::floor(source.KeyFind(s1))), count - 1);
    } else if (count > 0) {
        // The last key is here the first one at or after the stop, so it may lie beyond it: with
        // keys at 10, 20 and 30, a span of 12 to 28 ends at key 2, and unless the span is exact
        // mStop becomes 30.
        const int first = FirstAtOrAfter(source, Shifted(s0, -1));
        range.mFirstSource = first < count ? first : -1;
        last = std::min(FirstAtOrAfter(source, s1), count - 1);
    }
    if (!exactSpan) {
        if (range.mFirstSource != -1)
            range.mStart = source.KeyGetTime(range.mFirstSource);
        if (last >= 0)
            range.mStop = source.KeyGetTime(last);
    }

    // The index and both slopes have to be read before the deletion, which removes the keys they
    // depend on.
    range.mFirstDest = FirstAtOrAfter(curve, range.mDestStart);
    range.mLeftDerivative = curve.EvaluateLeftDerivative(range.mDestStart);
    range.mRightDerivative = curve.EvaluateRightDerivative(range.mDestStop);
    // The bounds are widened by one tick and then excluded. Keys exactly on the destination start
    // and stop go, while keys one tick outside stay.
    curve.Delete(Shifted(range.mDestStart, -1), Shifted(range.mDestStop, 1), false);
    return range;
}

/// Adds the source keys of [start, stop] at their time plus the offset; visit(key, sourceKey)
/// sees each one added. The index of the last key added, -1 when none was.
template <typename Visit>
int Paste(KFCurve& curve, KFCurve& source, const ReplaceRange& range, KTime offset, Visit visit)
{
    curve.ClearCandidate();
    int last = -1;
    const int count = source.KeyGetCount();
    for (int j = FirstAtOrAfter(source, range.mStart); j < count && source.KeyGetTime(j) <= range.mStop; ++j) {
        // The key is added with its time shifted; a negative index means that none was added, and
        // the visitor is not called for it.
        const int added = curve.KeyAdd(Shifted(source.KeyGetTime(j), offset.Get()), &source, j);
        if (added < 0)
            continue;
        // The visitor runs once the key exists, so it can overwrite the pasted value and tangents
        // through the index.
        visit(added, j);
        last = added;
    }
    return last;
}

/// The first pasted key takes the slope the curve had entering the range.
void FixLeftBorder(KFCurve& curve, const ReplaceRange& range, bool userOrAutoOnly)
{
    // The deletion removed keys from mFirstDest onwards and left the earlier ones in place, so the
    // same index now names the first key pasted. If that key lies after the destination stop, it
    // was not pasted and is left alone.
    const int n = curve.KeyGetCount();
    int key = range.mFirstDest;
    if (NoStart(range.mStart) || key >= n || curve.KeyGetTime(key) > range.mDestStop)
        return;
    if (curve.KeyGetTime(key) < range.mDestStart)
        ++key;
    // The quaternion paste sets the slope whatever the tangent mode; the other two only touch user
    // and auto keys.
    if (key < n && (!userOrAutoOnly || UserOrAuto(curve, key)))
        curve.KeySetLeftDerivative(key, range.mLeftDerivative);
}

/// The last pasted key takes the slope the curve had leaving the range.
void FixRightBorder(KFCurve& curve, const ReplaceRange& range, int lastPasted)
{
    // lastPasted must be a valid index, so callers check that Paste added something. An infinite
    // stop has no curve beyond it to join.
    if (!NoStop(range.mStop) && UserOrAuto(curve, lastPasted))
        curve.KeySetRightDerivative(lastPasted, range.mRightDerivative);
}

/// Frames an emptied range with user keys: the curve's own values one tick outside it, the
/// source's default value at its ends, flat slopes at the ends.
void FrameEmptiedRange(KFCurve& curve, const ReplaceRange& range, float sourceDefault)
{
    // Sets the candidate first and then turns it into a cubic key with user tangents.
    const auto keyAt = [&curve](KTime time, double value) {
        curve.CandidateSet(time, value);
        curve.CandidateKey(nullptr, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0, true, kTimeInfinite, 0.0);
    };
    const auto ownValueAt = [&curve, &keyAt](KTime time) {
        // A candidate already standing at this time supplies the value; otherwise the curve is
        // evaluated.
        keyAt(time, curve.CandidateGetTime() == time ? curve.CandidateGet() : curve.Evaluate(time));
    };
    // For a destination of 100 to 200 the keys go to 99 and 201 first, then to 100 and 200. In the
    // other order, evaluating at the outer times would pick up the default value just keyed at the
    // ends.
    const bool start = !NoStart(range.mStart);
    const bool stop = !NoStop(range.mStop);
    // A key at an infinite time would stand for no time: those ends get none.
    if (start)
        ownValueAt(Shifted(range.mDestStart, -1));
    if (stop)
        ownValueAt(Shifted(range.mDestStop, 1));
    // The destination time is tested, not the source time, because the two can differ in being
    // infinite: the offset may saturate one, or a key time may have replaced an infinite bound.
    if (!NoStart(range.mDestStart))
        keyAt(range.mDestStart, sourceDefault);
    if (!NoStop(range.mDestStop))
        keyAt(range.mDestStop, sourceDefault);
    // A key's left slope is stored in the record of the key before it, so making one key flat on
    // both sides writes to two records. A time that does not fall on a key changes nothing.
    const auto flatten = [&curve](KTime time) {
        const double at = curve.KeyFind(time);
        if (curve.KeyGetCount() == 0 || !Whole(at) || at < 0.0)
            return;
        const int key = static_cast<int>(at);
        curve.KeySetDataFloat(key, KFCURVEKEY_RIGHT_SLOPE, 0.0f);
        if (key > 0)
            curve.KeySetDataFloat(key - 1, KFCURVEKEY_NEXT_LEFT_SLOPE, 0.0f);
    };
    if (start)
        flatten(range.mDestStart);
    if (stop)
        flatten(range.mDestStop);
}

/// offset + value, or offset - value mirrored with its user slopes negated.
void OffsetKey(KFCurve& curve, int key, float offset, float sourceValue, bool mirror)
{
    // With offset 180 and value 30 the key becomes 210, or 150 when mirrored. Mirroring turns a
    // rising curve into a falling one, so stored user slopes must change sign with it.
    curve.KeySetValue(key, mirror ? offset - sourceValue : offset + sourceValue);
    if (mirror && UserTangents(curve, key)) {
        NegateData(curve, key, KFCURVEKEY_RIGHT_SLOPE);
        NegateData(curve, key, KFCURVEKEY_NEXT_LEFT_SLOPE);
    }
}

/// The scalings: the default value with all keys, then each key meant, its value, its
/// tangents or both. Tangents alone leave a curve without keys as it is.
bool Scale(KFCurve& curve, bool selectedOnly, float factor, bool values, bool tangents)
{
    curve.ClearCandidate();
    // Returns before the bracket is opened and before the default value is scaled.
    if (!values && curve.KeyGetCount() == 0)
        return true;
    curve.KeyModifyBegin();
    if (!selectedOnly)
        curve.SetValue(curve.GetValue() * factor);
    for (int i = 0; i < curve.KeyGetCount(); ++i) {
        if (selectedOnly && !curve.KeyGetSelected(i))
            continue;
        if (values)
            curve.KeySetValue(i, curve.KeyGetValue(i) * factor);
        if (tangents)
            curve.KeyMultTangeant(i, factor);
    }
    curve.KeyModifyEnd();
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Deleting.

bool KFCurve::Delete(int first, int last)
{
    const int n = mFCurveKeyCount;
    if (n == 0)
        return false;
    ClearCandidate();
    // Read while the first key exists; it becomes the curve's value if no key is left.
    const float firstValue = Value(0);
    KeyModifyBegin();
    // After clamping, first may exceed last. No branch below then applies, and the result is still
    // true though nothing is removed.
    first = std::max(first, 0);
    last = std::min(last, n - 1);
    if (first == last) {
        KeyRemove(first);
    } else if (first == 0 && last == n - 1) {
        KeyClear();
    } else if (first < last) {
        // The left tangent of the key after the span is held by the span's last key, so it is
        // saved here and written back once that key is gone.
        const KFCurveTangeantInfo left = last + 1 < n ? KeyGetLeftDerivativeInfo(last + 1) : KFCurveTangeantInfo();
        const int removed = last - first + 1;
        // Only the removed keys give up their attribute reference. The moves below carry the
        // pointers of the surviving keys along without a new reference, and the vacated slots are
        // zeroed without a release, since their attributes now belong to the moved keys. Deleting
        // 3 to 5 of 10 keys moves 6 to 9 into 3 to 6 and zeroes 7 to 9.
        for (int i = first; i <= last; ++i)
            KeyAttrRelease(KeyPtr(i)->mAttr);
        for (int i = last + 1; i < n; ++i)
            *KeyPtr(i - removed) = *KeyPtr(i);
        for (int i = n - removed; i < n; ++i)
            std::memset(static_cast<void*>(KeyPtr(i)), 0, sizeof(KPriFCurveKey));
        mFCurveKeyCount = n - removed;
        // As many blocks go as the span covered wholly; the keys now fit in the others.
        const int wholeBlocks = std::max(0, (last + 1) / KEY_BLOCK_COUNT - (first + KEY_BLOCK_COUNT - 1) / KEY_BLOCK_COUNT);
        // Blocks are freed at the end of the list, because the move has packed the keys to the
        // front. If a block held 10 keys, deleting 5 to 34 of 50 would give 35/10 - 14/10 = 3 - 1
        // = 2 blocks, and the remaining 20 keys would have three.
        for (int b = 0; b < wholeBlocks; ++b) {
            WatchFree(mFCurveKeysList[mFCurveLastBlockIndex], KEY_BLOCK_SIZE);
            mFCurveKeysList[mFCurveLastBlockIndex--] = nullptr;
        }
        // The key that followed the span now has index first.
        KeySetLeftDerivativeInfo(first, left, false);
        CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, first);
        CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, last);
    }
    if (mFCurveKeyCount == 0) {
        mValue = firstValue;
        CallbackAddEvent(KFCURVEEVENT_EDITVALUE, -1);
    }
    KeyModifyEnd();
    return true;
}

bool KFCurve::Delete(KTime start, KTime stop, bool inclusive)
{
    if (mFCurveKeyCount == 0)
        return false;
    const double a = KeyFind(start);
    const double b = KeyFind(stop);
    // Positions 1.3 and 4.6 delete keys 2 to 4. Whole positions 1 and 4 delete 1 to 4, or 2 to 3
    // when the bounds are excluded. A span between two neighbouring keys gives first above last,
    // which the index overload takes as nothing to remove.
    int first = static_cast<int>(std::ceil(a));
    int last = static_cast<int>(std::floor(b));
    if (!inclusive) {
        if (Whole(a))
            ++first;
        if (Whole(b))
            --last;
    }
    return Delete(first, last);
}

// ---------------------------------------------------------------------------------------------
// Replacing.

void KFCurve::Replace(KFCurve* from, KTime start, KTime stop, bool exactSpan, bool keyBordersWhenEmpty,
                      KTime timeOffset)
{
    // Must be made before Prepare: when a curve is pasted onto itself, the keys to read are among
    // those about to be deleted.
    const PasteSource paste(*this, from);
    KFCurve* source = paste.Get();
    if (!source || (mFCurveKeyCount == 0 && source->KeyGetCount() == 0))
        return;
    KeyModifyBegin();
    const ReplaceRange range = Prepare(*this, *source, start, stop, exactSpan, timeOffset, Locate::eFractional);
    // No source key at or after the start means no paste. The range has been emptied all the same,
    // and is framed with the source's default value only on request.
    if (range.mFirstSource != -1) {
        const int last = Paste(*this, *source, range, timeOffset, [](int, int) {});
        if (last >= 0) {
            FixLeftBorder(*this, range, true);
            FixRightBorder(*this, range, last);
        }
    } else if (keyBordersWhenEmpty) {
        FrameEmptiedRange(*this, range, source->GetValue());
    }
    KeyModifyEnd();
}

// Works like Replace, but also shifts or mirrors the pasted keys, and separately the keys after
// them, so that a change of Euler solution can run on to the end of the curve. Each mirror flag
// acts only if its offset exceeds 1e-7 in size.
void KFCurve::ReplaceForEulerXYZ(KFCurve* from, KTime start, KTime stop, float pastedOffset, float afterOffset,
                                 bool mirrorPasted, bool mirrorAfter, bool exactSpan, bool keyBordersWhenEmpty,
                                 KTime timeOffset)
{
    const PasteSource paste(*this, from);
    KFCurve* source = paste.Get();
    if (!source || (mFCurveKeyCount == 0 && source->KeyGetCount() == 0))
        return;
    KeyModifyBegin();
    const ReplaceRange range = Prepare(*this, *source, start, stop, exactSpan, timeOffset, Locate::eFractional);
    if (range.mFirstSource == -1) {
        if (keyBordersWhenEmpty)
            FrameEmptiedRange(*this, range, source->GetValue());
        KeyModifyEnd();
        return;
    }
    int last = -1;
    if (std::fabs(pastedOffset) <= 1e-7f) {
        last = Paste(*this, *source, range, timeOffset, [](int, int) {});
    } else {
        // Finds the key just before the place where the first pasted key will land, or -1. Pasting
        // adds keys behind it, so its index stays valid afterwards.
        const int firstSource = FirstAtOrAfter(*source, range.mStart);
        const int before = firstSource < source->KeyGetCount()
                               ? FirstAtOrAfter(*this, Shifted(source->KeyGetTime(firstSource), timeOffset.Get())) - 1
                               : -1;
        last = Paste(*this, *source, range, timeOffset, [&](int key, int sourceKey) {
            OffsetKey(*this, key, pastedOffset, source->KeyGetValue(sourceKey), mirrorPasted);
        });
        // The key before the paste holds the mirrored first key's left slope.
        if (mirrorPasted && last >= 0 && before >= 0 && UserTangents(*this, before))
            NegateData(*this, before, KFCURVEKEY_NEXT_LEFT_SLOPE);
    }
    // Nothing pasted: nothing outside the range changes.
    if (last >= 0) {
        FixLeftBorder(*this, range, true);
        FixRightBorder(*this, range, last);
        // The following keys are offset from their own values, not the source's. This comes after
        // the border fix, whose slope was sampled from the curve as it was.
        if (std::fabs(afterOffset) > 1e-7f) {
            for (int i = last + 1; i < mFCurveKeyCount; ++i)
                OffsetKey(*this, i, afterOffset, Value(i), mirrorAfter);
            // The last pasted key holds the left slope of the first key after it, which has just
            // been mirrored, and the loop starts too late to reach that record.
            if (mirrorAfter && UserTangents(*this, last))
                NegateData(*this, last, KFCURVEKEY_NEXT_LEFT_SLOPE);
        }
    }
    KeyModifyEnd();
}

// Pastes quaternion components scaled by a factor that runs linearly from startScale to stopScale
// over the source range, which allows a sign change between the two ends to be blended in.
void KFCurve::ReplaceForQuaternion(KFCurve* from, KTime start, KTime stop, float startScale, float stopScale,
                                   bool exactSpan, bool keyBordersWhenEmpty, KTime timeOffset)
{
    const PasteSource paste(*this, from);
    KFCurve* source = paste.Get();
    if (!source || (mFCurveKeyCount == 0 && source->KeyGetCount() == 0))
        return;
    KeyModifyBegin();
    const ReplaceRange range = Prepare(*this, *source, start, stop, exactSpan, timeOffset, Locate::eFirstAfter);
    if (range.mFirstSource == -1) {
        if (keyBordersWhenEmpty)
            FrameEmptiedRange(*this, range, source->GetValue());
        KeyModifyEnd();
        return;
    }
    // Held in 128 bits, because an exact span may keep both infinite bounds and their difference
    // does not fit in 64.
    const __int128 span = static_cast<__int128>(range.mStop.Get()) - range.mStart.Get();
    const int last = Paste(*this, *source, range, timeOffset, [&](int key, int sourceKey) {
        // A paste over a single instant takes the start scale.
        const float u = span == 0 ? 0.0f
                                  : static_cast<float>(static_cast<__int128>(source->KeyGetTime(sourceKey).Get()) -
                                                       range.mStart.Get()) /
                                        static_cast<float>(span);
        // With scales 1 and -1 over 0 to 100, a key at 25 has u = 0.25 and takes its source value
        // times 0.75 - 0.25 = 0.5.
        KeySetValue(key, source->KeyGetValue(sourceKey) * ((1.0f - u) * startScale + u * stopScale));
    });
    if (last >= 0) {
        FixLeftBorder(*this, range, false);
        FixRightBorder(*this, range, last);
    }
    KeyModifyEnd();
}

// ---------------------------------------------------------------------------------------------
// Inserting and copying.

void KFCurve::Insert(KFCurve* source, KTime time, const KFCurveTangeantInfo& firstKeyLeft)
{
    // A null source counts as an empty one. A curve cannot be inserted into itself, as the loops
    // below would read keys while adding to the same list.
    const int count = source ? source->KeyGetCount() : 0;
    if (count == 0 || source == this)
        return;
    // Moves the source so that its first key lands on time; the other keys keep their distances
    // from it.
    const int64_t offset = Saturated(static_cast<__int128>(time.Get()) - source->KeyGetTime(0).Get());
    // Makes room for all the keys at once, capped at the largest key count.
    if (!IsLocked())
        InitBuffers(static_cast<int>(std::min<int64_t>(int64_t(mFCurveKeyCount) + count, kMaxKeyCount)), false);
    KeyModifyBegin();
    // With a key at or after the insertion time, each new key has to be placed among the old ones;
    // otherwise appending is enough.
    if (mFCurveKeyCount > 0 && Time(mFCurveKeyCount - 1) >= time) {
        for (int i = 0; i < count; ++i) {
            const int b = KeyAdd(Shifted(source->KeyGetTime(i), offset), source, i);
            if (b < 0)
                continue;
            if (b > 0 && HasRecord(b - 1)) {
                // The new key holds the left tangent of the key that now follows it.
                const KPriFCurveKeyAttr& before = Attr(b - 1);
                // Copied out before anything is written: the left tangent set for key b further
                // down goes into this same record of key b - 1.
                const float slope = before.mData[1];
                const float weight = FromFixed(before.mWeight[1]);
                const unsigned weighted = before.mFlags & KFCURVE_WEIGHTED_NEXT_LEFT;
                KeySetDataFloat(b, KFCURVEKEY_NEXT_LEFT_SLOPE, slope);
                KeySetDataDouble(b, KFCURVEKEY_NEXT_LEFT_WEIGHT, weight);
                KeySetTangeantWeightMode(b, weighted, KFCURVE_WEIGHTED_NEXT_LEFT);
            }
            // The source's first key has no key before it to hold a left tangent, so the caller
            // supplies that one.
            KeySetLeftDerivativeInfo(b, i == 0 ? firstKeyLeft : source->KeyGetLeftDerivativeInfo(i), false);
        }
    } else {
        int first = -1;
        for (int i = 0; i < count; ++i) {
            const int appended = KeyAppend(Shifted(source->KeyGetTime(i), offset), source, i);
            if (first < 0)
                first = appended;
        }
        if (first >= 0)
            KeySetLeftDerivativeInfo(first, firstKeyLeft, false);
    }
    KeyModifyEnd();
    CandidateClear();
}

void KFCurve::Insert(KFCurve* source, KTime time, float firstKeyLeftDerivative, bool weighted, float weight)
{
    KFCurveTangeantInfo info;
    info.mDerivative = firstKeyLeftDerivative;
    info.mWeight = weight;
    info.mVelocity = 0.0f;
    info.mAuto = 0.0f;
    info.mWeighted = weighted;
    info.mHasVelocity = false;
    Insert(source, time, info);
}

KFCurve* KFCurve::Copy(KTime start, KTime stop)
{
    // The caller owns the result and releases it with Destroy.
    KFCurve* copy = KFCurveCreate();
    if (!copy)
        return nullptr;
    if (NoStart(start) && NoStop(stop)) {
        // A copy that fails halfway is destroyed here, so callers get either a complete curve or
        // null.
        if (!copy->CopyFrom(*this, true)) {
            copy->Destroy();
            return nullptr;
        }
        return copy;
    }
    copy->mValue = mValue;
    copy->mWasData = mWasData;
    copy->mCandidateTime = mCandidateTime;
    copy->mCandidateValue = mCandidateValue;
    copy->mUpdateId = mUpdateId;
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Moving and scaling.

bool KFCurve::KeyMoveOf(bool selectedOnly, KTime timeDelta, float valueDelta)
{
    ClearCandidate();
    KeyModifyBegin();
    const int n = mFCurveKeyCount;
    // Without keys the default value is what moves, but only when the move is not limited to
    // selected keys.
    if (n == 0) {
        if (!selectedOnly) {
            mValue += valueDelta;
            CallbackAddEvent(KFCURVEEVENT_EDITVALUE, -1);
        }
        KeyModifyEnd();
        return true;
    }
    const int64_t delta = timeDelta.Get();
    const bool forward = delta > 0;
    const auto shift = [&](int i) {
        KeySetTime(i, Shifted(Time(i), delta));
        KeySetValue(i, Value(i) + valueDelta);
    };
    for (int step = 0; step < n; ++step) {
        // Keys are taken from the leading end of the move, so each goes into space already
        // vacated. Moving 10 and 20 by +10 takes 20 to 30 first, then 10 to 20; the other order
        // would put two keys at 20.
        const int i = forward ? n - 1 - step : step;
        // When all keys move by the same amount their spacing does not change, so no neighbour
        // check is made.
        if (!selectedOnly) {
            shift(i);
            continue;
        }
        if (!KeyGetSelected(i))
            continue;
        // A target beyond the neighbour gives a negative difference and so counts as crowded too.
        // The differences are taken in 128 bits because the times may be saturated.
        const KTime target = Shifted(Time(i), delta);
        const bool crowded =
            forward ? i + 1 < n && static_cast<__int128>(Time(i + 1).Get()) - target.Get() < sMinKeySpacing.Get()
                    : i > 0 && static_cast<__int128>(target.Get()) - Time(i - 1).Get() < sMinKeySpacing.Get();
        if (!crowded) {
            shift(i);
            continue;
        }
        // Too close to a neighbour: the key is taken out and added again past any key in the way.
        KFCurveKey copy = KeyGet(i);
        // Steps on by the minimum spacing until the time is not on a key. The loop must stop at
        // infinity, where a further shift would no longer advance.
        KTime t = target;
        while (!NoStop(t) && Whole(KeyFind(t)))
            t = Shifted(t, sMinKeySpacing.Get());
        copy.SetValue(copy.GetValue() + valueDelta);
        if (forward) {
            // Left tangents live in the preceding key's record, so all three are read before the
            // removal changes who precedes whom. Say key 1 of 0 to 4 moves between 3 and 4: m is 4
            // and the key returns at o = 3. Old key 2, now at index 1, gets nextLeft back, and old
            // key 4, at o + 1, gets atLeft.
            const KFCurveTangeantInfo ownLeft = KeyGetLeftDerivativeInfo(i);
            const KFCurveTangeantInfo nextLeft = KeyGetLeftDerivativeInfo(i + 1);
            const int m = FirstAtOrAfter(*this, t);
            const KFCurveTangeantInfo atLeft = m < n ? KeyGetLeftDerivativeInfo(m) : KFCurveTangeantInfo();
            KeyRemove(i);
            const int o = KeyAdd(t, copy);
            if (o < 0)
                continue;
            KeySetLeftDerivativeInfo(o, ownLeft, false);
            // When the key stayed in place, its old neighbour follows it and gets its tangent below.
            if (o != i)
                KeySetLeftDerivativeInfo(i, nextLeft, false);
            if (m < n)
                KeySetLeftDerivativeInfo(o + 1, atLeft, false);
        } else {
            const KFCurveTangeantInfo ownLeft = KeyGetLeftDerivativeInfo(i);
            const KFCurveTangeantInfo nextLeft = i + 1 < n ? KeyGetLeftDerivativeInfo(i + 1) : KFCurveTangeantInfo();
            KeyRemove(i);
            const int m = KeyAdd(t, copy);
            if (m < 0)
                continue;
            // Read after the key is added: the record before m still holds the left tangent of the
            // key that m has pushed back. If key 3 of 0 to 4 returns at 1, it gets its own left
            // tangent, old key 1 at index 2 gets the displaced one, and key 4 keeps its index and
            // gets nextLeft.
            const KFCurveTangeantInfo displaced = m > 0 ? KeyGetLeftDerivativeInfo(m) : KFCurveTangeantInfo();
            if (m > 0)
                KeySetLeftDerivativeInfo(m, ownLeft, false);
            KeySetLeftDerivativeInfo(m + 1, displaced, false);
            if (i + 1 < n)
                KeySetLeftDerivativeInfo(i + 1, nextLeft, false);
        }
    }
    KeyModifyEnd();
    return true;
}

bool KFCurve::KeyMoveValueTo(bool selectedOnly, float value)
{
    ClearCandidate();
    KeyModifyBegin();
    // With selectedOnly, a curve without keys is left unchanged.
    if (mFCurveKeyCount == 0 && !selectedOnly) {
        mValue = value;
        CallbackAddEvent(KFCURVEEVENT_EDITVALUE, -1);
    }
    for (int i = 0; i < mFCurveKeyCount; ++i) {
        if (!selectedOnly || KeyGetSelected(i))
            KeySetValue(i, value);
    }
    KeyModifyEnd();
    return true;
}

bool KFCurve::KeyScaleValue(bool selectedOnly, float factor) { return Scale(*this, selectedOnly, factor, true, false); }

// Scaling slopes with the values keeps the curve's proportions: for a factor of 3, a value of 2
// becomes 6 and a slope of 1 becomes 3.
bool KFCurve::KeyScaleValueAndTangeant(bool selectedOnly, float factor)
{
    return Scale(*this, selectedOnly, factor, true, true);
}

bool KFCurve::KeyScaleTangeant(bool selectedOnly, float factor) { return Scale(*this, selectedOnly, factor, false, true); }

// ---------------------------------------------------------------------------------------------
// Interpolation and tangent mode of many keys.

void KFCurve::KeyTangeantSetInterpolation(bool selectedOnly, unsigned interpolation)
{
    ClearCandidate();
    KeyModifyBegin();
    // Bits outside the interpolation mask are dropped, so they can neither defeat the comparison
    // below nor reach the key's flags.
    const unsigned requested = interpolation & KFCURVE_INTERPOLATION_ALL;
    for (int k = mFCurveKeyCount - 1; k >= 0; --k) {
        if (!HasRecord(k) || (selectedOnly && !KeyGetSelected(k)) || (Flags(k) & KFCURVE_INTERPOLATION_ALL) == requested)
            continue;
        const bool inner = k < mFCurveKeyCount - 1;
        // Both slopes of the segment after the key are measured under the old interpolation, since
        // the record's slope data is zeroed before the switch. The last key has no such segment,
        // and nothing is restored for it.
        const float right = inner ? KeyGetRightDerivative(k) : 0.0f;
        const float nextLeft = inner ? KeyGetLeftDerivative(k + 1) : 0.0f;
        AttrWords words = Words(k);
        words.mData[0] = words.mData[1] = 0.0f;
        // A key that becomes cubic starts with default weights and no velocity; one that was cubic
        // already keeps what it has.
        if (!(words.mFlags & KFCURVE_INTERPOLATION_CUBIC) && (requested & KFCURVE_INTERPOLATION_CUBIC)) {
            words.mFlags &= ~(KFCURVE_WEIGHTED_ALL | KFCURVE_VELOCITY_ALL);
            words.mWeight[0] = words.mWeight[1] = KFCURVE_DEFAULT_WEIGHT_STORED;
            words.mVelocity[0] = words.mVelocity[1] = 0;
        }
        words.mFlags = (words.mFlags & ~(KFCURVE_INTERPOLATION_ALL | KFCURVE_TANGEANT_SHOW_BOTH)) | requested;
        ChangeAttr(k, words, KFCURVEEVENT_EDITKEYATTR);
        if (inner) {
            KeySetTangeantVisibility(k + 1, 0);
            // Set after the new flags are in place, so that the measured slopes are stored under
            // the new interpolation. The second call concerns the left side of key k + 1, which
            // key k's record holds.
            KeySetRightDerivative(k, right);
            KeySetLeftDerivative(k + 1, nextLeft);
        }
    }
    KeyModifyEnd();
}

void KFCurve::KeyTangeantSetMode(bool selectedOnly, unsigned mode)
{
    ClearCandidate();
    KeyModifyBegin();
    for (int k = mFCurveKeyCount - 1; k >= 0; --k) {
        // The key's type bits are compared with the mode as passed, so a mode carrying other bits
        // never matches and each eligible key is rewritten.
        if (!HasRecord(k) || (selectedOnly && !KeyGetSelected(k)) || (Flags(k) & KFCURVE_TANGEANT_TYPE_MASK) == mode)
            continue;
        const bool inner = k < mFCurveKeyCount - 1;
        // Unlike the interpolation switch, this also measures and restores the right slope of the
        // last key.
        const float right = KeyGetRightDerivative(k);
        const float nextLeft = inner ? KeyGetLeftDerivative(k + 1) : 0.0f;
        AttrWords words = Words(k);
        words.mData[0] = words.mData[1] = 0.0f;
        unsigned bits = mode & KFCURVE_TANGEANT_ALL;
        // An auto mode on a cubic key also gets the time-independent flag; other keys and modes do
        // not have it added here.
        if ((words.mFlags & KFCURVE_INTERPOLATION_CUBIC) && (mode & KFCURVE_TANGEANT_AUTO))
            bits |= KFCURVE_GENERIC_TIME_INDEPENDENT;
        words.mFlags = (words.mFlags & ~(KFCURVE_TANGEANT_ALL | KFCURVE_TANGEANT_SHOW_BOTH)) | bits;
        ChangeAttr(k, words, KFCURVEEVENT_EDITKEYATTR);
        if (inner)
            KeySetTangeantVisibility(k + 1, 0);
        KeySetRightDerivative(k, right);
        if (inner)
            KeySetLeftDerivative(k + 1, nextLeft);
    }
    KeyModifyEnd();
}

} // namespace zelsdk_2012_0
