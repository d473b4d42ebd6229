/*
 * Removes a source by disconnecting it; true does not prove that the source had been connected.
 */
#include "scene/kzelconstraintposition.h"

namespace zelsdk_2012_0 {

bool KZelConstraintPosition::RemoveConstraintSource(KZelObject* source)
{
    if (!source)
        return false;
    ConstraintSources.DisconnectSrcObject(source);
    return true;
}

} // namespace zelsdk_2012_0
