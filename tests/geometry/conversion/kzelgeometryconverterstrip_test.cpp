/*
 * Checks two ways of cutting polygons into triangles: TriangulateMesh, which makes a new mesh and
 * carries the edge list along, and TriangulatePolygon, which clips ears off one polygon. The strip
 * tests compare edges by their position among the polygon vertices and by the points they join,
 * before and after the call. The ear tests pass their polygons through one helper that returns the
 * count, the written corner list and the polygons added to a mesh, so the three can be checked
 * against each other.
 */
#include "convertertestsupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace zeltest {
namespace {

using zelconversion::KSlot;
typedef KZelLayerElement E;

class StripTest : public ConverterTest
{
protected:
    KZelMesh* Strip(const KZelMesh* source)
    {
        KZelMesh* mesh = OpenConverter(mManager).TriangulateMesh(source);
        // ASSERT macros need a void function, so this only records the failure, and the callers
        // test for null again before going on.
        EXPECT_NE(mesh, nullptr);
        return mesh;
    }
};

// A triangle (polygon vertices 0 to 2) and a quad (3 to 6) sharing the points 1 and 2: the
// triangle's edges stay at 0, 1, 2; the quad's move to e, e + 1, e + 3, e + 4 with e = 3, and
// its diagonal is appended at e + 2.
TEST_F(StripTest, EdgesMoveWithTheirSidesAndDiagonalsAreAppended)
{
    KZelMesh* source = MakeMesh({{0, 1, 2}, {1, 3, 4, 2}}, 5);
    source->BuildMeshEdgeArray();
    ASSERT_EQ(source->GetMeshEdgeCount(), 6);
    const std::vector<Pair> sourceEnds = EdgeEnds(source);

    KZelMesh* mesh = Strip(source);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(AllCorners(mesh), (Polygons{{0, 1, 2}, {1, 3, 4}, {4, 2, 1}}));
    // The quad's corners now take the places 3 to 8 as 1, 3, 4, 4, 2, 1. Its side from 4 to 2
    // moves from place 5 to 6, and the diagonal from 4 to 1 at place 5 becomes the seventh edge.
    EXPECT_EQ(EdgePositions(mesh), (std::vector<int>{0, 1, 2, 3, 4, 6, 5}));
    const std::vector<Pair> ends = EdgeEnds(mesh);
    EXPECT_EQ(std::vector<Pair>(ends.begin(), ends.begin() + 6), sourceEnds) << "each edge joins the same points";

    KZelMesh* bare = Strip(MakeMesh({{0, 1, 2}, {1, 3, 4, 2}}, 5));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetMeshEdgeCount(), 0) << "no edges in, none out";
}

TEST_F(StripTest, LongPolygonsKeepEverySideAndTheirDiagonals)
{
    for (int n : {5, 6, 7, 172, 173, 400}) {
        std::vector<int> corners;
        for (int i = 0; i < n; ++i)
            corners.push_back(i);
        // The triangle in front shares no point with the polygon and makes it start at polygon
        // vertex 3 instead of 0.
        KZelMesh* source = MakeMesh({{n, n + 1, n + 2}, corners}, n + 3);
        source->BuildMeshEdgeArray();
        KZelMesh* mesh = Strip(source);
        ASSERT_NE(mesh, nullptr);
        // A polygon of n corners gives n - 2 triangles and n - 3 diagonals; for n = 5 this is 4
        // polygons with the leading triangle, and 8 + 2 = 10 edges.
        ASSERT_EQ(mesh->GetPolygonCount(), 1 + n - 2) << n;
        ASSERT_EQ(mesh->GetMeshEdgeCount(), source->GetMeshEdgeCount() + n - 3) << n;
        const std::vector<int> positions = EdgePositions(mesh);
        const std::vector<Pair> ends = EdgeEnds(mesh);
        const std::vector<Pair> sourceEnds = EdgeEnds(source);
        for (int j = 0; j < source->GetMeshEdgeCount(); ++j) {
            EXPECT_EQ(ends[static_cast<size_t>(j)], sourceEnds[static_cast<size_t>(j)]) << n << " edge " << j;
            EXPECT_GE(positions[static_cast<size_t>(j)], 0) << n << " edge " << j;
        }
        // The diagonals run inside the polygon, each once.
        std::set<Pair> diagonals;
        for (size_t j = static_cast<size_t>(source->GetMeshEdgeCount()); j < ends.size(); ++j) {
            const Pair pair(std::min(ends[j].first, ends[j].second), std::max(ends[j].first, ends[j].second));
            // Corner i is point i here, so a side joins neighbouring numbers or 0 and n - 1; any
            // other pair is a diagonal.
            EXPECT_TRUE(pair.second - pair.first > 1 && !(pair.first == 0 && pair.second == n - 1)) << n;
            EXPECT_TRUE(diagonals.insert(pair).second) << n;
            EXPECT_GE(positions[j], 0) << n;
        }
    }
}

