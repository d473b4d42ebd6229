#ifndef ZEL_SCENE_KZELCONSTRAINTAIM_H
#define ZEL_SCENE_KZELCONSTRAINTAIM_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelconstraint.h"

namespace zelsdk_2012_0 {

/// Aims a node at others.
class KZelConstraintAim : public KZelObjectClass<KZelConstraintAim, KZelConstraint>
{
protected:
    friend class KZelObjectClass<KZelConstraintAim, KZelConstraint>;
    KZelConstraintAim(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelConstraintAim, KZelConstraint>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
