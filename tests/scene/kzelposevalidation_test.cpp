/*
 * Exercises the bind pose checks of KZelPose and its lookup of entries by name. The fixture skins
 * one mesh to a chain of two bones and records matching matrices in a pose, so the untouched pose
 * agrees with the scene. Tests then take an entry out, shift a matrix or build a second pose
 * against the same skin, and compare the verdict with the last error, the arrays of nodes or the
 * notification entries that explain it. Expected indices and names depend on the order in which
 * the setup adds its entries.
 */
#include "skinnedscenefixture.h"

#include "manager/kzelusernotification.h"
#include "scene/kname.h"

#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::Moved;

namespace {

/// A mesh bound at (1, 0, 0) to Hip at (0, 5, 0) and Arm at (0, 8, 0), Arm below Hip, and a
/// bind pose holding all three as the clusters say.
class PoseValidationTest : public zeltest::SkinnedSceneTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base setup returns from that function alone, so the macro is
        // needed to stop here before nodes are made without a scene.
        ASSERT_NO_FATAL_FAILURE(SkinnedSceneTest::SetUp());
        mBody = Node("Body", nullptr, KZelVector4(1, 0, 0));
        mHip = Bone("Hip", nullptr, KZelVector4(0, 5, 0));
        // The translation is relative to Hip: 5 + 3 gives the global height 8 used by the cluster
        // and the pose entry.
        mArm = Bone("Arm", mHip, KZelVector4(0, 3, 0));
        Skinned(mBody, Moved(1, 0, 0), {{mHip, Moved(0, 5, 0)}, {mArm, Moved(0, 8, 0)}});
        mPose = BindPose();
        // The order of these calls fixes the entry indices, Body 0, Hip 1 and Arm 2, which the
        // lookup test expects by number.
        mPose->Add(mBody, KZelMatrix(Moved(1, 0, 0)), false, true);
        mPose->Add(mHip, KZelMatrix(Moved(0, 5, 0)), false, true);
        mPose->Add(mArm, KZelMatrix(Moved(0, 8, 0)), false, true);
    }

    // Keeps the array's order, so comparing the result checks the count and the sequence as well
    // as the names.
    std::vector<std::string> Names(const KArrayTemplate<KZelNode*>& nodes)
    {
        std::vector<std::string> names;
        for (int i = 0; i < nodes.GetCount(); ++i)
            names.push_back(nodes.GetAt(i)->GetName());
        return names;
    }

    KZelNode* mBody = nullptr;
    KZelNode* mHip = nullptr;
    KZelNode* mArm = nullptr;
    KZelPose* mPose = nullptr;
};

} // namespace

TEST_F(PoseValidationTest, RestPosesAndNullRootsAreRefused)
{
    KZelPose* rest = KZelPose::Create(mManager, "rest");
    EXPECT_FALSE(rest->IsValidBindPose(mScene->GetRootNode()));
    EXPECT_EQ(rest->GetLastErrorID(), KZelPose::eNotABindPose);
    EXPECT_STREQ(rest->GetLastErrorString(), "This object is not a BindPose.");
    // mPose is a proper bind pose, so the null root is the one reason left for refusing it.
    EXPECT_FALSE(mPose->IsValidBindPose(nullptr));
    EXPECT_EQ(mPose->GetLastErrorID(), KZelPose::eNullRoot);
    EXPECT_STREQ(mPose->GetLastErrorString(), "The pRoot pointer is NULL.");
}

TEST_F(PoseValidationTest, AConsistentSkinIsValid)
{
    EXPECT_TRUE(mPose->IsValidBindPose(mScene->GetRootNode(), 0.0001));
    KZelPose* nudged = BindPose("nudged");
    nudged->Add(mBody, KZelMatrix(Moved(1, 0, 0)), false, true);
    // Hip is 0.00005 away from the matrix in its cluster: less than the tolerance 0.0001, but more
    // than 0.
    nudged->Add(mHip, KZelMatrix(Moved(0, 5.00005, 0)), false, true);
    nudged->Add(mArm, KZelMatrix(Moved(0, 8, 0)), false, true);
    EXPECT_TRUE(nudged->IsValidBindPose(mScene->GetRootNode(), 0.0001)) << "within the tolerance";
    EXPECT_FALSE(nudged->IsValidBindPose(mScene->GetRootNode(), 0.0)) << "exact";
}

