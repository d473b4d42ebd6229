/*
 * Wraps a key-synchronising filter as an SDK object. It adds no settings: applying, the span and
 * errors all come from the shared forwarding template, which owns the wrapped filter.
 */
#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERKEYSYNC_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERKEYSYNC_H

#include "animation/filters/kfcurvefilterkeysync.h"
#include "animation/filters/kzelkfcurvefilter.h"

namespace zelsdk_2012_0 {

/// Gives curves keys at the same times ("FCurve Key Synchronizer").
class KZelKFCurveFilterKeySync : public KZelKFCurveFilterOf<KZelKFCurveFilterKeySync, KFCurveFilterKeySync>
{
protected:
    friend class KZelObjectClass<KZelKFCurveFilterKeySync, KZelKFCurveFilter>;
    KZelKFCurveFilterKeySync(KZelSdkManager& manager, const char* name)
        : KZelKFCurveFilterOf<KZelKFCurveFilterKeySync, KFCurveFilterKeySync>(manager, name)
    {}
};

} // namespace zelsdk_2012_0

#endif
