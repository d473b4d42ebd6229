/*
 * Supplies the arithmetic on small plane, space and homogeneous values, and the decisions a planar
 * triangulation rests on: side of an edge, place in a triangle, in-circle and edge flip.
 * Operations shared by the five point types are written once as templates over Plus and Times, and
 * the public overloads only choose the types. Directions travel as UnitVector3, whose mValid flag
 * tells angles, rotation and interpolation that a vector was too short to have one. The length
 * tests read the shared tolerances, which already hold their values at load, so no call has to
 * come first.
 */
#include "geometry/conversion/triangulation/vqlinear.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zelsdk_2012_0 {
namespace vqLinear {

namespace {

constexpr double kAngleTolerance = 1.7453292519943297e-7; // 1e-5 degrees in radians

// Series for the tiny tolerance angle, evaluated by the compiler so that the tolerances are
// set before any code of the library runs; the terms left out lie far below the last bit.
constexpr double SeriesSin(double a) { return a - a * a * a / 6.0 + a * a * a * a * a / 120.0; }
// The square term still counts: for the tolerance angle it takes about 1.52e-14 off 1, while
// doubles just below 1 lie 1.1e-16 apart. The fourth power, about 4e-29, is already lost in
// rounding.
constexpr double SeriesCos(double a) { return 1.0 - a * a / 2.0 + a * a * a * a / 24.0; }

constexpr double kSin = SeriesSin(kAngleTolerance);
constexpr double kCos = SeriesCos(kAngleTolerance);

// The squared tolerance is written out separately as 1e-24, both at its definition and in
// ResetTolerances, so a change here has to be made there too.
constexpr double kLengthTolerance = 1e-12;

template <typename T>
void Restore(T& value, T constant)
{
    // A NaN equals nothing, so it is replaced as well.
    if (!(value == constant))
        value = constant;
}

// Componentwise steps of the five point families; their midpoints, combinations, weighted
// sums and means are written once over these.
Point2 Plus(const Point2& a, const Point2& b) { return {a.x + b.x, a.y + b.y}; }
Point2f Plus(const Point2f& a, const Point2f& b) { return {a.x + b.x, a.y + b.y}; }
Vector3 Plus(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3f Plus(const Vector3f& a, const Vector3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point4 Plus(const Point4& a, const Point4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
Point2 Times(const Point2& p, double s) { return {p.x * s, p.y * s}; }
Point2f Times(const Point2f& p, float s) { return {p.x * s, p.y * s}; }
Vector3 Times(const Vector3& p, double s) { return {p.x * s, p.y * s, p.z * s}; }
Vector3f Times(const Vector3f& p, float s) { return {p.x * s, p.y * s, p.z * s}; }
Point4 Times(const Point4& p, double s) { return {p.x * s, p.y * s, p.z * s, p.w * s}; }

// A further point type needs its Plus and Times above these templates: ordinary lookup sees only
// what is declared before them, and lookup by argument type does not search the unnamed namespace.
// S is the type of the fields, so the float types are computed in float.
template <typename P, typename S>
P MidpointOf(const P& a, const P& b)
{
    return Times(Plus(a, b), S(0.5));
}

// The factors need not add up to 1, so this serves for offsets as well as for blends.
template <typename P, typename S>
P CombineOf(S a, const P& p, S b, const P& q)
{
    return Plus(Times(p, a), Times(q, b));
}

// The terms are added in index order.
template <typename P, typename S>
P WeightedSumOf(int count, const S* weights, const P* points)
{
    // Starting from the first term avoids the need for a zero value of P, but count must be at
    // least 1. The weights are used as given, not normalised: 0.25 and 0.75 on (0,0) and (4,8)
    // give (3,6).
    P sum = Times(points[0], weights[0]);
    for (int i = 1; i < count; ++i)
        sum = Plus(sum, Times(points[i], weights[i]));
    return sum;
}

template <typename P, typename S>
P MeanOf(int count, const P* points)
{
    // count must be at least 1, since the first point is read before the loop and the sum is
    // scaled by 1/count.
    P sum = points[0];
    for (int i = 1; i < count; ++i)
        sum = Plus(sum, points[i]);
    return Times(sum, S(1) / static_cast<S>(count));
}

} // namespace

double smLengthTolerance = kLengthTolerance;
// Kept beside the plain length so that a squared length can be tested without a square root, as
// UnitVector3::Normalize does.
double smLengthToleranceSquared = 1e-24;
float smFloatLengthTolerance = 1e-6f;
float smFloatLengthToleranceSquared = 1e-12f;
double smCoarseTolerance = 1e-5;
double smAngleToleranceSin = kSin;
double smAngleToleranceSinSquared = kSin * kSin;
double smAngleToleranceCos = kCos;
double smAngleToleranceCosSquared = kCos * kCos;

void ResetTolerances()
{
    // Only values that differ are written: callers that merely read the tolerances on other
    // threads then meet no write at all.
    static std::once_flag once;
    // The body runs once per process, and threads that arrive meanwhile wait for it to finish.
    // Later calls write nothing, so a tolerance changed after the first call keeps its new value.
    std::call_once(once, [] {
        Restore(smLengthTolerance, kLengthTolerance);
        Restore(smLengthToleranceSquared, 1e-24);
        Restore(smFloatLengthTolerance, 1e-6f);
        Restore(smFloatLengthToleranceSquared, 1e-12f);
        Restore(smCoarseTolerance, 1e-5);
        Restore(smAngleToleranceSin, kSin);
        Restore(smAngleToleranceSinSquared, kSin * kSin);
        Restore(smAngleToleranceCos, kCos);
        Restore(smAngleToleranceCosSquared, kCos * kCos);
    });
}

// With a NaN the comparison fails and the second argument is returned: Larger(NaN, 3) is 3,
// Larger(3, NaN) is NaN. Smaller and the longer forms built on the two behave accordingly, so
// argument order matters there.
double Larger(double a, double b) { return a > b ? a : b; }
double Smaller(double a, double b) { return a < b ? a : b; }
double Largest(double a, double b, double c) { return Larger(Larger(a, b), c); }
double Largest(double a, double b, double c, double d) { return Larger(Largest(a, b, c), d); }
double Smallest(double a, double b, double c) { return Smaller(Smaller(a, b), c); }
double Smallest(double a, double b, double c, double d) { return Smaller(Smallest(a, b, c), d); }

// low must not exceed high. A NaN fails both tests and passes through unchanged.
double Clamp(double value, double low, double high)
{
    if (value < low)
        return low;
    return value > high ? high : value;
}

// The comparison is strict, so with a tolerance of 0 even identical values do not count as equal.
bool EqualWithin(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }
double DegreesToRadians(double degrees) { return degrees * 0.017453292519943295; }
double RadiansToDegrees(double radians) { return radians * 57.29577951308232; }

// ---- Point2

void Point2::Set(double px, double py)
{
    x = px;
    y = py;
}

Point2& Point2::operator+=(const Point2& v)
{
    x += v.x;
    y += v.y;
    return *this;
}

Point2& Point2::operator*=(double s)
{
    x *= s;
    y *= s;
    return *this;
}

// Multiplies by the reciprocal, which can differ from a true division in the last bit. Dividing by
// zero gives infinities, or NaN for a zero component.
Point2& Point2::operator/=(double s) { return *this *= 1.0 / s; }

Point2 Point2::Plus(const Point2& v) const { return {x + v.x, y + v.y}; }

Vector3 Point2::ToVector3() const { return {x, y, 0.0}; }

// Both directions of an edge are evaluated with the same low and high ends, so the two triangles
// sharing it see the same rounding; only the meaning of the sign is swapped. For (0,0) to (1,0)
// and the point (0,1), d is 1 and the answer 1; from (1,0) to (0,0) d is again 1 and the answer 2.
// An edge with equal ends gives 0.
int Point2::SideOf(const Point2& a, const Point2& b) const
{
    const bool forward = a < b;
    const Point2& low = forward ? a : b;
    const Point2& high = forward ? b : a;
    const double d = (low.y - high.y) * (x - high.x) - (y - high.y) * (low.x - high.x);
    if (d > 0)
        return forward ? 1 : 2;
    if (d < 0)
        return forward ? 2 : 1;
    return 0;
}

// Tests the edges in order and stops at the first one that has the point on its outer side, so a
// point beyond two edges reports the earlier. For corners (0,0), (4,0), (0,4) counterclockwise,
// the point (3,3) passes the first edge and fails the second, giving 3.
int Point2::LocateInTriangle(const Point2 corners[3], bool counterClockwise) const
{
    const int outside = counterClockwise ? 2 : 1;
    int sides[3];
    for (int i = 0; i < 3; ++i) {
        sides[i] = SideOf(corners[i], corners[(i + 1) % 3]);
        if (sides[i] == outside)
            return i + 2;
    }
    // Only a triangle without area can have the point on all three lines. One or two zeros mean an
    // edge or a corner, which count as inside.
    if (sides[0] == 0 && sides[1] == 0 && sides[2] == 0)
        return -1;
    return 1;
}

bool Point2::EqualWithin(const Point2& other, double tolerance) const
{
    // Each axis is tested alone, so the region is a square and not a disc: an offset of (0.9, 0.9)
    // passes a tolerance of 1 though the distance is 1.27.
    return std::fabs(x - other.x) < tolerance && std::fabs(y - other.y) < tolerance;
}

double Point2::DistanceTo(const Point2& other) const { return std::sqrt(SquaredDistanceTo(other)); }

double Point2::SquaredDistanceTo(const Point2& other) const
{
    const double dx = x - other.x;
    const double dy = y - other.y;
    return dx * dx + dy * dy;
}

bool Point2::Normalize()
{
    // A vector that is too short keeps its components here, whereas UnitVector3::Normalize sets
    // them to zero.
    const double length = Length(*this);
    if (length < smLengthTolerance)
        return false;
    *this *= 1.0 / length;
    return true;
}

// y decides when x is equal. SideOf depends on this order to pick the same reference end for an
// edge and its reverse.
bool operator<(const Point2& a, const Point2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }
Point2 operator-(const Point2& a, const Point2& b) { return {a.x - b.x, a.y - b.y}; }
Point2 operator*(const Point2& p, double s) { return {p.x * s, p.y * s}; }
Point2 operator*(double s, const Point2& p) { return p * s; }
Point2 operator/(const Point2& p, double s) { return p * (1.0 / s); }
double Dot(const Point2& a, const Point2& b) { return a.x * b.x + a.y * b.y; }
double Length(const Point2& v) { return std::sqrt(SquaredLength(v)); }
double SquaredLength(const Point2& v) { return Dot(v, v); }
double Distance(const Point2& a, const Point2& b) { return a.DistanceTo(b); }
double SquaredDistance(const Point2& a, const Point2& b) { return a.SquaredDistanceTo(b); }

bool EqualWithin(const Point2& a, const Point2& b, double tolerance) { return a.EqualWithin(b, tolerance); }

// Tells where the foot of a on the line of b lies, as a fraction of b: a = (3,4) and b = (6,0)
// give 18/36 = 0.5. The result is not limited to 0..1.
double ParameterAlong(const Point2& a, const Point2& b)
{
    const double squared = SquaredLength(b);
    return std::sqrt(squared) < smLengthTolerance ? 0.0 : Dot(a, b) / squared;
}

double InCircleDeterminant(const Point2& a, const Point2& b, const Point2& c, const Point2& p)
{
    // Working relative to p keeps the products small when the points lie close together but far
    // from the origin. For (1,0), (0,1), (-1,0) and p at the origin the sum is 1 + 0 + 1 = 2, so p
    // is inside. Clockwise corners flip the sign.
    const Point2 ap = a - p;
    const Point2 bp = b - p;
    const Point2 cp = c - p;
    const auto cross = [](const Point2& u, const Point2& v) { return u.x * v.y - u.y * v.x; };
    return SquaredLength(ap) * cross(bp, cp) + SquaredLength(bp) * cross(cp, ap) + SquaredLength(cp) * cross(ap, bp);
}

// The determinant grows with the fourth power of the size, so points scaled by 10 give a value
// 10000 times as large, and the tolerance has to suit the scale of the data.
int InCircle(const Point2& a, const Point2& b, const Point2& c, const Point2& p, double tolerance)
{
    const double d = InCircleDeterminant(a, b, c, p);
    if (std::fabs(d) < tolerance)
        return 12;
    // Values near zero are gone by now, so being below the tolerance means clearly negative. With
    // a tolerance of 0 the code 12 never occurs and a point exactly on the circle yields 1.
    return d < tolerance ? 11 : 1;
}

bool SwapTest(const Point2& a, const Point2& b, const Point2& apex1, const Point2& apex2)
{
    // These have the signs of the cosines of the angles at the two apexes. If neither angle
    // exceeds 90 degrees the sum cannot exceed 180, and if both do it must, so sines are needed
    // only for mixed signs.
    const double cos3 = Dot(b - apex1, a - apex1);
    const double cos4 = Dot(b - apex2, a - apex2);
    if (cos3 >= 0 && cos4 >= 0)
        return false;
    if (cos3 < 0 && cos4 < 0)
        return true;
    const double sin3 = (a.x - apex1.x) * (b.y - apex1.y) - (a.y - apex1.y) * (b.x - apex1.x);
    const double sin4 = (a.y - apex2.y) * (b.x - apex2.x) - (b.y - apex2.y) * (a.x - apex2.x);
    // The expression has the sign of the sine of the angle sum, which is negative beyond 180
    // degrees. For a = (0,0), b = (4,0) and apexes (2,1) and (2,-3) it is 12 * -3 + 4 * 5 = -16,
    // so the edge flips. Four points on one circle give 0 and no flip, which keeps a tie from
    // flipping back and forth.
    return !(sin4 * cos3 + sin3 * cos4 >= 0);
}

// ---- Point2f

Point2f& Point2f::operator*=(float s)
{
    x *= s;
    y *= s;
    return *this;
}

Point2f operator-(const Point2f& a, const Point2f& b) { return {a.x - b.x, a.y - b.y}; }
Point2f operator*(const Point2f& p, float s) { return {p.x * s, p.y * s}; }
Point2f operator*(float s, const Point2f& p) { return p * s; }
float Distance(const Point2f& a, const Point2f& b) { return std::sqrt(SquaredDistance(a, b)); }

float SquaredDistance(const Point2f& a, const Point2f& b)
{
    const Point2f d = a - b;
    return d.x * d.x + d.y * d.y;
}

// ---- Vector3f

Vector3f& Vector3f::operator*=(float s)
{
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

Vector3f operator*(const Vector3f& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vector3f operator*(float s, const Vector3f& v) { return v * s; }
float Distance(const Vector3f& a, const Vector3f& b) { return std::sqrt(SquaredDistance(a, b)); }

float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// ---- Vector3

Vector3 Vector3::FromFloat(const Vector3f& v) { return {v.x, v.y, v.z}; }

void Vector3::Set(double px, double py, double pz)
{
    x = px;
    y = py;
    z = pz;
}

Vector3& Vector3::operator+=(const Vector3& v)
{
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

Vector3& Vector3::operator-=(const Vector3& v)
{
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}

Vector3& Vector3::operator*=(double s)
{
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

void Vector3::Negate()
{
    x = -x;
    y = -y;
    z = -z;
}

bool Vector3::NormalizeThroughUnit()
{
    // The constructor does the normalising, so the cut-off is the one on the squared length.
    const UnitVector3 unit(*this);
    *this = unit;
    return unit.mValid;
}

Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 operator-(const Vector3& v) { return {-v.x, -v.y, -v.z}; }
Vector3 operator*(const Vector3& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
Vector3 operator*(double s, const Vector3& v) { return v * s; }
Vector3 operator/(const Vector3& v, double s) { return v * (1.0 / s); }
double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(const Vector3& v) { return std::sqrt(SquaredLength(v)); }
double SquaredLength(const Vector3& v) { return Dot(v, v); }
double Distance(const Vector3& a, const Vector3& b) { return Length(a - b); }
double SquaredDistance(const Vector3& a, const Vector3& b) { return SquaredLength(a - b); }

bool EqualWithin(const Vector3& a, const Vector3& b, double tolerance)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

double ParameterAlong(const Vector3& a, const Vector3& b)
{
    const double squared = SquaredLength(b);
    return std::sqrt(squared) < smLengthTolerance ? 0.0 : Dot(a, b) / squared;
}

// ---- Point4

Vector3 Point4::Dehomogenize() const
{
    // w must not be zero. (2,4,6,2) gives (1,2,3).
    const double inverse = 1.0 / w;
    return {x * inverse, y * inverse, z * inverse};
}

// ---- Point families

Point2 Midpoint(const Point2& a, const Point2& b) { return MidpointOf<Point2, double>(a, b); }
// S occurs in no parameter and cannot be deduced, so both template arguments are spelled out; the
// same holds for Mean below.
Point2f Midpoint(const Point2f& a, const Point2f& b) { return MidpointOf<Point2f, float>(a, b); }
Vector3 Midpoint(const Vector3& a, const Vector3& b) { return MidpointOf<Vector3, double>(a, b); }
Vector3f Midpoint(const Vector3f& a, const Vector3f& b) { return MidpointOf<Vector3f, float>(a, b); }
Point4 Midpoint(const Point4& a, const Point4& b) { return MidpointOf<Point4, double>(a, b); }

Point2 Combine(double a, const Point2& p, double b, const Point2& q) { return CombineOf(a, p, b, q); }
Point2f Combine(float a, const Point2f& p, float b, const Point2f& q) { return CombineOf(a, p, b, q); }
Vector3 Combine(double a, const Vector3& p, double b, const Vector3& q) { return CombineOf(a, p, b, q); }
Vector3f Combine(float a, const Vector3f& p, float b, const Vector3f& q) { return CombineOf(a, p, b, q); }
Point4 Combine(double a, const Point4& p, double b, const Point4& q) { return CombineOf(a, p, b, q); }

Point2 WeightedSum(int count, const double* weights, const Point2* points)
{
    return WeightedSumOf(count, weights, points);
}
Point2f WeightedSum(int count, const float* weights, const Point2f* points)
{
    return WeightedSumOf(count, weights, points);
}
Vector3 WeightedSum(int count, const double* weights, const Vector3* points)
{
    return WeightedSumOf(count, weights, points);
}
Vector3f WeightedSum(int count, const float* weights, const Vector3f* points)
{
    return WeightedSumOf(count, weights, points);
}
Point4 WeightedSum(int count, const double* weights, const Point4* points)
{
    return WeightedSumOf(count, weights, points);
}

Point2 Mean(int count, const Point2* points) { return MeanOf<Point2, double>(count, points); }
Point2f Mean(int count, const Point2f* points) { return MeanOf<Point2f, float>(count, points); }
Vector3 Mean(int count, const Vector3* points) { return MeanOf<Vector3, double>(count, points); }
Vector3f Mean(int count, const Vector3f* points) { return MeanOf<Vector3f, float>(count, points); }
Point4 Mean(int count, const Point4* points) { return MeanOf<Point4, double>(count, points); }

// ---- UnitVector3

const UnitVector3 UnitVector3::smX(1.0, 0.0, 0.0, true);
// The constructor with a flag is constexpr, so the axes are set at load and can be used by
// initialisers in other files.
const UnitVector3 UnitVector3::smY(0.0, 1.0, 0.0, true);
const UnitVector3 UnitVector3::smZ(0.0, 0.0, 1.0, true);

// Normalises, unlike Raw and the constructor with a flag: (2,0,0) becomes (1,0,0) here but would
// stay (2,0,0) there.
UnitVector3::UnitVector3(double px, double py, double pz) : x(px), y(py), z(pz) { Normalize(); }

UnitVector3::UnitVector3(const Vector3& v) : x(v.x), y(v.y), z(v.z) { Normalize(); }

bool UnitVector3::Normalize()
{
    const double squared = x * x + y * y + z * z;
    // Written so that a NaN also ends in the invalid branch. For (3,0,4) the square is 25 and the
    // result (0.6, 0, 0.8).
    if (squared > smLengthToleranceSquared) {
        const double inverse = 1.0 / std::sqrt(squared);
        x *= inverse;
        y *= inverse;
        z *= inverse;
        mValid = true;
    } else {
        x = y = z = 0.0;
        mValid = false;
    }
    return mValid;
}

// Raw keeps the length and the flag as they are, without a second rounding from normalising.
UnitVector3 UnitVector3::operator-() const { return Raw(-x, -y, -z, mValid); }

// Rounding can push the product of two unit vectors just past 1, where acos would return NaN;
// Clamp prevents that. An invalid vector has product 0 and so gives pi/2, the value the checked
// form also reports.
double UnitVector3::Angle(const UnitVector3& other) const { return std::acos(Clamp(Dot(*this, other), -1.0, 1.0)); }

bool UnitVector3::Angle(const UnitVector3& other, double* angle) const
{
    if (!mValid || !other.mValid) {
        *angle = 1.5707963267948966;
        return false;
    }
    *angle = Angle(other);
    return true;
}

double UnitVector3::PolarAngle(const UnitVector3& xAxis, const UnitVector3& yAxis, bool positive) const
{
    if (!mValid)
        return 0.0;
    // Only the part in the plane of the axes counts, and its length cancels out in atan2. The
    // direction -y against smX and smY gives -pi/2, or 3pi/2 when positive is set.
    double angle = std::atan2(Dot(*this, yAxis), Dot(*this, xAxis));
    if (positive && angle < 0)
        angle += 6.283185307179586;
    return angle;
}

// The tolerance is a cosine, so a value nearer 1 is stricter: smAngleToleranceCos accepts
// deviations up to 1e-5 degrees. Opposite directions count as parallel.
bool UnitVector3::IsParallel(const UnitVector3& other, double tolerance) const
{
    return mValid && other.mValid && std::fabs(Dot(*this, other)) >= tolerance;
}

// Here the tolerance is the sine of the allowed deviation from a right angle, so a smaller value
// is stricter.
bool UnitVector3::IsPerpendicular(const UnitVector3& other, double tolerance) const
{
    return mValid && other.mValid && std::fabs(Dot(*this, other)) <= tolerance;
}

Vector3 UnitVector3::AnyPerpendicular() const
{
    // The helper (z,x,y) is parallel to (x,y,z) only when all three are equal, and the product
    // would then vanish. Turning the sign of z whenever all signs agree rules this out: a multiple
    // of (1,1,1) uses (-1,1,1) and gets a multiple of (0,2,-2).
    const double zz = (x * y > 0 && z * y > 0) ? -z : z;
    return Cross(Vector3(zz, x, y), *this);
}

// Turns from towards to about their common perpendicular by a fraction of the angle between them;
// halfway from smX to smY is (0.707, 0.707, 0). Fractions outside 0..1 carry on past the ends. If
// either input is invalid, from is returned.
UnitVector3 UnitVector3::Interpolate(const UnitVector3& from, const UnitVector3& to, double fraction)
{
    if (!from.mValid || !to.mValid)
        return from;
    const double angle = std::acos(Clamp(Dot(from, to), -1.0, 1.0));
    UnitVector3 axis(Cross(from, to));
    if (!axis.mValid) {
        // No usable axis means the directions are the same or opposite. The same needs no turn;
        // opposite ones have no single shortest path, so one perpendicular is chosen. From smX to
        // its negative the halfway direction is -y.
        if (!(angle > 1.5707963267948966))
            return from;
        axis = UnitVector3(from.AnyPerpendicular());
    }
    return UnitVector3(RotateAboutAxis(from, axis, angle * fraction));
}

Vector3 RotateAboutAxis(const Vector3& vector, const UnitVector3& axis, double angle)
{
    if (!axis.mValid)
        return vector;
    // The part along the axis stays put. The rest turns in its own plane, where the cross product
    // with the axis is that rest turned by 90 degrees at equal length.
    const Vector3 along = ProjectOnDirection(vector, axis);
    const Vector3 across = vector - along;
    return along + across * std::cos(angle) + Cross(axis, across) * std::sin(angle);
}

Vector3 InterpolateVector(const Vector3& a, const Vector3& b, double fraction)
{
    // Direction and length are blended separately: (2,0,0) and (0,4,0) at 0.5 give length 3 on the
    // diagonal, not the shorter chord midpoint. A zero a has no direction, and the result is then
    // zero at any fraction.
    const Vector3 direction = UnitVector3::Interpolate(UnitVector3(a), UnitVector3(b), fraction);
    return direction * ((1.0 - fraction) * Length(a) + fraction * Length(b));
}

// u is not normalised again, so a Raw vector of another length would scale the result by the
// square of that length.
Vector3 ProjectOnDirection(const Vector3& v, const UnitVector3& u) { return Vector3(u) * Dot(v, u); }

// Being defined outside the class, the destructor gives compilers that follow the key function
// rule one place to emit the virtual table.
evalFunction::~evalFunction() = default;

} // namespace vqLinear
} // namespace zelsdk_2012_0
