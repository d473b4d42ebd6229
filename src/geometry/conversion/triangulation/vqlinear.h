#ifndef ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQLINEAR_H
#define ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQLINEAR_H

namespace zelsdk_2012_0 {

/// The small value types and routines of the planar triangulation library. Types are plain
/// values; constructors without arguments leave the fields unset unless said otherwise.
namespace vqLinear {

// Tolerances of the whole library, shared by every thread. They hold their values from
// load on; ResetTolerances writes the same values again.
extern double smLengthTolerance; // 1e-12
extern double smLengthToleranceSquared; // 1e-24
extern float smFloatLengthTolerance; // 1e-6
extern float smFloatLengthToleranceSquared; // 1e-12
extern double smCoarseTolerance; // 1e-5
extern double smAngleToleranceSin; // sin of 1e-5 degrees
extern double smAngleToleranceSinSquared;
extern double smAngleToleranceCos; // cos of 1e-5 degrees
extern double smAngleToleranceCosSquared;
void ResetTolerances();

double Larger(double a, double b);
double Smaller(double a, double b);
double Largest(double a, double b, double c);
double Largest(double a, double b, double c, double d);
double Smallest(double a, double b, double c);
double Smallest(double a, double b, double c, double d);
double Clamp(double value, double low, double high);
bool EqualWithin(double a, double b, double tolerance);
double DegreesToRadians(double degrees);
double RadiansToDegrees(double radians);

struct Vector3;

/// A point or a vector of the plane. Points are ordered lexicographically, x first; that order
/// also fixes the direction in which SideOf evaluates an edge.
struct Point2
{
    Point2() = default;
    constexpr Point2(double px, double py) : x(px), y(py) {}

    void Set(double px, double py);
    double& operator[](int i) { return i == 0 ? x : y; }
    double operator[](int i) const { return i == 0 ? x : y; }
    Point2& operator+=(const Point2& v);
    Point2& operator*=(double s);
    Point2& operator/=(double s);
    bool operator==(const Point2& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Point2& other) const { return !(*this == other); }
    Point2 Plus(const Point2& v) const;
    Vector3 ToVector3() const;

    /// 1 when this point is left of the directed edge a->b, 2 right, 0 on its line. Exact:
    /// reversing the edge swaps 1 and 2 whatever the rounding.
    int SideOf(const Point2& a, const Point2& b) const;
    /// 1 inside or on the border of the triangle, 2/3/4 outside its first/second/third edge,
    /// -1 when the three corners and this point share one line.
    int LocateInTriangle(const Point2 corners[3], bool counterClockwise) const;
    bool EqualWithin(const Point2& other, double tolerance) const;
    double DistanceTo(const Point2& other) const;
    double SquaredDistanceTo(const Point2& other) const;
    /// False, and unchanged, when shorter than 1e-12.
    bool Normalize();
    Point2 Perpendicular() const { return {-y, x}; }

    double x, y;
};

bool operator<(const Point2& a, const Point2& b);
Point2 operator-(const Point2& a, const Point2& b);
Point2 operator*(const Point2& p, double s);
Point2 operator*(double s, const Point2& p);
Point2 operator/(const Point2& p, double s);
double Dot(const Point2& a, const Point2& b);
double Length(const Point2& v);
double SquaredLength(const Point2& v);
double Distance(const Point2& a, const Point2& b);
double SquaredDistance(const Point2& a, const Point2& b);
Point2 Midpoint(const Point2& a, const Point2& b);
Point2 Combine(double a, const Point2& p, double b, const Point2& q);
Point2 WeightedSum(int count, const double* weights, const Point2* points);
Point2 Mean(int count, const Point2* points);
bool EqualWithin(const Point2& a, const Point2& b, double tolerance);
/// (a.b)/|b|^2, 0 when b is shorter than 1e-12.
double ParameterAlong(const Point2& a, const Point2& b);

/// The in-circle determinant: positive when p lies inside the circle through a, b, c taken
/// counterclockwise, negative outside, zero on it.
double InCircleDeterminant(const Point2& a, const Point2& b, const Point2& c, const Point2& p);
/// 12 on the circle (|D| below tolerance), 11 outside, 1 inside.
int InCircle(const Point2& a, const Point2& b, const Point2& c, const Point2& p, double tolerance);
/// True when the edge a-b between two triangles with apexes apex1 (its own face) and apex2
/// should be flipped: the opposite angles sum to more than 180 degrees.
bool SwapTest(const Point2& a, const Point2& b, const Point2& apex1, const Point2& apex2);

struct Point2f
{
    Point2f() = default;
    constexpr Point2f(float px, float py) : x(px), y(py) {}
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }
    Point2f& operator*=(float s);

    float x, y;
};

Point2f operator-(const Point2f& a, const Point2f& b);
Point2f operator*(const Point2f& p, float s);
Point2f operator*(float s, const Point2f& p);
float Distance(const Point2f& a, const Point2f& b);
float SquaredDistance(const Point2f& a, const Point2f& b);
Point2f Midpoint(const Point2f& a, const Point2f& b);
Point2f Combine(float a, const Point2f& p, float b, const Point2f& q);
Point2f WeightedSum(int count, const float* weights, const Point2f* points);
Point2f Mean(int count, const Point2f* points);

struct Vector3f
{
    Vector3f() = default;
    constexpr Vector3f(float px, float py, float pz) : x(px), y(py), z(pz) {}
    Vector3f& operator*=(float s);

