// A node as a whole: its copy, its type, the span of its animation and its evaluated
// transforms.

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimevaluator.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelnodeprivate.h"
#include "scene/kzelscene.h"

#include <cstdint>
#include <limits>
#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {

// ---------------------------------------------------------------------------------------
// Copy

KZelObject& KZelNode::Copy(const KZelObject& object)
{
    // The cast below depends on Copyable having accepted the object. Copying a node onto itself
    // stops here too, because DeepCopy would otherwise detach and perhaps destroy the very
    // attribute it is about to clone.
    if (&object == this || !Copyable(object))
        return *this;
    return DeepCopy(static_cast<const KZelNode&>(object), true);
}

// Copies in stages: target, attributes, display settings, both pivot sets, limits, then the base
// class's property values. With copyNodeAttribute false the present attribute is still detached,
// and no clone takes its place.
KZelNode& KZelNode::DeepCopy(const KZelNode& source, bool copyNodeAttribute)
{
    SetReferencedNode(LookAtProperty, source.GetTarget());
    if (mPrivate && source.mPrivate) {
        mPrivate->mPostTargetRotation = source.mPrivate->mPostTargetRotation;
        mPrivate->mTargetUpVector = source.mPrivate->mTargetUpVector;
    }

    // Counted once up front. The loop below also tests the live count, so a source list that grows
    // meanwhile adds no further clones and one that shrinks is not read past its end.
    const int attributeCount = source.GetNodeAttributeCount();
    // The attribute this node gives up is destroyed only when no other node holds it;
    // asked while it is still attached.
    KZelSdkManager* manager = GetZelSdkManager();
    KZelNodeAttribute* current = GetNodeAttribute();
    const bool destroyable = current && manager && manager->CanDestroyZelSrcObject(this, current, false, false);
    // The former attribute must be the one the manager was asked about; an answer given for one
    // object says nothing of another.
    if (KZelNodeAttribute* former = SetNodeAttribute(nullptr); former && former == current && destroyable)
        former->Destroy(false, false);
    // Attributes are cloned rather than shared, so later edits to one node's attribute do not
    // reach the other node.
    for (int i = 0; copyNodeAttribute && i < attributeCount && i < source.GetNodeAttributeCount(); ++i) {
        const KZelNodeAttribute* attribute = source.GetNodeAttributeByIndex(i);
        KZelObject* clone = attribute ? attribute->Clone(eZelCloneCopy, nullptr) : nullptr;
        if (!clone)
            continue;
        // A clone of the wrong class, or one the node refuses, has no holder and is destroyed here
        // so that it does not linger.
        if (!clone->Is(KZelNodeAttribute::ClassId) || !AddNodeAttribute(static_cast<KZelNodeAttribute*>(clone)))
            clone->Destroy(false, false);
    }

    // Visibility is reduced to on or off: a source value of 0.5 becomes 1.0, while 0.0 or an
    // invalid source property becomes 0.0.
    if (Visibility.IsValid())
        Visibility.Set(source.Visibility.IsValid() && source.Visibility.Get() != 0.0 ? 1.0 : 0.0);
    SetShadingMode(source.GetShadingMode());
    SetMultiLayer(source.GetMultiLayer());
    SetMultiTakeMode(source.GetMultiTakeMode());

    // The setters take the set as an argument, so the source and destination pivots are carried
    // over separately and neither is derived from the other.
    for (EPivotSet set : {eSourcePivot, eDestinationPivot}) {
        SetRotationOffset(set, source.GetRotationOffset(set));
        SetRotationPivot(set, source.GetRotationPivot(set));
        SetPreRotation(set, source.GetPreRotation(set));
        SetPostRotation(set, source.GetPostRotation(set));
        SetScalingPivot(set, source.GetScalingPivot(set));
        SetQuaternionInterpolation(set, source.GetQuaternionInterpolation(set));
    }
    if (mPrivate && source.mPrivate)
        mPrivate->mLimits = source.mPrivate->mLimits;
    mCullingMode = source.mCullingMode;

    // The property values last: they overwrite what the steps above wrote to properties.
    KZelObjectClass<KZelNode, KZelObject>::Copy(source);
    return *this;
}

