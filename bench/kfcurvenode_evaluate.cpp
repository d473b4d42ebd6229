// The full evaluation of a rotation curve node with a base and two layers, in each quaternion
// interpolation mode, beside the channel-by-channel evaluation (mode 0) of the same node in the
// same run.

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "core/ktime.h"
#include "manager/kzelsdkmanager.h"
#include "object/kdatatype.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

using namespace zelsdk_2012_0;

namespace {

// Builds one rotation node whose three layers carry different curves, then sweeps it twice per
// benchmark iteration, once in the mode under test and once in mode 0. Run sets the shared node's
// mode before each sweep, so neither depends on what the last one left behind. The counters come
// from Run's own clock readings, while the benchmark's reported time covers both sweeps together.
constexpr int kKeys = 200;
constexpr int kEvaluations = 100000;

KTime Seconds(double seconds)
{
    KTime time;
    time.SetSecondDouble(seconds);
    return time;
}

// Wavy angles on every channel of every layer, keys at 30 per second.
void Fill(KFCurveNode& layer, int seed)
{
    for (int axis = 0; axis < 3; ++axis) {
        KFCurve* curve = layer.Get(axis)->FCurveGet();
        // Times rise with i. The drift is steepest on axis 2, reaching 199 * 3 * 0.5 = 298.5 at
        // the last key, so late sine peaks pass 360.
        for (int i = 0; i < kKeys; ++i)
            curve->KeyAppendFast(Seconds(i / 30.0),
                                 float(std::sin(i * 0.21 + axis + seed) * 120.0 + i * (axis + 1) * 0.5));
    }
}

KFCurveNode* BuildRotation()
{
    KFCurveNode* node = FCurveNodeCreateFromDataType(KDataTypeLclRotation::DataType, "Lcl Rotation");
    // Fill dereferences every axis curve unchecked, so the node and both layers need theirs before
    // the loop below.
    node->CreateFCurve();
    node->CreateLayerAt(1);
    node->CreateLayerAt(2);
    int seed = 0;
    for (KFCurveNode* layer = node; layer; layer = layer->LayerGet())
        Fill(*layer, seed++);
    return node;
}

double Run(KFCurveNode& node, unsigned short mode, double& checksum)
{
    node.SetUseQuaternion(mode);
    const int64_t last = Seconds((kKeys - 1) / 30.0).Get();
    // Integer division rounds down, so the last sample, 99999 * step, stays before the last key at
    // 199/30 s.
    const int64_t step = last / kEvaluations;
    double values[3];
    int hint = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEvaluations; ++i) {
        node.GeneralEvaluate(values, KTime(i * step), &hint);
        checksum += values[0] + values[1] + values[2];
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RotationNodeGeneralEvaluate(benchmark::State& state)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    KFCurveNode* node = BuildRotation();
    const auto mode = static_cast<unsigned short>(state.range(0));
    double modeSeconds = 0.0, channelSeconds = 0.0, checksum = 0.0;
    for (auto _ : state) {
        modeSeconds += Run(*node, mode, checksum);
        channelSeconds += Run(*node, 0, checksum);
    }
    benchmark::DoNotOptimize(checksum);
    const double runs = double(state.iterations()) * kEvaluations;
    state.counters["mode_ns"] = modeSeconds / runs * 1e9;
    state.counters["channels_ns"] = channelSeconds / runs * 1e9;
    state.counters["ratio"] = modeSeconds / channelSeconds;
    node->Destroy();
    manager->Destroy();
}

} // namespace

// Argument 0 times mode 0 against itself, so its ratio should sit near 1 and shows the noise.
BENCHMARK(BM_RotationNodeGeneralEvaluate)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
