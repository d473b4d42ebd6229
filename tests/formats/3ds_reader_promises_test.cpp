// The inputs that once made the 3DS fuzz target fail, read again with the target's promises,
// and the promises themselves on files that keep them.

#include "3ds_reader_support.h"

#include "support/read3dschecks.h"
#include "support/regressions.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

// Keeps one Read3dsSession on the fixture's manager and scratch folder, so all inputs of a test
// pass through the same session.
class Reader3dsPromisesTest : public Reader3dsTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Reader3dsTest::SetUp());
        // Has to follow the base SetUp, since it dereferences the manager.
        mSession = std::make_unique<zeltest::Read3dsSession>(*mManager, mFolder.Path());
    }
    void TearDown() override
    {
        // The session refers to the manager, so it goes before the base tears down.
        mSession.reset();
        Reader3dsTest::TearDown();
    }

    std::unique_ptr<zeltest::Read3dsSession> mSession;
};

} // namespace

TEST_F(Reader3dsPromisesTest, InputsThatOnceBrokeOneKeepThemNow)
{
    for (const zeltest::RegressionInput& input : zeltest::RegressionInputs("formats", "3ds")) {
        SCOPED_TRACE(input.mName);
        // An empty string means every promise held; otherwise the text lands in the failure
        // message. EXPECT lets the loop go on to the next input, and the trace names the one at
        // fault.
        EXPECT_EQ(zeltest::Broken3dsReadPromise(*mSession, input.mBytes), "");
    }
}

TEST_F(Reader3dsPromisesTest, ReadFilesKeepThePromises)
{
    MeshChunks mesh;
    mesh.points = CubePoints();
    mesh.faces = CubeFaces();
    // Mask 3 has two bits set, so each face is in two smoothing groups at once.
    mesh.smoothing = std::vector<uint32_t>(12, 3);
    // The two nodes name each other as parent, which closes a cycle.
    const std::string nodes = KfNode(OBJECT_NODE_TAG, 0, "Box", 1) + KfNode(OBJECT_NODE_TAG, 1, "Box", 0,
                                                                             Chunk(INSTANCE_NAME, Str("Twin")));
    // Besides a whole file this runs three stray bytes and an empty input: the promises also cover
    // reads that cannot succeed.
    for (const std::string& bytes : {File3ds(Mesh("Box", mesh), nodes), std::string("3ds"), std::string()})
        EXPECT_EQ(zeltest::Broken3dsReadPromise(*mSession, bytes), "");
}

TEST_F(Reader3dsPromisesTest, TheParentCheckSeesANodeOutsideTheTree)
{
    // Created in the scene but attached to no parent, so its chain never reaches the root until
    // AddChild below.
    KZelNode* loose = KZelNode::Create(mScene, "Loose");
    std::string why;
    EXPECT_FALSE(zeltest::EveryParentChainEndsAtTheRoot(*mScene, &why));
    EXPECT_NE(why.find("Loose"), std::string::npos);
    mScene->GetRootNode()->AddChild(loose);
    EXPECT_TRUE(zeltest::EveryParentChainEndsAtTheRoot(*mScene));
}
