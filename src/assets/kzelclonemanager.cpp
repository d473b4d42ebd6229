#include "assets/kzelclonemanager.h"

#include <cstdint>

namespace zelsdk_2012_0 {

int KZelCloneManager::KZelObjectCompare::operator()(KZelObject* const& a, KZelObject* const& b) const
{
    const uintptr_t left = reinterpret_cast<uintptr_t>(a);
    const uintptr_t right = reinterpret_cast<uintptr_t>(b);
    return left < right ? -1 : (left > right ? 1 : 0);
}

} // namespace zelsdk_2012_0
