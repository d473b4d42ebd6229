/*
 * Answers containment, overlap, distance, size and intersection queries on axis-aligned ranges in
 * one, two and three dimensions, and tests a triangle against a box in the plane. Box queries
 * largely split into one Interval per axis through Axis: containment and overlap must hold on both
 * or all three axes, while the separate gaps combine into a Euclidean length. A reversed pair, low
 * above high, stands for the whole space, so code that would compute with the raw ends usually
 * asks IsUnbounded first. Boxes judge that from x alone, so their axes have to be reversed
 * together, as the default constructors do.
 */
#include "geometry/conversion/triangulation/vqlinearbox.h"

#include <algorithm>
#include <cmath>

namespace zelsdk_2012_0 {
namespace vqLinear {

namespace {

// The ends are passed on as stored, so a default box gives an unbounded Interval on either axis.
// Any axis other than 0 means y.
Interval Axis(const Box2& box, int axis)
{
    return axis == 0 ? Interval(box.mLowX, box.mHighX) : Interval(box.mLowY, box.mHighY);
}

Interval Axis(const Box3& box, int axis)
{
    // The arrays let callers loop over the axes; axis must be 0, 1 or 2.
    const double lows[3] = {box.mLow.x, box.mLow.y, box.mLow.z};
    const double highs[3] = {box.mHigh.x, box.mHigh.y, box.mHigh.z};
    return Interval(lows[axis], highs[axis]);
}

// How far v lies outside [low, high].
double Excess(double v, double low, double high)
{
    if (v < low)
        return low - v;
    return v > high ? v - high : 0.0;
}

} // namespace

// ---- Interval

void Interval::Set(double low, double high)
{
    mLow = low;
    mHigh = high;
}

void Interval::Extend(double v)
{
    // Without this exit, extending the default (1, 0) by 5 would give [1, 5] and turn a range that
    // holds everything into a small one.
    if (IsUnbounded())
        return;
    mLow = std::min(mLow, v);
    mHigh = std::max(mHigh, v);
}

bool Interval::Overlaps(const Interval& other, double tolerance) const
{
    if (IsUnbounded() || other.IsUnbounded())
        return true;
    // A tolerance widens this interval at both ends. [0, 1] and [1, 2] do not overlap at tolerance
    // 0 because 1 >= 1, but do at 0.1 because 1 < 1.1.
    return !(other.mHigh <= mLow - tolerance || other.mLow >= mHigh + tolerance);
}

double Interval::Centre() const { return (mLow + mHigh) * 0.5; }

double Interval::Length() const { return IsUnbounded() ? -1.0 : mHigh - mLow; }

void Interval::Union(const Interval& other)
{
    if (other.IsUnbounded())
        *this = Interval();
    else if (!IsUnbounded())
        Set(std::min(mLow, other.mLow), std::max(mHigh, other.mHigh));
}

bool Interval::Contains(double v, double tolerance) const
{
    return IsUnbounded() || (mLow - tolerance <= v && v <= mHigh + tolerance);
}

bool Interval::Contains(const Interval& other, double tolerance) const
{
    // The order of the two tests matters: an unbounded interval contains another unbounded one,
    // while a bounded interval contains none.
    if (IsUnbounded())
        return true;
    if (other.IsUnbounded())
        return false;
    return other.mLow >= mLow - tolerance && other.mHigh <= mHigh + tolerance;
}

double Interval::Distance(double v) const { return IsUnbounded() ? 0.0 : Excess(v, mLow, mHigh); }

double Interval::Gap(const Interval& other) const
{
    if (IsUnbounded() || other.IsUnbounded())
        return 0.0;
    // The interval that starts lower supplies the high end. [0, 1] and [3, 4] give 3 - 1 = 2;
    // overlapping ones give a negative value, which becomes 0.
    const double gap = mLow < other.mLow ? other.mLow - mHigh : mLow - other.mHigh;
    return gap < 0 ? 0.0 : gap;
}

bool Interval::EqualWithin(const Interval& other, double tolerance) const
{
    // The namespace must be spelled out, since the member of the same name hides the free
    // function.
    return vqLinear::EqualWithin(mLow, other.mLow, tolerance) && vqLinear::EqualWithin(mHigh, other.mHigh, tolerance);
}

Interval IntersectWithin(const Interval& a, const Interval& b, double tolerance)
{
    if (a.IsUnbounded())
        return b;
    if (b.IsUnbounded())
        return a;
    const double low = std::max(a.mLow, b.mLow);
    const double high = std::min(a.mHigh, b.mHigh);
    // Swapping the ends keeps a near miss bounded: [0, 1] and [1.05, 2] with tolerance 0.1 give
    // [1, 1.05]. Returned unswapped, the pair would read as unbounded.
    if (low > high)
        return low - high < tolerance ? Interval(high, low) : Interval(0.0, 0.0);
    return Interval(low, high);
}

// ---- Box2

Box2::Box2(const Point2& p, const Point2& q) : Box2(FromPoint(p)) { Extend(q); }

Box2 Box2::FromPoint(const Point2& p) { return FromPoint(p.x, p.y); }

Box2 Box2::FromPoint(const Point2f& p) { return FromPoint(p.x, p.y); }

Box2 Box2::FromPoint(double x, double y)
{
    // All four ends are overwritten, so the box starts bounded with zero size and Extend can take
    // effect on it.
    Box2 box;
    box.mLowX = box.mHighX = x;
    box.mLowY = box.mHighY = y;
    return box;
}

void Box2::Extend(const Point2& p) { Extend(p.x, p.y); }

void Box2::Extend(const Point2f& p) { Extend(p.x, p.y); }

void Box2::Extend(double x, double y)
{
    if (IsUnbounded())
        return;
    mLowX = std::min(mLowX, x);
    mLowY = std::min(mLowY, y);
    mHighX = std::max(mHighX, x);
    mHighY = std::max(mHighY, y);
}

void Box2::Extend(const Box2& other)
{
    if (IsUnbounded())
        return;
    if (other.IsUnbounded()) {
        *this = Box2();
        return;
    }
    // The two opposite corners are enough, since they carry the extreme values of both axes.
    Extend(other.mLowX, other.mLowY);
    Extend(other.mHighX, other.mHighY);
}

void Box2::Intersect(const Box2& other)
{
    if (other.IsUnbounded())
        return;
    // An unbounded box sets no limit, so the other box is the whole result.
    if (IsUnbounded()) {
        *this = other;
        return;
    }
    mLowX = std::max(mLowX, other.mLowX);
    mLowY = std::max(mLowY, other.mLowY);
    mHighX = std::min(mHighX, other.mHighX);
    mHighY = std::min(mHighY, other.mHighY);
}

Point2 Box2::Centre() const { return {(mLowX + mHighX) * 0.5, (mLowY + mHighY) * 0.5}; }

Point2 Box2::Size() const { return IsUnbounded() ? Point2(-1.0, -1.0) : Point2(mHighX - mLowX, mHighY - mLowY); }

double Box2::Area() const
{
    // Size gives (-1, -1) for an unbounded box, whose product 1 would pass for a real area.
    if (IsUnbounded())
        return -1.0;
    const Point2 size = Size();
    return size.x * size.y;
}

int Box2::Outcode(const Point2& p) const
{
    // The comparisons are strict, so a point on the border gets 0 for that axis. For a box from
    // (0, 0) to (2, 2), the point (3, -1) gets 2 + 4 = 6.
    int code = p.x < mLowX ? 1 : (p.x > mHighX ? 2 : 0);
    if (p.y < mLowY)
        code += 4;
    else if (p.y > mHighY)
        code += 8;
    return code;
}

int Box2::ClassifySegment(const Point2& p, const Point2& q) const
{
    const int cp = Outcode(p);
    const int cq = Outcode(q);
    // A shared bit means both ends lie beyond the same side, and then the whole segment does too.
    if (cp & cq)
        return 0;
    if (cp == 0 && cq == 0)
        return 1;
    if (cp == 0 || cq == 0)
        return 2;
    // Codes such as 1 and 2 place both ends within the box's y range on opposite sides, so the
    // segment must cross. Pairs such as 1 and 8 may cut a corner or pass outside it, hence 4.
    const bool across = (cp == 1 && cq == 2) || (cp == 2 && cq == 1) || (cp == 4 && cq == 8) || (cp == 8 && cq == 4);
    return across ? 3 : 4;
}

bool Box2::Contains(const Point2& p, double tolerance) const { return Contains(p.x, p.y, tolerance); }

bool Box2::Contains(double x, double y, double tolerance) const
{
    return Axis(*this, 0).Contains(x, tolerance) && Axis(*this, 1).Contains(y, tolerance);
}

bool Box2::Contains(const Box2& other, double tolerance) const
{
    if (IsUnbounded())
        return true;
    return !other.IsUnbounded() && Axis(*this, 0).Contains(Axis(other, 0), tolerance) &&
        Axis(*this, 1).Contains(Axis(other, 1), tolerance);
}

bool Box2::Overlaps(const Box2& other, double tolerance) const
{
    if (IsUnbounded() || other.IsUnbounded())
        return true;
    return Axis(*this, 0).Overlaps(Axis(other, 0), tolerance) && Axis(*this, 1).Overlaps(Axis(other, 1), tolerance);
}

double Box2::Distance(const Point2& p) const
{
    if (IsUnbounded())
        return 0.0;
    // Within the extent of an axis the excess is 0. For a box from (0, 0) to (1, 1), the point (4,
    // 5) gives 3 and 4, so the distance is 5.
    const double dx = Excess(p.x, mLowX, mHighX);
    const double dy = Excess(p.y, mLowY, mHighY);
    return std::sqrt(dx * dx + dy * dy);
}

double Box2::Distance(const Box2& other) const
{
    // No check is needed here for the default box, because Gap already returns 0 for an unbounded
    // axis.
    const double gx = Axis(*this, 0).Gap(Axis(other, 0));
    const double gy = Axis(*this, 1).Gap(Axis(other, 1));
    return std::sqrt(gx * gx + gy * gy);
}

bool Box2::operator==(const Box2& other) const
{
    return mLowX == other.mLowX && mLowY == other.mLowY && mHighX == other.mHighX && mHighY == other.mHighY;
}

bool Box2::EqualWithin(const Box2& other, double tolerance) const
{
    return Low().EqualWithin(other.Low(), tolerance) && High().EqualWithin(other.High(), tolerance);
}

bool Box2::IntersectRay(const Point2& origin, const Point2& direction, double tLow, double tHigh) const
{
    if (IsUnbounded())
        return true;
    // Gives the parameters at which the ray enters and leaves the band between low and high.
    // Sorting them makes a negative step work alike; step must not be near zero, which the
    // parallel cases below ensure.
    const auto slab = [](double low, double high, double from, double step, double* enter, double* leave) {
        const double a = (low - from) / step;
        const double b = (high - from) / step;
        *enter = std::min(a, b);
        *leave = std::max(a, b);
    };
    const bool alongY = std::fabs(direction.x) < 1e-12;
    const bool alongX = std::fabs(direction.y) < 1e-12;
    // A direction without length meets nothing, even from an origin inside the box.
    if (alongY && alongX)
        return false;
    double enter = 0.0;
    double leave = 0.0;
    if (alongY) {
        if (!Axis(*this, 0).Contains(origin.x, 0.0))
            return false;
        slab(mLowY, mHighY, origin.y, direction.y, &enter, &leave);
        // The range of t is open: a box entered at t = 1 is missed when tHigh is 1.
        return tHigh > enter && tLow < leave;
    }
    slab(mLowX, mHighX, origin.x, direction.x, &enter, &leave);
    if (alongX)
        return Axis(*this, 1).Contains(origin.y, 0.0) && tHigh > enter && tLow < leave;
    double enterY = 0.0;
    double leaveY = 0.0;
    slab(mLowY, mHighY, origin.y, direction.y, &enterY, &leaveY);
    // The ray is inside the box only while it is inside both bands. From (-1, 0.5) along (1, 0.25)
    // to a box from (0, 0) to (1, 1), x gives 1 to 2 and y gives -2 to 2, so it is inside from 1
    // to 2.
    const double first = std::max(enter, enterY);
    const double last = std::min(leave, leaveY);
    return first <= last && tHigh > first && tLow < last;
}

Box2 IntersectWithin(const Box2& a, const Box2& b, double tolerance)
{
    if (a.IsUnbounded())
        return b;
    if (b.IsUnbounded())
        return a;
    // Each axis is settled alone: one that misses beyond the tolerance becomes 0 to 0, while the
    // other keeps its common part.
    const Interval x = IntersectWithin(Axis(a, 0), Axis(b, 0), tolerance);
    const Interval y = IntersectWithin(Axis(a, 1), Axis(b, 1), tolerance);
    Box2 box;
    box.mLowX = x.mLow;
    box.mHighX = x.mHigh;
    box.mLowY = y.mLow;
    box.mHighY = y.mHigh;
    return box;
}

// ---- Box3

Box3::Box3(const Vector3f& point) : Box3(Vector3::FromFloat(point)) {}

Vector3 Box3::Centre() const { return (mLow + mHigh) * 0.5; }

void Box3::Corners(Vector3* low, Vector3* high) const
{
    *low = mLow;
    *high = mHigh;
}

Vector3 Box3::Size() const { return IsUnbounded() ? Vector3(-1.0, -1.0, -1.0) : mHigh - mLow; }

double Box3::Volume() const
{
    if (IsUnbounded())
        return -1.0;
    const Vector3 size = Size();
    return size.x * size.y * size.z;
}

void Box3::Extend(const Vector3& point) { Extend(point.x, point.y, point.z); }

void Box3::Extend(const Vector3f& point) { Extend(point.x, point.y, point.z); }

void Box3::Extend(double x, double y, double z)
{
    if (IsUnbounded())
        return;
    mLow.Set(std::min(mLow.x, x), std::min(mLow.y, y), std::min(mLow.z, z));
    mHigh.Set(std::max(mHigh.x, x), std::max(mHigh.y, y), std::max(mHigh.z, z));
}

void Box3::Union(const Box3& other)
{
    if (other.IsUnbounded())
        *this = Box3();
    else if (!IsUnbounded()) {
        // Extending by the two extreme corners covers the whole of the other box.
        Extend(other.mLow);
        Extend(other.mHigh);
    }
}

bool Box3::Contains(const Vector3& point, double tolerance) const
{
    if (IsUnbounded())
        return true;
    const double values[3] = {point.x, point.y, point.z};
    for (int axis = 0; axis < 3; ++axis)
        if (!Axis(*this, axis).Contains(values[axis], tolerance))
            return false;
    return true;
}

bool Box3::Contains(const Box3& other, double tolerance) const
{
    if (IsUnbounded())
        return true;
    if (other.IsUnbounded())
        return false;
    for (int axis = 0; axis < 3; ++axis)
        if (!Axis(*this, axis).Contains(Axis(other, axis), tolerance))
            return false;
    return true;
}

bool Box3::Overlaps(const Box3& other, double tolerance) const
{
    if (IsUnbounded() || other.IsUnbounded())
        return true;
    for (int axis = 0; axis < 3; ++axis)
        if (!Axis(*this, axis).Overlaps(Axis(other, axis), tolerance))
            return false;
    return true;
}

double Box3::Distance(const Vector3& point) const
{
    // Excess knows nothing of unbounded ranges: against the default (1, 0), a coordinate of 5
    // would count as 5 away.
    if (IsUnbounded())
        return 0.0;
    return Length(
        Vector3(Excess(point.x, mLow.x, mHigh.x), Excess(point.y, mLow.y, mHigh.y), Excess(point.z, mLow.z, mHigh.z)));
}

double Box3::Distance(const Box3& other) const
{
    return Length(Vector3(Axis(*this, 0).Gap(Axis(other, 0)), Axis(*this, 1).Gap(Axis(other, 1)),
                          Axis(*this, 2).Gap(Axis(other, 2))));
}

bool Box3::EqualWithin(const Box3& other, double tolerance) const
{
    return vqLinear::EqualWithin(mLow, other.mLow, tolerance) && vqLinear::EqualWithin(mHigh, other.mHigh, tolerance);
}

Box3 IntersectWithin(const Box3& a, const Box3& b, double tolerance)
{
    if (a.IsUnbounded())
        return b;
    if (b.IsUnbounded())
        return a;
    Interval axes[3];
    for (int axis = 0; axis < 3; ++axis)
        axes[axis] = IntersectWithin(Axis(a, axis), Axis(b, axis), tolerance);
    return Box3(Vector3(axes[0].mLow, axes[1].mLow, axes[2].mLow),
                Vector3(axes[0].mHigh, axes[1].mHigh, axes[2].mHigh));
}

// ---- Triangle against box

bool AxisTestOverlap(float a, float b, float c, float halfExtent)
{
    const float low = std::min(a, std::min(b, c));
    const float high = std::max(a, std::max(b, c));
    // Values that just reach the half extent still count as overlapping.
    return !(low > halfExtent || high < -halfExtent);
}

bool EdgeAxisTestOverlap(const Point2f& edge, const Point2f& p, const Point2f& q, float halfX, float halfY)
{
    // Projects both points on (edge.y, -edge.x), the edge's normal. It is left unnormalised
    // because the radius below scales with the edge's length too, so the comparison is unaffected.
    const float sp = edge.y * p.x - edge.x * p.y;
    const float sq = edge.y * q.x - edge.x * q.y;
    // The box's half width along that normal. With edge (1, 1) and half extents 1 it is 2, so
    // points (3, 0) and (4, 0), projecting to 3 and 4, are separated. A zero edge gives 0
    // throughout and never separates.
    const float radius = std::fabs(edge.x) * halfY + std::fabs(edge.y) * halfX;
    return !(std::min(sp, sq) > radius || std::max(sp, sq) < -radius);
}

bool TriangleOverlapsBox(const Point2f& centre, const Point2f& halfExtents, const Point2f& p, const Point2f& q,
                         const Point2f& r)
{
    // Moving the triangle relative to the centre makes the box symmetric about 0, as both axis
    // tests assume. Five axes decide: x, y and the three edge normals; one that separates is
    // enough to rule out overlap.
    const Point2f a = p - centre;
    const Point2f b = q - centre;
    const Point2f c = r - centre;
    if (!AxisTestOverlap(a.x, b.x, c.x, halfExtents.x) || !AxisTestOverlap(a.y, b.y, c.y, halfExtents.y))
        return false;
    // Both ends of an edge project alike on its normal: one end and the third vertex decide.
    return EdgeAxisTestOverlap(b - a, a, c, halfExtents.x, halfExtents.y) &&
        EdgeAxisTestOverlap(c - b, b, a, halfExtents.x, halfExtents.y) &&
        EdgeAxisTestOverlap(a - c, c, b, halfExtents.x, halfExtents.y);
}

} // namespace vqLinear
} // namespace zelsdk_2012_0
