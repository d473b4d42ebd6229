/*
 * Tests the constrained Delaunay triangulator on polygons, loops, refused input and its helper
 * functions. Generators at the top make the outlines; the tests run them through the fixture and
 * judge the triangles mainly by geometry: TilingFault where they must tile an outline, TotalArea
 * and HasEdge where the loops leave something else. Tests that look at the mesh afterwards keep
 * the triangulator in an OutlineTriangulation, whose Run must come before the mesh or its vertices
 * are read. The random tests use fixed seeds, so that a failing run comes up again.
 */
#include "triangulationfixture.h"

#include "geometry/conversion/triangulation/vqconstraineddelaunay.h"
#include "geometry/conversion/triangulation/vqlinear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <thread>

using namespace zelsdk_2012_0;
using namespace zeltest;
using vqLinear::Point2;

namespace {

const double kPi = 3.141592653589793;

// Corner 0 lies at (radius, 0) and the others follow counterclockwise. Tests that want a clockwise
// outline reverse the result.
std::vector<Point2> RegularPolygon(int n, double radius = 1.0)
{
    std::vector<Point2> polygon;
    for (int i = 0; i < n; ++i)
        polygon.push_back({radius * std::cos(2 * kPi * i / n), radius * std::sin(2 * kPi * i / n)});
    return polygon;
}

// A polygon star-shaped about the origin: one corner in each of n equal sectors, so that the
// outline is simple and runs counterclockwise.
std::vector<Point2> RandomStarPolygon(std::mt19937& random, int n, double scale)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Point2> polygon;
    for (int i = 0; i < n; ++i) {
        // Corner i lies (i + u) / n of a full turn round, with u from 0 up to 1, so the angles
        // rise from corner to corner. Neighbours are less than two sectors apart, which for n of 4
        // or more is under 180 degrees and keeps the origin inside. With n = 4, corner 1 falls
        // between 90 and 180 degrees.
        const double angle = (i + unit(random)) * 2 * kPi / n;
        // The radius stays between 0.2 and 1 times the scale: no corner reaches the origin, and
        // neighbours can differ by up to a factor of five, which makes deep notches.
        const double radius = (0.2 + 0.8 * unit(random)) * scale;
        polygon.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    return polygon;
}

// A comb: a bar along the bottom with teeth pointing up, counterclockwise.
std::vector<Point2> Comb(int teeth)
{
    // Tips lie at y = 3 and notches at y = 1, walked from right to left, for 2 * teeth + 3 corners
    // in all. Two teeth give (0,0), (4,0), (4,3), (3,1), (2,3), (1,1), (0,3).
    std::vector<Point2> comb = {{0, 0}, {2.0 * teeth, 0}};
    for (int i = teeth; i > 0; --i) {
        comb.push_back({2.0 * i, 3});
        comb.push_back({2.0 * i - 1, 1});
    }
    comb.push_back({0, 3});
    return comb;
}

// A strip wound outwards along a spiral and back, counterclockwise.
std::vector<Point2> Spiral(int corners)
{
    // Half the corners go out along the outer side and half come back along the inner one. The
    // radius grows by 2 pi, about 6.28, per turn while the strip is 3 wide, so neighbouring turns
    // don't touch. The divisions by half - 1 need at least 4 corners.
    const int half = corners / 2;
    const double turns = 10;
    std::vector<Point2> strip;
    for (int i = 0; i < half; ++i) {
        const double angle = 2 * kPi * turns * i / (half - 1);
        strip.push_back({(10 + angle) * std::cos(angle), (10 + angle) * std::sin(angle)});
    }
    for (int i = half - 1; i >= 0; --i) {
        const double angle = 2 * kPi * turns * i / (half - 1);
        strip.push_back({(7 + angle) * std::cos(angle), (7 + angle) * std::sin(angle)});
    }
    // TilingFault and the triangulator's counterclockwise flag both expect a counterclockwise
    // outline, so a strip with negative area is turned round.
    if (PolygonArea(strip) < 0)
        std::reverse(strip.begin(), strip.end());
    return strip;
}

// Either direction counts, because the two triangles that share an edge run along it in opposite
// ways.
bool HasEdge(const std::vector<int32_t>& triangles, int a, int b)
{
    for (size_t i = 0; i < triangles.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            const int from = triangles[i + k];
            const int to = triangles[i + (k + 1) % 3];
            if ((from == a && to == b) || (from == b && to == a))
                return true;
        }
    return false;
}

// The areas are signed, so a clockwise triangle subtracts from the sum. A match with the expected
// area therefore also speaks for the winding.
double TotalArea(const std::vector<Point2>& points, const std::vector<int32_t>& triangles)
{
    double area = 0.0;
    for (size_t i = 0; i < triangles.size(); i += 3)
        area += SignedArea(points[triangles[i]], points[triangles[i + 1]], points[triangles[i + 2]]);
    return area;
}

// The point indices of the mesh's vertices in list order, which is the order of insertion.
std::vector<int> VertexOrder(vqConstrainedDelaunay& triangulator)
{
    std::vector<int> order;
    for (const vqHalfEdgeMesh::Vertex* v = triangulator.mMesh->GetFirstVertex(); v; v = v->mNext) {
        // The index is keyed by the vertex pointer itself, hence the address of v. The enclosing
        // triangle's corners stay in the mesh list after a run and are numbered n, n + 1 and n +
        // 2, so they show up in the order too.
        vqRbTreeNode* node = vqRbTree::Find(&triangulator.mVertexIndex, &v);
        order.push_back(*static_cast<int32_t*>(vqRbTree::ValueOf(&triangulator.mVertexIndex, node)));
    }
    return order;
}

} // namespace

