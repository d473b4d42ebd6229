/*
 * Carries a rigid transform in two quaternions, the rotation in mReal and half the translation
 * times the rotation in mDual. The binary operators copy this object and run the compound form on
 * the copy, which treats the two parts separately. Composition and moving a point go through
 * Product instead, where the order of the factors matters. No operation here normalises as a side
 * effect, so a caller that lets mReal drift from unit length must call Normalize.
 */
#include "math/kzeldualquaternion.h"

#include <cmath>

namespace zelsdk_2012_0 {

namespace {

KZelQuaternion Conjugated(KZelQuaternion q)
{
    q.Conjugate();
    return q;
}

KZelQuaternion Pure(const KZelVector4& v) { return KZelQuaternion(v[0], v[1], v[2], 0.0); }

} // namespace

// With the identity rotation and t = (2, 0, 0), mDual becomes (1, 0, 0, 0); GetTranslation doubles
// it back to 2.
KZelDualQuaternion::KZelDualQuaternion(const KZelQuaternion& q, const KZelVector4& t)
    : mReal(q), mDual(Pure(t).Product(q * 0.5))
{
}

void KZelDualQuaternion::Set(double x1, double y1, double z1, double w1, double x2, double y2, double z2, double w2)
{
    mReal.Set(x1, y1, z1, w1);
    mDual.Set(x2, y2, z2, w2);
}

// Exact only for a unit mReal: the product brings in |r|^2, so a rotation of length 2 returns four
// times the translation.
KZelVector4 KZelDualQuaternion::GetTranslation() const
{
    const KZelQuaternion t = (mDual * 2.0).Product(Conjugated(mReal));
    return KZelVector4(t[0], t[1], t[2], 1.0);
}

KZelDualQuaternion KZelDualQuaternion::operator+(double v) const { return KZelDualQuaternion(*this) += v; }
KZelDualQuaternion KZelDualQuaternion::operator-(double v) const { return KZelDualQuaternion(*this) -= v; }
KZelDualQuaternion KZelDualQuaternion::operator*(double v) const { return KZelDualQuaternion(*this) *= v; }
KZelDualQuaternion KZelDualQuaternion::operator/(double v) const { return KZelDualQuaternion(*this) /= v; }

KZelDualQuaternion& KZelDualQuaternion::operator+=(double v)
{
    mReal += v;
    mDual += v;
    return *this;
}

KZelDualQuaternion& KZelDualQuaternion::operator-=(double v)
{
    mReal -= v;
    mDual -= v;
    return *this;
}

KZelDualQuaternion& KZelDualQuaternion::operator*=(double v)
{
    mReal *= v;
    mDual *= v;
    return *this;
}

KZelDualQuaternion& KZelDualQuaternion::operator/=(double v)
{
    mReal /= v;
    mDual /= v;
    return *this;
}

KZelDualQuaternion KZelDualQuaternion::operator+(const KZelDualQuaternion& q) const
{
    return KZelDualQuaternion(*this) += q;
}

KZelDualQuaternion KZelDualQuaternion::operator-(const KZelDualQuaternion& q) const
{
    return KZelDualQuaternion(*this) -= q;
}

KZelDualQuaternion KZelDualQuaternion::operator*(const KZelDualQuaternion& q) const
{
    return KZelDualQuaternion(*this) *= q;
}

KZelDualQuaternion KZelDualQuaternion::operator/(const KZelDualQuaternion& q) const
{
    return KZelDualQuaternion(*this) /= q;
}

KZelDualQuaternion& KZelDualQuaternion::operator+=(const KZelDualQuaternion& q)
{
    mReal += q.mReal;
    mDual += q.mDual;
    return *this;
}

KZelDualQuaternion& KZelDualQuaternion::operator-=(const KZelDualQuaternion& q)
{
    mReal -= q.mReal;
    mDual -= q.mDual;
    return *this;
}

KZelDualQuaternion& KZelDualQuaternion::operator*=(const KZelDualQuaternion& q)
{
    mReal *= q.mReal;
    mDual *= q.mDual;
    return *this;
}

KZelDualQuaternion& KZelDualQuaternion::operator/=(const KZelDualQuaternion& q)
{
    mReal /= q.mReal;
    mDual /= q.mDual;
    return *this;
}

KZelDualQuaternion KZelDualQuaternion::operator-() const { return KZelDualQuaternion(-mReal, -mDual); }

KZelDualQuaternion KZelDualQuaternion::operator*(KZelVector4 v) const
{
    return KZelDualQuaternion(mReal, mReal.Product(Pure(v)) + mDual);
}

KZelDualQuaternion KZelDualQuaternion::Product(const KZelDualQuaternion& q) const
{
    // There is no mDual by mDual term because e squared is zero.
    return KZelDualQuaternion(mReal.Product(q.mReal), mReal.Product(q.mDual) + mDual.Product(q.mReal));
}

void KZelDualQuaternion::Conjugate()
{
    mReal.Conjugate();
    mDual.Conjugate();
}

void KZelDualQuaternion::Dual() { mDual = -mDual; }

void KZelDualQuaternion::DualConjugate()
{
    mReal.Conjugate();
    mDual.Conjugate();
    mDual = -mDual;
}

void KZelDualQuaternion::Normalize()
{
    const double length = mReal.Length();
    if (length > 1e-10)
        *this *= 1.0 / length;
}

void KZelDualQuaternion::Inverse()
{
    // Both dot products need the original mReal, so they are taken before it is inverted.
    const double n = mReal.DotProduct(mReal);
    const double m = mDual.DotProduct(mReal);
    // Written as a negated comparison so that a NaN also returns early.
    if (!(std::fabs(n) > 1e-10))
        return;
    mReal.Inverse();
    // Here mReal is already the inverse. For a true rigid transform m is 0 and the second term
    // vanishes.
    mDual = Conjugated(mDual) * (1.0 / n) - mReal * (2.0 * m / n);
}

KZelVector4 KZelDualQuaternion::Deform(const KZelVector4& v) const
{
    KZelDualQuaternion c(*this);
    c.DualConjugate();
    // Each side adds half the translation: with the identity rotation, t = (2, 0, 0) and v = (5,
    // 0, 0), the left factor's dual part has x = 5 + 1 and the product adds 1 more, giving 7.
    const KZelDualQuaternion e = (*this * v).Product(c);
    return KZelVector4(e.mDual[0], e.mDual[1], e.mDual[2], 1.0);
}

} // namespace zelsdk_2012_0
