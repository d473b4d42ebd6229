#ifndef ZEL_TESTS_SUPPORT_MESHCORNERS_H
#define ZEL_TESTS_SUPPORT_MESHCORNERS_H

// Where the corners of a scene's meshes lie in the world, and how far two such sets of corners
// lie apart, to tell whether a write and a read kept every corner in its place.

#include "geometry/kzelmesh.h"
#include "io/kzelimporter.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zeltest {

/// The world place, at the time, of every polygon corner of every mesh node under the node.
inline void GlobalCorners(zelsdk_2012_0::KZelNode* node, std::vector<zelsdk_2012_0::KZelVector4>& corners,
                          zelsdk_2012_0::KTime time = zelsdk_2012_0::kTimeInfinite)
{
    using namespace zelsdk_2012_0;
    if (KZelMesh* mesh = node->GetMesh()) {
        const KZelXMatrix geometric(node->GetGeometricTranslation(KZelNode::eSourcePivot),
                                    node->GetGeometricRotation(KZelNode::eSourcePivot),
                                    node->GetGeometricScaling(KZelNode::eSourcePivot));
        const KZelXMatrix global = node->EvaluateGlobalTransform(time) * geometric;
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
            for (int k = 0; k < mesh->GetPolygonSize(p); ++k)
                corners.push_back(global.MultT(mesh->GetControlPointAt(mesh->GetPolygonVertex(p, k))));
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        GlobalCorners(node->GetChild(i), corners, time);
}

/// How far the nearest corner of the others lies from the farthest corner of these.
inline double FarthestCorner(const std::vector<zelsdk_2012_0::KZelVector4>& these,
                             const std::vector<zelsdk_2012_0::KZelVector4>& others)
{
    double farthest = others.empty() ? INFINITY : 0.0;
    for (const zelsdk_2012_0::KZelVector4& corner : these) {
        double nearest = INFINITY;
        for (const zelsdk_2012_0::KZelVector4& other : others) {
            const double d = std::sqrt((corner[0] - other[0]) * (corner[0] - other[0]) +
                                       (corner[1] - other[1]) * (corner[1] - other[1]) +
                                       (corner[2] - other[2]) * (corner[2] - other[2]));
            nearest = std::isnan(d) ? INFINITY : std::fmin(nearest, d);
        }
        farthest = std::fmax(farthest, nearest);
    }
    return farthest;
}

/// A file of any format read through the importer, which picks the reader by the extension,
/// into a new scene (empty, and the test failed, when the read failed).
inline zelsdk_2012_0::KZelScene* ImportedScene(zelsdk_2012_0::KZelSdkManager* manager,
                                               zelsdk_2012_0::KZelIOSettings* settings, const std::string& path)
{
    using namespace zelsdk_2012_0;
    KZelScene* scene = KZelScene::Create(manager, "imported");
    KZelImporter* importer = KZelImporter::Create(manager, "importer");
    const bool done = importer->Initialize(path.c_str(), -1, settings) && importer->Import(scene);
    EXPECT_TRUE(done) << path << ": " << importer->GetLastErrorString();
    importer->Destroy();
    return scene;
}

} // namespace zeltest

#endif
