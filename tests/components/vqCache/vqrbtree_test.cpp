/*
 * Exercises an untyped red-black tree through int keys and values, checking order, balance, node
 * reuse, hinted insertion and copying. The tree object carries the header's links: mParent is the
 * root, mLeft the first node and mRight the last, and the header itself is the end position on
 * which searches and walks finish. Erased nodes move to a free list from which later insertions
 * draw. The Tree fixture sets up and releases one tree, ExpectValid checks its whole structure
 * after edits, and a descriptor supplies the callbacks that some tests replace with counting ones.
 */
#include "components/vqCache/vqrbtree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

using IntMap = vqRbTreeType<int32_t, int32_t>;

// A tree that cleans up after itself.
struct Tree
{
    explicit Tree(const vqRbTreeDescriptor* descriptor = &IntMap::kDescriptor) { vqRbTree::Init(&tree, descriptor); }
    ~Tree()
    {
        // The tree that CopiesKeepEqualKeysAndValues builds without this fixture is released by
        // the same two calls in the same order.
        vqRbTree::DestroyNodes(&tree);
        vqRbTree::FreeNodeCache(&tree);
    }
    vqRbTreeNode* Insert(int key, int value) { return vqRbTree::InsertUnique(&tree, &key, &value); }
    vqRbTreeNode* Find(int key) { return vqRbTree::Find(&tree, &key); }
    vqRbTreeNode* End() { return vqRbTree::Header(&tree); }
    std::vector<int> Keys()
    {
        std::vector<int> keys;
        // In an empty tree mLeft is the header itself, so the loop ends before its first step.
        for (vqRbTreeNode* n = tree.mLeft; n != End(); n = vqRbTree::Increment(n))
            keys.push_back(IntMap::KeyAt(n));
        return keys;
    }
    int FreeCount()
    {
        int count = 0;
        // The free list is chained through mRight and ends in null, unlike a walk over the tree,
        // which ends on the header.
        for (vqRbTreeNode* n = tree.mFreeList; n; n = n->mRight)
            ++count;
        return count;
    }
    vqRbTree tree;
};

int ValueOf(vqRbTreeNode* node) { return *static_cast<int*>(IntMap::ValueAt(node)); }

// Checks links, colours and order below node; answers the black height, or -1.
int BlackHeight(const vqRbTreeNode* node, const vqRbTreeNode* parent, int* nodes)
{
    // An empty subtree counts as one black level, so a valid answer is at least 1 and -1 stays
    // free to mean failure.
    if (!node)
        return 1;
    // Counts the nodes reached through the links, which ExpectValid then holds against mCount.
    ++*nodes;
    if (node->mParent != parent)
        return -1;
    // Colour 1 is red and 0 is black; a red node may not have a red child.
    if (node->mColour == 1 &&
        ((node->mLeft && node->mLeft->mColour == 1) || (node->mRight && node->mRight->mColour == 1)))
        return -1;
    // Equal keys are allowed on either side, because InsertEqual admits duplicates and rotations
    // can move them to the left or the right.
    if (node->mLeft && !(IntMap::KeyAt(node->mLeft) <= IntMap::KeyAt(node)))
        return -1;
    if (node->mRight && !(IntMap::KeyAt(node) <= IntMap::KeyAt(node->mRight)))
        return -1;
    const int left = BlackHeight(node->mLeft, node, nodes);
    const int right = BlackHeight(node->mRight, node, nodes);
    // A failure on the right alone is caught by the inequality, since left is then at least 1 and
    // right is -1.
    if (left < 0 || left != right)
        return -1;
    // Only black nodes add a level: a black leaf answers 1 + 1 = 2, a red leaf 1.
    return left + (node->mColour == 0 ? 1 : 0);
}

