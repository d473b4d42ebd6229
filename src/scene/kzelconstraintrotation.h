#ifndef ZEL_SCENE_KZELCONSTRAINTROTATION_H
#define ZEL_SCENE_KZELCONSTRAINTROTATION_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelconstraint.h"

namespace zelsdk_2012_0 {

/// Makes a node follow the rotations of others.
class KZelConstraintRotation : public KZelObjectClass<KZelConstraintRotation, KZelConstraint>
{
protected:
    friend class KZelObjectClass<KZelConstraintRotation, KZelConstraint>;
    KZelConstraintRotation(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelConstraintRotation, KZelConstraint>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
