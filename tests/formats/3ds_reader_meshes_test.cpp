// The 3DS reader's meshes and materials: smoothing splits, normals, material and texture
// indices, material colours and texture placement, and meshes that do not hold together.

#include "3ds_reader_support.h"

#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

// Fixture for the mesh and material tests. A test joins chunk strings into a file, reads it into
// mScene and looks the results up by name through MeshOf and MaterialNamed. Rescaling is off, so
// apart from the turn of the axes the points keep the file's own numbers.
class Reader3dsMeshesTest : public Reader3dsTest
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp leaves only that function. Without this wrapper the
        // next line would go on and use settings that may be null.
        ASSERT_NO_FATAL_FAILURE(Reader3dsTest::SetUp());
        SetOption("Rescaling", false);
    }

    // Null both for a node that is missing and for one without a mesh, so a null answer alone does
    // not tell the two apart.
    KZelMesh* MeshOf(const char* node)
    {
        KZelNode* found = Node(node);
        return found ? found->GetMesh() : nullptr;
    }

    KZelSurfacePhong* MaterialNamed(const char* name)
    {
        // The cast gives null for an unknown name as well as for a material that is not a phong
        // one, so one check against null covers both.
        return dynamic_cast<KZelSurfacePhong*>(mScene->GetMaterial(name));
    }
};

// The masks belong to the faces of CubeFaces in order, and a side's two triangles stand next to
// each other. So {1, 1, 2, 2, ...} gives each side a bit of its own, and twelve equal masks join
// all sides.
MeshChunks Cube(std::vector<uint32_t> smoothing)
{
    MeshChunks mesh;
    mesh.points = CubePoints();
    mesh.faces = CubeFaces();
    mesh.smoothing = std::move(smoothing);
    return mesh;
}

/// The UV of a polygon corner in layer 0's diffuse UVs, which map by polygon vertex.
KZelVector2 UVAt(KZelMesh& mesh, int polygon, int corner)
{
    KZelLayerElementUV* uvs = mesh.GetLayer(0)->GetUVs(KZelLayerElement::eDiffuseTextures);
    const int index = mesh.GetTextureUVIndex(polygon, corner);
    // The answer for missing UVs or a bad index is (-1, -1), which no file in these tests
    // contains. A comparison then fails visibly and cannot match a real (0, 0).
    if (!uvs || index < 0 || index >= uvs->GetDirectArray().GetCount())
        return KZelVector2(-1.0, -1.0);
    return uvs->GetDirectArray().GetAt(index);
}

// Only the first three components count; whatever the fourth holds cannot disturb the check for
// unit length.
double Length(const KZelVector4& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

} // namespace

TEST_F(Reader3dsMeshesTest, SmoothingGroupsSplitTheVertices)
{
    // Six sides, six single-bit groups: every corner of a side is a point of its own, and its
    // normal is the side's.
    ASSERT_TRUE(Read(File3ds(Mesh("Box", Cube({1, 1, 2, 2, 4, 4, 8, 8, 16, 16, 32, 32})))).mOk);
    KZelMesh* split = MeshOf("Box");
    ASSERT_NE(split, nullptr);
    // Each of the 8 vertices lies on three sides whose masks share no bit, so it becomes three
    // points: 8 * 3 = 24. The two triangles of a side have the same mask and share the points on
    // their diagonal.
    EXPECT_EQ(split->GetControlPointsCount(), 24);
    EXPECT_EQ(split->GetPolygonCount(), 12);
    KZelLayerElementArrayTemplate<KZelVector4>* normals = nullptr;
    ASSERT_TRUE(split->GetNormals(&normals));
    ASSERT_EQ(normals->GetCount(), 24);
    for (int i = 0; i < 24; ++i) {
        const KZelVector4 n = normals->GetAt(i);
        // For a vector of length 1 this sum is 1 only along an axis. A normal averaged evenly over
        // three sides would give about 1.73.
        EXPECT_NEAR(std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]), 1.0, 1e-9) << "an axis: " << i;
    }

    // One group for all: the eight vertices, with averaged normals.
    KZelScene* smooth = KZelScene::Create(mManager, "smooth");
    // The parentheses matter: they make twelve masks of 1, where braces would make two masks, 12
    // and 1.
    ASSERT_TRUE(Read(File3ds(Mesh("Box", Cube(std::vector<uint32_t>(12, 1)))), smooth).mOk);
    // MeshOf searches mScene only, so a mesh read into another scene is looked up through that
    // scene.
    KZelMesh* joined = smooth->FindNodeByName("Box")->GetMesh();
    EXPECT_EQ(joined->GetControlPointsCount(), 8);
    ASSERT_TRUE(joined->GetNormals(&normals));
    for (int i = 0; i < 8; ++i) {
        const KZelVector4 n = normals->GetAt(i);
        EXPECT_NEAR(Length(n), 1.0, 1e-9);
        // A normal taken from a y or z side alone would have 0 here. At vertex 0 one triangle of
        // an x side meets two of a y side and two of a z side; even their plain sum, (1, 2, 2) up
        // to signs, leaves 1/3 in x.
        EXPECT_GT(std::fabs(n[0]), 0.1) << "no axis alone: " << i;
    }

    // Without Smoothgroup the points are the file's vertices.
    SetOption("Smoothgroup", false);
    // The option is set before the read because every read passes the current settings to a new
    // reader. The masks are those of the first read, so the drop from 24 points to 8 comes from
    // the option alone.
    KZelScene* plain = KZelScene::Create(mManager, "plain");
    ASSERT_TRUE(Read(File3ds(Mesh("Box", Cube({1, 1, 2, 2, 4, 4, 8, 8, 16, 16, 32, 32}))), plain).mOk);
    EXPECT_EQ(plain->FindNodeByName("Box")->GetMesh()->GetControlPointsCount(), 8);
}

