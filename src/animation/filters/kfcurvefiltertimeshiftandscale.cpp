/*
 * Moves key times for two curve families through one template, so both filters follow the same
 * rules. The Apply methods pass their shift, scale and error object to ShiftAndScale, which first
 * works out the new times without touching the curve and then repeats the calculation to write
 * them. The refusals sit in the first pass, so the second can ignore the result of Moved.
 */
#include "animation/filters/kfcurvefiltertimeshiftandscale.h"

#include "animation/filters/kfcurvefilterkeys.h"
#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"

#include <cstdint>

namespace zelsdk_2012_0 {

using namespace kfcurvefilter_detail;

namespace {

const char* kName = "TimeShiftAndScaleFilter";
const char* kErrors[] = {"No key", "Left unchanged"};

/// The new time of a key; false when it leaves the time range.
bool Moved(KTime time, KTime shift, double scale, bool scales, KTime& moved)
{
    // The sum is taken in 128 bits because two 64-bit tick counts could overflow before the range
    // test sees them.
    const __int128 sum = static_cast<__int128>(time.Get()) + shift.Get();
    if (sum < KFCURVEFILTER_LOWEST_TIME.Get() || sum > KFCURVEFILTER_HIGHEST_TIME.Get())
        return false;
    moved = KTime(static_cast<int64_t>(sum));
    if (!scales)
        return true;
    // Scaling follows the shift: a key at 2 s with shift 1 s and scale 2 goes to 6 s, not 5 s.
    const double seconds = moved.GetSecondDouble() * scale;
    // The largest tick count a double below 2^63 reaches, in seconds.
    constexpr double kLimit = 9223372036854774784.0 / 46186158000.0;
    // Written as a negated inside test so that a NaN product is refused too.
    if (!(seconds > -kLimit && seconds < kLimit))
        return false;
    moved.SetSecondDouble(seconds);
    return true;
}

template <typename Curve>
bool ShiftAndScale(Curve& curve, KTime shift, double scale, KError& error)
{
    // A zero, negative or NaN scale counts as no scaling, and the shift still applies.
    const bool scales = scale > 0.0 && scale != 1.0;
    if (!scales && shift.Get() == 0) {
        error.SetLastError(1, "TimeShiftAndScaleFilter, No key were changed by filter.");
        return false;
    }
    // An empty curve gets error 0 here only with a real shift or scale; with neither, error 1 came
    // first.
    const int count = curve.KeyGetCount();
    if (count <= 0) {
        error.SetLastError(0, "TimeShiftAndScaleFilter, No key to be filtered.");
        return false;
    }
    // Every key is checked before the first one moves.
    KTime previous;
    for (int i = 0; i < count; ++i) {
        KTime moved;
        if (!Moved(curve.KeyGetTime(i), shift, scale, scales, moved) || (i > 0 && moved <= previous)) {
            error.SetLastError(1, "TimeShiftAndScaleFilter, No key were changed by filter.");
            return false;
        }
        previous = moved;
    }
    curve.KeyModifyBegin();
    for (int i = 0; i < count; ++i) {
        KTime moved;
        Moved(curve.KeyGetTime(i), shift, scale, scales, moved);
        curve.KeySetTime(i, moved);
    }
    curve.KeyModifyEnd();
    return false;
}

} // namespace

KFCurveFilterTimeShiftAndScale::KFCurveFilterTimeShiftAndScale() : KFCurveFilter(kName, kErrors, 2) {}

KFCurveFilterTimeShiftAndScale::~KFCurveFilterTimeShiftAndScale() = default;

bool KFCurveFilterTimeShiftAndScale::Apply(KFCurve& curve)
{
    return ShiftAndScale(curve, mShift, mScale, GetError());
}

KZelAnimCurveFilterTSS::KZelAnimCurveFilterTSS() { FillError(kErrors, 2); }

KZelAnimCurveFilterTSS::~KZelAnimCurveFilterTSS() = default;

const char* KZelAnimCurveFilterTSS::GetName() const { return kName; }

bool KZelAnimCurveFilterTSS::Apply(KZelAnimCurve& curve) { return ShiftAndScale(curve, mShift, mScale, *GetError()); }

void KZelAnimCurveFilterTSS::Reset()
{
    mShift = KTime(0);
    mScale = 1.0;
}

} // namespace zelsdk_2012_0
