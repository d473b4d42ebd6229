// Documents embedded in other files: the character-pose scene a version-6 file carries,
// written by the version-5 writer and read back by the version-5 reader; and the importer's
// and exporter's calls on an engine the caller has open.

#include "zel5_fixture.h"

#include "../fileio/zelfixture.h"
#include "../support/scenedigest.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelshape.h"
#include "io/kzelexporter.h"
#include "scene/kzeltakeinfo.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelgloballightsettings.h"
#include "scene/kzelglobalsettings.h"

#include <gtest/gtest.h>

namespace {

using namespace zel5test;

const char* const kExportOptions[] = {"Model", "Material", "Texture", "Shape", "Gobo",
                                      "Pivot", "Animation", "Global_Settings", "EMBEDDED"};
const char* const kImportOptions[] = {"Model", "Material", "Texture",   "Shape",
                                      "Gobo",  "Pivot",    "Animation", "Global_Settings"};

class Zel5EmbeddedTest : public Zel5Test
{
protected:
    /// Every option on, one of each direction absent.
    void SetOptions()
    {
        for (const char* name : kExportOptions)
            Option(name, true);
        for (const char* name : kImportOptions)
            ImportOption(name, true);
    }
    void ExpectOptions()
    {
        for (const char* name : kExportOptions)
            EXPECT_TRUE(mSettings->GetBoolProp((std::string("Export|AdvOptGrp|Zel|") + name).c_str(), false)) << name;
        for (const char* name : kImportOptions)
            EXPECT_TRUE(ImportBool(name, false)) << name;
    }
};

TEST_F(Zel5EmbeddedTest, APoseSceneOfAVersion6FileReadsBackThroughTheNestedReader)
{
    SetOptions();
    ASSERT_GE(mScene->CreateCharacterPose("Stance"), 0);
    const std::string bytes = Write(mScene, kBinary);
    ASSERT_TRUE(mWritten) << mErrorId;
    ExpectOptions();

    ReadBack file(bytes);
    KZel& zel = file.Zel();
    ASSERT_TRUE(file.Enter({"Objects", "Pose", "PoseScene"}));
    // The nested writer left out what the pose options switch off: no settings at all.
    EXPECT_EQ(zel.FieldGetInstanceCount("AmbientRenderSettings"), 0);
    EXPECT_EQ(zel.FieldGetInstanceCount("Settings"), 0);

    KZelScene* poseScene = KZelScene::Create(mManager, "Pose scene");
    KZelNode::Create(poseScene, "Left over");
    poseScene->GetRootNode()->AddChild(poseScene->GetNode(1));
    zel.SetIsBeforeVersion6(false);
    EXPECT_TRUE(KZelReadPoseScene(*mManager, mSettings, zel, *poseScene));
    EXPECT_FALSE(zel.IsBeforeVersion6());
    EXPECT_EQ(poseScene->GetRootNode()->GetChildCount(), 0);
    ExpectOptions();
    poseScene->Destroy();
}

TEST_F(Zel5EmbeddedTest, TheNestedReaderSeesTheOptionsSwitchedOff)
{
    // An embedded document holding settings: with Global_Settings off for the nested read,
    // the pose scene keeps its own.
    KZel engine;
    ASSERT_TRUE(CreateInMemory(engine, true));
    WriteBlock(engine, "PoseScene", [&] {
        WriteBlock(engine, "AmbientRenderSettings", [&] {
            const double red[4] = {1.0, 0.0, 0.0, 1.0};
            engine.FieldWrite4D("AmbientLightColor", red);
        });
    });
    ReadBack file(CloseToBytes(engine));
    ASSERT_TRUE(file.Enter({"PoseScene"}));
    SetOptions();
    KZelScene* poseScene = KZelScene::Create(mManager, "Pose scene");
    ASSERT_TRUE(KZelReadPoseScene(*mManager, mSettings, file.Zel(), *poseScene));
    EXPECT_NE(poseScene->GetGlobalSettings().GetAmbientColor()[0], 1.0);
    ExpectOptions();

    // The importer on the caller's engine: the same read, and the options scan counts.
    file.Leave();
    ASSERT_TRUE(file.Enter({"PoseScene"}));
    ImportOption("Global_Settings", true);
    // The embedding reader says which layout the document is in, as the pose reads do.
    file.Zel().SetIsBeforeVersion6(true);
    ASSERT_TRUE(mImporter->Import(poseScene, &file.Zel()));
    EXPECT_DOUBLE_EQ(poseScene->GetGlobalSettings().GetAmbientColor()[0], 1.0);
    EXPECT_TRUE(mImporter->GetImportOptions(&file.Zel()));
    EXPECT_EQ(ImportInt("Model_Count"), 0);
    EXPECT_FALSE(mImporter->Import(poseScene, static_cast<KZel*>(nullptr)));
    KZelDocument* plain = KZelDocument::Create(mManager, "Plain");
    EXPECT_FALSE(mImporter->Import(plain, &file.Zel()));
    plain->Destroy();
    poseScene->Destroy();
}

TEST_F(Zel5EmbeddedTest, TheExporterWritesADocumentIntoTheCallersEngine)
{
    mScene->GlobalLightSettings().SetFogEnable(true);
    KZel engine;
    ASSERT_TRUE(CreateInMemory(engine, false));
    engine.FieldWriteBegin("Holder");
    engine.FieldWriteBlockBegin();
    ASSERT_TRUE(mExporter->Export(mScene, &engine));
    engine.FieldWriteBlockEnd();
    engine.FieldWriteEnd();
    const std::string text = CloseToBytes(engine);
    // Inside the holder, and no summary: the file is the caller's.
    EXPECT_EQ(Count(text, "FogOptions:"), 1);
    EXPECT_EQ(Count(text, "Summary"), 0);
    EXPECT_FALSE(mExporter->Export(mScene, static_cast<KZel*>(nullptr)));
}

/// A writer reads the caller's scene: the older names the version-5 layout gives shapes while
/// it is written (a NURBS shape becomes "Shape 01") are put back, whether the shape is
/// animated or not, embedded or in a file of its own.
TEST_F(Zel5EmbeddedTest, TheShapesKeepTheirNamesAfterTheWrite)
{
    const struct
    {
        bool mNurb;
        bool mAnimated;
        bool mEmbedded;
    } kCases[] = {{true, false, true},  {true, true, true},  {false, false, true}, {false, true, true},
                  {true, false, false}, {true, true, false}, {false, true, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.mNurb ? "NURBS" : "mesh") + (c.mAnimated ? ", animated" : "") +
                     (c.mEmbedded ? ", embedded" : ", in a file"));
        KZelScene* scene = KZelScene::Create(mManager, "Shapes");
        KZelAnimLayer* layer = KZelAnimLayer::Create(KZelAnimStack::Create(scene, "Take"), "Base");
        // The take has its description and span already: the write has none to make.
        KZelTakeInfo take;
        take.mName = "Take";
        take.mImportName = "Take";
        KTime second;
        second.SetSecondDouble(1.0);
        take.mLocalTimeSpan = take.mReferenceTimeSpan = KTimeSpan(KTime(), second);
        ASSERT_TRUE(scene->SetTakeInfo(take));
        KZelGeometry* geometry = nullptr;
        if (c.mNurb) {
            KZelNurb* nurb = KZelNurb::Create(scene, "Surface");
            nurb->InitControlPoints(4, KZelNurb::eOpen, 4, KZelNurb::eOpen);
            geometry = nurb;
        } else {
            KZelMesh* mesh = KZelMesh::Create(scene, "Face");
            mesh->InitControlPoints(3);
            mesh->BeginPolygon();
            for (int v : {0, 1, 2})
                mesh->AddPolygon(v);
            mesh->EndPolygon();
            geometry = mesh;
        }
        KZelNode* node = KZelNode::Create(scene, "Node");
        scene->GetRootNode()->AddChild(node);
        node->SetNodeAttribute(geometry);
        KZelShape* shape = KZelShape::Create(scene, "Smile");
        shape->InitControlPoints(geometry->GetControlPointsCount());
        shape->SetControlPointAt(KZelVector4(0.0, 1.0, 0.0, 1.0), 1);
        ASSERT_EQ(geometry->AddShape(shape, "Smile"), 0);
        KZelShape* frown = KZelShape::Create(scene, "FrownShape");
        frown->InitControlPoints(geometry->GetControlPointsCount());
        ASSERT_EQ(geometry->AddShape(frown, "Frown"), 1);
        geometry->SetDefaultShape(0, 37.5);
        if (c.mAnimated) {
            KZelAnimCurve* curve = geometry->GetShapeChannel(0, layer, true);
            ASSERT_NE(curve, nullptr);
            curve->KeyModifyBegin();
            curve->KeySetValue(curve->KeyAdd(KTime()), 10.0f);
            curve->KeyModifyEnd();
        }
        SceneDigestOptions options;
        options.mIgnoredProperties = {"DocumentUrl", "SrcDocumentUrl"};
        options.mConnectionOrder = true;
        const SceneDigest before = SceneDigest::Of(*scene, options);

        if (c.mEmbedded) {
            KZel engine;
            ASSERT_TRUE(CreateInMemory(engine, false));
            engine.FieldWriteBegin("Holder");
            engine.FieldWriteBlockBegin();
            EXPECT_TRUE(mExporter->Export(scene, &engine));
            engine.FieldWriteBlockEnd();
            engine.FieldWriteEnd();
            CloseToBytes(engine);
        } else {
            Write5(scene, kBinary);
            EXPECT_TRUE(mWritten) << mErrorId;
        }
        EXPECT_STREQ(geometry->GetShapeName(0), "Smile");
        EXPECT_STREQ(geometry->GetShapeName(1), "FrownShape");
        const SceneDigest after = SceneDigest::Of(*scene, options);
        EXPECT_TRUE(before == after) << before.Explain(after);
    }
}

} // namespace
