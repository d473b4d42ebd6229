// The version-6 reader's geometry: meshes, layer elements and layers, shapes, surfaces,
// curves, subdivisions and deformers. Records are written by hand (each in ASCII and
// binary) and read by the readers directly, or written by the version-6 writer and read back.

#include "zel6_reader_fixture.h"

#include "fileio/kzel.h"
#include "formats/native/kzelnativegeometry.h"
#include "formats/native/kzelnativewriter.h"
#include "formats/native/kzelreaderzel6geometry.h"
#include "formats/native/kzelreaderzel6impl.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbsgrid.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsubdiv.h"
#include "scene/kzelconstraintparent.h"
#include "scene/kzelnode.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zel6readertest;
typedef KZelLayerElement E;
typedef KZel6Geometry G;

// Tests one reading function at a time: ReadBlock writes a block, steers an engine into it and
// hands the reader over, so a failure points at that function and not at the frame around it.
class Zel6GeometryTest : public Zel6ReaderTest
{
protected:
    void TearDown() override
    {
        // Released before the base class destroys the importer on which the reader was built.
        mReader.reset();
        Zel6ReaderTest::TearDown();
    }

    /// The records of one object block, written by the caller, read by `read` with the
    /// reader's engine on that block; the reader's and the engine's errors are kept.
    bool ReadBlock(const std::function<void(KZel&)>& records, bool binary,
                   const std::function<bool(KZelReaderZel6Impl&)>& read)
    {
        // The block sits in a "Geometry" object of sub-type "Mesh" whatever is tested, curves,
        // clusters and constraints included. That does no harm, as the function under test is
        // called directly and not chosen from the object's header.
        const std::string path = MakeFile6(Path(binary ? "block.zel" : "block-text.zel"), [&](KZel& zel) {
            WriteObjects6(zel, [&] { WriteObject6(zel, "Geometry", "Geometry::X", "Mesh", [&] { records(zel); }); });
        }, binary);
        // A fresh reader for each block means that its error starts at -1, and an error kept
        // afterwards belongs to this block.
        mReader = MakeReader();
        KZelReaderZel6Impl& impl = *mReader->GetImpl();
        KZel zel;
        EXPECT_TRUE(zel.ProjectOpen(path.c_str(), nullptr, false, true));
        // Each level takes a field begin and then a block begin. After both levels the engine
        // stands inside the object's block, where the functions under test look for their fields.
        EXPECT_TRUE(zel.FieldReadBegin("Objects") && zel.FieldReadBlockBegin());
        EXPECT_TRUE(zel.FieldReadBegin("Geometry") && zel.FieldReadBlockBegin());
        // The reader is lent the local engine for the call and gets its own back straight after.
        // Leaving it would let the reader keep a pointer to an engine that ends with this
        // function.
        KZel* own = impl.mZel;
        impl.mZel = &zel;
        const bool answer = read(impl);
        impl.mZel = own;
        // Both errors are copied before the engine closes. A null text from the engine becomes an
        // empty one, so cases can simply expect "".
        mReaderError = impl.mError.GetLastErrorID();
        mEngineError = zel.GetLastErrorString() ? zel.GetLastErrorString() : "";
        zel.ProjectClose();
        return answer;
    }

    KZelMesh* NewMesh() { return KZelMesh::Create(mManager, "M"); }

    std::unique_ptr<KZelReaderZel6> mReader;
    // The outcome of the last ReadBlock; -1 means the reader reported no error.
    int mReaderError = -1;
    std::string mEngineError;
};

// Puts all values into one field, as the reader expects a list; several fields of the same name
// would be separate records.
void Ints(KZel& zel, const char* name, std::initializer_list<int> values)
{
    zel.FieldWriteBegin(name);
    for (int v : values)
        zel.FieldWriteI(v);
    zel.FieldWriteEnd();
}

void Doubles(KZel& zel, const char* name, const std::vector<double>& values)
{
    zel.FieldWriteBegin(name);
    for (double v : values)
        zel.FieldWriteD(v);
    zel.FieldWriteEnd();
}

void Texts(KZel& zel, const char* name, std::initializer_list<const char*> values)
{
    zel.FieldWriteBegin(name);
    for (const char* v : values)
        zel.FieldWriteC(v);
    zel.FieldWriteEnd();
}

