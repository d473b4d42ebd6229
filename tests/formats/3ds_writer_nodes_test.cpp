// The 3DS writer's frame, lights, cameras and keyframer nodes: which nodes give which records,
// parent names, key counts and the tracks sampled from the curves.

#include "3ds_writer_support.h"

#include "animation/kfcurve.h"
#include "formats/mesh/3ds/toolkit/records3ds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

// Covers the parts of the file beyond the meshes' geometry, at three levels. Some tests write a
// scene and read back its lights, cameras, settings and keyframer nodes. Others take a writer from
// WriterAfterWrite and ask it for single node records, mainly to see the parent names. The rest
// feed hand-made curves straight into the functions that sample keys. Throughout, a scene position
// (x, y, z) is expected in the file as (x, -z, y), and fetched records are freed by the test.
class Writer3dsNodesTest : public Writer3dsTest
{
protected:
    /// A writer that wrote the scene once, so that its options are read; the records it makes
    /// afterwards are the test's.
    std::unique_ptr<KZelWriter3DS> WriterAfterWrite()
    {
        auto writer = std::make_unique<KZelWriter3DS>(*mManager, 0);
        writer->SetIOSettings(mSettings);
        // The path goes into a string of its own because FileCreate is handed a pointer to
        // writable characters. The separate name keeps this write away from out.3ds.
        std::string path = Path("probe.3ds");
        EXPECT_TRUE(writer->FileCreate(&path[0]));
        EXPECT_TRUE(writer->Write(mScene));
        return writer;
    }

    /// The names of the object nodes of the file (name.instance for instances).
    static std::vector<std::string> ObjectNodeNames(WrittenFile& file)
    {
        std::vector<std::string> names;
        strlist3ds* list = nullptr;
        FtkNodeNames(file.mDatabase, OBJECT_NODE_TAG, &list);
        // A list left null and an empty one both give an empty result, so a file without object
        // nodes needs no special case.
        for (uint32_t i = 0; list && i < list->count; ++i)
            names.push_back(list->items[i]);
        // The names have been copied into strings by now, so the list can be released before they
        // are used.
        FtkFreeStrList(&list);
        return names;
    }
};

/// A curve of the curve engine holding the keys (frame at 30 per second, value).
struct Curve
{
    // Keys are added in the order given, with the position in the list as key index, so the frames
    // have to be ascending.
    explicit Curve(const std::vector<std::pair<int, float>>& keys) : mCurve(KFCurveCreate())
    {
        for (size_t i = 0; i < keys.size(); ++i) {
            KTime time;
            // The frame is counted at 30 per second whatever the scene's time mode is: frame 10
            // lies at a third of a second.
            time.SetTime(0, 0, 0, keys[i].first, 0, KTime::eTimeMode30);
            // Linear keys make the values between them easy to predict: from 0 at frame 0 to 30 at
            // frame 10, each frame adds 3.
            mCurve->KeySet(static_cast<int>(i), time, keys[i].second, KFCURVE_INTERPOLATION_LINEAR);
        }
    }
    // The curve lives as long as this object, so the raw pointer mCurve may be passed on only
    // while the Curve exists.
    ~Curve() { mCurve->Destroy(); }
    KFCurve* mCurve;
};

} // namespace

