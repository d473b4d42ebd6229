/*
 * Checks how COLLADA geometry turns into meshes and lines and how scenes turn back into COLLADA
 * text. The reading tests build a small document from string helpers, load it through the fixture
 * into mScene, and compare points, polygon corners, layer elements and notices with hand-worked
 * values. The writing tests go the other way: they build a mesh in mScene, write out.dae, and
 * search its text as well as checking it against the schema. The round-trip tests join both halves
 * and compare the result with values taken before the write. Tests that loop over cases share
 * mScene, so they replace it between passes.
 */
#include "colladatesting.h"

#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelline.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelsurfacematerial.h"
#include "io/kzelbuiltinformats.h"
#include "math/kzelcolor.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelsystemunit.h"
#include "support/colladaschema.h"

#include <algorithm>
#include <map>

using namespace zelsdk_2012_0;
using zeltest::ColladaDocument;
using zeltest::ColladaScene;

namespace {

typedef KZelLayerElement E;

using ColladaGeometryTest = zeltest::ColladaWriterTest;

// A geometry element "g" holding the body, and a node instancing it with the binding given.
std::string GeometryScene(const std::string& mesh, const std::string& binding = "",
                          const std::string& libraries = "")
{
    // The node has an id but no name, while the geometry has both, which lets a test tell where
    // each object's name comes from. The libraries text is placed ahead of the geometries, and the
    // binding goes inside the instance, so an empty default leaves a plain instance with no
    // materials.
    return ColladaScene("<node id=\"n\"><instance_geometry url=\"#g\">" + binding + "</instance_geometry></node>",
                        libraries + "<library_geometries><geometry id=\"g\" name=\"G\">" + mesh +
                            "</geometry></library_geometries>");
}

// Four points of a unit square, by POSITION in the vertices "v".
const char kSquare[] = "<source id=\"pos\"><float_array id=\"pa\" count=\"12\">0 0 0 1 0 0 1 1 0 0 1 0</float_array>"
                       "<technique_common><accessor source=\"#pa\" count=\"4\" stride=\"3\"/></technique_common>"
                       "</source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>";

// The count only fills the attribute and is not worked out from the index text. A caller passing
// two triangles, such as "0 1 2 0 2 3", has to pass 2 as well unless it wants the two to disagree.
std::string Triangles(const std::string& inputs, const std::string& p, int count = 1)
{
    return "<triangles count=\"" + std::to_string(count) + "\">" + inputs + "<p>" + p + "</p></triangles>";
}

// Offset 0 makes the point index the first number of each corner. A test that adds an input at
// offset 1 must therefore write its index text in pairs, point first.
const char kVertex[] = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";

// Copies the array into a vector so that one EXPECT_EQ can compare the whole of it, its length
// included, and print both sides when they differ.
std::vector<int> Ints(const KZelLayerElementArrayTemplate<int>& array)
{
    std::vector<int> values;
    for (int i = 0; i < array.GetCount(); ++i)
        values.push_back(array.GetAt(i));
    return values;
}

// Lists the control points of all polygons in order, without the places where one polygon ends and
// the next begins. A quad followed by a triangle gives seven numbers, so a test that cares about
// polygon sizes has to check them separately.
std::vector<int> Corners(KZelMesh* mesh)
{
    std::vector<int> corners;
    for (int p = 0; p < mesh->GetPolygonCount(); ++p)
        for (int c = 0; c < mesh->GetPolygonSize(p); ++c)
            corners.push_back(mesh->GetPolygonVertex(p, c));
    return corners;
}

// The text of the first element of the tag in the document, as written.
std::string ElementText(const std::string& document, const std::string& tag)
{
    const size_t start = document.find("<" + tag);
    // When the opening tag is missing, start is npos and this search finds nothing either, so the
    // check below covers both cases before substr is reached.
    const size_t end = document.find("</" + tag + ">", start);
    if (start == std::string::npos || end == std::string::npos)
        return "";
    // The 3 stands for the characters around the tag name in the closing tag, "</" and ">". For
    // "geometry" that is 8 + 3 = 11 characters past the place where the closing tag begins.
    return document.substr(start, end + tag.size() + 3 - start);
}

// ---- Reading -----------------------------------------------------------------------------------------

TEST_F(ColladaGeometryTest, SourcesFillPointsCoordinatesAndColours)
{
    // One source of stride 3 serves both as positions and as texture coordinates, so the reader
    // has to take only the first two of each three numbers for a UV. The colour source has four
    // numbers an item, with the alphas 0.5 and 0.
    Read(GeometryScene("<mesh><source id=\"six\"><float_array id=\"sa\" count=\"6\">1 2 3 4 5 6</float_array>"
                       "<technique_common><accessor source=\"#sa\" count=\"2\" stride=\"3\"/></technique_common></source>"
                       "<source id=\"rgba\"><float_array id=\"ca\" count=\"8\">0.1 0.2 0.3 0.5 0.4 0.5 0.6 0</float_array>"
                       "<technique_common><accessor source=\"#ca\" count=\"2\" stride=\"4\"/></technique_common></source>"
                       "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#six\"/>"
                       "<input semantic=\"TEXCOORD\" source=\"#six\"/><input semantic=\"COLOR\" source=\"#rgba\"/>"
                       "</vertices></mesh>"));
    KZelMesh* mesh = Top(0)->GetMesh();
    ASSERT_NE(mesh, nullptr);
    // The node carries only an id, so its name falls back to "n". The geometry has the id "g" and
    // the name "G", and the name wins.
    EXPECT_STREQ(Top(0)->GetName(), "n");
    EXPECT_STREQ(mesh->GetName(), "G");
    ASSERT_EQ(mesh->GetControlPointsCount(), 2);
    EXPECT_TRUE(mesh->GetControlPointAt(0) == KZelVector4(1, 2, 3, 1));
    EXPECT_TRUE(mesh->GetControlPointAt(1) == KZelVector4(4, 5, 6, 1));
    const KZelLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs();
    ASSERT_NE(uvs, nullptr);
    // The inputs stand in the vertices element and not in a primitive, so they have one value for
    // each point and need no index of their own. The mesh here has no primitive at all, yet its
    // points and layers are still read.
    EXPECT_EQ(uvs->GetMappingMode(), E::eByVertice);
    ASSERT_EQ(uvs->GetDirectArray().GetCount(), 2);
    EXPECT_TRUE(uvs->GetDirectArray().GetAt(0) == KZelVector2(1, 2));
    EXPECT_TRUE(uvs->GetDirectArray().GetAt(1) == KZelVector2(4, 5));
    const KZelLayerElementVertexColor* colors = mesh->GetLayer(0)->GetVertexColors();
    ASSERT_NE(colors, nullptr);
    ASSERT_EQ(colors->GetDirectArray().GetCount(), 2);
    EXPECT_DOUBLE_EQ(colors->GetDirectArray().GetAt(0)[2], 0.3);
    // The source gives alphas of 0.5 and 0, and both are expected to come out as 1. The third
    // component, 0.3, shows that the four-number stride is still followed.
    EXPECT_DOUBLE_EQ(colors->GetDirectArray().GetAt(0)[3], 1.0);
    EXPECT_DOUBLE_EQ(colors->GetDirectArray().GetAt(1)[3], 1.0);
    EXPECT_EQ(zeltest::BrokenGeometry(*mScene), "");
}

TEST_F(ColladaGeometryTest, CornerInputsFillTheLayersOfTheirSets)
{
    // Each corner takes three numbers: point, normal and UV. The text splits into (0 0 0) (1 0 1)
    // (2 0 2) for the first triangle and (0 1 2) (2 1 1) (3 1 0) for the second. Reading down the
    // columns gives the three lists expected below.
    Read(GeometryScene(std::string("<mesh>") + kSquare +
                       "<source id=\"nrm\"><float_array id=\"na\" count=\"6\">0 0 1 0 0 -1</float_array>"
                       "<technique_common><accessor source=\"#na\" count=\"2\" stride=\"3\"/></technique_common></source>"
                       "<source id=\"st\"><float_array id=\"ta\" count=\"6\">0 0 1 0 1 1</float_array>"
                       "<technique_common><accessor source=\"#ta\" count=\"3\" stride=\"2\"/></technique_common></source>"
                       "<triangles count=\"2\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                       "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/>"
                       "<input semantic=\"TEXCOORD\" source=\"#st\" offset=\"2\" set=\"1\"/>"
                       "<p>0 0 0 1 0 1 2 0 2  0 1 2 2 1 1 3 1 0</p></triangles></mesh>"));
    KZelMesh* mesh = Top(0)->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(Corners(mesh), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    // The normal input has no set and lands in layer 0, while the texture input names set 1 and
    // lands in layer 1. That is why layer 0 is expected to hold no UVs.
    ASSERT_EQ(mesh->GetLayerCount(), 2);
    const KZelLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetMappingMode(), E::eByPolygonVertex);
    EXPECT_EQ(normals->GetReferenceMode(), E::eIndexToDirect);
    // The normal column of the index text is 0 0 0 1 1 1: the first triangle uses the first normal
    // throughout and the second triangle the other. The indices are kept as written, not expanded
    // into six values.
    EXPECT_EQ(Ints(normals->GetIndexArray()), (std::vector<int>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(mesh->GetLayer(0)->GetUVs(), nullptr);
    const KZelLayerElementUV* uvs = mesh->GetLayer(1)->GetUVs();
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->GetDirectArray().GetCount(), 3);
    EXPECT_EQ(Ints(uvs->GetIndexArray()), (std::vector<int>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(zeltest::BrokenGeometry(*mScene), "");
}

// Makes a surface material of every material element, as the material reader will.
class MaterialMakingReader : public KZelReaderCollada
{
public:
    using KZelReaderCollada::KZelReaderCollada;
    // Only the materials library is handled here; elements of any other library go to the base
    // class, so geometries are still read the usual way.
    KZelObject* CreateLibraryObject(const KString& libraryName, xmlNode* element) override
    {
        if (libraryName != "library_materials")
            return KZelReaderCollada::CreateLibraryObject(libraryName, element);
        // The material is named after its id, which is what allows a test to recognise it by
        // GetName. It is created in the scene being read.
        return KZelSurfaceMaterial::Create(mScene, ZEL_COLLADA::GetAttributeText(element, "id").Buffer());
    }
};

// Differs from the plain fixture only in the reader it supplies, so tests using it get a material
// for each material element even when that element instances no effect.
class ColladaMaterialReaderTest : public zeltest::ColladaTest
{
protected:
    std::unique_ptr<KZelReaderCollada> MakeReader() override
    {
        return std::make_unique<MaterialMakingReader>(*mManager, 4);
    }
};

TEST_F(ColladaMaterialReaderTest, PrimitivesTakeThePlaceOfTheirSymbolInTheBinding)
{
    // Neither material has an effect. With the reader this fixture supplies they still become
    // objects, so the test can look at the binding alone.
    const std::string libraries = "<library_materials><material id=\"red\"/><material id=\"blue\"/></library_materials>";
    const std::string both = "<bind_material><technique_common><instance_material symbol=\"R\" target=\"#red\"/>"
                             "<instance_material symbol=\"B\" target=\"#blue\"/></technique_common></bind_material>";
    const std::string one = "<bind_material><technique_common><instance_material symbol=\"R\" target=\"#red\"/>"
                            "</technique_common></bind_material>";
    // Builds one triangles element with its own material symbol. The count is fixed at 1 even when
    // a body holds two triangles, as in the last case, where both are still expected to count.
    auto primitive = [](const char* material, const char* body) {
        return std::string("<triangles count=\"1\" material=\"") + material +
               "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>" + body + "</p></triangles>";
    };
    // Each case gives the binding and the primitives, and the mapping mode and index list that the
    // material element of layer 0 should end up with.
    struct Case
    {
        std::string mBinding;
        std::string mPrimitives;
        E::EMappingMode mMapping;
        std::vector<int> mIndices;
    };
    // The indices count the materials in binding order: red is 0 and blue is 1. In the first case
    // the symbols B, R and X give 1, 0 and -1, since nothing binds X. The other two cases have one
    // material for all polygons, so a single index mapped to the whole mesh is enough, 0 for red
    // and 1 for blue.
    const Case cases[] = {
        {both, primitive("B", "0 1 2") + primitive("R", "0 2 3") + primitive("X", "1 2 3"), E::eByPolygon, {1, 0, -1}},
        {one, primitive("R", "0 1 2") + primitive("R", "0 2 3"), E::eAllSame, {0}},
        {both, primitive("B", "0 1 2 0 2 3"), E::eAllSame, {1}},
    };
    for (const Case& c : cases) {
        // Each pass needs a scene of its own, otherwise Top(0) could return the node of an earlier
        // case. The pointer is cleared after Destroy so that it does not go on naming a dead
        // scene.
        if (mScene)
            mScene->Destroy();
        mScene = nullptr;
        Read(GeometryScene(std::string("<mesh>") + kSquare + c.mPrimitives + "</mesh>", c.mBinding, libraries));
        KZelMesh* mesh = Top(0)->GetMesh();
        ASSERT_NE(mesh, nullptr) << c.mPrimitives;
        const KZelLayerElementMaterial* materials = mesh->GetLayer(0)->GetMaterials();
        ASSERT_NE(materials, nullptr);
        EXPECT_EQ(materials->GetMappingMode(), c.mMapping) << c.mPrimitives;
        EXPECT_EQ(materials->GetReferenceMode(), E::eIndexToDirect);
        EXPECT_EQ(Ints(materials->GetIndexArray()), c.mIndices) << c.mPrimitives;
        // Holds for the last case too, where only blue is used: the node receives the bound
        // materials in binding order, whether or not a polygon uses them, and the mesh indices
        // rely on that order.
        EXPECT_STREQ(Top(0)->GetMaterial(0)->GetName(), "red");
    }
}

TEST_F(ColladaGeometryTest, AMaterialWithoutEffectLeavesThePolygonsWithout)
{
    // The material instances no effect: the binding names none, and the polygons keep none.
    Read(GeometryScene(std::string("<mesh>") + kSquare +
                           "<triangles count=\"1\" material=\"R\"><input semantic=\"VERTEX\" source=\"#v\" "
                           "offset=\"0\"/><p>0 1 2</p></triangles></mesh>",
                       "<bind_material><technique_common><instance_material symbol=\"R\" target=\"#red\"/>"
                       "</technique_common></bind_material>",
                       "<library_materials><material id=\"red\"/></library_materials>"));
    KZelMesh* mesh = Top(0)->GetMesh();
    ASSERT_NE(mesh, nullptr);
    // The reader used here is the ordinary one, which makes no material without an effect. The
    // symbol R then leads to nothing, so the layer gets no material element at all instead of one
    // filled with -1.
    EXPECT_EQ(mesh->GetLayer(0)->GetMaterials(), nullptr);
    EXPECT_EQ(Top(0)->GetMaterialCount(), 0);
    EXPECT_TRUE(HasDetail("ERROR: No <instance_effect> element found for the <material> element with ID \"red\""));
}

TEST_F(ColladaGeometryTest, LinesJoinSegmentsThatMeet)
{
    // Seven points in a row along x, numbered 0 to 6, so that an index of 7 or more lies past the
    // end.
    const std::string points = "<source id=\"pos\"><float_array id=\"pa\" count=\"21\">0 0 0 1 0 0 2 0 0 3 0 0 4 0 0 "
                               "5 0 0 6 0 0</float_array><technique_common><accessor source=\"#pa\" count=\"7\" "
                               "stride=\"3\"/></technique_common></source><vertices id=\"v\">"
                               "<input semantic=\"POSITION\" source=\"#pos\"/></vertices>";
    // mPoints is the line's whole index list and mEnds holds, for each separate run, the position
    // in that list of its last point. These are positions and not point numbers.
    struct Case
    {
        std::string mPrimitive;
        std::vector<int> mPoints;
        std::vector<int> mEnds;
    };
    // In the first case 0-1 and 1-2 share point 1 and join, and 5-6 starts a new run, so the runs
    // end at positions 2 and 4. Strips stay separate. In the last case the point is the second
    // number of each pair, giving 3-4 and 4-9; point 9 does not exist, so the second segment is
    // dropped. The colour index 9 does not cost the first segment its place.
    const Case cases[] = {
        {"<lines count=\"3\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 1 2 5 6</p></lines>",
         {0, 1, 2, 5, 6}, {2, 4}},
        {"<linestrips count=\"2\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p><p>4 3</p>"
         "</linestrips>",
         {0, 1, 2, 4, 3}, {2, 4}},
        {"<lines count=\"2\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"1\"/>"
         "<input semantic=\"COLOR\" source=\"#v\" offset=\"0\"/><p>9 3 9 4 9 4 9 9</p></lines>",
         {3, 4}, {1}},
    };
    for (const Case& c : cases) {
        if (mScene)
            mScene->Destroy();
        mScene = nullptr;
        Read(GeometryScene("<mesh>" + points + c.mPrimitive + "</mesh>"));
        KZelLine* line = Top(0)->GetLine();
        ASSERT_NE(line, nullptr) << c.mPrimitive;
        // Both lists are collected in full before comparing, so that a surplus point or run fails
        // the test just as a wrong one does.
        std::vector<int> indices, ends;
        for (int i = 0; i < line->GetIndexArraySize(); ++i)
            indices.push_back(line->GetPointIndexAt(i));
        for (int i = 0; i < line->GetEndPointCount(); ++i)
            ends.push_back(line->GetEndPointAt(i));
        EXPECT_EQ(indices, c.mPoints) << c.mPrimitive;
        EXPECT_EQ(ends, c.mEnds) << c.mPrimitive;
        EXPECT_EQ(zeltest::BrokenGeometry(*mScene), "");
    }
}

// The faces of a unit cube (point x + 2y + 4z), each listed counter-clockwise seen from outside,
// with its outward normal.
struct CubeFace
{
    // The point number packs the coordinates as bits, so 3 is (1, 1, 0). For the first face, going
    // from 0 to 2 and then 3 gives edges (0, 1, 0) and (1, 1, 0), whose cross product is (0, 0,
    // -1), the outward normal listed with it. A changed order must keep this agreement, since the
    // winding test depends on it.
    int mPoints[4];
    double mNormal[3];
};
// A face's place in this table is also the index of its normal in the source that CubeRuns writes.
// The strip test uses that to get from a normal index back to the face.
const CubeFace kCubeFaces[6] = {
    {{0, 2, 3, 1}, {0, 0, -1}}, {{4, 5, 7, 6}, {0, 0, 1}},  {{0, 1, 5, 4}, {0, -1, 0}},
    {{2, 6, 7, 3}, {0, 1, 0}},  {{0, 4, 6, 2}, {-1, 0, 0}}, {{1, 3, 7, 5}, {1, 0, 0}},
};

// The cube as one primitive of six runs (strips or fans), each corner "point normal uv": the
// normal of its face and the uv of its place on the face. A strip visits a face's corners in
// the order 0 1 3 2, a fan in the order 0 1 2 3. The first strip is led by its first corner
// twice more: the join of two strips, whose triangles repeat a point and are no faces.
std::string CubeRuns(const char* tag)
{
    // The tag is turned into a std::string so that its text is compared; comparing two char
    // pointers would only compare addresses.
    const bool strip = std::string(tag) == "tristrips";
    const int order[4] = {0, 1, strip ? 3 : 2, strip ? 2 : 3};
    std::string points, runs;
    // Takes the three bits of the point number apart as x, y and z, so point 6 is written as "0 1
    // 1".
    for (int i = 0; i < 8; ++i)
        points += std::to_string(i & 1) + " " + std::to_string((i >> 1) & 1) + " " + std::to_string(i >> 2) + " ";
    // The casts make std::to_string print "-1" and not "-1.000000". They lose nothing, because the
    // normals hold only whole numbers.
    std::string normals;
    for (const CubeFace& face : kCubeFaces)
        for (double value : face.mNormal)
            normals += std::to_string(static_cast<int>(value)) + " ";
    for (int f = 0; f < 6; ++f) {
        runs += "<p>";
        // Face 0 as a strip becomes the points 0 0 0 2 1 3, which make the triangles (0 0 0), (0 0
        // 2), (0 2 1) and (2 1 3). The first two repeat a point and must vanish. Two extra corners
        // are an even number, so the real triangles keep the turn they have in a strip without the
        // lead.
        if (f == 0 && strip)
            runs += std::to_string(kCubeFaces[0].mPoints[0]) + " 0 0 " + std::to_string(kCubeFaces[0].mPoints[0]) +
                    " 0 0 ";
        // The number q is used twice: it picks the point from the face and is also written as the
        // UV index. That makes the UV index of any corner equal to its place on the face.
        for (int q : order)
            runs += std::to_string(kCubeFaces[f].mPoints[q]) + " " + std::to_string(f) + " " + std::to_string(q) + " ";
        runs += "</p>";
    }
    // The four UVs lie in the same order as a face's four corners. Each corner takes three numbers
    // at offsets 0, 1 and 2, matching the order in which the runs were written.
    return "<mesh>" + zeltest::ColladaFloatSource("pos", points, 8, 3) +
           zeltest::ColladaFloatSource("nrm", normals, 6, 3) + zeltest::ColladaFloatSource("st", "0 0 1 0 1 1 0 1", 4, 2) +
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices><" + tag +
           " count=\"6\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
           "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/>"
           "<input semantic=\"TEXCOORD\" source=\"#st\" offset=\"2\"/>" +
           runs + "</" + tag + "></mesh>";
}

TEST_F(ColladaGeometryTest, StripsAndFansAreReadAsTrianglesWithTheirCorners)
{
    for (const char* tag : {"tristrips", "trifans"}) {
        SCOPED_TRACE(tag);
        if (mScene)
            mScene->Destroy();
        mScene = nullptr;
        Read(GeometryScene(CubeRuns(tag)));
        KZelMesh* mesh = Top(0)->GetMesh();
        ASSERT_NE(mesh, nullptr);
        // Six faces of two triangles each. Keeping the two triangles that repeat a point would
        // give 14 for the strips.
        ASSERT_EQ(mesh->GetPolygonCount(), 12);
        const KZelLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
        const KZelLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs();
        ASSERT_NE(normals, nullptr);
        ASSERT_NE(uvs, nullptr);
        for (int t = 0; t < 12; ++t) {
            // This is where the polygon's corners begin in the lists that have one entry for each
            // corner, such as the normal indices. It is not a control point.
            ASSERT_EQ(mesh->GetPolygonSize(t), 3);
            // Every corner carries its face's normal and the uv of its place on the face.
            const int first = mesh->GetPolygonVertexIndex(t);
            // The face is found from the normal of the first corner, so the test does not depend
            // on the order in which the reader produces the triangles.
            const int face = normals->GetIndexArray().GetAt(first);
            // The value is used to index kCubeFaces just below, so a number outside the table has
            // to end the test here.
            ASSERT_TRUE(face >= 0 && face < 6);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(normals->GetIndexArray().GetAt(first + c), face) << t;
                const int* points = kCubeFaces[face].mPoints;
                // If the point is not on the face, std::find returns the end and the place becomes
                // 4. The UV source has only the indices 0 to 3, so the comparison then fails as it
                // should.
                const int place = static_cast<int>(std::find(points, points + 4, mesh->GetPolygonVertex(t, c)) - points);
                EXPECT_EQ(uvs->GetIndexArray().GetAt(first + c), place) << t;
            }
            // The winding turns the triangle's front the way of its face.
            const KZelVector4 a = mesh->GetControlPointAt(mesh->GetPolygonVertex(t, 0));
            const KZelVector4 b = mesh->GetControlPointAt(mesh->GetPolygonVertex(t, 1));
            const KZelVector4 c = mesh->GetControlPointAt(mesh->GetPolygonVertex(t, 2));
            // In a strip every second triangle is listed with the opposite turn, so the reader has
            // to swap two of its corners. Without that, the cross product would point into the
            // cube and the product with the outward normal would be negative.
            const KZelVector4 front = (b - a).CrossProduct(c - a);
            const double* outward = kCubeFaces[face].mNormal;
            EXPECT_GT(front[0] * outward[0] + front[1] * outward[1] + front[2] * outward[2], 0.0) << t;
        }
        EXPECT_EQ(zeltest::BrokenGeometry(*mScene), "");
    }
}

TEST_F(ColladaGeometryTest, AMeshOfLinesAndTrianglesKeepsItsTriangles)
{
    // The lines element comes first, so the outcome shows that the triangles are kept because of
    // their kind and not because of their place in the mesh.
    Read(GeometryScene(std::string("<mesh>") + kSquare +
                       "<lines count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 2</p></lines>" +
                       Triangles(kVertex, "0 1 2 0 2 3", 2) + "</mesh>"));
    KZelMesh* mesh = Top(0)->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(Corners(mesh), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_TRUE(HasDetail("Warning: The <lines> and <linestrips> of mesh \"g\" are not read: the mesh keeps its "
                          "polygons."));
    EXPECT_EQ(zeltest::BrokenGeometry(*mScene), "");
}

TEST_F(ColladaGeometryTest, ArraysLongerThanTenMegabytesAreReadWhole)
{
    // The file reaches the parser in blocks: each array's text spans thousands of them, and
    // the parser's own text handling stops at 10 MB when it reads that way.
    constexpr int kPoints = 450000;
    std::string positions, corners;
    positions.reserve(size_t(kPoints) * 30);
    // The fractions .125, .5 and .75 have exact binary forms, which is why the last point can be
    // compared with == below. A typical line has about 26 characters, and the 30 reserved for each
    // leaves room.
    for (int i = 0; i < kPoints; ++i)
        positions += std::to_string(i) + ".125 " + std::to_string(i % 7) + ".5 -" + std::to_string(i) + ".75\n";
    for (int i = 0; i + 2 < kPoints; i += 3)
        corners += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + " ";
    // Guards the purpose of the test: with a shorter text the rest would pass without ever
    // reaching the 10 MB limit.
    ASSERT_GT(positions.size(), size_t(11000000));
    const std::string count = std::to_string(3 * kPoints);
    Read(GeometryScene("<mesh><source id=\"pos\"><float_array id=\"pa\" count=\"" + count + "\">" + positions +
                       "</float_array><technique_common><accessor source=\"#pa\" count=\"" +
                       std::to_string(kPoints) + "\" stride=\"3\"/></technique_common></source>"
                       "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>" +
                       Triangles(kVertex, corners, kPoints / 3) + "</mesh>"));
    // Checked before Top(0) is used, so that a document cut short fails here with a clear message.
    ASSERT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
    KZelMesh* mesh = Top(0)->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetControlPointsCount(), kPoints);
    // The last point is 449999.125, 4.5, -449999.75. A number lost or split anywhere in the array
    // would shift those after it, so the last point stands for the whole text.
    EXPECT_TRUE(mesh->GetControlPointAt(kPoints - 1) == KZelVector4(kPoints - 1 + 0.125, (kPoints - 1) % 7 + 0.5,
                                                                     -(kPoints - 1) - 0.75, 1));
    ASSERT_EQ(mesh->GetPolygonCount(), kPoints / 3);
    // The corners count up from 0, so the third corner of the last triangle must be 449999. This
    // covers the index text in the same way as the last point covers the positions.
    EXPECT_EQ(mesh->GetPolygonVertex(kPoints / 3 - 1, 2), kPoints / 3 * 3 - 1);
}

TEST_F(ColladaGeometryTest, ArraysBrokenByCommentsAndSectionsReadEveryNumber)
{
    // 90,000 coordinates, each followed by a comment, some of them inside a section.
    constexpr int kPoints = 30000;
    // Three coordinates in a row belong to one point. For point 7 the numbers 21, 22 and 23 give
    // "7.25", "7.5" and "7.25", so a slip by one coordinate changes the middle value.
    const auto coordinate = [](int i) { return std::to_string(i / 3) + (i % 3 == 1 ? ".5" : ".25"); };
    for (const bool sections : {false, true}) {
        std::string positions, corners;
        for (int i = 0; i < 3 * kPoints; ++i) {
            // In the second pass every fifth coordinate sits in a CDATA section, which the parser
            // may deliver as a separate kind of node from ordinary text. The reader has to take
            // both kinds, in document order.
            const bool inSection = sections && i % 5 == 0;
            positions += (inSection ? "<![CDATA[" + coordinate(i) + "]]>" : coordinate(i)) + " <!--c-->";
        }
        // Here the comment touches the number and the blank follows it, while in the positions the
        // blank comes before the comment. The two arrays together try both places for the
        // separator.
        for (int i = 0; i < kPoints; ++i)
            corners += std::to_string(i) + "<!--c--> ";
        Read(GeometryScene("<mesh><source id=\"pos\"><float_array id=\"pa\" count=\"" + std::to_string(3 * kPoints) +
                           "\">" + positions + "</float_array><technique_common><accessor source=\"#pa\" count=\"" +
                           std::to_string(kPoints) + "\" stride=\"3\"/></technique_common></source>"
                           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>" +
                           Triangles(kVertex, corners, kPoints / 3) + "</mesh>"));
        ASSERT_EQ(mScene->GetRootNode()->GetChildCount(), 1) << sections;
        KZelMesh* mesh = Top(0)->GetMesh();
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetControlPointsCount(), kPoints) << sections;
        // Unlike the test with the very long array, this one checks every point, because a number
        // lost at one comment and another gained later could leave the end looking right.
        for (int i = 0; i < kPoints; ++i)
            ASSERT_TRUE(mesh->GetControlPointAt(i) == KZelVector4(i + 0.25, i + 0.5, i + 0.25, 1)) << i << " " << sections;
        const std::vector<int> read = Corners(mesh);
        ASSERT_EQ(read.size(), size_t(kPoints));
        EXPECT_EQ(read.back(), kPoints - 1);
        mScene->Destroy();
        // A new empty scene is put in place at once, so the next pass, and the fixture after the
        // last one, find a live scene in mScene.
        mScene = KZelScene::Create(mManager, "");
    }
}

TEST_F(ColladaGeometryTest, AGeometryInItsOwnUnitIsScaledAndSharedByItsInstances)
{
    // The document's unit is one metre and the geometry's own is a hundredth of that, so its
    // points must be multiplied by 0.01. Two nodes instance it, which brings out any scaling done
    // for each instance.
    Read(ColladaDocument(
        std::string("<asset><unit meter=\"1\"/></asset><library_geometries><geometry id=\"g\"><asset>"
                    "<unit meter=\"0.01\"/></asset><mesh>") +
        kSquare +
        "<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><vcount>4</vcount>"
        "<p>0 1 2 3</p></polylist></mesh></geometry></library_geometries><library_visual_scenes>"
        "<visual_scene id=\"s\"><node id=\"a\"><instance_geometry url=\"#g\"/></node>"
        "<node id=\"b\"><instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>"
        "<scene><instance_visual_scene url=\"#s\"/></scene>"));
    KZelMesh* mesh = Top(0)->GetMesh();
    ASSERT_NE(mesh, nullptr);
    // Both nodes must hold the same mesh object, and the count on the next line shows that no
    // second copy was left in the scene.
    EXPECT_EQ(Top(1)->GetMesh(), mesh);
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelMesh::ClassId), 1);
    // Point 2 is (1, 1, 0) in the file and becomes (0.01, 0.01, 0). Scaling once for each of the
    // two instances would give 0.0001.
    EXPECT_NEAR(mesh->GetControlPointAt(2)[0], 0.01, 1e-12);
    EXPECT_NEAR(mesh->GetControlPointAt(2)[1], 0.01, 1e-12);
    EXPECT_EQ(Corners(mesh), (std::vector<int>{0, 1, 2, 3}));
}

