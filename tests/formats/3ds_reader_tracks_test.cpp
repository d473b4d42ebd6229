// The 3DS reader's lights, cameras and keyframer tracks: static values, TCB keys and the
// conversions of each track.

#include "3ds_reader_support.h"

#include "animation/kzelanimcurvenode.h"
#include "scene/kzelcamera.h"
#include "scene/kzellight.h"
#include "scene/kzeltakeinfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

using Reader3dsTracksTest = Reader3dsTest;
// Builds small 3DS files in memory from chunk helpers, reads them into a scene and checks what the
// keyframer tracks, cameras and lights have become there. Options have to be set before Read,
// because they steer the conversion. Two rules run through the expected numbers: a file point (x,
// y, z) becomes (x, z, -y), and lengths are multiplied by 2.54 unless Rescaling is off. A
// property's static value comes from the first key of its track, its curves from the keys in
// order; KeyList holds one channel's (frame, value) pairs so that a whole curve can be compared at
// once.
typedef std::vector<std::pair<double, double>> KeyList;

// Pi / 6: rotation keys hold their angle in radians, while the scene's rotations are checked in
// degrees.
constexpr float kThirtyDegrees = 0.5235987755982988f;

} // namespace

TEST_F(Reader3dsTracksTest, KeysThatDoNotMoveOnArePassedOver)
{
    SetOption("Rescaling", false);
    // The third key is at frame 10 again and so does not lie after the key before it. It is
    // dropped and (4, 5, 6) stays: X runs 1, 4, 10 without the 7.
    const std::string tracks =
        PointKeys(POS_TRACK_TAG, {{0, {1, 2, 3}}, {10, {4, 5, 6}}, {10, {7, 8, 9}}, {20, {10, 11, 12}}});
    ASSERT_TRUE(Read(File3ds("", KfNode(OBJECT_NODE_TAG, 0, "$$$DUMMY", -1, Chunk(INSTANCE_NAME, Str("D")) + tracks))).mOk);
    // The instance name is joined to the node name with a dot.
    KZelNode* node = Node("$$$DUMMY.D");
    ASSERT_NE(node, nullptr);
    // (x, y, z) of the file is (x, z, -y) here; the static value is the first key's.
    EXPECT_EQ(node->LclTranslation.Get(), zelVectorTemplate3<double>(1.0, 3.0, -2.0));
    EXPECT_EQ(Keys(node->LclTranslation, "X"), (KeyList{{0, 1}, {10, 4}, {20, 10}}));
    EXPECT_EQ(Keys(node->LclTranslation, "Z"), (KeyList{{0, -2}, {10, -5}, {20, -11}}));
    const KZelTakeInfo* take = mScene->GetTakeInfo("Take 001");
    ASSERT_NE(take, nullptr);
    // Frames run at 30 a second, so the last key, at frame 20, ends the take at 20 / 30 of a
    // second.
    EXPECT_NEAR(take->mLocalTimeSpan.GetStop().GetSecondDouble(), 20.0 / 30.0, 1e-9);
}

TEST_F(Reader3dsTracksTest, RotationKeysTurnOnFromTheKeyBefore)
{
    // A key holds the angle first and then the axis, and its turn is added to the rotation reached
    // at the key before. Two equal keys of 30 degrees about X therefore give -30 and then -60, not
    // -30 twice.
    const std::string tracks = RotationKeys({{0, {kThirtyDegrees, 1, 0, 0}}, {10, {kThirtyDegrees, 1, 0, 0}}});
    const std::string aboutY = RotationKeys({{0, {kThirtyDegrees, 0, 1, 0}}});
    const std::string nodes = KfNode(OBJECT_NODE_TAG, 0, "X", -1, tracks) + KfNode(OBJECT_NODE_TAG, 1, "Y", -1, aboutY);
    ASSERT_TRUE(Read(File3ds("", nodes)).mOk);
    KZelNode* x = Node("X");
    ASSERT_NE(x, nullptr);
    const zelVectorTemplate3<double> still = x->LclRotation.Get();
    // The sense of a turn is reversed in the scene: +30 about the file's X axis is -30 about the
    // scene's X.
    EXPECT_NEAR(still[0], -30.0, 1e-4);
    EXPECT_NEAR(still[1], 0.0, 1e-4);
    const KeyList keys = Keys(x->LclRotation, "X");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NEAR(keys[0].second, -30.0, 1e-4);
    EXPECT_NEAR(keys[1].second, -60.0, 1e-4);
    // About the file's Y axis, which is the scene's -Z.
    const zelVectorTemplate3<double> y = Node("Y")->LclRotation.Get();
    EXPECT_NEAR(y[0], 0.0, 1e-4);
    // The two sign changes cancel out: the turn is reversed, and the axis (0, 1, 0) becomes (0, 0,
    // -1), which leaves +30 about Z.
    EXPECT_NEAR(y[2], 30.0, 1e-4);
}

