#include "animation/filters/kfcurvefilterrotation.h"

#include "animation/kfcurvenode.h"

namespace zelsdk_2012_0 {
namespace kfcurvefilter_detail {

bool SceneRotationFilter::NeedApply(KZelAnimCurve&) { return false; }

bool SceneRotationFilter::NeedApply(KZelAnimCurve**, int count) { return count == 3; }

bool SceneRotationFilter::NeedApply(KZelObject*, KZelAnimStack*) { return false; }

bool SceneRotationFilter::NeedApply(KZelAnimStack*) { return false; }

bool SceneRotationFilter::Apply(KZelAnimCurve&) { return false; }

bool SceneRotationFilter::Apply(KZelObject*, KZelAnimStack*) { return false; }

bool SceneRotationFilter::Apply(KZelAnimStack*) { return false; }

void SceneRotationFilter::Reset()
{
    mLayerType = 0;
    KZelAnimCurveFilter::Reset();
}

bool SceneRotationFilter::CurvesExpected(KZelAnimCurve* const* curves, int count) const
{
    const int expected = mLayerType == KFCurveNode::eLayerTypeQuat ? 4 : 3;
    bool present = curves && count == expected;
    for (int i = 0; present && i < count; ++i)
        present = curves[i] != nullptr;
    return present;
}

} // namespace kfcurvefilter_detail
} // namespace zelsdk_2012_0
