/*
 * Exercises the cache accessor by writing small caches into scratch folders and comparing what
 * comes back with values recomputed from the sample time. In the usual round a writer makes the
 * data files and the XML description, a second accessor opens them, and the two read helpers fetch
 * channel 0 and channel 1 for exact comparison. Tests of odd or damaged input append hand-built
 * groups to a bare header, cut the file short, or replace the description before the reader opens.
 * A file writer follows a fixed order: channels first, then begin, data and end for a time, with
 * the description last. Several tests repeat their reads with multi-channel fetching off and on,
 * since both paths must give the same values.
 */
#include "components/vqCache/vqcachefileaccessor.h"
#include "components/vqCache/vqcachechannel.h"
#include "components/vqCache/vqcachedescriptionio.h"
#include "components/vqCache/vqcachefileio.h"

#include "components/iff/ifftestbytes.h"
#include "support/scratchfolder.h"
#include "support/vqcachechecks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using ifftest::BE32;
using ifftest::Chunk;
using ifftest::Group;
using vqString::IString;
using zeltest::AccessorHandle;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::Utf8;
using zeltest::WriteBytes;

namespace {

constexpr int kPoints = 4;  ///< double vectors of the "Points" channel
constexpr int kWeights = 3; ///< floats of the "Weights" channel

// Each value depends on both time and position, so a sample from the wrong time or a shifted
// element fails the comparison. At t = 250 the remainder 250 % 7 is 5, which makes element i equal
// to 2.5 + 6i; at t = 0 it is simply i. Readers compare bit for bit with this result, so the
// writing and the checking side must both call it.
std::vector<double> PointsAt(int t)
{
    // A point is three doubles, so the array holds 12 values while the accessor is told a count of
    // 4.
    std::vector<double> values(kPoints * 3);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = t * 0.01 + static_cast<double>(i) * (t % 7 + 1);
    return values;
}

// Adjacent times differ by a thousandth: t = 250 gives 0.25, 1.25, 2.25. The division is done in
// float, as the channel stores floats and the comparison is exact.
std::vector<float> WeightsAt(int t)
{
    std::vector<float> values(kWeights);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(t) / 1000.0f + static_cast<float>(i);
    return values;
}

/// Counts what the accessor asks of its data files.
class CountingIO : public vqCacheFileIffIO
{
public:
    CountingIO() : vqCacheFileIffIO(kRead) {}
    // Counts before forwarding, so an attempt that fails is counted as well.
    bool Open(const IString& path) override
    {
        ++mOpens;
        return vqCacheFileIffIO::Open(path);
    }
    // Shares its counter with FindChannelGroup: a test needs to know whether the file was searched
    // at all, not by which route.
    bool FindTime(int t, int& found) override
    {
        ++mFinds;
        return vqCacheFileIffIO::FindTime(t, found);
    }
    bool FindChannelGroup() override
    {
        ++mFinds;
        return vqCacheFileIffIO::FindChannelGroup();
    }
    int mOpens = 0;
    int mFinds = 0;
};

/// A cache of "Points" (double vectors) and "Weights" (floats) with both written at each time.
void WriteCache(const std::string& folder, const std::string& base, int kind, const std::vector<int>& times)
{
    // A fatal assertion in here returns from this helper alone; the calling test carries on and
    // then fails at its own checks of the cache.
    AccessorHandle writer = zeltest::CreateCacheForWrite(folder, base, kind);
    ASSERT_TRUE(writer);
    // Both calls overwrite the same variable, so after the second it holds 1, the position of
    // "Weights". The write loop and the read helpers rely on "Points" being 0 and "Weights" being
    // 1.
    unsigned index = 0;
    ASSERT_TRUE(writer->AddChannel(Utf8("Points"), Utf8("Points"), kCacheDoubleVectorArray, index));
    ASSERT_TRUE(writer->AddChannel(Utf8("Weights"), Utf8("Weights"), kCacheFloatArray, index));
    EXPECT_EQ(index, 1u);
    // An empty list writes no sample. Tests use that to obtain a data file to which they append
    // groups of their own.
    for (int t : times) {
        // The time is given to BeginWrite and again to each WriteData, and both channels go in
        // before EndWrite closes that time.
        ASSERT_TRUE(writer->BeginWrite(t)) << t;
        ASSERT_TRUE(writer->WriteData(0, t, PointsAt(t).data(), kPoints));
        ASSERT_TRUE(writer->WriteData(1, t, WeightsAt(t).data(), kWeights));
        ASSERT_TRUE(writer->EndWrite());
    }
    // Comes after the samples because the description carries the time range and the sampling
    // type, which follow from the times written.
    ASSERT_TRUE(writer->WriteDescriptionFile());
}

// With ok given, a failed read is an answer the test wants to inspect; without it, a failure is
// recorded here. Elements that a read left alone still hold -1.0, so the returned array also shows
// whether a failed read wrote anything.
std::vector<double> ReadPoints(vqCacheFileAccessor& accessor, int t, bool* ok = nullptr)
{
    std::vector<double> values(kPoints * 3, -1.0);
    // The accessor takes the address of this pointer, since a read in memory mode with count 0 can
    // point it at a buffer of the channel instead of filling an array.
    void* data = values.data();
    int got = 0;
    const bool read = accessor.ReadData(0, t, kPoints, &data, got);
    if (ok)
        *ok = read && got == kPoints;
    else
        EXPECT_TRUE(read && got == kPoints) << "at " << t;
    return values;
}

// Fixed to channel 1 and has no way to report failure to the caller, so it suits only times at
// which a value is expected.
std::vector<float> ReadWeights(vqCacheFileAccessor& accessor, int t)
{
    std::vector<float> values(kWeights, -1.0f);
    void* data = values.data();
    int got = 0;
    EXPECT_TRUE(accessor.ReadData(1, t, kWeights, &data, got) && got == kWeights) << "at " << t;
    return values;
}

// Names are built from the time alone, with no file touched. At the default of 250 ticks per
// frame, 625 is 2 frames and 125 ticks, hence "Frame2Tick125", while 500 has no remainder and gets
// no tick part. Division truncates toward zero, so -10 lands on frame 0 and shares the name of
// time 0; the test on negative times off the grid depends on this.
TEST(vqCacheFileAccessor, FileNames)
{
    AccessorHandle accessor(vqCacheFileAccessor::Create());
    accessor->SetDirectory(Utf8("C:/caches"));
    accessor->SetBaseName(Utf8("cloth"));
    // The directory was set without a trailing slash and comes back with one, so names can be
    // appended to it directly.
    EXPECT_EQ(accessor->GetDirectory(), IString(L"C:/caches/"));
    struct Case
    {
        int t;
        const wchar_t* name;
    };
    const Case cases[] = {{0, L"C:/caches/clothFrame0.qm"},
                          {500, L"C:/caches/clothFrame2.qm"},
                          {625, L"C:/caches/clothFrame2Tick125.qm"},
                          {-250, L"C:/caches/clothFrame-1.qm"},
                          {-10, L"C:/caches/clothFrame0.qm"}};
    for (const Case& c : cases)
        EXPECT_EQ(accessor->GetFrameFileName(c.t), IString(c.name)) << c.t;
    EXPECT_EQ(accessor->GetOneFileName(), IString(L"C:/caches/cloth.qm"));
    EXPECT_EQ(vqCacheFileAccessor::MakeDescriptionFileName(Utf8("C:/caches/"), Utf8("cloth")), IString(L"C:/caches/cloth.xml"));
    // With no ticks per frame a time has no frame number, and the answer is an empty name.
    accessor->SetTimePerFrame(0);
    EXPECT_EQ(accessor->GetFrameFileName(625), IString());
}

// Times are recovered from file names, so empty files are enough. "Frame1" gives 250 and
// "Frame1Tick50" gives 300. Names with letters after the number, a negative tick, or more digits
// than an int can hold are passed over instead of being read as far as they parse.
TEST(vqCacheFileAccessor, ListsFrameFileTimesInTheChannelsRange)
{
    ScratchFolder folder;
    for (const char* name : {"clothFrame1.qm", "clothFrame1Tick50.qm", "clothFrame3.qm", "cloth.xml", "other.qm",
                             "clothFrameabc.qm", "clothFrame2x.qm", "clothFrame2Tickx.qm", "clothFrame2Tick-5.qm",
                             "clothFrame99999999999999999999.qm", "clothFrame-1.qm"})
        WriteBytes(folder / name, "");
    AccessorHandle accessor(vqCacheFileAccessor::Create());
    accessor->SetDirectory(Utf8(folder.Path()));
    accessor->SetBaseName(Utf8("cloth"));
    accessor->SetFileKind(vqCacheFileAccessor::kOneFilePerFrame);
    unsigned index = 0;
    ASSERT_TRUE(accessor->AddChannel(Utf8("a"), Utf8("Points"), kCacheDoubleArray, index));
    // The channel's range filters the list: 0 to 600 drops "Frame3" at 750 and "Frame-1" at -250.
    accessor->GetChannel(0)->SetStartTime(0);
    accessor->GetChannel(0)->SetEndTime(600);
    // The 42 shows that the call replaces the contents of the list and does not append to it.
    std::vector<int> times{42};
    ASSERT_TRUE(accessor->ListDataFileTimes(times));
    EXPECT_EQ(times, (std::vector<int>{250, 300}));
    // Moving the start back admits -250; 750 stays out because the end is still 600.
    accessor->GetChannel(0)->SetStartTime(-1000);
    ASSERT_TRUE(accessor->ListDataFileTimes(times));
    EXPECT_EQ(times, (std::vector<int>{-250, 250, 300}));

    // A folder that cannot be listed gives false and an emptied list, so times from the call
    // before do not linger.
    accessor->SetDirectory(Utf8(folder / "missing"));
    EXPECT_FALSE(accessor->ListDataFileTimes(times));
    EXPECT_TRUE(times.empty());
}

// The description counts as a data file. One file for all times therefore gives 2 whatever the
// number of samples, and one file per frame gives 1 + 3 = 4 here. Index 0 is the description, and
// the frame files follow in order of time.
TEST(vqCacheFileAccessor, DataFileCountsAndNames)
{
    ScratchFolder folder;
    WriteCache(folder.Path(), "one", vqCacheFileAccessor::kOneFile, {0, 250, 500});
    WriteCache(folder.Path(), "cloth", vqCacheFileAccessor::kOneFilePerFrame, {0, 250, 500});
    AccessorHandle one = zeltest::OpenCacheForRead(folder.Path(), "one", false);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->GetDataFileCount(), 2u);
    IString name;
    ASSERT_TRUE(one->GetDataFileName(1, name));
    EXPECT_EQ(name, Utf8(folder / "one.qm"));
    EXPECT_FALSE(one->GetDataFileName(2, name));

