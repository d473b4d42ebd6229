#include "animation/kfcurvenode.h"

#include "animation/kfcurvenodevalues.h"
#include "math/kamrotationorder.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zelsdk_2012_0 {

using kfcurvenode_detail::Values;

namespace {

typedef double Quat[4];

void Negate(double* q)
{
    KgeQuaternionScale(q, q, -1.0);
}

/// q = a + s x b.
void AddScaled(double* q, const double* a, double s, const double* b)
{
    for (int i = 0; i < 4; ++i)
        q[i] = a[i] + s * b[i];
}

double Seconds(KTime from, KTime to)
{
    return KTime(to.Get() - from.Get()).GetSecondDouble();
}

/// At least one tick apart.
bool Apart(KTime from, KTime to)
{
    return to.Get() - from.Get() >= 1;
}

} // namespace

/// One evaluation of a rotation node between two keys of its X curve: the key segment, the
/// rotations at the surrounding keys relative to the first one, and the ways of interpolating
/// them.
struct KFCurveNode::Rotation
{
    explicit Rotation(KFCurveNode& node) : mOrder(node.mRotationOrder)
    {
        for (int axis = 0; axis < 3; ++axis) {
            mChannel[axis] = node.Get(axis);
            mCurve[axis] = mChannel[axis] ? mChannel[axis]->FCurveGet() : nullptr;
        }
    }

    /// Whether the node interpolates at the time: three channels, an X curve of two keys or
    /// more, and a time strictly between two of its keys. Finds the segment.
    bool Locate(KTime time, int* hint)
    {
        if (!mChannel[0] || !mChannel[1] || !mChannel[2] || !mCurve[0] || mCurve[0]->KeyGetCount() < 2)
            return false;
        for (int axis = 0; axis < 3; ++axis) {
            mF[axis] = mCurve[axis] ? mCurve[axis]->KeyFindAll(time, hint) : -1.0;
            mA[axis] = static_cast<int>(std::floor(mF[axis]));
            mB[axis] = static_cast<int>(std::ceil(mF[axis]));
        }
        const int n = mChannel[0]->KeyGetCount(false);
        const int a = mA[0], b = mB[0];
        if (a == b || a < 0 || a >= n || b < 0 || b >= n)
            return false;
        mTime[1] = mCurve[0]->KeyGetTime(a);
        mTime[2] = mCurve[0]->KeyGetTime(b);
        const int64_t span = mTime[2].Get() - mTime[1].Get();
        mHasPrevious = a - 1 >= 0;
        mHasNext = b + 1 < n;
        mTime[0] = mHasPrevious ? mCurve[0]->KeyGetTime(a - 1) : KTime(mTime[1].Get() - span);
        mTime[3] = mHasNext ? mCurve[0]->KeyGetTime(b + 1) : KTime(mTime[2].Get() + span);
        return true;
    }

    double ChannelValue(int axis, KTime time, int* hint)
    {
        KFCurveNode* channel = mChannel[axis];
        if (channel->GetCount() == 0)
            return channel->mFCurve ? channel->mFCurve->Evaluate(time, hint) : 0.0;
        Values values(channel->ValueCapacity());
        channel->Evaluate(values.Data(), time, hint);
        return values[0];
    }

    /// The rotation matrix of the channels at a time, each search started at the key hint.
    void Matrix(KgeRMatrix& m, KTime time, int keyHint)
    {
        double angles[3];
        for (int axis = 0; axis < 3; ++axis) {
            int hint = keyHint;
            angles[axis] = ChannelValue(axis, time, &hint);
        }
        mOrder.V2M(m, KgeRVector(angles));
    }

