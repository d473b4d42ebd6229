#include "../support/managerfixture.h"

#include "scene/kzelcamera.h"
#include "scene/kzelnode.h"

#include <cmath>

using namespace zeltest;

namespace {

using CameraTest = ManagerTest;

TEST_F(CameraTest, PropertiesComeFirstWithTheirDefaults)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetAttributeType(), KZelNodeAttribute::eAttributeCamera);
    EXPECT_STREQ(camera->GetFirstProperty().GetCStrName(), "Position");
    EXPECT_TRUE(camera->FindProperty("Color").IsValid()) << "the attribute's own follow";
    EXPECT_EQ(camera->Position.Get(), zelVectorTemplate3<double>(0.0, 0.0, -50.0));
    EXPECT_TRUE(camera->Position.GetFlag(ZelPropertyFlags::eZelAnimatable));
    EXPECT_FALSE(camera->NearPlane.GetFlag(ZelPropertyFlags::eZelAnimatable));
    EXPECT_EQ(camera->FieldOfView.Get(), 25.114999771118164);
    EXPECT_NEAR(camera->FocalLength.Get(), 34.893276, 1e-6);
    EXPECT_EQ(camera->ApertureMode.Get(), KZelCamera::eVERTICAL);
    EXPECT_STREQ(camera->ProjectionType.GetEnumValue(1), "Orthogonal");
    EXPECT_EQ(camera->GetNearPlane(), 10.0);
    EXPECT_EQ(camera->GetFarPlane(), 4000.0);

    // A second camera inherits the same values.
    KZelCamera* second = KZelCamera::Create(mManager, "second");
    EXPECT_EQ(second->FieldOfView.Get(), 25.114999771118164);
    EXPECT_EQ(second->ProjectionType.GetEnumCount(), 2) << "texts are not offered twice";

    camera->FieldOfView.Set(90.0);
    camera->Position.Set(zelVectorTemplate3<double>(1.0, 2.0, 3.0));
    camera->Reset();
    EXPECT_EQ(camera->FieldOfView.Get(), 25.114999771118164);
    EXPECT_EQ(camera->Position.Get(), zelVectorTemplate3<double>(0.0, 0.0, -50.0));
    camera->Destroy();
    second->Destroy();
}

TEST_F(CameraTest, FocalLengthFollowsTheFilmBack)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    EXPECT_EQ(camera->ComputeFocalLength(0.0), 0.0);
    // Vertical: the film height, the squeeze ratio aside.
    camera->FilmSqueezeRatio.Set(2.0);
    EXPECT_NEAR(camera->ComputeFocalLength(40.0), 21.354493, 1e-6);
    const double vertical = 0.612 * 25.4 / std::tan(40.0 * 0.017453292519943295 * 0.5) * 0.5;
    EXPECT_DOUBLE_EQ(camera->ComputeFocalLength(40.0), vertical);
    for (KZelCamera::ECameraApertureMode mode :
         {KZelCamera::eHORIZONTAL_AND_VERTICAL, KZelCamera::eHORIZONTAL, KZelCamera::eFOCAL_LENGTH}) {
        camera->ApertureMode.Set(mode);
        const double horizontal = 0.816 * 25.4 * 2.0 / std::tan(40.0 * 0.017453292519943295 * 0.5) * 0.5;
        EXPECT_DOUBLE_EQ(camera->ComputeFocalLength(40.0), horizontal) << mode;
    }
    camera->Destroy();
}

TEST_F(CameraTest, PlanesStayOrderedAndInsideTheirLimits)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    const struct
    {
        bool nearPlane;
        double value;
        double nearAfter;
        double farAfter;
    } steps[] = {
        {true, 1.0, 1.0, 4000.0},        {false, 30000.0, 1.0, 30000.0}, {true, 50000.0, 50000.0, 50000.0},
        {false, 20.0, 20.0, 20.0},       {true, 0.0, 0.001, 20.0},       {false, 1e9, 0.001, 600000.0},
        {true, -5.0, 0.001, 600000.0},
    };
    for (const auto& s : steps) {
        if (s.nearPlane)
            camera->SetNearPlane(s.value);
        else
            camera->SetFarPlane(s.value);
        EXPECT_EQ(camera->GetNearPlane(), s.nearAfter) << s.value;
        EXPECT_EQ(camera->GetFarPlane(), s.farAfter) << s.value;
    }

    KZelCamera* copy = KZelCamera::Create(mManager, "copy");
    copy->Copy(*camera);
    EXPECT_EQ(copy->GetFarPlane(), 600000.0);
    EXPECT_STREQ(copy->GetName(), "camera");
    KZelNode* node = KZelNode::Create(mManager, "node");
    copy->Copy(*node);
    EXPECT_STREQ(copy->GetName(), "camera") << "another class is not copied from";
    for (KZelObject* object : {static_cast<KZelObject*>(camera), static_cast<KZelObject*>(copy),
                               static_cast<KZelObject*>(node)})
        object->Destroy();
}

} // namespace