TEST_F(Reader3dsTracksTest, ARotationWithoutAxisOrAngleTurnsNothing)
{
    // The first key has an angle but a zero axis, the second an axis but an angle that is not a
    // number. Both have to count as no turn, because keys add up and one bad value would otherwise
    // spread to the keys after it.
    const std::string tracks = RotationKeys({{0, {1, 0, 0, 0}}, {5, {NAN, 1, 0, 0}}});
    ASSERT_TRUE(Read(File3ds("", KfNode(OBJECT_NODE_TAG, 0, "N", -1, tracks))).mOk);
    KZelNode* node = Node("N");
    for (const char* channel : {"X", "Y", "Z"})
        for (const auto& key : Keys(node->LclRotation, channel))
            EXPECT_EQ(key.second, 0.0) << channel;
}

TEST_F(Reader3dsTracksTest, WithoutAnimationEveryPropertyHasItsStaticValueAndNoCurve)
{
    SetOption("Animation", false);
    SetOption("Rescaling", false);
    const std::string tracks = PointKeys(POS_TRACK_TAG, {{0, {1, 2, 3}}, {10, {4, 5, 6}}}) +
                               PointKeys(SCL_TRACK_TAG, {{0, {2, 3, 4}}});
    ASSERT_TRUE(Read(File3ds("", KfNode(OBJECT_NODE_TAG, 0, "N", -1, tracks))).mOk);
    KZelNode* node = Node("N");
    EXPECT_EQ(node->LclTranslation.Get(), zelVectorTemplate3<double>(1.0, 3.0, -2.0));
    // Scale factors follow the swap of the axes but take no sign: (2, 3, 4) becomes (2, 4, 3).
    EXPECT_EQ(node->LclScaling.Get(), zelVectorTemplate3<double>(2.0, 4.0, 3.0));
    EXPECT_EQ(node->LclTranslation.GetSrcObjectCount(KZelAnimCurveNode::ClassId), 0);
    // Counting in the scene as well finds curves that were created but left unconnected to a
    // property.
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelAnimCurve::ClassId), 0);
}

TEST_F(Reader3dsTracksTest, KeysKeepTheirSplineValuesAndTheFilterDropsTheOnesNotNeeded)
{
    // Spline flags 7: tension, continuity and bias follow the frame.
    const std::string body = U32(0) + U16(7) + F32(0.5f) + F32(-0.25f) + F32(0.125f) + Point(0, 0, 0) + Key(10) +
                             Point(1, 0, 0) + Key(20) + Point(2, 0, 0) + Key(30) + Point(3, 0, 0);
    const std::string node = KfNode(OBJECT_NODE_TAG, 0, "N", -1, Track(POS_TRACK_TAG, 4, body));
    ASSERT_TRUE(Read(File3ds("", node)).mOk);
    KZelAnimCurve* curve = Node("N")->LclTranslation.GetCurve<KZelAnimCurve>(BaseLayer(), "X", false);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->KeyGetCount(), 4);
    const KZelAnimCurveKey key = curve->KeyGet(0);
    EXPECT_EQ(key.GetTangentMode(), KZelAnimCurveDef::eSlopeTCB);
    EXPECT_FLOAT_EQ(key.GetDataFloat(KZelAnimCurveDef::eDataTension), 0.5f);
    EXPECT_FLOAT_EQ(key.GetDataFloat(KZelAnimCurveDef::eDataContinuity), -0.25f);

    SetOption("Filter", true);
    // The second read goes into a scene of its own, so that the curve found is the filtered one.
    // Its animation layer is fetched from that scene by hand, since BaseLayer() takes no scene.
    KZelScene* filtered = KZelScene::Create(mManager, "filtered");
    ASSERT_TRUE(Read(File3ds("", node), filtered).mOk);
    KZelNode* again = filtered->FindNodeByName("N");
    KZelObject* stack = filtered->GetSrcObject(KZelAnimStack::ClassId, 0);
    auto* layer = static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0));
    // The file's Z is 0 in the four keys and becomes the scene's Y, so this channel is flat and
    // can lose keys without changing its shape.
    KZelAnimCurve* reduced = again->LclTranslation.GetCurve<KZelAnimCurve>(layer, "Y", false);
    ASSERT_NE(reduced, nullptr);
    EXPECT_LT(reduced->KeyGetCount(), 4) << "a flat channel needs fewer keys";
}

