#ifndef ZEL_CACHE_KZELCACHE_H
#define ZEL_CACHE_KZELCACHE_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// A vertex cache on disk: the point positions of a geometry over time.
class KZelCache : public KZelObjectClass<KZelCache, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelCache, KZelObject>;
    KZelCache(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelCache, KZelObject>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
