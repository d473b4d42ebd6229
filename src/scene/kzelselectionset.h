#ifndef ZEL_SCENE_KZELSELECTIONSET_H
#define ZEL_SCENE_KZELSELECTIONSET_H

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelcollection.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

class KZelSelectionNode;

/// A named set of selected objects and parts of geometry: its members are selection nodes
/// (parts of an object) and objects selected whole.
class KZelSelectionSet : public KZelObjectClass<KZelSelectionSet, KZelCollection>
{
public:
    /// Appends each member, in connection order, to nodes when it is a selection node and
    /// to directObjects otherwise; neither array is emptied first.
    void GetSelectionNodesAndDirectObjects(KArrayTemplate<KZelSelectionNode*>& nodes,
                                           KArrayTemplate<KZelObject*>& directObjects);
    /// The indices of the selection node, or of the first selection node that selects the
    /// object; the array is left as it was when there is none.
    void GetVertexSelection(KZelObject* object, KArrayTemplate<int>& indices);
    void GetEdgeSelection(KZelObject* object, KArrayTemplate<int>& indices);
    void GetFaceSelection(KZelObject* object, KArrayTemplate<int>& indices);

    KZelTypedProperty<KString> SelectionSetAnnotation;

protected:
    friend class KZelObjectClass<KZelSelectionSet, KZelCollection>;
    KZelSelectionSet(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSelectionSet, KZelCollection>(manager, name)
    {
    }

    bool ConstructProperties(bool forceSet) override;

private:
    static KZelSelectionNode* SelectionNodeOf(KZelObject* object);
};

} // namespace zelsdk_2012_0

#endif
