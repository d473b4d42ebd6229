#ifndef ZEL_SCENE_KZELCONSTRAINT_H
#define ZEL_SCENE_KZELCONSTRAINT_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The base of constraints.
class KZelConstraint : public KZelObjectClass<KZelConstraint, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelConstraint, KZelObject>;
    KZelConstraint(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelConstraint, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
