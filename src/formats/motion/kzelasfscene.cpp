// The Acclaim skeleton: bones, their tree, rotation orders and the passes after a read.

#include "formats/motion/kzelasfscene.h"

#include "animation/kzelanimcurve.h"
#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelasfmath.h"

#include <cstring>

namespace zelsdk_2012_0 {

using namespace asfmath;

namespace {

/// The rotation axis (0 x, 1 y, 2 z) of a rotation dof; -1 for a translation.
int RotationAxis(int dof)
{
    // The dof numbers run Z, Y, X (eRZ 3, eRY 4, eRX 5), against the axis numbers, so the axis is
    // looked up and not computed from the number.
    switch (dof) {
    case KZelAsfNode::eRX:
        return 0;
    case KZelAsfNode::eRY:
        return 1;
    case KZelAsfNode::eRZ:
        return 2;
    default:
        return -1;
    }
}

/// Rest rotation of a bone below its parent: its axes in the parent's, per axis for its order.
KZelVector4 RestRotation(const KZelAsfNode& bone)
{
    return EulerAngles(Product(bone.mAxisMatrix, bone.mParentInverseAxisMatrix), bone.GetRotationOrderCode());
}

} // namespace

// ---------------------------------------------------------------------------------------
// The skeleton

KZelAsfScene::KZelAsfScene() : mName{}, mMassUnit(1.0), mLengthUnit(1.0), mAngleFactor(1.0), mRoot(nullptr) {}

KZelAsfScene::~KZelAsfScene() { ZelSdkFreeObject(mRoot); }

void KZelAsfScene::Destroy()
{
    this->~KZelAsfScene();
    ZelSdkFree(this);
}

// ---------------------------------------------------------------------------------------
// Bones

KZelAsfNode::KZelAsfNode() = default;

// The curves go first because DestroyCurves also works through the bones below, which must still
// exist at that point.
KZelAsfNode::~KZelAsfNode()
{
    DestroyCurves();
    for (int i = 0; i < mChildren.GetCount(); ++i)
        ZelSdkFreeObject(mChildren[i]);
    mChildren.Clear();
}

KZelAsfNode* KZelAsfNode::FindByName(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(mName.Buffer(), name) == 0)
        return this;
    // The search is depth first, so when two bones share a name the one in the earlier branch is
    // returned.
    for (int i = 0; i < mChildren.GetCount(); ++i) {
        if (KZelAsfNode* found = mChildren[i]->FindByName(name))
            return found;
    }
    return nullptr;
}

// The parent is set only once the append has worked, so a refused bone is unchanged and still
// belongs to the caller. An earlier parent's list is not touched: a caller moving a bone must take
// it out there itself, as RemoveDummies does.
bool KZelAsfNode::AddChild(KZelAsfNode* bone)
{
    if (!bone || mChildren.Add(bone) < 0)
        return false;
    bone->mParent = this;
    return true;
}

// The bone is not freed; with its removal, ownership passes to the caller.
void KZelAsfNode::RemoveChild(KZelAsfNode* bone)
{
    if (!bone)
        return;
    bone->mParent = nullptr;
    const int index = mChildren.Find(bone);
    if (index >= 0)
        mChildren.RemoveAt(index);
}

KZelAsfNode* KZelAsfNode::GetChild(int index) const
{
    return index >= 0 && index < mChildren.GetCount() ? mChildren.GetAt(index) : nullptr;
}

int KZelAsfNode::GetDepth() const
{
    int depth = 0;
    for (const KZelAsfNode* bone = this; bone; bone = bone->mParent)
        ++depth;
    return depth;
}

bool KZelAsfNode::HasDof(EDof dof) const
{
    for (int i = 0; i < mDofCount; ++i) {
        if (mDofs[i] == dof)
            return true;
    }
    return false;
}

int KZelAsfNode::GetRotationOrderCode() const
{
    // The index is 3 * last axis + the axis before it; the third axis follows from those two. For
    // X, Y, Z the scan from the end finds 2 and 1, so entry 7 gives code 0; for Z, Y, X it finds 0
    // and 1, so entry 1 gives code 10.
    static const int kCodes[9] = {10, 10, 4, 8, 8, 2, 6, 0, 0};
    // These defaults stand in for absent rotation dofs: none at all gives code 0, and a lone eRY
    // gives entry 4, code 8.
    int axes[2] = {2, 1};
    int found = 0;
    for (int i = mDofCount - 1; i >= 0 && found < 2; --i) {
        const int axis = RotationAxis(mDofs[i]);
        if (axis >= 0)
            axes[found++] = axis;
    }
    return kCodes[3 * axes[0] + axes[1]];
}

