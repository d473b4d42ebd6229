/*
 * Checks that a four-character tag packs into a 32-bit number with its first character in the top
 * byte, that the predeclared chunk tags spell the expected text, and that the library lock is one
 * mutex which a second thread has to wait for. Text unpacks a tag into characters so that the
 * table test can compare spellings.
 */
#include "components/vqCache/vqcachelibrarylock.h"
#include "components/vqCache/vqifftag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace zelsdk_2012_0;

namespace {

std::string Text(vqIffTag tag)
{
    // Takes the bytes from the top down, so 0x43414348 gives 0x43, 0x41, 0x43, 0x48, which is
    // "CACH".
    uint32_t value = tag.Value();
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

TEST(vqIffTag, FirstCharacterIsTheMostSignificantByte)
{
    EXPECT_EQ(vqIffTag('C', 'A', 'C', 'H').Value(), 0x43414348u);
    EXPECT_EQ(vqIffTag("FOR4").Value(), 0x464F5234u);
    // A char of 0xFF can be negative, so it must not sign-extend into the bytes beside it.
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
    // Entry i here is compared with entry i of texts, so both lists must keep the same order.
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
    vqThread::Mutex& lock = vqCacheLibraryLock();
    EXPECT_EQ(&lock, &vqCacheLibraryLock());
    std::atomic<bool> entered{false};
    std::thread other;
    {
        vqScopedLock held(lock);
        other = std::thread([&] {
            vqScopedLock mine(vqCacheLibraryLock());
            entered = true;
        });
        // If the other thread starts late, entered is still false, so a slow machine cannot fail
        // the next check.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(entered) << "the other thread waits while this one holds the lock";
    }
    // Joined after the inner scope has released the lock; joining inside it would deadlock.
    other.join();
    EXPECT_TRUE(entered);
}

} // namespace
