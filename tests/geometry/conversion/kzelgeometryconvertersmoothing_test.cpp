/*
 * Checks how smoothing by edge is turned into smoothing groups by polygon and back, and how
 * smoothing by edge is derived from normals. An edge value is 0 for hard and 1 for smooth, while a
 * polygon value is a bit mask, and a bit shared by two polygons makes the edge between them
 * smooth. The fixture builds small meshes with known hard edges; the tests convert them and read
 * the outcome back as values or as pairs of points. Hard edges are compared by their points, so
 * those checks do not depend on the order of the edge list.
 */
#include "convertertestsupport.h"

#include <algorithm>
#include <set>

namespace zeltest {
namespace {

using zelconversion::KSlot;
typedef KZelLayerElement E;

const KSlot kSmoothing{E::eSmoothing, false};

class SmoothingTest : public ConverterTest
{
protected:
    /// A smoothing element by edge on the mesh's edges (built here): the listed pairs of
    /// points hard, every other edge smooth.
    KZelLayerElement* EdgeSmoothing(KZelMesh* mesh, const std::set<Pair>& hard)
    {
        // EdgeEnds reads the mesh's edge list, so the list has to be built first; the values then
        // follow it one to one.
        mesh->BuildMeshEdgeArray();
        std::vector<double> values;
        for (const Pair& ends : EdgeEnds(mesh)) {
            // The set holds each pair with its smaller point first, so an edge running from 3 to 2
            // must be looked up as {2, 3} or it would pass for smooth.
            const Pair pair(std::min(ends.first, ends.second), std::max(ends.first, ends.second));
            values.push_back(hard.count(pair) ? 0 : 1);
        }
        return AddElement(mesh, kSmoothing, E::eByEdge, E::eDirect, values);
    }
    /// The hard edges' pairs of points, each smaller point first.
    static std::set<Pair> HardPairs(const KZelMesh* mesh)
    {
        std::set<Pair> hard;
        const std::vector<double> values = DirectOf(mesh, kSmoothing);
        const std::vector<Pair> ends = EdgeEnds(mesh);
        for (size_t e = 0; e < ends.size() && e < values.size(); ++e) {
            if (values[e] == 0)
                hard.insert(Pair(std::min(ends[e].first, ends[e].second), std::max(ends[e].first, ends[e].second)));
        }
        return hard;
    }
    /// Four quads over a 3 x 3 grid of points (index 3y + x).
    KZelMesh* MakeGrid()
    {
        Polygons quads;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                const int i = 3 * y + x;
                quads.push_back({i, i + 1, i + 4, i + 3});
            }
        }
        return MakeMesh(quads, 9);
    }
    /// Polygons each sharing a hard edge with every other one (and smooth edges of their own).
    KZelMesh* MakeMutualNeighbours(int count)
    {
        // Each pair of polygons has two points of its own. Putting the smaller index first makes
        // both polygons name the same two: with count 32, polygons 0 and 1 both list points 2 and
        // 3. Numbers for i >= j stay unused, and no number exceeds 2 * count * count - 1, within
        // the points asked for below.
        auto point = [count](int i, int j, int end) { return 2 * (i * count + j) + end; };
        Polygons polygons(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < count; ++j) {
                if (j == i)
                    continue;
                polygons[static_cast<size_t>(i)].push_back(point(std::min(i, j), std::max(i, j), 0));
                polygons[static_cast<size_t>(i)].push_back(point(std::min(i, j), std::max(i, j), 1));
            }
        }
        return MakeMesh(polygons, 2 * count * count);
    }
    /// Two squares side by side with a normal per corner: its point's normal, shifted by
    /// shift[point] in the second square.
    KZelMesh* SquaresWithNormals(const std::vector<double>& shift, E::EReferenceMode reference = E::eDirect)
    {
        KZelMesh* mesh = MakeSquares(2);
        KZelLayerElement* normals = AddElement(mesh, KSlot{E::eNormal, false}, E::eByPolygonVertex, reference, {});
        auto& direct = static_cast<KZelLayerElementNormal*>(normals)->GetDirectArray();
        auto& indices = static_cast<KZelLayerElementNormal*>(normals)->GetIndexArray();
        for (int i = 0; i < mesh->GetPolygonVertexCount(); ++i) {
            const int point = mesh->GetPolygonVertices()[i];
            // Corners 0 to 3 are the first square's, so only corners from 4 on are shifted. The y
            // component differs between the shared points 2 and 3, so the two ends of their edge
            // do not have the same normal.
            const double shifted = i >= 4 ? shift[static_cast<size_t>(point)] : 0.0;
            direct.Add(KZelVector4(0, point % 2, 1 + shifted, 0));
            if (reference == E::eIndexToDirect)
                indices.Add(i);
        }
        return mesh;
    }
};

