#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERRESAMPLE_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERRESAMPLE_H

#include "animation/filters/kzelkfcurvefilter.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// Puts a key on every frame.
class KZelKFCurveFilterResample : public KZelObjectClass<KZelKFCurveFilterResample, KZelKFCurveFilter>
{
protected:
    friend class KZelObjectClass<KZelKFCurveFilterResample, KZelKFCurveFilter>;
    KZelKFCurveFilterResample(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelKFCurveFilterResample, KZelKFCurveFilter>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
