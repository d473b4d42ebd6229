// Our readers and writers timed against peer libraries on the same generated files, in one run,
// each with its ratio: the machines are shared, so only ratios taken side by side mean anything.
// Each format keeps its own section below: its file generator, our side, the peer's side.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

// ==== Collada ====================================================================================
//
// A grid of 1,000,000 triangles with normals by control point and UVs by polygon vertex, written
// once by our writer with the exporter's default options. On that file: our import against
// collada-dom loading it into its document; our export of the grid against collada-dom saving
// that document, and against a plain loop that writes the same numbers (points, normals, UVs,
// the corners' indices) with std::to_chars; and our import against libxml2 building its tree of
// the file plus std::from_chars over every number of its arrays.

#include "benchsupport.h"
#include "formats/collada/kzelreadercollada.h"
#include "formats/collada/kzelwritercollada.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"

#include <dae.h>
#include <dom/domCOLLADA.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cstring>
#include <vector>

namespace collada {

using namespace zelsdk_2012_0;

struct Grid
{
    KZelSdkManager* mManager = KZelSdkManager::Create();
    KZelIOSettings* mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
    KZelScene* mScene = KZelScene::Create(mManager, "scene");

    Grid()
    {
        // The export options as the exporter gives them.
        FillColladaExportOptions(*mSettings);
        zelbench::AddGrid(mScene);
    }
    ~Grid() { mManager->Destroy(); }
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our writer's whole export of the grid: false when it failed.
bool Export(Grid& grid, std::string path, double& seconds)
{
    KZelWriterCollada writer(*grid.mManager, 8);
    writer.SetIOSettings(grid.mSettings);
    const auto start = std::chrono::steady_clock::now();
    const bool written = writer.FileCreate(&path[0]) && writer.Write(grid.mScene);
    writer.FileClose();
    seconds += Seconds(start);
    return written;
}

// Our reader's whole import of the file into a scene of its own.
bool Import(KZelSdkManager& manager, std::string path, double& seconds)
{
    KZelScene* scene = KZelScene::Create(&manager, "");
    const bool read = zelbench::ImportCollada(manager, path, scene, seconds) && scene->GetRootNode()->GetChildCount() == 1;
    scene->Destroy();
    return read;
}

// The grid's numbers as our writer puts them in its arrays, in a plain file: points, normals
// and UVs, then per corner its point and its UV index.
bool PlainWrite(Grid& grid, const std::string& path, double& seconds)
{
    const auto start = std::chrono::steady_clock::now();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::vector<char> block(1 << 20);
    char* out = block.data();
    auto flush = [&]() {
        std::fwrite(block.data(), 1, static_cast<size_t>(out - block.data()), file);
        out = block.data();
    };
    auto put = [&](auto value, char after) {
        if (block.data() + block.size() - out < 64)
            flush();
        out = std::to_chars(out, block.data() + block.size(), value).ptr;
        *out++ = after;
    };
    // The writer may have given the node a mesh of its own.
    const KZelMesh& mesh = *grid.mScene->GetRootNode()->GetChild(0)->GetMesh();
    const KZelVector4* points = mesh.GetControlPoints();
    for (int i = 0; i < mesh.GetControlPointsCount(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            put(points[i][axis], axis == 2 ? '\n' : ' ');
    const KZelLayer* layer = mesh.GetLayer(0);
    const auto& normals = layer->GetNormals()->GetDirectArray();
    for (int i = 0; i < normals.GetCount(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            put(normals[i][axis], axis == 2 ? '\n' : ' ');
    const KZelLayerElementUV* uvs = layer->GetUVs();
    for (int i = 0; i < uvs->GetDirectArray().GetCount(); ++i)
        for (int axis = 0; axis < 2; ++axis)
            put(uvs->GetDirectArray()[i][axis], axis == 1 ? '\n' : ' ');
    const int* vertices = mesh.GetPolygonVertices();
    const auto& uvIndices = uvs->GetIndexArray();
    for (int i = 0; i < mesh.GetPolygonVertexCount(); ++i) {
        put(vertices[i], ' ');
        put(uvIndices[i], ' ');
    }
    flush();
    const bool written = std::fclose(file) == 0;
    seconds += Seconds(start);
    return written;
}

double DomLoad(DAE& dae, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    const bool loaded = dae.open(path) != nullptr;
    const double seconds = Seconds(start);
    return loaded ? seconds : -1.0;
}

void BM_ColladaMillionTriangles(benchmark::State& state)
{
    static Grid grid;
    static const zelbench::ScratchFolder folder;
    const std::string source = folder.File("grid.dae");
    double unused = 0.0;
    if (!Export(grid, source, unused)) {
        state.SkipWithError("our export failed");
        return;
    }
    double ourImport = 0.0, domLoad = 0.0, ourExport = 0.0, domSave = 0.0, plain = 0.0;
    for (auto _ : state) {
        if (!Import(*grid.mManager, source, ourImport)) {
            state.SkipWithError("our import failed");
            return;
        }
        DAE dae(nullptr, nullptr, "1.4.1");
        const double loaded = DomLoad(dae, source);
        if (loaded < 0.0) {
            state.SkipWithError("collada-dom could not load the file");
            return;
        }
        domLoad += loaded;
        const auto start = std::chrono::steady_clock::now();
        const bool saved = dae.writeTo(source, folder.File("dom.dae"));
        domSave += Seconds(start);
        // Ours and the plain loop twice each, in mirrored order, so that neither is always
        // the one that follows the peer's writing.
        const bool written = saved && Export(grid, folder.File("ours.dae"), ourExport) &&
                             PlainWrite(grid, folder.File("plain.txt"), plain) &&
                             PlainWrite(grid, folder.File("plain.txt"), plain) &&
                             Export(grid, folder.File("ours.dae"), ourExport);
        if (!written) {
            state.SkipWithError("a write failed");
            return;
        }
    }
    const double runs = double(state.iterations());
    state.counters["import_ms"] = ourImport / runs * 1e3;
    state.counters["dom_load_ms"] = domLoad / runs * 1e3;
    state.counters["export_ms"] = ourExport / 2 / runs * 1e3;
    state.counters["dom_save_ms"] = domSave / runs * 1e3;
    state.counters["plain_ms"] = plain / 2 / runs * 1e3;
    state.counters["import_vs_dom"] = ourImport / domLoad;
    state.counters["export_vs_dom"] = ourExport / 2 / domSave;
    state.counters["export_vs_plain"] = ourExport / plain;
}

BENCHMARK(BM_ColladaMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// What any Collada importer must at least do: libxml2 parsing the file into its tree, then
// std::from_chars over every number of every numeric array, read in place from the tree's
// text into a growing vector.
size_t ParseNumbers(const char* text, std::vector<double>& floats, std::vector<int>& ints, bool real)
{
    const char* p = text;
    const char* end = p + std::strlen(p);
    size_t read = 0;
    for (;;) {
        while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
            ++p;
        if (p == end)
            return read;
        std::from_chars_result next{};
        if (real) {
            double value = 0.0;
            next = std::from_chars(p, end, value);
            floats.push_back(value);
        } else {
            int value = 0;
            next = std::from_chars(p, end, value);
            ints.push_back(value);
        }
        if (next.ec != std::errc())
            return read;
        p = next.ptr;
        ++read;
    }
}

double TreeAndNumbers(const std::string& path, size_t& numbers)
{
    static const char* const kFloats[] = {"float_array"};
    static const char* const kInts[] = {"int_array", "p", "v", "vcount", "h", "bool_array"};
    auto isOneOf = [](const xmlNode* node, const char* const* tags, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (std::strcmp(reinterpret_cast<const char*>(node->name), tags[i]) == 0)
                return true;
        return false;
    };
    const auto start = std::chrono::steady_clock::now();
    xmlDoc* document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (!document)
        return -1.0;
    numbers = 0;
    std::vector<xmlNode*> stack{xmlDocGetRootElement(document)};
    while (!stack.empty()) {
        xmlNode* node = stack.back();
        stack.pop_back();
        for (xmlNode* child = node->children; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                stack.push_back(child);
        const bool real = isOneOf(node, kFloats, 1);
        if (!real && !isOneOf(node, kInts, sizeof kInts / sizeof *kInts))
            continue;
        std::vector<double> floats;
        std::vector<int> ints;
        for (xmlNode* child = node->children; child; child = child->next)
            if (child->type == XML_TEXT_NODE && child->content)
                numbers += ParseNumbers(reinterpret_cast<const char*>(child->content), floats, ints, real);
        benchmark::DoNotOptimize(floats.data());
        benchmark::DoNotOptimize(ints.data());
    }
    const double seconds = Seconds(start);
    xmlFreeDoc(document);
    return seconds;
}

void BM_ColladaImportVsLibxml2FromChars(benchmark::State& state)
{
    static Grid grid;
    static const zelbench::ScratchFolder folder;
    static const std::string source = folder.File("grid.dae");
    static double unused = 0.0;
    static const bool exported = Export(grid, source, unused);
    if (!exported) {
        state.SkipWithError("our export failed");
        return;
    }
    double ours = 0.0, baseline = 0.0;
    size_t numbers = 0;
    for (auto _ : state) {
        // Each side twice, in mirrored order, so that neither always runs on the other's heap.
        auto baselineTurn = [&]() {
            const double seconds = TreeAndNumbers(source, numbers);
            if (seconds < 0.0)
                state.SkipWithError("libxml2 could not parse the file");
            baseline += std::max(seconds, 0.0);
            return seconds >= 0.0;
        };
        for (int turn = 0; turn < 2; ++turn) {
            if (turn == 1 && !baselineTurn())
                return;
            if (!Import(*grid.mManager, source, ours)) {
                state.SkipWithError("our import failed");
                return;
            }
            if (turn == 0 && !baselineTurn())
                return;
        }
    }
    const double runs = 2.0 * double(state.iterations());
    state.counters["import_ms"] = ours / runs * 1e3;
    state.counters["baseline_ms"] = baseline / runs * 1e3;
    state.counters["numbers"] = double(numbers);
    state.counters["ratio"] = ours / baseline;
}

BENCHMARK(BM_ColladaImportVsLibxml2FromChars)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace collada

// ==== BVH ========================================================================================
//
// Our import of a long capture against a plain read of the same file's numbers into one
// array with std::from_chars, which is what any importer must at least do.

#include "animation/kfcurve.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bvhpeer {

namespace sdk = zelsdk_2012_0;

constexpr int kLimbs = 5;
constexpr int kJointsPerLimb = 6;
constexpr int kFrames = 20000;

/// A body of five six-joint chains below the hips, every joint turning a little each frame.
std::string Generate()
{
    std::ostringstream text;
    text << "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
         << "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n";
    for (int limb = 0; limb < kLimbs; ++limb) {
        for (int j = 0; j < kJointsPerLimb; ++j) {
            const std::string indent(static_cast<size_t>(2 * (j + 1)), ' ');
            text << indent << "JOINT L" << limb << "J" << j << "\n" << indent << "{\n"
                 << indent << "  OFFSET " << limb << " 5 0\n"
                 << indent << "  CHANNELS 3 Zrotation Xrotation Yrotation\n";
        }
        text << std::string(static_cast<size_t>(2 * kJointsPerLimb + 2), ' ') << "End Site\n"
             << std::string(static_cast<size_t>(2 * kJointsPerLimb + 2), ' ') << "{\n"
             << std::string(static_cast<size_t>(2 * kJointsPerLimb + 4), ' ') << "OFFSET 0 5 0\n"
             << std::string(static_cast<size_t>(2 * kJointsPerLimb + 2), ' ') << "}\n";
        for (int j = kJointsPerLimb - 1; j >= 0; --j)
            text << std::string(static_cast<size_t>(2 * (j + 1)), ' ') << "}\n";
    }
    text << "}\nMOTION\nFrames: " << kFrames << "\nFrame Time: 0.008333\n";
    char number[32];
    for (int f = 0; f < kFrames; ++f) {
        const int channels = 6 + 3 * kLimbs * kJointsPerLimb;
        for (int c = 0; c < channels; ++c) {
            std::snprintf(number, sizeof number, "%.4f", (f % 360) * 0.5 + c * 0.25);
            text << (c ? " " : "") << number;
        }
        text << "\n";
    }
    return text.str();
}

const std::string& File()
{
    static const std::string path = [] {
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "zel-bench-peers-walk.bvh";
        std::ofstream(file, std::ios::binary) << Generate();
        return file.string();
    }();
    return path;
}

/// Every number after "MOTION" and the frame time line, in one array.
size_t ReadNumbers(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t motion = text.find("Frame Time:");
    const char* p = text.data() + text.find('\n', motion) + 1;
    const char* end = text.data() + text.size();
    std::vector<float> values;
    values.reserve(static_cast<size_t>(kFrames) * (6 + 3 * kLimbs * kJointsPerLimb));
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
        float value = 0.0f;
        const auto [next, error] = std::from_chars(p, end, value);
        if (error != std::errc())
            break;
        values.push_back(value);
        p = next;
    }
    return values.size();
}

bool Import(sdk::KZelSdkManager* manager, const std::string& path)
{
    sdk::KZelIOSettings* settings = sdk::KZelIOSettings::Create(manager, "IOSRoot");
    sdk::KZelScene* scene = sdk::KZelScene::Create(manager, "scene");
    sdk::KZelImporter* importer = sdk::KZelImporter::Create(manager, "importer");
    const bool read = importer->Initialize(path.c_str(), -1, settings) && importer->GetImportOptions() &&
                      importer->Import(scene);
    importer->Destroy();
    scene->Destroy();
    settings->Destroy();
    return read;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

/// Our import with the global curve filters as given, against the plain read, in one run.
void Measure(benchmark::State& state, bool filters)
{
    const std::string& path = File();
    sdk::KZelSdkManager* manager = sdk::KZelSdkManager::Create();
    const int rotationFilter = sdk::KFCURVE_GetRotationFilterToApply();
    const bool reducer = sdk::KFCURVE_GetUseConstantKeyReducer();
    if (!filters) {
        sdk::KFCURVE_SetRotationFilterToApply(0);
        sdk::KFCURVE_SetUseConstantKeyReducer(false);
    }
    double ours = 0.0, plain = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!Import(manager, path))
            state.SkipWithError("the BVH import failed");
        ours += Seconds(start);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadNumbers(path));
        plain += Seconds(start);
    }
    sdk::KFCURVE_SetRotationFilterToApply(rotationFilter);
    sdk::KFCURVE_SetUseConstantKeyReducer(reducer);
    manager->Destroy();
    const double rounds = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / rounds * 1e3;
    state.counters["from_chars_ms"] = plain / rounds * 1e3;
    state.counters["ratio"] = plain > 0.0 ? ours / plain : 0.0;
}

void BM_BvhImportFiltersOff(benchmark::State& state) { Measure(state, false); }
void BM_BvhImportFiltersOn(benchmark::State& state) { Measure(state, true); }
BENCHMARK(BM_BvhImportFiltersOff)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_BvhImportFiltersOn)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

} // namespace bvhpeer

// ==== OBJ, 3DS and DXF ===========================================================================
//
// Our readers and writers against tinyobjloader, lib3ds and a plain reader of DXF group codes.

#include "benchsupport.h"
#include "core/kfile.h"
#include "formats/mesh/3ds/kzelreader3ds.h"
#include "formats/mesh/3ds/kzelwriter3ds.h"
#include "formats/mesh/kzelreaderdxf.h"
#include "formats/mesh/kzelreaderobj.h"
#include "formats/mesh/kzelwriterobj.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <tiny_obj_loader.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace meshpeers {

using namespace zelsdk_2012_0;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const zelbench::ScratchFolder& Files()
{
    static const zelbench::ScratchFolder folder;
    return folder;
}

/// A manager and the settings our readers and writers are given.
struct Sdk
{
    KZelSdkManager* mManager = KZelSdkManager::Create();
    KZelIOSettings* mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
    ~Sdk() { mManager->Destroy(); }
};

Sdk& TheSdk()
{
    static Sdk sdk;
    return sdk;
}

/// Our reader's whole import of the file into a fresh scene.
template <typename Reader>
double Import(const std::string& path, int& polygons)
{
    Sdk& sdk = TheSdk();
    KZelScene* scene = KZelScene::Create(sdk.mManager, "scene");
    std::string name = path;
    const auto start = std::chrono::steady_clock::now();
    {
        Reader reader(*sdk.mManager, 0);
        reader.SetIOSettings(sdk.mSettings);
        if (!reader.FileOpen(&name[0]) || !reader.Read(scene))
            std::fprintf(stderr, "our reader failed on %s\n", path.c_str());
    }
    const double seconds = Seconds(start);
    polygons = 0;
    for (int i = 0; i < scene->GetGeometryCount(); ++i)
        if (const KZelMesh* mesh = dynamic_cast<const KZelMesh*>(scene->GetGeometry(i)))
            polygons += mesh->GetPolygonCount();
    scene->Destroy();
    return seconds;
}

/// Our writer's whole export of the scene to the file.
template <typename Writer>
double Export(KZelScene* scene, const std::string& path)
{
    Sdk& sdk = TheSdk();
    std::string name = path;
    const auto start = std::chrono::steady_clock::now();
    Writer writer(*sdk.mManager, 0);
    writer.SetIOSettings(sdk.mSettings);
    if (!writer.FileCreate(&name[0]) || !writer.Write(scene))
        std::fprintf(stderr, "our writer failed on %s\n", path.c_str());
    writer.FileClose();
    return Seconds(start);
}

/// Times ours and the peer's in each iteration; the ratio is ours over the peer's.
template <typename Ours, typename Peer>
void Compare(benchmark::State& state, Ours ours, Peer peer)
{
    double ourSeconds = 0.0, peerSeconds = 0.0;
    for (auto _ : state) {
        ourSeconds += ours();
        peerSeconds += peer();
    }
    const double runs = double(state.iterations());
    state.counters["ours_ms"] = ourSeconds / runs * 1e3;
    state.counters["peer_ms"] = peerSeconds / runs * 1e3;
    state.counters["ratio"] = ourSeconds / peerSeconds;
}

/// Our reader against the peer's reading of the same file, with the polygons each found.
template <typename Reader, typename Peer>
void CompareImport(benchmark::State& state, const std::string& path, Peer peer)
{
    int ours = 0;
    size_t theirs = 0;
    Compare(
        state, [&] { return Import<Reader>(path, ours); }, [&] { return peer(theirs); });
    state.counters["polygons"] = ours;
    state.counters["peer_polygons"] = double(theirs);
}

// ---------------------------------------------------------------------------------------
// OBJ: 1,000,000 triangles with normals and UVs, against tinyobjloader.

namespace obj {

constexpr int kRows = 500;
constexpr int kColumns = 1000;

void Put(std::string& text, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    text.append(buffer, result.ptr);
}

const std::string& File()
{
    static const std::string path = [] {
        const std::string file = Files().File("grid.obj");
        std::string text;
        const int width = kColumns + 1;
        for (int r = 0; r <= kRows; ++r) {
            for (int c = 0; c <= kColumns; ++c) {
                text += "v ";
                Put(text, c * 0.01);
                text += ' ';
                Put(text, r * 0.01);
                text += ' ';
                Put(text, (r * c % 7) * 0.001);
                text += "\nvt ";
                Put(text, double(c) / kColumns);
                text += ' ';
                Put(text, double(r) / kRows);
                text += "\nvn 0.000000 0.000000 1.000000\n";
            }
        }
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                const int a = r * width + c + 1;
                const int triangles[2][3] = {{a, a + 1, a + width}, {a + 1, a + width + 1, a + width}};
                for (const auto& corners : triangles) {
                    text += 'f';
                    for (int corner : corners) {
                        const std::string n = std::to_string(corner);
                        text += ' ' + n + '/' + n + '/' + n;
                    }
                    text += '\n';
                }
            }
        }
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        return file;
    }();
    return path;
}

double Peer(const std::string& path, size_t& triangles)
{
    const auto start = std::chrono::steady_clock::now();
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, path.c_str()))
        std::fprintf(stderr, "tinyobjloader failed: %s\n", error.c_str());
    const double seconds = Seconds(start);
    triangles = 0;
    for (const tinyobj::shape_t& shape : shapes)
        triangles += shape.mesh.num_face_vertices.size();
    return seconds;
}

