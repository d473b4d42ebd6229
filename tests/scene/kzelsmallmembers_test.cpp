// Small members: control-set copies, default constraint answers and default constructor
// arguments.

#include "../support/managerfixture.h"

#include "scene/kname.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelconstraintcustom.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodefinder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Fills a control set so completely that a copy missing a single slot lowers the agreement count,
// and reads the nodes' record counts to tell whether copying touched the nodes.
class SmallMembersTest : public zeltest::ManagerTest
{
protected:
    /// Every handle, effector and auxiliary slot of the character's own set filled, each
    /// with one of a few nodes (the nodes carry the records).
    void FillEverySlot(KZelCharacter* character)
    {
        for (int i = 0; i < 5; ++i)
            mNodes.push_back(KZelNode::Create(mManager, ("n" + std::to_string(i)).c_str()));
        // Taken by reference, so the calls below change the character's own set and not a copy.
        KZelControlSet& controls = character->GetControlSet();
        controls.SetType(KZelControlSet::eControlSetFkIk);
        controls.SetLockTransform(true);
        // The node repeats every five slots but the name is unique: link 7 holds node n2 under the
        // name t7. A copy that shifted links by five would still show in the names.
        for (int id = 0; id < KZelControlSet::kLinkCount; ++id) {
            KZelControlSetLink link;
            link.mNode = mNodes[id % 5];
            link.mName = ("t" + std::to_string(id)).c_str();
            // A failed ASSERT only leaves this helper, so the caller has to wrap it in
            // ASSERT_NO_FATAL_FAILURE to stop the test as well.
            ASSERT_TRUE(controls.SetControlSetLink(static_cast<ECharacterNodeId>(id), link));
        }
        // The two flags follow different periods, so swapping them is noticed: effector 3 gets
        // node n4 with mShow false and mRActive true.
        for (int id = 0; id < KZelControlSet::kEffectorCount; ++id) {
            KZelEffector effector;
            effector.mNode = mNodes[(id + 1) % 5];
            effector.mShow = id % 2 == 0;
            effector.mRActive = id % 3 == 0;
            ASSERT_TRUE(controls.SetEffector(static_cast<EEffectorNodeId>(id), effector));
            // Auxiliary sets are numbered from 1 up to and including kAuxSetCount. For effector 3,
            // set 1 gets n4 and set 2 gets n0.
            for (int set = 1; set <= KZelControlSet::kAuxSetCount; ++set)
                ASSERT_TRUE(controls.SetEffectorAux(static_cast<EEffectorNodeId>(id), mNodes[(id + set) % 5],
                                                    static_cast<EEffectorSetId>(set)));
        }
    }
    // One count per node, in the order of mNodes, so comparing two results shows a change at any
    // single node.
    std::vector<int> RecordCounts() const
    {
        std::vector<int> counts;
        for (const KZelNode* node : mNodes)
            counts.push_back(node->GetCharacterLinkCount());
        return counts;
    }
    /// The number of slots in which the two sets agree.
    static int SameSlots(const KZelControlSet& a, const KZelControlSet& b)
    {
        int same = 0;
        for (int id = 0; id < KZelControlSet::kLinkCount; ++id) {
            KZelControlSetLink left, right;
            // Both getters must succeed, so a slot that is empty on both sides does not count as
            // agreement.
            const bool l = a.GetControlSetLink(static_cast<ECharacterNodeId>(id), &left);
            const bool r = b.GetControlSetLink(static_cast<ECharacterNodeId>(id), &right);
            same += l && r && left.mNode == right.mNode && left.mName == right.mName ? 1 : 0;
        }
        for (int id = 0; id < KZelControlSet::kEffectorCount; ++id) {
            const EEffectorNodeId effector = static_cast<EEffectorNodeId>(id);
            KZelEffector left, right;
            const bool l = a.GetEffector(effector, &left);
            const bool r = b.GetEffector(effector, &right);
            same += l && r && left.mNode == right.mNode && left.mShow == right.mShow &&
                            left.mRActive == right.mRActive
                        ? 1
                        : 0;
            for (int set = 1; set <= KZelControlSet::kAuxSetCount; ++set) {
                // The return values of the auxiliary getters are not used. Starting from null is
                // what keeps an unfilled slot out of the count.
                KZelNode* leftNode = nullptr;
                KZelNode* rightNode = nullptr;
                a.GetEffectorAux(effector, &leftNode, static_cast<EEffectorSetId>(set));
                b.GetEffectorAux(effector, &rightNode, static_cast<EEffectorSetId>(set));
                same += leftNode && leftNode == rightNode ? 1 : 0;
            }
        }
        return same;
    }

