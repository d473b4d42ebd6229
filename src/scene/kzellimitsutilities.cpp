/*
 * Presents one node's translation, rotation and scaling limits through calls that take the kind as
 * a parameter, and fills the kinds that are not active from the node's current pose. Minimum,
 * maximum and enable go to the limits object for all three kinds, while the rotation default, axis
 * and order are kept on the limited node itself. The pose calculation first picks an end point
 * from the children or the geometry, then builds a frame whose first axis points at it. That frame
 * is stored as pre- and post-rotation, so automatic rotation leaves the rotation minimum and
 * maximum alone.
 */
#include "scene/kzellimitsutilities.h"

#include "geometry/kzelgeometry.h"
#include "math/kgekernels.h"
#include "math/kgematrix.h"
#include "math/kgetransformutils.h"
#include "math/kgevector.h"
#include "math/kmeuler.h"
#include "math/kzellimits.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelskeleton.h"

#include <cmath>

namespace zelsdk_2012_0 {

namespace {

// Gives null both for null limits and for a value outside the three kinds, so callers need just
// one test before using the result.
KZelLimits* Of(KZelNodeLimits* limits, KZelLimitsUtilities::ELimitType type)
{
    if (!limits)
        return nullptr;
    switch (type) {
    case KZelLimitsUtilities::eLimitTranslation:
        return &limits->mTranslationLimits;
    case KZelLimitsUtilities::eLimitRotation:
        return &limits->mRotationLimits;
    case KZelLimitsUtilities::eLimitScaling:
        return &limits->mScalingLimits;
    }
    return nullptr;
}

// Leaves the fourth component out, because end points carry 1 there: (3, 4, 0, 1) measures 5.
double Length3(const KZelVector4& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

/// The classes a child's translation is kept in.
enum EChildClass
{
    // Serves twice: as the slot every child competes in, and as the class of a child whose
    // attribute is neither marker nor skeleton.
    eAnyChild,
    eNoAttribute,
    eMarkerChild,
    eRootSkeleton,
    eOtherSkeleton,
    eChildClassCount
};

// A skeleton attribute that is not a root, or that fails the cast, counts as eOtherSkeleton.
int ClassOf(const KZelNode& node)
{
    const KZelNodeAttribute* attribute = node.GetNodeAttribute();
    if (!attribute)
        return eNoAttribute;
    if (attribute->GetAttributeType() == KZelNodeAttribute::eAttributeMarker)
        return eMarkerChild;
    if (attribute->GetAttributeType() == KZelNodeAttribute::eAttributeSkeleton) {
        const KZelSkeleton* skeleton = dynamic_cast<const KZelSkeleton*>(attribute);
        return skeleton && skeleton->GetSkeletonType() == KZelSkeleton::eSkeletonRoot ? eRootSkeleton
                                                                                       : eOtherSkeleton;
    }
    return eAnyChild;
}

// The conversion fills an array of doubles; just the three angles are taken over and the fourth
// component is set to 0.
KZelVector4 EulerXYZ(const KgeRMatrix& m)
{
    double angles[4] = {0.0, 0.0, 0.0, 0.0};
    KgeRMatrixToEulerXYZ(angles, m);
    return KZelVector4(angles[0], angles[1], angles[2], 0.0);
}

} // namespace

// Null limits are accepted: the setters then do nothing and the getters return their fallback
// values.
KZelLimitsUtilities::KZelLimitsUtilities(KZelNodeLimits* limits) : mLimits(limits) {}

KZelNode* KZelLimitsUtilities::Limited() const { return mLimits ? mLimits->GetLimitedNode() : nullptr; }

// Automatic is stored as the inverse of the active flag, so there is no separate state to keep in
// step. Going back to automatic clears the flag but leaves the node's rotation space setting as it
// is.
void KZelLimitsUtilities::SetAuto(ELimitType type, bool automatic)
{
    if (!mLimits)
        return;
    if (type == eLimitTranslation) {
        mLimits->SetTranslationLimitActive(!automatic);
    } else if (type == eLimitScaling) {
        mLimits->SetScalingLimitActive(!automatic);
    } else if (type == eLimitRotation) {
        mLimits->SetRotationLimitActive(!automatic);
        if (!automatic && Limited())
            Limited()->SetUseRotationSpaceForLimitOnly(KZelNode::eSourcePivot, true);
    }
}

bool KZelLimitsUtilities::GetAuto(ELimitType type) const
{
    if (!mLimits)
        return true;
    switch (type) {
    case eLimitTranslation:
        return !mLimits->GetTranslationLimitActive();
    case eLimitRotation:
        return !mLimits->GetRotationLimitActive();
    case eLimitScaling:
        return !mLimits->GetScalingLimitActive();
    }
    return true;
}

// The early return compares with whether any switch is set. With just the X minimum active,
// enabling changes nothing and the other five stay off, while disabling clears all six.
void KZelLimitsUtilities::SetEnable(ELimitType type, bool enable)
{
    KZelLimits* limits = Of(mLimits, type);
    if (!limits || limits->GetLimitSomethingActive() == enable)
        return;
    limits->SetLimitMinActive(enable, enable, enable);
    limits->SetLimitMaxActive(enable, enable, enable);
}

bool KZelLimitsUtilities::GetEnable(ELimitType type) const
{
    const KZelLimits* limits = Of(mLimits, type);
    return limits && limits->GetLimitSomethingActive();
}

// For translation and scaling this collapses the range to a single value, so an earlier minimum
// and maximum are lost; set the default before them. For rotation the range is untouched, since
// the default lives in the node's pre-rotation.
void KZelLimitsUtilities::SetDefault(ELimitType type, const KZelVector4& value)
{
    if (type == eLimitRotation) {
        if (Limited())
            Limited()->SetPreRotation(KZelNode::eSourcePivot, value);
        return;
    }
    if (KZelLimits* limits = Of(mLimits, type)) {
        limits->SetLimitMin(value);
        limits->SetLimitMax(value);
    }
}

// Translation and scaling have no default of their own, so the minimum is returned: after SetMin
// the default reads as the new minimum.
KZelVector4 KZelLimitsUtilities::GetDefault(ELimitType type) const
{
    if (type == eLimitRotation)
        return Limited() ? Limited()->GetPreRotation(KZelNode::eSourcePivot) : KZelVector4();
    const KZelLimits* limits = Of(mLimits, type);
    return limits ? limits->GetLimitMin() : KZelVector4();
}

void KZelLimitsUtilities::SetMin(ELimitType type, const KZelVector4& value)
{
    if (KZelLimits* limits = Of(mLimits, type))
        limits->SetLimitMin(value);
}

KZelVector4 KZelLimitsUtilities::GetMin(ELimitType type) const
{
    const KZelLimits* limits = Of(mLimits, type);
    return limits ? limits->GetLimitMin() : KZelVector4();
}

void KZelLimitsUtilities::SetMax(ELimitType type, const KZelVector4& value)
{
    if (KZelLimits* limits = Of(mLimits, type))
        limits->SetLimitMax(value);
}

KZelVector4 KZelLimitsUtilities::GetMax(ELimitType type) const
{
    const KZelLimits* limits = Of(mLimits, type);
    return limits ? limits->GetLimitMax() : KZelVector4();
}

void KZelLimitsUtilities::SetRotationType(ERotationType type)
{
    if (Limited())
        Limited()->SetRotationOrder(KZelNode::eSourcePivot, type == eRotationSpheric ? eSphericXYZ : eEulerXYZ);
}

// Translates by name because the two enums number their values the other way round: spheric is 0
// here and 1 in the clamp type, so a cast would swap them.
KZelLimitsUtilities::ERotationType KZelLimitsUtilities::GetRotationType() const
{
    return GetRotationClampType() == eRotationClampSpheric ? eRotationSpheric : eRotationEuler;
}

// The order starts as Euler, so without a limited node the answer is Euler; any order other than
// spheric XYZ reads as Euler too.
KZelLimitsUtilities::ERotationClampType KZelLimitsUtilities::GetRotationClampType() const
{
    ERotationOrder order = eEulerXYZ;
    if (Limited())
        Limited()->GetRotationOrder(KZelNode::eSourcePivot, order);
    return order == eSphericXYZ ? eRotationClampSpheric : eRotationClampEuler;
}

void KZelLimitsUtilities::SetRotationAxis(const KZelVector4& axis)
{
    if (Limited())
        Limited()->SetPostRotation(KZelNode::eSourcePivot, axis);
}

KZelVector4 KZelLimitsUtilities::GetRotationAxis() const
{
    return Limited() ? Limited()->GetPostRotation(KZelNode::eSourcePivot) : KZelVector4();
}

// The comparison is strict, so of several equally long points the first one wins. The fallback for
// missing geometry has zero length by Length3, which UpdateAutomatic takes as having no end point.
KZelVector4 KZelLimitsUtilities::GetEndSite(KZelNode* node) const
{
    const KZelGeometry* geometry = node ? node->GetGeometry() : nullptr;
    if (!geometry || geometry->GetControlPointsCount() <= 0)
        return KZelVector4(0.0, 0.0, 0.0, 1.0);
    KZelVector4 longest(0.0, 0.0, 0.0, 0.0);
    double longestLength = 0.0;
    for (int i = 0; i < geometry->GetControlPointsCount(); ++i) {
        const KZelVector4 point = geometry->GetControlPointAt(i);
        if (point.Length() > longestLength) {
            longest = point;
            longestLength = point.Length();
        }
    }
    return longest;
}

// Takes the longest child of the node's own class if one has a length above 0, then the longest
// child of any class, then the end site. A root skeleton with a marker child at distance 5 and a
// root skeleton child at distance 3 gets 3; without the latter it gets 5.
KZelVector4 KZelLimitsUtilities::GetEndPointTranslation(KZelNode* node) const
{
    if (!node)
        return GetEndSite(node);
    KZelVector4 longest[eChildClassCount];
    double length[eChildClassCount] = {0.0, 0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < node->GetChildCount(); ++i) {
        KZelNode* child = node->GetChild(i);
        // At the largest time no curve counts.
        const KZelVector4 translation = child->EvaluateLocalTranslation(kTimeInfinite, KZelNode::eSourcePivot);
        const double childLength = Length3(translation);
        // Each child competes in the common slot and in that of its class. A child of class
        // eAnyChild meets the same slot twice, where the strict comparison makes the second pass
        // do nothing.
        for (int kind : {static_cast<int>(eAnyChild), ClassOf(*child)}) {
            if (childLength > length[kind]) {
                length[kind] = childLength;
                longest[kind] = translation;
            }
        }
    }
    const int own = ClassOf(*node);
    const int first = own == eMarkerChild || own == eRootSkeleton || own == eOtherSkeleton || own == eNoAttribute
                          ? own
                          : static_cast<int>(eAnyChild);
    for (int kind : {first, static_cast<int>(eAnyChild)}) {
        // A vector is read just when its length was recorded, so children that all sit at the
        // origin lead on to the end site.
        if (length[kind] > 0.0)
            return KZelVector4(longest[kind][0], longest[kind][1], longest[kind][2], 1.0);
    }
    return GetEndSite(node);
}

// Minimum and maximum are written to the viewed limits, but the rotations to the node passed in,
// so the two must belong together. Each kind is handled on its own: an active one keeps its values
// while the others are refreshed.
void KZelLimitsUtilities::UpdateAutomatic(KZelNode* node)
{
    if (!mLimits || !node || !node->GetParent())
        return;
    const bool translationActive = mLimits->GetTranslationLimitActive();
    const bool rotationActive = mLimits->GetRotationLimitActive();
    const bool scalingActive = mLimits->GetScalingLimitActive();
    if (translationActive && rotationActive && scalingActive)
        return;
    // Both transforms are read before the rotation branch writes to the node, so the frame comes
    // from the pose as it was on entry.
    const KZelXMatrix parentGlobal = node->GetParent()->EvaluateGlobalTransform(kTimeInfinite, KZelNode::eSourcePivot);
    const KZelXMatrix nodeGlobal = node->EvaluateGlobalTransform(kTimeInfinite, KZelNode::eSourcePivot);
    if (!translationActive) {
        const KZelVector4 t = node->EvaluateLocalTranslation(kTimeInfinite, KZelNode::eSourcePivot);
        mLimits->mTranslationLimits.SetLimitMin(t);
        mLimits->mTranslationLimits.SetLimitMax(t);
    }
    if (!rotationActive) {
        const KZelVector4 end = GetEndPointTranslation(node);
        const double endLength = Length3(end);
        // The offset from parent to node in global space, that is, the direction in which the
        // incoming bone runs.
        KgeTVector d(nodeGlobal.GetT()[0] - parentGlobal.GetT()[0], nodeGlobal.GetT()[1] - parentGlobal.GetT()[1],
                     nodeGlobal.GetT()[2] - parentGlobal.GetT()[2]);
        const double distance = KgeTVectorLength(d);
        KgeRMatrix nodeRotation;
        KgeRMatrix parentRotation;
        KgeSetRM(nodeRotation, nodeGlobal);
        KgeSetRM(parentRotation, parentGlobal);
        // Starts as the node's own rotation, which remains the result when there is no end point;
        // the post-rotation below then comes out as zero angles.
        KgeRMatrix m = nodeRotation;
        if (endLength > 0.0) {
            const KgeTVector direction(end[0] / endLength, end[1] / endLength, end[2] / endLength);
            KgeTVector u;
            KgeTVectorMultRMatrix(u, nodeRotation, direction);
            KgeTVector w;
            bool framed = false;
            // Guards the division; a node sitting on its parent has no incoming direction and
            // takes the fallback below.
            if (distance > 0.0) {
                KgeTVectorScale(d, d, 1.0 / distance);
                // The axis w is normal to the plane of the incoming and outgoing directions. It
                // has zero length when they are parallel, as in a straight chain, and then no
                // plane exists to build the frame from.
                KgeTVectorCross(w, d, u);
                if (KgeTVectorLength(w) > 0.0) {
                    KgeTVectorNormalize(w, w);
                    KgeTVector v;
                    // Crossing w with u gives a right-handed orthonormal frame. For d = (1, 0, 0)
                    // and u = (0, 1, 0), w is (0, 0, 1) and v is (-1, 0, 0).
                    KgeTVectorCross(v, w, u);
                    // The axes go into the first three rows, each row being four doubles wide; the
                    // remaining entries keep what was copied from the node's rotation.
                    double* rows = m;
                    for (int column = 0; column < 3; ++column) {
                        rows[column] = u[column];
                        rows[4 + column] = v[column];
                        rows[8 + column] = w[column];
                    }
                    framed = true;
                }
            }
            // Without a bending plane, the node's rotation is turned just as far as needed to
            // bring its first axis onto u.
            if (!framed) {
                const double* rows = nodeRotation;
                KgeQuaternion q;
                GetQuaternionFromPositionToPosition(q, KgeTVector(rows[0], rows[1], rows[2]), u);
                KgeRMatrix turn;
                KgeQuaternionToRMatrix(turn, q);
                KgeRMatrixMult(m, turn, nodeRotation);
            }
        }
        // The same frame is expressed twice: relative to the parent for the pre-rotation, and
        // relative to the node for the post-rotation.
        KgeRMatrix relative;
        KgeRMatrixMultTranspose(relative, parentRotation, m);
        node->SetPreRotation(KZelNode::eSourcePivot, EulerXYZ(relative));
        KgeRMatrixMultTranspose(relative, nodeRotation, m);
        node->SetPostRotation(KZelNode::eSourcePivot, EulerXYZ(relative));
        // Replaces the previous length even when there is no end point, in which case it becomes
        // 0.
        mAxisLength = endLength;
        // A node at its parent's position gets the spheric order. The test still works here
        // because distance keeps its original value after d was normalised.
        node->SetRotationOrder(KZelNode::eSourcePivot, distance <= 0.0 ? eSphericXYZ : eEulerXYZ);
    }
    if (!scalingActive) {
        const KZelVector4 s = node->EvaluateLocalScaling(kTimeInfinite, KZelNode::eSourcePivot);
        mLimits->mScalingLimits.SetLimitMin(s);
        mLimits->mScalingLimits.SetLimitMax(s);
    }
}

} // namespace zelsdk_2012_0
