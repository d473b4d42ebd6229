#ifndef ZEL_TESTS_SUPPORT_QMCACHECHECKS_H
#define ZEL_TESTS_SUPPORT_QMCACHECHECKS_H

// The promises of the SDK cache reading a multi-file cache from outside, checked by the qmcache
// fuzz target and by the cache suite's replay of its seeds and regressions. An input is a
// whole cache: a byte of choices, the description's text up to a zero byte, then the data
// files. Every channel is asked about and read at its times in its own value type, the
// channel is converted to a PC2 file, and the cache is read again with read-ahead running.

#include "cache/kzelcache.h"
#include "components/vqCache/vqcachechannel.h"
#include "components/vqCache/vqcachefileinterface.h"
#include "manager/kzelsdkmanager.h"
#include "support/scratchfolder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zeltest {

/// What a cache input chooses in its first byte.
enum QMCacheChoice : uint8_t
{
    kQMFramePerFile = 1,    ///< the data are files "inputFrame<n>.qm", else the one "input.qm"
    kQMReadAhead = 2,       ///< the second reading runs with read-ahead
    kQMMultiChannel = 4     ///< the second reading fetches every channel of a time at once
};

/// The data files of a cache of one file per frame, each as two bytes of length (low first)
/// and its bytes; the last takes what is left.
inline std::vector<std::string> SplitFrameFiles(const std::string& bytes)
{
    std::vector<std::string> files;
    size_t at = 0;
    while (at < bytes.size() && files.size() < 16) {
        if (at + 2 > bytes.size())
            break;
        const size_t length = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
        at += 2;
        files.push_back(bytes.substr(at, length));
        at += files.back().size();
    }
    return files;
}

/// The input's cache written as "input.xml" and its data files in the folder, emptied first;
/// the choices byte.
inline uint8_t WriteQMCacheInput(const std::string& input, const std::string& folder)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    const uint8_t choices = input.empty() ? 0 : static_cast<uint8_t>(input[0]);
    const size_t zero = input.find('\0', 1);
    const std::string description = input.size() < 1 ? "" : input.substr(1, zero == std::string::npos ? zero : zero - 1);
    const std::string data = zero == std::string::npos ? "" : input.substr(zero + 1);
    WriteBytes(folder + "/input.xml", description);
    if ((choices & kQMFramePerFile) == 0) {
        WriteBytes(folder + "/input.qm", data);
        return choices;
    }
    const std::vector<std::string> frames = SplitFrameFiles(data);
    for (size_t i = 0; i < frames.size(); ++i)
        WriteBytes(folder + "/inputFrame" + std::to_string(i) + ".qm", frames[i]);
    return choices;
}

/// The bytes a value of the channel type takes per point (vectors: three values).
inline size_t QMBytesPerPoint(zelsdk_2012_0::KZelCache::EQMDataType type)
{
    using zelsdk_2012_0::KZelCache;
    switch (type) {
    case KZelCache::eDoubleArray:
        return 8;
    case KZelCache::eDoubleVectorArray:
        return 24;
    case KZelCache::eInt32Array:
    case KZelCache::eFloatArray:
        return 4;
    case KZelCache::eFloatVectorArray:
        return 12;
    default:
        return 0;
    }
}

/// Reads the channel at the time in the value type it holds, into a buffer of exactly count
/// points: a read past it is an ASan error.
inline bool ReadQMChannel(zelsdk_2012_0::KZelCache& cache, int channel, zelsdk_2012_0::KTime time,
                          zelsdk_2012_0::KZelCache::EQMDataType type, unsigned count)
{
    using zelsdk_2012_0::KZelCache;
    const unsigned values = type == KZelCache::eDoubleVectorArray || type == KZelCache::eFloatVectorArray ? count * 3
                                                                                                            : count;
    if (type == KZelCache::eInt32Array) {
        std::vector<int> buffer(values + (values == 0));
        return cache.Read(channel, time, buffer.data(), count);
    }
    if (type == KZelCache::eFloatArray || type == KZelCache::eFloatVectorArray) {
        std::vector<float> buffer(values + (values == 0));
        return cache.Read(channel, time, buffer.data(), count);
    }
    std::vector<double> buffer(values + (values == 0));
    return cache.Read(channel, time, buffer.data(), count);
}

