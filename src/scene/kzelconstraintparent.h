#ifndef ZEL_SCENE_KZELCONSTRAINTPARENT_H
#define ZEL_SCENE_KZELCONSTRAINTPARENT_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelconstraint.h"

namespace zelsdk_2012_0 {

/// Makes a node follow others as if it were their child.
class KZelConstraintParent : public KZelObjectClass<KZelConstraintParent, KZelConstraint>
{
protected:
    friend class KZelObjectClass<KZelConstraintParent, KZelConstraint>;
    KZelConstraintParent(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelConstraintParent, KZelConstraint>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
