// Reading a multi-file cache: exact samples from the data files or the channels' buffers,
// values between samples, point counts, and copying between accessors.

#include "components/vqCache/vqcachefileaccessor.h"

#include "components/vqCache/vqcachechannel.h"
#include "components/vqCache/vqcachefileio.h"
#include "components/vqCache/vqcachelibrarylock.h"
#include "components/vqCache/vqthread.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace zelsdk_2012_0 {

using vqString::IString;

namespace {

/// Truncation toward zero of a value that may lie outside the int range (cubic overshoot of
/// large stored integers).
int32_t TruncateToInt(double value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also lands here
    // and gives INT_MIN. The limit is INT_MIN - 1 because -2147483648.5 still truncates to a valid
    // int. Casting an out-of-range double to int32_t is undefined, so both ends are tested before
    // the cast.
    if (!(value > static_cast<double>(INT_MIN) - 1.0))
        return INT_MIN;
    // 2147483647.9 passes this test and truncates to INT_MAX; 2147483648.0 does not fit and is
    // clamped.
    if (value >= static_cast<double>(INT_MAX) + 1.0)
        return INT_MAX;
    return static_cast<int32_t>(value);
}

/// Scalars in a sample of count points of the type.
size_t ValueCount(int dataType, int count)
{
    // Vector types hold three scalars per point, so 10 points make 30 values to blend; the scalar
    // types make 10.
    const bool vectors = dataType == kCacheDoubleVectorArray || dataType == kCacheFloatVectorArray;
    return static_cast<size_t>(count) * (vectors ? 3 : 1);
}

// The chunk tag under which values of the type are written. RecordFits compares it with the next
// chunk, so a record of another type is refused even when its byte size happens to match.
vqIffTag DataTag(int dataType)
{
    switch (dataType) {
    case kCacheDoubleArray:
        return vqCacheChunkTags::kDoubleArray;
    case kCacheDoubleVectorArray:
        return vqCacheChunkTags::kDoubleVectorArray;
    case kCacheInt32Array:
        return vqCacheChunkTags::kIntArray;
    case kCacheFloatArray:
        return vqCacheChunkTags::kFloatArray;
    case kCacheFloatVectorArray:
        return vqCacheChunkTags::kFloatVectorArray;
    default:
        return vqIffTag();
    }
}

/// Arrays of count points, freed together.
class SampleArrays
{
public:
    // howMany may be at most 4, the size of mArrays. One failed allocation leaves mGood false for
    // good, and the destructor still frees whatever was obtained, since free accepts null.
    SampleArrays(const vqCacheFileAccessor& accessor, unsigned index, unsigned count, int howMany)
    {
        for (int i = 0; i < howMany; ++i) {
            mArrays[i] = accessor.AllocateSampleBuffer(index, count);
            mGood = mGood && mArrays[i];
        }
    }
    ~SampleArrays()
    {
        for (void* array : mArrays)
            std::free(array);
    }
    // The object owns its arrays, so a copy would free them a second time.
    SampleArrays(const SampleArrays&) = delete;
    SampleArrays& operator=(const SampleArrays&) = delete;

    bool IsGood() const { return mGood; }
    // Hands out a pointer that stays owned here. Callers put it in a local variable before
    // reading, because ReadSample may redirect that variable to a channel's own sample; the
    // destructor then still frees the original array.
    void* operator[](int i) const { return mArrays[i]; }

private:
    void* mArrays[4] = {nullptr, nullptr, nullptr, nullptr};
    bool mGood = true;
};

} // namespace

// Gives an uninitialised array for count points of the channel's type, which the caller releases
// with std::free. Null means an unknown channel, a type without a point size, or no memory.
void* vqCacheFileAccessor::AllocateSampleBuffer(unsigned index, unsigned count) const
{
    const vqCacheChannel* channel = GetChannel(index);
    const int bytesPerPoint = channel ? vqCacheDataTypeBytesPerPoint(channel->GetDataType()) : 0;
    if (!bytesPerPoint)
        return nullptr;
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(bytesPerPoint);
    // malloc(0) may return null, which callers would take for a failure, so a sample of no points
    // still gets one byte.
    return std::malloc(bytes ? bytes : 1);
}

