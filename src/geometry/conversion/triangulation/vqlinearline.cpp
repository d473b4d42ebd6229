/*
 * Evaluates, projects on and intersects lines, planes and plane frames, and solves the quadratic
 * needed for cylinder hits. Positions on a line are parameters counted in multiples of its
 * direction, so the same formulas give lengths for a unit direction and fractions from 0 to 1 for
 * a direction spanning a segment. The larger intersections are built from smaller ones: plane
 * pairs and nearest points of two lines reduce to IntersectLinePlane, and three planes to a line
 * and a plane. Directions carry mValid, which has to be tested where a cross product or a
 * difference may vanish. Several functions fill their outputs with a fallback even when they
 * return false.
 */
#include "geometry/conversion/triangulation/vqlinearline.h"

#include "geometry/conversion/triangulation/vqlineartransform.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zelsdk_2012_0 {
namespace vqLinear {

// ---- Line2

Point2 Line2::PointAt(double t) const { return mOrigin.Plus(mDirection * t); }

double Line2::ParameterOf(const Point2& p) const { return ParameterAlong(p - mOrigin, mDirection); }

// A true distance from the origin only for a unit direction. With direction (2, 0) and an offset
// of (4, 0) it returns 8, while the point lies at parameter 2.
double Line2::SignedPosition(const Point2& p) const { return Dot(p - mOrigin, mDirection); }

Point2 Line2::ClosestPoint(const Point2& p, double* t) const
{
    const double parameter = ParameterOf(p);
    if (t)
        *t = parameter;
    return PointAt(parameter);
}

Point2 Line2::ClosestPointUnit(const Point2& p, double* t) const
{
    // Skips the division by the squared length, so mDirection must have length 1 for PointAt to
    // land on the nearest point.
    const double parameter = SignedPosition(p);
    if (t)
        *t = parameter;
    return PointAt(parameter);
}

Point2 Line2::ClosestPointWithin(const Point2& p, double low, double high) const
{
    // Limiting the parameter instead of the point keeps the result on the line; with a direction
    // spanning a segment, 0 and 1 are its ends.
    return PointAt(Clamp(ParameterOf(p), low, high));
}

// ---- Line3

Line3 Line3::Through(const Vector3& p0, const Vector3& p1) { return {p0, UnitVector3(p1 - p0)}; }

// Stores q - p without normalising, so parameter 0 is p and 1 is q. The components are set one by
// one and mValid stays as it was; take validity from a line made by Through. The methods that
// assume a unit direction do not suit such a line.
void Line3::FromSegment(const Vector3& p, const Vector3& q)
{
    mOrigin = p;
    const Vector3 d = q - p;
    mDirection.x = d.x;
    mDirection.y = d.y;
    mDirection.z = d.z;
}

Vector3 Line3::PointAt(double t) const { return mOrigin + Vector3(mDirection) * t; }

double Line3::ParameterOf(const Vector3& p) const { return ParameterAlong(p - mOrigin, mDirection); }

double Line3::SignedPosition(const Vector3& p) const { return Dot(p - mOrigin, mDirection); }

Vector3 Line3::ClosestPoint(const Vector3& p, double* t) const
{
    const double parameter = ParameterOf(p);
    if (t)
        *t = parameter;
    return PointAt(parameter);
}

Vector3 Line3::ClosestPointUnit(const Vector3& p, double* t) const
{
    const double parameter = SignedPosition(p);
    if (t)
        *t = parameter;
    return PointAt(parameter);
}

Vector3 Line3::ClosestPointWithin(const Vector3& p, double low, double high) const
{
    return PointAt(Clamp(ParameterOf(p), low, high));
}

double Line3::DistanceTo(const Vector3& p) const
{
    const Vector3 w = p - mOrigin;
    // Removes the part of w along the line and measures what is left, which requires a unit
    // direction.
    return Length(w - Vector3(mDirection) * Dot(w, mDirection));
}

bool Line3::Coincides(const Line3& other) const
{
    // With parallel directions, one origin lying on the other line is enough to make the lines the
    // same.
    return mDirection.IsParallel(other.mDirection, smAngleToleranceCos) && other.DistanceTo(mOrigin) < 1e-12;
}

Line3& Line3::operator+=(const Vector3& v)
{
    mOrigin += v;
    return *this;
}

Line3& Line3::operator-=(const Vector3& v)
{
    mOrigin -= v;
    return *this;
}

bool Line3::operator==(const Line3& other) const
{
    // Converting to Vector3 leaves out the validity flag, so it is compared separately. The
    // comparison is exact, without tolerance.
    return mOrigin == other.mOrigin && Vector3(mDirection) == Vector3(other.mDirection) &&
        mDirection.mValid == other.mDirection.mValid;
}

Line3 operator+(const Line3& line, const Vector3& v) { return Line3(line) += v; }
Line3 operator-(const Line3& line, const Vector3& v) { return Line3(line) -= v; }

Ray3& Ray3::operator+=(const Vector3& v)
{
    mOrigin += v;
    return *this;
}

Ray3& Ray3::operator-=(const Vector3& v)
{
    mOrigin -= v;
    return *this;
}

// ---- Plane3

Plane3 Plane3::FromPoints(const Vector3& a, const Vector3& b, const Vector3& c)
{
    // The normal follows the right-hand rule for a, b, c, so swapping two points flips it.
    // Collinear points give a zero cross product and no usable normal.
    return {a, UnitVector3(Cross(b - a, c - a))};
}

Plane3 Plane3::FromPointAndVectors(const Vector3& origin, const Vector3& u, const Vector3& v)
{
    return {origin, UnitVector3(Cross(u, v))};
}

// The d of the plane equation n.p + d = 0: a plane through (0, 0, 3) with normal Z has -3.
double Plane3::Constant() const { return -Dot(mNormal, mOrigin); }

double Plane3::Distance(const Vector3& p) const { return Dot(p - mOrigin, mNormal); }

double Plane3::AbsoluteDistance(const Vector3& p) const { return std::fabs(Distance(p)); }

bool Plane3::IsOnOrAbove(const Vector3& p, double tolerance) const { return Distance(p) >= -tolerance; }

bool Plane3::Coincides(const Plane3& other) const
{
    // The absolute cosine lets planes with opposite normals coincide. The offset between the
    // origins counts only along the normal, since origins may lie anywhere in the plane.
    return mNormal.mValid && other.mNormal.mValid && std::fabs(Dot(mNormal, other.mNormal)) >= smAngleToleranceCos &&
        std::fabs(Dot(mOrigin - other.mOrigin, other.mNormal)) < smLengthTolerance;
}

Vector3 Plane3::ProjectPoint(const Vector3& p) const { return p - Vector3(mNormal) * Dot(p - mOrigin, mNormal); }

// A direction has no position, so unlike ProjectPoint this leaves the origin out.
Vector3 Plane3::ProjectVector(const Vector3& v) const { return v - Vector3(mNormal) * Dot(v, mNormal); }

// A line perpendicular to the plane shrinks to a point: its direction becomes invalid and the
// result is false, though out still holds the projected origin.
bool Plane3::ProjectLine(const Line3& line, Line3* out) const
{
    *out = Line3(ProjectPoint(line.mOrigin), UnitVector3(ProjectVector(line.mDirection)));
    return out->mDirection.mValid;
}

bool Plane3::operator==(const Plane3& other) const
{
    return mOrigin == other.mOrigin && Vector3(mNormal) == Vector3(other.mNormal) &&
        mNormal.mValid == other.mNormal.mValid;
}

// ---- PlaneFrame

PlaneFrame::PlaneFrame(const Vector3& origin, const UnitVector3& normal, const Vector3& u, const Vector3& v,
                       bool sameLength)
    : mOrigin(origin), mNormal(normal), mU(u), mV(v)
{
    // From here on mV is no longer the v passed in but its part perpendicular to mU.
    Complete(sameLength);
}

PlaneFrame::PlaneFrame(const Vector3& origin, const Vector3& u, const Vector3& v, bool sameLength)
    : PlaneFrame(origin, UnitVector3(Cross(u, v)), u, v, sameLength)
{}

PlaneFrame PlaneFrame::FromPoints(const Vector3& p0, const Vector3& p1, const Vector3& p2)
{
    // p1 fixes u, while p2 only chooses the plane and the side of v. For (0, 0, 0), (2, 0, 0) and
    // (1, 5, 0), v becomes (0, 5, 0) and is then scaled to (0, 2, 0).
    return PlaneFrame(p0, p1 - p0, p2 - p0, true);
}

Vector3 PlaneFrame::PointAt(double a, double b) const { return mOrigin + mU * a + mV * b; }

Point2 PlaneFrame::Coordinates(const Vector3& p) const
{
    const Vector3 w = p - mOrigin;
    // The inverse of PointAt for points in the plane. Each axis can be handled alone only because
    // Complete made mV perpendicular to mU; an offset along the normal drops out.
    return {ParameterAlong(w, mU), ParameterAlong(w, mV)};
}

void PlaneFrame::Complete(bool sameLength)
{
    // Normal cross u lies in the plane at a right angle to u, provided the normal is perpendicular
    // to u. Projecting on it keeps v on its own side.
    const UnitVector3 across(Cross(mNormal, mU));
    mV = ProjectOnDirection(mV, across);
    const double length = Length(mV);
    // A v along u has no part left to scale.
    if (sameLength && length >= smLengthTolerance)
        mV *= Length(mU) / length;
}

bool PlaneFrame::EqualWithin(const PlaneFrame& other) const
{
    return mNormal.IsParallel(other.mNormal, smAngleToleranceCos) &&
        vqLinear::EqualWithin(mOrigin, other.mOrigin, 1e-12) && vqLinear::EqualWithin(mU, other.mU, 1e-12) &&
        vqLinear::EqualWithin(mV, other.mV, 1e-12);
}

PlaneFrame& PlaneFrame::operator+=(const Vector3& v)
{
    mOrigin += v;
    return *this;
}

PlaneFrame& PlaneFrame::operator-=(const Vector3& v)
{
    mOrigin -= v;
    return *this;
}

// Flipping u together with the normal leaves normal cross u unchanged, so mV still fits the frame.
// The first coordinate of a given point changes sign.
void PlaneFrame::Reverse()
{
    mNormal = -mNormal;
    mU.Negate();
}

bool PlaneFrame::operator==(const PlaneFrame& other) const
{
    return mOrigin == other.mOrigin && Vector3(mNormal) == Vector3(other.mNormal) &&
        mNormal.mValid == other.mNormal.mValid && mU == other.mU && mV == other.mV;
}

// Finds where the line through mOrigin along mNormal meets the cylinder of the given radius around
// line. Results are parameters along mNormal in ascending order; t1 is written only for two hits,
// and neither output for none.
int PlaneFrame::CylinderHits(const Line3& line, double radius, double* t0, double* t1) const
{
    // Into the line's own coordinates: its origin at 0, its direction along Z.
    Transform3 toLine = Transform3::Identity();
    toLine.RotateBetween(line.mDirection, UnitVector3::smZ);
    Transform3 shift = Transform3::Identity();
    shift.mTranslation[0] = -line.mOrigin.x;
    shift.mTranslation[1] = -line.mOrigin.y;
    shift.mTranslation[2] = -line.mOrigin.z;
    // The shift has to act before the rotation, because it is given in unrotated coordinates.
    toLine.Prepend(shift);
    Vector3 o;
    Vector3 n;
    toLine.TransformPoint(&o, mOrigin);
    toLine.TransformVector(&n, mNormal);
    double roots[2];
    // With the axis along Z only x and y count, leaving |o + t n| = radius in the plane. For o =
    // (3, 0), n = (-1, 0) and radius 1 this is t * t - 6t + 8 = 0, with hits at 2 and 4.
    const int count = SolveQuadratic(n.x * n.x + n.y * n.y, 2.0 * (o.x * n.x + o.y * n.y),
                                     o.x * o.x + o.y * o.y - radius * radius, roots);
    // A normal parallel to the axis has no x or y part, so there is no quadratic to solve and no
    // hit is reported.
    if (count != 2)
        return 0;
    *t0 = roots[0];
    // A tangent line yields two equal roots, which count as one hit.
    if (std::fabs(roots[1] - roots[0]) < 1e-12)
        return 1;
    *t1 = roots[1];
    return 2;
}

// ---- Intersections

bool IntersectLinePlane(const Line3& line, const Plane3& plane, double tolerance, Vector3* point)
{
    // For unit vectors this is the sine of the angle between line and plane, so the tolerance is
    // angular, not a length.
    const double c = Dot(line.mDirection, plane.mNormal);
    if (std::fabs(c) < tolerance) {
        *point = line.mOrigin;
        return false;
    }
    // Puts the line into the plane equation and solves for t. From (0, 0, 1) along Z to the plane
    // z = 3: -(1 - 3) / 1 = 2.
    const double t = -(Dot(plane.mNormal, line.mOrigin) + plane.Constant()) / c;
    *point = line.PointAt(t);
    return true;
}

// The point returned lies on lineB, where it comes closest to lineA; for lines that meet it is the
// crossing. Parallel lines return false and lineA's origin.
bool ClosestPointOnLine(const Line3& lineA, const Line3& lineB, double tolerance, Vector3* point)
{
    const Vector3 c = Cross(lineA.mDirection, lineB.mDirection);
    if (SquaredLength(c) < tolerance) {
        *point = lineA.mOrigin;
        return false;
    }
    // This plane holds lineA and the common perpendicular c, so lineB pierces it at the foot of
    // that perpendicular.
    const Plane3 plane(lineA.mOrigin, UnitVector3(Cross(c, lineA.mDirection)));
    return IntersectLinePlane(lineB, plane, tolerance, point);
}

// On success t is the fraction along a. A false result may still set pointFlag and point: the
// infinite lines then cross, but outside a segment.
bool IntersectSegments(const Point2& a0, const Point2& a1, const Point2& b0, const Point2& b1, double tolerance,
                       double* t, Vector3* point, bool* pointFlag)
{
    *t = -1.0;
    *pointFlag = false;
    const Vector3 p0 = Vector3::FromPoint2(a0);
    const Vector3 p1 = Vector3::FromPoint2(a1);
    const Vector3 q0 = Vector3::FromPoint2(b0);
    const Vector3 q1 = Vector3::FromPoint2(b1);
    Line3 a;
    a.FromSegment(p0, p1);
    Line3 b;
    b.FromSegment(q0, q1);
    // Both forms are needed: a and b give parameters from 0 to 1, the unit lines give validity and
    // an angle test independent of segment length.
    const Line3 aUnit = Line3::Through(p0, p1);
    const Line3 bUnit = Line3::Through(q0, q1);
    if (!aUnit.mDirection.mValid || !bUnit.mDirection.mValid)
        return false;

    double tb0 = 0.0;
    double tb1 = 0.0;
    const Vector3 c0 = a.ClosestPoint(q0, &tb0);
    const Vector3 c1 = a.ClosestPoint(q1, &tb1);
    const double squaredTolerance = tolerance * tolerance;
    // Both ends of b lie near the infinite line of a, so the segments are treated as collinear and
    // only their ranges along a are compared.
    if (SquaredDistance(q0, c0) < squaredTolerance && SquaredDistance(q1, c1) < squaredTolerance) {
        // Growing from one end puts the range in order whichever way b runs. If b goes from 1.5 to
        // 0.5, along is [0.5, 1.5], the clipped part is 0.5 to 1, and t is 0.5.
        Interval along(tb0);
        along.Extend(tb1);
        if (!along.Overlaps(Interval(0.0, 1.0), 0.0))
            return false;
        // The overlap clipped to a, from start to end.
        const double start = along.mLow > 0 ? along.mLow : 0.0;
        const double end = along.mHigh <= 1 ? along.mHigh : 1.0;
        // The first test is a fraction of a, the second a length; both must be small before the
        // overlap is reported as one point.
        if (end - start < 0.001) {
            const Vector3 first = a.PointAt(start);
            if (EqualWithin(first, a.PointAt(end), tolerance)) {
                *pointFlag = true;
                *point = first;
            }
        }
        *t = start;
        return true;
    }

    Vector3 crossing;
    if (!ClosestPointOnLine(aUnit, bUnit, smAngleToleranceSinSquared, &crossing))
        return false;
    *pointFlag = true;
    *point = crossing;
    const auto hits = [&](const Line3& segment, const Vector3& start, const Vector3& end, double* parameter) {
        *parameter = segment.ParameterOf(crossing);
        if (*parameter >= 0 && *parameter <= 1)
            return true;
        // A crossing just past an end still counts when it is within tolerance of that end, so the
        // parameter returned may lie slightly outside 0 to 1.
        return *parameter < 0 ? EqualWithin(crossing, start, tolerance) : EqualWithin(crossing, end, tolerance);
    };
    double ta = 0.0;
    double tb = 0.0;
    const bool hitA = hits(a, p0, p1, &ta);
    const bool hitB = hits(b, q0, q1, &tb);
    if (!hitA || !hitB)
        return false;
    *t = ta;
    return true;
}

bool IntersectPlanes(const Plane3& first, const Plane3& second, Line3* line)
{
    const UnitVector3 direction(Cross(first.mNormal, second.mNormal));
    if (!direction.mValid) {
        *line = Line3(first.mOrigin, first.mNormal);
        return false;
    }
    // Runs within the second plane at a right angle to the common line, so it meets the first
    // plane at the point of that line nearest second.mOrigin.
    const Line3 across(second.mOrigin, UnitVector3(second.ProjectVector(first.mNormal)));
    Vector3 point;
    // Parallel planes were already sorted out by direction.mValid, so the tiny tolerance lets
    // nearly parallel ones through.
    const bool ok = IntersectLinePlane(across, first, 1e-24, &point);
    *line = Line3(point, direction);
    return ok;
}

bool IntersectThreePlanes(const Plane3& first, const Plane3& second, const Plane3& third, Vector3* point)
{
    Line3 line;
    if (!IntersectPlanes(first, second, &line)) {
        *point = line.mOrigin;
        return false;
    }
    return IntersectLinePlane(line, third, smAngleToleranceSinSquared, point);
}

// Collects the line's parameters at the faces it crosses. For a unit cube at the origin, a line
// from (-1, 0.5, 0.5) along X gives [1, 2]. With fewer than two hits the result is the unbounded
// interval, so callers must test for it as a miss.
Interval LineBoxInterval(const Line3& line, const Box3& box)
{
    const Plane3 faces[6] = {
        {box.mLow, UnitVector3::smZ},  {box.mHigh, UnitVector3::smZ}, {box.mLow, UnitVector3::smX},
        {box.mHigh, UnitVector3::smX}, {box.mLow, UnitVector3::smY},  {box.mHigh, UnitVector3::smY},
    };
    Interval result;
    int hits = 0;
    for (const Plane3& face : faces) {
        Vector3 point;
        // A computed point lies on its face only up to rounding, hence the small tolerance in
        // Contains.
        if (!IntersectLinePlane(line, face, smAngleToleranceSinSquared, &point) || !box.Contains(point, 1e-12))
            continue;
        const double t = line.ParameterOf(point);
        // The first hit must create the interval, because Extend does nothing to the default one.
        if (hits++ == 0)
            result = Interval(t);
        else
            result.Extend(t);
    }
    return hits < 2 ? Interval() : result;
}

// Solves for both parameters with e, the cross product of the directions. The result speaks of the
// infinite lines; withinSegments tells whether both parameters lie in 0 to 1. Origins (0, 0) and
// (1, -1) with directions (2, 0) and (0, 2) give e = 4 and 0.5 for each.
bool IntersectLines2(const Line2& a, const Line2& b, double* tA, double* tB, bool* withinSegments)
{
    const Point2 w = a.mOrigin - b.mOrigin;
    const double e = a.mDirection.x * b.mDirection.y - b.mDirection.x * a.mDirection.y;
    if (std::fabs(e) < 1e-12) {
        *tA = *tB = 0.0;
        *withinSegments = false;
        return false;
    }
    *tA = (b.mDirection.x * w.y - b.mDirection.y * w.x) / e;
    *tB = (a.mDirection.x * w.y - a.mDirection.y * w.x) / e;
    *withinSegments = *tA >= 0 && *tA <= 1 && *tB >= 0 && *tB <= 1;
    return true;
}

// The return value says whether the ray meets the segment, determined whether the answer is
// settled. True with determined false means they are collinear without a single meeting point, and
// both parameters stay 0.
bool IntersectRaySegment2(const Point2& rayOrigin, const Point2& rayDirection, const Point2& s0, const Point2& s1,
                          double* rayParameter, double* segmentParameter, bool* determined)
{
    *rayParameter = *segmentParameter = 0.0;
    *determined = false;
    if (Length(rayDirection) < 1e-12 || s0.EqualWithin(s1, 1e-12))
        return false;
    const Point2& d = rayDirection;
    const Point2 e = s1 - s0;
    const Point2 w = rayOrigin - s0;
    const double m = e.y * d.x - e.x * d.y;
    const double c = w.y * e.x - w.x * e.y;
    if (std::fabs(m) >= 1e-12) {
        *rayParameter = c / m;
        *segmentParameter = (w.y * d.x - w.x * d.y) / m;
        *determined = true;
        return *rayParameter >= 0 && *segmentParameter >= 0 && *segmentParameter <= 1;
    }
    // Parallel, with the ray's origin off the segment's line: a certain miss.
    if (std::fabs(c) >= 1e-12) {
        *determined = true;
        return false;
    }
    // Collinear: where the segment's ends lie along the ray.
    const Line2 ray(rayOrigin, rayDirection);
    const double r = ray.ParameterOf(s0);
    const double v = ray.ParameterOf(s1);
    // The segment starts at the ray's origin and runs backwards, so they share just that point and
    // both parameters are 0. The next test is the mirror case, touching at s1.
    if (std::fabs(r) < 1e-12 && v < 0) {
        *determined = true;
        return true;
    }
    if (std::fabs(v) < 1e-12 && r < 0) {
        *determined = true;
        *segmentParameter = 1.0;
        return true;
    }
    if (r < 0 && v < 0) {
        *determined = true;
        return false;
    }
    return true;
}

// Returns the number of roots written. Two roots come in ascending order, and a double root counts
// as two equal ones, which CylinderHits relies on.
int SolveQuadratic(double a, double b, double c, double roots[2])
{
    // The same roots from the positive leading coefficient.
    if (a < 0) {
        a = -a;
        b = -b;
        c = -c;
    }
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) < 1e-12)
            return 0;
        roots[0] = -c / b;
        return 1;
    }
    const double h = b / (2.0 * a);
    // With b negligible the general formula would divide by almost zero, so the equation is solved
    // as a * x * x = -c.
    if (std::fabs(a * h * h) < 1e-12) {
        if (std::fabs(c) < 1e-12) {
            roots[0] = roots[1] = 0.0;
            return 2;
        }
        if (c >= 1e-12)
            return 0;
        const double root = std::sqrt(-c / a);
        roots[0] = -root;
        roots[1] = root;
        return 2;
    }
    // Here 1 - q is the discriminant divided by b * b. For a = 1, b = -6, c = 8: h = -3, q = 8/9,
    // f = 1/3, and the roots are 4 and 2 before the swap.
    const double q = c / (a * h * h);
    if (1.0 - q < 0)
        return 0;
    const double f = std::sqrt(1.0 - q);
    roots[0] = (-1.0 - f) * h;
    // Derived from the product of the roots, c / a. Using (-1 + f) * h instead would lose digits
    // when f is close to 1.
    roots[1] = q * h / (-1.0 - f);
    if (roots[1] < roots[0])
        std::swap(roots[0], roots[1]);
    return 2;
}

