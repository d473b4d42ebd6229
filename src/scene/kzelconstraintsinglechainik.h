#ifndef ZEL_SCENE_KZELCONSTRAINTSINGLECHAINIK_H
#define ZEL_SCENE_KZELCONSTRAINTSINGLECHAINIK_H

#include "manager/kzelobjectclass.h"
#include "math/kzelvector4.h"
#include "scene/kzelconstraint.h"

namespace zelsdk_2012_0 {

class KZelNode;

/// An inverse-kinematics chain: its first and end joints, the effector its end reaches for,
/// weighted pole-vector objects and a pole vector for the chain's plane, and a twist. The
/// generic constraint interface sees no constrained object and no source: the chain is
/// reached through the operations of this class only.
class KZelConstraintSingleChainIK : public KZelObjectClass<KZelConstraintSingleChainIK, KZelConstraint>
{
public:
    // Stored and returned as given; no value has a label.
    enum ESolverType : int
    {
    };
    enum EPoleVectorType : int
    {
    };
    enum EEvalTS : int
    {
    };

    EConstraintType GetConstraintType() const override { return eConstraintSingleChainIK; }

    // A non-null object replaces the one there; null changes nothing.
    void SetFirstJointObject(KZelObject* object);
    KZelObject* GetFirstJointObject() const;
    void SetEndJointObject(KZelObject* object);
    KZelObject* GetEndJointObject() const;
    void SetEffectorObject(KZelObject* object);
    KZelObject* GetEffectorObject() const;

    /// One more pole-vector object and its weight; a null object changes nothing.
    void AddPoleVectorObject(KZelObject* object, double weight = 100.0);
    int GetConstraintPoleVectorCount() const;
    /// Null outside the pole-vector objects.
    KZelObject* GetPoleVectorObject(int index) const;
    /// 100.0 for a null object or one never added.
    double GetPoleVectorObjectWeight(const KZelObject* object) const { return GetSourceWeight(object); }

    void SetSolverType(ESolverType type);
    ESolverType GetSolverType() const;
    void SetPoleVectorType(EPoleVectorType type);
    EPoleVectorType GetPoleVectorType() const;
    void SetEvalTS(EEvalTS evaluation);
    EEvalTS GetEvalTS() const;

    using KZelConstraint::GetLock;
    using KZelConstraint::GetWeight;
    using KZelConstraint::SetLock;
    using KZelConstraint::SetWeight;

    /// X, Y and Z of the vector; W is not stored.
    void SetPoleVector(KZelVector4 vector);
    /// (x, y, z, 1).
    KZelVector4 GetPoleVector() const;
    void SetTwist(double twist);
    double GetTwist() const;

    /// The node is the effector of an IK constraint it is connected to. The test that the
    /// layers below the constraints ask through KZelConstraintUtils.
    static bool IsConstraintEffector(KZelNode* node);

    KZelTypedProperty<EPoleVectorType> PoleVectorType;
    KZelTypedProperty<ESolverType> SolverType;
    KZelTypedProperty<EEvalTS> EvaluateTSAnim;
    KZelTypedProperty<zelObjectRef> PoleVectorObjects;
    KZelTypedProperty<zelVectorTemplate3<double>> PoleVector;
    KZelTypedProperty<double> Twist;
    KZelTypedProperty<zelObjectRef> FirstJointObject;
    KZelTypedProperty<zelObjectRef> EndJointObject;
    KZelTypedProperty<zelObjectRef> EffectorObject;

protected:
    friend class KZelObjectClass<KZelConstraintSingleChainIK, KZelConstraint>;
    KZelConstraintSingleChainIK(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelConstraintSingleChainIK, KZelConstraint>(manager, name)
    {
    }

    bool ConstructProperties(bool forceSet) override;
};

} // namespace zelsdk_2012_0

#endif
