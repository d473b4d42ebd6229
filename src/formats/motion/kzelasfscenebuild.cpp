// An Acclaim skeleton taken from a scene's node tree, for the skeleton and motion writers.

#include "formats/motion/kzelasfscene.h"

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimevaluator.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelasfmath.h"
#include "formats/motion/kzelmotionscene.h"
#include "math/kzellimits.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cmath>
#include <cstdio>

namespace zelsdk_2012_0 {

using namespace asfmath;

namespace {

const double kOffsetTolerance = 1e-6;

bool SameOffset(const KZelVector4& a, const KZelVector4& b)
{
    // The fourth component is left out, as it is no part of the position.
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(a[i] - b[i]) > kOffsetTolerance)
            return false;
    }
    return true;
}

double Length(const KZelVector4& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

KZelVector4 Scaled(const KZelVector4& v, const KZelVector4& scale)
{
    return KZelVector4(v[0] * scale[0], v[1] * scale[1], v[2] * scale[2], v[3]);
}

KZelVector4 Vector(const zelVectorTemplate3<double>& v, double w) { return KZelVector4(v[0], v[1], v[2], w); }

/// The node's rotation order; the spheric order is written as X-Y-Z, as it is evaluated, and
/// so is every order of a node that does not turn through its rotation space.
ERotationOrder OrderOf(KZelNode* node)
{
    ERotationOrder order = eEulerXYZ;
    if (motionscene::TurnsThroughRotationSpace(*node))
        node->GetRotationOrder(KZelNode::eSourcePivot, order);
    // The result stays within the six orders that SetRotationDofs accepts; any other would leave
    // the rotation entries of the dof list unset.
    return order >= eEulerXYZ && order <= eEulerZYX ? order : eEulerXYZ;
}

/// The pre-rotation the node turns through.
KZelVector4 PreRotationOf(KZelNode* node)
{
    return motionscene::TurnsThroughRotationSpace(*node) ? node->GetPreRotation(KZelNode::eSourcePivot)
                                                           : KZelVector4();
}

/// Where the node stands on its parent with its motion at rest, at time 0: its rotation
/// offset and its own translation. The bones carry it; translation dofs carry what moves
/// from it.
KZelVector4 RestOffset(KZelNode* node)
{
    const KZelVector4 offset = node->GetRotationOffset(KZelNode::eSourcePivot) +
                               node->EvaluateLocalTranslation(KTime(), KZelNode::eSourcePivot);
    return Point(offset[0], offset[1], offset[2]);
}

/// The parent's geometry handed to a bone appended below it. The root's bone vector is its
/// position, which its motion carries: its children start at it.
void Inherit(KZelAsfNode& bone, const KZelAsfNode& parent)
{
    // The parent must have its geometry set before this runs, and this must run before the bone's
    // own SetGeometry, which builds its axes on mParentAxisMatrix.
    bone.mParentOffset = parent.mParent ? parent.mBoneVector : Point(0.0, 0.0, 0.0);
    bone.mParentAxisMatrix = parent.mAxisMatrix;
    bone.mParentInverseAxisMatrix = parent.mInverseAxisMatrix;
}

/// The minimum and maximum vectors and flags of a limit block into three dof kinds.
void StoreLimits(KZelAsfNode& bone, const KZelLimits& limits, const int (&dofs)[3])
{
    bool on[2][3];
    limits.GetLimitMinActive(on[0][0], on[0][1], on[0][2]);
    limits.GetLimitMaxActive(on[1][0], on[1][1], on[1][2]);
    const KZelVector4 values[2] = {limits.GetLimitMin(), limits.GetLimitMax()};
    for (int side = 0; side < 2; ++side) {
        for (int axis = 0; axis < 3; ++axis) {
            // The values come in x, y, z order but are stored by dof kind, and the rotation kinds
            // are numbered Z, Y, X, hence the lookup through dofs.
            bone.mLimits[dofs[axis]][side] = values[side][axis];
            bone.mLimitActive[dofs[axis]][side] = on[side][axis];
        }
    }
}

KZelAsfNode* NewBone(const KString& name)
{
    KZelAsfNode* bone = ZelSdkAllocObject<KZelAsfNode>();
    if (bone)
        bone->mName = name;
    return bone;
}

/// The bones of the node's children below the bone, and theirs below them.
bool BuildChildren(KZelAsfScene& scene, KZelAsfNode& bone, KZelNode* node, const KZelVector4& incomingScale,
                   bool translation)
{
    // A bone's vector leads to where its children start, so its geometry is set here, from the
    // node's children, and not when the bone is made. A node without children leaves its bone at
    // the default length 0, which PruneStaticLeaves later looks for.
    const bool isRoot = &bone == scene.mRoot;
    const int count = node->GetChildCount();
    // Scaling accumulates down the tree per axis: a node scaled by 2 below an incoming 3 passes on
    // 6, and the offsets of its children are stretched by that.
    const KZelVector4 scale = Scaled(Vector(node->LclScaling.Get(), 1.0), incomingScale);

    bool split = false;
    if (isRoot) {
        // The file gives the root no bone: its children start where it stands, and only
        // dummies can carry their offsets.
        for (int i = 0; i < count && !split; ++i)
            split = Length(RestOffset(node->GetChild(i))) > 0.0;
    } else if (count >= 2) {
        // A bone has a single end where all its children start. Two children both at (0, 5, 0) can
        // share it; children at (10, 0, 0) and (-10, 0, 0) cannot, so each gets a dummy.
        const KZelVector4 first = RestOffset(node->GetChild(0));
        for (int i = 1; i < count && !split; ++i)
            split = !SameOffset(RestOffset(node->GetChild(i)), first);
    }
    if (count >= 1) {
        // When split, the bone itself gets length 0 and the dummies carry the offsets; otherwise
        // the first child's offset serves for all.
        const KZelVector4 offset = split ? Point(0.0, 0.0, 0.0) : RestOffset(node->GetChild(0));
        const KZelVector4 pre = isRoot ? KZelVector4() : PreRotationOf(node);
        bone.SetGeometry(&scene, offset, pre, scale);
        if (isRoot) {
            // This has to follow SetGeometry, which writes both mBoneVector and mAxis. The root's
            // pre-rotation goes into mAxis alone, so its axis matrix, which the children inherit,
            // stays free of it.
            bone.mBoneVector = node->GetRotationOffset(KZelNode::eSourcePivot);
            const KZelVector4 rootPre = PreRotationOf(node);
            for (int i = 0; i < 3; ++i)
                bone.mAxis[i] = rootPre[i];
        }
    }

    static const int kTranslation[3] = {KZelAsfNode::eTX, KZelAsfNode::eTY, KZelAsfNode::eTZ};
    static const int kRotation[3] = {KZelAsfNode::eRX, KZelAsfNode::eRY, KZelAsfNode::eRZ};
    for (int i = 0; i < count; ++i) {
        KZelNode* child = node->GetChild(i);
        const KString name = child->GetNameWithoutNameSpacePrefix();
        KZelAsfNode* attach = &bone;
        if (split) {
            // The dummy is left without dofs, the mark by which RemoveDummies recognizes one. A
            // child "LeftLeg" gets the dummy "LeftLegDummy".
            KZelAsfNode* dummy = NewBone(name + "Dummy");
            if (!dummy || !bone.AddChild(dummy)) {
                // Until AddChild succeeds the tree does not own the bone, so it is freed here;
                // whatever was attached earlier stays in the tree and goes with it.
                ZelSdkFreeObject(dummy);
                return false;
            }
            Inherit(*dummy, bone);
            // With no pre-rotation of its own the dummy keeps the bone's axes, so the child below
            // it turns as if it hung directly on the bone.
            dummy->SetGeometry(&scene, RestOffset(child), KZelVector4(), scale);
            attach = dummy;
        }
        KZelAsfNode* childBone = NewBone(name);
        if (!childBone || !attach->AddChild(childBone)) {
            ZelSdkFreeObject(childBone);
            return false;
        }
        Inherit(*childBone, *attach);
        childBone->SaveNodeState(child);
        if (translation) {
            childBone->mDofs[0] = KZelAsfNode::eTX;
            childBone->mDofs[1] = KZelAsfNode::eTY;
            childBone->mDofs[2] = KZelAsfNode::eTZ;
            childBone->mDofCount = 3;
        }
        // The count is raised before SetRotationDofs, which fills the last three entries: 3 to 5
        // behind the translations, or 0 to 2 without them.
        childBone->mDofCount += 3;
        childBone->SetRotationDofs(OrderOf(child));
        KZelNodeLimits& limits = child->GetLimits();
        if (translation)
            StoreLimits(*childBone, limits.mTranslationLimits, kTranslation);
        StoreLimits(*childBone, limits.mRotationLimits, kRotation);
        if (!BuildChildren(scene, *childBone, child, scale, translation))
            return false;
    }
    return true;
}

// Bones are paired with nodes by name, and only their saved state and parent axes are renewed;
// lengths, directions and own axes stay as they were. The reference is the nearest bone above that
// has a node.
void UpdateChildren(KZelNode* node, KZelAsfNode& bone, const KZelAsfNode& reference)
{
    for (int i = 0; i < bone.GetChildCount(); ++i) {
        KZelAsfNode& child = *bone.GetChild(i);
        KZelNode* found = node->FindChild(child.mName.Buffer(), true, false);
        if (!found) {
            // A dummy, or a bone the scene lost: it samples nothing of another scene.
            child.SaveNodeState(nullptr);
            // The search goes on from the same node with the same reference, because a dummy has
            // no node of its own while the bones below it may.
            UpdateChildren(node, child, reference);
            continue;
        }
        child.mParentAxisMatrix = reference.mAxisMatrix;
        child.mParentInverseAxisMatrix = reference.mInverseAxisMatrix;
        child.SaveNodeState(found);
        UpdateChildren(found, child, child);
    }
}

} // namespace

