/*
 * Wraps a resampling filter as an SDK object, adding its period and two mode switches to the
 * shared forwarding. The settings are held by the wrapped filter and are lost without one.
 */
#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERRESAMPLE_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERRESAMPLE_H

#include "animation/filters/kfcurvefilterresample.h"
#include "animation/filters/kzelkfcurvefilter.h"

namespace zelsdk_2012_0 {

/// Resamples curves at a fixed period ("FCurve Resample").
class KZelKFCurveFilterResample : public KZelKFCurveFilterOf<KZelKFCurveFilterResample, KFCurveFilterResample>
{
public:
    void SetKeysOnFrame(bool keysOnFrame)
    {
        if (mFilter)
            mFilter->SetKeysOnFrame(keysOnFrame);
    }
    bool GetKeysOnFrame() const { return mFilter && mFilter->GetKeysOnFrame(); }
    // A default KTime is returned when there is no wrapped filter.
    KTime GetPeriodTime() const { return mFilter ? mFilter->GetPeriodTime() : KTime(); }
    // The period is a non-const reference, so it must be a named KTime, not a temporary.
    void SetPeriodTime(KTime& period)
    {
        if (mFilter)
            mFilter->SetPeriodTime(period);
    }
    bool GetIntelligentMode() const { return mFilter ? mFilter->GetIntelligentMode() : bool(); }
    void SetIntelligentMode(bool value)
    {
        if (mFilter)
            mFilter->SetIntelligentMode(value);
    }

protected:
    friend class KZelObjectClass<KZelKFCurveFilterResample, KZelKFCurveFilter>;
    KZelKFCurveFilterResample(KZelSdkManager& manager, const char* name)
        : KZelKFCurveFilterOf<KZelKFCurveFilterResample, KFCurveFilterResample>(manager, name)
    {}
};

} // namespace zelsdk_2012_0

#endif
