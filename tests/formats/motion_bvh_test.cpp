#include "motion_support.h"

#include "formats/motion/kzelfilebiovision.h"

using namespace zelsdk_2012_0;
using zeltest::MotionTest;

namespace {

const char kWalk[] = "HIERARCHY\n"
                     "ROOT Hips\n"
                     "{\n"
                     "  OFFSET 0 0 0\n"
                     "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                     "  JOINT Chest\n"
                     "  {\n"
                     "    OFFSET 0 10 0\n"
                     "    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                     "    End Site\n"
                     "    {\n"
                     "      OFFSET 0 5 0\n"
                     "    }\n"
                     "  }\n"
                     "}\n"
                     "MOTION\n"
                     "Frames: 2\n"
                     "Frame Time: 0.0333333\n"
                     "1 2 3 90 0 0 0 0 0\n"
                     "4 5 6 0 0 0 0 45 0\n";

class BvhTest : public MotionTest
{
};

TEST_F(BvhTest, Smoke)
{
    ASSERT_TRUE(Import(Write("walk.bvh", kWalk))) << mErrorId << " " << mErrorText;
    KZelNode* hips = Node("Hips");
    ASSERT_NE(hips, nullptr);
    KZelAnimCurve* x = Curve(hips->LclTranslation, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->KeyGetCount(), 2);
    KZelAnimCurve* rz = Curve(hips->LclRotation, 2);
    ASSERT_NE(rz, nullptr);
    EXPECT_FLOAT_EQ(rz->KeyGetValue(0), 90.0f);
    hips->SetSelected(true);
    ASSERT_TRUE(Export(mFolder / "out.bvh", mScene, [](KZelIOSettings& s) {
        s.SetIntProp(zeltest::kExportFrameCount, 2);
    })) << mErrorId << " " << mErrorText;
    std::printf("%s\n", zeltest::ReadBytes(mFolder / "out.bvh").c_str());
}

} // namespace
