#ifndef ZEL_SCENE_KZELCONSTRAINTPOSITION_H
#define ZEL_SCENE_KZELCONSTRAINTPOSITION_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelconstraint.h"

namespace zelsdk_2012_0 {

/// Makes a node follow the positions of others.
class KZelConstraintPosition : public KZelObjectClass<KZelConstraintPosition, KZelConstraint>
{
protected:
    friend class KZelObjectClass<KZelConstraintPosition, KZelConstraint>;
    KZelConstraintPosition(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelConstraintPosition, KZelConstraint>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
