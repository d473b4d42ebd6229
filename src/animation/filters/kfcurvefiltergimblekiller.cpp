#include "animation/filters/kfcurvefiltergimblekiller.h"

#include "animation/filters/kfcurvefilterkeys.h"
#include "animation/filters/kfcurvefilterworkcurves.h"
#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "math/kgekernels.h"
#include "math/kgevector.h"
#include "math/kmeuler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zelsdk_2012_0 {

using namespace kfcurvefilter_detail;

namespace {

const char* kName = "Gimble Killer";
const char* kErrors[] = {"No key", "Left unchanged", "Not 3 curve", "Not rotation node"};
const char* kNotThreeChildren = "Gimble Killer. ioCurveNode does not have 3 childs.";
const char* kNotRotationNode = "Gimble Killer. Not a Rotation node!";
const char* kNotEnoughCurves = "Gimble Killer. Not enough animation curves.";
const char* kNotAnimated = "Gimble Killer. Not all channels are animated";

/// Steps at least this far apart (square degrees) are refined...
constexpr double kFlipThreshold = 75.0;
/// ...unless their keys are closer than this (seconds).
constexpr double kShortestStep = 0.0008333333333333334;
/// The working curves grow by this many keys at a time.
constexpr int kBufferGrowth = 250;

double SquaredDistance(const double* a, const double* b)
{
    double sum = 0.0;
    for (int c = 0; c < 3; ++c)
        sum += (a[c] - b[c]) * (a[c] - b[c]);
    return sum;
}

/// The working curves: keys written as cubic automatic keys, room grown in steps.
class WorkingCurves
{
public:
    WorkingCurves(KFCurve** curves, int count, int room) : mCurves(curves), mCount(count), mRoom(room) {}

    void Write(int index, const KTime* times, const double* values)
    {
        if (index >= mRoom) {
            mRoom += kBufferGrowth;
            for (int c = 0; c < mCount; ++c)
                mCurves[c]->ResizeKeyBuffer(mRoom, false);
        }
        for (int c = 0; c < mCount; ++c)
            mCurves[c]->KeySet(index, times[c], static_cast<float>(values[c]), KFCURVE_INTERPOLATION_CUBIC,
                               KFCURVE_TANGEANT_AUTO, 0.0f, 0.0f, 0, KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT,
                               0.0f, 0.0f);
    }

private:
    KFCurve** mCurves;
    int mCount;
    int mRoom;
};

/// The orientation between prev and cur (matrices of the order) nearest prev whose angles
/// lie less than the threshold from prev, or whose time lies less than the shortest step
/// after prevTime: mid and its time t.
void Refine(const KAMRotationOrder& order, const int* axes, const KgeRMatrix& current, const double* prev,
            double prevTime, double curTime, double* mid, double& t)
{
    KgeRMatrix previous;
    order.V2M(previous, KgeRVector(prev));
    KgeRMatrix relative;
    KgeRMatrixMultTranspose(relative, previous, current);
    double q[4];
    KgeRMatrixToQuaternion(q, relative);
    for (double w = 0.5;; w /= 2.0) {
        t = (1.0 - w) * prevTime + w * curTime;
        // The matrix of a quaternion is scaled by 2/|q|^2: the blend needs no normalising.
        const double blend[4] = {w * q[0], w * q[1], w * q[2], w * q[3] + (1.0 - w)};
        KgeRMatrix blended;
        KgeQuaternionToRMatrix(blended, blend);
        KgeRMatrix between;
        KgeRMatrixMult(between, previous, blended);
        KgeRVector angles;
        order.M2V(angles, between);
        std::copy(static_cast<const double*>(angles), static_cast<const double*>(angles) + 3, mid);
        if (axes)
            KmEulerClosest(mid, mid, prev, axes);
        if (SquaredDistance(mid, prev) < kFlipThreshold || t - prevTime < kShortestStep)
            return;
    }
}

/// Whether a key of any of the curves lies in [start, stop].
template <typename Curve>
bool KeyInSpan(Curve* const* curves, int count, KTime start, KTime stop)
{
    for (int c = 0; c < count; ++c) {
        const int keys = curves[c]->KeyGetCount();
        const int first = keys > 0 ? std::max(0, static_cast<int>(std::ceil(curves[c]->KeyFind(start)))) : 0;
        if (first < keys && curves[c]->KeyGetTime(first) <= stop)
            return true;
    }
    return false;
}

/// The walk over the source keys from the filter's start key: every key fitted to the one
/// before it, large steps refined, all written into new curves in rebuilt. keyCount is the
/// first curve's count before any synchronisation. False when a working curve cannot be made.
template <typename Filter, typename Curve>
bool WalkKeys(Filter& filter, Curve* const* curves, int count, int keyCount, const KAMRotationOrder& order,
              KFCurve** rebuilt)
{
    const int startKey = filter.GetStartKey(*curves[0]);
    const int stopKey = filter.GetStopKey(*curves[0]);

    Owned<KFCurve> owned[4];
    for (int c = 0; c < count; ++c) {
        KFCurve* source = EngineCurve(*curves[c]);
        owned[c].reset(KFCurveCreate());
        if (!source || !owned[c] || !owned[c]->CopyFrom(*source, false))
            return false;
        owned[c]->ResizeKeyBuffer(keyCount, false);
        owned[c]->KeyModifyBegin();
        // The keys before the start key keep the working curve in time order; the write-back
        // takes none of them.
        for (int i = 0; i <= startKey; ++i)
            owned[c]->KeySet(i, source, i);
    }
    KFCurve* made[4] = {owned[0].get(), owned[1].get(), owned[2].get(), owned[3].get()};
    WorkingCurves working(made, count, keyCount);

    const int* axes = order.GetOrder() != KAMRotationOrder::kSpheric ? KmEulerAxis[order.GetOrder()] : nullptr;
    // A quaternion node's components are walked as angles but never refined: an inserted key
    // would have no fourth value.
    const bool refinable = count == 3;
    double prev[4];
    for (int c = 0; c < count; ++c)
        prev[c] = curves[c]->KeyGetValue(startKey);
    double prevTime = curves[0]->KeyGetTime(startKey).GetSecondDouble();
    int k = startKey + 1;
    const int last = std::max(stopKey, keyCount - 1);
    for (int j = startKey + 1; j <= last; ++j) {
        double cur[4];
        KTime times[4];
        for (int c = 0; c < count; ++c) {
            cur[c] = curves[c]->KeyGetValue(j);
            times[c] = curves[c]->KeyGetTime(j);
        }
        const double curTime = times[0].GetSecondDouble();
        KgeRMatrix current;
        order.V2M(current, KgeRVector(cur));
        for (;;) {
            // Angles that are not numbers are written as they are, never refined toward and
            // never fitted against.
            const bool fitted = FiniteAngles(prev);
            if (axes && fitted)
                KmEulerClosest(cur, cur, prev, axes);
            const bool finite = FiniteAngles(cur);
            if (!refinable || !finite || !fitted || SquaredDistance(cur, prev) < kFlipThreshold ||
                curTime - prevTime < kShortestStep) {
                working.Write(k++, times, cur);
                if (finite)
                    std::copy(cur, cur + count, prev);
                prevTime = curTime;
                break;
            }
            double mid[3];
            double t = 0.0;
            Refine(order, axes, current, prev, prevTime, curTime, mid, t);
            KTime at;
            at.SetSecondDouble(t);
            const KTime midTimes[4] = {at, at, at, at};
            working.Write(k++, midTimes, mid);
            std::copy(mid, mid + 3, prev);
            prevTime = t;
        }
    }
    for (int c = 0; c < count; ++c) {
        rebuilt[c] = owned[c].release();
        rebuilt[c]->KeyModifyEnd();
    }
    return true;
}

} // namespace

