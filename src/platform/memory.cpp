/*
 * Asks the C library for a block's usable size, which can exceed the size requested.
 */
#include "platform/memory.h"

#include <malloc.h>

namespace zelsdk_2012_0 {
namespace platform {

size_t HeapBlockSize(void* block)
{
    return block ? malloc_usable_size(block) : 0;
}

} // namespace platform
} // namespace zelsdk_2012_0
