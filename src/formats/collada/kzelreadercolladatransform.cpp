// The Collada reader's node transform stacks: mapped onto the node's transform model when
// they fit it, multiplied out and baked when they do not.

#include "formats/collada/kzelreadercollada.h"

#include "animation/kzelanimcurvenode.h"
#include "math/kzelquaternion.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelconversionutils.h"
#include "scene/kzelnode.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

// Turns the child elements of a Collada node into the transform of a scene node. ReadTransform
// walks the stack backwards and works in one of two ways. Where the node's model can hold the
// stack, values go to their own slots (pivots, offsets, pre- and post-rotation, local values) and
// their curves are applied. Otherwise the static values are multiplied into one matrix, which is
// split into translation, rotation and scale at the end. ConvertRotateElement reduces a rotation
// to a main axis where it can, and the axes gathered on the way give SetRotationOrderFromAxes the
// Euler order.
KString Quoted(const KString& text) { return KString("\"") + text + "\""; }

KString Tag(xmlNode* element)
{
    KString tag;
    return GetElementName(element, tag);
}

bool IsOneOf(const KString& text, std::initializer_list<const char*> candidates)
{
    for (const char* candidate : candidates)
        if (text == candidate)
            return true;
    return false;
}

// Up to N numbers of the element's content; missing ones keep their defaults.
template <int N>
void ReadValues(xmlNode* element, double (&values)[N])
{
    ElementContentAccessor content(element);
    for (int i = 0; i < N; ++i)
        if (!content.GetNext(&values[i]))
            return;
}

// The rotation of an axis and an angle in degrees, the axis made of unit length; false for an
// axis of length 0.
bool AxisRotation(const double (&rotate)[4], KZelQuaternion& rotation)
{
    const double length = std::sqrt(rotate[0] * rotate[0] + rotate[1] * rotate[1] + rotate[2] * rotate[2]);
    // Written as a negated comparison so that a NaN length fails too; an infinite one is caught by
    // the second test. The rotation passed in is left untouched on failure.
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    const double half = rotate[3] * 0.017453292519943295 * 0.5;
    // Dividing by the length here normalizes the axis and applies the sine in one step. Axis (0,
    // 0, 2) with 90 degrees: half is 45 degrees, s is 0.7071 / 2 = 0.3536, so z becomes 0.7071 and
    // w 0.7071.
    const double s = std::sin(half) / length;
    rotation.Set(rotate[0] * s, rotate[1] * s, rotate[2] * s, std::cos(half));
    return true;
}

KZelXMatrix Translation(const double (&t)[3])
{
    // Only the translation row is written, so the result is a pure translation only as long as a
    // default-constructed matrix is the identity. Scaling relies on the same.
    KZelXMatrix matrix;
    for (int i = 0; i < 3; ++i)
        matrix[3][i] = t[i];
    return matrix;
}

KZelXMatrix Scaling(const double (&s)[3])
{
    KZelXMatrix matrix;
    for (int i = 0; i < 3; ++i)
        matrix[i][i] = s[i];
    return matrix;
}

KZelXMatrix Rotation(const KZelQuaternion& q)
{
    KZelXMatrix matrix;
    matrix.SetTQS(KZelVector4(0.0, 0.0, 0.0), q, KZelVector4(1.0, 1.0, 1.0));
    return matrix;
}

KString NoAxisWarning(xmlNode* rotate)
{
    return KString("The <rotate> element with SID ") + Quoted(GetAttributeText(rotate, "sid")) + " of node " +
           Quoted(GetAttributeText(rotate ? rotate->parent : nullptr, "id")) + " has no axis: it is read as no rotation.";
}

KZelVector4 Vector(const zelVectorTemplate3<double>& value) { return KZelVector4(value[0], value[1], value[2]); }

zelVectorTemplate3<double> Triple(const KZelVector4& value)
{
    return zelVectorTemplate3<double>(value[0], value[1], value[2]);
}

