#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERGIMBLEKILLER_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERGIMBLEKILLER_H

#include "animation/filters/kzelkfcurvefilter.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// Takes gimbal flips out of rotation curves.
class KZelKFCurveFilterGimbleKiller : public KZelObjectClass<KZelKFCurveFilterGimbleKiller, KZelKFCurveFilter>
{
protected:
    friend class KZelObjectClass<KZelKFCurveFilterGimbleKiller, KZelKFCurveFilter>;
    KZelKFCurveFilterGimbleKiller(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelKFCurveFilterGimbleKiller, KZelKFCurveFilter>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
