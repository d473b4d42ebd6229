// Deformers, shapes, caches, weighted maps, lines, curves and trimmed surfaces in version-7
// files: what the writer stores (in both file versions where they differ), what the reader
// rebuilds from it, and what it makes of records the writer would not write.

#include "zel7_reader_fixture.h"

#include "../support/regressions.h"
#include "../support/zel7geometryinput.h"
#include "../support/zel7readcheck.h"

#include "cache/kzelcache.h"
#include "core/kzelmemoryallocator.h"
#include "core/kzelweightedmapping.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelboundary.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelline.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltrimnurbssurface.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zel7readertest;
// Short name for the mapping and reference modes that the layer element tests pass around.
typedef KZelLayerElement E;

// The tests work in two ways. Some build objects in mScene, write them and look at the raw records
// with EnterObject, Ints and Doubles before importing the file. Others write records by hand with
// HandFile and read them with ReadWithReader, which also gives the reader's last error.
class Zel7DeformerTest : public Zel7ReaderTest
{
protected:
    /// A mesh of count points (i, 0, 0) with one quad, on a node.
    KZelMesh* MakeMesh(int count, const char* name = "Mesh")
    {
        KZelMesh* mesh = KZelMesh::Create(mScene, name);
        mesh->InitControlPoints(count);
        for (int i = 0; i < count; ++i)
            mesh->SetControlPointAt(KZelVector4(i, 0.0, 0.0, 1.0), i);
        mesh->BeginPolygon();
        // The polygon takes at most the first four points: count 3 gives a triangle, and from
        // count 5 on the later points belong to no polygon, which one of the normals tests relies
        // on.
        for (int v = 0; v < 4 && v < count; ++v)
            mesh->AddPolygon(v);
        mesh->EndPolygon();
        AddNode((std::string(name) + "Node").c_str())->SetNodeAttribute(mesh);
        return mesh;
    }

    /// A blend shape on the mesh with one channel whose target is a copy of the mesh's points.
    KZelShape* AddShape(KZelMesh& mesh, const char* shapeName = "Target")
    {
        // The chain is mesh, blend shape, channel, shape. Only the shape is returned, since the
        // channel and the blend shape can be reached from it.
        KZelBlendShape* blend = KZelBlendShape::Create(mScene, "Blend");
        mesh.AddDeformer(blend);
        KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mScene, "Channel");
        blend->AddBlendShapeChannel(channel);
        KZelShape* shape = KZelShape::Create(mScene, shapeName);
        shape->InitControlPoints(mesh.GetControlPointsCount());
        // The points start equal to the mesh's, so a test that moves one point knows that this
        // point alone differs from the base.
        for (int i = 0; i < mesh.GetControlPointsCount(); ++i)
            shape->SetControlPointAt(mesh.GetControlPointAt(i), i);
        channel->AddTargetShape(shape, 100.0);
        return shape;
    }

    /// Enters, inside "Objects", the block of the object record of that type and sub-type
    /// (the k-th of them).
    static bool EnterObject(ReadBack& back, const char* type, const char* subType, int k = 0)
    {
        KZel& zel = back.Zel();
        // When this fails, or no record matches, the answer is false. On success "Objects", the
        // record and its block stay open, so a test that wants another object starts from a new
        // ReadBack.
        if (!back.Enter({"Objects"}))
            return false;
        for (int i = 0; i < zel.FieldGetInstanceCount(type); ++i) {
            if (!zel.FieldReadBegin(type, i))
                return false;
            // An object record starts with its 64-bit id, its name and its sub-type. Values are
            // read in order, so the first two are read and dropped to get to the third.
            zel.FieldReadLL();
            zel.FieldReadS();
            // k goes down only on a matching sub-type, because && stops before it otherwise. For k
            // = 1 the first match lowers it to 0 and goes on, and the second match is entered.
            if (std::strcmp(zel.FieldReadS(), subType) == 0 && k-- == 0)
                return zel.FieldReadBlockBegin();
            // A record that does not match is ended before the next one of the type is begun.
            zel.FieldReadEnd();
        }
        return false;
    }

    static std::vector<double> Doubles(KZel& zel, const char* name)
    {
        std::vector<double> values;
        // A missing field gives the single value -999, so that it cannot be taken for a field that
        // is there but holds an empty array.
        if (!zel.FieldReadBegin(name))
            return {-999.0};
        int count = 0;
        const double* array = zel.FieldReadArrayD(count);
        // A null array gives an empty vector. The values are copied before the field is ended, so
        // the result does not depend on the reader's own buffer.
        values.assign(array, array ? array + count : array);
        zel.FieldReadEnd();
        return values;
    }

    static std::vector<int> Ints(KZel& zel, const char* name)
    {
        std::vector<int> values;
        // Same rule as for the doubles: -999 says that there is no such field.
        if (!zel.FieldReadBegin(name))
            return {-999};
        int count = 0;
        const int* array = zel.FieldReadArrayI(count);
        values.assign(array, array ? array + count : array);
        zel.FieldReadEnd();
        return values;
    }

    template <typename T>
    static T* First(KZelScene* scene, int index = 0)
    {
        // A null scene gives null, so the result of an import can be passed straight in. The cast
        // fits because the objects are picked by the class id of T itself.
        return scene ? static_cast<T*>(scene->GetSrcObject(T::ClassId, index)) : nullptr;
    }

    /// A file of a scene whose "Objects" hold what the caller writes.
    std::string HandFile(const char* name, std::initializer_list<const char*> types,
                         const std::function<void(KZel&)>& objects, const std::function<void(KZel&)>& links = {})
    {
        // The sections go out in a fixed order: document, definitions, objects, then connections.
        // The types are those the definitions announce and should match the records that the
        // callback writes.
        return MakeFile(Path(name), [&](KZel& zel) {
            WriteSceneDocument(zel);
            WriteDefinitions(zel, types);
            zel.FieldWriteBegin("Objects");
            zel.FieldWriteBlockBegin();
            objects(zel);
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            // An empty function counts as false, so without links the file has no "Connections"
            // section at all.
            if (links) {
                zel.FieldWriteBegin("Connections");
                zel.FieldWriteBlockBegin();
                links(zel);
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            }
        });
    }

    static void WriteDoubles(KZel& zel, const char* name, const std::vector<double>& values)
    {
        zel.FieldWriteBegin(name);
        zel.FieldWriteArrayD(static_cast<int>(values.size()), values.data());
        zel.FieldWriteEnd();
    }
    static void WriteInts(KZel& zel, const char* name, const std::vector<int>& values)
    {
        zel.FieldWriteBegin(name);
        zel.FieldWriteArrayI(static_cast<int>(values.size()), values.data());
        zel.FieldWriteEnd();
    }

    /// The reader's last error after reading the file into a new scene.
    int ReadWithReader(const std::string& path, KZelScene*& read)
    {
        // The reader is used directly, not through Import, because its error id is what these
        // tests compare.
        std::unique_ptr<KZelReaderZel7> reader = MakeReader();
        read = KZelScene::Create(mManager, "Read");
        EXPECT_TRUE(Open(*reader, path));
        // Read is expected to succeed even for files with damaged records. What went wrong shows
        // only in the last error, where -1 means that nothing was reported.
        EXPECT_TRUE(reader->Read(read));
        return reader->GetLastErrorID();
    }
};

// ---------------------------------------------------------------------------------------
// Shapes

