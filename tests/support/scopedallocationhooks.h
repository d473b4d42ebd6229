/*
 * Makes allocations through the SDK's handlers fail on demand and counts the attempts. The
 * constructor sets the budget and zeroes the counts before it installs two static functions; the
 * destructor installs the handlers of a default-constructed allocator, not those found at the
 * start. Budget and counts are static, shared by all instances, so lifetimes must not overlap.
 */
#ifndef ZEL_TESTS_SUPPORT_SCOPEDALLOCATIONHOOKS_H
#define ZEL_TESTS_SUPPORT_SCOPEDALLOCATIONHOOKS_H

#include "core/kzelmemoryallocator.h"

#include <climits>
#include <cstdlib>

namespace zeltest {

/// Replaces the malloc and realloc hooks for its lifetime: the first `allowed` calls
/// (both hooks together) reach the C heap, later ones fail. Calls are counted.
class ScopedAllocationHooks
{
public:
    explicit ScopedAllocationHooks(int allowed = INT_MAX)
    {
        sAllowed = allowed;
        sMallocCalls = 0;
        sReallocCalls = 0;
        zelsdk_2012_0::SetMallocHandler(&Malloc);
        zelsdk_2012_0::SetReallocHandler(&Realloc);
    }
    ~ScopedAllocationHooks()
    {
        const zelsdk_2012_0::KZelDefaultMemoryAllocator defaults;
        zelsdk_2012_0::SetMallocHandler(defaults.mMallocHandler);
        zelsdk_2012_0::SetReallocHandler(defaults.mReallocHandler);
    }
    ScopedAllocationHooks(const ScopedAllocationHooks&) = delete;
    ScopedAllocationHooks& operator=(const ScopedAllocationHooks&) = delete;

    static int MallocCalls() { return sMallocCalls; }
    static int ReallocCalls() { return sReallocCalls; }

private:
    // With 2 allowed, calls one and two bring the budget to 0; the third fails and leaves it at 0.
    static bool Allow() { return sAllowed > 0 ? (--sAllowed, true) : false; }
    static void* Malloc(size_t size)
    {
        ++sMallocCalls;
        return Allow() ? std::malloc(size) : nullptr;
    }
    static void* Realloc(void* block, size_t size)
    {
        // Refused calls count too, and then the old block stays valid and the caller's.
        ++sReallocCalls;
        return Allow() ? std::realloc(block, size) : nullptr;
    }

    inline static int sAllowed = 0;
    inline static int sMallocCalls = 0;
    inline static int sReallocCalls = 0;
};

} // namespace zeltest

#endif