// ---- Bad input ---------------------------------------------------------------------------------------

struct BadCase
{
    // Used only in failure messages, to tell which case went wrong, since several cases expect the
    // same notice.
    const char* mName;
    // Goes into the mesh element right after the square, so it can refer to the vertices "v" and
    // has the points 0 to 3 to work with.
    std::string mMesh;
    const char* mDetail; ///< a detail expected
    int mPolygons;       ///< polygons read, -1 for no geometry
};


TEST_F(ColladaGeometryTest, BadGeometriesGiveNoticesAndHoldTogether)
{
    // The numbers alternate 1 and 0 and are read in pairs as point 1 and normal 0, both valid. The
    // 1,000,001 numbers make 500,000 whole corners and one left over; 166,666 triangles use
    // 499,998 of the corners, so the text ends inside the last triangle.
    std::string odd;
    for (int i = 0; i < 1000001; ++i)
        odd += i % 2 ? "0 " : "1 ";
    // A single normal, so 0 is the only valid normal index. A case can go past the source by using
    // 1.
    const std::string normals = "<source id=\"nrm\"><float_array id=\"na\" count=\"3\">0 0 1</float_array>"
                                "<technique_common><accessor source=\"#na\" count=\"1\" stride=\"3\"/>"
                                "</technique_common></source>";
    // Damage to single polygons costs only those polygons: point -1 or 4, or normal 1, drops one
    // triangle of two. An input that cannot be resolved, such as a huge set or offset, a missing
    // VERTEX or an unknown source, costs the whole geometry. An accessor larger than its array
    // gives 0 values, so the mesh remains but its triangle, which needs a normal, does not. In the
    // last case reading stops at "x", leaving two corners of a second triangle.
    const BadCase cases[] = {
        {"negative index", Triangles(kVertex, "0 1 2 0 -1 3", 2),
         "Warning: 1 polygons of a <triangles> element of mesh \"g\" index past its points or the values of its "
         "sources: they are not read.",
         1},
        {"index past the points", Triangles(kVertex, "0 1 4 0 2 3", 2),
         "Warning: 1 polygons of a <triangles> element of mesh \"g\" index past its points or the values of its "
         "sources: they are not read.",
         1},
        {"index past a source",
         normals + Triangles(std::string(kVertex) + "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/>",
                             "0 0 1 0 2 1 0 0 2 0 3 0", 2),
         "Warning: 1 polygons of a <triangles> element of mesh \"g\" index past its points or the values of its "
         "sources: they are not read.",
         1},
        {"huge set",
         normals + Triangles(std::string(kVertex) + "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\" "
                                                    "set=\"2147483647\"/>",
                             "0 0 1 0 2 0"),
         "ERROR: The input set 2147483647 of mesh g is outside 0 to 63.", -1},
        {"huge offset", Triangles("<input semantic=\"VERTEX\" source=\"#v\" offset=\"2147483647\"/>", "0 1 2"),
         "ERROR: The input offset 2147483647 of mesh g is outside 0 to 255.", -1},
        {"no VERTEX", Triangles("<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"0\"/>", "0 0 0") + normals,
         "ERROR: No vertices defined in mesh g", -1},
        {"source outside the mesh",
         Triangles(std::string(kVertex) + "<input semantic=\"NORMAL\" source=\"#outside\" offset=\"1\"/>",
                   "0 0 1 0 2 0"),
         "ERROR: source \"outside\" not found as <source> for <input>", -1},
        {"vcount past p",
         "<polylist count=\"2\">" + std::string(kVertex) + "<vcount>3 3</vcount><p>0 1 2 0 2</p></polylist>",
         "Warning: The <vcount> and the <p> of a <polylist> element of mesh \"g\" do not agree: only whole polygons "
         "are read.",
         1},
        {"p past vcount",
         "<polylist count=\"1\">" + std::string(kVertex) + "<vcount>3</vcount><p>0 1 2 0 2 3</p></polylist>",
         "Warning: The <vcount> and the <p> of a <polylist> element of mesh \"g\" do not agree: only whole polygons "
         "are read.",
         1},
        {"negative vcount",
         "<polylist count=\"1\">" + std::string(kVertex) + "<vcount>-4 3</vcount><p>0 1 2</p></polylist>",
         "Warning: The <vcount> and the <p> of a <polylist> element of mesh \"g\" do not agree: only whole polygons "
         "are read.",
         1},
        {"count times stride overflowing",
         "<source id=\"nrm\"><float_array id=\"na\" count=\"3\">0 0 1</float_array><technique_common>"
         "<accessor source=\"#na\" count=\"2147483647\" stride=\"2147483647\"/></technique_common></source>" +
             Triangles(std::string(kVertex) + "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/>",
                       "0 0 1 0 2 0"),
         "Warning: The accessor of the source \"nrm\" counts more items than its array holds: 0 are read.", 0},
        {"odd p of a million", Triangles(std::string(kVertex) + "<input semantic=\"NORMAL\" source=\"#nrm\" "
                                                                 "offset=\"1\"/>",
                                         odd, 166667) +
                                   normals,
         "Warning: The <p> of a <triangles> element of mesh \"g\" ends inside a polygon: the incomplete polygon is not "
         "read.",
         166666},
        {"not a number", Triangles(kVertex, "0 1 2 0 2 x"),
         "Warning: The <p> of a <triangles> element of mesh \"g\" ends inside a polygon: the incomplete polygon is not "
         "read.",
         1},
    };
    for (const BadCase& c : cases) {
        KZelUserNotification* notification = mManager->GetUserNotification();
        // The notices gathered so far are dropped before each case. Several cases in a row expect
        // the same text, so an old notice could otherwise satisfy a case that gave none.
        notification->ClearAccumulator();
        notification->InitAccumulator();
        if (mScene)
            mScene->Destroy();
        mScene = nullptr;
        Read(GeometryScene(std::string("<mesh>") + kSquare + c.mMesh + "</mesh>"));
        EXPECT_TRUE(HasDetail(c.mDetail)) << c.mName;
        KZelMesh* mesh = Top(0)->GetMesh();
        // No geometry means more than an empty node: the scene must not hold a half-made mesh that
        // nothing refers to either.
        if (c.mPolygons == -1) {
            EXPECT_EQ(mesh, nullptr) << c.mName;
            EXPECT_EQ(mScene->GetSrcObjectCount(KZelMesh::ClassId), 0) << c.mName;
        } else if (c.mPolygons >= 0) {
            ASSERT_NE(mesh, nullptr) << c.mName;
            EXPECT_EQ(mesh->GetPolygonCount(), c.mPolygons) << c.mName;
        }
        // Asked for every case, including those that lost polygons or the whole mesh, because what
        // remains must still have indices and layers that agree with each other.
        EXPECT_EQ(zeltest::BrokenGeometry(*mScene), "") << c.mName;
    }
}

