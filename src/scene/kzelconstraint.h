#ifndef ZEL_SCENE_KZELCONSTRAINT_H
#define ZEL_SCENE_KZELCONSTRAINT_H

#include "core/kerror.h"
#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelvector4.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

/// The base of constraints: a record of which object is constrained, which objects drive it
/// and how much each counts. Nothing here computes a constrained result. Relations are
/// connections on the constraint's reference properties, numbers are its properties, so the
/// generic property machinery stores and copies constraints.
class KZelConstraint : public KZelObjectClass<KZelConstraint, KZelObject>
{
public:
    enum EConstraintType
    {
        eConstraintUnknown = 0,
        eConstraintPosition = 1,
        eConstraintRotation = 2,
        eConstraintScale = 3,
        eConstraintParent = 4,
        eConstraintSingleChainIK = 5,
        eConstraintAim = 6,
        eConstraintCharacter = 7,
        eConstraintCustom = 8
    };

    enum EError
    {
        eConstraintError = 0,
        eErrorCount
    };

    virtual EConstraintType GetConstraintType() const { return eConstraintUnknown; }
    /// Null in the base.
    virtual KZelObject* GetConstrainedObject() const { return nullptr; }
    virtual int GetConstraintSourceCount() const { return 0; }
    /// Null in the base.
    virtual KZelObject* GetConstraintSource(int index) const;
    /// Ignored in the base.
    virtual void SetOffset(KZelVector4 offset);

    /// The weight of one source, read from the property named after it; 100.0 for a null
    /// source or one without a weight property.
    double GetSourceWeight(const KZelObject* source) const;

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

    /// The overall weight, on the per-source weights' scale.
    KZelTypedProperty<double> Weight;
    KZelTypedProperty<bool> Active;
    KZelTypedProperty<bool> Lock;

    /// The value a source without a weight property counts with.
    static constexpr double sDefaultSourceWeight = 100.0;

protected:
    friend class KZelObjectClass<KZelConstraint, KZelObject>;
    KZelConstraint(KZelSdkManager& manager, const char* name);

    /// "Active", "Lock" and "Weight".
    bool ConstructProperties(bool forceSet) override;

    /// Creates or updates the weight property of source on constraint; nothing for a null
    /// constraint or source.
    static void SetSourceWeightProperty(KZelConstraint* constraint, const KZelObject* source, double weight);
    /// The name of a per-source property: the source's current name, then suffix.
    static KString SourcePropertyName(const KZelObject* source, const char* suffix);

    // The relation storage shared by the family. A null object changes nothing.
    /// The object becomes the property's only destination object.
    static void SetOnlyDestination(KZelProperty& property, KZelObject* object);
    /// The object becomes the property's only source object.
    static void SetOnlySource(KZelProperty& property, KZelObject* object);
    /// One more source object of the property, then its weight property.
    void AddWeightedSource(KZelProperty& property, KZelObject* source, double weight);
    /// Destination object 0, or null.
    static KZelObject* FirstDestination(const KZelProperty& property);

    /// Reference properties hold no value and take no flag: what they refer to is a connection.
    void CreateReference(KZelProperty& member, const char* name);
    /// The same for the plain integers the family only stores: a new one holds 0.
    void CreateWithoutDefault(KZelProperty& member, const char* name, const KZelDataType& type);
    /// X, Y and Z of the vector, with the equality check; W is not stored.
    static void SetXYZ(KZelTypedProperty<zelVectorTemplate3<double>>& property, const KZelVector4& vector);
    /// (x, y, z, w).
    static KZelVector4 GetXYZ(const KZelTypedProperty<zelVectorTemplate3<double>>& property, double w);

    // Accessors of the inherited switches that subclasses publish.
    void SetLock(bool lock) { Lock.Set(lock); }
    bool GetLock() const { return Lock.Get(); }
    /// The overall weight, not a source's.
    void SetWeight(double weight) { Weight.Set(weight); }
    double GetWeight() const { return Weight.Get(); }

private:
    KError mError;
};

} // namespace zelsdk_2012_0

#endif
