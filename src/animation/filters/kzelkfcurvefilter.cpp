/*
 * Supplies the neutral answers of the filter base and the shared forwarding that subclasses run on
 * their wrapped curve-engine filter. An object or stack request gathers its scene curves and goes
 * through the virtual array form, so a subclass that overrides the array form handles those
 * requests too. The array form collects the curve-engine curve behind each scene curve in a
 * temporary buffer and makes one call on the wrapped filter with them. Without a wrapped filter
 * the forwarding answers false or 0. The out-of-line members of the time-shift and
 * matrix-converter filters are here as well.
 */
#include "animation/filters/kzelkfcurvefilter.h"

#include "animation/filters/kzelkfcurvefiltermatrixconverter.h"
#include "animation/filters/kzelkfcurvefiltertss.h"

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "core/karraytemplate.h"
#include "object/kdatatype.h"

namespace zelsdk_2012_0 {

namespace {

typedef KArrayTemplate<KZelAnimCurve*> Curves;

} // namespace

/// Gathers the curves with fill and hands them all at once to the filter's array form.
template <typename Fill>
bool KZelKFCurveFilter::Gathered(KZelKFCurveFilter& filter, Form form, Fill fill)
{
    // The array lives only for this call and holds pointers alone. If fill finds nothing, the
    // array form still runs with a count of 0, which ForwardArray answers with false.
    Curves curves;
    fill(curves);
    return form == Form::eNeed ? filter.NeedApply(curves.GetArray(), curves.GetCount())
                               : filter.Apply(curves.GetArray(), curves.GetCount());
}

KZelKFCurveFilter::KZelKFCurveFilter(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelKFCurveFilter, KZelObject>(manager, name), mTime(0)
{}

const char* KZelKFCurveFilter::GetName() const { return nullptr; }
// Start and stop both return the same field, so in the base the span begins and ends at one time,
// 0 after construction.
KTime& KZelKFCurveFilter::GetStartTime() { return mTime; }
void KZelKFCurveFilter::SetStartTime(KTime&) {}
KTime& KZelKFCurveFilter::GetStopTime() { return mTime; }
void KZelKFCurveFilter::SetStopTime(KTime&) {}
int KZelKFCurveFilter::GetStartKey(KFCurve&) const { return 0; }
int KZelKFCurveFilter::GetStartKey(KZelAnimCurve&) const { return 0; }
int KZelKFCurveFilter::GetStopKey(KFCurve&) const { return 0; }
int KZelKFCurveFilter::GetStopKey(KZelAnimCurve&) const { return 0; }

bool KZelKFCurveFilter::NeedApply(KFCurve&) { return false; }
bool KZelKFCurveFilter::NeedApply(KFCurve**, int) { return false; }
bool KZelKFCurveFilter::NeedApply(KFCurveNode&, bool) { return false; }
bool KZelKFCurveFilter::NeedApply(KZelAnimCurve&) { return false; }
bool KZelKFCurveFilter::NeedApply(KZelAnimCurve**, int) { return false; }
bool KZelKFCurveFilter::NeedApply(KZelAnimCurveNode&) { return false; }
bool KZelKFCurveFilter::Apply(KFCurve&) { return false; }
bool KZelKFCurveFilter::Apply(KFCurve**, int) { return false; }
bool KZelKFCurveFilter::Apply(KFCurveNode&, bool) { return false; }
bool KZelKFCurveFilter::Apply(KZelAnimCurve&) { return false; }
bool KZelKFCurveFilter::Apply(KZelAnimCurve**, int) { return false; }
bool KZelKFCurveFilter::Apply(KZelAnimCurveNode&) { return false; }
void KZelKFCurveFilter::Reset() {}
KError* KZelKFCurveFilter::GetError() { return nullptr; }
// -1 stands for "no filter to ask" and is also what the forwarding template returns when it has no
// wrapped filter.
int KZelKFCurveFilter::GetLastErrorID() const { return -1; }
const char* KZelKFCurveFilter::GetLastErrorString() const { return nullptr; }

bool KZelKFCurveFilter::NeedApply(KZelObject* object, KZelAnimStack* stack)
{
    // The null tests come first and short-circuit, so GetAllAnimCurves never sees a null object or
    // stack. Capturing by reference is enough because Gathered runs the lambda before it returns.
    return object && stack && Gathered(*this, Form::eNeed, [&](Curves& c) { GetAllAnimCurves(object, stack, c); });
}

bool KZelKFCurveFilter::NeedApply(KZelAnimStack* stack)
{
    return stack && Gathered(*this, Form::eNeed, [&](Curves& c) { GetAllAnimCurves(stack, c); });
}

bool KZelKFCurveFilter::Apply(KZelObject* object, KZelAnimStack* stack)
{
    return object && stack && Gathered(*this, Form::eApply, [&](Curves& c) { GetAllAnimCurves(object, stack, c); });
}

bool KZelKFCurveFilter::Apply(KZelAnimStack* stack)
{
    return stack && Gathered(*this, Form::eApply, [&](Curves& c) { GetAllAnimCurves(stack, c); });
}

// The caller must give out room for count entries. Gaps are closed up, so positions in out need
// not match those in curves: for {a, null, b}, where a and b both have engine curves, out receives
// two entries and outCount is 2.
void KZelKFCurveFilter::GetKFCurvesFromAnimCurve(KZelAnimCurve** curves, int count, KFCurve** out, int& outCount)
{
    if (!curves || !out)
        return;
    // Set only after the null test, so a caller that may pass null has to initialise its own
    // counter, as ForwardArray does.
    outCount = 0;
    for (int i = 0; i < count; ++i) {
        // A scene curve that lends no curve-engine curve has nothing to filter.
        if (KFCurve* engine = curves[i] ? curves[i]->GetKFCurve() : nullptr)
            out[outCount++] = engine;
    }
}

bool KZelKFCurveFilter::ForwardCurve(KFCurveFilter* filter, KZelAnimCurve& curve, Form form)
{
    KFCurve* engine = filter ? curve.GetKFCurve() : nullptr;
    if (!engine)
        return false;
    return form == Form::eNeed ? filter->NeedApply(*engine) : filter->Apply(*engine);
}

bool KZelKFCurveFilter::ForwardArray(KFCurveFilter* filter, KZelAnimCurve** curves, int count, Form form)
{
    // Tested before the size computation: a negative count cast to size_t would become an enormous
    // allocation request.
    if (!filter || count < 1)
        return false;
    // Sized for the worst case, in which every scene curve has an engine curve behind it.
    KFCurve** engines = static_cast<KFCurve**>(ZelSdkMalloc(sizeof(KFCurve*) * static_cast<size_t>(count)));
    int collected = 0;
    // When the buffer could not be allocated, collected stays 0, the filter is not called and the
    // result is false.
    if (curves && engines)
        GetKFCurvesFromAnimCurve(curves, count, engines, collected);
    bool result = false;
    if (collected > 0)
        result = form == Form::eNeed ? filter->NeedApply(engines, collected) : filter->Apply(engines, collected);
    // The buffer held borrowed pointers, so only the array itself goes and the curves are left
    // alone.
    ZelSdkFree(engines);
    return result;
}

// A result of 0 is ambiguous: it can be the index of a real key or mean that there was no filter
// or no engine curve.
int KZelKFCurveFilter::ForwardKey(const KFCurveFilter* filter, KZelAnimCurve& curve, bool start)
{
    KFCurve* engine = filter ? curve.GetKFCurve() : nullptr;
    if (!engine)
        return 0;
    return start ? filter->GetStartKey(*engine) : filter->GetStopKey(*engine);
}

KTime& KZelKFCurveFilterTSS::GetShift() const
{
    // The wrapped filter's own reference is passed on, not a copy. The fallback below needs a
    // const_cast because GetStartTime is not const, and its qualified name bypasses the virtual
    // override.
    if (mFilter)
        return mFilter->GetShift();
    // Without a wrapped filter, the base's time: 0, which no setter changes.
    return const_cast<KZelKFCurveFilterTSS*>(this)->KZelKFCurveFilter::GetStartTime();
}

void KZelKFCurveFilterMatrixConverter::GetSourceMatrix(EMatrixID id, KZelXMatrix& matrix) const
{
    // Without a wrapped filter the matrix keeps whatever the caller put in it, so callers should
    // initialise it first.
    if (mFilter)
        mFilter->GetSourceMatrix(id, matrix);
}

void KZelKFCurveFilterMatrixConverter::SetSourceMatrix(EMatrixID id, KZelXMatrix& matrix)
{
    if (mFilter)
        mFilter->SetSourceMatrix(id, matrix);
}

void KZelKFCurveFilterMatrixConverter::GetDestMatrix(EMatrixID id, KZelXMatrix& matrix) const
{
    if (mFilter)
        mFilter->GetDestMatrix(id, matrix);
}

void KZelKFCurveFilterMatrixConverter::SetDestMatrix(EMatrixID id, KZelXMatrix& matrix)
{
    if (mFilter)
        mFilter->SetDestMatrix(id, matrix);
}

// The [3] in the parameter is only a pointer to the compiler, which does not check the length.
// RunOnNodes reads entries 0 to 2, so the caller must supply three.
bool KZelKFCurveFilterMatrixConverter::NeedApply(KZelAnimCurveNode* const nodes[3]) { return RunOnNodes(nodes, false); }

bool KZelKFCurveFilterMatrixConverter::Apply(KZelAnimCurveNode* const nodes[3]) { return RunOnNodes(nodes, true); }

bool KZelKFCurveFilter::ForwardNode(KFCurveFilter* filter, KZelAnimCurveNode& node, Form form)
{
    // The curve node keeps its bridge: it is not released here.
    KFCurveNode* bridge = filter ? node.GetKFCurveNode(false) : nullptr;
    // A curve node that has no engine node gives false, the same answer as a missing filter.
    if (!bridge)
        return false;
    return form == Form::eNeed ? filter->NeedApply(*bridge, true) : filter->Apply(*bridge, true);
}

bool KZelKFCurveFilterMatrixConverter::RunOnNodes(KZelAnimCurveNode* const* nodes, bool apply)
{
    // Everything is checked before the temporary node exists, so these early returns have nothing
    // to clean up.
    if (!mFilter || !nodes || !nodes[0] || !nodes[1] || !nodes[2])
        return false;
    // The filter takes a single node, so the three bridges are hung for the length of the call
    // under a temporary parent.
    KFCurveNode* transform = KFCurveNodeCreate("Transform", KDataTypeNumber::DataType, 1, 0);
    if (!transform)
        return false;
    // Counts the bridges attached so far, so that the clean-up detaches exactly those. If nodes[2]
    // has no bridge, added stops at 2, the filter is skipped and children 1 and 0 are removed,
    // last first.
    int added = 0;
    for (; added < 3; ++added) {
        KFCurveNode* bridge = nodes[added]->GetKFCurveNode(false);
        if (!bridge)
            break;
        transform->Add(bridge);
    }
    bool result = false;
    if (added == 3)
        result = apply ? mFilter->Apply(*transform, false) : mFilter->NeedApply(*transform, false);
    // The bridges stay with their curve nodes.
    while (added > 0)
        transform->Remove(--added);
    // Destroyed only after the loop above has detached the bridges, so that they do not go with
    // their temporary parent.
    transform->Destroy(0);
    return result;
}

} // namespace zelsdk_2012_0
