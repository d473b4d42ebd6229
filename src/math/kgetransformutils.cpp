/*
 * Composes and splits affine transforms, blends and limits rotations, builds frames from
 * directions or points, and bends a chain of points towards a target. Axes are matrix rows, and
 * quaternions are stored x, y, z, w. Several functions produce quaternions that are not of unit
 * length and count on the conversion to a matrix dividing by the squared length; normalise them
 * before using them where unit length is assumed. Results go to reference arguments and no state
 * is kept between calls.
 */
#include "math/kgetransformutils.h"

#include "math/kgekernels.h"
#include "math/kmeuler.h"

#include <cmath>

namespace zelsdk_2012_0 {

namespace {

double* Row(KgeMatrixStorage& m, int i) { return static_cast<double*>(m) + 4 * i; }
const double* Row(const KgeMatrixStorage& m, int i) { return static_cast<const double*>(m) + 4 * i; }

/// out = a for u up to 0, b for u from 1 on; false in between (and for NaN), where the caller
/// interpolates.
template <typename T>
bool AtEnd(T& out, const T& a, const T& b, double u)
{
    // A u outside 0 to 1 is clamped, not extrapolated, and the ends are copied exactly instead of
    // passing through the blend's rounding.
    if (u <= 0.0)
        out = a;
    else if (u >= 1.0)
        out = b;
    else
        return false;
    return true;
}

// Scales are the row lengths, and dividing each row by its scale leaves the rotation. With
// rightHand a mirrored matrix has all three scales negated, which flips the determinant's sign but
// keeps the product: diag(2, 3, -4) splits into scales (-2, -3, -4) and rotation diag(-1, -1, 1).
// Without it the mirroring stays in r.
void Decompose(KgeTVector& t, KgeRMatrix& r, KgeSVector& s, const KgeAMatrix& m, bool rightHand)
{
    KgeAMatrixGetAxisLengths(s, m);
    if (rightHand && IsLeftHand(m))
        KgeTVectorNegate(s, s);
    for (int i = 0; i < 3; ++i)
        KgeTVectorScale(Row(r, i), Row(m, i), 1.0 / s[i]);
    KgeAMatrixGetT(t, m);
}

void Float3Cross(float* r, const float* a, const float* b)
{
    // Temporaries let r be the same array as a or b.
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    r[0] = x;
    r[1] = y;
    r[2] = z;
}

} // namespace

void KgeSetTRMS(KgeAMatrix& m, const KgeTVector& t, const KgeRMatrix& r, const KgeSVector& s)
{
    KgeRMatrixScaleRows(m, r, s);
    KgeAMatrixSetT(m, t);
}

void KgeSetTRMS(KgeTVector& t, KgeRMatrix& r, KgeSVector& s, const KgeAMatrix& m) { Decompose(t, r, s, m, false); }

void KgeSetRightHandTRMS(KgeTVector& t, KgeRMatrix& r, KgeSVector& s, const KgeAMatrix& m)
{
    Decompose(t, r, s, m, true);
}

void KgeSetRM(KgeRMatrix& r, const KgeAMatrix& m)
{
    for (int i = 0; i < 3; ++i) {
        const double length = KgeTVectorLength(Row(m, i));
        const double* row = Row(m, i);
        KgeTVectorSet(Row(r, i), row[0] / length, row[1] / length, row[2] / length);
    }
}

// Swaps the rotation while keeping m's row lengths and translation: row (0, 3, 0) with a new
// direction (1, 0, 0) becomes (3, 0, 0). The old length is read before the row is overwritten.
void KgeSetRM(KgeAMatrix& m, const KgeRMatrix& r)
{
    for (int i = 0; i < 3; ++i)
        KgeTVectorScale(Row(m, i), Row(r, i), KgeTVectorLength(Row(m, i)));
}

bool IsLeftHand(const KgeAMatrix& m) { return KgeMatrix3Determinant(m) < 0.0; }

// The scale is copied into a first and out is written last, so out and s may be the same object.
void KgeRotateScaleAprox(KgeSVector& out, const KgeRMatrix& r, const KgeSVector& s)
{
    KgeAMatrix a(s);
    KgeAMatrixMult(a, a, r);
    KgeAMatrixMultInverse(a, r, a);
    KgeAMatrixGetScaling(out, a);
}

void KgeLinearInterpolation(KgeTVector& out, const KgeTVector& a, const KgeTVector& b, double u)
{
    if (AtEnd(out, a, b, u))
        return;
    for (int i = 0; i < 3; ++i)
        out[i] = u * b[i] + (1.0 - u) * a[i];
}

void KgeLinearInterpolation(KgeRMatrix& out, const KgeRMatrix& a, const KgeRMatrix& b, double u)
{
    if (AtEnd(out, a, b, u))
        return;
    double qa[4], qb[4];
    KgeRMatrixToQuaternion(qa, a);
    KgeRMatrixToQuaternion(qb, b);
    KgeQuaternionScale(qa, qa, 1.0 - u);
    KgeQuaternionScale(qb, qb, u);
    // q and -q are the same rotation, but blending across a negative dot product would take the
    // long way round. Both weights are above 0 here, so scaling beforehand does not change the
    // sign tested.
    if (KgeQuaternionDot(qa, qb) < 0.0)
        KgeQuaternionScale(qa, qa, -1.0);
    // The sum is not normalised: the conversion divides by its squared length.
    KgeQuaternionAdd(qa, qa, qb);
    KgeQuaternionToRMatrix(out, qa);
}

// The turn from the X axis to v, which must be a unit vector: the cross product of (1, 0, 0) and
// v, with 1 + v[0] as w. For v = (0, 1, 0) this is (0, 0, 1, 1), 90 degrees about Z.
void KgeSetQuaternion(KgeQuaternion& q, const KgeTVector& v) { KgeQuaternionSet(q, 0.0, -v[2], v[1], v[0] + 1.0); }

// The angle is in radians, unlike the degrees taken by ConstraintQuaternion; the axis must have
// unit length for a unit result.
void QuaternionFromAngularDisplacement(KgeQuaternion& q, const KgeTVector& axis, double angle)
{
    const double s = std::sin(angle / 2.0);
    KgeQuaternionSet(q, axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2.0));
}

