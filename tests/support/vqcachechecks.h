#ifndef ZEL_TESTS_SUPPORT_VQCACHECHECKS_H
#define ZEL_TESTS_SUPPORT_VQCACHECHECKS_H

#include "components/vqCache/vqcachechannel.h"
#include "components/vqCache/vqcachedescriptionio.h"
#include "components/vqCache/vqcachefileaccessor.h"
#include "components/vqCache/vqcachefileio.h"
#include "support/scratchfolder.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace zeltest {

struct AccessorRelease
{
    void operator()(zelsdk_2012_0::vqCacheFileAccessor* accessor) const
    {
        if (accessor)
            accessor->Release();
    }
};
/// An accessor given up through Release when it goes.
using AccessorHandle = std::unique_ptr<zelsdk_2012_0::vqCacheFileAccessor, AccessorRelease>;

inline zelsdk_2012_0::vqString::IString Utf8(const std::string& text)
{
    return zelsdk_2012_0::vqString::IString(text.c_str(), zelsdk_2012_0::vqString::kEncodingUTF8);
}

/// A cache opened for reading as the cache file interface opens it: the description, then the
/// one data file of a one-file cache. Null when either fails. The IO may be the caller's own.
inline AccessorHandle OpenCacheForRead(const std::string& folder, const std::string& base, bool multiChannel,
                                       zelsdk_2012_0::vqCacheFileIO* io = nullptr)
{
    using namespace zelsdk_2012_0;
    AccessorHandle accessor(vqCacheFileAccessor::Create());
    accessor->SetFileIO(io ? io : new vqCacheFileIffIO(vqCacheFileIO::kRead));
    if (!accessor->ReadDescription(Utf8(base), Utf8(folder)))
        return nullptr;
    if (accessor->GetFileKind() == vqCacheFileAccessor::kOneFile &&
        !accessor->GetFileIO()->Open(accessor->GetOneFileName()))
        return nullptr;
    accessor->SetMultiChannelFetching(multiChannel);
    accessor->LoadAllChannelTimes();
    return accessor;
}

/// An accessor set up for writing a cache as the cache file interface sets one up: for a
/// one-file cache the data file is open with its header.
inline AccessorHandle CreateCacheForWrite(const std::string& folder, const std::string& base, int kind,
                                          int timePerFrame = 250)
{
    using namespace zelsdk_2012_0;
    AccessorHandle accessor(vqCacheFileAccessor::Create());
    accessor->SetDirectory(Utf8(folder));
    accessor->SetBaseName(Utf8(base));
    accessor->SetFileKind(kind);
    accessor->SetTimePerFrame(timePerFrame);
    accessor->SetFileIO(new vqCacheFileIffIO(vqCacheFileIO::kWrite));
    if (kind == vqCacheFileAccessor::kOneFile &&
        (!accessor->GetFileIO()->Open(accessor->GetOneFileName()) ||
         !accessor->GetFileIO()->WriteHeader(Utf8("0.1"), 0, 1)))
        return nullptr;
    return accessor;
}

/// The description the data-file fuzz target reads its input beside: a one-file cache "fuzz"
/// with a channel of each value type: "Points" (double vectors), "Values" (doubles) and
/// "Normals" (float vectors) regular from 0 to 1000 step 250, "Weights" (floats) and "Ids"
/// (integers) irregular (their times come from the data file).
inline bool WriteFuzzDescription(const std::string& folder)
{
    using namespace zelsdk_2012_0;
    vqCacheDescriptionIO description(Utf8(folder + "/fuzz.xml"));
    description.SetKind(vqCacheDescriptionIO::kOneFile);
    description.SetTimePerFrame(250);
    description.SetVersion(Utf8("2.0"));
    description.SetRange(0, 1000);
    description.AddChannel(Utf8("Points"), kCacheDoubleVectorArray, Utf8("Points"), kCacheRegular, 250, 0, 1000);
    description.AddChannel(Utf8("Weights"), kCacheFloatArray, Utf8("Weights"), kCacheIrregular, 0, 0, 1000);
    description.AddChannel(Utf8("Values"), kCacheDoubleArray, Utf8("Values"), kCacheRegular, 250, 0, 1000);
    description.AddChannel(Utf8("Ids"), kCacheInt32Array, Utf8("Ids"), kCacheIrregular, 0, 0, 1000);
    description.AddChannel(Utf8("Normals"), kCacheFloatVectorArray, Utf8("Normals"), kCacheRegular, 250, 0, 1000);
    return description.Write();
}

