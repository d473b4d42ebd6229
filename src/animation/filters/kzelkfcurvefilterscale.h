#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERSCALE_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERSCALE_H

#include "animation/filters/kfcurvefilterscale.h"
#include "animation/filters/kzelkfcurvefilter.h"

namespace zelsdk_2012_0 {

/// Scales the values of curves ("Filter Scale").
class KZelKFCurveFilterScale : public KZelKFCurveFilterOf<KZelKFCurveFilterScale, KFCurveFilterScale>
{
public:
    /// The factor rounded to single precision.
    float GetScale() const { return mFilter ? static_cast<float>(mFilter->GetScale()) : 0.0f; }
    /// The factor widened to double: SetScale(2.5f) stores exactly 2.5.
    void SetScale(float scale)
    {
        if (mFilter)
            mFilter->SetScale(static_cast<double>(scale));
    }

protected:
    friend class KZelObjectClass<KZelKFCurveFilterScale, KZelKFCurveFilter>;
    KZelKFCurveFilterScale(KZelSdkManager& manager, const char* name)
        : KZelKFCurveFilterOf<KZelKFCurveFilterScale, KFCurveFilterScale>(manager, name)
    {}
};

} // namespace zelsdk_2012_0

#endif