TEST_F(PoseValidationTest, ADroppedBoneIsAMissingLink)
{
    // Remove takes an index, here 2. The skin still has a cluster for Arm, so the pose now holds a
    // deformed mesh without one of its links.
    mPose->Remove(mPose->Find(mArm));
    EXPECT_FALSE(mPose->IsValidBindPose(mScene->GetRootNode()));
    EXPECT_EQ(mPose->GetLastErrorID(), KZelPose::eMissingDeformers);
    KArrayTemplate<KZelNode*> parents, links, linkParents, mismatched;
    EXPECT_FALSE(mPose->IsValidBindPoseVerbose(mScene->GetRootNode(), parents, links, linkParents, mismatched));
    EXPECT_EQ(Names(links), std::vector<std::string>{"Arm"});
    // Counts are not negative, so a sum of 0 proves that all three arrays are empty.
    EXPECT_EQ(parents.GetCount() + linkParents.GetCount() + mismatched.GetCount(), 0);
}

TEST_F(PoseValidationTest, AMovedBoneMismatchesAndAMissingAncestorIsListed)
{
    KZelPose* pose = BindPose("moved");
    pose->Add(mBody, KZelMatrix(Moved(1, 0, 0)), false, true);
    // The cluster has Arm at height 8 and this entry says 9, while Hip is left out altogether, so
    // the pose has two separate faults.
    pose->Add(mArm, KZelMatrix(Moved(0, 9, 0)), false, true);
    EXPECT_FALSE(pose->IsValidBindPose(mScene->GetRootNode()));
    KArrayTemplate<KZelNode*> parents, links, linkParents, mismatched;
    EXPECT_FALSE(pose->IsValidBindPoseVerbose(mScene->GetRootNode(), parents, links, linkParents, mismatched));
    // The error ID can carry one fault only. With a mismatch and an absent link both present, the
    // mismatch is the one reported, and the arrays are needed to see the other.
    EXPECT_EQ(pose->GetLastErrorID(), KZelPose::eRelativeMatricesMismatch);
    EXPECT_EQ(Names(mismatched), std::vector<std::string>{"Arm"});
    EXPECT_EQ(Names(links), std::vector<std::string>{"Hip"});
    EXPECT_EQ(Names(parents), std::vector<std::string>{}) << "Hip sits right under the root";

    // Below a bone that is not in the pose, an ancestor is missing.
    KZelNode* hand = Bone("Hand", mArm);
    KZelPose* partial = BindPose("partial");
    partial->Add(hand, KZelMatrix(), false, true);
    EXPECT_FALSE(partial->IsValidBindPose(mScene->GetRootNode()));
    EXPECT_EQ(partial->GetLastErrorID(), KZelPose::eMissingParents);
    EXPECT_FALSE(partial->IsValidBindPoseVerbose(mScene->GetRootNode(), parents, links, linkParents, mismatched));
    // Arm alone is expected, although Hip, further up the chain, is not in this pose either.
    EXPECT_EQ(Names(parents), std::vector<std::string>{"Arm"});
}

