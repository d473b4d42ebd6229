#ifndef ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQLINEARTRANSFORM_H
#define ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQLINEARTRANSFORM_H

#include "geometry/conversion/triangulation/vqlinear.h"
#include "geometry/conversion/triangulation/vqlinearbox.h"
#include "geometry/conversion/triangulation/vqlinearline.h"

namespace zelsdk_2012_0 {
namespace vqLinear {

/// An affine transform of space. Points are row vectors: p maps to p M + t, a vector v to v M;
/// row i of M is the image of axis i. Composing "with X" makes a transform that applies X
/// first and then the transform as it was.
class Transform3
{
public:
    Transform3() = default;

    static Transform3 Identity();
    static Transform3 Zero();
    static Transform3 Scale(double s);
    /// Sixteen values row by row: the upper left 3x3 and the first three of the fourth row.
    static Transform3 FromMatrix4(const double values[16]);
    static Transform3 FromFloats(const float values[12]);
    static Transform3 OuterProduct(const Vector3& a, const Vector3& b);
    /// p M = p x v.
    static Transform3 CrossMatrix(const Vector3& v);

    /// result = first followed by this.
    void Compose(Transform3* result, const Transform3& first) const;
    /// This becomes this followed by other.
    void Append(const Transform3& other);
    /// This becomes other followed by this.
    void Prepend(const Transform3& other);

    // The transforms below read their argument before writing out, which may be the same object.
    void TransformPoint(Vector3* out, const Vector3& p) const;
    /// (x, y, z) M + w t, w kept.
    void TransformPoint4(Point4* out, const Point4& p) const;
    void TransformVector(Vector3* out, const Vector3& v) const;
    void TransformLine(Line3* out, const Line3& line) const;
    /// The direction as a raw vector, not normalised.
    void TransformSegment(Line3* out, const Line3& line) const;
    void TransformLineWith(Line3* out, const Line3& line, const Transform3& directionTransform) const;
    void TransformFrame(PlaneFrame* out, const PlaneFrame& frame, const Transform3& normalTransform) const;
    void TransformPlane(Plane3* out, const Plane3& plane) const;
    void TransformBox(Box3* out, const Box3& box) const;

    void TranslateLocal(double a, double b, double c);
    void TranslateLocal(const Vector3& v) { TranslateLocal(v.x, v.y, v.z); }
    void ScaleRows(double a, double b, double c);
    void ScaleLinear(double s);
    // Right-handed turns about an axis, in radians, composed with.
    void RotateX(double angle);
    void RotateY(double angle);
    void RotateZ(double angle);
    void RotateAboutAxis(double angle, const UnitVector3& axis);
    void RotateAboutLine(double angle, const Line3& line);
    void RotateBetween(const UnitVector3& from, const UnitVector3& to);
    void Reflect(const Plane3& plane);
    /// Transposes M; t becomes 0.
    void Transpose();

    double Determinant() const;
    /// The same value by a 4x4 expansion with the implicit column (0, 0, 0, 1).
    double DeterminantByExpansion() const;
    /// Gauss-Jordan with partial pivoting; false, and unchanged, when singular.
    bool Invert();
    Transform3 Inverse() const;
    bool InvertByCofactors();
    bool IsInvertible() const;
    /// The inverse transposed without translation; on failure the unchanged copy.
    void NormalMatrix(Transform3* out, bool* ok) const;
    /// As NormalMatrix, negated when this transform mirrors.
    void NormalMatrixKeepingHandedness(Transform3* out, bool* ok) const;

    void Axes(Vector3* translation, Vector3* x, Vector3* y, Vector3* z) const;
    void SetAxes(const Vector3& translation, const Vector3& x, const Vector3& y, const Vector3& z);
    Vector3 Translation() const { return {mTranslation[0], mTranslation[1], mTranslation[2]}; }

    Transform3& operator+=(const Transform3& other);
    Transform3& operator-=(const Transform3& other);
    Transform3& operator*=(double s);
    Transform3 operator+(const Transform3& other) const;
    Transform3 operator-(const Transform3& other) const;
    Transform3 operator*(double s) const;
    bool operator==(const Transform3& other) const;
    bool operator!=(const Transform3& other) const { return !(*this == other); }
    bool EqualWithin(const Transform3& other, double tolerance) const;

    double mLinear[3][3];
    double mTranslation[3];
};

} // namespace vqLinear
} // namespace zelsdk_2012_0

#endif
