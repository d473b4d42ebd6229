/*
 * Checks that equal texts intern to one shared pointer while a global map exists, and that name
 * and category pairs get stable numeric ids. A symbol converts to its character pointer, so the
 * tests compare addresses to prove sharing and characters to prove content. The fixture frees the
 * map before and after a test, so one that expects interned texts first calls
 * AllocateGlobalStringSymbolMap. The id tests at the end run without the fixture and compare ids
 * relative to one another. Out-of-memory paths are reached by swapping the SDK's malloc handler
 * for a limited scope.
 */
#include "core/kzelstringsymbol.h"

#include "core/kzelmemoryallocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Every test starts and ends without the global map, whatever ran before it.
class StringSymbolTest : public ::testing::Test
{
protected:
    void SetUp() override { KZelStringSymbol::FreeGlobalStringSymbolMap(); }
    void TearDown() override { KZelStringSymbol::FreeGlobalStringSymbolMap(); }
};

void* FailingMalloc(size_t) { return nullptr; }

// Scope guard: allocations that go through the SDK's handler return null until it is destroyed.
// The destructor installs std::malloc, not the handler found before, so two guards must not
// overlap: the inner one would end the failures of the outer one early. Copying is deleted for the
// same reason.
class FailingAllocations
{
public:
    FailingAllocations() { SetMallocHandler(&FailingMalloc); }
    ~FailingAllocations() { SetMallocHandler(&std::malloc); }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

TEST_F(StringSymbolTest, EqualTextsShareOneInternedCopy)
{
    KZelStringSymbol::AllocateGlobalStringSymbolMap();
    // Two separate arrays give equal texts at different addresses. Two equal literals could be
    // merged by the compiler, and equal pointers would then prove nothing about interning.
    char first[] = "Lcl Translation";
    char second[] = "Lcl Translation";
    const KZelStringSymbol a(first);
    const KZelStringSymbol b(second);
    const KZelStringSymbol lower("lcl translation");

    EXPECT_STREQ(a, "Lcl Translation");
    EXPECT_EQ(static_cast<const char*>(a), static_cast<const char*>(b));
    EXPECT_NE(static_cast<const char*>(a), first) << "the symbol must hold its own copy";
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != lower);
    EXPECT_NE(static_cast<const char*>(a), static_cast<const char*>(lower));

    // Assignment from a text and copying from a symbol must end at the same interned pointer as
    // construction does.
    KZelStringSymbol assigned;
    assigned = second;
    const KZelStringSymbol copied(a);
    EXPECT_TRUE(assigned == a);
    EXPECT_TRUE(copied == a);
    EXPECT_FALSE(a.IsEmpty());
}

TEST_F(StringSymbolTest, NullTextGivesEmptyTextOrNullSymbol)
{
    KZelStringSymbol::AllocateGlobalStringSymbolMap();
    // Construction and assignment treat null differently: the constructor yields the interned
    // empty text, while assignment yields a null pointer, the state of a default symbol. IsEmpty
    // is true for both, so it cannot tell them apart.
    const KZelStringSymbol constructed(nullptr);
    ASSERT_NE(static_cast<const char*>(constructed), nullptr);
    EXPECT_STREQ(constructed, "");
    EXPECT_TRUE(constructed.IsEmpty());
    EXPECT_TRUE(constructed == KZelStringSymbol(""));

    KZelStringSymbol assigned("x");
    assigned = static_cast<const char*>(nullptr);
    EXPECT_EQ(static_cast<const char*>(assigned), nullptr);
    EXPECT_TRUE(assigned.IsEmpty());
    EXPECT_TRUE(assigned == KZelStringSymbol());
}

TEST_F(StringSymbolTest, SymbolsAreNullWithoutTheMap)
{
    // This symbol is made before any map exists. Allocating a map afterwards does not fill it in:
    // the text is looked up at construction, and the symbol stays null.
    const KZelStringSymbol before("Visibility");
    KZelStringSymbol::AllocateGlobalStringSymbolMap();
    KZelStringSymbol::FreeGlobalStringSymbolMap();
    const KZelStringSymbol after("Visibility");
    KZelStringSymbol assigned;
    assigned = "Visibility";

    const KZelStringSymbol* symbols[] = {&before, &after, &assigned};
    for (const KZelStringSymbol* symbol : symbols) {
        EXPECT_EQ(static_cast<const char*>(*symbol), nullptr);
        EXPECT_TRUE(symbol->IsEmpty());
    }
}

