// Every container of the core takes its memory through the allocation hooks: a counting
// allocator installed through the manager sees each block come and go.

#include "zelsdk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace zelsdk_2012_0;

namespace {

std::set<void*> sLive;
int sAllocations = 0;

void* Track(void* block)
{
    if (block) {
        sLive.insert(block);
        ++sAllocations;
    }
    return block;
}
void* CountingMalloc(size_t size) { return Track(std::malloc(size)); }
void* CountingCalloc(size_t count, size_t size) { return Track(std::calloc(count, size)); }
void* CountingRealloc(void* block, size_t size)
{
    void* moved = std::realloc(block, size);
    if (moved && block)
        sLive.erase(block);
    return Track(moved);
}
void CountingFree(void* block)
{
    EXPECT_EQ(sLive.erase(block), 1u) << "freed a block the hooks never gave out";
    std::free(block);
}
size_t CountingMsize(void*) { return 0; }

class CountingAllocator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KZelStringSymbol::FreeGlobalStringSymbolMap();
        sLive.clear();
        sAllocations = 0;
        KZelMemoryAllocator counting(&CountingMalloc, &CountingCalloc, &CountingRealloc, &CountingFree,
                                     &CountingMsize);
        ASSERT_TRUE(KZelSdkManager::SetMemoryAllocator(&counting));
    }
    void TearDown() override
    {
        KZelDefaultMemoryAllocator defaults;
        KZelSdkManager::SetMemoryAllocator(&defaults);
    }
};

} // namespace

TEST_F(CountingAllocator, SeesEveryContainerBlock)
{
    {
        KArrayTemplate<int> array;
        for (int i = 0; i < 100; ++i)
            array.Add(i);
        EXPECT_GE(sAllocations, 1);
        const int before = sAllocations;

        KSet2<int> set;
        KMap<KString, int> map;
        for (int i = 0; i < 50; ++i) {
            set.Insert(i);
            map.Insert(KString(i), i);
        }
        EXPECT_GE(sAllocations - before, 100);

        size_t live = sLive.size();
        KCharPtrSet names;
        names.Add("Node", 1);
        names.Add("Mesh", 2);
        EXPECT_GE(sLive.size(), live + 3) << "the entry array and both key copies";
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
        KZelStringSymbol::FreeGlobalStringSymbolMap();
    }
    EXPECT_TRUE(sLive.empty()) << sLive.size() << " blocks outstanding";
}
