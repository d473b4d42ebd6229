/*
 * Folds what one pivot set adds over the other into a node's translation, rotation and scaling,
 * both curves and static values, so that the pivots can then be cleared.
 * ResetPivotSetAndConvertAnimation runs the full sequence: it clears the destination set,
 * activates the source set, converts the subtree once per animation stack, clears the source set
 * and refreshes the properties. The conversion collects differences as matrices in a curve filter
 * and runs it only when something calls for it. ConvertPivotAnimation is a separate, simpler route
 * without a named take. The source pivots must stay untouched until the last take is converted,
 * since each take reads them again.
 */
#include "scene/kzelnode.h"

#include "animation/filters/kfcurvefiltermatrixconverter.h"
#include "animation/filters/kfcurvefilterunroll.h"
#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelskin.h"
#include "math/kmeuler.h"
#include "scene/kzelconversionutils.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"

#include <cmath>

namespace zelsdk_2012_0 {

namespace {

using zelconversion::Rotation;
using zelconversion::Translation;
typedef KZelAnimCurveFilterMatrixConverter::EMatrixID EMatrixID;

// There are two sets, so the one converted from follows from the target.
KZelNode::EPivotSet Other(KZelNode::EPivotSet set)
{
    return set == KZelNode::eSourcePivot ? KZelNode::eDestinationPivot : KZelNode::eSourcePivot;
}

bool Active(const KZelNode& node, KZelNode::EPivotSet set)
{
    // Starts as inactive, so a set counts as active only when GetPivotState says so.
    KZelNode::EPivotState state = KZelNode::ePivotInactive;
    node.GetPivotState(set, state);
    return state == KZelNode::ePivotActive;
}

// Lets Counted and Change serve any of the pivot vectors through one piece of code.
typedef const KZelVector4& (KZelNode::*PivotVector)(KZelNode::EPivotSet) const;

/// A pivot vector of a set as a conversion counts it: a set that is not active contributes
/// nothing.
KZelVector4 Counted(const KZelNode& node, KZelNode::EPivotSet set, PivotVector vector)
{
    return Active(node, set) ? (node.*vector)(set) : KZelVector4(0.0, 0.0, 0.0, 0.0);
}

/// What a vector of the set converted from adds over the same vector of the target set.
KZelVector4 Change(const KZelNode& node, KZelNode::EPivotSet from, KZelNode::EPivotSet target, PivotVector vector)
{
    // With both sets active, a source vector (1,2,3) and a target vector (0,0,1) give (1,2,2).
    // With the target inactive the result is (1,2,3).
    return Counted(node, from, vector) - Counted(node, target, vector);
}

// An exact comparison that ignores the fourth component, which some vectors here carry as 1.
bool IsZero(const KZelVector4& v)
{
    return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0;
}

// Strictly greater, so a difference of exactly the tolerance is not counted.
bool Beyond(const KZelVector4& v, double tolerance)
{
    return std::fabs(v[0]) > tolerance || std::fabs(v[1]) > tolerance || std::fabs(v[2]) > tolerance;
}

KZelVector4 Point(const KZelVector4& v)
{
    return KZelVector4(v[0], v[1], v[2], 1.0);
}

/// u = M.w with M the rotation matrix of the angles (row i, column j).
KZelVector4 Rotated(const KZelVector4& angles, const KZelVector4& w)
{
    // For a rotation matrix, M.w turns the opposite way from the row-vector product w.M, so the
    // operands cannot simply be exchanged.
    const KZelXMatrix m = Rotation(angles);
    KZelVector4 u;
    for (int i = 0; i < 3; ++i)
        u[i] = m.Get(i, 0) * w[0] + m.Get(i, 1) * w[1] + m.Get(i, 2) * w[2];
    return u;
}

/// The geometric matrix of a set: p to p.diag(gs).R(gr) + gt.
KZelXMatrix Geometric(const KZelNode& node, KZelNode::EPivotSet set)
{
    return KZelXMatrix(node.GetGeometricTranslation(set), node.GetGeometricRotation(set),
                       node.GetGeometricScaling(set));
}

/// The matrix equals the identity once its rotation is taken back through X-Y-Z angles.
bool RotationIsIdentity(const KZelXMatrix& matrix)
{
    // Only the rotation survives the trip through angles, so a translation in the matrix cannot
    // affect the answer. The nine entries may each be off by 1e-6, because a rotation multiplied
    // by its own inverse is seldom exact in floating point.
    double angles[3];
    KgeAMatrixToEulerXYZ(angles, matrix);
    const KZelXMatrix rebuilt = Rotation(KZelVector4(angles[0], angles[1], angles[2], 0.0));
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (std::fabs(rebuilt.Get(i, j) - (i == j ? 1.0 : 0.0)) > 1e-6)
                return false;
        }
    }
    return true;
}

