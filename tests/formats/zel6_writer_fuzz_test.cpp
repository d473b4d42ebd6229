// The promises of the writer's fuzz target, on its seeds and on every input that once broke one.

#include "../support/managerfixture.h"
#include "../support/regressions.h"
#include "../support/zel6writercheck.h"

#include <gtest/gtest.h>

namespace {

using namespace zeltest;

TEST_F(ManagerTest, Zel6WriterKeepsItsPromisesOnSeedsAndRegressions)
{
    Zel6WriterCheck check(*mManager);
    std::vector<RegressionInput> inputs = RegressionInputs("formats", "zel6writer");
    AddSeedInputs(inputs, "zel6writer");
    EXPECT_GE(inputs.size(), 4u);
    for (const RegressionInput& input : inputs)
        EXPECT_EQ(check.Run(input.mBytes), "") << input.mName;
}

} // namespace
