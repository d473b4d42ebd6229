/*
 * Wraps a filter for key times as an SDK object, adding a shift and a scale to the shared
 * forwarding. Both values are held by the wrapped filter.
 */
#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERTSS_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERTSS_H

#include "animation/filters/kfcurvefiltertimeshiftandscale.h"
#include "animation/filters/kzelkfcurvefilter.h"

namespace zelsdk_2012_0 {

/// Shifts and scales key times ("TimeShiftAndScaleFilter").
class KZelKFCurveFilterTSS : public KZelKFCurveFilterOf<KZelKFCurveFilterTSS, KFCurveFilterTimeShiftAndScale>
{
public:
    /// The wrapped filter's shift; 0 without one.
    KTime& GetShift() const;
    void SetShift(KTime& shift)
    {
        if (mFilter)
            mFilter->SetShift(shift);
    }
    // Without a wrapped filter this gives 0.0, not the neutral factor 1.0, so it should not be
    // used as a multiplier unchecked.
    double GetScale() const { return mFilter ? mFilter->GetScale() : 0.0; }
    void SetScale(double value)
    {
        if (mFilter)
            mFilter->SetScale(value);
    }

protected:
    friend class KZelObjectClass<KZelKFCurveFilterTSS, KZelKFCurveFilter>;
    KZelKFCurveFilterTSS(KZelSdkManager& manager, const char* name)
        : KZelKFCurveFilterOf<KZelKFCurveFilterTSS, KFCurveFilterTimeShiftAndScale>(manager, name)
    {}
};

} // namespace zelsdk_2012_0

#endif
