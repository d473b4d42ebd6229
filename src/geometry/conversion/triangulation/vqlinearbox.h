#ifndef ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQLINEARBOX_H
#define ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQLINEARBOX_H

#include "geometry/conversion/triangulation/vqlinear.h"

namespace zelsdk_2012_0 {
namespace vqLinear {

// Intervals and boxes whose lower end lies above the upper one are unbounded (the default):
// extending them changes nothing, they contain and overlap everything, a union with them
// yields them, their lengths are -1 and distances to them 0. Grow a box from a point.

class Interval
{
public:
    Interval() : mLow(1.0), mHigh(0.0) {}
    explicit Interval(double v) : mLow(v), mHigh(v) {}
    Interval(double low, double high) : mLow(low), mHigh(high) {}

    void Set(double low, double high);
    bool IsUnbounded() const { return mLow > mHigh; }
    double Low() const { return mLow; }
    double High() const { return mHigh; }
    void Extend(double v);
    /// With tolerance 0, intervals that only touch do not overlap.
    bool Overlaps(const Interval& other, double tolerance) const;
    double Centre() const;
    double Length() const;
    void Union(const Interval& other);
    bool Contains(double v, double tolerance) const;
    bool Contains(const Interval& other, double tolerance) const;
    bool operator==(const Interval& other) const { return mLow == other.mLow && mHigh == other.mHigh; }
    bool operator!=(const Interval& other) const { return !(*this == other); }
    double Distance(double v) const;
    double Gap(const Interval& other) const;
    bool EqualWithin(const Interval& other, double tolerance) const;

    double mLow, mHigh;
};

/// The common part of two intervals; one that misses by less than the tolerance becomes
/// the gap between them, one that misses further (0, 0).
Interval IntersectWithin(const Interval& a, const Interval& b, double tolerance);

class Box2
{
public:
    Box2() : mLowX(1.0), mLowY(1.0), mHighX(0.0), mHighY(0.0) {}
    /// The first point extended by the second.
    Box2(const Point2& p, const Point2& q);
    static Box2 FromPoint(const Point2& p);
    static Box2 FromPoint(const Point2f& p);
    static Box2 FromPoint(double x, double y);

    bool IsUnbounded() const { return mLowX > mHighX; }
    Point2 Low() const { return {mLowX, mLowY}; }
    Point2 High() const { return {mHighX, mHighY}; }
    void Extend(const Point2& p);
    void Extend(const Point2f& p);
    void Extend(double x, double y);
    void Extend(const Box2& other);
    void Intersect(const Box2& other);
    Point2 Centre() const;
    Point2 Size() const;
    double Area() const;
    /// 1 left, 2 right (else 0), plus 4 below, 8 above.
    int Outcode(const Point2& p) const;
    /// 0 the segment misses the box, 1 inside, 2 one end inside, 3 crosses from side to
    /// opposite side, 4 undecided.
    int ClassifySegment(const Point2& p, const Point2& q) const;
    bool Contains(const Point2& p, double tolerance) const;
    bool Contains(double x, double y, double tolerance) const;
    bool Contains(const Box2& other, double tolerance) const;
    bool Overlaps(const Box2& other, double tolerance) const;
    double Distance(const Point2& p) const;
    double Distance(const Box2& other) const;
    bool operator==(const Box2& other) const;
    bool operator!=(const Box2& other) const { return !(*this == other); }
    bool EqualWithin(const Box2& other, double tolerance) const;
    /// Slab test of the ray origin + t direction for t in (tLow, tHigh). A ray parallel to an
    /// axis hits only when its origin lies within the box's extent on that axis.
    bool IntersectRay(const Point2& origin, const Point2& direction, double tLow, double tHigh) const;

    double mLowX, mLowY, mHighX, mHighY;
};

Box2 IntersectWithin(const Box2& a, const Box2& b, double tolerance);

class Box3
{
public:
    Box3() : mLow(1.0, 1.0, 1.0), mHigh(0.0, 0.0, 0.0) {}
    Box3(const Vector3& low, const Vector3& high) : mLow(low), mHigh(high) {}
    explicit Box3(const Vector3& point) : mLow(point), mHigh(point) {}
    explicit Box3(const Vector3f& point);
    Box3(double x, double y, double z) : mLow(x, y, z), mHigh(x, y, z) {}

    bool IsUnbounded() const { return mLow.x > mHigh.x; }
    Vector3 Centre() const;
    void Corners(Vector3* low, Vector3* high) const;
    Vector3 HighCorner() const { return mHigh; }
    Vector3 Size() const;
    double Volume() const;
    void Extend(const Vector3& point);
    void Extend(const Vector3f& point);
    void Extend(double x, double y, double z);
    void Union(const Box3& other);
    bool Contains(const Vector3& point, double tolerance) const;
    bool Contains(const Box3& other, double tolerance) const;
    bool Overlaps(const Box3& other, double tolerance) const;
    bool operator==(const Box3& other) const { return mLow == other.mLow && mHigh == other.mHigh; }
    bool operator!=(const Box3& other) const { return !(*this == other); }
    double Distance(const Vector3& point) const;
    double Distance(const Box3& other) const;
    bool EqualWithin(const Box3& other, double tolerance) const;

    Vector3 mLow, mHigh;
};

Box3 IntersectWithin(const Box3& a, const Box3& b, double tolerance);

// Separating-axis overlap of a triangle and an axis-aligned box in the plane.
/// False when the values a, b, c all lie beyond the half extent on one side.
bool AxisTestOverlap(float a, float b, float c, float halfExtent);
/// False when the edge's normal separates the vertices p and q from the box.
bool EdgeAxisTestOverlap(const Point2f& edge, const Point2f& p, const Point2f& q, float halfX, float halfY);
bool TriangleOverlapsBox(const Point2f& centre, const Point2f& halfExtents, const Point2f& p, const Point2f& q,
                         const Point2f& r);

} // namespace vqLinear
} // namespace zelsdk_2012_0

#endif