// ---- Writing -----------------------------------------------------------------------------------------

// A mesh of the points (x, y, 0) and the polygons given by their corners.
KZelMesh* MakeMesh(KZelScene* scene, const std::vector<std::pair<double, double>>& points,
                   const std::vector<std::vector<int>>& polygons)
{
    // The mesh gets an empty name. The tests that look for names in the written text therefore see
    // those made from the node.
    KZelMesh* mesh = KZelMesh::Create(scene, "");
    mesh->InitControlPoints(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        mesh->SetControlPointAt(KZelVector4(points[i].first, points[i].second, 0.0), static_cast<int>(i));
    for (const std::vector<int>& polygon : polygons) {
        // Corners can be added only between BeginPolygon and EndPolygon, and each AddPolygon call
        // adds one corner, not a polygon.
        mesh->BeginPolygon();
        for (int corner : polygon)
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
    }
    return mesh;
}

// The corners run counter-clockwise from the origin, and the points are those of kSquare.
KZelMesh* Quad(KZelScene* scene) { return MakeMesh(scene, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2, 3}}); }

// Compared character for character, so the indentation, the line breaks and the blanks count: one
// after each number of the vcount, one before each number of the index text. It starts without
// indentation because ElementText cuts from the opening bracket. The ids and the name are built
// from the node's name, "Quad".
const char kQuadGeometry[] = R"(<geometry id="Quad-lib" name="QuadMesh">
      <mesh>
        <source id="Quad-POSITION">
          <float_array id="Quad-POSITION-array" count="12">
