/*
 * Builds a node's properties from one static table and gives typed access to groups of them.
 * ConstructProperties walks the table in order, binds each row to a member of the node, then
 * applies the row's default and enum texts; the same table is handed out for description. The
 * accessors further down work on the bound members. Inherit type and rotation activity are also
 * held in the node's private data, so their main setters write both places. A property set drops
 * what the scene's evaluator cached for the node.
 */
#include "scene/kzelnode.h"

#include "animation/kzelanimevaluator.h"
#include "math/kzellimits.h"
#include "object/kzeldatatype.h"
#include "scene/kzelnodeprivate.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

namespace {

// The catalogue row repeats the length of its text array by hand, 5 here, so adding or removing a
// text means changing that row too. A count that is too large would make a reader run past the
// array.
const char* const kQuaternionTexts[] = {"OFF", "Classic", "Auto", "Slerp", "Squad"};
const char* const kRotationOrderTexts[] = {"Euler XYZ", "Euler XZY", "Euler YZX", "Euler YXZ",
                                           "Euler ZXY", "Euler ZYX", "Spheric XYZ"};
// Same order as the three inherit types that SetTransformationInheritType accepts, which form one
// unbroken range from eInheritRrSs to eInheritRrs.
const char* const kInheritTypeTexts[] = {"RrSs", "RSrs", "Rrs"};

// Taking the member pointer as a template argument makes each instantiation a plain function,
// which fits the row's function pointer. Returning the base reference lets members of different
// property types share one table.
template <auto Member>
KZelProperty& Bind(KZelNode& node)
{
    return node.*Member;
}

// Row order is creation order, so a new row's position matters. The text name is the one used for
// binding and may differ from the member's: "Lcl Translation" binds LclTranslation. Only the three
// "Lcl" rows and "Visibility" are animatable. Defaults are written as doubles whatever the value
// type, and SetDefault converts them.
const KZelNodePropertyRow kCatalogue[] = {
    {"QuaternionInterpolate", &DTEnum, eZelTypeEnum, {0.0, 0.0, 0.0}, false, kQuaternionTexts, 5, &Bind<&KZelNode::QuaternionInterpolate>},
    {"RotationOffset", &DTDouble3, eZelTypeDouble3, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::RotationOffset>},
    {"RotationPivot", &DTDouble3, eZelTypeDouble3, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::RotationPivot>},
    {"ScalingOffset", &DTDouble3, eZelTypeDouble3, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::ScalingOffset>},
    {"ScalingPivot", &DTDouble3, eZelTypeDouble3, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::ScalingPivot>},
    {"TranslationActive", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::TranslationActive>},
    {"TranslationMin", &DTDouble3, eZelTypeDouble3, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::TranslationMin>},
    {"TranslationMax", &DTDouble3, eZelTypeDouble3, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::TranslationMax>},
    {"TranslationMinX", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::TranslationMinX>},
    {"TranslationMinY", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::TranslationMinY>},
    {"TranslationMinZ", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::TranslationMinZ>},
    {"TranslationMaxX", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::TranslationMaxX>},
    {"TranslationMaxY", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::TranslationMaxY>},
    {"TranslationMaxZ", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::TranslationMaxZ>},
    {"RotationOrder", &DTEnum, eZelTypeEnum, {0.0, 0.0, 0.0}, false, kRotationOrderTexts, 7, &Bind<&KZelNode::RotationOrder>},
    {"RotationSpaceForLimitOnly", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::RotationSpaceForLimitOnly>},
    {"RotationStiffnessX", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::RotationStiffnessX>},
    {"RotationStiffnessY", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::RotationStiffnessY>},
    {"RotationStiffnessZ", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::RotationStiffnessZ>},
    {"AxisLen", &DTDouble, eZelTypeDouble, {10.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::AxisLen>},
    {"PreRotation", &DTDouble3, eZelTypeDouble3, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::PreRotation>},
    {"PostRotation", &DTDouble3, eZelTypeDouble3, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::PostRotation>},
    {"RotationActive", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::RotationActive>},
    {"RotationMin", &DTDouble3, eZelTypeDouble3, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::RotationMin>},
    {"RotationMax", &DTDouble3, eZelTypeDouble3, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::RotationMax>},
    {"RotationMinX", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::RotationMinX>},
    {"RotationMinY", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::RotationMinY>},
    {"RotationMinZ", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::RotationMinZ>},
    {"RotationMaxX", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::RotationMaxX>},
    {"RotationMaxY", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::RotationMaxY>},
    {"RotationMaxZ", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::RotationMaxZ>},
    {"InheritType", &DTEnum, eZelTypeEnum, {0.0, 0.0, 0.0}, false, kInheritTypeTexts, 3, &Bind<&KZelNode::InheritType>},
    {"ScalingActive", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::ScalingActive>},
    {"ScalingMin", &DTDouble3, eZelTypeDouble3, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::ScalingMin>},
    {"ScalingMax", &DTDouble3, eZelTypeDouble3, {1.0, 1.0, 1.0}, false, nullptr, 0, &Bind<&KZelNode::ScalingMax>},
    {"ScalingMinX", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::ScalingMinX>},
    {"ScalingMinY", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::ScalingMinY>},
    {"ScalingMinZ", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::ScalingMinZ>},
    {"ScalingMaxX", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::ScalingMaxX>},
    {"ScalingMaxY", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::ScalingMaxY>},
    {"ScalingMaxZ", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::ScalingMaxZ>},
    {"GeometricTranslation", &DTDouble3, eZelTypeDouble3, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::GeometricTranslation>},
    {"GeometricRotation", &DTDouble3, eZelTypeDouble3, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::GeometricRotation>},
    {"GeometricScaling", &DTDouble3, eZelTypeDouble3, {1.0, 1.0, 1.0}, false, nullptr, 0, &Bind<&KZelNode::GeometricScaling>},
    {"MinDampRangeX", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::MinDampRangeX>},
    {"MinDampRangeY", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::MinDampRangeY>},
    {"MinDampRangeZ", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::MinDampRangeZ>},
    {"MaxDampRangeX", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::MaxDampRangeX>},
    {"MaxDampRangeY", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::MaxDampRangeY>},
    {"MaxDampRangeZ", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::MaxDampRangeZ>},
    {"MinDampStrengthX", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::MinDampStrengthX>},
    {"MinDampStrengthY", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::MinDampStrengthY>},
    {"MinDampStrengthZ", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::MinDampStrengthZ>},
    {"MaxDampStrengthX", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::MaxDampStrengthX>},
    {"MaxDampStrengthY", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::MaxDampStrengthY>},
    {"MaxDampStrengthZ", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::MaxDampStrengthZ>},
    {"PreferedAngleX", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::PreferedAngleX>},
    {"PreferedAngleY", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::PreferedAngleY>},
    {"PreferedAngleZ", &DTDouble, eZelTypeDouble, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::PreferedAngleZ>},
    {"LookAtProperty", &DTReferenceObject, eZelTypeReference, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::LookAtProperty>},
    {"UpVectorProperty", &DTReferenceObject, eZelTypeReference, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::UpVectorProperty>},
    {"Show", &DTBool, eZelTypeBool, {1.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::Show>},
    {"NegativePercentShapeSupport", &DTBool, eZelTypeBool, {1.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::NegativePercentShapeSupport>},
    {"DefaultAttributeIndex", &DTInteger, eZelTypeInt, {-1.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::DefaultAttributeIndex>},
    {"Freeze", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::Freeze>},
    {"LODBox", &DTBool, eZelTypeBool, {0.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::LODBox>},
    {"Lcl Translation", &DTLocalTranslation, eZelTypeDouble3, {0.0, 0.0, 0.0}, true, nullptr, 0, &Bind<&KZelNode::LclTranslation>},
    {"Lcl Rotation", &DTLocalRotation, eZelTypeDouble3, {0.0, 0.0, 0.0}, true, nullptr, 0, &Bind<&KZelNode::LclRotation>},
    {"Lcl Scaling", &DTLocalScaling, eZelTypeDouble3, {1.0, 1.0, 1.0}, true, nullptr, 0, &Bind<&KZelNode::LclScaling>},
    {"Visibility", &DTVisibility, eZelTypeDouble, {1.0, 0.0, 0.0}, true, nullptr, 0, &Bind<&KZelNode::Visibility>},
    {"Visibility Inheritance", &DTVisibilityInheritance, eZelTypeBool, {1.0, 0.0, 0.0}, false, nullptr, 0, &Bind<&KZelNode::VisibilityInheritance>},
};

// Set takes an untyped address plus a type tag, so each case must pass an object whose C++ type
// matches the tag. A mismatch would compile and be read as the wrong type.
void SetDefault(KZelProperty& property, const KZelNodePropertyRow& row)
{
    switch (row.mValueType) {
    case eZelTypeBool: {
        // Any non-zero first value means true: the 1.0 of "Show" gives true.
        const bool value = row.mDefault[0] != 0.0;
        property.Set(&value, eZelTypeBool, false);
        break;
    }
    case eZelTypeInt:
    // Enums are stored through the int tag, as plain integers. The cast is exact for the table's
    // small whole numbers: -1.0 for "DefaultAttributeIndex" becomes -1.
    case eZelTypeEnum: {
        const int value = static_cast<int>(row.mDefault[0]);
        property.Set(&value, eZelTypeInt, false);
        break;
    }
    case eZelTypeDouble:
        property.Set(&row.mDefault[0], eZelTypeDouble, false);
        break;
    // The only case that uses all three defaults, so "Lcl Scaling" starts at (1, 1, 1).
    case eZelTypeDouble3: {
        const zelVectorTemplate3<double> value(row.mDefault[0], row.mDefault[1], row.mDefault[2]);
        property.Set(&value, eZelTypeDouble3, false);
        break;
    }
    // Other types are left untouched. Reference rows do not get here, because ConstructProperties
    // moves on before calling this.
    default:
        break;
    }
}

// Spreads a vector over three scalar properties with three separate stores; the fourth component
// is dropped.
void SetAxes(KZelTypedProperty<double>& x, KZelTypedProperty<double>& y, KZelTypedProperty<double>& z,
             const KZelVector4& vector)
{
    x.Set(vector[0]);
    y.Set(vector[1]);
    z.Set(vector[2]);
}

// Counterpart of SetAxes. The fourth component is always 0, so storing (1, 2, 3, 1) reads back as
// (1, 2, 3, 0).
KZelVector4 GetAxes(const KZelTypedProperty<double>& x, const KZelTypedProperty<double>& y,
                    const KZelTypedProperty<double>& z)
{
    return KZelVector4(x.Get(), y.Get(), z.Get(), 0.0);
}

} // namespace

// The table has static storage: the caller must not free it. The count is derived from the array,
// so it follows when rows are added.
const KZelNodePropertyRow* ZelNodePropertyCatalogue(int& count)
{
    count = static_cast<int>(sizeof(kCatalogue) / sizeof(kCatalogue[0]));
    return kCatalogue;
}

// With forceSet, every value row goes back to its default, even if the property already existed.
// Without it, a property that was found keeps its value and flags: an existing "AxisLen" of 25
// stays 25, while a newly created one gets 10.
bool KZelNode::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelNode, KZelObject>::ConstructProperties(forceSet);
    KZelProperty& root = GetRootProperty();
    root.BeginCreateOrFindProperty();
    // Only a construction is unforced.
    const bool constructing = !forceSet;
    // Opened inside the root's begin and end pair and closed before it, so the two brackets stay
    // nested. A return added between them would leave both open.
    mBindings.Begin(*this, constructing);
    for (const KZelNodePropertyRow& row : kCatalogue) {
        KZelProperty& member = row.mMember(*this);
        // Declared inside the loop so that a hit on one row cannot carry over and suppress the
        // next row's default.
        bool found = false;
        // The member is replaced by the result of the bind; the flags, default and enum texts
        // below must therefore come after this line.
        member = mBindings.Bind(this, member, *row.mDataType, row.mName, &found);
        if (row.mValueType == eZelTypeReference) {
            // A reference holds no value: its target is a connection.
            member.ModifyFlag(ZelPropertyFlags::eZelNoFlag, true);
            continue;
        }
        if (forceSet || !found) {
            member.ModifyFlag(row.mAnimatable ? ZelPropertyFlags::eZelAnimatable : ZelPropertyFlags::eZelNoFlag, true);
            SetDefault(member, row);
        }
        // Also reached for found properties whose value was kept, and for rows without texts,
        // which pass null and a count of 0.
        member.AddEnumValues(row.mEnumTexts, row.mEnumCount);
    }
    mBindings.End(*this, constructing);
    root.EndCreateOrFindProperty();
    return true;
}

// Only a set invalidates; other notifications go straight to the base. The evaluator is told
// first, so whatever the base does next runs after the cache was dropped, and the base alone
// decides the result.
bool KZelNode::PropertyNotify(eZelPropertyNotify type, KZelProperty* property)
{
    // Any change may move what the evaluator cached for the node.
    if (type == eZelPropertyNotifySet) {
        if (KZelScene* scene = GetScene()) {
            if (KZelAnimEvaluator* evaluator = scene->GetEvaluator())
                evaluator->InvalidateNode(this);
        }
    }
    return KZelObjectClass<KZelNode, KZelObject>::PropertyNotify(type, property);
}

// For the hierarchy type, adds the ids of all ancestors to the node's own, so a change in an
// ancestor's id shows up here too. With ids 4 for the node, 3 for its parent and 2 for its
// grandparent, the result is 9.
int KZelNode::GetUpdateId(eZelUpdateIdType type) const
{
    const int own = KZelObjectClass<KZelNode, KZelObject>::GetUpdateId(type);
    if (static_cast<int>(type) != 1) // the hierarchy form
        return own;
    // Parents joined in a circle by raw connections would make the walk endless: it stops
    // when the walker meets the one going at half its pace.
    int sum = own;
    const KZelNode* slow = this;
    int step = 0;
    // A circle that leads back to this node ends on the loop condition. One that lies wholly above
    // it needs the slow walker.
    for (const KZelNode* node = GetParent(); node && node != this; node = node->GetParent()) {
        // The slow walker moves on every second step, so on a proper chain it stays behind and
        // never meets the other. If the parent is B, B's parent is C and C's parent is B, the
        // walkers meet at C on step 4, after B, C and B were added: the walk ends, but a circle's
        // ids can count more than once.
        if (++step % 2 == 0) {
            slow = slow->GetParent();
            if (slow == node)
                break;
        }
        // The qualified call gets the ancestor's own id only. The virtual one would add that
        // ancestor's parents again, giving 4 + 5 + 2 = 11 in place of 9 for the ids 4, 3 and 2.
        sum += node->KZelObjectClass<KZelNode, KZelObject>::GetUpdateId(type);
    }
    return sum;
}

void KZelNode::SetVisibility(bool visible)
{
    if (Visibility.IsValid())
        Visibility.Set(visible ? 1.0 : 0.0);
}

// Any non-zero value counts as visible, 0.25 included; an unbound property reads as hidden.
bool KZelNode::GetVisibility() const { return Visibility.IsValid() && Visibility.Get() != 0.0; }

void KZelNode::SetDefaultVisibility(double visibility)
{
    if (Visibility.IsValid())
        Visibility.Set(visibility);
}

// The 0.0 for an unbound property cannot be told from a stored 0.0.
double KZelNode::GetDefaultVisibility() const { return Visibility.IsValid() ? Visibility.Get() : 0.0; }

// The property keeps the value exactly as given, while the transform model gets eInheritRrSs in
// place of an unknown one. Passing 7 stores 7 in the property and eInheritRrSs in the model.
void KZelNode::SetTransformationInheritType(ETransformInheritType type)
{
    InheritType.Set(type);
    // A stored value outside the three types never indexes the transform model's tables.
    const bool known = type >= eInheritRrSs && type <= eInheritRrs;
    if (mPrivate)
        mPrivate->mTransform.SetInheritType(known ? type : eInheritRrSs);
}

// Reads the property and not the transform model, so a value outside the three types comes back as
// it was stored.
void KZelNode::GetTransformationInheritType(ETransformInheritType& type) const { type = InheritType.Get(); }

// Updates both the limits object and the property. Without private data only the property is
// written.
void KZelNode::SetRotationActive(bool active)
{
    if (mPrivate)
        mPrivate->mLimits.SetRotationLimitActive(active);
    RotationActive.Set(active);
}

// Writes the property alone and leaves the flag in the limits object as it is; use
// SetRotationActive to change both.
void KZelNode::SetRotationActiveProperty(bool active) { RotationActive.Set(active); }

// Answers from the property, not from the limits object.
bool KZelNode::GetRotationActive() const { return RotationActive.Get(); }

// This and the damping and angle setters below store x, y and z through SetAxes. They write
// properties only and do not touch the limits object.
void KZelNode::SetRotationStiffness(KZelVector4 stiffness)
{
    SetAxes(RotationStiffnessX, RotationStiffnessY, RotationStiffnessZ, stiffness);
}

KZelVector4 KZelNode::GetRotationStiffness() const
{
    return GetAxes(RotationStiffnessX, RotationStiffnessY, RotationStiffnessZ);
}

// Ranges are stored as given: minimum and maximum are neither compared nor clamped.
void KZelNode::SetMinDampRange(KZelVector4 range) { SetAxes(MinDampRangeX, MinDampRangeY, MinDampRangeZ, range); }

KZelVector4 KZelNode::GetMinDampRange() const { return GetAxes(MinDampRangeX, MinDampRangeY, MinDampRangeZ); }

void KZelNode::SetMaxDampRange(KZelVector4 range) { SetAxes(MaxDampRangeX, MaxDampRangeY, MaxDampRangeZ, range); }

KZelVector4 KZelNode::GetMaxDampRange() const { return GetAxes(MaxDampRangeX, MaxDampRangeY, MaxDampRangeZ); }

void KZelNode::SetMinDampStrength(KZelVector4 strength)
{
    SetAxes(MinDampStrengthX, MinDampStrengthY, MinDampStrengthZ, strength);
}

KZelVector4 KZelNode::GetMinDampStrength() const
{
    return GetAxes(MinDampStrengthX, MinDampStrengthY, MinDampStrengthZ);
}

void KZelNode::SetMaxDampStrength(KZelVector4 strength)
{
    SetAxes(MaxDampStrengthX, MaxDampStrengthY, MaxDampStrengthZ, strength);
}

KZelVector4 KZelNode::GetMaxDampStrength() const
{
    return GetAxes(MaxDampStrengthX, MaxDampStrengthY, MaxDampStrengthZ);
}

// The matching getter rebuilds the vector from the three properties, so its fourth component is 0
// whatever was passed here.
void KZelNode::SetPreferedAngle(KZelVector4 angle) { SetAxes(PreferedAngleX, PreferedAngleY, PreferedAngleZ, angle); }

KZelVector4 KZelNode::GetPreferedAngle() const { return GetAxes(PreferedAngleX, PreferedAngleY, PreferedAngleZ); }

} // namespace zelsdk_2012_0
