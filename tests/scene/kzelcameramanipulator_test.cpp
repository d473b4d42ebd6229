/*
 * These tests drive a camera manipulator through aligning, orbiting, dollying, panning, framing
 * and copying, and read the results back from the camera, its node and the scene. A shared fixture
 * puts the camera 100 units along Z from an interest at the origin, so expected positions can be
 * worked out by hand. A drag runs as Initialize, ManipBegin with a start pixel, ManipNotify with
 * later pixels, then ManipEnd. Pixel offsets count from the begin position, so a test that moves
 * the camera by hand begins again before the next drag. Where a turn or step could go either way,
 * the checks accept both signs.
 */
#include "../support/managerfixture.h"

#include "geometry/kzelmesh.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameramanipulator.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <climits>
#include <cmath>

using namespace zeltest;

namespace {

using Vector3 = zelVectorTemplate3<double>;

double Distance(const Vector3& a, const Vector3& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Compares axis by axis with non-fatal checks, so one call reports each axis that is off. A
// tolerance of 0.0 demands exact equality.
void ExpectNear(const Vector3& actual, const Vector3& expected, double tolerance, const char* what = "")
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " axis " << i;
}

/// A camera on a node in a scene, 100 in front of its interest at the origin.
class CameraManipulatorTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because mManager is used right after it.
        ManagerTest::SetUp();
        mScene = KZelScene::Create(mManager, "scene");
        mCamera = KZelCamera::Create(mScene, "camera");
        mNode = KZelNode::Create(mScene, "cameraNode");
        mNode->SetNodeAttribute(mCamera);
        mScene->GetRootNode()->AddChild(mNode);
        mNode->LclTranslation.Set(Vector3(0.0, 0.0, 100.0));
        mManipulator = KZelCameraManipulator::Create(mManager, "manipulator");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // mManipulator without checking it.
        ASSERT_NE(mManipulator, nullptr);
    }

    Vector3 Position() const { return mNode->LclTranslation.Get(); }
    Vector3 Interest() const { return mCamera->InterestPosition.Get(); }
    /// Where the node's X axis, the camera's view, points.
    Vector3 ViewDirection() const
    {
        const Vector3 r = mNode->LclRotation.Get();
        // With no translation and unit scale the matrix is a pure rotation, and its first row is
        // where the X axis ends up: a rotation of 90 about Z gives (0, 1, 0). Only the node's
        // local rotation is read, so a rotated parent would not show here.
        const KZelXMatrix m(KZelVector4(0.0, 0.0, 0.0, 1.0), KZelVector4(r[0], r[1], r[2], 1.0),
                            KZelVector4(1.0, 1.0, 1.0, 1.0));
        return Vector3(m.Get(0, 0), m.Get(0, 1), m.Get(0, 2));
    }
    void UseZUp()
    {
        mScene->GetGlobalSettings().SetAxisSystem(
            KZelAxisSystem(KZelAxisSystem::eUpZ, KZelAxisSystem::eFrontFirst, KZelAxisSystem::eRightHandedSystem));
    }

    KZelScene* mScene = nullptr;
    KZelCamera* mCamera = nullptr;
    KZelNode* mNode = nullptr;
    KZelCameraManipulator* mManipulator = nullptr;
};

TEST_F(CameraManipulatorTest, NothingMovesWithoutACameraOnANodeInAScene)
{
    using M = KZelCameraManipulator;
    EXPECT_FALSE(mManipulator->ManipBegin(M::eDolly, 0, 0)) << "before Initialize";
    EXPECT_FALSE(mManipulator->ManipNotify(10, 10));
    EXPECT_EQ(mManipulator->GetCurrentAction(), M::eNone);

    // A camera in no scene, and one in a scene but on no node.
    KZelCamera* loose = KZelCamera::Create(mManager, "loose");
    KZelNode* looseNode = KZelNode::Create(mManager, "looseNode");
    looseNode->SetNodeAttribute(loose);
    KZelCamera* nodeless = KZelCamera::Create(mScene, "nodeless");
    for (KZelCamera* camera : {loose, nodeless}) {
        mManipulator->Initialize(camera, M::eAimAtInterest);
        EXPECT_FALSE(mManipulator->ManipBegin(M::ePan, 0, 0)) << camera->GetName();
        EXPECT_FALSE(mManipulator->ManipNotify(5, 5)) << camera->GetName();
        mManipulator->FrameAll();
    }
    EXPECT_EQ(looseNode->LclRotation.Get(), Vector3(0.0, 0.0, 0.0));

    // A camera destroyed under the manipulator is forgotten.
    KZelCamera* doomed = KZelCamera::Create(mScene, "doomed");
    KZelNode* doomedNode = KZelNode::Create(mScene, "doomedNode");
    doomedNode->SetNodeAttribute(doomed);
    mManipulator->Initialize(doomed);
    // The drag has to be running before the camera is destroyed; otherwise the refusal below could
    // come from a missing begin instead of the lost camera.
    EXPECT_TRUE(mManipulator->ManipBegin(M::eDolly, 0, 0));
    doomed->Destroy();
    EXPECT_FALSE(mManipulator->ManipNotify(5, 5));
}

