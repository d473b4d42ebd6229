/*
 * Checks the scene renaming strategies on small scenes and on single names. The fixture gives each
 * test a fresh scene, Node hangs named nodes in it, and the tests compare names after EncodeScene
 * and DecodeScene. Encoded and Decoded carry one text through a KName instead. A strategy object
 * remembers the names it has given out, so the order of calls within a test decides which counts
 * are expected. The number that the Zel6 rules add to a name such as "Scene" outlives the
 * strategy, so those tests compare numbers with each other and not with fixed values.
 */
#include "../support/managerfixture.h"

#include "geometry/kzelshape.h"
#include "geometry/kzelsurfacematerial.h"
#include "io/kzelrenamingstrategybase.h"
#include "scene/kname.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

class SceneStrategyTest : public zeltest::ManagerTest
{
protected:
    // A fatal failure inside the base SetUp returns from that function alone. The wrapper stops
    // this one as well, so that no scene is asked of a manager that was not made.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }
    // Creating the node in the scene does not choose its parent; AddChild does, and the Tamo rules
    // count names per parent path.
    KZelNode* Node(KZelNode* parent, const char* name)
    {
        KZelNode* node = KZelNode::Create(mScene, name);
        parent->AddChild(node);
        return node;
    }
    KZelNode* Root() { return mScene->GetRootNode(); }

    KZelScene* mScene = nullptr;
};

// The parent name has to be set before encoding, because the Tamo rules count a name under it.
// With the default, every call shares one parent.
std::string Encoded(KZelRenamingStrategyBase& strategy, const char* text, bool alternative = false,
                    const char* parent = "")
{
    KName name(text);
    name.SetParentName(parent);
    strategy.EncodeString(name, alternative);
    return name.GetCurrentName();
}

// The flag is reported apart from the text, since a name can change while DecodeString still
// answers false.
std::string Decoded(KZelRenamingStrategyBase& strategy, const char* text, bool* result = nullptr)
{
    KName name(text);
    const bool decoded = strategy.DecodeString(name);
    if (result)
        *result = decoded;
    return name.GetCurrentName();
}

/// The number after the last "_ncl1_".
int CountOf(const std::string& name) { return std::stoi(name.substr(name.rfind("_ncl1_") + 6)); }

} // namespace

TEST_F(SceneStrategyTest, RepetitionsAreCountedAcrossAllClassesAndComeBack)
{
    KZelNode* first = Node(Root(), "Arm");
    KZelNode* second = Node(first, "Arm");
    KZelSurfaceMaterial* material = KZelSurfaceMaterial::Create(mScene, "Arm");
    KZelNode* spaced = Node(Root(), "ns:Leg");
    KZelRenamingStrategyZel5 strategy;
    EXPECT_TRUE(strategy.EncodeScene(mScene));
    EXPECT_STREQ(first->GetName(), "Arm");
    // One count serves nodes and materials alike: the first "Arm" stays bare, the node below it
    // gets 1 and the material gets 2.
    EXPECT_STREQ(second->GetName(), "Arm_ncl1_1");
    EXPECT_STREQ(material->GetName(), "Arm_ncl1_2");
    EXPECT_EQ(spaced->GetNameSpaceOnly(), "ns");

    EXPECT_TRUE(strategy.DecodeScene(mScene));
    for (KZelObject* object : std::vector<KZelObject*>{first, second, material})
        EXPECT_STREQ(object->GetName(), "Arm");
    EXPECT_EQ(spaced->GetNameSpaceOnly(), "") << "decoding leaves no namespace";
    // The first decoding has cut the counts off, so a second one finds nothing to undo and says
    // so.
    EXPECT_FALSE(strategy.DecodeScene(mScene));
}

TEST_F(SceneStrategyTest, ARenamedNameIsCheckedAgainUntilItIsFree)
{
    KZelRenamingStrategyZel5 strategy;
    EXPECT_EQ(Encoded(strategy, "A"), "A");
    EXPECT_EQ(Encoded(strategy, "A_ncl1_1"), "A_ncl1_1");
    // The plain "A" is taken and so is the candidate with count 1, which was given out as a
    // literal name above; the search goes on to 2.
    EXPECT_EQ(Encoded(strategy, "A"), "A_ncl1_2");
    EXPECT_EQ(Encoded(strategy, ""), "");
    // An empty name is registered like another, so its repetition consists of the mark and count
    // alone.
    EXPECT_EQ(Encoded(strategy, ""), "_ncl1_1");
    strategy.CleanUp();
    EXPECT_EQ(Encoded(strategy, "A"), "A") << "CleanUp starts from scratch";
}

