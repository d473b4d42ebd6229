#ifndef ZEL_MATH_KZELVECTOR4_H
#define ZEL_MATH_KZELVECTOR4_H

#include "math/zelvectortemplate.h"

namespace zelsdk_2012_0 {

class KZelQuaternion;

/// Four doubles x, y, z, w: a point, a direction, or a translation, Euler rotation (degrees) or
/// scaling triple. Geometry (length, dot and cross products, normalisation, equality) reads
/// x, y, z only; the component-wise arithmetic uses all four. Indices are not checked.
class KZelVector4
{
public:
    KZelVector4() : mData{0.0, 0.0, 0.0, 0.0} {}
    KZelVector4(double x, double y, double z, double w = 1.0) : mData{x, y, z, w} {}
    explicit KZelVector4(const double* v) : mData{v[0], v[1], v[2], v[3]} {}
    /// A point from a three-double value: w = 1.
    KZelVector4(const zelVectorTemplate3<double>& v) : mData{v[0], v[1], v[2], 1.0} {}

    KZelVector4& operator=(const double* v);
    KZelVector4& operator=(const zelVectorTemplate3<double>& v);
    void Set(double x, double y, double z, double w = 1.0);

    double& operator[](int i) { return mData[i]; }
    const double& operator[](int i) const { return mData[i]; }
    double GetAt(int i) const { return mData[i]; }
    void SetAt(int i, double value) { mData[i] = value; }

    KZelVector4 operator+(double v) const;
    KZelVector4 operator-(double v) const;
    KZelVector4 operator*(double v) const;
    KZelVector4 operator/(double v) const;
    KZelVector4& operator+=(double v);
    KZelVector4& operator-=(double v);
    KZelVector4& operator*=(double v);
    KZelVector4& operator/=(double v);

    KZelVector4 operator+(const KZelVector4& v) const;
    KZelVector4 operator-(const KZelVector4& v) const;
    /// Component-wise product and quotient.
    KZelVector4 operator*(const KZelVector4& v) const;
    KZelVector4 operator/(const KZelVector4& v) const;
    KZelVector4& operator+=(const KZelVector4& v);
    KZelVector4& operator-=(const KZelVector4& v);
    KZelVector4& operator*=(const KZelVector4& v);
    KZelVector4& operator/=(const KZelVector4& v);
    KZelVector4 operator-() const;

    double DotProduct(const KZelVector4& v) const;
    /// x, y, z of this x v, with w = 1.
    KZelVector4 CrossProduct(const KZelVector4& v) const;
    double Length() const;
    double SquareLength() const;
    double Distance(const KZelVector4& v) const;
    /// x, y, z to unit length; a zero vector gives (0, 0, 0). w is kept.
    KZelVector4& Normalize();
    /// x, y, z that are NaN or infinite become 0.
    KZelVector4& FixWeirdValue();

    /// Unequal as soon as one of x, y, z differs by more than 1e-6; w takes no part.
    bool operator==(const KZelVector4& v) const;
    bool operator!=(const KZelVector4& v) const { return !(*this == v); }

    /// x, y, z = X-Y-Z Euler angles in degrees of the rotation of q (any length); w is kept.
    void SetXYZ(const KZelQuaternion& q);

    /// X-Y-Z Euler angles (degrees) into x, y, z of angles of the rotation that turns the
    /// direction o -> p into o -> q; (0, 0, 0) for the same direction, (180, 0, 0) for the
    /// opposite one. The w of angles is not written. Always true.
    static bool AxisAlignmentInEulerAngle(const KZelVector4& o, const KZelVector4& p, const KZelVector4& q,
                                          KZelVector4& angles);

    operator double*() { return mData; }
    operator const double*() const { return mData; }

private:
    double mData[4];
};

/// Two doubles, such as a texture coordinate. Compared exactly.
class KZelVector2
{
public:
    KZelVector2() : mData{0.0, 0.0} {}
    KZelVector2(double x, double y) : mData{x, y} {}

    void Set(double x, double y);

    double& operator[](int i) { return mData[i]; }
    const double& operator[](int i) const { return mData[i]; }
    double GetAt(int i) const { return mData[i]; }
    void SetAt(int i, double value) { mData[i] = value; }

    KZelVector2 operator+(double v) const;
    KZelVector2 operator-(double v) const;
    KZelVector2 operator*(double v) const;
    KZelVector2 operator/(double v) const;
    KZelVector2& operator+=(double v);
    KZelVector2& operator-=(double v);
    KZelVector2& operator*=(double v);
    KZelVector2& operator/=(double v);

    KZelVector2 operator+(const KZelVector2& v) const;
    KZelVector2 operator-(const KZelVector2& v) const;
    KZelVector2 operator*(const KZelVector2& v) const;
    KZelVector2 operator/(const KZelVector2& v) const;
    KZelVector2& operator+=(const KZelVector2& v);
    KZelVector2& operator-=(const KZelVector2& v);
    KZelVector2& operator*=(const KZelVector2& v);
    KZelVector2& operator/=(const KZelVector2& v);
    KZelVector2 operator-() const;

    double DotProduct(const KZelVector2& v) const;
    double Length() const;
    double SquareLength() const;
    double Distance(const KZelVector2& v) const;
    /// Both divided by the length, with no test: a zero vector becomes (NaN, NaN).
    KZelVector2& Normalize();
    /// Elements that are NaN or infinite become 0.
    KZelVector2& FixWeirdValue();

    bool operator==(const KZelVector2& v) const { return mData[0] == v.mData[0] && mData[1] == v.mData[1]; }
    bool operator!=(const KZelVector2& v) const { return !(*this == v); }

    operator double*() { return mData; }
    operator const double*() const { return mData; }

private:
    double mData[2];
};

} // namespace zelsdk_2012_0

#endif