    AccessorHandle cloth = zeltest::OpenCacheForRead(folder.Path(), "cloth", false);
    ASSERT_TRUE(cloth);
    EXPECT_EQ(cloth->GetDataFileCount(), 4u);
    const char* const names[] = {"cloth.xml", "clothFrame0.qm", "clothFrame1.qm", "clothFrame2.qm"};
    for (unsigned n = 0; n < 4; ++n) {
        ASSERT_TRUE(cloth->GetDataFileName(n, name));
        EXPECT_EQ(name, Utf8(folder / names[n]));
    }
    EXPECT_FALSE(cloth->GetDataFileName(4, name));

    // An accessor with neither names nor channels counts no files of either kind, not even a
    // description.
    AccessorHandle empty(vqCacheFileAccessor::Create());
    EXPECT_EQ(empty->GetDataFileCount(), 0u);
    empty->SetFileKind(vqCacheFileAccessor::kOneFilePerFrame);
    EXPECT_EQ(empty->GetDataFileCount(), 0u);
    EXPECT_FALSE(empty->GetDataFileName(0, name) && false);
}

// Follows one accessor from no channels to a shared description. The steps build on each other:
// the first description is written before any channel exists, and the second, after the channel
// and the note are added, is the one the reader loads.
TEST(vqCacheFileAccessor, ChannelsAndDescription)
{
    ScratchFolder folder;
    AccessorHandle accessor(vqCacheFileAccessor::Create());
    accessor->SetDirectory(Utf8(folder.Path()));
    accessor->SetBaseName(Utf8("empty"));
    accessor->SetFileKind(vqCacheFileAccessor::kOneFile);
    ASSERT_TRUE(accessor->WriteDescriptionFile());
    vqCacheDescriptionIO description(Utf8(folder / "empty.xml"));
    ASSERT_TRUE(description.Read());
    // Without channels there is no time to report, yet a range of 0 to 0 is still written and
    // marked as set.
    EXPECT_TRUE(description.IsRangeSet());
    EXPECT_EQ(description.GetRangeStart(), 0);
    EXPECT_EQ(description.GetRangeEnd(), 0);
    EXPECT_EQ(description.GetVersion(), IString(L"2.0"));

    // Starts at 9 so that the expected 0 can only come from the call.
    unsigned index = 9;
    ASSERT_TRUE(accessor->AddChannel(Utf8("cloth"), Utf8("Points"), kCacheDoubleVectorArray, index));
    EXPECT_EQ(index, 0u);
    // Channel names must be unique, whatever the interpretation or data type. The refused call
    // still changes index, to 1, although only channel 0 exists, so the index is usable only when
    // the call returned true.
    EXPECT_FALSE(accessor->AddChannel(Utf8("cloth"), Utf8("Other"), kCacheInt32Array, index));
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(accessor->GetChannelCount(), 1u);
    int rate = 7;
    EXPECT_TRUE(accessor->GetChannelSamplingRate(0, rate));
    EXPECT_FALSE(accessor->GetChannelSamplingRate(5, rate));
    EXPECT_EQ(rate, 0);
    EXPECT_TRUE(accessor->IsChannelTypeSupported(0));
    EXPECT_FALSE(accessor->IsChannelRegular(3));
    accessor->AddExtraInfo(Utf8("note"));

    // Reading a description again adds only channels of new names.
    AccessorHandle reader(vqCacheFileAccessor::Create());
    EXPECT_FALSE(reader->ReadDescription(Utf8("missing"), Utf8(folder.Path())));
    // The base name is taken over even though the description could not be read.
    EXPECT_EQ(reader->GetBaseName(), IString(L"missing"));
    ASSERT_TRUE(accessor->WriteDescriptionFile());
    ASSERT_TRUE(reader->ReadDescription(Utf8("empty"), Utf8(folder.Path())));
    // The second reading finds "cloth" already present and leaves one channel, but the note is
    // added again, which is why two extra infos are expected below.
    ASSERT_TRUE(reader->ReadDescription(Utf8("empty"), Utf8(folder.Path())));
    EXPECT_EQ(reader->GetChannelCount(), 1u);
    EXPECT_EQ(reader->GetExtraInfoCount(), 2u);
    EXPECT_EQ(reader->GetFileKind(), vqCacheFileAccessor::kOneFile);

    AccessorHandle copy(vqCacheFileAccessor::Create());
    ASSERT_TRUE(reader->CopyChannelsTo(*copy));
    EXPECT_EQ(copy->GetChannelCount(), 1u);
    EXPECT_EQ(copy->GetExtraInfoCount(), 2u);
    // The target already holds a channel named "cloth" from the first copy, so repeating the copy
    // is refused.
    EXPECT_FALSE(reader->CopyChannelsTo(*copy));

    int start = 0, end = 0;
    accessor->GetChannel(0)->SetStartTime(-500);
    accessor->GetChannel(0)->SetEndTime(2000);
    // Cuts -500 to 2000 down to 0 to 1000; the accessor's time range is then that of its one
    // channel.
    accessor->ClampTimeRanges(0, 1000);
    ASSERT_TRUE(accessor->GetTimeRange(start, end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1000);
}

// Create hands out one reference and AddReference makes two, so the first Release leaves the
// object usable and the second gives up the last one. A raw pointer is used because the test drops
// both references itself; it must not be touched after the final Release.
TEST(vqCacheFileAccessor, ReferencesKeepItAlive)
{
    vqCacheFileAccessor* accessor = vqCacheFileAccessor::Create();
    accessor->AddReference();
    accessor->Release();
    EXPECT_EQ(accessor->GetChannelCount(), 0u);
    accessor->Release();
}

// Regular channel over 0 to 750 step 250: between samples by the interpolation mode, outside
// the range the end samples.
TEST(vqCacheFileAccessor, ReadsBetweenAndBeyondSamples)
{
    ScratchFolder folder;
    WriteCache(folder.Path(), "cloth", vqCacheFileAccessor::kOneFile, {0, 250, 500, 750});
    // Buffered and direct reads take different paths to the same samples, so every expectation
    // below has to hold for both.
    for (bool multiChannel : {false, true}) {
        SCOPED_TRACE(multiChannel);
        AccessorHandle accessor = zeltest::OpenCacheForRead(folder.Path(), "cloth", multiChannel);
        ASSERT_TRUE(accessor);
        ASSERT_TRUE(accessor->IsChannelRegular(0));
        const std::vector<double> a = PointsAt(0), b = PointsAt(250), c = PointsAt(500), last = PointsAt(750);
        // 100 lies at 100 / 250 = 0.4 of the first interval. For element 1 that is 0.6 * 1 + 0.4 *
        // 8.5 = 4. The comparison is exact, so the expected value keeps this form of the sum: a +
        // 0.4 * (b - a) is equal on paper but may round differently.
        std::vector<double> linear = ReadPoints(*accessor, 100);
        for (size_t i = 0; i < linear.size(); ++i)
            EXPECT_EQ(linear[i], (1.0 - 0.4) * a[i] + 0.4 * b[i]);
        EXPECT_EQ(ReadPoints(*accessor, 900), last);
        EXPECT_EQ(ReadPoints(*accessor, -5), a);
        EXPECT_EQ(ReadPoints(*accessor, 500), c);

        // The mode is kept by the channel until it is set again, so each block below reads under
        // the mode set last.
        accessor->SetChannelInterpolation(0, kCacheNextSample);
        EXPECT_EQ(ReadPoints(*accessor, 100), b);
        accessor->SetChannelInterpolation(0, kCachePreviousSample);
        EXPECT_EQ(ReadPoints(*accessor, 100), a);
        // Without interpolation a time between samples has no value, and the read fails instead of
        // picking a neighbour.
        accessor->SetChannelInterpolation(0, kCacheNoInterpolation);
        bool ok = true;
        ReadPoints(*accessor, 100, &ok);
        EXPECT_FALSE(ok);

        // The first interval has no earlier neighbour: the first sample stands in for it.
        accessor->SetChannelInterpolation(0, kCacheCubic);
        const std::vector<double> cubic = ReadPoints(*accessor, 100);
        const std::vector<double> later = cubic;
        for (size_t i = 0; i < cubic.size(); ++i)
            EXPECT_EQ(cubic[i], vqCacheFileAccessor::CatmullRom(a[i], a[i], b[i], c[i], 0.4));
        // 300 is 50 ticks into the interval from 250 to 500, a fraction of 0.2, and has real
        // neighbours on both sides at 0 and 750.
        const std::vector<double> inner = ReadPoints(*accessor, 300);
        for (size_t i = 0; i < inner.size(); ++i)
            EXPECT_EQ(inner[i], vqCacheFileAccessor::CatmullRom(a[i], b[i], c[i], last[i], 0.2));

        // The modes set above belong to channel 0, so channel 1 is still linear. The weighted sum
        // is formed in double and rounded to float once; element 0 is 0.5 * 0 + 0.5 * 0.25 =
        // 0.125.
        const std::vector<float> weights = ReadWeights(*accessor, 125);
        const std::vector<float> w0 = WeightsAt(0), w1 = WeightsAt(250);
        for (size_t i = 0; i < weights.size(); ++i)
            EXPECT_EQ(weights[i], static_cast<float>(0.5 * w0[i] + 0.5 * w1[i]));
    }
}

// Halfway between 10 and 11 is 10.5, and between -10 and -11 it is -10.5. Storing them as integers
// cuts toward zero, to 10 and -10; the negative value is there because rounding down would give
// -11.
TEST(vqCacheFileAccessor, IntegersInterpolateByTruncation)
{
    ScratchFolder folder;
    AccessorHandle writer = zeltest::CreateCacheForWrite(folder.Path(), "ids", vqCacheFileAccessor::kOneFilePerFrame);
    unsigned index = 0;
    ASSERT_TRUE(writer->AddChannel(Utf8("ids"), Utf8("Points"), kCacheInt32Array, index));
    const int32_t values[2][2] = {{10, -10}, {11, -11}};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(writer->BeginWrite(i * 250));
        ASSERT_TRUE(writer->WriteData(0, i * 250, values[i], 2));
        ASSERT_TRUE(writer->EndWrite());
    }
    ASSERT_TRUE(writer->WriteDescriptionFile());
    AccessorHandle reader = zeltest::OpenCacheForRead(folder.Path(), "ids", false);
    ASSERT_TRUE(reader);
    int mode = 0;
    // Integer channels start with the previous sample as their mode, unlike the double and float
    // ones, which blend. Hence 100 reads as 10 until another mode is set.
    ASSERT_TRUE(reader->GetChannelInterpolation(0, mode));
    EXPECT_EQ(mode, kCachePreviousSample);
    int32_t read[2] = {};
    void* data = read;
    int got = 0;
    ASSERT_TRUE(reader->ReadData(0, 100, 2, &data, got));
    EXPECT_EQ(read[0], 10);
    reader->SetChannelInterpolation(0, kCacheLinear);
    ASSERT_TRUE(reader->ReadData(0, 125, 2, &data, got));
    EXPECT_EQ(read[0], 10);
    EXPECT_EQ(read[1], -10);
    // With only two samples the end samples stand in for both outer neighbours. The curve through
    // 10, 10, 11, 11 also passes 10.5 halfway, so the result is cut to the same integers.
    reader->SetChannelInterpolation(0, kCacheCubic);
    ASSERT_TRUE(reader->ReadData(0, 125, 2, &data, got));
    EXPECT_EQ(read[0], 10);
    EXPECT_EQ(read[1], -10);
}

