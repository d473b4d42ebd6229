/*
 * Keeps weighted parents for one child and gives each parent its own translation and rotation
 * offset. An offset is a property created on the constraint when its parent is added, so
 * AddConstraintSource must run before the offset setters have anything to write to. The public
 * setters and getters differ only in the suffix they hand to WriteOffset and ReadOffset, which
 * find the property by name.
 */
#include "scene/kzelconstraintparent.h"

#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

namespace {

const char kOffsetT[] = ".Offset T";
const char kOffsetR[] = ".Offset R";

} // namespace

bool KZelConstraintParent::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelConstraintParent, KZelConstraint>::ConstructProperties(forceSet);
    CreateReference(ConstrainedObject, "Constrained object (Child)");
    CreateReference(ConstraintSources, "Source (Parent)");
    // Ties each switch to its name and default so that one loop can set them all up. mMember is a
    // reference, so the loop initialises the class's own properties and not copies.
    struct Switch
    {
        KZelTypedProperty<bool>& mMember;
        const char* mName;
        bool mDefault;
    };
    const Switch switches[] = {
        {AffectTranslationX, "AffectTranslationX", true}, {AffectTranslationY, "AffectTranslationY", true},
        {AffectTranslationZ, "AffectTranslationZ", true}, {AffectRotationX, "AffectRotationX", true},
        {AffectRotationY, "AffectRotationY", true},       {AffectRotationZ, "AffectRotationZ", true},
        {AffectScalingX, "AffectScalingX", false},        {AffectScalingY, "AffectScalingY", false},
        {AffectScalingZ, "AffectScalingZ", false},
    };
    for (const Switch& item : switches)
        item.mMember.InitWithDefault(this, item.mName, DTBool, item.mDefault, forceSet);
    return true;
}

void KZelConstraintParent::AddConstraintSource(KZelObject* source, double weight)
{
    // The offset names below are built from the source, so null has to stop here, before any
    // property is created.
    if (!source)
        return;
    AddWeightedSource(ConstraintSources, source, weight);
    // A parent named "Hips" gets "Hips.Offset T" and "Hips.Offset R"; the suffixes must match
    // those used by the setters and getters.
    for (const char* suffix : {kOffsetT, kOffsetR}) {
        KZelProperty offset =
            KZelProperty::Create(this, DTTranslation, SourcePropertyName(source, suffix).Buffer(), "", true);
        offset.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    }
    // The setters look the properties up and skip missing ones, so these calls must follow the
    // loop above. They also put the offsets of a parent added again back to zero.
    const KZelVector4 zero(0.0, 0.0, 0.0, 1.0);
    SetTranslationOffset(source, zero);
    SetRotationOffset(source, zero);
}

int KZelConstraintParent::GetConstraintSourceCount() const { return ConstraintSources.GetSrcObjectCount(); }

KZelObject* KZelConstraintParent::GetConstraintSource(int index) const { return ConstraintSources.GetSrcObject(index); }

void KZelConstraintParent::SetConstrainedObject(KZelObject* object) { SetOnlyDestination(ConstrainedObject, object); }

KZelObject* KZelConstraintParent::GetConstrainedObject() const { return FirstDestination(ConstrainedObject); }

void KZelConstraintParent::SetTranslationOffset(KZelObject* source, KZelVector4 offset)
{
    WriteOffset(source, kOffsetT, offset);
}

void KZelConstraintParent::SetRotationOffset(const KZelObject* source, KZelVector4 offset)
{
    WriteOffset(source, kOffsetR, offset);
}

KZelVector4 KZelConstraintParent::GetTranslationOffset(const KZelObject* source) const
{
    return ReadOffset(source, kOffsetT);
}

KZelVector4 KZelConstraintParent::GetRotationOffset(const KZelObject* source) const
{
    return ReadOffset(source, kOffsetR);
}

void KZelConstraintParent::WriteOffset(const KZelObject* source, const char* suffix, const KZelVector4& offset)
{
    if (!source)
        return;
    // Nothing is created here: an offset for a parent that was never added is dropped without a
    // report.
    KZelProperty property = FindProperty(SourcePropertyName(source, suffix).Buffer());
    if (!property.IsValid())
        return;
    const zelVectorTemplate4<double> value(offset[0], offset[1], offset[2], offset[3]);
    property.Set(&value, eZelTypeDouble4, true);
}

KZelVector4 KZelConstraintParent::ReadOffset(const KZelObject* source, const char* suffix) const
{
    // Returned for a null source and for a missing property alike, so a caller cannot tell either
    // from a stored zero offset.
    const KZelVector4 none(0.0, 0.0, 0.0, 1.0);
    if (!source)
        return none;
    // Readers name the offsets after the name the parent was stored under.
    KString name(source->GetInitialName());
    // With the initial name "rig:Hips" and the prefix "rig:", the property looked up is
    // "Hips.Offset T".
    name.FindAndReplace(source->GetNameSpacePrefix().Buffer(), "", 0);
    name += suffix;
    const KZelProperty property = FindProperty(name.Buffer());
    if (!property.IsValid())
        return none;
    // Only three components are fetched and W is set to 1, so an offset written as (5, 0, 0, 7)
    // reads back as (5, 0, 0, 1).
    zelVectorTemplate3<double> value;
    property.Get(&value, eZelTypeDouble3);
    return KZelVector4(value[0], value[1], value[2], 1.0);
}

} // namespace zelsdk_2012_0
