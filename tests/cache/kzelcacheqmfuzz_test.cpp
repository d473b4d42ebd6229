// Multi-file caches from outside read through the SDK cache: the qmcache fuzz target's seeds
// and every input that once broke one of its promises keep them.

#include "../support/managerfixture.h"
#include "../support/qmcachechecks.h"
#include "../support/regressions.h"
#include "../support/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ManagerTest;
using zeltest::ScratchFolder;

namespace {

TEST_F(ManagerTest, QMCacheInputsKeepEveryPromise)
{
    ScratchFolder folder;
    std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("cache", "qmcache");
    zeltest::AddSeedInputs(inputs, "qmcache");
    EXPECT_GE(inputs.size(), 6u);
    for (const auto& input : inputs)
        EXPECT_EQ(zeltest::QMCachePromiseBroken(*mManager, input.mBytes, folder.Path()), "") << input.mName;
}

// The seeds must reach what the target is for: every value type read, in both cache kinds, and
// a conversion to PC2.
TEST_F(ManagerTest, QMCacheSeedsReachEveryValueTypeAndConvert)
{
    ScratchFolder folder;
    for (const char* seed : {"qmcache-onefile-0", "qmcache-frames-1"}) {
        SCOPED_TRACE(seed);
        const std::string input =
            zeltest::ReadBytes(std::string(ZEL_SOURCE_DIR) + "/../fuzz/corpus/qmcache/" + seed);
        zeltest::WriteQMCacheInput(input, folder.Path());
        KZelCache* cache = KZelCache::Create(mManager, "input");
        const std::string description = folder / "input.xml";
        cache->SetCacheFileName("input.xml", description.c_str());
        cache->SetCacheFileFormat(KZelCache::eQM);
        ASSERT_TRUE(cache->OpenFileForRead());
        ASSERT_EQ(cache->GetChannelCount(), 5);
        for (int channel = 0; channel < 5; ++channel) {
            KZelCache::EQMDataType type = KZelCache::eUnknownData;
            unsigned points = 0;
            ASSERT_TRUE(cache->GetChannelDataType(channel, type));
            ASSERT_TRUE(cache->GetChannelPointCount(channel, KZelCache::TicksToTime(250), points));
            EXPECT_GT(points, 0u);
            EXPECT_TRUE(zeltest::ReadQMChannel(*cache, channel, KZelCache::TicksToTime(250), type, points)) << channel;
        }
        cache->CloseFile();
        EXPECT_TRUE(cache->ConvertFromQMToPC2(24.0, 0));
        cache->Destroy();
        EXPECT_TRUE(std::filesystem::exists(folder / "input.pc2"));
    }
}

} // namespace