// The stack is read from its last element: a curve node made for an element read earlier took
// the property as it stood then, and its still channels must hold what the elements read since
// add to it.
void SyncChannels(KZelTypedProperty<zelVectorTemplate3<double>>& property)
{
    const zelVectorTemplate3<double> value = property.Get();
    for (int i = 0; i < property.GetSrcObjectCount(KZelAnimCurveNode::ClassId); ++i) {
        KZelObject* source = property.GetSrcObject(KZelAnimCurveNode::ClassId, i);
        if (!source || !source->Is(KZelAnimCurveNode::ClassId))
            continue;
        // The whole current value is written, not a difference, so calling this again after each
        // element is harmless. It has to run after the property has been set.
        for (unsigned int c = 0; c < 3; ++c) {
            KZelProperty channel = zelconversion::Channel(*static_cast<KZelAnimCurveNode*>(source), c);
            zelconversion::SetChannelValue(channel, value[c]);
        }
    }
}

} // namespace

bool KZelReaderCollada::ReadTransform(xmlNode* element, KZelNode* node)
{
    node->SetTransformationInheritType(eInheritRSrs);
    const KString id = GetAttributeText(element, "id");
    // Decided once for the whole stack, before an element is read. The two ways can't be mixed:
    // the bake at the end overwrites the local translation, rotation and scaling.
    const bool supported = IsSupportedTransformStack(element);
    KZelXMatrix baked;
    std::vector<int> axes;
    static const char* const kChannels[3] = {"X", "Y", "Z"};
    // The property's animations without channel and per component, for translate and scale.
    auto applyVectorAnimations = [&](KZelProperty& property, const KString& sid, EAnimatedValue kind,
                                     const double* offset) {
        // For node "arm" and SID "translate" this looks up "arm/translate" for curves that drive
        // the whole vector, then "arm/translate.X", ".Y" and ".Z" for single components.
        const KString target = id + "/" + sid;
        ApplyPropertyAnimation(property, target, nullptr, kind, offset);
        for (const char* channel : kChannels)
            ApplyPropertyAnimation(property, target + "." + channel, channel, kind, offset);
    };

    // From the last element to the first: the matrices compose with the first outermost.
    for (xmlNode* child = element->last; child; child = child->prev) {
        // Whitespace and comments between the elements are nodes of the tree too; without this
        // test they would end up in the unknown-structure error below.
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const KString tag = Tag(child);
        const KString sid = GetAttributeText(child, "sid");
        if (tag == "perspective" || tag == "skew") {
            AddNotificationWarning(KString("<") + tag + "> is not supported.");
        } else if (tag == "matrix") {
            KZelXMatrix matrix;
            GetContent(child, &matrix);
            // Each new matrix goes on the left because the walk runs backwards. For the stack
            // translate, rotate, scale the product grows as S, R * S, T * R * S.
            baked = matrix * baked;
            ApplyMatrixAnimation(node, id + "/matrix");
            ApplyMatrixAnimation(node, id + "/transform");
        } else if (tag == "rotate" && !supported) {
            double rotate[4] = {0.0, 0.0, 0.0, 0.0};
            ReadValues(child, rotate);
            KZelQuaternion rotation;
            // Tested before the axis is looked at: an angle of 0 turns nothing, so a missing axis
            // isn't worth a warning then. An element with fewer than four numbers also ends here,
            // as its angle keeps the default 0.
            if (rotate[3] == 0.0)
                continue;
            if (AxisRotation(rotate, rotation))
                baked = Rotation(rotation) * baked;
            else
                AddNotificationWarning(NoAxisWarning(child));
        } else if (tag == "rotate") {
            if (IsOneOf(sid, {"jointOrientX", "jointOrientY", "jointOrientZ"})) {
                // The stored angles are read, changed and written back because each of the three
                // elements normally supplies just one of them. Starting from zero would wipe what
                // the sibling elements have set.
                KZelVector4 angles = node->GetPreRotation(KZelNode::eSourcePivot);
                ConvertRotateElement(child, &angles);
                node->SetPreRotation(KZelNode::eSourcePivot, angles);
                node->SetRotationActive(true);
            } else if (IsOneOf(sid, {"post-rotationX", "post-rotationY", "post-rotationZ", "rotateAxisX",
                                     "rotateAxisY", "rotateAxisZ"})) {
                KZelVector4 angles = node->GetPostRotation(KZelNode::eSourcePivot);
                const int axis = ConvertRotateElement(child, &angles);
                // A rotateAxis angle is stored with its sign turned, a post-rotation angle as it
                // stands: 30 degrees in rotateAxisX become -30, in post-rotationX they stay 30.
                // The axis test also keeps the -1 of a failed conversion from being used as an
                // index.
                if (axis >= 0 && sid.Find("rotateAxis") == 0)
                    angles[axis] = -angles[axis];
                node->SetPostRotation(KZelNode::eSourcePivot, angles);
                node->SetRotationActive(true);
            } else {
                KZelVector4 angles = Vector(node->LclRotation.Get());
                const int axis = ConvertRotateElement(child, &angles);
                // Without an axis there is no channel to animate and nothing to record for the
                // rotation order, so the element is dropped; the conversion has already warned.
                if (axis < 0)
                    continue;
                // Recorded in reading order, last element first. That is the order in which
                // SetRotationOrderFromAxes compares them.
                axes.push_back(axis);
                node->LclRotation.Set(Triple(angles));
                // Comes between setting the value and applying this element's curves, so that
                // curve nodes already attached for another axis hold the new angle in their still
                // channels.
                SyncChannels(node->LclRotation);
                node->SetRotationActive(true);
                ApplyPropertyAnimation(node->LclRotation, id + "/" + sid + ".ANGLE", kChannels[axis]);
            }
        } else if (tag == "scale") {
            // The defaults are the neutral values, so a scale element that is short of numbers
            // leaves the remaining axes unscaled.
            double scale[3] = {1.0, 1.0, 1.0};
            ReadValues(child, scale);
            if (!supported) {
                if (scale[0] != 1.0 || scale[1] != 1.0 || scale[2] != 1.0)
                    baked = Scaling(scale) * baked;
            } else if (sid.IsEmpty() || sid == "scale") {
                // Assigned rather than multiplied: a further scale element in a supported stack
                // replaces the value of the one read before it.
                node->LclScaling.Set(zelVectorTemplate3<double>(scale[0], scale[1], scale[2]));
                applyVectorAnimations(node->LclScaling, sid, eAnimatedPlain, nullptr);
            } else {
                AddNotificationWarning(KString("Unknown <scale> element with SID ") + Quoted(sid));
            }
        } else if (tag == "translate") {
            double translate[3] = {0.0, 0.0, 0.0};
            ReadValues(child, translate);
            const KZelVector4 vector(translate[0], translate[1], translate[2]);
            if (!supported) {
                if (translate[0] != 0.0 || translate[1] != 0.0 || translate[2] != 0.0)
                    baked = Translation(translate) * baked;
            } else if (sid == "rotatePivot") {
                node->SetRotationPivot(KZelNode::eSourcePivot, vector);
            } else if (sid == "scalePivot") {
                node->SetScalingPivot(KZelNode::eSourcePivot, vector);
            } else if (sid == "rotatePivotTranslation") {
                node->SetRotationOffset(KZelNode::eSourcePivot, vector);
            } else if (sid == "scalePivotTranslation") {
                node->SetScalingOffset(KZelNode::eSourcePivot, vector);
            } else if (sid == "rotatePivotInverse" || sid == "scalePivotInverse") {
                // The inverse of a pivot the model applies by itself.
            } else {
                // The translations add up: the curves of those read before take this one's
                // values, and this one's curves take the sum of those.
                const zelVectorTemplate3<double> current = node->LclTranslation.Get();
                // Copied before anything changes, as both the sum and the offset for this
                // element's curves start from it. With (1, 0, 0) first in the file and (2, 0, 0)
                // last, the last is read first and sets 2. The first then shifts those curves by
                // 1, sets the property to 3 and applies its own curves with an offset of 2.
                const double before[3] = {current[0], current[1], current[2]};
                if (translate[0] != 0.0 || translate[1] != 0.0 || translate[2] != 0.0)
                    OffsetTranslationCurves(node, translate);
                node->LclTranslation.Set(zelVectorTemplate3<double>(current[0] + translate[0], current[1] + translate[1],
                                                                    current[2] + translate[2]));
                SyncChannels(node->LclTranslation);
                // The "origin" translation counts towards the sum but has no curves looked up for
                // it.
                if (sid != "origin")
                    applyVectorAnimations(node->LclTranslation, sid, eAnimatedLength, before);
            }
        } else if (!IsOneOf(tag, {"instance_geometry", "extra", "instance_camera", "instance_light",
                                  "instance_controller", "boundingbox", "node", "lookat", "instance_node"})) {
            // An unknown element ends the reading at once. The node keeps what has been set so
            // far, while the bake, the visibility curves and the rotation order below are not
            // reached.
            AddNotificationError(KString("Structure ") + tag + " unknown\n");
            return false;
        }
    }

    if (!supported) {
        // In this case the branches above have set no pivot, offset or pre- and post-rotation on
        // the node, so these three values carry the whole static transform.
        node->LclTranslation.Set(Triple(baked.GetT()));
        node->LclRotation.Set(Triple(baked.GetR()));
        node->LclScaling.Set(Triple(baked.GetS()));
        node->SetRotationActive(true);
        AddNotificationWarning(KString("The transform of node ") + Quoted(id) +
                               " is not compatible with ZEL, so it is baked into TRS.");
    }
    ApplyPropertyAnimation(node->Visibility, id + "/visibility", nullptr);
    // Called for baked stacks as well. Their list of axes is empty, which gives the XYZ order.
    SetRotationOrderFromAxes(node, axes);
    // Left to the end, when pivots, offsets, pre- and post-rotation and rotation order have their
    // final values.
    node->UpdatePropertiesFromPivotsAndLimits();
    return true;
}

