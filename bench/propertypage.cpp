// Name searches among many properties, with and without the create-or-find name cache, and
// the cost of a value write that overrides an inherited value.

#include "object/kzelpropertyhandle.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

struct Names
{
    // The strings are built once, before timing starts, so the search loop only takes c_str() of
    // finished text and never measures formatting.
    explicit Names(int count)
    {
        for (int i = 0; i < count; ++i)
            texts.push_back("Property" + std::to_string(i));
    }
    std::vector<std::string> texts;
};

void FindByName(benchmark::State& state)
{
    KZelStringSymbol::AllocateGlobalStringSymbolMap();
    const int count = static_cast<int>(state.range(0));
    const bool cached = state.range(1) != 0;
    const Names names(count);
    KZelPropertyPage* page = KZelPropertyPage::Create("Object", eZelTypeNone);
    for (const std::string& name : names.texts)
        page->Add(0, name.c_str(), eZelTypeDouble);
    // Begun only after the page holds all its properties, and outside the timed loop, so building
    // the cache is not counted as search time.
    if (cached)
        page->BeginCreateOrFindProperty();
    int next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(page->FastFind(0, names.texts[next].c_str(), nullptr, true));
        // 7919 is odd and the counts are powers of two, so the step reaches every index before
        // repeating; with 16 names it goes 0, 15, 14 and so on.
        next = (next + 7919) % count;
    }
    page->Destroy();
    KZelStringSymbol::FreeGlobalStringSymbolMap();
}
BENCHMARK(FindByName)->ArgsProduct({{16, 256, 4096}, {0, 1}});

void OverrideAndInherit(benchmark::State& state)
{
    KZelStringSymbol::AllocateGlobalStringSymbolMap();
    KZelPropertyPage* base = KZelPropertyPage::Create("Class", eZelTypeNone);
    const int weight = base->Add(0, "Weight", eZelTypeDouble);
    // This page adds no property itself: the id from base reaches the inherited one through it.
    KZelPropertyPage* object = KZelPropertyPage::Create(base);
    double value = 0;
    for (auto _ : state) {
        // Alternates 1, 0, 1, so no write repeats the value before it.
        value = value == 0 ? 1 : 0;
        benchmark::DoNotOptimize(object->Set(weight, &value, eZelTypeDouble, true));
    }
    object->Destroy();
    base->Destroy();
    KZelStringSymbol::FreeGlobalStringSymbolMap();
}
BENCHMARK(OverrideAndInherit);

} // namespace
