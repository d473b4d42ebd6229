// Version-5 geometry and shading: mesh fields, texture layers and layer elements, NURBS,
// patches and shapes, materials, textures and media, and the merge of duplicates.

#include "zel5_fixture.h"

#include "core/kdir.h"
#include "formats/native/kzelzel5geometry.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzelvideo.h"
#include "scene/kzelcamera.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <vector>

namespace {

using namespace zel5test;
// Short for the layer element class, whose mapping modes, reference modes and texture channel
// constants nearly every test here names.
typedef KZelLayerElement E;
typedef KZelTexture::Double3 Double3;

// One model record of the older layout: the full name is its single value and the block follows at
// once, whereas WriteObject also writes a subtype string. A model without a "Type" field is looked
// up as a mesh by the tests below; surfaces write "Nurb" or "Patch" first.
void Model(KZel& zel, const char* name, const std::function<void()>& content)
{
    zel.FieldWriteBegin("Model");
    zel.FieldWriteS(name);
    zel.FieldWriteBlockBegin();
    content();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// Puts all the values into one field, in order. The two-argument FieldWriteI used elsewhere writes
// a field of a single value, so index lists and dimension pairs need this helper.
void Ints(KZel& zel, const char* name, std::initializer_list<int> values)
{
    zel.FieldWriteBegin(name);
    for (int value : values)
        zel.FieldWriteI(value);
    zel.FieldWriteEnd();
}

// The double counterpart of Ints. It takes a vector, not an initializer list, so that a test can
// pass Grid's result or a list it has shortened or altered.
void Doubles(KZel& zel, const char* name, const std::vector<double>& values)
{
    zel.FieldWriteBegin(name);
    for (double value : values)
        zel.FieldWriteD(value);
    zel.FieldWriteEnd();
}

// Numbers that show their own place: each value is its index in the list, so a misplaced point is
// visible in a comparison. With width 4 each fourth value is a weight and stays 1. Grid(4) ends
// with the point (9, 10, 11); Grid(12, 4) starts its last point at 44 and ends with the weight 1.
std::vector<double> Grid(int points, int width = 3)
{
    std::vector<double> values;
    for (int i = 0; i < points * width; ++i)
        values.push_back((width == 4 && i % 4 == 3) ? 1.0 : i);
    return values;
}

/// A "Texture" record of that name and media.
void TextureRecord(KZel& zel, const char* name, const std::function<void()>& content = [] {})
{
    zel.FieldWriteBegin("Texture");
    zel.FieldWriteS(name);
    zel.FieldWriteBlockBegin();
    content();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// Copies the array into a vector so that a test compares length and order in a single expectation,
// and a failure prints the whole list.
std::vector<int> IntsOf(const KZelLayerElementArrayTemplate<int>& array)
{
    std::vector<int> values;
    for (int i = 0; i < array.GetCount(); ++i)
        values.push_back(array.GetAt(i));
    return values;
}

// The field's count is taken once, before the loop reads the values in turn. A field that is
// absent gives an empty vector, the same as one without values, so an expectation of a non-empty
// list also proves that the field exists.
std::vector<int> ValuesOf(KZel& zel, const char* name)
{
    std::vector<int> values;
    if (zel.FieldReadBegin(name)) {
        for (int i = zel.FieldReadGetCount(); i > 0; --i)
            values.push_back(zel.FieldReadI());
        zel.FieldReadEnd();
    }
    return values;
}

// Offers two ways in. ReadRecords runs a whole read into mRead and leaves its error in mReadError;
// ReadPartOf runs the geometry reader alone on one model block and leaves its error in mPartError.
// Tests of layer textures take the second way, while tests of scene objects, options and materials
// take the first.
class Zel5GeometryTest : public Zel5Test
{
protected:
    // True means that the file opened and the read went through; damage that the reader skipped
    // shows only in mReadError. A version other than 5800 takes effect only with binary false. The
    // file stays in place as geometry.zel, so a test can read it again under other options.
    bool ReadRecords(const std::function<void(KZel&)>& records, int version = 5800, bool binary = true)
    {
        return Read5(Make5(Path("geometry.zel"), version, records, binary));
    }
    // Searches the scene that was read, not mScene, from which files are written. A node made with
    // AddNode is therefore found here only after a write and a read.
    KZelNode* Found(const char* name) { return mRead->GetRootNode()->FindChild(name, true, false); }

    /// The model block the engine is in, read into a new geometry of its own by the geometry
    /// reader alone: a whole read would then move the layers' textures onto materials.
    template <typename G>
    G* ReadPart(KZel& zel, bool beforeVersion6 = true)
    {
        // This reader has opened no file: it borrows the engine, already standing inside a model
        // block, and the scene. That is enough for the geometry reader, which takes its fields
        // from the engine's current position.
        std::unique_ptr<KZelReaderZel> reader = MakeReader();
        KZelReaderZelImpl& impl = *reader->GetImpl();
        impl.mZel = &zel;
        impl.mScene = mRead;
        // Selects the layer layout that the geometry reader expects. The tests of "GeometryLayer"
        // records pass true, and the one of "LayerElement" sections passes false.
        zel.SetIsBeforeVersion6(beforeVersion6);
        // The geometry gets a node in mRead before it is read, as it would have during a whole
        // read.
        KZelNode* node = KZelNode::Create(mManager, "part");
        mRead->GetRootNode()->AddChild(node);
        G* geometry = G::Create(mManager, "");
        node->SetNodeAttribute(geometry);
        // Overload resolution on G picks ReadMesh or ReadNurb. A new geometry type needs an
        // overload of its own here before ReadPart compiles for it.
        Read(impl, *geometry);
        // The engine belongs to the caller and the scene to the fixture, so the borrowed pointers
        // and the textures collected for this model are taken out before the reader is destroyed
        // at the end of the function.
        impl.mModelTextures.Clear();
        impl.mZel = nullptr;
        impl.mScene = nullptr;
        // Has to be fetched here, since the reader that holds the error ends with this call.
        mPartError = reader->GetLastErrorID();
        return geometry;
    }
    // These overloads turn the template argument of ReadPart into the matching reader function.
    static void Read(KZelReaderZelImpl& impl, KZelMesh& mesh) { KZel5Geometry::ReadMesh(impl, mesh); }
    static void Read(KZelReaderZelImpl& impl, KZelNurb& nurb) { KZel5Geometry::ReadNurb(impl, nurb); }
    /// The records' first "Model" block (or the path's) read by ReadPart.
    template <typename G>
    G* ReadPartOf(const std::function<void(KZel&)>& records, const char* path = "Model", bool beforeVersion6 = true)
    {
        // Held in a member so that the engine stays open after the call returns. The next call
        // replaces it and rewrites part.zel, so a test that needs two models of the same records
        // calls this twice.
        mPart = std::make_unique<ReadBack>(ReadBytes(Make5(Path("part.zel"), 5800, records)));
        // Instances count from zero: "Model" is the first block and "Model#1" the second. A path
        // that isn't there gives null, which is why callers assert the result before they use it.
        if (!mPart->Enter({path}))
            return nullptr;
        return ReadPart<G>(mPart->Zel(), beforeVersion6);
    }
    std::unique_ptr<ReadBack> mPart;
    // Stays -1 until ReadPart has run, and is overwritten by each further call; a test checks it
    // before it reads a second part.
    int mPartError = -1;

    // The attribute of the named node in mRead, cast to the type the test expects. A node that is
    // missing gives null, so the callers' ASSERT_NE covers both the node and its geometry.
    template <typename T>
    T* Attribute(const char* name)
    {
        KZelNode* node = Found(name);
        return node ? KZelCheckedCast<T>(node->GetNodeAttribute()) : nullptr;
    }
    /// A mesh of four points and the polygons (0, 1, 2), (2, 3, 0) on a node of that name.
    KZelMesh* AddQuadMesh(const char* name)
    {
        // Goes into mScene, the scene that Write5 is given, and not into mRead.
        KZelNode* node = AddNode(name);
        KZelMesh* mesh = KZelMesh::Create(mManager, "");
        mesh->InitControlPoints(4);
        // Point i lies at (i, 2i, 0), so the last one is (3, 6, 0). No two points are equal, which
        // lets a test tell them apart after a round trip.
        for (int i = 0; i < 4; ++i)
            mesh->SetControlPointAt(KZelVector4(i, i * 2, 0), i);
        for (const auto& polygon : {std::vector<int>{0, 1, 2}, std::vector<int>{2, 3, 0}}) {
            mesh->BeginPolygon();
            // Adds one corner to the polygon that BeginPolygon opened, despite the name; the
            // polygon is complete only after EndPolygon.
            for (int point : polygon)
                mesh->AddPolygon(point);
            mesh->EndPolygon();
        }
        node->SetNodeAttribute(mesh);
        return mesh;
    }
    // The texture is attached to nothing yet. The test has to connect it to a geometry or add it
    // to a scene before a writer can reach it.
    KZelFileTexture* NewTexture(const char* name, const char* file)
    {
        KZelFileTexture* texture = KZelFileTexture::Create(mManager, name);
        texture->SetFileName(file);
        return texture;
    }
};

// ---------------------------------------------------------------------------------------
// Meshes

TEST_F(Zel5GeometryTest, PolygonsAreStoredWithComplementedLastCornersAndReadBack)
{
    AddQuadMesh("Quad");
    ReadBack file(Write5(mScene, kAscii));
    ASSERT_TRUE(mWritten);
    ASSERT_TRUE(file.Enter({"Model"}));
    // The default of 0 makes an absent field fail the check as well. Other tests rely on this
    // version when they read written meshes back through the older texture layer fields.
    EXPECT_EQ(file.Zel().FieldReadI("GeometryVersion", 0), 123);
    // The last corner of a polygon is stored as its bitwise complement, which is negative for any
    // valid index and so marks the end without a separate count. Here ~2 is -3 and ~0 is -1.
    // Complement is used because plain negation could not mark point 0.
    EXPECT_EQ(ValuesOf(file.Zel(), "PolygonVertexIndex"), (std::vector<int>{0, 1, -3, 2, 3, -1}));
    // The mesh was given no groups, and the field is then left out entirely.
    EXPECT_EQ(file.Zel().FieldGetInstanceCount("PolygonGroup"), 0);
    file.Leave();

    // five.zel is the default name in Write5, so this reads the file just written. The expected
    // corners are plain indices again, with the complement undone.
    ASSERT_TRUE(Read5(Path("five.zel")));
    KZelMesh* mesh = Attribute<KZelMesh>("Quad");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetPolygonCount(), 2);
    const int expected[2][3] = {{0, 1, 2}, {2, 3, 0}};
    for (int p = 0; p < 2; ++p) {
        ASSERT_EQ(mesh->GetPolygonSize(p), 3);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(mesh->GetPolygonVertex(p, c), expected[p][c]);
        }
    }
    EXPECT_EQ(mesh->GetControlPoints()[3], KZelVector4(3, 6, 0));
}

// Damage in a mesh costs only the values concerned: the read still succeeds, keeps what it can use
// and reports eFileCorrupted.
TEST_F(Zel5GeometryTest, BadPolygonIndicesAndGroupCountsAreSkipped)
{
    ASSERT_TRUE(ReadRecords([](KZel& zel) {
        Model(zel, "Model::M", [&] {
            // Ten values: three points, the tenth ignored.
            Doubles(zel, "Vertices", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
            // With three points the valid indices are 0 to 2. Index 3 is dropped. INT_MIN is
            // negative and so ends the first polygon, but its complement, INT_MAX, is no point, so
            // that corner is dropped too. What remains is (0, 1) and (2, 1, 0), hence the sizes 2
            // and 3 below.
            Ints(zel, "PolygonVertexIndex", {0, 3, 1, INT_MIN, 2, 1, -1});
            Ints(zel, "PolygonGroup", {5, 6, 7});
        });
    }));
    KZelMesh* mesh = Attribute<KZelMesh>("M");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPointsCount(), 3);
    // ReadRecords returned true above, so the error code is the only sign that something was
    // skipped.
    EXPECT_EQ(mReadError, KZelReader::eFileCorrupted);
    ASSERT_EQ(mesh->GetPolygonCount(), 2);
    EXPECT_EQ(mesh->GetPolygonSize(0), 2);
    EXPECT_EQ(mesh->GetPolygonSize(1), 3);
    // Three groups for two polygons: all in group 0, no element.
    EXPECT_EQ(mesh->GetPolygonGroup(0), 0);
    EXPECT_EQ(mesh->GetPolygonGroup(1), 0);
    EXPECT_EQ(mesh->GetLayer(0)->GetPolygonGroups(), nullptr);
}

TEST_F(Zel5GeometryTest, VertexColoursStayOnlyWhenTheyFitTheMesh)
{
    // The record has eight colours each time. Eight points fit a colour per point; six don't. Both
    // passes use the same file name, the same scene and the same model name, so the second also
    // depends on its read replacing the first mesh.
    for (const int points : {8, 6}) {
        SCOPED_TRACE(points);
        ASSERT_TRUE(ReadRecords([&](KZel& zel) {
            Model(zel, "Model::M", [&] {
                Doubles(zel, "Vertices", Grid(points));
                WriteBlock(zel, "VertexColorInfo", [&] {
                    zel.FieldWriteS("MappingInformationType", "ByVertice");
                    // 8 times 4 values, thus eight colours of four components. No index field is
                    // written, and the reader is then expected to give a direct reference mode.
                    Doubles(zel, "Colors", Grid(8, 4));
                });
            });
        }));
        KZelMesh* mesh = Attribute<KZelMesh>("M");
        ASSERT_NE(mesh, nullptr);
        const KZelLayerElementVertexColor* colors = mesh->GetLayer(0)->GetVertexColors();
        ASSERT_NE(colors, nullptr);
        if (points == 8) {
            EXPECT_EQ(colors->GetMappingMode(), E::eByVertice);
            EXPECT_EQ(colors->GetReferenceMode(), E::eDirect);
            EXPECT_EQ(colors->GetDirectArray().GetCount(), 8);
        } else {
            // On a mismatch the element itself stays on the layer and only its arrays are emptied.
            // Code that finds vertex colours therefore still has to look at their count.
            EXPECT_EQ(colors->GetDirectArray().GetCount(), 0);
            EXPECT_EQ(colors->GetIndexArray().GetCount(), 0);
        }
    }
}

TEST_F(Zel5GeometryTest, TexturesWithoutIdsAppendTheLastAndUVsStayWithoutTextures)
{
    // Both models go into each file that ReadPartOf makes; the path argument chooses which of them
    // is read. The first has textures but no ids, the second has UVs but no textures.
    const auto records = [](KZel& zel) {
        Model(zel, "Model::Textured", [&] {
            Doubles(zel, "Vertices", Grid(3));
            Ints(zel, "PolygonVertexIndex", {0, 1, -3});
            TextureRecord(zel, "Texture::A", [&] { zel.FieldWriteS("Media", "Video::a"); });
            TextureRecord(zel, "Texture::B", [&] { zel.FieldWriteS("Media", "Video::b"); });
        });
        Model(zel, "Model::Bare", [&] {
            Doubles(zel, "Vertices", Grid(3));
            Ints(zel, "PolygonVertexIndex", {0, 1, -3});
            WriteBlock(zel, "GeometryUVInfo", [&] {
                zel.FieldWriteS("MappingInformationType", "ByPolygon");
                Doubles(zel, "TextureUV", {0, 0, 1, 0, 1, 1});
                Ints(zel, "TextureUVVerticeIndex", {0, 1, 2});
            });
        });
    };
    KZelMesh* textured = ReadPartOf<KZelMesh>(records, "Model");
    ASSERT_NE(textured, nullptr);
    const KZelLayerElementTexture* textures = textured->GetLayer(0)->GetTextures(E::eDiffuseTextures);
    ASSERT_NE(textures, nullptr);
    EXPECT_EQ(textures->GetDirectArray().GetCount(), 2);
    // The mesh has a single polygon, yet the index array has two entries: with no "TextureId" to
    // read, the last texture's index 1 is appended after the 0 that is already there.
    EXPECT_EQ(IntsOf(textures->GetIndexArray()), (std::vector<int>{0, 1}));

    KZelMesh* bare = ReadPartOf<KZelMesh>(records, "Model#1");
    ASSERT_NE(bare, nullptr);
    const KZelLayerElementUV* uvs = bare->GetLayer(0)->GetUVs(E::eDiffuseTextures);
    ASSERT_NE(uvs, nullptr);
    // The record says "ByPolygon", but three UV indices for one triangle describe its corners, and
    // the reader gives the mapping by polygon vertex.
    EXPECT_EQ(uvs->GetMappingMode(), E::eByPolygonVertex);
    ASSERT_EQ(uvs->GetDirectArray().GetCount(), 3);
    // Three pairs from six values: the last UV is (1, 1), and the index list is taken over as
    // written.
    EXPECT_EQ(uvs->GetDirectArray().GetAt(2), KZelVector2(1, 1));
    EXPECT_EQ(IntsOf(uvs->GetIndexArray()), (std::vector<int>{0, 1, 2}));
}

// ---------------------------------------------------------------------------------------
// Layers

TEST_F(Zel5GeometryTest, NameTablesAreExact)
{
    // The names are compared with their case. One that isn't in the table gives a neutral value
    // and no error: "byvertice" becomes no mapping information and the blend name "Screen" becomes
    // 0. The layer tests below build on these results.
    EXPECT_EQ(KZel5Geometry::MappingModeFromName("ByVertice"), E::eByVertice);
    EXPECT_EQ(KZel5Geometry::MappingModeFromName("byvertice"), E::eNoMappingInformation);
    EXPECT_EQ(KZel5Geometry::MappingModeFromName("AllSame"), E::eAllSame);
    EXPECT_EQ(KZel5Geometry::ReferenceModeFromName("IndexToDirect"), E::eIndexToDirect);
    EXPECT_EQ(KZel5Geometry::ReferenceModeFromName("Index"), E::eIndex);
    EXPECT_EQ(KZel5Geometry::BlendModeFromName("DremorBlend"), 30);
    EXPECT_EQ(KZel5Geometry::BlendModeFromName("Screen"), 0);
    EXPECT_EQ(KZel5Geometry::BlendModeFromName("Modulate2"), 3);
}

// In this layout the elements stand in sections of their own, and each "Layer" record picks them
// by type and number. The test covers layers that arrive out of order, layer numbers that can't be
// used, and element values outside their range.
TEST_F(Zel5GeometryTest, LayerElementSectionsFillLayersByTheirNumber)
{
    KZelMesh* mesh = ReadPartOf<KZelMesh>(
        [](KZel& zel) {
            Model(zel, "Model::M", [&] {
            Doubles(zel, "Vertices", Grid(3));
            Ints(zel, "PolygonVertexIndex", {0, 1, -3});
            // The first two alphas lie outside 0 to 1 and must be clamped, to 1.0 and 0.0. The
            // third is only a marker: it fails the test against -0.5 below, so that section gets
            // no "TextureAlpha" at all.
            const double alphas[3] = {1.5, -0.2, -1};
            for (int i = 0; i < 3; ++i) {
                zel.FieldWriteBegin("LayerElementTexture");
                // The section's own number, written between the field name and the block.
                // "TypedIndex" in the layer records refers to it.
                zel.FieldWriteI(i);
                zel.FieldWriteBlockBegin();
                zel.FieldWriteS("MappingInformationType", "AllSame");
                zel.FieldWriteS("ReferenceInformationType", "IndexToDirect");
                zel.FieldWriteS("BlendMode", i == 0 ? "DremorBlend" : "Screen");
                if (alphas[i] >= -0.5)
                    zel.FieldWriteD("TextureAlpha", alphas[i]);
                Ints(zel, "TextureId", {0});
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            }
            zel.FieldWriteBegin("LayerElementNormal");
            zel.FieldWriteI(0);
            zel.FieldWriteBlockBegin();
            // Lower case on purpose: the mapping name is not recognised, and the test then checks
            // that the normals are kept all the same.
            zel.FieldWriteS("MappingInformationType", "byvertice");
            Doubles(zel, "Normals", {0, 0, 1, 0, 0, 1, 0, 0, 1});
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            // Layer 1 first, then layer 0; then numbers no file could mean.
            for (const int number : {1, 0, INT_MAX, -1}) {
                // The layer number is the field's value and decides where the elements go, not the
                // order of the records. Layer 1 comes first here, and its blend mode and alpha
                // must still end up on layer 1.
                zel.FieldWriteBegin("Layer");
                zel.FieldWriteI(number);
                zel.FieldWriteBlockBegin();
                WriteBlock(zel, "LayerElement", [&] {
                    zel.FieldWriteS("Type", "LayerElementTexture");
                    // Layer 1 takes texture section 1 and layer 0 takes section 0. The two
                    // unusable layers point at section 2, which exists, so it is their number that
                    // rules them out and not a missing element.
                    zel.FieldWriteI("TypedIndex", number == 1 ? 1 : number == 0 ? 0 : 2);
                });
                if (number == 0) {
                    WriteBlock(zel, "LayerElement", [&] {
                        zel.FieldWriteS("Type", "LayerElementNormal");
                        zel.FieldWriteI("TypedIndex", 0);
                    });
                }
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            }
            });
        },
        "Model", false);
    // The damage is reported, yet the geometry is complete as far as its good layers go. The count
    // of 2 below shows that neither INT_MAX nor -1 added a layer.
    EXPECT_EQ(mPartError, KZelReader::eFileCorrupted);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetLayerCount(), 2);
    const KZelLayerElementTexture* first = mesh->GetLayer(0)->GetTextures(E::eDiffuseTextures);
    const KZelLayerElementTexture* second = mesh->GetLayer(1)->GetTextures(E::eDiffuseTextures);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetBlendMode(), 30);
    EXPECT_EQ(first->GetAlpha(), 1.0);
    EXPECT_EQ(second->GetBlendMode(), 0);
    EXPECT_EQ(second->GetAlpha(), 0.0);
    const KZelLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    // The unknown mapping name leaves the element without mapping information, but its three
    // normals are still read.
    EXPECT_EQ(normals->GetMappingMode(), E::eNoMappingInformation);
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 3);
}

