/*
 * Builds the properties through which a control set is held by an object: type, axis flag,
 * character, and tagged references for handles and effectors. ConstructProperties fills both
 * reference arrays from index 0 up, and the two counts say how much of each is in use.
 */
#include "scene/kzelcontrolsetplug.h"

#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

namespace {

const char* kPlugErrors[] = {"Error"};
const char* const kTypeLabels[] = {"Node", "FK IK", "IK Only"};

/// A reference property tagged with its id + 1000.
KZelProperty TaggedReference(KZelObject* plug, const char* name, int id)
{
    KZelProperty property = KZelProperty::Create(plug, DTReferenceObject, name, "", true);
    property.SetUserTag(id + 1000);
    return property;
}

} // namespace

KZelControlSetPlug::KZelControlSetPlug(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelControlSetPlug, KZelObject>(manager, name), mError(kPlugErrors, eErrorCount)
{
}

bool KZelControlSetPlug::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelControlSetPlug, KZelObject>::ConstructProperties(forceSet);
    UseAxis.InitWithDefault(this, "UseAxis", DTBool, true, true);
    ControlSetType = KZelProperty::Create(this, DTEnum, "ControlSetType", "", true);
    for (const char* label : kTypeLabels)
        ControlSetType.AddEnumValue(label);
    Character = KZelProperty::Create(this, DTReferenceObject, "Character", "", true);

    // Counting starts over, so a repeated construction refills the arrays instead of running past
    // them.
    mFKCount = 0;
    for (int id = 0; id < KZelCharacter::kLinkCount; ++id) {
        const char* name = nullptr;
        // Slots 70 to 89 are passed over, so array index and slot id part ways: slot 90 would land
        // at index 70 if every earlier slot had a name. Its user tag, 1090, still gives the id.
        if ((id >= kFirstSlotWithoutHandle && id <= kLastSlotWithoutHandle) ||
            !KZelCharacter::GetCharacterNodeNameFromNodeId(static_cast<ECharacterNodeId>(id), name))
            continue;
        if (mFKCount < kHandleCount)
            mFKProperties[mFKCount++] = TaggedReference(this, name, id);
    }
    mIKCount = 0;
    for (int id = 0; id < KZelControlSet::kEffectorCount; ++id)
        mIKProperties[mIKCount++] =
            TaggedReference(this, KZelControlSet::GetEffectorNodeName(static_cast<EEffectorNodeId>(id)), id);
    return true;
}

KStringList KZelControlSetPlug::GetTypeFlags() const
{
    KStringList flags;
    flags.Add("ControlSetPlug");
    return flags;
}

} // namespace zelsdk_2012_0
