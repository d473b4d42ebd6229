/*
 * Checks conversions of NURBS, NURBS surfaces and patches: into triangle meshes, into each other,
 * and with their directions exchanged, together with the skins and shapes that have to follow. The
 * fixture makes small surfaces whose points are numbered v * uCount + u, so expected counts and
 * indices can be worked out by hand. Tessellation tests look at points, cells and UVs; later tests
 * build weighted mappings from source points to mesh points and blend the source points with them
 * to reproduce the mesh. Refused calls are expected to answer null or false and, in the in-place
 * forms, to keep the node's attribute.
 */
#include "convertertestsupport.h"

#include "core/kzelmemoryallocator.h"
#include "core/kzelweightedmapping.h"
#include "geometry/conversion/kzelsurfaceevaluator.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelshape.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace zeltest {
namespace {

typedef KZelLayerElement E;
typedef KZelWeightedMapping M;

class SurfaceTest : public ConverterTest
{
protected:
    // An uneven height that is not symmetric in u and v, so points read with exchanged directions
    // show up: (1, 0) gives 0.5 * 2 = 1, while (0, 1) gives 0.5 * 3 = 1.5.
    static double Height(int u, int v) { return 0.5 * ((u * 7 + v * 3) % 5) - 0.25 * u * v; }

    /// Clamped knots for open directions, 0, 1, 2, ... otherwise.
    static void FillKnots(double* knots, int n, int count, int order, bool open)
    {
        // For 5 points of order 3 and 8 knots the open case gives 0, 0, 0, 1, 2, 3, 3, 3: as many
        // zeros as the order, one knot per inner step, and from index count on the last value,
        // count - order + 1.
        for (int i = 0; i < n; ++i) {
            if (!open)
                knots[i] = i;
            else
                knots[i] = i < order ? 0 : i > count ? count - order + 1 : i - order + 1;
        }
    }

    template <typename T>
    T* MakeGrid(int uCount, int vCount, int uOrder, int vOrder, typename T::ENurbType uType,
                typename T::ENurbType vType, int step = 4)
    {
        T* nurb = Make<T>("surface");
        // The knot vectors are sized from counts and orders, so the orders are set before the
        // points, and the knots are filled last.
        nurb->SetOrder(static_cast<unsigned int>(uOrder), static_cast<unsigned int>(vOrder));
        nurb->InitControlPoints(uCount, uType, vCount, vType);
        nurb->SetStep(step, step);
        for (int v = 0; v < vCount; ++v) {
            for (int u = 0; u < uCount; ++u)
                nurb->SetControlPointAt(KZelVector4(u, v, Height(u, v), 1.0), v * uCount + u);
        }
        FillKnots(nurb->GetUKnotVector(), nurb->GetUKnotCount(), uCount, uOrder, uType == T::eOpen);
        FillKnots(nurb->GetVKnotVector(), nurb->GetVKnotCount(), vCount, vOrder, vType == T::eOpen);
        return nurb;
    }

    KZelNurb* OpenBicubic(int step = 4)
    {
        // Four points of order 4 make a single span each way, so step s gives s + 1 samples per
        // direction: 25 points at the default step 4, and 9 at step 2.
        return MakeGrid<KZelNurb>(4, 4, 4, 4, KZelNurb::eOpen, KZelNurb::eOpen, step);
    }

    KZelPatch* MakePatch(int uCount, int vCount, KZelPatch::EPatchType uType, KZelPatch::EPatchType vType)
    {
        KZelPatch* patch = Make<KZelPatch>("patch");
        patch->InitControlPoints(uCount, uType, vCount, vType);
        patch->SetStep(2, 2);
        for (int v = 0; v < vCount; ++v) {
            // Converted points are expected to have the weight 1, which the 0.5 given here makes
            // visible.
            for (int u = 0; u < uCount; ++u)
                patch->SetControlPointAt(KZelVector4(u, v, Height(u, v), 0.5), v * uCount + u);
        }
        return patch;
    }

    KZelNode* NodeWith(KZelNodeAttribute* attribute)
    {
        KZelNode* node = KZelNode::Create(mManager, "node");
        node->SetNodeAttribute(attribute);
        return node;
    }

    /// A blend shape "blend" with channel "channel" holding one target: the geometry's points
    /// raised by one in z.
    KZelShape* AddRaisedShape(KZelGeometry* geometry, double fullWeight)
    {
        KZelBlendShape* blendShape = KZelBlendShape::Create(mManager, "blend");
        KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mManager, "channel");
        KZelShape* shape = KZelShape::Create(mManager, "shape");
        shape->InitControlPoints(geometry->GetControlPointsCount());
        for (int i = 0; i < geometry->GetControlPointsCount(); ++i) {
            KZelVector4 point = geometry->GetControlPointAt(i);
            // The offset is the same for every point, so any blend whose weights add up to 1 is
            // raised by one too. The zero weight set next is expected to become 1 in converted
            // shapes.
            point[2] += 1.0;
            point[3] = 0.0;
            shape->SetControlPointAt(point, i);
        }
        // The shape is reached through the channel and the blend shape, and becomes part of the
        // geometry when the blend shape is added as a deformer. It is returned so that a test can
        // alter or compare it afterwards.
        EXPECT_TRUE(blendShape->AddBlendShapeChannel(channel));
        EXPECT_TRUE(channel->AddTargetShape(shape, fullWeight));
        EXPECT_GE(geometry->AddDeformer(blendShape), 0);
        return shape;
    }

    static std::vector<std::vector<int>> Triangles(const KZelMesh* mesh)
    {
        std::vector<std::vector<int>> triangles;
        for (int f = 0; f < mesh->GetPolygonCount(); ++f) {
            std::vector<int> corners;
            for (int k = 0; k < mesh->GetPolygonSize(f); ++k)
                corners.push_back(mesh->GetPolygonVertex(f, k));
            triangles.push_back(corners);
        }
        return triangles;
    }

    // The UVs made by the tessellation are expected in layer 0 under the diffuse textures.
    static KZelLayerElementUV* UVsOf(KZelMesh* mesh) { return mesh->GetLayer(0)->GetUVs(E::eDiffuseTextures); }
};

// ---------------------------------------------------------------------------------------
// Tessellation

TEST_F(SurfaceTest, OpenBicubicNurbsBecomesAGridOfTriangles)
{
    KZelNurb* nurb = OpenBicubic();
    KZelMesh* mesh = OpenConverter(mManager).TriangulateNurb(nurb);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetControlPointsCount(), 25);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(mesh->GetControlPointAt(i)[3], 1.0) << i;
    EXPECT_TRUE(SameVector(mesh->GetControlPointAt(0), KZelVector4(0, 0, Height(0, 0), 1.0)));
    // These are 4 x 4 cells of two triangles. With 5 points per row the first cell has the corners
    // 0, 1, 5 and 6, and its triangles share the diagonal from 5 to 1.
    ASSERT_EQ(mesh->GetPolygonCount(), 32);
    EXPECT_EQ(Triangles(mesh)[0], (std::vector<int>{0, 5, 1}));
    EXPECT_EQ(Triangles(mesh)[1], (std::vector<int>{1, 5, 6}));

    KZelLayerElementUV* uvs = UVsOf(mesh);
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->GetMappingMode(), E::eByPolygonVertex);
    EXPECT_EQ(uvs->GetReferenceMode(), E::eIndexToDirect);
    // Each cell has four UVs of its own, 16 * 4 = 64, and each triangle corner one index, 32 * 3 =
    // 96. Neighbouring cells do not share UVs.
    ASSERT_EQ(uvs->GetDirectArray().GetCount(), 64);
    ASSERT_EQ(uvs->GetIndexArray().GetCount(), 96);
    // Cell (1, 2) is the sixth + third...: cell index 2 * 4 + 1, its first UV (1/4, 2/4).
    const KZelVector2 uv = uvs->GetDirectArray().GetAt(4 * 9);
    EXPECT_EQ(uv[0], 0.25);
    EXPECT_EQ(uv[1], 0.5);
    // The last entry is the corner of the last cell opposite to its first, at the end of both
    // directions.
    const KZelVector2 far = uvs->GetDirectArray().GetAt(63);
    EXPECT_EQ(far[0], 1.0);
    EXPECT_EQ(far[1], 1.0);

    KZelLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetMappingMode(), E::eByVertice);
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 25);
    EXPECT_EQ(normals->GetDirectArray().GetAt(12)[3], 1.0);
    EXPECT_GT(std::fabs(normals->GetDirectArray().GetAt(12)[2]), 0.0);
}

