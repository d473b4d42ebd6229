// Applying a motion file read through the scene stream to host models and takes.

#include "hostfixture.h"
#include "walkbvh.h"

#include "io/kzeliosettings.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kscene.h"
#include "plugin/kmotionimportcontext.h"
#include "plugin/kmotionstream.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "support/scratchfolder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// The fixture's constructor writes this text to disk anew for each test, so the pointer has to
// stay valid for the whole run.
const char* const kWalk = WalkBvh();

// Adds up the keys of the curves one level below the node; a curve on the node itself is not
// counted. A null node gives 0, so a property with no animation in the take fails a "more than 0"
// check instead of crashing the test.
int KeyCount(KFCurveNode* node)
{
    int keys = 0;
    for (int i = 0; node && i < node->GetCount(); ++i) {
        if (KFCurve* curve = node->Get(i)->FCurveGet())
            keys += curve->KeyGetCount();
    }
    return keys;
}

class MotionImport : public HostTest
{
protected:
    // Runs the reading half of the work before each test: the motion text goes to a file and the
    // stream parses it into a file-side scene. The tests then cover applying that scene to host
    // objects. EXPECT is used because ASSERT returns from the function, which a constructor does
    // not allow.
    MotionImport()
    {
        const std::string path = mHome / "walk.bvh";
        zeltest::WriteBytes(path, kWalk);
        mSettings = std::make_unique<KMotionFileSettings>(path.c_str(), true);
        mStream = std::make_unique<KZelAMStreamZelSdk>(path.c_str(), 1);
        EXPECT_TRUE(mStream->Import(mSettings.get())) << mStream->GetErrorText().Buffer();
        // A plain pointer taken from the stream, which stays a member so that it lives as long as
        // the tests use the scene.
        mScene = mStream->mScene;
        // The host scene is reached through one process-wide object, so it is reset here to keep
        // takes made by one test out of the next.
        KCore::TheOne().GetScene().Reset();
    }

    // A host copy of every node of the file, with the kinds the file asks for.
    void MirrorFile(sdk::KZelNode* node, KModel* parent)
    {
        // Walks depth first and starts at the children, so the node passed in gets no model
        // itself. Each model is attached to its parent before its own children are visited, and
        // the top ones are left without a parent.
        for (int i = 0; i < node->GetChildCount(); ++i) {
            sdk::KZelNode* child = node->GetChild(i);
            KModel* model = mContext.CreateHostModel(child);
            ASSERT_NE(model, nullptr);
            if (parent) {
                parent->AddChild(model);
            }
            KEntity_GetMain()->ObjectAdd(model);
            // Being in the host is not enough to be matched: the import works on the set it is
            // given, and Target() searches that set too.
            mTargets.Add(model);
            MirrorFile(child, model);
        }
    }

    // Exposes the three switches the tests vary and fixes the rest. It uses the fixture's shared
    // context and target set, so a second call in one test sees the models left by the first.
    bool Run(bool createUnmatched, bool applyTakeTimes, bool scaleMatched)
    {
        return mContext.Import(&mTargets, mScene, mSettings.get(), 0, false, false, false, createUnmatched,
                               applyTakeTimes, false, scaleMatched, true);
    }

    // Returns the first model with exactly this name, or null. The cast is unchecked, so the set
    // must hold nothing but models.
    KModel* Target(const char* name) const
    {
        for (int i = 0; i < mTargets.GetCount(); ++i) {
            auto* model = static_cast<KModel*>(mTargets.Get(i));
            if (std::string(model->GetObjectName()) == name)
                return model;
        }
        return nullptr;
    }

    std::unique_ptr<KMotionFileSettings> mSettings;
    std::unique_ptr<KZelAMStreamZelSdk> mStream;
    sdk::KZelScene* mScene = nullptr;
    KMotionImportContext mContext;
    // Both input and output: the import matches against these objects and adds the models it
    // creates.
    KObjectSet mTargets{"targets"};
};

} // namespace

TEST_F(MotionImport, AMatchingSkeletonGetsKeysInTheCurrentTakeAndNoNewModel)
{
    ASSERT_NE(mScene, nullptr);
    MirrorFile(mScene->GetRootNode(), nullptr);
    // Creation is switched on in the runs below, so an unchanged count shows that every file node
    // found its host model.
    const int models = mTargets.GetCount();
    const double doubled[3] = {2, 2, 2};
    for (bool scaleMatched : {false, true}) {
        SCOPED_TRACE(scaleMatched);
        KModel* hips = Target("Hips");
        ASSERT_NE(hips, nullptr);
        // Set again on each pass so that the passes do not depend on each other. Without the flag
        // the host's 2 must survive; with it the scaling must become 1.
        hips->SetLclScaling(doubled);
        ASSERT_TRUE(Run(true, false, scaleMatched));
        EXPECT_EQ(mTargets.GetCount(), models);
        KTake* take = KCore::TheOne().GetScene().GetCurrentTake(true);
        ASSERT_NE(take, nullptr);
        EXPECT_GT(KeyCount(take->GetAnimationNode(hips->GetLclTranslationProperty(), 0, false)), 0);
        EXPECT_GT(KeyCount(take->GetAnimationNode(Target("Chest")->GetLclRotationProperty(), 0, false)), 0);
        double s[3];
        hips->GetLclScaling(s);
        EXPECT_DOUBLE_EQ(s[0], scaleMatched ? 1.0 : 2.0);
    }
}

