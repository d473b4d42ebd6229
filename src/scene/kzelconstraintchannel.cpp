/*
 * Implements the part shared by constraints that have weighted sources, one constrained object,
 * three axis switches and an offset. Sources sit on the source side of their property and the
 * constrained object on the destination side of its own, and the getters read those connections
 * back. The subclass supplies only the offset's name, so one member serves differently named
 * properties.
 */
#include "scene/kzelconstraintchannel.h"

#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

bool KZelConstraintChannel::ConstructProperties(bool forceSet)
{
    KZelConstraint::ConstructProperties(forceSet);
    CreateReference(ConstrainedObject, "Constrained Object");
    CreateReference(ConstraintSources, "Source");
    AffectX.InitWithDefault(this, "AffectX", DTBool, true, forceSet);
    AffectY.InitWithDefault(this, "AffectY", DTBool, true, forceSet);
    AffectZ.InitWithDefault(this, "AffectZ", DTBool, true, forceSet);
    // The name comes from a pure virtual method, so this has to run after the subclass is
    // constructed; a call made from this class's constructor could not reach the override.
    mOffset.InitWithDefault(this, GetOffsetPropertyName(), DTDouble3, zelVectorTemplate3<double>(0.0, 0.0, 0.0), forceSet,
                            ZelPropertyFlags::eZelAnimatable);
    return true;
}

void KZelConstraintChannel::AddConstraintSource(KZelObject* source, double weight)
{
    AddWeightedSource(ConstraintSources, source, weight);
}

int KZelConstraintChannel::GetConstraintSourceCount() const { return ConstraintSources.GetSrcObjectCount(); }

KZelObject* KZelConstraintChannel::GetConstraintSource(int index) const
{
    return ConstraintSources.GetSrcObject(index);
}

void KZelConstraintChannel::SetConstrainedObject(KZelObject* object) { SetOnlyDestination(ConstrainedObject, object); }

KZelObject* KZelConstraintChannel::GetConstrainedObject() const { return FirstDestination(ConstrainedObject); }

void KZelConstraintChannel::SetAffectX(bool affect) { AffectX.Set(affect); }
bool KZelConstraintChannel::GetAffectX() const { return AffectX.Get(); }
void KZelConstraintChannel::SetAffectY(bool affect) { AffectY.Set(affect); }
bool KZelConstraintChannel::GetAffectY() const { return AffectY.Get(); }
void KZelConstraintChannel::SetAffectZ(bool affect) { AffectZ.Set(affect); }
bool KZelConstraintChannel::GetAffectZ() const { return AffectZ.Get(); }

void KZelConstraintChannel::SetOffset(KZelVector4 offset) { SetXYZ(mOffset, offset); }

// W is filled in rather than stored: (1, 2, 3, 9) passed to SetOffset reads back as (1, 2, 3, 0).
KZelVector4 KZelConstraintChannel::GetOffset() const { return GetXYZ(mOffset, 0.0); }

} // namespace zelsdk_2012_0
