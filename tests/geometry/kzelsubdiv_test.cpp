/*
 * Exercises a subdivision attribute that keeps one mesh pointer per level, plus separate base,
 * finest and current meshes. Levels must be sized with InitSubdivLevel before a mesh can be set.
 * The tests follow how the level setter, the base and finest setters and a resize each affect what
 * the getters return, and check that a mesh survives the attribute that refers to it.
 */
#include "kzelgeometrytestsupport.h"

#include "geometry/kzelmesh.h"
#include "geometry/kzelsubdiv.h"

namespace zeltest {
namespace {

class SubdivTest : public GeometryTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp only returns from that function, so it has to be
        // passed on here before any object is made.
        ASSERT_NO_FATAL_FAILURE(GeometryTest::SetUp());
        mSubdiv = Make<KZelSubdiv>("subdiv");
        ASSERT_NE(mSubdiv, nullptr);
        for (KZelMesh*& mesh : mMeshes)
            mesh = Make<KZelMesh>("level");
    }

    KZelSubdiv* mSubdiv = nullptr;
    KZelMesh* mMeshes[4] = {};
};

TEST_F(SubdivTest, MembersAreZeroUntilTheLevelsAreSized)
{
    EXPECT_EQ(mSubdiv->GetAttributeType(), KZelNodeAttribute::eAttributeSubdiv);
    EXPECT_EQ(mSubdiv->GetLevelCount(), 0);
    EXPECT_EQ(mSubdiv->GetCurrentLevel(), 0);
    EXPECT_EQ(mSubdiv->GetSubdivScheme(), 0);
    EXPECT_EQ(mSubdiv->GetCurrentMesh(), nullptr);
    // With no levels there is no slot to fill, so both setters refuse and the base stays null.
    EXPECT_FALSE(mSubdiv->SetBaseMesh(mMeshes[0]));
    EXPECT_FALSE(mSubdiv->SetFinestMesh(mMeshes[0]));
    EXPECT_EQ(mSubdiv->GetBaseMesh(), nullptr);
}

TEST_F(SubdivTest, TheCurrentMeshFollowsTheFinestCacheOnly)
{
    mSubdiv->InitSubdivLevel(3, KZelSubdiv::SubdivScheme(0), KZelSubdiv::TessPattern(3));
    EXPECT_EQ(mSubdiv->GetLevelCount(), 3);
    EXPECT_EQ(mSubdiv->GetTessPattern(), 3);
    EXPECT_EQ(mSubdiv->GetBaseMesh(), nullptr);
    EXPECT_EQ(mSubdiv->GetFinestMesh(), nullptr);
    EXPECT_EQ(mSubdiv->GetMesh(1), nullptr);

    // Level 2 is the last of three, so GetFinestMesh sees the new mesh at once. The current level
    // moves too, but the current mesh stays null until SetFinestMesh is called.
    mSubdiv->SetSubdivLevelMesh(2, mMeshes[2]);
    EXPECT_EQ(mSubdiv->GetFinestMesh(), mMeshes[2]);
    EXPECT_EQ(mSubdiv->GetCurrentLevel(), 2);
    EXPECT_EQ(mSubdiv->GetCurrentMesh(), nullptr) << "the finest cache is not refreshed";
    EXPECT_TRUE(mSubdiv->SetFinestMesh(mMeshes[2]));
    EXPECT_EQ(mSubdiv->GetCurrentMesh(), mMeshes[2]);

    // Levels 3 and -1 lie outside 0 to 2. They are ignored and leave the current level at 2.
    mSubdiv->SetSubdivLevelMesh(3, mMeshes[3]);
    mSubdiv->SetSubdivLevelMesh(-1, mMeshes[3]);
    EXPECT_EQ(mSubdiv->GetCurrentLevel(), 2);
    EXPECT_TRUE(mSubdiv->SetBaseMesh(mMeshes[0]));
    EXPECT_EQ(mSubdiv->GetBaseMesh(), mMeshes[0]);
    EXPECT_EQ(mSubdiv->GetMesh(0), nullptr) << "the base is read with GetBaseMesh";
    EXPECT_EQ(mSubdiv->GetMesh(2), mMeshes[2]);
    EXPECT_EQ(mSubdiv->GetMesh(3), nullptr);
}

TEST_F(SubdivTest, ResizingKeepsTheLowerLevelsAndOwnsNoMesh)
{
    mSubdiv->InitSubdivLevel(4);
    for (int level = 0; level < 4; ++level)
        mSubdiv->SetSubdivLevelMesh(level, mMeshes[level]);
    // Shrinking from 4 to 2 drops levels 2 and 3, so level 1 becomes the finest. Unlike setting a
    // level's mesh, a resize also updates the current mesh.
    mSubdiv->InitSubdivLevel(2);
    EXPECT_EQ(mSubdiv->GetLevelCount(), 2);
    EXPECT_EQ(mSubdiv->GetBaseMesh(), mMeshes[0]);
    EXPECT_EQ(mSubdiv->GetFinestMesh(), mMeshes[1]);
    EXPECT_EQ(mSubdiv->GetCurrentMesh(), mMeshes[1]);

    // A negative count is treated as 0 and clears the current mesh.
    mSubdiv->InitSubdivLevel(-5);
    EXPECT_EQ(mSubdiv->GetLevelCount(), 0);
    EXPECT_EQ(mSubdiv->GetCurrentMesh(), nullptr);

    mSubdiv->InitSubdivLevel(1);
    mSubdiv->SetBaseMesh(mMeshes[0]);
    mSubdiv->Destroy();
    EXPECT_EQ(mMeshes[0]->GetAttributeType(), KZelNodeAttribute::eAttributeMesh) << "the mesh outlives it";
    // No destination connection remains on the mesh once the attribute is gone.
    EXPECT_EQ(mMeshes[0]->GetDstObjectCount(), 0);
}

} // namespace
} // namespace zeltest
