/*
 * Builds the grid in dependency order: points, then quads, then the layer elements that are sized
 * from the finished mesh. Points are numbered row by row, and the quads, normals and UVs all rely
 * on that numbering. The scene is the owner passed to both created objects, and the caller gets
 * the mesh back.
 */
#ifndef ZEL_BENCH_QUADGRID_H
#define ZEL_BENCH_QUADGRID_H

// The largest scene of the benchmarks: one mesh of side x side quads with normals by control
// point, colours by polygon vertex (index to direct) and two UV sets by polygon vertex (index
// to direct), on a node under the root.

#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

namespace zelbench {

inline zelsdk_2012_0::KZelMesh* AddQuadGrid(zelsdk_2012_0::KZelScene* scene, int side)
{
    using namespace zelsdk_2012_0;
    typedef KZelLayerElement E;
    KZelMesh* mesh = KZelMesh::Create(scene, "Grid");
    KZelNode* node = KZelNode::Create(scene, "Grid");
    scene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(mesh);
    const int width = side + 1;
    mesh->InitControlPoints(width * width);
    for (int r = 0; r < width; ++r) {
        for (int c = 0; c < width; ++c)
            mesh->SetControlPointAt(KZelVector4(c * 0.01, r * 0.01, (r * c % 7) * 0.001, 1.0), r * width + c);
    }
    mesh->ReservePolygonCount(side * side);
    mesh->ReservePolygonVertexCount(4 * side * side);
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            const int v = r * width + c;
            // Walks round the quad, counter-clockwise seen from +Z. With side 2, row 1 and column
            // 1, v is 4 and the corners are 4, 5, 8, 7.
            const int corners[4] = {v, v + 1, v + width + 1, v + width};
            mesh->BeginPolygon(-1, -1, -1, false);
            for (int k = 0; k < 4; ++k)
                mesh->AddPolygon(corners[k]);
        }
    }
    // Two layers, because the UV loop below puts one set on layer 0 and the other on layer 1.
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
    // Polygons have four corners each, so i % 4 is the corner's place in its quad and picks one of
    // the four colours.
    for (int i = 0; i < mesh->GetPolygonVertexCount(); ++i)
        colors->GetIndexArray().Add(i % 4);
    for (int set = 0; set < 2; ++set) {
        auto* uvs =
            static_cast<KZelLayerElementUV*>(mesh->GetLayer(set)->CreateLayerElementOfType(E::eDiffuseTextures, true));
        uvs->SetMappingMode(E::eByPolygonVertex);
        uvs->SetReferenceMode(E::eIndexToDirect);
        for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
            uvs->GetDirectArray().Add(KZelVector2((i % width) / double(side) + set, (i / width) / double(side)));
        // UVs were added in control point order, so a corner's point index is also its UV index.
        for (int i = 0; i < mesh->GetPolygonVertexCount(); ++i)
            uvs->GetIndexArray().Add(vertices[i]);
    }
    return mesh;
}

} // namespace zelbench

#endif
