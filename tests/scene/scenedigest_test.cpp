// The scene digest the writer tests rely on: it notices each kind of change a writer could
// leave behind, and it is the same for two scenes built alike.

#include "../support/managerfixture.h"
#include "../support/richscene.h"
#include "../support/scenedigest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zeltest;

// Gives each test one rich scene in the fixture's manager. The tests that walk a table of changes
// leave it alone and build a scene in a manager of their own for each row, so no edit carries over
// into the next.
class SceneDigestTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in a called function ends only that function, so without this wrapper
        // the scene would be built even after a failed base set-up.
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mRich = MakeRichScene(mManager);
        ASSERT_NE(mRich.mScene, nullptr);
    }

    RichScene mRich;
};

TEST_F(SceneDigestTest, TwoScenesBuiltAlikeHaveOneDigest)
{
    RichScene other = MakeRichScene(mManager);
    const SceneDigest first = SceneDigest::Of(*mRich.mScene);
    const SceneDigest second = SceneDigest::Of(*other.mScene);
    EXPECT_TRUE(first == second) << first.Explain(second);
    EXPECT_EQ(first.Hash(), second.Hash());
    // A second digest of the untouched scene has to repeat the hash, so taking one may not alter
    // what it reads.
    EXPECT_EQ(first.Hash(), SceneDigest::Of(*mRich.mScene).Hash());
}

// One row of a table: an edit to a freshly built scene, and the texts that must turn up when the
// digests from before and after it are compared.
struct Change
{
    const char* mName;
    std::function<void(RichScene&)> mApply;
    std::vector<std::string> mNamed; ///< texts the differences hold
};

// Applies each edit to a scene of its own and asks two things: that the hash changes, and that
// Explain tells where. Entries go by class, name and number, as in KZelNode::root#0, so a renaming
// reads as one entry gone and one new.
TEST_F(SceneDigestTest, EachChangeIsNamed)
{
    const Change changes[] = {
        {"a value", [](RichScene& r) { r.mSpot->LclTranslation.Set(zelVectorTemplate3<double>(5, 5, 5.5)); },
         {"KZelNode::Key_spot#0 .Lcl Translation"}},
        {"a name", [](RichScene& r) { r.mBox->SetName("root"); }, {"KZelNode::box_root#0 is gone", "KZelNode::root#0 is new"}},
        {"a key's time",
         [](RichScene& r) {
             KZelAnimCurve* curve = r.mCamera->LclRotation.GetCurve<KZelAnimCurve>(
                 static_cast<KZelAnimLayer*>(r.mWalk->GetMember(0)), "Y", false);
             // One unit of the raw time count is far less than a frame, so a digest that rounded
             // key times would miss this edit.
             curve->KeySetTime(1, KTime(curve->KeyGetTime(1).Get() + 1));
         },
         {" key 1: "}},
        {"a vertex",
         [](RichScene& r) {
             // Point 0 moves from z 0 to 0.25 while the count stays at 8, so the text has to quote
             // the item that differs and not only the sizes.
             r.mBody->GetMesh()->SetControlPointAt(KZelVector4(0.0, 0.0, 0.25, 1.0), 0);
         },
         {"KZelMesh::BodyShape#0 control points: 8 items became 8 items, item 0 '(0 0 0 1)' became '(0 0 0.25 1)'"}},
        {"a material index",
         [](RichScene& r) {
             r.mBody->GetMesh()->GetLayer(0)->GetMaterials()->GetIndexArray().SetAt(2, 1);
         },
         {"KZelMesh::BodyShape#0 layer 0 LayerElementMaterial index: 6 items became 6 items, item 2 '0' became '1'"}},
        // A renaming may leave the name as it was and a namespace behind.
        {"a namespace", [](RichScene& r) { r.mBox->SetNameSpace(KString("box")); },
         {"KZelNode::box_root#0 object:", "namespace 'box'"}},
        {"a connection", [](RichScene& r) { r.mBox->DisconnectSrcObject(r.mBox->GetMaterial(1)); },
         {"KZelNode::box_root#0 sources"}},
        {"a new object", [](RichScene& r) { KZelVideo::Create(r.mScene, "Extra"); }, {"KZelVideo::Extra#0 is new"}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.mName);
        KZelSdkManager* manager = KZelSdkManager::Create();
        RichScene rich = MakeRichScene(manager);
        const SceneDigest before = SceneDigest::Of(*rich.mScene);
        change.mApply(rich);
        const SceneDigest after = SceneDigest::Of(*rich.mScene);
        EXPECT_NE(before.Hash(), after.Hash());
        const std::string explained = before.Explain(after);
        for (const std::string& named : change.mNamed)
            EXPECT_NE(explained.find(named), std::string::npos) << named << " in" << explained;
        // The digests go out of scope after the manager is destroyed, so their destructors must
        // not reach into the scene.
        manager->Destroy();
    }
}

