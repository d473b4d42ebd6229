// The 3DS writer's meshes and materials: triangles, the arrays written with and without
// materials, smoothing groups, material groups and records, and texture files copied beside
// the file.

#include "3ds_writer_support.h"

#include "formats/mesh/3ds/toolkit/records3ds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

// Each test builds a small scene, writes it to out.3ds in the test's own folder and reads it back
// through the toolkit, so the expectations are about what the file holds. AddTexturedSquare makes
// the mesh that the texture tests have in common, while TagsOf and Holds look at the chunks
// themselves where the presence of a chunk is the question. Options set with SetExportOption count
// for the next Write, and each write needs a new WrittenFile to be seen. Records fetched from the
// file belong to the test, which releases them with the matching FtkFree function.
class Writer3dsMeshesTest : public Writer3dsTest
{
protected:
    /// A square in the scene's XY plane textured by the file, with UVs by control point.
    KZelNode* AddTexturedSquare(const char* name, const std::string& textureFile, bool material)
    {
        // The points run round the square in the same order as the UVs below, so point i has a UV
        // equal to its own x and y. Tests use this: point 2 at (1, 1) must come back with u = 1.
        KZelNode* node = AddMesh(name, {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(1, 1, 0), KZelVector4(0, 1, 0)},
                                 {{0, 1, 2, 3}});
        KZelMesh* mesh = node->GetMesh();
        mesh->InitTextureUV(0);
        // With one UV for each control point, the four UVs added next pair with the four points by
        // position, and no point needs two UVs.
        mesh->InitTextureUVIndices(KZelLayerElement::eByVertice);
        for (const KZelVector2& uv : {KZelVector2(0, 0), KZelVector2(1, 0), KZelVector2(1, 1), KZelVector2(0, 1)})
            mesh->AddTextureUV(uv);
        KZelFileTexture* texture = KZelFileTexture::Create(mScene, "tex");
        texture->SetFileName(textureFile.c_str());
        // One texture entry serves the whole mesh, so the number of polygons does not matter.
        mesh->InitTextureIndices(KZelLayerElement::eAllSame, KZelLayerElement::eDiffuseTextures);
        mesh->AT(texture, 0, KZelLayerElement::eDiffuseTextures);
        // Without this branch the node has no material at all, which is the case where the writer
        // has to supply one for the texture.
        if (material) {
            KZelSurfacePhong* phong = KZelSurfacePhong::Create(mScene, "Shiny");
            phong->GetShininess().Set(1024.0);
            node->AddMaterial(phong);
            // The mesh needs a material element as well as the node's material. All polygons take
            // the one material.
            mesh->InitMaterialIndices(KZelLayerElement::eAllSame);
        }
        return node;
    }

    // Collects the tags of the direct children only, in the order of the sibling links. A chunk
    // nested deeper, such as SMOOTH_GROUP inside FACE_ARRAY, needs a call on its own parent. A
    // null node gives an empty list, so a lookup that found nothing shows up as a missing tag.
    static std::vector<int32_t> TagsOf(chunknode3ds* node)
    {
        std::vector<int32_t> tags;
        for (chunknode3ds* child = node ? node->children : nullptr; child; child = child->next)
            tags.push_back(child->tag);
        return tags;
    }
};

// Only membership counts. The order of the chunks and any repeats are ignored, so a test using
// this does not fix the layout of the file.
bool Holds(const std::vector<int32_t>& tags, int32_t tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

} // namespace

