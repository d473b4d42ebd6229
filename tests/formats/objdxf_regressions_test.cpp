// The inputs that once made the OBJ or DXF fuzz target fail, read again with the target's
// promises.

#include "../support/managerfixture.h"
#include "../support/meshreadchecks.h"
#include "../support/regressions.h"
#include "../support/scratchfolder.h"

namespace zeltest {

namespace {

class ObjDxfRegressionTest : public ManagerTest
{
protected:
    ScratchFolder mFolder;
};

TEST_F(ObjDxfRegressionTest, Obj)
{
    for (const RegressionInput& input : RegressionInputs("formats", "obj")) {
        SCOPED_TRACE(input.mName);
        EXPECT_EQ(BrokenObjReadPromise(*mManager, mFolder.Path(), input.mBytes), "");
    }
}

TEST_F(ObjDxfRegressionTest, Dxf)
{
    for (const RegressionInput& input : RegressionInputs("formats", "dxf")) {
        SCOPED_TRACE(input.mName);
        EXPECT_EQ(BrokenDxfReadPromise(*mManager, mFolder.Path(), input.mBytes), "");
    }
}

} // namespace

} // namespace zeltest
