// What giving the caller's scene back costs next to the write itself: the largest scene of the
// benchmarks (zelbench::AddQuadGrid, 1,000,000 quads, as in the version-7 geometry benchmark)
// exported by each writer that prepares the scene in place, and, in the same run, that
// writer's undo alone - noting what the write changes, the stand-in copy of the geometry,
// putting it all back - without a file. The ratio is the undo's time over the export's
// (which includes the undo).

#include "benchsupport.h"

#include "formats/native/kzelnativewriter.h"
#include "io/kzelexporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"
#include "io/kzelwriteundo.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

using namespace zelsdk_2012_0;

namespace {

constexpr int kSide = 1000;

struct Scene
{
    KZelSdkManager* mManager = KZelSdkManager::Create();
    KZelIOSettings* mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
    KZelExporter* mExporter = KZelExporter::Create(mManager, "bench");
    KZelScene* mScene = KZelScene::Create(mManager, "scene");
    zelbench::ScratchFolder mFolder;

    Scene()
    {
        mManager->GetIOPluginRegistry()->FillIOSettingsForWritersRegistered(*mSettings);
        mExporter->SetIOSettings(mSettings);
        zelbench::AddQuadGrid(mScene, kSide);
    }
    ~Scene() { mManager->Destroy(); }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The undo steps a writer takes, on an undo of the scene's manager.
typedef std::function<void(KZelWriteUndo&, KZelScene&)> Keep;

void Measure(benchmark::State& state, const char* description, const char* version, const char* extension,
             const Keep& keep)
{
    Scene& scene = TheScene();
    const int id = scene.mManager->GetIOPluginRegistry()->FindWriterIDByDescription(description);
    const std::string path = scene.mFolder.File((std::string("scene.") + extension).c_str());
    double exported = 0.0, undone = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        scene.mExporter->Initialize(path.c_str(), id, scene.mSettings);
        scene.mExporter->SetFileExportVersion(version, KZelSceneRenamer::eRenamingMode0);
        if (!scene.mExporter->Export(scene.mScene))
            state.SkipWithError("the export failed");
        exported += Seconds(start);

        start = std::chrono::steady_clock::now();
        {
            KZelWriteUndo undo(*scene.mManager);
            keep(undo, *scene.mScene);
        }
        undone += Seconds(start);
    }
    const double runs = double(state.iterations());
    state.counters["export_ms"] = exported / runs * 1e3;
    state.counters["undo_ms"] = undone / runs * 1e3;
    state.counters["ratio"] = undone / exported;
}

void KeepMeshWrite(KZelWriteUndo& undo, KZelScene& scene)
{
    undo.KeepNames(scene);
    undo.KeepGeometries(scene);
}

void BM_Collada(benchmark::State& state)
{
    Measure(state, "Collada DAE (*.dae)", "", "dae", [](KZelWriteUndo& undo, KZelScene& scene) {
        undo.KeepNames(scene);
        undo.KeepTransforms(scene.GetRootNode());
        undo.KeepGeometries(scene);
    });
}
void BM_Obj(benchmark::State& state) { Measure(state, "Orlen OBJ (*.obj)", "", "obj", &KeepMeshWrite); }
void BM_Dxf(benchmark::State& state) { Measure(state, "Draftel DXF (*.dxf)", "", "dxf", &KeepMeshWrite); }
void BM_Zel7Binary(benchmark::State& state)
{
    Measure(state, "ZEL binary (*.zel)", "ZEL201200", "zel",
            [](KZelWriteUndo& undo, KZelScene& scene) { KeepSceneForNativeWrite(undo, scene, false); });
}
void BM_Zel6BinaryOlderVersion(benchmark::State& state)
{
    Measure(state, "ZEL 6.0 binary (*.zel)", "ZEL200900", "zel",
            [](KZelWriteUndo& undo, KZelScene& scene) { KeepSceneForNativeWrite(undo, scene, true); });
}

} // namespace

BENCHMARK(BM_Collada)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Obj)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Dxf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Zel7Binary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Zel6BinaryOlderVersion)->Unit(benchmark::kMillisecond)->Iterations(3);
