/*
 * Converts nine translation, rotation and scaling curves from one set of surrounding matrices and
 * rotation order to another, sampling them on a regular time grid. DoConvert evaluates the curves
 * at a time, ComputeTotalMatrix folds the values and the source set into one matrix, and
 * ExtractTransforms takes that matrix apart again using the destination set, which it expects to
 * hold inverses. Results go into working copies and reach the input curves only after the last
 * sample, so a refused conversion leaves their keys alone. The node forms invert the destination
 * set around this, then run the optional unroll, resample and key reduction. The same templates
 * serve the curve engine's curves and the scene's curves, with small overloads covering the
 * differences.
 */
#include "animation/filters/kfcurvefiltermatrixconverter.h"

#include "animation/filters/kfcurvefilterconstantkeyreducer.h"
#include "animation/filters/kfcurvefilterkeys.h"
#include "animation/filters/kfcurvefilterresample.h"
#include "animation/filters/kfcurvefilterunroll.h"
#include "animation/filters/kfcurvefilterworkcurves.h"
#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "math/kamrotationorder.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "object/kzelproperty.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zelsdk_2012_0 {
namespace kfcurvefilter_detail {

namespace {

const char* kName = "FCurve Matrix Converter";
// The SetLastError calls below use codes 1 to 3, which match positions in this table, so the order
// of the entries matters. kErrorCount has to follow the number of entries.
const char* kErrors[] = {"No key", "Left unchanged",
                         "Invalid Apply method.  Use "
                         "KFCurveFilterMatrixConverter::Apply(KFCurveNode&, bool)",
                         "Missing at least a transform KFCurve.  pCurveNode must possess T(x, y, "
                         "z), R(x, y, z), S(x, y, z) KFCurves"};
constexpr int kErrorCount = 4;

const char* kNoChange = "MatrixConverter, No key were changed by filter.";
const char* kMissingCurve = "MatrixConverter, Missing curve.";
const char* kNeedNine = "Matrix Converter, You need 9 curves.";
const char* kBadPeriod = "MatrixConverter, The resampling period must be positive.";
const char* kTooManyKeys = "MatrixConverter, Too many keys to generate.";
const char* kBadDestination = "MatrixConverter, A destination matrix has a zero axis.";
const char* kNoWorkingCurve = "MatrixConverter, No working curve could be made.";

// Decides both when a stored matrix counts as identity and is skipped in the products, and when a
// source and a destination matrix count as equal.
constexpr double kIdentityTolerance = 1e-6;
// The nine curves stand in the order T, R, S with x, y, z inside each group. Index i therefore
// means group i / 3 and axis i % 3: curve 5 is group 1, axis 2, the z rotation.
constexpr int kCurveCount = 9;

const double* Identity() { return &KmIdentity[0][0]; }

/// out = a x b, a acting first (the kernels take the operand that acts first last).
void Mult(double* out, const double* a, const double* b) { KgeAMatrixMult(out, b, a); }
/// out = x x out: x acts before what out already holds.
void Prepend(double* out, const double* x) { KgeAMatrixMult(out, out, x); }

void SetIdentity(double* m) { std::memcpy(m, Identity(), 16 * sizeof(double)); }

/// X-Y-Z angles of a matrix with its axes divided by their signed lengths. A sample scaled to nothing on an axis
/// keeps that axis at zero, so that the angles stay finite.
void EulerXYZ(double* angles, const double* m)
{
    double s[3];
    KgeAMatrixGetScaling(s, m);
    double unit[16];
    // Starting from identity keeps the translation row and the last column neutral, as the loop
    // fills just the upper 3 x 3 part. An axis (0, 2, 0) with scaling 2 becomes (0, 1, 0).
    SetIdentity(unit);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            unit[4 * i + j] = s[i] != 0.0 ? m[4 * i + j] / s[i] : 0.0;
    }
    KgeRMatrixToEulerXYZ(angles, unit);
}

/// The rotation alone of a matrix, through its X-Y-Z angles.
void PureRotation(double* out, const double* m)
{
    // Going through angles drops scaling and translation, because rebuilding a matrix from three
    // angles can give nothing but a rotation.
    double angles[3];
    EulerXYZ(angles, m);
    SetIdentity(out);
    KgeEulerXYZToRMatrix(out, angles);
}

/// diag(1 / s), a zero scale staying 0 rather than becoming infinite.
void InverseScaling(double* out, const double* s)
{
    SetIdentity(out);
    // Entries 0, 5 and 10 are the diagonal of a 4 x 4 matrix. Scales (2, 0, 4) give the diagonal
    // (0.5, 0, 0.25).
    for (int i = 0; i < 3; ++i)
        out[5 * i] = s[i] != 0.0 ? 1.0 / s[i] : 0.0;
}

/// The order to use for an order value: one outside 0 to 12 counts as 0.
int OrderOf(int value) { return KAMRotationOrder(value).GetOrder(); }

/// The rotation matrix of angles in a rotation order.
void RotationOf(double* m, const double* angles, int order)
{
    SetIdentity(m);
    KgeRMatrix rotation;
    KgeRVector vector(angles[0], angles[1], angles[2]);
    KAMRotationOrder(order).V2M(rotation, vector);
    KgeRMatrixCopy(m, rotation);
}

/// X-Y-Z angles re-expressed in another rotation order.
void ToOrder(double* angles, int order)
{
    // Order 0 is X-Y-Z itself, so the angles already stand as wanted. Other orders go through a
    // rotation matrix, which does not depend on the order.
    if (order == 0)
        return;
    KgeRMatrix rotation;
    KgeEulerXYZToRMatrix(rotation, angles);
    KgeRVector vector;
    KAMRotationOrder(order).M2V(vector, rotation);
    const double* v = vector;
    angles[0] = v[0];
    angles[1] = v[1];
    angles[2] = v[2];
}

bool AllFinite(const double* m)
{
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(m[i]))
            return false;
    }
    return true;
}