TEST(vqConstrainedDelaunay, ThreePointsGiveTheirTriangleWhateverTheirShape)
{
    // The cases are counterclockwise, clockwise, collinear and coincident. Three points come back
    // as 0, 1, 2 in the order given, so the result says nothing about winding or area here.
    const std::vector<std::vector<Point2>> cases = {
        {{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {0, 1}, {1, 0}}, {{0, 0}, {1, 1}, {2, 2}}, {{5, 5}, {5, 5}, {5, 5}}};
    for (const auto& points : cases) {
        const OutlineResult result = TriangulateOutline(points);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.triangles, (std::vector<int32_t>{0, 1, 2}));
    }
}

TEST(vqConstrainedDelaunay, DegenerateInputGivesTrueAndNothing)
{
    // True with no triangles means that there was nothing to cut, as opposed to a refusal. Three
    // points on a line still give their triangle in the test above; four or more without any area
    // give none.
    const std::vector<Point2> collinearWithin = {{0, 0}, {1, 1e-13}, {2, -1e-13}, {3, 0}};
    const std::vector<Point2> coincident(10000, Point2(3, 4));
    const std::vector<std::pair<const char*, std::vector<Point2>>> cases = {
        {"no point", {}},
        {"one point", {{1, 1}}},
        {"two points", {{1, 1}, {2, 2}}},
        {"two distinct of four", {{0, 0}, {1, 1}, {0, 0}, {1, 1}}},
        {"four on a line", {{0, 0}, {1, 2}, {2, 4}, {-3, -6}}},
        {"on a line within 1e-12", collinearWithin},
        {"10,000 coincident points", coincident},
    };
    for (const auto& entry : cases) {
        // Outline(0) would hold the single entry 0, an index that doesn't exist without points, so
        // the empty case passes no loop at all.
        const OutlineResult result =
            entry.second.empty() ? TriangulateLoops({}, {}, {}) : TriangulateOutline(entry.second);
        EXPECT_TRUE(result.ok) << entry.first;
        EXPECT_TRUE(result.triangles.empty()) << entry.first;
    }
}

// An outline that passes its places again and again: each place is one vertex, and the
// triangles tile the polygon of the places.
TEST(vqConstrainedDelaunay, PointsAtOnePlaceShareOneVertex)
{
    struct Case
    {
        const char* mName;
        std::vector<Point2> mPlaces;
        int mRounds;
    };
    const Case cases[] = {
        {"a square walked twice", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2},
        {"a triangle walked 3,334 times", {{0, 0}, {2, 0}, {0, 2}}, 3334},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const int places = static_cast<int>(c.mPlaces.size());
        std::vector<Point2> outline;
        for (int round = 0; round < c.mRounds; ++round)
            outline.insert(outline.end(), c.mPlaces.begin(), c.mPlaces.end());
        OutlineTriangulation run(outline);
        ASSERT_TRUE(run.Run());
        // The three extra vertices are those of the enclosing triangle. The square walked twice
        // has 8 points but must leave 4 + 3 vertices.
        EXPECT_EQ(VertexOrder(run.triangulator).size(), static_cast<size_t>(places + 3));
        std::vector<int32_t> triangles = run.triangles.Values();
        // A vertex shared by several points may carry the number of any of them. Since the rounds
        // repeat the places in the same order, the remainder gives the place: point 5 of the
        // doubled square is place 1.
        for (int32_t& index : triangles)
            index %= places;
        EXPECT_EQ(TilingFault(c.mPlaces, triangles), "");
    }
}

