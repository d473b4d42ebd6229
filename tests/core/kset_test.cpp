/*
 * Checks two sorted containers, one keyed by text and one by 64-bit numbers, that pair each key
 * with a 64-bit reference. The tests fill a set through Add, then read it back by index with Keys
 * or Entries and compare the whole order. Get returns 0 both for a missing key and for a stored
 * zero, so the tests rely on nonzero references or on the index output to tell the two apart. The
 * growth tests at the end count or refuse allocations, to fix when storage is enlarged and what a
 * failed call leaves behind.
 */
#include "core/kset.h"

#include "support/scopedallocationhooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ScopedAllocationHooks;

namespace {

// Copies each key into a std::string, so the result stays valid after the set changes. The loop
// stays below GetCount because a failed GetFromIndex leaves the pointer null, which std::string
// can't take.
std::vector<std::string> Keys(KCharPtrSet& set)
{
    std::vector<std::string> keys;
    for (int i = 0; i < set.GetCount(); ++i) {
        const char* key = nullptr;
        set.GetFromIndex(i, &key);
        keys.push_back(key);
    }
    return keys;
}

// The out parameter receives the key and the return value is the reference, so a pair reads {key,
// reference}. Comparing whole vectors also catches a reference that did not move along with its
// key.
std::vector<std::pair<uint64_t, uint64_t>> Entries(const KSet& set)
{
    std::vector<std::pair<uint64_t, uint64_t>> entries;
    for (int i = 0; i < set.GetCount(); ++i) {
        uint64_t item = 0;
        const uint64_t reference = set.GetFromIndex(i, &item);
        entries.emplace_back(item, reference);
    }
    return entries;
}

} // namespace

TEST(KCharPtrSet, KeepsKeysInOrderOfItsCaseRule)
{
    struct Case
    {
        bool caseSensitive;
        std::vector<std::string> added;
        std::vector<std::string> ordered;
    };
    // In the case-sensitive row plain byte order applies: '_' is 95, between 'Z' at 90 and 'a' at
    // 97, so "_x" lands after "Cherry" and before "apricot".
    const Case cases[] = {
        // Case-insensitive order folds to lower case: '_' sorts before letters.
        {false, {"banana", "Cherry", "Apple", "_x", "apricot"}, {"_x", "Apple", "apricot", "banana", "Cherry"}},
        {true, {"banana", "Cherry", "Apple", "_x", "apricot"}, {"Apple", "Cherry", "_x", "apricot", "banana"}},
    };
    for (const Case& c : cases) {
        KCharPtrSet set;
        set.SetCaseSensitive(c.caseSensitive);
        // References start at 1, so the Get checks below can't pass on the 0 that a missing key
        // returns.
        for (size_t i = 0; i < c.added.size(); ++i)
            ASSERT_TRUE(set.Add(c.added[i].c_str(), i + 1));
        EXPECT_EQ(Keys(set), c.ordered) << "case-sensitive " << c.caseSensitive;
        for (size_t i = 0; i < c.added.size(); ++i)
            EXPECT_EQ(set.Get(c.added[i].c_str()), i + 1) << c.added[i];
    }
}

TEST(KCharPtrSet, DuplicateKeysAreKeptAndFoundUnderTheCaseRule)
{
    KCharPtrSet insensitive;
    insensitive.Add("Node", 1);
    insensitive.Add("node", 2);
    ASSERT_EQ(insensitive.GetCount(), 2);
    int index = -1;
    const uint64_t found = insensitive.Get("NODE", &index);
    // The two keys are equal under the folding rule and a search may stop at either one, so only
    // the agreement between the returned index and the returned reference is fixed.
    EXPECT_TRUE(found == 1 || found == 2);
    ASSERT_GE(index, 0);
    EXPECT_EQ(insensitive.GetFromIndex(index), found);
    std::vector<std::string> keys = Keys(insensitive);
    // The order among equal keys is left open here, so the list is sorted by bytes before it is
    // compared.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Node", "node"}));

    KCharPtrSet sensitive;
    sensitive.SetCaseSensitive(true);
    sensitive.Add("Node", 1);
    sensitive.Add("node", 2);
    EXPECT_EQ(sensitive.Get("Node"), 1u);
    EXPECT_EQ(sensitive.Get("node"), 2u);
    // With exact case "NODE" matches neither entry, and the index still held from the earlier
    // successful search must be reset to -1.
    EXPECT_EQ(sensitive.Get("NODE", &index), 0u);
    EXPECT_EQ(index, -1);
}

