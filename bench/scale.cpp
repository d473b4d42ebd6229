// Scenes of 1,000, 10,000 and 100,000 nodes, each node with a small mesh, a material of its own
// and an animated translation, taken through every phase of a session: create and connect,
// write binary, write ASCII, read binary, read ASCII, rename all, destroy. Each phase's time is
// printed, the median of three rounds in which the sizes take turns; the 100,000-node run also
// prints each phase's growth over the 10,000-node run (ten times the nodes: near 10 when the
// phase is linear). The binary read of each size also gives the peak of the memory it held
// against the size of the scene it made.
//
// Another clears a scene that holds only its default objects, as a reader does before each
// file; another checks a tree of 10,000 and 100,000 nodes for repeated names. The last reads
// a grid of 1,000,000 triangles written by the current writer in binary and ASCII and by the
// version-6 writer in binary; each read is given against a plain read of the file's bytes
// plus the field engine's own walk of every record of the same file. The process keeps the
// memory it frees (zelbench::KeepFreedMemory) for every figure here.

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "fileio/kzel.h"
#include "fileio/kzelfileheaderinfo.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"
#include "io/kzelreader.h"
#include "io/kzelscenerenamer.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

// ---------------------------------------------------------------------------------------
// Every heap block of the process, counted: the live bytes and their peak since the last reset.
// A sanitizer keeps its own heap, so a sanitized build counts nothing.

namespace {

std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCounted = false;
#else
constexpr bool kCounted = true;

void Count(void* block, int64_t sign)
{
    if (!block)
        return;
    const int64_t size = sign * int64_t(malloc_usable_size(block));
    const int64_t now = gLive.fetch_add(size) + size;
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}
#endif

} // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

void* malloc(size_t size)
{
    void* block = __libc_malloc(size);
    Count(block, 1);
    return block;
}

void* calloc(size_t count, size_t size)
{
    void* block = __libc_calloc(count, size);
    Count(block, 1);
    return block;
}

void* realloc(void* block, size_t size)
{
    Count(block, -1);
    void* moved = __libc_realloc(block, size);
    // A failed growth leaves the block where it was.
    Count(moved ? moved : (size ? block : nullptr), 1);
    return moved;
}

void* memalign(size_t alignment, size_t size)
{
    void* block = __libc_memalign(alignment, size);
    Count(block, 1);
    return block;
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    *out = memalign(alignment, size);
    return *out ? 0 : 12;
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

void free(void* block)
{
    Count(block, -1);
    __libc_free(block);
}
}
#endif

namespace {

typedef KZelLayerElement E;
typedef zelVectorTemplate3<double> Double3;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// A manager with every reader's and writer's settings, an importer and an exporter.
struct Session
{
    KZelSdkManager* mManager = KZelSdkManager::Create();
    KZelIOSettings* mSettings = KZelIOSettings::Create(mManager, "IOSRoot");

    Session()
    {
        mManager->FillCommonIOSettings(*mSettings, true);
        mManager->FillCommonIOSettings(*mSettings, false);
        mManager->FillIOSettingsForReadersRegistered(*mSettings);
        mManager->FillIOSettingsForWritersRegistered(*mSettings);
    }
    ~Session() { mManager->Destroy(); }

    int Writer(const char* description) const
    {
        return mManager->GetIOPluginRegistry()->FindWriterIDByDescription(description);
    }
    bool Write(KZelScene* scene, const std::string& path, const char* description)
    {
        KZelExporter* exporter = KZelExporter::Create(mManager, "bench");
        const bool done = exporter->Initialize(path.c_str(), Writer(description), mSettings) && exporter->Export(scene);
        exporter->Destroy();
        return done;
    }
    bool Read(KZelScene* scene, const std::string& path)
    {
        KZelImporter* importer = KZelImporter::Create(mManager, "bench");
        const bool done = importer->Initialize(path.c_str(), -1, mSettings) && importer->Import(scene);
        importer->Destroy();
        return done;
    }
};

/// A cube of eight points and six quads, with normals by control point and one material.
KZelMesh* MakeCube(KZelScene* scene, const std::string& name)
{
    KZelMesh* mesh = KZelMesh::Create(scene, name.c_str());
    mesh->InitControlPoints(8);
    for (int i = 0; i < 8; ++i)
        mesh->SetControlPointAt(KZelVector4(i & 1, (i >> 1) & 1, (i >> 2) & 1, 1.0), i);
    mesh->InitMaterialIndices(E::eAllSame);
    static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& face : kFaces) {
        mesh->BeginPolygon(0, -1, -1, false);
        for (int corner : face)
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
    }
    auto* normals = static_cast<KZelLayerElementNormal*>(mesh->GetLayer(0)->CreateLayerElementOfType(E::eNormal));
    normals->SetMappingMode(E::eByVertice);
    normals->SetReferenceMode(E::eDirect);
    for (int i = 0; i < 8; ++i)
        normals->GetDirectArray().Add(KZelVector4((i & 1) - 0.5, ((i >> 1) & 1) - 0.5, ((i >> 2) & 1) - 0.5, 0.0));
    return mesh;
}

