#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERKEYSYNC_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERKEYSYNC_H

#include "animation/filters/kzelkfcurvefilter.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// Puts keys at the same times on several curves.
class KZelKFCurveFilterKeySync : public KZelObjectClass<KZelKFCurveFilterKeySync, KZelKFCurveFilter>
{
protected:
    friend class KZelObjectClass<KZelKFCurveFilterKeySync, KZelKFCurveFilter>;
    KZelKFCurveFilterKeySync(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelKFCurveFilterKeySync, KZelKFCurveFilter>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
