/*
 * These tests check a geometry library of points, vectors, intervals, boxes, lines, planes and
 * transforms against answers worked out by hand. Many of them walk a table of rows, passing each
 * row to one call and comparing its return code and outputs; the others build a few objects and
 * query them directly. Return codes and simple binary fractions are compared exactly, while
 * results that pass through roots or trigonometry get a small tolerance. The tests share two
 * helpers and the library's global tolerances, which two tests reset to their load values, so the
 * tests can run in any order.
 */
#include "geometry/conversion/triangulation/vqlinear.h"
#include "geometry/conversion/triangulation/vqlinearbox.h"
#include "geometry/conversion/triangulation/vqlinearline.h"
#include "geometry/conversion/triangulation/vqlineartransform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0::vqLinear;

namespace {

const double kPi = 3.141592653589793;

// Compares each component with an absolute tolerance. The default of 1e-12 leaves room for
// rounding in sines and square roots at coordinates of a few units; larger coordinates would need
// a wider one.
void ExpectNear(const Vector3& actual, const Vector3& expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Gives a transform with no special symmetry: two rotations, unequal row scales and a translation.
// The rotations have determinant 1, so the determinant is 2 * 0.5 * 3 = 3, which TransformsInvert
// relies on. Changing a scale here means changing that expected value too.
Transform3 Sample()
{
    Transform3 t = Transform3::Identity();
    t.RotateX(0.3);
    t.RotateZ(-1.1);
    t.ScaleRows(2, 0.5, 3);
    t.mTranslation[0] = 4;
    t.mTranslation[1] = -2;
    t.mTranslation[2] = 7;
    return t;
}

} // namespace

TEST(vqLinear, TolerancesHoldTheirValuesFromLoad)
{
    EXPECT_EQ(smLengthTolerance, 1e-12);
    EXPECT_EQ(smLengthToleranceSquared, 1e-24);
    EXPECT_EQ(smFloatLengthTolerance, 1e-6f);
    EXPECT_EQ(smFloatLengthToleranceSquared, 1e-12f);
    EXPECT_EQ(smCoarseTolerance, 1e-5);
    EXPECT_DOUBLE_EQ(smAngleToleranceSin, std::sin(1.7453292519943297e-7));
    EXPECT_DOUBLE_EQ(smAngleToleranceCos, std::cos(1.7453292519943297e-7));
    EXPECT_EQ(smAngleToleranceSinSquared, smAngleToleranceSin * smAngleToleranceSin);
    EXPECT_EQ(smAngleToleranceCosSquared, smAngleToleranceCos * smAngleToleranceCos);
    // The cosine is copied before the resets, so the last check compares against the value from
    // load. Resetting twice shows that a repeated call changes nothing.
    const double cos = smAngleToleranceCos;
    ResetTolerances();
    ResetTolerances();
    EXPECT_EQ(smLengthTolerance, 1e-12);
    EXPECT_EQ(smAngleToleranceCos, cos);
}

// Threads 0 and 2 reset the tolerances before each of their 1000 checks, while threads 1 and 3
// only read. A reader that caught a passing value other than 1e-12 would be counted.
TEST(vqLinearConcurrency, ResettingTolerancesWhileOthersReadThem)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The counter
        // is captured by reference and outlives the threads, since they are joined before the test
        // returns.
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 1000; ++i) {
                if (t % 2 == 0)
                    ResetTolerances();
                const Point2 corners[3] = {{0, 0}, {1, 0}, {0, 1}};
                // The point lies inside the counterclockwise triangle, so the expected answer is
                // 1. Failures go to an atomic counter and are asserted once, on the main thread.
                if (smLengthTolerance != 1e-12 || Point2(0.2, 0.2).LocateInTriangle(corners, true) != 1)
                    ++wrong;
            }
        });
    }
    // Joining comes before the counter is read, so the total is final. A std::thread destroyed
    // while still joinable would also end the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST(vqLinear, Predicates)
{
    const Point2 origin(0, 0), right(1, 0);
    // The code is 1 to the left of the directed line and 2 to the right, so swapping the ends
    // swaps the codes. Points on the line give 0 even past the segment, as (2, 0) does.
    EXPECT_EQ(Point2(0.5, 1).SideOf(origin, right), 1);
    EXPECT_EQ(Point2(0.5, 1).SideOf(right, origin), 2);
    EXPECT_EQ(Point2(2, 0).SideOf(origin, right), 0);
    EXPECT_EQ(Point2(2, 0).SideOf(right, origin), 0);

    const Point2 triangle[3] = {{0, 0}, {1, 0}, {0, 1}};
    const Point2 line[3] = {{0, 0}, {1, 1}, {2, 2}};
    struct Row
    {
        Point2 p;
        const Point2* corners;
        bool ccw;
        int expected;
    };
    // Code 1 covers the interior, the edges and the corners. Codes 2, 3 and 4 name the first,
    // second or third edge that the point lies beyond: (0.5, -1) is below the edge from corner 0
    // to corner 1, giving 2. Claiming the wrong winding puts an inner point on the wrong side of
    // the first edge, hence 2 again. Collinear corners give -1 whatever the flag.
    const Row rows[] = {
        {{0, 0}, triangle, true, 1},      {{0.5, 0}, triangle, true, 1}, {{0.2, 0.2}, triangle, true, 1},
        {{0.5, -1}, triangle, true, 2},   {{1, 1}, triangle, true, 3},   {{-1, 0.5}, triangle, true, 4},
        {{0.2, 0.2}, triangle, false, 2}, {{3, 3}, line, true, -1},      {{1, 1}, line, false, -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.p.LocateInTriangle(row.corners, row.ccw), row.expected) << row.p.x << ", " << row.p.y;

    // The query point is the centre of the circle through the three corners. The sign is positive
    // for an inner point only when the corners run counterclockwise; swapping the first two
    // reverses the winding and so the sign.
    EXPECT_GT(InCircleDeterminant({0, 0}, {1, 0}, {0, 1}, {0.5, 0.5}), 0);
    EXPECT_LT(InCircleDeterminant({1, 0}, {0, 0}, {0, 1}, {0.5, 0.5}), 0);
    // The three corners lie on the unit circle. A fourth point on it gives 12, one inside gives 1
    // and one outside gives 11.
    EXPECT_EQ(InCircle({1, 0}, {0, 1}, {-1, 0}, {0, -1}, 1e-12), 12);
    EXPECT_EQ(InCircle({1, 0}, {0, 1}, {-1, 0}, {0, 0}, 1e-12), 1);
    EXPECT_EQ(InCircle({1, 0}, {0, 1}, {-1, 0}, {5, 5}, 1e-12), 11);

    // The first two points are the shared edge, the other two the opposite corners. With corners
    // at height 0.1 the opposite angles are about 169 degrees each, well over 180 together, so the
    // edge should be swapped. At height 5 they are about 23 degrees each and the edge stays.
    EXPECT_TRUE(SwapTest({0, 0}, {2, 0}, {1, 0.1}, {1, -0.1})) << "two flat triangles";
    EXPECT_FALSE(SwapTest({0, 0}, {2, 0}, {1, 5}, {1, -5}));
    // Ordering goes by x first and uses y only to break a tie, so (1, 0) is not less than (0, 5)
    // despite its smaller y.
    EXPECT_TRUE(Point2(0, 0) < Point2(0, 1));
    EXPECT_FALSE(Point2(1, 0) < Point2(0, 5));
}

TEST(vqLinear, SegmentIntersections)
{
    struct Row
    {
        const char* name;
        Point2 a0, a1, b0, b1;
        bool hit;
        double t;
        bool pointFlag;
    };
    // The parameter t runs along the first segment and is -1 on a miss. It is not clamped: a
    // crossing at 1 + 1e-9 is accepted within the 1e-6 tolerance and reported as it is. For a
    // collinear overlap t is where the overlap starts, and the flag is set only if the overlap is
    // short enough to count as a point. The flag is also set for "missing", where the lines cross
    // in one point outside the first segment.
    const Row rows[] = {
        {"crossing", {0, 0}, {2, 0}, {1, -1}, {1, 1}, true, 0.5, true},
        {"meeting at the second end", {0, 0}, {1, 0}, {1, 0}, {1, 1}, true, 1.0, true},
        {"just beyond the end", {0, 0}, {1, 0}, {1 + 1e-9, -1}, {1 + 1e-9, 1}, true, 1 + 1e-9, true},
        {"collinear overlap below 0.001", {0, 0}, {1, 0}, {0.9995, 0}, {2, 0}, true, 0.9995, false},
        {"collinear overlap of one point", {0, 0}, {1, 0}, {1 - 1e-9, 0}, {1, 0}, true, 1 - 1e-9, true},
        {"collinear overlap", {0, 0}, {1, 0}, {0.25, 0}, {0.5, 0}, true, 0.25, false},
        {"collinear touching ends", {0, 0}, {1, 0}, {1, 0}, {2, 0}, false, -1, false},
        {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false, -1, false},
        {"parallel apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, -1, false},
        {"missing", {0, 0}, {1, 0}, {2, -1}, {2, 1}, false, -1, true},
        {"too short", {0, 0}, {1e-13, 0}, {0, -1}, {0, 1}, false, -1, false},
    };
    for (const Row& row : rows) {
        double t = 0;
        Vector3 point;
        bool pointFlag = false;
        EXPECT_EQ(IntersectSegments(row.a0, row.a1, row.b0, row.b1, 1e-6, &t, &point, &pointFlag), row.hit) << row.name;
        // This tolerance is much finer than the 1e-9 offsets in the table, so a result rounded or
        // clamped to 1 would fail.
        EXPECT_NEAR(t, row.t, 1e-12) << row.name;
        EXPECT_EQ(pointFlag, row.pointFlag) << row.name;
    }
    double t = 0;
    Vector3 point;
    bool pointFlag = false;
    // The table does not check the intersection point, so one row is repeated for it. ASSERT stops
    // the test on a miss, when the point would mean nothing.
    ASSERT_TRUE(IntersectSegments({0, 0}, {1, 0}, {1, 0}, {1, 1}, 1e-6, &t, &point, &pointFlag));
    ExpectNear(point, {1, 0, 0});
}

TEST(vqLinear, SegmentsAgainstBoxes)
{
    const Box2 box(Point2(0, 0), Point2(1, 1));
    struct Row
    {
        Point2 p, q;
        int outcode, classified;
    };
    // The outcode is that of the first end only: 1 is left of the box, 4 below and 8 above, and
    // they add up, so (-1, -1) gives 5. Class 0 misses, 1 stays inside, 2 starts inside and
    // leaves, and 3 passes straight through. The row with class 4 meets the box only at the corner
    // (1, 0): from (-1, -1) with slope 0.5 it reaches y = 0 at x = 1.
    const Row rows[] = {
        {{-1, 0.2}, {-1, 0.8}, 1, 0},   {{-1, 0.5}, {2, 0.5}, 1, 3},  {{-1, -1}, {2, 0.5}, 5, 4},
        {{0.2, 0.2}, {0.5, 0.5}, 0, 1}, {{0.5, 0.5}, {3, 0.5}, 0, 2}, {{0.5, 2}, {0.5, -2}, 8, 3},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(box.Outcode(row.p), row.outcode);
        EXPECT_EQ(box.ClassifySegment(row.p, row.q), row.classified);
    }
}

TEST(vqLinear, UnitVectors)
{
    // A length of 1e-13 is too short to give a direction, so the vector becomes zero and is marked
    // invalid. Callers have to look at the flag before using it.
    const UnitVector3 tiny(0, 0, 1e-13);
    EXPECT_FALSE(tiny.mValid);
    EXPECT_EQ(Vector3(tiny), Vector3(0, 0, 0));
    const UnitVector3 up(0, 0, 2);
    EXPECT_TRUE(up.mValid);
    EXPECT_EQ(Vector3(up), Vector3(0, 0, 1));
    EXPECT_FALSE(UnitVector3().mValid);
    // Raw neither normalizes nor measures its input, so the caller must supply unit length. Here a
    // vector of length 3 is kept and still marked valid.
    EXPECT_TRUE(UnitVector3::Raw(3, 0, 0).mValid);
    EXPECT_EQ(Vector3(UnitVector3::Raw(3, 0, 0)), Vector3(3, 0, 0)) << "taken as it is";

    // The inputs include zero components and an axis vector, where a fixed choice of helper axis
    // could give a zero cross product. The result must be clearly nonzero, but it need not have
    // unit length.
    for (const UnitVector3& u :
         {UnitVector3(1, 2, 3), UnitVector3(-1, 2, -3), UnitVector3(0, 0, 1), UnitVector3(1, 1, 0)}) {
        const Vector3 across = u.AnyPerpendicular();
        EXPECT_NEAR(Dot(across, u), 0, 1e-12);
        EXPECT_GT(Length(across), 0.1);
    }
    double angle = 0;
    // With an invalid vector the call returns false yet still writes a quarter turn, so the output
    // alone does not show the failure.
    EXPECT_FALSE(UnitVector3::smX.Angle(tiny, &angle));
    EXPECT_EQ(angle, 1.5707963267948966);
    EXPECT_TRUE(UnitVector3::smX.Angle(UnitVector3::smY, &angle));
    EXPECT_DOUBLE_EQ(angle, kPi / 2);
    // The same direction is measured from x towards y in two ranges: the flag selects a
    // nonnegative angle, 270 degrees, or a signed one, -90 degrees.
    EXPECT_DOUBLE_EQ(UnitVector3(0, -1, 0).PolarAngle(UnitVector3::smX, UnitVector3::smY, true), 1.5 * kPi);
    EXPECT_DOUBLE_EQ(UnitVector3(0, -1, 0).PolarAngle(UnitVector3::smX, UnitVector3::smY, false), -0.5 * kPi);
    // The last argument is the least cosine that counts as parallel. At a slope of 1e-3 the cosine
    // is about 1 - 5e-7, below a threshold that is within about 2e-14 of 1. At 1e-9 it rounds to
    // 1.
    EXPECT_FALSE(UnitVector3(1, 1e-3, 0).IsParallel(UnitVector3::smX, smAngleToleranceCos));
    EXPECT_TRUE(UnitVector3(1, 1e-9, 0).IsParallel(UnitVector3::smX, 0.999));
    EXPECT_TRUE(UnitVector3::smX.IsPerpendicular(UnitVector3::smY, 1e-12));

    ExpectNear(RotateAboutAxis({1, 0, 0}, UnitVector3::smZ, kPi / 2), {0, 1, 0});
    ExpectNear(Vector3(UnitVector3::Interpolate(UnitVector3::smX, UnitVector3::smY, 0.5)),
               {std::sqrt(0.5), std::sqrt(0.5), 0});
    // Opposite vectors have no unique turning axis, so only perpendicularity to the start is
    // checked and the exact halfway direction is left open.
    const Vector3 half = Vector3(UnitVector3::Interpolate(UnitVector3::smX, -UnitVector3::smX, 0.5));
    EXPECT_NEAR(Dot(half, UnitVector3::smX), 0, 1e-12) << "opposite vectors turn about a perpendicular";
    // Direction and length are interpolated separately: the direction turns 45 degrees and the
    // length goes from 2 to 4, giving 3 halfway. Averaging the components would give (1, 2, 0), of
    // length about 2.24.
    ExpectNear(InterpolateVector({2, 0, 0}, {0, 4, 0}, 0.5), Vector3(std::sqrt(0.5), std::sqrt(0.5), 0) * 3);
}

TEST(vqLinear, IntervalsAndBoxes)
{
    const Interval a(0, 1), b(1, 2);
    // Intervals that merely touch do not overlap at zero tolerance; a positive tolerance makes
    // them do so.
    EXPECT_FALSE(a.Overlaps(b, 0));
    EXPECT_TRUE(a.Overlaps(b, 0.5));
    // A default interval is unbounded, not empty. It overlaps everything, extending it does not
    // bound it, and its length is reported as -1. To gather values, start from the first one, as
    // with grown below.
    Interval unbounded;
    EXPECT_TRUE(unbounded.IsUnbounded());
    EXPECT_TRUE(unbounded.Overlaps(a, 0));
    unbounded.Extend(5);
    EXPECT_TRUE(unbounded.IsUnbounded());
    EXPECT_EQ(unbounded.Length(), -1);
    Interval grown(3);
    grown.Extend(-1);
    EXPECT_EQ(grown, Interval(-1, 3));
    EXPECT_EQ(grown.Distance(5), 2);
    EXPECT_EQ(a.Gap(Interval(3, 4)), 2);
    EXPECT_EQ(a.Gap(b), 0);
    EXPECT_TRUE(grown.Contains(a, 0));
    EXPECT_FALSE(a.Contains(Interval(), 0));
    Interval joined = a;
    joined.Union(Interval());
    EXPECT_TRUE(joined.IsUnbounded());
    // Touching intervals meet in the single value 1. A gap no wider than the tolerance is itself
    // returned, here from 1 to 1.05. A wider gap gives [0, 0], which looks just like a real
    // meeting at zero.
    EXPECT_EQ(IntersectWithin(a, b, 0), Interval(1, 1));
    EXPECT_EQ(IntersectWithin(a, Interval(1.05, 2), 0.1), Interval(1, 1.05)) << "a near miss: the gap";
    EXPECT_EQ(IntersectWithin(a, Interval(3, 4), 0.1), Interval(0, 0));

    Box3 box;
    EXPECT_EQ(box.Volume(), -1);
    box.Extend(Vector3(1, 2, 3));
    EXPECT_TRUE(box.IsUnbounded()) << "a box grows from a point";
    // Starting from a point makes the box bounded, so extending it works: the volume is 1 * 2 * 3
    // = 6. The distance to (4, 6, 3) uses only the excess on each axis, 3, 4 and 0, giving 5.
    Box3 spanned(Vector3(0, 0, 0));
    spanned.Extend(Vector3(1, 2, 3));
    EXPECT_EQ(spanned.Volume(), 6);
    EXPECT_EQ(spanned.Centre(), Vector3(0.5, 1, 1.5));
    EXPECT_DOUBLE_EQ(spanned.Distance(Vector3(4, 6, 3)), 5);
    EXPECT_TRUE(spanned.Contains(Vector3(1, 2, 3), 0));
    EXPECT_FALSE(spanned.Overlaps(Box3(Vector3(1, 0, 0), Vector3(2, 1, 1)), 0));
    spanned.Union(Box3());
    EXPECT_TRUE(spanned.IsUnbounded());

    Box2 flat(Point2(0, 0), Point2(2, 1));
    EXPECT_EQ(flat.Area(), 2);
    EXPECT_EQ(flat.Centre(), Point2(1, 0.5));
    EXPECT_DOUBLE_EQ(flat.Distance(Point2(5, 5)), 5);
    EXPECT_DOUBLE_EQ(flat.Distance(Box2(Point2(5, 5), Point2(6, 6))), 5);
    EXPECT_TRUE(flat.Contains(Box2(Point2(0.5, 0.5), Point2(1, 1)), 0));
    EXPECT_FALSE(flat.Overlaps(Box2(Point2(2, 0), Point2(3, 1)), 0));
    Box2 clipped = flat;
    // The clip takes the larger low and the smaller high on each axis: x from 1 to 2 and y from 0
    // to 0.5.
    clipped.Intersect(Box2(Point2(1, -1), Point2(5, 0.5)));
    EXPECT_EQ(clipped, Box2(Point2(1, 0), Point2(2, 0.5)));
    Box2 grownFlat = flat;
    grownFlat.Extend(Box2());
    EXPECT_TRUE(grownFlat.IsUnbounded());
    EXPECT_EQ(Box2().Area(), -1);
}

TEST(vqLinear, RaysAgainstBoxes)
{
    const Box2 box(Point2(0, 0), Point2(1, 1));
    struct Row
    {
        Point2 origin, direction;
        bool hit;
    };
    // The ray (-1, 0) along (1, 3) is already at y = 3 when it reaches x = 0, so it misses. From
    // (2, 0.5) the box lies behind, outside the parameter range 0 to 100. A zero direction is a
    // miss even from inside the box.
    const Row rows[] = {
        {{-1, 0.5}, {1, 0}, true}, {{-1, 2}, {1, 0}, false}, {{0.5, -1}, {0, 1}, true}, {{2, -1}, {0, 1}, false},
        {{-1, -1}, {1, 1}, true},  {{-1, 0}, {1, 3}, false}, {{2, 0.5}, {1, 0}, false}, {{0.5, 0.5}, {0, 0}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(box.IntersectRay(row.origin, row.direction, 0, 100), row.hit)
            << row.origin.x << ", " << row.origin.y << " along " << row.direction.x << ", " << row.direction.y;
    EXPECT_TRUE(Box2().IntersectRay({5, 5}, {1, 0}, 0, 1));
}

TEST(vqLinear, QuadraticsAndCollinearity)
{
    struct Row
    {
        double a, b, c;
        int count;
        double r0, r1;
    };
    // Roots come in ascending order even when the leading coefficient is negative, as in -x^2 + 4x
    // - 3 with 1 and 3. A double root is counted twice. With a = 0 the equation is solved as
    // linear, giving one root, and with b = 0 as well the count is 0.
    const Row rows[] = {
        {1, -4, 3, 2, 1, 3}, {0, 2, -4, 1, 2, 0}, {1, 0, 1, 0, 0, 0},   {1, 0, -4, 2, -2, 2},
        {1, 0, 0, 2, 0, 0},  {0, 0, 5, 0, 0, 0},  {-1, 4, -3, 2, 1, 3}, {2, 4, 2, 2, -1, -1},
    };
    for (const Row& row : rows) {
        double roots[2] = {0, 0};
        ASSERT_EQ(SolveQuadratic(row.a, row.b, row.c, roots), row.count) << row.a << " " << row.b << " " << row.c;
        // Roots beyond the count are not compared, since the row holds only filler for them.
        if (row.count > 0) {
            EXPECT_NEAR(roots[0], row.r0, 1e-6);
        }
        if (row.count > 1) {
            EXPECT_NEAR(roots[1], row.r1, 1e-6);
        }
    }

    EXPECT_TRUE(PointsCollinear({0, 0, 0}, {1, 1e-13, 0}, {2, 0, 0}, 1e-12));
    EXPECT_FALSE(PointsCollinear({0, 0, 0}, {1, 1e-9, 0}, {2, 0, 0}, 1e-12));
    EXPECT_TRUE(PointsCollinear({0, 0, 0}, {0, 0, 0}, {5, 5, 0}, 1e-12)) << "two equal points";
    EXPECT_TRUE(PointsCollinear({1, 1, 0}, {0, 0, 0}, {2, 2, 0}, 1e-12)) << "the longest side need not be first";
}

TEST(vqLinear, LinesAndPlanes)
{
    Line3 segment;
    segment.mDirection.mValid = false;
    // FromSegment sets the origin and the unnormalized direction, so parameters 0 and 1 are the
    // segment's ends. For (4, 7, 1) the offset (3, 6, 0) projected on (2, 0, 0) gives 6 / 4 = 1.5.
    segment.FromSegment({1, 1, 1}, {3, 1, 1});
    EXPECT_FALSE(segment.IsValid()) << "the flag is left as it was";
    ExpectNear(segment.PointAt(0.5), {2, 1, 1});
    EXPECT_DOUBLE_EQ(segment.ParameterOf({4, 7, 1}), 1.5);

    const Line3 line = Line3::Through({0, 0, 0}, {2, 0, 0});
    EXPECT_DOUBLE_EQ(line.DistanceTo({5, 3, 4}), 5);
    EXPECT_TRUE(line.Coincides(Line3::Through({7, 0, 0}, {1, 0, 0})));
    // The foot of the perpendicular is at x = -5, which is clamped to parameter 0, the line's
    // origin.
    ExpectNear(line.ClosestPointWithin({-5, 1, 0}, 0, 1), {0, 0, 0});

    const Plane3 plane({0, 0, 2}, UnitVector3(0, 0, 1));
    EXPECT_DOUBLE_EQ(plane.Constant(), -2);
    EXPECT_DOUBLE_EQ(plane.Distance({1, 1, 5}), 3);
    EXPECT_TRUE(plane.IsOnOrAbove({0, 0, 2 - 1e-13}, 1e-12));
    // Planes coincide whichever way their normals point, and any point of the plane may serve as
    // its origin.
    EXPECT_TRUE(plane.Coincides(Plane3({5, 5, 2}, UnitVector3(0, 0, -1))));
    Vector3 point;
    ASSERT_TRUE(IntersectLinePlane(Line3::Through({1, 1, 0}, {1, 1, 1}), plane, 1e-12, &point));
    ExpectNear(point, {1, 1, 2});
    EXPECT_FALSE(IntersectLinePlane(line, plane, 1e-12, &point)) << "parallel";

    ASSERT_TRUE(ClosestPointOnLine(line, Line3::Through({1, -1, 0}, {1, 1, 0}), 1e-12, &point));
    ExpectNear(point, {1, 0, 0});
    EXPECT_FALSE(ClosestPointOnLine(line, Line3::Through({0, 1, 0}, {1, 1, 0}), 1e-12, &point));

    Line3 crossing;
    ASSERT_TRUE(IntersectPlanes(plane, Plane3({3, 0, 0}, UnitVector3(1, 0, 0)), &crossing));
    // Any point of the common line could be its origin and either sign its direction. So the test
    // measures the distance to a known point and the absolute cosine with y.
    EXPECT_NEAR(crossing.DistanceTo({3, 7, 2}), 0, 1e-12);
    EXPECT_NEAR(std::fabs(Dot(crossing.mDirection, UnitVector3::smY)), 1, 1e-12);
    EXPECT_FALSE(IntersectPlanes(plane, Plane3({0, 0, 9}, UnitVector3::smZ), &crossing));
    ASSERT_TRUE(
        IntersectThreePlanes(plane, Plane3({3, 0, 0}, UnitVector3::smX), Plane3({0, -4, 0}, UnitVector3::smY), &point));
    ExpectNear(point, {3, -4, 2});

    const Box3 box(Vector3(0, 0, 0), Vector3(1, 1, 1));
    // The line starts one unit before the box, so it enters at 1 and leaves at 2. A miss is
    // reported as an unbounded interval, which callers must test for before using the ends.
    const Interval through = LineBoxInterval(Line3::Through({-1, 0.5, 0.5}, {0, 0.5, 0.5}), box);
    EXPECT_NEAR(through.mLow, 1, 1e-12);
    EXPECT_NEAR(through.mHigh, 2, 1e-12);
    EXPECT_TRUE(LineBoxInterval(Line3::Through({-1, 5, 0.5}, {0, 5, 0.5}), box).IsUnbounded());

    double tA = 0, tB = 0;
    bool within = false;
    ASSERT_TRUE(
        IntersectLines2(Line2::FromPoints({0, 0}, {2, 0}), Line2::FromPoints({1, -1}, {1, 1}), &tA, &tB, &within));
    EXPECT_DOUBLE_EQ(tA, 0.5);
    EXPECT_DOUBLE_EQ(tB, 0.5);
    EXPECT_TRUE(within);
    EXPECT_FALSE(
        IntersectLines2(Line2::FromPoints({0, 0}, {2, 0}), Line2::FromPoints({0, 1}, {2, 1}), &tA, &tB, &within));
}

TEST(vqLinear, RaysAgainstSegments)
{
    struct Row
    {
        const char* name;
        Point2 origin, direction, s0, s1;
        bool hit, determined;
        double ray, segment;
    };
    // A single crossing fills both parameters even when it lies behind the ray, as the -2 shows. A
    // collinear segment ahead is a hit without one definite point, so it returns true but
    // undetermined. A ray with no direction returns false and undetermined, which sets it apart
    // from a definite miss.
    const Row rows[] = {
        {"crossing", {0, 0}, {1, 0}, {2, -1}, {2, 1}, true, true, 2, 0.5},
        {"behind", {0, 0}, {1, 0}, {-2, -1}, {-2, 1}, false, true, -2, 0.5},
        {"parallel apart", {0, 0}, {1, 0}, {0, 1}, {2, 1}, false, true, 0, 0},
        {"starting at the segment's start", {0, 0}, {1, 0}, {0, 0}, {-2, 0}, true, true, 0, 0},
        {"starting at the segment's end", {0, 0}, {1, 0}, {-2, 0}, {0, 0}, true, true, 0, 1},
        {"collinear behind", {0, 0}, {1, 0}, {-3, 0}, {-2, 0}, false, true, 0, 0},
        {"collinear ahead", {0, 0}, {1, 0}, {2, 0}, {3, 0}, true, false, 0, 0},
        {"no direction", {0, 0}, {0, 0}, {2, 0}, {3, 0}, false, false, 0, 0},
    };
    for (const Row& row : rows) {
        double ray = 0, segment = 0;
        bool determined = false;
        EXPECT_EQ(IntersectRaySegment2(row.origin, row.direction, row.s0, row.s1, &ray, &segment, &determined), row.hit)
            << row.name;
        EXPECT_EQ(determined, row.determined) << row.name;
        EXPECT_DOUBLE_EQ(ray, row.ray) << row.name;
        EXPECT_DOUBLE_EQ(segment, row.segment) << row.name;
    }
}

TEST(vqLinear, PlaneFrames)
{
    // The first axis is (2, 0, 0), from the first point to the second. The second axis is the
    // normal crossed with it, (0, 2, 0), so the third point only fixes the plane and the side.
    // Moving it to (7, 5, 0) therefore gives an equal frame.
    const PlaneFrame frame = PlaneFrame::FromPoints({1, 1, 0}, {3, 1, 0}, {2, 5, 0});
    ExpectNear(Vector3(frame.mNormal), {0, 0, 1});
    ExpectNear(frame.mV, {0, 2, 0});
    // The offset (1, 1, 7) is divided by axes of length 2, giving 0.5 each. The height of 7 is
    // dropped, so mapping back lands on the plane at z = 0.
    const Point2 coordinates = frame.Coordinates({2, 2, 7});
    EXPECT_DOUBLE_EQ(coordinates.x, 0.5);
    EXPECT_DOUBLE_EQ(coordinates.y, 0.5);
    ExpectNear(frame.PointAt(coordinates), {2, 2, 0});
    EXPECT_TRUE(frame.EqualWithin(PlaneFrame::FromPoints({1, 1, 0}, {3, 1, 0}, {7, 5, 0})));

    // A frame whose normal runs along x, at 5 from the z axis: it meets the cylinder of
    // radius 2 about that axis at t = -7 and -3.
    const PlaneFrame across({5, 0, 0}, UnitVector3::smX, {0, 1, 0}, {0, 0, 1}, false);
    double t0 = 0, t1 = 0;
    // The origin is at x = 5, so t = -7 and -3 reach x = -2 and 2, the two sides of the cylinder.
    ASSERT_EQ(across.CylinderHits(Line3::Through({0, 0, 0}, {0, 0, 1}), 2, &t0, &t1), 2);
    EXPECT_NEAR(t0, -7, 1e-9);
    EXPECT_NEAR(t1, -3, 1e-9);
    EXPECT_EQ(across.CylinderHits(Line3::Through({0, 0, 0}, {1, 0, 0}), 2, &t0, &t1), 0) << "along the axis";
}

TEST(vqLinear, TransformsCompose)
{
    Transform3 turn = Transform3::Identity();
    turn.RotateZ(kPi / 2);
    Vector3 moved;
    turn.TransformPoint(&moved, {1, 0, 0});
    ExpectNear(moved, {0, 1, 0});

    // One object in and out: the point is read before it is written.
    const Transform3 sample = Sample();
    Vector3 expected;
    sample.TransformPoint(&expected, {1, 2, 3});
    Vector3 inPlace(1, 2, 3);
    sample.TransformPoint(&inPlace, inPlace);
    EXPECT_EQ(inPlace, expected);
    Vector3 vector(1, 2, 3);
    sample.TransformVector(&vector, vector);
    // Vectors take the linear part only, so the result differs from the transformed point by
    // exactly the translation.
    ExpectNear(vector, expected - sample.Translation());
    Point4 direction(1, 2, 3, 0);
    sample.TransformPoint4(&direction, direction);
    ExpectNear(Vector3(direction.x, direction.y, direction.z), vector); // w = 0 takes no translation
    EXPECT_EQ(direction.w, 0);

    // Compose: first, then this.
    Transform3 composed;
    turn.Compose(&composed, sample);
    Vector3 viaBoth;
    composed.TransformPoint(&viaBoth, {1, 2, 3});
    Vector3 step;
    turn.TransformPoint(&step, expected);
    ExpectNear(viaBoth, step);
    // Append applies its argument after the present transform and Prepend applies it before.
    // Starting from opposite ends, both must reach sample followed by turn.
    Transform3 appended = sample;
    appended.Append(turn);
    EXPECT_TRUE(appended.EqualWithin(composed, 1e-12));
    Transform3 prepended = turn;
    prepended.Prepend(sample);
    EXPECT_TRUE(prepended.EqualWithin(composed, 1e-12));

    Transform3 box = Transform3::Scale(2);
    Box3 out;
    box.TransformBox(&out, Box3(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    EXPECT_EQ(out, Box3(Vector3(0, 0, 0), Vector3(2, 2, 2)));
    box.TransformBox(&out, Box3());
    EXPECT_TRUE(out.IsUnbounded());

    Transform3 mirror = Transform3::Identity();
    mirror.Reflect(Plane3({0, 0, 1}, UnitVector3::smZ));
    mirror.TransformPoint(&moved, {3, 4, 5});
    // Mirroring in the plane z = 1 takes 5 to 2 * 1 - 5 = -3.
    ExpectNear(moved, {3, 4, -3});
    Transform3 about = Transform3::Identity();
    about.RotateAboutLine(kPi, Line3::Through({1, 0, 0}, {1, 0, 1}));
    about.TransformPoint(&moved, {2, 0, 7});
    ExpectNear(moved, {0, 0, 7});
}

TEST(vqLinear, TransformsInvert)
{
    Transform3 singular = Sample();
    // A zero row makes the determinant zero. A failed inversion must leave the matrix as it was,
    // which the copy taken next lets the test check exactly.
    singular.mLinear[1][0] = singular.mLinear[1][1] = singular.mLinear[1][2] = 0;
    const Transform3 before = singular;
    EXPECT_FALSE(singular.Invert());
    EXPECT_EQ(singular, before);
    EXPECT_FALSE(singular.InvertByCofactors());
    EXPECT_FALSE(singular.IsInvertible());

    Transform3 rotation = Transform3::Identity();
    rotation.RotateX(0.7);
    rotation.RotateY(-0.2);
    Transform3 transposed = rotation;
    transposed.Transpose();
    Transform3 inverse = rotation;
    ASSERT_TRUE(inverse.Invert());
    EXPECT_TRUE(inverse.EqualWithin(transposed, 1e-12)) << "a rotation's inverse is its transpose";

    const Transform3 sample = Sample();
    Transform3 byCofactors = sample;
    ASSERT_TRUE(byCofactors.InvertByCofactors());
    EXPECT_TRUE(byCofactors.EqualWithin(sample.Inverse(), 1e-12));
    Transform3 identity;
    sample.Compose(&identity, sample.Inverse());
    EXPECT_TRUE(identity.EqualWithin(Transform3::Identity(), 1e-12));
    EXPECT_NEAR(sample.Determinant(), 3.0, 1e-12);
    EXPECT_NEAR(sample.DeterminantByExpansion(), sample.Determinant(), 1e-12);

    Transform3 normal;
    bool ok = false;
    // This is diag(2, 2, -2), a mirror with determinant -8. Its inverse transposed is diag(0.5,
    // 0.5, -0.5), and the negation for a mirror gives diag(-0.5, -0.5, 0.5).
    Transform3 flip = Transform3::Scale(2);
    flip.mLinear[2][2] = -2;
    flip.NormalMatrixKeepingHandedness(&normal, &ok);
    ASSERT_TRUE(ok);
    Transform3 expected = Transform3::Scale(-0.5);
    expected.mLinear[2][2] = 0.5;
    EXPECT_TRUE(normal.EqualWithin(expected, 1e-15)) << "the inverse transposed, negated for a mirror";
    // For a singular matrix the output is a copy of the input and only the flag reports the
    // failure.
    singular.NormalMatrix(&normal, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(normal, singular);
}

TEST(vqLinear, TurningBetweenDirections)
{
    Transform3 half = Transform3::Identity();
    // Any axis perpendicular to the vector serves for a half turn, so the test checks only where
    // the vector itself ends up.
    half.RotateBetween(UnitVector3(1, 2, 3), -UnitVector3(1, 2, 3));
    Vector3 turned;
    half.TransformVector(&turned, Vector3(UnitVector3(1, 2, 3)));
    ExpectNear(turned, -Vector3(UnitVector3(1, 2, 3)));

    Transform3 none = Transform3::Identity();
    none.RotateBetween(UnitVector3::smY, UnitVector3::smY);
    EXPECT_EQ(none, Transform3::Identity());

    Transform3 quarter = Transform3::Identity();
    quarter.RotateBetween(UnitVector3::smX, UnitVector3::smZ);
    quarter.TransformVector(&turned, {1, 0, 0});
    ExpectNear(turned, {0, 0, 1});
}

TEST(vqLinear, TrianglesAgainstBoxes)
{
    const Point2f centre(0, 0), half(1, 1);
    EXPECT_TRUE(TriangleOverlapsBox(centre, half, {-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}));
    EXPECT_TRUE(TriangleOverlapsBox(centre, half, {-5, -5}, {5, -5}, {0, 5})) << "the box inside the triangle";
    EXPECT_FALSE(TriangleOverlapsBox(centre, half, {2, 2}, {3, 2}, {2, 3}));
    // The slanted edge lies on x + y = 2.3, while the box corner (1, 1) reaches only 2. The ranges
    // in x and y both overlap, so testing the box axes alone would report a hit.
    EXPECT_FALSE(TriangleOverlapsBox(centre, half, {2.2f, 0.1f}, {0.1f, 2.2f}, {3, 3}))
        << "only an edge axis separates";
}

TEST(vqLinear, VectorFamilies)
{
    const Point2 points[] = {{0, 0}, {2, 0}, {2, 2}};
    const double weights[] = {1, 0.5, 0.25};
    EXPECT_EQ(Mean(3, points), Point2(4.0 / 3, 2.0 / 3));
    // The weights are not divided by their sum of 1.75: x is 2 * 0.5 + 2 * 0.25 = 1.5.
    EXPECT_EQ(WeightedSum(3, weights, points), Point2(1.5, 0.5));
    EXPECT_EQ(ParameterAlong(Point2(1, 1), Point2(2, 0)), 0.5);
    // A zero direction gives parameter 0 where the division by its squared length would be 0 / 0.
    EXPECT_EQ(ParameterAlong(Point2(1, 1), Point2(0, 0)), 0);
    Point2 p(3, 4);
    EXPECT_TRUE(p.Normalize());
    EXPECT_TRUE(p.EqualWithin(Point2(0.6, 0.8), 1e-15));
    Point2 zero(0, 0);
    EXPECT_FALSE(zero.Normalize());

    const Vector3f floats[] = {{1, 2, 3}, {3, 2, 1}};
    const Vector3f mean = Mean(2, floats);
    EXPECT_EQ(mean.x, 2.0f);
    EXPECT_EQ(Cross(Vector3f(1, 0, 0), Vector3f(0, 1, 0)).z, 1.0f);
    const Point4 homogeneous[] = {{2, 4, 6, 2}, {0, 0, 0, 2}};
    // The mean is taken over all four components, (1, 2, 3, 2), and then divided by w.
    EXPECT_EQ(Mean(2, homogeneous).Dehomogenize(), Vector3(0.5, 1, 1.5));
    Vector3 v(0, 3, 4);
    EXPECT_TRUE(v.NormalizeThroughUnit());
    ExpectNear(v, {0, 0.6, 0.8}, 1e-15);
    EXPECT_EQ(Clamp(5, 0, 1), 1);
    EXPECT_EQ(Largest(1, 4, 2, 3), 4);
    EXPECT_EQ(Smallest(3, 1, 2), 1);
    EXPECT_DOUBLE_EQ(RadiansToDegrees(DegreesToRadians(30)), 30);
}

namespace {

// A minimal implementation whose results are easy to predict, used to call the interface through
// its base.
struct Square : evalFunction
{
    double Evaluate(double parameter) const override { return parameter * parameter; }
};

} // namespace

TEST(vqLinear, EvaluationFunctionsDeriveFromTheBase)
{
    const Square square;
    // Calling through a base reference shows that the override is reached by virtual dispatch.
    const evalFunction& function = square;
    EXPECT_EQ(function.Evaluate(3), 9);
}