TEST(vqConstrainedDelaunay, InsertionOrderTakesEveryFifthPointEarly)
{
    const auto sequence = [](int start, int count) {
        vqInsertionOrder order(start, count);
        std::vector<int> indices;
        for (int index = order.Next(); index >= 0; index = order.Next())
            indices.push_back(index);
        EXPECT_EQ(order.Next(), -1) << "stays done";
        return indices;
    };
    // Points from start on come first in plain order, then every fifth of those below start, then
    // the rest. Start 12 of 12 has no first part and start 0 has nothing else. Start 7 gives 7 to
    // 11, then 0 and 5, then 1, 2, 3, 4 and 6.
    EXPECT_EQ(sequence(12, 12), (std::vector<int>{0, 5, 10, 1, 2, 3, 4, 6, 7, 8, 9, 11}));
    EXPECT_EQ(sequence(0, 5), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(sequence(7, 12), (std::vector<int>{7, 8, 9, 10, 11, 0, 5, 1, 2, 3, 4, 6}));

    // The mesh takes its vertices in that order, after the enclosing triangle's three.
    OutlineTriangulation run(RegularPolygon(12));
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(VertexOrder(run.triangulator), (std::vector<int>{12, 13, 14, 0, 5, 10, 1, 2, 3, 4, 6, 7, 8, 9, 11}));
}

TEST(vqConstrainedDelaunay, PolygonsAreTiledByCounterclockwiseTriangles)
{
    // Corners on a straight side must remain corners: the six-point rectangle has to give 4
    // triangles, not 2. TilingFault's area tolerance is relative, so the outline with coordinates
    // up to 2e15 is held to the same measure as the unit square.
    const std::vector<std::pair<const char*, std::vector<Point2>>> cases = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"convex pentagon", RegularPolygon(5)},
        {"convex 33-gon", RegularPolygon(33, 50)},
        {"L-hexagon", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
        {"40-tooth comb", Comb(40)},
        {"collinear corners on a side", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {0, 1}}},
        {"coordinates of 1e15", {{0, 0}, {2e15, 0}, {2e15, 1e15}, {1e15, 1e15}, {1e15, 2e15}, {0, 2e15}}},
    };
    for (const auto& entry : cases) {
        // The two start values insert the points of outlines with six or more corners in different
        // orders, and the tiling must hold for both.
        for (int start : {static_cast<int>(entry.second.size()), 0}) {
            const OutlineResult result = TriangulateOutline(entry.second, start);
            EXPECT_TRUE(result.ok) << entry.first;
            EXPECT_EQ(TilingFault(entry.second, result.triangles), "") << entry.first << ", start " << start;
        }
    }
}

TEST(vqConstrainedDelaunay, ClockwiseFacesWithTheFlagOff)
{
    std::vector<Point2> polygon = RegularPolygon(7);
    std::reverse(polygon.begin(), polygon.end());
    // The flag has to match the way the outline runs for the inside to be kept. The triangles then
    // run clockwise as well, which rules out TilingFault; 7 corners give 5 triangles, so 15
    // indices.
    const OutlineResult result = TriangulateLoops(polygon, Outline(7), {8}, 7, false);
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.triangles.size(), 15u);
    for (size_t i = 0; i < result.triangles.size(); i += 3)
        EXPECT_LT(SignedArea(polygon[result.triangles[i]], polygon[result.triangles[i + 1]],
                             polygon[result.triangles[i + 2]]),
                  0);
}

TEST(vqConstrainedDelaunay, ClosedLoopsRemoveTheFacesOnTheirOuterSide)
{
    // Outer square 0-3 counterclockwise; inner square 4-7.
    const std::vector<Point2> points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {4, 4}, {6, 4}, {6, 6}, {4, 6}};
    // A triangle's centroid lies strictly inside it, so this finds triangles in the inner square
    // without being misled by those that only share its border.
    const auto insideHole = [&](const std::vector<int32_t>& triangles) {
        for (size_t i = 0; i < triangles.size(); i += 3) {
            const Point2 c((points[triangles[i]].x + points[triangles[i + 1]].x + points[triangles[i + 2]].x) / 3,
                           (points[triangles[i]].y + points[triangles[i + 1]].y + points[triangles[i + 2]].y) / 3);
            if (c.x > 4 && c.x < 6 && c.y > 4 && c.y < 6)
                return true;
        }
        return false;
    };

    // Both loops lie end to end in one array, and the sizes count the repeated closing entry.
    // Under the counterclockwise flag faces on a loop's right go; 4, 7, 6, 5 runs clockwise, so
    // its right is the inner square. That leaves 100 - 4 = 96 in area, cut into 8 triangles.
    const OutlineResult hole = TriangulateLoops(points, {0, 1, 2, 3, 0, 4, 7, 6, 5, 4}, {5, 5});
    ASSERT_TRUE(hole.ok);
    EXPECT_EQ(hole.triangles.size(), 24u);
    EXPECT_DOUBLE_EQ(TotalArea(points, hole.triangles), 96.0);
    EXPECT_FALSE(insideHole(hole.triangles));

    const OutlineResult sameWay = TriangulateLoops(points, {0, 1, 2, 3, 0, 4, 5, 6, 7, 4}, {5, 5});
    ASSERT_TRUE(sameWay.ok);
    EXPECT_TRUE(insideHole(sameWay.triangles)) << "a loop running as the outline keeps its inside";
    EXPECT_LT(TotalArea(points, sameWay.triangles), 100.0) << "and loses faces around its corners outside";
}