TEST_F(SurfaceTest, ClosedGridsWrapTheirCells)
{
    struct Case
    {
        // mA and mB count the points along u and v. An open direction has one cell less than
        // points, a closed one as many, so 3 x 2 closed in u gives 3 * 1 cells and 6 triangles.
        int mA;
        int mB;
        bool mClosedU;
        bool mClosedV;
        int mTriangles;
        // In 3 x 2 closed in both directions the last cell starts at point 5 and wraps to 3 along
        // u, to 2 along v and to 0 along both. A single closed column joins its cells to
        // themselves, so each triangle names a point twice.
        std::vector<int> mLastCell;
    };
    // The last cell's corners as its two triangles list them: p00, p01, p10 and p10, p01, p11.
    const Case cases[] = {
        {3, 2, true, false, 6, {2, 5, 0, 0, 5, 3}},
        {3, 2, true, true, 12, {5, 2, 3, 3, 2, 0}},
        {3, 3, false, false, 8, {4, 7, 5, 5, 7, 8}},
        {1, 3, true, false, 4, {1, 2, 1, 1, 2, 2}},
        {1, 3, false, false, 0, {}},
    };
    for (const Case& c : cases) {
        KZelMesh* mesh = MakeMesh({}, c.mA * c.mB);
        // Only the two types are set on the evaluator, 1 for closed and 0 for open; the expected
        // cells follow from these and the two counts.
        KZELSurfaceEvaluator evaluator;
        evaluator.SetUType(c.mClosedU ? 1 : 0);
        evaluator.SetVType(c.mClosedV ? 1 : 0);
        OpenConverter(mManager).TriangulateContinuousSurface(mesh, &evaluator, static_cast<unsigned int>(c.mA),
                                                             static_cast<unsigned int>(c.mB), false);
        ASSERT_EQ(mesh->GetPolygonCount(), c.mTriangles) << c.mA << "x" << c.mB;
        ASSERT_EQ(UVsOf(mesh)->GetDirectArray().GetCount(), 2 * c.mTriangles);
        // Without triangles the index size() - 2 below would wrap round to a huge number.
        if (c.mTriangles == 0)
            continue;
        const std::vector<std::vector<int>> triangles = Triangles(mesh);
        std::vector<int> last = triangles[triangles.size() - 2];
        last.insert(last.end(), triangles.back().begin(), triangles.back().end());
        EXPECT_EQ(last, c.mLastCell) << c.mA << "x" << c.mB;
    }
}

TEST_F(SurfaceTest, WrappingCellUVsRunToOne)
{
    KZelMesh* mesh = MakeMesh({}, 6);
    KZELSurfaceEvaluator evaluator;
    evaluator.SetUType(1);
    // There are three cells along u and one along v, so the wrapping cell is cell 2 and its UVs
    // start at 4 * 2 = 8.
    OpenConverter(mManager).TriangulateContinuousSurface(mesh, &evaluator, 3, 2, false);
    const KZelLayerElementArrayTemplate<KZelVector2>& uvs = UVsOf(mesh)->GetDirectArray();
    // The wrapping cell keeps its UVs as p00, p11, p01, p10.
    const double expected[4][2] = {{2.0 / 3, 0.0}, {1.0, 1.0}, {2.0 / 3, 1.0}, {1.0, 0.0}};
    // u goes on to 1 at the wrapped corners although their points are those at u = 0; falling back
    // to 0 would run the texture backwards through this one cell.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(uvs.GetAt(8 + k)[0], expected[k][0]) << k;
        EXPECT_EQ(uvs.GetAt(8 + k)[1], expected[k][1]) << k;
    }
    // Each corner names the UV of its own position.
    const int p10 = mesh->GetPolygonVertex(4, 2);
    EXPECT_EQ(p10, 0);
    KZelLayerElementArrayTemplate<int>& indices = UVsOf(mesh)->GetIndexArray();
    EXPECT_EQ(indices.GetAt(4 * 3 + 2), 11);
}

TEST_F(SurfaceTest, UVsFollowThoseTheSurfaceAlreadyHad)
{
    KZelPatch* patch = MakePatch(4, 4, KZelPatch::eBSpline, KZelPatch::eBSpline);
    patch->CreateLayer();
    KZelLayerElementUV* uvs = KZelLayerElementUV::Create(patch, "old");
    patch->GetLayer(0)->SetUVs(uvs, E::eDiffuseTextures);
    // This one old UV keeps index 0. The tessellation appends four for each cell, that is for
    // every two triangles, so the first new index is 1.
    uvs->GetDirectArray().Add(KZelVector2(9, 9));
    KZelMesh* mesh = OpenConverter(mManager).TriangulatePatch(patch);
    ASSERT_NE(mesh, nullptr);
    const KZelLayerElementUV* copied = UVsOf(mesh);
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(copied->GetName(), "old");
    EXPECT_EQ(copied->GetDirectArray().GetAt(0)[0], 9.0);
    EXPECT_EQ(copied->GetDirectArray().GetCount(), 1 + 4 * mesh->GetPolygonCount() / 2);
    EXPECT_EQ(copied->GetIndexArray().GetAt(0), 1);
}

TEST_F(SurfaceTest, PatchTessellationMeetsItsCorners)
{
    KZelPatch* patch = MakePatch(4, 4, KZelPatch::eBezier, KZelPatch::eBezier);
    KZelMesh* mesh = OpenConverter(mManager).TriangulatePatch(patch);
    ASSERT_NE(mesh, nullptr);
    // Step 2 and stride 3: 7 x 7 samples.
    ASSERT_EQ(mesh->GetControlPointsCount(), 49);
    EXPECT_EQ(mesh->GetPolygonCount(), 72);
    // A Bezier patch passes through its corner points, so the last of the 49 samples is point 15
    // of the patch, apart from the weight 0.5 that becomes 1.
    KZelVector4 corner = patch->GetControlPointAt(15);
    corner[3] = 1.0;
    EXPECT_TRUE(SameVector(mesh->GetControlPointAt(48), corner));
}

