/*
 * Converts a scene or a subtree from one length unit to another. The children of the given node
 * take the factor in their translation and scaling, curves included, and pass it on to what lies
 * below them; alternatively a conversion root takes it in its own scaling. A second pass over the
 * descendants adjusts values that node scaling does not reach, such as limits, clusters, lights
 * and camera planes, and the scene conversions then rescale the poses. Order matters: local
 * transforms are read before the scaling, pivots are set after it, and the scene's unit changes
 * last.
 */
#include "scene/kzelsystemunit.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "math/kzellimits.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelcamera.h"
#include "scene/kzelconversionutils.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzellimitsutilities.h"
#include "scene/kzelnode.h"
#include "scene/kzelobjectscontainer.h"
#include "scene/kzelpose.h"
#include "scene/kzelrootnodeutility.h"
#include "scene/kzelscene.h"

#include <cmath>
#include <vector>

namespace zelsdk_2012_0 {

using namespace zelconversion;

// Turns on each of the six adjustments that ConvertChildren tests. The values follow the
// declaration order of the options, so reordering the struct would silently reassign them once
// they are no longer all true.
const KZelSystemUnit::KZelUnitConversionOptions KZelSystemUnit::DefaultConversionOptions = {true, true, true,
                                                                                            true, true, true};

namespace {

const KArrayTemplate<int> kNoExclusion;

/// A key changed in place, as the curve engine announces it.
const int kKeyValueChanged = 0x2010;

KZelVector4 Vector(const zelVectorTemplate3<double>& v) { return KZelVector4(v[0], v[1], v[2], 0.0); }

zelVectorTemplate3<double> Times(const zelVectorTemplate3<double>& v, double factor)
{
    return zelVectorTemplate3<double>(v[0] * factor, v[1] * factor, v[2] * factor);
}

KZelVector4 Negated(const KZelVector4& v) { return KZelVector4(-v[0], -v[1], -v[2], 0.0); }

void ScaleProperty(KZelTypedProperty<zelVectorTemplate3<double>>& property, double factor)
{
    property.Set(Times(property.Get(), factor));
}

/// Values, keys and tangents times factor; a curve without keys scales its constant value.
void ScaleCurve(KZelAnimCurve& curve, double factor)
{
    // Keys and tangents take the same single-precision factor, which keeps each slope in
    // proportion to the values around it. The constant value of a keyless curve is multiplied in
    // double and rounded once.
    const float single = static_cast<float>(factor);
    if (KFCurve* fcurve = curve.GetKFCurve()) {
        if (fcurve->KeyGetCount() == 0) {
            fcurve->SetValue(static_cast<float>(fcurve->GetValue() * factor));
            return;
        }
        fcurve->KeyModifyBegin();
        for (int key = 0; key < fcurve->KeyGetCount(); ++key) {
            // In place: the tangents keep their slopes until scaled below.
            fcurve->InternalPriKeyGetPtr(key)->mValue *= single;
            // The write through the pointer goes past the curve's setters, so the change has to be
            // announced by hand.
            fcurve->CallbackAddEvent(kKeyValueChanged, key);
            fcurve->KeyMultTangeant(key, single);
        }
        fcurve->KeyModifyEnd();
        return;
    }
    // A curve of another implementation, through its own interface: it has no constant
    // value to scale.
    curve.KeyModifyBegin();
    for (int key = 0; key < curve.KeyGetCount(); ++key) {
        curve.KeySetValue(key, curve.KeyGetValue(key) * single);
        curve.KeyMultTangent(key, single);
    }
    curve.KeyModifyEnd();
}

/// The node's evaluated local transform at time 0 before conversion.
KZelXMatrix LocalTransformBeforeConversion(KZelNode& node)
{
    return node.EvaluateLocalTransform(KTime(0), KZelNode::eSourcePivot, false, true);
}

int EnumValue(const KZelObject& object, const char* name, int fallback)
{
    // Starts as the fallback, which is therefore the answer when Get writes nothing.
    int value = fallback;
    object.FindProperty(name).Get(&value, eZelTypeEnum);
    return value;
}

/// A layer above the base that multiplies its scaling onto the result below takes the factor
/// from that result; scaled itself, the factor would count twice.
bool MultipliesScalingBelow(const KZelAnimCurveNode& curveNode)
{
    KZelObject* object = curveNode.GetDstObject(KZelAnimLayer::ClassId);
    if (!object || !object->Is(KZelAnimLayer::ClassId))
        return false;
    auto* layer = static_cast<KZelAnimLayer*>(object);
    KZelObject* stack = layer->GetDstObject(KZelAnimStack::ClassId);
    // Source layer 0 of the stack is the base: nothing lies below it, so its own values must take
    // the factor. A layer outside any stack is treated the same way.
    if (!stack || stack->GetSrcObject(KZelAnimLayer::ClassId, 0) == layer)
        return false;
    int mode = EnumValue(*layer, "BlendMode", KZelAnimLayer::eBlendModeAdd);
    if (layer->GetBlendModeBypass(eZelTypeDouble3))
        mode = KZelAnimLayer::eBlendModeReplace;
    // Example with factor 100: a base scaling of 2 becomes 200, and a multiplying layer of 1.5
    // above it gives 300, which is 100 times the former 3. Scaling that layer too would give
    // 30000. A bypassed blend mode counts as replace, so such a layer does take the factor.
    return mode == KZelAnimLayer::eBlendModeAdd &&
           EnumValue(*layer, "ScaleAccumulationMode", KZelAnimLayer::eScaleAccumulateMultiply) ==
               KZelAnimLayer::eScaleAccumulateMultiply;
}

/// The scaling curve nodes whose values themselves take the factor.
KArrayTemplate<KZelAnimCurveNode*> ScaledSelves(const KArrayTemplate<KZelAnimCurveNode*>& curveNodes)
{
    KArrayTemplate<KZelAnimCurveNode*> scaled;
    for (int i = 0; i < curveNodes.GetCount(); ++i) {
        KZelAnimCurveNode* curveNode = curveNodes.GetAt(i);
        if (curveNode && !MultipliesScalingBelow(*curveNode))
            scaled.Add(curveNode);
    }
    return scaled;
}

bool Finite(const zelVectorTemplate3<double>& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

} // namespace

// Rejects zero, negative, infinite and NaN values in either member. The conversions test both
// units with this before they change anything, so a bad unit leaves the scene as it was.
bool KZelSystemUnit::IsConvertible() const
{
    return std::isfinite(mScaleFactor) && mScaleFactor > 0.0 && std::isfinite(mMultiplier) && mMultiplier > 0.0;
}

// Moves the factor into the root's children, so the root itself keeps its transform. With equal
// units only the two unit settings are written.
void KZelSystemUnit::ConvertScene(KZelScene* scene, const KZelUnitConversionOptions& options) const
{
    if (!scene)
        return;
    KZelGlobalSettings& settings = scene->GetGlobalSettings();
    const KZelSystemUnit source = settings.GetSystemUnit();
    if (!IsConvertible() || !source.IsConvertible())
        return;
    if (source != *this) {
        // Runs first so that the multiplier is already in the children's scaling when
        // ConvertChildren reads their local transforms; the pivots are then computed from the
        // multiplied state.
        ApplyMultiplier(scene->GetRootNode(), true);
        ConvertChildren(scene->GetRootNode(), source, false, options);
        AdjustPoses(scene, GetConversionFactorFrom(source));
    }
    // The source is a copy taken before the conversion, so it still holds the former unit here.
    settings.SetOriginalSystemUnit(source);
    settings.SetSystemUnit(*this);
}

// Converts only what hangs below the node. Poses and the scene's unit setting are left alone, so
// they stay the caller's concern.
void KZelSystemUnit::ConvertChildren(KZelNode* node, const KZelSystemUnit& source,
                                     const KZelUnitConversionOptions& options) const
{
    ConvertChildren(node, source, false, options);
}

// Leaves the children's translations, scalings and pivots untouched and puts the factor on the
// conversion root, which must pass the root node test. Unlike the other scene conversion, it does
// not record the original unit.
void KZelSystemUnit::ConvertScene(KZelScene* scene, KZelNode* conversionRoot,
                                  const KZelUnitConversionOptions& options) const
{
    if (!scene || !conversionRoot || !KZelRootNodeUtility::IsZelRootNode(conversionRoot))
        return;
    KZelGlobalSettings& settings = scene->GetGlobalSettings();
    const KZelSystemUnit source = settings.GetSystemUnit();
    if (source == *this || !IsConvertible() || !source.IsConvertible())
        return;
    const double factor = GetConversionFactor(mScaleFactor, source.mScaleFactor);
    // Replaces whatever scaling the root had, so the multiplier has to come afterwards: a factor
    // of 100 and a multiplier of 2 leave 200 on each axis.
    conversionRoot->LclScaling.Set(zelVectorTemplate3<double>(factor, factor, factor));
    ApplyMultiplier(conversionRoot, false);
    ConvertChildren(conversionRoot, source, true, options);
    AdjustPoses(scene, factor);
    settings.SetSystemUnit(*this);
}

// With adjustOnly the caller has already placed the factor on the node itself, so the first block,
// which would apply it again to the children, is skipped and only the per-descendant adjustments
// run.
void KZelSystemUnit::ConvertChildren(KZelNode* node, const KZelSystemUnit& source, bool adjustOnly,
                                     const KZelUnitConversionOptions& options) const
{
    if (source == *this || !node || !IsConvertible() || !source.IsConvertible())
        return;
    const double factor = GetConversionFactorFrom(source);
    KZelObjectsContainer container;
    if (!adjustOnly) {
        container.CollectFromNode(node, KZelObjectsContainer::eCollectChildren, kNoExclusion);
        // Taken before any curve or property changes, because AdjustPivots needs the old
        // transforms as its target. Entry i belongs to node i of the container, so the container
        // must not be refilled until the pivots are done.
        std::vector<KZelXMatrix> locals;
        for (int i = 0; i < container.mNodes.GetCount(); ++i)
            locals.push_back(LocalTransformBeforeConversion(*container.mNodes.GetAt(i)));
        ConvertAnimCurveNode(ScaledSelves(container.mSCurveNodes), factor);
        // Translation layers need no filter like the one for scaling: in a sum each term takes the
        // factor, as 100 * (a + b) = 100 * a + 100 * b.
        ConvertAnimCurveNode(container.mTCurveNodes, factor);
        ConvertSTProperties(container.mNodes, factor);
        for (int i = 0; i < container.mNodes.GetCount(); ++i)
            AdjustPivots(container.mNodes.GetAt(i), factor, locals[static_cast<size_t>(i)]);
        // These nodes take the factor in their scaling but not in their translation. Their scaling
        // property also takes the multiplier, since ApplyMultiplier reaches direct children only.
        if (options.mScaleRrsNodes) {
            container.Clear();
            container.CollectFromNode(node, KZelObjectsContainer::eCollectNonScalingDescendants, kNoExclusion);
            ConvertAnimCurveNode(ScaledSelves(container.mSCurveNodes), factor);
            ConvertSProperty(container.mNodes, factor * mMultiplier);
        }
    }
    container.Clear();
    container.CollectFromNode(node, KZelObjectsContainer::eCollectDescendants, kNoExclusion);
    for (int i = 0; i < container.mNodes.GetCount(); ++i) {
        KZelNode* descendant = container.mNodes.GetAt(i);
        if (options.mScaleLimits)
            AdjustLimits(descendant, factor);
        if (options.mScaleClusters)
            AdjustCluster(descendant, factor);
        if (options.mScaleLightIntensity)
            AdjustLightIntensity(descendant, factor);
        if (options.mScalePhotometricProperties)
            AdjustPhotometricLightProperties(descendant, factor);
        if (options.mScaleCameraClipPlanes)
            AdjustCameraClipPlanes(descendant, factor);
    }
}

// Changes the scaling property of either the node itself or its direct children, never both;
// curves are not touched. A multiplier of 1 returns before any node is collected.
void KZelSystemUnit::ApplyMultiplier(KZelNode* node, bool onChildren) const
{
    if (mMultiplier == 1.0 || !node)
        return;
    if (!onChildren) {
        ScaleProperty(node->LclScaling, mMultiplier);
        return;
    }
    KZelObjectsContainer container;
    container.CollectFromNode(node, KZelObjectsContainer::eCollectChildren, kNoExclusion);
    for (int i = 0; i < container.mNodes.GetCount(); ++i)
        ScaleProperty(container.mNodes.GetAt(i)->LclScaling, mMultiplier);
}

// Translation and scaling both take the factor: the first moves the node's origin, the second
// carries the factor to the geometry and to the nodes that inherit its scaling.
void KZelSystemUnit::ConvertSTProperties(const KArrayTemplate<KZelNode*>& nodes, double factor) const
{
    for (int i = 0; i < nodes.GetCount(); ++i) {
        if (KZelNode* node = nodes.GetAt(i)) {
            ScaleProperty(node->LclTranslation, factor);
            ScaleProperty(node->LclScaling, factor);
        }
    }
}

void KZelSystemUnit::ConvertSProperty(const KArrayTemplate<KZelNode*>& nodes, double factor) const
{
    for (int i = 0; i < nodes.GetCount(); ++i) {
        if (KZelNode* node = nodes.GetAt(i))
            ScaleProperty(node->LclScaling, factor);
    }
}

void KZelSystemUnit::ConvertAnimCurveNode(const KArrayTemplate<KZelAnimCurveNode*>& curveNodes, double factor) const
{
    for (int i = 0; i < curveNodes.GetCount(); ++i) {
        KZelAnimCurveNode* curveNode = curveNodes.GetAt(i);
        if (!curveNode)
            continue;
        // Channels beyond the node's count read as invalid and hold no curve.
        for (unsigned int c = 0; c < 3; ++c) {
            KZelProperty channel = Channel(*curveNode, c);
            // The channel's own value is scaled along with its curve, so the two stay in the same
            // unit. Only the first curve of a channel is converted.
            SetChannelValue(channel, ChannelValue(channel) * factor);
            if (KZelAnimCurve* curve = curveNode->GetCurve(c, 0))
                ScaleCurve(*curve, factor);
        }
    }
}

// Chooses pivots and offsets so that the node's new local transform equals the old one followed by
// a uniform scaling by factor. It expects translation and scaling to be converted already, and
// local to be the transform from before that.
void KZelSystemUnit::AdjustPivots(KZelNode* node, double factor, const KZelXMatrix& local) const
{
    if (!node)
        return;
    const KZelNode::EPivotSet set = KZelNode::eSourcePivot;
    const zelVectorTemplate3<double> translation = node->LclTranslation.Get();
    const zelVectorTemplate3<double> scaling = node->LclScaling.Get();
    const KZelVector4 t = Vector(translation);
    const KZelVector4 rp = node->GetRotationPivot(set);
    const KZelVector4 ro = node->GetRotationOffset(set);
    const KZelVector4 sp = node->GetScalingPivot(set);
    // The rotation as the node's transform model composes it, which the evaluated local
    // transform holds: order, pre- and post-rotation count only while rotation is active.
    KZelXMatrix rf;
    if (const KAMTransform* model = node->GetAMTransform()) {
        const zelVectorTemplate3<double> r = node->LclRotation.Get();
        KgeRMatrix rotation;
        model->DoF2LRM(rotation, KgeRVector(r[0], r[1], r[2]), false);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                rf.Double44()[row][column] = static_cast<const double*>(rotation)[4 * row + column];
        }
    }
    const KZelVector4 uniform(factor, factor, factor, 0.0);