TEST(vqConstrainedDelaunay, OpenLoopsForceEdgesAndKeepTheHull)
{
    const std::vector<Point2> notch = {{0, 0}, {2, 0}, {2, 2}, {1, 0.5}, {0, 2}};
    // A loop is closed only if its last entry repeats its first. This one ends at 4, so it forces
    // its edges but removes no face: the area is the whole 2 by 2 square, not the 2.5 inside the
    // notched outline.
    const OutlineResult open = TriangulateLoops(notch, {0, 1, 2, 3, 4}, {5});
    ASSERT_TRUE(open.ok);
    EXPECT_DOUBLE_EQ(TotalArea(notch, open.triangles), 4.0) << "the convex hull";
    EXPECT_TRUE(HasEdge(open.triangles, 2, 3));
    EXPECT_TRUE(HasEdge(open.triangles, 3, 4));

    const std::vector<Point2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The four corners lie on one circle, so the Delaunay rule favours neither diagonal and an
    // unforced run holds just one of them. Asking for each in turn means that the constraint must
    // decide in one of the two runs.
    for (const auto& diagonal : {std::vector<int32_t>{0, 2}, std::vector<int32_t>{1, 3}}) {
        const OutlineResult forced = TriangulateLoops(square, diagonal, {2});
        ASSERT_TRUE(forced.ok);
        EXPECT_TRUE(HasEdge(forced.triangles, diagonal[0], diagonal[1]));
    }
    // Of two crossing constraints the later one stays.
    const OutlineResult crossing = TriangulateLoops(square, {0, 2, 1, 3}, {2, 2});
    ASSERT_TRUE(crossing.ok);
    EXPECT_TRUE(HasEdge(crossing.triangles, 1, 3));
    EXPECT_FALSE(HasEdge(crossing.triangles, 0, 2));
}

TEST(vqConstrainedDelaunay, ClockwiseOutlineUnderTheCounterclockwiseFlagLosesItsInside)
{
    std::vector<Point2> convex = RegularPolygon(6);
    std::reverse(convex.begin(), convex.end());
    // Faces on the outline's right are removed, which for a clockwise outline is its inside. A
    // convex outline has nothing else within its hull, so no triangle is left. That is reported as
    // false, unlike degenerate input, which gives true.
    const OutlineResult result = TriangulateOutline(convex);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.triangles.empty());

    // A concave outline keeps only what fills its notch.
    const std::vector<Point2> arrow = {{0, 0}, {0, 2}, {1, 1}, {2, 2}, {2, 0}};
    const OutlineResult notch = TriangulateOutline(arrow);
    ASSERT_TRUE(notch.ok);
    // The notch is the triangle (0,2), (1,1), (2,2), with base 2 and height 1: the one part of the
    // hull that lies outside the arrow.
    EXPECT_DOUBLE_EQ(TotalArea(arrow, notch.triangles), 1.0);
}

