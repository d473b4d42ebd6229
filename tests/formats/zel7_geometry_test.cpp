// Meshes and their layer elements written by the version-7 writer and read back: the
// polygon index list, the point arrays, every element kind in its reference modes, the
// records' numbers and the directory that places them, and the checks on bad indices.

#include "zel7_reader_fixture.h"

#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelsurfacematerial.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zel7readertest;
typedef KZelLayerElement E;

// The helpers check a written scene from two sides. GeometryInts and GeometryHas open the bytes
// with ReadBack and look at single records, while ReadMesh and WriteAndRead import the file and
// return the mesh built from it. A test that uses both can tell a wrong record from a wrong
// reading of it.
class Zel7GeometryTest : public Zel7ReaderTest
{
protected:
    /// A triangle (0, 1, 2) and a quad (2, 1, 3, 4) over five points, on a node.
    KZelMesh* MakeMesh(const char* name = "Mesh")
    {
        KZelMesh* mesh = KZelMesh::Create(mScene, name);
        mesh->InitControlPoints(5);
        // Point i is (i, 2i, -i), so a coordinate names the point it belongs to: point 4 must come
        // back with y 8 and z -4.
        for (int i = 0; i < 5; ++i)
            mesh->SetControlPointAt(KZelVector4(i, i * 2.0, -i, 1.0), i);
        // The triangle's row is padded with -1 to the width of four, and the loop below skips
        // negative entries, so the pad never becomes a corner.
        const int polygons[][4] = {{0, 1, 2, -1}, {2, 1, 3, 4}};
        for (const auto& polygon : polygons) {
            mesh->BeginPolygon();
            for (int v : polygon) {
                if (v >= 0)
                    mesh->AddPolygon(v);
            }
            mesh->EndPolygon();
        }
        KZelNode* node = AddNode("MeshNode");
        node->SetNodeAttribute(mesh);
        return mesh;
    }

    /// The ints of a record inside the first "Geometry" object of the file.
    std::vector<int> GeometryInts(const std::string& bytes, const std::vector<std::string>& path)
    {
        ReadBack back(bytes);
        std::vector<int> values;
        std::vector<std::string> blocks = {"Objects", "Geometry"};
        // The last name of the path is the record to read and the ones before it are blocks to
        // enter, so the path must hold at least one name. {"LayerElementMaterial", "Materials"}
        // enters Objects, Geometry and LayerElementMaterial, then begins Materials.
        blocks.insert(blocks.end(), path.begin(), path.end() - 1);
        // A record that cannot be reached gives the single value -999, which no expected list
        // contains, so it cannot pass for an empty array or a right one.
        if (!back.Enter(blocks) || !back.Zel().FieldReadBegin(path.back().c_str()))
            return {-999};
        int count = 0;
        const int* array = back.Zel().FieldReadArrayI(count);
        // A null array gives an empty list whatever the count says.
        for (int i = 0; array && i < count; ++i)
            values.push_back(array[i]);
        return values;
    }

    // False also covers a file whose Objects or Geometry block cannot be entered, not just a
    // missing record.
    bool GeometryHas(const std::string& bytes, const char* record)
    {
        ReadBack back(bytes);
        return back.Enter({"Objects", "Geometry"}) && back.Zel().FieldReadBegin(record);
    }

    KZelMesh* ReadMesh(KZelScene* read, const char* name = "Mesh")
    {
        // Finds the mesh by name rather than by position, and gives null both for a null scene and
        // for a scene without a mesh of that name. Callers assert on the result before they use
        // it.
        for (int i = 0; read && i < read->GetSrcObjectCount(KZelMesh::ClassId); ++i) {
            auto* mesh = static_cast<KZelMesh*>(read->GetSrcObject(KZelMesh::ClassId, i));
            if (std::strcmp(mesh->GetName(), name) == 0)
                return mesh;
        }
        return nullptr;
    }

    KZelMesh* WriteAndRead(int mode, const char* file = "mesh.zel")
    {
        Write(mScene, mode, "ZEL201200", file);
        // This has to be an EXPECT: the ASSERT macros return without a value and so do not compile
        // in a function that returns a pointer. A failed write is recorded here and the import is
        // still tried.
        EXPECT_TRUE(mWritten);
        return ReadMesh(Import(Path(file)));
    }
};

TEST_F(Zel7GeometryTest, PolygonsAreWrittenWithTheirLastCornerComplementedAndReadBack)
{
    // The last corner v of a polygon is stored as ~v, which is -v - 1: the triangle's 2 becomes -3
    // and the quad's 4 becomes -5. The complement is used because plain negation could not mark
    // corner 0, whereas ~0 is -1.
    MakeMesh();
    for (int mode : {kAscii, kBinary}) {
        const std::string file = "poly" + std::to_string(mode) + ".zel";
        const std::string bytes = Write(mScene, mode, "ZEL201200", file.c_str());
        EXPECT_EQ(GeometryInts(bytes, {"PolygonVertexIndex"}), (std::vector<int>{0, 1, -3, 2, 1, 3, -5}));
        KZelMesh* read = ReadMesh(Import(Path(file.c_str())));
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetPolygonCount(), 2);
        EXPECT_EQ(read->GetPolygonSize(0), 3);
        EXPECT_EQ(read->GetPolygonSize(1), 4);
        // The corners of both polygons lie one after the other, 3 + 4 = 7 of them, with the
        // complemented ends turned back into plain indices.
        const int expected[] = {0, 1, 2, 2, 1, 3, 4};
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(read->GetPolygonVertices()[i], expected[i]);
        }
        ASSERT_EQ(read->GetControlPointsCount(), 5);
        EXPECT_EQ(read->GetControlPointAt(4)[1], 8.0);
        EXPECT_EQ(read->GetControlPointAt(4)[2], -4.0);
    }
}

TEST_F(Zel7GeometryTest, SubdivisionSettingsRoundTrip)
{
    KZelMesh* mesh = MakeMesh();
    // The enum settings are given by number because the checks below compare them by number. The
    // mesh is set up once and written in both forms, and the mode streamed into each check tells
    // which form lost a value.
    mesh->SetMeshSmoothness(static_cast<KZelMesh::EMeshSmoothness>(2));
    mesh->SetMeshPreviewDivisionLevels(3);
    mesh->SetMeshRenderDivisionLevels(4);
    mesh->SetDisplaySubdivisions(true);
    mesh->SetBoundaryRule(static_cast<KZelMesh::EBoundaryRule>(2));
    mesh->SetPreserveBorders(true);
    mesh->SetPreserveHardEdges(true);
    mesh->SetPropagateEdgeHardness(true);
    for (int mode : {kAscii, kBinary}) {
        const KZelMesh* read = WriteAndRead(mode, "subdivision.zel");
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetMeshSmoothness(), 2) << mode;
        EXPECT_EQ(read->GetMeshPreviewDivisionLevels(), 3) << mode;
        EXPECT_EQ(read->GetMeshRenderDivisionLevels(), 4) << mode;
        EXPECT_TRUE(read->GetDisplaySubdivisions()) << mode;
        EXPECT_EQ(read->GetBoundaryRule(), 2) << mode;
        EXPECT_TRUE(read->GetPreserveBorders()) << mode;
        EXPECT_TRUE(read->GetPreserveHardEdges()) << mode;
        EXPECT_TRUE(read->GetPropagateEdgeHardness()) << mode;
    }
}

TEST_F(Zel7GeometryTest, AMeshWithoutPointsWritesNoContent)
{
    // InitControlPoints is not called, so the mesh has no points. The test expects even the
    // version record to be left out, not merely an empty Vertices array.
    KZelMesh* mesh = KZelMesh::Create(mScene, "Empty");
    AddNode("EmptyNode")->SetNodeAttribute(mesh);
    const std::string bytes = Write(mScene, kAscii);
    EXPECT_FALSE(GeometryHas(bytes, "GeometryVersion"));
    EXPECT_FALSE(GeometryHas(bytes, "Vertices"));
}

