/*
 * Plots the blended layers of a curve node into new keys, and holds the helpers around that: time
 * warp numbers, interpolation checks, tangent and fidelity passes and filter calls.
 * KFCurve_PlotInLayers drives the main path: Plot computes a value per time through Blend, Sample
 * stores the values in a dense node and, for smart plots, in a sparse one, and the sparse one is
 * then corrected against the dense one. Only after the result is complete are the source layers
 * neutralised, removed or overwritten, since sampling still reads them. Time warp lookups without
 * an explicit set use one shared pointer, which must be set first.
 */
#include "animation/kfcurveplot.h"

#include "animation/kfcurve.h"
#include "animation/filters/kfcurvefilterconstantkeyreducer.h"
#include "animation/filters/kfcurvefiltergimblekiller.h"
#include "animation/filters/kfcurvefilterunroll.h"
#include "animation/kfcurvenode.h"
#include "animation/kfcurvenodevalues.h"
#include "core/kset.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace zelsdk_2012_0 {

namespace kfcurve_detail {

// A curve without keys answers true but leaves anyKey untouched, so the caller can tell "all
// match" from "nothing to match". One common bit with the mask is enough for a key to match.
bool KeysHaveInterpolation(const KFCurve& curve, unsigned int mask, bool& anyKey)
{
    const int count = curve.KeyGetCount();
    if (count > 0)
        anyKey = true;
    for (int i = 0; i < count; ++i) {
        if ((curve.KeyGetInterpolation(i) & mask & KFCURVE_INTERPOLATION_ALL) == 0)
            return false;
    }
    return true;
}

} // namespace kfcurve_detail

namespace {

// Goes on after a mismatch, and collects both answers over layers, channels and own curve.
// includeLayers also applies to the channels' own layers.
void Visit(const KFCurveNode& node, unsigned int mask, bool includeLayers, bool& allMatch, bool& anyKey)
{
    if (includeLayers) {
        if (const KFCurveNode* layer = node.LayerGet())
            Visit(*layer, mask, includeLayers, allMatch, anyKey);
    }
    for (int i = 0; i < node.GetCount(); ++i) {
        if (const KFCurveNode* child = node.Get(i))
            Visit(*child, mask, includeLayers, allMatch, anyKey);
    }
    if (const KFCurve* curve = node.FCurveGet()) {
        if (!kfcurve_detail::KeysHaveInterpolation(*curve, mask, anyKey))
            allMatch = false;
    }
}

} // namespace

bool KFCURVE_IsAllSameInterpolation(KFCurveNode* node, unsigned int mask, bool includeLayers)
{
    if (!node)
        return false;
    bool allMatch = true;
    bool anyKey = false;
    Visit(*node, mask, includeLayers, allMatch, anyKey);
    // A tree without a single key answers false.
    return allMatch && anyKey;
}

namespace {

// Borrowed, not owned: the set has to outlive every lookup that goes through it. While it is null,
// the lookups without a set argument find nothing.
std::atomic<KSet*> gTimeWarps{nullptr};

} // namespace

void KFCurve_SetTWSet(KSet* set)
{
    gTimeWarps.store(set);
}

KFCurveNode* KFCurve_FindTWFromNickNumber(int nickNumber)
{
    const KSet* set = gTimeWarps.load();
    return set ? KFCurve_FindTWFromNickNumber(nickNumber, *set) : nullptr;
}

bool KFCurve_FindNickNumberFromTW(int& nickNumber, KFCurveNode* timeWarp)
{
    const KSet* set = gTimeWarps.load();
    return set && KFCurve_FindNickNumberFromTW(nickNumber, timeWarp, *set);
}

// Each entry has the number as its reference and the node's address as its 64-bit item. The first
// entry with the number wins.
KFCurveNode* KFCurve_FindTWFromNickNumber(int nickNumber, const KSet& set)
{
    for (int i = 0; i < set.GetCount(); ++i) {
        uint64_t item = 0;
        if (static_cast<int>(set.GetFromIndex(i, &item)) == nickNumber)
            return reinterpret_cast<KFCurveNode*>(item);
    }
    return nullptr;
}

