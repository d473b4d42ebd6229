#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERSCALE_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERSCALE_H

#include "animation/filters/kzelkfcurvefilter.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// Scales the values of curves.
class KZelKFCurveFilterScale : public KZelObjectClass<KZelKFCurveFilterScale, KZelKFCurveFilter>
{
protected:
    friend class KZelObjectClass<KZelKFCurveFilterScale, KZelKFCurveFilter>;
    KZelKFCurveFilterScale(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelKFCurveFilterScale, KZelKFCurveFilter>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