TEST_F(Zel7GeometryTest, APivotMovesTheWrittenPointsButNotTheMesh)
{
    KZelMesh* mesh = MakeMesh();
    KZelXMatrix pivot;
    // The pivot shifts x by 10 at the write only. Point 1 has x = 1, so the file must hold 11
    // while the mesh in memory still says 1.
    pivot.SetT(KZelVector4(10.0, 0.0, 0.0));
    mesh->SetPivot(pivot);
    const std::string bytes = Write(mScene, kBinary);
    ReadBack back(bytes);
    ASSERT_TRUE(back.Enter({"Objects", "Geometry"}));
    ASSERT_TRUE(back.Zel().FieldReadBegin("Vertices"));
    int count = 0;
    const double* values = back.Zel().FieldReadArrayD(count);
    // Five points of three doubles each: the weight is not part of the record. Index 3 is
    // therefore the x of point 1.
    ASSERT_EQ(count, 15);
    EXPECT_EQ(values[3], 11.0);
    EXPECT_EQ(mesh->GetControlPointAt(1)[0], 1.0);
}

TEST_F(Zel7GeometryTest, NanCoordinatesKeepTheirBits)
{
    KZelMesh* mesh = MakeMesh();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    mesh->SetControlPointAt(KZelVector4(nan, 1.0, 2.0, 1.0), 0);
    KZelMesh* read = WriteAndRead(kBinary);
    ASSERT_NE(read, nullptr);
    const double value = read->GetControlPointAt(0)[0];
    // NaN compares unequal to itself, so EXPECT_EQ on the two doubles would fail even for a
    // perfect copy. Comparing the bytes also catches a NaN that came back as a different NaN.
    EXPECT_EQ(std::memcmp(&value, &nan, sizeof nan), 0);
}

// One table over the kinds and modes: each element goes into layer 0 of its own mesh, is
// written and read back, and must come back with its modes and values.
struct ElementCase
{
    const char* mName;
    E::EReferenceMode mReference;
    E::EMappingMode mMapping;
    /// The index record the file must hold, or null for none.
    const char* mIndexRecord;
};

TEST_F(Zel7GeometryTest, NormalsUVsAndColorsRoundTripInTheirModes)
{
    const ElementCase cases[] = {
        {"direct", E::eDirect, E::eByVertice, nullptr},
        {"indexToDirect", E::eIndexToDirect, E::eByPolygonVertex, "NormalsIndex"},
    };
    for (const ElementCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The fixture runs SetUp once per test, not once per case, so each case renews it by hand.
        // Without this the meshes of earlier cases would stay in mScene, and the helpers, which
        // look at the first Geometry object, could check the wrong one. The ASSERT wrapper is
        // needed because a fatal failure inside a called function ends only that function.
        ASSERT_NO_FATAL_FAILURE(TearDown());
        ASSERT_NO_FATAL_FAILURE(SetUp());
        KZelMesh* mesh = MakeMesh();
        mesh->CreateLayer();
        KZelLayerElementNormal* normals = KZelLayerElementNormal::Create(mesh, "N");
        normals->SetMappingMode(c.mMapping);
        normals->SetReferenceMode(c.mReference);
        // Two normals are fewer than the mesh's five points, which does not matter here: the
        // arrays are compared as they were stored, not against the number of points.
        normals->GetDirectArray().Add(KZelVector4(0.0, 1.0, 0.0, 0.0));
        normals->GetDirectArray().Add(KZelVector4(0.0, 0.0, 1.0, 0.0));
        // A direct element has no index array. The indexed one gets an index for each of the 7
        // corners, running 0, 1, 0, 1, so it refers to both normals.
        if (c.mReference != E::eDirect) {
            for (int i = 0; i < 7; ++i)
                normals->GetIndexArray().Add(i % 2);
        }
        mesh->GetLayer(0)->SetNormals(normals);
        KZelLayerElementUV* uvs = KZelLayerElementUV::Create(mesh, "map1");
        uvs->SetMappingMode(E::eByPolygonVertex);
        uvs->SetReferenceMode(E::eIndexToDirect);
        uvs->GetDirectArray().Add(KZelVector2(0.25, 0.75));
        // All seven corners share the one UV, so the index array is longer than the direct array
        // and the two counts cannot be mistaken for each other.
        for (int i = 0; i < 7; ++i)
            uvs->GetIndexArray().Add(0);
        mesh->GetLayer(0)->SetUVs(uvs, E::eDiffuseTextures);
        KZelLayerElementVertexColor* colors = KZelLayerElementVertexColor::Create(mesh, "");
        colors->SetMappingMode(E::eByVertice);
        colors->GetDirectArray().Add(KZelColor(0.1, 0.2, 0.3, 0.4));
        mesh->GetLayer(0)->SetVertexColors(colors);

        const std::string bytes = Write(mScene, kBinary, "ZEL201200", "layers.zel");
        EXPECT_EQ(GeometryHas(bytes, "LayerElementNormal"), true);
        {
            ReadBack back(bytes);
            ASSERT_TRUE(back.Enter({"Objects", "Geometry", "LayerElementNormal"}));
            // The index record has to be present for the indexed case and absent for the direct
            // one, so its mere presence is compared with the table.
            EXPECT_EQ(back.Zel().FieldReadBegin("NormalsIndex"), c.mIndexRecord != nullptr);
        }
        KZelMesh* read = ReadMesh(Import(Path("layers.zel")));
        ASSERT_NE(read, nullptr);
        ASSERT_GE(read->GetLayerCount(), 1);
        // The element is fetched through layer 0 of the mesh that was read, so a correct record
        // that the layer directory failed to place would show up here as null.
        const KZelLayerElementNormal* n = read->GetLayer(0)->GetNormals();
        ASSERT_NE(n, nullptr);
        EXPECT_STREQ(n->GetName(), "N");
        EXPECT_EQ(n->GetMappingMode(), c.mMapping);
        EXPECT_EQ(n->GetReferenceMode(), c.mReference);
        ASSERT_EQ(n->GetDirectArray().GetCount(), 2);
        EXPECT_EQ(n->GetDirectArray().GetAt(1)[2], 1.0);
        // In direct mode the index array must come back empty rather than filled with a 0, 1, 2
        // sequence.
        EXPECT_EQ(n->GetIndexArray().GetCount(), c.mReference == E::eDirect ? 0 : 7);
        const KZelLayerElementUV* u = read->GetLayer(0)->GetUVs(E::eDiffuseTextures);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->GetDirectArray().GetAt(0)[1], 0.75);
        EXPECT_EQ(u->GetIndexArray().GetCount(), 7);
        const KZelLayerElementVertexColor* col = read->GetLayer(0)->GetVertexColors();
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->GetDirectArray().GetAt(0)[3], 0.4);
    }
}

TEST_F(Zel7GeometryTest, DirectPolygonGroupsHaveNoRecordButAnEntryAndAllSameMaterialsWriteOneValue)
{
    KZelMesh* mesh = MakeMesh();
    mesh->CreateLayer();
    KZelLayerElementPolygonGroup* groups = KZelLayerElementPolygonGroup::Create(mesh, "");
    groups->SetMappingMode(E::eByPolygon);
    mesh->GetLayer(0)->SetPolygonGroups(groups);
    KZelLayerElementMaterial* materials = KZelLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(E::eAllSame);
    materials->SetReferenceMode(E::eIndexToDirect);
    // Under eAllSame one value serves the whole mesh, so of the indices 3 and 5 only the first
    // reaches the file and the expected list is {3}.
    materials->GetIndexArray().Add(3);
    materials->GetIndexArray().Add(5);
    mesh->GetLayer(0)->SetMaterials(materials);
    const std::string bytes = Write(mScene, kAscii);
    EXPECT_FALSE(GeometryHas(bytes, "LayerElementPolygonGroup"));
    EXPECT_EQ(GeometryInts(bytes, {"LayerElementMaterial", "Materials"}), std::vector<int>{3});
    ReadBack back(bytes);
    // The directory has an entry for the polygon group although the file holds no record of that
    // name. A change that drops the entry together with the record breaks this check and not the
    // one above.
    ASSERT_TRUE(back.Enter({"Objects", "Geometry", "Layer", "LayerElement#1"}));
    EXPECT_STREQ(back.Zel().FieldReadC("Type", ""), "LayerElementPolygonGroup");
    EXPECT_EQ(back.Zel().FieldReadI("TypedIndex", -1), 0);
}

