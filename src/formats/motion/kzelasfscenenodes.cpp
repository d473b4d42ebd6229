// The skeleton nodes that the Acclaim readers make from a skeleton, with its curves.

#include "formats/motion/kzelasfscene.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "formats/motion/kzelasfmath.h"
#include "math/kzellimits.h"
#include "scene/kzelnode.h"
#include "scene/kzelskeleton.h"

namespace zelsdk_2012_0 {

using namespace asfmath;

namespace {

/// A node of limb-node type with its own unnamed skeleton, in the container.
KZelNode* CreateLimb(KZelObject* container, const char* name)
{
    // Gives back both objects or neither: when the skeleton cannot be made, the node is destroyed
    // again.
    KZelNode* node = KZelNode::Create(container, name);
    KZelSkeleton* skeleton = node ? KZelSkeleton::Create(container, "") : nullptr;
    if (!skeleton) {
        if (node)
            node->Destroy();
        return nullptr;
    }
    skeleton->SetSkeletonType(KZelSkeleton::eSkeletonLimbNode);
    node->SetNodeAttribute(skeleton);
    return node;
}

/// The channel's own value, which shows where no curve is connected.
void SetChannelValue(KZelAnimCurveNode& curveNode, unsigned int channel, double value)
{
    // For a channel named "X" the path is "d", the separator and "X". A path that leads to no
    // valid property is passed over.
    KString path("d");
    path += KZelProperty::sHierarchicalSeparator;
    path += curveNode.GetChannelName(static_cast<int>(channel));
    KZelProperty property = curveNode.FindPropertyHierarchical(path.Buffer());
    if (property.IsValid())
        property.Set(&value, eZelTypeDouble);
}

/// Sets the property and, when the bone has curves for it, hands them to the take's curve
/// node in place of what its channels had.
void Connect(KZelTypedProperty<zelVectorTemplate3<double>>& property, const KZelVector4& value, KZelAnimCurve** curves,
             const char* take)
{
    // The static value is set even for a bone without curves, such as one whose curves
    // FinishCurves dropped for having a single key.
    property.Set(zelVectorTemplate3<double>(value[0], value[1], value[2]));
    // Leaves before a curve node is asked for, so a property without motion does not get one for
    // this take.
    if (!curves[0] && !curves[1] && !curves[2])
        return;
    KZelAnimCurveNode* curveNode = property.GetCurveNode(true, take);
    if (!curveNode)
        return;
    for (unsigned int channel = 0; channel < 3; ++channel) {
        SetChannelValue(*curveNode, channel, value[static_cast<int>(channel)]);
        // A reference to the bone's own slot: setting it to null after the connection passes
        // ownership to the curve node, and DestroyCurves then finds nothing to destroy.
        KZelAnimCurve*& curve = curves[channel];
        if (!curve)
            continue;
        // The old curve is taken off its channel before it is destroyed, so the curve node does
        // not keep a pointer to it.
        if (KZelAnimCurve* old = curveNode->GetCurve(channel)) {
            curveNode->DisconnectFromChannel(old, channel);
            old->Destroy();
        }
        // A curve that cannot be connected stays the bone's, which destroys it.
        if (curveNode->ConnectToChannel(curve, channel))
            curve = nullptr;
    }
}

/// The flags and values of three dof kinds as a limit block; true when any flag is on.
bool LoadLimits(const KZelAsfNode& bone, const int (&dofs)[3], KZelLimits& limits)
{
    bool on[2][3];
    double value[2][3];
    bool any = false;
    for (int side = 0; side < 2; ++side) {
        for (int axis = 0; axis < 3; ++axis) {
            // Side 0 is the lower limit and side 1 the upper. A side that is switched off gets 0.0
            // instead of the number stored in the bone.
            on[side][axis] = bone.mLimitActive[dofs[axis]][side];
            value[side][axis] = on[side][axis] ? bone.mLimits[dofs[axis]][side] : 0.0;
            any = any || on[side][axis];
        }
    }
    // Without a flag the limit block stays untouched, and the false result keeps SetupLimits from
    // switching the limits on.
    if (!any)
        return false;
    limits.SetLimitMinActive(on[0][0], on[0][1], on[0][2]);
    limits.SetLimitMaxActive(on[1][0], on[1][1], on[1][2]);
    limits.SetLimitMin(KZelVector4(value[0][0], value[0][1], value[0][2], 0.0));
    limits.SetLimitMax(KZelVector4(value[1][0], value[1][1], value[1][2], 0.0));
    return true;
}

} // namespace

KZelNode* KZelAsfScene::CreateNodes(KZelObject* container, const char* take, bool limits, bool tInOffset,
                                    bool rInPreRotation)
{
    // The new tree hangs under no node yet; placing it is up to the caller, as MergeNodes does
    // with AddChild.
    return mRoot ? mRoot->CreateNode(container, take, limits, tInOffset, rInPreRotation) : nullptr;
}

bool KZelAsfScene::MergeNodes(KZelObject* container, KZelNode* under, const char* take, bool limits, bool tInOffset,
                              bool rInPreRotation)
{
    if (!mRoot || !under)
        return false;
    KZelNode* found = under->FindChild(mRoot->mName.Buffer(), true, false);
    // MergeNode looks the name up once more among the direct children of the node it is given, so
    // it gets the parent of the match and not the match itself.
    if (found && found->GetParent())
        return mRoot->MergeNode(container, found->GetParent(), take, limits, tInOffset, rInPreRotation);
    KZelNode* node = mRoot->CreateNode(container, take, limits, tInOffset, rInPreRotation);
    return node && under->AddChild(node);
}

bool KZelAsfNode::MergeNode(KZelObject* container, KZelNode* parent, const char* take, bool limits, bool tInOffset,
                            bool rInPreRotation)
{
    KZelNode* node = parent->FindChild(mName.Buffer(), false, false);
    // If no skeleton node of this name is here, the whole branch is made new, children included,
    // so the loop below is not needed for it.
    if (!node || !node->GetSkeleton()) {
        KZelNode* created = CreateNode(container, take, limits, tInOffset, rInPreRotation);
        return created && parent->AddChild(created);
    }
    // An existing node gets only static values and curves; its pivots, pre-rotation, rotation
    // order and limits stay as they were.
    ConnectCurves(node, take);
    bool merged = true;
    // The recursive call stands before "&& merged", so the remaining children are still merged
    // after one has failed, while the result stays false.
    for (int i = 0; i < mChildren.GetCount(); ++i)
        merged = mChildren[i]->MergeNode(container, node, take, limits, tInOffset, rInPreRotation) && merged;
    return merged;
}

KZelNode* KZelAsfNode::CreateNode(KZelObject* container, const char* take, bool limits, bool tInOffset,
                                  bool rInPreRotation)
{
    KZelNode* node = CreateLimb(container, mName.Buffer());
    if (!node)
        return nullptr;
    // Hands the curves over to the node, which empties the bone's slots. A second node made from
    // the same bone would get static values only, until CreateCurves and the frames have run
    // again.
    ConnectCurves(node, take);
    SetupRotation(node, tInOffset, rInPreRotation);
    if (limits)
        SetupLimits(node, tInOffset, rInPreRotation);

    if (mChildren.GetCount() > 0) {
        for (int i = 0; i < mChildren.GetCount(); ++i) {
            KZelNode* child = mChildren[i]->CreateNode(container, take, limits, tInOffset, rInPreRotation);
            if (!child || !node->AddChild(child))
                return nullptr;
        }
        return node;
    }
    // A last bone has no child to show where it ends, so a further limb marks its tip: "head" gets
    // "head_End". A length of zero needs none.
    if (mLength > 0.0) {
        KString name(mName);
        name += "_End";
        KZelNode* end = CreateLimb(container, name.Buffer());
        if (!end || !node->AddChild(end))
            return nullptr;
        // The bone vector is turned by the inverse of the bone's axes, because the end node is
        // placed relative to this bone.
        const KZelVector4 tip = Times(mBoneVector, mInverseAxisMatrix);
        if (tInOffset)
            end->SetRotationOffset(KZelNode::eSourcePivot, Point(tip[0], tip[1], tip[2]));
        else
            end->LclTranslation.Set(zelVectorTemplate3<double>(tip[0], tip[1], tip[2]));
    }
    return node;
}

void KZelAsfNode::ConnectCurves(KZelNode* node, const char* take)
{
    Connect(node->LclTranslation, mStaticTranslation, mCurves + eCurveTX, take);
    Connect(node->LclRotation, mStaticRotation, mCurves + eCurveRX, take);
}

void KZelAsfNode::SetupRotation(KZelNode* node, bool tInOffset, bool rInPreRotation)
{
    // The transpose of a rotation matrix is its inverse. The root has no parent axes to take away.
    const KgeRMatrix parentAxes = mParent ? Transposed(mParent->mAxisMatrix) : KgeRMatrix();
    // The root has no parent to be offset from, so its own bone vector takes that place. The
    // change stays in the bone after the call.
    if (!mParent && tInOffset)
        mParentOffset = mBoneVector;
    KZelVector4 offset = Times(mParentOffset, parentAxes);
    offset[3] = 1.0;
    const KZelVector4 preRotation = XyzAngles(Product(mAxisMatrix, parentAxes));
    node->SetRotationActive(true);
    // The integer division drops the lowest bit of the code: 2 and 3 both give order 1.
    node->SetRotationOrder(KZelNode::eSourcePivot, static_cast<ERotationOrder>(GetRotationOrderCode() / 2));
    // Both flags must be the ones AddFrameKeys ran with. If they differ, the parent offset or the
    // axes count twice, in the node and in the keys, or not at all.
    if (tInOffset)
        node->SetRotationOffset(KZelNode::eSourcePivot, offset);
    if (rInPreRotation)
        node->SetPreRotation(KZelNode::eSourcePivot, preRotation);
}

void KZelAsfNode::SetupLimits(KZelNode* node, bool tInOffset, bool rInPreRotation)
{
    KZelNodeLimits& limits = node->GetLimits();
    static const int kTranslation[3] = {eTX, eTY, eTZ};
    static const int kRotation[3] = {eRX, eRY, eRZ};
    // The limits belong to the dofs alone. Without tInOffset the translation keys also contain the
    // parent offset, and without rInPreRotation the rotation keys also contain the axes, so the
    // numbers would not fit those channels.
    if (tInOffset && LoadLimits(*this, kTranslation, limits.mTranslationLimits))
        limits.SetTranslationLimitActive(true);
    if (rInPreRotation && LoadLimits(*this, kRotation, limits.mRotationLimits))
        limits.SetRotationLimitActive(true);
}

} // namespace zelsdk_2012_0
