/*
 * Checks that the geometry converter turns polygon meshes into triangle meshes without losing what
 * hangs on them. The first group builds small meshes, triangulates them into a new mesh and
 * compares corners, winding, covered area and per-layer values with the source. The second group
 * works on scene nodes, where the new mesh takes the place of the old attribute and blend shape
 * animation has to follow it. The expected values are mostly chosen so that they name the point,
 * corner or polygon they came from, which makes a misplaced value visible.
 */
#include "convertertestsupport.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelsurfacelambert.h"
#include "scene/kzelcamera.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cmath>
#include <limits>
#include <set>

namespace zeltest {
namespace {

using zelconversion::KSlot;
typedef KZelLayerElement E;

const KSlot kNormals{E::eNormal, false};
const KSlot kMaterials{E::eMaterial, false};
const KSlot kGroups{E::ePolygonGroup, false};
// The flag is passed on as the UV argument when the layer element is looked up or created, so this
// slot means the UV element of the diffuse channel.
const KSlot kUVs{E::eDiffuseTextures, true};

class AdvanceTest : public ConverterTest
{
protected:
    // Triangulates into a new mesh and expects success. The expectations here are not fatal,
    // because a function that returns a value cannot use ASSERT; a caller therefore asserts the
    // pointer before reading from it.
    KZelMesh* Advance(const KZelMesh* source)
    {
        // Starts as false, so the expectation holds only if the converter sets it.
        bool status = false;
        KZelMesh* mesh = OpenConverter(mManager).TriangulateMeshAdvance(source, status);
        EXPECT_TRUE(status);
        EXPECT_NE(mesh, nullptr);
        return mesh;
    }

    /// Every polygon is a triangle turning about +axis (or -axis) with the polygon, and the
    /// triangles cover area.
    static void ExpectCover(const KZelMesh* mesh, int axis, double sign, double area)
    {
        // The two checks work together: a triangle that is turned over fails on its sign, and one
        // that is missing leaves the sum short of the area. The sign multiplies the measured area,
        // so a polygon facing the negative axis also gives positive numbers. A failed ASSERT
        // leaves only this helper, and the calling test runs on.
        double sum = 0.0;
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
            ASSERT_EQ(mesh->GetPolygonSize(p), 3);
            const double twice = sign * TwiceArea(mesh, p, axis);
            EXPECT_GT(twice, 0.0) << "triangle " << p << " turns against its polygon";
            sum += twice / 2;
        }
        EXPECT_NEAR(sum, area, 1e-9);
    }
};

TEST_F(AdvanceTest, TrianglesKeepTheirPolygonsLayerDataAndOrder)
{
    // The input is already made of triangles, so nothing has to be cut and the result must match
    // corner for corner, with the first corner of each triangle unchanged.
    KZelMesh* source = MakeMesh({{0, 1, 2}, {2, 1, 3}, {3, 1, 4}}, 5,
                                {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0),
                                 KZelVector4(1, 1, 0), KZelVector4(2, 1, 0)});
    AddElement(source, kNormals, E::eByPolygonVertex, E::eDirect, {10, 11, 12, 13, 14, 15, 16, 17, 18});
    // Two UV values serve nine polygon vertices through nine indices; both arrays must come out as
    // they went in, not expanded to one value per corner.
    AddElement(source, kUVs, E::eByPolygonVertex, E::eIndexToDirect, {0.5, 0.25}, {1, 0, 1, 0, 0, 1, 1, 1, 0});
    AddElement(source, kGroups, E::eByPolygon, E::eDirect, {7, 8, 9});
    AddElement(source, kMaterials, E::eByPolygon, E::eIndexToDirect, {}, {1, 0, 1});

    KZelMesh* mesh = Advance(source);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(AllCorners(mesh), AllCorners(source));
    for (const KSlot& slot : {kNormals, kUVs, kGroups, kMaterials}) {
        EXPECT_EQ(DirectOf(mesh, slot), DirectOf(source, slot)) << slot.mType;
        EXPECT_EQ(IndexOf(mesh, slot), IndexOf(source, slot)) << slot.mType;
    }
    EXPECT_EQ(mesh->GetMeshEdgeCount(), 0) << "a source without edges gives none";
}