TEST_F(Reader3dsMeshesTest, FacesWithoutGroupShareTheirPointsAndUnusedVerticesStayAtTheOrigin)
{
    MeshChunks mesh;
    // No face uses the fifth point, and its coordinates are far from the origin, so a copied value
    // would show at once.
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {9, 9, 9}};
    mesh.faces = {{0, 1, 2}, {1, 3, 2}};
    mesh.smoothing = {0, 0};
    ASSERT_TRUE(Read(File3ds(Mesh("Quad", mesh))).mOk);
    KZelMesh* quad = MeshOf("Quad");
    ASSERT_NE(quad, nullptr);
    // The unused vertex still counts. The polygons can therefore keep the file's vertex numbers,
    // as the two checks on face {1, 3, 2} below confirm.
    EXPECT_EQ(quad->GetControlPointsCount(), 5);
    EXPECT_EQ(quad->GetPolygonVertex(1, 0), 1);
    EXPECT_EQ(quad->GetPolygonVertex(1, 2), 2);
    EXPECT_EQ(quad->GetControlPointAt(4), KZelVector4(0.0, 0.0, 0.0));
}

TEST_F(Reader3dsMeshesTest, TheLocalMatrixIsTakenOutOfThePointsUnlessItIsDegenerate)
{
    MeshChunks moved;
    moved.points = {{11, 0, 0}, {12, 0, 0}, {11, 1, 0}};
    moved.faces = {{0, 1, 2}};
    // Three rows of an identity matrix, then the translation (10, 0, 0). Taking it out turns the
    // first point's x from 11 into 11 - 10 = 1.
    moved.matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0};
    MeshChunks flat = moved;
    // The same translation over a zero 3x3 part, which has no inverse. The points must then stay
    // as stored, with x at 11. As the rest is copied from the other mesh, the matrix alone
    // explains the difference.
    flat.matrix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0};
    ASSERT_TRUE(Read(File3ds(Mesh("Moved", moved) + Mesh("Flat", flat))).mOk);
    EXPECT_NEAR(MeshOf("Moved")->GetControlPointAt(0)[0], 1.0, 1e-9);
    EXPECT_NEAR(MeshOf("Flat")->GetControlPointAt(0)[0], 11.0, 1e-9);
}