TEST_F(Zel7DeformerTest, AShapeStoresOnlyThePointsThatMove)
{
    KZelMesh* mesh = MakeMesh(8);
    KZelShape* shape = AddShape(*mesh);
    {
        // All points still equal the base here. The record is not left empty: it holds index 0
        // with a zero displacement.
        const std::string bytes = Write(mScene, kAscii, "ZEL201200", "same.zel");
        ReadBack back(bytes);
        ASSERT_TRUE(EnterObject(back, "Geometry", "Shape"));
        EXPECT_EQ(Ints(back.Zel(), "Indexes"), (std::vector<int>{0}));
        EXPECT_EQ(Doubles(back.Zel(), "Vertices"), (std::vector<double>{0, 0, 0}));
    }
    // Points 2 and 5 go up by 1 in y. The file then holds their two indices and the displacement
    // (0, 1, 0) twice, not their positions.
    for (int k : {2, 5})
        shape->SetControlPointAt(mesh->GetControlPointAt(k) + KZelVector4(0.0, 1.0, 0.0, 0.0), k);
    const std::string bytes = Write(mScene, kBinary, "ZEL201200", "moved.zel");
    ReadBack back(bytes);
    ASSERT_TRUE(EnterObject(back, "Geometry", "Shape"));
    KZel& zel = back.Zel();
    EXPECT_EQ(zel.FieldReadI("Version", 0), 100);
    EXPECT_EQ(Ints(zel, "Indexes"), (std::vector<int>{2, 5}));
    EXPECT_EQ(Doubles(zel, "Vertices"), (std::vector<double>{0, 1, 0, 0, 1, 0}));

    // A base of another point count gives the single zero entry.
    shape->InitControlPoints(3);
    const std::string other = Write(mScene, kAscii, "ZEL201200", "other.zel");
    ReadBack otherBack(other);
    ASSERT_TRUE(EnterObject(otherBack, "Geometry", "Shape"));
    EXPECT_EQ(Ints(otherBack.Zel(), "Indexes"), (std::vector<int>{0}));
    EXPECT_EQ(Doubles(otherBack.Zel(), "Vertices"), (std::vector<double>{0, 0, 0}));
}

TEST_F(Zel7DeformerTest, ShapesNestInTheirMeshIn7100AndAreObjectsIn7200AndReadBackWhole)
{
    KZelMesh* mesh = MakeMesh(6);
    // The dot matters for the 7100 read. The nested form has just the shape's name, so the part
    // before the dot names the blend shape and the part after it the channel.
    KZelShape* shape = AddShape(*mesh, "Blend.Smile");
    // Point 4 was (4, 0, 0), so its displacement is (-3, 2, 3). All three coordinates change, so
    // mixed-up axes would show.
    shape->SetControlPointAt(KZelVector4(1.0, 2.0, 3.0, 1.0), 4);
    for (const char* version : {"ZEL201100", "ZEL201200"}) {
        SCOPED_TRACE(version);
        const bool nested = std::strcmp(version, "ZEL201100") == 0;
        const std::string file = std::string(version) + ".zel";
        const std::string bytes = Write(mScene, kAscii, version, file.c_str());
        {
            ReadBack back(bytes);
            ASSERT_TRUE(EnterObject(back, "Geometry", "Mesh"));
            // The nested form puts the shape as a field in the mesh's block. The separate look for
            // a shape object below must then give the opposite answer.
            EXPECT_EQ(back.Zel().FieldGetInstanceCount("Shape"), nested ? 1 : 0);
        }
        {
            ReadBack back(bytes);
            EXPECT_EQ(EnterObject(back, "Geometry", "Shape"), !nested);
        }
        KZelScene* read = Import(Path(file.c_str()));
        ASSERT_TRUE(mImported);
        KZelShape* readShape = First<KZelShape>(read);
        ASSERT_NE(readShape, nullptr);
        // Only one moved point is in the file, but the shape must come back with all six, the
        // other five taken from the mesh.
        ASSERT_EQ(readShape->GetControlPointsCount(), 6);
        for (int i = 0; i < 6; ++i) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(readShape->GetControlPointAt(i)[c], shape->GetControlPointAt(i)[c]) << i << "," << c;
            }
        }
        // The links are followed from the shape up to a geometry, because a shape read but left
        // unattached would pass the point checks alone.
        KZelBlendShapeChannel* channel = readShape->GetBlendShapeChannel();
        ASSERT_NE(channel, nullptr);
        ASSERT_NE(channel->GetBlendShapeDeformer(), nullptr);
        EXPECT_NE(channel->GetBlendShapeDeformer()->GetGeometry(), nullptr);
        // The names are compared for the nested form only, where the reader has to make them up
        // from the shape's name.
        if (nested) {
            EXPECT_STREQ(channel->GetName(), "Smile");
            EXPECT_STREQ(channel->GetBlendShapeDeformer()->GetName(), "Blend");
        }
    }
}

TEST_F(Zel7DeformerTest, StoredShapeIndicesCompleteToTheWholeBase)
{
    // Point i is (i, 10 + i, 20 + i), so a wrong point or a swapped axis gives a value that
    // differs from the expected one.
    const std::vector<double> base = [] {
        std::vector<double> values;
        for (int i = 0; i < 10; ++i)
            values.insert(values.end(), {double(i), 10.0 + i, 20.0 + i});
        return values;
    }();
    const auto mesh = [&](KZel& zel, const std::vector<int>& indexes) {
        WriteObject(zel, "Geometry", 1, "Geometry::Base", "Mesh", [&] {
            WriteDoubles(zel, "Vertices", base);
            // The last vertex of a polygon is stored as its complement: -3 is ~2, so this is one
            // triangle of points 0, 1 and 2.
            WriteInts(zel, "PolygonVertexIndex", {0, 1, -3});
            zel.FieldWriteBegin("Shape");
            zel.FieldWriteS("Shape::Faces.Up");
            zel.FieldWriteBlockBegin();
            WriteInts(zel, "Indexes", indexes);
            // The displacements go with the indices by position: (0, 1, 0) is for the first index
            // and (0, 0, 2) for the second.
            WriteDoubles(zel, "Vertices", {0, 1, 0, 0, 0, 2});
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        });
    };
    KZelScene* read = nullptr;
    EXPECT_EQ(ReadWithReader(HandFile("complete.zel", {"Geometry"}, [&](KZel& zel) { mesh(zel, {4, 9}); }), read),
              -1);
    KZelShape* shape = First<KZelShape>(read);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->GetControlPointsCount(), 10);
    for (int i = 0; i < 10; ++i) {
        const KZelVector4 p = shape->GetControlPointAt(i);
        // For indices 4 and 9 the y of point 4 becomes 14 + 1 = 15 and the z of point 9 becomes 29
        // + 2 = 31. Everything else must equal the base.
        const double dy = i == 4 ? 1.0 : 0.0, dz = i == 9 ? 2.0 : 0.0;
        EXPECT_EQ(p[0], i);
        EXPECT_EQ(p[1], 10.0 + i + dy);
        EXPECT_EQ(p[2], 20.0 + i + dz);
    }

    // An index past the base is skipped and told; the other still moves its point.
    EXPECT_EQ(ReadWithReader(HandFile("outside.zel", {"Geometry"}, [&](KZel& zel) { mesh(zel, {4, 10}); }), read),
              0);
    shape = First<KZelShape>(read);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->GetControlPointsCount(), 10);
    EXPECT_EQ(shape->GetControlPointAt(4)[1], 15.0);
    // Index 10 is one past the ten points. Its displacement must not land on the last point, so
    // the z of point 9 is still 29.
    EXPECT_EQ(shape->GetControlPointAt(9)[2], 29.0);

    // With the shape option off nothing is added to the mesh.
    ImportOption("Shape", false);
    read = Import(HandFile("off.zel", {"Geometry"}, [&](KZel& zel) { mesh(zel, {4, 9}); }));
    ASSERT_TRUE(mImported);
    EXPECT_EQ(First<KZelShape>(read), nullptr);
    EXPECT_EQ(First<KZelBlendShape>(read), nullptr);
}

/// Layer 0's normals of a geometry, made in the modes with the items and indices given.
void SetNormals(KZelLayerContainer& geometry, E::EMappingMode mapping, E::EReferenceMode reference,
                const std::vector<KZelVector4>& items, const std::vector<int>& indices = {})
{
    // The layer is made only when the geometry has none, so the same helper serves a mesh and a
    // shape, new or not.
    if (!geometry.GetLayer(0))
        geometry.CreateLayer();
    KZelLayerElementNormal* normals = KZelLayerElementNormal::Create(&geometry, "");
    normals->SetMappingMode(mapping);
    normals->SetReferenceMode(reference);
    for (const KZelVector4& item : items)
        normals->GetDirectArray().Add(item);
    // With direct reference the caller gives no indices and the index array stays empty.
    for (int index : indices)
        normals->GetIndexArray().Add(index);
    // The element takes effect on the layer only here, once its modes and items are complete.
    geometry.GetLayer(0)->SetNormals(normals);
}

