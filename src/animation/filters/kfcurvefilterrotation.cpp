/*
 * Common ground for scene filters that treat a rotation's curves as one group. Examining a node
 * records its layer type, and that stored value then decides whether a curve array must hold three
 * or four entries. A node must therefore be examined before quaternion curves are checked, and
 * Reset brings the expectation back to three.
 */
#include "animation/filters/kfcurvefilterrotation.h"

#include "animation/kfcurvenode.h"
#include "animation/kzelanimcurvenode.h"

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

int SceneRotationFilter::ExpectedCurveCount() const { return mLayerType == KFCurveNode::eLayerTypeQuat ? 4 : 3; }

bool SceneRotationFilter::ExamineNode(KZelAnimCurveNode& node, const char* notAnimated, int notRotationId,
                                      const char* notRotation, int& rotationOrder, std::vector<KZelAnimCurve*>& curves)
{
    if (!node.IsAnimated(false)) {
        GetError()->SetLastError(0, notAnimated);
        return false;
    }
    KFCurveNode* engine = node.GetKFCurveNode(false);
    if (!engine)
        return false;
    // Both values are read before the engine node is released, and the pointer is not used
    // afterwards. The layer type is stored even when the node is refused below; any type but
    // quaternion makes the expected count three.
    mLayerType = engine->GetLayerType();
    rotationOrder = engine->GetRotationOrder();
    node.ReleaseKFCurveNode();
    if (mLayerType != KFCurveNode::eLayerTypeEulerXYZ && mLayerType != KFCurveNode::eLayerTypeQuat) {
        GetError()->SetLastError(notRotationId, notRotation);
        return false;
    }
    // Reached only by an accepted node, so a refusal leaves the caller's list as it was. A channel
    // without a curve adds no entry: an Euler node with curves on two of three channels yields
    // two, which CurvesExpected rejects.
    curves.clear();
    for (unsigned int c = 0; c < node.GetChannelsCount(); ++c) {
        if (KZelAnimCurve* curve = node.GetCurve(c, 0, nullptr))
            curves.push_back(curve);
    }
    return true;
}

bool SceneRotationFilter::CurvesExpected(KZelAnimCurve* const* curves, int count) const
{
    // The null array and the count are tested first, so the loop never indexes a missing array or
    // one of the wrong length.
    bool present = curves && count == ExpectedCurveCount();
    for (int i = 0; present && i < count; ++i)
        present = curves[i] != nullptr;
    return present;
}

} // namespace kfcurvefilter_detail
} // namespace zelsdk_2012_0
