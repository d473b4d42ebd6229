// Meshes whose polygons meet at one edge again and again, read from an OBJ file and exported
// through the exporter to Collada, OBJ and DXF at 10,000, 20,000 and 40,000 corners:
//   triangles  - one triangle repeated, each time as a polygon of its own;
//   outline    - the same triangle walked over and over as the outline of one polygon;
//   straight   - one polygon whose corners run along the four sides of a square.
// Linear work keeps the time per corner flat from one size to the next; the fit Google
// Benchmark reports over the sizes says how far from linear it is.

#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace zelsdk_2012_0;

namespace {

enum class Shape { eTriangles, eOutline, eStraight };

/// The mesh of the shape with the given number of corners, as an OBJ file holds it.
std::string ObjText(Shape shape, int corners)
{
    std::string text;
    if (shape == Shape::eStraight) {
        const int side = corners / 4;
        const int starts[4][2] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
        const int directions[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        for (int s = 0; s < 4; ++s)
            for (int i = 0; i < side; ++i)
                text += "v " + std::to_string(starts[s][0] + directions[s][0] * i) + " " +
                        std::to_string(starts[s][1] + directions[s][1] * i) + " 0\n";
        text += "f";
        for (int i = 1; i <= 4 * side; ++i)
            text += " " + std::to_string(i);
        return text + "\n";
    }
    text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n";
    if (shape == Shape::eTriangles) {
        for (int t = 0; t < corners / 3; ++t)
            text += "f 1/1/1 2/2/1 3/3/1\n";
        return text;
    }
    text += "f";
    for (int t = 0; t < corners / 3; ++t)
        text += " 1 2 3";
    return text + "\n";
}

/// A scene read from the shape's file, as a caller exports it after an import.
struct ImportedScene
{
    KZelSdkManager* mManager = KZelSdkManager::Create();
    KZelIOSettings* mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
    KZelScene* mScene = KZelScene::Create(mManager, "scene");
    bool mRead = false;

    ImportedScene(const std::string& text, const std::string& path)
    {
        mManager->FillIOSettingsForReadersRegistered(*mSettings);
        mManager->FillIOSettingsForWritersRegistered(*mSettings);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        mRead = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        mRead = file && std::fclose(file) == 0 && mRead;
        KZelImporter* importer = KZelImporter::Create(mManager, "");
        mRead = mRead && importer->Initialize(path.c_str(), -1, mSettings) && importer->Import(mScene);
        importer->Destroy();
    }
    ~ImportedScene() { mManager->Destroy(); }
    ImportedScene(const ImportedScene&) = delete;
    ImportedScene& operator=(const ImportedScene&) = delete;
};

void Export(benchmark::State& state, const char* extension, Shape shape)
{
    const int corners = static_cast<int>(state.range(0));
    const zelbench::ScratchFolder folder;
    ImportedScene scene(ObjText(shape, corners), folder.File("in.obj"));
    if (!scene.mRead) {
        state.SkipWithError("the import failed");
        return;
    }
    const std::string path = folder.File((std::string("out.") + extension).c_str());
    for (auto _ : state) {
        KZelExporter* exporter = KZelExporter::Create(scene.mManager, "");
        const bool written = exporter->Initialize(path.c_str(), -1, scene.mSettings) && exporter->Export(scene.mScene);
        exporter->Destroy();
        if (!written) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    state.SetComplexityN(corners);
    // Seconds a corner: iterations x corners over the time taken, inverted.
    state.counters["per_corner"] =
        benchmark::Counter(corners, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    for (int corners : {10000, 20000, 40000})
        benchmark->Arg(corners);
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN);
}

} // namespace

BENCHMARK_CAPTURE(Export, dae_triangles, "dae", Shape::eTriangles)->Apply(Sizes);
BENCHMARK_CAPTURE(Export, obj_triangles, "obj", Shape::eTriangles)->Apply(Sizes);
BENCHMARK_CAPTURE(Export, dxf_triangles, "dxf", Shape::eTriangles)->Apply(Sizes);
BENCHMARK_CAPTURE(Export, dae_outline, "dae", Shape::eOutline)->Apply(Sizes);
BENCHMARK_CAPTURE(Export, obj_outline, "obj", Shape::eOutline)->Apply(Sizes);
BENCHMARK_CAPTURE(Export, dxf_outline, "dxf", Shape::eOutline)->Apply(Sizes);
BENCHMARK_CAPTURE(Export, dae_straight, "dae", Shape::eStraight)->Apply(Sizes);
BENCHMARK_CAPTURE(Export, obj_straight, "obj", Shape::eStraight)->Apply(Sizes);
BENCHMARK_CAPTURE(Export, dxf_straight, "dxf", Shape::eStraight)->Apply(Sizes);