/// Nodes in chains of ten under the root; names repeat in pairs, so that renaming has work.
void Populate(KZelScene* scene, int nodes)
{
    scene->CreateAnimStack("Take 001");
    KZelObject* stack = scene->FindSrcObject(KZelAnimStack::ClassId, "Take 001");
    auto* layer = static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0));
    KZelNode* parent = scene->GetRootNode();
    for (int i = 0; i < nodes; ++i) {
        const std::string name = "Node" + std::to_string(i / 2);
        KZelNode* node = KZelNode::Create(scene, name.c_str());
        (i % 10 == 0 ? scene->GetRootNode() : parent)->AddChild(node);
        parent = node;
        node->SetNodeAttribute(MakeCube(scene, name + "Mesh"));
        KZelSurfacePhong* material = KZelSurfacePhong::Create(scene, (name + "Material").c_str());
        material->GetDiffuseColor().Set(Double3(i % 3 * 0.5, 0.25, 0.75));
        node->AddMaterial(material);
        node->LclTranslation.Set(Double3(i * 0.5, 1.0, -2.0));
        KZelAnimCurve* curve = KZelTypedProperty<Double3>(node->LclTranslation).GetCurve<KZelAnimCurve>(layer, "X", true);
        curve->KeyModifyBegin();
        for (int k = 0; k < 3; ++k) {
            KTime time;
            time.SetSecondDouble(k);
            curve->KeySetValue(curve->KeyAdd(time), float(i % 7 + k));
        }
        curve->KeyModifyEnd();
    }
}

enum Phase { eCreate, eWriteBinary, eWriteAscii, eReadBinary, eReadAscii, eRename, eDestroy, ePhaseCount };
const char* const kPhaseNames[ePhaseCount] = {"create_connect", "write_binary", "write_ascii", "read_binary",
                                              "read_ascii",     "rename_all",   "destroy"};

constexpr int kScaleSizes[] = {1000, 10000, 100000};
constexpr int kScaleRounds = 3;

/// Reads the file into a new scene of the session: its seconds, and the peak of the memory
/// held during the read against the memory the scene holds after it.
double TimedRead(Session& session, const std::string& path, double& peakRatio)
{
    KZelScene* scene = KZelScene::Create(session.mManager, "read");
    const int64_t before = gLive.load();
    gPeak = before;
    const auto start = std::chrono::steady_clock::now();
    session.Read(scene, path);
    const double seconds = Seconds(start);
    const int64_t after = gLive.load();
    peakRatio = kCounted ? double(gPeak.load() - before) / double(after - before) : 0.0;
    scene->Destroy();
    return seconds;
}

/// One session through every phase at one size: the phases' seconds, or none when a write failed.
std::vector<double> RunPhases(int nodes, const zelbench::ScratchFolder& folder, double& peakRatio,
                              double& binaryMB, double& asciiMB)
{
    const std::string binary = folder.File("binary.zel");
    const std::string ascii = folder.File("ascii.zel");
    std::vector<double> seconds(ePhaseCount, 0.0);
    Session session;
    auto start = std::chrono::steady_clock::now();
    KZelScene* scene = KZelScene::Create(session.mManager, "scene");
    Populate(scene, nodes);
    seconds[eCreate] = Seconds(start);

    start = std::chrono::steady_clock::now();
    const bool written = session.Write(scene, binary, "ZEL binary (*.zel)");
    seconds[eWriteBinary] = Seconds(start);
    start = std::chrono::steady_clock::now();
    const bool writtenAscii = session.Write(scene, ascii, "ZEL ascii (*.zel)");
    seconds[eWriteAscii] = Seconds(start);
    if (!written || !writtenAscii)
        return {};
    binaryMB = double(std::filesystem::file_size(binary)) / 1e6;
    asciiMB = double(std::filesystem::file_size(ascii)) / 1e6;

    seconds[eReadBinary] = TimedRead(session, binary, peakRatio);
    double unused = 0.0;
    seconds[eReadAscii] = TimedRead(session, ascii, unused);

    start = std::chrono::steady_clock::now();
    KZelSceneRenamer renamer(scene);
    renamer.RenameFor(KZelSceneRenamer::eRenamingMode1);
    renamer.RenameFor(KZelSceneRenamer::eRenamingMode7);
    seconds[eRename] = Seconds(start);

    start = std::chrono::steady_clock::now();
    scene->Destroy();
    seconds[eDestroy] = Seconds(start);
    return seconds;
}

