// A cube with a material of its own on each face, written by the OBJ and 3DS writers and read
// back by our readers and, for the 3DS file, by lib3ds as other tools read it.

#include "3ds_writer_support.h"

#include "formats/mesh/kzelreaderobj.h"
#include "formats/mesh/kzelwriterobj.h"
#include "geometry/kzelsurfacelambert.h"

#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

typedef KZelLayerElement E;

// Indexed by polygon number, in the order Cube lists its polygons. Cube also takes the material
// names from here, so both orders have to change together.
const char* const kFaceNames[6] = {"Left", "Right", "Bottom", "Top", "Back", "Front"};

class PerPolygonMaterialsTest : public Writer3dsTest
{
protected:
    /// The cube, its faces' materials mapped the given way: face p has material 5 - p, so that
    /// no face's material index equals its own number.
    KZelNode* Cube(E::EMappingMode mapping)
    {
        std::vector<KZelVector4> points;
        // The three low bits of i are the x, y and z of the corner: point 5, binary 101, is (1, 0,
        // 1).
        for (int i = 0; i < 8; ++i)
            points.push_back(KZelVector4(i & 1, (i >> 1) & 1, (i >> 2) & 1));
        // The polygon order has to follow kFaceNames: the corners 0, 4, 6, 2 all have x = 0 and
        // make "Left", while 4, 5, 7, 6 all have z = 1 and make "Front".
        KZelNode* node = AddMesh("Cube", points,
                                 {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}});
        // Names run backwards against the material index, which cancels the reversed index of the
        // faces: face 1 gets index 4, and material 4 is kFaceNames[1], "Right". A reader or writer
        // that ignored the indices and used the face number would give "Top" instead.
        for (int m = 0; m < 6; ++m) {
            KZelSurfaceLambert* material = KZelSurfaceLambert::Create(mScene, kFaceNames[5 - m]);
            material->GetDiffuseColor().Set(zelVectorTemplate3<double>(m / 5.0, 1.0 - m / 5.0, 0.5));
            node->AddMaterial(material);
        }
        KZelMesh* mesh = node->GetMesh();
        // The element is set up by polygon first and then switched to the wanted mapping, so its
        // index array is cleared and refilled below to fit that mapping.
        mesh->InitMaterialIndices(E::eByPolygon);
        mesh->GetLayer(0)->GetMaterials()->SetMappingMode(mapping);
        KZelLayerElementArrayTemplate<int>* indices = nullptr;
        mesh->GetMaterialIndices(&indices);
        indices->Clear();
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
            // One index per corner makes 6 * 4 = 24 entries, one per polygon makes 6.
            const int count = mapping == E::eByPolygonVertex ? mesh->GetPolygonSize(p) : 1;
            for (int k = 0; k < count; ++k)
                indices->Add(5 - p);
        }
        return node;
    }

    /// The material name of each polygon of the named mesh read into the scene.
    static std::vector<std::string> PolygonMaterials(KZelScene* scene, const char* name)
    {
        std::vector<std::string> names;
        KZelNode* node = scene->FindNodeByName(name);
        KZelMesh* mesh = node ? node->GetMesh() : nullptr;
        KZelLayerElementArrayTemplate<int>* indices = nullptr;
        // An absent node, mesh or index array gives an empty list, which fails the caller's
        // comparison instead of crashing.
        if (!mesh || !mesh->GetMaterialIndices(&indices) || !indices)
            return names;
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
            // Looks the index up by polygon number, so it suits materials read back with one index
            // per polygon. A polygon without a material still adds an empty name, which keeps the
            // list in step with the polygons.
            const KZelSurfaceMaterial* material = node->GetMaterial(p < indices->GetCount() ? indices->GetAt(p) : -1);
            names.push_back(material ? material->GetName() : "");
        }
        return names;
    }
};

TEST_F(PerPolygonMaterialsTest, EachFaceKeepsItsMaterialThroughObjAnd3ds)
{
    for (E::EMappingMode mapping : {E::eByPolygon, E::eByPolygonVertex}) {
        SCOPED_TRACE(mapping == E::eByPolygon ? "by polygon" : "by polygon vertex");
        // A new scene for each mapping, so the cube of the previous round is not written again.
        mScene = KZelScene::Create(mManager, "scene");
        Cube(mapping);

        // OBJ, its faces kept whole.
        KZelWriterObj objWriter(*mManager, 0);
        objWriter.SetIOSettings(mSettings);
        // Without triangulation the six quads come back as six polygons, one for each name
        // compared below.
        mSettings->SetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Triangulate", false);
        std::string objPath = Path("cube.obj");
        ASSERT_TRUE(objWriter.FileCreate(&objPath[0]));
        ASSERT_TRUE(objWriter.Write(mScene));
        objWriter.FileClose();
        KZelScene* objBack = KZelScene::Create(mManager, "objBack");
        KZelReaderObj objReader(*mManager, 0);
        ASSERT_TRUE(objReader.FileOpen(&objPath[0]));
        ASSERT_TRUE(objReader.Read(objBack));
        objReader.FileClose();
        EXPECT_EQ(PolygonMaterials(objBack, "Cube"),
                  (std::vector<std::string>{kFaceNames[0], kFaceNames[1], kFaceNames[2], kFaceNames[3], kFaceNames[4],
                                            kFaceNames[5]}));

        // 3DS, each face as two triangles.
        const WriteOutcome written = Write(mScene, "cube.3ds");
        ASSERT_TRUE(written.mOk) << written.mErrorText;
        // Each name stands twice in a row, Left, Left, Right, Right and so on to 12 entries, so
        // the two triangles of a face have to stay next to each other and in face order.
        std::vector<std::string> expected;
        for (const char* name : kFaceNames)
            expected.insert(expected.end(), 2, name);
        KZelScene* back = KZelScene::Create(mManager, "back");
        const ReadOutcome read = ReadPath(Path("cube.3ds"), back);
        ASSERT_TRUE(read.mOk) << read.mErrorText;
        EXPECT_EQ(PolygonMaterials(back, "Cube"), expected);

        Lib3dsFile* file = lib3ds_file_load(Path("cube.3ds").c_str());
        ASSERT_NE(file, nullptr);
        Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(file, "Cube");
        ASSERT_NE(mesh, nullptr);
        // The names are copied into strings, since the mesh and its faces belong to the file and
        // go away with lib3ds_file_free.
        std::vector<std::string> peer;
        for (Lib3dsDword f = 0; f < mesh->faces; ++f)
            peer.push_back(mesh->faceL[f].material);
        EXPECT_EQ(peer, expected);
        lib3ds_file_free(file);
    }
}

} // namespace
