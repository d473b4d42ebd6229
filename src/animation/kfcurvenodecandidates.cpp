/*
 * Holds values that are wanted on a node but not keyed yet. CandidateSet stores the wanted total
 * on the base layer; the Compute methods then solve for what one layer must hold so that the
 * layers together give that total. CandidateSetSpecificLayer puts the result into that layer's
 * curves, and CandidateKey runs the whole chain, ending with keys and a cleared state. Two method
 * numbers on each node tell the readers whether the stored total or the curves' own candidates
 * count. The state class takes a deep snapshot of all this, so that an edit can be undone.
 */
#include "animation/kfcurvenode.h"

#include "animation/kfcurvenodevalues.h"
#include "core/kzelmemoryallocator.h"
#include "math/kamrotationorder.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"

#include <algorithm>
#include <new>

namespace zelsdk_2012_0 {

using kfcurvenode_detail::Values;

// ---------------------------------------------------------------------------------------------
// Saved states.

KFCurveNodeCandidateState::KFCurveNodeCandidateState() : mCandidateTotalValue(4, 0.0) {}

KFCurveNodeCandidateState::~KFCurveNodeCandidateState() = default;

// The members start out default-constructed and the assignment fills them, so the deep copy is
// written in one place only.
KFCurveNodeCandidateState::KFCurveNodeCandidateState(const KFCurveNodeCandidateState& other)
{
    *this = other;
}

// Copies the whole tree below the state: MakeCopy comes back here for each child and for the next
// layer.
KFCurveNodeCandidateState& KFCurveNodeCandidateState::operator=(const KFCurveNodeCandidateState& other)
{
    if (this == &other)
        return *this;
    mSpecificMethod = other.mSpecificMethod;
    mTotalMethod = other.mTotalMethod;
    mCandidateTotalValue = other.mCandidateTotalValue;
    mCandidateTotalTime = other.mCandidateTotalTime;
    mFCurveCandidateValue = other.mFCurveCandidateValue;
    mFCurveValue = other.mFCurveValue;
    mCandidateSpecificTime = other.mCandidateSpecificTime;
    mLayerID = other.mLayerID;
    // Copies own their sub-states, so that each is released exactly once.
    std::vector<Owned> children;
    // A null child is copied as null, not skipped, so that position i still stands for channel i.
    for (const Owned& child : other.mChildStates)
        children.push_back(MakeCopy(child.get()));
    // Both copies are complete before either member is replaced. This matters when other is one of
    // this state's own sub-states, because the two moves below may destroy it.
    Owned next = MakeCopy(other.mNextLayerState.get());
    mChildStates = std::move(children);
    mNextLayerState = std::move(next);
    return *this;
}

void KFCurveNodeCandidateState::Release::operator()(KFCurveNodeCandidateState* state) const
{
    // The memory comes from ZelSdkMalloc with the object built in place, so the destructor has to
    // be called by hand before the block goes back. It also releases the sub-states.
    state->~KFCurveNodeCandidateState();
    ZelSdkFree(state);
}

// Gives an empty pointer when the allocation fails. The callers here test for that and leave the
// entry null.
KFCurveNodeCandidateState::Owned KFCurveNodeCandidateState::Make()
{
    void* memory = ZelSdkMalloc(sizeof(KFCurveNodeCandidateState));
    return Owned(memory ? new (memory) KFCurveNodeCandidateState() : nullptr);
}

KFCurveNodeCandidateState::Owned KFCurveNodeCandidateState::MakeCopy(const KFCurveNodeCandidateState* state)
{
    if (!state)
        return Owned();
    Owned copy = Make();
    if (copy)
        *copy = *state;
    return copy;
}

// GetCandidateState appends its children, so a state that is filled a second time has to be
// emptied of the old ones first.
void KFCurveNodeCandidateState::DropSubStates()
{
    mChildStates.clear();
    mNextLayerState.reset();
}

// Null stands both for an index out of range and for a child whose allocation failed;
// SetCandidateState skips either.
const KFCurveNodeCandidateState* KFCurveNodeCandidateState::GetChildState(int index) const
{
    return index >= 0 && index < static_cast<int>(mChildStates.size()) ? mChildStates[index].get() : nullptr;
}

void KFCurveNodeCandidateState::Dump(int depth) const
{
    if (mNextLayerState)
        mNextLayerState->Dump(depth + 1);
    for (const Owned& child : mChildStates)
        if (child)
            child->Dump(depth + 1);
}

// ---------------------------------------------------------------------------------------------
// Stored totals.

void KFCurveNode::EnsureTotalCapacity(int count)
{
    // Only grows, and keeps the values already stored. The store can therefore be wider than the
    // channel count.
    if (count > GetCandidateTotalValueSize())
        mCandidateTotalValue.resize(count, 0.0);
}

// The size of the store decides how many values are read, not the channel count, so the caller's
// array must be at least that long.
void KFCurveNode::SetCandidateTotalValue(const double* values)
{
    std::copy_n(values, mCandidateTotalValue.size(), mCandidateTotalValue.begin());
}

void KFCurveNode::CandidateGetTotalCandidate(double* values, KTime& time) const
{
    std::copy(mCandidateTotalValue.begin(), mCandidateTotalValue.end(), values);
    time = mCandidateTotalTime;
}

// Returns the position after the last value written. An unmoved pointer tells the caller that no
// total is pending.
double* KFCurveNode::CandidateGet(double* values, int) const
{
    if (mCandidateTotalMethod != 2)
        return values;
    if (mFCurve)
        *values++ = mCandidateTotalValue[0];
    // The total of a quaternion node is kept as three Euler angles, although the node has
    // quaternion channels.
    const int n = mLayerType == eLayerTypeQuat ? 3 : GetCount();
    for (int i = 0; i < n; ++i)
        *values++ = i < GetCandidateTotalValueSize() ? mCandidateTotalValue[i] : 0.0;
    return values;
}

// Reads the candidates held by the curves themselves, depth first, one value per curve. The time
// is that of the last curve visited, and stays untouched when there is no curve.
double* KFCurveNode::CandidateGetWithTime(double* values, KTime& time) const
{
    if (mFCurve) {
        *values++ = mFCurve->CandidateGet();
        time = mFCurve->CandidateGetTime();
    }
    for (int i = 0; i < GetCount(); ++i)
        values = Get(i)->CandidateGetWithTime(values, time);
    return values;
}

bool KFCurveNode::CandidateClear(int layerId, bool clearLaterLayers)
{
    const int id = GetCorrectLayerID(layerId);
    if (id != mLayerID) {
        // Layers are chained by ascending id, so the search ends as soon as the next id is larger.
        // A layer that does not exist is no error, and the result is still true.
        if (mNextLayer && mNextLayer->mLayerID <= id)
            mNextLayer->CandidateClear(id, clearLaterLayers);
        return true;
    }
    if (mFCurve)
        mFCurve->CandidateClear();
    // The stored values are not wiped. The infinite time and method 1 are what mark the total as
    // absent.
    mCandidateTotalTime = kTimeInfinite;
    mCandidateSpecificMethod = 1;
    mCandidateTotalMethod = 1;
    for (int i = 0; i < GetCount(); ++i)
        Get(i)->CandidateClear(id, clearLaterLayers);
    if (clearLaterLayers && mNextLayer) {
        // Clears the layers behind the next one, then the next one itself. The false keeps each of
        // these calls from starting the same walk again.
        mNextLayer->CandidateClearSubLayers();
        mNextLayer->CandidateClear(mNextLayer->mLayerID, false);
    }
    return true;
}

// Clears the layers behind this node, the last one first, and leaves this node alone.
void KFCurveNode::CandidateClearSubLayers()
{
    if (!mNextLayer)
        return;
    mNextLayer->CandidateClearSubLayers();
    mNextLayer->CandidateClear(mNextLayer->mLayerID, false);
}

// ---------------------------------------------------------------------------------------------
// What a layer must take.

void KFCurveNode::ComputeCandidateForLayer(double* values, const double* total, KTime time, int layerId, int* hint)
{
    // Solves the layer blend backwards: given the total and what the other layers contribute at
    // this time, it finds the value that the layer has to hold.
    const int count = GetCount();
    Values accumulator(ValueCapacity());
    GetZeroValues(accumulator.Data());
    switch (mLayerType) {
    case eLayerTypeNone:
    case eLayerTypeAdd:
        // With a total of 10 and a sum of 4 from the other layers, the layer must add 6.
        EvaluateCurvesExceptLayerRecursiveAdd(accumulator.Data(), time, layerId, hint);
        if (mFCurve)
            values[0] = total[0] - accumulator[0];
        for (int i = count - 1; i >= 0; --i)
            values[i] = total[i] - accumulator[i];
        break;
    case eLayerTypeMult: {
        // With a total of 12 and a product of 4 from the other layers, the layer must hold 3.
        EvaluateCurvesExceptLayerRecursiveMult(accumulator.Data(), time, layerId, hint);
        // Over a zero product no layer value gives the total: the layer stays neutral.
        auto divide = [](double t, double a) { return a == 0.0 ? 1.0 : t / a; };
        if (mFCurve)
            values[0] = divide(total[0], accumulator[0]);
        for (int i = count - 1; i >= 0; --i)
            values[i] = divide(total[i], accumulator[i]);
        break;
    }
    case eLayerTypeEulerXYZ: {
        // Rotations do not commute, so the layers in front of and behind this one are gathered
        // separately and taken off on their own sides.
        const KAMRotationOrder order(mRotationOrder);
        KgeRMatrix wanted, after, before, m;
        order.V2M(wanted, KgeRVector(total));
        EvaluateCurvesAfterLayerRecursiveEulerXYZ(after, time, layerId, hint);
        EvaluateCurvesBeforeLayerRecursiveEulerXYZ(before, time, layerId, hint);
        // The layer's rotation is transpose(after) x wanted x transpose(before).
        KgeRMatrixTranspose(after, after);
        KgeRMatrixTranspose(before, before);
        // To match the product above, the last argument is the left-hand factor: this line gives
        // transpose(after) x wanted, and the next one puts transpose(before) on its right.
        KgeRMatrixMult(m, wanted, after);
        KgeRMatrixMult(m, before, m);
        KgeRVector angles;
        // This is only one of many triples for the same rotation. CandidateKey later picks the one
        // that suits the curves.
        order.M2V(angles, m);
        std::copy_n(static_cast<double*>(angles), 3, values);
        break;
    }
    case eLayerTypeQuat: {
        // A channel without a curve keeps its identity component, 0 for the first three and 1 for
        // the last.
        double t[4], channels[4] = {0.0, 0.0, 0.0, 1.0};
        KgeQuaternionCopy(t, total);
        for (int i = 0; i < 4 && i < count; ++i)
            if (KFCurve* curve = Get(i)->mFCurve)
                channels[i] = curve->Evaluate(time);
        // A quaternion and its negative are the same rotation. Taking the sign on the side of the
        // current channels avoids a needless swing: (0, 0, 0, -1) against (0, 0, 0, 1) has a dot
        // product of -1 and is negated.
        if (KgeQuaternionDot(t, channels) < 0.0)
            KgeQuaternionScale(t, t, -1.0);
        KgeQuaternion before, after;
        EvaluateCurvesBeforeLayerRecursiveQuat(before, time, layerId, hint);
        EvaluateCurvesAfterLayerRecursiveQuat(after, time, layerId, hint);
        // For a unit quaternion the conjugate is the inverse, so the two products take off the
        // layers on either side and leave this layer's share.
        KgeQuaternionConjugate(before, before);
        KgeQuaternionConjugate(after, after);
        KgeQuaternionMult(t, before, t);
        KgeQuaternionMult(values, t, after);
        break;
    }
    default:
        // The other layer types do not blend, so the layer takes the total as it is.
        if (mFCurve)
            values[0] = total[0];
        std::copy_n(total, count, values);
        break;
    }
}

void KFCurveNode::ComputeCandidateFromTotal(double* values, const double* total, KTime time, int layerId, int* hint)
{
    if (mLayerType != eLayerTypeQuat) {
        ComputeCandidateForLayer(values, total, time, layerId, hint);
        return;
    }
    // A quaternion node's total is the Euler angles it evaluates to; its layers hold quaternions.
    KgeRMatrix m;
    KgeEulerXYZToRMatrix(m, total);
    // Three angles come in and four components go out, so the caller's array needs room for four.
    double q[4];
    KgeRMatrixToQuaternion(q, m);
    ComputeCandidateForLayer(values, q, time, layerId, hint);
}

// ---------------------------------------------------------------------------------------------
// Setting candidates.

std::vector<bool> KFCurveNode::UnkeyedChannels() const
{
    // There is at least one entry, so that a node with only its own curve has a place for it.
    std::vector<bool> unkeyed(std::max(1, GetCount()), false);
    // A channel below a parent is left to the parent to judge. Only a node without a parent
    // reports its own curve.
    if (!mParent && mFCurve && KeyGetCount(true) == 0)
        unkeyed[0] = true;
    // The count covers the later layers too, so a key on any of them is enough for the channel to
    // count as keyed.
    for (int i = 0; i < GetCount(); ++i)
        if (KeyGetCountOnChild(i) == 0)
            unkeyed[i] = true;
    return unkeyed;
}

// Returns the position after the values it used, which lets a parent hand one flat array from
// child to child.
const double* KFCurveNode::CandidateSet(KTime time, const double* values, int layerId, int)
{
    const int id = GetCorrectLayerID(layerId);
    // Totals live on the base layer only. Elsewhere nothing is stored and the position does not
    // move.
    if (mLayerID != 0)
        return values;
    time = Warped(time, true);

    // Channels without any key take the value at once, as their layer's default.
    const std::vector<bool> unkeyed = UnkeyedChannels();
    if (std::find(unkeyed.begin(), unkeyed.end(), true) != unkeyed.end()) {
        Values v(ValueCapacity());
        int hint = 0;
        ComputeCandidateFromTotal(v.Data(), values, time, id, &hint);
        KFCurveNode* layer = LayerFrom(id);
        // The default value needs a curve to live in, so a missing layer is created. It is looked
        // up again afterwards, as the creation may have given nothing.
        if (!layer) {
            CreateLayerAt(id);
            layer = LayerFrom(id);
        }
        if (layer) {
            // No test of unkeyed is needed here: without channels the list has one entry, and that
            // entry being set is what led into this block.
            if (mFCurve && layer->mFCurve) {
                layer->mFCurve->SetValue(static_cast<float>(v[0]));
                layer->mFCurve->CandidateClear();
            }
            // The layer may have fewer channels than the base node, and the value buffer has its
            // own size, so the loop stops at the shortest of the three.
            for (int i = 0; i < GetCount() && i < layer->GetCount() && i < v.Size(); ++i) {
                KFCurve* curve = layer->Get(i)->mFCurve;
                if (unkeyed[i] && curve) {
                    curve->SetValue(static_cast<float>(v[i]));
                    curve->CandidateClear();
                }
            }
        }
    }

    // Total method 2 says that the stored total is valid; specific method 2 says that the layer's
    // share has yet to be worked out from it.
    mCandidateSpecificMethod = 2;
    mCandidateTotalMethod = 2;
    mCandidateTotalTime = time;
    EnsureTotalCapacity(GetCount());
    if (mFCurve)
        mCandidateTotalValue[0] = *values++;
    if (mLayerType == eLayerTypeQuat) {
        // The angles are stored just as given, not rebuilt from the quaternion, so CandidateGet
        // returns the same numbers.
        std::copy_n(values, 3, mCandidateTotalValue.begin());
        KgeRMatrix m;
        KgeEulerXYZToRMatrix(m, values);
        // Each channel reads its component from here; the room past the four covers wider
        // channels.
        Values q(ValueCapacity());
        KgeRMatrixToQuaternion(q.Data(), m);
        for (int i = 0; i < GetCount() && i < q.Size(); ++i)
            Get(i)->CandidateSet(time, q.Data() + i, 0, i);
        // Three angles were used up, however many channels the node has.
        return values + 3;
    }
    for (int i = 0; i < GetCount(); ++i) {
        // Looks at the child's first value before the child takes it. With three plain curves and
        // the values 1, 2, 3, the store becomes 1, 2, 3 and the returned position is three further
        // on.
        mCandidateTotalValue[i] = *values;
        values = Get(i)->CandidateSet(time, values, 0, i);
    }
    return values;
}

const double* KFCurveNode::CandidateSetSpecificLayer(KTime time, const double* values, int layerId)
{
    const int id = GetCorrectLayerID(layerId);
    time = Warped(time, true);
    // Set before the id is compared, so each layer passed on the way to the wanted one drops its
    // pending total as well.
    mCandidateSpecificMethod = 1;
    mCandidateTotalMethod = 1;
    if (id == mLayerID) {
        if (mFCurve) {
            mFCurve->CandidateSet(time, *values);
            // A curve without keys also takes the value as its default.
            if (mFCurve->KeyGetCount() == 0)
                mFCurve->SetValue(static_cast<float>(*values));
            ++values;
        }
        for (int i = 0; i < GetCount(); ++i)
            values = Get(i)->CandidateSetSpecificLayer(time, values, id);
        return values;
    }
    // The chain would skip past the wanted id, so a new layer goes in between. With layers 0 and 3
    // present, id 2 gives 0, 2, 3.
    if (mNextLayer && mNextLayer->mLayerID > id) {
        KFCurveNode* following = mNextLayer;
        KFCurveNode* layer = LayerCreate(id, false);
        if (!layer)
            return values;
        // The later layers are hung behind the new one by hand, from the pointer fetched before
        // the creation.
        layer->mNextLayer = following;
        mObjectLayer->CallbackAddEvent(KFCURVENODEEVENT_LAYERS);
        return layer->CandidateSetSpecificLayer(time, values, id);
    }
    if (mNextLayer)
        return mNextLayer->CandidateSetSpecificLayer(time, values, id);
    // The end of the chain lies below the wanted id, so the new layer becomes the last one.
    KFCurveNode* layer = LayerCreate(id, true);
    if (!layer)
        return values;
    const double* end = layer->CandidateSetSpecificLayer(time, values, id);
    mObjectLayer->CallbackAddEvent(KFCURVENODEEVENT_LAYERS);
    return end;
}

void KFCurveNode::FromTotalCandidateToSpecificCandidate(int layerId)
{
    // Works only on the base layer, and only while a total is pending that has not been converted
    // yet. A second call finds method 3 and does nothing.
    if (mLayerID != 0 || mCandidateTotalMethod != 2 || mCandidateSpecificMethod != 2)
        return;
    Values v(ValueCapacity());
    int hint = 0;
    // For a quaternion node this already gives the layer's quaternion.
    ComputeCandidateFromTotal(v.Data(), mCandidateTotalValue.data(), mCandidateTotalTime, layerId, &hint);
    CandidateSetSpecificLayer(mCandidateTotalTime, v.Data(), layerId);
    // The call above has reset both methods to 1, so they are set again. The 3 stops another
    // conversion, yet still has the bit that CandidateKey tests with & 2, which marks the value as
    // coming from the total.
    mCandidateSpecificMethod = 3;
    mCandidateTotalMethod = 2;
}

double* KFCurveNode::CandidateGetSpecificLayer(double* values, KTime& time, int layerId)
{
    for (KFCurveNode* node = this; node; node = node->mNextLayer) {
        const int id = node->GetCorrectLayerID(layerId);
        if (node->mCandidateSpecificMethod == 2) {
            // Converting the total first puts the values into the layer's own curves, where the
            // read below picks them up.
            if (id == node->mLayerID) {
                node->FromTotalCandidateToSpecificCandidate(id);
            } else if (!node->mNextLayer) {
                // The layer does not exist and reading must not create it, so this only computes
                // what it would have to hold.
                time = node->mCandidateTotalTime;
                node->ComputeCandidateFromTotal(values, node->mCandidateTotalValue.data(), node->mCandidateTotalTime,
                                                id, nullptr);
                return values;
            }
        }
        if (id == node->mLayerID)
            return node->CandidateGetWithTime(values, time);
        // No such layer and no total to derive it from: the caller gets neutral values, and null
        // instead of a position.
        if (!node->mNextLayer || node->mNextLayer->mLayerID > id) {
            node->GetZeroValues(values);
            return nullptr;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Keying candidates.

bool KFCurveNode::CandidateKey(int* lastIndex, int layerId, bool* channelMask, bool keyNeutralValue, int interpolation,
                               int tangentMode, int continuity, bool tangentOverride, KTime time,
                               double keyIndexTolerance)
{
    const int capacity = ValueCapacity();
    Values neutral(capacity);
    GetZeroValues(neutral.Data());
    const int id = GetCorrectLayerID(layerId);

    // The wanted total and its time.
    Values total(capacity);
    KTime totalTime = kTimeInfinite;
    if (mCandidateTotalMethod == 2) {
        totalTime = mCandidateTotalTime;
        // A quaternion node's total is its Euler angles, whatever its channels' candidates hold.
        const bool fromCurves = mCandidateSpecificMethod == 1 && mLayerType != eLayerTypeQuat;
        if (mFCurve)
            total[0] = fromCurves ? mFCurve->CandidateGet() : mCandidateTotalValue[0];
        const int n = mLayerType == eLayerTypeQuat ? 3 : GetCount();
        for (int i = 0; i < n; ++i) {
            KFCurve* curve = Get(i) ? Get(i)->mFCurve : nullptr;
            const double stored = i < GetCandidateTotalValueSize() ? mCandidateTotalValue[i] : 0.0;
            total[i] = fromCurves && curve ? curve->CandidateGet() : stored;
        }
    } else {
        int hint = 0;
        GeneralEvaluate(total.Data(), time, &hint, true);
    }
    bool evaluateAgain = false;
    // An infinite time means that none was given. The caller's time wins, and the total's time
    // stands in for it. With neither, totalTime stays infinite, which stops the keying of a value
    // below.
    if (time == kTimeInfinite) {
        time = totalTime;
    } else if (totalTime == kTimeInfinite) {
        totalTime = time;
        evaluateAgain = true;
    }
    time = mObjectLayer->Warped(time, true);
    // No total was pending, so the wanted value is what the node evaluates to at the time now
    // settled.
    if (evaluateAgain)
        GeneralEvaluate(total.Data(), totalTime, lastIndex, true);

    KFCurveNode* layer = LayerFrom(id);
    const KAMRotationOrder order(mRotationOrder);
    // An Euler layer keys the triple equal to the wanted one that is nearest its own angles.
    auto nearestToLayer = [&](double* angles) {
        // Uses layer without a test, so it may be called only when the layer exists. Wanted angles
        // of (350, 0, 0) near current ones of (-5, 0, 0) become (-10, 0, 0), which avoids a jump
        // of a full turn.
        Values current(capacity);
        layer->EvaluateSpecificLayer(current.Data(), time, id, lastIndex);
        KgeRVector nearest;
        order.V2VRef(nearest, KgeRVector(angles), KgeRVector(current.Data()));
        std::copy_n(static_cast<double*>(nearest), 3, angles);
    };
    const bool euler = mLayerType == eLayerTypeEulerXYZ;
    bool key = false;
    if (!keyNeutralValue) {
        if (totalTime != kTimeInfinite) {
            Values layerValues(capacity);
            ComputeCandidateFromTotal(layerValues.Data(), total.Data(), time, id, lastIndex);
            if (euler) {
                // Methods 2 and 3 share this bit and mean that the value comes from the total.
                // With method 1 the layer's own candidates replace the computed angles instead.
                if (layer && (mCandidateSpecificMethod & 2))
                    nearestToLayer(layerValues.Data());
                else if (layer)
                    layer->CandidateEvaluateSpecificLayer(layerValues.Data(), time, id, lastIndex);
            } else if (mCandidateSpecificMethod == 1) {
                // The value was set on the layer directly, so the one computed from the total is
                // dropped.
                std::fill_n(layerValues.Data(), layerValues.Size(), 0.0);
                CandidateEvaluateSpecificLayer(layerValues.Data(), time, id, lastIndex);
            }
            // The keying step takes its values from the curves' candidates, so they must be in
            // place first. This also creates the layer if it is missing.
            CandidateSetSpecificLayer(time, layerValues.Data(), id);
            key = true;
        }
    } else if (time != kTimeInfinite) {
        if (euler && layer && (mCandidateSpecificMethod & 2))
            nearestToLayer(neutral.Data());
        CandidateSetSpecificLayer(time, neutral.Data(), id);
        key = true;
    }
    if (key)
        CandidateKeySpecificLayer(lastIndex, id, channelMask, interpolation, tangentMode, continuity, tangentOverride,
                                  time, keyIndexTolerance);
    // Runs from the object's base layer through the later ones. Once keyed, no candidate may
    // remain to hide the new keys.
    mObjectLayer->CandidateClear(0, true);
    return true;
}

bool KFCurveNode::CandidateKeySpecificLayer(int* lastIndex, int layerId, bool* channelMask, int interpolation,
                                            int tangentMode, int continuity, bool tangentOverride, KTime time,
                                            double keyIndexTolerance)
{
    return CandidateKeyMasked(lastIndex, layerId, MaskOf(channelMask), interpolation, tangentMode, continuity,
                              tangentOverride, time, keyIndexTolerance);
}

bool KFCurveNode::CandidateKeyMasked(int* lastIndex, int layerId, Mask mask, int interpolation, int tangentMode,
                                     int continuity, bool tangentOverride, KTime time, double keyIndexTolerance)
{
    // Finds the layer by id, then keys its curves. True is returned even when the layer does not
    // exist.
    const int id = GetCorrectLayerID(layerId);
    if (id != mLayerID) {
        if (mNextLayer && mNextLayer->mLayerID <= id)
            mNextLayer->CandidateKeyMasked(lastIndex, id, mask, interpolation, tangentMode, continuity,
                                           tangentOverride, time, keyIndexTolerance);
        return true;
    }
    // A curve looks at entry 0 because its parent has shifted the mask. With entries on, off, on,
    // child 1 is skipped and child 2 sees its own entry as the first.
    if (mFCurve && mask.At(0))
        mFCurve->CandidateKey(lastIndex, interpolation, tangentMode, continuity, tangentOverride, time,
                              keyIndexTolerance);
    for (int i = 0; i < GetCount(); ++i)
        if (mask.At(i))
            Get(i)->CandidateKeyMasked(lastIndex, id, mask.Advance(i), interpolation, tangentMode, continuity,
                                       tangentOverride, time, keyIndexTolerance);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Saving and restoring.

void KFCurveNode::GetCandidateState(KFCurveNodeCandidateState& state) const
{
    state.DropSubStates();
    state.mLayerID = mLayerID;
    state.mSpecificMethod = mCandidateSpecificMethod;
    state.mTotalMethod = mCandidateTotalMethod;
    state.mCandidateTotalValue = mCandidateTotalValue;
    state.mCandidateTotalTime = mCandidateTotalTime;
    // Without a curve these three fields keep what they held. SetCandidateState reads them only
    // for a node that has one.
    if (mFCurve) {
        state.mFCurveCandidateValue = mFCurve->CandidateGet();
        state.mCandidateSpecificTime = mFCurve->CandidateGetTime();
        // The default value is saved too, because setting a candidate overwrites it on a channel
        // without keys.
        state.mFCurveValue = mFCurve->GetValue();
    }
    for (int i = 0; i < GetCount(); ++i) {
        // An entry is added even when the allocation gave null, so that positions keep matching
        // the channels.
        state.mChildStates.push_back(KFCurveNodeCandidateState::Make());
        if (state.mChildStates.back())
            Get(i)->GetCandidateState(*state.mChildStates.back());
    }
    if (mNextLayer) {
        state.mNextLayerState = KFCurveNodeCandidateState::Make();
        if (state.mNextLayerState)
            mNextLayer->GetCandidateState(*state.mNextLayerState);
    }
}

void KFCurveNode::SetCandidateState(const KFCurveNodeCandidateState& state, bool removeUnsavedLayers)
{
    // Layers are pruned once, from the base; the nested calls below pass false.
    if (mLayerID == 0 && removeUnsavedLayers) {
        const KFCurveNodeCandidateState* saved = state.mNextLayerState.get();
        KFCurveNode* previous = this;
        // Both chains ascend by id, so one pass is enough. With live layers 1, 2, 3 and saved
        // layers 1, 3, layer 1 stays, 2 is removed because the saved side has moved on to 3, and 3
        // stays. After a removal previous does not move, and its next link is read again.
        while (KFCurveNode* layer = previous->mNextLayer) {
            while (saved && saved->mLayerID < layer->mLayerID)
                saved = saved->mNextLayerState.get();
            if (!saved || saved->mLayerID != layer->mLayerID)
                RemoveLayer(layer->mLayerID, true);
            else
                previous = layer;
        }
    }
    mCandidateSpecificMethod = state.mSpecificMethod;
    mCandidateTotalMethod = state.mTotalMethod;
    mCandidateTotalValue = state.mCandidateTotalValue;
    mCandidateTotalTime = state.mCandidateTotalTime;
    if (mFCurve) {
        mFCurve->CandidateSet(state.mCandidateSpecificTime, state.mFCurveCandidateValue);
        mFCurve->SetValue(static_cast<float>(state.mFCurveValue));
    }
    for (int i = 0; i < GetCount(); ++i)
        if (const KFCurveNodeCandidateState* child = state.GetChildState(i))
            Get(i)->SetCandidateState(*child, false);
    if (mNextLayer && state.mNextLayerState)
        mNextLayer->SetCandidateState(*state.mNextLayerState, false);
}

} // namespace zelsdk_2012_0