struct SizeFigures
{
    std::vector<double> mMedians; // per phase
    double mPeakRatio = 0.0;      // of the binary read, in the median round of that phase
    double mBinaryMB = 0.0;
    double mAsciiMB = 0.0;
};

/// Every size through every phase, the sizes taking turns round after round so that a change
/// of the machine's load falls on every size alike; each phase's median over the rounds.
/// Empty when a write failed.
const std::map<int, SizeFigures>& ScaleFigures()
{
    static std::map<int, SizeFigures> figures;
    static bool measured = false;
    if (measured)
        return figures;
    measured = true;
    zelbench::KeepFreedMemory();
    zelbench::ScratchFolder folder;
    std::map<int, std::vector<std::vector<double>>> runs;
    std::map<int, std::vector<double>> peaks;
    for (int round = 0; round < kScaleRounds; ++round) {
        for (int nodes : kScaleSizes) {
            SizeFigures& size = figures[nodes];
            double peak = 0.0;
            std::vector<double> seconds = RunPhases(nodes, folder, peak, size.mBinaryMB, size.mAsciiMB);
            if (seconds.empty()) {
                figures.clear();
                return figures;
            }
            runs[nodes].push_back(seconds);
            peaks[nodes].push_back(peak);
        }
    }
    for (auto& [nodes, size] : figures) {
        size.mMedians.assign(ePhaseCount, 0.0);
        for (int p = 0; p < ePhaseCount; ++p) {
            std::vector<double> phase;
            for (const auto& run : runs[nodes])
                phase.push_back(run[size_t(p)]);
            std::sort(phase.begin(), phase.end());
            size.mMedians[size_t(p)] = phase[phase.size() / 2];
        }
        std::vector<double> peak = peaks[nodes];
        std::sort(peak.begin(), peak.end());
        size.mPeakRatio = peak[peak.size() / 2];
    }
    return figures;
}

/// The first size measures every size; each prints its medians and, past the first, each
/// phase's growth over the size ten times smaller.
void BM_SceneScale(benchmark::State& state)
{
    const int nodes = int(state.range(0));
    const std::map<int, SizeFigures>& figures = ScaleFigures();
    const auto found = figures.find(nodes);
    if (found == figures.end()) {
        state.SkipWithError("a write failed");
        return;
    }
    const SizeFigures& size = found->second;
    double total = 0.0;
    for (double seconds : size.mMedians)
        total += seconds;
    for (auto _ : state)
        state.SetIterationTime(total);
    for (int p = 0; p < ePhaseCount; ++p)
        state.counters[std::string(kPhaseNames[p]) + "_ms"] = size.mMedians[size_t(p)] * 1e3;
    state.counters["binary_MB"] = size.mBinaryMB;
    state.counters["ascii_MB"] = size.mAsciiMB;
    state.counters["read_peak_per_scene"] = size.mPeakRatio;
    const auto tenth = figures.find(nodes / 10);
    if (tenth == figures.end())
        return;
    for (int p = 0; p < ePhaseCount; ++p)
        state.counters[std::string("growth_") + kPhaseNames[p]] =
            size.mMedians[size_t(p)] / tenth->second.mMedians[size_t(p)];
}
BENCHMARK(BM_SceneScale)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

/// Clearing a scene that holds only what a new scene holds: its default objects are made again
/// and its producer cameras restored, on every clear.
void BM_ClearEmptyScene(benchmark::State& state)
{
    Session session;
    KZelScene* scene = KZelScene::Create(session.mManager, "scene");
    for (auto _ : state)
        scene->Clear();
    scene->Destroy();
}
BENCHMARK(BM_ClearEmptyScene)->Unit(benchmark::kMicrosecond);

/// A reader whose only use here is its check of a tree's names.
class NameCheckReader : public KZelReader
{
public:
    explicit NameCheckReader(KZelSdkManager& manager) : KZelReader(manager, 0) {}
    using KZelReader::CheckDuplicateNodeNames;
    using KZelReader::FileOpen;
    bool FileOpen(char*) override { return false; }
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return false; }
    bool GetReadOptions(bool) override { return true; }
    bool Read(KZelDocument*) override { return false; }
};

