#ifndef ZEL_MATH_KZELCONSTRAINTUTILS_H
#define ZEL_MATH_KZELCONSTRAINTUTILS_H

namespace zelsdk_2012_0 {

class KZelNode;

/// Constraint queries asked from the layers below the constraints. The answer needs the node's
/// connections and the constraint classes, which live above this layer: the constraint layer
/// registers the test when it starts, and until then every node answers false.
class KZelConstraintUtils
{
public:
    /// True when node is connected to a single-chain IK constraint whose effector it is.
    static bool IsNodeSingleChainIKEffector(KZelNode* node);

    using EffectorTest = bool (*)(KZelNode* node);
    /// Installs the test (null removes it); answers the one it replaces.
    static EffectorTest SetSingleChainIKEffectorTest(EffectorTest test);
};

} // namespace zelsdk_2012_0

#endif