bool KZelAsfScene::BuildFromNode(KZelNode* root, bool translation, const KZelVector4& scale)
{
    std::snprintf(mName, sizeof mName, "%s", "ASF");
    // The unit is set before the bones are built, since SetGeometry reads it to work out their
    // file lengths.
    mLengthUnit = 1.0;
    // An earlier skeleton is dropped, so the object can be built again. When building fails, the
    // bones made so far stay under mRoot and are freed with it.
    ZelSdkFreeObject(mRoot);
    mRoot = NewBone(KString("root"));
    if (!mRoot || !root)
        return false;
    mRoot->mDofs[0] = KZelAsfNode::eTX;
    mRoot->mDofs[1] = KZelAsfNode::eTY;
    mRoot->mDofs[2] = KZelAsfNode::eTZ;
    // The root has all six dofs whatever the translation flag says; the flag only decides for the
    // bones below.
    mRoot->mDofCount = 6;
    mRoot->SetRotationDofs(OrderOf(root));
    mRoot->SaveNodeState(root);
    if (!BuildChildren(*this, *mRoot, root, scale, translation))
        return false;
    // Pruning waits for the complete tree, because it needs each bone's child count, length and
    // curve nodes.
    mRoot->PruneStaticLeaves();
    return true;
}

bool KZelAsfScene::UpdateFromNode(KZelNode* root)
{
    if (!mRoot || !root)
        return false;
    // The root is paired directly and not by name, since BuildFromNode calls its bone "root"
    // whatever the node is called.
    mRoot->SaveNodeState(root);
    UpdateChildren(root, *mRoot, *mRoot);
    return true;
}

