// The promises of the writer's fuzz target, on its seeds and on every input that once broke one.

#include "../support/managerfixture.h"
#include "../support/regressions.h"
#include "../support/zel6writercheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace zeltest;

TEST_F(ManagerTest, Zel6WriterKeepsItsPromisesOnSeedsAndRegressions)
{
    Zel6WriterCheck check(*mManager);
    std::vector<RegressionInput> inputs = RegressionInputs("formats", "zel6writer");
    const std::filesystem::path seeds = std::filesystem::path(ZEL_SOURCE_DIR) / ".." / "fuzz" / "corpus" / "zel6writer";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(seeds, error)) {
        std::ifstream file(entry.path(), std::ios::binary);
        inputs.push_back({entry.path().filename().string(),
                          std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())});
    }
    EXPECT_GE(inputs.size(), 4u);
    for (const RegressionInput& input : inputs)
        EXPECT_EQ(check.Run(input.mBytes), "") << input.mName;
}

} // namespace
