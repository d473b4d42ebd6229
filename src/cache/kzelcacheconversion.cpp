// The conversions between a PC2 file and a multi-file cache.

#include "cache/kzelcacheimpl.h"
#include "cache/vqpointcache2io.h"
#include "components/vqCache/vqcachefileaccessor.h"
#include "components/vqCache/vqcachefileinterface.h"
#include "core/kpath.h"

#include <climits>
#include <cmath>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// The tick of sample i, in single precision as the files' own tools compute it; false when it
/// is not a number or leaves 32 bits.
bool SampleTicks(int i, float samplingRate, float startFrame, int timePerFrame, int& ticks)
{
    const float t = (static_cast<float>(i) * samplingRate + startFrame) * static_cast<float>(timePerFrame);
    if (!(t > -2147483648.0f && t < 2147483648.0f))
        return false;
    ticks = static_cast<int>(t);
    return true;
}

} // namespace

bool ConvertPC2ToQM(const char* pc2Path, const char* directory, const char* name, bool oneFilePerFrame,
                    int timePerFrame)
{
    vqPointCache2IO pc2;
    if (!pc2.Open(pc2Path, false))
        return false;
    vqCacheFileInterface cache;
    if (!cache.OpenForWrite(directory, name, oneFilePerFrame ? 1 : 0, timePerFrame))
        return false;
    unsigned channel = 0;
    const KString channelName = ExtractFileName(pc2Path, false);
    if (!cache.AddChannel(channelName.Buffer(), "Points", KZelCache::eDoubleVectorArray, &channel))
        return false;
    const int points = pc2.GetPointCount();
    // The header's point count was checked against the file's size: one sample fits in it.
    std::vector<float> sample(static_cast<size_t>(points) * 3);
    std::vector<double> values(sample.size());
    for (int i = 0; i < pc2.GetSampleCount(); ++i) {
        int count = points;
        int ticks = 0;
        if (!pc2.ReadSample(i, sample.data(), &count) ||
            !SampleTicks(i, pc2.GetSampleRate(), pc2.GetStartFrame(), timePerFrame, ticks)) {
            // What was converted so far stays described.
            cache.Close();
            return false;
        }
        for (size_t v = 0; v < sample.size(); ++v)
            values[v] = sample[v];
        // A time that does not reach the files fails the conversion: it is not silently lost.
        const bool begun = cache.BeginWrite(ticks);
        const bool written = begun && cache.WriteData(static_cast<int>(channel), ticks, values.data(), points);
        if (!(begun && cache.EndWrite() && written)) {
            cache.Close();
            return false;
        }
    }
    return cache.Close();
}

bool ConvertQMToPC2(const char* pc2Path, const char* directory, const char* name, unsigned channel, int timePerFrame)
{
    vqPointCache2IO pc2;
    if (!pc2.Open(pc2Path, true))
        return false;
    // Every failure from here on leaves the old PC2 file as it was.
    struct DiscardUnlessClosed
    {
        vqPointCache2IO& mFile;
        ~DiscardUnlessClosed() { mFile.Discard(); }
    } discard{pc2};

    vqCacheFileInterface cache;
    if (!cache.OpenForRead(name, directory) || channel >= static_cast<unsigned>(cache.GetChannelCount()))
        return false;
    const int index = static_cast<int>(channel);
    int type = 0;
    if (!cache.GetChannelDataType(index, &type) ||
        (type != KZelCache::eDoubleVectorArray && type != KZelCache::eFloatVectorArray))
        return false;
    const bool regular = cache.IsChannelRegular(index);
    int step = timePerFrame;
    if (regular && !cache.GetChannelSamplingRate(index, &step))
        return false;
    int start = 0, end = 0;
    if (step <= 0 || !cache.GetChannelStartTime(index, &start) || !cache.GetChannelEndTime(index, &end) || end < start)
        return false;
    const int64_t samples = regular ? static_cast<int64_t>(cache.GetChannelSampleCount(index))
                                    : (static_cast<int64_t>(end) - start) / step + 1;
    unsigned points = 0;
    const int cacheTimePerFrame = cache.GetTimePerFrame();
    if (samples < 1 || samples > INT_MAX || cacheTimePerFrame <= 0 || !cache.GetChannelPointCount(index, start, &points) ||
        points == 0 || points > INT_MAX / 3)
        return false;
    if (!pc2.WriteHeader(static_cast<int>(points), static_cast<int>(samples),
                         static_cast<float>(start) / static_cast<float>(cacheTimePerFrame),
                         static_cast<float>(step) / static_cast<float>(cacheTimePerFrame)))
        return false;
    const size_t valueCount = static_cast<size_t>(points) * 3;
    std::vector<float> sample(valueCount);
    std::vector<double> values(type == KZelCache::eDoubleVectorArray ? valueCount : 0);
    vqCacheFileAccessor* accessor = cache.GetAccessor();
    int64_t t = start;
    for (int j = 0; j < samples && t <= end; ++j, t += step) {
        void* data = values.empty() ? static_cast<void*>(sample.data()) : static_cast<void*>(values.data());
        int count = 0;
        // A regular channel holds every time of its grid: one it does not hold is damage, never
        // a reason to interpolate across the grid a description claims.
        const bool read = regular ? accessor->ReadSample(channel, static_cast<int>(t), static_cast<int>(points), &data, count)
                                  : accessor->ReadData(channel, static_cast<int>(t), static_cast<int>(points), &data, count);
        if (!read || count != static_cast<int>(points))
            return false;
        for (size_t v = 0; v < values.size(); ++v)
            sample[v] = static_cast<float>(values[v]);
        if (!pc2.WriteSample(j, sample.data()))
            return false;
    }
    return pc2.Close();
}

} // namespace zelsdk_2012_0
