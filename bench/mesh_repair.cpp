// Repairing meshes the size readers bring, at 10,000 and 100,000 corners: a grid of triangles
// with normals per point, UVs per corner, built edges with per-edge smoothing and a skin
// cluster over every point.
//
// SplitPoints gives every corner its own point (each grid point is used about six times).
// RemoveBadPolygons drops every tenth triangle, made to use a point twice; its baseline
// removes the same triangles one RemovePolygon at a time from the last, as callers did
// before: the ratio is what removing them in one pass saves.

#include "geometry/kzelcluster.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelskin.h"
#include "manager/kzelsdkmanager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

typedef KZelLayerElement E;

const int kBadEvery = 10;

/// A grid mesh of corners / 3 triangles; with bad, every tenth triangle repeats a point.
KZelMesh* GridMesh(KZelSdkManager* manager, int corners, bool bad)
{
    const int triangles = corners / 3;
    const int width = static_cast<int>(std::sqrt(triangles / 2.0)) + 1;
    const int rows = (triangles / 2) / width + 2;
    const int points = (width + 1) * (rows + 1);
    KZelMesh* mesh = KZelMesh::Create(manager, "grid");
    mesh->InitControlPoints(points);
    for (int i = 0; i < points; ++i)
        mesh->SetControlPointAt(KZelVector4(i % (width + 1), i / (width + 1), 0.0), i);
    mesh->InitTextureUVIndices(E::eByPolygonVertex);
    mesh->ReservePolygonCount(triangles);
    mesh->ReservePolygonVertexCount(3 * triangles);
    for (int t = 0; t < triangles; ++t) {
        const int quad = t / 2;
        const int corner = quad / width * (width + 1) + quad % width;
        const int a = corner;
        const int b = corner + 1;
        const int c = corner + width + 2;
        const int d = corner + width + 1;
        const int triangle[2][3] = {{a, b, c}, {a, c, d}};
        mesh->BeginPolygon(-1, -1, -1, false);
        for (int k = 0; k < 3; ++k) {
            const bool repeat = bad && t % kBadEvery == 0 && k == 2;
            mesh->AddPolygon(repeat ? triangle[t % 2][0] : triangle[t % 2][k], 3 * t + k);
        }
    }
    mesh->InitTextureUV(3 * triangles);
    mesh->ComputeVertexNormals();
    mesh->BuildMeshEdgeArray();
    KZelLayerElementSmoothing* smoothing =
        static_cast<KZelLayerElementSmoothing*>(mesh->GetLayer(0)->CreateLayerElementOfType(E::eSmoothing));
    smoothing->SetMappingMode(E::eByEdge);
    smoothing->GetDirectArray().Resize(mesh->GetMeshEdgeCount());
    KZelSkin* skin = KZelSkin::Create(manager, "skin");
    KZelCluster* cluster = KZelCluster::Create(manager, "cluster");
    skin->AddCluster(cluster);
    mesh->AddDeformer(skin);
    for (int i = 0; i < points; ++i)
        cluster->AddControlPointIndex(i, 0.5);
    return mesh;
}

/// The benchmark's work on a fresh copy of the mesh, the copying untimed.
template <typename Work>
void OnCopies(benchmark::State& state, bool bad, Work work)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    const int corners = static_cast<int>(state.range(0));
    KZelMesh* original = GridMesh(manager, corners, bad);
    for (auto _ : state) {
        state.PauseTiming();
        KZelMesh* mesh = static_cast<KZelMesh*>(original->Clone(KZelObject::eZelCloneCopy));
        state.ResumeTiming();
        if (!work(*mesh)) {
            state.SkipWithError("the repair came out wrong");
            break;
        }
        state.PauseTiming();
        mesh->Destroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * original->GetPolygonVertexCount());
    manager->Destroy();
}

void SplitPoints(benchmark::State& state)
{
    OnCopies(state, false, [](KZelMesh& mesh) {
        return mesh.SplitPoints() && mesh.GetControlPointsCount() >= mesh.GetPolygonVertexCount();
    });
}
BENCHMARK(SplitPoints)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void RemoveBadPolygons(benchmark::State& state)
{
    OnCopies(state, true, [](KZelMesh& mesh) {
        const int before = mesh.GetPolygonCount();
        return mesh.RemoveBadPolygons() == (before + kBadEvery - 1) / kBadEvery;
    });
}
BENCHMARK(RemoveBadPolygons)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void RemovePolygonOneByOne(benchmark::State& state)
{
    OnCopies(state, true, [](KZelMesh& mesh) {
        const int before = mesh.GetPolygonCount();
        for (int p = (before - 1) / kBadEvery * kBadEvery; p >= 0; p -= kBadEvery)
            mesh.RemovePolygon(p);
        return mesh.GetPolygonCount() == before - (before + kBadEvery - 1) / kBadEvery;
    });
}
BENCHMARK(RemovePolygonOneByOne)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
