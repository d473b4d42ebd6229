// The Collada writer's node transforms: one matrix, or the stack of the node's transform model
// whose sids the animations target; and the preparation of the nodes before writing.

#include "formats/collada/kzelwritercollada.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "formats/collada/zelcolladabuilders.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelskin.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"
#include "object/kzelproperty.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"

#include <cmath>
#include <vector>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

KString Vector3Text(const KZelVector4& vector)
{
    return ToString(vector[0]) + " " + ToString(vector[1]) + " " + ToString(vector[2]);
}

KZelVector4 Vector(const zelVectorTemplate3<double>& value) { return KZelVector4(value[0], value[1], value[2]); }

/// The property as the node holds it where no animation is written: a channel whose curve on
/// the layer has fewer than two keys gets no animation, and keeps the value that curve holds it
/// at rather than the property's.
KZelVector4 HeldValue(KZelTypedProperty<zelVectorTemplate3<double>>& property, KZelAnimLayer* layer)
{
    // Starts from the property and replaces single channels. With a property of (5, 0, 0) and one
    // key of 7 on the first curve, the result is (7, 0, 0). Without a layer or a curve node the
    // property comes back unchanged. A channel with two or more keys also keeps the property's
    // value, as its animation supplies the rest.
    KZelVector4 value = Vector(property.Get());
    KZelAnimCurveNode* curveNode = layer ? property.GetCurveNode(layer, false) : nullptr;
    for (unsigned int c = 0; curveNode && c < 3; ++c) {
        KZelAnimCurve* curve = curveNode->GetCurve(c, 0, nullptr);
        if (curve && curve->KeyGetCount() < 2)
            value[c] = curve->Evaluate(KTime(0), nullptr);
    }
    return value;
}

// The trailing blank lets the angle be appended directly: axis 2 with 90 degrees gives "0 0 1 90".
const char* const kAxisTexts[3] = {"1 0 0 ", "0 1 0 ", "0 0 1 "};

void AppendTranslate(xmlNode* element, const char* sid, const KZelVector4& value)
{
    AppendAttribute(AppendChildElement(element, "translate", Vector3Text(value)), "sid", sid);
}

void AppendRotate(xmlNode* element, const char* sid, int axis, double angle)
{
    AppendAttribute(AppendChildElement(element, "rotate", kAxisTexts[axis] + ToString(angle)), "sid", sid);
}

// Adds up the clusters of all skins on a mesh. A skin without clusters counts as 0, so such a mesh
// still gets its transforms from ExportTransform.
int SkinClusterCount(KZelNode* node)
{
    KZelNodeAttribute* attribute = node->GetNodeAttribute();
    if (!attribute || attribute->GetAttributeType() != KZelNodeAttribute::eAttributeMesh)
        return 0;
    // The type check above is what makes this cast valid; keep it ahead of any other attribute
    // type let through here.
    KZelGeometry* geometry = static_cast<KZelGeometry*>(attribute);
    int clusters = 0;
    for (int i = 0; i < geometry->GetDeformerCount(KZelDeformer::eSkin); ++i)
        if (KZelDeformer* skin = geometry->GetDeformer(i, KZelDeformer::eSkin))
            clusters += static_cast<KZelSkin*>(skin)->GetClusterCount();
    return clusters;
}

} // namespace

