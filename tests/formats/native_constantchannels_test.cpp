// Channels that hold one value through a whole motion: a motion reader leaves them as curves
// without keys that stand at that value. Every native writer, in every version it writes, must
// keep the value where its reader finds it, and declare only the records it writes.

#include "motion_support.h"

#include "../support/registrywriters.h"
#include "../support/scenedigest.h"

#include "animation/kzelanimcurve.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzelscenerenamer.h"

#include <regex>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::Frame;
using zeltest::MotionTest;
using zeltest::RegisteredWriter;
using zeltest::RegisteredWriters;

namespace {

// A skeleton whose three frames follow: the hips and a knee below them.
const char kSkeleton[] = "HIERARCHY\n"
                         "ROOT Hips\n"
                         "{\n"
                         "  OFFSET 0 0 0\n"
                         "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                         "  JOINT Knee\n"
                         "  {\n"
                         "    OFFSET 0 -5 0\n"
                         "    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                         "    End Site\n"
                         "    {\n"
                         "      OFFSET 0 -5 0\n"
                         "    }\n"
                         "  }\n"
                         "}\n"
                         "MOTION\n"
                         "Frames: 3\n"
                         "Frame Time: 0.0333333\n";

// The hips stand 10 up and the knee is turned 30 degrees about Z in every frame; the hips
// stand still, or slide along X.
const struct
{
    const char* mName;
    const char* mFrames;
    double mSlide;
} kMotions[] = {
    {"still", "0 10 0 0 0 0 30 0 0\n0 10 0 0 0 0 30 0 0\n0 10 0 0 0 0 30 0 0\n", 0.0},
    {"sliding", "0 10 0 0 0 0 30 0 0\n1 10 0 0 0 0 30 0 0\n2 10 0 0 0 0 30 0 0\n", 1.0},
};

using NativeWriter = RegisteredWriter;

class ConstantChannelsTest : public MotionTest
{
protected:
    /// Every native writer of the registry, each in every version it writes.
    std::vector<NativeWriter> NativeWriters() const
    {
        return RegisteredWriters(*mManager->GetIOPluginRegistry(), true);
    }

    bool WriteNative(const NativeWriter& writer, const std::string& path, KZelScene* scene)
    {
        KZelExporter* exporter = KZelExporter::Create(mManager, "exporter");
        bool written = exporter->Initialize(path.c_str(), writer.mId, mSettings);
        exporter->SetFileExportVersion(writer.mVersion.c_str(), KZelSceneRenamer::eRenamingMode0);
        written = written && exporter->Export(scene);
        mErrorText = written ? "" : exporter->GetLastErrorString();
        exporter->Destroy();
        return written;
    }

    /// The hips' global position and the knee's local rotation about Z, half way.
    static void Pose(KZelScene* scene, KZelVector4& hips, double& knee)
    {
        KZelNode* root = scene->GetRootNode();
        hips = root->FindChild("Hips")->EvaluateGlobalTransform(Frame(1)).GetT();
        knee = root->FindChild("Knee")->EvaluateLocalTransform(Frame(1)).GetR()[2];
    }
};

/// The count the "Definitions" section of a version-7 text file declares for a type, and the
/// records of that type in its "Objects" section.
void DeclaredAndWritten(const std::string& text, const std::string& type, int& declared, int& written)
{
    std::smatch match;
    const std::regex count("ObjectType: \"" + type + "\" \\{\\s*Count: (\\d+)");
    declared = std::regex_search(text, match, count) ? std::stoi(match[1]) : 0;
    written = 0;
    const std::regex record("\\n\\s*" + type + ": ");
    for (auto at = std::sregex_iterator(text.begin(), text.end(), record); at != std::sregex_iterator(); ++at)
        ++written;
}

TEST_F(ConstantChannelsTest, EveryNativeWriterKeepsTheValueOfACurveWithoutKeys)
{
    for (const auto& motion : kMotions) {
        SCOPED_TRACE(motion.mName);
        mScene = KZelScene::Create(mManager, motion.mName);
        ASSERT_TRUE(Import(Write(std::string(motion.mName) + ".bvh", std::string(kSkeleton) + motion.mFrames)))
            << mErrorText;
        // As read: the channels' curves lost their keys to the reducer and stand at the value.
        KZelNode* hips = Node("Hips");
        ASSERT_NE(Curve(hips->LclTranslation, 1), nullptr);
        ASSERT_EQ(Curve(hips->LclTranslation, 1)->KeyGetCount(), 0);
        KZelVector4 position;
        double turn = 0.0;
        Pose(mScene, position, turn);
        ASSERT_NEAR(position[1], 10.0, 1e-9);
        ASSERT_NEAR(turn, 30.0, 1e-4);
        const zeltest::SceneDigest before = zeltest::SceneDigest::Of(*mScene);

        const std::vector<NativeWriter> writers = NativeWriters();
        EXPECT_GE(writers.size(), 15u);
        for (const NativeWriter& writer : writers) {
            SCOPED_TRACE(writer.mDescription + " " + writer.mVersion);
            const std::string path = mFolder / "constant.zel";
            ASSERT_TRUE(WriteNative(writer, path, mScene)) << mErrorText;
            // The write lends the curves' values to the channels and takes them back.
            for (const std::string& difference : before.Differences(zeltest::SceneDigest::Of(*mScene), 400)) {
                if (difference.find("KZelAnim") != std::string::npos)
                    ADD_FAILURE() << "the scene written: " << difference;
            }
            Pose(mScene, position, turn);
            EXPECT_NEAR(position[1], 10.0, 1e-9) << "the scene written";
            EXPECT_NEAR(turn, 30.0, 1e-4) << "the scene written";

            KZelScene* read = KZelScene::Create(mManager, "read");
            ASSERT_TRUE(Import(path, read)) << mErrorText;
            Pose(read, position, turn);
            EXPECT_NEAR(position[0], motion.mSlide, 1e-6);
            EXPECT_NEAR(position[1], 10.0, 1e-6);
            EXPECT_NEAR(turn, 30.0, 1e-4);

            const std::string bytes = zeltest::ReadBytes(path);
            if (bytes.compare(0, 2, "; ") != 0 || bytes.find("Definitions:") == std::string::npos)
                continue;
            for (const char* type : {"AnimationCurve", "AnimationCurveNode"}) {
                int declared = 0;
                int written = 0;
                DeclaredAndWritten(bytes, type, declared, written);
                EXPECT_EQ(declared, written) << type;
            }
        }
    }
}

} // namespace
