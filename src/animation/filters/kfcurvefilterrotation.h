#ifndef ZEL_ANIMATION_FILTERS_KFCURVEFILTERROTATION_H
#define ZEL_ANIMATION_FILTERS_KFCURVEFILTERROTATION_H

#include "animation/filters/kzelanimcurvefilter.h"

#include <vector>

namespace zelsdk_2012_0 {
namespace kfcurvefilter_detail {

/// What the rotation filters on the scene's curves share: they work only on the three curves
/// of an Euler rotation, or the four of a quaternion rotation once a node check has seen one,
/// and refuse single curves, objects and stacks without an error.
class SceneRotationFilter : public KZelAnimCurveFilter
{
public:
    /// False.
    bool NeedApply(KZelAnimCurve& curve) override;
    /// True exactly for three curves.
    bool NeedApply(KZelAnimCurve** curves, int count) override;
    /// False.
    bool NeedApply(KZelObject* object, KZelAnimStack* stack) override;
    bool NeedApply(KZelAnimStack* stack) override;
    using KZelAnimCurveFilter::NeedApply;
    /// False, no error.
    bool Apply(KZelAnimCurve& curve) override;
    using KZelAnimCurveFilter::Apply;
    /// False, no error.
    bool Apply(KZelObject* object, KZelAnimStack* stack) override;
    bool Apply(KZelAnimStack* stack) override;
    /// No node's layer type, the whole-curve span.
    void Reset() override;

protected:
    SceneRotationFilter() = default;
    /// Four curves after a quaternion node, three otherwise, none of them null.
    bool CurvesExpected(KZelAnimCurve* const* curves, int count) const;
    int ExpectedCurveCount() const;
    /// What the node forms learn of a curve node through its curve-engine node, kept as the
    /// layer type: false, error 0 with notAnimated, for a node without animation; false, no
    /// error, without a curve-engine node; false, error notRotationId with notRotation, for a
    /// node of neither rotation layer type. Otherwise rotationOrder receives the node's order
    /// and curves the first curve of each channel that has one, in channel order.
    bool ExamineNode(KZelAnimCurveNode& node, const char* notAnimated, int notRotationId, const char* notRotation,
                     int& rotationOrder, std::vector<KZelAnimCurve*>& curves);

    /// Of the last rotation node seen: 2 Euler, 4 quaternion, 0 none.
    int mLayerType = 0;
};

} // namespace kfcurvefilter_detail
} // namespace zelsdk_2012_0

#endif