TEST_F(Zel7GeometryTest, TextureIdsNameTheNodesTexturesAndBlendWordsRoundTrip)
{
    KZelMesh* mesh = MakeMesh();
    KZelNode* node = mesh->GetNode(0);
    KZelTexture* a = KZelFileTexture::Create(mScene, "A");
    KZelTexture* b = KZelFileTexture::Create(mScene, "B");
    // The order of these connections matters: it makes A the node's texture 0 and B its texture 1,
    // and the ids in the file are positions in that list.
    node->ConnectSrcObject(a);
    node->ConnectSrcObject(b);
    mesh->CreateLayer();
    KZelLayerElementTexture* textures = KZelLayerElementTexture::Create(mesh, "");
    textures->SetMappingMode(E::eByPolygon);
    textures->SetReferenceMode(E::eIndexToDirect);
    textures->SetBlendMode(KZelLayerElementTexture::eScreen);
    textures->SetAlpha(0.5);
    // The direct array holds B before A, the reverse of the node's order, so that an index written
    // unchanged would be noticed. Index 0 means B, which is texture 1; -1 means no texture and
    // stays -1; index 1 means A, which is texture 0. The file must therefore hold {1, -1, 0}.
    textures->GetDirectArray().Add(b);
    textures->GetDirectArray().Add(a);
    for (int id : {0, -1, 1})
        textures->GetIndexArray().Add(id);
    mesh->GetLayer(0)->SetTextures(E::eDiffuseTextures, textures);
    const std::string bytes = Write(mScene, kBinary, "ZEL201200", "textures.zel");
    EXPECT_EQ(GeometryInts(bytes, {"LayerElementTexture", "TextureId"}), (std::vector<int>{1, -1, 0}));
    {
        ReadBack back(bytes);
        ASSERT_TRUE(back.Enter({"Objects", "Geometry", "LayerElementTexture"}));
        // The word for this blend mode ends in a tab in the file. The tab belongs to the word: the
        // same word without it is read as eNormal in WordsAndValuesAsRead below.
        EXPECT_STREQ(back.Zel().FieldReadC("BlendMode", ""), "Screen\t");
    }
    KZelMesh* read = ReadMesh(Import(Path("textures.zel")));
    ASSERT_NE(read, nullptr);
    const KZelLayerElementTexture* t = read->GetLayer(0)->GetTextures(E::eDiffuseTextures);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetBlendMode(), KZelLayerElementTexture::eScreen);
    EXPECT_EQ(t->GetAlpha(), 0.5);
}

// Hand-written geometry records, read by the reader alone.
class Zel7GeometryFileTest : public Zel7GeometryTest
{
protected:
    KZelMesh* ReadGeometry(const std::function<void(KZel&)>& content, bool binary = false)
    {
        // Wraps the caller's records in a document with one Geometry object of sub-type Mesh and
        // imports it. The file names are fixed for each form, so a later call replaces the earlier
        // file, and tests that want to open or alter the file afterwards find it under these
        // names.
        const std::string path = MakeFile(Path(binary ? "hand.bin.zel" : "hand.zel"), [&](KZel& zel) {
            WriteSceneDocument(zel);
            WriteDefinitions(zel, {"Geometry"});
            zel.FieldWriteBegin("Objects");
            zel.FieldWriteBlockBegin();
            // The object is written as "Geometry::Mesh" and read back as "Mesh", the name ReadMesh
            // looks for by default.
            WriteObject(zel, "Geometry", 1, "Geometry::Mesh", "Mesh", [&] { content(zel); });
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        }, binary);
        KZelScene* read = Import(path);
        EXPECT_TRUE(mImported) << mImporter->GetLastErrorString();
        return ReadMesh(read);
    }

    static void Doubles(KZel& zel, const char* name, const std::vector<double>& values)
    {
        // The array is written flat and its length need not be a multiple of 2 or 3. Several tests
        // depend on that to leave a partial item at the end.
        zel.FieldWriteBegin(name);
        zel.FieldWriteArrayD(static_cast<int>(values.size()), values.data());
        zel.FieldWriteEnd();
    }
    static void Ints(KZel& zel, const char* name, const std::vector<int>& values)
    {
        zel.FieldWriteBegin(name);
        zel.FieldWriteArrayI(static_cast<int>(values.size()), values.data());
        zel.FieldWriteEnd();
    }
    /// An element record: number, then the common fields and the caller's.
    static void Element(KZel& zel, const char* word, int number, const char* mapping, const char* reference,
                        const std::function<void()>& more = [] {})
    {
        zel.FieldWriteBegin(word);
        zel.FieldWriteI(number);
        zel.FieldWriteBlockBegin();
        zel.FieldWriteI("Version", 101);
        zel.FieldWriteS("Name", "");
        zel.FieldWriteC("MappingInformationType", mapping);
        zel.FieldWriteC("ReferenceInformationType", reference);
        // The caller's records are written inside the element's block, after the common fields and
        // before the block ends, so they become children of the element.
        more();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    /// Points, their normals and UVs indexed by corner, on layer 0.
    static void PointsNormalsAndUVs(KZel& zel, bool deflated, const std::vector<double>& triples,
                                    const std::vector<double>& pairs, const std::vector<int>& indices)
    {
        // The form is chosen before the first array so that the vertices, normals, UVs and indices
        // below are all written under it.
        zel.CompressArrays(deflated);
        Doubles(zel, "Vertices", triples);
        // The normals are the same numbers as the points, so item i of both arrays must agree in
        // x, y and z after the read and differ only in the fourth component, which the file does
        // not hold.
        Element(zel, "LayerElementNormal", 0, "ByVertice", "Direct", [&] { Doubles(zel, "Normals", triples); });
        Element(zel, "LayerElementUV", 0, "ByPolygonVertex", "IndexToDirect", [&] {
            Doubles(zel, "UV", pairs);
            Ints(zel, "UVIndex", indices);
        });
        Layer(zel, 0, {{"LayerElementNormal", 0}, {"LayerElementUV", 0}});
    }
    static void Layer(KZel& zel, int index, const std::vector<std::pair<const char*, int>>& entries)
    {
        // The directory of one layer. Each entry gives an element's word and a number, and that
        // number has to equal the one passed to Element for the two to be joined. Position in the
        // file does not join them.
        zel.FieldWriteBegin("Layer");
        zel.FieldWriteI(index);
        zel.FieldWriteBlockBegin();
        zel.FieldWriteI("Version", 100);
        for (const auto& entry : entries) {
            zel.FieldWriteBegin("LayerElement");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteC("Type", entry.first);
            zel.FieldWriteI("TypedIndex", entry.second);
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        }
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
};

TEST_F(Zel7GeometryFileTest, RecordsArePlacedByTheirNumbers)
{
    KZelMesh* mesh = ReadGeometry([](KZel& zel) {
        Doubles(zel, "Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0});
        Ints(zel, "PolygonVertexIndex", {0, 1, -3});
        // The record numbered 0 is gone: the one numbered 1 is layer 1's.
        Element(zel, "LayerElementMaterial", 1, "AllSame", "IndexToDirect", [&] { Ints(zel, "Materials", {7}); });
        // Layer 0 asks for material record 0, which was not written. If records were placed by
        // their order, layer 0 would take record 1 and its value 7.
        Layer(zel, 0, {{"LayerElementMaterial", 0}});
        Layer(zel, 1, {{"LayerElementMaterial", 1}});
    });
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetLayerCount(), 2);
    const KZelLayerElementMaterial* second = mesh->GetLayer(1)->GetMaterials();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetIndexArray().GetAt(0), 7);
    const KZelLayerElementMaterial* first = mesh->GetLayer(0)->GetMaterials();
    // Layer 0 still gets an element of its own for the entry without a record. It reads eDirect,
    // while the written record says IndexToDirect, which shows that nothing was taken from record
    // 1.
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetMappingMode(), E::eAllSame);
    EXPECT_EQ(first->GetReferenceMode(), E::eDirect);
}

