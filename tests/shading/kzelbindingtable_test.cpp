/*
 * Checks a binding table's entries: texts stay at their index while the table grows, lookups
 * search one side at a time, and copying replaces the target's entries with independent ones. The
 * fixture creates a new table in the manager before each test, and its helper writes numbered
 * texts so that an entry's content tells its index. An index past the end, a null key or a failed
 * allocation must leave the stored entries as they were.
 */
#include "../support/managerfixture.h"
#include "../support/scopedallocationhooks.h"

#include "manager/kzelsdkmanager.h"
#include "shading/kzelbindingtable.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelsdk_2012_0;

namespace {

class BindingTableTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns from that function alone. The wrapper passes
        // the stop on, so no table is created on a manager that failed to set up.
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mTable = KZelBindingTable::Create(mManager, "table");
        ASSERT_NE(mTable, nullptr);
    }

    /// Entries whose sides are numbered texts: source "s<i>", destination "d<i>".
    static void Fill(KZelBindingTableBase* table, int count, const char* prefix = "")
    {
        for (int i = 0; i < count; ++i) {
            KZelBindingTableEntry& entry = table->AddNewEntry();
            entry.SetSource((std::string(prefix) + "s" + std::to_string(i)).c_str());
            entry.SetDestination((std::string(prefix) + "d" + std::to_string(i)).c_str());
        }
    }

    KZelBindingTable* mTable = nullptr;
};

} // namespace

TEST_F(BindingTableTest, EntriesKeepTheirTextsInOrderAsTheTableGrows)
{
    const KZelBindingTableEntry blank;
    EXPECT_STREQ(blank.GetSource(), "");
    EXPECT_STREQ(blank.GetEntryType(true), "ZelUnknownEntry");
    EXPECT_STREQ(blank.GetEntryType(false), "ZelUnknownEntry");
    EXPECT_EQ(blank.GetUserDataPtr(), nullptr);

    int marker = 0;
    Fill(mTable, 40);
    mTable->GetEntry(7).SetUserDataPtr(&marker);
    mTable->GetEntry(7).SetEntryType("KZelPropertyEntry", true);
    ASSERT_EQ(mTable->GetEntryCount(), 40u);
    for (size_t i = 0; i < 40; ++i) {
        EXPECT_EQ(mTable->GetEntry(i).GetSource(), "s" + std::to_string(i));
        EXPECT_EQ(mTable->GetEntry(i).GetDestination(), "d" + std::to_string(i));
    }
    EXPECT_EQ(mTable->GetEntry(7).GetUserDataPtr(), &marker);
    EXPECT_STREQ(mTable->GetEntry(7).GetEntryType(true), "KZelPropertyEntry");
    EXPECT_STREQ(mTable->GetEntry(7).GetEntryType(false), "ZelUnknownEntry");

    // Outside the table: a blank entry that writes go nowhere through.
    mTable->GetEntry(40).SetSource("lost");
    EXPECT_STREQ(mTable->GetEntry(40).GetSource(), "");
    const KZelBindingTableBase& readOnly = *mTable;
    EXPECT_STREQ(readOnly.GetEntry(99).GetDestination(), "");
    EXPECT_EQ(mTable->GetEntryCount(), 40u);
}

TEST_F(BindingTableTest, LookupsAnswerTheFirstMatchingSide)
{
    EXPECT_EQ(mTable->GetEntryForSource(""), nullptr);
    Fill(mTable, 3);
    // This fourth entry, index 3, repeats entry 1's destination and leaves its source empty. So
    // "d1" must answer index 1, the earlier one, and an empty source now finds index 3, where the
    // same lookup on the empty table gave null.
    mTable->AddNewEntry().SetDestination("d1");
    EXPECT_EQ(mTable->GetEntryForDestination("d1"), &mTable->GetEntry(1));
    EXPECT_EQ(mTable->GetEntryForSource("s2"), &mTable->GetEntry(2));
    EXPECT_EQ(mTable->GetEntryForSource("d2"), nullptr) << "each side is searched on its own";
    EXPECT_EQ(mTable->GetEntryForSource("S2"), nullptr);
    EXPECT_EQ(mTable->GetEntryForSource(""), &mTable->GetEntry(3));
    EXPECT_EQ(mTable->GetEntryForSource(nullptr), nullptr);
}

TEST_F(BindingTableTest, CopiesReplaceTheEntries)
{
    KZelBindingTable* target = KZelBindingTable::Create(mManager, "target");
    Fill(mTable, 3);
    Fill(target, 5, "old ");
    target->Copy(*mTable);
    ASSERT_EQ(target->GetEntryCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_STREQ(target->GetEntry(i).GetSource(), mTable->GetEntry(i).GetSource());
    target->GetEntry(0).SetSource("changed");
    EXPECT_STREQ(mTable->GetEntry(0).GetSource(), "s0") << "the copy has entries of its own";

    // Out of memory, the entries stay as they were.
    {
        // The block ends the hooks before the checks below, so only the copy and the new entry run
        // without memory.
        zeltest::ScopedAllocationHooks noMemory(0);
        target->Copy(*mTable);
        mTable->AddNewEntry().SetSource("lost");
    }
    EXPECT_STREQ(target->GetEntry(0).GetSource(), "changed");
    EXPECT_EQ(mTable->GetEntryCount(), 3u);
    // Copying a table onto itself must keep its entries; clearing the target before reading the
    // source would leave 0 instead of 3.
    mTable->Copy(*mTable);
    EXPECT_EQ(mTable->GetEntryCount(), 3u);
}