TEST_F(CameraManipulatorTest, Alignments)
{
    mManipulator->Initialize(mCamera, KZelCameraManipulator::eAimAtInterest);
    ExpectNear(ViewDirection(), Vector3(0.0, 0.0, -1.0), 1e-12, "aimed");
    EXPECT_EQ(Interest(), Vector3(0.0, 0.0, 0.0));

    // Interest in front: along the node's X axis at the same distance.
    mNode->LclRotation.Set(Vector3(0.0, 0.0, 90.0));
    mManipulator->Initialize(mCamera, KZelCameraManipulator::eInterestInFront);
    // A turn of 90 about Z points the X axis along +Y, so 100 units from (0, 0, 100) gives (0,
    // 100, 100).
    ExpectNear(Interest(), Vector3(0.0, 100.0, 100.0), 1e-9, "interest");
    EXPECT_EQ(Position(), Vector3(0.0, 0.0, 100.0));

    // No alignment: nothing but the binding.
    mCamera->InterestPosition.Set(Vector3(1.0, 2.0, 3.0));
    // The interest at (1, 2, 3) is off the line of view, so either alignment would have to change
    // the interest or the rotation. Exact equality on both shows that neither ran.
    mManipulator->Initialize(mCamera);
    EXPECT_EQ(Interest(), Vector3(1.0, 2.0, 3.0));
    EXPECT_EQ(mNode->LclRotation.Get(), Vector3(0.0, 0.0, 90.0));

    // A camera on its interest looks down X.
    mNode->LclTranslation.Set(Vector3(1.0, 2.0, 3.0));
    // The direction to the interest has zero length here. The node still holds the 90 degree turn
    // from above, so a view along X can only come from this call.
    mManipulator->Initialize(mCamera, KZelCameraManipulator::eAimAtInterest);
    ExpectNear(ViewDirection(), Vector3(1.0, 0.0, 0.0), 1e-12, "on the interest");
}

TEST_F(CameraManipulatorTest, OrbitOfAnOrthogonalCameraIsRefused)
{
    using M = KZelCameraManipulator;
    mManipulator->Initialize(mCamera);
    mCamera->ProjectionType.Set(KZelCamera::eORTHOGONAL);
    EXPECT_FALSE(mManipulator->ManipBegin(M::eOrbit, 0, 0));
    EXPECT_EQ(mManipulator->GetCurrentAction(), M::eNone);
    EXPECT_TRUE(mManipulator->ManipBegin(M::ePan, 0, 0)) << "panning is fine";

    mCamera->ProjectionType.Set(KZelCamera::ePERSPECTIVE);
    EXPECT_TRUE(mManipulator->ManipBegin(M::eOrbit, 0, 0));
    EXPECT_EQ(mManipulator->GetCurrentAction(), M::eOrbit);
    // Switching the projection in the middle of a drag shows that ManipNotify checks it too, not
    // just ManipBegin.
    mCamera->ProjectionType.Set(KZelCamera::eORTHOGONAL);
    EXPECT_FALSE(mManipulator->ManipNotify(50, 0));
    EXPECT_EQ(Position(), Vector3(0.0, 0.0, 100.0));
    mManipulator->ManipEnd();
    EXPECT_EQ(mManipulator->GetCurrentAction(), M::eNone);
    // The begin reports success for a value outside the known actions, yet the current action
    // stays eNone, so the return value alone does not tell that a drag is running.
    EXPECT_TRUE(mManipulator->ManipBegin(static_cast<M::eAction>(7), 0, 0)) << "an unknown drag does nothing";
    EXPECT_EQ(mManipulator->GetCurrentAction(), M::eNone);
}