TEST_F(Zel7DeformerTest, ShapeNormalsStoreTheirDisplacementsAndCompleteOnTheBase)
{
    KZelMesh* mesh = MakeMesh(4);
    const std::vector<KZelVector4> up(4, KZelVector4(0.0, 0.0, 1.0, 1.0));
    SetNormals(*mesh, E::eByVertice, E::eDirect, up);
    KZelShape* shape = AddShape(*mesh);
    std::vector<KZelVector4> tilted = up;
    // The base normal is (0, 0, 1), so the displacement is (0, 1, 0) - (0, 0, 1) = (0, 1, -1), the
    // triple expected in the file.
    tilted[2] = KZelVector4(0.0, 1.0, 0.0, 1.0);
    SetNormals(*shape, E::eByVertice, E::eDirect, tilted);
    // The point is moved as well as its normal, because the normals in the record go with the
    // indices of the moved points.
    shape->SetControlPointAt(KZelVector4(2.0, 0.0, 5.0, 1.0), 2);
    {
        ReadBack back(Write(mScene, kAscii, "ZEL201200", "normals.zel"));
        ASSERT_TRUE(EnterObject(back, "Geometry", "Shape"));
        EXPECT_EQ(Ints(back.Zel(), "Indexes"), (std::vector<int>{2}));
        EXPECT_EQ(Doubles(back.Zel(), "Normals"), (std::vector<double>{0, 1, -1}));
    }
    KZelShape* read = First<KZelShape>(Import(Path("normals.zel")));
    ASSERT_TRUE(mImported);
    ASSERT_NE(read, nullptr);
    const KZelLayerElementNormal* normals = read->GetLayer(0) ? read->GetLayer(0)->GetNormals() : nullptr;
    ASSERT_NE(normals, nullptr);
    // One displacement was stored, but all four normals must be there: three as the base has them
    // and the one of point 2 tilted.
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const KZelVector4 n = normals->GetDirectArray().GetAt(i);
        EXPECT_EQ(n[1], tilted[i][1]) << i;
        EXPECT_EQ(n[2], tilted[i][2]) << i;
    }
}

TEST_F(Zel7DeformerTest, APointNoPolygonVertexUsesGetsAZeroNormalDisplacement)
{
    KZelMesh* mesh = MakeMesh(5); // the quad uses points 0 to 3; point 4 is on its own
    const std::vector<KZelVector4> base = {KZelVector4(0, 0, 1, 1), KZelVector4(1, 0, 0, 1)};
    // The indices 0, 1, 0, 1 run over the quad's corners, so points 0 and 2 use the first normal
    // and points 1 and 3 the second.
    SetNormals(*mesh, E::eByPolygonVertex, E::eIndexToDirect, base, {0, 1, 0, 1});
    KZelShape* shape = AddShape(*mesh);
    // The second item changes from (1, 0, 0) to (1, 0, 1), a displacement of (0, 0, 1) for points
    // 1 and 3. Point 3 does not move, so it has no index and its normal change is not stored.
    SetNormals(*shape, E::eByPolygonVertex, E::eIndexToDirect, {base[0], KZelVector4(1, 0, 1, 1)}, {0, 1, 0, 1});
    shape->SetControlPointAt(KZelVector4(1.0, 1.0, 0.0, 1.0), 1);
    shape->SetControlPointAt(KZelVector4(4.0, 1.0, 0.0, 1.0), 4);
    ReadBack back(Write(mScene, kBinary, "ZEL201200", "unused.zel"));
    ASSERT_TRUE(EnterObject(back, "Geometry", "Shape"));
    EXPECT_EQ(Ints(back.Zel(), "Indexes"), (std::vector<int>{1, 4}));
    // The first triple is for point 1. Point 4 moved but has no corner to take a normal from, so
    // its triple is zero; leaving it out would put the normals out of step with the two indices.
    EXPECT_EQ(Doubles(back.Zel(), "Normals"), (std::vector<double>{0, 0, 1, 0, 0, 0}));
}

// ---------------------------------------------------------------------------------------
// Skins and clusters

TEST_F(Zel7DeformerTest, ABlendSkinWritesItsWeightsOnlyIn7200)
{
    KZelMesh* mesh = MakeMesh(4);
    KZelSkin* skin = KZelSkin::Create(mScene, "Skin");
    mesh->AddDeformer(skin);
    // The points and weights added below are expected in the file because the type is set to blend
    // here.
    skin->SetSkinningType(KZelSkin::eBlend);
    skin->SetDeformAccuracy(25.0);
    skin->AddControlPointIndex(1, 0.25);
    skin->AddControlPointIndex(3, 0.75);
    {
        ReadBack back(Write(mScene, kAscii, "ZEL201200", "skin7200.zel"));
        ASSERT_TRUE(EnterObject(back, "Deformer", "Skin"));
        KZel& zel = back.Zel();
        EXPECT_EQ(zel.FieldReadI("Version", 0), 101);
        // The key has a single "c" in "Acuracy". That is the name in the file, so it must be
        // searched for in this spelling.
        EXPECT_EQ(zel.FieldReadD("Link_DeformAcuracy", 0.0), 25.0);
        EXPECT_STREQ(zel.FieldReadC("SkinningType", ""), "Blend");
        EXPECT_EQ(Ints(zel, "Indexes"), (std::vector<int>{1, 3}));
        EXPECT_EQ(Doubles(zel, "BlendWeights"), (std::vector<double>{0.25, 0.75}));
    }
    {
        ReadBack back(Write(mScene, kAscii, "ZEL201100", "skin7100.zel"));
        ASSERT_TRUE(EnterObject(back, "Deformer", "Skin"));
        KZel& zel = back.Zel();
        // The version stays 101 in a 7100 file although the type and the weights are left out, so
        // it cannot be used to tell whether they are there.
        EXPECT_EQ(zel.FieldReadI("Version", 0), 101);
        EXPECT_EQ(zel.FieldReadD("Link_DeformAcuracy", 0.0), 25.0);
        for (const char* absent : {"SkinningType", "Indexes", "BlendWeights"}) {
            EXPECT_EQ(zel.FieldGetInstanceCount(absent), 0) << absent;
        }
    }
    KZelScene* read = Import(Path("skin7200.zel"));
    ASSERT_TRUE(mImported);
    KZelSkin* skinRead = First<KZelSkin>(read);
    ASSERT_NE(skinRead, nullptr);
    EXPECT_EQ(skinRead->GetSkinningType(), KZelSkin::eBlend);
    EXPECT_EQ(skinRead->GetDeformAccuracy(), 25.0);
    ASSERT_EQ(skinRead->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(skinRead->GetControlPointIndices()[1], 3);
    EXPECT_EQ(skinRead->GetControlPointBlendWeights()[1], 0.75);
    // The skin must also be attached to the mesh again and not just lie in the scene.
    EXPECT_EQ(skinRead->GetGeometry(), First<KZelMesh>(read));
}

TEST_F(Zel7DeformerTest, SkinWordsVersionsAndShortWeightsAsRead)
{
    // One hand-written skin record and what the reader should make of it. The same values are used
    // for writing the record and for checking the result.
    struct Case
    {
        const char* what;
        int version;
        const char* word; // null: no "SkinningType"
        std::vector<int> indexes;
        std::vector<double> weights;
        int type;
        std::vector<double> read; // the blend weights after the read
        // -1 means that the reader reported nothing. Just one case reports: the one with a
        // negative index.
        int error;
    };
    // Short weights are filled up with 0: four indices with {0.5, 0.25} read as {0.5, 0.25, 0, 0}.
    // A negative index takes its weight with it, so {0, -4, 2} with {0.5, 0.25, 0.125} leaves
    // {0.5, 0.125}.
    const Case cases[] = {
        {"version 100 reads no type", 100, "Blend", {0, 1}, {0.5, 0.5}, KZelSkin::eRigid, {}, -1},
        {"101 without a word is rigid", 101, nullptr, {0, 1}, {0.5, 0.5}, KZelSkin::eRigid, {}, -1},
        {"lower-case dual quaternion", 101, "dualquaternion", {}, {}, KZelSkin::eDualQuaternion, {}, -1},
        {"4 indices, 2 weights", 101, "Blend", {0, 1, 2, 3}, {0.5, 0.25}, KZelSkin::eBlend, {0.5, 0.25, 0, 0}, -1},
        {"a negative index is skipped", 101, "Blend", {0, -4, 2}, {0.5, 0.25, 0.125}, KZelSkin::eBlend,
         {0.5, 0.125}, 0},
        {"an unknown word is rigid", 101, "Wobbly", {0}, {1.0}, KZelSkin::eRigid, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KZelScene* read = nullptr;
        const int error = ReadWithReader(HandFile("skin.zel", {"Deformer"}, [&](KZel& zel) {
            WriteObject(zel, "Deformer", 1, "Deformer::Skin", "Skin", [&] {
                zel.FieldWriteI("Version", c.version);
                zel.FieldWriteD("Link_DeformAcuracy", 10.0);
                if (c.word)
                    zel.FieldWriteC("SkinningType", c.word);
                // An empty list writes no field at all, which is a different input from a field
                // with an empty array.
                if (!c.indexes.empty())
                    WriteInts(zel, "Indexes", c.indexes);
                if (!c.weights.empty())
                    WriteDoubles(zel, "BlendWeights", c.weights);
            });
        }), read);
        EXPECT_EQ(error, c.error);
        KZelSkin* skin = First<KZelSkin>(read);
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(skin->GetDeformAccuracy(), 10.0);
        EXPECT_EQ(int(skin->GetSkinningType()), c.type);
        // The count of indices is compared with the count of weights expected, so for the rigid
        // cases the indices in the file must be ignored too, not only the weights.
        ASSERT_EQ(skin->GetControlPointIndicesCount(), static_cast<int>(c.read.size()));
        for (size_t i = 0; i < c.read.size(); ++i) {
            EXPECT_EQ(skin->GetControlPointBlendWeights()[i], c.read[i]) << i;
        }
    }
}

KZelXMatrix Trs(double tx, double ry, double s)
{
    // The other parts of translation and rotation are fixed and not zero, and the scale is the
    // same on all axes. Matrices made this way do not commute in general, so a product in the
    // wrong order shows.
    KZelXMatrix m;
    m.SetTRS(KZelVector4(tx, 2.0, -1.0), KZelVector4(10.0, ry, 5.0), KZelVector4(s, s, s));
    return m;
}

bool Near(const KZelXMatrix& a, const KZelXMatrix& b)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The matrices compared have been through an inverse and a product, so exact equality
            // would fail on rounding. Each of the 16 entries may differ by up to 1e-9.
            if (std::fabs(a[i][j] - b[i][j]) > 1e-9)
                return false;
        }
    }
    return true;
}

