#ifndef ZEL_ASSETS_KZELUITREE_H
#define ZEL_ASSETS_KZELUITREE_H

#include "core/karraytemplate.h"

namespace zelsdk_2012_0 {

/// The children of a UI node, owned by it. Node derives from KZelUITree<Node> and disposes of
/// itself through DestroyNode(). A tree cannot be copied: both copies would dispose of the
/// same children.
template <typename Node>
class KZelUITree
{
public:
    const KArrayTemplate<Node*>& GetChildren() const { return mChildren; }
    /// Appends the child, which the tree owns from then on; false, with the child still the
    /// caller's, when the children cannot grow.
    bool AdoptChildNode(Node* child) { return child && mChildren.Add(child) >= 0; }
    /// Disposes of every descendant, depth first and first child first; the tree itself stays.
    void RecursiveDelete()
    {
        while (mChildren.GetCount() > 0) {
            Node* child = mChildren.GetFirst();
            child->RecursiveDelete();
            mChildren.RemoveAt(0);
            child->DestroyNode();
        }
    }

    KZelUITree(const KZelUITree&) = delete;
    KZelUITree& operator=(const KZelUITree&) = delete;

protected:
    KZelUITree() = default;
    virtual ~KZelUITree()
    {
        RecursiveDelete();
        mChildren.Clear();
    }

private:
    KArrayTemplate<Node*> mChildren;
};

} // namespace zelsdk_2012_0

#endif