// Only Hips is offered as a target, so Chest has no match and has to be created, then attached to
// the existing host model rather than to a copy of Hips.
TEST_F(MotionImport, UnmatchedNodesBecomeModelsUnderTheirParents)
{
    KModelRoot* hips = KModelRootCreate("Hips", true);
    KEntity_GetMain()->ObjectAdd(hips);
    mTargets.Add(hips);
    ASSERT_TRUE(Run(true, false, false));
    KModel* chest = Target("Chest");
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->GetParent(), hips);
    EXPECT_TRUE(chest->IsShown());
    // Handed to the host's display set; the matched model was not made here and is not.
    EXPECT_TRUE(KModel_GetModelDisplaySet().Contains(chest));
    EXPECT_FALSE(KModel_GetModelDisplaySet().Contains(hips));
    // Created models are not matched ones: they take the file's scaling whatever the flag.
    KTake* take = KCore::TheOne().GetScene().GetCurrentTake(true);
    EXPECT_GT(KeyCount(take->GetAnimationNode(chest->GetLclRotationProperty(), 0, false)), 0);

    // Without creation, nothing new.
    KMotionImportContext again;
    KObjectSet only("only");
    only.Add(hips);
    // Chest is still in the host from the first run but not in this set. With creation off the
    // import still succeeds and leaves the set at one model.
    EXPECT_TRUE(again.Import(&only, mScene, mSettings.get(), 0, false, false, false, false, false, false, true, true));
    EXPECT_EQ(only.GetCount(), 1);
}

TEST_F(MotionImport, NewModelsAvoidTakenNamesOnlyWhenTheHostHasNamespacesAndAsksForTheCheck)
{
    // The name changes only when both conditions hold: the first case gives Chest1, and dropping
    // either condition gives a second model called plain Chest.
    const struct
    {
        bool mNamespace;
        bool mCheck;
        const char* mName;
    } cases[] = {{true, true, "Chest1"}, {true, false, "Chest"}, {false, true, "Chest"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mName) + (c.mNamespace ? " namespace" : "") + (c.mCheck ? " check" : ""));
        // Everything from the previous case has to go; a leftover Props:Box would give the last
        // case a namespace it is meant to lack.
        KEntity_GetMain()->Clear();
        KCore::TheOne().GetScene().Reset();
        mTargets.DisconnectAll();
        // A model of the file's name that the import does not target.
        KEntity_GetMain()->ObjectAdd(KLimbNodeCreate("Chest"));
        if (c.mNamespace) {
            // The colon in the name is what gives the host a namespace.
            KEntity_GetMain()->ObjectAdd(KModelNull::Create("Props:Box"));
        }
        KModelRoot* hips = KModelRootCreate("Hips", true);
        KEntity_GetMain()->ObjectAdd(hips);
        mTargets.Add(hips);
        KMotionImportContext context;
        context.mCheckNamespaces = c.mCheck;
        ASSERT_TRUE(context.Import(&mTargets, mScene, mSettings.get(), 0, false, false, false, true, false, false,
                                   false, true));
        ASSERT_EQ(hips->GetChildCount(), 1);
        EXPECT_STREQ(hips->GetChild(0)->GetObjectName(), c.mName);
    }
}

TEST_F(MotionImport, ANamedMissingTakeIsCreatedWithTheFilesTimes)
{
    MirrorFile(mScene->GetRootNode(), nullptr);
    // The take is chosen by name through the settings, so this must be set before the import runs.
    // The settings belong to this test's fixture and do not carry over.
    mSettings->mIOSettings->SetStringProp("Import|AdvOptGrp|FileFormat|Zel|Current_Take_Name", "Walk Take");
    KScene& hostScene = KCore::TheOne().GetScene();
    const int takes = hostScene.TakeGetCount();
    // The switch for applying take times is off, yet the checks below expect the file's times,
    // because the take is a new one.
    ASSERT_TRUE(Run(false, false, true));
    ASSERT_EQ(hostScene.TakeGetCount(), takes + 1);
    KTake* take = hostScene.FindTake("Walk Take");
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(hostScene.GetCurrentTake(true), take);
    // 3 frames at 1/30 s: the file's times reach two frames past the start.
    EXPECT_GT(take->GetLocalTimeSpan().GetStop().Get(), take->GetLocalTimeSpan().GetStart().Get());
    EXPECT_EQ(take->GetReferenceTimeSpan().GetStop().Get(), take->GetLocalTimeSpan().GetStop().Get());
}