// The data must have room for count points of the channel's type, and the IO must stand at the
// value chunk, just after the size. Callers check the record with RecordFits first.
bool vqCacheFileAccessor::ReadChannelArray(unsigned index, void* data, unsigned count, vqCacheFileIO* io)
{
    const vqCacheChannel* channel = GetChannel(index);
    if (!channel || !io)
        return false;
    switch (channel->GetDataType()) {
    case kCacheDoubleArray:
        return io->ReadDoubleArray(static_cast<double*>(data), count);
    case kCacheDoubleVectorArray:
        return io->ReadDoubleVectorArray(static_cast<double*>(data), count);
    case kCacheInt32Array:
        return io->ReadIntArray(static_cast<int32_t*>(data), count);
    case kCacheFloatArray:
        return io->ReadFloatArray(static_cast<float*>(data), count);
    case kCacheFloatVectorArray:
        return io->ReadFloatVectorArray(static_cast<float*>(data), count);
    default:
        return false;
    }
}

// Tells whether the chunk after the size really holds count points of the type, by tag and by
// exact byte size. It only peeks, so the values can still be read or skipped afterwards.
bool vqCacheFileAccessor::RecordFits(vqCacheFileIO* io, int dataType, uint32_t count)
{
    vqIffTag tag;
    uint32_t size = 0;
    // The product is taken in 64 bits: 2^30 points of 8 bytes are 2^33 bytes, which would wrap to
    // 0 in 32 bits and match an empty chunk.
    const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(vqCacheDataTypeBytesPerPoint(dataType));
    return vqCacheDataTypeIsStored(dataType) && io->PeekChunk(tag, size) && tag == DataTag(dataType) && size == bytes;
}

// Passes over the chunks left in a record and stops before the next channel name, leaving it for
// ReadChannelName in BufferTime's loop. A failed skip ends the loop, since peeking again could
// show the same chunk forever.
void vqCacheFileAccessor::SkipRecordData(vqCacheFileIO* io)
{
    vqIffTag tag;
    uint32_t size = 0;
    while (io->PeekChunk(tag, size) && tag != vqCacheChunkTags::kChannelName)
        if (!io->SkipChunk())
            return;
}

// Brings the IO into the group holding the channels of time t. With one file per frame the caller
// has already opened the file of t, so t itself is not searched for.
bool vqCacheFileAccessor::FindTimeGroup(vqCacheFileIO* io, int t)
{
    int found = 0;
    if (mFileKind == kOneFile)
        return io->FindTime(t, found);
    return mFileKind == kOneFilePerFrame && io->FindChannelGroup();
}

// Tries the stored sample first and computes a value only when that fails. For a channel without
// interpolation, countOut keeps what ReadSample put there, so a caller who asked for the wrong
// count can see the stored one.
bool vqCacheFileAccessor::ReadData(unsigned index, int t, int count, void** data, int& countOut)
{
    return ReadSample(index, t, count, data, countOut) || ReadInterpolated(index, t, count, data, countOut);
}

