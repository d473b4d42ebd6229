// A host scene of 20,000 nodes (nulls, and meshes with their geometry) animated in two takes,
// saved through the plug-in's export road; as the baseline in the same run, the SDK scene that
// this export builds is written straight through a KZelExporter with the same writer. A round's
// ratio is its whole save (build and write) over its baseline's write alone.

#include "io/kzelexporter.h"
#include "scene/kzelscene.h"
#include "plugin/host/kanimationstack.h"
#include "plugin/host/kdialogscript.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/khost.h"
#include "plugin/host/klib.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kscene.h"
#include "plugin/zelam.h"
#include "plugin/zelamsdkmanager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace sdk = zelsdk_2012_0;

namespace {

constexpr int kNodes = 20000;
/// One node in this many is a mesh.
constexpr int kMeshEvery = 10;
constexpr int kKeys = 10;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The plug-in whose file export can instead build the scene untimed and time only the
// write of that scene by an exporter of its own.
class BenchZelAM : public ZelAM
{
public:
    bool mBaseline = false;
    std::string mBaselinePath;
    double mBaselineSeconds = 0.0;

protected:
    bool ExportFile(sdk::KZelExporter* exporter) override
    {
        if (!mBaseline)
            return ZelAM::ExportFile(exporter);
        if (!ExportSceneToSdk())
            return false;
        sdk::KZelExporter* own = ZelAM_CreateExporter();
        const auto start = std::chrono::steady_clock::now();
        const bool written = own->Initialize(mBaselinePath.c_str(), GetFileFormat()) && own->Export(GetSdkScene());
        mBaselineSeconds += Seconds(start);
        ZelAM_DestroyIO(own);
        ClearTables();
        ResetSdkScene();
        return written;
    }
};

struct HostScene
{
    std::string mFolder;

    HostScene()
    {
        mFolder = (std::filesystem::temp_directory_path() / ("zelbench-hostexport-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(mFolder);
        KHost_Reset();
        KLib_SetUserDirectory(mFolder.c_str());
        KLib_SetMasterDirectory(mFolder.c_str());
        KEntityScene* entity = KEntity_GetMain();
        KScene& scene = KCore::TheOne().GetScene();
        KTake* takes[2] = {scene.CreateTake("Walk"), scene.CreateTake("Run")};
        for (KTake* take : takes) {
            scene.TakeAdd(take);
            auto* stack = new KAnimationStack(take->GetTakeName().Buffer());
            stack->SetObjectFlags(kObjectSaveable | kObjectStoreable, true);
            entity->ObjectAdd(stack);
            take->SetAnimationStack(stack);
        }
        for (int i = 0; i < kNodes; ++i) {
            const std::string name = "Node" + std::to_string(i);
            KModel* model = nullptr;
            if (i % kMeshEvery == 0) {
                auto* mesh = KModelPolymesh::Create(name.c_str(), 0, false);
                auto* geometry = new KGeometry((name + "Geometry").c_str());
                geometry->SetObjectFlags(kObjectSaveable | kObjectStoreable, true);
                entity->ObjectAdd(geometry);
                mesh->SetGeometry(geometry);
                model = mesh;
            } else {
                model = KModelNull::Create(name.c_str());
            }
            model->SetObjectFlags(kObjectSaveable | kObjectStoreable, true);
            entity->ObjectAdd(model);
            for (int t = 0; t < 2; ++t) {
                KFCurveNode* node = takes[t]->GetAnimationNode(model->GetLclTranslationProperty(), 0, true);
                KFCurve* curve = node && node->GetCount() > 0 ? node->Get(0)->FCurveCreate() : nullptr;
                for (int k = 0; curve && k < kKeys; ++k)
                    curve->KeyAdd(KTime(k * KTime::kOneSecond), static_cast<float>(i + k * (t + 1)));
            }
        }
        KDialogScript::Clear();
    }
    ~HostScene()
    {
        ZelAM_ReleaseSdkManager();
        KHost_Reset();
        KLib_SetUserDirectory(nullptr);
        KLib_SetMasterDirectory(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
};

struct SaveRound
{
    double mSaved = 0.0;
    double mBaseline = 0.0;
    uint64_t mSavedBytes = 0;
    uint64_t mBaselineBytes = 0;
    bool mDone = false;
};

// One save through the plug-in, then the baseline's write of the same SDK scene.
SaveRound SaveOnce(const std::string& path, const std::string& baselinePath)
{
    SaveRound round;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(baselinePath, ignored);
    BenchZelAM plugin;
    const auto start = std::chrono::steady_clock::now();
    const bool done = plugin.ExportToFile(path.c_str(), KEntity_GetMain(), nullptr, false, false, false);
    round.mSaved = Seconds(start);

    plugin.mBaseline = true;
    plugin.mBaselinePath = baselinePath;
    const bool written = plugin.ExportToFile(path.c_str(), KEntity_GetMain(), nullptr, false, false, false);
    round.mBaseline = plugin.mBaselineSeconds;
    round.mDone = done && written;
    round.mSavedBytes = std::filesystem::file_size(path, ignored);
    round.mBaselineBytes = std::filesystem::file_size(baselinePath, ignored);
    KDialogScript::Clear();
    return round;
}

void BM_SaveHostScene(benchmark::State& state)
{
    static HostScene host;
    const std::string path = host.mFolder + "/scene.zel";
    const std::string baselinePath = host.mFolder + "/baseline.zel";
    // Untimed: the first save of the process maps its heap afresh, while the baseline, always
    // second, would find it mapped. Both are timed warm.
    if (!SaveOnce(path, baselinePath).mDone) {
        state.SkipWithError("the save failed");
        return;
    }
    double saved = 0.0;
    double baseline = 0.0;
    uint64_t savedBytes = 0, baselineBytes = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        const SaveRound round = SaveOnce(path, baselinePath);
        if (!round.mDone) {
            state.SkipWithError("the save failed");
            return;
        }
        saved += round.mSaved;
        baseline += round.mBaseline;
        savedBytes += round.mSavedBytes;
        baselineBytes += round.mBaselineBytes;
        ratios.push_back(round.mSaved / round.mBaseline);
    }
    const double runs = double(state.iterations());
    state.counters["save_ms"] = saved / runs * 1e3;
    state.counters["sdk_write_ms"] = baseline / runs * 1e3;
    state.counters["save_MB"] = double(savedBytes) / runs / 1e6;
    state.counters["sdk_write_MB"] = double(baselineBytes) / runs / 1e6;
    // Each round's save and baseline run back to back; on a shared machine whose speed shifts
    // within seconds, the median of the rounds' ratios is the figure, the whole run's beside it.
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
    state.counters["ratio_of_sums"] = saved / baseline;
}

} // namespace

BENCHMARK(BM_SaveHostScene)->Unit(benchmark::kMillisecond)->Iterations(5);
