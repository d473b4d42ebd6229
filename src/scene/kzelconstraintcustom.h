/*
 * A concrete constraint that reports the custom type and adds no properties, sources or
 * constrained object, leaving all other behaviour to KZelConstraint.
 */
#ifndef ZEL_SCENE_KZELCONSTRAINTCUSTOM_H
#define ZEL_SCENE_KZELCONSTRAINTCUSTOM_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelconstraint.h"

namespace zelsdk_2012_0 {

/// A constraint of a kind this SDK does not know.
class KZelConstraintCustom : public KZelObjectClass<KZelConstraintCustom, KZelConstraint>
{
public:
    EConstraintType GetConstraintType() const override { return eConstraintCustom; }

protected:
    // Gives the base template access to the protected constructor, which unrelated code cannot
    // call.
    friend class KZelObjectClass<KZelConstraintCustom, KZelConstraint>;
    KZelConstraintCustom(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelConstraintCustom, KZelConstraint>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
