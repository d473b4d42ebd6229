#ifndef ZEL_FORMATS_MESH_KZELMESHARRAYS_H
#define ZEL_FORMATS_MESH_KZELMESHARRAYS_H
// Internal: not part of the interface.

// Layer element arrays that the mesh readers write whole, once, rather than value by value.

#include "geometry/kzellayerelementarray.h"

#include <algorithm>
#include <vector>

namespace zelsdk_2012_0 {
namespace mesharrays {

/// The array resized to count and locked for writing; null when it cannot be (nothing to
/// release then). The caller releases it.
template <typename T>
T* Sized(KZelLayerElementArrayTemplate<T>& array, int count)
{
    array.Resize(count);
    return count > 0 && array.GetCount() == count ? array.GetLocked(KZelLayerElementArray::eWriteLock) : nullptr;
}

/// The array holding exactly the values.
template <typename T>
void Assign(KZelLayerElementArrayTemplate<T>& array, const std::vector<T>& values)
{
    if (T* block = Sized(array, static_cast<int>(values.size()))) {
        std::copy(values.begin(), values.end(), block);
        array.Release(&block);
    }
}

} // namespace mesharrays
} // namespace zelsdk_2012_0

#endif
