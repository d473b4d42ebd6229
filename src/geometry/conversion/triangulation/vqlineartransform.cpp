/*
 * Carries out the arithmetic of an affine map stored as three linear rows and a translation, with
 * points as row vectors: p goes to p M + t. Row i of M is therefore the image of axis i, and in a
 * product the left factor acts first. Compose is the base of Append and Prepend, and the rotations
 * about an axis or line and the reflection build a small matrix and prepend it, so they act in
 * local coordinates, before the map already held. Normals go through the transposed inverse, which
 * comes from Invert. Results are gathered in locals before being stored, so an output may be the
 * object that is read.
 */
#include "geometry/conversion/triangulation/vqlineartransform.h"

#include <cmath>
#include <utility>

namespace zelsdk_2012_0 {
namespace vqLinear {

namespace {

Vector3 Row(const Transform3& transform, int i)
{
    return {transform.mLinear[i][0], transform.mLinear[i][1], transform.mLinear[i][2]};
}

void SetRow(Transform3* transform, int i, const Vector3& row)
{
    transform->mLinear[i][0] = row.x;
    transform->mLinear[i][1] = row.y;
    transform->mLinear[i][2] = row.z;
}

// v M for a row vector.
Vector3 Times(const Vector3& v, const double m[3][3])
{
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

// A linear part with the translation that keeps the point fixed: o - o R.
Transform3 AboutPoint(Transform3 linear, const Vector3& fixed)
{
    const Vector3 moved = Times(fixed, linear.mLinear);
    linear.mTranslation[0] = fixed.x - moved.x;
    linear.mTranslation[1] = fixed.y - moved.y;
    linear.mTranslation[2] = fixed.z - moved.z;
    return linear;
}

double Determinant3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

} // namespace

Transform3 Transform3::Identity() { return Scale(1.0); }

Transform3 Transform3::Zero() { return Scale(0.0); }

Transform3 Transform3::Scale(double s)
{
    Transform3 result;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            result.mLinear[i][j] = i == j ? s : 0.0;
        result.mTranslation[i] = 0.0;
    }
    return result;
}

// Reads four rows of four with the translation in the last row, at indices 12 to 14. Indices 3, 7,
// 11 and 15 are ignored, so a projective part is dropped.
Transform3 Transform3::FromMatrix4(const double values[16])
{
    Transform3 result;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            result.mLinear[i][j] = values[i * 4 + j];
        result.mTranslation[i] = values[12 + i];
    }
    return result;
}

// Nine linear values row by row, then three of translation; index 5, for example, lands in row 1,
// column 2.
Transform3 Transform3::FromFloats(const float values[12])
{
    Transform3 result;
    for (int i = 0; i < 9; ++i)
        result.mLinear[i / 3][i % 3] = values[i];
    for (int i = 0; i < 3; ++i)
        result.mTranslation[i] = values[9 + i];
    return result;
}

// For a row vector, v times this matrix is (v.a) b, which is what the rotation and reflection
// formulas rely on.
Transform3 Transform3::OuterProduct(const Vector3& a, const Vector3& b)
{
    const double av[3] = {a.x, a.y, a.z};
    const double bv[3] = {b.x, b.y, b.z};
    Transform3 result = Zero();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            result.mLinear[i][j] = av[i] * bv[j];
    return result;
}

// With row vectors p times this matrix is p x v, not v x p; RotateAboutAxis subtracts it for that
// reason.
Transform3 Transform3::CrossMatrix(const Vector3& v)
{
    Transform3 result = Zero();
    SetRow(&result, 0, {0.0, -v.z, v.y});
    SetRow(&result, 1, {v.z, 0.0, -v.x});
    SetRow(&result, 2, {-v.y, v.x, 0.0});
    return result;
}

// The result applies first and then this transform: (p F + f) M + t = p (F M) + (f M + t).
void Transform3::Compose(Transform3* result, const Transform3& first) const
{
    // Append and Prepend pass this object as the result, so writing straight into it would corrupt
    // rows still to be read.
    Transform3 composed;
    for (int i = 0; i < 3; ++i) {
        const Vector3 row = Times(Row(first, i), mLinear);
        SetRow(&composed, i, row);
    }
    const Vector3 t = Times(first.Translation(), mLinear) + Translation();
    composed.mTranslation[0] = t.x;
    composed.mTranslation[1] = t.y;
    composed.mTranslation[2] = t.z;
    *result = composed;
}

void Transform3::Append(const Transform3& other) { other.Compose(this, *this); }

void Transform3::Prepend(const Transform3& other) { Compose(this, other); }

void Transform3::TransformPoint(Vector3* out, const Vector3& p) const { *out = Times(p, mLinear) + Translation(); }

// The translation is weighted by w, so a point with w = 0 moves like a vector, and w itself passes
// through unchanged.
void Transform3::TransformPoint4(Point4* out, const Point4& p) const
{
    const Vector3 moved = Times(Vector3(p.x, p.y, p.z), mLinear) + Translation() * p.w;
    *out = Point4(moved.x, moved.y, moved.z, p.w);
}

void Transform3::TransformVector(Vector3* out, const Vector3& v) const { *out = Times(v, mLinear); }

void Transform3::TransformLine(Line3* out, const Line3& line) const
{
    Vector3 origin;
    TransformPoint(&origin, line.mOrigin);
    *out = Line3(origin, UnitVector3(Times(line.mDirection, mLinear)));
}

// Unlike TransformLine this keeps the direction's raw length and validity flag, so parameter 1
// still gives the image of the segment's end.
void Transform3::TransformSegment(Line3* out, const Line3& line) const
{
    Vector3 origin;
    TransformPoint(&origin, line.mOrigin);
    const Vector3 direction = Times(line.mDirection, mLinear);
    *out = Line3(origin, UnitVector3::Raw(direction.x, direction.y, direction.z, line.mDirection.mValid));
}

// The origin moves by this transform but the direction by the other one's linear part, which lets
// a caller supply a separate matrix for directions that behave like normals.
void Transform3::TransformLineWith(Line3* out, const Line3& line, const Transform3& directionTransform) const
{
    Vector3 origin;
    TransformPoint(&origin, line.mOrigin);
    *out = Line3(origin, UnitVector3(Times(line.mDirection, directionTransform.mLinear)));
}

// normalTransform is expected to be the matrix for normals that belongs to this transform, as
// NormalMatrix yields it; the caller passes it in, so one inversion can serve many frames.
void Transform3::TransformFrame(PlaneFrame* out, const PlaneFrame& frame, const Transform3& normalTransform) const
{
    PlaneFrame moved;
    TransformPoint(&moved.mOrigin, frame.mOrigin);
    moved.mNormal = UnitVector3(Times(frame.mNormal, normalTransform.mLinear));
    moved.mU = Times(frame.mU, mLinear);
    moved.mV = Times(frame.mV, mLinear);
    // A shear or uneven scale can leave the moved axes no longer perpendicular, so v is made
    // perpendicular again; false lets it keep a length different from u's.
    moved.Complete(false);
    *out = moved;
}

void Transform3::TransformPlane(Plane3* out, const Plane3& plane) const
{
    Transform3 normal;
    bool ok = false;
    NormalMatrix(&normal, &ok);
    Vector3 origin;
    TransformPoint(&origin, plane.mOrigin);
    *out = Plane3(origin, UnitVector3(Times(plane.mNormal, normal.mLinear)));
}

// Gives the axis-aligned box around the eight moved corners, which after a rotation is usually
// larger than the moved box itself. An unbounded box yields a default Box3, as its corners can't
// be moved meaningfully.
void Transform3::TransformBox(Box3* out, const Box3& box) const
{
    if (box.IsUnbounded()) {
        *out = Box3();
        return;
    }
    Box3 result;
    // Bits 0, 1 and 2 of corner choose high or low for x, y and z: corner 5 is high x, low y, high
    // z. Corner 0 starts the result so that nothing but moved corners enters it.
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 p((corner & 1) ? box.mHigh.x : box.mLow.x, (corner & 2) ? box.mHigh.y : box.mLow.y,
                        (corner & 4) ? box.mHigh.z : box.mLow.z);
        Vector3 moved;
        TransformPoint(&moved, p);
        if (corner == 0)
            result = Box3(moved);
        else
            result.Extend(moved);
    }
    *out = result;
}

