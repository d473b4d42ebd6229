// Settings trees made one per file, as the plug-in makes one for each motion file it reads:
// a tree filled on creation, timed beside the same steps run one by one on an object made
// empty, where every option's group is searched for by its path (the ratio).

#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace zelsdk_2012_0;

namespace {

/// Filled by the caller, step by step.
class SteppedSettings : public KZelObjectClass<SteppedSettings, KZelIOSettings>
{
protected:
    friend class KZelObjectClass<SteppedSettings, KZelIOSettings>;
    SteppedSettings(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<SteppedSettings, KZelIOSettings>(manager, name)
    {
    }
    bool ConstructProperties(bool) override { return false; }
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SettingsTreePerFile(benchmark::State& state)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    SteppedSettings::ClassId = manager->Internal_RegisterZelClass("SteppedSettings", KZelIOSettings::ClassId,
                                                                  &SteppedSettings::SdkManagerCreate, nullptr, nullptr);
    double created = 0.0, stepped = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        KZelIOSettings::Create(manager, "Settings for walk.bvh")->Destroy();
        created += Seconds(start);

        start = std::chrono::steady_clock::now();
        SteppedSettings* settings = SteppedSettings::Create(manager, "Settings for walk.bvh");
        manager->FillCommonIOSettings(*settings, true);
        manager->FillCommonIOSettings(*settings, false);
        manager->FillIOSettingsForReadersRegistered(*settings);
        manager->FillIOSettingsForWritersRegistered(*settings);
        settings->Destroy();
        stepped += Seconds(start);
    }
    const double trees = double(state.iterations());
    state.counters["created_us"] = created / trees * 1e6;
    state.counters["stepped_us"] = stepped / trees * 1e6;
    state.counters["ratio"] = created / stepped;
    manager->Destroy();
}

} // namespace

BENCHMARK(BM_SettingsTreePerFile)->Unit(benchmark::kMillisecond);
