/*
 * Wraps a key-reducing filter as an SDK object, adding its precision and key-sync settings to the
 * shared forwarding. The values live in the wrapped filter alone.
 */
#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERKEYREDUCER_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERKEYREDUCER_H

#include "animation/filters/kfcurvefilterkeyreducer.h"
#include "animation/filters/kzelkfcurvefilter.h"

namespace zelsdk_2012_0 {

/// Fits curves with fewer keys ("Bezier Fit/Key Reducer").
class KZelKFCurveFilterKeyReducer : public KZelKFCurveFilterOf<KZelKFCurveFilterKeyReducer, KFCurveFilterKeyReducer>
{
public:
    // Gives 0.0 when there is no wrapped filter, and SetPrecision then has no effect, so a value
    // set may not read back.
    double GetPrecision() const { return mFilter ? mFilter->GetPrecision() : double(); }
    void SetPrecision(double value)
    {
        if (mFilter)
            mFilter->SetPrecision(value);
    }
    bool GetKeySync() const { return mFilter ? mFilter->GetKeySync() : bool(); }
    void SetKeySync(bool value)
    {
        if (mFilter)
            mFilter->SetKeySync(value);
    }

protected:
    // Needed because the constructor is protected.
    friend class KZelObjectClass<KZelKFCurveFilterKeyReducer, KZelKFCurveFilter>;
    KZelKFCurveFilterKeyReducer(KZelSdkManager& manager, const char* name)
        : KZelKFCurveFilterOf<KZelKFCurveFilterKeyReducer, KFCurveFilterKeyReducer>(manager, name)
    {}
};

} // namespace zelsdk_2012_0

#endif
