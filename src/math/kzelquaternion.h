#ifndef ZEL_MATH_KZELQUATERNION_H
#define ZEL_MATH_KZELQUATERNION_H

#include "math/kzelvector4.h"

namespace zelsdk_2012_0 {

/// A quaternion of doubles x, y, z, w, the scalar part last. The default value is the zero
/// quaternion, not the identity. `*` is the component-wise product; `Product` is the rotation
/// product. Indices are not checked.
class KZelQuaternion
{
public:
    KZelQuaternion() : mData{0.0, 0.0, 0.0, 0.0} {}
    KZelQuaternion(double x, double y, double z, double w) : mData{x, y, z, w} {}

    void Set(double x, double y, double z, double w);
    double& operator[](int i) { return mData[i]; }
    const double& operator[](int i) const { return mData[i]; }
    double GetAt(int i) const { return mData[i]; }
    void SetAt(int i, double value) { mData[i] = value; }

    KZelQuaternion operator+(double v) const;
    KZelQuaternion operator-(double v) const;
    KZelQuaternion operator*(double v) const;
    KZelQuaternion operator/(double v) const;
    KZelQuaternion& operator+=(double v);
    KZelQuaternion& operator-=(double v);
    KZelQuaternion& operator*=(double v);
    KZelQuaternion& operator/=(double v);

    KZelQuaternion operator+(const KZelQuaternion& q) const;
    KZelQuaternion operator-(const KZelQuaternion& q) const;
    KZelQuaternion operator*(const KZelQuaternion& q) const;
    KZelQuaternion operator/(const KZelQuaternion& q) const;
    KZelQuaternion& operator+=(const KZelQuaternion& q);
    KZelQuaternion& operator-=(const KZelQuaternion& q);
    KZelQuaternion& operator*=(const KZelQuaternion& q);
    KZelQuaternion& operator/=(const KZelQuaternion& q);
    KZelQuaternion operator-() const;

    /// Hamilton product this (x) q: as rotations q acts first, then this.
    KZelQuaternion Product(const KZelQuaternion& q) const;
    double DotProduct(const KZelQuaternion& q) const;
    double Length() const;
    /// Divides by the length with no test: the zero quaternion becomes all NaN.
    void Normalize();
    void Conjugate();
    /// conjugate / |q|^2; the zero quaternion stays zero.
    void Inverse();

    /// Unequal as soon as one component differs by more than 1e-6 (q and -q are unequal).
    bool operator==(const KZelQuaternion& q) const;
    bool operator!=(const KZelQuaternion& q) const { return !(*this == q); }

    /// The unnormalised rotation from the direction of p0 to that of p1 (x, y, z):
    /// (p0 x p1, |p0||p1| + p0.p1); zero for opposite directions.
    void GetKZelQuaternionFromPositionToPosition(const KZelVector4& p0, const KZelVector4& p1);
    /// The unit quaternion of the spheric X-Y-Z angles v.x, v.y, v.z in degrees.
    void ComposeSphericalXYZ(KZelVector4 v);
    /// The spheric X-Y-Z angles of this rotation in radians (not degrees), w = 0.
    KZelVector4 DecomposeSphericalXYZ() const;

    operator double*() { return mData; }
    operator const double*() const { return mData; }

private:
    double mData[4];
};

} // namespace zelsdk_2012_0

#endif