/// A layer-element record: number, then a block of the header and the caller's fields.
void Element(KZel& zel, const char* field, int number, int version, const char* mapping, const char* reference,
             const std::function<void()>& fields)
{
    zel.FieldWriteBegin(field);
    zel.FieldWriteI(number);
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", version);
    // The name carries a class prefix before the "::", which reading takes off: the element ends
    // up called "Named".
    zel.FieldWriteS("Name", "Element::Named");
    zel.FieldWriteC("MappingInformationType", mapping);
    zel.FieldWriteC("ReferenceInformationType", reference);
    fields();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

/// A "Layer" record placing (type, typed index) pairs.
void Layer(KZel& zel, int index, std::initializer_list<std::pair<const char*, int>> entries)
{
    zel.FieldWriteBegin("Layer");
    zel.FieldWriteI(index);
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    for (const auto& entry : entries) {
        // Each pair becomes a "LayerElement" block of its own, so a layer can name the same type
        // several times, as the tests do with out-of-range places.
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

std::vector<int> Polygon(const KZelMesh& mesh, int p)
{
    std::vector<int> corners;
    for (int k = 0; k < mesh.GetPolygonSize(p); ++k)
        corners.push_back(mesh.GetPolygonVertex(p, k));
    return corners;
}

template <typename T>
std::vector<int> IndexesOf(const T* element)
{
    // A null element gives an empty list, just as an element without indexes does. Tests that must
    // tell the two apart check the pointer first.
    std::vector<int> values;
    for (int i = 0; element && i < element->GetIndexArray().GetCount(); ++i)
        values.push_back(element->GetIndexArray().GetAt(i));
    return values;
}

// ---------------------------------------------------------------------------------------
// Meshes

TEST_F(Zel6GeometryTest, MeshPointsPolygonsAndSubdivisionDisplay)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        KZelMesh* mesh = NewMesh();
        // A starting value different from the 7 in the block, so the check below can tell whether
        // the field was taken.
        mesh->SetMeshPreviewDivisionLevels(3);
        ReadBlock(
            [](KZel& zel) {
                Doubles(zel, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
                // The last corner of a polygon is stored as minus its index, minus one: -3 closes
                // the first triangle with point 2 and -1 closes the second with point 0, giving 0,
                // 1, 2 and 2, 3, 0.
                Ints(zel, "PolygonVertexIndex", {0, 1, -3, 2, 3, -1});
                zel.FieldWriteI("PreviewDivisionLevels", 7);
            },
            binary, [&](KZelReaderZel6Impl& r) { return G::ReadMesh(r, *mesh); });
        ASSERT_EQ(mesh->GetControlPointsCount(), 4);
        EXPECT_EQ(mesh->GetControlPointAt(2)[1], 1.0);
        ASSERT_EQ(mesh->GetPolygonCount(), 2);
        EXPECT_EQ(Polygon(*mesh, 0), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(Polygon(*mesh, 1), (std::vector<int>{2, 3, 0}));
        // Without "Smoothness" none of the display fields is taken.
        EXPECT_EQ(mesh->GetMeshPreviewDivisionLevels(), 3);
        mesh->Destroy();

        // 7 values are two points; a list without a closing negative still ends its polygon;
        // indices past the points (and INT_MIN) are left out with reader error 0.
        mesh = NewMesh();
        ReadBlock(
            [](KZel& zel) {
                Doubles(zel, "Vertices", {0, 0, 0, 1, 1, 1, 9});
                // With two points, 0 is kept, 5 lies past them and INT_MIN matches no point and
                // does not close the polygon either. The remaining 1, 0, 1 therefore join the
                // first corner, and one polygon 0, 1, 0, 1 comes out.
                Ints(zel, "PolygonVertexIndex", {0, 5, INT_MIN, 1, 0, 1});
            },
            binary, [&](KZelReaderZel6Impl& r) { return G::ReadMesh(r, *mesh); });
        EXPECT_EQ(mesh->GetControlPointsCount(), 2);
        ASSERT_EQ(mesh->GetPolygonCount(), 1);
        EXPECT_EQ(Polygon(*mesh, 0), (std::vector<int>{0, 1, 0, 1}));
        EXPECT_EQ(mReaderError, KZelReader::eFileCorrupted);
        mesh->Destroy();

        mesh = NewMesh();
        ReadBlock(
            [](KZel& zel) {
                // The counterpart of the first block: with "Smoothness" present the other display
                // fields are taken as well, so the preview level becomes 4.
                zel.FieldWriteI("Smoothness", 2);
                zel.FieldWriteI("PreviewDivisionLevels", 4);
                zel.FieldWriteB("PreserveBorders", true);
            },
            binary, [&](KZelReaderZel6Impl& r) {
                // This function takes the engine instead of the reader and gives no answer the
                // test uses, so the wrapper passes on the lent engine and answers true itself.
                KZelReadMeshSubdivision(*r.mZel, *mesh);
                return true;
            });
        EXPECT_EQ(mesh->GetMeshSmoothness(), 2);
        EXPECT_EQ(mesh->GetMeshPreviewDivisionLevels(), 4);
        EXPECT_TRUE(mesh->GetPreserveBorders());
        mesh->Destroy();
    }
}

// ---------------------------------------------------------------------------------------
// Layer elements

TEST_F(Zel6GeometryTest, LayerElementWordsAndFields)
{
    EXPECT_EQ(G::MappingModeFromName("ByPolygonVertex"), E::eByPolygonVertex);
    // Mapping words are matched by exact case; a word that does not match counts as no mapping.
    EXPECT_EQ(G::MappingModeFromName("bypolygonvertex"), E::eNoMappingInformation);
    // The tab belongs to the stored word: "Screen" with it is mode 12, while "Screen" without it
    // gets 5, the same as an empty word. Trimming the text before the lookup would break these
    // cases.
    const std::pair<const char*, int> blends[] = {{"Screen\t", 12}, {"Screen", 5},     {"MaxBlend", 30},
                                                  {"DremorBlend", 30}, {"Translucent", 0}, {"Hardlight\t", 17},
                                                  {"Add", 1},      {"", 5}};
    for (const auto& blend : blends)
        EXPECT_EQ(G::BlendModeFromName(blend.first), blend.second) << blend.first;

    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        KZelMesh* mesh = NewMesh();
        KArrayTemplate<KZelLayerElementNormal*> normals;
        KArrayTemplate<KZelLayerElementVertexColor*> colors;
        KArrayTemplate<KZelLayerElementTexture*> textures;
        KArrayTemplate<KZelLayerElementSmoothing*> smoothing;
        ReadBlock(
            [](KZel& zel) {
                // Ten values make three normals and leave the last one over. The reference word
                // "Index" still gets its index list here, unlike the colour element further down.
                Element(zel, "LayerElementNormal", 0, 101, "ByPolygonVertex", "Index", [&] {
                    Doubles(zel, "Normals", {0, 0, 1, 0, 1, 0, 1, 0, 0, 5});
                    Ints(zel, "NormalsIndex", {2, 1});
                });
                // A direct element has no use for indexes, so the list written with it must not be
                // kept.
                Element(zel, "LayerElementNormal", 1, 101, "ByVertice", "Direct", [&] {
                    Doubles(zel, "Normals", {0, 0, 1});
                    Ints(zel, "NormalsIndex", {0});
                });
                // For colours the word "Index" gives the Index mode, but the written "ColorIndex"
                // is not taken, so the element ends up with an empty index array.
                Element(zel, "LayerElementColor", 0, 101, "ByVertice", "Index", [&] {
                    Doubles(zel, "Colors", {1, 0, 0, 1});
                    Ints(zel, "ColorIndex", {0});
                });
                // The alphas lie on either side of the range from 0 to 1 and must come back
                // limited to it: 1.5 as 1 and -0.25 as 0.
                const std::pair<const char*, double> alphas[] = {{"Screen\t", 1.5}, {"MaxBlend", -0.25}};
                int number = 0;
                for (const auto& alpha : alphas) {
                    Element(zel, "LayerElementTexture", number++, 101, "AllSame", "IndexToDirect", [&] {
                        zel.FieldWriteC("BlendMode", alpha.first);
                        zel.FieldWriteD("TextureAlpha", alpha.second);
                        Ints(zel, "TextureId", {0});
                    });
                }
                // Gives neither blend mode nor alpha, to show what a texture element holds by
                // default: mode 5 and alpha 0.
                Element(zel, "LayerElementTexture", number++, 101, "AllSame", "IndexToDirect",
                        [&] { Ints(zel, "TextureId", {1}); });
                // No "TextureId": dropped.
                Element(zel, "LayerElementTexture", number++, 101, "AllSame", "IndexToDirect", [] {});
                // The same values in two versions. Version 101 reads them as yes or no, so 5
                // becomes 1; version 102 keeps the number, so 5 stays 5.
                Element(zel, "LayerElementSmoothing", 0, 101, "ByPolygon", "Direct",
                        [&] { Ints(zel, "Smoothing", {5, 0}); });
                Element(zel, "LayerElementSmoothing", 1, 102, "ByPolygon", "Direct",
                        [&] { Ints(zel, "Smoothing", {5, 0}); });
            },
            binary, [&](KZelReaderZel6Impl& r) {
                // The calls are chained, so a kind that failed would stop those after it, and
                // their lists would show up empty in the counts below. All work on the same block,
                // each finding its own records by field name.
                return G::ReadLayerElementsNormal(r, mesh, normals) && G::ReadLayerElementsColor(r, mesh, colors) &&
                       G::ReadLayerElementsTexture(r, mesh, textures, E::eDiffuseTextures) &&
                       G::ReadLayerElementsSmoothing(r, mesh, smoothing);
            });
        ASSERT_EQ(normals.GetCount(), 2);
        EXPECT_EQ(normals[0]->GetMappingMode(), E::eByPolygonVertex);
        EXPECT_EQ(std::string(normals[0]->GetName()), "Named");
        EXPECT_EQ(normals[0]->GetDirectArray().GetCount(), 3);
        EXPECT_EQ(IndexesOf(normals[0]), (std::vector<int>{2, 1}));
        EXPECT_EQ(normals[1]->GetReferenceMode(), E::eDirect);
        EXPECT_TRUE(IndexesOf(normals[1]).empty());
        ASSERT_EQ(colors.GetCount(), 1);
        EXPECT_EQ(colors[0]->GetReferenceMode(), E::eIndex);
        EXPECT_TRUE(IndexesOf(colors[0]).empty());
        // Four texture records were written and the one without ids does not count, so the third
        // entry is the one with the defaults.
        ASSERT_EQ(textures.GetCount(), 3);
        EXPECT_EQ(textures[0]->GetBlendMode(), 12);
        EXPECT_EQ(textures[0]->GetAlpha(), 1.0);
        EXPECT_EQ(textures[1]->GetBlendMode(), 30);
        EXPECT_EQ(textures[1]->GetAlpha(), 0.0);
        EXPECT_EQ(textures[2]->GetBlendMode(), 5);
        EXPECT_EQ(textures[2]->GetAlpha(), 0.0);
        ASSERT_EQ(smoothing.GetCount(), 2);
        EXPECT_EQ(smoothing[0]->GetDirectArray().GetAt(0), 1);
        EXPECT_EQ(smoothing[1]->GetDirectArray().GetAt(0), 5);
        mesh->Destroy();
    }
}

// ---------------------------------------------------------------------------------------
// Layers

TEST_F(Zel6GeometryTest, LayersPlaceElementsByTheirPositions)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        KZelMesh* mesh = NewMesh();
        ReadBlock(
            [](KZel& zel) {
                // A layer names a record by its place among the records of its kind; the number
                // each record carries (here as the writer gives them, by layer with some
                // skipped, and twice the same) names nothing.
                Element(zel, "LayerElementColor", 1, 101, "ByVertice", "Direct",
                        [&] { Doubles(zel, "Colors", {0.5, 0.5, 0.5, 1}); });
                // The two normal records carry the same number and different vectors, so the
                // checks can tell which of them a layer received.
                Element(zel, "LayerElementNormal", 0, 101, "ByVertice", "Direct",
                        [&] { Doubles(zel, "Normals", {0, 0, 1}); });
                Element(zel, "LayerElementNormal", 0, 101, "ByVertice", "Direct",
                        [&] { Doubles(zel, "Normals", {1, 0, 0}); });
                // Without ids a texture record keeps nothing and takes no place.
                Element(zel, "LayerElementTexture", 0, 101, "AllSame", "IndexToDirect", [] {});
                Element(zel, "LayerElementTexture", 1, 101, "AllSame", "IndexToDirect",
                        [&] { Ints(zel, "TextureId", {3}); });
                // Places outside the list, -5 and INT_MAX, are passed over and do not stop the
                // valid 0 after them. Texture 0 is the record with id 3, because the one before it
                // was not kept. The unknown type is skipped.
                Layer(zel, 0,
                      {{"LayerElementMaterial", 0}, {"LayerElementTexture", 0}, {"LayerElementColor", 0},
                       {"LayerElementNormal", -5}, {"LayerElementNormal", INT_MAX}, {"LayerElementNormal", 0},
                       {"Unknown", 0}});
                // Asks for the second record of three kinds. Normals have one; colours and
                // textures have a single kept record, so those two stay unset on this layer.
                Layer(zel, 1, {{"LayerElementColor", 1}, {"LayerElementTexture", 1}, {"LayerElementNormal", 1}});
                // The large index must add one layer at the end and not a thousand in between. The
                // negative index in the next record adds none.
                Layer(zel, 1000, {{"LayerElementColor", 0}});
                Layer(zel, -1, {{"LayerElementColor", 0}});
            },
            binary, [&](KZelReaderZel6Impl& r) { return G::ReadLayers(r, mesh); });
        // Layers 0 and 1, and one for the record past them (which places nothing).
        ASSERT_EQ(mesh->GetLayerCount(), 3);
        const KZelLayer* first = mesh->GetLayer(0);
        const KZelLayer* second = mesh->GetLayer(1);
        // No material record was written, yet the layer names one: it gets an element made for it,
        // with the mapping for the whole mesh and direct reference.
        ASSERT_NE(first->GetMaterials(), nullptr);
        EXPECT_EQ(first->GetMaterials()->GetMappingMode(), E::eAllSame);
        EXPECT_EQ(first->GetMaterials()->GetReferenceMode(), E::eDirect);
        EXPECT_EQ(IndexesOf(first->GetTextures(E::eDiffuseTextures)), (std::vector<int>{3}));
        ASSERT_NE(first->GetVertexColors(), nullptr);
        EXPECT_EQ(first->GetVertexColors()->GetDirectArray().GetCount(), 1);
        ASSERT_NE(first->GetNormals(), nullptr);
        EXPECT_EQ(first->GetNormals()->GetDirectArray().GetAt(0), KZelVector4(0, 0, 1, 0));
        EXPECT_EQ(second->GetVertexColors(), nullptr);
        EXPECT_EQ(second->GetTextures(E::eDiffuseTextures), nullptr);
        ASSERT_NE(second->GetNormals(), nullptr);
        EXPECT_EQ(second->GetNormals()->GetDirectArray().GetAt(0), KZelVector4(1, 0, 0, 0));
        EXPECT_EQ(mesh->GetLayer(2)->GetVertexColors(), nullptr);
        mesh->Destroy();
    }
}

