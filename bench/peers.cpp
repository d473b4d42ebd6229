// Our readers and writers timed against peer libraries on the same generated files, in one run,
// each with its ratio: the machines are shared, so only ratios taken side by side mean anything.
// Each format keeps its own section below: its file generator, our side, the peer's side.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

// ==== Collada ====================================================================================
//
// A grid of 1,000,000 triangles with normals by control point and UVs by polygon vertex, written
// once by our writer with the exporter's default options. On that file: our import against
// collada-dom loading it into its document; our export of the grid against collada-dom saving
// that document, and against a plain loop that writes the same numbers (points, normals, UVs,
// the corners' indices) with std::to_chars.

#include "benchsupport.h"
#include "formats/collada/kzelreadercollada.h"
#include "formats/collada/kzelwritercollada.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"

#include <dae.h>
#include <dom/domCOLLADA.h>

#include <charconv>
#include <vector>

namespace collada {

using namespace zelsdk_2012_0;

struct Grid
{
    KZelSdkManager* mManager = KZelSdkManager::Create();
    KZelIOSettings* mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
    KZelScene* mScene = KZelScene::Create(mManager, "scene");

    Grid()
    {
        // The export options as the exporter gives them.
        FillColladaExportOptions(*mSettings);
        zelbench::AddGrid(mScene);
    }
    ~Grid() { mManager->Destroy(); }
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our writer's whole export of the grid: false when it failed.
bool Export(Grid& grid, std::string path, double& seconds)
{
    KZelWriterCollada writer(*grid.mManager, 8);
    writer.SetIOSettings(grid.mSettings);
    const auto start = std::chrono::steady_clock::now();
    const bool written = writer.FileCreate(&path[0]) && writer.Write(grid.mScene);
    writer.FileClose();
    seconds += Seconds(start);
    return written;
}

// Our reader's whole import of the file into a scene of its own.
bool Import(KZelSdkManager& manager, std::string path, double& seconds)
{
    KZelScene* scene = KZelScene::Create(&manager, "");
    bool read = false;
    {
        KZelReaderCollada reader(manager, 4);
        const auto start = std::chrono::steady_clock::now();
        read = reader.FileOpen(&path[0]) && reader.Read(scene);
        seconds += Seconds(start);
    }
    read = read && scene->GetRootNode()->GetChildCount() == 1;
    scene->Destroy();
    return read;
}

// The grid's numbers as our writer puts them in its arrays, in a plain file: points, normals
// and UVs, then per corner its point and its UV index.
bool PlainWrite(Grid& grid, const std::string& path, double& seconds)
{
    const auto start = std::chrono::steady_clock::now();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::vector<char> block(1 << 20);
    char* out = block.data();
    auto flush = [&]() {
        std::fwrite(block.data(), 1, static_cast<size_t>(out - block.data()), file);
        out = block.data();
    };
    auto put = [&](auto value, char after) {
        if (block.data() + block.size() - out < 64)
            flush();
        out = std::to_chars(out, block.data() + block.size(), value).ptr;
        *out++ = after;
    };
    // The writer may have given the node a mesh of its own.
    const KZelMesh& mesh = *grid.mScene->GetRootNode()->GetChild(0)->GetMesh();
    const KZelVector4* points = mesh.GetControlPoints();
    for (int i = 0; i < mesh.GetControlPointsCount(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            put(points[i][axis], axis == 2 ? '\n' : ' ');
    const KZelLayer* layer = mesh.GetLayer(0);
    const auto& normals = layer->GetNormals()->GetDirectArray();
    for (int i = 0; i < normals.GetCount(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            put(normals[i][axis], axis == 2 ? '\n' : ' ');
    const KZelLayerElementUV* uvs = layer->GetUVs();
    for (int i = 0; i < uvs->GetDirectArray().GetCount(); ++i)
        for (int axis = 0; axis < 2; ++axis)
            put(uvs->GetDirectArray()[i][axis], axis == 1 ? '\n' : ' ');
    const int* vertices = mesh.GetPolygonVertices();
    const auto& uvIndices = uvs->GetIndexArray();
    for (int i = 0; i < mesh.GetPolygonVertexCount(); ++i) {
        put(vertices[i], ' ');
        put(uvIndices[i], ' ');
    }
    flush();
    const bool written = std::fclose(file) == 0;
    seconds += Seconds(start);
    return written;
}

double DomLoad(DAE& dae, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    const bool loaded = dae.open(path) != nullptr;
    const double seconds = Seconds(start);
    return loaded ? seconds : -1.0;
}

void BM_ColladaMillionTriangles(benchmark::State& state)
{
    static Grid grid;
    static const zelbench::ScratchFolder folder;
    const std::string source = folder.File("grid.dae");
    double unused = 0.0;
    if (!Export(grid, source, unused)) {
        state.SkipWithError("our export failed");
        return;
    }
    double ourImport = 0.0, domLoad = 0.0, ourExport = 0.0, domSave = 0.0, plain = 0.0;
    for (auto _ : state) {
        if (!Import(*grid.mManager, source, ourImport)) {
            state.SkipWithError("our import failed");
            return;
        }
        DAE dae(nullptr, nullptr, "1.4.1");
        const double loaded = DomLoad(dae, source);
        if (loaded < 0.0) {
            state.SkipWithError("collada-dom could not load the file");
            return;
        }
        domLoad += loaded;
        const auto start = std::chrono::steady_clock::now();
        const bool saved = dae.writeTo(source, folder.File("dom.dae"));
        domSave += Seconds(start);
        // Ours and the plain loop twice each, in mirrored order, so that neither is always
        // the one that follows the peer's writing.
        const bool written = saved && Export(grid, folder.File("ours.dae"), ourExport) &&
                             PlainWrite(grid, folder.File("plain.txt"), plain) &&
                             PlainWrite(grid, folder.File("plain.txt"), plain) &&
                             Export(grid, folder.File("ours.dae"), ourExport);
        if (!written) {
            state.SkipWithError("a write failed");
            return;
        }
    }
    const double runs = double(state.iterations());
    state.counters["import_ms"] = ourImport / runs * 1e3;
    state.counters["dom_load_ms"] = domLoad / runs * 1e3;
    state.counters["export_ms"] = ourExport / 2 / runs * 1e3;
    state.counters["dom_save_ms"] = domSave / runs * 1e3;
    state.counters["plain_ms"] = plain / 2 / runs * 1e3;
    state.counters["import_vs_dom"] = ourImport / domLoad;
    state.counters["export_vs_dom"] = ourExport / 2 / domSave;
    state.counters["export_vs_plain"] = ourExport / plain;
}

BENCHMARK(BM_ColladaMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace collada

// ==== BVH ========================================================================================
//
// Our import of a long capture against a plain read of the same file's numbers into one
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