    /// The four rotations relative to the first key, as quaternions on one hemisphere. The
    /// classic spline mirrors a missing previous rotation and doubles a missing next one.
    void Quaternions(bool classic)
    {
        const int hints[4] = {mA[0] - 1, mA[0], mB[0], mB[0] + 1};
        KgeRMatrix m[4];
        for (int i = 0; i < 4; ++i)
            Matrix(m[i], mTime[i], hints[i]);
        mR1 = m[1];
        for (int i = 0; i < 4; ++i)
            KgeRMatrixMultTranspose(m[i], mR1, m[i]);
        if (classic && !mHasPrevious)
            KgeRMatrixTranspose(m[0], m[2]);
        if (classic && !mHasNext)
            KgeRMatrixMult(m[3], m[2], m[2]);
        for (int i = 0; i < 4; ++i)
            KgeRMatrixToQuaternion(mQ[i], m[i]);
        for (int i = 1; i < 4; ++i)
            if (KgeQuaternionDot(mQ[i - 1], mQ[i]) < 0.0)
                Negate(mQ[i]);
    }

    /// The angles of a relative quaternion, in the node's rotation order.
    double* WriteBack(double* values, const double* q)
    {
        KgeRMatrix m;
        KgeQuaternionToRMatrix(m, q);
        KgeRMatrixMult(m, mR1, m);
        KgeRVector angles;
        mOrder.M2V(angles, m);
        return std::copy_n(static_cast<double*>(angles), 3, values);
    }

    double U() const { return mF[0] - mA[0]; }

    unsigned XFlags(int index) const { return std::as_const(*mCurve[0]).InternalPriKeyAttrGetPtr(index)->mFlags; }

    void Slerp(double* q) { KgeQuaternionSlerp(q, mQ[1], mQ[2], U()); }

    void Cubic(double* q)
    {
        Quat d, c1, e, g, c2;
        AddScaled(d, mQ[2], 2.0 * KgeQuaternionDot(mQ[0], mQ[1]), mQ[1]);
        AddScaled(d, d, -1.0, mQ[0]);
        KgeVectorNormalize(d, d, 4);
        KgeQuaternionSlerp(c1, mQ[1], d, 1.0 / 3.0);
        AddScaled(e, mQ[3], 2.0 * KgeQuaternionDot(mQ[1], mQ[2]), mQ[2]);
        AddScaled(e, e, -1.0, mQ[1]);
        KgeVectorNormalize(e, e, 4);
        AddScaled(g, KgeQuaternionScale(g, e, -1.0), 2.0 * KgeQuaternionDot(e, mQ[2]), mQ[2]);
        KgeQuaternionSlerp(c2, mQ[2], g, 1.0 / 3.0);
        KgeQuaternionBezier(q, mQ[1], c1, c2, mQ[2], U());
    }

    /// An inner control point given by the Euler values of the curves' Bezier handles, read in
    /// X-Y-Z order whatever the node's order.
    void HandlePoint(double* point, bool right, KTime keyTime, KTime handleTime)
    {
        double angles[3];
        for (int axis = 0; axis < 3; ++axis) {
            KFCurve* curve = mCurve[axis];
            const int key = right ? mA[axis] : mB[axis];
            if (curve && key >= 0 && key < curve->KeyGetCount() && curve->KeyGetTime(key) == keyTime) {
                angles[axis] = right ? curve->KeyGetRightBezierTangeant(key) : curve->KeyGetLeftBezierTangeant(key);
            } else {
                int hint = right ? mA[0] : mB[0];
                angles[axis] = ChannelValue(axis, handleTime, &hint);
            }
        }
        KgeRMatrix m;
        KgeEulerXYZToRMatrix(m, angles);
        KgeRMatrixMultTranspose(m, mR1, m);
        KgeRMatrixToQuaternion(point, m);
    }

    /// The auto values of the four components at key a (right) or key b (left).
    void AutoValues(double* values, bool right, bool clamp)
    {
        const int a = mA[0], b = mB[0];
        values[0] = right ? mCurve[0]->KeyGetRightAuto(a, clamp) : mCurve[0]->KeyGetLeftAuto(b, clamp);
        for (int axis = 1; axis < 3; ++axis) {
            KFCurve* curve = mCurve[axis];
            const int key = right ? mA[axis] : mB[axis];
            const bool usable = curve && key >= 0 && key < curve->KeyGetCount() &&
                                (right ? key >= 1 : key < curve->KeyGetCount() - 1) &&
                                curve->KeyGetTime(key) == mTime[right ? 1 : 2];
            if (usable)
                values[axis] = right ? curve->KeyGetRightAuto(key, clamp) : curve->KeyGetLeftAuto(key, clamp);
            else
                values[axis] = right ? 0.0 : values[0];
        }
        values[3] = (values[0] + values[1] + values[2]) / 3.0;
    }

