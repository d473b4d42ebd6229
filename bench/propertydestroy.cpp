// Destroying the children of one property: 20,000 to 80,000 siblings under a compound property
// of an object, made afresh for each round and untimed. Each round also destroys half as many
// in the same run: "vs_half" is how many times longer the full count took, near 2 when the
// destruction is linear, and "per_child_ns" the time per child of the full count.

#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

/// Seconds to destroy the first count of the names as fresh children of one property.
double DestroyChildren(benchmark::State& state, KZelSdkManager* manager, const std::vector<std::string>& names,
                       size_t count)
{
    KZelObject* object = KZelObject::Create(manager, "owner");
    KZelProperty group = KZelProperty::Create(object, DTCompound, "Group");
    for (size_t i = 0; i < count; ++i)
        KZelProperty::Create(group, DTDouble, names[i].c_str(), nullptr, false);
    const auto start = std::chrono::steady_clock::now();
    group.DestroyChildren();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (group.GetChild().IsValid())
        state.SkipWithError("children left");
    object->Destroy();
    return seconds.count();
}

void DestroySiblings(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i)
        names.push_back("p" + std::to_string(i));
    KZelSdkManager* manager = KZelSdkManager::Create();
    double full = 0.0;
    double half = 0.0;
    for (auto _ : state) {
        half += DestroyChildren(state, manager, names, count / 2);
        const double seconds = DestroyChildren(state, manager, names, count);
        full += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["vs_half"] = full / half;
    state.counters["per_child_ns"] = full / static_cast<double>(state.iterations()) / static_cast<double>(count) * 1e9;
    manager->Destroy();
}
BENCHMARK(DestroySiblings)->Arg(20000)->Arg(40000)->Arg(80000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
