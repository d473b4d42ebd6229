/*
 * Answers requests for node transforms and property values from a cache that holds one time at
 * once, and calls the derived class's arithmetic only for stale or forced entries. The transform
 * getters all end in GetNodeEvalState and the value getters in GetPropertyValueFast; both settle
 * the context stack first, then make the cache stale if the time differs, then look up the entry.
 * A node's stale ancestors are evaluated before the node itself. Replacing a stored context, or
 * finding it destroyed, resets the cache and with it every reference and hint given out.
 */
#include "animation/kzelanimevaluator.h"

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimstack.h"
#include "core/kzelmemoryallocator.h"
#include "scene/kzelscene.h"

#include <new>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// What the entry points answer when there is nothing to evaluate; callers only read them.
KZelXMatrix& IdentityFallback()
{
    // One object shared by all evaluators and made at the first call. The getters return it by
    // non-const reference, so a caller writing to it would change every later fallback answer.
    static KZelXMatrix identity;
    return identity;
}

KZelVector4& ZeroFallback()
{
    static KZelVector4 zero(0.0, 0.0, 0.0, 0.0);
    return zero;
}

} // namespace

// The allocation may fail, which is why the methods below check the cache before using it.
KZelAnimEvaluator::KZelAnimEvaluator(KZelSdkManager& manager, const char* name)
    : KZelObject(manager, name), mEvalState(ZelSdkAllocObject<KZelAnimEvalState>())
{
}

KZelAnimEvaluator::~KZelAnimEvaluator() { ZelSdkFreeObject(mEvalState); }

// The pointer is cleared after the free because the destructor frees it too, and because a call
// arriving during the base class's part must find no cache rather than a freed one.
void KZelAnimEvaluator::Destruct(bool recursive, bool dependents)
{
    ZelSdkFreeObject(mEvalState);
    mEvalState = nullptr;
    mContext.Set(nullptr);
    KZelObject::Destruct(recursive, dependents);
}

// ---------------------------------------------------------------------------------------
// Context and cache

void KZelAnimEvaluator::SetContext(KZelAnimStack* stack)
{
    KZelAnimStack* stored = mContext.Get();
    // A null watch can mean that nothing was stored or that the stored stack was destroyed.
    // Setting null returns early only in the first case; in the second the reset below is still
    // due.
    if (stack == stored && (stored || !mHasContext))
        return;
    if (mHasContext)
        ResetEvaluationState();
    mContext.Set(stack);
    mHasContext = stack != nullptr;
}

// Returns the stored stack, or adopts the scene's first one. The adopted stack stays the context
// even if the order of the scene's stacks changes later.
KZelAnimStack* KZelAnimEvaluator::GetContext()
{
    if (KZelAnimStack* stored = mContext.Get())
        return stored;
    if (mHasContext) {
        // The stored stack was destroyed: its answers go with it.
        ResetEvaluationState();
        // Cleared so that the reset happens once for each destroyed stack, even when the scene
        // offers no other.
        mHasContext = false;
    }
    KZelScene* scene = GetScene();
    KZelObject* first = scene ? scene->GetSrcObject(KZelAnimStack::ClassId, 0) : nullptr;
    if (!first)
        return nullptr;
    KZelAnimStack* stack = first->Is(KZelAnimStack::ClassId) ? static_cast<KZelAnimStack*>(first) : nullptr;
    mContext.Set(stack);
    mHasContext = stack != nullptr;
    return stack;
}

// Unlike GetContext this adopts no stack, so the result is 0 until one has been stored. With a
// span from 10 to 50, a time of 5 gives 10, 30 stays 30 and 70 gives 50.
KTime KZelAnimEvaluator::ValidateTime(KTime time) const
{
    const KZelAnimStack* stack = mContext.Get();
    if (!stack)
        return KTime(0);
    const KTimeSpan span = stack->GetLocalTimeSpan();
    if (time < span.GetStart())
        return span.GetStart();
    if (time > span.GetStop())
        return span.GetStop();
    return time;
}

// Empties the cache but keeps the cache object, which later requests fill again.
void KZelAnimEvaluator::ResetEvaluationState()
{
    if (mEvalState)
        mEvalState->Reset();
}

void KZelAnimEvaluator::InvalidateNode(KZelNode* node)
{
    if (mEvalState)
        mEvalState->InvalidateNode(node);
}

void KZelAnimEvaluator::InvalidateProperty(KZelProperty& property)
{
    if (mEvalState)
        mEvalState->InvalidateProperty(property);
}

