/*
 * Drives a stereo camera rig through its public calls and checks the eye placement, film offsets
 * and property sharing that result. The fixture gives every test a fresh rig and two loose
 * cameras; a test that needs eyes connects them first, since the rig finds its eyes through
 * connections. Mode, eye distance, parallax and toe-in then feed the local matrices and film
 * offsets, which are computed when asked for. Lens values take another path: once the properties
 * are connected, a change on the rig shows on both eyes.
 */
#include "../support/managerfixture.h"

#include "scene/kzelcamerastereo.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace zeltest;

namespace {

// The cameras are created but not connected, so a test can also look at a rig with no eye or with
// one. Tests must leave all three objects alive, because TearDown destroys them through these
// pointers.
class CameraStereoTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to run first, as it provides the mManager that the three Create
        // calls use.
        ManagerTest::SetUp();
        mRig = KZelCameraStereo::Create(mManager, "rig");
        mLeft = KZelCamera::Create(mManager, "left");
        mRight = KZelCamera::Create(mManager, "right");
        ASSERT_NE(mRig, nullptr);
    }
    void TearDown() override
    {
        // The objects go while the base fixture is still up, the rig before its eyes. An object
        // that a test creates for itself is not in this list and has to be destroyed by that test.
        for (KZelObject* object : std::vector<KZelObject*>{mRig, mLeft, mRight})
            object->Destroy();
        ManagerTest::TearDown();
    }
    void Connect()
    {
        ASSERT_TRUE(mRig->SetLeftCamera(mLeft));
        ASSERT_TRUE(mRig->SetRightCamera(mRight));
    }
    /// The rig in a mode with its distances.
    void Rig(KZelCameraStereo::ECameraStereo mode, double interaxial, double parallax, double toeIn)
    {
        // Parallax goes through its setter, which refuses values that are not finite; the other
        // three are written straight to their properties.
        mRig->Stereo.Set(mode);
        mRig->InteraxialSeparation.Set(interaxial);
        mRig->SetZeroParallax(parallax);
        mRig->ToeInAdjust.Set(toeIn);
    }

    KZelCameraStereo* mRig = nullptr;
    KZelCamera* mLeft = nullptr;
    KZelCamera* mRight = nullptr;
};

TEST_F(CameraStereoTest, PropertiesComeBeforeTheCamerasWithTheirDefaults)
{
    EXPECT_EQ(mRig->GetAttributeType(), KZelNodeAttribute::eAttributeCameraStereo);
    ASSERT_EQ(mRig->GetTypeFlags().GetCount(), 1);
    EXPECT_STREQ(mRig->GetTypeFlags()[0], "CameraStereo");
    const char* const names[] = {"Stereo",           "InteraxialSeparation", "ZeroParallax",
                                 "ToeInAdjust",      "FilmOffsetRightCam",   "FilmOffsetLeftCam",
                                 "RightCamera",      "LeftCamera",           "PrecompFileName",
                                 "RelativePrecompFileName", "Position"};
    // Runs parallel to names: entry i tells whether property i may be animated. The eleventh pair,
    // Position, belongs to the camera and shows that the rig's own ten properties come before the
    // inherited ones.
    const bool animatable[] = {false, true, true, true, true, true, false, false, false, false, true};
    KZelProperty property = mRig->GetFirstProperty();
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i) {
        ASSERT_TRUE(property.IsValid());
        EXPECT_EQ(property.GetName(), names[i]);
        EXPECT_EQ(property.GetFlag(ZelPropertyFlags::eZelAnimatable), animatable[i]) << names[i];
        property = mRig->GetNextProperty(property);
    }
    EXPECT_EQ(mRig->Stereo.Get(), KZelCameraStereo::eNONE);
    EXPECT_STREQ(mRig->Stereo.GetEnumValue(2), "Off-axis");
    EXPECT_TRUE(mRig->PrecompFileName.Get().IsEmpty());
    EXPECT_EQ(mRig->FieldOfView.Get(), 25.114999771118164) << "the camera's defaults as well";

    // A new rig: no offsets and the eyes where the rig is, eyes connected or not.
    EXPECT_TRUE(mRig->GetLeftCameraLocalMatrix() == KZelXMatrix());
    EXPECT_TRUE(mRig->GetRightCameraLocalMatrix() == KZelXMatrix());
    Connect();
    EXPECT_EQ(mRig->ReevaluateLeftCameraFilmOffsetX(), 0.0);
    EXPECT_EQ(mRig->ReevaluateRightCameraFilmOffsetX(), 0.0);

    // Values other than the defaults, so that the checks after Reset can tell a real reset from
    // one that did nothing.
    mRig->Stereo.Set(KZelCameraStereo::eOFF_AXIS);
    mRig->InteraxialSeparation.Set(3.0);
    mRig->PrecompFileName.Set(KString("precomp.zel"));
    mRig->Reset();
    EXPECT_EQ(mRig->Stereo.Get(), KZelCameraStereo::eNONE);
    EXPECT_EQ(mRig->InteraxialSeparation.Get(), 0.0);
    EXPECT_TRUE(mRig->PrecompFileName.Get().IsEmpty());
    EXPECT_EQ(mRig->GetLeftCamera(), mLeft) << "connections stay";
}

