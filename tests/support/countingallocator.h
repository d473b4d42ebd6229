#ifndef ZEL_TESTS_SUPPORT_COUNTINGALLOCATOR_H
#define ZEL_TESTS_SUPPORT_COUNTINGALLOCATOR_H

// Installs, through the manager, an allocator that records every live block, and restores the
// C heap when it goes away. Lets a test show that everything allocated is given back.

#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace zeltest {

class CountingAllocator
{
public:
    CountingAllocator()
    {
        Live().clear();
        Allocations() = 0;
        zelsdk_2012_0::KZelMemoryAllocator counting(&Malloc, &Calloc, &Realloc, &Free, &Msize);
        mInstalled = zelsdk_2012_0::KZelSdkManager::SetMemoryAllocator(&counting);
    }
    ~CountingAllocator()
    {
        zelsdk_2012_0::KZelDefaultMemoryAllocator defaults;
        zelsdk_2012_0::KZelSdkManager::SetMemoryAllocator(&defaults);
    }
    CountingAllocator(const CountingAllocator&) = delete;
    CountingAllocator& operator=(const CountingAllocator&) = delete;

    bool Installed() const { return mInstalled; }
    /// The blocks handed out and not yet freed.
    static std::set<void*>& Live()
    {
        static std::set<void*> live;
        return live;
    }
    /// Every block handed out since installation (a moved realloc counts again).
    static int& Allocations()
    {
        static int count = 0;
        return count;
    }

private:
    static void* Track(void* block)
    {
        if (block) {
            Live().insert(block);
            ++Allocations();
        }
        return block;
    }
    static void* Malloc(size_t size) { return Track(std::malloc(size)); }
    static void* Calloc(size_t count, size_t size) { return Track(std::calloc(count, size)); }
    static void* Realloc(void* block, size_t size)
    {
        void* moved = std::realloc(block, size);
        if (moved && block)
            Live().erase(block);
        return Track(moved);
    }
    static void Free(void* block)
    {
        if (block) {
            EXPECT_EQ(Live().erase(block), 1u) << "freed a block the hooks never gave out";
        }
        std::free(block);
    }
    static size_t Msize(void*) { return 0; }

    bool mInstalled = false;
};

} // namespace zeltest

#endif
