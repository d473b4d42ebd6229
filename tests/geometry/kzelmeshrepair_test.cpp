/*
 * Checks the mesh operations that drop polygons using a point twice, split shared points into one
 * per polygon corner, and merge close points again. Expected results come from literals in the
 * tests or from slow, simple reference code, PlainMesh and SlowMergeList, run on the same seeded
 * random input. A typical test builds a mesh, hangs elements, clusters or shapes on it, calls the
 * operation, then compares corners, edges and attached data. Merging takes two calls, since the
 * list BuildMergeList fills is the input of MergePointsForPolygonVerteNormals.
 */
#include "kzelmeshtestsupport.h"

#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"

#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace zeltest {
namespace {

typedef KZelLayerElement E;

/// A mesh as plain lists, and the removal of one polygon as it is done one at a time: the
/// yardstick for removing many at once.
struct PlainMesh
{
    Polygons mPolygons;
    // An edge is one number, the flat index of the corner it starts at, counting corners through
    // the polygons in order; it ends at the next corner of the same polygon, wrapping to the
    // first. In {{0, 1, 2}, {2, 1, 3}} the edge value 5 is the pair 3-2.
    std::vector<int> mEdges;
    // Runs parallel to mEdges: an edge erased there must lose its value here too, while an edge
    // that moves keeps its value.
    std::vector<int> mEdgeValues;
    std::vector<int> mPolygonValues;
    // One value per corner in flat order, so the length is the sum of the polygon sizes.
    std::vector<int> mCornerValues;

    // Adds up the sizes of the polygons before this one. It is computed afresh on each call, so it
    // stays right as polygons are erased.
    int First(size_t polygon) const
    {
        int first = 0;
        for (size_t p = 0; p < polygon; ++p)
            first += static_cast<int>(mPolygons[p].size());
        return first;
    }