namespace kfcurvefilter_detail {

template <typename Filter, typename Curve>
GimbleKillerParameters::Walk GimbleKillerParameters::RebuildKeys(Filter& filter, Curve** curves, int count,
                                                                 const KAMRotationOrder& order, KError& error,
                                                                 KFCurve** rebuilt)
{
    const int keyCount = curves[0]->KeyGetCount();
    if (keyCount <= 0) {
        error.SetLastErrorID(0);
        return Walk::eRefused;
    }
    // The synchroniser adds keys, so it works on copies: a refusal after it leaves the curves
    // as they were. The keys it adds lie inside the span, which the write-back replaces.
    Owned<Curve> synced[4];
    if (mApplyKeySyncFilter)
        SyncedCopies(curves, count, filter.GetStartTime(), filter.GetStopTime(), synced);
    Curve* sources[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int c = 0; c < count; ++c)
        sources[c] = synced[c] ? synced[c].get() : curves[c];
    // Channels of other key counts would be read past their keys.
    for (int c = 1; c < count; ++c) {
        if (sources[c]->KeyGetCount() != sources[0]->KeyGetCount()) {
            error.SetLastErrorID(2);
            return Walk::eRefused;
        }
    }
    // The replacement of a span without keys would frame it with the curves' default values.
    if (!KeyInSpan(sources, count, filter.GetStartTime(), filter.GetStopTime()))
        return Walk::eNothingToMend;
    return WalkKeys(filter, sources, count, keyCount, order, rebuilt) ? Walk::eRebuilt : Walk::eRefused;
}

} // namespace kfcurvefilter_detail

KFCurveFilterGimbleKiller::KFCurveFilterGimbleKiller() : KFCurveFilter(kName, kErrors, 4) { Reset(); }

KFCurveFilterGimbleKiller::~KFCurveFilterGimbleKiller() = default;