// ---------------------------------------------------------------------------------------
// Type

const char* KZelNode::GetTypeName() const
{
    // The type is that of the attribute; a node without one answers "Null", the same word
    // GetTypeFlags puts in its list.
    const KZelNodeAttribute* attribute = GetNodeAttribute();
    return attribute ? attribute->GetTypeName() : "Null";
}

KStringList KZelNode::GetTypeFlags() const
{
    if (const KZelNodeAttribute* attribute = GetNodeAttribute())
        return attribute->GetTypeFlags();
    KStringList flags;
    flags.Add("Null");
    return flags;
}

// ---------------------------------------------------------------------------------------
// Animation interval

namespace {

/// Widens span by the curve nodes of the layer connected to the object's properties.
bool WidenByPropertiesOf(const KZelObject& object, KTimeSpan& span, const KZelAnimLayer& layer)
{
    bool found = false;
    for (KZelProperty property = object.GetFirstProperty(); property.IsValid();
         property = object.GetNextProperty(property)) {
        // Counted again after each one: a look-up may change the connections.
        for (int i = 0; i < property.GetSrcObjectCount(KZelAnimCurveNode::ClassId); ++i) {
            KZelObject* source = property.GetSrcObject(KZelAnimCurveNode::ClassId, i);
            // The membership test comes before GetAnimationInterval because that call is what
            // widens the span; curve nodes of other layers must not reach it. A member without an
            // interval leaves found as it was.
            if (source && source->Is(KZelAnimCurveNode::ClassId) && layer.IsMember(source) &&
                static_cast<KZelAnimCurveNode*>(source)->GetAnimationInterval(span))
                found = true;
        }
    }
    return found;
}

} // namespace

// Resolves the stack and the layer, gathers the subtree's interval in a local span and merges it
// into the caller's span only on success, so a false answer leaves span as it was. A null stack
// means the scene's first one; a negative layer index finds no layer and fails.
bool KZelNode::GetAnimationInterval(KTimeSpan& span, KZelAnimStack* stack, int layerIndex)
{
    // Empty: any real interval widens it.
    KTimeSpan local(kTimeInfinite, KTime(-std::numeric_limits<int64_t>::max()));
    if (!stack) {
        KZelScene* scene = GetScene();
        KZelObject* first = scene ? scene->GetSrcObject(KZelAnimStack::ClassId, 0) : nullptr;
        if (!first || !first->Is(KZelAnimStack::ClassId))
            return false;
        stack = static_cast<KZelAnimStack*>(first);
    }
    KZelObject* layer = layerIndex >= 0 ? stack->GetSrcObject(KZelAnimLayer::ClassId, layerIndex) : nullptr;
    if (!layer || !layer->Is(KZelAnimLayer::ClassId))
        return false;
    if (!GetAnimationIntervalRecursive(local, static_cast<KZelAnimLayer*>(layer)))
        return false;
    span.UnionAssignment(local);
    return true;
}

// Start and stop are input as well as output: they seed the span that the found interval is united
// with. Starting from 0 to 10, animation from 5 to 20 gives 0 to 20, not 5 to 20.
bool KZelNode::GetAnimationInterval(KTime& start, KTime& stop, KZelAnimStack* stack, int layerIndex)
{
    KTimeSpan span(start, stop);
    const bool found = GetAnimationInterval(span, stack, layerIndex);
    start = span.GetStart();
    stop = span.GetStop();
    return found;
}

