// Every container of the core takes its memory through the allocation hooks: a counting
// allocator installed through the manager sees each block come and go.

#include "zelsdk.h"

#include <gtest/gtest.h>

#include "support/countingallocator.h"

#include <memory>
#include <set>

using namespace zelsdk_2012_0;

namespace {

class CountingAllocator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Done before the counting allocator goes in, so that a map made under the earlier hooks
        // is not released through the counting ones.
        KZelStringSymbol::FreeGlobalStringSymbolMap();
        mCounting = std::make_unique<zeltest::CountingAllocator>();
        ASSERT_TRUE(mCounting->Installed());
    }
    void TearDown() override { mCounting.reset(); }

    std::unique_ptr<zeltest::CountingAllocator> mCounting;
};

// A reference and not a copy, so each size() reads the set as it stands at that moment.
std::set<void*>& sLive = zeltest::CountingAllocator::Live();

} // namespace

TEST_F(CountingAllocator, SeesEveryContainerBlock)
{
    {
        // The containers live in an inner block so that their destructors have run before the
        // final check for live blocks.
        KArrayTemplate<int> array;
        for (int i = 0; i < 100; ++i)
            array.Add(i);
        EXPECT_GE(zeltest::CountingAllocator::Allocations(), 1);
        const int before = zeltest::CountingAllocator::Allocations();

        KSet2<int> set;
        KMap<KString, int> map;
        for (int i = 0; i < 50; ++i) {
            set.Insert(i);
            map.Insert(KString(i), i);
        }
        // Fifty inserts into each of two containers, with at least one block per insert, make 100.
        EXPECT_GE(zeltest::CountingAllocator::Allocations() - before, 100);

        size_t live = sLive.size();
        KCharPtrSet names;
        names.Add("Node", 1);
        names.Add("Mesh", 2);
        EXPECT_GE(sLive.size(), live + 3) << "the entry array and both key copies";
        // Sampled again so that the list's blocks are measured apart from those of the name set.
        live = sLive.size();

        KStringList list;
        list.Add("a");
        list.Add("b", 7);
        EXPECT_GE(sLive.size(), live + 3) << "the pointer array and both items";
        live = sLive.size();

        KZelStringSymbol::AllocateGlobalStringSymbolMap();
        const KZelStringSymbol symbol("Lcl Translation");
        EXPECT_FALSE(symbol.IsEmpty());
        EXPECT_GE(sLive.size(), live + 2) << "the map and its record";
        // The map is global and does not go with the scope; left alone, its blocks would fail the
        // last check.
        KZelStringSymbol::FreeGlobalStringSymbolMap();
    }
    EXPECT_TRUE(sLive.empty()) << sLive.size() << " blocks outstanding";
}
