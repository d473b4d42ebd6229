#ifndef ZEL_ANIMATION_FILTERS_KFCURVEFILTERKEYREDUCER_H
#define ZEL_ANIMATION_FILTERS_KFCURVEFILTERKEYREDUCER_H

#include "animation/filters/kfcurvefilter.h"
#include "animation/filters/kzelanimcurvefilter.h"

namespace zelsdk_2012_0 {

// Fits the keys of a curve's span with fewer cubic keys: from a two-key fit between the span's
// end keys, the source key farthest from the fit is added and the span split there, until every
// source key lies within the precision of the fit. With key synchronisation, the curves of an
// array (or a node) get keys at the same times afterwards.

namespace kfcurvefilter_detail {

/// The parameters of both key reducers.
class KeyReducerParameters
{
public:
    double GetPrecision() const { return mPrecision; }
    void SetPrecision(double precision) { mPrecision = precision; }
    bool GetKeySync() const { return mKeySync; }
    void SetKeySync(bool keySync) { mKeySync = keySync; }

protected:
    KeyReducerParameters() = default;
    void ResetParameters()
    {
        mPrecision = 1.0;
        mKeySync = false;
    }
    /// The fit of one curve of either family over [start, stop], keys at the span's ends
    /// included; progress(from, to) reports the key ranges finished near the top.
    template <typename Curve, typename Progress>
    bool KeyReducer(Curve& curve, Curve& fit, KTime start, KTime stop, Progress progress);
    /// Reduces one curve over the span: makes the fit, runs KeyReducer and merges the fit
    /// into the curve.
    template <typename Curve, typename Progress>
    bool Reduce(Curve& curve, KTime spanStart, KTime spanStop, KError& error, Progress progress);
    /// Runs reduce with key synchronisation off, then restores the flag; sync runs afterwards
    /// when the flag was set.
    template <typename ReduceAll, typename SyncAll>
    bool ReduceThenSync(ReduceAll reduceAll, SyncAll syncAll);

    double mPrecision = 1.0;
    /// The subdivision's depth: only whether progress is reported depends on it.
    int mDepth = 0;
    bool mKeySync = false;
};

} // namespace kfcurvefilter_detail

/// On the curve engine's curves.
class KFCurveFilterKeyReducer : public KFCurveFilter, public kfcurvefilter_detail::KeyReducerParameters
{
public:
    KFCurveFilterKeyReducer();
    KFCurveFilterKeyReducer(const KFCurveFilterKeyReducer& other) = default;
    KFCurveFilterKeyReducer& operator=(const KFCurveFilterKeyReducer& other) = default;
    ~KFCurveFilterKeyReducer() override;

    using KFCurveFilter::NeedApply;
    /// False, error 1, for fewer than two keys or a span that holds no time of the curve.
    bool Apply(KFCurve& curve) override;
    /// Every curve, then, with key synchronisation, the array's curves synchronised.
    bool Apply(KFCurve** curves, int count) override;
    /// The tree, then, with key synchronisation, the node's children synchronised.
    bool Apply(KFCurveNode& node, bool recursive = true) override;
    /// Precision 1.0, no key synchronisation, the whole-curve span.
    void Reset() override;
};

/// On the scene's animation curves. The fits are temporary curves in the curve's scene: a
/// curve in no scene is left as it is (false).
class KZelAnimCurveFilterKeyReducer : public KZelAnimCurveFilter, public kfcurvefilter_detail::KeyReducerParameters
{
public:
    KZelAnimCurveFilterKeyReducer();
    KZelAnimCurveFilterKeyReducer(const KZelAnimCurveFilterKeyReducer& other) = default;
    KZelAnimCurveFilterKeyReducer& operator=(const KZelAnimCurveFilterKeyReducer& other) = default;
    ~KZelAnimCurveFilterKeyReducer() override;

    const char* GetName() const override;

    using KZelAnimCurveFilter::Apply;
    /// False, error 1, for fewer than two keys or a span that holds no time of the curve.
    bool Apply(KZelAnimCurve& curve) override;
    /// False for a count below 1. With key synchronisation and two curves or more, the
    /// synchroniser's answer.
    bool Apply(KZelAnimCurve** curves, int count) override;
    /// Precision 1.0, no key synchronisation, the whole-curve span.
    void Reset() override;
};

} // namespace zelsdk_2012_0

#endif