TEST(vqConstrainedDelaunay, InputOutsideTheContractIsRefusedBeforeAnyWork)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Point2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct Row
    {
        const char* name;
        std::vector<Point2> points;
        int start;
        std::vector<int32_t> loops;
        std::vector<int32_t> sizes;
    };
    const Row rows[] = {
        {"NaN point", {{0, 0}, {1, 0}, {nan, 1}, {0, 1}}, 4, Outline(4), {5}},
        {"infinite point", {{0, 0}, {inf, 0}, {1, 1}}, 3, Outline(3), {4}},
        {"start below 0", square, -1, Outline(4), {5}},
        {"start above n", square, 5, Outline(4), {5}},
        {"loop entry n", square, 4, {0, 1, 4, 0}, {4}},
        {"negative loop entry", square, 4, {0, -1, 2, 0}, {4}},
        {"negative loop size", square, 4, Outline(4), {-1}},
        {"sizes beyond the entries", square, 4, Outline(4), {6}},
    };
    for (const Row& row : rows) {
        // The triangulator is called directly because TriangulateLoops turns a negative start into
        // n, which would hide the row with start -1.
        PointArray points(row.points);
        IntArray loops(row.loops);
        IntArray sizes(row.sizes);
        // The output starts with three entries, so a count of 0 afterwards shows that a refused
        // call also empties it.
        IntArray triangles({7, 7, 7});
        vqConstrainedDelaunay triangulator;
        EXPECT_FALSE(triangulator.Triangulate(points.array, row.start, loops.array, sizes.array, true, triangles.array))
            << row.name;
        EXPECT_EQ(triangles.array.mCount, 0) << row.name;
        EXPECT_EQ(triangulator.mMesh.Get(), nullptr) << row.name << ": no work done";
    }
}

TEST(vqConstrainedDelaunay, AwkwardLoopsGiveFalseOrAResult)
{
    const std::vector<Point2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<Point2> bowTie = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    const std::vector<Point2> crossed = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {6, 2}, {-2, 2}};
    const std::vector<Point2> doubled = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}};
    const std::vector<Point2> pinched = {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}};
    const std::vector<std::pair<std::vector<int32_t>, std::vector<int32_t>>> loops = {
        {{}, {0}}, {{2}, {1}}, {{0, 2}, {2}}, {{0, 0, 0}, {3}}, {{0, 1, 0}, {3}}, {{}, {}},
    };
    // None of these loops encloses anything: no entries, a lone point, an open diagonal, one
    // corner repeated, an edge walked there and back. The whole unit square must remain each time,
    // even for 0, 1, 0, which counts as closed.
    for (const auto& loop : loops) {
        const OutlineResult result = TriangulateLoops(square, loop.first, loop.second);
        EXPECT_TRUE(result.ok);
        EXPECT_DOUBLE_EQ(TotalArea(square, result.triangles), 1.0);
    }
    // Self-intersecting outlines and repeated corners must merely come back.
    for (const auto& outline : {bowTie, crossed, doubled, pinched}) {
        const OutlineResult result = TriangulateOutline(outline);
        for (int32_t index : result.triangles)
            EXPECT_LT(index, static_cast<int32_t>(outline.size()));
    }
    // The second loop runs from (6, 2) to (-2, 2) and back, straight across two sides of the
    // square, so the constraints conflict. Nothing is asked of the result but whole triangles.
    const OutlineResult twisted = TriangulateLoops(crossed, {0, 1, 2, 3, 0, 4, 5, 4}, {5, 3});
    EXPECT_EQ(twisted.triangles.size() % 3, 0u);

    // 10,000 points on one spot inside a square, and on one of its corners.
    for (const Point2& spot : {Point2(0.5, 0.5), Point2(1, 1)}) {
        std::vector<Point2> crowded = square;
        crowded.insert(crowded.end(), 10000, spot);
        const OutlineResult result = TriangulateLoops(crowded, Outline(4), {5});
        EXPECT_EQ(result.triangles.size() % 3, 0u);
    }
}

TEST(vqConstrainedDelaunay, SeededRandomSimplePolygonsAreTiled)
{
    // Alone, as the geometry converter hands them over; the mesh left behind holds together
    // and every vertex its faces use still has a representative edge.
    std::mt19937 random(41);
    for (int run = 0; run < 500; ++run) {
        // This gives 4 to 200 corners; the lower bound is what RandomStarPolygon needs to keep the
        // origin inside. The scale switches between 0.01 and 100, so a tolerance that suits only
        // one size would show.
        const int n = 4 + static_cast<int>(random() % 197);
        const std::vector<Point2> polygon = RandomStarPolygon(random, n, run % 2 ? 100.0 : 0.01);
        OutlineTriangulation triangulation(polygon);
        ASSERT_TRUE(triangulation.Run()) << "run " << run;
        ASSERT_EQ(TilingFault(polygon, triangulation.triangles.Values()), "") << "run " << run;
        const vqHalfEdgeMesh& mesh = *triangulation.triangulator.mMesh.Get();
        ASSERT_EQ(MeshFault(mesh), "") << "run " << run;
        for (const vqHalfEdgeMesh::Edge* e = mesh.GetFirstEdge(); e; e = e->mListNext)
            ASSERT_NE(e->mOrigin->mEdge, nullptr) << "run " << run;
    }
}

