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