TEST_F(SurfaceTest, SurfacesThatCannotBeSampledGiveNoMesh)
{
    OpenConverter converter(mManager);
    struct Case
    {
        const char* mName;
        int mCount;
        int mOrder;
        int mStep;
    };
    // Order 4 needs at least 4 points, and a step below 1 gives no samples. The other two cases
    // have enough points and a positive step and are refused all the same, one for its huge step
    // and one for its order.
    const Case cases[] = {{"count below order", 3, 4, 4}, {"step 0", 4, 4, 0},       {"step -1", 4, 4, -1},
                          {"step 10^6", 4, 4, 1000000},  {"order 6", 6, 6, 2}};
    for (const Case& c : cases) {
        KZelNurb* nurb = MakeGrid<KZelNurb>(c.mCount, 4, c.mOrder, 4, KZelNurb::eOpen, KZelNurb::eOpen, c.mStep);
        EXPECT_EQ(converter.TriangulateNurb(nurb), nullptr) << c.mName;
    }
    // Orders raised after the knots were sized ask for more knots than there are.
    KZelNurb* grown = OpenBicubic();
    grown->SetOrder(4, 4);
    // Sized for 5 points of order 3, the u knots number 5 + 3 = 8; order 4 asks for 9, so sampling
    // would read past the end.
    KZelNurb* closedLength = MakeGrid<KZelNurb>(5, 4, 3, 4, KZelNurb::eOpen, KZelNurb::eOpen);
    closedLength->SetOrder(4, 4);
    EXPECT_EQ(converter.TriangulateNurb(closedLength), nullptr);

    KZelPatch* patch = MakePatch(4, 4, static_cast<KZelPatch::EPatchType>(7), KZelPatch::eBezier);
    EXPECT_EQ(converter.TriangulatePatch(patch), nullptr);
    KZelPatch* huge = MakePatch(4, 4, KZelPatch::eBezier, KZelPatch::eBezier);
    // The step is positive but asks for some 3 million samples in each direction.
    huge->SetStep(1000000, 1000000);
    EXPECT_EQ(converter.TriangulatePatch(huge), nullptr);
    // Three points are too few for the cubic B-spline in u, though the Bezier direction has its
    // four.
    KZelPatch* small = MakePatch(3, 4, KZelPatch::eBSpline, KZelPatch::eBezier);
    EXPECT_EQ(converter.TriangulatePatch(small), nullptr);
}

TEST_F(SurfaceTest, WeightlessNurbsGivesFinitePoints)
{
    KZelNurb* nurb = OpenBicubic(2);
    // A sampled point is divided by the sum of its weights, which is 0 here; a plain division
    // would give values that are not numbers, so points and normals are both checked.
    for (int i = 0; i < nurb->GetControlPointsCount(); ++i)
        nurb->GetControlPoints()[i][3] = 0.0;
    KZelMesh* mesh = OpenConverter(mManager).TriangulateNurb(nurb);
    ASSERT_NE(mesh, nullptr);
    const KZelLayerElementArrayTemplate<KZelVector4>& normals = mesh->GetLayer(0)->GetNormals()->GetDirectArray();
    for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(std::isfinite(mesh->GetControlPointAt(i)[c])) << i;
            EXPECT_TRUE(std::isfinite(normals.GetAt(i)[c])) << i;
        }
    }
}

TEST_F(SurfaceTest, TessellationCarriesSkinAndShapes)
{
    KZelNurb* nurb = OpenBicubic(2);
    KZelSkin* skin = AddSkin(nurb);
    // Point 40 lies beyond the surface's 16 points and has no sample to pass its weight to. The
    // link mode for normalized weights comes out as total one.
    AddCluster(skin, KZelCluster::eNormalize, {{0, 1.0}, {1, 1.0}, {40, 1.0}});
    KZelShape* shape = AddRaisedShape(nurb, 80.0);
    KZelMesh* mesh = OpenConverter(mManager).TriangulateNurb(nurb);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetControlPointsCount(), 9);

    ASSERT_EQ(mesh->GetDeformerCount(KZelDeformer::eSkin), 1);
    KZelSkin* carried = KZelCheckedCast<KZelSkin>(mesh->GetDeformer(0, KZelDeformer::eSkin));
    ASSERT_EQ(carried->GetClusterCount(), 1);
    const std::map<int, double> weights = WeightsOf(carried->GetCluster(0));
    EXPECT_EQ(weights.at(0), 1.0) << "sample 0 lies on point 0 alone";
    // The far corner may have no relation at all or a tiny remainder from the evaluation; either
    // is accepted.
    EXPECT_LT(weights.count(8) ? weights.at(8) : 0.0, 1e-20) << "the far corner hardly depends on points 0 and 1";
    EXPECT_EQ(carried->GetCluster(0)->GetLinkMode(), KZelCluster::eTotalOne);
    EXPECT_EQ(skin->GetClusterCount(), 1) << "the source keeps its skin";

    ASSERT_EQ(mesh->GetDeformerCount(KZelDeformer::eBlendShape), 1);
    KZelBlendShape* blendShape = KZelCheckedCast<KZelBlendShape>(mesh->GetDeformer(0, KZelDeformer::eBlendShape));
    EXPECT_STREQ(blendShape->GetName(), "blend");
    ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 1);
    KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(0);
    EXPECT_STREQ(channel->GetName(), "channel");
    ASSERT_EQ(channel->GetTargetShapeCount(), 1);
    EXPECT_EQ(channel->GetTargetShapeFullWeights()[0], 80.0);
    const KZelShape* sampled = channel->GetTargetShape(0);
    ASSERT_EQ(sampled->GetControlPointsCount(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(sampled->GetControlPointAt(i)[2], mesh->GetControlPointAt(i)[2] + 1.0, 1e-12) << i;
        EXPECT_EQ(sampled->GetControlPointAt(i)[3], 1.0);
    }
    EXPECT_EQ(shape->GetControlPointsCount(), 16);
}

TEST_F(SurfaceTest, ShapesOfAnotherSizeAreSkipped)
{
    KZelNurb* nurb = OpenBicubic(2);
    KZelShape* shape = AddRaisedShape(nurb, 100.0);
    // The shape now has 5 points against the surface's 16, so it cannot be sampled. Blend shape
    // and channel are still carried, only without this target.
    shape->InitControlPoints(5);
    KZelMesh* mesh = OpenConverter(mManager).TriangulateNurb(nurb);
    ASSERT_NE(mesh, nullptr);
    KZelBlendShape* blendShape = KZelCheckedCast<KZelBlendShape>(mesh->GetDeformer(0, KZelDeformer::eBlendShape));
    ASSERT_NE(blendShape, nullptr);
    EXPECT_EQ(blendShape->GetBlendShapeChannel(0)->GetTargetShapeCount(), 0);
}

TEST_F(SurfaceTest, InPlaceTriangulationOfEverySurface)
{
    OpenConverter converter(mManager);
    KZelNode* nurbNode = NodeWith(OpenBicubic());
    KZelNode* patchNode = NodeWith(MakePatch(4, 4, KZelPatch::eBSpline, KZelPatch::eLinear));
    KZelNode* surfaceNode =
        NodeWith(MakeGrid<KZelNurbsSurface>(4, 5, 4, 3, KZelNurbsSurface::eOpen, KZelNurbsSurface::eOpen, 2));
    for (KZelNode* node : {nurbNode, patchNode, surfaceNode}) {
        ASSERT_TRUE(converter.TriangulateInPlace(node));
        ASSERT_EQ(node->GetNodeAttribute()->GetAttributeType(), KZelNodeAttribute::eAttributeMesh);
        KZelMesh* mesh = node->GetMesh();
        for (int f = 0; f < mesh->GetPolygonCount(); ++f)
            EXPECT_EQ(mesh->GetPolygonSize(f), 3);
    }
    // One span of the cubic direction and three of the quadratic one, at step 2.
    EXPECT_EQ(surfaceNode->GetMesh()->GetControlPointsCount(), (1 * 2 + 1) * (3 * 2 + 1));

    // Step 0 makes the tessellation fail; the node must keep its NURBS, so the exchange may only
    // happen once a mesh exists.
    KZelNurb* bad = OpenBicubic(0);
    KZelNode* badNode = NodeWith(bad);
    EXPECT_FALSE(converter.TriangulateInPlace(badNode));
    EXPECT_EQ(badNode->GetNodeAttribute(), bad);
}

