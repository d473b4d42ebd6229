/*
 * Gathers the skinned nodes that no bind pose holds yet into one new pose attached to the given
 * scene. The walk goes through the manager's whole node list, not just the scene's, and takes the
 * pose entries for a node and its bones from the matrices stored in the skin's clusters. The pose
 * is made when the first node qualifies, and its entries then count as coverage for the nodes that
 * follow.
 */
#include "manager/kzelsdkmanager.h"

#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelskin.h"
#include "math/kgekernels.h"
#include "scene/kzelnode.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

namespace {

const double kBindTolerance = 0.5;

// A compare result of 0 means equal within the tolerance, so small numeric differences do not
// separate two matrices.
bool Near(const KZelXMatrix& a, const KZelXMatrix& b) { return KgeAMatrixCompare(a, b, kBindTolerance) == 0; }

/// Some other node using the geometry is already in a bind pose.
bool InstanceCovered(KZelSdkManager& manager, KZelGeometry& geometry, KZelNode* node)
{
    for (int i = 0; i < geometry.GetDstObjectCount(KZelNode::ClassId); ++i) {
        KZelNode* instance = static_cast<KZelNode*>(geometry.GetDstObject(KZelNode::ClassId, i));
        KArrayTemplate<KZelPose*> poses;
        KArrayTemplate<int> indices;
        if (instance && instance != node && KZelPose::GetBindPoseContaining(manager, instance, poses, indices))
            return true;
    }
    return false;
}

/// Links all at the origin cannot tell bones apart from meshes bound elsewhere.
bool Ambiguous(KZelSkin& skin)
{
    if (skin.GetClusterCount() == 0)
        return false;
    KZelXMatrix identity;
    KZelXMatrix first;
    skin.GetCluster(0)->GetTransformMatrix(first);
    bool identityLinks = true;
    bool equalTransforms = true;
    for (int c = 0; c < skin.GetClusterCount(); ++c) {
        KZelXMatrix link;
        KZelXMatrix transform;
        skin.GetCluster(c)->GetTransformLinkMatrix(link);
        skin.GetCluster(c)->GetTransformMatrix(transform);
        identityLinks = identityLinks && Near(link, identity);
        equalTransforms = equalTransforms && Near(transform, first);
    }
    // Two links near identity with mesh transforms at x = 0 and x = 10 give true; with both
    // transforms at x = 10 the result is false.
    return identityLinks && !equalTransforms;
}

} // namespace

void KZelSdkManager::CreateMissingBindPoses(KZelScene* scene)
{
    if (!scene)
        return;
    KZelPose* created = nullptr;
    const KZelNode* selector = nullptr;
    for (int n = 0; n < GetSrcObjectCount(selector); ++n) {
        KZelNode* node = GetSrcObject(selector, n);
        KZelGeometry* geometry = node ? node->GetGeometry() : nullptr;
        if (!geometry)
            continue;
        KArrayTemplate<KZelPose*> poses;
        KArrayTemplate<int> indices;
        bool covered = KZelPose::GetBindPoseContaining(*this, node, poses, indices);
        // An earlier skin may have put this node into the new pose as one of its bones. That entry
        // must not count as coverage, or the node's own skin would be skipped.
        const bool inOwnPose = covered && created && poses.Find(created) >= 0;
        covered = covered || InstanceCovered(*this, *geometry, node);
        KZelSkin* skin = static_cast<KZelSkin*>(geometry->GetDeformer(0, KZelDeformer::eSkin));
        if (!skin || (covered && !inOwnPose))
            continue;
        // The pass this skin once stopped left later nodes without a pose: only this node
        // is passed over.
        if (Ambiguous(*skin))
            continue;
        if (!created) {
            created = KZelPose::Create(this, "ZelSDKBindPose");
            if (!created)
                return;
            created->SetIsBindPose(true);
            // A pose the scene refuses is destroyed and ends the whole pass, so it does not linger
            // in the manager unattached.
            if (!scene->AddPose(created)) {
                created->Destroy();
                return;
            }
        }
        const KZelXMatrix global = node->EvaluateGlobalTransform(KTime(0), KZelNode::eSourcePivot);
        // A node without a parent keeps the stored matrices, whatever its global transform is.
        const bool atOrigin = !node->GetParent() || Near(global, KZelXMatrix());
        for (int c = 0; c < skin->GetClusterCount(); ++c) {
            KZelCluster* cluster = skin->GetCluster(c);
            KZelNode* link = cluster ? cluster->GetLink() : nullptr;
            if (!link)
                continue;
            KZelXMatrix linkMatrix;
            KZelXMatrix transform;
            cluster->GetTransformLinkMatrix(linkMatrix);
            cluster->GetTransformMatrix(transform);
            if (!atOrigin) {
                // The bone keeps its place relative to the mesh, wherever the mesh is now.
                linkMatrix = global * transform.Inverse() * linkMatrix;
                // Replaced last, because the link formula needs the stored transform. With the
                // mesh bound at x = 10, the bone at 12 and the mesh now at 100, the link becomes
                // 100 - 10 + 12 = 102, still 2 away.
                transform = global;
            }
            if (c == 0)
                created->Add(node, KZelMatrix(transform), false, true);
            created->Add(link, KZelMatrix(linkMatrix), false, true);
        }
    }
}

} // namespace zelsdk_2012_0