    // Edges are settled first, while the old corner numbering still holds; then the lists shrink,
    // and the surviving edges are renumbered last. Removing polygon 0 of {{0, 1, 1}, {0, 1, 2}}
    // moves an edge at corner 0 to corner 3, the same pair in polygon 1, and the final shift by 3
    // brings it back to 0.
    void Remove(size_t polygon)
    {
        const int first = First(polygon);
        const int size = static_cast<int>(mPolygons[polygon].size());
        std::vector<size_t> gone;
        for (size_t e = 0; e < mEdges.size(); ++e) {
            // Relative to the polygon's first corner; outside 0 to size - 1 the edge starts in
            // another polygon and stays. An empty polygon owns no edge, so the modulo below is not
            // reached with size 0.
            const int corner = mEdges[e] - first;
            if (corner < 0 || corner >= size)
                continue;
            const int s = mPolygons[polygon][static_cast<size_t>(corner)];
            const int t = mPolygons[polygon][static_cast<size_t>((corner + 1) % size)];
            int found = -1;
            // Searches from the lowest polygon and corner and stops at the first match, in either
            // direction. The match may lie in another bad polygon; removing that one later moves
            // the edge on.
            for (size_t q = 0; q < mPolygons.size() && found < 0; ++q) {
                const std::vector<int>& other = mPolygons[q];
                for (size_t i = 0; q != polygon && i < other.size() && found < 0; ++i) {
                    const int a = other[i];
                    const int b = other[(i + 1) % other.size()];
                    if ((a == s && b == t) || (a == t && b == s))
                        found = First(q) + static_cast<int>(i);
                }
            }
            // The new place is in the old numbering, since the polygon is still in the list. If no
            // other polygon uses the pair, the edge goes.
            if (found >= 0)
                mEdges[e] = found;
            else
                gone.push_back(e);
        }
        // From the back, so that erasing one entry does not shift the positions still to be
        // erased.
        for (size_t i = gone.size(); i > 0; --i) {
            mEdges.erase(mEdges.begin() + static_cast<long>(gone[i - 1]));
            mEdgeValues.erase(mEdgeValues.begin() + static_cast<long>(gone[i - 1]));
        }
        mCornerValues.erase(mCornerValues.begin() + first, mCornerValues.begin() + first + size);
        mPolygonValues.erase(mPolygonValues.begin() + static_cast<long>(polygon));
        mPolygons.erase(mPolygons.begin() + static_cast<long>(polygon));
        // No edge is left inside the removed range, so one at or past first lies behind it and
        // moves down by size.
        for (int& edge : mEdges) {
            if (edge >= first)
                edge -= size;
        }
    }
};

/// The merge list a walk over every pair of points gives.
std::vector<int> SlowMergeList(const std::vector<KZelVector4>& points)
{
    // -1 marks a point that no earlier point has claimed; it becomes its own entry when the walk
    // reaches it.
    std::vector<int> list(points.size(), -1);
    for (size_t i = 0; i < points.size(); ++i) {
        if (list[i] == -1)
            list[i] = static_cast<int>(i);
        // A later close point overwrites an earlier claim, and it passes on its own entry, not its
        // index. With x at 0, 1.5e-4 and 0.8e-4 the list is {0, 1, 1}; with 0, 0.8e-4 and 1.6e-4
        // it chains to {0, 0, 0}, although the two ends are not close to each other.
        for (size_t j = i + 1; j < points.size(); ++j) {
            if (points[i].Distance(points[j]) < 1e-4)
                list[j] = list[i];
        }
    }
    return list;
}

// The helpers attach deformers to a mesh and copy mesh state into standard containers, so a test
// can keep what was there before an operation and compare it afterwards.
class MeshRepairTest : public MeshFixture
{
protected:
    /// Each corner's position.
    static std::vector<KZelVector4> CornerPositions(const KZelMesh* mesh)
    {
        // In flat corner order, the order of GetPolygonVertices, so entry v can be compared before
        // and after a split or merge although the point indices differ.
        std::vector<KZelVector4> positions;
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
            for (int k = 0; k < mesh->GetPolygonSize(p); ++k)
                positions.push_back(mesh->GetControlPointAt(mesh->GetPolygonVertex(p, k)));
        }
        return positions;
    }
    static std::vector<int> ListOf(const KArrayTemplate<int>& list)
    {
        return std::vector<int>(list.GetArray(), list.GetArray() + list.GetCount());
    }
    /// A cluster's (point, weight) pairs in a skin of its own on the mesh.
    KZelCluster* Cluster(KZelMesh* mesh, const std::vector<std::pair<int, double>>& pairs)
    {
        KZelSkin* skin = Make<KZelSkin>();
        KZelCluster* cluster = Make<KZelCluster>();
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which a
        // function returning a pointer cannot do.
        EXPECT_GE(mesh->AddDeformer(skin), 0);
        EXPECT_TRUE(skin->AddCluster(cluster));
        for (const auto& pair : pairs)
            cluster->AddControlPointIndex(pair.first, pair.second);
        return cluster;
    }
    static std::map<int, double> Weights(const KZelCluster* cluster)
    {
        // Keyed by point, so the order of the cluster's entries does not matter; a point listed
        // twice would show its last weight.
        std::map<int, double> weights;
        for (int i = 0; i < cluster->GetControlPointIndicesCount(); ++i)
            weights[cluster->GetControlPointIndices()[i]] = cluster->GetControlPointWeights()[i];
        return weights;
    }
    /// A target of a blend shape of its own on the mesh.
    KZelShape* Target(KZelMesh* mesh)
    {
        // The mesh reaches a shape through deformer and channel, so each link has to be made
        // before an operation on the mesh can find the target.
        KZelBlendShape* blendShape = Make<KZelBlendShape>();
        KZelBlendShapeChannel* channel = Make<KZelBlendShapeChannel>();
        KZelShape* shape = Make<KZelShape>();
        EXPECT_GE(mesh->AddDeformer(blendShape), 0);
        EXPECT_TRUE(blendShape->AddBlendShapeChannel(channel));
        EXPECT_TRUE(channel->AddTargetShape(shape, 100.0));
        return shape;
    }
};

