/*
 * Sorts the members of a set into selection nodes and whole objects, and looks up the component
 * indices chosen for an object. The three index getters share SelectionNodeOf, which accepts
 * either a selection node or an object connected to one. They differ only in the list they copy
 * out.
 */
#include "scene/kzelselectionset.h"

#include "object/kzeldatatype.h"
#include "scene/kzelselectionnode.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// The class name must match exactly, and object must not be null, so callers check that first.
bool IsSelectionNode(const KZelObject* object)
{
    return std::strcmp(object->GetRuntimeClassId().GetName(), "KZelSelectionNode") == 0;
}

} // namespace

bool KZelSelectionSet::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelSelectionSet, KZelCollection>::ConstructProperties(forceSet);
    SelectionSetAnnotation.InitWithDefault(this, "SelectionSetAnnotation", DTString, KString(), forceSet);
    return true;
}

void KZelSelectionSet::GetSelectionNodesAndDirectObjects(KArrayTemplate<KZelSelectionNode*>& nodes,
                                                         KArrayTemplate<KZelObject*>& directObjects)
{
    for (int i = 0; i < GetSrcObjectCount(); ++i) {
        KZelObject* member = GetSrcObject(i);
        KZelSelectionNode* node = member && IsSelectionNode(member) ? dynamic_cast<KZelSelectionNode*>(member) : nullptr;
        if (node)
            nodes.Add(node);
        else if (member)
            directObjects.Add(member);
    }
}

KZelSelectionNode* KZelSelectionSet::SelectionNodeOf(KZelObject* object)
{
    if (!object)
        return nullptr;
    if (IsSelectionNode(object))
        return dynamic_cast<KZelSelectionNode*>(object);
    // The search follows the object's own connections and never looks at a set's members, so the
    // node found may belong to a different set.
    return KZelCheckedCast<KZelSelectionNode>(object->GetDstObject(KZelSelectionNode::ClassId));
}

void KZelSelectionSet::GetVertexSelection(KZelObject* object, KArrayTemplate<int>& indices)
{
    if (KZelSelectionNode* node = SelectionNodeOf(object))
        indices = node->mVertexIndices;
}

void KZelSelectionSet::GetEdgeSelection(KZelObject* object, KArrayTemplate<int>& indices)
{
    if (KZelSelectionNode* node = SelectionNodeOf(object))
        indices = node->mEdgeIndices;
}

void KZelSelectionSet::GetFaceSelection(KZelObject* object, KArrayTemplate<int>& indices)
{
    if (KZelSelectionNode* node = SelectionNodeOf(object))
        indices = node->mPolygonIndices;
}

} // namespace zelsdk_2012_0