    float x, y, z;
};

Vector3f operator*(const Vector3f& v, float s);
Vector3f operator*(float s, const Vector3f& v);
float Distance(const Vector3f& a, const Vector3f& b);
float SquaredDistance(const Vector3f& a, const Vector3f& b);
Vector3f Midpoint(const Vector3f& a, const Vector3f& b);
Vector3f Combine(float a, const Vector3f& p, float b, const Vector3f& q);
Vector3f WeightedSum(int count, const float* weights, const Vector3f* points);
Vector3f Mean(int count, const Vector3f* points);
Vector3f Cross(const Vector3f& a, const Vector3f& b);

/// A point or a vector of space.
struct Vector3
{
    Vector3() = default;
    constexpr Vector3(double px, double py, double pz) : x(px), y(py), z(pz) {}

    static Vector3 FromPoint2(const Point2& p) { return {p.x, p.y, 0.0}; }
    static Vector3 FromFloat(const Vector3f& v);
    void Set(double px, double py, double pz);
    Vector3& operator+=(const Vector3& v);
    Vector3& operator-=(const Vector3& v);
    Vector3& operator*=(double s);
    void Negate();
    bool operator==(const Vector3& other) const { return x == other.x && y == other.y && z == other.z; }
    bool operator!=(const Vector3& other) const { return !(*this == other); }
    /// Normalises in place through a unit vector: all zero, and false, when too short.
    bool NormalizeThroughUnit();

    double x, y, z;
};

Vector3 operator+(const Vector3& a, const Vector3& b);
Vector3 operator-(const Vector3& a, const Vector3& b);
Vector3 operator-(const Vector3& v);
Vector3 operator*(const Vector3& v, double s);
Vector3 operator*(double s, const Vector3& v);
Vector3 operator/(const Vector3& v, double s);
double Dot(const Vector3& a, const Vector3& b);
Vector3 Cross(const Vector3& a, const Vector3& b);
double Length(const Vector3& v);
double SquaredLength(const Vector3& v);
double Distance(const Vector3& a, const Vector3& b);
double SquaredDistance(const Vector3& a, const Vector3& b);
Vector3 Midpoint(const Vector3& a, const Vector3& b);
Vector3 Combine(double a, const Vector3& p, double b, const Vector3& q);
Vector3 WeightedSum(int count, const double* weights, const Vector3* points);
Vector3 Mean(int count, const Vector3* points);
bool EqualWithin(const Vector3& a, const Vector3& b, double tolerance);
double ParameterAlong(const Vector3& a, const Vector3& b);

/// A homogeneous point.
struct Point4
{
    Point4() = default;
    constexpr Point4(double px, double py, double pz, double pw) : x(px), y(py), z(pz), w(pw) {}
    Vector3 Dehomogenize() const;

    double x, y, z, w;
};

Point4 Midpoint(const Point4& a, const Point4& b);
Point4 Combine(double a, const Point4& p, double b, const Point4& q);
Point4 WeightedSum(int count, const double* weights, const Point4* points);
Point4 Mean(int count, const Point4* points);

/// A direction with a validity flag. Built from components or a vector it is normalised:
/// squared lengths up to 1e-24 give the invalid zero vector. The default is that cleared value.
struct UnitVector3
{
    UnitVector3() = default;
    UnitVector3(double px, double py, double pz);
    explicit UnitVector3(const Vector3& v);
    /// Components taken as they are, with the given flag.
    constexpr UnitVector3(double px, double py, double pz, bool valid) : x(px), y(py), z(pz), mValid(valid) {}
    /// Components taken as they are, flagged valid or with the given flag.
    static constexpr UnitVector3 Raw(double px, double py, double pz) { return {px, py, pz, true}; }
    static constexpr UnitVector3 Raw(double px, double py, double pz, bool valid) { return {px, py, pz, valid}; }
    static UnitVector3 Cleared() { return UnitVector3(); }

    bool Normalize();
    bool IsValid() const { return mValid; }
    UnitVector3 operator-() const;
    operator Vector3() const { return {x, y, z}; }

    double Angle(const UnitVector3& other) const;
    /// False and pi/2 when either vector is invalid.
    bool Angle(const UnitVector3& other, double* angle) const;
    /// Angle in the plane of the two axes; 0 for an invalid vector, in [0, 2pi) when positive.
    double PolarAngle(const UnitVector3& xAxis, const UnitVector3& yAxis, bool positive) const;
    bool IsParallel(const UnitVector3& other, double tolerance) const;
    bool IsPerpendicular(const UnitVector3& other, double tolerance) const;
    /// A vector perpendicular to this one, not normalised.
    Vector3 AnyPerpendicular() const;
    static UnitVector3 Interpolate(const UnitVector3& from, const UnitVector3& to, double fraction);

    static const UnitVector3 smX;
    static const UnitVector3 smY;
    static const UnitVector3 smZ;

    double x = 0.0, y = 0.0, z = 0.0;
    bool mValid = false;
};

/// The vector turned by angle about the axis, right-handed; unchanged for an invalid axis.
Vector3 RotateAboutAxis(const Vector3& vector, const UnitVector3& axis, double angle);
/// The direction interpolated as for unit vectors, the length linearly.
Vector3 InterpolateVector(const Vector3& a, const Vector3& b, double fraction);
/// (v.u)u.
Vector3 ProjectOnDirection(const Vector3& v, const UnitVector3& u);

/// A function object that nothing derives from yet.
class evalFunction
{
public:
    evalFunction() = default;
    virtual ~evalFunction();
    virtual double Evaluate(double parameter) const = 0;
};

} // namespace vqLinear
} // namespace zelsdk_2012_0

#endif