TEST_F(SurfaceTest, FinerMeshBesideThePatch)
{
    KZelPatch* patch = MakePatch(4, 4, KZelPatch::eBSpline, KZelPatch::eBSpline);
    KZelSkin* skin = AddSkin(patch);
    AddCluster(skin, KZelCluster::eAdditive, {{5, 0.5}});
    KZelNode* node = NodeWith(patch);
    OpenConverter converter(mManager);
    // A factor of 0 and a missing node are refused without adding anything, as the attribute count
    // of 1 shows.
    EXPECT_FALSE(converter.AddTriangulatedMeshGeometry(node, 0));
    EXPECT_FALSE(converter.AddTriangulatedMeshGeometry(nullptr, 2));
    EXPECT_EQ(node->GetNodeAttributeCount(), 1);
    ASSERT_TRUE(converter.AddTriangulatedMeshGeometry(node, 2));
    // Unlike the in-place form this leaves the patch as the node's main attribute and puts the
    // mesh beside it as the second.
    ASSERT_EQ(node->GetNodeAttributeCount(), 2);
    EXPECT_EQ(node->GetNodeAttribute(), patch);
    KZelMesh* mesh = KZelCheckedCast<KZelMesh>(node->GetNodeAttributeByIndex(1));
    ASSERT_NE(mesh, nullptr);
    // Step 2 doubled: 4 samples per interval, one interval of an open B-spline of 4 points.
    EXPECT_EQ(mesh->GetControlPointsCount(), 25);
    // The mesh keeps a map that names the patch as its source, with one destination element per
    // mesh point.
    KZelGeometryWeightedMap* map = mesh->GetSourceGeometryWeightedMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetSourceGeometry(), patch);
    ASSERT_NE(map->GetValues(), nullptr);
    EXPECT_EQ(map->GetValues()->GetElementCount(M::eDestination), 25);
    ASSERT_EQ(mesh->GetDeformerCount(KZelDeformer::eSkin), 1);
    KZelSkin* carried = KZelCheckedCast<KZelSkin>(mesh->GetDeformer(0, KZelDeformer::eSkin));
    EXPECT_EQ(carried->GetCluster(0)->GetLinkMode(), KZelCluster::eAdditive);
    EXPECT_GT(carried->GetCluster(0)->GetControlPointIndicesCount(), 0);

    KZelNode* surfaceNode =
        NodeWith(MakeGrid<KZelNurbsSurface>(4, 4, 4, 4, KZelNurbsSurface::eOpen, KZelNurbsSurface::eOpen));
    // A NURBS surface is refused here, though in-place triangulation takes it.
    EXPECT_FALSE(converter.AddTriangulatedMeshGeometry(surfaceNode, 2));
    EXPECT_EQ(surfaceNode->GetNodeAttributeCount(), 1);
}

// ---------------------------------------------------------------------------------------
// Deformers of converted geometry

TEST_F(SurfaceTest, ClustersThroughAMappingReplaceTheDestinationsSkin)
{
    KZelMesh* source = MakeMesh({}, 3);
    KZelMesh* destination = MakeMesh({}, 3);
    // This skin has to be gone afterwards: the source's skin replaces it and is not merged with
    // it.
    AddCluster(AddSkin(destination), KZelCluster::eAdditive, {{0, 1.0}});
    KZelSkin* skin = AddSkin(source);
    // Point 1 carries 1 in the first cluster and 3 in the second, 4 in all, and is normalized to
    // 1/4 and 3/4. Point 9 does not exist in a mesh of 3 points and is dropped.
    AddCluster(skin, KZelCluster::eNormalize, {{1, 1.0}, {0, 1.0}});
    AddCluster(skin, KZelCluster::eNormalize, {{1, 3.0}, {9, 1.0}});
    M mapping(3, 3);
    for (int i = 0; i < 3; ++i)
        mapping.Add(i, i, 1.0);
    OpenConverter(mManager).ConvertClusters(source, destination, &mapping);
    ASSERT_EQ(destination->GetDeformerCount(KZelDeformer::eSkin), 1);
    KZelSkin* carried = KZelCheckedCast<KZelSkin>(destination->GetDeformer(0, KZelDeformer::eSkin));
    ASSERT_EQ(carried->GetClusterCount(), 2);
    EXPECT_EQ(WeightsOf(carried->GetCluster(0)), (std::map<int, double>{{0, 1.0}, {1, 0.25}}));
    EXPECT_EQ(WeightsOf(carried->GetCluster(1)), (std::map<int, double>{{1, 0.75}}));
    EXPECT_EQ(carried->GetCluster(1)->GetLinkMode(), KZelCluster::eTotalOne);

    // A source without a skin leaves the destination without one.
    KZelMesh* bare = MakeMesh({}, 3);
    OpenConverter(mManager).ConvertClusters(bare, destination, &mapping);
    EXPECT_EQ(destination->GetDeformerCount(KZelDeformer::eSkin), 0);
}

TEST_F(SurfaceTest, ShapesThroughAMappingBlendTheirPoints)
{
    KZelMesh* source = MakeMesh({}, 2, {KZelVector4(0, 0, 0), KZelVector4(4, 0, 0)});
    KZelShape* shape = AddRaisedShape(source, 50.0);
    KZelMesh* destination = MakeMesh({}, 3);
    // Destination point 1 takes a quarter of source point 0 and three quarters of point 1: x =
    // 0.75 * 4 = 3, and z = 1 from the raised shape.
    M mapping(2, 3);
    mapping.Add(0, 0, 1.0);
    mapping.Add(0, 1, 0.25);
    mapping.Add(1, 1, 0.75);
    mapping.Add(1, 2, 1.0);
    OpenConverter(mManager).ConvertShapes(source, destination, &mapping);
    const KZelShape* carried = destination->GetShape(0, 0, 0);
    ASSERT_NE(carried, nullptr);
    EXPECT_TRUE(SameVector(carried->GetControlPointAt(1), KZelVector4(3, 0, 1, 1)));
    EXPECT_EQ(destination->GetShapeCount(), 1);
    EXPECT_EQ(shape->GetControlPointsCount(), 2);
}

TEST_F(SurfaceTest, ZeroShapeWeightsBecomeOne)
{
    KZelMesh* mesh = MakeMesh({}, 2);
    KZelShape* shape = AddRaisedShape(mesh, 100.0);
    // Point 0 keeps the zero weight from the helper and is the one to change; 0.5 must stay. For
    // the normal below, a weight of -2 becomes 1 too.
    shape->GetControlPoints()[1][3] = 0.5;
    shape->InitNormals(0);
    shape->GetLayer(0)->GetNormals()->GetDirectArray().SetAt(0, KZelVector4(0, 0, 1, -2));
    OpenConverter(mManager).CheckForZeroWeightInShape(mesh);
    EXPECT_EQ(shape->GetControlPointAt(0)[3], 1.0);
    EXPECT_EQ(shape->GetControlPointAt(1)[3], 0.5);
    EXPECT_EQ(shape->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(0)[3], 1.0);
}

TEST_F(SurfaceTest, AlternateGeometryNeedsTheSourceOnTheNode)
{
    KZelMesh* source = MakeMesh({}, 2);
    KZelMesh* destination = MakeMesh({}, 2);
    KZelNode* node = NodeWith(source);
    OpenConverter converter(mManager);
    // The arguments are the node, the source and the destination, and the source must already sit
    // on the node; here the two are exchanged, so the call is refused.
    EXPECT_FALSE(converter.AddAlternateGeometry(node, destination, source, nullptr, false));
    ASSERT_TRUE(converter.AddAlternateGeometry(node, source, destination, nullptr, true));
    EXPECT_EQ(node->GetNodeAttributeIndex(destination), 1);
    EXPECT_EQ(destination->GetSourceGeometryWeightedMap(), nullptr);
    // The destination is on the node by now and is not added twice.
    EXPECT_FALSE(converter.AddAlternateGeometry(node, source, destination, nullptr, false));
    // Without a map from this source the animation cannot be converted.
    EXPECT_FALSE(converter.ConvertGeometryAnimation(node, source, destination));
    KZelMesh* other = MakeMesh({}, 2);
    KZelMesh* third = MakeMesh({}, 2);
    M* mapping = ZelSdkAllocObject<M>(2, 2);
    ASSERT_TRUE(converter.AddAlternateGeometry(node, source, third, mapping, false));
    // This mesh is on the node as well, but the map of the third one names the first source, so
    // only that pair can be converted.
    node->AddNodeAttribute(other);
    EXPECT_FALSE(converter.ConvertGeometryAnimation(node, other, third));
    EXPECT_TRUE(converter.ConvertGeometryAnimation(node, source, third));
}