TEST_F(AdvanceTest, AConvexQuadGivesTwoTrianglesWithTheValuesOfTheirCorners)
{
    KZelMesh* source = MakeSquares();
    // Each corner's normal names its control point: 10 + point.
    AddElement(source, kNormals, E::eByPolygonVertex, E::eDirect, {10, 12, 13, 11});
    // One group value for the one polygon; both triangles have to receive it, so the result holds
    // 5 twice.
    AddElement(source, kGroups, E::eByPolygon, E::eDirect, {5});
    // Without this call the source has no edges and the result would get none either, as the test
    // before this one expects.
    source->BuildMeshEdgeArray();

    KZelMesh* mesh = Advance(source);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetPolygonCount(), 2);
    ExpectCover(mesh, 2, 1.0, 1.0);
    const std::vector<double> normals = DirectOf(mesh, kNormals);
    ASSERT_EQ(normals.size(), 6u);
    // Looks each value up by the point its corner uses, so the check holds whichever diagonal the
    // cut takes and whichever corner a triangle starts at.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(normals[static_cast<size_t>(i)], 10 + mesh->GetPolygonVertices()[i]) << i;
    EXPECT_EQ(DirectOf(mesh, kGroups), (std::vector<double>{5, 5}));
    // The square's four sides and the one diagonal shared by both triangles.
    EXPECT_EQ(mesh->GetMeshEdgeCount(), 5) << "rebuilt from the triangles";
    EXPECT_EQ(AllCorners(source), (Polygons{{0, 2, 3, 1}})) << "the source is unchanged";
}

TEST_F(AdvanceTest, TheDominantAxisAndTheProjectionOfEachCase)
{
    struct AxisCase
    {
        KZelVector4 normal;
        int axis;
    };
    const double third = 1 / std::sqrt(3.0);
    // Besides the clear cases, the rows fix how ties fall: x with z goes to z, x with y to x, y
    // with z to y, and three equal components or a zero normal to y. The choice decides which
    // projection is used, so a change to a tie changes the cut of tilted polygons.
    const AxisCase axes[] = {
        {KZelVector4(0, 0, 1, 0), 2},         {KZelVector4(0.1, -0.2, -0.9, 0), 2},
        {KZelVector4(0.3, 0.9, 0.1, 0), 1},   {KZelVector4(-0.9, 0.2, 0.1, 0), 0},
        {KZelVector4(0.7, 0.1, -0.7, 0), 2},  // |x| = |z| > |y|: z
        {KZelVector4(-0.7, 0.7, 0.1, 0), 0},  // |x| = |y| > |z|: x
        {KZelVector4(0.1, 0.7, -0.7, 0), 1},  // |y| = |z| > |x|: y
        {KZelVector4(third, third, third, 0), 1},
        {KZelVector4(0, 0, 0, 0), 1},
    };
    for (const AxisCase& c : axes)
        EXPECT_EQ(zelconversion::DominantAxis(c.normal), c.axis)
            << c.normal[0] << " " << c.normal[1] << " " << c.normal[2];

    struct ProjectionCase
    {
        int axis;
        KZelVector4 normal;
        double x, y;
    };
    const KZelVector4 p(2, 3, 5);
    // With the point (2, 3, 5), each axis drops its own coordinate and negates one other according
    // to the sign of the normal: y for axis 2, x for axis 1, y for axis 0. This mirrors the
    // outline seen from behind, so that it turns counterclockwise from both sides. A zero
    // component counts as positive: the last row gives (-2, 5), the same as the normal +y.
    const ProjectionCase projections[] = {
        {2, KZelVector4(0, 0, 1, 0), 2, 3},  {2, KZelVector4(0, 0, -1, 0), 2, -3},
        {1, KZelVector4(0, 1, 0, 0), -2, 5}, {1, KZelVector4(0, -1, 0, 0), 2, 5},
        {0, KZelVector4(1, 0, 0, 0), 3, 5},  {0, KZelVector4(-1, 0, 0, 0), -3, 5},
        {1, KZelVector4(0, 0, 0, 0), -2, 5},
    };
    for (const ProjectionCase& c : projections) {
        const vqLinear::Point2 q = zelconversion::ProjectCorner(p, c.axis, c.normal);
        EXPECT_EQ(q.x, c.x) << c.axis << " " << c.normal[c.axis];
        EXPECT_EQ(q.y, c.y) << c.axis << " " << c.normal[c.axis];
    }
}