// The file holds one texture id for each polygon, while a layer element wants a list of textures
// and indices into that list. The test follows the conversion, including a texture that is used
// twice and one that isn't used.
TEST_F(Zel5GeometryTest, PerPolygonTextureIdsListEachTextureOnce)
{
    const auto records = [](KZel& zel) {
        Model(zel, "Model::M", [&] {
            Doubles(zel, "Vertices", Grid(4));
            // Four triangles, each ended by a complemented index: (0, 1, 2), (1, 2, 3), (2, 3, 0)
            // and (3, 0, 1). The number matters, as the four texture ids below are one for each
            // polygon.
            Ints(zel, "PolygonVertexIndex", {0, 1, -3, 1, 2, -4, 2, 3, -1, 3, 0, -2});
            for (const char* name : {"Texture::t0", "Texture::t1", "Texture::t2", "Texture::t3"})
                TextureRecord(zel, name, [&] { zel.FieldWriteS("Media", name); });
            WriteBlock(zel, "GeometryLayer", [&] {
                zel.FieldWriteI("LayerIndex", 0);
                WriteBlock(zel, "LayerTextureInfo", [&] {
                    // Here the mode is a number and not a name; the test expects 6 to mean a
                    // mapping by polygon.
                    zel.FieldWriteI("TextureMode", 6);
                    Ints(zel, "TextureId", {3, 1, 3, 0});
                });
            });
        });
        Model(zel, "Model::S", [&] {
            zel.FieldWriteS("Type", "Nurb");
            WriteBlock(zel, "GeometryLayer", [&] {
                // A mode number that the reader doesn't know. The UV element is still made,
                // without mapping information and without values, as the end of the test checks.
                WriteBlock(zel, "LayerTextureInfo", [&] { zel.FieldWriteI("UVMode", 7); });
            });
        });
    };
    KZelMesh* mesh = ReadPartOf<KZelMesh>(records, "Model");
    ASSERT_NE(mesh, nullptr);
    // The mesh's own fields take layer 0, so the extra layer with "LayerIndex" 0 becomes layer 1.
    // A surface has no such fields, and its first extra layer is layer 0, as the second half
    // shows.
    ASSERT_EQ(mesh->GetLayerCount(), 2);
    const KZelLayerElementTexture* textures = mesh->GetLayer(1)->GetTextures(E::eDiffuseTextures);
    ASSERT_NE(textures, nullptr);
    EXPECT_EQ(textures->GetMappingMode(), E::eByPolygon);
    // Textures are listed in the order of first use. The ids 3, 1, 3, 0 give the list t3, t1, t0;
    // the second 3 finds t3 already listed, and t2 is left out since no polygon uses it. The
    // indices are then 0, 1, 0, 2.
    ASSERT_EQ(textures->GetDirectArray().GetCount(), 3);
    EXPECT_STREQ(textures->GetDirectArray().GetAt(0)->GetName(), "t3");
    EXPECT_STREQ(textures->GetDirectArray().GetAt(1)->GetName(), "t1");
    EXPECT_STREQ(textures->GetDirectArray().GetAt(2)->GetName(), "t0");
    EXPECT_EQ(IntsOf(textures->GetIndexArray()), (std::vector<int>{0, 1, 0, 2}));

    KZelNurb* nurb = ReadPartOf<KZelNurb>(records, "Model#1");
    ASSERT_NE(nurb, nullptr);
    ASSERT_GE(nurb->GetLayerCount(), 1);
    const KZelLayerElementUV* uvs = nurb->GetLayer(0)->GetUVs(E::eDiffuseTextures);
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->GetMappingMode(), E::eNoMappingInformation);
    EXPECT_EQ(uvs->GetDirectArray().GetCount(), 0);
}

