#ifndef ZEL_ANIMATION_FILTERS_KFCURVEFILTERTIMESHIFTANDSCALE_H
#define ZEL_ANIMATION_FILTERS_KFCURVEFILTERTIMESHIFTANDSCALE_H

#include "animation/filters/kfcurvefilter.h"
#include "animation/filters/kzelanimcurvefilter.h"
#include "core/ktime.h"

namespace zelsdk_2012_0 {

// Moves every key: its time plus the shift, then, for a positive scale other than 1, that
// time times the scale. The span is not used. A filtered curve answers false even though its
// keys moved: success shows only as the absence of a new error. A shift or scale that would
// take a key outside the time range, or make two keys meet, is refused with error 1 and moves
// nothing.

/// On the curve engine's curves. The span stays (0, 0) after construction.
class KFCurveFilterTimeShiftAndScale : public KFCurveFilter
{
public:
    KFCurveFilterTimeShiftAndScale();
    KFCurveFilterTimeShiftAndScale(const KFCurveFilterTimeShiftAndScale& other) = default;
    KFCurveFilterTimeShiftAndScale& operator=(const KFCurveFilterTimeShiftAndScale& other) = default;
    ~KFCurveFilterTimeShiftAndScale() override;

    virtual KTime& GetShift() { return mShift; }
    virtual void SetShift(KTime& shift) { mShift = shift; }
    virtual double GetScale() { return mScale; }
    virtual void SetScale(double scale) { mScale = scale; }

    using KFCurveFilter::NeedApply;
    bool Apply(KFCurve& curve) override;
    bool Apply(KFCurve** curves, int count) override { return KFCurveFilter::Apply(curves, count); }
    bool Apply(KFCurveNode& node, bool recursive = true) override { return KFCurveFilter::Apply(node, recursive); }

private:
    KTime mShift;
    double mScale = 1.0;
};

/// On the scene's animation curves. Reset restores shift 0 and scale 1 and leaves the span.
class KZelAnimCurveFilterTSS : public KZelAnimCurveFilter
{
public:
    KZelAnimCurveFilterTSS();
    KZelAnimCurveFilterTSS(const KZelAnimCurveFilterTSS& other) = default;
    KZelAnimCurveFilterTSS& operator=(const KZelAnimCurveFilterTSS& other) = default;
    ~KZelAnimCurveFilterTSS() override;

    const char* GetName() const override;

    KTime GetShift() const { return mShift; }
    void SetShift(KTime& shift) { mShift = shift; }
    double GetScale() const { return mScale; }
    void SetScale(double scale) { mScale = scale; }

    using KZelAnimCurveFilter::Apply;
    bool Apply(KZelAnimCurve& curve) override;
    void Reset() override;

private:
    KTime mShift;
    double mScale = 1.0;
};

} // namespace zelsdk_2012_0

#endif
