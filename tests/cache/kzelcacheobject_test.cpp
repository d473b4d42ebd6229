/*
 * Drives cache objects through their whole life: name and format are set, a file is opened for
 * writing, samples are written, the file is closed, and a second object reads it back. PC2 files
 * take samples by index, QM files by channel and time. An object is open in one mode at a time,
 * and calls belonging to the other mode are refused. Most refusals are checked twice, by the
 * return value and by the error id, which stays until another error or a clear replaces it.
 */
#include "../support/managerfixture.h"
#include "../support/pc2checks.h"
#include "../support/scratchfolder.h"

#include "cache/kzelcache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ManagerTest;
using zeltest::Pc2Bytes;
using zeltest::Pc2Samples;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

const KTime kSecond(46186158000LL);

KTime Ticks(int ticks) { return KZelCache::TicksToTime(ticks); }

/// Runs with the current folder set to the path, restoring it after.
class CurrentFolder
{
public:
    // The old folder is saved in the initializer list, before the body changes it.
    explicit CurrentFolder(const std::string& path) : mOld(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    // Runs on an early return from a failed ASSERT too, so later tests do not inherit the folder,
    // which belongs to the whole process.
    ~CurrentFolder() { std::filesystem::current_path(mOld); }

private:
    std::filesystem::path mOld;
};

class KZelCacheTest : public ManagerTest
{
protected:
    // The two names are set separately because lookup treats them differently: the absolute one is
    // tried first, then the relative one. The caller has to Destroy the cache.
    KZelCache* NewCache(KZelCache::EFileFormat format, const std::string& relative, const std::string& absolute)
    {
        KZelCache* cache = KZelCache::Create(mManager, "cache");
        cache->SetCacheFileName(relative.c_str(), absolute.c_str());
        cache->SetCacheFileFormat(format);
        return cache;
    }

    /// A one-file QM cache "two" with a double-vector channel "a" and a float-vector channel
    /// "b" of 2 points at ticks 0 and 250.
    void WriteTwoChannelCache(const std::string& folder)
    {
        KZelCache* cache = NewCache(KZelCache::eQM, "two.xml", folder + "/two.xml");
        // A failed ASSERT leaves only this helper, and the calling test carries on, so its own
        // checks must notice that the files are missing.
        ASSERT_TRUE(cache->OpenFileForWrite(KZelCache::eSingleFile, 24.0, "a", KZelCache::eDoubleVectorArray));
        unsigned index = 0;
        ASSERT_TRUE(cache->AddChannel("b", KZelCache::eFloatVectorArray, "Points", index));
        EXPECT_EQ(index, 1u);
        for (int t : {0, 250}) {
            KTime time = Ticks(t);
            // Every value of "a" is the tick plus 0.5, and the last value of "b" is the tick
            // itself, so a reader can tell which time and channel it got. At 250 these are 250.5
            // and 250.
            std::vector<double> a(6, t + 0.5);
            std::vector<float> b = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, static_cast<float>(t)};
            // With two channels, a time has to be opened before the writes and ended after them,
            // so that both channels are stored under the same time.
            ASSERT_TRUE(cache->BeginWriteAt(time));
            EXPECT_TRUE(cache->Write(0, time, a.data(), 2));
            EXPECT_TRUE(cache->Write(1, time, b.data(), 2));
            EXPECT_TRUE(cache->EndWriteAt());
        }
        EXPECT_TRUE(cache->CloseFile());
        cache->Destroy();
    }
};

TEST_F(KZelCacheTest, ANewCacheHasNoFormatNameOrError)
{
    KZelCache* cache = KZelCache::Create(mManager, "cache");
    EXPECT_EQ(cache->GetLastErrorID(), -1);
    EXPECT_STREQ(cache->GetLastErrorString(), "");
    EXPECT_EQ(cache->GetCacheFileFormat(), KZelCache::eUnknownFileFormat);
    // Filled beforehand, so that the empty results below show that the getter really overwrites
    // them.
    KString relative("x"), absolute("y");
    cache->GetCacheFileName(relative, absolute);
    EXPECT_STREQ(relative.Buffer(), "");
    EXPECT_STREQ(absolute.Buffer(), "");
    cache->SetCacheFileName("r.pc2", "/a/r.pc2");
    cache->GetCacheFileName(relative, absolute);
    EXPECT_STREQ(relative.Buffer(), "r.pc2");
    EXPECT_STREQ(absolute.Buffer(), "/a/r.pc2");
    EXPECT_NE(cache->FindProperty("CacheFileType").IsValid(), false);
    EXPECT_FALSE(cache->IsOpen());
    cache->Destroy();

    // The typed variable picks the overload that takes an object; a plain nullptr would fit the
    // manager pointer as well.
    KZelObject* container = nullptr;
    EXPECT_EQ(KZelCache::Create(container, "x"), nullptr);
}

