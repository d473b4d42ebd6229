#ifndef ZEL_SCENE_KZELNODE_H
#define ZEL_SCENE_KZELNODE_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// A node of the scene hierarchy, with its transform and attributes. Its children are the
/// source objects of its root property of class KZelNode, in connection order; its parent is
/// its first destination object of that class.
class KZelNode : public KZelObjectClass<KZelNode, KZelObject>
{
public:
    /// Null for a node without parent.
    KZelNode* GetParent();
    const KZelNode* GetParent() const;
    /// Moves the node here from its parent, at the end of the children. False for null, for
    /// this node and for any of its ancestors: the hierarchy stays a tree.
    bool AddChild(KZelNode* node);
    /// Disconnects the node when it is a child; answers it either way.
    KZelNode* RemoveChild(KZelNode* node);
    /// The children; recursively, every descendant once.
    int GetChildCount(bool recursive = false) const;
    /// Null outside 0 to count - 1.
    KZelNode* GetChild(int index);
    const KZelNode* GetChild(int index) const;

protected:
    friend class KZelObjectClass<KZelNode, KZelObject>;
    KZelNode(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelNode, KZelObject>(manager, name) {}

    /// Leaves every pose of the manager's scenes that lists the node, then the object's own
    /// destruction.
    void Destruct(bool recursive, bool dependents) override;
};

} // namespace zelsdk_2012_0

#endif
