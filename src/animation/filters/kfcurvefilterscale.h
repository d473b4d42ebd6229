#ifndef ZEL_ANIMATION_FILTERS_KFCURVEFILTERSCALE_H
#define ZEL_ANIMATION_FILTERS_KFCURVEFILTERSCALE_H

#include "animation/filters/kfcurvefilter.h"
#include "animation/filters/kzelanimcurvefilter.h"

namespace zelsdk_2012_0 {

// Multiplies the values of the keys inside the span by a factor. A negative factor also turns
// the slopes of user and auto tangents around; slopes are never scaled. A factor of exactly 0
// or 1 is refused with error 1.

/// On the curve engine's curves; the factor starts at 0, so a new filter refuses to run until
/// it is given one. The curve's own value is scaled too.
class KFCurveFilterScale : public KFCurveFilter
{
public:
    KFCurveFilterScale();
    KFCurveFilterScale(const KFCurveFilterScale& other) = default;
    KFCurveFilterScale& operator=(const KFCurveFilterScale& other) = default;
    ~KFCurveFilterScale() override;

    double GetScale() const { return mScale; }
    void SetScale(double scale) { mScale = scale; }

    using KFCurveFilter::NeedApply;
    bool Apply(KFCurve& curve) override;
    bool Apply(KFCurve** curves, int count) override { return KFCurveFilter::Apply(curves, count); }
    bool Apply(KFCurveNode& node, bool recursive = true) override { return KFCurveFilter::Apply(node, recursive); }
    /// Factor 0 and the whole-curve span.
    void Reset() override;

private:
    double mScale = 0.0;
};

/// On the scene's animation curves; the factor starts at 1.
class KZelAnimCurveFilterScale : public KZelAnimCurveFilter
{
public:
    KZelAnimCurveFilterScale();
    KZelAnimCurveFilterScale(const KZelAnimCurveFilterScale& other) = default;
    KZelAnimCurveFilterScale& operator=(const KZelAnimCurveFilterScale& other) = default;
    ~KZelAnimCurveFilterScale() override;

    const char* GetName() const override;

    double GetScale() const { return mScale; }
    void SetScale(double scale) { mScale = scale; }

    using KZelAnimCurveFilter::Apply;
    bool Apply(KZelAnimCurve& curve) override;
    /// Scales every channel's value (even by 0 or 1), then each channel's first curve; the
    /// logical AND of the curves' results, true without curves.
    bool Apply(KZelAnimCurveNode& node) override;
    /// Factor 1 and the whole-curve span.
    void Reset() override;

private:
    double mScale = 1.0;
};

} // namespace zelsdk_2012_0

#endif