TEST_F(KZelCacheTest, OpeningChecksFormatAndRate)
{
    KZelCache* cache = KZelCache::Create(mManager, "cache");
    EXPECT_FALSE(cache->OpenFileForRead());
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eInvalidCacheFormat);
    cache->SetCacheFileFormat(KZelCache::eQM);
    // A tiny positive rate counts as zero. NaN is listed because every ordered comparison with it
    // is false, so a check written only as "rate <= limit" would let it through.
    for (double rate : {0.0, 1e-17, -24.0, std::nan("")}) {
        // Cleared on each pass, so that the error seen is set by this rate and not left over from
        // the one before.
        cache->GetError().ClearLastError();
        EXPECT_FALSE(cache->OpenFileForWrite(KZelCache::eSingleFile, rate));
        EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eInvalidSamplingRate) << rate;
    }
    cache->Destroy();
}

// One tick is 7697693 time units. Dividing drops the remainder toward zero, so 7697692 and
// -7697692 both give 0, where rounding down would make the second -1. Results must fit a 32-bit
// int: 2147483647 is the last that does, and one more makes the call return false.
TEST_F(KZelCacheTest, KTimeBecomesCacheTicksTowardZero)
{
    const struct
    {
        int64_t mTime;
        bool mFits;
        int mTicks;
    } cases[] = {
        {46186158000LL, true, 6000},   {7697692, true, 0},  {-7697693, true, -1},
        {-7697692, true, 0},           {7697693LL * 2147483647LL, true, 2147483647},
        {7697693LL * 2147483648LL, false, 0}, {-7697693LL * 2147483649LL, false, 0},
    };
    for (const auto& c : cases) {
        int ticks = 0;
        EXPECT_EQ(KZelCache::TimeToTicks(KTime(c.mTime), ticks), c.mFits) << c.mTime;
        // The tick value is compared only when the time fits; on failure, nothing is claimed about
        // the output.
        if (c.mFits) {
            EXPECT_EQ(ticks, c.mTicks) << c.mTime;
        }
    }
    EXPECT_EQ(KZelCache::TicksToTime(-1).Get(), -7697693);
}

