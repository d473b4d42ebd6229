/*
 * Checks vertex normals, the test of winding against them, and the tangents and binormals derived
 * from them. ComputeVertexNormals writes one normal per point into layer 0, and
 * CheckIfVertexNormalsCCW compares the stored normals with the polygons. GenerateTangentsData
 * needs those normals and a UV set to be present first, then adds tangents and binormals with one
 * entry per polygon corner. The meshes are small and flat enough for the expected vectors to be
 * worked out by hand.
 */
#include "kzelmeshtestsupport.h"

#include <cmath>

namespace zeltest {
namespace {

typedef KZelLayerElement E;

class MeshNormalsTest : public MeshFixture
{
protected:
    /// The unit square as two triangles, UVs per corner through indices.
    OpenMesh* Square(const std::vector<KZelVector2>& uvs)
    {
        OpenMesh* mesh =
            MakeMesh({{0, 1, 2}, {2, 1, 3}}, 4,
                     {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0), KZelVector4(1, 1, 0)});
        KZelLayerElementUV* set =
            Element<KZelLayerElementUV>(mesh, E::eDiffuseTextures, E::eByPolygonVertex, E::eIndexToDirect);
        set->SetName("map");
        // Repeats the corners of the two triangles, so every corner of a point reads that point's
        // UV.
        const int corners[] = {0, 1, 2, 2, 1, 3};
        for (const KZelVector2& uv : uvs)
            set->GetDirectArray().Add(uv);
        for (int corner : corners)
            set->GetIndexArray().Add(corner);
        mesh->ComputeVertexNormals();
        return mesh;
    }
    static KZelVector4 Normal(KZelMesh* mesh, int point)
    {
        return mesh->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(point);
    }
};

TEST_F(MeshNormalsTest, ATriangleFacesItsWinding)
{
    // The mesh has four points but only three positions and one triangle, which leaves point 3
    // without a polygon.
    OpenMesh* mesh = MakeMesh({{0, 1, 2}}, 4, {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0)});
    mesh->ComputeVertexNormals(false);
    const KZelLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetMappingMode(), E::eByVertice);
    EXPECT_EQ(normals->GetReferenceMode(), E::eDirect);
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 4);
    // The edges from point 0 run along x and y, and their cross product is +z. Passing true below
    // flips it to -z.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(SameVector(Normal(mesh, i), KZelVector4(0, 0, 1, 1))) << i;
    EXPECT_TRUE(SameVector(Normal(mesh, 3), KZelVector4(0, 0, 0, 1))) << "used by no polygon";
    EXPECT_TRUE(mesh->CheckIfVertexNormalsCCW());

    mesh->ComputeVertexNormals(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(SameVector(Normal(mesh, i), KZelVector4(0, 0, -1, 1))) << i;
}

// A corner adds the cross product of its two edges, unnormalised: a larger corner weighs more.
TEST_F(MeshNormalsTest, CornerNormalsAreWeightedByTheirEdges)
{
    const KZelVector4 p[] = {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0), KZelVector4(2, 2, 2)};
    OpenMesh* mesh = MakeMesh({{0, 1, 2}, {2, 1, 3}}, 4, {p[0], p[1], p[2], p[3]});
    mesh->ComputeVertexNormals();
    EXPECT_TRUE(SameVector(Normal(mesh, 0), KZelVector4(0, 0, 1, 1)));
    // The two corners at point 1 give (0, 0, 1) and (-2, -2, 3), whose mean is (-1, -1, 2) before
    // normalising. Halving does not alter the direction, but normalising each corner first would.
    KZelVector4 expected = ((p[2] - p[1]).CrossProduct(p[0] - p[1]) + (p[3] - p[1]).CrossProduct(p[2] - p[1])) / 2.0;
    expected.Normalize();
    EXPECT_TRUE(SameVector(Normal(mesh, 1), expected));
}

TEST_F(MeshNormalsTest, WindingTestAgainstStoredNormals)
{
    OpenMesh* cube = MakeCube();
    EXPECT_FALSE(cube->CheckIfVertexNormalsCCW()) << "no normals";
    cube->ComputeVertexNormals(false);
    EXPECT_TRUE(cube->CheckIfVertexNormalsCCW());
    cube->ComputeVertexNormals(true);
    EXPECT_FALSE(cube->CheckIfVertexNormalsCCW());

    // A point no polygon uses agrees with any winding: it is not asked.
    cube->SetControlPointAt(KZelVector4(5, 5, 5), 8);
    cube->ComputeVertexNormals(true);
    EXPECT_TRUE(SameVector(Normal(cube, 8), KZelVector4(0, 0, 0, 1)));
    EXPECT_FALSE(cube->CheckIfVertexNormalsCCW());

    // Through an index array: one entry per point, or no answer.
    cube->ComputeVertexNormals(false);
    KZelLayerElementNormal* normals = cube->GetLayer(0)->GetNormals();
    // Switching the mode leaves the index array empty, so there is no answer until all nine
    // entries are there.
    normals->SetReferenceMode(E::eIndexToDirect);
    EXPECT_FALSE(cube->CheckIfVertexNormalsCCW());
    for (int i = 0; i < 9; ++i)
        normals->GetIndexArray().Add(i);
    EXPECT_TRUE(cube->CheckIfVertexNormalsCCW());
    normals->GetIndexArray().SetAt(0, 40);
    EXPECT_TRUE(cube->CheckIfVertexNormalsCCW()) << "a point whose index leads outside is passed over";
    normals->GetDirectArray().Clear();
    EXPECT_FALSE(cube->CheckIfVertexNormalsCCW());
}