// The sampling step is one frame: a rate of 25 gives a period of 0.04 seconds. The rate must not
// be zero, as it is the divisor.
void Configure(KZelAnimCurveFilterMatrixConverter& converter, double frameRate, bool keyReduce)
{
    KTime period;
    period.SetSecondDouble(1.0 / frameRate);
    converter.SetResamplingPeriod(period);
    converter.SetGenerateLastKeyExactlyAtEndTime(true);
    converter.SetApplyUnroll(true);
    converter.SetApplyConstantKeyReducer(keyReduce);
    converter.SetResampleTranslation(false);
}

void SetSource(KZelAnimCurveFilterMatrixConverter& converter, EMatrixID id,
               KZelXMatrix matrix)
{
    converter.SetSourceMatrix(static_cast<EMatrixID>(id), matrix);
}

/// Raises the translation channels (or every key of their curves) of the take's existing
/// "Lcl Translation" curve node, in single precision as the curves hold them.
void RaiseTranslation(KZelNode& node, const char* take, const KZelVector4& d)
{
    // False means that no curve node is created: a take that does not animate the translation is
    // left alone, and the static property is the caller's concern.
    KZelAnimCurveNode* curveNode = node.LclTranslation.GetCurveNode(false, take);
    if (!curveNode)
        return;
    for (unsigned int c = 0; c < 3; ++c) {
        const float shift = static_cast<float>(d[c]);
        KZelAnimCurve* curve = curveNode->GetCurve(c, 0, nullptr);
        // A channel without a curve still has a static value in the curve node, and that is raised
        // instead.
        if (!curve) {
            KZelProperty channel = zelconversion::Channel(*curveNode, c);
            if (channel.IsValid())
                zelconversion::SetChannelValue(channel, static_cast<float>(zelconversion::ChannelValue(channel)) + shift);
            continue;
        }
        // A curve without keys holds the channel at a value of its own, which must move too.
        if (curve->KeyGetCount() == 0) {
            if (KFCurve* engine = curve->GetKFCurve())
                engine->SetValue(engine->GetValue() + shift);
        }
        // Each key gets the same amount, which moves the curve without changing its shape.
        for (int k = 0; k < curve->KeyGetCount(); ++k)
            curve->KeyIncValue(k, shift);
    }
}

/// The property takes the curve node's X, Y and Z channel values; a channel that cannot be
/// read keeps the property's component.
void PropertyFromChannels(KZelTypedProperty<zelVectorTemplate3<double>>& property, KZelAnimCurveNode& curveNode)
{
    // Starts from the current property so that a component whose channel cannot be read is written
    // back unchanged.
    zelVectorTemplate3<double> value = property.Get();
    for (unsigned int c = 0; c < 3; ++c) {
        KZelProperty channel = zelconversion::Channel(curveNode, c);
        double component = 0.0;
        if (channel.IsValid() && channel.Get(&component, eZelTypeDouble))
            value[c] = component;
    }
    property.Set(value);
}

/// The properties of the subtree take the values of its source sets.
void PropertiesFromPivotsRecursive(KZelNode& node)
{
    node.UpdatePropertiesFromPivotsAndLimits();
    for (int i = 0; i < node.GetChildCount(); ++i) {
        if (KZelNode* child = node.GetChild(i))
            PropertiesFromPivotsRecursive(*child);
    }
}

} // namespace