// Holds for a tree in any state between edits. An empty tree has no root and both end links point
// back at the header, so its first position equals its end. Otherwise the root is black, the
// cached first and last nodes match a descent from the root, and the links reach exactly mCount
// nodes.
void ExpectValid(Tree& t)
{
    vqRbTree& tree = t.tree;
    EXPECT_EQ(tree.mColour, 1);
    if (tree.mCount == 0) {
        EXPECT_EQ(tree.mParent, nullptr);
        EXPECT_EQ(tree.mLeft, t.End());
        EXPECT_EQ(tree.mRight, t.End());
        return;
    }
    // Asserted because the next line reads through the root. A failure leaves this helper only,
    // and the calling test goes on.
    ASSERT_NE(tree.mParent, nullptr);
    EXPECT_EQ(tree.mParent->mColour, 0);
    int nodes = 0;
    EXPECT_GT(BlackHeight(tree.mParent, t.End(), &nodes), 0);
    EXPECT_EQ(nodes, tree.mCount);
    EXPECT_EQ(tree.mLeft, vqRbTree::Minimum(tree.mParent));
    EXPECT_EQ(tree.mRight, vqRbTree::Maximum(tree.mParent));
    // BlackHeight compares parents with children only. A root 10 with left child 5, whose right
    // child is 12, would pass there, but this walk yields 5, 12, 10 and fails.
    const std::vector<int> keys = t.Keys();
    EXPECT_EQ(static_cast<int>(keys.size()), tree.mCount);
    for (size_t i = 1; i < keys.size(); ++i)
        ASSERT_LE(keys[i - 1], keys[i]);
}

} // namespace

namespace {

struct Point
{
    double x, y;
};

// Orders by x and then by y, so (1, 2) comes before (1, 3). Equal points answer false both ways,
// which is how a tree recognises a duplicate.
struct PointLess
{
    bool operator()(const Point& a, const Point& b) const { return a.x < b.x || (a.x == b.x && a.y < b.y); }
};

using PointSet = vqRbTreeType<Point, void, PointLess>;

} // namespace

TEST(vqRbTree, LayoutOfTheTypedDescriptors)
{
    struct Row
    {
        const char* name;
        int nodeSize, keyOffset, valueOffset;
    };
    const Row rows[] = {
        {"address to address", vqRbTreeType<void*, void*>::kNodeSize, vqRbTreeType<void*, void*>::kKeyOffset,
         vqRbTreeType<void*, void*>::kValueOffset},
        {"access mask to address", vqRbTreeType<uint32_t, void*>::kNodeSize, vqRbTreeType<uint32_t, void*>::kKeyOffset,
         vqRbTreeType<uint32_t, void*>::kValueOffset},
        {"address to flag", vqRbTreeType<void*, bool>::kNodeSize, vqRbTreeType<void*, bool>::kKeyOffset,
         vqRbTreeType<void*, bool>::kValueOffset},
        {"set of points", PointSet::kNodeSize, PointSet::kKeyOffset, PointSet::kValueOffset},
    };
    // Columns are node size, key offset and value offset, for 8-byte pointers. A 4-byte key ends
    // at 36, but its pointer value is aligned up to 40. A bool value at 40 ends the node at 41,
    // with no padding after it. A Point takes 16 bytes from 32, and as a set has no value, its
    // value offset of 48 equals the node size.
    const int expected[][3] = {{48, 32, 40}, {48, 32, 40}, {41, 32, 40}, {48, 32, 48}};
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        EXPECT_EQ(rows[i].nodeSize, expected[i][0]) << rows[i].name;
        EXPECT_EQ(rows[i].keyOffset, expected[i][1]) << rows[i].name;
        EXPECT_EQ(rows[i].valueOffset, expected[i][2]) << rows[i].name;
    }
    // A set stores no value, so there is nothing to copy or to default.
    EXPECT_EQ(PointSet::kDescriptor.mValueCopy, nullptr);
    EXPECT_EQ(PointSet::kDescriptor.mValueDefault, nullptr);
}