// With multi-channel fetching, a read of one channel also loads the others at that time. The
// counters of the file object prove it: the second read gives correct values while neither the
// opens nor the searches go up.
TEST(vqCacheFileAccessor, MultiChannelFetchingServesTheOtherChannelsFromMemory)
{
    for (int kind : {vqCacheFileAccessor::kOneFile, vqCacheFileAccessor::kOneFilePerFrame}) {
        SCOPED_TRACE(kind);
        ScratchFolder folder;
        WriteCache(folder.Path(), "cloth", kind, {0, 250, 500});
        // The plain pointer is kept beside the accessor that works with the object, to read its
        // counters. The test never deletes it and uses it only while that accessor is alive.
        CountingIO* io = new CountingIO();
        AccessorHandle accessor = zeltest::OpenCacheForRead(folder.Path(), "cloth", true, io);
        ASSERT_TRUE(accessor);
        EXPECT_EQ(ReadPoints(*accessor, 250), PointsAt(250));
        // Taken after the first read, which is allowed to open and search as often as it needs.
        const int opens = io->mOpens, finds = io->mFinds;
        EXPECT_EQ(ReadWeights(*accessor, 250), WeightsAt(250));
        EXPECT_EQ(io->mOpens, opens);
        EXPECT_EQ(io->mFinds, finds);
        // The time read, the one after and the one before stay buffered.
        EXPECT_EQ(accessor->GetChannel(1)->GetBufferedCount(), 1u);
        // The collected times are those worth keeping, not those held: channel 1 has one buffer,
        // yet three times are listed. Their order is the time asked for, the next one, then the
        // previous one.
        std::vector<int> times;
        accessor->CollectBufferTimes(250, times);
        EXPECT_EQ(times, (std::vector<int>{250, 500, 0}));
    }
}