TEST_F(SceneStrategyTest, DecodingKeepsOrDropsTheLetterCaseRecordByFormat)
{
    KZelRenamingStrategyZel5 standard;
    KZelRenamingStrategyAnimora animora;
    bool result = false;
    // The record "lu6" is a bit mask by letter position: 6 is binary 110, so letters 1 and 2, "r"
    // and "m", become upper case.
    EXPECT_EQ(Decoded(standard, "Arm_ncl1_1_ncl2_lu6", &result), "ARM");
    EXPECT_TRUE(result);
    // Here just the count is cut out, and the case record behind it stays in the name as text.
    EXPECT_EQ(Decoded(animora, "Arm_ncl1_1_ncl2_lu6", &result), "Arm_ncl2_lu6");
    EXPECT_TRUE(result);
    EXPECT_EQ(Decoded(animora, "Arm_ncl2_lu6", &result), "Arm_ncl2_lu6");
    EXPECT_FALSE(result);
    EXPECT_EQ(Decoded(standard, "Arm(1a)", &result), "Arm(1a)");
    EXPECT_FALSE(result);
}

TEST_F(SceneStrategyTest, TheSceneCounterKeepsCountingInASecondExport)
{
    KZelNode* scene = Node(Root(), "Scene");
    KZelNode* upper = Node(Root(), "SCENE");
    KZelNode* other = Node(Root(), "Scenes");
    {
        KZelRenamingStrategyZel6 strategy;
        EXPECT_TRUE(strategy.EncodeScene(mScene));
    }
    // Earlier tests in the same process may have advanced the counter, so the first number is read
    // from the name and the later ones are expected relative to it.
    const std::string first = scene->GetName();
    ASSERT_EQ(first.rfind("Scene_ncl1_", 0), 0u) << first;
    // The match ignores letter case, and "SCENE" takes the number right after the one "Scene" got.
    // "Scenes" below is a different word and gets none.
    EXPECT_EQ(upper->GetName(), "SCENE_ncl1_" + std::to_string(CountOf(first) + 1));
    EXPECT_STREQ(other->GetName(), "Scenes");

    KZelNode* again = Node(Root(), "scene");
    KZelRenamingStrategyZel6 second;
    second.EncodeScene(mScene);
    // The two names marked by the first export no longer equal "Scene", so they use up no number
    // and this node gets the first number plus 2.
    EXPECT_EQ(again->GetName(), "scene_ncl1_" + std::to_string(CountOf(first) + 2));
    EXPECT_EQ(Encoded(second, "Scene", true), "Scene") << "the alternative rule leaves it";
}

TEST_F(SceneStrategyTest, ShapesKeepTheirNamesUnderTheVersion6Rules)
{
    Node(Root(), "Body");
    KZelShape* shape = KZelShape::Create(mScene, "Body");
    KZelRenamingStrategyZel6 zel6;
    zel6.EncodeScene(mScene);
    EXPECT_STREQ(shape->GetName(), "Body");

    KZelRenamingStrategyZel5 zel5;
    zel5.EncodeScene(mScene);
    // The Zel6 pass left both names equal, so the shape is still a repetition of the node when the
    // Zel5 rules, which count shapes too, reach it.
    EXPECT_STREQ(shape->GetName(), "Body_ncl1_1");
}

TEST_F(SceneStrategyTest, SomeStrategiesLeaveScenesUntouched)
{
    // The names hold a space and repeat each other, so a strategy that coded characters or counted
    // repetitions would show it.
    KZelNode* node = Node(Root(), "my arm");
    KZelNode* twin = Node(Root(), "my arm");
    std::unique_ptr<KZelRenamingStrategyBase> strategies[] = {std::make_unique<KZelRenamingStrategyZel7>(),
                                                              std::make_unique<KZelRenamingStrategyDremor>()};
    for (auto& strategy : strategies) {
        EXPECT_TRUE(strategy->EncodeScene(mScene));
        EXPECT_TRUE(strategy->DecodeScene(mScene));
        EXPECT_STREQ(node->GetName(), "my arm");
        EXPECT_STREQ(twin->GetName(), "my arm");
    }
    KZelRenamingStrategyZel7 zel7;
    EXPECT_EQ(Encoded(zel7, "my arm"), "my arm");
    EXPECT_EQ(Decoded(zel7, "Arm_ncl1_1"), "Arm_ncl1_1");
}

