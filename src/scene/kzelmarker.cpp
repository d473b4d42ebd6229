/*
 * Manages a marker whose type decides which extra properties it owns. Common properties are built
 * once for every marker, while SetType destroys the extras of the old type and creates those of
 * the new one from a small table. The accessors for occlusion and reach come in two forms: one
 * hands out the property itself, the other reads or writes its value and works just while the
 * marker has the matching type.
 */
#include "scene/kzelmarker.h"

#include "object/kzeldatatype.h"

#include <iterator>

namespace zelsdk_2012_0 {

const char* KZelMarker::sLook = "Look";
const char* KZelMarker::sDrawLink = "DrawLink";
const char* KZelMarker::sSize = "Size";
const char* KZelMarker::sShowLabel = "ShowLabel";
const char* KZelMarker::sIKPivot = "IKPivot";
const KZelMarker::ELook KZelMarker::sDefaultLook = KZelMarker::eLookCube;
const bool KZelMarker::sDefaultDrawLink = false;
const double KZelMarker::sDefaultSize = 100.0;
const bool KZelMarker::sDefaultShowLabel = false;
const zelVectorTemplate3<double> KZelMarker::sDefaultIKPivot(0.0, 0.0, 0.0);

namespace {

const char* const kOcclusion = "Occlusion";
const char* const kIKReachTranslation = "IK Reach Translation";
const char* const kIKReachRotation = "IK Reach Rotation";

// The labels are added to Look in this order, so a label's position is the value it stands for;
// reordering them would give stored values another meaning.
const char* const kLookLabels[] = {"Cube", "Hard Cross", "Light Cross", "Sphere", "Capsule",
                                   "Box",  "Bone",       "Circle",      "Square", "Stick"};

// Holds the address of the data type, which is not looked at until SetType creates the property.
struct Extra
{
    const char* mName;
    const KZelDataType* mType;
};

const Extra kOpticalExtras[] = {{kOcclusion, &DTOcclusion}};
const Extra kIKEffectorExtras[] = {{kIKReachTranslation, &DTIKReachTranslation},
                                   {kIKReachRotation, &DTIKReachRotation}};

// A pointer pair with begin and end, so that a range-based loop works on tables of different
// sizes; two null pointers make an empty loop.
struct Extras
{
    const Extra* mBegin;
    const Extra* mEnd;
    const Extra* begin() const { return mBegin; }
    const Extra* end() const { return mEnd; }
};

/// The properties that exist only while the marker has that type.
Extras ExtrasOf(KZelMarker::EType type)
{
    switch (type) {
    case KZelMarker::eMarkerOptical:
        return {std::begin(kOpticalExtras), std::end(kOpticalExtras)};
    case KZelMarker::eMarkerIKEffector:
        return {std::begin(kIKEffectorExtras), std::end(kIKEffectorExtras)};
    // The standard marker and the FK effector own no extras, so switching between them touches no
    // property.
    default:
        return {nullptr, nullptr};
    }
}

} // namespace

bool KZelMarker::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelMarker, KZelNodeAttribute>::ConstructProperties(forceSet);
    Look.InitWithDefault(this, sLook, DTEnum, sDefaultLook, forceSet);
    for (const char* label : kLookLabels)
        Look.AddEnumValue(label);
    DrawLink.InitWithDefault(this, sDrawLink, DTBool, sDefaultDrawLink, forceSet);
    Size.InitWithDefault(this, sSize, DTDouble, sDefaultSize, forceSet);
    ShowLabel.InitWithDefault(this, sShowLabel, DTBool, sDefaultShowLabel, forceSet);
    IKPivot.InitWithDefault(this, sIKPivot, DTVector3D, sDefaultIKPivot, forceSet);
    return true;
}

// With a source the property values are left alone, but the type starts as standard either way;
// Copy is what carries a type over.
void KZelMarker::Construct(const KZelMarker* source)
{
    KZelObjectClass<KZelMarker, KZelNodeAttribute>::Construct(static_cast<const KZelObject*>(source));
    Reset(source == nullptr);
}

void KZelMarker::Reset(bool resetProperties)
{
    mType = eMarkerStandard;
    if (!resetProperties)
        return;
    Look.Set(sDefaultLook);
    DrawLink.Set(sDefaultDrawLink);
    Size.Set(sDefaultSize);
    // Color belongs to the base attribute, so the marker's own default, red, is given here and not
    // through a constant of this class.
    Color.Set(zelVectorTemplate3<double>(1.0, 0.0, 0.0));
    ShowLabel.Set(sDefaultShowLabel);
    IKPivot.Set(sDefaultIKPivot);
}