0 0 0
1 0 0
1 1 0
0 1 0
</float_array>
          <technique_common>
            <accessor source="#Quad-POSITION-array" count="4" stride="3">
              <param name="X" type="float"/>
              <param name="Y" type="float"/>
              <param name="Z" type="float"/>
            </accessor>
          </technique_common>
        </source>
        <vertices id="Quad-VERTEX">
          <input semantic="POSITION" source="#Quad-POSITION"/>
        </vertices>
        <polylist count="1">
          <input semantic="VERTEX" offset="0" source="#Quad-VERTEX"/>
          <vcount>4 </vcount>
          <p> 0 1 2 3</p>
        </polylist>
      </mesh>
    </geometry>)";

TEST_F(ColladaGeometryTest, AQuadWithoutLayersIsWrittenExactly)
{
    KZelNode* node = AddNode(mScene->GetRootNode(), "Quad", Quad(mScene));
    (void)node;
    ASSERT_TRUE(Write());
    const std::string text = Written();
    // This is the one test that fixes the whole layout of a geometry. The other writing tests look
    // for parts of the text, so a deliberate change of layout has to be made in the expected text
    // above as well.
    EXPECT_EQ(ElementText(text, "geometry"), kQuadGeometry);
    EXPECT_NE(text.find("<instance_geometry url=\"#Quad-lib\"/>"), std::string::npos);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

// Creates the element and fills its arrays but does not put it in a layer; the caller does that
// with the setter for its kind. The indices stay empty for direct elements, where the values are
// used in order.
template <typename Element, typename Value>
Element* AddElement(KZelMesh* mesh, int layer, E::EMappingMode mapping, E::EReferenceMode reference,
                    const std::vector<Value>& values, const std::vector<int>& indices)
{
    // Adds layers until the wanted one exists, since layers are numbered from 0 without gaps.
    // Asking for layer 1 of a mesh without layers creates two.
    while (mesh->GetLayerCount() <= layer)
        mesh->CreateLayer();
    Element* element = Element::Create(mesh, "");
    element->SetMappingMode(mapping);
    element->SetReferenceMode(reference);
    for (const Value& value : values)
        element->GetDirectArray().Add(value);
    for (int index : indices)
        element->GetIndexArray().Add(index);
    return element;
}

void AddNormals(KZelMesh* mesh, int layer, E::EMappingMode mapping, E::EReferenceMode reference,
                const std::vector<KZelVector4>& values, const std::vector<int>& indices = {})
{
    mesh->GetLayer(layer)->SetNormals(
        AddElement<KZelLayerElementNormal>(mesh, layer, mapping, reference, values, indices));
}

void AddUVs(KZelMesh* mesh, int layer, E::EMappingMode mapping, E::EReferenceMode reference,
            const std::vector<KZelVector2>& values, const std::vector<int>& indices = {})
{
    // The element is made first because AddElement also creates the layer that is asked for on the
    // next line.
    KZelLayerElementUV* uvs = AddElement<KZelLayerElementUV>(mesh, layer, mapping, reference, values, indices);
    mesh->GetLayer(layer)->SetUVs(uvs);
}

void AddColors(KZelMesh* mesh, int layer, E::EMappingMode mapping, E::EReferenceMode reference,
               const std::vector<KZelColor>& values, const std::vector<int>& indices = {})
{
    mesh->GetLayer(layer)->SetVertexColors(
        AddElement<KZelLayerElementVertexColor>(mesh, layer, mapping, reference, values, indices));
}

KZelMesh* Triangle(KZelScene* scene) { return MakeMesh(scene, {{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2}}); }

struct LayerCase
{
    const char* mName;
    // A plain function pointer is enough because the lambdas in the table capture nothing; one
    // that captured a variable would not convert to it.
    void (*mPrepare)(KZelMesh* mesh);
    std::vector<std::string> mParts; ///< texts the document holds
    // Null only means that no notice is looked for. It does not check that none was given.
    const char* mWarning;            ///< a detail expected, or null
};

TEST_F(ColladaGeometryTest, LayersGiveTheirSourcesAndInputs)
{
    // Values for each control point go into the vertices element, and the index text holds points
    // alone. Other mappings get an input of their own with the next offset, so every corner gains
    // one number.
    const LayerCase cases[] = {
        {"normals by control point",
         [](KZelMesh* mesh) {
             AddNormals(mesh, 0, E::eByVertice, E::eDirect, {KZelVector4(0, 0, 1), KZelVector4(0, 0, 1),
                                                             KZelVector4(0, 0, 1)});
         },
         {"<vertices id=\"Tri-VERTEX\">\n          <input semantic=\"POSITION\" source=\"#Tri-POSITION\"/>\n"
          "          <input semantic=\"NORMAL\" source=\"#Tri-Normal0\"/>\n        </vertices>",
          "<polylist count=\"1\">\n          <input semantic=\"VERTEX\" offset=\"0\" source=\"#Tri-VERTEX\"/>\n"
          "          <vcount>3 </vcount>\n          <p> 0 1 2</p>"},
         nullptr},
        {"normals by corner",
         [](KZelMesh* mesh) {
             // Direct values have no indices, so the writer numbers them by corner. The pairs (0
             // 0) (1 1) (2 2) make the index text "0 0 1 1 2 2".
             AddNormals(mesh, 0, E::eByPolygonVertex, E::eDirect,
                        {KZelVector4(0, 0, 1), KZelVector4(0, 1, 0), KZelVector4(1, 0, 0)});
         },
         {"<input semantic=\"NORMAL\" offset=\"1\" source=\"#Tri-Normal0\"/>", "<p> 0 0 1 1 2 2</p>",
          "<float_array id=\"Tri-Normal0-array\" count=\"9\">\n0 0 1\n0 1 0\n1 0 0\n</float_array>"},
         nullptr},
        {"two UV layers",
         [](KZelMesh* mesh) {
             // With two UV layers each corner has three numbers: the point, the index from {1, 0,
             // 1} and the index from {0, 0, 0}. This gives (0 1 0) (1 0 0) (2 1 0). The layer
             // number is written as the set, which the reader uses to find the layer again.
             AddUVs(mesh, 0, E::eByPolygonVertex, E::eIndexToDirect, {KZelVector2(0, 0), KZelVector2(1, 1)}, {1, 0, 1});
             AddUVs(mesh, 1, E::eByPolygonVertex, E::eIndexToDirect, {KZelVector2(0.5, 0.5)}, {0, 0, 0});
         },
         {"<input semantic=\"TEXCOORD\" offset=\"1\" set=\"0\" source=\"#Tri-UV0\"/>\n"
          "          <input semantic=\"TEXCOORD\" offset=\"2\" set=\"1\" source=\"#Tri-UV1\"/>",
          "<p> 0 1 0 1 0 0 2 1 0</p>"},
         nullptr},
        {"colours by polygon",
         [](KZelMesh* mesh) {
             // The only polygon has the index 1, and COLLADA indexes by corner, so the writer
             // repeats that 1 for all three corners: "0 1 1 1 2 1".
             AddColors(mesh, 0, E::eByPolygon, E::eIndexToDirect, {KZelColor(1, 0, 0, 1), KZelColor(0, 1, 0, 1)}, {1});
         },
         {"<input semantic=\"COLOR\" offset=\"1\" set=\"0\" source=\"#Tri-VERTEX_COLOR0\"/>", "<p> 0 1 1 1 2 1</p>"},
         nullptr},
        {"normals by edge",
         [](KZelMesh* mesh) { AddNormals(mesh, 0, E::eByEdge, E::eDirect, {KZelVector4(0, 0, 1)}); },
         {"<p> 0 0 1 0 2 0</p>"}, "Warning: layer element type not supported for normals: 4"},
    };
    for (const LayerCase& c : cases) {
        if (mScene)
            mScene->Destroy();
        mScene = KZelScene::Create(mManager, "");
        KZelMesh* mesh = Triangle(mScene);
        c.mPrepare(mesh);
        AddNode(mScene->GetRootNode(), "Tri", mesh);
        ASSERT_TRUE(Write()) << c.mName;
        const std::string text = Written();
        // The parts include line breaks and indentation, so they also show that the lines follow
        // each other directly. On failure the whole document is printed, because a missing part
        // says little by itself.
        for (const std::string& part : c.mParts)
            EXPECT_NE(text.find(part), std::string::npos) << c.mName << ": " << part << "\n" << text;
        if (c.mWarning) {
            EXPECT_TRUE(HasDetail(c.mWarning)) << c.mName;
        }
        EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "") << c.mName;
    }
}