// Adds to span the intervals of this node and all its descendants on one layer. True means at
// least one curve node contributed; a null layer gives false.
bool KZelNode::GetAnimationIntervalRecursive(KTimeSpan& span, KZelAnimLayer* layer)
{
    if (!layer)
        return false;
    // The subtree walked with a stack of its own, each node once: a union does not depend on
    // the order, and raw connections may join nodes in a circle.
    bool found = false;
    std::vector<KZelNode*> pending{this};
    std::unordered_set<const KZelNode*> seen{this};
    while (!pending.empty()) {
        KZelNode* node = pending.back();
        pending.pop_back();
        if (WidenByPropertiesOf(*node, span, *layer))
            found = true;
        // The attribute is an object with properties of its own, so animation on it would be
        // missed if only the node's properties were read.
        if (const KZelNodeAttribute* attribute = node->GetNodeAttribute(); attribute && WidenByPropertiesOf(*attribute, span, *layer))
            found = true;
        // Children are pushed last to first, so they are popped in their own order. Marking a
        // child as seen when it is pushed, not when it is popped, keeps one reached through two
        // parents from being queued twice.
        for (int i = node->GetChildCount() - 1; i >= 0; --i) {
            KZelNode* child = node->GetChild(i);
            if (child && seen.insert(child).second)
                pending.push_back(child);
        }
    }
    return found;
}

// ---------------------------------------------------------------------------------------
// Evaluation

namespace {

// Null when the node is in no scene or the scene gives no evaluator; the five methods below then
// use their fallback values.
KZelAnimEvaluator* EvaluatorOf(const KZelNode& node)
{
    KZelScene* scene = node.GetScene();
    return scene ? scene->GetEvaluator() : nullptr;
}

} // namespace

// Outside a scene each operation answers a value of its own, made once and left alone.

KZelXMatrix& KZelNode::EvaluateGlobalTransform(KTime time, EPivotSet pivotSet, bool applyTarget, bool forceEval)
{
    // The result is a reference, so the fallback has to be a static to outlive the call. It is one
    // object shared by every node that lacks an evaluator, and callers should only read it.
    if (KZelAnimEvaluator* evaluator = EvaluatorOf(*this))
        return evaluator->GetNodeGlobalTransform(this, time, pivotSet, applyTarget, forceEval);
    static KZelXMatrix identity;
    return identity;
}

KZelXMatrix& KZelNode::EvaluateLocalTransform(KTime time, EPivotSet pivotSet, bool applyTarget, bool forceEval)
{
    if (KZelAnimEvaluator* evaluator = EvaluatorOf(*this))
        return evaluator->GetNodeLocalTransform(this, time, pivotSet, applyTarget, forceEval);
    static KZelXMatrix identity;
    return identity;
}

// This and the two methods after it follow the same path, but each keeps its own static vector, so
// their fallback references do not alias one another.
KZelVector4& KZelNode::EvaluateLocalTranslation(KTime time, EPivotSet pivotSet, bool applyTarget, bool forceEval)
{
    if (KZelAnimEvaluator* evaluator = EvaluatorOf(*this))
        return evaluator->GetNodeLocalTranslation(this, time, pivotSet, applyTarget, forceEval);
    static KZelVector4 zero(0.0, 0.0, 0.0, 0.0);
    return zero;
}

KZelVector4& KZelNode::EvaluateLocalRotation(KTime time, EPivotSet pivotSet, bool applyTarget, bool forceEval)
{
    if (KZelAnimEvaluator* evaluator = EvaluatorOf(*this))
        return evaluator->GetNodeLocalRotation(this, time, pivotSet, applyTarget, forceEval);
    static KZelVector4 zero(0.0, 0.0, 0.0, 0.0);
    return zero;
}

KZelVector4& KZelNode::EvaluateLocalScaling(KTime time, EPivotSet pivotSet, bool applyTarget, bool forceEval)
{
    if (KZelAnimEvaluator* evaluator = EvaluatorOf(*this))
        return evaluator->GetNodeLocalScaling(this, time, pivotSet, applyTarget, forceEval);
    static KZelVector4 zero(0.0, 0.0, 0.0, 0.0);
    return zero;
}

} // namespace zelsdk_2012_0
