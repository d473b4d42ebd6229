#ifndef ZEL_BENCH_BENCHSUPPORT_H
#define ZEL_BENCH_BENCHSUPPORT_H

// What several benchmarks share: the heap kept between sizes, a folder for their files, a grid of a million triangles,
// the largest scene, a grid of a million quads, and the Collada reader's timed import.

#include "formats/collada/kzelreadercollada.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "platform/tempfiles.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <malloc.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <string>
#include <system_error>

namespace zelbench {

/// From now on the process keeps the memory it frees instead of handing the top of its heap
/// back to the system. Taking turns, the largest size would otherwise fault in afresh, every
/// round, the pages that the smaller ones handed back, while each smaller size finds its pages
/// still mapped; on a virtual machine a fresh page can cost more than the work done in it.
inline void KeepFreedMemory()
{
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
        return true;
    }();
    (void)kept;
}

/// Our Collada reader's whole import of the file into the scene, its time added to seconds.
inline bool ImportCollada(zelsdk_2012_0::KZelSdkManager& manager, std::string path, zelsdk_2012_0::KZelScene* scene,
                          double& seconds)
{
    zelsdk_2012_0::KZelReaderCollada reader(manager, 4);
    const auto start = std::chrono::steady_clock::now();
    const bool read = reader.FileOpen(&path[0]) && reader.Read(scene);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return read;
}