TEST_F(Zel7DeformerTest, AClusterStoresItsTransformUnderItsLinkAndReadsItBack)
{
    KZelMesh* mesh = MakeMesh(4);
    KZelSkin* skin = KZelSkin::Create(mScene, "Skin");
    mesh->AddDeformer(skin);
    KZelCluster* cluster = KZelCluster::Create(mScene, "Cluster");
    skin->AddCluster(cluster);
    KZelNode* bone = AddNode("Bone");
    cluster->SetLink(bone);
    cluster->SetLinkMode(KZelCluster::eAdditive);
    cluster->SetUserData("id", "data");
    cluster->AddControlPointIndex(2, 0.5);
    // The two matrices differ in all the parts that Trs lets vary, so one taken for the other is
    // noticed.
    const KZelXMatrix t = Trs(1.0, 30.0, 2.0), l = Trs(-3.0, 45.0, 1.0);
    cluster->SetTransformMatrix(t);
    cluster->SetTransformLinkMatrix(l);
    const std::string bytes = Write(mScene, kBinary, "ZEL201200", "cluster.zel");
    {
        ReadBack back(bytes);
        ASSERT_TRUE(EnterObject(back, "Deformer", "Cluster"));
        KZel& zel = back.Zel();
        EXPECT_STREQ(zel.FieldReadC("Mode", ""), "Additive");
        const std::vector<double> stored = Doubles(zel, "Transform");
        // This has to hold before the copy of 16 doubles below, which would otherwise read past
        // the end of the vector.
        ASSERT_EQ(stored.size(), 16u);
        KZelXMatrix expected, got;
        cluster->GetTransformLinkMatrix(expected);
        cluster->GetTransformMatrix(got);
        // expected holds the link matrix up to here and the product after it. The file stores the
        // transform as seen from the link, so link x stored gives the transform back: l x
        // (inverse(l) x t) = t.
        expected = expected.Inverse() * got;
        // The matrix converts to a pointer to its 16 doubles, so the stored values go in as they
        // are, without a change of row and column order.
        std::memcpy(static_cast<double*>(got), stored.data(), sizeof(double) * 16);
        EXPECT_TRUE(Near(got, expected)) << "inverse(link) x transform";
        // No associate model or parent transform was set on the cluster, so their fields are left
        // out and not written as identity.
        EXPECT_EQ(zel.FieldGetInstanceCount("AssociateModel"), 0);
        EXPECT_EQ(zel.FieldGetInstanceCount("TransformParent"), 0);
    }
    KZelScene* read = Import(Path("cluster.zel"));
    ASSERT_TRUE(mImported);
    KZelCluster* readCluster = First<KZelCluster>(read);
    ASSERT_NE(readCluster, nullptr);
    KZelXMatrix before, after;
    cluster->GetTransformMatrix(before);
    readCluster->GetTransformMatrix(after);
    // The getter must give the plain transform again, so the reader has to undo the product that
    // the file stores.
    EXPECT_TRUE(Near(before, after));
    cluster->GetTransformLinkMatrix(before);
    readCluster->GetTransformLinkMatrix(after);
    EXPECT_TRUE(Near(before, after));
    EXPECT_EQ(readCluster->GetLinkMode(), KZelCluster::eAdditive);
    EXPECT_STREQ(readCluster->GetUserData().Buffer(), "data");
    ASSERT_EQ(readCluster->GetControlPointIndicesCount(), 1);
    EXPECT_EQ(readCluster->GetControlPointWeights()[0], 0.5);
    // A link is a connection to a node and not a field of the cluster, so this also needs the
    // connections read and resolved.
    ASSERT_NE(readCluster->GetLink(), nullptr);
    EXPECT_STREQ(readCluster->GetLink()->GetName(), "Bone");
}