// Reads the sample stored exactly at t. Except in memory mode, *data must point to room for count
// points, and a sample of another count is refused; countOut may then hold the stored count even
// though the result is false.
bool vqCacheFileAccessor::ReadSample(unsigned index, int t, int count, void** data, int& countOut)
{
    countOut = 0;
    vqCacheChannel* channel = GetChannel(index);
    if (!channel || !data || t < channel->GetStartTime() || t > channel->GetEndTime())
        return false;
    // In memory mode *data is redirected to the channel's own sample and nothing is written into
    // the caller's array. The count asked for is not compared, so callers must check countOut and
    // must not free the new pointer.
    if (mMemoryMode) {
        void* sample = nullptr;
        int points = 0;
        if (!channel->GetSample(t, sample, points))
            return false;
        *data = sample;
        countOut = points;
        return true;
    }
    // Asked once and kept, so both tests below agree even if the thread stops in between.
    const bool readingAhead = IsMultiThreadReading();
    if (mMultiChannelFetching || readingAhead) {
        // The thread looks for missing samples among times a channel is known to have, so a reader
        // waiting for this channel at any other time could wait without end.
        if (!channel->HasDataAt(t))
            return false;
        if (readingAhead)
            return ReadBufferedAhead(*channel, t, count, data, countOut);
        const bool copied = channel->CopySample(*data, count, t);
        // Set after the first copy attempt and before the load, so the times to keep are collected
        // around the time now being read.
        SetCurrentTime(t);
        if (!copied) {
            int current = t;
            GetCurrentTime(current);
            std::vector<int> keep;
            CollectBufferTimes(current, keep);
            // The result is ignored on purpose of the second copy below: a load that fails at a
            // later channel may already have stored the one wanted here.
            BufferTime(t, keep, mFileIO);
            if (!channel->CopySample(*data, count, t)) {
                // As from the file: the stored count tells the caller what to ask for.
                void* sample = nullptr;
                if (!channel->GetSample(t, sample, countOut))
                    countOut = 0;
                return false;
            }
        }
        countOut = count;
        return true;
    }
    // The single file stays open between reads, whereas a frame's file is opened for this read and
    // closed again whether or not it succeeds.
    if (mFileKind == kOneFile)
        return ReadFromDataFile(index, t, count, data, countOut);
    if (mFileKind != kOneFilePerFrame || !OpenFrameForReading(mFileIO, t))
        return false;
    const bool read = ReadFromDataFile(index, t, count, data, countOut);
    mFileIO->Close();
    return read;
}

// The steps follow the record's layout: time group, channel name, size, values. Each leaves the IO
// where the next one starts, so they cannot be reordered.
bool vqCacheFileAccessor::ReadFromDataFile(unsigned index, int t, int count, void** data, int& countOut)
{
    const vqCacheChannel* channel = GetChannel(index);
    if (!channel || !data || !mFileIO || !mFileIO->IsOpen() || !FindTimeGroup(mFileIO, t) ||
        !mFileIO->FindChannel(channel->GetName()))
        return false;
    const uint32_t stored = mFileIO->ReadSize();
    bool read = false;
    // A count whose values the record does not hold is never reported, never read.
    if (RecordFits(mFileIO, channel->GetDataType(), stored) && stored <= INT_MAX) {
        countOut = static_cast<int>(stored);
        // With 8 points stored and 5 asked for, countOut becomes 8, *data stays untouched and the
        // result is false; the caller can then ask again with a larger array.
        read = count >= 0 && stored == static_cast<uint32_t>(count) && ReadChannelArray(index, *data, stored, mFileIO);
    }
    mFileIO->LeaveGroup();
    return read;
}

// Loads the samples of all known channels at t in one pass through the file. The IO is a parameter
// because the read-ahead thread reads through its own, and RunReadAhead holds the buffer mutex
// during the call.
bool vqCacheFileAccessor::BufferTime(int t, const std::vector<int>& keepTimes, vqCacheFileIO* io)
{
    // At most one sample per channel is evicted per load, and only above the limit. With a size of
    // 5, a channel holding 5 grows to 6; the next load evicts one, if one outside keepTimes can
    // go, and brings it back to 6.
    for (vqCacheChannel* channel : mChannels)
        if (channel->GetBufferedCount() > mBufferSize)
            channel->EvictOneExcept(keepTimes);
    const bool perTime = mFileKind == kOneFilePerFrame;
    if (perTime && !OpenFrameForReading(io, t))
        return false;
    if (!io || !io->IsOpen())
        return false;
    // Kept apart from buffered, which may turn false at a later record while the group still has
    // to be left.
    const bool entered = FindTimeGroup(io, t);
    bool buffered = entered;
    IString name;
    // Running out of names ends the loop with success, even if no record matched a channel.
    // Success therefore does not prove that every channel got its sample, and RunReadAhead checks
    // that separately.
    while (buffered && io->ReadChannelName(name)) {
        vqIffTag tag;
        uint32_t size = 0;
        // A record of a name alone (a type without values) has no count to read.
        if (!io->PeekChunk(tag, size) || tag != vqCacheChunkTags::kSize)
            continue;
        const uint32_t count = io->ReadSize();
        unsigned index = 0;
        if (!GetChannelIndex(name, index) || !RecordFits(io, mChannels[index]->GetDataType(), count)) {
            // A record of another channel, or of a count its values do not match, is passed over.
            SkipRecordData(io);
            continue;
        }
        void* values = AllocateSampleBuffer(index, count);
        buffered = values && ReadChannelArray(index, values, count, io) &&
                   mChannels[index]->StoreSample(values, static_cast<int>(count), true, t, false);
        std::free(values);
    }
    if (entered)
        io->LeaveGroup();
    if (perTime)
        io->Close();
    return buffered;
}