// A line of two corners shares its side with the triangle after it: that edge moves to the
// triangle. Another line stands alone: its edge goes, with its crease value.
TEST_F(StripTest, EdgesOfLeftOutPolygonsMoveToAKeptTriangleOrGo)
{
    KZelMesh* source = MakeMesh({{3, 4}, {0, 1}, {0, 1, 2}}, 5);
    source->BuildMeshEdgeArray();
    ASSERT_EQ(EdgeEnds(source), (std::vector<Pair>{{3, 4}, {0, 1}, {1, 2}, {2, 0}}));
    // The values belong to the edges by position in the list. When the edge {3, 4} goes, its 0.9
    // has to go too, or every later edge would take the value of the one before it.
    AddElement(source, KSlot{E::eEdgeCrease, false}, E::eByEdge, E::eDirect, {0.9, 0.1, 0.2, 0.3});

    KZelMesh* mesh = Strip(source);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(AllCorners(mesh), (Polygons{{0, 1, 2}}));
    EXPECT_EQ(EdgeEnds(mesh), (std::vector<Pair>{{0, 1}, {1, 2}, {2, 0}}));
    EXPECT_EQ(EdgePositions(mesh), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(DirectOf(mesh, KSlot{E::eEdgeCrease, false}), (std::vector<double>{0.1, 0.2, 0.3}));

    // Without elements by edge only the list changes.
    KZelMesh* plain = MakeMesh({{3, 4}, {0, 1, 2}}, 5);
    plain->BuildMeshEdgeArray();
    KZelMesh* result = Strip(plain);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(EdgeEnds(result), (std::vector<Pair>{{0, 1}, {1, 2}, {2, 0}}));
}

// ---------------------------------------------------------------------------------------
// Ear clipping

class EarTest : public ConverterTest
{
protected:
    struct Result
    {
        int count;
        std::vector<int> triangles;
        Polygons added;
    };

    /// Ear clipping of the points given in the xy plane, through corner list start 2 (two
    /// unused entries first), about the normal.
    Result Clip(const std::vector<std::pair<double, double>>& corners, const KZelVector4& normal)
    {
        std::vector<KZelVector4> points;
        // The entries before the start are no valid point indices, so reading from the beginning
        // of the list instead of from the start would be noticed.
        std::vector<int> list = {-5, -5};
        for (size_t i = 0; i < corners.size(); ++i) {
            points.push_back(KZelVector4(corners[i].first, corners[i].second, 0));
            list.push_back(static_cast<int>(i));
        }
        KZelMesh* mesh = MakeMesh({}, 0);
        const int n = static_cast<int>(corners.size());
        Result result;
        // A polygon of n corners gives at most n - 2 triangles. Below 2 corners the size would be
        // negative, and huge once cast to size_t, hence the 0.
        result.triangles.assign(n >= 3 ? static_cast<size_t>(3 * (n - 2)) : 0, -1);
        KZelVector4 axis = normal;
        result.count = OpenConverter(mManager).TriangulatePolygon(mesh, points.data(), list.data(),
                                                                  result.triangles.data(), 2, axis, 4, n);
        // Cuts off the places that no triangle was written to; a negative count is taken as 0.
        result.triangles.resize(static_cast<size_t>(3 * std::max(result.count, 0)));
        result.added = AllCorners(mesh);
        return result;
    }
    static std::vector<int> Flat(const Polygons& polygons)
    {
        std::vector<int> flat;
        for (const std::vector<int>& polygon : polygons)
            flat.insert(flat.end(), polygon.begin(), polygon.end());
        return flat;
    }
};

TEST_F(EarTest, TheLShapedHexagonNeverClipsItsReflexCorner)
{
    const Result result = Clip({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, KZelVector4(0, 0, 1, 0));
    EXPECT_EQ(result.count, 4);
    // Each triangle reads previous, clipped and next corner. The clipped ones are 5, 4, 0 and 1,
    // so the reflex corner 3 is never cut off itself.
    EXPECT_EQ(result.triangles, (std::vector<int>{4, 5, 0, 3, 4, 0, 3, 0, 1, 3, 1, 2}));
    EXPECT_EQ(Flat(result.added), result.triangles) << "each triangle is added as a polygon";
}

TEST_F(EarTest, ASquareTiesAndClipsAtTheCurrentCornerFirst)
{
    const Result result = Clip({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, KZelVector4(0, 0, 1, 0));
    EXPECT_EQ(result.count, 2);
    // All corners have the same angle; corner 0 goes first with its neighbours 3 and 1, then
    // corner 1 of the remaining 1, 2, 3.
    EXPECT_EQ(result.triangles, (std::vector<int>{3, 0, 1, 3, 1, 2}));
}

TEST_F(EarTest, ConvexPolygonsAreCutWhateverTheirShape)
{
    // A quad whose corner cosines differ, a regular octagon and a triangle.
    const Result quad = Clip({{0, 0}, {3, 0}, {3, 1}, {0, 2}}, KZelVector4(0, 0, 1, 0));
    EXPECT_EQ(quad.count, 2);
    std::vector<std::pair<double, double>> octagon;
    for (int i = 0; i < 8; ++i)
        octagon.emplace_back(std::cos(M_PI * i / 4), std::sin(M_PI * i / 4));
    EXPECT_EQ(Clip(octagon, KZelVector4(0, 0, 1, 0)).count, 6);
    const Result triangle = Clip({{0, 0}, {1, 0}, {0, 1}}, KZelVector4(0, 0, 1, 0));
    EXPECT_EQ(triangle.triangles, (std::vector<int>{2, 0, 1}));
}

TEST_F(EarTest, PolygonsWithoutEarsStopAfterAFullCycle)
{
    // Counterclockwise corners about -z; a bow tie and a point that is not a number end
    // without harm, with the triangles found so far.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // About -z each corner of this pentagon turns the wrong way, so there is no ear to begin with.
    const Result reversed = Clip({{0, 0}, {1, 0}, {1.5, 1}, {0.5, 2}, {-0.5, 1}}, KZelVector4(0, 0, -1, 0));
    EXPECT_EQ(reversed.count, 0);
    EXPECT_TRUE(reversed.added.empty());
    // How many ears such corners give is left open; the bound is n - 2, and the corner list and
    // the mesh must still agree.
    const Result bowTie = Clip({{0, 0}, {1, 1}, {1, 0}, {0, 1}}, KZelVector4(0, 0, 1, 0));
    EXPECT_LE(bowTie.count, 2);
    EXPECT_EQ(Flat(bowTie.added), bowTie.triangles);
    const Result notANumber = Clip({{0, 0}, {1, 0}, {nan, 1}, {0, 1}, {-1, 0.5}}, KZelVector4(0, 0, 1, 0));
    EXPECT_LE(notANumber.count, 3);
    EXPECT_EQ(Flat(notANumber.added), notANumber.triangles);
}

TEST_F(EarTest, FewerThanThreeCornersGiveNothing)
{
    EXPECT_EQ(Clip({{0, 0}, {1, 0}}, KZelVector4(0, 0, 1, 0)).count, 0);
    EXPECT_EQ(Clip({}, KZelVector4(0, 0, 1, 0)).count, 0);
    KZelVector4 normal(0, 0, 1, 0);
    // Three corners are asked for, but all the pointers are null; the answer has to be 0 without
    // any of them being read.
    EXPECT_EQ(OpenConverter(mManager).TriangulatePolygon(nullptr, nullptr, nullptr, nullptr, 0, normal, -1, 3), 0);
}

} // namespace
} // namespace zeltest