// Both digests are taken with the same options. Without them the two edits would show, as the
// table above has it: a changed translation and a new KZelVideo::Extra#0.
TEST_F(SceneDigestTest, OptionsLeaveOutPropertiesAndClasses)
{
    SceneDigestOptions options;
    options.mIgnoredProperties.insert("Lcl Translation");
    options.mIgnoredClasses.insert("KZelVideo");
    const SceneDigest before = SceneDigest::Of(*mRich.mScene, options);
    mRich.mSpot->LclTranslation.Set(zelVectorTemplate3<double>(1, 2, 3));
    KZelVideo::Create(mRich.mScene, "Extra");
    const SceneDigest after = SceneDigest::Of(*mRich.mScene, options);
    EXPECT_TRUE(before == after) << before.Explain(after);
}

// Takes two digests on each side of an edit. The plain ones must stay equal, since the set of
// connections is the same, and the ordered ones must name the list that was shuffled.
TEST_F(SceneDigestTest, TheOrderOfConnectionsCountsWhenAsked)
{
    // A connection made again goes last in the lists it is in: a reordering and nothing else.
    const Change changes[] = {
        {"a destination",
         [](RichScene& r) {
             // Metal hangs from the box as well as the scene, so connecting it to the scene again
             // puts the scene behind the box among its destinations.
             KZelSurfaceMaterial* metal = r.mBox->GetMaterial(0);
             r.mScene->DisconnectSrcObject(metal);
             r.mScene->ConnectSrcObject(metal);
         },
         {"KZelSurfacePhong::Metal#0 destinations"}},
        {"a member of the document",
         [](RichScene& r) {
             r.mScene->DisconnectSrcObject(r.mWalk);
             r.mScene->ConnectSrcObject(r.mWalk);
         },
         {"KZelScene::rich#0 sources"}},
        {"a source of a property",
         [](RichScene& r) {
             // The curve nodes of both stacks meet there.
             KZelObject* walking = r.mHips->LclTranslation.GetSrcObject(0);
             r.mHips->LclTranslation.DisconnectSrcObject(walking);
             r.mHips->LclTranslation.ConnectSrcObject(walking);
         },
         {"KZelNode::Hips#0 .Lcl Translation"}},
    };
    SceneDigestOptions ordered;
    ordered.mConnectionOrder = true;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.mName);
        KZelSdkManager* manager = KZelSdkManager::Create();
        RichScene rich = MakeRichScene(manager);
        const SceneDigest before = SceneDigest::Of(*rich.mScene);
        const SceneDigest orderedBefore = SceneDigest::Of(*rich.mScene, ordered);
        change.mApply(rich);
        const SceneDigest after = SceneDigest::Of(*rich.mScene);
        EXPECT_TRUE(before == after) << before.Explain(after);
        const std::string explained = orderedBefore.Explain(SceneDigest::Of(*rich.mScene, ordered));
        for (const std::string& named : change.mNamed)
            EXPECT_NE(explained.find(named), std::string::npos) << named << " in" << explained;
        manager->Destroy();
    }
}

TEST_F(SceneDigestTest, SameNamesAreNumberedByWhereTheyHang)
{
    // Two clusters of one name, made in either order: the skin's order numbers them, so a
    // file that stores the objects in another order reads back to the same digest.
    auto skinned = [this](bool reversed) {
        KZelScene* scene = KZelScene::Create(mManager, "skinned");
        KZelMesh* mesh = richscene::Cube(scene, "Mesh", 0.0);
        richscene::Child(scene, nullptr, "Mesh", mesh, {0, 0, 0});
        KZelNode* first = richscene::Child(scene, nullptr, "First", nullptr, {0, 1, 0});
        KZelNode* second = richscene::Child(scene, nullptr, "Second", nullptr, {0, 2, 0});
        KZelCluster* clusters[2];
        // When reversed, the cluster made first lands in slot 1 and the second in slot 0. The
        // later steps go by slot, so creation order is the only difference between the two scenes.
        clusters[reversed ? 1 : 0] = KZelCluster::Create(scene, "cluster");
        clusters[reversed ? 0 : 1] = KZelCluster::Create(scene, "cluster");
        // The two clusters get different links, points and weights; numbered by creation, #0 and
        // #1 would trade contents and the digests would differ.
        clusters[0]->SetLink(first);
        clusters[0]->AddControlPointIndex(0, 1.0);
        clusters[1]->SetLink(second);
        clusters[1]->AddControlPointIndex(7, 0.5);
        KZelSkin* skin = KZelSkin::Create(scene, "Skin");
        mesh->AddDeformer(skin);
        skin->AddCluster(clusters[0]);
        skin->AddCluster(clusters[1]);
        return SceneDigest::Of(*scene);
    };
    const SceneDigest inOrder = skinned(false);
    const SceneDigest reversed = skinned(true);
    EXPECT_TRUE(inOrder == reversed) << inOrder.Explain(reversed);
    // Equality alone would also pass if both scenes were numbered wrongly in the same way. The
    // skin's second cluster must be #1, and its one index is 7.
    EXPECT_EQ(inOrder.GetEntries().at("KZelCluster::cluster#1").at("indices"), "1 items | 7");
}

} // namespace
