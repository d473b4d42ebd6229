// Options asked for by path, as every read asks for its own (the motion readers a dozen per
// file): a full settings tree answers each path from what it found before, timed beside the
// search of the tree by the same paths in the same run (the ratio).

#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <iterator>

using namespace zelsdk_2012_0;

namespace {

const char* const kPaths[] = {
    "Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionCreateReferenceNode",
    "Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionBaseRInPrerotation",
    "Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode",
    "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseTInOffset",
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart",
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount",
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionRenameDuplicateNames",
    "Import|AdvOptGrp|Dxf|WeldVertices",
    "Import|AdvOptGrp|FileFormat|Dremor_3ds|Smoothgroup",
    "Export|AdvOptGrp|Collada|Triangulate",
    "Import|AdvOptGrp|FileFormat|NoSuchFormat|NoSuchOption",
};
constexpr int kRounds = 100;

double Asked(const KZelIOSettings& settings, int& found)
{
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round)
        for (const char* path : kPaths)
            found += settings.GetProperty(path).IsValid();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Searched(const KZelIOSettings& settings, int& found)
{
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round)
        for (const char* path : kPaths)
            found += settings.GetRootProperty().FindHierarchical(path, true).IsValid();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OptionsByPath(benchmark::State& state)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    KZelIOSettings* settings = KZelIOSettings::Create(manager, "IOSRoot");
    double asked = 0.0, searched = 0.0;
    int found = 0;
    for (auto _ : state) {
        asked += Asked(*settings, found);
        searched += Searched(*settings, found);
    }
    benchmark::DoNotOptimize(found);
    const double lookups = double(state.iterations()) * kRounds * double(std::size(kPaths));
    state.counters["asked_ns"] = asked / lookups * 1e9;
    state.counters["searched_ns"] = searched / lookups * 1e9;
    state.counters["ratio"] = asked / searched;
    settings->Destroy();
    manager->Destroy();
}

} // namespace

BENCHMARK(BM_OptionsByPath)->Unit(benchmark::kMillisecond);