TEST(vqRbTree, SeededRandomEditsKeepOrderAndBalance)
{
    Tree t;
    // Each edit is made to this map as well, which then says what the tree must hold. The fixed
    // seed makes a failing run repeatable.
    std::map<int, int> model;
    std::mt19937 random(20120);
    for (int step = 0; step < 100000; ++step) {
        // With only 2000 possible keys over 100000 steps, keys are often present already, so both
        // the hit and the miss of each operation are reached.
        const int key = static_cast<int>(random() % 2000);
        switch (random() % 3) {
        case 0: {
            vqRbTreeNode* node = t.Insert(key, step);
            ASSERT_NE(node, nullptr);
            // emplace leaves the value of a present key alone, just as the unique insertion must,
            // so model[key] is the expected value in both cases.
            model.emplace(key, step);
            EXPECT_EQ(ValueOf(node), model[key]);
            break;
        }
        case 1: {
            vqRbTreeNode* node = t.Find(key);
            ASSERT_EQ(node != t.End(), model.count(key) == 1);
            if (node != t.End())
                vqRbTree::Erase(&t.tree, node);
            model.erase(key);
            break;
        }
        default: {
            // Answers the address of the value, not a node. A new key must start at 0, which
            // emplace(key, 0) mirrors in the model.
            int* value = static_cast<int*>(vqRbTree::FindOrInsert(&t.tree, &key));
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(*value, model.emplace(key, 0).first->second);
            *value = model[key] = step;
            break;
        }
        }
        ASSERT_EQ(t.tree.mCount, static_cast<int>(model.size()));
        // The full check visits every node, so it runs once in 5000 steps, while the count is
        // compared at each step.
        if (step % 5000 == 0)
            ExpectValid(t);
    }
    ExpectValid(t);
    std::vector<int> keys;
    for (const auto& entry : model)
        keys.push_back(entry.first);
    EXPECT_EQ(t.Keys(), keys);
    for (const auto& entry : model)
        EXPECT_EQ(ValueOf(t.Find(entry.first)), entry.second);
}

TEST(vqRbTree, UniqueAndEqualInsertions)
{
    Tree t;
    vqRbTreeNode* first = t.Insert(7, 1);
    // A present key gives back its own node, and the new value 2 is dropped.
    EXPECT_EQ(t.Insert(7, 2), first);
    EXPECT_EQ(t.tree.mCount, 1);
    EXPECT_EQ(ValueOf(first), 1);

    const int key = 7;
    const int value = 3;
    vqRbTreeNode* second = vqRbTree::InsertEqual(&t.tree, &key, &value);
    EXPECT_NE(second, first);
    EXPECT_EQ(vqRbTree::Count(&t.tree, &key), 2);
    EXPECT_EQ(vqRbTree::Increment(first), second) << "an equal key goes after the present one";
    // The range is half open: mFirst is the first node with the key and mSecond the node after the
    // last one, here the header because 7 is the only key.
    vqRbTreePair range;
    vqRbTree::EqualRange(&range, &t.tree, &key);
    EXPECT_EQ(range.mFirst, first);
    EXPECT_EQ(range.mSecond, t.End());
    // The answer is the number of nodes erased; ExpectValid then takes its empty-tree branch.
    EXPECT_EQ(vqRbTree::EraseKey(&t.tree, &key), 2);
    ExpectValid(t);
}

TEST(vqRbTree, SearchesAndWalksEndOnTheHeader)
{
    Tree t;
    const int absent = 4;
    EXPECT_EQ(t.Find(absent), t.End());
    EXPECT_EQ(vqRbTree::Decrement(t.End()), t.End()) << "an empty tree has nothing before its end";
    for (int key : {10, 20, 30})
        t.Insert(key, key);
    const int above = 31;
    // 4 lies below every key, so its lower bound is the node 10; Find must notice that the keys
    // differ and answer the end instead.
    EXPECT_EQ(t.Find(absent), t.End());
    EXPECT_EQ(vqRbTree::LowerBound(&t.tree, &above), t.End());
    EXPECT_EQ(vqRbTree::Increment(t.tree.mRight), t.End());
    EXPECT_EQ(vqRbTree::Decrement(t.End()), t.tree.mRight);
    EXPECT_EQ(vqRbTree::Distance(t.tree.mLeft, t.End()), 3);
}

TEST(vqRbTree, ErasingTheOnlyNodeEmptiesTheHeader)
{
    Tree t;
    // Erasing the last node has to clear the root and point mLeft and mRight back at the header,
    // while the node itself goes to the free list.
    vqRbTree::Erase(&t.tree, t.Insert(1, 1));
    ExpectValid(t);
    EXPECT_EQ(t.FreeCount(), 1);
}

