// A scene of one mesh of 1,000,000 quads with normals by control point, two UV sets by polygon
// vertex (index to direct) and colours by polygon vertex, written and read by the version-7
// writer and reader in binary, ASCII and encrypted binary. As the baseline in the same run,
// the field engine writes and reads the same arrays as bare records in a file of the same form.
// Each ratio is the writer's (reader's) time over the baseline's.

#include "benchsupport.h"
#include "fileio/kzel.h"
#include "fileio/kzelfileheaderinfo.h"
#include "formats/native/kzelreaderzel7.h"
#include "formats/native/kzelwriterzel7.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "platform/tempfiles.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

constexpr int kSide = 1000; // kSide x kSide quads
// The writer's modes.
constexpr int kAsciiMode = 0;
// These numbers go straight to the writer's constructor as its mode; WriteFields turns them into
// two flags for the field engine.
constexpr int kBinaryMode = 1;
constexpr int kEncryptedMode = 2;

typedef KZelLayerElement E;


/// The arrays the mesh holds, as the file stores them.
struct Arrays
{
    // Points and normals are stored flat with three numbers each and colours with four. For 1001 x
    // 1001 control points that makes 3,006,003 numbers in mPoints and as many in mNormals.
    std::vector<double> mPoints, mNormals, mColors;
    std::vector<int> mPolygons, mColorIndex;
    // One entry for each UV set, two numbers per UV, so 2,004,002 in each; the index arrays hold
    // 4,000,000 entries each.
    std::vector<double> mUVs[2];
    std::vector<int> mUVIndex[2];
};

// The constructor fills the mesh and mArrays side by side, so that the baseline handles the same
// values as the writer. A change to one has to be made to the other, or the ratios compare
// different work.
struct Scene
{
    KZelSdkManager* mManager = KZelSdkManager::Create();
    KZelIOSettings* mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
    KZelExporter* mExporter = KZelExporter::Create(mManager, "bench");
    KZelImporter* mImporter = KZelImporter::Create(mManager, "bench");
    KZelScene* mScene = KZelScene::Create(mManager, "scene");
    Arrays mArrays;

