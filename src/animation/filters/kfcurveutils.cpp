/*
 * Compares key-frame curves, classifies their keys, and rewrites curves by sampling, converting or
 * merging them. The workers Sample, MergeInto and ConvertInto write single keys between
 * KeyModifyBegin and KeyModifyEnd, and the public methods reach them through ThroughScratch,
 * because each worker changes its output while still reading its inputs. Decisions about a key's
 * kind start from its flag word, which Flags reads without changing the curve. The error holder is
 * shared by all calls on one thread, and here only GlobalBits sets errors in it.
 */
#include "animation/filters/kfcurveutils.h"

#include "animation/filters/kfcurvefilterkeys.h"
#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

using namespace kfcurvefilter_detail;

namespace {

// The entries stand in the order of EError, whose values index them; a new message needs an id at
// the same position and a larger count where smError is built.
const char* kUtilsErrors[] = {"No key", "Multiple interpolation or tangeants types", "Multiple key count",
                              "Unsynched keys", "Left unchanged"};

// The tolerance is absolute, not relative. For magnitudes of 4 and more, adding it to a double
// rounds back to the same double, so Near then asks for exact equality.
constexpr double kEpsilon = 2.220446049250313e-16;
/// Single-precision one third, the tangent weight of every key the utilities make.
constexpr float kOneThird = 0.33333334f;

bool Near(double a, double b) { return b - kEpsilon <= a && a <= b + kEpsilon; }

// The whole mode field is compared, not single bits, so a mode that merely shares a bit with the
// user modes does not pass.
bool IsUserOrBreak(unsigned flags)
{
    const unsigned mode = flags & KFCURVE_TANGEANT_TYPE_MASK;
    return mode == KFCURVE_TANGEANT_USER || mode == KFCURVE_TANGEANT_USER_BREAK;
}

// Gives 0 for an index outside the keys or a key without a record, so callers can test bits
// without checking first. std::as_const picks the const overload of the accessor, as this is a
// pure read.
unsigned Flags(KFCurve& curve, int index)
{
    if (index < 0 || index >= curve.KeyGetCount())
        return 0u;
    const KPriFCurveKeyAttr* attr = std::as_const(curve).InternalPriKeyAttrGetPtr(index);
    return attr ? attr->mFlags : 0u;
}

// The index must be valid in both curves; CompareCurve makes sure of it by comparing the key
// counts first.
bool SameKey(KFCurve& a, KFCurve& b, int i)
{
    if (!Near(a.KeyGetTime(i).GetSecondDouble(), b.KeyGetTime(i).GetSecondDouble()) ||
        !Near(a.KeyGetValue(i), b.KeyGetValue(i)) || a.KeyGetInterpolation(i) != b.KeyGetInterpolation(i))
        return false;
    // Tangents shape only cubic segments, so constant and linear keys are equal once time, value
    // and interpolation agree.
    if (a.KeyGetInterpolation(i) != KFCURVE_INTERPOLATION_CUBIC)
        return true;
    const unsigned mode = a.KeyGetTangeantMode(i);
    if (mode != b.KeyGetTangeantMode(i))
        return false;
    auto data = [i](KFCurve& curve, EKFCurveDataIndex index) { return curve.KeyGetDataFloat(i, index); };
    if (mode == KFCURVE_TANGEANT_TCB)
        return Near(data(a, KFCURVEKEY_TCB_TENSION), data(b, KFCURVEKEY_TCB_TENSION)) &&
               Near(data(a, KFCURVEKEY_TCB_CONTINUITY), data(b, KFCURVEKEY_TCB_CONTINUITY)) &&
               Near(data(a, KFCURVEKEY_TCB_BIAS), data(b, KFCURVEKEY_TCB_BIAS));
    // User slopes are stored data and have to match. For the automatic modes the slopes are not
    // compared: equal modes are enough. Both slopes belong to the segment that starts at this key,
    // the second being the arrival slope at the next key.
    if (IsUserOrBreak(Flags(a, i)))
        return Near(data(a, KFCURVEKEY_RIGHT_SLOPE), data(b, KFCURVEKEY_RIGHT_SLOPE)) &&
               Near(data(a, KFCURVEKEY_NEXT_LEFT_SLOPE), data(b, KFCURVEKEY_NEXT_LEFT_SLOPE));
    return true;
}

/// The union of the keys' bits under mask; error 1 with differentText the first time a key's
/// own bits differ from the union so far.
bool GlobalBits(unsigned& out, KFCurve& curve, unsigned mask, const char* differentText)
{
    out = 0;
    const int count = curve.KeyGetCount();
    if (count <= 0) {
        KFCurveUtils::GetError().SetLastError(KFCurveUtils::eNoKey, "KFCurveFilter, No key to be filtered.");
        return false;
    }
    out = Flags(curve, 0) & mask;
    bool reported = false;
    for (int i = 1; i < count; ++i) {
        // The comparison is with the union, not with the first key: for keys of kinds A, B, A the
        // third differs from A|B as well. The reported flag keeps the error from being set again,
        // while the loop runs on to complete the union.
        const unsigned bits = Flags(curve, i) & mask;
        out |= bits;
        if (bits != out && !reported) {
            KFCurveUtils::GetError().SetLastError(KFCurveUtils::eMultipleInterpolationOrTangeantTypes, differentText);
            reported = true;
        }
    }
    return true;
}

KTime SampleTime(KTime start, KTime period, int64_t i) { return KTime(start.Get() + i * period.Get()); }

/// The kind of sample the key under a time gives, for the intelligent resampling.
struct SampleKind
{
    unsigned mInterpolation = KFCURVE_INTERPOLATION_CUBIC;
    unsigned mTangent = KFCURVE_TANGEANT_AUTO;
    bool mSlopes = false;
};

// Falls back to cubic with automatic tangents when the time lies outside the keys or the curve has
// none.
SampleKind KindAt(KFCurve& source, KTime time, int* hint)
{
    SampleKind kind;
    const double found = source.KeyFind(time, hint);
    if (found < 0.0 || found > source.KeyGetCount() - 1)
        return kind;
    // KeyFind answers a fractional index, and the cast cuts it down to the key that starts the
    // segment: 2.6 gives key 2.
    const unsigned flags = Flags(source, static_cast<int>(found));
    kind.mInterpolation = flags & KFCURVE_INTERPOLATION_ALL;
    kind.mTangent = flags & KFCURVE_TANGEANT_ALL;
    if (kind.mInterpolation != KFCURVE_INTERPOLATION_CUBIC)
        return kind;
    // A TCB key's tension, continuity and bias are not carried over to samples, so its samples
    // become automatic and keep only the flag bits under the second mask. User and break keys ask
    // for slopes, which Sample reads from the source afterwards.
    if (flags & KFCURVE_TANGEANT_TCB)
        kind.mTangent = KFCURVE_TANGEANT_AUTO | (flags & 0x7000u);
    else
        kind.mSlopes = IsUserOrBreak(flags);
    return kind;
}

/// Fills destination with the samples, kind chooses each one's kind.
template <typename Kind>
void Sample(KFCurve& source, KFCurve& destination, KTime start, KTime stop, KTime period, bool addStopKey,
            Kind kind)
{
    int64_t periods = 0;
    bool extra = false;
    // Stopping here leaves the destination as it was, since nothing has been cleared yet.
    if (!CountSamples(start, stop, period, addStopKey, periods, extra))
        return;
    // A span of n periods has n + 1 samples, plus one when the stop needs its own. From 0 to 10
    // with period 4 and a stop key, the samples are 0, 4, 8 and 10: 2 periods, 4 keys.
    const int count = static_cast<int>(periods + 1 + (extra ? 1 : 0));
    // The source is evaluated after this point, so it must not be the destination; ThroughScratch
    // keeps the two apart.
    destination.KeyClear();
    if (!destination.ResizeKeyBuffer(count))
        return;
    destination.KeyModifyBegin();
    // Evaluate and KeyFind each get a search hint of their own, carried from sample to sample as
    // the times ascend.
    int evaluateHint = -1;
    int findHint = -1;
    // Slopes go on once every key is there: a key's right side needs the key after it.
    std::vector<int> sloped;
    for (int i = 0; i < count; ++i) {
        const KTime time = i <= periods ? SampleTime(start, period, i) : stop;
        const SampleKind k = kind(time, &findHint);
        destination.KeySet(i, time, source.Evaluate(time, &evaluateHint), k.mInterpolation, k.mTangent, 0.0f, 0.0f,
                           0, kOneThird, kOneThird, 0.0f, 0.0f);
        if (k.mSlopes)
            sloped.push_back(i);
    }
    for (int i : sloped) {
        const KTime time = destination.KeyGetTime(i);
        destination.KeySetRightDerivative(i, source.EvaluateRightDerivative(time));
        destination.KeySetLeftDerivative(i, source.EvaluateLeftDerivative(time));
    }
    destination.KeyModifyEnd();
}

/// Sets a key's flags, giving it its own record first.
void SetKeyFlags(KFCurve& curve, int index, unsigned flags)
{
    const KPriFCurveKeyAttr* attr = std::as_const(curve).InternalPriKeyAttrGetPtr(index);
    // A key that already has the flags is neither separated nor reported as edited.
    if (!attr || attr->mFlags == flags || !curve.KeyAttrSeparate(index))
        return;
    // The record is fetched again because separating the key can give it a different one; the
    // pointer read above may still lead to the shared record. The event follows by hand, as this
    // write goes past the key setters.
    curve.InternalPriKeyAttrGetPtr(index)->mFlags = flags;
    curve.CallbackAddEvent(KFCURVEEVENT_EDITKEYATTR, index);
}

// Puts the base keys before the patch, all patch keys and the base keys after it into result, then
// repairs the slopes of the two base segments that the patch cuts. Result must be neither base nor
// patch, because it is cleared while both are still read.
void MergeInto(KFCurve& base, KFCurve& patch, KFCurve& result)
{
    const int nb = base.KeyGetCount();
    const int np = patch.KeyGetCount();
    // With one side empty the result is a copy of the other; with both empty it is left alone.
    if (nb <= 0 || np <= 0) {
        if (np > 0)
            result.CopyFrom(patch, true);
        else if (nb > 0)
            result.CopyFrom(base, true);
        return;
    }
    const KTime p0 = patch.KeyGetTime(0);
    const KTime p1 = patch.KeyGetTime(np - 1);
    if (p0 <= base.KeyGetTime(0) && p1 >= base.KeyGetTime(nb - 1)) {
        result.CopyFrom(patch, true);
        return;
    }
    // s is the first base key at or after the patch's start and e the last one at or before its
    // end, so base keys s to e give way. A patch lying between base keys 1 and 2 gives s = 2 and e
    // = 1: nothing is dropped.
    const int s = static_cast<int>(std::ceil(base.KeyFind(p0)));
    const int e = static_cast<int>(std::floor(base.KeyFind(p1)));
    result.KeyClear();
    // That is s keys before, np from the patch and nb - 1 - e after. With nb = 5, np = 3 and s = e
    // = 2 it makes 7 keys: base 0 and 1, three patch keys, base 3 and 4.
    result.ResizeKeyBuffer(s - e + np + nb - 1);
    result.KeyModifyBegin();
    int at = 0;
    for (int i = 0; i < s; ++i)
        result.KeySet(at++, &base, i);
    for (int i = 0; i < np; ++i)
        result.KeySet(at++, &patch, i);
    for (int i = e + 1; i < nb; ++i)
        result.KeySet(at++, &base, i);

    // Base key s - 1 used to lead to base key s and now leads to the patch's first key. Its stored
    // arrival slope is therefore replaced by the slope the base curve has at that time. Only user
    // and break keys store slopes that need this.
    if (s - 1 >= 0 && s < nb) {
        const unsigned flags = Flags(base, s - 1);
        if ((flags & KFCURVE_INTERPOLATION_CUBIC) && IsUserOrBreak(flags))
            result.KeySetDataDouble(s - 1, KFCURVEKEY_NEXT_LEFT_SLOPE, base.EvaluateRightDerivative(p0));
    }
    // The base segment from e to e + 1 now starts at the last patch key, which must take over the
    // outgoing side of base key e.
    if (e >= 0 && e < nb - 1) {
        const unsigned flags = Flags(base, e);
        if ((flags & KFCURVE_INTERPOLATION_CUBIC) && IsUserOrBreak(flags)) {
            const int last = s + np - 1;
            // Break mode lets the outgoing slope follow the base while the arriving side stays
            // with the patch. The old interpolation and tangent bits are cleared first, as bits
            // left over would mix with the new mode.
            const unsigned patched = (Flags(result, last) & ~(KFCURVE_INTERPOLATION_ALL | 0x7300u)) |
                                     KFCURVE_INTERPOLATION_CUBIC | KFCURVE_TANGEANT_USER_BREAK;
            SetKeyFlags(result, last, patched);
            result.KeySetDataDouble(last, KFCURVEKEY_RIGHT_SLOPE, base.EvaluateLeftDerivative(p1));
            // The segment still ends at base key e + 1, so the arrival slope there is taken over
            // unchanged.
            result.KeySetDataDouble(last, KFCURVEKEY_NEXT_LEFT_SLOPE,
                                    base.KeyGetDataFloat(e, KFCURVEKEY_NEXT_LEFT_SLOPE));
        }
    }
    result.KeyModifyEnd();
}

/// The key that a conversion keeps as it is, turns to another tangent mode, or samples.
enum class Conversion
{
    eKeep,
    eRetangent,
    eSample
};

// Decides from flags alone. A key is kept when its interpolation matches and, for cubic keys only,
// its tangent mode too; a linear key asked to be linear stays whatever tangent is asked.
Conversion ConversionOf(unsigned flags, unsigned interpolation, unsigned tangent)
{
    const unsigned own = flags & KFCURVE_INTERPOLATION_ALL;
    const unsigned mode = flags & KFCURVE_TANGEANT_TYPE_MASK;
    const unsigned asked = tangent & KFCURVE_TANGEANT_TYPE_MASK;
    if (own == interpolation && (own != KFCURVE_INTERPOLATION_CUBIC || mode == asked))
        return Conversion::eKeep;
    if (own == KFCURVE_INTERPOLATION_CUBIC && interpolation == KFCURVE_INTERPOLATION_CUBIC) {
        // These changes go towards a mode that can hold the slopes the key already has, so no new
        // keys are needed. The other way, such as break to user, falls through to sampling, since
        // two differing slopes do not fit one.
        const bool fromAuto = mode == KFCURVE_TANGEANT_AUTO || mode == KFCURVE_TANGEANT_AUTO_BREAK;
        if ((fromAuto && asked == KFCURVE_TANGEANT_USER) ||
            ((fromAuto || mode == KFCURVE_TANGEANT_USER) && asked == KFCURVE_TANGEANT_USER_BREAK))
            return Conversion::eRetangent;
    }
    return Conversion::eSample;
}

void ConvertInto(KFCurve& source, KFCurve& destination, unsigned interpolation, unsigned tangent, KTime period)
{
    destination.CopyFrom(source, false);
    const int count = source.KeyGetCount();
    destination.KeyModifyBegin();
    int hint = -1;
    for (int i = 0; i < count; ++i) {
        const KTime time = source.KeyGetTime(i);
        // The last key has no segment after it; next equal to its own time limits it to one
        // sample.
        const KTime next = i + 1 < count ? source.KeyGetTime(i + 1) : time;
        KFCurveKey key;
        switch (ConversionOf(Flags(source, i), interpolation, tangent)) {
        case Conversion::eKeep:
            destination.KeyAppend(time, &source, i);
            break;
        case Conversion::eRetangent:
            // A key record holds both slopes of the segment it starts, so the left slope comes
            // from the following key; the last key has none and gets 0.
            key.Set(time, source.KeyGetValue(i), KFCURVE_INTERPOLATION_CUBIC, tangent,
                    source.KeyGetRightDerivative(i), i + 1 < count ? source.KeyGetLeftDerivative(i + 1) : 0.0f, 0,
                    kOneThird, kOneThird, 0.0f, 0.0f);
            destination.KeyAdd(time, key);
            break;
        // The equality test lets the first sample through even when next equals time. A key at 0
        // with the next at 10 and period 4 gives samples at 0, 4 and 8, and the key at 10 is then
        // handled by its own turn. The 128-bit counter cannot overflow when a period is added near
        // the end of the 64-bit range.
        case Conversion::eSample:
            // A period of 0 or less would never reach the next key: one sample then.
            for (__int128 at = time.Get(); at == time.Get() || at < next.Get(); at += period.Get()) {
                const KTime sample(static_cast<int64_t>(at));
                key.Set(sample, source.Evaluate(sample, &hint), interpolation, tangent, 0.0f, 0.0f, 0, kOneThird,
                        kOneThird, 0.0f, 0.0f);
                // A failed insertion ends the sampling of this key only; the outer loop goes on.
                if (destination.KeyAdd(sample, key) < 0 || period.Get() <= 0)
                    break;
            }
            break;
        }
    }
    destination.KeyModifyEnd();
}

/// Runs fill into a copy of the output when the output is also an input.
template <typename Fill>
void ThroughScratch(KFCurve& output, bool aliased, Fill fill)
{
    if (!aliased) {
        fill(output);
        return;
    }
    // When the scratch curve cannot be made or filled, the output stays unchanged.
    KFCurve* scratch = KFCurveCreate();
    if (!scratch)
        return;
    // Starting from a full copy means that a fill which gives up early hands the output its own
    // content back.
    if (!scratch->CopyFrom(output, true)) {
        scratch->Destroy();
        return;
    }
    fill(*scratch);
    output.CopyFrom(*scratch, true);
    scratch->Destroy();
}

} // namespace

