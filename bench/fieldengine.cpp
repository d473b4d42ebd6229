// The field engine writing and reading back a binary file of about 100 MB of double and int
// arrays, with array compression off and on. The file is laid out as scenes are: objects whose
// nested blocks hold a vertex array and an index array. In the same run zlib's compress2 (at
// the engine's level) or uncompress and a memcpy of the same bytes are timed; each engine figure
// is given in MB/s of array data and as a ratio to that baseline's speed (1 is as fast; the goal
// is 0.5 or more). The peak of the memory the engine holds while reading is given against the
// file's size. A 10 MB ASCII file of the same layout is read back as well, beside a binary file
// of the same records in the same run: its ratio is the binary read's processor time over the
// ASCII read's (the ASCII read rate of those records as a share of the binary one; the goal is
// 0.25 or more; wall_ratio is the same in wall time), and its peak memory is given against the
// text plus the values read (the text is read into one block of the engine's, counted). A
// scene-like ASCII file of many short records in nested blocks is read the same way.

#include "benchsupport.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "manager/kzelsdkmanager.h"
#include "platform/memory.h"
#include "platform/tempfiles.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

constexpr int kObjects = 10;
constexpr int kDoubles = 1 << 20; // 8 MiB per object
constexpr int kInts = 1 << 19;    // 2 MiB per object
// The ASCII file holds a tenth of each array per object: about 10 MB of text.
constexpr int kTextShare = 10;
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
    double Bytes() const { return kObjects * (doubles.size() * sizeof(double) + ints.size() * sizeof(int)); }
};

const Data& TheData()
{
    static const Data data;
    return data;
}