TEST_F(StringSymbolTest, AllocatingTwiceKeepsTheFirstMap)
{
    KZelStringSymbol::AllocateGlobalStringSymbolMap();
    const KZelStringSymbol before("Lcl Rotation");
    // The second call must leave the map alone. A replacement would give the same text a new
    // address, and the comparison below would fail.
    KZelStringSymbol::AllocateGlobalStringSymbolMap();
    const KZelStringSymbol after("Lcl Rotation");
    EXPECT_STREQ(before, "Lcl Rotation");
    EXPECT_TRUE(before == after);
}

TEST_F(StringSymbolTest, AMapMadeAgainHoldsItsOwnCopies)
{
    // Nothing of a freed map may answer for it: the texts are interned into the new one.
    const char* texts[] = {"Roll", "BackgroundAlphaTreshold", ""};
    // The empty text goes through the same cycles as the others. It too must come back as a
    // non-null pointer from a map that was freed and made again.
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        KZelStringSymbol::AllocateGlobalStringSymbolMap();
        KZelStringSymbol::FreeGlobalStringSymbolMap();
        KZelStringSymbol::AllocateGlobalStringSymbolMap();
        // The symbol is a temporary used within this statement, so no pointer into this map is
        // kept past the free on the next line.
        EXPECT_STREQ(KZelStringSymbol(text), text);
        KZelStringSymbol::FreeGlobalStringSymbolMap();
        KZelStringSymbol::AllocateGlobalStringSymbolMap();
        const KZelStringSymbol again(text);
        ASSERT_NE(static_cast<const char*>(again), nullptr);
        EXPECT_STREQ(again, text);
        // The std::string puts the text at another address, so equality has to come from its
        // characters. It lives until the end of the full expression, long enough for the lookup.
        EXPECT_TRUE(again == KZelStringSymbol(std::string(text).c_str()));
        KZelStringSymbol::FreeGlobalStringSymbolMap();
    }
}

TEST_F(StringSymbolTest, FailedAllocationGivesNullSymbol)
{
    {
        // The block ends before the next allocation of the map, so std::malloc is back by then and
        // that attempt can succeed.
        FailingAllocations failing;
        KZelStringSymbol::AllocateGlobalStringSymbolMap();
    }
    EXPECT_EQ(static_cast<const char*>(KZelStringSymbol("a")), nullptr) << "no map could be made";

    KZelStringSymbol::AllocateGlobalStringSymbolMap();
    const KZelStringSymbol present("present");
    // This guard starts after "present" has been interned, and ends with the test body, before
    // TearDown frees the map.
    FailingAllocations failing;
    EXPECT_TRUE(KZelStringSymbol("present") == present) << "a known text needs no record";
    EXPECT_EQ(static_cast<const char*>(KZelStringSymbol("absent")), nullptr);
}

TEST_F(StringSymbolTest, ConcurrentInterningAgreesOnOneCopy)
{
    KZelStringSymbol::AllocateGlobalStringSymbolMap();
    const int textCount = 300;
    std::vector<std::string> texts;
    for (int i = 0; i < textCount; ++i)
        texts.push_back("Property" + std::to_string(i));

    std::vector<std::vector<const char*>> seen(4, std::vector<const char*>(textCount));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
        // The thread number is captured by value because the loop changes it while earlier threads
        // may still be running. The other variables are shared by reference and outlive the
        // threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < textCount; ++i) {
                // Even threads go up and odd threads go down. Thread 0 starts with texts 0, 1, 2
                // and thread 1 with 299, 298, 297, while threads 0 and 2 ask for the same texts in
                // the same order and compete for the first insertion.
                const int index = t % 2 ? textCount - 1 - i : i;
                // A thread writes to its own row, sized beforehand, so the results need no lock
                // and the map is the shared state under test.
                seen[t][index] = KZelStringSymbol(texts[index].c_str());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < textCount; ++i) {
        ASSERT_STREQ(seen[0][i], texts[i].c_str());
        for (size_t t = 1; t < seen.size(); ++t)
            ASSERT_EQ(seen[t][i], seen[0][i]) << texts[i];
    }
}