// The curve operations whose names or types differ between the two families.

const char* const kWorkingNames[] = {"tmpDestT", "tmpDestR", "tmpDestS"};

// Writes the key with zero slopes. Where the tangent mode calls for explicit slopes,
// SetSegmentSlope fills them in once the key at the other end of the segment exists.
inline void SetKey(KFCurve& curve, int index, KTime time, float value, unsigned interpolation, unsigned tangent)
{
    curve.KeySet(index, time, value, interpolation, tangent, 0.0f, 0.0f, 0, 0.3333333f, 0.3333333f, 0.0f, 0.0f);
}
// Flags travel through the shared code as plain unsigned values, and the casts here rely on both
// curve families using the same bits for them.
inline void SetKey(KZelAnimCurve& curve, int index, KTime time, float value, unsigned interpolation, unsigned tangent)
{
    curve.KeySet(index, time, value, static_cast<KZelAnimCurveDef::EInterpolationType>(interpolation),
                 static_cast<KZelAnimCurveDef::ETangentMode>(tangent), 0.0f, 0.0f, KZelAnimCurveDef::eWeightOff,
                 0.3333333f, 0.3333333f, 0.0f, 0.0f);
}

/// The curve engine keeps a default value in each curve; the scene's curves take theirs from the channels, passed
/// in by the caller.
inline void ReadDefaults(KFCurve** curves, double* t, double* r, double* s)
{
    double* groups[3] = {t, r, s};
    for (int i = 0; i < kCurveCount; ++i)
        groups[i / 3][i % 3] = curves[i]->GetValue();
}
// Does nothing, so the values the caller put in t, r and s are the ones converted.
inline void ReadDefaults(KZelAnimCurve**, double*, double*, double*) {}
// Stores the converted defaults in the working curves, so that a curve without keys still ends up
// with a converted value after the write-back.
inline void WriteDefaults(KFCurve** working, const double* t, const double* r, const double* s)
{
    const double* groups[3] = {t, r, s};
    for (int i = 0; i < kCurveCount; ++i)
        working[i]->SetValue(static_cast<float>(groups[i / 3][i % 3]));
}
inline void WriteDefaults(KZelAnimCurve**, const double*, const double*, const double*) {}

inline void Resize(KFCurve& curve, int count) { curve.ResizeKeyBuffer(count); }
inline void Resize(KZelAnimCurve& curve, int count) { curve.ResizeKeyBuffer(count); }

/// Interpolation and tangent mode of the key at or before t (the first key before it).
template <typename Curve>
void FillInterpAndTangent(KTime t, Curve* const* curves, unsigned* interpolation, unsigned* tangent)
{
    for (int i = 0; i < 3; ++i) {
        // Cubic with automatic tangents is the answer for a curve without keys, which has no key
        // to copy flags from.
        interpolation[i] = KFCURVE_INTERPOLATION_CUBIC;
        tangent[i] = KFCURVE_TANGEANT_AUTO;
        if (curves[i]->KeyGetCount() <= 0)
            continue;
        // The whole part of the search result is the key's index: 2.7 means a time between keys 2
        // and 3 and reads key 2. A negative result falls back to key 0.
        const double found = std::trunc(curves[i]->KeyFind(t));
        const int k = found < 0.0 ? 0 : static_cast<int>(found);
        interpolation[i] = Interpolation(*curves[i], k) & KFCURVE_INTERPOLATION_ALL;
        const unsigned mode = TangentMode(*curves[i], k) & 0xF00;
        // A mode outside these five falls back to automatic tangents, so the new key does not
        // carry a combination of bits that the rest of the code does not expect.
        const bool known = mode == KFCURVE_TANGEANT_AUTO || mode == KFCURVE_TANGEANT_TCB ||
                           mode == KFCURVE_TANGEANT_USER || mode == KFCURVE_TANGEANT_AUTO_BREAK ||
                           mode == KFCURVE_TANGEANT_USER_BREAK;
        tangent[i] = known ? mode : KFCURVE_TANGEANT_AUTO;
    }
}

/// The slope of the segment from key index to the next, at both its ends, for the curves whose tangents the user
/// sets.
template <typename Curve>
void SetSegmentSlope(Curve* const* curves, int index, const unsigned* tangent, const double* previous,
                     const double* current, double periodSeconds)
{
    for (int i = 0; i < 3; ++i) {
        if (!(tangent[i] & (KFCURVE_TANGEANT_USER | KFCURVE_GENERIC_BREAK)))
            continue;
        // The slope is that of the straight line between two samples, in units per second: from 2
        // to 5 over half a second gives 6. Key index + 1 must already be written, which is why the
        // sampling code calls this after setting the newer key.
        const float slope = static_cast<float>((current[i] - previous[i]) / periodSeconds);
        curves[i]->KeySetRightDerivative(index, slope);
        curves[i]->KeySetLeftDerivative(index + 1, slope);
    }
}

} // namespace

template <typename Matrix>
MatrixConverterCell<Matrix>::MatrixConverterCell()
{
    for (Matrix& m : mMatrices)
        SetIdentity(m);
    Reset();
}

template <typename Matrix>
void MatrixConverterCell<Matrix>::Reset()
{
    for (bool& flag : mIsIdentity)
        flag = true;
    mAllIdentity = true;
}

// Inverts in place and skips matrices flagged as identity, whose flags stay right because the
// inverse of identity is identity. Calling it a second time would turn the inverses back, give or
// take rounding.
template <typename Matrix>
void MatrixConverterCell<Matrix>::InverseMatrices()
{
    if (mAllIdentity)
        return;
    for (int i = 0; i < kMatrixConverterIDCount; ++i) {
        if (!mIsIdentity[i])
            KgeAMatrixInverse(mMatrices[i], mMatrices[i]);
    }
}

