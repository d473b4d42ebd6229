/*
 * Checks how a channel keeps its sample times and its buffered data. Times live either as a
 * regular grid, given by start, end and rate, or as a sorted list; AddTime begins with a grid and
 * turns it into a list once a time does not fit. The searches for previous, next and exact times
 * are tried on both forms, up to the limits of int. The buffer tests store samples by time, copy
 * them out, evict them and watch who frees the arrays; the last one does so from two threads at
 * once.
 */
#include "components/vqCache/vqcachechannel.h"
#include "components/vqCache/vqcachedata.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;
using vqString::IString;

namespace {

// The result of GetTimes is dropped, so a channel on a grid, which has no list, gives an empty
// vector here. Use it for irregular channels.
std::vector<int> Times(const vqCacheChannel& channel)
{
    std::vector<int> times;
    channel.GetTimes(times);
    return times;
}

// Sets range and rate directly instead of through AddTime, so a test can have grids that adding
// times would not build, such as one with a rate of 0. The caller owns the channel.
vqCacheChannel* Grid(int start, int end, int rate, int type = kCacheDoubleVectorArray)
{
    vqCacheChannel* channel = new vqCacheChannel(IString(L"cloth"), IString(L"Points"), type);
    channel->SetStartTime(start);
    channel->SetEndTime(end);
    channel->SetSamplingRate(rate);
    return channel;
}

TEST(vqCacheData, HoldersAnswerForTheirKind)
{
    double points[3] = {1, 2, 3};
    {
        vqPtrCacheData pointer(points, 1, 250);
        vqNumericCacheData number(2.5, 500);
        // The calls go through the base class, so each holder also has to answer for the other
        // kind: a pointer sample has the number 0, a number has a null pointer and count 0.
        const vqCacheData& a = pointer;
        const vqCacheData& b = number;
        EXPECT_EQ(a.GetPointer(), points);
        EXPECT_EQ(a.GetNumber(), 0.0);
        EXPECT_EQ(a.GetCount(), 1);
        EXPECT_EQ(a.GetTime(), 250);
        EXPECT_EQ(b.GetPointer(), nullptr);
        EXPECT_EQ(b.GetNumber(), 2.5);
        EXPECT_EQ(b.GetCount(), 0);
    }
    // Deleting a pointer sample leaves the array alone.
    EXPECT_EQ(points[2], 3.0);
}

TEST(vqCacheChannel, NewChannelIsEmpty)
{
    vqCacheChannel channel(IString(L"cloth"), IString(L"Points"), kCacheDoubleVectorArray);
    EXPECT_EQ(channel.GetStartTime(), 0);
    EXPECT_EQ(channel.GetEndTime(), -1);
    EXPECT_TRUE(channel.IsEmpty());
    EXPECT_EQ(channel.GetSampleCount(), 0);
    EXPECT_FALSE(channel.HasDataAt(0));
    // The 99 shows that the call itself wrote the 0. A time before the start is answered with the
    // start even on an empty channel, so true does not promise a sample here.
    int next = 99;
    EXPECT_TRUE(channel.GetNextTimeWithData(-5, next));
    EXPECT_EQ(next, 0);
    EXPECT_EQ(channel.GetInterpolation(), kCacheLinear);
    EXPECT_EQ(vqCacheChannel(IString(L"ids"), IString(L"Points"), kCacheInt32Array).GetInterpolation(), kCachePreviousSample);
    EXPECT_EQ(vqCacheChannel().GetInterpolation(), kCachePreviousSample);
    EXPECT_TRUE(channel.IsNamed(IString(L"cloth")));
    EXPECT_FALSE(channel.IsNamed(IString(L"Cloth")));
    EXPECT_TRUE(channel.IsInterpretedAs(IString(L"Points")));
}

TEST(vqCacheChannel, GridGrowsInStepAndTurnsIntoAList)
{
    vqCacheChannel channel(IString(L"cloth"), IString(L"Points"), kCacheDoubleVectorArray);
    // The first time gives start and end, the second fixes the rate as 250 - 0, and the third fits
    // because it lies exactly one rate after the end.
    for (int t : {0, 250, 500})
        channel.AddTime(t);
    EXPECT_EQ(channel.GetSamplingType(), kCacheRegular);
    EXPECT_EQ(channel.GetStartTime(), 0);
    EXPECT_EQ(channel.GetEndTime(), 500);
    EXPECT_EQ(channel.GetSamplingRate(), 250);
    EXPECT_EQ(channel.GetSampleCount(), 3);
    channel.AddTime(250);
    EXPECT_EQ(channel.GetSampleCount(), 3);
    // 100 is not a multiple of 250 away from the start, so the grid is spelled out as 0, 250, 500
    // and the new time is sorted in.
    channel.AddTime(100);
    EXPECT_EQ(channel.GetSamplingType(), kCacheIrregular);
    EXPECT_EQ(Times(channel), (std::vector<int>{0, 100, 250, 500}));
    channel.AddTime(-250);
    EXPECT_EQ(channel.GetStartTime(), -250);
    EXPECT_EQ(Times(channel).front(), -250);

    // A step off the grid's rate, then a time inside the new list.
    vqCacheChannel other(IString(L"b"), IString(L"Points"), kCacheDoubleArray);
    for (int t : {0, 500, 750, 250})
        other.AddTime(t);
    EXPECT_EQ(Times(other), (std::vector<int>{0, 250, 500, 750}));
    int t = 0;
    EXPECT_TRUE(other.GetDataTime(1, t));
    EXPECT_EQ(t, 250);
    EXPECT_FALSE(other.GetDataTime(4, t));

    // Grids also grow downwards; regular again forgets the list.
    vqCacheChannel down(IString(L"c"), IString(L"Points"), kCacheDoubleArray);
    for (int time : {500, 250, 0})
        down.AddTime(time);
    EXPECT_EQ(down.GetSamplingType(), kCacheRegular);
    EXPECT_EQ(down.GetStartTime(), 0);
    EXPECT_EQ(down.GetSamplingRate(), 250);
    other.SetSamplingType(kCacheRegular);
    std::vector<int> none;
    EXPECT_FALSE(other.GetTimes(none));
    EXPECT_TRUE(none.empty());
}

TEST(vqCacheChannel, PreviousAndNextOnAGrid)
{
    std::unique_ptr<vqCacheChannel> channel(Grid(0, 500, 250));
    struct Case
    {
        int t;
        bool previousFound;
        int previous;
        bool nextFound;
        int next;
    };
    // The grid is 0, 250, 500. Both searches are strict: from 250 the answers are 0 and 500, not
    // 250 itself. Outside the range they land on the nearest end, so 900 has the previous time 500
    // and -7 has the next time 0.
    const Case cases[] = {
        {250, true, 0, true, 500}, {300, true, 250, true, 500}, {900, true, 500, false, 0},
        {0, false, 0, true, 250},  {-7, false, 0, true, 0},     {500, true, 250, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        // A failed search must leave its output alone, which the -99 makes visible.
        int previous = -99, next = -99;
        EXPECT_EQ(channel->GetPreviousTimeWithData(c.t, previous), c.previousFound);
        EXPECT_EQ(previous, c.previousFound ? c.previous : -99);
        EXPECT_EQ(channel->GetNextTimeWithData(c.t, next), c.nextFound);
        EXPECT_EQ(next, c.nextFound ? c.next : -99);
    }
    EXPECT_TRUE(channel->HasDataAt(250));
    EXPECT_FALSE(channel->HasDataAt(300));
}

TEST(vqCacheChannel, ListAnswersFromItsTimes)
{
    vqCacheChannel channel(IString(L"cloth"), IString(L"Points"), kCacheDoubleArray);
    channel.SetSamplingType(kCacheIrregular);
    for (int t : {500, 0, 100, 100})
        channel.AddTime(t);
    EXPECT_EQ(Times(channel), (std::vector<int>{0, 100, 500}));
    int found = 0;
    // The time asked for need not be listed: 400 falls between 100 and 500 and finds 100.
    EXPECT_TRUE(channel.GetPreviousTimeWithData(400, found));
    EXPECT_EQ(found, 100);
    EXPECT_TRUE(channel.GetNextTimeWithData(100, found));
    EXPECT_EQ(found, 500);
    EXPECT_TRUE(channel.HasDataAt(100));
    EXPECT_FALSE(channel.HasDataAt(250));

    // One listed time: its start, even when the range says otherwise.
    vqCacheChannel single(IString(L"one"), IString(L"Points"), kCacheDoubleArray);
    single.SetSamplingType(kCacheIrregular);
    single.AddTime(750);
    single.SetStartTime(700);
    int t = 0;
    EXPECT_TRUE(single.GetDataTime(0, t));
    EXPECT_EQ(t, 700);

    vqCacheChannel copy(IString(L"copy"), IString(L"Points"), kCacheDoubleArray);
    // The target has to be irregular already; on a grid the copy returns false.
    EXPECT_FALSE(copy.CopyTimes(channel));
    copy.SetSamplingType(kCacheIrregular);
    EXPECT_TRUE(copy.CopyTimes(channel));
    EXPECT_EQ(Times(copy), Times(channel));
}

// A regular channel read from a description with a rate of 0 or less has no grid: no time
// inside it has data, none is previous or next, and it turns irregular on its first time.
TEST(vqCacheChannel, GridWithoutPositiveRateHasNoTimesInside)
{
    for (int rate : {0, -250}) {
        SCOPED_TRACE(rate);
        // The range 0 to 1000 suggests samples, yet even its start has no data: a distance cannot
        // be divided by a rate of 0, and steps of -250 do not lead from start to end.
        std::unique_ptr<vqCacheChannel> channel(Grid(0, 1000, rate));
        int found = 0;
        EXPECT_FALSE(channel->GetPreviousTimeWithData(500, found));
        EXPECT_FALSE(channel->GetNextTimeWithData(500, found));
        EXPECT_FALSE(channel->HasDataAt(500));
        EXPECT_FALSE(channel->HasDataAt(0));
        EXPECT_EQ(channel->GetSampleCount(), 0);
        channel->AddTime(250);
        EXPECT_EQ(channel->GetSamplingType(), kCacheIrregular);
        EXPECT_EQ(Times(*channel), std::vector<int>{250});
    }
}

TEST(vqCacheChannel, ExtremeTimesDoNotOverflow)
{
    vqCacheChannel channel(IString(L"far"), IString(L"Points"), kCacheDoubleArray);
    // INT_MAX - INT_MIN is 4294967295, about twice what an int holds, so the distance must be
    // worked out in a wider type.
    channel.AddTime(INT_MIN);
    channel.AddTime(INT_MAX);
    // The step does not fit the rate: the two times become a list.
    EXPECT_EQ(channel.GetSamplingType(), kCacheIrregular);
    EXPECT_EQ(Times(channel), (std::vector<int>{INT_MIN, INT_MAX}));

    std::unique_ptr<vqCacheChannel> wide(Grid(INT_MIN, INT_MAX, 1));
    EXPECT_EQ(wide->GetSampleCount(), INT_MAX);
    int next = 0;
    EXPECT_FALSE(wide->GetNextTimeWithData(INT_MAX, next));
    EXPECT_TRUE(wide->GetNextTimeWithData(INT_MAX - 1, next));
    EXPECT_EQ(next, INT_MAX);
    // The grid time after the last one lies beyond the int range.
    std::unique_ptr<vqCacheChannel> coarse(Grid(1, INT_MAX - 1, 1 << 30));
    // The grid times are 1 and 1073741825. From 1073741829 the next would be 2147483649, above
    // both the end and INT_MAX, so there is none; from 3 it is 1073741825.
    EXPECT_FALSE(coarse->GetNextTimeWithData((1 << 30) + 5, next));
    EXPECT_TRUE(coarse->GetNextTimeWithData(3, next));
    EXPECT_EQ(next, (1 << 30) + 1);
}

TEST(vqCacheChannel, BufferKeepsOneSampleATimeInOrder)
{
    vqCacheChannel channel(IString(L"cloth"), IString(L"Points"), kCacheDoubleArray);
    const double a[2] = {1, 2}, b[2] = {3, 4}, c[2] = {5, 6};
    EXPECT_TRUE(channel.StoreSample(a, 2, true, 500, true));
    EXPECT_TRUE(channel.StoreSample(b, 2, true, 0, true));
    // A second sample at 500 replaces the first: the count stays 2 and the data read below begins
    // with 5, not 1.
    EXPECT_TRUE(channel.StoreSample(c, 2, true, 500, true));
    EXPECT_EQ(channel.GetBufferedCount(), 2u);
    unsigned index = 9;
    EXPECT_TRUE(channel.FindSample(0, index, true));
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(channel.FindSample(500, index, false));
    EXPECT_EQ(index, 1u);
    void* data = nullptr;
    int count = 0;
    ASSERT_TRUE(channel.GetSample(500, data, count));
    EXPECT_EQ(count, 2);
    EXPECT_NE(data, c); // a copy
    EXPECT_EQ(static_cast<double*>(data)[0], 5.0);
    EXPECT_TRUE(channel.OwnsData());
    EXPECT_EQ(channel.GetSamplingRate(), 500);

    // The argument names the times to keep, so only the sample at 500 can go. The empty list in
    // the next call protects nothing, and the sample at 0 goes too.
    channel.EvictOneExcept({0});
    EXPECT_EQ(channel.GetBufferedCount(), 1u);
    EXPECT_FALSE(channel.FindSample(500, index, true));
    channel.EvictOneExcept({});
    EXPECT_EQ(channel.GetBufferedCount(), 0u);

    channel.StoreNumber(7.5, 250);
    double number = 0;
    EXPECT_TRUE(channel.GetNumber(250, number));
    EXPECT_EQ(number, 7.5);
    EXPECT_FALSE(channel.OwnsData());
    EXPECT_FALSE(channel.StoreSample(a, -1, true, 1000, true));
}

TEST(vqCacheChannel, CopySampleNeedsTheStoredCount)
{
    vqCacheChannel channel(IString(L"cloth"), IString(L"Points"), kCacheDoubleVectorArray);
    const double points[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(channel.StoreSample(points, 2, true, 250, true));
    // The count is in points: two points of three doubles fill all six values. Asking for one
    // point fails instead of copying a part, and the -1 values show that a refusal writes nothing.
    double destination[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_FALSE(channel.CopySample(destination, 1, 250));
    for (double value : destination)
        EXPECT_EQ(value, -1);
    EXPECT_FALSE(channel.CopySample(destination, 2, 500));
    EXPECT_TRUE(channel.CopySample(destination, 2, 250));
    EXPECT_EQ(std::memcmp(destination, points, sizeof points), 0);

    // A number channel has no array to copy.
    vqCacheChannel numbers(IString(L"n"), IString(L"Points"), kCacheDouble);
    numbers.StoreNumber(1.0, 0);
    EXPECT_FALSE(numbers.CopySample(destination, 0, 0));
}

// Ownership goes with each sample: a caller's array stored without copy is never freed,
// whatever later stores say.
TEST(vqCacheChannel, OnlyCopiesAreFreed)
{
    double* own = static_cast<double*>(std::malloc(2 * sizeof(double)));
    own[0] = 1;
    own[1] = 2;
    {
        vqCacheChannel channel(IString(L"cloth"), IString(L"Points"), kCacheDoubleArray);
        ASSERT_TRUE(channel.StoreSample(own, 2, false, 0, true));
        EXPECT_FALSE(channel.OwnsData());
        const double copied[2] = {3, 4};
        ASSERT_TRUE(channel.StoreSample(copied, 2, true, 250, true));
        // Keeping 250 makes the borrowed sample at 0 the one to evict. The array is read and freed
        // only after this and after the channel's destruction, so a wrong free at either point
        // would show.
        channel.EvictOneExcept({250});
        EXPECT_EQ(channel.GetBufferedCount(), 1u);
    }
    EXPECT_EQ(own[1], 2.0);
    std::free(own);
}

TEST(vqCacheChannel, TypeNames)
{
    struct Case
    {
        int code;
        const wchar_t* name;
        int readBack;
    };
    // Codes outside 0 to 6 share the name UnknownData, so 7 and -1 read back as 0 and not as
    // themselves.
    const Case cases[] = {
        {0, L"UnknownData", 0},        {1, L"Double", 1},           {2, L"DoubleArray", 2},
        {3, L"DoubleVectorArray", 3},  {4, L"Int32Array", 4},       {5, L"FloatArray", 5},
        {6, L"FloatVectorArray", 6},   {7, L"UnknownData", 0},      {-1, L"UnknownData", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(vqCacheDataTypeName(c.code), IString(c.name));
        EXPECT_EQ(vqCacheDataTypeFromName(IString(c.name)), c.readBack);
    }
    EXPECT_EQ(vqCacheDataTypeFromName(IString(L"doublearray")), 0);
    EXPECT_EQ(vqCacheDataTypeFromName(IString(L"DoubleArray ")), 0);
    // Indexed by type code. The vector types have three components, 3 * 8 = 24 and 3 * 4 = 12; a
    // single Double gives 0 like the unknown codes.
    const int bytes[] = {0, 0, 8, 24, 4, 4, 12, 0};
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ(vqCacheDataTypeBytesPerPoint(code), bytes[code]);
}

// The buffer is filled by one thread while another reads and evicts.
TEST(vqCacheChannelConcurrency, BufferIsGuarded)
{
    vqCacheChannel channel(IString(L"cloth"), IString(L"Points"), kCacheDoubleArray);
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            // Both values are the same i, so a copy taken in the middle of a store would show up
            // as two different numbers.
            const double values[2] = {static_cast<double>(i), static_cast<double>(i)};
            channel.StoreSample(values, 2, true, i % 16, false);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        double values[2] = {0, 0};
        if (channel.CopySample(values, 2, i % 16)) {
            EXPECT_EQ(values[0], values[1]);
        }
        if (channel.GetBufferedCount() > 8)
            channel.EvictOneExcept({0, 1, 2});
    }
    // The thread uses the channel by reference, so it must be joined before the channel goes. Keep
    // to EXPECT in the loop above: a failed ASSERT would leave the function with the thread still
    // joinable, and that ends the program.
    writer.join();
    EXPECT_LE(channel.GetBufferedCount(), 16u);
}

} // namespace
