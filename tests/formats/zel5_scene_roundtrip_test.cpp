// A scene with characters, poses and takes together through a version-5 file and back: each
// part comes back beside the others, and only what the format has no place for is lost.

#include "zel5_fixture.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelconstraintaim.h"
#include "scene/kzelpose.h"
#include "scene/kzeltakeinfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zel5test;

// Puts a character, a bind pose, a character pose and two animated takes into one scene, saves it
// as version 5 and checks that each part returns tied to the same nodes. Stack and SetKeys build a
// take, and KeysOf collects its keys into the same list type, so written and read keys compare
// directly. Key times are whole KTime counts, and kSecond is the step they are spaced by. It
// already exceeds 32 bits, so the times need int64_t throughout.
constexpr int64_t kSecond = 46186158000LL;

using Keys = std::vector<std::pair<int64_t, float>>;

// Returns the layer and not the stack, since the layer is what SetKeys needs. Making the layer a
// member of the stack is what lets KeysOf find it again from the stack's name.
KZelAnimLayer* Stack(KZelScene* scene, const char* name)
{
    KZelAnimStack* stack = KZelAnimStack::Create(scene, name);
    KZelAnimLayer* layer = KZelAnimLayer::Create(scene, "Layer0");
    stack->AddMember(layer);
    return layer;
}

// A failed ASSERT here leaves only this function and the calling test carries on, so missing keys
// would show up again in the later comparisons.
void SetKeys(KZelProperty property, KZelAnimLayer* layer, unsigned channel, const Keys& keys)
{
    // Passing true asks for a curve node to be created when the property has none on this layer.
    // KeysOf passes false, so that looking for keys does not create anything.
    KZelAnimCurveNode* curveNode = property.GetCurveNode(layer, true);
    ASSERT_NE(curveNode, nullptr);
    KZelAnimCurve* curve = curveNode->GetCurve(channel);
    if (!curve)
        curve = curveNode->CreateCurve(curveNode->GetName(), channel);
    ASSERT_NE(curve, nullptr);
    KFCurve* fcurve = curve->GetKFCurve();
    for (const auto& key : keys)
        fcurve->KeySetValue(fcurve->KeyAdd(KTime(key.first)), key.second);
}

// Gives an empty list if the stack, layer, property, curve node or curve is missing, so a test can
// ask about a channel that was not animated. Only the first layer of the stack is looked at.
Keys KeysOf(KZelScene* scene, const char* stackName, KZelProperty property, unsigned channel)
{
    Keys keys;
    KZelAnimStack* stack = static_cast<KZelAnimStack*>(scene->FindSrcObject(KZelAnimStack::ClassId, stackName, 0));
    KZelAnimLayer* layer =
        stack ? static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0)) : nullptr;
    KZelAnimCurveNode* curveNode = layer && property.IsValid() ? property.GetCurveNode(layer, false) : nullptr;
    KZelAnimCurve* curve = curveNode ? curveNode->GetCurve(channel) : nullptr;
    // A null curve fails the condition at once, so the loop covers the missing case as well.
    for (int i = 0; curve && i < curve->KeyGetCount(); ++i)
        keys.emplace_back(curve->KeyGetTime(i).Get(), curve->KeyGetValue(i));
    return keys;
}

class Zel5SceneRoundTripTest : public Zel5Test, public ::testing::WithParamInterface<int>
{
};

