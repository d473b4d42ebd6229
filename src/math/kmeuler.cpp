#include "math/kmeuler.h"

#include "math/kgekernels.h"

#include <cmath>
#include <cstdint>

namespace zelsdk_2012_0 {

const int KmEulerAxis[12][3] = {{0, 1, 2}, {0, 1, 2}, {0, 2, 1}, {0, 2, 1}, {1, 2, 0}, {1, 2, 0},
                                {1, 0, 2}, {1, 0, 2}, {2, 0, 1}, {2, 0, 1}, {2, 1, 0}, {2, 1, 0}};
const int KmEulerAxisCount = 12;

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr int kSphericOrder = 12;

inline double& At(double* m, int r, int c) { return m[4 * r + c]; }
inline double At(const double* m, int r, int c) { return m[4 * r + c]; }

bool IsOrder(int n) { return n >= 0 && n <= kSphericOrder; }

const int* AxisRow(int n) { return KmEulerAxis[n < KmEulerAxisCount ? n : 0]; }

/// Rows p and q of a turn, as R x m leaves them for R's rows (c, s) and (-s, c) over them.
inline void MixRows(double& p0, double& p1, double& p2, double& q0, double& q1, double& q2, double c, double s)
{
    const double a0 = p0, a1 = p1, a2 = p2;
    p0 = c * a0 + s * q0;
    p1 = c * a1 + s * q1;
    p2 = c * a2 + s * q2;
    q0 = c * q0 - s * a0;
    q1 = c * q1 - s * a1;
    q2 = c * q2 - s * a2;
}

/// KgeAngleNearest, inlined where many angles are brought near at once.
inline double NearestTurn(double a, double b)
{
    const double turns = (b - a) / 360.0;
    double whole;
    double fraction;
    // std::modf's parts, without its call while the whole turns fit a 64-bit integer.
    if (std::fabs(turns) < 4503599627370496.0) {
        whole = std::copysign(static_cast<double>(static_cast<int64_t>(turns)), turns);
        fraction = turns - whole;
    } else {
        fraction = std::modf(turns, &whole);
    }
    if (fraction > 0.5)
        whole += 1.0;
    else if (fraction < -0.5)
        whole -= 1.0;
    return whole * 360.0 + a;
}

/// Unit row along a x b, false when a and b are parallel (or one is zero).
bool UnitCross(double* row, const double* a, const double* b)
{
    double cross[3];
    KgeTVectorCross(cross, a, b);
    if (!(KgeTVectorLength(cross) > 0.0))
        return false;
    KgeTVectorNormalize(row, cross);
    return true;
}

/// Gives the unit rows r's zero axes lack: a zero-scaled axis has no direction of its own, so
/// it takes the one that makes a right-handed frame with the other rows. Any direction would
/// recompose the matrix (its scale is 0); this one keeps the angles those rows give.
void CompleteFrame(double* r, const bool* flat)
{
    for (int i = 0; i < 3; ++i) {
        if (!flat[i])
            continue;
        // Cyclic rows: r_i = r_j x r_k.
        if (UnitCross(&At(r, i, 0), &At(r, (i + 1) % 3, 0), &At(r, (i + 2) % 3, 0)))
            return;
    }
    // At most one direction is left, or two parallel ones: build the frame around the first
    // row that has one, taking the identity rows where nothing else tells.
    int a = 0;
    while (a < 3 && flat[a])
        ++a;
    if (a == 3) {
        KgeRMatrixCopy(r, KmIdentity[0]);
        return;
    }
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    double* ra = &At(r, a, 0);
    double* rb = &At(r, b, 0);
    double* rc = &At(r, c, 0);
    double axis[3] = {0.0, 0.0, 0.0};
    axis[b] = 1.0;
    // r_c = r_a x r_b and r_b = r_c x r_a; near the identity's row b, start from its row c.
    if (std::fabs(ra[b]) < 0.9 && UnitCross(rc, ra, axis)) {
        KgeTVectorCross(rb, rc, ra);
    } else {
        axis[b] = 0.0;
        axis[c] = 1.0;
        UnitCross(rb, axis, ra);
        KgeTVectorCross(rc, ra, rb);
    }
}

} // namespace

