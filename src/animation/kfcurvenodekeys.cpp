/*
 * Counts, finds, adds, deletes and pastes keys over a tree of curve nodes. Most methods share one
 * pattern: handle the node's own curve, pass on to the channels, and in some cases go on to the
 * next layer, while the results are merged on the way. Channel masks narrow as they travel down,
 * so that each curve finds its own flag at entry 0. Positions in time go through fractional key
 * indices, where a whole number means exactly on a key. Pasting rotations needs extra care, as the
 * curves of one rotation have to change together.
 */
#include "animation/kfcurvenode.h"

#include "animation/filters/kzelanimcurvefilter.h"
#include "animation/kfcurvenodevalues.h"
#include "math/kamrotationorder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace zelsdk_2012_0 {

using kfcurvenode_detail::Values;

namespace {

/// The time before every key.
constexpr KTime kMinusInfinity(-std::numeric_limits<int64_t>::max());

/// The key at a fractional key index, within a tolerance (0: exactly on a key); -1 for none.
int KeyAt(KFCurve& curve, double index, double tolerance)
{
    // Written as a negated range test so that an index that is not a number is refused too.
    if (!(index >= 0.0 && index < curve.KeyGetCount()))
        return -1;
    // Zero needs its own case, since the strict comparison below could never succeed with it.
    if (tolerance == 0.0)
        return index == std::floor(index) ? static_cast<int>(index) : -1;
    // With a tolerance of 0.05, an index of 2.97 rounds to 3, is 0.03 away and gives key 3.
    const double nearest = index > 0.0 ? std::floor(index + 0.5) : std::ceil(index - 0.5);
    // Rounding can go past the last key: with three keys, 2.6 becomes 3, which does not exist.
    if (!(std::fabs(nearest - index) < tolerance) || nearest >= curve.KeyGetCount())
        return -1;
    return static_cast<int>(nearest);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Channel masks.

bool KFCurveNode::Mask::At(int index) const
{
    // A mask without entries lets every channel through, while an index outside a given mask
    // counts as off.
    return !mEntries || (index >= 0 && index < mSize && mEntries[index]);
}

KFCurveNode::Mask KFCurveNode::Mask::Advance(int index) const
{
    if (!mEntries)
        return *this;
    // Past the end the pointer is kept with a size of 0. A null pointer here would turn nothing
    // into everything.
    return index < mSize ? Mask{mEntries + index, mSize - index} : Mask{mEntries, 0};
}

KFCurveNode::Mask KFCurveNode::MaskOf(const bool* entries) const
{
    // The caller's array must have an entry for each channel, or one entry for a node without
    // channels.
    return Mask{entries, std::max(1, GetCount())};
}

// ---------------------------------------------------------------------------------------------
// Counts and spans.

int KFCurveNode::KeyGetCount(bool includeLayers) const
{
    int count = mFCurve ? mFCurve->KeyGetCount() : 0;
    // The children are asked without their layers, because the walk along the layers is done from
    // this node.
    for (int i = 0; i < GetCount(); ++i)
        count += Get(i)->KeyGetCount(false);
    if (includeLayers && mNextLayer)
        count += mNextLayer->KeyGetCount(true);
    return count;
}

void KFCurveNode::KeyGetCount(int& curveCount, int& totalCount, int& minCount, int& maxCount) const
{
    // Without any curve the two extremes keep these start values, so the minimum is then larger
    // than the maximum. Later layers are not counted.
    curveCount = 0;
    totalCount = 0;
    minCount = INT_MAX;
    maxCount = INT_MIN;
    // A lambda cannot name itself, so it receives itself as an argument in order to recurse.
    auto visit = [&](const KFCurveNode& node, auto& self) -> void {
        if (KFCurve* curve = node.mFCurve) {
            const int keys = curve->KeyGetCount();
            ++curveCount;
            totalCount += keys;
            minCount = std::min(minCount, keys);
            maxCount = std::max(maxCount, keys);
        }
        for (int i = 0; i < node.GetCount(); ++i)
            self(*node.Get(i), self);
    };
    visit(*this, visit);
}

int KFCurveNode::KeyGetCountOnChild(int childIndex) const
{
    // Sums the channel over this layer and the later ones. A layer that lacks the channel adds
    // nothing.
    int count = mNextLayer ? mNextLayer->KeyGetCountOnChild(childIndex) : 0;
    if (const KFCurveNode* child = Get(childIndex))
        count += child->KeyGetCount(false);
    return count;
}

// Only widens the span it is given, so the caller must fill in both ends first. The first and last
// key of each curve are enough, because keys are in time order.
bool KFCurveNode::KeySpan(KTime& start, KTime& stop) const
{
    bool found = false;
    if (mFCurve && mFCurve->KeyGetCount() > 0) {
        start = std::min(start, mFCurve->KeyGetTime(0));
        stop = std::max(stop, mFCurve->KeyGetTime(mFCurve->KeyGetCount() - 1));
        found = true;
    }
    // The call stands before the ||, so it still runs after a key has been found. The other way
    // round, later channels would be left out of the span.
    for (int i = 0; i < GetCount(); ++i)
        found = Get(i)->KeySpan(start, stop) || found;
    if (mNextLayer)
        found = mNextLayer->KeySpan(start, stop) || found;
    return found;
}

bool KFCurveNode::GetAnimationInterval(KTime& start, KTime& stop) const
{
    // Starts from an inverted span, so the first key found sets both ends. The caller's interval
    // is then widened, or left alone when there are no keys.
    KTime first = kTimeInfinite, last = kMinusInfinity;
    if (!KeySpan(first, last))
        return false;
    start = std::min(start, first);
    stop = std::max(stop, last);
    return true;
}

void KFCurveNode::GetTimeSpan(KTime& start, KTime& stop) const
{
    // Unlike GetAnimationInterval this ignores what the caller passed in. Without keys the span
    // stays inverted, with its start after its stop.
    start = kTimeInfinite;
    stop = kMinusInfinity;
    KeySpan(start, stop);
}

bool KFCurveNode::LookLikeSampledData(KTime period)
{
    bool sampled = false;
    if (mFCurve) {
        KTime average, minimum, maximum;
        mFCurve->KeyGetPeriods(average, minimum, maximum);
        // The average equals the shortest period only when the keys are evenly spaced, as they are
        // in sampled data.
        if (average == minimum && average <= period)
            sampled = mFCurve->NormalsSeemsToComeFromAPlot();
    }
    // One curve that looks sampled is enough, and the search stops there.
    for (int i = 0; i < GetCount() && !sampled; ++i)
        sampled = Get(i)->LookLikeSampledData(period);
    return sampled;
}

// ---------------------------------------------------------------------------------------------
// First, last, previous and next keys.

void KFCurveNode::CurveWithKey(KFCurve*& curve, Mask mask, bool includeLayers, bool first) const
{
    if (mFCurve && mask.At(0) && mFCurve->KeyGetCount() > 0) {
        const KTime mine = mFCurve->KeyGetTime(first ? 0 : mFCurve->KeyGetCount() - 1);
        const int held = curve ? curve->KeyGetCount() : 0;
        // The curve passed in takes part in the comparison, so the caller must set it, to null at
        // least. On equal times the curve found earlier stays.
        if (held == 0 || (first ? mine < curve->KeyGetTime(0) : mine > curve->KeyGetTime(held - 1)))
            curve = mFCurve;
    }
    for (int i = 0; i < GetCount(); ++i)
        if (mask.At(i))
            Get(i)->CurveWithKey(curve, mask.Advance(i), false, first);
    // The next layer has the same channels as this one, so it gets the mask without a shift.
    if (includeLayers && mNextLayer)
        mNextLayer->CurveWithKey(curve, mask, true, first);
}

void KFCurveNode::GetCurveWithFirstKey(KFCurve*& curve, bool* mask, bool includeLayers) const
{
    CurveWithKey(curve, MaskOf(mask), includeLayers, true);
}

void KFCurveNode::GetCurveWithLastKey(KFCurve*& curve, bool* mask, bool includeLayers) const
{
    CurveWithKey(curve, MaskOf(mask), includeLayers, false);
}

KTime KFCurveNode::GetFirstKeyTime(bool* mask, bool includeLayers) const
{
    KFCurve* curve = nullptr;
    GetCurveWithFirstKey(curve, mask, includeLayers);
    // Without keys the answer is a time before every key; GetLastKeyTime answers with the opposite
    // end.
    return curve ? curve->KeyGetTime(0) : kMinusInfinity;
}

KTime KFCurveNode::GetLastKeyTime(bool* mask, bool includeLayers) const
{
    KFCurve* curve = nullptr;
    GetCurveWithLastKey(curve, mask, includeLayers);
    return curve ? curve->KeyGetTime(curve->KeyGetCount() - 1) : kTimeInfinite;
}

bool KFCurveNode::PrevKeyTime(KTime time, Mask mask, KTime& found)
{
    bool any = false;
    // Until a first candidate has been accepted, found holds nothing usable, which is why any is
    // tested before it.
    auto consider = [&](KTime candidate) {
        if (candidate < time && (!any || candidate > found)) {
            found = candidate;
            any = true;
        }
    };
    if (mFCurve && mask.At(0)) {
        // The small step back makes a time that is exactly on a key count as after the previous
        // one: index 2.0 gives key 1, while 2.4 gives key 2. On key 0 the result is -1 and is
        // refused.
        const double k = std::floor(mFCurve->KeyFind(time) - 1e-6);
        if (k >= 0.0 && k < mFCurve->KeyGetCount())
            consider(mFCurve->KeyGetTime(static_cast<int>(k)));
    }
    for (int i = 0; i < GetCount(); ++i) {
        KTime child;
        if (mask.At(i) && Get(i)->PrevKeyTime(time, mask.Advance(i), child))
            consider(child);
    }
    return any;
}

bool KFCurveNode::NextKeyTime(KTime time, Mask mask, bool includeLayers, KTime& found)
{
    bool any = false;
    auto consider = [&](KTime candidate) {
        if (candidate > time && (!any || candidate < found)) {
            found = candidate;
            any = true;
        }
    };
    if (mFCurve && mask.At(0)) {
        // The mirror of the search backwards: both 2.0 and 2.4 give key 3. On the last key the
        // index equals the key count and is refused.
        const double k = std::ceil(mFCurve->KeyFind(time) + 1e-6);
        if (k >= 0.0 && k < mFCurve->KeyGetCount())
            consider(mFCurve->KeyGetTime(static_cast<int>(k)));
    }
    KTime other;
    for (int i = 0; i < GetCount(); ++i)
        if (mask.At(i) && Get(i)->NextKeyTime(time, mask.Advance(i), false, other))
            consider(other);
    if (includeLayers && mNextLayer && mNextLayer->NextKeyTime(time, mask, true, other))
        consider(other);
    return any;
}

KTime KFCurveNode::GetPrevKeyTime(KTime time, bool* mask)
{
    KTime found;
    // The given time comes back when there is no earlier key, so callers can compare the two to
    // find out.
    return PrevKeyTime(time, MaskOf(mask), found) ? found : time;
}

KTime KFCurveNode::GetNextKeyTime(KTime time, bool* mask, bool includeLayers)
{
    KTime found;
    return NextKeyTime(time, MaskOf(mask), includeLayers, found) ? found : time;
}

void KFCurveNode::IsKeyRecursive(KTime time, int* hint, Mask mask, double tolerance, double minimum, double maximum,
                                 int& examined, int& keyed)
{
    if (mFCurve && mask.At(0)) {
        // Only curves that the mask lets through are counted, so a masked one cannot turn a full
        // match into a partial one.
        ++examined;
        const int key = KeyAt(*mFCurve, mFCurve->KeyFind(time, hint), tolerance);
        if (key >= 0) {
            // A key outside the value range counts as no key. Both limits belong to the range.
            const double value = mFCurve->KeyGetValue(key);
            if (minimum <= value && value <= maximum)
                ++keyed;
        }
    }
    // The mask is not tested here: each curve checks its own entry after the shift.
    for (int i = 0; i < GetCount(); ++i)
        Get(i)->IsKeyRecursive(time, hint, mask.Advance(i), tolerance, minimum, maximum, examined, keyed);
}

int KFCurveNode::IsKey(KTime& time, int* hint, bool* mask, double keyIndexTolerance, double minimumValue,
                       double maximumValue)
{
    int examined = 0, keyed = 0;
    IsKeyRecursive(time, hint, MaskOf(mask), keyIndexTolerance, minimumValue, maximumValue, examined, keyed);
    // Gives 2 when each examined curve has a key, 1 when only some have, and 0 for none. Two keyed
    // curves out of three give 1. With nothing examined both counts are 0, and the result is 2.
    if (keyed == examined)
        return 2;
    return keyed != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Editing.

const double* KFCurveNode::KeyAdd(KTime time, const double* values)
{
    // Each curve takes one value and the position moves on, so the array must hold one value per
    // curve, in tree order.
    if (mFCurve) {
        KFCurveKey key;
        key.Set(time, static_cast<float>(*values++), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
        mFCurve->KeyAdd(time, key);
    }
    for (int i = 0; i < GetCount(); ++i)
        values = Get(i)->KeyAdd(time, values);
    return values;
}

const double* KFCurveNode::KeyAppend(KTime time, const double* values, bool unrollRotation)
{
    if (mFCurve)
        mFCurve->KeyAppendFast(time, static_cast<float>(*values++));
    // The children are called without unrolling, because the angles can only be adjusted together,
    // at the node that owns all three.
    if (!unrollRotation) {
        for (int i = 0; i < GetCount(); ++i)
            values = Get(i)->KeyAppend(time, values, false);
        return values;
    }
    // The children read an unrolled copy; the caller's position moves past the originals.
    Values unrolled(ValueCapacity());
    int count = 0;
    for (int i = 0; i < GetCount(); ++i)
        count += std::max(1, Get(i)->ValueCapacity());
    // The copy has to be filled first, since GetContinuousRotation leaves it as it is for nodes
    // that do not have exactly three channels.
    std::copy_n(values, std::min(count, unrolled.Size()), unrolled.Data());
    GetContinuousRotation(unrolled.Data(), values, time);
    const double* position = unrolled.Data();
    for (int i = 0; i < GetCount(); ++i)
        position = Get(i)->KeyAppend(time, position, false);
    // Carries the progress made in the copy over to the caller's array: three values read from the
    // copy move the caller on by three.
    return values + (position - unrolled.Data());
}

bool KFCurveNode::Delete(KTime start, KTime stop)
{
    bool ok = true;
    if (mFCurve)
        ok = mFCurve->Delete(start, stop, false);
    // The call comes before the && so that the remaining channels are still cleared after one has
    // failed.
    for (int i = 0; i < GetCount(); ++i)
        ok = Get(i)->Delete(start, stop) && ok;
    return ok;
}

bool KFCurveNode::DeleteKeyRecursive(KTime time, Mask mask, double tolerance)
{
    bool removed = false;
    if (mFCurve && mask.At(0)) {
        // Removes at most one key from each curve, the one within the tolerance of the time.
        const int key = KeyAt(*mFCurve, mFCurve->KeyFind(time), tolerance);
        if (key >= 0)
            removed = mFCurve->KeyRemove(key);
    }
    for (int i = 0; i < GetCount(); ++i)
        if (mask.At(i))
            removed = Get(i)->DeleteKeyRecursive(time, mask.Advance(i), tolerance) || removed;
    return removed;
}

bool KFCurveNode::DeleteKey(KTime& time, bool* mask, double keyIndexTolerance)
{
    // Pending candidates are dropped only when a key has really gone. For a channel this happens
    // on its parent's object layer, so that its siblings are cleared with it.
    if (!DeleteKeyRecursive(time, MaskOf(mask), keyIndexTolerance))
        return false;
    (mParent ? mParent->mObjectLayer : mObjectLayer)->CandidateClear(0, true);
    return true;
}

namespace {

/// The curves of the first count channels; false when one is missing.
bool ChannelCurves(const KFCurveNode& node, int count, KFCurve** curves)
{
    // Entries are filled up to the first gap, so the array may be used only after a true result.
    for (int i = 0; i < count; ++i) {
        const KFCurveNode* channel = node.Get(i);
        curves[i] = channel ? channel->FCurveGet() : nullptr;
        if (!curves[i])
            return false;
    }
    return true;
}

} // namespace

void KFCurveNode::Replace(KFCurveNode* source, KTime start, KTime stop, bool exactSpan, bool keyBordersWhenEmpty,
                          KTime timeOffset)
{
    if (!source || source == this)
        return;
    // start and stop are times in the source, a and b the matching times in this node. With an
    // offset of 5, the range 10 to 20 lands on 15 to 25.
    const KTime a = start.Get() + timeOffset.Get();
    const KTime b = stop.Get() + timeOffset.Get();
    if (mLayerType == eLayerTypeQuat) {
        if (source->GetCount() != GetCount())
            return;
        auto length = [&](KTime time) {
            Values values(ValueCapacity());
            values[3] = 1.0;
            Evaluate(values.Data(), time);
            return std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2] +
                             values[3] * values[3]);
        };
        // Both lengths are measured on this node as arguments, so before the paste changes its
        // curves.
        ReplaceForQuaternion(source, start, stop, length(a), length(b), exactSpan, keyBordersWhenEmpty, timeOffset);
        return;
    }
    if (mLayerType != eLayerTypeEulerXYZ) {
        // Other types have independent channels, so they are pasted curve by curve. The channels
        // are left alone if the two nodes differ in their number.
        if (mFCurve && source->mFCurve)
            mFCurve->Replace(source->mFCurve, start, stop, exactSpan, keyBordersWhenEmpty, timeOffset);
        if (source->GetCount() == GetCount())
            for (int i = 0; i < GetCount(); ++i)
                Get(i)->Replace(source->Get(i), start, stop, exactSpan, keyBordersWhenEmpty, timeOffset);
        return;
    }

    // Euler angles: the pasted keys continue the angles before them and the keys after the
    // range continue the pasted ones, without a jump of whole turns.
    KFCurve* curves[3];
    KFCurve* sourceCurves[3];
    if (!ChannelCurves(*this, 3, curves) || !ChannelCurves(*source, 3, sourceCurves))
        return;
    // Takes the largest index at the start of the range. Above 0, at least one curve has a key
    // before the pasted ones, and there is something to continue from.
    double keysBefore = curves[0]->KeyFind(a);
    for (int i = 1; i < 3; ++i)
        keysBefore = std::max(keysBefore, curves[i]->KeyFind(a));
    auto angles = [](KFCurve** from, KTime time, double* out) {
        for (int i = 0; i < 3; ++i)
            out[i] = from[i]->Evaluate(time);
    };
    // Sampled before anything is replaced, since the paste changes what the curves give at the
    // borders.
    double atA[3], atB[3], sourceStart[3], sourceStop[3];
    angles(curves, a, atA);
    angles(curves, b, atB);
    angles(sourceCurves, start, sourceStart);
    angles(sourceCurves, stop, sourceStop);

    double pasteOffset[3] = {0.0, 0.0, 0.0};
    bool pasteFlip = false;
    // Without earlier keys the pasted angles go in unshifted.
    if (keysBefore > 0.0) {
        pasteFlip = GetContinuousOffset(pasteOffset, sourceStart, atA);
        sourceStop[0] += pasteOffset[0];
        // In the flipped case the middle angle is mirrored, not shifted: an offset of 180 and an
        // angle of 30 give 150, where the plain case would give 210.
        sourceStop[1] = pasteFlip ? pasteOffset[1] - sourceStop[1] : sourceStop[1] + pasteOffset[1];
        sourceStop[2] += pasteOffset[2];
    }
    double afterOffset[3];
    // Compares with the end of the pasted range after its own shift, so the adjustment of
    // sourceStop has to come first.
    const bool afterFlip = GetContinuousOffset(afterOffset, atB, sourceStop);
    // A flip mirrors the middle angle only, hence the test for channel 1. The other two just take
    // their offsets.
    for (int i = 0; i < 3; ++i)
        curves[i]->ReplaceForEulerXYZ(sourceCurves[i], start, stop, static_cast<float>(pasteOffset[i]),
                                      static_cast<float>(afterOffset[i]), i == 1 && pasteFlip, i == 1 && afterFlip,
                                      exactSpan, keyBordersWhenEmpty, timeOffset);
}

void KFCurveNode::ReplaceForQuaternion(KFCurveNode* source, KTime start, KTime stop, double scaleStart,
                                       double scaleStop, bool exactSpan, bool keyBordersWhenEmpty, KTime timeOffset)
{
    if (!source || source == this)
        return;
    for (int i = 0; i < 4; ++i) {
        // A channel that lacks its curve on either side is skipped, and the others are still
        // pasted.
        KFCurve* curve = Get(i) ? Get(i)->mFCurve : nullptr;
        KFCurve* from = source->Get(i) ? source->Get(i)->mFCurve : nullptr;
        if (curve && from)
            curve->ReplaceForQuaternion(from, start, stop, static_cast<float>(scaleStart),
                                        static_cast<float>(scaleStop), exactSpan, keyBordersWhenEmpty, timeOffset);
    }
}

bool KFCurveNode::GetContinuousOffset(double* offset, const double* angles, const double* reference) const
{
    KAMRotationOrder order(mRotationOrder);
    // The filter works on local copies, so the caller's arrays cannot change.
    double a[3] = {angles[0], angles[1], angles[2]};
    double r[3] = {reference[0], reference[1], reference[2]};
    return KZelAnimCurveFilter::GetContinuousOffset(order, offset, a, r);
}

void KFCurveNode::GetContinuousRotation(double* out, const double* angles, KTime time)
{
    // Leaves out untouched for any other node, so the caller must have put usable values there
    // beforehand.
    if (mFCurve || GetCount() != 3)
        return;
    Values reference(ValueCapacity());
    const KTime previous = GetPrevKeyTime(time, nullptr);
    // An equal time means that there is no earlier key, and then nothing is evaluated.
    if (previous != time)
        Evaluate(reference.Data(), previous);
    if (mRotationOrder == KAMRotationOrder::kSpheric) {
        std::copy_n(angles, 3, out);
        return;
    }
    KgeRVector nearest;
    // After a previous key at (350, 0, 0), new angles of (5, 0, 0) become (365, 0, 0), so the
    // curve goes on for 15 degrees and does not turn back by 345.
    KAMRotationOrder(mRotationOrder).V2VRef(nearest, KgeRVector(angles), KgeRVector(reference.Data()));
    std::copy_n(static_cast<const double*>(nearest), 3, out);
}

} // namespace zelsdk_2012_0
