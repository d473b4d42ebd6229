/*
 * Manages a loop of curves held as source connections and answers planar questions about it from
 * the control points, not from evaluated curve points. The results therefore describe the control
 * polygon, which can differ from the true curve. Point tests and orientation walk the curves in
 * connection order, so that order is part of the shape. Unlike a plain disconnection, clearing the
 * loop destroys its curves, and copying clones the other loop's curves.
 */
#include "geometry/kzelboundary.h"

#include "geometry/kzelnurbscurve.h"
#include "object/kzeldatatype.h"

#include <cmath>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// An x extent up to this size counts as vertical, which keeps slopes from being computed by
// dividing by almost zero.
const double kVertical = 1e-10;
const double kSameDirection = 1e-6;
// The distance moved from the start point when looking for an interior point, in parameter-space
// units.
const double kInside = 0.01;

// Accepts the bounds in either order and includes both, so segment ends can be passed as they
// come: 2 lies between 3 and 1.
bool Between(double value, double a, double b) { return a <= b ? a <= value && value <= b : b <= value && value <= a; }

} // namespace

const char* const KZelBoundary::sOuterFlag = "OuterBoundary";

void KZelBoundary::Construct(const KZelBoundary* from)
{
    KZelObjectClass<KZelBoundary, KZelGeometry>::Construct(static_cast<const KZelObject*>(from));
    OuterFlag.InitWithDefault(this, sOuterFlag, DTBool, false, true);
}

void KZelBoundary::Reset() { OuterFlag.Set(false); }

KZelObject& KZelBoundary::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    // The old curves must be destroyed before the copies are connected, or the loop would contain
    // both sets.
    ClearCurves();
    KZelObjectClass<KZelBoundary, KZelGeometry>::Copy(other);
    CopyCurves(static_cast<const KZelBoundary&>(other));
    return *this;
}

void KZelBoundary::AddCurve(KZelNurbsCurve* curve)
{
    if (curve)
        ConnectSrcObject(curve);
}

int KZelBoundary::GetCurveCount() const { return GetSrcObjectCount(KZelNurbsCurve::ClassId); }

KZelNurbsCurve* KZelBoundary::GetCurve(int index)
{
    return index < 0 ? nullptr : dynamic_cast<KZelNurbsCurve*>(GetSrcObject(KZelNurbsCurve::ClassId, index));
}

const KZelNurbsCurve* KZelBoundary::GetCurve(int index) const
{
    return index < 0 ? nullptr : dynamic_cast<const KZelNurbsCurve*>(GetSrcObject(KZelNurbsCurve::ClassId, index));
}

void KZelBoundary::ClearCurves()
{
    // Counting down keeps the remaining indices valid while destroyed curves drop out of the
    // source list.
    for (int i = GetCurveCount() - 1; i >= 0; --i) {
        if (KZelNurbsCurve* curve = GetCurve(i))
            curve->Destroy(false, false);
    }
}

void KZelBoundary::CopyCurves(const KZelBoundary& other)
{
    for (int i = 0; i < other.GetCurveCount(); ++i) {
        const KZelNurbsCurve* curve = other.GetCurve(i);
        KZelObject* clone = curve ? curve->Clone(KZelObject::eZelCloneCopy, nullptr) : nullptr;
        KZelNurbsCurve* copy = dynamic_cast<KZelNurbsCurve*>(clone);
        if (copy && ConnectSrcObject(copy))
            continue;
        // A clone that is not a curve or could not be connected would otherwise be left without a
        // place in the loop.
        if (clone)
            clone->Destroy();
    }
}

bool KZelBoundary::IsValid(bool mustClosed) const
{
    const int count = GetCurveCount();
    // Checking every curve here first lets the loops below use GetCurve without testing for null.
    for (int i = 0; i < count; ++i) {
        const KZelNurbsCurve* curve = GetCurve(i);
        if (!curve || curve->GetDimension() != KZelNurbsCurve::e2D)
            return false;
    }
    if (count == 0)
        return false;
    if (count == 1)
        return GetCurve(0)->GetType() != KZelNurbsCurve::eOpen;
    for (int i = 0; i < count; ++i) {
        if (GetCurve(i)->GetType() != KZelNurbsCurve::eOpen)
            return false;
    }
    if (!mustClosed)
        return true;
    for (int j = 0; j < count; ++j) {
        const KZelNurbsCurve* from = GetCurve(j);
        // The modulo joins the last curve back to the first: three curves are checked as 0 to 1, 1
        // to 2 and 2 to 0.
        const KZelNurbsCurve* to = GetCurve((j + 1) % count);
        // Only a curve with full end multiplicity is sure to pass through its end control points,
        // so other pairs are not compared.
        if (!from->FullMultiplicity() || !to->FullMultiplicity())
            continue;
        // A curve without points has no end to meet.
        const int last = from->GetControlPointsCount() - 1;
        if (last < 0 || to->GetControlPointsCount() == 0 || from->GetControlPointAt(last) != to->GetControlPointAt(0))
            return false;
    }
    return true;
}

