/*
 * Tests the evaluator's cache: which calls evaluate, which answer from an entry made before, and
 * what makes an entry stale. A subclass of the classic evaluator counts the two evaluation hooks
 * and passes them on, so the results stay real while tests compare counts around a call. SetUp
 * registers that class, makes it the scene's evaluator and builds a moving parent with a child,
 * which stands at (10, 1, 0) at time 100. Other cases cover missing scenes, circles of parents,
 * deep hierarchies and the bit set.
 */
#include "evaluationfixture.h"

#include "animation/kzelanimevalstate.h"
#include "core/kzelmemoryallocator.h"

#include <vector>

namespace zeltest {

namespace {

/// The classic evaluator counting what it evaluates.
class CountingEvaluator : public KZelObjectClass<CountingEvaluator, KZelAnimEvalClassic>
{
public:
    int mNodeEvaluations = 0;
    int mPropertyEvaluations = 0;

protected:
    // The base template creates the object and needs the protected constructor for it.
    friend class KZelObjectClass<CountingEvaluator, KZelAnimEvalClassic>;
    CountingEvaluator(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<CountingEvaluator, KZelAnimEvalClassic>(manager, name)
    {
    }
    void EvaluateNodeTransform(KZelNodeEvalState* state, KZelNode* node, KTime time, KZelAnimStack* stack,
                               KZelNode::EPivotSet pivotSet, bool applyTarget) override
    {
        ++mNodeEvaluations;
        KZelAnimEvalClassic::EvaluateNodeTransform(state, node, time, stack, pivotSet, applyTarget);
    }
    void EvaluatePropertyValue(KZelAnimCurveNode* valueNode, KZelProperty& property, KTime time,
                               KZelAnimStack* stack) override
    {
        ++mPropertyEvaluations;
        KZelAnimEvalClassic::EvaluatePropertyValue(valueNode, property, time, stack);
    }
};

class EvaluatorTest : public EvaluationTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function. Without this check
        // the lines below would run on without a working scene.
        ASSERT_NO_FATAL_FAILURE(EvaluationTest::SetUp());
        // Registration gives the class its id and has to come before Create.
        CountingEvaluator::ClassId = mManager->Internal_RegisterZelClass(
            "CountingEvaluator", KZelAnimEvalClassic::ClassId, &CountingEvaluator::SdkManagerCreate, nullptr,
            nullptr);
        mEvaluator = CountingEvaluator::Create(static_cast<KZelObject*>(mScene), "counting");
        ASSERT_NE(mEvaluator, nullptr);
        // Once it is the scene's evaluator, property changes on the scene's nodes reach it, which
        // the invalidation test relies on.
        mScene->SetEvaluator(mEvaluator);
        ASSERT_EQ(mScene->GetEvaluator(), mEvaluator);

        // A parent moving along X from 0 to 10 between times 0 and 100, and its child.
        mParent = Node("parent");
        KZelAnimCurveNode* move = mParent->LclTranslation.GetCurveNode(mBase, true);
        ASSERT_NE(move, nullptr);
        Keys(move->CreateCurve("T", 0u), {{KTime(0), 0.0f}, {KTime(100), 10.0f}});
        mChild = Node("child", mParent, 0.0, 1.0, 0.0);
    }

    int Evaluations() const { return mEvaluator->mNodeEvaluations; }

    CountingEvaluator* mEvaluator = nullptr;
    KZelNode* mParent = nullptr;
    KZelNode* mChild = nullptr;
};

} // namespace

