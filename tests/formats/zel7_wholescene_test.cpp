// A whole scene through the current native format: a hierarchy, a mesh with normals, UVs and
// materials, a Phong material with a file texture, keyed translation and rotation in one
// take; binary and ASCII each read back equal, and equal to each other. A character pose
// travels with its own scene.

#include "zel7_reader_fixture.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "scene/kzelcharacterpose.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zel7readertest;
// Builds one scene in Populate, writes it in binary and ASCII, and compares the results in three
// ways: each round trip against the source, the two imports against each other, and the mesh data
// as Geometry strings. The expected strings come from mScene before anything is written, so the
// readers are measured against the source. The pose test builds a smaller scene and looks inside
// the pose's separate scene after each import. Find is the lookup by class and name that serves
// both tests.
typedef KZelLayerElement E;
typedef zelVectorTemplate3<double> Double3;

// Walks the document's source objects of class T and returns the first whose name matches exactly,
// so a duplicate name hides later ones. The class filter is what makes the static_cast valid.
// Callers must check for nullptr.
template <typename T>
T* Find(KZelDocument* document, const char* name)
{
    // The null check sits in the loop condition, so a null document falls through to nullptr.
    for (int i = 0; document && i < document->GetSrcObjectCount(T::ClassId); ++i) {
        KZelObject* object = document->GetSrcObject(T::ClassId, i);
        if (std::strcmp(object->GetName(), name) == 0)
            return static_cast<T*>(object);
    }
    return nullptr;
}