TEST_F(SceneStrategyTest, DremorCodesCharactersOfEachName)
{
    // A replaced character becomes "ZELASC" and its code in three decimal digits: "-" is 45, hence
    // 045, and the space is 32, hence 032.
    KZelRenamingStrategyDremor strategy;
    const struct
    {
        const char* mName;
        const char* mEncoded;
    } cases[] = {
        {"Leg-L", "LegZELASC045L"}, {"my arm", "myZELASC032arm"}, {"a.b_c", "a.b_c"}, {"3D", "3D"}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(Encoded(strategy, c.mName), c.mEncoded);
        EXPECT_EQ(Encoded(strategy, c.mName), c.mEncoded) << "no registry: repetitions stay";
        EXPECT_EQ(Decoded(strategy, c.mEncoded), c.mName);
    }
}

TEST_F(SceneStrategyTest, TamoCodesCharactersAndCountsPerParentPath)
{
    KZelRenamingStrategyTamo strategy;
    EXPECT_EQ(Encoded(strategy, "3D"), "ZELASC051D");
    EXPECT_EQ(Encoded(strategy, "ns:Arm"), "ns:Arm");
    // A colon with a name behind it separates a namespace and stays. With nothing behind it, it is
    // coded as 58, so "a:b:" keeps its first colon and loses its last.
    EXPECT_EQ(Encoded(strategy, "ns:"), "nsZELASC058");
    EXPECT_EQ(Encoded(strategy, "a:b:"), "a:bZELASC058");
    EXPECT_EQ(Encoded(strategy, "a:b", true), "aZELASC058b");
    EXPECT_EQ(Encoded(strategy, ""), "ZELASC000");
    EXPECT_EQ(Decoded(strategy, "ZELASC000"), "");
    EXPECT_EQ(Encoded(strategy, "Leg", false, "Hips"), "Leg");
    EXPECT_EQ(Encoded(strategy, "Leg", false, "Spine"), "Leg");
    EXPECT_EQ(Encoded(strategy, "Leg", false, "Hips"), "Leg_ncl1_1");
    // The alternative rule registers the name without its parent. The earlier "Leg" entries under
    // Hips and Spine do not clash with it, but the next call does, even though the parent differs.
    EXPECT_EQ(Encoded(strategy, "Leg", true, "Hips"), "Leg") << "the name alone has not been given out";
    EXPECT_EQ(Encoded(strategy, "Leg", true, "Spine"), "Leg_ncl1_1");
    bool result = false;
    EXPECT_EQ(Decoded(strategy, "myZELASC032arm_ncl1_1", &result), "my arm");
    EXPECT_TRUE(result);
    EXPECT_EQ(Decoded(strategy, "myZELASC032arm", &result), "my arm");
    EXPECT_FALSE(result) << "only the repetition count counts";
}

TEST_F(SceneStrategyTest, TamoKeepsNamesUniquePerParentPathInAScene)
{
    KZelNode* hips = Node(Root(), "Hips");
    KZelNode* spine = Node(Root(), "Spine");
    KZelNode* left = Node(hips, "Leg");
    KZelNode* right = Node(hips, "Leg");
    KZelNode* other = Node(spine, "Leg");
    KZelNode* deep = Node(left, "Foot:");
    KZelRenamingStrategyTamo strategy;
    EXPECT_TRUE(strategy.EncodeScene(mScene));
    EXPECT_STREQ(left->GetName(), "Leg");
    EXPECT_STREQ(right->GetName(), "Leg_ncl1_1");
    EXPECT_STREQ(other->GetName(), "Leg");
    EXPECT_STREQ(deep->GetName(), "FootZELASC058");

    EXPECT_TRUE(strategy.DecodeScene(mScene));
    for (KZelNode* node : {left, right, other})
        EXPECT_STREQ(node->GetName(), "Leg");
    EXPECT_STREQ(deep->GetName(), "Foot:");
}

// Several exports at once never hand out the same "SCENE" number.
TEST(SceneStrategyConcurrencyTest, TheSceneCounterGivesEachNameItsOwnNumber)
{
    constexpr int kPerThread = 500;
    std::vector<std::string> numbers[2];
    auto run = [](std::vector<std::string>& out) {
        for (int i = 0; i < kPerThread; ++i) {
            // A new strategy in each round has no memory of earlier names, so distinct results can
            // come from the shared counter alone.
            KZelRenamingStrategyZel6 strategy;
            KName name("Scene");
            strategy.EncodeString(name, false);
            out.push_back(name.GetCurrentName());
        }
    };
    std::thread a(run, std::ref(numbers[0]));
    std::thread b(run, std::ref(numbers[1]));
    a.join();
    b.join();
    std::set<std::string> distinct(numbers[0].begin(), numbers[0].end());
    distinct.insert(numbers[1].begin(), numbers[1].end());
    // Equal names collapse in the set, so a single number handed out twice would bring the size
    // below 1000.
    EXPECT_EQ(distinct.size(), 2u * kPerThread);
}