bool KFCurveFilterGimbleKiller::Apply(KFCurve&)
{
    GetError().SetLastErrorID(2);
    return false;
}

bool KFCurveFilterGimbleKiller::Apply(KFCurve** curves, int count)
{
    if (!curves || count != 3 || !curves[0] || !curves[1] || !curves[2]) {
        GetError().SetLastError(2, "Need 3 KFCurve to apply a gimble killer filter.");
        return false;
    }
    LentRotationNode node(curves, 0);
    return node.Get() && Apply(*node.Get(), true);
}

bool KFCurveFilterGimbleKiller::Apply(KFCurveNode& node, bool)
{
    if (node.GetCount() != 3) {
        GetError().SetLastError(2, kNotThreeChildren);
        return false;
    }
    if (node.GetLayerType() != KFCurveNode::eLayerTypeEulerXYZ) {
        GetError().SetLastError(3, kNotRotationNode);
        return false;
    }
    const char* names[] = {"X", "Y", "Z"};
    KFCurve* curves[3];
    for (int c = 0; c < 3; ++c) {
        const KFCurveNode* channel = node.FindRecursive(names[c]);
        curves[c] = channel ? channel->FCurveGet() : nullptr;
        if (!curves[c]) {
            GetError().SetLastError(2, kNotThreeChildren);
            return false;
        }
    }
    KFCurve* rebuilt[4] = {nullptr, nullptr, nullptr, nullptr};
    const Walk walk = RebuildKeys(*this, curves, 3, KAMRotationOrder(node.GetRotationOrder()), GetError(), rebuilt);
    if (walk != Walk::eRebuilt)
        return walk == Walk::eNothingToMend;
    // The rebuilt curves belong to the copy from here on, and end with it.
    Owned<KFCurveNode> copy(node.CloneTemplate(false, false, false, -1));
    for (int c = 0; c < 3; ++c) {
        KFCurveNode* channel = copy ? copy->FindRecursive(names[c]) : nullptr;
        if (channel)
            channel->FCurveSet(rebuilt[c], true);
        else
            rebuilt[c]->Destroy();
    }
    if (copy)
        node.Replace(copy.get(), GetStartTime(), GetStopTime(), false, true, KTime(0));
    return true;
}

void KFCurveFilterGimbleKiller::Reset()
{
    mApplyKeySyncFilter = true;
    KFCurveFilter::Reset();
}

KZelAnimCurveFilterGimbleKiller::KZelAnimCurveFilterGimbleKiller() { FillError(kErrors, 4); }

KZelAnimCurveFilterGimbleKiller::~KZelAnimCurveFilterGimbleKiller() = default;

const char* KZelAnimCurveFilterGimbleKiller::GetName() const { return kName; }

bool KZelAnimCurveFilterGimbleKiller::NeedApply(KZelAnimCurveNode& node)
{
    int order = 0;
    std::vector<KZelAnimCurve*> curves;
    if (!ExamineNode(node, kNotAnimated, 3, kNotRotationNode, order, curves))
        return false;
    if (static_cast<int>(curves.size()) != ExpectedCurveCount()) {
        GetError()->SetLastError(2, kNotEnoughCurves);
        return false;
    }
    return true;
}

bool KZelAnimCurveFilterGimbleKiller::Apply(KZelAnimCurveNode& node)
{
    int order = 0;
    std::vector<KZelAnimCurve*> curves;
    if (!ExamineNode(node, kNotAnimated, 3, kNotRotationNode, order, curves))
        return false;
    mRotationOrder.SetOrder(order);
    if (static_cast<int>(curves.size()) != ExpectedCurveCount()) {
        GetError()->SetLastError(2, kNotEnoughCurves);
        return false;
    }
    return Apply(curves.data(), ExpectedCurveCount());
}

bool KZelAnimCurveFilterGimbleKiller::Apply(KZelAnimCurve** curves, int count)
{
    bool present = CurvesExpected(curves, count);
    for (int i = 0; present && i < count; ++i)
        present = curves[i]->GetKFCurve() != nullptr;
    if (!present) {
        GetError()->SetLastError(2, kNotEnoughCurves);
        return false;
    }
    KFCurve* rebuilt[4] = {nullptr, nullptr, nullptr, nullptr};
    const Walk walk = RebuildKeys(*this, curves, count, mRotationOrder, *GetError(), rebuilt);
    if (walk != Walk::eRebuilt)
        return walk == Walk::eNothingToMend;
    Owned<KFCurve> owned[4];
    for (int i = 0; i < count; ++i)
        owned[i].reset(rebuilt[i]);
    WriteBackRotation(mLayerType, mRotationOrder.GetOrder(), curves, rebuilt, GetStartTime(), GetStopTime());
    return true;
}

void KZelAnimCurveFilterGimbleKiller::Reset()
{
    mApplyKeySyncFilter = true;
    SceneRotationFilter::Reset();
}

} // namespace zelsdk_2012_0