TEST_P(Zel5SceneRoundTripTest, CharactersPosesAndTakesComeBackTogether)
{
    KZelNode* hips = AddNode("Hips");
    KZelNode* spine = AddNode("Spine", hips);

    const int heroIndex = mScene->CreateCharacter("Hero");
    ASSERT_GE(heroIndex, 0);
    KZelCharacter* hero = mScene->GetCharacter(heroIndex);
    KZelCharacterLink link;
    link.mNode = hips;
    link.mOffsetT = KZelVector4(0, 4, 0, 0);
    ASSERT_TRUE(hero->SetCharacterLink(eCharacterHips, link));
    // Starts from a fresh link; reusing the old one would carry the hips offset over to the spine.
    link = KZelCharacterLink();
    link.mNode = spine;
    ASSERT_TRUE(hero->SetCharacterLink(eCharacterSpine, link));
    hero->PullIterationCount.Set(6);

    KZelPose* bind = KZelPose::Create(mScene, "Bind");
    bind->SetIsBindPose(true);
    const KZelMatrix hipsMatrix(KZelVector4(1, 2, 3), KZelVector4(0, 90, 0), KZelVector4(1, 1, 1));
    bind->Add(hips, hipsMatrix, false, true);
    bind->Add(spine, KZelMatrix(), false, true);
    mScene->AddPose(bind);
    const int stance = mScene->CreateCharacterPose("Stance");
    ASSERT_GE(stance, 0);
    KZelNode* poseRoot = mScene->GetCharacterPose(stance)->GetRootNode();
    poseRoot->AddChild(KZelNode::Create(poseRoot->GetScene(), "PoseHips"));

    const Keys walkKeys{{0, 1.0f}, {kSecond, 3.0f}, {2 * kSecond, -1.5f}};
    // The first key is at a quarter of a second, which divides evenly to 11546539500, so no
    // rounding blurs the comparison of times.
    const Keys runKeys{{kSecond / 4, 45.0f}, {kSecond, 90.0f}};
    // The takes animate different nodes, properties and channels, so keys that end up in the wrong
    // take can be noticed.
    SetKeys(hips->LclTranslation, Stack(mScene, "Walk"), 1, walkKeys);
    SetKeys(spine->LclRotation, Stack(mScene, "Run"), 2, runKeys);

    // Constraints other than characters have no place in the file.
    KZelConstraintAim* aim = KZelConstraintAim::Create(mScene, "Look");
    aim->AddConstraintSource(hips);

    Write5(mScene, GetParam());
    ASSERT_TRUE(mWritten) << mErrorId;
    ASSERT_TRUE(Read5(Path("five.zel")));

    KZelNode* readHips = mRead->GetRootNode()->FindChild("Hips", true, false);
    KZelNode* readSpine = mRead->GetRootNode()->FindChild("Spine", true, false);
    ASSERT_NE(readHips, nullptr);
    ASSERT_NE(readSpine, nullptr);
    // The links, pose entries and curves below are checked against these two nodes, so the
    // hierarchy is confirmed first.
    EXPECT_EQ(readSpine->GetParent(), readHips);

    // The character, tied to the read nodes.
    ASSERT_EQ(mRead->GetCharacterCount(), 1);
    KZelCharacter* readHero = mRead->GetCharacter(0);
    EXPECT_STREQ(readHero->GetName(), "Hero");
    KZelCharacterLink read;
    ASSERT_TRUE(readHero->GetCharacterLink(eCharacterHips, &read));
    // Compares pointers: the link must lead to the node in the read scene itself, not merely to
    // one with the same name.
    EXPECT_EQ(read.mNode, readHips);
    EXPECT_EQ(read.mOffsetT[1], 4.0);
    ASSERT_TRUE(readHero->GetCharacterLink(eCharacterSpine, &read));
    EXPECT_EQ(read.mNode, readSpine);
    EXPECT_EQ(readHero->PullIterationCount.Get(), 6);

    // The poses, tied to the same nodes.
    ASSERT_EQ(mRead->GetPoseCount(), 1);
    KZelPose* readBind = mRead->GetPose(0);
    EXPECT_STREQ(readBind->GetName(), "Bind");
    EXPECT_TRUE(readBind->IsBindPose());
    ASSERT_EQ(readBind->GetCount(), 2);
    EXPECT_EQ(readBind->GetNode(0), readHips);
    EXPECT_EQ(readBind->GetNode(1), readSpine);
    for (int k = 0; k < 16; ++k) {
        EXPECT_NEAR(static_cast<const double*>(readBind->GetMatrix(0))[k], static_cast<const double*>(hipsMatrix)[k],
                    1e-12);
    }
    ASSERT_EQ(mRead->GetCharacterPoseCount(), 1);
    EXPECT_STREQ(mRead->GetCharacterPose(0)->GetName(), "Stance");
    EXPECT_NE(mRead->GetCharacterPose(0)->GetRootNode()->FindChild("PoseHips", true, false), nullptr);

    // The takes, each with its own keys only.
    EXPECT_NE(mRead->GetTakeInfo("Walk"), nullptr);
    EXPECT_NE(mRead->GetTakeInfo("Run"), nullptr);
    // Exact equality is right here, because times are integers and the values, such as -1.5 and
    // 45, have exact float forms.
    EXPECT_EQ(KeysOf(mRead, "Walk", readHips->LclTranslation, 1), walkKeys);
    EXPECT_EQ(KeysOf(mRead, "Run", readSpine->LclRotation, 2), runKeys);
    // The crossed checks: hips has no keys in "Run" and spine none in "Walk". The two lines above
    // show that both stacks exist, so an empty list means no keys and not a missing take.
    EXPECT_TRUE(KeysOf(mRead, "Run", readHips->LclTranslation, 1).empty());
    EXPECT_TRUE(KeysOf(mRead, "Walk", readSpine->LclRotation, 2).empty());

    // The stated losses: the aim constraint, and no plug for a character without control set.
    EXPECT_EQ(mRead->GetSrcObjectCount(KZelConstraintAim::ClassId), 0);
    EXPECT_EQ(mRead->GetControlSetPlugCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, Zel5SceneRoundTripTest, ::testing::Values(kAscii, kBinary));

} // namespace
