/*
 * Fits boxes into containers, converts between a transform and a position, look-at point and roll,
 * intersects lines with spheres, and builds rotations from an axis or from two points. The
 * wrapping sphere test reduces its input to a line that the plain sphere test can solve, and the
 * two-point rotation reduces its input to an axis and an angle for the axis rotation. Degenerate
 * input is mostly caught by comparisons written as !(x > 0.0), which are also true for NaN.
 */
#include "math/kgeometryhelpers.h"

#include "math/kgekernels.h"
#include "math/kmeuler.h"

#include <cmath>

namespace zelsdk_2012_0 {

namespace {

void Store(double* out, double value)
{
    if (out)
        *out = value;
}

// Picks the side that limits the scale. A 200 by 100 box in a 100 by 100 container has ratio 2
// against 1: fitting inside goes by width, scale 0.5, giving 100 by 50; covering goes by height,
// scale 1, leaving 200 by 100. With equal ratios both sides give the same scale.
double FitScale(double w, double h, double containerW, double containerH, bool cover)
{
    const double ratio = w / h;
    const double containerRatio = containerW / containerH;
    const bool byWidth = cover ? containerRatio > ratio : ratio > containerRatio;
    return byWidth ? containerW / w : containerH / h;
}

} // namespace

void KFitBoxInBox(double w, double h, double x, double y, double containerW, double containerH, bool center,
                  bool resize, bool keepRatio, bool cover, bool, double* outX, double* outY, double* outW,
                  double* outH)
{
    double fitW = w, fitH = h;
    if (resize && !keepRatio) {
        fitW = containerW;
        fitH = containerH;
    } else if (resize) {
        const double s = FitScale(w, h, containerW, containerH, cover);
        if (std::isfinite(s)) {
            fitW = s * w;
            fitH = s * h;
        }
    }
    Store(outW, fitW);
    Store(outH, fitH);
    // When the fitted box is larger than the container the offset is negative, so the overflow is
    // split evenly: width 200 in 100 starts at x - 50.
    Store(outX, center ? (containerW - fitW) * 0.5 + x : x);
    Store(outY, center ? (containerH - fitH) * 0.5 + y : y);
}

void KTransformation2LookAtRoll(KgeTVector& lookAt, double* roll, KgeTVector& position, const KgeAMatrix& m)
{
    KgeAMatrixGetT(position, m);
    // Reads position, so the translation must be fetched first. Passing m as a vector supplies its
    // first three doubles, which are row 0.
    KgeTVectorAdd(lookAt, position, m);
    double angles[3];
    KgeRMatrixToEulerXYZ(angles, m);
    Store(roll, angles[0]);
}

void KLookAtRoll2Transformation(KgeAMatrix& m, const KgeTVector& position, const KgeTVector& lookAt, double roll,
                                const KgeTVector& up)
{
    // The frame's rows: viewing direction, up made orthogonal to it, side.
    double frame[16];
    KgeAMatrixSetIdentity(frame);
    double* direction = frame;
    double* side = frame + 8;
    KgeVectorNormalize(direction, KgeTVectorSub(direction, lookAt, position), 3);
    // Only the part of up at right angles to the direction matters, so up may be tilted and of any
    // length. Direction (1, 0, 0) with up (0, 1, 0) gives side (0, 0, 1), and the last cross
    // product is then already of unit length.
    KgeVectorNormalize(side, KgeTVectorCross(side, direction, up), 3);
    KgeTVectorCross(frame + 4, side, direction);

    double rollRotation[16];
    KgeEulerXYZToRMatrix(rollRotation, roll, 0.0, 0.0);
    KgeAMatrixFromRMatrixMult(m, frame, rollRotation);
    KgeAMatrixSetT(m, position);
}

bool IntersectRayWithSphere(KgVector& hit, const KgVector& center, double radius, const KgVector& origin,
                            const KgVector& direction, bool nearest)
{
    if (!(radius > 0.0))
        return false;
    const double* d = direction.Vector3();
    const double* o = origin.Vector3();
    const double a = KgeTVectorDot(d, d);
    if (!(a > 0.0))
        return false;
    // Solves a t^2 + f t + e = 0 for the line parameter t. Origin (-5, 0, 0), direction (1, 0, 0)
    // and radius 2 about zero give a = 1, f = -10, e = 21, discriminant 16 and t = 3 or 7. The
    // nearest hit is the smaller t, which lies behind an origin inside the sphere.
    const double f = 2.0 * (KgeTVectorDot(d, o) - KgeTVectorDot(d, center.Vector3()));
    const double e = KgeTVectorSquareDistance(o, center.Vector3()) - radius * radius;
    const double discriminant = f * f - 4.0 * a * e;
    if (!(discriminant >= 0.0))
        return false;
    double t = -f / (2.0 * a);
    if (discriminant != 0.0)
        t = nearest ? (-f - std::sqrt(discriminant)) / (2.0 * a) : (std::sqrt(discriminant) - f) / (2.0 * a);
    if (!std::isfinite(t))
        return false;
    double point[3];
    KgeTVectorAdd(hit.Vector3(), KgeTVectorScale(point, d, t), o);
    return true;
}

bool IntersectRayWithWrapSphere(KgVector& hit, const KgVector& center, double radius, const KgVector& origin,
                                const KgVector& direction)
{
    if (!(radius > 0.0))
        return false;
    const KgVector n = direction.GetNormalizedVector();
    const double nn = n ^ n;
    if (!(nn > 0.0))
        return false;
    const KgVector closest = origin + n * (((center ^ n) - (origin ^ n)) / nn);
    const KgVector offset = closest - center;
    const double distance = offset.Length();
    if (radius >= distance)
        return IntersectRayWithSphere(hit, center, radius, origin, n, true);

    const double miss = distance - radius;
    const double period = 2.0 * radius;
    const double within = std::fmod(miss, period);
    // The parity of the number of whole periods, without converting a huge count to an integer.
    const bool even = std::fmod(std::floor(miss / period), 2.0) == 0.0;
    // The aim point slides along the offset from +radius to -radius over even periods and back
    // over odd ones, so it does not jump between periods. With radius 2, distance 5 gives miss 3
    // and along -1 with the far hit; distance 9 gives miss 7, within 3 and along 1 with the near
    // hit.
    const double along = even ? radius - within : within - radius;
    const KgVector aim = center + offset.GetNormalizedVector() * along;
    return IntersectRayWithSphere(hit, center, radius, origin, (aim - origin).GetNormalizedVector(), !even);
}

KgeRMatrix KgeMatrixRotation(double angle, const KgVector& axis)
{
    KgeRMatrix m;
    const double length = axis.Length();
    if (!(length > 0.0))
        return m;
    const double x = axis[0] / length, y = axis[1] / length, z = axis[2] / length;
    const double theta = angle * 0.017453292519943295;
    const double c = std::cos(theta), s = std::sin(theta), k = 1.0 - c;
    // The rows are the images of the X, Y and Z axes: 90 degrees about (0, 0, 1) makes row 0 (0,
    // 1, 0), turning X into Y.
    const double rows[3][3] = {{x * x * k + c, x * y * k + z * s, x * z * k - y * s},
                               {x * y * k - z * s, y * y * k + c, y * z * k + x * s},
                               {x * z * k + y * s, y * z * k - x * s, z * z * k + c}};
    double* data = m;
    for (int r = 0; r < 3; ++r)
        KgeTVectorCopy(data + 4 * r, rows[r]);
    return m;
}

KgeRMatrix GetRotMatrixWith2Points(const KgVector& center, const KgVector& p1, const KgVector& p2)
{
    const KgVector u = p1 - center;
    const KgVector v = p2 - center;
    double k = (u ^ v) / u.Length() / v.Length();
    // Rounding can push the cosine just past the range of acos, which would return NaN. Written
    // this way, the test also catches the NaN of 0 / 0 when a point coincides with the center.
    if (!(k >= -1.0))
        k = -1.0;
    if (k > 1.0)
        k = 1.0;
    return KgeMatrixRotation(std::acos(k) * 57.29577951308232, (u * v).Normalize());
}

} // namespace zelsdk_2012_0