TEST_F(Zel6GeometryTest, UserDataElementsKeepSupportedTypes)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        KZelMesh* mesh = NewMesh();
        KArrayTemplate<KZelLayerElementUserData*> list;
        // Writes one named array of values with its type name; the type name decides whether the
        // reader can keep it.
        auto array = [](KZel& zel, const char* type, const char* name, const std::vector<double>& values) {
            zel.FieldWriteBegin("UserDataArray");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteS("UserDataType", type);
            zel.FieldWriteS("UserDataName", name);
            Doubles(zel, "UserData", values);
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        };
        ReadBlock(
            [&](KZel& zel) {
                zel.FieldWriteBegin("LayerElementUserData");
                zel.FieldWriteI(0);
                zel.FieldWriteBlockBegin();
                zel.FieldWriteI("UserDataId", 7);
                // The array stands before the version, name and mapping fields. All of them must
                // still be found, so reading may not depend on the order of the fields in the
                // block.
                array(zel, DTDouble.GetName(), "Heat", {0.5, 2, 4});
                zel.FieldWriteI("Version", 101);
                zel.FieldWriteS("Name", "Data::Warm");
                zel.FieldWriteC("MappingInformationType", "ByVertice");
                zel.FieldWriteC("ReferenceInformationType", "IndexToDirect");
                // Eight indexes point into three values. Both counts are checked, so a reader that
                // sized one by the other would be noticed.
                Ints(zel, "UserDataIndex", {0, 1, 2, 2, 1, 0, 0, 1});
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
                // The only array of this element has a text type, which is not supported; with
                // nothing left to hold, the element is not added to the list at all.
                zel.FieldWriteBegin("LayerElementUserData");
                zel.FieldWriteI(1);
                zel.FieldWriteBlockBegin();
                array(zel, "KString", "Words", {1});
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            },
            binary, [&](KZelReaderZel6Impl& r) { return G::ReadUserDataElements(r, mesh, list); });
        ASSERT_EQ(list.GetCount(), 1);
        KZelLayerElementUserData* element = list[0];
        EXPECT_EQ(element->GetId(), 7);
        EXPECT_EQ(std::string(element->GetName()), "Warm");
        EXPECT_EQ(element->GetReferenceMode(), E::eIndexToDirect);
        EXPECT_EQ(element->GetIndexArray().GetCount(), 8);
        EXPECT_EQ(element->GetArrayCount(0), 3);
        mesh->Destroy();
    }
}

// ---------------------------------------------------------------------------------------
// Shapes

TEST_F(Zel6GeometryTest, ShapesMakeOneBlendShape)
{
    // The same moves are written for points and for normals, so one expected number serves for
    // both.
    auto shape = [](KZel& zel, const char* name, std::initializer_list<int> indexes, const std::vector<double>& moves) {
        zel.FieldWriteBegin("Shape");
        zel.FieldWriteS(name);
        zel.FieldWriteBlockBegin();
        Ints(zel, "Indexes", indexes);
        Doubles(zel, "Vertices", moves);
        Doubles(zel, "Normals", moves);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    };
    const auto records = [&](KZel& zel) {
        // The part before the dot names the blend shape and the part after it the channel. Both
        // records start with "Smile", so they share one blend shape and become its channels "Open"
        // and "Wide".
        shape(zel, "Shape::Smile.Open", {1}, {0, 2, 0});
        // The mesh has two points, so index 0 is used while 7 and -1 are passed over together with
        // their moves of 5.
        shape(zel, "Shape::Smile.Wide", {0, 7, -1}, {1, 0, 0, 5, 5, 5, 5, 5, 5});
    };
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        KZelMesh* mesh = NewMesh();
        mesh->InitControlPoints(2);
        mesh->CreateLayer();
        // The mesh gets a normal for each of its two points, against which the shape's normals can
        // be made; the shape then has a layer of its own to hold them.
        KZelLayerElementNormal* normals = KZelLayerElementNormal::Create(mesh, "");
        normals->GetDirectArray().Add(KZelVector4(0, 0, 1, 0));
        normals->GetDirectArray().Add(KZelVector4(0, 0, 1, 0));
        mesh->GetLayer(0)->SetNormals(normals);
        ReadBlock(records, binary, [&](KZelReaderZel6Impl& r) { return G::ReadShapes(r, *mesh); });
        ASSERT_EQ(mesh->GetDeformerCount(KZelDeformer::eBlendShape), 1);
        auto* blend = static_cast<KZelBlendShape*>(mesh->GetDeformer(0, KZelDeformer::eBlendShape));
        EXPECT_EQ(std::string(blend->GetName()), "Smile");
        ASSERT_EQ(blend->GetBlendShapeChannelCount(), 2);
        EXPECT_EQ(std::string(blend->GetBlendShapeChannel(0)->GetName()), "Open");
        EXPECT_EQ(std::string(blend->GetBlendShapeChannel(1)->GetName()), "Wide");
        KZelShape* open = blend->GetBlendShapeChannel(0)->GetTargetShape(0);
        KZelShape* wide = blend->GetBlendShapeChannel(1)->GetTargetShape(0);
        // The shape itself keeps the full name, dot included; just the channel and the blend shape
        // get the parts.
        EXPECT_EQ(std::string(open->GetName()), "Smile.Open");
        // Index 1 moves by (0, 2, 0), so the y of both point 1 and normal 1 becomes 2.
        EXPECT_EQ(open->GetControlPointAt(1)[1], 2.0);
        EXPECT_EQ(open->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(1)[1], 2.0);
        // Indexes past the points are passed over, with reader error 0.
        EXPECT_EQ(wide->GetControlPointAt(0)[0], 1.0);
        EXPECT_EQ(mReaderError, KZelReader::eFileCorrupted);
        mesh->Destroy();

        // On a NURB the points move and no normal is made.
        KZelNurb* nurb = KZelNurb::Create(mManager, "N");
        // Order 1 with 2 by 1 points gives a grid of two points, the same number as the mesh, so
        // the same records can be used.
        nurb->SetOrder(1, 1);
        nurb->InitControlPoints(2, KZelNurb::eOpen, 1, KZelNurb::eOpen);
        ReadBlock(records, binary, [&](KZelReaderZel6Impl& r) { return G::ReadShapes(r, *nurb); });
        ASSERT_EQ(nurb->GetDeformerCount(KZelDeformer::eBlendShape), 1);
        auto* nurbBlend = static_cast<KZelBlendShape*>(nurb->GetDeformer(0, KZelDeformer::eBlendShape));
        KZelShape* moved = nurbBlend->GetBlendShapeChannel(0)->GetTargetShape(0);
        EXPECT_EQ(moved->GetControlPointAt(1)[1], 2.0);
        EXPECT_EQ(moved->GetLayerCount(), 0);
        nurb->Destroy();

        // With the option off the very same records must leave the mesh without any deformer. It
        // is turned on again because the second pass uses the same settings.
        ImportOption("Shape", false);
        mesh = NewMesh();
        ReadBlock(records, binary, [&](KZelReaderZel6Impl& r) { return G::ReadShapes(r, *mesh); });
        EXPECT_EQ(mesh->GetDeformerCount(), 0);
        mesh->Destroy();
        ImportOption("Shape", true);
    }
}

// ---------------------------------------------------------------------------------------
// Surfaces and curves