void ProjectQuaternionOnAxis(KgeQuaternion& out, const KgeTVector& axis, const KgeQuaternion& q)
{
    const double b = KgeTVectorDot(q, axis);
    KgeQuaternionSet(out, b * axis[0], b * axis[1], b * axis[2], std::sqrt(1.0 - b * b));
}

void GetQuaternionFromPositionToPosition(KgeQuaternion& q, const KgeTVector& a, const KgeTVector& b)
{
    double c[3];
    KgeTVectorCross(c, a, b);
    // With angle t between a and b, the cross product has length |a||b| sin t and w is |a||b|(1 +
    // cos t); their ratio is tan(t / 2), the half angle a quaternion needs, without any
    // trigonometry.
    const double w = KgeTVectorLength(a) * KgeTVectorLength(b) + KgeTVectorDot(a, b);
    KgeQuaternionSet(q, c[0], c[1], c[2], w);
}

void GetQuaternionFromPositionToPosition(KgeQuaternion& q, const KgeVertex& a, const KgeVertex& b)
{
    float c[3];
    Float3Cross(c, a, b);
    const float w = KgeVertexLength(a) * KgeVertexLength(b) + KgeVertexDot(a, b);
    KgeQuaternionSet(q, c[0], c[1], c[2], w);
}

void GetQuaternionFromPositionToPosition(KgeQuaternion& q, const KgeTVector& o, const KgeTVector& p1,
                                         const KgeTVector& p2)
{
    KgeTVector a, b;
    KgeTVectorSub(a, p1, o);
    KgeTVectorSub(b, p2, o);
    GetQuaternionFromPositionToPosition(q, a, b);
}