TEST_F(KZelCacheTest, PC2FilesAreWrittenAndReadBackThroughTheCache)
{
    ScratchFolder folder;
    const std::string path = folder / "points.pc2";
    KZelCache* writer = NewCache(KZelCache::ePC2, "points.pc2", path);
    ASSERT_TRUE(writer->OpenFileForWrite(10.0, 30.0, 5, 100));
    // 100 points with three coordinates each.
    std::vector<double> sample(300);
    // Samples must be written in order from 0, so starting at index 1 is refused. The refusal does
    // not spoil the file, since the loop below then writes all five.
    EXPECT_FALSE(writer->Write(1, sample.data()));
    EXPECT_EQ(writer->GetLastErrorID(), KZelCache::eErrorWritingSamples);
    for (unsigned i = 0; i < 5; ++i) {
        for (size_t v = 0; v < sample.size(); ++v)
            sample[v] = i * 1000.0 + v;
        EXPECT_TRUE(writer->Write(i, sample.data())) << i;
    }
    EXPECT_EQ(writer->GetPointCount(), 0u) << "queries want a file open for reading";
    EXPECT_EQ(writer->GetLastErrorID(), KZelCache::eInvalidOpenFlag);
    EXPECT_TRUE(writer->CloseFile());
    writer->Destroy();

    KZelCache* reader = NewCache(KZelCache::ePC2, "points.pc2", path);
    ASSERT_TRUE(reader->OpenFileForRead());
    // This count is in coordinates, 3 * 100, whereas Read and OpenFileForWrite take points.
    EXPECT_EQ(reader->GetPointCount(), 300u);
    EXPECT_EQ(reader->GetSampleCount(), 5u);
    EXPECT_EQ(reader->GetFrameStartOffset(), 10.0);
    EXPECT_EQ(reader->GetSamplingFrameRate(), 1.0);
    EXPECT_EQ(reader->GetCacheTimePerFrame().Get(), 46186158000LL);
    // A PC2 file acts as one unnamed channel: any name maps to index 0, and the name that comes
    // back is empty. Asking for its data type is an error, as that exists only for QM.
    EXPECT_EQ(reader->GetChannelCount(), 1);
    EXPECT_EQ(reader->GetChannelIndex("anything"), 0);
    KString name("x");
    EXPECT_TRUE(reader->GetChannelName(0, name));
    EXPECT_STREQ(name.Buffer(), "");
    KZelCache::EQMDataType type;
    EXPECT_FALSE(reader->GetChannelDataType(0, type));
    EXPECT_EQ(reader->GetLastErrorID(), KZelCache::eInvalidCacheFormat);

    std::vector<double> read(300, -1.0);
    // 300 would be the coordinate count; Read wants the 100 points and refuses a number that
    // differs from the file's.
    EXPECT_FALSE(reader->Read(2, read.data(), 300));
    EXPECT_EQ(reader->GetLastErrorID(), KZelCache::eErrorReadingSamples);
    ASSERT_TRUE(reader->Read(2, read.data(), 100));
    // Value v of sample i was written as i * 1000 + v, so sample 2 starts at 2000 and ends at
    // 2299. These whole numbers pass through float storage exactly, which allows an equality test.
    for (size_t v = 0; v < read.size(); ++v)
        ASSERT_EQ(read[v], 2000.0 + v);
    // The file holds five samples, so index 4 is the last.
    EXPECT_FALSE(reader->Read(5, read.data(), 100));
    EXPECT_FALSE(reader->OpenFileForWrite(10.0, 30.0, 5, 100)) << "open for reading";
    EXPECT_TRUE(reader->OpenFileForRead()) << "already open in that mode";
    reader->Destroy();
}

// A file that exists but has a bad header is told apart from a missing one: opening returns false,
// yet the error id stays -1. Callers therefore have to look at the return value, not just at the
// error.
TEST_F(KZelCacheTest, AHeaderThatFailsItsChecksOpensNothingWithoutAnError)
{
    ScratchFolder folder;
    WriteBytes(folder / "bad.pc2", Pc2Bytes(2, 1, 0.0f, 1.0f, 1, {1, 2, 3}));
    KZelCache* cache = NewCache(KZelCache::ePC2, "bad.pc2", folder / "bad.pc2");
    EXPECT_FALSE(cache->OpenFileForRead());
    EXPECT_EQ(cache->GetLastErrorID(), -1);
    EXPECT_FALSE(cache->IsOpen());
    cache->Destroy();
}

TEST_F(KZelCacheTest, FilesAreFoundBesideTheAbsoluteNameElseFromTheRelativeOne)
{
    ScratchFolder folder;
    WriteTwoChannelCache(folder.Path());
    // Only the name without its extension counts: ".pc2" opens the description beside it.
    KZelCache* cache = NewCache(KZelCache::eQM, "", folder / "two.pc2");
    EXPECT_TRUE(cache->OpenFileForRead());
    EXPECT_EQ(cache->GetChannelCount(), 2);
    cache->Destroy();

    {
        // The absolute name leads nowhere, so the cache can only be found through the relative
        // name, which is resolved against the current folder.
        CurrentFolder here(folder.Path());
        cache = NewCache(KZelCache::eQM, "two.xml", "/nowhere/two.xml");
        EXPECT_TRUE(cache->OpenFileForRead());
        cache->Destroy();
    }

    cache = NewCache(KZelCache::eQM, "missing.xml", "/nowhere/missing.xml");
    {
        CurrentFolder here(folder.Path());
        EXPECT_FALSE(cache->OpenFileForRead());
    }
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eCacheFileNotFound);
    // The message lists both places that were tried, in order. The current folder is reported with
    // symbolic links resolved, so the scratch path has to be made canonical before the two can
    // match.
    const std::string expected =
        "Cache file not found /nowhere/missing.xml, " + std::filesystem::canonical(folder.Path()).string() + "/missing.xml";
    EXPECT_EQ(cache->GetLastErrorString(), expected);
    cache->Destroy();
}

