// A version-6 file of one mesh of 1,000,000 control points (1000 x 1000, 998,001 quads) and
// 10,000 nodes, written once in binary and once in ASCII, then read by the version-6 reader into
// a new scene; as the baseline in the same run, the field engine alone walks every record of
// the same file (every field, instance and nested block, every value read as its type). The
// ratio is the reader's time over the walk's.

#include "fileio/kzel.h"
#include "fileio/kzelfileheaderinfo.h"
#include "formats/native/kzelreaderzel6.h"
#include "formats/native/kzelwriterzel6.h"
#include "geometry/kzelmesh.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelscene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Counts control points along a side, not quads, so the polygon loops stop one short and make 999
// rows of 999 quads.
constexpr int kSide = 1000;
constexpr int kNodes = 10000;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The two files, written once for the whole run and removed at its end.
struct Files
{
    KZelSdkManager* mManager = KZelSdkManager::Create();
    KZelIOSettings* mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
    std::string mFolder;
    std::string mBinary;
    std::string mAscii;

    Files()
    {
        // One settings object serves the exporter here and the importer in ReadScene, so it is
        // filled for readers as well as for writers.
        mManager->FillCommonIOSettings(*mSettings, true);
        mManager->FillCommonIOSettings(*mSettings, false);
        mManager->FillIOSettingsForReadersRegistered(*mSettings);
        mManager->FillIOSettingsForWritersRegistered(*mSettings);
        // The clock's tick count in the name keeps the folders of separate runs apart.
        mFolder = (std::filesystem::temp_directory_path() / ("zel6reader-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))).string();
        std::filesystem::create_directories(mFolder);
        mBinary = mFolder + "/scene.zel";
        mAscii = mFolder + "/scene-text.zel";

        KZelScene* scene = KZelScene::Create(mManager, "scene");
        KZelNode* root = scene->GetRootNode();
        for (int i = 0; i < kNodes; ++i) {
            // The parent lookup below relies on the new node being the last in the scene's list,
            // so that GetNodeCount() - 2 is the one made just before it. Node13 goes under Node12,
            // while Node20 goes under the root and starts a new chain. Another node created inside
            // this loop would shift that index.
            KZelNode* node = KZelNode::Create(scene, ("Node" + std::to_string(i)).c_str());
            // Chains of ten under the root.
            (i % 10 == 0 ? root : scene->GetNode(scene->GetNodeCount() - 2))->AddChild(node);
            node->LclTranslation.Set(zelVectorTemplate3<double>(i * 0.5, 1.0, -2.0));
            node->SetNodeAttribute(KZelNull::Create(scene, ""));
        }
        KZelMesh* mesh = KZelMesh::Create(scene, "Grid");
        KZelNode* grid = KZelNode::Create(scene, "Grid");
        root->AddChild(grid);
        grid->SetNodeAttribute(mesh);
        // The point in row r and column c has index r * kSide + c: row 2, column 3 is point 2003,
        // with z = (6 % 7) * 0.001 = 0.006.
        mesh->InitControlPoints(kSide * kSide);
        for (int r = 0; r < kSide; ++r) {
            for (int c = 0; c < kSide; ++c)
                mesh->SetControlPointAt(KZelVector4(c * 0.01, r * 0.01, (r * c % 7) * 0.001, 1.0), r * kSide + c);
        }
        mesh->ReservePolygonCount((kSide - 1) * (kSide - 1));
        mesh->ReservePolygonVertexCount(4 * (kSide - 1) * (kSide - 1));
        for (int r = 0; r + 1 < kSide; ++r) {
            for (int c = 0; c + 1 < kSide; ++c) {
                // The corners go round the quad, so the second row is taken backwards: the first
                // quad is 0, 1, 1001, 1000.
                const int a = r * kSide + c;
                mesh->BeginPolygon(-1, -1, -1, false);
                for (int corner : {a, a + 1, a + kSide + 1, a + kSide})
                    mesh->AddPolygon(corner);
                mesh->EndPolygon();
            }
        }
        KZelExporter* exporter = KZelExporter::Create(mManager, "bench");
        exporter->SetIOSettings(mSettings);
        for (const bool binary : {true, false}) {
            KZelWriterZel6 writer(*mManager, *exporter, 0);
            writer.SetWriteMode(binary ? 1 : 0);
            writer.SetFileExportVersion("ZEL201000");
            // FileCreate gets a writable, null-terminated copy of the path. Both iterators must
            // come from the same string, hence the same choice made twice.
            std::vector<char> name((binary ? mBinary : mAscii).begin(), (binary ? mBinary : mAscii).end());
            name.push_back('\0');
            writer.FileCreate(name.data());
            writer.PreprocessScene(*scene);
            writer.Write(scene);
            writer.PostprocessScene(*scene);
            writer.FileClose();
        }
        exporter->Destroy();
        scene->Destroy();
    }
    // Runs at exit, as the object is a static of Measure. The overload with an error code keeps a
    // failed removal from throwing out of the destructor.
    ~Files()
    {
        mManager->Destroy();
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
};

/// The reader's whole read of the file into a new scene; the nodes read.
double ReadScene(Files& files, const std::string& path, int& nodes)
{
    KZelImporter* importer = KZelImporter::Create(files.mManager, "bench");
    importer->SetIOSettings(files.mSettings);
    KZelScene* scene = KZelScene::Create(files.mManager, "read");
    const auto start = std::chrono::steady_clock::now();
    {
        // The inner block puts the reader's construction and destruction inside the measured time,
        // while making and destroying the scene and the importer stay outside. If the file doesn't
        // open, the time is still returned and nodes is the count of the unread scene.
        KZelReaderZel6 reader(*files.mManager, *importer, 0);
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        if (reader.FileOpen(name.data())) {
            reader.GetReadOptions(true);
            reader.Read(scene);
            reader.FileClose();
        }
    }
    const double seconds = Seconds(start);
    nodes = scene->GetNodeCount();
    scene->Destroy();
    importer->Destroy();
    return seconds;
}

/// Every value of the current block and of the blocks below.
void WalkBlock(KZel& zel, bool binary, double& sum)
{
    const int fields = zel.FieldGetCount();
    for (int f = 0; f < fields; ++f) {
        // Instances are tried from 0 until FieldReadBegin fails, so their number is never asked
        // for.
        for (int instance = 0; zel.FieldReadBegin(f, instance); ++instance) {
            while (zel.FieldReadGetRemain() > 0) {
                // Only a binary file is asked for the type of a value; in ASCII the fixed 'D'
                // sends them all to the default case. Adding to the sum gives each read a use.
                switch (binary ? zel.FieldReadGetType() : 'D') {
                case 'S':
                case 'R':
                    sum += zel.FieldReadS()[0];
                    break;
                case 'I':
                case 'L':
                case 'Y':
                case 'C':
                    sum += double(zel.FieldReadLL());
                    break;
                default:
                    sum += zel.FieldReadD();
                    break;
                }
            }
            // A nested block is entered once no values remain, and is left before its field is
            // ended.
            if (zel.FieldReadIsBlock() && zel.FieldReadBlockBegin()) {
                WalkBlock(zel, binary, sum);
                zel.FieldReadBlockEnd();
            }
            zel.FieldReadEnd();
        }
    }
}

/// The field engine alone over every record of every section.
double WalkFile(const std::string& path, bool binary, double& sum)
{
    const auto start = std::chrono::steady_clock::now();
    KZel zel;
    KZelFileHeaderInfo info;
    if (zel.ProjectOpenDirect(path.c_str(), nullptr, false, true, &info)) {
        WalkBlock(zel, binary, sum);
        for (int i = 0; i < zel.ProjectGetExtensionSectionCount(); ++i) {
            // The section that is open, at first the main one, is closed before the next is
            // opened.
            zel.ProjectCloseSection();
            if (zel.ProjectOpenExtensionSection(i))
                WalkBlock(zel, binary, sum);
        }
        zel.ProjectClose();
    }
    return Seconds(start);
}

void Measure(benchmark::State& state, bool binary)
{
    // Built at the first call, ahead of the loop, so writing the files falls outside the
    // iterations. Both benchmarks share it.
    static Files files;
    const std::string& path = binary ? files.mBinary : files.mAscii;
    double read = 0.0, walked = 0.0, sum = 0.0;
    int nodes = 0;
    for (auto _ : state) {
        read += ReadScene(files, path, nodes);
        walked += WalkFile(path, binary, sum);
    }
    benchmark::DoNotOptimize(sum);
    const double runs = double(state.iterations());
    // The sums are in seconds: two iterations of 3.0 s together give 3.0 / 2 * 1e3 = 1500 ms. The
    // ratio needs no such division, since both sums cover the same iterations.
    state.counters["reader_ms"] = read / runs * 1e3;
    state.counters["walk_ms"] = walked / runs * 1e3;
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
    state.counters["nodes"] = nodes;
    state.counters["ratio"] = read / walked;
}

void BM_ReadMillionVerticesTenThousandNodesBinary(benchmark::State& state) { Measure(state, true); }
void BM_ReadMillionVerticesTenThousandNodesAscii(benchmark::State& state) { Measure(state, false); }

} // namespace

// The library's own time covers reader and walk together; only the counters tell them apart.
BENCHMARK(BM_ReadMillionVerticesTenThousandNodesBinary)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadMillionVerticesTenThousandNodesAscii)->Unit(benchmark::kMillisecond)->Iterations(2);
