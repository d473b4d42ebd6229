#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTER_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTER_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The base of the curve filters.
class KZelKFCurveFilter : public KZelObjectClass<KZelKFCurveFilter, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelKFCurveFilter, KZelObject>;
    KZelKFCurveFilter(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelKFCurveFilter, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
