/*
 * Implements vector arithmetic on x, y and z over the shared kernels. The in-place operators do
 * the work; each binary operator applies one to a copy, and the copy constructor is what gives
 * results w = 1.
 */
#include "math/kgvector.h"

#include "math/kgekernels.h"

namespace zelsdk_2012_0 {

// Adding a data member or a virtual function would break this four-double layout and stop the
// build.
static_assert(sizeof(KgVector) == 4 * sizeof(double), "four doubles");

KgVector& KgVector::operator=(const double* v)
{
    KgeTVectorCopy(mData, v);
    return *this;
}

KgVector& KgVector::operator=(const KgVector& v)
{
    // Copies w too, unlike copy construction: from a vector with w = 0, KgVector a(v) gets 1 but a
    // = v gets 0.
    KgeQuaternionCopy(mData, v.mData);
    return *this;
}

int KgVector::operator==(const KgVector& v) const
{
    return mData[0] == v.mData[0] && mData[1] == v.mData[1] && mData[2] == v.mData[2] && mData[3] == v.mData[3];
}

// ^ binds more loosely than + and ==, so a dot product inside a larger expression needs
// parentheses.
double KgVector::operator^(const KgVector& v) const { return KgeTVectorDot(mData, v.mData); }

KgVector& KgVector::operator+=(const KgVector& v)
{
    KgeTVectorAdd(mData, mData, v.mData);
    return *this;
}

KgVector& KgVector::operator-=(const KgVector& v)
{
    KgeTVectorSub(mData, mData, v.mData);
    return *this;
}

KgVector& KgVector::operator*=(double s)
{
    KgeTVectorScale(mData, mData, s);
    return *this;
}

KgVector& KgVector::operator/=(double s)
{
    // Division by zero is not caught and yields infinities or NaNs.
    KgeTVectorSet(mData, mData[0] / s, mData[1] / s, mData[2] / s);
    return *this;
}

KgVector& KgVector::operator*=(const KgVector& v)
{
    // Operand order sets the sign: (1, 0, 0) times (0, 1, 0) gives (0, 0, 1), and swapping them
    // gives (0, 0, -1).
    KgeTVectorCross(mData, mData, v.mData);
    return *this;
}

KgVector KgVector::operator+(const KgVector& v) const { return KgVector(*this) += v; }

KgVector KgVector::operator-(const KgVector& v) const { return KgVector(*this) -= v; }

KgVector KgVector::operator*(double s) const { return KgVector(*this) *= s; }

KgVector KgVector::operator/(double s) const { return KgVector(*this) /= s; }

KgVector KgVector::operator*(const KgVector& v) const { return KgVector(*this) *= v; }

double KgVector::Length() const { return KgeTVectorLength(mData); }

KgVector& KgVector::Normalize()
{
    const double length = Length();
    // Only an exact zero length is skipped. (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8); a
    // NaN length passes the test and spreads to x, y and z.
    return length != 0.0 ? *this /= length : *this;
}

KgVector KgVector::GetNormalizedVector() const { return KgVector(*this).Normalize(); }

} // namespace zelsdk_2012_0
