// Writing OBJ files with their material libraries and texture copies.

#include "objdxftestsupport.h"

#include "../support/scenedigest.h"

#include "geometry/kzelfiletexture.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelpatch.h"
#include "scene/kzelcamera.h"

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>

namespace zeltest {

namespace {

typedef KZelLayerElement E;

// Several tests spell these coordinates out in their expected "v" lines, so moving a point here
// breaks those texts as well.
const std::vector<KZelVector4> kTrianglePoints = {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0)};

// Tests build nodes in mScene through the helpers, write the scene into the test's own folder and
// compare the bytes on disk. The writer chooses the library's name itself: "scene.obj" gets
// "scene.mtl" beside it, which tests read through Path.
class ObjWriterTest : public ObjDxfTest
{
protected:
    Outcome WriteObj(const char* name = "scene.obj") { return WriteFile<KZelWriterObj>(Path(name), mScene); }
    std::string Obj(const char* name = "scene.obj") { return ReadBytes(Path(name)); }

    /// A node with a triangle and the material on all of it.
    KZelNode* Triangle(const char* name, KZelSurfaceMaterial* material = nullptr)
    {
        KZelNode* node = MeshNode(name, kTrianglePoints, {{0, 1, 2}});
        // Without a material neither indices nor a material are added. What such a mesh gets then
        // depends on the rest of the scene: no "usemtl" line when no node has a material, but a
        // record for the default material when another node has one.
        if (material) {
            node->GetMesh()->InitMaterialIndices(E::eAllSame);
            node->AddMaterial(material);
        }
        return node;
    }

    /// The vertex numbers of the "f" lines after the "g" line of the group.
    static std::set<int> VertexNumbers(const std::string& obj, const std::string& group)
    {
        std::set<int> numbers;
        // The line end in the search keeps "g four" from matching a longer group name that starts
        // the same way. If the group is absent, find returns npos and substr throws
        // std::out_of_range, so the test fails loudly instead of comparing an empty set.
        std::istringstream lines(obj.substr(obj.find("g " + group + "\n")));
        std::string line;
        // The group's own "g" line has to be consumed first, or the loop below would stop on it at
        // once.
        std::getline(lines, line);
        while (std::getline(lines, line) && line.compare(0, 2, "g ") != 0) {
            std::istringstream words(line);
            std::string word;
            if (!(words >> word) || word != "f")
                continue;
            // std::stoi stops at the first character that is not a digit, so a corner written as
            // "5//2" or "5/2/3" yields 5, the vertex number, and its UV and normal numbers are
            // ignored.
            while (words >> word)
                numbers.insert(std::stoi(word));
        }
        return numbers;
    }
};

/// Lowers the largest file the process may write, as a full disk would stop it.
class ScopedFileSizeLimit
{
public:
    // The limit holds for the whole process, including what the test framework itself may write to
    // a file, so an instance should live no longer than the write under test.
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &mOld);
        // By default SIGXFSZ ends the process when a write passes the limit. With the signal
        // ignored the write call fails with an error instead, which is what the writer under test
        // has to notice.
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mOld;
        // Just the soft limit is lowered. The hard limit stays as read, because a process without
        // privileges could not raise it again and the destructor's restore would fail.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        // The limit goes back before the signal handler does. In the other order, a write between
        // the two calls could still meet the low limit and end the process.
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }

private:
    // Holds the soft and the hard limit together, so the destructor can hand the structure back
    // unchanged.
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
};

TEST_F(ObjWriterTest, OneTriangleWithALambert)
{
    Triangle("tri", Lambert("red", 1, 0, 0));
    const Outcome outcome = WriteObj();
    ASSERT_TRUE(outcome.mOk) << outcome.mMessage;
    EXPECT_EQ(outcome.mMessage, "");
    // The whole text is compared, which also fixes the order: the library line before the group,
    // the points before "usemtl", and that before the faces. With neither UVs nor normals a corner
    // is a bare vertex number, counted from 1.
    EXPECT_EQ(Obj(), "# \n"
                     "# Brineholt OBJ file\n"
                     "# Created with Quorvel ZEL\n"
                     "# \n"
                     "mtllib scene.mtl\n"
                     "\n"
                     "g tri\n"
                     "v 0.000000 0.000000 0.000000\n"
                     "v 1.000000 0.000000 0.000000\n"
                     "v 0.000000 1.000000 0.000000\n"
                     "usemtl red\n"
                     "f 1 2 3\n");
    EXPECT_EQ(ReadBytes(Path("scene.mtl")), "# \n"
                                            "# Brineholt material file\n"
                                            "# Created with Quorvel ZEL\n"
                                            "# \n"
                                            "\n"
                                            "newmtl red\n"
                                            "Ka 0.200000 0.200000 0.200000\n"
                                            "Kd 1.000000 0.000000 0.000000\n"
                                            "illum 1\n"
                                            "d 1.000000\n");
}