TEST_F(Zel7GeometryFileTest, WordsAndValuesAsRead)
{
    struct Case
    {
        const char* mMapping;
        const char* mBlend;
        double mAlpha;
        int mExpectedMapping;
        int mExpectedBlend;
        double mExpectedAlpha;
    };
    // An unknown mapping word such as "ByVertices" gives no mapping, and an unknown blend word
    // gives eNormal. "Screen" counts as unknown because its tab is missing, while "Hardlight" is
    // accepted with its tab and "Translucent" without one. Alpha is brought into 0 to 1: 1.5
    // becomes 1.0, -0.2 becomes 0.0, and 0.3 stays.
    const Case cases[] = {
        {"ByVertices", "Screen", 1.5, E::eNoMappingInformation, KZelLayerElementTexture::eNormal, 1.0},
        {"ByVertice", "Hardlight\t", -0.2, E::eByVertice, KZelLayerElementTexture::eHardLight, 0.0},
        {"AllSame", "Translucent", 0.3, E::eAllSame, KZelLayerElementTexture::eTranslucent, 0.3},
        {"ByPolygon", "NoSuchWord", 0.3, E::eByPolygon, KZelLayerElementTexture::eNormal, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mBlend);
        KZelMesh* mesh = ReadGeometry([&](KZel& zel) {
            // Only the texture element and its layer are written, with no vertices or polygons.
            // The mesh and its layer must be made all the same.
            Element(zel, "LayerElementTexture", 0, c.mMapping, "IndexToDirect", [&] {
                zel.FieldWriteC("BlendMode", c.mBlend);
                zel.FieldWriteD("TextureAlpha", c.mAlpha);
            });
            Layer(zel, 0, {{"LayerElementTexture", 0}});
        });
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetLayerCount(), 1);
        const KZelLayerElementTexture* t = mesh->GetLayer(0)->GetTextures(E::eDiffuseTextures);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetMappingMode(), c.mExpectedMapping);
        EXPECT_EQ(t->GetBlendMode(), c.mExpectedBlend);
        EXPECT_EQ(t->GetAlpha(), c.mExpectedAlpha);
    }
}

TEST_F(Zel7GeometryFileTest, BadPolygonIndicesAreSkippedAndTold)
{
    for (bool binary : {false, true}) {
        KZelMesh* mesh = ReadGeometry([](KZel& zel) {
            // Fourteen doubles are four whole points with two values left over.
            Doubles(zel, "Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 7, 8});
            // 4 is the point count; INT_MIN complements to INT_MAX; a trailing polygon stays open.
            Ints(zel, "PolygonVertexIndex", {0, 1, 4, -3, 3, std::numeric_limits<int>::min(), 2, 1});
        }, binary);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetControlPointsCount(), 4) << "a trailing partial point is dropped";
        // Traced through the list: 0 and 1 are kept, 4 is refused, and -3 is ~2, which closes {0,
        // 1, 2}. Then 3 is kept, and INT_MIN is refused as a corner but still closes {3}. The
        // final 2 and 1 have no end marker and form {2, 1}. That gives sizes 3, 1 and 2.
        ASSERT_EQ(mesh->GetPolygonCount(), 3);
        EXPECT_EQ(mesh->GetPolygonSize(0), 3);
        EXPECT_EQ(mesh->GetPolygonSize(1), 1);
        EXPECT_EQ(mesh->GetPolygonSize(2), 2);
        // The reader tells the refused entries as its error 0; the read succeeds.
        std::unique_ptr<KZelReaderZel7> reader = MakeReader();
        // ReadGeometry hands back only the mesh, so the same file is read once more by a reader
        // made here, whose last error can be asked for.
        ASSERT_TRUE(Open(*reader, Path(binary ? "hand.bin.zel" : "hand.zel")));
        EXPECT_TRUE(reader->Read(KZelScene::Create(mManager, "Again")));
        EXPECT_EQ(reader->GetLastErrorID(), 0);
    }
}