TEST_F(MeshNormalsTest, DegeneratePolygonsAndPositionsThatAreNotNumbers)
{
    const double nan = std::nan("");
    // Point 0 occurs only in the one-corner and two-corner polygons. There its two edges are zero
    // or identical, so their cross product vanishes and its normal stays zero.
    OpenMesh* mesh = MakeMesh({{0}, {0, 1}, {}, {1, 2, 3}}, 4,
                              {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(nan, 0, 0), KZelVector4(0, 1, 0)});
    mesh->ComputeVertexNormals();
    EXPECT_TRUE(SameVector(Normal(mesh, 0), KZelVector4(0, 0, 0, 1))) << "corners of no extent";
    // A position that is not a number spreads into the normals of its polygon's other corners
    // instead of being filtered out.
    EXPECT_TRUE(std::isnan(Normal(mesh, 3)[0]));
    EXPECT_TRUE(mesh->CheckIfVertexNormalsCCW()) << "point 0 agrees with itself";
}

TEST_F(MeshNormalsTest, CornersOutsideThePointsAreSkipped)
{
    OpenMesh* mesh = MakeMesh({{0, 1, 2}, {0, 2, 9}, {-1, 0, 1}}, 3,
                              {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0)});
    mesh->ComputeVertexNormals();
    // Point 1 is also a corner of the third polygon, where its next corner is -1, yet its normal
    // stays the one the first triangle gives.
    EXPECT_TRUE(SameVector(Normal(mesh, 1), KZelVector4(0, 0, 1, 1)));
    EXPECT_TRUE(mesh->CheckIfVertexNormalsCCW());
}

TEST_F(MeshNormalsTest, TangentsFollowTheUVs)
{
    const std::vector<KZelVector2> straight = {KZelVector2(0, 0), KZelVector2(1, 0), KZelVector2(0, 1),
                                               KZelVector2(1, 1)};
    OpenMesh* mesh = Square(straight);
    ASSERT_TRUE(mesh->GenerateTangentsData(0));
    const KZelLayerElementTangent* tangents = mesh->GetLayer(0)->GetTangents();
    const KZelLayerElementBinormal* binormals = mesh->GetLayer(0)->GetBinormals();
    ASSERT_NE(tangents, nullptr);
    ASSERT_NE(binormals, nullptr);
    EXPECT_STREQ(tangents->GetName(), "map");
    EXPECT_STREQ(binormals->GetName(), "map");
    EXPECT_EQ(tangents->GetMappingMode(), E::eByPolygonVertex);
    // One entry for each of the six corners, although the square has only four points.
    ASSERT_EQ(tangents->GetDirectArray().GetCount(), 6);
    for (int g = 0; g < 6; ++g) {
        EXPECT_TRUE(SameVector(tangents->GetDirectArray().GetAt(g), KZelVector4(1, 0, 0, 1))) << g;
        EXPECT_TRUE(SameVector(binormals->GetDirectArray().GetAt(g), KZelVector4(0, 1, 0, 1))) << g;
    }

    // Mirrored in u: the binormal points against N x T.
    OpenMesh* mirrored = Square({KZelVector2(1, 0), KZelVector2(0, 0), KZelVector2(1, 1), KZelVector2(0, 1)});
    ASSERT_TRUE(mirrored->GenerateTangentsData(KString("map")));
    const KZelLayerElementTangent* t = mirrored->GetLayer(0)->GetTangents();
    const KZelLayerElementBinormal* b = mirrored->GetLayer(0)->GetBinormals();
    for (int g = 0; g < 6; ++g) {
        const KZelVector4 tangent = t->GetDirectArray().GetAt(g);
        const KZelVector4 binormal = b->GetDirectArray().GetAt(g);
        EXPECT_TRUE(SameVector(tangent, KZelVector4(-1, 0, 0, 1))) << g;
        EXPECT_LT(KZelVector4(0, 0, 1).CrossProduct(tangent).DotProduct(binormal), 0.0) << g;
    }
}