TEST_F(EvaluatorTest, OneEvaluationPerNodeAndTime)
{
    KZelXMatrix& first = mEvaluator->GetNodeGlobalTransform(mChild, KTime(100));
    EXPECT_EQ(Evaluations(), 3) << "the child, its parent and the root node";
    EXPECT_TRUE(NearXYZ(first.GetT(), 10.0, 1.0, 0.0));
    KZelXMatrix& again = mEvaluator->GetNodeGlobalTransform(mChild, KTime(100));
    EXPECT_EQ(&again, &first);
    mEvaluator->GetNodeLocalTranslation(mParent, KTime(100));
    EXPECT_EQ(Evaluations(), 3) << "the parent was evaluated on the way";

    // A new time evaluates the same entries again, on demand.
    int hint = -1;
    // An entry holds one time. Asking for time 0 overwrites the three entries in place, so the
    // address stays and the matrix behind an earlier reference changes. Going back to 100 then
    // costs three evaluations more.
    KZelXMatrix& later = mEvaluator->GetNodeGlobalTransformFast(mChild, hint, KTime(0));
    EXPECT_EQ(&later, &first);
    EXPECT_EQ(Evaluations(), 6);
    EXPECT_TRUE(NearXYZ(later.GetT(), 0.0, 1.0, 0.0));
    const int kept = hint;
    mEvaluator->GetNodeGlobalTransformFast(mChild, hint, KTime(100));
    EXPECT_EQ(hint, kept) << "indices stay across times";
    EXPECT_EQ(Evaluations(), 9);

    // The parent and the root are still valid for time 100, and the force does not go up the
    // chain.
    mEvaluator->GetNodeGlobalTransform(mChild, KTime(100), KZelNode::eSourcePivot, false, true);
    EXPECT_EQ(Evaluations(), 10) << "forced: the child alone";
}

TEST_F(EvaluatorTest, InvalidatingANodeReachesItsDescendants)
{
    mEvaluator->GetNodeGlobalTransform(mChild, KTime(100));
    const int before = Evaluations();
    // Only the child is marked. Its ancestors stay valid, hence one evaluation and not three.
    mEvaluator->InvalidateNode(mChild);
    mEvaluator->GetNodeGlobalTransform(mChild, KTime(100));
    EXPECT_EQ(Evaluations(), before + 1);

    // A change of the parent's property goes through the node to the evaluator: the child
    // follows at once.
    mParent->LclScaling.Set(zelVectorTemplate3<double>(2.0, 2.0, 2.0));
    // The child's Y of 1 is scaled by 2. X is the parent's own animated 10, which its scaling does
    // not touch.
    EXPECT_TRUE(NearXYZ(mEvaluator->GetNodeGlobalTransform(mChild, KTime(100)).GetT(), 10.0, 2.0, 0.0));

    KZelNode* unknown = Node("unknown");
    // Counted after the new node is made, so only the calls below could raise it. Neither a node
    // without an entry nor null marks anything.
    const int now = Evaluations();
    mEvaluator->InvalidateNode(unknown);
    mEvaluator->InvalidateNode(nullptr);
    mEvaluator->GetNodeGlobalTransform(mChild, KTime(100));
    EXPECT_EQ(Evaluations(), now);
}

// A hint is the caller's to keep; the cache never trusts one that names another entry.
TEST_F(EvaluatorTest, StaleOrForeignHintsAreSearchedAgain)
{
    int parentHint = -1;
    int childHint = -1;
    mEvaluator->GetNodeGlobalTransformFast(mParent, parentHint, KTime(100));
    mEvaluator->GetNodeGlobalTransformFast(mChild, childHint, KTime(100));
    ASSERT_NE(parentHint, childHint);

    struct Case
    {
        const char* mName;
        int mHint;
    };
    // Each wrong hint leads to a search, and the child's true index is written back. The 1000 and
    // the -7 lie outside the entries on either side, so an index has to be tested at both ends
    // before use.
    const Case cases[] = {{"another node's", parentHint}, {"beyond the entries", 1000}, {"negative", -7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        int hint = c.mHint;
        const KZelVector4 t = mEvaluator->GetNodeGlobalTransformFast(mChild, hint, KTime(100)).GetT();
        EXPECT_TRUE(NearXYZ(t, 10.0, 1.0, 0.0));
        EXPECT_EQ(hint, childHint);
    }

    // After a reset every hint is stale.
    mEvaluator->ResetEvaluationState();
    // The child's old index is handed in for the parent: after the reset it must not decide which
    // entry answers.
    int stale = childHint;
    EXPECT_TRUE(NearXYZ(mEvaluator->GetNodeGlobalTransformFast(mParent, stale, KTime(100)).GetT(), 10.0, 0.0, 0.0));
}

TEST_F(EvaluatorTest, EachPivotSetHasItsOwnEntry)
{
    mChild->SetRotationOffset(KZelNode::eDestinationPivot, KZelVector4(0.0, 0.0, 5.0, 0.0));
    // Forced each time: the source set is back in the transform model after the other.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The first round fills both entries, the second evaluates them again in turn. An offset
        // left over from the destination set would show as Z = 5 in the source result.
        const bool force = round > 0;
        EXPECT_TRUE(NearXYZ(
            mEvaluator->GetNodeGlobalTransform(mChild, KTime(100), KZelNode::eSourcePivot, false, force).GetT(),
            10.0, 1.0, 0.0));
        EXPECT_TRUE(NearXYZ(
            mEvaluator->GetNodeGlobalTransform(mChild, KTime(100), KZelNode::eDestinationPivot, false, force).GetT(),
            10.0, 1.0, 5.0));
    }
}

