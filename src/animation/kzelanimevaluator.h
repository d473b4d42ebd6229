#ifndef ZEL_ANIMATION_KZELANIMEVALUATOR_H
#define ZEL_ANIMATION_KZELANIMEVALUATOR_H

#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

class KZelNode;

/// The base of animation evaluators.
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

    /// Marks what the evaluator cached of the node as stale, so its next request evaluates
    /// it again. Nodes call it after any change of their properties. The evaluation state
    /// that caches node transforms comes with the evaluator; until then nothing is cached.
    virtual void InvalidateNode(KZelNode* node) { (void)node; }

protected:
    KZelAnimEvaluator(KZelSdkManager& manager, const char* name) : KZelObject(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