    // Dividing by the factor recovers the old translation. The product sends the old rotation
    // pivot to its former place, scaled; the new pivot is the point that the converted translation
    // sends there. Without rotation or offset, factor 100, old translation 1 and pivot 2 give 300,
    // and 300 - 100 makes the new pivot 200.
    const KZelXMatrix scaledAround = Scaling(uniform) * Translation(t / factor) * Translation(ro) * Translation(rp) *
                                     rf * Translation(Negated(rp));
    const KZelVector4 pivotPoint = scaledAround.MultT(rp);
    const KZelXMatrix placed = Translation(t) * Translation(ro) * Translation(rp) * rf * Translation(Negated(rp));
    const KZelVector4 newPivot = placed.Inverse().MultT(pivotPoint);
    node->SetRotationPivot(set, newPivot);

    const KZelXMatrix aroundNew = Translation(newPivot) * rf * Translation(Negated(newPivot));
    // Makes up for turning about a different point: offset plus rotation about the new pivot has
    // the same effect as the old offset plus rotation about the old one.
    const KZelVector4 newOffset =
        (Translation(ro) * Translation(rp) * rf * Translation(Negated(rp)) * aroundNew.Inverse()).GetT();
    node->SetRotationOffset(set, newOffset);

    // S(s) has no inverse then: the offset would only hold NaN.
    if (!Finite(scaling) || scaling[0] == 0.0 || scaling[1] == 0.0 || scaling[2] == 0.0)
        return;
    const KZelXMatrix rotationPart =
        Translation(t) * Translation(newOffset) * Translation(newPivot) * rf * Translation(Negated(newPivot));
    const KZelXMatrix scalingPart = Translation(sp) * Scaling(Vector(scaling)) * Translation(Negated(sp));
    // Solves rotationPart * offset * scalingPart = uniform * local for the offset, using the new
    // rotation pivot and offset from above. The scaling pivot stays: in the example above, with
    // old scaling 1 and scaling pivot 2, the offset becomes 198.
    const KZelVector4 scalingOffset =
        (rotationPart.Inverse() * Scaling(uniform) * local * scalingPart.Inverse()).GetT();
    node->SetScalingOffset(set, scalingOffset);
}

// Minimum and maximum are both scaled, on each axis. Rotation limits are angles and do not depend
// on the length unit.
void KZelSystemUnit::AdjustLimits(KZelNode* node, double factor) const
{
    if (!node)
        return;
    KZelLimitsUtilities limits(&node->GetLimits());
    for (KZelLimitsUtilities::ELimitType type : {KZelLimitsUtilities::eLimitScaling,
                                                 KZelLimitsUtilities::eLimitTranslation}) {
        limits.SetMin(type, limits.GetMin(type) * factor);
        limits.SetMax(type, limits.GetMax(type) * factor);
    }
}

void KZelSystemUnit::AdjustCluster(KZelNode* node, double factor) const
{
    if (node)
        PremultiplyClusters(*node, Scaling(KZelVector4(factor, factor, factor, 0.0)));
}

// Keeps the lit result the same when distances grow by factor: light that falls off with the
// square of the distance needs factor squared, so 100 gives 10000. Lights of other decay types are
// left alone.
void KZelSystemUnit::AdjustLightIntensity(KZelNode* node, double factor) const
{
    KZelLight* light = node ? node->GetLight() : nullptr;
    if (!light)
        return;
    int power = 0;
    switch (light->DecayType.Get()) {
    case KZelLight::eDecayLinear:
        power = 1;
        break;
    case KZelLight::eDecayQuadratic:
        power = 2;
        break;
    case KZelLight::eDecayCubic:
        power = 3;
        break;
    default:
        return;
    }
    const double scale = std::pow(factor, power);
    KZelScene* scene = node->GetScene();
    if (scale == 1.0 || !scene)
        return;
    const float single = static_cast<float>(scale);
    // Each layer of each stack can hold its own curve for the intensity, so the walk covers them
    // all; both the channel value and the keys with their tangents are scaled.
    for (int s = 0; s < scene->GetSrcObjectCount(KZelAnimStack::ClassId); ++s) {
        KZelAnimStack* stack = static_cast<KZelAnimStack*>(scene->GetSrcObject(KZelAnimStack::ClassId, s));
        for (int l = 0; stack && l < stack->GetMemberCount(); ++l) {
            KZelAnimLayer* layer = KZelCheckedCast<KZelAnimLayer>(stack->GetMember(l));
            if (!layer)
                continue;
            if (KZelAnimCurveNode* curveNode = light->Intensity.GetCurveNode(layer, false)) {
                KZelProperty channel = Channel(*curveNode, 0);
                const float value = static_cast<float>(ChannelValue(channel)) * single;
                SetChannelValue(channel, value);
            }
            KZelAnimCurve* curve = light->Intensity.GetCurve<KZelAnimCurve>(layer, nullptr, false);
            for (int key = 0; curve && key < curve->KeyGetCount(); ++key) {
                curve->KeyMultValue(key, single);
                curve->KeyMultTangent(key, single);
            }
        }
    }
}

void KZelSystemUnit::AdjustPhotometricLightProperties(KZelNode* node, double factor) const
{
    KZelLight* light = node ? node->GetLight() : nullptr;
    if (!light)
        return;
    // Looked up by name because a light need not have these properties; one that is absent or
    // cannot be read as a double is passed over.
    for (const char* name : {"illuminanceAt", "disc_radius", "cylinder_radius", "sphere_radius", "rectangle_width",
                             "rectangle_length"}) {
        KZelProperty property = light->FindProperty(name);
        double value = 0.0;
        if (property.IsValid() && property.Get(&value, eZelTypeDouble)) {
            value *= factor;
            property.Set(&value, eZelTypeDouble, true);
        }
    }
    KZelProperty axis = light->FindProperty("cylinder_axis");
    zelVectorTemplate3<double> value;
    if (axis.IsValid() && axis.Get(&value, eZelTypeDouble3)) {
        value = Times(value, factor);
        axis.Set(&value, eZelTypeDouble3, true);
    }
}

void KZelSystemUnit::AdjustCameraClipPlanes(KZelNode* node, double factor) const
{
    KZelCamera* camera = node ? node->GetCamera() : nullptr;
    if (!camera)
        return;
    camera->NearPlane.Set(camera->NearPlane.Get() * factor);
    camera->FarPlane.Set(camera->FarPlane.Get() * factor);
}

// Rescales the stored matrices in world space. A local matrix below a parent other than the root
// is skipped, because the scaling already reaches it through that parent.
void KZelSystemUnit::AdjustPoses(KZelScene* scene, double factor) const
{
    if (!scene)
        return;
    const KZelMatrix scale(Scaling(KZelVector4(factor, factor, factor, 0.0)));
    for (int p = 0; p < scene->GetPoseCount(); ++p) {
        KZelPose* pose = scene->GetPose(p);
        // An entry is replaced by removing and adding it again. Going backwards keeps the indices
        // still to be visited valid.
        for (int i = pose ? pose->GetCount() - 1 : -1; i >= 0; --i) {
            KZelNode* node = pose->GetNode(i);
            if (!node || (pose->IsLocalMatrix(i) && node->GetParent() != scene->GetRootNode()))
                continue;
            // Applied after the matrix: a scaling of the whole world.
            const KZelMatrix matrix = scale * pose->GetMatrix(i);
            pose->Remove(i);
            pose->Add(node, matrix, false, true);
        }
    }
}

} // namespace zelsdk_2012_0