// Converts this node, then its children, on the curve nodes obtained with a null take name. The
// pivot vectors are only read here, so a child still finds its parent's original values.
void KZelNode::ConvertPivotAnimation(EPivotSet target, double frameRate, bool keyReduce)
{
    if (!GetScene())
        return;
    const EPivotSet from = Other(target);
    KZelAnimCurveFilterMatrixConverter converter;
    bool rotationConverted = false;

    // At this point d holds the rotation pivot change alone, which is what the geometry below
    // needs. The offsets and the parent's share are added afterwards and concern the curves only.
    KZelVector4 d = Change(*this, from, target, &KZelNode::GetRotationPivot);
    if (KZelGeometry* geometry = GetGeometry()) {
        const zelVectorTemplate3<double> scaling = LclScaling.Get();
        KZelVector4 q;
        // Takes the static scaling out of the shift, with a zero scale treated as 1 to avoid
        // dividing by it: d (2,4,6) with scaling (2,0,3) gives (1,4,2).
        for (int i = 0; i < 3; ++i)
            q[i] = d[i] / (scaling[i] == 0.0 ? 1.0 : scaling[i]);
        const KZelVector4 shift = Active(*this, from) ? Rotated(GetPostRotation(from), q) : q;
        KZelXMatrix pivot;
        geometry->GetPivot(pivot);
        KZelVector4 t = pivot.GetT();
        for (int i = 0; i < 3; ++i)
            t[i] -= shift[i];
        pivot.SetT(t);
        geometry->SetPivot(pivot);
    }
    d += Change(*this, from, target, &KZelNode::GetRotationOffset);
    // A parent's pivot affects where its children sit, so the source set's turned pivot is taken
    // off and the target set's is put on. Activity is asked of the parent, whose state may differ
    // from this node's.
    if (KZelNode* parent = GetParent()) {
        if (Active(*parent, from))
            d -= Rotated(parent->GetPostRotation(from), parent->GetRotationPivot(from));
        if (Active(*parent, target))
            d += Rotated(parent->GetPostRotation(target), parent->GetRotationPivot(target));
    }
    const KZelVector4 preFrom = Counted(*this, from, &KZelNode::GetPreRotation);
    const KZelVector4 preTo = Counted(*this, target, &KZelNode::GetPreRotation);
    // When neither set turns the node there is nothing for the filter to do, and the flag stays
    // down so that its curves are not resampled for no reason.
    if (!IsZero(preFrom) || !IsZero(preTo)) {
        SetSource(converter, KZelAnimCurveFilterMatrixConverter::ePreRotation,
                  Rotation(preFrom) * Rotation(preTo).Inverse());
        rotationConverted = true;
    }
    const KZelVector4 postFrom = Counted(*this, from, &KZelNode::GetPostRotation);
    const KZelVector4 postTo = Counted(*this, target, &KZelNode::GetPostRotation);
    if (!IsZero(postFrom) || !IsZero(postTo)) {
        SetSource(converter, KZelAnimCurveFilterMatrixConverter::ePostRotation,
                  Rotation(postTo).Inverse() * Rotation(postFrom));
        rotationConverted = true;
    }
    Configure(converter, frameRate, keyReduce);

    KZelAnimCurveNode* nodes[3] = {LclTranslation.GetCurveNode(true, nullptr), LclRotation.GetCurveNode(true, nullptr),
                                   LclScaling.GetCurveNode(true, nullptr)};
    // The shift is applied before the filter runs, so the filter receives curves that are already
    // moved. Without any rotation to convert, this shift is the whole change to the curves.
    RaiseTranslation(*this, nullptr, d);
    if (rotationConverted && nodes[0] && nodes[1] && nodes[2])
        converter.Apply(nodes);
    for (int i = 0; i < GetChildCount(); ++i) {
        if (KZelNode* child = GetChild(i))
            child->ConvertPivotAnimation(target, frameRate, keyReduce);
    }
}