TEST_F(Writer3dsMeshesTest, PolygonsBecomeTrianglesAndPointsTurnToZUp)
{
    // Point 5 is used by neither polygon. Its three different coordinates make a swapped or
    // negated axis visible, and its place in the file shows that unused points are written too.
    KZelNode* node = AddMesh("Shape",
                             {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(1, 1, 0), KZelVector4(0, 1, 0),
                              KZelVector4(0.5, 2, 0), KZelVector4(3, 4, 5)},
                             {{0, 1, 2, 3}, {0, 1, 2, 4, 3}});
    // The translation moves only X, so it cannot hide an exchange of Y and Z.
    node->LclTranslation.Set(zelVectorTemplate3<double>(10, 0, 0));
    ASSERT_TRUE(Write().mOk);
    WrittenFile file(Path("out.3ds"));
    ASSERT_TRUE(file.mOk);
    mesh3ds* mesh = file.Mesh("Shape");
    ASSERT_NE(mesh, nullptr);
    // A polygon of n corners gives n - 2 triangles: 4 - 2 plus 5 - 2 is 5. The assertion stops the
    // test here if the count is wrong, before the loops index the faces.
    ASSERT_EQ(mesh->facecount, 5) << "a quad gives two faces, a pentagon three";
    for (int f = 0; f < 5; ++f)
        EXPECT_EQ(mesh->faces[f].flag, 7);
    // Cut as every export cuts polygons, each face turning with its polygon.
    const int faces[5][3] = {{2, 3, 0}, {2, 0, 1}, {2, 3, 0}, {2, 0, 1}, {3, 2, 4}};
    // The quad 0, 1, 2, 3 is cut along 2-0. The pentagon 0, 1, 2, 4, 3 gives the same first two
    // triangles, and (3, 2, 4) fills the rest. Read cyclically, 3, 2, 4 follows the polygon's own
    // order 2, 4, 3, so no face is turned over.
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(mesh->faces[f].v1, faces[f][0]) << f;
        EXPECT_EQ(mesh->faces[f].v2, faces[f][1]) << f;
        EXPECT_EQ(mesh->faces[f].v3, faces[f][2]) << f;
    }
    ASSERT_EQ(mesh->vertexcount, 6);
    // (x, y, z) moved by the node is written (x, -z, y).
    EXPECT_FLOAT_EQ(mesh->vertices[5].x, 13.0f);
    // Point (3, 4, 5) moved by (10, 0, 0) is (13, 4, 5), and (x, -z, y) makes that (13, -5, 4).
    EXPECT_FLOAT_EQ(mesh->vertices[5].y, -5.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[5].z, 4.0f);
    // The translation is therefore found twice in the file: already applied to the vertices and
    // again in the matrix. A change to one has to keep the other in step.
    EXPECT_FLOAT_EQ(mesh->matrix[9], 10.0f) << "the mesh matrix holds the translation";
    EXPECT_EQ(mesh->fast, 1);
    FtkFreeMesh(&mesh);
}

TEST_F(Writer3dsMeshesTest, WithoutMaterialsTheOtherArraysAreStillWritten)
{
    const std::string texture = Path("tex.bmp");
    // The tests check the texture's name and its copy, not its pixels, so two bytes are enough for
    // a picture.
    zeltest::WriteBytes(texture, "BM");
    // The node does have a material here, so its absence from the file can only come from the
    // option.
    AddTexturedSquare("Square", texture, true);
    SetExportOption("Material", false);
    ASSERT_TRUE(Write().mOk);
    WrittenFile file(Path("out.3ds"));
    // TEX_VERTS and POINT_FLAG_ARRAY sit directly under the triangle object, while the smoothing
    // and material groups sit one level lower in the face array. That is why two lists of tags are
    // taken.
    chunknode3ds* tri = FtkFindChunk(file.mDatabase->root, N_TRI_OBJECT);
    const std::vector<int32_t> tags = TagsOf(tri);
    EXPECT_TRUE(Holds(tags, TEX_VERTS));
    EXPECT_TRUE(Holds(tags, POINT_FLAG_ARRAY));
    const std::vector<int32_t> faceTags = TagsOf(FtkFindChunk(tri, FACE_ARRAY));
    EXPECT_TRUE(Holds(faceTags, SMOOTH_GROUP));
    EXPECT_FALSE(Holds(faceTags, MSH_MAT_GROUP));
    // The search starts at the root, so it shows that no material record was written anywhere, not
    // just that the mesh refers to none.
    EXPECT_EQ(FtkFindChunk(file.mDatabase->root, MAT_ENTRY), nullptr);

    // With Texture off as well the texture vertices are all 0.
    SetExportOption("Texture", false);
    // The second write goes to the same path with both options off, so the file has to be opened
    // anew to see the result.
    ASSERT_TRUE(Write().mOk);
    WrittenFile again(Path("out.3ds"));
    mesh3ds* mesh = again.Mesh("Square");
    ASSERT_NE(mesh, nullptr);
    // The array keeps one entry for each of the four points. Turning Texture off clears the
    // values, not the array.
    ASSERT_EQ(mesh->texvertcount, 4);
    // Point 2 has u = 1 in the scene, so a 0 here must come from the option. Point 0 would prove
    // nothing, since its u is 0 anyway.
    EXPECT_EQ(mesh->texverts[2].u, 0.0f);
    FtkFreeMesh(&mesh);
}

