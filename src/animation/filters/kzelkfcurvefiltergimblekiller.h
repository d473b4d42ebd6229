/*
 * Wraps a gimbal-lock filter as an SDK object, adding one setting to the shared forwarding and
 * refusing whole stacks. The using declarations keep the inherited forms visible, which the stack
 * overrides would otherwise hide.
 */
#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERGIMBLEKILLER_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERGIMBLEKILLER_H

#include "animation/filters/kfcurvefiltergimblekiller.h"
#include "animation/filters/kzelkfcurvefilter.h"

namespace zelsdk_2012_0 {

/// Takes rotation curves away from gimbal lock ("Gimble Killer").
class KZelKFCurveFilterGimbleKiller
    : public KZelKFCurveFilterOf<KZelKFCurveFilterGimbleKiller, KFCurveFilterGimbleKiller>
{
public:
    using KZelKFCurveFilter::Apply;
    using KZelKFCurveFilter::NeedApply;

    bool GetApplyKeySyncFilter() const { return mFilter ? mFilter->GetApplyKeySyncFilter() : bool(); }
    void SetApplyKeySyncFilter(bool value)
    {
        if (mFilter)
            mFilter->SetApplyKeySyncFilter(value);
    }

    /// A whole stack: false, nothing changed and no error.
    bool NeedApply(KZelAnimStack*) override { return false; }
    // Only the form that takes a stack alone is switched off. The object-and-stack form is still
    // the base's, which gathers the object's curves and passes them to the array form.
    bool Apply(KZelAnimStack*) override { return false; }

protected:
    friend class KZelObjectClass<KZelKFCurveFilterGimbleKiller, KZelKFCurveFilter>;
    KZelKFCurveFilterGimbleKiller(KZelSdkManager& manager, const char* name)
        : KZelKFCurveFilterOf<KZelKFCurveFilterGimbleKiller, KFCurveFilterGimbleKiller>(manager, name)
    {}
};

} // namespace zelsdk_2012_0

#endif
