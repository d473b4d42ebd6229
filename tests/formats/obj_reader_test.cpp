// Reading OBJ files and their material libraries.

#include "objdxftestsupport.h"

#include "../support/utf16text.h"

#include "geometry/kzelfiletexture.h"
#include "geometry/kzelnurb.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

namespace zeltest {

namespace {

typedef KZelLayerElement E;

// Vertices 1 to 3 in the file's one-based numbering. A test that puts a "v" before this string
// moves them up, so the same triangle is then "f 2 3 4"; one that adds a "v" after it gets vertex
// 4.
const char* const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// Each test hands OBJ text to the reader, then looks up the built nodes by name and checks their
// meshes, materials or surfaces against indices worked out by hand. The file counts vertices from
// 1 and the mesh counts its control points from 0. A test that reads more than once into mScene
// calls NewScene between the reads, so that Find and NodeCount see only the latest one.
class ObjReaderTest : public ObjDxfTest
{
protected:
    // Null when no node has that name, so callers assert on the result before using it.
    KZelMesh* MeshOf(const char* name)
    {
        KZelNode* node = Find(name);
        return node ? node->GetMesh() : nullptr;
    }
    /// The node's mesh's material index of each polygon.
    static std::vector<int> MaterialIndices(KZelNode* node)
    {
        // The node must exist and carry a mesh, since neither is checked here. Without material
        // indices the result is empty; where they exist, a polygon without a material shows up as
        // -1.
        KZelLayerElementArrayTemplate<int>* indices = nullptr;
        if (!node->GetMesh()->GetMaterialIndices(&indices) || !indices)
            return {};
        std::vector<int> values;
        for (int i = 0; i < indices->GetCount(); ++i)
            values.push_back(indices->GetAt(i));
        return values;
    }
    /// The material of that name on the node, or null.
    static KZelSurfaceMaterial* MaterialOf(KZelNode* node, const char* name)
    {
        return node->GetMaterial(node->GetMaterialIndex(name));
    }
};

/// Changes the current folder for the test's length.
class ScopedCurrentFolder
{
public:
    // The old folder is taken in the initialiser, before the body changes it. The current folder
    // belongs to the whole process, so it has to be put back for the tests that follow.
    explicit ScopedCurrentFolder(const std::string& folder) : mOld(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    // Runs as well when a failed ASSERT leaves the test early, which a plain call at the end of
    // the test would not.
    ~ScopedCurrentFolder() { std::filesystem::current_path(mOld); }

private:
    std::filesystem::path mOld;
};

TEST_F(ObjReaderTest, Statements)
{
    struct Case
    {
        const char* mName;
        std::string mText;
        const char* mGroup;
        std::vector<std::vector<int>> mPolygons;
    };
    // Expected polygons are indices into the mesh's own control points. With three vertices, "-1
    // -2 -3" means vertices 3, 2, 1 and gives {2, 1, 0}. A corner that is 0 or no number costs the
    // whole face, but one past the last vertex costs only itself: of "1 2 5 4" with four vertices,
    // {0, 1, 3} remains. In the last case the lowest vertex used is 2, so it becomes index 0 and
    // the unused first vertex is not in the mesh.
    const Case cases[] = {
        {"relative corners count back from the last vertex", std::string(kTriangle) + "f -1 -2 -3\n", "default",
         {{2, 1, 0}}},
        {"a corner 0 discards its face", std::string(kTriangle) + "f 1 2 0\nf 1 2 3\n", "default", {{0, 1, 2}}},
        {"a corner that is not a number discards its face", std::string(kTriangle) + "f 1 x 3\nf 3 2 1\n",
         "default", {{2, 1, 0}}},
        {"a corner past the vertices is left out", std::string(kTriangle) + "v 1 1 0\nf 1 2 5 4\n", "default",
         {{0, 1, 3}}},
        {"a trailing backslash continues the statement", std::string(kTriangle) + "f 1 \\\n  2 \\\n3\n",
         "default", {{0, 1, 2}}},
        {"groups differing in case are one mesh", std::string(kTriangle) + "g Box\nf 1 2 3\ng box\nf 3 2 1\n",
         "Box", {{0, 1, 2}, {2, 1, 0}}},
        {"the first blank of a group name becomes _", std::string(kTriangle) + "g a b c\nf 1 2 3\n", "a_b c",
         {{0, 1, 2}}},
        {"a last line without its end is read", std::string(kTriangle) + "f 1 2 3", "default", {{0, 1, 2}}},
        {"tabs separate corners", std::string(kTriangle) + "f\t1\t2\t3\n", "default", {{0, 1, 2}}},
        {"the control points start at the lowest vertex the faces use", "v 9 9 9\n" + std::string(kTriangle) +
         "f 2 3 4\n", "default", {{0, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // A fatal failure inside a helper only ends the helper; this macro ends the test too. The
        // new scene also keeps the node count below from including the nodes of earlier cases.
        ASSERT_NO_FATAL_FAILURE(NewScene());
        const Outcome outcome = ReadObj(c.mText);
        ASSERT_TRUE(outcome.mOk) << outcome.mErrorText;
        // Faces that come before any "g" statement land in a mesh named "default". For groups that
        // differ only in case, the first spelling, "Box", names the mesh.
        KZelMesh* mesh = MeshOf(c.mGroup);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(Polygons(mesh), c.mPolygons);
        EXPECT_EQ(NodeCount(), 2) << "the reference node and one mesh";
        std::string why;
        EXPECT_TRUE(EveryCornerIndexesAPoint(*mScene, &why)) << why;
    }
}

// The file gives the groups as zeta, Alpha, beta, so children kept in file order would fail here.
TEST_F(ObjReaderTest, MeshesHangUnderTheReferenceNodeInNameOrder)
{
    ASSERT_TRUE(ReadObj(std::string(kTriangle) + "g zeta\nf 1 2 3\ng Alpha\nf 1 2 3\ng beta\nf 1 2 3\n").mOk);
    KZelNode* reference = Find("scene_root");
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(reference->GetChildCount(), 3);
    EXPECT_STREQ(reference->GetChild(0)->GetName(), "Alpha");
    EXPECT_STREQ(reference->GetChild(1)->GetName(), "beta");
    EXPECT_STREQ(reference->GetChild(2)->GetName(), "zeta");

    ASSERT_NO_FATAL_FAILURE(NewScene());
    // Set before the read, because the import is what looks at it. Without the reference node the
    // mesh becomes a direct child of the root.
    mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", false);
    ASSERT_TRUE(ReadObj(std::string(kTriangle) + "f 1 2 3\n").mOk);
    EXPECT_EQ(mScene->GetRootNode()->GetChild(0), Find("default"));
}

TEST_F(ObjReaderTest, NormalsAndTextureCoordinatesFollowTheCorners)
{
    const Outcome outcome = ReadObj(std::string(kTriangle) +
                                    "vn 0 0 1\nvn 0 1 0\nvt 0.25 0.5\nvt 1\n"
                                    "f 1//1 2//2 3//1\ng uv\nf 1/2/1 2/1/1 3/2/2\n");
    ASSERT_TRUE(outcome.mOk);
    KZelMesh* mesh = MeshOf("default");
    ASSERT_NE(mesh, nullptr);
    KZelLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    // One entry for each corner in polygon order, with no index array between: the three corners
    // "1//1 2//2 3//1" make three normals, and entry 1 is the second "vn".
    EXPECT_EQ(normals->GetMappingMode(), E::eByPolygonVertex);
    EXPECT_EQ(normals->GetReferenceMode(), E::eDirect);
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 3);
    EXPECT_TRUE(Near(normals->GetDirectArray().GetAt(1), KZelVector4(0, 1, 0)));
    // "v//vn" names no texture coordinate: each corner gets (0, 0).
    KZelLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs(E::eDiffuseTextures);
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->GetDirectArray().GetCount(), 3);

    KZelMesh* textured = MeshOf("uv");
    ASSERT_NE(textured, nullptr);
    KZelLayerElementUV* corners = textured->GetLayer(0)->GetUVs(E::eDiffuseTextures);
    ASSERT_NE(corners, nullptr);
    ASSERT_EQ(corners->GetDirectArray().GetCount(), 3);
    // Corner 0 is "1/2/1", so it takes the second "vt", which holds only the number 1 and reads as
    // (1, 0). Corner 1 takes the first, (0.25, 0.5).
    EXPECT_EQ(corners->GetDirectArray().GetAt(0)[0], 1.0);
    EXPECT_EQ(corners->GetDirectArray().GetAt(0)[1], 0.0) << "a missing v is 0";
    EXPECT_EQ(corners->GetDirectArray().GetAt(1)[1], 0.5);
    // The index is the corner's place in the mesh, not the number of its "vt" statement: corner 2
    // names the second "vt" and still has index 2, as the coordinates are stored once for each
    // corner.
    EXPECT_EQ(textured->GetTextureUVIndex(0, 2), 2);
}

// Polygons come out by rising smoothing group, with "off" as 0, and not in file order. Code that
// pairs polygons with the file's faces has to allow for this.
TEST_F(ObjReaderTest, SmoothingGroupsOrderThePolygons)
{
    ASSERT_TRUE(ReadObj(std::string(kTriangle) + "s 2\nf 1 2 3\ns off\nf 3 2 1\ns 1\nf 2 3 1\n").mOk);
    KZelMesh* mesh = MeshOf("default");
    ASSERT_NE(mesh, nullptr);
    // The file has group 2 with {0, 1, 2}, then off with {2, 1, 0}, then group 1 with {1, 2, 0}.
    // Sorted by group that is off, 1, 2.
    EXPECT_EQ(Polygons(mesh), (std::vector<std::vector<int>>{{2, 1, 0}, {1, 2, 0}, {0, 1, 2}}));
    KZelLayerElementSmoothing* smoothing = mesh->GetLayer(0)->GetSmoothing();
    ASSERT_NE(smoothing, nullptr);
    EXPECT_EQ(smoothing->GetMappingMode(), E::eByPolygon);
    ASSERT_EQ(smoothing->GetDirectArray().GetCount(), 3);
    // The smoothing values move with their polygons: the face under "off" is now first with 0, and
    // the one under "s 2" is last with 2.
    EXPECT_EQ(smoothing->GetDirectArray().GetAt(0), 0);
    EXPECT_EQ(smoothing->GetDirectArray().GetAt(2), 2);
}

TEST_F(ObjReaderTest, MaterialLibraryBlocks)
{
    // Each block covers one rule: the shading model picked by "illum", the specular values, the
    // two spellings of transparency, and a texture name with options and blanks in it. The two
    // spaces before "d 0.25" check that an indented statement is still read.
    const std::string library = "newmtl flat\nKs 1 1 1\nillum 1\nKd 0.5 0.25 0\n"
                                "newmtl shiny\nKs 0.5 0.5 0.5\nNs 30\n"
                                "newmtl tr\nTr 0.25\n"
                                "newmtl d\n  d 0.25\n"
                                "newmtl tex\nmap_Kd  -s 1 1 1   my texture.png  \n";
    const Outcome outcome = ReadObj("mtllib m.mtl\n" + std::string(kTriangle) +
                                        "usemtl flat\nf 1 2 3\nusemtl shiny\nf 1 2 3\nusemtl tr\nf 1 2 3\n"
                                        "usemtl d\nf 1 2 3\nusemtl tex\nf 1 2 3\n",
                                    {{"m.mtl", library}});
    ASSERT_TRUE(outcome.mOk);
    EXPECT_EQ(outcome.mMessage, "");
    KZelNode* node = Find("default");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetMaterialCount(), 5);

    KZelSurfaceMaterial* flat = MaterialOf(node, "flat");
    ASSERT_NE(flat, nullptr);
    // A Phong would pass this cast as well, because Phong derives from Lambert. Only together with
    // the next check does it show a plain Lambert.
    EXPECT_NE(dynamic_cast<KZelSurfaceLambert*>(flat), nullptr);
    EXPECT_EQ(dynamic_cast<KZelSurfacePhong*>(flat), nullptr) << "illum 1 makes a Lambert, Ks notwithstanding";
    const auto diffuse = static_cast<KZelSurfaceLambert*>(flat)->GetDiffuseColor().Get();
    EXPECT_EQ(diffuse[1], 0.25);

    KZelSurfacePhong* shiny = dynamic_cast<KZelSurfacePhong*>(MaterialOf(node, "shiny"));
    ASSERT_NE(shiny, nullptr) << "no illum makes a Phong";
    EXPECT_EQ(shiny->GetShininess().Get(), 30.0);
    EXPECT_EQ(shiny->GetSpecularColor().Get()[0], 0.5);

    for (const char* name : {"tr", "d"}) {
        SCOPED_TRACE(name);
        // Neither block has an "illum", so both materials are Phongs; the cast to the base class
        // is enough for the transparency values.
        KZelSurfaceLambert* material = dynamic_cast<KZelSurfaceLambert*>(MaterialOf(node, name));
        ASSERT_NE(material, nullptr);
        // "Tr" and "d" are both read as opacity, and the factor is what remains: 1 - 0.25 = 0.75.
        EXPECT_DOUBLE_EQ(material->GetTransparencyFactor().Get(), 0.75);
        EXPECT_EQ(material->GetTransparentColor().Get()[2], 1.0);
    }

    // The texture keeps the whole trimmed rest of "map_Kd" as its file name; after the read
    // it hangs on its material's diffuse colour.
    KZelSurfaceMaterial* tex = MaterialOf(node, "tex");
    ASSERT_NE(tex, nullptr);
    // The texture is found through its connection to the diffuse property, so this fails if the
    // file name was read but the texture was never connected.
    const KZelProperty diffuseChannel = tex->FindProperty(KZelSurfaceMaterial::sDiffuse);
    ASSERT_EQ(diffuseChannel.GetSrcObjectCount(KZelFileTexture::ClassId), 1);
    KZelFileTexture* texture = static_cast<KZelFileTexture*>(diffuseChannel.GetSrcObject(KZelFileTexture::ClassId, 0));
    // Blanks before and after are cut, while the "-s" option and the three blanks inside the name
    // stay. Options are not split off from the file name.
    EXPECT_STREQ(texture->GetFileName(), "-s 1 1 1   my texture.png");
    EXPECT_EQ(node->GetShadingMode(), KZelNode::eFullShading);
    KZelMesh* mesh = node->GetMesh();

    // Each face keeps its own material.
    KZelLayerElementArrayTemplate<int>* indices = nullptr;
    ASSERT_TRUE(mesh->GetMaterialIndices(&indices));
    ASSERT_EQ(indices->GetCount(), 5);
    // Face 1 stands under "usemtl shiny". Going from the index to the material and comparing
    // pointers keeps the check free of the order in which the node lists its materials.
    EXPECT_EQ(node->GetMaterial(indices->GetAt(1)), shiny);
}

TEST_F(ObjReaderTest, MaterialNamesMatchWithRegardToCaseInTheLibraryOnly)
{
    // The library holds "Blue" and the face asks for "blue"; a lookup in the library that ignored
    // case would bind it. "RED" is spelled as no block is, and can be resolved only because "Red"
    // was read before it.
    const Outcome outcome = ReadObj("mtllib m.mtl\n" + std::string(kTriangle) +
                                        "usemtl Red\nf 1 2 3\nusemtl RED\nf 1 2 3\nusemtl blue\nf 1 2 3\n",
                                    {{"m.mtl", "newmtl Red\nKd 1 0 0\nnewmtl Blue\nKd 0 0 1\n"}});
    ASSERT_TRUE(outcome.mOk);
    // "RED" comes from the cache of "Red"; "blue" is in no library: the face after it has no
    // material, and the faces before it keep theirs.
    EXPECT_EQ(outcome.mMessage, "Unable to read material \"blue\" in .mtl file\n");
    KZelNode* node = Find("default");
    ASSERT_NE(node, nullptr);
    // "RED" adds no second material: it shares index 0 with "Red", and the list below starts 0, 0.
    ASSERT_EQ(node->GetMaterialCount(), 1);
    EXPECT_STREQ(node->GetMaterial(0)->GetName(), "Red");
    EXPECT_EQ(MaterialIndices(node), (std::vector<int>{0, 0, -1}));
}

TEST_F(ObjReaderTest, AMaterialNoLibraryHoldsUnbindsOnlyTheFacesAfterIt)
{
    const Outcome outcome = ReadObj("mtllib m.mtl\n" + std::string(kTriangle) +
                                        "usemtl red\nf 1 2 3\nusemtl missing\nf 1 2 3\nf 1 2 3\n"
                                        "usemtl blue\nf 1 2 3\nusemtl red\nf 1 2 3\n",
                                    {{"m.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n"}});
    ASSERT_TRUE(outcome.mOk);
    EXPECT_EQ(outcome.mMessage, "Unable to read material \"missing\" in .mtl file\n");
    KZelNode* node = Find("default");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetMaterialCount(), 2);
    EXPECT_STREQ(node->GetMaterial(0)->GetName(), "red");
    EXPECT_STREQ(node->GetMaterial(1)->GetName(), "blue");
    // Both faces after "missing" get -1, not the previous material. "blue" then binds normally at
    // index 1, and the second "usemtl red" goes back to index 0 without adding a material.
    EXPECT_EQ(MaterialIndices(node), (std::vector<int>{0, -1, -1, 1, 0}));
}

TEST_F(ObjReaderTest, MaterialNamesKeepTheirBlanks)
{
    // Three names share their first word, so a reader that stopped at the first blank would see
    // only "Hard". The second name ends in a blank here, and its "usemtl" has an extra blank
    // before it and a blank-free tab after it: outer white space is cut on both sides before names
    // are compared.
    const std::string library = "newmtl Hard Shiny Plastic White\nKd 1 1 1\n"
                                "newmtl Hard Shiny Plastic Black \nKd 0 0 0\n"
                                "newmtl Hard\nKd 1 0 0\n";
    const Outcome outcome = ReadObj("mtllib m.mtl\n" + std::string(kTriangle) +
                                        "usemtl Hard Shiny Plastic White\nf 1 2 3\n"
                                        "usemtl  Hard Shiny Plastic Black\t\nf 1 2 3\nusemtl Hard\nf 1 2 3\n",
                                    {{"m.mtl", library}});
    ASSERT_TRUE(outcome.mOk);
    EXPECT_EQ(outcome.mMessage, "");
    KZelNode* node = Find("default");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetMaterialCount(), 3);
    const char* const names[] = {"Hard Shiny Plastic White", "Hard Shiny Plastic Black", "Hard"};
    // The red part of each "Kd", in the order of the names above. The 0 in the middle shows that
    // the black material did not take the values of the white one.
    const double red[] = {1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        auto* material = dynamic_cast<KZelSurfaceLambert*>(node->GetMaterial(i));
        ASSERT_NE(material, nullptr);
        EXPECT_STREQ(material->GetName(), names[i]);
        EXPECT_EQ(material->GetDiffuseColor().Get()[0], red[i]) << names[i];
    }
    EXPECT_EQ(MaterialIndices(node), (std::vector<int>{0, 1, 2}));
}

TEST_F(ObjReaderTest, LibrariesAreLookedForInTheObjFolderOnly)
{
    std::filesystem::create_directories(Path("obj"));
    std::filesystem::create_directories(Path("elsewhere"));
    const std::string library = "newmtl red\nKd 1 0 0\n";
    // This copy and the one beside the obj folder are there to be passed over: a reader that
    // followed the path as written would find them and bind the material.
    WriteBytes(Path("elsewhere/lib.mtl"), library);
    WriteBytes(Path("lib.mtl"), library);
    const std::string body = std::string(kTriangle) + "usemtl red\nf 1 2 3\n";
    struct Case
    {
        const char* mName;
        std::string mLibrary;
        bool mFound;
    };
    std::filesystem::create_directories(Path("obj/sub"));
    WriteBytes(Path("obj/sub/lib.mtl"), library);
    // A name that leaves the folder is cut down to "lib.mtl" and looked for beside the OBJ,
    // backslashes and drive letter included. No obj/lib.mtl exists during this loop, so those
    // cases must come back as not found. Writing that file any earlier would turn their results
    // round.
    const Case cases[] = {
        {"a relative name below the OBJ's folder", "sub/lib.mtl", true},
        {"a name that climbs out is looked for under its plain name", "../lib.mtl", false},
        {"an absolute name elsewhere is looked for under its plain name", Path("elsewhere/lib.mtl"), false},
        {"a Windows path too", "C:\\models\\lib.mtl", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_NO_FATAL_FAILURE(NewScene());
        const Outcome outcome =
            ReadFile<KZelReaderObj>(Write("obj/scene.obj", "mtllib " + c.mLibrary + "\n" + body), mScene);
        ASSERT_TRUE(outcome.mOk);
        // Holds in both directions: the notice is absent when the library is found and present
        // when it is not.
        EXPECT_EQ(outcome.mMessage.find("Unable to load material library") == std::string::npos, c.mFound);
        KZelNode* node = Find("default");
        ASSERT_NE(node, nullptr);
        // Without the library, "usemtl red" adds nothing to the node, though the mesh itself is
        // still built.
        EXPECT_EQ(node->GetMaterialCount(), c.mFound ? 1 : 0);
    }

    // A relative name is not looked for in the current folder either.
    ASSERT_NO_FATAL_FAILURE(NewScene());
    // This folder does hold a lib.mtl, so a lookup relative to the current folder would succeed.
    // The change lasts to the end of the test and covers the last read as well.
    ScopedCurrentFolder current(Path("elsewhere"));
    const Outcome outcome = ReadFile<KZelReaderObj>(Write("obj/scene.obj", "mtllib lib.mtl\n" + body), mScene);
    EXPECT_EQ(outcome.mMessage.find("Unable to load material library\n"), 0u);

    // The plain name of a climbing or absolute name is found in the OBJ's folder.
    ASSERT_NO_FATAL_FAILURE(NewScene());
    // Only now does the plain name exist beside the OBJ. The statement below names two libraries
    // at once, and both "../lib.mtl" and "/x/lib.mtl" come down to this file.
    WriteBytes(Path("obj/lib.mtl"), library);
    EXPECT_EQ(ReadFile<KZelReaderObj>(Write("obj/scene.obj", "mtllib ../lib.mtl /x/lib.mtl\n" + body), mScene).mMessage,
              "");
}

TEST_F(ObjReaderTest, OnlyRegularFilesAreReadAsLibraries)
{
    // Opening a pipe for reading normally waits until something opens it for writing, and here
    // nothing does. Mode 0600 lets the owner read it, so a refusal comes from the kind of file and
    // not from its permissions.
    ASSERT_EQ(mkfifo(Path("pipe.mtl").c_str(), 0600), 0);
    std::filesystem::create_directories(Path("folder.mtl"));
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome =
        ReadObj("mtllib pipe.mtl\nmtllib folder.mtl\nmtllib /dev/zero\n" + std::string(kTriangle) + "f 1 2 3\n");
    ASSERT_TRUE(outcome.mOk);
    // One notice for each of the three statements. A library that cannot be used does not fail the
    // read, and the face after them is still built.
    EXPECT_EQ(outcome.mMessage, "Unable to load material library\nUnable to load material library\n"
                                "Unable to load material library\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "nothing waits on the pipe";
}

TEST_F(ObjReaderTest, ManyLibraryStatements)
{
    Write("m.mtl", "newmtl red\nKd 1 0 0\n");
    std::string text;
    // The same good library is named 50000 times, then 50000 statements share 300 missing names.
    // Work that grew with the square of the statement count, or a file opened for each of them,
    // would show up here.
    for (int i = 0; i < 50000; ++i)
        text += "mtllib m.mtl\n";
    for (int i = 0; i < 50000; ++i)
        text += "mtllib missing" + std::to_string(i % 300) + ".mtl\n";
    const Outcome outcome = ReadObj(text + "mtllib m.mtl\n" + kTriangle + "usemtl red\nf 1 2 3\n");
    ASSERT_TRUE(outcome.mOk);
    // Each statement that names a missing library says so; the one library is read once.
    size_t notices = 0;
    // Stepping one character past each match makes the next search find the following notice and
    // not the same one.
    for (size_t at = 0; (at = outcome.mMessage.find("Unable", at)) != std::string::npos; ++at)
        ++notices;
    // Counted by statement, not by name: the 300 different missing names would otherwise give only
    // 300.
    EXPECT_EQ(notices, 50000u);
    EXPECT_EQ(Find("default")->GetMaterialCount(), 1);
}

TEST_F(ObjReaderTest, FreeFormSurfaces)
{
    const std::string points = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 1\n";
    // Degree 1 is order 2, and four "parm" values less the order leave two control points in each
    // direction, which is the 2 by 2 grid of the four vertices named after the ranges in "surf".
    // The "curv" block that follows has its own "parm" and "end"; it must neither fail the read
    // nor disturb the finished surface.
    ASSERT_TRUE(ReadObj(points + "cstype rat bspline\ndeg 1 1\ng patch\nsurf 0 1 0 1 1 2 3 4\n"
                                 "parm u 0 0 1 1\nparm v 0 0 1 1\nend\n"
                                 "curv 0 1 1 2\nparm u 0 1\nend\n")
                    .mOk);
    KZelNode* node = Find("patch");
    ASSERT_NE(node, nullptr);
    KZelNurb* nurb = dynamic_cast<KZelNurb*>(node->GetNodeAttribute());
    ASSERT_NE(nurb, nullptr);
    EXPECT_EQ(nurb->GetUOrder(), 2);
    EXPECT_EQ(nurb->GetUCount(), 2);
    ASSERT_EQ(nurb->GetControlPointsCount(), 4);
    // u varies fastest in the file: point k lands at k / nU + nV * (k % nU).
    EXPECT_TRUE(Near(nurb->GetControlPoints()[2], KZelVector4(1, 0, 0)));
    EXPECT_TRUE(Near(nurb->GetControlPoints()[1], KZelVector4(0, 1, 0)));
    EXPECT_EQ(nurb->GetUKnotVector()[2], 1.0);
    EXPECT_EQ(node->GetParent(), mScene->GetRootNode()) << "surfaces hang under the root";
}

TEST_F(ObjReaderTest, BadInput)
{
    struct Case
    {
        const char* mName;
        std::string mText;
        bool mRead;
        const char* mSaid; ///< in the message, or in the error when the read fails
    };
    const std::string points = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 1\n";
    // Three cases fail the read: the short normal, the "vt" without a number and the surface
    // before "cstype". The others are read with a notice or cut short. In the grid case, five
    // "parm" values less order 2 make three points each way, so nine are needed where "surf" names
    // two. The corner 9999999999 does not fit in 32 bits and -2147483648 is the lowest value that
    // does; both have to drop out without wrapping round to a real vertex.
    const Case cases[] = {
        {"a short vertex", "v 1 2\n" + points + "f 1 2 3\n", true, "1 vertex statements hold fewer than three"},
        {"a short normal", points + "vn 1 2\n", false, "\"vn\" statement holds fewer than three numbers"},
        {"a texture coordinate without a number", points + "vt x\n", false, "\"vt\" statement holds no number"},
        {"a surface before cstype", points + "surf 0 1 0 1 1 2 3 4\n", false, "comes before any usable"},
        {"too few parameter values", points + "cstype rat bspline\ndeg 3 3\nsurf 0 1 0 1 1 2 3 4\nparm u 0 1\n"
                                              "parm v 0 1\nend\n", true, "too few \"parm\" values"},
        {"a grid larger than its points", points + "cstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1 2\n"
                                                    "parm u 0 0 0.5 1 1\nparm v 0 0 0.5 1 1\nend\n", true,
         "too few \"parm\" values or control points"},
        {"a negative degree", points + "cstype rat bspline\ndeg -5 1\nsurf 0 1 0 1 1 2 3 4\nparm u 0 1\n"
                                       "parm v 0 0 1 1\nend\n", true, "not built"},
        {"corners out of range", points + "f 1 2 9999999999 -2147483648 3\nf 7 8 9\n", true,
         "face corners name no vertex"},
        {"an unknown statement", points + "foo bar\n", true, "Object not supported : foo\n"},
        {"a surface cut short", points + "cstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_NO_FATAL_FAILURE(NewScene());
        const Outcome outcome = ReadObj(c.mText);
        EXPECT_EQ(outcome.mOk, c.mRead);
        // A read that succeeds reports in its message, a failed one in its error text, so the same
        // expected words are looked for in one or the other.
        const std::string& said = c.mRead ? outcome.mMessage : outcome.mErrorText;
        EXPECT_NE(said.find(c.mSaid), std::string::npos) << said;
        if (!c.mRead) {
            EXPECT_EQ(outcome.mError, KZelReader::eFileCorrupted);
            EXPECT_EQ(NodeCount(), 0) << "a failed read builds nothing";
        }
        // Checked after failed reads as well, where the scene has no nodes and the check has
        // nothing to object to.
        EXPECT_TRUE(EveryCornerIndexesAPoint(*mScene));
    }
}

TEST_F(ObjReaderTest, AGroupHoldsTheVerticesFromItsLowestToItsHighest)
{
    // A sparse group keeps the vertices between those it uses, in file order: point caches
    // written against the mesh count on them.
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "v " + std::to_string(i) + " 0 0\n";
    const Outcome outcome = ReadObj(text + "g a\nf 1 50 100\ng b\nf 100 3 99\n");
    ASSERT_TRUE(outcome.mOk);
    EXPECT_EQ(outcome.mMessage, "");
    ASSERT_NE(MeshOf("a"), nullptr);
    EXPECT_EQ(MeshOf("a")->GetControlPointsCount(), 100);
    // Group a spans vertices 1 to 100, so corners 1, 50 and 100 are each lowered by 1.
    EXPECT_EQ(Polygons(MeshOf("a")), (std::vector<std::vector<int>>{{0, 49, 99}}));
    ASSERT_NE(MeshOf("b"), nullptr);
    // Group b runs from vertex 3 to vertex 100, which is 100 - 3 + 1 = 98 points. Its corners 100,
    // 3 and 99 are lowered by 3 and give 97, 0 and 96.
    EXPECT_EQ(MeshOf("b")->GetControlPointsCount(), 98);
    EXPECT_EQ(Polygons(MeshOf("b")), (std::vector<std::vector<int>>{{97, 0, 96}}));
    const std::vector<KZelVector4> points = Points(MeshOf("b"));
    // Vertex n lies at x = n - 1 and point i is vertex i + 3, hence x = i + 2. Checking all points
    // proves that the unused ones are there and in file order.
    for (size_t i = 0; i < points.size(); ++i)
        ASSERT_TRUE(Near(points[i], KZelVector4(double(i + 2), 0, 0))) << i;
}

TEST_F(ObjReaderTest, GroupsSpanningAPoolBeyondTheFileKeepTheVerticesTheyUse)
{
    // Many groups each naming the first and the last of a large pool would repeat it in every
    // mesh: they keep only their own vertices instead, and say so.
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "v " + std::to_string(i) + " 0 0\n";
    // Keeping whole spans would make 40 times 100000, or four million points, for 120 corners.
    for (int g = 0; g < 40; ++g)
        text += "g g" + std::to_string(g) + "\nf 1 " + std::to_string(g + 2) + " 100000\n";
    const Outcome outcome = ReadObj(text);
    ASSERT_TRUE(outcome.mOk);
    EXPECT_NE(outcome.mMessage.find("each mesh keeps only the vertices its faces use"), std::string::npos);
    ASSERT_NE(MeshOf("g7"), nullptr);
    // Group g7 uses vertices 1, 9 and 100000. Kept alone, in file order, they become points 0, 1
    // and 2, and the x values below are one less than their vertex numbers.
    EXPECT_EQ(Polygons(MeshOf("g7")), (std::vector<std::vector<int>>{{0, 1, 2}}));
    EXPECT_TRUE(Near(Points(MeshOf("g7"))[1], KZelVector4(8, 0, 0)));
    EXPECT_TRUE(Near(Points(MeshOf("g7"))[2], KZelVector4(99999, 0, 0)));
}

TEST_F(ObjReaderTest, AGroupWhoseFacesWereAllDiscardedSpansNothing)
{
    // Group a's only face names vertex 0 and is discarded: a holds no vertex, and the other
    // meshes keep their whole span without a word about compaction.
    const Outcome outcome = ReadObj("v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\ng a\nf 0 1 2\ng b\nf 1 3 5\n");
    ASSERT_TRUE(outcome.mOk);
    EXPECT_EQ(outcome.mMessage, "");
    ASSERT_NE(MeshOf("a"), nullptr);
    // The group still gets its mesh, with no points and no polygons, so a lookup by name finds it.
    EXPECT_EQ(MeshOf("a")->GetControlPointsCount(), 0);
    EXPECT_EQ(MeshOf("a")->GetPolygonCount(), 0);
    ASSERT_NE(MeshOf("b"), nullptr);
    EXPECT_EQ(MeshOf("b")->GetControlPointsCount(), 5);
    EXPECT_EQ(Polygons(MeshOf("b")), (std::vector<std::vector<int>>{{0, 2, 4}}));
    // Point 3 is vertex 4, which no face uses. Its presence shows that b kept its span from 1 to 5
    // and was not cut down to three points.
    EXPECT_TRUE(Near(Points(MeshOf("b"))[3], KZelVector4(3, 0, 0)));
}

TEST_F(ObjReaderTest, SixNumbersAreAPositionAndAColour)
{
    // The count of numbers decides their meaning: three are a position, four add w, six add a
    // colour. Group a spans all four vertices, including the plain vertex 3 that it does not use,
    // while b spans only vertices 2 and 3, neither of which has a colour.
    const Outcome outcome =
        ReadObj("v 1 2 3 0.5 0.25 1\nv 4 5 6 2\nv 7 8 9\nv 0 0 0 0 1 0\ng a\nf 1 2 4\ng b\nf 2 3 2\n");
    ASSERT_TRUE(outcome.mOk);
    KZelMesh* a = MeshOf("a");
    ASSERT_NE(a, nullptr);
    const std::vector<KZelVector4> points = Points(a);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0], KZelVector4(1, 2, 3, 1)) << "the colour is not the point's w";
    EXPECT_EQ(points[1], KZelVector4(4, 5, 6, 2)) << "four numbers are x y z w";
    KZelLayerElementVertexColor* colors = a->GetLayer(0)->GetVertexColors();
    ASSERT_NE(colors, nullptr);
    // One colour for each control point, so the colours run parallel to the points: entry 3
    // belongs to vertex 4, and unused vertices need an entry too.
    EXPECT_EQ(colors->GetMappingMode(), E::eByVertice);
    EXPECT_EQ(colors->GetReferenceMode(), E::eDirect);
    ASSERT_EQ(colors->GetDirectArray().GetCount(), 4);
    EXPECT_EQ(colors->GetDirectArray().GetAt(0), KZelColor(0.5, 0.25, 1, 1));
    EXPECT_EQ(colors->GetDirectArray().GetAt(1), KZelColor(1, 1, 1, 1)) << "a vertex without a colour is white";
    EXPECT_EQ(colors->GetDirectArray().GetAt(3), KZelColor(0, 1, 0, 1));
    KZelMesh* b = MeshOf("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetLayer(0)->GetVertexColors(), nullptr) << "no coloured vertex, no colours";
}

// A vertex with too few numbers keeps its place, with the missing z as 0. If it were dropped, each
// later vertex would move down by one and the faces would join the wrong points.
TEST_F(ObjReaderTest, ShortVertexKeepsTheNumbering)
{
    const Outcome outcome = ReadObj("v 1 2\nv 0 0 0\nv 1 0 0\nf 1 2 3\n");
    ASSERT_TRUE(outcome.mOk);
    KZelMesh* mesh = MeshOf("default");
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(Near(Points(mesh)[0], KZelVector4(1, 2, 0)));
    EXPECT_TRUE(Near(Points(mesh)[2], KZelVector4(1, 0, 0)));
}

TEST_F(ObjReaderTest, TenMegabyteLine)
{
    // 10 << 20 is 10485760 characters. The name appears in a "g" line and again in a comment line,
    // so both a statement that is kept and one that is skipped go past any ordinary line buffer.
    // It has no blank, so the group name comes through unchanged.
    const std::string name(10 << 20, 'n');
    const Outcome outcome = ReadObj(std::string(kTriangle) + "g " + name + "\nf 1 2 3\n# " + name + "\n");
    ASSERT_TRUE(outcome.mOk);
    EXPECT_NE(Find(name.c_str()), nullptr);
}

TEST_F(ObjReaderTest, AUtf16FileReadsAsItsUtf8Form)
{
    const std::u16string text = u"# \u00A9 2012\r\nv 0 0 0\r\nv 2 0 0\r\nv 0 1 0\r\nvn 0 0 1\r\n"
                                u"g W\u00FCrfel\r\nf 1//1 2//1 3//1\r\n";
    for (const bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
        ASSERT_NO_FATAL_FAILURE(NewScene());
        const Outcome outcome = ReadObj(Utf16WithMark(text, littleEndian));
        ASSERT_TRUE(outcome.mOk) << outcome.mErrorText;
        // U+00FC is the two bytes C3 BC in UTF-8. The escape ends after BC only because "r" is no
        // hex digit; a name with a letter from a to f at that point would need the literal split
        // in two.
        KZelMesh* mesh = MeshOf("W\xC3\xBCrfel");
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(Polygons(mesh), (std::vector<std::vector<int>>{{0, 1, 2}}));
        EXPECT_TRUE(Near(mesh->GetControlPointAt(1), KZelVector4(2, 0, 0, 1)));
        const KZelLayerElementNormal* normals = mesh->GetLayer(0) ? mesh->GetLayer(0)->GetNormals() : nullptr;
        ASSERT_NE(normals, nullptr);
        ASSERT_EQ(normals->GetDirectArray().GetCount(), 3);
        EXPECT_TRUE(Near(normals->GetDirectArray().GetAt(2), KZelVector4(0, 0, 1, 1)));
    }
}

TEST_F(ObjReaderTest, FileOpenAndDocumentErrors)
{
    KZelReaderObj reader(*mManager, 0);
    std::string missing = Path("missing.obj");
    // FileOpen takes a pointer to writable characters, so the path is held in a std::string and
    // passed by its first character, not through c_str().
    EXPECT_FALSE(reader.FileOpen(&missing[0]));
    EXPECT_EQ(reader.GetLastErrorID(), KZelReader::eFileNotOpened);
    std::string folder = mFolder.Path();
    EXPECT_FALSE(reader.FileOpen(&folder[0]));
    // No file is open after the two failed attempts, so even a valid scene cannot be read into.
    EXPECT_FALSE(reader.Read(mScene));
    std::string path = Write("scene.obj", std::string(kTriangle) + "f 1 2 3\n");
    ASSERT_TRUE(reader.FileOpen(&path[0]));
    // The null document is turned down with its own error, and the file stays open: the reads
    // below go on without another FileOpen.
    EXPECT_FALSE(reader.Read(nullptr));
    EXPECT_EQ(reader.GetLastErrorID(), KZelReader::eInvalidDocumentHandle);
    // A second read of the open file reads it from its start again.
    KZelScene* again = KZelScene::Create(mManager, "again");
    ASSERT_TRUE(reader.Read(mScene));
    ASSERT_TRUE(reader.Read(again));
    EXPECT_NE(Find("default", again), nullptr);
    EXPECT_TRUE(reader.GetReadOptions(true));
    EXPECT_TRUE(reader.FileClose());
    EXPECT_FALSE(reader.IsFileOpen());
}

} // namespace

} // namespace zeltest