TEST_F(StringSymbolTest, ManyTextsKeepOneCopyEach)
{
    // Enough texts for the lookup to grow several times, with prefixes of one another and
    // texts of one length that differ in one byte: a lookup answering a near text, or
    // losing one as it grows, gives a wrong or a second copy.
    KZelStringSymbol::AllocateGlobalStringSymbolMap();
    // The list holds 3041 different texts: the empty one, 3000 numbered ones and 40 runs of x.
    std::vector<std::string> texts{""};
    for (int i = 0; i < 3000; ++i)
        texts.push_back("Lcl " + std::to_string(i));
    for (int length = 1; length <= 40; ++length)
        texts.push_back(std::string(static_cast<size_t>(length), 'x'));
    // Plain pointers are kept although the symbols are temporaries: the characters belong to the
    // map, which lives until TearDown.
    std::vector<const char*> first;
    for (const std::string& text : texts)
        first.push_back(KZelStringSymbol(text.c_str()));
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string copy = texts[i];
        const char* again = KZelStringSymbol(copy.c_str());
        ASSERT_STREQ(again, texts[i].c_str());
        ASSERT_EQ(again, first[i]) << texts[i];
    }
    // Equal pointers collapse in the set, so its size reaches 3041 only if no two texts were given
    // the same copy.
    const std::set<const char*> distinct(first.begin(), first.end());
    EXPECT_EQ(distinct.size(), texts.size());
}

// Ids come from a process-wide counter that other tests may have advanced, so only their
// relations are checked, with pairs no other test uses.
TEST(KZelSymbol, NewPairsTakeConsecutiveIdsAndKnownPairsKeepTheirs)
{
    const KZelSymbol first("UVChannel_1", "symbol-test");
    const KZelSymbol second("UVChannel_2", "symbol-test");
    const KZelSymbol firstAgain("UVChannel_1", "symbol-test");
    EXPECT_GE(first.GetID(), 1u);
    // This holds only while no other new pair is registered between the two constructions. The
    // repeated pair after them takes no id.
    EXPECT_EQ(second.GetID(), first.GetID() + 1);
    EXPECT_EQ(firstAgain.GetID(), first.GetID());
    EXPECT_TRUE(firstAgain == first);
    EXPECT_TRUE(second != first);

    // The same two texts in swapped roles form a different pair.
    const KZelSymbol ab("a", "b-symbol-test");
    const KZelSymbol ba("b-symbol-test", "a");
    EXPECT_NE(ab.GetID(), ba.GetID());
    EXPECT_NE(KZelSymbol("UVChannel_1", "other-symbol-test"), first) << "the category is part of the pair";

    KZelSymbol assigned = second;
    assigned = first;
    EXPECT_EQ(assigned.GetID(), first.GetID());
}

TEST(KZelSymbol, FailedAllocationGivesIdZeroAndUsesNoId)
{
    const KZelSymbol known("known", "failing-symbol-test");
    // Both variables start with a value the checks below reject, so the test cannot pass on
    // results that were never assigned.
    unsigned int failedId = 1;
    unsigned int knownId = 0;
    {
        FailingAllocations failing;
        failedId = KZelSymbol("new", "failing-symbol-test").GetID();
        knownId = KZelSymbol("known", "failing-symbol-test").GetID();
    }
    EXPECT_EQ(failedId, 0u);
    EXPECT_EQ(knownId, known.GetID());
    // If known has id 7, next must get 8. A failed construction that had used up an id would make
    // it 9.
    const KZelSymbol next("next", "failing-symbol-test");
    EXPECT_EQ(next.GetID(), known.GetID() + 1);
}

} // namespace
