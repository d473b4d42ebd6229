#include "motion_support.h"

#include "formats/motion/kzelfilemotionanalysishtr.h"

using namespace zelsdk_2012_0;
using zeltest::MotionTest;

namespace {

const char kRun[] = "# a run\n"
                    "[Header]\n"
                    "FileType htr\n"
                    "DataType HTRS\n"
                    "FileVersion 1\n"
                    "NumSegments 2\n"
                    "NumFrames 2\n"
                    "DataFrameRate 30\n"
                    "EulerRotationOrder ZYX\n"
                    "CalibrationUnits mm\n"
                    "RotationUnits Degrees\n"
                    "GlobalAxisofGravity Y\n"
                    "BoneLengthAxis Y\n"
                    "ScaleFactor 1.0\n"
                    "[SegmentNames&Hierarchy]\n"
                    "Hips\tGLOBAL\n"
                    "Chest\tHips\n"
                    "[BasePosition]\n"
                    "Hips\t0\t900\t0\t0\t0\t0\t100\n"
                    "Chest\t0\t100\t0\t0\t0\t0\t300\n"
                    "[Hips]\n"
                    "1\t10\t0\t0\t0\t0\t0\t1.0\n"
                    "2\t20\t0\t0\t0\t90\t0\t1.0\n"
                    "[Chest]\n"
                    "1\t0\t0\t0\t10\t0\t0\t1.0\n"
                    "2\t0\t0\t0\t20\t0\t0\t1.0\n"
                    "[EndOfFile]\n";

class HtrTest : public MotionTest
{
};

TEST_F(HtrTest, Smoke)
{
    ASSERT_TRUE(Import(Write("run.htr", kRun))) << mErrorId << " " << mErrorText;
    KZelNode* hips = Node("Hips");
    ASSERT_NE(hips, nullptr);
    KZelAnimCurve* x = Curve(hips->LclTranslation, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->KeyGetCount(), 2);
    hips->SetSelected(true);
    ASSERT_TRUE(Export(mFolder / "out.htr", mScene, [](KZelIOSettings& s) {
        s.SetIntProp(zeltest::kExportFrameCount, 2);
    })) << mErrorId << " " << mErrorText;
    std::printf("%s\n", zeltest::ReadBytes(mFolder / "out.htr").c_str());
}

} // namespace