    /// The inner control point after key a (outgoing) or before key b, from the X key's tangent
    /// mode and the rates of change r01, r12 and r23 of the three segments around.
    void InnerPoint(double* point, bool outgoing, bool clamp, const double* const rates[3], double d1)
    {
        const int key = outgoing ? mA[0] : mB[0];
        const unsigned mode = XFlags(key) & KFCURVE_TANGEANT_TYPE_MASK;
        const double* near = rates[1];
        const double* far = rates[outgoing ? 0 : 2];
        Quat tangent;
        if (mode & KFCURVE_TANGEANT_TCB) {
            const double t = mCurve[0]->KeyGetDataFloat(key, KFCURVEKEY_TCB_TENSION);
            const double c = mCurve[0]->KeyGetDataFloat(key, KFCURVEKEY_TCB_CONTINUITY);
            const double b = mCurve[0]->KeyGetDataFloat(key, KFCURVEKEY_TCB_BIAS) * (outgoing ? -1.0 : 1.0);
            const double k = (1.0 - t) / 2.0;
            // Without the far segment the near one counts twice.
            if (!(outgoing ? Apart(mTime[0], mTime[1]) : Apart(mTime[2], mTime[3])))
                KgeQuaternionScale(tangent, near, k * 2.0 * (1.0 - c) * (1.0 + b));
            else
                for (int i = 0; i < 4; ++i)
                    tangent[i] = k * ((1.0 + c) * (1.0 - b) * far[i] + (1.0 - c) * (1.0 + b) * near[i]);
        } else if (mode & KFCURVE_TANGEANT_AUTO) {
            Quat autos;
            AutoValues(autos, outgoing, clamp);
            for (int i = 0; i < 4; ++i) {
                double in = outgoing ? far[i] : near[i], out = outgoing ? near[i] : far[i];
                if (outgoing)
                    KFCURVE_ComputeRightBezierFromAuto(tangent[i], autos[i], in, out);
                else
                    KFCURVE_ComputeLeftBezierFromAuto(tangent[i], autos[i], in, out);
            }
        } else {
            const int64_t third = (mTime[2].Get() - mTime[1].Get()) / 3;
            const KTime keyTime = mTime[outgoing ? 1 : 2];
            HandlePoint(point, outgoing, keyTime, KTime(keyTime.Get() + (outgoing ? third : -third)));
            return;
        }
        AddScaled(point, mQ[outgoing ? 1 : 2], (outgoing ? d1 : -d1) / 3.0, tangent);
    }

    /// The classic spline's control points q1, c1, c2 and the end point, on one hemisphere,
    /// from the tangents of the X keys around the segment.
    void ClassicPoints(Quat points[4], bool clamp)
    {
        const double d0 = Seconds(mTime[0], mTime[1]);
        const double d1 = Seconds(mTime[1], mTime[2]);
        const double d2 = Seconds(mTime[2], mTime[3]);
        Quat r01, r12, r23;
        for (int i = 0; i < 4; ++i) {
            r01[i] = mQ[1][i] - mQ[0][i];
            r12[i] = mQ[2][i] - mQ[1][i];
            r23[i] = mQ[3][i] - mQ[2][i];
        }
        if (Apart(mTime[0], mTime[1]))
            KgeQuaternionScale(r01, r01, 1.0 / d0);
        if (Apart(mTime[1], mTime[2]))
            KgeQuaternionScale(r12, r12, 1.0 / d1);
        if (Apart(mTime[2], mTime[3]))
            KgeQuaternionScale(r23, r23, 1.0 / d2);

        KgeQuaternionCopy(points[0], mQ[1]);
        const double* rates[3] = {r01, r12, r23};
        InnerPoint(points[1], true, clamp, rates, d1);
        InnerPoint(points[2], false, clamp, rates, d1);
        KgeQuaternionCopy(points[3], mQ[2]);
        Hemisphere(points);
    }

