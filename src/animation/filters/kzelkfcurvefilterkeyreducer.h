#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERKEYREDUCER_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERKEYREDUCER_H

#include "animation/filters/kzelkfcurvefilter.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// Removes keys that the curve does not need.
class KZelKFCurveFilterKeyReducer : public KZelObjectClass<KZelKFCurveFilterKeyReducer, KZelKFCurveFilter>
{
protected:
    friend class KZelObjectClass<KZelKFCurveFilterKeyReducer, KZelKFCurveFilter>;
    KZelKFCurveFilterKeyReducer(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelKFCurveFilterKeyReducer, KZelKFCurveFilter>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