void BM_ObjImportVsTinyObjLoader(benchmark::State& state)
{
    const std::string& path = File();
    CompareImport<KZelReaderObj>(state, path, [&](size_t& polygons) { return Peer(path, polygons); });
}

} // namespace obj

BENCHMARK(obj::BM_ObjImportVsTinyObjLoader)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---------------------------------------------------------------------------------------
// OBJ export: the grid of 1,000,000 triangles (normals by control point, UVs by polygon
// vertex) written by our writer with the exporter's default options, against a plain loop
// that writes the same statements from the same arrays with std::to_chars. Our writer puts
// its file in place only once it is on the disk (a temporary file, synced, then renamed): the
// plain loop is timed both ways, as it is and with that same commit.

namespace objexport {

KZelScene* Scene()
{
    static KZelScene* scene = [] {
        KZelScene* made = KZelScene::Create(TheSdk().mManager, "scene");
        zelbench::AddGrid(made);
        FillObjExportOptions(*TheSdk().mSettings);
        return made;
    }();
    return scene;
}

double Write(const std::string& path) { return Export<KZelWriterObj>(Scene(), path); }

/// The grid's points, UVs and normals as "v", "vt" and "vn" lines, then a face line per
/// triangle of point/UV/normal numbers: what our writer writes for it, headers aside. With
/// commit, written to a temporary file that is synced and renamed over the path.
double PlainWrite(const std::string& path, bool commit)
{
    const auto start = std::chrono::steady_clock::now();
    const KZelMesh& mesh = *Scene()->GetRootNode()->GetChild(0)->GetMesh();
    const std::string written = commit ? path + ".part" : path;
    std::FILE* file = std::fopen(written.c_str(), "wb");
    if (!file)
        return Seconds(start);
    std::vector<char> block(1 << 20);
    char* out = block.data();
    auto room = [&]() {
        if (block.data() + block.size() - out >= 128)
            return;
        std::fwrite(block.data(), 1, static_cast<size_t>(out - block.data()), file);
        out = block.data();
    };
    auto text = [&](const char* words) {
        while (*words)
            *out++ = *words++;
    };
    auto line = [&](const char* keyword, const double* values, int count) {
        room();
        text(keyword);
        for (int i = 0; i < count; ++i) {
            *out++ = ' ';
            out = std::to_chars(out, block.data() + block.size(), values[i], std::chars_format::fixed, 6).ptr;
        }
        *out++ = '\n';
    };
    const KZelVector4* points = mesh.GetControlPoints();
    for (int i = 0; i < mesh.GetControlPointsCount(); ++i)
        line("v", &points[i][0], 3);
    const KZelLayer* layer = mesh.GetLayer(0);
    const KZelLayerElementUV* uvs = layer->GetUVs();
    for (int i = 0; i < uvs->GetDirectArray().GetCount(); ++i)
        line("vt", &uvs->GetDirectArray()[i][0], 2);
    const auto& normals = layer->GetNormals()->GetDirectArray();
    for (int i = 0; i < normals.GetCount(); ++i)
        line("vn", &normals[i][0], 3);
    const int* vertices = mesh.GetPolygonVertices();
    const auto& uvIndices = uvs->GetIndexArray();
    for (int corner = 0; corner < mesh.GetPolygonVertexCount(); corner += 3) {
        room();
        *out++ = 'f';
        for (int k = corner; k < corner + 3; ++k) {
            *out++ = ' ';
            out = std::to_chars(out, out + 16, vertices[k] + 1).ptr;
            *out++ = '/';
            out = std::to_chars(out, out + 16, uvIndices[k] + 1).ptr;
            *out++ = '/';
            out = std::to_chars(out, out + 16, vertices[k] + 1).ptr;
        }
        *out++ = '\n';
    }
    std::fwrite(block.data(), 1, static_cast<size_t>(out - block.data()), file);
    if (commit && (std::fflush(file) != 0 || fsync(fileno(file)) != 0))
        std::fprintf(stderr, "the plain OBJ file was not synced\n");
    std::fclose(file);
    if (commit && std::rename(written.c_str(), path.c_str()) != 0)
        std::fprintf(stderr, "the plain OBJ file was not renamed\n");
    return Seconds(start);
}

void BM_ObjExportVsPlainWriter(benchmark::State& state)
{
    const std::string ours = Files().File("ours.obj");
    const std::string plain = Files().File("plain.obj");
    Scene();
    double ourSeconds = 0.0, plainSeconds = 0.0, committedSeconds = 0.0;
    for (auto _ : state) {
        // Each twice, in mirrored order, so that none always follows the same one.
        ourSeconds += Write(ours);
        committedSeconds += PlainWrite(plain, true);
        plainSeconds += PlainWrite(plain, false);
        plainSeconds += PlainWrite(plain, false);
        committedSeconds += PlainWrite(plain, true);
        ourSeconds += Write(ours);
    }
    const double runs = 2.0 * double(state.iterations());
    state.counters["ours_ms"] = ourSeconds / runs * 1e3;
    state.counters["plain_ms"] = plainSeconds / runs * 1e3;
    state.counters["committed_ms"] = committedSeconds / runs * 1e3;
    state.counters["ratio"] = ourSeconds / plainSeconds;
    state.counters["ratio_to_committed"] = ourSeconds / committedSeconds;
}

} // namespace objexport