TEST_F(Zel7GeometryFileTest, ARefusedLastCornerStillClosesItsPolygon)
{
    for (bool binary : {false, true}) {
        KZelMesh* mesh = ReadGeometry([](KZel& zel) {
            Doubles(zel, "Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
            // ~9 and ~4 name points the mesh lacks: the first closes {0, 1}, the second closes
            // a polygon with no corner kept, which is no polygon at all.
            Ints(zel, "PolygonVertexIndex", {0, 1, ~9, ~4, 2, ~3});
        }, binary);
        ASSERT_NE(mesh, nullptr);
        // The list has three end markers but yields two polygons, because the one closed by ~4
        // kept no corner. The last marker, ~3, names a real point and closes {2, 3}.
        ASSERT_EQ(mesh->GetPolygonCount(), 2) << binary;
        EXPECT_EQ(mesh->GetPolygonSize(0), 2) << binary;
        EXPECT_EQ(mesh->GetPolygonSize(1), 2) << binary;
        ASSERT_EQ(mesh->GetPolygonVertexCount(), 4) << binary;
        // The kept corners lie next to each other, so a refused corner leaves neither a gap nor a
        // placeholder in the flat list.
        EXPECT_EQ(std::vector<int>(mesh->GetPolygonVertices(), mesh->GetPolygonVertices() + 4),
                  (std::vector<int>{0, 1, 2, 3}))
            << binary;
    }
}

/// Doubles that tell their places apart.
std::vector<double> Numbered(int count)
{
    std::vector<double> values;
    // The values are -7.0, -6.5, -6.0 and so on. Halves are exact in a double, so the tests can
    // compare with plain equality in text as well as in binary.
    for (int i = 0; i < count; ++i)
        values.push_back(i * 0.5 - 7.0);
    return values;
}

/// Where the array of a binary record begins (its count), found by the record's name length,
/// name and the array's type code; npos without one.
size_t ArrayAt(const std::string& bytes, const std::string& name, char code)
{
    // For "Vertices" and 'd' the key is a byte of value 8, the eight letters, then 'd'. The
    // leading length keeps the search from matching the end of a longer name, and the type code
    // directly after the name means that the array must be the record's first value. Only the
    // first match in the file is returned.
    const std::string key = static_cast<char>(name.size()) + name + code;
    const size_t at = bytes.find(key);
    // The offset points just past the type code, at the array's 4-byte count. From there the
    // encoding is at +4, the stored length at +8 and the data at +12, which the tests below use.
    return at == std::string::npos ? at : at + key.size();
}

// The corner list gives the same polygons and corners, and tells the same refused entries, in
// every form the array can take: a negative value ends its polygon (its complement is the
// corner), a refused end still closes the corners kept before it, and the last polygon needs no
// end. The deflated form follows triangles that make the array worth deflating.
TEST_F(Zel7GeometryFileTest, PolygonListsReadAlikeInEveryForm)
{
    constexpr int kMin = std::numeric_limits<int>::min();
    // One corner list with what must be left of it: the size of each polygon kept, the kept
    // corners end to end, and whether an entry was refused on the way. The sizes add up to the
    // number of corners.
    struct Case
    {
        const char* mLabel;
        std::vector<int> mValues;
        std::vector<int> mSizes;
        std::vector<int> mCorners;
        bool mRefused;
    };
    // The mesh has 4 points.
    const Case cases[] = {
        {"all ended", {0, 1, ~2, 2, 3, 0, ~1}, {3, 4}, {0, 1, 2, 2, 3, 0, 1}, false},
        {"last one unended", {0, 1, ~2, 3, 2}, {3, 2}, {0, 1, 2, 3, 2}, false},
        {"one-corner polygons", {~3, 0, 1, ~2, ~0}, {1, 3, 1}, {3, 0, 1, 2, 0}, false},
        {"a corner out of range", {0, 4, 1, ~2, 3}, {3, 1}, {0, 1, 2, 3}, true},
        {"a refused end closes what was kept", {0, 1, ~9, 2, ~3}, {2, 2}, {0, 1, 2, 3}, true},
        {"a refused end with nothing kept", {~4, ~5, 1, ~2}, {2}, {1, 2}, true},
        {"the lowest int ends a polygon", {0, kMin, 1, ~2}, {1, 2}, {0, 1, 2}, true},
        {"nothing kept", {5, 6, ~7}, {}, {}, true},
    };
    struct Form
    {
        const char* mLabel;
        bool mBinary;
        bool mDeflated;
        int mTriangles; // before the case's values
    };
    // Only the deflated form gets leading triangles: 200 of them put 600 ints in front of the
    // case's few values. The encoding check further down confirms that the array really took the
    // intended form.
    const Form forms[] = {{"text", false, false, 0}, {"stored", true, false, 0}, {"deflated", true, true, 200}};
    for (const Form& form : forms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form.mLabel) + ": " + c.mLabel);
            std::vector<int> values;
            // The expected lists start with the leading triangles, each of size 3, and the case's
            // own sizes and corners are appended after them, just as its values follow in the
            // array.
            std::vector<int> sizes(static_cast<size_t>(form.mTriangles), 3);
            std::vector<int> corners;
            for (int t = 0; t < form.mTriangles; ++t) {
                // The corners wrap over the mesh's four points: triangle 3 is 3, 0, ~1, stored as
                // 3, 0, -2. Every index stays within 0 to 3, so a refusal can come only from the
                // case's own values.
                values.insert(values.end(), {t % 4, (t + 1) % 4, ~((t + 2) % 4)});
                corners.insert(corners.end(), {t % 4, (t + 1) % 4, (t + 2) % 4});
            }
            values.insert(values.end(), c.mValues.begin(), c.mValues.end());
            sizes.insert(sizes.end(), c.mSizes.begin(), c.mSizes.end());
            corners.insert(corners.end(), c.mCorners.begin(), c.mCorners.end());
            const auto content = [&](KZel& zel) {
                zel.CompressArrays(form.mDeflated);
                Doubles(zel, "Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
                Ints(zel, "PolygonVertexIndex", values);
            };
            KZelMesh* mesh = ReadGeometry(content, form.mBinary);
            const std::string path = Path(form.mBinary ? "hand.bin.zel" : "hand.zel");
            if (form.mBinary) {
                const size_t header = ArrayAt(ReadBytes(path), "PolygonVertexIndex", 'i');
                ASSERT_NE(header, std::string::npos);
                // The encoding is 1 for deflated and 0 for stored. Without this check an array
                // that fell back to the stored form would leave the inflating path untested while
                // the test still passed.
                EXPECT_EQ(ReadBytes(path)[header + 4], form.mDeflated ? 1 : 0);
            }
            ASSERT_NE(mesh, nullptr);
            ASSERT_EQ(mesh->GetPolygonCount(), static_cast<int>(sizes.size()));
            // Each polygon must begin where the one before it ended. With sizes 3 and 4 the starts
            // are 0 and 3.
            int start = 0;
            for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
                ASSERT_EQ(mesh->GetPolygonSize(p), sizes[static_cast<size_t>(p)]) << p;
                ASSERT_EQ(mesh->GetPolygonVertexIndex(p), start) << p;
                // No polygon group is written, and -1 stands for none.
                ASSERT_EQ(mesh->GetPolygonGroup(p), -1) << p;
                start += sizes[static_cast<size_t>(p)];
            }
            ASSERT_EQ(mesh->GetPolygonVertexCount(), static_cast<int>(corners.size()));
            // In text and stored form the "nothing kept" case leaves no corners at all: 5, 6 and 7
            // are all outside the four points. The pointer is then null and must not be used to
            // build a vector.
            if (corners.empty()) {
                EXPECT_EQ(mesh->GetPolygonVertices(), nullptr) << "no storage is made for nothing";
            } else {
                EXPECT_EQ(std::vector<int>(mesh->GetPolygonVertices(), mesh->GetPolygonVertices() + corners.size()),
                          corners);
            }
            std::unique_ptr<KZelReaderZel7> reader = MakeReader();
            ASSERT_TRUE(Open(*reader, path));
            EXPECT_TRUE(reader->Read(KZelScene::Create(mManager, "Again")));
            // The comparison works both ways: a case with a refused entry must leave this message,
            // and a case without one must not.
            EXPECT_EQ(std::string(reader->GetLastErrorString()) == "Index out of range (invalid data).", c.mRefused);
        }
    }
}

// Points, normals and UVs take whole items of the values, each component from its own value,
// whatever the array's length and form, deflated ones included.
TEST_F(Zel7GeometryFileTest, ArraysOfAnyLengthAndFormFillWholeItems)
{
    struct Case
    {
        const char* mLabel;
        bool mBinary;
        bool mDeflated;
        int mItems;
        int mOver; // values past the last whole item
    };
    const Case cases[] = {{"deflated, whole items", true, true, 200, 0},  {"deflated, one value over", true, true, 200, 1},
                          {"deflated, two values over", true, true, 201, 2}, {"stored, one value over", true, false, 3, 1},
                          {"text, two values over", false, false, 5, 2},     {"no whole item", true, false, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLabel);
        const std::vector<double> triples = Numbered(3 * c.mItems + c.mOver);
        // A UV has two values, so at most one can be left over. The remainder turns an mOver of 2
        // into 0, since two further values would make another whole UV and the expected count
        // would no longer be mItems.
        const std::vector<double> pairs = Numbered(2 * c.mItems + (c.mOver % 2));
        std::vector<int> indices;
        // The indices run from -3 to 7, so some are negative and some lie past the last UV of the
        // small cases: with 3 items, i = 1 gives 7 - 3 = 4. They must come back unchanged, which
        // shows that UV indices are not checked against the UVs the way polygon corners are
        // checked against the points.
        for (int i = 0; i < 3 * c.mItems + c.mOver; ++i)
            indices.push_back((i * 7) % 11 - 3);
        KZelMesh* mesh = ReadGeometry(
            [&](KZel& zel) { PointsNormalsAndUVs(zel, c.mDeflated, triples, pairs, indices); }, c.mBinary);
        if (c.mBinary) {
            const std::string bytes = ReadBytes(Path("hand.bin.zel"));
            const size_t vertices = ArrayAt(bytes, "Vertices", 'd');
            ASSERT_NE(vertices, std::string::npos);
            EXPECT_EQ(bytes[vertices + 4], c.mDeflated ? 1 : 0);
        }
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetControlPointsCount(), c.mItems);
        // This holds for the case with no whole item too: the layer and both elements exist, with
        // empty direct arrays.
        ASSERT_EQ(mesh->GetLayerCount(), 1);
        const KZelLayer* layer = mesh->GetLayer(0);
        ASSERT_NE(layer->GetNormals(), nullptr);
        ASSERT_NE(layer->GetUVs(), nullptr);
        const auto& normals = layer->GetNormals()->GetDirectArray();
        const auto& uvs = layer->GetUVs()->GetDirectArray();
        const auto& uvIndices = layer->GetUVs()->GetIndexArray();
        ASSERT_EQ(normals.GetCount(), c.mItems);
        ASSERT_EQ(uvs.GetCount(), c.mItems);
        ASSERT_EQ(uvIndices.GetCount(), static_cast<int>(indices.size()));
        for (int i = 0; i < c.mItems; ++i) {
            const double* t = &triples[3 * static_cast<size_t>(i)];
            // The file gives three values per item and the reader supplies the fourth: 1.0 for a
            // point and 0.0 for a normal.
            ASSERT_EQ(mesh->GetControlPointAt(i), KZelVector4(t[0], t[1], t[2], 1.0)) << i;
            ASSERT_EQ(normals.GetAt(i), KZelVector4(t[0], t[1], t[2], 0.0)) << i;
            ASSERT_EQ(uvs.GetAt(i), KZelVector2(pairs[2 * static_cast<size_t>(i)], pairs[2 * static_cast<size_t>(i) + 1]))
                << i;
        }
        for (size_t i = 0; i < indices.size(); ++i)
            ASSERT_EQ(uvIndices.GetAt(static_cast<int>(i)), indices[i]) << i;
    }
}

