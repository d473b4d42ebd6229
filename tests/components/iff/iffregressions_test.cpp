/*
 * Runs stored regression inputs and the fuzz seeds through IffPromiseBroken, which must return an
 * empty text for each; any other text is shown with the input's name.
 */
#include "support/iffchecks.h"
#include "support/regressions.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

// Every input that once broke the IFF fuzz target, and its seeds, keep the promises it checks.
TEST(IffRegressionTest, FuzzInputsKeepEveryPromise)
{
    zeltest::ScratchFolder folder;
    for (const zeltest::RegressionInput& input : zeltest::RegressionInputs("components", "iff")) {
        SCOPED_TRACE(input.mName);
        EXPECT_EQ(zeltest::IffPromiseBroken(input.mBytes, folder / "input.iff"), "");
    }
    const std::filesystem::path seeds = std::filesystem::path(ZEL_SOURCE_DIR) / ".." / "fuzz" / "corpus" / "iff";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(zeltest::IffPromiseBroken(bytes, folder / "input.iff"), "");
        ++count;
    }
    // An empty seed folder would let the loop pass without checking anything, so at least one file
    // is required.
    EXPECT_GT(count, 0);
}