TEST_F(ObjWriterTest, OpacityReadsBackAsWritten)
{
    // "Tr" is transparency to some readers and opacity to others; "d" is opacity to all.
    KZelSurfaceLambert* glass = Lambert("glass", 0, 0, 1);
    glass->GetTransparentColor().Set(zelVectorTemplate3<double>(1, 1, 1));
    // The factor is transparency while "d" is opacity, so 0.25 has to appear in the library as 1 -
    // 0.25 = 0.75 and turn back into 0.25 when read.
    glass->GetTransparencyFactor().Set(0.25);
    Triangle("tri", glass);
    ASSERT_TRUE(WriteObj().mOk);
    const std::string library = ReadBytes(Path("scene.mtl"));
    EXPECT_NE(library.find("\nd 0.750000\n"), std::string::npos) << library;
    EXPECT_EQ(library.find("Tr "), std::string::npos) << library;

    // The file is read into a second scene, so the node found below can't be the one that was
    // written.
    KZelScene* copy = KZelScene::Create(mManager, "copy");
    ASSERT_TRUE(ReadFile<KZelReaderObj>(Path("scene.obj"), copy).mOk);
    KZelNode* node = Find("tri", copy);
    ASSERT_NE(node, nullptr);
    // The cast gives null if the reader made some other kind of material, and the assertion then
    // stops the test before the pointer is used.
    auto* material = dynamic_cast<KZelSurfaceLambert*>(node->GetMaterial(0));
    ASSERT_NE(material, nullptr);
    EXPECT_NEAR(material->GetTransparencyFactor().Get(), 0.25, 1e-6);
}

TEST_F(ObjWriterTest, VertexNumbersRunOverTheWholeFile)
{
    std::vector<KZelVector4> cube;
    // The three low bits of i become x, y and z, so i = 5 gives (1, 0, 1). Points 0 to 3 form the
    // face at z = 0 and points 4 to 7 the one at z = 1.
    for (int i = 0; i < 8; ++i)
        cube.push_back(KZelVector4(i & 1, (i >> 1) & 1, (i >> 2) & 1));
    MeshNode("eight", cube, {{0, 1, 3, 2}, {4, 5, 7, 6}});
    // This mesh's own indices start at 0 again, but the first mesh has used numbers 1 to 8. Its
    // points 0 to 3 must therefore be written as 9 to 12.
    MeshNode("four", {cube.begin(), cube.begin() + 4}, {{0, 1, 3, 2}});
    ASSERT_TRUE(WriteObj().mOk);
    const std::string obj = Obj();
    EXPECT_EQ(VertexNumbers(obj, "four"), (std::set<int>{9, 10, 11, 12}));
    EXPECT_EQ(obj.find("mtllib"), std::string::npos) << "no material, no library";
    EXPECT_FALSE(std::filesystem::exists(Path("scene.mtl")));
}

TEST_F(ObjWriterTest, TheDefaultMaterialTakesThePlainName)
{
    // One material is really named "default", and node "b" has none and so falls back to the
    // default one. Both need distinct names in the library, and the first in writing order gets
    // number 1.
    Triangle("a", Lambert("default", 0, 1, 0));
    Triangle("b");
    ASSERT_TRUE(WriteObj().mOk);
    const std::string obj = Obj();
    EXPECT_NE(obj.find("g a\nv"), std::string::npos);
    EXPECT_NE(obj.find("usemtl default1\nf 1 2 3\n"), std::string::npos) << obj;
    // The default material's own record goes through the renaming again.
    EXPECT_NE(obj.find("usemtl default2\nf 4 5 6\n"), std::string::npos) << obj;
    const std::string library = ReadBytes(Path("scene.mtl"));
    EXPECT_NE(library.find("newmtl default1\nKa"), std::string::npos);
    // The default material's record goes straight from its name to "illum 2", without the "Ka"
    // line that the Lambert's record starts with.
    EXPECT_NE(library.find("newmtl default2\nillum 2\n"), std::string::npos) << library;
}