// An L of area 3 seen along each axis from both sides, and tilted halfway between x and z:
// each projection keeps the outline counterclockwise, so the triangles keep its winding.
TEST_F(AdvanceTest, NonConvexPolygonsAreCutAlongEachAxisWithTheirWinding)
{
    const double l[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    for (int axis = 0; axis < 3; ++axis) {
        for (double sign : {1.0, -1.0}) {
            std::vector<KZelVector4> positions;
            for (int k = 0; k < 6; ++k) {
                // For the negative side the corners are listed backwards, which reverses the
                // winding and with it the normal while the shape stays the same.
                const int i = sign > 0 ? k : 5 - k;
                KZelVector4 point(0, 0, 0);
                // These are the same two axes, in the same order, that TwiceArea measures in.
                // Another order would mirror the L and flip the sign of each area.
                point[(axis + 1) % 3] = l[i][0];
                point[(axis + 2) % 3] = l[i][1];
                point[axis] = 4;
                positions.push_back(point);
            }
            KZelMesh* mesh = Advance(MakeMesh({{0, 1, 2, 3, 4, 5}}, 6, positions));
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->GetPolygonCount(), 4);
            SCOPED_TRACE(testing::Message() << "axis " << axis << " sign " << sign);
            ExpectCover(mesh, axis, sign, 3.0);
        }
    }
    // The plane x = z: the normal ties x with z and is seen along z.
    std::vector<KZelVector4> tilted;
    // Each corner (x, y) becomes (x, y, x), which puts the L in the tilted plane.
    for (const auto& corner : l)
        tilted.push_back(KZelVector4(corner[0], corner[1], corner[0]));
    KZelMesh* mesh = Advance(MakeMesh({{0, 1, 2, 3, 4, 5}}, 6, tilted));
    ASSERT_NE(mesh, nullptr);
    // The area is measured in the x-y plane, where the L still covers 3; in its own plane it is
    // larger by the square root of 2.
    ExpectCover(mesh, 2, 1.0, 3.0);
}

// A square ring as one outline: around the outside, in along a bridge, around the hole the
// other way and out along the bridge again, so that both ends of the bridge are corners twice:
// on the same points, or the second time on copies of them.
TEST_F(AdvanceTest, ARingWalkedInAndOutAlongABridgeIsCoveredWhole)
{
    // The outer square also has a corner in the middle of each side, so the cut has to cope with
    // three corners on one line.
    const double outer[8][2] = {{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}};
    // Listed clockwise, against the outer square, so that walking it takes its area away from the
    // outline.
    const double hole[4][2] = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};
    std::vector<KZelVector4> positions;
    for (const auto& p : outer)
        positions.push_back(KZelVector4(p[0], p[1], 0));
    for (const auto& p : hole)
        positions.push_back(KZelVector4(p[0], p[1], 0));
    // Points 12 and 13 are copies of points 0 and 8, the two ends of the bridge. The second ring
    // uses them where the first one repeats 0 and 8, so both rings have the same shape but
    // different indices.
    positions.push_back(positions[0]);
    positions.push_back(positions[8]);
    const Polygons rings[] = {{{0, 1, 2, 3, 4, 5, 6, 7, 0, 8, 9, 10, 11, 8}},
                              {{0, 1, 2, 3, 4, 5, 6, 7, 12, 8, 9, 10, 11, 13}}};
    for (const Polygons& ring : rings) {
        SCOPED_TRACE(testing::Message() << "bridge ends again on " << ring[0][8] << " and " << ring[0][13]);
        KZelMesh* mesh = Advance(MakeMesh(ring, 14, positions));
        ASSERT_NE(mesh, nullptr);
        // An outline of 14 corners gives 14 - 2 = 12 triangles. The area below is also 12, but for
        // another reason: 4 * 4 for the square less 2 * 2 for the hole.
        EXPECT_EQ(mesh->GetPolygonCount(), 12);
        ExpectCover(mesh, 2, 1.0, 12.0);
    }
}

