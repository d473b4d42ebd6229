// Triangulating what the writers triangulate: a grid of quads (1,000 and 10,000) with normals
// and UVs per corner, materials per polygon and built edges.
//
// TriangulateMeshAdvance cuts each quad with the constrained Delaunay triangulator; its
// baseline TriangulateMesh cuts the same quads with the fixed strip and keeps the edges: the
// ratio is the price of the triangulator on polygons that the strip would serve.
// TriangulatorFresh and TriangulatorReused cut the same projected quads with a triangulator
// made for each polygon, as a first reading of the text has it, and with one triangulator for
// all, as the converter does.

#include "core/kdynarray.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/conversion/triangulation/vqarraytypes.h"
#include "geometry/conversion/triangulation/vqconstraineddelaunay.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "manager/kzelsdkmanager.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace zelsdk_2012_0;

namespace {

typedef KZelLayerElement E;

/// A square grid of about count quads with layer data on every corner and polygon.
KZelMesh* QuadGrid(KZelSdkManager* manager, int count)
{
    const int width = static_cast<int>(std::sqrt(static_cast<double>(count)));
    const int quads = width * width;
    KZelMesh* mesh = KZelMesh::Create(manager, "grid");
    mesh->InitControlPoints((width + 1) * (width + 1));
    for (int i = 0; i < (width + 1) * (width + 1); ++i)
        mesh->SetControlPointAt(KZelVector4(i % (width + 1), i / (width + 1), 0.1 * (i % 7)), i);
    mesh->InitMaterialIndices(E::eByPolygon);
    mesh->InitTextureUVIndices(E::eByPolygonVertex);
    for (int q = 0; q < quads; ++q) {
        const int corner = q / width * (width + 1) + q % width;
        mesh->BeginPolygon(q % 3, -1, -1, false);
        for (int point : {corner, corner + 1, corner + width + 2, corner + width + 1})
            mesh->AddPolygon(point, point);
    }
    mesh->InitTextureUV((width + 1) * (width + 1));
    KZelLayerElement* normals = mesh->GetLayer(0)->CreateLayerElementOfType(E::eNormal);
    normals->SetMappingMode(E::eByPolygonVertex);
    static_cast<KZelLayerElementNormal*>(normals)->GetDirectArray().Resize(mesh->GetPolygonVertexCount());
    mesh->BuildMeshEdgeArray();
    return mesh;
}

template <typename Triangulate>
void OnGrid(benchmark::State& state, Triangulate triangulate)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    KZelMesh* grid = QuadGrid(manager, static_cast<int>(state.range(0)));
    KZelGeometryConverter converter(manager);
    for (auto _ : state) {
        KZelMesh* mesh = triangulate(converter, grid);
        if (!mesh || mesh->GetPolygonCount() != 2 * grid->GetPolygonCount()) {
            state.SkipWithError("the triangles came out wrong");
            break;
        }
        state.PauseTiming();
        mesh->Destroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * grid->GetPolygonCount());
    manager->Destroy();
}

void TriangulateMeshAdvance(benchmark::State& state)
{
    OnGrid(state, [](KZelGeometryConverter& converter, const KZelMesh* grid) {
        bool status = false;
        return converter.TriangulateMeshAdvance(grid, status);
    });
}
BENCHMARK(TriangulateMeshAdvance)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void TriangulateMesh(benchmark::State& state)
{
    OnGrid(state, [](KZelGeometryConverter& converter, const KZelMesh* grid) {
        return converter.TriangulateMesh(grid);
    });
}
BENCHMARK(TriangulateMesh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

/// Cuts count skewed quads, with one triangulator or a new one for each.
void CutQuads(benchmark::State& state, bool reuse)
{
    KDynArray points;
    KDynArray indices;
    KDynArray sizes;
    KDynArray triangles;
    KDynArray::Init(&points, 4, nullptr, &vqPoint2ArrayType);
    KDynArray::Init(&indices, 5, nullptr, &vqIntArrayType);
    KDynArray::Init(&sizes, 1, nullptr, &vqIntArrayType);
    KDynArray::Init(&triangles, 0, nullptr, &vqIntArrayType);
    for (int k = 0; k < 5; ++k)
        vqArrayAt<int32_t>(indices, k) = k % 4;
    vqArrayAt<int32_t>(sizes, 0) = 5;
    const int count = static_cast<int>(state.range(0));
    vqConstrainedDelaunay shared;
    for (auto _ : state) {
        for (int q = 0; q < count; ++q) {
            const double skew = 0.001 * (q % 100);
            vqArrayAt<vqLinear::Point2>(points, 0) = vqLinear::Point2(0, 0);
            vqArrayAt<vqLinear::Point2>(points, 1) = vqLinear::Point2(1 + skew, 0);
            vqArrayAt<vqLinear::Point2>(points, 2) = vqLinear::Point2(1, 1 + skew);
            vqArrayAt<vqLinear::Point2>(points, 3) = vqLinear::Point2(0, 1);
            bool ok = false;
            if (reuse) {
                ok = shared.Triangulate(points, 4, indices, sizes, true, triangles);
            } else {
                vqConstrainedDelaunay fresh;
                ok = fresh.Triangulate(points, 4, indices, sizes, true, triangles);
            }
            if (!ok || triangles.mCount != 6) {
                state.SkipWithError("a quad was not cut in two");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void TriangulatorFresh(benchmark::State& state) { CutQuads(state, false); }
BENCHMARK(TriangulatorFresh)->Arg(1000)->Unit(benchmark::kMillisecond);

void TriangulatorReused(benchmark::State& state) { CutQuads(state, true); }
BENCHMARK(TriangulatorReused)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
