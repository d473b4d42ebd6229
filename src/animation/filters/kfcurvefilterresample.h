#ifndef ZEL_ANIMATION_FILTERS_KFCURVEFILTERRESAMPLE_H
#define ZEL_ANIMATION_FILTERS_KFCURVEFILTERRESAMPLE_H

#include "animation/filters/kfcurvefilter.h"
#include "animation/filters/kzelanimcurvefilter.h"
#include "core/ktime.h"

namespace zelsdk_2012_0 {

// Replaces the keys of the span by keys at every period (and one at the span's end when the
// span is not a whole number of periods), keeping the curve's shape: cubic keys with automatic
// tangents, or, in intelligent mode, keys of the kind of the key each sample falls on. An open
// end of the span stands for the curve's first or last key. With keys on frame, a span
// starting past the first period starts on the next whole period. Errors: 0 "Bad Period" for
// a period of 0 or less (or one that gives more keys than a curve holds), 1 "Bad Interval" for
// an empty or open span.

/// On the curve engine's curves.
class KFCurveFilterResample : public KFCurveFilter
{
public:
    /// One frame of the global time mode, whole-curve span.
    KFCurveFilterResample();
    KFCurveFilterResample(const KFCurveFilterResample& other) = default;
    KFCurveFilterResample& operator=(const KFCurveFilterResample& other) = default;
    ~KFCurveFilterResample() override;

    virtual void SetKeysOnFrame(bool keysOnFrame) { mKeysOnFrame = keysOnFrame; }
    virtual bool GetKeysOnFrame() { return mKeysOnFrame; }
    virtual KTime GetPeriodTime() { return mPeriod; }
    virtual void SetPeriodTime(KTime& period) { mPeriod = period; }
    void SetIntelligentMode(bool intelligent) { mIntelligentMode = intelligent; }
    bool GetIntelligentMode() const { return mIntelligentMode; }

    using KFCurveFilter::NeedApply;
    bool Apply(KFCurve& curve) override;
    bool Apply(KFCurve** curves, int count) override { return KFCurveFilter::Apply(curves, count); }
    bool Apply(KFCurveNode& node, bool recursive = true) override { return KFCurveFilter::Apply(node, recursive); }
    /// The defaults (one frame of the global time mode now) and the whole-curve span.
    void Reset() override;

private:
    bool mKeysOnFrame = false;
    KTime mPeriod;
    bool mIntelligentMode = false;
};

/// On the scene's animation curves, through the curve-engine curve behind each one.
class KZelAnimCurveFilterResample : public KZelAnimCurveFilter
{
public:
    KZelAnimCurveFilterResample();
    KZelAnimCurveFilterResample(const KZelAnimCurveFilterResample& other) = default;
    KZelAnimCurveFilterResample& operator=(const KZelAnimCurveFilterResample& other) = default;
    ~KZelAnimCurveFilterResample() override;

    const char* GetName() const override;

    void SetKeysOnFrame(bool keysOnFrame) { mKeysOnFrame = keysOnFrame; }
    bool GetKeysOnFrame() const { return mKeysOnFrame; }
    KTime GetPeriodTime() const { return mPeriod; }
    void SetPeriodTime(KTime& period) { mPeriod = period; }
    void SetIntelligentMode(bool intelligent) { mIntelligentMode = intelligent; }
    bool GetIntelligentMode() const { return mIntelligentMode; }

    using KZelAnimCurveFilter::Apply;
    /// False, with error 1, for a scene curve that lends no curve-engine curve.
    bool Apply(KZelAnimCurve& curve) override;
    void Reset() override;

private:
    bool mKeysOnFrame = false;
    KTime mPeriod;
    bool mIntelligentMode = false;
};

} // namespace zelsdk_2012_0

#endif