TEST_F(Writer3dsMeshesTest, ATexturedMeshWithoutMaterialGetsTheDefaultOne)
{
    const std::string texture = Path("tex.bmp");
    zeltest::WriteBytes(texture, "BM");
    KZelNode* node = AddTexturedSquare("Square", texture, false);
    const WriteOutcome outcome = Write();
    ASSERT_TRUE(outcome.mOk) << outcome.mErrorText;
    EXPECT_EQ(node->GetMaterialCount(), 0) << "the default material is the file's, not the scene's";

    WrittenFile file(Path("out.3ds"));
    mesh3ds* mesh = file.Mesh("Square");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->matgroupcount, 1);
    EXPECT_STREQ(mesh->matgroups[0].name, "1.Mat0Tex0");
    // The square is one polygon but two triangles, and material groups count triangles.
    EXPECT_EQ(mesh->matgroups[0].count, 2);
    // With Texture left on, the scene's own UV arrives. This is the same vertex that reads 0 when
    // the option is off.
    EXPECT_FLOAT_EQ(mesh->texverts[2].u, 1.0f);
    material3ds* material = nullptr;
    // The group in the mesh and the material record are tied by name alone, so both have to carry
    // the same string.
    FtkGetMaterial(file.mDatabase, "1.Mat0Tex0", &material);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->maps[kSlotTexture].name, "tex.bmp");
    EXPECT_FLOAT_EQ(material->maps[kSlotTexture].percent, 1.0f);
    EXPECT_EQ(material->twosided, 1);
    // Colours are held in steps of 1/255. 0.588 * 255 is 149.94, so the byte is 149 or 150, and
    // either one lies within a single step of 0.588.
    EXPECT_NEAR(material->diffuse.green, 0.588f, 1.0f / 255) << "the grey default, in 8 bits";
    FtkFreeMaterial(&material);
    FtkFreeMesh(&mesh);
}