// Old files name textures by their position among the model's "Texture" records. The model has two
// of them here, one id that is far out of range, and one extra layer with a valid id.
TEST_F(Zel5GeometryTest, CompletionOfOldTextureLayersStopsAtTheModelsTextures)
{
    KZelMesh* mesh = ReadPartOf<KZelMesh>([](KZel& zel) {
        Model(zel, "Model::M", [&] {
            Doubles(zel, "Vertices", Grid(3));
            Ints(zel, "PolygonVertexIndex", {0, 1, -3});
            TextureRecord(zel, "Texture::a");
            TextureRecord(zel, "Texture::b");
            zel.FieldWriteS("TextureMode", "ByPolygon");
            // Far beyond the two textures. Completing the layer must not try to reach this number;
            // the id is stored as -1 and reported as damage.
            Ints(zel, "TextureId", {INT_MAX});
            WriteBlock(zel, "GeometryLayer", [&] {
                WriteBlock(zel, "LayerTextureInfo", [&] {
                    zel.FieldWriteI("TextureMode", 2);
                    zel.FieldWriteI("TextureId", 1);
                });
            });
        });
    });
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetLayerCount(), 2);
    const KZelLayerElementTexture* first = mesh->GetLayer(0)->GetTextures(E::eDiffuseTextures);
    ASSERT_NE(first, nullptr);
    // The per-polygon index the mesh fields set up, then the bad id: none.
    EXPECT_EQ(IntsOf(first->GetIndexArray()), (std::vector<int>{0, -1}));
    EXPECT_EQ(mPartError, KZelReader::eFileCorrupted);
    const KZelLayerElementTexture* second = mesh->GetLayer(1)->GetTextures(E::eDiffuseTextures);
    ASSERT_NE(second, nullptr);
    // The extra layer lists only the texture it uses: id 1 means the second record, b, which
    // becomes the single entry of this layer's own list.
    ASSERT_EQ(second->GetDirectArray().GetCount(), 1);
    EXPECT_STREQ(second->GetDirectArray().GetAt(0)->GetName(), "b");
}

