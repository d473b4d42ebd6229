/*
 * Orders keys and keeps a red-black tree balanced, working on links and colours without seeing the
 * data. The typed tree finds the place for a record and calls LinkAndRebalance, or hands a found
 * record to Unlink; allocating and freeing stay with it. Two rules hold between calls: a red node
 * has no red child, and every path from the root down to a null link passes the same number of
 * black nodes. Both rebalancing loops repair one breach of these rules, either on the spot by
 * rotating or by moving it towards the root.
 */
#include "core/kredblacktree.h"

#include <cstring>

namespace zelsdk_2012_0 {

int KCharCompare::operator()(const char* left, const char* right) const
{
    // Two nulls are equal, and a null on the left alone gives 0 - 1, so it sorts first. strcmp
    // must not be given a null.
    if (!left || !right)
        return (left ? 1 : 0) - (right ? 1 : 0);
    const int order = std::strcmp(left, right);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int KZelMapKStringCompare::operator()(const KString& left, const KString& right) const
{
    // Neither text being less than the other counts as equal, which makes them the same key.
    return left < right ? -1 : (right < left ? 1 : 0);
}

const KRedBlackNodeBase* KRedBlackNodeBase::Leftmost(const KRedBlackNodeBase* node)
{
    // node must not be null; callers test that first.
    while (node->mLeft)
        node = node->mLeft;
    return node;
}

const KRedBlackNodeBase* KRedBlackNodeBase::Rightmost(const KRedBlackNodeBase* node)
{
    while (node->mRight)
        node = node->mRight;
    return node;
}

const KRedBlackNodeBase* KRedBlackNodeBase::Next(const KRedBlackNodeBase* node)
{
    if (node->mRight)
        return Leftmost(node->mRight);
    // With no right subtree the next node is the first ancestor reached from its left side.
    // Climbing from the greatest key runs past the root and gives null.
    const KRedBlackNodeBase* parent = node->mParent;
    while (parent && node == parent->mRight) {
        node = parent;
        parent = parent->mParent;
    }
    return parent;
}

const KRedBlackNodeBase* KRedBlackNodeBase::Previous(const KRedBlackNodeBase* node)
{
    if (node->mLeft)
        return Rightmost(node->mLeft);
    const KRedBlackNodeBase* parent = node->mParent;
    while (parent && node == parent->mLeft) {
        node = parent;
        parent = parent->mParent;
    }
    return parent;
}

KRedBlackNodeBase*& KRedBlackTreeBase::Child(KRedBlackNodeBase* node, bool right)
{
    // Returns the link itself, so callers can assign through it. Passing a flag for the node's own
    // side mirrored, as in Child(parent, onLeft), gives the sibling.
    return right ? node->mRight : node->mLeft;
}

bool KRedBlackTreeBase::IsRed(const KRedBlackNodeBase* node)
{
    // A null link counts as black, which spares the balancing code separate null tests.
    return node && node->mColor == KRedBlackNodeBase::eRed;
}

void KRedBlackTreeBase::SwapBase(KRedBlackTreeBase& other) noexcept
{
    // Nodes hold no pointer to their tree, so exchanging root and size moves all records without
    // touching one.
    std::swap(mRoot, other.mRoot);
    std::swap(mSize, other.mSize);
}

// The replacement, possibly null, takes node's place under node's parent or as the root.
void KRedBlackTreeBase::Replace(KRedBlackNodeBase* node, KRedBlackNodeBase* replacement)
{
    // node's own links stay as they are; Rotate and Unlink still read them afterwards.
    KRedBlackNodeBase* parent = node->mParent;
    if (replacement)
        replacement->mParent = parent;
    if (!parent)
        mRoot = replacement;
    else
        Child(parent, parent->mRight == node) = replacement;
}

// A left rotation lifts the right child into node's place; a right rotation mirrors it.
void KRedBlackTreeBase::Rotate(KRedBlackNodeBase* node, bool toLeft)
{
    // The lifted child must exist. If 1 has the right child 3 and 3 has the left child 2, a left
    // rotation puts 3 on top, 1 on its left and 2 on the right of 1, so the key order holds.
    KRedBlackNodeBase* lifted = Child(node, toLeft);
    KRedBlackNodeBase* inner = Child(lifted, !toLeft);
    Child(node, toLeft) = inner;
    if (inner)
        inner->mParent = node;
    // Must come before node gets its new parent, since Replace finds the place to fill through the
    // old one.
    Replace(node, lifted);
    Child(lifted, !toLeft) = node;
    node->mParent = lifted;
}

void KRedBlackTreeBase::LinkAndRebalance(KRedBlackNodeBase* node, KRedBlackNodeBase* parent, bool asRightChild)
{
    node->mParent = parent;
    node->mLeft = nullptr;
    node->mRight = nullptr;
    // A red node adds no black to any path, so only the rule against a red child of a red parent
    // can break.
    node->mColor = KRedBlackNodeBase::eRed;
    if (parent)
        Child(parent, asRightChild) = node;
    else
        mRoot = node;
    ++mSize;
    RebalanceAfterInsert(node);
}

void KRedBlackTreeBase::RebalanceAfterInsert(KRedBlackNodeBase* node)
{
    while (IsRed(node->mParent)) {
        KRedBlackNodeBase* parent = node->mParent;
        // A red parent is never the root, so the grandparent exists.
        KRedBlackNodeBase* grandparent = parent->mParent;
        const bool parentOnRight = grandparent->mRight == parent;
        KRedBlackNodeBase* uncle = Child(grandparent, !parentOnRight);
        // Recolouring keeps the black counts but may leave the grandparent red below a red parent,
        // so the loop goes on from there.
        if (IsRed(uncle)) {
            parent->mColor = KRedBlackNodeBase::eBlack;
            uncle->mColor = KRedBlackNodeBase::eBlack;
            grandparent->mColor = KRedBlackNodeBase::eRed;
            node = grandparent;
            continue;
        }
        if (node == Child(parent, !parentOnRight)) {
            // Inner grandchild: turn it into the outer one first.
            node = parent;
            Rotate(node, !parentOnRight);
            parent = node->mParent;
        }
        // Inserting 1, 2, 3 ends here: 3 is red below the red 2, so 2 turns black, 1 turns red,
        // and the rotation lifts 2 above both. The top is now black and the loop stops.
        parent->mColor = KRedBlackNodeBase::eBlack;
        grandparent->mColor = KRedBlackNodeBase::eRed;
        Rotate(grandparent, parentOnRight);
    }
    // Recolouring may have reddened the root; blackening it adds one black to every path alike.
    mRoot->mColor = KRedBlackNodeBase::eBlack;
}

// A node with two children is never copied over by its successor: the successor leaves
// its own place and then stands in for the node, so every other record keeps its address.
void KRedBlackTreeBase::Unlink(KRedBlackNodeBase* node)
{
    if (node->mLeft && node->mRight) {
        KRedBlackNodeBase* successor = const_cast<KRedBlackNodeBase*>(KRedBlackNodeBase::Leftmost(node->mRight));
        // The successor is leftmost in the right subtree, so it has no left child and fits this
        // call.
        UnlinkWithAtMostOneChild(successor);
        // Rebalancing may have moved node or changed its children; read them only now.
        Replace(node, successor);
        // If the successor was node's own right child, the unlinking has already changed node's
        // right link, so the successor cannot become its own child.
        successor->mLeft = node->mLeft;
        successor->mRight = node->mRight;
        if (successor->mLeft)
            successor->mLeft->mParent = successor;
        if (successor->mRight)
            successor->mRight->mParent = successor;
        // Standing in node's place with node's colour leaves the black counts there unchanged.
        successor->mColor = node->mColor;
    } else {
        UnlinkWithAtMostOneChild(node);
    }
    node->mParent = nullptr;
    node->mLeft = nullptr;
    node->mRight = nullptr;
    --mSize;
}

void KRedBlackTreeBase::UnlinkWithAtMostOneChild(KRedBlackNodeBase* node)
{
    KRedBlackNodeBase* child = node->mLeft ? node->mLeft : node->mRight;
    KRedBlackNodeBase* parent = node->mParent;
    Replace(node, child);
    // Removing a red node changes no black count. The parent is passed along because child may be
    // null and then cannot tell it.
    if (node->mColor == KRedBlackNodeBase::eBlack)
        RebalanceAfterRemove(child, parent);
}

// node (possibly null, counting as black) carries one black too few; parent is its parent.
void KRedBlackTreeBase::RebalanceAfterRemove(KRedBlackNodeBase* node, KRedBlackNodeBase* parent)
{
    while (node != mRoot && !IsRed(node)) {
        // The sibling exists: the path through it holds at least the black that was removed.
        const bool onLeft = parent->mLeft == node;
        KRedBlackNodeBase* sibling = Child(parent, onLeft);
        // After this rotation the new sibling is a former child of the red one and therefore
        // black, as the cases below need.
        if (IsRed(sibling)) {
            sibling->mColor = KRedBlackNodeBase::eBlack;
            parent->mColor = KRedBlackNodeBase::eRed;
            Rotate(parent, onLeft);
            sibling = Child(parent, onLeft);
        }
        KRedBlackNodeBase* nearChild = Child(sibling, !onLeft);
        KRedBlackNodeBase* farChild = Child(sibling, onLeft);
        // Reddening the sibling takes one black from its side too, so the whole subtree is now one
        // short and the parent carries the lack.
        if (!IsRed(nearChild) && !IsRed(farChild)) {
            sibling->mColor = KRedBlackNodeBase::eRed;
            node = parent;
            parent = node->mParent;
            continue;
        }
        // The near child is red here, since not both are black. Rotating the sibling brings a red
        // node to the far side, where the final step needs it.
        if (!IsRed(farChild)) {
            nearChild->mColor = KRedBlackNodeBase::eBlack;
            sibling->mColor = KRedBlackNodeBase::eRed;
            Rotate(sibling, !onLeft);
            sibling = Child(parent, onLeft);
            farChild = Child(sibling, onLeft);
        }
        // The sibling takes over the parent's place and colour, and the blackened parent gives
        // node's side the black it lacked. Setting node to the root ends the loop.
        sibling->mColor = parent->mColor;
        parent->mColor = KRedBlackNodeBase::eBlack;
        farChild->mColor = KRedBlackNodeBase::eBlack;
        Rotate(parent, onLeft);
        node = mRoot;
    }
    // A red node that ended the loop pays for the missing black by turning black. node is null
    // when the last record was removed.
    if (node)
        node->mColor = KRedBlackNodeBase::eBlack;
    if (mRoot)
        mRoot->mColor = KRedBlackNodeBase::eBlack;
}

} // namespace zelsdk_2012_0