// A quad folded along its diagonal 0-2 past its first half: seen along its normal, two
// corners fall on one place.
TEST_F(AdvanceTest, AFoldedQuadGivesItsTwoHalves)
{
    // The cross product of the diagonals is (2, -2, 0), a tie of x and y that goes to x, so a
    // corner is seen as (y, z). Points 0 and 1 then both fall on (0, 0), and the half 0, 1, 2 has
    // no area in that view. It must still be in the result, which equals the strip for four
    // corners.
    KZelMesh* mesh = Advance(MakeMesh({{0, 1, 2, 3}}, 4,
                                      {KZelVector4(0, 0, 0), KZelVector4(2, 0, 0), KZelVector4(2, 2, 0),
                                       KZelVector4(3, 1, 1)}));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(AllCorners(mesh), (Polygons{{0, 1, 2}, {2, 3, 0}}));
}

TEST_F(AdvanceTest, CornersOnOneLineMakeThePolygonVanishWithItsLayerData)
{
    KZelMesh* source = MakeMesh({{0, 1, 2, 3}, {4, 5, 6, 7}}, 8,
                                {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(2, 0, 0), KZelVector4(3, 0, 0),
                                 KZelVector4(0, 0, 1), KZelVector4(1, 0, 1), KZelVector4(1, 1, 1),
                                 KZelVector4(0, 1, 1)});
    // The second polygon's normals are 10 + point, while the first one's are 0 to 3. A value taken
    // from the polygon that vanishes can therefore not pass the check below.
    AddElement(source, kNormals, E::eByPolygonVertex, E::eDirect, {0, 1, 2, 3, 14, 15, 16, 17});
    AddElement(source, kGroups, E::eByPolygon, E::eDirect, {1, 2});
    KZelMesh* mesh = Advance(source);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetPolygonCount(), 2);
    for (int p = 0; p < 2; ++p) {
        for (int point : Corners(mesh, p))
            EXPECT_GE(point, 4) << "only the second polygon is left";
    }
    const std::vector<double> normals = DirectOf(mesh, kNormals);
    ASSERT_EQ(normals.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(normals[static_cast<size_t>(i)], 10 + mesh->GetPolygonVertices()[i]);
    // Both triangles come from the second polygon. A result of 1 would mean that the layer data
    // was copied by the position of the triangle without skipping the lost polygon.
    EXPECT_EQ(DirectOf(mesh, kGroups), (std::vector<double>{2, 2}));
}

