#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

using namespace zelsdk_2012_0;

namespace {

// A null free raises two counters: freeNull is a subset of free, and freeDebugNull a subset of
// freeDebug.
struct Calls
{
    int malloc = 0, calloc = 0, realloc = 0, free = 0, msize = 0, freeNull = 0;
    int mallocDebug = 0, freeDebug = 0, freeDebugNull = 0;
    int lastLine = 0;
} sCalls;

// The counting and debug hooks all forward to the C heap, so a block handed out by one group may
// be released through the other.
void* CountMalloc(size_t n) { ++sCalls.malloc; return std::malloc(n); }
void* CountCalloc(size_t c, size_t n) { ++sCalls.calloc; return std::calloc(c, n); }
void* CountRealloc(void* p, size_t n) { ++sCalls.realloc; return std::realloc(p, n); }
void CountFree(void* p) { ++sCalls.free; sCalls.freeNull += p == nullptr; std::free(p); }
size_t CountMsize(void*) { ++sCalls.msize; return 0; }

void* DebugMalloc(size_t n, int, const char*, int line) { ++sCalls.mallocDebug; sCalls.lastLine = line; return std::malloc(n); }
void* DebugCalloc(size_t c, size_t n, int, const char*, int) { return std::calloc(c, n); }
void* DebugRealloc(void* p, size_t n, int, const char*, int) { return std::realloc(p, n); }
void DebugFree(void* p, int) { ++sCalls.freeDebug; sCalls.freeDebugNull += p == nullptr; std::free(p); }
size_t DebugMsize(void*, int) { return 0; }

// Each test starts and ends with the load-time configuration.
class AllocationHooks : public ::testing::Test
{
protected:
    void SetUp() override { sCalls = Calls(); }
    void TearDown() override
    {
        // Installing the default allocator resets the plain hooks but leaves debug hooks as they
        // were, because it carries no debug handlers. The five debug hooks are therefore cleared
        // one by one.
        KZelDefaultMemoryAllocator defaults;
        KZelSdkManager::SetMemoryAllocator(&defaults);
        SetMallocHandler_Debug(nullptr);
        SetCallocHandler_Debug(nullptr);
        SetReallocHandler_Debug(nullptr);
        SetFreeHandler_Debug(nullptr);
        SetMsizeHandler_Debug(nullptr);
    }
};

} // namespace

TEST_F(AllocationHooks, FreeOfNull)
{
    KZelMemoryAllocator counting(&CountMalloc, &CountCalloc, &CountRealloc, &CountFree, &CountMsize);
    ASSERT_TRUE(KZelSdkManager::SetMemoryAllocator(&counting));
    // The plain form drops null before it reaches the hook, so the count stays 0.
    ZelSdkFree(nullptr);
    EXPECT_EQ(sCalls.free, 0);
    // With no debug free hook set, the debug form falls back to the plain hook and does pass the
    // null on: free and freeNull both become 1.
    ZelSdkFree_Debug(nullptr, 1);
    EXPECT_EQ(sCalls.freeNull, 1);

    SetFreeHandler_Debug(&DebugFree);
    ZelSdkFree_Debug(nullptr, 1);
    EXPECT_EQ(sCalls.freeDebugNull, 1);
    { KZelPointerFreeGuard guard; }
    // Still the 1 from the fallback call above: neither the call that went to DebugFree nor the
    // guard destroyed without a pointer reached the plain hook.
    EXPECT_EQ(sCalls.free, 1);
}

TEST_F(AllocationHooks, DebugFormsFallBackPerHook)
{
    KZelMemoryAllocator counting(&CountMalloc, &CountCalloc, &CountRealloc, &CountFree, &CountMsize);
    ASSERT_TRUE(KZelSdkManager::SetMemoryAllocator(&counting));
    void* p = ZelSdkMalloc_Debug(8, 1, "f.cpp", 10);
    EXPECT_EQ(sCalls.malloc, 1);
    SetMallocHandler_Debug(&DebugMalloc); // only one debug hook: the others stay plain
    void* q = ZelSdkMalloc_Debug(8, 1, "f.cpp", 11);
    EXPECT_EQ(sCalls.mallocDebug, 1);
    EXPECT_EQ(sCalls.lastLine, 11);
    // No debug free hook is set, so both blocks leave through CountFree, including q, which
    // DebugMalloc took from std::malloc.
    ZelSdkFree_Debug(p, 1);
    ZelSdkFree_Debug(q, 1);
    EXPECT_EQ(sCalls.free, 2);
    p = ZelSdkRealloc_Debug(nullptr, 4, 1, "f.cpp", 12);
    EXPECT_EQ(sCalls.realloc, 1);
    ZelSdkFree(p);
}