// Meshes and surfaces differ in where layer 0 goes, so both are given the same two texture layers,
// and the records of each are counted.
TEST_F(Zel5GeometryTest, ExtraTextureLayersGoIntoGeometryLayerRecords)
{
    KZelMesh* mesh = AddQuadMesh("Mesh");
    KZelNode* surfaceNode = AddNode("Surface");
    KZelNurb* nurb = KZelNurb::Create(mManager, "");
    // Order 2 in both directions with 2 by 2 points is a small open surface, enough for the writer
    // to treat the node as a real one.
    nurb->SetOrder(2, 2);
    nurb->InitControlPoints(2, KZelNurb::eOpen, 2, KZelNurb::eOpen);
    surfaceNode->SetNodeAttribute(nurb);
    // The casts give both pointers the base type, since the compiler can't deduce a common type
    // for a list of a mesh and a surface pointer.
    for (KZelGeometry* geometry : {static_cast<KZelGeometry*>(mesh), static_cast<KZelGeometry*>(nurb)}) {
        for (int layer = 0; layer < 2; ++layer) {
            KZelFileTexture* texture = NewTexture(layer == 0 ? "a" : "b", layer == 0 ? "/x/a.png" : "/x/b.png");
            geometry->AT(texture, static_cast<unsigned int>(layer), E::eDiffuseTextures);
            KZelLayerElementTexture* element = geometry->GetLayer(layer)->GetTextures(E::eDiffuseTextures);
            // One texture for the whole geometry: with this mapping a single index, 0, is all the
            // element needs.
            element->SetMappingMode(E::eAllSame);
            element->GetIndexArray().Add(0);
        }
    }
    ReadBack file(Write5(mScene, kAscii));
    ASSERT_TRUE(mWritten);
    ASSERT_TRUE(file.Enter({"Model"}));
    // The mesh writes layer 0 in the model's own fields, so only layer 1 needs a record. The
    // surface further down has no such fields and writes both layers, hence 2.
    EXPECT_EQ(file.Zel().FieldGetInstanceCount("GeometryLayer"), 1);
    EXPECT_EQ(file.Zel().FieldGetInstanceCount("Texture"), 2);
    file.Leave();
    ASSERT_TRUE(file.Enter({"Model#1"}));
    EXPECT_STREQ(file.Zel().FieldReadS("Type", ""), "Nurb");
    EXPECT_EQ(file.Zel().FieldGetInstanceCount("GeometryLayer"), 2);
    file.Leave();

    // Written at version 123, read back through the completion of the texture layers.
    ASSERT_TRUE(file.Enter({"Model"}));
    // Uses the engine of the written file directly, without ReadPartOf, since the position is
    // already inside the mesh's model block.
    KZelMesh* read = ReadPart<KZelMesh>(file.Zel());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetLayerCount(), 2);
    for (int layer = 0; layer < 2; ++layer) {
        const KZelLayerElementTexture* textures = read->GetLayer(layer)->GetTextures(E::eDiffuseTextures);
        ASSERT_NE(textures, nullptr);
        ASSERT_GE(textures->GetDirectArray().GetCount(), 1);
    }
}

// ---------------------------------------------------------------------------------------
// Surfaces and shapes