// The count must match the number of entries in kUtilsErrors.
thread_local KError KFCurveUtils::smError(kUtilsErrors, 5);

bool KFCurveUtils::CompareCurve(KFCurve* a, KFCurve* b)
{
    if (!a || !b)
        return false;
    // The key counts have to agree before the loop, which uses one index for both curves.
    if (!Near(a->GetValue(), b->GetValue()) || a->KeyGetCount() != b->KeyGetCount())
        return false;
    for (int i = 0; i < a->KeyGetCount(); ++i) {
        if (!SameKey(*a, *b, i))
            return false;
    }
    return true;
}

bool KFCurveUtils::GetGlobalInterpolation(unsigned int& interpolation, KFCurve& curve)
{
    return GlobalBits(interpolation, curve, KFCURVE_INTERPOLATION_ALL, "KFCurveFilter, No single interpolation type.");
}

bool KFCurveUtils::GetGlobalTangeant(unsigned int& tangeant, KFCurve& curve)
{
    return GlobalBits(tangeant, curve, KFCURVE_TANGEANT_TYPE_MASK, "KFCurveFilter, No single tangeant mode.");
}

// The array needs room for 7 entries; they are cleared here, so the caller need not prepare them.
bool KFCurveUtils::GetInterpolationAndTangeantCount(KFCurve& curve, int* counts)
{
    if (!counts)
        return false;
    for (int i = 0; i < 7; ++i)
        counts[i] = 0;
    for (int i = 0; i < curve.KeyGetCount(); ++i) {
        const unsigned flags = Flags(curve, i);
        switch (flags & KFCURVE_INTERPOLATION_ALL) {
        case KFCURVE_INTERPOLATION_CONSTANT:
            ++counts[0];
            break;
        case KFCURVE_INTERPOLATION_LINEAR:
            ++counts[1];
            break;
        case KFCURVE_INTERPOLATION_CUBIC:
            switch (flags & KFCURVE_TANGEANT_TYPE_MASK) {
            case KFCURVE_TANGEANT_AUTO:
                ++counts[2];
                break;
            case KFCURVE_TANGEANT_AUTO_BREAK:
                ++counts[3];
                break;
            case KFCURVE_TANGEANT_USER:
                ++counts[4];
                break;
            case KFCURVE_TANGEANT_USER_BREAK:
                ++counts[5];
                break;
            case KFCURVE_TANGEANT_TCB:
                ++counts[6];
                break;
            // A cubic key with another mode value is counted nowhere, so the sum can be less than
            // the number of keys.
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

void KFCurveUtils::Resample(KFCurve& curve, KTime period, KTime start, KTime stop, bool keysOnFrame)
{
    // Checked before the open ends are resolved, so a reversed span or a period without length
    // leaves the curve untouched.
    if (start >= stop || period.Get() <= 0)
        return;
    const int count = curve.KeyGetCount();
    if (IsLowest(start))
        start = count > 0 ? curve.KeyGetTime(0) : KTime(0);
    // For a curve without keys an open stop falls onto start, and the test for an empty span below
    // then ends the call.
    if (IsHighest(stop))
        stop = count > 0 ? curve.KeyGetTime(count - 1) : start;
    // Only the first sample time is aligned; start keeps its value because it still bounds the
    // span being replaced.
    KTime first = start;
    if (keysOnFrame && !AlignOnPeriod(first, period))
        return;
    int64_t periods = 0;
    bool extra = false;
    if (first >= stop || !CountSamples(first, stop, period, false, periods, extra))
        return;
    KFCurve* samples = KFCurveCreate();
    if (!samples)
        return;
    if (samples->ResizeKeyBuffer(static_cast<int>(periods + 1))) {
        int hint = -1;
        for (int64_t i = 0; i <= periods; ++i) {
            const KTime time = SampleTime(first, period, i);
            samples->KeyAppendFast(time, curve.Evaluate(time, &hint));
        }
        // The samples are complete before the curve changes, so each was evaluated on the original
        // keys.
        curve.Replace(samples, start, stop, true, true, KTime(0));
    }
    samples->Destroy();
}

void KFCurveUtils::Resample(KFCurve& source, KFCurve& destination, KTime& start, KTime& stop, KTime& period,
                            unsigned int interpolation, unsigned int tangeantMode, bool addStopKey)
{
    // Slopes are switched off: with one fixed kind, none are read from the source.
    const SampleKind fixed{interpolation, tangeantMode, false};
    ThroughScratch(destination, &source == &destination, [&](KFCurve& output) {
        Sample(source, output, start, stop, period, addStopKey, [&fixed](KTime, int*) { return fixed; });
    });
}

void KFCurveUtils::Resample(KFCurve& source, KFCurve& destination, KTime& start, KTime& stop, KTime& period,
                            bool addStopKey)
{
    ThroughScratch(destination, &source == &destination, [&](KFCurve& output) {
        Sample(source, output, start, stop, period, addStopKey,
               [&source](KTime time, int* hint) { return KindAt(source, time, hint); });
    });
}

// The offset is what must be added to the time to reach the first key: time 4 with the first key
// at 10 gives 6.
KTime KFCurveUtils::FindTimeOffsetBefore(KFCurve& curve, KTime& time)
{
    if (curve.KeyGetCount() <= 0)
        return KTime(0);
    const KTime first = curve.KeyGetTime(0);
    return time < first ? first - time : KTime(0);
}

// Same sign convention, so the result is negative or 0: time 14 with the last key at 10 gives -4.
KTime KFCurveUtils::FindTimeOffsetAfter(KFCurve& curve, KTime& time)
{
    const int count = curve.KeyGetCount();
    if (count <= 0)
        return KTime(0);
    const KTime last = curve.KeyGetTime(count - 1);
    return time > last ? last - time : KTime(0);
}

KFCurve& KFCurveUtils::ConvertCurve(KFCurve& source, KFCurve& destination, unsigned int interpolation,
                                    unsigned int tangeantMode, KTime period)
{
    ThroughScratch(destination, &source == &destination,
                   [&](KFCurve& output) { ConvertInto(source, output, interpolation, tangeantMode, period); });
    return destination;
}

// Children are handled before the node's own curve, and null children are skipped. Unlike
// ConvertCurve this only relabels the existing keys and adds no samples, so the shape between keys
// can change.
KFCurveNode& KFCurveUtils::ConvertCurveInterpolationRecursive(unsigned int interpolation, unsigned int tangeantMode,
                                                              KFCurveNode& node)
{
    for (int i = 0; i < node.GetCount(); ++i) {
        if (KFCurveNode* child = node.Get(i))
            ConvertCurveInterpolationRecursive(interpolation, tangeantMode, *child);
    }
    if (KFCurve* curve = node.FCurveGet()) {
        curve->KeyModifyBegin();
        for (int i = 0; i < curve->KeyGetCount(); ++i) {
            curve->KeySetInterpolation(i, interpolation);
            curve->KeySetTangeantMode(i, tangeantMode, false);
        }
        curve->KeyModifyEnd();
    }
    return node;
}

// Either input may also be the result; both cases have to go through the scratch curve.
void KFCurveUtils::Merge(KFCurve& base, KFCurve& patch, KFCurve& result)
{
    ThroughScratch(result, &result == &base || &result == &patch,
                   [&](KFCurve& output) { MergeInto(base, patch, output); });
}

} // namespace zelsdk_2012_0