    Scene()
    {
        mExporter->SetIOSettings(mSettings);
        mImporter->SetIOSettings(mSettings);
        KZelMesh* mesh = KZelMesh::Create(mScene, "Grid");
        KZelNode* node = KZelNode::Create(mScene, "Grid");
        mScene->GetRootNode()->AddChild(node);
        node->SetNodeAttribute(mesh);
        // Control points along a side, one more than the quads: 1001.
        const int width = kSide + 1;
        Arrays& a = mArrays;
        mesh->InitControlPoints(width * width);
        for (int r = 0; r < width; ++r) {
            for (int c = 0; c < width; ++c) {
                // Row 3, column 5 gives (0.05, 0.03, 0.001), since 15 % 7 is 1, and its index is 3
                // * 1001 + 5 = 3008.
                const KZelVector4 point(c * 0.01, r * 0.01, (r * c % 7) * 0.001, 1.0);
                mesh->SetControlPointAt(point, r * width + c);
                a.mPoints.insert(a.mPoints.end(), {point[0], point[1], point[2]});
            }
        }
        mesh->ReservePolygonCount(kSide * kSide);
        mesh->ReservePolygonVertexCount(4 * kSide * kSide);
        for (int r = 0; r < kSide; ++r) {
            for (int c = 0; c < kSide; ++c) {
                // The first corner of the quad. For row 1, column 0 it is 1001, and the corners go
                // round as 1001, 1002, 2003, 2002.
                const int v = r * width + c;
                const int corners[4] = {v, v + 1, v + width + 1, v + width};
                mesh->BeginPolygon(-1, -1, -1, false);
                for (int k = 0; k < 4; ++k) {
                    mesh->AddPolygon(corners[k]);
                    // The baseline's copy has the last corner complemented to mark the polygon's
                    // end, so 2002 is stored as -2003, while the mesh itself gets the plain index.
                    a.mPolygons.push_back(k == 3 ? ~corners[k] : corners[k]);
                }
            }
        }
        // Two layers are needed because the second UV set goes on layer 1, which GetLayer(set)
        // fetches below.
        mesh->CreateLayer();
        mesh->CreateLayer();
        auto* normals = static_cast<KZelLayerElementNormal*>(mesh->GetLayer(0)->CreateLayerElementOfType(E::eNormal));
        normals->SetMappingMode(E::eByVertice);
        normals->SetReferenceMode(E::eDirect);
        // Mapping by control point without an index calls for exactly one normal per control
        // point, in the same order.
        for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
            normals->GetDirectArray().Add(KZelVector4(0, 0, 1, 0));
            a.mNormals.insert(a.mNormals.end(), {0.0, 0.0, 1.0});
        }
        auto* colors =
            static_cast<KZelLayerElementVertexColor*>(mesh->GetLayer(0)->CreateLayerElementOfType(E::eVertexColor));
        colors->SetMappingMode(E::eByPolygonVertex);
        colors->SetReferenceMode(E::eIndexToDirect);
        // Only four colours exist, from (0, 0.5, 1) to (0.75, 0.5, 0.25); the bulk of the colour
        // data is the index that follows.
        for (int k = 0; k < 4; ++k) {
            colors->GetDirectArray().Add(KZelColor(k * 0.25, 0.5, 1.0 - k * 0.25, 1.0));
            a.mColors.insert(a.mColors.end(), {k * 0.25, 0.5, 1.0 - k * 0.25, 1.0});
        }
        // Fetched only after the last polygon is added, as the UV indices below also read from it.
        const int* vertices = mesh->GetPolygonVertices();
        for (int i = 0; i < mesh->GetPolygonVertexCount(); ++i) {
            // Four corners per quad make i % 4 the corner's place in its quad, so all quads carry
            // the same four colours.
            colors->GetIndexArray().Add(i % 4);
            a.mColorIndex.push_back(i % 4);
        }
        for (int set = 0; set < 2; ++set) {
            auto* uvs = static_cast<KZelLayerElementUV*>(
                mesh->GetLayer(set)->CreateLayerElementOfType(E::eDiffuseTextures, true));
            uvs->SetMappingMode(E::eByPolygonVertex);
            uvs->SetReferenceMode(E::eIndexToDirect);
            for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
                // The remainder is the column and the whole division is the row, so i = 1002 gives
                // (0.001, 0.001) in the first set. The second set adds 1 to u, giving 1.001, which
                // keeps the two sets different.
                const KZelVector2 uv((i % width) / double(kSide) + set, (i / width) / double(kSide));
                uvs->GetDirectArray().Add(uv);
                a.mUVs[set].insert(a.mUVs[set].end(), {uv[0], uv[1]});
            }
            for (int i = 0; i < mesh->GetPolygonVertexCount(); ++i) {
                // With one UV per control point in the same order, the index of a corner's UV is
                // simply its control point.
                uvs->GetIndexArray().Add(vertices[i]);
                a.mUVIndex[set].push_back(vertices[i]);
            }
        }
    }
    ~Scene() { mManager->Destroy(); }
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string PathOf(const zelbench::ScratchFolder& folder, const char* name)
{
    return (std::filesystem::path(folder.Path()) / name).string();
}

double WriteScene(Scene& scene, int mode, const std::string& path)
{
    KZelWriterZel7 writer(*scene.mManager, *scene.mExporter, mode, 0);
    writer.SetFileExportVersion("ZEL201200");
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    // The clock runs from creating the file to closing it, so work left until the close is
    // counted; making the writer is not.
    const auto start = std::chrono::steady_clock::now();
    writer.FileCreate(name.data());
    writer.Write(scene.mScene);
    writer.FileClose();
    return Seconds(start);
}

double ReadScene(Scene& scene, const std::string& path)
{
    // The new scene is made before the clock starts and destroyed after it is read, so only
    // opening, reading and closing are measured.
    KZelScene* read = KZelScene::Create(scene.mManager, "read");
    KZelReaderZel7 reader(*scene.mManager, *scene.mImporter, 0);
    reader.SetIOSettings(scene.mSettings);
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    const auto start = std::chrono::steady_clock::now();
    reader.FileOpen(name.data());
    reader.Read(read);
    reader.FileClose();
    const double seconds = Seconds(start);
    read->Destroy();
    return seconds;
}

template <typename T>
void WriteRecord(KZel& zel, const char* name, const std::vector<T>& values)
{
    // Meant for int and double only. The branch not chosen is discarded at compile time, as its
    // call would not accept the other element type.
    zel.FieldWriteBegin(name);
    if constexpr (std::is_same<T, int>::value)
        zel.FieldWriteArrayI(static_cast<int>(values.size()), values.data());
    else
        zel.FieldWriteArrayD(static_cast<int>(values.size()), values.data());
    zel.FieldWriteEnd();
}

