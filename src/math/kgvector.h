#ifndef ZEL_MATH_KGVECTOR_H
#define ZEL_MATH_KGVECTOR_H

#include "math/kgevector.h"

namespace zelsdk_2012_0 {

/// Four doubles x, y, z, w for the camera manipulator and the ray helpers. All arithmetic reads
/// x, y, z; the vectors it builds carry w = 1, and the in-place forms keep w. The copy
/// constructor also sets w to 1, while the copy assignment copies it.
class KgVector
{
public:
    KgVector() : mData{0.0, 0.0, 0.0, 1.0} {}
    KgVector(double x, double y, double z, double w = 1.0) : mData{x, y, z, w} {}
    /// From three doubles; w = 1.
    explicit KgVector(const double* v) : mData{v[0], v[1], v[2], 1.0} {}
    KgVector(const KgeTVector& t) : mData{t[0], t[1], t[2], 1.0} {}
    KgVector(const KgVector& v) : mData{v.mData[0], v.mData[1], v.mData[2], 1.0} {}

    /// x, y, z from v[0..2]; w unchanged.
    KgVector& operator=(const double* v);
    KgVector& operator=(const KgVector& v);

    double* Vector3() { return mData; }
    const double* Vector3() const { return mData; }
    double* Vector4() { return mData; }
    const double* Vector4() const { return mData; }

    double& operator[](int i) { return mData[i]; }
    double operator[](int i) const { return mData[i]; }

    /// Exact over all four doubles: a NaN makes vectors unequal.
    int operator==(const KgVector& v) const;
    int operator!=(const KgVector& v) const { return !(*this == v); }

    /// Dot product of x, y, z.
    double operator^(const KgVector& v) const;
    KgVector& operator+=(const KgVector& v);
    KgVector& operator-=(const KgVector& v);
    KgVector& operator*=(double s);
    KgVector& operator/=(double s);
    /// x, y, z become this x v (cross product).
    KgVector& operator*=(const KgVector& v);
    KgVector operator+(const KgVector& v) const;
    KgVector operator-(const KgVector& v) const;
    KgVector operator*(double s) const;
    KgVector operator/(double s) const;
    /// Cross product, w = 1.
    KgVector operator*(const KgVector& v) const;

    double Length() const;
    /// x, y, z to unit length; a zero vector is left as it is.
    KgVector& Normalize();
    /// A unit copy with w = 1; for a zero vector a copy of x, y, z.
    KgVector GetNormalizedVector() const;

private:
    double mData[4];
};

} // namespace zelsdk_2012_0

#endif