TEST(vqConstrainedDelaunay, SeededRandomSimplePolygonsSideBySideAreTiled)
{
    // 10,000 polygons, fifty to a call, each in a cell of its own and closed by its own loop:
    // every face between them touches a corner on its outer side and goes.
    std::mt19937 random(4141);
    const int perCall = 50;
    for (int call = 0; call < 10000 / perCall; ++call) {
        std::vector<std::vector<Point2>> polygons;
        std::vector<Point2> points;
        std::vector<int32_t> loops;
        std::vector<int32_t> sizes;
        for (int k = 0; k < perCall; ++k) {
            const int n = 4 + static_cast<int>(random() % 197);
            const double scale = k % 2 ? 100.0 : 0.01;
            std::vector<Point2> polygon = RandomStarPolygon(random, n, scale);
            // The cells form rows of ten, 300 apart, and no polygon reaches further than 100 from
            // its centre, so neighbours keep a gap of at least 100. Polygon 13 is centred on (900,
            // 300).
            const Point2 cell(300.0 * (k % 10), 300.0 * (k / 10));
            const int offset = static_cast<int>(points.size());
            // Running to n inclusive closes the loop: offset 10 with n = 4 gives 10, 11, 12, 13,
            // 10.
            for (int i = 0; i <= n; ++i)
                loops.push_back(offset + i % n);
            sizes.push_back(n + 1);
            for (const Point2& p : polygon)
                points.push_back(cell.Plus(p));
            // The polygon is kept unshifted for the tiling check. At coordinates of up to about
            // 2700 the area sum of a polygon only 0.01 in size would lose too many digits for the
            // check's tolerance.
            polygons.push_back(polygon);
        }
        const OutlineResult result = TriangulateLoops(points, loops, sizes);
        ASSERT_TRUE(result.ok) << "call " << call;
        // The triangles of each polygon, in its own indices.
        std::vector<std::vector<int32_t>> pieces(perCall);
        std::vector<int> owner;
        std::vector<int> offsets;
        // The owner list gives the polygon of a point and the offset where that polygon's points
        // begin. With polygons of 5 and 8 corners, point 7 belongs to polygon 1 and is its corner
        // 7 - 5 = 2.
        for (int k = 0, offset = 0; k < perCall; offset += static_cast<int>(polygons[k].size()), ++k) {
            offsets.push_back(offset);
            owner.insert(owner.end(), polygons[k].size(), k);
        }
        for (size_t i = 0; i < result.triangles.size(); i += 3) {
            const int k = owner[result.triangles[i]];
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(owner[result.triangles[i + c]], k) << "call " << call << ": a triangle between polygons";
                pieces[k].push_back(result.triangles[i + c] - offsets[k]);
            }
        }
        for (int k = 0; k < perCall; ++k)
            ASSERT_EQ(TilingFault(polygons[k], pieces[k]), "") << "call " << call << " polygon " << k;
    }
}

TEST(vqConstrainedDelaunay, UnconstrainedRunsLeaveEveryCircumcircleEmpty)
{
    // Distinct points: coincident ones would share one vertex and one index.
    std::mt19937 random(17);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    for (int run = 0; run < 200; ++run) {
        // The set drops repeated points, so a run may have fewer than n. The coarse grid has only
        // 100 places, while n goes up to 203.
        std::set<Point2> distinct;
        const int n = 4 + run;
        for (int i = 0; i < n; ++i) {
            // Every third run on a coarse grid, full of cocircular quadruples.
            if (run % 3 == 0)
                distinct.insert({std::floor(coordinate(random) / 10), std::floor(coordinate(random) / 10)});
            else
                distinct.insert({coordinate(random), coordinate(random)});
        }
        const std::vector<Point2> points(distinct.begin(), distinct.end());
        // Without loops no edge is forced and no face removed, so the result is the plain Delaunay
        // triangulation of the hull.
        const OutlineResult result = TriangulateLoops(points, {}, {});
        ASSERT_TRUE(result.ok) << "run " << run;
        const auto& t = result.triangles;
        for (size_t i = 0; i < t.size(); i += 3) {
            const Point2 &a = points[t[i]], &b = points[t[i + 1]], &c = points[t[i + 2]];
            ASSERT_GE(SignedArea(a, b, c), 0) << "run " << run;
            // The determinant is positive for a point inside the circle through a, b and c. Points
            // on the circle, such as the triangle's own corners, give about 0, and the bound
            // leaves room for rounding.
            for (const Point2& p : points)
                ASSERT_LE(vqLinear::InCircleDeterminant(a, b, c, p), 1e-6) << "run " << run << " triangle " << i / 3;
        }
    }
}