class Zel7WholeSceneTest : public Zel7ReaderTest
{
protected:
    // Returns void because the ASSERT macros need it. A failed ASSERT leaves this method alone, so
    // the caller wraps the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    void Populate()
    {
        KZelNode* body = AddNode("Body");
        KZelNode* arm = AddNode("Arm", body);
        KZelNode* hand = AddNode("Hand", arm);
        hand->LclScaling.Set(Double3(2.0, 2.0, 2.0));

        KZelMesh* mesh = KZelMesh::Create(mScene, "Box");
        mesh->InitControlPoints(4);
        // Point 1 is (0.1, 1.333..., -1). Neither 0.1 nor 1/3 has a finite binary form, so digits
        // lost on the way to a file show up. The integer -i gives plain 0 for point 0, not a
        // negative zero.
        for (int i = 0; i < 4; ++i)
            mesh->SetControlPointAt(KZelVector4(i * 0.1, 1.0 / 3.0 + i, -i, 1.0), i);
        // One quad makes four polygon vertices, the count that the by-polygon-vertex normals and
        // UV indices below have to match.
        mesh->BeginPolygon();
        for (int v : {0, 1, 2, 3})
            mesh->AddPolygon(v);
        mesh->EndPolygon();
        // The layer must exist before GetLayer(0) can take the elements.
        mesh->CreateLayer();
        KZelLayerElementNormal* normals = KZelLayerElementNormal::Create(mesh, "Normals");
        normals->SetMappingMode(E::eByPolygonVertex);
        normals->SetReferenceMode(E::eDirect);
        for (int i = 0; i < 4; ++i)
            normals->GetDirectArray().Add(KZelVector4(0.0, 0.0, 1.0, 0.0));
        mesh->GetLayer(0)->SetNormals(normals);
        KZelLayerElementUV* uvs = KZelLayerElementUV::Create(mesh, "map1");
        uvs->SetMappingMode(E::eByPolygonVertex);
        uvs->SetReferenceMode(E::eIndexToDirect);
        // Two stored UVs serve four corners through the indices 0, 1, 0, 1, so the index array
        // carries information of its own.
        uvs->GetDirectArray().Add(KZelVector2(0.0, 0.0));
        uvs->GetDirectArray().Add(KZelVector2(1.0, 0.1));
        for (int i = 0; i < 4; ++i)
            uvs->GetIndexArray().Add(i % 2);
        mesh->GetLayer(0)->SetUVs(uvs, E::eDiffuseTextures);
        KZelLayerElementMaterial* materials = KZelLayerElementMaterial::Create(mesh, "");
        // One index entry covers the whole mesh in this mode. Its 0 matches the single material
        // that arm receives below.
        materials->SetMappingMode(E::eAllSame);
        materials->SetReferenceMode(E::eIndexToDirect);
        materials->GetIndexArray().Add(0);
        mesh->GetLayer(0)->SetMaterials(materials);
        arm->SetNodeAttribute(mesh);

        KZelSurfacePhong* phong = KZelSurfacePhong::Create(mScene, "Skin");
        phong->GetDiffuseColor().Set(Double3(0.8, 0.6, 0.5));
        phong->GetShininess().Set(12.5);
        arm->AddMaterial(phong);
        KZelFileTexture* texture = KZelFileTexture::Create(mScene, "SkinMap");
        texture->SetFileName("/maps/skin.png");
        texture->SetRelativeFileName("maps/skin.png");
        // The texture is connected to the diffuse property and not to the material object; the
        // first test counts it on that same property.
        phong->GetDiffuseColor().ConnectSrcObject(texture);

        ASSERT_TRUE(mScene->CreateAnimStack("Take 001"));
        // The stack is fetched again by name, and its layer at index 0 is expected to exist as
        // soon as the stack does.
        KZelObject* stack = mScene->FindSrcObject(KZelAnimStack::ClassId, "Take 001");
        KZelAnimLayer* layer = static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0));
        // Adds one key to a channel's curve. The last argument of GetCurve asks for a missing
        // curve to be created, so the first key on "X" makes the curve and the second extends it.
        // A failed ASSERT here leaves the lambda only, but still counts as a fatal failure of
        // Populate.
        const auto key = [&](KZelProperty& property, const char* channel, double seconds, float value) {
            KZelAnimCurve* curve =
                KZelTypedProperty<Double3>(property).GetCurve<KZelAnimCurve>(layer, channel, true);
            ASSERT_NE(curve, nullptr);
            KTime time;
            time.SetSecondDouble(seconds);
            curve->KeyModifyBegin();
            // KeyAdd returns the index of the new key, which ties the value to that key wherever
            // it was placed.
            curve->KeySetValue(curve->KeyAdd(time), value);
            curve->KeyModifyEnd();
        };
        key(body->LclTranslation, "X", 0.0, 0.0f);
        key(body->LclTranslation, "X", 1.0, 10.5f);
        key(body->LclRotation, "Y", 0.0, 0.0f);
        key(body->LclRotation, "Y", 2.0, 90.0f);
        // The keyed properties hold values of their own (a record at its default leaves its
        // flags to the template); spans of the stack's own.
        body->LclTranslation.Set(Double3(1.0, 2.0, 3.0));
        body->LclRotation.Set(Double3(0.0, 45.0, 0.0));
        KTime start, stop;
        // Two seconds is the time of the last key, the 90 degree rotation, so the span covers both
        // curves.
        stop.SetSecondDouble(2.0);
        static_cast<KZelAnimStack*>(stack)->SetLocalTimeSpan(KTimeSpan(start, stop));
        static_cast<KZelAnimStack*>(stack)->SetReferenceTimeSpan(KTimeSpan(start, stop));
    }

    // Shared by the round trips and the binary against ASCII comparison. The two address
    // properties are skipped because the compared scenes come from different places.
    static SceneCompareOptions Options()
    {
        SceneCompareOptions options;
        options.mIgnoredProperties = {"SrcDocumentUrl", "DocumentUrl"};
        return options;
    }

    /// The mesh's points, normals, UVs and material indices as text.
    static std::string Geometry(KZelDocument* document, int digits)
    {
        KZelMesh* mesh = Find<KZelMesh>(document, "Box");
        // A missing mesh or layer gives a short message in place of data, so the null pointer is
        // never used and a comparison of strings fails readably.
        if (!mesh || mesh->GetLayerCount() < 1)
            return "no mesh";
        std::string out;
        char buffer[64];
        for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
            const KZelVector4 point = mesh->GetControlPointAt(i);
            // The precision comes from digits: 1/3 prints as 0.33333333333333331 with 17 and
            // 0.333333333333333 with 15. The points of Populate fit the 64 bytes, and snprintf
            // would cut longer text rather than overrun. The fourth coordinate is not included.
            std::snprintf(buffer, sizeof buffer, "%.*g %.*g %.*g;", digits, point[0], digits, point[1], digits,
                          point[2]);
            out += buffer;
        }
        const KZelLayer* layer = mesh->GetLayer(0);
        const KZelLayerElementNormal* normals = layer->GetNormals();
        const KZelLayerElementUV* uvs = layer->GetUVs(E::eDiffuseTextures);
        const KZelLayerElementMaterial* materials = layer->GetMaterials();
        if (!normals || !uvs || !materials)
            return "missing elements";
        // Populate's mesh gives " n4 uv2/4" here: four normals, two UVs, four indices. Normals are
        // compared by count, not by value.
        out += " n" + std::to_string(normals->GetDirectArray().GetCount());
        out += " uv" + std::to_string(uvs->GetDirectArray().GetCount()) + "/" +
               std::to_string(uvs->GetIndexArray().GetCount());
        // GetAt(1) needs at least two UVs. It reads the second coordinate of the second one, 0.1,
        // which again shows lost digits.
        std::snprintf(buffer, sizeof buffer, " %.*g", digits, uvs->GetDirectArray().GetAt(1)[1]);
        out += buffer;
        out += " m" + std::to_string(materials->GetMappingMode()) + ":" +
               std::to_string(materials->GetIndexArray().GetAt(0));
        return out;
    }
};

