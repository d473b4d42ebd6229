// Where the version-5 reader's frame reaches the section readers of the object families:
// the object table of the version-6 layout and the steps of the main read. A null entry is
// a section not read (its objects are not made).

#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelzel5characters.h"
#include "formats/native/kzelzel5geometry.h"
#include "formats/native/kzelzel5rigging.h"
#include "formats/native/kzelzel5takes.h"

namespace zelsdk_2012_0 {

namespace {

struct ObjectRow
{
    const char* mType;
    const char* mSubType; ///< null: any
    KZel5ObjectReader mRead;
};

const ObjectRow kObjects[] = {
    {"SceneInfo", nullptr, &KZel5ReadSceneInfoObject},
    {"Model", nullptr, &KZel5ReadModelObject},
    {"Material", nullptr, &KZel5Shading::ReadMaterialObject},
    {"Texture", nullptr, &KZel5Shading::ReadTextureObject},
    {"Video", nullptr, &KZel5Shading::ReadVideoObject},
    {"Deformer", "Skin", &KZel5ReadDeformerSkinObject},
    {"Deformer", "Cluster", &KZel5ReadDeformerClusterObject},
    {"Pose", "CharacterPose", &KZel5ReadCharacterPoseObject},
    {"Pose", "BindPose", &KZel5ReadPoseObject},
    {"Pose", "RestPose", &KZel5ReadPoseObject},
    {"GenericNode", nullptr, &KZel5ReadGenericNodeObject},
    {"Constraint", "Character", &KZel5ReadCharacterObject},
    {"Constraint", "Position From Positions", &KZel5ReadConstraintField},
    {"Constraint", "Rotation From Rotations", &KZel5ReadConstraintField},
    {"Constraint", "Scale From Scales", &KZel5ReadConstraintField},
    {"Constraint", "Parent-Child", &KZel5ReadConstraintField},
    {"Constraint", "Single Chain IK", &KZel5ReadConstraintField},
    {"Constraint", "Aim", &KZel5ReadConstraintField},
    {"ControlSetPlug", "ControlSetPlug", &KZel5ReadControlSetPlugObject},
};

} // namespace

KZel5ObjectReader KZel5ReadSections::Object(const KString& type, const KString& subType)
{
    for (const ObjectRow& row : kObjects) {
        if (type == row.mType && (!row.mSubType || subType == row.mSubType))
            return row.mRead;
    }
    return nullptr;
}

// The model sections, the producer cameras, the "Switcher" section, the connections, the
// cluster links and the switcher's camera indices are read in kzelreaderzelmodels.cpp, the
// media and the merge of duplicates in kzelreaderzelshading.cpp, the takes in
// kzelreaderzeltakes.cpp, the gobos in kzelzel5gobos.cpp, the poses in kzelzel5poses.cpp, the
// characters in kzelzel5characters.cpp.
KZel5ReadStep KZel5ReadSections::Gobos() { return &KZel5ReadGobos; }
KZel5ReadStep KZel5ReadSections::Characters() { return &KZel5ReadCharacterSections; }
KZel5ReadStep KZel5ReadSections::SceneGenericPersistence() { return &KZel5ReadSceneGenericPersistence; }
KZel5ReadStep KZel5ReadSections::Takes() { return &KZel5ReadTakes; }
KZel5ReadStep KZel5ReadSections::TakeInfos() { return &KZel5ReadTakeInfos; }

} // namespace zelsdk_2012_0