// Some file libraries give special meaning to names that start with a pipe sign or a prefix such
// as "pipe:". Here each name must be treated as a plain path to a file that does not exist, in
// both formats, for opening as well as converting.
TEST_F(KZelCacheTest, NamesAreNeverCommandsOrMemory)
{
    ScratchFolder folder;
    const std::string marker = folder / "ran";
    const std::string names[] = {"|touch " + marker, "pipe:touch " + marker, "mem:0x1000", "fd:0", folder / "|x.pc2"};
    for (const std::string& name : names)
        for (KZelCache::EFileFormat format : {KZelCache::ePC2, KZelCache::eQM}) {
            KZelCache* cache = NewCache(format, name, name);
            EXPECT_FALSE(cache->OpenFileForRead()) << name;
            EXPECT_FALSE(cache->ConvertFromPC2ToQM(KZelCache::eSingleFile, 24.0)) << name;
            cache->Destroy();
        }
    // The marker would exist only if one of the "touch" names had been run as a command.
    EXPECT_FALSE(std::filesystem::exists(marker));
    // A file that is really called so is read as that file.
    const std::string literal = folder / "pipe:lit.pc2";
    WriteBytes(literal, Pc2Bytes(1, 1, 0.0f, 1.0f, 1, {1, 2, 3}));
    KZelCache* cache = NewCache(KZelCache::ePC2, "pipe:lit.pc2", literal);
    EXPECT_TRUE(cache->OpenFileForRead());
    cache->Destroy();
}

