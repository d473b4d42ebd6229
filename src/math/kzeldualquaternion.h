#ifndef ZEL_MATH_KZELDUALQUATERNION_H
#define ZEL_MATH_KZELDUALQUATERNION_H

#include "math/kzelquaternion.h"
#include "math/kzelvector4.h"

namespace zelsdk_2012_0 {

/// A rigid transform r + e d: r the rotation, d = (t (x) r) / 2 for a translation t. `*` with a
/// dual quaternion is component-wise; `Product` composes transforms.
class KZelDualQuaternion
{
public:
    KZelDualQuaternion() = default;
    KZelDualQuaternion(const KZelQuaternion& r, const KZelQuaternion& d) : mReal(r), mDual(d) {}
    /// r = q (not normalised), d = (t.x, t.y, t.z, 0) (x) (q / 2).
    KZelDualQuaternion(const KZelQuaternion& q, const KZelVector4& t);
    KZelDualQuaternion(double x1, double y1, double z1, double w1, double x2, double y2, double z2, double w2)
        : mReal(x1, y1, z1, w1), mDual(x2, y2, z2, w2)
    {
    }

    void Set(double x1, double y1, double z1, double w1, double x2, double y2, double z2, double w2);

    KZelQuaternion& GetFirstQuaternion() { return mReal; }
    const KZelQuaternion& GetFirstQuaternion() const { return mReal; }
    KZelQuaternion& GetSecondQuaternion() { return mDual; }
    const KZelQuaternion& GetSecondQuaternion() const { return mDual; }
    KZelQuaternion GetRotation() const { return mReal; }
    /// The vector part of 2 d (x) conjugate(r), w = 1.
    KZelVector4 GetTranslation() const;

    KZelDualQuaternion operator+(double v) const;
    KZelDualQuaternion operator-(double v) const;
    KZelDualQuaternion operator*(double v) const;
    KZelDualQuaternion operator/(double v) const;
    KZelDualQuaternion& operator+=(double v);
    KZelDualQuaternion& operator-=(double v);
    KZelDualQuaternion& operator*=(double v);
    KZelDualQuaternion& operator/=(double v);

    KZelDualQuaternion operator+(const KZelDualQuaternion& q) const;
    KZelDualQuaternion operator-(const KZelDualQuaternion& q) const;
    KZelDualQuaternion operator*(const KZelDualQuaternion& q) const;
    KZelDualQuaternion operator/(const KZelDualQuaternion& q) const;
    KZelDualQuaternion& operator+=(const KZelDualQuaternion& q);
    KZelDualQuaternion& operator-=(const KZelDualQuaternion& q);
    KZelDualQuaternion& operator*=(const KZelDualQuaternion& q);
    KZelDualQuaternion& operator/=(const KZelDualQuaternion& q);
    KZelDualQuaternion operator-() const;
    /// This times (1 + e p), p = (v.x, v.y, v.z, 0): (r, r (x) p + d).
    KZelDualQuaternion operator*(KZelVector4 v) const;

    /// (r1 (x) r2, r1 (x) d2 + d1 (x) r2): q's transform first, then this one.
    KZelDualQuaternion Product(const KZelDualQuaternion& q) const;
    /// (conjugate(r), conjugate(d)).
    void Conjugate();
    /// (r, -d).
    void Dual();
    /// (conjugate(r), -conjugate(d)).
    void DualConjugate();
    /// Both parts divided by |r| when |r| > 1e-10; d is not made orthogonal to r.
    void Normalize();
    /// The inverse transform; nothing changes when |r|^2 is within 1e-10 of 0.
    void Inverse();

    bool operator==(const KZelDualQuaternion& q) const { return mReal == q.mReal && mDual == q.mDual; }
    bool operator!=(const KZelDualQuaternion& q) const { return !(*this == q); }

    /// The point v (w ignored) moved by the transform: rotated by r, then translated; a non-unit
    /// r also scales it by |r|^2. The answer's w is 1.
    KZelVector4 Deform(const KZelVector4& v) const;

private:
    KZelQuaternion mReal;
    KZelQuaternion mDual;
};

} // namespace zelsdk_2012_0

#endif
