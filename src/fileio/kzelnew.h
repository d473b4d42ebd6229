#ifndef ZEL_FILEIO_KZELNEW_H
#define ZEL_FILEIO_KZELNEW_H
// Internal: not part of the interface.

#include "core/kzelmemoryallocator.h"

#include <new>
#include <utility>

namespace zelsdk_2012_0 {

/// An object of the field engine built in a block from the allocation hooks; null when the
/// hooks refuse.
template <class T, class... Args>
T* KZelNew(Args&&... args)
{
    void* block = ZelSdkMalloc(sizeof(T));
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

/// Destroys an object made by KZelNew (through its virtual destructor when it has one).
template <class T>
void KZelDelete(T* object)
{
    if (!object)
        return;
    object->~T();
    ZelSdkFree(object);
}

} // namespace zelsdk_2012_0

#endif