// The same search the other way round. nickNumber is written only on success.
bool KFCurve_FindNickNumberFromTW(int& nickNumber, KFCurveNode* timeWarp, const KSet& set)
{
    if (!timeWarp)
        return false;
    for (int i = 0; i < set.GetCount(); ++i) {
        uint64_t item = 0;
        const uint64_t reference = set.GetFromIndex(i, &item);
        if (item == reinterpret_cast<uint64_t>(timeWarp)) {
            nickNumber = static_cast<int>(reference);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Layer blending.

/// What plotting needs of a node's private parts.
struct KFCurveNode::Plotting
{
    static int Capacity(const KFCurveNode& node) { return node.ValueCapacity(); }
    static KTime Warped(KFCurveNode& node, KTime time) { return node.Warped(time, false); }
};

namespace {

using kfcurvenode_detail::Values;

/// 1/120 s: the offset of the extra keys of stepped animation and the finest fidelity step.
constexpr KTime kStepOffset(384884650);

// Adds with saturation; a negative offset moves the time back. The limits are tested before
// adding, because signed overflow is undefined. With a 10 below the largest value and an offset of
// 20, a exceeds the maximum minus 20 and the result is kTimeInfinite.
KTime Later(KTime time, KTime offset)
{
    const int64_t a = time.Get();
    const int64_t b = offset.Get();
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b)
        return kTimeInfinite;
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b)
        return kTimeMinusInfinite;
    return KTime(a + b);
}

// A node without channels counts as one channel if it has its own curve, and as none otherwise.
int ChannelCount(const KFCurveNode& node)
{
    return node.GetCount() > 0 ? node.GetCount() : (node.FCurveGet() ? 1 : 0);
}

/// A channel's curve: child c's, or the own curve (channel 0) of a node without children.
KFCurve* ChannelCurve(const KFCurveNode& node, int channel)
{
    if (node.GetCount() == 0)
        return channel == 0 ? node.FCurveGet() : nullptr;
    const KFCurveNode* child = node.Get(channel);
    return child ? child->FCurveGet() : nullptr;
}

/// The key exactly at the time, or -1.
int KeyExactlyAt(KFCurve& curve, KTime time)
{
    // The found index is fractional between keys: 2.4 is no key, 2.0 may be key 2. The time is
    // compared as well, so that an index rounded to a whole number does not pass for an exact hit.
    // The negated test also turns away an index that is not a number.
    const double index = curve.KeyFind(time);
    if (!(index >= 0.0 && index < curve.KeyGetCount()) || index != std::floor(index))
        return -1;
    const int key = static_cast<int>(index);
    return curve.KeyGetTime(key) == time ? key : -1;
}

/// The nodes of the chain from node, in order.
std::vector<KFCurveNode*> ChainOf(KFCurveNode* node)
{
    std::vector<KFCurveNode*> chain;
    // Ids increase along a sound chain; the bound keeps a broken one from looping.
    for (int guard = 0; node && guard < 1 << 20; node = node->LayerGet(), ++guard)
        chain.push_back(node);
    return chain;
}

/// Doubles that any evaluation of a layer of the node's chain fits in.
int ChainRoom(const KFCurveNode& node)
{
    int room = KFCurveNode::Plotting::Capacity(node);
    for (const KFCurveNode* layer : ChainOf(node.LayerGet()))
        room = std::max(room, KFCurveNode::Plotting::Capacity(*layer));
    return room;
}

/// The combined value of layers folded in chain order by the node's layer type: sums (types 0
/// and 1), products (3), rotation matrices of X-Y-Z Euler angles (2) or quaternions (4).
class Blend
{
public:
    // The width is 3 for Euler angles, 4 for quaternions and the number of channels otherwise.
    // Room covers the widest layer plus four doubles, so buffers sized by it suit each layer: a
    // chain that needs 16 gives 20. The type is taken once, here; later changes to the node's
    // layer type are not seen.
    Blend(const KFCurveNode& node)
        : mType(node.GetLayerType()), mChannels(ChannelCount(node)),
          mWidth(mType == KFCurveNode::eLayerTypeEulerXYZ ? 3
                                                          : mType == KFCurveNode::eLayerTypeQuat ? 4 : mChannels),
          mRoom(std::max(ChainRoom(node), mWidth) + 4), mSum(std::max(mWidth, 1))
    {
        Reset();
    }

    int Width() const { return mWidth; }
    /// Doubles that any evaluation of the node's layers fits in.
    int Room() const { return mRoom; }

    // Sets the value that changes nothing when folded: 1 for products, 0 for sums, the identity
    // matrix and the quaternion 0, 0, 0, 1. Must run before each new series of Fold calls.
    void Reset()
    {
        std::fill(mSum.begin(), mSum.end(), mType == KFCurveNode::eLayerTypeMult ? 1.0 : 0.0);
        KgeMatrixIdentity(mMatrix);
        KgeQuaternionSet(mQuaternion, 0.0, 0.0, 0.0, 1.0);
    }

    /// The raw values of one layer of the node's chain; channels it lacks stay neutral.
    void LayerValues(KFCurveNode& node, int layerId, KTime time, Values& values) const
    {
        // Filled before evaluating, so that a channel the layer does not write adds 0 or
        // multiplies by 1. For quaternions the fourth value becomes 1, which makes the default no
        // rotation.
        const double neutral = mType == KFCurveNode::eLayerTypeMult ? 1.0 : 0.0;
        std::fill(values.Data(), values.Data() + values.Size(), neutral);
        if (mType == KFCurveNode::eLayerTypeQuat)
            values[3] = 1.0;
        node.EvaluateSpecificLayer(values.Data(), time, layerId);
    }

    // The layer goes in on the right of what was gathered so far. Rotations do not commute, so
    // layers have to be folded in chain order, and Solve relies on that order.
    void Fold(const double* layer)
    {
        switch (mType) {
        case KFCurveNode::eLayerTypeEulerXYZ: {
            double e[16];
            KgeEulerXYZToRMatrix(e, layer);
            KgeRMatrixMult(mMatrix, mMatrix, e);
            break;
        }
        case KFCurveNode::eLayerTypeQuat:
            KgeQuaternionMult(mQuaternion, mQuaternion, layer);
            break;
        case KFCurveNode::eLayerTypeMult:
            for (int i = 0; i < mWidth; ++i)
                mSum[i] *= layer[i];
            break;
        default:
            for (int i = 0; i < mWidth; ++i)
                mSum[i] += layer[i];
            break;
        }
    }

    /// The folded value: Euler angles for type 2, a quaternion for type 4.
    void Result(double* out) const
    {
        if (mType == KFCurveNode::eLayerTypeEulerXYZ)
            KgeRMatrixToEulerXYZ(out, mMatrix);
        else if (mType == KFCurveNode::eLayerTypeQuat)
            KgeQuaternionCopy(out, mQuaternion);
        else
            std::copy(mSum.begin(), mSum.begin() + mWidth, out);
    }

    /// The value a layer must hold for below, it and above to give total: the inverse
    /// operations take the others' contributions away.
    void Solve(double* out, const double* total, const Blend& below, const Blend& above) const
    {
        switch (mType) {
        case KFCurveNode::eLayerTypeEulerXYZ: {
            double m[16];
            double inverse[16];
            KgeEulerXYZToRMatrix(m, total);
            // The transpose of a rotation matrix is its inverse.
            KgeRMatrixTranspose(inverse, below.mMatrix);
            KgeRMatrixMult(m, inverse, m);
            KgeRMatrixTranspose(inverse, above.mMatrix);
            KgeRMatrixMult(m, m, inverse);
            KgeRMatrixToEulerXYZ(out, m);
            break;
        }
        case KFCurveNode::eLayerTypeQuat: {
            double inverse[4];
            double q[4];
            // The conjugate is the inverse only for unit quaternions, so the folded layers are
            // expected to have length 1.
            KgeQuaternionConjugate(inverse, below.mQuaternion);
            KgeQuaternionMult(q, inverse, total);
            KgeQuaternionConjugate(inverse, above.mQuaternion);
            KgeQuaternionMult(out, q, inverse);
            break;
        }
        case KFCurveNode::eLayerTypeMult:
            // A layer holding 0 leaves nothing to recover: its factor is not divided out.
            for (int i = 0; i < mWidth; ++i) {
                double value = total[i];
                if (below.mSum[i] != 0.0)
                    value /= below.mSum[i];
                if (above.mSum[i] != 0.0)
                    value /= above.mSum[i];
                out[i] = value;
            }
            break;
        default:
            for (int i = 0; i < mWidth; ++i)
                out[i] = total[i] - below.mSum[i] - above.mSum[i];
            break;
        }
    }

private:
    int mType;
    int mChannels;
    int mWidth;
    int mRoom;
    std::vector<double> mSum;
    double mMatrix[16];
    double mQuaternion[4];
};

/// The blend of all layers of the source at a time.
void BlendAll(KFCurveNode& source, KTime time, Blend& blend, Values& values, double* out)
{
    // Each layer is evaluated through the source by its id and folded in chain order. values needs
    // at least blend.Room() doubles and out needs the blend's width.
    blend.Reset();
    for (KFCurveNode* layer : ChainOf(&source)) {
        blend.LayerValues(source, layer->GetLayerID(), time, values);
        blend.Fold(values.Data());
    }
    blend.Result(out);
}

// ---------------------------------------------------------------------------------------------
// Tangents and fidelity.

void BreakKeyTangents(KFCurve& curve, KFCurve& reference, int index, KTime offset, double threshold)
{
    // Compares the key's slopes with those of the reference, measured over offset on each side.
    // With an offset of 0.5 s, a key value of 5 and a reference of 4 before and 5 after, left is 2
    // and right is 0. If either is further than threshold from the stored derivative, both are
    // written and the tangent is broken. offset must be positive, as the slopes are divided by it.
    const KTime time = curve.KeyGetTime(index);
    const double value = curve.KeyGetValue(index);
    const double seconds = offset.GetSecondDouble();
    // The first key has no left side and the last no right side; that slope counts as 0 and cannot
    // cause a break by itself.
    const bool hasLeft = index > 0;
    const bool hasRight = index < curve.KeyGetCount() - 1;
    const double left = hasLeft ? (value - reference.Evaluate(Later(time, KTime(-offset.Get())))) / seconds : 0.0;
    const double right = hasRight ? (reference.Evaluate(Later(time, offset)) - value) / seconds : 0.0;
    const bool leftDiffers = hasLeft && std::fabs(left - curve.KeyGetLeftDerivative(index)) > threshold;
    const bool rightDiffers = hasRight && std::fabs(right - curve.KeyGetRightDerivative(index)) > threshold;
    if (!leftDiffers && !rightDiffers)
        return;
    curve.KeySetTangeantMode(index, KFCURVE_TANGEANT_USER_BREAK);
    curve.KeySetLeftDerivative(index, static_cast<float>(left));
    curve.KeySetRightDerivative(index, static_cast<float>(right));
}

// The settings of one fidelity pass together with its recursion. The two curve lists are borrowed,
// may be null and are paired by index.
struct Fidelity
{
    double mThreshold;
    int mSubdivisions;
    bool mBreakTangents;
    KTime mTangentOffset;
    double mTangentThreshold;
    KArrayTemplate<KFCurve*>* mOtherSparse;
    KArrayTemplate<KFCurve*>* mOtherDense;

    /// A key on the sparse curve at x with the dense value.
    void AddKey(KFCurve& sparse, KFCurve& dense, KTime x) const
    {
        // The insert is trusted only if a key at exactly x came out; otherwise some other key
        // would get the value.
        const int key = sparse.KeyInsert(x);
        if (key < 0 || key >= sparse.KeyGetCount() || sparse.KeyGetTime(key) != x)
            return;
        sparse.KeySetValue(key, dense.Evaluate(x));
        // The tangent step divides by the offset, so it is skipped for an offset of 0 or less.
        if (mBreakTangents && mTangentOffset.Get() > 0)
            BreakKeyTangents(sparse, dense, key, mTangentOffset, mTangentThreshold);
    }

    // Splits the span from a to b into equal parts, compares both curves at the inner points and
    // adds a key where they differ by more than the threshold. The part left of such a point is
    // then refined in turn, and after the last point also the part to its right. With four parts
    // of 1 s the points are 0.25, 0.5 and 0.75: a miss at 0.5 refines 0.25 to 0.5, a miss at 0.75
    // refines 0.5 to 0.75 and 0.75 to 1.
    void Refine(KFCurve& sparse, KFCurve& dense, KTime a, KTime b) const
    {
        if (!(a < b) || mSubdivisions < 2)
            return;
        // Unsigned: the span of two far keys does not fit in a signed time.
        const uint64_t step = (static_cast<uint64_t>(b.Get()) - static_cast<uint64_t>(a.Get())) /
                              static_cast<uint64_t>(mSubdivisions);
        // Ends the recursion: each level covers one step of the level above, and steps of 1/120 s
        // or less are not examined.
        if (step <= static_cast<uint64_t>(kStepOffset.Get()))
            return;
        // Computed unsigned like step, so that a start far below zero plus a large distance does
        // not overflow on the way.
        const auto at = [&](int parts) {
            return KTime(static_cast<int64_t>(static_cast<uint64_t>(a.Get()) + static_cast<uint64_t>(parts) * step));
        };
        for (int g = 0; g <= mSubdivisions - 2; ++g) {
            const KTime x = at(g + 1);
            // Written as a negation so that a difference that is not a number counts as close
            // enough and adds no key.
            if (!(std::fabs(sparse.Evaluate(x) - dense.Evaluate(x)) > mThreshold))
                continue;
            AddKey(sparse, dense, x);
            // The other channels get a key at the same time, with the value of their own dense
            // curves, which keeps the keys of the channels lined up.
            if (mOtherSparse && mOtherDense) {
                const int count = std::min(mOtherSparse->GetCount(), mOtherDense->GetCount());
                for (int i = 0; i < count; ++i) {
                    if (mOtherSparse->GetAt(i) && mOtherDense->GetAt(i))
                        AddKey(*mOtherSparse->GetAt(i), *mOtherDense->GetAt(i), x);
                }
            }
            Refine(sparse, dense, at(g), x);
            if (g == mSubdivisions - 2)
                Refine(sparse, dense, x, at(g + 2));
        }
    }
};

// Both trees must have the same shape; where the channel counts differ, that branch is left alone.
// A node with its own curve is refined and its channels are not visited.
void IncreaseFidelity(KFCurveNode& sparse, KFCurveNode& dense, const Fidelity& fidelity, bool otherChannels)
{
    if (sparse.GetCount() != dense.GetCount())
        return;
    if (KFCurve* curve = sparse.FCurveGet()) {
        KFCurve* reference = dense.FCurveGet();
        if (!reference)
            return;
        // The key count is read again on each round, because Refine inserts keys. The walk
        // therefore also passes through the shorter spans between new keys.
        for (int i = 1; i < curve->KeyGetCount(); ++i)
            fidelity.Refine(*curve, *reference, curve->KeyGetTime(i - 1), curve->KeyGetTime(i));
        return;
    }
    for (int i = 0; i < sparse.GetCount(); ++i) {
        // Each channel works on a copy of the settings, so that its lists do not reach its
        // siblings. With otherChannels, the lists hold the curves of all other channels that exist
        // on both sides; they live for one round only, and the nested call passes false so they
        // are not rebuilt further down.
        Fidelity child = fidelity;
        KArrayTemplate<KFCurve*> otherSparse;
        KArrayTemplate<KFCurve*> otherDense;
        if (otherChannels) {
            for (int j = 0; j < sparse.GetCount(); ++j) {
                KFCurve* s = j != i ? sparse.Get(j)->FCurveGet() : nullptr;
                KFCurve* d = j != i ? dense.Get(j)->FCurveGet() : nullptr;
                if (s && d) {
                    otherSparse.Add(s);
                    otherDense.Add(d);
                }
            }
            child.mOtherSparse = &otherSparse;
            child.mOtherDense = &otherDense;
        }
        IncreaseFidelity(*sparse.Get(i), *dense.Get(i), child, false);
    }
}

// Walks both trees in step, with the same rule on differing channel counts as IncreaseFidelity.
// Since offset is a divisor further down, it has to be positive.
void BreakTangents(KFCurveNode& node, KFCurveNode& reference, KTime offset, double threshold)
{
    if (node.GetCount() != reference.GetCount())
        return;
    if (KFCurve* curve = node.FCurveGet()) {
        if (KFCurve* ref = reference.FCurveGet()) {
            for (int i = 0; i < curve->KeyGetCount(); ++i)
                BreakKeyTangents(*curve, *ref, i, offset, threshold);
        }
        return;
    }
    for (int i = 0; i < node.GetCount(); ++i)
        BreakTangents(*node.Get(i), *reference.Get(i), offset, threshold);
}

// ---------------------------------------------------------------------------------------------
// Plotting.

struct NodeDeleter
{
    // Nodes are released through Destroy, not delete.
    void operator()(KFCurveNode* node) const
    {
        if (node)
            node->Destroy();
    }
};
using OwnedNode = std::unique_ptr<KFCurveNode, NodeDeleter>;

/// The key cursors of the smart plot: the curves of channels 0 to 3 of the node and of each
/// layer of its chain (a layer with more than four channels is not followed).
class KeyCursors
{
public:
    // Cursors start at the first key, which may lie before the plotted range. A curve without keys
    // still gets a cursor, which Next then ignores.
    explicit KeyCursors(KFCurveNode& node)
    {
        for (KFCurveNode* layer : ChainOf(&node)) {
            if (layer != &node && layer->GetCount() > 4)
                continue;
            if (layer->GetCount() == 0) {
                if (KFCurve* curve = layer->FCurveGet())
                    mCursors.push_back({curve, 0, 0});
                continue;
            }
            for (int c = 0; c < std::min(layer->GetCount(), 4); ++c) {
                if (KFCurve* curve = layer->Get(c)->FCurveGet())
                    mCursors.push_back({curve, c, 0});
            }
        }
    }

    /// The next key time after the cursors passed time, with the channels keyed there; false
    /// when no key is left.
    bool Next(KTime time, KTime& next, std::vector<int>& channels)
    {
        // A call moves each cursor by one key at most, and only if its key is not after time, so
        // the calls must follow the rising sample times. If X and Y have keys at 1 s and Z at 2 s,
        // the first call from 0 s gives 1 s with channels 0 and 1.
        bool found = false;
        channels.clear();
        for (Cursor& cursor : mCursors) {
            if (cursor.mKey >= cursor.mCurve->KeyGetCount())
                continue;
            if (cursor.mCurve->KeyGetTime(cursor.mKey) <= time && ++cursor.mKey >= cursor.mCurve->KeyGetCount())
                continue;
            const KTime candidate = cursor.mCurve->KeyGetTime(cursor.mKey);
            // An earlier time starts the channel list anew; an equal time adds its channel, once
            // even if several layers have a key there.
            if (!found || candidate < next) {
                next = candidate;
                channels.assign(1, cursor.mChannel);
                found = true;
            } else if (candidate == next &&
                       std::find(channels.begin(), channels.end(), cursor.mChannel) == channels.end()) {
                channels.push_back(cursor.mChannel);
            }
        }
        return found;
    }

private:
    struct Cursor
    {
        KFCurve* mCurve;
        int mChannel;
        int mKey;
    };
    std::vector<Cursor> mCursors;
};

class Plot
{
public:
    // Without layerIds, all layers of the chain are plotted; otherwise only those listed. mLayers
    // keeps chain order, which folding needs.
    Plot(KFCurveNode& node, KArrayTemplate<int>* layerIds, int destinationLayerId, KFCurveNode* resultSource,
         bool useTimeWarp)
        : mNode(node), mResultSource(resultSource), mUseTimeWarp(useTimeWarp), mBlend(node), mBelow(node),
          mAbove(node), mValues(mBlend.Room()), mOut(static_cast<size_t>(mBlend.Room()), 0.0),
          mDestination(destinationLayerId)
    {
        for (KFCurveNode* layer : ChainOf(&node)) {
            if (!layerIds || layerIds->Find(layer->GetLayerID()) >= 0)
                mLayers.push_back(layer);
        }
    }

    const std::vector<KFCurveNode*>& Layers() const { return mLayers; }

    /// The value to key at the sample time, in mOut.
    const double* Value(KTime time, KFCurveNode& dense)
    {
        // The warp only changes where the curves are read; the key itself is still set at the
        // unwarped time.
        const KTime at = mUseTimeWarp ? KFCurveNode::Plotting::Warped(mNode, time) : time;
        if (mResultSource) {
            Values total(std::max(ChainRoom(*mResultSource), mBlend.Room()) + 4);
            mBlend.LayerValues(*mResultSource, mResultSource->GetLayerID(), at, total);
            mBelow.Reset();
            mAbove.Reset();
            for (KFCurveNode* layer : mLayers) {
                // The destination's present value is left out, because it is the unknown being
                // solved for.
                if (layer->GetLayerID() == mDestination)
                    continue;
                Blend& side = layer->GetLayerID() < mDestination ? mBelow : mAbove;
                mBlend.LayerValues(mNode, layer->GetLayerID(), at, mValues);
                side.Fold(mValues.Data());
            }
            mBlend.Solve(mOut.data(), total.Data(), mBelow, mAbove);
            return mOut.data();
        }
        mBlend.Reset();
        for (KFCurveNode* layer : mLayers) {
            mBlend.LayerValues(mNode, layer->GetLayerID(), at, mValues);
            mBlend.Fold(mValues.Data());
        }
        mBlend.Result(mOut.data());
        // Angles taken back from a matrix can jump between equivalent forms. dense holds the
        // samples so far and is asked for the continuous form, so Value must be called in rising
        // time and before the new sample is appended.
        if (mNode.GetLayerType() == KFCurveNode::eLayerTypeEulerXYZ) {
            double continuous[3] = {mOut[0], mOut[1], mOut[2]};
            dense.GetContinuousRotation(continuous, mOut.data(), time);
            std::copy_n(continuous, 3, mOut.data());
        }
        return mOut.data();
    }

private:
    KFCurveNode& mNode;
    KFCurveNode* mResultSource;
    bool mUseTimeWarp;
    // Declared before mValues and mOut, whose sizes come from its Room() during construction.
    Blend mBlend;
    Blend mBelow;
    Blend mAbove;
    Values mValues;
    std::vector<double> mOut;
    int mDestination;
    std::vector<KFCurveNode*> mLayers;
};

// A node without channels takes only the first value, on its own curve if it has one. values must
// hold one double for each channel.
void Append(KFCurveNode& result, KTime time, const double* values)
{
    if (result.GetCount() == 0) {
        if (KFCurve* curve = result.FCurveGet())
            curve->KeyAppendFast(time, static_cast<float>(values[0]));
        return;
    }
    result.KeyAppend(time, values);
}

/// Samples [start, stop]; the last sample is the first one after stop.
void Sample(KFCurveNode& node, Plot& plot, KTime start, KTime stop, KTime period, KFCurveNode& dense,
            KFCurveNode* sparse, KTime precision)
{
    if (stop < start || period.Get() <= 0)
        return;
    // Plain plot: start, then one sample per period. stop is tested after appending, which is why
    // one sample beyond it is kept.
    if (!sparse) {
        for (KTime s = start;;) {
            Append(dense, s, plot.Value(s, dense));
            const KTime next = Later(s, period);
            // A grid that reaches the largest time can go no further.
            if (stop < s || next == s)
                return;
            s = next;
        }
    }
    // A negative precision means nothing here; taken as none.
    const KTime p(std::max<int64_t>(precision.Get(), 0));
    const int channels = ChannelCount(*sparse);
    KeyCursors cursors(node);
    std::vector<int> list;
    // The list starts with all channels, so that the first sample, which falls on k = start, puts
    // a key on each sparse curve.
    for (int c = 0; c < channels; ++c)
        list.push_back(c);
    // Smart plot: h is the next grid time, k the next source key, l and m lie p before and after
    // the key, and g is the last sample taken. Setting g to start - p lets start itself be the
    // first sample.
    KTime h = start;
    KTime g = Later(start, KTime(-p.Get()));
    KTime k = start;
    KTime l = Later(k, KTime(-p.Get()));
    KTime m = Later(k, p);
    for (bool first = true;; first = false) {
        KTime s;
        // Takes the earliest time still ahead of g. With grid times 0.4 and 0.6 s, a key at 0.5 s
        // and p of 1/120 s, the samples are 0.4, 0.4917, 0.5, 0.5083 and 0.6.
        if (g < l && l < h)
            s = l;
        else if (g < k && k < h)
            s = k;
        else if (g < m)
            s = std::min(m, h);
        else
            s = h;
        // Time has to advance, or the same sample would repeat without end, as at the largest
        // time. The first round is exempt because with p = 0 g already equals start.
        if (!first && !(g < s))
            return;
        const double* values = plot.Value(s, dense);
        Append(dense, s, values);
        // The dense node gets each sample, the sparse one only those on source keys, and only for
        // the channels keyed there.
        if (s == k) {
            for (int c : list) {
                if (c < channels) {
                    if (KFCurve* curve = ChannelCurve(*sparse, c))
                        curve->KeyAppendFast(s, static_cast<float>(values[c]));
                }
            }
        }
        g = s;
        // Once the key is reached, k and l move on to the next one; without a further key they go
        // to infinity and only m and the grid remain.
        if (!(g < k)) {
            KTime next;
            if (cursors.Next(g, next, list)) {
                k = next;
                l = Later(k, KTime(-p.Get()));
            } else {
                k = l = kTimeInfinite;
                list.clear();
            }
        }
        // m still belongs to the old key until g has passed it, so the sample just after that key
        // is not lost. It must be renewed after k, from which it is computed.
        if (!(g < m))
            m = k == kTimeInfinite ? kTimeInfinite : Later(k, p);
        if (!(g < h))
            h = Later(h, period);
        if (stop < s)
            return;
    }
}

// The caller owns the copy. Null comes back for a null curve as well as for a failed copy.
KFCurve* CopyOf(KFCurve* curve)
{
    if (!curve)
        return nullptr;
    KFCurve* copy = KFCurveCreate();
    if (copy && !copy->CopyFrom(*curve, true)) {
        copy->Destroy();
        return nullptr;
    }
    return copy;
}

/// Over [start, stop] each channel of the layer holds the node's neutral value.
void Neutralise(KFCurveNode& node, KFCurveNode& layer, KTime start, KTime stop)
{
    const int channels = ChannelCount(layer);
    std::vector<double> neutral(static_cast<size_t>(std::max({channels, ChannelCount(node), 4}) + 4), 0.0);
    // The neutral values are the node's, not the layer's, because the node's layer type decides
    // how layers are blended.
    node.GetZeroValues(neutral.data());
    for (int c = 0; c < channels; ++c) {
        KFCurve* curve = ChannelCurve(layer, c);
        if (!curve)
            continue;
        // A curve without keys that only carries the neutral value replaces the range. It is
        // destroyed right after, once Replace is done with it.
        KFCurve* flat = KFCurveCreate();
        if (!flat)
            continue;
        flat->SetValue(static_cast<float>(neutral[c]));
        flat->CandidateSet(start, neutral[c]);
        curve->Replace(flat, start, stop, true, true);
        flat->Destroy();
    }
}

} // namespace

// By default smart plotting is off. The two subdivisions make Refine test just the middle of a
// span, and the sampling precision of 1/120 s also serves as the tangent offset.
KSmartPlotOptions::KSmartPlotOptions()
    : mSmartPlot(false), mBreakTangents(true), mTangentThreshold(1.0), mSamplingPrecision(kStepOffset),
      mIncreaseFidelity(true), mFidelityThreshold(0.25), mBreakTangentsWhileAddingKeys(true), mSubdivisions(2),
      mReservedFlag(true), mKeepDenseResult(false)
{
}

// The default range is practically unlimited. The period is four times kStepOffset, which makes
// 1/30 s.
KMergeLayerOptions::KMergeLayerOptions()
    : mStart(-std::numeric_limits<int64_t>::max()), mStop(std::numeric_limits<int64_t>::max()),
      mPeriod(1539538600)
{
}

// Works in two stages: the result is built in temporary nodes while the layers are untouched, then
// the flags decide what happens to the layers and where copies of the result go. The temporaries
// are freed on return, so each receiver gets its own copy or has the keys merged in.
void KFCurve_PlotInLayers(KFCurveNode* node, KArrayTemplate<int>* layerIds, int destinationLayerId,
                          unsigned int flags, KTime start, KTime stop, KTime period, KFCurveNode* output,
                          KFCurveNode* resultSource, bool useTimeWarp, KSmartPlotOptions* options)
{
    if (!node)
        return;
    const bool smart = options && options->mSmartPlot;
    Plot plot(*node, layerIds, destinationLayerId, resultSource, useTimeWarp);

    OwnedNode dense;
    OwnedNode sparse;
    KFCurveNode* result = nullptr;
    // When all keys are constant, sampling is not needed and the keys are merged directly. That
    // merge blends the whole chain, so it is no option for a selection of layers. The layers' keys
    // are checked only if there is no result source.
    if (smart && !layerIds &&
        KFCURVE_IsAllSameInterpolation(node, KFCURVE_INTERPOLATION_CONSTANT, resultSource == nullptr)) {
        dense.reset(node->CloneTemplate(true, false, true, -1));
        if (!dense)
            return;
        KFCURVE_ConstantCurveMerge(dense.get(), node, start, stop);
        result = dense.get();
    } else {
        dense.reset(node->CloneTemplate(true, false, true, -1));
        if (!dense)
            return;
        if (smart) {
            sparse.reset(node->CloneTemplate(true, false, true, -1));
            if (!sparse)
                return;
        }
        Sample(*node, plot, start, stop, period, *dense, sparse.get(), smart ? options->mSamplingPrecision : KTime(0));
        if (smart) {
            // Tangents come first, since the fidelity pass measures the sparse curve's shape and
            // would otherwise add keys where broken tangents suffice.
            if (options->mBreakTangents)
                KFCURVE_BreakTangents(sparse.get(), dense.get(), options->mSamplingPrecision, options->mTangentThreshold);
            if (options->mIncreaseFidelity)
                KFCURVE_IncreaseFidelity(sparse.get(), dense.get(), options->mFidelityThreshold, options->mSubdivisions,
                                         options->mBreakTangentsWhileAddingKeys, options->mSamplingPrecision,
                                         options->mTangentThreshold, false, nullptr, nullptr);
        }
        // Even if the sparse node is the result, the dense one was needed as its reference up to
        // here.
        result = smart && !options->mKeepDenseResult ? sparse.get() : dense.get();
    }

    const int channels = ChannelCount(*result);
    // A destination that is about to receive the result is not neutralised first.
    const bool keepDestination = (flags & (KFCURVE_PLOT_WRITE_TO_LAYER | KFCURVE_PLOT_REPLACE_LAYER_CURVES)) != 0;
    if (flags & KFCURVE_PLOT_NEUTRALISE_LAYERS) {
        for (KFCurveNode* layer : plot.Layers()) {
            if (!(keepDestination && layer->GetLayerID() == destinationLayerId))
                Neutralise(*node, *layer, start, stop);
        }
    }
    if (flags & KFCURVE_PLOT_REMOVE_LAYERS) {
        // Here only KFCURVE_PLOT_WRITE_TO_LAYER spares the destination; the replace flag does not.
        const bool keep = (flags & KFCURVE_PLOT_WRITE_TO_LAYER) != 0;
        for (KFCurveNode* layer : plot.Layers()) {
            if (keep && layer->GetLayerID() == destinationLayerId)
                continue;
            // The node itself is the head of the chain and belongs to the caller, so it stays and
            // only loses its keys.
            if (layer == node) {
                for (int c = 0; c < ChannelCount(*node); ++c) {
                    if (KFCurve* curve = ChannelCurve(*node, c))
                        curve->KeyClear();
                }
            } else {
                node->RemoveLayer(layer->GetLayerID(), true);
            }
        }
    }
    if (output) {
        for (int c = 0; c < std::min(channels, ChannelCount(*output)); ++c) {
            KFCurveNode* target = output->GetCount() > 0 ? output->Get(c) : output;
            if (KFCurve* copy = CopyOf(ChannelCurve(*result, c)))
                target->FCurveReplace(copy);
        }
    }
    // Looked up after the removal, because the destination may be gone by now; both steps below
    // then do nothing.
    KFCurveNode* destination = node->LayerGet(destinationLayerId);
    if (destination && (flags & KFCURVE_PLOT_WRITE_TO_LAYER)) {
        // A temporary node shaped like the destination carries copies of the result, so that
        // Replace can change just the range from start to stop and leave keys outside it.
        OwnedNode holder(destination->CloneTemplate(true, false, false, -1));
        if (holder) {
            for (int c = 0; c < std::min(channels, ChannelCount(*destination)); ++c) {
                KFCurveNode* target = holder->GetCount() > 0 ? holder->Get(c) : holder.get();
                if (target)
                    target->FCurveSet(CopyOf(ChannelCurve(*result, c)), true);
            }
            destination->Replace(holder.get(), start, stop, true, false, KTime(0));
        }
    }
    // In contrast to the step above, whole curves are exchanged, whatever the range. Channels
    // without a curve are passed over, and colour and WasData are carried over from the old curve.
    if (destination && (flags & KFCURVE_PLOT_REPLACE_LAYER_CURVES)) {
        for (int c = 0; c < std::min(channels, ChannelCount(*destination)); ++c) {
            KFCurveNode* target = destination->GetCount() > 0 ? destination->Get(c) : destination;
            KFCurve* old = target ? target->FCurveGet() : nullptr;
            KFCurve* copy = old ? CopyOf(ChannelCurve(*result, c)) : nullptr;
            if (!copy)
                continue;
            copy->SetColor(old->GetColor());
            copy->SetWasData(old->GetWasData());
            target->FCurveReplace(copy);
        }
    }
}

// Steps through the key times of all layers and writes constant keys with the blended value to
// target. Where one key cannot describe the step, a second one follows 1/120 s later. Layers are
// blended by the layer type of source.
void KFCURVE_ConstantCurveMerge(KFCurveNode* target, KFCurveNode* source, KTime start, KTime stop)
{
    if (!target || !source)
        return;
    Blend blend(*source);
    Values values(blend.Room());
    std::vector<double> at(static_cast<size_t>(blend.Room()), 0.0);
    std::vector<double> after(static_cast<size_t>(blend.Room()), 0.0);
    const bool ownCurve = source->GetCount() == 0 && source->FCurveGet();
    const int channels = ownCurve ? 1 : std::min(target->GetCount(), blend.Width());
    const std::vector<KFCurveNode*> chain = ChainOf(source);

    // One unit before start, so that a key exactly at start is still found.
    KTime visited = Later(start, KTime(-1));
    KTime o = source->GetNextKeyTime(visited, nullptr, true);
    // Ends when no key later than visited is left or the next one lies after stop.
    while (visited < o && !(stop < o)) {
        bool allKeyed = true;
        bool someNext = false;
        bool someStandard = false;
        for (int c = 0; c < ChannelCount(*source); ++c) {
            for (KFCurveNode* layer : chain) {
                KFCurve* curve = ChannelCurve(*layer, c);
                if (!curve)
                    continue;
                const int key = KeyExactlyAt(*curve, o);
                if (key < 0)
                    allKeyed = false;
                else if (curve->KeyGetConstantMode(key) & KFCURVE_CONSTANT_NEXT)
                    someNext = true;
                else
                    someStandard = true;
            }
        }
        // One key in "next" mode is enough if each curve of each layer has a key here and all of
        // them are in that mode. If all keys found are standard, one standard key does, even when
        // some curves have none. Any other case, such as a standard key on one layer and a "next"
        // key on another, needs the extra key, since the blend changes just after the key time.
        const bool next = !someStandard && someNext && allKeyed;
        const bool extra = !(someStandard && !someNext) && !next;
        const KTime later = Later(o, kStepOffset);
        BlendAll(*source, o, blend, values, at.data());
        if (extra)
            BlendAll(*source, later, blend, values, after.data());
        for (int c = 0; c < channels; ++c) {
            KFCurve* curve = ownCurve ? target->FCurveGet() : ChannelCurve(*target, c);
            if (!curve)
                continue;
            KFCurveKey key;
            key.Set(o, static_cast<float>(at[c]), KFCURVE_INTERPOLATION_CONSTANT,
                    next ? KFCURVE_CONSTANT_NEXT : KFCURVE_CONSTANT_STANDARD);
            curve->KeyAdd(o, key);
            if (extra) {
                key.Set(later, static_cast<float>(after[c]), KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_STANDARD);
                curve->KeyAdd(later, key);
            }
        }
        // The search resumes 1/120 s later even without the extra key, so source keys within that
        // span get no step of their own.
        visited = later;
        o = source->GetNextKeyTime(visited, nullptr, true);
    }
}

// otherSparse and otherDense are paired by index and surplus entries are ignored. With
// otherChannels they are superseded by lists of sibling curves for each channel of the node.
void KFCURVE_IncreaseFidelity(KFCurveNode* sparse, KFCurveNode* dense, double threshold, int subdivisions,
                              bool breakTangents, KTime tangentTimeOffset, double tangentThreshold,
                              bool otherChannels, KArrayTemplate<KFCurve*>* otherSparse,
                              KArrayTemplate<KFCurve*>* otherDense)
{
    if (!sparse || !dense)
        return;
    const Fidelity fidelity{threshold,        subdivisions, breakTangents, tangentTimeOffset,
                            tangentThreshold, otherSparse,  otherDense};
    IncreaseFidelity(*sparse, *dense, fidelity, otherChannels);
}

void KFCURVE_BreakTangents(KFCurveNode* node, KFCurveNode* reference, KTime timeOffset, double threshold)
{
    // A zero offset would divide by zero in the slopes, so nothing is done for it or for a
    // negative one.
    if (!node || !reference || timeOffset.Get() <= 0)
        return;
    BreakTangents(*node, *reference, timeOffset, threshold);
}

// Compares the directions from point to the two other points and writes the Euler angles, in
// degrees, of the turn from the first to the second. Directions that agree within 0.001 per
// component give zero angles.
bool AxisAlignmentInEulerAngle(double* point, double* firstPoint, double* secondPoint, double* angles)
{
    double a[3];
    double b[3];
    KgeTVectorSub(a, firstPoint, point);
    KgeTVectorSub(b, secondPoint, point);
    for (double* direction : {a, b}) {
        const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                        direction[2] * direction[2]);
        // A point that coincides with point keeps a zero direction instead of being divided by 0.
        // If only one direction is zero, the cross product is zero and w is 1, so the angles come
        // out as 0.
        if (length > 0.0)
            KgeTVectorScale(direction, direction, 1.0 / length);
    }
    // A sign of -1 tests for equal directions, 1 for opposite ones.
    const auto within = [](const double* v, const double* w, double sign) {
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(v[i] + sign * w[i]) > 0.001)
                return false;
        }
        return true;
    };
    if (within(a, b, -1.0)) {
        KgeTVectorSet(angles, 0.0, 0.0, 0.0);
        return true;
    }
    if (within(a, b, 1.0)) {
        KgeTVectorSet(angles, 180.0, 0.0, 0.0);
        return true;
    }
    // The shortest rotation from a to b: axis a x b, half angle folded into w = 1 + a.b.
    double q[4];
    // For a along X and b along Y the cross product is 0, 0, 1 and w is 1; normalised, that is a
    // quarter turn about Z.
    KgeTVectorCross(q, a, b);
    q[3] = 1.0 + a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    KgeQuaternionNormalize(q, q);
    double m[16];
    KgeMatrixIdentity(m);
    KgeQuaternionToRMatrix(m, q);
    KgeRMatrixToEulerXYZ(angles, m);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Filters run after reading.