TEST_F(Reader3dsMeshesTest, MaterialsTakeTheirColoursAndFactors)
{
    const std::string materials = Material("Half", {255, 0, 51}, 50, 75) + Material("Quarter", {0, 0, 0}, 25, 0);
    ASSERT_TRUE(Read(File3ds(materials)).mOk);
    KZelSurfacePhong* half = MaterialNamed("Half");
    ASSERT_NE(half, nullptr);
    // Both shininess checks fit two to the power of a fifth of the percentage: 50 gives 2^10 =
    // 1024, and 25 gives 2^5 = 32.
    EXPECT_DOUBLE_EQ(half->GetShininess().Get(), 1024.0);
    // The factor is expected at 1 although the file gives a strength of 75.
    EXPECT_DOUBLE_EQ(half->GetSpecularFactor().Get(), 1.0);
    // Blue is the byte 51, and 51 / 255 = 0.2. The tolerance leaves room for single precision on
    // the way.
    EXPECT_NEAR(half->GetDiffuseColor().Get()[2], 0.2, 1e-6);
    EXPECT_DOUBLE_EQ(half->GetDiffuseFactor().Get(), 1.0);
    EXPECT_EQ(half->GetTransparentColor().Get(), zelVectorTemplate3<double>(1.0, 1.0, 1.0));
    EXPECT_DOUBLE_EQ(MaterialNamed("Quarter")->GetShininess().Get(), 32.0);
}

