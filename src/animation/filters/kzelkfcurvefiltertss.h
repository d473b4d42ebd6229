#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERTSS_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERTSS_H

#include "animation/filters/kzelkfcurvefilter.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// Shifts and scales curves in time.
class KZelKFCurveFilterTSS : public KZelObjectClass<KZelKFCurveFilterTSS, KZelKFCurveFilter>
{
protected:
    friend class KZelObjectClass<KZelKFCurveFilterTSS, KZelKFCurveFilter>;
    KZelKFCurveFilterTSS(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelKFCurveFilterTSS, KZelKFCurveFilter>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
