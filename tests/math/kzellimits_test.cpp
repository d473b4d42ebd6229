/*
 * Checks how limits clamp a vector and how the objects holding them manage memory. KAMLimit clamps
 * axis by axis according to its enable bits, KZelLimits offers the same to KZelVector4 callers and
 * owns an allocated block, and KZelNodeLimits groups translation, rotation and scaling limits for
 * one node. Copies must not share blocks, and a refused allocation must throw without leaking. The
 * last test covers the replaceable function that decides whether a node is an effector.
 */
#include "math/kzellimits.h"

#include "math/kamlimit.h"
#include "math/kzelconstraintutils.h"
#include "mathtesting.h"
#include "support/scopedallocationhooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>

using namespace zelsdk_2012_0;
using namespace mathtesting;

namespace {

// Nodes are only held by address here: stand-ins that are never dereferenced.
struct NodeStandIns {
    // Two elements give two distinct non-null addresses, which hold good only while this object
    // lives.
    double storage[2] = {};
    KZelNode* First() { return reinterpret_cast<KZelNode*>(&storage[0]); }
    KZelNode* Second() { return reinterpret_cast<KZelNode*>(&storage[1]); }
};

} // namespace

TEST(KAMLimit, ApplyClampsEnabledAxes)
{
    struct Case {
        const char* name;
        void (*setup)(KAMLimit&);
        KgeTVector in;
        double x, y, z;
    };
    const Case cases[] = {
        {"nothing enabled", [](KAMLimit&) {}, KgeTVector(7, -7, 7), 7, -7, 7},
        {"only the active bit",
         [](KAMLimit& l) {
             // The bounds are all 0 here, yet 7 passes unchanged: the active bit does not switch
             // any clamping on.
             l.SetActive(true);
             l.SetMax(0, 0, 0);
         },
         KgeTVector(7, 7, 7), 7, 7, 7},
        {"X maximum",
         [](KAMLimit& l) {
             l.SetXMaxEnable(true);
             l.SetMax(5, 0, 0);
         },
         KgeTVector(7, 7, 7), 5, 7, 7},
        {"Y and Z minimum",
         [](KAMLimit& l) {
             l.SetYMinEnable(true);
             l.SetZMinEnable(true);
             l.SetMin(0, 1, 2);
         },
         KgeTVector(-9, -9, 9), -9, 1, 9},
        {"crossed bounds, inside",
         [](KAMLimit& l) {
             // With minimum 10 and maximum 0, the input 5 is raised to 10 and then lowered to 0.
             // The maximum has the last word; the opposite order would end at 10.
             l.SetXMinEnable(true);
             l.SetXMaxEnable(true);
             l.SetMin(10, 0, 0);
             l.SetMax(0, 0, 0);
         },
         KgeTVector(5, 0, 0), 0, 0, 0},
        {"crossed bounds, below",
         [](KAMLimit& l) {
             // Here -3 is below both bounds. The result is 0 only if the maximum is still tested
             // after the minimum has lifted the value to 10.
             l.SetXMinEnable(true);
             l.SetXMaxEnable(true);
             l.SetMin(10, 0, 0);
             l.SetMax(0, 0, 0);
         },
         KgeTVector(-3, 0, 0), 0, 0, 0},
    };
    for (const Case& c : cases) {
        KAMLimit limit;
        c.setup(limit);
        // The fourth component starts at 1 and is expected to be 1 afterwards.
        KgeTVector out(1, 1, 1);
        limit.Apply(out, c.in);
        EXPECT_TRUE(Near(out, {c.x, c.y, c.z, 1}, 0.0)) << c.name;
    }

    KAMLimit limit;
    limit.SetXMinEnable(true);
    limit.SetXMaxEnable(true);
    KgeTVector v(NAN, 0, 0);
    // Source and destination are the same vector, so this covers in-place use too. Comparisons
    // with NaN are false, so neither bound replaces it.
    limit.Apply(v, v);
    EXPECT_TRUE(std::isnan(v[0])) << "a NaN stays NaN";
}