TEST_F(Zel5GeometryTest, NurbFormsPointsAndWeights)
{
    // One run of the surface record: the version it claims, how many point values are written, the
    // first point's weight, and the U form and error expected from them.
    struct Case
    {
        int mVersion;
        int mPointValues;
        double mWeight;
        KZelNurb::ENurbType mU;
        bool mError;
    };
    // At version 101 "closed" gives a closed form, at 100 a periodic one. A full set is 4 * 3 * 4
    // = 48 values, so 47 is damage. A weight of 0.00001 is reported too, while 0.000011 is
    // accepted, which puts the limit between them.
    const Case cases[] = {
        {101, 48, 1.0, KZelNurb::eClosed, false},    {100, 48, 1.0, KZelNurb::ePeriodic, false},
        {101, 47, 1.0, KZelNurb::eClosed, true},     {101, 48, 0.00001, KZelNurb::eClosed, true},
        {101, 48, 0.000011, KZelNurb::eClosed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mVersion << " " << c.mPointValues << " " << c.mWeight);
        ASSERT_TRUE(ReadRecords([&](KZel& zel) {
            Model(zel, "Model::S", [&] {
                zel.FieldWriteS("Type", "Nurb");
                zel.FieldWriteI("NurbVersion", c.mVersion);
                Ints(zel, "NurbOrder", {2, 2});
                zel.FieldWriteBegin("Form");
                // U comes first, then V. Lower-case "closed" is understood here, unlike the
                // mapping names of the layer elements.
                zel.FieldWriteS("closed");
                zel.FieldWriteS("Open");
                zel.FieldWriteEnd();
                Ints(zel, "Dimensions", {4, 3});
                std::vector<double> points = Grid(12, 4);
                // Value 3 is the weight of the first point. It has to be replaced before the list
                // is cut; the cut to 47 then removes the weight of the last point.
                points[3] = c.mWeight;
                points.resize(static_cast<size_t>(c.mPointValues));
                Doubles(zel, "Points", points);
            });
        }));
        KZelNurb* nurb = Attribute<KZelNurb>("S");
        ASSERT_NE(nurb, nullptr);
        EXPECT_EQ(nurb->GetNurbUType(), c.mU);
        EXPECT_EQ(nurb->GetNurbVType(), KZelNurb::eOpen);
        EXPECT_EQ(mReadError == KZelReader::eFileCorrupted, c.mError);
        ASSERT_EQ(nurb->GetControlPointsCount(), 12);
        // Point 11 starts at value 11 * 4 = 44. With 47 values the points are not taken over in
        // part: the surface keeps its 12 points, and the last one stays at zero. A weight that is
        // too small is reported, but the points are still read.
        EXPECT_EQ(nurb->GetControlPoints()[11][0], c.mPointValues == 48 ? 44.0 : 0.0);
    }
}

// Covers type names and closed flags on a small patch, and two surfaces whose dimensions can't be
// turned into a number of points.
TEST_F(Zel5GeometryTest, PatchTypesAndHostileDimensions)
{
    ASSERT_TRUE(ReadRecords([](KZel& zel) {
        Model(zel, "Model::P", [&] {
            zel.FieldWriteS("Type", "Patch");
            zel.FieldWriteBegin("PatchType");
            zel.FieldWriteS("bspline");
            // An unknown name falls back to linear, while "bspline" is recognised in lower case.
            zel.FieldWriteS("Foo");
            zel.FieldWriteEnd();
            Ints(zel, "Dimensions", {2, 2});
            Ints(zel, "Closed", {1, 0});
            // Three values a point, without weights; the reader supplies 1, so the last point is
            // (9, 10, 11, 1).
            Doubles(zel, "Points", Grid(4));
        });
        Model(zel, "Model::Huge", [&] {
            zel.FieldWriteS("Type", "Nurb");
            Ints(zel, "NurbOrder", {4, 4});
            // The product of the two dimensions doesn't fit an int. The reader must refuse it
            // before it reserves any points.
            Ints(zel, "Dimensions", {INT_MAX, INT_MAX});
        });
        Model(zel, "Model::Wide", [&] {
            zel.FieldWriteS("Type", "Patch");
            // 2^20 times 2^12 is 2^32, which wraps to exactly 0 in 32 bits. The product therefore
            // has to be checked in a wider type or before multiplying; either number alone looks
            // harmless.
            Ints(zel, "Dimensions", {1 << 20, 1 << 12});
        });
    }));
    KZelPatch* patch = Attribute<KZelPatch>("P");
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->GetPatchUType(), KZelPatch::eBSpline);
    EXPECT_EQ(patch->GetPatchVType(), KZelPatch::eLinear);
    EXPECT_TRUE(patch->GetUClosed());
    EXPECT_FALSE(patch->GetVClosed());
    ASSERT_EQ(patch->GetControlPointsCount(), 4);
    EXPECT_EQ(patch->GetControlPoints()[3], KZelVector4(9, 10, 11, 1));
    // Both nodes still get their geometry, only without points, and the damage is reported once
    // the whole file has been read.
    EXPECT_EQ(Attribute<KZelNurb>("Huge")->GetControlPointsCount(), 0);
    EXPECT_EQ(Attribute<KZelPatch>("Wide")->GetControlPointsCount(), 0);
    EXPECT_EQ(mReadError, KZelReader::eFileCorrupted);
}

TEST_F(Zel5GeometryTest, AGeometryWithoutShapesStillGetsAnEmptyBlendShape)
{
    ASSERT_TRUE(ReadRecords([](KZel& zel) { Model(zel, "Model::M", [&] { Doubles(zel, "Vertices", Grid(6)); }); }));
    KZelMesh* mesh = Attribute<KZelMesh>("M");
    ASSERT_NE(mesh, nullptr);
    // Each geometry read this way gets exactly one blend shape, so code can't take its presence as
    // a sign of shapes; the number of channels tells.
    ASSERT_EQ(mesh->GetDeformerCount(KZelDeformer::eBlendShape), 1);
    const auto* blendShape = static_cast<KZelBlendShape*>(mesh->GetDeformer(0, KZelDeformer::eBlendShape));
    EXPECT_EQ(blendShape->GetBlendShapeChannelCount(), 0);
}

// A shape record lists the moved points and their offsets, while the shape in memory holds a full
// set of positions. The test follows both directions, and then the special case of a shape that
// moves nothing.
TEST_F(Zel5GeometryTest, ShapesMoveTheListedPointsAndEqualTargetsWriteIndexZero)
{
    ASSERT_TRUE(ReadRecords([](KZel& zel) {
        Model(zel, "Model::M", [&] {
            Doubles(zel, "Vertices", Grid(6));
            zel.FieldWriteBegin("Shape");
            zel.FieldWriteS("Smile");
            zel.FieldWriteBlockBegin();
            // The mesh has six points, so 99 names none of them. There are also four offsets for
            // three indices, and the fourth has no point to go to.
            Ints(zel, "Indexes", {2, 5, 99});
            Doubles(zel, "Vertices", {1, 0, 0, 0, 2, 0, 7, 7, 7, 8, 8, 8});
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        });
    }));
    KZelMesh* mesh = Attribute<KZelMesh>("M");
    ASSERT_NE(mesh, nullptr);
    // The first blend shape is the one that the reader makes for each geometry; the record's shape
    // becomes a channel of its own within it.
    KZelBlendShape* blendShape = static_cast<KZelBlendShape*>(mesh->GetDeformer(0, KZelDeformer::eBlendShape));
    ASSERT_NE(blendShape, nullptr);
    ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 1);
    KZelShape* shape = blendShape->GetBlendShapeChannel(0)->GetTargetShape(0);
    ASSERT_NE(shape, nullptr);
    EXPECT_STREQ(shape->GetName(), "Smile");
    ASSERT_EQ(shape->GetControlPointsCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const KZelVector4 base = mesh->GetControlPoints()[i];
        // Positions are the base plus the offset: point 2 moves by (1, 0, 0) and point 5 by (0, 2,
        // 0). The other four points must equal the base, although the file says nothing about
        // them.
        const KZelVector4 expected = i == 2   ? base + KZelVector4(1, 0, 0, 0)
                                     : i == 5 ? base + KZelVector4(0, 2, 0, 0)
                                              : base;
        EXPECT_EQ(shape->GetControlPoints()[i], expected) << i;
    }
    // Index 99 and the extra offsets: damage, skipped.
    EXPECT_EQ(mReadError, KZelReader::eFileCorrupted);

    // The same shape made equal to its base is written as unchanged.
    for (int i = 0; i < 6; ++i)
        shape->SetControlPointAt(mesh->GetControlPoints()[i], i);
    ReadBack file(Write5(mRead, kAscii));
    ASSERT_TRUE(mWritten);
    ASSERT_TRUE(file.Enter({"Model", "Shape"}));
    // An unmoved shape still lists one point: index 0 stands in the field, so the list is not
    // empty even though nothing differs.
    EXPECT_EQ(ValuesOf(file.Zel(), "Indexes"), (std::vector<int>{0}));
}

/// The normals as layer 0 of the geometry, direct.
void SetPointNormals(KZelGeometryBase& geometry, const std::vector<KZelVector4>& values, E::EMappingMode mapping)
{
    // Adds a layer only if the geometry has none, so the helper works both on a new shape and on a
    // mesh that already has layers.
    if (geometry.GetLayerCount() < 1)
        geometry.CreateLayer();
    KZelLayerElementNormal* normals = KZelLayerElementNormal::Create(&geometry, "");
    normals->SetMappingMode(mapping);
    normals->SetReferenceMode(E::eDirect);
    for (const KZelVector4& value : values)
        normals->GetDirectArray().Add(value);
    geometry.GetLayer(0)->SetNormals(normals);
}