TEST(vqConstrainedDelaunay, LongSpiralNeedsNoDeepStack)
{
    // The gap between the turns is a long, narrow corridor of faces outside the outline. A removal
    // that recursed from face to face along it could go thousands of calls deep.
    const std::vector<Point2> spiral = Spiral(20000);
    const OutlineResult result = TriangulateOutline(spiral);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(TilingFault(spiral, result.triangles), "");
}

TEST(vqConstrainedDelaunay, PlanarLoopsInSpaceAreTriangulatedInTheirPlane)
{
    // The L-hexagon on a tilted plane.
    const std::vector<Point2> flat = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    Array<vqLinear::Vector3> points(vqPoint3ArrayType);
    for (const Point2& p : flat) {
        // Since 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, the y axis is
        // turned but not stretched. Lengths and areas stay those of the flat hexagon.
        const vqLinear::Vector3 lifted(p.x, p.y * 0.6, p.y * 0.8 + 3);
        KDynArray::PushBackCopy(&points.array, &lifted);
    }
    IntArray loop(Outline(6));
    IntArray sizes({7});
    IntArray triangles;
    ASSERT_TRUE(vqConstrainedDelaunay::TriangulatePlanarLoops(points.array, loop.array, sizes.array, triangles.array));
    const std::vector<int32_t> result = triangles.Values();
    EXPECT_EQ(result.size(), 12u);
    // The indices are applied to the flat points, where the area must be 3. The sign is dropped
    // because the winding depends on the side from which the plane is seen.
    EXPECT_DOUBLE_EQ(std::fabs(TotalArea(flat, result)), 3.0);

    IntArray few(Outline(2));
    EXPECT_FALSE(
        vqConstrainedDelaunay::TriangulatePlanarLoops(points.array, few.array, IntArray().array, triangles.array))
        << "no loop";
}

TEST(vqConstrainedDelaunay, HelpersOnIndexArrays)
{
    IntArray indices({4, 7, 9, 7, 2});
    IntArray triangles;
    ASSERT_TRUE(vqConstrainedDelaunay::FanTriangulate(indices.array, triangles.array));
    // Each triangle starts at the first entry and takes the next two neighbours, so 5 entries give
    // 3 triangles. Repeated values are passed through as they are.
    EXPECT_EQ(triangles.Values(), (std::vector<int32_t>{4, 7, 9, 4, 9, 7, 4, 7, 2}));
    EXPECT_FALSE(vqConstrainedDelaunay::FanTriangulate(IntArray({1, 2}).array, triangles.array));

    EXPECT_EQ(vqConstrainedDelaunay::SumOfSizes(indices.array), 29);
    int position = 0;
    // The search starts at position 2, so the 7 at position 1 is passed over and the answer, 3,
    // counts from the start of the array. The second search sees only the 4, and a miss sets the
    // position to -1.
    EXPECT_TRUE(vqConstrainedDelaunay::FindIndex(indices.array, 2, 5, 7, &position));
    EXPECT_EQ(position, 3);
    EXPECT_FALSE(vqConstrainedDelaunay::FindIndex(indices.array, 0, 1, 7, &position));
    EXPECT_EQ(position, -1);

    vqRbTree set;
    vqConstrainedDelaunay::CreatePointSet(&set);
    const Point2 points[] = {{1, 2}, {0, 5}, {1, 2}, {1, 1}};
    ASSERT_TRUE(vqConstrainedDelaunay::AddPointsToSet(&set, points, points + 4));
    // The point (1, 2) is given twice and kept once.
    EXPECT_EQ(set.mCount, 3);
    EXPECT_EQ(*static_cast<Point2*>(vqRbTree::KeyOf(&set, set.mLeft)), Point2(0, 5)) << "x first";
    vqRbTree::DestroyNodes(&set);
    vqRbTree::FreeNodeCache(&set);
}

