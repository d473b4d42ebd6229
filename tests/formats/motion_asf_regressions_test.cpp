/*
 * Feeds stored, truncated and deeply nested Acclaim files to the importer and checks what must
 * hold even for input that fails. The first two tests hand skeleton and motion text to an
 * AcclaimImportSession, whose BrokenPromise answers with an empty string when all is well. The
 * last one runs the importer itself to find the depth at which a bone chain is refused.
 */
#include "motion_asf_support.h"

#include "../support/acclaimchecks.h"
#include "../support/regressions.h"

using namespace zelsdk_2012_0;
using zeltest::RegressionInput;

namespace {

class AcclaimRegressionTest : public zeltest::ManagerTest
{
protected:
    zeltest::ScratchFolder mFolder;
};

TEST_F(AcclaimRegressionTest, FuzzRegressionsKeepTheImportPromises)
{
    zeltest::AcclaimImportSession session(*mManager);
    for (const RegressionInput& input : zeltest::RegressionInputs("formats", "asf"))
        EXPECT_EQ(session.BrokenPromise(mFolder.Path(), input.mBytes, nullptr), "") << "asf/" << input.mName;
    const std::vector<RegressionInput> pairs = zeltest::RegressionInputs("formats", "amc");
    ASSERT_FALSE(pairs.empty());
    for (const RegressionInput& input : pairs) {
        // As the fuzz target splits its input: the skeleton up to the first zero byte.
        const size_t end = input.mBytes.find('\0');
        // With no zero byte, end is npos and substr takes the whole input as the skeleton, leaving
        // the motion empty.
        const std::string skeleton = input.mBytes.substr(0, end);
        const std::string motion = end == std::string::npos ? "" : input.mBytes.substr(end + 1);
        EXPECT_EQ(session.BrokenPromise(mFolder.Path(), skeleton, &motion), "") << "amc/" << input.mName;
    }
}

TEST_F(AcclaimRegressionTest, FilesCutAtEveryLineKeepThePromises)
{
    zeltest::AcclaimImportSession session(*mManager);
    const std::string skeleton = zeltest::kWalkerAsf;
    const std::string motion = zeltest::kWalkAmc;
    // The cut keeps its newline, so each step adds one complete line; the last step is the whole
    // file.
    for (size_t end = skeleton.find('\n'); end != std::string::npos; end = skeleton.find('\n', end + 1))
        EXPECT_EQ(session.BrokenPromise(mFolder.Path(), skeleton.substr(0, end + 1), nullptr), "") << end;
    for (size_t end = motion.find('\n'); end != std::string::npos; end = motion.find('\n', end + 1)) {
        const std::string cut = motion.substr(0, end + 1);
        // Only the motion is cut here; the skeleton stays whole so that the bone names can still
        // be found.
        EXPECT_EQ(session.BrokenPromise(mFolder.Path(), skeleton, &cut), "") << end;
    }
}

TEST_F(AcclaimRegressionTest, BonesNestDownTo256Levels)
{
    // The root is the first level: a chain of n bones below it reaches level n + 1.
    const auto chain = [](int bones) {
        std::string text = ":root\n:bonedata\n";
        for (int i = 0; i < bones; ++i)
            text += "begin\nname b" + std::to_string(i) + "\ndirection 0 1 0\nlength 1\ndof rx\nend\n";
        text += ":hierarchy\nbegin\n";
        // Built from the bottom up, so that every line moves a whole chain.
        for (int i = bones - 2; i >= 0; --i)
            text += "b" + std::to_string(i) + " b" + std::to_string(i + 1) + "\n";
        return text + "end\n";
    };
    KZelIOSettings* settings = KZelIOSettings::Create(mManager, "IOSRoot");
    // With the root, 255 bones make 256 levels and import; 256 bones make 257 and must fail.
    for (int bones : {255, 256}) {
        const std::string path = mFolder / "chain.asf";
        zeltest::WriteBytes(path, chain(bones));
        KZelScene* scene = KZelScene::Create(mManager, "scene");
        KZelImporter* importer = KZelImporter::Create(mManager, "importer");
        // The settings serve both rounds, while scene and importer are made anew, so the first
        // chain can't affect the second.
        ASSERT_TRUE(importer->Initialize(path.c_str(), -1, settings));
        EXPECT_EQ(importer->Import(scene), bones == 255) << bones;
        importer->Destroy();
        scene->Destroy();
    }
    settings->Destroy();
}

} // namespace