TEST(KAMLimit, EnableBitsCentresAndStiffness)
{
    KAMLimit limit;
    EXPECT_FALSE(limit.GetSomethingEnable());
    limit.SetActive(true);
    EXPECT_FALSE(limit.GetSomethingEnable()) << "the active bit is not a bound";
    limit.SetXMinEnable(true);
    // Both bounds are 2 from here on, but the centre counts as enabled only once both enable bits
    // are set as well. Moving the maximum to 3 below turns it off again while both bits stay on.
    limit.SetMin(2, 0, 0);
    limit.SetMax(2, 0, 0);
    EXPECT_TRUE(limit.GetSomethingEnable());
    EXPECT_FALSE(limit.GetXCenterEnable()) << "one bound only";
    limit.SetXMaxEnable(true);
    EXPECT_TRUE(limit.GetXCenterEnable());
    EXPECT_FALSE(limit.GetYCenterEnable());
    limit.SetMax(3, 0, 0);
    EXPECT_FALSE(limit.GetXCenterEnable());
    limit.SetXMinEnable(false);
    EXPECT_TRUE(limit.GetXMaxEnable() && !limit.GetXMinEnable() && limit.GetActive());

    EXPECT_FALSE(limit.HasStiffness());
    // A stiffness of -1 does not count while 0.25 does, so a component has to be above zero, not
    // merely different from it.
    limit.SetStiffness(0, -1, 0);
    EXPECT_FALSE(limit.HasStiffness());
    limit.SetStiffness(KgeTVector(0, 0, 0.25));
    EXPECT_TRUE(limit.HasStiffness());

    const KAMLimit copy(limit);
    KgeTVector v;
    copy.GetStiffness(v);
    EXPECT_TRUE(Near(v, {0, 0, 0.25, 1}, 0.0));
    EXPECT_TRUE(copy.GetActive() && copy.GetXMaxEnable());
}

TEST(KZelLimits, HandleSpeaksVector4)
{
    KZelLimits limits;
    // The fourth components 4 and 8 are dropped: the getters return 0 in that place.
    limits.SetLimitMin(KZelVector4(1, 2, 3, 4));
    limits.SetLimitMax(KZelVector4(5, 6, 7, 8));
    EXPECT_TRUE(Near(limits.GetLimitMin(), {1, 2, 3, 0}, 0.0));
    EXPECT_TRUE(Near(limits.GetLimitMax(), {5, 6, 7, 0}, 0.0));
    EXPECT_FALSE(limits.GetLimitSomethingActive());

    limits.SetLimitMinActive(true, false, true);
    limits.SetLimitMaxActive(false, true, false);
    // Each flag starts as the opposite of what is expected, so a getter that wrote nothing would
    // fail. The same holds for the second call, which expects the reverse of the first.
    bool x = false, y = true, z = false;
    limits.GetLimitMinActive(x, y, z);
    EXPECT_TRUE(x && !y && z);
    limits.GetLimitMaxActive(x, y, z);
    EXPECT_TRUE(!x && y && !z);
    EXPECT_TRUE(limits.GetLimitSomethingActive());

    KZelVector4 out(0, 0, 0, 42);
    // Only X minimum 1, Y maximum 6 and Z minimum 3 are enabled, so (0, 10, 0) becomes (1, 6, 3).
    // The -1 in the input's fourth component does not reach out.
    limits.Apply(out, KZelVector4(0, 10, 0, -1));
    EXPECT_TRUE(Near(out, {1, 6, 3, 42}, 0.0)) << "the fourth component of out is kept";

    // Copies own their blocks.
    KZelLimits copy(limits);
    KZelLimits assigned;
    assigned = limits;
    // Changing the source after copying exposes a shared block: the copies would then read 0, 0, 0
    // instead of 1, 2, 3.
    limits.SetLimitMin(KZelVector4(0, 0, 0));
    for (const KZelLimits* l : {&copy, &assigned}) {
        EXPECT_TRUE(Near(l->GetLimitMin(), {1, 2, 3, 0}, 0.0));
        l->GetLimitMinActive(x, y, z);
        EXPECT_TRUE(x && !y && z);
    }
    // Self-assignment must leave the values intact, even though source and destination are one
    // block.
    assigned = assigned;
    EXPECT_TRUE(Near(assigned.GetLimitMax(), {5, 6, 7, 0}, 0.0));
}

