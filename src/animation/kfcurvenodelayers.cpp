/*
 * Manages the chain of layers that hang off an animation curve node through mNextLayer, and
 * evaluates a node together with that chain. Creating, copying and evaluating all rely on the
 * chain being sorted by ascending layer id, with id 0 as the base. Evaluation writes into a
 * caller's buffer and returns the position after the last value, so each child continues where the
 * one before it stopped. A node computes its own values, lets the next layer compute its total
 * recursively, and then combines the two by layer type. Candidate evaluation also stores the base
 * layer's total for reuse at the same time.
 */
#include "animation/kfcurvenode.h"

#include "animation/kfcurvenodevalues.h"
#include "core/kzelmemoryallocator.h"
#include "math/kamrotationorder.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "object/kdatatype.h"

#include <algorithm>

namespace zelsdk_2012_0 {

using kfcurvenode_detail::Values;

// ---------------------------------------------------------------------------------------------
// Layer type, ids and neutral values.

void KFCurveNode::SetLayerType(int type, KFCurveNode* objectLayer)
{
    if (type == mLayerType)
        return;
    // Changing to quaternion needs a fourth channel, so a node with exactly three children gains W
    // with a curve of its own; going back to Euler deletes child 3 again. Other changes of type
    // leave the children as they are.
    if (type == eLayerTypeQuat && GetCount() == 3) {
        KFCurveNode* w = KFCurveNodeCreate("W", KDataTypeNumber::DataType, eLayerTypeNone, mLayerID);
        if (w) {
            Add(w);
            w->FCurveSet(KFCurveCreate(), true);
            if (objectLayer)
                w->ObjectLayerSet(objectLayer);
        }
    } else if (type == eLayerTypeEulerXYZ && mLayerType == eLayerTypeQuat && GetCount() == 4) {
        Delete(3);
    }
    mLayerType = type;
}

// Writes the values that have no effect when combined: 0 for sums and Euler angles, 1 for
// products, and the identity (0, 0, 0, 1) for quaternions. The quaternion case writes four values
// whatever the child count, so size the buffer with ValueCapacity. An unknown type writes nothing
// and returns the pointer unmoved.
double* KFCurveNode::GetZeroValues(double* values) const
{
    const int n = GetCount() > 0 ? GetCount() : (mFCurve ? 1 : 0);
    switch (mLayerType) {
    case eLayerTypeNone:
    case eLayerTypeAdd:
    case eLayerTypeEulerXYZ:
        return std::fill_n(values, n, 0.0);
    case eLayerTypeMult:
        return std::fill_n(values, n, 1.0);
    case eLayerTypeQuat:
        values[0] = values[1] = values[2] = 0.0;
        values[3] = 1.0;
        return values + 4;
    default:
        return values;
    }
}

// Gives an upper bound for buffers, not the exact number of values written. A quaternion node with
// three single-curve children counts 3, which is raised to 4 to leave room for W; a curve of the
// node's own would make it 5.
int KFCurveNode::ValueCapacity() const
{
    // Every child counts for at least one value: a stored total writes one per child.
    int children = 0;
    for (int i = 0; i < GetCount(); ++i)
        children += std::max(1, Get(i)->ValueCapacity());
    if (mLayerType == eLayerTypeEulerXYZ)
        children = std::max(children, 3);
    else if (mLayerType == eLayerTypeQuat)
        children = std::max(children, 4);
    return (mFCurve ? 1 : 0) + children;
}

// ---------------------------------------------------------------------------------------------
// Finding layers.

KFCurveNode* KFCurveNode::LayerGet(int id)
{
    for (KFCurveNode* node = this; node; node = node->mNextLayer) {
        if (node->mLayerID == id)
            return node;
        // Ids ascend along the chain, so once a larger one turns up the id can't follow.
        if (node->mLayerID > id)
            return nullptr;
    }
    return nullptr;
}

// Finds the last layer whose id is below the given one, whether or not that id exists. In a chain
// 0, 2, 5 both 3 and 5 give layer 2. The base has no predecessor, hence nullptr for 0.
KFCurveNode* KFCurveNode::GetPreviousLayer(int id)
{
    if (id == 0)
        return nullptr;
    KFCurveNode* node = this;
    while (node->mNextLayer && node->mNextLayer->mLayerID < id)
        node = node->mNextLayer;
    return node;
}

// Searches this node and the layers after it. An id below this node's own gives nullptr, because
// the chain has no links backwards.
KFCurveNode* KFCurveNode::LayerFrom(int id)
{
    if (mLayerID == id)
        return this;
    if (mLayerID < id && mNextLayer)
        return mNextLayer->LayerGet(id);
    return nullptr;
}

// The first lookup uses the id as mapped by GetCorrectLayerID, while creation and the second
// lookup use the id as given. The result can still be nullptr with create set, for instance when
// the node isn't multi-layer.
KFCurveNode* KFCurveNode::GetCorrectLayer(int id, bool create)
{
    if (KFCurveNode* found = LayerFrom(GetCorrectLayerID(id)))
        return found;
    if (!create)
        return nullptr;
    CreateLayerAt(id);
    return LayerFrom(id);
}

// ---------------------------------------------------------------------------------------------
// Changing the chain.

void KFCurveNode::LayerSet(KFCurveNode* layer, bool destroyOld)
{
    // Setting the layer that is already linked must stop here, or destroyOld would release the
    // very layer about to be kept.
    if (layer == mNextLayer)
        return;
    if (destroyOld)
        ReleaseShared(mNextLayer);
    mNextLayer = layer;
    mObjectLayer->CallbackAddEvent(KFCURVENODEEVENT_LAYERS);
}

// Links a new layer directly after this node and drops the link to the old next layer. With
// destroyOld false the caller must fetch the old layer beforehand and hang it behind the new one,
// as CreateLayerAt and LayerCopyFromRecursive do; otherwise the rest of the chain is lost. A
// nullptr result means the chain wasn't touched.
KFCurveNode* KFCurveNode::LayerCreate(int id, bool destroyOld)
{
    if (!IsMultiLayer())
        return nullptr;
    KFCurveNode* layer = CloneTemplate(false, false, true, id);
    if (!layer)
        return nullptr;
    if (layer != mNextLayer) {
        if (destroyOld)
            ReleaseShared(mNextLayer);
        mNextLayer = layer;
        mObjectLayer->CallbackAddEvent(KFCURVENODEEVENT_LAYERS);
    }

    // A new layer starts neutral, so adding it leaves the node's value as it was.
    Values zero(ValueCapacity());
    // The neutral values come from this node's type, so the new curves start at 1 for a
    // multiplying node, and at 0, 0, 0, 1 for the channels of a quaternion.
    GetZeroValues(zero.Data());
    if (mFCurve && layer->mFCurve) {
        layer->mFCurve->SetValue(static_cast<float>(zero[0]));
        layer->mFCurve->SetColor(mFCurve->GetColor());
    }
    for (int i = 0; i < layer->GetCount() && i < zero.Size(); ++i) {
        KFCurveNode* mine = Get(i);
        KFCurve* curve = layer->Get(i)->mFCurve;
        if (mine && mine->mFCurve && curve) {
            curve->SetValue(static_cast<float>(zero[i]));
            curve->SetColor(mine->mFCurve->GetColor());
        }
    }
    return layer;
}

void KFCurveNode::CreateLayerAt(int id)
{
    if (!IsMultiLayer() || id == mLayerID)
        return;
    if (!mNextLayer) {
        if (id == 0)
            return;
        LayerCreate(id, true);
        mObjectLayer->CallbackAddEvent(KFCURVENODEEVENT_LAYERS);
        return;
    }
    // Walks to the last layer below the id. For id 3 in a chain 0, 2, 5 it stops at 2 with 5
    // following; the new layer goes after 2 and is then linked to 5, giving 0, 2, 3, 5. If the
    // following layer already has the id, nothing is created.
    KFCurveNode* previous = this;
    if (mLayerID < id)
        while (previous->mNextLayer && previous->mNextLayer->mLayerID < id)
            previous = previous->mNextLayer;
    KFCurveNode* following = previous->mNextLayer;
    if (following && following->mLayerID <= id)
        return;
    if (!following) {
        previous->LayerCreate(id, true);
    } else if (KFCurveNode* layer = previous->LayerCreate(id, false)) {
        layer->mNextLayer = following;
    }
    mObjectLayer->CallbackAddEvent(KFCURVENODEEVENT_LAYERS);
}

// Copies a single layer's content into the layer with this id, creating it if needed. The source's
// later layers are not copied, though those of its children are. With a null source the layer is
// only created.
KFCurveNode* KFCurveNode::InsertOrCopyLayer(int id, KFCurveNode* source)
{
    KFCurveNode* layer = LayerFrom(id);
    if (!layer) {
        CreateLayerAt(id);
        layer = LayerFrom(id);
    }
    if (layer && source)
        layer->SingleLayerCopyFrom(source, false);
    return layer;
}

// Returns the detached layer only when destroy is false, and the caller then holds it. nullptr
// stands both for a destroyed layer and for an id that wasn't found or is 0, as the base can't be
// removed.
KFCurveNode* KFCurveNode::RemoveLayer(int id, bool destroy)
{
    if (id == 0)
        return nullptr;
    KFCurveNode* previous = this;
    while (previous->mNextLayer && previous->mNextLayer->mLayerID < id)
        previous = previous->mNextLayer;
    KFCurveNode* layer = previous->mNextLayer;
    if (!layer || layer->mLayerID != id)
        return nullptr;
    // Both links are cut before any release, so the later layers stay with the chain and the
    // removed one no longer points at them.
    previous->mNextLayer = layer->mNextLayer;
    layer->mNextLayer = nullptr;
    layer->mObjectLayer = this;
    if (!destroy)
        return layer;
    ReleaseShared(layer);
    return nullptr;
}

void KFCurveNode::SetRotationOrder(int order)
{
    for (KFCurveNode* node = this; node; node = node->mNextLayer)
        node->mRotationOrder = order;
}

void KFCurveNode::SetUseQuaternion(unsigned short mode)
{
    for (KFCurveNode* node = this; node; node = node->mNextLayer)
        node->mUseQuaternion = mode;
    // Stored totals were computed in the old mode, and GeneralEvaluate would return them again for
    // an unchanged time.
    mObjectLayer->CandidateClear(0, true);
    mObjectLayer->CallbackAddEvent(KFCURVENODEEVENT_LAYERS);
}

// ---------------------------------------------------------------------------------------------
// Copying.

KFCurveNode* KFCurveNode::SingleLayerCopy(KTime start, KTime stop)
{
    KFCurveNode* copy = Allocate(GetName(), GetTimeWarpName(), GetDataType(), mLayerType, mLayerID);
    if (!copy)
        return nullptr;
    copy->mCandidateTotalTime = mCandidateTotalTime;
    copy->mCandidateSpecificMethod = mCandidateSpecificMethod;
    copy->mCandidateTotalMethod = mCandidateTotalMethod;
    copy->mCandidateTotalValue = mCandidateTotalValue;
    if (mFCurve) {
        KFCurve* curve = mFCurve->Copy(start, stop);
        if (!curve) {
            copy->Destroy();
            return nullptr;
        }
        copy->FCurveSet(curve, true);
    }
    for (int i = 0; i < GetCount(); ++i) {
        // Children are copied with Copy rather than SingleLayerCopy, so each brings its own layers
        // along. If one fails, the partial copy is destroyed and the caller gets nullptr instead
        // of an incomplete node.
        KFCurveNode* child = Get(i)->Copy(start, stop);
        if (!child) {
            copy->Destroy();
            return nullptr;
        }
        copy->Add(child);
    }
    return copy;
}

KFCurveNode* KFCurveNode::Copy(KTime start, KTime stop)
{
    KFCurveNode* copy = SingleLayerCopy(start, stop);
    if (!copy || !mNextLayer)
        return copy;
    // The first extra layer is made ahead of the recursive copy so that it can take over the
    // flags, which SingleLayerCopyFrom doesn't carry. The recursive copy then meets a layer with
    // the same id and fills it in place.
    if (KFCurveNode* layer = copy->LayerCreate(mNextLayer->mLayerID, true))
        layer->mFlags = mNextLayer->mFlags;
    copy->LayerCopyFromRecursive(this, false);
    return copy;
}

// Copies the candidate state, curve, type and children of one layer. With transferCurve the curve
// object itself moves and the source is left without it, so the two nodes never share one. A
// source without a curve leaves this node's curve in place.
void KFCurveNode::SingleLayerCopyFrom(KFCurveNode* source, bool transferCurve)
{
    if (!source || source == this)
        return;
    mCandidateTotalTime = source->mCandidateTotalTime;
    mCandidateSpecificMethod = source->mCandidateSpecificMethod;
    mCandidateTotalMethod = source->mCandidateTotalMethod;
    mCandidateTotalValue = source->mCandidateTotalValue;

    if (KFCurve* curve = source->mFCurve) {
        if (transferCurve) {
            FCurveReplace(curve);
            source->mFCurve = nullptr;
            source->CallbackAddEvent(KFCURVENODEEVENT_FCURVE);
        } else if (mFCurve) {
            mFCurve->CopyFrom(*curve, true);
        } else if (KFCurve* copy = KFCurveCreate()) {
            // The whole time range: every key, as a full copy gives.
            copy->CopyFrom(*curve, true);
            FCurveSet(copy, true);
        }
    }
    // Must come before the children are counted, since it can add or delete W. A three-channel
    // Euler node copying a four-channel quaternion first grows to four, so that W is copied too.
    SetLayerType(source->mLayerType, nullptr);
    const int count = std::min(GetCount(), source->GetCount());
    for (int i = 0; i < count; ++i) {
        Get(i)->SingleLayerCopyFrom(source->Get(i), transferCurve);
        Get(i)->LayerCopyFromRecursive(source->Get(i), transferCurve);
    }
}

// Merges two sorted chains so that this one ends with the source's ids. With source layers 1, 3
// and own layers 2, 3, it inserts 1 before 2, removes 2, and then copies 3 onto the existing 3.
// Layers with matching ids are reused, not recreated.
void KFCurveNode::LayerCopyFromRecursive(KFCurveNode* source, bool transferCurve)
{
    if (!source || source == this)
        return;
    if (!source->mNextLayer) {
        ReleaseShared(mNextLayer);
        mNextLayer = nullptr;
        mObjectLayer->CallbackAddEvent(KFCURVENODEEVENT_LAYERS);
        return;
    }
    KFCurveNode* from = source->mNextLayer;
    KFCurveNode* previous = this;
    KFCurveNode* to = mNextLayer;
    while (from) {
        if (!to) {
            to = previous->LayerCreate(from->mLayerID, true);
            previous->mObjectLayer->CallbackAddEvent(KFCURVENODEEVENT_LAYERS);
            if (!to)
                return;
        } else if (from->mLayerID < to->mLayerID) {
            KFCurveNode* layer = previous->LayerCreate(from->mLayerID, false);
            if (!layer)
                return;
            // LayerCreate has just overwritten the link to the old next layer, so it's restored
            // here behind the new one.
            layer->mNextLayer = to;
            layer->mObjectLayer->CallbackAddEvent(KFCURVENODEEVENT_LAYERS);
            to = layer;
            previous->mObjectLayer->CallbackAddEvent(KFCURVENODEEVENT_LAYERS);
        } else if (from->mLayerID > to->mLayerID) {
            // A layer the source lacks; the walk goes on, so the source's later layers are
            // still made.
            previous->mNextLayer = to->mNextLayer;
            to->mNextLayer = nullptr;
            ReleaseShared(to);
            previous->mObjectLayer->CallbackAddEvent(KFCURVENODEEVENT_LAYERS);
            to = previous->mNextLayer;
            // The source position stays put, because its layer still has to be compared with the
            // next one here.
            continue;
        }
        to->SingleLayerCopyFrom(from, transferCurve);
        previous = to;
        to = to->mNextLayer;
        from = from->mNextLayer;
    }
    // Whatever remains has ids beyond the source's last layer, so it goes.
    if (previous->mNextLayer) {
        ReleaseShared(previous->mNextLayer);
        previous->mNextLayer = nullptr;
        previous->mObjectLayer->CallbackAddEvent(KFCURVENODEEVENT_LAYERS);
    }
}

void KFCurveNode::CopyFrom(KFCurveNode* source, bool transferCurve)
{
    SingleLayerCopyFrom(source, transferCurve);
    LayerCopyFromRecursive(source, transferCurve);
}

// ---------------------------------------------------------------------------------------------
// Evaluation.

double* KFCurveNode::Evaluate(double* values, KTime time, int* hint)
{
    if (mFCurve)
        *values++ = mFCurve->Evaluate(time, hint);
    for (int i = 0; i < GetCount(); ++i)
        values = Get(i)->Evaluate(values, time, hint);
    return values;
}

double* KFCurveNode::EvaluateChildren(double* values, KTime time, int* hint, bool candidate)
{
    for (int i = 0; i < GetCount(); ++i)
        values = Get(i)->GeneralEvaluate(values, time, hint, candidate);
    return values;
}

double* KFCurveNode::CandidateEvaluate(double* values, KTime time, int* hint)
{
    return GeneralEvaluate(values, time, hint, true);
}

namespace {

// Combines the node's values v (count of them) with its next layer's l, by the layer type.
void CombineLayer(int type, int order, bool ownCurve, double* v, int count, const double* l, int layerChildren)
{
    // A node with its own curve combines only that one value; the values of its children are left
    // alone, and the rotation types do nothing here.
    if (ownCurve) {
        if (count < 1)
            return;
        if (type == KFCurveNode::eLayerTypeNone || type == KFCurveNode::eLayerTypeAdd)
            v[0] += l[0];
        else if (type == KFCurveNode::eLayerTypeMult)
            v[0] *= l[0];
        return;
    }
    const int n = std::min(layerChildren, count);
    switch (type) {
    case KFCurveNode::eLayerTypeNone:
    case KFCurveNode::eLayerTypeAdd:
        for (int i = n - 1; i >= 0; --i)
            v[i] += l[i];
        break;
    case KFCurveNode::eLayerTypeMult:
        for (int i = n - 1; i >= 0; --i)
            v[i] *= l[i];
        break;
    // Angles of successive rotations can't simply be added, so both sets become matrices, are
    // multiplied and turned back into angles. Rotations don't commute, so the argument order
    // matters; it matches FoldMatrix, with the layer's matrix last.
    case KFCurveNode::eLayerTypeEulerXYZ: {
        if (count < 3)
            return;
        const KAMRotationOrder rotationOrder(order);
        KgeRMatrix ml, mv, m;
        rotationOrder.V2M(ml, KgeRVector(l[0], l[1], l[2]));
        rotationOrder.V2M(mv, KgeRVector(v[0], v[1], v[2]));
        KgeRMatrixMult(m, mv, ml);
        KgeRVector angles;
        rotationOrder.M2V(angles, m);
        std::copy_n(static_cast<double*>(angles), 3, v);
        break;
    }
    case KFCurveNode::eLayerTypeQuat:
        if (count >= 4)
            KgeQuaternionMult(v, v, l);
        break;
    default:
        break;
    }
}

} // namespace

KTime KFCurveNode::Warped(KTime time, bool candidate)
{
    if (!mTimeWarp)
        return time;
    Values warped(mTimeWarp->ValueCapacity());
    mTimeWarp->GeneralEvaluate(warped.Data(), time, nullptr, candidate);
    // The warp's first value is read as a time in seconds.
    time.SetSecondDouble(warped[0]);
    return time;
}

double* KFCurveNode::GeneralEvaluate(double* values, KTime time, int* hint, bool candidate)
{
    // Without a hint each curve searches from the key it found last.
    time = Warped(time, candidate);

    // The time compared is the warped one, since that is what gets stored below. Only time is
    // checked, so a change that alters the result at the same time must clear the candidate.
    if (candidate && mCandidateTotalMethod == 2 && mCandidateTotalTime == time && mLayerID == 0)
        return CandidateGet(values);

    double* position = values;
    if (mFCurve)
        *position++ = candidate ? mFCurve->CandidateEvaluate(time, hint) : mFCurve->Evaluate(time, hint);

    // A quaternion base gathers its channels aside and writes the Euler angles of their product.
    const bool quaternion = mLayerType == eLayerTypeQuat && mLayerID == 0;
    Values q(quaternion ? ValueCapacity() : 0);
    double* own = values;
    int ownCount = 0;
    // Starting from the identity keeps q a valid rotation when a channel such as W is absent and
    // writes nothing.
    if (quaternion) {
        q[0] = q[1] = q[2] = 0.0;
        q[3] = 1.0;
        EvaluateChildren(q.Data(), time, hint, candidate);
        own = q.Data();
        ownCount = 4;
    } else {
        position = mLayerType == eLayerTypeEulerXYZ ? RotationNodeEvaluate(position, time, hint, candidate, false)
                                                    : EvaluateChildren(position, time, hint, candidate);
        ownCount = static_cast<int>(position - values);
    }

    // The next layer returns its total including the layers after it: with added values 10, 2 and
    // 3, layer 1 gives 5 and the base 15. The buffer starts neutral so that unwritten values
    // change nothing. Quaternion layers above the base return raw components, so the whole chain
    // multiplies as quaternions and only the base converts to angles.
    if (mNextLayer) {
        Values layer(mNextLayer->ValueCapacity());
        mNextLayer->GetZeroValues(layer.Data());
        mNextLayer->GeneralEvaluate(layer.Data(), time, nullptr, candidate);
        CombineLayer(mLayerType, mRotationOrder, mFCurve != nullptr, own, ownCount, layer.Data(),
                     std::min(mNextLayer->GetCount(), layer.Size()));
    }

    double angles[3] = {0.0, 0.0, 0.0};
    if (quaternion) {
        KgeRMatrix m;
        KgeQuaternionToRMatrix(m, q.Data());
        KgeRMatrixToEulerXYZ(angles, m);
        position = std::copy_n(angles, 3, position);
    }

    if (candidate && mLayerID == 0) {
        mCandidateTotalMethod = 2;
        mCandidateTotalTime = time;
        if (mFCurve && ownCount > 0)
            mCandidateTotalValue[0] = own[0];
        // For a quaternion the angles are stored, as these are what the caller received, not the
        // four components.
        if (quaternion) {
            std::copy_n(angles, 3, mCandidateTotalValue.begin());
        } else {
            const int count = std::min(GetCount(), ownCount);
            EnsureTotalCapacity(count);
            std::copy_n(own, count, mCandidateTotalValue.begin());
        }
    }
    return position;
}

// Gives one layer's values without combining it with the others. A quaternion layer therefore
// yields its raw components, even on the base, where GeneralEvaluate would give three angles. If
// the layer isn't found the pointer comes back unmoved.
double* KFCurveNode::SpecificLayer(double* values, KTime time, int layerId, int* hint, bool candidate)
{
    const int id = GetCorrectLayerID(layerId);
    if (id == mLayerID) {
        if (mFCurve)
            *values++ = candidate ? mFCurve->CandidateEvaluate(time, hint) : mFCurve->Evaluate(time, hint);
        if (mLayerType == eLayerTypeEulerXYZ)
            return RotationNodeEvaluate(values, time, hint, candidate, false);
        for (int i = 0; i < GetCount(); ++i)
            values = Get(i)->SpecificLayer(values, time, id, hint, candidate);
        return values;
    }
    if (mLayerID < id && mNextLayer)
        return mNextLayer->SpecificLayer(values, time, id, hint, candidate);
    return values;
}

double* KFCurveNode::EvaluateSpecificLayer(double* values, KTime time, int layerId, int* hint)
{
    return SpecificLayer(values, time, layerId, hint, false);
}

double* KFCurveNode::CandidateEvaluateSpecificLayer(double* values, KTime time, int layerId, int* hint)
{
    return SpecificLayer(values, time, layerId, hint, true);
}

// Folds each layer from this node on, except layerId, into the accumulator, which the caller must
// have set to its starting values. With layers 10, 2 and 3, skipping the middle one, adding from 0
// gives 13 and multiplying from 1 gives 30. The accumulator needs room for the largest child count
// in the chain.
template <typename Combine>
void KFCurveNode::EvaluateCurvesExceptLayer(double* accumulator, KTime time, int layerId, int* hint, double neutral,
                                            Combine combine)
{
    for (KFCurveNode* node = this; node; node = node->mNextLayer) {
        if (node->mLayerID == layerId)
            continue;
        // Values the layer does not write stay neutral.
        Values v(node->ValueCapacity(), neutral);
        node->EvaluateSpecificLayer(v.Data(), time, node->mLayerID, hint);
        if (node->mFCurve)
            accumulator[0] = combine(accumulator[0], v[0]);
        for (int i = node->GetCount() - 1; i >= 0; --i)
            accumulator[i] = combine(accumulator[i], v[i]);
    }
}

void KFCurveNode::EvaluateCurvesExceptLayerRecursiveAdd(double* accumulator, KTime time, int layerId, int* hint)
{
    EvaluateCurvesExceptLayer(accumulator, time, layerId, hint, 0.0, [](double a, double b) { return a + b; });
}

void KFCurveNode::EvaluateCurvesExceptLayerRecursiveMult(double* accumulator, KTime time, int layerId, int* hint)
{
    EvaluateCurvesExceptLayer(accumulator, time, layerId, hint, 1.0, [](double a, double b) { return a * b; });
}

} // namespace zelsdk_2012_0