// A deflated array whose stream does not check out gives its points or element nothing, as a
// missing array would, and the arrays around it are read all the same.
TEST_F(Zel7GeometryFileTest, ADeflatedArrayThatDoesNotInflateGivesNothing)
{
    const std::vector<double> triples = Numbered(300);
    const std::vector<double> pairs = Numbered(200);
    std::vector<int> indices(300, 4);
    const auto content = [&](KZel& zel) { PointsNormalsAndUVs(zel, true, triples, pairs, indices); };
    // The mesh is ignored here. The call only serves to get a valid file with deflated arrays onto
    // disk, whose bytes are then altered and imported again.
    ReadGeometry(content, true);
    const std::string path = Path("hand.bin.zel");
    std::string bytes = ReadBytes(path);
    // An array: count, encoding, stored length, then the stream, which ends with its checksum.
    for (const auto& array : {std::make_pair("Vertices", 'd'), std::make_pair("Normals", 'd'), std::make_pair("UVIndex", 'i')}) {
        const size_t header = ArrayAt(bytes, array.first, array.second);
        ASSERT_NE(header, std::string::npos) << array.first;
        // The offsets used below depend on this. A stored array has no stream with a checksum at
        // its end, so the flipped byte would change a value instead.
        ASSERT_EQ(bytes[header + 4], 1) << array.first << " is deflated";
        uint32_t stored = 0;
        // The length is copied out because its offset in the buffer need not be aligned for a
        // 32-bit read.
        std::memcpy(&stored, &bytes[header + 8], 4);
        // The stream starts 12 bytes after the header offset, so this is its last byte, a part of
        // the checksum. An XOR with a non-zero value is sure to change it. The compressed data
        // itself stays intact, so only an inflater that verifies the checksum rejects the array.
        bytes[header + 12 + stored - 1] ^= 0x5A;
    }
    WriteBytes(path, bytes);
    KZelMesh* mesh = ReadMesh(Import(path));
    EXPECT_TRUE(mImported);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPointsCount(), 0);
    EXPECT_EQ(mesh->GetControlPoints(), nullptr);
    ASSERT_EQ(mesh->GetLayerCount(), 1);
    const KZelLayer* layer = mesh->GetLayer(0);
    ASSERT_NE(layer->GetNormals(), nullptr);
    ASSERT_NE(layer->GetUVs(), nullptr);
    EXPECT_EQ(layer->GetNormals()->GetDirectArray().GetCount(), 0);
    EXPECT_EQ(layer->GetUVs()->GetIndexArray().GetCount(), 0);
    // The UV array was not touched and shows that reading goes on between the damaged arrays: 200
    // values give 100 UVs, and the last one is (92.0, 92.5).
    ASSERT_EQ(layer->GetUVs()->GetDirectArray().GetCount(), 100);
    EXPECT_EQ(layer->GetUVs()->GetDirectArray().GetAt(99), KZelVector2(pairs[198], pairs[199]));
}

TEST_F(Zel7GeometryFileTest, UnknownUserDataColumnsSkipTheElement)
{
    KZelMesh* mesh = ReadGeometry([](KZel& zel) {
        // Two element records are written with the same number 0, differing only in the column's
        // type word, and the layer's directory names that number once. One element with a single
        // column of the two values has to come out of it.
        for (const char* type : {"KString", "Number"}) {
            Element(zel, "LayerElementUserData", 0, "ByVertice", "Direct", [&] {
                zel.FieldWriteI("UserDataId", 4);
                zel.FieldWriteBegin("UserDataArray");
                zel.FieldWriteBlockBegin();
                zel.FieldWriteS("UserDataType", type);
                zel.FieldWriteS("UserDataName", "col");
                Doubles(zel, "UserData", {1.5, 2.5});
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            });
        }
        Layer(zel, 0, {{"LayerElementUserData", 0}});
    });
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetLayerCount(), 1);
    const KZelLayerElementUserData* data = mesh->GetLayer(0)->GetUserData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetDirectArrayCount(), 1);
    // The column is reached through the untyped accessor, so its length is checked but not its
    // values.
    EXPECT_EQ(data->GetDirectArrayVoid(0)->GetCount(), 2);
}

TEST_F(Zel7GeometryTest, PatchesWriteTheirTypeWordsAndRoundTrip)
{
    KZelPatch* patch = KZelPatch::Create(mScene, "Patch");
    // Four by four control points give 16. Point 5 is the second in both directions, so its place
    // is the same whichever direction runs first in the array.
    patch->InitControlPoints(4, KZelPatch::eBSpline, 4, KZelPatch::eCardinal);
    patch->SetControlPointAt(KZelVector4(1.0, 2.0, 3.0, 1.0), 5);
    patch->SetClosed(true, false);
    patch->SetVCapped(false, true);
    AddNode("PatchNode")->SetNodeAttribute(patch);
    const std::string bytes = Write(mScene, kBinary, "ZEL201200", "patch.zel");
    {
        ReadBack back(bytes);
        ASSERT_TRUE(back.Enter({"Objects", "Geometry"}));
        ASSERT_TRUE(back.Zel().FieldReadBegin("PatchType"));
        // The record holds the U word and then the V word. The count is taken before the words, as
        // each FieldReadC moves on to the next value.
        EXPECT_EQ(back.Zel().FieldReadGetCount(), 2);
        EXPECT_STREQ(back.Zel().FieldReadC(), "BSpline");
        EXPECT_STREQ(back.Zel().FieldReadC(), "Cardinal");
        // The record has to be ended before its sibling "Closed" can be begun.
        back.Zel().FieldReadEnd();
        ASSERT_TRUE(back.Zel().FieldReadBegin("Closed"));
        EXPECT_EQ(back.Zel().FieldReadI(), 1);
        EXPECT_EQ(back.Zel().FieldReadI(), 0);
    }
    KZelScene* read = Import(Path("patch.zel"));
    ASSERT_EQ(read->GetSrcObjectCount(KZelPatch::ClassId), 1);
    auto* p = static_cast<KZelPatch*>(read->GetSrcObject(KZelPatch::ClassId, 0));
    EXPECT_EQ(p->GetPatchUType(), KZelPatch::eBSpline);
    EXPECT_EQ(p->GetPatchVType(), KZelPatch::eCardinal);
    EXPECT_TRUE(p->GetUClosed());
    EXPECT_FALSE(p->GetVClosed());
    EXPECT_TRUE(p->GetVCappedTop());
    ASSERT_EQ(p->GetControlPointsCount(), 16);
    EXPECT_EQ(p->GetControlPointAt(5)[2], 3.0);
}

TEST_F(Zel7GeometryTest, APatchTypeWithoutAWordWritesNone)
{
    KZelPatch* patch = KZelPatch::Create(mScene, "Patch");
    patch->InitControlPoints(4, KZelPatch::eBSpline, 4, static_cast<KZelPatch::EPatchType>(9));
    // Shows that the patch itself keeps the value 9, so the word missing from the file is the
    // writer's decision and not the result of a corrected type.
    EXPECT_EQ(patch->GetPatchVType(), 9);
    AddNode("PatchNode")->SetNodeAttribute(patch);
    ReadBack back(Write(mScene, kBinary, "ZEL201200", "patch9.zel"));
    ASSERT_TRUE(back.Enter({"Objects", "Geometry"}));
    ASSERT_TRUE(back.Zel().FieldReadBegin("PatchType"));
    // Only the U word is left. The V type gets neither an empty word nor a substitute, so the
    // number of values in the record is what gives it away.
    EXPECT_EQ(back.Zel().FieldReadGetCount(), 1);
    EXPECT_STREQ(back.Zel().FieldReadC(), "BSpline");
}

