// How the motion-file work grows with its size: a BVH import of 1,000, 4,000 and 16,000 joints,
// a TRC import of as many markers, and matching as many file nodes to host models by name.
// Each run times the three sizes in turns and prints the growth per 4x of size (the median of
// seven runs of each size): linear work grows about 4x, quadratic work 16x.

#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "plugin/host/khost.h"
#include "plugin/host/klib.h"
#include "plugin/host/kmodel.h"
#include "plugin/kmotionimportcontext.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelscene.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

constexpr int kSizes[] = {1000, 4000, 16000};
constexpr int kChainLength = 8;
constexpr int kFrames = 4;

constexpr int kRounds = 7;

double Median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

/// Times the work at each size and reports the times and the growth per 4x. The sizes take
/// turns, round after round, so that a change of the machine's load falls on every size alike
/// and every run starts after the others have used the caches.
void Sweep(benchmark::State& state, const std::function<std::function<void()>(int)>& prepare)
{
    zelbench::KeepFreedMemory();
    std::vector<std::function<void()>> works;
    for (int size : kSizes)
        works.push_back(prepare(size));
    std::vector<std::vector<double>> runs(works.size());
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (size_t i = 0; i < works.size(); ++i) {
                const auto start = std::chrono::steady_clock::now();
                works[i]();
                runs[i].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
        }
    }
    double seconds[3] = {};
    for (size_t i = 0; i < works.size(); ++i) {
        seconds[i] = Median(runs[i]);
        state.counters["ms_" + std::to_string(kSizes[i])] = seconds[i] * 1e3;
    }
    state.counters["growth_4k_over_1k"] = seconds[1] / seconds[0];
    state.counters["growth_16k_over_4k"] = seconds[2] / seconds[1];
}

