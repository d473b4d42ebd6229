#ifndef ZEL_SCENE_KZELSELECTIONNODE_H
#define ZEL_SCENE_KZELSELECTIONNODE_H

#include "core/karraytemplate.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The parts of one object that belong to a selection set: the object is the node's source,
/// the parts are lists of vertex, edge and polygon indices that readers fill and writers
/// store. A node whose object is disconnected leaves its selection set.
class KZelSelectionNode : public KZelObjectClass<KZelSelectionNode, KZelObject>
{
public:
    /// Replaces the object selected; the connection's result.
    bool SetSelectionObject(KZelObject* object);
    /// Null when none.
    KZelObject* GetSelectionObject() const;
    /// An object is selected.
    bool IsValid() const;

    bool ConnecNotify(const KZelConnectEvent& event) override;

    bool mIsTheNodeInSet = false;
    KArrayTemplate<int> mVertexIndices;
    KArrayTemplate<int> mEdgeIndices;
    KArrayTemplate<int> mPolygonIndices;
    /// The three lists above, in that order.
    KArrayTemplate<int>* mComponentLists[3] = {&mVertexIndices, &mEdgeIndices, &mPolygonIndices};

protected:
    friend class KZelObjectClass<KZelSelectionNode, KZelObject>;
    KZelSelectionNode(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSelectionNode, KZelObject>(manager, name)
    {
    }

private:
    /// Set while SetSelectionObject lets the old object go: the node stays in its set.
    bool mReplacingObject = false;
};

} // namespace zelsdk_2012_0

#endif
