/*
 * Wraps a transform-matrix converter as an SDK object. Unlike the other filters here, it is meant
 * to be run on three curve nodes at once, which are put under one temporary parent for the wrapped
 * filter. Matrices, resampling options and rotation orders are set beforehand and live in the
 * wrapped filter. The forms for a single node and for a whole stack are switched off.
 */
#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERMATRIXCONVERTER_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERMATRIXCONVERTER_H

#include "animation/filters/kfcurvefiltermatrixconverter.h"
#include "animation/filters/kzelkfcurvefilter.h"
#include "math/kzelxmatrix.h"

namespace zelsdk_2012_0 {

/// Moves a node's transform curves from one transform model to another ("FCurve Matrix Converter"); its stack and
/// single-node forms answer false.
class KZelKFCurveFilterMatrixConverter
    : public KZelKFCurveFilterOf<KZelKFCurveFilterMatrixConverter, KFCurveFilterMatrixConverter>,
      public kfcurvefilter_detail::MatrixConverterIDs
{
public:
    using KZelKFCurveFilter::Apply;
    using KZelKFCurveFilter::NeedApply;

    // The result comes through the matrix argument, which is left untouched when there is no
    // wrapped filter.
    void GetSourceMatrix(EMatrixID id, KZelXMatrix& matrix) const;
    void SetSourceMatrix(EMatrixID id, KZelXMatrix& matrix);
    void GetDestMatrix(EMatrixID id, KZelXMatrix& matrix) const;
    void SetDestMatrix(EMatrixID id, KZelXMatrix& matrix);
    // Returned by value, so changing the result does not change the filter; SetResamplingPeriod
    // does that.
    KTime GetResamplingPeriod() const { return mFilter ? mFilter->GetResamplingPeriod() : KTime(); }
    // Takes a non-const reference, so the caller needs a named KTime; a temporary does not bind.
    void SetResamplingPeriod(KTime& period)
    {
        if (mFilter)
            mFilter->SetResamplingPeriod(period);
    }
    bool GetGenerateLastKeyExactlyAtEndTime() const
    {
        return mFilter ? mFilter->GetGenerateLastKeyExactlyAtEndTime() : bool();
    }
    void SetGenerateLastKeyExactlyAtEndTime(bool value)
    {
        if (mFilter)
            mFilter->SetGenerateLastKeyExactlyAtEndTime(value);
    }
    bool GetResamplingOnFrameRateMultiple() const
    {
        return mFilter ? mFilter->GetResamplingOnFrameRateMultiple() : bool();
    }
    void SetResamplingOnFrameRateMultiple(bool value)
    {
        if (mFilter)
            mFilter->SetResamplingOnFrameRateMultiple(value);
    }
    bool GetApplyUnroll() const { return mFilter ? mFilter->GetApplyUnroll() : bool(); }
    void SetApplyUnroll(bool value)
    {
        if (mFilter)
            mFilter->SetApplyUnroll(value);
    }
    bool GetApplyConstantKeyReducer() const { return mFilter ? mFilter->GetApplyConstantKeyReducer() : bool(); }
    void SetApplyConstantKeyReducer(bool value)
    {
        if (mFilter)
            mFilter->SetApplyConstantKeyReducer(value);
    }
    bool GetResampleTranslation() const { return mFilter ? mFilter->GetResampleTranslation() : bool(); }
    void SetResampleTranslation(bool value)
    {
        if (mFilter)
            mFilter->SetResampleTranslation(value);
    }
    // The order is passed on as a plain int with no check at this level. Neither this one nor the
    // destination order has a getter here.
    void SetSrcRotateOrder(int value)
    {
        if (mFilter)
            mFilter->SetSrcRotateOrder(value);
    }
    void SetDestRotateOrder(int value)
    {
        if (mFilter)
            mFilter->SetDestRotateOrder(value);
    }
    void SetForceApply(bool value)
    {
        if (mFilter)
            mFilter->SetForceApply(value);
    }
    // False may mean either that forcing is off or that there is no wrapped filter.
    bool GetForceApply() const { return mFilter ? mFilter->GetForceApply() : bool(); }

    /// A single curve node, a stack: false, nothing changed and no error.
    bool NeedApply(KZelAnimCurveNode&) override { return false; }
    // The form that takes an object together with a stack is not overridden: it still gathers
    // curves and reaches the wrapped filter through the array form.
    bool NeedApply(KZelAnimStack*) override { return false; }
    // Replaces the template's forwarding, which would hand this one node to the wrapped filter.
    bool Apply(KZelAnimCurveNode&) override { return false; }
    bool Apply(KZelAnimStack*) override { return false; }
    /// True when the translation, rotation and scaling nodes are all there and bridge to the curve engine.
    virtual bool NeedApply(KZelAnimCurveNode* const nodes[3]);
    /// Converts the curves of the translation, rotation and scaling nodes in place.
    virtual bool Apply(KZelAnimCurveNode* const nodes[3]);

protected:
    friend class KZelObjectClass<KZelKFCurveFilterMatrixConverter, KZelKFCurveFilter>;
    KZelKFCurveFilterMatrixConverter(KZelSdkManager& manager, const char* name)
        : KZelKFCurveFilterOf<KZelKFCurveFilterMatrixConverter, KFCurveFilterMatrixConverter>(manager, name)
    {}

private:
    // Common body of the two three-node forms, so that both build and take down the temporary
    // parent in the same way; apply selects which call the wrapped filter gets.
    bool RunOnNodes(KZelAnimCurveNode* const* nodes, bool apply);
};

} // namespace zelsdk_2012_0

#endif
