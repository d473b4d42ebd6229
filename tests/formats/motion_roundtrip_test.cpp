// A motion read from a BVH file, written by the motion writers and read back: the writers
// leave the caller's scene as it was, curves and all.

#include "motion_support.h"

#include "../support/scenedigest.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"

#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::MotionTest;

namespace {

// The smallest skeleton the HTR and Acclaim writers once broke on: a root with six channels,
// one joint with three and an End Site, three frames. The root's height stays the same and
// the joint's translation has no channel: both are curves without keys.
const char kSmallest[] = "HIERARCHY\n"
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
                         "Frames: 3\n"
                         "Frame Time: 0.0333333\n"
                         "0 10 0 0 0 0 0 0 0\n"
                         "1 10 0 10 20 0 30 0 0\n"
                         "2 10 0 20 40 5 60 10 -20\n";

/// The nodes below the node (itself excluded), parents first.
std::vector<KZelNode*> Below(KZelNode* node)
{
    std::vector<KZelNode*> nodes;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        nodes.push_back(node->GetChild(i));
        const std::vector<KZelNode*> deeper = Below(node->GetChild(i));
        nodes.insert(nodes.end(), deeper.begin(), deeper.end());
    }
    return nodes;
}

/// Every curve of every node below the node, as the channels of its properties hold them.
std::vector<KZelAnimCurve*> CurvesBelow(KZelNode* top)
{
    std::vector<KZelAnimCurve*> curves;
    for (KZelNode* node : Below(top)) {
        for (KZelProperty* property : {static_cast<KZelProperty*>(&node->LclTranslation),
                                       static_cast<KZelProperty*>(&node->LclRotation),
                                       static_cast<KZelProperty*>(&node->LclScaling)}) {
            KZelAnimCurveNode* curveNode = property->GetCurveNode(false);
            for (unsigned int c = 0; curveNode && c < curveNode->GetChannelsCount(); ++c) {
                for (int i = 0; i < curveNode->GetCurveCount(c); ++i)
                    curves.push_back(curveNode->GetCurve(c, static_cast<unsigned int>(i)));
            }
        }
    }
    return curves;
}

class MotionRoundTripTest : public MotionTest
{
protected:
    void ReadBvh(const std::string& text)
    {
        mScene = KZelScene::Create(mManager, "bvh");
        ASSERT_TRUE(Import(Write("in.bvh", text))) << mErrorText;
    }

    /// The scene exported through each file in turn, frame count and rate given, then the
    /// files imported into a new scene, the options fetched for each.
    KZelScene* RoundTrip(const std::vector<const char*>& files, int frames, double rate)
    {
        for (const char* file : files) {
            EXPECT_TRUE(Export(mFolder / file, mScene, [frames, rate](KZelIOSettings& settings) {
                settings.SetIntProp(zeltest::kExportFrameCount, frames);
                settings.SetKTimeProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart", KTime());
                settings.mExportMotionInfo.SetTimeMode(KTime::ConvertFrameRateToTimeMode(rate, 0.001), 0.0);
            })) << file << ": " << mErrorText;
        }
        KZelScene* back = KZelScene::Create(mManager, "back");
        for (const char* file : files)
            EXPECT_TRUE(Import(mFolder / file, back)) << file << ": " << mErrorText;
        return back;
    }
};

TEST_F(MotionRoundTripTest, HtrAndAcclaimWritersLeaveTheCurvesOfABvhSceneAlone)
{
    const std::vector<std::vector<const char*>> cases = {{"small.htr"}, {"small.asf", "small.amc"}};
    for (const std::vector<const char*>& files : cases) {
        SCOPED_TRACE(files.front());
        ASSERT_NO_FATAL_FAILURE(ReadBvh(kSmallest));
        const std::vector<KZelAnimCurve*> curves = CurvesBelow(mScene->GetRootNode());
        ASSERT_EQ(curves.size(), 18u) << "every node has its translation and rotation curves";
        const zeltest::SceneDigest before = zeltest::SceneDigest::Of(*mScene);
        RoundTrip(files, 3, 30.0);
        EXPECT_EQ(CurvesBelow(mScene->GetRootNode()), curves) << "the very curves, in their places";
        const zeltest::SceneDigest after = zeltest::SceneDigest::Of(*mScene);
        EXPECT_TRUE(before == after) << before.Explain(after);
    }
}

} // namespace
