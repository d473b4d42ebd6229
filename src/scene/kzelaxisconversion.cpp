/*
 * Converts a scene from its own axis system to this one by turning the transforms below the root,
 * then the data those transforms do not reach. Each ConvertScene form derives the conversion from
 * the system in the global settings, runs ConvertChildren and AdjustPoses, and records the new
 * system last. One form rewrites the root's children; the other puts the turn on a conversion root
 * and leaves the children's transforms alone. Both adjust the cameras and clusters of the
 * descendants.
 */
#include "scene/kzelaxissystem.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "math/kzellimits.h"
#include "math/kzelmatrix.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelcamera.h"
#include "scene/kzelconversionutils.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelobjectscontainer.h"
#include "scene/kzelpose.h"
#include "scene/kzelrootnodeutility.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

using namespace zelconversion;

namespace {

const KArrayTemplate<int> kNoExclusion;

/// For each target axis j, the source axis that lands on it and the sign it takes.
struct AxisMap
{
    // For a conversion that takes (x, y, z) to (x, z, -y), the sources are 0, 2, 1 and the signs
    // 1, 1, -1, so (1, 2, 3) becomes (1, 3, -2).
    int mSource[3];
    double mSign[3];
};

/// Read from the matrix: row i of the affine form is where source axis i goes.
AxisMap MapOf(const KZelXMatrix& conversion)
{
    AxisMap map{{0, 1, 2}, {1.0, 1.0, 1.0}};
    // Each target column is expected to hold exactly one non-zero entry. The test against zero is
    // exact and a later entry overrides an earlier one; a column of zeros keeps its own axis.
    for (int target = 0; target < 3; ++target) {
        for (int source = 0; source < 3; ++source) {
            const double value = conversion.Get(source, target);
            if (value != 0.0) {
                map.mSource[target] = source;
                map.mSign[target] = value < 0.0 ? -1.0 : 1.0;
            }
        }
    }
    return map;
}

KZelVector4 Vector(const zelVectorTemplate3<double>& v) { return KZelVector4(v[0], v[1], v[2], 0.0); }

void Negate(KZelAnimCurve& curve)
{
    // Values and tangents change sign together: a key at 5 with slope 2 becomes -5 with slope -2.
    // With the values alone, the curve between keys would not be mirrored.
    curve.KeyModifyBegin();
    for (int key = 0; key < curve.KeyGetCount(); ++key) {
        curve.KeyMultValue(key, -1.0f);
        curve.KeyMultTangent(key, -1.0f);
    }
    curve.KeyModifyEnd();
}

} // namespace

bool KZelAxisSystem::GetConversionXMatrix(const KZelAxisSystem& source, KZelXMatrix& out) const
{
    KZelMatrix matrix;
    if (!GetConversionMatrix(source, matrix))
        return false;
    // The matrix maps column vectors; the affine form maps row vectors.
    out = Affine(matrix.Transpose());
    return true;
}

void KZelAxisSystem::ConvertScene(KZelScene* scene) const
{
    if (!scene)
        return;
    KZelGlobalSettings& settings = scene->GetGlobalSettings();
    const KZelAxisSystem source = settings.GetAxisSystem();
    KZelXMatrix conversion;
    // Equal systems end the call here, so converting again after the settings are updated changes
    // nothing.
    if (source == *this || !GetConversionXMatrix(source, conversion))
        return;
    ConvertChildren(scene->GetRootNode(), source, false);
    AdjustPoses(scene, conversion);
    settings.SetAxisSystem(*this);
}

void KZelAxisSystem::ConvertChildren(KZelNode* node, const KZelAxisSystem& source) const
{
    ConvertChildren(node, source, false);
}

void KZelAxisSystem::ConvertScene(KZelScene* scene, KZelNode* conversionRoot) const
{
    if (!scene || !conversionRoot || !KZelRootNodeUtility::IsZelRootNode(conversionRoot))
        return;
    KZelGlobalSettings& settings = scene->GetGlobalSettings();
    const KZelAxisSystem source = settings.GetAxisSystem();
    KZelXMatrix conversion;
    if (source == *this || !GetConversionXMatrix(source, conversion))
        return;
    // The whole turn goes on the conversion root, replacing any local rotation it had. Its
    // children inherit it, which is why ConvertChildren is then asked only for the cameras and
    // clusters.
    const KZelVector4 angles = conversion.GetR();
    conversionRoot->LclRotation.Set(zelVectorTemplate3<double>(angles[0], angles[1], angles[2]));
    ConvertChildren(conversionRoot, source, true);
    AdjustPoses(scene, conversion);
    settings.SetAxisSystem(*this);
}