TEST(KCharPtrSet, ChangingTheCaseRuleOfAFilledSetKeepsLookupsRight)
{
    KCharPtrSet set;
    // Each key's reference is its own character code, so a lookup that stops at the wrong entry
    // gives a visibly wrong value. The order at this point is a, b, C, d, E.
    for (const char* key : {"d", "E", "a", "b", "C"})
        set.Add(key, static_cast<uint64_t>(key[0]));
    set.SetCaseSensitive(true);
    // Binary search over the old order misses "E".
    EXPECT_EQ(set.Get("E"), static_cast<uint64_t>('E'));
    EXPECT_EQ(set.Get("e"), 0u);
    EXPECT_EQ(Keys(set), (std::vector<std::string>{"C", "E", "a", "b", "d"}));
    // The insertion point must come from the new order too: "B" belongs in front of "C", not
    // between "a" and "C" as under the old rule.
    set.Add("B", 1);
    EXPECT_EQ(Keys(set), (std::vector<std::string>{"B", "C", "E", "a", "b", "d"}));
}

TEST(KCharPtrSet, ZeroValueEntriesAreFoundAndRemoved)
{
    KCharPtrSet set;
    set.Add("zero", 0);
    set.Add("one", 1);
    // Starts at a value no lookup here produces, so the -1 below proves that a miss writes the
    // index.
    int index = 99;
    EXPECT_EQ(set.Get("absent", &index), 0u);
    EXPECT_EQ(index, -1);
    // The returned 0 is the stored reference this time. Only index 1, behind "one", shows that the
    // key was found.
    EXPECT_EQ(set.Get("zero", &index), 0u);
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(set.Remove("absent"));
    // Removal must decide by the position found and not by the reference, or an entry holding 0
    // could not be removed.
    EXPECT_TRUE(set.Remove("ZERO"));
    EXPECT_EQ(Keys(set), (std::vector<std::string>{"one"}));
    EXPECT_FALSE(set.Add(nullptr, 1));
    EXPECT_FALSE(set.Remove(nullptr));
    EXPECT_EQ(set.Get(nullptr, &index), 0u);
    EXPECT_EQ(index, -1);
}

TEST(KCharPtrSet, OwnsACopyOfEveryKey)
{
    KCharPtrSet set;
    char buffer[] = "name";
    set.Add(buffer, 7);
    buffer[0] = 'g';
    const char* key = nullptr;
    EXPECT_EQ(set.GetFromIndex(0, &key), 7u);
    EXPECT_STREQ(key, "name");
    EXPECT_NE(key, buffer);
    // Indexes outside 0 to GetCount() - 1 return 0 and must leave the caller's pointer as it was.
    key = "untouched";
    EXPECT_EQ(set.GetFromIndex(1, &key), 0u);
    EXPECT_EQ(set.GetFromIndex(-1, &key), 0u);
    EXPECT_STREQ(key, "untouched");
    // The subscript gives write access to the reference, not the key, so the sort order can't be
    // disturbed this way.
    set[0] = 9;
    EXPECT_EQ(set.Get("NAME"), 9u);
    // An index past the end is ignored; the count of 0 after the next call shows that the one
    // entry went exactly then.
    set.RemoveFromIndex(5);
    set.RemoveFromIndex(0);
    EXPECT_EQ(set.GetCount(), 0);
}