// The caller sees whole normals on both sides, but the file holds differences from the base. The
// round trip only works if the writer subtracts exactly what the reader adds, in ASCII as in
// binary files.
TEST_F(Zel5GeometryTest, ShapeNormalsReadBackAsOffsetsFromTheBase)
{
    const std::vector<KZelVector4> base = {KZelVector4(0, 0, 1, 0), KZelVector4(0, 1, 0, 0), KZelVector4(1, 0, 0, 0),
                                           KZelVector4(0, 0, -1, 0)};
    std::vector<KZelVector4> moved = base;
    // Only points 1 and 3 change. Their offsets are (0, -0.5, 0.5) and (0.25, 0, 0), all exact in
    // binary, so the results can be compared for equality.
    moved[1] = KZelVector4(0, 0.5, 0.5, 0);
    moved[3] = KZelVector4(0.25, 0, -1, 0);
    for (const int mode : {kAscii, kBinary}) {
        SCOPED_TRACE(mode);
        // Both passes use the same names, so the mesh of the first must be gone before the second
        // adds its own.
        mScene->Clear();
        KZelMesh* mesh = AddQuadMesh("M");
        SetPointNormals(*mesh, base, E::eByVertice);
        KZelShape* shape = KZelShape::Create(mManager, "Bend");
        shape->InitControlPoints(4);
        // Moves the same two points whose normals change, so that they are among the points listed
        // in the record. Points 0 and 2 keep both position and normal.
        for (int i = 0; i < 4; ++i)
            shape->SetControlPointAt(mesh->GetControlPoints()[i] + KZelVector4(i == 1 || i == 3 ? 1 : 0, 0, 0, 0), i);
        SetPointNormals(*shape, moved, E::eByVertice);
        KZelBlendShape* blendShape = KZelBlendShape::Create(mManager, "");
        KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mManager, "");
        mesh->AddDeformer(blendShape);
        ASSERT_TRUE(blendShape->AddBlendShapeChannel(channel));
        ASSERT_TRUE(channel->AddTargetShape(shape, 100.0));
        Write5(mScene, mode);
        ASSERT_TRUE(mWritten);
        ASSERT_TRUE(Read5(Path("five.zel")));

        KZelMesh* read = Attribute<KZelMesh>("M");
        ASSERT_NE(read, nullptr);
        auto* readBlend = static_cast<KZelBlendShape*>(read->GetDeformer(0, KZelDeformer::eBlendShape));
        ASSERT_NE(readBlend, nullptr);
        ASSERT_EQ(readBlend->GetBlendShapeChannelCount(), 1);
        KZelShape* readShape = readBlend->GetBlendShapeChannel(0)->GetTargetShape(0);
        ASSERT_NE(readShape, nullptr);
        const KZelLayer* layer = readShape->GetLayer(0);
        // A shape without layers gives null here and fails at the assertion below, instead of
        // crashing the test.
        const KZelLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->GetMappingMode(), E::eByVertice);
        ASSERT_EQ(normals->GetDirectArray().GetCount(), 4);
        // Points 0 and 2 must have taken their normals from the base, points 1 and 3 the sum of
        // base and offset.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(normals->GetDirectArray().GetAt(i), moved[static_cast<size_t>(i)]) << i;
    }
}

// The base has three points with the normal (0, 0, 1). The shape lists point 1, the non-existent
// point 7, and one normal more than it has indices.
TEST_F(Zel5GeometryTest, ShapeNormalsAtIndicesOutsideTheBaseAreSkipped)
{
    ASSERT_TRUE(ReadRecords([](KZel& zel) {
        Model(zel, "Model::M", [&] {
            Doubles(zel, "Vertices", Grid(3));
            Ints(zel, "PolygonVertexIndex", {0, 1, -3});
            Doubles(zel, "Normals", {0, 0, 1, 0, 0, 1, 0, 0, 1});
            zel.FieldWriteBegin("Shape");
            zel.FieldWriteS("Smile");
            zel.FieldWriteBlockBegin();
            Ints(zel, "Indexes", {1, 7});
            Doubles(zel, "Vertices", {0, 0, 0, 0, 0, 0});
            // The first offset belongs to point 1, the second to point 7, and the third has no
            // index. The different X values would show which one had gone to a wrong point.
            Doubles(zel, "Normals", {1, 0, 0, 2, 0, 0, 3, 0, 0});
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        });
    }));
    KZelMesh* mesh = Attribute<KZelMesh>("M");
    ASSERT_NE(mesh, nullptr);
    // Checked first, since the offsets mean nothing without normals on the base.
    ASSERT_NE(KZel5Geometry::ShapeNormals(*mesh), nullptr);
    auto* blendShape = static_cast<KZelBlendShape*>(mesh->GetDeformer(0, KZelDeformer::eBlendShape));
    KZelShape* shape = blendShape->GetBlendShapeChannel(0)->GetTargetShape(0);
    const KZelLayerElementNormal* normals = KZel5Geometry::ShapeNormals(*shape);
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetDirectArray().GetAt(0), KZelVector4(0, 0, 1, 0));
    // The sum (0, 0, 1) + (1, 0, 0) is kept as it is, not brought back to unit length.
    EXPECT_EQ(normals->GetDirectArray().GetAt(1), KZelVector4(1, 0, 1, 0));
    EXPECT_EQ(normals->GetDirectArray().GetAt(2), KZelVector4(0, 0, 1, 0));
    EXPECT_EQ(mReadError, KZelReader::eFileCorrupted);
}

// ---------------------------------------------------------------------------------------
// Materials

TEST_F(Zel5GeometryTest, MaterialRecordsByTheirSectionVersion)
{
    // The same record in two versions. The files are ASCII because the helper can change the
    // version of those only.
    for (const int version : {5800, 2000}) {
        SCOPED_TRACE(version);
        ASSERT_TRUE(ReadRecords(
            [](KZel& zel) {
                Model(zel, "Model::M", [&] {
                    Doubles(zel, "Vertices", Grid(3));
                    zel.FieldWriteBegin("Material");
                    zel.FieldWriteS("Material::Red");
                    zel.FieldWriteBlockBegin();
                    zel.FieldWriteD("Shininess", 25.6);
                    zel.FieldWriteD("Alpha", 0.25);
                    zel.FieldWriteBlockEnd();
                    zel.FieldWriteEnd();
                });
            },
            version, false));
        // One material on the second pass as well: the read replaces what the first pass left in
        // mRead.
        ASSERT_EQ(mRead->GetMaterialCount(), 1);
        KZelSurfacePhong* phong = KZelCheckedCast<KZelSurfacePhong>(mRead->GetMaterial(0));
        ASSERT_NE(phong, nullptr);
        EXPECT_STREQ(phong->GetName(), "Red");
        EXPECT_STREQ(phong->GetShadingModel().Get().Buffer(), "phong");
        // The same stored 25.6 is converted to 20 for the old version and taken as it is for the
        // new one; the tolerance allows for that conversion.
        EXPECT_NEAR(phong->GetShininess().Get(), version == 2000 ? 20.0 : 25.6, 1e-12);
        EXPECT_EQ(phong->GetTransparentColor().Get(), Double3(1, 1, 1));
        // "Alpha" is opacity. It becomes a white transparent colour with the factor 1 - 0.25 =
        // 0.75.
        EXPECT_DOUBLE_EQ(phong->GetTransparencyFactor().Get(), 0.75);
    }
    // Reads the file of the last pass again. Only the option has changed, so the material count of
    // 0 comes from the option and not from the records.
    ImportOption("Material", false);
    ASSERT_TRUE(Read5(Path("geometry.zel")));
    EXPECT_EQ(mRead->GetMaterialCount(), 0);
}