TEST_F(ObjWriterTest, WrittenNamesCannotStartAStatement)
{
    Triangle("two words here", Lambert("a b c", 0, 0, 1));
    // Copied as it stands, this name would end the "g" line early and leave "f 1 1 1" as a face
    // statement of its own. The real faces are "f 1 2 3" and "f 4 5 6", so the search below can't
    // match them by accident.
    Triangle("line\nf 1 1 1");
    ASSERT_TRUE(WriteObj().mOk);
    const std::string obj = Obj();
    // The renaming for OBJ already replaces blanks and line ends.
    EXPECT_EQ(obj.find("\nf 1 1 1"), std::string::npos) << obj;
    EXPECT_NE(obj.find("usemtl a_b_c\n"), std::string::npos) << obj;
    EXPECT_NE(obj.find("g line_f_1_1_1\n"), std::string::npos) << obj;
}

TEST_F(ObjWriterTest, NormalsAndTextureCoordinates)
{
    KZelNode* plain = Triangle("plain");
    KZelNode* lit = Triangle("lit");
    KZelMesh* mesh = lit->GetMesh();
    mesh->InitNormals(3);
    // The normals have length 2 but are expected as 0 0 1, so the writer has to bring them to unit
    // length.
    for (int i = 0; i < 3; ++i)
        mesh->GetLayer(0)->GetNormals()->GetDirectArray().SetAt(i, KZelVector4(0, 0, 2));
    KZelNode* mapped = Triangle("mapped");
    KZelMesh* uvMesh = mapped->GetMesh();
    uvMesh->InitTextureUVIndices(E::eByPolygonVertex, E::eDiffuseTextures);
    for (int i = 0; i < 3; ++i)
        uvMesh->AddTextureUV(KZelVector2(0.5 * i, 1.0), E::eDiffuseTextures);
    // The indices run backwards on purpose: corners 0, 1 and 2 take UVs 2, 1 and 0. The face must
    // then read 7/3 8/2 9/1, which shows that the index array is followed and not the corner
    // order.
    for (int i = 0; i < 3; ++i)
        uvMesh->SetTextureUVIndex(0, i, 2 - i, E::eDiffuseTextures);
    ASSERT_TRUE(plain && WriteObj().mOk);
    const std::string obj = Obj();
    EXPECT_NE(obj.find("g plain\nv 0.000000 0.000000 0.000000\nv 1.000000 0.000000 0.000000\n"
                       "v 0.000000 1.000000 0.000000\nf 1 2 3\n"),
              std::string::npos);
    // Normals have their own numbers: the first mesh with normals starts at 1.
    EXPECT_NE(obj.find("vn 0.000000 0.000000 1.000000\nvn 0.000000 0.000000 1.000000\n"
                       "vn 0.000000 0.000000 1.000000\nf 4//1 5//2 6//3\n"),
              std::string::npos)
        << obj;
    // The vertex numbers start at 7 because two triangles come before, while the UV numbers start
    // at 1 because neither of those has UVs.
    EXPECT_NE(obj.find("vt 0.000000 1.000000\nvt 0.500000 1.000000\nvt 1.000000 1.000000\nf 7/3 8/2 9/1\n"),
              std::string::npos)
        << obj;
}