// The read-ahead side uses the three-argument form with false, relying on the times
// startMultiThreadRead loaded before the thread began.
void vqCacheFileAccessor::CollectBufferTimes(int t, std::vector<int>& times) { CollectBufferTimes(t, times, true); }

// Lists the times worth holding, most urgent first: t, the following ones, then one earlier.
// FindTimeToBuffer loads the first missing entry, so the order sets the loading priority. With
// size 5, t = 10 and data at 8, 10, 12, 14, 16 and 18, the result is 10, 12, 14, 16, 8. A size
// below 3 gives an empty list.
void vqCacheFileAccessor::CollectBufferTimes(int t, std::vector<int>& times, bool loadTimes)
{
    times.clear();
    if (mBufferSize < 3)
        return;
    times.push_back(t);
    int last = t;
    // Two places are reserved, one for t and one for the earlier time, so the list does not exceed
    // mBufferSize.
    for (unsigned i = 0; i + 2 < mBufferSize; ++i) {
        if (loadTimes)
            LoadAllChannelTimes();
        if (!NextTimeAnyChannel(last, last))
            break;
        times.push_back(last);
    }
    int previous = 0;
    if (PreviousTimeAnyChannel(t, previous))
        times.push_back(previous);
}

// Picks the stored samples around t and passes them to the channel's interpolation. It needs the
// channel's times, so they are loaded before the range is looked at.
bool vqCacheFileAccessor::ReadInterpolated(unsigned index, int t, int count, void** data, int& countOut)
{
    vqCacheChannel* channel = GetChannel(index);
    if (!channel || channel->GetInterpolation() == kCacheNoInterpolation)
        return false;
    LoadChannelTimes(index);
    if (channel->IsEmpty())
        return false;
    // Outside the range the end samples are held: with data from 0 to 100, t = -5 gives the sample
    // at 0 and t = 120 the one at 100. Past these two tests t lies strictly inside the range.
    if (t <= channel->GetStartTime())
        return ReadSample(index, channel->GetStartTime(), count, data, countOut);
    if (t >= channel->GetEndTime())
        return ReadSample(index, channel->GetEndTime(), count, data, countOut);
    int t0 = 0, t1 = 0;
    if (!channel->GetPreviousTimeWithData(t, t0) || !channel->GetNextTimeWithData(t, t1))
        return false;
    switch (channel->GetInterpolation()) {
    case kCachePreviousSample:
        return ReadSample(index, t0, count, data, countOut);
    case kCacheNextSample:
        return ReadSample(index, t1, count, data, countOut);
    case kCacheLinear:
        return ReadLinear(index, t, t0, t1, count, data, countOut);
    case kCacheCubic:
        return ReadCubic(index, t, t0, t1, count, data, countOut);
    default:
        return false;
    }
}

namespace {

/// Reads the sample at t into the array, or points the array at the buffered one in memory
/// mode; true only for exactly count points.
bool ReadNeighbour(vqCacheFileAccessor& accessor, unsigned index, int t, int count, void*& values)
{
    int got = 0;
    // The count is checked here as well because ReadSample in memory mode succeeds with whatever
    // count is stored, and blending would then run past the shorter sample.
    return accessor.ReadSample(index, t, count, &values, got) && got == count;
}

// Mixes n scalars, not points, with weight h on the second array. The sum is formed in double,
// which holds every int32_t exactly; for integers 10 and 13 at h = 0.5 gives 11.5, stored as 11.
template <typename Value>
void Blend(const void* a, const void* b, void* out, size_t n, double h)
{
    const Value* first = static_cast<const Value*>(a);
    const Value* second = static_cast<const Value*>(b);
    Value* result = static_cast<Value*>(out);
    for (size_t i = 0; i < n; ++i) {
        const double value = (1.0 - h) * first[i] + h * second[i];
        if constexpr (std::is_same<Value, int32_t>::value)
            result[i] = TruncateToInt(value);
        else
            result[i] = static_cast<Value>(value);
    }
}

} // namespace

