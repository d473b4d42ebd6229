#ifndef ZEL_CORE_KMEMORYALLOCATOR_H
#define ZEL_CORE_KMEMORYALLOCATOR_H

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

/// Usage counter of an allocator. Counting is not kept: every figure is 0.
class KMemoryUsageCounter
{
public:
    int64_t GetMemoryUsage() const { return 0; }
    int64_t GetMallocCount() const { return 0; }
    int64_t GetReallocCount() const { return 0; }
    int64_t GetFreeCount() const { return 0; }
    int64_t GetMallocMemoryUsage() const { return 0; }
    int64_t GetReallocMemoryUsage() const { return 0; }
    int64_t GetFreeMemoryUsage() const { return 0; }
    void CounterMalloc(size_t) {}
    void CounterRealloc(void*, size_t) {}
    void CounterFree(void*) {}
    KMemoryUsageCounter operator+(const KMemoryUsageCounter&) const { return KMemoryUsageCounter(); }
    KMemoryUsageCounter operator-(const KMemoryUsageCounter&) const { return KMemoryUsageCounter(); }
};

/// Allocator interface; the base forwards to the SDK allocation hooks.
class KMemoryAllocator
{
public:
    /// The name is informative only and is not kept.
    constexpr explicit KMemoryAllocator(const char* name) : mCounter() {}
    virtual ~KMemoryAllocator();

    virtual void Purge();
    virtual void* Malloc(size_t size);
    virtual void* Calloc(size_t count, size_t size);
    virtual void* Realloc(void* block, size_t size);
    virtual void Free(void* block);

    const KMemoryUsageCounter& GetCounter() const { return mCounter; }

private:
    KMemoryUsageCounter mCounter;
};

// Storage of the dynamic arrays, through the global array allocator.
void* KBaseArrayRealloc(void* block, size_t bytes);
void KBaseArrayFree(void* block);
KMemoryAllocator* KBaseArrayGetAlloc();

} // namespace zelsdk_2012_0

#endif
