// The field engine writing and reading back a binary file of about 100 MB of double and int
// arrays, with array compression off and on. In the same run zlib's compress2 (at the engine's
// level) or uncompress, and a memcpy, of the same bytes are timed: each engine figure is given
// in MB/s of array data and as a ratio to that baseline's speed (above 1: faster). The peak of
// the memory the engine holds while reading is given against the file's size. A 10 MB ASCII
// file is read back as well.

#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "manager/kzelsdkmanager.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

constexpr int kRecords = 10;
constexpr int kDoubles = 1 << 20; // 8 MiB per record
constexpr int kInts = 1 << 19;    // 2 MiB per record
constexpr double kMegabyte = 1e6;

struct Data
{
    Data() : doubles(kDoubles), ints(kInts)
    {
        // Vertex-like values that deflate somewhat, and polygon-like indices that deflate well.
        for (int i = 0; i < kDoubles; ++i)
            doubles[static_cast<size_t>(i)] = std::round(std::sin(i * 0.001) * 1e4) / 1e4 + (i % 3);
        for (int i = 0; i < kInts; ++i)
            ints[static_cast<size_t>(i)] = i % 4 == 3 ? -(i / 2 + 1) : i / 2;
    }
    std::vector<double> doubles;
    std::vector<int> ints;
    double Bytes() const { return kRecords * (doubles.size() * sizeof(double) + ints.size() * sizeof(int)); }
};

const Data& TheData()
{
    static const Data data;
    return data;
}