TEST_F(CameraManipulatorTest, OrbitTurnsAboutTheScenesUpAxis)
{
    // The Y-up row must stay first: it relies on the scene's initial axes, and UseZUp is not
    // undone afterwards.
    const struct
    {
        bool mZUp;
        Vector3 mStart;
        Vector3 mQuarterTurn;
        int mUpAxis;
    } cases[] = {
        {false, Vector3(0.0, 0.0, 100.0), Vector3(100.0, 0.0, 0.0), 1},
        {true, Vector3(100.0, 0.0, 0.0), Vector3(0.0, 100.0, 0.0), 2},
    };
    for (const auto& c : cases) {
        if (c.mZUp)
            UseZUp();
        mNode->LclTranslation.Set(c.mStart);
        mManipulator->Initialize(mCamera);
        ASSERT_TRUE(mManipulator->ManipBegin(KZelCameraManipulator::eOrbit, 10, 10));
        // Half a degree a pixel: 180 pixels across is a quarter turn about up.
        ASSERT_TRUE(mManipulator->ManipNotify(190, 10));
        const Vector3 turned = Position();
        EXPECT_NEAR(turned[c.mUpAxis], 0.0, 1e-9) << c.mZUp;
        EXPECT_NEAR(Distance(turned, Vector3(0.0, 0.0, 0.0)), 100.0, 1e-9) << c.mZUp;
        // With the up coordinate at 0 and the radius at 100, the other two can only add up to 100
        // in size if one of them is 0, so the camera sits on an axis.
        EXPECT_NEAR(std::fabs(turned[0] + turned[1] + turned[2]), 100.0, 1e-9) << c.mZUp;
        // The product is zero when the camera is at the listed quarter turn or exactly opposite,
        // which leaves the direction of rotation open.
        EXPECT_NEAR(Distance(turned, c.mQuarterTurn) * Distance(turned, Vector3(-c.mQuarterTurn[0], -c.mQuarterTurn[1],
                                                                                 -c.mQuarterTurn[2])),
                    0.0, 1e-6)
            << c.mZUp;
        ExpectNear(ViewDirection(), Vector3(-turned[0] / 100.0, -turned[1] / 100.0, -turned[2] / 100.0), 1e-9,
                   "aimed at the interest");
        // Measured from the begin state: the same position again gives the same place.
        ASSERT_TRUE(mManipulator->ManipNotify(190, 10));
        ExpectNear(Position(), turned, 1e-12);
        // Back at the begin position nothing moves.
        ASSERT_TRUE(mManipulator->ManipNotify(10, 10));
        // The expected place is the turned one, not the start: a zero offset leaves the camera
        // where the last notify put it instead of restoring the begin state.
        ExpectNear(Position(), turned, 1e-12);
        mManipulator->ManipEnd();
    }
}

TEST_F(CameraManipulatorTest, OrbitOverTheTopTurnsTheRoll)
{
    // Looking steeply down from 80 degrees above the interest; 30 degrees of vertical orbit
    // cross the pole one way and not the other.
    const double elevation = 80.0 * 0.017453292519943295;
    const Vector3 start(0.0, 100.0 * std::sin(elevation), 100.0 * std::cos(elevation));
    int crossings = 0;
    for (int dy : {60, -60}) {
        mNode->LclTranslation.Set(start);
        // The pass that crosses the pole leaves a roll of 180, which would spoil the next one.
        mCamera->Roll.Set(0.0);
        mManipulator->Initialize(mCamera, KZelCameraManipulator::eAimAtInterest);
        ASSERT_TRUE(mManipulator->ManipBegin(KZelCameraManipulator::eOrbit, 0, 0));
        // Six pixels are 3 degrees, giving an elevation of 83 or 77, both short of the pole at 90.
        ASSERT_TRUE(mManipulator->ManipNotify(0, dy / 10));
        EXPECT_EQ(mCamera->Roll.Get(), 0.0) << "3 degrees stay on this side";
        ASSERT_TRUE(mManipulator->ManipNotify(0, dy));
        // Sixty pixels are 30 degrees. From 80 the elevation becomes 110, where z is about -34, or
        // 50, where z is about 64, so the sign of z tells whether the pole was passed.
        const bool crossed = Position()[2] < 0.0;
        crossings += crossed ? 1 : 0;
        EXPECT_EQ(mCamera->Roll.Get(), crossed ? 180.0 : 0.0) << dy;
        EXPECT_NEAR(Distance(Position(), Vector3(0.0, 0.0, 0.0)), 100.0, 1e-9);
        EXPECT_NEAR(Position()[0], 0.0, 1e-9) << "a vertical orbit stays in its plane";
    }
    EXPECT_EQ(crossings, 1);
}