// Writes the transforms of one node in one of two forms. With mSingleMatrix it is the local matrix
// at time 0; otherwise it is a stack of elements, each with a sid. Parts of the stack that change
// nothing are mostly left out, unless an animation needs the element as its target.
bool KZelWriterCollada::ExportTransform(xmlNode* element, KZelNode* node)
{
    // A skinned mesh is placed by its skin controller.
    if (SkinClusterCount(node) > 0)
        return true;

    if (mSingleMatrix) {
        const KZelXMatrix global = node->EvaluateGlobalTransform(KTime(0), KZelNode::eDestinationPivot, false, false);
        KZelXMatrix local = global;
        if (KZelNode* parent = node->GetParent()) {
            const KZelXMatrix parentGlobal =
                parent->EvaluateGlobalTransform(KTime(0), KZelNode::eDestinationPivot, false, false);
            // Takes the parent's placement out of the global one. With plain translations, a
            // parent at x = 10 and a node at x = 15 give a local x of 5. A node without a parent
            // keeps its global matrix.
            local = parentGlobal.Inverse() * global;
        }
        AppendAttribute(AppendChildElement(element, "matrix", ToString(local)), "sid", "matrix");
        return true;
    }

    const KZelNode::EPivotSet set = KZelNode::eSourcePivot;
    // The held values, not the raw properties, so that a channel whose curve has a single key is
    // written at that key's value.
    const KZelVector4 translation = HeldValue(node->LclTranslation, mAnimLayer);
    const KZelVector4 rotation = HeldValue(node->LclRotation, mAnimLayer);
    const KZelVector4 scaling = HeldValue(node->LclScaling, mAnimLayer);
    const KZelVector4 rotationOffset = node->GetRotationOffset(set);
    const KZelVector4 rotationPivot = node->GetRotationPivot(set);
    const KZelVector4 scalingOffset = node->GetScalingOffset(set);
    const KZelVector4 scalingPivot = node->GetScalingPivot(set);
    // When the rotation space serves limits only, pre- and post-rotation count as zero and no
    // elements come out for them below.
    const bool rotationSpace = !node->GetUseRotationSpaceForLimitOnly(set);
    const KZelVector4 preRotation = rotationSpace ? node->GetPreRotation(set) : KZelVector4(0.0, 0.0, 0.0);
    const KZelVector4 postRotation = rotationSpace ? node->GetPostRotation(set) : KZelVector4(0.0, 0.0, 0.0);
    ERotationOrder order = eEulerXYZ;
    node->GetRotationOrder(set, order);
    auto nonZero = [](double angle) { return std::fabs(angle) >= 1e-6; };

    // The order of the elements from here on is the order of the matrix product, the last one
    // acting on a point first, so none may be moved. An animated channel gets its element even at
    // zero, because the animation addresses it by sid.
    if (IsNonZeroVector(translation) || IsTranslationAnimated(node))
        AppendTranslate(element, "translate", translation);
    if (IsNonZeroVector(rotationOffset))
        AppendTranslate(element, "rotatePivotTranslation", rotationOffset);
    if (IsNonZeroVector(rotationPivot))
        AppendTranslate(element, "rotatePivot", rotationPivot);
    static const char* const kJointOrient[3] = {"jointOrientX", "jointOrientY", "jointOrientZ"};
    // Written Z, Y, X, so that X is applied first. This holds whatever the node's own rotation
    // order is, which governs just the three rotate elements below.
    for (int axis = 2; axis >= 0; --axis)
        if (nonZero(preRotation[axis]))
            AppendRotate(element, kJointOrient[axis], axis, preRotation[axis]);

    // The rotation elements in the order that applies the first axis of the order first.
    struct Row
    {
        ERotationOrder mOrder;
        int mAxes[3];
    };
    // Each row lists the axes as written, the reverse of the order's name. eEulerXZY becomes Y, Z,
    // X: X is applied first, then Z, then Y.
    static const Row kRotations[] = {
        {eEulerXZY, {1, 2, 0}}, {eEulerYZX, {0, 2, 1}}, {eEulerYXZ, {2, 0, 1}},
        {eEulerZXY, {1, 0, 2}}, {eEulerZYX, {0, 1, 2}},
    };
    const int* axes = nullptr;
    for (const Row& row : kRotations)
        if (row.mOrder == order)
            axes = row.mAxes;
    static const int kXYZ[3] = {2, 1, 0};
    // XYZ has no row of its own; it and any order not in the table are written Z, Y, X.
    if (!axes)
        axes = kXYZ;
    static const char* const kRotate[3] = {"rotateX", "rotateY", "rotateZ"};
    for (int position = 0; position < 3; ++position) {
        const int axis = axes[position];
        // In XYZ order an axis with no angle and no animation is dropped. In other orders all
        // three are written, zeros included, so the sequence of elements still shows the order: a
        // lone rotateX would fit any of them.
        if (nonZero(rotation[axis]) || IsRotationChannelAnimated(node, axis) || order != eEulerXYZ)
            AppendRotate(element, kRotate[axis], axis, rotation[axis]);
    }

    static const char* const kPostRotation[3] = {"post-rotationX", "post-rotationY", "post-rotationZ"};
    for (int axis = 2; axis >= 0; --axis)
        if (nonZero(postRotation[axis]))
            AppendRotate(element, kPostRotation[axis], axis, postRotation[axis]);
    // Undoes rotatePivot once the rotations are done. With a pivot of (0, 5, 0) the stack moves by
    // 5, rotates, and moves back by -5. Both elements hang on the same condition; one without the
    // other would shift the node.
    if (IsNonZeroVector(rotationPivot))
        AppendTranslate(element, "rotatePivotInverse",
                        KZelVector4(-rotationPivot[0], -rotationPivot[1], -rotationPivot[2]));
    if (IsNonZeroVector(scalingOffset))
        AppendTranslate(element, "scalePivotTranslation", scalingOffset);
    // The scale pivot and its inverse have to enclose the scale element, and share one condition
    // for the same reason as the rotation pivot.
    if (IsNonZeroVector(scalingPivot))
        AppendTranslate(element, "scalePivot", scalingPivot);
    if (DiffersFromUniform(scaling, 1.0) || IsScalingAnimated(node))
        AppendAttribute(AppendChildElement(element, "scale", Vector3Text(scaling)), "sid", "scale");
    if (IsNonZeroVector(scalingPivot))
        AppendTranslate(element, "scalePivotInverse", KZelVector4(-scalingPivot[0], -scalingPivot[1], -scalingPivot[2]));
    return true;
}