TEST_F(SmoothingTest, AllSmoothGivesOneGroupAndAllHardNone)
{
    OpenConverter converter(mManager);
    KZelMesh* smooth = MakeGrid();
    KZelLayerElement* element = EdgeSmoothing(smooth, {});
    ASSERT_TRUE(converter.ComputePolygonSmoothingFromEdgeSmoothing(smooth, 0));
    EXPECT_EQ(element->GetMappingMode(), E::eByPolygon);
    EXPECT_EQ(DirectOf(smooth, kSmoothing), (std::vector<double>{1, 1, 1, 1}));

    KZelMesh* hard = MakeGrid();
    hard->BuildMeshEdgeArray();
    std::set<Pair> all;
    for (const Pair& ends : EdgeEnds(hard))
        all.insert(Pair(std::min(ends.first, ends.second), std::max(ends.first, ends.second)));
    // With no smooth edge left at all, a polygon gets the mask 0 instead of a group of its own.
    EdgeSmoothing(hard, all);
    ASSERT_TRUE(converter.ComputePolygonSmoothingFromEdgeSmoothing(hard, 0));
    EXPECT_EQ(DirectOf(hard, kSmoothing), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(SmoothingTest, AHardSharedEdgeSeparatesTwoGroupsBothWays)
{
    OpenConverter converter(mManager);
    // Two squares have 4 + 4 - 1 = 7 edges, and only the shared one is hard. The groups are the
    // masks 1 and 2, which have no common bit, so the way back finds this edge hard and the outer
    // edges smooth.
    KZelMesh* mesh = MakeSquares(2);
    KZelLayerElement* element = EdgeSmoothing(mesh, {{2, 3}});
    ASSERT_TRUE(converter.ComputePolygonSmoothingFromEdgeSmoothing(mesh, 0));
    EXPECT_EQ(DirectOf(mesh, kSmoothing), (std::vector<double>{1, 2}));

    ASSERT_TRUE(converter.ComputeEdgeSmoothingFromPolygonSmoothing(mesh, 0));
    EXPECT_EQ(element->GetMappingMode(), E::eByEdge);
    EXPECT_EQ(DirectOf(mesh, kSmoothing).size(), 7u);
    EXPECT_EQ(HardPairs(mesh), (std::set<Pair>{{2, 3}}));
}

// Three quads about a cube's corner: A and B, B and C smooth, C and A hard. C is hard against
// the region of A and leaves it; its region then shares a group with B across their smooth
// edge.
TEST_F(SmoothingTest, APolygonHardAgainstItsOwnRegionStartsAnother)
{
    KZelMesh* mesh = MakeMesh({{0, 1, 2, 3}, {0, 3, 4, 5}, {0, 5, 6, 1}}, 7);
    EdgeSmoothing(mesh, {{0, 1}});
    OpenConverter converter(mManager);
    ASSERT_TRUE(converter.ComputePolygonSmoothingFromEdgeSmoothing(mesh, 0));
    // The masks 1 and 3 have 1 in common, 3 and 2 have 2 in common, while 1 and 2 share nothing:
    // just the edge {0, 1} between A and C is hard.
    EXPECT_EQ(DirectOf(mesh, kSmoothing), (std::vector<double>{1, 3, 2}));
    ASSERT_TRUE(converter.ComputeEdgeSmoothingFromPolygonSmoothing(mesh, 0));
    EXPECT_EQ(HardPairs(mesh), (std::set<Pair>{{0, 1}}));
}

TEST_F(SmoothingTest, ThirtyThreeGroupsAreOneTooMany)
{
    OpenConverter converter(mManager);
    // Each of the 32 polygons is hard against the other 31 and so needs a bit that none of them
    // has, which uses up a 32-bit mask.
    KZelMesh* fits = MakeMutualNeighbours(32);
    std::set<Pair> shared;
    // Some of these pairs belong to no polygon; EdgeSmoothing only looks up edges the mesh has, so
    // they do no harm.
    for (int i = 0; i < 32 * 32; ++i)
        shared.insert(Pair(2 * i, 2 * i + 1));
    EdgeSmoothing(fits, shared);
    ASSERT_TRUE(converter.ComputePolygonSmoothingFromEdgeSmoothing(fits, 0));
    const std::vector<double> masks = DirectOf(fits, kSmoothing);
    ASSERT_EQ(masks.size(), 32u);
    // Polygon 31 has the mask 1u << 31, which reads back as a negative number. It goes through int
    // because converting a negative double straight to unsigned is undefined.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(static_cast<unsigned>(static_cast<int>(masks[static_cast<size_t>(i)])), 1u << i) << i;

    KZelMesh* tooMany = MakeMutualNeighbours(33);
    shared.clear();
    for (int i = 0; i < 33 * 33; ++i)
        shared.insert(Pair(2 * i, 2 * i + 1));
    KZelLayerElement* element = EdgeSmoothing(tooMany, shared);
    const std::vector<double> before = DirectOf(tooMany, kSmoothing);
    EXPECT_FALSE(converter.ComputePolygonSmoothingFromEdgeSmoothing(tooMany, 0));
    EXPECT_EQ(element->GetMappingMode(), E::eByEdge);
    EXPECT_EQ(DirectOf(tooMany, kSmoothing), before);
}

TEST_F(SmoothingTest, ConversionsRefuseOtherModesAndLayers)
{
    OpenConverter converter(mManager);
    KZelMesh* mesh = MakeSquares(2);
    KZelLayerElement* element = EdgeSmoothing(mesh, {});
    EXPECT_FALSE(converter.ComputeEdgeSmoothingFromPolygonSmoothing(mesh, 0)) << "already by edge";
    EXPECT_FALSE(converter.ComputePolygonSmoothingFromEdgeSmoothing(mesh, 1));
    EXPECT_FALSE(converter.ComputePolygonSmoothingFromEdgeSmoothing(nullptr, 0));
    // Only the mode changes and the seven values stay, so the last check shows that none of the
    // refused calls wrote to them.
    element->SetMappingMode(E::eByVertice);
    EXPECT_FALSE(converter.ComputePolygonSmoothingFromEdgeSmoothing(mesh, 0));
    EXPECT_EQ(DirectOf(mesh, kSmoothing), std::vector<double>(7, 1));
}

// The triangulations carry smoothing per polygon, so that new edges do not change it.
TEST_F(SmoothingTest, TriangulationsTurnEdgeSmoothingIntoGroups)
{
    KZelMesh* source = MakeSquares(2);
    EdgeSmoothing(source, {{2, 3}});
    OpenConverter converter(mManager);
    KZelMesh* strip = converter.TriangulateMesh(source);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(DirectOf(strip, kSmoothing), (std::vector<double>{1, 1, 2, 2}));
    bool status = false;
    KZelMesh* advanced = converter.TriangulateMeshAdvance(source, status);
    ASSERT_NE(advanced, nullptr);
    EXPECT_EQ(DirectOf(advanced, kSmoothing), (std::vector<double>{1, 1, 2, 2}));
    EXPECT_EQ(source->GetLayer(0)->GetSmoothing()->GetMappingMode(), E::eByEdge) << "the source keeps its edges";
}

// ---------------------------------------------------------------------------------------
// From normals

TEST_F(SmoothingTest, EdgesBetweenEqualNormalsAreSmoothAndTheOthersHard)
{
    OpenConverter converter(mManager);
    struct Case
    {
        const char* what;
        std::vector<double> shift;
        E::EReferenceMode reference;
        std::set<Pair> hard;
    };
    // The six outer edges belong to one square only and come out hard even where all normals
    // agree; the edge {2, 3} alone depends on the comparison.
    const std::set<Pair> borders = {{0, 1}, {0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 5}};
    std::set<Pair> all = borders;
    all.insert(Pair(2, 3));
    // Shifts of 5e-7 stay below the tolerance of 1e-6, while 1e-3 at point 3 alone is enough to
    // make the whole edge hard.
    const Case cases[] = {
        {"the same normals", std::vector<double>(6, 0), E::eDirect, borders},
        {"normals within 1e-6", {0, 0, 5e-7, -5e-7, 0, 0}, E::eDirect, borders},
        {"normals through indices", std::vector<double>(6, 0), E::eIndexToDirect, borders},
        {"one end differs", {0, 0, 0, 1e-3, 0, 0}, E::eDirect, all},
    };
    for (const Case& c : cases) {
        KZelMesh* mesh = SquaresWithNormals(c.shift, c.reference);
        ASSERT_TRUE(converter.ComputeEdgeSmoothingFromNormals(mesh)) << c.what;
        const KZelLayerElementSmoothing* smoothing = mesh->GetLayer(0)->GetSmoothing();
        ASSERT_NE(smoothing, nullptr) << c.what;
        EXPECT_EQ(smoothing->GetMappingMode(), E::eByEdge) << c.what;
        EXPECT_EQ(HardPairs(mesh), c.hard) << c.what;
    }
}

TEST_F(SmoothingTest, AnEdgeOfThreePolygonsIsHardAndNormalsByPointAreSmooth)
{
    OpenConverter converter(mManager);
    KZelMesh* mesh = SquaresWithNormals(std::vector<double>(6, 0));
    // The triangle runs along the edge between 2 and 3 as its third polygon; the two squares still
    // agree there, which without the triangle would make the edge smooth.
    mesh->BeginPolygon();
    for (int point : {3, 2, 0})
        mesh->AddPolygon(point);
    auto& normals = mesh->GetLayer(0)->GetNormals()->GetDirectArray();
    for (int i = 0; i < 3; ++i)
        normals.Add(KZelVector4(0, 0, 1, 0));
    ASSERT_TRUE(converter.ComputeEdgeSmoothingFromNormals(mesh));
    EXPECT_EQ(HardPairs(mesh).count(Pair(2, 3)), 1u);

    KZelMesh* byPoint = MakeSquares(2);
    // A point has one normal for all its polygons, so no edge can differ, and here the outer edges
    // are smooth as well.
    AddElement(byPoint, KSlot{E::eNormal, false}, E::eByVertice, E::eDirect, {1, 1, 1, 1, 1, 1});
    ASSERT_TRUE(converter.ComputeEdgeSmoothingFromNormals(byPoint));
    EXPECT_EQ(DirectOf(byPoint, kSmoothing), std::vector<double>(7, 1));
}

TEST_F(SmoothingTest, TheNewElementTakesTheOldOnesPlace)
{
    OpenConverter converter(mManager);
    KZelMesh* mesh = SquaresWithNormals(std::vector<double>(6, 0));
    mesh->CreateLayer();
    // The old element sits in layer 1 while the normals are in layer 0; the new one has to appear
    // in layer 1.
    KZelLayerElementSmoothing* old =
        static_cast<KZelLayerElementSmoothing*>(mesh->GetLayer(1)->CreateLayerElementOfType(E::eSmoothing));
    old->GetDirectArray().Add(5);
    ASSERT_TRUE(converter.ComputeEdgeSmoothingFromNormals(mesh));
    const KZelLayerElementSmoothing* made = mesh->GetLayer(1)->GetSmoothing();
    EXPECT_NE(made, old);
    EXPECT_EQ(made->GetDirectArray().GetCount(), 7);
    // The old element is still read after its replacement, so it must be emptied and not
    // destroyed.
    EXPECT_EQ(old->GetDirectArray().GetCount(), 0) << "the old element is cleared";
    EXPECT_EQ(mesh->GetLayer(0)->GetSmoothing(), nullptr);
}

TEST_F(SmoothingTest, UnsuitableNormalsOrARefusedLockAnswerFalse)
{
    OpenConverter converter(mManager);
    KZelMesh* indexed = SquaresWithNormals(std::vector<double>(6, 0));
    indexed->GetLayer(0)->GetNormals()->SetReferenceMode(E::eIndex);
    EXPECT_FALSE(converter.ComputeEdgeSmoothingFromNormals(indexed));
    EXPECT_EQ(indexed->GetLayer(0)->GetSmoothing(), nullptr) << "nothing is made";
    KZelMesh* byPolygon = MakeSquares(2);
    AddElement(byPolygon, KSlot{E::eNormal, false}, E::eByPolygon, E::eDirect, {1, 1});
    EXPECT_FALSE(converter.ComputeEdgeSmoothingFromNormals(byPolygon));
    EXPECT_FALSE(converter.ComputeEdgeSmoothingFromNormals(MakeSquares(2)));
    EXPECT_FALSE(converter.ComputeEdgeSmoothingFromNormals(nullptr));

    KZelMesh* locked = SquaresWithNormals(std::vector<double>(6, 0));
    auto& normals = locked->GetLayer(0)->GetNormals()->GetDirectArray();
    // While the write lock is held the normals cannot be read. The call answers false, yet by then
    // it has put its element in place with 7 zeros, so false does not mean an unchanged mesh.
    KZelVector4* held = normals.GetLocked(KZelLayerElementArray::eWriteLock);
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(converter.ComputeEdgeSmoothingFromNormals(locked));
    normals.Release(&held);
    ASSERT_NE(locked->GetLayer(0)->GetSmoothing(), nullptr) << "the new element is in place";
    EXPECT_EQ(DirectOf(locked, kSmoothing), std::vector<double>(7, 0));
}

} // namespace
} // namespace zeltest
