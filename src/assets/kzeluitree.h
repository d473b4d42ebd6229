#ifndef ZEL_ASSETS_KZELUITREE_H
#define ZEL_ASSETS_KZELUITREE_H

#include "core/karraytemplate.h"

#include <vector>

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
    /// Disposes of every descendant in post-order (the children of a node first to last, each
    /// after its own subtree); the tree itself stays. The walk keeps its own stack, so a deep
    /// tree cannot exhaust the thread's.
    void RecursiveDelete()
    {
        std::vector<KZelUITree*> path{this};
        while (!path.empty()) {
            KZelUITree* top = path.back();
            if (top->mChildren.GetCount() > 0) {
                path.push_back(top->mChildren.GetFirst());
                continue;
            }
            path.pop_back();
            if (path.empty())
                break;
            KZelUITree* parent = path.back();
            Node* child = parent->mChildren.RemoveAt(0);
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
