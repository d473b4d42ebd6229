// The curve filters on long curves: the constant key reducer on a stepped curve, the key
// synchroniser on two interleaved curves, the resample filter and the time shift. Each is
// timed beside a full copy of the same keys in the same run (the ratio); the work per key
// stays flat from 10^5 to 10^6 keys when a filter is linear.

#include "animation/filters/kfcurvefilterconstantkeyreducer.h"
#include "animation/filters/kfcurvefilterkeysync.h"
#include "animation/filters/kfcurvefilterresample.h"
#include "animation/filters/kfcurvefiltertimeshiftandscale.h"
#include "animation/kfcurve.h"
#include "core/ktime.h"
#include "manager/kzelsdkmanager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

using namespace zelsdk_2012_0;

namespace {

constexpr int64_t kFrame = 1539538600;

/// Linear keys, one per frame from first, valued by value(i).
void Build(KFCurve& curve, int count, int64_t first, int64_t step, const std::function<float(int)>& value)
{
    curve.KeyClear();
    curve.ResizeKeyBuffer(count);
    for (int i = 0; i < count; ++i)
        curve.KeySet(i, KTime(first + i * step), value(i), KFCURVE_INTERPOLATION_LINEAR);
}

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Runs filter on freshly built curves each iteration and a copy of them as the baseline.
void Measure(benchmark::State& state, const std::function<void(KFCurve&, KFCurve&, int)>& build,
             const std::function<void(KFCurve&, KFCurve&)>& filter)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    {
        const int count = int(state.range(0));
        KFCurve a, b, copy;
        double filterSeconds = 0.0, copySeconds = 0.0;
        for (auto _ : state) {
            state.PauseTiming();
            build(a, b, count);
            state.ResumeTiming();
            copySeconds += Seconds([&] { copy.CopyFrom(a, true); });
            filterSeconds += Seconds([&] { filter(a, b); });
            benchmark::DoNotOptimize(a.KeyGetCount());
        }
        const double keys = double(state.iterations()) * count;
        state.counters["filter_ns_per_key"] = filterSeconds / keys * 1e9;
        state.counters["copy_ns_per_key"] = copySeconds / keys * 1e9;
        state.counters["ratio"] = filterSeconds / copySeconds;
    }
    manager->Destroy();
}

void BM_ConstantKeyReducer(benchmark::State& state)
{
    Measure(
        state,
        [](KFCurve& a, KFCurve&, int count) { Build(a, count, 0, kFrame, [](int i) { return float(i / 7 % 2); }); },
        [](KFCurve& a, KFCurve&) {
            KFCurveFilterConstantKeyReducer filter;
            filter.Apply(a);
        });
}

void BM_KeySync(benchmark::State& state)
{
    Measure(
        state,
        [](KFCurve& a, KFCurve& b, int count) {
            Build(a, count / 2, 0, 2 * kFrame, [](int i) { return float(i % 11); });
            Build(b, count / 2, kFrame, 2 * kFrame, [](int i) { return float(i % 13); });
        },
        [](KFCurve& a, KFCurve& b) {
            KFCurve* curves[] = {&a, &b};
            KFCurveFilterKeySync filter;
            filter.Apply(curves, 2);
        });
}

void BM_Resample(benchmark::State& state)
{
    Measure(
        state, [](KFCurve& a, KFCurve&, int count) { Build(a, count, 0, kFrame, [](int i) { return float(i % 17); }); },
        [](KFCurve& a, KFCurve&) {
            KFCurveFilterResample filter;
            KTime period(kFrame / 2);
            filter.SetPeriodTime(period);
            filter.Apply(a);
        });
}

void BM_TimeShift(benchmark::State& state)
{
    Measure(
        state, [](KFCurve& a, KFCurve&, int count) { Build(a, count, 0, kFrame, [](int i) { return float(i); }); },
        [](KFCurve& a, KFCurve&) {
            KFCurveFilterTimeShiftAndScale filter;
            KTime shift(5 * kFrame);
            filter.SetShift(shift);
            filter.SetScale(2.0);
            filter.Apply(a);
        });
}

} // namespace

BENCHMARK(BM_ConstantKeyReducer)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeySync)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeShift)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
