#ifndef ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQLINEARLINE_H
#define ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQLINEARLINE_H

#include "geometry/conversion/triangulation/vqlinear.h"
#include "geometry/conversion/triangulation/vqlinearbox.h"

namespace zelsdk_2012_0 {
namespace vqLinear {

/// A line of the plane; the direction has any length, parameter 1 lies one direction away.
struct Line2
{
    Line2() = default;
    Line2(const Point2& origin, const Point2& direction) : mOrigin(origin), mDirection(direction) {}
    static Line2 FromPoints(const Point2& start, const Point2& end) { return {start, end - start}; }

    const Point2& Origin() const { return mOrigin; }
    const Point2& Direction() const { return mDirection; }
    Point2 PointAt(double t) const;
    /// ((p - origin).direction)/|direction|^2, 0 for a direction shorter than 1e-12.
    double ParameterOf(const Point2& p) const;
    double SignedPosition(const Point2& p) const;
    Point2 ClosestPoint(const Point2& p, double* t = nullptr) const;
    /// Projects with a direction taken as unit length, without dividing.
    Point2 ClosestPointUnit(const Point2& p, double* t = nullptr) const;
    Point2 ClosestPointWithin(const Point2& p, double low, double high) const;
    bool operator==(const Line2& other) const { return mOrigin == other.mOrigin && mDirection == other.mDirection; }
    bool operator!=(const Line2& other) const { return !(*this == other); }

    Point2 mOrigin, mDirection;
};

/// A line of space. Through normalises its direction; FromSegment keeps the raw vector from
/// one point to the other, so that parameters 0 and 1 are the segment's ends.
struct Line3
{
    Line3() = default;
    Line3(const Vector3& origin, const UnitVector3& direction) : mOrigin(origin), mDirection(direction) {}
    static Line3 Through(const Vector3& p0, const Vector3& p1);
    /// Origin p and direction q - p; the direction's validity flag is left as it was.
    void FromSegment(const Vector3& p, const Vector3& q);

    Vector3 PointAt(double t) const;
    double ParameterOf(const Vector3& p) const;
    double SignedPosition(const Vector3& p) const;
    Vector3 ClosestPoint(const Vector3& p, double* t = nullptr) const;
    Vector3 ClosestPointUnit(const Vector3& p, double* t = nullptr) const;
    Vector3 ClosestPointWithin(const Vector3& p, double low, double high) const;
    double DistanceTo(const Vector3& p) const;
    bool Coincides(const Line3& other) const;
    bool IsValid() const { return mDirection.mValid; }
    UnitVector3 UnitDirection() const { return UnitVector3(Vector3(mDirection)); }
    Line3& operator+=(const Vector3& v);
    Line3& operator-=(const Vector3& v);
    void Reverse() { mDirection = -mDirection; }
    bool operator==(const Line3& other) const;
    bool operator!=(const Line3& other) const { return !(*this == other); }

    Vector3 mOrigin;
    UnitVector3 mDirection;
};

Line3 operator+(const Line3& line, const Vector3& v);
Line3 operator-(const Line3& line, const Vector3& v);

struct Ray3
{
    Ray3() = default;
    Ray3(const Vector3& origin, const Vector3& direction) : mOrigin(origin), mDirection(direction) {}
    Ray3& operator+=(const Vector3& v);
    Ray3& operator-=(const Vector3& v);

    Vector3 mOrigin, mDirection;
};

struct Plane3
{
    Plane3() = default;
    Plane3(const Vector3& origin, const UnitVector3& normal) : mOrigin(origin), mNormal(normal) {}
    static Plane3 FromPoints(const Vector3& a, const Vector3& b, const Vector3& c);
    static Plane3 FromPointAndVectors(const Vector3& origin, const Vector3& u, const Vector3& v);

