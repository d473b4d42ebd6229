#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERCONSTANTKEYREDUCER_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERCONSTANTKEYREDUCER_H

#include "animation/filters/kzelkfcurvefilter.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// Removes keys that repeat their neighbours' values.
class KZelKFCurveFilterConstantKeyReducer
    : public KZelObjectClass<KZelKFCurveFilterConstantKeyReducer, KZelKFCurveFilter>
{
protected:
    friend class KZelObjectClass<KZelKFCurveFilterConstantKeyReducer, KZelKFCurveFilter>;
    KZelKFCurveFilterConstantKeyReducer(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelKFCurveFilterConstantKeyReducer, KZelKFCurveFilter>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