// A mesh that holds its triangles is written from where it stands, not from a copy: the
// write renames it and moves the materials' textures onto its layers only for a while, and
// leaves the scene as it was.
TEST_F(ObjWriterTest, AMeshOfTrianglesIsWrittenWhereItStandsAndLeftAsItWas)
{
    KZelNode* node = MeshNode("tris", {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(1, 1, 0),
                                       KZelVector4(0, 1, 0)},
                              {{0, 1, 2}, {0, 2, 3}});
    KZelMesh* mesh = node->GetMesh();
    mesh->InitNormals(6);
    auto* normals = mesh->GetLayer(0)->GetNormals();
    normals->SetMappingMode(E::eByPolygonVertex);
    // The lengths run from 1 to 6, so the six normals differ in the scene although they share a
    // direction. A write that normalised them in place would change the digest.
    for (int i = 0; i < 6; ++i)
        normals->GetDirectArray().SetAt(i, KZelVector4(0, 0, 1 + i));
    mesh->InitTextureUVIndices(E::eByPolygonVertex, E::eDiffuseTextures);
    for (int i = 0; i < 4; ++i)
        mesh->AddTextureUV(KZelVector2(i, 0.5), E::eDiffuseTextures);
    // These are the polygons' own point indices, so a corner's UV index equals its point index.
    const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 3; ++k)
            mesh->SetTextureUVIndex(p, k, corners[p][k], E::eDiffuseTextures);
    KZelSurfaceLambert* red = Lambert("red", 1, 0, 0);
    KZelFileTexture* map = KZelFileTexture::Create(mScene, "map");
    map->SetFileName(Path("map.png").c_str());
    // The texture hangs on the material's color and not on the mesh, which makes the writer move
    // it onto the layers during the write and take it off again afterwards.
    red->GetDiffuseColor().ConnectSrcObject(map);
    node->AddMaterial(red);
    node->AddMaterial(Lambert("blue", 0, 0, 1));
    mesh->InitMaterialIndices(E::eByPolygon);
    KZelLayerElementArrayTemplate<int>* materials = nullptr;
    ASSERT_TRUE(mesh->GetMaterialIndices(&materials));
    // Polygon 0 takes the node's second material and polygon 1 the first, so "usemtl blue" has to
    // come before "usemtl red" although red was added first.
    materials->SetAt(0, 1);
    materials->SetAt(1, 0);

    // The digest has to be taken after the last change to the scene and right before the write, so
    // that any difference comes from the writer.
    const SceneDigest before = SceneDigest::Of(*mScene);
    ASSERT_TRUE(WriteObj().mOk);
    const SceneDigest after = SceneDigest::Of(*mScene);
    EXPECT_TRUE(before == after) << before.Explain(after);
    // An equal digest would not rule out an equal mesh put in place of the first one; comparing
    // the pointers does.
    EXPECT_EQ(node->GetMesh(), mesh);
    const std::string obj = Obj();
    // The second face uses points 0, 2 and 3, hence vertex numbers 1, 3 and 4. Its UV numbers are
    // 4, 5 and 6 and not 1, 3 and 4, since with a texture chosen by polygon the UVs are written
    // once per corner.
    EXPECT_NE(obj.find("usemtl blue\nf 1/1/1 2/2/2 3/3/3\nusemtl red\nf 1/4/4 3/5/5 4/6/6\n"), std::string::npos)
        << obj;
    EXPECT_NE(ReadBytes(Path("scene.mtl")).find("map_Kd map.png\n"), std::string::npos);
}

