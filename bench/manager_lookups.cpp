// The lookups readers make for every stored object and property: classes by name and by
// file pair, data types by registered name and by type word.

#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

/// A manager holding classes in the number the SDK registers.
class Registered
{
public:
    // Each type name is registered twice, told apart by the subtype: ("Type5", "") belongs to
    // class 5 and ("Type5", "Sub") to class 85.
    Registered() : mManager(KZelSdkManager::Create())
    {
        for (int i = 0; i < 160; ++i) {
            mNames.push_back("KZelBenchClass" + std::to_string(i));
            mTypes.push_back("Type" + std::to_string(i % 80));
            mManager->Internal_RegisterZelClass(mNames.back().c_str(), kZelClassId(), nullptr, mTypes.back().c_str(),
                                                i < 80 ? "" : "Sub");
        }
    }
    // Runs before the members are destroyed, so the name strings outlive the manager.
    ~Registered() { mManager->Destroy(); }

    KZelSdkManager* mManager;
    std::vector<std::string> mNames;
    // Parallel to mNames: entry i is the type name that class i was registered with.
    std::vector<std::string> mTypes;
};

void BM_FindClass(benchmark::State& state)
{
    Registered registered;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(registered.mManager->FindClass(registered.mNames[i].c_str()));
        // Steps through all 160 names in registration order and wraps, so no single entry is
        // looked up repeatedly.
        i = (i + 1) % registered.mNames.size();
    }
}
BENCHMARK(BM_FindClass);

void BM_FindZelFileClass(benchmark::State& state)
{
    Registered registered;
    size_t i = 0;
    for (auto _ : state) {
        // With the subtype fixed, entries 5 and 85 both ask for ("Type5", "Sub"), so a full pass
        // makes each of the 80 queries twice.
        benchmark::DoNotOptimize(registered.mManager->FindZelFileClass(registered.mTypes[i].c_str(), "Sub"));
        i = (i + 1) % registered.mTypes.size();
    }
}
BENCHMARK(BM_FindZelFileClass);

void BM_GetZelDataTypeFromName(benchmark::State& state)
{
    Registered registered;
    const char* names[] = {"Lcl Translation", "number", "Visibility Inheritance", "KString", "Unknown"};
    size_t i = 0;
    for (auto _ : state) {
        // Taking the address keeps the lookup alive without copying the data type into the timing.
        benchmark::DoNotOptimize(&registered.mManager->GetZelDataTypeFromName(names[i]));
        // The 5 is the length of names and must change with it.
        i = (i + 1) % 5;
    }
}
BENCHMARK(BM_GetZelDataTypeFromName);

void BM_FormatPropertyTypeToZelDataType(benchmark::State& state)
{
    // The timed function takes no manager; the fixture only keeps one alive during the loop.
    Registered registered;
    const char* names[] = {"ColorRGB", "double", "KTime", "Visibility Inheritance", "Unknown"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&FormatPropertyTypeToZelDataType(names[i]));
        i = (i + 1) % 5;
    }
}
BENCHMARK(BM_FormatPropertyTypeToZelDataType);

void BM_CreateAndDestroyManager(benchmark::State& state)
{
    // Measures a bare manager, without the 160 classes the fixture adds.
    for (auto _ : state)
        KZelSdkManager::Create()->Destroy();
}
BENCHMARK(BM_CreateAndDestroyManager);

} // namespace