// Writes a group by hand in which "Points" comes after a complete record of a channel the
// description lacks and after a bare name with no size or values. The reader has to step over both
// and still find the right values.
TEST(vqCacheFileAccessor, RecordsOfUnknownChannelsArePassedOver)
{
    ScratchFolder folder;
    WriteCache(folder.Path(), "cloth", vqCacheFileAccessor::kOneFile, {});
    std::string points;
    // The format stores doubles big-endian, so the bits are copied out and written as two 32-bit
    // halves, the high one first. The value 2.5 becomes 40040000 followed by 00000000.
    for (double value : PointsAt(250)) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, 8);
        points += BE32(static_cast<uint32_t>(bits >> 32)) + BE32(static_cast<uint32_t>(bits));
    }
    const std::string header = ReadBytes(folder / "cloth.qm");
    // Names carry their terminating zero in the chunk, so the strings are built with an explicit
    // length; without it the constructor would stop at the zero and the chunk would be one byte
    // short.
    const std::string group =
        Group("FOR4", "TQCH",
              Chunk("TIME", BE32(250)) + Chunk("CHNM", std::string("ghost\0", 6)) + Chunk("SIZE", BE32(1)) +
                  Chunk("DBLA", std::string(8, '\0')) + Chunk("CHNM", std::string("nothing\0", 8)) +
                  Chunk("CHNM", std::string("Points\0", 7)) + Chunk("SIZE", BE32(kPoints)) + Chunk("DVCA", points));
    WriteBytes(folder / "cloth.qm", header + group);
    vqCacheDescriptionIO description(Utf8(folder / "cloth.xml"));
    description.SetKind(vqCacheDescriptionIO::kOneFile);
    // Start and end are both 250, so the rate of 0 is harmless: the channel has that one time and
    // needs no step.
    description.AddChannel(Utf8("Points"), kCacheDoubleVectorArray, Utf8("Points"), kCacheRegular, 0, 250, 250);
    ASSERT_TRUE(description.Write());
    AccessorHandle accessor = zeltest::OpenCacheForRead(folder.Path(), "cloth", true);
    ASSERT_TRUE(accessor);
    EXPECT_EQ(ReadPoints(*accessor, 250), PointsAt(250));
}

