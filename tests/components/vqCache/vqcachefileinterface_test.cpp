/*
 * Exercises a cache interface by writing small caches into scratch folders, reading them back and
 * comparing the values. WriteCache makes the input for most tests, PointsAt gives the values
 * expected at a time, and ReadPoints fetches them through the interface. Writing follows a fixed
 * order: open, add channels, then begin, write data and end for each time, then close. The later
 * tests start a background reader on the accessor, which the interface and the thread share by
 * reference count, and check buffering, failed loads, restarts and lifetime.
 */
#include "../../support/scratchfolder.h"
#include "../../support/vqcachechecks.h"

#include "components/vqCache/vqcachechannel.h"
#include "components/vqCache/vqcachefileaccessor.h"
#include "components/vqCache/vqcachefileinterface.h"
#include "components/vqCache/vqcachefileio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

/// A malloc text handed out by the interface, freed when it goes.
struct Text
{
    // Filled through its address by the getters, or assigned from GetName and GetDirectory. One
    // object should receive one text, because a second success would overwrite the pointer and
    // lose the first block.
    char* mText = nullptr;
    // free accepts null, so an object whose getter failed can go as well. Copying a Text would
    // free the same block twice, so keep it local.
    ~Text() { std::free(mText); }
    // A null pointer must not reach the std::string constructor, so it becomes a visible marker
    // that shows up in a failed comparison.
    std::string Str() const { return mText ? mText : "<null>"; }
};

// Two points of three doubles, with the time in the first number of each: 250 gives 250, 1, 2 and
// 250.5, -1, -2. All of these are exact in binary for the times used here, so tests can compare
// with equality.
std::vector<double> PointsAt(int t) { return {t * 1.0, 1.0, 2.0, t + 0.5, -1.0, -2.0}; }

/// A cache "cloth" of two-point double vectors at the times, plus a float channel "w" at
/// every other time (irregular).
void WriteCache(const std::string& folder, int oneFilePerFrame, const std::vector<int>& times)
{
    // A failed ASSERT returns from this helper only; the calling test carries on and then fails at
    // its own open or read. ASSERT also needs the function to return void.
    vqCacheFileInterface cache;
    ASSERT_TRUE(cache.OpenForWrite(folder.c_str(), "cloth", oneFilePerFrame, 250));
    unsigned index = 0;
    ASSERT_TRUE(cache.AddChannel("cloth", "Points", kCacheDoubleVectorArray, &index));
    ASSERT_TRUE(cache.AddChannel("w", "Weights", kCacheFloatArray, &index));
    // The second channel gets index 1, so "cloth" is channel 0 and "w" is channel 1, as the
    // hard-coded indices below and in the tests expect.
    EXPECT_EQ(index, 1u);
    for (size_t i = 0; i < times.size(); ++i) {
        const int t = times[i];
        ASSERT_TRUE(cache.BeginWrite(t));
        // The temporary vector lives until the end of the full expression, so its data is still
        // valid during the call. The last argument counts points, not doubles: 2 stands for six
        // values.
        ASSERT_TRUE(cache.WriteData(0, t, PointsAt(t).data(), 2));
        const float weight = static_cast<float>(t);
        // The last time gets a weight whatever its position. With 0, 250, 500 and 750 the weights
        // lie at 0, 500 and 750, so the gaps are 500 and then 250.
        if (i % 2 == 0 || i + 1 == times.size()) {
            ASSERT_TRUE(cache.WriteData(1, t, &weight, 1));
        }
        ASSERT_TRUE(cache.EndWrite());
    }
    ASSERT_TRUE(cache.Close());
}

// Reads channel 0 into room for exactly two points. The vector is cleared first, so values left
// from an earlier read cannot make a later comparison pass, and the count is checked as well as
// the result.
bool ReadPoints(vqCacheFileInterface& cache, int t, std::vector<double>& values)
{
    values.assign(6, 0.0);
    void* data = values.data();
    int count = 2;
    return cache.ReadData(0, t, &data, &count) && count == 2;
}