TEST_F(Zel7GeometryFileTest, APatchTakesTheWholePointsItIsGiven)
{
    // The document is built by hand because ReadGeometry writes a single object of sub-type Mesh,
    // and two patches are needed here.
    const std::string path = MakeFile(Path("patch10.zel"), [&](KZel& zel) {
        WriteSceneDocument(zel);
        WriteDefinitions(zel, {"Geometry"});
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        WriteObject(zel, "Geometry", 1, "Geometry::P", "Patch", [&] {
            zel.FieldWriteBegin("Dimensions");
            zel.FieldWriteI(2);
            zel.FieldWriteI(3);
            zel.FieldWriteEnd();
            // The dimensions call for 2 x 3 = 6 points, but ten doubles hold just three whole
            // ones. Point 2 is (7, 8, 9), and the tenth value is dropped.
            Doubles(zel, "Points", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        });
        WriteObject(zel, "Geometry", 2, "Geometry::Huge", "Patch", [&] {
            zel.FieldWriteBegin("Dimensions");
            // The product is 2^32, which does not fit a 32-bit int, and no points follow. The
            // patch must still be made, but without control points.
            zel.FieldWriteI(65536);
            zel.FieldWriteI(65536);
            zel.FieldWriteEnd();
        });
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    KZelScene* read = Import(path);
    ASSERT_TRUE(mImported);
    ASSERT_EQ(read->GetSrcObjectCount(KZelPatch::ClassId), 2);
    for (int i = 0; i < 2; ++i) {
        auto* p = static_cast<KZelPatch*>(read->GetSrcObject(KZelPatch::ClassId, i));
        if (std::strcmp(p->GetName(), "Huge") == 0) {
            EXPECT_EQ(p->GetControlPointsCount(), 0) << "65536 x 65536 points are not made from a small file";
            continue;
        }
        // No PatchType record was written, so this is the type a patch gets without one.
        EXPECT_EQ(p->GetPatchUType(), KZelPatch::eLinear);
        ASSERT_EQ(p->GetControlPointsCount(), 6);
        EXPECT_EQ(p->GetControlPointAt(2)[2], 9.0);
        EXPECT_EQ(p->GetControlPointAt(2)[3], 1.0);
        // The points the file did not supply exist all the same, at x = 0 and with weight 1.
        for (int k = 3; k < 6; ++k) {
            EXPECT_EQ(p->GetControlPointAt(k)[0], 0.0);
            EXPECT_EQ(p->GetControlPointAt(k)[3], 1.0);
        }
    }
}

// ---------------------------------------------------------------------------------------
// NURBS and NURBS surfaces

/// A 4 x 3 grid of order 3 x 2, periodic in U and open in V, with weights other than 1.
template <typename Surface>
Surface* MakeGrid(KZelScene* scene, const char* name)
{
    Surface* surface = Surface::Create(scene, name);
    // The order comes before InitControlPoints because the knot counts depend on the order as well
    // as on the point counts and forms. The loops below ask for those counts and fill exactly as
    // many knots.
    surface->SetOrder(3, 2);
    surface->InitControlPoints(4, Surface::ePeriodic, 3, Surface::eOpen);
    // The weights run from 0.5 to 11.5 and none of them is 1, so a lost weight or a default in its
    // place would be seen.
    for (int i = 0; i < 12; ++i)
        surface->SetControlPointAt(KZelVector4(i, 2.0 * i, -i, 0.5 + i), i);
    for (int i = 0; i < surface->GetUKnotCount(); ++i)
        surface->GetUKnotVector()[i] = i - 2.0;
    // Three open points of order 2 take 3 + 2 = 5 knots, which gives 0, 0, 0.5, 1, 1: the end
    // values are repeated as often as the order, as an open direction needs.
    for (int i = 0; i < surface->GetVKnotCount(); ++i)
        surface->GetVKnotVector()[i] = i < 2 ? 0.0 : i < 3 ? 0.5 : 1.0;
    return surface;
}

template <typename Surface>
void ExpectSameGrid(const Surface& read, const Surface& written)
{
    // Orders, forms and the point count are compared with MakeGrid's constants, so this helper
    // fits only grids made there. Points and knots are compared with the written object. An ASSERT
    // in here ends the helper but not the test that called it.
    EXPECT_EQ(read.GetUOrder(), 3);
    EXPECT_EQ(read.GetVOrder(), 2);
    EXPECT_EQ(read.GetNurbUType(), Surface::ePeriodic);
    EXPECT_EQ(read.GetNurbVType(), Surface::eOpen);
    ASSERT_EQ(read.GetControlPointsCount(), 12);
    for (int i = 0; i < 12; ++i) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(read.GetControlPointAt(i)[c], written.GetControlPointAt(i)[c]) << i << "," << c;
        }
    }
    ASSERT_EQ(read.GetUKnotCount(), written.GetUKnotCount());
    ASSERT_EQ(read.GetVKnotCount(), written.GetVKnotCount());
    for (int i = 0; i < read.GetUKnotCount(); ++i) {
        EXPECT_EQ(read.GetUKnotVector()[i], written.GetUKnotVector()[i]);
    }
    for (int i = 0; i < read.GetVKnotCount(); ++i) {
        EXPECT_EQ(read.GetVKnotVector()[i], written.GetVKnotVector()[i]);
    }
}

TEST_F(Zel7GeometryTest, NurbsAndNurbsSurfacesRoundTrip)
{
    KZelNurb* nurb = MakeGrid<KZelNurb>(mScene, "Nurb");
    // One entry is changed in each direction, to different values and at different positions, so
    // that swapped U and V vectors would be noticed.
    nurb->GetUMultiplicityVector()[1] = 2;
    nurb->GetVMultiplicityVector()[2] = 3;
    AddNode("NurbNode")->SetNodeAttribute(nurb);
    KZelNurbsSurface* surface = MakeGrid<KZelNurbsSurface>(mScene, "Surface");
    surface->SetFlipNormals(true);
    AddNode("SurfaceNode")->SetNodeAttribute(surface);
    for (int mode : {kAscii, kBinary}) {
        const std::string bytes = Write(mScene, mode, "ZEL201200", "nurbs.zel");
        {
            ReadBack back(bytes);
            // This enters one Geometry object. Both grids come from MakeGrid with the same forms
            // and the same number of points, so the checks hold whichever of them is written
            // first.
            ASSERT_TRUE(back.Enter({"Objects", "Geometry"}));
            ASSERT_TRUE(back.Zel().FieldReadBegin("Form"));
            EXPECT_STREQ(back.Zel().FieldReadC(), "Periodic");
            EXPECT_STREQ(back.Zel().FieldReadC(), "Open");
            back.Zel().FieldReadEnd();
            ASSERT_TRUE(back.Zel().FieldReadBegin("Points"));
            int count = 0;
            back.Zel().FieldReadArrayD(count);
            EXPECT_EQ(count, 48) << "four doubles a point";
        }
        KZelScene* read = Import(Path("nurbs.zel"));
        ASSERT_EQ(read->GetSrcObjectCount(KZelNurb::ClassId), 1);
        ASSERT_EQ(read->GetSrcObjectCount(KZelNurbsSurface::ClassId), 1);
        auto* n = static_cast<KZelNurb*>(read->GetSrcObject(KZelNurb::ClassId, 0));
        ExpectSameGrid(*n, *nurb);
        EXPECT_EQ(n->GetUMultiplicityVector()[1], 2);
        EXPECT_EQ(n->GetVMultiplicityVector()[2], 3);
        auto* s = static_cast<KZelNurbsSurface*>(read->GetSrcObject(KZelNurbsSurface::ClassId, 0));
        ExpectSameGrid(*s, *surface);
        EXPECT_TRUE(s->GetFlipNormals());
    }
}

TEST_F(Zel7GeometryTest, AFlippedNurbsIsWrittenFromACopyThatGoesAfterwards)
{
    KZelNurb* nurb = MakeGrid<KZelNurb>(mScene, "Nurb");
    nurb->SetApplyFlipUV(true);
    AddNode("NurbNode")->SetNodeAttribute(nurb);
    // Counted before the write so that a copy left behind in the scene shows up as a higher number
    // afterwards.
    const int objects = mScene->GetSrcObjectCount();
    const std::string bytes = Write(mScene, kAscii, "ZEL201200", "flip.zel");
    EXPECT_EQ(mScene->GetSrcObjectCount(), objects) << "the copy is destroyed after the write";
    // The original must keep its 4 x 3 layout and its points, even though the file describes a 3 x
    // 4 grid.
    EXPECT_EQ(nurb->GetUCount(), 4);
    EXPECT_EQ(nurb->GetControlPointAt(1)[0], 1.0);
    ReadBack back(bytes);
    ASSERT_TRUE(back.Enter({"Objects", "Geometry"}));
    ASSERT_TRUE(back.Zel().FieldReadBegin("Dimensions"));
    EXPECT_EQ(back.Zel().FieldReadI(), 3) << "U and V trade places in the flipped copy";
    EXPECT_EQ(back.Zel().FieldReadI(), 4);
}

class Zel7NurbsFileTest : public Zel7GeometryFileTest
{
protected:
    /// A file of one "Geometry" of the sub-type; the reader's last error after reading it.
    int ReadOne(const char* subType, const std::function<void(KZel&)>& content, KZelScene*& read)
    {
        // Works like ReadGeometry but lets the caller choose the sub-type, and it uses a reader
        // made here instead of the importer, so that the last error can be returned.
        const std::string path = MakeFile(Path("nurb.zel"), [&](KZel& zel) {
            WriteSceneDocument(zel);
            WriteDefinitions(zel, {"Geometry"});
            zel.FieldWriteBegin("Objects");
            zel.FieldWriteBlockBegin();
            WriteObject(zel, "Geometry", 1, "Geometry::N", subType, [&] { content(zel); });
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        });
        std::unique_ptr<KZelReaderZel7> reader = MakeReader();
        // The scene is created through mManager and handed out by reference, so the caller can go
        // on using it after the reader is gone.
        read = KZelScene::Create(mManager, "Read");
        EXPECT_TRUE(Open(*reader, path));
        EXPECT_TRUE(reader->Read(read)) << "a bad NURBS does not fail the read";
        return reader->GetLastErrorID();
    }
    static void Two(KZel& zel, const char* name, int a, int b)
    {
        zel.FieldWriteBegin(name);
        zel.FieldWriteI(a);
        zel.FieldWriteI(b);
        zel.FieldWriteEnd();
    }
    static void Words(KZel& zel, const char* u, const char* v)
    {
        // The U word comes first, then the V word.
        zel.FieldWriteBegin("Form");
        zel.FieldWriteC(u);
        zel.FieldWriteC(v);
        zel.FieldWriteEnd();
    }
    /// Points of the given count, every weight the given one.
    static std::vector<double> Points(int count, double weight)
    {
        std::vector<double> values;
        // Each point is x, y, z and weight, four doubles, with x counting up from 0.
        for (int i = 0; i < count; ++i)
            values.insert(values.end(), {double(i), 0.0, 1.0, weight});
        return values;
    }
};

TEST_F(Zel7NurbsFileTest, FormsWeightsAndCountsAsRead)
{
    struct Case
    {
        const char* what;
        const char* subType;
        int version;
        const char* form;
        int u, v;
        int order;
        // Counts doubles, not points: 16 stands for four points, and 47 is one short of the 48
        // that a 4 x 3 grid needs.
        int pointValues;
        double weight;
        // -1 writes the fitting number of knots; any other value replaces it for U only.
        int knotsU;
        int error;       // the reader's last error, -1 for none
        int points;      // control points the object holds after the read
        int formRead;    // U form read, -1 unchecked
    };
    // "Closed" on a Nurb reads as form 0 at version 100 and as 1 at version 101, in any letter
    // case; a surface reads 1 already at 100. Too few points, or a count that cannot be met, gives
    // error 1 and no points. A weight of 0.00001 or NaN gives error 2 but keeps the points, while
    // 0.000011 passes. Bad orders and knot counts give 5 for a Nurb and 3 for a surface.
    const Case cases[] = {
        {"Closed at version 100", "Nurb", 100, "Closed", 2, 2, 2, 16, 1.0, -1, -1, 4, 0},
        {"Closed at version 101", "Nurb", 101, "CLOSED", 2, 2, 2, 16, 1.0, -1, -1, 4, 1},
        {"Closed of a surface", "NurbsSurface", 100, "Closed", 2, 2, 2, 16, 1.0, -1, -1, 4, 1},
        {"unknown form word", "Nurb", 200, "Twisted", 2, 2, 2, 16, 1.0, -1, 0, 4, 0},
        {"47 values for 4 x 3", "Nurb", 200, "Open", 4, 3, 2, 47, 1.0, -1, 1, 0, -1},
        {"65536 x 65536 on 8 points", "Nurb", 200, "Open", 65536, 65536, 2, 32, 1.0, -1, 1, 0, -1},
        {"negative count", "NurbsSurface", 100, "Open", -2, 2, 2, 16, 1.0, -1, 1, 0, -1},
        {"weight 0.00001", "Nurb", 200, "Open", 2, 2, 2, 16, 0.00001, -1, 2, 4, -1},
        {"weight 0.000011", "Nurb", 200, "Open", 2, 2, 2, 16, 0.000011, -1, -1, 4, -1},
        {"weight NaN", "Nurb", 200, "Open", 2, 2, 2, 16, std::nan(""), -1, 2, 4, -1},
        // An order past what the knots hold sizes nothing.
        {"order 2^30 of a NURBS", "Nurb", 200, "Open", 2, 2, 1 << 30, 16, 1.0, -1, 5, 0, -1},
        {"order 2^30 of a surface", "NurbsSurface", 100, "Open", 2, 2, 1 << 30, 16, 1.0, -1, 3, 0, -1},
        {"U knots one short", "Nurb", 200, "Open", 2, 2, 2, 16, 1.0, 3, 5, 4, -1},
        {"surface U knots one long", "NurbsSurface", 100, "Open", 2, 2, 2, 16, 1.0, 5, 3, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool nurb = std::strcmp(c.subType, "Nurb") == 0;
        KZelScene* read = nullptr;
        const int error = ReadOne(c.subType, [&](KZel& zel) {
            zel.FieldWriteI(nurb ? "NurbVersion" : "NurbsSurfaceVersion", c.version);
            Two(zel, nurb ? "NurbOrder" : "NurbsSurfaceOrder", c.order, c.order);
            Two(zel, "Dimensions", c.u, c.v);
            Words(zel, c.form, c.form);
            // One point more than needed is made and the list is then cut to the exact length: 47
            // / 4 + 1 = 12 points, or 48 values, of which the last is dropped. Rounding up this
            // way allows a length that ends in the middle of a point.
            std::vector<double> points = Points(c.pointValues / 4 + 1, c.weight);
            points.resize(static_cast<size_t>(c.pointValues));
            Doubles(zel, "Points", points);
            // 2 points of order 2: open 4 knots, closed and periodic 5.
            const size_t knots = c.formRead == 0 || c.formRead == 1 ? 5 : 4;
            // With four knots expected for two open points of order 2, the table's 3 is one short
            // and its 5 one long. V keeps the fitting number, so only U can be at fault.
            Doubles(zel, "KnotVectorU", std::vector<double>(c.knotsU >= 0 ? size_t(c.knotsU) : knots, 0.0));
            Doubles(zel, "KnotVectorV", std::vector<double>(knots, 0.0));
        }, read);
        EXPECT_EQ(error, c.error);
        // Both classes are handled as KZelNurbsGrid for the point count they share. The form
        // getter needs the concrete type again, hence the casts back below.
        KZelNurbsGrid* grid = nurb ? static_cast<KZelNurbsGrid*>(read->GetSrcObject(KZelNurb::ClassId, 0))
                                   : static_cast<KZelNurbsGrid*>(read->GetSrcObject(KZelNurbsSurface::ClassId, 0));
        ASSERT_NE(grid, nullptr) << "the object is kept";
        EXPECT_EQ(grid->GetControlPointsCount(), c.points);
        if (c.formRead >= 0) {
            const int form = nurb ? int(static_cast<KZelNurb*>(grid)->GetNurbUType())
                                  : int(static_cast<KZelNurbsSurface*>(grid)->GetNurbUType());
            EXPECT_EQ(form, c.formRead);
        }
    }
}

} // namespace
