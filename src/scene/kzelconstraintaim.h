#ifndef ZEL_SCENE_KZELCONSTRAINTAIM_H
#define ZEL_SCENE_KZELCONSTRAINTAIM_H

#include "manager/kzelobjectclass.h"
#include "math/kzelvector4.h"
#include "scene/kzelconstraint.h"

namespace zelsdk_2012_0 {

/// Turns the constrained object so that its aim vector points at weighted targets, its up
/// vector kept towards a world-up object or vector.
class KZelConstraintAim : public KZelObjectClass<KZelConstraintAim, KZelConstraint>
{
public:
    /// Stored and returned as given; no value has a label.
    enum EAimConstraintWorldUpType : int
    {
    };

    EConstraintType GetConstraintType() const override { return eConstraintAim; }

    /// One more aim target and its weight; a null target changes nothing.
    void AddConstraintSource(KZelObject* source, double weight = 100.0);
    int GetConstraintSourceCount() const override;
    KZelObject* GetConstraintSource(int index) const override;

    /// The only aiming object; a null object changes nothing.
    void SetConstrainedObject(KZelObject* object);
    KZelObject* GetConstrainedObject() const override;

    /// The only world-up object; a null object changes nothing.
    void SetWorldUpObject(KZelObject* object);
    KZelObject* GetWorldUpObject() const;
    void SetWorldUpType(EAimConstraintWorldUpType type);
    EAimConstraintWorldUpType GetWorldUpType() const;

    using KZelConstraint::GetLock;
    using KZelConstraint::SetLock;
    using KZelConstraint::SetWeight;

    /// X, Y and Z of the rotation offset; W is not stored.
    void SetOffset(KZelVector4 offset) override;
    /// (x, y, z, 0).
    KZelVector4 GetOffset() const;

    KZelTypedProperty<zelVectorTemplate3<double>> RotationOffset;
    KZelTypedProperty<zelObjectRef> AimAtObjects;
    KZelTypedProperty<zelObjectRef> ConstrainedObject;
    KZelTypedProperty<EAimConstraintWorldUpType> WorldUpType;
    KZelTypedProperty<zelObjectRef> WorldUpObject;
    KZelTypedProperty<zelVectorTemplate3<double>> WorldUpVector;
    KZelTypedProperty<zelVectorTemplate3<double>> UpVector;
    KZelTypedProperty<zelVectorTemplate3<double>> AimVector;
    KZelTypedProperty<bool> AffectX;
    KZelTypedProperty<bool> AffectY;
    KZelTypedProperty<bool> AffectZ;

protected:
    friend class KZelObjectClass<KZelConstraintAim, KZelConstraint>;
    KZelConstraintAim(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelConstraintAim, KZelConstraint>(manager, name)
    {
    }

    bool ConstructProperties(bool forceSet) override;
};

} // namespace zelsdk_2012_0

#endif
