/*
 * Supplies the rotation filters with temporary curves and carries finished ones back. The sync
 * helpers of the two curve families share templates that ask a key synchroniser whether the keys
 * are out of step before running it, on the curves themselves or on copies. LentRotationNode
 * builds a node around loose curves and detaches them when it ends. WriteBackRotation chooses by
 * layer type how rebuilt curves replace the originals; where continuity is kept, it measures the
 * originals before changing them.
 */
#include "animation/filters/kfcurvefilterworkcurves.h"

#include "animation/filters/kfcurvefilterkeysync.h"
#include "animation/filters/kzelanimcurvefilter.h"
#include "math/kamrotationorder.h"
#include "object/kdatatype.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zelsdk_2012_0 {
namespace kfcurvefilter_detail {

// The name is not used for this family. A failed CopyFrom gives null, not a half-filled curve.
Owned<KFCurve> WorkCopy(KFCurve& source, bool withKeys, const char*)
{
    Owned<KFCurve> copy(KFCurveCreate());
    if (copy && !copy->CopyFrom(source, withKeys))
        copy.reset();
    return copy;
}

Owned<KZelAnimCurve> WorkCopy(KZelAnimCurve& source, bool withKeys, const char* name)
{
    Owned<KZelAnimCurve> copy(KZelAnimCurve::Create(source.GetScene(), name));
    if (copy)
        copy->CopyFrom(source, withKeys);
    return copy;
}

namespace {

template <typename Sync, typename Curve>
bool OutOfStep(Curve** curves, int count)
{
    // Asked with its own whole-curve span: only the times it adds depend on the span.
    Sync sync;
    return sync.NeedApply(curves, count);
}

template <typename Sync, typename Curve>
void Synchronise(Curve** curves, int count, KTime start, KTime stop)
{
    Sync sync;
    sync.SetStartTime(start);
    sync.SetStopTime(stop);
    sync.Apply(curves, count);
}

template <typename Sync, typename Curve>
void SyncWhenOutOfStep(Curve** curves, int count, KTime start, KTime stop)
{
    if (OutOfStep<Sync>(curves, count))
        Synchronise<Sync>(curves, count, start, stop);
}

// Copying is all or nothing: if the third copy fails, the first two are dropped, so one null test
// tells whether copies exist. When the keys are in step, the array is left as it was, so it must
// come in empty for that test to hold.
template <typename Sync, typename Curve>
void CopyAndSync(Curve** curves, int count, KTime start, KTime stop, Owned<Curve>* copies)
{
    if (!OutOfStep<Sync>(curves, count))
        return;
    std::vector<Curve*> synced;
    for (int c = 0; c < count; ++c) {
        copies[c] = WorkCopy(*curves[c], true, "");
        if (!copies[c]) {
            for (int made = 0; made < c; ++made)
                copies[made].reset();
            return;
        }
        synced.push_back(copies[c].get());
    }
    Synchronise<Sync>(synced.data(), count, start, stop);
}

} // namespace

void SyncIfNeeded(KFCurve** curves, int count, KTime start, KTime stop)
{
    SyncWhenOutOfStep<KFCurveFilterKeySync>(curves, count, start, stop);
}

void SyncIfNeeded(KZelAnimCurve** curves, int count, KTime start, KTime stop)
{
    SyncWhenOutOfStep<KZelAnimCurveFilterKeySync>(curves, count, start, stop);
}

void SyncedCopies(KFCurve** curves, int count, KTime start, KTime stop, Owned<KFCurve>* copies)
{
    CopyAndSync<KFCurveFilterKeySync>(curves, count, start, stop, copies);
}

void SyncedCopies(KZelAnimCurve** curves, int count, KTime start, KTime stop, Owned<KZelAnimCurve>* copies)
{
    CopyAndSync<KZelAnimCurveFilterKeySync>(curves, count, start, stop, copies);
}

LentRotationNode::LentRotationNode(KFCurve* const* curves, int rotationOrder)
{
    Owned<KFCurveNode> node(KFCurveNodeCreate("R", static_cast<KDataType*>(nullptr)));
    if (!node)
        return;
    node->SetLayerType(KFCurveNode::eLayerTypeEulerXYZ);
    const char* names[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        KFCurveNode* channel = KFCurveNodeCreate(names[i], KDataTypeNumber::DataType);
        // A channel that Add refused does not belong to the node, so it is destroyed separately.
        if (!channel || node->Add(channel) < 0) {
            if (channel)
                channel->Destroy();
            // The curves lent so far go back before the node ends.
            for (int c = 0; c < node->GetCount(); ++c)
                node->Get(c)->FCurveSet(nullptr, false);
            return;
        }
        channel->FCurveSet(curves[i], false);
    }
    node->SetRotationOrder(rotationOrder);
    // The guard gives up the node only once it is complete, so after the early returns mNode stays
    // null and the destructor does nothing.
    mNode = node.release();
}

LentRotationNode::~LentRotationNode()
{
    if (!mNode)
        return;
    for (int c = 0; c < mNode->GetCount(); ++c)
        mNode->Get(c)->FCurveSet(nullptr, false);
    mNode->Destroy();
}

namespace {

void WriteBackEuler(int rotationOrder, KZelAnimCurve* const* curves, KFCurve* const* in, KFCurve* const* rebuilt,
                    KTime start, KTime stop)
{
    KAMRotationOrder order(rotationOrder);
    // The furthest position of the start among the three curves: above 0, at least one curve has
    // something before the span to stay continuous with. Otherwise the start offsets stay 0 and
    // the rebuilt angles go in unshifted at that end.
    double keysBefore = in[2]->KeyFind(start);
    keysBefore = std::max(keysBefore, in[1]->KeyFind(start));
    keysBefore = std::max(keysBefore, in[0]->KeyFind(start));
    double atStart[3], atStop[3], rebuiltStart[3], rebuiltStop[3];
    // These values are read before the first replacement, since the scene curves and their
    // curve-engine curves share the same keys.
    for (int i = 0; i < 3; ++i) {
        atStart[i] = curves[i]->Evaluate(start);
        atStop[i] = curves[i]->Evaluate(stop);
        rebuiltStart[i] = rebuilt[i]->Evaluate(start);
        rebuiltStop[i] = rebuilt[i]->Evaluate(stop);
    }
    double startOffset[3] = {0.0, 0.0, 0.0};
    bool startFlip = false;
    if (keysBefore > 0.0)
        startFlip = KZelAnimCurveFilter::GetContinuousOffset(order, startOffset, rebuiltStart, atStart);
    // Where the rebuilt curves end once the start offset is applied. A flip mirrors the middle
    // angle: offset 180 and rebuilt value 30 give 150, not 210.
    double shiftedStop[3] = {rebuiltStop[0] + startOffset[0],
                             startFlip ? startOffset[1] - rebuiltStop[1] : rebuiltStop[1] + startOffset[1],
                             rebuiltStop[2] + startOffset[2]};
    double stopOffset[3];
    // The roles are swapped against the start: there the rebuilt angles are passed first, here the
    // curves' own angles are, followed by the shifted rebuilt end.
    const bool stopFlip = KZelAnimCurveFilter::GetContinuousOffset(order, stopOffset, atStop, shiftedStop);
    for (int i = 0; i < 3; ++i)
        in[i]->ReplaceForEulerXYZ(rebuilt[i], start, stop, static_cast<float>(startOffset[i]),
                                  static_cast<float>(stopOffset[i]), i == 1 && startFlip, i == 1 && stopFlip, false,
                                  true, KTime(0));
}

double Norm(KZelAnimCurve* const* curves, KTime time)
{
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        const double value = curves[i]->Evaluate(time);
        sum += value * value;
    }
    return std::sqrt(sum);
}

} // namespace

