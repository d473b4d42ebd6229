#ifndef ZEL_ANIMATION_KZELANIMEVALUATOR_H
#define ZEL_ANIMATION_KZELANIMEVALUATOR_H

#include "animation/kzelanimevalstate.h"
#include "core/ktime.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"
#include "object/kzelobject.h"
#include "scene/kzelnode.h"
#include "scene/kzelobjectwatch.h"

namespace zelsdk_2012_0 {

class KZelAnimCurveNode;
class KZelAnimStack;

/// The base of animation evaluators: it answers the transforms of nodes and the values of
/// properties at a time, evaluated against one animation stack (its context), and keeps every
/// answer in a cache for the current time. A derived class supplies the arithmetic.
///
/// Answers are references into the cache: they stay valid until the cache is reset (by
/// ResetEvaluationState or a change of context) and hold the values of the last evaluation.
/// The Fast forms take the caller's index hint, -1 at first, which they fill; a hint that
/// does not name the node's (or property's) own entry is searched again, so a stale hint
/// costs a search, never a wrong answer.
class KZelAnimEvaluator : public KZelObject
{
public:
    /// Invalid until the first manager registers the class; invalid again after the last
    /// manager is gone.
    inline static kZelClassId ClassId;
    /// The creator the class is registered with. Nothing in the SDK sets it, so the class
    /// is registered without one and creating it by its class id makes nothing, unless a
    /// program sets it before the first manager is created.
    inline static kZelPlugConstructor SdkManagerCreate = nullptr;

    kZelClassId GetClassId() const override { return ClassId; }

    /// The stack evaluated against; the cache is reset when it changes from one stack to
    /// another or to none. With none, the scene's first stack is taken when next needed.
    void SetContext(KZelAnimStack* stack);
    /// The stored stack, else the first stack of the evaluator's scene, which is stored.
    KZelAnimStack* GetContext();
    /// The time clamped to the stored context's local span; 0 without a stored context.
    KTime ValidateTime(KTime time) const;
    /// Frees the cache; every reference and hint given out before is invalid.
    void ResetEvaluationState();
    /// The node, and every node below it, is evaluated again at its next request. Nodes
    /// call it after any change of their properties.
    virtual void InvalidateNode(KZelNode* node);
    void InvalidateProperty(KZelProperty& property);

    // The node's transform at the time, for the pivot set, with or without its look-at
    // target orienting it; forceEval evaluates even a clean entry. A null node answers the
    // identity or (0, 0, 0, 0).
    KZelXMatrix& GetNodeGlobalTransform(KZelNode* node, KTime time = kTimeInfinite,
                                        KZelNode::EPivotSet pivotSet = KZelNode::eSourcePivot,
                                        bool applyTarget = false, bool forceEval = false);
    KZelXMatrix& GetNodeLocalTransform(KZelNode* node, KTime time = kTimeInfinite,
                                       KZelNode::EPivotSet pivotSet = KZelNode::eSourcePivot,
                                       bool applyTarget = false, bool forceEval = false);
    KZelVector4& GetNodeLocalTranslation(KZelNode* node, KTime time = kTimeInfinite,
                                         KZelNode::EPivotSet pivotSet = KZelNode::eSourcePivot,
                                         bool applyTarget = false, bool forceEval = false);
    KZelVector4& GetNodeLocalRotation(KZelNode* node, KTime time = kTimeInfinite,
                                      KZelNode::EPivotSet pivotSet = KZelNode::eSourcePivot,
                                      bool applyTarget = false, bool forceEval = false);
    KZelVector4& GetNodeLocalScaling(KZelNode* node, KTime time = kTimeInfinite,
                                     KZelNode::EPivotSet pivotSet = KZelNode::eSourcePivot,
                                     bool applyTarget = false, bool forceEval = false);
    KZelXMatrix& GetNodeGlobalTransformFast(KZelNode* node, int& hint, KTime time = kTimeInfinite,
                                            KZelNode::EPivotSet pivotSet = KZelNode::eSourcePivot,
                                            bool applyTarget = false, bool forceEval = false);
    KZelXMatrix& GetNodeLocalTransformFast(KZelNode* node, int& hint, KTime time = kTimeInfinite,
                                           KZelNode::EPivotSet pivotSet = KZelNode::eSourcePivot,
                                           bool applyTarget = false, bool forceEval = false);
    KZelVector4& GetNodeLocalTranslationFast(KZelNode* node, int& hint, KTime time = kTimeInfinite,
                                             KZelNode::EPivotSet pivotSet = KZelNode::eSourcePivot,
                                             bool applyTarget = false, bool forceEval = false);
    KZelVector4& GetNodeLocalRotationFast(KZelNode* node, int& hint, KTime time = kTimeInfinite,
                                          KZelNode::EPivotSet pivotSet = KZelNode::eSourcePivot,
                                          bool applyTarget = false, bool forceEval = false);
    KZelVector4& GetNodeLocalScalingFast(KZelNode* node, int& hint, KTime time = kTimeInfinite,
                                         KZelNode::EPivotSet pivotSet = KZelNode::eSourcePivot,
                                         bool applyTarget = false, bool forceEval = false);

    /// A curve node, owned by the cache, whose channels hold the property's value at the
    /// time. Null when none can be made: an invalid property, or an evaluator in no scene.
    KZelAnimCurveNode* GetPropertyValue(KZelProperty& property, KTime time, bool forceEval = false);
    KZelAnimCurveNode* GetPropertyValueFast(KZelProperty& property, int& hint, KTime time, bool forceEval = false);

    /// The local translation, rotation and scaling that would give the node the global
    /// transform at the time (the w components are left as they were).
    virtual void ComputeLocalTRSFromGlobal(KZelVector4& translation, KZelVector4& rotation, KZelVector4& scaling,
                                           KZelNode* node, int& hint, KZelXMatrix& global, KTime time,
                                           KZelNode::EPivotSet pivotSet, bool applyTarget, bool forceEval) = 0;

protected:
    KZelAnimEvaluator(KZelSdkManager& manager, const char* name);
    ~KZelAnimEvaluator() override;

    /// The cache goes first.
    void Destruct(bool recursive, bool dependents) override;

    /// Fills the node's state at the time against the stack (which may be null).
    virtual void EvaluateNodeTransform(KZelNodeEvalState* state, KZelNode* node, KTime time, KZelAnimStack* stack,
                                       KZelNode::EPivotSet pivotSet, bool applyTarget) = 0;
    /// Writes the property's value at the time into the value node's channels.
    virtual void EvaluatePropertyValue(KZelAnimCurveNode* valueNode, KZelProperty& property, KTime time,
                                       KZelAnimStack* stack) = 0;

    /// The cache, made stale first when the time is another; null when it could not be made.
    KZelAnimEvalState* GetEvalState(KTime time);
    /// The node's state at the time, evaluated when stale or forced; the nodes above it are
    /// brought up to date first, from the top. Null for a null node or when memory runs out.
    KZelNodeEvalState* GetNodeEvalState(KZelNode* node, int& hint, KTime time, KZelNode::EPivotSet pivotSet,
                                        bool applyTarget, bool forceEval);

private:
    KZelAnimEvalState* mEvalState = nullptr;
    KZelObjectWatchOf<KZelAnimStack> mContext;
    /// A context was stored: when it is destroyed, what was cached for it goes too.
    bool mHasContext = false;
};

} // namespace zelsdk_2012_0

#endif
