/*
 * Wraps an unrolling filter for rotation curves as an SDK object, adding its quality, path-test
 * and rotation-order settings to the shared forwarding. Stacks alone are refused, and the using
 * declarations keep the other inherited forms visible beside those overrides.
 */
#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERUNROLL_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERUNROLL_H

#include "animation/filters/kfcurvefilterunroll.h"
#include "animation/filters/kzelkfcurvefilter.h"

namespace zelsdk_2012_0 {

/// Makes rotation curves continuous ("Unroll Filter").
class KZelKFCurveFilterUnroll : public KZelKFCurveFilterOf<KZelKFCurveFilterUnroll, KFCurveFilterUnroll>
{
public:
    using KZelKFCurveFilter::Apply;
    using KZelKFCurveFilter::NeedApply;

    double GetQualityTolerance() const { return mFilter ? mFilter->GetQualityTolerance() : double(); }
    void SetQualityTolerance(double value)
    {
        if (mFilter)
            mFilter->SetQualityTolerance(value);
    }
    bool GetTestForPath() const { return mFilter ? mFilter->GetTestForPath() : bool(); }
    void SetTestForPath(bool value)
    {
        if (mFilter)
            mFilter->SetTestForPath(value);
    }
    // Write-only here: the order goes to the wrapped filter as a plain int and cannot be read back
    // through this class.
    void SetRotationOrder(int value)
    {
        if (mFilter)
            mFilter->SetRotationOrder(value);
    }

    /// A whole stack: false, nothing changed and no error.
    bool NeedApply(KZelAnimStack*) override { return false; }
    // An object together with a stack still works through the base, which gathers that object's
    // curves for the array form.
    bool Apply(KZelAnimStack*) override { return false; }

protected:
    friend class KZelObjectClass<KZelKFCurveFilterUnroll, KZelKFCurveFilter>;
    KZelKFCurveFilterUnroll(KZelSdkManager& manager, const char* name)
        : KZelKFCurveFilterOf<KZelKFCurveFilterUnroll, KFCurveFilterUnroll>(manager, name)
    {}
};

} // namespace zelsdk_2012_0

#endif