TEST_F(Zel7DeformerTest, LinksInsideAGeometryBecomeASkinOfClusters)
{
    const KZelXMatrix t = Trs(1.0, 30.0, 2.0), l = Trs(-3.0, 45.0, 1.0), m = Trs(0.5, 10.0, 3.0);
    // The matrix is taken by value, as the field writer is given a pointer to doubles that is not
    // const.
    const auto matrix = [](KZel& zel, const char* name, KZelXMatrix value) {
        zel.FieldWriteBegin(name);
        zel.FieldWriteArrayD(16, static_cast<double*>(value));
        zel.FieldWriteEnd();
    };
    // The same content is written twice under two names, once read with the link option on and
    // once with it off.
    const auto file = [&](const char* name) {
        return HandFile(name, {"Geometry"}, [&](KZel& zel) {
            WriteObject(zel, "Geometry", 1, "Geometry::Mesh", "Mesh", [&] {
                WriteDoubles(zel, "Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0});
                zel.FieldWriteBegin("Link");
                zel.FieldWriteS("Model::Bone");
                zel.FieldWriteBlockBegin();
                // The mode is written in capitals here and in small letters in the next test, and
                // both must give eTotalOne.
                zel.FieldWriteC("Mode", "TOTAL1");
                WriteInts(zel, "Indexes", {0, 2});
                WriteDoubles(zel, "Weights", {0.5, 1.0});
                // This matrix is stored relative to the link, as is the associate model's below.
                // That is why the reader's results are compared with l * t and l * m and not with
                // t and m.
                matrix(zel, "Transform", t);
                matrix(zel, "TransformLink", l);
                zel.FieldWriteBegin("AssociateModel");
                zel.FieldWriteS("Model::Other");
                zel.FieldWriteBlockBegin();
                matrix(zel, "Transform", m);
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            });
        });
    };
    KZelScene* read = Import(file("links.zel"));
    ASSERT_TRUE(mImported);
    KZelMesh* mesh = First<KZelMesh>(read);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetDeformerCount(KZelDeformer::eSkin), 1);
    KZelSkin* skin = static_cast<KZelSkin*>(mesh->GetDeformer(0, KZelDeformer::eSkin));
    ASSERT_EQ(skin->GetClusterCount(), 1);
    KZelCluster* cluster = skin->GetCluster(0);
    // There is no bone node in this file, so the cluster keeps the bare names, without the
    // "Model::" in front.
    EXPECT_STREQ(cluster->GetLinkName().Buffer(), "Bone");
    EXPECT_STREQ(cluster->GetAssociateModelName().Buffer(), "Other");
    EXPECT_EQ(cluster->GetLinkMode(), KZelCluster::eTotalOne);
    ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(cluster->GetControlPointWeights()[0], 0.5);
    KZelXMatrix got;
    EXPECT_TRUE(Near(cluster->GetTransformMatrix(got), l * t)) << "link x transform";
    EXPECT_TRUE(Near(cluster->GetTransformAssociateModelMatrix(got), l * m));
    EXPECT_EQ(First<KZelCluster>(read), cluster) << "the cluster belongs to the scene read";

    ImportOption("Link", false);
    mesh = First<KZelMesh>(Import(file("nolinks.zel")));
    ASSERT_NE(mesh, nullptr);
    // With the option off the mesh still comes in, but without even an empty skin.
    EXPECT_EQ(mesh->GetDeformerCount(), 0);
}

TEST_F(Zel7DeformerTest, ClusterMatricesAsRead)
{
    KZelScene* read = nullptr;
    // The error id is not looked at here; only what the two clusters hold after the read is
    // tested.
    ReadWithReader(HandFile("clusters.zel", {"Deformer"}, [&](KZel& zel) {
        WriteObject(zel, "Deformer", 1, "SubDeformer::None", "Cluster", [&] { zel.FieldWriteC("Mode", "total1"); });
        WriteObject(zel, "Deformer", 2, "SubDeformer::Empty", "Cluster", [&] {
            zel.FieldWriteBegin("Transform");
            // The field is there but holds no values, a different input from the first cluster,
            // which has no matrix field at all.
            zel.FieldWriteArrayD(0, nullptr);
            zel.FieldWriteEnd();
            WriteInts(zel, "Indexes", {1, 2, 3});
            WriteDoubles(zel, "Weights", {0.5});
        });
    }), read);
    KZelCluster* none = nullptr;
    KZelCluster* empty = nullptr;
    // The clusters are told apart by name, so the order in which the scene lists them does not
    // matter. If both had one name, a pointer would stay null and the checks below would stop the
    // test.
    for (int i = 0; i < 2; ++i) {
        KZelCluster* cluster = First<KZelCluster>(read, i);
        ASSERT_NE(cluster, nullptr);
        (std::strcmp(cluster->GetName(), "None") == 0 ? none : empty) = cluster;
    }
    ASSERT_NE(none, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(none->GetLinkMode(), KZelCluster::eTotalOne);
    KZelXMatrix m;
    // A new KZelXMatrix is the identity, so it serves as the expected value.
    EXPECT_TRUE(Near(none->GetTransformMatrix(m), KZelXMatrix())) << "no records: identity";
    EXPECT_TRUE(Near(none->GetTransformLinkMatrix(m), KZelXMatrix()));
    // Three indices came with one weight. All three are kept, and the weights missing from the
    // file are 0.
    ASSERT_EQ(empty->GetControlPointIndicesCount(), 3);
    EXPECT_EQ(empty->GetControlPointWeights()[0], 0.5);
    EXPECT_EQ(empty->GetControlPointWeights()[2], 0.0);
}

// ---------------------------------------------------------------------------------------
// Channels, caches, weighted maps

TEST_F(Zel7DeformerTest, AChannelKeepsItsPercentAndFullWeights)
{
    KZelMesh* mesh = MakeMesh(4);
    KZelShape* shape = AddShape(*mesh);
    KZelBlendShapeChannel* channel = shape->GetBlendShapeChannel();
    channel->DeformPercent.Set(40.0);
    // The array the channel returns is written into directly, which replaces the 100 that AddShape
    // gave the target.
    channel->GetTargetShapeFullWeights()[0] = 80.0;
    {
        ReadBack back(Write(mScene, kAscii, "ZEL201200", "channel.zel"));
        ASSERT_TRUE(EnterObject(back, "Deformer", "BlendShapeChannel"));
        EXPECT_EQ(back.Zel().FieldReadD("DeformPercent", 0.0), 40.0);
        EXPECT_EQ(Doubles(back.Zel(), "FullWeights"), (std::vector<double>{80.0}));
    }
    KZelScene* read = Import(Path("channel.zel"));
    ASSERT_TRUE(mImported);
    KZelBlendShapeChannel* readChannel = First<KZelBlendShapeChannel>(read);
    ASSERT_NE(readChannel, nullptr);
    EXPECT_EQ(readChannel->DeformPercent.Get(), 40.0);
    // The count must match the one target shape before the weight is read from the array.
    ASSERT_EQ(readChannel->GetTargetShapeFullWeightsCount(), 1);
    EXPECT_EQ(readChannel->GetTargetShapeFullWeights()[0], 80.0);
}

TEST_F(Zel7DeformerTest, ACacheWhoseFileMovedIsFoundBesideTheSceneFile)
{
    const std::string moved = Path("moved");
    std::filesystem::create_directories(moved);
    // The cache lies here under its relative name, while the absolute name set below leads to a
    // folder "gone" that the test does not make.
    std::ofstream(moved + "/points.pc2") << "cache";
    KZelCache* cache = KZelCache::Create(mScene, "Cache");
    cache->SetCacheFileName("points.pc2", Path("gone/points.pc2").c_str());
    // The scene file goes into the same folder as the cache, so the relative name can be found
    // from where the scene file lies.
    Write(mScene, kAscii, "ZEL201200", "moved/cache.zel");
    ASSERT_TRUE(mWritten);
    {
        ReadBack back(ReadBytes(moved + "/cache.zel"));
        ASSERT_TRUE(EnterObject(back, "Cache", ""));
        EXPECT_EQ(back.Zel().FieldReadI("Version", 0), 100);
    }
    KZelScene* read = Import(moved + "/cache.zel");
    ASSERT_TRUE(mImported);
    KZelCache* readCache = First<KZelCache>(read);
    ASSERT_NE(readCache, nullptr);
    KString relative, absolute;
    readCache->GetCacheFileName(relative, absolute);
    EXPECT_STREQ(relative.Buffer(), "points.pc2");
    // Both sides are compared as paths, so the result does not hang on how the separators are
    // spelled.
    EXPECT_EQ(std::filesystem::path(absolute.Buffer()), std::filesystem::path(moved + "/points.pc2"));

    // Found nowhere: the stored names stay.
    cache->SetCacheFileName("nowhere.pc2", Path("gone/nowhere.pc2").c_str());
    Write(mScene, kAscii, "ZEL201200", "moved/lost.zel");
    readCache = First<KZelCache>(Import(moved + "/lost.zel"));
    ASSERT_NE(readCache, nullptr);
    readCache->GetCacheFileName(relative, absolute);
    // This time the file is in neither place. The absolute name must come back as stored, not
    // changed to one beside the scene file.
    EXPECT_EQ(std::filesystem::path(absolute.Buffer()), std::filesystem::path(Path("gone/nowhere.pc2")));
}

TEST_F(Zel7DeformerTest, AWeightedMapWritesOnlyTheSourcesWithRelations)
{
    KZelGeometryWeightedMap* map = KZelGeometryWeightedMap::Create(mScene, "Map");
    auto* mapping = ZelSdkAllocObject<KZelWeightedMapping>(3, 2);
    // There are three sources but only 0 and 2 get a relation. Source 1 must give no record, so
    // two "IndexMapping" fields are expected.
    mapping->Add(0, 1, 0.5);
    mapping->Add(2, 0, 1.0);
    mapping->Add(2, 1, 0.25);
    map->SetValues(mapping);
    ReadBack back(Write(mScene, kAscii, "ZEL201200", "map.zel"));
    ASSERT_TRUE(EnterObject(back, "GeometryWeightedMap", ""));
    KZel& zel = back.Zel();
    EXPECT_EQ(zel.FieldReadI("Version", 0), 100);
    EXPECT_EQ(zel.FieldReadI("SourceCount", 0), 3);
    EXPECT_EQ(zel.FieldReadI("DestinationCount", 0), 2);
    EXPECT_EQ(zel.FieldGetInstanceCount("Properties70"), 0) << "no common content";
    ASSERT_EQ(zel.FieldGetInstanceCount("IndexMapping"), 2);
    // The second record is that of source 2. Its values are the source, the number of relations,
    // then pairs of destination and weight: 2, 2, 0, 1.0, 1, 0.25.
    ASSERT_TRUE(zel.FieldReadBegin("IndexMapping", 1));
    EXPECT_EQ(zel.FieldReadI(), 2);
    EXPECT_EQ(zel.FieldReadI(), 2);
    EXPECT_EQ(zel.FieldReadI(), 0);
    EXPECT_EQ(zel.FieldReadD(), 1.0);
    EXPECT_EQ(zel.FieldReadI(), 1);
    EXPECT_EQ(zel.FieldReadD(), 0.25);

    KZelGeometryWeightedMap* read = First<KZelGeometryWeightedMap>(Import(Path("map.zel")));
    ASSERT_TRUE(mImported);
    ASSERT_NE(read, nullptr);
    const KZelWeightedMapping* values = read->GetValues();
    ASSERT_NE(values, nullptr);
    // Source 1 has no record of its own but still counts, because the size comes from
    // "SourceCount".
    EXPECT_EQ(values->GetElementCount(KZelWeightedMapping::eSource), 3);
    EXPECT_EQ(values->GetElementCount(KZelWeightedMapping::eDestination), 2);
    EXPECT_EQ(values->GetRelationCount(KZelWeightedMapping::eSource, 1), 0);
    ASSERT_EQ(values->GetRelationCount(KZelWeightedMapping::eSource, 2), 2);
    EXPECT_EQ(values->GetRelationIndex(KZelWeightedMapping::eSource, 2, 1), 1);
    // The records list relations by source only. Destination 1 is reached from sources 0 and 2, so
    // its count of 2 shows that the other direction is built up again on reading.
    EXPECT_EQ(values->GetRelationCount(KZelWeightedMapping::eDestination, 1), 2);
}

TEST_F(Zel7DeformerTest, WeightedMapSizesAndIndicesAsRead)
{
    const auto map = [&](const char* name, int sources, int destinations, std::vector<double> relation) {
        return HandFile(name, {"GeometryWeightedMap"}, [&](KZel& zel) {
            WriteObject(zel, "GeometryWeightedMap", 1, "GeometryWeightedMap::Map", "", [&] {
                zel.FieldWriteI("Version", 100);
                zel.FieldWriteI("SourceCount", sources);
                zel.FieldWriteI("DestinationCount", destinations);
                zel.FieldWriteBegin("IndexMapping");
                for (size_t i = 0; i < relation.size(); ++i) {
                    // The list is source, relation count, then destination and weight in turn. So
                    // positions 0 and 1 and the even ones go out as integers, and the odd ones
                    // from 3 on as doubles.
                    if (i < 2 || i % 2 == 0)
                        zel.FieldWriteI(static_cast<int>(relation[i]));
                    else
                        zel.FieldWriteD(relation[i]);
                }
                zel.FieldWriteEnd();
            });
        });
    };
    KZelScene* read = nullptr;
    // Source 0, two relations: destination 1 (kept) and 5 (past the set, told).
    EXPECT_EQ(ReadWithReader(map("outside.zel", 2, 2, {0, 2, 1, 0.5, 5, 0.5}), read), 0);
    KZelGeometryWeightedMap* kept = First<KZelGeometryWeightedMap>(read);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->GetValues(), nullptr);
    // The relation count in the record says 2, but the one to destination 5 is dropped because the
    // map has only destinations 0 and 1.
    EXPECT_EQ(kept->GetValues()->GetRelationCount(KZelWeightedMapping::eSource, 0), 1);

    // Sizes no file of this length could hold make nothing.
    EXPECT_EQ(ReadWithReader(map("huge.zel", INT32_MAX, INT32_MAX, {}), read), 0);
    kept = First<KZelGeometryWeightedMap>(read);
    // The map object itself is kept; only its mapping is missing. Code that uses a map it has read
    // must be ready for null values.
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetValues(), nullptr);
}