// ---------------------------------------------------------------------------------------
// Conversions

TEST_F(SurfaceTest, FlipExchangesDirectionsAndLinks)
{
    // Counts, orders, types and, after the next call, steps differ between u and v, so a value
    // left unexchanged is noticed.
    KZelNurb* nurb = MakeGrid<KZelNurb>(4, 3, 4, 2, KZelNurb::eOpen, KZelNurb::ePeriodic, 3);
    nurb->SetStep(3, 5);
    nurb->GetVMultiplicityVector()[1] = 2;
    // Point 5 is u = 1, v = 1 and is followed through the flips; 99 is outside the 4 x 3 points
    // and must come through as it is.
    KZelSkin* skin = AddSkin(nurb);
    AddCluster(skin, KZelCluster::eAdditive, {{5, 1.0}, {99, 0.5}});
    KZelShape* shape = AddRaisedShape(nurb, 100.0);
    OpenConverter converter(mManager);

    KZelNurb* flipped = converter.FlipNurb(nurb, true, false);
    ASSERT_NE(flipped, nullptr);
    EXPECT_STREQ(flipped->GetName(), "");
    EXPECT_EQ(flipped->GetUCount(), 3);
    EXPECT_EQ(flipped->GetVCount(), 4);
    EXPECT_EQ(flipped->GetUOrder(), 2);
    EXPECT_EQ(flipped->GetNurbUType(), KZelNurb::ePeriodic);
    EXPECT_EQ(flipped->GetUStep(), 5);
    EXPECT_EQ(flipped->GetUKnotCount(), nurb->GetVKnotCount());
    EXPECT_EQ(flipped->GetUKnotVector()[4], nurb->GetVKnotVector()[4]);
    EXPECT_EQ(flipped->GetUMultiplicityVector()[1], 2);
    // Point (u, v) moves from v * 4 + u to u * 3 + v, because the flipped rows are 3 points long.
    for (int v = 0; v < 3; ++v) {
        for (int u = 0; u < 4; ++u)
            EXPECT_TRUE(SameVector(flipped->GetControlPointAt(u * 3 + v), nurb->GetControlPointAt(v * 4 + u)));
    }
    const KZelShape* flippedShape = flipped->GetShape(0, 0, 0);
    // Shapes are rearranged with the points: place 1 of the flipped shape is u = 0, v = 1, which
    // is place 4 of the source.
    EXPECT_EQ(flippedShape->GetControlPointAt(1)[0], shape->GetControlPointAt(4)[0]);
    KZelSkin* kept = KZelCheckedCast<KZelSkin>(flipped->GetDeformer(0, KZelDeformer::eSkin));
    EXPECT_EQ(WeightsOf(kept->GetCluster(0)).count(5), 1u) << "flipUV alone keeps the links";

    // The two flags work separately. Flipping the links alone leaves the points where they are and
    // renumbers the cluster: 5 becomes 1 * 3 + 1 = 4.
    KZelNurb* linked = converter.FlipNurb(nurb, false, true);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->GetUCount(), 4);
    EXPECT_TRUE(SameVector(linked->GetControlPointAt(1), nurb->GetControlPointAt(1)));
    KZelSkin* moved = KZelCheckedCast<KZelSkin>(linked->GetDeformer(0, KZelDeformer::eSkin));
    EXPECT_EQ(WeightsOf(moved->GetCluster(0)), (std::map<int, double>{{4, 1.0}, {99, 0.5}}));
    EXPECT_EQ(WeightsOf(skin->GetCluster(0)).count(5), 1u) << "the source is unchanged";

    // With both flags off the result is a plain copy, still a new object.
    KZelNurb* copy = converter.FlipNurb(nurb, false, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, nurb);
    EXPECT_EQ(copy->GetUCount(), 4);
    EXPECT_EQ(converter.FlipNurb(nullptr, true, true), nullptr);
}

TEST_F(SurfaceTest, FlippedSurfaceFlipsItsFlatCurves)
{
    KZelNurbsSurface* surface =
        MakeGrid<KZelNurbsSurface>(4, 3, 4, 3, KZelNurbsSurface::eOpen, KZelNurbsSurface::eOpen);
    KZelNode* owner = NodeWith(surface);
    KZelNurbsCurve* flat = KZelNurbsCurve::Create(mManager, "flat");
    // The curve lies in the surface's own parameter plane, so when the surface exchanges u and v
    // the curve's x and y have to be exchanged as well.
    flat->SetDimension(KZelNurbsCurve::e2D);
    flat->SetOrder(4);
    flat->InitControlPoints(4, KZelNurbsCurve::eOpen);
    flat->GetControlPoints()[0] = KZelVector4(1, 2, 3, 1);
    KZelNode* curveNode = NodeWith(flat);
    surface->AddCurveOnSurface(curveNode);
    OpenConverter converter(mManager);
    KZelNurbsSurface* flipped = converter.FlipNurbsSurface(surface, true, false);
    ASSERT_NE(flipped, nullptr);
    EXPECT_STREQ(flipped->GetName(), "surface");
    EXPECT_EQ(flipped->GetUCount(), 3);
    ASSERT_EQ(flipped->GetCurveOnSurfaceCount(), 1);
    EXPECT_NE(flipped->GetCurveOnSurface(0), curveNode);
    EXPECT_EQ(flat->GetControlPointAt(0)[0], 1.0) << "the source's curve is unchanged";
    // The flipped surface is connected to the node that already holds the source.
    EXPECT_TRUE(flipped->IsConnectedDstObject(owner));
    const KZelNurbsCurve* copied = KZelCheckedCast<KZelNurbsCurve>(flipped->GetCurveOnSurface(0)->GetNodeAttribute());
    ASSERT_NE(copied, nullptr) << "a copied curve node carries its curve";
    EXPECT_EQ(copied->GetControlPointAt(0)[0], 2.0);
    EXPECT_EQ(copied->GetControlPointAt(0)[1], 1.0);

    // False is the answer for both curves, so the outcome is read from the points. The flat curve
    // is changed in place, with x and y exchanged and z kept; the other, never set to two
    // dimensions, stays as it is.
    EXPECT_FALSE(converter.FlipNurbsCurve(flat));
    EXPECT_EQ(flat->GetControlPointAt(0)[0], 2.0);
    EXPECT_EQ(flat->GetControlPointAt(0)[1], 1.0);
    EXPECT_EQ(flat->GetControlPointAt(0)[2], 3.0);
    KZelNurbsCurve* solid = KZelNurbsCurve::Create(mManager, "solid");
    solid->SetOrder(4);
    solid->InitControlPoints(4, KZelNurbsCurve::eOpen);
    solid->GetControlPoints()[0] = KZelVector4(1, 2, 3, 1);
    EXPECT_FALSE(converter.FlipNurbsCurve(solid));
    EXPECT_EQ(solid->GetControlPointAt(0)[0], 1.0);
}

