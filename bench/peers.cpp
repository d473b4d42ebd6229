// Our readers and writers timed against peer libraries on the same generated files, in one run,
// each with its ratio: the machines are shared, so only ratios taken side by side mean anything.
// Each format keeps its own section below: its file generator, our side, the peer's side.

#include <benchmark/benchmark.h>

// ---------------------------------------------------------------------------------------------
// BVH: our import of a long capture against a plain read of the same file's numbers into one
// array with std::from_chars, which is what any importer must at least do.

#include "animation/kfcurve.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bvhpeer {

namespace sdk = zelsdk_2012_0;

constexpr int kLimbs = 5;
constexpr int kJointsPerLimb = 6;
constexpr int kFrames = 20000;

/// A body of five six-joint chains below the hips, every joint turning a little each frame.
std::string Generate()
{
    std::ostringstream text;
    text << "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
         << "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n";
    for (int limb = 0; limb < kLimbs; ++limb) {
        for (int j = 0; j < kJointsPerLimb; ++j) {
            const std::string indent(static_cast<size_t>(2 * (j + 1)), ' ');
            text << indent << "JOINT L" << limb << "J" << j << "\n" << indent << "{\n"
                 << indent << "  OFFSET " << limb << " 5 0\n"
                 << indent << "  CHANNELS 3 Zrotation Xrotation Yrotation\n";
        }
        text << std::string(static_cast<size_t>(2 * kJointsPerLimb + 2), ' ') << "End Site\n"
             << std::string(static_cast<size_t>(2 * kJointsPerLimb + 2), ' ') << "{\n"
             << std::string(static_cast<size_t>(2 * kJointsPerLimb + 4), ' ') << "OFFSET 0 5 0\n"
             << std::string(static_cast<size_t>(2 * kJointsPerLimb + 2), ' ') << "}\n";
        for (int j = kJointsPerLimb - 1; j >= 0; --j)
            text << std::string(static_cast<size_t>(2 * (j + 1)), ' ') << "}\n";
    }
    text << "}\nMOTION\nFrames: " << kFrames << "\nFrame Time: 0.008333\n";
    char number[32];
    for (int f = 0; f < kFrames; ++f) {
        const int channels = 6 + 3 * kLimbs * kJointsPerLimb;
        for (int c = 0; c < channels; ++c) {
            std::snprintf(number, sizeof number, "%.4f", (f % 360) * 0.5 + c * 0.25);
            text << (c ? " " : "") << number;
        }
        text << "\n";
    }
    return text.str();
}

const std::string& File()
{
    static const std::string path = [] {
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "zel-bench-peers-walk.bvh";
        std::ofstream(file, std::ios::binary) << Generate();
        return file.string();
    }();
    return path;
}

/// Every number after "MOTION" and the frame time line, in one array.
size_t ReadNumbers(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t motion = text.find("Frame Time:");
    const char* p = text.data() + text.find('\n', motion) + 1;
    const char* end = text.data() + text.size();
    std::vector<float> values;
    values.reserve(static_cast<size_t>(kFrames) * (6 + 3 * kLimbs * kJointsPerLimb));
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
        float value = 0.0f;
        const auto [next, error] = std::from_chars(p, end, value);
        if (error != std::errc())
            break;
        values.push_back(value);
        p = next;
    }
    return values.size();
}

bool Import(sdk::KZelSdkManager* manager, const std::string& path)
{
    sdk::KZelIOSettings* settings = sdk::KZelIOSettings::Create(manager, "IOSRoot");
    sdk::KZelScene* scene = sdk::KZelScene::Create(manager, "scene");
    sdk::KZelImporter* importer = sdk::KZelImporter::Create(manager, "importer");
    const bool read = importer->Initialize(path.c_str(), -1, settings) && importer->GetImportOptions() &&
                      importer->Import(scene);
    importer->Destroy();
    scene->Destroy();
    settings->Destroy();
    return read;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

/// Our import with the global curve filters as given, against the plain read, in one run.
void Measure(benchmark::State& state, bool filters)
{
    const std::string& path = File();
    sdk::KZelSdkManager* manager = sdk::KZelSdkManager::Create();
    const int rotationFilter = sdk::KFCURVE_GetRotationFilterToApply();
    const bool reducer = sdk::KFCURVE_GetUseConstantKeyReducer();
    if (!filters) {
        sdk::KFCURVE_SetRotationFilterToApply(0);
        sdk::KFCURVE_SetUseConstantKeyReducer(false);
    }
    double ours = 0.0, plain = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!Import(manager, path))
            state.SkipWithError("the BVH import failed");
        ours += Seconds(start);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadNumbers(path));
        plain += Seconds(start);
    }
    sdk::KFCURVE_SetRotationFilterToApply(rotationFilter);
    sdk::KFCURVE_SetUseConstantKeyReducer(reducer);
    manager->Destroy();
    const double rounds = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / rounds * 1e3;
    state.counters["from_chars_ms"] = plain / rounds * 1e3;
    state.counters["ratio"] = plain > 0.0 ? ours / plain : 0.0;
}

void BM_BvhImportFiltersOff(benchmark::State& state) { Measure(state, false); }
void BM_BvhImportFiltersOn(benchmark::State& state) { Measure(state, true); }
BENCHMARK(BM_BvhImportFiltersOff)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_BvhImportFiltersOn)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

} // namespace bvhpeer
