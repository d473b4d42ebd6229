#ifndef ZEL_CACHE_KZELCACHEIMPL_H
#define ZEL_CACHE_KZELCACHEIMPL_H
// Internal: not part of the interface.

#include "cache/kzelcache.h"
#include "core/kerror.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class vqCacheFileInterface;
class vqPointCache2IO;

/// The private record of a cache: the open file of either format and the last error.
struct KZelCacheImpl
{
    /// The error holder over the table; no file, no buffer, read mode.
    KZelCacheImpl(const char** table, int count);
    /// Destroys the files it holds and frees the frame buffer.
    ~KZelCacheImpl();
    KZelCacheImpl(const KZelCacheImpl&) = delete;
    KZelCacheImpl& operator=(const KZelCacheImpl&) = delete;

    /// The mode of the file opened last; PC2 reads and queries want read, writes want write.
    KZelCache::EOpenFlag mOpenFlag;
    /// One PC2 frame, three floats a point; owned, allocated through the allocation hooks.
    float* mSampleBuffer;
    /// Floats in mSampleBuffer.
    uint32_t mSampleBufferSize;
    /// From BeginWriteAt to EndWriteAt or CloseFile.
    bool mWriteBegun;
    KError mError;
    /// The multi-file cache while one is open; owned.
    vqCacheFileInterface* mCacheFile;
    /// The PC2 file while one is open; owned.
    vqPointCache2IO* mPC2File;
};

} // namespace zelsdk_2012_0

#endif