// The result is written into *data, so the caller must supply room for count points even in memory
// mode. Requiring t1 > t0 keeps the division for h away from zero.
bool vqCacheFileAccessor::ReadLinear(unsigned index, int t, int t0, int t1, int count, void** data, int& countOut)
{
    vqCacheChannel* channel = GetChannel(index);
    if (!channel || count <= 0 || !data || !*data || t1 <= t0)
        return false;
    const int type = channel->GetDataType();
    SampleArrays arrays(*this, index, static_cast<unsigned>(count), 2);
    if (!arrays.IsGood())
        return false;
    void* a = arrays[0];
    void* b = arrays[1];
    if (!ReadNeighbour(*this, index, t0, count, a) || !ReadNeighbour(*this, index, t1, count, b)) {
        // The grid was a guess the files do not bear out: read again from their real times.
        if (channel->GetSamplingType() != kCacheRegular)
            return false;
        // The retry relies on this changing the sampling type: a second failure then takes the
        // return above instead of coming back here again.
        MarkIrregular(index);
        return ReadInterpolated(index, t, count, data, countOut);
    }
    // The differences are taken in 64 bits because two int times can lie further apart than an int
    // can hold. For t = 15 between 10 and 30, h is 0.25.
    const double h = static_cast<double>(static_cast<int64_t>(t) - t0) / static_cast<double>(static_cast<int64_t>(t1) - t0);
    const size_t n = ValueCount(type, count);
    switch (type) {
    case kCacheDoubleArray:
    case kCacheDoubleVectorArray:
        Blend<double>(a, b, *data, n, h);
        break;
    case kCacheInt32Array:
        Blend<int32_t>(a, b, *data, n, h);
        break;
    default:
        Blend<float>(a, b, *data, n, h);
        break;
    }
    countOut = count;
    return true;
}

// Gives p1 at h = 0 and p2 at h = 1, with p0 and p3 shaping the slopes. The curve may leave the
// range of its inputs: 0, 10, 10, 0 at h = 0.5 gives 11.25. The formula treats the four samples as
// evenly spaced, whatever their real times.
double vqCacheFileAccessor::CatmullRom(double p0, double p1, double p2, double p3, double h)
{
    return 0.5 * (2 * p1 + (p2 - p0) * h + (2 * p0 - 5 * p1 + 4 * p2 - p3) * h * h +
                  (3 * p1 - p0 - 3 * p2 + p3) * h * h * h);
}

float vqCacheFileAccessor::CatmullRom(float p0, float p1, float p2, float p3, float h)
{
    return 0.5f * (2 * p1 + (p2 - p0) * h + (2 * p0 - 5 * p1 + 4 * p2 - p3) * h * h +
                   (3 * p1 - p0 - 3 * p2 + p3) * h * h * h);
}

