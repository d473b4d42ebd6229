// Process-wide curve settings and the conversions between tangent forms.

#include "animation/kfcurve.h"

#include "animation/kfcurveattr.h"

#include <algorithm>
#include <cmath>

namespace zelsdk_2012_0 {

using namespace kfcurve_detail;

namespace {

// Plain variables, set before the readers run (no lock).
KTime sPlotPeriod(1539538600);
// Kept as a plain int and handed back unchanged; nothing here interprets the number or limits it
// to a range.
int sRotationFilterToApply = 2;
double sUnrollQuality = 0.25;
bool sUnrollTestForPath = false;
bool sUseConstantKeyReducer = true;
// The four thresholds are independent variables: setting the default one leaves the other three as
// they are. Rotation starts at 0.0005, a billion times coarser than the 5e-13 of the others.
double sReducerTranslationThreshold = 5e-13;
double sReducerRotationThreshold = 0.0005;
double sReducerScalingThreshold = 5e-13;
double sReducerDefaultThreshold = 5e-13;
bool sReducerOnDevices = true;
bool sReducerKeepOneKey = true;
bool sPlotOnFrame = true;
bool sPlotTranslationOnRootOnly = false;
bool sPreciseTimeDiscontinuities = false;
bool sTCB4051EvalMode = false;

} // namespace

// Getters return copies and setters store their argument as given, with no range check, so a
// negative or NaN threshold reaches whoever reads it next.
KTime KFCURVE_GetPlotPeriod() { return sPlotPeriod; }
void KFCURVE_SetPlotPeriod(KTime period) { sPlotPeriod = period; }
int KFCURVE_GetRotationFilterToApply() { return sRotationFilterToApply; }
void KFCURVE_SetRotationFilterToApply(int filter) { sRotationFilterToApply = filter; }
double KFCURVE_GetRotationFilterUnrollQuality() { return sUnrollQuality; }
void KFCURVE_SetRotationFilterUnrollQuality(double quality) { sUnrollQuality = quality; }
bool KFCURVE_GetRotationFilterUnrollTestForPath() { return sUnrollTestForPath; }
void KFCURVE_SetRotationFilterUnrollTestForPath(bool test) { sUnrollTestForPath = test; }
bool KFCURVE_GetUseConstantKeyReducer() { return sUseConstantKeyReducer; }
void KFCURVE_SetUseConstantKeyReducer(bool use) { sUseConstantKeyReducer = use; }
double KFCURVE_GetUseConstantKeyReducerTranslationThreshold() { return sReducerTranslationThreshold; }
void KFCURVE_SetUseConstantKeyReducerTranslationThreshold(double threshold) { sReducerTranslationThreshold = threshold; }
double KFCURVE_GetUseConstantKeyReducerRotationThreshold() { return sReducerRotationThreshold; }
void KFCURVE_SetUseConstantKeyReducerRotationThreshold(double threshold) { sReducerRotationThreshold = threshold; }
double KFCURVE_GetUseConstantKeyReducerScalingThreshold() { return sReducerScalingThreshold; }
void KFCURVE_SetUseConstantKeyReducerScalingThreshold(double threshold) { sReducerScalingThreshold = threshold; }
double KFCURVE_GetUseConstantKeyReducerDefaultThreshold() { return sReducerDefaultThreshold; }
void KFCURVE_SetUseConstantKeyReducerDefaultThreshold(double threshold) { sReducerDefaultThreshold = threshold; }
bool KFCURVE_GetUseConstantKeyReducerOnDevices() { return sReducerOnDevices; }
void KFCURVE_SetUseConstantKeyReducerOnDevices(bool use) { sReducerOnDevices = use; }
bool KFCURVE_GetConstantKeyReducerKeepOneKey() { return sReducerKeepOneKey; }
void KFCURVE_SetConstantKeyReducerKeepOneKey(bool keep) { sReducerKeepOneKey = keep; }
bool KFCURVE_GetPlotOnFrame() { return sPlotOnFrame; }
void KFCURVE_SetPlotOnFrame(bool onFrame) { sPlotOnFrame = onFrame; }
bool KFCURVE_GetPlotTranslationOnRootOnly() { return sPlotTranslationOnRootOnly; }
void KFCURVE_SetPlotTranslationOnRootOnly(bool rootOnly) { sPlotTranslationOnRootOnly = rootOnly; }
bool KFCURVE_GetPreciseTimeDiscontinuities() { return sPreciseTimeDiscontinuities; }
void KFCURVE_SetPreciseTimeDiscontinuities(bool precise) { sPreciseTimeDiscontinuities = precise; }
bool KFCURVE_GetTCB4051EvalMode() { return sTCB4051EvalMode; }
void KFCURVE_SetTCB4051EvalMode(bool mode) { sTCB4051EvalMode = mode; }

// ---------------------------------------------------------------------------------------------
// Neighbour slopes.

namespace {

/// The slope between two keys in single precision, widened.
double FloatSlope(KFCurve& curve, int a, int b)
{
    // The difference is held as a float before dividing, so digits beyond single precision are
    // dropped here and not carried into the double result.
    const float difference = curve.KeyGetValue(b) - curve.KeyGetValue(a);
    // Narrowing the seconds makes the division below a float division as well. The two keys must
    // lie at different times, since this is the divisor.
    const float seconds = static_cast<float>(SecondsBetween(curve.KeyGetTime(a), curve.KeyGetTime(b)));
    return static_cast<double>(difference / seconds);
}

/// The slopes of a key, false (and zero slopes) for an empty curve or an index out of range.
bool KeySlopes(double& q, double& r, KFCurve* curve, int index)
{
    q = r = 0.0;
    // Repeats the range test of the function called below because that one returns nothing; the
    // bool is how the ForKey functions know to keep their zero result. A curve with one key passes
    // and yields two zero slopes.
    if (!curve || index < 0 || index >= curve->KeyGetCount())
        return false;
    KFCURVE_ComputeToLeftAndToRight(q, r, curve, index);
    return true;
}

double Square(double x) { return x * x; }

/// The larger (or smaller) root of h a^2 + g a + k; false when there is none.
bool Root(double h, double g, double k, bool larger, double& root)
{
    const double discriminant = g * g - 4.0 * h * k;
    // Written as a negated comparison so that a NaN discriminant is rejected along with a negative
    // one.
    if (!(discriminant >= 0.0))
        return false;
    // h must not be zero. The callers pass s / 250000 or its negative with s at 1000 or -1000, so
    // it is 0.004 or -0.004.
    const double s = std::sqrt(discriminant);
    const double a = (-g + s) / (2.0 * h);
    const double b = (-g - s) / (2.0 * h);
    // With a negative h the +s formula gives the smaller root, so the choice is made by comparing
    // the two values and not by the sign in front of s.
    root = larger ? std::max(a, b) : std::min(a, b);
    return true;
}

// Snaps rounding residue around zero to exactly 0, so the range limits compare cleanly with a
// derivative that was snapped the same way.
double ZeroTiny(double x) { return std::fabs(x) < 1e-5 ? 0.0 : x; }

} // namespace

// Gives the slope of the segment before the key and of the one after it. Values 0, 1, 4 at seconds
// 0, 1, 2 give 1 and 3 for the middle key. An invalid curve or index leaves both at 0.
void KFCURVE_ComputeToLeftAndToRight(double& toLeft, double& toRight, KFCurve* curve, int index)
{
    toLeft = toRight = 0.0;
    if (!curve)
        return;
    const int n = curve->KeyGetCount();
    // A single key has no neighbours: its slopes stay 0.
    if (index < 0 || index >= n || n < 2)
        return;
    if (index < n - 1)
        toRight = FloatSlope(*curve, index, index + 1);
    if (index > 0)
        toLeft = FloatSlope(*curve, index - 1, index);
    // An end key has one segment, and its slope serves for both sides. The two slopes are then
    // equal, so auto values within +-500 have no influence on the derivative there.
    if (index == 0)
        toLeft = toRight;
    else if (index == n - 1)
        toRight = toLeft;
}

// ---------------------------------------------------------------------------------------------
// Auto values to derivatives.

void KFCURVE_ComputeLeftBezierFromAuto(double& leftDerivative, double& autoValue, double& q, double& r)
{
    const double a = autoValue;
    // The blend would give the same slope at +-100 up to rounding; returning q or r directly keeps
    // it exact.
    if (std::fabs(a - 100.0) < 1e-5) {
        leftDerivative = q;
        return;
    }
    if (std::fabs(a + 100.0) < 1e-5) {
        leftDerivative = r;
        return;
    }
    const double base = ((a + 100.0) / 100.0 * q + (100.0 - a) / 100.0 * r) * 0.5;
    // The sign follows q - r, so the quadratic term pushes the same way as the blend and the
    // derivative keeps moving in one direction as the auto value grows. That is what lets the
    // inverse pick a single root. Equal slopes take the negative sign here.
    const double s = q > r ? 1000.0 : -1000.0;
    // The added term is 0 at 500, so the two branches join without a jump. With q = 2, r = 1 and a
    // = 1000 the base is 6.5 and the term 1000, giving 1006.5.
    if (a > 500.0)
        leftDerivative = base + Square((a - 500.0) / 500.0) * s;
    else if (a < -500.0)
        leftDerivative = base + Square((a + 500.0) / 500.0) * -s;
    else
        leftDerivative = base;
}

// Mirror of the left side: here 100 gives r and -100 gives q.
void KFCURVE_ComputeRightBezierFromAuto(double& rightDerivative, double& autoValue, double& q, double& r)
{
    const double a = autoValue;
    const double base = ((100.0 - a) / 100.0 * q + (100.0 + a) / 100.0 * r) * 0.5;
    // Equal slopes take the positive sign, unlike the left side. The inverse for the right side
    // uses the same comparison, and the two must stay in step for a value to convert there and
    // back.
    const double s = r >= q ? 1000.0 : -1000.0;
    if (a > 500.0)
        rightDerivative = base + Square((a - 500.0) / 500.0) * s;
    else if (a < -500.0)
        rightDerivative = base + Square((a + 500.0) / 500.0) * -s;
    else
        rightDerivative = base;
}

void KFCURVE_ComputeBezierFromAuto(double& leftDerivative, double& rightDerivative, double& leftAuto,
                                   double& rightAuto, double& q, double& r)
{
    // Both calls just read q, r and the auto values, so the right side works from the same slopes
    // as the left.
    KFCURVE_ComputeLeftBezierFromAuto(leftDerivative, leftAuto, q, r);
    KFCURVE_ComputeRightBezierFromAuto(rightDerivative, rightAuto, q, r);
}

void KFCURVE_ComputeLeftBezierFromAutoForKey(double& leftDerivative, double& autoValue, KFCurve* curve, int index)
{
    double q, r;
    // Set before the check so that a null curve or an index out of range answers 0 and not
    // whatever the caller had in the variable.
    leftDerivative = 0.0;
    if (KeySlopes(q, r, curve, index))
        KFCURVE_ComputeLeftBezierFromAuto(leftDerivative, autoValue, q, r);
}

void KFCURVE_ComputeRightBezierFromAutoForKey(double& rightDerivative, double& autoValue, KFCurve* curve, int index)
{
    double q, r;
    rightDerivative = 0.0;
    if (KeySlopes(q, r, curve, index))
        KFCURVE_ComputeRightBezierFromAuto(rightDerivative, autoValue, q, r);
}

void KFCURVE_ComputeBezierFromAutoForKey(double& leftDerivative, double& rightDerivative, double& leftAuto,
                                         double& rightAuto, KFCurve* curve, int index)
{
    double q, r;
    leftDerivative = rightDerivative = 0.0;
    if (KeySlopes(q, r, curve, index))
        KFCURVE_ComputeBezierFromAuto(leftDerivative, rightDerivative, leftAuto, rightAuto, q, r);
}

// ---------------------------------------------------------------------------------------------
// Derivatives to auto values. Beyond +-500 the conversion is quadratic; where no auto value
// gives the derivative (no real root) the linear branch answers.

void KFCURVE_ComputeLeftAutoFromBezier(double& autoValue, double& leftDerivative, double& q, double& r)
{
    // The derivatives the blend reaches at auto values 500 and -500, which are the borders between
    // its linear and quadratic branches. For q = 2 and r = 1 they are 4 and -1.
    const double atUpper = ZeroTiny(3.0 * q - 2.0 * r);
    const double atLower = ZeroTiny(3.0 * r - 2.0 * q);
    // The parameter is a reference, so a derivative smaller than 1e-5 also becomes 0 in the
    // caller's variable.
    if (std::fabs(leftDerivative) < 1e-5)
        leftDerivative = 0.0;
    const double e = leftDerivative;
    const bool rising = q > r;
    // When q is not above r the derivative falls as the auto value grows, so the comparisons flip:
    // with q = 1 and r = 2 the upper border is -1, and -5 lies beyond it.
    const bool upper = rising ? e > atUpper : e < atUpper;
    const bool lower = !upper && (rising ? e < atLower : e > atLower);
    const double s = q > r ? 1000.0 : -1000.0;
    // Coefficients of the forward formula expanded in powers of a. The parabola's turning point is
    // at or below 500, so the larger root is the one in this branch. With q = 2, r = 1 and e =
    // 1006.5 they are 0.004, -3.995 and -5, giving 1000.
    if (upper && Root(s / 250000.0, (q - r) / 200.0 - 2.0 * s / 500.0, (q + r) / 2.0 + s - e, true, autoValue))
        return;
    // Same expansion for the branch below -500, where the turning point is at or above -500 and
    // the smaller root is therefore the right one.
    if (lower && Root(-s / 250000.0, (q - r) / 200.0 - 2.0 * s / 500.0, (q + r) / 2.0 - s - e, false, autoValue))
        return;
    // The blend solved for a: q = 2, r = 1 and e = 1.75 give (350 - 200 - 100) / 1 = 50. Nearly
    // equal slopes answer 0, which avoids dividing by almost nothing.
    autoValue = std::fabs(q - r) < 1e-5 ? 0.0 : (200.0 * e - 100.0 * q - 100.0 * r) / (q - r);
}

void KFCURVE_ComputeRightAutoFromBezier(double& autoValue, double& rightDerivative, double& q, double& r)
{
    // The borders trade places compared with the left side, because a right auto value of 500
    // yields 3r - 2q.
    const double atLower = ZeroTiny(3.0 * q - 2.0 * r);
    const double atUpper = ZeroTiny(3.0 * r - 2.0 * q);
    if (std::fabs(rightDerivative) < 1e-5)
        rightDerivative = 0.0;
    const double e = rightDerivative;
    const bool rising = r >= q;
    const bool upper = rising ? e > atUpper : e < atUpper;
    const bool lower = !upper && (rising ? e < atLower : e > atLower);
    const double s = r >= q ? 1000.0 : -1000.0;
    if (upper && Root(s / 250000.0, (r - q) / 200.0 - 2.0 * s / 500.0, (q + r) / 2.0 + s - e, true, autoValue))
        return;
    if (lower && Root(-s / 250000.0, (r - q) / 200.0 - 2.0 * s / 500.0, (q + r) / 2.0 - s - e, false, autoValue))
        return;
    // The divisor is r - q, reversed from the left side to match the swapped weights of the right
    // blend.
    autoValue = std::fabs(q - r) < 1e-5 ? 0.0 : (200.0 * e - 100.0 * q - 100.0 * r) / (r - q);
}

void KFCURVE_ComputeAutoFromBezier(double& leftAuto, double& rightAuto, double& leftDerivative,
                                   double& rightDerivative, double& q, double& r)
{
    // Either call may snap its own derivative to 0 in the caller's variable; neither changes q or
    // r.
    KFCURVE_ComputeLeftAutoFromBezier(leftAuto, leftDerivative, q, r);
    KFCURVE_ComputeRightAutoFromBezier(rightAuto, rightDerivative, q, r);
}

void KFCURVE_ComputeLeftAutoFromBezierForKey(double& autoValue, double& leftDerivative, KFCurve* curve, int index)
{
    double q, r;
    // For an invalid key the auto value is 0 and the derivative passed in stays untouched.
    autoValue = 0.0;
    if (KeySlopes(q, r, curve, index))
        KFCURVE_ComputeLeftAutoFromBezier(autoValue, leftDerivative, q, r);
}

void KFCURVE_ComputeRightAutoFromBezierForKey(double& autoValue, double& rightDerivative, KFCurve* curve, int index)
{
    double q, r;
    autoValue = 0.0;
    if (KeySlopes(q, r, curve, index))
        KFCURVE_ComputeRightAutoFromBezier(autoValue, rightDerivative, q, r);
}

void KFCURVE_ComputeAutoFromBezierForKey(double& leftAuto, double& rightAuto, double& leftDerivative,
                                         double& rightDerivative, KFCurve* curve, int index)
{
    double q, r;
    leftAuto = rightAuto = 0.0;
    if (KeySlopes(q, r, curve, index))
        KFCURVE_ComputeAutoFromBezier(leftAuto, rightAuto, leftDerivative, rightDerivative, q, r);
}

// ---------------------------------------------------------------------------------------------
// Progressive clamp and TCB.

namespace {

// Unlike FloatSlope, the double factor makes the multiplication and division run in double
// precision; the difference and the seconds are still rounded to float first.
double SegmentSlope(KFCurve& curve, int a, int b, double factor)
{
    const float difference = curve.KeyGetValue(b) - curve.KeyGetValue(a);
    const float seconds = static_cast<float>(SecondsBetween(curve.KeyGetTime(a), curve.KeyGetTime(b)));
    return factor * difference / seconds;
}

// Zero counts as positive, so a flat segment beside a falling one reads as a change of direction.
double Sign(double x) { return x < 0.0 ? -1.0 : 1.0; }

} // namespace

void KFCURVE_ComputeProgressiveClampedTangents(double& leftDerivative, double& rightDerivative, KFCurve* curve,
                                               int index)
{
    leftDerivative = rightDerivative = 0.0;
    // The first and last key lack a neighbour on one side and keep flat tangents.
    if (!curve || index <= 0 || index >= curve->KeyGetCount() - 1)
        return;
    // The slope across both neighbours is the wanted tangent; three times the slope of each
    // adjoining segment is the limit on its steepness.
    const double m = SegmentSlope(*curve, index - 1, index + 1, 1.0);
    const double left = SegmentSlope(*curve, index - 1, index, 3.0);
    const double right = SegmentSlope(*curve, index, index + 1, 3.0);
    // A key where the curve turns, such as a peak or a valley, stays flat so the tangent does not
    // carry the curve past it.
    if (Sign(left) != Sign(right) || Sign(m) != Sign(right))
        return;
    // Picks the candidate nearest zero, which is the minimum when rising and the maximum when
    // falling. Values 0, 1, 10 at seconds 0, 1, 2 give m = 5, left = 3 and right = 27, so the
    // result is 3.
    const double result = right >= 0.0 ? std::min({m, right, left}) : std::max({m, right, left});
    leftDerivative = rightDerivative = result;
}

// Tension is both input and output: for a valid key whose two slopes differ, continuity and bias
// are solved for the tension passed in, so the caller must set it beforehand.
void KFCURVE_ComputeTCBFromBezierForKey(double& tension, double& continuity, double& bias, double leftDerivative,
                                        double rightDerivative, KFCurve* curve, int index)
{
    continuity = bias = 0.0;
    if (!curve || index < 0 || index >= curve->KeyGetCount()) {
        tension = 0.0;
        return;
    }
    const int n = curve->KeyGetCount();
    double ld = leftDerivative;
    double rd = rightDerivative;
    double s0 = 0.0;
    double s1 = 0.0;
    if (index >= 1) {
        const float difference = curve->KeyGetValue(index) - curve->KeyGetValue(index - 1);
        s0 = difference / SecondsBetween(curve->KeyGetTime(index - 1), curve->KeyGetTime(index));
    } else {
        // The first key has no incoming side: its slope stays 0, the given left derivative is
        // ignored and the right one is halved. The last key is treated the same way mirrored.
        ld = 0.0;
        rd *= 0.5;
    }
    if (index < n - 1) {
        const float difference = curve->KeyGetValue(index + 1) - curve->KeyGetValue(index);
        s1 = difference / SecondsBetween(curve->KeyGetTime(index), curve->KeyGetTime(index + 1));
    } else {
        rd = 0.0;
        ld *= 0.5;
    }
    // The general solution below divides by s0 - s1, so equal slopes must leave before it. A
    // single key ends here too, with both slopes and both derivatives at 0, and gets 0 for all
    // three results.
    if (std::fabs(s1 - s0) < 1e-10) {
        if (std::fabs(rd - ld) < 1e-10) {
            tension = 0.0;
            return;
        }
        continuity = (ld + rd) / (rd - ld);
        bias = 1.0;
        const double w = (s0 + s1) * (1.0 - continuity);
        tension = (w - ld) / w;
        return;
    }
    // A tension close to 1 would make the divisor 1 - tension almost 0, so it is replaced by 0,
    // and the caller sees that change.
    if (std::fabs(1.0 - tension) < 0.01)
        tension = 0.0;
    // The sum of the two derivatives does not depend on continuity, so bias is found first. With
    // s0 = 3, s1 = 1, both derivatives 3 and tension 0 it is (6 - 4) / 2 = 1.
    bias = ((ld + rd) / (1.0 - tension) - (s0 + s1)) / (s0 - s1);
    double c = 2.0 * rd / (1.0 - tension) - s1 - s0 - (s0 - s1) * bias;
    // A numerator this small is left undivided, which keeps the result near 0 even when the
    // divisor is 0 as well. In the example above it is 6 - 1 - 3 - 2 = 0.
    if (std::fabs(c) > 1e-10)
        c /= (s0 + s1) * bias + (s0 - s1);
    continuity = c;
}

} // namespace zelsdk_2012_0
