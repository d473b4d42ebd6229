// Building a mesh of 1,000,000 triangles the way a reader does: one BeginPolygon with the
// polygon's material and three AddPolygon calls with their UV indices, the material and UV
// elements of layer 0 kept in step on every call. The baseline appends the same numbers to
// plain vectors: the ratio is what the layer bookkeeping costs.

#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "manager/kzelsdkmanager.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace zelsdk_2012_0;

namespace {

const int kTriangles = 1000000;
const int kPoints = 500000;
const int kMaterials = 8;

int CornerPoint(int triangle, int corner) { return (triangle / 2 + corner) % kPoints; }
int CornerUV(int triangle, int corner) { return 3 * triangle + corner; }

void BuildMesh(benchmark::State& state)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    for (auto _ : state) {
        KZelMesh* mesh = KZelMesh::Create(manager, "mesh");
        mesh->InitControlPoints(kPoints);
        mesh->InitMaterialIndices(KZelLayerElement::eByPolygon);
        mesh->InitTextureUVIndices(KZelLayerElement::eByPolygonVertex);
        mesh->ReservePolygonCount(kTriangles);
        mesh->ReservePolygonVertexCount(3 * kTriangles);
        for (int t = 0; t < kTriangles; ++t) {
            mesh->BeginPolygon(t % kMaterials, -1, -1, false);
            for (int corner = 0; corner < 3; ++corner)
                mesh->AddPolygon(CornerPoint(t, corner), CornerUV(t, corner));
            mesh->EndPolygon();
        }
        benchmark::DoNotOptimize(mesh->GetPolygonVertices());
        state.PauseTiming();
        if (mesh->GetPolygonCount() != kTriangles ||
            mesh->GetLayer(0)->GetUVs()->GetIndexArray().GetCount() != 3 * kTriangles ||
            mesh->GetLayer(0)->GetMaterials()->GetIndexArray().GetCount() != kTriangles)
            state.SkipWithError("the mesh came out wrong");
        mesh->Destroy();
        state.ResumeTiming();
    }
    manager->Destroy();
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BuildMesh)->Unit(benchmark::kMillisecond);

void BuildPlainVectors(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<int> polygons;
        std::vector<int> corners;
        std::vector<int> materials;
        std::vector<int> uvs;
        polygons.reserve(3 * kTriangles);
        corners.reserve(3 * kTriangles);
        for (int t = 0; t < kTriangles; ++t) {
            polygons.insert(polygons.end(), {static_cast<int>(corners.size()), 3, -1});
            materials.push_back(t % kMaterials);
            for (int corner = 0; corner < 3; ++corner) {
                corners.push_back(CornerPoint(t, corner));
                uvs.push_back(CornerUV(t, corner));
            }
        }
        benchmark::DoNotOptimize(polygons.data());
        benchmark::DoNotOptimize(materials.data());
        benchmark::DoNotOptimize(uvs.data());
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BuildPlainVectors)->Unit(benchmark::kMillisecond);

} // namespace