TEST_F(AdvanceTest, AMaterialElementInDirectModeComesOutThroughIndices)
{
    KZelMesh* source = MakeSquares(2);
    // The direct array is left empty here because the shared helper fills arrays with numbers, and
    // this one holds material pointers; they are added through the typed array below.
    KZelLayerElementMaterial* materials = static_cast<KZelLayerElementMaterial*>(
        AddElement(source, kMaterials, E::eByPolygon, E::eDirect, {}));
    KZelSurfaceMaterial* red = KZelSurfaceLambert::Create(mManager, "red");
    KZelSurfaceMaterial* blue = KZelSurfaceLambert::Create(mManager, "blue");
    auto& direct = static_cast<KZelLayerElementTemplate<KZelSurfaceMaterial*>*>(materials)->GetDirectArray();
    direct.Add(red);
    direct.Add(blue);

    KZelMesh* mesh = Advance(source);
    ASSERT_NE(mesh, nullptr);
    const KZelLayerElementMaterial* result = mesh->GetLayer(0)->GetMaterials();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(result->GetMappingMode(), E::eByPolygon);
    // Square 0 uses material 0 and square 1 uses material 1, and each index is repeated for the
    // two triangles of its square.
    EXPECT_EQ(IndexOf(mesh, kMaterials), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(materials->GetReferenceMode(), E::eDirect) << "the source is direct again";
    // The source has to look untouched: no indices left over from the conversion, and still its
    // two materials in the direct array.
    EXPECT_EQ(materials->GetIndexArray().GetCount(), 0);
    EXPECT_EQ(direct.GetCount(), 2);
}

TEST_F(AdvanceTest, BadPolygonsAreLeftOutWithTheirLayerDataAndShortMaterialsReadAsNone)
{
    // A triangle, polygons of 0, 1 and 2 corners, a corner -1, a corner past the points, a
    // triangle, and a quad past the end of the material indices.
    KZelMesh* source = MakeMesh({{0, 1, 2}, {}, {0}, {0, 1}, {0, -1, 2}, {0, 1, 9}, {1, 3, 2}, {0, 1, 3, 2}}, 4,
                                {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0),
                                 KZelVector4(1, 1, 0)});
    // One number per polygon vertex, counted over the bad polygons too. The polygons before the
    // second good triangle hold 3 + 0 + 1 + 2 + 3 + 3 = 12 corners, so its normals are 112 to 114
    // and the quad's are 115 to 118. Skipping a polygon without moving past its corners would
    // shift these numbers.
    std::vector<double> perCorner;
    for (int i = 0; i < source->GetPolygonVertexCount(); ++i)
        perCorner.push_back(100 + i);
    AddElement(source, kNormals, E::eByPolygonVertex, E::eDirect, perCorner);
    AddElement(source, kGroups, E::eByPolygon, E::eDirect, {0, 1, 2, 3, 4, 5, 6, 7});
    // Seven indices for eight polygons: the quad, polygon 7, has no entry, and its two triangles
    // are expected to read -1.
    AddElement(source, kMaterials, E::eByPolygon, E::eIndexToDirect, {}, {0, 0, 0, 0, 0, 0, 1});

    KZelMesh* mesh = Advance(source);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetPolygonCount(), 4);
    EXPECT_EQ(Corners(mesh, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Corners(mesh, 1), (std::vector<int>{1, 3, 2}));
    // Each group value is the number of its source polygon, so the list shows that polygons 0, 6
    // and 7 survive, the last one as two triangles.
    EXPECT_EQ(DirectOf(mesh, kGroups), (std::vector<double>{0, 6, 7, 7}));
    EXPECT_EQ(IndexOf(mesh, kMaterials), (std::vector<double>{0, 1, -1, -1}));
    const std::vector<double> normals = DirectOf(mesh, kNormals);
    ASSERT_EQ(normals.size(), 12u);
    EXPECT_EQ(std::vector<double>(normals.begin(), normals.begin() + 6),
              (std::vector<double>{100, 101, 102, 112, 113, 114}));
    // The quad's corners hold points 0, 1, 3 and 2, at polygon vertices 15 to 18.
    const double quadNormal[4] = {115, 116, 118, 117};
    // The small array is indexed by control point, not by corner: point 3 is the quad's third
    // corner with normal 117, and point 2 its fourth with 118. That is why the last two values
    // stand in swapped order.
    for (int i = 6; i < 12; ++i)
        EXPECT_EQ(normals[static_cast<size_t>(i)], quadNormal[mesh->GetPolygonVertices()[i]]);

    // The simpler method must leave out the same polygons. It cuts the quad at fixed corners, 0,
    // 1, 2 and 2, 3, 0, which are points 0, 1, 3 and 3, 2, 0.
    KZelMesh* strip = OpenConverter(mManager).TriangulateMesh(source);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(AllCorners(strip), (Polygons{{0, 1, 2}, {1, 3, 2}, {0, 1, 3}, {3, 2, 0}}));
    EXPECT_EQ(DirectOf(strip, kGroups), (std::vector<double>{0, 6, 7, 7}));
    EXPECT_EQ(IndexOf(strip, kMaterials), (std::vector<double>{0, 1, -1, -1}));
}