    /// -(n.o).
    double Constant() const;
    /// Signed: positive on the side the normal points to.
    double Distance(const Vector3& p) const;
    double AbsoluteDistance(const Vector3& p) const;
    bool IsOnOrAbove(const Vector3& p, double tolerance) const;
    bool Coincides(const Plane3& other) const;
    Vector3 ProjectPoint(const Vector3& p) const;
    Vector3 ProjectVector(const Vector3& v) const;
    /// The projected origin and normalised projected direction; false for a line along the normal.
    bool ProjectLine(const Line3& line, Line3* out) const;
    bool operator==(const Plane3& other) const;
    bool operator!=(const Plane3& other) const { return !(*this == other); }

    Vector3 mOrigin;
    UnitVector3 mNormal;
};

/// A plane with two axes of their own lengths.
struct PlaneFrame
{
    PlaneFrame() = default;
    PlaneFrame(const Vector3& origin, const UnitVector3& normal, const Vector3& u, const Vector3& v, bool sameLength);
    /// Normal from u x v.
    PlaneFrame(const Vector3& origin, const Vector3& u, const Vector3& v, bool sameLength);
    static PlaneFrame FromPoints(const Vector3& p0, const Vector3& p1, const Vector3& p2);

    Vector3 PointAt(double a, double b) const;
    Vector3 PointAt(const Point2& parameters) const { return PointAt(parameters.x, parameters.y); }
    /// Each coordinate 0 on an axis shorter than 1e-12.
    Point2 Coordinates(const Vector3& p) const;
    /// Makes v perpendicular to the normal and u; with sameLength also as long as u.
    void Complete(bool sameLength);
    bool EqualWithin(const PlaneFrame& other) const;
    PlaneFrame& operator+=(const Vector3& v);
    PlaneFrame& operator-=(const Vector3& v);
    void Reverse();
    bool operator==(const PlaneFrame& other) const;
    bool operator!=(const PlaneFrame& other) const { return !(*this == other); }
    /// The parameters t at which origin + t normal lies at the radius from the line: 0 unless
    /// two are found, 1 when they differ by less than 1e-12, else 2.
    int CylinderHits(const Line3& line, double radius, double* t0, double* t1) const;

    Vector3 mOrigin;
    UnitVector3 mNormal;
    Vector3 mU, mV;
};

bool IntersectLinePlane(const Line3& line, const Plane3& plane, double tolerance, Vector3* point);
/// The point of lineB nearest to lineA (their crossing for two lines of one plane).
bool ClosestPointOnLine(const Line3& lineA, const Line3& lineB, double tolerance, Vector3* point);
/// Planar segments a0-a1 and b0-b1 with a tolerance on their ends. t is the parameter along
/// a; pointFlag tells whether the segments met in a single point, stored in point.
bool IntersectSegments(const Point2& a0, const Point2& a1, const Point2& b0, const Point2& b1, double tolerance,
                       double* t, Vector3* point, bool* pointFlag);
bool IntersectPlanes(const Plane3& first, const Plane3& second, Line3* line);
bool IntersectThreePlanes(const Plane3& first, const Plane3& second, const Plane3& third, Vector3* point);
/// The parameters along the line where it meets the box; the unbounded interval for fewer
/// than two hits.
Interval LineBoxInterval(const Line3& line, const Box3& box);
bool IntersectLines2(const Line2& a, const Line2& b, double* tA, double* tB, bool* withinSegments);
bool IntersectRaySegment2(const Point2& rayOrigin, const Point2& rayDirection, const Point2& s0, const Point2& s1,
                          double* rayParameter, double* segmentParameter, bool* determined);
/// Real roots of a t^2 + b t + c in ascending order: 0, 1 or 2.
int SolveQuadratic(double a, double b, double c, double roots[2]);
/// True when two points are equal within the tolerance, or the point opposite the longest side
/// lies within tolerance times that side's length of its line.
bool PointsCollinear(const Vector3& a, const Vector3& b, const Vector3& c, double tolerance);

} // namespace vqLinear
} // namespace zelsdk_2012_0

#endif
