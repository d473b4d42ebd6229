/*
 * Tests KSet2 and KMap, containers built as red-black trees, through their public calls and by
 * walking the raw records. Random runs make the same inserts and removals on a standard set and
 * compare the results, while a recursive walk checks parent links, colours, key order and black
 * heights. Further tests pin down which record a call answers, where iterators stop, how copies
 * are separated and which order a compare policy gives. The last test swaps the allocation
 * handler, steered by a shared counter, so that record allocations fail part way through a copy.
 */
#include "core/kredblacktree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

typedef KSet2<int> IntSet;
typedef KMap<int, int> IntMap;

// Walks the whole tree and reports the first broken red-black or search-tree rule.
template <typename Compare, typename Record>
class InvariantWalk
{
public:
    ::testing::AssertionResult Check(const Record* root, int size)
    {
        if (root && root->GetColor() != KRedBlackNodeBase::eBlack)
            return ::testing::AssertionFailure() << "red root";
        Visit(root, nullptr, nullptr, nullptr);
        if (!mFault.empty())
            return ::testing::AssertionFailure() << mFault;
        if (mCount != size)
            return ::testing::AssertionFailure() << "size " << size << " but " << mCount << " records";
        return ::testing::AssertionSuccess();
    }

private:
    // Answers the black height of the subtree; low and high bound its keys (exclusive).
    int Visit(const Record* node, const Record* parent, const Record* low, const Record* high)
    {
        // A missing child counts as one black level. For a black 2 with red children 1 and 3, each
        // child answers 1 and the root answers 2. After a fault the walk returns early, and the
        // heights it answers no longer mean anything.
        if (!node || !mFault.empty())
            return 1;
        ++mCount;
        const bool red = node->GetColor() == KRedBlackNodeBase::eRed;
        if (node->GetParent() != parent)
            mFault = "inconsistent parent link";
        else if (red && parent && parent->GetColor() == KRedBlackNodeBase::eRed)
            mFault = "red record with a red parent";
        else if ((low && KRedBlackOrder<Compare>(low->GetKey(), node->GetKey()) >= 0) ||
                 (high && KRedBlackOrder<Compare>(node->GetKey(), high->GetKey()) >= 0))
            mFault = "search order broken";
        // Each step down replaces one bound and hands on the other, so a key is checked against
        // ancestors further up too. With root 10 and left child 5, a 12 to the right of 5 passes
        // against 5 but fails against the high bound 10.
        const int left = Visit(node->GetLeftChild(), node, low, node);
        const int right = Visit(node->GetRightChild(), node, node, high);
        if (left != right && mFault.empty())
            mFault = "unequal black heights";
        return left + (red ? 0 : 1);
    }

    // The count and the fault are not reset, so one walker serves one tree; IsValidTree builds a
    // fresh one per call.
    int mCount = 0;
    std::string mFault;
};

// Compare cannot be deduced and must be the policy the container was ordered with; another order
// would report a sound tree as broken.
template <typename Compare, typename Container>
::testing::AssertionResult IsValidTree(const Container& container)
{
    return InvariantWalk<Compare, typename Container::RecordType>().Check(container.GetRoot(),
                                                                         container.GetSize());
}

::testing::AssertionResult IsValid(const IntSet& set) { return IsValidTree<KZelLessCompare<int>>(set); }
::testing::AssertionResult IsValid(const IntMap& map) { return IsValidTree<KZelLessCompare<int>>(map); }

template <typename Container>
std::vector<int> Keys(const Container& container)
{
    std::vector<int> keys;
    for (auto it = container.Begin(); it != container.End(); ++it)
        keys.push_back(it->GetKey());
    return keys;
}

IntSet MakeSet(const std::vector<int>& values)
{
    IntSet set;
    for (int value : values)
        set.Insert(value);
    return set;
}

// Answers true when both subtrees have the same keys, shape and colours, in separate records.
template <typename Record>
bool SameShape(const Record* a, const Record* b)
{
    if (!a || !b)
        return a == b;
    // Demanding different addresses catches a copy that shares a record with its source, even
    // where keys and colours agree.
    return a != b && a->GetKey() == b->GetKey() && a->GetColor() == b->GetColor() &&
           SameShape(a->GetLeftChild(), b->GetLeftChild()) && SameShape(a->GetRightChild(), b->GetRightChild());
}