// Meshes one after another whose corners reach their UVs and normals in each way, with UV
// and normal numbers that are the point's own number and ones that are not, points moved by
// their node, and numbers at the edges of the six decimals: the whole text, to the byte.
TEST_F(ObjWriterTest, EveryWayACornerReachesItsNumbersKeepsItsText)
{
    const std::vector<KZelVector4> square = {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(1, 1, 0),
                                             KZelVector4(0, 1, 0)};
    const std::vector<std::vector<int>> halves = {{0, 1, 2}, {0, 2, 3}};
    // Takes one UV index for each of the six corners of the two triangles. The four UVs are the
    // same for every mesh that uses it, and their V of 1/3 has to be cut to 0.333333.
    auto uvsByCorner = [](KZelMesh* mesh, const std::vector<int>& indices) {
        mesh->InitTextureUVIndices(E::eByPolygonVertex, E::eDiffuseTextures);
        for (int i = 0; i < 4; ++i)
            mesh->AddTextureUV(KZelVector2(0.25 * i, 1.0 / 3), E::eDiffuseTextures);
        // The flat corner number splits into polygon and corner: pv = 4 is polygon 1, corner 1.
        for (int pv = 0; pv < 6; ++pv)
            mesh->SetTextureUVIndex(pv / 3, pv % 3, indices[static_cast<size_t>(pv)], E::eDiffuseTextures);
    };
    // Gives vectors that need normalising: i = 1 is (1, 1, -2) with length 2.449490, written as
    // 0.408248 0.408248 -0.816497. The count must suit the mapping, four for the points or six for
    // the corners.
    auto normals = [](KZelMesh* mesh, E::EMappingMode mapping, int count) {
        mesh->InitNormals(count);
        auto* element = mesh->GetLayer(0)->GetNormals();
        element->SetMappingMode(mapping);
        for (int i = 0; i < count; ++i)
            element->GetDirectArray().SetAt(i, KZelVector4(i % 2, 1, -2.0 * i));
    };

    // UVs at their points' numbers and normals by point: every number of a corner the same.
    KZelNode* same = MeshNode("same", square, halves);
    // With the turn of 90 degrees about Z, point (1, 0, 0) becomes (0, 1, 0) and then (1, 3, 3)
    // after the move. Normals take the turn but not the move, so (0, 1, 0) is written as -1 0 0.
    same->LclTranslation.Set(zelVectorTemplate3<double>(1, 2, 3));
    same->LclRotation.Set(zelVectorTemplate3<double>(0, 0, 90));
    uvsByCorner(same->GetMesh(), {0, 1, 2, 0, 2, 3});
    normals(same->GetMesh(), E::eByVertice, 4);
    // UVs elsewhere, one outside the array, and normals by corner.
    KZelNode* apart = MeshNode("apart", square, halves);
    // Index 9 lies beyond the four UVs and comes out as number 0 in "7/0/9". The valid ones
    // continue after the four UVs of the mesh before: index 3 becomes 4 + 3 + 1 = 8.
    uvsByCorner(apart->GetMesh(), {3, 2, 1, 3, 9, 0});
    normals(apart->GetMesh(), E::eByPolygonVertex, 6);
    // Normals by point, numbered behind the points by now, and no UVs.
    KZelNode* behind = MeshNode("behind", square, halves);
    // Eight points but ten normals, four by point and six by corner, have been written by now. The
    // first corner is therefore 9//11, and points and normals no longer share a number.
    normals(behind->GetMesh(), E::eByVertice, 4);
    // UVs by point and no normals.
    KZelNode* mapped = MeshNode("mapped", square, halves);
    // No indices are set here, so a corner finds its UV through its point. Eight UVs come before,
    // which makes the first corner 13/9.
    mapped->GetMesh()->InitTextureUVIndices(E::eByVertice, E::eDiffuseTextures);
    for (int i = 0; i < 4; ++i)
        mapped->GetMesh()->AddTextureUV(KZelVector2(i, -i), E::eDiffuseTextures);
    // Numbers that round to nothing, a sign on zero, a tie between two last digits, a large one.
    MeshNode("edges", {KZelVector4(-0.0, -1e-9, 1.0 / 128), KZelVector4(123456789.0000005, 2.5e-7, -0.0000025)},
             {});

    ASSERT_TRUE(WriteObj().mOk);
    // Vertices, UVs and normals are counted separately across the meshes, so a change to one mesh
    // shifts the numbers of those after it. In the last group 1/128 is 0.0078125, an exact tie
    // that goes to the even digit, 0.007812. The tiny -1e-9 keeps its sign as -0.000000, while the
    // -0.0 is written without one. That group has no polygons, yet its points are still written.
    EXPECT_EQ(Obj(),
              "# \n"
              "# Brineholt OBJ file\n"
              "# Created with Quorvel ZEL\n"
              "# \n"
              "g same\n"
              "v 1.000000 2.000000 3.000000\n"
              "v 1.000000 3.000000 3.000000\n"
              "v 0.000000 3.000000 3.000000\n"
              "v 0.000000 2.000000 3.000000\n"
              "vt 0.000000 0.333333\n"
              "vt 0.250000 0.333333\n"
              "vt 0.500000 0.333333\n"
              "vt 0.750000 0.333333\n"
              "vn -1.000000 0.000000 -0.000000\n"
              "vn -0.408248 0.408248 -0.816497\n"
              "vn -0.242536 0.000000 -0.970143\n"
              "vn -0.162221 0.162221 -0.973329\n"
              "f 1/1/1 2/2/2 3/3/3\n"
              "f 1/1/1 3/3/3 4/4/4\n"
              "g apart\n"
              "v 0.000000 0.000000 0.000000\n"
              "v 1.000000 0.000000 0.000000\n"
              "v 1.000000 1.000000 0.000000\n"
              "v 0.000000 1.000000 0.000000\n"
              "vt 0.000000 0.333333\n"
              "vt 0.250000 0.333333\n"
              "vt 0.500000 0.333333\n"
              "vt 0.750000 0.333333\n"
              "vn 0.000000 1.000000 0.000000\n"
              "vn 0.408248 0.408248 -0.816497\n"
              "vn 0.000000 0.242536 -0.970143\n"
              "vn 0.162221 0.162221 -0.973329\n"
              "vn 0.000000 0.124035 -0.992278\n"
              "vn 0.099015 0.099015 -0.990148\n"
              "f 5/8/5 6/7/6 7/6/7\n"
              "f 5/8/8 7/0/9 8/5/10\n"
              "g behind\n"
              "v 0.000000 0.000000 0.000000\n"
              "v 1.000000 0.000000 0.000000\n"
              "v 1.000000 1.000000 0.000000\n"
              "v 0.000000 1.000000 0.000000\n"
              "vn 0.000000 1.000000 0.000000\n"
              "vn 0.408248 0.408248 -0.816497\n"
              "vn 0.000000 0.242536 -0.970143\n"
              "vn 0.162221 0.162221 -0.973329\n"
              "f 9//11 10//12 11//13\n"
              "f 9//11 11//13 12//14\n"
              "g mapped\n"
              "v 0.000000 0.000000 0.000000\n"
              "v 1.000000 0.000000 0.000000\n"
              "v 1.000000 1.000000 0.000000\n"
              "v 0.000000 1.000000 0.000000\n"
              "vt 0.000000 0.000000\n"
              "vt 1.000000 -1.000000\n"
              "vt 2.000000 -2.000000\n"
              "vt 3.000000 -3.000000\n"
              "f 13/9 14/10 15/11\n"
              "f 13/9 15/11 16/12\n"
              "g edges\n"
              "v 0.000000 -0.000000 0.007812\n"
              "v 123456789.000001 0.000000 -0.000003\n");
}