    // Position i holds the node named n followed by i; the modulo indexing in FillEverySlot relies
    // on five entries being here.
    std::vector<KZelNode*> mNodes;
};

} // namespace

TEST_F(SmallMembersTest, AControlSetCopyTakesEverySlotAndLeavesTheNodesRecords)
{
    KZelCharacter* character = KZelCharacter::Create(mManager, "character");
    KZelCharacter* other = KZelCharacter::Create(mManager, "other");
    ASSERT_TRUE(character && other);
    ASSERT_NO_FATAL_FAILURE(FillEverySlot(character));
    const KZelControlSet& original = character->GetControlSet();
    const std::vector<int> records = RecordCounts();
    // 193 links, 44 effectors and 14 auxiliary sets for each effector give 193 + 44 + 616 = 853.
    // Comparing the original with itself first proves that every slot was really filled; otherwise
    // the later comparisons could not be trusted.
    constexpr int kAllSlots = 193 + 44 + 44 * 14;
    ASSERT_EQ(SameSlots(original, original), kAllSlots);

    KZelControlSet copy(original);
    EXPECT_EQ(SameSlots(copy, original), kAllSlots);
    EXPECT_EQ(copy.GetType(), KZelControlSet::eControlSetFkIk);
    EXPECT_TRUE(copy.GetLockTransform());
    EXPECT_EQ(RecordCounts(), records);

    // Starts from the other character's set, which nothing here has filled, so full agreement can
    // only come from the assignment. Its source is the copy, which checks that a copy can itself
    // be copied.
    KZelControlSet assigned(other->GetControlSet());
    EXPECT_EQ(&(assigned = copy), &assigned);
    EXPECT_EQ(SameSlots(assigned, original), kAllSlots);
    EXPECT_EQ(RecordCounts(), records);
}

TEST_F(SmallMembersTest, BaseConstraintsAnswerNothingAndCustomOnesEight)
{
    KZelConstraint* base = KZelConstraint::Create(mManager, "base");
    KZelConstraintCustom* custom = KZelConstraintCustom::Create(mManager, "custom");
    ASSERT_TRUE(base && custom);
    EXPECT_EQ(static_cast<int>(base->GetConstraintType()), 0);
    EXPECT_EQ(static_cast<int>(custom->GetConstraintType()), 8);
    // The cast gives both list elements the same type, without which the braced list could not be
    // deduced.
    for (const KZelConstraint* constraint : {base, static_cast<KZelConstraint*>(custom)}) {
        EXPECT_EQ(constraint->GetConstrainedObject(), nullptr);
        EXPECT_EQ(constraint->GetConstraintSourceCount(), 0);
        // With no sources each index is out of range, whether negative, zero or positive, and the
        // answer has to be null.
        for (int index : {-1, 0, 7})
            EXPECT_EQ(constraint->GetConstraintSource(index), nullptr);
    }
}

TEST_F(SmallMembersTest, DefaultConstructorArguments)
{
    // EXPECT_STREQ tells null from an empty string, so the default name must be a real, empty
    // string.
    EXPECT_STREQ(KName().GetCurrentName(), "");
    // Without a scene, no name counts as used before the search.
    KZelNodeFinderDuplicateName finder;
    KZelNode* root = KZelNode::Create(mManager, "root");
    ASSERT_NE(root, nullptr);
    // A single node cannot clash with another, so both the returned array and the finder's own
    // list stay empty.
    EXPECT_EQ(finder.Apply(*root).GetCount(), 0);
    EXPECT_EQ(finder.GetDuplicateNodeArray().GetCount(), 0);
}
