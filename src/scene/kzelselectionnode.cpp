/*
 * Ties a node to one source object and drops the node from its selection set when that object is
 * disconnected, except while SetSelectionObject swaps objects under mReplacingObject.
 */
#include "scene/kzelselectionnode.h"

#include "scene/kzelselectionset.h"

namespace zelsdk_2012_0 {

bool KZelSelectionNode::SetSelectionObject(KZelObject* object)
{
    if (GetSrcObjectCount() > 0) {
        mReplacingObject = true;
        DisconnectAllSrcObject();
        mReplacingObject = false;
    }
    return ConnectSrcObject(object);
}

KZelObject* KZelSelectionNode::GetSelectionObject() const { return GetSrcObjectCount() > 0 ? GetSrcObject(0) : nullptr; }

bool KZelSelectionNode::IsValid() const { return GetSrcObjectCount() > 0; }

bool KZelSelectionNode::ConnecNotify(const KZelConnectEvent& event)
{
    KZelObjectClass<KZelSelectionNode, KZelObject>::ConnecNotify(event);
    const KZelProperty* src = event.GetSrc();
    const KZelProperty* dst = event.GetDst();
    if (event.GetType() != eZelDisconnectAfter || mReplacingObject || !src || !dst || dst->GetZelObject() != this)
        return true;
    const KZelObject* owner = src->GetZelObject();
    // Only the root property stands for the object itself, so losing a link from another of its
    // properties leaves the node in its set.
    if (!owner || *src != owner->GetRootProperty())
        return true;
    if (KZelObject* set = GetDstObject(KZelSelectionSet::ClassId))
        DisconnectDstObject(set);
    return true;
}

} // namespace zelsdk_2012_0