TEST_F(CameraStereoTest, EyesByMode)
{
    Connect();
    // The eyes' own offsets differ from the rig's 0.01 and 0.02 and from zero. The result
    // therefore shows which source a mode used: nothing, the rig's properties or the eye itself.
    mLeft->FilmOffsetX.Set(0.7);
    mRight->FilmOffsetX.Set(-0.7);
    mRig->FilmOffsetLeftCam.Set(0.01);
    mRig->FilmOffsetRightCam.Set(0.02);
    mRig->FocalLength.Set(35.0);
    // The shift for the off-axis row with its interaxial of 6.35 and parallax of 100: 35 * 6.35 =
    // 222.25, and 222.25 / 5080 = 0.04375. The left eye adds it to 0.01 and gets 0.05375, the
    // right eye subtracts it from 0.02 and gets -0.02375.
    const double shift = 35.0 * 6.35 / 5080.0;
    EXPECT_NEAR(shift, 0.04375, 1e-15);
    // Each eye sits half the interaxial from the rig, so 6.0 gives -3 and 3, except in mode none.
    // The converged turn is atan(3 / 3) = 45 degrees plus the toe-in of 1, hence 46, negative for
    // the left eye. Off-axis turns by the toe-in alone and parallel ignores it.
    const struct
    {
        const char* mWhat;
        int mMode;
        double mInteraxial;
        double mParallax;
        double mToeIn;
        double mLeftX;
        double mRightX;
        double mLeftTurn;
        double mRightTurn;
        double mLeftOffset;
        double mRightOffset;
    } cases[] = {
        {"none", 0, 6.0, 3.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
        {"parallel", 3, 6.0, 3.0, 1.0, -3.0, 3.0, 0.0, 0.0, 0.0, 0.0},
        {"converged", 1, 6.0, 3.0, 1.0, -3.0, 3.0, -46.0, 46.0, 0.01, 0.02},
        {"off-axis", 2, 6.35, 100.0, 1.5, -3.175, 3.175, -1.5, 1.5, shift + 0.01, 0.02 - shift},
        // No parallax distance: no shift and no convergence, rather than a division by zero.
        {"off-axis at no parallax", 2, 6.35, 0.0, 1.5, -3.175, 3.175, -1.5, 1.5, 0.01, 0.02},
        {"converged at no parallax", 1, 0.0, 0.0, 1.0, 0.0, 0.0, -1.0, 1.0, 0.01, 0.02},
        // A mode outside the table keeps each eye's own offset.
        {"unknown", 9, 6.0, 3.0, 1.0, -3.0, 3.0, 0.0, 0.0, 0.7, -0.7},
    };
    for (const auto& c : cases) {
        // The mode is kept as an int in the table so that the cast can also produce 9, which names
        // no mode.
        Rig(static_cast<KZelCameraStereo::ECameraStereo>(c.mMode), c.mInteraxial, c.mParallax, c.mToeIn);
        const KZelXMatrix left = mRig->GetLeftCameraLocalMatrix();
        const KZelXMatrix right = mRig->GetRightCameraLocalMatrix();
        EXPECT_NEAR(left.GetT()[0], c.mLeftX, 1e-12) << c.mWhat;
        EXPECT_NEAR(right.GetT()[0], c.mRightX, 1e-12) << c.mWhat;
        EXPECT_NEAR(left.GetR()[1], c.mLeftTurn, 1e-9) << c.mWhat;
        EXPECT_NEAR(right.GetR()[1], c.mRightTurn, 1e-9) << c.mWhat;
        EXPECT_NEAR(left.GetR()[0], 0.0, 1e-12) << c.mWhat;
        EXPECT_NEAR(left.GetS()[0], 1.0, 1e-12) << c.mWhat;
        EXPECT_EQ(left.GetT()[1], 0.0) << c.mWhat;
        EXPECT_NEAR(mRig->ReevaluateLeftCameraFilmOffsetX(), c.mLeftOffset, 1e-15) << c.mWhat;
        EXPECT_NEAR(mRig->ReevaluateRightCameraFilmOffsetX(), c.mRightOffset, 1e-15) << c.mWhat;
        EXPECT_TRUE(std::isfinite(left.Get(0, 0)) && std::isfinite(right.Get(2, 2))) << c.mWhat;
    }
}

TEST_F(CameraStereoTest, ZeroParallaxRefusesValuesThatAreNotFinite)
{
    mRig->SetZeroParallax(250.0);
    const double inf = std::numeric_limits<double>::infinity();
    // All three attempts must leave the 250 set before them, so one check after the loop covers
    // them.
    for (double refused : {std::nan(""), inf, -inf})
        mRig->SetZeroParallax(refused);
    EXPECT_EQ(mRig->ZeroParallax.Get(), 250.0);
    // A negative distance is finite and so is accepted; the setter does not test the sign.
    mRig->SetZeroParallax(-2.0);
    EXPECT_EQ(mRig->ZeroParallax.Get(), -2.0);
}

TEST_F(CameraStereoTest, EyesAreCamerasFoundByClass)
{
    EXPECT_FALSE(mRig->SetLeftCamera(nullptr));
    EXPECT_EQ(mRig->GetLeftCamera(), nullptr);
    // Something else connected first is no eye.
    KZelNode* node = KZelNode::Create(mManager, "node");
    ASSERT_TRUE(mRig->LeftCamera.ConnectSrcObject(node));
    EXPECT_EQ(mRig->GetLeftCamera(), nullptr);
    EXPECT_TRUE(mRig->SetLeftCamera(mLeft));
    EXPECT_EQ(mRig->GetLeftCamera(), mLeft);
    EXPECT_EQ(mRig->GetRightCamera(), nullptr);
    // Converged mode would hand the right eye the rig's 0.5, so the 0.0 below can come only from
    // the missing camera. Once the right eye is connected, the same call gives 0.5.
    mRig->Stereo.Set(KZelCameraStereo::eCONVERGED);
    mRig->FilmOffsetRightCam.Set(0.5);
    EXPECT_EQ(mRig->ReevaluateRightCameraFilmOffsetX(), 0.0) << "no right eye";

    // One eye: nothing is connected.
    EXPECT_FALSE(mRig->ConnectProperties());
    EXPECT_EQ(mLeft->FocalLength.GetSrcPropertyCount(), 0);

    // Both: every eye reads the rig's lens, planes and film back.
    EXPECT_TRUE(mRig->SetRightCamera(mRight));
    EXPECT_EQ(mRig->ReevaluateRightCameraFilmOffsetX(), 0.5);
    EXPECT_TRUE(mRig->ConnectProperties());
    mRig->FocalLength.Set(85.0);
    // Two eyes with six shared properties each: every one must have exactly one source, the
    // property of the same name on the rig.
    for (KZelCamera* eye : {mLeft, mRight}) {
        for (KZelProperty* shared : std::vector<KZelProperty*>{&eye->FocalLength, &eye->FarPlane, &eye->NearPlane,
                                                               &eye->FilmWidth, &eye->FilmHeight,
                                                               &eye->FilmSqueezeRatio}) {
            ASSERT_EQ(shared->GetSrcPropertyCount(), 1) << shared->GetName().Buffer();
            EXPECT_EQ(shared->GetSrcProperty(0).GetZelObject(), mRig);
            EXPECT_EQ(shared->GetSrcProperty(0).GetName(), shared->GetName());
        }
        EXPECT_EQ(KZelTypedProperty<double>(eye->FocalLength.GetSrcProperty(0)).Get(), 85.0);
    }
    node->Destroy();
}

TEST_F(CameraStereoTest, EyesSeeTheRigsLensWhileConnected)
{
    Connect();
    mRig->FocalLength.Set(50.0);
    ASSERT_TRUE(mRig->ConnectProperties());
    for (KZelCamera* eye : {mLeft, mRight})
        EXPECT_EQ(eye->FocalLength.Get(), 50.0) << "what the rig held when connected";

    mRig->FocalLength.Set(77.0);
    mRig->FilmWidth.Set(1.25);
    mRig->NearPlane.Set(3.0);
    for (KZelCamera* eye : {mLeft, mRight}) {
        EXPECT_EQ(eye->FocalLength.Get(), 77.0) << eye->GetName();
        EXPECT_EQ(eye->FilmWidth.Get(), 1.25) << eye->GetName();
        EXPECT_EQ(eye->NearPlane.Get(), 3.0) << eye->GetName();
    }
    // A property the rig does not share stays the eye's own.
    mRig->FilmOffsetX.Set(0.5);
    EXPECT_EQ(mLeft->FilmOffsetX.Get(), 0.0);

    // Disconnected, an eye keeps the last value it saw and follows the rig no more.
    ASSERT_TRUE(mLeft->FocalLength.DisconnectSrcProperty(mRig->FocalLength));
    mRig->FocalLength.Set(24.0);
    EXPECT_EQ(mLeft->FocalLength.Get(), 77.0);
    EXPECT_EQ(mRight->FocalLength.Get(), 24.0);
}

// Each rig's focal length is the source of the other's. Setting 40 on one passes it to the other,
// and the way back finds 40 already there and ends; without that stop the change would go round
// for ever.
TEST_F(CameraStereoTest, RigsSharingALensInACircleStopWhenTheyAgree)
{
    KZelCameraStereo* other = KZelCameraStereo::Create(mManager, "other");
    ASSERT_TRUE(other->FocalLength.ConnectSrcProperty(mRig->FocalLength));
    ASSERT_TRUE(mRig->FocalLength.ConnectSrcProperty(other->FocalLength));
    mRig->FocalLength.Set(40.0);
    EXPECT_EQ(other->FocalLength.Get(), 40.0);
    other->FocalLength.Set(45.0);
    EXPECT_EQ(mRig->FocalLength.Get(), 45.0);
    other->Destroy();
}

} // namespace