// Lets a given number of record allocations through the hook, then fails every one.
int sAllocationsLeft = 0;

// With 4 allowed, four calls reach std::malloc and the later ones answer null; the counter then
// stays at 0 instead of going negative.
void* LimitedMalloc(size_t size)
{
    if (sAllocationsLeft == 0)
        return nullptr;
    --sAllocationsLeft;
    return std::malloc(size);
}

// Limits the allocations made through the hook while it lives. The destructor puts std::malloc
// back even when an ASSERT leaves the test early. It does not restore an earlier limit, so two of
// these must not be nested.
class AllocationLimit
{
public:
    explicit AllocationLimit(int allowed)
    {
        sAllocationsLeft = allowed;
        SetMallocHandler(&LimitedMalloc);
    }
    ~AllocationLimit() { SetMallocHandler(&std::malloc); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

// With 2000 possible keys and 55% inserts the set settles near 1100 records, so repeated inserts
// and removals of absent keys both come up often.
TEST(KRedBlackTree, RandomInsertsAndRemovesKeepInvariants)
{
    std::mt19937 random(20120105);
    std::uniform_int_distribution<int> key(0, 1999);
    std::bernoulli_distribution insert(0.55);
    IntSet set;
    std::set<int> expected;
    for (int step = 1; step <= 100000; ++step) {
        const int value = key(random);
        if (insert(random)) {
            const bool added = expected.insert(value).second;
            const KPair<IntSet::RecordType*, bool> result = set.Insert(value);
            ASSERT_EQ(result.mSecond, added) << "step " << step;
            ASSERT_NE(result.mFirst, nullptr);
            ASSERT_EQ(result.mFirst->GetValue(), value);
        } else {
            ASSERT_EQ(set.Remove(value), static_cast<int>(expected.erase(value))) << "step " << step;
        }
        if (step % 997 == 0) {
            ASSERT_TRUE(IsValid(set)) << "step " << step;
        }
    }
    ASSERT_TRUE(IsValid(set));
    EXPECT_EQ(Keys(set), std::vector<int>(expected.begin(), expected.end()));

    // Drain in random order through every removal case down to the empty tree.
    std::vector<int> rest(expected.begin(), expected.end());
    std::shuffle(rest.begin(), rest.end(), random);
    for (size_t i = 0; i < rest.size(); ++i) {
        ASSERT_EQ(set.Remove(rest[i]), 1);
        if (i % 97 == 0) {
            ASSERT_TRUE(IsValid(set));
        }
    }
    EXPECT_EQ(set.GetRoot(), nullptr);
    EXPECT_EQ(set.GetSize(), 0);
}

// Removal must relink the successor into the gap rather than copy its key and value over, because
// callers may hold pointers to the other records. Addresses noted before each removal are looked
// up again afterwards.
TEST(KRedBlackTree, RemovingRecordWithTwoChildrenKeepsOtherRecordAddresses)
{
    std::mt19937 random(7);
    std::vector<int> values(300);
    for (int i = 0; i < 300; ++i)
        values[i] = i;
    std::shuffle(values.begin(), values.end(), random);
    IntMap map;
    for (int value : values)
        map.Insert(value, value * 10);

    // 300 records less 100 removals leave at least 200, far too many for a balanced tree without a
    // record that has two children.
    for (int round = 0; round < 100; ++round) {
        std::map<int, const IntMap::RecordType*> before;
        std::vector<const IntMap::RecordType*> withTwoChildren;
        for (auto it = map.Begin(); it != map.End(); ++it) {
            before[it->GetKey()] = &*it;
            if (it->GetLeftChild() && it->GetRightChild())
                withTwoChildren.push_back(&*it);
        }
        ASSERT_FALSE(withTwoChildren.empty());
        const IntMap::RecordType* removed = withTwoChildren[random() % withTwoChildren.size()];
        const int removedKey = removed->GetKey();
        // With a right subtree present, the successor is the leftmost record in it: it exists and
        // has no left child.
        const IntMap::RecordType* successor = removed->Successor();
        const bool successorWasRed = successor->GetColor() == KRedBlackNodeBase::eRed;
        const IntMap::RecordType* parent = removed->GetParent();
        const IntMap::RecordType* left = removed->GetLeftChild();
        // A successor that is itself the right child cannot become its own child, so it keeps its
        // right link. Otherwise it takes over the removed record's right child.
        const IntMap::RecordType* right =
            removed->GetRightChild() == successor ? successor->GetRightChild() : removed->GetRightChild();
        const int color = removed->GetColor();

        ASSERT_EQ(map.Remove(removedKey), 1);
        ASSERT_TRUE(IsValid(map));
        before.erase(removedKey);
        for (const auto& [key, record] : before) {
            ASSERT_EQ(map.Find(key), record) << "record " << key << " moved";
            ASSERT_EQ(record->GetValue(), key * 10);
        }
        // A red record without a left child has no right child either, or black heights would
        // differ or two reds would meet. Taking such a leaf out changes no black height, so no
        // rotation follows. A black successor can cause rotations, and its final place is then not
        // predicted here.
        if (successorWasRed) {
            // Nothing needed rebalancing: the successor stands exactly where the removed record stood.
            EXPECT_EQ(successor->GetParent(), parent);
            EXPECT_EQ(successor->GetLeftChild(), left);
            EXPECT_EQ(successor->GetRightChild(), right);
            EXPECT_EQ(successor->GetColor(), color);
        }
    }
}

TEST(KRedBlackTree, ThreeInsertsGiveBlackMiddleRootWithRedChildren)
{
    std::vector<int> order = {1, 2, 3};
    // Starting from the sorted order, next_permutation runs through all six. Order 1, 2, 3 needs
    // one rotation, 1, 3, 2 needs two and 2, 1, 3 needs none; all must end in the same tree.
    do {
        const IntSet set = MakeSet(order);
        const IntSet::RecordType* root = set.GetRoot();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetValue(), 2);
        EXPECT_EQ(root->GetColor(), KRedBlackNodeBase::eBlack);
        ASSERT_NE(root->GetLeftChild(), nullptr);
        ASSERT_NE(root->GetRightChild(), nullptr);
        EXPECT_EQ(root->GetLeftChild()->GetValue(), 1);
        EXPECT_EQ(root->GetRightChild()->GetValue(), 3);
        EXPECT_EQ(root->GetLeftChild()->GetColor(), KRedBlackNodeBase::eRed);
        EXPECT_EQ(root->GetRightChild()->GetColor(), KRedBlackNodeBase::eRed);
        EXPECT_EQ(Keys(set), (std::vector<int>{1, 2, 3}));
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(KRedBlackTree, InsertingPresentKeyAnswersExistingRecord)
{
    IntMap map;
    const auto first = map.Insert(4, 40);
    ASSERT_TRUE(first.mSecond);
    // A second insert does not overwrite: the value stays 40, and mSecond tells the caller that 99
    // was dropped.
    const auto again = map.Insert(4, 99);
    EXPECT_FALSE(again.mSecond);
    EXPECT_EQ(again.mFirst, first.mFirst);
    EXPECT_EQ(map.Find(4)->GetValue(), 40);
    EXPECT_EQ(map.GetSize(), 1);

    IntSet set = MakeSet({5});
    EXPECT_EQ(set.Insert(5).mFirst, set.Find(5));
    EXPECT_FALSE(set.Insert(5).mSecond);
    EXPECT_EQ(set.GetSize(), 1);
}

TEST(KRedBlackTree, FindAndRemove)
{
    struct Case
    {
        std::vector<int> values;
        int key;
        int removed;
        std::vector<int> left;
    };
    const Case cases[] = {
        {{}, 1, 0, {}},
        {{7}, 7, 1, {}},
        {{7}, 8, 0, {7}},
        {{1, 2, 3, 4, 5}, 4, 1, {1, 2, 3, 5}},
        {{1, 2, 3, 4, 5}, 0, 0, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        IntSet set = MakeSet(c.values);
        const bool present = std::find(c.values.begin(), c.values.end(), c.key) != c.values.end();
        EXPECT_EQ(set.Find(c.key) != nullptr, present) << c.key;
        if (present) {
            EXPECT_EQ(set.Find(c.key)->GetValue(), c.key);
        }
        EXPECT_EQ(set.Remove(c.key), c.removed) << c.key;
        EXPECT_EQ(set.Find(c.key), nullptr);
        EXPECT_EQ(Keys(set), c.left);
        EXPECT_EQ(set.GetSize(), static_cast<int>(c.left.size()));
        EXPECT_EQ(set.Empty(), c.left.empty());
        EXPECT_EQ(set.GetRoot() == nullptr, c.left.empty());
        EXPECT_TRUE(IsValid(set));
    }
}

TEST(KRedBlackTree, UpperBound)
{
    IntMap map;
    for (int key : {20, 10, 30})
        map.Insert(key, key);
    const struct
    {
        int key;
        int expected; // 0: none
    } cases[] = {{5, 10}, {10, 20}, {15, 20}, {25, 30}, {30, 0}, {35, 0}};
    // The bound is strictly greater: 5 gives 10, but 10 itself gives 20, and the largest key 30
    // gives none. Zero can stand for none because no key in the map is 0.
    for (const auto& c : cases) {
        const IntMap::RecordType* bound = map.UpperBound(c.key);
        EXPECT_EQ(bound ? bound->GetKey() : 0, c.expected) << c.key;
    }
    EXPECT_EQ(IntMap().UpperBound(1), nullptr);
}

TEST(KRedBlackTree, MinimumMaximumAndIterationInBothDirections)
{
    const IntSet empty;
    EXPECT_EQ(empty.Minimum(), nullptr);
    EXPECT_EQ(empty.Maximum(), nullptr);
    EXPECT_TRUE(empty.Begin() == empty.End());

    std::mt19937 random(3);
    std::set<int> expected;
    IntSet set;
    for (int i = 0; i < 200; ++i) {
        const int value = static_cast<int>(random() % 1000) - 500;
        expected.insert(value);
        set.Insert(value);
    }
    EXPECT_EQ(set.Minimum()->GetValue(), *expected.begin());
    EXPECT_EQ(set.Maximum()->GetValue(), *expected.rbegin());
    EXPECT_EQ(Keys(set), std::vector<int>(expected.begin(), expected.end()));

    std::vector<int> backwards;
    // Stepping back from the smallest record reaches End, which is what stops this loop.
    for (IntSet::Iterator it(set.Maximum()); it != set.End(); --it)
        backwards.push_back(it->GetValue());
    EXPECT_EQ(backwards, std::vector<int>(expected.rbegin(), expected.rend()));

    IntSet::ConstIterator end = set.End();
    EXPECT_TRUE(++end == set.End());
    IntSet::Iterator first = set.Begin();
    EXPECT_EQ((first++)->GetValue(), *expected.begin());
    EXPECT_EQ(first->GetValue(), *std::next(expected.begin()));
    // One step back returns to the smallest record, the next runs off the front into End.
    EXPECT_TRUE(--(--first) == set.End());
}

TEST(KRedBlackTree, SubscriptInsertsDefaultValueOnce)
{
    KMap<KString, KString, KZelMapKStringCompare> names;
    EXPECT_EQ(names["a"], "");
    EXPECT_EQ(names.GetSize(), 1);
    names["a"] = "first";
    names["b"] += "second";
    EXPECT_EQ(names["a"], "first");
    EXPECT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names.Find("b")->GetValue(), "second");

    IntMap counts;
    EXPECT_EQ(counts[9], 0);
    ++counts[9];
    ++counts[9];
    EXPECT_EQ(counts.Find(9)->GetValue(), 2);
    EXPECT_EQ(counts.GetSize(), 1);
}

TEST(KRedBlackTree, CopiesAreIndependentWithSameShape)
{
    KMap<int, KString> source;
    // 37 and 50 share no factor, so the 50 products hit each key from 0 to 49 once, in mixed
    // order. Key 1 gets the value 23, since 23 * 37 = 851 = 17 * 50 + 1.
    for (int key = 0; key < 50; ++key)
        source.Insert((key * 37) % 50, KString(key));

    KMap<int, KString> copy(source);
    EXPECT_TRUE(SameShape(source.GetRoot(), copy.GetRoot()));
    EXPECT_TRUE(IsValidTree<KZelLessCompare<int>>(copy));

    KMap<int, KString> assigned;
    assigned.Insert(100, "gone");
    assigned = source;
    EXPECT_TRUE(SameShape(source.GetRoot(), assigned.GetRoot()));
    EXPECT_EQ(assigned.Find(100), nullptr);

    const KMap<int, KString>* self = &assigned;
    assigned = *self;
    EXPECT_TRUE(SameShape(source.GetRoot(), assigned.GetRoot()));

    for (KMap<int, KString>* changed : {&copy, &assigned}) {
        changed->Remove(0);
        changed->Insert(77, "new");
        (*changed)[1] = "changed";
    }
    EXPECT_EQ(source.GetSize(), 50);
    EXPECT_NE(source.Find(0), nullptr);
    EXPECT_EQ(source.Find(77), nullptr);
    EXPECT_EQ(source.Find(1)->GetValue(), KString(23));
    EXPECT_EQ(copy.Find(1)->GetValue(), "changed");
}

// Union answers the values found in both sets, not the merged ones: {1, 2, 3} and {2, 3, 4} give
// {2, 3}.
TEST(KRedBlackTree, UnionHoldsTheCommonValues)
{
    const struct
    {
        std::vector<int> a, b, common;
    } cases[] = {
        {{1, 2, 3}, {2, 3, 4}, {2, 3}},
        {{1, 2}, {3, 4}, {}},
        {{}, {1}, {}},
        {{5, 1, 3}, {3, 5, 1}, {1, 3, 5}},
    };
    for (const auto& c : cases) {
        const IntSet a = MakeSet(c.a);
        const IntSet common = a.Union(MakeSet(c.b));
        EXPECT_EQ(Keys(common), c.common);
        EXPECT_TRUE(IsValid(common));
        EXPECT_EQ(Keys(a), Keys(MakeSet(c.a))) << "the receiver must not change";
    }
}

// Inserted as 1 to 6 the tree gets root 2, and as 6, 4, 2, 1, 3, 5 it gets root 4, yet the sets
// are equal, so shapes must not be compared. The unequal pairs cover a set that is a prefix of the
// other and two sets of the same size.
TEST(KRedBlackTree, SetEqualityIgnoresInsertionOrder)
{
    const struct
    {
        std::vector<int> a, b;
        bool equal;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6}, {6, 4, 2, 1, 3, 5}, true},
        {{}, {}, true},
        {{1, 2, 3}, {1, 2}, false},
        {{1, 2, 4}, {1, 2, 3}, false},
    };
    for (const auto& c : cases) {
        const IntSet a = MakeSet(c.a);
        const IntSet b = MakeSet(c.b);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
        EXPECT_TRUE(a == a);
    }
}

struct DescendingLess
{
    bool operator()(int left, int right) const { return left > right; }
};

// Here 1 converts to true just as -1 does, so a tree that took this result for a yes or no would
// order keys wrongly; the two kinds of policy have to be told apart.
struct DescendingThreeWay
{
    int operator()(int left, int right) const { return left > right ? -1 : (left < right ? 1 : 0); }
};

template <typename Compare>
std::vector<int> OrderUnder(const std::vector<int>& values)
{
    KSet2<int, Compare> set;
    for (int value : values)
        set.Insert(value);
    // These are EXPECT checks because ASSERT needs a function that returns void. The values must
    // not be empty, as front and back are read.
    EXPECT_FALSE(set.Insert(values.front()).mSecond);
    EXPECT_NE(set.Find(values.back()), nullptr);
    EXPECT_TRUE(IsValidTree<Compare>(set));
    return Keys(set);
}

TEST(KRedBlackTree, ComparePoliciesOfBothKindsOrderKeys)
{
    const std::vector<int> values = {3, 9, 1, 7, 5};
    const std::vector<int> descending = {9, 7, 5, 3, 1};
    EXPECT_EQ(OrderUnder<DescendingLess>(values), descending);
    EXPECT_EQ(OrderUnder<DescendingThreeWay>(values), descending);
    EXPECT_EQ(OrderUnder<KZelLessCompare<int>>(values), (std::vector<int>{1, 3, 5, 7, 9}));
}

TEST(KRedBlackTree, TextPoliciesCompareBytesNotPointers)
{
    // Separate arrays are sure to have different addresses; two equal literals might be merged
    // into one.
    char first[] = "node";
    char second[] = "node";
    KMap<const char*, int, KCharCompare> byText;
    byText.Insert(first, 1);
    EXPECT_FALSE(byText.Insert(second, 2).mSecond);
    EXPECT_EQ(byText.Find(second)->GetValue(), 1);
    // As an unsigned byte \xC3 is 195 and sorts after z at 122; as a signed char it would be
    // negative and come before the plain letters.
    for (const char* key : {"\xC3\xA9", "Node", "", "nod", "z"})
        byText.Insert(key, 0);
    byText.Insert(nullptr, 0);
    std::vector<std::string> order;
    for (auto it = byText.Begin(); it != byText.End(); ++it)
        order.push_back(it->GetKey() ? it->GetKey() : "(null)");
    EXPECT_EQ(order, (std::vector<std::string>{"(null)", "", "Node", "nod", "node", "z", "\xC3\xA9"}));

    KMap<KString, int, KZelMapKStringCompare> byString;
    KSet2<KString> stringSet;
    for (const char* key : {"b", "ab", "a", "B", "\xC3\xA9"}) {
        byString.Insert(key, 0);
        stringSet.Insert(key);
    }
    std::vector<std::string> mapOrder;
    for (auto it = byString.Begin(); it != byString.End(); ++it)
        mapOrder.push_back(it->GetKey().Buffer());
    std::vector<std::string> setOrder;
    for (auto it = stringSet.Begin(); it != stringSet.End(); ++it)
        setOrder.push_back(it->GetValue().Buffer());
    const std::vector<std::string> expected = {"B", "a", "ab", "b", "\xC3\xA9"};
    EXPECT_EQ(mapOrder, expected);
    EXPECT_EQ(setOrder, expected);
}

TEST(KRedBlackTree, PointerSetsOrderByAddress)
{
    int objects[8] = {};
    std::vector<int*> pointers;
    for (int& object : objects)
        pointers.push_back(&object);
    std::vector<int*> shuffled = pointers;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
    KSet2<int*> set;
    for (int* pointer : shuffled)
        set.Insert(pointer);
    std::vector<int*> order;
    for (auto it = set.Begin(); it != set.End(); ++it)
        order.push_back(it->GetValue());
    EXPECT_EQ(order, pointers);
}

TEST(KRedBlackTree, FailedAllocationLeavesContainersUnchanged)
{
    IntMap map;
    for (int key = 1; key <= 10; ++key)
        map.Insert(key, key);
    const std::vector<int> keys = Keys(map);
    {
        AllocationLimit none(0);
        // A null mFirst tells a failed allocation from a present key, which also has mSecond false
        // but points to its record.
        const auto result = map.Insert(11, 11);
        EXPECT_EQ(result.mFirst, nullptr);
        EXPECT_FALSE(result.mSecond);
        EXPECT_EQ(map.Insert(5, 0).mFirst, map.Find(5)) << "a present key needs no record";

        // With no record to refer to, the subscript answers a spare value outside the map. The 5
        // written into it must not show in the next failed subscript, and key 12 must stay absent.
        int& scratch = map[12];
        EXPECT_EQ(scratch, 0);
        scratch = 5;
        EXPECT_EQ(map[12], 0) << "a failed subscript must not hand out a stale value";
        EXPECT_EQ(map.Find(12), nullptr);
    }
    EXPECT_EQ(map.GetSize(), 10);
    EXPECT_EQ(Keys(map), keys);
    EXPECT_TRUE(IsValid(map));

    IntMap target;
    target.Insert(100, 1);
    {
        // Four of the ten records can be copied before the failure; the copy must then end empty,
        // not partial.
        AllocationLimit some(4);
        const IntMap copy(map);
        EXPECT_EQ(copy.GetSize(), 0);
        EXPECT_EQ(copy.GetRoot(), nullptr);
        // The failed copy used up the budget, so it is refilled to make the assignment fail part
        // way as well.
        sAllocationsLeft = 4;
        // For 100 to survive, the new records must be complete before the old ones are given up.
        target = map;
    }
    EXPECT_EQ(Keys(target), std::vector<int>{100}) << "a failed assignment keeps the old contents";
    target = map;
    EXPECT_EQ(Keys(target), keys);
}

} // namespace