TEST(vqCacheFileInterface, OpensForReadingWhatIsThere)
{
    ScratchFolder folder;
    vqCacheFileInterface none;
    // Mind the argument order: OpenForRead takes the name and then the folder, while OpenForWrite
    // takes the folder first.
    EXPECT_FALSE(none.OpenForRead("cloth", folder.Path().c_str())) << "no description";

    WriteCache(folder.Path(), 0, {0, 250, 500});
    // The description stays in the folder, so this open fails because of the data file alone.
    std::filesystem::remove(folder / "cloth.qm");
    vqCacheFileInterface noData;
    EXPECT_FALSE(noData.OpenForRead("cloth", folder.Path().c_str())) << "a one-file cache without its data file";

    ScratchFolder frames;
    WriteCache(frames.Path(), 1, {0, 250});
    for (const char* file : {"clothFrame0.qm", "clothFrame1.qm"})
        std::filesystem::remove(frames / file);
    vqCacheFileInterface perFrame;
    // The name starts with the three bytes of a UTF-8 byte order mark, and the cache is still
    // found. The literal is split because "c" is a hex digit and would otherwise be taken into the
    // \xBF escape.
    EXPECT_TRUE(perFrame.OpenForRead("\xEF\xBB\xBF" "cloth", frames.Path().c_str())) << "frame files are opened when read";
    EXPECT_EQ(perFrame.GetCacheType(), 1);
    std::vector<double> values;
    // The open succeeded without either frame file, so the loss shows up here, at the first read.
    EXPECT_FALSE(ReadPoints(perFrame, 0, values));
}

// Opening for writing begins the data file before any time is written, and closing puts it in
// place of a file with the same name.
TEST(vqCacheFileInterface, AOneFileCacheStartsItsDataFileAtOnce)
{
    ScratchFolder folder;
    vqCacheFileInterface missing;
    EXPECT_FALSE(missing.OpenForWrite((folder / "no/such/folder").c_str(), "x", 0, 250));

    // Stands in for an earlier cache file whose content must survive until Close.
    WriteBytes(folder / "fresh.qm", "old");
    {
        vqCacheFileInterface cache;
        ASSERT_TRUE(cache.OpenForWrite(folder.Path().c_str(), "fresh", 0, 250));
        EXPECT_EQ(cache.GetCacheType(), 0);
        // Two data files are counted although one .qm is written; the .qm of a one-file cache is
        // at index 1, as the test of the UTF-8 answers shows.
        EXPECT_EQ(cache.GetDataFileCount(), 2u);
        // Started beside its name; the old file stays until the new one is whole.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
        EXPECT_EQ(zeltest::ReadBytes(folder / "fresh.qm"), "old");
        EXPECT_TRUE(cache.Close());
    }
    vqCacheFileIffIO io(vqCacheFileIO::kRead);
    ASSERT_TRUE(io.Open(zeltest::Utf8(folder / "fresh.qm")));
    // No channel and no time was written, yet the closed file opens as a cache file with version
    // "0.1" and the times 0 and 1.
    EXPECT_EQ(std::string(io.GetVersion().AsUTF8()), "0.1");
    EXPECT_EQ(io.GetStartTime(), 0);
    EXPECT_EQ(io.GetEndTime(), 1);
}

// Kind 2 is neither one file (0) nor a file per time (1). The call stores name and directory
// before it refuses the kind, so those two change while the file kind and the time per frame keep
// their earlier values.
TEST(vqCacheFileInterface, AnotherKindOfFilesIsRefusedAfterTheNames)
{
    ScratchFolder folder;
    vqCacheFileInterface cache;
    // The accessor exists before any open, so its starting values can be noted here and compared
    // after the refused call.
    const int kind = cache.GetAccessor()->GetFileKind();
    const int timePerFrame = cache.GetTimePerFrame();
    EXPECT_FALSE(cache.OpenForWrite(folder.Path().c_str(), "odd", 2, 100));
    Text name, directory;
    name.mText = cache.GetName();
    directory.mText = cache.GetDirectory();
    EXPECT_EQ(name.Str(), "odd");
    // The directory comes back with a slash at its end even though the folder was passed without
    // one.
    EXPECT_EQ(directory.Str(), folder.Path() + "/");
    EXPECT_EQ(cache.GetAccessor()->GetFileKind(), kind);
    EXPECT_EQ(cache.GetTimePerFrame(), timePerFrame);
}