// Also raises the static translation in every node of the subtree, which suits a single take; a
// caller with several takes needs ConvertPivotAnimationOfTake to limit that to one of them.
void KZelNode::ConvertPivotAnimationRecursive(const char* takeName, EPivotSet target, double frameRate,
                                              bool keyReduce)
{
    ConvertPivotAnimationOfTake(takeName, target, frameRate, keyReduce, true);
}

// Converts this node and then its descendants for one take, passing the same raiseProperty down.
// Nothing happens to a node outside a scene.
void KZelNode::ConvertPivotAnimationOfTake(const char* takeName, EPivotSet target, double frameRate, bool keyReduce,
                                           bool raiseProperty)
{
    if (!GetScene())
        return;
    ConvertPivotAnimationRecursiveWrapper(takeName, target, frameRate, keyReduce, raiseProperty);
    for (int i = 0; i < GetChildCount(); ++i) {
        if (KZelNode* child = GetChild(i))
            child->ConvertPivotAnimationOfTake(takeName, target, frameRate, keyReduce, raiseProperty);
    }
}

// Handles this node alone, whatever its name says; ConvertPivotAnimationOfTake does the walking.
// It fills the filter with the differences between the sets, decides whether it must run, and adds
// the rotation offset at the end.
void KZelNode::ConvertPivotAnimationRecursiveWrapper(const char* takeName, EPivotSet target, double frameRate,
                                                     bool keyReduce, bool raiseProperty)
{
    // Brings the properties in line with the pivot sets before the code below reads any of them.
    UpdatePropertiesFromPivotsAndLimits();
    const EPivotSet from = Other(target);
    KZelAnimCurveFilterMatrixConverter converter;
    bool converted = false;

    const KZelVector4 d = Change(*this, from, target, &KZelNode::GetRotationPivot);
    // Differences within 1e-6 are dropped, so rounding noise alone does not cause the curves to be
    // resampled. From here on, converted records that at least one difference requires the filter.
    if (Beyond(d, 1e-6)) {
        SetSource(converter, KZelAnimCurveFilterMatrixConverter::eRotationPivot, Translation(d));
        converted = true;
    }
    if (KZelGeometry* geometry = GetGeometry()) {
        KZelXMatrix pivot;
        geometry->GetPivot(pivot);
        KZelXMatrix a;
        KZelXMatrix b;
        if (Active(*this, from))
            a = Geometric(*this, from);
        if (Active(*this, target))
            b = Geometric(*this, target);
        // An inactive set leaves its matrix at the identity. When both sets have the same
        // geometric transform, b.Inverse() * a cancels out and the pivot keeps its value;
        // otherwise the difference moves into the geometry, since curves cannot hold it.
        KZelXMatrix moved = b.Inverse() * a * pivot;
        geometry->SetPivot(moved);
        geometry->ApplyPivot();
    }
    const KZelVector4 s = Change(*this, from, target, &KZelNode::GetScalingPivot);
    if (Beyond(s, 1e-6)) {
        SetSource(converter, KZelAnimCurveFilterMatrixConverter::eScalingPivot, Translation(s));
        converted = true;
    }
    // The rotation offset is not given to the filter: being a plain shift, it is added straight to
    // the translation at the end of the method. The scaling offset does go through the filter.
    const KZelVector4 o = Change(*this, from, target, &KZelNode::GetRotationOffset);
    const KZelVector4 g = Change(*this, from, target, &KZelNode::GetScalingOffset);
    if (Beyond(g, 1e-6)) {
        SetSource(converter, KZelAnimCurveFilterMatrixConverter::eScalingOffset, Translation(g));
        converted = true;
    }
    if (RotationActive.Get()) {
        // A set contributes no rotation when it is inactive or when its pre- and post-rotations
        // serve the limits only.
        const auto counted = [&](EPivotSet set, const KZelVector4& v) {
            return Active(*this, set) && !GetUseRotationSpaceForLimitOnly(set) ? v : KZelVector4();
        };
        const KZelVector4 preFrom = counted(from, GetPreRotation(from));
        const KZelVector4 preTo = counted(target, GetPreRotation(target));
        if (!IsZero(preFrom) || !IsZero(preTo)) {
            const KZelXMatrix c = Rotation(preFrom) * Rotation(preTo).Inverse();
            // When the two pre-rotations cancel, they are passed on under the offset identifier
            // and do not by themselves make the filter run. With (90,0,0) in both sets c is the
            // identity; with (90,0,0) against zero c is a quarter turn, goes in as ePreRotation
            // and sets converted.
            if (RotationIsIdentity(c)) {
                SetSource(converter, KZelAnimCurveFilterMatrixConverter::eOffsetPreRotation, Rotation(preFrom));
            } else {
                SetSource(converter, KZelAnimCurveFilterMatrixConverter::ePreRotation, c);
                converted = true;
            }
        }
        const KZelVector4 postFrom = counted(from, GetPostRotation(from));
        const KZelVector4 postTo = counted(target, GetPostRotation(target));
        if (!IsZero(postFrom) || !IsZero(postTo)) {
            const KZelXMatrix c = Rotation(postTo) * Rotation(postFrom).Inverse();
            // The same choice as for the pre-rotations: a cancelling pair is only passed along,
            // while a real difference forces the conversion.
            if (RotationIsIdentity(c)) {
                SetSource(converter, KZelAnimCurveFilterMatrixConverter::eOffsetPostRotation, Rotation(postTo).Inverse());
            } else {
                SetSource(converter, KZelAnimCurveFilterMatrixConverter::ePostRotation, c);
                converted = true;
            }
        }
    }
    Configure(converter, frameRate, keyReduce);

    // Like the pre- and post-rotations, an order counts only while rotation is on: a node
    // with rotation off turns by its plain X-Y-Z angles.
    const auto orderOf = [&](EPivotSet set) {
        ERotationOrder order = eEulerXYZ;
        GetRotationOrder(set, order);
        return !RotationActive.Get() || GetUseRotationSpaceForLimitOnly(set) ? 0 : static_cast<int>(order);
    };
    const int sourceOrder = orderOf(from);
    const int destinationOrder = orderOf(target);
    converter.SetSrcRotateOrder(2 * sourceOrder);
    converter.SetDestRotateOrder(2 * destinationOrder);
    // A change of order alone gives new angles for the same orientation, so the filter is forced
    // even when every matrix difference is nil.
    if (sourceOrder != destinationOrder) {
        converted = true;
        converter.SetForceApply(true);
    }

    const EQuaternionInterpolation quatFrom = GetQuaternionInterpolation(from);
    const EQuaternionInterpolation quatTo = GetQuaternionInterpolation(target);
    bool apply = true;
    // With equal interpolation the filter is needed only if a difference was found above. With
    // unequal interpolation it runs in any case, because the rotation keys must be computed anew.
    if (quatFrom == quatTo) {
        // The node is looked up without creating it: a take with no rotation curves has nothing to
        // mark or unroll.
        KZelAnimCurveNode* rotation = quatFrom != eQuatInterpOff ? LclRotation.GetCurveNode(false, takeName) : nullptr;
        if (rotation) {
            rotation->SetQuaternionInterpolation(static_cast<unsigned short>(quatFrom));
            KZelAnimCurveFilterUnroll unroll;
            // Called through the base class so that its Apply for a single curve node is the one
            // found.
            static_cast<KZelAnimCurveFilter&>(unroll).Apply(*rotation);
        }
        apply = converted;
    } else {
        converter.SetForceApply(true);
    }

    if (apply) {
        // True asks for missing curve nodes to be created, as the filter takes translation,
        // rotation and scaling together.
        KZelAnimCurveNode* nodes[3] = {LclTranslation.GetCurveNode(true, takeName),
                                       LclRotation.GetCurveNode(true, takeName), LclScaling.GetCurveNode(true, takeName)};
        // The rotation keys still follow the source interpolation at this point, so the node is
        // marked with it before the filter reads them.
        if (nodes[1])
            nodes[1]->SetQuaternionInterpolation(static_cast<unsigned short>(quatFrom));
        bool temporary = false;
        // One missing node causes all three to be replaced, so the filter does not mix nodes of
        // the take with temporary ones.
        if (!nodes[0] || !nodes[1] || !nodes[2]) {
            // Without a take to hold them, the static values go through curve nodes of their own.
            nodes[0] = KZelAnimCurveNode::CreateTypedCurveNode(LclTranslation, GetScene());
            nodes[1] = KZelAnimCurveNode::CreateTypedCurveNode(LclRotation, GetScene());
            nodes[2] = KZelAnimCurveNode::CreateTypedCurveNode(LclScaling, GetScene());
            if (nodes[1])
                nodes[1]->SetQuaternionInterpolation(static_cast<unsigned short>(quatFrom));
            temporary = true;
        }
        if (nodes[0] && nodes[1] && nodes[2]) {
            converter.Apply(nodes);
            // The static values follow the converted channels. For temporary nodes this is the
            // only way the result is kept, so it has to come before they are destroyed.
            PropertyFromChannels(LclTranslation, *nodes[0]);
            PropertyFromChannels(LclRotation, *nodes[1]);
            PropertyFromChannels(LclScaling, *nodes[2]);
        }
        if (temporary) {
            // Only the nodes created here are destroyed; those that belong to the take stay.
            // Creation may have failed for some, hence the test.
            for (KZelAnimCurveNode* node : nodes) {
                if (node)
                    node->Destroy();
            }
        }
    }

    // Has to follow the write-back above, which replaces LclTranslation and would wipe out an
    // offset added earlier.
    RaiseTranslation(*this, takeName, o);
    // Curves and property are raised separately: a static translation (1,0,0) with an offset
    // change of (0,5,0) becomes (1,5,0).
    if (raiseProperty) {
        const zelVectorTemplate3<double> t = LclTranslation.Get();
        LclTranslation.Set(zelVectorTemplate3<double>(t[0] + o[0], t[1] + o[1], t[2] + o[2]));
    }
}