TEST_F(Zel6GeometryTest, NurbsChecksTheirCountsAndWeights)
{
    // One surface with a change to its records. mReaderError is the number the reader keeps, -1
    // for none, and mEngineError the text left in the field engine. mName is more than a label:
    // the records and some checks are chosen by comparing it, so renaming a case changes what is
    // written.
    struct Case
    {
        const char* mName;
        bool mSurface;
        std::function<void(KZel&)> mChange;
        bool mAnswer;
        int mReaderError;
        std::string mEngineError;
    };
    // A grid of 2 by 2 points with four values each, x, y, z and weight: 16 numbers.
    const std::vector<double> points(2 * 2 * 4, 1.0);
    // An open direction takes points plus order knots, here 2 + 2 = 4.
    const std::vector<double> knots = {0, 0, 1, 1};
    const Case cases[] = {
        {"valid nurb", false, [&](KZel& zel) { Doubles(zel, "Points", points); }, true, -1, ""},
        {"periodic in lower case", false,
         [&](KZel& zel) { Doubles(zel, "Points", points); }, true, -1, ""},
        {"one point value short", false,
         [&](KZel& zel) { Doubles(zel, "Points", std::vector<double>(15, 1.0)); }, false, 1,
         "Control point definition error (wrong number of data)."},
        {"weight 1e-5", false,
         [&](KZel& zel) {
             // Position 3 is the weight of the first point. This value is refused while 2e-5 in
             // the next case passes, which pins the limit to 1e-5: a weight has to be above it.
             std::vector<double> p = points;
             p[3] = 1e-5;
             Doubles(zel, "Points", p);
         },
         false, 2, "Weight of control point must be greater than 0 (invalid data)."},
        {"weight 2e-5", false,
         [&](KZel& zel) {
             std::vector<double> p = points;
             p[3] = 2e-5;
             Doubles(zel, "Points", p);
         },
         true, -1, ""},
        {"long knots on a nurb", false,
         [&](KZel& zel) {
             Doubles(zel, "Points", points);
             // The fifth knot is one too many for an open direction. The older nurb record accepts
             // the list, while the surface record in the next case refuses it with error 3.
             Doubles(zel, "KnotVectorU", {0, 0, 1, 1, 9});
         },
         true, -1, ""},
        {"long knots on a surface", true,
         [&](KZel& zel) {
             Doubles(zel, "Points", points);
             Doubles(zel, "KnotVectorU", {0, 0, 1, 1, 9});
         },
         false, 3, "U knot vector definition error (wrong number of data)."},
        {"huge grid with 8 points", false,
         [&](KZel& zel) {
             // The product of the dimensions, ten thousand million, does not fit in 32 bits. The
             // size has to be compared with the eight values at hand before anything is allocated
             // for the grid.
             zel.FieldWriteBegin("Dimensions");
             zel.FieldWriteI(100000);
             zel.FieldWriteI(100000);
             zel.FieldWriteEnd();
             Doubles(zel, "Points", std::vector<double>(8, 1.0));
         },
         false, 1, "Control point definition error (wrong number of data)."},
        {"unknown form", false,
         [&](KZel& zel) {
             // An unknown form reads as periodic: five knots for two points of order 2.
             Texts(zel, "Form", {"Twisted", "Open"});
             Doubles(zel, "Points", points);
             Doubles(zel, "KnotVectorU", {0, 1, 2, 3, 4});
         },
         false, 0, "Type of nurb unknown (invalid data)."},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.mName) + (binary ? " binary" : " ascii"));
            // The first word of the form is written in lower case for this case and has to be
            // recognised as periodic all the same, so it also needs the five knots of a periodic
            // direction.
            const bool periodic = std::string(c.mName) == "periodic in lower case";
            const auto records = [&](KZel& zel) {
                // The two kinds of surface name their order field differently; the other fields
                // written here are common to both.
                Ints(zel, c.mSurface ? "NurbsSurfaceOrder" : "NurbOrder", {2, 2});
                // A later "Form" or "Dimensions" of the case is its second record: only the
                // first is read, so the case writes its own first.
                if (std::string(c.mName) != "unknown form")
                    Texts(zel, "Form", {periodic ? "periodic" : "Open", "Open"});
                if (std::string(c.mName) != "huge grid with 8 points")
                    Ints(zel, "Dimensions", {2, 2});
                c.mChange(zel);
                // The cases left out have already written a "KnotVectorU" in mChange, and a second
                // record would go unread.
                if (std::string(c.mName) != "long knots on a nurb" && std::string(c.mName) != "long knots on a surface" &&
                    std::string(c.mName) != "unknown form")
                    Doubles(zel, "KnotVectorU", periodic ? std::vector<double>{0, 1, 2, 3, 4} : knots);
                // The second direction is open with valid knots in every case, so an error can
                // come from the first direction, the points or the form only.
                Doubles(zel, "KnotVectorV", knots);
            };
            bool answer = false;
            if (c.mSurface) {
                KZelNurbsSurface* surface = KZelNurbsSurface::Create(mManager, "S");
                answer = ReadBlock(records, binary, [&](KZelReaderZel6Impl& r) { return G::ReadNurbsSurface(r, *surface); });
                surface->Destroy();
            } else {
                KZelNurb* nurb = KZelNurb::Create(mManager, "N");
                answer = ReadBlock(records, binary, [&](KZelReaderZel6Impl& r) { return G::ReadNurb(r, *nurb); });
                if (c.mAnswer) {
                    EXPECT_EQ(nurb->GetControlPointsCount(), 4);
                    EXPECT_EQ(nurb->GetNurbUType(), periodic ? KZelNurb::ePeriodic : KZelNurb::eOpen);
                }
                if (std::string(c.mName) == "weight 1e-5") {
                    // The weight is judged after the points have been stored, so the refused value
                    // can still be seen in the nurb.
                    EXPECT_EQ(nurb->GetControlPointAt(0)[3], 1e-5);
                }
                if (std::string(c.mName) == "huge grid with 8 points") {
                    // The count of zero shows that the grid was refused before any point was made.
                    EXPECT_EQ(nurb->GetControlPointsCount(), 0);
                }
                nurb->Destroy();
            }
            EXPECT_EQ(answer, c.mAnswer);
            EXPECT_EQ(mReaderError, c.mReaderError);
            EXPECT_EQ(mEngineError.empty() ? std::string() : mEngineError, c.mEngineError);
        }
    }
}

TEST_F(Zel6GeometryTest, PatchTypesAndGrid)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        KZelPatch* patch = KZelPatch::Create(mManager, "P");
        ReadBlock(
            [](KZel& zel) {
                // Two points along U and one along V, with three values per point: patch points
                // carry no weight in the file, and reading gives them a weight of 1.
                Ints(zel, "Dimensions", {2, 1});
                Ints(zel, "Closed", {1, 0});
                Doubles(zel, "Points", {1, 2, 3, 4, 5, 6});
            },
            binary, [&](KZelReaderZel6Impl& r) { return G::ReadPatch(r, *patch); });
        // The block has no "PatchType", which reads as linear in both directions.
        EXPECT_EQ(patch->GetPatchUType(), KZelPatch::eLinear);
        EXPECT_EQ(patch->GetPatchVType(), KZelPatch::eLinear);
        EXPECT_TRUE(patch->GetUClosed());
        ASSERT_EQ(patch->GetControlPointsCount(), 2);
        EXPECT_EQ(patch->GetControlPointAt(1)[2], 6.0);
        EXPECT_EQ(patch->GetControlPointAt(1)[3], 1.0);
        patch->Destroy();

        patch = KZelPatch::Create(mManager, "P");
        ReadBlock(
            [](KZel& zel) {
                Texts(zel, "PatchType", {"bspline", "linear"});
                // A negative dimension must leave the patch without points and report the file as
                // corrupted, although both type words are valid.
                Ints(zel, "Dimensions", {-2, 4});
            },
            binary, [&](KZelReaderZel6Impl& r) { return G::ReadPatch(r, *patch); });
        EXPECT_EQ(patch->GetControlPointsCount(), 0);
        EXPECT_EQ(mReaderError, KZelReader::eFileCorrupted);
        patch->Destroy();
    }
    // Case does not matter for patch types, unlike for the mapping words of layer elements. An
    // empty word gives 4, the same as "linear".
    const std::pair<const char*, int> types[] = {{"Bezier", 0},  {"BEZIERQUADRIC", 1}, {"Cardinal", 2},
                                                 {"BSpline", 3}, {"linear", 4},        {"", 4}};
    for (const auto& type : types)
        EXPECT_EQ(KZelPatchTypeFromName(type.first), type.second) << type.first;
}

TEST_F(Zel6GeometryTest, CurvesAndSubdivisions)
{
    // A curve's fields and what must come of them. mPointCount tells how far a refused read got: 2
    // when the points had been stored before the fault was found, 0 when it was found earlier.
    struct Case
    {
        const char* mName;
        std::vector<double> mPoints;
        std::vector<double> mKnots;
        const char* mForm;
        bool mAnswer;
        int mReaderError;
        int mPointCount;
        // Written when not 0; what the curve holds after.
        int mDimension = 0;
        int mDimensionAfter = KZelNurbsCurve::e3D;
    };
    const std::vector<double> two(8, 1.0);
    // The errors differ by cause: 0 for an unknown form, 1 for a weight, 2 for the number of knots
    // and 3 for the number of point values. Ten values fail as 10 is no multiple of 4, and three
    // knots fail as two points of order 2 need four.
    const Case cases[] = {
        {"two points", two, {0, 0, 1, 1}, "periodic", false, 2, 2},
        {"open, two points", two, {0, 0, 1, 1}, "Open", true, -1, 2},
        {"ten values", std::vector<double>(10, 1.0), {0, 0, 1, 1}, "Open", false, 3, 0},
        {"one knot short", two, {0, 0, 1}, "Open", false, 2, 0},
        {"weight 1e-5", {0, 0, 0, 1e-5, 1, 1, 1, 1}, {0, 0, 1, 1}, "Open", false, 1, 2},
        {"unknown form", two, {0, 0, 1, 1}, "Spiral", false, 0, 0},
        {"two dimensions", two, {0, 0, 1, 1}, "Open", true, -1, 2, KZelNurbsCurve::e2D, KZelNurbsCurve::e2D},
        {"a dimension no curve has", two, {0, 0, 1, 1}, "Open", true, -1, 2, 6, KZelNurbsCurve::e3D},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.mName) + (binary ? " binary" : " ascii"));
            KZelNurbsCurve* curve = KZelNurbsCurve::Create(mManager, "C");
            const bool answer = ReadBlock(
                [&](KZel& zel) {
                    zel.FieldWriteI("Order", 2);
                    zel.FieldWriteC("Form", c.mForm);
                    if (c.mDimension != 0)
                        zel.FieldWriteI("Dimension", c.mDimension);
                    Doubles(zel, "Points", c.mPoints);
                    Doubles(zel, "KnotVector", c.mKnots);
                },
                binary, [&](KZelReaderZel6Impl& r) { return G::ReadNurbsCurve(r, *curve); });
            EXPECT_EQ(answer, c.mAnswer);
            EXPECT_EQ(mReaderError, c.mReaderError);
            // A periodic curve of two points of order 2 takes 5 knots: 4 are refused.
            if (std::string(c.mName) != "two points") {
                EXPECT_EQ(curve->GetControlPointsCount(), c.mPointCount);
            }
            // A dimension of 2 is taken over; 6 is no valid one and leaves the curve at three
            // dimensions without failing the read.
            EXPECT_EQ(static_cast<int>(curve->GetDimension()), c.mDimensionAfter);
            curve->Destroy();
        }
        SCOPED_TRACE(binary ? "binary" : "ascii");
        KZelSubdiv* subdiv = KZelSubdiv::Create(mManager, "D");
        // The level count comes straight from the file, so INT_MAX must be refused before levels
        // are made for it.
        ReadBlock([](KZel& zel) { zel.FieldWriteI("LevelCount", INT_MAX); }, binary,
                  [&](KZelReaderZel6Impl& r) { return G::ReadSubdiv(r, *subdiv); });
        EXPECT_EQ(subdiv->GetLevelCount(), 0);
        EXPECT_EQ(mReaderError, KZelReader::eFileCorrupted);
        // Uses the same object again, which shows that the refused count left it fit to take a
        // valid one.
        ReadBlock(
            [](KZel& zel) {
                zel.FieldWriteI("LevelCount", 2);
                zel.FieldWriteI("CurrentLevel", 1);
                zel.FieldWriteI("Smoothness", 3);
            },
            binary, [&](KZelReaderZel6Impl& r) { return G::ReadSubdiv(r, *subdiv); });
        EXPECT_EQ(subdiv->GetLevelCount(), 2);
        EXPECT_EQ(subdiv->GetCurrentLevel(), 1);
        EXPECT_EQ(subdiv->GetDisplaySmoothness(), 3);
        subdiv->Destroy();
    }
}