void KFCURVE_ApplyRotationFilter(KFCurveNode* node, KTime start, KTime stop)
{
    if (!node)
        return;
    // The range must be set before Apply, which then works on the node's curves between start and
    // stop.
    const auto run = [&](KFCurveFilter& filter) {
        filter.SetStartTime(start);
        filter.SetStopTime(stop);
        filter.Apply(*node, true);
    };
    // The library-wide setting picks the filter: 1 for the gimble killer, 2 for the unroll filter.
    // Other values leave the node unchanged.
    switch (KFCURVE_GetRotationFilterToApply()) {
    case 1: {
        KFCurveFilterGimbleKiller filter;
        run(filter);
        break;
    }
    case 2: {
        KFCurveFilterUnroll filter;
        run(filter);
        break;
    }
    default:
        break;
    }
}

void KFCURVE_ApplyConstantKeyReducer(KFCurveNode* node, KTime start, KTime stop)
{
    if (!node)
        return;
    KFCurveFilterConstantKeyReducer reducer;
    reducer.SetStartTime(start);
    reducer.SetStopTime(stop);
    // These settings are global too and are read on each call, so a change takes effect from the
    // next call on. Translation, rotation and scaling have thresholds of their own, next to a
    // default one.
    reducer.SetKeepOneKey(KFCURVE_GetConstantKeyReducerKeepOneKey());
    reducer.SetTranslationThreshold(KFCURVE_GetUseConstantKeyReducerTranslationThreshold());
    reducer.SetRotationThreshold(KFCURVE_GetUseConstantKeyReducerRotationThreshold());
    reducer.SetScalingThreshold(KFCURVE_GetUseConstantKeyReducerScalingThreshold());
    reducer.SetDefaultThreshold(KFCURVE_GetUseConstantKeyReducerDefaultThreshold());
    reducer.Apply(*node, true);
}

} // namespace zelsdk_2012_0