TEST_F(MeshRepairTest, BadPolygonsUseAPointTwice)
{
    // Polygon 0 repeats point 1 in neighbouring corners, polygon 2 repeats point 3 with another
    // point between. Index 3 is past the last polygon and reads as not bad.
    OpenMesh* mesh = MakeMesh({{0, 1, 1}, {0, 1, 2}, {3, 0, 3, 2}}, 4);
    EXPECT_TRUE(mesh->CheckSamePointTwice());
    EXPECT_TRUE(mesh->IsBadPoly(0));
    EXPECT_FALSE(mesh->IsBadPoly(1));
    EXPECT_TRUE(mesh->IsBadPoly(2));
    EXPECT_FALSE(mesh->IsBadPoly(3));
    KArrayTemplate<int> list;
    list.Add(9);
    EXPECT_TRUE(mesh->GetBadPolyIndices(list, false));
    EXPECT_EQ(ListOf(list), (std::vector<int>{9, 0, 2})) << "appended, each once";

    EXPECT_EQ(mesh->RemoveBadPolygons(), 2);
    EXPECT_EQ(AllCorners(mesh), (Polygons{{0, 1, 2}}));
    EXPECT_FALSE(mesh->CheckSamePointTwice());
    EXPECT_EQ(mesh->RemoveBadPolygons(), 0);

    // Points outside the control points repeat as much as any; the flag table skips them.
    OpenMesh* outside = MakeMesh({{7, 0, 7}, {-2, -2}}, 2);
    EXPECT_FALSE(outside->IsBadPoly(0));
    EXPECT_EQ(outside->RemoveBadPolygons(), 2);

    // A large polygon is searched by sorting its corners.
    std::vector<int> ring;
    for (int i = 0; i < 40; ++i)
        ring.push_back(i);
    std::vector<int> pinched = ring;
    // Point 3 now stands at corners 3 and 30, far apart, and point 30 is no longer used.
    pinched[30] = 3;
    OpenMesh* large = MakeMesh({ring, pinched}, 40);
    EXPECT_FALSE(large->IsBadPoly(0));
    EXPECT_TRUE(large->IsBadPoly(1));
    EXPECT_EQ(large->RemoveBadPolygons(), 1);
}

// Removing the bad polygons at once gives what removing them one by one from the last
// gives: polygons, edges moved to the first polygon that keeps their pair, and the values of
// every element mapped by polygon, polygon vertex and edge.
TEST_F(MeshRepairTest, RemovingManyPolygonsAsOneByOne)
{
    std::mt19937 random(1236);
    for (int round = 0; round < 40; ++round) {
        PlainMesh plain;
        plain.mPolygons = RandomPolygons(random, 24, 6);
        OpenMesh* mesh = MakeMesh(plain.mPolygons, 6);
        mesh->BuildMeshEdgeArray();
        // The edge list is taken from the mesh itself, so this test checks how edges follow a
        // removal, not how they are first built.
        plain.mEdges = mesh->Edges();
        KZelLayerElementSmoothing* perEdge =
            Element<KZelLayerElementSmoothing>(mesh, E::eSmoothing, E::eByEdge, E::eDirect);
        KZelLayerElementPolygonGroup* perPolygon =
            Element<KZelLayerElementPolygonGroup>(mesh, E::ePolygonGroup, E::eByPolygon, E::eIndexToDirect);
        KZelLayerElementUV* perCorner =
            Element<KZelLayerElementUV>(mesh, E::eDiffuseTextures, E::eByPolygonVertex, E::eIndexToDirect);
        // Polygon values start at 0, edge values at 100 and corner values at 1000, and the ranges
        // do not meet, so an element handled by the wrong mapping shows at once. The index values
        // serve as labels: the test puts nothing in the direct arrays behind them.
        for (size_t e = 0; e < plain.mEdges.size(); ++e) {
            plain.mEdgeValues.push_back(100 + static_cast<int>(e));
            perEdge->GetDirectArray().Add(100 + static_cast<int>(e));
        }
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
            plain.mPolygonValues.push_back(p);
            perPolygon->GetIndexArray().Add(p);
        }
        for (int v = 0; v < mesh->GetPolygonVertexCount(); ++v) {
            plain.mCornerValues.push_back(1000 + v);
            perCorner->GetIndexArray().Add(1000 + v);
        }

        int bad = 0;
        // From last to first, so a removal leaves the indices still to be visited alone. An edge
        // may pass through several bad polygons before it rests in a good one or is dropped.
        for (size_t p = plain.mPolygons.size(); p > 0; --p) {
            const std::vector<int>& polygon = plain.mPolygons[p - 1];
            // A polygon is bad when its set of points is smaller than its corner list: {2, 4, 2}
            // gives 2 against 3. An empty polygon has 0 of both and is kept.
            if (std::set<int>(polygon.begin(), polygon.end()).size() != polygon.size()) {
                plain.Remove(p - 1);
                ++bad;
            }
        }
        ASSERT_EQ(mesh->RemoveBadPolygons(), bad) << round;
        ASSERT_EQ(AllCorners(mesh), plain.mPolygons) << round;
        ASSERT_EQ(mesh->Edges(), plain.mEdges) << round;
        ASSERT_EQ(ValuesOf(perEdge->GetDirectArray()), plain.mEdgeValues) << round;
        ASSERT_EQ(ValuesOf(perPolygon->GetIndexArray()), plain.mPolygonValues) << round;
        ASSERT_EQ(ValuesOf(perCorner->GetIndexArray()), plain.mCornerValues) << round;
        // The start offsets of the polygons have to close up as well, to the running sum of the
        // sizes that remain.
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
            ASSERT_EQ(mesh->GetPolygonVertexIndex(p), plain.First(static_cast<size_t>(p))) << round;
        mesh->Destroy();
    }
}

