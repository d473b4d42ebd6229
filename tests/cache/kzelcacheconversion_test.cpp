/*
 * Converts point caches between PC2 and QM in scratch folders and compares the resulting times,
 * files and bytes. A test writes its source either as raw PC2 bytes or through a QM cache that is
 * closed first, then points a second cache object at it and converts without opening it. The
 * output takes the source's name with another extension, so "wave.pc2" gives "wave.xml" and
 * "wave.qm". Failed conversions are judged by the error id and by what is left in the folder.
 */
#include "../support/managerfixture.h"
#include "../support/pc2checks.h"
#include "../support/regressions.h"
#include "../support/scratchfolder.h"

#include "cache/kzelcache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ManagerTest;
using zeltest::Pc2Bytes;
using zeltest::Pc2Samples;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

// One tick is 1/6000 of a second, so a frame lasts 250 ticks at 24 frames per second and 200 at
// 30.
KTime Ticks(int ticks) { return KZelCache::TicksToTime(ticks); }

class KZelCacheConversionTest : public ManagerTest
{
protected:
    // Sets the name and format without opening anything, so the file need not exist yet. The
    // caller has to Destroy the cache.
    KZelCache* NewCache(KZelCache::EFileFormat format, const std::string& path)
    {
        KZelCache* cache = KZelCache::Create(mManager, "cache");
        cache->SetCacheFileName(std::filesystem::path(path).filename().c_str(), path.c_str());
        cache->SetCacheFileFormat(format);
        return cache;
    }

    /// The times of the QM cache's first channel, and its name.
    std::vector<int> QMTimes(const std::string& description, std::string& channel)
    {
        std::vector<int> times;
        KZelCache* cache = NewCache(KZelCache::eQM, description);
        // EXPECT and not ASSERT, because the fatal macros can only be used in functions that
        // return void.
        EXPECT_TRUE(cache->OpenFileForRead());
        KString name;
        cache->GetChannelName(0, name);
        channel = name.Buffer();
        for (int i = 0; i < cache->GetDataCount(0); ++i) {
            KTime time;
            EXPECT_TRUE(cache->GetDataTime(0, static_cast<unsigned>(i), time));
            int ticks = 0;
            KZelCache::TimeToTicks(time, ticks);
            times.push_back(ticks);
        }
        cache->Destroy();
        return times;
    }
};

// A sample's tick is (start frame + index * rate) * 6000 / frame rate. With start frame 10 and
// rate 0.5 at 24 frames per second, the second sample is at frame 10.5, which is 10.5 * 250 = 2625
// ticks.
TEST_F(KZelCacheConversionTest, PC2SamplesLandOnTheTicksOfTheirFrames)
{
    const struct
    {
        float mRate;
        double mFrameRate;
        std::vector<int> mTicks;
    } cases[] = {
        {1.0f, 30.0, {2000, 2200, 2400}},
        {1.0f, 24.0, {2500, 2750, 3000}},
        {0.5f, 24.0, {2500, 2625, 2750}},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that files from the case before cannot satisfy the
        // checks.
        ScratchFolder folder;
        WriteBytes(folder / "wave.pc2", Pc2Bytes(1, 2, 10.0f, c.mRate, 3, Pc2Samples(2, 3)));
        KZelCache* cache = NewCache(KZelCache::ePC2, folder / "wave.pc2");
        ASSERT_TRUE(cache->ConvertFromPC2ToQM(KZelCache::eSingleFile, c.mFrameRate));
        // The conversion writes QM files but leaves this object describing the PC2 file it was
        // given.
        EXPECT_EQ(cache->GetCacheFileFormat(), KZelCache::ePC2) << "the properties stay";
        cache->Destroy();
        std::string channel;
        EXPECT_EQ(QMTimes(folder / "wave.xml", channel), c.mTicks) << c.mFrameRate;
        EXPECT_EQ(channel, "wave");
        EXPECT_TRUE(std::filesystem::exists(folder / "wave.qm"));
    }
}

TEST_F(KZelCacheConversionTest, OneFilePerFrameWritesAFilePerSample)
{
    ScratchFolder folder;
    WriteBytes(folder / "f.pc2", Pc2Bytes(1, 1, 0.0f, 1.0f, 3, Pc2Samples(1, 3)));
    KZelCache* cache = NewCache(KZelCache::ePC2, folder / "f.pc2");
    ASSERT_TRUE(cache->ConvertFromPC2ToQM(KZelCache::eOneFilePerFrame, 24.0));
    cache->Destroy();
    for (const char* file : {"f.xml", "fFrame0.qm", "fFrame1.qm", "fFrame2.qm"})
        EXPECT_TRUE(std::filesystem::exists(folder / file)) << file;
    // The frame files replace the single data file; "f.xml" alone describes all three.
    EXPECT_FALSE(std::filesystem::exists(folder / "f.qm"));
}