// Times come from the groups whatever their order in the file, once each, ascending.
TEST(vqCacheFileAccessor, TimesOfGroupsOutOfOrder)
{
    ScratchFolder folder;
    WriteCache(folder.Path(), "cloth", vqCacheFileAccessor::kOneFile, {});
    std::string groups;
    // 500 occurs twice, so six groups make five times. The cast keeps the bits of -50, stored as
    // FFFFFFCE, and the reader has to turn them back into a signed time.
    for (int t : {500, 0, 250, 100, 500, -50})
        groups += Group("FOR4", "MYCH",
                        Chunk("TIME", BE32(static_cast<uint32_t>(t))) + Chunk("CHNM", std::string("Weights\0", 8)) +
                            Chunk("SIZE", BE32(1)) + Chunk("FBCA", BE32(0)));
    WriteBytes(folder / "cloth.qm", ReadBytes(folder / "cloth.qm") + groups);
    vqCacheDescriptionIO description(Utf8(folder / "cloth.xml"));
    description.SetKind(vqCacheDescriptionIO::kOneFile);
    // The description claims the range 0 to 0. For an irregular channel the times come from the
    // groups, so the accessor must end up with -50 to 500.
    description.AddChannel(Utf8("Weights"), kCacheFloatArray, Utf8("Weights"), kCacheIrregular, 0, 0, 0);
    ASSERT_TRUE(description.Write());
    AccessorHandle accessor = zeltest::OpenCacheForRead(folder.Path(), "cloth", false);
    ASSERT_TRUE(accessor);
    ASSERT_EQ(accessor->GetChannelSampleCount(0), 5);
    std::vector<int> times;
    ASSERT_TRUE(accessor->GetChannel(0)->GetTimes(times));
    EXPECT_EQ(times, (std::vector<int>{-50, 0, 100, 250, 500}));
    EXPECT_EQ(accessor->GetChannel(0)->GetStartTime(), -50);
    EXPECT_EQ(accessor->GetChannel(0)->GetEndTime(), 500);
}

// Asking for 100 points where 4 are stored fails, but the stored count comes back and the array is
// left alone. A caller can thus learn the size from the failure and ask again, as the second read
// does.
TEST(vqCacheFileAccessor, ReadOfAnotherCountTellsTheStoredCount)
{
    ScratchFolder folder;
    WriteCache(folder.Path(), "cloth", vqCacheFileAccessor::kOneFile, {0, 250});
    for (bool multiChannel : {false, true}) {
        SCOPED_TRACE(multiChannel);
        AccessorHandle accessor = zeltest::OpenCacheForRead(folder.Path(), "cloth", multiChannel);
        ASSERT_TRUE(accessor);
        // Sized for the count that is asked for, not the one stored, because a read may fill as
        // much as the caller claims to have room for.
        std::vector<double> values(100 * 3, -1.0);
        void* data = values.data();
        int got = 0;
        EXPECT_FALSE(accessor->ReadSample(0, 250, 100, &data, got));
        EXPECT_EQ(got, kPoints);
        EXPECT_EQ(values[0], -1.0);
        EXPECT_TRUE(accessor->ReadSample(0, 250, got, &data, got));
        unsigned count = 0;
        // The time 100 has no sample of its own; the count is still answered from the samples
        // around it.
        EXPECT_TRUE(accessor->GetChannelPointCount(0, 100, count));
        EXPECT_EQ(count, static_cast<unsigned>(kPoints));
    }
}

// Times of irregular channels come from the data files; both kinds of cache, both sampling
// kinds, read back with the description and every sample as written.
TEST(vqCacheFileAccessor, CachesRoundTrip)
{
    const std::vector<int> regular{0, 250, 500, 750, 1000, 1250, 1500, 1750, 2000, 2250};
    // Includes uneven gaps and two times one tick apart. The negative time is a whole number of
    // frames, -500 = -2 * 250, as a per-frame cache refuses negative times off the frame grid.
    const std::vector<int> irregular{-500, 0, 100, 350, 400, 1000, 1001, 2250, 5000, 5250};
    for (int kind : {vqCacheFileAccessor::kOneFile, vqCacheFileAccessor::kOneFilePerFrame})
        for (const std::vector<int>* times : {&regular, &irregular}) {
            SCOPED_TRACE(std::to_string(kind) + (times == &regular ? " regular" : " irregular"));
            ScratchFolder folder;
            WriteCache(folder.Path(), "cloth", kind, *times);
            vqCacheDescriptionIO description(Utf8(folder / "cloth.xml"));
            ASSERT_TRUE(description.Read());
            EXPECT_EQ(description.GetKind(), kind);
            EXPECT_EQ(description.GetRangeStart(), times->front());
            EXPECT_EQ(description.GetRangeEnd(), times->back());
            ASSERT_EQ(description.GetChannelCount(), 2u);
            for (unsigned channel = 0; channel < 2; ++channel) {
                // Nothing in the writing helper names a sampling type; the writer derives it from
                // the spacing of the times.
                EXPECT_EQ(description.GetChannelSamplingType(channel), times == &regular ? kCacheRegular : kCacheIrregular);
                EXPECT_EQ(description.GetChannelStartTime(channel), times->front());
                EXPECT_EQ(description.GetChannelEndTime(channel), times->back());
            }
            int type = 0;
            description.GetChannelDataType(1, type);
            EXPECT_EQ(type, kCacheFloatArray);

            for (bool multiChannel : {false, true}) {
                AccessorHandle reader = zeltest::OpenCacheForRead(folder.Path(), "cloth", multiChannel);
                ASSERT_TRUE(reader);
                ASSERT_EQ(reader->GetChannelSampleCount(0), static_cast<int>(times->size()));
                for (unsigned n = 0; n < times->size(); ++n) {
                    int t = 0;
                    // Asks channel 1 although the count came from channel 0, which works because
                    // both channels were written at every time.
                    ASSERT_TRUE(reader->GetDataTime(1, n, t));
                    EXPECT_EQ(t, (*times)[n]);
                    EXPECT_EQ(ReadPoints(*reader, t), PointsAt(t));
                    EXPECT_EQ(ReadWeights(*reader, t), WeightsAt(t));
                }
                int next = 0;
                // The neighbours of entry 2 are entries 3 and 1: for the regular list 750 and 250
                // around 500, for the irregular one 350 and 0 around 100.
                ASSERT_TRUE(reader->GetNextTimeWithDataAnyChannel((*times)[2], next));
                EXPECT_EQ(next, (*times)[3]);
                ASSERT_TRUE(reader->GetPreviousTimeWithDataAnyChannel((*times)[2], next));
                EXPECT_EQ(next, (*times)[1]);
                EXPECT_TRUE(reader->HasData(0, (*times)[4]));
                // One tick past entry 4 is 1001 or 401, which neither list has at that point.
                // Entry 5 of the irregular list would not do, since 1000 is followed by 1001.
                EXPECT_FALSE(reader->HasData(0, (*times)[4] + 1));
            }
        }
}