void KgeQuaternionFromUnitVertices(KgeQuaternion& q, const KgeVertex& a, const KgeVertex& b)
{
    float c[3];
    Float3Cross(c, a, b);
    KgeQuaternionSet(q, c[0], c[1], c[2], KgeVertexDot(a, b) + 1.0f);
}

// The limit is the largest full turn in degrees. w * w / n is the squared cosine of half the
// present turn, for any length of q. A 90 degree turn limited to 60 has 0.5 against 0.75, so the
// vector part shrinks to length 0.5 and w becomes 0.866. A q within the limit is left as it is,
// not normalised.
void ConstraintQuaternion(KgeQuaternion& q, double limit)
{
    const double c = std::cos(limit * 0.5 * 0.017453292519943295);
    const double w = q[3];
    const double n = KgeQuaternionSquareLength(q);
    if (!(c * c > w * w / n))
        return;
    const double g = std::sqrt((1.0 - c * c) / (n - w * w));
    KgeQuaternionSet(q, q[0] * g, q[1] * g, q[2] * g, w > 0.0 ? c : -c);
}

float KgeVertexDot(const KgeVertex& a, const KgeVertex& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float KgeVertexLength(const KgeVertex& v) { return std::sqrt(KgeVertexDot(v, v)); }

// Row 0 keeps its direction, row 1 only fixes the plane, and the old row 2 is ignored, so the
// result is right-handed. Rows (2, 0, 0) and (1, 1, 0) give the X, Y and Z axes.
void Orthogonalize(KgeRMatrix& r)
{
    KgeTVectorNormalize(Row(r, 0), Row(r, 0));
    double normal[3];
    KgeTVectorCross(normal, Row(r, 0), Row(r, 1));
    KgeTVectorNormalize(Row(r, 2), normal);
    KgeTVectorCross(Row(r, 1), Row(r, 2), Row(r, 0));
}

double ComputeAxisRM(KgeRMatrix& r, const KgeTVector& axis, const KgeTVector& up)
{
    const double length = KgeTVectorLength(axis);
    if (length > 0.0) {
        double x[3], y[3];
        KgeTVectorSet(x, axis[0] / length, axis[1] / length, axis[2] / length);
        // Up ends up closest to row 2, not row 1: axis X with up Z gives rows X, Y, Z. Nothing is
        // written to r until both lengths are known to be above 0; otherwise r becomes the
        // identity, and the axis length is returned either way.
        KgeTVectorCross(y, up, x);
        if (KgeTVectorLength(y) > 0.0) {
            KgeTVectorCopy(Row(r, 0), x);
            KgeTVectorNormalize(Row(r, 1), y);
            KgeTVectorCross(Row(r, 2), Row(r, 0), Row(r, 1));
            return length;
        }
    }
    KgeMatrixIdentity(r);
    return length;
}

void ThreePointsTransform(KgeAMatrix& m, double& area2, double& sine, const KgeTVector& p0, const KgeTVector& p1,
                          const KgeTVector& p2)
{
    KgeAMatrixSetT(m, (p0[0] + p1[0] + p2[0]) / 3.0, (p0[1] + p1[1] + p2[1]) / 3.0, (p0[2] + p1[2] + p2[2]) / 3.0);
    double a[3], b[3], n[3];
    KgeTVectorSub(a, p1, p0);
    KgeTVectorSub(b, p2, p0);
    KgeTVectorCross(n, a, b);
    area2 = KgeTVectorLength(n);
    if (!(area2 > 0.0)) {
        sine = 0.0;
        KgeRMatrixCopy(m, &KmIdentity[0][0]);
        return;
    }
    sine = area2 / KgeTVectorLength(a) / KgeTVectorLength(b);
    KgeTVectorScale(Row(m, 0), n, 1.0 / area2);
    // Row 1 starts as the direction from p0 to the middle of the opposite side. It already lies in
    // the triangle's plane, so the two cross products below only bring it to unit length and
    // supply row 2.
    KgeTVectorAdd(Row(m, 1), a, b);
    double side[3];
    KgeTVectorCross(side, Row(m, 0), Row(m, 1));
    KgeTVectorNormalize(Row(m, 2), side);
    KgeTVectorCross(Row(m, 1), Row(m, 2), Row(m, 0));
}

// Law of cosines for the angle, in radians, between sides b and c. Sides 5, 3, 4 give cosine 0 and
// a right angle. A side a longer than b + c is cut to it, so 10, 3, 4 gives cosine -1, a straight
// angle.
double TriangleBaseAngle(double a, double b, double c)
{
    const double opposite = a < b + c ? a : b + c;
    double cosine = (b * b + c * c - opposite * opposite) / (2.0 * c) / b;
    if (cosine < -1.0)
        cosine = -1.0;
    else if (cosine > 1.0)
        cosine = 1.0;
    return std::acos(cosine);
}

void GetRToH(KgeRMatrix& r, const KgeTVector& from, const KgeTVector& to, double h)
{
    double d[3];
    KgeTVectorSub(d, to, from);
    const double length2 = KgeTVectorSquareLength(d);
    double q[4] = {0.0, 0.0, 0.0, 1.0};
    if (length2 > 0.0) {
        double u[3] = {1.0, 0.0, 0.0};
        if (d[0] * d[0] + d[2] * d[2] > 0.0) {
            const double horizontal[3] = {d[0], 0.0, d[2]};
            KgeTVectorNormalize(u, horizontal);
        }
        const double rise = h - from[1];
        const double k = (from[1] - h) * (from[1] - h);
        double w[3] = {0.0, rise, 0.0};
        // Swings the segment about from without changing its length. A segment of length 5 that
        // must rise 3 keeps a horizontal run of 4. If the height is out of reach, the segment
        // points straight up or down.
        if (length2 > k) {
            const double t = std::sqrt(length2 - k);
            KgeTVectorSet(w, u[0] * t, rise, u[2] * t);
        }
        KgeTVectorCross(q, d, w);
        q[3] = KgeTVectorLength(w) * KgeTVectorLength(d) + KgeTVectorDot(d, w);
    }
    KgeQuaternionToRMatrix(r, q);
}

void IKSolve(KgeTVector* points, int count, double reach, const KgeTVector& target, int iterations)
{
    // A zero reach has no meaning (the turn factor would divide by it): nothing moves.
    if (!points || count < 2 || reach == 0.0 || !std::isfinite(reach))
        return;
    const double reach2 = reach * reach;
    // A reference, so each joint sees the end point as moved by the joints after it. Joints are
    // handled from the end back to the root, and points[0] never moves.
    KgeTVector& effector = points[count - 1];
    for (int iteration = 0; iteration < iterations; ++iteration) {
        for (int c = count - 2; c >= 0; --c) {
            const KgeTVector joint = points[c];
            double e[3], d[3], q[4];
            KgeTVectorSub(e, effector, joint);
            KgeTVectorSub(d, target, joint);
            const double le = KgeTVectorLength(e);
            // This is le squared over reach squared, and it damps the turn by scaling the tangent
            // of its half angle. With le equal to reach the turn is full; at half the reach k is
            // 0.25, and a 90 degree turn shrinks to about 28.
            const double k = std::exp(2.0 * std::log(le)) / reach2;
            KgeTVectorCross(q, e, d);
            KgeTVectorScale(q, q, k);
            q[3] = KgeTVectorLength(d) * le + KgeTVectorDot(d, e);
            KgeRMatrix rotation(KgeQuaternion(q[0], q[1], q[2], q[3]));
            for (int i = c + 1; i < count; ++i) {
                double p[3];
                KgeTVectorSub(p, points[i], joint);
                KgeTVectorMultRMatrix(p, rotation, p);
                KgeTVectorAdd(points[i], p, joint);
            }
        }
    }
}

} // namespace zelsdk_2012_0