TEST_F(Writer3dsNodesTest, FileAndDocumentErrors)
{
    KZelWriter3DS writer(*mManager, 0);
    // The folder does not exist, so the output cannot be created there.
    std::string path = Path("missing/out.3ds");
    EXPECT_FALSE(writer.FileCreate(&path[0]));
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eFileNotOpened);
    // Writing after a failed FileCreate must fail with the same error rather than write somewhere
    // else.
    EXPECT_FALSE(writer.Write(mScene));
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eFileNotOpened);
    path = Path("out.3ds");
    // The file has to open this time, otherwise the two document errors below would be hidden by
    // eFileNotOpened.
    ASSERT_TRUE(writer.FileCreate(&path[0]));
    EXPECT_FALSE(writer.Write(nullptr));
    EXPECT_EQ(writer.GetLastErrorID(), 4) << "a null document";
    EXPECT_FALSE(writer.Write(KZelDocument::Create(mManager, "document")));
    EXPECT_EQ(writer.GetLastErrorID(), 5) << "a document that is not a scene";

    // A writer closed without writing leaves the old file, and nothing beside it.
    zeltest::WriteBytes(path, "old");
    ASSERT_TRUE(writer.FileCreate(&path[0]));
    // Closing is itself a success here, even though nothing was written.
    EXPECT_TRUE(writer.FileClose());
    EXPECT_EQ(zeltest::ReadBytes(path), "old");
    // Counts the entries of the folder. The single one is the old file, which also shows that the
    // failed writes above left nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder.Path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(Writer3dsNodesTest, PositionsAreWrittenInFileAxesWithOneKeyWithoutCurves)
{
    KZelNode* box = AddTriangle("Box");
    box->LclTranslation.Set(zelVectorTemplate3<double>(1, 2, 3));
    // Three different factors make it visible which axis each of them ends up on.
    box->LclScaling.Set(zelVectorTemplate3<double>(2, 3, 4));
    ASSERT_TRUE(Write().mOk);
    WrittenFile file(Path("out.3ds"));
    kfmesh3ds* node = file.KfMesh("Box");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->position.keycount, 1u);
    EXPECT_FLOAT_EQ(node->position.values[0].x, 1.0f);
    // The position (1, 2, 3) becomes (1, -3, 2).
    EXPECT_FLOAT_EQ(node->position.values[0].y, -3.0f);
    EXPECT_FLOAT_EQ(node->position.values[0].z, 2.0f);
    EXPECT_EQ(node->position.keys[0].flags, 7);
    // Scaling swaps Y and Z like a position but without the sign: (2, 3, 4) is expected as (2, 4,
    // 3), since a negated factor would mirror the mesh.
    EXPECT_FLOAT_EQ(node->scale.values[0].y, 4.0f);
    EXPECT_FLOAT_EQ(node->scale.values[0].z, 3.0f);
    EXPECT_EQ(node->rotation.keycount, 1u);
    FtkFreeKfMesh(&node);

    kfsettings3ds* settings = nullptr;
    FtkGetKfSettings(file.mDatabase, &settings);
    ASSERT_NE(settings, nullptr);
    KTime hundred;
    // The expected length is worked out in the default time mode instead of being written as 100
    // frames, so the test holds for whatever mode that is.
    hundred.SetTime(0, 0, 0, 100, 0, KTime::eTimeModeDefault);
    EXPECT_EQ(settings->animlength, hundred.GetFrame(true)) << "a scene without animation is 100 frames long";
    FtkFreeKfSettings(&settings);
}

TEST_F(Writer3dsNodesTest, EveryTrackOfAnAnimatedNodeHasAKeyPerFrame)
{
    KZelAnimLayer* layer = AddTake();
    KZelNode* moving = AddTriangle("Moving");
    // The value equals the frame number, so each sampled key can be checked against its own index.
    // The macro is needed because a fatal assertion inside a helper ends only the helper, not the
    // test.
    ASSERT_NO_FATAL_FAILURE(Animate(moving->LclTranslation, layer, "X", {{0, 0.0f}, {59, 59.0f}}));
    KZelNode* still = AddTriangle("Still");
    ASSERT_TRUE(Write().mOk);
    WrittenFile file(Path("out.3ds"));
    kfmesh3ds* record = file.KfMesh("Moving");
    ASSERT_NE(record, nullptr);
    // Frames 0 to 59 are both included, which makes 60 keys.
    EXPECT_EQ(record->position.keycount, 60u);
    // Only X of the translation has a curve, yet rotation and scale get as many keys as the
    // position.
    EXPECT_EQ(record->rotation.keycount, 60u);
    EXPECT_EQ(record->scale.keycount, 60u);
    EXPECT_EQ(record->position.keys[59].frame, 59u);
    EXPECT_FLOAT_EQ(record->position.values[30].x, 30.0f);
    FtkFreeKfMesh(&record);
    record = file.KfMesh("Still");
    ASSERT_NE(record, nullptr);
    // The number of keys is decided for each node, so an animated neighbour in the same file does
    // not add keys to a still one.
    EXPECT_EQ(record->position.keycount, 1u);
    FtkFreeKfMesh(&record);
    (void)still;

    // Without Animation every track is one key.
    SetExportOption("Animation", false);
    ASSERT_TRUE(Write().mOk);
    WrittenFile flat(Path("out.3ds"));
    record = flat.KfMesh("Moving");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->position.keycount, 1u);
    FtkFreeKfMesh(&record);
}