TEST(KCharPtrSet, StaysSortedUnderManyInsertionsAndRemovals)
{
    std::vector<std::string> keys;
    // Every key from k0 to k149 is added twice, and the fixed seed keeps the shuffled order the
    // same from run to run.
    for (int i = 0; i < 300; ++i)
        keys.push_back("k" + std::to_string(i % 150));
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    KCharPtrSet set(7);
    for (const std::string& key : keys)
        ASSERT_TRUE(set.Add(key.c_str(), 1));
    // The upper-case "K" matches through the folding rule. Each call removes one of two equal
    // entries, so 75 of the 300 go and 225 stay.
    for (int i = 0; i < 150; i += 2)
        ASSERT_TRUE(set.Remove(("K" + std::to_string(i)).c_str()));
    std::vector<std::string> expected;
    for (int i = 0; i < 150; ++i)
        expected.insert(expected.end(), i % 2 ? 2 : 1, "k" + std::to_string(i));
    // Text order is not number order: "k10" sorts before "k2". All keys are lower case, so byte
    // order and folded order agree.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Keys(set), expected);
}

TEST(KSet, StaysSortedAsUnsignedKeys)
{
    std::vector<uint64_t> items;
    // Even numbers stay small while the odd ones are multiplied, modulo 2^64, by an odd constant.
    // Some products have the top bit set, and a signed comparison would sort those first. Products
    // of two odd numbers are odd and distinct, so no key repeats and the index check below is
    // exact.
    for (uint64_t i = 0; i < 200; ++i)
        items.push_back(i % 2 ? i * 0x9E3779B97F4A7C15ull : i);
    std::shuffle(items.begin(), items.end(), std::mt19937(3));
    KSet set(9);
    for (uint64_t item : items)
        ASSERT_TRUE(set.Add(item, ~item));
    std::sort(items.begin(), items.end());
    ASSERT_EQ(set.GetCount(), 200);
    for (int i = 0; i < set.GetCount(); ++i) {
        uint64_t item = 0;
        EXPECT_EQ(set.GetFromIndex(i, &item), ~items[i]);
        EXPECT_EQ(item, items[i]);
        int index = -1;
        EXPECT_EQ(set.Get(items[i], &index), ~items[i]);
        EXPECT_EQ(index, i);
    }
}

TEST(KSet, EntryOperations)
{
    // After the four additions the order is {1,7}, {5,2}, {5,1}, {9,7}; the steps below build on
    // one another.
    KSet set;
    set.Add(5, 1);
    set.Add(5, 2);
    set.Add(9, 7);
    set.Add(1, 7);
    EXPECT_EQ(set.GetCount(), 4);

    uint64_t item = 42;
    EXPECT_EQ(set.GetFromIndex(-1, &item), 0u);
    EXPECT_EQ(set.GetFromIndex(set.GetCount(), &item), 0u);
    EXPECT_EQ(item, 42u);
    EXPECT_FALSE(set.RemoveFromIndex(set.GetCount()));
    EXPECT_FALSE(set.RemoveFromIndex(-1));

    // SetItem replaces the reference of an existing key and adds nothing for an unknown one. Key 9
    // now holds 8, which matters for the removal by reference below.
    EXPECT_TRUE(set.SetItem(9, 8));
    EXPECT_FALSE(set.SetItem(4, 8));
    EXPECT_EQ(set.Get(9), 8u);

    // RemoveItem searches by reference, not by key. Only {1,7} still holds 7, so a second call
    // finds nothing.
    EXPECT_TRUE(set.RemoveItem(7));
    // A new equal key goes in before the one it meets.
    EXPECT_EQ(Entries(set), (std::vector<std::pair<uint64_t, uint64_t>>{{5, 2}, {5, 1}, {9, 8}}));
    EXPECT_FALSE(set.RemoveItem(7));

    // One call removes one of the equal keys, here {5,2}, and leaves {5,1}.
    EXPECT_TRUE(set.Remove(5));
    EXPECT_FALSE(set.Remove(6));
    EXPECT_EQ(Entries(set), (std::vector<std::pair<uint64_t, uint64_t>>{{5, 1}, {9, 8}}));
    EXPECT_TRUE(set.RemoveFromIndex(0));
    EXPECT_EQ(Entries(set), (std::vector<std::pair<uint64_t, uint64_t>>{{9, 8}}));
}

