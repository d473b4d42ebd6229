/*
 * Stores the description of an IK chain as properties and connections, and does no solving. The
 * two joints are held as destinations, the effector and the pole-vector objects as sources, so a
 * setter and its getter must keep to one side. The static effector test follows the same
 * connections backwards, from a node to the constraints it feeds.
 */
#include "scene/kzelconstraintsinglechainik.h"

#include "object/kzeldatatype.h"
#include "scene/kzelnode.h"

namespace zelsdk_2012_0 {

bool KZelConstraintSingleChainIK::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelConstraintSingleChainIK, KZelConstraint>::ConstructProperties(forceSet);
    CreateReference(FirstJointObject, "First Joint");
    CreateReference(EndJointObject, "End Joint");
    CreateReference(EffectorObject, "Effector");
    CreateReference(PoleVectorObjects, "Pole Vector Object");
    // These three are given neither a default nor forceSet, unlike PoleVector and Twist below.
    CreateWithoutDefault(SolverType, "SolverType", DTEnum);
    CreateWithoutDefault(PoleVectorType, "PoleVectorType", DTEnum);
    CreateWithoutDefault(EvaluateTSAnim, "EvaluateTSAnim", DTEnum);
    PoleVector.InitWithDefault(this, "PoleVector", DTDouble3, zelVectorTemplate3<double>(0.0, 1.0, 0.0), forceSet,
                               ZelPropertyFlags::eZelAnimatable);
    Twist.InitWithDefault(this, "Twist", DTDouble, 0.0, forceSet, ZelPropertyFlags::eZelAnimatable);
    return true;
}

void KZelConstraintSingleChainIK::SetFirstJointObject(KZelObject* object)
{
    // The joints are the driven end of the constraint and so are destinations, whereas the
    // effector they follow is a source.
    SetOnlyDestination(FirstJointObject, object);
}

KZelObject* KZelConstraintSingleChainIK::GetFirstJointObject() const { return FirstDestination(FirstJointObject); }

void KZelConstraintSingleChainIK::SetEndJointObject(KZelObject* object) { SetOnlyDestination(EndJointObject, object); }

KZelObject* KZelConstraintSingleChainIK::GetEndJointObject() const { return FirstDestination(EndJointObject); }

void KZelConstraintSingleChainIK::SetEffectorObject(KZelObject* object) { SetOnlySource(EffectorObject, object); }

KZelObject* KZelConstraintSingleChainIK::GetEffectorObject() const { return EffectorObject.GetSrcObject(0); }

void KZelConstraintSingleChainIK::AddPoleVectorObject(KZelObject* object, double weight)
{
    // The weight is kept the way a constraint source's weight is, which lets
    // GetPoleVectorObjectWeight read it through GetSourceWeight.
    AddWeightedSource(PoleVectorObjects, object, weight);
}

int KZelConstraintSingleChainIK::GetConstraintPoleVectorCount() const { return PoleVectorObjects.GetSrcObjectCount(); }

KZelObject* KZelConstraintSingleChainIK::GetPoleVectorObject(int index) const
{
    return PoleVectorObjects.GetSrcObject(index);
}

void KZelConstraintSingleChainIK::SetSolverType(ESolverType type) { SolverType.Set(type); }
KZelConstraintSingleChainIK::ESolverType KZelConstraintSingleChainIK::GetSolverType() const { return SolverType.Get(); }
void KZelConstraintSingleChainIK::SetPoleVectorType(EPoleVectorType type) { PoleVectorType.Set(type); }
KZelConstraintSingleChainIK::EPoleVectorType KZelConstraintSingleChainIK::GetPoleVectorType() const
{
    return PoleVectorType.Get();
}
void KZelConstraintSingleChainIK::SetEvalTS(EEvalTS evaluation) { EvaluateTSAnim.Set(evaluation); }
KZelConstraintSingleChainIK::EEvalTS KZelConstraintSingleChainIK::GetEvalTS() const { return EvaluateTSAnim.Get(); }

void KZelConstraintSingleChainIK::SetPoleVector(KZelVector4 vector) { SetXYZ(PoleVector, vector); }

// W is filled with 1 here: a vector set as (0, 0, 1, 0) reads back as (0, 0, 1, 1).
KZelVector4 KZelConstraintSingleChainIK::GetPoleVector() const { return GetXYZ(PoleVector, 1.0); }

void KZelConstraintSingleChainIK::SetTwist(double twist) { Twist.Set(twist); }

double KZelConstraintSingleChainIK::GetTwist() const { return Twist.Get(); }

bool KZelConstraintSingleChainIK::IsConstraintEffector(KZelNode* node)
{
    if (!node)
        return false;
    // An effector is connected as a source of the constraint's property, so seen from the node
    // that property is among its destinations.
    const int count = node->GetDstPropertyCount();
    for (int i = 0; i < count; ++i) {
        const auto* constraint = KZelCheckedCast<KZelConstraintSingleChainIK>(node->GetDstProperty(i).GetZelObject());
        // The cast gives null for a property owned by another kind of object. Being connected to
        // an IK constraint is not enough either: a pole-vector object is also a source of one, so
        // the effector itself is compared with the node.
        if (constraint && constraint->GetEffectorObject() == node)
            return true;
    }
    return false;
}

} // namespace zelsdk_2012_0