void KZelAxisSystem::ConvertChildren(KZelNode* node, const KZelAxisSystem& source, bool adjustOnly) const
{
    KZelXMatrix conversion;
    if (source == *this || !node || !GetConversionXMatrix(source, conversion))
        return;
    KZelObjectsContainer container;
    if (!adjustOnly) {
        // Only the direct children are rewritten: deeper nodes are relative to their parents and
        // inherit the turn, so converting them too would apply it twice.
        container.CollectFromNode(node, KZelObjectsContainer::eCollectChildren, kNoExclusion);
        ConvertCurveNodes(container.mTCurveNodes, source);
        ConvertTProperty(container.mNodes, source);
        for (int i = 0; i < container.mNodes.GetCount(); ++i) {
            KZelNode* child = container.mNodes.GetAt(i);
            // The pre-rotation takes part in the transform only with rotation active.
            child->SetRotationActive(true);
            AdjustPreRotation(child, conversion);
            AdjustPivots(child, conversion);
            AdjustLimits(child, conversion);
        }
        container.Clear();
    }
    // Cameras and clusters keep vectors and matrices of their own, so the whole subtree is visited
    // and not just the children.
    container.CollectFromNode(node, KZelObjectsContainer::eCollectDescendants, kNoExclusion);
    for (int i = 0; i < container.mNodes.GetCount(); ++i) {
        AdjustCamera(container.mNodes.GetAt(i), conversion);
        AdjustCluster(container.mNodes.GetAt(i), conversion);
    }
}

void KZelAxisSystem::ConvertTProperty(const KArrayTemplate<KZelNode*>& nodes, const KZelAxisSystem& source) const
{
    KZelXMatrix conversion;
    if (!GetConversionXMatrix(source, conversion))
        return;
    // This turns the static translation; animated channels are handled by ConvertCurveNodes.
    for (int i = 0; i < nodes.GetCount(); ++i) {
        if (KZelNode* node = nodes.GetAt(i)) {
            const KZelVector4 converted = conversion.MultT(Vector(node->LclTranslation.Get()));
            node->LclTranslation.Set(zelVectorTemplate3<double>(converted[0], converted[1], converted[2]));
        }
    }
}

void KZelAxisSystem::ConvertCurveNodes(const KArrayTemplate<KZelAnimCurveNode*>& curveNodes,
                                       const KZelAxisSystem& source) const
{
    KZelXMatrix conversion;
    if (!GetConversionXMatrix(source, conversion))
        return;
    const AxisMap map = MapOf(conversion);
    for (int n = 0; n < curveNodes.GetCount(); ++n) {
        KZelAnimCurveNode* curveNode = curveNodes.GetAt(n);
        if (!curveNode || curveNode->GetChannelsCount() < 3)
            continue;
        // All three channels are read and their curves disconnected before anything is written.
        // Writing along the way, a swap of Y and Z would overwrite a value still needed for the
        // other axis.
        KZelProperty channels[3];
        double values[3];
        KZelAnimCurve* curves[3];
        for (unsigned int c = 0; c < 3; ++c) {
            channels[c] = Channel(*curveNode, c);
            values[c] = ChannelValue(channels[c]);
            curves[c] = curveNode->GetCurve(c, 0);
            if (curves[c])
                curveNode->DisconnectFromChannel(curves[c], c);
        }
        for (unsigned int target = 0; target < 3; ++target) {
            const int from = map.mSource[target];
            SetChannelValue(channels[target], values[from] * map.mSign[target]);
            KZelAnimCurve* curve = curves[from];
            if (!curve)
                continue;
            if (map.mSign[target] < 0.0)
                Negate(*curve);
            curveNode->ConnectToChannel(curve, target);
        }
    }
}

void KZelAxisSystem::AdjustPreRotation(KZelNode* node, const KZelXMatrix& conversion) const
{
    if (!node)
        return;
    // The conversion is the left factor here as in AdjustPoses; matrix products do not commute, so
    // the order must stay.
    const KZelXMatrix turned = conversion * Rotation(node->GetPreRotation(KZelNode::eSourcePivot));
    // Through a unit quaternion: a mirroring conversion leaves only its rotation.
    KZelXMatrix rotation;
    rotation.SetTQS(KZelVector4(), turned.GetQ(), KZelVector4(1.0, 1.0, 1.0, 0.0));
    node->SetPreRotation(KZelNode::eSourcePivot, rotation.GetR());
}