/// Asks everything about each channel of the open cache and reads it at its first times.
/// Empty when kept: no point count larger than the data can hold.
inline std::string ReadQMChannels(zelsdk_2012_0::KZelCache& cache, size_t dataSize)
{
    using namespace zelsdk_2012_0;
    const int channels = cache.GetChannelCount();
    for (int channel = 0; channel < channels; ++channel) {
        KString name, interpretation;
        KZelCache::EQMDataType type = KZelCache::eUnknownData;
        KZelCache::EQMSamplingType sampling = KZelCache::eSamplingRegular;
        KTime rate, start, end;
        unsigned samples = 0;
        cache.GetChannelName(channel, name);
        cache.GetChannelInterpretation(channel, interpretation);
        cache.GetChannelDataType(channel, type);
        cache.GetChannelSamplingType(channel, sampling);
        cache.GetChannelSamplingRate(channel, rate);
        cache.GetChannelSampleCount(channel, samples);
        cache.GetAnimationRange(channel, start, end);
        if (cache.GetChannelIndex(name.Buffer()) < 0)
            return "a channel's name does not find a channel";
        const int times = cache.GetDataCount(channel);
        for (int n = 0; n < times && n < 16; ++n) {
            KTime time, next;
            if (!cache.GetDataTime(channel, static_cast<unsigned>(n), time))
                break;
            unsigned count = 0;
            if (!cache.GetChannelPointCount(channel, time, count))
                continue;
            if (static_cast<uint64_t>(count) * QMBytesPerPoint(type) > dataSize)
                return "a point count the data cannot hold";
            ReadQMChannel(cache, channel, time, type, count);
            cache.GetNextTimeWithData(time, next, channel);
        }
    }
    return "";
}

/// The cache read through the SDK cache object, its first vector channel (else channel 0)
/// converted to PC2.
inline std::string ReadQMCacheObject(zelsdk_2012_0::KZelSdkManager& manager, const std::string& folder,
                                     size_t dataSize)
{
    using namespace zelsdk_2012_0;
    KZelCache* cache = KZelCache::Create(&manager, "input");
    if (!cache)
        return "no cache";
    const std::string description = folder + "/input.xml";
    cache->SetCacheFileName("input.xml", description.c_str());
    cache->SetCacheFileFormat(KZelCache::eQM);
    std::string broken;
    unsigned channel = 0;
    if (cache->OpenFileForRead()) {
        KZelCache::EQMFileCount files = KZelCache::eSingleFile;
        cache->GetCacheType(files);
        for (int i = 0; i < cache->GetCacheDataFileCount(); ++i) {
            KString relative, absolute;
            cache->GetCacheDataFileName(i, relative, absolute);
        }
        broken = ReadQMChannels(*cache, dataSize);
        KZelCache::EQMDataType type = KZelCache::eUnknownData;
        while (static_cast<int>(channel) < cache->GetChannelCount() && cache->GetChannelDataType(channel, type) &&
               type != KZelCache::eDoubleVectorArray && type != KZelCache::eFloatVectorArray)
            ++channel;
        cache->CloseFile();
    }
    // No PC2 file was there: a failed conversion leaves none.
    const bool converted = cache->ConvertFromQMToPC2(24.0, channel);
    if (broken.empty() && converted != std::filesystem::exists(folder + "/input.pc2"))
        broken = converted ? "a conversion writes its PC2 file" : "a failed conversion leaves no PC2 file";
    cache->Destroy();
    return broken;
}

/// The cache read again through the cache library's own front end, fetching every channel
/// of a time at once and reading ahead on a thread when the input asks.
inline std::string ReadQMCacheAhead(const std::string& folder, uint8_t choices)
{
    using namespace zelsdk_2012_0;
    vqCacheFileInterface cache;
    if (!cache.OpenForRead("input", (folder + "/").c_str()))
        return "";
    cache.EnableMultiChannelFetching((choices & kQMMultiChannel) != 0);
    if ((choices & kQMReadAhead) != 0) {
        cache.SetReadAheadBufferSize(4);
        cache.StartReadAhead(0);
    }
    std::vector<unsigned char> buffer;
    for (int channel = 0; channel < cache.GetChannelCount(); ++channel) {
        int type = 0;
        cache.GetChannelDataType(channel, &type);
        int t = 0;
        for (unsigned n = 0; n < 16 && cache.GetDataTime(channel, n, &t); ++n) {
            unsigned count = 0;
            if (!cache.GetChannelPointCount(channel, t, &count) || count > (1u << 20))
                continue;
            buffer.assign(static_cast<size_t>(count) * 24 + 1, 0);
            void* data = buffer.data();
            int got = static_cast<int>(count);
            if (cache.ReadData(channel, t, &data, &got) && got > static_cast<int>(count))
                return "a read delivers more than it was given room for";
        }
    }
    if (cache.IsReadAheadRunning() && !cache.StopReadAhead())
        return "a read-ahead that runs stops";
    return cache.IsReadAheadRunning() ? "the read-ahead still runs after it stopped" : "";
}

/// Every promise of reading the input as a cache in the folder; empty when kept.
inline std::string QMCachePromiseBroken(zelsdk_2012_0::KZelSdkManager& manager, const std::string& input,
                                        const std::string& folder)
{
    const uint8_t choices = WriteQMCacheInput(input, folder);
    const std::string broken = ReadQMCacheObject(manager, folder, input.size());
    return broken.empty() ? ReadQMCacheAhead(folder, choices) : broken;
}

} // namespace zeltest

#endif
