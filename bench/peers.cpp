// Our readers and writers timed against peer libraries on the same generated files, in one run,
// each with its ratio: the machines are shared, so only ratios taken side by side mean anything.
// Each format keeps its own section below: its file generator, our side, the peer's side.

#include <benchmark/benchmark.h>

// ---------------------------------------------------------------------------------------
// OBJ, 3DS and DXF: our readers and writers against tinyobjloader, lib3ds and a plain reader
// of DXF group codes.

#include "core/kfile.h"
#include "formats/mesh/3ds/kzelreader3ds.h"
#include "formats/mesh/3ds/kzelwriter3ds.h"
#include "formats/mesh/kzelreaderdxf.h"
#include "formats/mesh/kzelreaderobj.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "platform/tempfiles.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <tiny_obj_loader.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace meshpeers {

using namespace zelsdk_2012_0;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// A folder of its own for the generated files, removed at exit.
struct Folder
{
    std::string mPath = platform::MakePrivateFolder(platform::TempFolder().c_str(), "zelbench-");
    ~Folder() { std::filesystem::remove_all(mPath); }
    std::string operator/(const char* name) const { return mPath + "/" + name; }
};

Folder& Files()
{
    static Folder folder;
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
        const std::string file = Files() / "grid.obj";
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
    int ours = 0;
    size_t peer = 0;
    Compare(
        state, [&] { return Import<KZelReaderObj>(path, ours); }, [&] { return Peer(path, peer); });
    state.counters["polygons"] = ours;
    state.counters["peer_polygons"] = double(peer);
}

} // namespace obj

BENCHMARK(obj::BM_ObjImportVsTinyObjLoader)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace meshpeers