TEST_F(AllocationHooks, IncompleteGroupsAreRefused)
{
    // The plain group lacks its free handler while the debug group is whole. The groups are judged
    // separately: the call answers false, yet the debug group takes effect.
    KZelMemoryAllocator partial(&CountMalloc, &CountCalloc, &CountRealloc, nullptr, &CountMsize,
                                &DebugMalloc, &DebugCalloc, &DebugRealloc, &DebugFree, &DebugMsize);
    EXPECT_FALSE(KZelSdkManager::SetMemoryAllocator(&partial));
    void* p = ZelSdkMalloc(4); // plain hooks unchanged
    EXPECT_EQ(sCalls.malloc, 0);
    ZelSdkFree(p);
    ZelSdkFree_Debug(ZelSdkMalloc_Debug(4, 0, "", 0), 0); // the complete debug group was installed
    EXPECT_EQ(sCalls.mallocDebug, 1);
    EXPECT_EQ(sCalls.freeDebug, 1);

    EXPECT_FALSE(KZelSdkManager::SetMemoryAllocator(nullptr));

    KZelDefaultMemoryAllocator defaults;
    EXPECT_TRUE(KZelSdkManager::SetMemoryAllocator(&defaults));
    ZelSdkFree_Debug(ZelSdkMalloc_Debug(4, 0, "", 0), 0); // debug hooks stay as they were
    EXPECT_EQ(sCalls.mallocDebug, 2);
}

TEST_F(AllocationHooks, DefaultAllocatorDescribesTheCHeap)
{
    KZelDefaultMemoryAllocator defaults;
    EXPECT_EQ(defaults.mMallocHandler, &std::malloc);
    EXPECT_EQ(defaults.mFreeHandler, &std::free);
    EXPECT_NE(defaults.mMSizeHandler, nullptr);
    EXPECT_EQ(defaults.mMallocHandler_debug, nullptr);
    EXPECT_EQ(defaults.mMSizeHandler_debug, nullptr);
    void* p = ZelSdkMalloc(100);
    // At least 100, not exactly: a heap may round a request up.
    EXPECT_GE(ZelSdkMsize(p), 100u);
    ZelSdkFree(p);
}

TEST_F(AllocationHooks, StringDuplicates)
{
    EXPECT_EQ(ZelStrDup(nullptr), nullptr);
    EXPECT_EQ(ZelStrDupWC(nullptr), nullptr);

    KZelMemoryAllocator counting(&CountMalloc, &CountCalloc, &CountRealloc, &CountFree, &CountMsize);
    ASSERT_TRUE(KZelSdkManager::SetMemoryAllocator(&counting));
    char* empty = ZelStrDup("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], '\0');
    char* copy = ZelStrDup("abc");
    EXPECT_STREQ(copy, "abc");
    wchar_t* wide = ZelStrDupWC(L"\u00e9t\u00e9");
    EXPECT_EQ(std::wcscmp(wide, L"\u00e9t\u00e9"), 0);
    // Three copies, three allocations: the empty string also gets a block, for its terminator. The
    // two null calls ran before the counting hooks were installed.
    EXPECT_EQ(sCalls.malloc, 3);
    ZelSdkFree(empty);
    ZelSdkFree(copy);
    ZelSdkFree(wide);

    // Only the debug malloc hook is replaced, to show that the caller's line number, 33, travels
    // through the duplicate to the allocation.
    SetMallocHandler_Debug(&DebugMalloc);
    char* dbg = ZelStrDup_Debug("xy", 2, "f.cpp", 33);
    EXPECT_STREQ(dbg, "xy");
    EXPECT_EQ(sCalls.mallocDebug, 1);
    EXPECT_EQ(sCalls.lastLine, 33);
    ZelSdkFree(dbg);
}
