#ifndef ZEL_TESTS_SUPPORT_MESHAREA_H
#define ZEL_TESTS_SUPPORT_MESHAREA_H

// The surface a scene's meshes cover, measured as a reader left it, to tell whether a write and
// a read kept every polygon's area.

#include "geometry/kzelmesh.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"

#include <cmath>

namespace zeltest {

/// The area of every polygon of the node's mesh and of the meshes below it, in global
/// positions: half the length of each polygon's Newell vector, which is its area when it is
/// planar, as every triangle is.
inline double MeshArea(zelsdk_2012_0::KZelNode* node)
{
    using namespace zelsdk_2012_0;
    double area = 0.0;
    if (KZelMesh* mesh = node->GetMesh()) {
        const KZelXMatrix global = node->EvaluateGlobalTransform();
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
            double sum[3] = {0.0, 0.0, 0.0};
            const int n = mesh->GetPolygonSize(p);
            for (int k = 0; k < n; ++k) {
                const KZelVector4 a = global.MultT(mesh->GetControlPointAt(mesh->GetPolygonVertex(p, k)));
                const KZelVector4 b = global.MultT(mesh->GetControlPointAt(mesh->GetPolygonVertex(p, (k + 1) % n)));
                sum[0] += a[1] * b[2] - a[2] * b[1];
                sum[1] += a[2] * b[0] - a[0] * b[2];
                sum[2] += a[0] * b[1] - a[1] * b[0];
            }
            area += std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]) / 2;
        }
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        area += MeshArea(node->GetChild(i));
    return area;
}

/// The polygons of the node's mesh and of the meshes below it.
inline int MeshPolygonCount(zelsdk_2012_0::KZelNode* node)
{
    int count = node->GetMesh() ? node->GetMesh()->GetPolygonCount() : 0;
    for (int i = 0; i < node->GetChildCount(); ++i)
        count += MeshPolygonCount(node->GetChild(i));
    return count;
}

} // namespace zeltest

#endif