TEST_F(MotionImport, LookAtsOnlyWhenMarkersAndLooksAreImported)
{
    sdk::KZelNode* hips = mScene->GetRootNode()->FindChild("Hips", true, false);
    sdk::KZelNode* chest = mScene->GetRootNode()->FindChild("Chest", true, false);
    ASSERT_NE(chest, nullptr);
    // The walk file's chest is given a target by hand, so there is a link for the import to turn
    // into a look-at.
    chest->SetTarget(hips);
    for (const char* value : {"", "Yes", "No"}) {
        SCOPED_TRACE(value);
        if (*value) {
            // Written before the context is created and the import runs, so that both can see the
            // value. Each write replaces the previous one.
            zeltest::WriteBytes(HomeFile("@Application.txt"),
                                std::string("[MotionImportGlobal]\nImportSkeletonAndNullsOnly = ") + value + "\n");
        }
        // An empty set on each pass makes the import create both models afresh, so a look-at from
        // an earlier pass cannot be mistaken for a new one.
        KObjectSet targets("targets");
        KMotionImportContext context;
        ASSERT_TRUE(context.Import(&targets, mScene, mSettings.get(), 0, false, false, false, true, false, false, true,
                                   true));
        KTransformNode* hostChest = nullptr;
        KTransformNode* hostHips = nullptr;
        for (int i = 0; i < targets.GetCount(); ++i) {
            auto* model = static_cast<KTransformNode*>(targets.Get(i));
            if (std::string(model->GetObjectName()) == "Chest")
                hostChest = model;
            if (std::string(model->GetObjectName()) == "Hips")
                hostHips = model;
        }
        ASSERT_NE(hostChest, nullptr);
        // Skeleton-only import has to be explicitly turned off with "No" for the link to appear;
        // otherwise the look-at stays null.
        EXPECT_EQ(hostChest->GetLookAt(), std::string(value) == "No" ? hostHips : nullptr);
    }
}

// Each of the three pointers is null in turn while the other two are valid, so every check is
// exercised separately.
TEST_F(MotionImport, MissingArgumentsAnswerFalse)
{
    EXPECT_FALSE(mContext.Import(nullptr, mScene, mSettings.get(), 0, false, false, false, true, false, false, true,
                                 true));
    EXPECT_FALSE(mContext.Import(&mTargets, nullptr, mSettings.get(), 0, false, false, false, true, false, false, true,
                                 true));
    EXPECT_FALSE(mContext.Import(&mTargets, mScene, nullptr, 0, false, false, false, true, false, false, true, true));
    EXPECT_FALSE(KMotionImportContext::IsOpticalSegmentImport(&mTargets, mScene, mSettings.get()));
}

TEST_F(MotionImport, TheSegmentFlagAssignsTrajectoriesToTheMarkersOfTheirName)
{
    // Each case: the segment flag, the trajectory's name, whether its segment is assigned.
    struct Case
    {
        bool mFlag;
        const char* mName;
        bool mAssigned;
    };
    const Case cases[] = {
        {true, "LeftKnee", true},
        {true, "Nobody", false},
        {false, "LeftKnee", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mName) + (c.mFlag ? " flagged" : ""));
        // Declared before the optical model, so it is destroyed after it: the test owns the marker
        // even while it is a child there.
        const std::unique_ptr<KModelMarker> knee(KOpticalMarkerCreate("LeftKnee"));
        KModelOptical optical("Optical");
        optical.AddChild(knee.get());
        // Prepares the optical model for 30 samples a second over one second, before any
        // trajectory is handed in.
        ImportOpticalSegmentsInit(&optical, KTime(KTime::kOneSecond / 30), KTime(0), KTime(KTime::kOneSecond));
        KFCurve x, y, z;
        for (KFCurve* curve : {&x, &y, &z})
            curve->KeyAdd(KTime(0), 1.0f);
        ImportOpticalSegmentsMarker(&optical, c.mName, c.mFlag, true, &x, &y, &z, nullptr);
        // The segment is made in all three cases and can be found by name. What varies is the
        // assignment, which needs both the flag and a marker of that name: "Nobody" fails on the
        // name, the last case on the flag.
        ASSERT_EQ(optical.GetSegmentCount(), 1);
        EXPECT_EQ(optical.FindSegment(c.mName), 0);
        EXPECT_EQ(optical.IsSegmentAssigned(0), c.mAssigned);
    }
}

