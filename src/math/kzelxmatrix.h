#ifndef ZEL_MATH_KZELXMATRIX_H
#define ZEL_MATH_KZELXMATRIX_H

#include "math/kgematrix.h"
#include "math/kzelquaternion.h"
#include "math/kzelvector4.h"
#include "math/zelvectortemplate.h"

#include <cstdint>

namespace zelsdk_2012_0 {

/// Orders of Euler angles, the first axis named applied first. A node stores one and its
/// transform model uses rotation order 2 x value (math/kamrotationorder.h).
enum ERotationOrder : int32_t {
    eEulerXYZ = 0,
    eEulerXZY = 1,
    eEulerYZX = 2,
    eEulerYXZ = 3,
    eEulerZXY = 4,
    eEulerZYX = 5,
    eSphericXYZ = 6
};

/// An affine transform: sixteen doubles row after row, rows 0 to 2 the images of the axes, row 3
/// the translation, points transformed as row vectors. The affine operations read only the 3x3
/// part and the translation; column 3 is carried along (fresh results have (0, 0, 0, 1) there).
/// A * B applies B first. Rotations are X-Y-Z Euler angles in degrees. Indices are not checked.
class KZelXMatrix : public zelVectorTemplate4<zelVectorTemplate4<double>>
{
public:
    using Double44Array = double[4][4];

    KZelXMatrix();
    KZelXMatrix(const KZelXMatrix& other) = default;
    KZelXMatrix(const KZelVector4& t, const KZelVector4& r, const KZelVector4& s);
    KZelXMatrix& operator=(const KZelXMatrix& other) = default;
    /// The 3x3 part, the translation and m33; m03, m13, m23 are kept.
    KZelXMatrix& operator=(const KgeAMatrix& m);

    /// (m30, m31, m32, 0).
    KZelVector4 GetT() const;
    /// X-Y-Z angles of the axes divided by their signed lengths; w = 0.
    KZelVector4 GetR() const;
    /// Axis lengths, all negative when the 3x3 determinant is; w = 0.
    KZelVector4 GetS() const;
    /// The quaternion of the rotation GetR gives, whatever scaling or shearing the matrix holds.
    KZelQuaternion GetQ() const;
    KZelVector4 GetRow(int i) const;
    KZelVector4 GetColumn(int i) const;
    double Get(int row, int column) const { return Data()[4 * row + column]; }

    void SetIdentity();
    /// 3x3 part = rotation of r with row i scaled by s[i]; translation t; m33 = 1.
    void SetTRS(const KZelVector4& t, const KZelVector4& r, const KZelVector4& s);
    /// The same with the rotation of q (any length; zero gives the identity rotation).
    void SetTQS(const KZelVector4& t, const KZelQuaternion& q, const KZelVector4& s);
    // Each of these decomposes the matrix and rebuilds it as rotation times scaling, so shearing
    // is dropped; a left-handed matrix stays left-handed.
    void SetT(const KZelVector4& t);
    void SetR(const KZelVector4& r);
    void SetQ(const KZelQuaternion& q);
    void SetS(const KZelVector4& s);
    /// 3x3 part = the rotation of the angles brought to their canonical range; scaling is
    /// replaced, the translation and column 3 kept.
    void CreateKZelXMatrixRotation(double x, double y, double z);

    /// The point (v.x, v.y, v.z) transformed; w = 0.
    KZelVector4 MultT(const KZelVector4& v) const;
    /// Angles (as GetR) of the rotation by r followed by this matrix.
    KZelVector4 MultR(const KZelVector4& r) const;
    /// Scaling (as GetS) of the scaling by s followed by this matrix.
    KZelVector4 MultS(const KZelVector4& s) const;
    /// The quaternion of the 3x3 part as stored, times q (q acts first).
    KZelQuaternion MultQ(const KZelQuaternion& q) const;

    KZelXMatrix operator*(const KZelXMatrix& b) const;
    /// Column 3 of this matrix is kept.
    KZelXMatrix& operator*=(const KZelXMatrix& b);
    /// A fresh matrix with this 3x3 part scaled; its translation is 0.
    KZelXMatrix operator*(double x) const;
    KZelXMatrix operator/(double x) const;
    /// The 3x3 part scaled in place; translation and column 3 kept.
    KZelXMatrix& operator*=(double x);
    KZelXMatrix& operator/=(double x);
    /// All sixteen values negated.
    KZelXMatrix operator-() const;
    // Without this the pointer conversion would turn a difference of two matrices into a
    // pointer difference.
    void operator-(const KZelXMatrix&) const = delete;

    /// The 3x3 part and the translation each within 1e-6; column 3 takes no part.
    bool operator==(const KZelXMatrix& m) const;
    bool operator!=(const KZelXMatrix& m) const { return !(*this == m); }

    /// The affine inverse (shearing included); the identity when the 3x3 determinant is within
    /// 1e-10 of 0.
    KZelXMatrix Inverse() const;
    KZelXMatrix Transpose() const;

    /// m's 3x3 part = the rotation of the angles v in the given order (any value outside 0..6
    /// counts as X-Y-Z); translation 0, m33 = 1, m03, m13, m23 kept.
    static void V2M(KZelXMatrix& m, const KZelVector4& v, ERotationOrder order);
    /// x, y, z of v = the angles in the given order of m's rotation (scaling removed); w kept.
    static void M2V(KZelVector4& v, const KZelXMatrix& m, ERotationOrder order);

    operator KgeAMatrix&();
    operator const KgeAMatrix&() const;
    operator double*() { return Data(); }
    operator const double*() const { return Data(); }
    Double44Array& Double44();
    const Double44Array& Double44() const;

private:
    double* Data() { return Buffer(); }
    const double* Data() const { return Buffer(); }
    void RebuildRotation(const double* rotation, const double* factors);
};

} // namespace zelsdk_2012_0

#endif