// An id out of range is ignored. The flag of the slot follows the new matrix, while mAllIdentity
// can only go from true to false here; storing an identity over the one matrix that differed
// leaves it false until Reset.
template <typename Matrix>
void MatrixConverter<Matrix>::Store(Cell& cell, int id, const double* matrix)
{
    if (id < 0 || id >= kMatrixConverterIDCount)
        return;
    std::memcpy(static_cast<double*>(cell.mMatrices[id]), matrix, 16 * sizeof(double));
    cell.mIsIdentity[id] = KgeAMatrixCompare(matrix, Identity(), kIdentityTolerance) == 0;
    cell.mAllIdentity = cell.mAllIdentity && cell.mIsIdentity[id];
}

template <typename Matrix>
void MatrixConverter<Matrix>::ResetSettings()
{
    mResamplingOnFrameRateMultiple = true;
    mApplyUnroll = true;
    mApplyConstantKeyReducer = true;
    mGenerateLastKeyExactlyAtEndTime = true;
    // ComputeTotalMatrix may raise this flag but does not lower it, so with this default
    // translation is written back unless the setting has been turned off.
    mResampleTranslation = true;
    mSourceCell.Reset();
    mDestCell.Reset();
}

// Compares slot by slot, within the tolerance. Two sets that reach the same overall transform
// through different slots count as different and are converted.
template <typename Matrix>
bool MatrixConverter<Matrix>::MatricesEquivalence(const Cell& source, const Cell& dest) const
{
    for (int i = 0; i < kMatrixConverterIDCount; ++i) {
        if (KgeAMatrixCompare(source.mMatrices[i], dest.mMatrices[i], kIdentityTolerance) != 0)
            return false;
    }
    return true;
}

// Builds the source transform from the outside in: each Prepend adds a matrix that acts before
// those already in out. Read bottom to top, the calls give the order in which a point meets the
// matrices, from innermost to outermost. As a side effect it may set mResampleTranslation.
template <typename Matrix>
void MatrixConverter<Matrix>::ComputeTotalMatrix(double* out, const Cell& cell, const double* t, const double* r,
                                                 const double* s)
{
    const auto set = [&cell](int id) { return !cell.mIsIdentity[id]; };
    const auto prependIfSet = [&](int id) {
        if (set(id))
            Prepend(out, cell.mMatrices[id]);
    };
    double inverse[16];
    SetIdentity(inverse);

    KgeMatrixCopy(out, cell.mMatrices[eOutermost]);
    prependIfSet(eBeforeTranslation);
    Prepend(out, t);
    prependIfSet(eAfterTranslation);
    if (set(eScalingOffset)) {
        // Only the offset's path through the rotation block counts: its translation.
        double g[16];
        // g gathers the scaling offset, post-rotation, r and pre-rotation, in the order they act.
        // With no other rotation set, an offset of (1, 0, 0) under a 90 degree turn about Z
        // contributes the translation (0, 1, 0).
        SetIdentity(g);
        if (set(ePreRotation))
            KgeMatrixCopy(g, cell.mMatrices[ePreRotation]);
        else if (set(eOffsetPreRotation))
            KgeMatrixCopy(g, cell.mMatrices[eOffsetPreRotation]);
        Prepend(g, r);
        if (set(ePostRotation))
            Prepend(g, cell.mMatrices[ePostRotation]);
        else if (set(eOffsetPostRotation))
            Prepend(g, cell.mMatrices[eOffsetPostRotation]);
        Prepend(g, cell.mMatrices[eScalingOffset]);
        double translation[16];
        SetIdentity(translation);
        KgeAMatrixSetT(translation, g + 12);
        Prepend(out, translation);
        // The turned offset changes with the rotation, so the resulting translation can vary over
        // time even where the translation curves are constant. They have to be written back,
        // whatever the setting was.
        mResampleTranslation = true;
    }
    prependIfSet(eRotationPivot);
    prependIfSet(ePreRotation);
    Prepend(out, r);
    prependIfSet(ePostRotation);
    if (set(eRotationPivot)) {
        // The inverse pivot acts before the rotation block and the pivot itself after it, so the
        // rotation turns about the pivot. This again makes translation depend on rotation, hence
        // the flag below.
        Prepend(out, KgeAMatrixInverse(inverse, cell.mMatrices[eRotationPivot]));
        mResampleTranslation = true;
    }
    prependIfSet(eScalingPivot);
    prependIfSet(eBeforeScaling);
    Prepend(out, s);
    prependIfSet(eAfterScaling);
    if (set(eScalingPivot)) {
        // The same sandwich around the scaling: points move by the inverse pivot, are scaled, and
        // move back. The leftover shift depends on the scale, so translation has to be written
        // back here too.
        Prepend(out, KgeAMatrixInverse(inverse, cell.mMatrices[eScalingPivot]));
        mResampleTranslation = true;
    }
    prependIfSet(eInnermost);
}

