/*
 * Computes the animated transforms of nodes and the animated values of properties by evaluating
 * curve nodes layer by layer and blending the results. For a transform, the local translation,
 * rotation and scaling are gathered over the layers and limited, the global matrix is built from
 * them and the parent's state, and the local matrix is derived from the global one. Each step
 * reads what the previous one left in the node's evaluation state, so their order is fixed.
 * Property values use the simple blend and end in the channels of a curve node. The evaluator's
 * scratch buffers are shared by its methods and overwritten from call to call.
 */
#include "animation/kzelanimevalclassic.h"

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "math/kamrotationorder.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "math/kzellimits.h"

#include <algorithm>
#include <cmath>

namespace zelsdk_2012_0 {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Gives null for a slot that yields no layer, and the loops over the stack skip it. The class is
// tested before the cast, so no other object is ever read as a layer.
KZelAnimLayer* LayerAt(KZelAnimStack* stack, int index)
{
    KZelObject* layer = stack->GetSrcObject(KZelAnimLayer::ClassId, index);
    return layer && layer->Is(KZelAnimLayer::ClassId) ? static_cast<KZelAnimLayer*>(layer) : nullptr;
}

/// The cached curve node still animates the property (compared, never followed: a
/// destroyed node is no longer among the property's sources).
bool StillAnimates(const KZelProperty& property, const KZelAnimCurveNode* cached)
{
    if (!cached)
        return true;
    for (int i = 0, count = property.GetSrcObjectCount(KZelAnimCurveNode::ClassId); i < count; ++i) {
        if (property.GetSrcObject(KZelAnimCurveNode::ClassId, i) == cached)
            return true;
    }
    return false;
}

// The input is passed as a separate copy, so that writing one component of v cannot change a value
// still to be read.
void Clamp(const KZelLimits& limits, KZelVector4& v)
{
    const KZelVector4 in = v;
    limits.Apply(v, in);
}

KgeRVector Angles(const KZelVector4& v) { return KgeRVector(v[0], v[1], v[2]); }

void SetXYZ(KZelVector4& v, const double* xyz)
{
    v[0] = xyz[0];
    v[1] = xyz[1];
    v[2] = xyz[2];
}

/// x, y, z normalised; the zero vector for a zero length.
void NormalizeOrZero(double* v)
{
    const double length = KgeTVectorLength(v);
    if (length == 0.0) {
        KgeTVectorSet(v, 0.0, 0.0, 0.0);
        return;
    }
    KgeTVectorScale(v, v, 1.0 / length);
}

/// q raised to the power w, as a rotation: the angle scaled, the axis kept.
void QuaternionPower(double* q, double w)
{
    // The fourth component is the cosine of half the rotation angle. For 90 degrees about X, q is
    // (0.707, 0, 0, 0.707) and a is 45 degrees; with w = 0.5 the factor k is 0.383 / 0.707 =
    // 0.541, which gives (0.383, 0, 0, 0.924), a turn of 45 degrees.
    const double a = std::acos(q[3]);
    // Near the identity sin(a) would be a division by almost zero, so q stays as it is. The
    // negated test also catches the NaN that acos returns when rounding has pushed q[3] just above
    // 1.
    if (!(std::fabs(a) > 1e-10))
        return;
    const double k = std::sin(a * w) / std::sin(a);
    q[0] *= k;
    q[1] *= k;
    q[2] *= k;
    q[3] = std::cos(a * w);
}

// Interpolates along the arc from p at t = 0 to q at t = 1. Since q and its negative are the same
// rotation, the result at t = 1 may be the negative of q.
void QuaternionSlerp(double* out, const double* p, const double* q, double t)
{
    double c = KgeQuaternionDot(p, q);
    if (c + 1.0 > 1e-6) {
        bool negate = false;
        // A negative dot product means that the negative of q lies closer to p. Its sign is moved
        // to k2, so the shorter way is taken: c = -0.5 becomes 0.5, and theta is 60 degrees
        // instead of 120.
        if (c < 0.0) {
            c = -c;
            negate = true;
        }
        double k1 = 1.0 - t;
        double k2 = t;
        // For almost equal quaternions the linear weights above are kept, because sin(theta) would
        // be too close to zero to divide by.
        if (1.0 - c > 1e-6) {
            c = std::clamp(c, -1.0, 1.0);
            const double theta = std::acos(c);
            k1 = std::sin((1.0 - t) * theta) / std::sin(theta);
            k2 = std::sin(t * theta) / std::sin(theta);
        }
        if (negate)
            k2 = -k2;
        for (int i = 0; i < 4; ++i)
            out[i] = k1 * p[i] + k2 * q[i];
        return;
    }
    // Nearly opposite: the way goes through a quaternion perpendicular to p.
    if (std::fabs(q[3] + p[3]) < 1e-10 && std::fabs(p[3] - 1.0) < 1e-10 && std::fabs(p[0]) < 1e-10 &&
        std::fabs(p[1]) < 1e-10 && std::fabs(p[2]) < 1e-10) {
        KgeQuaternionCopy(out, q);
        return;
    }
    // The result is k1 times p plus k2 times the perpendicular quaternion (-p[1], p[0], -p[3],
    // p[2]). At t = 0 this is p, at t = 0.5 the perpendicular one, and at t = 1 the negative of p,
    // which is nearly q.
    const double k1 = std::sin((0.5 - t) * kPi);
    const double k2 = std::sin(t * kPi);
    const double r[4] = {k1 * p[0] - k2 * p[1], k1 * p[1] + k2 * p[0], k1 * p[2] - k2 * p[3], k1 * p[3] + k2 * p[2]};
    KgeQuaternionCopy(out, r);
}

} // namespace

