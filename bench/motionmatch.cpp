// Matching the nodes of a large motion file to host models by name, in all three passes,
// against looking the same names up in a hash map, timed in the same run.

#include "plugin/host/khost.h"
#include "plugin/host/klib.h"
#include "plugin/host/kmodel.h"
#include "plugin/kmotionimportcontext.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelscene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// Builds a scene of file nodes and a set of host models whose names differ only by a prefix, then
// times the import context matching one to the other. In the same iteration it times a hash map
// doing equivalent lookups, as a yardstick for the ratio. The scene, models and names are made
// once, before timing, and shared by both sides.
constexpr int kCount = 5000;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_MatchModelsAgainstHashMap(benchmark::State& state)
{
    KHost_Reset();
    // An empty home: the matching reads its configuration from there.
    const std::string home = (std::filesystem::temp_directory_path() / "zel-bench-motionmatch").string();
    std::filesystem::create_directories(home);
    KLib_SetUserDirectory(home.c_str());

    sdk::KZelScene* scene = ZelAM_CreateSdkScene();
    std::vector<std::unique_ptr<KModelNull>> models;
    KObjectSet targets("targets");
    std::vector<std::string> names;
    for (int i = 0; i < kCount; ++i) {
        // The prefix keeps the full names apart: the node is "Actor1::Joint12" where the model is
        // "Joint12".
        names.push_back("Actor1::Joint" + std::to_string(i));
        sdk::KZelNode* node = sdk::KZelNode::Create(scene, names.back().c_str());
        node->SetNodeAttribute(sdk::KZelNull::Create(scene, ""));
        scene->GetRootNode()->AddChild(node);
        // Found by label in the second pass.
        models.push_back(std::make_unique<KModelNull>(("Joint" + std::to_string(i)).c_str()));
        targets.Add(models.back().get());
    }
    double matching = 0.0, hashing = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // A new context each round, so its construction is timed and it holds nothing from an
        // earlier round.
        KMotionImportContext context;
        benchmark::DoNotOptimize(context.MatchModels(&targets, scene, 0, false, false, false, nullptr, nullptr));
        matching += Seconds(start);

        start = std::chrono::steady_clock::now();
        // Built within the timed part, so the map's side pays for its construction as well as its
        // lookups.
        std::unordered_map<std::string, KModelNull*> byName;
        for (auto& model : models)
            byName.emplace(model->GetObjectName(), model.get());
        // Three rounds over 5000 names make 15,000 lookups. For "Actor1::Joint12" the separator is
        // at 6, so the key starts at 8 and is "Joint12"; cutting it out is timed too.
        for (int pass = 0; pass < 3; ++pass) {
            for (const std::string& name : names)
                benchmark::DoNotOptimize(byName.find(name.substr(name.find("::") + 2)));
        }
        hashing += Seconds(start);
    }
    const double rounds = static_cast<double>(state.iterations());
    // Average per iteration: 0.3 s over 3 rounds is reported as 100 ms.
    state.counters["match_ms"] = matching / rounds * 1e3;
    state.counters["map_ms"] = hashing / rounds * 1e3;
    state.counters["ratio"] = hashing > 0.0 ? matching / hashing : 0.0;
    models.clear();
    ZelAM_DestroySdkScene(scene);
    ZelAM_ReleaseSdkManager();
    KLib_SetUserDirectory(nullptr);
}
BENCHMARK(BM_MatchModelsAgainstHashMap)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