TEST_F(Writer3dsMeshesTest, LongTextureNamesAreShortenedAndTheFileIsCopiedUnderTheShortName)
{
    std::filesystem::create_directory(Path("maps"));
    // The picture lies in a subfolder, so a copy beside out.3ds is a new file and cannot be
    // mistaken for the source.
    const std::string texture = Path("maps/averyverylongname.bmp");
    zeltest::WriteBytes(texture, "picture");
    AddTexturedSquare("Square", texture, true);
    const WriteOutcome outcome = Write();
    ASSERT_TRUE(outcome.mOk) << outcome.mErrorText;
    // The first eight characters of the name, averyver, are kept together with the extension. The
    // contents prove that the source was copied under the new name.
    EXPECT_EQ(zeltest::ReadBytes(Path("averyver.bmp")), "picture");
    // The change is reported in mMessage while the write itself succeeds: a shortened texture name
    // is a notice, not an error.
    EXPECT_NE(outcome.mMessage.find("Texture filename: \"averyverylongname.bmp\" is too long.\nTexture filename changed "
                                    "to: \"averyver.bmp\" in material \"1.Mat0Tex0\""),
              std::string::npos)
        << outcome.mMessage;
    WrittenFile file(Path("out.3ds"));
    material3ds* material = nullptr;
    FtkGetMaterial(file.mDatabase, "1.Mat0Tex0", &material);
    ASSERT_NE(material, nullptr);
    // The record has to name the copy. With the long name still in it, a reader looking beside the
    // file would not find the picture.
    EXPECT_STREQ(material->maps[kSlotTexture].name, "averyver.bmp");
    FtkFreeMaterial(&material);

    KString name("averyverylongname.bmp");
    KZelWriter3DS::ShortenFileName83(name);
    EXPECT_STREQ(name.Buffer(), "averyver.bmp");
    // The dot comes after two characters, so there is nothing to cut before it. The name stays at
    // 15 characters, which means the function shortens the part before the dot and does not bound
    // the whole length.
    KString dotted("ab.cdefghijklmn");
    KZelWriter3DS::ShortenFileName83(dotted);
    EXPECT_STREQ(dotted.Buffer(), "ab.cdefghijklmn") << "the part before an early dot is kept whole";
    // Eight characters, a dot and three more make 12, the longest name of the 8.3 form, so it must
    // come through unchanged.
    KString twelve("abcdefgh.bmp");
    KZelWriter3DS::ShortenFileName83(twelve);
    EXPECT_STREQ(twelve.Buffer(), "abcdefgh.bmp");
}

TEST_F(Writer3dsMeshesTest, TextureCopiesThatCannotBeMadeAreReportedAndTheMapIsWritten)
{
    // A texture that is not there, and one whose short name another file already has.
    std::filesystem::create_directory(Path("maps"));
    zeltest::WriteBytes(Path("maps/other.bmp"), "mine");
    zeltest::WriteBytes(Path("other.bmp"), "theirs");
    // Missing is added first, and it is the material 1.Mat0Tex0 that is looked up below. Swapping
    // these two lines would change which texture name is found there.
    AddTexturedSquare("Missing", Path("maps/missing.bmp"), true);
    AddTexturedSquare("Taken", Path("maps/other.bmp"), true);
    // Both failures leave the write successful. They reach the caller only through the message.
    const WriteOutcome outcome = Write();
    ASSERT_TRUE(outcome.mOk) << outcome.mErrorText;
    // The message gives the full path of the source, unlike the map record, which holds only the
    // file name.
    EXPECT_NE(outcome.mMessage.find("Unable to locate texture file \"" + Path("maps/missing.bmp") + "\"."),
              std::string::npos)
        << outcome.mMessage;
    EXPECT_NE(outcome.mMessage.find("already exists and is not replaced"), std::string::npos) << outcome.mMessage;
    // A file already beside the output keeps its contents, even when a texture of the scene needs
    // that name.
    EXPECT_EQ(zeltest::ReadBytes(Path("other.bmp")), "theirs");
    WrittenFile file(Path("out.3ds"));
    material3ds* material = nullptr;
    FtkGetMaterial(file.mDatabase, "1.Mat0Tex0", &material);
    ASSERT_NE(material, nullptr);
    // The map is written although no picture exists, so the scene's assignment is not lost.
    EXPECT_STREQ(material->maps[kSlotTexture].name, "missing.bmp");
    FtkFreeMaterial(&material);
}