// Beyond the coincidence check the tolerance is relative: the apex may lie off the longest side by
// at most tolerance times that side's length.
bool PointsCollinear(const Vector3& a, const Vector3& b, const Vector3& c, double tolerance)
{
    if (EqualWithin(a, b, tolerance) || EqualWithin(a, c, tolerance) || EqualWithin(b, c, tolerance))
        return true;
    const double ab = SquaredDistance(a, b);
    const double ac = SquaredDistance(a, c);
    const double bc = SquaredDistance(b, c);
    const Vector3* e0 = &a;
    const Vector3* e1 = &b;
    const Vector3* apex = &c;
    double m = ab;
    if (ac > m) {
        m = ac;
        e1 = &c;
        apex = &b;
    }
    if (bc > m) {
        m = bc;
        e0 = &b;
        e1 = &c;
        apex = &a;
    }
    const Vector3 v = *apex - Midpoint(*e0, *e1);
    const Vector3 r = *e1 - *e0;
    const double along = Dot(v, r);
    // Compares squares scaled by m, avoiding roots and division. For (0, 0, 0), (10, 0, 0) and (5,
    // 0.05, 0) with tolerance 0.01, the left side is 1 and the right 0.0025 * 100 = 0.25, so they
    // count as collinear.
    return (m * tolerance) * (m * tolerance) + along * along >= SquaredLength(v) * m;
}

} // namespace vqLinear
} // namespace zelsdk_2012_0