TEST_F(SurfaceTest, SurfaceToNurbsExchangesOnlyWithoutFlippedNormals)
{
    OpenConverter converter(mManager);
    // Without flipped normals u and v are exchanged, so source point 1, at u = 1 and v = 0, ends
    // at 1 * 3 + 0 = 3; with them it stays at 1.
    for (bool flipNormals : {false, true}) {
        KZelNurbsSurface* surface =
            MakeGrid<KZelNurbsSurface>(4, 3, 4, 3, KZelNurbsSurface::eOpen, KZelNurbsSurface::eClosed);
        surface->SetFlipNormals(flipNormals);
        surface->GetControlPoints()[1][3] = 2.0;
        KZelNurb* nurb = converter.ConvertNurbsSurfaceToNurb(surface);
        ASSERT_NE(nurb, nullptr);
        EXPECT_STREQ(nurb->GetName(), "surface");
        EXPECT_EQ(nurb->GetUCount(), flipNormals ? 4 : 3);
        EXPECT_EQ(nurb->GetNurbUType(), flipNormals ? KZelNurb::eOpen : KZelNurb::eClosed);
        EXPECT_EQ(nurb->GetControlPointAt(flipNormals ? 1 : 3)[0], 1.0);
        for (int i = 0; i < nurb->GetControlPointsCount(); ++i)
            EXPECT_EQ(nurb->GetControlPointAt(i)[3], 1.0);
    }
    // And back: a NURBS as a surface and again as a NURBS has its own layout.
    KZelNurb* nurb = MakeGrid<KZelNurb>(4, 3, 4, 3, KZelNurb::eOpen, KZelNurb::eOpen);
    // The conversion exchanges the directions and leaves the normals unflipped, so converting back
    // exchanges them a second time and the 4 x 3 layout returns.
    KZelNurbsSurface* surface = converter.ConvertNurbToNurbsSurface(nurb);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetUCount(), 3);
    EXPECT_FALSE(surface->GetFlipNormals());
    KZelNurb* back = converter.ConvertNurbsSurfaceToNurb(surface);
    EXPECT_EQ(back->GetUCount(), 4);
    EXPECT_TRUE(SameVector(back->GetControlPointAt(6), nurb->GetControlPointAt(6)));
}

TEST_F(SurfaceTest, InPlaceConversionsReplaceOnlyTheirOwnKind)
{
    OpenConverter converter(mManager);
    KZelNode* surfaceNode =
        NodeWith(MakeGrid<KZelNurbsSurface>(4, 3, 4, 3, KZelNurbsSurface::eOpen, KZelNurbsSurface::eOpen));
    // Each conversion accepts only its own kind of attribute and leaves a foreign one on the node,
    // which lets the surface survive these two calls for the next one.
    EXPECT_FALSE(converter.ConvertNurbToNurbsSurfaceInPlace(surfaceNode));
    EXPECT_FALSE(converter.ConvertPatchToNurbInPlace(surfaceNode));
    ASSERT_TRUE(converter.ConvertNurbsSurfaceToNurbInPlace(surfaceNode));
    EXPECT_EQ(surfaceNode->GetNodeAttribute()->GetAttributeType(), KZelNodeAttribute::eAttributeNurb);
    ASSERT_TRUE(converter.ConvertNurbToNurbsSurfaceInPlace(surfaceNode));
    EXPECT_EQ(surfaceNode->GetNodeAttribute()->GetAttributeType(), KZelNodeAttribute::eAttributeNurbsSurface);
    EXPECT_FALSE(converter.ConvertNurbsSurfaceToNurbInPlace(KZelNode::Create(mManager, "empty")));

    KZelNode* patchNode = NodeWith(MakePatch(4, 4, KZelPatch::eBezier, KZelPatch::eLinear));
    ASSERT_TRUE(converter.ConvertPatchToNurbsSurfaceInPlace(patchNode));
    EXPECT_EQ(patchNode->GetNodeAttribute()->GetAttributeType(), KZelNodeAttribute::eAttributeNurbsSurface);
    // A quadric direction has no conversion to NURBS, and the failure must leave the patch on the
    // node.
    KZelPatch* quadric = MakePatch(4, 4, KZelPatch::eBezierQuadric, KZelPatch::eLinear);
    KZelNode* quadricNode = NodeWith(quadric);
    EXPECT_FALSE(converter.ConvertPatchToNurbInPlace(quadricNode));
    EXPECT_EQ(quadricNode->GetNodeAttribute(), quadric);
}

TEST_F(SurfaceTest, PatchesBecomeNurbsWithTheirKnots)
{
    struct Case
    {
        KZelPatch::EPatchType mType;
        int mCount;
        bool mClosed;
        int mOrder;
        KZelNurb::ENurbType mForm;
        // A Bezier row of 3k + 1 points repeats each inner knot three times, so 7 points give two
        // segments. A closed row needs more knots than count + order: the periodic one of 4 points
        // has 11, the closed linear one of 3 points has 6.
        std::vector<double> mKnots;
    };
    const Case cases[] = {
        {KZelPatch::eBezier, 4, false, 4, KZelNurb::eOpen, {0, 0, 0, 0, 1, 1, 1, 1}},
        {KZelPatch::eBezier, 7, false, 4, KZelNurb::eOpen, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}},
        {KZelPatch::eBezier, 5, false, 4, KZelNurb::eOpen, {0, 0, 0, 0, 1, 1, 1, 1, 1}},
        {KZelPatch::eBSpline, 4, false, 4, KZelNurb::eOpen, {0, 1, 2, 3, 4, 5, 6, 7}},
        {KZelPatch::eBSpline, 4, true, 4, KZelNurb::ePeriodic, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {KZelPatch::eLinear, 2, false, 2, KZelNurb::eOpen, {0, 0, 1, 1}},
        {KZelPatch::eLinear, 3, true, 2, KZelNurb::eClosed, {0, 0, 1, 2, 3, 3}},
    };
    OpenConverter converter(mManager);
    for (const Case& c : cases) {
        KZelPatch* patch = MakePatch(c.mCount, 2, c.mType, KZelPatch::eLinear);
        // Closing the patch decides the form: a cubic B-spline becomes periodic, a linear row
        // closed.
        patch->SetClosed(c.mClosed, false);
        KZelNurb* nurb = converter.ConvertPatchToNurb(patch);
        ASSERT_NE(nurb, nullptr) << c.mType;
        EXPECT_EQ(nurb->GetUOrder(), c.mOrder);
        EXPECT_EQ(nurb->GetNurbUType(), c.mForm);
        EXPECT_EQ(nurb->GetUStep(), 2);
        const std::vector<double> knots(nurb->GetUKnotVector(), nurb->GetUKnotVector() + nurb->GetUKnotCount());
        EXPECT_EQ(knots, c.mKnots) << c.mType << " " << c.mCount;
        EXPECT_TRUE(SameVector(nurb->GetControlPointAt(1), KZelVector4(1, 0, Height(1, 0), 1.0)));
    }
    for (KZelPatch::EPatchType type : {KZelPatch::eBezierQuadric, KZelPatch::eCardinal}) {
        // The supported type in u does not help: one unsupported type in v is enough to refuse
        // both conversions.
        KZelPatch* patch = MakePatch(4, 4, KZelPatch::eBezier, type);
        EXPECT_EQ(converter.ConvertPatchToNurb(patch), nullptr) << type;
        EXPECT_EQ(converter.ConvertPatchToNurbsSurface(patch), nullptr) << type;
    }
    KZelPatch* shaped = MakePatch(4, 4, KZelPatch::eBezier, KZelPatch::eBezier);
    AddRaisedShape(shaped, 100.0);
    KZelNurbsSurface* surface = converter.ConvertPatchToNurbsSurface(shaped);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetShape(0, 0, 0)->GetControlPointAt(3)[3], 1.0) << "zero shape weights made 1";
}

