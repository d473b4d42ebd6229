// One scene written by every writer that saves a whole scene, compared byte for byte with the
// files kept under tests/formats/written/: a change that reorders objects, properties or
// connections, or renames anything, shows here. Only the creation time of a native file and
// the name of the folder written into are left out of the comparison. ZEL_UPDATE_WRITTEN=1
// writes the kept files anew.

#include "../support/keptfiles.h"
#include "../support/managerfixture.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "io/kzelexporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace zeltest;
// Builds a small scene in code, exports it with one writer per test and compares the resulting
// bytes with a kept file. SetUp creates the settings and the scene, and Populate fills the scene
// with the help of Mesh and Key. The test body then calls Write, which finds the writer by its
// description, exports to a scratch path and returns the file's bytes. The scene is built from
// constants in a fixed order, so changing a value, a name or the order of creation here can change
// the expected bytes of every format.
typedef KZelLayerElement E;
typedef zelVectorTemplate3<double> Double3;

// One writer and its output: mDescription must match the registry's text for the writer, and mFile
// names both the file written and the kept file, so it must be unique among the cases.
struct WrittenCase
{
    const char* mDescription;
    const char* mFile;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its file name
// instead of the raw bytes of two pointers.
std::ostream& operator<<(std::ostream& out, const WrittenCase& c) { return out << c.mFile; }

// GoogleTest makes a new fixture for each case, so every writer gets a newly built scene and
// nothing one export does to its scene reaches the next.
class WrittenFiles : public ManagerTest, public ::testing::WithParamInterface<WrittenCase>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
        mManager->FillIOSettingsForWritersRegistered(*mSettings);
        mScene = KZelScene::Create(mManager, "Scene");
        // A fatal failure in Populate only returns from Populate; the wrapper makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(Populate());
    }

    // Makes a fan of triangles around control point 0, with the rim at points 1 to sides.
    // Materials are either assigned by polygon, alternating between 0 and 1, or the same for the
    // whole mesh. With perPolygonMaterials the node that carries the mesh needs two materials.
    KZelMesh* Mesh(const char* name, int sides, bool perPolygonMaterials)
    {
        KZelMesh* mesh = KZelMesh::Create(mScene, name);
        mesh->InitControlPoints(sides + 1);
        mesh->SetControlPointAt(KZelVector4(0.0, 1.0, 0.0, 1.0), 0);
        for (int i = 0; i < sides; ++i)
            mesh->SetControlPointAt(KZelVector4(i * 0.25, 0.0, 1.0 / (i + 3), 1.0), i + 1);
        mesh->InitMaterialIndices(perPolygonMaterials ? E::eByPolygon : E::eAllSame);
        mesh->InitTextureUVIndices(E::eByPolygonVertex);
        for (int i = 0; i < sides; ++i) {
            mesh->BeginPolygon(perPolygonMaterials ? i % 2 : 0, -1, -1, false);
            // The modulo closes the fan: with five sides the last triangle is 0, 5, 1. The second
            // argument is the texture coordinate index, kept within the three coordinates added
            // below.
            for (int corner : {0, i + 1, (i + 1) % sides + 1})
                mesh->AddPolygon(corner, corner % 3);
            mesh->EndPolygon();
        }
        KZelLayer* layer = mesh->GetLayer(0);
        auto* normals = static_cast<KZelLayerElementNormal*>(layer->CreateLayerElementOfType(E::eNormal));
        normals->SetMappingMode(E::eByVertice);
        normals->SetReferenceMode(E::eDirect);
        // Direct mapping by control point needs one normal for each, hence sides + 1 entries with
        // the apex first.
        for (int i = 0; i <= sides; ++i)
            normals->GetDirectArray().Add(KZelVector4(0.0, i == 0 ? 1.0 : 0.5, 0.5, 0.0));
        auto* uvs = layer->GetUVs(E::eDiffuseTextures);
        if (uvs) {
            for (int i = 0; i < 3; ++i)
                uvs->GetDirectArray().Add(KZelVector2(i * 0.5, 1.0 - i * 0.5));
        }
        auto* colors = static_cast<KZelLayerElementVertexColor*>(layer->CreateLayerElementOfType(E::eVertexColor));
        colors->SetMappingMode(E::eByPolygonVertex);
        colors->SetReferenceMode(E::eIndexToDirect);
        colors->GetDirectArray().Add(KZelColor(1.0, 0.5, 0.25, 1.0));
        colors->GetDirectArray().Add(KZelColor(0.0, 0.5, 0.75, 0.5));
        // The count comes from the polygons, so they must be complete by now: five sides give 15
        // indices. The alternation runs on across triangles, so the first reads 0, 1, 0 and the
        // second 1, 0, 1.
        for (int i = 0; i < mesh->GetPolygonVertexCount(); ++i)
            colors->GetIndexArray().Add(i % 2);
        return mesh;
    }

    // Adds one key to a channel's curve on the given layer. The last argument of GetCurve asks for
    // a missing curve to be created, so the first key on a channel makes it and later ones extend
    // it. The property must hold three doubles, as the typed view assumes.
    void Key(KZelAnimLayer* layer, KZelProperty& property, const char* channel, double seconds, float value)
    {
        KZelAnimCurve* curve = KZelTypedProperty<Double3>(property).GetCurve<KZelAnimCurve>(layer, channel, true);
        ASSERT_NE(curve, nullptr);
        KTime time;
        time.SetSecondDouble(seconds);
        curve->KeyModifyBegin();
        curve->KeySetValue(curve->KeyAdd(time), value);
        curve->KeyModifyEnd();
    }

    /// Repeated names, letter-case variants and namespaces for the renamings; shared and
    /// per-object materials, a texture, two meshes of layer elements, and keys in two takes.
    void Populate()
    {
        const char* const names[] = {"Arm", "Arm", "arm", "Leg:Upper", "Leg:Upper", "Hip-Joint", "3rd", "Arm"};
        KZelNode* parent = mScene->GetRootNode();
        std::vector<KZelNode*> nodes;
        for (const char* name : names) {
            KZelNode* node = KZelNode::Create(mScene, name);
            ASSERT_TRUE(parent->AddChild(node));
            node->LclTranslation.Set(Double3(nodes.size() * 1.5, 0.5, -1.0));
            nodes.push_back(node);
            // Chains of three: each node hangs under the one before it, and after every third the
            // parent is the root again. Nodes 0 to 2, 3 to 5 and 6 to 7 form the chains, so the
            // first two nodes named Arm are parent and child.
            parent = nodes.size() % 3 == 0 ? mScene->GetRootNode() : node;
        }
        nodes[1]->SetNodeAttribute(Mesh("Fan", 5, true));
        nodes[4]->SetNodeAttribute(Mesh("Fan", 3, false));

        KZelSurfacePhong* skin = KZelSurfacePhong::Create(mScene, "Skin");
        skin->GetDiffuseColor().Set(Double3(0.8, 0.6, 0.5));
        skin->GetShininess().Set(12.5);
        KZelSurfaceLambert* cloth = KZelSurfaceLambert::Create(mScene, "Cloth");
        cloth->GetDiffuseColor().Set(Double3(0.1, 0.2, 0.3));
        // The order sets the material indices used by the five-sided mesh: skin is 0 and cloth is
        // 1.
        nodes[1]->AddMaterial(skin);
        nodes[1]->AddMaterial(cloth);
        nodes[4]->AddMaterial(skin);
        KZelFileTexture* texture = KZelFileTexture::Create(mScene, "SkinMap");
        texture->SetFileName("/maps/skin.png");
        texture->SetRelativeFileName("maps/skin.png");
        skin->GetDiffuseColor().ConnectSrcObject(texture);

        KZelProperty extra = KZelProperty::Create(nodes[0], DTDouble, "Weight");
        extra.ModifyFlag(ZelPropertyFlags::eZelUser, true);
        extra.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
        const double weight = 0.75;
        extra.Set(&weight, eZelTypeDouble, false);

        for (const char* take : {"Walk", "Run"}) {
            ASSERT_TRUE(mScene->CreateAnimStack(take));
            KZelObject* stack = mScene->FindSrcObject(KZelAnimStack::ClassId, take);
            // The keys go on the stack's first layer, which must come with CreateAnimStack, as
            // nothing here adds one.
            auto* layer = static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0));
            // Makes the takes differ: node 4 ends at X = 4 in Walk and 10 in Run, and its Y
            // rotation key is 45 or 18 degrees.
            const float speed = take[0] == 'W' ? 1.0f : 2.5f;
            // Only nodes 0, 2, 4 and 6 are animated. For node 0 both X keys are zero, which gives
            // a curve that does not change.
            for (size_t i = 0; i < nodes.size(); i += 2) {
                ASSERT_NO_FATAL_FAILURE(Key(layer, nodes[i]->LclTranslation, "X", 0.0, 0.0f));
                ASSERT_NO_FATAL_FAILURE(Key(layer, nodes[i]->LclTranslation, "X", 1.0, speed * i));
                ASSERT_NO_FATAL_FAILURE(Key(layer, nodes[i]->LclRotation, "Y", 0.5, 45.0f / speed));
            }
            KTime stop;
            stop.SetSecondDouble(1.0);
            static_cast<KZelAnimStack*>(stack)->SetLocalTimeSpan(KTimeSpan(KTime(), stop));
        }
    }

    std::string Write(const WrittenCase& c)
    {
        const std::string path = mFolder / c.mFile;
        const int format = mManager->GetIOPluginRegistry()->FindWriterIDByDescription(c.mDescription);
        KZelExporter* exporter = KZelExporter::Create(mManager, "exporter");
        // Export runs only if Initialize succeeds, and the exporter is destroyed before the result
        // is checked, so a failure does not leave it behind.
        const bool written = exporter->Initialize(path.c_str(), format, mSettings) && exporter->Export(mScene);
        exporter->Destroy();
        EXPECT_TRUE(written) << c.mDescription;
        return ReadBytes(path);
    }

    WrittenFolder mFolder;
    KZelIOSettings* mSettings = nullptr;
    KZelScene* mScene = nullptr;
};

TEST_P(WrittenFiles, AreTheKeptBytes)
{
    const WrittenCase& c = GetParam();
    const std::string bytes = Write(c);
    // An export without output stops here, before the kept file is consulted.
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(IsTheKeptFile(bytes, KeptPath("formats", c.mFile))) << c.mFile << " differs from the kept file";
}

// Each case needs a kept file of the same name, so a new writer takes both a row here and a file.
INSTANTIATE_TEST_SUITE_P(EveryWholeSceneWriter, WrittenFiles,
                         ::testing::Values(WrittenCase{"ZEL binary (*.zel)", "scene7-binary.zel"},
                                           WrittenCase{"ZEL ascii (*.zel)", "scene7-ascii.zel"},
                                           WrittenCase{"ZEL 6.0 binary (*.zel)", "scene6-binary.zel"},
                                           WrittenCase{"ZEL 6.0 ascii (*.zel)", "scene6-ascii.zel"},
                                           WrittenCase{"Orlen OBJ (*.obj)", "scene.obj"},
                                           WrittenCase{"Draftel DXF (*.dxf)", "scene.dxf"},
                                           WrittenCase{"Vectrum 3DS (*.3ds)", "scene.3ds"}));

} // namespace