// Gives one set neutral values throughout the subtree: zero for vectors and angles, one for the
// geometric scaling, since a zero there would collapse the geometry.
void KZelNode::ResetPivotSet(EPivotSet set)
{
    SetRotationOrder(set, eEulerXYZ);
    const KZelVector4 zero(0.0, 0.0, 0.0, 0.0);
    SetRotationPivot(set, zero);
    SetScalingPivot(set, zero);
    SetRotationOffset(set, zero);
    SetScalingOffset(set, zero);
    SetGeometricTranslation(set, zero);
    SetGeometricRotation(set, zero);
    SetGeometricScaling(set, KZelVector4(1.0, 1.0, 1.0, 1.0));
    SetQuaternionInterpolation(set, eQuatInterpOff);
    // Rotations that serve only the limits were left out of the conversion, so they are not in the
    // curves and must keep their values here.
    if (!GetUseRotationSpaceForLimitOnly(set)) {
        SetPreRotation(set, zero);
        SetPostRotation(set, zero);
    }
    // The geometry has one pivot, not one per set, so resetting either set clears it.
    if (KZelGeometry* geometry = GetGeometry()) {
        KZelXMatrix identity;
        geometry->SetPivot(identity);
    }
    for (int i = 0; i < GetChildCount(); ++i) {
        if (KZelNode* child = GetChild(i))
            child->ResetPivotSet(set);
    }
}