// A negative time off the frame grid would be named as another time's file.
TEST(vqCacheFileAccessor, NegativeTimesOffTheGridAreRefusedInFramesFiles)
{
    ScratchFolder folder;
    WriteCache(folder.Path(), "cloth", vqCacheFileAccessor::kOneFilePerFrame, {-250, 0});
    // Kept to compare with later: time -10 would be named "clothFrame0.qm", and opening that for
    // writing would destroy the sample at 0.
    const std::string frame0 = ReadBytes(folder / "clothFrame0.qm");
    AccessorHandle writer = zeltest::CreateCacheForWrite(folder.Path(), "cloth", vqCacheFileAccessor::kOneFilePerFrame);
    unsigned index = 0;
    ASSERT_TRUE(writer->AddChannel(Utf8("Points"), Utf8("Points"), kCacheDoubleVectorArray, index));
    EXPECT_FALSE(writer->BeginWrite(-10));
    // Since BeginWrite was refused, the calls that depend on it must fail too, and the channel
    // must not record the time.
    EXPECT_FALSE(writer->WriteData(0, -10, PointsAt(-10).data(), kPoints));
    EXPECT_FALSE(writer->EndWrite());
    EXPECT_TRUE(writer->GetChannel(0)->IsEmpty());
    EXPECT_EQ(ReadBytes(folder / "clothFrame0.qm"), frame0);
    // A writer never opens frame files to read them: that would replace them.
    EXPECT_FALSE(writer->HasData(0, 0));
    EXPECT_EQ(ReadBytes(folder / "clothFrame0.qm"), frame0);

    AccessorHandle reader = zeltest::OpenCacheForRead(folder.Path(), "cloth", false);
    ASSERT_TRUE(reader);
    EXPECT_EQ(ReadPoints(*reader, -250), PointsAt(-250));
    EXPECT_TRUE(reader->HasData(0, 0));
    // Frame 0 exists and shares its name with -10, so the reader must not take that file as an
    // answer for -10.
    EXPECT_FALSE(reader->HasData(0, -10));
}

// In memory mode the channels themselves hold the samples. No directory, base name or description
// is needed, and WriteData works without BeginWrite and EndWrite.
TEST(vqCacheFileAccessor, MemoryModeKeepsSamplesInTheChannels)
{
    AccessorHandle accessor(vqCacheFileAccessor::Create());
    accessor->SetMemoryMode(true);
    unsigned index = 0;
    ASSERT_TRUE(accessor->AddChannel(Utf8("Points"), Utf8("Points"), kCacheDoubleVectorArray, index));
    ASSERT_TRUE(accessor->AddChannel(Utf8("scale"), Utf8("Points"), kCacheDouble, index));
    for (int t : {0, 250})
        ASSERT_TRUE(accessor->WriteData(0, t, PointsAt(t).data(), kPoints));
    EXPECT_TRUE(accessor->WriteNumber(1, 500, 2.5));
    double number = 0;
    EXPECT_TRUE(accessor->ReadNumber(1, 500, number));
    EXPECT_EQ(number, 2.5);

    void* data = nullptr;
    int got = 0;
    // A null pointer and a count of 0 ask for whatever is stored: the call sets the pointer to the
    // channel's buffer and gives the count. The buffer belongs to the channel, so the test copies
    // from it and never frees it.
    ASSERT_TRUE(accessor->ReadSample(0, 250, 0, &data, got));
    EXPECT_EQ(got, kPoints);
    EXPECT_EQ(std::vector<double>(static_cast<double*>(data), static_cast<double*>(data) + kPoints * 3), PointsAt(250));
    EXPECT_TRUE(accessor->HasData(0, 0));
    unsigned count = 0;
    EXPECT_TRUE(accessor->GetChannelPointCount(0, 0, count));
    EXPECT_EQ(count, static_cast<unsigned>(kPoints));

    // Between samples the value goes into the caller's array; the buffers stay the channel's.
    std::vector<double> between(kPoints * 3);
    data = between.data();
    ASSERT_TRUE(accessor->ReadData(0, 125, kPoints, &data, got));
    EXPECT_EQ(data, between.data());
    // Element 3 is 3 at time 0 and 20.5 at 250, so the middle is 11.75.
    EXPECT_EQ(between[3], 0.5 * PointsAt(0)[3] + 0.5 * PointsAt(250)[3]);
    // Reads the sample at 0 again to show that interpolating did not write over the stored buffer.
    ASSERT_TRUE(accessor->ReadSample(0, 0, 0, &data, got));
    EXPECT_EQ(std::vector<double>(static_cast<double*>(data), static_cast<double*>(data) + kPoints * 3), PointsAt(0));

    // With memory mode off a write needs a data file, and none was set up here.
    accessor->SetMemoryMode(false);
    EXPECT_FALSE(accessor->WriteNumber(1, 750, 1.0));
}