TEST_F(AdvanceTest, PointsThatAreNotNumbersFallBackToTheStrip)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    KZelMesh* source = MakeMesh({{0, 1, 2, 3}}, 4,
                                {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(1, nan, 0),
                                 KZelVector4(0, 1, 0)});
    // The helper also expects a true status, so a point that is not a number counts as a polygon
    // to be cut by index, not as a failed conversion.
    KZelMesh* mesh = Advance(source);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(AllCorners(mesh), (Polygons{{0, 1, 2}, {2, 3, 0}}));
}

TEST_F(AdvanceTest, AnEmptyMeshStaysEmpty)
{
    KZelMesh* source = MakeMesh({}, 0);
    OpenConverter converter(mManager);
    KZelMesh* mesh = Advance(source);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetPolygonCount(), 0);
    KZelMesh* strip = converter.TriangulateMesh(source);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetPolygonCount(), 0);
    bool status = false;
    // A null source gives a null result, unlike the empty mesh above, which gives a new mesh
    // without polygons. The status is not checked here.
    EXPECT_EQ(converter.TriangulateMeshAdvance(nullptr, status), nullptr);
    EXPECT_EQ(converter.TriangulateMesh(nullptr), nullptr);
}

TEST_F(AdvanceTest, APolygonOfAHundredThousandCorners)
{
    const int n = 100000;
    std::vector<KZelVector4> positions;
    std::vector<int> corners;
    for (int i = 0; i < n; ++i) {
        // Points on the unit circle, only about 0.00006 apart. A method that needed deep
        // recursion, or a full search of the outline for each triangle, would show here.
        positions.push_back(KZelVector4(std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n), 0));
        corners.push_back(i);
    }
    KZelMesh* source = MakeMesh({corners}, n, positions);
    KZelMesh* mesh = Advance(source);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetPolygonCount(), n - 2);
    KZelMesh* strip = OpenConverter(mManager).TriangulateMesh(source);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetPolygonCount(), n - 2);
}

// ---------------------------------------------------------------------------------------
// In place

class InPlaceTest : public ConverterTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns only from that function; the macro also
        // stops this one before it goes on to use the manager.
        ASSERT_NO_FATAL_FAILURE(ConverterTest::SetUp());
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }

    // Makes a node in the scene, with the attribute attached if there is one; a null attribute
    // gives an empty node. The cast passes the scene as the object that the node is created in,
    // where other objects here are given the manager.
    KZelNode* NodeWith(KZelNodeAttribute* attribute, const char* name = "node")
    {
        KZelNode* node = KZelNode::Create(static_cast<KZelObject*>(mScene), name);
        if (node && attribute)
            node->SetNodeAttribute(attribute);
        return node;
    }
    KZelAnimLayer* AddLayer(KZelAnimStack* stack, const char* name)
    {
        // The layer is created in the scene and then added to the stack; it belongs to the stack's
        // animation only through that second step.
        KZelAnimLayer* layer = KZelAnimLayer::Create(static_cast<KZelObject*>(mScene), name);
        stack->AddMember(layer);
        return layer;
    }

    KZelScene* mScene = nullptr;
};

TEST_F(InPlaceTest, AMeshSharedByThreeNodesIsReplacedOnAllOfThem)
{
    KZelMesh* mesh = MakeSquares();
    KZelNode* nodes[3] = {NodeWith(mesh, "a"), NodeWith(mesh, "b"), NodeWith(mesh, "c")};
    KZelSurfaceMaterial* material = KZelSurfaceLambert::Create(mManager, "m");
    nodes[1]->AddMaterial(material);

    // Only the second node is passed in, yet the result is read through the first: the replacement
    // has to reach the nodes that share the mesh, not just the one named.
    EXPECT_TRUE(OpenConverter(mManager).TriangulateInPlace(nodes[1]));
    KZelMesh* result = nodes[0]->GetMesh();
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, static_cast<KZelMesh*>(mesh));
    EXPECT_TRUE(result->IsTriangleMesh());
    EXPECT_EQ(result->GetPolygonCount(), 2);
    for (KZelNode* node : nodes) {
        EXPECT_EQ(node->GetNodeAttribute(), result);
        // Attaching the new mesh without removing the old one would leave two attributes on a
        // node.
        EXPECT_EQ(node->GetNodeAttributeCount(), 1);
    }
    EXPECT_FALSE(Alive(mesh)) << "the old mesh is destroyed";
    EXPECT_EQ(nodes[1]->GetMaterialCount(), 1) << "materials stay on the node";
}

