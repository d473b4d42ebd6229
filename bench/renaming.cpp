// Renaming up to 100,000 names: the counting strategy beside the walk from the start of the
// list that its results are defined by (measured once per size in the same run; "walk_ratio"
// is how many times slower the walk is), the native-name strategy, the version-5 scene
// strategy's strings, and decoding a long name of codes. The fitted complexity is printed as
// BigO. Every hashed lookup slows down as the tables outgrow the caches, so each renaming is
// also given as a ratio to a plain hash table that looks up and adds the same names, timed in
// the same run ("vs_hash"): a ratio that stays flat as the count grows is linear time.

#include "io/kzelrenamingstrategy.h"
#include "io/kzelrenamingstrategybase.h"
#include "io/kzelrenamingstrategyutilities.h"
#include "scene/kname.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

/// Names as a large scene has them, in a fixed shuffled order: each joint name twice, and
/// every seventh one in capitals.
std::vector<std::string> SceneNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string name = "Joint" + std::to_string(i / 2);
        if (i % 7 == 0)
            std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
        names.push_back(name);
    }
    std::shuffle(names.begin(), names.end(), std::mt19937(20120));
    return names;
}

/// The results that the counting strategy is defined by: the first entry of an equal name,
/// found by walking the list from its start.
std::vector<std::string> FirstMatchWalk(const std::vector<std::string>& names)
{
    struct SEntry
    {
        std::string mName;
        int mCount;
    };
    std::vector<SEntry> list;
    std::vector<std::string> renamed;
    for (const std::string& name : names) {
        auto match = std::find_if(list.begin(), list.end(), [&](const SEntry& e) { return e.mName == name; });
        if (match == list.end()) {
            list.push_back({name, 0});
            renamed.push_back(name);
        } else {
            renamed.push_back(match->mName + std::to_string(++match->mCount));
        }
    }
    return renamed;
}

std::vector<std::string> RenameAll(KRenamingStrategy& strategy, const std::vector<std::string>& names)
{
    std::vector<std::string> renamed;
    renamed.reserve(names.size());
    for (const std::string& text : names) {
        KName name(text.c_str());
        strategy.Rename(name);
        renamed.emplace_back(name.GetCurrentName());
    }
    return renamed;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The floor of any hashed registry: each name looked up, added when new, the result kept.
double HashBaselineSeconds(const std::vector<std::string>& names)
{
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        std::unordered_map<std::string, int> seen;
        std::vector<std::string> renamed;
        renamed.reserve(names.size());
        for (const std::string& name : names) {
            if (seen.find(name) == seen.end())
                seen.emplace(name, 0);
            renamed.push_back(name);
        }
        benchmark::DoNotOptimize(renamed.data());
        best = std::min(best, Seconds(start));
    }
    return best;
}

/// Times the renaming of all names per iteration, and reports it per name and against the
/// hash-table floor.
template <class Rename>
void TimeRenaming(benchmark::State& state, const std::vector<std::string>& names, Rename rename)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rename();
        total += Seconds(start);
    }
    const double perRun = total / static_cast<double>(state.iterations());
    state.SetComplexityN(state.range(0));
    state.counters["ns_per_name"] = perRun * 1e9 / static_cast<double>(names.size());
    state.counters["vs_hash"] = perRun / HashBaselineSeconds(names);
}

void BM_NumberRenaming(benchmark::State& state)
{
    const std::vector<std::string> names = SceneNames(static_cast<int>(state.range(0)));
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> expected = FirstMatchWalk(names);
    const double walk = Seconds(start);
    bool same = true;
    TimeRenaming(state, names, [&] {
        KNumberRenamingStrategy strategy;
        same = same && RenameAll(strategy, names) == expected;
    });
    if (!same)
        state.SkipWithError("the results differ from the walk from the start");
    state.counters["walk_ratio"] = walk * 1e9 / static_cast<double>(names.size()) / state.counters["ns_per_name"];
}
BENCHMARK(BM_NumberRenaming)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_NativeRenaming(benchmark::State& state)
{
    const std::vector<std::string> names = SceneNames(static_cast<int>(state.range(0)));
    TimeRenaming(state, names, [&] {
        KZelRenamingStrategy strategy(KZelRenamingStrategy::eToZEL, false);
        benchmark::DoNotOptimize(RenameAll(strategy, names));
    });
}
BENCHMARK(BM_NativeRenaming)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_Zel5EncodeString(benchmark::State& state)
{
    const std::vector<std::string> names = SceneNames(static_cast<int>(state.range(0)));
    TimeRenaming(state, names, [&] {
        KZelRenamingStrategyZel5 strategy;
        std::vector<std::string> renamed;
        renamed.reserve(names.size());
        for (const std::string& text : names) {
            KName name(text.c_str());
            strategy.EncodeString(name, false);
            renamed.emplace_back(name.GetCurrentName());
        }
        benchmark::DoNotOptimize(renamed.data());
    });
}
BENCHMARK(BM_Zel5EncodeString)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_DecodeCodes(benchmark::State& state)
{
    std::string coded;
    for (int64_t i = 0; i < state.range(0); ++i)
        coded += i % 3 ? "ZELASC045" : "a";
    for (auto _ : state) {
        KString name(coded.c_str());
        KZelRenamingStrategyUtilities::DecodeNonAlpha(name);
        benchmark::DoNotOptimize(name.Buffer());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DecodeCodes)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