TEST(vqRbTree, FindOrInsertMakesOneDefaultValue)
{
    Tree t;
    const int key = 5;
    int* value = static_cast<int*>(vqRbTree::FindOrInsert(&t.tree, &key));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 0);
    // The same address again shows that the second call found the first node and made no other.
    EXPECT_EQ(vqRbTree::FindOrInsert(&t.tree, &key), value);
    EXPECT_EQ(t.tree.mCount, 1);
}

TEST(vqRbTree, RefillAfterClearTakesEveryNodeFromTheFreeList)
{
    Tree t;
    std::set<vqRbTreeNode*> blocks;
    // 7 and 500 share no factor, so key * 7 % 500 gives each of 0 to 499 once in scattered order:
    // 0, 7, up to 497, then 4.
    for (int key = 0; key < 500; ++key)
        blocks.insert(t.Insert(key * 7 % 500, key));
    EXPECT_EQ(vqRbTree::Clear(&t.tree), 0);
    ExpectValid(t);
    EXPECT_EQ(t.FreeCount(), 500);
    // An address outside blocks would mean a fresh allocation while free nodes were still waiting.
    for (int key = 0; key < 500; ++key)
        EXPECT_EQ(blocks.count(t.Insert(key, key)), 1u) << key;
    EXPECT_EQ(t.FreeCount(), 0);
    ExpectValid(t);
}

namespace {

// The callbacks are plain functions and cannot carry state of their own, so they count in globals
// that the test sets to zero first.
int gEraseSubtreeCalls = 0;
int gKeyDestroyCalls = 0;

// Passes the subtree on to ReleaseSubtree after counting; without that call the nodes would not
// reach the free list.
void CountingEraseSubtree(vqRbTree* tree, vqRbTreeNode* node)
{
    ++gEraseSubtreeCalls;
    vqRbTree::ReleaseSubtree(tree, node);
}

void CountingKeyDestroy(void*) { ++gKeyDestroyCalls; }

// Copies the int descriptor and replaces two callbacks, so that layout and comparison stay those
// of IntMap.
vqRbTreeDescriptor CountingDescriptor()
{
    vqRbTreeDescriptor descriptor = IntMap::kDescriptor;
    descriptor.mEraseSubtree = &CountingEraseSubtree;
    descriptor.mKeyDestroy = &CountingKeyDestroy;
    return descriptor;
}

} // namespace

TEST(vqRbTree, WholeRangeEraseRunsEraseSubtreeOnce)
{
    // Declared before the tree so that it is destroyed after it; the Tree destructor still works
    // on a tree set up with this descriptor.
    const vqRbTreeDescriptor descriptor = CountingDescriptor();
    Tree t(&descriptor);
    for (int key = 0; key < 50; ++key)
        t.Insert(key, key);
    gEraseSubtreeCalls = gKeyDestroyCalls = 0;
    // A range from first to end goes to mEraseSubtree in a single call, and the key callback does
    // not run for the 50 nodes.
    vqRbTree::EraseRange(&t.tree, t.tree.mLeft, t.End());
    EXPECT_EQ(gEraseSubtreeCalls, 1);
    EXPECT_EQ(gKeyDestroyCalls, 0);
    ExpectValid(t);
    EXPECT_EQ(t.FreeCount(), 50);

    for (int key = 0; key < 10; ++key)
        t.Insert(key, key);
    const int from = 2;
    const int to = 5;
    // The end is not included: 2, 3 and 4 go and 5 stays, hence three key callbacks.
    vqRbTree::EraseRange(&t.tree, t.Find(from), t.Find(to));
    EXPECT_EQ(gKeyDestroyCalls, 3) << "a partial range erases node by node";
    EXPECT_EQ(t.Keys(), (std::vector<int>{0, 1, 5, 6, 7, 8, 9}));
}

