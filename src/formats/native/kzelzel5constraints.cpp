// Constraints of version-5 files: "Constraint" objects of the version-6 layout, read by their
// sub-type, and the older layout's "Constraints" section, which lists the scene's characters.

#include "fileio/kzel.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelwriterzelimpl.h"
#include "formats/native/kzelzel5properties.h"
#include "formats/native/kzelzel5rigging.h"
#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelconstraintaim.h"
#include "scene/kzelconstraintparent.h"
#include "scene/kzelconstraintposition.h"
#include "scene/kzelconstraintrotation.h"
#include "scene/kzelconstraintscale.h"
#include "scene/kzelconstraintsinglechainik.h"
#include "scene/kzelscene.h"

#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// The sub-types in type order: the type of a name is its position plus one.
const char* const kSubTypes[] = {"Position From Positions", "Rotation From Rotations", "Scale From Scales",
                                 "Parent-Child",            "Single Chain IK",         "Aim",
                                 "Character"};

constexpr char kOffsetR[] = ".Offset R";

KZelConstraint* CreateConstraint(KZelSdkManager& manager, int type, const char* name)
{
    switch (type) {
    case KZelConstraint::eConstraintPosition:
        return KZelConstraintPosition::Create(&manager, name);
    case KZelConstraint::eConstraintRotation:
        return KZelConstraintRotation::Create(&manager, name);
    case KZelConstraint::eConstraintScale:
        return KZelConstraintScale::Create(&manager, name);
    case KZelConstraint::eConstraintParent:
        return KZelConstraintParent::Create(&manager, name);
    case KZelConstraint::eConstraintSingleChainIK:
        return KZelConstraintSingleChainIK::Create(&manager, name);
    case KZelConstraint::eConstraintAim:
        return KZelConstraintAim::Create(&manager, name);
    default:
        return nullptr;
    }
}

/// Three values as a vector of four doubles whose last is 0.
void SetOffset(KZelProperty& property, const double* values)
{
    const zelVectorTemplate4<double> value(values[0], values[1], values[2], 0.0);
    property.Set(&value, eZelTypeDouble4);
}

/// The constraint's first rotation offset, in property order, or an invalid property.
KZelProperty FirstRotationOffset(KZelConstraint& constraint)
{
    for (KZelProperty property = constraint.GetFirstProperty(); property.IsValid();
         property = constraint.GetNextProperty(property)) {
        if (std::strstr(property.GetName().Buffer(), kOffsetR))
            return property;
    }
    return KZelProperty();
}

/// The rotation offset takes the first three values, its translation offset the next three.
void SetOffsets(KZelConstraint& constraint, KZelProperty rotation, const double* values)
{
    SetOffset(rotation, values);
    const KString name = rotation.GetName();
    const char* found = std::strstr(name.Buffer(), kOffsetR);
    const KString translationName = name.Left(static_cast<size_t>(found - name.Buffer())) + ".Offset T";
    KZelProperty translation = constraint.FindProperty(translationName.Buffer());
    if (translation.IsValid())
        SetOffset(translation, values + 3);
}

/// Files of constraint version 101 keep the offsets of one source beside the properties: the
/// source whose rotation offset comes first among the constraint's properties. A constraint
/// read from a file gets its sources only from the connections, read later: its values wait
/// for them.
void ReadParentOffsets(KZelReaderZelImpl& reader, KZelConstraint& constraint)
{
    KZel& zel = *reader.mZel;
    // Without "Offset" the properties keep what they hold.
    if (zel.FieldReadI("Version", 0) != 101 || !zel.FieldReadBegin("Offset"))
        return;
    KZelReaderZelImpl::PendingOffset pending{&constraint, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}};
    zel.FieldReadDn(pending.mValues, 6);
    zel.FieldReadEnd();
    const KZelProperty rotation = FirstRotationOffset(constraint);
    if (rotation.IsValid())
        SetOffsets(constraint, rotation, pending.mValues);
    else
        reader.mPendingOffsets.push_back(pending);
}

} // namespace