/// A folder of this run's files, removed when the run ends.
class ScratchFolder
{
public:
    ScratchFolder()
        : mPath(zelsdk_2012_0::platform::MakePrivateFolder(zelsdk_2012_0::platform::TempFolder().c_str(), "zelbench-"))
    {
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return mPath; }
    std::string File(const char* name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// 500 x 1000 quads, two triangles each.
constexpr int kGridRows = 500;
constexpr int kGridColumns = 1000;

/// An empty mesh "Grid" on a node "Grid" under the scene's root.
inline zelsdk_2012_0::KZelMesh* AddGridNode(zelsdk_2012_0::KZelScene* scene)
{
    using namespace zelsdk_2012_0;
    KZelMesh* mesh = KZelMesh::Create(scene, "Grid");
    KZelNode* node = KZelNode::Create(scene, "Grid");
    scene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(mesh);
    return mesh;
}

/// The grid as the mesh of a node "Grid" under the scene's root: normals by control point,
/// UVs by polygon vertex through indices (one UV per point).
inline zelsdk_2012_0::KZelMesh* AddGrid(zelsdk_2012_0::KZelScene* scene)
{
    using namespace zelsdk_2012_0;
    typedef KZelLayerElement E;
    KZelMesh* mesh = AddGridNode(scene);
    const int width = kGridColumns + 1;
    mesh->InitControlPoints((kGridRows + 1) * width);
    for (int r = 0; r <= kGridRows; ++r)
        for (int c = 0; c <= kGridColumns; ++c)
            mesh->SetControlPointAt(KZelVector4(c * 0.01, r * 0.01, (r * c % 7) * 0.001, 1.0), r * width + c);
    mesh->ReservePolygonCount(2 * kGridRows * kGridColumns);
    mesh->ReservePolygonVertexCount(6 * kGridRows * kGridColumns);
    for (int r = 0; r < kGridRows; ++r) {
        for (int c = 0; c < kGridColumns; ++c) {
            const int a = r * width + c;
            const int triangles[2][3] = {{a, a + 1, a + width}, {a + 1, a + width + 1, a + width}};
            for (const auto& corners : triangles) {
                mesh->BeginPolygon(-1, -1, -1, false);
                for (int k = 0; k < 3; ++k)
                    mesh->AddPolygon(corners[k]);
                mesh->EndPolygon();
            }
        }
    }
    mesh->CreateLayer();
    KZelLayer* layer = mesh->GetLayer(0);
    auto* normals = static_cast<KZelLayerElementNormal*>(layer->CreateLayerElementOfType(E::eNormal));
    normals->SetMappingMode(E::eByVertice);
    normals->SetReferenceMode(E::eDirect);
    auto* uvs = static_cast<KZelLayerElementUV*>(layer->CreateLayerElementOfType(E::eDiffuseTextures, true));
    uvs->SetMappingMode(E::eByPolygonVertex);
    uvs->SetReferenceMode(E::eIndexToDirect);
    for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
        normals->GetDirectArray().Add(KZelVector4(0, 0, 1, 0));
        uvs->GetDirectArray().Add(KZelVector2((i % width) / double(kGridColumns), (i / width) / double(kGridRows)));
    }
    const int* vertices = mesh->GetPolygonVertices();
    for (int i = 0; i < mesh->GetPolygonVertexCount(); ++i)
        uvs->GetIndexArray().Add(vertices[i]);
    return mesh;
}

/// A node "Grid" under the scene's root whose mesh is side x side quads: normals by control
/// point, colours by polygon vertex (four colours through indices) and two UV sets by polygon
/// vertex through indices (one UV per point, the second set shifted by 1 in u).
inline zelsdk_2012_0::KZelMesh* AddQuadGrid(zelsdk_2012_0::KZelScene* scene, int side)
{
    using namespace zelsdk_2012_0;
    typedef KZelLayerElement E;
    KZelMesh* mesh = AddGridNode(scene);
    const int width = side + 1;
    mesh->InitControlPoints(width * width);
    for (int r = 0; r < width; ++r)
        for (int c = 0; c < width; ++c)
            mesh->SetControlPointAt(KZelVector4(c * 0.01, r * 0.01, (r * c % 7) * 0.001, 1.0), r * width + c);
    mesh->ReservePolygonCount(side * side);
    mesh->ReservePolygonVertexCount(4 * side * side);
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            const int v = r * width + c;
            const int corners[4] = {v, v + 1, v + width + 1, v + width};
            mesh->BeginPolygon(-1, -1, -1, false);
            for (int k = 0; k < 4; ++k)
                mesh->AddPolygon(corners[k]);
        }
    }
    mesh->CreateLayer();
    mesh->CreateLayer();
    auto* normals = static_cast<KZelLayerElementNormal*>(mesh->GetLayer(0)->CreateLayerElementOfType(E::eNormal));
    normals->SetMappingMode(E::eByVertice);
    normals->SetReferenceMode(E::eDirect);
    for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
        normals->GetDirectArray().Add(KZelVector4(0, 0, 1, 0));
    auto* colors = static_cast<KZelLayerElementVertexColor*>(mesh->GetLayer(0)->CreateLayerElementOfType(E::eVertexColor));
    colors->SetMappingMode(E::eByPolygonVertex);
    colors->SetReferenceMode(E::eIndexToDirect);
    for (int k = 0; k < 4; ++k)
        colors->GetDirectArray().Add(KZelColor(k * 0.25, 0.5, 1.0 - k * 0.25, 1.0));
    const int* vertices = mesh->GetPolygonVertices();
    for (int i = 0; i < mesh->GetPolygonVertexCount(); ++i)
        colors->GetIndexArray().Add(i % 4);
    for (int set = 0; set < 2; ++set) {
        auto* uvs =
            static_cast<KZelLayerElementUV*>(mesh->GetLayer(set)->CreateLayerElementOfType(E::eDiffuseTextures, true));
        uvs->SetMappingMode(E::eByPolygonVertex);
        uvs->SetReferenceMode(E::eIndexToDirect);
        for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
            uvs->GetDirectArray().Add(KZelVector2((i % width) / double(side) + set, (i / width) / double(side)));
        for (int i = 0; i < mesh->GetPolygonVertexCount(); ++i)
            uvs->GetIndexArray().Add(vertices[i]);
    }
    return mesh;
}

} // namespace zelbench

#endif