TEST(KZelLimits, BlocksGoThroughTheAllocationHooks)
{
    {
        zeltest::ScopedAllocationHooks hooks;
        KZelNodeLimits limits(nullptr);
        // One allocation is expected for each of the translation, rotation and scaling limits.
        EXPECT_EQ(zeltest::ScopedAllocationHooks::MallocCalls(), 3);
    }
    {
        // The hook argument is the number of allocations let through before they start to fail, so
        // 0 refuses the very first one.
        zeltest::ScopedAllocationHooks hooks(0);
        EXPECT_THROW(KZelLimits(), std::bad_alloc);
    }
    {
        // The third block fails: the two already made are released (the leak check sees it).
        zeltest::ScopedAllocationHooks hooks(2);
        EXPECT_THROW(KZelNodeLimits(nullptr), std::bad_alloc);
    }
    // The source is declared before the hooks so that its own block can still be allocated; only
    // the copy's allocation is refused.
    KZelLimits source;
    zeltest::ScopedAllocationHooks hooks(0);
    EXPECT_THROW(KZelLimits{source}, std::bad_alloc);
}

TEST(KZelNodeLimits, CopiesKeepTheNodeAndAssignmentsDoNot)
{
    NodeStandIns nodes;
    KZelNode* const first = nodes.First();
    KZelNode* const second = nodes.Second();
    KZelNodeLimits limits(first);
    EXPECT_EQ(limits.GetLimitedNode(), first);
    EXPECT_FALSE(limits.GetTranslationLimitActive() || limits.GetRotationLimitActive() ||
                 limits.GetScalingLimitActive());
    EXPECT_FALSE(limits.mRotationLimits.GetLimitSomethingActive());

    limits.SetRotationLimitActive(true);
    limits.SetScalingLimitActive(true);
    // Set while the translation switch stays off, so the copies below must carry the bound
    // independently of that switch.
    limits.mTranslationLimits.SetLimitMax(KZelVector4(1, 1, 1));
    EXPECT_TRUE(limits.GetRLimit()->GetActive()) << "the rotation block is the node's rotation switch";

    const KZelNodeLimits copy(limits);
    EXPECT_EQ(copy.GetLimitedNode(), first);
    KZelNodeLimits assigned(second);
    assigned = limits;
    EXPECT_EQ(assigned.GetLimitedNode(), second);
    // The cast is needed because a braced list must have a single element type, and &assigned
    // alone would be a pointer to non-const.
    for (const KZelNodeLimits* l : {&copy, static_cast<const KZelNodeLimits*>(&assigned)}) {
        EXPECT_TRUE(l->GetRotationLimitActive() && l->GetScalingLimitActive() && !l->GetTranslationLimitActive());
        EXPECT_TRUE(Near(l->mTranslationLimits.GetLimitMax(), {1, 1, 1, 0}, 0.0));
    }
    EXPECT_NE(assigned.GetRLimit(), limits.GetRLimit()) << "each keeps its own blocks";
}

namespace {

// The registered test is a plain function pointer and cannot carry state, so the node it looks for
// is passed through this variable.
KZelNode* gEffector = nullptr;

bool IsTestEffector(KZelNode* node) { return node == gEffector; }

} // namespace

TEST(KZelConstraintUtils, AsksTheRegisteredTest)
{
    NodeStandIns nodes;
    KZelNode* const effector = nodes.First();
    KZelNode* const joint = nodes.Second();
    // This expects no test function to be registered yet, so any other test that registers one has
    // to restore the previous one, as this test does at its end.
    EXPECT_FALSE(KZelConstraintUtils::IsNodeSingleChainIKEffector(effector)) << "no constraint layer yet";
    gEffector = effector;
    const KZelConstraintUtils::EffectorTest previous = KZelConstraintUtils::SetSingleChainIKEffectorTest(&IsTestEffector);
    EXPECT_TRUE(KZelConstraintUtils::IsNodeSingleChainIKEffector(effector));
    EXPECT_FALSE(KZelConstraintUtils::IsNodeSingleChainIKEffector(joint));
    EXPECT_FALSE(KZelConstraintUtils::IsNodeSingleChainIKEffector(nullptr));
    // Setting a function returns the one it replaces. This call both checks that and puts back the
    // state found at the start.
    EXPECT_EQ(KZelConstraintUtils::SetSingleChainIKEffectorTest(previous), &IsTestEffector);
}