void KZelAxisSystem::AdjustPivots(KZelNode* node, const KZelXMatrix& conversion) const
{
    if (!node)
        return;
    const KZelVector4 pivot = node->GetRotationPivot(KZelNode::eSourcePivot);
    const KZelVector4 offset = node->GetRotationOffset(KZelNode::eSourcePivot);
    // The pivot itself stays, so the offset absorbs its turn: new offset plus pivot equals the
    // converted sum of old offset and pivot. Under (x, y, z) to (x, z, -y), offset 0 and pivot (0,
    // 1, 0) give the offset (0, -1, -1).
    const KZelVector4 moved = conversion.MultT(offset) + conversion.MultT(pivot) - pivot;
    node->SetRotationOffset(KZelNode::eSourcePivot, KZelVector4(moved[0], moved[1], moved[2], 0.0));
}

void KZelAxisSystem::AdjustLimits(KZelNode* node, const KZelXMatrix& conversion) const
{
    if (!node)
        return;
    KZelLimits& limits = node->GetLimits().mTranslationLimits;
    const AxisMap map = MapOf(conversion);
    const KZelVector4 minimum = limits.GetLimitMin();
    const KZelVector4 maximum = limits.GetLimitMax();
    bool minActive[3];
    bool maxActive[3];
    limits.GetLimitMinActive(minActive[0], minActive[1], minActive[2]);
    limits.GetLimitMaxActive(maxActive[0], maxActive[1], maxActive[2]);
    KZelVector4 newMinimum;
    KZelVector4 newMaximum;
    bool newMinActive[3];
    bool newMaxActive[3];
    for (int target = 0; target < 3; ++target) {
        const int from = map.mSource[target];
        // Mirrored, the bounds trade places.
        newMinimum[target] = map.mSign[target] > 0.0 ? minimum[from] : -maximum[from];
        // With a negative sign, a source range of -2 to 5 becomes -5 to 2; negating without the
        // trade would leave the minimum above the maximum.
        newMaximum[target] = map.mSign[target] > 0.0 ? maximum[from] : -minimum[from];
        newMinActive[target] = minActive[from];
        newMaxActive[target] = maxActive[from];
    }
    limits.SetLimitMinActive(newMinActive[0], newMinActive[1], newMinActive[2]);
    limits.SetLimitMaxActive(newMaxActive[0], newMaxActive[1], newMaxActive[2]);
    limits.SetLimitMin(newMinimum);
    limits.SetLimitMax(newMaximum);
}

void KZelAxisSystem::AdjustCamera(KZelNode* node, const KZelXMatrix& conversion) const
{
    KZelCamera* camera = node ? node->GetCamera() : nullptr;
    if (!camera)
        return;
    // The up vector belongs to the camera and not to the node's transform, so it must be turned
    // separately.
    const KZelVector4 up = conversion.MultT(Vector(camera->UpVector.Get()));
    camera->UpVector.Set(zelVectorTemplate3<double>(up[0], up[1], up[2]));
}

void KZelAxisSystem::AdjustCluster(KZelNode* node, const KZelXMatrix& conversion) const
{
    if (node)
        PremultiplyClusters(*node, conversion);
}

void KZelAxisSystem::AdjustPoses(KZelScene* scene, const KZelXMatrix& conversion) const
{
    if (!scene)
        return;
    const KZelMatrix matrix(conversion);
    for (int p = 0; p < scene->GetPoseCount(); ++p) {
        KZelPose* pose = scene->GetPose(p);
        // The count is read once and the index runs down, so the entries still to visit lie below
        // the one removed. A null pose starts at -1 and skips the loop.
        for (int i = pose ? pose->GetCount() - 1 : -1; i >= 0; --i) {
            KZelNode* node = pose->GetNode(i);
            // A local matrix is relative to its parent, so it is left as it is.
            if (!node || pose->IsLocalMatrix(i))
                continue;
            const KZelMatrix converted = matrix * pose->GetMatrix(i);
            pose->Remove(i);
            pose->Add(node, converted, false, true);
        }
    }
}

} // namespace zelsdk_2012_0
