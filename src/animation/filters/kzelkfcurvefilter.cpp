#include "animation/filters/kzelkfcurvefilter.h"

#include "animation/filters/kzelkfcurvefiltermatrixconverter.h"
#include "animation/filters/kzelkfcurvefiltertss.h"

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "core/karraytemplate.h"

namespace zelsdk_2012_0 {

namespace {

typedef KArrayTemplate<KZelAnimCurve*> Curves;

} // namespace

KZelKFCurveFilter::KZelKFCurveFilter(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelKFCurveFilter, KZelObject>(manager, name), mTime(0)
{}

const char* KZelKFCurveFilter::GetName() const { return nullptr; }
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
int KZelKFCurveFilter::GetLastErrorID() const { return -1; }
const char* KZelKFCurveFilter::GetLastErrorString() const { return nullptr; }

bool KZelKFCurveFilter::NeedApply(KZelObject* object, KZelAnimStack* stack)
{
    if (!object || !stack)
        return false;
    Curves curves;
    GetAllAnimCurves(object, stack, curves);
    return NeedApply(curves.GetArray(), curves.GetCount());
}

bool KZelKFCurveFilter::NeedApply(KZelAnimStack* stack)
{
    if (!stack)
        return false;
    Curves curves;
    GetAllAnimCurves(stack, curves);
    return NeedApply(curves.GetArray(), curves.GetCount());
}

bool KZelKFCurveFilter::Apply(KZelObject* object, KZelAnimStack* stack)
{
    if (!object || !stack)
        return false;
    Curves curves;
    GetAllAnimCurves(object, stack, curves);
    return Apply(curves.GetArray(), curves.GetCount());
}

bool KZelKFCurveFilter::Apply(KZelAnimStack* stack)
{
    if (!stack)
        return false;
    Curves curves;
    GetAllAnimCurves(stack, curves);
    return Apply(curves.GetArray(), curves.GetCount());
}

void KZelKFCurveFilter::GetKFCurvesFromAnimCurve(KZelAnimCurve** curves, int count, KFCurve** out, int& outCount)
{
    if (!curves || !out)
        return;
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
    if (!filter || count < 1)
        return false;
    KFCurve** engines = static_cast<KFCurve**>(ZelSdkMalloc(sizeof(KFCurve*) * static_cast<size_t>(count)));
    int collected = 0;
    if (curves && engines)
        GetKFCurvesFromAnimCurve(curves, count, engines, collected);
    bool result = false;
    if (collected > 0)
        result = form == Form::eNeed ? filter->NeedApply(engines, collected) : filter->Apply(engines, collected);
    ZelSdkFree(engines);
    return result;
}

int KZelKFCurveFilter::ForwardKey(const KFCurveFilter* filter, KZelAnimCurve& curve, bool start)
{
    KFCurve* engine = filter ? curve.GetKFCurve() : nullptr;
    if (!engine)
        return 0;
    return start ? filter->GetStartKey(*engine) : filter->GetStopKey(*engine);
}

KTime& KZelKFCurveFilterTSS::GetShift() const
{
    // Without a wrapped filter there is no shift: a zero no caller can change for
    // long.
    static thread_local KTime none;
    none = KTime(0);
    return mFilter ? mFilter->GetShift() : none;
}

void KZelKFCurveFilterMatrixConverter::GetSourceMatrix(EMatrixID id, KZelXMatrix& matrix) const
{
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

bool KZelKFCurveFilterMatrixConverter::NeedApply(KZelAnimCurveNode* const nodes[3]) { return RunOnNodes(nodes, false); }

bool KZelKFCurveFilterMatrixConverter::Apply(KZelAnimCurveNode* const nodes[3]) { return RunOnNodes(nodes, true); }

} // namespace zelsdk_2012_0

namespace zelsdk_2012_0 {

bool KZelKFCurveFilter::ForwardNode(KFCurveFilter*, KZelAnimCurveNode&, Form) { return false; }

bool KZelKFCurveFilterMatrixConverter::RunOnNodes(KZelAnimCurveNode* const*, bool) { return false; }

} // namespace zelsdk_2012_0