TEST_F(Zel7DeformerTest, AWeightedMapReadsItsPropertiesBesideItsMapping)
{
    const std::string path = HandFile("properties.zel", {"GeometryWeightedMap"}, [&](KZel& zel) {
        WriteObject(zel, "GeometryWeightedMap", 1, "GeometryWeightedMap::Map", "", [&] {
            zel.FieldWriteI("Version", 100);
            zel.FieldWriteBegin("Properties70");
            zel.FieldWriteBlockBegin();
            // The "U" marks a property of the user, which is checked below through the eZelUser
            // flag.
            WriteP(zel, "Falloff", "double", "Number", "U", [&] { zel.FieldWriteD(0.25); });
            WriteP(zel, "Label", "KString", "", "U", [&] { zel.FieldWriteS("lips"); });
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            zel.FieldWriteI("SourceCount", 2);
            zel.FieldWriteI("DestinationCount", 1);
            zel.FieldWriteBegin("IndexMapping");
            // The four values say: source 1, one relation, to destination 0, with weight 0.5.
            zel.FieldWriteI(1);
            zel.FieldWriteI(1);
            zel.FieldWriteI(0);
            zel.FieldWriteD(0.5);
            zel.FieldWriteEnd();
        });
    });
    KZelScene* read = nullptr;
    // Properties and mapping share one block, and neither may make the reader complain about the
    // other.
    EXPECT_EQ(ReadWithReader(path, read), -1);
    KZelGeometryWeightedMap* map = First<KZelGeometryWeightedMap>(read);
    ASSERT_NE(map, nullptr);
    const KZelProperty falloff = map->FindProperty("Falloff");
    ASSERT_TRUE(falloff.IsValid());
    EXPECT_TRUE(falloff.GetFlag(ZelPropertyFlags::eZelUser));
    EXPECT_EQ(KZelTypedProperty<double>(falloff).Get(), 0.25);
    const KZelProperty label = map->FindProperty("Label");
    ASSERT_TRUE(label.IsValid());
    EXPECT_STREQ(KZelTypedProperty<KString>(label).Get().Buffer(), "lips");
    ASSERT_NE(map->GetValues(), nullptr);
    ASSERT_EQ(map->GetValues()->GetRelationCount(KZelWeightedMapping::eSource, 1), 1);
    EXPECT_EQ(map->GetValues()->GetRelationIndex(KZelWeightedMapping::eSource, 1, 0), 0);
}

// ---------------------------------------------------------------------------------------
// Lines, curves, boundaries, trimmed surfaces