int KZel5ConstraintTypeFromName(const char* subType)
{
    if (!subType)
        return 0;
    for (size_t i = 0; i < sizeof(kSubTypes) / sizeof(kSubTypes[0]); ++i) {
        if (std::strcmp(subType, kSubTypes[i]) == 0)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

bool KZel5ReadConstraintObject(KZelReaderZelImpl& reader, KZelConstraint& constraint)
{
    if (!reader.BoolOption("Constraint", true))
        return false;
    KZel& zel = *reader.mZel;
    KZel5ReadPropertyBlock(zel, constraint);
    if (constraint.GetConstraintType() == KZelConstraint::eConstraintParent)
        ReadParentOffsets(reader, constraint);
    return true;
}

bool KZel5ReadConstraintField(KZelReaderZelImpl& reader, const KZel5ObjectField& field)
{
    const int type = KZel5ConstraintTypeFromName(field.mSubType.Buffer());
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBlockBegin())
        return false;
    KZelConstraint* constraint = CreateConstraint(reader.mManager, type, field.mName.Buffer());
    bool kept = false;
    if (constraint) {
        kept = KZel5ReadConstraintObject(reader, *constraint);
        if (kept) {
            reader.mScene->ConnectSrcObject(constraint);
            reader.mObjectMap.Insert(field.mFullName, constraint);
        } else {
            constraint->Destroy();
        }
    }
    zel.FieldReadBlockEnd();
    return kept;
}

void KZel5ApplyPendingOffsets(KZelReaderZelImpl& reader)
{
    std::vector<KZelReaderZelImpl::PendingOffset> pending;
    pending.swap(reader.mPendingOffsets);
    if (!reader.mScene)
        return;
    KZelScene& scene = *reader.mScene;
    for (const KZelReaderZelImpl::PendingOffset& entry : pending) {
        // Only a constraint the scene still holds.
        KZelConstraintParent* constraint = nullptr;
        for (int i = 0, count = scene.GetSrcObjectCount(KZelConstraint::ClassId); i < count && !constraint; ++i) {
            if (scene.GetSrcObject(KZelConstraint::ClassId, i) == entry.mConstraint)
                constraint = KZelCheckedCast<KZelConstraintParent>(entry.mConstraint);
        }
        if (!constraint)
            continue;
        // Connected sources have no offsets yet: each gets the zero offsets a source added
        // through the constraint has.
        for (int i = 0; i < constraint->GetConstraintSourceCount(); ++i) {
            const KZelObject* source = constraint->GetConstraintSource(i);
            if (!source)
                continue;
            for (const char* suffix : {".Offset T", kOffsetR}) {
                const KString name = KString(source->GetNameWithoutNameSpacePrefix()) + suffix;
                if (constraint->FindProperty(name.Buffer()).IsValid())
                    continue;
                KZelProperty offset = KZelProperty::Create(constraint, DTTranslation, name.Buffer(), "", true);
                if (!offset.IsValid())
                    continue;
                offset.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
                const zelVectorTemplate4<double> zero(0.0, 0.0, 0.0, 1.0);
                offset.Set(&zero, eZelTypeDouble4, true);
            }
        }
        const KZelProperty rotation = FirstRotationOffset(*constraint);
        if (rotation.IsValid())
            SetOffsets(*constraint, rotation, entry.mValues);
    }
}

bool KZel5WriteConstraints(KZelWriterZelImpl& writer, KZelScene& scene)
{
    const int count = scene.GetCharacterCount();
    if (count == 0)
        return true;
    KZel& zel = *writer.mZel;
    zel.FieldWriteBegin("Constraints");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteD("Version", 4.0);
    zel.FieldWriteBegin("Group");
    zel.FieldWriteS("Constraint Group");
    zel.FieldWriteBlockBegin();
    for (int i = 0; i < count; ++i) {
        KZelCharacter* character = scene.GetCharacter(i);
        if (!character)
            continue;
        zel.FieldWriteBegin("Constraint");
        zel.FieldWriteS(character->GetNameWithNameSpacePrefix());
        zel.FieldWriteBlockBegin();
        zel.FieldWriteS("Type", "Character");
        zel.FieldWriteB("MultiLayer", true);
        zel.FieldWriteS("Flags", "Active");
        zel.FieldWriteS("Description", "Character");
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

} // namespace zelsdk_2012_0
