/*
 * Sets up the node's error holder and reports its type flag.
 */
#include "scene/kzelgenericnode.h"

#include <iterator>

namespace zelsdk_2012_0 {

namespace {

// Indexed by EError, so a new code needs its text at the same position.
const char* kGenericNodeErrors[] = {"Error"};

} // namespace

KZelGenericNode::KZelGenericNode(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelGenericNode, KZelObject>(manager, name),
      mError(kGenericNodeErrors, static_cast<int>(std::size(kGenericNodeErrors)))
{
}

KStringList KZelGenericNode::GetTypeFlags() const
{
    KStringList flags;
    flags.Add("GenericNode");
    return flags;
}

} // namespace zelsdk_2012_0