KZelAnimEvalState* KZelAnimEvaluator::GetEvalState(KTime time)
{
    // Only one time is held: asking for times 1, 2 and 1 again evaluates three times. A new cache
    // already stands at the infinite time, so a first request for that time skips this step, which
    // is harmless because new entries start stale.
    if (mEvalState && time != mEvalState->GetTime())
        mEvalState->Invalidate(time);
    return mEvalState;
}

// Finds or makes the node's entry and evaluates it if needed, after the stale part of its chain of
// parents. In a chain A above B above C, all stale, a request for C collects B and then A, and
// evaluates A, B and C in that order.
KZelNodeEvalState* KZelAnimEvaluator::GetNodeEvalState(KZelNode* node, int& hint, KTime time,
                                                       KZelNode::EPivotSet pivotSet, bool applyTarget, bool forceEval)
{
    // The context first: finding its stack destroyed resets the cache.
    KZelAnimStack* stack = GetContext();
    KZelAnimEvalState* cache = GetEvalState(time);
    if (!cache || !node)
        return nullptr;
    bool needsEvaluation = false;
    KZelNodeEvalState* state = cache->GetNodeTransform(node, hint, needsEvaluation, pivotSet, applyTarget);
    // A forced request goes on even with a clean entry, but forces only this node: parents are
    // still evaluated only when stale.
    if (!state || !(needsEvaluation || forceEval))
        return state;
    // Each entry is marked clean before it is computed, so that a request coming back to it
    // (parents joined in a circle by raw connections) takes it as it stands instead of
    // evaluating for ever.
    cache->SetNodeEvaluated(hint);

    // The stale nodes above, from the top down: a deep hierarchy is evaluated without
    // nesting, each node finding its parent clean.
    std::vector<std::pair<KZelNode*, KZelNodeEvalState*>> above;
    KZelNode* child = node;
    KZelNodeEvalState* childState = state;
    // Each step asks with the same pivot set and look-at choice, so the parents' entries match the
    // node's. The index found is kept in the child's state and spares the search next time.
    for (KZelNode* parent = child->GetParent(); parent; parent = child->GetParent()) {
        bool parentStale = false;
        KZelNodeEvalState* parentState =
            cache->GetNodeTransform(parent, childState->mParentIndexHint, parentStale, pivotSet, applyTarget);
        // A clean parent ends the climb. This relies on InvalidateNode marking everything below a
        // node together with it; marking a node alone would leave stale ancestors unnoticed behind
        // a clean one.
        if (!parentState || !parentStale)
            break;
        try {
            above.emplace_back(parent, parentState);
        } catch (const std::bad_alloc&) {
            // The climb stops here, but the parents already collected are still evaluated. This
            // parent keeps its stale mark.
            break;
        }
        // Marked only after the parent was stored in the list, so no entry counts as clean without
        // being due for evaluation below. The mark also stops the climb when a circle leads back
        // here.
        cache->SetNodeEvaluated(childState->mParentIndexHint);
        child = parent;
        childState = parentState;
    }
    // The list runs from the nearest parent upwards, so it is read backwards to begin at the top.
    for (auto it = above.rbegin(); it != above.rend(); ++it)
        EvaluateNodeTransform(it->second, it->first, time, stack, pivotSet, applyTarget);
    EvaluateNodeTransform(state, node, time, stack, pivotSet, applyTarget);
    return state;
}

// ---------------------------------------------------------------------------------------
// Entry points

KZelXMatrix& KZelAnimEvaluator::GetNodeGlobalTransform(KZelNode* node, KTime time, KZelNode::EPivotSet pivotSet,
                                                       bool applyTarget, bool forceEval)
{
    // The index is thrown away after the call, so each call searches the map. Callers that ask for
    // the same node repeatedly save this by keeping a hint for the Fast form.
    int hint = -1;
    return GetNodeGlobalTransformFast(node, hint, time, pivotSet, applyTarget, forceEval);
}

KZelXMatrix& KZelAnimEvaluator::GetNodeLocalTransform(KZelNode* node, KTime time, KZelNode::EPivotSet pivotSet,
                                                      bool applyTarget, bool forceEval)
{
    int hint = -1;
    return GetNodeLocalTransformFast(node, hint, time, pivotSet, applyTarget, forceEval);
}

KZelVector4& KZelAnimEvaluator::GetNodeLocalTranslation(KZelNode* node, KTime time, KZelNode::EPivotSet pivotSet,
                                                        bool applyTarget, bool forceEval)
{
    int hint = -1;
    return GetNodeLocalTranslationFast(node, hint, time, pivotSet, applyTarget, forceEval);
}

