// A million hinted sequential evaluations of a function curve beside a hand-written cubic
// Hermite loop over the same keys and tangents, in the same run.

#include "animation/kfcurve.h"
#include "core/ktime.h"
#include "manager/kzelsdkmanager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Times two ways of sampling one curve. Build fills a curve and copies its key times, values and
// derivatives into plain arrays; each benchmark run then walks the same million evenly spaced
// times twice, first through the curve's own Evaluate, then through Hermite on the arrays, each
// loop carrying its own position forward. Wall and processor time add up over the runs and become
// costs per evaluation and ratios, with the gap between the two sums as a check that both sides
// computed the same curve.
constexpr int kEvaluations = 1000000;

KTime Seconds(double seconds)
{
    KTime time;
    time.SetSecondDouble(seconds);
    return time;
}

struct Keys
{
    std::vector<int64_t> mTimes;
    std::vector<float> mValues;
    std::vector<float> mRight;
    std::vector<float> mLeft;
};

// Default (auto, time-independent) keys at 30 per second with a wavy value.
void Build(KFCurve& curve, Keys& keys, int count)
{
    for (int i = 0; i < count; ++i)
        curve.KeyAppendFast(Seconds(i / 30.0), float(std::sin(i * 0.37) * 10.0 + i * 0.01));
    // A second pass, because an automatic tangent depends on the key after it too: derivatives
    // read while appending would not be those of the finished curve.
    for (int i = 0; i < count; ++i) {
        keys.mTimes.push_back(curve.KeyGetTime(i).Get());
        keys.mValues.push_back(curve.KeyGetValue(i));
        keys.mRight.push_back(curve.KeyGetRightDerivative(i));
        keys.mLeft.push_back(curve.KeyGetLeftDerivative(i));
    }
}

// Needs at least two keys and times that never decrease between calls, since hint only moves
// forward. It stops at the second last key, so hint + 1 stays valid and the last key's own time
// gives u = 1.
double Hermite(const Keys& keys, int64_t time, int& hint)
{
    const int last = int(keys.mTimes.size()) - 1;
    while (hint < last - 1 && keys.mTimes[hint + 1] <= time)
        ++hint;
    // The basis works on a unit interval, so the derivatives are scaled by the segment's length; u
    // is a plain ratio and needs no conversion.
    const double dt = double(keys.mTimes[hint + 1] - keys.mTimes[hint]) / 46186158000.0;
    const double u = double(time - keys.mTimes[hint]) / double(keys.mTimes[hint + 1] - keys.mTimes[hint]);
    const double u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * keys.mValues[hint] + (u3 - 2 * u2 + u) * dt * keys.mRight[hint] +
           (-2 * u3 + 3 * u2) * keys.mValues[hint + 1] + (u3 - u2) * dt * keys.mLeft[hint + 1];
}

void BM_KFCurveEvaluate(benchmark::State& state)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    {
        KFCurve curve;
        Keys keys;
        Build(curve, keys, int(state.range(0)));
        const int64_t first = keys.mTimes.front();
        // Integer division rounds down, so the last sample cannot pass the last key.
        const int64_t step = (keys.mTimes.back() - first) / kEvaluations;
        double curveSeconds = 0.0, hermiteSeconds = 0.0, largestDifference = 0.0;
        // Processor time as well: steadier than wall time on a loaded machine.
        double curveClock = 0.0, hermiteClock = 0.0;
        for (auto _ : state) {
            double curveSum = 0.0, hermiteSum = 0.0;
            const std::clock_t clockStart = std::clock();
            auto start = std::chrono::steady_clock::now();
            int hint = 0;
            for (int i = 0; i < kEvaluations; ++i)
                curveSum += curve.Evaluate(KTime(first + i * step), &hint);
            auto middle = std::chrono::steady_clock::now();
            const std::clock_t clockMiddle = std::clock();
            // Starts again at 0 in every run: Hermite cannot step back to the early keys.
            int segment = 0;
            for (int i = 0; i < kEvaluations; ++i)
                hermiteSum += Hermite(keys, first + i * step, segment);
            auto end = std::chrono::steady_clock::now();
            const std::clock_t clockEnd = std::clock();
            curveClock += double(clockMiddle - clockStart);
            hermiteClock += double(clockEnd - clockMiddle);
            benchmark::DoNotOptimize(curveSum);
            benchmark::DoNotOptimize(hermiteSum);
            curveSeconds += std::chrono::duration<double>(middle - start).count();
            hermiteSeconds += std::chrono::duration<double>(end - middle).count();
            largestDifference = std::max(largestDifference, std::fabs(curveSum - hermiteSum) / kEvaluations);
        }
        const double runs = double(state.iterations()) * kEvaluations;
        state.counters["curve_ns"] = curveSeconds / runs * 1e9;
        state.counters["hermite_ns"] = hermiteSeconds / runs * 1e9;
        state.counters["ratio"] = curveSeconds / hermiteSeconds;
        // Both sums are in clock ticks, and the unit cancels out.
        state.counters["cpu_ratio"] = curveClock / hermiteClock;
        state.counters["mean_diff"] = largestDifference;
    }
    manager->Destroy();
}

} // namespace

// About 10,000 samples fall in each segment with 100 keys, but only about 10 with 100,000, where
// moving to the next key weighs more.
BENCHMARK(BM_KFCurveEvaluate)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