std::string Folder()
{
    static const std::string folder = [] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("zelbench-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The engine's own memory: every block of the allocation hooks, live and at its peak.
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

void Note(void* block, int64_t sign)
{
    if (!block)
        return;
    const int64_t now = gLive += sign * static_cast<int64_t>(malloc_usable_size(block));
    int64_t peak = gPeak;
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}
void* CountedMalloc(size_t size)
{
    void* block = std::malloc(size);
    Note(block, 1);
    return block;
}
void* CountedCalloc(size_t count, size_t size)
{
    void* block = std::calloc(count, size);
    Note(block, 1);
    return block;
}
void* CountedRealloc(void* block, size_t size)
{
    const int64_t before = block ? static_cast<int64_t>(malloc_usable_size(block)) : 0;
    void* grown = std::realloc(block, size);
    if (grown) {
        gLive -= before;
        Note(grown, 1);
    }
    return grown;
}
void CountedFree(void* block)
{
    Note(block, -1);
    std::free(block);
}
size_t CountedMsize(void* block) { return malloc_usable_size(block); }

class PeakMemory
{
public:
    PeakMemory()
    {
        KZelMemoryAllocator counting(&CountedMalloc, &CountedCalloc, &CountedRealloc, &CountedFree, &CountedMsize);
        KZelSdkManager::SetMemoryAllocator(&counting);
        gLive = 0;
        gPeak = 0;
    }
    ~PeakMemory()
    {
        KZelDefaultMemoryAllocator defaults;
        KZelSdkManager::SetMemoryAllocator(&defaults);
    }
    double Bytes() const { return static_cast<double>(gPeak.load()); }
};

std::string BinaryPath(bool compress) { return Folder() + (compress ? "/compressed.zel" : "/plain.zel"); }

void WriteFile(const std::string& path, bool binary, bool compress, int records)
{
    const Data& data = TheData();
    KZel engine;
    engine.Zel7Support(true);
    engine.CompressArrays(compress);
    engine.ProjectCreate(path.c_str(), nullptr, binary, false);
    for (int r = 0; r < records; ++r) {
        engine.FieldWriteBegin("Vertices");
        engine.FieldWriteArrayD(kDoubles, data.doubles.data());
        engine.FieldWriteEnd();
        engine.FieldWriteBegin("PolygonVertexIndex");
        engine.FieldWriteArrayI(kInts, data.ints.data());
        engine.FieldWriteEnd();
    }
    if (!engine.ProjectClose())
        std::fprintf(stderr, "writing %s failed: %s\n", path.c_str(), engine.GetLastErrorString());
}

// Reads every array back and folds it in, so that nothing is skipped; answers the bytes read.
double ReadFile(const std::string& path)
{
    KZel engine;
    engine.Zel7Support(true);
    if (!engine.ProjectOpen(path.c_str(), nullptr, false, true)) {
        std::fprintf(stderr, "reading %s failed: %s\n", path.c_str(), engine.GetLastErrorString());
        return 0;
    }
    double bytes = 0;
    double sum = 0;
    for (const char* name : {"Vertices", "PolygonVertexIndex"}) {
        while (engine.FieldReadBegin(name)) {
            int count = 0;
            if (name[0] == 'V') {
                const double* values = engine.FieldReadArrayD(count);
                sum += values[count / 2];
                bytes += count * sizeof(double);
            } else {
                const int* values = engine.FieldReadArrayI(count);
                sum += values[count / 2];
                bytes += count * sizeof(int);
            }
            engine.FieldReadEnd();
        }
    }
    benchmark::DoNotOptimize(sum);
    engine.ProjectClose();
    return bytes;
}

std::vector<Bytef> Deflated(const void* raw, size_t size)
{
    uLongf length = compressBound(static_cast<uLong>(size));
    std::vector<Bytef> stream(length);
    compress2(stream.data(), &length, static_cast<const Bytef*>(raw), static_cast<uLong>(size), 3);
    stream.resize(length);
    return stream;
}

// zlib (compress2 when writing, uncompress when reading) and a memcpy of every array of the
// file; every record holds the same two arrays.
double Baseline(bool compress, bool writing)
{
    const Data& data = TheData();
    const void* raw[2] = {data.doubles.data(), data.ints.data()};
    const size_t sizes[2] = {data.doubles.size() * sizeof(double), data.ints.size() * sizeof(int)};
    static const std::vector<Bytef> streams[2] = {Deflated(raw[0], sizes[0]), Deflated(raw[1], sizes[1])};
    static std::vector<char> copy(sizes[0]);
    static std::vector<Bytef> stream(compressBound(static_cast<uLong>(sizes[0])));
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRecords; ++r) {
        for (int a = 0; a < 2; ++a) {
            if (compress && writing) {
                uLongf length = static_cast<uLongf>(stream.size());
                compress2(stream.data(), &length, static_cast<const Bytef*>(raw[a]), static_cast<uLong>(sizes[a]), 3);
            } else if (compress) {
                uLongf length = static_cast<uLongf>(sizes[a]);
                uncompress(reinterpret_cast<Bytef*>(copy.data()), &length, streams[a].data(),
                           static_cast<uLong>(streams[a].size()));
            }
            std::memcpy(copy.data(), raw[a], sizes[a]);
            benchmark::DoNotOptimize(copy.data());
        }
    }
    return Seconds(start);
}

void Report(benchmark::State& state, double engineSeconds, double baselineSeconds, double bytes)
{
    const double runs = static_cast<double>(state.iterations());
    state.counters["MB_per_s"] = bytes * runs / engineSeconds / kMegabyte;
    state.counters["baseline_MB_per_s"] = bytes * runs / baselineSeconds / kMegabyte;
    state.counters["ratio"] = baselineSeconds / engineSeconds;
}

void WriteBinary(benchmark::State& state)
{
    const bool compress = state.range(0) != 0;
    const double bytes = TheData().Bytes();
    double engine = 0, baseline = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        WriteFile(BinaryPath(compress), true, compress, kRecords);
        engine += Seconds(start);
        baseline += Baseline(compress, true);
        state.SetIterationTime(Seconds(start));
    }
    Report(state, engine, baseline, bytes);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(BinaryPath(compress))) / kMegabyte;
}
BENCHMARK(WriteBinary)->ArgName("compress")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void ReadBinary(benchmark::State& state)
{
    const bool compress = state.range(0) != 0;
    const std::string path = BinaryPath(compress);
    if (!std::filesystem::exists(path))
        WriteFile(path, true, compress, kRecords);
    const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
    double engine = 0, baseline = 0, bytes = 0, peak = 0;
    for (auto _ : state) {
        PeakMemory memory;
        const auto start = std::chrono::steady_clock::now();
        bytes = ReadFile(path);
        engine += Seconds(start);
        peak = memory.Bytes();
        baseline += Baseline(compress, false);
        state.SetIterationTime(Seconds(start));
    }
    Report(state, engine, baseline, bytes);
    state.counters["file_MB"] = fileBytes / kMegabyte;
    state.counters["peak_per_file"] = peak / fileBytes;
}
BENCHMARK(ReadBinary)->ArgName("compress")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// About 10 MB of ASCII text: the same arrays, one record of each.
void ReadAscii(benchmark::State& state)
{
    const std::string path = Folder() + "/text.zel";
    if (!std::filesystem::exists(path))
        WriteFile(path, false, false, 1);
    const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
    double peak = 0;
    for (auto _ : state) {
        PeakMemory memory;
        benchmark::DoNotOptimize(ReadFile(path));
        peak = memory.Bytes();
    }
    state.counters["file_MB"] = fileBytes / kMegabyte;
    state.counters["MB_per_s"] = benchmark::Counter(fileBytes, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_per_file"] = peak / fileBytes;
}
BENCHMARK(ReadAscii)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