// Like ReadLinear, but with one more sample on each side. The inner two are required; *data
// receives the result and must hold count points.
bool vqCacheFileAccessor::ReadCubic(unsigned index, int t, int t0, int t1, int count, void** data, int& countOut)
{
    vqCacheChannel* channel = GetChannel(index);
    if (!channel || count <= 0 || !data || !*data || t1 <= t0)
        return false;
    const int type = channel->GetDataType();
    SampleArrays arrays(*this, index, static_cast<unsigned>(count), 4);
    if (!arrays.IsGood())
        return false;
    // These are working copies that may be redirected or made equal below, while arrays keeps the
    // pointers to free.
    void* p[4] = {arrays[0], arrays[1], arrays[2], arrays[3]};
    if (!ReadNeighbour(*this, index, t0, count, p[1]) || !ReadNeighbour(*this, index, t1, count, p[2])) {
        if (channel->GetSamplingType() != kCacheRegular)
            return false;
        MarkIrregular(index);
        return ReadInterpolated(index, t, count, data, countOut);
    }
    // The outer neighbours are optional: the inner ones stand in at the ends.
    int outer = 0;
    // An outer sample with another point count is dropped like a missing one, since its values
    // could not be paired with the inner ones. At the first sample p[0] equals p[1], so the curve
    // still passes through both inner samples.
    if (!channel->GetPreviousTimeWithData(t0, outer) || !ReadNeighbour(*this, index, outer, count, p[0]))
        p[0] = p[1];
    if (!channel->GetNextTimeWithData(t1, outer) || !ReadNeighbour(*this, index, outer, count, p[3]))
        p[3] = p[2];
    const double h = static_cast<double>(static_cast<int64_t>(t) - t0) / static_cast<double>(static_cast<int64_t>(t1) - t0);
    const size_t n = ValueCount(type, count);
    if (type == kCacheDoubleArray || type == kCacheDoubleVectorArray) {
        const double* v[4] = {static_cast<const double*>(p[0]), static_cast<const double*>(p[1]),
                              static_cast<const double*>(p[2]), static_cast<const double*>(p[3])};
        double* out = static_cast<double*>(*data);
        for (size_t i = 0; i < n; ++i)
            out[i] = CatmullRom(v[0][i], v[1][i], v[2][i], v[3][i], h);
    } else if (type == kCacheInt32Array) {
        const int32_t* v[4] = {static_cast<const int32_t*>(p[0]), static_cast<const int32_t*>(p[1]),
                               static_cast<const int32_t*>(p[2]), static_cast<const int32_t*>(p[3])};
        int32_t* out = static_cast<int32_t*>(*data);
        const float hf = static_cast<float>(h);
        for (size_t i = 0; i < n; ++i)
            out[i] = TruncateToInt(CatmullRom(static_cast<float>(v[0][i]), static_cast<float>(v[1][i]),
                                              static_cast<float>(v[2][i]), static_cast<float>(v[3][i]), hf));
    } else {
        const float* v[4] = {static_cast<const float*>(p[0]), static_cast<const float*>(p[1]),
                             static_cast<const float*>(p[2]), static_cast<const float*>(p[3])};
        float* out = static_cast<float*>(*data);
        const float hf = static_cast<float>(h);
        for (size_t i = 0; i < n; ++i)
            out[i] = CatmullRom(v[0][i], v[1][i], v[2][i], v[3][i], hf);
    }
    countOut = count;
    return true;
}

// Looks for the sample itself: in memory mode in the channel, otherwise in the data files. The
// buffers used while fetching or reading ahead are not consulted, and the file case moves the
// position of mFileIO.
bool vqCacheFileAccessor::HasData(unsigned index, int t)
{
    const vqCacheChannel* channel = GetChannel(index);
    if (!channel)
        return false;
    if (mMemoryMode) {
        unsigned position = 0;
        return channel->FindSample(t, position, true);
    }
    if (mFileKind == kOneFile)
        return FindChannelInDataFile(index, t);
    if (mFileKind != kOneFilePerFrame || !OpenFrameForReading(mFileIO, t))
        return false;
    const bool found = FindChannelInDataFile(index, t);
    mFileIO->Close();
    return found;
}

// On success the IO stands just after the channel's name, which is where
// ReadPointCountFromDataFile expects to read the size.
bool vqCacheFileAccessor::FindChannelInDataFile(unsigned index, int t)
{
    const vqCacheChannel* channel = GetChannel(index);
    return channel && mFileIO && mFileIO->IsOpen() && FindTimeGroup(mFileIO, t) && mFileIO->FindChannel(channel->GetName());
}

bool vqCacheFileAccessor::ReadPointCountFromDataFile(unsigned index, int t, unsigned& count)
{
    if (!FindChannelInDataFile(index, t))
        return false;
    const uint32_t stored = mFileIO->ReadSize();
    // Only a count the record's values bear out: callers size arrays by it.
    if (!RecordFits(mFileIO, mChannels[index]->GetDataType(), stored))
        return false;
    count = stored;
    return true;
}

