// The matrix converter on nine long curves, a sample at every frame, with a pivot set that
// exercises the whole composition. Timed beside a resampling of the same nine curves on the
// same grid (the ratio): what the composition and decomposition cost on top of sampling and
// writing the keys. The work per key stays flat from 10^4 to 10^5 keys when the conversion is
// linear.

#include "animation/filters/kfcurvefiltermatrixconverter.h"
#include "animation/filters/kfcurvefilterresample.h"
#include "animation/kfcurve.h"
#include "core/ktime.h"
#include "manager/kzelsdkmanager.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

using namespace zelsdk_2012_0;

namespace {

constexpr int64_t kFrame = 1539538600;

void Build(KFCurve* const* curves, int count)
{
    for (int c = 0; c < 9; ++c) {
        KFCurve& curve = *curves[c];
        curve.KeyClear();
        curve.ResizeKeyBuffer(count);
        const float base = c >= 6 ? 1.0f : 0.0f;
        for (int i = 0; i < count; ++i)
            curve.KeySet(i, KTime(i * kFrame), base + float(std::sin(i * 0.01 + c)), KFCURVE_INTERPOLATION_LINEAR);
    }
}

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MatrixConverter(benchmark::State& state)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    {
        const int count = int(state.range(0));
        KFCurve storage[9];
        KFCurve* curves[9];
        for (int c = 0; c < 9; ++c)
            curves[c] = &storage[c];
        KFCurveFilterMatrixConverter converter;
        KTime period(kFrame);
        converter.SetResamplingPeriod(period);
        KgeAMatrix pivot;
        KgeAMatrixSetT(pivot, 1.0, 2.0, 3.0);
        converter.SetSourceMatrix(KFCurveFilterMatrixConverter::EMatrixID(11), pivot);
        converter.SetSourceMatrix(KFCurveFilterMatrixConverter::EMatrixID(12), pivot);
        converter.SetSourceMatrix(KFCurveFilterMatrixConverter::EMatrixID(8), pivot);
        KgeAMatrix preRotation;
        KgeEulerXYZToRMatrix(preRotation, 10.0, 20.0, 30.0);
        converter.SetSourceMatrix(KFCurveFilterMatrixConverter::EMatrixID(3), preRotation);
        KFCurveFilterResample resample;
        resample.SetPeriodTime(period);

        double convertSeconds = 0.0, resampleSeconds = 0.0;
        for (auto _ : state) {
            state.PauseTiming();
            Build(curves, count);
            state.ResumeTiming();
            auto start = std::chrono::steady_clock::now();
            converter.Apply(curves, 9);
            convertSeconds += Seconds(start);
            state.PauseTiming();
            Build(curves, count);
            state.ResumeTiming();
            start = std::chrono::steady_clock::now();
            resample.Apply(curves, 9);
            resampleSeconds += Seconds(start);
            benchmark::DoNotOptimize(curves[0]->KeyGetCount());
        }
        const double keys = double(state.iterations()) * count * 9;
        state.counters["convert_ns_per_key"] = convertSeconds / keys * 1e9;
        state.counters["resample_ns_per_key"] = resampleSeconds / keys * 1e9;
        state.counters["ratio"] = convertSeconds / resampleSeconds;
    }
    manager->Destroy();
}

} // namespace

BENCHMARK(BM_MatrixConverter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