// ---------------------------------------------------------------------------------------
// Mappings onto meshes

TEST_F(SurfaceTest, SurfaceMappingFollowsTheTessellationsUVs)
{
    KZelNurbsSurface* surface =
        MakeGrid<KZelNurbsSurface>(5, 4, 4, 3, KZelNurbsSurface::eOpen, KZelNurbsSurface::eOpen, 3);
    // Flipped normals keep the layout, so the mesh's UVs are the surface's own fractions.
    surface->SetFlipNormals(true);
    OpenConverter converter(mManager);
    KZelNurb* nurb = converter.ConvertNurbsSurfaceToNurb(surface);
    KZelMesh* mesh = converter.TriangulateNurb(nurb);
    ASSERT_NE(mesh, nullptr);
    const int count = mesh->GetControlPointsCount();
    M mapping(surface->GetControlPointsCount(), count);
    ASSERT_TRUE(converter.ComputeNurbToMeshControlPointsWeightedMapping(surface, mesh, &mapping, true, false));
    for (int g = 0; g < count; ++g) {
        ASSERT_GT(mapping.GetRelationCount(M::eDestination, g), 0) << g;
        // With orders 4 and 3 a sample depends on at most 4 * 3 = 12 surface points, and their
        // weights add up to 1.
        EXPECT_LE(mapping.GetRelationCount(M::eDestination, g), 12) << g;
        EXPECT_NEAR(mapping.GetRelationSum(M::eDestination, g, false), 1.0, 1e-12) << g;
        // Blending the surface's points with the weights has to give the mesh point back, which
        // tests indices and weights together.
        KZelVector4 blended(0, 0, 0, 0);
        for (int r = 0; r < mapping.GetRelationCount(M::eDestination, g); ++r) {
            const KZelWeightedMapping::KElement e = mapping.GetRelation(M::eDestination, g, r);
            for (int c = 0; c < 3; ++c)
                blended[c] += e.mWeight * surface->GetControlPointAt(e.mIndex)[c];
        }
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(blended[c], mesh->GetControlPointAt(g)[c], 1e-6) << g;
    }
    // Without UVs there is nothing to read.
    M other(surface->GetControlPointsCount(), 3);
    EXPECT_FALSE(converter.ComputeNurbToMeshControlPointsWeightedMapping(surface, MakeMesh({{0, 1, 2}}, 3), &other,
                                                                         true, false));
}

TEST_F(SurfaceTest, EverySurfaceKindMapsOntoItsOwnTessellation)
{
    // Grids wider than tall, so that exchanged directions land far from the mesh's points.
    OpenConverter converter(mManager);
    KZelNurb* nurb = MakeGrid<KZelNurb>(5, 4, 4, 3, KZelNurb::eOpen, KZelNurb::eOpen, 3);
    KZelNurbsSurface* surface =
        MakeGrid<KZelNurbsSurface>(5, 4, 4, 3, KZelNurbsSurface::eOpen, KZelNurbsSurface::eOpen, 3);
    KZelNurbsSurface* flipped =
        MakeGrid<KZelNurbsSurface>(5, 4, 4, 3, KZelNurbsSurface::eOpen, KZelNurbsSurface::eOpen, 3);
    flipped->SetFlipNormals(true);
    KZelPatch* patch = MakePatch(7, 4, KZelPatch::eBezier, KZelPatch::eBezier);
    struct Case
    {
        const char* mName;
        KZelGeometry* mSource;
        KZelMesh* mMesh;
        const KZelGeometry* mSourcePoints; ///< what the mapping's source indices number
    };
    // The mapping of a NURBS numbers the points of the NURBS surface it converts to, whose
    // directions are exchanged, so the first case blends the converted surface's points and not
    // the NURBS's own.
    const Case cases[] = {
        {"NURBS", nurb, converter.TriangulateNurb(nurb), converter.ConvertNurbToNurbsSurface(nurb)},
        {"NURBS surface", surface, converter.TriangulateNurb(converter.ConvertNurbsSurfaceToNurb(surface)), surface},
        {"flipped NURBS surface", flipped, converter.TriangulateNurb(converter.ConvertNurbsSurfaceToNurb(flipped)),
         flipped},
        {"patch", patch, converter.TriangulatePatch(patch), patch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_NE(c.mMesh, nullptr);
        ASSERT_NE(c.mSourcePoints, nullptr);
        const int count = c.mMesh->GetControlPointsCount();
        M mapping(c.mSource->GetControlPointsCount(), count);
        ASSERT_TRUE(converter.ComputeGeometryControlPointsWeightedMapping(c.mSource, c.mMesh, &mapping, true));
        double worst = 0.0;
        for (int g = 0; g < count; ++g) {
            KZelVector4 blended(0, 0, 0, 0);
            for (int r = 0; r < mapping.GetRelationCount(M::eDestination, g); ++r) {
                const KZelWeightedMapping::KElement e = mapping.GetRelation(M::eDestination, g, r);
                for (int k = 0; k < 3; ++k)
                    blended[k] += e.mWeight * c.mSourcePoints->GetControlPointAt(e.mIndex)[k];
            }
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::fabs(blended[k] - c.mMesh->GetControlPointAt(g)[k]));
        }
        EXPECT_LT(worst, 1e-6);
    }
}

TEST_F(SurfaceTest, SurfaceMappingRelatesEachUVOnce)
{
    KZelNurbsSurface* surface =
        MakeGrid<KZelNurbsSurface>(2, 2, 2, 2, KZelNurbsSurface::eOpen, KZelNurbsSurface::eOpen);
    KZelMesh* mesh = MakeMesh({}, 3);
    mesh->CreateLayer();
    KZelLayerElementUV* uvs = KZelLayerElementUV::Create(mesh, "");
    mesh->GetLayer(0)->SetUVs(uvs, E::eDiffuseTextures);
    uvs->SetMappingMode(E::eByPolygonVertex);
    uvs->SetReferenceMode(E::eIndexToDirect);
    // On the bilinear 2 x 2 surface UV 0 gives the weights 0.5 * 0.75 = 0.375 twice and 0.5 * 0.25
    // = 0.125 twice; UV 1 is the far corner, point 3, alone.
    uvs->GetDirectArray().Add(KZelVector2(0.5, 0.25));
    uvs->GetDirectArray().Add(KZelVector2(1.0, 1.0));
    // Corner UV indices 0, 0, 1 and 1, 0, 7: point 1 reuses UV 0, point 2 meets UV 1 first.
    const int corners[2][3][2] = {{{0, 0}, {1, 0}, {2, 1}}, {{1, 1}, {0, 0}, {2, 7}}};
    for (const auto& polygon : corners) {
        mesh->BeginPolygon();
        for (const auto& corner : polygon)
            mesh->AddPolygon(corner[0], corner[1]);
        mesh->EndPolygon();
    }
    M mapping(4, 3);
    ASSERT_TRUE(OpenConverter(mManager).ComputeNurbToMeshControlPointsWeightedMapping(surface, mesh, &mapping, false,
                                                                                      false));
    EXPECT_EQ(mapping.GetRelationCount(M::eDestination, 0), 4);
    EXPECT_EQ(mapping.GetRelation(M::eDestination, 0, 1).mWeight, 0.375);
    // Each UV is related once, to the first point that uses it: UV 0 to point 0 and UV 1 to point
    // 2. Point 1 meets only these two and gets nothing, and index 7 names no UV.
    EXPECT_EQ(mapping.GetRelationCount(M::eDestination, 1), 0);
    ASSERT_EQ(mapping.GetRelationCount(M::eDestination, 2), 1) << "the far corner alone";
    EXPECT_EQ(mapping.GetRelation(M::eDestination, 2, 0).mIndex, 3);
}

