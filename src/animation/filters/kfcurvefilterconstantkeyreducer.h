#ifndef ZEL_ANIMATION_FILTERS_KFCURVEFILTERCONSTANTKEYREDUCER_H
#define ZEL_ANIMATION_FILTERS_KFCURVEFILTERCONSTANTKEYREDUCER_H

#include "animation/filters/kfcurvefilter.h"
#include "animation/filters/kzelanimcurvefilter.h"

namespace zelsdk_2012_0 {

// Removes the keys of flat stretches: a key goes when it and the two keys on each side of it
// (inside the span) hold the reference value within the value tolerance and, for cubic keys,
// have flat automatic tangents. Going down from the span's last key, the first key of a run
// is the reference for the whole run; a run is removed at once. Applied to a curve node, the
// tolerance comes from the node's or its parent's name: translation, rotation, scaling or
// default.

namespace kfcurvefilter_detail {

/// The parameters of both constant key reducers.
class ConstantKeyReducerParameters
{
public:
    double GetDerivativeTolerance() const { return mDerivativeTolerance; }
    void SetDerivativeTolerance(double tolerance) { mDerivativeTolerance = tolerance; }
    double GetValueTolerance() const { return mValueTolerance; }
    void SetValueTolerance(double tolerance) { mValueTolerance = tolerance; }
    bool GetKeepFirstAndLastKeys() const { return mKeepFirstAndLastKeys; }
    void SetKeepFirstAndLastKeys(bool keep) { mKeepFirstAndLastKeys = keep; }
    bool GetKeepOneKey() const { return mKeepOneKey; }
    void SetKeepOneKey(bool keep) { mKeepOneKey = keep; }
    /// With it (the default), a cubic key counts as flat only with a pure automatic tangent.
    void SetKeepNotPureAutoKeys(bool keep) { mKeepNotPureAutoKeys = keep; }
    void SetTranslationThreshold(double threshold) { mTranslationThreshold = threshold; }
    void SetRotationThreshold(double threshold) { mRotationThreshold = threshold; }
    void SetScalingThreshold(double threshold) { mScalingThreshold = threshold; }
    void SetDefaultThreshold(double threshold) { mDefaultThreshold = threshold; }

protected:
    /// The defaults: tolerances 0.009, thresholds 0.00009, 0.009, 0.004 and 0.009, as doubles
    /// or as single-precision values widened.
    explicit ConstantKeyReducerParameters(bool singlePrecision) { ResetParameters(singlePrecision); }
    void ResetParameters(bool singlePrecision);
    /// The threshold for a node and its parent's names ("" without a parent).
    double ThresholdFor(const char* name, const char* parentName) const;
    /// The reduction of one curve of either family, over the filter's key range.
    template <typename Curve, typename Filter>
    bool Reduce(Curve& curve, const Filter& filter, KError& error, const char* noKeyText);
    /// Runs apply with both tolerances set to the threshold, then puts them back.
    template <typename Apply>
    bool WithThreshold(double threshold, Apply apply);

    double mDerivativeTolerance;
    double mValueTolerance;
    double mTranslationThreshold;
    double mRotationThreshold;
    double mScalingThreshold;
    double mDefaultThreshold;
    bool mKeepFirstAndLastKeys;
    bool mKeepOneKey;
    bool mKeepNotPureAutoKeys;
};

} // namespace kfcurvefilter_detail

/// On the curve engine's curves. A curve found entirely flat keeps its value as the curve's own.
class KFCurveFilterConstantKeyReducer : public KFCurveFilter,
                                        public kfcurvefilter_detail::ConstantKeyReducerParameters
{
public:
    KFCurveFilterConstantKeyReducer();
    KFCurveFilterConstantKeyReducer(const KFCurveFilterConstantKeyReducer& other) = default;
    KFCurveFilterConstantKeyReducer& operator=(const KFCurveFilterConstantKeyReducer& other) = default;
    ~KFCurveFilterConstantKeyReducer() override;

    double GetTranslationThreshold() const { return mTranslationThreshold; }
    double GetRotationThreshold() const { return mRotationThreshold; }
    double GetScalingThreshold() const { return mScalingThreshold; }
    double GetDefaultThreshold() const { return mDefaultThreshold; }

    using KFCurveFilter::NeedApply;
    /// False, with error 0, for a curve without keys.
    bool Apply(KFCurve& curve) override;
    bool Apply(KFCurve** curves, int count) override { return KFCurveFilter::Apply(curves, count); }
    /// False, nothing changed and no error, for a quaternion node and for a node whose keys are
    /// all constant-interpolated.
    bool Apply(KFCurveNode& node, bool recursive = true) override;
    /// Every parameter back to its default, and the whole-curve span.
    void Reset() override;
};

/// On the scene's animation curves. Its defaults are the single-precision values widened.
class KZelAnimCurveFilterConstantKeyReducer : public KZelAnimCurveFilter,
                                              public kfcurvefilter_detail::ConstantKeyReducerParameters
{
public:
    KZelAnimCurveFilterConstantKeyReducer();
    KZelAnimCurveFilterConstantKeyReducer(const KZelAnimCurveFilterConstantKeyReducer& other) = default;
    KZelAnimCurveFilterConstantKeyReducer& operator=(const KZelAnimCurveFilterConstantKeyReducer& other) = default;
    ~KZelAnimCurveFilterConstantKeyReducer() override;

    const char* GetName() const override;

    using KZelAnimCurveFilter::Apply;
    /// False, with error 0, for a curve without keys.
    bool Apply(KZelAnimCurve& curve) override;
    /// False, nothing changed and no error, for a node without animation, a node with
    /// quaternion interpolation and a node whose channels' keys are all constant-interpolated.
    bool Apply(KZelAnimCurveNode& node) override;
    /// Every parameter back to its default, and the whole-curve span.
    void Reset() override;
};

} // namespace zelsdk_2012_0

#endif
