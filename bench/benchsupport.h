#ifndef ZEL_BENCH_BENCHSUPPORT_H
#define ZEL_BENCH_BENCHSUPPORT_H

// What several benchmarks share: a folder for their files, and a grid of a million triangles.

#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "platform/tempfiles.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace zelbench {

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

/// The grid as the mesh of a node "Grid" under the scene's root: normals by control point,
/// UVs by polygon vertex through indices (one UV per point).
inline zelsdk_2012_0::KZelMesh* AddGrid(zelsdk_2012_0::KZelScene* scene)
{
    using namespace zelsdk_2012_0;
    typedef KZelLayerElement E;
    KZelMesh* mesh = KZelMesh::Create(scene, "Grid");
    KZelNode* node = KZelNode::Create(scene, "Grid");
    scene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(mesh);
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

} // namespace zelbench

#endif