TEST_F(Writer3dsNodesTest, ALastKeyBetweenTwoFramesIsReachedByTheFrameAfterIt)
{
    // Keys at 0 s and 0.05 s: frame 1 (0.033 s) is short of the last pose, frame 2 holds it.
    KZelAnimLayer* layer = AddTake();
    KZelNode* moving = AddTriangle("Moving");
    moving->LclTranslation.GetCurveNode(layer, true);
    // The last argument asks for the curve to be created, since the property has none before this
    // test.
    KZelAnimCurve* curve = moving->LclTranslation.GetCurve<KZelAnimCurve>(layer, "X", true);
    ASSERT_NE(curve, nullptr);
    curve->KeyModifyBegin();
    for (const std::pair<double, float>& key : {std::make_pair(0.0, 0.0f), std::make_pair(0.05, 10.0f)}) {
        KTime time;
        // The time is set in seconds because 0.05 s is frame 1.5 at 30 per second, which a whole
        // frame number cannot express.
        time.SetSecondDouble(key.first);
        curve->KeySet(curve->KeyAdd(time), time, key.second, KZelAnimCurveDef::eKeyLinear,
                      KZelAnimCurveDef::eSlopeAuto, 0, 0, KZelAnimCurveDef::eWeightOff, 0, 0, 0, 0);
    }
    curve->KeyModifyEnd();
    ASSERT_TRUE(Write().mOk);
    WrittenFile file(Path("out.3ds"));
    kfmesh3ds* record = file.KfMesh("Moving");
    ASSERT_NE(record, nullptr);
    // The last key at frame 1.5 is rounded up to frame 2, so there are keys at frames 0, 1 and 2.
    // Rounding down would end the track at frame 1, short of the value 10.
    ASSERT_EQ(record->position.keycount, 3u);
    EXPECT_EQ(record->position.keys[2].frame, 2u);
    EXPECT_FLOAT_EQ(record->position.values[2].x, 10.0f);
    FtkFreeKfMesh(&record);
    kfsettings3ds* settings = nullptr;
    FtkGetKfSettings(file.mDatabase, &settings);
    ASSERT_NE(settings, nullptr);
    // The length is the number of the last frame, 2, and not the number of keys, which is 3.
    EXPECT_EQ(settings->animlength, 2) << "the take's length reaches the last key too";
    FtkFreeKfSettings(&settings);
}

TEST_F(Writer3dsNodesTest, RotationKeysAreTheTurnsFromFrameToFrame)
{
    KZelWriter3DS writer(*mManager, 0);
    Curve zero({{0, 0.0f}});
    // 30 degrees over ten frames are 3 degrees for each frame.
    Curve turning({{0, 0.0f}, {10, 30.0f}});
    // The function fills arrays supplied by the caller, so they need room for the count passed
    // last. Four entries cover both calls.
    keyheader3ds keys[4];
    kfrotkey3ds values[4];
    writer.Create3DSRotDataFromTCB(keys, values, zero.mCurve, zero.mCurve, zero.mCurve, 2);
    EXPECT_EQ(values[1].angle, 0.0f) << "a still rotation";
    // A turn of zero has no axis of its own, so a fixed unit axis is expected instead of (0, 0,
    // 0).
    EXPECT_EQ(values[1].x, -1.0f);
    EXPECT_EQ(values[1].y, 0.0f);
    EXPECT_EQ(values[1].z, 0.0f);

    // Three degrees a frame about the scene's Y: about the file's Z, never a positive angle.
    writer.Create3DSRotDataFromTCB(keys, values, zero.mCurve, turning.mCurve, zero.mCurve, 4);
    // The loop starts at 1 because key 0 has no frame before it to turn from.
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Three degrees are 3 * pi / 180 = 0.05236 radians. The angle is the same at each key
        // because it is the step from the key before. Angles counted from the start would reach
        // about 0.157 at key 3.
        EXPECT_NEAR(values[i].angle, -0.05236f, 1e-4f);
        // Only the size of the Z component is checked, so the test leaves open which way the axis
        // points.
        EXPECT_NEAR(std::fabs(values[i].z), 1.0f, 1e-5f);
        EXPECT_EQ(keys[i].frame, static_cast<uint32_t>(i));
        EXPECT_EQ(keys[i].flags, 7);
    }
}