TEST_F(ColladaGeometryTest, TriangulationDecidesBetweenTrianglesAndPolylists)
{
    KZelIOSettings* settings = KZelIOSettings::Create(mManager, "IOSRoot");
    // The export options are filled in before any of them is changed by its path further down.
    FillColladaExportOptions(*settings);
    for (bool triangulate : {false, true}) {
        if (mScene)
            mScene->Destroy();
        mScene = KZelScene::Create(mManager, "");
        // This mesh already consists of triangles alone, three of them, while the second has a
        // quad. Together they show whether the choice of element follows the option or the shape
        // of the polygons.
        AddNode(mScene->GetRootNode(), "Fan",
                MakeMesh(mScene, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}}));
        AddNode(mScene->GetRootNode(), "Quad", Quad(mScene));
        settings->SetBoolProp("Export|AdvOptGrp|Collada|Triangulate", triangulate);
        settings->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", false);
        ASSERT_TRUE(Write("out.dae", settings));
        const std::string text = Written();
        // With the option on, no vcount may be left anywhere, and the quad counts as two
        // triangles. With it off, even the mesh of nothing but triangles is written as a polylist
        // with the sizes "3 3 3".
        if (triangulate) {
            EXPECT_EQ(text.find("<vcount>"), std::string::npos);
            EXPECT_NE(text.find("<triangles count=\"3\">"), std::string::npos);
            EXPECT_NE(text.find("<triangles count=\"2\">"), std::string::npos); // the quad, split
        } else {
            EXPECT_NE(text.find("<vcount>3 3 3 </vcount>"), std::string::npos);
            EXPECT_NE(text.find("<vcount>4 </vcount>"), std::string::npos);
            EXPECT_EQ(text.find("<triangles"), std::string::npos);
        }
        EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "") << triangulate;
    }
    // The settings were created in the manager and not in a scene, so replacing the scenes does
    // not remove them.
    settings->Destroy();
}

