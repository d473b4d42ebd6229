#include "animation/filters/kfcurvefilter.h"

#include "animation/filters/kfcurvefilterkeys.h"
#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"

namespace zelsdk_2012_0 {

using namespace kfcurvefilter_detail;

KFCurveFilter::KFCurveFilter(const char* name, const char** messages, int messageCount)
    : mName(name), mStart(0), mStop(0), mError(messages, messageCount)
{
}

KFCurveFilter::~KFCurveFilter() = default;

int KFCurveFilter::GetStartKey(KFCurve& curve) const { return StartKey(curve, mStart, Rounding::eTruncate); }

int KFCurveFilter::GetStopKey(KFCurve& curve) const { return StopKey(curve, mStop, Rounding::eTruncate); }

bool KFCurveFilter::NeedApply(KFCurve&) { return true; }

bool KFCurveFilter::NeedApply(KFCurve** curves, int count)
{
    if (!curves)
        return count <= 0;
    for (int i = 0; i < count; ++i) {
        if (curves[i])
            NeedApply(*curves[i]);
    }
    return true;
}

bool KFCurveFilter::NeedApply(KFCurveNode& node, bool recursive)
{
    if (recursive) {
        // The count is read again after each child: a filter may change the tree.
        for (int i = 0; i < node.GetCount(); ++i) {
            if (KFCurveNode* child = node.Get(i))
                NeedApply(*child, recursive);
        }
    }
    if (KFCurve* curve = node.FCurveGet())
        NeedApply(&curve, 1);
    return true;
}

bool KFCurveFilter::Apply(KFCurve** curves, int count)
{
    if (!curves)
        return count <= 0;
    for (int i = 0; i < count; ++i) {
        if (curves[i])
            Apply(*curves[i]);
    }
    return true;
}

bool KFCurveFilter::Apply(KFCurveNode& node, bool recursive)
{
    if (recursive) {
        for (int i = 0; i < node.GetCount(); ++i) {
            if (KFCurveNode* child = node.Get(i))
                Apply(*child, recursive);
        }
    }
    if (KFCurve* curve = node.FCurveGet())
        Apply(*curve);
    return true;
}

void KFCurveFilter::Reset()
{
    mStart = KFCURVEFILTER_LOWEST_TIME;
    mStop = KFCURVEFILTER_HIGHEST_TIME;
}

} // namespace zelsdk_2012_0
