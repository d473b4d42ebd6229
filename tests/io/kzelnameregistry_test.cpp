/*
 * These tests fill a registry with names and look them up in two ways, by exact spelling and
 * without regard to case. In both ways the entry registered first has to win, even after later
 * repetitions or case variants. The lookups are checked while the registry grows, between
 * registrations and after it was cleared and filled again. Case-blind lookups need a registry
 * constructed with true. Entry pointers are compared only while no name is being added, because
 * growth may move the entries.
 */
#include "io/kzelnameregistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

/// Names enough to make the indexes grow several times, with letter-case variants and
/// repetitions among them.
std::vector<std::string> ManyNames()
{
    std::vector<std::string> names;
    // Gives 700 base names, 234 upper-case variants and 140 repetitions, 1074 in all. For i = 15
    // the names are Bone15, BONE15 and Bone15 again.
    for (int i = 0; i < 700; ++i) {
        const std::string base = "Bone" + std::to_string(i);
        names.push_back(base);
        if (i % 3 == 0)
            names.push_back("BONE" + std::to_string(i));
        if (i % 5 == 0)
            names.push_back(base);
    }
    return names;
}

/// The lower-case form of a name.
std::string Lower(std::string name)
{
    // Folds the letters A to Z only and leaves other bytes alone, which is enough for the names
    // used here.
    for (char& c : name)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return name;
}

} // namespace

TEST(NameRegistryTest, LookupsAnswerTheFirstRegistrationOfANameThroughGrowthAndClearing)
{
    KZelNameRegistry registry(true);
    const std::vector<std::string> names = ManyNames();
    // The second round runs on the cleared registry, so anything left behind by the first would
    // show.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (const std::string& name : names)
            registry.Add(name.c_str());
        // Repetitions count as well: this is the number of registrations, not of different names.
        EXPECT_EQ(registry.GetCount(), static_cast<int>(names.size()));
        // The first registration of each name, exactly and without regard to case.
        std::vector<const SNameEntry*> exact(names.size());
        std::vector<const SNameEntry*> noCase(names.size());
        // The lookups start after the last registration of the round, so the pointers collected
        // here stay comparable until Clear.
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            exact[i] = registry.FindExact(names[i].c_str());
            noCase[i] = registry.FindNoCase(Lower(names[i]).c_str());
            ASSERT_NE(exact[i], nullptr);
            ASSERT_NE(noCase[i], nullptr);
            EXPECT_EQ(exact[i]->View(), names[i]);
            EXPECT_EQ(Lower(noCase[i]->Name()), Lower(names[i]));
            // Compares each name with all before it. Equal names must share one entry, and so must
            // names that differ only in case.
            for (size_t j = 0; j < i; ++j) {
                if (names[j] == names[i])
                    EXPECT_EQ(exact[j], exact[i]) << "a repetition keeps the first entry";
                if (Lower(names[j]) == Lower(names[i]))
                    EXPECT_EQ(noCase[j], noCase[i]) << "a case variant answers the first entry";
            }
        }
        // "Bone1" is registered but has no lower-case form among the names.
        EXPECT_EQ(registry.FindExact("bone1"), nullptr) << "exact lookups count the case";
        EXPECT_EQ(registry.FindExact("Bone700"), nullptr);
        EXPECT_EQ(registry.FindNoCase("bone7000"), nullptr);
        EXPECT_EQ(registry.FindExact(""), nullptr);

        registry.Clear();
        EXPECT_EQ(registry.GetCount(), 0);
        EXPECT_EQ(registry.FindExact("Bone0"), nullptr);
        EXPECT_EQ(registry.FindNoCase("bone0"), nullptr);
        // A few names after many: the emptied indexes still answer them.
        for (const char* name : {"Arm", "ARM", "Leg"})
            registry.Add(name);
        // Of "Arm" and "ARM" the first one registered has to answer.
        ASSERT_NE(registry.FindNoCase("arm"), nullptr);
        EXPECT_STREQ(registry.FindNoCase("arm")->Name(), "Arm");
        EXPECT_EQ(registry.FindExact("Bone0"), nullptr);
        registry.Clear();
    }
}

TEST(NameRegistryTest, WithoutTheCaseIndexNoVariantIsFound)
{
    // Built without the argument, the registry does not answer case-blind lookups at all, not even
    // for the spelling that was registered.
    KZelNameRegistry registry;
    registry.Add("Arm");
    registry.Add("");
    ASSERT_NE(registry.FindExact("Arm"), nullptr);
    ASSERT_NE(registry.FindExact(""), nullptr) << "the empty name is a name";
    EXPECT_EQ(registry.FindNoCase("Arm"), nullptr);
    // Null finds nothing, although the empty name is registered at this point.
    EXPECT_EQ(registry.FindExact(nullptr), nullptr);
}

TEST(NameRegistryTest, CaseBlindLookupsBetweenRegistrationsAnswerTheFirstVariant)
{
    // Names registered before, between and after case-blind lookups, across a clear: each
    // lookup sees every name registered so far, and the first variant of it.
    KZelNameRegistry registry(true);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Fewer than the 503 names each round registers, so the number given here is not an upper
        // limit.
        registry.Expect(3);
        registry.Add("arm");
        ASSERT_NE(registry.FindNoCase("ARM"), nullptr);
        EXPECT_STREQ(registry.FindNoCase("ARM")->Name(), "arm");
        // A lookup that fails before the name exists must not keep it from being found once it is
        // registered.
        EXPECT_EQ(registry.FindNoCase("leg"), nullptr);
        registry.Add("ARM");
        registry.Add("Leg");
        ASSERT_NE(registry.FindNoCase("LEG"), nullptr);
        EXPECT_STREQ(registry.FindNoCase("LEG")->Name(), "Leg");
        EXPECT_STREQ(registry.FindNoCase("aRm")->Name(), "arm") << "a later variant does not take the name's place";
        ASSERT_NE(registry.FindExact("ARM"), nullptr);
        EXPECT_STREQ(registry.FindExact("ARM")->Name(), "ARM");
        // Registrations after the lookups, many enough to move the entries.
        for (int i = 0; i < 500; ++i)
            registry.Add(("LEG" + std::to_string(i)).c_str());
        // The last of the 500 names added since the previous lookup, so the case-blind search has
        // to have caught up with all of them.
        ASSERT_NE(registry.FindNoCase("leg499"), nullptr);
        EXPECT_STREQ(registry.FindNoCase("leg499")->Name(), "LEG499");
        EXPECT_STREQ(registry.FindNoCase("ARM")->Name(), "arm");
        registry.Clear();
        EXPECT_EQ(registry.FindNoCase("arm"), nullptr);
    }
}
