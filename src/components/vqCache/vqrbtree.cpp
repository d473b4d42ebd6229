/*
 * Keeps raw node blocks in a red-black search tree that knows its key and value types only through
 * the descriptor's offsets and function pointers. Insertions take a parent from the descriptor's
 * search or from a hint; InsertAt then fills and links a block, and Rebalance repairs the colours.
 * Erase goes through Unlink, while Clear hands the whole tree to the descriptor at once. The tree
 * record doubles as header, so its links must follow each change of root, leftmost or rightmost
 * node. Init, directly or through CopyConstruct, has to run first, because it sets the descriptor
 * and the free list.
 */
#include "components/vqCache/vqrbtree.h"

#include <cstdlib>
#include <utility>

namespace zelsdk_2012_0 {

namespace {

constexpr int32_t kRed = 1;
constexpr int32_t kBlack = 0;

vqRbTreeNode*& Root(vqRbTree* tree) { return tree->mParent; }
vqRbTreeNode*& Leftmost(vqRbTree* tree) { return tree->mLeft; }
vqRbTreeNode*& Rightmost(vqRbTree* tree) { return tree->mRight; }

// A missing child counts as black, so the balancing code can ask about the children of any node
// without a null test first.
bool IsRed(const vqRbTreeNode* node) { return node && node->mColour == kRed; }

// The mirrored steps of balancing read "the child away from a side": Child(n, true) is the
// right child, the one a left rotation lifts.
vqRbTreeNode*& Child(vqRbTreeNode* node, bool right) { return right ? node->mRight : node->mLeft; }

// Lifts the child on the far side from the turn over node; the root member follows.
void Rotate(vqRbTree* tree, vqRbTreeNode* node, bool toLeft)
{
    // The lifted child must exist, as it is dereferenced at once; its inner subtree changes over
    // to node, which keeps the key order.
    vqRbTreeNode* y = Child(node, toLeft);
    Child(node, toLeft) = Child(y, !toLeft);
    if (Child(y, !toLeft))
        Child(y, !toLeft)->mParent = node;
    y->mParent = node->mParent;
    // The root is tested first because its parent is the header, whose mLeft and mRight are the
    // outermost nodes and not children.
    if (node == Root(tree))
        Root(tree) = y;
    else if (node == node->mParent->mLeft)
        node->mParent->mLeft = y;
    else
        node->mParent->mRight = y;
    Child(y, !toLeft) = node;
    node->mParent = y;
}

// The header of an empty tree has no root; that of a filled one is the red node whose
// grandparent is itself (the root, its only such neighbour, is black).
bool IsHeader(const vqRbTreeNode* node)
{
    return !node->mParent || (node->mColour == kRed && node->mParent->mParent == node);
}

const void* KeyIn(const vqRbTree* tree, const vqRbTreeNode* node)
{
    return reinterpret_cast<const char*>(node) + tree->mDescriptor->mKeyOffset;
}

// Together with LessNode this gives equality from a strict order: a key equals a node's key when
// neither is less than the other.
bool LessKey(const vqRbTree* tree, const void* key, const vqRbTreeNode* node)
{
    return tree->mDescriptor->mLess(key, KeyIn(tree, node));
}

bool LessNode(const vqRbTree* tree, const vqRbTreeNode* node, const void* key)
{
    return tree->mDescriptor->mLess(KeyIn(tree, node), key);
}

// Unlinks node and restores the balance; answers nothing, the node is then free to go.
void Unlink(vqRbTree* tree, vqRbTreeNode* z)
{
    // y is the node that leaves its place in the tree, x the child that moves up into that place.
    // x may be null, so xParent carries its parent separately for the balancing loop.
    vqRbTreeNode* y = z;
    vqRbTreeNode* x = nullptr;
    vqRbTreeNode* xParent = nullptr;
    if (!y->mLeft)
        x = y->mRight;
    else if (!y->mRight)
        x = y->mLeft;
    else {
        y = vqRbTree::Minimum(y->mRight);
        x = y->mRight;
    }
    // With two children, the successor is relinked into z's place instead of having its data
    // copied, so pointers to the remaining nodes stay valid; EraseRange relies on that. Leftmost
    // and rightmost need no update here, since a node with two children is neither.
    if (y != z) {
        // The successor takes z's place, links and colour.
        z->mLeft->mParent = y;
        y->mLeft = z->mLeft;
        if (y != z->mRight) {
            xParent = y->mParent;
            if (x)
                x->mParent = y->mParent;
            y->mParent->mLeft = x;
            y->mRight = z->mRight;
            z->mRight->mParent = y;
        } else
            xParent = y;
        if (Root(tree) == z)
            Root(tree) = y;
        else if (z->mParent->mLeft == z)
            z->mParent->mLeft = y;
        else
            z->mParent->mRight = y;
        y->mParent = z->mParent;
        // After the swap z holds the colour that really vanished from the successor's old place,
        // and y is set to z so that the test below reads it.
        std::swap(y->mColour, z->mColour);
        y = z;
    } else {
        xParent = y->mParent;
        if (x)
            x->mParent = y->mParent;
        if (Root(tree) == z)
            Root(tree) = x;
        else if (z->mParent->mLeft == z)
            z->mParent->mLeft = x;
        else
            z->mParent->mRight = x;
        // A leftmost node has no left child, so the next leftmost is the minimum of its right
        // subtree or else its parent. For the last node that parent is the header, which leaves
        // the links as InitHeader sets them.
        if (Leftmost(tree) == z)
            Leftmost(tree) = z->mRight ? vqRbTree::Minimum(x) : z->mParent;
        if (Rightmost(tree) == z)
            Rightmost(tree) = z->mLeft ? vqRbTree::Maximum(x) : z->mParent;
    }
    // Removing a red node changes no count of black nodes on a path, so nothing has to be
    // repaired.
    if (y->mColour == kRed)
        return;
    // A black node left: push the missing black up until a red node or the root takes it.
    // left tells whether x is its parent's left child; its sibling w is on the other side.
    while (x != Root(tree) && !IsRed(x)) {
        const bool left = x == xParent->mLeft;
        vqRbTreeNode* w = Child(xParent, left);
        // A red sibling is rotated above the parent first, so that the cases below can count on a
        // black one.
        if (IsRed(w)) {
            w->mColour = kBlack;
            xParent->mColour = kRed;
            Rotate(tree, xParent, left);
            w = Child(xParent, left);
        }
        // Without a red child the sibling can turn red, which evens out both sides but leaves the
        // whole subtree one black short; the loop goes on from the parent.
        if (!IsRed(Child(w, !left)) && !IsRed(Child(w, left))) {
            w->mColour = kRed;
            x = xParent;
            xParent = xParent->mParent;
            continue;
        }
        // Only the near child of the sibling is red: this turn brings a red node to the far side,
        // where the final rotation needs it.
        if (!IsRed(Child(w, left))) {
            Child(w, !left)->mColour = kBlack;
            w->mColour = kRed;
            Rotate(tree, w, !left);
            w = Child(xParent, left);
        }
        w->mColour = xParent->mColour;
        xParent->mColour = kBlack;
        if (Child(w, left))
            Child(w, left)->mColour = kBlack;
        Rotate(tree, xParent, left);
        break;
    }
    if (x)
        x->mColour = kBlack;
}

} // namespace

void vqRbTree::Init(vqRbTree* tree, const vqRbTreeDescriptor* descriptor)
{
    tree->mDescriptor = descriptor;
    tree->mFreeList = nullptr;
    InitHeader(tree);
}

// The red colour is what lets Decrement and IsHeader tell the header from the black root. The free
// list is untouched, so Clear keeps its blocks for reuse.
void vqRbTree::InitHeader(vqRbTree* tree)
{
    tree->mLeft = tree;
    tree->mRight = tree;
    tree->mParent = nullptr;
    tree->mColour = kRed;
    tree->mCount = 0;
}

bool vqRbTree::CopyConstruct(vqRbTree* destination, const vqRbTree* source)
{
    Init(destination, source->mDescriptor);
    return CopyFrom(destination, source);
}

bool vqRbTree::CopyFrom(vqRbTree* destination, const vqRbTree* source)
{
    if (destination == source)
        return true;
    Clear(destination);
    vqRbTree* from = const_cast<vqRbTree*>(source);
    // Nodes come in key order, and equal keys are placed after those present, so duplicates keep
    // their order in the copy.
    for (vqRbTreeNode* node = from->mLeft; node != from; node = Increment(node)) {
        const void* key = KeyIn(source, node);
        vqRbTreeNode* parent = nullptr;
        destination->mDescriptor->mInsertPosition(destination, key, &parent);
        if (!InsertAt(destination, nullptr, parent, key, ValueOf(source, node), false)) {
            Clear(destination);
            return false;
        }
    }
    return true;
}

int vqRbTree::Clear(vqRbTree* tree)
{
    if (tree->mCount > 0)
        tree->mDescriptor->mEraseSubtree(tree, Root(tree));
    InitHeader(tree);
    return 0;
}

void vqRbTree::DestroyNodes(vqRbTree* tree)
{
    // Unlike Clear, this leaves the header links and mCount as they were, so the tree must not be
    // walked or searched afterwards.
    if (tree->mCount > 0)
        tree->mDescriptor->mEraseSubtree(tree, Root(tree));
}

void vqRbTree::FreeNodeCache(vqRbTree* tree)
{
    while (vqRbTreeNode* node = tree->mFreeList) {
        tree->mFreeList = node->mRight;
        std::free(node);
    }
}

vqRbTreeNode* vqRbTree::AllocNode(vqRbTree* tree)
{
    // Blocks from the free list are reused as they are, and neither these nor new ones are
    // initialised; InsertAt sets the links, key and value.
    if (vqRbTreeNode* node = tree->mFreeList) {
        tree->mFreeList = node->mRight;
        return node;
    }
    return static_cast<vqRbTreeNode*>(std::malloc(static_cast<size_t>(tree->mDescriptor->mNodeSize)));
}

// Answers the previous head of the free list, null if it was empty. It overwrites mRight, so a
// caller must have read that link before.
vqRbTreeNode* vqRbTree::ReleaseNode(vqRbTree* tree, vqRbTreeNode* node)
{
    vqRbTreeNode* head = tree->mFreeList;
    node->mRight = head;
    tree->mFreeList = node;
    return head;
}

void vqRbTree::ReleaseSubtree(vqRbTree* tree, vqRbTreeNode* node)
{
    // Recursion only on the right: the depth stays within the tree's height.
    while (node) {
        ReleaseSubtree(tree, node->mRight);
        vqRbTreeNode* left = node->mLeft;
        ReleaseNode(tree, node);
        node = left;
    }
}

vqRbTreeNode* vqRbTree::Increment(vqRbTreeNode* node)
{
    if (!node->mParent)
        return node;
    if (node->mRight) {
        node = node->mRight;
        while (node->mLeft)
            node = node->mLeft;
        return node;
    }
    vqRbTreeNode* up = node->mParent;
    // With 2 as root over 1 and 3, the step from 1 stops at once and answers 2. From 3 it climbs
    // to 2, then stops below the header, whose mRight is 3 and not 2, and answers the header.
    while (node == up->mRight) {
        node = up;
        up = up->mParent;
    }
    // Climbing from the rightmost node of a tree whose root has no right child ends on the
    // header with up at the root.
    return node->mRight != up ? up : node;
}

vqRbTreeNode* vqRbTree::Decrement(vqRbTreeNode* node)
{
    if (!node->mParent)
        return node;
    // Stepping back from the end position gives the rightmost node.
    if (node->mColour == kRed && node->mParent->mParent == node)
        return node->mRight;
    if (node->mLeft) {
        node = node->mLeft;
        while (node->mRight)
            node = node->mRight;
        return node;
    }
    vqRbTreeNode* up = node->mParent;
    while (node == up->mLeft) {
        node = up;
        up = up->mParent;
    }
    return up;
}

vqRbTreeNode* vqRbTree::Minimum(vqRbTreeNode* node)
{
    while (node && node->mLeft)
        node = node->mLeft;
    return node;
}

vqRbTreeNode* vqRbTree::Maximum(vqRbTreeNode* node)
{
    while (node && node->mRight)
        node = node->mRight;
    return node;
}

int vqRbTree::Distance(vqRbTreeNode* first, vqRbTreeNode* last)
{
    int steps = 0;
    for (; first != last && !IsHeader(first); first = Increment(first))
        ++steps;
    return steps;
}

void* vqRbTree::KeyOf(const vqRbTree* tree, vqRbTreeNode* node)
{
    return reinterpret_cast<char*>(node) + tree->mDescriptor->mKeyOffset;
}

void* vqRbTree::ValueOf(const vqRbTree* tree, vqRbTreeNode* node)
{
    return reinterpret_cast<char*>(node) + tree->mDescriptor->mValueOffset;
}

bool vqRbTree::Less(const vqRbTree* tree, const void* a, const void* b) { return tree->mDescriptor->mLess(a, b); }

void vqRbTree::MakePair(vqRbTreePair* out, vqRbTreeNode* first, vqRbTreeNode* second)
{
    out->mFirst = first;
    out->mSecond = second;
}

vqRbTreeNode* vqRbTree::Find(vqRbTree* tree, const void* key)
{
    vqRbTreeNode* node = LowerBound(tree, key);
    // The lower bound is the first node not less than key; if key is less than it, the key is
    // absent and the end position is answered.
    return node == tree || LessKey(tree, key, node) ? tree : node;
}

vqRbTreeNode* vqRbTree::LowerBound(vqRbTree* tree, const void* key)
{
    return tree->mDescriptor->mLowerBound(tree, key);
}

vqRbTreeNode* vqRbTree::UpperBound(vqRbTree* tree, const void* key)
{
    return tree->mDescriptor->mUpperBound(tree, key);
}

void vqRbTree::EqualRange(vqRbTreePair* out, vqRbTree* tree, const void* key)
{
    // For an absent key both positions are the same node, the first with a greater key, or the
    // end.
    MakePair(out, LowerBound(tree, key), UpperBound(tree, key));
}

int vqRbTree::Count(vqRbTree* tree, const void* key) { return Distance(LowerBound(tree, key), UpperBound(tree, key)); }

vqRbTreeNode* vqRbTree::InsertAt(vqRbTree* tree, vqRbTreeNode* x, vqRbTreeNode* parent, const void* key,
                                 const void* value, bool forceRight)
{
    vqRbTreeNode* node = AllocNode(tree);
    if (!node)
        return nullptr;
    const vqRbTreeDescriptor* descriptor = tree->mDescriptor;
    descriptor->mKeyCopy(KeyOf(tree, node), key);
    if (value) {
        if (descriptor->mValueCopy)
            descriptor->mValueCopy(ValueOf(tree, node), value);
    } else if (descriptor->mValueDefault)
        descriptor->mValueDefault(ValueOf(tree, node));

    // The header test comes first because the header has no key to compare. x is only tested for
    // null: any node there forces the left side without a comparison, unless forceRight is set.
    // The chosen side must be free, as its link is overwritten.
    if (parent == tree || (!forceRight && (x || LessKey(tree, key, parent)))) {
        parent->mLeft = node;
        if (parent == tree) {
            Root(tree) = node;
            Rightmost(tree) = node;
        } else if (parent == Leftmost(tree))
            Leftmost(tree) = node;
    } else {
        parent->mRight = node;
        if (parent == Rightmost(tree))
            Rightmost(tree) = node;
    }
    node->mLeft = nullptr;
    node->mRight = nullptr;
    node->mParent = parent;
    Rebalance(tree, node);
    ++tree->mCount;
    return node;
}

void vqRbTree::Rebalance(vqRbTree* tree, vqRbTreeNode* node)
{
    node->mColour = kRed;
    // The root test has to come first, since the root's parent is the red header. A red parent is
    // therefore never the root, and the grandparent is a real node.
    while (node != Root(tree) && node->mParent->mColour == kRed) {
        vqRbTreeNode* parent = node->mParent;
        vqRbTreeNode* grand = parent->mParent;
        const bool left = parent == grand->mLeft;
        vqRbTreeNode* uncle = Child(grand, left);
        if (IsRed(uncle)) {
            parent->mColour = kBlack;
            uncle->mColour = kBlack;
            grand->mColour = kRed;
            node = grand;
            continue;
        }
        // Inserting 10, 20, 30 in turn puts red 30 under red 20 with no uncle. It is an outer
        // child, so this step is skipped; 20 turns black, 10 red, and the left rotation about 10
        // makes 20 the root.
        if (node == Child(parent, left)) {
            node = parent;
            Rotate(tree, node, left);
        }
        node->mParent->mColour = kBlack;
        node->mParent->mParent->mColour = kRed;
        Rotate(tree, node->mParent->mParent, !left);
    }
    Root(tree)->mColour = kBlack;
}

void vqRbTree::RotateLeft(vqRbTree* tree, vqRbTreeNode* node) { Rotate(tree, node, true); }

void vqRbTree::RotateRight(vqRbTree* tree, vqRbTreeNode* node) { Rotate(tree, node, false); }

vqRbTreeNode* vqRbTree::InsertUnique(vqRbTree* tree, const void* key, const void* value)
{
    vqRbTreeNode* parent = nullptr;
    const bool goLeft = tree->mDescriptor->mInsertPosition(tree, key, &parent);
    // The candidate is the last node whose key is not greater than the new one. With 10 as root
    // and 20 on its right, a second 10 ends up left of 20; the node before 20 is 10, which is not
    // less, so it is answered and its value stays unchanged.
    vqRbTreeNode* candidate = parent;
    if (goLeft) {
        // The leftmost node has no predecessor to compare with. An empty tree comes here too, as
        // parent and leftmost are then both the header.
        if (parent == Leftmost(tree))
            return InsertAt(tree, nullptr, parent, key, value, false);
        candidate = Decrement(parent);
    }
    if (LessNode(tree, candidate, key))
        return InsertAt(tree, nullptr, parent, key, value, false);
    return candidate;
}

vqRbTreeNode* vqRbTree::InsertEqual(vqRbTree* tree, const void* key, const void* value)
{
    vqRbTreeNode* parent = nullptr;
    tree->mDescriptor->mInsertPosition(tree, key, &parent);
    return InsertAt(tree, nullptr, parent, key, value, false);
}

vqRbTreeNode* vqRbTree::InsertUniqueHint(vqRbTree* tree, vqRbTreeNode* hint, const void* key, const void* value)
{
    if (!hint || tree->mCount == 0)
        return InsertUnique(tree, key, value);
    if (hint == Leftmost(tree)) {
        if (LessKey(tree, key, hint))
            return InsertAt(tree, hint, hint, key, value, false);
        if (!LessNode(tree, hint, key))
            return hint;
        vqRbTreeNode* next = Increment(hint);
        if (next == tree)
            return InsertAt(tree, nullptr, hint, key, value, true);
        if (LessKey(tree, key, next))
            return hint->mRight ? InsertAt(tree, next, next, key, value, false)
                                : InsertAt(tree, nullptr, hint, key, value, true);
        return InsertUnique(tree, key, value);
    }
    if (hint == tree) {
        if (LessNode(tree, Rightmost(tree), key))
            return InsertAt(tree, nullptr, Rightmost(tree), key, value, true);
        return InsertUnique(tree, key, value);
    }
    const bool below = LessKey(tree, key, hint);
    if (below) {
        // With keys 10, 20, 30, hint 20 and key 15, the node before is 10 and 15 fits between. Of
        // two neighbours, either the first has no right child or the second has no left child, so
        // a free link is always there.
        vqRbTreeNode* before = Decrement(hint);
        if (!LessNode(tree, before, key))
            return InsertUnique(tree, key, value);
        return before->mRight ? InsertAt(tree, hint, hint, key, value, false)
                              : InsertAt(tree, nullptr, before, key, value, true);
    }
    if (!LessNode(tree, hint, key))
        return hint;
    vqRbTreeNode* after = Increment(hint);
    if (after == tree || LessKey(tree, key, after))
        return hint->mRight ? InsertAt(tree, after, after, key, value, false)
                            : InsertAt(tree, nullptr, hint, key, value, true);
    return InsertUnique(tree, key, value);
}

vqRbTreeNode* vqRbTree::InsertEqualHint(vqRbTree* tree, vqRbTreeNode* hint, const void* key, const void* value)
{
    if (!hint || tree->mCount == 0)
        return InsertEqual(tree, key, value);
    if (hint == Leftmost(tree)) {
        // An equal key goes in front of the hint here, whereas InsertEqual puts it behind the
        // equal keys.
        if (!LessNode(tree, hint, key))
            return InsertAt(tree, hint, hint, key, value, false);
        return InsertEqual(tree, key, value);
    }
    if (hint == tree) {
        if (!LessKey(tree, key, Rightmost(tree)))
            return InsertAt(tree, nullptr, Rightmost(tree), key, value, true);
        return InsertEqual(tree, key, value);
    }
    vqRbTreeNode* before = Decrement(hint);
    if (!LessKey(tree, key, before) && !LessNode(tree, hint, key))
        return before->mRight ? InsertAt(tree, hint, hint, key, value, false)
                              : InsertAt(tree, nullptr, before, key, value, true);
    return InsertEqual(tree, key, value);
}

void* vqRbTree::FindOrInsert(vqRbTree* tree, const void* key)
{
    vqRbTreeNode* node = LowerBound(tree, key);
    if (node == tree || LessKey(tree, key, node))
        node = InsertUniqueHint(tree, node, key, nullptr);
    return node ? ValueOf(tree, node) : nullptr;
}

void vqRbTree::Erase(vqRbTree* tree, vqRbTreeNode* node)
{
    Unlink(tree, node);
    const vqRbTreeDescriptor* descriptor = tree->mDescriptor;
    if (descriptor->mKeyDestroy)
        descriptor->mKeyDestroy(KeyOf(tree, node));
    if (descriptor->mValueDestroy)
        descriptor->mValueDestroy(ValueOf(tree, node));
    // Released last, because the key and value must be destroyed before the block can be handed
    // out again.
    ReleaseNode(tree, node);
    --tree->mCount;
}

void vqRbTree::EraseRange(vqRbTree* tree, vqRbTreeNode* first, vqRbTreeNode* last)
{
    if (first == Leftmost(tree) && last == tree) {
        Clear(tree);
        return;
    }
    while (first != last && first != tree) {
        // The successor is taken before Erase, which puts the node on the free list and overwrites
        // its mRight.
        vqRbTreeNode* next = Increment(first);
        Erase(tree, first);
        first = next;
    }
}

int vqRbTree::EraseKey(vqRbTree* tree, const void* key)
{
    vqRbTreePair range;
    EqualRange(&range, tree, key);
    // Counted before the removal, since afterwards the nodes between the two positions are gone.
    const int count = Distance(range.mFirst, range.mSecond);
    EraseRange(tree, range.mFirst, range.mSecond);
    return count;
}

} // namespace zelsdk_2012_0