TEST(KSet, SwapMapsReferencesToItems)
{
    KSet set;
    set.Add(5, 1);
    set.Add(3, 2);
    // Each pair is turned around and the result sorted again: {3,2}, {5,1} becomes {1,5}, {2,3}.
    // Without the new sort, key 2 would stand before key 1.
    EXPECT_TRUE(set.Swap());
    EXPECT_EQ(Entries(set), (std::vector<std::pair<uint64_t, uint64_t>>{{1, 5}, {2, 3}}));
    EXPECT_EQ(set.Get(2), 3u);
}

TEST(KSet, CopiesAreIndependent)
{
    KSet source(3);
    for (uint64_t i = 0; i < 10; ++i)
        source.Add(i, i * 10);
    KSet copy(source);
    KSet assigned;
    assigned.Add(100, 1);
    assigned = source;
    // Self-assignment must not release the entries before reading them.
    assigned = assigned;
    // Emptying the source shows that neither copy shares its storage.
    source.Clear();
    EXPECT_EQ(copy.GetCount(), 10);
    EXPECT_EQ(Entries(copy), Entries(assigned));
    EXPECT_EQ(copy.Get(7), 70u);
    copy.Add(11, 110); // grows from the copied blocks
    EXPECT_EQ(copy.GetCount(), 11);
}

TEST(SetGrowth, ReallocatesWhenABlockIsFull)
{
    const auto check = [](auto&& add) {
        ScopedAllocationHooks hooks;
        std::vector<int> growingAdds;
        for (int i = 1; i <= 60; ++i) {
            const int before = ScopedAllocationHooks::ReallocCalls();
            ASSERT_TRUE(add(i));
            // Comparing the counter around each Add records which additions enlarged the storage.
            // The expected 1, 21 and 41 mean blocks of 20 entries, and also that copying a text
            // key does not go through realloc, or every addition would be listed.
            if (ScopedAllocationHooks::ReallocCalls() != before)
                growingAdds.push_back(i);
        }
        EXPECT_EQ(growingAdds, (std::vector<int>{1, 21, 41}));
    };
    KCharPtrSet names;
    check([&](int i) { return names.Add(std::to_string(i).c_str(), 0); });
    KSet items;
    check([&](int i) { return items.Add(static_cast<uint64_t>(i), 0); });
}

TEST(SetGrowth, FailedAllocationLeavesTheSetUnchanged)
{
    KCharPtrSet names;
    KSet items;
    // Twenty entries fill the first block exactly, so the next Add must allocate before it can
    // store anything.
    for (int i = 0; i < 20; ++i) {
        names.Add(std::to_string(i).c_str(), i);
        items.Add(i, i);
    }
    KSet assigned;
    assigned.Add(1, 2);
    const std::vector<std::string> keys = Keys(names);
    const auto entries = Entries(items);
    {
        ScopedAllocationHooks failing(0);
        EXPECT_FALSE(names.Add("new", 1));
        EXPECT_FALSE(items.Add(99, 1));
        // Assignment has no result to report a failure with; the check after the block shows that
        // the target keeps its old {1,2}.
        assigned = items;
    }
    EXPECT_EQ(Keys(names), keys);
    EXPECT_EQ(Entries(items), entries);
    EXPECT_EQ(Entries(assigned), (std::vector<std::pair<uint64_t, uint64_t>>{{1, 2}}));

    // Frees one slot, leaving 19 entries in a block of 20, so the next Add gets past the storage
    // step and fails at the key copy instead.
    names.Remove("3");
    {
        // Room for the entry but none for the copy of its key.
        ScopedAllocationHooks failing(0);
        EXPECT_FALSE(names.Add("new", 1));
    }
    EXPECT_EQ(names.GetCount(), 19);
    EXPECT_EQ(names.Get("new"), 0u);
    // The same call works once memory is available, so the failed attempt left no half-made entry
    // in the way.
    EXPECT_TRUE(names.Add("new", 1));
    EXPECT_TRUE(items.Add(99, 1));
}
