#ifndef ZEL_COMPONENTS_VQCACHE_VQCACHEFILEINTERFACE_H
#define ZEL_COMPONENTS_VQCACHE_VQCACHEFILEINTERFACE_H

namespace zelsdk_2012_0 {

/// The front end of a multi-file cache: its description document and data files. A cache
/// object owns one while such a cache is open, and destroys it through this base.
class vqCacheFileInterface
{
public:
    vqCacheFileInterface() = default;
    virtual ~vqCacheFileInterface();
    vqCacheFileInterface(const vqCacheFileInterface&) = delete;
    vqCacheFileInterface& operator=(const vqCacheFileInterface&) = delete;
};

} // namespace zelsdk_2012_0

#endif