TEST_F(ObjWriterTest, TexturesByPolygonNumberTheirCoordinatesPerCorner)
{
    KZelNode* node = MeshNode("quads", {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(1, 1, 0),
                                        KZelVector4(0, 1, 0)},
                              {{0, 1, 2}, {0, 2, 3}});
    KZelMesh* mesh = node->GetMesh();
    mesh->InitTextureUVIndices(E::eByVertice, E::eDiffuseTextures);
    for (int i = 0; i < 4; ++i)
        mesh->AddTextureUV(KZelVector2(i, 0), E::eDiffuseTextures);
    KZelFileTexture* swapped = KZelFileTexture::Create(mScene, "swapped");
    KZelFileTexture* straight = KZelFileTexture::Create(mScene, "straight");
    // Swapping U and V gives this texture different coordinates from the other one, so the two
    // polygons can't share UVs even at a common point.
    swapped->SetSwapUV(true);
    mesh->InitTextureIndices(E::eByPolygon, E::eDiffuseTextures);
    // The two returned numbers are what the index array below has to hold; assuming 0 and 1 there
    // would tie the test to the order of the calls.
    const int first = mesh->AT(swapped, 0, E::eDiffuseTextures);
    const int second = mesh->AT(straight, 0, E::eDiffuseTextures);
    KZelLayerElementArrayTemplate<int>* indices = nullptr;
    ASSERT_TRUE(mesh->GetTextureIndices(&indices, E::eDiffuseTextures));
    indices->SetAt(0, first);
    indices->SetAt(1, second);
    ASSERT_TRUE(WriteObj().mOk);
    const std::string obj = Obj();
    // UV i is (i, 0). Polygon 0 has corners 0, 1, 2 and swaps them to (0, 0), (0, 1), (0, 2);
    // polygon 1 has corners 0, 2, 3 and keeps (0, 0), (2, 0), (3, 0). Four UVs thus become six,
    // and points 0 and 2 get two numbers each.
    EXPECT_NE(obj.find("vt 0.000000 0.000000\nvt 0.000000 1.000000\nvt 0.000000 2.000000\n"
                       "vt 0.000000 0.000000\nvt 2.000000 0.000000\nvt 3.000000 0.000000\n"),
              std::string::npos)
        << obj;
    EXPECT_NE(obj.find("f 1/1 2/2 3/3\n"), std::string::npos) << obj;
    EXPECT_NE(obj.find("f 1/4 3/5 4/6\n"), std::string::npos) << obj;
    // A material used with two textures makes two records.
    EXPECT_NE(obj.find("usemtl default1\nf 1/1 2/2 3/3\nusemtl default2\nf 1/4"), std::string::npos) << obj;
}