// Finds s, r and t, in that order, by undoing the destination matrices around them. The cell must
// hold inverses, so that multiplying by one of its matrices removes the stored one. Rotation comes
// out in X-Y-Z angles; callers change the order afterwards with ToOrder.
template <typename Matrix>
void MatrixConverter<Matrix>::ExtractTransforms(double* s, double* r, double* t, const double* total,
                                                const Cell& cell) const
{
    // With nothing around the transform, scaling, rotation and translation can be read straight
    // from the total.
    if (cell.mAllIdentity) {
        KgeAMatrixGetScaling(s, total);
        EulerXYZ(r, total);
        KgeAMatrixGetT(t, total);
        return;
    }
    const auto n = [&cell](int id) { return cell.mIsIdentity[id] ? Identity() : cell.mMatrices[id]; };

    double q[16];
    KgeMatrixCopy(q, total);
    // The two matrices that act before the scaling come off on that side, in the order in which
    // they act: the innermost one first, then the one next to the scaling.
    Mult(q, n(eInnermost), q);
    Mult(q, n(eAfterScaling), q);
    Mult(q, q, n(eBeforeTranslation));
    Mult(q, q, n(eOutermost));

    // Collects the scaling of the matrices between the scaling and the translation, which would
    // otherwise be counted as part of s. If a stored pre-rotation scales an axis by 2, its inverse
    // scales by 0.5, and a measured 6 becomes 3.
    double inner[3] = {1.0, 1.0, 1.0};
    for (int id : {eBeforeScaling, ePostRotation, ePreRotation, eAfterTranslation}) {
        double axis[3];
        KgeAMatrixGetScaling(axis, n(id));
        for (int i = 0; i < 3; ++i)
            inner[i] *= axis[i];
    }
    double scaling[3];
    KgeAMatrixGetScaling(scaling, q);
    double d[16];
    SetIdentity(d);
    // The inner factors are inverses here: multiplying by their scaling divides by the stored one.
    d[0] = scaling[0] * inner[0];
    d[5] = scaling[1] * inner[1];
    d[10] = scaling[2] * inner[2];
    KgeAMatrixGetScaling(s, d);

    double inverse[16];
    const double diagonal[3] = {d[0], d[5], d[10]};
    // Dividing the scaling out leaves the rotations and the translation in q. A zero scale gives a
    // zero axis here, which EulerXYZ can handle, rather than an infinite one.
    InverseScaling(inverse, diagonal);
    Prepend(q, inverse);
    Prepend(q, n(eBeforeScaling));
    Prepend(q, n(ePostRotation));

    // Q's rotation is R followed by the rotations around it; undo those (their inverses are held) to leave R.
    double around[16];
    // The rotation in q is R, then the pre-rotation, then the after-translation matrix. Undoing
    // runs backwards, so the inverse of the last one acts first in this product.
    Mult(around, n(eAfterTranslation), n(ePreRotation));
    double reference[16];
    PureRotation(reference, around);
    double rotation[16];
    PureRotation(rotation, q);
    double rf[16];
    SetIdentity(rf);
    // The first operand acts last, so this is q's rotation followed by the undoing rotation, which
    // leaves R. Both went through PureRotation, so no scaling slips into the angles.
    KgeRMatrixMult(rf, reference, rotation);
    KgeRMatrixToEulerXYZ(r, rf);

    // Undoing R, the pre-rotation and the after-translation matrix in the order they act leaves
    // the translation alone in q.
    Prepend(q, KgeAMatrixInverse(inverse, rf));
    Prepend(q, n(ePreRotation));
    Prepend(q, n(eAfterTranslation));
    KgeAMatrixGetT(t, q);
}

// Even with equal matrix sets there is work to do when the rotation orders differ or the
// conversion is forced. Orders are compared after OrderOf, so 13 and 0 count as the same.
template <typename Matrix>
bool MatrixConverter<Matrix>::NothingToConvert() const
{
    return MatricesEquivalence(mSourceCell, mDestCell) && !mForceApply &&
           OrderOf(mSrcRotateOrder) == OrderOf(mDestRotateOrder);
}

template <typename Matrix>
bool MatrixConverter<Matrix>::DestHasZeroAxis() const
{
    for (int i = 0; i < kMatrixConverterIDCount; ++i) {
        if (mDestCell.mIsIdentity[i])
            continue;
        const double* m = mDestCell.mMatrices[i];
        double lengths[3];
        KgeAMatrixGetAxisLengths(lengths, m);
        // Written as a negated test so that a length that is not a number is refused along with a
        // zero one. The finite check catches infinite entries, which an inverted matrix may carry.
        if (!AllFinite(m) || !(lengths[0] > 0.0 && lengths[1] > 0.0 && lengths[2] > 0.0))
            return true;
    }
    return false;
}

// Returns the message to report, or null when the span can be sampled. The extra 2 leaves room for
// the first and the last key: a span of ten periods counts as 12 samples. Checking here comes
// before the curves are given room for that many keys.
template <typename Matrix>
const char* MatrixConverter<Matrix>::RefusalOf(KTime start, KTime stop) const
{
    const int64_t period = mResamplingPeriod.Get();
    if (period <= 0)
        return kBadPeriod;
    // In long double, so that spans near the ends of the time range neither overflow nor wrap.
    const long double samples =
        (static_cast<long double>(stop.Get()) - static_cast<long double>(start.Get())) / period + 2.0L;
    return samples > static_cast<long double>(kMaxMatrixConverterKeys) ? kTooManyKeys : nullptr;
}

// Spans the earliest to the latest key of the nine curves, limited to the filter's own span. At
// least one curve must have a key, or the lowest time would remain as the end. If the filter's
// span begins after the last key, start ends up later than stop, and the caller then writes a
// single key.
template <typename Matrix>
template <typename Curve>
void MatrixConverter<Matrix>::FindTimeInterval(KTime& start, KTime& stop, Curve* const* curves, KTime spanStart,
                                               KTime spanStop) const
{
    bool any = false;
    int64_t last = KFCURVEFILTER_LOWEST_TIME.Get();
    int64_t first = 0;
    for (int i = 0; i < kCurveCount; ++i) {
        const int count = curves[i]->KeyGetCount();
        if (count <= 0)
            continue;
        const int64_t curveFirst = curves[i]->KeyGetTime(0).Get();
        const int64_t curveLast = curves[i]->KeyGetTime(count - 1).Get();
        first = any ? std::min(first, curveFirst) : curveFirst;
        last = std::max(last, curveLast);
        any = true;
    }
    int64_t stopTicks = std::min(last, spanStop.Get());
    int64_t startTicks = std::min(stopTicks, first);
    startTicks = std::max(startTicks, spanStart.Get());
    const int64_t period = mResamplingPeriod.Get();
    if (mResamplingOnFrameRateMultiple && period > 0) {
        // Down to a multiple, negative starts included.
        int64_t quotient = startTicks / period;
        // Integer division rounds towards zero, so a negative start needs one more step down. With
        // a period of 10, a start of -25 gives -2, then -3, and so -30, while 25 gives 20. The
        // start may thus lie before the span asked for.
        if (startTicks % period != 0 && startTicks < 0)
            --quotient;
        startTicks = quotient * period;
    }
    start = KTime(startTicks);
    stop = KTime(stopTicks);
}