TEST_F(KZelCacheTest, ChannelsAreWrittenPerTimeAndReadInEitherWidth)
{
    ScratchFolder folder;
    KZelCache* cache = NewCache(KZelCache::eQM, "two.xml", folder / "two.xml");
    ASSERT_TRUE(cache->OpenFileForWrite(KZelCache::eSingleFile, 24.0, "a", KZelCache::eDoubleVectorArray));
    unsigned index = 0;
    // The name and the interpretation are both required, and a channel name can be used once per
    // cache.
    EXPECT_FALSE(cache->AddChannel(nullptr, KZelCache::eFloatArray, "Points", index));
    EXPECT_FALSE(cache->AddChannel("b", KZelCache::eFloatArray, nullptr, index));
    ASSERT_TRUE(cache->AddChannel("b", KZelCache::eFloatVectorArray, "Points", index));
    EXPECT_FALSE(cache->AddChannel("b", KZelCache::eFloatVectorArray, "Points", index)) << "name taken";
    KTime time = Ticks(0);
    std::vector<double> values(6, 1.0);
    // With a second channel added, Write no longer opens the time by itself, so BeginWriteAt has
    // to come first.
    EXPECT_FALSE(cache->Write(0, time, values.data(), 2));
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eBeginWriteAtNotCalled);
    EXPECT_TRUE(cache->OpenFileForWrite(KZelCache::eSingleFile, 24.0)) << "already open for writing";
    EXPECT_FALSE(cache->OpenFileForRead());
    // 3000000000 ticks is more than the 2147483647 that a cache time can hold.
    KTime far(7697693LL * 3000000000LL);
    EXPECT_FALSE(cache->BeginWriteAt(far));
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eTimeOutOfRange);
    cache->CloseFile();
    cache->Destroy();

    WriteTwoChannelCache(folder.Path());
    EXPECT_TRUE(std::filesystem::exists(folder / "two.xml")) << "closing writes the description";
    EXPECT_TRUE(std::filesystem::exists(folder / "two.qm"));

    cache = NewCache(KZelCache::eQM, "two.xml", folder / "two.xml");
    ASSERT_TRUE(cache->OpenFileForRead());
    EXPECT_EQ(cache->GetChannelIndex("b"), 1);
    EXPECT_EQ(cache->GetChannelIndex("c"), -1);
    // An unknown channel name is answered with -1 alone and sets no error.
    EXPECT_EQ(cache->GetLastErrorID(), -1);
    time = Ticks(250);
    std::vector<double> widened(6, 0.0);
    // The buffer's element type need not match the file: floats are widened to double here, and
    // doubles narrowed to float below. 250.5 is exact in both, so equality holds. An int buffer is
    // refused.
    ASSERT_TRUE(cache->Read(1, time, widened.data(), 2));
    EXPECT_EQ(widened, (std::vector<double>{1.5, 2.5, 3.5, 4.5, 5.5, 250.0}));
    std::vector<float> narrowed(6, 0.0f);
    ASSERT_TRUE(cache->Read(0, time, narrowed.data(), 2));
    EXPECT_EQ(narrowed, std::vector<float>(6, 250.5f));
    std::vector<int> ints(6);
    EXPECT_FALSE(cache->Read(0, time, ints.data(), 2));
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eErrorDataTypeNotSupported);
    EXPECT_FALSE(cache->Read(0, time, widened.data(), 3)) << "a count the file does not hold";
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eErrorReadingSamples);

    KZelCache::EQMFileCount files;
    ASSERT_TRUE(cache->GetCacheType(files));
    EXPECT_EQ(files, KZelCache::eSingleFile);
    EXPECT_EQ(cache->GetSamplingFrameRate(), 24.0);
    EXPECT_EQ(cache->GetCacheTimePerFrame().Get(), 46186158000LL / 24);
    KTime start, end;
    ASSERT_TRUE(cache->GetAnimationRange(1, start, end));
    EXPECT_EQ(start.Get(), 0);
    EXPECT_EQ(end, Ticks(250));
    EXPECT_FALSE(cache->GetAnimationRange(2, start, end));
    unsigned points = 0;
    // The time has to match a stored one exactly; tick 251, one past the sample, is out of range.
    ASSERT_TRUE(cache->GetChannelPointCount(0, Ticks(250), points));
    EXPECT_EQ(points, 2u);
    EXPECT_FALSE(cache->GetChannelPointCount(0, Ticks(251), points));
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eTimeOutOfRange);
    KTime next;
    // The search looks strictly after the given time, so from 0 it finds 250, and from 250, the
    // last sample, it finds nothing.
    ASSERT_TRUE(cache->GetNextTimeWithData(Ticks(0), next));
    EXPECT_EQ(next, Ticks(250));
    EXPECT_FALSE(cache->GetNextTimeWithData(Ticks(250), next, 0));
    EXPECT_EQ(cache->GetDataCount(0), 2);
    ASSERT_TRUE(cache->GetDataTime(1, 1, next));
    EXPECT_EQ(next, Ticks(250));
    KTime rate;
    ASSERT_TRUE(cache->GetChannelSamplingRate(0, rate));
    // This is the time between samples, not a number per second: 250 ticks at 24 frames per
    // second.
    EXPECT_EQ(rate, Ticks(250));
    EXPECT_FALSE(cache->GetChannelSamplingRate(5, rate));
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eInvalidChannelIndex);
    KString text;
    ASSERT_TRUE(cache->GetChannelInterpretation(0, text));
    EXPECT_STREQ(text.Buffer(), "Points");
    ASSERT_TRUE(cache->GetChannelName(1, text));
    EXPECT_STREQ(text.Buffer(), "b");

    EXPECT_EQ(cache->GetCacheDataFileCount(), 1);
    KString relative, absolute;
    ASSERT_TRUE(cache->GetCacheDataFileName(0, relative, absolute));
    EXPECT_EQ(std::string(absolute.Buffer()), folder / "two.qm");
    EXPECT_STREQ(relative.Buffer(), "two.qm");
    EXPECT_FALSE(cache->GetCacheDataFileName(1, relative, absolute));
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eInvalidFileIndex);
    unsigned added = 0;
    EXPECT_FALSE(cache->AddChannel("c", KZelCache::eFloatArray, "Points", added));
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eInvalidOpenFlag);
    EXPECT_TRUE(cache->CloseFile());
    EXPECT_FALSE(cache->IsOpen());
    // Once the file is closed, queries fall back to a failure value and set the not opened error.
    EXPECT_EQ(cache->GetChannelCount(), -1);
    EXPECT_EQ(cache->GetLastErrorID(), KZelCache::eCacheFileNotOpened);
    cache->Destroy();
}