TEST_F(Writer3dsNodesTest, ScalesOfNothingAreWrittenAsOne)
{
    KZelWriter3DS writer(*mManager, 0);
    Curve zero({{0, 0.0f}});
    Curve two({{0, 2.0f}});
    keyheader3ds keys[1];
    point3ds values[1];
    // The value 1 replaces a scale only when all three factors are 0.
    writer.Create3DSScaleDataFromTCB(keys, values, zero.mCurve, zero.mCurve, zero.mCurve, 1);
    EXPECT_EQ(values[0].x, 1.0f);
    EXPECT_EQ(values[0].y, 1.0f);
    writer.Create3DSScaleDataFromTCB(keys, values, zero.mCurve, two.mCurve, zero.mCurve, 1);
    // One factor that is not 0 is enough to keep the zeros of the other two. The scene's Y factor
    // of 2 comes out as the file's Z.
    EXPECT_EQ(values[0].x, 0.0f);
    EXPECT_EQ(values[0].y, 0.0f);
    EXPECT_EQ(values[0].z, 2.0f);
}

TEST_F(Writer3dsNodesTest, LightsGiveRecordsAndTracks)
{
    // The type is left as created, and the light is expected as an omni record.
    KZelLight* omni = KZelLight::Create(mScene, "");
    omni->Color.Set(zelVectorTemplate3<double>(0.5, 0.25, 1.0));
    omni->Intensity.Set(100.0);
    AddNode("Bulb", omni)->LclTranslation.Set(zelVectorTemplate3<double>(1, 2, 3));
    KZelLight* spot = KZelLight::Create(mScene, "");
    spot->LightType.Set(KZelLight::eSpotLight);
    spot->ConeAngle.Set(30.0);
    AddNode("Beam", spot)->LclTranslation.Set(zelVectorTemplate3<double>(1, 2, 3));
    KZelLight* directional = KZelLight::Create(mScene, "");
    directional->LightType.Set(KZelLight::eInfiniteLight);
    // The mesh hangs under the directional light, to show that skipping a light does not skip what
    // is below it.
    AddTriangle("Under", AddNode("Sun", directional));
    ASSERT_TRUE(Write().mOk);

    WrittenFile file(Path("out.3ds"));
    light3ds* light = nullptr;
    FtkGetOmni(file.mDatabase, "Bulb", &light);
    ASSERT_NE(light, nullptr);
    // The scene gives the intensity in percent, so 100 is written as a multiplier of 1.
    EXPECT_FLOAT_EQ(light->multiplier, 1.0f);
    EXPECT_FLOAT_EQ(light->color.green, 0.25f);
    EXPECT_FLOAT_EQ(light->position.y, -3.0f);
    FtkFreeLight(&light);
    FtkGetSpot(file.mDatabase, "Beam", &light);
    ASSERT_NE(light, nullptr);
    ASSERT_NE(light->spot, nullptr);
    EXPECT_FLOAT_EQ(light->spot->hotspot, 30.0f);
    // The light record has a falloff of 45 for a cone of 30, while the track read below has 30.
    // The two come from different places in the file and must be expected separately.
    EXPECT_FLOAT_EQ(light->spot->falloff, 45.0f);
    FtkFreeLight(&light);
    light3ds* sun = nullptr;
    FtkGetOmni(file.mDatabase, "Sun", &sun);
    EXPECT_EQ(sun, nullptr) << "a directional light writes nothing";
    mesh3ds* under = file.Mesh("Under");
    EXPECT_NE(under, nullptr) << "its children are written";
    FtkFreeMesh(&under);

    kfomni3ds* bulb = nullptr;
    // The keyframer node is a record apart from the light itself and is fetched by the same name.
    FtkGetKfOmni(file.mDatabase, "Bulb", &bulb);
    ASSERT_NE(bulb, nullptr);
    ASSERT_EQ(bulb->color.keycount, 1u);
    EXPECT_FLOAT_EQ(bulb->color.values[0].blue, 1.0f);
    FtkFreeKfOmni(&bulb);
    kfspot3ds* beam = nullptr;
    FtkGetKfSpot(file.mDatabase, "Beam", &beam);
    ASSERT_NE(beam, nullptr);
    EXPECT_FLOAT_EQ(beam->hotspot.values[0], 30.0f);
    EXPECT_FLOAT_EQ(beam->falloff.values[0], 30.0f) << "the falloff track repeats the hotspot";
    ASSERT_EQ(beam->roll.keycount, 1u);
    EXPECT_EQ(beam->roll.values[0], 0.0f);
    // Without a target node the target lies ten units below the light: (x, -z, y - 10).
    ASSERT_EQ(beam->target.keycount, 1u);
    EXPECT_FLOAT_EQ(beam->target.values[0].x, 1.0f);
    EXPECT_FLOAT_EQ(beam->target.values[0].y, -3.0f);
    // The light is at y = 2, which is the file's Z, and ten units below that is -8.
    EXPECT_FLOAT_EQ(beam->target.values[0].z, -8.0f);
    FtkFreeKfSpot(&beam);
}