TEST_F(ColladaGeometryTest, AMeshOfTrianglesIsWrittenAsItIs)
{
    KZelIOSettings* settings = KZelIOSettings::Create(mManager, "IOSRoot");
    FillColladaExportOptions(*settings);
    // The first triangle starts at point 3 and its corners are not in rising order. A writer that
    // sorted, turned or rebuilt the triangles would change the index text.
    KZelMesh* triangles = MakeMesh(mScene, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{3, 1, 2}, {0, 1, 3}});
    KZelNode* node = AddNode(mScene->GetRootNode(), "Pair", triangles);
    ASSERT_TRUE(Write("out.dae", settings));
    // The node keeps its own mesh, and the corners keep their order.
    EXPECT_EQ(node->GetMesh(), triangles);
    EXPECT_NE(Written().find("<triangles count=\"2\">"), std::string::npos);
    EXPECT_NE(Written().find("<p> 3 1 2 0 1 3</p>"), std::string::npos);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
    settings->Destroy();
}

TEST_F(ColladaGeometryTest, EachPrimitiveHoldsThePolygonsOfItsMaterial)
{
    KZelMesh* mesh = MakeMesh(mScene, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}, {0, 1, 3}});
    mesh->CreateLayer();
    mesh->InitMaterialIndices(E::eByPolygon);
    KZelLayerElementArrayTemplate<int>* indices = nullptr;
    // Hands back a pointer to the mesh's own index array, so the SetAt calls below change the mesh
    // itself.
    ASSERT_TRUE(mesh->GetMaterialIndices(&indices));
    // Polygons 0 and 2 take material 1, polygon 1 takes material 0 and polygon 3 takes none.
    // Mixing them shows that the polygons are gathered by material and not written as runs of
    // neighbours.
    const int materials[] = {1, 0, 1, -1};
    for (int i = 0; i < 4; ++i)
        indices->SetAt(i, materials[i]);
    KZelNode* node = AddNode(mScene->GetRootNode(), "Box", mesh);
    // The order of these two calls gives the indices their meaning: Wood becomes 0 and Steel
    // becomes 1.
    node->AddMaterial(KZelSurfaceMaterial::Create(mScene, "Wood"));
    node->AddMaterial(KZelSurfaceMaterial::Create(mScene, "Steel"));
    ASSERT_TRUE(Write());
    const std::string text = Written();
    EXPECT_NE(text.find("<instance_material symbol=\"Wood\" target=\"#Wood\"/>\n"
                        "              <instance_material symbol=\"Steel\" target=\"#Steel\"/>"),
              std::string::npos)
        << text;
    // Wood is index 0 and has only polygon 1, the points 0 2 3. Steel has polygons 0 and 2, which
    // keep their order inside the primitive, as the text "0 1 2 1 2 3" shows.
    EXPECT_NE(text.find("<polylist count=\"1\" material=\"Wood\">"), std::string::npos);
    EXPECT_NE(text.find("<p> 0 2 3</p>"), std::string::npos);
    EXPECT_NE(text.find("<polylist count=\"2\" material=\"Steel\">"), std::string::npos);
    EXPECT_NE(text.find("<p> 0 1 2 1 2 3</p>"), std::string::npos);
    // The polygon of no material has a primitive without one.
    EXPECT_NE(text.find("<polylist count=\"1\">"), std::string::npos);
    EXPECT_NE(text.find("<p> 0 1 3</p>"), std::string::npos);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