// Writes the rotation into the angles, in degrees, and returns the index of the axis it turns
// about, or -1 with a warning if there is no axis. A positive main axis changes only its own
// component, so the caller's other two angles survive. Any other axis replaces all three angles
// and returns 0.
int KZelReaderCollada::ConvertRotateElement(xmlNode* rotate, KZelVector4* angles)
{
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    ReadValues(rotate, values);
    KZelQuaternion rotation;
    if (!AxisRotation(values, rotation)) {
        AddNotificationWarning(NoAxisWarning(rotate));
        return -1;
    }
    const double length = std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
    for (int axis = 0; axis < 3; ++axis) {
        // The comparison is exact and takes positive axes only. (0, 3, 0) gives 3 / 3 = 1 and
        // counts as Y, while (0, -1, 0) gives -1 and falls through to the quaternion.
        if (values[axis] / length == 1.0 && values[(axis + 1) % 3] == 0.0 && values[(axis + 2) % 3] == 0.0) {
            (*angles)[axis] = values[3];
            return axis;
        }
    }
    angles->SetXYZ(rotation);
    return 0;
}

void KZelReaderCollada::SetRotationOrderFromAxes(KZelNode* node, const std::vector<int>& axes)
{
    struct Row
    {
        int mAxes[3];
        ERotationOrder mOrder;
    };
    static const Row kOrders[] = {
        {{0, 1, 2}, eEulerXYZ}, {{0, 2, 1}, eEulerXZY}, {{1, 2, 0}, eEulerYZX},
        {{1, 0, 2}, eEulerYXZ}, {{2, 0, 1}, eEulerZXY}, {{2, 1, 0}, eEulerZYX},
    };
    // An axis missing from the stack turns by nothing and may take any place: fewer than three
    // axes get the first order that keeps theirs, "Euler XYZ" where it does. An axis given
    // twice fits no order.
    ERotationOrder rotationOrder = eEulerXYZ;
    // Looks for the recorded axes as a subsequence of each row. For the axes 2, 0 the rows XYZ and
    // XZY match only the 2, as no 0 follows it; YZX holds 2 and then 0, so it is chosen.
    for (const Row& row : kOrders) {
        size_t kept = 0;
        for (int axis : row.mAxes)
            if (kept < axes.size() && axes[kept] == axis)
                ++kept;
        // An empty list matches the first row at once. With the axes 0, 0 no row gets beyond one
        // match, so the XYZ set before the loop stays.
        if (kept == axes.size()) {
            rotationOrder = row.mOrder;
            break;
        }
    }
    node->SetRotationOrder(KZelNode::eSourcePivot, rotationOrder);
}

} // namespace zelsdk_2012_0
