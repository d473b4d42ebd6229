#include "cache/kzelcache.h"

#include "cache/kzelcacheimpl.h"
#include "cache/vqpointcache2io.h"
#include "components/vqCache/vqcachefileinterface.h"
#include "core/kzelmemoryallocator.h"

namespace zelsdk_2012_0 {

namespace {

const char* kErrorTexts[KZelCache::eErrorCount] = {
    "Point cache data is not supported on this architecture",
    "Invalid absolute path",
    "Invalid sampling rate",
    "Invalid/unspecified cache format",
    "Unsupported file version",
    "Conversion from PC2 to QM failed",
    "Conversion from QM to PC2 failed",
    "Cache file not found",
    "Cache file not opened",
    "Cache file could not be created",
    "Invalid open flag",
    "Error writing sample data",
    "Error reading sample data",
    "Error cache datatype not supported",
    "Invalid channel index",
    "Sampling type for this channel is irregular",
    "Error retrieving channel interpretation data",
    "Error retrieving channel sampling rate",
    "Invalid file index",
    "Error retrieving data file name",
    "Error retrieving channel start time",
    "Error retrieving channel point count",
    "Specified time is out of range",
    "BeginWriteAt not called",
};

// Answers for a cache whose record could not be allocated.
KError& NoRecordError()
{
    static thread_local KError error(nullptr, 0);
    error.ClearLastError();
    return error;
}

} // namespace

KZelCacheImpl::KZelCacheImpl(const char** table, int count)
    : mOpenFlag(KZelCache::eReadOnly), mSampleBuffer(nullptr), mSampleBufferSize(0), mWriteBegun(false),
      mError(table, count), mCacheFile(nullptr), mPC2File(nullptr)
{
}

KZelCacheImpl::~KZelCacheImpl()
{
    ZelSdkFreeObject(mCacheFile);
    ZelSdkFreeObject(mPC2File);
    ZelSdkFree(mSampleBuffer);
}

const char** KZelCache::GetErrorTable() { return kErrorTexts; }

KZelCache::KZelCache(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelCache, KZelObject>(manager, name),
      mImpl(ZelSdkAllocObject<KZelCacheImpl>(kErrorTexts, static_cast<int>(eErrorCount)))
{
}

KZelCache::~KZelCache() { ReleaseImpl(); }

void KZelCache::Destruct(bool recursive, bool dependents)
{
    ReleaseImpl();
    KZelObjectClass<KZelCache, KZelObject>::Destruct(recursive, dependents);
}

void KZelCache::ReleaseImpl()
{
    ZelSdkFreeObject(mImpl);
    mImpl = nullptr;
}

KError& KZelCache::GetError() { return mImpl ? mImpl->mError : NoRecordError(); }

KZelCache::EError KZelCache::GetLastErrorID() const
{
    return static_cast<EError>(mImpl ? mImpl->mError.GetLastErrorID() : -1);
}

const char* KZelCache::GetLastErrorString() const { return mImpl ? mImpl->mError.GetLastErrorString() : ""; }

} // namespace zelsdk_2012_0