TEST_F(ColladaGeometryTest, APatchIsTriangulatedWithAWarning)
{
    KZelPatch* patch = KZelPatch::Create(mScene, "");
    // Two by two points with linear curves both ways make a flat square. The integer divisions in
    // the loop place point 3 at (1, 1, 0).
    patch->InitControlPoints(2, KZelPatch::eLinear, 2, KZelPatch::eLinear);
    patch->SetStep(1, 1);
    for (int i = 0; i < 4; ++i)
        patch->SetControlPointAt(KZelVector4(i % 2, i / 2, 0.0), i);
    AddNode(mScene->GetRootNode(), "Sheet", patch);
    ASSERT_TRUE(Write());
    EXPECT_TRUE(HasDetail("Warning: Nurbs and Patches not supported by COLLADA. Node Sheet will be triangulated."));
    // Reading the file again shows what the patch became without relying on the exact text.
    KZelScene* back = ReadBack();
    KZelMesh* mesh = back->GetRootNode()->GetChild(0)->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->IsTriangleMesh());
    // Only asks for some triangles, because their number depends on how finely the patch is
    // divided, which this test does not fix.
    EXPECT_GT(mesh->GetPolygonCount(), 0);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

// ---- Round trip --------------------------------------------------------------------------------------

// The value of a corner in the element, through its mapping and reference mode.
template <typename T>
T CornerValue(const KZelLayerElementTemplate<T>* element, int polygon, int corner, int point)
{
    // Stays 0 for the modes not listed, which is right for one value shared by the whole mesh. The
    // corner argument is the running number over all polygons, not the place within one: the
    // second corner of a triangle that follows a quad is 4 + 1 = 5.
    int key = 0;
    switch (element->GetMappingMode()) {
    case E::eByVertice:
        key = point;
        break;
    case E::eByPolygonVertex:
        key = corner;
        break;
    case E::eByPolygon:
        key = polygon;
        break;
    default:
        break;
    }
    // The key found above leads straight to a value only in direct mode. Otherwise it is a place
    // in the index array, which holds the real position: with the indices 0 1 2 3 1 3 2, corner 5
    // gives value 3.
    if (element->GetReferenceMode() != E::eDirect)
        key = element->GetIndexArray().GetAt(key);
    return element->GetDirectArray().GetAt(key);
}

// N says how many components are compared: 3 for normals, which leaves out the fourth, 2 for UVs
// and 4 for colours. Comparing values rather than arrays allows the two elements to use different
// mapping and reference modes.
template <typename T, int N>
void ExpectSameCorners(KZelMesh* original, KZelMesh* back, const KZelLayerElementTemplate<T>* before,
                       const KZelLayerElementTemplate<T>* after, const std::string& what)
{
    // A failed ASSERT leaves only this helper; the calling test goes on with its next check.
    ASSERT_NE(before, nullptr) << what;
    ASSERT_NE(after, nullptr) << what;
    // The loops run over the original's polygons and use the same numbers in the mesh read back,
    // so the callers compare the corners of both first.
    for (int p = 0; p < original->GetPolygonCount(); ++p) {
        for (int c = 0; c < original->GetPolygonSize(p); ++c) {
            const int k = original->GetPolygonVertexIndex(p) + c;
            const T expected = CornerValue(before, p, k, original->GetPolygonVertex(p, c));
            // The running corner number and the point are taken from the mesh read back itself,
            // not reused from the original, so each element is looked up with the numbers of its
            // own mesh.
            const T actual = CornerValue(after, p, back->GetPolygonVertexIndex(p) + c, back->GetPolygonVertex(p, c));
            for (int i = 0; i < N; ++i)
                EXPECT_NEAR(actual[i], expected[i], 1e-6) << what << " polygon " << p << " corner " << c;
        }
    }
}

void ExpectNear(const KZelXMatrix& actual, const KZelXMatrix& expected, double tolerance, const std::string& what)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.Get(row, column), expected.Get(row, column), tolerance)
                << what << " at " << row << "," << column;
}

// A quad and a triangle with normals, two UV layers and colours, all per corner.
KZelMesh* LayeredMesh(KZelScene* scene, double seed)
{
    // Four and three corners make seven, so each list given for the corners below needs exactly
    // seven entries. The seed goes into one point and into some of the layer values, so meshes
    // made with different seeds cannot be mistaken for each other.
    KZelMesh* mesh = MakeMesh(scene, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, seed}}, {{0, 1, 2, 3}, {1, 4, 2}});
    AddNormals(mesh, 0, E::eByPolygonVertex, E::eIndexToDirect,
               {KZelVector4(0, 0, 1), KZelVector4(0, seed, 0.8).Normalize()}, {0, 0, 1, 0, 1, 1, 0});
    AddUVs(mesh, 0, E::eByPolygonVertex, E::eIndexToDirect,
           {KZelVector2(0, 0), KZelVector2(1, 0), KZelVector2(1, 1), KZelVector2(0, seed)}, {0, 1, 2, 3, 1, 3, 2});
    AddUVs(mesh, 1, E::eByPolygonVertex, E::eIndexToDirect, {KZelVector2(0.25, 0.75), KZelVector2(seed, 0.125)},
           {1, 0, 1, 0, 0, 0, 1});
    // The alphas are all 1. The first reading test expects 1 whatever the source holds, so another
    // alpha here might not survive the round trip that compares all four components.
    AddColors(mesh, 0, E::eByPolygonVertex, E::eDirect,
              {KZelColor(1, 0, 0, 1), KZelColor(0, 1, 0, 1), KZelColor(0, 0, 1, 1), KZelColor(seed, seed, seed, 1),
               KZelColor(0.5, 0.25, 0.125, 1), KZelColor(1, 1, 1, 1), KZelColor(0, 0, 0, 1)});
    return mesh;
}

TEST_F(ColladaGeometryTest, MeshesAndTransformsComeBackInBothTransformForms)
{
    KZelIOSettings* settings = KZelIOSettings::Create(mManager, "IOSRoot");
    FillColladaExportOptions(*settings);
    // The quad has to stay a quad, otherwise the corners read back could not be matched one by one
    // with the original's.
    settings->SetBoolProp("Export|AdvOptGrp|Collada|Triangulate", false);
    for (bool singleMatrix : {false, true}) {
        if (mScene)
            mScene->Destroy();
        mScene = KZelScene::Create(mManager, "");
        // Three parents of uniform scaling, each with a child of uneven scaling: six rotation orders.
        std::map<std::string, KZelMesh*> meshes;
        std::map<std::string, KZelXMatrix> globals;
        KZelNode* parent = nullptr;
        // Even orders hang from the root and odd ones from the node made just before, giving the
        // pairs 0-1, 2-3 and 4-5. The seeds run from 0.1 to 0.6.
        for (int order = 0; order < 6; ++order) {
            const std::string name = "Order" + std::to_string(order);
            KZelMesh* mesh = LayeredMesh(mScene, 0.1 * (order + 1));
            KZelNode* node = AddNode(order % 2 ? parent : mScene->GetRootNode(), name.c_str(), mesh);
            node->SetRotationOrder(KZelNode::eSourcePivot, static_cast<ERotationOrder>(order));
            node->LclTranslation.Set(zelVectorTemplate3<double>(order, 1.5, -2.0));
            node->LclRotation.Set(zelVectorTemplate3<double>(10.0 * order + 5, -30.0, 45.0 - 7 * order));
            // The parents scale evenly by 1.5 and only the children unevenly. Uneven scaling above
            // a rotated child would shear it, and a shear cannot be expressed by one translation,
            // rotation and scaling.
            node->LclScaling.Set(order % 2 ? zelVectorTemplate3<double>(1.0, 2.0, 0.5) : zelVectorTemplate3<double>(1.5));
            node->SetRotationPivot(KZelNode::eSourcePivot, KZelVector4(0.5, 0.25, 0));
            node->SetRotationOffset(KZelNode::eSourcePivot, KZelVector4(0, 0.5, 0));
            node->SetScalingPivot(KZelNode::eSourcePivot, KZelVector4(0.25, 0, 1));
            node->SetPreRotation(KZelNode::eSourcePivot, KZelVector4(15, 0, -10));
            node->SetPostRotation(KZelNode::eSourcePivot, KZelVector4(0, 20, 5));
            node->SetRotationActive(true);
            meshes[name] = mesh;
            parent = node;
        }
        // Taken before the write, because afterwards the nodes may no longer have the transforms
        // they were given. The search goes through all levels since half of the nodes are children
        // of others.
        for (const auto& entry : meshes)
            globals[entry.first] = mScene->GetRootNode()->FindChild(entry.first.c_str(), true)->EvaluateGlobalTransform();
        // Kept apart from the scene, which the writer changes.
        std::map<std::string, KZelMesh*> copies;
        for (const auto& entry : meshes) {
            // Made in the manager and not in the scene. Each copy is destroyed at the end of its
            // comparison, as nothing else in the test does so.
            KZelMesh* copy = KZelMesh::Create(mManager, "");
            copy->Copy(*entry.second);
            copies[entry.first] = copy;
        }

        settings->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", singleMatrix);
        ASSERT_TRUE(Write("out.dae", settings));
        EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "") << singleMatrix;
        KZelScene* back = ReadBack();
        for (const auto& entry : copies) {
            // The same checks run for both forms of transform, so the label tells which form and
            // which rotation order failed.
            const std::string what = entry.first + (singleMatrix ? " (one matrix)" : " (stack)");
            KZelNode* node = back->GetRootNode()->FindChild(entry.first.c_str(), true);
            ASSERT_NE(node, nullptr) << what;
            // A geometric pivot becomes a child node that holds the geometry.
            KZelNode* holder = node->GetMesh() ? node : node->FindChild((entry.first + "-Pivot").c_str(), false);
            ASSERT_NE(holder, nullptr) << what;
            // Compares global transforms, which must agree however the local ones were split up in
            // the file. The tolerance is wider than the one for points because errors add up
            // through the parent and the rotations.
            ExpectNear(holder->EvaluateGlobalTransform(), globals[entry.first], 1e-5, what);
            KZelMesh* original = entry.second;
            KZelMesh* mesh = holder->GetMesh();
            ASSERT_NE(mesh, nullptr) << what;
            ASSERT_EQ(mesh->GetControlPointsCount(), original->GetControlPointsCount()) << what;
            for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR(mesh->GetControlPointAt(i)[axis], original->GetControlPointAt(i)[axis], 1e-6) << what;
            EXPECT_EQ(Corners(mesh), Corners(original)) << what;
            // Ends the test if a layer is missing, because both layers are used without further
            // checks below.
            ASSERT_EQ(mesh->GetLayerCount(), 2) << what;
            ExpectSameCorners<KZelVector4, 3>(original, mesh, original->GetLayer(0)->GetNormals(),
                                              mesh->GetLayer(0)->GetNormals(), what + " normals");
            for (int layer = 0; layer < 2; ++layer)
                ExpectSameCorners<KZelVector2, 2>(original, mesh, original->GetLayer(layer)->GetUVs(),
                                                  mesh->GetLayer(layer)->GetUVs(), what + " UVs");
            ExpectSameCorners<KZelColor, 4>(original, mesh, original->GetLayer(0)->GetVertexColors(),
                                            mesh->GetLayer(0)->GetVertexColors(), what + " colours");
            entry.second->Destroy();
        }
        EXPECT_EQ(zeltest::BrokenGeometry(*back), "");
    }
    settings->Destroy();
}