KZelAnimEvalClassic::KZelAnimEvalClassic(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelAnimEvalClassic, KZelAnimEvaluator>(manager, name)
{
    SetObjectFlags(eZelObjectFlagInternal, true);
}

// ---------------------------------------------------------------------------------------
// Blends

void KZelAnimEvalClassic::BlendSimple(double* values, int count, const double* layerValues, int layerCount,
                                      double weight, int blendMode)
{
    // Components beyond the shorter of the two arrays are neither read nor changed.
    const int n = std::min(count, layerCount);
    for (int i = 0; i < n; ++i) {
        const double d = values[i];
        const double s = layerValues[i];
        // The weight is a fraction here, not a percentage. With d = 10, s = 4 and weight 0.5, add
        // gives 12, replace gives 2 and crossfade gives 7. Replace drops what the layers below
        // gave, yet still scales the layer's own value by the weight.
        switch (blendMode) {
        case KZelAnimLayer::eBlendModeAdd:
            values[i] = d + weight * s;
            break;
        case KZelAnimLayer::eBlendModeReplace:
            values[i] = weight * s;
            break;
        case KZelAnimLayer::eBlendModeCrossfade:
            values[i] = weight * s + (1.0 - weight) * d;
            break;
        default:
            // An unknown mode leaves all values as they came in.
            return;
        }
    }
}

// Scaling accumulates either by sums, like any other value, or by products. In the product form
// the weight is an exponent, so weight 0 gives the neutral factor 1 rather than 0. Any other
// accumulation mode leaves the values alone.
void KZelAnimEvalClassic::BlendScaling(double* values, int count, const double* layerValues, int layerCount,
                                       double weight, int blendMode, int accumulationMode)
{
    if (accumulationMode == KZelAnimLayer::eScaleAccumulateAdd) {
        BlendSimple(values, count, layerValues, layerCount, weight, blendMode);
        return;
    }
    if (accumulationMode != KZelAnimLayer::eScaleAccumulateMultiply)
        return;
    // On magnitudes: the sign of a scale factor does not survive.
    const int n = std::min(count, layerCount);
    for (int i = 0; i < n; ++i) {
        const double d = std::fabs(values[i]);
        const double s = std::pow(std::fabs(layerValues[i]), weight);
        // With d = 2, a layer value of 4 and weight 0.5, s is 2: add gives 4, replace gives 2, and
        // crossfade gives 2 times the square root of 2, about 2.83.
        switch (blendMode) {
        case KZelAnimLayer::eBlendModeAdd:
            values[i] = s * d;
            break;
        case KZelAnimLayer::eBlendModeReplace:
            values[i] = s;
            break;
        case KZelAnimLayer::eBlendModeCrossfade:
            values[i] = s * std::pow(d, 1.0 - weight);
            break;
        default:
            return;
        }
    }
}

// Blends the three angles either one by one or as a single rotation. The second way needs three
// components on both sides and otherwise changes nothing. It goes through matrices, so full turns
// are lost: angles one turn apart give the same result.
void KZelAnimEvalClassic::BlendRotation(double* values, int count, const double* layerValues, int layerCount,
                                        double weight, int blendMode, int accumulationMode, int rotationOrder)
{
    if (accumulationMode == KZelAnimLayer::eRotationAccumulatePerChannel) {
        BlendSimple(values, count, layerValues, layerCount, weight, blendMode);
        return;
    }
    if (accumulationMode != KZelAnimLayer::eRotationAccumulateWhole || count < 3 || layerCount < 3)
        return;
    // Whole rotations: the angles go through matrices in the node's rotation order.
    const KAMRotationOrder order(rotationOrder);
    KgeRMatrix current;
    KgeRMatrix layer;
    order.V2M(current, KgeRVector(values));
    order.V2M(layer, KgeRVector(layerValues));
    double qd[4];
    double qs[4];
    KgeRMatrixToQuaternion(qd, current);
    KgeRMatrixToQuaternion(qs, layer);
    double q[4] = {0.0, 0.0, 0.0, 1.0};
    switch (blendMode) {
    case KZelAnimLayer::eBlendModeAdd:
        // The weight scales the layer's rotation angle about its own axis before the product, so
        // weight 0 adds no rotation. The factors of the product do not commute; swapping them
        // would combine the two rotations in the other order.
        QuaternionPower(qs, weight);
        KgeQuaternionMult(q, qd, qs);
        break;
    case KZelAnimLayer::eBlendModeReplace:
        QuaternionPower(qs, weight);
        KgeQuaternionCopy(q, qs);
        break;
    case KZelAnimLayer::eBlendModeCrossfade:
        // Weight 0 keeps the rotation of the layers below and weight 1 gives the layer's own.
        QuaternionSlerp(q, qd, qs, weight);
        break;
    default:
        break;
    }
    KgeRMatrix result;
    KgeQuaternionToRMatrix(result, q);
    KgeRVector angles;
    // The same rotation order as on the way in must be used here, or the angles would describe
    // another rotation.
    order.M2V(angles, result);
    for (int i = 0; i < 3; ++i)
        values[i] = angles[i];
}

// Blends one layer into values, which hold the result so far and are updated in place. A layer
// without a curve node for the property, or whose curve node has no channels, leaves them
// unchanged.
void KZelAnimEvalClassic::BlendPropertyEvalWithLayer(double* values, int count, KZelProperty& property,
                                                     KZelNodeEvalState* state, KTime time, KZelAnimLayer* layer,
                                                     eZelBlendType blendType)
{
    KZelAnimCurveNode* curveNode = property.GetCurveNode(layer, false);
    const int n = curveNode ? static_cast<int>(curveNode->GetChannelsCount()) : 0;
    if (n == 0)
        return;
    // Evaluate writes one double per channel, so the buffer must hold n of them even when the
    // caller takes fewer. It only grows here.
    if (mLayerValues.size() < static_cast<size_t>(n))
        mLayerValues.resize(static_cast<size_t>(n));
    curveNode->Evaluate(mLayerValues.data(), time);

    int mode = layer->mBlendMode.Get();
    // A bypass for the property's data type overrides the layer's own blend mode.
    if (layer->GetBlendModeBypass(property.GetPropertyDataType().GetType()))
        mode = KZelAnimLayer::eBlendModeReplace;
    // The layer's static weight applies unless the weight is itself animated on this same layer;
    // then the first channel at this time replaces it.
    double weight = layer->mWeight.Get();
    if (KZelAnimCurveNode* weightNode = layer->mWeight.GetCurveNode(layer, false)) {
        const unsigned int channels = weightNode->GetChannelsCount();
        if (channels > 0) {
            // The weight has its own buffer because mLayerValues already holds the layer's values,
            // which are blended below.
            mWeightValues.resize(std::max<size_t>(mWeightValues.size(), channels));
            weightNode->Evaluate(mWeightValues.data(), time);
            weight = mWeightValues[0];
        }
    }
    // The property holds a percentage and the blends expect a fraction: 50 becomes 0.5.
    weight /= 100.0;

    switch (blendType) {
    case eZelBlendSimple:
        BlendSimple(values, count, mLayerValues.data(), n, weight, mode);
        break;
    case eZelBlendRotation: {
        // The rotation order comes from the node's transform model. EvaluatePropertyValue passes
        // no state, but it asks for the simple blend and so never gets here.
        const int order = state && state->mTransformModel
                              ? state->mTransformModel->GetRotationSpace().GetRotationOrder().GetOrder()
                              : 0;
        BlendRotation(values, count, mLayerValues.data(), n, weight, mode, layer->mRotationAccumulationMode.Get(),
                      order);
        break;
    }
    case eZelBlendScaling:
        BlendScaling(values, count, mLayerValues.data(), n, weight, mode, layer->mScaleAccumulationMode.Get());
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Node transforms

void KZelAnimEvalClassic::EvaluateNodeTransform(KZelNodeEvalState* state, KZelNode* node, KTime time,
                                                KZelAnimStack* stack, KZelNode::EPivotSet pivotSet,
                                                bool applyTarget)
{
    if (!state || !node)
        return;
    // Fetched first, because the limits in ComputeTRSLocal and both matrix steps work through this
    // model.
    state->mTransformModel = node->GetAMTransform();
    if (!state->mTransformModel)
        return;
    const bool destination = pivotSet == KZelNode::eDestinationPivot;
    // Only the destination set is loaded explicitly. An evaluation with the source set takes the
    // model as it finds it, which is why the source set is put back at the end.
    if (destination)
        node->PivotSetToAMTransform(KZelNode::eDestinationPivot);
    ComputeTRSLocal(state, node, time, stack);
    const int inherit = node->InheritType.Get();
    // A value outside the known range falls back to eInheritRrSs. The type is set before
    // ComputeGlobalTransform, which combines the parent's scale with the node's through this
    // model.
    state->mTransformModel->SetInheritType(inherit >= eInheritRrSs && inherit <= eInheritRrs
                                               ? static_cast<kAMInheritType>(inherit)
                                               : eInheritRrSs);
    ComputeGlobalTransform(state, node, time, stack, pivotSet, applyTarget);
    ComputeLocalTransform(state, node, time, stack, pivotSet, applyTarget);
    if (destination)
        node->PivotSetToAMTransform(KZelNode::eSourcePivot);
}

// Starts from the node's static values, lets each unmuted layer change them in stack order, then
// applies the active limits to the final result, so that no layer can push a value past them. An
// infinite time, or no stack, gives the limited static values.
void KZelAnimEvalClassic::ComputeTRSLocal(KZelNodeEvalState* state, KZelNode* node, KTime time, KZelAnimStack* stack)
{
    KZelVector4 translation(node->LclTranslation.Get());
    KZelVector4 rotation(node->LclRotation.Get());
    KZelVector4 scaling(node->LclScaling.Get());
    if (stack && time != kTimeInfinite) {
        // The blend flag follows the layer's place in the stack, muted layers included.
        for (int i = 0, count = stack->GetSrcObjectCount(KZelAnimLayer::ClassId); i < count; ++i) {
            // With the first layer muted, the second one still blends, and it does so onto the
            // static values.
            KZelAnimLayer* layer = LayerAt(stack, i);
            if (layer && !layer->mMute.Get())
                ComputeTRSAnimationLayer(state, node, translation, rotation, scaling, time, layer, i > 0);
        }
    }

    KZelNodeLimits& limits = node->GetLimits();
    if (node->TranslationActive.Get())
        Clamp(limits.mTranslationLimits, translation);
    if (node->RotationActive.Get()) {
        if (!node->GetUseRotationSpaceForLimitOnly(KZelNode::eSourcePivot)) {
            Clamp(limits.mRotationLimits, rotation);
        } else {
            // Clamped in the rotation space, then brought back to the angles the node holds.
            const KAMTransform& model = *state->mTransformModel;
            KgeRVector angles = Angles(rotation);
            KgeRMatrix matrix;
            // The flags of the two conversions are false then true on the way to the limit space,
            // and true then false on the way back. The pairs must mirror each other, or an angle
            // within its limits would come back changed.
            model.DoF2LRM(matrix, angles, false);
            model.LRM2DoF(angles, matrix, true);
            SetXYZ(rotation, angles);
            Clamp(limits.mRotationLimits, rotation);
            angles = Angles(rotation);
            model.DoF2LRM(matrix, angles, true);
            model.LRM2DoF(angles, matrix, false);
            SetXYZ(rotation, angles);
        }
    }
    if (node->ScalingActive.Get())
        Clamp(limits.mScalingLimits, scaling);

    state->mLocalTranslation = translation;
    state->mLocalRotation = rotation;
    state->mLocalScaling = scaling;
}

// Overwrites up to the first three components with the curve node's values. With fewer channels
// the remaining components keep what they held, and the fourth is never touched.
void KZelAnimEvalClassic::EvaluateInto(KZelAnimCurveNode* curveNode, KZelVector4& values, KTime time)
{
    const unsigned int channels = curveNode->GetChannelsCount();
    if (channels == 0)
        return;
    // Sized for every channel, although at most three are copied, because Evaluate fills them all.
    if (mLayerValues.size() < channels)
        mLayerValues.resize(channels);
    curveNode->Evaluate(mLayerValues.data(), time);
    for (unsigned int i = 0; i < std::min(channels, 3u); ++i)
        values[static_cast<int>(i)] = mLayerValues[i];
}

// Applies one layer to the three local values. The first layer of the stack overwrites them; later
// ones blend with what is there, each value by its own kind of blend.
void KZelAnimEvalClassic::ComputeTRSAnimationLayer(KZelNodeEvalState* state, KZelNode* node,
                                                   KZelVector4& translation, KZelVector4& rotation,
                                                   KZelVector4& scaling, KTime time, KZelAnimLayer* layer,
                                                   bool blend)
{
    if (blend) {
        double t[3] = {translation[0], translation[1], translation[2]};
        double r[3] = {rotation[0], rotation[1], rotation[2]};
        double s[3] = {scaling[0], scaling[1], scaling[2]};
        BlendPropertyEvalWithLayer(t, 3, node->LclTranslation, state, time, layer, eZelBlendSimple);
        BlendPropertyEvalWithLayer(r, 3, node->LclRotation, state, time, layer, eZelBlendRotation);
        BlendPropertyEvalWithLayer(s, 3, node->LclScaling, state, time, layer, eZelBlendScaling);
        SetXYZ(translation, t);
        SetXYZ(rotation, r);
        SetXYZ(scaling, s);
        return;
    }
    // The base layer replaces the static values; its own weight and modes take no part.
    if (layer != state->mBaseLayer || !StillAnimates(node->LclTranslation, state->mBaseTranslationNode) ||
        !StillAnimates(node->LclRotation, state->mBaseRotationNode) ||
        !StillAnimates(node->LclScaling, state->mBaseScalingNode)) {
        // The three nodes and the layer are cached in the state and refreshed together, so they
        // always belong to the same layer. One cached node that no longer animates its property is
        // enough to look up all three again.
        state->mBaseTranslationNode = node->LclTranslation.GetCurveNode(layer, false);
        state->mBaseRotationNode = node->LclRotation.GetCurveNode(layer, false);
        state->mBaseScalingNode = node->LclScaling.GetCurveNode(layer, false);
        state->mBaseLayer = layer;
    }
    // A property without a curve node on the base layer keeps its static value.
    if (state->mBaseTranslationNode)
        EvaluateInto(state->mBaseTranslationNode, translation, time);
    if (state->mBaseRotationNode)
        EvaluateInto(state->mBaseRotationNode, rotation, time);
    if (state->mBaseScalingNode)
        EvaluateInto(state->mBaseScalingNode, scaling, time);
}

// Builds the global matrix from the local values that ComputeTRSLocal left in the state. Rotation,
// scale with shear, and position are kept apart until the end, so that a target can replace the
// rotation alone.
void KZelAnimEvalClassic::ComputeGlobalTransform(KZelNodeEvalState* state, KZelNode* node, KTime time,
                                                 KZelAnimStack*, KZelNode::EPivotSet pivotSet, bool applyTarget)
{
    const KAMTransform& model = *state->mTransformModel;
    const KZelVector4& t = state->mLocalTranslation;
    const KZelVector4& s = state->mLocalScaling;
    KgeRMatrix localRotation;
    model.DoF2LRM(localRotation, Angles(state->mLocalRotation), false);
    const KgeSMatrix localScaling(s[0], s[1], s[2]);
    KgeTVector pivots;
    // The pivot offsets depend on the local rotation and scaling, so both matrices must be ready
    // before the position is summed.
    model.SumPivots(pivots, localRotation, localScaling);
    const KZelVector4 local(t[0] + pivots[0], t[1] + pivots[1], t[2] + pivots[2], 1.0);

    KgeRMatrix globalRotation(localRotation);
    KgeSMatrix globalScaleShear(localScaling);
    KZelVector4 position = local;
    KZelNode* parent = node->GetParent();
    const KZelNodeEvalState* parentState =
        parent ? GetNodeEvalState(parent, state->mParentIndexHint, time, pivotSet, applyTarget, false) : nullptr;
    if (parentState) {
        const KZelXMatrix& parentGlobal = parentState->mGlobalTransform;
        KgeRMatrix parentRotation;
        KgeEulerXYZToRMatrix(parentRotation, parentGlobal.GetR());
        // The parent's scale and shear alone: its global matrix with its rotation taken out.
        KgeRMatrix parentRotationInverse;
        // The transpose of a rotation matrix is its inverse.
        KgeRMatrixTranspose(parentRotationInverse, parentRotation);
        KgeSMatrix parentScaleShear;
        KgeAMatrixMult(parentScaleShear, parentRotationInverse, parentGlobal);
        KgeRMatrixMult(globalRotation, parentRotation, localRotation);
        model.LSM2GSM(globalScaleShear, parentScaleShear, localScaling, localRotation);
        // The position goes through the parent's full matrix, scale and shear included, whatever
        // the inherit type does to the node's own scale.
        position = parentGlobal.MultT(local);
    }

    KZelNode* target = applyTarget ? node->GetTarget() : nullptr;
    if (target) {
        // The target is evaluated with its own targeting off, and so is the up node below. Two
        // nodes aiming at each other therefore do not depend on each other's aim.
        const KZelNodeEvalState* targetState =
            GetNodeEvalState(target, state->mTargetIndexHint, time, pivotSet, false, false);
        const KZelVector4 targetPosition = targetState ? targetState->mGlobalTransform.GetT() : position;
        double d[3] = {targetPosition[0] - position[0], targetPosition[1] - position[1], targetPosition[2] - position[2]};
        NormalizeOrZero(d);
        double u[3] = {0.0, 1.0, 0.0};
        if (KZelNode* up = node->GetTargetUp()) {
            const KZelNodeEvalState* upState =
                GetNodeEvalState(up, state->mTargetUpIndexHint, time, pivotSet, false, false);
            const KZelVector4 upPosition = upState ? upState->mGlobalTransform.GetT() : position;
            // The up direction runs from this node to the up node's position; the up node's
            // orientation plays no part. Without an up node it is the global Y axis.
            KgeTVectorSet(u, upPosition[0] - position[0], upPosition[1] - position[1], upPosition[2] - position[2]);
            NormalizeOrZero(u);
        }
        double c[3];
        // The axes come from two cross products: c is perpendicular to d and u, and e is the part
        // of u perpendicular to d. For d = (1, 0, 0) and u = (0, 1, 0), c is (0, 0, 1) and e is
        // (0, 1, 0), so the matrix below is the identity.
        KgeTVectorCross(c, d, u);
        if (KgeTVectorDot(d, c) < -1e-5)
            KgeTVectorNegate(c, c);
        double e[3];
        KgeTVectorCross(e, c, d);
        if (KgeTVectorDot(c, e) < -1e-5)
            KgeTVectorNegate(e, e);
        // Unless d and u are perpendicular, the cross products are shorter than 1 and would bring
        // a scale into the rotation.
        NormalizeOrZero(e);
        NormalizeOrZero(c);
        // The node's X axis points at the target.
        KgeRMatrix look;
        double* rows = look;
        for (int i = 0; i < 3; ++i) {
            rows[i] = d[i];
            rows[4 + i] = e[i];
            rows[8 + i] = c[i];
        }
        const KZelVector4 postTarget = node->GetPostTargetRotation();
        KgeRMatrix postRotation;
        KgeEulerXYZToRMatrix(postRotation, postTarget[0], postTarget[1], postTarget[2]);
        // This replaces the rotation from the parent and the local angles; position, scale and
        // shear stay as computed above.
        KgeRMatrixMult(globalRotation, look, postRotation);
    }

    double* global = state->mGlobalTransform;
    KgeMatrixIdentity(global);
    // Rotation stands on the left of scale and shear. The extraction of the parent's scale above
    // relies on this order when it multiplies by the inverse rotation from the left.
    KgeRMatrixMult(global, globalRotation, globalScaleShear);
    KgeAMatrixSetT(global, position[0], position[1], position[2]);
}

// Needs the global matrix that ComputeGlobalTransform has just stored. The result is relative to
// the parent and so includes pivots and targeting, unlike the separate local values in the state.
// Without a parent state it equals the global matrix.
void KZelAnimEvalClassic::ComputeLocalTransform(KZelNodeEvalState* state, KZelNode* node, KTime time,
                                                KZelAnimStack*, KZelNode::EPivotSet pivotSet, bool applyTarget)
{
    KZelNode* parent = node->GetParent();
    const KZelNodeEvalState* parentState =
        parent ? GetNodeEvalState(parent, state->mParentIndexHint, time, pivotSet, applyTarget, false) : nullptr;
    state->mLocalTransform =
        parentState ? parentState->mGlobalTransform.Inverse() * state->mGlobalTransform : state->mGlobalTransform;
}

// Goes the other way: finds the local values that would place the node at the given global matrix.
// Neither limits nor layers are applied. The three outputs stay untouched when the node has no
// state or no transform model.
void KZelAnimEvalClassic::ComputeLocalTRSFromGlobal(KZelVector4& translation, KZelVector4& rotation,
                                                    KZelVector4& scaling, KZelNode* node, int& hint,
                                                    KZelXMatrix& global, KTime time, KZelNode::EPivotSet pivotSet,
                                                    bool applyTarget, bool forceEval)
{
    KZelNodeEvalState* state = GetNodeEvalState(node, hint, time, pivotSet, applyTarget, forceEval);
    if (!state || !state->mTransformModel)
        return;
    KZelXMatrix local = global;
    if (KZelNode* parent = node->GetParent()) {
        const KZelNodeEvalState* parentState =
            GetNodeEvalState(parent, state->mParentIndexHint, time, pivotSet, applyTarget, false);
        if (parentState)
            local = parentState->mGlobalTransform.Inverse() * global;
    }
    KgeRMatrix matrix;
    KgeEulerXYZToRMatrix(matrix, local.GetR());
    KgeRVector angles;
    // Rotation and scaling are found first, since the pivot offsets subtracted from the position
    // below depend on both.
    state->mTransformModel->LRM2DoF(angles, matrix, false);
    SetXYZ(rotation, angles);
    scaling = local.GetS();
    KgeTVector pivots;
    state->mTransformModel->SumPivots(pivots, matrix, KgeSMatrix(scaling[0], scaling[1], scaling[2]));
    const KZelVector4 position = local.GetT();
    // Undoes the sum in ComputeGlobalTransform, where the local position is the translation plus
    // the pivot offsets.
    const double t[3] = {position[0] - pivots[0], position[1] - pivots[1], position[2] - pivots[2]};
    SetXYZ(translation, t);
}

// ---------------------------------------------------------------------------------------
// Property values

void KZelAnimEvalClassic::EvaluatePropertyValue(KZelAnimCurveNode* valueNode, KZelProperty& property, KTime time,
                                                KZelAnimStack* stack)
{
    const unsigned int n = valueNode ? valueNode->GetChannelsCount() : 0;
    if (n == 0)
        return;
    if (mValues.size() < n)
        mValues.resize(n);
    // This pointer stays valid through the blending below, which resizes only mLayerValues and
    // mWeightValues.
    double* values = mValues.data();
    std::fill(values, values + n, 0.0);
    bool read = false;
    // The channel count selects the type the property is read as. For a count not listed, the
    // method ends without writing to any channel.
    switch (n) {
    case 1:
        read = property.Get(values, eZelTypeDouble);
        break;
    case 2: {
        zelVectorTemplate2<double> v;
        read = property.Get(&v, eZelTypeDouble2);
        std::copy(v.Buffer(), v.Buffer() + 2, values);
        break;
    }
    case 3: {
        zelVectorTemplate3<double> v;
        read = property.Get(&v, eZelTypeDouble3);
        std::copy(v.Buffer(), v.Buffer() + 3, values);
        break;
    }
    case 4: {
        zelVectorTemplate4<double> v;
        read = property.Get(&v, eZelTypeDouble4);
        std::copy(v.Buffer(), v.Buffer() + 4, values);
        break;
    }
    case 16: {
        zelDouble44 m;
        read = property.Get(&m, eZelTypeDouble44);
        std::copy(m.Buffer(), m.Buffer() + 16, values);
        break;
    }
    default:
        return;
    }
    // The copies above ran even when the read failed, so the values are cleared again and the
    // layers blend onto zeros.
    if (!read)
        std::fill(values, values + n, 0.0);
    if (stack && time != kTimeInfinite) {
        // Every layer blends here, the base layer included, by its own weight and mode.
        for (int i = 0, count = stack->GetSrcObjectCount(KZelAnimLayer::ClassId); i < count; ++i) {
            KZelAnimLayer* layer = LayerAt(stack, i);
            // With a static value of 3 and a base layer curve at 5, add mode at full weight gives
            // 8, whereas ComputeTRSAnimationLayer would take 5 for a base layer.
            if (layer && !layer->mMute.Get())
                BlendPropertyEvalWithLayer(values, static_cast<int>(n), property, nullptr, time, layer,
                                           eZelBlendSimple);
        }
    }
    for (unsigned int i = 0; i < n; ++i) {
        // The result goes into the channels of valueNode; the property itself is not changed.
        KZelProperty channel = valueNode->GetChannel(i);
        if (channel.IsValid())
            channel.Set(&mValues[i], eZelTypeDouble, true);
    }
}

} // namespace zelsdk_2012_0