// A hint only suggests a place. A poor one must neither break the order nor let a duplicate into a
// unique insertion.
TEST(vqRbTree, HintedInsertionsPlaceKeysInOrder)
{
    // Each row fills 10, 20, 30 and inserts the key with the hint named.
    enum Hint
    {
        kLeftmost,
        kHeader,
        kAt20,
        kAt30
    };
    struct Row
    {
        int key;
        Hint hint;
        bool unique;
        std::vector<int> keys;
    };
    // In the rows marked true a present key such as 10 or 20 leaves the three keys as they were;
    // in those marked false it appears twice. Key 5 hinted at 30 is far from its place and must
    // still come first.
    const Row rows[] = {
        {5, kLeftmost, true, {5, 10, 20, 30}},    {15, kLeftmost, true, {10, 15, 20, 30}},
        {10, kLeftmost, true, {10, 20, 30}},      {25, kLeftmost, true, {10, 20, 25, 30}},
        {35, kHeader, true, {10, 20, 30, 35}},    {5, kHeader, true, {5, 10, 20, 30}},
        {15, kAt20, true, {10, 15, 20, 30}},      {5, kAt20, true, {5, 10, 20, 30}},
        {20, kAt20, true, {10, 20, 30}},          {25, kAt20, true, {10, 20, 25, 30}},
        {35, kAt20, true, {10, 20, 30, 35}},      {25, kAt30, true, {10, 20, 25, 30}},
        {10, kLeftmost, false, {10, 10, 20, 30}}, {30, kHeader, false, {10, 20, 30, 30}},
        {20, kAt20, false, {10, 20, 20, 30}},     {5, kAt30, false, {5, 10, 20, 30}},
        {15, kHeader, false, {10, 15, 20, 30}},
    };
    for (const Row& row : rows) {
        Tree t;
        for (int key : {10, 20, 30})
            t.Insert(key, key);
        // Looked up afresh for each row, because a hint must be a node, or the header, of the tree
        // it is used with.
        vqRbTreeNode* hint = row.hint == kLeftmost ? t.tree.mLeft
            : row.hint == kHeader                  ? t.End()
                                                   : t.Find(row.hint == kAt20 ? 20 : 30);
        vqRbTreeNode* node = row.unique ? vqRbTree::InsertUniqueHint(&t.tree, hint, &row.key)
                                        : vqRbTree::InsertEqualHint(&t.tree, hint, &row.key);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(IntMap::KeyAt(node), row.key);
        EXPECT_EQ(t.Keys(), row.keys) << row.key << " hint " << row.hint;
        ExpectValid(t);
    }
}

TEST(vqRbTree, EqualHintAtAPresentKeyGoesNextToIt)
{
    Tree t;
    for (int key : {10, 20, 30})
        t.Insert(key, key);
    vqRbTreeNode* twenty = t.Find(20);
    const int key = 20;
    vqRbTreeNode* node = vqRbTree::InsertEqualHint(&t.tree, twenty, &key);
    // Without a hint an equal key goes after the present one; here the hint puts it in front.
    EXPECT_EQ(vqRbTree::Increment(node), twenty) << "placed just before the hint";
}

TEST(vqRbTree, CopiesKeepEqualKeysAndValues)
{
    Tree source;
    for (int key : {3, 1, 2}) {
        const int value = key * 10;
        vqRbTree::InsertEqual(&source.tree, &key, &value);
        vqRbTree::InsertEqual(&source.tree, &key, &value);
    }
    Tree copy;
    // This entry must be gone after the copy, which replaces the contents and does not merge them.
    copy.Insert(99, 99);
    ASSERT_TRUE(vqRbTree::CopyFrom(&copy.tree, &source.tree));
    EXPECT_EQ(copy.Keys(), (std::vector<int>{1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(ValueOf(copy.Find(3)), 30);
    ExpectValid(copy);
    // Copying a tree onto itself must keep the six nodes; clearing the target first would lose
    // them.
    EXPECT_TRUE(vqRbTree::CopyFrom(&copy.tree, &copy.tree));
    EXPECT_EQ(copy.tree.mCount, 6);

    // Does not go through Init, since CopyConstruct sets the tree up, descriptor included. No
    // fixture owns it, so its nodes are released by hand below.
    vqRbTree constructed;
    ASSERT_TRUE(vqRbTree::CopyConstruct(&constructed, &source.tree));
    EXPECT_EQ(constructed.mCount, 6);
    EXPECT_EQ(constructed.mDescriptor, source.tree.mDescriptor);
    vqRbTree::DestroyNodes(&constructed);
    vqRbTree::FreeNodeCache(&constructed);
}