TEST_F(Writer3dsNodesTest, CamerasGiveTheHorizontalFieldOfViewAndATargetAhead)
{
    KZelCamera* camera = KZelCamera::Create(mScene, "");
    // In this mode the 40 degrees are the vertical angle, so the horizontal one the file needs has
    // to be computed from the aperture's proportions.
    camera->SetApertureMode(KZelCamera::eVERTICAL);
    camera->SetApertureWidth(0.8);
    camera->SetApertureHeight(0.6);
    camera->SetSqueezeRatio(1.0);
    camera->FieldOfView.Set(40.0);
    camera->Roll.Set(5.0);
    camera->BackgroundColor.Set(zelVectorTemplate3<double>(0.2, 0.4, 0.6));
    AddNode("Cam", camera);
    ASSERT_TRUE(Write().mOk);

    WrittenFile file(Path("out.3ds"));
    kfcamera3ds* node = nullptr;
    FtkGetKfCamera(file.mDatabase, "Cam", &node);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->fov.keycount, 1u);
    // Half the angle is 20 degrees, with a tangent of 0.364. Times 0.8 / 0.6 that is 0.485, whose
    // arc tangent is about 25.9 degrees, so the full angle is about 51.8. The next line checks the
    // same value against the formula with a tighter tolerance.
    EXPECT_NEAR(node->fov.values[0], 51.8, 0.05);
    EXPECT_NEAR(node->fov.values[0], 2.0 * std::atan(std::tan(20.0 * M_PI / 180.0) * 4.0 / 3.0) * 180.0 / M_PI, 1e-3);
    EXPECT_NEAR(node->roll.values[0], 5.0, 1e-3) << "0 and the camera's roll";
    ASSERT_EQ(node->target.keycount, 1u);
    // The camera stands at the origin without a target node, so the target is placed ten units
    // ahead of it along X.
    EXPECT_FLOAT_EQ(node->target.values[0].x, 10.0f);
    FtkFreeKfCamera(&node);
    backdrop3ds* backdrop = nullptr;
    FtkGetBackdrop(file.mDatabase, &backdrop);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_FLOAT_EQ(backdrop->solid.green, 0.4f);
    // The background colour is stored in the record, but the backdrop is not switched on.
    EXPECT_EQ(backdrop->use, kBackdropNone);
    FtkFreeBackdrop(&backdrop);
}

TEST_F(Writer3dsNodesTest, NodesWithoutObjectsAreDummiesExceptTheReferenceNodeAndTargets)
{
    KZelNode* group = AddNode("Group");
    AddTriangle("Tri", group);
    KZelNode* reference = AddNode("Zel_Root");
    // The factor is 2.54 * 2 so that division by 2.54, the centimetres in an inch, gives a master
    // scale of exactly 2.
    reference->LclScaling.Set(zelVectorTemplate3<double>(2.54 * 2.0, 1, 1));
    AddTriangle("Under", reference);
    // Aim has no object of its own and would be a dummy like Group, were it not the camera's
    // target.
    KZelNode* aim = AddNode("Aim");
    AddNode("Cam", KZelCamera::Create(mScene, ""))->SetTarget(aim);
    SetExportOption("Rescaling", true);
    ASSERT_TRUE(Write().mOk);
    WrittenFile file(Path("out.3ds"));
    // The list has neither Zel_Root nor Aim, while the mesh below Zel_Root is still there. The
    // order is that of the scene, with a parent before its children.
    EXPECT_EQ(ObjectNodeNames(file), (std::vector<std::string>{"$$$DUMMY.Group", "Tri", "Under"}));
    scenesettings3ds* settings = nullptr;
    FtkGetSceneSettings(file.mDatabase, &settings);
    ASSERT_NE(settings, nullptr);
    EXPECT_NEAR(settings->masterscale, 2.0f, 1e-6f) << "the reference node's scaling in inches";
    EXPECT_EQ(settings->shadowmapsize, 500);
    EXPECT_FLOAT_EQ(settings->raybias, 3.0f);
    FtkFreeSceneSettings(&settings);

    // The root is a dummy with ReferenceNode; without Rescaling the master scale is 1.
    SetExportOption("ReferenceNode", true);
    SetExportOption("Rescaling", false);
    ASSERT_TRUE(Write().mOk);
    WrittenFile again(Path("out.3ds"));
    const std::vector<std::string> names = ObjectNodeNames(again);
    ASSERT_FALSE(names.empty());
    // The root comes first because it is written before the nodes below it.
    EXPECT_EQ(names[0], std::string("$$$DUMMY.") + mScene->GetRootNode()->GetName());
    FtkGetSceneSettings(again.mDatabase, &settings);
    EXPECT_FLOAT_EQ(settings->masterscale, 1.0f);
    FtkFreeSceneSettings(&settings);
}