TEST_F(MeshRepairTest, MergeListTakesThePointOfTheLastCloseOne)
{
    // Points 0 and 1 are 5e-5 apart, inside the 1e-4 of the slow walk; point 2 is alone and keeps
    // its own index.
    OpenMesh* mesh = MakeMesh({}, 3, {KZelVector4(0, 0, 0), KZelVector4(0.00005, 0, 0), KZelVector4(1, 0, 0)});
    KArrayTemplate<int> list;
    EXPECT_TRUE(mesh->BuildMergeList(list, KZelMesh::eByNormal));
    EXPECT_EQ(ListOf(list), (std::vector<int>{0, 0, 2}));
    // A split mode the call does not take leaves the list as it was. Finding nothing to merge, as
    // below, returns false too, but fills the list with each point's own index.
    KArrayTemplate<int> untouched;
    untouched.Add(5);
    EXPECT_FALSE(mesh->BuildMergeList(untouched, KZelMesh::ESplitObject(1)));
    EXPECT_EQ(ListOf(untouched), (std::vector<int>{5}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // A difference with NaN, or infinity minus infinity, is NaN, and NaN compares false with the
    // limit. The list still holds three entries from the first call, so getting four back shows
    // that it is replaced, not appended to.
    OpenMesh* odd = MakeMesh({}, 4, {KZelVector4(nan, 0, 0), KZelVector4(nan, 0, 0), KZelVector4(infinity, 0, 0),
                                     KZelVector4(infinity, 0, 0)});
    EXPECT_FALSE(odd->BuildMergeList(list, KZelMesh::eByNormal)) << "nothing is close to a point not finite";
    EXPECT_EQ(ListOf(list), (std::vector<int>{0, 1, 2, 3}));

    // Points on a grid finer than the distance chain into one another as the slow walk says,
    // at cell borders and far from the origin alike.
    std::mt19937 random(77);
    for (double origin : {0.0, -3.2e-4, 1.0e9}) {
        // Two steps along an axis are 8e-5, inside 1e-4, and three are 1.2e-4, outside, so 300
        // points in a cube of 13 places a side form many chains. Near 1e9 doubles lie about 1.2e-7
        // apart, still fine enough to keep the steps distinct.
        std::uniform_int_distribution<int> step(0, 12);
        std::vector<KZelVector4> points;
        // The compiler chooses the order in which the three draws are evaluated, so the cloud can
        // differ between builds; both lists are made from the same points.
        for (int i = 0; i < 300; ++i)
            points.push_back(
                KZelVector4(origin + step(random) * 4e-5, step(random) * 4e-5, origin - step(random) * 4e-5));
        OpenMesh* cloud = MakeMesh({}, static_cast<int>(points.size()), points);
        cloud->BuildMergeList(list, KZelMesh::eByNormal);
        EXPECT_EQ(ListOf(list), SlowMergeList(points)) << origin;
    }
}

TEST_F(MeshRepairTest, SplittingACubeGivesEveryCornerItsPoint)
{
    OpenMesh* cube = MakeCube();
    // Saved before the split: the checks after splitting and those after merging both compare with
    // these copies.
    const Polygons corners = AllCorners(cube);
    const std::vector<KZelVector4> positions = CornerPositions(cube);
    cube->BuildMeshEdgeArray();
    ASSERT_EQ(cube->GetMeshEdgeCount(), 12);
    KZelLayerElementSmoothing* smoothing =
        Element<KZelLayerElementSmoothing>(cube, E::eSmoothing, E::eByEdge, E::eDirect);
    smoothing->GetDirectArray().Resize(12);
    // Face normals per corner, UVs through indices.
    KZelLayerElementNormal* normals =
        Element<KZelLayerElementNormal>(cube, E::eNormal, E::eByPolygonVertex, E::eDirect);
    KZelLayerElementUV* uvs =
        Element<KZelLayerElementUV>(cube, E::eDiffuseTextures, E::eByPolygonVertex, E::eIndexToDirect);
    std::vector<KZelVector4> faceNormals;
    for (int p = 0; p < 6; ++p) {
        // Two edges leaving the face's first corner: for {0, 2, 3, 1} that is (0, 1, 0) x (1, 0,
        // 0) = (0, 0, -1), which points out of the cube.
        const KZelVector4 n =
            (positions[4 * p + 1] - positions[4 * p]).CrossProduct(positions[4 * p + 3] - positions[4 * p]);
        for (int k = 0; k < 4; ++k) {
            normals->GetDirectArray().Add(KZelVector4(n[0], n[1], n[2], 0.0));
            faceNormals.push_back(KZelVector4(n[0], n[1], n[2], 0.0));
            // The UV names its own corner as (polygon, position), so v / 4 and v % 4 later tell
            // whether a point got the right one; corner 14 carries (3, 2).
            uvs->GetDirectArray().Add(KZelVector2(p, k));
            uvs->GetIndexArray().Add(4 * p + k);
        }
    }
    KZelCluster* cluster = Cluster(cube, {{0, 0.5}, {3, 1.0}, {7, 0.25}});
    KZelCluster* other = Cluster(cube, {{1, 0.75}});
    KZelShape* target = Target(cube);
    // No index list is added, so the shape holds one position per mesh point and has to grow to 24
    // with the mesh.
    target->InitControlPoints(8);
    for (int i = 0; i < 8; ++i)
        target->SetControlPointAt(cube->GetControlPointAt(i) + 10.0, i);

    ASSERT_TRUE(cube->SplitPoints());
    ASSERT_EQ(cube->GetControlPointsCount(), 24);
    std::set<int> used;
    for (int v = 0; v < 24; ++v)
        used.insert(cube->GetPolygonVertices()[v]);
    EXPECT_EQ(used.size(), 24u);
    EXPECT_EQ(CornerPositions(cube).size(), positions.size());
    for (size_t v = 0; v < positions.size(); ++v) {
        // After the split the values belong to points, so they are looked up by the corner's point
        // and no longer by v.
        const int point = cube->GetPolygonVertices()[v];
        EXPECT_TRUE(SameVector(CornerPositions(cube)[v], positions[v])) << v;
        EXPECT_TRUE(SameVector(normals->GetDirectArray().GetAt(point), faceNormals[v])) << v;
        EXPECT_EQ(uvs->GetDirectArray().GetAt(point)[0], static_cast<double>(v / 4)) << v;
        EXPECT_EQ(uvs->GetDirectArray().GetAt(point)[1], static_cast<double>(v % 4)) << v;
        EXPECT_TRUE(SameVector(target->GetControlPointAt(point), positions[v] + 10.0)) << v;
        if (point < 8) {
            EXPECT_EQ(point, corners[v / 4][v % 4]) << "the first use keeps its point";
        }
    }
    EXPECT_EQ(normals->GetMappingMode(), E::eByVertice);
    EXPECT_EQ(uvs->GetMappingMode(), E::eByVertice);
    EXPECT_EQ(uvs->GetReferenceMode(), E::eDirect);
    EXPECT_EQ(target->GetControlPointsCount(), 24);

    // Each cube point is used by three quads: two split points more per clustered point, with
    // its weight, in every skin.
    const std::map<int, double> weights = Weights(cluster);
    EXPECT_EQ(weights.size(), 9u);
    for (const auto& entry : weights) {
        const KZelVector4 at = cube->GetControlPointAt(entry.first);
        // The split points are recognised by position: the origin was point 0, (1, 1, 0) was point
        // 3, and the rest of the nine come from point 7.
        const double expected = at == KZelVector4(0, 0, 0) ? 0.5 : at == KZelVector4(1, 1, 0) ? 1.0 : 0.25;
        EXPECT_EQ(entry.second, expected) << entry.first;
    }
    EXPECT_EQ(Weights(other).size(), 3u);

    // Every corner starts an edge of its own, and per-edge smoothing is gone.
    EXPECT_EQ(cube->GetMeshEdgeCount(), 24);
    std::set<Pair> pairs;
    for (const Pair& pair : EdgeEnds(cube))
        pairs.insert(pair);
    EXPECT_EQ(pairs.size(), 24u);
    EXPECT_EQ(cube->GetLayer(0)->GetSmoothing(), nullptr);

    // Merging the split points gives the cube back, its normals kept per corner.
    KArrayTemplate<int> list;
    ASSERT_TRUE(cube->BuildMergeList(list, KZelMesh::eByNormal));
    ASSERT_TRUE(cube->MergePointsForPolygonVerteNormals(list));
    EXPECT_EQ(cube->GetControlPointsCount(), 8);
    EXPECT_EQ(AllCorners(cube), corners);
    // Three faces meet at a merged point with three different normals, which one value per point
    // could not hold.
    EXPECT_EQ(normals->GetMappingMode(), E::eByPolygonVertex);
    for (size_t v = 0; v < faceNormals.size(); ++v)
        EXPECT_TRUE(SameVector(normals->GetDirectArray().GetAt(static_cast<int>(v)), faceNormals[v])) << v;
    EXPECT_EQ(cube->GetMeshEdgeCount(), 12);
    pairs.clear();
    // Lower point first, so that the two directions of an edge count as one: 12 distinct pairs
    // from 12 edges means that none is doubled.
    for (const Pair& pair : EdgeEnds(cube))
        pairs.insert(Pair(std::min(pair.first, pair.second), std::max(pair.first, pair.second)));
    EXPECT_EQ(pairs.size(), 12u);
    // Merged entries collapse into one with the weight unchanged: 0.5 for point 0, not the 1.5
    // that adding its three entries would give.
    EXPECT_EQ(Weights(cluster), (std::map<int, double>{{0, 0.5}, {3, 1.0}, {7, 0.25}}));
    EXPECT_EQ(Weights(other), (std::map<int, double>{{1, 0.75}}));
    ASSERT_EQ(target->GetControlPointsCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(SameVector(target->GetControlPointAt(i), cube->GetControlPointAt(i) + 10.0)) << i;
    EXPECT_EQ(uvs->GetDirectArray().GetCount(), 8) << "per-point values follow the points";
}

TEST_F(MeshRepairTest, SplittingWithoutNormalsKeepsThePositions)
{
    OpenMesh* mesh = MakeMesh({{0, 1, 2}, {2, 1, 3}}, 4,
                              {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0), KZelVector4(1, 1, 0)});
    EXPECT_FALSE(MakeMesh({}, 3)->SplitPoints()) << "no layer 0";
    const std::vector<KZelVector4> positions = CornerPositions(mesh);
    ASSERT_TRUE(mesh->SplitPoints());
    EXPECT_EQ(mesh->GetControlPointsCount(), 6);
    // The first use keeps its index and later uses take new ones in corner order: points 2 and 1
    // return in the second triangle as 4 and 5, while 3 is first used there and stays.
    EXPECT_EQ(AllCorners(mesh), (Polygons{{0, 1, 2}, {4, 5, 3}}));
    const std::vector<KZelVector4> after = CornerPositions(mesh);
    for (size_t v = 0; v < positions.size(); ++v)
        EXPECT_TRUE(SameVector(after[v], positions[v])) << v;
    EXPECT_EQ(mesh->GetLayer(0)->GetNormals(), nullptr);
}

// A target that lists the points it moves gains entries for the split points, and loses
// them again when they merge.
TEST_F(MeshRepairTest, ListedTargetsFollowSplitsAndMerges)
{
    OpenMesh* mesh = MakeMesh({{0, 1, 2}, {2, 1, 3}}, 4,
                              {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0), KZelVector4(1, 1, 0)});
    KZelShape* target = Target(mesh);
    target->InitControlPoints(2);
    target->SetControlPointAt(KZelVector4(5, 5, 5), 0);
    target->SetControlPointAt(KZelVector4(6, 6, 6), 1);
    // Position i of the shape belongs to the i-th listed point, so point 1 moves to (5, 5, 5) and
    // point 3 to (6, 6, 6).
    target->AddControlPointIndex(1);
    target->AddControlPointIndex(3);

    ASSERT_TRUE(mesh->SplitPoints());
    // Point 2 is split as well, into 4, but the target does not list it, so one entry is added and
    // not two.
    ASSERT_EQ(target->GetControlPointIndicesCount(), 3);
    EXPECT_EQ(target->GetControlPointIndices()[2], 5) << "point 1's second use";
    EXPECT_TRUE(SameVector(target->GetControlPointAt(2), KZelVector4(5, 5, 5)));

    KArrayTemplate<int> list;
    ASSERT_TRUE(mesh->BuildMergeList(list, KZelMesh::eByNormal));
    // Points 4 and 5 lie on points 2 and 1, which come earlier and so give the entries.
    EXPECT_EQ(ListOf(list), (std::vector<int>{0, 1, 2, 3, 2, 1}));
    ASSERT_TRUE(mesh->MergePointsForPolygonVerteNormals(list));
    EXPECT_EQ(AllCorners(mesh), (Polygons{{0, 1, 2}, {2, 1, 3}}));
    ASSERT_EQ(target->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(target->GetControlPointIndices()[0], 1);
    EXPECT_EQ(target->GetControlPointIndices()[1], 3);
    EXPECT_EQ(target->GetControlPointsCount(), 2);
    EXPECT_TRUE(SameVector(target->GetControlPointAt(1), KZelVector4(6, 6, 6)));
}

TEST_F(MeshRepairTest, MergingRefusesAListThatDoesNotFit)
{
    OpenMesh* mesh = MakeMesh({{0, 1, 2}}, 3);
    struct Case
    {
        std::vector<int> mList;
        bool mResult;
    };
    // Refused in turn: a list shorter than the points, an entry past the last point, a negative
    // entry, and a target that itself merges into another point (0 to 1, 1 to 2). The identity
    // list is accepted and merges nothing.
    const Case cases[] = {{{0, 0}, false}, {{0, 1, 3}, false}, {{0, -1, 2}, false}, {{1, 2, 2}, false},
                          {{0, 1, 2}, true}};
    for (const Case& c : cases) {
        KArrayTemplate<int> list;
        for (int entry : c.mList)
            list.Add(entry);
        // Refused or accepted, each case has to leave points and corners as they were.
        EXPECT_EQ(mesh->MergePointsForPolygonVerteNormals(list), c.mResult);
        EXPECT_EQ(mesh->GetControlPointsCount(), 3);
        EXPECT_EQ(AllCorners(mesh), (Polygons{{0, 1, 2}}));
    }
}

} // namespace
} // namespace zeltest