TEST_F(Reader3dsTracksTest, CamerasTakeTheirRangesLensAndTracks)
{
    const std::string objects = Camera("Cam", 48, 10, 1000) + Camera("Broken", 0, 1, 2);
    const std::string nodes =
        KfNode(CAMERA_NODE_TAG, 0, "Cam", -1, FloatKeys(FOV_TRACK_TAG, {{0, 60}}) + FloatKeys(ROLL_TRACK_TAG, {{0, 15}})) +
        KfNode(TARGET_NODE_TAG, 1, "Cam", -1, PointKeys(POS_TRACK_TAG, {{0, {0, 10, 0}}})) +
        KfNode(CAMERA_NODE_TAG, 2, "Broken", -1);
    const ReadOutcome outcome = Read(File3ds(objects, nodes));
    ASSERT_TRUE(outcome.mOk) << outcome.mErrorText;
    KZelCamera* camera = Node("Cam")->GetCamera();
    ASSERT_NE(camera, nullptr);
    // 10 file units times 2.54.
    EXPECT_NEAR(camera->GetNearPlane(), 25.4, 1e-4);
    EXPECT_NEAR(camera->GetFarPlane(), 25400.0, 1e-2);
    // The lens stays 48 although the track sets the angle to 60. By the file's rule, angle = 2400
    // / lens, the lens alone would give 50.
    EXPECT_NEAR(camera->FocalLength.Get(), 48.0, 1e-4) << "the lens, in millimetres";
    EXPECT_EQ(camera->GetApertureMode(), KZelCamera::eHORIZONTAL);
    EXPECT_DOUBLE_EQ(camera->FieldOfView.Get(), 60.0);
    EXPECT_DOUBLE_EQ(camera->Roll.Get(), 15.0);
    // The target's file Y of 10 becomes -Z: -10 * 2.54 = -25.4.
    EXPECT_NEAR(Node("Cam.Target")->LclTranslation.Get()[2], -25.4, 1e-4);

    // A lens of 0 keeps the default lens, and the rest of the file is read.
    KZelNode* broken = Node("Broken");
    ASSERT_NE(broken, nullptr);
    ASSERT_NE(broken->GetCamera(), nullptr);
    EXPECT_TRUE(std::isfinite(broken->GetCamera()->FocalLength.Get()));
    // The default lens belongs to an angle of 45 degrees: 2400 / 45 = 53.33. Dividing by the lens
    // of 0 would give no finite angle.
    EXPECT_NEAR(broken->GetCamera()->FocalLength.Get(), 2400.0 / 45.0, 1e-4);
}

TEST_F(Reader3dsTracksTest, SpotLightsTakeTheirTracksAndProjector)
{
    SetOption("Rescaling", false);
    // Both lights are made as objects first; the nodes below refer to them by name.
    const std::string objects = Spot("Beam", {0, 0, 0}, "slide.bmp") + Spot("Plain", {0, 0, 0});
    const std::string nodes =
        KfNode(SPOTLIGHT_NODE_TAG, 0, "Beam", -1,
             PointKeys(POS_TRACK_TAG, {{0, {1, 2, 3}}}) + FloatKeys(HOT_TRACK_TAG, {{0, 20}, {5, 25}}) +
                 Track(COL_TRACK_TAG, 1, Key(0) + Point(0.5f, 0.25f, 1))) +
        KfNode(L_TARGET_NODE_TAG, 1, "Beam", -1, PointKeys(POS_TRACK_TAG, {{0, {0, 0, -1}}})) +
        KfNode(SPOTLIGHT_NODE_TAG, 2, "Plain", 0);
    const ReadOutcome outcome = Read(File3ds(objects, nodes));
    ASSERT_TRUE(outcome.mOk) << outcome.mErrorText;
    KZelLight* beam = Node("Beam")->GetLight();
    ASSERT_NE(beam, nullptr);
    EXPECT_STREQ(beam->FileName.Get().Buffer(), "slide.bmp");
    // The cone angle is the first hotspot key's, at frame 0, not the 25 of frame 5.
    EXPECT_DOUBLE_EQ(beam->ConeAngle.Get(), 20.0);
    EXPECT_EQ(beam->Color.Get(), zelVectorTemplate3<double>(0.5, 0.25, 1.0));
    // The colour track goes into Color as it is and leaves the intensity at 100.
    EXPECT_DOUBLE_EQ(beam->Intensity.Get(), 100.0);
    EXPECT_EQ(Node("Beam.Target")->LclTranslation.Get(), zelVectorTemplate3<double>(0.0, -1.0, 0.0));
    // A spot light node without target node still gets one, beside its light under the parent
    // that took the light.
    KZelNode* plain = Node("Plain");
    ASSERT_NE(plain->GetLight(), nullptr);
    EXPECT_STREQ(plain->GetLight()->FileName.Get().Buffer(), "");
    EXPECT_EQ(plain->GetParent(), Node("Beam"));
    EXPECT_EQ(Node("Plain.Target")->GetParent(), Node("Beam"));
}