// Converts one set of values in place, used for the defaults. The inputs are copied into matrices
// before ExtractTransforms overwrites the arrays.
template <typename Matrix>
void MatrixConverter<Matrix>::Convert(double* t, double* r, double* s)
{
    double tm[16], rm[16], sm[16], total[16];
    SetIdentity(tm);
    KgeAMatrixSetT(tm, t);
    RotationOf(rm, r, OrderOf(mSrcRotateOrder));
    SetIdentity(sm);
    sm[0] = s[0];
    sm[5] = s[1];
    sm[10] = s[2];
    SetIdentity(total);
    ComputeTotalMatrix(total, mSourceCell, tm, rm, sm);
    ExtractTransforms(s, r, t, total, mDestCell);
    ToOrder(r, OrderOf(mDestRotateOrder));
}

// Converts nine curves and replaces their contents on success; on false the error is set and the
// curves keep their keys. For the scene's curves t, r and s must hold the defaults on entry,
// whereas the engine's curves supply their own. On return they hold the values of the last key or,
// without keys, the converted defaults.
template <typename Matrix>
template <typename Curve>
bool MatrixConverter<Matrix>::DoConvert(Curve** curves, double* t, double* r, double* s, KError& error, KTime spanStart,
                                        KTime spanStop, KZelAnimCurveNode* quaternionNode)
{
    for (int i = 0; i < kCurveCount; ++i) {
        if (!curves[i]) {
            error.SetLastError(3, kMissingCurve);
            return false;
        }
    }
    if (DestHasZeroAxis()) {
        error.SetLastError(1, kBadDestination);
        return false;
    }
    bool anyKey = false;
    for (int i = 0; i < kCurveCount; ++i)
        anyKey = anyKey || curves[i]->KeyGetCount() > 0;
    KTime start;
    KTime stop;
    // The interval and the period matter only if there are keys. Without any, just the defaults
    // are converted, and a period that is not positive is not refused.
    if (anyKey) {
        FindTimeInterval(start, stop, curves, spanStart, spanStop);
        if (const char* refusal = RefusalOf(start, stop)) {
            error.SetLastError(1, refusal);
            return false;
        }
    }

    // The inputs keep their keys until the write-back.
    Owned<Curve> owned[kCurveCount];
    Curve* working[kCurveCount];
    // Each input gets its own copy to write to, because later samples still evaluate the
    // originals. Writing straight into them would feed converted keys back into the conversion.
    for (int i = 0; i < kCurveCount; ++i) {
        owned[i] = WorkCopy(*curves[i], false, kWorkingNames[i / 3]);
        working[i] = owned[i].get();
        if (!working[i]) {
            error.SetLastError(1, kNoWorkingCurve);
            return false;
        }
    }

    // The order of these three steps counts: the defaults are read from the inputs, converted in
    // place, and stored in the working curves that will replace the inputs.
    ReadDefaults(curves, t, r, s);
    Convert(t, r, s);
    WriteDefaults(working, t, r, s);

    if (anyKey) {
        const int64_t period = mResamplingPeriod.Get();
        const double periodSeconds = mResamplingPeriod.GetSecondDouble();
        KTime eps;
        // A grid time within 2.5 percent of a period of the end is dropped in favour of the final
        // key. With a period of 1000 ticks, a start at 0 and a stop at 10010, the grid ends at
        // 9000 and the last key falls at 10010, instead of two keys lying 10 ticks apart.
        eps.SetSecondDouble(0.025 * periodSeconds);
        // Bounded by the refusal above; a span reversed by the filter's own span gets one key.
        const long double span = static_cast<long double>(stop.Get()) - static_cast<long double>(start.Get());
        const int room = std::max(1, static_cast<int>(span / period + 2.0L));
        // Room is made once, from an upper bound on the number of samples. KeyModifyBegin is
        // paired with the KeyModifyEnd that follows the last sample, so a new way out in between
        // would have to close it too.
        for (Curve* curve : working) {
            Resize(*curve, room);
            curve->KeyModifyBegin();
        }
        unsigned interpolation[3][3];
        unsigned tangent[3][3];
        double reference[3] = {0.0, 0.0, 0.0};
        double previous[3][3] = {};
        // A search position for each curve, kept from sample to sample. Since the times only rise,
        // the next search can start near the previous one.
        int last[3][3] = {};
        const int destOrder = OrderOf(mDestRotateOrder);
        const int srcOrder = OrderOf(mSrcRotateOrder);

        // One sample: evaluate, convert, write key i and the slope of the segment before it.
        const auto sample = [&](int i, KTime time) {
            double values[3][3];
            for (int group = 0; group < 3; ++group) {
                Curve* const* inputs = curves + 3 * group;
                // With a quaternion node the three angles come from one evaluation, as
                // interpolating them curve by curve would give a different rotation between keys.
                if (group == 1 && quaternionNode) {
                    quaternionNode->Evaluate(values[group], time);
                } else {
                    for (int c = 0; c < 3; ++c)
                        values[group][c] = inputs[c]->Evaluate(time, &last[group][c]);
                }
                // The flags come from the input curves at the same time, so a stretch with
                // constant interpolation keeps it in the new keys.
                FillInterpAndTangent(time, inputs, interpolation[group], tangent[group]);
            }
            double tm[16], rm[16], sm[16], total[16];
            SetIdentity(tm);
            KgeAMatrixSetT(tm, values[0]);
            RotationOf(rm, values[1], srcOrder);
            SetIdentity(sm);
            sm[0] = values[2][0];
            sm[5] = values[2][1];
            sm[10] = values[2][2];
            SetIdentity(total);
            ComputeTotalMatrix(total, mSourceCell, tm, rm, sm);
            double converted[3][3];
            ExtractTransforms(converted[2], converted[1], converted[0], total, mDestCell);
            ToOrder(converted[1], destOrder);
            for (int group = 0; group < 3; ++group) {
                for (int c = 0; c < 3; ++c) {
                    SetKey(*working[3 * group + c], i, time, static_cast<float>(converted[group][c]),
                           interpolation[group][c], tangent[group][c]);
                }
            }
            // The rotation as stored, brought next to the previous one for the slopes only.
            double current[3];
            // Read back from the key, so the slopes are computed from the single-precision value
            // actually stored.
            for (int c = 0; c < 3; ++c)
                current[c] = working[3 + c]->KeyGetValue(i);
            // Equivalent angles can be a full turn apart. After 179 degrees, a stored -179 is
            // taken as 181, so the slope comes from a change of 2 rather than -358. The key itself
            // keeps -179, which is left to the unroll step. The spheric order does not take part.
            if (destOrder != KAMRotationOrder::kSpheric)
                KmEulerClosest(current, current, reference, KmEulerAxis[destOrder]);
            // The adjusted angles become the reference for the next sample and replace the
            // converted ones, so that previous and converted stay comparable in the slope
            // calculation.
            for (int c = 0; c < 3; ++c) {
                reference[c] = current[c];
                converted[1][c] = current[c];
            }
            // The first sample has no segment before it. From the second on, the segment runs from
            // key i - 1 to the key just written.
            if (i > 0) {
                for (int group = 0; group < 3; ++group)
                    SetSegmentSlope(working + 3 * group, i - 1, tangent[group], previous[group], converted[group],
                                    periodSeconds);
            }
            std::memcpy(previous, converted, sizeof previous);
        };

        int i = 0;
        int64_t time = start.Get();
        // Near the ends of the time range a period may step past them: the grid stops there.
        int64_t end;
        // If the subtraction would wrap, the lowest time is used instead. The loop then takes no
        // grid sample and only the final key is written.
        if (__builtin_sub_overflow(stop.Get(), eps.Get(), &end))
            end = std::numeric_limits<int64_t>::min();
        while (time < end) {
            sample(i++, KTime(time));
            // On overflow time no longer holds a usable grid value, so it is set to stop, and the
            // final key falls there under either setting.
            if (__builtin_add_overflow(time, period, &time)) {
                time = stop.Get();
                break;
            }
        }
        // The final key is written even if the loop took no sample. For a period of 1000, a start
        // at 0 and a stop at 9500, it falls at 9500 with the setting on and at the next grid time,
        // 10000, with it off.
        sample(i, mGenerateLastKeyExactlyAtEndTime ? stop : KTime(time));
        for (Curve* curve : working)
            curve->KeyModifyEnd();
        // The stored triples follow the last key, with its rotation as the slopes saw it.
        for (int c = 0; c < 3; ++c) {
            t[c] = previous[0][c];
            r[c] = previous[1][c];
            s[c] = previous[2][c];
        }
    }

    // Starting at 3 skips the translation curves when they need no resampling; rotation and
    // scaling are written back in both cases. This is the first point at which the inputs change.
    for (int i = mResampleTranslation ? 0 : 3; i < kCurveCount; ++i)
        curves[i]->CopyFrom(*working[i], true);
    return true;
}