TEST_F(Zel6GeometryTest, SubdivisionOfTwoAttributesGetsItsBaseMeshOnly)
{
    KZelSubdiv* subdiv = KZelSubdiv::Create(mManager, "D");
    subdiv->InitSubdivLevel(2);
    KZelMesh* base = NewMesh();
    KZelNode* node = KZelNode::Create(mManager, "Smooth");
    // The order of the attributes decides their part: the subdivision has to be the node's first
    // attribute and the mesh that belongs to it comes second.
    node->SetNodeAttribute(subdiv);
    node->AddNodeAttribute(base);
    // The function is given a scene, not a node, so both the node and the subdivision have to be
    // reachable from it.
    mScene->GetRootNode()->AddChild(node);
    mScene->AddGeometry(subdiv);
    mReader = MakeReader();
    G::ConnectSubdivMeshes(*mReader->GetImpl(), *mScene);
    EXPECT_EQ(subdiv->GetBaseMesh(), base);
    // The node has just the one mesh. It serves as base, and there is no further attribute that
    // could be the finest mesh.
    EXPECT_EQ(subdiv->GetFinestMesh(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Deformers

KZelXMatrix Translation(double x)
{
    KZelXMatrix matrix;
    matrix.SetT(KZelVector4(x, 0, 0));
    return matrix;
}

TEST_F(Zel6GeometryTest, ClustersAndLinks)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        KZelCluster* cluster = KZelCluster::Create(mManager, "C");
        const KZelXMatrix link = Translation(3);
        ReadBlock(
            [&](KZel& zel) {
                // The mode is written in capitals and must still be recognised, so this word is
                // compared without regard to case.
                zel.FieldWriteC("Mode", "ADDITIVE");
                // Indexes and weights go together by position. Index 4 takes 0.5; -2 is dropped
                // along with its 0.25; 6 is third, where no weight is left, and gets 0. Closing
                // the gap first would wrongly give 0.25 to 6.
                Ints(zel, "Indexes", {4, -2, 6});
                Doubles(zel, "Weights", {0.5, 0.25});
                // "Transform" is left out on purpose of this block: the cluster must then use the
                // link's matrix for both.
                zel.FieldWriteDn("TransformLink", static_cast<const double*>(link), 16);
            },
            binary, [&](KZelReaderZel6Impl& r) { return G::ReadCluster(r, *cluster); });
        KZelXMatrix transform, readLink;
        cluster->GetTransformMatrix(transform);
        cluster->GetTransformLinkMatrix(readLink);
        EXPECT_EQ(transform, link);
        EXPECT_EQ(readLink, link);
        EXPECT_EQ(cluster->GetLinkMode(), KZelCluster::eAdditive);
        // The negative index is left out; the weight it lacks reads 0.
        ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
        EXPECT_EQ(cluster->GetControlPointIndices()[1], 6);
        EXPECT_EQ(cluster->GetControlPointWeights()[0], 0.5);
        EXPECT_EQ(cluster->GetControlPointWeights()[1], 0.0);
        EXPECT_EQ(mReaderError, KZelReader::eFileCorrupted);
        cluster->Destroy();

        cluster = KZelCluster::Create(mManager, "C");
        // Weights without any index belong to no point, so they must not make entries.
        ReadBlock([&](KZel& zel) { Doubles(zel, "Weights", {0.5}); }, binary,
                  [&](KZelReaderZel6Impl& r) { return G::ReadCluster(r, *cluster); });
        EXPECT_EQ(cluster->GetControlPointIndicesCount(), 0);
        cluster->Destroy();

        // Two "Link" records in one mesh, which must become two clusters of a single skin in the
        // order of the file.
        const auto links = [](KZel& zel) {
            for (const char* bone : {"Upper", "Lower"}) {
                zel.FieldWriteBegin("Link");
                zel.FieldWriteS(bone);
                zel.FieldWriteBlockBegin();
                Ints(zel, "Indexes", {0});
                Doubles(zel, "Weights", {1});
                // Here the record has an empty block after the name; the whole-file test further
                // down writes it without one. Both forms have to give the name.
                zel.FieldWriteBegin("AssociateModel");
                zel.FieldWriteS("Model::Rig");
                zel.FieldWriteBlockBegin();
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            }
        };
        KZelMesh* mesh = NewMesh();
        ReadBlock(links, binary, [&](KZelReaderZel6Impl& r) { return G::ReadLinks(r, *mesh); });
        ASSERT_EQ(mesh->GetDeformerCount(KZelDeformer::eSkin), 1);
        auto* skin = static_cast<KZelSkin*>(mesh->GetDeformer(0, KZelDeformer::eSkin));
        ASSERT_EQ(skin->GetClusterCount(), 2);
        EXPECT_EQ(std::string(skin->GetCluster(1)->GetLinkName().Buffer()), "Lower");
        // Read directly, without the later pass over the scene, the cluster holds just the names
        // as written, prefix included, and no nodes.
        EXPECT_EQ(std::string(skin->GetCluster(1)->GetAssociateModelName().Buffer()), "Model::Rig");
        mesh->Destroy();

        // Turning links off must leave the mesh with no deformer at all. The option is turned on
        // again for the second pass.
        ImportOption("Link", false);
        mesh = NewMesh();
        ReadBlock(links, binary, [&](KZelReaderZel6Impl& r) { return G::ReadLinks(r, *mesh); });
        EXPECT_EQ(mesh->GetDeformerCount(), 0);
        mesh->Destroy();
        ImportOption("Link", true);
    }
}

TEST_F(Zel6GeometryTest, ParentConstraintOffsetsByVersion)
{
    struct Case
    {
        int mVersion;
        bool mOffset;
        double mRotationX;
    };
    // The offset counts only when the version is 101 and the field is there. Otherwise the
    // rotation set beforehand, with an x of 1, has to survive.
    const Case cases[] = {{101, true, 10.0}, {100, true, 1.0}, {101, false, 1.0}};
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.mVersion) + (c.mOffset ? " with" : " without") +
                         (binary ? " binary" : " ascii"));
            KZelConstraintParent* constraint = KZelConstraintParent::Create(mManager, "Hold");
            KZelNode* source = KZelNode::Create(mManager, "Hand");
            // The "Offset" field names no source, so the constraint must have its source before
            // the block is read. Offsets different from the file's are then set, to show whether
            // they were replaced.
            constraint->AddConstraintSource(source);
            constraint->SetRotationOffset(source, KZelVector4(1, 2, 3));
            constraint->SetTranslationOffset(source, KZelVector4(4, 5, 6));
            ReadBlock(
                [&](KZel& zel) {
                    zel.FieldWriteI("Version", c.mVersion);
                    if (c.mOffset)
                        Doubles(zel, "Offset", {10, 20, 30, 40, 50, 60, 0, 0, 0});
                },
                binary, [&](KZelReaderZel6Impl& r) { return G::ReadConstraint(r, *constraint); });
            EXPECT_EQ(constraint->GetRotationOffset(source)[0], c.mRotationX);
            // The expected z follows from the same choice: 60, the sixth value of the field, when
            // the offset was taken, and 6 as set above when it was not.
            EXPECT_EQ(constraint->GetTranslationOffset(source)[2], c.mRotationX == 10.0 ? 60.0 : 6.0);
            constraint->Destroy();
            source->Destroy();
        }
    }
    // With constraints turned off the function answers false, even for an empty block in which
    // nothing could go wrong.
    ImportOption("Constraint", false);
    KZelConstraintParent* constraint = KZelConstraintParent::Create(mManager, "Hold");
    EXPECT_FALSE(ReadBlock([](KZel&) {}, false,
                           [&](KZelReaderZel6Impl& r) { return G::ReadConstraint(r, *constraint); }));
    constraint->Destroy();
}

// ---------------------------------------------------------------------------------------
// Whole files