    /// Each point on the side of the one before it.
    static void Hemisphere(Quat points[4])
    {
        for (int i = 1; i < 4; ++i)
            if (KgeQuaternionDot(points[i - 1], points[i]) < 0.0)
                Negate(points[i]);
    }

    /// The classic spline; false when the segment is constant and the channels answer alone.
    bool Classic(double* q)
    {
        const unsigned interpolation = XFlags(mA[0]) & KFCURVE_INTERPOLATION_ALL;
        if (interpolation == KFCURVE_INTERPOLATION_CONSTANT)
            return false;
        if (interpolation == KFCURVE_INTERPOLATION_LINEAR) {
            KgeVectorLerp(q, mQ[1], mQ[2], U(), 4);
            return true;
        }
        Quat points[4];
        ClassicPoints(points, true);
        KgeVectorBezier(q, points[0], points[1], points[2], points[3], U(), 4);
        return true;
    }

    void TangentDependent(double* q)
    {
        const unsigned flags = XFlags(mA[0]);
        const unsigned interpolation = flags & KFCURVE_INTERPOLATION_ALL;
        if (interpolation == KFCURVE_INTERPOLATION_CONSTANT)
            KgeQuaternionCopy(q, (flags & KFCURVE_CONSTANT_NEXT) ? mQ[2] : mQ[1]);
        else if (interpolation == KFCURVE_INTERPOLATION_LINEAR)
            Slerp(q);
        else
            Cubic(q);
    }

    /// Each layer of the chain below the id (before), or above it (after).
    template <typename Fold>
    static void ForLayers(KFCurveNode* node, int layerId, bool before, Fold fold)
    {
        for (; node; node = node->mNextLayer) {
            if (before ? node->mLayerID >= layerId : node->mLayerID <= layerId) {
                if (before)
                    return;
                continue;
            }
            fold(*node);
        }
    }

    /// m = E x m, E the rotation matrix of the layer's raw angles.
    static void FoldMatrix(KgeRMatrix& m, KFCurveNode& layer, KTime time, int* hint)
    {
        Values values(layer.ValueCapacity());
        layer.EvaluateSpecificLayer(values.Data(), time, layer.mLayerID, hint);
        KgeRMatrix e;
        KAMRotationOrder(layer.mRotationOrder).V2M(e, KgeRVector(values.Data()));
        KgeRMatrixMult(m, m, e);
    }

    /// q = q x E, E the layer's raw channels as a quaternion (those missing from the identity).
    static void FoldQuaternion(KgeQuaternion& q, KFCurveNode& layer, KTime time, int* hint)
    {
        Values values(layer.ValueCapacity());
        KgeQuaternionSet(values.Data(), 0.0, 0.0, 0.0, 1.0);
        layer.EvaluateSpecificLayer(values.Data(), time, layer.mLayerID, hint);
        KgeQuaternionMult(q, q, values.Data());
    }

    KAMRotationOrder mOrder;
    KFCurveNode* mChannel[3];
    KFCurve* mCurve[3];
    double mF[3] = {0.0, 0.0, 0.0};
    int mA[3] = {0, 0, 0};
    int mB[3] = {0, 0, 0};
    KTime mTime[4];
    bool mHasPrevious = false;
    bool mHasNext = false;
    KgeRMatrix mR1;
    Quat mQ[4];
};

double* KFCurveNode::RotationNodeEvaluate(double* values, KTime time, int* hint, bool candidate, bool)
{
    Rotation rotation(*this);
    if (mUseQuaternion == eQuatInterpOff || mUseQuaternion > eQuatInterpTangentDependent ||
        !rotation.Locate(time, hint))
        return EvaluateChildren(values, time, hint, candidate);

    Quat q;
    double* end = values + 3;
    switch (mUseQuaternion) {
    case eQuatInterpClassic:
        rotation.Quaternions(true);
        if (rotation.Classic(q))
            rotation.WriteBack(values, q);
        else
            end = EvaluateChildren(values, time, hint, candidate);
        break;
    case eQuatInterpSlerp:
        rotation.Quaternions(false);
        rotation.Slerp(q);
        rotation.WriteBack(values, q);
        break;
    case eQuatInterpCubic:
        rotation.Quaternions(false);
        rotation.Cubic(q);
        rotation.WriteBack(values, q);
        break;
    default:
        rotation.Quaternions(false);
        rotation.TangentDependent(q);
        rotation.WriteBack(values, q);
        break;
    }

    if (candidate) {
        const int written = static_cast<int>(end - values);
        for (int i = 0; i < GetCount(); ++i) {
            KFCurveNode* child = Get(i);
            if (child->mFCurve)
                child->mFCurve->CandidateClear();
            if (mLayerID == 0 && i < written) {
                child->mCandidateTotalMethod = 2;
                child->mCandidateTotalTime = time;
                child->mCandidateTotalValue[0] = values[i];
            }
        }
    }
    return end;
}

