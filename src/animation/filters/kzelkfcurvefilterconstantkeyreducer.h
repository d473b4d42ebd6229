/*
 * Exposes the settings of a wrapped constant-key reducer on an SDK filter object. Each accessor
 * goes straight to the wrapped filter and keeps no copy here, while applying, the span and errors
 * come from the shared forwarding template. If the wrapped filter could not be allocated, setters
 * drop their value and getters return 0 or false.
 */
#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERCONSTANTKEYREDUCER_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTERCONSTANTKEYREDUCER_H

#include "animation/filters/kfcurvefilterconstantkeyreducer.h"
#include "animation/filters/kzelkfcurvefilter.h"

namespace zelsdk_2012_0 {

/// Removes keys that repeat their neighbours' values ("Constant Key Reducer").
class KZelKFCurveFilterConstantKeyReducer
    : public KZelKFCurveFilterOf<KZelKFCurveFilterConstantKeyReducer, KFCurveFilterConstantKeyReducer>
{
public:
    // double() is 0.0, so a tolerance of 0 can also mean that there is no wrapped filter.
    double GetDerivativeTolerance() const { return mFilter ? mFilter->GetDerivativeTolerance() : double(); }
    void SetDerivativeTolerance(double value)
    {
        if (mFilter)
            mFilter->SetDerivativeTolerance(value);
    }
    double GetValueTolerance() const { return mFilter ? mFilter->GetValueTolerance() : double(); }
    void SetValueTolerance(double value)
    {
        if (mFilter)
            mFilter->SetValueTolerance(value);
    }
    bool GetKeepFirstAndLastKeys() const { return mFilter ? mFilter->GetKeepFirstAndLastKeys() : bool(); }
    void SetKeepFirstAndLastKeys(bool value)
    {
        if (mFilter)
            mFilter->SetKeepFirstAndLastKeys(value);
    }
    bool GetKeepOneKey() const { return mFilter ? mFilter->GetKeepOneKey() : bool(); }
    void SetKeepOneKey(bool value)
    {
        if (mFilter)
            mFilter->SetKeepOneKey(value);
    }
    // Can be set but not read back through this class, and the same holds for the four threshold
    // setters below.
    void SetKeepNotPureAutoKeys(bool value)
    {
        if (mFilter)
            mFilter->SetKeepNotPureAutoKeys(value);
    }
    // Translation, rotation, scaling and default thresholds are passed on one by one: setting one
    // through this class does not call the setters of the others.
    void SetTranslationThreshold(double value)
    {
        if (mFilter)
            mFilter->SetTranslationThreshold(value);
    }
    void SetRotationThreshold(double value)
    {
        if (mFilter)
            mFilter->SetRotationThreshold(value);
    }
    void SetScalingThreshold(double value)
    {
        if (mFilter)
            mFilter->SetScalingThreshold(value);
    }
    void SetDefaultThreshold(double value)
    {
        if (mFilter)
            mFilter->SetDefaultThreshold(value);
    }

protected:
    // The constructor is protected, and this friendship lets the object-class template reach it.
    friend class KZelObjectClass<KZelKFCurveFilterConstantKeyReducer, KZelKFCurveFilter>;
    KZelKFCurveFilterConstantKeyReducer(KZelSdkManager& manager, const char* name)
        : KZelKFCurveFilterOf<KZelKFCurveFilterConstantKeyReducer, KFCurveFilterConstantKeyReducer>(manager, name)
    {}
};

} // namespace zelsdk_2012_0

#endif