TEST_F(EvaluatorTest, AChangeOfContextResetsTheCache)
{
    KZelXMatrix& global = mEvaluator->GetNodeGlobalTransform(mChild, KTime(100));
    EXPECT_EQ(mEvaluator->GetContext(), mStack) << "the scene's first stack";
    mEvaluator->SetContext(mStack);
    EXPECT_EQ(&mEvaluator->GetNodeGlobalTransform(mChild, KTime(100)), &global) << "the same stack keeps it";
    const int before = Evaluations();

    // Another stack animates nothing: the parent stays where its property puts it.
    KZelAnimStack* other = KZelAnimStack::Create(mScene, "Take 002");
    ASSERT_NE(other, nullptr);
    mEvaluator->SetContext(other);
    EXPECT_TRUE(NearXYZ(mEvaluator->GetNodeGlobalTransform(mChild, KTime(100)).GetT(), 0.0, 1.0, 0.0));
    // The child, the parent and the root are evaluated anew, as entries made for one stack do not
    // serve another.
    EXPECT_EQ(Evaluations(), before + 3);

    // A stored stack that is destroyed takes its answers along.
    other->Destroy();
    // With the stored stack gone, the scene's first stack is the context again and X is back at
    // 10.
    EXPECT_TRUE(NearXYZ(mEvaluator->GetNodeGlobalTransform(mChild, KTime(100)).GetT(), 10.0, 1.0, 0.0));
    EXPECT_EQ(mEvaluator->GetContext(), mStack);
}

TEST_F(EvaluatorTest, ValidateTimeClampsToTheStoredContext)
{
    mStack->SetLocalTimeSpan(KTimeSpan(10, 20));
    // GetContext falls back to the scene's first stack, but this call does not: with nothing
    // stored it answers 0 for 15.
    EXPECT_EQ(mEvaluator->ValidateTime(KTime(15)), KTime(0)) << "no context stored yet";
    mEvaluator->SetContext(mStack);
    // Both ends belong to the span: 10 and 20 pass unchanged, 5 goes up to 10 and 25 down to 20.
    const std::pair<KTime, KTime> cases[] = {{5, 10}, {10, 10}, {15, 15}, {20, 20}, {25, 20}};
    for (const auto& [time, expected] : cases)
        EXPECT_EQ(mEvaluator->ValidateTime(time), expected) << time.Get();
}

TEST_F(EvaluatorTest, APropertyEntryServesEveryHandleOfTheProperty)
{
    KZelProperty amount = KZelProperty::Create(mParent, DTDouble, "Amount");
    const double five = 5.0;
    amount.Set(&five, eZelTypeDouble);
    amount.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    Animate(amount, mBase, {3.0});

    // Two handles of one property, as callers who look the property up each time hold.
    KZelAnimCurveNode* first = mEvaluator->GetPropertyValue(amount, KTime(0));
    ASSERT_NE(first, nullptr);
    // The entry belongs to the property and not to the handle. The second call returns the same
    // node without evaluating, and invalidating through one handle is seen through the other.
    KZelProperty temporary = mParent->FindProperty("Amount");
    KZelAnimCurveNode* second = mEvaluator->GetPropertyValue(temporary, KTime(0));
    EXPECT_EQ(second, first);
    EXPECT_EQ(mEvaluator->mPropertyEvaluations, 1);
    double value = 0.0;
    first->Evaluate(&value, KTime(0));
    EXPECT_DOUBLE_EQ(value, 8.0) << "the base layer adds at its weight";

    mEvaluator->InvalidateProperty(temporary);
    mEvaluator->GetPropertyValue(amount, KTime(0));
    EXPECT_EQ(mEvaluator->mPropertyEvaluations, 2);
    KZelProperty invalid;
    EXPECT_EQ(mEvaluator->GetPropertyValue(invalid, KTime(0)), nullptr);
}