TEST_F(Writer3dsNodesTest, ParentsAreNamedByTheirRecordsOrTheirDummies)
{
    KZelNode* reference = AddNode("Zel_Root");
    KZelNode* underReference = AddTriangle("Mesh", reference);
    KZelNode* lamp = AddNode("Lamp", KZelLight::Create(mScene, ""), reference);
    KZelNode* top = AddTriangle("Top");
    KZelNode* child = AddTriangle("Child", top);

    std::unique_ptr<KZelWriter3DS> writer = WriterAfterWrite();
    kfmesh3ds* record = writer->ConvMeshNodeCXto3DS(underReference);
    ASSERT_NE(record, nullptr);
    // The reference node writes no dummy, so a mesh directly below it is given no parent at all.
    EXPECT_STREQ(record->parent, "");
    FtkFreeKfMesh(&record);
    kfomni3ds* light = writer->ConvOmnilightNodeCXto3DS(lamp);
    ASSERT_NE(light, nullptr);
    // A light below the same node names the node's dummy instead, so meshes and lights do not
    // follow one rule here.
    EXPECT_STREQ(light->parent, "$$$DUMMY.Zel_Root");
    FtkFreeKfOmni(&light);
    record = writer->ConvMeshNodeCXto3DS(top);
    EXPECT_EQ(std::string(record->parent), std::string("$$$DUMMY.") + mScene->GetRootNode()->GetName());
    FtkFreeKfMesh(&record);
    record = writer->ConvMeshNodeCXto3DS(child);
    // A parent that is a mesh has a record of its own and is named without the dummy prefix.
    EXPECT_STREQ(record->parent, "Top");
    FtkFreeKfMesh(&record);

    SetExportOption("ReferenceNode", true);
    // Options are read during a write, so the changed setting needs a writer that writes again.
    // The assignment destroys the former one.
    writer = WriterAfterWrite();
    record = writer->ConvMeshNodeCXto3DS(underReference);
    // With the root's dummy in the file, the mesh skips the reference node and names the root
    // instead of nothing.
    EXPECT_STREQ(record->parent, "$$$DUMMY.RootNod");
    FtkFreeKfMesh(&record);
}

TEST_F(Writer3dsNodesTest, WithoutMeshesTheChildrenOfAMeshAreStillWritten)
{
    KZelNode* parent = AddTriangle("Parent");
    AddNode("Bulb", KZelLight::Create(mScene, ""), parent);
    // Only the mesh itself should vanish. The light below it shows that the walk through the nodes
    // still goes on.
    SetExportOption("Mesh", false);
    ASSERT_TRUE(Write().mOk);
    WrittenFile file(Path("out.3ds"));
    EXPECT_EQ(FtkCountMeshes(file.mDatabase), 0u);
    EXPECT_TRUE(ObjectNodeNames(file).empty());
    EXPECT_EQ(FtkCountOmnis(file.mDatabase), 1u);
}

TEST_F(Writer3dsNodesTest, AWriterWithoutSettingsUsesItsOwnDefaults)
{
    AddTriangle("Tri");
    // No settings are passed in, so the writer has to fall back on its own values for every
    // option.
    KZelWriter3DS writer(*mManager, 0);
    std::string path = Path("out.3ds");
    ASSERT_TRUE(writer.FileCreate(&path[0]));
    ASSERT_TRUE(writer.Write(mScene));
    WrittenFile file(Path("out.3ds"));
    // ReferenceNode is off: the root writes no dummy. Rescaling is on: inches.
    EXPECT_EQ(ObjectNodeNames(file), (std::vector<std::string>{"Tri"}));
    scenesettings3ds* settings = nullptr;
    FtkGetSceneSettings(file.mDatabase, &settings);
    ASSERT_NE(settings, nullptr);
    // The scale without a reference node is 1, which in inches is 1 / 2.54, about 0.394. A value
    // of 1 would mean that Rescaling was off.
    EXPECT_FLOAT_EQ(settings->masterscale, static_cast<float>(1.0 / 2.54));
    FtkFreeSceneSettings(&settings);
}
