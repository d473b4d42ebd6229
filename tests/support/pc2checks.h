#ifndef ZEL_TESTS_SUPPORT_PC2CHECKS_H
#define ZEL_TESTS_SUPPORT_PC2CHECKS_H

#include "cache/kzelcache.h"
#include "manager/kzelsdkmanager.h"
#include "support/scratchfolder.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zeltest {

/// A PC2 file's bytes: the header (version, counts, start frame and rate as given) and the values.
inline std::string Pc2Bytes(int32_t version, int32_t points, float startFrame, float rate, int32_t samples,
                            const std::vector<float>& values = {})
{
    std::string bytes("POINTCACHE2", 12);
    const auto put = [&bytes](const void* value) { bytes.append(static_cast<const char*>(value), 4); };
    put(&version);
    put(&points);
    put(&startFrame);
    put(&rate);
    put(&samples);
    bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
    return bytes;
}

/// Sample i of a test file: point p is (i + p, -i, p / 2).
inline std::vector<float> Pc2Samples(int points, int samples)
{
    std::vector<float> values;
    for (int i = 0; i < samples; ++i)
        for (int p = 0; p < points; ++p) {
            values.push_back(static_cast<float>(i + p));
            values.push_back(static_cast<float>(-i));
            values.push_back(static_cast<float>(p) / 2.0f);
        }
    return values;
}

/// Opens the input as the PC2 file of a cache, reads every sample and converts it to a QM
/// cache beside it, keeping the promises: a header that opens announces no sample larger than
/// the input, a sample read has the header's count, and the conversion answers. Empty when
/// kept, else what was broken.
inline std::string Pc2PromiseBroken(zelsdk_2012_0::KZelSdkManager& manager, const std::string& input,
                                    const std::string& folder)
{
    using namespace zelsdk_2012_0;
    const std::string path = folder + "/input.pc2";
    WriteBytes(path, input);
    KZelCache* cache = KZelCache::Create(&manager, "input");
    if (!cache)
        return "no cache";
    std::string broken;
    cache->SetCacheFileName("input.pc2", path.c_str());
    cache->SetCacheFileFormat(KZelCache::ePC2);
    if (cache->OpenFileForRead()) {
        const unsigned values = cache->GetPointCount();
        const unsigned samples = cache->GetSampleCount();
        if (static_cast<uint64_t>(values) * sizeof(float) > input.size())
            broken = "a point count the input cannot hold";
        std::vector<double> sample(broken.empty() ? values : 0);
        for (unsigned i = 0; broken.empty() && i < samples; ++i)
            if (!cache->Read(i, sample.data(), values / 3))
                break;
        cache->CloseFile();
    }
    if (broken.empty()) {
        cache->ConvertFromPC2ToQM(KZelCache::eSingleFile, 24.0);
        if (cache->GetLastErrorID() == KZelCache::eCacheFileNotFound)
            broken = "the input was not found";
    }
    cache->Destroy();
    return broken;
}

} // namespace zeltest

#endif