// Going from optical to IK effector destroys "Occlusion" and creates both reach properties, each
// animatable and 0. Values are not remembered: optical to standard and back gives an occlusion of
// 0 again. The current type and values outside the range are ignored.
void KZelMarker::SetType(EType type)
{
    if (type == mType || type < eMarkerStandard || type > eMarkerIKEffector)
        return;
    // Runs while mType still holds the old type, which selects what to remove; mType is changed
    // last.
    for (const Extra& extra : ExtrasOf(mType)) {
        KZelProperty property = FindProperty(extra.mName);
        if (property.IsValid())
            property.Destroy();
    }
    for (const Extra& extra : ExtrasOf(type)) {
        // A property of that name already on the marker is kept together with its value and flags.
        if (FindProperty(extra.mName).IsValid())
            continue;
        KZelProperty property = KZelProperty::Create(this, *extra.mType, extra.mName, "", true);
        if (!property.IsValid())
            continue;
        property.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
        const double zero = 0.0;
        property.Set(&zero, eZelTypeDouble, true);
    }
    mType = type;
}

// Returns the address of a member that all three getters share, so the next call of any of them
// redirects a pointer obtained earlier. Copy the property if it is needed longer. The type is not
// checked, just whether the property exists.
KZelProperty* KZelMarker::FindResult(const char* name)
{
    mResult = FindProperty(name);
    return mResult.IsValid() ? &mResult : nullptr;
}

KZelProperty* KZelMarker::GetOcclusion() { return FindResult(kOcclusion); }
KZelProperty* KZelMarker::GetIKReachTranslation() { return FindResult(kIKReachTranslation); }
KZelProperty* KZelMarker::GetIKReachRotation() { return FindResult(kIKReachRotation); }

// Gives 0 for a marker of another type, for a missing property and for a failed read, so callers
// can't tell these from a stored 0.
double KZelMarker::GetExtra(EType type, const char* name) const
{
    double value = 0.0;
    if (mType != type)
        return value;
    const KZelProperty property = FindProperty(name);
    if (!property.IsValid() || !property.Get(&value, eZelTypeDouble))
        return 0.0;
    return value;
}

// Silently ignored when the marker has another type, so call SetType first.
void KZelMarker::SetExtra(EType type, const char* name, double value)
{
    if (mType != type)
        return;
    KZelProperty property = FindProperty(name);
    if (property.IsValid())
        property.Set(&value, eZelTypeDouble, true);
}

// The type and name in each of these pairs must agree with the table in ExtrasOf; otherwise the
// getter would return 0 and the setter would do nothing.
double KZelMarker::GetDefaultOcclusion() const { return GetExtra(eMarkerOptical, kOcclusion); }
void KZelMarker::SetDefaultOcclusion(double occlusion) { SetExtra(eMarkerOptical, kOcclusion, occlusion); }
double KZelMarker::GetDefaultIKReachTranslation() const { return GetExtra(eMarkerIKEffector, kIKReachTranslation); }
void KZelMarker::SetDefaultIKReachTranslation(double reach) { SetExtra(eMarkerIKEffector, kIKReachTranslation, reach); }
double KZelMarker::GetDefaultIKReachRotation() const { return GetExtra(eMarkerIKEffector, kIKReachRotation); }
void KZelMarker::SetDefaultIKReachRotation(double reach) { SetExtra(eMarkerIKEffector, kIKReachRotation, reach); }

// Color has three components, so alpha is always reported as 1. A color set as (0.2, 0.4, 0.6,
// 0.5) comes back with the alpha 1.
KZelColor& KZelMarker::GetDefaultColor(KZelColor& color) const
{
    const zelVectorTemplate3<double> rgb = Color.Get();
    color.Set(rgb[0], rgb[1], rgb[2], 1.0);
    return color;
}

void KZelMarker::SetDefaultColor(KZelColor& color)
{
    Color.Set(zelVectorTemplate3<double>(color[0], color[1], color[2]));
}

// The name depends on the marker type, unlike the type flags below, which are "Marker" for all
// types.
const char* KZelMarker::GetTypeName() const
{
    switch (mType) {
    case eMarkerOptical:
        return "OpticalMarker";
    case eMarkerFKEffector:
        return "FKEffector";
    case eMarkerIKEffector:
        return "IKEffector";
    default:
        return "Marker";
    }
}

KStringList KZelMarker::GetTypeFlags() const
{
    KStringList flags;
    flags.Add("Marker");
    return flags;
}

KZelObject& KZelMarker::Copy(const KZelObject& source)
{
    const auto* marker = dynamic_cast<const KZelMarker*>(&source);
    // A source that is not a marker, or that Copyable rejects, leaves this marker unchanged, type
    // included.
    if (!marker || !Copyable(source))
        return *this;
    KZelObjectClass<KZelMarker, KZelNodeAttribute>::Copy(source);
    // Assigned directly, because SetType would destroy and create extras on top of what the base
    // class copy has just done.
    mType = marker->mType;
    return *this;
}

} // namespace zelsdk_2012_0