void WriteBackRotation(int layerType, int rotationOrder, KZelAnimCurve* const* curves, KFCurve* const* rebuilt,
                       KTime start, KTime stop)
{
    const int count = layerType == KFCurveNode::eLayerTypeQuat ? 4 : 3;
    KFCurve* in[4] = {nullptr, nullptr, nullptr, nullptr};
    // The pointers are tested before the first write, so a missing curve leaves the whole rotation
    // unchanged and not just one channel.
    for (int i = 0; i < count; ++i) {
        in[i] = curves[i]->GetKFCurve();
        if (!in[i] || !rebuilt[i])
            return;
    }
    if (layerType == KFCurveNode::eLayerTypeEulerXYZ) {
        WriteBackEuler(rotationOrder, curves, in, rebuilt, start, stop);
        return;
    }
    if (layerType == KFCurveNode::eLayerTypeQuat) {
        // Both norms are taken before the loop, because replacing one component would alter the
        // norm read for the next.
        const float startNorm = static_cast<float>(Norm(curves, start));
        const float stopNorm = static_cast<float>(Norm(curves, stop));
        for (int i = 0; i < 4; ++i)
            in[i]->ReplaceForQuaternion(rebuilt[i], start, stop, startNorm, stopNorm, false, true, KTime(0));
        return;
    }
    for (int i = 0; i < 3; ++i)
        in[i]->Replace(rebuilt[i], start, stop, false, true, KTime(0));
}

} // namespace kfcurvefilter_detail
} // namespace zelsdk_2012_0
