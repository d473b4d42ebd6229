/*
 * Keeps one process-wide test pointer that any thread may swap while others query it.
 */
#include "math/kzelconstraintutils.h"

#include <atomic>

namespace zelsdk_2012_0 {

namespace {

std::atomic<KZelConstraintUtils::EffectorTest> gSingleChainIKEffectorTest{nullptr};

} // namespace

bool KZelConstraintUtils::IsNodeSingleChainIKEffector(KZelNode* node)
{
    // A single load ensures that the pointer checked is also the one called.
    const EffectorTest test = gSingleChainIKEffectorTest.load();
    return node && test && test(node);
}

KZelConstraintUtils::EffectorTest KZelConstraintUtils::SetSingleChainIKEffectorTest(EffectorTest test)
{
    return gSingleChainIKEffectorTest.exchange(test);
}

} // namespace zelsdk_2012_0