TEST(vqConstrainedDelaunay, QueriesOnTheTriangulation)
{
    // The L-hexagon is cut into 0-1-3, 1-2-3, 3-4-5 and 0-3-5, which all meet at the reflex corner
    // 3. The edges and faces picked below rely on this cut.
    OutlineTriangulation run({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    ASSERT_TRUE(run.Run());
    vqConstrainedDelaunay& triangulator = run.triangulator;
    const KDynArray& loop = run.loop.array;
    const KDynArray& sizes = run.sizes.array;
    EXPECT_TRUE(triangulator.AllFacesAreTriangles());
    const auto vertex = [&](int i) { return vqArrayAt<vqHalfEdgeMesh::Vertex*>(triangulator.mVertices, i); };
    EXPECT_TRUE(triangulator.HasVertex(vertex(3)));
    EXPECT_FALSE(triangulator.HasVertex(nullptr));

    // The edge is looked up in the outline's direction, from 2 to 3, so its face is the inner
    // triangle 1-2-3 that is used further down.
    vqHalfEdgeMesh::Edge* outline = vqHalfEdgeMesh::FindEdge(vertex(2), vertex(3));
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(triangulator.IsLoopEdge(outline, loop, sizes));
    vqHalfEdgeMesh::Edge* inner = vqHalfEdgeMesh::FindEdge(vertex(0), vertex(3));
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(triangulator.IsLoopEdge(inner, loop, sizes));
    // A flip would replace 0-3 by an edge between 1 and 5, which passes through corner 3 and makes
    // one triangle flat. This border case still counts as flippable.
    EXPECT_TRUE(triangulator.IsFlippable(inner)) << "corner 3 lies on the line from 5 to 1";

    Array<void*> edges(vqPointerArrayType);
    ASSERT_TRUE(vqConstrainedDelaunay::CollectVertexEdges(vertex(3), edges.array));
    EXPECT_EQ(edges.array.mCount, vqConstrainedDelaunay::VertexDegree(vertex(3)));

    Array<void*> corners(vqPointerArrayType);
    PointArray cycle;
    vqHalfEdgeMesh::Face* face = outline->mFace;
    ASSERT_TRUE(vqConstrainedDelaunay::GatherCycle(face->mEdge, corners.array, cycle.array));
    ASSERT_EQ(cycle.array.mCount, 3);
    vqLinear::Vector3 a, b, c;
    vqConstrainedDelaunay::GatherTriangleCorners(face, &a, &b, &c);
    EXPECT_EQ(cycle.Values()[1], Point2(b.x, b.y));

    // Around the reflex corner 3 from its edge to 4 up to its edge to 0: the faces 3-4-5 and 5-0-3.
    vqRbTree marks;
    vqConstrainedDelaunay::CreateFaceMap(&marks);
    ASSERT_TRUE(triangulator.MarkFacesAround(&marks, vqHalfEdgeMesh::FindEdge(vertex(3), vertex(4)),
                                             vqHalfEdgeMesh::FindEdge(vertex(3), vertex(0))));
    EXPECT_EQ(marks.mCount, 2);
    // The corners of triangle 3-1-2 touch every face; the new ones are marked false.
    ASSERT_TRUE(triangulator.UnmarkFacesAroundCycle(&marks, face->mEdge));
    EXPECT_EQ(marks.mCount, triangulator.mMesh->GetFaceCount());
    int marked = 0;
    // The leftmost node comes first and the tree's header serves as the end. The two faces marked
    // true earlier must keep their mark, which makes 2 of the map's 4 entries.
    for (vqRbTreeNode* node = marks.mLeft; node != vqRbTree::Header(&marks); node = vqRbTree::Increment(node))
        marked += *static_cast<bool*>(vqRbTree::ValueOf(&marks, node)) ? 1 : 0;
    EXPECT_EQ(marked, 2);
    vqConstrainedDelaunay::DestroyFaceMap(&marks);

    // Every vertex that faces still use keeps a representative edge after the outside went.
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(vertex(i)->mEdge, nullptr) << i;

    // The split comes last because it changes the faces and edges the checks above rely on. The
    // count is compared with the one before, since it also includes the enclosing triangle's
    // vertices.
    const int before = triangulator.mMesh->GetVertexCount();
    vqHalfEdgeMesh::Vertex* m = triangulator.SplitEdgeAndConnect(inner->mFace, inner, vqLinear::Vector3(0.5, 0.5, 0));
    EXPECT_EQ(triangulator.mMesh->GetVertexCount(), before + 1);
    // The new vertex sits in the middle of 0-3 and is joined to both ends and to the corners 1 and
    // 5 of the two adjoining faces.
    EXPECT_EQ(vqConstrainedDelaunay::VertexDegree(m), 4);
    EXPECT_TRUE(triangulator.AllFacesAreTriangles());
}

TEST(vqConstrainedDelaunayConcurrency, TriangulatorsOnSeparateThreadsShareNothing)
{
    std::vector<std::thread> threads;
    // The strings exist before the first thread starts and each thread writes only the one at its
    // own t, so no lock is needed. Faults are kept as text and checked once all threads have
    // joined.
    std::vector<std::string> faults(3);
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&faults, t] {
            const std::vector<Point2> comb = Comb(10 + t);
            for (int i = 0; i < 20 && faults[t].empty(); ++i) {
                const OutlineResult result = TriangulateOutline(comb);
                faults[t] = result.ok ? TilingFault(comb, result.triangles) : "refused";
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& fault : faults)
        EXPECT_EQ(fault, "");
}