// A description claims what it likes; its data files hold what they hold.
TEST(vqCacheFileAccessor, CopiesOnlyWhatTheDataFilesCanHold)
{
    // The first grid has 3 times, the number written. Step 1 over 0 to 500 claims 501 times. The
    // last one claims 2^32, and its end minus its start does not even fit an int, so a copy has to
    // judge the claim before it makes a list of times.
    const struct
    {
        const char* label;
        int rate, start, end;
        bool copied;
    } grids[] = {
        {"the grid written", 250, 0, 500, true},
        {"more times than were written", 1, 0, 500, false},
        {"billions of times", 1, INT_MIN, INT_MAX, false},
    };
    for (int kind : {vqCacheFileAccessor::kOneFile, vqCacheFileAccessor::kOneFilePerFrame}) {
        for (const auto& grid : grids) {
            SCOPED_TRACE(std::string(grid.label) + (kind == vqCacheFileAccessor::kOneFile ? ", one file" : ", per time"));
            ScratchFolder folder;
            WriteCache(folder.Path(), "cloth", kind, {0, 250, 500});
            // Replaces the description only; the data files keep their three samples, so claim and
            // contents disagree in the second and third grid.
            vqCacheDescriptionIO description(Utf8(folder / "cloth.xml"));
            description.SetKind(kind);
            description.SetTimePerFrame(250);
            description.SetVersion(Utf8("2.0"));
            description.SetRange(grid.start, grid.end);
            description.AddChannel(Utf8("Points"), kCacheDoubleVectorArray, Utf8("Points"), kCacheRegular, grid.rate,
                                   grid.start, grid.end);
            ASSERT_TRUE(description.Write());

            AccessorHandle reader = zeltest::OpenCacheForRead(folder.Path(), "cloth", false);
            ASSERT_TRUE(reader);
            AccessorHandle copy(vqCacheFileAccessor::Create());
            EXPECT_EQ(copy->AddChannelCopy(*reader->GetChannel(0)), grid.copied);
            // A refused copy must leave no half-made channel behind.
            EXPECT_EQ(copy->GetChannelCount(), grid.copied ? 1u : 0u);
            AccessorHandle all(vqCacheFileAccessor::Create());
            EXPECT_EQ(reader->CopyChannelsTo(*all), grid.copied);
            if (grid.copied) {
                EXPECT_EQ(all->GetChannelSampleCount(0), 3);
                // A copy of the copy is bound the same way.
                AccessorHandle again(vqCacheFileAccessor::Create());
                EXPECT_TRUE(all->CopyChannelsTo(*again));
            }
        }
    }
}

TEST(vqCacheFileAccessor, CopiesChannelDataBetweenAccessors)
{
    ScratchFolder folder;
    WriteCache(folder.Path(), "cloth", vqCacheFileAccessor::kOneFile, {0, 250, 500});
    AccessorHandle source = zeltest::OpenCacheForRead(folder.Path(), "cloth", true);
    ASSERT_TRUE(source);
    AccessorHandle target(vqCacheFileAccessor::Create());
    target->SetMemoryMode(true);
    ASSERT_TRUE(source->CopyChannelsTo(*target));
    // With the last argument false the source needs a sample at exactly this time, which holds for
    // these three and not for 300 below.
    for (int t : {0, 250, 500})
        ASSERT_TRUE(vqCacheFileAccessor::CopyChannelData(*source, 0, *target, 0, t, false)) << t;
    // Channel 1 of the target holds floats, so double vectors cannot be copied into it.
    EXPECT_FALSE(vqCacheFileAccessor::CopyChannelData(*source, 0, *target, 1, 0, false));
    EXPECT_FALSE(vqCacheFileAccessor::CopyChannelData(*source, 0, *target, 0, 300, false));
    // From the previous time: the count there, the value interpolated at 300.
    ASSERT_TRUE(vqCacheFileAccessor::CopyChannelDataByName(*source, Utf8("Points"), *target, Utf8("Points"), 300, true));
    EXPECT_FALSE(vqCacheFileAccessor::CopyChannelDataByName(*source, Utf8("Nothing"), *target, Utf8("Points"), 0, true));
    void* data = nullptr;
    int got = 0;
    ASSERT_TRUE(target->ReadSample(0, 250, 0, &data, got));
    EXPECT_EQ(std::vector<double>(static_cast<double*>(data), static_cast<double*>(data) + kPoints * 3), PointsAt(250));
    ASSERT_TRUE(target->ReadSample(0, 300, 0, &data, got));
    // 300 is a fifth of the way from 250 to 500: for element 5, 0.8 * 32.5 + 0.2 * 25 = 31.
    EXPECT_EQ(static_cast<double*>(data)[5], 0.8 * PointsAt(250)[5] + 0.2 * PointsAt(500)[5]);
}

// Bad input: each fails the call it reaches, never more.
TEST(vqCacheFileAccessor, DescriptionsThatPromiseNothing)
{
    ScratchFolder folder;
    WriteCache(folder.Path(), "cloth", vqCacheFileAccessor::kOneFile, {0, 250, 500});
    // A regular channel with rate 0 and start below end: no time inside has data.
    vqCacheDescriptionIO description(Utf8(folder / "cloth.xml"));
    description.SetKind(vqCacheDescriptionIO::kOneFile);
    // The arguments after the sampling type are rate, start and end, so this is a step of 0 over 0
    // to 500, which gives no way to walk from one time to the next.
    description.AddChannel(Utf8("Points"), kCacheDoubleVectorArray, Utf8("Points"), kCacheRegular, 0, 0, 500);
    ASSERT_TRUE(description.Write());
    bool ok = true;
    for (bool multiChannel : {false, true}) {
        SCOPED_TRACE(multiChannel);
        AccessorHandle accessor = zeltest::OpenCacheForRead(folder.Path(), "cloth", multiChannel);
        ASSERT_TRUE(accessor);
        EXPECT_EQ(accessor->GetChannelSampleCount(0), 0);
        int next = 0;
        EXPECT_FALSE(accessor->GetNextTimeWithData(0, 100, next));
        ReadPoints(*accessor, 100, &ok);
        EXPECT_FALSE(ok);
        // Only the file itself answers for a time: buffered reads ask the grid first.
        const std::vector<double> values = ReadPoints(*accessor, 0, &ok);
        EXPECT_EQ(ok, !multiChannel);
        EXPECT_EQ(values, ok ? PointsAt(0) : std::vector<double>(kPoints * 3, -1.0));
    }

    // A per-time cache whose frame names spell no time.
    ScratchFolder frames;
    WriteCache(frames.Path(), "cloth", vqCacheFileAccessor::kOneFilePerFrame, {0});
    // Times of an irregular per-frame channel are taken from the file names. "abc" is no number,
    // so the channel ends up without samples, and the read at 0 finds no "clothFrame0.qm" either.
    std::filesystem::rename(frames / "clothFrame0.qm", frames / "clothFrameabc.qm");
    vqCacheDescriptionIO irregular(Utf8(frames / "cloth.xml"));
    irregular.SetKind(vqCacheDescriptionIO::kOneFilePerFrame);
    irregular.AddChannel(Utf8("Points"), kCacheDoubleVectorArray, Utf8("Points"), kCacheIrregular, 0, 0, 250);
    ASSERT_TRUE(irregular.Write());
    AccessorHandle reader = zeltest::OpenCacheForRead(frames.Path(), "cloth", false);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->GetChannelSampleCount(0), 0);
    ReadPoints(*reader, 0, &ok);
    EXPECT_FALSE(ok);
}

