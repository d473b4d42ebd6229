#ifndef ZEL_ANIMATION_FILTERS_KFCURVEFILTERUNROLL_H
#define ZEL_ANIMATION_FILTERS_KFCURVEFILTERUNROLL_H

#include "animation/filters/kfcurvefilter.h"
#include "animation/filters/kfcurvefilterrotation.h"

namespace zelsdk_2012_0 {

// Makes a rotation's three Euler curves continuous: walking the keys in time order, each key's
// angles become the equivalent triple (whole turns, or the flipped form) nearest the reference,
// which is the previous key's result, or (0, 0, 0) for a span that begins at the first key.
// With the path test, a result whose quality factor falls below the tolerance does not become
// the reference. The rebuilt keys are written back over the filter's span so that the curves
// stay continuous with what lies outside it.

namespace kfcurvefilter_detail {

/// The parameters and the key walk of both unroll filters.
class UnrollParameters
{
public:
    double GetQualityTolerance() const { return mQualityTolerance; }
    void SetQualityTolerance(double tolerance) { mQualityTolerance = tolerance; }
    bool GetTestForPath() const { return mTestForPath; }
    void SetTestForPath(bool test) { mTestForPath = test; }
    /// 0 to 11 the Euler orders, 12 the spheric order (keys left as they are); not checked:
    /// any other value also leaves the keys as they are.
    void SetRotationOrder(int order) { mRotationOrder = order; }

    /// The squared turn between the orientations of two X-Y-Z triples (degrees) over their
    /// squared Euler distance: near 1 when the Euler path turns as much as the orientation, near
    /// 0 for a long path to a close orientation; 100 for triples that do not differ.
    static double InterpolationQualityFactor(const double* reference, const double* unrolled);

protected:
    /// The curve engine's global unroll settings, rotation order 0.
    UnrollParameters() { ResetParameters(); }
    void ResetParameters();
    /// Unrolls keys startKey to endKey of the three curves in place; flipped(i) for each key
    /// whose flipped triple was taken.
    template <typename Curve, typename Flipped>
    void UnrollKeys(Curve* const* curves, int startKey, int endKey, Flipped flipped);

    double mQualityTolerance = 0.25;
    bool mTestForPath = false;
    int mRotationOrder = 0;
};

} // namespace kfcurvefilter_detail

/// On a curve engine's rotation node (layer type 2, channels "X", "Y" and "Z").
class KFCurveFilterUnroll : public KFCurveFilter, public kfcurvefilter_detail::UnrollParameters
{
public:
    KFCurveFilterUnroll();
    KFCurveFilterUnroll(const KFCurveFilterUnroll& other) = default;
    KFCurveFilterUnroll& operator=(const KFCurveFilterUnroll& other) = default;
    ~KFCurveFilterUnroll() override;

    using KFCurveFilter::NeedApply;
    /// False, error 2: a single curve cannot be unrolled.
    bool Apply(KFCurve& curve) override;
    /// Three curves as the X, Y and Z of a rotation node in this filter's rotation order;
    /// false, error 2, for another count or a null curve.
    bool Apply(KFCurve** curves, int count) override;
    /// Takes the node's rotation order. False, error 2, for a node that is not a rotation
    /// node of three channels with curves; error 0 without keys.
    bool Apply(KFCurveNode& node, bool recursive = true) override;
    /// The defaults again.
    void Reset() override;

private:
    bool DoUnroll(KFCurveNode* node);
    /// The keys unrolled where they are, when the span holds every key of three curves whose
    /// keys share their rising times: writing rebuilt copies back over such curves changes
    /// their keys' values alone and leaves each curve its first key's former value as its own.
    /// False, with nothing changed, for other curves, and for a last Y key of user tangents,
    /// which the write-back may mirror.
    bool UnrollWholeCurves(KFCurve* const* curves);
};

/// On the scene's rotation curves. The working copies are curves made in the scene of the
/// first curve: curves in no scene cannot be unrolled (false).
class KZelAnimCurveFilterUnroll : public kfcurvefilter_detail::SceneRotationFilter,
                                  public kfcurvefilter_detail::UnrollParameters
{
public:
    KZelAnimCurveFilterUnroll();
    KZelAnimCurveFilterUnroll(const KZelAnimCurveFilterUnroll& other) = default;
    KZelAnimCurveFilterUnroll& operator=(const KZelAnimCurveFilterUnroll& other) = default;
    ~KZelAnimCurveFilterUnroll() override;

    const char* GetName() const override;

    /// Flipped keys with cubic user tangents get flat automatic tangents.
    bool GetForceAutoTangents() const { return mForceAutoTangents; }
    void SetForceAutoTangents(bool force) { mForceAutoTangents = force; }

    using SceneRotationFilter::Apply;
    using SceneRotationFilter::NeedApply;
    /// Keeps the node's layer type. False, error 0, for a node without animation; error 2 for
    /// one that is not a rotation node; error 3 when it lacks a channel curve.
    bool NeedApply(KZelAnimCurveNode& node) override;
    /// The checks of NeedApply, the node's rotation order taken, then the three channel curves
    /// unrolled; a quaternion node, of four curves, fails with error 3.
    bool Apply(KZelAnimCurveNode& node) override;
    /// Four curves after a quaternion node was checked, three otherwise; false, error 3, for
    /// another count or a null curve.
    bool Apply(KZelAnimCurve** curves, int count) override;
    /// The defaults again; no tangent forcing and no node's layer type.
    void Reset() override;

private:
    bool mForceAutoTangents = false;
};

} // namespace zelsdk_2012_0

#endif
