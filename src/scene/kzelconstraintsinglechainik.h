#ifndef ZEL_SCENE_KZELCONSTRAINTSINGLECHAINIK_H
#define ZEL_SCENE_KZELCONSTRAINTSINGLECHAINIK_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelconstraint.h"

namespace zelsdk_2012_0 {

/// A single-chain inverse-kinematics constraint.
class KZelConstraintSingleChainIK : public KZelObjectClass<KZelConstraintSingleChainIK, KZelConstraint>
{
protected:
    friend class KZelObjectClass<KZelConstraintSingleChainIK, KZelConstraint>;
    KZelConstraintSingleChainIK(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelConstraintSingleChainIK, KZelConstraint>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