// The older records have no place for separate factors, so the writer multiplies them into the
// values. The appearance survives the round trip, but the split between colour and factor does
// not.
TEST_F(Zel5GeometryTest, AmbientIsWrittenScaledAndReadBackAtFactorOne)
{
    AddQuadMesh("M");
    KZelSurfacePhong* phong = KZelSurfacePhong::Create(mManager, "Shiny");
    phong->GetAmbientColor().Set(Double3(0.2, 0.4, 0.6));
    phong->GetAmbientFactor().Set(0.5);
    Found("M");
    mScene->GetRootNode()->GetChild(0)->AddMaterial(phong);
    KZelSurfaceLambert* lambert = KZelSurfaceLambert::Create(mManager, "Matte");
    lambert->GetTransparentColor().Set(Double3(0.5, 0.5, 0.5));
    lambert->GetTransparencyFactor().Set(0.5);
    mScene->GetRootNode()->GetChild(0)->AddMaterial(lambert);

    ReadBack file(Write5(mScene, kAscii));
    ASSERT_TRUE(mWritten);
    ASSERT_TRUE(file.Enter({"Model", "Material#1"}));
    // Transparency is 0.5 * 0.5 = 0.25, so the opacity written is 0.75. This is the second
    // material of the node, the Lambert one.
    EXPECT_DOUBLE_EQ(file.Zel().FieldReadD("Alpha", 0), 0.75);
    // A Lambert material has no shininess, and the field is still written as 0. The default of 1
    // would give away a missing field.
    EXPECT_EQ(file.Zel().FieldReadD("Shininess", 1), 0.0);
    EXPECT_EQ(file.Zel().FieldGetInstanceCount("AnimatedProperty"), 0);
    file.Leave();

    ASSERT_TRUE(Read5(Path("five.zel")));
    KZelSurfacePhong* read = KZelCheckedCast<KZelSurfacePhong>(mRead->GetMaterial("Shiny"));
    ASSERT_NE(read, nullptr);
    const Double3 ambient = read->GetAmbientColor().Get();
    // Each component is the colour times the factor 0.5, so 0.2 becomes 0.1. Reading gives the
    // factor 1, as it is already contained in the colour.
    EXPECT_NEAR(ambient[0], 0.1, 1e-12);
    EXPECT_NEAR(ambient[1], 0.2, 1e-12);
    EXPECT_NEAR(ambient[2], 0.3, 1e-12);
    EXPECT_EQ(read->GetAmbientFactor().Get(), 1.0);
}

// ---------------------------------------------------------------------------------------
// Textures and media

TEST_F(Zel5GeometryTest, MediaNamesAreSharedByFileAndCameraBackgroundsKeepTheirExtension)
{
    KZelMesh* mesh = AddQuadMesh("M");
    // The first and third texture use the same file. The second has another file with the same
    // base name, which must not share their media name.
    KZelFileTexture* first = NewTexture("first", "/a/wood.tga");
    KZelFileTexture* second = NewTexture("second", "/b/wood.png");
    KZelFileTexture* third = NewTexture("third", "/a/wood.tga");
    KZelVector2 translation(0.25, 0.5);
    first->SetUVTranslation(translation);
    // The arguments are left, top, right, bottom; the getters checked at the end of the test
    // confirm the order.
    first->SetCropping(1, 3, 2, 4);
    for (KZelFileTexture* texture : {first, second, third})
        mesh->AT(texture, 0, E::eDiffuseTextures);
    KZelNode* cameraNode = AddNode("Cam");
    KZelCamera* camera = KZelCamera::Create(mManager, "");
    camera->SetBackgroundFileName("/c/sky.jpg");
    cameraNode->SetNodeAttribute(camera);

    ReadBack file(Write5(mScene, kAscii));
    ASSERT_TRUE(mWritten);
    // The write leaves the media names on the source objects. They come from the file name without
    // its extension, with a number added when another file has already taken the name: wood, then
    // wood1, then wood again for the file already known.
    EXPECT_EQ(first->GetMediaName(), "wood");
    EXPECT_EQ(second->GetMediaName(), "wood1");
    EXPECT_EQ(third->GetMediaName(), "wood");
    EXPECT_STREQ(camera->GetBackgroundMediaName(), "sky.jpg");
    ASSERT_TRUE(file.Enter({"Media", "Video", "Video"}));
    // Nothing is embedded, as the export option for it isn't set here; the clip only names its
    // file.
    EXPECT_EQ(file.Zel().FieldGetInstanceCount("Content"), 0);
    EXPECT_EQ(file.Zel().FieldGetInstanceCount("Version"), 0);
    EXPECT_STREQ(file.Zel().FieldReadS("Filename", ""), "/a/wood.tga");
    file.Leave();

    ASSERT_TRUE(Read5(Path("five.zel")));
    KZelFileTexture* read = KZelCheckedCast<KZelFileTexture>(mRead->GetTexture("first"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetUVTranslation(), translation);
    EXPECT_EQ(read->GetCroppingLeft(), 1);
    EXPECT_EQ(read->GetCroppingRight(), 2);
    EXPECT_EQ(read->GetCroppingTop(), 3);
    EXPECT_EQ(read->GetCroppingBottom(), 4);
    EXPECT_STREQ(read->GetFileName(), "/a/wood.tga");
}

// Objects in a list of their own, announced by "Definitions", may also occur in a file that says
// 5800. The reader has to go by the records it finds and not by the version number.
TEST_F(Zel5GeometryTest, MaterialTextureAndVideoObjectsOfTheVersion6Layout)
{
    ASSERT_TRUE(Read5(Make5(Path("six.zel"), 5800, [](KZel& zel) {
        WriteDefinitions(zel, {"Material", "Texture", "Video"});
        WriteBlock(zel, "Objects", [&] {
            WriteObject(zel, "Material", "Material::M", "", [&] {
                zel.FieldWriteS("ShadingModel", "Lambert");
                zel.FieldWriteI("MultiLayer", 1);
            });
            WriteObject(zel, "Texture", "Texture::T", "", [&] {
                zel.FieldWriteS("TextureName", "Texture::T");
                zel.FieldWriteS("FileName", "/x/t.png");
                zel.FieldWriteS("Media", "Video::V");
                Ints(zel, "Cropping", {1, 2, 3, 4});
            });
            WriteObject(zel, "Video", "Video::V", "Clip", [&] {
                zel.FieldWriteI("UseMipMap", 1);
                zel.FieldWriteI("Version", 101);
                // The clip has no "Filename" of its own, so the texture must keep the file name
                // from its own record.
                zel.FieldWriteS("OriginalFilename", "/x/original.png");
                zel.FieldWriteS("RelativeFilename", "t.png");
            });
        });
    })));
    KZelSurfaceMaterial* material = mRead->GetMaterial("M");
    ASSERT_NE(material, nullptr);
    // The record says "Lambert", and the shading model is given in lower case.
    EXPECT_STREQ(material->GetShadingModel().Get().Buffer(), "lambert");
    EXPECT_TRUE(material->GetMultiLayer().Get());
    KZelFileTexture* texture = KZelCheckedCast<KZelFileTexture>(mRead->GetTexture("T"));
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetFileName(), "/x/t.png");
    // The prefix before the double colon is removed from the media name, as it is from the object
    // names.
    EXPECT_EQ(texture->GetMediaName(), "V");
    EXPECT_EQ(texture->GetCroppingBottom(), 4);
    ASSERT_EQ(mRead->GetSrcObjectCount(KZelVideo::ClassId), 1);
    KZelVideo* video = KZelCheckedCast<KZelVideo>(mRead->GetSrcObject(KZelVideo::ClassId, 0));
    EXPECT_TRUE(video->ImageTextureGetMipMap());
    EXPECT_STREQ(video->GetOriginalFilename(), "/x/original.png");
    EXPECT_STREQ(video->GetRelativeFileName(), "t.png");
}

TEST_F(Zel5GeometryTest, MappingNamesAreCaseSensitive)
{
    ASSERT_TRUE(ReadRecords([](KZel& zel) {
        Model(zel, "Model::M", [&] {
            Doubles(zel, "Vertices", Grid(3));
            TextureRecord(zel, "Texture::T", [&] {
                // The name differs from a known one only in its case, or is unknown altogether;
                // either way it gives no mapping and no error. The alpha of 1.5 is clamped to 1.
                zel.FieldWriteS("Texture_Mapping_Type", "planar");
                zel.FieldWriteD("TextureAlpha", 1.5);
            });
        });
    }));
    ASSERT_EQ(mRead->GetTextureCount(), 1);
    EXPECT_EQ(mRead->GetTexture(0)->GetMappingType(), KZelTexture::eNullMapping);
    EXPECT_EQ(mRead->GetTexture(0)->GetDefaultAlpha(), 1.0);
}