TEST_F(EvaluatorTest, AnEvaluatorWithoutASceneUsesTheStaticValues)
{
    // Made on the manager and not in the scene, so it has no stack to read: the parent's X is its
    // static 0 even at time 100. A null node gives zeros, for the scaling too, and an identity
    // matrix.
    auto* loose = CountingEvaluator::Create(mManager, "loose");
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->GetContext(), nullptr);
    EXPECT_TRUE(NearXYZ(loose->GetNodeGlobalTransform(mChild, KTime(100)).GetT(), 0.0, 1.0, 0.0));
    EXPECT_EQ(loose->GetPropertyValue(mParent->Visibility, KTime(0)), nullptr) << "no scene to hold a value node";
    EXPECT_TRUE(NearXYZ(loose->GetNodeLocalScaling(nullptr, KTime(0)), 0.0, 0.0, 0.0));
    EXPECT_TRUE(NearMatrix(loose->GetNodeGlobalTransform(nullptr, KTime(0)), KZelXMatrix(), 0.0));
    loose->Destroy();
}

TEST_F(EvaluatorTest, CirclesOfParentsEnd)
{
    // A raw connection makes the child the parent's parent as well.
    ASSERT_TRUE(mChild->ConnectSrcObject(mParent));
    // The root has to go for GetParent to answer the child. The two nodes then form a closed
    // circle: two evaluations at each of two times make 4, and the rotation marks both for 2 more.
    mParent->DisconnectDstObject(mScene->GetRootNode());
    ASSERT_EQ(mParent->GetParent(), mChild);
    mEvaluator->GetNodeGlobalTransform(mChild, KTime(100));
    mEvaluator->GetNodeGlobalTransform(mParent, KTime(50));
    EXPECT_EQ(Evaluations(), 4);
    mParent->LclRotation.Set(zelVectorTemplate3<double>(0.0, 0.0, 10.0));
    mEvaluator->GetNodeGlobalTransform(mParent, KTime(50));
    EXPECT_EQ(Evaluations(), 6);
}

// Thousands of levels are evaluated from the top without nesting a call per level.
TEST_F(EvaluatorTest, ADeepHierarchyIsEvaluatedWhole)
{
    const int depth = 3000;
    KZelNode* leaf = mChild;
    for (int i = 0; i < depth; ++i) {
        KZelNode* node = KZelNode::Create(mScene, "level");
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(leaf->ConnectSrcObject(node));
        // Each level adds 1 along Z, so a level left out or applied twice shows in the leaf,
        // expected at (10, 1, 3000).
        node->LclTranslation.Set(zelVectorTemplate3<double>(0.0, 0.0, 1.0));
        leaf = node;
    }
    EXPECT_TRUE(NearXYZ(mEvaluator->GetNodeGlobalTransform(leaf, KTime(100)).GetT(), 10.0, 1.0, depth));
    EXPECT_EQ(Evaluations(), depth + 3) << "with the child, the parent and the root node";
}

TEST_F(EvaluatorTest, TheBitSetGrowsByFourBytes)
{
    KZelBitSet bits;
    EXPECT_FALSE(bits.GetBit(0));
    EXPECT_FALSE(bits.SetBit(-1));
    // Bit 40 lies in the second group of four bytes, bits 32 to 63, so the set grows to eight
    // bytes.
    ASSERT_TRUE(bits.SetBit(40));
    EXPECT_TRUE(bits.GetBit(40));
    EXPECT_FALSE(bits.GetBit(39));
    EXPECT_FALSE(bits.GetBit(63)) << "the bytes made are clear";
    EXPECT_FALSE(bits.GetBit(64)) << "beyond the eight bytes";
    // SetAll fills the bytes already made and does not grow the set, so bit 64 still reads as
    // clear.
    bits.SetAll();
    EXPECT_TRUE(bits.GetBit(63));
    EXPECT_FALSE(bits.GetBit(64));
    ASSERT_TRUE(bits.ClearBit(63));
    EXPECT_FALSE(bits.GetBit(63));
    bits.ClearAll();
    EXPECT_FALSE(bits.GetBit(40));
}

} // namespace zeltest
