#ifndef ZEL_MATH_KZELMATRIX_H
#define ZEL_MATH_KZELMATRIX_H

#include "math/kzelquaternion.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"
#include "math/zelvectortemplate.h"

namespace zelsdk_2012_0 {

/// A general 4x4 matrix of doubles, row after row, in the row-vector convention of KZelXMatrix,
/// but every one of the sixteen values takes part: column 3 holds projective terms. A * B
/// applies B first. Indices are not checked.
class KZelMatrix : public zelVectorTemplate4<zelVectorTemplate4<double>>
{
public:
    using Double44Array = double[4][4];

    KZelMatrix();
    KZelMatrix(const KZelMatrix& other) = default;
    KZelMatrix(const KZelXMatrix& m);
    KZelMatrix(const KZelVector4& t, const KZelVector4& r, const KZelVector4& s);
    KZelMatrix(const KZelVector4& t, const KZelQuaternion& q, const KZelVector4& s);
    KZelMatrix& operator=(const KZelMatrix& other) = default;

    void SetIdentity();
    /// Rows 0 to 2 = rotation of the X-Y-Z angles r with row i scaled by s[i]; row 3 = t with
    /// m33 = 1; m03, m13, m23 are kept.
    void SetTRS(const KZelVector4& t, const KZelVector4& r, const KZelVector4& s);
    void SetTQS(const KZelVector4& t, const KZelQuaternion& q, const KZelVector4& s);

    double Get(int row, int column) const { return Data()[4 * row + column]; }
    void Set(int row, int column, double value) { Data()[4 * row + column] = value; }
    KZelVector4 GetRow(int i) const;
    KZelVector4 GetColumn(int i) const;
    void SetRow(int i, const KZelVector4& v);
    void SetColumn(int i, const KZelVector4& v);

    KZelMatrix operator+(const KZelMatrix& m) const;
    KZelMatrix operator-(const KZelMatrix& m) const;
    KZelMatrix& operator+=(const KZelMatrix& m);
    KZelMatrix& operator-=(const KZelMatrix& m);
    KZelMatrix operator-() const;
    KZelMatrix operator*(const KZelMatrix& m) const;
    KZelMatrix& operator*=(const KZelMatrix& m);

    KZelMatrix Transpose() const;
    /// The general inverse, without a near-singularity threshold; the identity for a singular
    /// matrix (an exactly zero pivot).
    KZelMatrix Inverse() const;
    /// The point (v.x, v.y, v.z, 1) through the whole matrix, divided by its resulting w; the
    /// answer's w is 1. A resulting w of 0 gives non-finite values.
    KZelVector4 MultNormalize(const KZelVector4& v) const;

    /// Every element within 1e-6.
    bool operator==(const KZelMatrix& m) const;
    bool operator==(const KZelXMatrix& m) const;
    bool operator!=(const KZelMatrix& m) const { return !(*this == m); }
    bool operator!=(const KZelXMatrix& m) const { return !(*this == m); }

    /// Splits the matrix into translation t, rotation q, shearing (x: row 1 on row 0, y: row 2 on
    /// row 0, z: row 2 on row 1), scaling and sign (-1 for a mirror, which the rotation then
    /// excludes; not written when the 3x3 part is singular). The w of shear and scale is not
    /// written.
    void GetElements(KZelVector4& t, KZelQuaternion& q, KZelVector4& shear, KZelVector4& scale, double& sign) const;

    operator double*() { return Data(); }
    operator const double*() const { return Data(); }
    Double44Array& Double44();
    const Double44Array& Double44() const;

private:
    double* Data() { return Buffer(); }
    const double* Data() const { return Buffer(); }
};

/// The comparisons with the general matrix on the right side as well.
bool operator==(const KZelXMatrix& a, const KZelMatrix& b);
inline bool operator!=(const KZelXMatrix& a, const KZelMatrix& b) { return !(a == b); }

} // namespace zelsdk_2012_0

#endif