TEST_F(Zel7DeformerTest, LinesStoreTheirEndsComplementedAndReadThemBack)
{
    KZelLine* line = KZelLine::Create(mScene, "Line");
    line->InitControlPoints(4);
    for (int i = 0; i < 4; ++i)
        line->SetControlPointAt(KZelVector4(i, 1.0, 2.0, 1.0), i);
    // Points 1 and 3 end a segment, which makes two segments of two points each.
    for (int i = 0; i < 4; ++i)
        line->AddPointIndex(i, i == 1 || i == 3);
    AddNode("LineNode")->SetNodeAttribute(line);
    const std::string bytes = Write(mScene, kBinary, "ZEL201200", "line.zel");
    {
        ReadBack back(bytes);
        ASSERT_TRUE(EnterObject(back, "Geometry", "Line"));
        // An end is stored as the complement of its index: ~1 = -2 and ~3 = -4. A plain minus sign
        // would not work for an end at point 0, as -0 is 0.
        EXPECT_EQ(Ints(back.Zel(), "PointsIndex"), (std::vector<int>{0, -2, 2, -4}));
    }
    KZelLine* read = First<KZelLine>(Import(Path("line.zel")));
    ASSERT_TRUE(mImported);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetControlPointsCount(), 4);
    EXPECT_EQ(read->GetControlPointAt(3)[0], 3.0);
    ASSERT_EQ(read->GetIndexArraySize(), 4);
    ASSERT_EQ(read->GetEndPointCount(), 2);
    // The ends come back as plain point indices, no longer complemented.
    EXPECT_EQ(read->GetEndPointAt(0), 1);
    EXPECT_EQ(read->GetEndPointAt(1), 3);

    // A 7100 file holds no line.
    ReadBack old(Write(mScene, kAscii, "ZEL201100", "line7100.zel"));
    EXPECT_FALSE(EnterObject(old, "Geometry", "Line"));
}

