/*
 * Replays the stored "bvh" and "htr" regression inputs through one shared import session,
 * expecting an empty broken-promise report for each.
 */
#include "../support/managerfixture.h"
#include "../support/motionchecks.h"
#include "../support/regressions.h"
#include "../support/scratchfolder.h"

using namespace zelsdk_2012_0;
using zeltest::RegressionInput;

namespace {

class MotionRegressionTest : public zeltest::ManagerTest
{
protected:
    zeltest::ScratchFolder mFolder;
};

TEST_F(MotionRegressionTest, FuzzRegressionsKeepTheImportPromises)
{
    zeltest::MotionImportSession session(*mManager);
    for (const char* target : {"bvh", "htr"}) {
        const std::vector<RegressionInput> inputs = zeltest::RegressionInputs("formats", target);
        // Without inputs the loop below would pass having checked nothing; a failing input, by
        // contrast, doesn't keep the others from running.
        ASSERT_FALSE(inputs.empty()) << target;
        for (const RegressionInput& input : inputs)
            EXPECT_EQ(session.BrokenPromise(mFolder.Path(), input.mBytes, target), "")
                << target << "/" << input.mName;
    }
}

} // namespace