TEST_F(InPlaceTest, OtherAttributesAreRefusedAndLeftAlone)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    KZelNode* cameraNode = NodeWith(camera);
    KZelNurb* nurb = KZelNurb::Create(mManager, "nurb");
    KZelNode* nurbNode = NodeWith(nurb);
    KZelNode* empty = NodeWith(nullptr);
    OpenConverter converter(mManager);
    // A refusal has to return false and also leave the attribute in place, which is why each node
    // is looked at again after its call.
    EXPECT_FALSE(converter.TriangulateInPlace(cameraNode));
    EXPECT_EQ(cameraNode->GetNodeAttribute(), camera);
    EXPECT_FALSE(converter.TriangulateInPlace(nurbNode));
    EXPECT_EQ(nurbNode->GetNodeAttribute(), nurb);
    EXPECT_FALSE(converter.TriangulateInPlace(empty));
    EXPECT_FALSE(converter.TriangulateInPlace(nullptr));

    KZelMesh* stray = KZelMesh::Create(mManager, "stray");
    // With no old attribute on the node the call changes nothing, and the new object stays alive
    // and unattached in the manager.
    converter.ReplaceNodeAttribute(empty, stray);
    EXPECT_EQ(empty->GetNodeAttribute(), nullptr) << "nothing to replace: the new one is not attached";
    EXPECT_TRUE(Alive(stray));
}

TEST_F(InPlaceTest, AMeshNodeOutsideAnySceneIsTriangulatedToo)
{
    KZelMesh* mesh = MakeSquares(2);
    // Created from the manager, so there is no scene whose animation stacks could be gone through;
    // the mesh must be replaced all the same, with two triangles for each of the two squares.
    KZelNode* node = KZelNode::Create(mManager, "loose");
    node->SetNodeAttribute(mesh);
    EXPECT_TRUE(OpenConverter(mManager).TriangulateInPlace(node));
    ASSERT_NE(node->GetMesh(), nullptr);
    EXPECT_EQ(node->GetMesh()->GetPolygonCount(), 4);
}

TEST_F(InPlaceTest, BlendShapeAnimationIsCopiedPerStackAndLayer)
{
    KZelMesh* mesh = MakeSquares();
    KZelBlendShape* blendShape = KZelBlendShape::Create(mManager, "blend");
    KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mManager, "channel");
    KZelShape* target = KZelShape::Create(mManager, "target");
    // Four points, as many as the square has, so the shape fits the mesh it deforms.
    target->InitControlPoints(4);
    ASSERT_TRUE(blendShape->AddBlendShapeChannel(channel));
    ASSERT_TRUE(channel->AddTargetShape(target, 100.0));
    ASSERT_GE(mesh->AddDeformer(blendShape), 0);
    // Differs from both key values, 25 and 75, so the last check can tell the channel's own value
    // from one read off the curve.
    channel->DeformPercent.Set(40.0);
    KZelNode* node = NodeWith(mesh);

    KZelAnimStack* first = KZelAnimStack::Create(static_cast<KZelObject*>(mScene), "first");
    KZelAnimStack* second = KZelAnimStack::Create(static_cast<KZelObject*>(mScene), "second");
    KZelAnimLayer* animated = AddLayer(first, "animated");
    KZelAnimLayer* still = AddLayer(first, "still");
    KZelAnimLayer* other = AddLayer(second, "other");
    // The last argument makes the curve if it is missing. Only this layer gets one; the second
    // layer of the stack and the layer of the other stack stay without keys.
    KZelAnimCurve* curve = channel->DeformPercent.GetCurve<KZelAnimCurve>(animated, nullptr, true);
    ASSERT_NE(curve, nullptr);
    curve->KeyModifyBegin();
    const int key = curve->KeyAdd(KTime(1000));
    curve->KeySetValue(key, 25.0f);
    curve->KeySetValue(curve->KeyAdd(KTime(5000)), 75.0f);
    curve->KeyModifyEnd();

    ASSERT_TRUE(OpenConverter(mManager).TriangulateInPlace(node));
    KZelMesh* result = node->GetMesh();
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->GetDeformerCount(KZelDeformer::eBlendShape), 1);
    auto* copied = static_cast<KZelBlendShape*>(result->GetDeformer(0, KZelDeformer::eBlendShape));
    KZelBlendShapeChannel* copiedChannel = copied->GetBlendShapeChannel(0);
    ASSERT_NE(copiedChannel, nullptr);
    // Passes false, so the lookup cannot create the curve that it is meant to find.
    KZelAnimCurve* copiedCurve = copiedChannel->DeformPercent.GetCurve<KZelAnimCurve>(animated, nullptr, false);
    ASSERT_NE(copiedCurve, nullptr);
    ASSERT_EQ(copiedCurve->KeyGetCount(), 2);
    EXPECT_EQ(copiedCurve->KeyGetTime(1), KTime(5000));
    EXPECT_EQ(copiedCurve->KeyGetValue(0), 25.0f);
    EXPECT_EQ(copiedCurve->KeyGetValue(1), 75.0f);
    for (KZelAnimLayer* layer : {still, other}) {
        KZelAnimCurve* empty = copiedChannel->DeformPercent.GetCurve<KZelAnimCurve>(layer, nullptr, false);
        // Either no curve or one without keys will do; what must not appear is a key copied into
        // the wrong layer.
        EXPECT_TRUE(!empty || empty->KeyGetCount() == 0) << layer->GetName();
    }
    EXPECT_EQ(copiedChannel->DeformPercent.Get(), 40.0);
}