// With a single channel, each Write stands for a complete time, so no BeginWriteAt and EndWriteAt
// are needed. In the one file per frame form, ticks 0, 250 and 500 go to the data files for frames
// 0, 1 and 2.
TEST_F(KZelCacheTest, OneChannelWritesAWholeTimeWithoutBeginWriteAt)
{
    ScratchFolder folder;
    KZelCache* cache = NewCache(KZelCache::eQM, "one", folder / "one.xml");
    // The null channel name makes the cache use its own file name, "one", which is checked after
    // reading back.
    ASSERT_TRUE(cache->OpenFileForWrite(KZelCache::eOneFilePerFrame, 24.0, nullptr, KZelCache::eFloatArray));
    for (int t : {0, 250, 500}) {
        KTime time = Ticks(t);
        std::vector<float> values = {static_cast<float>(t), 1.0f};
        EXPECT_TRUE(cache->Write(0, time, values.data(), 2));
    }
    ASSERT_TRUE(cache->CloseFile());
    cache->Destroy();
    for (const char* file : {"one.xml", "oneFrame0.qm", "oneFrame1.qm", "oneFrame2.qm"})
        EXPECT_TRUE(std::filesystem::exists(folder / file)) << file;

    // The relative name has a folder that does not exist here. Opening works through the absolute
    // name, and "sub/" still shows up in the relative names of the data files.
    cache = NewCache(KZelCache::eQM, "sub/one.xml", folder / "one.xml");
    ASSERT_TRUE(cache->OpenFileForRead());
    KString name;
    ASSERT_TRUE(cache->GetChannelName(0, name));
    EXPECT_STREQ(name.Buffer(), "one") << "named after the cache";
    EXPECT_EQ(cache->GetCacheDataFileCount(), 3);
    KString relative, absolute;
    ASSERT_TRUE(cache->GetCacheDataFileName(2, relative, absolute));
    EXPECT_STREQ(relative.Buffer(), "sub/oneFrame2.qm");
    KTime time = Ticks(500);
    std::vector<double> read(2);
    ASSERT_TRUE(cache->Read(0, time, read.data(), 2));
    EXPECT_EQ(read, (std::vector<double>{500.0, 1.0}));
    cache->Destroy();
}

// The description is written by CloseFile, so destroying the object first must not leave one
// behind that describes an unfinished cache.
TEST_F(KZelCacheTest, DestroyingACacheBeingWrittenLeavesNoDescription)
{
    ScratchFolder folder;
    KZelCache* cache = NewCache(KZelCache::eQM, "gone.xml", folder / "gone.xml");
    ASSERT_TRUE(cache->OpenFileForWrite(KZelCache::eSingleFile, 24.0));
    cache->Destroy();
    EXPECT_FALSE(std::filesystem::exists(folder / "gone.xml"));
}

// The rate itself survives the round trip as 0.5, but the time per frame comes back as 0 and not
// as two seconds. Code that divides by it or steps with it has to handle that zero.
TEST_F(KZelCacheTest, ARateBelowOneHasNoTimePerFrame)
{
    ScratchFolder folder;
    KZelCache* cache = NewCache(KZelCache::eQM, "slow.xml", folder / "slow.xml");
    ASSERT_TRUE(cache->OpenFileForWrite(KZelCache::eSingleFile, 0.5));
    KTime time = Ticks(0);
    std::vector<double> values(3, 0.0);
    ASSERT_TRUE(cache->Write(0, time, values.data(), 1));
    ASSERT_TRUE(cache->CloseFile());
    cache->Destroy();
    cache = NewCache(KZelCache::eQM, "slow.xml", folder / "slow.xml");
    ASSERT_TRUE(cache->OpenFileForRead());
    EXPECT_EQ(cache->GetSamplingFrameRate(), 0.5);
    EXPECT_EQ(cache->GetCacheTimePerFrame().Get(), 0);
    cache->Destroy();
}

} // namespace