void KFCurveNode::GetQuaternionInterpolationBezierPoints(KTime time, KgeQuaternion& p0, KgeQuaternion& p1,
                                                         KgeQuaternion& p2, KgeQuaternion& p3)
{
    Rotation rotation(*this);
    if (mUseQuaternion == eQuatInterpOff || !rotation.Locate(time, nullptr))
        return;
    rotation.Quaternions(true);

    Quat points[4];
    const Quat& q1 = rotation.mQ[1];
    const Quat& q2 = rotation.mQ[2];
    switch (rotation.XFlags(rotation.mA[0]) & KFCURVE_INTERPOLATION_ALL) {
    case KFCURVE_INTERPOLATION_CUBIC:
        rotation.ClassicPoints(points, false);
        break;
    case KFCURVE_INTERPOLATION_LINEAR:
        for (int i = 0; i < 4; ++i) {
            points[0][i] = q1[i];
            points[1][i] = q1[i] + (q2[i] - q1[i]) / 3.0;
            points[2][i] = q1[i] + 2.0 * (q2[i] - q1[i]) / 3.0;
            points[3][i] = q2[i];
        }
        Rotation::Hemisphere(points);
        break;
    case KFCURVE_INTERPOLATION_CONSTANT:
        KgeQuaternionCopy(points[0], q1);
        KgeQuaternionCopy(points[1], q2);
        KgeQuaternionCopy(points[2], q1);
        KgeQuaternionCopy(points[3], q2);
        Rotation::Hemisphere(points);
        break;
    default:
        return;
    }

    Quat absolute;
    KgeRMatrixToQuaternion(absolute, rotation.mR1);
    KgeQuaternion* out[4] = {&p0, &p1, &p2, &p3};
    for (int i = 0; i < 4; ++i)
        KgeQuaternionMult(*out[i], absolute, points[i]);
}

// ---------------------------------------------------------------------------------------------
// The rotation of the layers around one layer.

void KFCurveNode::EvaluateCurvesBeforeLayerRecursiveEulerXYZ(KgeRMatrix& m, KTime time, int layerId, int* hint)
{
    Rotation::ForLayers(this, layerId, true, [&](KFCurveNode& layer) { Rotation::FoldMatrix(m, layer, time, hint); });
}

void KFCurveNode::EvaluateCurvesAfterLayerRecursiveEulerXYZ(KgeRMatrix& m, KTime time, int layerId, int* hint)
{
    Rotation::ForLayers(this, layerId, false, [&](KFCurveNode& layer) { Rotation::FoldMatrix(m, layer, time, hint); });
}

// Layers compose as base x layer 1 x layer 2 ...: each later layer goes on the right, as the
// evaluation combines them, after the layer as well as before it.
void KFCurveNode::EvaluateCurvesBeforeLayerRecursiveQuat(KgeQuaternion& q, KTime time, int layerId, int* hint)
{
    Rotation::ForLayers(this, layerId, true,
                        [&](KFCurveNode& layer) { Rotation::FoldQuaternion(q, layer, time, hint); });
}

void KFCurveNode::EvaluateCurvesAfterLayerRecursiveQuat(KgeQuaternion& q, KTime time, int layerId, int* hint)
{
    Rotation::ForLayers(this, layerId, false,
                        [&](KFCurveNode& layer) { Rotation::FoldQuaternion(q, layer, time, hint); });
}

} // namespace zelsdk_2012_0