// Each eye in the world: the rig's node at time 0, then the eye's place on the rig.
TEST_F(CameraStereoTest, EyesInTheWorldFollowTheRigsNode)
{
    Rig(KZelCameraStereo::ePARALLEL, 6.0, 3.0, 0.0);
    EXPECT_EQ(mRig->GetLeftCameraGlobalMatrix(), KZelXMatrix()) << "no node";
    EXPECT_EQ(mRig->GetRightCameraGlobalMatrix(), KZelXMatrix());

    KZelScene* scene = KZelScene::Create(mManager, "scene");
    ASSERT_NE(scene, nullptr);
    KZelNode* node = KZelNode::Create(scene, "rig");
    scene->GetRootNode()->AddChild(node);
    ASSERT_TRUE(node->AddNodeAttribute(mRig));
    node->LclTranslation.Set(zelVectorTemplate3<double>(0.0, 0.0, 10.0));
    node->LclRotation.Set(zelVectorTemplate3<double>(0.0, 90.0, 0.0));
    // A quarter turn about Y takes the eyes' X offsets onto -Z and +Z.
    EXPECT_NEAR(mRig->GetLeftCameraGlobalMatrix().GetT()[2], 13.0, 1e-12);
    // The left eye at X -3 lands at Z 10 + 3 = 13, the right eye at X 3 at 10 - 3 = 7.
    EXPECT_NEAR(mRig->GetRightCameraGlobalMatrix().GetT()[2], 7.0, 1e-12);
    EXPECT_NEAR(mRig->GetRightCameraGlobalMatrix().GetR()[1], 90.0, 1e-9);
    // The rig has to leave both the node and the scene before the scene is destroyed.
    node->RemoveNodeAttribute(mRig);
    scene->DisconnectSrcObject(mRig); // the fixture destroys the rig
    scene->Destroy();
}

