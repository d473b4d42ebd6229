/*
 * Implements arithmetic and geometry for vectors of four and two doubles held as plain arrays.
 * Component-wise work goes to the EachScalar and EachElement templates with a chosen operation,
 * and the four-double geometry goes to the Kge kernels, which take the arrays as double pointers.
 * Binary operators copy the left side and apply the matching compound operator to the copy, so the
 * operation itself is written once. The vectors hold nothing but their components, so calls need
 * no particular order.
 */
#include "math/kzelvector4.h"

#include "math/kelementwise.h"
#include "math/kgekernels.h"
#include "math/kgetransformutils.h"
#include "math/kmeuler.h"
#include "math/kzelquaternion.h"

#include <cmath>

namespace zelsdk_2012_0 {

using namespace elementwise;

// Lets an array of these vectors be walked as packed doubles; an extra member or a virtual
// function would break the stride and fail here.
static_assert(sizeof(KZelVector4) == 4 * sizeof(double), "array elements of 32 bytes");
static_assert(sizeof(KZelVector2) == 2 * sizeof(double), "array elements of 16 bytes");

KZelVector4& KZelVector4::operator=(const double* v)
{
    Set(v[0], v[1], v[2], v[3]);
    return *this;
}

// Always resets w to 1, whatever it held before, because the source has no fourth value.
KZelVector4& KZelVector4::operator=(const zelVectorTemplate3<double>& v)
{
    Set(v[0], v[1], v[2], 1.0);
    return *this;
}

void KZelVector4::Set(double x, double y, double z, double w)
{
    mData[0] = x;
    mData[1] = y;
    mData[2] = z;
    mData[3] = w;
}

// The copy is the result, so the left operand stays as it was. w takes part too: (1, 2, 3, 1) + 1
// gives (2, 3, 4, 2).
KZelVector4 KZelVector4::operator+(double v) const { return KZelVector4(*this) += v; }
KZelVector4 KZelVector4::operator-(double v) const { return KZelVector4(*this) -= v; }
KZelVector4 KZelVector4::operator*(double v) const { return KZelVector4(*this) *= v; }
KZelVector4 KZelVector4::operator/(double v) const { return KZelVector4(*this) /= v; }
KZelVector4& KZelVector4::operator+=(double v) { EachScalar<4>(mData, v, kAdd); return *this; }
KZelVector4& KZelVector4::operator-=(double v) { EachScalar<4>(mData, v, kSub); return *this; }
KZelVector4& KZelVector4::operator*=(double v) { EachScalar<4>(mData, v, kMul); return *this; }
KZelVector4& KZelVector4::operator/=(double v) { EachScalar<4>(mData, v, kDiv); return *this; }
// With two points the w values combine as well: 1 + 1 gives w = 2, and 1 - 1 gives w = 0. Code
// that reads w afterwards has to allow for that.
KZelVector4 KZelVector4::operator+(const KZelVector4& v) const { return KZelVector4(*this) += v; }
KZelVector4 KZelVector4::operator-(const KZelVector4& v) const { return KZelVector4(*this) -= v; }
KZelVector4 KZelVector4::operator*(const KZelVector4& v) const { return KZelVector4(*this) *= v; }
KZelVector4 KZelVector4::operator/(const KZelVector4& v) const { return KZelVector4(*this) /= v; }
KZelVector4& KZelVector4::operator+=(const KZelVector4& v) { EachElement<4>(mData, v.mData, kAdd); return *this; }
KZelVector4& KZelVector4::operator-=(const KZelVector4& v) { EachElement<4>(mData, v.mData, kSub); return *this; }
KZelVector4& KZelVector4::operator*=(const KZelVector4& v) { EachElement<4>(mData, v.mData, kMul); return *this; }
KZelVector4& KZelVector4::operator/=(const KZelVector4& v) { EachElement<4>(mData, v.mData, kDiv); return *this; }

KZelVector4 KZelVector4::operator-() const { return KZelVector4(-mData[0], -mData[1], -mData[2], -mData[3]); }

double KZelVector4::DotProduct(const KZelVector4& v) const { return KgeTVectorDot(mData, v.mData); }

KZelVector4 KZelVector4::CrossProduct(const KZelVector4& v) const
{
    // The kernel fills only x, y and z, so w keeps the 1 set here. A separate result also keeps
    // both operands intact while the products are formed.
    KZelVector4 r(0.0, 0.0, 0.0, 1.0);
    KgeTVectorCross(r, mData, v.mData);
    return r;
}

double KZelVector4::Length() const { return KgeTVectorLength(mData); }

double KZelVector4::SquareLength() const { return KgeTVectorSquareLength(mData); }

double KZelVector4::Distance(const KZelVector4& v) const { return KgeTVectorDistance(mData, v.mData); }

KZelVector4& KZelVector4::Normalize()
{
    // Source and destination are the same array, so the vector is normalised in place.
    KgeTVectorNormalize(mData, mData);
    return *this;
}

KZelVector4& KZelVector4::FixWeirdValue()
{
    // Stops before w, so a NaN or an infinity there remains.
    for (int i = 0; i < 3; ++i)
        KgeZeroIfNotFinite(mData[i]);
    return *this;
}

// The tolerance makes equality non-transitive: x values 0, 0.8e-6 and 1.6e-6 are equal to their
// neighbours, yet the first and last differ. Do not use it for hashing or as the basis of a sort.
bool KZelVector4::operator==(const KZelVector4& v) const { return KgeTVectorCompare(mData, v.mData, 1e-6) == 0; }

void KZelVector4::SetXYZ(const KZelQuaternion& q) { KgeQuaternionToEulerXYZ(mData, q); }

bool KZelVector4::AxisAlignmentInEulerAngle(const KZelVector4& o, const KZelVector4& p, const KZelVector4& q,
                                            KZelVector4& angles)
{
    // Largest difference per component at which two unit directions count as parallel, roughly
    // 0.06 degrees. Smaller turns are reported as exactly none.
    constexpr double kSame = 0.001;
    KgeTVector u, v;
    // The inner call puts p - o into u and the outer one normalises u in place. Unit length
    // matters because kSame is compared with the components directly, whatever the distance from
    // o.
    KgeTVectorNormalize(u, KgeTVectorSub(u, p, o));
    KgeTVectorNormalize(v, KgeTVectorSub(v, q, o));
    // A NaN fails these comparisons, so such input goes on to the general case instead of counting
    // as aligned.
    auto within = [](double a, double b, double c) {
        return std::fabs(a) <= kSame && std::fabs(b) <= kSame && std::fabs(c) <= kSame;
    };
    if (within(u[0] - v[0], u[1] - v[1], u[2] - v[2])) {
        KgeTVectorSet(angles, 0.0, 0.0, 0.0);
        return true;
    }
    if (within(u[0] + v[0], u[1] + v[1], u[2] + v[2])) {
        KgeTVectorSet(angles, 180.0, 0.0, 0.0);
        return true;
    }
    // Past both tests the directions are neither parallel nor opposite, so together they fix the
    // axis and the angle of the turn.
    KgeQuaternion turn;
    GetQuaternionFromPositionToPosition(turn, u, v);
    KgeQuaternionToEulerXYZ(angles, turn);
    return true;
}

void KZelVector2::Set(double x, double y)
{
    mData[0] = x;
    mData[1] = y;
}

// Same scheme as in KZelVector4: copy, then the compound operator on the copy.
KZelVector2 KZelVector2::operator+(double v) const { return KZelVector2(*this) += v; }
KZelVector2 KZelVector2::operator-(double v) const { return KZelVector2(*this) -= v; }
KZelVector2 KZelVector2::operator*(double v) const { return KZelVector2(*this) *= v; }
KZelVector2 KZelVector2::operator/(double v) const { return KZelVector2(*this) /= v; }
KZelVector2& KZelVector2::operator+=(double v) { EachScalar<2>(mData, v, kAdd); return *this; }
KZelVector2& KZelVector2::operator-=(double v) { EachScalar<2>(mData, v, kSub); return *this; }
KZelVector2& KZelVector2::operator*=(double v) { EachScalar<2>(mData, v, kMul); return *this; }
KZelVector2& KZelVector2::operator/=(double v) { EachScalar<2>(mData, v, kDiv); return *this; }
KZelVector2 KZelVector2::operator+(const KZelVector2& v) const { return KZelVector2(*this) += v; }
KZelVector2 KZelVector2::operator-(const KZelVector2& v) const { return KZelVector2(*this) -= v; }
KZelVector2 KZelVector2::operator*(const KZelVector2& v) const { return KZelVector2(*this) *= v; }
KZelVector2 KZelVector2::operator/(const KZelVector2& v) const { return KZelVector2(*this) /= v; }
KZelVector2& KZelVector2::operator+=(const KZelVector2& v) { EachElement<2>(mData, v.mData, kAdd); return *this; }
KZelVector2& KZelVector2::operator-=(const KZelVector2& v) { EachElement<2>(mData, v.mData, kSub); return *this; }
KZelVector2& KZelVector2::operator*=(const KZelVector2& v) { EachElement<2>(mData, v.mData, kMul); return *this; }
KZelVector2& KZelVector2::operator/=(const KZelVector2& v) { EachElement<2>(mData, v.mData, kDiv); return *this; }

KZelVector2 KZelVector2::operator-() const { return KZelVector2(-mData[0], -mData[1]); }

double KZelVector2::DotProduct(const KZelVector2& v) const { return mData[0] * v.mData[0] + mData[1] * v.mData[1]; }

double KZelVector2::Length() const { return KgeLength2(mData[0], mData[1]); }

// The dot product with itself: (3, 4) gives 25, where Length gives 5.
double KZelVector2::SquareLength() const { return DotProduct(*this); }

double KZelVector2::Distance(const KZelVector2& v) const { return (*this - v).Length(); }

// Length returns a value before the division starts, so both components are divided by the same
// number: (3, 4) becomes (0.6, 0.8). Unlike KZelVector4::Normalize, a zero vector is not caught;
// calling FixWeirdValue afterwards turns its NaNs into 0.
KZelVector2& KZelVector2::Normalize() { return *this /= Length(); }

KZelVector2& KZelVector2::FixWeirdValue()
{
    KgeZeroIfNotFinite(mData[0]);
    KgeZeroIfNotFinite(mData[1]);
    return *this;
}

} // namespace zelsdk_2012_0