TEST_F(ColladaGeometryTest, NormalsPerPointComeBackPerPoint)
{
    // Normals of one per point go into the vertices element, beside the positions; each point
    // has its own, so that a lost or shifted one shows.
    KZelMesh* mesh = MakeMesh(mScene, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0.5}}, {{0, 1, 2, 3}, {1, 4, 2}});
    // Five values for five points. All have length 1, for example 0.6 and 0.8, so making them unit
    // length again would not change them beyond rounding.
    AddNormals(mesh, 0, E::eByVertice, E::eDirect,
               {KZelVector4(0, 0, 1), KZelVector4(0.6, 0, 0.8), KZelVector4(0, 0.6, 0.8), KZelVector4(-0.6, 0, 0.8),
                KZelVector4(0, -0.8, 0.6)});
    AddNode(mScene->GetRootNode(), "Lit", mesh);
    ASSERT_TRUE(Write());
    ASSERT_NE(Written().find("<input semantic=\"NORMAL\" source=\"#Lit-Normal0\"/>\n        </vertices>"),
              std::string::npos);

    KZelScene* back = ReadBack();
    KZelNode* node = back->GetRootNode()->FindChild("Lit", true);
    ASSERT_NE(node, nullptr);
    KZelMesh* read = node->GetMesh();
    ASSERT_NE(read, nullptr);
    // The comparison of normals further down goes through the polygons of both meshes, so it makes
    // sense only when their corners agree.
    ASSERT_EQ(Corners(read), Corners(mesh));
    const KZelLayerElementNormal* normals = read->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetMappingMode(), E::eByVertice);
    // Still one normal for each point. Spreading them over the corners would give seven, though
    // the values at the corners would look the same.
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 5);
    ExpectSameCorners<KZelVector4, 3>(mesh, read, mesh->GetLayer(0)->GetNormals(), normals, "normals");
    EXPECT_EQ(zeltest::BrokenGeometry(*back), "");
}

// ---- Morph-target copies ------------------------------------------------------------------------------

// Enters two copies of the "Base" mesh, raised, as pending target meshes under one name (the
// writer destroys them with the document), and fills a copy the test made before the write.
class TargetWriter : public KZelWriterCollada
{
public:
    using KZelWriterCollada::KZelWriterCollada;
    // The base class prepares the scene first and its result is passed on unchanged. The target
    // meshes are added after that, copied from the mesh as it then stands on the "Base" node.
    bool PreprocessScene(KZelScene& scene) override
    {
        const bool prepared = KZelWriterCollada::PreprocessScene(scene);
        KZelMesh* base = scene.GetRootNode()->FindChild("Base", false)->GetMesh();
        for (int i = 0; i < 2; ++i) {
            KZelMesh* target = KZelMesh::Create(mManager, "");
            CopyMeshForMorphTarget(target, base);
            // The first copy is raised to z = 1 and the second to z = 2, so the points in the
            // document reveal which of the two was written.
            for (int point = 0; point < target->GetControlPointsCount(); ++point)
                target->GetControlPoints()[point][2] = 1.0 + i;
            // Both meshes are entered below under "Smile-lib", but that id is claimed only in the
            // first pass; the second claims another one.
            ClaimId(i == 0 ? "Smile-lib" : "unused");
            // The entry stores the mesh pointer as an integer, so the cast has to be undone to the
            // same pointer type when it is read.
            mPendingTargetMeshes->Add("Smile-lib", reinterpret_cast<uint64_t>(target));
        }
        // The test has to set mCopy before it starts the write, since this step runs inside it.
        CopyMeshForMorphTarget(mCopy, base);
        return prepared;
    }
    /// Made before the write: what the write makes goes with it.
    KZelMesh* mCopy = nullptr;
};

TEST_F(ColladaGeometryTest, TargetMeshesAreCopiedAndWrittenOncePerName)
{
    KZelMesh* base = LayeredMesh(mScene, 0.5);
    base->InitNormals(0);
    AddNode(mScene->GetRootNode(), "Base", base);
    // The writer is driven by hand here because the test needs its own subclass. The clock and
    // mCopy are set first, then the file is created, and only then is the scene written.
    TargetWriter writer(*mManager, 8);
    writer.SetClock(&zeltest::FixedClock);
    KZelMesh* copy = KZelMesh::Create(mScene, "");
    writer.mCopy = copy;
    std::string path = Path("out.dae");
    // FileCreate is given a pointer to writable characters, which is why the path is kept in a
    // local string that is not const.
    ASSERT_TRUE(writer.FileCreate(&path[0]));
    ASSERT_TRUE(writer.Write(mScene));

    EXPECT_EQ(Corners(copy), Corners(base));
    EXPECT_EQ(copy->GetLayerCount(), base->GetLayerCount());
    EXPECT_EQ(copy->GetControlPointsCount(), base->GetControlPointsCount());
    // Point 4 of the base is (2, seed), and the seed is 0.5. This copy was not raised, so it
    // should match the base in every coordinate.
    EXPECT_NEAR(copy->GetControlPointAt(4)[1], 0.5, 1e-12);
    ASSERT_NE(copy->GetLayer(1)->GetUVs(), nullptr);
    // The second UV of layer 1 is (seed, 0.125). Finding it shows that the layers above the first
    // are copied with their values.
    EXPECT_TRUE(copy->GetLayer(1)->GetUVs()->GetDirectArray().GetAt(1) == KZelVector2(0.5, 0.125));

    const std::string text = Written();
    const size_t first = text.find("<geometry id=\"Smile-lib\" name=\"SmileMesh\">");
    ASSERT_NE(first, std::string::npos);
    // Two meshes were entered under the name, and a second search that starts just past the first
    // match must find nothing.
    EXPECT_EQ(text.find("<geometry id=\"Smile-lib\"", first + 1), std::string::npos);
    EXPECT_NE(text.find("<source id=\"Smile-POSITION\">"), std::string::npos);
    // Point 1 of the base is (1, 0, 0). Raised by the first pass it reads "1 0 1"; from the second
    // it would read "1 0 2".
    EXPECT_NE(text.find("\n1 0 1\n"), std::string::npos); // the first copy's raised points
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

} // namespace
