/*
 * Runs the id-ordered entry table side by side with a std::map and compares the two after each
 * step, so a failure points at the step that caused it. The map keeps the pointer Emplace gave for
 * each id, which also shows whether entries stay at their address while the table grows and
 * shrinks. Further tests cover refused ids, failing allocations and the size of the largest block.
 * The comparison uses ASSERT macros, which leave just the helper, so callers wrap it in
 * ASSERT_NO_FATAL_FAILURE to stop as well.
 */
#include "object/kzelpropertyentrytable.h"

#include "support/largestblock.h"
#include "support/scopedallocationhooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <random>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

typedef KZelPropertyEntryTable Table;
typedef std::map<int, KZelPropertyEntry*> Model;

// Everything the table answers agrees with an ordered map of the same entries.
void ExpectSameAs(const Table& table, const Model& model, int probe)
{
    ASSERT_EQ(table.GetSize(), int(model.size()));
    auto expected = model.begin();
    for (const Table::Record* record = table.Minimum(); record; record = record->Successor(), ++expected) {
        // This check has to come before expected is read, since a walk that is too long would
        // otherwise read past the end of the map.
        ASSERT_NE(expected, model.end()) << "the walk goes past the last id";
        ASSERT_EQ(record->GetKey(), expected->first);
        ASSERT_EQ(record->GetValue(), expected->second) << "entry of id " << expected->first << " moved";
    }
    ASSERT_EQ(expected, model.end()) << "the walk stops early";
    const Table::Record* last = table.Maximum();
    // -1 stands for no record. It cannot be mistaken for an id, because the table refuses negative
    // ones.
    ASSERT_EQ(last ? last->GetKey() : -1, model.empty() ? -1 : model.rbegin()->first);

    const Table::Record* found = table.Find(probe);
    const auto held = model.find(probe);
    ASSERT_EQ(found ? found->GetValue() : nullptr, held == model.end() ? nullptr : held->second) << probe;
    // UpperBound looks for the first id strictly above the probe, whether or not the probe itself
    // is held.
    const Table::Record* above = table.UpperBound(probe);
    const auto next = model.upper_bound(probe);
    ASSERT_EQ(above ? above->GetKey() : -1, next == model.end() ? -1 : next->first) << probe;
}

struct Layout
{
    const char* mName;
    std::function<int(std::mt19937&, int)> mId; // the id of step n
};

TEST(KZelPropertyEntryTable, AgreesWithAnOrderedMapWhateverTheIds)
{
    // All layouts stay within the ids the table takes. Descending runs from 4000 to 1001 over the
    // 3000 steps, and sparse ends at INT_MAX - 2, which leaves room for probing id + 1.
    const Layout layouts[] = {
        {"ascending", [](std::mt19937&, int n) { return n; }},
        {"descending", [](std::mt19937&, int n) { return 4000 - n; }},
        {"dense, any order", [](std::mt19937& random, int) { return int(random() % 300); }},
        {"a dense run far up", [](std::mt19937& random, int) { return 50000000 + int(random() % 200); }},
        {"sparse", [](std::mt19937& random, int) { return int(random() % (INT_MAX - 1)); }},
        {"runs far apart", [](std::mt19937& random, int n) { return (n % 3) * 400000000 + int(random() % 150); }},
        {"dense with rare far ids",
         [](std::mt19937& random, int n) { return n % 50 == 7 ? 1000000 + n : int(random() % 400); }},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.mName);
        // The fixed seed gives the same ids on each run, so a failure can be repeated.
        std::mt19937 random(7);
        Table table;
        Model model;
        for (int n = 0; n < 3000; ++n) {
            const int id = layout.mId(random, n);
            // About seven steps in ten add. An empty model also adds, which keeps the modulo by
            // model.size() below from dividing by zero.
            if (random() % 10 < 7 || model.empty()) {
                KZelPropertyEntry* entry = table.Emplace(id, id / 2, nullptr, nullptr, nullptr);
                if (model.count(id)) {
                    ASSERT_EQ(entry, nullptr) << "id " << id << " made twice";
                } else {
                    ASSERT_NE(entry, nullptr);
                    ASSERT_EQ(entry->GetParentId(), id / 2);
                    model[id] = entry;
                }
            } else {
                auto victim = model.begin();
                std::advance(victim, random() % model.size());
                // The id is read through victim before the next line erases it from the model and
                // invalidates the iterator.
                table.Erase(victim->first);
                model.erase(victim);
                table.Erase(id); // absent or not, the model follows
                model.erase(id);
            }
            ASSERT_NO_FATAL_FAILURE(ExpectSameAs(table, model, int(random() % 2) ? id : id + 1));
        }
        // Emptied, the table takes any layout again.
        while (!model.empty()) {
            table.Erase(model.begin()->first);
            model.erase(model.begin());
        }
        ASSERT_NO_FATAL_FAILURE(ExpectSameAs(table, model, 0));
        KZelPropertyEntry* again = table.Emplace(12, 0, nullptr, nullptr, nullptr);
        model[12] = again;
        ASSERT_NO_FATAL_FAILURE(ExpectSameAs(table, model, 11));
    }
}

