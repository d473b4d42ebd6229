#ifndef ZEL_ANIMATION_FILTERS_KFCURVEFILTERKEYSYNC_H
#define ZEL_ANIMATION_FILTERS_KFCURVEFILTERKEYSYNC_H

#include "animation/filters/kfcurvefilter.h"
#include "animation/filters/kzelanimcurvefilter.h"

namespace zelsdk_2012_0 {

// Makes several curves carry keys at the same times: every key time of any curve inside the
// span becomes a key of every curve, valued as that curve was there, so no shape changes.
// NeedApply tells whether curves differ in key count (error 2) or key times (error 3).

/// On the curve engine's curves. A node's curves are those of its direct children; NeedApply
/// refuses a node of more than 20 children (error 4). Apply takes any number of curves.
class KFCurveFilterKeySync : public KFCurveFilter
{
public:
    KFCurveFilterKeySync();
    KFCurveFilterKeySync(const KFCurveFilterKeySync& other) = default;
    KFCurveFilterKeySync& operator=(const KFCurveFilterKeySync& other) = default;
    ~KFCurveFilterKeySync() override;

    /// One curve has nothing to synchronise with: false, error 1.
    bool NeedApply(KFCurve& curve) override;
    /// Null entries do not take part.
    bool NeedApply(KFCurve** curves, int count) override;
    bool NeedApply(KFCurveNode& node, bool recursive = true) override;
    /// False, error 1.
    bool Apply(KFCurve& curve) override;
    /// False, error 1, for fewer than two curves. Null entries do not take part.
    bool Apply(KFCurve** curves, int count) override;
    bool Apply(KFCurveNode& node, bool recursive = true) override;
};

/// On the scene's animation curves. The working copies are curves made in the curves' scene:
/// a curve in no scene cannot be synchronised (false).
class KZelAnimCurveFilterKeySync : public KZelAnimCurveFilter
{
public:
    KZelAnimCurveFilterKeySync();
    KZelAnimCurveFilterKeySync(const KZelAnimCurveFilterKeySync& other) = default;
    KZelAnimCurveFilterKeySync& operator=(const KZelAnimCurveFilterKeySync& other) = default;
    ~KZelAnimCurveFilterKeySync() override;

    const char* GetName() const override;

    using KZelAnimCurveFilter::Apply;
    using KZelAnimCurveFilter::NeedApply;
    /// False: one curve needs nothing.
    bool NeedApply(KZelAnimCurve& curve) override;
    /// Null entries do not take part.
    bool NeedApply(KZelAnimCurve** curves, int count) override;
    /// True: one curve is always in sync.
    bool Apply(KZelAnimCurve& curve) override;
    /// False, error 1, for fewer than two curves. Null entries do not take part.
    bool Apply(KZelAnimCurve** curves, int count) override;
};

} // namespace zelsdk_2012_0

#endif