/// The reader's check of duplicate node names over a tree of chains of ten whose names repeat
/// in pairs; the larger run prints its growth over the run of a tenth of the nodes.
void BM_DuplicateNodeNames(benchmark::State& state)
{
    static std::map<int, double> runs;
    const int nodes = int(state.range(0));
    Session session;
    KZelNode* root = KZelNode::Create(session.mManager, "root");
    KZelNode* parent = root;
    for (int i = 0; i < nodes; ++i) {
        KZelNode* node = KZelNode::Create(session.mManager, ("Node" + std::to_string(i / 2)).c_str());
        (i % 10 == 0 ? root : parent)->AddChild(node);
        parent = node;
    }
    NameCheckReader reader(*session.mManager);
    double seconds = 0.0;
    for (auto _ : state) {
        KString names;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(reader.CheckDuplicateNodeNames(root, names));
        seconds += Seconds(start);
    }
    seconds /= double(state.iterations());
    runs[nodes] = seconds;
    if (runs.count(nodes / 10))
        state.counters["growth"] = seconds / runs[nodes / 10];
}
BENCHMARK(BM_DuplicateNodeNames)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------
// The grid

/// Every value of the current block and of the blocks below, arrays as arrays.
void WalkBlock(KZel& zel, double& sum)
{
    for (int f = 0; f < zel.FieldGetCount(); ++f) {
        for (int instance = 0; zel.FieldReadBegin(f, instance); ++instance) {
            while (zel.FieldReadGetRemain() > 0) {
                int count = 0;
                switch (zel.FieldReadGetType()) {
                case 'i':
                    zel.FieldReadArrayI(count);
                    break;
                case 'l':
                    zel.FieldReadArrayLL(count);
                    break;
                case 'f':
                    zel.FieldReadArrayF(count);
                    break;
                case 'd':
                case 'a':
                    zel.FieldReadArrayD(count);
                    break;
                case 'b':
                    zel.FieldReadArrayB(count);
                    break;
                case 'S':
                case 'R':
                    sum += zel.FieldReadS()[0];
                    break;
                default:
                    sum += zel.FieldReadD();
                    break;
                }
                sum += count;
            }
            if (zel.FieldReadIsBlock() && zel.FieldReadBlockBegin()) {
                WalkBlock(zel, sum);
                zel.FieldReadBlockEnd();
            }
            zel.FieldReadEnd();
        }
    }
}

/// A plain read of the file's bytes, then the field engine's walk of every record.
double Baseline(const std::string& path, double& sum)
{
    const auto start = std::chrono::steady_clock::now();
    {
        std::ifstream file(path, std::ios::binary);
        std::vector<char> bytes(std::filesystem::file_size(path));
        file.read(bytes.data(), std::streamsize(bytes.size()));
        sum += bytes.back();
    }
    KZel zel;
    zel.Zel7Support(true);
    KZelFileHeaderInfo info;
    if (zel.ProjectOpenDirect(path.c_str(), nullptr, false, true, &info)) {
        WalkBlock(zel, sum);
        for (int i = 0; i < zel.ProjectGetExtensionSectionCount(); ++i) {
            zel.ProjectCloseSection();
            if (zel.ProjectOpenExtensionSection(i))
                WalkBlock(zel, sum);
        }
        zel.ProjectClose();
    }
    return Seconds(start);
}

void MeasureGrid(benchmark::State& state, const char* description)
{
    // Each read finds mapped the pages that the grid's making and the reads before it freed,
    // as the baseline finds its own buffers: the ratio compares work, not fresh pages.
    zelbench::KeepFreedMemory();
    static Session session;
    static zelbench::ScratchFolder folder;
    const std::string path = folder.File((std::to_string(session.Writer(description)) + ".zel").c_str());
    if (!std::filesystem::exists(path)) {
        KZelScene* grid = KZelScene::Create(session.mManager, "grid");
        zelbench::AddGrid(grid);
        session.Write(grid, path, description);
        grid->Destroy();
    }
    double read = 0.0, baseline = 0.0, sum = 0.0;
    for (auto _ : state) {
        KZelScene* scene = KZelScene::Create(session.mManager, "read");
        const auto start = std::chrono::steady_clock::now();
        if (!session.Read(scene, path))
            state.SkipWithError("the read failed");
        read += Seconds(start);
        scene->Destroy();
        baseline += Baseline(path, sum);
    }
    benchmark::DoNotOptimize(sum);
    const double runs = double(state.iterations());
    state.counters["read_ms"] = read / runs * 1e3;
    state.counters["baseline_ms"] = baseline / runs * 1e3;
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
    state.counters["ratio"] = read / baseline;
}

void BM_GridReadBinary(benchmark::State& state) { MeasureGrid(state, "ZEL binary (*.zel)"); }
void BM_GridReadAscii(benchmark::State& state) { MeasureGrid(state, "ZEL ascii (*.zel)"); }
void BM_GridReadVersion6Binary(benchmark::State& state) { MeasureGrid(state, "ZEL 6.0 binary (*.zel)"); }
BENCHMARK(BM_GridReadBinary)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GridReadAscii)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GridReadVersion6Binary)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