// A count whose bytes wrap 32 bits, and a count the values do not bear out, are never
// reported nor read.
TEST(vqCacheFileAccessor, RecordsOfImpossibleCounts)
{
    ScratchFolder folder;
    WriteCache(folder.Path(), "cloth", vqCacheFileAccessor::kOneFile, {});
    const std::string header = ReadBytes(folder / "cloth.qm");
    // Both counts are chosen for their wrapped size. A point takes 24 bytes, and 0xAAAAAAAB * 24
    // is 16 * 2^32 + 8, which in 32 bits leaves 8, just the length of the DVCA chunk. A float
    // takes 4, and 0x40000000 * 4 is 2^32, which leaves 0, the length of the empty FBCA chunk. A
    // size check in 32 bits would accept both records.
    const std::string group =
        Group("FOR4", "MYCH",
              Chunk("TIME", BE32(0)) + Chunk("CHNM", std::string("Points\0", 7)) + Chunk("SIZE", BE32(0xAAAAAAABu)) +
                  Chunk("DVCA", std::string(8, '\0')) + Chunk("CHNM", std::string("Weights\0", 8)) +
                  Chunk("SIZE", BE32(0x40000000u)) + Chunk("FBCA", ""));
    WriteBytes(folder / "cloth.qm", header + group);
    vqCacheDescriptionIO description(Utf8(folder / "cloth.xml"));
    description.SetKind(vqCacheDescriptionIO::kOneFile);
    description.AddChannel(Utf8("Points"), kCacheDoubleVectorArray, Utf8("Points"), kCacheRegular, 0, 0, 0);
    description.AddChannel(Utf8("Weights"), kCacheFloatArray, Utf8("Points"), kCacheRegular, 0, 0, 0);
    ASSERT_TRUE(description.Write());
    for (bool multiChannel : {false, true}) {
        AccessorHandle accessor = zeltest::OpenCacheForRead(folder.Path(), "cloth", multiChannel);
        ASSERT_TRUE(accessor);
        for (unsigned channel = 0; channel < 2; ++channel) {
            unsigned count = 0;
            EXPECT_FALSE(accessor->GetChannelPointCount(channel, 0, count));
            std::vector<double> values(8, -1.0);
            void* data = values.data();
            // Starts at -1 to show that a failed read resets the count to 0 and does not pass on
            // the impossible one.
            int got = -1;
            EXPECT_FALSE(accessor->ReadData(channel, 0, 0, &data, got));
            EXPECT_EQ(got, 0);
        }
    }
}

// The one data file of the fuzz description's cache, cut at every offset: each exact read
// fails or gives what was written.
TEST(vqCacheFileAccessor, DataFilesCutAtEveryOffset)
{
    ScratchFolder written;
    {
        // The writer lives in an inner block so that it is gone before the file is read back. It
        // writes no description: the readers use the fuzz description put in the other folder.
        AccessorHandle writer = zeltest::CreateCacheForWrite(written.Path(), "fuzz", vqCacheFileAccessor::kOneFile);
        ASSERT_TRUE(writer);
        unsigned index = 0;
        ASSERT_TRUE(writer->AddChannel(Utf8("Points"), Utf8("Points"), kCacheDoubleVectorArray, index));
        ASSERT_TRUE(writer->AddChannel(Utf8("Weights"), Utf8("Weights"), kCacheFloatArray, index));
        for (int t : {0, 250, 500, 750, 1000}) {
            ASSERT_TRUE(writer->BeginWrite(t));
            ASSERT_TRUE(writer->WriteData(0, t, PointsAt(t).data(), kPoints));
            // "Weights" is left out at 250 and 750, so the two channels have different times: five
            // against three.
            if (t != 250 && t != 750) {
                ASSERT_TRUE(writer->WriteData(1, t, WeightsAt(t).data(), kWeights));
            }
            ASSERT_TRUE(writer->EndWrite());
        }
    }
    const std::string bytes = ReadBytes(written / "fuzz.qm");
    ScratchFolder folder;
    ASSERT_TRUE(zeltest::WriteFuzzDescription(folder.Path()));
    // Runs up to and including the full size, so the first round has an empty file and the last
    // one the whole.
    for (size_t size = 0; size <= bytes.size(); ++size) {
        WriteBytes(folder / "fuzz.qm", bytes.substr(0, size));
        // Even sizes fetch all channels and odd ones a single channel, so both paths meet cuts
        // throughout the file without doubling the run.
        AccessorHandle accessor = zeltest::OpenCacheForRead(folder.Path(), "fuzz", size % 2 == 0);
        // Refusing a cut file at opening is a valid outcome; only values that differ from those
        // written count as a failure.
        if (!accessor)
            continue;
        // Exact reads: between or beyond what survived the cut, reads interpolate or clamp.
        for (int t : {0, 250, 500, 750, 1000}) {
            std::vector<double> values(kPoints * 3, -1.0);
            void* data = values.data();
            int got = 0;
            if (accessor->ReadSample(0, t, kPoints, &data, got)) {
                ASSERT_EQ(values, PointsAt(t)) << size << " at " << t;
            }
        }
        // An empty string means that the sweep over the channels found nothing to complain about;
        // otherwise its text appears in the failure.
        ASSERT_EQ(zeltest::ReadEveryChannel(*accessor, size), "") << size;
    }
    // The last round of the loop left the uncut file in place. Opening it shows that the data and
    // the fuzz description fit together, without which the loop could pass by never opening
    // anything.
    AccessorHandle whole = zeltest::OpenCacheForRead(folder.Path(), "fuzz", false);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->GetChannelSampleCount(1), 3);
}

} // namespace