// In memory mode t must have a sample. From files, a time without one is answered by an earlier
// sample, and count is left alone on failure.
bool vqCacheFileAccessor::GetChannelPointCount(unsigned index, int t, unsigned& count)
{
    vqCacheChannel* channel = GetChannel(index);
    if (!channel)
        return false;
    if (mMemoryMode) {
        void* sample = nullptr;
        int points = 0;
        if (!channel->GetSample(t, sample, points))
            return false;
        count = static_cast<unsigned>(points);
        return true;
    }
    LoadChannelTimes(index);
    int asked = t;
    // With samples at 10 and 20, t = 15 asks for the count at 10; t = 5 has nothing earlier and
    // falls back to the start time, also 10.
    if (!channel->HasDataAt(t) && !channel->GetPreviousTimeWithData(t, asked))
        asked = channel->GetStartTime();
    if (mFileKind == kOneFile)
        return ReadPointCountFromDataFile(index, asked, count);
    if (mFileKind != kOneFilePerFrame || !OpenFrameForReading(mFileIO, asked))
        return false;
    const bool found = ReadPointCountFromDataFile(index, asked, count);
    mFileIO->Close();
    return found;
}

// Copies one channel's value at t between accessors whose channels have the same stored type. The
// count must be known before reading, because it sizes the array and has to match the sample
// exactly.
bool vqCacheFileAccessor::CopyChannelData(vqCacheFileAccessor& source, unsigned sourceIndex, vqCacheFileAccessor& target,
                                          unsigned targetIndex, int t, bool fromPrevious)
{
    const vqCacheChannel* from = source.GetChannel(sourceIndex);
    const vqCacheChannel* to = target.GetChannel(targetIndex);
    if (!from || !to || from->GetDataType() != to->GetDataType() || !vqCacheDataTypeIsStored(from->GetDataType()))
        return false;
    unsigned count = 0;
    // With fromPrevious, a time without data takes its point count from an earlier time. The value
    // itself is still the one at t, so it comes from interpolation, and the copy fails if the
    // channel has none.
    if (fromPrevious && !source.HasData(sourceIndex, t)) {
        int previous = 0;
        if (!source.GetPreviousTimeWithDataAnyChannel(t, previous) ||
            !source.GetChannelPointCount(sourceIndex, previous, count))
            return false;
    } else if (!source.HasData(sourceIndex, t) || !source.GetChannelPointCount(sourceIndex, t, count)) {
        return false;
    }
    if (count > INT_MAX)
        return false;
    SampleArrays arrays(source, sourceIndex, count, 1);
    if (!arrays.IsGood())
        return false;
    // ReadSample may redirect this to the source's own sample, so values, not arrays[0], is what
    // gets written.
    void* values = arrays[0];
    int got = 0;
    const int n = static_cast<int>(count);
    if (!source.ReadSample(sourceIndex, t, n, &values, got) && !source.ReadInterpolated(sourceIndex, t, n, &values, got))
        return false;
    // An empty sample is not written and counts as a failed copy.
    return got != 0 && got == n && target.WriteData(targetIndex, t, values, n);
}

bool vqCacheFileAccessor::CopyChannelDataByName(vqCacheFileAccessor& source, const IString& sourceName,
                                                vqCacheFileAccessor& target, const IString& targetName, int t,
                                                bool fromPrevious)
{
    // Both names must resolve before anything is read, so an unknown target costs no file access.
    unsigned sourceIndex = 0, targetIndex = 0;
    return source.GetChannelIndex(sourceName, sourceIndex) && target.GetChannelIndex(targetName, targetIndex) &&
           CopyChannelData(source, sourceIndex, target, targetIndex, t, fromPrevious);
}

void vqCacheFileAccessor::SetCurrentTime(int t)
{
    {
        // The mutex is released before the semaphore is posted, so the woken thread does not find
        // it still held by this call.
        vqScopedLock lock(mTimeMutex);
        mCurrentTime = t;
        mHasCurrentTime = true;
    }
    // The semaphore exists once startMultiThreadRead has created it; before that, setting the time
    // merely records it.
    if (mWorkSemaphore)
        mWorkSemaphore->Post();
}

bool vqCacheFileAccessor::GetCurrentTime(int& t)
{
    // The time and its flag are read under one lock, so they belong together. t is written in
    // either case; the result tells whether a time has been set.
    vqScopedLock lock(mTimeMutex);
    t = mCurrentTime;
    return mHasCurrentTime;
}

} // namespace zelsdk_2012_0