// The step is measured along the transform's own rows: after a scale by 2, a step of (1,0,0) adds
// 2 to the x translation.
void Transform3::TranslateLocal(double a, double b, double c)
{
    const Vector3 step = Times(Vector3(a, b, c), mLinear);
    mTranslation[0] += step.x;
    mTranslation[1] += step.y;
    mTranslation[2] += step.z;
}

// Scaling the rows equals scaling the input before the transform, so the translation stays as it
// is.
void Transform3::ScaleRows(double a, double b, double c)
{
    const double factors[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            mLinear[i][j] *= factors[i];
}

void Transform3::ScaleLinear(double s)
{
    for (auto& row : mLinear)
        for (double& value : row)
            value *= s;
}

// Same effect as prepending a rotation about x, touching just the two rows it mixes; the
// translation can't change because the rotation has none.
void Transform3::RotateX(double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Both rows are copied first, since the second SetRow still needs the old row 1.
    const Vector3 r1 = Row(*this, 1);
    const Vector3 r2 = Row(*this, 2);
    SetRow(this, 1, r1 * c + r2 * s);
    SetRow(this, 2, r2 * c - r1 * s);
}

// The signs are swapped against RotateX and RotateZ because the cyclic order runs from z to x: a
// quarter turn of the identity sends z to x and x to -z.
void Transform3::RotateY(double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const Vector3 r0 = Row(*this, 0);
    const Vector3 r2 = Row(*this, 2);
    SetRow(this, 0, r0 * c - r2 * s);
    SetRow(this, 2, r2 * c + r0 * s);
}

void Transform3::RotateZ(double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const Vector3 r0 = Row(*this, 0);
    const Vector3 r1 = Row(*this, 1);
    SetRow(this, 0, r0 * c + r1 * s);
    SetRow(this, 1, r1 * c - r0 * s);
}

// Builds c I + (1 - c) a a^T - s [a] for the row-vector convention. The axis must have unit
// length, or the matrix is no rotation. For the z axis the first row becomes (c, s, 0), in
// agreement with RotateZ.
void Transform3::RotateAboutAxis(double angle, const UnitVector3& axis)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    Transform3 rotation = Scale(c);
    rotation += OuterProduct(axis, axis) * (1.0 - c);
    rotation -= CrossMatrix(axis) * s;
    Prepend(rotation);
}

