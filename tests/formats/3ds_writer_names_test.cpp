// Short names for 3DS files: the renaming strategy, and the writer shortening the names of the
// scene it writes, and only those.

#include "3ds_writer_support.h"

#include "formats/mesh/3ds/krenamingstrategy3ds.h"
#include "scene/kname.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

using Writer3dsNamesTest = Writer3dsTest;

// Runs the names through one strategy in the order given and returns the results at the same
// positions. The strategy remembers what it has handed out, so a result depends on the names
// before it, and tests that need a clean start use a new or cleared strategy. The tests first
// check the cutting and counting alone, then Clone, Clear and Rename, and last a whole write,
// where the file must hold the short names while the scene keeps its own.
std::vector<std::string> Shorten(KRenamingStrategy3DS& strategy, const std::vector<std::string>& names, int limit = 10)
{
    std::vector<std::string> results;
    for (const std::string& name : names) {
        KString text(name.c_str());
        strategy.MakeShortName(text, limit);
        results.push_back(text.Buffer());
    }
    return results;
}

} // namespace

TEST(Renaming3dsTest, NamesAreCutAndKeptApartByACounter)
{
    struct Case
    {
        // The names of a case go in together, since the collisions between them are what is
        // tested. mResults holds the expected name at the same index.
        std::vector<std::string> mNames;
        std::vector<std::string> mResults;
    };
    // Only the part up to the first "::" is dropped, so A::B::C becomes B::C. LeftForeArm is cut
    // to its first ten characters. LeftForeArmRoll would give the same ten, so it falls back to
    // the first seven, LeftFor, still without a counter. The next such name gets LeftFor1.
    const Case cases[] = {
        {{"Box", "Box", "Box"}, {"Box", "Box1", "Box2"}},
        {{"Skeleton::Hips", "A::B::C"}, {"Hips", "B::C"}},
        {{"LeftForeArm", "LeftForeArmRoll", "LeftForeArmTwist"}, {"LeftForeAr", "LeftFor", "LeftFor1"}},
        // A counter takes the place of the last characters rather than pass the limit, and
        // steps over a name handed out already.
        {{"ABCDEFGHIJ", "ABCDEFGHIJ"}, {"ABCDEFGHIJ", "ABCDEFGHI1"}},
        {{"Box", "Box1", "Box"}, {"Box", "Box1", "Box2"}},
        {{"ABCDEFGHIJ", "ABCDEFGHI1", "ABCDEFGHIJ"}, {"ABCDEFGHIJ", "ABCDEFGHI1", "ABCDEFGHI2"}},
    };
    for (const Case& c : cases) {
        // A strategy for each case keeps the Box of one case from counting as taken in another.
        KRenamingStrategy3DS strategy;
        EXPECT_EQ(Shorten(strategy, c.mNames), c.mResults);
    }
}

TEST(Renaming3dsTest, EveryNameHandedOutIsNewAndWithinTheLimit)
{
    // A thousand names that share their first seven characters need four-digit counters.
    std::vector<std::string> names;
    // Cut to seven characters, these names leave room for three digits, which end at 999. With
    // 1200 names the counter needs a fourth digit, and the stem has to give way to stay within 10.
    for (int i = 0; i < 1200; ++i)
        names.push_back("Object_Number_" + std::to_string(i));
    // Object_Num is exactly ten characters long and equals the first ten of the names above, so
    // names that need no cutting collide with names that were cut.
    for (int i = 0; i < 20; ++i)
        names.push_back("Object_Num");
    KRenamingStrategy3DS strategy;
    const std::vector<std::string> results = Shorten(strategy, names);
    std::set<std::string> apart;
    for (const std::string& result : results) {
        EXPECT_LE(result.size(), 10u) << result;
        EXPECT_TRUE(apart.insert(result).second) << result << " twice";
    }
}

TEST(Renaming3dsTest, ACloneStartsEmptyAsDoesAClearedStrategy)
{
    KRenamingStrategy3DS strategy;
    EXPECT_EQ(Shorten(strategy, {"Box"}), (std::vector<std::string>{"Box"}));
    // The clone is a separate object that the test has to free. Box is already taken in the
    // original, so getting it unchanged from the clone shows that the names were not copied along.
    KRenamingStrategy* clone = strategy.Clone();
    ASSERT_NE(clone, nullptr);
    KName name("Box");
    EXPECT_FALSE(clone->Rename(name));
    EXPECT_STREQ(name.GetCurrentName(), "Box");
    ZelSdkFreeObject(clone);

    // The original still remembers its own Box, whatever the clone has handed out since.
    KName again("Box");
    EXPECT_TRUE(strategy.Rename(again));
    EXPECT_STREQ(again.GetCurrentName(), "Box1");
    strategy.Clear();
    EXPECT_EQ(Shorten(strategy, {"Box"}), (std::vector<std::string>{"Box"}));

    KName longName("AVeryLongNodeName");
    // Rename returns false although the name has changed. In these checks true goes with an added
    // counter, so the result cannot be used to tell whether a name was cut.
    EXPECT_FALSE(strategy.Rename(longName));
    EXPECT_STREQ(longName.GetCurrentName(), "AVeryLongN") << "Rename cuts to 10";
}

TEST_F(Writer3dsNamesTest, TheFileGetsShortNamesAndTheScenesKeepTheirs)
{
    KZelNode* first = AddTriangle("LeftForeArm");
    KZelNode* second = AddTriangle("LeftForeArmRoll");
    // The material has exactly the name that the first node is cut to, which makes a node and a
    // material compete for it.
    KZelSurfacePhong* material = KZelSurfacePhong::Create(mScene, "LeftForeAr");
    first->AddMaterial(material);
    first->GetMesh()->InitMaterialIndices(KZelLayerElement::eAllSame);
    // This scene shares the manager but is not written, so its names must neither change nor be
    // restored wrongly.
    KZelScene* other = KZelScene::Create(mManager, "other");
    KZelNode* elsewhere = KZelNode::Create(other, "LeftForeArmTwist");
    other->GetRootNode()->AddChild(elsewhere);

    ASSERT_TRUE(Write().mOk);
    EXPECT_STREQ(first->GetName(), "LeftForeArm");
    EXPECT_STREQ(second->GetName(), "LeftForeArmRoll");
    EXPECT_STREQ(material->GetName(), "LeftForeAr");
    EXPECT_STREQ(elsewhere->GetName(), "LeftForeArmTwist");

    WrittenFile file(Path("out.3ds"));
    mesh3ds* mesh = file.Mesh("LeftForeAr");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->matgroupcount, 1);
    // The node took LeftForeAr, so the material gets a counter. Nodes and materials therefore draw
    // on one set of names. The result has 11 characters, so the ten-character limit of the node
    // names does not hold for it.
    EXPECT_STREQ(mesh->matgroups[0].name, "LeftForeAr1");
    FtkFreeMesh(&mesh);
    // LeftForeArmRoll becomes LeftFor because its first ten characters are taken by the first
    // node, just as in the table of cases.
    kfmesh3ds* node = file.KfMesh("LeftFor");
    EXPECT_NE(node, nullptr);
    FtkFreeKfMesh(&node);
}
