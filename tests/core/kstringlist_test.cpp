/*
 * Checks a list of owned text items, each carrying a 64-bit reference, that can be split from and
 * joined to a '~'-separated text. ListOf numbers the references from 1 in the order given, so
 * later checks can tell which item moved where. Plain finds compare exactly and work in any order,
 * while the FindEqual and FindCaseSensitive searches run on a sorted list. The last test refuses
 * allocations step by step, to show that a failed change leaves the old contents whole.
 */
#include "core/kstringlist.h"

#include "core/kzelmemoryallocator.h"
#include "support/scopedallocationhooks.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ScopedAllocationHooks;

namespace {

std::vector<std::string> Texts(const KStringList& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetCount(); ++i)
        texts.push_back(list.GetStringAt(i));
    return texts;
}

// The first text gets reference 1, so no item has 0, which is what FindReference returns for a
// miss.
KStringList ListOf(std::initializer_list<const char*> texts)
{
    KStringList list;
    uint64_t reference = 1;
    for (const char* text : texts)
        list.Add(text, reference++);
    return list;
}

// Builds the item in memory from the SDK allocator, for lists that take over the pointer. The
// tests hand it on and do not free it themselves.
KStringListItem* NewItem(const char* text, uint64_t reference)
{
    return new (ZelSdkMalloc(sizeof(KStringListItem))) KStringListItem(text, reference);
}

} // namespace

TEST(KStringList, SetTextSplitsAtEverySeparator)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> items;
        int answer;
    };
    // The answer is the index of the last item, so three items give 2. It is 0 both for one item
    // and for none, so only the count tells those apart. A separator ends an item but does not
    // open a new one at the end of the text, hence "a~" gives one item and "~a" gives two.
    const Case cases[] = {
        {"a~~b", {"a", "", "b"}, 2},
        {"~", {""}, 0},
        {"a~", {"a"}, 0},
        {"~a", {"", "a"}, 1},
        {"a~~", {"a", ""}, 1},
        {"one", {"one"}, 0},
        {"", {}, 0},
        {nullptr, {}, 0},
    };
    for (const Case& c : cases) {
        // Starting with two items shows that SetText replaces the contents and does not append.
        KStringList list = ListOf({"old", "older"});
        EXPECT_EQ(list.SetText(c.text), c.answer) << (c.text ? c.text : "null");
        EXPECT_EQ(Texts(list), c.items) << (c.text ? c.text : "null");
        // Items made from a text carry no reference; the 1 and 2 of the old items must not
        // survive.
        for (int i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(list.GetReferenceAt(i), 0u);
    }
}

TEST(KStringList, GetTextAppendsTheJoinedTexts)
{
    KString text("p");
    ListOf({"x", "y"}).GetText(text);
    EXPECT_EQ(text, "px~y");

    KString untouched("p");
    // An empty list adds neither text nor separator.
    KStringList().GetText(untouched);
    EXPECT_EQ(untouched, "p");

    KStringList list = ListOf({"", "a", ""});
    KString joined;
    list.GetText(joined);
    EXPECT_EQ(joined, "~a~");
    KStringList back;
    back.SetText(joined);
    // The final empty item has no text of its own and is dropped.
    EXPECT_EQ(Texts(back), (std::vector<std::string>{"", "a"}));
}

TEST(KStringList, ExactFindsAreCaseSensitiveSortedSearchesNeedNotBe)
{
    KStringList list = ListOf({"c", "ABC", "b"});
    EXPECT_EQ(list.FindIndex("abc"), -1);
    EXPECT_EQ(list.FindIndex("ABC"), 1);
    EXPECT_EQ(list.FindReference("ABC"), 2u);
    EXPECT_EQ(list.FindReference("abc"), 0u);
    // The uint64_t type selects the search by reference; "b" was added third and so has reference
    // 3.
    EXPECT_EQ(list.FindIndex(uint64_t{3}), 2);
    EXPECT_EQ(list.FindIndex(uint64_t{9}), -1);

    // The searches below need sorted items, so this must come first.
    list.Sort();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"ABC", "b", "c"}));
    // The result points to the list's slot and not to the item, hence the extra dereference when
    // it is compared with GetItemAt.
    KStringListItem** slot = list.FindEqual("abc");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, list.GetItemAt(0));
    ASSERT_NE(list.FindEqual("C"), nullptr);
    EXPECT_EQ(*list.FindEqual("C"), list.GetItemAt(2));
    EXPECT_EQ(list.FindEqual("d"), nullptr);
    // The sorted search reaches "ABC", but its case differs, so there is no match.
    EXPECT_EQ(list.FindCaseSensitive("abc"), nullptr);
    ASSERT_NE(list.FindCaseSensitive("b"), nullptr);
    EXPECT_EQ(*list.FindCaseSensitive("b"), list.GetItemAt(1));
    EXPECT_EQ(KStringList().FindEqual("a"), nullptr);
}

TEST(KStringList, SortIgnoresCase)
{
    KStringList list = ListOf({"b", "a2", "C", "A", "_"});
    list.Sort();
    // '_' sorts before letters as case is folded to lower, and "A" comes before "a2" as its
    // prefix. The reference 4 checked next shows that "A", added fourth, kept its own.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"_", "A", "a2", "b", "C"}));
    EXPECT_EQ(list.GetReferenceAt(1), 4u);
}

