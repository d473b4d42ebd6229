// Writing and reading a 1,000,000-key function curve as a record of key version 4008, binary
// with compressed arrays and ASCII, beside the field engine alone writing and reading the same
// times and values as two arrays, in the same run.

#include "animation/kfcurve.h"
#include "core/ktime.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "manager/kzelsdkmanager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Measures what storing a curve costs over storing its bare numbers. Build fills a curve along
// with arrays of the same times and values; one side then sends the curve through ZelStore and
// ZelRetrieve, the other sends the arrays through the field calls directly. Both go through the
// same Write and Read helpers, in memory, so opening, closing and copying weigh on both alike.
// Times add up over the runs, and the ratios set curve against engine.
constexpr int kKeys = 1000000;

/// A baked curve: a key every frame at 30 per second, all of them default keys.
void Build(KFCurve& curve, std::vector<int64_t>& times, std::vector<float>& values)
{
    for (int i = 0; i < kKeys; ++i) {
        KTime time;
        time.SetSecondDouble(i / 30.0);
        curve.KeyAppendFast(time, float(std::sin(i * 0.01) * 50.0));
        // Taken from the same KTime and from the curve itself, so the arrays hold what the curve
        // was given, float rounding included.
        times.push_back(time.Get());
        values.push_back(curve.KeyGetValue(i));
    }
}

// Runs fields inside a "Curve" block of a project without a file name; closing the project yields
// the finished bytes as a block that the caller must release with ZelSdkFree. The string copy is
// therefore made before the free, and with an explicit size, since binary data may contain zero
// bytes.
template <typename Fields>
std::string Write(bool binary, Fields fields)
{
    KZel file;
    file.Zel7Support(true);
    file.CompressArrays(true);
    file.ProjectCreate(nullptr, 0, nullptr, binary, false);
    file.FieldWriteBegin("Curve");
    file.FieldWriteBlockBegin();
    fields(file);
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
    void* block = nullptr;
    uint32_t size = 0;
    file.ProjectClose(&block, &size);
    std::string bytes(static_cast<const char*>(block), size);
    ZelSdkFree(block);
    return bytes;
}

// Mirrors Write: fields runs only once the project, the "Curve" field and its block have all
// opened. Otherwise it is skipped silently, so a caller has to check what it got; the project is
// closed either way.
template <typename Fields>
void Read(std::string& bytes, Fields fields)
{
    KZel file;
    file.Zel7Support(true);
    if (file.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true) &&
        file.FieldReadBegin("Curve") && file.FieldReadBlockBegin()) {
        fields(file);
        file.FieldReadBlockEnd();
    }
    file.ProjectClose();
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_KFCurveStore4008(benchmark::State& state)
{
    const bool binary = state.range(0) != 0;
    KZelSdkManager* manager = KZelSdkManager::Create();
    {
        // The inner scope destroys the curve before the manager goes.
        KFCurve curve;
        std::vector<int64_t> times;
        std::vector<float> values;
        Build(curve, times, values);
        double curveWrite = 0.0, curveRead = 0.0, engineWrite = 0.0, engineRead = 0.0;
        size_t curveBytes = 0, engineBytes = 0;
        // The two sides take turns going first: whichever runs first pays more for fresh memory.
        const auto curveSide = [&]() {
            auto start = std::chrono::steady_clock::now();
            std::string record =
                Write(binary, [&](KZel& file) { curve.ZelStore(&file, false, false, KFCurve::eZelStoreVersion4008); });
            curveWrite += Seconds(start);
            // The clock starts before the empty curve is made and is read before that curve is
            // destroyed, so its teardown is not counted.
            start = std::chrono::steady_clock::now();
            KFCurve read;
            Read(record, [&](KZel& file) { read.ZelRetrieve(&file); });
            curveRead += Seconds(start);
            // Also catches a record that failed to open, as the callback never ran and the curve
            // has no keys.
            if (read.KeyGetCount() != kKeys)
                state.SkipWithError("the curve did not read back");
            curveBytes = record.size();
        };
        const auto engineSide = [&]() {
            auto start = std::chrono::steady_clock::now();
            std::string arrays = Write(binary, [&](KZel& file) {
                file.FieldWriteBegin("KeyTime");
                file.FieldWriteArrayLL(kKeys, times.data());
                file.FieldWriteEnd();
                file.FieldWriteBegin("KeyValueFloat");
                file.FieldWriteArrayF(kKeys, values.data());
                file.FieldWriteEnd();
            });
            engineWrite += Seconds(start);
            start = std::chrono::steady_clock::now();
            int64_t sum = 0;
            Read(arrays, [&](KZel& file) {
                int count = 0;
                file.FieldReadBegin("KeyTime");
                const int64_t* t = file.FieldReadArrayLL(count);
                file.FieldReadEnd();
                // The last time and the float count feed the sum, so both reads have a visible
                // result: for a full read, the last key's time plus 1,000,000. The test on count
                // keeps an empty array from being indexed at -1.
                sum += count > 0 ? t[count - 1] : 0;
                file.FieldReadBegin("KeyValueFloat");
                file.FieldReadArrayF(count);
                file.FieldReadEnd();
                sum += count;
            });
            engineRead += Seconds(start);
            benchmark::DoNotOptimize(sum);
            engineBytes = arrays.size();
        };
        bool curveFirst = true;
        for (auto _ : state) {
            if (curveFirst) {
                curveSide();
                engineSide();
            } else {
                engineSide();
                curveSide();
            }
            // Runs 1 and 3 start with the curve, runs 2 and 4 with the engine.
            curveFirst = !curveFirst;
        }
        const double runs = double(state.iterations());
        state.counters["write_ms"] = curveWrite / runs * 1e3;
        state.counters["read_ms"] = curveRead / runs * 1e3;
        state.counters["engine_write_ms"] = engineWrite / runs * 1e3;
        state.counters["engine_read_ms"] = engineRead / runs * 1e3;
        state.counters["write_ratio"] = curveWrite / engineWrite;
        state.counters["read_ratio"] = curveRead / engineRead;
        // Not divided by the runs: the sizes are overwritten in each run, not added up.
        state.counters["record_MB"] = double(curveBytes) / 1e6;
        state.counters["arrays_MB"] = double(engineBytes) / 1e6;
    }
    manager->Destroy();
}

} // namespace

// An even number of iterations lets each side go first equally often; an odd one would tilt the
// ratios.
BENCHMARK(BM_KFCurveStore4008)->ArgName("binary")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(4);