// The rotation is built on its own from the identity so that AboutPoint can give it the
// translation that holds the line in place before it is prepended. The line is read in local
// coordinates.
void Transform3::RotateAboutLine(double angle, const Line3& line)
{
    Transform3 rotation = Identity();
    rotation.RotateAboutAxis(angle, line.mDirection);
    Prepend(AboutPoint(rotation, line.mOrigin));
}

void Transform3::RotateBetween(const UnitVector3& from, const UnitVector3& to)
{
    UnitVector3 axis(Cross(from, to));
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
    // return NaN; hence the clamp.
    double angle = std::acos(Clamp(Dot(from, to), -1.0, 1.0));
    // Parallel vectors have no usable cross product. Below a right angle they point the same way
    // and nothing needs turning; otherwise they are opposite, and a half turn about any
    // perpendicular takes one to the other.
    if (!axis.mValid) {
        if (angle <= 1.5707963267948966)
            return;
        axis = UnitVector3(from.AnyPerpendicular());
        angle = 180.0 * 0.017453292519943295;
    }
    RotateAboutAxis(angle, axis);
}

// I - 2 n n^T flips the part along the unit normal and keeps the rest; for the normal (0,0,1) just
// the z row changes, to (0,0,-1). AboutPoint then keeps the plane's origin in place.
void Transform3::Reflect(const Plane3& plane)
{
    Transform3 mirror = Identity();
    mirror -= OuterProduct(plane.mNormal, plane.mNormal) * 2.0;
    Prepend(AboutPoint(mirror, plane.mOrigin));
}