TEST(vqCacheFileInterface, AnswersForItsChannelsInUtf8)
{
    ScratchFolder folder;
    {
        vqCacheFileInterface cache;
        ASSERT_TRUE(cache.OpenForWrite(folder.Path().c_str(), "q", 0, 250));
        ASSERT_TRUE(cache.AddChannel("gr\xC3\xBC\xC3\x9F", "Points", kCacheDoubleVectorArray));
        // A channel name can be used once: the second add fails although it asks for another data
        // type, and the channel count read back below stays 1.
        EXPECT_FALSE(cache.AddChannel("gr\xC3\xBC\xC3\x9F", "Points", kCacheFloatArray));
        ASSERT_TRUE(cache.BeginWrite(0) && cache.WriteData(0, 0, PointsAt(0).data(), 2) && cache.EndWrite());
        ASSERT_TRUE(cache.BeginWrite(250) && cache.WriteData(0, 250, PointsAt(250).data(), 2) && cache.EndWrite());
        ASSERT_TRUE(cache.Close());
    }
    vqCacheFileInterface cache;
    ASSERT_TRUE(cache.OpenForRead("q", folder.Path().c_str()));
    EXPECT_EQ(cache.GetChannelCount(), 1);
    // The outputs start with values that cannot be right answers, so a call that returns true
    // without writing its output is caught.
    unsigned index = 9;
    EXPECT_TRUE(cache.GetChannelIndex("gr\xC3\xBC\xC3\x9F", &index));
    EXPECT_EQ(index, 0u);
    Text name, interpretation, file;
    ASSERT_TRUE(cache.GetChannelName(0, &name.mText));
    EXPECT_EQ(name.Str(), "gr\xC3\xBC\xC3\x9F");
    ASSERT_TRUE(cache.GetChannelInterpretation(0, &interpretation.mText));
    EXPECT_EQ(interpretation.Str(), "Points");
    ASSERT_TRUE(cache.GetDataFileName(1, &file.mText));
    EXPECT_EQ(file.Str(), folder / "q.qm");
    int type = 0, rate = -1, start = -1, end = -1, next = -1;
    EXPECT_TRUE(cache.GetChannelDataType(0, &type));
    EXPECT_EQ(type, kCacheDoubleVectorArray);
    EXPECT_TRUE(cache.IsChannelRegular(0));
    EXPECT_TRUE(cache.GetChannelSamplingRate(0, &rate));
    EXPECT_EQ(rate, 250);
    EXPECT_TRUE(cache.GetChannelStartTime(0, &start) && cache.GetChannelEndTime(0, &end));
    // Two samples at 0 and 250 span 250, which is also the sampling rate reported above.
    EXPECT_EQ(end - start, 250);
    EXPECT_EQ(cache.GetChannelSampleCount(0), 2u);
    // The search looks past the time it is given: from 0 it answers 250, although 0 has data
    // itself.
    EXPECT_TRUE(cache.GetNextTimeWithDataAnyChannel(0, &next));
    EXPECT_EQ(next, 250);
    unsigned points = 0;
    EXPECT_TRUE(cache.GetChannelPointCount(0, 250, &points));
    EXPECT_EQ(points, 2u);
    // An unknown channel: false, outputs untouched.
    start = -7;
    EXPECT_FALSE(cache.GetChannelStartTime(1, &start));
    EXPECT_EQ(start, -7);
    // The pointer already owns the data file name from above. The refused call has to leave it
    // alone, or that text would be lost.
    EXPECT_FALSE(cache.GetChannelName(-1, &file.mText));
    EXPECT_FALSE(cache.IsChannelRegular(3));
    EXPECT_EQ(cache.GetChannelSampleCount(3), 0u);
    // The sampling rate differs from the start time here: it is written on failure too. It held
    // 250 from the earlier call and is 0 afterwards.
    EXPECT_FALSE(cache.GetChannelSamplingRate(3, &rate));
    EXPECT_EQ(rate, 0);
    EXPECT_FALSE(cache.UseNewDataFileIO()) << "only a cache of a file per time";
}