// Prepares node and everything below it, and changes the scene nodes themselves. It must run once
// per export: a second run would find the rotation active and add another 90 degrees to lights and
// cameras. A null node does nothing.
void KZelWriterCollada::PreprocessNode(KZelNode* node)
{
    // Depth first with a stack of its own: a scene may be deeper than the call stack allows.
    std::vector<KZelNode*> pending;
    if (node)
        pending.push_back(node);
    while (!pending.empty()) {
        KZelNode* current = pending.back();
        pending.pop_back();
        // Both sets are needed: the transform stack reads the source set, the single matrix is
        // evaluated with the destination set.
        current->SetPivotState(KZelNode::eSourcePivot, KZelNode::ePivotActive);
        current->SetPivotState(KZelNode::eDestinationPivot, KZelNode::ePivotActive);
        if (KZelNodeAttribute* attribute = current->GetNodeAttribute()) {
            // Pre- and post-rotations count only while rotation is active: a node whose turn
            // is to count gets them active, and those that did not count yet as none.
            const bool active = current->GetRotationActive();
            // With rotation active, a spot light with a post-rotation of (30, 0, 0) ends at (120,
            // 0, 0). With it inactive the stored 30 is ignored and the result is (90, 0, 0).
            KZelVector4 post = active ? current->GetPostRotation(KZelNode::eSourcePivot) : KZelVector4();
            bool turned = false;
            if (attribute->GetAttributeType() == KZelNodeAttribute::eAttributeLight) {
                const KZelLight::ELightType type = static_cast<KZelLight*>(attribute)->LightType.Get();
                // Other light types are left as they are. COLLADA's directed lights and its
                // cameras look down their local -Z axis, hence the quarter turns, about X for
                // these lights and about Y for cameras.
                if (type == KZelLight::eSpotLight || type == KZelLight::eInfiniteLight) {
                    post[0] += 90.0;
                    turned = true;
                }
            } else if (attribute->GetAttributeType() == KZelNodeAttribute::eAttributeCamera) {
                post[1] += 90.0;
                turned = true;
            }
            if (turned) {
                if (!active) {
                    // Cleared before rotation is switched on; otherwise a stored pre-rotation that
                    // had no effect so far would suddenly turn the node.
                    current->SetPreRotation(KZelNode::eSourcePivot, KZelVector4());
                    current->SetRotationActive(true);
                }
                current->SetPostRotation(KZelNode::eSourcePivot, post);
            }
        }
        for (int i = current->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(current->GetChild(i));
    }
}

// A channel of -1 asks for any channel, another value for that one alone; an index past the last
// channel gives false. Without an animation layer nothing counts as animated. One key is enough
// here, whereas HeldValue treats a curve with fewer than two keys as a fixed value, so a channel
// with one key gets its element, holding that key's value.
bool KZelWriterCollada::IsPropertyAnimated(KZelProperty& property, int channel) const
{
    KZelAnimCurveNode* curveNode = mAnimLayer ? property.GetCurveNode(mAnimLayer, false) : nullptr;
    if (!curveNode)
        return false;
    const unsigned int channels = curveNode->GetChannelsCount();
    for (unsigned int c = 0; c < channels; ++c) {
        if (channel >= 0 && c != static_cast<unsigned int>(channel))
            continue;
        KZelAnimCurve* curve = curveNode->GetCurve(c, 0, nullptr);
        if (curve && curve->KeyGetCount() > 0)
            return true;
    }
    return false;
}

bool KZelWriterCollada::IsTranslationAnimated(KZelNode* node) const
{
    return IsPropertyAnimated(node->LclTranslation, -1);
}

bool KZelWriterCollada::IsRotationAnimated(KZelNode* node) const { return IsPropertyAnimated(node->LclRotation, -1); }

bool KZelWriterCollada::IsRotationChannelAnimated(KZelNode* node, int channel) const
{
    // A negative channel is turned away here, since IsPropertyAnimated would take it to mean all
    // channels.
    return channel >= 0 && IsPropertyAnimated(node->LclRotation, channel);
}

bool KZelWriterCollada::IsScalingAnimated(KZelNode* node) const { return IsPropertyAnimated(node->LclScaling, -1); }

} // namespace zelsdk_2012_0