class MeshMappingTest : public SurfaceTest
{
protected:
    /// Source triangles on the plane z = 5 with corners 0 and 3 at (1, 0) and (-3, 0); a
    /// destination triangle at z = 0: vertex 0 at the origin looking along y (it meets no
    /// source triangle), vertices 1 and 2 at x = 1 and x = -3 looking along z.
    void SetUp() override
    {
        SurfaceTest::SetUp();
        mSource = MakeMesh({{0, 1, 2}, {3, 4, 5}}, 6,
                           {KZelVector4(1, 0, 5), KZelVector4(2, 0, 5), KZelVector4(1, 1, 5), KZelVector4(-3, 0, 5),
                            KZelVector4(-4, 0, 5), KZelVector4(-3, 1, 5)});
        mDestination = MakeMesh({{0, 1, 2}}, 3, {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(-3, 0, 0)});
        mDestination->InitNormals(0);
        KZelLayerElementArrayTemplate<KZelVector4>& normals = mDestination->GetLayer(0)->GetNormals()->GetDirectArray();
        // Looking along y, vertex 0 stays in the plane z = 0, parallel to the source at z = 5.
        // Vertex 2 looks away from the source, yet its line still meets it backwards.
        normals.SetAt(0, KZelVector4(0, 1, 0));
        normals.SetAt(1, KZelVector4(0, 0, 1));
        normals.SetAt(2, KZelVector4(0, 0, -1));
    }
    KZelMesh* mSource = nullptr;
    KZelMesh* mDestination = nullptr;
};

TEST_F(MeshMappingTest, UnmatchedVerticesBorrowTheirNeighboursRelations)
{
    M mapping(6, 3);
    ASSERT_TRUE(zelconversion::ComputeMeshToMeshControlPointsWeightedMapping(mSource, mDestination, &mapping));
    // Vertex 1 meets its triangle right in corner 0, so only that corner remains, with the whole
    // weight; corners of weight 0 make no relation.
    ASSERT_EQ(mapping.GetRelationCount(M::eDestination, 1), 1);
    EXPECT_EQ(mapping.GetRelation(M::eDestination, 1, 0).mIndex, 0);
    EXPECT_EQ(mapping.GetRelation(M::eDestination, 1, 0).mWeight, 1.0);
    // Vertex 0 met nothing and takes over the relations of the other two vertices of its triangle,
    // with shares that add up to 1.
    ASSERT_EQ(mapping.GetRelationCount(M::eDestination, 0), 2);
    EXPECT_EQ(mapping.GetRelation(M::eDestination, 0, 0).mIndex, 0);
    EXPECT_DOUBLE_EQ(mapping.GetRelation(M::eDestination, 0, 0).mWeight, 0.25);
    EXPECT_EQ(mapping.GetRelation(M::eDestination, 0, 1).mIndex, 3);
    EXPECT_DOUBLE_EQ(mapping.GetRelation(M::eDestination, 0, 1).mWeight, 0.75);
}

TEST_F(MeshMappingTest, TheFirstTriangleMetWinsEvenBehindTheVertex)
{
    // A triangle behind vertex 1, listed first, over one in front of it.
    KZelMesh* source = MakeMesh({{0, 1, 2}, {3, 4, 5}}, 6,
                                {KZelVector4(0.5, -1, -4), KZelVector4(2, -1, -4), KZelVector4(1, 2, -4),
                                 KZelVector4(1, 0, 5), KZelVector4(2, 0, 5), KZelVector4(1, 1, 5)});
    M mapping(6, 3);
    ASSERT_TRUE(zelconversion::ComputeMeshToMeshControlPointsWeightedMapping(source, mDestination, &mapping));
    // The vertex looks towards the second triangle, but the relations must name the first one
    // listed, whose corners are 0 to 2.
    ASSERT_GE(mapping.GetRelationCount(M::eDestination, 1), 1);
    for (int r = 0; r < mapping.GetRelationCount(M::eDestination, 1); ++r)
        EXPECT_LT(mapping.GetRelation(M::eDestination, 1, r).mIndex, 3);
    EXPECT_NEAR(mapping.GetRelationSum(M::eDestination, 1, false), 1.0, 1e-12);
}

TEST_F(MeshMappingTest, QuadsAndMissingNormalsAreRefused)
{
    KZelMesh* quad = MakeMesh({{0, 1, 2, 3}}, 4,
                              {KZelVector4(1, 0, 5), KZelVector4(2, 0, 5), KZelVector4(2, 1, 5), KZelVector4(1, 1, 5)});
    M mapping(6, 3);
    EXPECT_FALSE(zelconversion::ComputeMeshToMeshControlPointsWeightedMapping(quad, mDestination, &mapping));
    KZelLayerElementArrayTemplate<KZelVector4>& normals = mDestination->GetLayer(0)->GetNormals()->GetDirectArray();
    // Taking a lock for reading and writing only succeeds if the refused call let go of its own; a
    // lock left behind would show here as null.
    KZelVector4* locked = normals.GetLocked(KZelLayerElementArray::eReadWriteLock);
    EXPECT_NE(locked, nullptr) << "the normals' lock was released";
    normals.Release(&locked);

    // Normals indexed with too few indices are read directly; too few normals are refused.
    KZelLayerElementNormal* element = mDestination->GetLayer(0)->GetNormals();
    element->SetReferenceMode(E::eIndexToDirect);
    // One index for three vertices is too few, so the indices are ignored and the normals are
    // taken in order. Removing a normal then leaves two for three vertices, which is refused.
    element->GetIndexArray().Add(0);
    EXPECT_TRUE(zelconversion::ComputeMeshToMeshControlPointsWeightedMapping(mSource, mDestination, &mapping));
    element->GetDirectArray().RemoveLast();
    EXPECT_FALSE(zelconversion::ComputeMeshToMeshControlPointsWeightedMapping(mSource, mDestination, &mapping));
    EXPECT_FALSE(zelconversion::ComputeMeshToMeshControlPointsWeightedMapping(mSource, MakeMesh({{0, 1, 2}}, 3),
                                                                              &mapping));
}

TEST_F(MeshMappingTest, ClustersAndShapesFollowTheMapping)
{
    // Source corner 3 gives vertex 2 its full 2.0 and vertex 0 a share of 0.75 * 2.0 = 1.5; vertex
    // 1 has nothing from it.
    AddCluster(AddSkin(mSource), KZelCluster::eAdditive, {{3, 2.0}});
    AddRaisedShape(mSource, 100.0);
    OpenConverter converter(mManager);
    M mapping(6, 3);
    EXPECT_FALSE(converter.ComputeGeometryControlPointsWeightedMapping(mSource, nullptr, &mapping, false));
    // The destination has to be a mesh; a NURBS there is refused.
    EXPECT_FALSE(converter.ComputeGeometryControlPointsWeightedMapping(mDestination, OpenBicubic(), &mapping, false));
    // This one call fills the mapping and carries the source's skin and shapes over to the
    // destination as well.
    ASSERT_TRUE(converter.ComputeGeometryControlPointsWeightedMapping(mSource, mDestination, &mapping, false));
    KZelSkin* skin = KZelCheckedCast<KZelSkin>(mDestination->GetDeformer(0, KZelDeformer::eSkin));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(WeightsOf(skin->GetCluster(0)), (std::map<int, double>{{0, 1.5}, {2, 2.0}}));
    const KZelShape* shape = mDestination->GetShape(0, 0, 0);
    ASSERT_NE(shape, nullptr);
    // The source lies at z = 5 and its shape one higher; weights adding up to 1 give 6.
    EXPECT_NEAR(shape->GetControlPointAt(0)[2], 6.0, 1e-12);
}

} // namespace
} // namespace zeltest