TEST_F(Zel6GeometryTest, LinkRecordsFindTheirNodesAfterTheObjects)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        const std::string path = MakeFile6(Path("links.zel"), [](KZel& zel) {
            WriteDefinitions6(zel, {"Model", "Geometry"});
            WriteObjects6(zel, [&] {
                // The mesh comes before the models it links to, so the nodes do not exist yet when
                // the link is read. The names have to be kept and looked up once all objects are
                // there.
                WriteObject6(zel, "Geometry", "Geometry::Skin", "Mesh", [&] {
                    Doubles(zel, "Vertices", {0, 0, 0});
                    zel.FieldWriteBegin("Link");
                    // The bone is named with the "Model::" prefix and the associate model below
                    // without it; both spellings must lead to the node. The link has no indexes or
                    // weights, and still makes a cluster.
                    zel.FieldWriteS("Model::Bone");
                    zel.FieldWriteBlockBegin();
                    zel.FieldWriteBegin("AssociateModel");
                    zel.FieldWriteS("Rig");
                    zel.FieldWriteEnd();
                    zel.FieldWriteBlockEnd();
                    zel.FieldWriteEnd();
                });
                WriteObject6(zel, "Model", "Model::Bone", "Null");
                WriteObject6(zel, "Model", "Model::Rig", "Null");
            });
        }, binary);
        KZelScene* scene = Import(path);
        ASSERT_TRUE(mImported);
        KZelMesh* mesh = KZelCheckedCast<KZelMesh>(Member(*scene, KZelMesh::ClassId, "Skin"));
        ASSERT_NE(mesh, nullptr);
        auto* skin = static_cast<KZelSkin*>(mesh->GetDeformer(0, KZelDeformer::eSkin));
        ASSERT_NE(skin, nullptr);
        KZelCluster* cluster = skin->GetCluster(0);
        ASSERT_NE(cluster, nullptr);
        ASSERT_NE(cluster->GetLink(), nullptr);
        EXPECT_EQ(std::string(cluster->GetLink()->GetName()), "Bone");
        ASSERT_NE(cluster->GetAssociateModel(), nullptr);
        EXPECT_EQ(std::string(cluster->GetAssociateModel()->GetName()), "Rig");
        scene->Destroy();
    }
}

/// A mesh outside every node with elements on two layers, as the writer numbers them.
KZelMesh* LayeredMesh(KZelSdkManager* manager)
{
    KZelMesh* mesh = KZelMesh::Create(manager, "Layered");
    mesh->InitControlPoints(4);
    // The coordinates differ from point to point and from axis to axis, (3, 1.5, -3) for the last
    // one, so points or axes that changed places would be noticed.
    for (int i = 0; i < 4; ++i)
        mesh->SetControlPointAt(KZelVector4(i, i * 0.5, -i, 1.0), i);
    for (const auto& corners : {std::vector<int>{0, 1, 2}, std::vector<int>{2, 3, 0}}) {
        mesh->BeginPolygon();
        for (int corner : corners)
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
    }
    mesh->SetMeshSmoothness(KZelMesh::EMeshSmoothness(2));
    mesh->SetMeshPreviewDivisionLevels(5);
    mesh->CreateLayer();
    mesh->CreateLayer();
    auto* normals = static_cast<KZelLayerElementNormal*>(mesh->GetLayer(0)->CreateLayerElementOfType(E::eNormal));
    normals->SetMappingMode(E::eByVertice);
    // The z of each normal is its own index, which makes the fourth one (0, 0, 3), the value
    // MeshDifferences looks for.
    for (int i = 0; i < 4; ++i)
        normals->GetDirectArray().Add(KZelVector4(0, 0, i, 0));
    // Layer 0's colour in Index mode is not written: layer 1's is record 1, the first of its kind.
    auto* skipped = static_cast<KZelLayerElementVertexColor*>(mesh->GetLayer(0)->CreateLayerElementOfType(E::eVertexColor));
    // Index mode is what keeps this colour out of the file. It exists to shift the numbering: it
    // takes a place in the writer's list of layers without a record to match.
    skipped->SetReferenceMode(E::eIndex);
    auto* colors = static_cast<KZelLayerElementVertexColor*>(mesh->GetLayer(1)->CreateLayerElementOfType(E::eVertexColor));
    colors->SetMappingMode(E::eByPolygonVertex);
    colors->SetReferenceMode(E::eIndexToDirect);
    colors->GetDirectArray().Add(KZelColor(1, 0.5, 0.25, 1));
    // Mapping by polygon corner needs one index per corner: two triangles of three corners make
    // six.
    for (int i = 0; i < 6; ++i)
        colors->GetIndexArray().Add(0);
    // The last argument asks for the UVs and not the texture of this type, since the two share one
    // type number.
    auto* uvs = static_cast<KZelLayerElementUV*>(mesh->GetLayer(1)->CreateLayerElementOfType(E::eDiffuseTextures, true));
    uvs->SetMappingMode(E::eByPolygonVertex);
    uvs->SetReferenceMode(E::eIndexToDirect);
    uvs->GetDirectArray().Add(KZelVector2(0.5, 0.25));
    for (int i = 0; i < 6; ++i)
        uvs->GetIndexArray().Add(0);
    auto* smoothing = static_cast<KZelLayerElementSmoothing*>(mesh->GetLayer(1)->CreateLayerElementOfType(E::eSmoothing));
    smoothing->SetMappingMode(E::eByPolygon);
    // One value for each of the two polygons, and different ones, so that a swap would show.
    smoothing->GetDirectArray().Add(1);
    smoothing->GetDirectArray().Add(0);
    auto* crease = static_cast<KZelLayerElementCrease*>(mesh->GetLayer(0)->CreateLayerElementOfType(E::eEdgeCrease));
    crease->SetMappingMode(E::eByEdge);
    crease->GetDirectArray().Add(0.5);
    return mesh;
}

/// The differences of two meshes' points, polygons, display values and layer elements.
std::vector<std::string> MeshDifferences(KZelMesh& a, KZelMesh& b)
{
    // Gathers every difference instead of stopping at the first. The caller compares the whole
    // list, so both the wording and the order of the notes are part of what it relies on.
    std::vector<std::string> out;
    auto note = [&](bool same, const std::string& what) {
        if (!same)
            out.push_back(what);
    };
    note(a.GetControlPointsCount() == b.GetControlPointsCount(), "point count");
    // Runs to the smaller count, so points that are absent from one mesh are reported once as a
    // count and not read past the end.
    for (int i = 0; i < a.GetControlPointsCount() && i < b.GetControlPointsCount(); ++i) {
        // Compares x, y and z and leaves the weight out. A point that differs on several axes is
        // noted once for each of them.
        for (int k = 0; k < 3; ++k)
            note(a.GetControlPointAt(i)[k] == b.GetControlPointAt(i)[k], "point " + std::to_string(i));
    }
    note(a.GetPolygonCount() == b.GetPolygonCount(), "polygon count");
    for (int p = 0; p < a.GetPolygonCount() && p < b.GetPolygonCount(); ++p)
        note(Polygon(a, p) == Polygon(b, p), "polygon " + std::to_string(p));
    note(a.GetMeshSmoothness() == b.GetMeshSmoothness(), "smoothness");
    note(a.GetMeshPreviewDivisionLevels() == b.GetMeshPreviewDivisionLevels(), "preview levels");
    // Empty layers are not written.
    int layers = a.GetLayerCount();
    // Takes empty layers off the end only: one in the middle keeps its place, as those after it
    // are found by index. A layer counts as empty here when it has no normals, colours, UVs or
    // smoothing.
    while (layers > 0 && a.GetLayer(layers - 1)->GetLayerElementOfType(E::eNormal) == nullptr &&
           a.GetLayer(layers - 1)->GetLayerElementOfType(E::eVertexColor) == nullptr &&
           a.GetLayer(layers - 1)->GetUVs() == nullptr && a.GetLayer(layers - 1)->GetSmoothing() == nullptr)
        --layers;
    note(layers == b.GetLayerCount(), "layer count");
    for (int l = 0; l < a.GetLayerCount() && l < b.GetLayerCount(); ++l) {
        // Walks the type numbers from the normals to the last texture type, which relies on them
        // following each other without a gap that could not be asked for.
        for (int type = E::eNormal; type <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX; ++type) {
            // Texture types are asked for twice, first for the texture element and then for the
            // UVs of the same number. Other types have no UVs, so their second turn is skipped.
            for (bool uv : {false, true}) {
                if (uv && type < E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX)
                    continue;
                const KZelLayerElement* x = a.GetLayer(l)->GetLayerElementOfType(E::ELayerElementType(type), uv);
                const KZelLayerElement* y = b.GetLayer(l)->GetLayerElementOfType(E::ELayerElementType(type), uv);
                // Written only when the writer can: an Index colour is not.
                if (x && type == E::eVertexColor && x->GetReferenceMode() == E::eIndex)
                    x = nullptr;
                const std::string where = "layer " + std::to_string(l) + " type " + std::to_string(type);
                // The two negations turn the pointers into yes or no, so this notes an element
                // that one mesh has and the other lacks. Modes are compared only when both have
                // it.
                note(!x == !y, where + " presence");
                if (x && y) {
                    note(x->GetMappingMode() == y->GetMappingMode(), where + " mapping");
                    note(x->GetReferenceMode() == y->GetReferenceMode(), where + " reference");
                }
            }
        }
    }
    // From here on the second mesh is compared with the fixed values LayeredMesh puts in, not with
    // the first mesh. The function therefore fits only meshes made there.
    const auto* colors = b.GetLayerCount() > 1 ? b.GetLayer(1)->GetVertexColors() : nullptr;
    note(colors && colors->GetDirectArray().GetCount() == 1 && colors->GetDirectArray().GetAt(0)[1] == 0.5 &&
             colors->GetIndexArray().GetCount() == 6,
         "layer 1 colours");
    const auto* uvs = b.GetLayerCount() > 1 ? b.GetLayer(1)->GetUVs() : nullptr;
    note(uvs && uvs->GetDirectArray().GetCount() == 1 && uvs->GetDirectArray().GetAt(0)[1] == 0.25, "layer 1 UVs");
    const auto* normals = b.GetLayerCount() > 0 ? b.GetLayer(0)->GetNormals() : nullptr;
    note(normals && normals->GetDirectArray().GetCount() == 4 && normals->GetDirectArray().GetAt(3)[2] == 3.0,
         "layer 0 normals");
    return out;
}

