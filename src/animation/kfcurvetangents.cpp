// Writing key tangents: derivatives, auto values, handles and whole tangent descriptions.

#include "animation/kfcurve.h"

#include "animation/kfcurveattr.h"

namespace zelsdk_2012_0 {

using namespace kfcurve_detail;

namespace {

// Expects a key's flag word; the slope setters below store nothing through the mode branches for a
// segment whose first key is not cubic.
bool IsCubic(unsigned flags) { return (flags & KFCURVE_INTERPOLATION_CUBIC) != 0; }
unsigned Mode(unsigned flags) { return flags & KFCURVE_TANGEANT_TYPE_MASK; }
// The masked mode must equal one of the two values in full, whereas the single-bit AUTO and USER
// tests further down accept whatever mode contains that bit.
bool IsAutoMode(unsigned flags) { return Mode(flags) == KFCURVE_TANGEANT_AUTO || Mode(flags) == KFCURVE_TANGEANT_AUTO_BREAK; }
bool IsUserMode(unsigned flags) { return Mode(flags) == KFCURVE_TANGEANT_USER || Mode(flags) == KFCURVE_TANGEANT_USER_BREAK; }

} // namespace

// What is stored depends on the key's mode: an automatic key keeps an auto value, so the
// derivative is converted first, while a user key keeps the derivative itself. Other modes are
// left alone; a TCB key, for one, uses the same data item as its tension.
void KFCurve::SetRightDerivative(int index, float value)
{
    // The right slope shapes the segment up to the next key, so the last key has none to set.
    if (index >= mFCurveKeyCount - 1)
        return;
    ClearCandidate();
    const unsigned flags = Flags(index);
    if (!IsCubic(flags))
        return;
    if (IsAutoMode(flags)) {
        double autoValue;
        double derivative = value;
        KFCURVE_ComputeRightAutoFromBezierForKey(autoValue, derivative, this, index);
        SetData(index, KFCURVEKEY_RIGHT_SLOPE, static_cast<float>(autoValue));
    } else if (IsUserMode(flags)) {
        SetData(index, KFCURVEKEY_RIGHT_SLOPE, value);
    }
}

void KFCurve::KeySetRightDerivative(int index, float value)
{
    if (HasRecord(index))
        SetRightDerivative(index, value);
}

// The left slope of a key lives in the previous key's next-left item, so the caller must make sure
// that index - 1 exists. The index may equal the key count, which addresses the next-left item of
// the last key.
void KFCurve::SetLeftDerivative(int index, float value)
{
    const int n = mFCurveKeyCount;
    KeyModifyBegin();
    ClearCandidate();
    const unsigned previous = Flags(index - 1);
    // Past the last key there are no flags to read; 0 makes the missing key count as not cubic.
    const bool beyond = index >= n;
    const unsigned flags = beyond ? 0u : Flags(index);
    const bool userNext = !beyond && IsCubic(flags) && (flags & KFCURVE_TANGEANT_USER);
    // Only called when the key at this index exists, because each use tests beyond first.
    const auto converted = [&] {
        double autoValue;
        double derivative = value;
        KFCURVE_ComputeLeftAutoFromBezierForKey(autoValue, derivative, this, index);
        return static_cast<float>(autoValue);
    };
    if (!IsCubic(previous)) {
        SetData(index - 1, KFCURVEKEY_NEXT_LEFT_SLOPE, value);
    } else if (IsAutoMode(previous)) {
        // After an automatic key the value is stored as an auto value, unless this key has the
        // USER bit or does not exist; then the plain derivative is kept.
        SetData(index - 1, KFCURVEKEY_NEXT_LEFT_SLOPE, beyond || userNext ? value : converted());
    } else if (IsUserMode(previous)) {
        // After a user key the derivative is converted only if this key is cubic and lacks the
        // USER bit, as an automatic key does.
        SetData(index - 1, KFCURVEKEY_NEXT_LEFT_SLOPE, beyond || userNext || !IsCubic(flags) ? value : converted());
    }
    // A user key without break has one tangent for both sides.
    if (!beyond && IsCubic(flags) && Mode(flags) == KFCURVE_TANGEANT_USER)
        SetRightDerivative(index, value);
    KeyModifyEnd();
}

void KFCurve::KeySetLeftDerivative(int index, float value)
{
    // Both keys around the tangent need a record, except at index equal to the count, where only
    // the last key is involved.
    if (index > 0 && index <= mFCurveKeyCount && HasRecord(index - 1) && (index == mFCurveKeyCount || HasRecord(index)))
        SetLeftDerivative(index, value);
}

// The mirror of SetRightDerivative: here an automatic key stores the value as given and a user key
// gets it converted to a derivative.
void KFCurve::SetRightAuto(int index, float value)
{
    const int n = mFCurveKeyCount;
    KeyModifyBegin();
    ClearCandidate();
    const unsigned flags = Flags(index);
    // The conversion for a user key is reached only with a following key; on the last key just an
    // automatic slope is stored, unconverted.
    if (index < n - 1 && IsCubic(flags)) {
        if (IsAutoMode(flags)) {
            SetData(index, KFCURVEKEY_RIGHT_SLOPE, value);
        } else if (IsUserMode(flags)) {
            double derivative;
            double autoValue = value;
            KFCURVE_ComputeRightBezierFromAutoForKey(derivative, autoValue, this, index);
            SetData(index, KFCURVEKEY_RIGHT_SLOPE, static_cast<float>(derivative));
        }
    } else if (index == n - 1 && IsCubic(flags) && IsAutoMode(flags)) {
        SetData(index, KFCURVEKEY_RIGHT_SLOPE, value);
    }
    KeyModifyEnd();
}

void KFCurve::KeySetRightAuto(int index, float value)
{
    if (HasRecord(index))
        SetRightAuto(index, value);
}

// Follows SetLeftDerivative with the roles exchanged: the value is an auto value, and it is turned
// into a derivative where the neighbouring modes call for one.
void KFCurve::SetLeftAuto(int index, float value)
{
    const int n = mFCurveKeyCount;
    KeyModifyBegin();
    ClearCandidate();
    const unsigned previous = Flags(index - 1);
    const bool beyond = index >= n;
    const unsigned flags = beyond ? 0u : Flags(index);
    const bool autoNext = !beyond && IsCubic(flags) && (flags & KFCURVE_TANGEANT_AUTO);
    const auto converted = [&] {
        double derivative;
        double autoValue = value;
        KFCURVE_ComputeLeftBezierFromAutoForKey(derivative, autoValue, this, index);
        return static_cast<float>(derivative);
    };
    if (!IsCubic(previous)) {
        SetData(index - 1, KFCURVEKEY_NEXT_LEFT_SLOPE, value);
    } else if (IsUserMode(previous)) {
        SetData(index - 1, KFCURVEKEY_NEXT_LEFT_SLOPE, beyond || autoNext ? value : converted());
    } else if (IsAutoMode(previous)) {
        // Between an automatic key and a cubic key without the AUTO bit, such as a user key, the
        // slope is kept as a derivative.
        SetData(index - 1, KFCURVEKEY_NEXT_LEFT_SLOPE, beyond || autoNext || !IsCubic(flags) ? value : converted());
    }
    // A user key without break carries the same tangent to its right side; SetRightAuto does its
    // own conversion there.
    if (!beyond && IsCubic(flags) && Mode(flags) == KFCURVE_TANGEANT_USER)
        SetRightAuto(index, value);
    KeyModifyEnd();
}

void KFCurve::KeySetLeftAuto(int index, float value)
{
    if (index > 0 && index <= mFCurveKeyCount && HasRecord(index - 1) && (index == mFCurveKeyCount || HasRecord(index)))
        SetLeftAuto(index, value);
}

// The value is the height of the Bezier handle, not a slope. A cubic Bezier leaves its end point
// at three times the handle's rise over the interval: with key value 2, handle 3 and the next key
// 0.5 s later, the derivative is 3 * (3 - 2) / 0.5 = 6.
void KFCurve::KeySetRightBezierTangeant(int index, float value)
{
    if (!HasRecord(index) || index >= mFCurveKeyCount - 1)
        return;
    const double dt = SecondsBetween(Time(index), Time(index + 1));
    SetRightDerivative(index, static_cast<float>(3.0 * (value - Value(index)) / dt));
}

void KFCurve::KeySetLeftBezierTangeant(int index, float value)
{
    if (!HasRecord(index) || index < 1)
        return;
    const double dt = SecondsBetween(Time(index - 1), Time(index));
    // The difference is taken from handle to key, so that a handle below the key gives a rising
    // slope: key 2, handle 1 and 0.5 s give 6, in line with a right handle at 3.
    SetLeftDerivative(index, static_cast<float>(3.0 * (Value(index) - value) / dt));
}

void KFCurve::KeySetRightDerivativeInfo(int index, const KFCurveTangeantInfo& value, bool forceDerivative)
{
    if (!HasRecord(index))
        return;
    const unsigned flags = Flags(index);
    // The slope items of a TCB key hold its tension and continuity, so a tangent description must
    // not be written over them.
    if (flags & KFCURVE_TANGEANT_TCB)
        return;
    ClearCandidate();
    KeyModifyBegin();
    if (index < mFCurveKeyCount - 1) {
        KeySetRightTangeantWeight(index, value.mWeight, false);
        KeySetRightTangeantWeightedMode(index, value.mWeighted);
        KeySetRightTangeantVelocity(index, value.mVelocity);
        KeySetRightTangeantVelocityMode(index, value.mHasVelocity);
        // A key that is not cubic also goes this way, and SetRightDerivative then leaves its slope
        // as it is; only weight and velocity are passed on.
        if (forceDerivative || !IsCubic(flags) || !(flags & KFCURVE_TANGEANT_AUTO))
            SetRightDerivative(index, value.mDerivative);
        else
            SetRightAuto(index, value.mAuto);
    } else if (IsCubic(flags) && (flags & KFCURVE_TANGEANT_AUTO)) {
        SetData(index, KFCURVEKEY_RIGHT_SLOPE, value.mAuto);
    }
    KeyModifyEnd();
}

void KFCurve::KeySetLeftDerivativeInfo(int index, const KFCurveTangeantInfo& value, bool forceDerivative)
{
    if (!HasRecord(index) || index <= 0 || !HasRecord(index - 1) || (Flags(index) & KFCURVE_TANGEANT_TCB))
        return;
    KeyModifyBegin();
    KeySetLeftTangeantWeight(index, value.mWeight, false);
    KeySetLeftTangeantWeightedMode(index, value.mWeighted);
    KeySetLeftTangeantVelocity(index, value.mVelocity);
    KeySetLeftTangeantVelocityMode(index, value.mHasVelocity);
    const unsigned flags = Flags(index);
    const unsigned previous = Flags(index - 1);
    // The key's own mode decides when it is cubic, otherwise the previous key's. A linear key
    // after an automatic cubic key thus takes mAuto, which SetLeftAuto stores unconverted.
    const bool autoSide = (IsCubic(flags) && (flags & KFCURVE_TANGEANT_AUTO)) ||
                          (!IsCubic(flags) && IsCubic(previous) && (previous & KFCURVE_TANGEANT_AUTO));
    if (!forceDerivative && autoSide)
        SetLeftAuto(index, value.mAuto);
    else
        SetLeftDerivative(index, value.mDerivative);
    KeyModifyEnd();
}

void KFCurve::KeyIncRightDerivative(int index, float value)
{
    // Only user modes qualify, since an automatic key's right slope item is an auto value to which
    // a derivative cannot be added.
    if (!HasRecord(index) || index >= mFCurveKeyCount - 1 || !IsCubic(Flags(index)) || !IsUserMode(Flags(index)))
        return;
    ClearCandidate();
    SetData(index, KFCURVEKEY_RIGHT_SLOPE, Attr(index).mData[0] + value);
}

void KFCurve::KeyIncLeftDerivative(int index, float value)
{
    // The mode tested is that of the previous key, because that key holds the slope being changed.
    if (!HasRecord(index) || index <= 0 || !IsCubic(Flags(index - 1)) || !IsUserMode(Flags(index - 1)))
        return;
    ClearCandidate();
    SetData(index - 1, KFCURVEKEY_NEXT_LEFT_SLOPE, Attr(index - 1).mData[1] + value);
}

void KFCurve::KeyMultDerivative(int index, float factor)
{
    if (!HasRecord(index) || !(Flags(index) & (KFCURVE_TANGEANT_USER | KFCURVE_GENERIC_BREAK)))
        return;
    KeyModifyBegin();
    SetRightDerivative(index, RightDerivative(index) * factor);
    // The first key has no left side. For a user key without break this call writes the right side
    // again, so between two keys the final right slope is the scaled left one.
    if (index > 0)
        SetLeftDerivative(index, LeftDerivative(index) * factor);
    KeyModifyEnd();
}

} // namespace zelsdk_2012_0