TEST_F(InPlaceTest, AMissingTargetBlendShapeIsMadeAndAttached)
{
    KZelMesh* source = MakeSquares();
    KZelBlendShape* blendShape = KZelBlendShape::Create(mManager, "blend");
    KZelBlendShapeChannel* channels[2] = {KZelBlendShapeChannel::Create(mManager, "left"),
                                          KZelBlendShapeChannel::Create(mManager, "right")};
    for (KZelBlendShapeChannel* channel : channels)
        ASSERT_TRUE(blendShape->AddBlendShapeChannel(channel));
    source->AddDeformer(blendShape);
    // One channel has a plain value and the other a curve, so each kind of data is checked on its
    // own channel.
    channels[1]->DeformPercent.Set(60.0);
    KZelAnimStack* stack = KZelAnimStack::Create(static_cast<KZelObject*>(mScene), "stack");
    KZelAnimLayer* layer = AddLayer(stack, "layer");
    KZelAnimCurve* curve = channels[0]->DeformPercent.GetCurve<KZelAnimCurve>(layer, nullptr, true);
    ASSERT_NE(curve, nullptr);
    curve->KeySetValue(curve->KeyAdd(KTime(10)), 5.0f);

    // This mesh has no deformer yet, so the call below must first build the blend shape and both
    // channels, names included, before there is something to copy the animation to.
    KZelMesh* target = MakeSquares();
    CopyBlendShapeChannelAnimation(mScene, source, target);
    ASSERT_EQ(target->GetDeformerCount(KZelDeformer::eBlendShape), 1);
    auto* made = static_cast<KZelBlendShape*>(target->GetDeformer(0, KZelDeformer::eBlendShape));
    EXPECT_STREQ(made->GetName(), "blend");
    ASSERT_EQ(made->GetBlendShapeChannelCount(), 2);
    EXPECT_STREQ(made->GetBlendShapeChannel(1)->GetName(), "right");
    EXPECT_EQ(made->GetBlendShapeChannel(1)->DeformPercent.Get(), 60.0);
    KZelAnimCurve* copied = made->GetBlendShapeChannel(0)->DeformPercent.GetCurve<KZelAnimCurve>(layer, nullptr, false);
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->KeyGetCount(), 1);
    EXPECT_EQ(copied->KeyGetValue(0), 5.0f);

    // Without a scene there are no stacks to go through; the test passes here if the call returns.
    CopyBlendShapeChannelAnimation(nullptr, source, target);
}

} // namespace
} // namespace zeltest