bool KZelBoundary::LineSegmentIntersect(const KZelVector4& p1, const KZelVector4& p2, const KZelVector4& p3,
                                        const KZelVector4& p4) const
{
    KZelVector4 a = p2 - p1;
    KZelVector4 b = p4 - p3;
    a.Normalize();
    b.Normalize();
    // Reversing a differing direction lets one comparison catch both parallel and opposite
    // segments.
    if (b != a)
        b = -b;
    if (b == a)
        return false;
    double x = 0.0;
    double y = 0.0;
    const double runA = p2[0] - p1[0];
    const double runB = p4[0] - p3[0];
    // The parallel test has to come first: two vertical segments would leave runB zero in this
    // branch.
    if (std::fabs(runA) <= kVertical) {
        const double slopeB = (p4[1] - p3[1]) / runB;
        x = p2[0];
        y = slopeB * x + (p3[1] - slopeB * p3[0]);
    } else if (std::fabs(runB) <= kVertical) {
        const double slopeA = (p2[1] - p1[1]) / runA;
        x = p4[0];
        y = slopeA * x + (p1[1] - slopeA * p1[0]);
    } else {
        const double slopeA = (p2[1] - p1[1]) / runA;
        const double slopeB = (p4[1] - p3[1]) / runB;
        const double interceptA = p1[1] - slopeA * p1[0];
        const double interceptB = p3[1] - slopeB * p3[0];
        // Solves the two line equations for x. For (0,0)-(2,2) and (0,2)-(2,0) the slopes are 1
        // and -1 and the intercepts 0 and 2, so x = 2 / 2 = 1 and y = 1.
        x = (interceptB - interceptA) / (slopeA - slopeB);
        y = slopeB * x + interceptB;
    }
    // The point found lies on the infinite lines; it counts only if it is within the extent of
    // both segments.
    return Between(x, p1[0], p2[0]) && Between(x, p3[0], p4[0]) && Between(y, p1[1], p2[1]) &&
           Between(y, p3[1], p4[1]);
}

bool KZelBoundary::IsPointInControlHull(const KZelVector4& point) const
{
    const double px = point[0];
    const double py = point[1];
    int crossings = 0;
    for (int c = 0; c < GetCurveCount(); ++c) {
        const KZelNurbsCurve* curve = GetCurve(c);
        const KZelVector4* points = curve ? curve->GetControlPoints() : nullptr;
        const int count = points ? curve->GetControlPointsCount() : 0;
        // Edges join points of the same curve only, so the polygon is closed just where each curve
        // ends at the start of the next.
        for (int j = 1; j < count; ++j) {
            const KZelVector4& a = points[j - 1];
            const KZelVector4& b = points[j];
            // The upward ray crosses an edge whose x range holds px, taken half-open, so that
            // a vertex two edges share counts for one of them only.
            if ((a[0] > px) != (b[0] > px)) {
                // The height at which the edge meets the ray. For the square (0,0), (4,0), (4,4),
                // (0,4), (0,0) and the point (1,1), the bottom edge gives 0 and is not counted,
                // the top edge gives 4 and is, so one crossing means inside.
                const double y = a[1] + (px - a[0]) * (b[1] - a[1]) / (b[0] - a[0]);
                if (y >= py)
                    ++crossings;
            } else if (std::fabs(b[0] - a[0]) <= kVertical && std::fabs(b[0] - px) <= kVertical &&
                       Between(py, a[1], b[1])) {
                // An exactly vertical edge fails the half-open test above, so a point lying on it
                // is counted here.
                ++crossings;
            }
        }
    }
    return crossings % 2 == 1;
}