TEST_F(Zel7WholeSceneTest, BothFormsReadBackEqualToTheSceneAndToEachOther)
{
    ASSERT_NO_FATAL_FAILURE(Populate());
    // The file holds the video a write gives each file texture (the write's own, which the
    // scene does not keep): the scene to compare with has them too.
    mScene->ConnectVideos();
    // Binary keeps every bit, text 15 significant digits.
    const std::string exact = Geometry(mScene, 17);
    // A decimal of 15 significant digits survives a trip through a double, so printing the value
    // read from text with 15 digits must give this string again.
    const std::string text = Geometry(mScene, 15);
    ASSERT_EQ(exact.find("missing"), std::string::npos) << exact;
    for (int mode : {kBinary, kAscii}) {
        const std::vector<std::string> differences = RoundTrip(mode, Options());
        EXPECT_TRUE(differences.empty()) << "mode " << mode << SceneComparer::Join(differences);
    }
    // The two files have different names because both imported scenes are needed at once for the
    // comparison below.
    Write(mScene, kBinary, "ZEL201200", "whole-binary.zel");
    Write(mScene, kAscii, "ZEL201200", "whole-ascii.zel");
    KZelScene* binary = Import(Path("whole-binary.zel"), "FromBinary");
    ASSERT_TRUE(mImported);
    KZelScene* ascii = Import(Path("whole-ascii.zel"), "FromAscii");
    ASSERT_TRUE(mImported);
    const std::vector<std::string> differences = SceneComparer(Options()).Compare(*binary, *ascii);
    EXPECT_TRUE(differences.empty()) << SceneComparer::Join(differences);
    EXPECT_EQ(Geometry(binary, 17), exact);
    EXPECT_EQ(Geometry(ascii, 15), text);
    // The material and its texture are wired as they were.
    KZelNode* arm = Find<KZelNode>(ascii, "Arm");
    ASSERT_NE(arm, nullptr);
    // Fatal, since GetMaterial(0) below needs the material to be there.
    ASSERT_EQ(arm->GetMaterialCount(), 1);
    KZelSurfacePhong* phong = KZelCheckedCast<KZelSurfacePhong>(arm->GetMaterial(0));
    ASSERT_NE(phong, nullptr);
    EXPECT_EQ(phong->GetDiffuseColor().GetSrcObjectCount(KZelFileTexture::ClassId), 1);
}

TEST_F(Zel7WholeSceneTest, ACharacterPoseTravelsWithItsSceneAndTheOptionsComeBack)
{
    AddNode("Body");
    KZelCharacterPose* pose = KZelCharacterPose::Create(mScene, "Stance");
    ASSERT_NE(pose, nullptr);
    KZelNode* poseRoot = pose->GetRootNode();
    ASSERT_NE(poseRoot, nullptr);
    KZelScene* poseScene = poseRoot->GetScene();
    ASSERT_NE(poseScene, nullptr);
    // Hips is created in the pose's scene and hung under the pose's root, so it belongs to the
    // pose and not to mScene.
    KZelNode* hips = KZelNode::Create(poseScene, "Hips");
    poseRoot->AddChild(hips);
    hips->LclTranslation.Set(Double3(0.0, 95.0, 0.0));

    const char* const animation = "Import|AdvOptGrp|FileFormat|Zel|Animation";
    mSettings->SetBoolProp(animation, true);
    for (int mode : {kBinary, kAscii}) {
        Write(mScene, mode, "ZEL201200", "pose.zel");
        // Both modes write the same file name. Stopping here keeps the ASCII pass from importing
        // the binary file left by the pass before.
        ASSERT_TRUE(mWritten);
        KZelScene* read = Import(Path("pose.zel"));
        ASSERT_TRUE(mImported) << mode;
        ASSERT_EQ(read->GetCharacterPoseCount(), 1) << mode;
        KZelCharacterPose* readPose = read->GetCharacterPose(0);
        KZelNode* readRoot = readPose->GetRootNode();
        ASSERT_NE(readRoot, nullptr);
        KZelScene* readScene = readRoot->GetScene();
        ASSERT_NE(readScene, nullptr);
        KZelNode* readHips = Find<KZelNode>(readScene, "Hips");
        ASSERT_NE(readHips, nullptr) << mode;
        // The embedded scene's model records carry their transforms as channel defaults.
        EXPECT_EQ(readHips->LclTranslation.Get()[1], 95.0) << mode;
        // The default is false, so an option that went missing during the import fails just like
        // one left switched off.
        EXPECT_TRUE(mSettings->GetBoolProp(animation, false));
    }
}

} // namespace