BENCHMARK(objexport::BM_ObjExportVsPlainWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---------------------------------------------------------------------------------------
// 3DS: 16 meshes of 180 x 180 quads (1,036,800 triangles; a 3DS mesh holds at most 65,535
// faces), against lib3ds reading and writing the same file.

namespace tds {

constexpr int kMeshes = 16;
constexpr int kSide = 180;

KZelScene* Scene()
{
    static KZelScene* scene = [] {
        KZelScene* made = KZelScene::Create(TheSdk().mManager, "scene");
        for (int m = 0; m < kMeshes; ++m) {
            const std::string name = "Grid" + std::to_string(m);
            KZelMesh* mesh = KZelMesh::Create(made, "");
            const int width = kSide + 1;
            mesh->InitControlPoints(width * width);
            for (int r = 0; r <= kSide; ++r)
                for (int c = 0; c <= kSide; ++c)
                    mesh->SetControlPointAt(KZelVector4(c * 0.1, (r * c % 5) * 0.01, r * 0.1 + m), r * width + c);
            mesh->ReservePolygonCount(2 * kSide * kSide);
            mesh->ReservePolygonVertexCount(6 * kSide * kSide);
            for (int r = 0; r < kSide; ++r) {
                for (int c = 0; c < kSide; ++c) {
                    const int a = r * width + c;
                    const int triangles[2][3] = {{a, a + 1, a + width}, {a + 1, a + width + 1, a + width}};
                    for (const auto& corners : triangles) {
                        mesh->BeginPolygon(-1, -1, -1, false);
                        for (int corner : corners)
                            mesh->AddPolygon(corner);
                    }
                }
            }
            KZelNode* node = KZelNode::Create(made, name.c_str());
            node->SetNodeAttribute(mesh);
            KZelSurfacePhong* material = KZelSurfacePhong::Create(made, ("Mat" + std::to_string(m)).c_str());
            material->GetDiffuseColor().Set(zelVectorTemplate3<double>(m / 16.0, 0.5, 0.25));
            node->AddMaterial(material);
            mesh->InitMaterialIndices(KZelLayerElement::eAllSame);
            made->GetRootNode()->AddChild(node);
        }
        return made;
    }();
    return scene;
}

/// Our writer's whole export of the scene.
double Write(const std::string& path) { return Export<KZelWriter3DS>(Scene(), path); }

const std::string& File()
{
    static const std::string path = [] {
        const std::string file = Files().File("grids.3ds");
        Write(file);
        return file;
    }();
    return path;
}

/// The same meshes and materials as lib3ds holds them, built once.
Lib3dsFile* PeerFile()
{
    static Lib3dsFile* file = lib3ds_file_load(File().c_str());
    return file;
}

double PeerRead(size_t& faces)
{
    const auto start = std::chrono::steady_clock::now();
    Lib3dsFile* file = lib3ds_file_load(File().c_str());
    const double seconds = Seconds(start);
    faces = 0;
    for (Lib3dsMesh* mesh = file ? file->meshes : nullptr; mesh; mesh = mesh->next)
        faces += mesh->faces;
    lib3ds_file_free(file);
    return seconds;
}

double PeerWrite(const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    if (!lib3ds_file_save(PeerFile(), path.c_str()))
        std::fprintf(stderr, "lib3ds failed to write\n");
    return Seconds(start);
}

void BM_3dsImportVsLib3ds(benchmark::State& state)
{
    CompareImport<KZelReader3DS>(state, File(), PeerRead);
}

void BM_3dsExportVsLib3ds(benchmark::State& state)
{
    const std::string ours = Files().File("ours.3ds");
    const std::string peer = Files().File("peer.3ds");
    PeerFile();
    Compare(
        state, [&] { return Write(ours); }, [&] { return PeerWrite(peer); });
}

} // namespace tds

BENCHMARK(tds::BM_3dsImportVsLib3ds)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(tds::BM_3dsExportVsLib3ds)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---------------------------------------------------------------------------------------
// DXF: 300,000 3D faces on eight layers, against a plain reader of the same group codes that
// keeps the faces' numbers in arrays.

namespace dxf {

constexpr int kFaces = 300000;

const std::string& File()
{
    static const std::string path = [] {
        const std::string file = Files().File("faces.dxf");
        std::string text = "  0\nSECTION\n  2\nENTITIES\n";
        char line[128];
        for (int f = 0; f < kFaces; ++f) {
            const int row = f / 1000, column = f % 1000;
            std::snprintf(line, sizeof line, "  0\n3DFACE\n  8\nlayer%d\n 62\n%d\n", f % 8, 1 + f % 200);
            text += line;
            const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int c = 0; c < 4; ++c) {
                std::snprintf(line, sizeof line, " 1%d\n%.6f\n 2%d\n%.6f\n 3%d\n%.6f\n", c, column + corners[c][0], c,
                              row + corners[c][1], c, 0.001 * ((row * column) % 97));
                text += line;
            }
        }
        text += "  0\nENDSEC\n  0\nEOF\n";
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        return file;
    }();
    return path;
}

/// Pairs read as a code and a value; the corners of each 3D face into arrays of numbers.
double Baseline(size_t& faces)
{
    const auto start = std::chrono::steady_clock::now();
    std::FILE* in = std::fopen(File().c_str(), "rb");
    std::vector<double> coordinates;
    std::vector<int> layers, colors;
    std::vector<std::string> layerNames;
    char code[256], value[256];
    bool inFace = false;
    while (std::fgets(code, sizeof code, in) && std::fgets(value, sizeof value, in)) {
        const int number = std::atoi(code);
        const char* text = value;
        while (*text == ' ')
            ++text;
        if (number == 0) {
            inFace = std::strncmp(text, "3DFACE", 6) == 0;
            if (inFace)
                coordinates.resize(coordinates.size() + 12);
        } else if (inFace && number == 8) {
            layerNames.emplace_back(text, std::strcspn(text, "\r\n"));
        } else if (inFace && number == 62) {
            colors.push_back(std::atoi(text));
        } else if (inFace && number >= 10 && number <= 33 && number % 10 <= 3) {
            double parsed = 0.0;
            std::from_chars(text, text + std::strcspn(text, "\r\n"), parsed);
            coordinates[coordinates.size() - 12 + 3 * (number % 10) + number / 10 - 1] = parsed;
        }
    }
    std::fclose(in);
    faces = coordinates.size() / 12;
    return Seconds(start);
}

void BM_DxfImportVsPlainReader(benchmark::State& state)
{
    CompareImport<KZelReaderDxf>(state, File(), Baseline);
}

} // namespace dxf

BENCHMARK(dxf::BM_DxfImportVsPlainReader)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace meshpeers