TEST_F(Zel5GeometryTest, EmbeddedClipsAreExtractedAndTexturesPointAtThem)
{
    // The clip's real content. It must exist before the write, and the inner block closes the
    // stream so that the writer finds the bytes on disk.
    const std::string source = Path("wood.png");
    {
        std::ofstream out(source, std::ios::binary);
        out << "pixels";
    }
    KZelMesh* mesh = AddQuadMesh("M");
    mesh->AT(NewTexture("t", source.c_str()), 0, E::eDiffuseTextures);
    // Stays set for both writes below, so the difference between the two files comes from the mode
    // alone.
    mSettings->SetBoolProp("Export|AdvOptGrp|Zel|EMBEDDED", true);
    Write5(mScene, kBinary, "embedded.zel");
    ASSERT_TRUE(mWritten);

    // An ASCII file never embeds.
    ReadBack ascii(Write5(mScene, kAscii, "embedded-ascii.zel"));
    ASSERT_TRUE(ascii.Enter({"Media", "Video", "Video"}));
    EXPECT_EQ(ascii.Zel().FieldGetInstanceCount("Content"), 0);
    ascii.Leave();
    // With the original gone, the texture can only be resolved to the extracted copy.
    std::remove(source.c_str());

    ASSERT_TRUE(Read5(Path("embedded.zel")));
    KZelFileTexture* read = KZelCheckedCast<KZelFileTexture>(mRead->GetTexture("t"));
    ASSERT_NE(read, nullptr);
    const std::string extracted = read->GetFileName();
    // The path must be another one than the source, and the content compared below shows that the
    // bytes came through the file unchanged.
    EXPECT_NE(extracted, source);
    EXPECT_EQ(ReadBytes(extracted), "pixels");
}

TEST_F(Zel5GeometryTest, EmbeddedClipNamesNeverLeaveTheMediaFolder)
{
    // A path that climbs out of the folder, an absolute path outside it, and two names that
    // contain no file name at all.
    const char* const names[] = {"../escape.png", "/etc/passwd", "..", ""};
    const std::string path = Make5(Path("hostile.zel"), 5800, [&](KZel& zel) {
        Model(zel, "Model::M", [&] {
            Doubles(zel, "Vertices", Grid(3));
            for (int i = 0; i < 4; ++i) {
                const std::string name = "Texture::t" + std::to_string(i);
                const std::string media = "clip" + std::to_string(i);
                // The media name links a texture to the clip of the same name further down, so the
                // place of extraction can be read off the texture afterwards.
                TextureRecord(zel, name.c_str(), [&] { zel.FieldWriteS("Media", media.c_str()); });
            }
        });
        WriteBlock(zel, "Media", [&] {
            WriteBlock(zel, "Video", [&] {
                for (int i = 0; i < 4; ++i) {
                    zel.FieldWriteBegin("Video");
                    zel.FieldWriteS(("clip" + std::to_string(i)).c_str());
                    zel.FieldWriteBlockBegin();
                    zel.FieldWriteS("Type", "Clip");
                    zel.FieldWriteS("Filename", names[i]);
                    zel.FieldWriteS("RelativeFilename", names[i]);
                    // Raw bytes with an explicit length; this is the embedded content that the
                    // reader extracts.
                    zel.FieldWriteR("Content", "bytes", 5);
                    zel.FieldWriteBlockEnd();
                    zel.FieldWriteEnd();
                }
            });
        });
    });
    const std::string before = ReadBytes("/etc/passwd");
    // The names without a file name are covered here: the read has to get through them. Their
    // textures aren't looked at further.
    ASSERT_TRUE(Read5(path));
    EXPECT_EQ(ReadBytes("/etc/passwd"), before);
    const std::string folder = Path("");
    // For the first two names the clip must still be extracted, but under the test's folder: the
    // path starts with it, contains no parent step and leads to the embedded bytes.
    for (int i = 0; i < 2; ++i) {
        const std::string name = "t" + std::to_string(i);
        KZelFileTexture* texture = KZelCheckedCast<KZelFileTexture>(mRead->GetTexture(name.c_str()));
        ASSERT_NE(texture, nullptr);
        const std::string file = texture->GetFileName();
        SCOPED_TRACE(file);
        EXPECT_EQ(file.compare(0, folder.size(), folder), 0);
        EXPECT_EQ(file.find(".."), std::string::npos);
        EXPECT_EQ(ReadBytes(file), "bytes");
    }
    // The place that the first name would reach if it were joined to the folder as it stands.
    EXPECT_FALSE(KZelFileExist(Path("../escape.png").c_str()));
}

// ---------------------------------------------------------------------------------------
// Merges and paths

TEST_F(Zel5GeometryTest, EqualFileTexturesMergeIntoTheFirstAndOthersStay)
{
    KZelMesh* mesh = AddQuadMesh("M");
    std::vector<KZelFileTexture*> textures;
    // Three separate objects with the same name and file, each on a layer of its own, so that the
    // merge has references to redirect on every layer.
    for (int i = 0; i < 3; ++i) {
        textures.push_back(NewTexture("same", "/t/same.png"));
        mesh->AT(textures.back(), static_cast<unsigned int>(i), E::eDiffuseTextures);
        mScene->AddTexture(textures.back());
    }
    // Same name and same class, but not file textures, so both must survive the merge.
    KZelLayeredTexture* layeredA = KZelLayeredTexture::Create(mManager, "layered");
    KZelLayeredTexture* layeredB = KZelLayeredTexture::Create(mManager, "layered");
    mScene->AddTexture(layeredA);
    mScene->AddTexture(layeredB);
    KZelSurfacePhong* red = KZelSurfacePhong::Create(mManager, "Red");
    KZelSurfacePhong* blue = KZelSurfacePhong::Create(mManager, "Blue");
    mScene->AddMaterial(red);
    mScene->AddMaterial(blue);

    KZel5Shading::MergeDuplicateTextures(*mScene);
    KZel5Shading::MergeDuplicateMaterials(*mScene);
    // One file texture and the two layered ones are left. The survivor is the first of the equal
    // textures, and it keeps its place at the front.
    ASSERT_EQ(mScene->GetTextureCount(), 3);
    EXPECT_EQ(mScene->GetTexture(0), textures[0]);
    for (int layer = 0; layer < 3; ++layer) {
        // Removing a texture from the scene isn't enough: the layers that used the second and
        // third must now point at the first.
        EXPECT_EQ(mesh->GetLayer(layer)->GetTextures(E::eDiffuseTextures)->GetDirectArray().GetAt(0), textures[0]);
    }
    // The two materials have different names and stay apart.
    EXPECT_EQ(mScene->GetMaterialCount(), 2);
}

TEST_F(Zel5GeometryTest, MediaPathsPreferWhatExists)
{
    const std::string absolute = Path("abs.png");
    const std::string relative = Path("rel.png");
    const std::string missing = Path("missing.png");
    for (const std::string& path : {absolute, relative}) {
        // The temporary stream closes at the end of the statement, so both files exist before the
        // cases run.
        std::ofstream(path) << "x";
    }
    KZel zel;
    // An existing absolute path wins even if the relative one exists too. If only the relative one
    // exists, it is taken. If neither does, the absolute path is returned as it was, so the caller
    // keeps the name of the missing file.
    const struct
    {
        std::string mAbsolute;
        std::string mRelative;
        std::string mExpected;
    } cases[] = {
        {absolute, relative, absolute},
        {missing, relative, relative},
        {missing, Path("missing2.png"), missing},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mAbsolute + " | " + c.mRelative);
        const KString chosen =
            KZel5Shading::ResolveMediaFilePath(zel, KString(c.mAbsolute.c_str()), KString(c.mRelative.c_str()));
        EXPECT_STREQ(chosen.Buffer(), c.mExpected.c_str());
    }
}

} // namespace