TEST_F(Zel6GeometryTest, WrittenGeometryReadsBackEqual)
{
    KZelMesh* mesh = LayeredMesh(mManager);
    mScene->AddGeometry(mesh);
    KZelNurbsCurve* curve = KZelNurbsCurve::Create(mManager, "Curve");
    curve->SetOrder(2);
    curve->InitControlPoints(2, KZelNurbsCurve::eOpen);
    curve->SetControlPointAt(KZelVector4(0, 0, 0, 1), 0);
    curve->SetControlPointAt(KZelVector4(1, 2, 3, 1), 1);
    // An open curve of two points and order 2 has 2 + 2 = 4 knots; the nurb and the surface below
    // have the same numbers in each direction and reuse them.
    const double knots[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        curve->GetKnotVector()[i] = knots[i];
    mScene->AddGeometry(curve);
    KZelPatch* patch = KZelPatch::Create(mManager, "Patch");
    // A grid of 2 by 2 points with a different type in each direction, so a mix-up of U and V
    // would show after reading.
    patch->InitControlPoints(2, KZelPatch::eBSpline, 2, KZelPatch::eCardinal);
    // Sets the last of the four points, which has to come back at the same place for the grid to
    // have been written and read in one order.
    patch->SetControlPointAt(KZelVector4(7, 8, 9, 1), 3);
    // The first argument is the bottom cap, which is the one checked after reading.
    patch->SetVCapped(true, false);
    mScene->AddGeometry(patch);

    KZelNurb* nurb = KZelNurb::Create(mManager, "Nurb");
    KZelNurbsSurface* surface = KZelNurbsSurface::Create(mManager, "Surface");
    nurb->SetOrder(2, 2);
    nurb->InitControlPoints(2, KZelNurb::eOpen, 2, KZelNurb::eOpen);
    surface->SetOrder(2, 2);
    surface->InitControlPoints(2, KZelNurbsSurface::eOpen, 2, KZelNurbsSurface::eOpen);
    // Both classes share this base, and the casts give the list a single type. The same values
    // then go into two kinds of record, so the checks after reading can be shared too.
    for (KZelNurbsGrid* grid : {static_cast<KZelNurbsGrid*>(nurb), static_cast<KZelNurbsGrid*>(surface)}) {
        for (int i = 0; i < 4; ++i)
            grid->SetControlPointAt(KZelVector4(i, 2.0 * i, 0.5, 1.0 + i), i);
        for (int i = 0; i < 4; ++i) {
            grid->GetUKnotVector()[i] = knots[i];
            grid->GetVKnotVector()[i] = knots[i];
        }
        mScene->AddGeometry(grid);
    }
    // Set on the surface alone, outside the shared loop, because the nurb is not asked for it
    // afterwards.
    surface->SetFlipNormals(true);

    for (int mode : {kAscii, kBinary}) {
        SCOPED_TRACE(mode == kAscii ? "ascii" : "binary");
        const std::string name = mode == kAscii ? "geometry-text.zel" : "geometry.zel";
        Write(mScene, mode, "ZEL201000", name.c_str());
        ASSERT_TRUE(mWritten);
        KZelScene* read = Import(Path(name.c_str()));
        ASSERT_TRUE(mImported);
        KZelMesh* back = KZelCheckedCast<KZelMesh>(Member(*read, KZelMesh::ClassId, "Layered"));
        ASSERT_NE(back, nullptr);
        // The directory lists layer 0's unwritten colour as number 0 and layer 1's as number 1;
        // a layer names records by their place among their kind, so the one colour record comes
        // back on layer 0 and layer 1 names none.
        EXPECT_EQ(MeshDifferences(*mesh, *back),
                  (std::vector<std::string>{"layer 0 type 7 presence", "layer 1 type 7 presence", "layer 1 colours"}));
        // The colour found on layer 0 is the one made for layer 1, recognised by its green of 0.5,
        // so the value itself survived and just its layer changed.
        const auto* colors = back->GetLayer(0)->GetVertexColors();
        ASSERT_NE(colors, nullptr);
        EXPECT_EQ(colors->GetDirectArray().GetAt(0)[1], 0.5);
        auto* curveBack = KZelCheckedCast<KZelNurbsCurve>(Member(*read, KZelNurbsCurve::ClassId, "Curve"));
        ASSERT_NE(curveBack, nullptr);
        EXPECT_EQ(curveBack->GetControlPointsCount(), 2);
        EXPECT_EQ(curveBack->GetControlPointAt(1)[2], 3.0);
        EXPECT_EQ(curveBack->GetKnotVector()[3], 1.0);
        auto* patchBack = KZelCheckedCast<KZelPatch>(Member(*read, KZelPatch::ClassId, "Patch"));
        ASSERT_NE(patchBack, nullptr);
        EXPECT_EQ(patchBack->GetPatchUType(), KZelPatch::eBSpline);
        EXPECT_EQ(patchBack->GetPatchVType(), KZelPatch::eCardinal);
        EXPECT_TRUE(patchBack->GetVCappedBottom());
        EXPECT_EQ(patchBack->GetControlPointAt(3)[1], 8.0);
        for (const char* gridName : {"Nurb", "Surface"}) {
            SCOPED_TRACE(gridName);
            // Looks the grid up as a geometry and casts to the shared base, so one set of checks
            // does for both names.
            auto* grid = KZelCheckedCast<KZelNurbsGrid>(Member(*read, KZelGeometry::ClassId, gridName));
            ASSERT_NE(grid, nullptr);
            ASSERT_EQ(grid->GetControlPointsCount(), 4);
            // Point 3 was set to (3, 6, 0.5) with weight 4. Checking the weight as well tells a
            // real fourth value from a default of 1.
            EXPECT_EQ(grid->GetControlPointAt(3)[1], 6.0);
            EXPECT_EQ(grid->GetControlPointAt(3)[3], 4.0);
            EXPECT_EQ(grid->GetUKnotVector()[2], 1.0);
            EXPECT_EQ(grid->GetVKnotCount(), 4);
        }
        EXPECT_TRUE(KZelCheckedCast<KZelNurbsSurface>(Member(*read, KZelNurbsSurface::ClassId, "Surface"))->GetFlipNormals());
        SceneCompareOptions options;
        options.mIgnoredProperties = {"SrcDocumentUrl"};
        EXPECT_EQ(SceneComparer(options).Compare(*mScene, *read), std::vector<std::string>());
        // Removes the scene before the next mode is read, so the second pass works on objects of
        // its own file.
        read->Destroy();
    }
}

} // namespace

