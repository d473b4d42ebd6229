/*
 * Routes the allocator interface to the SDK allocation hooks and gives the dynamic arrays one
 * shared allocator object. The array functions go through that object's methods, so array storage
 * ends up at the same hooks as direct calls.
 */
#include "core/kmemoryallocator.h"

#include "core/kzelmemoryallocator.h"

namespace zelsdk_2012_0 {

namespace {
// Constant-initialised: arrays made by other static constructors may already use it.
KMemoryAllocator sArrayAllocator("KBaseArray");
} // namespace

KMemoryAllocator::~KMemoryAllocator() = default;

// The base class holds no blocks back, so it has nothing to release here.
void KMemoryAllocator::Purge() {}
void* KMemoryAllocator::Malloc(size_t size) { return ZelSdkMalloc(size); }
void* KMemoryAllocator::Calloc(size_t count, size_t size) { return ZelSdkCalloc(count, size); }
void* KMemoryAllocator::Realloc(void* block, size_t size) { return ZelSdkRealloc(block, size); }
void KMemoryAllocator::Free(void* block) { ZelSdkFree(block); }

void* KBaseArrayRealloc(void* block, size_t bytes) { return sArrayAllocator.Realloc(block, bytes); }
void KBaseArrayFree(void* block) { sArrayAllocator.Free(block); }
KMemoryAllocator* KBaseArrayGetAlloc() { return &sArrayAllocator; }

} // namespace zelsdk_2012_0
