/*
 * Replays the kept inputs and seeds of two fuzz targets as ordinary test cases. The helper gathers
 * both sources for a target into one list, and each test hands the bytes one by one to a checker
 * that answers an empty string when nothing is broken, or a text that shows up in the failure.
 */
#include "support/regressions.h"
#include "support/scratchfolder.h"
#include "support/vqcachechecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

/// The kept inputs of a cache fuzz target, then its seeds.
std::vector<zeltest::RegressionInput> Inputs(const char* target)
{
    std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("components", target);
    // The iterator throws if the seed folder does not exist, so lost seeds fail the test.
    const std::filesystem::path seeds = std::filesystem::path(ZEL_SOURCE_DIR) / ".." / "fuzz" / "corpus" / target;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        std::ifstream file(entry.path(), std::ios::binary);
        inputs.push_back({entry.path().filename().string(),
                          std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())});
    }
    return inputs;
}

// Every input that once broke a cache fuzz target, and its seeds, keep the promises it checks.
TEST(vqCacheRegressionTest, DescriptionInputsKeepEveryPromise)
{
    zeltest::ScratchFolder folder;
    const std::vector<zeltest::RegressionInput> inputs = Inputs("cachedescription");
    // With an empty list the loop below would pass without checking anything.
    EXPECT_FALSE(inputs.empty());
    for (const zeltest::RegressionInput& input : inputs) {
        SCOPED_TRACE(input.mName);
        EXPECT_EQ(zeltest::CacheDescriptionPromiseBroken(input.mBytes, folder.Path()), "");
    }
}

TEST(vqCacheRegressionTest, DataFileInputsKeepEveryPromise)
{
    zeltest::ScratchFolder folder;
    // The description is written once, before the loop, and stays in the folder that all data file
    // inputs share.
    ASSERT_TRUE(zeltest::WriteFuzzDescription(folder.Path()));
    const std::vector<zeltest::RegressionInput> inputs = Inputs("cachedatafile");
    EXPECT_FALSE(inputs.empty());
    for (const zeltest::RegressionInput& input : inputs) {
        SCOPED_TRACE(input.mName);
        EXPECT_EQ(zeltest::CacheDataFilePromiseBroken(input.mBytes, folder.Path()), "");
    }
}

} // namespace