// Clears the translation as well, so the result is purely linear; NormalMatrix depends on this.
void Transform3::Transpose()
{
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j)
            std::swap(mLinear[i][j], mLinear[j][i]);
        mTranslation[i] = 0.0;
    }
}

double Transform3::Determinant() const
{
    const auto& m = mLinear;
    return Determinant3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

double Transform3::DeterminantByExpansion() const
{
    // The 4x4 matrix with rows (M_i, 0) and (t, 1), expanded along its last column.
    double m[4][4];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i][j] = mLinear[i][j];
        m[i][3] = 0.0;
        m[3][i] = mTranslation[i];
    }
    m[3][3] = 1.0;
    double determinant = 0.0;
    for (int row = 0; row < 4; ++row) {
        // Of the last column only the bottom 1 is nonzero, so a single minor, the linear part with
        // sign +1, is evaluated and the value equals Determinant's.
        if (m[row][3] == 0.0)
            continue;
        double minor[9];
        int k = 0;
        for (int i = 0; i < 4; ++i)
            if (i != row)
                for (int j = 0; j < 3; ++j)
                    minor[k++] = m[i][j];
        const double sign = (row + 3) % 2 == 0 ? 1.0 : -1.0;
        determinant += sign * m[row][3] *
            Determinant3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6], minor[7], minor[8]);
    }
    return determinant;
}

// Gauss-Jordan elimination: the row operations that turn a into the identity turn b into the
// inverse. On failure the transform is left untouched, because members are written only after the
// last pivot has passed.
bool Transform3::Invert()
{
    double a[3][3];
    Transform3 b = Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = mLinear[i][j];
    for (int i = 0; i < 3; ++i) {
        // Taking the largest remaining entry of the column as pivot limits rounding error and gets
        // past a zero on the diagonal of an invertible matrix.
        int pivot = i;
        for (int r = i + 1; r < 3; ++r)
            if (std::fabs(a[r][i]) > std::fabs(a[pivot][i]))
                pivot = r;
        if (pivot != i) {
            std::swap(a[pivot], a[i]);
            std::swap(b.mLinear[pivot], b.mLinear[i]);
        }
        if (std::fabs(a[i][i]) < smLengthTolerance)
            return false;
        // Saved because the loop turns a[i][i] into 1 at j = i, after which the remaining entries
        // would be divided by the wrong value; factor below is saved for the same reason.
        const double pivotValue = a[i][i];
        for (int j = 0; j < 3; ++j) {
            a[i][j] /= pivotValue;
            b.mLinear[i][j] /= pivotValue;
        }
        for (int r = 0; r < 3; ++r) {
            if (r == i)
                continue;
            const double factor = a[r][i];
            for (int j = 0; j < 3; ++j) {
                a[r][j] -= a[i][j] * factor;
                b.mLinear[r][j] -= b.mLinear[i][j] * factor;
            }
        }
    }
    // Solving q = p M + t for p gives p = q M^-1 - t M^-1, hence the negated product with the
    // inverse.
    const Vector3 t = -Times(Translation(), b.mLinear);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            mLinear[i][j] = b.mLinear[i][j];
    mTranslation[0] = t.x;
    mTranslation[1] = t.y;
    mTranslation[2] = t.z;
    return true;
}

// Invert's result is not passed on: a transform it rejects comes back as an unchanged copy.
// Callers that must tell the cases apart should call Invert.
Transform3 Transform3::Inverse() const
{
    Transform3 copy = *this;
    copy.Invert();
    return copy;
}