std::string Folder()
{
    static const zelbench::ScratchFolder folder;
    return folder.Path();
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
    const int64_t now = gLive += sign * static_cast<int64_t>(platform::HeapBlockSize(block));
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
    const int64_t before = block ? static_cast<int64_t>(platform::HeapBlockSize(block)) : 0;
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
size_t CountedMsize(void* block) { return platform::HeapBlockSize(block); }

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

// Opens the file for reading with version-7 support; says why on failure.
bool OpenForRead(KZel& engine, const std::string& path)
{
    engine.Zel7Support(true);
    if (engine.ProjectOpen(path.c_str(), nullptr, false, true))
        return true;
    std::fprintf(stderr, "reading %s failed: %s\n", path.c_str(), engine.GetLastErrorString());
    return false;
}

// Closes a file written; says why when the close fails.
void CloseWritten(KZel& engine, const std::string& path)
{
    if (!engine.ProjectClose())
        std::fprintf(stderr, "writing %s failed: %s\n", path.c_str(), engine.GetLastErrorString());
}

// share: the part of each array written (1 all, kTextShare a tenth).
void WriteFile(const std::string& path, bool binary, bool compress, int share)
{
    const Data& data = TheData();
    const int doubles = kDoubles / share;
    const int ints = kInts / share;
    KZel engine;
    engine.Zel7Support(true);
    engine.CompressArrays(compress);
    engine.ProjectCreate(path.c_str(), nullptr, binary, false);
    for (int object = 0; object < kObjects; ++object) {
        const std::string reference = "Geometry::Mesh" + std::to_string(object);
        engine.FieldWriteObjectBegin("Geometry", reference.c_str(), "Mesh");
        engine.FieldWriteBegin("Vertices");
        engine.FieldWriteArrayD(doubles, data.doubles.data());
        engine.FieldWriteEnd();
        engine.FieldWriteBegin("PolygonVertexIndex");
        engine.FieldWriteArrayI(ints, data.ints.data());
        engine.FieldWriteEnd();
        engine.FieldWriteObjectEnd();
    }
    CloseWritten(engine, path);
}

// Reads every object's arrays back as a reader does and folds them in; answers the bytes read.
double ReadFile(const std::string& path)
{
    KZel engine;
    if (!OpenForRead(engine, path))
        return 0;
    double bytes = 0;
    double sum = 0;
    while (engine.FieldReadBegin("Geometry")) {
        if (engine.FieldReadBlockBegin()) {
            int count = 0;
            if (engine.FieldReadBegin("Vertices")) {
                const double* values = engine.FieldReadArrayD(count);
                sum += values[count / 2];
                bytes += count * sizeof(double);
                engine.FieldReadEnd();
            }
            if (engine.FieldReadBegin("PolygonVertexIndex")) {
                const int* values = engine.FieldReadArrayI(count);
                sum += values[count / 2];
                bytes += count * sizeof(int);
                engine.FieldReadEnd();
            }
            engine.FieldReadBlockEnd();
        }
        engine.FieldReadEnd();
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
// file, or the memcpy alone; every object holds the same two arrays.
double Baseline(bool zlib, bool writing)
{
    const Data& data = TheData();
    const void* raw[2] = {data.doubles.data(), data.ints.data()};
    const size_t sizes[2] = {data.doubles.size() * sizeof(double), data.ints.size() * sizeof(int)};
    static const std::vector<Bytef> streams[2] = {Deflated(raw[0], sizes[0]), Deflated(raw[1], sizes[1])};
    static std::vector<char> copy(sizes[0]);
    static std::vector<Bytef> stream(compressBound(static_cast<uLong>(sizes[0])));
    const auto start = std::chrono::steady_clock::now();
    for (int object = 0; object < kObjects; ++object) {
        for (int a = 0; a < 2; ++a) {
            if (zlib && writing) {
                uLongf length = static_cast<uLongf>(stream.size());
                compress2(stream.data(), &length, static_cast<const Bytef*>(raw[a]), static_cast<uLong>(sizes[a]), 3);
            } else if (zlib) {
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

struct Timings
{
    double engine = 0;
    double zlib = 0;   // zlib and memcpy
    double memcpy = 0; // memcpy alone
};

void Report(benchmark::State& state, const Timings& t, double bytes)
{
    const double total = bytes * static_cast<double>(state.iterations()) / kMegabyte;
    state.counters["MB_per_s"] = total / t.engine;
    state.counters["zlib_memcpy_MB_per_s"] = total / t.zlib;
    state.counters["memcpy_MB_per_s"] = total / t.memcpy;
    state.counters["ratio"] = t.zlib / t.engine;
}

void WriteBinary(benchmark::State& state)
{
    const bool compress = state.range(0) != 0;
    const std::string path = BinaryPath(compress);
    Timings t;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        WriteFile(path, true, compress, 1);
        const double seconds = Seconds(start);
        t.engine += seconds;
        t.zlib += Baseline(true, true);
        t.memcpy += Baseline(false, true);
        state.SetIterationTime(seconds);
    }
    Report(state, t, TheData().Bytes());
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / kMegabyte;
}
BENCHMARK(WriteBinary)->ArgName("compress")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void ReadBinary(benchmark::State& state)
{
    const bool compress = state.range(0) != 0;
    const std::string path = BinaryPath(compress);
    if (!std::filesystem::exists(path))
        WriteFile(path, true, compress, 1);
    const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
    Timings t;
    double bytes = 0, peak = 0;
    for (auto _ : state) {
        PeakMemory memory;
        const auto start = std::chrono::steady_clock::now();
        bytes = ReadFile(path);
        const double seconds = Seconds(start);
        peak = memory.Bytes();
        t.engine += seconds;
        t.zlib += Baseline(true, false);
        t.memcpy += Baseline(false, false);
        state.SetIterationTime(seconds);
    }
    Report(state, t, bytes);
    state.counters["file_MB"] = fileBytes / kMegabyte;
    state.counters["peak_per_file"] = peak / fileBytes;
}
BENCHMARK(ReadBinary)->ArgName("compress")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Processor seconds of the process: on a shared machine the ratio of two reads is steadier in
// them than in wall time.
double ProcessorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void ReadAscii(benchmark::State& state)
{
    const std::string path = Folder() + "/text.zel";
    const std::string same = Folder() + "/text-records.zel";
    if (!std::filesystem::exists(path))
        WriteFile(path, false, false, kTextShare);
    if (!std::filesystem::exists(same))
        WriteFile(same, true, false, kTextShare);
    const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
    // The C heap keeps what it takes (it would otherwise hand blocks back to the system or not
    // depending on the largest block either read freed last), and one untimed read of each goes
    // first: page faults on fresh memory would fall on whichever read met them.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    ReadFile(path);
    ReadFile(same);
    double peak = 0, seconds = 0, binarySeconds = 0, processor = 0, binaryProcessor = 0, values = 0;
    for (auto _ : state) {
        double read = 0;
        {
            PeakMemory memory;
            const double cpu = ProcessorSeconds();
            const auto start = std::chrono::steady_clock::now();
            read = ReadFile(path);
            const double taken = Seconds(start);
            processor += ProcessorSeconds() - cpu;
            seconds += taken;
            peak = memory.Bytes();
            state.SetIterationTime(taken);
        }
        const double cpu = ProcessorSeconds();
        const auto start = std::chrono::steady_clock::now();
        const double binaryRead = ReadFile(same);
        binarySeconds += Seconds(start);
        binaryProcessor += ProcessorSeconds() - cpu;
        if (binaryRead != read)
            state.SkipWithError("the ASCII and binary files gave different records");
        values = read;
    }
    state.counters["file_MB"] = fileBytes / kMegabyte;
    state.counters["MB_per_s"] = fileBytes * static_cast<double>(state.iterations()) / seconds / kMegabyte;
    state.counters["binary_MB_per_s"] = values * static_cast<double>(state.iterations()) / binarySeconds / kMegabyte;
    state.counters["ratio"] = binaryProcessor / processor;
    state.counters["wall_ratio"] = binarySeconds / seconds;
    state.counters["peak_per_file"] = peak / fileBytes;
    state.counters["peak_per_text_and_values"] = peak / (fileBytes + values);
}
BENCHMARK(ReadAscii)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A scene-like ASCII file: many objects whose nested blocks hold short records of quoted texts
// and numbers, the records the tokeniser and every level's passing over nested lines meet most,
// read back beside a binary file of the same records; ratio as in ReadAscii.
constexpr int kRecordObjects = 2000;
constexpr int kRecordsPerObject = 40;

void WriteRecordFile(const std::string& path, bool binary)
{
    KZel engine;
    engine.Zel7Support(true);
    engine.ProjectCreate(path.c_str(), nullptr, binary, false);
    for (int object = 0; object < kRecordObjects; ++object) {
        const std::string reference = "Model::Node" + std::to_string(object);
        engine.FieldWriteObjectBegin("Model", reference.c_str(), "Mesh");
        engine.FieldWriteBegin("Properties");
        engine.FieldWriteBlockBegin();
        for (int record = 0; record < kRecordsPerObject; ++record) {
            const std::string name = "Property" + std::to_string(record);
            engine.FieldWriteBegin("P");
            engine.FieldWriteC(name.c_str());
            engine.FieldWriteC(record % 2 ? "double" : "KString");
            engine.FieldWriteC("");
            engine.FieldWriteD(object * 0.5 + record);
            engine.FieldWriteEnd();
        }
        engine.FieldWriteBlockEnd();
        engine.FieldWriteEnd();
        engine.FieldWriteObjectEnd();
    }
    CloseWritten(engine, path);
}

// Answers the count of records read.
double ReadRecordFile(const std::string& path)
{
    KZel engine;
    if (!OpenForRead(engine, path))
        return 0;
    double records = 0;
    double sum = 0;
    while (engine.FieldReadBegin("Model")) {
        if (engine.FieldReadBlockBegin()) {
            if (engine.FieldReadBegin("Properties")) {
                if (engine.FieldReadBlockBegin()) {
                    while (engine.FieldReadBegin("P")) {
                        sum += static_cast<double>(std::strlen(engine.FieldReadC()));
                        sum += static_cast<double>(std::strlen(engine.FieldReadC()));
                        engine.FieldReadC();
                        sum += engine.FieldReadD();
                        ++records;
                        engine.FieldReadEnd();
                    }
                    engine.FieldReadBlockEnd();
                }
                engine.FieldReadEnd();
            }
            engine.FieldReadBlockEnd();
        }
        engine.FieldReadEnd();
    }
    benchmark::DoNotOptimize(sum);
    engine.ProjectClose();
    return records;
}

void ReadAsciiRecords(benchmark::State& state)
{
    const std::string path = Folder() + "/records.zel";
    const std::string same = Folder() + "/records-binary.zel";
    if (!std::filesystem::exists(path))
        WriteRecordFile(path, false);
    if (!std::filesystem::exists(same))
        WriteRecordFile(same, true);
    const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
    ReadRecordFile(path);
    ReadRecordFile(same);
    double seconds = 0, processor = 0, binaryProcessor = 0, records = 0;
    for (auto _ : state) {
        double cpu = ProcessorSeconds();
        const auto start = std::chrono::steady_clock::now();
        records = ReadRecordFile(path);
        const double taken = Seconds(start);
        processor += ProcessorSeconds() - cpu;
        seconds += taken;
        state.SetIterationTime(taken);
        cpu = ProcessorSeconds();
        if (ReadRecordFile(same) != records || records != kRecordObjects * kRecordsPerObject)
            state.SkipWithError("the ASCII and binary files gave different records");
        binaryProcessor += ProcessorSeconds() - cpu;
    }
    state.counters["file_MB"] = fileBytes / kMegabyte;
    state.counters["MB_per_s"] = fileBytes * static_cast<double>(state.iterations()) / seconds / kMegabyte;
    state.counters["records"] = records;
    state.counters["ratio"] = binaryProcessor / processor;
}
BENCHMARK(ReadAsciiRecords)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