/// The same arrays as bare records of one block.
double WriteFields(const Arrays& a, int mode, const std::string& path)
{
    KZel zel;
    // Switched on before the file is created, and likewise before it is opened in ReadFields.
    zel.Zel7Support(true);
    KZelFileHeaderInfo info;
    info.mFileVersion = 7200;
    const auto start = std::chrono::steady_clock::now();
    // The two flags are binary and encrypted: ASCII gives false, false; binary gives true, false;
    // encrypted gives true, true.
    zel.ProjectCreateDirect(path.c_str(), nullptr, mode != kAsciiMode, mode == kEncryptedMode, &info);
    WriteRecord(zel, "Vertices", a.mPoints);
    WriteRecord(zel, "PolygonVertexIndex", a.mPolygons);
    WriteRecord(zel, "Normals", a.mNormals);
    WriteRecord(zel, "Colors", a.mColors);
    WriteRecord(zel, "ColorIndex", a.mColorIndex);
    // Both sets use the same record names, so the file holds two instances of each, which
    // ReadFields tells apart by number.
    for (int set = 0; set < 2; ++set) {
        WriteRecord(zel, "UV", a.mUVs[set]);
        WriteRecord(zel, "UVIndex", a.mUVIndex[set]);
    }
    zel.ProjectClose();
    return Seconds(start);
}

double ReadFields(const std::string& path, int64_t& values)
{
    KZel zel;
    zel.Zel7Support(true);
    const auto start = std::chrono::steady_clock::now();
    zel.ProjectOpen(path.c_str(), nullptr, false, true);
    // Names are grouped by element type, since doubles and ints need different calls. They must
    // match those in WriteFields, or the records are left out of the reading time.
    for (const char* name : {"Vertices", "Normals", "Colors", "UV"}) {
        for (int k = 0; k < zel.FieldGetInstanceCount(name); ++k) {
            if (!zel.FieldReadBegin(name, k))
                continue;
            int count = 0;
            zel.FieldReadArrayD(count);
            // Only the count is used. A complete read adds 10,020,026 doubles here and 16,000,000
            // ints below, so values_read should show 26,020,026.
            values += count;
            zel.FieldReadEnd();
        }
    }
    for (const char* name : {"PolygonVertexIndex", "ColorIndex", "UVIndex"}) {
        for (int k = 0; k < zel.FieldGetInstanceCount(name); ++k) {
            if (!zel.FieldReadBegin(name, k))
                continue;
            int count = 0;
            zel.FieldReadArrayI(count);
            values += count;
            zel.FieldReadEnd();
        }
    }
    zel.ProjectClose();
    return Seconds(start);
}

void Measure(benchmark::State& state, int mode)
{
    // Scene and folder are built once, at the first call, and serve all three modes.
    static Scene scene;
    static zelbench::ScratchFolder folder;
    const std::string file = PathOf(folder, "scene.zel");
    const std::string fields = PathOf(folder, "fields.zel");
    double written = 0.0, read = 0.0, baselineWrite = 0.0, baselineRead = 0.0;
    int64_t values = 0;
    for (auto _ : state) {
        // The order matters: each read opens the file just written in the same mode, and the next
        // iteration writes to the same two paths again.
        written += WriteScene(scene, mode, file);
        read += ReadScene(scene, file);
        baselineWrite += WriteFields(scene.mArrays, mode, fields);
        baselineRead += ReadFields(fields, values);
    }
    const double runs = double(state.iterations());
    state.counters["write_ms"] = written / runs * 1e3;
    state.counters["read_ms"] = read / runs * 1e3;
    state.counters["fields_write_ms"] = baselineWrite / runs * 1e3;
    state.counters["fields_read_ms"] = baselineRead / runs * 1e3;
    state.counters["write_ratio"] = written / baselineWrite;
    state.counters["read_ratio"] = read / baselineRead;
    // The sizes are those of the last iteration's files, which still exist because the folder
    // outlives the loop.
    state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
    state.counters["fields_MB"] = double(std::filesystem::file_size(fields)) / 1e6;
    state.counters["values_read"] = double(values) / runs;
}

void BM_MillionQuadsBinary(benchmark::State& state) { Measure(state, kBinaryMode); }
void BM_MillionQuadsAscii(benchmark::State& state) { Measure(state, kAsciiMode); }
void BM_MillionQuadsEncrypted(benchmark::State& state) { Measure(state, kEncryptedMode); }

} // namespace

// The library's own time adds up all four steps; the counters give them separately.
BENCHMARK(BM_MillionQuadsBinary)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MillionQuadsAscii)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MillionQuadsEncrypted)->Unit(benchmark::kMillisecond)->Iterations(2);
