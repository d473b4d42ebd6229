/*
 * Exercises a clip's animation calls on two kinds of clip. Clips from NewClip get a model through
 * AddObject, then curve nodes through CreateAnimationNode, and keys put on those curves reach the
 * clip's span when AddKey is called. Clips from LoadedClip already hold a take and motion, so
 * their start and stop are checked on the SDK stack and their values come from evaluation.
 * AddObject has to come before CreateAnimationNode in the editable tests, because its index names
 * the node to animate.
 */
#include "plugin/motionclipfixture.h"

#include "plugin/host/kfcurve.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <memory>

namespace sdk = zelsdk_2012_0;

namespace {

using MotionClipAnimation = MotionClipTest;

// Counts the stacks in the whole scene, so a second stack made by mistake is noticed even if the
// current one is still the first.
int StackCount(KZelMotionClip& clip) { return clip.GetScene()->GetSrcObjectCount(sdk::KZelAnimStack::ClassId); }

TEST_F(MotionClipAnimation, CreateAnimationNodeMakesTheStoryStackOnceAndSeedsTheCandidate)
{
    ClipPtr clip = NewClip();
    std::unique_ptr<KModelNull> model(KModelNull::Create("Ball"));
    // Three different values, so that a swapped or repeated axis would show in the candidate.
    const double position[3] = {1, 2, 3};
    model->GetLclTranslationProperty()->SetRawData(position);
    const int index = clip->AddObject(model.get(), -1);
    ASSERT_GE(index, 1);

    // Without create and without a curve node: nothing, and nothing made.
    EXPECT_EQ(clip->CreateAnimationNode(index, model->GetLclTranslationProperty(), false, false, nullptr), nullptr);
    // A lookup must not change the scene: still no stack, and therefore no take name for -1 or for
    // 0.
    EXPECT_EQ(StackCount(*clip), 0);
    EXPECT_EQ(clip->GetTakeName(-1), nullptr);
    EXPECT_EQ(clip->GetTakeName(0), nullptr);

    auto* translation = static_cast<KFCurveNode*>(
        clip->CreateAnimationNode(index, model->GetLclTranslationProperty(), true, true, nullptr));
    ASSERT_NE(translation, nullptr);
    EXPECT_EQ(translation->CandidateGet(), (std::vector<double>{1, 2, 3}));
    ASSERT_NE(clip->GetCurrentStack(), nullptr);
    // Index -1 gave null before the stack existed and now gives its name.
    EXPECT_STREQ(clip->GetTakeName(-1), "Story anim stack");
    ASSERT_EQ(clip->GetCurrentStack()->GetMemberCount(), 1);
    EXPECT_STREQ(clip->GetCurrentStack()->GetMember(0)->GetName(), "Story anim stack:BaseAnimation");
    // The same property answers the same node; another reuses the stack and its layer.
    EXPECT_EQ(clip->CreateAnimationNode(index, model->GetLclTranslationProperty(), true, true, nullptr), translation);
    auto* rotation = static_cast<KFCurveNode*>(
        clip->CreateAnimationNode(index, model->GetLclRotationProperty(), true, false, nullptr));
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->CandidateGet(), (std::vector<double>{0, 0, 0}));
    // Translation and rotation have both been asked for by now, so a count of one shows that the
    // second request did not build its own stack or layer.
    EXPECT_EQ(StackCount(*clip), 1);
    EXPECT_EQ(clip->GetCurrentStack()->GetMemberCount(), 1);
    // The clip's curves count their changes.
    const int changes = clip->mChangeCounter;
    // One event is raised directly on the x curve, which lets the counter be compared with an
    // exact +1 instead of just a larger value.
    translation->Get(0)->FCurveGet()->CallbackAddEvent(1, 0);
    EXPECT_EQ(clip->mChangeCounter, changes + 1);

    // After the delete, a lookup without create gives null again, so the node is forgotten and not
    // merely emptied.
    clip->DeleteAnimationNode(index, model->GetLclRotationProperty());
    EXPECT_EQ(clip->CreateAnimationNode(index, model->GetLclRotationProperty(), false, false, nullptr), nullptr);
}

