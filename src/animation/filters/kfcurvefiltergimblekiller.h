#ifndef ZEL_ANIMATION_FILTERS_KFCURVEFILTERGIMBLEKILLER_H
#define ZEL_ANIMATION_FILTERS_KFCURVEFILTERGIMBLEKILLER_H

#include "animation/filters/kfcurvefilter.h"
#include "animation/filters/kfcurvefilterrotation.h"
#include "math/kamrotationorder.h"

namespace zelsdk_2012_0 {

// Repairs a rotation's three Euler curves so that every step between keys takes the short way:
// each key becomes the equivalent triple nearest the previous key's, and where two keys still
// lie 75 square degrees apart or more, keys are inserted along the shortest rotation between
// them, the step halved until it is small (never below 1/1200 s). Every key written becomes a
// cubic key with automatic tangents; the rebuilt keys replace those inside the filter's span.
// A span that holds no key has nothing to mend, and a refusal changes nothing.

namespace kfcurvefilter_detail {

/// The parameter and the key walk of both gimbal-lock filters.
class GimbleKillerParameters
{
public:
    /// Synchronise the curves' keys before the walk (the default).
    bool GetApplyKeySyncFilter() const { return mApplyKeySyncFilter; }
    void SetApplyKeySyncFilter(bool apply) { mApplyKeySyncFilter = apply; }

protected:
    /// What the key walk leaves to write back.
    enum class Walk
    {
        /// Nothing: the error says why.
        eRefused,
        /// Nothing: no curve has a key inside the span.
        eNothingToMend,
        /// The rebuilt curves.
        eRebuilt
    };
    /// Rebuilds the keys of the curves (three, or four whose fourth is carried along) into
    /// new curve-engine curves in rebuilt. The curves themselves stay as they are: refused
    /// with error 0 when the first curve has no key and error 2 when the curves' key counts
    /// differ (after synchronisation, which works on copies).
    template <typename Filter, typename Curve>
    Walk RebuildKeys(Filter& filter, Curve** curves, int count, const KAMRotationOrder& order, KError& error,
                     KFCurve** rebuilt);

    bool mApplyKeySyncFilter = true;
};

} // namespace kfcurvefilter_detail

/// On a curve engine's Euler rotation node, the channels named "X", "Y" and "Z".
class KFCurveFilterGimbleKiller : public KFCurveFilter, public kfcurvefilter_detail::GimbleKillerParameters
{
public:
    KFCurveFilterGimbleKiller();
    KFCurveFilterGimbleKiller(const KFCurveFilterGimbleKiller& other) = default;
    KFCurveFilterGimbleKiller& operator=(const KFCurveFilterGimbleKiller& other) = default;
    ~KFCurveFilterGimbleKiller() override;

    using KFCurveFilter::NeedApply;
    /// False, error 2: a single curve cannot be repaired.
    bool Apply(KFCurve& curve) override;
    /// Three curves as the X, Y and Z of a rotation node in order 0, so that the write-back
    /// keeps them continuous at the span's ends; false, error 2, for another count or a null
    /// curve.
    bool Apply(KFCurve** curves, int count) override;
    /// False, error 2, for a node without three children (or without a curve on "X", "Y" or
    /// "Z"), error 3 for one that is not an Euler rotation node.
    bool Apply(KFCurveNode& node, bool recursive = true) override;
    /// Key synchronisation on, the whole-curve span.
    void Reset() override;
};

/// On the scene's rotation curves: three Euler curves, or the four of a quaternion node once
/// a node check has seen one (whose keys are then only rewritten, none inserted).
class KZelAnimCurveFilterGimbleKiller : public kfcurvefilter_detail::SceneRotationFilter,
                                        public kfcurvefilter_detail::GimbleKillerParameters
{
public:
    KZelAnimCurveFilterGimbleKiller();
    KZelAnimCurveFilterGimbleKiller(const KZelAnimCurveFilterGimbleKiller& other) = default;
    KZelAnimCurveFilterGimbleKiller& operator=(const KZelAnimCurveFilterGimbleKiller& other) = default;
    ~KZelAnimCurveFilterGimbleKiller() override;

    const char* GetName() const override;

    using SceneRotationFilter::Apply;
    using SceneRotationFilter::NeedApply;
    /// Keeps the node's layer type. False, error 0, for a node without animation; error 3 for
    /// one that is not a rotation node; error 2 when it lacks a channel curve.
    bool NeedApply(KZelAnimCurveNode& node) override;
    /// The checks of NeedApply, the node's rotation order taken, then the curve-array form on
    /// the channel curves.
    bool Apply(KZelAnimCurveNode& node) override;
    /// Four curves after a quaternion node was seen, three otherwise; false, error 2, for
    /// another count or a null curve. The curves are written back by the layer type of the
    /// last node seen: Euler continuity, quaternion norms, or a plain replacement (none seen).
    bool Apply(KZelAnimCurve** curves, int count) override;
    /// Key synchronisation on, no node's layer type, the whole-curve span; the rotation order
    /// stays.
    void Reset() override;

private:
    KAMRotationOrder mRotationOrder;
};

} // namespace zelsdk_2012_0

#endif