namespace {

/// Geometry records of every kind, "Layer" records out of order, shapes, "Link" records,
/// deformers and a NaN coordinate: what a version-6 file of the older layouts holds.
void EveryKind(KZel& zel)
{
    WriteDefinitions6(zel, {"Model", "Geometry", "Deformer", "Constraint"});
    WriteObjects6(zel, [&] {
        WriteObject6(zel, "Model", "Model::Bone", "Null");
        WriteObject6(zel, "Geometry", "Geometry::Everything", "Mesh", [&] {
            zel.FieldWriteI("Smoothness", 2);
            // The third point has a z that is not a number. It has to pass through both file forms
            // and must not make the reader refuse the mesh.
            Doubles(zel, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, std::nan(""), 0, 1, 0});
            Ints(zel, "PolygonVertexIndex", {0, 1, -3, 2, 3, -1});
            // This list and the next go together by position: each record name has the name of its
            // value field at the same place, so an entry added to one needs its partner in the
            // other, and the loop's count raised.
            const char* const plain[] = {"LayerElementMaterial", "LayerElementPolygonGroup", "LayerElementVisibility",
                                         "LayerElementEdgeCrease", "LayerElementVertexCrease", "LayerElementHole"};
            const char* const values[] = {"Materials", "PolygonGroup", "Visibility", "EdgeCrease", "VertexCrease", "Hole"};
            for (int k = 0; k < 6; ++k)
                Element(zel, plain[k], 0, 101, "ByPolygon", "IndexToDirect", [&] { Ints(zel, values[k], {0, 1}); });
            // The record is numbered 1 but is the first of its kind, so the layer below names it
            // as 0. Of its indexes, 5 and -1 match neither of the two normals.
            Element(zel, "LayerElementNormal", 1, 101, "ByVertice", "IndexToDirect", [&] {
                Doubles(zel, "Normals", {0, 0, 1, 0, 1, 0});
                Ints(zel, "NormalsIndex", {0, 1, 5, -1});
            });
            Element(zel, "LayerElementBinormal", 0, 101, "ByVertice", "Direct", [&] { Doubles(zel, "Binormals", {1, 0, 0}); });
            Element(zel, "LayerElementTangent", 0, 101, "ByVertice", "Direct", [&] { Doubles(zel, "Tangents", {1, 0, 0}); });
            // Six indexes, one for each corner of the two triangles.
            Element(zel, "LayerElementColor", 0, 101, "ByPolygonVertex", "IndexToDirect", [&] {
                Doubles(zel, "Colors", {1, 0, 0, 1});
                Ints(zel, "ColorIndex", {0, 0, 0, 0, 0, 0});
            });
            Element(zel, "LayerElementSmoothing", 0, 102, "ByPolygon", "Direct", [&] { Ints(zel, "Smoothing", {1, 0}); });
            // The last index, 9, lies past the two UVs. Like those of the normals it must not stop
            // the file from being read.
            Element(zel, "LayerElementUV", 0, 101, "ByPolygonVertex", "IndexToDirect", [&] {
                Doubles(zel, "UV", {0, 0, 1, 1});
                Ints(zel, "UVIndex", {0, 1, 0, 1, 0, 9});
            });
            // A texture element of another type than the diffuse ones used earlier. Its blend word
            // needs the closing tab to be found.
            Element(zel, "LayerElementBumpTextures", 0, 101, "AllSame", "IndexToDirect", [&] {
                zel.FieldWriteC("BlendMode", "Hardlight\t");
                Ints(zel, "TextureId", {0});
            });
            zel.FieldWriteBegin("LayerElementUserData");
            zel.FieldWriteI(0);
            zel.FieldWriteBlockBegin();
            zel.FieldWriteBegin("UserDataArray");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteS("UserDataType", DTInteger.GetName());
            zel.FieldWriteS("UserDataName", "Count");
            Ints(zel, "UserData", {1, 2, 3, 4});
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            // Layer 1 is written before layer 0. The layers still have to end up at their own
            // indexes, so the reader cannot simply add them in the order it meets them.
            Layer(zel, 1, {{"LayerElementNormal", 0}, {"LayerElementBumpTextures", 0}, {"LayerElementUV", 0}});
            Layer(zel, 0,
                  {{"LayerElementMaterial", 0}, {"LayerElementPolygonGroup", 0}, {"LayerElementVisibility", 0},
                   {"LayerElementEdgeCrease", 0}, {"LayerElementVertexCrease", 0}, {"LayerElementHole", 0},
                   {"LayerElementBinormal", 0}, {"LayerElementTangent", 0}, {"LayerElementColor", 0},
                   {"LayerElementSmoothing", 0}, {"LayerElementUserData", 0}});
            // This time the model comes earlier in the file than the mesh, the opposite order to
            // that of the test for link records.
            zel.FieldWriteBegin("Link");
            zel.FieldWriteS("Model::Bone");
            zel.FieldWriteBlockBegin();
            Ints(zel, "Indexes", {0, 1});
            Doubles(zel, "Weights", {1, 0.5});
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            // The dot gives the blend shape "Face" with a channel "Smile"; its moves go to points
            // 1 and 3 of the four.
            zel.FieldWriteBegin("Shape");
            zel.FieldWriteS("Shape::Face.Smile");
            zel.FieldWriteBlockBegin();
            Ints(zel, "Indexes", {1, 3});
            Doubles(zel, "Vertices", {0, 1, 0, 0, 0, 1});
            Doubles(zel, "Normals", {0, 1, 0, 0, 0, 1});
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        });
        WriteObject6(zel, "Geometry", "Geometry::Sheet", "Nurb", [&] {
            Ints(zel, "NurbOrder", {2, 2});
            // Open along U and closed along V, with four knots for the first and five for the
            // second, so each direction has to be read with its own form.
            Texts(zel, "Form", {"Open", "Closed"});
            Ints(zel, "Dimensions", {2, 2});
            Doubles(zel, "Points", std::vector<double>(16, 1.0));
            Ints(zel, "MultiplicityU", {1, 1});
            Ints(zel, "MultiplicityV", {1, 1});
            Doubles(zel, "KnotVectorU", {0, 0, 1, 1});
            Doubles(zel, "KnotVectorV", {0, 0, 1, 1, 2});
        });
        // One by two points at three values each make the six numbers.
        WriteObject6(zel, "Geometry", "Geometry::Quilt", "Patch", [&] {
            Texts(zel, "PatchType", {"Bezier", "BSpline"});
            Ints(zel, "Dimensions", {1, 2});
            Doubles(zel, "Points", {1, 2, 3, 4, 5, 6});
        });
        WriteObject6(zel, "Geometry", "Geometry::Wire", "NurbsCurve", [&] {
            zel.FieldWriteI("Order", 2);
            zel.FieldWriteC("Form", "Open");
            Doubles(zel, "Points", {0, 0, 0, 1, 1, 1, 1, 1});
            Doubles(zel, "KnotVector", {0, 0, 1, 1});
        });
        WriteObject6(zel, "Geometry", "Geometry::Smooth", "Subdiv", [&] { zel.FieldWriteI("LevelCount", 2); });
        // The field's spelling is part of the format: the reader finds the value 25 under this
        // name, so correcting it here would break the check.
        WriteObject6(zel, "Deformer", "Deformer::Skin", "Skin", [&] { zel.FieldWriteD("Link_DeformAcuracy", 25); });
        // The class in the name, "SubDeformer", differs from the record type "Deformer". The
        // object is still found as "Part", the text after the prefix.
        WriteObject6(zel, "Deformer", "SubDeformer::Part", "Cluster", [&] {
            zel.FieldWriteC("Mode", "Total1");
            Ints(zel, "Indexes", {0});
            Doubles(zel, "Weights", {1});
        });
    });
}

TEST_F(Zel6GeometryTest, EveryKindOfRecordReads)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        // The whole importer is used here, so objects are chosen by their headers and the later
        // passes over the scene run too, unlike in the tests built on ReadBlock.
        KZelScene* scene = Import(MakeFile6(Path(binary ? "every.zel" : "every-text.zel"), EveryKind, binary));
        ASSERT_TRUE(mImported);
        KZelMesh* mesh = KZelCheckedCast<KZelMesh>(Member(*scene, KZelMesh::ClassId, "Everything"));
        ASSERT_NE(mesh, nullptr);
        // A value that is not a number is unequal even to itself, so it has to be tested with
        // isnan and not by comparison.
        EXPECT_TRUE(std::isnan(mesh->GetControlPointAt(2)[2]));
        ASSERT_EQ(mesh->GetLayerCount(), 2);
        // A mesh of no node has no node's materials to re-index its material element against:
        // the element stays as read.
        for (int type = E::eBinormal; type <= E::eVisibility; ++type) {
            // No UV set record is written, so that type is left out. The normals are on layer 1
            // and come before the first type of this range.
            if (type != E::eUVSet) {
                EXPECT_NE(mesh->GetLayer(0)->GetLayerElementOfType(E::ELayerElementType(type)), nullptr) << type;
            }
        }
        // Index arrays are stored as read; their users check them.
        EXPECT_EQ(IndexesOf(mesh->GetLayer(1)->GetNormals()), (std::vector<int>{0, 1, 5, -1}));
        EXPECT_EQ(IndexesOf(mesh->GetLayer(0)->GetMaterials()), (std::vector<int>{0, 1}));
        // Mode 17 belongs to "Hardlight" with its tab, on the layer that was written first.
        EXPECT_EQ(mesh->GetLayer(1)->GetTextures(E::eBumpTextures)->GetBlendMode(), 17);
        // One skin comes from the "Link" record. The separate "Skin" and "Cluster" objects are not
        // tied to the mesh by anything in the file and must not add to the count.
        EXPECT_EQ(mesh->GetDeformerCount(KZelDeformer::eSkin), 1);
        EXPECT_EQ(mesh->GetDeformerCount(KZelDeformer::eBlendShape), 1);
        auto* skin = static_cast<KZelSkin*>(mesh->GetDeformer(0, KZelDeformer::eSkin));
        ASSERT_NE(skin->GetCluster(0)->GetLink(), nullptr);
        auto* nurb = KZelCheckedCast<KZelNurb>(Member(*scene, KZelNurb::ClassId, "Sheet"));
        ASSERT_NE(nurb, nullptr);
        EXPECT_EQ(nurb->GetNurbVType(), KZelNurb::eClosed);
        EXPECT_EQ(nurb->GetControlPointsCount(), 4);
        auto* patch = KZelCheckedCast<KZelPatch>(Member(*scene, KZelPatch::ClassId, "Quilt"));
        ASSERT_NE(patch, nullptr);
        EXPECT_EQ(patch->GetPatchVType(), KZelPatch::eBSpline);
        auto* curve = KZelCheckedCast<KZelNurbsCurve>(Member(*scene, KZelNurbsCurve::ClassId, "Wire"));
        ASSERT_NE(curve, nullptr);
        // Two points of order 2 on an open curve again make four knots.
        EXPECT_EQ(curve->GetKnotCount(), 4);
        auto* subdiv = KZelCheckedCast<KZelSubdiv>(Member(*scene, KZelSubdiv::ClassId, "Smooth"));
        ASSERT_NE(subdiv, nullptr);
        EXPECT_EQ(subdiv->GetLevelCount(), 2);
        auto* deformSkin = KZelCheckedCast<KZelSkin>(Member(*scene, KZelSkin::ClassId, "Skin"));
        ASSERT_NE(deformSkin, nullptr);
        EXPECT_EQ(deformSkin->GetDeformAccuracy(), 25.0);
        auto* part = KZelCheckedCast<KZelCluster>(Member(*scene, KZelCluster::ClassId, "Part"));
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->GetLinkMode(), KZelCluster::eTotalOne);
        scene->Destroy();
    }
}

} // namespace
