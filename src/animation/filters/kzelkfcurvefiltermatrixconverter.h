#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERMATRIXCONVERTER_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERMATRIXCONVERTER_H

#include "animation/filters/kzelkfcurvefilter.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// Converts transform curves through matrices.
class KZelKFCurveFilterMatrixConverter : public KZelObjectClass<KZelKFCurveFilterMatrixConverter, KZelKFCurveFilter>
{
protected:
    friend class KZelObjectClass<KZelKFCurveFilterMatrixConverter, KZelKFCurveFilter>;
    KZelKFCurveFilterMatrixConverter(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelKFCurveFilterMatrixConverter, KZelKFCurveFilter>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
