/*
 * Routes the host's heap calls to the C runtime's allocator.
 */
#include "plugin/host/karraytemplate.h"

#include <cstdlib>

void* KRealloc(void* block, size_t size) { return std::realloc(block, size); }

void KFree(void* block) { std::free(block); }