TEST_F(Reader3dsMeshesTest, TexturesArePlacedByTheirMapsAndKeepApartByName)
{
    // Both materials name one image file but place it differently, so they cannot share a texture.
    // The second texture gets the suffix "-1" in its name, while both keep the same file name.
    const std::string materials =
        Material("First", {1, 2, 3}, 0, 0, TextureMap(MAT_TEXMAP, "wood.bmp", 2, 2)) +
        Material("Second", {1, 2, 3}, 0, 0, TextureMap(MAT_TEXMAP, "wood.bmp", 1, 1, 0.25f, 0, 0, 50));
    ASSERT_TRUE(Read(File3ds(materials), nullptr, "scene.3ds").mOk);
    KZelFileTexture* first = dynamic_cast<KZelFileTexture*>(mScene->GetTexture("wood.bmp"));
    KZelFileTexture* second = dynamic_cast<KZelFileTexture*>(mScene->GetTexture("wood.bmp-1"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The bare name in the file is resolved against the folder that holds the 3DS file.
    EXPECT_STREQ(first->GetFileName(), (mFolder.Path() + "/wood.bmp").c_str());
    EXPECT_STREQ(second->GetFileName(), first->GetFileName());
    // Both offsets are 0 here, so the shift of -0.5 comes from the scale of 2 alone.
    EXPECT_DOUBLE_EQ(first->GetTranslationU(), -0.5);
    EXPECT_DOUBLE_EQ(first->GetTranslationV(), -0.5);
    EXPECT_DOUBLE_EQ(first->GetScaleU(), 2.0);
    EXPECT_EQ(first->GetMaterialUse(), KZelFileTexture::eNoMaterial);
    // At a scale of 1 only the offset is left, and it changes its sign: 0.25 becomes -0.25.
    EXPECT_DOUBLE_EQ(second->GetTranslationU(), -0.25);
    // The map's 50 percent becomes an alpha of 0.5, and the material use changes with it; the
    // first map, at the default 100, has eNoMaterial.
    EXPECT_DOUBLE_EQ(second->GetDefaultAlpha(), 0.5);
    EXPECT_EQ(second->GetMaterialUse(), KZelFileTexture::eUseMaterial);

    // A scale of 0 places the map as a scale of 1 does: nothing is NaN.
    KZelScene* other = KZelScene::Create(mManager, "other");
    ASSERT_TRUE(Read(File3ds(Material("Zero", {1, 2, 3}, 0, 0, TextureMap(MAT_TEXMAP, "z.bmp", 0, 0, 0, 0, 30))), other).mOk);
    KZelTexture* zero = other->GetTexture("z.bmp");
    ASSERT_NE(zero, nullptr);
    // isfinite rules out infinity as well as NaN, the two results a division by a zero scale could
    // give.
    EXPECT_TRUE(std::isfinite(zero->GetTranslationU()) && std::isfinite(zero->GetTranslationV()));
    // The map's angle of 30 arrives with its sign turned.
    EXPECT_DOUBLE_EQ(zero->GetRotationW(), -30.0);
}

TEST_F(Reader3dsMeshesTest, GroupsGiveFacesTheirMaterialsAndTextures)
{
    MeshChunks mesh;
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // Each UV equals its vertex's x and y, so a UV fetched by the wrong number is noticed. Corner
    // 1 of polygon 1 is vertex 3 and must read (1, 1); the corner number alone would lead to (1,
    // 0).
    mesh.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    mesh.faces = {{0, 1, 2}, {1, 3, 2}};
    // The groups run against the face order, so material indices that merely followed the face
    // numbers would fail: face 0 must get 1 and face 1 must get 0. "Nowhere" names a material the
    // file does not define and has no faces, and the node still ends up with two materials.
    mesh.groups = {{"Plain", {1}}, {"Wood", {0}}, {"Nowhere", {}}};
    const std::string objects = Material("Plain") + Material("Wood", {1, 2, 3}, 0, 0, TextureMap(MAT_TEXMAP, "w.bmp")) +
                                Mesh("Quad", mesh);
    ASSERT_TRUE(Read(File3ds(objects)).mOk);
    KZelNode* node = Node("Quad");
    KZelMesh* quad = node->GetMesh();
    ASSERT_EQ(node->GetMaterialCount(), 2);
    EXPECT_STREQ(node->GetMaterial(0)->GetName(), "Plain");
    EXPECT_STREQ(node->GetMaterial(1)->GetName(), "Wood");
    KZelLayerElementArrayTemplate<int>* materials = nullptr;
    ASSERT_TRUE(quad->GetMaterialIndices(&materials));
    EXPECT_EQ(materials->GetAt(0), 1);
    EXPECT_EQ(materials->GetAt(1), 0);
    EXPECT_EQ(node->GetShadingMode(), KZelNode::eTextureShading);
    // After the read the texture hangs on its material's diffuse colour.
    const KZelProperty diffuse = node->GetMaterial(1)->FindProperty(KZelSurfaceMaterial::sDiffuse);
    ASSERT_EQ(diffuse.GetSrcObjectCount(KZelFileTexture::ClassId), 1);
    EXPECT_STREQ(diffuse.GetSrcObject(KZelFileTexture::ClassId, 0)->GetName(), "w.bmp");
    // The texture belongs to "Wood" alone; a connection made to each material of the node would be
    // caught here.
    EXPECT_EQ(node->GetMaterial(0)->FindProperty(KZelSurfaceMaterial::sDiffuse).GetSrcObjectCount(KZelFileTexture::ClassId), 0);
    // UVs by polygon vertex, through the file's vertex numbers.
    EXPECT_EQ(UVAt(*quad, 1, 1), KZelVector2(1.0, 1.0));
}

TEST_F(Reader3dsMeshesTest, MeshesThatDoNotHoldTogetherFailTheRead)
{
    MeshChunks pastVertices;
    pastVertices.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // With three points the valid numbers are 0 to 2, so 7 points past the end.
    pastVertices.faces = {{0, 1, 7}};
    MeshChunks pastFaces = pastVertices;
    // The face is made valid again, which leaves the group as the only error: it lists face 5
    // where just face 0 exists. The material "Red" is in the file, so a missing material cannot be
    // the cause.
    pastFaces.faces = {{0, 1, 2}};
    pastFaces.groups = {{"Red", {0, 5}}};
    for (const MeshChunks& mesh : {pastVertices, pastFaces}) {
        const ReadOutcome outcome = Read(File3ds(Material("Red") + Mesh("Bad", mesh)));
        EXPECT_FALSE(outcome.mOk);
        EXPECT_EQ(outcome.mError, KZelReader::eFileCorrupted);
    }
}

TEST_F(Reader3dsMeshesTest, FewerTextureVerticesThanVerticesReadAsZero)
{
    MeshChunks mesh;
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // One UV for three vertices. Vertex 0 finds it, while vertex 2 lies past the end and must read
    // (0, 0), not the (-1, -1) with which UVAt reports a missing UV.
    mesh.uvs = {{0.5f, 0.5f}};
    mesh.faces = {{0, 1, 2}};
    ASSERT_TRUE(Read(File3ds(Mesh("Tri", mesh))).mOk);
    EXPECT_EQ(UVAt(*MeshOf("Tri"), 0, 0), KZelVector2(0.5, 0.5));
    EXPECT_EQ(UVAt(*MeshOf("Tri"), 0, 2), KZelVector2(0.0, 0.0));
}
