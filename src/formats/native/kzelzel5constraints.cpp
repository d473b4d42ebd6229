// Constraints of version-5 files: "Constraint" objects of the version-6 layout, read by their
// sub-type, and the older layout's "Constraints" section, which lists the scene's characters.

#include "fileio/kzel.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelwriterzelimpl.h"
#include "formats/native/kzelzel5properties.h"
#include "formats/native/kzelzel5rigging.h"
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

/// Three values of the open field as a vector of four doubles whose last is 0.
void SetOffset(KZel& zel, KZelProperty& property)
{
    double values[3] = {0.0, 0.0, 0.0};
    zel.FieldReadDn(values, 3);
    const zelVectorTemplate4<double> value(values[0], values[1], values[2], 0.0);
    property.Set(&value, eZelTypeDouble4);
}

/// Files of constraint version 101 keep the offsets of one source beside the properties: the
/// source whose rotation offset comes first among the constraint's properties.
void ReadParentOffsets(KZel& zel, KZelConstraint& constraint)
{
    if (zel.FieldReadI("Version", 0) != 101)
        return;
    for (KZelProperty property = constraint.GetFirstProperty(); property.IsValid();
         property = constraint.GetNextProperty(property)) {
        const KString name = property.GetName();
        const char* found = std::strstr(name.Buffer(), kOffsetR);
        if (!found)
            continue;
        // Without "Offset" the properties keep what they hold.
        if (zel.FieldReadBegin("Offset")) {
            SetOffset(zel, property);
            const KString translationName =
                name.Left(static_cast<size_t>(found - name.Buffer())) + ".Offset T";
            KZelProperty translation = constraint.FindProperty(translationName.Buffer());
            if (translation.IsValid())
                SetOffset(zel, translation);
            zel.FieldReadEnd();
        }
        return;
    }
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
        ReadParentOffsets(zel, constraint);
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