KZelVector4 KZelBoundary::ComputePointInBoundary() const
{
    const KZelNurbsCurve* first = GetCurve(0);
    const KZelNurbsCurve* last = GetCurve(GetCurveCount() - 1);
    // With no curves the last index is -1, for which GetCurve gives null, so an empty loop also
    // returns here.
    if (!first || !last || first->GetControlPointsCount() < 2 || last->GetControlPointsCount() < 2)
        return KZelVector4();
    const KZelVector4 start = first->GetControlPointAt(0);
    const int lastCount = last->GetControlPointsCount();
    KZelVector4 leaving = first->GetControlPointAt(1) - start;
    // Taken backwards along the last curve, so that both directions point away from the corner
    // where the loop starts and ends.
    KZelVector4 arriving = last->GetControlPointAt(lastCount - 2) - last->GetControlPointAt(lastCount - 1);
    leaving.Normalize();
    arriving.Normalize();
    // For a square starting at (0,0), the directions (1,0) and (0,1) give (0.5, 0.5), normalised
    // to about (0.707, 0.707), and so a point near (0.00707, 0.00707).
    KZelVector4 bisector = (leaving + arriving) / 2.0;
    bisector[3] = 0.0;
    bisector.Normalize();
    // The bisector is already computed, so this flip only serves the comparison below, which then
    // covers opposite directions too.
    if (arriving != leaving)
        arriving = -arriving;
    // Equal or opposite directions have no bisector: take a perpendicular.
    if (arriving == leaving) {
        if (std::fabs(leaving[0]) <= kSameDirection) {
            bisector[0] = 1.0;
            bisector[1] = 0.0;
            bisector[2] = 0.0;
        } else {
            bisector[0] = -leaving[1];
            bisector[1] = leaving[0];
        }
    }
    const KZelVector4 step = bisector * kInside;
    const KZelVector4 inside = start + step;
    // At a reflex corner the bisector points out of the loop, so the opposite side is taken; that
    // second point is returned without a test.
    return IsPointInControlHull(inside) ? inside : start - step;
}

bool KZelBoundary::IsCounterClockwise() const
{
    std::vector<KZelVector4> points;
    for (int c = 0; c < GetCurveCount(); ++c) {
        const KZelNurbsCurve* curve = GetCurve(c);
        const KZelVector4* own = curve ? curve->GetControlPoints() : nullptr;
        if (own)
            points.insert(points.end(), own, own + curve->GetControlPointsCount());
    }
    const int count = static_cast<int>(points.size());
    if (count == 0)
        return false;
    int rightmost = 0;
    // The polygon is convex at an extreme point, so the turn there gives the orientation of the
    // whole loop even if other corners are reflex.
    for (int i = 1; i < count; ++i) {
        if (points[static_cast<size_t>(i)][0] > points[static_cast<size_t>(rightmost)][0])
            rightmost = i;
    }
    const double x = points[static_cast<size_t>(rightmost)][0];
    int previous = rightmost == 0 ? count - 1 : rightmost - 1;
    int next = rightmost == count - 1 ? 0 : rightmost + 1;
    // Neighbours with the same x are skipped, both repeated points where curves join and vertical
    // right-hand edges. The step limit ends the search when all points share one x, a case that
    // then returns false.
    for (int steps = 0; steps < count && points[static_cast<size_t>(previous)][0] == x; ++steps)
        previous = previous == 0 ? count - 1 : previous - 1;
    for (int steps = 0; steps < count && points[static_cast<size_t>(next)][0] == x; ++steps)
        next = next == count - 1 ? 0 : next + 1;
    if (points[static_cast<size_t>(next)][0] == x && points[static_cast<size_t>(previous)][0] == x)
        return false;
    const KZelVector4 a = points[static_cast<size_t>(previous)] - points[static_cast<size_t>(rightmost)];
    const KZelVector4 b = points[static_cast<size_t>(next)] - points[static_cast<size_t>(rightmost)];
    // The cross product of the directions to the previous and next points is negative for a
    // counter-clockwise loop. For (0,0), (4,0), (4,4), (0,4) the rightmost point is (4,0) and its
    // neighbours are (0,0) and (0,4), giving -4 * 4 - 0 * -4 = -16, so true. A zero product also
    // returns true.
    return a[0] * b[1] - a[1] * b[0] <= 0.0;
}

} // namespace zelsdk_2012_0