// Tests the determinant where Invert tests each pivot, so the two can disagree: a uniform scale of
// 0.001 has pivots of 0.001 but a determinant of 1e-9. On failure nothing is changed.
bool Transform3::InvertByCofactors()
{
    const double d = Determinant();
    if (std::fabs(d) < smLengthTolerance)
        return false;
    const auto& m = mLinear;
    double inverse[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The cofactor of m[j][i], divided by the determinant.
            const int r0 = (j + 1) % 3;
            const int r1 = (j + 2) % 3;
            const int c0 = (i + 1) % 3;
            const int c1 = (i + 2) % 3;
            // The cyclic indices already carry the cofactor's sign, so no alternating factor is
            // needed: i = 0, j = 1 gives m[2][1] m[0][2] - m[2][2] m[0][1].
            inverse[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / d;
        }
    }
    const Vector3 t = -Times(Translation(), inverse);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            mLinear[i][j] = inverse[i][j];
    mTranslation[0] = t.x;
    mTranslation[1] = t.y;
    mTranslation[2] = t.z;
    return true;
}

// Uses the same test as InvertByCofactors, so false does not imply that Invert would fail.
bool Transform3::IsInvertible() const { return std::fabs(Determinant()) >= smLengthTolerance; }

// The transposed inverse keeps normals perpendicular to transformed surfaces under uneven scaling.
// When the inversion fails, ok is false and out holds this transform unchanged, translation
// included.
void Transform3::NormalMatrix(Transform3* out, bool* ok) const
{
    Transform3 copy = *this;
    *ok = copy.Invert();
    if (*ok)
        copy.Transpose();
    *out = copy;
}

// For a mirroring transform the plain normal matrix gives the opposite of the cross product of the
// moved axes. Mirroring z sends the normal of x and y to -z although x x y is still +z; the
// negation restores +z.
void Transform3::NormalMatrixKeepingHandedness(Transform3* out, bool* ok) const
{
    const bool mirrors = Determinant() < 0;
    NormalMatrix(out, ok);
    if (mirrors)
        out->Prepend(Scale(-1.0));
}

void Transform3::Axes(Vector3* translation, Vector3* x, Vector3* y, Vector3* z) const
{
    *translation = Translation();
    *x = Row(*this, 0);
    *y = Row(*this, 1);
    *z = Row(*this, 2);
}

void Transform3::SetAxes(const Vector3& translation, const Vector3& x, const Vector3& y, const Vector3& z)
{
    mTranslation[0] = translation.x;
    mTranslation[1] = translation.y;
    mTranslation[2] = translation.z;
    SetRow(this, 0, x);
    SetRow(this, 1, y);
    SetRow(this, 2, z);
}

// Adds entry by entry, translations included. This is a matrix sum for building up formulas, not a
// composition of maps.
Transform3& Transform3::operator+=(const Transform3& other)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            mLinear[i][j] += other.mLinear[i][j];
        mTranslation[i] += other.mTranslation[i];
    }
    return *this;
}

Transform3& Transform3::operator-=(const Transform3& other) { return *this += other * -1.0; }

// Scales the translation too, unlike ScaleLinear.
Transform3& Transform3::operator*=(double s)
{
    ScaleLinear(s);
    for (double& value : mTranslation)
        value *= s;
    return *this;
}

Transform3 Transform3::operator+(const Transform3& other) const { return Transform3(*this) += other; }

Transform3 Transform3::operator-(const Transform3& other) const { return Transform3(*this) -= other; }

Transform3 Transform3::operator*(double s) const { return Transform3(*this) *= s; }

// Exact comparison, so rounding differences count and a transform holding a NaN is unequal even to
// itself.
bool Transform3::operator==(const Transform3& other) const
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            if (mLinear[i][j] != other.mLinear[i][j])
                return false;
        if (mTranslation[i] != other.mTranslation[i])
            return false;
    }
    return true;
}

bool Transform3::EqualWithin(const Transform3& other, double tolerance) const
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            if (!vqLinear::EqualWithin(mLinear[i][j], other.mLinear[i][j], tolerance))
                return false;
        if (!vqLinear::EqualWithin(mTranslation[i], other.mTranslation[i], tolerance))
            return false;
    }
    return true;
}

} // namespace vqLinear
} // namespace zelsdk_2012_0
