#ifndef ZEL_TESTS_SUPPORT_LARGESTBLOCK_H
#define ZEL_TESTS_SUPPORT_LARGESTBLOCK_H

#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <cstdlib>

namespace zeltest {

/// Records the largest block asked of the malloc and realloc hooks while it lives, so a test
/// can show that hostile sizes or ids never make a large allocation.
class ScopedLargestBlock
{
public:
    ScopedLargestBlock()
    {
        sLargest = 0;
        zelsdk_2012_0::SetMallocHandler(&Malloc);
        zelsdk_2012_0::SetReallocHandler(&Realloc);
    }
    ~ScopedLargestBlock()
    {
        const zelsdk_2012_0::KZelDefaultMemoryAllocator defaults;
        zelsdk_2012_0::SetMallocHandler(defaults.mMallocHandler);
        zelsdk_2012_0::SetReallocHandler(defaults.mReallocHandler);
    }
    ScopedLargestBlock(const ScopedLargestBlock&) = delete;
    ScopedLargestBlock& operator=(const ScopedLargestBlock&) = delete;

    static size_t Largest() { return sLargest; }

private:
    static void* Malloc(size_t size)
    {
        sLargest = std::max(sLargest, size);
        return std::malloc(size);
    }
    static void* Realloc(void* block, size_t size)
    {
        sLargest = std::max(sLargest, size);
        return std::realloc(block, size);
    }

    inline static size_t sLargest = 0;
};

} // namespace zeltest

#endif