// Copies from a one-file cache into a cache with a file per time, so the copy does not depend on
// both sides having the same kind. Channels are matched by index; their names differ ("cloth" and
// "points").
TEST(vqCacheFileInterface, CopiesAChannelsValuesAtATime)
{
    ScratchFolder folder;
    WriteCache(folder.Path(), 0, {0, 250, 500});
    vqCacheFileInterface source;
    ASSERT_TRUE(source.OpenForRead("cloth", folder.Path().c_str()));
    vqCacheFileInterface target;
    ASSERT_TRUE(target.OpenForWrite(folder.Path().c_str(), "copy", 1, 250));
    ASSERT_TRUE(target.AddChannel("points", "Points", kCacheDoubleVectorArray));
    // The target must have a time open before values are copied into it, and the copy asks for
    // that same time, 250.
    ASSERT_TRUE(target.BeginWrite(250));
    EXPECT_TRUE(vqCacheFileInterface::CopyChannelData(source, 0, target, 0, 250));
    // The source has 250 and 500 but no sample at 300, and a copy neither interpolates nor takes
    // the nearest one. The refused copy leaves the open time usable, so EndWrite still succeeds.
    EXPECT_FALSE(vqCacheFileInterface::CopyChannelData(source, 0, target, 0, 300)) << "no value at exactly 300";
    ASSERT_TRUE(target.EndWrite());
    ASSERT_TRUE(target.Close());
    vqCacheFileInterface copy;
    ASSERT_TRUE(copy.OpenForRead("copy", folder.Path().c_str()));
    std::vector<double> values;
    ASSERT_TRUE(ReadPoints(copy, 250, values));
    EXPECT_EQ(values, PointsAt(250));
}

// The expected sizes fit taking off a tenth in whole numbers, but at least one, and stopping at 3:
// 25 loses 2 and becomes 23, 4 loses 1 and becomes 3, and 3 stays.
TEST(vqCacheFileInterface, TheReadAheadBufferShrinksByATenth)
{
    vqCacheFileInterface cache;
    vqCacheFileAccessor& accessor = *cache.GetAccessor();
    EXPECT_FALSE(cache.IsReadAheadRunning());
    EXPECT_FALSE(cache.StopReadAhead());
    cache.SetReadAheadBufferSize(2);
    // A size below the minimum is raised to 3 instead of being refused.
    EXPECT_EQ(accessor.GetBufferSize(), 3u);
    const struct
    {
        unsigned mSize;
        unsigned mShrunk;
    } cases[] = {{10, 9}, {25, 23}, {100, 90}, {3, 3}, {4, 3}};
    for (const auto& c : cases) {
        cache.SetReadAheadBufferSize(c.mSize);
        accessor.ShrinkBuffer();
        EXPECT_EQ(accessor.GetBufferSize(), c.mShrunk) << c.mSize;
    }
}

// The read-ahead thread.

