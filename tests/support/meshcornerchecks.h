#ifndef ZEL_TESTS_SUPPORT_MESHCORNERCHECKS_H
#define ZEL_TESTS_SUPPORT_MESHCORNERCHECKS_H

// The promise of every reader that builds meshes from a file, checked by its fuzz target and
// by the suite that replays the target's failures: every polygon corner of every mesh in the
// scene indexes one of that mesh's control points.

#include "geometry/kzelmesh.h"
#include "scene/kzelscene.h"

#include <string>

namespace zeltest {

/// False, with the first broken corner described in why, when a corner of a mesh the scene
/// holds (in its node tree or not) names no control point of its mesh.
inline bool EveryCornerIndexesAPoint(zelsdk_2012_0::KZelScene& scene, std::string* why = nullptr)
{
    using namespace zelsdk_2012_0;
    const int meshes = scene.GetSrcObjectCount(KZelMesh::ClassId);
    for (int m = 0; m < meshes; ++m) {
        const KZelMesh* mesh = static_cast<const KZelMesh*>(scene.GetSrcObject(KZelMesh::ClassId, m));
        const int points = mesh->GetControlPointsCount();
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
            for (int k = 0; k < mesh->GetPolygonSize(p); ++k) {
                const int corner = mesh->GetPolygonVertex(p, k);
                if (corner >= 0 && corner < points)
                    continue;
                if (why)
                    *why = "mesh " + std::to_string(m) + " polygon " + std::to_string(p) + " corner " +
                           std::to_string(k) + " is " + std::to_string(corner) + " of " + std::to_string(points);
                return false;
            }
        }
    }
    return true;
}

} // namespace zeltest

#endif