TEST_F(PoseValidationTest, TheVerboseFormAddsNotificationDetails)
{
    KZelUserNotification* notification = KZelUserNotification::Create(mManager, "", "");
    KZelPose* pose = BindPose("moved");
    pose->Add(mBody, KZelMatrix(Moved(1, 0, 0)), false, true);
    pose->Add(mArm, KZelMatrix(Moved(0, 9, 0)), false, true);
    pose->Add(Bone("Hand", mArm), KZelMatrix(), false, true);
    // A finger below a knuckle the pose lacks, and a glove skinned to a thumb below a palm it
    // lacks.
    pose->Add(Bone("Finger", Bone("Knuckle", mArm)), KZelMatrix(), false, true);
    KZelNode* glove = Node("Glove");
    KZelNode* thumb = Bone("Thumb", Bone("Palm", mArm));
    // Glove is in the pose but Thumb and Palm are not: Thumb is expected as a missing link in
    // entry 3, and Palm as that link's missing parent in entry 4.
    Skinned(glove, KZelXMatrix(), {{thumb, KZelXMatrix()}});
    pose->Add(glove, KZelMatrix(), false, true);
    EXPECT_FALSE(pose->IsValidBindPoseVerbose(mScene->GetRootNode(), notification));
    struct Expected
    {
        int mEntry;
        std::vector<std::string> mDetails;
    };
    // Entry numbers follow the kinds of fault: 0 for a pose of the wrong type, 1 for a null root,
    // 2 for parents, 3 for links, 4 for parents of links and 5 for mismatched matrices.
    const Expected expected[] = {{0, {}},           {1, {}},           {2, {"Knuckle"}},
                                 {3, {"Hip", "Thumb"}}, {4, {"Palm"}}, {5, {"Arm"}}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.mEntry);
        const AccumulatorEntry* entry = notification->GetEntry(e.mEntry);
        std::vector<std::string> details;
        for (int i = 0; i < entry->GetDetailsCount(); ++i)
            details.push_back(entry->GetDetail(i)->Buffer());
        EXPECT_EQ(details, e.mDetails);
        // In this run an entry without details stays muted, so just the faults that were found
        // would be shown.
        EXPECT_EQ(entry->IsMuted(), e.mDetails.empty());
    }

    KZelPose* rest = KZelPose::Create(mManager, "restPose");
    EXPECT_FALSE(rest->IsValidBindPoseVerbose(mScene->GetRootNode(), notification));
    // Fatal, because the next line dereferences detail 0. The detail is the name of the refused
    // pose itself.
    ASSERT_EQ(notification->GetEntry(0)->GetDetailsCount(), 1);
    EXPECT_EQ(*notification->GetEntry(0)->GetDetail(0), "restPose");
    EXPECT_FALSE(mPose->IsValidBindPoseVerbose(nullptr, notification));
    EXPECT_FALSE(notification->GetEntry(1)->IsMuted());
    // The cast selects the overload that takes a notification. Passing none is allowed and leaves
    // the verdict unchanged.
    EXPECT_TRUE(mPose->IsValidBindPoseVerbose(mScene->GetRootNode(), static_cast<KZelUserNotification*>(nullptr)));
}

TEST_F(PoseValidationTest, FindByNameIgnoresNamespacePrefixes)
{
    // The initial and current names are made different so that each comparison flag can be seen to
    // work without the other.
    mHip->SetInitialName("Rig::HipBone");
    mHip->SetName("Hip");
    KName byInitial;
    byInitial.SetInitialName("Other::HipBone");
    byInitial.SetCurrentName("nothing");
    // With the text up to "::" dropped, both initial names read HipBone, so the entry at index 1
    // matches despite the different prefixes.
    EXPECT_EQ(mPose->Find(byInitial, KZelPose::eCompareInitialName), 1);
    EXPECT_EQ(mPose->Find(byInitial, KZelPose::eCompareCurrentName), -1);
    KName byCurrent;
    byCurrent.SetInitialName("none");
    byCurrent.SetCurrentName("Model::Arm");
    EXPECT_EQ(mPose->Find(byCurrent, KZelPose::eCompareCurrentName), 2);
    // Combined flags accept a match on either name: "none" fits no initial name, yet Arm still
    // matches by its current one.
    EXPECT_EQ(mPose->Find(byCurrent, KZelPose::eCompareInitialName | KZelPose::eCompareCurrentName), 2);
    EXPECT_EQ(mPose->Find(byCurrent, 0), -1);

    const KName name = mPose->GetNodeName(1);
    // Prefixes are ignored only while comparing; the stored name comes back with its prefix.
    EXPECT_STREQ(name.GetInitialName(), "Rig::HipBone");
    EXPECT_STREQ(name.GetCurrentName(), "Hip");
    // The pose has three entries, so 7 is out of range and yields an empty name.
    EXPECT_STREQ(mPose->GetNodeName(7).GetCurrentName(), "");
}
