/*
 * Implements quaternion arithmetic on four doubles with the scalar last. Component-wise operators
 * run through the elementwise helpers, and the binary ones copy this object and use the compound
 * form. Rotation work goes to the Kge and Km functions. Angles are asymmetric: ComposeSphericalXYZ
 * takes degrees while DecomposeSphericalXYZ returns radians, so a round trip needs a conversion by
 * the caller.
 */
#include "math/kzelquaternion.h"

#include "math/kelementwise.h"
#include "math/kgekernels.h"
#include "math/kgetransformutils.h"
#include "math/kmeuler.h"

#include <cmath>

namespace zelsdk_2012_0 {

using namespace elementwise;

void KZelQuaternion::Set(double x, double y, double z, double w) { KgeQuaternionSet(mData, x, y, z, w); }

KZelQuaternion KZelQuaternion::operator+(double v) const { return KZelQuaternion(*this) += v; }
KZelQuaternion KZelQuaternion::operator-(double v) const { return KZelQuaternion(*this) -= v; }
KZelQuaternion KZelQuaternion::operator*(double v) const { return KZelQuaternion(*this) *= v; }
KZelQuaternion KZelQuaternion::operator/(double v) const { return KZelQuaternion(*this) /= v; }

// The number is applied to all four components, the scalar part included.
KZelQuaternion& KZelQuaternion::operator+=(double v)
{
    EachScalar<4>(mData, v, kAdd);
    return *this;
}

KZelQuaternion& KZelQuaternion::operator-=(double v)
{
    EachScalar<4>(mData, v, kSub);
    return *this;
}

KZelQuaternion& KZelQuaternion::operator*=(double v)
{
    EachScalar<4>(mData, v, kMul);
    return *this;
}

KZelQuaternion& KZelQuaternion::operator/=(double v)
{
    EachScalar<4>(mData, v, kDiv);
    return *this;
}

KZelQuaternion KZelQuaternion::operator+(const KZelQuaternion& q) const { return KZelQuaternion(*this) += q; }
KZelQuaternion KZelQuaternion::operator-(const KZelQuaternion& q) const { return KZelQuaternion(*this) -= q; }
KZelQuaternion KZelQuaternion::operator*(const KZelQuaternion& q) const { return KZelQuaternion(*this) *= q; }
KZelQuaternion KZelQuaternion::operator/(const KZelQuaternion& q) const { return KZelQuaternion(*this) /= q; }

KZelQuaternion& KZelQuaternion::operator+=(const KZelQuaternion& q)
{
    EachElement<4>(mData, q.mData, kAdd);
    return *this;
}

KZelQuaternion& KZelQuaternion::operator-=(const KZelQuaternion& q)
{
    EachElement<4>(mData, q.mData, kSub);
    return *this;
}

KZelQuaternion& KZelQuaternion::operator*=(const KZelQuaternion& q)
{
    EachElement<4>(mData, q.mData, kMul);
    return *this;
}

KZelQuaternion& KZelQuaternion::operator/=(const KZelQuaternion& q)
{
    EachElement<4>(mData, q.mData, kDiv);
    return *this;
}

KZelQuaternion KZelQuaternion::operator-() const { return KZelQuaternion(-mData[0], -mData[1], -mData[2], -mData[3]); }

KZelQuaternion KZelQuaternion::Product(const KZelQuaternion& q) const
{
    // The product is built in a separate quaternion, so neither operand is overwritten while it is
    // still being read.
    KZelQuaternion r;
    KgeQuaternionMult(r, mData, q.mData);
    return r;
}

double KZelQuaternion::DotProduct(const KZelQuaternion& q) const { return KgeQuaternionDot(mData, q.mData); }

double KZelQuaternion::Length() const { return KgeQuaternionLength(mData); }

void KZelQuaternion::Normalize() { KgeQuaternionNormalize(mData, mData); }

void KZelQuaternion::Conjugate() { KgeQuaternionConjugate(mData, mData); }

void KZelQuaternion::Inverse()
{
    const double n = KgeQuaternionSquareLength(mData);
    // Only an exact zero is caught; any other length, however small, is divided by. (0, 0, 0, 2)
    // has n = 4 and becomes (0, 0, 0, 0.5).
    if (n == 0.0) {
        KgeQuaternionSet(mData, 0.0, 0.0, 0.0, 0.0);
        return;
    }
    if (n != 1.0)
        KgeQuaternionScale(mData, mData, 1.0 / n);
    Conjugate();
}

bool KZelQuaternion::operator==(const KZelQuaternion& q) const
{
    return KgeQuaternionCompare(mData, q.mData, 1e-6) == 0;
}

void KZelQuaternion::GetKZelQuaternionFromPositionToPosition(const KZelVector4& p0, const KZelVector4& p1)
{
    KgeQuaternion q;
    GetQuaternionFromPositionToPosition(q, KgeTVector(p0), KgeTVector(p1));
    KgeQuaternionCopy(mData, q);
}

void KZelQuaternion::ComposeSphericalXYZ(KZelVector4 v)
{
    KmSphericXYZToQuaternion(mData, v[0], v[1], v[2]);
    // Normalising here gives unit length whatever rounding the conversion left.
    KgeQuaternionNormalize(mData, mData);
}

// Splits the rotation into a twist about X followed by a swing that carries X to its image. The
// swing is found first from the image of X, and the twist is then whatever remains.
KZelVector4 KZelQuaternion::DecomposeSphericalXYZ() const
{
    constexpr double kFloatEpsilon6 = 9.999999974752427e-7;
    constexpr double kDegToRad = 0.017453292519943295;
    constexpr double kPi = 3.141592653589793;
    double q[4];
    KgeQuaternionNormalize(q, mData);
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // (c, a, -b) is the direction half-way between X and its image, which fixes the swing.
    const double a = 2.0 * (x * y + z * w);
    const double b = 2.0 * (y * w - z * x);
    // One plus the x of X's image: 2 when X stays put, 0 when it is fully reversed.
    const double c = 2.0 * (0.5 - y * y - z * z) + 1.0;
    const double length = std::sqrt(a * a + b * b + c * c);
    // Must come before the reversed test, whose negated comparison would take a NaN for a half
    // turn.
    if (std::isnan(length))
        return KZelVector4(length, length, length, 0.0);

    // When X is turned (nearly) fully around the half-way direction is lost in rounding; the
    // half turn about Y then serves as the swing, and the twist takes up the rest exactly.
    const bool reversed = !(length > 1e-8);
    // A half turn about Z, (0, 0, 1, 0), gives length 0 and keeps these defaults; the twist is
    // then (-1, 0, 0, 0) and the answer (pi, pi, 0).
    double swing[4] = {0.0, 1.0, 0.0, 0.0};
    double angles[2] = {kPi, 0.0};
    if (!reversed) {
        // The cross product of X with its image is (0, b, a) and one plus their dot product is c,
        // so dividing by length gives the unit swing. Its x is 0 because a swing has no turn about
        // X.
        KgeQuaternionSet(swing, 0.0, b / length, a / length, c / length);
        KmSwingToSphericYZ(angles, swing[1], swing[2]);
        // Only the helper's angles need converting; the defaults above are already radians.
        angles[0] *= kDegToRad;
        angles[1] *= kDegToRad;
    }
    // The twist is what remains once the swing is taken off: q = swing (x) twist.
    double twist[4];
    // The swing is unit, so its conjugate is its inverse. It is conjugated in place and no longer
    // holds the swing afterwards.
    KgeQuaternionMult(twist, KgeQuaternionConjugate(swing, swing), q);
    // The ratio is the same for q and -q, so both give one answer. A twist with equal x and w
    // gives atan(1) = pi / 4, doubled to pi / 2; when w is nearly 0 the division is avoided and
    // the X angle is pi.
    const double half = std::fabs(twist[3]) > kFloatEpsilon6 ? std::atan(twist[0] / twist[3]) : kPi / 2.0;
    return KZelVector4(2.0 * half, angles[0], angles[1], 0.0);
}

} // namespace zelsdk_2012_0
