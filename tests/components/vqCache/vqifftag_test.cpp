#include "components/vqCache/vqcachelibrarylock.h"
#include "components/vqCache/vqifftag.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace zelsdk_2012_0;

namespace {

std::string Text(vqIffTag tag)
{
    uint32_t value = tag.Value();
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

TEST(vqIffTag, FirstCharacterIsTheMostSignificantByte)
{
    EXPECT_EQ(vqIffTag('C', 'A', 'C', 'H').Value(), 0x43414348u);
    EXPECT_EQ(vqIffTag("FOR4").Value(), 0x464F5234u);
    EXPECT_EQ(vqIffTag('\xFF', 0, 0, 1).Value(), 0xFF000001u);
    EXPECT_EQ(vqIffTag("CACH"), vqIffTag(0x43414348u));
    EXPECT_NE(vqIffTag("CACH"), vqIffTag("HCAC"));

    uint32_t swapped = vqIffTag("CACH").Value();
    vqIffTag::SwapBytes(swapped);
    EXPECT_EQ(swapped, 0x48434143u);
    vqIffTag assigned;
    assigned = 0x54494D45u;
    EXPECT_EQ(assigned, vqCacheChunkTags::kTime);
}

TEST(vqIffTag, CacheChunkTags)
{
    namespace t = vqCacheChunkTags;
    const vqIffTag tags[] = {t::kCache,     t::kVersion,           t::kStartTime,  t::kEndTime,
                             t::kChannelGroup, t::kChannelName,    t::kTime,       t::kSize,
                             t::kDoubleArray,  t::kDoubleVectorArray, t::kFloatArray, t::kFloatVectorArray,
                             t::kIntArray,  t::kInt,               t::kBool};
    const char* const texts[] = {"CACH", "VRSN", "STIM", "ETIM", "MYCH", "CHNM", "TIME", "SIZE",
                                 "DBLA", "DVCA", "FBCA", "FVCA", "INTA", "INT3", "BOOL"};
    static_assert(sizeof(tags) / sizeof(tags[0]) == sizeof(texts) / sizeof(texts[0]), "one text per tag");
    for (size_t i = 0; i < sizeof(texts) / sizeof(texts[0]); ++i)
        EXPECT_EQ(Text(tags[i]), texts[i]);
}

TEST(vqCacheLibraryLockConcurrency, OneHolderAtATime)
{
    std::mutex& lock = vqCacheLibraryLock();
    EXPECT_EQ(&lock, &vqCacheLibraryLock());
    ASSERT_TRUE(lock.try_lock());
    bool taken = true;
    std::thread other([&] { taken = vqCacheLibraryLock().try_lock(); });
    other.join();
    EXPECT_FALSE(taken);
    lock.unlock();
    std::thread again([&] {
        taken = vqCacheLibraryLock().try_lock();
        if (taken)
            vqCacheLibraryLock().unlock();
    });
    again.join();
    EXPECT_TRUE(taken);
}

} // namespace
