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
#include <cstdlib>
#include <cstring>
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
double Write(const std::string& path)
{
    Sdk& sdk = TheSdk();
    std::string name = path;
    const auto start = std::chrono::steady_clock::now();
    KZelWriter3DS writer(*sdk.mManager, 0);
    writer.SetIOSettings(sdk.mSettings);
    if (!writer.FileCreate(&name[0]) || !writer.Write(Scene()))
        std::fprintf(stderr, "our 3DS writer failed\n");
    writer.FileClose();
    return Seconds(start);
}

const std::string& File()
{
    static const std::string path = [] {
        const std::string file = Files() / "grids.3ds";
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
    int ours = 0;
    size_t peer = 0;
    Compare(
        state, [&] { return Import<KZelReader3DS>(File(), ours); }, [&] { return PeerRead(peer); });
    state.counters["polygons"] = ours;
    state.counters["peer_polygons"] = double(peer);
}

void BM_3dsExportVsLib3ds(benchmark::State& state)
{
    const std::string ours = Files() / "ours.3ds";
    const std::string peer = Files() / "peer.3ds";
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
        const std::string file = Files() / "faces.dxf";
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
    int ours = 0;
    size_t peer = 0;
    Compare(
        state, [&] { return Import<KZelReaderDxf>(File(), ours); }, [&] { return Baseline(peer); });
    state.counters["polygons"] = ours;
    state.counters["peer_polygons"] = double(peer);
}

} // namespace dxf

BENCHMARK(dxf::BM_DxfImportVsPlainReader)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace meshpeers