// The template bodies live in this source file, so the matrix types used elsewhere have to be
// instantiated here. Another matrix type needs its own pair of lines.
template class MatrixConverterCell<KgeAMatrix>;
template class MatrixConverterCell<KZelXMatrix>;
template class MatrixConverter<KgeAMatrix>;
template class MatrixConverter<KZelXMatrix>;

} // namespace kfcurvefilter_detail
} // namespace zelsdk_2012_0

namespace zelsdk_2012_0 {

using namespace kfcurvefilter_detail;

namespace {

/// The destination set held inverted for a node-form conversion, back as stored afterwards (a copy, so that
/// inverting twice leaves no rounding behind).
template <typename Cell>
class InvertedCell
{
public:
    // The copy is taken before the body inverts the cell. The destructor puts it back on early
    // returns as well, so a failed conversion does not leave the set inverted.
    explicit InvertedCell(Cell& cell) : mCell(cell), mStored(cell) { mCell.InverseMatrices(); }
    ~InvertedCell() { mCell = mStored; }
    InvertedCell(const InvertedCell&) = delete;
    InvertedCell& operator=(const InvertedCell&) = delete;

private:
    Cell& mCell;
    Cell mStored;
};

/// The first three channel values of a curve node: read (fallback where a channel is missing) or written back where
/// the channel exists.
void ReadChannels(KZelAnimCurveNode& node, double* values, double fallback)
{
    // The channels are the children of the property "d", walked from sibling to sibling. Once one
    // is missing, the remaining values keep the fallback.
    KZelProperty channel = node.FindProperty("d").GetChild();
    for (int c = 0; c < 3; ++c) {
        values[c] = fallback;
        if (!channel.IsValid())
            continue;
        channel.Get(&values[c], eZelTypeDouble);
        channel = channel.GetSibling();
    }
}

/// A channel whose curve has no keys evaluates to the curve's own value, whatever the channel holds.
void ReadKeylessCurves(KZelAnimCurve* const* curves, double* t, double* r, double* s)
{
    double* groups[3] = {t, r, s};
    for (int i = 0; i < kCurveCount; ++i) {
        // Curves with keys are left out, since the sampling evaluates them. This must run after
        // ReadChannels, whose values it replaces; without an engine curve the channel's value
        // stands.
        KFCurve* engine = curves[i]->KeyGetCount() == 0 ? curves[i]->GetKFCurve() : nullptr;
        if (engine)
            groups[i / 3][i % 3] = engine->GetValue();
    }
}

void WriteChannels(KZelAnimCurveNode& node, const double* values)
{
    KZelProperty channel = node.FindProperty("d").GetChild();
    for (int c = 0; c < 3 && channel.IsValid(); ++c) {
        channel.Set(&values[c], eZelTypeDouble);
        channel = channel.GetSibling();
    }
}

} // namespace

KFCurveFilterMatrixConverter::KFCurveFilterMatrixConverter() : KFCurveFilter(kName, kErrors, kErrorCount)
{
    KFCurveFilter::Reset();
}

KFCurveFilterMatrixConverter::~KFCurveFilterMatrixConverter() = default;

void KFCurveFilterMatrixConverter::GetSourceMatrix(EMatrixID id, KgeAMatrix& matrix) const
{
    if (id >= 0 && id < kMatrixConverterIDCount)
        matrix = mSourceCell.mMatrices[id];
}

// Outside a conversion this gives the matrix as it was stored, since the inversion lasts only for
// the duration of one Apply. An id out of range leaves the argument unchanged.
void KFCurveFilterMatrixConverter::GetDestMatrix(EMatrixID id, KgeAMatrix& matrix) const
{
    if (id >= 0 && id < kMatrixConverterIDCount)
        matrix = mDestCell.mMatrices[id];
}

// A single curve cannot describe a transform, so this form reports error 2 and changes nothing.
bool KFCurveFilterMatrixConverter::Apply(KFCurve&)
{
    GetError().SetLastError(2, "MatrixConverter, invalid apply method.");
    return false;
}

// Runs the conversion alone, without the test for equal sets or the clean-up filters. The
// destination set is used as it stands, so here its matrices are taken to be inverses already.
bool KFCurveFilterMatrixConverter::Apply(KFCurve** curves, int count)
{
    if (!curves || count != kCurveCount) {
        GetError().SetLastError(3, kNeedNine);
        return false;
    }
    // These need no starting values, because for the engine's curves DoConvert fills them from the
    // curves before using them.
    double t[3], r[3], s[3];
    return DoConvert(curves, t, r, s, GetError(), GetStartTime(), GetStopTime(), nullptr);
}

// When there is nothing to convert this sets error 1 and returns false, yet the clean-up filters
// still run. A true result therefore means that the curves were converted, not merely that the
// node was processed.
bool KFCurveFilterMatrixConverter::Apply(KFCurveNode& node, bool)
{
    bool result = false;
    if (NothingToConvert()) {
        GetError().SetLastError(1, kNoChange);
    } else {
        KFCurve* curves[kCurveCount];
        if (!node.GetTransformCurves(curves, curves + 3, curves + 6)) {
            GetError().SetLastError(3, kMissingCurve);
            return false;
        }
        // The inversion is confined to this block, so the set is back as stored before the
        // clean-up filters run.
        InvertedCell<Cell> inverted(mDestCell);
        double t[3], r[3], s[3];
        if (!DoConvert(curves, t, r, s, GetError(), GetStartTime(), GetStopTime(), nullptr))
            return false;
        result = true;
    }
    if (mApplyUnroll) {
        if (KFCurveNode* rotation = node.FindRecursive("R")) {
            // The order is set on the node before the unroll, which takes it from there; the
            // converted angles are now in the destination order.
            rotation->SetRotationOrder(OrderOf(mDestRotateOrder));
            KFCurveFilterUnroll unroll;
            unroll.Apply(*rotation, true);
            KFCurveFilterResample resample;
            resample.SetIntelligentMode(true);
            resample.SetPeriodTime(mResamplingPeriod);
            resample.SetKeysOnFrame(mResamplingOnFrameRateMultiple);
            resample.Apply(*rotation, true);
        }
    }
    // Runs last, so that it works on the keys as the unroll and resample steps leave them.
    if (mApplyConstantKeyReducer) {
        KFCurveFilterConstantKeyReducer reducer;
        reducer.Apply(node, true);
    }
    node.CandidateClear(0, true);
    return result;
}

void KFCurveFilterMatrixConverter::Reset()
{
    ResetSettings();
    KFCurveFilter::Reset();
}

KZelAnimCurveFilterMatrixConverter::KZelAnimCurveFilterMatrixConverter() { FillError(kErrors, kErrorCount); }

KZelAnimCurveFilterMatrixConverter::~KZelAnimCurveFilterMatrixConverter() = default;

const char* KZelAnimCurveFilterMatrixConverter::GetName() const { return kName; }

void KZelAnimCurveFilterMatrixConverter::GetSourceMatrix(EMatrixID id, KZelXMatrix& matrix) const
{
    if (id >= 0 && id < kMatrixConverterIDCount)
        matrix = mSourceCell.mMatrices[id];
}

void KZelAnimCurveFilterMatrixConverter::GetDestMatrix(EMatrixID id, KZelXMatrix& matrix) const
{
    if (id >= 0 && id < kMatrixConverterIDCount)
        matrix = mDestCell.mMatrices[id];
}

// The conversion needs nine curves or three nodes at once, so the forms for one curve, an object
// or a stack do nothing and return false without setting an error.
bool KZelAnimCurveFilterMatrixConverter::NeedApply(KZelAnimCurve&) { return false; }
bool KZelAnimCurveFilterMatrixConverter::NeedApply(KZelObject*, KZelAnimStack*) { return false; }
bool KZelAnimCurveFilterMatrixConverter::NeedApply(KZelAnimStack*) { return false; }
bool KZelAnimCurveFilterMatrixConverter::Apply(KZelAnimCurve&) { return false; }
bool KZelAnimCurveFilterMatrixConverter::Apply(KZelObject*, KZelAnimStack*) { return false; }
bool KZelAnimCurveFilterMatrixConverter::Apply(KZelAnimStack*) { return false; }

bool KZelAnimCurveFilterMatrixConverter::Apply(KZelAnimCurve** curves, int count)
{
    if (!curves || count != kCurveCount) {
        GetError()->SetLastError(3, kNeedNine);
        return false;
    }
    // Neutral values for curves without keys: no translation, no rotation and a scale of 1. The
    // converted values are dropped on return; a caller who wants them passes its own array to the
    // other form.
    double defaults[kCurveCount] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
    return Apply(curves, defaults);
}

// defaults must hold nine values in the order T, R, S and is overwritten with the results. The
// length of either array cannot be checked here.
bool KZelAnimCurveFilterMatrixConverter::Apply(KZelAnimCurve** curves, double* defaults)
{
    if (!curves || !defaults) {
        GetError()->SetLastError(3, kNeedNine);
        return false;
    }
    return DoConvert(curves, defaults, defaults + 3, defaults + 6, *GetError(), GetStartTime(), GetStopTime(), nullptr);
}

void KZelAnimCurveFilterMatrixConverter::Reset()
{
    ResetSettings();
    KZelAnimCurveFilter::Reset();
    mQuaternionRotationNode = nullptr;
}

// Checks only that the three nodes are there, not whether converting would change anything. The
// null test comes first, and Apply relies on it before using the nodes.
bool KZelAnimCurveFilterMatrixConverter::NeedApply(KZelAnimCurveNode* const* nodes)
{
    return nodes && nodes[0] && nodes[1] && nodes[2];
}

// Takes the translation, rotation and scaling nodes, in that order. As in the engine's node form,
// equal sets give false and error 1, but the clean-up still runs.
bool KZelAnimCurveFilterMatrixConverter::Apply(KZelAnimCurveNode* const* nodes)
{
    if (!NeedApply(nodes))
        return false;
    std::vector<KZelAnimCurve*> curves;
    for (int n = 0; n < 3; ++n) {
        for (unsigned int c = 0; c < nodes[n]->GetChannelsCount(); ++c) {
            KZelAnimCurve* curve = nodes[n]->GetCurve(c, 0, nullptr);
            // A channel without a curve gets one, because the conversion has to write to nine
            // curves. Those that stay without keys are removed again at the end.
            if (!curve)
                curve = nodes[n]->CreateCurve(nodes[n]->GetName(), c);
            if (curve)
                curves.push_back(curve);
        }
    }
    // DoConvert reads exactly nine pointers, so nodes whose channels do not add up to that number
    // are refused here.
    if (curves.size() != kCurveCount) {
        GetError()->SetLastError(3, kMissingCurve);
        return false;
    }

    bool result = false;
    if (NothingToConvert()) {
        GetError()->SetLastError(1, kNoChange);
    } else {
        InvertedCell<Cell> inverted(mDestCell);
        double t[3], r[3], s[3];
        ReadChannels(*nodes[0], t, 0.0);
        ReadChannels(*nodes[1], r, 0.0);
        // A missing scaling channel counts as 1; a fallback of 0 would flatten the whole transform
        // on that axis.
        ReadChannels(*nodes[2], s, 1.0);
        ReadKeylessCurves(curves.data(), t, r, s);
        // A rotation interpolated as quaternions is evaluated as a whole, for this call only.
        mQuaternionRotationNode = nodes[1]->UseQuaternionInterpolation() ? nodes[1] : nullptr;
        const bool converted =
            DoConvert(curves.data(), t, r, s, *GetError(), GetStartTime(), GetStopTime(), mQuaternionRotationNode);
        // Cleared before the result is tested, so a failed conversion does not leave the node set
        // either.
        mQuaternionRotationNode = nullptr;
        if (!converted)
            return false;
        // The channels receive the values of the last key or, when no curve had keys, the
        // converted defaults.
        WriteChannels(*nodes[0], t);
        WriteChannels(*nodes[1], r);
        WriteChannels(*nodes[2], s);
        result = true;
    }

    if (mApplyUnroll) {
        if (KFCurveNode* bridge = nodes[1]->GetKFCurveNode(false)) {
            bridge->SetRotationOrder(OrderOf(mDestRotateOrder));
            // The engine node is needed only to pass on the rotation order and is released at
            // once, matching the call that obtained it.
            nodes[1]->ReleaseKFCurveNode();
        }
        // The scene's unroll takes its order from the filter rather than from a node.
        KZelAnimCurveFilterUnroll unroll;
        unroll.SetRotationOrder(OrderOf(mDestRotateOrder));
        unroll.SetForceAutoTangents(true);
        // The call goes through the base class to reach its form for a curve node; the resample
        // below does the same with a qualified name.
        static_cast<KZelAnimCurveFilter&>(unroll).Apply(*nodes[1]);
        KZelAnimCurveFilterResample resample;
        resample.SetIntelligentMode(true);
        resample.SetPeriodTime(mResamplingPeriod);
        resample.SetKeysOnFrame(mResamplingOnFrameRateMultiple);
        resample.KZelAnimCurveFilter::Apply(*nodes[1]);
    }
    if (mApplyConstantKeyReducer) {
        KZelAnimCurveFilterConstantKeyReducer reducer;
        reducer.KZelAnimCurveFilter::Apply(curves.data(), kCurveCount);
    }
    for (int n = 0; n < 3; ++n) {
        for (unsigned int c = 0; c < 3; ++c) {
            KZelAnimCurve* curve = nodes[n]->GetCurve(c, 0, nullptr);
            // A curve left without keys, such as one created above when no input had keys, gives
            // way to the plain channel value. It is destroyed only once it has been disconnected,
            // so the channel is not left tied to a destroyed curve.
            if (curve && curve->KeyGetCount() == 0 && nodes[n]->DisconnectFromChannel(curve, c))
                curve->Destroy();
        }
    }
    return result;
}

} // namespace zelsdk_2012_0