TEST_F(Zel7DeformerTest, BadLinesAndCurvesAsRead)
{
    // One hand-written geometry and the state it should be read into. Even a damaged record must
    // leave its object in the scene, and the counts then tell how much of the content was taken.
    struct Case
    {
        const char* what;
        const char* subType;
        std::function<void(KZel&)> content;
        int error;
        int points;
        int indices; // lines: index array size; curves: form read
    };
    const std::vector<double> twoPoints = {0, 0, 0, 1, 1, 0, 0, 1};
    const Case cases[] = {
        {"7 values of a line", "Line", [&](KZel& zel) {
             // Points of a line come in threes. Seven values do not divide, so neither points nor
             // indices are taken.
             WriteDoubles(zel, "Points", {0, 0, 0, 1, 1, 1, 2});
             WriteInts(zel, "PointsIndex", {0, -1});
         }, 3, 0, 0},
        {"indices 0, 1, -3", "Line", [&](KZel& zel) {
             WriteDoubles(zel, "Points", {0, 0, 0, 1, 0, 0, 2, 0, 0});
             // -3 is ~2, so the third index is point 2 and also the end of the line.
             WriteInts(zel, "PointsIndex", {0, 1, -3});
         }, -1, 3, 3},
        {"an index past the points", "Line", [&](KZel& zel) {
             WriteDoubles(zel, "Points", {0, 0, 0, 1, 0, 0});
             // Only 0 is a point of this line. 7 is past the two points, and the complement of
             // INT32_MIN is INT32_MAX, which is past them too, so one index is left.
             WriteInts(zel, "PointsIndex", {0, 7, INT32_MIN});
         }, 0, 2, 1},
        {"closed curve", "NurbsCurve", [&](KZel& zel) {
             zel.FieldWriteI("Order", 2);
             // The form is accepted in small letters.
             zel.FieldWriteC("Form", "closed");
             WriteDoubles(zel, "Points", twoPoints);
             WriteDoubles(zel, "KnotVector", {0, 1, 2, 3, 4});
         }, -1, 2, 1},
        {"unknown form", "NurbsCurve", [&](KZel& zel) {
             // A form that is not known is reported and the curve stays without points, although
             // the points themselves are well formed.
             zel.FieldWriteC("Form", "Spiral");
             WriteDoubles(zel, "Points", twoPoints);
         }, 0, 0, -1},
        {"two weights of 0", "NurbsCurve", [&](KZel& zel) {
             zel.FieldWriteI("Order", 2);
             zel.FieldWriteC("Form", "Open");
             // The points of a curve are x, y, z and weight, so both of these have weight 0. They
             // are reported but still read.
             WriteDoubles(zel, "Points", {0, 0, 0, 0, 1, 0, 0, 0});
             WriteDoubles(zel, "KnotVector", {0, 1});
         }, 1, 2, -1},
        {"points not in fours", "NurbsCurve", [&](KZel& zel) { WriteDoubles(zel, "Points", {1, 2, 3}); }, 3, 0, -1},
        {"knots one short", "NurbsCurve", [&](KZel& zel) {
             zel.FieldWriteI("Order", 2);
             zel.FieldWriteC("Form", "Open");
             WriteDoubles(zel, "Points", twoPoints);
             // An open curve needs points + order knots, here 2 + 2 = 4, and this has three. The
             // points stay all the same.
             WriteDoubles(zel, "KnotVector", {0, 1, 2});
         }, 2, 2, -1},
        {"an order past the file", "NurbsCurve", [&](KZel& zel) {
             // Two points added to this order give INT32_MAX + 1, more than a 32-bit int holds.
             // The size has to be refused before it is used, and no points are set.
             zel.FieldWriteI("Order", INT32_MAX - 1);
             zel.FieldWriteC("Form", "Periodic");
             WriteDoubles(zel, "Points", twoPoints);
         }, 2, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KZelScene* read = nullptr;
        const int error = ReadWithReader(HandFile("curve.zel", {"Geometry"}, [&](KZel& zel) {
            WriteObject(zel, "Geometry", 1, "Geometry::G", c.subType, [&] { c.content(zel); });
        }), read);
        EXPECT_EQ(error, c.error);
        // The last number of a case means different things for the two kinds, so the check has to
        // branch on the sub-type.
        if (std::strcmp(c.subType, "Line") == 0) {
            KZelLine* line = First<KZelLine>(read);
            ASSERT_NE(line, nullptr) << "the line is kept";
            EXPECT_EQ(line->GetControlPointsCount(), c.points);
            EXPECT_EQ(line->GetIndexArraySize(), c.indices);
            // Of all the lines here only the one ending in -3 keeps three indices, so this picks
            // out the case with an end to check.
            if (c.indices == 3) {
                ASSERT_EQ(line->GetEndPointCount(), 1);
                EXPECT_EQ(line->GetEndPointAt(0), 2);
                EXPECT_EQ(line->GetPointIndexAt(2), 2);
            }
        } else {
            KZelNurbsCurve* curve = First<KZelNurbsCurve>(read);
            ASSERT_NE(curve, nullptr) << "the curve is kept";
            EXPECT_EQ(curve->GetControlPointsCount(), c.points);
            // -1 marks the cases where the form read is not tested.
            if (c.indices >= 0) {
                EXPECT_EQ(int(curve->GetType()), c.indices);
            }
        }
    }
}

TEST_F(Zel7DeformerTest, CurvesBoundariesAndTrimmedSurfacesRoundTrip)
{
    KZelNurbsSurface* surface = KZelNurbsSurface::Create(mScene, "Surface");
    surface->SetOrder(2, 2);
    surface->InitControlPoints(2, KZelNurbsSurface::eOpen, 2, KZelNurbsSurface::eOpen);
    // i % 2 and i / 2 run through the four corners of the unit square.
    for (int i = 0; i < 4; ++i)
        surface->SetControlPointAt(KZelVector4(i % 2, i / 2, 0.0, 1.0), i);
    KZelNurbsCurve* curve = KZelNurbsCurve::Create(mScene, "Curve");
    curve->SetOrder(2);
    curve->SetDimension(KZelNurbsCurve::e2D);
    curve->InitControlPoints(3, KZelNurbsCurve::ePeriodic);
    // The middle point has weight 2, which is what makes the curve rational in the file. The
    // weight is looked at again after the import.
    for (int i = 0; i < 3; ++i)
        curve->SetControlPointAt(KZelVector4(0.1 * i, 0.2, 0.0, i == 1 ? 2.0 : 1.0), i);
    // Each knot holds its own index, so a shifted or shortened vector shows at once: knot 2 must
    // read 2.0.
    for (int i = 0; i < curve->GetKnotCount(); ++i)
        curve->GetKnotVector()[i] = i;
    KZelBoundary* boundary = KZelBoundary::Create(mScene, "Boundary");
    KZelTrimNurbsSurface* trim = KZelTrimNurbsSurface::Create(mScene, "Trim");
    AddNode("TrimNode")->SetNodeAttribute(trim);

    // Without its surface and boundary the trimmed surface writes nothing after its prologue.
    {
        ReadBack back(Write(mScene, kAscii, "ZEL201200", "bare.zel"));
        ASSERT_TRUE(EnterObject(back, "Geometry", "TrimNurbsSurface"));
        EXPECT_EQ(back.Zel().FieldGetInstanceCount("TrimmedNurbVersion"), 0);
    }
    trim->SetNurbsSurface(surface);
    boundary->AddCurve(curve);
    // A region has to be opened before a boundary is added and closed after it. This gives one
    // region, number 0, with one boundary.
    trim->BeginTrimRegion();
    trim->AddBoundary(boundary);
    trim->EndTrimRegion();
    trim->SetFlipNormals(true);
    const std::string bytes = Write(mScene, kAscii, "ZEL201200", "trim.zel");
    {
        ReadBack back(bytes);
        ASSERT_TRUE(EnterObject(back, "Geometry", "NurbsCurve"));
        EXPECT_STREQ(back.Zel().FieldReadC("Form", ""), "Periodic");
        EXPECT_EQ(back.Zel().FieldReadI("NurbsCurveVersion", 0), 100);
        EXPECT_TRUE(back.Zel().FieldReadB("Rational", false));
    }
    {
        ReadBack back(bytes);
        ASSERT_TRUE(EnterObject(back, "Geometry", "Boundary"));
        EXPECT_EQ(back.Zel().FieldReadI("BoundaryVersion", 0), 100);
    }
    KZelScene* read = Import(Path("trim.zel"));
    ASSERT_TRUE(mImported);
    // The curve is looked up in the scene on its own, because it is written as a separate object
    // and reaches the trimmed surface through the boundary.
    KZelNurbsCurve* readCurve = First<KZelNurbsCurve>(read);
    ASSERT_NE(readCurve, nullptr);
    EXPECT_EQ(readCurve->GetType(), KZelNurbsCurve::ePeriodic);
    EXPECT_EQ(readCurve->GetDimension(), KZelNurbsCurve::e2D);
    ASSERT_EQ(readCurve->GetControlPointsCount(), 3);
    EXPECT_EQ(readCurve->GetControlPointAt(1)[3], 2.0);
    ASSERT_EQ(readCurve->GetKnotCount(), curve->GetKnotCount());
    EXPECT_EQ(readCurve->GetKnotVector()[2], 2.0);
    KZelTrimNurbsSurface* readTrim = First<KZelTrimNurbsSurface>(read);
    ASSERT_NE(readTrim, nullptr);
    EXPECT_TRUE(readTrim->GetFlipNormals());
    EXPECT_NE(First<KZelBoundary>(read), nullptr);
    EXPECT_EQ(readTrim->GetBoundaryCount(0), 1) << "regions are rebuilt after the connections";
}

// ---------------------------------------------------------------------------------------
// Options and the keeper of layer elements

TEST_F(Zel7DeformerTest, WithoutTheModelOptionADocumentsGeometrySaysOnlyNull)
{
    // A plain document is used and not a scene, since the effect of the option on a document's
    // geometry is what is tested.
    KZelDocument* document = KZelDocument::Create(mManager, "Document");
    KZelMesh* mesh = KZelMesh::Create(document, "Mesh");
    mesh->InitControlPoints(3);
    Option("Model", false);
    ReadBack back(Write(document, kAscii, "ZEL201200", "nomodel.zel"));
    ASSERT_TRUE(EnterObject(back, "Geometry", "Mesh"));
    EXPECT_STREQ(back.Zel().FieldReadC("TypeFlags", ""), "Null");
    // The mesh has three points, so their absence comes from the option and not from an empty
    // mesh. The record itself is still written.
    EXPECT_EQ(back.Zel().FieldGetInstanceCount("Vertices"), 0);
    document->Destroy();
}

TEST_F(Zel7DeformerTest, ADirectMaterialElementIsWrittenIndexedAndStaysDirect)
{
    KZelMesh* mesh = MakeMesh(5);
    // A second polygon is needed because the material element below is mapped by polygon and holds
    // two items.
    mesh->BeginPolygon();
    for (int v : {1, 2, 4})
        mesh->AddPolygon(v);
    mesh->EndPolygon();
    KZelSurfaceMaterial* a = KZelSurfaceMaterial::Create(mScene, "A");
    KZelSurfaceMaterial* b = KZelSurfaceMaterial::Create(mScene, "B");
    mesh->CreateLayer();
    // The direct array is reached through the element template, as the scene's own code does.
    auto* element = static_cast<KZelLayerElementTemplate<KZelSurfaceMaterial*>*>(
        KZelLayerElementMaterial::Create(mesh, "Materials"));
    element->SetMappingMode(E::eByPolygon);
    element->SetReferenceMode(E::eDirect);
    // B goes in first although A was made first. Polygon 0 uses B and polygon 1 uses A, and this
    // order has to outlast the write.
    element->GetDirectArray().Add(b);
    element->GetDirectArray().Add(a);
    mesh->GetLayer(0)->SetMaterials(static_cast<KZelLayerElementMaterial*>(element));
    ReadBack back(Write(mScene, kAscii, "ZEL201200", "direct.zel"));
    ASSERT_TRUE(EnterObject(back, "Geometry", "Mesh"));
    ASSERT_TRUE(back.Zel().FieldReadBegin("LayerElementMaterial"));
    ASSERT_TRUE(back.Zel().FieldReadBlockBegin());
    EXPECT_STREQ(back.Zel().FieldReadC("ReferenceInformationType", ""), "IndexToDirect");
    // Mapped by polygon, the direct element gives item 0 to the first polygon and item 1 to the
    // second, and these positions are what the file lists.
    EXPECT_EQ(Ints(back.Zel(), "Materials"), (std::vector<int>{0, 1}));
    EXPECT_EQ(element->GetReferenceMode(), E::eDirect) << "the scene keeps its own element";
    ASSERT_EQ(element->GetDirectArray().GetCount(), 2);
    // The writer may not turn the scene's element into an indexed one or reorder it, so a write
    // leaves the material order as the caller set it.
    EXPECT_EQ(element->GetDirectArray().GetAt(0), b);
}

// ---------------------------------------------------------------------------------------
// The geometry fuzz target's files

TEST_F(Zel7DeformerTest, TheFuzzTargetsFilesReadTheirRecord)
{
    // A line seed: the kind byte, then the block.
    const std::string block = std::string(1, '\x07') +
                              "Points: *6 {\na: 0,0,0,1,0,0\n}\nPointsIndex: *2 {\na: 0,-2\n}\n";
    const std::string path = Path("fuzzfile.zel");
    // The stream is binary so that the line ends and the leading byte reach the file unchanged.
    std::ofstream(path, std::ios::binary) << zeltest::Zel7GeometryFile(block);
    KZelScene* read = Import(path);
    ASSERT_TRUE(mImported);
    KZelLine* line = First<KZelLine>(read);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetControlPointsCount(), 2);
    // The second index, -2, is ~1, so point 1 is the one end.
    EXPECT_EQ(line->GetEndPointCount(), 1);
    ASSERT_NE(line->GetNode(0), nullptr);
    // The block does not name this node. It comes from the file that Zel7GeometryFile puts around
    // the block.
    EXPECT_STREQ(line->GetNode(0)->GetName(), "Holder");
}

TEST_F(Zel7DeformerTest, GeometryRecordsKeepTheReadersPromisesOnSeedsAndRegressions)
{
    zeltest::Zel7ReadCheck check(*mManager);
    std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("formats", "zel7geometry");
    // The seeds are added to the regression inputs in one list, so both kinds go through the same
    // check.
    zeltest::AddSeedInputs(inputs, "zel7geometry");
    // With no inputs found the loop below would pass without testing anything, so a least number
    // is asked for.
    EXPECT_GE(inputs.size(), 15u);
    for (const zeltest::RegressionInput& input : inputs) {
        // Run answers with a text, and an empty one means that nothing was broken. Comparing it
        // with "" puts the complaint itself into the failure message, beside the name of the
        // input.
        EXPECT_EQ(check.Run(zeltest::Zel7GeometryFile(input.mBytes)), "") << input.mName;
    }
}

} // namespace