TEST_F(KZelCacheConversionTest, ConversionsWantTheirFormatRateAndFile)
{
    ScratchFolder folder;
    KZelCache* cache = NewCache(KZelCache::eQM, folder / "x.pc2");
    // An error planted beforehand shows that the refusal neither sets nor clears one; with no
    // error set, the two could not be told apart.
    cache->GetError().SetLastErrorID(KZelCache::eInvalidFileIndex);
    EXPECT_FALSE(cache->ConvertFromPC2ToQM(KZelCache::eSingleFile, 24.0));
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eInvalidFileIndex) << "a QM cache is not converted, silently";
    // Neither "x.xml" nor "x.pc2" exists yet, so getting the sampling rate error here proves that
    // the rate is checked before the file is looked for.
    EXPECT_FALSE(cache->ConvertFromQMToPC2(0.0, 0));
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eInvalidSamplingRate);
    EXPECT_FALSE(cache->ConvertFromQMToPC2(24.0, 0));
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eCacheFileNotFound);
    cache->SetCacheFileFormat(KZelCache::ePC2);
    EXPECT_FALSE(cache->ConvertFromPC2ToQM(KZelCache::eSingleFile, 24.0));
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eCacheFileNotFound);
    // Now the file is found, but its first header value is 2 where the convertible files have 1,
    // so the error changes from not found to conversion failed.
    WriteBytes(folder / "x.pc2", Pc2Bytes(2, 1, 0.0f, 1.0f, 1, {1, 2, 3}));
    EXPECT_FALSE(cache->ConvertFromPC2ToQM(KZelCache::eSingleFile, 24.0));
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eConversionFromPC2Failed);
    cache->Destroy();
}

// Samples 250 ticks apart match the 24 per second grid exactly, so the PC2 gets the five samples
// unchanged, with start frame 0 and rate 1. The bytes are compared whole, which covers the header
// too.
TEST_F(KZelCacheConversionTest, ARegularChannelBecomesAPC2OfItsGrid)
{
    ScratchFolder folder;
    KZelCache* writer = NewCache(KZelCache::eQM, folder / "grid.xml");
    ASSERT_TRUE(writer->OpenFileForWrite(KZelCache::eSingleFile, 24.0, "grid", KZelCache::eFloatVectorArray));
    for (int t = 0; t <= 1000; t += 250) {
        KTime time = Ticks(t);
        std::vector<float> values = {static_cast<float>(t), 1.0f, 2.0f};
        ASSERT_TRUE(writer->Write(0, time, values.data(), 1));
    }
    ASSERT_TRUE(writer->CloseFile());
    writer->Destroy();

    KZelCache* cache = NewCache(KZelCache::eQM, folder / "grid.xml");
    ASSERT_TRUE(cache->ConvertFromQMToPC2(24.0, 0));
    cache->Destroy();
    std::vector<float> expected;
    for (int t = 0; t <= 1000; t += 250)
        expected.insert(expected.end(), {static_cast<float>(t), 1.0f, 2.0f});
    EXPECT_EQ(ReadBytes(folder / "grid.pc2"), Pc2Bytes(1, 1, 0.0f, 1.0f, 5, expected));
}

// The samples at 0, 400 and 1000 do not sit on the 250 tick grid, so the converter has to
// interpolate. Each x value equals its own tick, which makes the right answer easy to see: at 500
// it is 400 + (100 / 600) * 600 = 500.
TEST_F(KZelCacheConversionTest, AnIrregularChannelIsSampledAtTheFrameRate)
{
    ScratchFolder folder;
    KZelCache* writer = NewCache(KZelCache::eQM, folder / "odd.xml");
    ASSERT_TRUE(writer->OpenFileForWrite(KZelCache::eSingleFile, 24.0, "odd", KZelCache::eDoubleVectorArray));
    for (int t : {0, 400, 1000}) {
        KTime time = Ticks(t);
        std::vector<double> values = {static_cast<double>(t), 0.0, -1.0};
        ASSERT_TRUE(writer->Write(0, time, values.data(), 1));
    }
    ASSERT_TRUE(writer->CloseFile());
    writer->Destroy();

    KZelCache* cache = NewCache(KZelCache::eQM, folder / "odd.xml");
    ASSERT_TRUE(cache->ConvertFromQMToPC2(24.0, 0));
    cache->Destroy();
    // Linear between the samples: values at 0, 250, 500, 750 and 1000.
    std::vector<float> expected;
    for (int t = 0; t <= 1000; t += 250)
        expected.insert(expected.end(), {static_cast<float>(t), 0.0f, -1.0f});
    EXPECT_EQ(ReadBytes(folder / "odd.pc2"), Pc2Bytes(1, 1, 0.0f, 1.0f, 5, expected));
}

