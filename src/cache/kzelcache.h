#ifndef ZEL_CACHE_KZELCACHE_H
#define ZEL_CACHE_KZELCACHE_H

#include "core/kerror.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

struct KZelCacheImpl;

/// A vertex cache on disk: the point positions of a geometry over time.
class KZelCache : public KZelObjectClass<KZelCache, KZelObject>
{
public:
    enum EError : int
    {
        eUnsupportedArchitecture = 0,
        eInvalidAbsolutePath = 1,
        eInvalidSamplingRate = 2,
        eInvalidCacheFormat = 3,
        eUnsupportedFileVersion = 4,
        eConversionFromPC2Failed = 5,
        eConversionFromQMFailed = 6,
        eCacheFileNotFound = 7,
        eCacheFileNotOpened = 8,
        eCacheFileNotCreated = 9,
        eInvalidOpenFlag = 10,
        eErrorWritingSamples = 11,
        eErrorReadingSamples = 12,
        eErrorDataTypeNotSupported = 13,
        eInvalidChannelIndex = 14,
        eChannelSamplingIrregular = 15,
        eErrorRetrievingInterpretation = 16,
        eErrorRetrievingSamplingRate = 17,
        eInvalidFileIndex = 18,
        eErrorRetrievingDataFileName = 19,
        eErrorRetrievingStartTime = 20,
        eErrorRetrievingPointCount = 21,
        eTimeOutOfRange = 22,
        eBeginWriteAtNotCalled = 23,
        eErrorCount = 24
    };

    enum EOpenFlag : int32_t
    {
        eReadOnly = 0,
        eWriteOnly = 1
    };

    /// The cache's texts for its error numbers, eErrorCount of them.
    static const char** GetErrorTable();

    /// A holder without a table when the cache has no private record.
    KError& GetError();
    /// -1 while no error was recorded.
    EError GetLastErrorID() const;
    const char* GetLastErrorString() const;

protected:
    friend class KZelObjectClass<KZelCache, KZelObject>;
    /// Null record when it cannot be allocated.
    KZelCache(KZelSdkManager& manager, const char* name);
    ~KZelCache() override;
    /// Destroys the private record with the files it holds.
    void Destruct(bool recursive, bool dependents) override;

private:
    void ReleaseImpl();

    KZelCacheImpl* mImpl;
};

} // namespace zelsdk_2012_0

#endif