TEST_F(CameraManipulatorTest, DollyStopsAtTheNearPlane)
{
    mManipulator->Initialize(mCamera);
    ASSERT_TRUE(mManipulator->ManipBegin(KZelCameraManipulator::eDolly, 0, 0));
    EXPECT_EQ(mManipulator->GetCurrentAction(), KZelCameraManipulator::eDolly);
    // A quarter of a percent of the distance a pixel; right and up both come closer.
    ASSERT_TRUE(mManipulator->ManipNotify(20, -20));
    ExpectNear(Position(), Vector3(0.0, 0.0, 90.0), 1e-12);
    ASSERT_TRUE(mManipulator->ManipNotify(-40, 0));
    ExpectNear(Position(), Vector3(0.0, 0.0, 110.0), 1e-12);
    // These offsets do not fit in an int once the two axes are combined, and must still end at the
    // stop 10 units from the interest.
    for (int x : {1000, INT_MAX}) {
        ASSERT_TRUE(mManipulator->ManipNotify(x, INT_MIN));
        ExpectNear(Position(), Vector3(0.0, 0.0, 10.0), 1e-9);
    }
    ASSERT_TRUE(mManipulator->ManipNotify(INT_MIN, INT_MAX));
    EXPECT_TRUE(std::isfinite(Position()[2]));
    // About 4.29e9 pixels at 0.25 per pixel come to roughly 1.07e9 units.
    EXPECT_GT(Position()[2], 1e9);
    EXPECT_EQ(Interest(), Vector3(0.0, 0.0, 0.0));

    // A camera on its interest backs off along -X.
    mNode->LclTranslation.Set(Vector3(0.0, 0.0, 0.0));
    // The stop above was 10 units from the interest, so the near plane is lowered well below the
    // single unit expected here.
    mCamera->SetNearPlane(0.001);
    ASSERT_TRUE(mManipulator->ManipBegin(KZelCameraManipulator::eDolly, 0, 0));
    ASSERT_TRUE(mManipulator->ManipNotify(-400, 0));
    ExpectNear(Position(), Vector3(1.0, 0.0, 0.0), 1e-12);
}

TEST_F(CameraManipulatorTest, PanMovesCameraInterestAndTargetAlike)
{
    KZelNode* target = KZelNode::Create(mScene, "target");
    mNode->SetTarget(target);
    mCamera->InterestPosition.Set(Vector3(0.0, 0.0, 20.0));
    mManipulator->Initialize(mCamera);
    ASSERT_TRUE(mManipulator->ManipBegin(KZelCameraManipulator::ePan, 100, 100));
    // 400 pixels move by the distance to the interest, 80 here.
    ASSERT_TRUE(mManipulator->ManipNotify(-300, 100));
    // Which way the camera goes is left open, so the interest is compared with the step actually
    // taken.
    const Vector3 moved = Position();
    const Vector3 move(moved[0], moved[1], moved[2] - 100.0);
    EXPECT_NEAR(Distance(move, Vector3(0.0, 0.0, 0.0)), 80.0, 1e-9);
    EXPECT_NEAR(move[2], 0.0, 1e-12) << "sideways only";
    ExpectNear(Interest(), Vector3(move[0], move[1], 20.0), 1e-12, "interest");
    // The target is given no position in this test, yet must match the interest exactly, so
    // panning places it on the interest instead of adding the step to where it was.
    ExpectNear(target->LclTranslation.Get(), Interest(), 0.0, "target");

    // Vertical pixels move along the view's up.
    ASSERT_TRUE(mManipulator->ManipNotify(100, 50));
    const Vector3 up = Position();
    EXPECT_NEAR(up[0], 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(up[1]), 10.0, 1e-12);
    ExpectNear(target->LclTranslation.Get(), Vector3(up[0], up[1], 20.0), 1e-12, "target");

    // The roll turns the horizontal step with the camera.
    mNode->LclTranslation.Set(Vector3(0.0, 0.0, 100.0));
    mCamera->InterestPosition.Set(Vector3(0.0, 0.0, 20.0));
    mCamera->Roll.Set(90.0);
    // A new begin is needed to pick up the reset positions and the roll. With a roll of 90 the
    // full 80 unit step falls on Y and none on X.
    ASSERT_TRUE(mManipulator->ManipBegin(KZelCameraManipulator::ePan, 0, 0));
    ASSERT_TRUE(mManipulator->ManipNotify(400, 0));
    EXPECT_NEAR(Position()[0], 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(Position()[1]), 80.0, 1e-9);
}

