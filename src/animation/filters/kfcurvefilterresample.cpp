/*
 * Rebuilds a curve's keys at a regular period within a time span. The engine filter and the scene
 * filter both hand their span, period and flags to one shared routine, the scene filter passing
 * the engine curve behind its own. That routine settles the real start and stop, refuses unusable
 * input, samples into a working curve, and merges the samples back into the caller's curve as its
 * last step.
 */
#include "animation/filters/kfcurvefilterresample.h"

#include "animation/filters/kfcurvefilterkeys.h"
#include "animation/filters/kfcurveutils.h"
#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"

#include <cstdint>

namespace zelsdk_2012_0 {

using namespace kfcurvefilter_detail;

namespace {

const char* kName = "FCurve Resample";
// The position of a text here is the id given to Fail, so the order must match those calls, and
// the 2 passed by both constructors must match the length.
const char* kErrors[] = {"Bad Period", "Bad Interval"};

// Computed at each call rather than kept as a constant, so construction and Reset both take the
// time mode in force at that moment.
KTime OneFrame()
{
    KTime frame;
    frame.SetTime(0, 0, 0, 1, 0, KTime::eTimeModeDefault, 0.0);
    return frame;
}

bool Fail(KError& error, int id)
{
    error.SetLastErrorID(id);
    return false;
}

/// Frees a working curve.
struct Working
{
    KFCurve* mCurve = KFCurveCreate();
    ~Working()
    {
        if (mCurve)
            mCurve->Destroy();
    }
};

bool ResampleCurve(KFCurve* curve, KTime spanStart, KTime spanStop, KTime period, bool keysOnFrame,
                   bool intelligent, KError& error)
{
    // Tested before the curve, so a null curve with a bad period reports error 0, not 1.
    if (period.Get() <= 0)
        return Fail(error, 0);
    if (!curve)
        return Fail(error, 1);
    const int count = curve->KeyGetCount();
    // An open end can only be resolved from a key. A curve without keys keeps the open value and
    // is refused just below, while a closed span on it goes on.
    KTime start = IsLowest(spanStart) && count > 0 ? curve->KeyGetTime(0) : spanStart;
    KTime stop = IsHighest(spanStop) && count > 0 ? curve->KeyGetTime(count - 1) : spanStop;
    if (IsLowest(start) || IsHighest(stop))
        return Fail(error, 1);
    // Alignment comes before the order test because it can push the start past the stop: with
    // period 4 and span 5 to 7, the start moves to 8 and the span is refused with error 1.
    if (keysOnFrame && !AlignOnPeriod(start, period))
        return Fail(error, 1);
    if (start >= stop)
        return Fail(error, 1);
    // The two counts are not used further; the call serves only to refuse a span that would give
    // too many keys.
    int64_t periods = 0;
    bool extra = false;
    if (!CountSamples(start, stop, period, true, periods, extra))
        return Fail(error, 0);

    // The curve is the destination of the merge, so its content is first copied to a working
    // curve. Until the merge it is only read, and a failed allocation or copy returns false with
    // the curve unchanged and no error id set.
    Working copy;
    Working samples;
    if (!copy.mCurve || !samples.mCurve || !copy.mCurve->CopyFrom(*curve, true) ||
        !samples.mCurve->CopyFrom(*curve, false))
        return false;
    if (intelligent)
        KFCurveUtils::Resample(*copy.mCurve, *samples.mCurve, start, stop, period, true);
    else
        KFCurveUtils::Resample(*copy.mCurve, *samples.mCurve, start, stop, period, KFCURVE_INTERPOLATION_CUBIC,
                               KFCURVE_TANGEANT_AUTO, true);
    KFCurveUtils::Merge(*copy.mCurve, *samples.mCurve, *curve);
    return true;
}

} // namespace

KFCurveFilterResample::KFCurveFilterResample() : KFCurveFilter(kName, kErrors, 2), mPeriod(OneFrame())
{
    KFCurveFilter::Reset();
}

KFCurveFilterResample::~KFCurveFilterResample() = default;

bool KFCurveFilterResample::Apply(KFCurve& curve)
{
    return ResampleCurve(&curve, GetStartTime(), GetStopTime(), mPeriod, mKeysOnFrame, mIntelligentMode, GetError());
}

void KFCurveFilterResample::Reset()
{
    mKeysOnFrame = false;
    mPeriod = OneFrame();
    mIntelligentMode = false;
    KFCurveFilter::Reset();
}

KZelAnimCurveFilterResample::KZelAnimCurveFilterResample() : mPeriod(OneFrame()) { FillError(kErrors, 2); }

KZelAnimCurveFilterResample::~KZelAnimCurveFilterResample() = default;

const char* KZelAnimCurveFilterResample::GetName() const { return kName; }

bool KZelAnimCurveFilterResample::Apply(KZelAnimCurve& curve)
{
    return ResampleCurve(curve.GetKFCurve(), GetStartTime(), GetStopTime(), mPeriod, mKeysOnFrame, mIntelligentMode,
                         *GetError());
}

void KZelAnimCurveFilterResample::Reset()
{
    mKeysOnFrame = false;
    mPeriod = OneFrame();
    mIntelligentMode = false;
    KZelAnimCurveFilter::Reset();
}

} // namespace zelsdk_2012_0