// An integer array channel cannot become point positions, so the conversion fails after the source
// has been found. The PC2 already in place must keep its bytes, whatever the converter wrote
// before giving up.
TEST_F(KZelCacheConversionTest, AFailedConversionLeavesTheOldPC2)
{
    ScratchFolder folder;
    KZelCache* writer = NewCache(KZelCache::eQM, folder / "x.xml");
    ASSERT_TRUE(writer->OpenFileForWrite(KZelCache::eSingleFile, 24.0, "ints", KZelCache::eInt32Array));
    KTime time = Ticks(0);
    int values[] = {1, 2, 3};
    ASSERT_TRUE(writer->Write(0, time, values, 3));
    ASSERT_TRUE(writer->CloseFile());
    writer->Destroy();
    WriteBytes(folder / "x.pc2", "precious");

    KZelCache* cache = NewCache(KZelCache::eQM, folder / "x.xml");
    EXPECT_FALSE(cache->ConvertFromQMToPC2(24.0, 0));
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eConversionFromQMFailed);
    // The cache has one channel, so index 7 fails as well, and must be just as harmless to the old
    // file.
    EXPECT_FALSE(cache->ConvertFromQMToPC2(24.0, 7));
    cache->Destroy();
    EXPECT_EQ(ReadBytes(folder / "x.pc2"), "precious");
    // The three are "x.xml", "x.qm" and "x.pc2".
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 3) << "no temporary file left";
}

// Both directions must use the same frame rate for the bytes to match. Start frame 3 becomes tick
// 750 at 24 frames per second and has to come back as 3, so a converter that restarted at frame 0
// would fail here.
TEST_F(KZelCacheConversionTest, PC2ToQMToPC2KeepsEverySample)
{
    ScratchFolder folder;
    const std::string original = Pc2Bytes(1, 7, 3.0f, 1.0f, 4, Pc2Samples(7, 4));
    WriteBytes(folder / "trip.pc2", original);
    KZelCache* pc2 = NewCache(KZelCache::ePC2, folder / "trip.pc2");
    ASSERT_TRUE(pc2->ConvertFromPC2ToQM(KZelCache::eSingleFile, 24.0));
    pc2->Destroy();
    // Without this, the last comparison would pass on the original file even if nothing had been
    // written.
    std::filesystem::remove(folder / "trip.pc2");
    KZelCache* qm = NewCache(KZelCache::eQM, folder / "trip.xml");
    ASSERT_TRUE(qm->ConvertFromQMToPC2(24.0, 0));
    qm->Destroy();
    EXPECT_EQ(ReadBytes(folder / "trip.pc2"), original);
}

TEST_F(KZelCacheConversionTest, HostilePC2FilesFailCleanly)
{
    ScratchFolder folder;
    // The seeds and every input the fuzz target ever failed on keep the target's promises.
    std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("cache", "pc2");
    // The iterator throws when the corpus folder is missing, so the test fails instead of passing
    // on fewer inputs.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ZEL_SOURCE_DIR) / ".." / "fuzz" /
                                                                 "corpus" / "pc2"))
        inputs.push_back({entry.path().filename().string(), ReadBytes(entry.path().string())});
    // At three floats a point, one sample would take 12 * 2^30 bytes, while the data holds two
    // floats.
    inputs.push_back({"2^30 points", Pc2Bytes(1, 1 << 30, 0.0f, 1.0f, 1, {1, 2})});
    inputs.push_back({"start frame past 32-bit ticks", Pc2Bytes(1, 1, 1e30f, 1.0f, 1, {1, 2, 3})});
    inputs.push_back({"huge sample count", Pc2Bytes(1, 1, 0.0f, 1.0f, 0x7fffffff, Pc2Samples(1, 3))});
    // An empty string means that no promise was broken; otherwise the text is printed along with
    // the input's name.
    for (const auto& input : inputs)
        EXPECT_EQ(zeltest::Pc2PromiseBroken(*mManager, input.mBytes, folder.Path()), "") << input.mName;
}

} // namespace