/// Reads every channel of an open cache at every listed time (exactly, between the time and
/// the next, and its point count), keeping the promises: a read that succeeds delivers the
/// count asked, and no point count is larger than the input allows. The reads between take the
/// interpolation modes in turn, time after time and channel after channel: every read costs a
/// search of the file, and each mode still meets every input with four reads or more. Empty
/// when kept, else what was broken.
inline std::string ReadEveryChannel(zelsdk_2012_0::vqCacheFileAccessor& accessor, size_t inputSize)
{
    using namespace zelsdk_2012_0;
    for (unsigned channel = 0; channel < accessor.GetChannelCount(); ++channel) {
        int type = 0;
        accessor.GetChannelDataType(channel, type);
        const int bytesPerPoint = vqCacheDataTypeBytesPerPoint(type);
        // A read that finds the grid wrong turns the channel's times into those of the file:
        // the list is asked for again at each step.
        for (int n = 0; n < 64; ++n) {
            int t = 0;
            if (!accessor.GetDataTime(channel, static_cast<unsigned>(n), t))
                break;
            unsigned count = 0;
            if (!accessor.GetChannelPointCount(channel, t, count))
                count = 4;
            else if (static_cast<size_t>(count) * static_cast<size_t>(bytesPerPoint) > inputSize)
                return "a point count the input cannot hold";
            std::vector<unsigned char> values(static_cast<size_t>(count) * 24 + 1);
            void* data = values.data();
            int got = -1;
            if (accessor.ReadSample(channel, t, static_cast<int>(count), &data, got) && got != static_cast<int>(count))
                return "an exact read delivered another count";
            accessor.HasData(channel, t);
            const int between = t <= INT_MAX - 100 ? t + 100 : t;
            const int modes = kCacheCubic - kCachePreviousSample + 1;
            accessor.SetChannelInterpolation(channel, kCachePreviousSample + (n + static_cast<int>(channel)) % modes);
            data = values.data();
            if (accessor.ReadData(channel, between, static_cast<int>(count), &data, got) &&
                got != static_cast<int>(count))
                return "an interpolated read delivered another count";
        }
    }
    return std::string();
}

/// The input as the ".qm" of the fuzz description's cache, read every way. Empty when every
/// promise is kept.
inline std::string CacheDataFilePromiseBroken(const std::string& bytes, const std::string& folder)
{
    WriteBytes(folder + "/fuzz.qm", bytes);
    for (bool multiChannel : {false, true}) {
        AccessorHandle accessor = OpenCacheForRead(folder, "fuzz", multiChannel);
        if (!accessor)
            continue;
        const std::string broken = ReadEveryChannel(*accessor, bytes.size());
        if (!broken.empty())
            return broken;
    }
    return std::string();
}

/// Whether two descriptions hold the same values.
inline bool SameDescription(const zelsdk_2012_0::vqCacheDescriptionIO& a, const zelsdk_2012_0::vqCacheDescriptionIO& b)
{
    if (a.GetKind() != b.GetKind() || a.GetTimePerFrame() != b.GetTimePerFrame() || a.GetVersion() != b.GetVersion() ||
        a.IsRangeSet() != b.IsRangeSet() || a.GetRangeStart() != b.GetRangeStart() ||
        a.GetRangeEnd() != b.GetRangeEnd() || a.GetChannelCount() != b.GetChannelCount() ||
        a.GetExtraCount() != b.GetExtraCount())
        return false;
    for (unsigned i = 0; i < a.GetExtraCount(); ++i) {
        zelsdk_2012_0::vqString::IString x, y;
        a.GetExtra(i, x);
        b.GetExtra(i, y);
        if (x != y)
            return false;
    }
    for (unsigned i = 0; i < a.GetChannelCount(); ++i) {
        zelsdk_2012_0::vqString::IString nameA, nameB, meaningA, meaningB;
        int typeA = 0, typeB = 0;
        a.GetChannelName(i, nameA);
        b.GetChannelName(i, nameB);
        a.GetChannelInterpretation(i, meaningA);
        b.GetChannelInterpretation(i, meaningB);
        a.GetChannelDataType(i, typeA);
        b.GetChannelDataType(i, typeB);
        if (nameA != nameB || meaningA != meaningB || typeA != typeB ||
            a.GetChannelSamplingType(i) != b.GetChannelSamplingType(i) ||
            a.GetChannelSamplingRate(i) != b.GetChannelSamplingRate(i) ||
            a.GetChannelStartTime(i) != b.GetChannelStartTime(i) || a.GetChannelEndTime(i) != b.GetChannelEndTime(i))
            return false;
    }
    return true;
}