// Moves each rotation pivot into the rotation offset, leaving the pivot at zero, and hands the
// resulting shift to the children. A node without a parent keeps its vectors and passes on zero.
// Skin clusters and bind poses are adjusted as well, because they store positions that depend on
// these vectors.
void KZelNode::SetRotationPivotAsCenterRecursive(KZelVector4 offset)
{
    KZelVector4 childOffset(0.0, 0.0, 0.0, 0.0);
    if (GetParent()) {
        // All five vectors are copied before the first setter runs, because the formulas below
        // need the old values throughout.
        const KZelVector4 rp = GetRotationPivot(eSourcePivot);
        const KZelVector4 ro = GetRotationOffset(eSourcePivot);
        const KZelVector4 sp = GetScalingPivot(eSourcePivot);
        const KZelVector4 so = GetScalingOffset(eSourcePivot);
        const KZelVector4 gt = GetGeometricTranslation(eSourcePivot);

        // With rp (1,0,0), ro (0,2,0) and no incoming offset the new rotation offset is (1,2,0).
        // With a zero scaling offset, childOffset is then (-1,0,0), which each child adds to its
        // own rotation offset.
        const KZelVector4 rotationOffset = Point(ro + rp + offset);
        SetRotationOffset(eSourcePivot, rotationOffset);
        SetRotationPivot(eSourcePivot, KZelVector4(0.0, 0.0, 0.0, 1.0));
        SetScalingPivot(eSourcePivot, Point(sp + so - rp));
        SetScalingOffset(eSourcePivot, KZelVector4(0.0, 0.0, 0.0, 1.0));
        SetGeometricTranslation(eSourcePivot, Point(gt + so - rp));
        childOffset = so - rp;
        // The value is added to and subtracted from translations, so its fourth component must not
        // contribute.
        childOffset[3] = 0.0;

        // Unless the node is a skeleton, the clusters that use it as their link get their link
        // matrix moved. The GetLink test skips clusters connected to the node for another purpose.
        if (!GetSkeleton()) {
            for (int i = 0; i < GetDstObjectCount(KZelCluster::ClassId); ++i) {
                KZelCluster* cluster = KZelCheckedCast<KZelCluster>(GetDstObject(KZelCluster::ClassId, i));
                if (!cluster || cluster->GetLink() != this)
                    continue;
                KZelXMatrix link;
                cluster->GetTransformLinkMatrix(link);
                link.SetT(link.GetT() + KZelVector4(rotationOffset[0], rotationOffset[1], rotationOffset[2], 0.0));
                cluster->SetTransformLinkMatrix(link);
            }
        }
        KZelGeometry* geometry = GetGeometry();
        // For a skinned geometry the stored matrices move against the geometric translation: where
        // that gained childOffset, the bind pose and cluster translations lose it. With
        // childOffset (-1,0,0), x drops by 1 in the one and rises by 1 in the others.
        if (geometry && geometry->GetDeformerCount(KZelDeformer::eSkin) > 0) {
            KArrayTemplate<KZelPose*> poses;
            KArrayTemplate<int> indices;
            KZelPose::GetBindPoseContaining(GetScene(), this, poses, indices);
            for (int p = 0; p < poses.GetCount(); ++p) {
                KZelPose* pose = poses[p];
                // The matrix is copied out before the entry is removed, then added again under the
                // same node with its new translation, which is held in row 3.
                KZelMatrix matrix = pose->GetMatrix(indices[p]);
                for (int j = 0; j < 3; ++j)
                    matrix.Set(3, j, matrix.Get(3, j) - childOffset[j]);
                pose->Remove(indices[p]);
                pose->Add(this, matrix, false, true);
            }
            for (int s = 0; s < geometry->GetDeformerCount(KZelDeformer::eSkin); ++s) {
                KZelSkin* skin = static_cast<KZelSkin*>(geometry->GetDeformer(s, KZelDeformer::eSkin));
                for (int c = 0; skin && c < skin->GetClusterCount(); ++c) {
                    KZelCluster* cluster = skin->GetCluster(c);
                    if (!cluster)
                        continue;
                    KZelXMatrix transform;
                    cluster->GetTransformMatrix(transform);
                    transform.SetT(transform.GetT() - childOffset);
                    cluster->SetTransformMatrix(transform);
                }
            }
        }
    }
    for (int i = 0; i < GetChildCount(); ++i) {
        if (KZelNode* child = GetChild(i))
            child->SetRotationPivotAsCenterRecursive(childOffset);
    }
}

