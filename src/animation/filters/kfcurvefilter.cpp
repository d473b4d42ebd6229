/*
 * Spreads a filter over curve arrays and curve-node trees until it reaches single curves, where a
 * subclass does the work, and turns the filter's time span into key indexes. The array and node
 * forms go through the virtual overloads, so a subclass's own versions take part on the way down.
 * The answers of the single calls are dropped on the way up.
 */
#include "animation/filters/kfcurvefilter.h"

#include "animation/filters/kfcurvefilterkeys.h"
#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"

namespace zelsdk_2012_0 {

using namespace kfcurvefilter_detail;

namespace {

/// The children first (the count read again after each: a filter may change the tree), then
/// the node's own curve; true.
template <typename Child, typename Own>
bool Walk(KFCurveNode& node, bool recursive, Child child, Own own)
{
    for (int i = 0; recursive && i < node.GetCount(); ++i) {
        if (KFCurveNode* next = node.Get(i))
            child(*next);
    }
    if (KFCurve* curve = node.FCurveGet())
        own(curve);
    return true;
}

} // namespace

// The span is empty of length until Reset or the setters open it, so a subclass meant for whole
// curves has to do that itself.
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
    return EachCurve(curves, count, [this](KFCurve& curve) { NeedApply(curve); });
}

bool KFCurveFilter::NeedApply(KFCurveNode& node, bool recursive)
{
    return Walk(node, recursive, [this, recursive](KFCurveNode& child) { NeedApply(child, recursive); },
                [this](KFCurve* curve) { NeedApply(&curve, 1); });
}

bool KFCurveFilter::Apply(KFCurve** curves, int count)
{
    return EachCurve(curves, count, [this](KFCurve& curve) { Apply(curve); });
}

bool KFCurveFilter::Apply(KFCurveNode& node, bool recursive)
{
    // A subclass's node override runs again for each child, and a child it refuses does not stop
    // the siblings.
    return Walk(node, recursive, [this, recursive](KFCurveNode& child) { Apply(child, recursive); },
                [this](KFCurve* curve) { Apply(*curve); });
}

void KFCurveFilter::Reset()
{
    mStart = KFCURVEFILTER_LOWEST_TIME;
    mStop = KFCURVEFILTER_HIGHEST_TIME;
}

} // namespace zelsdk_2012_0
