#ifndef ZEL_CACHE_KZELCACHEIMPL_H
#define ZEL_CACHE_KZELCACHEIMPL_H
// Internal: not part of the interface.

#include "cache/kzelcache.h"
#include "core/kerror.h"
#include "core/kstring.h"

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

/// Where a cache's files are: the absolute name, its directory (with a '/' at the end) and the
/// name without directory or extension. '\\' is read as '/'.
struct KZelCacheFileNames
{
    KString mAbsolute;
    KString mDirectory;
    KString mName;
};

/// The names taken from an absolute file name.
KZelCacheFileNames SplitCacheFileName(const KString& absolute);
/// Whether a regular file stands at the path: names from scenes never reach a fifo or device.
bool CacheFileExists(const char* path);

/// The cache's files in the name's directory, or (when the file named there is missing) from
/// the relative name against the current folder. byExtension: the file looked for is the
/// directory + name + extension, otherwise the absolute name itself. False with the text of
/// eCacheFileNotFound when neither exists.
bool ResolveCacheFileNames(const KString& relative, const KString& absolute, const char* extension, bool byExtension,
                           KZelCacheFileNames& names, KString& notFound);

/// The conversions' workers: false on any failure, leaving the old target as it was.
bool ConvertPC2ToQM(const char* pc2Path, const char* directory, const char* name, bool oneFilePerFrame,
                    int timePerFrame);
bool ConvertQMToPC2(const char* pc2Path, const char* directory, const char* name, unsigned channel, int timePerFrame);

} // namespace zelsdk_2012_0

#endif