// Bakes the source pivots of the subtree into the animation of every stack and leaves both sets
// neutral. The order of the steps is binding, as each relies on the state left by the one before.
void KZelNode::ResetPivotSetAndConvertAnimation(double frameRate, bool keyReduce, bool centring, bool resetLimits)
{
    KZelScene* scene = GetScene();
    if (!scene)
        return;
    // This step runs when centring is false. It has to come first, since the conversion must see
    // the pivots after they have been moved.
    if (!centring)
        SetRotationPivotAsCenterRecursive(KZelVector4(0.0, 0.0, 0.0, 0.0));
    // A neutral destination makes each difference equal to the source vector. The source set is
    // then activated because an inactive set would count as zero and its pivots would be lost.
    ResetPivotSet(eDestinationPivot);
    SetPivotStateRecursive(eSourcePivot, ePivotActive);
    const int stacks = scene->GetSrcObjectCount(KZelAnimStack::ClassId);
    // Without a stack there is no take to name, but the static values still need converting, so
    // one pass is made with a null take.
    if (stacks == 0)
        ConvertPivotAnimationOfTake(nullptr, eDestinationPivot, frameRate, keyReduce, true);
    for (int i = 0; i < stacks; ++i) {
        KZelObject* stack = scene->GetSrcObject(KZelAnimStack::ClassId, i);
        if (!stack)
            break;
        // The static translation takes the rotation offset once, with the first take.
        ConvertPivotAnimationOfTake(stack->GetName(), eDestinationPivot, frameRate, keyReduce, i == 0);
    }
    // Only after the last stack, since the conversion of each take reads the source set afresh.
    ResetPivotSet(eSourcePivot);
    // The conversion copied the pivots into the properties, and the translation now holds the
    // offsets: left there, a reload from the properties would apply them a second time.
    PropertiesFromPivotsRecursive(*this);
    // Comes after the properties were refreshed: ResetLimitsRecursive ends by loading the pivots
    // from the properties, and stale ones would bring the old pivots back.
    if (resetLimits)
        ResetLimitsRecursive(this);
}