// Equal UVs give no direction for u or v. The exact axis is left open: the test only asks for unit
// vectors at right angles to the normal and to each other.
TEST_F(MeshNormalsTest, EqualUVsTakeAnAxisAcrossTheNormal)
{
    OpenMesh* mesh =
        Square({KZelVector2(0.5, 0.5), KZelVector2(0.5, 0.5), KZelVector2(0.5, 0.5), KZelVector2(0.5, 0.5)});
    ASSERT_TRUE(mesh->GenerateTangentsData(0));
    for (int g = 0; g < 6; ++g) {
        const KZelVector4 tangent = mesh->GetLayer(0)->GetTangents()->GetDirectArray().GetAt(g);
        const KZelVector4 binormal = mesh->GetLayer(0)->GetBinormals()->GetDirectArray().GetAt(g);
        EXPECT_NEAR(tangent.Length(), 1.0, 1e-12) << g;
        EXPECT_NEAR(binormal.Length(), 1.0, 1e-12) << g;
        EXPECT_NEAR(tangent.DotProduct(KZelVector4(0, 0, 1)), 0.0, 1e-12) << g;
        EXPECT_NEAR(binormal.DotProduct(KZelVector4(0, 0, 1)), 0.0, 1e-12) << g;
        EXPECT_NEAR(binormal.DotProduct(tangent), 0.0, 1e-12) << g;
    }
}

TEST_F(MeshNormalsTest, TangentsRefuseWhatTheyCannotDo)
{
    // The quad gets normals and UVs, so the number of its corners is what remains to refuse. No
    // empty tangent or binormal element may be left behind.
    OpenMesh* quad = MakeMesh({{0, 1, 2, 3}}, 4);
    quad->InitNormals();
    quad->InitTextureUV(4);
    EXPECT_FALSE(quad->GenerateTangentsData(0));
    EXPECT_EQ(quad->GetLayer(0)->GetTangents(), nullptr);
    EXPECT_EQ(quad->GetLayer(0)->GetBinormals(), nullptr);

    OpenMesh* mesh = Square({KZelVector2(0, 0), KZelVector2(1, 0), KZelVector2(0, 1), KZelVector2(1, 1)});
    EXPECT_FALSE(mesh->GenerateTangentsData(KString("other")));
    EXPECT_FALSE(mesh->GenerateTangentsData(3));
    // A UV index that leads outside the UVs fails before anything is made.
    mesh->GetLayer(0)->GetUVs()->GetIndexArray().SetAt(4, 17);
    EXPECT_FALSE(mesh->GenerateTangentsData(0));
    EXPECT_EQ(mesh->GetLayer(0)->GetTangents(), nullptr);
    // Restores the original index, so the missing normals are the only cause of the last refusal.
    mesh->GetLayer(0)->GetUVs()->GetIndexArray().SetAt(4, 1);
    mesh->GetLayer(0)->SetNormals(nullptr);
    EXPECT_FALSE(mesh->GenerateTangentsData(0)) << "no normals";
}

// A triangle has as many corners as points: its tangents still map by polygon vertex.
TEST_F(MeshNormalsTest, TangentsMapByPolygonVertexEvenWhenTheCountsAgree)
{
    // With three corners and three points the array length cannot tell the two mappings apart, so
    // the mode itself is checked.
    OpenMesh* mesh = MakeMesh({{0, 1, 2}}, 3, {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0)});
    KZelLayerElementUV* uvs = Element<KZelLayerElementUV>(mesh, E::eDiffuseTextures, E::eByVertice, E::eDirect);
    for (const KZelVector2& uv : {KZelVector2(0, 0), KZelVector2(1, 0), KZelVector2(0, 1)})
        uvs->GetDirectArray().Add(uv);
    mesh->ComputeVertexNormals();
    ASSERT_TRUE(mesh->GenerateTangentsData(0));
    EXPECT_EQ(mesh->GetLayer(0)->GetTangents()->GetMappingMode(), E::eByPolygonVertex);
    EXPECT_EQ(mesh->GetLayer(0)->GetBinormals()->GetMappingMode(), E::eByPolygonVertex);
}

TEST_F(MeshNormalsTest, AllUVSetsStopEachLayerAtItsFirstMissingChannel)
{
    OpenMesh* mesh = Square({KZelVector2(0, 0), KZelVector2(1, 0), KZelVector2(0, 1), KZelVector2(1, 1)});
    // A false result does not mean an untouched mesh: what was made before the missing channel
    // stays. A single call to GenerateTangentsData, in contrast, adds nothing when it meets a bad
    // UV index.
    EXPECT_FALSE(mesh->GenerateTangentsDataForAllUVSets()) << "channel 15 has no UV set";
    EXPECT_NE(mesh->GetLayer(0)->GetTangents(), nullptr) << "channel 14's were made";
    OpenMesh* bare = MakeMesh({}, 0);
    EXPECT_FALSE(bare->GenerateTangentsDataForAllUVSets()) << "no layer";
}

} // namespace
} // namespace zeltest