void KZelAsfNode::SetGeometry(KZelAsfScene* scene, const KZelVector4& offset, const KZelVector4& preRotation,
                              const KZelVector4& scale)
{
    // The pre-rotation applies first and the parent's axes second, so the result holds the bone's
    // axes in the skeleton's space. The parent matrices must be in place beforehand.
    mAxisMatrix = Product(XyzMatrix(preRotation), mParentAxisMatrix);
    // The transpose of a rotation matrix is its inverse.
    mInverseAxisMatrix = Transposed(mAxisMatrix);
    const KZelVector4 axis = XyzAngles(mAxisMatrix);
    for (int i = 0; i < 3; ++i)
        mAxis[i] = axis[i];
    // The offset is scaled along the node's own axes before it is turned into the skeleton's
    // space; the other order would stretch it along the wrong axes.
    mBoneVector = Times(Scaled(offset, scale), mAxisMatrix);
    mBoneVector[3] = 1.0;
    const double in[3] = {mBoneVector[0], mBoneVector[1], mBoneVector[2]};
    double unit[3];
    KgeTVectorNormalize(unit, in);
    mDirection = Point(unit[0], unit[1], unit[2]);
    const double unitOfLength = scene ? scene->mLengthUnit : 1.0;
    // This undoes the 2.54 / unit factor of reading: a vector 5.08 long in the scene is written as
    // 2 in unit 1. mBoneVector itself keeps its scene length.
    mLength = Length(mBoneVector) * unitOfLength / 2.54;
}