TEST_F(Writer3dsMeshesTest, FlatFacesTakeGroupsOfTheirOwnAndTheOthersShareOne)
{
    // The first two triangles lie in the plane z = 0 with face normal (0, 0, 1). The third has
    // edges (1, 0, 0) and (0, 1, 1), which gives the direction (0, -1, 1), so it leans away from
    // the normals set below. The triangles share no point.
    KZelNode* node = AddMesh("Faces",
                             {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0), KZelVector4(2, 0, 0),
                              KZelVector4(3, 0, 0), KZelVector4(2, 1, 0), KZelVector4(5, 0, 0), KZelVector4(6, 0, 0),
                              KZelVector4(5, 1, 1)},
                             {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    KZelMesh* mesh = node->GetMesh();
    mesh->InitNormals(0);
    KZelLayerElementArrayTemplate<KZelVector4>* normals = nullptr;
    ASSERT_TRUE(mesh->GetNormals(&normals));
    // As no point is shared, nine normals cover the nine points and the nine corners alike.
    for (int i = 0; i < 9; ++i)
        normals->SetAt(i, KZelVector4(0, 0, 1));
    ASSERT_TRUE(Write().mOk);
    WrittenFile file(Path("out.3ds"));
    mesh3ds* written = file.Mesh("Faces");
    ASSERT_NE(written, nullptr);
    ASSERT_NE(written->smoothing, nullptr);
    // Groups are bit masks, and faces are smoothed together where they share a bit. The two flat
    // faces get 4 and 16, bits that no other face here has, while the leaning face gets bit 0, the
    // common group.
    EXPECT_EQ(written->smoothing[0], 4u);
    EXPECT_EQ(written->smoothing[1], 16u);
    EXPECT_EQ(written->smoothing[2], 1u);
    FtkFreeMesh(&written);
}

TEST_F(Writer3dsMeshesTest, MaterialRecordsTakeTheMaterialsValues)
{
    KZelNode* node = AddTriangle("Tri");
    KZelSurfacePhong* phong = KZelSurfacePhong::Create(mScene, "Phong");
    // The colour is multiplied by its factor of 0.5 on the way out, so red 1.0 is expected as 0.5.
    phong->GetDiffuseColor().Set(zelVectorTemplate3<double>(1.0, 0.5, 0.0));
    phong->GetDiffuseFactor().Set(0.5);
    phong->GetShininess().Set(32.0);
    phong->GetSpecularFactor().Set(1.0);
    phong->GetTransparencyFactor().Set(0.5);
    // All three channels are 1, so their mean is 1, and the factor 0.5 alone decides the
    // transparency written.
    phong->GetTransparentColor().Set(zelVectorTemplate3<double>(1.0, 1.0, 1.0));
    node->AddMaterial(phong);
    node->GetMesh()->InitMaterialIndices(KZelLayerElement::eAllSame);
    ASSERT_TRUE(Write().mOk);
    WrittenFile file(Path("out.3ds"));
    material3ds* material = nullptr;
    FtkGetMaterial(file.mDatabase, "Phong", &material);
    ASSERT_NE(material, nullptr);
    EXPECT_NEAR(material->diffuse.red, 0.5f, 1.0f / 255.0f);
    EXPECT_NEAR(material->shininess, 0.25f, 0.01f) << "what the reader turns back into 32";
    EXPECT_NEAR(material->shinstrength, 0.75f, 0.01f);
    EXPECT_NEAR(material->transparency, 0.5f, 0.01f) << "the mean of the transparent colour times its factor";
    EXPECT_EQ(material->shading, 3);
    FtkFreeMaterial(&material);
    mesh3ds* mesh = file.Mesh("Tri");
    ASSERT_EQ(mesh->matgroupcount, 1);
    // A material without a texture keeps its scene name. The textured ones in the other tests are
    // written as 1.Mat0Tex0 instead, even when their material is called Shiny.
    EXPECT_STREQ(mesh->matgroups[0].name, "Phong");
    FtkFreeMesh(&mesh);
}

TEST_F(Writer3dsMeshesTest, AMeshTooLargeForTheFormatFailsTheWriteAndLeavesTheOldFile)
{
    zeltest::WriteBytes(Path("out.3ds"), "old");
    // Only the number of points is too large: 70000 is above 65535, the highest value of a 16-bit
    // count, while there is just one face.
    std::vector<KZelVector4> points(70000, KZelVector4(0, 0, 0));
    AddMesh("Big", points, {{0, 1, 2}});
    const WriteOutcome outcome = Write();
    EXPECT_FALSE(outcome.mOk);
    EXPECT_EQ(outcome.mError, KZelWriter::eUnidentifiedError);
    EXPECT_NE(outcome.mErrorText.find("65535"), std::string::npos) << outcome.mErrorText;
    // The failure must come before the old file is touched or replaced.
    EXPECT_EQ(zeltest::ReadBytes(Path("out.3ds")), "old");
    // The whole folder is listed rather than one known name, so a leftover of any name makes the
    // comparison fail.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"out.3ds"})) << "no temporary file is left";
}

TEST_F(Writer3dsMeshesTest, UVsByPolygonVertexSplitThePointsWhenAsked)
{
    const std::string texture = Path("tex.bmp");
    zeltest::WriteBytes(texture, "BM");
    KZelNode* node = AddMesh("Square", {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(1, 1, 0), KZelVector4(0, 1, 0)},
                             {{0, 1, 2}, {0, 2, 3}});
    KZelMesh* mesh = node->GetMesh();
    mesh->InitTextureUV(0);
    mesh->InitTextureUVIndices(KZelLayerElement::eByPolygonVertex);
    // Corner k is corner k % 3 of polygon k / 3 and gets u = 0.125 * k. Points 0 and 2 belong to
    // both triangles and so have two different UVs each. Multiples of 0.125 are exact in floating
    // point.
    for (int k = 0; k < 6; ++k) {
        mesh->AddTextureUV(KZelVector2(0.125 * k, 0.5));
        mesh->SetTextureUVIndex(k / 3, k % 3, k);
    }
    KZelFileTexture* map = KZelFileTexture::Create(mScene, "tex");
    map->SetFileName(texture.c_str());
    mesh->InitTextureIndices(KZelLayerElement::eAllSame, KZelLayerElement::eDiffuseTextures);
    mesh->AT(map, 0, KZelLayerElement::eDiffuseTextures);

    SetExportOption("TexuvbyPoly", true);
    ASSERT_TRUE(Write().mOk);
    WrittenFile file(Path("out.3ds"));
    mesh3ds* written = file.Mesh("Square");
    ASSERT_NE(written, nullptr);
    // Two triangles of three corners give six points, although the scene has only four.
    ASSERT_EQ(written->vertexcount, 6) << "one point per polygon vertex";
    // Entry 3 is the first corner of the second triangle, with u = 3 * 0.125 = 0.375. That corner
    // is point 0, so the position copied with it has x = 0.
    EXPECT_FLOAT_EQ(written->texverts[3].u, 0.375f);
    EXPECT_FLOAT_EQ(written->vertices[3].x, 0.0f);
    FtkFreeMesh(&written);

    // Without the option the points stay, and a shared point takes the UV of its last corner.
    SetExportOption("TexuvbyPoly", false);
    ASSERT_TRUE(Write().mOk);
    WrittenFile plain(Path("out.3ds"));
    written = plain.Mesh("Square");
    ASSERT_NE(written, nullptr);
    ASSERT_EQ(written->vertexcount, 4);
    // Point 0 is corner 0 with u = 0 and corner 3 with u = 0.375. The later corner overwrites the
    // earlier one.
    EXPECT_FLOAT_EQ(written->texverts[0].u, 0.375f);
    FtkFreeMesh(&written);
}

TEST_F(Writer3dsMeshesTest, AnAllSameUVElementProjectsOverTheBoundingBoxAndAFlatSideGivesZero)
{
    const std::string texture = Path("tex.bmp");
    zeltest::WriteBytes(texture, "BM");
    KZelNode* node = AddTexturedSquare("Square", texture, false);
    KZelMesh* mesh = node->GetMesh();
    // The UVs by control point are replaced by a single UV for the whole mesh. That gives no value
    // for each point, so the writer has to derive one from the positions.
    mesh->InitTextureUV(0);
    mesh->InitTextureUVIndices(KZelLayerElement::eAllSame);
    mesh->AddTextureUV(KZelVector2(0, 0));
    // The square lies in Y from 0 to 1 and in X from 0 to 1; a flat copy has no extent in Y.
    KZelNode* flat = AddMesh("Flat", {KZelVector4(0, 2, 0), KZelVector4(4, 2, 0), KZelVector4(4, 2, 1)}, {{0, 1, 2}});
    KZelMesh* line = flat->GetMesh();
    line->InitTextureUV(0);
    line->InitTextureUVIndices(KZelLayerElement::eAllSame);
    line->AddTextureUV(KZelVector2(0, 0));
    line->InitTextureIndices(KZelLayerElement::eAllSame, KZelLayerElement::eDiffuseTextures);
    line->AT(mesh->GT(0, 0, KZelLayerElement::eDiffuseTextures), 0, KZelLayerElement::eDiffuseTextures);
    ASSERT_TRUE(Write().mOk);
    WrittenFile file(Path("out.3ds"));
    mesh3ds* square = file.Mesh("Square");
    ASSERT_NE(square, nullptr);
    // Point 2 is (1, 1, 0), the far corner of the box, so both quotients are (1 - 0) / 1 = 1.
    EXPECT_FLOAT_EQ(square->texverts[2].u, 1.0f);
    EXPECT_FLOAT_EQ(square->texverts[2].v, 1.0f);
    FtkFreeMesh(&square);
    mesh3ds* flatMesh = file.Mesh("Flat");
    ASSERT_NE(flatMesh, nullptr);
    // Point 1 is at x = 4, so u = (4 - 0) / 4 = 1. The missing extent in Y clears v without
    // harming u.
    EXPECT_FLOAT_EQ(flatMesh->texverts[1].u, 1.0f);
    EXPECT_EQ(flatMesh->texverts[1].v, 0.0f) << "no extent: 0, not NaN";
    FtkFreeMesh(&flatMesh);
}

TEST_F(Writer3dsMeshesTest, MaterialsByPolygonVertexTakeThePolygonsFirstCorner)
{
    KZelNode* node = AddMesh("Two", {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0), KZelVector4(1, 1, 0)},
                             {{0, 1, 2}, {1, 3, 2}});
    node->AddMaterial(KZelSurfacePhong::Create(mScene, "Red"));
    node->AddMaterial(KZelSurfacePhong::Create(mScene, "Blue"));
    // The element is made by hand because the indices must differ from corner to corner within a
    // polygon.
    KZelLayerElementMaterial* element =
        static_cast<KZelLayerElementMaterial*>(node->GetMesh()->GetLayer(0)->CreateLayerElementOfType(KZelLayerElement::eMaterial));
    element->SetMappingMode(KZelLayerElement::eByPolygonVertex);
    // The indices count the node's materials in the order they were added: 0 is Red and 1 is Blue.
    element->SetReferenceMode(KZelLayerElement::eIndexToDirect);
    // Corners 0-2 belong to the first polygon, 3-5 to the second.
    for (int index : {1, 0, 0, 0, 1, 1})
        element->GetIndexArray().Add(index);
    // The record alone: the material converter of a whole write remaps such elements.
    KZelWriter3DS writer(*mManager, 0);
    // Zero translation, zero rotation and unit scale leave the points as they are. The record is
    // built in memory without a file having been opened, and the test frees it.
    mesh3ds* mesh = writer.ConvMeshCXto3DS(node->GetMesh(), KZelVector4(0, 0, 0), KZelVector4(0, 0, 0),
                                           KZelVector4(1, 1, 1), "Two");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->matgroupcount, 2);
    EXPECT_STREQ(mesh->matgroups[0].name, "Red");
    // The corners of the first triangle hold 1, 0, 0 and those of the second 0, 1, 1. The first
    // corner makes them Blue and Red, where a majority would give the opposite. Groups follow the
    // order of the materials, so Red comes first with face 1.
    EXPECT_EQ(mesh->matgroups[0].faces[0], 1);
    EXPECT_STREQ(mesh->matgroups[1].name, "Blue");
    EXPECT_EQ(mesh->matgroups[1].faces[0], 0);
    FtkFreeMesh(&mesh);
}
