// Playback of point caches of 100,000 points by eight threads, each through its own host
// cache file (whose reads share the point-cache lock), against the same reads made directly
// through KZelCache::Read on one thread in the same run. ratio = threaded wall time over the
// direct single-thread time (below 1: the threads gain; above 1: the lock costs more than
// the reading).

#include "cache/kzelcache.h"
#include "plugin/kpointcachefileimplementation.h"
#include "plugin/kpointcachemanagerzelimp.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelscene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

constexpr int kThreads = 8;
constexpr unsigned kPoints = 100000;
constexpr int kFrames = 4;

// Frames lie 250 ticks apart, the same step the writer uses, so frame 3 asks for tick 750, where a
// sample was written.
KTime FrameTime(int frame) { return KTime(sdk::KZelCache::TicksToTime(frame * 250).Get()); }

/// Eight caches of kFrames frames written in a folder of their own, each opened by a host file.
class Caches
{
public:
    Caches()
    {
        // mkdtemp overwrites the trailing XXXXXX in place, hence the mutable string. If it fails,
        // mFolder stays empty, which Ready() reports and the destructor checks before deleting
        // anything.
        std::string pattern = (std::filesystem::temp_directory_path() / "zelbench_pcXXXXXX").string();
        mFolder = mkdtemp(pattern.data()) ? pattern : std::string();
        KPointCacheManager::SetTheOne(&mManager);
        std::vector<float> points(kPoints * 3);
        for (int c = 0; c < kThreads; ++c) {
            const std::string path = mFolder + "/c" + std::to_string(c) + ".xml";
            sdk::KZelCache* cache = sdk::KZelCache::Create(mManager.GetSdkScene(), ("w" + std::to_string(c)).c_str());
            cache->SetCacheFileName(path.c_str(), path.c_str());
            cache->SetCacheFileFormat(sdk::KZelCache::eQM);
            cache->OpenFileForWrite(sdk::KZelCache::eSingleFile, 24.0, "p", sdk::KZelCache::eFloatVectorArray);
            for (int frame = 0; frame < kFrames; ++frame) {
                // Values differ by frame and by cache: for cache 2, frame 3, index 100 gives 3 + 5
                // = 8.
                for (size_t i = 0; i < points.size(); ++i)
                    points[i] = static_cast<float>(i % 97) + static_cast<float>(frame + c);
                sdk::KTime time = sdk::KZelCache::TicksToTime(frame * 250);
                cache->Write(0, time, points.data(), kPoints);
            }
            // The writer is closed before the host file and the direct cache open the same path
            // for reading.
            cache->CloseFile();
            cache->Destroy();

            mFiles.push_back(std::make_unique<KPointCacheFileImplementation>("file"));
            mFiles.back()->SetFolder(KString(mFolder.c_str()));
            mFiles.back()->CacheFileNameSet(path.c_str());
            mFiles.back()->Open(0);
            // A second cache object on the same file lets the direct pass read without going
            // through the host file object.
            sdk::KZelCache* direct = sdk::KZelCache::Create(mManager.GetSdkScene(), ("r" + std::to_string(c)).c_str());
            direct->SetCacheFileName(path.c_str(), path.c_str());
            direct->SetCacheFileFormat(sdk::KZelCache::eQM);
            direct->OpenFileForRead();
            mDirect.push_back(direct);
        }
    }
    ~Caches()
    {
        // The host files go first, while the manager they were opened under is still alive and
        // registered. The folder is removed last, with the error_code overload so that a failed
        // removal cannot throw out of the destructor.
        mFiles.clear();
        mManager.Destruct();
        KPointCacheManager::SetTheOne(nullptr);
        ZelAM_ReleaseSdkManager();
        std::error_code ignored;
        if (!mFolder.empty())
            std::filesystem::remove_all(mFolder, ignored);
    }

    // Covers the folder and the host files only; a direct cache that cannot be read is caught by
    // the failure counts in the timed loop.
    bool Ready() const
    {
        for (const auto& file : mFiles) {
            if (!file->IsOpen())
                return false;
        }
        return !mFolder.empty();
    }

    std::string mFolder;
    KPointCacheManagerZelImp mManager{"bench"};
    std::vector<std::unique_ptr<KPointCacheFileImplementation>> mFiles;
    std::vector<sdk::KZelCache*> mDirect;
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PointCachePlaybackEightThreads(benchmark::State& state)
{
    Caches caches;
    if (!caches.Ready()) {
        state.SkipWithError("the caches could not be written or opened");
        return;
    }
    // Allocated outside the loop to stay out of both timings, with one buffer of 300,000 floats
    // per thread so that no two threads write to the same one.
    std::vector<std::vector<float>> buffers(kThreads, std::vector<float>(kPoints * 3));
    bool failed = false;
    double threaded = 0.0;
    double direct = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Each thread increments only its own slot, so no atomics are needed; the slots are summed
        // up after the joins.
        std::vector<int> failures(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is copied because the loop changes it while threads run; the other captures are
            // references, valid because every thread is joined within this iteration.
            threads.emplace_back([&, t] {
                for (int frame = 0; frame < kFrames; ++frame) {
                    unsigned count = kPoints;
                    if (!caches.mFiles[t]->ReadFloat(0, FrameTime(frame), buffers[t].data(), count))
                        ++failures[t];
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // Includes the cost of starting and joining the threads, not just the reads.
        threaded += Seconds(start);

        start = std::chrono::steady_clock::now();
        // The same 32 reads, one cache after another, into the same buffers.
        for (int t = 0; t < kThreads; ++t) {
            for (int frame = 0; frame < kFrames; ++frame) {
                sdk::KTime time = sdk::KZelCache::TicksToTime(frame * 250);
                if (!caches.mDirect[t]->Read(0, time, buffers[t].data(), kPoints))
                    ++failures[t];
            }
        }
        direct += Seconds(start);
        benchmark::ClobberMemory();
        for (int f : failures)
            failed = failed || f != 0;
    }
    if (failed)
        state.SkipWithError("a read failed");
    // Each round makes 8 * 4 = 32 reads per pass. Ten rounds with 0.064 s of direct time give 6.4
    // ms per round and 200 us per read.
    const double reads = double(state.iterations()) * kThreads * kFrames;
    state.counters["threaded_ms_per_round"] = threaded / double(state.iterations()) * 1e3;
    state.counters["direct_ms_per_round"] = direct / double(state.iterations()) * 1e3;
    state.counters["direct_us_per_read"] = direct / reads * 1e6;
    state.counters["ratio"] = threaded / direct;
    state.SetItemsProcessed(static_cast<int64_t>(reads) * kPoints);
}
// Wall time is used because the threaded reads run outside the main thread, whose CPU time would
// miss them. The reported time spans both passes; the counters separate them.
BENCHMARK(BM_PointCachePlaybackEightThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
