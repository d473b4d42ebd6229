// Making objects of the classes a scene holds most of: 10,000 of one class per iteration, in a
// manager that already holds one object of the class (so its class default is built). Only the
// creation is timed; destroying them is not.

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "geometry/kzelmesh.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelcamera.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

constexpr int kObjects = 10000;

template <typename T>
void BM_ConstructObjects(benchmark::State& state)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    T* first = T::Create(manager, "First");
    std::vector<std::string> names;
    for (int i = 0; i < kObjects; ++i)
        names.push_back("Object" + std::to_string(i));
    std::vector<T*> made(kObjects);
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i)
            made[i] = T::Create(manager, names[i].c_str());
        state.PauseTiming();
        for (T* object : made)
            object->Destroy();
        state.ResumeTiming();
    }
    first->Destroy();
    manager->Destroy();
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK_TEMPLATE(BM_ConstructObjects, KZelNode)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ConstructObjects, KZelNull)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ConstructObjects, KZelCamera)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ConstructObjects, KZelMesh)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ConstructObjects, KZelAnimCurveNode)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ConstructObjects, KZelAnimCurve)->Unit(benchmark::kMillisecond);

} // namespace