std::string TempFile(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

/// Chains of eight joints below the hips, as many joints in all as asked.
std::string Bvh(int joints)
{
    std::ostringstream text;
    text << "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
         << "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n";
    int made = 1;
    for (int chain = 0; made < joints; ++chain) {
        int depth = 0;
        for (; depth < kChainLength && made < joints; ++depth, ++made)
            text << "JOINT C" << chain << "J" << depth << "\n{\nOFFSET 0 1 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n";
        text << "End Site\n{\nOFFSET 0 1 0\n}\n";
        for (int d = 0; d < depth; ++d)
            text << "}\n";
    }
    text << "}\nMOTION\nFrames: " << kFrames << "\nFrame Time: 0.033333\n";
    const int channels = 6 + 3 * (joints - 1);
    for (int f = 0; f < kFrames; ++f) {
        for (int c = 0; c < channels; ++c)
            text << (c ? " " : "") << (f + c % 7);
        text << "\n";
    }
    return text.str();
}

/// Markers named M0, M1, ... over a few frames.
std::string Trc(int markers)
{
    std::ostringstream text;
    text << "PathFileType\t4\t(X/Y/Z)\tsweep.trc\n"
         << "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\n"
         << "30\t30\t" << kFrames << "\t" << markers << "\tmm\t30\t1\t" << kFrames << "\nFrame#\tTime";
    for (int m = 0; m < markers; ++m)
        text << "\tM" << m << "\t\t";
    text << "\n\t";
    for (int m = 0; m < markers; ++m)
        text << "\tX" << m + 1 << "\tY" << m + 1 << "\tZ" << m + 1;
    text << "\n\n";
    for (int f = 0; f < kFrames; ++f) {
        text << f + 1 << "\t" << f / 30.0;
        for (int m = 0; m < markers; ++m)
            text << "\t" << m << "\t" << f << "\t1";
        text << "\n";
    }
    return text.str();
}

/// Imports the file anew on each call through a manager of its own.
std::function<void()> Importing(const std::string& path)
{
    return [path] {
        sdk::KZelSdkManager* manager = sdk::KZelSdkManager::Create();
        sdk::KZelIOSettings* settings = sdk::KZelIOSettings::Create(manager, "IOSRoot");
        sdk::KZelScene* scene = sdk::KZelScene::Create(manager, "scene");
        sdk::KZelImporter* importer = sdk::KZelImporter::Create(manager, "importer");
        const bool read = importer->Initialize(path.c_str(), -1, settings) && importer->GetImportOptions() &&
                          importer->Import(scene);
        benchmark::DoNotOptimize(read);
        manager->Destroy();
    };
}

void BM_BvhImportJointSweep(benchmark::State& state)
{
    Sweep(state, [](int joints) {
        return Importing(TempFile("zel-bench-sweep-" + std::to_string(joints) + ".bvh", Bvh(joints)));
    });
}
BENCHMARK(BM_BvhImportJointSweep)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TrcImportMarkerSweep(benchmark::State& state)
{
    Sweep(state, [](int markers) {
        return Importing(TempFile("zel-bench-sweep-" + std::to_string(markers) + ".trc", Trc(markers)));
    });
}
BENCHMARK(BM_TrcImportMarkerSweep)->Unit(benchmark::kMillisecond)->Iterations(1);

/// File nodes Actor1::Joint<i> against host models Joint<i>, found by label in the second pass.
struct MatchingScene
{
    explicit MatchingScene(int count) : mScene(ZelAM_CreateSdkScene()), mTargets("targets")
    {
        for (int i = 0; i < count; ++i) {
            const std::string name = "Joint" + std::to_string(i);
            sdk::KZelNode* node = sdk::KZelNode::Create(mScene, ("Actor1::" + name).c_str());
            node->SetNodeAttribute(sdk::KZelNull::Create(mScene, ""));
            mScene->GetRootNode()->AddChild(node);
            mModels.push_back(std::make_unique<KModelNull>(name.c_str()));
            mTargets.Add(mModels.back().get());
        }
    }
    ~MatchingScene()
    {
        mTargets.DisconnectAll();
        mModels.clear();
        ZelAM_DestroySdkScene(mScene);
    }

    sdk::KZelScene* mScene;
    KObjectSet mTargets;
    std::vector<std::unique_ptr<KModelNull>> mModels;
};

void BM_MatchModelsNameSweep(benchmark::State& state)
{
    KHost_Reset();
    const std::string home = (std::filesystem::temp_directory_path() / "zel-bench-motionsweep").string();
    std::filesystem::create_directories(home);
    KLib_SetUserDirectory(home.c_str());
    std::vector<std::shared_ptr<MatchingScene>> scenes;
    Sweep(state, [&scenes](int count) {
        scenes.push_back(std::make_shared<MatchingScene>(count));
        MatchingScene* scene = scenes.back().get();
        return [scene] {
            KMotionImportContext context;
            benchmark::DoNotOptimize(
                context.MatchModels(&scene->mTargets, scene->mScene, 0, false, false, false, nullptr, nullptr));
        };
    });
    scenes.clear();
    ZelAM_ReleaseSdkManager();
    KLib_SetUserDirectory(nullptr);
}
BENCHMARK(BM_MatchModelsNameSweep)->Unit(benchmark::kMillisecond)->Iterations(1);

/// One size of the sweep above, for profiling a size alone (filter on its argument).
void BM_MatchModelsNames(benchmark::State& state)
{
    KHost_Reset();
    const std::string home = (std::filesystem::temp_directory_path() / "zel-bench-motionsweep").string();
    std::filesystem::create_directories(home);
    KLib_SetUserDirectory(home.c_str());
    {
        MatchingScene scene(static_cast<int>(state.range(0)));
        for (auto _ : state) {
            KMotionImportContext context;
            benchmark::DoNotOptimize(
                context.MatchModels(&scene.mTargets, scene.mScene, 0, false, false, false, nullptr, nullptr));
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    ZelAM_ReleaseSdkManager();
    KLib_SetUserDirectory(nullptr);
}
BENCHMARK(BM_MatchModelsNames)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(4000)->Arg(16000);

} // namespace
