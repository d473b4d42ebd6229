/*
 * Declares the aim constraint's properties and maps its object links onto property connections.
 * Aim targets and the world-up object are connected as sources, while the constrained object is
 * connected as a destination, so each setter and its getter must work on the same side. Angles and
 * vectors are only stored and read back; no rotation is computed here.
 */
#include "scene/kzelconstraintaim.h"

#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

bool KZelConstraintAim::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelConstraintAim, KZelConstraint>::ConstructProperties(forceSet);
    CreateReference(ConstrainedObject, "Constrained Object");
    CreateReference(AimAtObjects, "Aim At Object");
    CreateReference(WorldUpObject, "World Up Object");
    // Carried as a plain integer: created like a reference, so a new one holds 0.
    CreateWithoutDefault(WorldUpType, "WorldUpType", DTEnum);
    using Vector = zelVectorTemplate3<double>;
    const ZelPropertyFlags::eZelPropertyFlags animatable = ZelPropertyFlags::eZelAnimatable;
    RotationOffset.InitWithDefault(this, "RotationOffset", DTDouble3, Vector(0.0, 0.0, 0.0), forceSet, animatable);
    WorldUpVector.InitWithDefault(this, "WorldUpVector", DTDouble3, Vector(0.0, 1.0, 0.0), forceSet, animatable);
    UpVector.InitWithDefault(this, "UpVector", DTDouble3, Vector(0.0, 1.0, 0.0), forceSet, animatable);
    // With the defaults, the object's own X axis is aimed while Y is kept up. The two vectors are
    // perpendicular, (1,0,0)·(0,1,0) = 0, so a new constraint starts with independent aim and up
    // directions.
    AimVector.InitWithDefault(this, "AimVector", DTDouble3, Vector(1.0, 0.0, 0.0), forceSet, animatable);
    AffectX.InitWithDefault(this, "AffectX", DTBool, true, forceSet);
    AffectY.InitWithDefault(this, "AffectY", DTBool, true, forceSet);
    AffectZ.InitWithDefault(this, "AffectZ", DTBool, true, forceSet);
    return true;
}

void KZelConstraintAim::AddConstraintSource(KZelObject* source, double weight)
{
    AddWeightedSource(AimAtObjects, source, weight);
}

// The connections themselves are the list, so there is no separate counter to keep in step with
// AddConstraintSource.
int KZelConstraintAim::GetConstraintSourceCount() const { return AimAtObjects.GetSrcObjectCount(); }

KZelObject* KZelConstraintAim::GetConstraintSource(int index) const { return AimAtObjects.GetSrcObject(index); }

void KZelConstraintAim::SetConstrainedObject(KZelObject* object) { SetOnlyDestination(ConstrainedObject, object); }

KZelObject* KZelConstraintAim::GetConstrainedObject() const { return FirstDestination(ConstrainedObject); }

void KZelConstraintAim::SetWorldUpObject(KZelObject* object) { SetOnlySource(WorldUpObject, object); }

// Index 0 is enough, because SetWorldUpObject keeps a single source on this property.
KZelObject* KZelConstraintAim::GetWorldUpObject() const { return WorldUpObject.GetSrcObject(0); }

void KZelConstraintAim::SetWorldUpType(EAimConstraintWorldUpType type) { WorldUpType.Set(type); }

KZelConstraintAim::EAimConstraintWorldUpType KZelConstraintAim::GetWorldUpType() const { return WorldUpType.Get(); }

void KZelConstraintAim::SetOffset(KZelVector4 offset) { SetXYZ(RotationOffset, offset); }

// The second argument fills W: an offset set as (10, 20, 30, 1) comes back as (10, 20, 30, 0).
KZelVector4 KZelConstraintAim::GetOffset() const { return GetXYZ(RotationOffset, 0.0); }

} // namespace zelsdk_2012_0