/// The input as a cache description: read, every channel queried through an accessor and its
/// channels copied, and a description that reads is written and read back the same. Empty when
/// every promise is kept.
inline std::string CacheDescriptionPromiseBroken(const std::string& bytes, const std::string& folder)
{
    using namespace zelsdk_2012_0;
    WriteBytes(folder + "/input.xml", bytes);
    vqCacheDescriptionIO description(Utf8(folder + "/input.xml"));
    if (description.Read()) {
        vqCacheDescriptionIO copy(Utf8(folder + "/copy.xml"));
        copy.SetKind(description.GetKind());
        copy.SetTimePerFrame(description.GetTimePerFrame());
        copy.SetVersion(description.GetVersion());
        if (description.IsRangeSet())
            copy.SetRange(description.GetRangeStart(), description.GetRangeEnd());
        for (unsigned i = 0; i < description.GetExtraCount(); ++i) {
            vqString::IString text;
            description.GetExtra(i, text);
            copy.AddExtra(text);
        }
        for (unsigned i = 0; i < description.GetChannelCount(); ++i) {
            vqString::IString name, interpretation;
            int type = 0;
            description.GetChannelName(i, name);
            description.GetChannelInterpretation(i, interpretation);
            description.GetChannelDataType(i, type);
            copy.AddChannel(name, type, interpretation, description.GetChannelSamplingType(i),
                            description.GetChannelSamplingRate(i), description.GetChannelStartTime(i),
                            description.GetChannelEndTime(i));
        }
        // A text XML cannot carry (a control character) may refuse the write; what is written
        // must read back the same.
        if (copy.Write()) {
            vqCacheDescriptionIO again(Utf8(folder + "/copy.xml"));
            if (!again.Read())
                return "a written description does not read";
            if (!SameDescription(copy, again))
                return "a written description reads back otherwise";
        }
    }
    AccessorHandle accessor(vqCacheFileAccessor::Create());
    accessor->SetFileIO(new vqCacheFileIffIO(vqCacheFileIO::kRead));
    if (!accessor->ReadDescription(Utf8("input"), Utf8(folder)))
        return std::string();
    for (unsigned channel = 0; channel < accessor->GetChannelCount(); ++channel) {
        const int samples = accessor->GetChannelSampleCount(channel);
        int t = 0, other = 0;
        if (samples > 0 && !accessor->GetDataTime(channel, static_cast<unsigned>(samples - 1), t))
            return "no time for the last sample";
        if (samples > 0 && !accessor->GetChannel(channel)->HasDataAt(t))
            return "the last sample's time has no data";
        accessor->GetNextTimeWithData(channel, t > INT_MIN ? t - 1 : t, other);
        accessor->GetChannel(channel)->GetPreviousTimeWithData(t < INT_MAX ? t + 1 : t, other);
        unsigned count = 0;
        accessor->GetChannelPointCount(channel, t, count);
    }
    int t = 0;
    accessor->GetNextTimeWithDataAnyChannel(0, t);
    accessor->GetPreviousTimeWithDataAnyChannel(0, t);
    // No data file lies beside the input, so a copy can hold no sample, whatever grid the
    // description claims.
    AccessorHandle copy(vqCacheFileAccessor::Create());
    if (accessor->CopyChannelsTo(*copy))
        for (unsigned channel = 0; channel < copy->GetChannelCount(); ++channel)
            if (copy->GetChannelSampleCount(channel) > 0)
                return "a copy holds samples that no data file has";
    return std::string();
}

} // namespace zeltest

#endif
