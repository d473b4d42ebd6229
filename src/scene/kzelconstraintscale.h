#ifndef ZEL_SCENE_KZELCONSTRAINTSCALE_H
#define ZEL_SCENE_KZELCONSTRAINTSCALE_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelconstraint.h"

namespace zelsdk_2012_0 {

/// Makes a node follow the scalings of others.
class KZelConstraintScale : public KZelObjectClass<KZelConstraintScale, KZelConstraint>
{
protected:
    friend class KZelObjectClass<KZelConstraintScale, KZelConstraint>;
    KZelConstraintScale(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelConstraintScale, KZelConstraint>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
