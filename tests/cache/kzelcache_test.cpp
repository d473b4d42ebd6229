/*
 * Checks the starting state of the cache's internal record and of the PC2 header, what the record
 * owns, and how error ids become texts. No cache file is opened here: state is read from fields
 * and getters, and errors are set by hand through GetError. The record and the cache object both
 * start at error id -1 with an empty text, and the texts come from KZelCache's error table.
 */
#include "../support/managerfixture.h"

#include "cache/kzelcache.h"
#include "cache/kzelcacheimpl.h"
#include "cache/vqpointcache2io.h"
#include "components/vqCache/vqcachefileinterface.h"
#include "core/kzelmemoryallocator.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0;
using zeltest::ManagerTest;

namespace {

TEST(KZelCacheImpl, StartsWithoutFilesOrError)
{
    KZelCacheImpl impl(KZelCache::GetErrorTable(), KZelCache::eErrorCount);
    EXPECT_EQ(impl.mOpenFlag, KZelCache::eReadOnly);
    EXPECT_EQ(impl.mSampleBuffer, nullptr);
    EXPECT_EQ(impl.mSampleBufferSize, 0u);
    EXPECT_FALSE(impl.mWriteBegun);
    EXPECT_EQ(impl.mCacheFile, nullptr);
    EXPECT_EQ(impl.mPC2File, nullptr);
    EXPECT_EQ(impl.mError.GetLastErrorID(), -1);
    EXPECT_STREQ(impl.mError.GetLastErrorString(), "");
    // Pins the table size, since the next test passes 24 as a plain number; a new error id means
    // changing both.
    EXPECT_EQ(impl.mError.GetErrorCount(), 24);
}

TEST(KZelCacheImpl, ReleasesTheFilesItHolds)
{
    // Under the leak checker: both files and the buffer go with the record.
    KZelCacheImpl* impl = ZelSdkAllocObject<KZelCacheImpl>(KZelCache::GetErrorTable(), 24);
    ASSERT_NE(impl, nullptr);
    // Ownership of both objects and the buffer passes to impl here, so the test frees impl alone.
    // They are made with the library's own allocation functions, not with new or malloc.
    impl->mPC2File = ZelSdkAllocObject<vqPointCache2IO>();
    impl->mCacheFile = ZelSdkAllocObject<vqCacheFileInterface>();
    impl->mSampleBuffer = static_cast<float*>(ZelSdkMalloc(12 * sizeof(float)));
    impl->mSampleBufferSize = 12;
    ZelSdkFreeObject(impl);
}

TEST(vqPointCache2IO, HeaderStartsAtZero)
{
    const vqPointCache2IO file;
    EXPECT_EQ(file.GetFileVersion(), 0);
    EXPECT_EQ(file.GetPointCount(), 0);
    EXPECT_EQ(file.GetStartFrame(), 0.0f);
    EXPECT_EQ(file.GetSampleRate(), 0.0f);
    EXPECT_EQ(file.GetSampleCount(), 0);
}

TEST_F(ManagerTest, CacheReportsItsErrorsFromItsTable)
{
    KZelCache* cache = KZelCache::Create(mManager, "cache");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetLastErrorID(), -1);
    EXPECT_STREQ(cache->GetLastErrorString(), "");

    const struct
    {
        KZelCache::EError mId;
        const char* mText;
    } cases[] = {
        {KZelCache::eUnsupportedArchitecture, "Point cache data is not supported on this architecture"},
        {KZelCache::eInvalidCacheFormat, "Invalid/unspecified cache format"},
        {KZelCache::eInvalidOpenFlag, "Invalid open flag"},
        {KZelCache::eBeginWriteAtNotCalled, "BeginWriteAt not called"},
    };
    for (const auto& c : cases) {
        // Setting the id is enough to change the text, which is looked up by id.
        cache->GetError().SetLastErrorID(c.mId);
        EXPECT_EQ(cache->GetLastErrorID(), c.mId);
        EXPECT_STREQ(cache->GetLastErrorString(), c.mText);
    }
    cache->Destroy();
}

} // namespace