void KZelAsfNode::SetRotationDofs(ERotationOrder order)
{
    static const int kDofs[6][3] = {{eRX, eRY, eRZ}, {eRX, eRZ, eRY}, {eRY, eRZ, eRX},
                                    {eRY, eRX, eRZ}, {eRZ, eRX, eRY}, {eRZ, eRY, eRX}};
    // The count must already include the three rotation dofs, since the loop writes backwards from
    // it: with six dofs it fills entries 3 to 5 and leaves the translations alone.
    if (order < 0 || order > 5 || mDofCount < 3)
        return;
    for (int i = 0; i < 3; ++i)
        mDofs[mDofCount - 3 + i] = kDofs[order][i];
}

// ---------------------------------------------------------------------------------------
// After a read

void KZelAsfNode::ResolveRestValues(bool tInOffset, bool rInPreRotation)
{
    if (tInOffset && rInPreRotation) {
        mStaticTranslation = Point(0.0, 0.0, 0.0);
        mStaticRotation = KZelVector4(0.0, 0.0, 0.0, 0.0);
        mBoneVector = mDirection * mLength;
        mBoneVector[3] = 1.0;
        mParentOffset = mParent ? mParent->mBoneVector : Point(0.0, 0.0, 0.0);
    } else if (!mParent) {
        if (!tInOffset)
            mStaticTranslation = mBoneVector;
        if (!rInPreRotation)
            mStaticRotation = XyzAngles(mAxisMatrix);
    } else {
        mBoneVector = mDirection * mLength;
        mBoneVector[3] = 1.0;
        // The parent's bone vector is already final here, because each bone is resolved before the
        // recursion reaches its children.
        mParentOffset = mParent->mBoneVector;
        mParentAxisMatrix = mParent->mAxisMatrix;
        mParentInverseAxisMatrix = mParent->mInverseAxisMatrix;
        if (!tInOffset)
            mStaticTranslation = Times(mParentOffset, mParentInverseAxisMatrix);
        if (!rInPreRotation)
            mStaticRotation = RestRotation(*this);
    }
    for (int i = 0; i < mChildren.GetCount(); ++i)
        mChildren[i]->ResolveRestValues(tInOffset, rInPreRotation);
}

void KZelAsfNode::RemoveDummies(bool tInOffset, bool rInPreRotation)
{
    // Adopted grandchildren are appended behind index i, so counting down neither skips a child
    // nor visits an adopted one. Sibling order changes: A, D, B, where D is a dummy over g1 and
    // g2, becomes A, B, g2, g1.
    for (int i = mChildren.GetCount() - 1; i >= 0; --i) {
        KZelAsfNode* child = mChildren[i];
        child->RemoveDummies(tInOffset, rInPreRotation);
        if (child->mDofCount > 0)
            continue;
        for (int j = child->mChildren.GetCount() - 1; j >= 0; --j) {
            KZelAsfNode* grandchild = child->mChildren[j];
            grandchild->mParentAxisMatrix = child->mParentAxisMatrix;
            grandchild->mParentInverseAxisMatrix = child->mParentInverseAxisMatrix;
            // Both offsets are still unturned, so they simply add: (0, 2, 0) and (0, 3, 0) give
            // (0, 5, 0).
            grandchild->mParentOffset = grandchild->mParentOffset + child->mParentOffset;
            grandchild->mParentOffset[3] = 1.0;
            if (!AddChild(grandchild)) {
                // Out of memory: the bone stays where it was, with its old parent.
                continue;
            }
            // Without this the dummy's destructor would also free the bone that now hangs here.
            child->mChildren.RemoveAt(j);
            if (!tInOffset)
                grandchild->mStaticTranslation =
                    Times(grandchild->mParentOffset, grandchild->mParentInverseAxisMatrix);
            if (!rInPreRotation)
                grandchild->mStaticRotation = RestRotation(*grandchild);
        }
        if (child->mChildren.GetCount() > 0)
            continue;
        mChildren.RemoveAt(i);
        ZelSdkFreeObject(child);
    }
}

} // namespace zelsdk_2012_0