TEST(KZelPropertyEntryTable, RefusesIdsItCannotHoldAndLeavesTheItemsUntouched)
{
    KZelPropertyValue* value = KZelPropertyValue::Create(nullptr, eZelTypeDouble);
    ASSERT_NE(value, nullptr);
    // The test keeps one reference of its own, so the value outlives the entry and its count can
    // still be read.
    value->IncRef();
    Table table;
    ASSERT_NE(table.Emplace(5, 0, nullptr, value, nullptr), nullptr);
    EXPECT_EQ(value->GetRef(), 2);
    // These are an id already held, two negative ones and INT_MAX. A refused Emplace must leave
    // the count at 2: one for the test and one for entry 5.
    const int refused[] = {5, -1, INT_MIN, INT_MAX};
    for (int id : refused) {
        EXPECT_EQ(table.Emplace(id, 0, nullptr, value, nullptr), nullptr) << id;
        EXPECT_EQ(value->GetRef(), 2) << id;
    }
    EXPECT_EQ(table.GetSize(), 1);
    table.Erase(5);
    EXPECT_EQ(value->GetRef(), 1) << "the erased entry gave its reference back";
    value->DecRef();
}

TEST(KZelPropertyEntryTable, AFailedAllocationChangesNothing)
{
    KZelPropertyValue* value = KZelPropertyValue::Create(nullptr, eZelTypeDouble);
    ASSERT_NE(value, nullptr);
    value->IncRef();
    // Ids that grow the records, turn them from indexed to packed and back, and need new blocks.
    const int ids[] = {10, 11, 3, 9000000, 12, 13, 14, 15, 2, 1, 0};
    // The budget changes from round to round, so the failure falls on a different step of the same
    // id sequence.
    for (int allowed = 0; allowed < 12; ++allowed) {
        SCOPED_TRACE(allowed);
        Table table;
        Model model;
        {
            const zeltest::ScopedAllocationHooks hooks(allowed);
            for (int id : ids) {
                // An id that failed stays out of the model, and the following ids go on with the
                // same table, which must still be whole.
                if (KZelPropertyEntry* entry = table.Emplace(id, 0, nullptr, value, nullptr))
                    model[id] = entry;
                // One reference for each entry made, plus the one the test holds.
                ASSERT_EQ(value->GetRef(), int(model.size()) + 1);
                ASSERT_NO_FATAL_FAILURE(ExpectSameAs(table, model, id));
            }
        }
        table.Clear();
        EXPECT_EQ(value->GetRef(), 1);
        EXPECT_EQ(table.GetSize(), 0);
        EXPECT_EQ(table.Minimum(), nullptr);
    }
    value->DecRef();
}

TEST(KZelPropertyEntryTable, FarApartIdsNeverMakeALargeBlock)
{
    size_t largest = 0;
    {
        const zeltest::ScopedLargestBlock recording;
        Table table;
        // The highest id here is 39 * 50000000 = 1950000000, still below INT_MAX. Slots indexed by
        // id would need a huge block for these 40 entries.
        for (int i = 0; i < 40; ++i)
            table.Emplace(i * 50000000, 0, nullptr, nullptr, nullptr);
        table.Emplace(INT_MAX - 1, 0, nullptr, nullptr, nullptr);
        EXPECT_EQ(table.GetSize(), 41);
        largest = recording.Largest();
    }
    // 4096 bytes for 41 entries is just under 100 bytes each.
    EXPECT_LT(largest, 4096u) << "41 entries, whatever their ids";
}

} // namespace