TEST_F(CameraManipulatorTest, FramingAimsAtTheMeshes)
{
    mCamera->InterestPosition.Set(Vector3(5.0, 5.0, 5.0));
    mManipulator->Initialize(mCamera);
    mManipulator->FrameAll();
    EXPECT_EQ(Interest(), Vector3(5.0, 5.0, 5.0)) << "no mesh: nothing changes";
    EXPECT_EQ(mNode->LclRotation.Get(), Vector3(0.0, 0.0, 0.0));

    // Each mesh counts by its box moved by its node's translation alone; an empty mesh is a
    // point.
    KZelMesh* mesh = KZelMesh::Create(mScene, "firstMesh");
    mesh->InitControlPoints(3);
    // The three points span a box from (-1, -2, -3) to (3, 4, 5), which the node's translation
    // moves to (9, 18, 27) and (13, 24, 35).
    mesh->SetControlPointAt(KZelVector4(-1.0, 4.0, 0.0, 1.0), 0);
    mesh->SetControlPointAt(KZelVector4(3.0, -2.0, 5.0, 1.0), 1);
    mesh->SetControlPointAt(KZelVector4(0.0, 0.0, -3.0, 1.0), 2);
    KZelNode* first = KZelNode::Create(mScene, "first");
    first->SetNodeAttribute(mesh);
    first->LclTranslation.Set(Vector3(10.0, 20.0, 30.0));
    // Rotation and scaling are set only to show that framing ignores them; applying either would
    // change the expected interest.
    first->LclRotation.Set(Vector3(0.0, 0.0, 90.0));
    first->LclScaling.Set(Vector3(2.0, 2.0, 2.0));
    KZelNode* second = KZelNode::Create(mScene, "second");
    second->SetNodeAttribute(KZelMesh::Create(mScene, "secondMesh"));
    second->LclTranslation.Set(Vector3(-30.0, 0.0, 10.0));
    second->SetSelected(true);
    mManipulator->FrameAll();
    // ((9 + 13) + (-30 - 30)) / 4, ((18 + 24) + 0) / 4, ((27 + 35) + 20) / 4.
    EXPECT_EQ(Interest(), Vector3(-9.5, 10.5, 20.5));
    // The camera stays at (0, 0, 100) while framing, so the view runs along (-9.5, 10.5, -79.5).
    const double length = std::sqrt(9.5 * 9.5 + 10.5 * 10.5 + 79.5 * 79.5);
    ExpectNear(ViewDirection(), Vector3(-9.5 / length, 10.5 / length, -79.5 / length), 1e-12, "aimed");
    mManipulator->FrameSelected();
    EXPECT_EQ(Interest(), Vector3(-30.0, 0.0, 10.0));
    second->SetSelected(false);
    mCamera->InterestPosition.Set(Vector3(1.0, 2.0, 3.0));
    mManipulator->FrameSelected();
    EXPECT_EQ(Interest(), Vector3(1.0, 2.0, 3.0)) << "nothing selected: nothing changes";
}

TEST_F(CameraManipulatorTest, CopyTakesTheOtherState)
{
    mManipulator->Initialize(mCamera);
    ASSERT_TRUE(mManipulator->ManipBegin(KZelCameraManipulator::eDolly, 0, 0));
    KZelCameraManipulator* copy = KZelCameraManipulator::Create(mManager, "copy");
    // The new manipulator has neither a camera nor a running drag yet, so the success after Copy
    // comes from the copied state.
    EXPECT_FALSE(copy->ManipNotify(10, 10));
    copy->Copy(*mManipulator);
    EXPECT_STREQ(copy->GetName(), "manipulator");
    EXPECT_EQ(copy->GetCurrentAction(), KZelCameraManipulator::eDolly);
    // No begin is called on the copy: it carries on from the copied start, and 40 pixels take 10
    // percent off the distance of 100.
    ASSERT_TRUE(copy->ManipNotify(40, 0));
    ExpectNear(Position(), Vector3(0.0, 0.0, 90.0), 1e-12);
    // Each keeps its own record.
    copy->ManipEnd();
    EXPECT_EQ(mManipulator->GetCurrentAction(), KZelCameraManipulator::eDolly);
    copy->Copy(*mCamera);
    EXPECT_STREQ(copy->GetName(), "manipulator") << "another class is not copied from";
}

} // namespace