double* KgeEulerXYZToRMatrix(double* m, double x, double y, double z)
{
    x *= kDegToRad;
    y *= kDegToRad;
    z *= kDegToRad;
    const double cx = std::cos(x), sx = std::sin(x);
    const double cy = std::cos(y), sy = std::sin(y);
    const double cz = std::cos(z), sz = std::sin(z);
    m[0] = cz * cy;
    m[1] = sz * cy;
    m[2] = -sy;
    m[4] = sy * sx * cz - sz * cx;
    m[5] = sy * sx * sz + cz * cx;
    m[6] = cy * sx;
    m[8] = sy * cx * cz + sz * sx;
    m[9] = sy * cx * sz - cz * sx;
    m[10] = cy * cx;
    return m;
}

double* KgeEulerXYZToRMatrix(double* m, const double* v) { return KgeEulerXYZToRMatrix(m, v[0], v[1], v[2]); }

double* KgeRMatrixFromAxisTurns(double* m, const int* axes, const double* degrees, int count)
{
    // Rows in plain variables: a row written as two halves is not read back whole.
    double r00 = 1.0, r01 = 0.0, r02 = 0.0;
    double r10 = 0.0, r11 = 1.0, r12 = 0.0;
    double r20 = 0.0, r21 = 0.0, r22 = 1.0;
    for (int t = 0; t < count; ++t) {
        // With the other two angles at +0, KgeEulerXYZToRMatrix leaves c and s in two rows of
        // R and only zeros and a 1 elsewhere: the turned rows mix, the third is kept. About Y
        // the sine sits on the other side: R = [c 0 -s; 0 1 0; s 0 c].
        const double a = degrees[t] * kDegToRad;
        const double c = std::cos(a), s = std::sin(a);
        switch (axes[t]) {
        case 0:
            MixRows(r10, r11, r12, r20, r21, r22, c, s);
            break;
        case 1:
            MixRows(r00, r01, r02, r20, r21, r22, c, -s);
            break;
        default:
            MixRows(r00, r01, r02, r10, r11, r12, c, s);
            break;
        }
    }
    const double rows[3][3] = {{r00, r01, r02}, {r10, r11, r12}, {r20, r21, r22}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            At(m, i, j) = rows[i][j];
    return m;
}

double* KgeRMatrixToEulerXYZ(double* v, const double* m)
{
    const double m02 = m[2];
    if (m02 >= 0.999999)
        return KgeTVectorSet(v, std::atan2(-m[9], -m[8]) * kRadToDeg, -90.0, 0.0);
    if (m02 <= -0.999999)
        return KgeTVectorSet(v, std::atan2(m[4], m[5]) * kRadToDeg, 90.0, 0.0);
    return KgeTVectorSet(v, std::atan2(m[6], m[10]) * kRadToDeg, -std::asin(m02) * kRadToDeg,
                         std::atan2(m[1], m[0]) * kRadToDeg);
}

double* KgeAMatrixGetScaling(double* s, const double* m)
{
    KgeAMatrixGetAxisLengths(s, m);
    if (!KgeAMatrixIsRightHand(m))
        KgeTVectorNegate(s, s);
    return s;
}

double* KgeAMatrixToEulerXYZ(double* v, const double* m)
{
    double s[3];
    KgeAMatrixGetScaling(s, m);
    double r[16];
    bool flat[3];
    for (int i = 0; i < 3; ++i) {
        flat[i] = s[i] == 0.0;
        for (int j = 0; j < 3; ++j)
            At(r, i, j) = flat[i] ? 0.0 : At(m, i, j) / s[i];
    }
    if (flat[0] || flat[1] || flat[2])
        CompleteFrame(r, flat);
    return KgeRMatrixToEulerXYZ(v, r);
}

double* KgeEulerXYZToQuaternion(double* q, double x, double y, double z)
{
    double m[16];
    KgeEulerXYZToRMatrix(m, x, y, z);
    return KgeRMatrixToQuaternion(q, m);
}

double* KgeEulerXYZToQuaternion(double* q, const double* v) { return KgeEulerXYZToQuaternion(q, v[0], v[1], v[2]); }

double* KgeQuaternionToEulerXYZ(double* v, const double* q)
{
    double m[16];
    KgeQuaternionToRMatrix(m, q);
    return KgeRMatrixToEulerXYZ(v, m);
}

double* KmEulerToMatrix(double* m, double a1, double a2, double a3, int n)
{
    if (!IsOrder(n))
        return nullptr;
    const double f = (n & 2) ? -kDegToRad : kDegToRad;
    a1 *= f;
    a2 *= f;
    a3 *= f;
    const double c1 = std::cos(a1), s1 = std::sin(a1);
    const double c2 = std::cos(a2), s2 = std::sin(a2);
    const double c3 = std::cos(a3), s3 = std::sin(a3);
    const int* axes = AxisRow(n);
    const int i = axes[0], j = axes[1], k = axes[2];
    if (n & 1) {
        At(m, i, i) = c2;
        At(m, j, i) = s2 * s1;
        At(m, k, i) = s2 * c1;
        At(m, i, j) = s3 * s2;
        At(m, j, j) = c3 * c1 - s3 * s1 * c2;
        At(m, k, j) = -c3 * s1 - s3 * c1 * c2;
        At(m, i, k) = -c3 * s2;
        At(m, j, k) = c3 * s1 * c2 + s3 * c1;
        At(m, k, k) = c3 * c1 * c2 - s3 * s1;
    } else {
        At(m, i, i) = c3 * c2;
        At(m, j, i) = c3 * s1 * s2 - s3 * c1;
        At(m, k, i) = c3 * c1 * s2 + s3 * s1;
        At(m, i, j) = s3 * c2;
        At(m, j, j) = s3 * s1 * s2 + c3 * c1;
        At(m, k, j) = s3 * c1 * s2 - c3 * s1;
        At(m, i, k) = -s2;
        At(m, j, k) = c2 * s1;
        At(m, k, k) = c2 * c1;
    }
    return m;
}

double* KmEulerToMatrix(double* m, const double* v, int n) { return KmEulerToMatrix(m, v[0], v[1], v[2], n); }

double* KmMatrixToEuler(double* v, const double* m, int n)
{
    if (!IsOrder(n))
        return nullptr;
    const int* axes = AxisRow(n);
    const int i = axes[0], j = axes[1], k = axes[2];
    double a1, a2, a3;
    if (n & 1) {
        const double h = std::sqrt(At(m, j, i) * At(m, j, i) + At(m, k, i) * At(m, k, i));
        a2 = std::atan2(h, At(m, i, i));
        if (h > 1.6e-9) {
            a1 = std::atan2(At(m, j, i), At(m, k, i));
            a3 = std::atan2(At(m, i, j), -At(m, i, k));
        } else {
            a1 = std::atan2(-At(m, k, j), At(m, j, j));
            a3 = 0.0;
        }
    } else {
        const double h = std::sqrt(At(m, i, i) * At(m, i, i) + At(m, i, j) * At(m, i, j));
        a2 = std::atan2(-At(m, i, k), h);
        if (h > 1.6e-9) {
            a1 = std::atan2(At(m, j, k), At(m, k, k));
            a3 = std::atan2(At(m, i, j), At(m, i, i));
        } else {
            a1 = std::atan2(-At(m, k, j), At(m, j, j));
            a3 = 0.0;
        }
    }
    const double f = (n & 2) ? -kRadToDeg : kRadToDeg;
    return KgeTVectorSet(v, a1 * f, a2 * f, a3 * f);
}

double* KmEulerToQuaternion(double* q, double a1, double a2, double a3, int n)
{
    double m[16];
    if (!KmEulerToMatrix(m, a1, a2, a3, n))
        return nullptr;
    return KgeRMatrixToQuaternion(q, m);
}

double* KmEulerToQuaternion(double* q, const double* v, int n) { return KmEulerToQuaternion(q, v[0], v[1], v[2], n); }

double* KmQuaternionToEuler(double* v, const double* q, int n)
{
    if (!IsOrder(n))
        return nullptr;
    double m[16];
    KgeQuaternionToRMatrix(m, q);
    return KmMatrixToEuler(v, m, n);
}

double* KgeAMatrixFromTRS(double* m, const double* t, const double* r, const double* s)
{
    double rotation[16];
    KgeEulerXYZToRMatrix(rotation, r);
    KgeAMatrixSetT(m, t);
    return KgeRMatrixScaleRows(m, rotation, s);
}

double* KmAMatrixFromTRS(double* m, const double* t, const double* r, const double* s, int n)
{
    double rotation[16];
    if (!KmEulerToMatrix(rotation, r, n))
        return nullptr;
    KgeAMatrixSetT(m, t);
    return KgeRMatrixScaleRows(m, rotation, s);
}

double* KmSphericXYZToQuaternion(double* q, double x, double y, double z)
{
    constexpr double kHalfDegToRad = 0.008726646259971648;
    const double hx = x * kHalfDegToRad, hy = y * kHalfDegToRad, hz = z * kHalfDegToRad;
    const double cx = std::cos(hx), sx = std::sin(hx);
    const double cy = std::cos(hy), sy = std::sin(hy);
    const double cz = std::cos(hz), sz = std::sin(hz);
    return KgeQuaternionSet(q, cy * sx * cz, sy * cx + sz * sx, sz * cx - sy * sx, cy * cx * cz);
}

double* KmSwingToSphericYZ(double* out, double sy, double sz)
{
    constexpr double kTwiceRadToDeg = 114.59155902616465;
    // The composed swing (0, sin hy, sin hz, cos hy cos hz) has squared length n with
    // n = 1 + e n^2, e = sy^2 sz^2. Its root n = (1 - sqrt(1 - 4e)) / 2e is taken in the form
    // 2 / (1 + sqrt(1 - 4e)), which keeps full precision for small e.
    // Rounding may carry the radicand below 0 or a sine past 1; a NaN passes through.
    const double e = sy * sy * sz * sz;
    const double d = 1.0 - 4.0 * e;
    const double f = std::sqrt(2.0 / (1.0 + std::sqrt(d < 0.0 ? 0.0 : d)));
    auto halfAngle = [f](double s) {
        const double sine = f * s;
        return std::asin(sine > 1.0 ? 1.0 : (sine < -1.0 ? -1.0 : sine));
    };
    out[0] = halfAngle(sy) * kTwiceRadToDeg;
    out[1] = halfAngle(sz) * kTwiceRadToDeg;
    return out;
}

double KgeAngleNormalize(double a) { return std::fmod(std::fmod(a, 360.0) + 360.0, 360.0); }

double KgeAngleNearest(double a, double b) { return NearestTurn(a, b); }

namespace {

bool IsAxisPermutation(const int* axes)
{
    if (!axes)
        return false;
    int seen = 0;
    for (int c = 0; c < 3; ++c) {
        if (axes[c] < 0 || axes[c] > 2)
            return false;
        seen |= 1 << axes[c];
    }
    return seen == 7;
}

double SquareDistance(const double* a, const double* b)
{
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

} // namespace

namespace {

// With the middle angle at a gimbal position only the sum or only the difference of the outer
// angles matters. Moving both outer angles along that freedom brings them nearest to ref.
enum class Freedom { eNone, eKeepDifference, eKeepSum };

/// Whether the angle lies clearly away from every quarter turn, more than any normalised angle
/// within 1e-6 of one could: tells without the normalisation's remainders. False when unsure.
bool AwayFromQuarterTurns(double angle)
{
    if (!(std::fabs(angle) < 1e6))
        return false;
    const double quarters = angle * (1.0 / 90.0);
    const double nearest = static_cast<double>(static_cast<long long>(quarters + (quarters < 0.0 ? -0.5 : 0.5)));
    return std::fabs(quarters - nearest) > 1e-5;
}

Freedom GimbalFreedom(double middle, const int* axes, bool repeated)
{
    if (AwayFromQuarterTurns(middle))
        return Freedom::eNone;
    const double t = KgeAngleNormalize(middle);
    auto at = [t](double a) { return std::fabs(t - a) <= 1e-6; };
    if (repeated) {
        // R_i(a) R_i(c) at 0; at 180 the half turn about j reverses the first rotation.
        if (at(0.0) || at(360.0))
            return Freedom::eKeepSum;
        return at(180.0) ? Freedom::eKeepDifference : Freedom::eNone;
    }
    // At +90 the first axis is carried onto the third, negated for an even permutation.
    const bool even = (axes[1] - axes[0] + 3) % 3 == 1;
    if (at(90.0))
        return even ? Freedom::eKeepDifference : Freedom::eKeepSum;
    if (at(270.0))
        return even ? Freedom::eKeepSum : Freedom::eKeepDifference;
    return Freedom::eNone;
}

/// NearestTurn, without its division when b lies within a sixth of a turn of a: the whole
/// turns are then a zero of the sign of b - a, as the division would give them.
inline double NearTurn(double a, double b)
{
    const double d = b - a;
    return std::fabs(d) < 60.0 ? std::copysign(0.0, d) + a : NearestTurn(a, b);
}

/// Whether the flipped triple surely lies further from r than keep: with every kept angle
/// within 60 degrees of r's, the first and third flipped angles, half a turn from the kept
/// ones, lie at least 120 away, and 2 x 120^2 > 3 x 60^2. The bound on the magnitudes keeps
/// the roundings of the turns far below that margin.
bool FlipIsFurther(const double* in, const double* keep, const double* r)
{
    for (int c = 0; c < 3; ++c) {
        if (!(std::fabs(keep[c] - r[c]) < 60.0 && std::fabs(in[c]) < 1e6 && std::fabs(r[c]) < 1e6))
            return false;
    }
    return true;
}

bool Closest(double* out, const double* in, const double* ref, const int* axes, bool repeated)
{
    const int i = axes[0], j = axes[1], k = axes[2];
    const double r[3] = {ref[0], ref[1], ref[2]};
    double keep[3], flip[3];
    keep[i] = NearTurn(in[i], r[i]);
    keep[j] = NearTurn(in[j], r[j]);
    keep[k] = NearTurn(in[k], r[k]);
    bool flipped = false;
    // Successive frames mostly turn a little: the flipped triple is then not worth its turns.
    if (!FlipIsFurther(in, keep, r)) {
        flip[i] = NearestTurn(in[i] + 180.0, r[i]);
        flip[j] = NearestTurn(repeated ? -in[j] : 180.0 - in[j], r[j]);
        flip[k] = NearestTurn(in[k] + 180.0, r[k]);
        flipped = !(SquareDistance(flip, r) > SquareDistance(keep, r));
    }
    KgeTVectorCopy(out, flipped ? flip : keep);

    switch (GimbalFreedom(out[j], axes, repeated)) {
    case Freedom::eKeepDifference: {
        const double v = ((r[k] - out[k]) + (r[i] - out[i])) * 0.5;
        out[i] += v;
        out[k] += v;
        break;
    }
    case Freedom::eKeepSum: {
        const double v = ((r[i] - out[i]) - (r[k] - out[k])) * 0.5;
        out[i] += v;
        out[k] -= v;
        break;
    }
    case Freedom::eNone:
        break;
    }
    return flipped;
}

} // namespace

bool KmEulerClosest(double* out, const double* in, const double* ref, const int* axes)
{
    if (!IsAxisPermutation(axes)) {
        KgeTVectorCopy(out, in);
        return false;
    }
    return Closest(out, in, ref, axes, false);
}

bool KmEulerClosestInOrder(double* out, const double* in, const double* ref, int n)
{
    if (!IsOrder(n)) {
        KgeTVectorCopy(out, in);
        return false;
    }
    return Closest(out, in, ref, AxisRow(n), (n & 1) != 0);
}

int KgeRVectorCompare(const double* a, const double* b, double tol)
{
    bool apart = false;
    for (int c = 0; c < 3; ++c)
        apart = apart || std::fabs(a[c] - b[c]) > tol;
    if (!apart)
        return 0;
    const double px = std::fmod(a[0], 360.0), qx = std::fmod(b[0], 360.0);
    const double py = std::fmod(a[1], 360.0), qy = std::fmod(b[1], 360.0);
    const double pz = std::fmod(a[2], 360.0), qz = std::fmod(b[2], 360.0);
    const bool notFlip = std::fabs(std::fabs(px - qx) - 180.0) > tol || std::fabs(std::fabs(py + qy) - 180.0) > tol ||
                         std::fabs(std::fabs(pz - qz) - 180.0) > tol;
    return notFlip ? 1 : 0;
}

} // namespace zelsdk_2012_0