// Switches every limit off and sets the bounds to neutral values throughout the subtree. A null
// node is accepted, so children are passed on without a test.
void KZelNode::ResetLimitsRecursive(KZelNode* node)
{
    if (!node)
        return;
    const zelVectorTemplate3<double> zero(0.0, 0.0, 0.0);
    const zelVectorTemplate3<double> one(1.0, 1.0, 1.0);
    node->TranslationActive.Set(false);
    for (auto* flag : {&node->TranslationMaxX, &node->TranslationMaxY, &node->TranslationMaxZ, &node->TranslationMinX,
                       &node->TranslationMinY, &node->TranslationMinZ})
        flag->Set(false);
    node->TranslationMax.Set(zero);
    node->TranslationMin.Set(zero);
    // Switching rotation off also means that a later take conversion ignores the node's rotation
    // order and its pre- and post-rotations.
    node->RotationActive.Set(false);
    for (auto* flag : {&node->RotationMaxX, &node->RotationMaxY, &node->RotationMaxZ, &node->RotationMinX,
                       &node->RotationMinY, &node->RotationMinZ})
        flag->Set(false);
    node->RotationMax.Set(zero);
    node->RotationMin.Set(zero);
    node->ScalingActive.Set(false);
    for (auto* flag : {&node->ScalingMaxX, &node->ScalingMaxY, &node->ScalingMaxZ, &node->ScalingMinX,
                       &node->ScalingMinY, &node->ScalingMinZ})
        flag->Set(false);
    // Scaling bounds rest at one rather than zero, as one is the scale that changes nothing.
    node->ScalingMax.Set(one);
    node->ScalingMin.Set(one);
    // The code above wrote to the properties only; this carries the values into the node's pivot
    // and limit data. It must follow the last Set.
    node->UpdatePivotsAndLimitsFromProperties();
    for (int i = 0; i < node->GetChildCount(); ++i)
        ResetLimitsRecursive(node->GetChild(i));
}

} // namespace zelsdk_2012_0