KZelVector4& KZelAnimEvaluator::GetNodeLocalRotation(KZelNode* node, KTime time, KZelNode::EPivotSet pivotSet,
                                                     bool applyTarget, bool forceEval)
{
    int hint = -1;
    return GetNodeLocalRotationFast(node, hint, time, pivotSet, applyTarget, forceEval);
}

KZelVector4& KZelAnimEvaluator::GetNodeLocalScaling(KZelNode* node, KTime time, KZelNode::EPivotSet pivotSet,
                                                    bool applyTarget, bool forceEval)
{
    int hint = -1;
    return GetNodeLocalScalingFast(node, hint, time, pivotSet, applyTarget, forceEval);
}

// One evaluation fills the node's whole state, so this and the other four Fast getters share an
// entry: asking for the local rotation next, with the same time, pivot set and look-at choice,
// finds it clean unless forced.
KZelXMatrix& KZelAnimEvaluator::GetNodeGlobalTransformFast(KZelNode* node, int& hint, KTime time,
                                                           KZelNode::EPivotSet pivotSet, bool applyTarget,
                                                           bool forceEval)
{
    KZelNodeEvalState* state = GetNodeEvalState(node, hint, time, pivotSet, applyTarget, forceEval);
    return state ? state->mGlobalTransform : IdentityFallback();
}

KZelXMatrix& KZelAnimEvaluator::GetNodeLocalTransformFast(KZelNode* node, int& hint, KTime time,
                                                          KZelNode::EPivotSet pivotSet, bool applyTarget,
                                                          bool forceEval)
{
    KZelNodeEvalState* state = GetNodeEvalState(node, hint, time, pivotSet, applyTarget, forceEval);
    return state ? state->mLocalTransform : IdentityFallback();
}

KZelVector4& KZelAnimEvaluator::GetNodeLocalTranslationFast(KZelNode* node, int& hint, KTime time,
                                                            KZelNode::EPivotSet pivotSet, bool applyTarget,
                                                            bool forceEval)
{
    KZelNodeEvalState* state = GetNodeEvalState(node, hint, time, pivotSet, applyTarget, forceEval);
    return state ? state->mLocalTranslation : ZeroFallback();
}

KZelVector4& KZelAnimEvaluator::GetNodeLocalRotationFast(KZelNode* node, int& hint, KTime time,
                                                         KZelNode::EPivotSet pivotSet, bool applyTarget,
                                                         bool forceEval)
{
    KZelNodeEvalState* state = GetNodeEvalState(node, hint, time, pivotSet, applyTarget, forceEval);
    return state ? state->mLocalRotation : ZeroFallback();
}

KZelVector4& KZelAnimEvaluator::GetNodeLocalScalingFast(KZelNode* node, int& hint, KTime time,
                                                        KZelNode::EPivotSet pivotSet, bool applyTarget,
                                                        bool forceEval)
{
    KZelNodeEvalState* state = GetNodeEvalState(node, hint, time, pivotSet, applyTarget, forceEval);
    return state ? state->mLocalScaling : ZeroFallback();
}

KZelAnimCurveNode* KZelAnimEvaluator::GetPropertyValue(KZelProperty& property, KTime time, bool forceEval)
{
    int hint = -1;
    return GetPropertyValueFast(property, hint, time, forceEval);
}

// Follows the same order as for nodes: the context comes first, since finding its stack destroyed
// resets the cache, and the time is checked before the lookup so that an old value shows as stale.
KZelAnimCurveNode* KZelAnimEvaluator::GetPropertyValueFast(KZelProperty& property, int& hint, KTime time,
                                                           bool forceEval)
{
    KZelAnimStack* stack = GetContext();
    KZelAnimEvalState* cache = GetEvalState(time);
    if (!cache)
        return nullptr;
    bool needsEvaluation = false;
    // The value node is made in the evaluator's scene, and hint then names its entry.
    KZelAnimCurveNode* valueNode = cache->GetPropertyValue(property, hint, needsEvaluation, GetScene());
    if (valueNode && (needsEvaluation || forceEval)) {
        EvaluatePropertyValue(valueNode, property, time, stack);
        // The entry is marked clean once its channels are written; nodes are marked before their
        // evaluation instead.
        cache->SetPropertyEvaluated(hint);
    }
    return valueNode;
}

} // namespace zelsdk_2012_0