TEST(KStringList, IndexedAccess)
{
    KStringList list;
    // An index past the end is pulled back to the end: 10 on an empty list gives 0, and 99 on two
    // items gives 2.
    EXPECT_EQ(list.InsertAt(10, "b", 2), 0);
    EXPECT_EQ(list.InsertAt(0, "a", 1), 0);
    EXPECT_EQ(list.InsertAt(99, "d", 4), 2);
    // A null text is stored as an empty one, so the item still exists and pushes "d" to index 3.
    EXPECT_EQ(list.InsertAt(2, nullptr, 3), 2);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "", "d"}));

    EXPECT_TRUE(list.SetStringAt(2, "c"));
    EXPECT_FALSE(list.SetStringAt(4, "e"));
    EXPECT_FALSE(list.SetStringAt(-1, "e"));
    EXPECT_EQ(list.GetStringAt(4), nullptr);
    EXPECT_EQ(list.GetItemAt(4), nullptr);
    list.SetReferenceAt(3, 40);
    EXPECT_EQ(list.GetReferenceAt(3), 40u);
    // The subscript gives the stored text itself, so the change shows in the list.
    list[0] += "!";
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a!", "b", "c", "d"}));

    list.RemoveAt(1);
    list.RemoveLast();
    // Only two items are left, so index 7 is ignored.
    list.RemoveAt(7);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a!", "c"}));
    EXPECT_EQ(list.GetReferenceAt(1), 3u);
}

TEST(KStringList, ItemsAreMatchedByIdentityOrExactText)
{
    KStringList list = ListOf({"x", "y", "x"});
    // Same text and reference as the second item, but a different object, so neither Find nor
    // Remove may accept it.
    KStringListItem lookalike("y", 2);
    EXPECT_EQ(list.Find(lookalike), -1);
    EXPECT_FALSE(list.Remove(lookalike));

    KStringListItem* owned = NewItem("z", 9);
    EXPECT_EQ(list.AddItem(owned), 3);
    EXPECT_EQ(list.FindItem(owned), 3);
    // Inserting at the front shifts every later item, so the owned one moves from 3 to 4.
    EXPECT_EQ(list.InsertItemAt(0, NewItem("w", 8)), 0);
    EXPECT_EQ(list.Find(*owned), 4);
    EXPECT_TRUE(list.RemoveIt(*owned));
    // After the removal the pointer serves only as an address to compare and must not be
    // dereferenced.
    EXPECT_EQ(list.FindItem(owned), -1);

    // Removes the first match only: w, x, y, x becomes w, y, x. The remaining "x" has reference 3,
    // so it is the later one.
    EXPECT_TRUE(list.Remove("x"));
    EXPECT_FALSE(list.Remove("X"));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"w", "y", "x"}));
    EXPECT_EQ(list.GetReferenceAt(2), 3u);
}

TEST(KStringList, CopiesAreDeep)
{
    KStringList source = ListOf({"a", "b"});
    KStringList copy(source);
    KStringList assigned = ListOf({"old"});
    assigned = source;
    KStringList copied;
    EXPECT_TRUE(copied.CopyFrom(&source));
    // Changing both a text and a reference in the source shows that the copies share neither.
    source.SetStringAt(0, "changed");
    source.SetReferenceAt(1, 99);
    for (const KStringList* list : {&copy, &assigned, &copied}) {
        EXPECT_EQ(Texts(*list), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(list->GetReferenceAt(1), 2u);
    }
    assigned = assigned;
    EXPECT_EQ(Texts(assigned), (std::vector<std::string>{"a", "b"}));
}

TEST(KStringList, FailedAllocationLeavesTheListUnchanged)
{
    // Four items fill the first storage block; a fifth needs a larger one.
    KStringList list = ListOf({"a", "b", "c", "d"});
    const KStringList source = ListOf({"p", "q", "r", "s", "t", "u"});
    const std::vector<std::string> texts = Texts(list);
    {
        ScopedAllocationHooks failing(0);
        EXPECT_EQ(list.Add("e"), -1);
    }
    {
        // One allocation is let through and the next refused, so the call fails halfway and has to
        // undo its first step.
        ScopedAllocationHooks growthFails(1);
        EXPECT_EQ(list.InsertAt(0, "e"), -1);
    }
    EXPECT_EQ(Texts(list), texts);

    // Fail every allocation in turn until the whole replacement fits.
    for (int allowed = 0;; ++allowed) {
        int answer = 0;
        {
            ScopedAllocationHooks hooks(allowed);
            // Five items are needed, so there are several places to fail; each round allows one
            // more allocation until the call succeeds.
            answer = list.SetText("v~w~x~y~z");
        }
        if (answer >= 0) {
            // The index of the last of five items.
            EXPECT_EQ(answer, 4);
            break;
        }
        ASSERT_EQ(Texts(list), texts) << "allowed " << allowed;
    }
    const std::vector<std::string> replaced = Texts(list);
    // The same sweep for CopyFrom, which must keep v to z until the full copy of the six source
    // items is ready.
    for (int allowed = 0;; ++allowed) {
        bool copied = false;
        {
            ScopedAllocationHooks hooks(allowed);
            copied = list.CopyFrom(&source);
        }
        if (copied)
            break;
        ASSERT_EQ(Texts(list), replaced) << "allowed " << allowed;
    }
    EXPECT_EQ(Texts(list), Texts(source));
}