/// Waits (without a time limit the test relies on) until the accessor's channel buffers t.
void WaitUntilBuffered(vqCacheFileAccessor& accessor, int t)
{
    // Polls channel 0 up to 20000 times with a sleep of at least one millisecond between tries. It
    // returns without reporting a timeout, so the caller's next read has to show whether the
    // sample arrived.
    unsigned position = 0;
    for (int i = 0; i < 20000 && !accessor.GetChannel(0)->FindSample(t, position, true); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(vqCacheFileInterfaceConcurrency, ReadsAreServedFromTheBuffer)
{
    ScratchFolder folder;
    WriteCache(folder.Path(), 1, {0, 250, 500, 750});
    vqCacheFileInterface cache;
    ASSERT_TRUE(cache.OpenForRead("cloth", folder.Path().c_str()));
    // Four places for four times, so 250 and 500 can both be held at once.
    cache.SetReadAheadBufferSize(4);
    ASSERT_TRUE(cache.StartReadAhead(0));
    EXPECT_FALSE(cache.StartReadAhead(0)) << "a second start";
    EXPECT_TRUE(cache.IsReadAheadRunning());
    std::vector<double> values;
    ASSERT_TRUE(ReadPoints(cache, 0, values));
    EXPECT_EQ(values, PointsAt(0));
    // With 250 and 500 in memory their files are no longer needed.
    WaitUntilBuffered(*cache.GetAccessor(), 250);
    WaitUntilBuffered(*cache.GetAccessor(), 500);
    // Once the files are gone from disk, a successful read of 250 or 500 can come from memory
    // alone.
    for (const char* file : {"clothFrame1.qm", "clothFrame2.qm"})
        std::filesystem::remove(folder / file);
    ASSERT_TRUE(ReadPoints(cache, 250, values));
    EXPECT_EQ(values, PointsAt(250));
    ASSERT_TRUE(ReadPoints(cache, 500, values));
    EXPECT_EQ(values, PointsAt(500));
    ASSERT_TRUE(ReadPoints(cache, 750, values));
    EXPECT_EQ(values, PointsAt(750));
    EXPECT_TRUE(cache.StopReadAhead());
    // Stopping reports whether there was something to stop, so a second call answers false.
    EXPECT_FALSE(cache.StopReadAhead());
    EXPECT_FALSE(cache.IsReadAheadRunning());
}

// Runs the same checks on both kinds of cache. The description still lists 750 while the data for
// it is gone, and a reader waiting for that time must get a failure and not hang.
TEST(vqCacheFileInterfaceConcurrency, ATimeTheThreadCannotLoadFailsTheRead)
{
    for (int kind : {0, 1}) {
        ScratchFolder folder;
        // With 250 per frame, 750 is frame 3, the file removed below.
        WriteCache(folder.Path(), kind, {0, 250, 500, 750, 1000});
        vqCacheFileInterface cache;
        ASSERT_TRUE(cache.OpenForRead("cloth", folder.Path().c_str()));
        ASSERT_TRUE(cache.StartReadAhead(0));
        vqCacheFileAccessor& accessor = *cache.GetAccessor();
        if (kind == 1) {
            // Deleted while reading ahead, before the thread reached it.
            std::filesystem::remove(folder / "clothFrame3.qm");
        } else {
            // The data file's group of 750 renamed under the thread's feet: a one-file cache
            // whose file was replaced by one without that time.
            ScratchFolder other;
            // Only cloth.qm is moved over. The description in the first folder stays, so the cache
            // still expects a sample at 750 that the new file does not hold.
            WriteCache(other.Path(), 0, {0, 250, 500, 1000});
            std::filesystem::rename(other / "cloth.qm", folder / "cloth.qm");
            // The restart makes the thread work on the replaced file; the rename by itself would
            // not show that.
            cache.StopReadAhead();
            ASSERT_TRUE(cache.StartReadAhead(0)) << "started again on the new file";
        }
        std::vector<double> values(6);
        void* data = values.data();
        int count = 0;
        // Reads go through the accessor and not the interface, with the wanted point count as the
        // third argument and the stored count returned in the last.
        for (int t : {0, 250, 500}) {
            ASSERT_TRUE(accessor.ReadSample(0, t, 2, &data, count)) << t;
            EXPECT_EQ(values, PointsAt(t));
        }
        EXPECT_FALSE(accessor.ReadSample(0, 750, 2, &data, count)) << "no wait without end";
        EXPECT_FALSE(accessor.ReadSample(0, 750, 2, &data, count)) << "asked again, tried again";
        // One time that cannot be loaded does not end the reading ahead: the time after it is
        // still delivered.
        ASSERT_TRUE(accessor.ReadSample(0, 1000, 2, &data, count));
        EXPECT_EQ(values, PointsAt(1000));
        // Two points are stored and three are asked for. The call has to refuse before it copies,
        // because the vector has room for just six doubles.
        EXPECT_FALSE(accessor.ReadSample(0, 1000, 3, &data, count)) << "another count";
        EXPECT_EQ(count, 2);
        EXPECT_GE(accessor.GetBufferSize(), 3u);
        EXPECT_TRUE(cache.StopReadAhead());
    }
}

// Mixes reads, queries and buffer resizes on the test's thread while the reading thread loads
// files. Only the points and their count are checked; the other calls are there to touch shared
// state at the same moment.
TEST(vqCacheFileInterfaceConcurrency, QueriesBesideTheThreadAreSafe)
{
    ScratchFolder folder;
    std::vector<int> times;
    for (int t = 0; t <= 5000; t += 250)
        times.push_back(t);
    WriteCache(folder.Path(), 1, times);
    vqCacheFileInterface cache;
    ASSERT_TRUE(cache.OpenForRead("cloth", folder.Path().c_str()));
    ASSERT_TRUE(cache.StartReadAhead(0));
    cache.SetReadAheadBufferSize(6);
    // Three passes over 21 times: each new round jumps from 5000 back to 0, so the buffer has to
    // follow a backward step as well as steady progress.
    for (int round = 0; round < 3; ++round)
        for (int t : times) {
            std::vector<double> values;
            ASSERT_TRUE(ReadPoints(cache, t, values)) << t;
            unsigned points = 0;
            EXPECT_TRUE(cache.GetChannelPointCount(0, t, &points));
            int next = 0;
            cache.GetNextTimeWithData(1, t, &next);
            cache.GetChannelSampleCount(1);
            float weight = 0.0f;
            void* data = &weight;
            int count = 1;
            // Asks for a time 100 past a grid time, where no weight is stored. The result is left
            // unchecked on purpose, as it depends on how such times are answered.
            cache.ReadData(1, t + 100, &data, &count);
            // The size runs through 3 to 7 as the times advance: 1000 gives 3 + 4 % 5 = 7 and 1250
            // gives 3 + 5 % 5 = 3. So the buffer both grows and shrinks under the thread.
            cache.SetReadAheadBufferSize(3 + static_cast<unsigned>(t / 250) % 5);
        }
    EXPECT_TRUE(cache.StopReadAhead());
    ASSERT_TRUE(cache.StartReadAhead(0)) << "started again after a stop";
    std::vector<double> values;
    ASSERT_TRUE(ReadPoints(cache, 5000, values));
    EXPECT_EQ(values, PointsAt(5000));
}

TEST(vqCacheFileInterfaceConcurrency, AVerboseThreadPrintsHowFullTheBufferIs)
{
    ScratchFolder folder;
    WriteCache(folder.Path(), 1, {0, 250, 500, 750});
    zeltest::AccessorHandle accessor = zeltest::OpenCacheForRead(folder.Path(), "cloth", false);
    ASSERT_TRUE(accessor);
    accessor->SetBufferSize(4);
    // The argument true switches on the printed message, and it stays in force after the stop,
    // which the check of the output relies on.
    ASSERT_TRUE(accessor->startMultiThreadRead(true));
    // Stopped before any reader moved: the thread has loaded nothing, and the step is taken here.
    ASSERT_TRUE(accessor->StopMultiThreadRead());
    for (int i = 0; i < 20000 && accessor->GetReferenceCount() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A count of 1 means the thread has let go of the accessor. From here on only the test loads
    // samples, so the fill level and the captured output are predictable.
    ASSERT_EQ(accessor->GetReferenceCount(), 1);
    // Around 250 the list is 250, 500, 750 and 0; the first two are in memory.
    accessor->SetCurrentTime(250);
    // Does by hand what the thread would do for two of the four places: 2 of 4 gives the 50%
    // expected below.
    ASSERT_TRUE(accessor->BufferTime(250, {}, accessor->GetFileIO()));
    ASSERT_TRUE(accessor->BufferTime(500, {}, accessor->GetFileIO()));
    int t = 0;
    testing::internal::CaptureStdout();
    // Picks the first time of the list that is not in memory. 250 and 500 are loaded, so the
    // answer is 750, ahead of 0, which comes last because the list wraps round.
    ASSERT_TRUE(accessor->FindTimeToBuffer(t));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cacheBuffer 50% full\n");
    EXPECT_EQ(t, 750);
}

TEST(vqCacheFileInterfaceConcurrency, TheThreadHoldsTheAccessorUntilItEnds)
{
    ScratchFolder folder;
    WriteCache(folder.Path(), 0, {0, 250, 500});
    zeltest::AccessorHandle accessor = zeltest::OpenCacheForRead(folder.Path(), "cloth", true);
    ASSERT_TRUE(accessor);
    ASSERT_TRUE(accessor->startMultiThreadRead(false));
    // One reference belongs to the handle and one to the running thread.
    EXPECT_EQ(accessor->GetReferenceCount(), 2);
    // The owner lets go while the thread runs: the accessor lives on for the thread.
    accessor->AddReference();
    // Together with the line above, this leaves the count at 2, so the handle remains valid for
    // the reads that follow.
    accessor->Release();
    std::vector<double> values(6);
    void* data = values.data();
    int count = 0;
    ASSERT_TRUE(accessor->ReadSample(0, 250, 2, &data, count));
    EXPECT_EQ(values, PointsAt(250));
    ASSERT_TRUE(accessor->StopMultiThreadRead());
    // Stopped, the thread gives up its reference when it ends.
    for (int i = 0; i < 20000 && accessor->GetReferenceCount() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(accessor->GetReferenceCount(), 1);
}

// The interface goes out of scope without StopReadAhead, so its destructor has to stop the
// reading. An extra reference taken by the test keeps the accessor alive for the checks
// afterwards.
TEST(vqCacheFileInterfaceConcurrency, DestroyingTheInterfaceStopsTheThread)
{
    ScratchFolder folder;
    WriteCache(folder.Path(), 1, {0, 250, 500});
    vqCacheFileAccessor* accessor = nullptr;
    {
        vqCacheFileInterface cache;
        ASSERT_TRUE(cache.OpenForRead("cloth", folder.Path().c_str()));
        ASSERT_TRUE(cache.StartReadAhead(0));
        accessor = cache.GetAccessor();
        accessor->AddReference();
        std::vector<double> values;
        ASSERT_TRUE(ReadPoints(cache, 0, values));
    }
    // The stop is already in effect when the destructor returns, while the thread's reference may
    // go a little later; that is why the count is polled and this flag is not.
    EXPECT_FALSE(accessor->IsMultiThreadReading());
    for (int i = 0; i < 20000 && accessor->GetReferenceCount() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(accessor->GetReferenceCount(), 1);
    // Gives back the reference taken inside the block. The raw pointer must not be used after
    // this.
    accessor->Release();
}

} // namespace

namespace {

// A frame file that holds no record of a channel whose grid has a sample there: the thread
// cannot load that time, and a reader waiting for it is told instead of waiting for ever.
TEST(vqCacheFileInterfaceConcurrency, AReaderIsToldWhenTheThreadFindsNoRecordOfItsChannel)
{
    ScratchFolder folder, other;
    WriteCache(folder.Path(), 1, {0, 250, 500});
    {
        vqCacheFileInterface weights;
        // The same cache name in another folder makes the frame file carry the same file name, so
        // it can replace the original directly.
        ASSERT_TRUE(weights.OpenForWrite(other.Path().c_str(), "cloth", 1, 250));
        ASSERT_TRUE(weights.AddChannel("w", "Weights", kCacheFloatArray));
        const float weight = 1.0f;
        ASSERT_TRUE(weights.BeginWrite(250) && weights.WriteData(0, 250, &weight, 1) && weights.EndWrite());
        ASSERT_TRUE(weights.Close());
    }
    // Frame 1 now has the time 250 but only a record for "w". The description in the first folder
    // still promises "cloth" at that time.
    std::filesystem::copy_file(other / "clothFrame1.qm", folder / "clothFrame1.qm",
                               std::filesystem::copy_options::overwrite_existing);
    vqCacheFileInterface cache;
    ASSERT_TRUE(cache.OpenForRead("cloth", folder.Path().c_str()));
    ASSERT_TRUE(cache.StartReadAhead(0));
    std::vector<double> values(6);
    void* data = values.data();
    int count = 0;
    EXPECT_FALSE(cache.GetAccessor()->ReadSample(0, 250, 2, &data, count));
    // The failed time does not block the thread; 500 comes from its own untouched file.
    EXPECT_TRUE(ReadPoints(cache, 500, values));
    EXPECT_EQ(values, PointsAt(500));
    EXPECT_TRUE(cache.StopReadAhead());
}

} // namespace