void KZelAsfNode::SaveNodeState(KZelNode* node)
{
    // The curve nodes are cleared first, so that each early return below leaves none from an
    // earlier scene; the saved values are left as they were when the node is null.
    mTranslationNode = nullptr;
    mRotationNode = nullptr;
    mScalingNode = nullptr;
    if (!node)
        return;
    mSavedRotationOffset = node->GetRotationOffset(KZelNode::eSourcePivot);
    mSavedPreRotation = node->GetPreRotation(KZelNode::eSourcePivot);
    mSavedPostRotation = node->GetPostRotation(KZelNode::eSourcePivot);
    mSavedTranslation = Vector(node->LclTranslation.Get(), 1.0);
    mSavedRotation = Vector(node->LclRotation.Get(), 0.0);

    KZelScene* scene = node->GetScene();
    KZelAnimEvaluator* evaluator = scene ? scene->GetEvaluator() : nullptr;
    KZelAnimStack* stack = evaluator ? evaluator->GetContext() : nullptr;
    KZelObject* layer = stack ? stack->GetSrcObject(KZelAnimLayer::ClassId, 0) : nullptr;
    if (!layer)
        return;
    KZelAnimLayer* animLayer = static_cast<KZelAnimLayer*>(layer);
    // Any of the three can be null, which is why PruneStaticLeaves tests the pointers before
    // asking whether they are animated.
    mTranslationNode = node->LclTranslation.GetCurveNode(animLayer, false);
    mRotationNode = node->LclRotation.GetCurveNode(animLayer, false);
    mScalingNode = node->LclScaling.GetCurveNode(animLayer, false);
}

void KZelAsfNode::PruneStaticLeaves()
{
    for (int i = mChildren.GetCount() - 1; i >= 0; --i) {
        KZelAsfNode* child = mChildren[i];
        // Only translation and rotation count as motion; a leaf whose scaling alone is animated is
        // still removed.
        const bool moves = (child->mTranslationNode && child->mTranslationNode->IsAnimated(true)) ||
                           (child->mRotationNode && child->mRotationNode->IsAnimated(true));
        if (child->GetChildCount() == 0 && child->mLength == 0.0 && !moves) {
            mChildren.RemoveAt(i);
            ZelSdkFreeObject(child);
        }
    }
    // The recursion comes after this bone's own removals, so a child that loses its last leaf here
    // is not tested again and stays.
    for (int i = mChildren.GetCount() - 1; i >= 0; --i)
        mChildren[i]->PruneStaticLeaves();
}

} // namespace zelsdk_2012_0
