// The inputs that once made the OBJ or DXF fuzz target fail, read again with the target's
// promises.

#include "../support/managerfixture.h"
#include "../support/meshreadchecks.h"
#include "../support/regressions.h"
#include "../support/scratchfolder.h"

#include <memory>

namespace zeltest {

namespace {

// Each stored input of a format goes through one MeshReadSession, and the promise check must
// answer with an empty text.
class ObjDxfRegressionTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mSession = std::make_unique<MeshReadSession>(*mManager, mFolder.Path());
    }
    void TearDown() override
    {
        // The session was built on the manager, so it is dropped before the base class takes its
        // turn.
        mSession.reset();
        ManagerTest::TearDown();
    }

    ScratchFolder mFolder;
    std::unique_ptr<MeshReadSession> mSession;
};

TEST_F(ObjDxfRegressionTest, Obj)
{
    for (const RegressionInput& input : RegressionInputs("formats", "obj")) {
        // Names the input in the failure output, because EXPECT_EQ lets the loop go on to the next
        // one.
        SCOPED_TRACE(input.mName);
        EXPECT_EQ(BrokenObjReadPromise(*mSession, input.mBytes), "");
    }
}

TEST_F(ObjDxfRegressionTest, Dxf)
{
    for (const RegressionInput& input : RegressionInputs("formats", "dxf")) {
        SCOPED_TRACE(input.mName);
        EXPECT_EQ(BrokenDxfReadPromise(*mSession, input.mBytes), "");
    }
}

} // namespace

} // namespace zeltest