TEST_F(ObjWriterTest, TextureCopies)
{
    std::filesystem::create_directories(Path("images"));
    std::filesystem::create_directories(Path("out"));
    WriteBytes(Path("images/new.png"), "new image");
    WriteBytes(Path("images/taken.png"), "new image");
    // The content differs from images/taken.png, so reading the file back tells whether it was
    // replaced.
    WriteBytes(Path("out/taken.png"), "old image");
    WriteBytes(Path("out/beside.png"), "beside");
    // The output folder already holds this name as a link to an existing file. The source
    // images/linked.png is never created, yet the expected message speaks of the existing target,
    // so the target is looked at before the source.
    std::filesystem::create_symlink(Path("images/new.png"), Path("out/linked.png"));
    // The first member names the material, the texture and the node alike. /dev/zero does exist,
    // but reading it never comes to an end, so it has to be refused like a missing file.
    const struct
    {
        const char* mMaterial;
        std::string mFile;
    } textures[] = {
        {"copied", Path("images/new.png")},       {"beside", Path("out/beside.png")},
        {"taken", Path("images/taken.png")},      {"missing", Path("images/missing.png")},
        {"linked", Path("images/linked.png")},    {"pipe", "/dev/zero"},
    };
    for (const auto& t : textures) {
        KZelSurfaceLambert* material = Lambert(t.mMaterial, 1, 1, 1);
        KZelFileTexture* texture = KZelFileTexture::Create(mScene, t.mMaterial);
        texture->SetFileName(t.mFile.c_str());
        material->FindProperty(KZelSurfaceMaterial::sDiffuse).ConnectSrcObject(texture);
        KZelNode* node = Triangle(t.mMaterial, material);
        node->GetMesh()->InitTextureUVIndices(E::eByVertice, E::eDiffuseTextures);
        for (int i = 0; i < 3; ++i)
            node->GetMesh()->AddTextureUV(KZelVector2(0, 0), E::eDiffuseTextures);
    }
    // The scene goes into "out" so that the images lie in another folder and have to be copied
    // over.
    const Outcome outcome = WriteFile<KZelWriterObj>(Path("out/scene.obj"), mScene);
    // A texture that can't be copied does not fail the write; the refusals show up in the message
    // instead.
    ASSERT_TRUE(outcome.mOk);
    EXPECT_EQ(ReadBytes(Path("out/new.png")), "new image");
    EXPECT_EQ(ReadBytes(Path("out/beside.png")), "beside") << "a texture beside the output is not copied again";
    EXPECT_EQ(ReadBytes(Path("out/taken.png")), "old image") << "nothing is replaced";
    EXPECT_TRUE(std::filesystem::is_symlink(Path("out/linked.png"))) << "nothing is written through a link";
    EXPECT_FALSE(std::filesystem::exists(Path("out/zero")));
    // Each refusal is reported; the texture already beside the output is not one.
    const std::string exists = "\" already exists and is not replaced.\n";
    // The lines follow the order of the table: taken, missing, linked, pipe. A message that names
    // the target path means it was occupied, and one that names the source path means it could not
    // be used.
    EXPECT_EQ(outcome.mMessage, "Texture file \"" + Path("out/taken.png") + exists +
                                    "Unable to locate texture file \"" + Path("images/missing.png") + "\".\n" +
                                    "Texture file \"" + Path("out/linked.png") + exists +
                                    "Unable to locate texture file \"/dev/zero\".\n");
    const std::string library = ReadBytes(Path("out/scene.mtl"));
    // The library holds the bare file name without a folder, since the copy lies beside it.
    EXPECT_NE(library.find("newmtl copied\nmap_Kd new.png\n"), std::string::npos) << library;
    EXPECT_NE(library.find("newmtl missing\nmap_Kd missing.png\n"), std::string::npos) << "written anyway";
}

TEST_F(ObjWriterTest, AFailedWriteKeepsTheOldFiles)
{
    WriteBytes(Path("scene.obj"), "old obj");
    WriteBytes(Path("scene.mtl"), "old mtl");
    std::vector<KZelVector4> points;
    std::vector<std::vector<int>> polygons;
    // From the third point on, each point closes a triangle with the two before it, which gives
    // 2998 of them. A "v" line takes at least 29 bytes, so the points alone need 87000 bytes, far
    // above the limit of 4096.
    for (int i = 0; i < 3000; ++i) {
        points.push_back(KZelVector4(i, i, i));
        if (i >= 2)
            polygons.push_back({i - 2, i - 1, i});
    }
    KZelNode* node = MeshNode("big", points, polygons);
    node->GetMesh()->InitMaterialIndices(E::eAllSame);
    node->AddMaterial(Lambert("red", 1, 0, 0));
    Outcome outcome;
    {
        // The inner block ends the limit before the checks run, while the result outlives it in
        // the outer variable.
        ScopedFileSizeLimit limit(4096);
        outcome = WriteObj();
    }
    EXPECT_FALSE(outcome.mOk);
    EXPECT_EQ(outcome.mError, KZelWriter::eOutOfDiskSpace);
    EXPECT_EQ(Obj(), "old obj");
    // The new library would have fit under the limit, so finding the old one shows that neither
    // file is replaced unless both could be written.
    EXPECT_EQ(ReadBytes(Path("scene.mtl")), "old mtl");
    // Whatever the writer put into the folder while working must be gone too, so the two old files
    // are the sole entries allowed.
    for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path()))
        EXPECT_TRUE(entry.path().filename() == "scene.obj" || entry.path().filename() == "scene.mtl")
            << entry.path() << " left behind";
}

