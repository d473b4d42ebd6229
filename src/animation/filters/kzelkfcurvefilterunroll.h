#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERUNROLL_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERUNROLL_H

#include "animation/filters/kzelkfcurvefilter.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// Takes the jumps of whole turns out of rotation curves.
class KZelKFCurveFilterUnroll : public KZelObjectClass<KZelKFCurveFilterUnroll, KZelKFCurveFilter>
{
protected:
    friend class KZelObjectClass<KZelKFCurveFilterUnroll, KZelKFCurveFilter>;
    KZelKFCurveFilterUnroll(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelKFCurveFilterUnroll, KZelKFCurveFilter>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
