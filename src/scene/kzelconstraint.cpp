/*
 * Stores a constraint's relations as object connections on properties and its numbers as property
 * values. A source's weight sits in a property of the constraint whose name is built from the
 * source's name, so writing and reading meet only through that name. The helpers that connect
 * objects return early on null, before any existing connection is touched.
 */
#include "scene/kzelconstraint.h"

#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

namespace {

// One text per EError value before eErrorCount; that count is passed to mError with this array, so
// both must grow together.
const char* kConstraintErrors[] = {"Error"};

} // namespace

KZelConstraint::KZelConstraint(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelConstraint, KZelObject>(manager, name), mError(kConstraintErrors, eErrorCount)
{
}

bool KZelConstraint::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelConstraint, KZelObject>::ConstructProperties(forceSet);
    Active.InitWithDefault(this, "Active", DTBool, true, forceSet);
    Lock.InitWithDefault(this, "Lock", DTBool, false, forceSet);
    Weight.InitWithDefault(this, "Weight", DTWeight, 100.0, forceSet, ZelPropertyFlags::eZelAnimatable);
    return true;
}

KZelObject* KZelConstraint::GetConstraintSource(int) const { return nullptr; }

void KZelConstraint::SetOffset(KZelVector4) {}

// A source named "Rig:Hand" with suffix ".Weight" gives "Hand.Weight", so sources that differ only
// in namespace share one property. The source must not be null.
KString KZelConstraint::SourcePropertyName(const KZelObject* source, const char* suffix)
{
    KString name = source->GetNameWithoutNameSpacePrefix();
    name += suffix;
    return name;
}

double KZelConstraint::GetSourceWeight(const KZelObject* source) const
{
    if (!source)
        return sDefaultSourceWeight;
    // Looks up the source's present name; after a rename, a weight stored under the old name is
    // not found and 100.0 is returned.
    const KZelProperty weight = FindProperty(SourcePropertyName(source, ".Weight").Buffer());
    if (!weight.IsValid())
        return sDefaultSourceWeight;
    double value = 0.0;
    weight.Get(&value, eZelTypeDouble);
    return value;
}

void KZelConstraint::SetSourceWeightProperty(KZelConstraint* constraint, const KZelObject* source, double weight)
{
    if (!constraint || !source)
        return;
    KZelProperty property =
        KZelProperty::Create(constraint, DTDouble, SourcePropertyName(source, ".Weight").Buffer(), "", true);
    property.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    if (property.IsValid())
        property.Set(&weight, eZelTypeDouble, true);
}

void KZelConstraint::SetOnlyDestination(KZelProperty& property, KZelObject* object)
{
    if (!object)
        return;
    // Clearing first leaves the new object at index 0, where FirstDestination looks.
    property.DisconnectAllDstObject();
    property.ConnectDstObject(object);
}

void KZelConstraint::SetOnlySource(KZelProperty& property, KZelObject* object)
{
    if (!object)
        return;
    property.DisconnectAllSrcObject();
    property.ConnectSrcObject(object);
}

void KZelConstraint::AddWeightedSource(KZelProperty& property, KZelObject* source, double weight)
{
    if (!source)
        return;
    // Earlier sources stay connected, unlike in SetOnlySource.
    property.ConnectSrcObject(source);
    SetSourceWeightProperty(this, source, weight);
}

KZelObject* KZelConstraint::FirstDestination(const KZelProperty& property) { return property.GetDstObject(0); }

void KZelConstraint::CreateReference(KZelProperty& member, const char* name)
{
    CreateWithoutDefault(member, name, DTReferenceObject);
}

void KZelConstraint::CreateWithoutDefault(KZelProperty& member, const char* name, const KZelDataType& type)
{
    member = KZelProperty::Create(this, type, name, "", true);
}

void KZelConstraint::SetXYZ(KZelTypedProperty<zelVectorTemplate3<double>>& property, const KZelVector4& vector)
{
    property.Set(zelVectorTemplate3<double>(vector[0], vector[1], vector[2]));
}

// The caller supplies w because SetXYZ drops it: (1, 2, 3, 1) read back with w = 0 gives (1, 2, 3,
// 0).
KZelVector4 KZelConstraint::GetXYZ(const KZelTypedProperty<zelVectorTemplate3<double>>& property, double w)
{
    const zelVectorTemplate3<double> value = property.Get();
    return KZelVector4(value[0], value[1], value[2], w);
}

} // namespace zelsdk_2012_0