TEST_F(ObjWriterTest, LibraryKeepsTheCaseOfTheObjPath)
{
    Triangle("tri", Lambert("red", 1, 0, 0));
    // The extension is swapped for a lowercase ".mtl" while "Model" keeps its capital. On a file
    // system that tells case apart, a lowered name in the "mtllib" line would not be found.
    ASSERT_TRUE(WriteObj("Model.OBJ").mOk);
    EXPECT_NE(Obj("Model.OBJ").find("mtllib Model.mtl\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(Path("Model.mtl")));
    // A fatal failure inside a called function returns from that function alone. The macro makes
    // it end this test too, before the lines below use a scene that may not be ready.
    ASSERT_NO_FATAL_FAILURE(NewScene());
    Triangle("tri", Lambert("red", 1, 0, 0));
    // With no extension to replace, ".mtl" is appended to the whole name.
    ASSERT_TRUE(WriteObj("noextension").mOk);
    EXPECT_NE(Obj("noextension").find("mtllib noextension.mtl\n"), std::string::npos);
}

TEST_F(ObjWriterTest, GeometryNodesAndTheirMaterials)
{
    KZelNode* plain = Triangle("plain");
    KZelNode* painted = Triangle("painted", Lambert("red", 1, 0, 0));
    KZelNode* textured = Triangle("textured");
    // This node has a texture on its mesh but no material of its own, which must be enough to
    // count as having materials.
    textured->GetMesh()->InitTextureIndices(E::eAllSame, E::eDiffuseTextures);
    textured->GetMesh()->AT(KZelFileTexture::Create(mScene, "map"), 0, E::eDiffuseTextures);
    KZelNode* surface = KZelNode::Create(mScene, "surface");
    surface->SetNodeAttribute(KZelNurb::Create(mScene, ""));
    KZelNode* patch = KZelNode::Create(mScene, "patch");
    patch->SetNodeAttribute(KZelPatch::Create(mScene, ""));
    KZelNode* empty = KZelNode::Create(mScene, "empty");
    KZelNode* camera = KZelNode::Create(mScene, "camera");
    camera->SetNodeAttribute(KZelCamera::Create(mScene, ""));
    // The two flags are the expected answers of IsGeometryNode and HasMaterials. Meshes, nurbs and
    // patches count as geometry; a node without an attribute, a camera and a null node do not.
    const struct
    {
        KZelNode* mNode;
        bool mGeometry;
        bool mMaterials;
    } cases[] = {
        {plain, true, false},    {painted, true, true},   {textured, true, true}, {surface, true, false},
        {patch, true, false},    {empty, false, false},   {camera, false, false}, {nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mNode ? c.mNode->GetName() : "null");
        EXPECT_EQ(KZelWriterObj::IsGeometryNode(c.mNode), c.mGeometry);
        // A writer keeps the flag once it is set, so a shared one would carry the answer for
        // "painted" into the later cases.
        KZelWriterObj writer(*mManager, 0);
        // The return value tells whether the check went through and not what it found: it is true
        // for the null node as well.
        EXPECT_TRUE(writer.CheckMaterials(c.mNode));
        EXPECT_EQ(writer.HasMaterials(), c.mMaterials);
        // Once noted, a node without materials does not clear it.
        EXPECT_TRUE(writer.CheckMaterials(plain));
        EXPECT_EQ(writer.HasMaterials(), c.mMaterials);
    }
}

TEST_F(ObjWriterTest, DocumentAndFileErrors)
{
    KZelWriterObj writer(*mManager, 0);
    // The path runs through "a", which the next line makes a plain file. Opening it must therefore
    // fail, even for a user whom folder permissions would not stop.
    std::string folder = mFolder.Path() + "/a/file";
    WriteBytes(Path("a"), "a file, not a folder");
    EXPECT_FALSE(writer.FileCreate(&folder[0]));
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eFileNotOpened);
    std::string path = Path("scene.obj");
    // The same writer is used again after its failed FileCreate, so that failure must not leave it
    // unusable. FileCreate is given a pointer to changeable characters, hence &path[0] instead of
    // c_str().
    ASSERT_TRUE(writer.FileCreate(&path[0]));
    EXPECT_TRUE(writer.IsFileOpen());
    EXPECT_FALSE(writer.Write(nullptr));
    EXPECT_EQ(writer.GetLastErrorID(), 4) << "a null document";
    EXPECT_FALSE(writer.Write(KZelDocument::Create(mManager, "document")));
    EXPECT_EQ(writer.GetLastErrorID(), 5) << "a document that is not a scene";
    EXPECT_TRUE(writer.FileClose());
    // Opening succeeded and both writes were refused, so closing must not leave an empty file
    // under the final name.
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing written, nothing left";
}

} // namespace

} // namespace zeltest