TEST_F(MotionClipAnimation, AddKeyWidensTheSpanOnlyOutwards)
{
    ClipPtr clip = NewClip();
    std::unique_ptr<KModelNull> model(KModelNull::Create("Ball"));
    const int index = clip->AddObject(model.get(), -1);
    // The span starts as 100 to 200, so the keys below fall before it (0), inside it (150) and
    // after it (500).
    clip->SetStartValue(KTime(100));
    clip->SetStopValue(KTime(200));
    auto* node = static_cast<KFCurveNode*>(
        clip->CreateAnimationNode(index, model->GetLclTranslationProperty(), true, true, nullptr));
    ASSERT_NE(node, nullptr);
    const int changes = clip->mChangeCounter;
    clip->AddKey(node); // the candidate at 0, before the start
    EXPECT_EQ(clip->GetStartValue().Get(), 0);
    EXPECT_EQ(clip->GetStopValue().Get(), 200);
    // Only growth is checked, since keying three channels may count more than one change.
    EXPECT_GT(clip->mChangeCounter, changes);
    node->Get(0)->FCurveGet()->KeyAdd(KTime(150), 1.0f);
    clip->AddKey(node);
    EXPECT_EQ(clip->GetStopValue().Get(), 200); // never earlier
    node->Get(0)->FCurveGet()->KeyAdd(KTime(500), 1.0f);
    clip->AddKey(node);
    EXPECT_EQ(clip->GetStopValue().Get(), 500);
    // Removing the outermost key leaves the stop at 500: deleting does not shrink the span.
    clip->DeleteKey(node, KTime(500));
    EXPECT_EQ(clip->GetStopValue().Get(), 500);
    // The x curve got keys at 0, 150 and 500 and lost the last. Two remaining also shows that the
    // repeated AddKey calls at 0 did not pile up duplicates.
    EXPECT_EQ(node->Get(0)->FCurveGet()->KeyGetCount(), 2);
    // A null node is accepted and leaves the span at 0 to 500, as the next checks show.
    clip->AddKey(nullptr);
    KTimeSpan span;
    EXPECT_TRUE(clip->GetTimeSpan(span, nullptr));
    EXPECT_EQ(span.GetStart().Get(), 0);
    EXPECT_EQ(span.GetStop().Get(), 500);
}

TEST_F(MotionClipAnimation, SetStartOnAReadOnlyClipMovesItsStack)
{
    ClipPtr clip = LoadedClip();
    const char* take = clip->GetTakeName(0);
    ASSERT_NE(take, nullptr);
    const KString takeName = take;
    KTimeSpan before;
    ASSERT_TRUE(clip->GetTimeSpan(before, takeName.Buffer()));
    // A start before zero is allowed, and it must leave the stop where it was.
    EXPECT_TRUE(clip->SetStart(KTime(-KTime::kOneSecond), takeName.Buffer()));
    KTimeSpan after;
    ASSERT_TRUE(clip->GetTimeSpan(after, takeName.Buffer()));
    EXPECT_EQ(after.GetStart().Get(), -KTime::kOneSecond);
    EXPECT_EQ(after.GetStop().Get(), before.GetStop().Get());
    EXPECT_EQ(clip->GetCurrentStack()->GetLocalTimeSpan().GetStart().Get(), -KTime::kOneSecond);
    EXPECT_TRUE(clip->SetStop(KTime(KTime::kOneSecond), ""));
    EXPECT_EQ(clip->GetCurrentStack()->GetLocalTimeSpan().GetStop().Get(), KTime::kOneSecond);
    // An unknown take has no stack: the stored values answer.
    KTimeSpan stored;
    EXPECT_TRUE(clip->GetTimeSpan(stored, "no such take"));
    EXPECT_EQ(stored.GetStart().Get(), clip->GetStartValue().Get());
    EXPECT_EQ(clip->GetTakeName(5), nullptr);
}

TEST_F(MotionClipAnimation, ReadOnlyClipsEvaluateThroughTheSdk)
{
    ClipPtr clip = LoadedClip();
    const int hips = KZelSceneNodeIndexByName(clip->GetScene(), "Hips");
    ASSERT_GE(hips, 1);
    std::unique_ptr<KModelNull> model(KModelNull::Create("Hips"));
    void* node = clip->CreateAnimationNode(hips, model->GetLclTranslationProperty(), true, false, nullptr);
    ASSERT_NE(node, nullptr);
    double values[3] = {0, 0, 0};
    // One thirtieth of a second in, the hips have x = 1. The transform check below uses twice that
    // time and expects 2.
    EXPECT_TRUE(clip->EvaluateChannel(KTime(KTime::kOneSecond / 30), node, nullptr, values));
    EXPECT_NEAR(values[0], 1.0, 1e-3);
    double t[3], r[3], s[3];
    KgeAMatrix offset;
    // With an offset that has not been changed, the direct route and the one through the global
    // transform must agree.
    for (bool throughGlobal : {false, true}) {
        ASSERT_TRUE(clip->EvaluateTransform(KTime(KTime::kOneSecond / 15), hips, nullptr, hips, false, throughGlobal,
                                            offset, t, r, s, nullptr, 0));
        EXPECT_NEAR(t[0], 2.0, 1e-3) << throughGlobal;
        EXPECT_NEAR(t[1], 10.0, 1e-3) << throughGlobal;
        EXPECT_NEAR(s[0], 1.0, 1e-6) << throughGlobal;
    }
    // An offset carried through the global transform moves the local result.
    offset.mData[3][0] = 5;
    // Row 3 holds the translation. At time 0 the hips' own x is 0, so the result is the offset's 5
    // alone.
    ASSERT_TRUE(clip->EvaluateTransform(KTime(0), hips, nullptr, hips, false, true, offset, t, r, s, nullptr, 0));
    EXPECT_NEAR(t[0], 5.0, 1e-3);
    // Index 99 names no node in this scene, so the call reports failure.
    EXPECT_FALSE(clip->EvaluateTransform(KTime(0), 99, nullptr, 0, false, false, offset, t, r, s, nullptr, 0));
}

} // namespace
