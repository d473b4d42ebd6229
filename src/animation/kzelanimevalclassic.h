#ifndef ZEL_ANIMATION_KZELANIMEVALCLASSIC_H
#define ZEL_ANIMATION_KZELANIMEVALCLASSIC_H

#include "animation/kzelanimevaluator.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// The animation evaluator of node transforms and layer blending.
class KZelAnimEvalClassic : public KZelObjectClass<KZelAnimEvalClassic, KZelAnimEvaluator>
{
protected:
    friend class KZelObjectClass<KZelAnimEvalClassic, KZelAnimEvaluator>;
    KZelAnimEvalClassic(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelAnimEvalClassic, KZelAnimEvaluator>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
